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

#include "core/db/database.h"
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
#include "kit/reader/reading_losses.h"
#include "support/image_fixtures.h"
#include "support/kit/captureone/captureone_fixture.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/iview/iview_fixture.h"
#include "support/kit/legacyphotos/legacy_photos_fixture.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/kit/luminar/luminar_fixture.h"
#include "support/kit/metadata/metadata_fixtures.h"
#include "support/kit/photos/photos_library_fixture.h"
#include "support/kit/takeout_fixture.h"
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

// Paris' offset at each recorded time, where a source keeps the zone beside an instant.
int parisOffset(const std::string& time) { return time == kRecorded.at("skipped.jpg") ? 3600 : 7200; }

// An older Photos library keeps each picture's instant (seconds since 2001) and its zone's offset;
// a version without its own has its master's.
std::string buildOlderPhotosSource(const fs::path& folder) {
  fs::create_directories(folder);
  tests::LegacyPhotosFixture f(folder.string(), "Times");
  const auto add = [&](const std::string& file, const std::string& time, bool video, bool versionDated = true) {
    tests::LegacyPhotosMasterSpec master;
    master.uuid = "M-" + file;
    master.imagePath = "2021/" + file;
    master.name = fs::path(file).stem().string();
    master.imageDate = digitSeconds(time) - parisOffset(time) - 978307200;
    master.imageTimeZoneOffsetSeconds = parisOffset(time);
    if (video) {
      master.uti = "com.apple.quicktime-movie";
      master.duration = 8.5;
    }
    tests::LegacyPhotosVersionSpec version;
    version.uuid = "V-" + file;
    version.masterId = f.addMaster(master);
    version.masterUuid = master.uuid;
    if (versionDated) {
      version.imageDate = master.imageDate;
      version.imageTimeZoneOffsetSeconds = master.imageTimeZoneOffsetSeconds;
    } else {
      version.imageDate.reset();
    }
    f.addVersion(version);
    const auto bytes = testing::datedJpeg(std::nullopt, std::nullopt);
    f.writeMasterFile(master.imagePath, video ? "movie bytes" : std::string(bytes.begin(), bytes.end()));
  };
  for (const auto& [file, time] : kRecorded) add(file, time, false);
  add("clip.mov", kRecorded.at("skipped.jpg"), true);
  add("later.jpg", kRecorded.at("skipped.jpg"), false, false);
  f.close();
  return f.libraryPath();
}

// A takeout's "photoTakenTime" is an instant; files that record no time of their own show it at UTC.
std::string buildTakeoutSource(const fs::path& folder) {
  testing::writeTakeoutText(folder / "archive_browser.html", "<html></html>");
  const auto photos = folder / "Google Photos" / "Photos from 2021";
  for (const auto& [file, time] : kRecorded) {
    testing::writeBytes(photos / file, testing::datedJpeg(std::nullopt, std::nullopt));
    testing::writeTakeoutText(
        photos / (file + ".json"),
        testing::takeoutPhotoJson(file, std::to_string(static_cast<std::int64_t>(digitSeconds(time)))));
  }
  testing::writeTakeoutMedia(photos / "clip.mp4", 1, true);
  testing::writeTakeoutText(
      photos / "clip.mp4.json",
      testing::takeoutPhotoJson("clip.mp4",
                                std::to_string(static_cast<std::int64_t>(digitSeconds(kRecorded.at("skipped.jpg"))))));
  return folder.string();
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

TEST(SkippedHours, AnOlderPhotosPictureInTheHourTheZoneSkipsArrivesAsRecordedOrIsNamed) {
  tests::ScopedTimeZone zone("Europe/Paris");
  expectEachTimeKeptOrNamed(buildOlderPhotosSource, skipFileMetadata());
}

TEST(SkippedHours, ATakeoutPhotoInTheHourTheZoneSkipsArrivesAsRecordedOrIsNamed) {
  tests::ScopedTimeZone zone("Europe/Paris");
  expectEachTimeKeptOrNamed(buildTakeoutSource, {});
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

// Apple Photos keeps an asset's instant (seconds since 2001) and its zone's offset, and the camera's
// clock as EXIF writes it: the sample's sunset and clip are dated in the hour Paris skips, its harbour
// in the hour Paris repeats.
std::string buildPhotosSource(const fs::path& folder) {
  const auto sample = testing::buildPhotosSampleLibrary(folder, testing::currentPhotosGenerations()[2], "Times", false);
  core::db::Database db(sample.database.string());
  const auto date = [&](const std::string& uuid, const std::string& time, int offset, const std::string& name) {
    db.execute("UPDATE ZASSET SET ZDATECREATED = ? WHERE ZUUID = ?", {digitSeconds(time) - offset - 978307200, uuid});
    std::string exif = time;
    exif[4] = exif[7] = ':';
    exif[10] = ' ';
    db.execute(
        "UPDATE ZADDITIONALASSETATTRIBUTES SET ZTIMEZONEOFFSET = ?, ZEXIFTIMESTAMPSTRING = ?, ZORIGINALFILENAME = ? "
        "WHERE Z_PK = (SELECT ZADDITIONALATTRIBUTES FROM ZASSET WHERE ZUUID = ?)",
        {offset, exif, name, uuid});
  };
  date(sample.sunset, kRecorded.at("skipped.jpg"), 3600, "skipped.jpg");
  date(sample.video, kRecorded.at("skipped.jpg"), 3600, "skipped.mov");
  date(sample.harbour, kRecorded.at("repeated.jpg"), 7200, "repeated.heic");
  return sample.package.string();
}

// Luminar keeps the camera's wall clock as seconds from 1970 read as UTC.
std::string buildLuminarSource(const fs::path& folder) {
  const auto photos = folder / "Photos";
  fs::create_directories(photos);
  const auto catalog = (folder / "Times.luminar").string();
  tests::LuminarFixture f(catalog);
  const auto path =
      f.addPath(f.addVolume("5B7E1C2A-0D3F-4E6A-9B8C-7A1D2E3F4B5C", "/"), photos.relative_path().string());
  for (const auto& [file, time] : kRecorded) {
    testing::writeBytes(photos / file, testing::datedJpeg(std::nullopt, std::nullopt));
    tests::LuminarImageRow row;
    row.guid = "IMG-" + fs::path(file).stem().string();
    row.fileName = file;
    row.pathId = path;
    row.exif = tests::LuminarFixture::filledExif();
    row.exif->date_time_int_64 = static_cast<std::int64_t>(digitSeconds(time));
    f.addImage(row);
  }
  f.close();
  return catalog;
}

// iView keeps the camera's EXIF text of the time taken.
std::string buildIViewSource(const fs::path& folder) {
  namespace fx = testing::iview;
  fx::Catalog catalog;
  fx::FolderNode photos{"Photos", true, {}, {}, {}, false};
  std::uint32_t uid = 100;
  for (const auto& [file, time] : kRecorded) {
    fx::Record record;
    record.uid = ++uid;
    record.fileName = file;
    record.fileSize = 64;
    std::string exif = time;
    exif[4] = exif[7] = ':';
    exif[10] = ' ';
    record.exif = {fx::exifText(fx::exCode(36867), exif)};
    catalog.records.push_back(record);
    photos.items.emplace_back(uid, file);
  }
  catalog.folders = fx::FolderNode{"<root>", true, {}, {photos}, {}, false};
  fs::create_directories(folder);
  const auto path = folder / "Times.ivc";
  fx::write(path, fx::build(catalog));
  return path.string();
}

// Videos of a folder tree: dated by their XMP sidecars, or by the wall clock and offset Apple's
// creation date of the movie records (written with exiftool where it is installed).
std::string buildFolderVideosSource(const fs::path& folder) {
  const auto videos = folder / "Clips";
  int seed = 0;
  for (const auto& [file, time] : kRecorded) {
    const auto stem = fs::path(file).stem().string();
    testing::writeTakeoutMedia(videos / (stem + ".mp4"), ++seed, true);
    testing::writeText(videos / (stem + ".xmp"),
                       "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                       " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                       "  <rdf:Description rdf:about=\"\" xmlns:exif=\"http://ns.adobe.com/exif/1.0/\"\n"
                       "    exif:DateTimeOriginal=\"" +
                           time +
                           "\"/>\n"
                           " </rdf:RDF>\n"
                           "</x:xmpmeta>\n");
  }
  if (test::runProgram({"exiftool", "-ver"}).first == 0) {
    for (const auto& [name, time] : std::map<std::string, std::string>{
             {"phone-skipped.mov", "2021:03:28 02:30:00+01:00"}, {"phone-summer.mov", "2021:06:01 12:00:00+02:00"}}) {
      testing::writeTakeoutMedia(videos / name, ++seed, true);
      test::tagWithExiftool((videos / name).string(), {"-api", "QuickTimeUTC=1", "-Keys:CreationDate=" + time});
    }
  }
  return videos.string();
}

// The items a reader names as arriving with another time than the one recorded, by their losses.
std::vector<std::string> namedByReader(const std::string& source, const CatalogHelperConfiguration& configuration) {
  auto reader = loaded(CatalogHelperFactory::getCatalogHelper(source, configuration));
  if (!reader) return {"(no reader)"};
  // The listing reads every photo and video, as a conversion does.
  catalogListing(reader, {"masters", "versions", "videos"});
  std::vector<std::string> named;
  if (auto* losses = capability<HasReadingLosses>(reader.get()))
    for (const auto& loss : losses->readingLosses())
      if (loss.message == kSkippedWallClockText) named.push_back(loss.objectId);
  std::sort(named.begin(), named.end());
  return named;
}

// Every reader that turns a recorded wall clock into a date names what it dates in the hour the zone
// skips, with the time recorded (and the offset recorded beside it), and nothing else.
TEST(SkippedHours, EachReaderNamesWhatItDatesInTheHourTheZoneSkipsWithTheTimeRecorded) {
  tests::ScopedTimeZone zone("Europe/Paris");
  const bool exiftool = test::runProgram({"exiftool", "-ver"}).first == 0;
  std::vector<std::string> clips{"skipped.mp4: capture time \"2021-03-28T02:30:00\""};
  if (exiftool) clips.insert(clips.begin(), "phone-skipped.mov: capture time \"2021-03-28T02:30:00+0100\"");
  const struct {
    const char* source;
    std::function<std::string(const fs::path&)> build;
    CatalogHelperConfiguration configuration;
    std::vector<std::string> named;
  } rows[] = {
      {"Apple Photos",
       buildPhotosSource,
       skipFileMetadata(),
       {"skipped.jpg: capture time \"2021-03-28T02:30:00+01:00\"",
        "skipped.mov: capture time \"2021-03-28T02:30:00+01:00\""}},
      {"older Apple Photos",
       buildOlderPhotosSource,
       skipFileMetadata(),
       {"clip.mov: capture time \"2021-03-28T02:30:00+01:00\"", "later.jpg: capture time \"2021-03-28T02:30:00+01:00\"",
        "skipped.jpg: capture time \"2021-03-28T02:30:00+01:00\""}},
      {"Luminar", buildLuminarSource, skipFileMetadata(), {"skipped.jpg: capture time \"2021-03-28T02:30:00\""}},
      {"iView", buildIViewSource, skipFileMetadata(), {"skipped.jpg: capture time \"2021:03:28 02:30:00\""}},
      {"Google Photos takeout",
       buildTakeoutSource,
       {},
       {"clip.mp4: capture time \"2021-03-28T02:30:00+00:00\"",
        "skipped.jpg: capture time \"2021-03-28T02:30:00+00:00\""}},
      {"folder of videos", buildFolderVideosSource, {}, clips},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.source);
    tests::TemporaryFolder folder;
    EXPECT_EQ(namedByReader(row.build(folder.path() / "source"), row.configuration), row.named);
  }
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

// The capture time the written catalog shows for the photo whose key holds `key`.
std::optional<std::string> shownTime(const CatalogHelperPtr& reader, const std::string& key) {
  const auto listing = catalogListing(reader, {"versions"});
  const auto* versions = listing.section("versions");
  if (!versions) return std::nullopt;
  std::optional<std::string> shown;
  for (const auto& row : versions->rows) {
    const auto* date = row.field("captureDate");
    if (row.matchKey.find(key) != std::string::npos && date && std::holds_alternative<std::string>(date->value))
      shown = std::get<std::string>(date->value);
  }
  return shown;
}

// The wall clock of a capture time is this machine's zone as the C library reads it; every writer
// must turn it back into digits by the same rules. Zones whose rules changed lately (Mexico gave up
// summer time in 2022) or long ago (Amsterdam's offset of minutes and seconds before 1937) are
// where another copy of the zone rules, such as the one ICU carries, gives another time.
TEST(ZoneRules, ACaptureTimeArrivesOnItsWallClockWhereTheZonesRulesChanged) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"America/Mexico_City", "2023-07-01T12:00:00"},
      {"Europe/Amsterdam", "1935-06-01T12:00:00"},
  };
  for (const auto& [zoneName, time] : cases) {
    SCOPED_TRACE(std::string(zoneName) + " " + time);
    tests::ScopedTimeZone zone(zoneName);
    for (const auto& [name, destination] : destinations()) {
      SCOPED_TRACE(name);
      tests::TemporaryFolder folder;
      const fs::path photos = folder.path() / "source/Photos";
      fs::create_directories(photos.parent_path());
      const std::string catalog = (photos.parent_path() / "Times.lrcat").string();
      {
        tests::LightroomFixture f(catalog);
        const auto root = f.addRootFolder(photos.string() + "/", "Photos", std::string("Photos/"));
        const auto sub = f.addFolder(root, "");
        testing::writeBytes(photos / "clock.jpg", testing::datedJpeg(std::nullopt, std::nullopt));
        tests::LightroomImageRow row;
        row.captureTime = time;
        f.addMaster("M-clock", sub, "clock", row);
        f.close();
      }
      const auto written =
          destination(CatalogHelperFactory::getCatalogHelper(catalog, skipFileMetadata()), folder.path() / "out");
      ASSERT_TRUE(written.result);
      ASSERT_TRUE(written.reader);
      const auto shown = shownTime(written.reader, "clock");
      ASSERT_TRUE(shown);
      EXPECT_EQ(shown->substr(0, time.size()), time);
    }
  }
}

// A reader that turns a recorded wall clock into an instant must use the same rules as the one the
// rest of the kit reads it back with: iView's EXIF text of the time taken, on a machine in Mexico.
TEST(ZoneRules, AnIViewCaptureTimeShowsItsWallClockWhereTheZonesRulesChanged) {
  namespace fx = testing::iview;
  tests::ScopedTimeZone zone("America/Mexico_City");
  tests::TemporaryFolder folder;
  fx::Catalog catalog;
  fx::FolderNode photos{"Photos", true, {}, {}, {}, false};
  fx::Record record;
  record.uid = 101;
  record.fileName = "clock.jpg";
  record.fileSize = 64;
  record.exif = {fx::exifText(fx::exCode(36867), "2023:07:01 12:00:00")};
  catalog.records.push_back(record);
  photos.items.emplace_back(record.uid, record.fileName);
  catalog.folders = fx::FolderNode{"<root>", true, {}, {photos}, {}, false};
  const auto path = folder.path() / "Times.ivc";
  fx::write(path, fx::build(catalog));
  const auto reader = loaded(CatalogHelperFactory::getCatalogHelper(path.string(), skipFileMetadata()));
  ASSERT_TRUE(reader);
  const auto listing = catalogListing(reader, {"versions"});
  const auto* versions = listing.section("versions");
  ASSERT_TRUE(versions);
  ASSERT_EQ(versions->rows.size(), 1u);
  const auto* date = versions->rows.front().field("captureDate");
  ASSERT_TRUE(date && std::holds_alternative<std::string>(date->value));
  EXPECT_EQ(std::get<std::string>(date->value).substr(0, 19), "2023-07-01T12:00:00");
}

// A zone changed in Photos moves the wall clock it shows (ZDATECREATED at the new offset), not the
// camera's EXIF text: taken at 05:00 in Paris, set to Tokyo, the photo shows 12:00 at +09:00, and
// so it arrives everywhere (a destination without offsets keeps the wall clock).
TEST(ZoneEdits, AZoneChangedInPhotosArrivesInEveryDestination) {
  tests::ScopedTimeZone zone("Europe/Paris");
  for (const auto& [name, destination] : destinations()) {
    SCOPED_TRACE(name);
    tests::TemporaryFolder folder;
    const auto sample = testing::buildPhotosSampleLibrary(folder.path() / "source",
                                                          testing::currentPhotosGenerations()[2], "Zones", false);
    {
      core::db::Database db(sample.database.string());
      db.execute("UPDATE ZASSET SET ZDATECREATED = ? WHERE ZUUID = ?",
                 {digitSeconds("2021-06-01T03:00:00") - 978307200, sample.sunset});
      db.execute(
          "UPDATE ZADDITIONALASSETATTRIBUTES SET ZTIMEZONEOFFSET = 32400, ZTIMEZONENAME = 'Asia/Tokyo', "
          "ZEXIFTIMESTAMPSTRING = '2021:06:01 05:00:00', ZORIGINALFILENAME = 'zoned.jpg' "
          "WHERE Z_PK = (SELECT ZADDITIONALATTRIBUTES FROM ZASSET WHERE ZUUID = ?)",
          {sample.sunset});
    }
    const auto written = destination(
        CatalogHelperFactory::getCatalogHelper(sample.package.string(), skipFileMetadata()), folder.path() / "out");
    ASSERT_TRUE(written.result);
    ASSERT_TRUE(written.reader);
    const auto shown = shownTime(written.reader, "zoned");
    ASSERT_TRUE(shown) << "the photo arrives";
    EXPECT_EQ(shown->substr(0, 19), "2021-06-01T12:00:00");
    if (shown->size() > 19) {
      EXPECT_EQ(shown->substr(19), "+09:00");
    }
  }
}

}  // namespace
}  // namespace tremoline::kit
