#include "kit/captureone/creator/captureone_catalog_template.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "core/db/database.h"
#include "core/db/row.h"
#include "core/db/statement.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {
namespace {

// Our own SQL files are small; anything far larger is not one of them.
constexpr std::uintmax_t kMaxSqlFileSize = 8u * 1024u * 1024u;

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

void removeDatabaseFiles(const std::filesystem::path& path) {
  std::error_code ignored;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(path.string() + suffix, ignored);
}

// The tables whose rows carry entity numbers, and so count towards an entity's ZMAX.
const std::vector<std::string> kEntityTables = {"ZCOLLECTION",
                                                "ZIMAGE",
                                                "ZPATHLOCATION",
                                                "ZVARIANT",
                                                "ZVARIANTLAYER",
                                                "ZVARIANTMETADATA",
                                                "ZKEYWORD",
                                                "ZSTACK",
                                                "ZSTACKIMAGELINK",
                                                "ZIMAGEINCOLLECTION",
                                                "ZVARIANTINCOLLECTION",
                                                "ZIMAGEINCOLLECTIONPROPERTIES",
                                                "ZSELECTEDVARIANTS",
                                                "ZVERSIONINFO",
                                                "ZDOCUMENTCONTENT"};

}  // namespace

std::optional<CaptureOneTemplateFiles> CaptureOneCatalogTemplate::files(CaptureOneLibraryVersion version) {
  const auto schema = KespCatalogKitModule::resource("schema", "sql", "templates/captureone");
  const auto rows =
      KespCatalogKitModule::resource("rows", "sql", "templates/captureone/v" + std::string(templateSuffix(version)));
  if (!schema || !rows) return std::nullopt;
  return CaptureOneTemplateFiles{*schema, *rows};
}

void CaptureOneCatalogTemplate::build(const CaptureOneTemplateFiles& files, const std::filesystem::path& destination) {
  // Both files are read first: a missing file must not leave an empty database behind.
  const std::string schema = readSqlFile(files.schema);
  const std::string rows = readSqlFile(files.rows);

  // Exclusive creation: an existing catalog is never overwritten.
  const int fd = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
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
      refreshEntityMaxima(database);
    });
    db.close();
  } catch (...) {
    removeDatabaseFiles(destination);
    throw;
  }
}

namespace {

// Reads a table's kinds and keys in place: a row object for each of them cost more than the step.
void forEachKindAndKey(core::db::Database& db, const std::string& table,
                       const std::function<void(std::int64_t, std::int64_t)>& visit) {
  auto rows = db.prepare("SELECT Z_ENT, Z_PK FROM " + table + " WHERE Z_ENT IS NOT NULL");
  const auto integer = [&rows](int column) -> std::optional<std::int64_t> {
    if (rows.columnType(column) == core::db::DatabaseValue::Type::integer) return rows.columnInteger(column);
    return rows.row().get<std::int64_t>(column);
  };
  while (rows.step()) {
    const auto ent = integer(0);
    const auto key = integer(1);
    if (ent && key) visit(*ent, *key);
  }
}

}  // namespace

void CaptureOneCatalogTemplate::refreshEntityMaxima(core::db::Database& db, const CaptureOneEntityKinds* known) {
  std::map<std::int64_t, std::int64_t> maxima;
  const auto note = [&maxima](std::int64_t ent, std::int64_t key) { maxima[ent] = std::max(maxima[ent], key); };
  // Each table in the order of its keys, taking the maxima here: SQLite's GROUP BY sorted every
  // row of the written catalog into a temporary tree first.
  for (const auto& table : kEntityTables) {
    const auto kinds = known ? known->find(table) : CaptureOneEntityKinds::const_iterator{};
    if (!known || kinds == known->end()) {
      forEachKindAndKey(db, table, note);
      continue;
    }
    // Walked down from the top, stopping at each kind's first row: the layers alone are most of a
    // written catalog's bytes, which reading every row went through.
    const std::string top = "SELECT Z_PK FROM " + table + " WHERE Z_ENT = ? ORDER BY Z_PK DESC LIMIT 1";
    for (const auto ent : kinds->second) {
      if (const auto key = db.fetchValue<std::int64_t>(top, {ent})) note(ent, *key);
    }
  }
  db.execute("UPDATE ZENTITIES SET ZMAX = 0");
  for (const auto& [ent, top] : maxima) db.execute("UPDATE ZENTITIES SET ZMAX = ? WHERE Z_ENT = ?", {top, ent});
}

const std::vector<std::string>& CaptureOneCatalogTemplate::kindNotedTables() {
  static const std::vector<std::string> tables = {"ZVARIANTLAYER", "ZVARIANTMETADATA"};
  return tables;
}

CaptureOneEntityKinds CaptureOneCatalogTemplate::entityKinds(core::db::Database& db,
                                                             const std::vector<std::string>& tables) {
  CaptureOneEntityKinds kinds;
  for (const auto& table : tables) {
    // A table the catalog lacks is left to the maxima's reading of every row, as it was.
    if (!db.hasTable(table)) continue;
    auto& of = kinds[table];
    forEachKindAndKey(db, table, [&of](std::int64_t ent, std::int64_t) { of.insert(ent); });
  }
  return kinds;
}

}  // namespace tremoline::kit
