#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace tremoline::core::db {

class Database;

/// How a database file is opened.
enum class OpenMode {
  readOnly,         ///< SQLITE_OPEN_READONLY: every write fails.
  readWrite,        ///< The file must exist.
  readWriteCreate,  ///< The file is created when missing.
};

/// Settings of a connection (and of every connection of a queue or pool).
struct Configuration {
  OpenMode openMode = OpenMode::readWriteCreate;
  /// Opens with the URI parameter immutable=1: SQLite takes no locks and never looks for a WAL or
  /// journal, so a catalog on read-only media can be read in place. Implies read-only. Only safe
  /// when nothing else changes the file meanwhile; the content of an existing -wal file is not
  /// seen, so a database with a write-ahead log must be opened without it (or copied first).
  bool immutable = false;
  /// How long a connection waits for another connection's lock before failing with SQLITE_BUSY.
  std::chrono::milliseconds busyTimeout{5000};
  bool foreignKeysEnabled = true;
  /// A name for traces and error messages (for example the catalog's file name).
  std::string label;
  /// Whether traces show statements with their argument values filled in.
  bool publicStatementArguments = false;
  /// The most reader connections a DatabasePool opens at once.
  int maximumReaderCount = 5;
  /// Steps run on every new connection, in order, after the layer's own set-up; a step that
  /// throws makes the open fail.
  std::vector<std::function<void(Database&)>> prepareDatabase;
  /// Called with the text of every statement a connection runs (expanded with its arguments when
  /// publicStatementArguments is true). Empty: no trace.
  std::function<void(const std::string&)> trace;

  bool readOnly() const { return openMode == OpenMode::readOnly || immutable; }
};

}  // namespace tremoline::core::db
