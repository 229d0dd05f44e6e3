#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/legacyphotos/apple_photos_catalog_helper.h"
#include "kit/metadata/image_property_keys.h"
#include "kit/metadata/metadata_types.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/catalog_listing.h"
#include "kit/reader/catalog_signature.h"
#include "kit/reader/keyword_capabilities.h"
#include "platform/crypto/digest.h"
#include "support/kit/legacyphotos/legacy_photos_fixture.h"
#include "support/scoped_time_zone.h"
#include "support/temporary_folder.h"
#include "tremoline_test_paths.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using tests::LegacyPhotosFixture;
using tests::LegacyPhotosMasterSpec;
using tests::LegacyPhotosVersionSpec;

// Every file below the folder with the SHA-1 of its bytes: a read leaves it identical.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const auto relative = fs::relative(entry.path(), folder).string();
    files[relative] = entry.is_regular_file()
                          ? platform::Digest::hexOfFile(platform::DigestAlgorithm::sha1, entry.path())
                          : std::string("<folder>");
  }
  return files;
}

std::shared_ptr<ApplePhotosCatalogHelper> loaded(const std::string& library) {
  auto reader = ApplePhotosCatalogHelper::make(library, CatalogHelperConfiguration{});
  if (!reader) return nullptr;
  reader->load(CatalogLoadingHint::standard);
  return reader;
}

constexpr double kJuly5 = tests::kTripLibraryImageDate;

// A library of a trip: a RAW+JPEG pair, a titled and captioned favourite with a position, a hidden
// edited copy, a referenced file on a named volume, a video, a master in the trash and one master
// written only to the database's log, as Photos leaves recent changes.
class LegacyPhotosLibrary : public ::testing::Test {
 protected:
  void SetUp() override { library = tests::writeTripLegacyPhotosLibrary(folder.path().string()); }

  tests::TemporaryFolder folder;
  std::string library;
};

TEST_F(LegacyPhotosLibrary, ReadsMastersVersionsAndSessionsWithoutTouchingTheLibrary) {
  ASSERT_GT(fs::file_size(fs::path(library) / "database" / "photos.db-wal"), 0u);
  const auto before = snapshot(library);
  {
    auto reader = loaded(library);
    ASSERT_TRUE(reader);
    EXPECT_TRUE(reader->isOpeningACopy()) << "a log with content is read from a private copy";

    std::map<std::string, MasterDefinitionPtr> masters;
    for (const auto& m : reader->masters(nullptr)) masters[m->uuid()] = m;
    EXPECT_EQ(masters.size(), 4u);
    EXPECT_FALSE(masters.contains("M-TRASH"));
    EXPECT_FALSE(masters.contains("M-MOV")) << "a video is handed on as a video";
    ASSERT_TRUE(masters.contains("M-LOG")) << "the rows of the log are read";

    auto& raw = dynamic_cast<ApplePhotosMasterDefinition&>(*masters["M-RAW"]);
    EXPECT_EQ(raw.masterPath(), (fs::path(library) / "Masters/2019/07/14/20190714-210000/IMG_0001.CR2").string());
    EXPECT_TRUE(raw.isTrulyRaw());
    EXPECT_EQ(raw.alternateMasterUuid(), "M-JPG");
    EXPECT_EQ(raw.pixelWidth(), 40);
    EXPECT_EQ(raw.pixelHeight(), 60);
    EXPECT_EQ(raw.orientation(), EXIF::EXIFOrientation::RightTop);
    EXPECT_EQ(raw.importUuid(), "IMPORT-1");
    EXPECT_EQ(raw.captureDate(), dateFromReferenceSeconds(kJuly5));
    EXPECT_FALSE(raw.captureDateOffset()) << "the master recorded no zone";
    EXPECT_EQ(raw.digest(),
              platform::Digest::hexOf(platform::DigestAlgorithm::md5, std::string_view("ApertureMasterDigestM-RAW")));

    // A referenced file lives on its own volume, not in the library's "Masters" folder.
    const auto& referenced = *masters["M-REF"];
    EXPECT_TRUE(referenced.fileIsReference());
    EXPECT_EQ(referenced.masterPath(), "/Volumes/Photo Disk/Pictures/Trip/日本/IMG_0042.jpg");

    std::map<std::string, VersionDefinitionPtr> versions;
    for (const auto& v : reader->versions(nullptr)) versions[v->uuid()] = v;
    EXPECT_EQ(versions.size(), 5u);
    ASSERT_TRUE(versions.contains("V-2")) << "hidden versions are listed";
    EXPECT_FALSE(versions.contains("V-TRASH"));
    const auto& v1 = *versions["V-1"];
    EXPECT_EQ(v1.masterUuid(), "M-JPG");
    EXPECT_EQ(v1.metadata()->title(), "Lake at dusk");
    EXPECT_EQ(v1.caption(), "Evening at the lake");
    EXPECT_EQ(v1.metadata()->creator(), "Anna");
    EXPECT_EQ(v1.copyright(), "Anna 2019") << "the TIFF copyright stands in for a missing note";
    EXPECT_EQ(v1.metadata()->favorite(), true);
    EXPECT_EQ(v1.flagStatus(), PhotoStatusFlag::picked);
    EXPECT_EQ(v1.masterPixelWidth(), 40);
    EXPECT_EQ(v1.masterOrientation(), EXIF::EXIFOrientation::RightTop);
    EXPECT_EQ(v1.rotation(), 90) << "the version is shown with the row's orientation";
    EXPECT_EQ(v1.masterPath(), masters["M-JPG"]->masterPath());
    EXPECT_TRUE(v1.isMasterVersion());
    EXPECT_FALSE(versions["V-2"]->isMasterVersion());
    EXPECT_FALSE(versions["V-2"]->metadata()->title()) << "a version without a name has no title";
    EXPECT_TRUE(versions["V-RAW"]->hasRawMaster());
    EXPECT_EQ(versions["V-RAW"]->rotation(), 90) << "the raw version is shown as its file is turned";
    EXPECT_EQ(versions["V-REF"]->masterPath(), referenced.masterPath());
    const auto& metadata = dynamic_cast<const ApplePhotosMetadataObject&>(*v1.metadata());
    EXPECT_EQ(metadata.latitude(), 47.5);
    EXPECT_EQ(metadata.longitude(), -122.25);
    EXPECT_EQ(metadata.decimalData()->at("exifLatitude"), 47.5);
    EXPECT_FALSE(metadata.decimalData()->contains("exifLongitude"));

    // One unknown ColorSpace code loses that field only.
    const auto exif = metadata.exifFromMediaProperties();
    EXPECT_EQ(exif.photo.make, "Canon");
    EXPECT_FALSE(exif.photo.colorSpace);
    EXPECT_EQ(exif.exposure.ISO, 400);
    EXPECT_EQ(exif.exposure.exposureTime, 0.004);
    // The position is the version's own: the stored image properties carry none.
    EXPECT_EQ(exif.gps.signedLatitude(), 47.5);
    EXPECT_EQ(exif.gps.signedLongitude(), -122.25);
    EXPECT_EQ(exif.image.pixelWidth, 60);
    // 0x19: auto mode, fired, no return detection (the EXIF standard's bit order).
    EXPECT_TRUE(exif.flash.exifFired);
    EXPECT_EQ(exif.flash.exifMode, 3);
    EXPECT_EQ(exif.flash.exifReturn, 0);

    auto sessions = reader->importSessions();
    std::set<std::string> sessionIds;
    for (const auto& s : sessions) sessionIds.insert(s->uuid());
    EXPECT_EQ(sessionIds, (std::set<std::string>{"IMPORT-1", "IMPORT-2"}));
    EXPECT_EQ(reader->importSessionsIds(), sessionIds);
    ASSERT_TRUE(reader->importSessionForMasterId("M-RAW"));
    EXPECT_EQ(reader->importSessionForMasterId("M-RAW")->uuid(), "IMPORT-1");
    EXPECT_EQ(reader->masters(*reader->importSession("IMPORT-1")).size(), 2u);
    EXPECT_EQ(reader->mastersWithoutImportSession().size(), 1u);
    EXPECT_EQ(reader->importSessions(dateFromReferenceSeconds(kJuly5 + 200), false).size(), 1u);

    const auto info = reader->getInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->type, CatalogType::photosLegacy());
    EXPECT_EQ(info->databaseVersion, "112");
    EXPECT_EQ(info->photoCount->rawMasterCount, 1);
    EXPECT_EQ(info->photoCount->jpegMasterCount, 3);
    EXPECT_EQ(info->photoCount->otherMasterCount, 0) << "videos are no other kind of photo";
    EXPECT_EQ(info->photoCount->dualFormatMasterCount, 1);
    EXPECT_EQ(info->photoCount->versionCount, 5);
    EXPECT_EQ(info->videoCount->supportedVideoCount, 2);
    EXPECT_EQ(info->videoCount->versionCount, 2);
    EXPECT_EQ(info->albumCount, 1);
    EXPECT_FALSE(info->cloudUsage);
    // The latest import is the one after midnight, though its 12-hour name text sorts first.
    EXPECT_EQ(CatalogSignature::iso8601(*info->lastImportDate), "2019-07-15T00:30:00.000Z");
    // No master records a modification date (the column has no default): no last edit, not 2001-01-01.
    EXPECT_FALSE(info->lastEditDate);

    const auto signature = reader->signature();
    ASSERT_TRUE(signature);
    EXPECT_EQ(signature->subtype(), "Apple Photos");
    EXPECT_EQ(signature->albumMetaHash(), signature->albumContentHash());
    EXPECT_EQ(signature->masterCount(), 4);
    EXPECT_EQ(signature->videoCount(), 2);
  }
  EXPECT_EQ(snapshot(library), before) << "the library's folder is byte-identical, with no new file";
}

TEST_F(LegacyPhotosLibrary, AFilteredListingDoesNotLimitLaterListings) {
  auto reader = loaded(library);
  ASSERT_TRUE(reader);
  const auto one = reader->masters(nullptr, std::set<std::string>{"M-REF"});
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one.front()->uuid(), "M-REF");
  EXPECT_EQ(reader->masters(nullptr).size(), 4u);
  EXPECT_EQ(reader->masters(nullptr, std::set<std::string>{}).size(), 4u);
  EXPECT_TRUE(reader->master("M-JPG"));
}

TEST_F(LegacyPhotosLibrary, AlbumsKeywordsAndPeopleAreRead) {
  auto reader = loaded(library);
  const auto albums = reader->albums();
  ASSERT_EQ(albums.size(), 1u) << "the library's own magic albums are not the user's";
  EXPECT_EQ(albums.front()->name(), "Best of");
  const auto v1 = reader->version("V-1");
  ASSERT_TRUE(v1);
  EXPECT_EQ(albums.front()->versionsUuids(), (std::set<std::string>{"V-1"}));
  EXPECT_EQ(reader->isRootAlbum("ALBUM-1"), true);
  EXPECT_EQ(reader->getInfo()->albumCount, 1) << "the summary counts what the listing holds";

  const auto keywords = reader->keywords(v1.get());
  ASSERT_TRUE(keywords);
  std::map<std::string, bool> names;
  for (const auto& keyword : *keywords) names[keyword.name.value_or("")] = keyword.type == CatalogKeywordType::person;
  EXPECT_EQ(names, (std::map<std::string, bool>{{"Anna", true}, {"lake", false}}))
      << "the person shown on the version comes as a person keyword";
  EXPECT_FALSE(reader->keywords(reader->master("M-JPG").get())) << "keywords belong to versions";

  std::set<std::string> people;
  for (const auto& person : reader->people()) people.insert(person->name());
  EXPECT_EQ(people, (std::set<std::string>{"Anna", "Björn"})) << "a face group nobody named is no person";
  const auto bjorn = reader->keywordManager()->keyword(std::string("P-2"));
  ASSERT_TRUE(bjorn);
  EXPECT_FALSE(bjorn->isReferenced) << "shown on no version";
}

// An album the user arranged by hand keeps that order (RKCustomSortOrder), not the order the photos
// were added in; one kept sorted by date has no order of its own to hand on.
TEST(LegacyPhotosAlbums, AnAlbumArrangedByHandKeepsItsOrder) {
  const struct {
    const char* name;
    std::optional<std::string> sortKeyPath;
    std::vector<std::string> customOrder;
    std::vector<std::string> expected;
    bool keepsOrder;
  } cases[] = {
      {"arranged by hand", std::string("custom.default"), {"V-C", "V-A", "V-B"}, {"V-C", "V-A", "V-B"}, true},
      {"no sort recorded", std::nullopt, {"V-B", "V-C", "V-A"}, {"V-B", "V-C", "V-A"}, true},
      // A photo without its place (added after the last arrangement) follows the arranged ones; a
      // place for a photo in the trash or of another album is passed over.
      {"partly arranged", std::string("custom.default"), {"V-T", "V-C", "V-OTHER", "V-B"}, {"V-C", "V-B", "V-A"}, true},
      {"kept sorted by date",
       std::string("exifProperties.ImageDate"),
       {"V-C", "V-A", "V-B"},
       {"V-A", "V-B", "V-C"},
       false},
      {"never arranged", std::string("custom.default"), {}, {"V-A", "V-B", "V-C"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tests::TemporaryFolder folder;
    std::string library;
    {
      LegacyPhotosFixture f(folder.path().string(), "Arranged");
      const auto album = f.addAlbum("ALBUM-1", "Voyage à Kyōto");
      for (const char* master : {"A", "B", "C"}) {
        const std::string path = std::string("2019/07/05/IMG_") + master + ".jpg";
        f.addAlbumVersion(album, f.addPhoto(master, path));
        f.writeMasterFile(path);
      }
      LegacyPhotosVersionSpec trashed;
      trashed.uuid = "V-T";
      trashed.masterUuid = "A";
      trashed.masterId = 1;
      trashed.versionNumber = 2;
      trashed.isInTrash = true;
      f.addAlbumVersion(album, f.addVersion(trashed));
      f.sortAlbum("ALBUM-1", c.sortKeyPath, c.customOrder);
      library = f.libraryPath();
      f.close();
    }
    auto reader = loaded(library);
    ASSERT_TRUE(reader);
    const auto albums = reader->albums();
    ASSERT_EQ(albums.size(), 1u);
    EXPECT_EQ(albums.front()->orderedVersionsUuids(), c.expected);
    EXPECT_EQ(albums.front()->keepsMemberOrder(), c.keepsOrder);
  }
}

// A keyword row that lost its uuid (a library repaired by hand) still names the keyword on the photos
// it tags, as does one beside it with the uuid Photos wrote.
TEST(LegacyPhotosKeywords, AKeywordWithoutItsUuidStaysOnItsPhotos) {
  tests::TemporaryFolder folder;
  std::string library;
  std::int64_t version = 0;
  {
    LegacyPhotosFixture f(folder.path().string(), "Keywords");
    version = f.addPhoto("M-1", "2018/09/28/IMG_0100.jpg");
    f.writeMasterFile("2018/09/28/IMG_0100.jpg");
    f.tagVersion(version, f.addKeyword("KW-1", "海"));
    const auto lost = f.addKeyword("KW-LOST", "Strand");
    f.exec("UPDATE RKKeyword SET uuid = NULL WHERE modelId = " + std::to_string(lost));
    f.tagVersion(version, lost);
    library = f.libraryPath();
    f.close();
  }
  auto reader = loaded(library);
  ASSERT_TRUE(reader);
  const auto versions = reader->versions(nullptr);
  ASSERT_EQ(versions.size(), 1u);
  const auto keywords = reader->keywords(versions.front().get());
  ASSERT_TRUE(keywords);
  std::set<std::string> names;
  for (const auto& keyword : *keywords) names.insert(keyword.name.value_or(""));
  EXPECT_EQ(names, (std::set<std::string>{"海", "Strand"}));
  std::set<std::string> uuids;
  for (const auto& keyword : reader->keywordManager()->allKeywords()) uuids.insert(keyword.uuid());
  EXPECT_EQ(uuids.size(), 2u) << "each keyword keeps a uuid of its own";
}

// The library's position columns are "decimal": SQLite keeps a whole number of degrees there as
// an integer. A photo on the equator, or at a whole degree of longitude, is still where it was.
TEST(LegacyPhotosPositions, AWholeNumberOfDegreesIsStillAPosition) {
  const struct {
    const char* uuid;
    const char* columns;  // as the row is updated
    double latitude, longitude;
  } places[] = {{"M-EQUATOR", "latitude = 0.0, longitude = -78.4558", 0.0, -78.4558},
                {"M-WHOLE", "latitude = 47.3769, longitude = 8.0", 47.3769, 8.0}};
  tests::TemporaryFolder folder;
  std::string library;
  {
    LegacyPhotosFixture f(folder.path().string(), "Positions");
    for (const auto& place : places) {
      const std::string path = std::string("2019/07/14/") + place.uuid + ".jpg";
      const auto version = f.addPhoto(place.uuid, path);
      f.writeMasterFile(path);
      f.exec(std::string("UPDATE RKVersion SET ") + place.columns + " WHERE modelId = " + std::to_string(version));
    }
    library = f.libraryPath();
    f.close();
  }
  auto reader = loaded(library);
  ASSERT_TRUE(reader);
  std::map<std::string, VersionDefinitionPtr> versions;
  for (const auto& v : reader->versions(nullptr)) versions[v->masterUuid()] = v;
  for (const auto& place : places) {
    ASSERT_TRUE(versions.contains(place.uuid)) << place.uuid;
    const auto& metadata = dynamic_cast<const ApplePhotosMetadataObject&>(*versions[place.uuid]->metadata());
    const auto exif = metadata.exifFromMediaProperties();
    EXPECT_EQ(exif.gps.signedLatitude(), place.latitude) << place.uuid << ": the version's position is lost";
    EXPECT_EQ(exif.gps.signedLongitude(), place.longitude) << place.uuid;
  }
}

// Photos keeps the description typed in its info window in the version row itself; a photo or a
// video with no note of its caption still carries that description, in every listing.
// A library copied through a disk that spells names in the other Unicode form keeps its database's
// spelling: the photos in its Masters folder are found under the disk's, as referenced ones are.
TEST(LegacyPhotosMasters, ManagedFilesAreFoundUnderTheDisksUnicodeSpelling) {
  const struct {
    const char* name;
    std::string recorded, onDisk;
  } cases[] = {
      {"composed in the library, decomposed on disk", "2019/07/14/20190714-210000/Cr\u00e8me br\u00fbl\u00e9e.jpg",
       "2019/07/14/20190714-210000/Cre\u0300me bru\u0302le\u0301e.jpg"},
      {"decomposed in the library, composed on disk", "2019/07/14/20190714-210000/Cre\u0300me bru\u0302le\u0301e.jpg",
       "2019/07/14/20190714-210000/Cr\u00e8me br\u00fbl\u00e9e.jpg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tests::TemporaryFolder folder;
    std::string library;
    {
      LegacyPhotosFixture f(folder.path().string(), "Unicode");
      f.addPhoto("M-1", c.recorded);
      f.writeMasterFile(c.onDisk);
      library = f.libraryPath();
      f.close();
    }
    auto reader = loaded(library);
    ASSERT_TRUE(reader);
    const auto masters = reader->masters(nullptr);
    ASSERT_EQ(masters.size(), 1u);
    ASSERT_TRUE(masters.front()->masterPath());
    EXPECT_TRUE(fs::is_regular_file(*masters.front()->masterPath())) << *masters.front()->masterPath();
  }
}

TEST(LegacyPhotosCaptions, TheDescriptionOfTheVersionRowIsTheCaption) {
  tests::TemporaryFolder folder;
  std::string library;
  {
    LegacyPhotosFixture f(folder.path().string(), "Descriptions");
    const auto described = f.addPhoto("M-1", "2018/09/28/IMG_0100.jpg", std::string("Hafen"));
    f.writeMasterFile("2018/09/28/IMG_0100.jpg");
    f.exec("UPDATE RKVersion SET extendedDescription = '夕方の港 – Hafen' WHERE modelId = " +
           std::to_string(described));
    const auto blank = f.addPhoto("M-2", "2018/09/28/IMG_0101.jpg");
    f.writeMasterFile("2018/09/28/IMG_0101.jpg");
    f.exec("UPDATE RKVersion SET extendedDescription = '' WHERE modelId = " + std::to_string(blank));
    LegacyPhotosMasterSpec clip;
    clip.uuid = "M-MOV";
    clip.imagePath = "2018/09/28/clip.mov";
    clip.uti = "com.apple.quicktime-movie";
    clip.duration = 4.0;
    const auto clipId = f.addMaster(clip);
    f.writeMasterFile(clip.imagePath, "movie bytes");
    LegacyPhotosVersionSpec clipVersion;
    clipVersion.uuid = "V-MOV";
    clipVersion.masterId = clipId;
    clipVersion.masterUuid = "M-MOV";
    clipVersion.extendedDescription = "Ablegen der Fähre";
    f.addVersion(clipVersion);
    library = f.libraryPath();
    f.close();
  }
  auto reader = loaded(library);
  ASSERT_TRUE(reader);
  const auto photo = reader->version("V-M-1");
  ASSERT_TRUE(photo);
  EXPECT_EQ(photo->caption(), "夕方の港 – Hafen");
  EXPECT_EQ(photo->metadata()->title(), "Hafen") << "the title stays the version's name";
  EXPECT_EQ(photo->metadata()->caption(), "夕方の港 – Hafen");
  const auto none = reader->version("V-M-2");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->caption(), std::nullopt) << "an empty description is no caption";
  const auto video = reader->videoVersion("V-MOV");
  ASSERT_TRUE(video);
  EXPECT_EQ(video->caption(), "Ablegen der Fähre");

  const auto listing = catalogListing(reader, {"versions", "videos"});
  const auto captionOf = [&](const char* section, const std::string& key) -> std::string {
    for (const auto& row : listing.section(section)->rows)
      if (row.matchKey.find(key) != std::string::npos)
        if (const auto* field = row.field("caption"); field && std::holds_alternative<std::string>(field->value))
          return std::get<std::string>(field->value);
    return "";
  };
  EXPECT_EQ(captionOf("versions", "IMG_0100"), "夕方の港 – Hafen");
  EXPECT_EQ(captionOf("videos", "clip"), "Ablegen der Fähre");
}

// People whose rows lost their uuids still name the photos they are shown on, each person apart.
TEST(LegacyPhotosKeywords, APersonWithoutAUuidStaysOnTheirPhotos) {
  tests::TemporaryFolder folder;
  std::string library;
  {
    LegacyPhotosFixture f(folder.path().string(), "People");
    const auto version = f.addPhoto("M-1", "2018/09/28/IMG_0100.jpg");
    f.writeMasterFile("2018/09/28/IMG_0100.jpg");
    for (const auto* name : {"美咲", "Zoë"}) {
      const auto person = f.addPerson(std::string("P-") + name, name);
      f.exec("UPDATE RKPerson SET uuid = NULL WHERE modelId = " + std::to_string(person));
      f.addFace(version, person, std::string("F-") + name);
    }
    library = f.libraryPath();
    f.close();
  }
  auto reader = loaded(library);
  ASSERT_TRUE(reader);
  const auto versions = reader->versions(nullptr);
  ASSERT_EQ(versions.size(), 1u);
  const auto keywords = reader->keywords(versions.front().get());
  ASSERT_TRUE(keywords);
  std::set<std::string> names, uuids;
  for (const auto& keyword : *keywords)
    if (keyword.type == CatalogKeywordType::person) {
      names.insert(keyword.name.value_or(""));
      uuids.insert(keyword.uuid());
    }
  EXPECT_EQ(names, (std::set<std::string>{"美咲", "Zoë"}));
  EXPECT_EQ(uuids.size(), 2u) << "each person keeps a uuid of their own";
  std::set<std::string> people;
  for (const auto& person : reader->people()) people.insert(person->name());
  EXPECT_EQ(people, names);
}

// Photos keeps each version's capture instant with the zone of its wall clock; 2018-09-28 20:07:07
// UTC is 16:07:07 at GMT-0400.
constexpr double kSeptember28 = 559858027;

struct RecordedZone {
  const char* name;
  std::optional<std::int64_t> offsetSeconds;
  std::optional<std::string> zoneName;
  bool withImageDate;
  const char* wallClock;
  std::optional<int> offset;
};

class LegacyPhotosVersionZone : public ::testing::TestWithParam<RecordedZone> {};

TEST_P(LegacyPhotosVersionZone, VersionsCarryTheirLocalCaptureTime) {
  const auto& c = GetParam();
  // Away from UTC, so that a recorded zone is seen to win over the machine's.
  const tests::ScopedTimeZone tokyo("Asia/Tokyo");
  tests::TemporaryFolder folder;
  std::string library;
  {
    LegacyPhotosFixture f(folder.path().string(), "Zones");
    LegacyPhotosMasterSpec master;
    master.uuid = "M-1";
    master.imagePath = "2018/09/28/IMG_0100.jpg";
    master.imageDate = kSeptember28 - 3600;
    master.imageTimeZoneOffsetSeconds = 3600;
    const auto id = f.addMaster(master);
    LegacyPhotosVersionSpec version;
    version.uuid = "V-1";
    version.masterId = id;
    version.masterUuid = "M-1";
    if (c.withImageDate) version.imageDate = kSeptember28 + 0.022;
    version.imageTimeZoneOffsetSeconds = c.offsetSeconds;
    version.imageTimeZoneName = c.zoneName;
    f.addVersion(version);
    library = f.libraryPath();
  }
  auto reader = loaded(library);
  ASSERT_TRUE(reader);
  const auto version = reader->version("V-1");
  ASSERT_TRUE(version);
  ASSERT_TRUE(version->captureDate());
  EXPECT_EQ(wallClockText(*version->captureDate(), version->captureDateOffset(), true), c.wallClock);
  EXPECT_EQ(version->captureDateOffset(), c.offset);
  // The EXIF dates that sidecars and catalogs take come with the same wall clock and offset.
  const auto metadata = std::dynamic_pointer_cast<const ApplePhotosMetadata>(version->metadata());
  ASSERT_TRUE(metadata);
  const auto exif = metadata->exifFromMediaProperties();
  ASSERT_TRUE(exif.originalDate());
  EXPECT_EQ(wallClockText(*exif.originalDate(), exif.utcOffset, true), c.wallClock);
}

INSTANTIATE_TEST_SUITE_P(
    Zones, LegacyPhotosVersionZone,
    ::testing::Values(
        RecordedZone{"OffsetAndName", -14400, "GMT-0400", true, "2018-09-28T16:07:07.022-04:00", -14400},
        RecordedZone{"OffsetWinsOverName", 19800, "America/New_York", true, "2018-09-29T01:37:07.022+05:30", 19800},
        RecordedZone{"FixedName", std::nullopt, "GMT+0200", true, "2018-09-28T22:07:07.022+02:00", 7200},
        RecordedZone{"ZoneName", std::nullopt, "America/New_York", true, "2018-09-28T16:07:07.022-04:00", -14400},
        // No zone known: the wall clock of the machine's own.
        RecordedZone{"UnknownName", std::nullopt, "Nowhere/Atlantis", true, "2018-09-29T05:07:07.022", std::nullopt},
        RecordedZone{"NoDateTakesTheMasters", -14400, "GMT-0400", false, "2018-09-28T20:07:07+01:00", 3600}),
    [](const auto& info) { return std::string(info.param.name); });

// The listing gives a capture time as RFC 3339: with its offset where the library recorded the
// zone, with no suffix where it did not (a "Z" would say UTC).
TEST_F(LegacyPhotosLibrary, TheListingWritesCaptureTimesWithTheirOffsets) {
  // A floating time shows the machine's wall clock.
  const tests::ScopedTimeZone utc("UTC");
  const auto listing = catalogListing(loaded(library), {"masters", "versions", "videos"});
  const auto field = [&](const std::string& section, const std::string& key, const std::string& name) {
    const auto* rows = listing.section(section);
    if (!rows) return std::string("(no section)");
    for (const auto& row : rows->rows)
      if (row.key == key) {
        const auto* f = row.field(name);
        return f ? listingValueText(f->value) : std::string("(no field)");
      }
    return std::string("(no row)");
  };
  EXPECT_EQ(field("versions", "V-1", "captureDate"), "2019-07-05T02:13:20-04:00");
  EXPECT_EQ(field("versions", "V-1", "captureDateOffset"), "-04:00");
  EXPECT_EQ(field("versions", "V-REF", "captureDate"), "2019-07-05T06:13:20") << "the master's time, floating";
  EXPECT_EQ(field("masters", "M-JPG", "captureDate"), "2019-07-05T06:13:20");
  EXPECT_EQ(field("videos", "M-MOV", "keywords"), "[ferry]");
}

TEST_F(LegacyPhotosLibrary, TheFactoryRecognisesTheOlderFormat) {
  auto reader = CatalogHelperFactory::getCatalogHelper(library, CatalogHelperConfiguration{});
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->getCatalogType(), CatalogType::photosLegacy());
  EXPECT_TRUE(capability<HasVersions>(reader));
  EXPECT_TRUE(capability<HasImportSessions>(reader));
  EXPECT_TRUE(capability<HasAlbums>(reader));
  EXPECT_TRUE(capability<HasKeywords>(reader));
  EXPECT_TRUE(capability<HasVideoVersions>(reader));
  EXPECT_TRUE(capability<MonitorsChanges>(reader));
}

TEST_F(LegacyPhotosLibrary, VideosAreHandedOnAsVideosWithTheirVersions) {
  auto reader = loaded(library);
  ASSERT_TRUE(reader);
  std::map<std::string, VideoMasterDefinitionPtr> videos;
  for (const auto& v : reader->videos(nullptr)) videos[v->uuid()] = v;
  ASSERT_EQ(videos.size(), 2u);
  EXPECT_EQ(reader->videoIds(), (std::set<std::string>{"M-MOV", "M-MP4"}));

  const auto& managed = *videos["M-MOV"];
  EXPECT_EQ(managed.videoPath(), (fs::path(library) / "Masters/2019/07/15/clip.mov").string());
  EXPECT_FALSE(managed.fileIsReference());
  EXPECT_EQ(managed.videoFormat(), VideoType::MOV);
  EXPECT_EQ(managed.isSupportedFormat(), true);
  EXPECT_EQ(managed.duration(), 12.5);
  EXPECT_EQ(managed.name(), "clip");
  EXPECT_EQ(managed.importUuid(), "IMPORT-2");
  EXPECT_EQ(managed.rotation(), 90);
  EXPECT_EQ(managed.pixelWidth(), 1080) << "the stored size is the file's, turned by its orientation";
  EXPECT_EQ(managed.captureDate(), dateFromReferenceSeconds(kJuly5));
  ASSERT_TRUE(managed.metadata());
  EXPECT_EQ(managed.metadata()->title(), "Ferry to the island") << "the video carries what Photos shows of it";
  EXPECT_EQ(managed.metadata()->favorite(), true);

  // A referenced video lies on its volume, under the decomposed name it was recorded with.
  const auto& referenced = *videos["M-MP4"];
  EXPECT_TRUE(referenced.fileIsReference());
  EXPECT_EQ(referenced.videoPath(), "/Volumes/Photo Disk/Movies/Cafe\u0301/boat.mp4");
  EXPECT_EQ(referenced.videoFormat(), VideoType::MP4);
  EXPECT_EQ(reader->videoFolders(), (std::vector<std::string>{"/Volumes/Photo Disk/Movies/Cafe\u0301"}));
  ASSERT_TRUE(reader->videoRootFolder("/Volumes/Photo Disk/Movies/Cafe\u0301/boat.mp4"));

  EXPECT_EQ(reader->videoVersionIds(), (std::set<std::string>{"V-MOV", "V-MP4"}));
  const auto version = reader->videoVersion("V-MOV");
  ASSERT_TRUE(version);
  EXPECT_EQ(version->masterUuid(), "M-MOV");
  EXPECT_EQ(version->versionName(), "Ferry to the island");
  EXPECT_EQ(version->metadata()->title(), "Ferry to the island");
  EXPECT_EQ(version->caption(), "Crossing at noon");
  EXPECT_EQ(version->flagStatus(), PhotoStatusFlag::picked);
  EXPECT_EQ(version->masterPath(), managed.videoPath());
  EXPECT_EQ(version->masterRotation(), 90);
  ASSERT_TRUE(reader->videoVersions(managed));
  EXPECT_EQ(reader->videoVersions(managed)->size(), 1u);
  EXPECT_EQ(reader->videoVersion("V-MP4")->masterPath(), referenced.videoPath());

  // A video's keywords are its version's, for the video and for the version alike.
  const auto names = [&](const PhotoDefinition* photo) {
    std::vector<std::string> out;
    if (const auto keywords = reader->keywords(photo))
      for (const auto& keyword : *keywords) out.push_back(keyword.name.value_or(""));
    return out;
  };
  EXPECT_EQ(names(&managed), (std::vector<std::string>{"ferry"}));
  EXPECT_EQ(names(version.get()), (std::vector<std::string>{"ferry"}));
  EXPECT_TRUE(names(&referenced).empty());

  // Photos and videos are kept apart in every listing.
  EXPECT_FALSE(reader->version("V-MOV"));
  EXPECT_FALSE(reader->versionIds().contains("V-MOV"));
  EXPECT_FALSE(reader->master("M-MOV"));
  EXPECT_FALSE(reader->masterIds().contains("M-MP4"));
  EXPECT_EQ(reader->versions(nullptr).size(), reader->versionIds().size());
}

struct RefusedLibrary {
  const char* name;
  std::int64_t libraryVersion;
  const char* dropTable;
  const char* expectedText;
};

class LegacyPhotosRefusal : public ::testing::TestWithParam<RefusedLibrary> {};

TEST_P(LegacyPhotosRefusal, ExplainsWhy) {
  tests::TemporaryFolder folder;
  std::string library;
  {
    LegacyPhotosFixture f(folder.path().string(), "Old", GetParam().libraryVersion);
    library = f.libraryPath();
    if (*GetParam().dropTable) f.exec(std::string("DROP TABLE ") + GetParam().dropTable);
    f.close();
  }
  const auto before = snapshot(library);
  auto reader = ApplePhotosCatalogHelper::make(library, CatalogHelperConfiguration{});
  ASSERT_TRUE(reader);
  try {
    reader->load(CatalogLoadingHint::standard);
    FAIL() << "loaded";
  } catch (const CatalogError& error) {
    EXPECT_EQ(error.errorCase(), CatalogError::Case::cannotLoad);
    EXPECT_NE(error.localizedDescription().find(GetParam().expectedText), std::string::npos)
        << error.localizedDescription();
  }
  EXPECT_FALSE(reader->dbQueue());
  EXPECT_EQ(snapshot(library), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, LegacyPhotosRefusal,
                         ::testing::Values(RefusedLibrary{"MacOS1013", 3301, "", "newer macOS"},
                                           RefusedLibrary{"JustBelow", 3999, "", "3999"},
                                           RefusedLibrary{"NoAlbums", 4016, "RKAlbum",
                                                          "not that of an Apple Photos library"},
                                           RefusedLibrary{"NoGlobals", 4025, "LiGlobals", "cannot be opened"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LegacyPhotosReader, TheFactoryRefusesOlderLibrariesAndIPhotoPackages) {
  tests::TemporaryFolder folder;
  std::string old;
  {
    LegacyPhotosFixture f(folder.path().string(), "HighSierra", 3301);
    old = f.libraryPath();
  }
  try {
    CatalogHelperFactory::getCatalogHelper(old, CatalogHelperConfiguration{});
    ADD_FAILURE() << "a 3301 library was accepted";
  } catch (const CatalogError& error) {
    EXPECT_EQ(error.errorCase(), CatalogError::Case::unsupportedVersion);
    EXPECT_NE(error.localizedDescription().find("3301"), std::string::npos);
    EXPECT_NE(error.localizedDescription().find("newer macOS"), std::string::npos) << error.localizedDescription();
  }

  // iPhoto 9.6 keeps the Aperture database family in its package, with links into Database/apdb.
  const auto iphoto = folder.path() / "iPhoto Library.photolibrary";
  fs::create_directories(iphoto / "Database" / "apdb");
  std::ofstream(iphoto / "Database" / "apdb" / "Library.apdb") << "SQLite format 3";
  fs::create_symlink("apdb/Library.apdb", iphoto / "Database" / "Library.apdb");
  fs::create_directories(iphoto / "Thumbnails");
  std::ofstream(iphoto / "Thumbnails" / "thumb.jpg") << "not a photo of the user";
  const auto before = snapshot(iphoto);
  for (const auto& path : {iphoto.string(), iphoto.string() + "/"}) {
    try {
      CatalogHelperFactory::getCatalogHelper(path, CatalogHelperConfiguration{});
      ADD_FAILURE() << "an iPhoto library was taken for a catalog: " << path;
    } catch (const CatalogError& error) {
      EXPECT_NE(error.localizedDescription().find("iPhoto"), std::string::npos) << error.localizedDescription();
    }
    EXPECT_THROW(CatalogHelperFactory::getCatalogType(path), CatalogError);
  }
  EXPECT_EQ(snapshot(iphoto), before);
}

TEST(LegacyPhotosReader, AMissingDatabaseIsCorrupted) {
  tests::TemporaryFolder folder;
  const auto library = folder.path() / "Empty.photoslibrary";
  fs::create_directories(library / "database");
  auto reader = ApplePhotosCatalogHelper::make(library.string(), CatalogHelperConfiguration{});
  ASSERT_TRUE(reader);
  try {
    reader->load(CatalogLoadingHint::standard);
    FAIL() << "loaded";
  } catch (const CatalogError& error) {
    EXPECT_EQ(error.errorCase(), CatalogError::Case::corrupted);
  }
  EXPECT_FALSE(fs::exists(library / "database" / "photos.db"));
}

TEST(LegacyPhotosReader, TheRealEmptyLibraryReadsAsEmptyAndStaysIdentical) {
  // Beside the checkout, or beside the folder of work trees.
  fs::path reference = fs::path(TREMOLINE_REFERENCE_DIR) / "photos" / "empty-library-format4.photoslibrary";
  if (!fs::exists(reference)) {
    reference = fs::path(TREMOLINE_SOURCE_DIR) / "../../shared/reference/photos/empty-library-format4.photoslibrary";
  }
  if (!fs::exists(reference)) GTEST_SKIP() << "no reference library at " << reference;
  const auto before = snapshot(reference);
  {
    auto reader = CatalogHelperFactory::getCatalogHelper(reference.string(), CatalogHelperConfiguration{});
    ASSERT_TRUE(reader);
    ASSERT_EQ(reader->getCatalogType(), CatalogType::photosLegacy());
    ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
    auto* photos = dynamic_cast<ApplePhotosCatalogHelper*>(reader.get());
    ASSERT_TRUE(photos);
    EXPECT_TRUE(photos->masters(nullptr).empty());
    EXPECT_TRUE(photos->versions(nullptr).empty());
    EXPECT_TRUE(photos->importSessions().empty());
    const auto info = reader->getInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->photoCount->masterCount(), 0);
    EXPECT_EQ(info->databaseVersion, "112");
    EXPECT_FALSE(info->lastEditDate);
    EXPECT_TRUE(reader->signature());
  }
  EXPECT_EQ(snapshot(reference), before);
}

// An import or library date of seconds far beyond any date (a damaged row) is no date: the session
// stays with its photos, undated, instead of a date the overflowing clock makes up.
TEST(LegacyPhotosDates, SecondsBeyondAnyDateGiveNoDate) {
  for (const double seconds : {1e12, -1e15, 1e308}) {
    SCOPED_TRACE(seconds);
    tests::TemporaryFolder folder;
    std::string library;
    {
      LegacyPhotosFixture f(folder.path().string(), "Wild");
      f.addImportGroup("IMPORT-WILD", "2019-07-14 @ 09:00:00 PM", seconds);
      LegacyPhotosMasterSpec master;
      master.uuid = "M-1";
      master.imagePath = "2019/07/05/IMG_0001.jpg";
      master.importGroupUuid = "IMPORT-WILD";
      master.fileModificationDate = seconds;
      LegacyPhotosVersionSpec version;
      version.uuid = "V-1";
      version.masterId = f.addMaster(master);
      version.masterUuid = "M-1";
      f.addVersion(version);
      library = f.libraryPath();
    }
    auto reader = loaded(library);
    ASSERT_TRUE(reader);
    const auto sessions = reader->importSessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_FALSE(sessions[0]->importDate());
    reader->masters(nullptr);
    const auto session = reader->importSessionForMasterId("M-1");
    ASSERT_TRUE(session);
    EXPECT_EQ(session->uuid(), "IMPORT-WILD");
    const auto info = reader->getInfo();
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->lastEditDate);
  }
}

}  // namespace
}  // namespace tremoline::kit
