/*
 * Builds one library of photos, edits, albums and previews in the form of a chosen Luminar
 * generation, and points the process at it. `buildFullLuminarCatalog` writes picture files first,
 * then the database rows, the state files, a migration database for Neo, and the preview cache,
 * all below one folder. The edits are described once and written by generation, with Neo's turned
 * into its own JSON on the way. The catalog names volumes and folders that do not exist at those
 * places, so `prepareFullLuminarCatalog` must map them to the test folder before reading, and
 * `forgetFullLuminarCatalog` clears the path map and environment variable afterwards.
 */
#include "support/kit/luminar/luminar_full_catalog.h"

#include <cstdlib>
#include <fstream>
#include <locale>
#include <sstream>

#include "kit/luminar/luminar_cached_previews.h"
#include "kit/model/catalog_volume.h"
#include "platform/volumes/volume_service.h"
#include "support/image_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/luminar/luminar_fixture.h"
#include "support/kit/luminar/luminar_neo_state_fixture.h"
#include "support/kit/luminar/luminar_preview_fixture.h"
#include "support/kit/luminar/luminar_state_fixture.h"

namespace tremoline::tests {

namespace fs = std::filesystem;
using kit::LuminarAppVersion;

namespace {

// Serves as the volume's name under "/Volumes/" in the catalog, as the folder holding its files,
// and as the key of the volume mapping, so the three agree.
constexpr const char* kDisk = "Photo Disk";
constexpr const char* kHome = "/Users/ines";

const char* extensionOf(LuminarAppVersion generation) {
  switch (generation) {
    case LuminarAppVersion::luminar4:
      return ".luminar";
    case LuminarAppVersion::luminarAI:
      return ".luminarai";
    case LuminarAppVersion::luminarNeo:
      return ".luminarneo";
  }
  // Reached only for a value outside the enumeration, which is treated as Luminar 4; `bundleOf`
  // does the same.
  return ".luminar";
}

const char* bundleOf(LuminarAppVersion generation) {
  switch (generation) {
    case LuminarAppVersion::luminar4:
      return "com.skylum.luminar4";
    case LuminarAppVersion::luminarAI:
      return "com.skylum.luminarAI";
    case LuminarAppVersion::luminarNeo:
      return "com.skylum.luminarneo";
  }
  return "com.skylum.luminar4";
}

// An edit as the generation keeps it; sharpening stands in a tool layer of Luminar 4 and AI and
// among Neo's default effects.
struct Edit {
  LuminarStateSpec state;
  // Kept apart from `state` because `neoStateOf` reads it from here, while the other generations
  // get the same numbers through `state.toolLayers`.
  std::optional<std::pair<double, double>> sharpening;  // amount, radius
};

Edit tramEdit() {
  Edit edit;
  auto& state = edit.state;
  state.whiteBalancePreset = "Custom";
  state.develop = {{"Exposure", 0.7}, {"Contrast", 15},    {"Highlights", -20},
                   {"Shadows", 25},   {"Temperature", 12}, {"Tint", -3}};
  state.blacksWhites = {{"Whites", 8}, {"Blacks", -6}};
  state.clarity = 25;
  state.extendedColor = {{"Saturation", 20}, {"Vibrance", 10}};
  state.curves = {{"RGB", {0.5, 0, 0, 0.25, 0.2, 0.75, 0.85, 1, 1}}};
  state.otherLayers = {"AIStructureEffect"};
  // `neoStateOf` reads indexes 0 to 6, so a crop needs all seven values. Those at 4 and 5 are the
  // 96 by 64 pixels of the tram photo and become Neo's canvas.
  state.crop = std::vector<double>{8, 6, 80, 52, 96, 64, 0.05};
  // Must be set before the tool layers, which take their amount and radius from it.
  edit.sharpening = std::pair{40.0, 50.0};
  state.toolLayers = {
      luminarToolLayer("LandscapeEnhancerAdjustmentLayer", {{"MIPLDehazeEffect", {{"Amount", luminarValue(30)}}}}),
      luminarToolLayer("DetailsEnhancerAdjustmentLayer", {{"MIPLSharpenEffect",
                                                           {{"Amount", luminarValue(edit.sharpening->first)},
                                                            {"Radius", luminarValue(edit.sharpening->second)}}}})};
  return edit;
}

Edit rawEdit() {
  Edit edit;
  // Makes `neoStateOf` pick the raw names for both the default tool and its develop effect.
  edit.state.raw = true;
  edit.state.whiteBalancePreset = "Custom";
  edit.state.develop = {{"Exposure", -0.3}, {"Temperature", 5200}, {"Tint", 8}};
  return edit;
}

// The edit with black-and-white channels and neither crop nor sharpening, so for Neo it yields the
// default tool and one more.
Edit cafeEdit() {
  Edit edit;
  edit.state.bwChannels = {{"lRed", 30},   {"lYellow", 10}, {"lGreen", -20},
                           {"lBlue", -40}, {"lCyan", 5},    {"lViolet", 15}};
  edit.state.curves = {{"RGB", {0.5, 0, 0.05, 0.5, 0.45, 1, 0.95}}};
  edit.state.develop = {{"Contrast", 30}};
  return edit;
}

// Neo writes its numbers as C texts, whatever the locale of the process.
std::string text(double value) {
  std::ostringstream out;
  // A stream starts with the global locale, where 0.7 could come out as "0,7", so the classic one
  // is set before writing. The default precision keeps six significant digits: 5200 gives "5200"
  // and 0.05 gives "0.05".
  out.imbue(std::locale::classic());
  out << value;
  return out.str();
}

// The same edits as Luminar Neo writes them: its default effects hold the develop tools, which
// keep clarity and dehaze nowhere the reader looks.
nlohmann::json neoStateOf(const Edit& edit) {
  const auto& state = edit.state;
  LuminarNeoToolSpec defaults;
  defaults.name = state.raw ? "DefaultEffectsRAW" : "DefaultEffects";
  auto& develop = defaults.effects[state.raw ? "MIPLRawDevelopEffect" : "MIPLDevelopCommonEffectID"];
  // `develop` refers into `effects`, so it is used up here, before further effects are added to
  // that container.
  for (const auto& [key, value] : state.develop) develop[key] = text(value);
  for (const auto& [key, value] : state.blacksWhites) defaults.effects["MIPLBlackWhiteEffect"][key] = text(value);
  // One list feeds two effects: Saturation 20 goes to the saturation effect as "20", and any other
  // key lands in the vibrance effect.
  for (const auto& [key, value] : state.extendedColor)
    defaults.effects[key == "Saturation" ? "MIPLSaturationEffect" : "MIPLVibranceEffect"][key] = text(value);
  for (const auto& [key, numbers] : state.curves)
    for (const double n : numbers) defaults.arrays["MIPLCurveEffect"][key].push_back(text(n));
  // Neo keeps sharpening among the default effects, where Luminar 4 has a tool of its own.
  if (edit.sharpening) {
    defaults.effects["MIPLSharpenEffect"] = {{"Amount", text(edit.sharpening->first)},
                                             {"Radius", text(edit.sharpening->second)}};
  }
  LuminarNeoStateSpec recipe;
  // The tool is copied into the recipe, so `defaults` must be complete by now; later changes to it
  // would not be written.
  recipe.tools.push_back(defaults);
  if (!state.bwChannels.empty()) {
    LuminarNeoToolSpec bw;
    bw.name = "BWChannels_v1_Effect";
    for (const auto& [key, value] : state.bwChannels) bw.effects["MIPLBWChannels_v1_Effect"][key] = text(value);
    recipe.tools.push_back(bw);
  }
  // These tools carry only their name, with no effects or values.
  for (const auto& other : state.otherLayers) recipe.tools.push_back(LuminarNeoToolSpec{other});
  if (state.crop) {
    const auto& c = *state.crop;
    // The last value comes first and the pair at 2 and 3 is written twice. The tram crop {8, 6,
    // 80, 52, 96, 64, 0.05} becomes "0.05", "8", "6", "80", "52", "80", "52", with canvas "96",
    // "64".
    recipe.crop =
        std::vector<std::string>{text(c[6]), text(c[0]), text(c[1]), text(c[2]), text(c[3]), text(c[2]), text(c[3])};
    recipe.canvas = std::vector<std::string>{text(c[4]), text(c[5])};
  }
  return luminarNeoStateJson(recipe);
}

// Only Neo's edit is converted first; the other two writers take the shared description as it is.
// `guid` must be the one stored in the state's row, since it ties the file to that row.
void writeState(const fs::path& catalogFolder, LuminarAppVersion generation, const std::string& guid,
                const Edit& edit) {
  switch (generation) {
    case LuminarAppVersion::luminar4:
      writeLuminar4State(catalogFolder.string(), guid, edit.state);
      return;
    case LuminarAppVersion::luminarAI:
      writeLuminarAIState(catalogFolder.string(), guid, edit.state);
      return;
    case LuminarAppVersion::luminarNeo:
      writeLuminarNeoState(catalogFolder.string(), guid, neoStateOf(edit));
      return;
  }
}

}  // namespace

std::string buildFullLuminarCatalog(const fs::path& folder, LuminarAppVersion generation) {
  using tremoline::testing::CameraExif;
  using tremoline::testing::cameraJpeg;
  using tremoline::testing::datedJpeg;
  using tremoline::testing::writeBytes;
  const auto catalogFolder = folder / "Catalogs";
  const auto catalog = catalogFolder / (std::string("Library") + extensionOf(generation));
  // Opening an output file does not create its folder, so this comes before the uuid file below.
  fs::create_directories(catalogFolder);
  std::ofstream(catalogFolder / ".catalog.uuid", std::ios::trunc)
      << R"({"uuid":"7C1F5E0A-3B2D-4C69-9D1E-0F4A2B6C8E11","creationDate":661000000,"author":"Luminar"})";

  // The files, where the two volumes stand on this machine.
  const auto lisbonFiles = folder / kDisk / "Pictures/2021/Lisbon";
  // `kHome` is absolute, and joining an absolute path would discard `folder`; dropping the root
  // keeps the files inside the test folder.
  const auto tokyoFiles = folder / fs::path(kHome).relative_path() / "Pictures/東京";
  CameraExif canon{"Canon", "Canon EOS R5", "RF24-105mm F4 L IS USM", 5.6, 250, 35, 200, {}, "2021:06:22 14:05:31", {}};
  writeBytes(lisbonFiles / "IMG_0001.JPG", cameraJpeg(canon, 96, 64));
  // JPEG bytes under a raw extension, with no date inside. It shares its stem with the next file,
  // which makes the two a raw and JPEG pair.
  writeBytes(lisbonFiles / "IMG_0002.CR2", datedJpeg(std::nullopt, std::nullopt, 30, 20));
  writeBytes(lisbonFiles / "IMG_0002.JPG", datedJpeg("2021:06:23 09:12:45", std::nullopt, 30, 20));
  // Stored as 16 by 12 with orientation 6, a quarter turn, so its catalog row below says 12 by 16.
  writeBytes(lisbonFiles / "IMG_0003.JPG", datedJpeg("2021:06:24 18:30:00", 6, 16, 12));
  CameraExif fuji{"FUJIFILM", "X-T5", "XF33mmF1.4 R LM WR", 2.8, 60, 33, 800, {}, "2022:11:03 19:45:10", {}};
  // The name ends in a plain e and a combining accent. The image row and the migration row repeat
  // the same bytes, so the names match without any normalizing.
  writeBytes(tokyoFiles / "Cafe\xCC\x81.jpg", cameraJpeg(fuji, 40, 30));
  writeBytes(tokyoFiles / "夜景.jpg", datedJpeg(std::nullopt, std::nullopt, 24, 16));

  // AI and Neo both get main version 5, so that setting does not tell them apart; the catalog's
  // extension does.
  LuminarFixture fixture(catalog.string(), 119, generation == LuminarAppVersion::luminar4 ? 4 : 5);
  const auto disk =
      fixture.addVolume("8E2A6F13-7B41-4D0C-A5E9-3C1D2B4F6A70", std::string("/Volumes/") + kDisk, "disk4s1");
  const auto home = fixture.addVolume("1D9B3C57-2E68-4F0A-B7C4-9A8E6D5F3B21", "/", "disk1s5");
  const auto lisbon = fixture.addPath(disk, "Pictures/2021/Lisbon");
  // This volume is mounted at "/", so the leading slash of `kHome` is dropped to make the path
  // relative to it.
  const auto tokyo = fixture.addPath(home, std::string(kHome).substr(1) + "/Pictures/東京");
  fixture.addRefFolder(lisbon, "REF-LISBON");
  fixture.addRefFolder(tokyo, "REF-TOKYO");

  const auto image = [&](const std::string& guid, const std::string& name, std::int64_t path, std::int64_t width,
                         std::int64_t height) {
    LuminarImageRow row;
    row.guid = guid;
    row.fileName = name;
    row.pathId = path;
    row.width = width;
    row.height = height;
    row.importDate = 1656000000;
    return row;
  };
  // Needs the row's user attributes to be present, as they are by default. Together the calls
  // below cover markers 0 to 2 and every colour and rating from 0 to 5.
  const auto marks = [](LuminarImageRow& row, std::int64_t marker, std::int64_t color, std::int64_t rating) {
    row.userAttributes->marker = marker;
    row.userAttributes->color = color;
    row.userAttributes->rating = rating;
  };

  auto tram = image("IMG-TRAM", "IMG_0001.JPG", lisbon, 96, 64);
  marks(tram, 1, 1, 4);
  tram.userAttributes->edit_date_int_64 = 1656100000;
  tram.exif = LuminarFixture::filledExif();
  tram.exif->camera_maker_wide_ch = "Canon";
  tram.exif->camera_name_wide_ch = "Canon";
  tram.exif->camera_model_wide_ch = "Canon EOS R5";
  tram.exif->lens_maker_wide_ch = "Canon";
  tram.exif->lens_pretty_name_wide_ch = "RF24-105mm F4 L IS USM";
  tram.exif->number = 5.6;
  // The same exposure as the 250 given to the file's EXIF: 1 / 250 = 0.004.
  tram.exif->shutter_speed = 0.004;
  tram.exif->iso_speed = 200;
  tram.exif->focal_len = 35;
  tram.exif->focal_len_min = 24;
  tram.exif->focal_len_max = 105;
  // The camera's clock time counted as if it were UTC: 18,800 days of 86,400 seconds make
  // 1624320000, and 14:05:31 adds 50,731.
  tram.exif->date_time_int_64 = 1624370731;  // 2021-06-22 14:05:31
  const auto tramId = fixture.addImage(tram);

  auto raw = image("IMG-RAW", "IMG_0002.CR2", lisbon, 30, 20);
  marks(raw, 2, 2, 1);
  raw.userAttributes->edit_date_int_64 = 1656200000;
  // A default record and not `filledExif()`, so the full-filled flag is not raised although a date
  // and the raw flag are present. The turned photo below is set up in the same way.
  raw.exif = kit::LuminarExifMetadata{};
  raw.exif->date_time_int_64 = 1624439565;  // 2021-06-23 09:12:45
  raw.exif->is_raw_bool = true;
  const auto rawId = fixture.addImage(raw);

  auto pairJpeg = image("IMG-RAW-JPEG", "IMG_0002.JPG", lisbon, 30, 20);
  marks(pairJpeg, 0, 3, 0);
  pairJpeg.importIndex = 2;
  pairJpeg.exif = LuminarFixture::filledExif();
  pairJpeg.exif->date_time_int_64 = 1624439565;
  const auto pairJpegId = fixture.addImage(pairJpeg);

  // Luminar records the size as shown: the file's, turned by its orientation.
  auto turned = image("IMG-TURNED", "IMG_0003.JPG", lisbon, 12, 16);
  marks(turned, 0, 4, 5);
  turned.importIndex = 3;
  turned.exif = kit::LuminarExifMetadata{};
  turned.exif->date_time_int_64 = 1624559400;  // 2021-06-24 18:30:00
  const auto turnedId = fixture.addImage(turned);

  auto cafe = image("IMG-CAFE", "Cafe\xCC\x81.jpg", tokyo, 40, 30);
  marks(cafe, 0, 5, 3);
  cafe.importDate = 1668000000;
  cafe.userAttributes->edit_date_int_64 = 1668100000;
  cafe.exif = LuminarFixture::filledExif();
  cafe.exif->camera_maker_wide_ch = "FUJIFILM";
  cafe.exif->camera_model_wide_ch = "X-T5";
  cafe.exif->lens_pretty_name_wide_ch = "XF33mmF1.4 R LM WR";
  cafe.exif->number = 2.8;
  cafe.exif->shutter_speed = 1.0 / 60;
  cafe.exif->iso_speed = 800;
  cafe.exif->focal_len = 33;
  cafe.exif->date_time_int_64 = 1667504710;  // 2022-11-03 19:45:10
  const auto cafeId = fixture.addImage(cafe);

  auto night = image("IMG-NIGHT", "夜景.jpg", tokyo, 24, 16);
  marks(night, 0, 0, 2);
  night.importDate = 1668000000;
  night.importIndex = 2;
  // This photo has no EXIF row and no date in its file, so its date stands in the images row
  // alone.
  night.creationDate = 1667590000;
  const auto nightId = fixture.addImage(night);

  // On a disk that is not mounted here: the catalog still lists it.
  const auto archive = fixture.addPath(
      fixture.addVolume("4F7E2B90-6C13-4A85-9D2E-7B0A1C3E5F64", "/Volumes/Archive", "disk6s1"), "2019/Porto");
  // No file is written for this photo; it exists as rows, an album member and a cached preview.
  auto offline = image("IMG-OFFLINE", "IMG_0100.JPG", archive, 30, 20);
  marks(offline, 0, 0, 3);
  offline.importDate = 1560000000;
  offline.exif = LuminarFixture::filledExif();
  offline.exif->camera_model_wide_ch = "Canon EOS R5";
  offline.exif->number = 8;
  offline.exif->date_time_int_64 = 1559390400;  // 2019-06-01 12:00:00
  const auto offlineId = fixture.addImage(offline);

  auto trashed = image("IMG-TRASHED", "IMG_0009.JPG", lisbon, 30, 20);
  // Trashing sits in the user attributes with its date, whereas the deleted photo below is marked
  // in the images row itself. The trashed one still belongs to an album; the deleted one joins
  // none.
  trashed.userAttributes->trash_bool = 1;
  trashed.userAttributes->_trashed_date_int_64 = 1656300000;
  const auto trashedId = fixture.addImage(trashed);
  auto deleted = image("IMG-DELETED", "IMG_0008.JPG", lisbon, 30, 20);
  deleted.markedToDelete = 1;
  fixture.addImage(deleted);

  const auto portugal = fixture.addAlbum("Portugal", 1.0);
  for (const auto member : {tramId, rawId, pairJpegId, turnedId, offlineId, trashedId})
    fixture.addToAlbum(portugal, member);
  const auto japan = fixture.addAlbum("東京", 2.0);
  fixture.addToAlbum(japan, cafeId);
  fixture.addToAlbum(japan, nightId);
  // The remaining albums are the special cases: one without a name, "All Photos" without members,
  // and "Gone", marked to delete while it still holds a photo. No album here is nested under a
  // root filter.
  fixture.addToAlbum(fixture.addAlbum(std::nullopt, 3.0), tramId);
  fixture.addAlbum("All Photos", 0);
  fixture.addToAlbum(fixture.addAlbum("Gone", 4.0, 1), tramId);

  // The edit states: the original of every photo, and the current edit of the edited ones.
  const bool neo = generation == LuminarAppVersion::luminarNeo;
  // Neo's state names end in ".json". The rows and the files both go through this function, so a
  // row always names its file.
  const auto stateName = [&](const std::string& guid) { return neo ? guid + ".json" : guid; };
  // The original is current only for the pair's JPEG and the turned photo, which have no edit; the
  // other three get a current edit below. Each of these five thus ends with exactly one current
  // state, and the remaining photos have no state rows.
  for (const auto& [id, guid] : std::vector<std::pair<std::int64_t, std::string>>{
           {tramId, "TRAM"}, {rawId, "RAW"}, {pairJpegId, "PAIR"}, {turnedId, "TURNED"}, {cafeId, "CAFE"}})
    fixture.addState(id, stateName("STATE-" + guid + "-ORIGINAL"), true, guid == "PAIR" || guid == "TURNED");
  fixture.addState(tramId, stateName("STATE-TRAM-EDIT"), false, true);
  fixture.addState(rawId, stateName("STATE-RAW-EDIT"), false, true);
  fixture.addState(cafeId, stateName("STATE-CAFE-EDIT"), false, true);
  fixture.close();
  // Clears the folder so that the edit states written next are its only content; a missing folder
  // is no error. The original states have rows but get no file here.
  fs::remove_all(catalogFolder / "History");
  writeState(catalogFolder, generation, stateName("STATE-TRAM-EDIT"), tramEdit());
  writeState(catalogFolder, generation, stateName("STATE-RAW-EDIT"), rawEdit());
  writeState(catalogFolder, generation, stateName("STATE-CAFE-EDIT"), cafeEdit());

  if (neo) {
    // A catalog an earlier conversion wrote, in which the user went on: the later images have no row.
    kit::LuminarMigratedImage tramRow;
    // Numbered by hand because `writeMigrationDatabase` inserts the rows as they come.
    tramRow._id_int_64 = 1;
    tramRow.guid_wide_ch = "MIG-TRAM";
    tramRow.id_image_wide_ch = "IMG-TRAM";
    tramRow.src_filename_wide_ch = "IMG_0001.JPG";
    tramRow.src_version_name_wide_ch = "Tram 28";
    tramRow.iptc_wide_ch =
        R"({"content":{"description":"Tram 28, Lisbon","keywords":["Lisbon","Tram"]},"copyright":{"copyright":"© 2021 Inês"},"status":{"title":"Tram 28"},"contact":{"creator":["Inês Costa"]},"image":{},"extended":{}})";
    kit::LuminarMigratedImage cafeRow;
    cafeRow._id_int_64 = 2;
    cafeRow.guid_wide_ch = "MIG-CAFE";
    cafeRow.id_image_wide_ch = "IMG-CAFE";
    cafeRow.src_filename_wide_ch = "Cafe\xCC\x81.jpg";
    // Only the keywords are filled and the other sections are empty objects, so a reader meets
    // both a rich and a sparse text.
    cafeRow.iptc_wide_ch =
        R"({"content":{"keywords":["東京"]},"copyright":{},"status":{},"contact":{},"image":{},"extended":{}})";
    LuminarFixture::writeMigrationDatabase(catalogFolder.string(), {tramRow, cafeRow});
  }

  // Luminar's cache: the edited photos' previews under their current states, the others' originals.
  const auto picture = datedJpeg(std::nullopt, std::nullopt, 16, 12);
  std::vector<LuminarPreviewSpec> previews;
  // An empty state selects the preview of the original. The states stand here without ".json", for
  // Neo too, and the trashed and deleted photos have no preview.
  for (const auto& [guid, state] : std::vector<std::pair<std::string, std::string>>{{"IMG-TRAM", "STATE-TRAM-EDIT"},
                                                                                    {"IMG-RAW", "STATE-RAW-EDIT"},
                                                                                    {"IMG-RAW-JPEG", ""},
                                                                                    {"IMG-TURNED", ""},
                                                                                    {"IMG-CAFE", "STATE-CAFE-EDIT"},
                                                                                    {"IMG-NIGHT", ""},
                                                                                    {"IMG-OFFLINE", ""}}) {
    const auto key = kit::luminarImageKey(guid);
    // The first four characters of the key give two folder levels: a key starting with "ab12" lies
    // in "/ab/12/".
    const auto subfolder = "/" + key.substr(0, 2) + "/" + key.substr(2, 2) + "/";
    if (state.empty()) {
      previews.push_back({key + "_Original", subfolder + guid + "-original", "MPOriginalResult",
                          "kMPDAMPreviewSizeKeySingle", std::nullopt, picture});
    } else {
      // For an edited photo the state is part of the key as well as a field of its own, so a
      // preview belongs to one particular edit.
      previews.push_back({key + "_Processed_kMPDAMPreviewSizeKeyGallery_" + state, subfolder + guid + "-gallery",
                          "MPProcessedResult", "kMPDAMPreviewSizeKeyGallery", state, picture});
    }
  }
  writeLuminarPreviewCache((folder / "Application Support").string(), bundleOf(generation), previews);
  return catalog.string();
}

void prepareFullLuminarCatalog(const fs::path& catalog) {
  // Goes up from "Catalogs/Library" with its extension to the folder given to the builder, so it
  // works only with that layout.
  const auto folder = catalog.parent_path().parent_path();
  kit::catalogVolumeService().addVolumeMapping(kDisk, (folder / kDisk).string());
  kit::catalogVolumeService().setPathMap({{kHome, (folder / fs::path(kHome).relative_path()).string()}});
  // The last argument replaces a value already set. The variable and the mappings hold for the
  // whole process, so tests that follow would see them until they are cleared.
  setenv("TREMOLINE_MAC_APPLICATION_SUPPORT", (folder / "Application Support").c_str(), 1);
}

void forgetFullLuminarCatalog() {
  // An empty map takes the place of the home folder's entry.
  kit::catalogVolumeService().setPathMap({});
  unsetenv("TREMOLINE_MAC_APPLICATION_SUPPORT");
}

}  // namespace tremoline::tests
