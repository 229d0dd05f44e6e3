// Capture times recorded without an offset are wall clocks of the machine's zone. One in the hour a
// spring change skips has no instant there: wherever it arrives showing another time, the run names
// the photo; one in the hour an autumn change repeats, or far from any change, arrives as recorded.

#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/conversion/conversion_run.h"
#include "kit/finder/finder_catalog_integrity.h"
#include "kit/folders/finder_catalog_helper.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/luminar/creator/luminar_catalog_creator.h"
#include "kit/metadata/metadata_types.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator_options.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/catalog_listing.h"
#include "support/image_fixtures.h"
#include "support/kit/captureone/captureone_fixture.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/scoped_time_zone.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// The recorded capture times of the fixture, by file name.
const std::map<std::string, std::string> kRecorded = {
    {"skipped.jpg", "2021-03-28T02:30:00"},   // Paris moves from 02:00 to 03:00 that night
    {"repeated.jpg", "2021-10-31T02:30:00"},  // and from 03:00 back to 02:00 that autumn
    {"summer.jpg", "2021-06-01T12:00:00"},
    {"edge.jpg", "2021-03-28T03:00:00"},  // the first wall clock after the change
};

CatalogHelperConfiguration skipFileMetadata() {
  return CatalogHelperConfiguration{
      CatalogHelperConfigurationOption(CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)};
}

std::string buildLightroomSource(const fs::path& folder) {
  const fs::path photos = folder / "Photos";
  fs::create_directories(folder);
  const std::string catalog = (folder / "Times.lrcat").string();
  tests::LightroomFixture f(catalog);
  f.setVariable("Adobe_storeProviderID", std::string("CATALOG-UUID-H6"));
  const auto root = f.addRootFolder(photos.string() + "/", "Photos", std::string("Photos/"));
  const auto year = f.addFolder(root, "2021/");
  int n = 0;
  for (const auto& [file, time] : kRecorded) {
    testing::writeBytes(photos / "2021" / file, testing::datedJpeg(std::nullopt, std::nullopt));
    tests::LightroomImageRow row;
    row.captureTime = time;
    f.addMaster("M" + std::to_string(++n), year, fs::path(file).stem().string(), row);
  }
  f.close();
  return catalog;
}

// The UTC seconds of the digits of a recorded time text.
double digitSeconds(const std::string& text) {
  std::tm digits{};
  digits.tm_year = std::stoi(text.substr(0, 4)) - 1900;
  digits.tm_mon = std::stoi(text.substr(5, 2)) - 1;
  digits.tm_mday = std::stoi(text.substr(8, 2));
  digits.tm_hour = std::stoi(text.substr(11, 2));
  digits.tm_min = std::stoi(text.substr(14, 2));
  digits.tm_sec = std::stoi(text.substr(17, 2));
  return static_cast<double>(::timegm(&digits));
}

// Capture One keeps an image's time as the seconds of its wall clock read as UTC.
std::string buildCaptureOneSource(const fs::path& folder) {
  testing::CaptureOneFixture f(folder, "Times", 1600);
  const auto managed = f.addLocation("/Users/anna/Pictures/Times.cocatalog", "Originals", true, std::nullopt);
  for (const auto& [file, time] : kRecorded) {
    testing::writeBytes(f.documentPath() / "Originals" / file, testing::datedJpeg(std::nullopt, std::nullopt));
    testing::C1Image image;
    image.fileName = file;
    image.location = managed;
    image.captureDate = digitSeconds(time);
    f.addVariant(f.addImage(image), testing::C1Variant{"V-" + file});
  }
  f.close();
  return f.documentPath().string();
}

// A folder of camera files: each holds its time as EXIF's DateTimeOriginal, without an offset.
std::string buildFolderSource(const fs::path& folder) {
  const auto photos = folder / "Camera";
  for (const auto& [file, time] : kRecorded) {
    std::string exif = time;
    exif[4] = exif[7] = ':';
    exif[10] = ' ';
    testing::writeBytes(photos / file, testing::datedJpeg(exif, std::nullopt));
  }
  return photos.string();
}

struct Written {
  std::optional<CatalogCreatorResult> result;
  CatalogHelperPtr reader;
};

CatalogHelperPtr loaded(CatalogHelperPtr reader) {
  if (reader) reader->load(CatalogLoadingHint::standard);
  return reader;
}

using Destination = std::function<Written(const CatalogHelperPtr&, const fs::path&)>;

const std::map<std::string, Destination>& destinations() {
  static const std::map<std::string, Destination> all = {
      {"lightroom",
       [](const CatalogHelperPtr& reader, const fs::path& out) {
         LightroomCatalogCreatorOptions options("Converted", LRLibraryVersion::v12, out.string());
         options._copyReferencedMasterFiles = true;
         auto outcome = convertIntoLightroom(reader, options);
         EXPECT_FALSE(outcome.error);
         Written written{outcome.result, nullptr};
         if (outcome.catalogPath)
           written.reader = loaded(CatalogHelperFactory::getCatalogHelper(*outcome.catalogPath, skipFileMetadata()));
         return written;
       }},
      {"captureOne",
       [](const CatalogHelperPtr& reader, const fs::path& out) {
         CaptureOneCatalogCreatorOptions options("Converted", CaptureOneLibraryVersion::v23, out.string());
         auto outcome = convertIntoCaptureOne(reader, options);
         EXPECT_FALSE(outcome.error);
         Written written{outcome.result, nullptr};
         if (outcome.catalogPath)
           written.reader = loaded(CatalogHelperFactory::getCatalogHelper(
               fs::path(*outcome.catalogPath).parent_path().string(), skipFileMetadata()));
         return written;
       }},
      {"photos",
       [](const CatalogHelperPtr& reader, const fs::path& out) {
         NewApplePhotosCatalogCreatorOptions options("Converted", out.string());
         options._copyReferencedMasterFiles = true;
         auto creator = NewApplePhotosCatalogCreator::make(&static_cast<const CatalogCreatorOptions&>(options));
         auto outcome = runConversion(reader, creator);
         EXPECT_FALSE(outcome.error);
         Written written{outcome.result, nullptr};
         if (creator->bundleURL())
           written.reader = loaded(CatalogHelperFactory::getCatalogHelper(*creator->bundleURL(), {}));
         return written;
       }},
      {"luminarNeo",
       [](const CatalogHelperPtr& reader, const fs::path& out) {
         LuminarCatalogCreatorOptions options("Converted", out.string());
         options.appVersion = LuminarAppVersion::luminarNeo;
         options._copyReferencedMasterFiles = true;
         auto outcome = convertIntoLuminar(reader, options);
         EXPECT_FALSE(outcome.error);
         Written written{outcome.result, nullptr};
         if (outcome.catalogPath)
           written.reader = loaded(CatalogHelperFactory::getCatalogHelper(*outcome.catalogPath, {}));
         return written;
       }},
      {"folders",
       [](const CatalogHelperPtr& reader, const fs::path& out) {
         FoldersCatalogCreatorOptions options("Tree", out.string(), FolderLayoutType::YearMonth);
         options.exportSidecarXMP_ = true;
         options.copyReferencedMasterFiles_ = true;
         auto outcome = convertIntoFolders(reader, options);
         EXPECT_FALSE(outcome.error);
         Written written{outcome.result, nullptr};
         if (!outcome.error) {
           auto tree = FinderCatalogHelper::make((out / "Tree").string(), {});
           tree->setIntegrityRepository(std::make_shared<FileIntegrityRepository>((out / "store").string()));
           written.reader = loaded(tree);
         }
         return written;
       }},
  };
  return all;
}

// The capture time each photo of the catalog shows, by file name.
std::map<std::string, std::string> shownTimes(const CatalogHelperPtr& reader) {
  std::map<std::string, std::string> shown;
  const auto listing = catalogListing(reader, {"versions"});
  const auto* versions = listing.section("versions");
  if (!versions) return shown;
  for (const auto& row : versions->rows) {
    const auto* date = row.field("captureDate");
    if (!date || !std::holds_alternative<std::string>(date->value)) continue;
    for (const auto& [file, time] : kRecorded)
      if (row.matchKey.find(fs::path(file).stem().string()) != std::string::npos)
        shown[file] = std::get<std::string>(date->value);
  }
  return shown;
}

// The items the run names as arriving with another capture time than the one recorded.
std::vector<std::string> namedAsMoved(const CatalogCreatorResult& result) {
  std::vector<std::string> named;
  for (const auto& object :
       result.issueObjects(CatalogCreatorIssueCategory::catalogContent,
                           CatalogCreatorIssueSubCategory::valueLost(std::string(kSkippedWallClockText))))
    named.push_back(object.displayName());
  return named;
}

bool names(const std::vector<std::string>& named, const std::string& file) {
  const auto stem = fs::path(file).stem().string();
  return std::any_of(named.begin(), named.end(),
                     [&](const std::string& n) { return n.find(stem) != std::string::npos; });
}

// Converts the source into every destination and checks each photo against its recorded time.
void expectEachTimeKeptOrNamed(const std::function<std::string(const fs::path&)>& build,
                               const CatalogHelperConfiguration& configuration) {
  for (const auto& [name, destination] : destinations()) {
    SCOPED_TRACE(name);
    tests::TemporaryFolder folder;
    const auto source = build(folder.path() / "source");
    const auto written =
        destination(CatalogHelperFactory::getCatalogHelper(source, configuration), folder.path() / "out");
    ASSERT_TRUE(written.result);
    ASSERT_TRUE(written.reader);
    const auto shown = shownTimes(written.reader);
    const auto named = namedAsMoved(*written.result);
    for (const auto& [file, time] : kRecorded) {
      const auto found = shown.find(file);
      ASSERT_NE(found, shown.end()) << file;
      // A destination that keeps offsets adds the one of the zone.
      const bool kept = found->second.compare(0, time.size(), time) == 0;
      EXPECT_NE(kept, names(named, file))
          << file << " recorded " << time << " arrives " << found->second << (kept ? ", yet is named" : ", silently");
    }
  }
}

TEST(SkippedHours, ALightroomPhotoInTheHourTheZoneSkipsArrivesAsRecordedOrIsNamed) {
  tests::ScopedTimeZone zone("Europe/Paris");
  expectEachTimeKeptOrNamed(buildLightroomSource, skipFileMetadata());
}

TEST(SkippedHours, ACaptureOnePhotoInTheHourTheZoneSkipsArrivesAsRecordedOrIsNamed) {
  tests::ScopedTimeZone zone("Europe/Paris");
  expectEachTimeKeptOrNamed(buildCaptureOneSource, skipFileMetadata());
}

TEST(SkippedHours, ACameraFileInTheHourTheZoneSkipsArrivesAsRecordedOrIsNamed) {
  tests::ScopedTimeZone zone("Europe/Paris");
  expectEachTimeKeptOrNamed(buildFolderSource, {});
}

// A sidecar Lightroom Classic wrote beside a file: its date is the version's, the file's own is not.
TEST(SkippedHours, ASidecarsTimeInTheHourTheZoneSkipsIsNamedWhereverItArrives) {
  tests::ScopedTimeZone zone("Europe/Paris");
  const auto build = [](const fs::path& folder) {
    const auto photos = folder / "Exported";
    testing::writeBytes(photos / "IMG_0410.jpg", testing::datedJpeg("2021:03:27 11:00:00", std::nullopt));
    testing::writeText(photos / "IMG_0410.xmp",
                       "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0-c000 1.000000\">\n"
                       " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                       "  <rdf:Description rdf:about=\"\" xmlns:exif=\"http://ns.adobe.com/exif/1.0/\"\n"
                       "    exif:DateTimeOriginal=\"2021-03-28T02:10:00\"/>\n"
                       " </rdf:RDF>\n"
                       "</x:xmpmeta>\n");
    return photos.string();
  };
  for (const auto& [name, destination] : destinations()) {
    SCOPED_TRACE(name);
    tests::TemporaryFolder folder;
    const auto written =
        destination(CatalogHelperFactory::getCatalogHelper(build(folder.path() / "source"), {}), folder.path() / "out");
    ASSERT_TRUE(written.result);
    EXPECT_EQ(namedAsMoved(*written.result),
              std::vector<std::string>{"IMG_0410.jpg: capture time \"2021-03-28T02:10:00\""});
  }
}

}  // namespace
}  // namespace tremoline::kit
