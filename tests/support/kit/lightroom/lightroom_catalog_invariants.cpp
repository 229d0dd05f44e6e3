/*
 * Runs a series of independent checks over one read-only connection and gathers each finding as a
 * line of text, so a single run reports several problems instead of stopping at the first. The
 * checks on rows are plain SQL queries, with the links between tables taken from a constant list.
 * The last check compares the catalog's indexes and triggers with those of an empty catalog built
 * for the same database version. That reference catalog is made in a temporary folder on first
 * need, and its schema is kept for the rest of the process.
 */
#include "support/kit/lightroom/lightroom_catalog_invariants.h"

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

#include "core/db/database.h"
#include "kit/lightroom/creator/lightroom_catalog_template.h"

namespace tremoline::kit::testing {
namespace {

// One link between tables: a value in `table`.`column` has to equal the id_local of some row in
// `target`. The names are pasted into the SQL without quotes, so they must be plain identifiers,
// and `target` must be a table with an id_local column.
struct Reference {
  const char* table;
  const char* column;
  const char* target;
};

// References between rows: every non-NULL value must name a row of the target table.
constexpr Reference kReferences[] = {
    {"AgLibraryKeyword", "parent", "AgLibraryKeyword"},
    {"AgLibraryFolder", "rootFolder", "AgLibraryRootFolder"},
    {"AgLibraryFile", "folder", "AgLibraryFolder"},
    {"Adobe_images", "rootFile", "AgLibraryFile"},
    {"AgLibraryKeywordImage", "image", "Adobe_images"},
    {"AgLibraryKeywordImage", "tag", "AgLibraryKeyword"},
    {"AgLibraryCollection", "parent", "AgLibraryCollection"},
    {"AgLibraryCollectionImage", "collection", "AgLibraryCollection"},
    {"AgLibraryCollectionImage", "image", "Adobe_images"},
    {"AgHarvestedExifMetadata", "image", "Adobe_images"},
    {"AgHarvestedIptcMetadata", "image", "Adobe_images"},
    {"AgLibraryIPTC", "image", "Adobe_images"},
    {"Adobe_AdditionalMetadata", "image", "Adobe_images"},
    {"Adobe_imageDevelopSettings", "image", "Adobe_images"},
    {"Adobe_imageDevelopSettings", "beforeSettingsIDCache", "Adobe_imageDevelopBeforeSettings"},
    {"Adobe_imageDevelopBeforeSettings", "developSettings", "Adobe_imageDevelopSettings"},
    {"Adobe_images", "developSettingsIDCache", "Adobe_imageDevelopSettings"},
    {"Adobe_images", "propertiesCache", "Adobe_imageProperties"},
    {"Adobe_images", "masterImage", "Adobe_images"},
    {"Adobe_imageProperties", "image", "Adobe_images"},
    {"AgSourceColorProfileConstants", "image", "Adobe_images"},
    {"AgMetadataSearchIndex", "image", "Adobe_images"},
    {"AgHarvestedDNGMetadata", "image", "Adobe_images"},
    {"AgVideoInfo", "image", "Adobe_images"},
    {"Adobe_libraryImageFaceProcessHistory", "image", "Adobe_images"},
    {"AgHarvestedExifMetadata", "cameraModelRef", "AgInternedExifCameraModel"},
    {"AgHarvestedExifMetadata", "cameraSNRef", "AgInternedExifCameraSN"},
    {"AgHarvestedExifMetadata", "lensRef", "AgInternedExifLens"},
    {"AgHarvestedIptcMetadata", "cityRef", "AgInternedIptcCity"},
    {"AgHarvestedIptcMetadata", "countryRef", "AgInternedIptcCountry"},
    {"AgHarvestedIptcMetadata", "creatorRef", "AgInternedIptcCreator"},
    {"AgHarvestedIptcMetadata", "isoCountryCodeRef", "AgInternedIptcIsoCountryCode"},
    {"AgHarvestedIptcMetadata", "jobIdentifierRef", "AgInternedIptcJobIdentifier"},
    {"AgHarvestedIptcMetadata", "locationRef", "AgInternedIptcLocation"},
    {"AgHarvestedIptcMetadata", "stateRef", "AgInternedIptcState"},
    {"AgLibraryFace", "image", "Adobe_images"},
    {"AgLibraryKeywordFace", "face", "AgLibraryFace"},
    {"AgLibraryKeywordFace", "tag", "AgLibraryKeyword"},
    {"AgLibraryFaceData", "face", "AgLibraryFace"},
    {"AgLibraryImportImage", "import", "AgLibraryImport"},
    {"AgLibraryFolderStackImage", "image", "Adobe_images"},
    {"AgLibraryFolderStackImage", "stack", "AgLibraryFolderStack"},
    {"AgLibraryFolderStackData", "stackParent", "Adobe_images"},
    {"AgLibraryCollectionStack", "collection", "AgLibraryCollection"},
    {"AgLibraryCollectionStackImage", "image", "Adobe_images"},
    {"AgLibraryCollectionStackImage", "stack", "AgLibraryCollectionStack"},
    {"AgLibraryCollectionStackData", "stackParent", "Adobe_images"},
    {"AgLibraryCollectionContent", "collection", "AgLibraryCollection"},
};

// type, name, table and SQL text of every table, index and trigger.
using SchemaEntries = std::set<std::tuple<std::string, std::string, std::string, std::string>>;

// Returns the tables as well as the indexes and triggers, since the comparison needs the CREATE
// TABLE text to tell which tables are alike. SQLite stores NULL as the sql of the indexes it makes
// itself for UNIQUE and PRIMARY KEY constraints; coalesce turns that into an empty string, so
// these entries can be read as text and compared too.
SchemaEntries indexesAndTriggers(core::db::Database& db) {
  SchemaEntries entries;
  for (const auto& row : db.fetchAll("SELECT type, name, tbl_name, coalesce(sql, '') FROM sqlite_master "
                                     "WHERE type IN ('table', 'index', 'trigger')"))
    entries.emplace(row.require<std::string>(0), row.require<std::string>(1), row.require<std::string>(2),
                    row.require<std::string>(3));
  return entries;
}

// The CREATE TABLE text of each table.
std::map<std::string, std::string> tableTexts(const SchemaEntries& entries) {
  std::map<std::string, std::string> tables;
  for (const auto& [type, name, table, sql] : entries)
    if (type == "table") tables[name] = sql;
  return tables;
}

// The indexes and triggers of our empty catalog of a database version, built once per process.
std::optional<SchemaEntries> templateSchema(const std::string& databaseVersion) {
  static std::mutex mutex;
  static std::map<std::string, SchemaEntries> built;
  // The lock is held through the build, not just the lookup, so two threads asking for the same
  // version can't both build it or change the map at once.
  std::lock_guard lock(mutex);
  if (const auto found = built.find(databaseVersion); found != built.end()) return found->second;
  LRLibraryVersion version;
  // The version is recognised by comparing the text with what the template reports for v12 and v9.
  // Any other text gives nullopt, and the caller then leaves out the schema comparison without
  // reporting a problem.
  if (databaseVersion == LightroomCatalogTemplate::databaseVersion(LRLibraryVersion::v12))
    version = LRLibraryVersion::v12;
  else if (databaseVersion == LightroomCatalogTemplate::databaseVersion(LRLibraryVersion::v9))
    version = LRLibraryVersion::v9;
  else
    return std::nullopt;
  const auto base = std::filesystem::temp_directory_path() / "tremoline-template-XXXXXX";
  std::string folder = base.string();
  // mkdtemp overwrites the trailing X characters in place, so it needs a writable string, and
  // `folder` holds the real path only after this call.
  if (!mkdtemp(folder.data())) return std::nullopt;
  const auto path = std::filesystem::path(folder) / "template.lrcat";
  SchemaEntries entries;
  {
    // The inner scope ends the connection's life before the folder is removed, while `entries`
    // outlives it.
    LightroomCatalogTemplate::build(version, path);
    core::db::Database db(path.string());
    entries = indexesAndTriggers(db);
  }
  std::error_code ignored;
  // The error_code overload keeps a failed cleanup from throwing; the schema has been read by then
  // and is still returned.
  std::filesystem::remove_all(folder, ignored);
  return built.emplace(databaseVersion, std::move(entries)).first->second;
}

}  // namespace

std::vector<std::string> lightroomCatalogProblems(const std::string& catalogPath,
                                                  std::optional<std::int64_t> counterOverride) {
  std::vector<std::string> problems;
  core::db::Configuration configuration;
  configuration.openMode = core::db::OpenMode::readOnly;
  core::db::Database db(catalogPath, configuration);

  // An empty result also differs from "ok", so a check that yields no value is reported as "no
  // answer".
  if (const auto check = db.fetchValue<std::string>("PRAGMA integrity_check"); check != "ok")
    problems.push_back("integrity_check: " + check.value_or("no answer"));

  // With an override the stored variable isn't read at all, so its absence is not a problem then.
  // Without either, the missing variable is reported once and the upper limit on ids is not
  // tested.
  std::optional<std::int64_t> counter = counterOverride;
  if (!counter) {
    if (const auto value =
            db.fetchValue<double>("SELECT value FROM Adobe_variablesTable WHERE name = 'Adobe_entityIDCounter'"))
      counter = static_cast<std::int64_t>(*value);
    else
      problems.push_back("no Adobe_entityIDCounter variable");
  }

  // Maps each id to the first table it was seen in, across all the tables scanned. If 57 turns up
  // in one table and again in a second, emplace fails and the message names both; a repeat within
  // one table names that table twice.
  std::map<std::int64_t, std::string> owners;
  for (const auto& row :
       db.fetchAll("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'")) {
    const std::string table = row.require<std::string>(0);
    if (table == "Adobe_variablesTable" || !db.hasColumn(table, "id_local")) continue;
    for (const auto& id : db.fetchAll("SELECT id_local FROM \"" + table + "\" WHERE id_local IS NOT NULL")) {
      const auto value = id.require<std::int64_t>(0);
      const auto [it, inserted] = owners.emplace(value, table);
      if (!inserted) problems.push_back("id_local " + std::to_string(value) + " in " + it->second + " and " + table);
      // An id equal to the counter is allowed: with a counter of 100, id 100 passes and 101 is
      // reported.
      if (counter && value > *counter)
        problems.push_back("id_local " + std::to_string(value) + " of " + table + " above the counter " +
                           std::to_string(*counter));
    }
  }

  // The patterns match by prefix, so an identifier counts as left over whatever follows it, and
  // both prefixes are looked for in both tables.
  for (const char* table : {"Adobe_variablesTable", "AgPhotoPropertySpec"}) {
    const auto left = db.fetchValue<std::int64_t>(std::string("SELECT count(*) FROM ") + table +
                                                  " WHERE id_global LIKE 'ADOBEVARIABLESTABLE%' "
                                                  "OR id_global LIKE 'AGPHOTOPROPERTYSPEC%'");
    if (left.value_or(0) != 0) problems.push_back(std::string("template identifiers left in ") + table);
  }

  for (const auto& reference : kReferences) {
    // A link whose table or column the catalog doesn't have is passed over, so one list can serve
    // catalogs with different tables.
    if (!db.hasTable(reference.table) || !db.hasColumn(reference.table, reference.column)) continue;
    // For AgLibraryFile.folder this counts the files whose folder is set but matches no
    // AgLibraryFolder.id_local; two such files give "2 dangling AgLibraryFile.folder". NULL means
    // no link and is not counted.
    const std::string sql = std::string("SELECT count(*) FROM ") + reference.table + " t WHERE t." + reference.column +
                            " IS NOT NULL AND NOT EXISTS (SELECT 1 FROM " + reference.target +
                            " r WHERE r.id_local = t." + reference.column + ")";
    if (const auto dangling = db.fetchValue<std::int64_t>(sql); dangling.value_or(0) != 0)
      problems.push_back(std::to_string(*dangling) + " dangling " + reference.table + "." + reference.column);
  }

  // The writer may change the journal while it works; the catalog ends in Lightroom's own.
  if (const auto mode = db.journalMode(); mode != "wal") problems.push_back("journal mode " + mode);

  // The writer may set indexes aside while it works; the finished catalog has them all again.
  if (const auto version =
          db.fetchValue<std::string>("SELECT value FROM Adobe_variablesTable WHERE name = 'Adobe_DBVersion'")) {
    if (const auto expected = templateSchema(*version)) {
      const auto actual = indexesAndTriggers(db);
      // Only the tables both catalogs hold alike: a test may change a table on purpose.
      const auto expectedTables = tableTexts(*expected), actualTables = tableTexts(actual);
      // Picks the entries worth comparing: an index or trigger whose table exists in both catalogs
      // with exactly the same CREATE TABLE text. Table entries themselves are never reported, and
      // a table that was altered, added or dropped takes its indexes and triggers out of the
      // comparison.
      const auto compared = [&](const auto& entry) {
        const auto& table = std::get<2>(entry);
        const auto left = expectedTables.find(table), right = actualTables.find(table);
        return std::get<0>(entry) != "table" && left != expectedTables.end() && right != actualTables.end() &&
               left->second == right->second;
      };
      // The two loops take the difference in each direction. The SQL text is part of an entry, so
      // an index that kept its name but changed its definition is listed twice, once as missing
      // and once as unexpected.
      for (const auto& entry : *expected)
        if (compared(entry) && !actual.count(entry))
          problems.push_back(std::get<0>(entry) + " " + std::get<1>(entry) + " missing");
      for (const auto& entry : actual)
        if (compared(entry) && !expected->count(entry))
          problems.push_back(std::get<0>(entry) + " " + std::get<1>(entry) + " unexpected");
    }
  }
  return problems;
}

}  // namespace tremoline::kit::testing
