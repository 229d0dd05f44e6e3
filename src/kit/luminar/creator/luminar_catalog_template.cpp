/*
 * Turns SQL text into fresh SQLite databases, or copies a ready template file. The three builders
 * gather their scripts and hand them to build(), which makes the file, runs the scripts in one
 * transaction and closes it. SQL files are read before build() starts, so an unreadable one throws
 * with the destination untouched. Nothing is kept between calls.
 */
#include "kit/luminar/creator/luminar_catalog_template.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "core/db/database.h"
#include "kit/luminar/creator/luminar_catalog_creator_options.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
constexpr std::uintmax_t kMaxSqlFileSize = 1024u * 1024u;

std::string readSqlFile(const fs::path& path) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  if (error)
    throw std::runtime_error("Cannot read the catalog template file " + path.string() + ": " + error.message());
  // The limit itself passes: 1,048,576 bytes are read, 1,048,577 throw. A missing file has already
  // thrown above, through the error code.
  if (size > kMaxSqlFileSize) throw std::runtime_error("The catalog template file " + path.string() + " is too large");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot open the catalog template file " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void removeDatabaseFiles(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
  // SQLite names its side files by appending to the whole file name, so "a.db" has "a.db-wal"; one
  // left behind could be taken for part of a later database at this path.
  for (const char* suffix : {"-wal", "-shm", "-journal"}) fs::remove(path.string() + suffix, ignored);
}

void createExclusively(const fs::path& destination) {
  const int fd = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    // Kept before the message is built, as the allocations there may change errno.
    const int code = errno;
    throw std::system_error(code, std::generic_category(), "Cannot create the catalog " + destination.string());
  }
  ::close(fd);
}

void build(const std::vector<std::string>& scripts, const fs::path& destination) {
  // Outside the try: when the path is already taken this throws, and the handler below, which
  // deletes, does not touch the file that was there.
  createExclusively(destination);
  try {
    core::db::Configuration configuration;
    configuration.openMode = core::db::OpenMode::readWrite;
    configuration.foreignKeysEnabled = false;
    configuration.label = destination.filename().string();
    core::db::Database db(destination.string(), configuration);
    db.inTransaction([&](core::db::Database& database) {
      for (const auto& script : scripts)
        if (!script.empty()) database.execute(script);
    });
    // SQLite cannot leave WAL mode inside a transaction, so this comes after it; in DELETE mode
    // the content is all in the one main file.
    db.execute("PRAGMA journal_mode=DELETE");
    db.close();
  } catch (...) {
    removeDatabaseFiles(destination);
    throw;
  }
}

fs::path requireFolder() {
  const auto found = LuminarCatalogTemplate::folder();
  if (!found) throw std::runtime_error("Missing the Luminar catalog templates in the resources");
  return *found;
}

}  // namespace

std::optional<fs::path> LuminarCatalogTemplate::folder() {
  const auto schema = KespCatalogKitModule::resource("schema", "sql", "templates/luminar");
  if (!schema) return std::nullopt;
  return schema->parent_path();
}

void LuminarCatalogTemplate::buildCatalog(LuminarAppVersion version, const fs::path& destination) {
  const fs::path folder = requireFolder();
  const std::string schema = readSqlFile(folder / "schema.sql");
  const std::string rows = readSqlFile(folder / std::string(luminarTemplateName(version)) / "rows.sql");
  build({schema, rows}, destination);
}

void LuminarCatalogTemplate::buildMigrationDatabase(const fs::path& destination) {
  build({readSqlFile(requireFolder() / "migration_schema.sql")}, destination);
}

void LuminarCatalogTemplate::buildCacheDatabase(const fs::path& destination) {
  // An empty database still carries its header, so Luminar sees an SQLite file.
  build({"CREATE TABLE header_only (x); DROP TABLE header_only;"}, destination);
}

void LuminarCatalogTemplate::copyTemplate(const fs::path& from, const fs::path& destination) {
  std::error_code error;
  // A missing path gives false here rather than an exception, so it ends in the same message as a
  // folder.
  if (!fs::is_regular_file(from, error))
    throw std::runtime_error("The catalog template " + from.string() + " is not a regular file");
  fs::copy_file(from, destination, fs::copy_options::none);
}

}  // namespace tremoline::kit
