/*
 * Exercises the helpers that look a record up by a predicate and then either return the stored row
 * or write the given record. Each test gets its own in-memory database with one small table, and
 * the record type does its own insert and update there. The tests call a helper twice with the
 * same name and compare ids, notes and row counts to see whether the second call read, overwrote
 * or added a row.
 */
#include "core/persistence/record_helpers.h"

#include <gtest/gtest.h>

namespace tremoline::core::persistence {
namespace {

struct Tag {
  static constexpr std::string_view databaseTableName = "tag";
  std::optional<std::int64_t> id;
  std::string name;
  std::string note;

  static Tag fromRow(const db::Row& row) {
    return {row.get<std::int64_t>("id"), row.get<std::string>("name", ""), row.get<std::string>("note", "")};
  }
  void insert(db::Database& database) {
    database.execute("INSERT INTO tag (id, name, note) VALUES (?, ?, ?)", {id, name, note});
    // An empty id is filled in by the database, so it has to be read back here; otherwise a later
    // save would insert again instead of updating.
    id = database.lastInsertedRowId();
  }
  void save(db::Database& database) {
    if (id) {
      database.execute("UPDATE tag SET name = ?, note = ? WHERE id = ?", {name, note, id});
      // An id whose row does not exist changes nothing, so control falls through to the insert,
      // which writes the row under that same id.
      if (database.changesCount() > 0) return;
    }
    insert(database);
  }
  std::string description() const { return "Tag(" + name + ")"; }
};

class RecordHelpersTest : public ::testing::Test {
 protected:
  // UNIQUE makes a second insert of the same name fail, so a helper that inserts where it should
  // find the row cannot pass unnoticed.
  void SetUp() override { database.execute("CREATE TABLE tag (id INTEGER PRIMARY KEY, name TEXT UNIQUE, note TEXT)"); }
  static SqlPredicate byName(const std::string& name) { return {"name = ?", {name}, "name == " + name}; }
  // With no value to read the result is -1, which no expected row count equals.
  int count() { return database.fetchValue<int>("SELECT count(*) FROM tag").value_or(-1); }
  db::Database database = db::Database::inMemory();
};

TEST_F(RecordHelpersTest, FetchOneOrSavedReturnsTheExistingRowNotTheGivenRecord) {
  const Tag first = fetchOneOrSaved(database, Tag{std::nullopt, "sky", "new"}, byName("sky"));
  EXPECT_TRUE(first.id.has_value());
  EXPECT_EQ(count(), 1);
  const Tag again = fetchOneOrSaved(database, Tag{std::nullopt, "sky", "other note"}, byName("sky"));
  EXPECT_EQ(again.id, first.id);
  EXPECT_EQ(again.note, "new");
  EXPECT_EQ(count(), 1);

  // With no record to save, a miss gives nullopt and adds no row, while a hit still returns the
  // stored row.
  EXPECT_EQ(fetchOneOrSaved(database, std::optional<Tag>(), byName("sea")), std::nullopt);
  EXPECT_EQ(fetchOneOrSaved(database, std::optional<Tag>(), byName("sky"))->id, first.id);
  EXPECT_EQ(count(), 1);
}

TEST_F(RecordHelpersTest, SavedOrUpdatedOverwritesTheMatchingRow) {
  const Tag inserted = savedOrUpdated(database, Tag{std::nullopt, "tree", "a"}, byName("tree"));
  const Tag updated = savedOrUpdated(database, Tag{std::nullopt, "tree", "b"}, byName("tree"));
  EXPECT_EQ(updated.id, inserted.id);
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(database.fetchValue<std::string>("SELECT note FROM tag"), "b");
  // The predicate matches no row, but the record carries the id of the first insert, so its save
  // updates that row: the note goes from b to c and the id stays.
  const Tag explicitId = savedOrUpdated(database, Tag{inserted.id, "tree", "c"}, byName("nothing"));
  EXPECT_EQ(explicitId.id, inserted.id);
  EXPECT_EQ(database.fetchValue<std::string>("SELECT note FROM tag"), "c");
}

}  // namespace
}  // namespace tremoline::core::persistence
