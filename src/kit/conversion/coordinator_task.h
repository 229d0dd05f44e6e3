#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tremoline::core::db {
class Database;
}

namespace tremoline::kit {

class ConversionCoordinator;
class ConcurrentCoordinatorTask;

/// The phase a task is added to.
enum class CoordinatorTaskType : int { preTask = 0, coreTask = 1, postTask = 2, postFileTask = 3 };

/// What one task reports: whether it did its work, what it wrote, and why it failed.
class TaskResult {
 public:
  virtual ~TaskResult() = default;
  virtual bool success() const = 0;
  virtual std::optional<int64_t> masterIncrement() const = 0;
  virtual std::optional<int64_t> versionIncrement() const = 0;
  virtual std::optional<int64_t> previewIncrement() const = 0;
  virtual std::optional<int64_t> videoMasterIncrement() const = 0;
  virtual std::optional<int64_t> videoVersionIncrement() const = 0;
  virtual std::optional<int64_t> albumIncrement() const = 0;
  virtual std::optional<int64_t> extraAlbumIncrement() const = 0;
  virtual std::optional<int64_t> stackIncrement() const = 0;
  virtual std::optional<int64_t> faceIncrement() const = 0;
  virtual std::optional<int64_t> keywordIncrement() const = 0;
  virtual std::optional<std::string> failedTaskName() const = 0;
  virtual std::optional<std::string> failureReason() const = 0;
  virtual std::optional<std::string> failureObject() const = 0;
};

/// The standard task result. Every initialiser that does not set the video-version increment sets it to 0.
class BasicTaskResult final : public TaskResult {
 public:
  explicit BasicTaskResult(bool success);
  static BasicTaskResult withCounts(bool success, int64_t masterIncrement, int64_t versionIncrement,
                                    int64_t previewIncrement);
  static BasicTaskResult withVideoCounts(bool success, int64_t videoMasterIncrement, int64_t videoVersionIncrement);
  static BasicTaskResult withAlbumCounts(bool success, int64_t albumIncrement, int64_t extraAlbumIncrement);
  static BasicTaskResult withFaces(int64_t faceIncrement);
  static BasicTaskResult withKeywords(int64_t keywordIncrement);
  static BasicTaskResult failure(std::string failedTaskName, std::optional<std::string> failureReason,
                                 std::optional<std::string> failureObject);
  static BasicTaskResult withStacks(bool success, int64_t stackIncrement, std::optional<std::string> failedTaskName,
                                    std::optional<std::string> failureReason);
  static BasicTaskResult withKeywords(bool success, int64_t keywordIncrement, std::optional<std::string> failedTaskName,
                                      std::optional<std::string> failureReason);
  /// A failure that also takes back versions an earlier task counted (a negative increment).
  static BasicTaskResult failedWithVersionIncrement(int64_t versionIncrement, std::string failedTaskName,
                                                    std::optional<std::string> failureReason,
                                                    std::optional<std::string> failureObject);
  /// A failure that also takes back a master an earlier task counted.
  static BasicTaskResult failedWithMasterIncrement(int64_t masterIncrement, std::string failedTaskName,
                                                   std::optional<std::string> failureReason,
                                                   std::optional<std::string> failureObject);
  static BasicTaskResult failedWithAlbumCounts(int64_t albumIncrement, int64_t extraAlbumIncrement,
                                               std::optional<std::string> failedTaskName,
                                               std::optional<std::string> failureReason);
  /// Success, no increments, video-version increment 0.
  static const BasicTaskResult& successResult();

  bool success() const override { return success_; }
  std::optional<int64_t> masterIncrement() const override { return masterIncrement_; }
  std::optional<int64_t> versionIncrement() const override { return versionIncrement_; }
  std::optional<int64_t> previewIncrement() const override { return previewIncrement_; }
  std::optional<int64_t> videoMasterIncrement() const override { return videoMasterIncrement_; }
  std::optional<int64_t> videoVersionIncrement() const override { return videoVersionIncrement_; }
  std::optional<int64_t> albumIncrement() const override { return albumIncrement_; }
  std::optional<int64_t> extraAlbumIncrement() const override { return extraAlbumIncrement_; }
  std::optional<int64_t> stackIncrement() const override { return stackIncrement_; }
  std::optional<int64_t> faceIncrement() const override { return faceIncrement_; }
  std::optional<int64_t> keywordIncrement() const override { return keywordIncrement_; }
  std::optional<std::string> failedTaskName() const override { return failedTaskName_; }
  std::optional<std::string> failureReason() const override { return failureReason_; }
  std::optional<std::string> failureObject() const override { return failureObject_; }

 private:
  bool success_ = false;
  std::optional<int64_t> masterIncrement_;
  std::optional<int64_t> versionIncrement_;
  std::optional<int64_t> previewIncrement_;
  std::optional<int64_t> videoMasterIncrement_;
  std::optional<int64_t> videoVersionIncrement_;
  std::optional<int64_t> albumIncrement_;
  std::optional<int64_t> extraAlbumIncrement_;
  std::optional<int64_t> stackIncrement_;
  std::optional<int64_t> faceIncrement_;
  std::optional<int64_t> keywordIncrement_;
  std::optional<std::string> failedTaskName_;
  std::optional<std::string> failureReason_;
  std::optional<std::string> failureObject_;
};

/// The writer's context, handed unchanged to every task of a run.
class CoordinatorTaskContext {
 public:
  virtual ~CoordinatorTaskContext() = default;
  virtual std::string description() const = 0;
};

/// One piece of work of a writer. The description names the task in logs and failure reports.
class CoordinatorTask {
 public:
  virtual ~CoordinatorTask() = default;
  virtual std::string description() const = 0;
  virtual std::string debugDescription() const { return description(); }
  /// Follow-up tasks to run in the writer's secondary database after this task succeeded.
  virtual std::optional<std::vector<std::shared_ptr<CoordinatorTask>>> secondaryDatabaseTasks(
      ConversionCoordinator& /*coordinator*/) {
    return std::nullopt;
  }
  /// Called when the database rows of a task that ran were taken back (a follow-up failed, or the
  /// write holding them did not commit): removes what the task wrote beside the database.
  virtual void discardWrittenFiles() {}
  /// Called once the write holding the rows of a task that ran is saved: what beside the database
  /// must follow those rows (files it removes) goes then, never while they can still be taken back.
  virtual void rowsSaved() {}
  /// The pre-task whose results this task reads: the runner has it finished before this task runs.
  /// When every pre-task of a run is named by a core task, the pre-tasks run beside the core tasks
  /// instead of all before them, so each named pre-task must be all that its task, and the tasks
  /// after it, need of the pre-task phase.
  virtual ConcurrentCoordinatorTask* awaitedPreTask() const { return nullptr; }
  /// The master (with its versions) or video, or the version alone, whose own rows this task
  /// writes: when it fails, that item did not arrive, and the report lists no loss of it.
  struct LostOnFailure {
    std::string uuid;
    bool isVersion = false;
  };
  virtual std::optional<LostOnFailure> lostOnFailure() const { return std::nullopt; }
  /// A failure result whose failed task name is this task's description.
  BasicTaskResult failedResult(std::optional<std::string> reason, std::optional<std::string> object) const;
  /// The copy in the destination that this task's counts stand on (the file of the photo whose rows it
  /// writes): they hold once that copy has arrived, and are taken back at the end of the run otherwise.
  void setCountedCopy(std::string path) { countedCopy_ = std::make_shared<const std::string>(std::move(path)); }
  /// Null when the task's counts stand on no copy.
  const std::string* countedCopy() const { return countedCopy_.get(); }

 private:
  // Most tasks have none, and a large run holds several tasks per photo until their phase runs:
  // a pointer costs less than half of an empty optional text. A copied task shares the text.
  std::shared_ptr<const std::string> countedCopy_;
};

/// A task that runs on its own, outside the runner's database write.
class RunnableCoordinatorTask : public virtual CoordinatorTask {
 public:
  virtual std::unique_ptr<TaskResult> run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) = 0;
};

/// A task that writes into the destination database, inside the runner's transaction.
class SQLiteDatabaseCoordinatorTask : public virtual CoordinatorTask {
 public:
  virtual std::unique_ptr<TaskResult> run(core::db::Database& db, CoordinatorTaskContext& context,
                                          ConversionCoordinator& coordinator) = 0;
};

/// A runnable task that may run in parallel with others of its kind (the pre-task phase). A run of
/// the task is claimed first, so that a worker and a core task waiting for it never both run it.
class ConcurrentCoordinatorTask : public RunnableCoordinatorTask {
 public:
  /// True for the one caller that is to run the task now; it calls endRun() when it is done.
  bool claimRun() {
    int expected = kNotRun;
    return runState_.compare_exchange_strong(expected, kRunning);
  }
  void endRun() {
    runState_.store(kRun);
    runState_.notify_all();
  }
  /// Returns once the claimed run has ended.
  void awaitRun() const {
    for (int state = runState_.load(); state != kRun; state = runState_.load()) runState_.wait(state);
  }
  /// True for a task whose inputs are all set when it is queued: between the parts of a fed run it
  /// may start at once, while the writer plans the rest of its part.
  virtual bool startsOnceQueued() const { return false; }

 private:
  static constexpr int kNotRun = 0, kRunning = 1, kRun = 2;
  std::atomic<int> runState_{kNotRun};
};

/// A runnable task that works on files (the file phase).
class FileBasedCoordinatorTask : public RunnableCoordinatorTask {
 public:
  /// True for a task that reads and writes files of its own only (a thumbnail, a property list of
  /// one version): the file phase runs such tasks beside each other, and every other task alone,
  /// after those before it and before those after it.
  virtual bool runsBesideOthers() const { return false; }
};

/// Stands in the file or post-file list for tasks made only as the run reaches it: a writer that
/// plans a large library before it runs holds a small record of each photo meanwhile, not its
/// tasks. The runner puts the tasks in its place, in their order, and never runs it itself.
class DeferredCoordinatorTasks : public FileBasedCoordinatorTask {
 public:
  /// How many tasks it stands for.
  virtual std::size_t taskCount() const = 0;
  /// Makes them, once; what it planned for them may go.
  virtual std::vector<std::shared_ptr<CoordinatorTask>> makeTasks() = 0;
  std::string description() const override { return "DeferredCoordinatorTasks"; }
  /// Only a list that was not made whole comes here: it runs nothing.
  std::unique_ptr<TaskResult> run(CoordinatorTaskContext&, ConversionCoordinator&) override { return nullptr; }
};

/// The number of tasks of a list, each deferred entry counted as the tasks it stands for.
template <class Task>
std::size_t countOfTasks(const std::vector<std::shared_ptr<Task>>& list) {
  std::size_t count = 0;
  for (const auto& task : list) {
    const auto* deferred = dynamic_cast<const DeferredCoordinatorTasks*>(task.get());
    count += deferred ? deferred->taskCount() : 1;
  }
  return count;
}

/// Puts the tasks of the deferred entry `list[at]` in its place (a task of the wrong kind for the
/// list is left out); true when it was one.
template <class Task>
bool makeDeferredTasksAt(std::vector<std::shared_ptr<Task>>& list, std::size_t at) {
  auto* deferred = dynamic_cast<DeferredCoordinatorTasks*>(list[at].get());
  if (!deferred) return false;
  auto made = deferred->makeTasks();
  std::vector<std::shared_ptr<Task>> tasks;
  tasks.reserve(made.size());
  for (auto& task : made)
    if (auto typed = std::dynamic_pointer_cast<Task>(std::move(task))) tasks.push_back(std::move(typed));
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(tasks.begin()),
              std::make_move_iterator(tasks.end()));
  return true;
}

}  // namespace tremoline::kit
