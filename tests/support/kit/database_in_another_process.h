#pragma once

// A database that another program has open: a child process runs statements on it and then either
// keeps its connection (and with it its locks and log files) or dies on the spot, as a program that
// crashed mid-transaction would.

#include <sys/types.h>

#include <string>

namespace tremoline::tests {

class DatabaseInAnotherProcess {
 public:
  enum class End {
    /// The connection stays open, its transaction too, until `release`.
    hold,
    /// The process ends at once after the statements, closing nothing: a left journal or log stays.
    vanish,
  };
  /// Returns once the child has run `script` (one text of statements). Throws when it fails.
  DatabaseInAnotherProcess(const std::string& path, const std::string& script, End end);
  ~DatabaseInAnotherProcess();
  DatabaseInAnotherProcess(const DatabaseInAnotherProcess&) = delete;
  DatabaseInAnotherProcess& operator=(const DatabaseInAnotherProcess&) = delete;

  /// A holding child runs `COMMIT` when a transaction is open, closes its connection and ends;
  /// waits for it.
  void release();

 private:
  pid_t child_ = -1;
  int release_ = -1;
};

}  // namespace tremoline::tests
