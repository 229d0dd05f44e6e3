#pragma once

namespace tremoline::kit {

/// Marks a database task whose run() writes with one statement at most and cannot fail after it:
/// SQLite takes a failed statement back by itself, so the runner opens no savepoint for the task
/// (a savepoint costs more than the row).
class OneStatementTask {
 public:
  virtual ~OneStatementTask() = default;
};

}  // namespace tremoline::kit
