#pragma once

namespace tremoline::kit {

/// Marks a database task whose run() only inserts new rows into tables with a rowid (no update, no
/// delete, no OR REPLACE) and fails only by throwing, or deletes its own rows again
/// (core::db::InsertedRows::takeBackTo) before it answers a failure. The runner opens no savepoint
/// for it: when it throws, the rows it inserted are deleted again, which costs nothing while tasks
/// succeed, where a savepoint copies every page a task touches. Should the deletes not undo all the task changed,
/// the runner ends the transaction instead, and the tasks written in it become issues.
class InsertOnlyTask {
 public:
  virtual ~InsertOnlyTask() = default;
};

}  // namespace tremoline::kit
