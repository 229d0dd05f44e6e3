// The library of the golden listings and round trips: a trip to Iceland and Tokyo as Aperture 3
// keeps it.

#include <filesystem>

#include "kit/metadata/image_property_keys.h"
#include "support/image_fixtures.h"
#include "support/kit/aperture/aperture_fixture.h"
#include "support/kit/folder_fixture.h"

namespace tremoline::tests {

namespace fs = std::filesystem;
using namespace kit::imageio;

namespace {

// Fills the fields the callers vary and leaves the rest at their defaults: the archive gets no
// "enabled" entry of its own, the entry's flag stays on and there is no mask. The model id is
// derived from the index, so index 1 gives model id 2.
ApertureAdjustmentSpec adjustment(std::string name, std::string uuid, platform::PlistDict inputKeys,
                                  std::int64_t index) {
  ApertureAdjustmentSpec s;
  s.name = std::move(name);
  s.uuid = std::move(uuid);
  s.inputKeys = std::move(inputKeys);
  s.adjIndex = index;
  s.modelId = index + 1;
  return s;
}

}  // namespace

// Rows are tied together by hand, so order matters: a master is added before its versions, because
// a version needs the master's row id, and a version before its metadata, places and keywords,
// which take the id addVersion returns. Stacks, albums, database adjustments and proxies refer to
// versions by uuid instead, so a changed uuid has to be changed in those calls as well.
std::string writeGoldenApertureLibrary(const std::string& folder, bool withPreviews) {
  ApertureFixture f(folder, "Aperture Library");
  f.setDatabaseUuid("3C6E2F1A-9B7D-4E2A-8F51-0D4C7A9E1B23");
  // IMPORT-1 is the group a master row names by default, so masters that set no group belong here.
  // The dates count seconds from 2001-01-01 UTC: 390000000 is 2013-05-11 21:20:00, and 390007800
  // is 7800 seconds later, 23:30:00, as the two names say.
  f.addImportGroup("IMPORT-1", "2013-05-11 @ 09:20:00 PM", 390000000);
  f.addImportGroup("IMPORT-2", "2013-05-11 @ 11:30:00 PM", 390007800);
  f.addVolume("VOL-1", "Photo Disk");
  f.addFolder("F-TRIPS", "Reisen", "AllProjectsItem");
  f.addProject("P-ICELAND", "Ísland 2013", "F-TRIPS");
  f.addProject("P-TOKYO", "東京", "AllProjectsItem");
  // Only the Iceland project gets a sort position, because it is the one inside the "Reisen"
  // folder; the Tokyo project sits directly below the root.
  f.addSortOrder("F-TRIPS", "P-ICELAND", 1);

  // A managed JPEG with a virtual copy.
  // The file holds the camera's values the library recorded of it.
  ::tremoline::testing::CameraExif camera;
  camera.make = "Canon";
  camera.model = "Canon EOS 5D Mark III";
  camera.lens = "EF24-105mm f/4L IS USM";
  camera.fNumber = 8;
  camera.shutterDivisor = 125;
  camera.focalLength = 47;
  camera.iso = 200;
  camera.flash = 16;
  // The picture without camera data is kept apart from the one with it, because the master written
  // to the log at the end uses the plain bytes.
  const auto plain = *::tremoline::testing::sceneImage(64, 48).jpegData(0.8);
  const auto bytes = ::tremoline::testing::withCameraExif(plain, camera);
  ApertureMasterRow jpeg;
  jpeg.uuid = "M-JPG";
  jpeg.imagePath = "2013/05/11/20130511-230000/IMG_0001.JPG";
  jpeg.name = "IMG_0001";
  jpeg.projectUuid = "P-ICELAND";
  jpeg.originalVersionUuid = "V-1";
  // The size is taken from the bytes written below, so row and file agree; the default of 2048
  // would not match them.
  jpeg.fileSize = static_cast<std::int64_t>(bytes.size());
  const auto jpegId = f.addMaster(jpeg);
  f.writeMasterFile(jpeg.imagePath, std::string(bytes.begin(), bytes.end()));
  ApertureVersionSpec v1;
  v1.uuid = "V-1";
  v1.masterId = jpegId;
  v1.masterUuid = "M-JPG";
  // Renamed by hand, beside its own IPTC title: a name that is neither the file's nor the title.
  v1.name = "Gletscherlagune";
  v1.mainRating = 4;
  v1.colorLabelIndex = 1;
  // These match the 64 by 48 picture generated above. The defaults of 4000 by 3000 would
  // contradict the file.
  v1.masterWidth = 64;
  v1.masterHeight = 48;
  v1.projectUuid = "P-ICELAND";
  const auto v1Id = f.addVersion(v1);
  f.addIptc(v1Id, std::string(kCGImagePropertyIPTCObjectName), "Jökulsárlón");
  f.addIptc(v1Id, std::string(kCGImagePropertyIPTCCaptionAbstract), "Eis am Strand");
  f.addIptc(v1Id, std::string(kCGImagePropertyIPTCByline), "Anna Müller");
  f.addIptc(v1Id, std::string(kCGImagePropertyIPTCCopyrightNotice), "© 2013 Anna Müller");
  // Aperture records the camera's values of the file with every version of it.
  const auto addCamera = [&](std::int64_t version) {
    f.addExifText(version, std::string(kCGImagePropertyTIFFMake), "Canon");
    f.addExifText(version, std::string(kCGImagePropertyTIFFModel), "Canon EOS 5D Mark III");
    f.addExifText(version, "LensModel", "EF24-105mm f/4L IS USM");
    f.addExifNumber(version, "LensMinMM", 24);
    f.addExifNumber(version, "LensMaxMM", 105);
    f.addExifText(version, std::string(kCGImagePropertyExifUserComment), "Stativ, Fernauslöser");
    f.addExifNumber(version, "ISOSpeedRating", 200);
    // The exposure repeats the file's EXIF in other units: 0.008 seconds is the 1/125 set through
    // shutterDivisor. The aperture entry below holds the f-number itself, 8, the same as
    // camera.fNumber, and not a logarithmic APEX value.
    f.addExifNumber(version, "ShutterSpeed", 0.008);
    f.addExifNumber(version, std::string(kCGImagePropertyExifApertureValue), 8);
    f.addExifNumber(version, std::string(kCGImagePropertyExifFocalLength), 47);
    f.addExifNumber(version, std::string(kCGImagePropertyExifFlash), 16);
    f.addExifNumber(version, std::string(kCGImagePropertyExifLightSource), 1);
  };
  addCamera(v1Id);
  // Coordinates are signed degrees with no separate hemisphere entry, so the minus sign alone puts
  // the longitude in the west. Only this version gets them; the copy made from it below has none.
  f.addExifNumber(v1Id, std::string(kCGImagePropertyGPSLatitude), 64.0484);
  f.addExifNumber(v1Id, std::string(kCGImagePropertyGPSLongitude), -16.1794);
  // One version is linked to two places of different types, a country and a town in it, so a
  // reader has to cope with several place rows for one photo.
  f.placeVersion(v1Id, f.addPlace(1, {{"en", "Iceland"}}));
  f.placeVersion(v1Id, f.addPlace(16, {{"en", "Höfn"}}));
  const auto places = f.addKeyword("KW-PLACES", "Orte");
  // The parent id nests "Ísland" below "Orte". Only the child is attached to the version; the
  // parent is reachable through the hierarchy alone, and "Unbenutzt" is attached to nothing.
  f.tagVersion(v1Id, f.addKeyword("KW-ICELAND", "Ísland", places));
  f.addKeyword("KW-UNUSED", "Unbenutzt");
  // The edit of V-1 exists only in its version file, while that of V-2 is added further down as a
  // database row, so both sources are covered. The number 1 has to equal the version's
  // versionNumber, as it becomes part of the file name: ".../M-JPG/Version-1.apversion".
  f.writeVersionFile(jpeg.imagePath, "M-JPG", 1,
                     {adjustment("RKExposureOperation", "ADJ-1", {{"inputEV", 0.5}, {"inputBlack", 0.02}}, 1)});
  // Copying the spec carries over the master, size and project, but none of the metadata rows,
  // which hang on the row id of V-1. That is why the title and camera values are added again for
  // the copy, and why caption, author, places and keyword are missing from it.
  ApertureVersionSpec copy = v1;
  copy.uuid = "V-2";
  copy.name = "Schwarzweiß";
  copy.versionNumber = 2;
  copy.isOriginal = false;
  copy.mainRating = 0;
  copy.colorLabelIndex = 0;
  const auto copyId = f.addVersion(copy);
  f.addIptc(copyId, std::string(kCGImagePropertyIPTCObjectName), "Jökulsárlón");
  addCamera(copyId);
  f.addAdjustment("V-2", adjustment("RKBlackAndWhiteOperation", "ADJ-2",
                                    {{"inputRed", 0.3}, {"inputGreen", 0.59}, {"inputBlue", 0.11}}, 1));
  f.addPerson("PERSON-ANNA", "Anna", 7, std::string("Anna Müller"));
  // The key 7 joins three rows: the person, this region and the name given to it on V-1. Corners
  // run top left, top right, bottom left, bottom right with y upwards, so the top edge is at 0.8
  // and the bottom at 0.5: a box 0.2 wide and 0.3 high that starts 0.2 below the upper edge of the
  // picture.
  f.addDetectedFace({"M-JPG", 7, {0.2, 0.8}, {0.4, 0.8}, {0.2, 0.5}, {0.4, 0.5}, 0.97});
  f.nameFace(v1Id, jpegId, 7);

  // A RAW+JPEG pair on an external disk, stacked, with a decomposed name.
  ApertureMasterRow raw;
  raw.uuid = "M-RAW";
  // The accent is a separate combining character, U+0301, in UTF-8 after a plain "e". Typing a
  // composed "é" here would lose the case. The underscore also ends the hex escape; a hex digit in
  // its place would be read as part of it.
  raw.imagePath = "Pictures/Tokyo/Cafe\xCC\x81_0002.CR2";
  raw.subtype = "RAWST";
  raw.isTrulyRaw = true;
  // The files lie on the volume "Photo Disk" and are deliberately not written, so both masters of
  // the pair are offline and known from their rows only.
  raw.fileIsReference = true;
  raw.fileVolumeUuid = "VOL-1";
  raw.importGroupUuid = "IMPORT-2";
  raw.projectUuid = "P-TOKYO";
  raw.alternateMasterUuid = "M-PAIR";
  raw.imageDate = 390007000;
  raw.fileSize = 25000000;
  const auto rawId = f.addMaster(raw);
  // The copy keeps the volume, import group, project and date of the raw. The alternate has to be
  // turned round below, so that each master names the other and neither names itself.
  ApertureMasterRow pair = raw;
  pair.uuid = "M-PAIR";
  pair.imagePath = "Pictures/Tokyo/Cafe\xCC\x81_0002.JPG";
  pair.subtype = "JPGST";
  pair.isTrulyRaw = false;
  pair.alternateMasterUuid = "M-RAW";
  pair.fileSize = 6000000;
  const auto pairId = f.addMaster(pair);
  ApertureVersionSpec rawVersion;
  rawVersion.uuid = "V-RAW";
  rawVersion.masterId = rawId;
  rawVersion.masterUuid = "M-RAW";
  rawVersion.isFlagged = true;
  rawVersion.rotation = 90;
  // 7000 seconds after 390000000, which is 23:16:40 UTC on 11 May. With the zone "Asia/Tokyo"
  // recorded below, nine hours ahead, the local time is 08:16:40 on 12 May, so a reader that
  // ignores the zone gets the wrong day.
  rawVersion.imageDate = 390007000;
  rawVersion.projectUuid = "P-TOKYO";
  const auto rawVersionId = f.addVersion(rawVersion);
  f.addIptc(rawVersionId, std::string(kCGImagePropertyIPTCCaptionAbstract), "渋谷の交差点");
  f.addOtherText(rawVersionId, "pictureTimeZoneName", "Asia/Tokyo");
  ApertureVersionSpec pairVersion = rawVersion;
  pairVersion.uuid = "V-PAIR";
  pairVersion.masterId = pairId;
  pairVersion.masterUuid = "M-PAIR";
  pairVersion.isFlagged = false;
  pairVersion.mainRating = -1;
  f.addVersion(pairVersion);
  // The second member is inserted first, so insertion order and orderNumber disagree; the raw
  // version leads the stack only for a reader that sorts by the number.
  f.addStackMember("STACK-1", "V-PAIR", 2);
  f.addStackMember("STACK-1", "V-RAW", 1);
  f.setStackState("STACK-1", "allPhotosAlbum", false);

  // A video in the Tokyo project.
  ApertureMasterRow video;
  video.uuid = "M-MOV";
  video.imagePath = "2013/05/12/MVI_0003.MOV";
  video.type = "VIDT";
  video.subtype = "VIDST";
  video.importGroupUuid = "IMPORT-2";
  video.projectUuid = "P-TOKYO";
  video.duration = 8.5;
  const std::string movie = "not a real movie";
  video.fileSize = static_cast<std::int64_t>(movie.size());
  const auto videoId = f.addMaster(video);
  // The clip's version names no project; only its master row carries P-TOKYO.
  ApertureVersionSpec clip;
  clip.uuid = "V-MOV";
  clip.masterId = videoId;
  clip.masterUuid = "M-MOV";
  clip.name = "Bahnhof";
  clip.masterWidth = 1920;
  clip.masterHeight = 1080;
  const auto clipId = f.addVersion(clip);
  // Where it was filmed, as Aperture's IPTC panel keeps it for a video too.
  f.addIptc(clipId, std::string(kCGImagePropertyIPTCHeadline), "Yamanote-Linie");
  f.addIptc(clipId, std::string(kCGImagePropertyIPTCSubLocation), "Shinjuku");
  f.addIptc(clipId, std::string(kCGImagePropertyIPTCCity), "Tokio");
  f.addIptc(clipId, std::string(kCGImagePropertyIPTCCountryPrimaryLocationName), "Japan");
  f.writeMasterFile(video.imagePath, movie);

  // Albums come after the versions they list, because the RKAlbumVersion rows need versions that
  // already exist. This one leaves databaseMembers unset, so both places list the same two photos.
  f.addAlbum({"ALBUM-BEST", std::string("Beste Bilder"), "TopLevelAlbums", std::vector<std::string>{"V-1", "V-RAW"}});
  // Its property list did not survive a copy of the library; the database still lists its photo.
  ApertureAlbumSpec night{"ALBUM-NIGHT", std::string("Tokyo bei Nacht"), "TopLevelAlbums", std::nullopt};
  night.databaseMembers = std::vector<std::string>{"V-2"};
  f.addAlbum(night);
  ApertureAlbumSpec smart{"ALBUM-SMART", std::string("Fünf Sterne")};
  smart.albumSubclass = 2;
  f.addAlbum(smart);

  // Written while Aperture still had the library open: only in the log.
  f.keepLaterWritesInLog();
  // Everything of M-LOG has to stay below the switch to the log, and the rows above it have to
  // stay above, or the case of a master visible only through the log is lost. Fields not reset
  // here, such as the image date, come from M-JPG.
  ApertureMasterRow late = jpeg;
  late.uuid = "M-LOG";
  late.imagePath = "2013/05/12/IMG_0004.JPG";
  late.name = "IMG_0004";
  late.importGroupUuid = "IMPORT-2";
  late.projectUuid = "P-TOKYO";
  late.originalVersionUuid = "V-LOG";
  late.fileSize = static_cast<std::int64_t>(plain.size());
  const auto lateId = f.addMaster(late);
  f.writeMasterFile(late.imagePath, std::string(plain.begin(), plain.end()));
  ApertureVersionSpec lateVersion = v1;
  lateVersion.uuid = "V-LOG";
  lateVersion.masterId = lateId;
  lateVersion.masterUuid = "M-LOG";
  lateVersion.name = "Spät geschrieben";
  lateVersion.mainRating = 2;
  lateVersion.colorLabelIndex = 4;
  lateVersion.projectUuid = "P-TOKYO";
  // Taken in Tokyo: Aperture keeps the zone's name beside the time.
  f.addOtherText(f.addVersion(lateVersion), "pictureTimeZoneName", "Asia/Tokyo");
  // The string is copied, so the path outlives the fixture it came from.
  const auto path = f.libraryPath();
  if (withPreviews) {
    // Aperture renders every version, an offline one too: its preview below "Previews", its
    // thumbnail and mini thumbnail below "Thumbnails", in a folder of the version's own.
    const std::pair<const char*, const char*> rendered[] = {
        {"V-1", "2013/05/11/20130511-230000/V-1/IMG_0001"},
        {"V-2", "2013/05/11/20130511-230000/V-2/IMG_0001"},
        {"V-RAW", "2013/05/11/20130511-231000/V-RAW/Cafe\xCC\x81_0002"},
        {"V-PAIR", "2013/05/11/20130511-231000/V-PAIR/Cafe\xCC\x81_0002"},
        {"V-LOG", "2013/05/12/20130512-090000/V-LOG/IMG_0004"}};
    const auto picture = [](std::size_t width, std::size_t height, int variant) {
      return *::tremoline::testing::sceneImage(width, height, variant).jpegData(0.8);
    };
    // Counts up once per version, so the five versions use 0 to 4 and the video's poster 5, and
    // the three renderings of one version share a number but differ in size.
    int variant = 0;
    for (const auto& [uuid, stem] : rendered) {
      const fs::path at(stem);
      // For V-1 this gives "2013/05/11/20130511-230000/V-1/thumb_IMG_0001_1024.jpg". The 1024 and
      // 128 belong to the name only; the pictures written are 32 and 16 pixels wide. The same
      // relative path goes into the file name and the proxy row, so the two cannot drift apart.
      const auto thumbnail = (at.parent_path() / ("thumb_" + at.filename().string() + "_1024.jpg")).string();
      const auto mini = (at.parent_path() / ("thumb_" + at.filename().string() + "_128.jpg")).string();
      ::tremoline::testing::writeBytes(fs::path(path) / "Previews" / (at.string() + ".jpg"), picture(64, 48, variant));
      ::tremoline::testing::writeBytes(fs::path(path) / "Thumbnails" / thumbnail, picture(32, 24, variant));
      ::tremoline::testing::writeBytes(fs::path(path) / "Thumbnails" / mini, picture(16, 12, variant));
      f.addImageProxies(uuid, at.string() + ".jpg", thumbnail, mini);
      ++variant;
    }
    // A video's poster frame is kept with the thumbnails.
    ::tremoline::testing::writeBytes(fs::path(path) / "Thumbnails/2013/05/12/20130512-090000/V-MOV/MVI_0003.jpg",
                                     picture(64, 36, variant));
    // Unlike the photos, the video has a single rendering: its path is passed as the preview, and
    // both thumbnail columns stay empty.
    f.addImageProxies("V-MOV", "2013/05/12/20130512-090000/V-MOV/MVI_0003.jpg", std::nullopt, std::nullopt);
  }
  f.close();
  return path;
}

std::string writeRawJpegPairApertureLibrary(const std::string& folder, bool jpegHasOwnVersion) {
  ApertureFixture f(folder, "Pairs");
  f.addImportGroup("IMPORT-1", "2013-05-11 @ 09:20:00 PM", 390000000);
  const auto bytes = *::tremoline::testing::sceneImage(64, 48).jpegData(0.8);
  const std::string image(bytes.begin(), bytes.end());

  ApertureMasterRow raw;
  raw.uuid = "M-RAW";
  raw.imagePath = "2013/05/11/20130511-230000/IMG_0100.CR2";
  raw.name = "IMG_0100";
  raw.subtype = "RAWST";
  raw.isTrulyRaw = true;
  raw.alternateMasterUuid = "M-RAW-JPG";
  raw.originalVersionUuid = "V-PAIR";
  raw.fileSize = static_cast<std::int64_t>(image.size());
  const auto rawId = f.addMaster(raw);
  // The ".CR2" file holds the same JPEG bytes as its partner; only the name and the row's subtype
  // and flag make it a raw.
  f.writeMasterFile(raw.imagePath, image);
  // The copy also inherits "V-PAIR" as original version. Without a version of its own, the JPEG
  // master therefore names a version that stands on the raw master.
  ApertureMasterRow jpeg = raw;
  jpeg.uuid = "M-RAW-JPG";
  jpeg.imagePath = "2013/05/11/20130511-230000/IMG_0100.JPG";
  jpeg.subtype = "JPGST";
  jpeg.isTrulyRaw = false;
  jpeg.alternateMasterUuid = "M-RAW";
  if (jpegHasOwnVersion) jpeg.originalVersionUuid = "V-PAIR-JPG";
  const auto jpegId = f.addMaster(jpeg);
  f.writeMasterFile(jpeg.imagePath, image);
  ApertureVersionSpec pair;
  pair.uuid = "V-PAIR";
  pair.masterId = rawId;
  pair.masterUuid = "M-RAW";
  pair.name = "IMG_0100";
  f.addVersion(pair);
  if (jpegHasOwnVersion) {
    ApertureVersionSpec own = pair;
    own.uuid = "V-PAIR-JPG";
    own.masterId = jpegId;
    own.masterUuid = "M-RAW-JPG";
    // The rating tells the JPEG's version from the pair's, which has the same name and no stars.
    own.mainRating = 3;
    f.addVersion(own);
  }

  ApertureMasterRow alone;
  alone.uuid = "M-ALONE";
  alone.imagePath = "2013/05/11/20130511-230000/IMG_0101.JPG";
  alone.name = "IMG_0101";
  alone.originalVersionUuid = "V-ALONE";
  alone.fileSize = static_cast<std::int64_t>(image.size());
  const auto aloneId = f.addMaster(alone);
  f.writeMasterFile(alone.imagePath, image);
  ApertureVersionSpec single;
  single.uuid = "V-ALONE";
  single.masterId = aloneId;
  single.masterUuid = "M-ALONE";
  single.name = "IMG_0101";
  f.addVersion(single);
  const auto path = f.libraryPath();
  f.close();
  return path;
}

std::string writeTrashedStackMemberApertureLibrary(const std::string& folder) {
  ApertureFixture f(folder, "Trashed Stack");
  f.addImportGroup("IMPORT-1", "2013-05-11 @ 09:20:00 PM", 390000000);
  f.addProject("P-HARBOUR", "Hafen");
  const auto bytes = *::tremoline::testing::sceneImage(64, 48).jpegData(0.8);
  const std::string image(bytes.begin(), bytes.end());
  // Adds one photo with master, file, version and stack entry. Names are built with one leading
  // zero, so the number needs three digits: 202 gives "M-202", "V-202" and "IMG_0202.JPG". The
  // trash flag is set on master and version alike.
  const auto photo = [&](int number, bool inTrash, const std::string& stackUuid, std::int64_t orderNumber) {
    const auto index = std::to_string(number);
    ApertureMasterRow master;
    master.uuid = "M-" + index;
    master.imagePath = "2013/05/11/20130511-230000/IMG_0" + index + ".JPG";
    master.name = "IMG_0" + index;
    master.projectUuid = "P-HARBOUR";
    master.originalVersionUuid = "V-" + index;
    master.fileSize = static_cast<std::int64_t>(image.size());
    master.isInTrash = inTrash;
    const auto id = f.addMaster(master);
    f.writeMasterFile(master.imagePath, image);
    ApertureVersionSpec version;
    version.uuid = "V-" + index;
    version.masterId = id;
    version.masterUuid = master.uuid;
    version.name = master.name;
    version.projectUuid = "P-HARBOUR";
    version.isInTrash = inTrash;
    f.addVersion(version);
    f.addStackMember(stackUuid, version.uuid, orderNumber);
  };
  photo(201, false, "S-KEPT", 1);
  // With this member in the trash, the order numbers left in S-KEPT are 1 and 3, so a reader
  // cannot expect them to be consecutive. S-GONE has no member left at all.
  photo(202, true, "S-KEPT", 2);
  photo(203, false, "S-KEPT", 3);
  photo(204, true, "S-GONE", 1);
  photo(205, true, "S-GONE", 2);
  const auto path = f.libraryPath();
  f.close();
  return path;
}

std::string writeDeletedOriginalApertureLibrary(const std::string& folder) {
  ApertureFixture f(folder, "Deleted Original");
  f.addImportGroup("IMPORT-1", "2013-05-11 @ 09:20:00 PM", 390000000);
  const auto bytes = *::tremoline::testing::sceneImage(64, 48).jpegData(0.8);
  const std::string image(bytes.begin(), bytes.end());
  // Stores the master and its file but only returns the version, so that the caller can set rating
  // and trash state before adding it. The number is text because its leading zero has to survive.
  // The master itself stays out of the trash.
  const auto photo = [&](const std::string& number, const std::string& originalVersion) {
    ApertureMasterRow master;
    master.uuid = "M-" + number;
    master.imagePath = "2013/05/11/20130511-230000/IMG_" + number + ".JPG";
    master.name = "IMG_" + number;
    master.originalVersionUuid = originalVersion;
    master.fileSize = static_cast<std::int64_t>(image.size());
    const auto id = f.addMaster(master);
    f.writeMasterFile(master.imagePath, image);
    ApertureVersionSpec version;
    version.uuid = originalVersion;
    version.masterId = id;
    version.masterUuid = master.uuid;
    version.name = master.name;
    version.masterWidth = 64;
    version.masterHeight = 48;
    return version;
  };
  // The colour original went to the trash; its black-and-white copy is the photo now.
  auto colour = photo("0100", "V-COLOUR");
  colour.mainRating = 1;
  colour.isInTrash = true;
  const auto colourId = f.addVersion(colour);
  f.addIptc(colourId, std::string(kCGImagePropertyIPTCObjectName), "Farbig");
  // The coordinates hang on the trashed original's row id, so the copy that remains has no place.
  f.addExifNumber(colourId, std::string(kCGImagePropertyGPSLatitude), 64.0484);
  f.addExifNumber(colourId, std::string(kCGImagePropertyGPSLongitude), -16.1794);
  auto copy = colour;
  copy.uuid = "V-BW";
  copy.name = "Schwarzweiß";
  copy.versionNumber = 2;
  copy.isOriginal = false;
  // Has to be reset, since the spec is copied from the trashed original.
  copy.isInTrash = false;
  copy.mainRating = 3;
  copy.colorLabelIndex = 1;
  f.addIptc(f.addVersion(copy), std::string(kCGImagePropertyIPTCObjectName), "Gletscher");
  auto alone = photo("0101", "V-ALONE");
  alone.mainRating = 2;
  f.addVersion(alone);
  // A clip whose trimmed copy stayed while its original went to the trash.
  ApertureMasterRow movie;
  movie.uuid = "M-MOV";
  movie.imagePath = "2013/05/11/20130511-230000/MVI_0102.MOV";
  movie.name = "MVI_0102";
  movie.type = "VIDT";
  movie.subtype = "VIDST";
  movie.duration = 4;
  movie.originalVersionUuid = "V-MOV";
  // The literal is split after the hex escape because the "f" that follows is a hex digit and
  // would be taken into it. The length of 16 is needed because the data starts with a zero byte,
  // where a plain C string would end at once.
  const auto clipBytes = std::string(
      "\0\0\0\x14"
      "ftypqt  \0\0\0\0",
      16);
  movie.fileSize = static_cast<std::int64_t>(clipBytes.size());
  ApertureVersionSpec clip;
  clip.uuid = "V-MOV";
  clip.masterId = f.addMaster(movie);
  clip.masterUuid = movie.uuid;
  clip.name = movie.name;
  clip.mainRating = 1;
  clip.isInTrash = true;
  f.writeMasterFile(movie.imagePath, clipBytes);
  f.addIptc(f.addVersion(clip), std::string(kCGImagePropertyIPTCObjectName), "Farbig");
  // The same spec is reused for the second version, so master and size carry over, and whatever
  // differs from the trashed original has to be set again before the next addVersion.
  clip.uuid = "V-MOV-SHORT";
  clip.name = "Kurz";
  clip.versionNumber = 2;
  clip.isOriginal = false;
  clip.isInTrash = false;
  clip.mainRating = 4;
  clip.hasAdjustments = true;
  f.addIptc(f.addVersion(clip), std::string(kCGImagePropertyIPTCObjectName), "Bahnhof");
  const auto path = f.libraryPath();
  f.close();
  return path;
}

}  // namespace tremoline::tests
