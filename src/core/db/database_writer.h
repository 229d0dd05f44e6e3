#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "core/db/configuration.h"
#include "core/db/database.h"
#include "core/db/interrupt_on_cancel.h"

namespace tremoline::core::db {

/// Serialised access to a database: a DatabaseQueue (one connection) or a DatabasePool (one
/// writer and several readers in WAL mode). Closures get the connection for their duration.
///
/// Re-entrant use from inside a closure of the same reader/writer on the same thread never
/// deadlocks: a read inside a read or write runs inline on the same connection, a write inside a
/// write runs inline in a savepoint, and a write inside a read throws DatabaseError.
class DatabaseReader {
 public:
  virtual ~DatabaseReader() = default;

  /// Runs `body` with read-only access, in a snapshot (a deferred transaction) of its own.
  template <class F>
  auto read(F&& body) -> std::invoke_result_t<F&, Database&> {
    return capture(std::forward<F>(body), [this](const std::function<void(Database&)>& f) { readAccess(f); });
  }

  /// Closes every connection; throws DatabaseError when a closure is still running.
  virtual void close() = 0;
  /// The database path given when opening (empty in memory).
  virtual const std::string& path() const = 0;
  virtual const Configuration& configuration() const = 0;

  /// While set, the statements of every closure begun from then on end as interrupted once `stop`
  /// reports a stop (as InterruptOnCancel does for one connection), so that steps which take no
  /// cancellation of their own still end promptly; null ends that. `stop` must outlive its use.
  void interruptWhen(const HasCancellation* stop) { interruption_.store(stop); }

  /// Runs `body` outside a transaction on each reading connection that no closure holds now (a
  /// queue's one connection when it is free), for what belongs to the connections themselves, such
  /// as the size of their page caches; closures started meanwhile wait for a connection as usual.
  /// From inside one of its closures it visits none.
  virtual void withEachIdleConnection(const std::function<void(Database&)>& body) = 0;

 protected:
  virtual void readAccess(const std::function<void(Database&)>& body) = 0;

  template <class F, class Access>
  auto capture(F&& body, Access&& access) -> std::invoke_result_t<F&, Database&> {
    using Result = std::invoke_result_t<F&, Database&>;
    static_assert(!std::is_reference_v<Result>, "return a value, not a reference into the database");
    const HasCancellation* stop = interruption_.load();
    if constexpr (std::is_void_v<Result>) {
      access([&](Database& database) {
        const InterruptOnCancel interruption(database, stop);
        body(database);
      });
    } else {
      std::optional<Result> result;
      access([&](Database& database) {
        const InterruptOnCancel interruption(database, stop);
        result.emplace(body(database));
      });
      return std::move(*result);
    }
  }

 private:
  std::atomic<const HasCancellation*> interruption_{nullptr};
};

class DatabaseWriter : public DatabaseReader {
 public:
  /// Runs `body` in a transaction (BEGIN IMMEDIATE): committed when it returns, rolled back when it
  /// throws.
  template <class F>
  auto write(F&& body) -> std::invoke_result_t<F&, Database&> {
    return capture(std::forward<F>(body), [this](const std::function<void(Database&)>& f) { writeAccess(f, true); });
  }

  /// Runs `body` on the writer connection without opening a transaction.
  template <class F>
  auto writeWithoutTransaction(F&& body) -> std::invoke_result_t<F&, Database&> {
    return capture(std::forward<F>(body), [this](const std::function<void(Database&)>& f) { writeAccess(f, false); });
  }

  /// Empties the database (schema and content); the file stays.
  void erase() {
    writeWithoutTransaction([](Database& database) { database.erase(); });
  }

 protected:
  virtual void writeAccess(const std::function<void(Database&)>& body, bool inTransaction) = 0;
};

}  // namespace tremoline::core::db
