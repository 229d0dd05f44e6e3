// The layer join's records read by position hold what reading them by column name gives, whatever
// order, spelling and kinds of value the database's columns have.

#include "kit/captureone/captureone_record_decoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "core/db/database.h"
#include "core/db/database_error.h"
#include "core/db/row.h"
#include "core/db/statement.h"
#include "kit/captureone/captureone_records.h"

namespace tremoline::kit::captureone_detail {
namespace {

// A value of each kind SQLite may hand back for a column, whatever the record expects there.
const std::vector<std::string> kValues = {"7",      "2.5",    "'12'", "'abc'", "x'00ff41'", "NULL",
                                          "'3.75'", "-1e300", "0",    "''",    "'  8 '",    "1"};

// A table of `names` whose row `r` holds, in column `c`, the value kValues[(c * 5 + r) % size].
void makeTable(core::db::Database& db, const std::vector<std::string>& names, int rows) {
  std::string create = "CREATE TABLE t (";
  for (std::size_t c = 0; c < names.size(); ++c) create += (c ? ", \"" : "\"") + names[c] + "\"";
  db.execute(create + ")");
  for (int r = 0; r < rows; ++r) {
    std::string insert = "INSERT INTO t VALUES (";
    for (std::size_t c = 0; c < names.size(); ++c)
      insert += (c ? ", " : "") + kValues[(c * 5 + static_cast<std::size_t>(r)) % kValues.size()];
    db.execute(insert + ")");
  }
}

template <class Record>
void expectSameByPosition(const std::vector<std::string>& names) {
  auto db = core::db::Database::inMemory();
  makeTable(db, names, static_cast<int>(kValues.size()));
  auto statement = db.prepare("SELECT * FROM t");
  std::vector<std::string> columns;
  for (int i = 0; i < statement.columnCount(); ++i) columns.push_back(statement.columnName(i));
  const auto at = fieldPositions<Record>(core::db::RowColumns(columns));
  int rows = 0;
  while (statement.step()) {
    SCOPED_TRACE(rows);
    const auto row = statement.row();
    // A row without a required field is refused both ways.
    const auto decoded = [](const auto& decode) -> std::optional<std::vector<core::db::DatabaseValue>> {
      try {
        return decode().values();
      } catch (const core::db::DatabaseError&) {
        return std::nullopt;
      }
    };
    EXPECT_EQ(decoded([&] { return Record::decode(statement, at); }), decoded([&] { return Record::decode(row); }));
    ++rows;
  }
  EXPECT_EQ(rows, static_cast<int>(kValues.size()));
}

std::vector<std::string> namesOf(std::span<const std::string_view> columns) { return {columns.begin(), columns.end()}; }

// The columns reversed, every third in lower case, one left out and one the record lacks added.
std::vector<std::string> reshaped(std::span<const std::string_view> columns, std::string_view dropped) {
  std::vector<std::string> names;
  for (const auto column : columns)
    if (column != dropped) names.emplace_back(column);
  std::reverse(names.begin(), names.end());
  for (std::size_t i = 0; i < names.size(); i += 3)
    for (auto& c : names[i]) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  names.insert(names.begin() + 2, "ZNOTARECORDCOLUMN");
  return names;
}

TEST(CaptureOneRecordDecodingTest, ByPositionHoldsWhatByNameHolds) {
  {
    SCOPED_TRACE("layer, as the table has its columns");
    expectSameByPosition<ZVARIANTLAYER>(namesOf(ZVARIANTLAYER::columns));
  }
  {
    SCOPED_TRACE("layer, reshaped");
    expectSameByPosition<ZVARIANTLAYER>(reshaped(ZVARIANTLAYER::columns, "ZCROP"));
  }
  {
    SCOPED_TRACE("metadata, reshaped");
    expectSameByPosition<ZVARIANTMETADATA>(reshaped(ZVARIANTMETADATA::columns, "ZBASIC_RATING"));
  }
  {
    SCOPED_TRACE("variant, reshaped");
    expectSameByPosition<ZVARIANT>(reshaped(ZVARIANT::columns, "ZANNOTATION"));
  }
}

TEST(CaptureOneRecordDecodingTest, AMissingRequiredFieldIsRefusedByPositionAsByName) {
  for (const std::string value : {"NULL", "'key'", "x'01'"}) {
    SCOPED_TRACE(value);
    auto db = core::db::Database::inMemory();
    db.execute("CREATE TABLE t (Z_ENT, Z_PK, ZVARIANTUUID)");
    db.execute("INSERT INTO t VALUES (15, " + value + ", 'V')");
    auto statement = db.prepare("SELECT * FROM t");
    const auto at = fieldPositions<ZVARIANT>(core::db::RowColumns({"Z_ENT", "Z_PK", "ZVARIANTUUID"}));
    ASSERT_TRUE(statement.step());
    EXPECT_THROW(ZVARIANT::decode(statement.row()), core::db::DatabaseError);
    EXPECT_THROW(ZVARIANT::decode(statement, at), core::db::DatabaseError);
  }
  // Without the column at all.
  auto db = core::db::Database::inMemory();
  db.execute("CREATE TABLE t (Z_ENT)");
  db.execute("INSERT INTO t VALUES (15)");
  auto statement = db.prepare("SELECT * FROM t");
  const auto at = fieldPositions<ZVARIANT>(core::db::RowColumns({"Z_ENT"}));
  ASSERT_TRUE(statement.step());
  EXPECT_THROW(ZVARIANT::decode(statement, at), core::db::DatabaseError);
}

}  // namespace
}  // namespace tremoline::kit::captureone_detail
