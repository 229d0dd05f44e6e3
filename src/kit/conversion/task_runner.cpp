// The task runner: executes a creator's task lists in five phases (pre-tasks, core, post, file,
// post-file) with progress, cancellation, and every failure turned into an issue of the result.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <semaphore>
#include <thread>
#include <unordered_set>
#include <utility>

#include "core/db/database.h"
#include "core/db/database_error.h"
#include "core/db/database_writer.h"
#include "core/db/inserted_rows.h"
#include "core/util/collection_helpers.h"
#include "kit/conversion/catalog_creator_result.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/conversion/destination_space.h"
#include "kit/conversion/file_tasks.h"
#include "kit/conversion/insert_only_task.h"
#include "kit/conversion/one_statement_task.h"
#include "kit/reader/engine_support.h"
#include "platform/dispatch/task_group.h"
#include "platform/dispatch/thread_pool.h"

namespace tremoline::kit {

using engine_detail::fillFormat;
using engine_detail::localized;
using engine_detail::logger;

namespace {

constexpr const char* kFunction = "runAllTasks(creator:context:stateObservable:creatorResult:)";

platform::LogSite site(int line) { return {kFunction, __FILE__, line}; }

void logInfo(const std::string& text, int line) { logger().log(platform::LogLevel::info, text, site(line)); }
void logError(const std::string& text, int line) { logger().log(platform::LogLevel::error, text, site(line)); }

double clamped(double value) {
  if (!(value >= 0.0)) return 0.0;  // also NaN
  return std::min(value, 1.0);
}

double fraction(int64_t done, int64_t total) {
  return total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 0.0;
}

std::string descriptionOf(const std::exception& e) { return e.what(); }

// The texts one phase uses when a task fails.
struct PhaseTexts {
  const char* creationError;    // "...task '" name "': " reason
  const char* unexpectedError;  // "...task '" task "': " description
  bool unexpectedUsesLocalized;
  // False: the unexpected error is followed by the description alone, without the task.
  bool unexpectedNamesTask = true;
};

// Database tasks committed together. Each commit writes every page it touched to the log, and the
// indexes of random identifiers touch pages all over the file, so fewer, larger commits write far
// less; a few thousand rows per commit stay well inside the page cache.
constexpr size_t kCommitGroupSize = 100 * ConversionCoordinator::TASK_CHUNK_SIZE;

const PhaseTexts kPreTexts{"Catalog creation error in preparation task '",
                           "Unexpected error when running the preparation task '", false};
const PhaseTexts kCoreTexts{"Catalog creation error in core task '", "Unexpected error when running a core task '",
                            true};
const PhaseTexts kPostTexts{"Catalog creation error in Post-DB task '",
                            "Unexpected error when running a Post-DB task '", false};
const PhaseTexts kFileTexts{"Catalog creation error in file task '", "Unexpected error in file task '", true};
// The file-based creators' pre-tasks log their failure without naming the task.
const PhaseTexts kFilePreTexts{"Catalog creation error in preparation task '",
                               "Unexpected error when running a pre task: ", false, false};
const PhaseTexts kPostFileTexts{"Catalog creation error in File Post-DB task '",
                                "Unexpected error when running a File Post-DB task '", false};

// Serialises what pre-task workers report into the result.
class Recorder {
 public:
  Recorder(CatalogCreatorResult& result, ConversionCoordinator& coordinator)
      : result_(result), coordinator_(coordinator) {}

  void addResult(const TaskResult& r) {
    std::lock_guard lock(mutex_);
    result_.addTaskResult(r);
  }
  // Runs `change` on the result under the lock every other report takes.
  template <class Change>
  void change(Change&& change) {
    std::lock_guard lock(mutex_);
    change(result_);
  }
  void addIssue(const std::string& name, const std::string& description,
                std::optional<std::string> item = std::nullopt) {
    std::lock_guard lock(mutex_);
    result_.addIssue(CatalogCreatorIssueCategory::taskError, CatalogCreatorIssueSubCategory::taskFailed(),
                     CatalogObjectProxy::taskError(name, description, std::move(item)));
  }
  // A failure a task reported itself, without its increments (used where results are not counted).
  void addReportedFailure(const TaskResult& r) {
    std::lock_guard lock(mutex_);
    BasicTaskResult failure =
        BasicTaskResult::failure(r.failedTaskName().value_or(platform::localized("Not available", "Not available")),
                                 r.failureReason(), r.failureObject());
    BasicTaskResult noVideoVersions = failure;
    result_.addTaskResult(noVideoVersions);
  }
  void addPlainIssue(CatalogCreatorIssueCategory category, const CatalogCreatorIssueSubCategory& sub,
                     CatalogObjectProxy object) {
    std::lock_guard lock(mutex_);
    result_.addIssue(category, sub, std::move(object));
  }

  // Logs and records a thrown error of one task.
  void failure(const PhaseTexts& texts, const CoordinatorTask& task, std::exception_ptr error, int line) {
    coordinator_.noteFailedTask(task);
    try {
      std::rethrow_exception(error);
    } catch (const FilePathError& e) {
      if (e.which() == FilePathError::Case::noSpace) coordinator_.noteOutOfSpace(e.what());
      other(texts, task, e, line);
    } catch (const core::db::DatabaseError& e) {
      if (e.code() == core::db::ResultCode::full) coordinator_.noteOutOfSpace(databaseFullMessage(e.fileName()));
      other(texts, task, e, line);
    } catch (const CatalogCreatorError& e) {
      if (e.which() == CatalogCreatorError::Case::failedToRunTask) {
        logError(std::string(texts.creationError) + e.name() + "': " + e.reason(), line);
        addIssue(e.name(), e.reason());
        return;
      }
      other(texts, task, e, line);
    } catch (const std::exception& e) {
      other(texts, task, e, line);
    } catch (...) {
      logError(std::string(texts.unexpectedError) + task.description() + "': unknown error", line);
      addIssue(task.description(), "unknown error");
    }
  }

 private:
  void other(const PhaseTexts& texts, const CoordinatorTask& task, const std::exception& e, int line) {
    const std::string shown = texts.unexpectedUsesLocalized ? localizedDescriptionOf(e) : descriptionOf(e);
    logError(texts.unexpectedNamesTask ? std::string(texts.unexpectedError) + task.description() + "': " + shown
                                       : std::string(texts.unexpectedError) + shown,
             line);
    addIssue(task.description(), localizedDescriptionOf(e), failedTaskItem(task));
  }

  CatalogCreatorResult& result_;
  ConversionCoordinator& coordinator_;
  std::mutex mutex_;
};

// Puts the tasks of every deferred entry of `list` in its place, for a phase that runs its list by
// index alone.
template <class Task>
void makeDeferredTasks(std::vector<std::shared_ptr<Task>>& list) {
  for (size_t at = 0; at < list.size();)
    if (!makeDeferredTasksAt(list, at)) ++at;
}

// Runs one task that is runnable or writes into `db`; a task of neither kind gives no result.
std::unique_ptr<TaskResult> runOne(CoordinatorTask& task, core::db::Database* db, CoordinatorTaskContext& context,
                                   ConversionCoordinator& coordinator) {
  if (auto* runnable = dynamic_cast<RunnableCoordinatorTask*>(&task)) return runnable->run(context, coordinator);
  if (auto* dbTask = dynamic_cast<SQLiteDatabaseCoordinatorTask*>(&task)) {
    if (db == nullptr) return nullptr;
    return dbTask->run(*db, context, coordinator);
  }
  return nullptr;
}

// Runs a task that only inserts without a savepoint. When it throws, its rows are deleted again;
// should that not undo all it changed, the transaction ends, so that nothing half-written is
// committed (the caller then takes the tasks written in it for lost).
template <class Body>
auto takingInsertsBack(core::db::Database& db, Body&& body) {
  core::db::InsertedRows inserted(db);
  try {
    return body(db);
  } catch (...) {
    if (db.isInsideTransaction()) {
      bool undone = false;
      try {
        undone = inserted.takeBack();
      } catch (...) {
        undone = false;
      }
      if (!undone) {
        logError("The rows of a failed task could not be deleted again; its transaction is rolled back", __LINE__);
        try {
          db.rollback();
        } catch (...) {
          // Nothing more to try: the connection stays as the failed rollback left it.
        }
      }
    }
    throw;
  }
}

// Runs one task that writes into `db` in a savepoint of its own, so that a failed task leaves nothing;
// a task of one statement needs none (a savepoint costs more than its row), nor one that only
// inserts (its rows are deleted again).
template <class Body>
auto inTaskSavepoint(core::db::Database& db, const CoordinatorTask& task, Body&& body) {
  if (dynamic_cast<const OneStatementTask*>(&task)) return body(db);
  if (dynamic_cast<const InsertOnlyTask*>(&task)) return takingInsertsBack(db, std::forward<Body>(body));
  return db.inSavepoint(std::forward<Body>(body));
}

// Runs one pre-task that the caller claimed, recording its failure; ends its run in every case.
void runClaimedPreTask(ConcurrentCoordinatorTask& task, ConversionCoordinator& coordinator,
                       CoordinatorTaskContext& context, Recorder& recorder, std::atomic<int64_t>& counter,
                       const PhaseTexts& texts) {
  try {
    auto result = task.run(context, coordinator);
    if (result && !result->success()) {
      recorder.addReportedFailure(*result);
    } else {
      counter.fetch_add(1);
    }
  } catch (...) {
    recorder.failure(texts, task, std::current_exception(), __LINE__);
  }
  task.endRun();
}

// The concurrent pre-tasks, at most MAXIMUM_CONCURRENT_TASKS at a time, on a pool that outlives this
// object; every dispatched task is waited for, so none of them outlives the run.
//
// When every pre-task is awaited by a core task (CoordinatorTask::awaitedPreTask), the pre-tasks
// run beside the core tasks rather than all before them: the core thread waits for the one its task
// names, or runs it itself when no worker has taken it yet. The workers then stay at most
// kLookahead tasks ahead of the core tasks, which bounds the results held in memory between the two.
class PreTaskRun {
 public:
  static constexpr int64_t kLookahead = 2048;

  PreTaskRun(ConversionCoordinator& coordinator, CoordinatorTaskContext& context, Recorder& recorder,
             std::atomic<int64_t>& counter, std::vector<std::shared_ptr<ConcurrentCoordinatorTask>> tasks,
             platform::ThreadPool& pool, const PhaseTexts& texts = kPreTexts)
      : coordinator_(coordinator),
        context_(context),
        recorder_(recorder),
        counter_(counter),
        texts_(texts),
        tasks_(std::move(tasks)),
        pool_(pool),
        semaphore_(ConversionCoordinator::MAXIMUM_CONCURRENT_TASKS) {}

  // One name for the pre-tasks' workers, whichever run makes them.
  static constexpr const char* kPoolLabel = "com.tremoline.concurrentTasks";

  static platform::ThreadPool makePool() {
    return platform::ThreadPool(kPoolLabel, ConversionCoordinator::MAXIMUM_CONCURRENT_TASKS);
  }

  ~PreTaskRun() { finish(); }
  PreTaskRun(const PreTaskRun&) = delete;
  PreTaskRun& operator=(const PreTaskRun&) = delete;

  // True when each pre-task is named by one of the core tasks.
  static bool overlapsCore(const std::vector<std::shared_ptr<ConcurrentCoordinatorTask>>& preTasks,
                           const std::vector<std::shared_ptr<CoordinatorTask>>& coreTasks) {
    if (preTasks.empty()) return false;
    std::unordered_set<const CoordinatorTask*> awaited;
    for (const auto& task : coreTasks) {
      if (const auto* pre = task ? task->awaitedPreTask() : nullptr) awaited.insert(pre);
    }
    return std::all_of(preTasks.begin(), preTasks.end(),
                       [&](const auto& task) { return awaited.count(task.get()) != 0; });
  }

  // Every pre-task, before anything else runs. False when the run was cancelled.
  bool runAll(const std::function<void(int64_t)>& publish) {
    const bool whole = dispatch(publish);
    group_.wait();
    return whole;
  }

  // Starts the pre-tasks on the workers and returns at once. The workers take the tasks in order
  // themselves: handed out one at a time by a thread of their own, they waited for that thread
  // whenever the machine was busy, and the core thread for them.
  void start() {
    bounded_ = true;
    for (int w = 0; w < ConversionCoordinator::MAXIMUM_CONCURRENT_TASKS; ++w) {
      try {
        pool_.async(group_, [this] { take(); });
      } catch (...) {
        // A pre-task no worker took is run by the core task that names it.
        break;
      }
    }
  }

  // Called by the core thread before a task that names `task` runs.
  void await(ConcurrentCoordinatorTask& task) {
    if (task.claimRun()) {
      // Still one of the pre-tasks that may run at once.
      semaphore_.acquire();
      runClaimedPreTask(task, coordinator_, context_, recorder_, counter_, texts_);
      semaphore_.release();
    } else {
      task.awaitRun();
    }
    std::lock_guard lock(mutex_);
    ++consumed_;
    wake_.notify_all();
  }

  // After the core tasks: whatever is left runs to its end.
  void finish() {
    releaseLookahead();
    group_.wait();
  }

 private:
  void releaseLookahead() {
    std::lock_guard lock(mutex_);
    bounded_ = false;
    wake_.notify_all();
  }

  // One worker's share of a started run: the next task not taken yet, until none is left.
  void take() {
    for (size_t k = next_.fetch_add(1); k < tasks_.size(); k = next_.fetch_add(1)) {
      if (coordinator_.isCancelled()) return;
      // Let go here once run: what a task prepared stays only as long as the task that awaits it.
      const auto pointer = std::move(tasks_[k]);
      if (!pointer) continue;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return !bounded_ || static_cast<int64_t>(k) - consumed_ < kLookahead; });
      }
      semaphore_.acquire();
      if (!pointer->claimRun()) {
        // The core thread took it first.
        semaphore_.release();
        continue;
      }
      runClaimedPreTask(*pointer, coordinator_, context_, recorder_, counter_, texts_);
      semaphore_.release();
    }
  }

  bool dispatch(const std::function<void(int64_t)>& publish) {
    int64_t dispatched = 0;
    for (auto& slot : tasks_) {
      if (coordinator_.isCancelled()) return false;
      // Let go here once run: what a task prepared stays only as long as the task that awaits it.
      const auto pointer = std::move(slot);
      auto* task = pointer.get();
      if (!task) continue;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return !bounded_ || dispatched - consumed_ < kLookahead; });
      }
      ++dispatched;
      if (publish) publish(counter_.load());
      semaphore_.acquire();
      if (!task->claimRun()) {
        // The core thread took it first.
        semaphore_.release();
        continue;
      }
      try {
        pool_.async(group_, [this, pointer] {
          runClaimedPreTask(*pointer, coordinator_, context_, recorder_, counter_, texts_);
          semaphore_.release();
        });
      } catch (...) {
        // No worker could be had: a claimed task still runs, here.
        runClaimedPreTask(*task, coordinator_, context_, recorder_, counter_, texts_);
        semaphore_.release();
      }
    }
    return true;
  }

  ConversionCoordinator& coordinator_;
  CoordinatorTaskContext& context_;
  Recorder& recorder_;
  std::atomic<int64_t>& counter_;
  const PhaseTexts& texts_;
  // Only the dispatching thread touches it, or, once started, the worker that took a slot's index.
  std::vector<std::shared_ptr<ConcurrentCoordinatorTask>> tasks_;
  std::atomic<size_t> next_{0};
  platform::ThreadPool& pool_;
  std::counting_semaphore<ConversionCoordinator::MAXIMUM_CONCURRENT_TASKS> semaphore_;
  platform::TaskGroup group_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool bounded_ = false;
  int64_t consumed_ = 0;
};

// Lets a fed run's writer queue its parts, each run by `runQueued` before the writer plans the
// next. A part that cannot be planned ends the run as an error: its photos would be missing
// without a word.
void feedParts(const CoreTaskFeed& feed, const std::function<bool()>& runQueued) {
  try {
    feed(runQueued);
  } catch (const CatalogCreatorError&) {
    throw;
  } catch (const std::exception& e) {
    const std::string text = "Failed to prepare the next part of the conversion: " + localizedDescriptionOf(e);
    logError(text, __LINE__);
    throw CatalogCreatorError::cannotRunCreationSequence(text);
  }
}

// Runs the concurrent pre-tasks before anything else (the file-based creators' order). Returns
// false when the run was cancelled.
bool runPreTasks(ConversionCoordinator& coordinator, CoordinatorTaskContext& context, Recorder& recorder,
                 std::atomic<int64_t>& counter, std::vector<std::shared_ptr<ConcurrentCoordinatorTask>> tasks,
                 const std::function<void(int64_t)>& publish) {
  auto pool = PreTaskRun::makePool();
  PreTaskRun run(coordinator, context, recorder, counter, std::move(tasks), pool, kFilePreTexts);
  return run.runAll(publish);
}

}  // namespace

void ConversionCoordinator::runAllTasks(DatabaseCatalogCreator& creator, CoordinatorTaskContext& context,
                                        const std::function<void(const CatalogCreationState&)>& stateObservable,
                                        CatalogCreatorResult& creatorResult) {
  CreatorDatabases databases;
  try {
    databases = creator.openDatabases();
  } catch (const std::exception& e) {
    const std::string text = "Failed to open database because of error " + localizedDescriptionOf(e);
    logError(text, __LINE__);
    throw CatalogCreatorError::cannotRunCreationSequence(text);
  }
  if (!databases.main) {
    const std::string text = "Failed to open database because of unknonwn error";
    logError(text, __LINE__);
    throw CatalogCreatorError::cannotRunCreationSequence(text);
  }
  auto& main = *databases.main;
  Recorder recorder(creatorResult, *this);
  // Writers report a failed write in their own words: a database of the destination that ran out
  // of room stops the run at once all the same, naming the cause.
  const auto fullMark = core::db::fullDatabaseMark();
  const auto stopIfFull = [&] {
    if (core::db::fullDatabaseMark() == fullMark) return;
    for (const auto& file : core::db::databasesFullSince(fullMark)) {
      if (isInsideDestination(file)) {
        noteOutOfSpace(databaseFullMessage(file));
        return;
      }
    }
  };
  // However the run ends, a photo whose copy never arrived is not counted.
  struct TakeBack {
    ConversionCoordinator& coordinator;
    CatalogCreatorResult& result;
    ~TakeBack() {
      try {
        coordinator.takeBackUnarrivedCounts(result);
      } catch (...) {
        logError("Failed to take back the counts of copies that did not arrive", __LINE__);
      }
    }
  } takeBack{*this, creatorResult};

  // A fed run's later parts add to the total as they are queued.
  int64_t total = static_cast<int64_t>(concurrentPreTasks_.size() + coreTasks_.size() + countOfTasks(postTasks_) +
                                       countOfTasks(postFileTasks_));
  std::atomic<int64_t> counter{0};
  const auto publish = [&](const std::string& message, double progress) {
    CatalogCreationState state;
    state.message = message;
    state.mainProgress = clamped(progress);
    if (stateObservable) stateObservable(state);
  };
  const auto feed = std::exchange(coreTaskFeed_, {});
  auto partProgress = std::exchange(partProgress_, {});
  if (!feed) partProgress = {};
  const auto& databaseStep = creator.databaseOperationsStep();
  const auto& fileStep = creator.fileOperationsStep();
  // The part being run: where the counter stood when it started, and its number of tasks.
  int64_t partStart = 0;
  int64_t partSize = 0;
  const auto corePhaseProgress = [&] {
    if (!partProgress) return databaseStep.overallProgress(fraction(counter.load(), total));
    return partProgress(clamped(fraction(counter.load() - partStart, partSize)));
  };

  // A cancelled run still closes the destination and says what it left behind.
  const auto finishCancelled = [&] {
    try {
      creator.closeDatabases();
    } catch (const std::exception& e) {
      logError("Failed to close the databases of a cancelled conversion: " + localizedDescriptionOf(e), __LINE__);
    }
    const std::string where = creator.outputCatalogURL().value_or("?");
    recorder.addPlainIssue(CatalogCreatorIssueCategory::taskError,
                           CatalogCreatorIssueSubCategory::message(fillFormat(
                               localized("Converter.CancelledPartialDestination",
                                         "The conversion was cancelled; an incomplete destination was left at %@"),
                               {where})),
                           CatalogObjectProxy::named(CatalogObjectProxy::Case::library, where));
  };

  // Pre-tasks: all of them first, or beside the core tasks when each is awaited by one. A fed run
  // does so for each part: the part's pre-tasks with its core tasks.
  // One pool for every part of a fed run: workers made and joined for each part held up the start
  // of its preparations, and a thread's end flushes what its allocator kept for it.
  std::optional<platform::ThreadPool> prePool;
  std::optional<PreTaskRun> preTasks;
  bool preTasksBesideCore = false;
  const auto startPreTasks = [&] {
    logInfo("Coordinator - Running all Concurrent Pre Tasks (" + std::to_string(concurrentPreTasks_.size()) + ")",
            __LINE__);
    // The runner takes each list from the coordinator as its phase starts and lets every task go once
    // it ran: what a task holds for its rows is not kept to the end of the run.
    preTasksBesideCore = PreTaskRun::overlapsCore(concurrentPreTasks_, coreTasks_);
    preTasks.reset();
    if (!prePool) prePool.emplace(PreTaskRun::kPoolLabel, MAXIMUM_CONCURRENT_TASKS);
    preTasks.emplace(*this, context, recorder, counter, std::exchange(concurrentPreTasks_, {}), *prePool);
    if (preTasksBesideCore) {
      preTasks->start();
      return true;
    }
    return preTasks->runAll([&](int64_t) { publish(PREPARING_DB_MESSAGE, corePhaseProgress()); });
  };
  const auto awaitPreTask = [&](const CoordinatorTask& task) {
    if (!preTasksBesideCore) return;
    if (auto* pre = task.awaitedPreTask()) preTasks->await(*pre);
  };

  // Between a fed run's parts the writer plans the next one while the workers stand idle: the
  // pre-tasks it queues that may start at once run as they come, on the same workers. A part waits
  // for them at its end, and they count as its own.
  platform::TaskGroup earlyPreTasks;
  std::atomic<int64_t> earlyCounter{0};
  const auto startEarly = [&] {
    if (!prePool) return;
    startQueuedPreTask_ = [&](const std::shared_ptr<ConcurrentCoordinatorTask>& task) {
      try {
        prePool->async(earlyPreTasks, [&, task] {
          // Taken already by the part's own run, or by the core task that awaits it.
          if (isCancelled() || !task->claimRun()) return;
          runClaimedPreTask(*task, *this, context, recorder, earlyCounter, kPreTexts);
        });
      } catch (...) {
        // No worker could be had: the part's own run takes the task.
      }
    };
  };
  const auto countEarly = [&] { counter.fetch_add(earlyCounter.exchange(0)); };
  // However the run ends, no early task outlives what it refers to.
  struct EarlyPreTasksEnd {
    std::function<void(const std::shared_ptr<ConcurrentCoordinatorTask>&)>& start;
    platform::TaskGroup& group;
    ~EarlyPreTasksEnd() {
      start = nullptr;
      group.wait();
    }
  } earlyPreTasksEnd{startQueuedPreTask_, earlyPreTasks};

  // Core tasks. Committing each one alone wrote the same index pages to the log again and again, so
  // consecutive database tasks share one write (and one on the secondary database), each
  // task in a savepoint of its own: a failed task still leaves no rows and becomes an issue. Results
  // are counted only once their write is committed; if that commit fails, every task of the group is
  // an issue. Runnable tasks run between groups, outside any transaction, as before.
  const auto publishCore = [&] { publish(WRITING_DB_MESSAGE, corePhaseProgress()); };
  // Runs the database tasks from list[next] up to the next runnable task or list[end].
  const auto runDatabaseGroup = [&](std::vector<std::shared_ptr<CoordinatorTask>>& list, size_t& next, size_t end) {
    const size_t first = next;
    // However the group ends, its tasks are done with.
    struct Release {
      std::vector<std::shared_ptr<CoordinatorTask>>& list;
      size_t first;
      const size_t& next;
      ~Release() {
        for (size_t i = first; i < next && i < list.size(); ++i) list[i].reset();
      }
    } release{list, first, next};
    std::vector<std::pair<CoordinatorTask*, std::unique_ptr<TaskResult>>> committed;
    std::vector<CoordinatorTask*> written;
    const auto body = [&](core::db::Database& db, core::db::Database* secondary,
                          std::optional<core::db::Transaction>& secondaryWrite) {
      for (; next < end; ++next) {
        stopIfFull();
        if (isCancelled()) break;
        auto* task = list[next].get();
        if (dynamic_cast<RunnableCoordinatorTask*>(task)) break;
        auto* dbTask = dynamic_cast<SQLiteDatabaseCoordinatorTask*>(task);
        if (!dbTask) {
          counter.fetch_add(1);
          continue;
        }
        awaitPreTask(*task);
        publishCore();
        try {
          std::vector<std::unique_ptr<TaskResult>> results;
          // Follow-ups on the secondary database are taken back with the task through its savepoint.
          const auto savepointTask = [&](core::db::Database& target, auto&& body) {
            if (secondary) return target.inSavepoint(body);
            return inTaskSavepoint(target, *task, body);
          };
          savepointTask(db, [&](core::db::Database& d) {
            auto r = dbTask->run(d, context, *this);
            if (!r) return;
            if (r->success()) {
              auto followUps = dbTask->secondaryDatabaseTasks(*this);
              if (followUps && secondary) {
                if (!secondaryWrite) secondaryWrite.emplace(*secondary, core::db::TransactionKind::immediate);
                // A failing follow-up rolls back its savepoint and, through the thrown error, this task.
                secondary->inSavepoint([&](core::db::Database& s) {
                  for (const auto& followUp : *followUps) {
                    if (!followUp) continue;
                    if (auto fr = runOne(*followUp, &s, context, *this)) results.push_back(std::move(fr));
                  }
                });
              }
            }
            results.insert(results.begin(), std::move(r));
          });
          for (auto& r : results) committed.emplace_back(task, std::move(r));
          written.push_back(task);
        } catch (...) {
          recorder.failure(kCoreTexts, *task, std::current_exception(), __LINE__);
          task->discardWrittenFiles();
          // SQLite ends the whole transaction on some errors (a full disk, an I/O error); the
          // group's earlier work is then gone and must not be reported as written.
          if (!db.isInsideTransaction() || (secondaryWrite && !secondary->isInsideTransaction())) {
            counter.fetch_add(1);
            ++next;
            throw core::db::DatabaseError(core::db::ResultCode::abort,
                                          "the transaction was rolled back by an error of its own");
          }
        }
        counter.fetch_add(1);
      }
      if (secondaryWrite) secondaryWrite->commit();
    };
    try {
      main.write([&](core::db::Database& db) {
        std::optional<core::db::Transaction> secondaryWrite;
        if (databases.secondary) {
          databases.secondary->writeWithoutTransaction(
              [&](core::db::Database& secondary) { body(db, &secondary, secondaryWrite); });
        } else {
          body(db, nullptr, secondaryWrite);
        }
      });
    } catch (...) {
      for (auto* task : written) {
        recorder.failure(kCoreTexts, *task, std::current_exception(), __LINE__);
        task->discardWrittenFiles();
      }
      return;
    }
    for (auto* task : written) task->rowsSaved();
    for (const auto& [task, r] : committed) countResult(creatorResult, *r, task);
    stopIfFull();
  };
  int64_t coreCount = 0;
  bool firstPart = true;
  bool stopped = false;
  // Runs the pre- and core tasks queued so far; false once the run is cancelled.
  const std::function<bool()> runQueued = [&]() -> bool {
    if (stopped) return false;
    // The first part is in the total already; a fed part adds to it as it starts.
    partSize = static_cast<int64_t>(concurrentPreTasks_.size() + coreTasks_.size());
    partStart = counter.load();
    startQueuedPreTask_ = nullptr;
    countEarly();
    if (!std::exchange(firstPart, false)) total += partSize;
    if (!startPreTasks()) {
      stopped = true;
      return false;
    }
    // Core tasks that await no pre-task come after every pre-task, those started early too.
    if (!preTasksBesideCore) earlyPreTasks.wait();
    auto coreList = std::exchange(coreTasks_, {});
    logInfo("Coordinator - Running all DB Tasks (" + std::to_string(coreList.size()) + ")", __LINE__);
    coreCount += static_cast<int64_t>(coreList.size());
    size_t next = 0;
    while (next < coreList.size() && !isCancelled()) {
      auto* runnable = dynamic_cast<RunnableCoordinatorTask*>(coreList[next].get());
      if (!runnable) {
        runDatabaseGroup(coreList, next, std::min(coreList.size(), next + kCommitGroupSize));
        continue;
      }
      awaitPreTask(*runnable);
      publishCore();
      try {
        if (auto r = runnable->run(context, *this)) countResult(creatorResult, *r, runnable);
      } catch (...) {
        recorder.failure(kCoreTexts, *coreList[next], std::current_exception(), __LINE__);
      }
      coreList[next].reset();
      stopIfFull();
      counter.fetch_add(1);
      ++next;
    }
    preTasks->finish();
    earlyPreTasks.wait();
    countEarly();
    stopped = isCancelled();
    if (feed && !stopped) startEarly();
    return !stopped;
  };
  if (runQueued() && feed) {
    feedParts(feed, runQueued);
    // What the writer queued after its last call.
    runQueued();
  }
  startQueuedPreTask_ = nullptr;
  earlyPreTasks.wait();
  preTasks.reset();
  if (stopped || isCancelled()) {
    finishCancelled();
    return;
  }

  // Post and post-file tasks: one write per chunk, a savepoint per task, so a failed task leaves nothing behind.
  // When an error makes SQLite end the chunk's transaction, the tasks already written in it are lost
  // and become issues, and the rest of the chunk runs in a new write: nothing runs outside a transaction.
  const auto runChunks = [&](std::vector<std::shared_ptr<CoordinatorTask>> list, const PhaseTexts& texts,
                             const std::function<void()>& publishNext, const char* sequenceLog,
                             const char* sequenceName) {
    for (size_t start = 0; start < list.size(); start += TASK_CHUNK_SIZE) {
      // Deferred entries become their tasks as their chunk comes: the chunks are those of the list
      // made whole. What ran before is dropped first, so that a long list is not moved each time.
      for (size_t at = start; at < std::min(list.size(), start + TASK_CHUNK_SIZE);) {
        if (!dynamic_cast<DeferredCoordinatorTasks*>(list[at].get())) {
          ++at;
          continue;
        }
        list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(start));
        at -= start;
        start = 0;
        makeDeferredTasksAt(list, at);
      }
      // Taken out of the list: a chunk's tasks go once it is written.
      const auto end = list.begin() + static_cast<std::ptrdiff_t>(std::min(list.size(), start + TASK_CHUNK_SIZE));
      const std::vector<std::shared_ptr<CoordinatorTask>> chunk(
          std::make_move_iterator(list.begin() + static_cast<std::ptrdiff_t>(start)), std::make_move_iterator(end));
      size_t next = 0;
      while (next < chunk.size()) {
        if (isCancelled()) return;
        std::vector<std::pair<CoordinatorTask*, std::unique_ptr<TaskResult>>> committed;
        std::vector<CoordinatorTask*> written;
        bool transactionLost = false;
        const size_t first = next;
        try {
          main.write([&](core::db::Database& db) {
            for (; next < chunk.size(); ++next) {
              if (isCancelled()) break;
              const auto& task = chunk[next];
              publishNext();
              stopIfFull();
              if (isCancelled()) break;
              try {
                auto r = inTaskSavepoint(db, *task,
                                         [&](core::db::Database& d) { return runOne(*task, &d, context, *this); });
                if (r) committed.emplace_back(task.get(), std::move(r));
                written.push_back(task.get());
              } catch (...) {
                recorder.failure(texts, *task, std::current_exception(), __LINE__);
                if (!db.isInsideTransaction()) {
                  counter.fetch_add(1);
                  ++next;
                  transactionLost = true;
                  throw core::db::DatabaseError(core::db::ResultCode::abort,
                                                "the transaction was rolled back by an error of its own");
                }
              }
              counter.fetch_add(1);
            }
          });
        } catch (const std::exception& e) {
          if (transactionLost) {
            for (auto* task : written) recorder.failure(texts, *task, std::current_exception(), __LINE__);
            continue;
          }
          // The chunk's commit failed: the rows of every task written in it are lost, each named.
          for (auto* task : written) recorder.failure(texts, *task, std::current_exception(), __LINE__);
          logError(std::string(sequenceLog) + localizedDescriptionOf(e), __LINE__);
          recorder.addIssue(sequenceName, localizedDescriptionOf(e));
          // Found the disk full: every later write would fail alike.
          if (const auto* db = dynamic_cast<const core::db::DatabaseError*>(&e);
              db && db->code() == core::db::ResultCode::full) {
            noteOutOfSpace(databaseFullMessage(db->fileName()));
            return;
          }
          // A write that failed before its first task names that task and goes on past it.
          if (next == first && next < chunk.size()) {
            recorder.failure(texts, *chunk[next], std::current_exception(), __LINE__);
            counter.fetch_add(1);
            ++next;
          }
          continue;
        }
        for (auto* task : written) task->rowsSaved();
        for (const auto& [task, r] : committed) countResult(creatorResult, *r, task);
      }
    }
  };

  auto postList = std::exchange(postTasks_, {});
  logInfo("Coordinator - Running all DB Post Tasks (" + std::to_string(countOfTasks(postList)) + ")", __LINE__);
  counter.store(0);
  // After a fed run's parts, whose progress was the writer's, the post tasks have the rest of the range.
  const int64_t postCount = static_cast<int64_t>(countOfTasks(postList));
  const auto postProgress = [&] {
    if (partProgress) return databaseStep.overallProgress(fraction(counter.load(), postCount));
    return databaseStep.overallProgress(fraction(coreCount + counter.load(), total));
  };
  runChunks(
      std::move(postList), kPostTexts, [&] { publish(POST_TASKS_MESSAGE, postProgress()); },
      "Unexpected error in Post-DB Task sequence: ", "Post-DB Task sequence");
  if (isCancelled()) {
    finishCancelled();
    return;
  }

  // File tasks outside any transaction, in order; those that touch files of their own only run
  // beside each other on a few workers (thumbnails and property lists are decoded and written in
  // parallel), every other one alone.
  auto fileList = std::exchange(fileTasks_, {});
  // Deferred entries count as the tasks they stand for, and become them as the run reaches them.
  const size_t fileCount = countOfTasks(fileList);
  logInfo("Coordinator - Running all File Tasks (" + std::to_string(fileCount) + ")", __LINE__);
  const int64_t fileTotal = static_cast<int64_t>(fileCount + countOfTasks(postFileTasks_));
  // The tasks of the list that ran and were dropped with the entries before a deferred one.
  size_t fileDone = 0;
  {
    // The writer's database work that may run beside the files, in a transaction it makes itself
    // (it may count its work done only once that commits); what fails there is left for the
    // writer's own finishing, which does the same work again.
    std::thread besideFiles;
    if (auto work = creator.databaseWorkBesideFiles()) {
      besideFiles = std::thread([&main, work = std::move(work)] {
        try {
          main.writeWithoutTransaction([&](core::db::Database& db) { work(db); });
        } catch (const std::exception& e) {
          logError("Database work beside the file tasks failed: " + localizedDescriptionOf(e), __LINE__);
        } catch (...) {
          logError("Database work beside the file tasks failed", __LINE__);
        }
      });
    }
    struct Join {
      std::thread& thread;
      ~Join() {
        if (thread.joinable()) thread.join();
      }
    } joinBesideFiles{besideFiles};
    constexpr int kFileWorkers = MAXIMUM_CONCURRENT_TASKS;
    std::optional<platform::ThreadPool> filePool;
    const auto runFileTask = [&](FileBasedCoordinatorTask& task) {
      try {
        if (auto r = task.run(context, *this)) {
          recorder.change([&](CatalogCreatorResult& result) { countResult(result, *r, &task); });
        }
      } catch (...) {
        recorder.failure(kFileTexts, task, std::current_exception(), __LINE__);
      }
    };
    const auto publishFile = [&](size_t i) {
      publish(fillFormat(COPYING_FILES_MESSAGE,
                         {static_cast<long long>(fileDone + i + 1), static_cast<long long>(fileCount)}),
              fileStep.overallProgress(fraction(static_cast<int64_t>(fileDone + i), fileTotal)));
    };
    // A run of tasks that may run beside each other: the workers take them in order themselves,
    // so none waits for this thread to hand it the next one; this thread publishes their progress,
    // each task's in turn, as they are taken. The group's own count says when the workers are done,
    // however a worker ended.
    const auto runBeside = [&](size_t first, size_t last) {
      std::atomic<size_t> next{first};
      const auto work = [&] {
        for (size_t k = next.fetch_add(1); k < last; k = next.fetch_add(1)) {
          if (isCancelled()) break;
          const auto task = std::move(fileList[k]);
          runFileTask(*task);
        }
      };
      platform::TaskGroup group;
      const size_t workers = std::min<size_t>(kFileWorkers, last - first);
      if (!filePool) filePool.emplace("com.tremoline.fileTasks", kFileWorkers);
      for (size_t w = 0; w < workers; ++w) {
        try {
          filePool->async(group, work);
        } catch (...) {
          // No worker could be had: those that started, or this thread, take the tasks.
          break;
        }
      }
      size_t published = first;
      for (bool done = false; !done;) {
        done = group.waitFor(std::chrono::milliseconds(10));
        const size_t taken = std::min(next.load(), last);
        for (; published < taken && !isCancelled(); ++published) publishFile(published);
        stopIfFull();
      }
      // What no worker took (none could be had, or a worker's task threw past its recording) is
      // run here.
      for (size_t k = next.fetch_add(1); k < last && !isCancelled(); k = next.fetch_add(1)) {
        const auto task = std::move(fileList[k]);
        publishFile(k);
        runFileTask(*task);
        stopIfFull();
      }
    };
    for (size_t i = 0; i < fileList.size();) {
      if (isCancelled()) break;
      if (dynamic_cast<DeferredCoordinatorTasks*>(fileList[i].get())) {
        fileList.erase(fileList.begin(), fileList.begin() + static_cast<std::ptrdiff_t>(i));
        fileDone += i;
        i = 0;
        makeDeferredTasksAt(fileList, 0);
        continue;
      }
      if (!fileList[i]->runsBesideOthers()) {
        const auto task = std::move(fileList[i]);
        publishFile(i);
        runFileTask(*task);
        stopIfFull();
        ++i;
        continue;
      }
      // Made before the workers start: they take the tasks from the list by their place.
      size_t last = i + 1;
      while (last < fileList.size()) {
        // What came in its place is looked at again.
        if (makeDeferredTasksAt(fileList, last)) continue;
        if (!fileList[last]->runsBesideOthers()) break;
        ++last;
      }
      runBeside(i, last);
      i = last;
    }
    stopIfFull();
  }
  if (isCancelled()) {
    finishCancelled();
    return;
  }

  auto postFileList = std::exchange(postFileTasks_, {});
  logInfo("Coordinator - Running all  Post File Tasks (" + std::to_string(countOfTasks(postFileList)) + ")",
          __LINE__);
  counter.store(static_cast<int64_t>(fileCount));
  runChunks(
      std::move(postFileList), kPostFileTexts,
      [&] {
        publish(fillFormat(POST_TASKS_MESSAGE,
                           {static_cast<long long>(counter.load() + 1), static_cast<long long>(fileTotal)}),
                fileStep.overallProgress(fraction(counter.load(), fileTotal)));
      },
      "Unexpected error in File Post-DB Task sequence: ", "Post-DB FIle Task sequence");

  if (isCancelled()) {
    finishCancelled();
    return;
  }
  creator.closeDatabases();
}

void ConversionCoordinator::runAllTasks(FileBasedCatalogCreator& /*creator*/, CoordinatorTaskContext& context,
                                        const std::function<void(const CatalogCreationState&)>& stateObservable,
                                        CatalogCreatorResult& creatorResult) {
  Recorder recorder(creatorResult, *this);
  int64_t total = static_cast<int64_t>(concurrentPreTasks_.size() + coreTasks_.size() + countOfTasks(postTasks_) +
                                       countOfTasks(postFileTasks_));
  std::atomic<int64_t> counter{0};
  const auto publish = [&](const std::string& message, double progress) {
    CatalogCreationState state;
    state.message = message;
    state.mainProgress = clamped(progress);
    if (stateObservable) stateObservable(state);
  };
  const auto runLogged = [&](CoordinatorTask& task, const char* label) {
    try {
      auto r = runOne(task, nullptr, context, *this);
      // No write holds what it did: it is saved as it ran.
      task.rowsSaved();
      if (r) countResult(creatorResult, *r, &task);
    } catch (const std::exception& e) {
      logError(std::string(label) + task.description(), __LINE__);
      logError(descriptionOf(e), __LINE__);
      recorder.addIssue(task.description(), localizedDescriptionOf(e), failedTaskItem(task));
    } catch (...) {
      logError(std::string(label) + task.description(), __LINE__);
      recorder.addIssue(task.description(), "unknown error");
    }
  };

  // As for a database writer: each list is taken as its phase starts, each task let go once it ran;
  // a fed run runs each part's pre-tasks, then its core tasks.
  const auto feed = std::exchange(coreTaskFeed_, {});
  auto partProgress = std::exchange(partProgress_, {});
  if (!feed) partProgress = {};
  const std::string warmingUp = localized("FileExport.WarmingUp");
  const std::string writing = localized("FileExport.Writing");
  int64_t done = 0;
  int64_t partSize = 0;
  // `doneSoFar` counts the tasks of the parts run before, `inPart` those of this one.
  const auto coreProgress = [&](int64_t doneSoFar, int64_t inPart) {
    if (!partProgress) return 0.4 + 0.1 * fraction(doneSoFar + inPart, total);
    return partProgress(clamped(fraction(inPart, partSize)));
  };
  bool firstPart = true;
  bool stopped = false;
  const std::function<bool()> runQueued = [&]() -> bool {
    if (stopped) return false;
    partSize = static_cast<int64_t>(concurrentPreTasks_.size() + coreTasks_.size());
    if (!std::exchange(firstPart, false)) total += partSize;
    const int64_t preCount = static_cast<int64_t>(concurrentPreTasks_.size());
    const int64_t counterBefore = counter.load();
    if (!runPreTasks(*this, context, recorder, counter, std::exchange(concurrentPreTasks_, {}), [&](int64_t finished) {
          // The counter counts the pre-tasks of every part.
          publish(warmingUp,
                  partProgress ? coreProgress(0, finished - counterBefore) : 0.4 + 0.1 * fraction(finished, total));
        })) {
      stopped = true;
      return false;
    }
    auto coreList = std::exchange(coreTasks_, {});
    logInfo("Coordinator - Running all Core Tasks (" + std::to_string(coreList.size()) + ")", __LINE__);
    for (size_t i = 0; i < coreList.size(); ++i) {
      if (isCancelled()) {
        stopped = true;
        return false;
      }
      publish(writing, coreProgress(done, preCount + static_cast<int64_t>(i)));
      runLogged(*coreList[i], "Error in run for task ");
      coreList[i].reset();
    }
    done += preCount + static_cast<int64_t>(coreList.size());
    return true;
  };
  if (runQueued() && feed) {
    try {
      feedParts(feed, runQueued);
    } catch (const std::exception& e) {
      // This runner never throws: the part that could not be planned is an issue of the run.
      recorder.addIssue("Core Task sequence", localizedDescriptionOf(e));
      return;
    }
    runQueued();
  }
  if (stopped) return;

  auto postList = std::exchange(postTasks_, {});
  makeDeferredTasks(postList);
  logInfo("Coordinator - Running all  Post Tasks (" + std::to_string(postList.size()) + ")", __LINE__);
  const std::string wrappingUp = localized("FileExport.WrappingUp");
  for (size_t i = 0; i < postList.size(); ++i) {
    if (isCancelled()) return;
    publish(wrappingUp, partProgress
                            ? 0.4 + 0.1 * fraction(static_cast<int64_t>(i), static_cast<int64_t>(postList.size()))
                            : 0.4 + 0.1 * fraction(static_cast<int64_t>(i) + done, total));
    runLogged(*postList[i], "Error in run for post task ");
    postList[i].reset();
  }

  auto fileList = std::exchange(fileTasks_, {});
  makeDeferredTasks(fileList);
  logInfo("Coordinator - Running all File Tasks (" + std::to_string(fileList.size()) + ")", __LINE__);
  const std::string copying = localized("FileExport.CopyingFiles");
  for (size_t i = 0; i < fileList.size(); ++i) {
    if (isCancelled()) return;
    publish(fillFormat(copying, {static_cast<long long>(i + 1), static_cast<long long>(fileList.size())}),
            0.5 + 0.5 * fraction(static_cast<int64_t>(i), static_cast<int64_t>(fileList.size())));
    runLogged(*fileList[i], "Error in run for file task ");
    fileList[i].reset();
  }

  auto postFileList = std::exchange(postFileTasks_, {});
  makeDeferredTasks(postFileList);
  logInfo("Coordinator - Running all  Post File Tasks (" + std::to_string(postFileList.size()) + ")", __LINE__);
  for (auto& task : postFileList) {
    if (isCancelled()) return;
    // The file phase ended near 1; the wrapping-up tasks stay there rather than fall back.
    publish(wrappingUp, 1.0);
    runLogged(*task, "Error in run for postfile task ");
    task.reset();
  }
}

}  // namespace tremoline::kit
