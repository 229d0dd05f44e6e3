/*
 * Creates the change-record tables in a catalog database and writes single rows into them. The
 * tables must exist before a record is added. The change counters are set to the number passed in,
 * not counted up, so a test chooses the exact state it wants to see.
 */
#include "support/kit/lightroom/lightroom_sync_fixture.h"

namespace tremoline::tests {

// Tables that already exist are left as they are, with their rows, so a second call does no harm.
void addLightroomChangeTables(core::db::Database& db) {
  db.execute(R"SQL(
CREATE TABLE IF NOT EXISTS AgLibraryImageChangeCounter(image PRIMARY KEY, changeCounter DEFAULT 0,
    changedAtTime DEFAULT '', localTimeOffsetSecs DEFAULT 0);
CREATE TABLE IF NOT EXISTS AgLibraryCollectionChangeCounter(collection PRIMARY KEY, changeCounter DEFAULT 0);
CREATE TABLE IF NOT EXISTS AgLibraryCollectionImageChangeCounter(collectionImage PRIMARY KEY, collection NOT NULL,
    image NOT NULL, changeCounter DEFAULT 0);
CREATE TABLE IF NOT EXISTS Adobe_libraryImageDevelopHistoryStep (id_local INTEGER PRIMARY KEY,
    id_global UNIQUE NOT NULL, dateCreated, digest, hasBigData INTEGER NOT NULL DEFAULT 0, hasDevelopAdjustments,
    image INTEGER, name, relValueString, text, valueString);
)SQL");
}

// The image is the primary key, so a second record for it replaces the first, time and offset
// included.
void recordImageChange(core::db::Database& db, std::int64_t image, std::int64_t counter,
                       const std::string& changedAtTime, std::int64_t offsetSeconds) {
  db.execute(
      "INSERT OR REPLACE INTO AgLibraryImageChangeCounter (image, changeCounter, changedAtTime, localTimeOffsetSecs) "
      "VALUES (?, ?, ?, ?)",
      {image, counter, changedAtTime, offsetSeconds});
}

void recordCollectionChange(core::db::Database& db, std::int64_t collection, std::int64_t counter) {
  db.execute("INSERT OR REPLACE INTO AgLibraryCollectionChangeCounter (collection, changeCounter) VALUES (?, ?)",
             {collection, counter});
}

void recordCollectionImageChange(core::db::Database& db, std::int64_t collection, std::int64_t image,
                                 std::int64_t counter) {
  // The key is made up from both ids: collection 3 and image 42 give 300042. It stays unique as
  // long as image ids are below 100000, and the same pair replaces its earlier record.
  db.execute(
      "INSERT OR REPLACE INTO AgLibraryCollectionImageChangeCounter (collectionImage, collection, image, "
      "changeCounter) VALUES (?, ?, ?, ?)",
      {collection * 100000 + image, collection, image, counter});
}

void addDevelopHistoryStep(core::db::Database& db, std::int64_t image, double dateCreated) {
  // The count supplies the unique id_global: with two steps stored, the next is "STEP-3". This
  // holds while no step is deleted, since a lower count would repeat an id.
  const auto id = db.fetchValue<std::int64_t>("SELECT count(*) FROM Adobe_libraryImageDevelopHistoryStep").value();
  db.execute("INSERT INTO Adobe_libraryImageDevelopHistoryStep (id_global, dateCreated, image) VALUES (?, ?, ?)",
             {"STEP-" + std::to_string(id + 1), dateCreated, image});
}

}  // namespace tremoline::tests
