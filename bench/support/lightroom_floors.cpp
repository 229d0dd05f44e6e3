/*
 * Times three minimal SQLite workloads on a Lightroom catalog: one wide joined read, a set of info
 * queries and a bulk copy of seven tables. Each opens its own Connection inside the timed span and
 * returns seconds with a row count. The two reads pass a checksum from scan to the shared volatile
 * sink, while the copy stays inside SQL and counts changed rows instead.
 */
#include "bench/support/lightroom_floors.h"

#include <sqlite3.h>

#include <chrono>
#include <set>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "kit/lightroom/creator/lightroom_catalog_template.h"
#include "kit/lightroom/lightroom_queries.h"

namespace tremoline::bench {

namespace {

namespace q = kit::lightroom_detail;
using Clock = std::chrono::steady_clock;

// A bare connection: the floors go around the project's database layer on purpose.
class Connection {
 public:
  Connection(const std::string& path, int flags) {
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      // A failed open usually still yields a handle, which holds the message. It must be closed
      // here, because the destructor does not run when the constructor throws.
      const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw std::runtime_error("cannot open " + path + ": " + message);
    }
  }
  ~Connection() { sqlite3_close(db_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void execute(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      const std::string message = error ? error : "unknown error";
      sqlite3_free(error);
      throw std::runtime_error(message + " in " + sql);
    }
  }

  std::int64_t totalChanges() const { return sqlite3_total_changes64(db_); }

  // Every row of the statement, each value's bytes touched; the number of rows.
  std::int64_t scan(std::string_view sql, std::uint64_t& checksum) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in " + std::string(sql));
    std::int64_t rows = 0;
    int step;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
      ++rows;
      const int columns = sqlite3_column_count(statement);
      for (int c = 0; c < columns; ++c) {
        // The blob call comes before the size call because it may convert the value, and the size
        // is that of the converted form: the integer 42 is read as the text 42 and adds 52 + 50 +
        // 2 = 104. NULL and empty values add nothing, though their row still counts.
        const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, c));
        const int size = sqlite3_column_bytes(statement, c);
        if (bytes && size > 0) checksum += bytes[0] + bytes[size - 1] + static_cast<std::uint64_t>(size);
      }
    }
    sqlite3_finalize(statement);
    // step keeps the code that ended the loop, so a scan that broke off midway throws instead of
    // returning a short row count.
    if (step != SQLITE_DONE) throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in " + std::string(sql));
    return rows;
  }

  std::vector<std::string> columns(const std::string& schema, const std::string& table) {
    std::vector<std::string> names;
    sqlite3_stmt* statement = nullptr;
    const std::string sql = "SELECT name FROM pragma_table_info(?, ?)";
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(db_));
    sqlite3_bind_text(statement, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(statement, 2, schema.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(statement) == SQLITE_ROW)
      names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    return names;
  }

 private:
  sqlite3* db_ = nullptr;
};

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The checksum keeps the scans from being optimised away and is otherwise unused.
volatile std::uint64_t sink = 0;

}  // namespace

FloorTiming rawReadScan(const std::string& catalog) {
  const auto start = Clock::now();
  Connection db(catalog, SQLITE_OPEN_READONLY);
  std::uint64_t checksum = 0;
  FloorTiming timing;
  // The inner joins drop an image that lacks a file, folder or root folder; the left joins keep
  // one without develop text or metadata, with NULL in those columns.
  timing.rows = db.scan(
      "SELECT i.id_local, i.id_global, i.masterImage, i.copyName, i.fileFormat, i.captureTime, i.rating, "
      "i.orientation, i.fileWidth, i.fileHeight, i.touchTime, f.id_global, f.baseName, f.extension, "
      "fo.pathFromRoot, r.absolutePath, d.text, m.xmp "
      "FROM Adobe_images i JOIN AgLibraryFile f ON f.id_local = i.rootFile "
      "JOIN AgLibraryFolder fo ON fo.id_local = f.folder JOIN AgLibraryRootFolder r ON r.id_local = fo.rootFolder "
      "LEFT JOIN Adobe_imageDevelopSettings d ON d.image = i.id_local "
      "LEFT JOIN Adobe_AdditionalMetadata m ON m.image = i.id_local",
      checksum);
  timing.seconds = since(start);
  sink = sink + checksum;
  return timing;
}

FloorTiming infoCountQueries(const std::string& catalog) {
  const auto start = Clock::now();
  Connection db(catalog, SQLITE_OPEN_READONLY);
  std::uint64_t checksum = 0;
  FloorTiming timing;
  for (const auto sql :
       {q::kInfoTotalQuery, q::kInfoVideoQuery, q::kInfoFormatsQuery, q::kInfoAlbumCountQuery, q::kInfoDateRangeQuery,
        q::kInfoLastImportQuery, q::kInfoLastTouchQuery, q::kFacesCountQuery, q::kFacesDetectionCountQuery}) {
    // This adds result rows, not the values in them: a query answering with a single count of
    // 25000 adds 1.
    timing.rows += db.scan(sql, checksum);
  }
  timing.seconds = since(start);
  sink = sink + checksum;
  return timing;
}

FloorTiming insertSelectCopy(const std::string& source, const std::string& output) {
  kit::LightroomCatalogTemplate::build(kit::LRLibraryVersion::v12, output);
  // The template is already built here, so its cost stays out of the time.
  const auto start = Clock::now();
  Connection db(output, SQLITE_OPEN_READWRITE);
  db.execute("PRAGMA journal_mode = MEMORY");
  db.execute("PRAGMA synchronous = OFF");
  db.execute("ATTACH DATABASE '" + source + "' AS source");
  FloorTiming timing;
  db.execute("BEGIN");
  for (const std::string table : {"AgLibraryRootFolder", "AgLibraryFolder", "AgLibraryFile", "Adobe_images",
                                  "Adobe_imageDevelopSettings", "Adobe_AdditionalMetadata", "AgLibraryKeywordImage"}) {
    // The columns both schemas have: the generated catalog is the fixture's, the new one the template's.
    const auto wanted = db.columns("main", table);
    const auto offered = db.columns("source", table);
    const std::set<std::string> have(offered.begin(), offered.end());
    std::string list;
    for (const auto& column : wanted) {
      // With a, b, c wanted and c, a offered, the list becomes a, c. Both sides of the insert use
      // it, so values match by name whatever the column order, and b takes its default.
      if (!have.count(column)) continue;
      if (!list.empty()) list += ", ";
      list += '"' + column + '"';
    }
    // Rows already in the template would otherwise win over copied ones with the same key, because
    // the insert ignores conflicts.
    db.execute("DELETE FROM main." + table);
    // Read after the DELETE, whose rows count as changes too. If 100 rows are offered and 3
    // ignored, the total grows by 97.
    const auto before = db.totalChanges();
    // A row the template's unique indexes refuse (two folders of one path) is left out, as a writer
    // would merge it.
    db.execute("INSERT OR IGNORE INTO main." + table + " (" + list + ") SELECT " + list + " FROM source." + table);
    timing.rows += db.totalChanges() - before;
  }
  db.execute("COMMIT");
  timing.seconds = since(start);
  return timing;
}

}  // namespace tremoline::bench
