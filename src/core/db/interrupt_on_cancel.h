#pragma once

#include "core/db/database.h"
#include "core/util/cancellation.h"

namespace tremoline::core::db {

/// While it lives, every statement run on `database` fails as SQLite's interrupt within microseconds
/// of `cancellation` reporting a stop: a long query (a sort before its first row) ends at once, and so
/// does one started after the stop. A null cancellation changes nothing. Made and ended on the thread
/// that uses the connection; scopes nest.
class InterruptOnCancel {
 public:
  InterruptOnCancel(Database& database, const HasCancellation* cancellation);
  ~InterruptOnCancel();
  InterruptOnCancel(const InterruptOnCancel&) = delete;
  InterruptOnCancel& operator=(const InterruptOnCancel&) = delete;

 private:
  Database* database_ = nullptr;
  const HasCancellation* previous_ = nullptr;
};

}  // namespace tremoline::core::db
