/*
 * Measures how long plain SQLite and plain file copying take for the data a conversion read and
 * wrote. writerFloor runs the passes one after another and adds them up: a read per source, a
 * rewrite per written database, then a copy of the other output files, with the databases passed
 * as the skip list so that they are not counted twice. SQL goes through Connection, which turns
 * SQLite errors into exceptions, so a failed statement ends the measurement instead of shortening
 * it. The two writing passes prepare their input before their clocks start.
 */
#include "bench/support/writer_floors.h"

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <vector>

namespace tremoline::bench {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The steady clock does not jump when the system time is set.
double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The checksum keeps the scans from being optimised away and is otherwise unused.
volatile std::uint64_t sink = 0;

// A bare connection: the floors go around the project's database layer on purpose.
class Connection {
 public:
  Connection(const std::string& path, int flags) {
    // A failed open can still leave a handle, which holds the message and must be closed. That
    // happens here because the destructor does not run for a constructor that throws; closing a
    // null handle does nothing.
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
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
      // The message belongs to SQLite, so it is copied before it is freed.
      const std::string message = error ? error : "unknown error";
      sqlite3_free(error);
      throw std::runtime_error(message + " in " + sql);
    }
  }

  // The first column of every row as text.
  std::vector<std::string> texts(const std::string& sql) {
    std::vector<std::string> out;
    forEach(sql, [&](sqlite3_stmt* statement) {
      const auto* text = sqlite3_column_text(statement, 0);
      // Copied at once, since SQLite's pointer lasts only until the next step. NULL becomes an
      // empty string.
      out.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
    });
    return out;
  }

  // Every row, each value's bytes touched; the number of rows.
  std::int64_t scan(const std::string& sql) {
    std::uint64_t checksum = 0;
    std::int64_t rows = 0;
    forEach(sql, [&](sqlite3_stmt* statement) {
      ++rows;
      const int columns = sqlite3_column_count(statement);
      for (int c = 0; c < columns; ++c) {
        // Asking for the value makes SQLite load it whole, including parts on overflow pages that
        // stepping alone may leave unread. The size is asked for afterwards, so it fits the form
        // just fetched. The text "abc" adds 97 + 99 + 3 = 199; NULL and empty values add nothing.
        const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, c));
        const int size = sqlite3_column_bytes(statement, c);
        if (bytes && size > 0) checksum += bytes[0] + bytes[size - 1] + static_cast<std::uint64_t>(size);
      }
    });
    sink = sink + checksum;
    return rows;
  }

  // Counts from the opening of the connection, so callers take the difference of two readings.
  std::int64_t totalChanges() const { return sqlite3_total_changes64(db_); }

 private:
  template <typename Each>
  void forEach(const std::string& sql, Each each) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in " + sql);
    int step;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) each(statement);
    // Finalized before the check, so that the connection can close even when the step failed; the
    // error text is still there afterwards.
    sqlite3_finalize(statement);
    if (step != SQLITE_DONE) throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in " + sql);
  }

  sqlite3* db_ = nullptr;
};

std::string quoted(const std::string& name) {
  std::string out = "\"";
  for (const char ch : name) {
    // A quote inside the name is doubled, as SQL requires: a"b becomes "a""b".
    if (ch == '"') out += '"';
    out += ch;
  }
  return out + "\"";
}

// Tables a plain copy can take: no SQLite internals, no virtual tables (their shadow tables are copied).
const char* kPlainTables =
    "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' AND sql NOT LIKE "
    "'CREATE VIRTUAL%' ORDER BY name";

}  // namespace

FloorTiming readEveryRow(const std::string& database) {
  const auto start = Clock::now();
  // With immutable=1 SQLite takes no locks and looks at no -wal file, so nothing may write to the
  // database meanwhile. Opening counts towards the time.
  Connection db("file:" + database + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
  FloorTiming timing;
  for (const auto& table : db.texts(kPlainTables)) timing.rows += db.scan("SELECT * FROM " + quoted(table));
  timing.seconds = since(start);
  return timing;
}

FloorTiming writeEveryRow(const std::string& written, const std::string& scratch) {
  std::error_code ignored;
  // A leftover file would already hold the tables and make CREATE TABLE fail. A missing one is no
  // error.
  fs::remove(scratch, ignored);
  // The empty file of the same schema is made before the clock starts, as a writer's template is.
  Connection db(scratch, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  db.execute("PRAGMA journal_mode = MEMORY");
  // Nothing waits for the disk to confirm a write; the scratch file is thrown away, so surviving a
  // crash does not matter.
  db.execute("PRAGMA synchronous = OFF");
  db.execute("ATTACH DATABASE " + quoted(written) + " AS written");
  {
    Connection source(written, SQLITE_OPEN_READONLY);
    const auto pageSize = source.texts("PRAGMA page_size");
    // The page size must be set while the new file is still empty, hence before the first CREATE
    // TABLE. With another size the copy would write a different number of pages.
    if (!pageSize.empty()) db.execute("PRAGMA main.page_size = " + pageSize.front());
  }
  const auto tables = db.texts(
      "SELECT name FROM written.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' AND sql NOT LIKE "
      "'CREATE VIRTUAL%' ORDER BY name");
  for (const auto& sql :
       db.texts("SELECT sql FROM written.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' AND sql NOT "
                "LIKE 'CREATE VIRTUAL%' ORDER BY name"))
    db.execute(sql);
  // Indexes SQLite makes itself for UNIQUE and PRIMARY KEY have no SQL; they came with their
  // tables and fill during the inserts.
  const auto indexes = db.texts("SELECT sql FROM written.sqlite_master WHERE type = 'index' AND sql IS NOT NULL");
  const auto start = Clock::now();
  FloorTiming timing;
  db.execute("BEGIN");
  for (const auto& table : tables) {
    const auto before = db.totalChanges();
    // SELECT * relies on equal column order, which holds because both tables come from the same
    // CREATE statement.
    db.execute("INSERT INTO main." + quoted(table) + " SELECT * FROM written." + quoted(table));
    timing.rows += db.totalChanges() - before;
  }
  // Built after the rows, so each index is made in one go instead of growing with every insert.
  for (const auto& sql : indexes) db.execute(sql);
  db.execute("COMMIT");
  timing.seconds = since(start);
  // SQLite refuses to detach inside a transaction, so this follows the COMMIT.
  db.execute("DETACH DATABASE written");
  fs::remove(scratch, ignored);
  return timing;
}

FloorTiming writeEveryFile(const std::string& folder, const std::string& scratch,
                           const std::vector<std::string>& skipped) {
  std::set<fs::path> skip;
  for (const auto& path : skipped) {
    // Paths are compared as text: "out/./a.db" matches "out/a.db", but a relative path does not
    // match an absolute one.
    skip.insert(fs::path(path).lexically_normal());
    for (const char* suffix : {"-wal", "-shm", "-journal"}) skip.insert(fs::path(path + suffix).lexically_normal());
  }
  // Listed before the scratch folder is made, so the walk is not timed and the copies cannot turn
  // up in it.
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file() && !skip.count(entry.path().lexically_normal())) files.push_back(entry.path());
  }
  fs::create_directories(scratch);
  const auto start = Clock::now();
  FloorTiming timing;
  std::vector<char> buffer;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    buffer.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Numbered names keep equal file names from different folders apart. The temporary stream
    // closes with the statement, so its flush is timed.
    std::ofstream(fs::path(scratch) / std::to_string(timing.rows), std::ios::binary)
        .write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    ++timing.rows;
  }
  timing.seconds = since(start);
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
  return timing;
}

WriterFloor writerFloor(const std::vector<std::string>& sources, const std::vector<std::string>& databases,
                        const std::string& outputFolder, const std::string& scratchFolder) {
  WriterFloor floor;
  fs::create_directories(scratchFolder);
  for (const auto& source : sources) {
    const auto read = readEveryRow(source);
    floor.read.seconds += read.seconds;
    floor.read.rows += read.rows;
  }
  int n = 0;
  for (const auto& database : databases) {
    const auto write =
        writeEveryRow(database, (fs::path(scratchFolder) / ("floor-" + std::to_string(n++) + ".db")).string());
    floor.write.seconds += write.seconds;
    floor.write.rows += write.rows;
  }
  // Without an output folder this part stays zero and adds nothing to the sum.
  if (!outputFolder.empty())
    floor.files = writeEveryFile(outputFolder, (fs::path(scratchFolder) / "files").string(), databases);
  std::error_code ignored;
  // Removes the whole folder, so callers must pass one that holds nothing else.
  fs::remove_all(scratchFolder, ignored);
  return floor;
}

}  // namespace tremoline::bench
