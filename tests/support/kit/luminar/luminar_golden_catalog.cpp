#include "support/kit/luminar/luminar_golden_catalog.h"

#include <filesystem>
#include <fstream>

#include "support/kit/luminar/luminar_fixture.h"
#include "support/kit/luminar/luminar_state_fixture.h"

namespace tremoline::tests {

using namespace tremoline::kit;

void writeGoldenLuminarCatalog(const std::string& path) {
  const auto folder = std::filesystem::path(path).parent_path();
  std::filesystem::remove(path);
  std::filesystem::remove(folder / "migration_db.db");
  {
    // The identity a first read would record, fixed so the listings stay the same.
    std::ofstream sidecar(folder / ".catalog.uuid", std::ios::trunc);
    sidecar << R"({"uuid":"GOLDEN-LUMINAR-UUID","creationDate":819194776,"author":"Tremoline"})";
  }
  LuminarFixture fixture(path);
  const auto disk = fixture.addVolume("VOL-DISK", "/Volumes/Photo Disk", "disk4s1");
  const auto home = fixture.addVolume("VOL-HOME", "/");
  const auto lisbon = fixture.addPath(disk, "Pictures/2021/Lisbon");
  const auto tokyo = fixture.addPath(home, "Users/ana/Pictures/東京");
  fixture.addRefFolder(lisbon, "REF-LISBON");
  fixture.addRefFolder(tokyo, "REF-TOKYO");

  // A filled EXIF row: the camera name wins over the maker.
  auto exif = LuminarFixture::filledExif();
  exif.camera_maker_wide_ch = "Canon";
  exif.camera_name_wide_ch = "Canon EOS R5";
  exif.camera_model_wide_ch = "Canon EOS R5";
  exif.lens_pretty_name_wide_ch = "RF24-105mm F4 L IS USM";
  exif.number = 5.6;
  exif.shutter_speed = 0.004;
  exif.iso_speed = 200;
  exif.focal_len = 35;
  exif.date_time_int_64 = 1624370731;  // 2021-06-22 14:05:31 UTC
  LuminarImageRow tram;
  tram.guid = "IMG-TRAM";
  tram.fileName = "IMG_0001.JPG";
  tram.pathId = lisbon;
  tram.exif = exif;
  tram.userAttributes->marker = 1;
  tram.userAttributes->color = 1;
  tram.userAttributes->rating = 4;
  tram.userAttributes->edit_date_int_64 = 1625000000;
  const auto tramId = fixture.addImage(tram);

  // A raw file whose EXIF row Luminar has not filled: read from the file (offline here).
  LuminarImageRow raw;
  raw.guid = "IMG-RAW";
  raw.fileName = "IMG_0002.CR2";
  raw.pathId = lisbon;
  raw.width = 4000;
  raw.height = 6000;
  raw.exif = LuminarExifMetadata{};
  raw.exif->date_time_int_64 = 1624440000;
  raw.exif->is_raw_bool = true;
  raw.userAttributes->marker = 2;
  raw.userAttributes->color = 2;
  const auto rawId = fixture.addImage(raw);

  // A decomposed (NFD) name in a CJK folder, without a user-attributes row: not in the trash.
  LuminarImageRow cafe;
  cafe.guid = "IMG-CAFE";
  cafe.fileName = "Cafe\xCC\x81.jpg";
  cafe.pathId = tokyo;
  cafe.importDate = 1610000000;
  cafe.importIndex = 2;
  cafe.creationDate = std::nullopt;
  cafe.userAttributes.reset();
  const auto cafeId = fixture.addImage(cafe);

  // In the trash, marked deleted, and without a folder: none of them is a master.
  LuminarImageRow trashed;
  trashed.guid = "IMG-TRASHED";
  trashed.fileName = "trashed.jpg";
  trashed.pathId = lisbon;
  trashed.userAttributes->trash_bool = 1;
  const auto trashedId = fixture.addImage(trashed);
  LuminarImageRow deleted;
  deleted.guid = "IMG-DELETED";
  deleted.fileName = "deleted.jpg";
  deleted.pathId = lisbon;
  deleted.importDate = 1500000000;
  deleted.markedToDelete = 1;
  const auto deletedId = fixture.addImage(deleted);
  LuminarImageRow lost;
  lost.guid = "IMG-NOFOLDER";
  lost.fileName = "lost.jpg";
  lost.linkToPath = false;
  fixture.addImage(lost);

  // Albums: a live one (members among them a trashed and a deleted image), one at order 0, a deleted one.
  const auto portugal = fixture.addAlbum("Portugal", 1.0);
  fixture.addToAlbum(portugal, tramId);
  fixture.addToAlbum(portugal, rawId);
  fixture.addToAlbum(portugal, rawId);
  fixture.addToAlbum(portugal, trashedId);
  fixture.addToAlbum(portugal, deletedId);
  const auto unnamed = fixture.addAlbum(std::nullopt, 0.5);
  fixture.addToAlbum(unnamed, cafeId);
  fixture.addAlbum("All Photos", 0);
  fixture.addAlbum("Gone", 2.0, 1);

  // Edit states: the tram's current state is its original; the raw's current edit has no file here.
  fixture.addState(tramId, "STATE-TRAM-ORIGINAL", true, true);
  fixture.addState(rawId, "STATE-RAW-ORIGINAL", true, false);
  fixture.addState(rawId, "STATE-RAW-EDIT", false, true);
  // The café's current edit: tone, colour, a crop and a Luminar-only tool, in a Luminar 4 state file.
  fixture.addState(cafeId, "STATE-CAFE-EDIT", false, true);
  fixture.close();
  LuminarStateSpec edit;
  edit.develop = {{"Exposure", 0.7}, {"Contrast", 15}, {"Temperature", 12}, {"Tint", -3}};
  edit.blacksWhites = {{"Whites", 8}, {"Blacks", -6}};
  edit.extendedColor = {{"Saturation", 20}, {"Vibrance", 10}};
  edit.clarity = 25;
  edit.otherLayers = {"AIStructureEffect"};
  edit.crop = std::vector<double>{300, 200, 4800, 3200, 6000, 4000, 0.05};
  std::filesystem::remove_all(folder / "History");
  writeLuminar4State(folder.string(), "STATE-CAFE-EDIT", edit);

  if (std::filesystem::path(path).extension() == ".luminarneo") {
    LuminarMigratedImage recorded;
    recorded._id_int_64 = 1;
    recorded.guid_wide_ch = "MIG-1";
    recorded.id_image_wide_ch = "IMG-TRAM";
    recorded.src_filename_wide_ch = "DSC01234.JPG";
    recorded.src_version_name_wide_ch = "Tram 28";
    recorded.iptc_wide_ch =
        R"({"content":{"description":"Tram 28, Lisbon","keywords":["Lisbon","Tram"]},"copyright":{"copyright":"© 2021 Ana"},"status":{"title":"Tram"},"contact":{"creator":["Ana","Rui"]},"image":{},"extended":{}})";
    LuminarFixture::writeMigrationDatabase(std::filesystem::path(path).parent_path().string(), {recorded});
  }
}

}  // namespace tremoline::tests
