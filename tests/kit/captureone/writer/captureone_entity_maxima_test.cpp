// The entity maxima of a written catalog: a table whose kinds the writer knows is looked up from the
// top, and must give what reading every row gives, whatever rows lie above a kind's last one.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/db/database.h"
#include "core/db/row.h"
#include "kit/captureone/creator/captureone_catalog_template.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

std::map<std::int64_t, std::int64_t> maxima(core::db::Database& db) {
  std::map<std::int64_t, std::int64_t> out;
  for (const auto& row : db.fetchAll("SELECT Z_ENT, ZMAX FROM ZENTITIES WHERE ZMAX > 0"))
    out[*row.get<std::int64_t>("Z_ENT")] = *row.get<std::int64_t>("ZMAX");
  return out;
}

// An empty catalog of our template with layers as a run leaves them: three kinds to a variant, one
// style layer far below the top, a row without a kind above all, and metadata rows beside them.
fs::path writeLayeredCatalog(const fs::path& folder) {
  const auto path = folder / "Layers.cocatalogdb";
  CaptureOneCatalogTemplate::build(*CaptureOneCatalogTemplate::files(CaptureOneLibraryVersion::v23), path);
  core::db::Database db(path.string());
  db.execute("INSERT INTO ZVARIANTLAYER (Z_ENT, Z_PK, ZVARIANT) VALUES (19, 2, 1)");
  for (std::int64_t key = 3; key <= 302; ++key)
    db.execute("INSERT INTO ZVARIANTLAYER (Z_ENT, Z_PK, ZVARIANT) VALUES (?, ?, ?)",
               {std::vector<std::int64_t>{18, 17, 20}[key % 3], key, key / 3});
  db.execute("INSERT INTO ZVARIANTLAYER (Z_ENT, Z_PK) VALUES (NULL, 400)");
  for (std::int64_t key = 1; key <= 40; ++key)
    db.execute("INSERT INTO ZVARIANTMETADATA (Z_ENT, Z_PK, ZLAYER) VALUES (13, ?, ?)", {key, key});
  db.execute("INSERT INTO ZIMAGE (Z_ENT, Z_PK) VALUES (12, 7)");
  db.close();
  return path;
}

TEST(CaptureOneEntityMaxima, KindsLookedUpFromTheTopGiveWhatEveryRowGives) {
  tests::TemporaryFolder folder;
  const auto path = writeLayeredCatalog(folder.path());
  core::db::Database db(path.string());
  CaptureOneCatalogTemplate::refreshEntityMaxima(db);
  const auto everyRow = maxima(db);
  ASSERT_EQ(everyRow.at(19), 2);
  ASSERT_EQ(everyRow.at(20), 302);
  ASSERT_EQ(everyRow.at(13), 40);

  const auto kinds = CaptureOneCatalogTemplate::entityKinds(db, CaptureOneCatalogTemplate::kindNotedTables());
  EXPECT_EQ(kinds.at("ZVARIANTLAYER"), (std::set<std::int64_t>{17, 18, 19, 20}));
  EXPECT_EQ(kinds.at("ZVARIANTMETADATA"), (std::set<std::int64_t>{13}));

  const std::vector<std::pair<const char*, CaptureOneEntityKinds>> cases{
      {"the kinds the rows hold", kinds},
      // A kind noted whose rows were taken back has none: it counts nothing.
      {"a kind noted without rows", {{"ZVARIANTLAYER", {16, 17, 18, 19, 20}}, {"ZVARIANTMETADATA", {13}}}},
      // A table not noted is read row by row.
      {"one table not noted", {{"ZVARIANTLAYER", {17, 18, 19, 20}}}},
  };
  for (const auto& [name, known] : cases) {
    SCOPED_TRACE(name);
    db.execute("UPDATE ZENTITIES SET ZMAX = NULL");
    CaptureOneCatalogTemplate::refreshEntityMaxima(db, &known);
    EXPECT_EQ(maxima(db), everyRow);
  }

  // The top row of a kind taken back: its maximum is the next row of that kind down.
  db.execute("DELETE FROM ZVARIANTLAYER WHERE Z_PK = 302");
  CaptureOneCatalogTemplate::refreshEntityMaxima(db, &kinds);
  EXPECT_EQ(maxima(db).at(20), 299);
}

}  // namespace
}  // namespace tremoline::kit
