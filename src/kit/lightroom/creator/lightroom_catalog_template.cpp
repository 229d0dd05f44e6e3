/*
 * Turns a pair of SQL text files into an empty Lightroom catalog database. A target version is
 * mapped to a generation name, the name to a resource folder and the folder to its two files,
 * whose text then runs in one transaction on a newly created database file. No state is kept
 * between calls. The destination path must be free when a build starts, and a failure after the
 * file has been created removes it again.
 */
#include "kit/lightroom/creator/lightroom_catalog_template.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "core/db/database.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {
namespace {

// Our own SQL files are small; anything far larger is not one of them.
constexpr std::uintmax_t kMaxSqlFileSize = 8u * 1024u * 1024u;

// The size is checked before any text is read, so an oversized file costs no memory. A file of
// exactly 8 MiB still passes, and an empty one gives an empty string.
std::string readSqlFile(const std::filesystem::path& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error)
    throw std::runtime_error("Cannot read the catalog template file " + path.string() + ": " + error.message());
  if (size > kMaxSqlFileSize) throw std::runtime_error("The catalog template file " + path.string() + " is too large");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot open the catalog template file " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// SQLite may keep these companion files beside a database, and a leftover one could be taken for
// part of a later database of the same name. Errors are dropped because the caller is about to
// rethrow the failure that matters.
void removeDatabaseFiles(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  std::filesystem::remove(path.string() + "-wal", ignored);
  std::filesystem::remove(path.string() + "-shm", ignored);
  std::filesystem::remove(path.string() + "-journal", ignored);
}

}  // namespace

std::string_view LightroomCatalogTemplate::generation(LRLibraryVersion version) {
  switch (version) {
    case LRLibraryVersion::v12:
    case LRLibraryVersion::v10:
      return "db1100000";
    case LRLibraryVersion::v9:
    case LRLibraryVersion::v8:
      return "db0700003";
  }
  // A value that matches no case gets the newer generation.
  return "db1100000";
}

// Cuts off the "db" prefix, so "db0700003" gives "0700003". The view stays valid because it points
// into a string literal.
std::string_view LightroomCatalogTemplate::databaseVersion(LRLibraryVersion version) {
  return generation(version).substr(2);
}

std::optional<std::filesystem::path> LightroomCatalogTemplate::folder(LRLibraryVersion version) {
  const std::string subfolder = "templates/lightroom/" + std::string(generation(version));
  // Only schema.sql is looked up here. A missing rows.sql shows up later, when build reads it.
  const auto schema = KespCatalogKitModule::resource("schema", "sql", subfolder);
  if (!schema) return std::nullopt;
  return schema->parent_path();
}

LightroomTemplateFiles LightroomCatalogTemplate::files(const std::filesystem::path& folder) {
  return {folder / "schema.sql", folder / "rows.sql"};
}

void LightroomCatalogTemplate::build(const LightroomTemplateFiles& files, const std::filesystem::path& destination) {
  // Read both files first: a missing file must not leave an empty database behind.
  const std::string schema = readSqlFile(files.schema);
  const std::string rows = readSqlFile(files.rows);

  // Exclusive creation: an existing catalog is never overwritten.
  const int fd = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    // Saved first, since building the message may change errno.
    const int code = errno;
    throw std::system_error(code, std::generic_category(), "Cannot create the catalog " + destination.string());
  }
  ::close(fd);

  try {
    core::db::Configuration configuration;
    configuration.openMode = core::db::OpenMode::readWrite;
    configuration.foreignKeysEnabled = false;
    configuration.label = destination.filename().string();
    core::db::Database db(destination.string(), configuration);
    db.inTransaction([&](core::db::Database& database) {
      database.execute(schema);
      database.execute(rows);
    });
    // Lightroom Classic keeps its catalogs in write-ahead-log mode.
    db.execute("PRAGMA journal_mode=WAL");
    db.close();
  } catch (...) {
    // Reached only after the exclusive creation succeeded, so the file removed is the one this
    // call made. A catalog that was there before makes the call throw ahead of the try block.
    removeDatabaseFiles(destination);
    throw;
  }
}

// A missing template throws before the destination is touched.
void LightroomCatalogTemplate::build(LRLibraryVersion version, const std::filesystem::path& destination) {
  const auto found = folder(version);
  if (!found)
    throw std::runtime_error("Missing the Lightroom catalog template " + std::string(generation(version)) +
                             " in the resources");
  build(files(*found), destination);
}

}  // namespace tremoline::kit
