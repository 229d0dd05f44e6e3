/*
 * Builds empty catalogs from the template for several library versions and checks them in two
 * ways: for inner consistency, and against a reference catalog where one is present. Both are
 * opened read-only and turned into maps and lists of text, so a mismatch shows the differing
 * schema, column or row. The parameterized tests run once per version listed near the end. A last
 * test covers builds that must fail without touching or leaving a file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/db/database.h"
#include "kit/lightroom/creator/lightroom_catalog_template.h"
#include "support/temporary_folder.h"
#include "tremoline_test_paths.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using core::db::Database;
using tests::TemporaryFolder;

Database openReadOnly(const fs::path& path) {
  core::db::Configuration configuration;
  // Reading must not change a catalog whose contents are being compared.
  configuration.openMode = core::db::OpenMode::readOnly;
  return Database(path.string(), configuration);
}

// Every schema object but SQLite's own, keyed by type and name, with its SQL text.
std::map<std::string, std::string> schemaObjects(Database& db) {
  // Type and name are joined by a space, as in "table AgLibraryKeyword"; the schema test later
  // relies on this form to pick out the tables.
  std::map<std::string, std::string> objects;
  for (const auto& row :
       db.fetchAll("SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' AND sql IS NOT NULL"))
    objects[row.require<std::string>("type") + " " + row.require<std::string>("name")] =
        row.require<std::string>("sql");
  return objects;
}

// One text per column with its name, type, NOT NULL mark and default. The result is a list, so
// comparing two tables also compares the order of their columns.
std::vector<std::string> columnsOf(Database& db, const std::string& table) {
  std::vector<std::string> columns;
  for (const auto& info : db.columns(table))
    columns.push_back(info.name + " " + info.declaredType + (info.notNull ? " NOT NULL" : "") + " " +
                      info.defaultValue.value_or(""));
  return columns;
}

// A fixed table's rows as text, leaving out the columns a template renews or clears.
std::vector<std::string> rowsOf(Database& db, const std::string& table, const std::set<std::string>& skipped) {
  // The table needs an id_local column, which fixes the row order. Each value is labelled with its
  // column name, giving texts such as id_local=3;parent=NULL; for a row.
  std::vector<std::string> rows;
  for (const auto& row : db.fetchAll("SELECT * FROM " + table + " ORDER BY id_local")) {
    std::string text;
    for (int i = 0; i < row.columnCount(); ++i) {
      if (skipped.count(row.columnName(i))) continue;
      const auto value = row.get<std::string>(i);
      text += row.columnName(i) + "=" + (value ? *value : "NULL") + ";";
    }
    rows.push_back(text);
  }
  return rows;
}

// Ties a library version to its reference file and to the database version text expected inside.
// The version stays text, because one of them begins with a zero.
struct Generation {
  LRLibraryVersion version;
  const char* referenceFile;
  const char* dbVersion;
};

class LightroomTemplateTest : public ::testing::TestWithParam<Generation> {};

TEST_P(LightroomTemplateTest, BuildsAConsistentEmptyCatalogWithTemplateIdentifiers) {
  TemporaryFolder folder;
  const fs::path path = folder.path() / "EmptyCatalogBase.lrcat.template";
  LightroomCatalogTemplate::build(GetParam().version, path);
  ASSERT_TRUE(fs::exists(path));
  // A leftover -wal file could hold changes missing from the main file, and a copy of the template
  // alone would then lose them.
  EXPECT_FALSE(fs::exists(path.string() + "-wal"));

  auto db = openReadOnly(path);
  EXPECT_EQ(db.fetchValue<std::string>("PRAGMA integrity_check"), "ok");
  // SQLite stores WAL mode in the file itself, so it is still seen after the build has closed the
  // database.
  EXPECT_EQ(db.journalMode(), "wal");
  EXPECT_EQ(db.fetchValue<std::string>("SELECT value FROM Adobe_variablesTable WHERE name = 'Adobe_DBVersion'"),
            std::string(GetParam().dbVersion));
  EXPECT_EQ(LightroomCatalogTemplate::databaseVersion(GetParam().version), GetParam().dbVersion);

  // Every fixed identifier is a template identifier the writer renews, within the renewal's range.
  const auto variableCount = db.fetchValue<std::int64_t>("SELECT count(*) FROM Adobe_variablesTable").value_or(0);
  // A failed count becomes 0 through value_or and is caught here.
  EXPECT_GT(variableCount, 20);
  EXPECT_LE(variableCount, LightroomCatalogTemplate::kVariableRowCount);
  // Each id must be the fixed prefix followed by the row's own number, so row 7 holds
  // ADOBEVARIABLESTABLE7. Requiring the match count to equal the row count rules out any
  // exception.
  EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM Adobe_variablesTable "
                                        "WHERE id_global = 'ADOBEVARIABLESTABLE' || id_local"),
            variableCount);
  const auto specCount = db.fetchValue<std::int64_t>("SELECT count(*) FROM AgPhotoPropertySpec").value_or(0);
  EXPECT_GE(specCount, 1);
  EXPECT_LE(specCount, LightroomCatalogTemplate::kPhotoPropertySpecRowCount);
  // For these rows the prefix alone is checked, not the number after it.
  EXPECT_EQ(db.fetchValue<std::int64_t>(
                "SELECT count(*) FROM AgPhotoPropertySpec WHERE id_global LIKE 'AGPHOTOPROPERTYSPEC%'"),
            specCount);

  // The counter is above every id_local the template uses (the variables have their own numbering).
  const auto counter =
      db.fetchValue<double>("SELECT value FROM Adobe_variablesTable WHERE name = 'Adobe_entityIDCounter'");
  ASSERT_TRUE(counter);
  for (const char* table :
       {"AgLibraryCollection", "AgLibraryCollectionContent", "AgSpecialSourceContent", "AgPhotoPropertySpec"}) {
    // max() over an empty table is NULL, so the assertion below also demands at least one row in
    // each of these tables.
    const auto largest = db.fetchValue<std::int64_t>(std::string("SELECT max(id_local) FROM ") + table);
    ASSERT_TRUE(largest) << table;
    // The comparison is strict: if the largest id is 20, the counter has to be above 20, not equal
    // to it.
    EXPECT_LT(*largest, *counter) << table;
  }
  // The root keyword is written by the keyword task, never by the template.
  EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM AgLibraryKeyword"), 0);
}

// Needs the reference catalog on disk and is skipped, not failed, without it.
TEST_P(LightroomTemplateTest, MatchesTheSchemaAndFixedRowsOfLightroomsOwnEmptyCatalog) {
  const fs::path reference = fs::path(TREMOLINE_REFERENCE_DIR) / "lightroom" / GetParam().referenceFile;
  if (!fs::exists(reference)) GTEST_SKIP() << "reference catalog absent: " << reference;

  TemporaryFolder folder;
  // The reference is read from a private copy: SQLite may want to touch its -shm file.
  const fs::path copy = folder.path() / "reference.lrcat";
  fs::copy_file(reference, copy);
  const fs::path built = folder.path() / "built.lrcat";
  LightroomCatalogTemplate::build(GetParam().version, built);

  auto expected = openReadOnly(copy);
  auto actual = openReadOnly(built);

  const auto expectedObjects = schemaObjects(expected);
  const auto actualObjects = schemaObjects(actual);
  // The loop below looks for expected objects only. Equal sizes together with every expected key
  // found mean that the built catalog has no extra object.
  EXPECT_EQ(actualObjects.size(), expectedObjects.size());
  for (const auto& [key, sql] : expectedObjects) {
    const auto found = actualObjects.find(key);
    ASSERT_NE(found, actualObjects.end()) << "missing " << key;
    // The SQL text must agree to the character, spacing included.
    EXPECT_EQ(found->second, sql) << key;
  }
  for (const auto& [key, sql] : expectedObjects) {
    // The previous loop stops the test at a missing object, so each table reached here exists in
    // both catalogs.
    if (key.rfind("table ", 0) != 0) continue;
    // Drops the six characters of "table " and leaves the bare name.
    const std::string table = key.substr(6);
    EXPECT_EQ(columnsOf(actual, table), columnsOf(expected, table)) << table;
  }

  // Fixed rows: equal but for the identifiers we renew and the values tied to the machine or session.
  for (const char* table :
       {"AgLibraryCollection", "AgLibraryCollectionContent", "AgSpecialSourceContent", "LrMobileSyncChangeCounter",
        "AgLibraryCollectionChangeCounter", "MigrationSchemaVersion"}) {
    // For the two change counter tables and MigrationSchemaVersion this count is the whole check;
    // the other three are compared row by row next.
    const std::string sql = std::string("SELECT count(*) FROM ") + table;
    EXPECT_EQ(actual.fetchValue<std::int64_t>(sql), expected.fetchValue<std::int64_t>(sql)) << table;
  }
  for (const char* table : {"AgLibraryCollection", "AgLibraryCollectionContent", "AgSpecialSourceContent"})
    EXPECT_EQ(rowsOf(actual, table, {}), rowsOf(expected, table, {})) << table;
  // The global ids are left out because they are template identifiers here.
  EXPECT_EQ(rowsOf(actual, "AgPhotoPropertySpec", {"id_global"}),
            rowsOf(expected, "AgPhotoPropertySpec", {"id_global"}));

  // The three excluded names hold values that may differ between two correct catalogs.
  const std::string variables =
      "SELECT id_local, name, type, value FROM Adobe_variablesTable WHERE name NOT IN "
      "('Adobe_storeProviderID', 'AgSearchDbSessionToken', 'Adobe_lastScannedCatalogPath') ORDER BY id_local";
  // Takes name, type and value, columns 1 to 3. The id_local in column 0 serves to order the rows
  // and is not part of the text, so a different numbering in the same order would pass.
  const auto text = [](Database& db, const std::string& sql) {
    std::vector<std::string> rows;
    for (const auto& row : db.fetchAll(sql))
      rows.push_back(row.get<std::string>(1).value_or("NULL") + "|" + row.get<std::string>(2).value_or("NULL") + "|" +
                     row.get<std::string>(3).value_or("NULL"));
    return rows;
  };
  EXPECT_EQ(text(actual, variables), text(expected, variables));
  // Counts all rows, so a missing one among the three excluded variables is noticed as well.
  EXPECT_EQ(actual.fetchValue<std::int64_t>("SELECT count(*) FROM Adobe_variablesTable"),
            expected.fetchValue<std::int64_t>("SELECT count(*) FROM Adobe_variablesTable"));
}

// v12 and v10 share one reference file, and so do v9 and v8. The lambda puts the version's name
// into the test name, and GoogleTest requires those names to be unique.
INSTANTIATE_TEST_SUITE_P(
    Generations, LightroomTemplateTest,
    ::testing::Values(Generation{LRLibraryVersion::v12, "empty-catalog-db1100000.lrcat", "1100000"},
                      Generation{LRLibraryVersion::v10, "empty-catalog-db1100000.lrcat", "1100000"},
                      Generation{LRLibraryVersion::v9, "empty-catalog-db0700003.lrcat", "0700003"},
                      Generation{LRLibraryVersion::v8, "empty-catalog-db0700003.lrcat", "0700003"}),
    [](const auto& info) { return std::string(name(info.param.version)); });

// Three failures: the destination exists, a statement is bad, and the SQL files are absent.
TEST(LightroomTemplateBuild, RefusesAnExistingDestinationAndLeavesNothingOnBadSql) {
  TemporaryFolder folder;
  // The stream below has its own block, so it is closed and its text is on disk before the build
  // starts.
  const fs::path existing = folder.path() / "existing.lrcat";
  { std::ofstream(existing) << "keep"; }
  EXPECT_THROW(LightroomCatalogTemplate::build(LRLibraryVersion::v12, existing), std::exception);
  // Four bytes is the length of "keep", so the refused build neither emptied nor replaced the
  // file.
  EXPECT_EQ(fs::file_size(existing), 4u);

  // The schema is valid and creates table a, but the rows go into a table that does not exist, so
  // the build fails on the rows and has to leave no file at the target.
  const fs::path sql = folder.path() / "sql";
  fs::create_directory(sql);
  { std::ofstream(sql / "schema.sql") << "CREATE TABLE a (x);"; }
  { std::ofstream(sql / "rows.sql") << "INSERT INTO missing VALUES (1);"; }
  const fs::path target = folder.path() / "bad.lrcat";
  EXPECT_THROW(LightroomCatalogTemplate::build(LightroomCatalogTemplate::files(sql), target), std::exception);
  EXPECT_FALSE(fs::exists(target));

  const fs::path noFiles = folder.path() / "nofiles.lrcat";
  // Absent SQL files must raise a std::runtime_error, a narrower demand than the std::exception
  // accepted above.
  EXPECT_THROW(LightroomCatalogTemplate::build(LightroomCatalogTemplate::files(folder.path() / "absent"), noFiles),
               std::runtime_error);
  EXPECT_FALSE(fs::exists(noFiles));
}

}  // namespace
}  // namespace tremoline::kit
