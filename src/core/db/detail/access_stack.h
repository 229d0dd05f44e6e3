#pragma once

// Private to the database layer: which queue/pool closures the current thread is inside, so that
// re-entrant calls run inline instead of waiting for themselves.

#include <vector>

namespace tremoline::core::db {
class Database;
}

namespace tremoline::core::db::detail {

enum class AccessKind { read, write };

struct AccessEntry {
  const void* owner;
  Database* database;
  AccessKind kind;
};

class AccessScope {
 public:
  AccessScope(const void* owner, Database* database, AccessKind kind) { stack().push_back({owner, database, kind}); }
  ~AccessScope() { stack().pop_back(); }
  AccessScope(const AccessScope&) = delete;
  AccessScope& operator=(const AccessScope&) = delete;

  /// The innermost entry of `owner` on this thread, if any.
  static const AccessEntry* find(const void* owner) {
    auto& entries = stack();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
      if (it->owner == owner) return &*it;
    }
    return nullptr;
  }

 private:
  static std::vector<AccessEntry>& stack() {
    thread_local std::vector<AccessEntry> entries;
    return entries;
  }
};

}  // namespace tremoline::core::db::detail
