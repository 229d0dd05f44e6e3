/*
 * Builds synthetic Luminar catalogs of a chosen size and generation, and hands back one already on
 * disk where it can. The cache lookup derives a folder from generation and count, and calls the
 * generator when no catalog lies there. The generator makes one edit recipe per kind up front,
 * then fills the fixture's database in a single transaction, writing an edit state file for every
 * tenth image as it goes. Row ids are set from the loop index, so linked rows need no lookup.
 */
#include "bench/support/luminar_bench_catalog.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "core/db/database.h"
#include "kit/luminar/luminar_records.h"
#include "support/kit/luminar/luminar_fixture.h"
#include "support/kit/luminar/luminar_neo_state_fixture.h"
#include "support/kit/luminar/luminar_state_fixture.h"

namespace tremoline::bench {

namespace fs = std::filesystem;
using kit::LuminarAppVersion;

namespace {

// The generator and the cache lookup both name the file through this function. If their names
// differed, the lookup would miss each time and generate again. Luminar 4 takes the default
// branch.
const char* extensionOf(LuminarAppVersion generation) {
  switch (generation) {
    case LuminarAppVersion::luminarAI:
      return ".luminarai";
    case LuminarAppVersion::luminarNeo:
      return ".luminarneo";
    default:
      return ".luminar";
  }
}

tests::LuminarStateSpec luminar4Edit() {
  tests::LuminarStateSpec edit;
  edit.develop = {{"Exposure", 0.5}, {"Contrast", 10}, {"Temperature", 5}, {"Tint", 2}};
  edit.blacksWhites = {{"Whites", 5}, {"Blacks", -5}};
  edit.clarity = 20;
  // 6000 and 4000 repeat the width and height given to every generated image, as does the canvas
  // of the Neo edit; change them together.
  edit.crop = std::vector<double>{100, 100, 5000, 3000, 6000, 4000, 0.02};
  return edit;
}

nlohmann::json neoEdit() {
  tests::LuminarNeoToolSpec develop;
  develop.name = "DefaultEffectsRAW";
  develop.effects["MIPLRawDevelopEffect"] = {{"Exposure", "0.75"}, {"Contrast", "-12"}, {"Temperature", "5200"}};
  develop.effects["MIPLBlackWhiteEffect"] = {{"Whites", "8"}, {"Blacks", "-4"}};
  develop.effects["MIPLSharpenEffect"] = {{"Amount", "40"}, {"Radius", "50"}};
  develop.arrays["MIPLCurveEffect"] = {{"RGB", {"0.5", "0", "0", "0.5", "0.6", "1", "1"}}};
  tests::LuminarNeoToolSpec structure;
  structure.name = "AIStructureEffect";
  structure.effects["MIPLAIStructureEffect"] = {{"Amount", "35"}};
  tests::LuminarNeoToolSpec sky;
  sky.name = "SkyReplacementAdjustmentLayer";
  sky.effects["MIPLSkyReplacementEffect"] = {{"Horizon", "35"}, {"SkyGlobal", "-20"}};
  sky.texts["MIPLSkyReplacementEffect"] = {{"Texture", "/Volumes/Bench Disk/Skies/Aurora 2.jpg"}};
  tests::LuminarNeoStateSpec recipe;
  recipe.tools = {develop, structure, sky};
  recipe.crop = std::vector<std::string>{"0", "100", "200", "3000", "2000", "3", "2"};
  recipe.canvas = std::vector<std::string>{"6000", "4000"};
  return tests::luminarNeoStateJson(recipe);
}

}  // namespace

std::string generateLuminarBenchCatalog(const std::string& folder, LuminarAppVersion generation, std::int64_t count) {
  fs::create_directories(folder);
  const auto path = (fs::path(folder) / (std::string("Bench") + extensionOf(generation))).string();
  tests::LuminarFixture fixture(path);
  auto& db = fixture.db();
  // Without one transaction around the loop, SQLite would commit each insert on its own, which is
  // far slower at these sizes.
  db.execute("BEGIN");
  const auto volume = fixture.addVolume("VOL-BENCH", "/Volumes/Bench Disk");
  std::vector<std::int64_t> folders;
  // Makes Photos/2000 to Photos/2099. Their ids are kept because the loop links each image to one
  // of them.
  for (int i = 0; i < 100; ++i) folders.push_back(fixture.addPath(volume, "Photos/" + std::to_string(2000 + i)));
  auto ai = luminar4Edit();
  if (generation == LuminarAppVersion::luminarAI) {
    ai.toolLayers =
        tests::luminarAIToolLayers("/Volumes/Bench Disk/Skies/Sunset 1.jpg", "/Volumes/Bench Disk/Skies/bird.png");
  }
  const auto l4 = luminar4Edit();
  // Stays a null document for the other generations; the switch below reaches it for Neo alone.
  const auto neo = generation == LuminarAppVersion::luminarNeo ? neoEdit() : nlohmann::json();
  for (std::int64_t i = 0; i < count; ++i) {
    kit::LuminarImages image;
    image._id_int_64 = i + 1;
    image.guid_wide_ch = "IMG-" + std::to_string(i);
    image.path_wide_ch = "IMG_" + std::to_string(i) + (i % 3 == 0 ? ".CR2" : ".JPG");
    image.width = 6000;
    image.height = 4000;
    image.file_size_int_64 = 20'000'000;
    // Integer division gives 500 neighbouring images the same import time: images 0 to 499 get
    // 1600000000, image 500 gets 1600000001. Creation times lie 60 apart.
    image.import_date_int_64 = 1600000000 + i / 500;
    image.creation_date_int_64 = 1500000000 + i * 60;
    kit::insertLuminarRecord(db, image);
    // The modulus must not exceed the number of folders made above. Image 250 goes into
    // folders[50], which is Photos/2050.
    kit::insertLuminarRecord(db, kit::LuminarPathsImages{folders[static_cast<std::size_t>(i % 100)], i + 1});
    kit::LuminarImageUserAttributes attributes;
    attributes._id_int_64 = i + 1;
    attributes._out_id_int_64 = i + 1;
    // Ratings run from 0 to 5 and markers from 0 to 2. As 3 divides 6, the marker follows from the
    // rating: i = 10 gives rating 4 and marker 1.
    attributes.rating = i % 6;
    attributes.marker = i % 3;
    kit::insertLuminarRecord(db, attributes);
    auto exif = tests::LuminarFixture::filledExif();
    exif._id_int_64 = i + 1;
    exif._out_id_int_64 = i + 1;
    exif.camera_maker_wide_ch = "Canon";
    exif.date_time_int_64 = 1500000000 + i * 60;
    kit::insertLuminarRecord(db, exif);
    // Index 0 counts too, so 25 images get three states, at 0, 10 and 20.
    if (i % 10 == 0) {
      auto guid = "STATE-" + std::to_string(i);
      // Added before both uses, so that the history row and the file on disk carry the same name.
      if (generation == LuminarAppVersion::luminarNeo) guid += ".json";
      kit::insertLuminarRecord(db, kit::LuminarHistoryState{i + 1, false, "Edit", "", guid, "", 1, "", false});
      kit::insertLuminarRecord(db, kit::LuminarHistoryStateProxy{i + 1, i + 1, i + 1, true});
      switch (generation) {
        case LuminarAppVersion::luminar4:
          tests::writeLuminar4State(folder, guid, l4);
          break;
        case LuminarAppVersion::luminarAI:
          tests::writeLuminarAIState(folder, guid, ai);
          break;
        case LuminarAppVersion::luminarNeo:
          tests::writeLuminarNeoState(folder, guid, neo);
          break;
      }
    }
  }
  // Must come before the close: SQLite rolls back a transaction still open when its connection
  // ends.
  db.execute("COMMIT");
  fixture.close();
  return path;
}

std::string cachedLuminarBenchCatalog(LuminarAppVersion generation, std::int64_t count) {
  const char* cache = std::getenv("TREMOLINE_BENCH_CACHE");
  const auto base = fs::path(cache ? cache : fs::temp_directory_path().string());
  // Luminar 4's catalogs keep the folder name they always had.
  std::string name = "luminar-bench-";
  if (generation == LuminarAppVersion::luminarAI) name = "luminarai-bench-";
  if (generation == LuminarAppVersion::luminarNeo) name = "luminarneo-bench-";
  const auto folder = base / (name + std::to_string(count));
  const auto path = folder / (std::string("Bench") + extensionOf(generation));
  // The file's presence is the only test, and the folder name holds just generation and count.
  // After changing what the generator writes, delete the cached folders, or the benchmarks go on
  // measuring the old content.
  if (fs::exists(path)) return path.string();
  return generateLuminarBenchCatalog(folder.string(), generation, count);
}

}  // namespace tremoline::bench
