#pragma once

// Makes the databases below a folder refuse values past a size, as SQLite refuses one beyond its
// limit: a task writing such a value fails inside a whole run, where no test reaches the writer's
// connection.

#include <sqlite3.h>

#include <filesystem>
#include <mutex>
#include <string>

namespace tremoline::testing {

/// While it lives, every connection opened on a database below `folder` refuses a string, blob or
/// row longer than `bytes` ("string or blob too big").
class DatabaseValueLimit {
 public:
  DatabaseValueLimit(const std::filesystem::path& folder, int bytes) {
    {
      std::lock_guard lock(mutex());
      state() = {std::filesystem::weakly_canonical(folder).string(), bytes};
    }
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&limit));
  }
  ~DatabaseValueLimit() {
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&limit));
    std::lock_guard lock(mutex());
    state() = {};
  }
  DatabaseValueLimit(const DatabaseValueLimit&) = delete;
  DatabaseValueLimit& operator=(const DatabaseValueLimit&) = delete;

 private:
  struct State {
    std::string folder;
    int bytes = 0;
  };
  static State& state() {
    static State s;
    return s;
  }
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static int limit(sqlite3* db, char**, const void*) {
    const char* file = sqlite3_db_filename(db, "main");
    std::lock_guard lock(mutex());
    if (file && !state().folder.empty() && std::string(file).rfind(state().folder, 0) == 0)
      sqlite3_limit(db, SQLITE_LIMIT_LENGTH, state().bytes);
    return SQLITE_OK;
  }
};

}  // namespace tremoline::testing
