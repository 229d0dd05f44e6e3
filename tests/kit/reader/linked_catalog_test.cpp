// A catalog opened through a symbolic link (an alias to a library on another disk): what lies beside
// the catalog (its log, lock, previews, session folders, photos kept relative to it) lies beside the
// file the link names, not beside the link. Read through a link, each reader must hand on what it
// hands on read directly, and leave both folders as they were.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kit/model/catalog_volume.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/catalog_listing.h"
#include "platform/volumes/volume_service.h"
#include "support/built_fixture_cache.h"
#include "support/kit/aperture/aperture_fixture.h"
#include "support/kit/captureone/captureone_fixture.h"
#include "support/kit/legacyphotos/legacy_photos_fixture.h"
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
  const auto linked = testing::rewrittenMatchKeys(listingOf(link), [&](const std::string&, const std::string& key) {
    return replacedAll(key, link.string(), target.string());
  });
  const auto direct = listingOf(target);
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
};

INSTANTIATE_TEST_SUITE_P(Kinds, LinkedCatalogTest, ::testing::ValuesIn(kLinkedCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tremoline::kit
