/*
 * Builds Luminar catalogs row by row for tests, along with ready-made ones holding nested,
 * look-alike or deeply chained albums. The constructor runs the template schema; the methods that
 * add volumes, paths, images, albums and states then insert a record under the next free id and
 * return that id for the caller to pass on. Rows therefore go in from volume to path to image, and
 * an album must exist before photos or other albums are linked to it. The ready-made builders
 * follow that order on one connection and close it before returning the path, so that a reader can
 * open the file.
 */
#include "support/kit/luminar/luminar_fixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "kit/luminar/luminar_catalog_helper.h"
#include "platform/resources/resources.h"
#include "support/image_fixtures.h"
#include "support/kit/folder_fixture.h"

namespace tremoline::tests {

core::db::Database openCatalog(const std::filesystem::path& path) {
  core::db::Configuration configuration;
  configuration.openMode = core::db::OpenMode::readWrite;
  configuration.foreignKeysEnabled = false;
  return core::db::Database(path.string(), configuration);
}

// Describes an ejectable, external volume with no BSD name, where `LuminarFixture::addVolume`
// describes an internal one.
nlohmann::json volumeAt(const std::string& mountPoint) {
  return {{"kIsKeySensetiveSerializationKey", false},
          {"kMountPointSerializationKey", mountPoint},
          {"kIsInternalSerializationKey", false},
          {"kEjectableSerializationKey", true}};
}

std::shared_ptr<kit::LuminarCatalogHelper> luminarReader(const std::string& path) {
  auto reader = kit::LuminarCatalogHelper::make(path, {});
  // `make` may give null, so loading is skipped then and the null goes on to the caller.
  if (reader) reader->load(kit::CatalogLoadingHint::standard);
  return reader;
}

using core::db::Database;
using namespace tremoline::kit;

std::string LuminarFixture::schemaSQL(const std::string& fileName) {
  const auto path = platform::Resources::shared().require(fileName, {}, "templates/luminar");
  std::ifstream in(path);
  // Stops here with the path in the message; an unread schema would otherwise run as empty text
  // and fail only at a later insert.
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

LuminarFixture::LuminarFixture(const std::string& path, std::optional<std::int64_t> dbVersion,
                               std::int64_t mainAppVersion, bool permissive)
    : db_(path) {
  auto schema = schemaSQL();
  if (permissive) {
    // Each pass cuts one " NOT NULL" of nine characters, leading space included, so "x INTEGER NOT
    // NULL," becomes "x INTEGER,". The loop ends when no match is left.
    for (auto at = schema.find(" NOT NULL"); at != std::string::npos; at = schema.find(" NOT NULL")) {
      schema.erase(at, 9);
    }
  }
  db_.execute(schema);
  if (dbVersion) insertLuminarRecord(db_, LuminarSettings{mainAppVersion, *dbVersion});
}

// One above the highest id in the table, so an empty table gives coalesce(NULL, 0) + 1 = 1.
// Nothing is reserved: insert the row before asking for the same table again. The table name is
// joined into the SQL because a name cannot be a bound parameter, so pass literals only.
std::int64_t LuminarFixture::nextId(const char* table) {
  return db_.fetchValue<std::int64_t>(std::string("SELECT coalesce(max(_id_int_64), 0) + 1 FROM ") + table).value_or(1);
}

std::int64_t LuminarFixture::addVolumeInfo(const std::string& guid, const std::string& infoText) {
  LuminarVolume volume{nextId("volumes"), guid, infoText};
  insertLuminarRecord(db_, volume);
  return volume._id_int_64;
}

std::int64_t LuminarFixture::addVolume(const std::string& guid, const std::string& mountPoint,
                                       const std::optional<std::string>& bsdName) {
  nlohmann::json info;
  info["kIsInternalSerializationKey"] = true;
  info["kIsKeySensetiveSerializationKey"] = false;
  info["kMountPointSerializationKey"] = mountPoint;
  info["kEjectableSerializationKey"] = false;
  // Without a BSD name the key is left out altogether, not written as null.
  if (bsdName) info["kBSDNameSerializationKey"] = *bsdName;
  return addVolumeInfo(guid, info.dump(2));
}

std::int64_t LuminarFixture::addPath(std::int64_t volume, const std::string& path) {
  LuminarPath row{nextId("paths"), volume, path};
  insertLuminarRecord(db_, row);
  return row._id_int_64;
}

std::int64_t LuminarFixture::addRefFolder(std::int64_t path, const std::string& guid) {
  LuminarRefFolder row{nextId("reffolders"), path, guid};
  insertLuminarRecord(db_, row);
  return row._id_int_64;
}

LuminarExifMetadata LuminarFixture::filledExif() {
  LuminarExifMetadata exif;
  exif.is_full_filled_bool = true;
  return exif;
}

// Inserts the image first, since its path link, attributes and EXIF rows all carry its id. The
// optional parts of the recipe decide which of those rows exist, which lets a test leave one out.
std::int64_t LuminarFixture::addImage(const LuminarImageRow& recipe) {
  LuminarImages image;
  image._id_int_64 = nextId("images");
  image.marked_to_delete_bool = recipe.markedToDelete;
  image.guid_wide_ch = recipe.guid;
  image.path_wide_ch = recipe.fileName;
  image.width = recipe.width;
  image.height = recipe.height;
  image.file_size_int_64 = recipe.fileSize;
  image.import_date_int_64 = recipe.importDate;
  image.import_index = recipe.importIndex;
  image.creation_date_int_64 = recipe.creationDate.value_or(0);
  insertLuminarRecord(db_, image);
  // The record goes in with 0 for an absent date and the column is then set to NULL, so the
  // catalog holds a real NULL that differs from a date of 0.
  if (!recipe.creationDate) {
    db_.execute("UPDATE images SET creation_date_int_64 = NULL WHERE _id_int_64 = ?", {image._id_int_64});
  }
  if (recipe.linkToPath) insertLuminarRecord(db_, LuminarPathsImages{recipe.pathId, image._id_int_64});
  if (recipe.userAttributes) {
    // Works on a copy and overwrites both ids, so whatever ids the recipe carries are ignored. The
    // EXIF row below is treated alike.
    auto attributes = *recipe.userAttributes;
    attributes._id_int_64 = nextId("image_user_attributes");
    attributes._out_id_int_64 = image._id_int_64;
    insertLuminarRecord(db_, attributes);
  }
  if (recipe.exif) {
    auto exif = *recipe.exif;
    exif._id_int_64 = nextId("image_exiv_attributes");
    exif._out_id_int_64 = image._id_int_64;
    insertLuminarRecord(db_, exif);
  }
  return image._id_int_64;
}

// An absent name is stored as such; the builders below make their root filter this way, with order
// 0 ahead of the albums counted from 1.
std::int64_t LuminarFixture::addAlbum(const std::optional<std::string>& name, std::optional<double> libraryOrder,
                                      std::int64_t markedToDelete) {
  LuminarFilter filter{nextId("filters"), markedToDelete, name, libraryOrder};
  insertLuminarRecord(db_, filter);
  return filter._id_int_64;
}

void LuminarFixture::addToAlbum(std::int64_t album, std::int64_t image) {
  insertLuminarRecord(db_, LuminarFiltersImages{nextId("filters_images"), album, image});
}

void LuminarFixture::nestAlbum(std::int64_t holder, std::int64_t album) {
  insertLuminarRecord(db_, LuminarFilterSystem{holder, album});
}

// Writes two rows: the state itself and the proxy that ties it to the image and carries the
// current flag. Nothing here keeps an image to one current state, and no state file is written, so
// both are up to the caller.
std::int64_t LuminarFixture::addState(std::int64_t image, const std::string& guid, bool original, bool current,
                                      const std::string& cropInfo) {
  LuminarHistoryState state;
  state._id_int_64 = nextId("img_history_states");
  state.name_wide_ch = original ? "Original" : "Edit";
  state.guid_wide_ch = guid;
  state.crop_info_wide_ch = cropInfo;
  state.original_bool = original;
  insertLuminarRecord(db_, state);
  insertLuminarRecord(db_,
                      LuminarHistoryStateProxy{nextId("image_history_state_proxy"), image, state._id_int_64, current});
  return state._id_int_64;
}

// The rows keep the ids they come with, unlike those of the catalog, so the caller must number
// them.
void LuminarFixture::writeMigrationDatabase(const std::string& catalogFolder,
                                            const std::vector<LuminarMigratedImage>& rows) {
  Database db((std::filesystem::path(catalogFolder) / "migration_db.db").string());
  db.execute(schemaSQL("migration_schema.sql"));
  for (const auto& row : rows) insertLuminarRecord(db, row);
}

std::string nestedAlbumsLuminarCatalog(const std::filesystem::path& folder, bool deepestFirst) {
  const auto path = (folder / "Nested.luminar").string();
  LuminarFixture source(path);
  const auto volume = source.addVolume("VOL-1", "/Volumes/Photos");
  const auto photos = source.addPath(volume, "2021");
  const auto root = source.addAlbum(std::nullopt, 0);
  std::vector<std::string> names{"Trips", "日本", "東京"};
  // Ids and list places both follow this order: reversed, 東京 gets the lowest id and place 1, and
  // Trips the highest id and place 3.
  if (deepestFirst) std::reverse(names.begin(), names.end());
  std::map<std::string, std::int64_t> album;
  for (std::size_t i = 0; i < names.size(); ++i) album[names[i]] = source.addAlbum(names[i], double(i + 1));
  for (const auto& name : names) source.nestAlbum(root, album[name]);
  // With the root rows above this makes six links: Trips has one holder, 日本 two and 東京 three.
  // Linking only direct parents would not be how Luminar records nesting.
  source.nestAlbum(album["Trips"], album["日本"]);
  source.nestAlbum(album["Trips"], album["東京"]);
  source.nestAlbum(album["日本"], album["東京"]);
  LuminarImageRow image;
  image.guid = "IMG-TOKYO";
  image.fileName = "IMG_0001.jpg";
  image.pathId = photos;
  source.addToAlbum(album["東京"], source.addImage(image));
  source.close();
  return path;
}

// The static list lives as long as the program, so the returned reference stays valid. The two
// "Café" entries look the same but differ in bytes: one has a single accented letter, the other a
// plain e and a combining accent.
const std::vector<std::string>& namesakeAlbumNames() {
  static const std::vector<std::string> names{"Summer",   "Summer",     "summer",   "Caf\u00e9",
                                              "Cafe\u0301", "A/B",        "a:b",      " Spaces ",
                                              "Dots...",  std::string(300, 'L'), ""};
  return names;
}

std::string namesakeAlbumsLuminarCatalog(const std::filesystem::path& folder) {
  const auto path = (folder / "Namesakes.luminar").string();
  // The photos lie on this machine's own disk, so that every writer can read them.
  const auto files = std::filesystem::absolute(folder / "Photos");
  std::filesystem::create_directories(files);
  LuminarFixture source(path);
  const auto volume = source.addVolume("VOL-1", "/", "disk1s5");
  // The volume is mounted at "/", so its path is stored without the leading slash: "/tmp/t/Photos"
  // becomes "tmp/t/Photos".
  const auto photos = source.addPath(volume, files.string().substr(1));
  const auto root = source.addAlbum(std::nullopt, 0);
  const auto& names = namesakeAlbumNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto album = source.addAlbum(names[i], double(i + 1));
    source.nestAlbum(root, album);
    LuminarImageRow image;
    image.guid = "IMG-" + std::to_string(i);
    image.fileName = "IMG_" + std::to_string(1000 + i) + ".jpg";
    image.pathId = photos;
    image.importIndex = static_cast<std::int64_t>(i + 1);
    image.width = 16;
    image.height = 12;
    // The remainder keeps the day at two digits within June: index 0 gives the 20th, 9 the 29th,
    // and 10 the 20th again.
    tremoline::testing::writeBytes(files / image.fileName,
                                   tremoline::testing::datedJpeg("2021:06:2" + std::to_string(i % 10) + " 10:00:00",
                                                                 std::nullopt, 16, 12));
    source.addToAlbum(album, source.addImage(image));
  }
  source.close();
  return path;
}

// `depth` must be at least 1, because the photo goes into the last album of the chain.
std::string deepAlbumsLuminarCatalog(const std::filesystem::path& folder, int depth) {
  const auto path = (folder / "Deep.luminar").string();
  const auto files = std::filesystem::absolute(folder / "Photos");
  std::filesystem::create_directories(files);
  LuminarFixture source(path);
  const auto volume = source.addVolume("VOL-1", "/", "disk1s5");
  const auto photos = source.addPath(volume, files.string().substr(1));
  const auto root = source.addAlbum(std::nullopt, 0);
  std::vector<std::int64_t> chain;
  for (int level = 1; level <= depth; ++level) {
    const auto album = source.addAlbum("Level " + std::to_string(level), double(level));
    source.nestAlbum(root, album);
    // `chain` holds the albums above this one, so level n gets n - 1 links here besides the
    // root's. A depth of 4 makes 4 root links and 0 + 1 + 2 + 3 = 6 others.
    for (const auto holder : chain) source.nestAlbum(holder, album);
    chain.push_back(album);
  }
  LuminarImageRow image;
  image.guid = "IMG-DEEP";
  image.fileName = "IMG_0001.jpg";
  image.pathId = photos;
  image.width = 16;
  image.height = 12;
  tremoline::testing::writeBytes(files / image.fileName,
                                 tremoline::testing::datedJpeg("2021:06:20 10:00:00", std::nullopt, 16, 12));
  source.addToAlbum(chain.back(), source.addImage(image));
  source.close();
  return path;
}

}  // namespace tremoline::tests
