#pragma once

// Builds Luminar catalogs (all three generations share the schema) in code, from our template's
// schema, through the same records the reader decodes.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/db/database.h"
#include "kit/luminar/luminar_records.h"

namespace tremoline::kit {
class LuminarCatalogHelper;
}  // namespace tremoline::kit

namespace tremoline::tests {

/// The catalog at `path` opened for writing, without its foreign-key checks (to break it on purpose).
core::db::Database openCatalog(const std::filesystem::path& path);

/// A volume record as the Luminar catalog stores it, for the volume mounted at `mountPoint`.
nlohmann::json volumeAt(const std::string& mountPoint);

/// The reader of the Luminar catalog at `path`, loaded; null when none takes it.
std::shared_ptr<kit::LuminarCatalogHelper> luminarReader(const std::string& path);

/// "Nested.luminar" in `folder`: the albums Trips, 日本 in it and 東京 in that, as Luminar records the
/// nesting (each album below the root filter and below every album above it), one photo in 東京.
/// `deepestFirst` lists the innermost album first, so its task runs before its folders' own.
std::string nestedAlbumsLuminarCatalog(const std::filesystem::path& folder, bool deepestFirst = false);
/// "Namesakes.luminar" in `folder`: top-level albums whose names are alike or hard to hold, one photo
/// of its own in each, listed in `namesakeAlbumNames()` order: two "Summer", "summer", "Café" composed and
/// decomposed, "A/B", "a:b", " Spaces ", "Dots...", a name of 300 bytes and an empty one. Their
/// places in Luminar's list follow that order; their ids do not sort so as texts.
std::string namesakeAlbumsLuminarCatalog(const std::filesystem::path& folder);
const std::vector<std::string>& namesakeAlbumNames();
/// "Deep.luminar" in `folder`: a chain of `depth` albums "Level 1" ... each in the one before, as
/// Luminar records it, with one photo (on this machine's disk) in the deepest.
std::string deepAlbumsLuminarCatalog(const std::filesystem::path& folder, int depth);

struct LuminarImageRow {
  std::string guid;
  std::string fileName;
  std::int64_t pathId = 0;
  std::int64_t width = 6000;
  std::int64_t height = 4000;
  std::int64_t fileSize = 1000;
  std::int64_t importDate = 1600000000;
  std::int64_t importIndex = 1;
  std::optional<std::int64_t> creationDate = 1599000000;
  std::int64_t markedToDelete = 0;
  /// No row in `image_user_attributes` when absent.
  std::optional<kit::LuminarImageUserAttributes> userAttributes = kit::LuminarImageUserAttributes{};
  /// No row in `image_exiv_attributes` when absent.
  std::optional<kit::LuminarExifMetadata> exif;
  /// No `paths_images` link when false.
  bool linkToPath = true;
};

class LuminarFixture {
 public:
  /// Creates the catalog file at `path` with the schema and a settings row (none when absent).
  /// `permissive` drops the NOT NULL constraints, for rows a damaged catalog could hold.
  explicit LuminarFixture(const std::string& path, std::optional<std::int64_t> dbVersion = 119,
                          std::int64_t mainAppVersion = 4, bool permissive = false);

  core::db::Database& db() { return db_; }
  /// Closes the catalog so a reader can open it.
  void close() { db_.close(); }

  /// A volume described as Luminar does, by its JSON info text.
  std::int64_t addVolume(const std::string& guid, const std::string& mountPoint,
                         const std::optional<std::string>& bsdName = std::nullopt);
  std::int64_t addVolumeInfo(const std::string& guid, const std::string& infoText);
  std::int64_t addPath(std::int64_t volume, const std::string& path);
  std::int64_t addRefFolder(std::int64_t path, const std::string& guid);
  std::int64_t addImage(const LuminarImageRow& recipe);
  /// A filled EXIF row for an image (the caller sets its values).
  static kit::LuminarExifMetadata filledExif();
  std::int64_t addAlbum(const std::optional<std::string>& name, std::optional<double> libraryOrder,
                        std::int64_t markedToDelete = 0);
  void addToAlbum(std::int64_t album, std::int64_t image);
  /// A `filter_system` row: `album` below `holder` (Luminar's root filter or a folder of albums).
  void nestAlbum(std::int64_t holder, std::int64_t album);
  /// An edit state of the image; `current` links it as the image's current state.
  std::int64_t addState(std::int64_t image, const std::string& guid, bool original, bool current,
                        const std::string& cropInfo = "");

  /// The migration database our writer leaves beside a catalog.
  static void writeMigrationDatabase(const std::string& catalogFolder,
                                     const std::vector<kit::LuminarMigratedImage>& rows);
  /// The text of the template schema.
  static std::string schemaSQL(const std::string& fileName = "schema.sql");

 private:
  std::int64_t nextId(const char* table);
  core::db::Database db_;
};

}  // namespace tremoline::tests
