// A catalog opened through a symbolic link (an alias to a library on another disk): what lies beside
// the catalog (its log, lock, previews, session folders, photos kept relative to it) lies beside the
// file the link names, not beside the link. Read through a link, each reader must hand on what it
// hands on read directly, and leave both folders as they were.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kit/captureone/captureone_catalog_helper.h"
#include "kit/model/catalog_volume.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/catalog_listing.h"
#include "platform/volumes/volume_service.h"
#include "support/built_fixture_cache.h"
#include "support/image_fixtures.h"
#include "support/kit/aperture/aperture_fixture.h"
#include "support/kit/captureone/captureone_fixture.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/legacyphotos/legacy_photos_fixture.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/kit/lightroom/lightroom_full_catalog.h"
#include "support/kit/listing/same_content.h"
#include "support/kit/luminar/luminar_full_catalog.h"
#include "support/kit/photos/photos_library_fixture.h"
#include "support/scoped_time_zone.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

struct LinkedCase {
  const char* name;
  // Builds the catalog below the folder; gives the path to link to.
  std::function<fs::path(const fs::path&)> build;
  // The link's name in "Links/"; empty for the target's own name.
  std::string linkName = {};
  std::function<void(const fs::path&)> prepare = {};
  // For a link to the catalog's folder: the catalog below it.
  std::string below = {};
};

void PrintTo(const LinkedCase& linkedCase, std::ostream* out) { *out << linkedCase.name; }

std::string replacedAll(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

CatalogListing listingOf(const fs::path& path) {
  auto reader = CatalogHelperFactory::getCatalogHelper(path.string(), {});
  EXPECT_TRUE(reader) << path;
  if (!reader) return {};
  reader->load(CatalogLoadingHint::standard);
  return testing::catalogListingWithPreviews(reader);
}

// The file names a catalog's identity sidecar may take where it is written on the first read.
bool isIdentitySidecar(const std::string& line) { return line.find(".catalog.uuid") != std::string::npos; }

std::string withoutIdentitySidecars(const std::string& snapshot) {
  std::string out;
  std::size_t start = 0;
  while (start < snapshot.size()) {
    auto end = snapshot.find('\n', start);
    if (end == std::string::npos) end = snapshot.size();
    const auto line = snapshot.substr(start, end - start);
    if (!isIdentitySidecar(line)) out += line + "\n";
    start = end + 1;
  }
  return out;
}

class LinkedCatalogTest : public ::testing::TestWithParam<LinkedCase> {
 protected:
  void TearDown() override {
    catalogVolumeService().setVolumeMap({});
    tests::forgetFullLuminarCatalog();
  }
};

TEST_P(LinkedCatalogTest, ReadsWhatTheCatalogTheLinkNamesHolds) {
  tests::ScopedTimeZone zone("UTC");
  tests::TemporaryFolder folder;
  const auto& param = GetParam();
  const auto target = param.build(folder.path() / "Real");
  const auto link = folder.path() / "Links" / (param.linkName.empty() ? target.filename().string() : param.linkName);
  fs::create_directories(link.parent_path());
  fs::create_symlink(target, link);
  if (param.prepare) param.prepare(target);

  // Read through the link first: whatever it would miss beside the link, the direct read finds.
  const auto before = withoutIdentitySidecars(tests::folderSnapshot(folder.path()));
  // The same file named through the link is the same file.
  const auto read = [&](const fs::path& path) { return param.below.empty() ? path : path / param.below; };
  const auto linked = testing::rewrittenMatchKeys(
      listingOf(read(link)),
      [&](const std::string&, const std::string& key) { return replacedAll(key, link.string(), target.string()); });
  const auto direct = listingOf(read(target));
  EXPECT_EQ(withoutIdentitySidecars(tests::folderSnapshot(folder.path())), before);

  std::vector<std::string> differences;
  for (const auto& difference : testing::listingDifferences(direct, linked)) {
    if (replacedAll(difference.actual, link.string(), target.string()) == difference.expected &&
        !difference.field.empty())
      continue;
    differences.push_back(difference.text());
  }
  EXPECT_TRUE(differences.empty()) << [&] {
    std::string text;
    for (const auto& line : differences) text += line + "\n";
    return text;
  }();
  const auto* masters = direct.section("masters");
  ASSERT_TRUE(masters);
  EXPECT_FALSE(masters->rows.empty());
}

// A catalog in "Catalogs/" whose photos lie beside that folder, in "../Photos/" as Lightroom records
// the root relative to the catalog; its recorded disk is not mounted here. Gives the catalog's folder.
fs::path lightroomWithPhotosBesideItsFolder(const fs::path& folder) {
  const auto photos = folder / "Photos";
  const auto catalogs = folder / "Catalogs";
  fs::create_directories(catalogs);
  tests::LightroomFixture f((catalogs / "Trip.lrcat").string());
  const auto root = f.addRootFolder("/Volumes/Photo Disk/Photos/", "Photos", std::string("../Photos/"));
  for (const auto* year : {"2019/", "2023/æ±äº¬/"}) {
    const auto sub = f.addFolder(root, year);
    tremoline::testing::writeBytes(photos / year / "IMG_0001.jpg",
                                   tremoline::testing::datedJpeg("2019:06:22 14:05:31", std::nullopt));
    f.addMaster(std::string("M-") + year, sub, "IMG_0001");
  }
  f.close();
  return catalogs;
}

const LinkedCase kLinkedCases[] = {
    {"LightroomWithPreviewsAndLog",
     [](const fs::path& f) { return fs::path(testing::buildFullLightroomCatalog(f, true)); }},
    {"LightroomUnderAnotherName",
     [](const fs::path& f) { return fs::path(testing::buildFullLightroomCatalog(f, true)); }, "Wedding 2023.lrcat"},
    {"LuminarCatalogFile",
     [](const fs::path& f) { return fs::path(tests::buildFullLuminarCatalog(f, LuminarAppVersion::luminarNeo)); }, "",
     [](const fs::path& catalog) { tests::prepareFullLuminarCatalog(catalog); }},
    {"CaptureOneCatalogPackage",
     [](const fs::path& f) { return tremoline::testing::writeGoldenCaptureOneCatalog(f, 1600); }},
    {"CaptureOneCatalogDatabase",
     [](const fs::path& f) {
       const auto package = tremoline::testing::writeGoldenCaptureOneCatalog(f, 1600);
       return package / (package.stem().string() + ".cocatalogdb");
     }},
    {"CaptureOneSessionFolder", [](const fs::path& f) { return tremoline::testing::writeGoldenCaptureOneSession(f); }},
    {"CaptureOneSessionDatabase",
     [](const fs::path& f) {
       const auto session = tremoline::testing::writeGoldenCaptureOneSession(f);
       return session / (session.filename().string() + ".cosessiondb");
     }},
    {"ApertureLibraryPackage",
     [](const fs::path& f) { return fs::path(tests::writeGoldenApertureLibrary(f.string(), true)); }},
    {"PhotosLibraryPackage",
     [](const fs::path& f) {
       return tremoline::testing::buildPhotosSampleLibrary(f, tremoline::testing::currentPhotosGenerations().back())
           .package;
     }},
    {"OlderPhotosLibraryPackage",
     [](const fs::path& f) { return fs::path(tests::writeTripLegacyPhotosLibrary(f.string())); }},
    // A link to the folder: "../" leaves the folder the link points to, as it does for Lightroom.
    {"LightroomInALinkedFolder", lightroomWithPhotosBesideItsFolder, "Catalogs", {}, "Trip.lrcat"},
    // What the link points to decides, not the link's own name.
    {"LightroomThroughALinkWithoutExtension",
     [](const fs::path& f) { return fs::path(testing::buildFullLightroomCatalog(f, true)); }, "Wedding 2023"},
    {"CaptureOneCatalogThroughALinkNamedAsLightroom",
     [](const fs::path& f) { return tremoline::testing::writeGoldenCaptureOneCatalog(f, 1600); }, "Trip.lrcat"},
    {"PhotosLibraryThroughALinkWithoutExtension",
     [](const fs::path& f) {
       return tremoline::testing::buildPhotosSampleLibrary(f, tremoline::testing::currentPhotosGenerations().back())
           .package;
     },
     "Photos"},
};

// Named to the Capture One readers themselves (not through the factory, which hands them the folder),
// a database through a link of another name stands for the package or session it lies in.
TEST(LinkedCaptureOneDatabase, EachReaderReadsTheFolderTheDatabaseLiesIn) {
  tests::ScopedTimeZone zone("UTC");
  tests::TemporaryFolder folder;
  const auto package = tremoline::testing::writeGoldenCaptureOneCatalog(folder.path() / "Real", 1600);
  const auto session = tremoline::testing::writeGoldenCaptureOneSession(folder.path() / "Real");
  fs::create_directories(folder.path() / "Links");
  const struct {
    const char* name;
    fs::path database;
    fs::path expected;
    std::function<CatalogHelperPtr(const std::string&)> make;
  } cases[] = {
      {"catalog", package / (package.stem().string() + ".cocatalogdb"), package,
       [](const std::string& path) { return CaptureOneCatalogHelper::make(path, {}); }},
      {"session", session / (session.filename().string() + ".cosessiondb"), session,
       [](const std::string& path) { return CaptureOneSessionHelper::make(path, {}); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto link = folder.path() / "Links" / (std::string("Shoot ") + c.name + c.database.extension().string());
    fs::create_symlink(c.database, link);
    const auto before = withoutIdentitySidecars(tests::folderSnapshot(folder.path()));
    const auto reader = c.make(link.string());
    ASSERT_TRUE(reader);
    EXPECT_EQ(fs::path(reader->getCatalogURL()), fs::canonical(c.expected));
    ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
    const auto listing = testing::catalogListingWithPreviews(reader);
    const auto* masters = listing.section("masters");
    ASSERT_TRUE(masters);
    EXPECT_FALSE(masters->rows.empty());
    EXPECT_EQ(withoutIdentitySidecars(tests::folderSnapshot(folder.path())), before);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, LinkedCatalogTest, ::testing::ValuesIn(kLinkedCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tremoline::kit
