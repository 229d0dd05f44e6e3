// The task runner driven through the test creator: phases, routing, transactions, follow-ups,
// cancellation, progress and failures as issues.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "core/db/database.h"
#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/conversion/catalog_creator_result.h"
#include "kit/conversion/file_tasks.h"
#include "kit/conversion/insert_only_task.h"
#include "kit/conversion/one_statement_task.h"
#include "support/kit/engine/engine_fake_reader.h"
#include "support/kit/engine/engine_fixtures.h"
#include "support/kit/kit_log_lines.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using testing::ExportRecord;
using testing::FakeReader;
using testing::makeFakeCatalog;
using testing::TempFolder;
using testing::TestCreator;

// The order in which tasks ran, shared by every task of one test.
struct RunLog {
  // Guards names, since pre-tasks and file tasks that run beside others may add from several
  // threads at once. A test that looks at names from a feed while pre-tasks may still be running
  // has to take this lock itself; once the export has returned, the tests read names without it.
  std::mutex mutex;
  std::vector<std::string> names;
  void add(const std::string& name) {
    std::lock_guard lock(mutex);
    names.push_back(name);
  }
};

// Inserts one row; optionally throws after writing it, so the runner must undo that row.
class InsertTask : public SQLiteDatabaseCoordinatorTask {
 public:
  // The two flags pick which kind of error run throws after its insert. If both are set,
  // failedToRun wins because run checks it first. The public members file_ and followUps_ are set
  // after construction, before the task is queued.
  InsertTask(RunLog& log, std::string name, bool throwsAfterWrite = false, bool failedToRun = false)
      : log_(log), name_(std::move(name)), throws_(throwsAfterWrite), failedToRun_(failedToRun) {}
  std::string description() const override { return "InsertTask " + name_; }
  // The name is logged before the insert, so a task that fails still shows in the log although its
  // row must not show in the table. The file is written last, after both throws, so a run that
  // throws leaves no file; a file can need removal only when something fails after run has
  // returned.
  std::unique_ptr<TaskResult> run(core::db::Database& db, CoordinatorTaskContext&, ConversionCoordinator&) override {
    log_.add(name_);
    db.execute("INSERT INTO items (name) VALUES (?)", {name_});
    // This error carries its own task name and reason, and the issue takes those instead of
    // description(): a task named c is reported as "Writer c" with "no space for c", not as
    // "InsertTask c".
    if (failedToRun_) throw CatalogCreatorError::failedToRunTask("Writer " + name_, "no space for " + name_);
    if (throws_) throw std::runtime_error("broken " + name_);
    if (!file_.empty()) std::ofstream(file_) << name_;
    // The 1 is what the tests later read back as masterCount().actual, so that count equals the
    // number of these tasks whose rows were kept.
    return std::make_unique<BasicTaskResult>(BasicTaskResult::withCounts(true, 1, 0, 0));
  }
  // A database rollback takes back the row but not a file, so the task has to remove the file
  // itself. Calling this when the file was not written is harmless, because fs::remove reports a
  // missing file by returning false and does not throw.
  void discardWrittenFiles() override {
    if (!file_.empty()) fs::remove(file_);
  }
  // A file written beside the row, as a state file is.
  fs::path file_;
  // No follow-ups is reported as nullopt and not as an empty list. The list is returned as a copy
  // of shared pointers, so the task goes on owning its follow-ups too.
  std::optional<std::vector<std::shared_ptr<CoordinatorTask>>> secondaryDatabaseTasks(ConversionCoordinator&) override {
    if (followUps_.empty()) return std::nullopt;
    return followUps_;
  }
  std::vector<std::shared_ptr<CoordinatorTask>> followUps_;

 private:
  RunLog& log_;
  std::string name_;
  bool throws_;
  bool failedToRun_;
};

// Inserts into the secondary database's table.
class SecondaryInsertTask : public SQLiteDatabaseCoordinatorTask {
 public:
  SecondaryInsertTask(std::string name, bool throws) : name_(std::move(name)), throws_(throws) {}
  std::string description() const override { return "SecondaryInsertTask " + name_; }
  // The throw comes after the insert, so a failing follow-up has a row of its own to be undone as
  // well as those of the follow-ups before it. Success is counted as a keyword and not as a
  // master, which lets a test tell follow-ups from main tasks in the result.
  std::unique_ptr<TaskResult> run(core::db::Database& db, CoordinatorTaskContext&, ConversionCoordinator&) override {
    db.execute("INSERT INTO secondaryItems (name) VALUES (?)", {name_});
    if (throws_) throw std::runtime_error("follow-up " + name_ + " failed");
    return std::make_unique<BasicTaskResult>(BasicTaskResult::withKeywords(1));
  }

 private:
  std::string name_;
  bool throws_;
};

// A task that only records that it ran, of the run form given by its base.
template <class Base>
class NamedTask : public Base {
 public:
  NamedTask(RunLog& log, std::string name, std::function<void(ConversionCoordinator&)> action = {})
      : log_(log), name_(std::move(name)), action_(std::move(action)) {}
  std::string description() const override { return "NamedTask " + name_; }
  // The name goes into the log before the action runs, so an action that throws or cancels still
  // leaves its name. The plain success result adds nothing to the master count. For pre-tasks and
  // beside tasks this runs on worker threads, so whatever the action captures must bear concurrent
  // use.
  std::unique_ptr<TaskResult> run(CoordinatorTaskContext&, ConversionCoordinator& coordinator) override {
    log_.add(name_);
    if (action_) action_(coordinator);
    return std::make_unique<BasicTaskResult>(BasicTaskResult::successResult());
  }

 private:
  RunLog& log_;
  std::string name_;
  std::function<void(ConversionCoordinator&)> action_;
};
using CoreRunnable = NamedTask<RunnableCoordinatorTask>;
using PreTask = NamedTask<ConcurrentCoordinatorTask>;
using FileTask = NamedTask<FileBasedCoordinatorTask>;
// A named file task on a file of its own, which may run beside others.
class NamedBesideTask : public FileTask {
 public:
  using FileTask::FileTask;
  // This answer is the one difference from FileTask. A plain FileTask does not give it and so acts
  // as a barrier between the beside tasks before and after it.
  bool runsBesideOthers() const override { return true; }
};

// Neither runnable nor a database task: skipped, but counted for progress.
class InertTask : public CoordinatorTask {
 public:
  std::string description() const override { return "InertTask"; }
};

// Everything one test needs: a folder, a fake reader, the test creator and its coordinator.
struct Harness {
  // Members are built in this order and destroyed in reverse. The folder comes first because the
  // creator's options are made from it, and because it must outlive the creator and the
  // coordinator that work inside it.
  TempFolder folder;
  std::shared_ptr<FakeReader> reader = std::make_shared<FakeReader>(makeFakeCatalog(2));
  std::shared_ptr<TestCreator> creator = std::make_shared<TestCreator>(testing::testCreatorOptions(folder));
  std::unique_ptr<ConversionCoordinator> coordinator;
  RunLog log;

  // The creator is prepared here, before the coordinator is built on it, so a test only has to
  // queue tasks and run the export. A test of a failing preparation cannot use this harness and
  // builds its own creator.
  Harness() {
    creator->setEntityGenerator(std::make_shared<YOUREntityGenerator>());
    creator->prepare();
    coordinator = std::make_unique<ConversionCoordinator>(reader, creator);
  }
  // Wraps a callable that needs only the coordinator, dropping the context argument. The callable
  // itself is copied, but what it captures by reference is not: locals of the test such as
  // counters and the log must live until the export has returned.
  void tasks(std::function<void(ConversionCoordinator&)> add) {
    creator->setTaskAdder([add](ConversionCoordinator& c, YOURTaskContext&) { add(c); });
  }
  fs::path database() const { return *creator->databaseURL(); }
  // Reads through the database's path and not through a connection of the run, so after an export
  // it tells what was really left in the file. The tables in a secondary database need tableNames
  // with that database's path instead.
  std::vector<std::string> rows(const std::string& table = "items") const {
    return testing::tableNames(database(), table);
  }
};

// Names of the failed tasks in the order the result holds them. Callers sort the list where a lost
// transaction adds issues for earlier tasks, since the order is then not part of what they check.
std::vector<std::string> issueNames(const CatalogCreatorResult& result) {
  std::vector<std::string> names;
  for (const auto& object :
       result.issueObjects(CatalogCreatorIssueCategory::taskError, CatalogCreatorIssueSubCategory::taskFailed())) {
    names.push_back(object.name);
  }
  return names;
}

// The type asked for does not settle the list alone; the task's run form counts too. Asked for as
// a pre-task, a concurrent task lands in the pre list, a file task in the file list, and a plain
// runnable in the core list, since it has no form that could run beside others.
TEST(TaskRunner, AddTaskRoutesByTypeAndRunForm) {
  RunLog log;
  struct Case {
    std::shared_ptr<CoordinatorTask> task;
    CoordinatorTaskType type;
    // The list that should hold the task, spelled with the same words the loop below uses for the
    // list it finds.
    const char* list;
  };
  const std::vector<Case> cases = {
      {std::make_shared<PreTask>(log, "a"), CoordinatorTaskType::preTask, "pre"},
      {std::make_shared<FileTask>(log, "b"), CoordinatorTaskType::preTask, "file"},
      {std::make_shared<CoreRunnable>(log, "c"), CoordinatorTaskType::preTask, "core"},
      {std::make_shared<FileTask>(log, "d"), CoordinatorTaskType::coreTask, "file"},
      {std::make_shared<InsertTask>(log, "e"), CoordinatorTaskType::coreTask, "core"},
      {std::make_shared<PreTask>(log, "f"), CoordinatorTaskType::postTask, "post"},
      {std::make_shared<FileTask>(log, "g"), CoordinatorTaskType::postFileTask, "postFile"},
  };
  for (const auto& c : cases) {
    // A new coordinator for each case means that at most one task is queued, so the first list
    // found non-empty is the one that took it. The null creator is enough because nothing is run;
    // for the same reason the shared log stays empty.
    ConversionCoordinator coordinator(std::make_shared<FakeReader>(makeFakeCatalog(0)), nullptr);
    coordinator.addTask(c.task, c.type);
    // The lists are asked in turn and "postFile" is what remains when the four others are empty.
    const std::string list = !coordinator.concurrentPreTasks().empty() ? "pre"
                             : !coordinator.fileTasks().empty()        ? "file"
                             : !coordinator.coreTasks().empty()        ? "core"
                             : !coordinator.postTasks().empty()        ? "post"
                                                                       : "postFile";
    EXPECT_EQ(list, c.list) << c.task->description();
  }
}

TEST(TaskRunner, RunsTheFivePhasesInOrder) {
  Harness h;
  h.tasks([&](ConversionCoordinator& c) {
    // The tasks are queued out of phase order, so the order seen in the log can come only from
    // their types. The pre-task is queued fifth and must run first, while core1 and core2 must
    // keep their order although three other tasks are queued between them.
    c.addTask(std::make_shared<InsertTask>(h.log, "core1"), CoordinatorTaskType::coreTask);
    c.addTask(std::make_shared<FileTask>(h.log, "file1"), CoordinatorTaskType::coreTask);
    c.addTask(std::make_shared<InsertTask>(h.log, "post1"), CoordinatorTaskType::postTask);
    c.addTask(std::make_shared<InsertTask>(h.log, "postFile1"), CoordinatorTaskType::postFileTask);
    c.addTask(std::make_shared<PreTask>(h.log, "pre1"), CoordinatorTaskType::preTask);
    c.addTask(std::make_shared<CoreRunnable>(h.log, "core2"), CoordinatorTaskType::coreTask);
    c.addTask(std::make_shared<InertTask>(), CoordinatorTaskType::postTask);
  });
  const ExportRecord record = testing::runExport(*h.coordinator);
  EXPECT_TRUE(record.completed);
  EXPECT_FALSE(record.error);
  EXPECT_EQ(record.completionCalls, 1);
  // The post phase runs before the files and the post-file phase after them, so post1 comes ahead
  // of file1 although file1 was queued first. InertTask leaves no name, and it does not keep the
  // run from completing.
  EXPECT_EQ(h.log.names, (std::vector<std::string>{"pre1", "core1", "core2", "post1", "file1", "postFile1"}));
  EXPECT_EQ(h.rows(), (std::vector<std::string>{"core1", "post1", "postFile1"}));
  // The three InsertTasks count one master each; the named tasks succeed without counting any.
  EXPECT_EQ(record.result->masterCount().actual, 3);
  EXPECT_EQ(h.creator->closeCount(), 1);
}

// A file task that works on its own file only: it waits until `peers` such tasks run at once
// (or a moment passes), so the test sees whether the runner lets them run side by side.
class BesideTask : public FileBasedCoordinatorTask {
 public:
  // The two counters are held by reference and shared by all the tasks of one test, so they must
  // outlive the export. peers is the number of tasks that have to be seen running at once before
  // this one stops waiting.
  BesideTask(RunLog& log, std::string name, std::atomic<int>& running, std::atomic<int>& most, int peers)
      : log_(log), name_(std::move(name)), running_(running), most_(most), peers_(peers) {}
  std::string description() const override { return "BesideTask " + name_; }
  bool runsBesideOthers() const override { return true; }
  std::unique_ptr<TaskResult> run(CoordinatorTaskContext&, ConversionCoordinator&) override {
    const int now = ++running_;
    // Raises most_ to now without a lock. When another thread changes most_ in between, the
    // exchange fails and puts the fresh value into seen, so the test repeats against it: with now
    // 3 and seen 2, a rival that has just stored 4 makes seen 4 and ends the loop.
    for (int seen = most_.load(); now > seen && !most_.compare_exchange_weak(seen, now);) {
    }
    // The deadline makes a runner that takes these tasks one at a time fail the check on most,
    // instead of hanging the test.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // The wait looks at the peak and not at the number running now, because the peak cannot fall.
    // With four tasks and three peers, the fourth may start after the others have ended and still
    // go straight through; so may the later group, which finds the peak already reached.
    while (most_.load() < peers_ && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The name is logged before the task stops counting as running, so anyone who sees running at
    // 0 after these tasks started also finds their names in the log.
    log_.add(name_);
    --running_;
    return std::make_unique<BasicTaskResult>(BasicTaskResult::withCounts(true, 1, 0, 0));
  }

 private:
  RunLog& log_;
  std::string name_;
  std::atomic<int>& running_;
  std::atomic<int>& most_;
  int peers_;
};

// Tasks on files of their own run side by side; any other file task runs alone, after the ones
// before it and before the ones after it, and every result is counted.
TEST(TaskRunner, FileTasksOfTheirOwnFilesRunBesideEachOtherBetweenTheOthers) {
  Harness h;
  std::atomic<int> running{0}, most{0};
  // Starts at -1 so that a barrier that did not run at all differs from one that ran and found 0
  // tasks beside it.
  std::atomic<int> runningAtBarrier{-1};
  h.tasks([&](ConversionCoordinator& c) {
    for (int i = 0; i < 4; ++i)
      c.addTask(std::make_shared<BesideTask>(h.log, "a" + std::to_string(i), running, most, 3),
                CoordinatorTaskType::coreTask);
    // Queued between the two groups without runsBesideOthers, so it has to wait for the a tasks
    // and hold back the b tasks. Its action notes how many tasks are still running while it has
    // its turn.
    c.addTask(std::make_shared<FileTask>(h.log, "barrier",
                                         [&](ConversionCoordinator&) { runningAtBarrier = running.load(); }),
              CoordinatorTaskType::coreTask);
    for (int i = 0; i < 3; ++i)
      c.addTask(std::make_shared<BesideTask>(h.log, "b" + std::to_string(i), running, most, 3),
                CoordinatorTaskType::coreTask);
  });
  const ExportRecord record = testing::runExport(*h.coordinator);
  EXPECT_TRUE(record.completed);
  EXPECT_GE(most.load(), 3);
  EXPECT_EQ(runningAtBarrier.load(), 0);
  ASSERT_EQ(h.log.names.size(), 8u);
  // Position of a name in the log, or the log's size if the name is absent. The size check above
  // comes first: 4 a tasks, the barrier and 3 b tasks make 8 names.
  const auto at = [&](const std::string& name) {
    return std::find(h.log.names.begin(), h.log.names.end(), name) - h.log.names.begin();
  };
  for (int i = 0; i < 4; ++i) EXPECT_LT(at("a" + std::to_string(i)), at("barrier"));
  for (int i = 0; i < 3; ++i) EXPECT_GT(at("b" + std::to_string(i)), at("barrier"));
  // 4 + 3 tasks that count one master each; the barrier counts none.
  EXPECT_EQ(record.result->masterCount().actual, 7);
}

// A task beside others whose failure cannot even be recorded: naming it throws once it failed, so
// its error passes out of the worker that ran it.
class UnrecordableBesideTask : public NamedBesideTask {
 public:
  using NamedBesideTask::NamedBesideTask;
  // Works until the task has failed, so the runner can still name it beforehand; afterwards the
  // attempt to name it for an issue throws as well.
  std::string description() const override {
    if (failed_) throw std::runtime_error("no name to give");
    return NamedBesideTask::description();
  }
  // The base run comes first so that the name is logged like that of the other tasks. failed_ must
  // be set before the throw, because the runner may ask for the description as soon as it catches
  // the error.
  std::unique_ptr<TaskResult> run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) override {
    NamedBesideTask::run(context, coordinator);
    failed_ = true;
    throw std::runtime_error("broken");
  }

 private:
  // Atomic because the description may be asked for on a thread other than the worker that ran the
  // task.
  std::atomic<bool> failed_{false};
};

// A long run of such tasks, taken by the workers themselves: each runs once, at most five at a
// time, every task's progress is published once and in order; a cancellation stops the taking, a
// failed task is an issue of its own, and one whose error leaves its worker leaves the others to run.
TEST(TaskRunner, LongRunsOfFileTasksBesideEachOtherRunOnceEachWithProgressInOrder) {
  // What the task f40 does, while the other 299 behave alike in all four cases. The number in the
  // trace is the position in this list, so 1 stands for the cancelling run.
  enum class At40 { nothing, cancels, throws, throwsPastItsRecording };
  for (const At40 at40 : {At40::nothing, At40::cancels, At40::throws, At40::throwsPastItsRecording}) {
    SCOPED_TRACE("case " + std::to_string(static_cast<int>(at40)));
    Harness h;
    constexpr int kCount = 300;
    std::atomic<int> running{0}, most{0};
    h.tasks([&](ConversionCoordinator& c) {
      for (int i = 0; i < kCount; ++i) {
        std::function<void(ConversionCoordinator&)> action = [&](ConversionCoordinator&) {
          const int now = ++running;
          for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
          }
          // A short stay, so that the tasks overlap and the check of at most five at a time has
          // something to measure.
          std::this_thread::sleep_for(std::chrono::microseconds(200));
          --running;
        };
        const std::string name = "f" + std::to_string(i);
        std::shared_ptr<FileBasedCoordinatorTask> task;
        // This replaces the counting action, so f40 does not take part in running and most. The
        // empty argument means that the cancellation has no completion of its own to call.
        if (i == 40 && at40 == At40::cancels) action = [](ConversionCoordinator& co) { co.cancel({}); };
        if (i == 40 && at40 == At40::throws)
          action = [](ConversionCoordinator&) { throw std::runtime_error("broken"); };
        if (i == 40 && at40 == At40::throwsPastItsRecording) {
          task = std::make_shared<UnrecordableBesideTask>(h.log, name);
        } else {
          task = std::make_shared<NamedBesideTask>(h.log, name, std::move(action));
        }
        c.addTask(task, CoordinatorTaskType::coreTask);
      }
    });
    const ExportRecord record = testing::runExport(*h.coordinator);
    // Collects the progress of the file phase: rfind with position 0 matches only at the start of
    // the message, and states without a message are passed over.
    std::vector<std::string> messages;
    for (const auto& s : record.states)
      if (s.message && s.message->rfind("Copying files", 0) == 0) messages.push_back(*s.message);
    // Works on a sorted copy, since the order in which the workers log is not fixed. After
    // sorting, a task that ran twice would stand next to itself.
    auto names = h.log.names;
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "a task ran twice";
    EXPECT_LE(most.load(), ConversionCoordinator::MAXIMUM_CONCURRENT_TASKS);
    // The messages must count up from 1 without a gap or a repeat, for example "Copying files
    // 1/300" and then "Copying files 2/300". A cancelled run is held to the same rule for as many
    // messages as it published.
    for (size_t i = 0; i < messages.size(); ++i)
      EXPECT_EQ(messages[i], "Copying files " + std::to_string(i + 1) + "/" + std::to_string(kCount));
    ASSERT_TRUE(record.result);
    if (at40 == At40::cancels) {
      // The limit below is made of f0 to f40, which are 41 names, plus one task that each worker
      // may have had in hand.
      EXPECT_TRUE(record.result->isCancelled());
      // Only the tasks already taken when the cancellation came may still run.
      EXPECT_LE(names.size(), 41u + ConversionCoordinator::MAXIMUM_CONCURRENT_TASKS);
      // A cancelled run may leave the progress of a task that ran unpublished, but may not publish
      // more than ran. The counts below expect a whole run, hence the continue.
      EXPECT_LE(messages.size(), names.size());
      continue;
    }
    EXPECT_TRUE(record.completed);
    EXPECT_EQ(names.size(), static_cast<size_t>(kCount));
    EXPECT_EQ(messages.size(), static_cast<size_t>(kCount));
    // Only the ordinary failure yields an issue, under the task's description. In the last case
    // the error leaves the worker before it can be recorded, so no issue is expected, yet the 300
    // names and 300 messages checked above must still be there.
    EXPECT_EQ(issueNames(*record.result),
              at40 == At40::throws ? std::vector<std::string>{"NamedTask f40"} : std::vector<std::string>{});
  }
}

TEST(TaskRunner, FailingCoreTaskIsRolledBackAloneAndBecomesAnIssue) {
  Harness h;
  h.tasks([&](ConversionCoordinator& c) {
    c.addTask(std::make_shared<InsertTask>(h.log, "a"), CoordinatorTaskType::coreTask);
    // Writes its row and then throws. The row has to go while those of a and c, on either side of
    // it, stay.
    c.addTask(std::make_shared<InsertTask>(h.log, "b", true), CoordinatorTaskType::coreTask);
    c.addTask(std::make_shared<InsertTask>(h.log, "c"), CoordinatorTaskType::coreTask);
  });
  const ExportRecord record = testing::runExport(*h.coordinator);
  ASSERT_TRUE(record.result);
  EXPECT_EQ(h.rows(), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(record.result->masterCount().actual, 2) << "a rolled-back task counts nothing";
  EXPECT_EQ(issueNames(*record.result), (std::vector<std::string>{"InsertTask b"}));
  const auto objects =
      record.result->issueObjects(CatalogCreatorIssueCategory::taskError, CatalogCreatorIssueSubCategory::taskFailed());
  // The issue's description is the text of the exception itself, where its name is the task's
  // description.
  EXPECT_EQ(objects[0].description, "broken b");
}

// Ends the whole transaction and fails, as SQLite does on its own after a full disk or an I/O error.
class TransactionEndingTask : public SQLiteDatabaseCoordinatorTask {
 public:
  std::string description() const override { return "TransactionEndingTask"; }
  // ROLLBACK ends the transaction the runner opened, so the rows of earlier tasks in it go too,
  // and by the time the exception reaches the runner there is no transaction left to undo this
  // task in.
  std::unique_ptr<TaskResult> run(core::db::Database& db, CoordinatorTaskContext&, ConversionCoordinator&) override {
    db.execute("INSERT INTO items (name) VALUES ('lost')");
    db.execute("ROLLBACK");
    throw std::runtime_error("disk full");
  }
};

TEST(TaskRunner, CoreTasksWhoseSharedWriteIsLostBecomeIssues) {
  Harness h;
  h.tasks([&](ConversionCoordinator& c) {
    // This task succeeds, but its row sits in the transaction that the next task ends. It must
    // therefore become an issue and count nothing, although it threw no error.
    c.addTask(std::make_shared<InsertTask>(h.log, "a"), CoordinatorTaskType::coreTask);
    c.addTask(std::make_shared<TransactionEndingTask>(), CoordinatorTaskType::coreTask);
    c.addTask(std::make_shared<InsertTask>(h.log, "c"), CoordinatorTaskType::coreTask);
  });
  const ExportRecord record = testing::runExport(*h.coordinator);
  ASSERT_TRUE(record.result);
  EXPECT_EQ(h.rows(), (std::vector<std::string>{"c"})) << "the tasks after the loss run in a new write";
  EXPECT_EQ(record.result->masterCount().actual, 1) << "a task whose rows were rolled back counts nothing";
  auto names = issueNames(*record.result);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"InsertTask a", "TransactionEndingTask"}));
}

TEST(TaskRunner, FailingPostAndPostFileTasksLeaveNoRows) {
  for (const auto type : {CoordinatorTaskType::postTask, CoordinatorTaskType::postFileTask}) {
    Harness h;
    h.tasks([&](ConversionCoordinator& c) {
      c.addTask(std::make_shared<InsertTask>(h.log, "a"), type);
      c.addTask(std::make_shared<InsertTask>(h.log, "b", true), type);
      // Here the third argument is false and the fourth true, so this task fails with the error
      // that brings its own name, unlike b before it.
      c.addTask(std::make_shared<InsertTask>(h.log, "c", false, true), type);
      c.addTask(std::make_shared<InsertTask>(h.log, "d"), type);
    });
    const ExportRecord record = testing::runExport(*h.coordinator);
    ASSERT_TRUE(record.result);
    EXPECT_EQ(h.rows(), (std::vector<std::string>{"a", "d"})) << "the chunk commits the tasks that succeeded";
    // All four ran, so neither failure stopped the tasks after it; the log holds the names of
    // failed tasks because they are added before the insert.
    EXPECT_EQ(h.log.names, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(issueNames(*record.result), (std::vector<std::string>{"InsertTask b", "Writer c"}));
    const auto objects = record.result->issueObjects(CatalogCreatorIssueCategory::taskError,
                                                     CatalogCreatorIssueSubCategory::taskFailed());
    EXPECT_EQ(objects[1].description, "no space for c") << "failedToRunTask gives its own name and reason";
    EXPECT_EQ(record.result->masterCount().actual, 2);
  }
}

// One row in one statement, without a savepoint of its own: a second row of its name fails on the
// table's unique name.
class OneRowTask : public SQLiteDatabaseCoordinatorTask, public OneStatementTask {
 public:
  explicit OneRowTask(std::string name) : name_(std::move(name)) {}
  std::string description() const override { return "OneRowTask " + name_; }
  // This must stay a single statement. SQLite takes back a statement that fails, but an earlier
  // statement of the same run would stay written, as no savepoint encloses the task.
  std::unique_ptr<TaskResult> run(core::db::Database& db, CoordinatorTaskContext&, ConversionCoordinator&) override {
    db.execute("INSERT INTO items (name) VALUES (?)", {name_});
    return std::make_unique<BasicTaskResult>(BasicTaskResult::withCounts(true, 1, 0, 0));
  }

 private:
  std::string name_;
};

TEST(TaskRunner, OneStatementTasksThatFailLeaveNothingAndTheOthersStayInEveryDatabasePhase) {
  for (const auto type :
       {CoordinatorTaskType::coreTask, CoordinatorTaskType::postTask, CoordinatorTaskType::postFileTask}) {
    Harness h;
    h.tasks([&](ConversionCoordinator& c) {
      c.addTask(std::make_shared<OneRowTask>("a"), type);
      // Its row b is written and undone before OneRowTask b inserts the same name two tasks later.
      // If the undoing failed, that later task would break the unique name and show up as an
      // issue, so its success proves that the savepoint was rolled back.
      c.addTask(std::make_shared<InsertTask>(h.log, "b", true), type);
      // Repeats the name written by the first task, so its one statement fails on the unique name.
      // Of the five tasks, three are left to count: the first a, OneRowTask b and c.
      c.addTask(std::make_shared<OneRowTask>("a"), type);
      c.addTask(std::make_shared<OneRowTask>("b"), type);
      c.addTask(std::make_shared<InsertTask>(h.log, "c"), type);
    });
    const ExportRecord record = testing::runExport(*h.coordinator);
    ASSERT_TRUE(record.result);
    EXPECT_EQ(h.rows(), (std::vector<std::string>{"a", "b", "c"}))
        << "the failed task's row is taken back by its savepoint, the repeated name by SQLite";
    EXPECT_EQ(issueNames(*record.result), (std::vector<std::string>{"InsertTask b", "OneRowTask a"}));
    EXPECT_EQ(record.result->masterCount().actual, 3);
  }
}

// Runs its statements without a savepoint of the runner's, then throws; a statement may fail on its own.
class InsertingTask : public SQLiteDatabaseCoordinatorTask, public InsertOnlyTask {
 public:
  InsertingTask(std::string name, std::vector<std::string> statements)
      : name_(std::move(name)), statements_(std::move(statements)) {}
  std::string description() const override { return "InsertingTask " + name_; }
  // This run cannot succeed. Either a statement fails and its error leaves the loop, or all of
  // them are written and the throw at the end leaves rows behind that the runner must take away
  // without a savepoint.
  std::unique_ptr<TaskResult> run(core::db::Database& db, CoordinatorTaskContext&, ConversionCoordinator&) override {
    for (const auto& sql : statements_) db.execute(sql, core::db::StatementArguments{});
    throw std::runtime_error("broken " + name_);
  }

 private:
  std::string name_;
  std::vector<std::string> statements_;
};

TEST(TaskRunner, InsertOnlyTasksThatFailLeaveNothingOrEndTheirTransactionInEveryDatabasePhase) {
  struct Case {
    const char* name;
    std::vector<std::string> statements;
    // False: the task changed more than its inserts, so its transaction is rolled back.
    bool deletedAgain;
  };
  // In "two" the inserts go to two tables. In "half" the second insert repeats the name a, which
  // InsertTask has written before, so only b1 is left to remove. In "update" the row of another
  // task is changed as well, and removing the inserted row would not restore it.
  const std::vector<Case> cases = {
      {"two", {"INSERT INTO items (name) VALUES ('b1')", "INSERT INTO secondaryItems (name) VALUES ('b2')"}, true},
      {"half", {"INSERT INTO items (name) VALUES ('b1')", "INSERT INTO items (name) VALUES ('a')"}, true},
      {"update", {"INSERT INTO items (name) VALUES ('b1')", "UPDATE items SET phase = 'changed'"}, false},
  };
  for (const auto type :
       {CoordinatorTaskType::coreTask, CoordinatorTaskType::postTask, CoordinatorTaskType::postFileTask}) {
    for (const auto& c : cases) {
      Harness h;
      h.tasks([&](ConversionCoordinator& co) {
        co.addTask(std::make_shared<InsertTask>(h.log, "a"), type);
        co.addTask(std::make_shared<InsertingTask>(c.name, c.statements), type);
        co.addTask(std::make_shared<InsertTask>(h.log, "c"), type);
      });
      const ExportRecord record = testing::runExport(*h.coordinator);
      ASSERT_TRUE(record.result) << c.name;
      auto issues = issueNames(*record.result);
      std::sort(issues.begin(), issues.end());
      // This is the table of that name in the main database, not a secondary one. It shows that
      // the insert of b2 in the case "two" was removed along with b1.
      EXPECT_TRUE(h.rows("secondaryItems").empty()) << c.name;
      // The inserts give no phase, so a row with one would mean that the UPDATE outlived its
      // failed task. The check runs for the other cases as well, where it must find nothing
      // either.
      EXPECT_EQ(core::db::Database(h.database().string())
                    .fetchValue<std::int64_t>("SELECT count(*) FROM items WHERE phase IS NOT NULL"),
                0)
          << c.name;
      const std::string failed = std::string("InsertingTask ") + c.name;
      if (c.deletedAgain) {
        EXPECT_EQ(h.rows(), (std::vector<std::string>{"a", "c"})) << c.name;
        EXPECT_EQ(issues, std::vector<std::string>{failed}) << c.name;
        EXPECT_EQ(record.result->masterCount().actual, 2) << c.name;
      } else {
        EXPECT_EQ(h.rows(), (std::vector<std::string>{"c"})) << c.name << ": the tasks after it run in a new write";
        // InsertTask a did nothing wrong, but its row was in the transaction that had to be rolled
        // back, so it is named beside the task that caused the loss.
        EXPECT_EQ(issues, (std::vector<std::string>{"InsertTask a", failed})) << c.name;
        EXPECT_EQ(record.result->masterCount().actual, 1) << c.name;
      }
    }
  }
}

// Writes the same guarded name twice: the conflict clause makes SQLite roll back the whole transaction.
class ConflictRollbackTask : public SQLiteDatabaseCoordinatorTask {
 public:
  std::string description() const override { return "ConflictRollbackTask"; }
  std::unique_ptr<TaskResult> run(core::db::Database& db, CoordinatorTaskContext&, ConversionCoordinator&) override {
    // The first insert succeeds and the second breaks the guarded name. The statements are plain
    // inserts, so the rollback comes from the table's own conflict clause. The second one throws,
    // and the return below is not reached.
    db.execute("INSERT INTO guardedItems (name) VALUES ('once')");
    db.execute("INSERT INTO guardedItems (name) VALUES ('once')");
    return std::make_unique<BasicTaskResult>(BasicTaskResult::withCounts(true, 1, 0, 0));
  }
};

TEST(TaskRunner, PostTasksAfterSQLiteEndsTheChunksTransactionRunInANewOne) {
  for (const auto type : {CoordinatorTaskType::postTask, CoordinatorTaskType::postFileTask}) {
    Harness h;
    // Two chunks; the rollback comes in the first, after 20 written tasks.
    h.tasks([&](ConversionCoordinator& c) {
      // The conflict task goes in just before p20, making 61 tasks. With chunks of 50 the first
      // holds p0 to p19, the conflict task and p20 to p48; the second holds p49 to p59.
      for (int i = 0; i < 60; ++i) {
        if (i == 20) c.addTask(std::make_shared<ConflictRollbackTask>(), type);
        c.addTask(std::make_shared<InsertTask>(h.log, "p" + std::to_string(i)), type);
      }
    });
    const ExportRecord record = testing::runExport(*h.coordinator);
    ASSERT_TRUE(record.result);
    std::vector<std::string> expectedRows, expectedIssues{"ConflictRollbackTask"};
    // Sorts the names by fate: p0 to p19 were written before the rollback and become issues under
    // their full description, while p20 to p59 must be rows under their bare name.
    for (int i = 0; i < 60; ++i)
      (i < 20 ? expectedIssues : expectedRows).push_back((i < 20 ? "InsertTask p" : "p") + std::to_string(i));
    auto rows = h.rows();
    std::sort(rows.begin(), rows.end());
    std::sort(expectedRows.begin(), expectedRows.end());
    EXPECT_EQ(rows, expectedRows) << "the tasks after the loss are written, and in both chunks";
    EXPECT_TRUE(testing::tableNames(h.database(), "guardedItems").empty());
    auto issues = issueNames(*record.result);
    std::sort(issues.begin(), issues.end());
    std::sort(expectedIssues.begin(), expectedIssues.end());
    EXPECT_EQ(issues, expectedIssues) << "every task whose rows were lost is an issue, and no sequence failed";
    EXPECT_EQ(record.result->masterCount().actual, 40) << "only the tasks whose rows were committed count";
    // Each InsertTask ran exactly once, so the lost ones were not run again in the new
    // transaction. The conflict task does not log itself.
    EXPECT_EQ(h.log.names.size(), 60u);
  }
}

// A row whose parent is only checked when the chunk commits: the commit fails, the task itself did not.
class DeferredOrphanTask : public SQLiteDatabaseCoordinatorTask {
 public:
  std::string description() const override { return "DeferredOrphanTask"; }
  // The constraint is deferred, so the insert of a child without parent 99 succeeds and the task
  // reports success; the error comes at COMMIT. SQLite checks this only on a connection with
  // foreign keys enabled, which the test depends on.
  std::unique_ptr<TaskResult> run(core::db::Database& db, CoordinatorTaskContext&, ConversionCoordinator&) override {
    db.execute("CREATE TABLE IF NOT EXISTS parents (id INTEGER PRIMARY KEY)");
    db.execute(
        "CREATE TABLE IF NOT EXISTS children (parent INTEGER REFERENCES parents(id) DEFERRABLE INITIALLY DEFERRED)");
    db.execute("INSERT INTO children (parent) VALUES (99)");
    return std::make_unique<BasicTaskResult>(BasicTaskResult::successResult());
  }
};

// A chunk whose commit fails loses the rows of every task in it: each of those, and each task of the
// later chunks that is not written, is named, so that the catalog is never taken for a whole one.
TEST(TaskRunner, PostTasksOfAChunkWhoseCommitFailsAreEachNamed) {
  for (const auto type : {CoordinatorTaskType::postTask, CoordinatorTaskType::postFileTask}) {
    Harness h;
    // Three chunks; the first one's commit fails.
    h.tasks([&](ConversionCoordinator& c) {
      // Being first, the orphan spoils the first chunk. Its 121 tasks make chunks of 50, 50 and
      // 21, so p0 to p48 share the failing commit.
      c.addTask(std::make_shared<DeferredOrphanTask>(), type);
      for (int i = 0; i < 120; ++i) c.addTask(std::make_shared<InsertTask>(h.log, "p" + std::to_string(i)), type);
    });
    const ExportRecord record = testing::runExport(*h.coordinator);
    ASSERT_TRUE(record.result);
    const auto rows = h.rows();
    const auto issues = issueNames(*record.result);
    std::vector<std::string> unnamed;
    for (int i = 0; i < 120; ++i) {
      const std::string name = "p" + std::to_string(i);
      // A task is accepted if it is either written or named as an issue. The test thus leaves open
      // whether the chunks after the failed one are still written, and only rules out a row that
      // is missing without a word.
      if (std::find(rows.begin(), rows.end(), name) == rows.end() &&
          std::find(issues.begin(), issues.end(), "InsertTask " + name) == issues.end())
        unnamed.push_back(name);
    }
    // The message is put together only when the expectation fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(unnamed.empty()) << unnamed.size() << " tasks neither written nor named, from " << unnamed.front()
                                 << "; issues: " << ::testing::PrintToString(issues);
    // Ties the count to the rows really in the file, so tasks that ran well but lost their rows in
    // the commit must not be counted.
    EXPECT_EQ(record.result->masterCount().actual, static_cast<int64_t>(rows.size()));
  }
}

TEST(TaskRunner, FollowUpsRunInTheSecondDatabaseAndFailTogether) {
  Harness h;
  const fs::path secondary = h.folder / "migration.sqlite";
  testing::makeTemplateCatalog(secondary);
  h.creator->setSecondaryDatabase(secondary);
  h.tasks([&](ConversionCoordinator& c) {
    auto good = std::make_shared<InsertTask>(h.log, "good");
    good->file_ = h.folder / "good.state";
    good->followUps_ = {std::make_shared<SecondaryInsertTask>("g1", false),
                        std::make_shared<SecondaryInsertTask>("g2", false)};
    auto bad = std::make_shared<InsertTask>(h.log, "bad");
    bad->file_ = h.folder / "bad.state";
    // b1 is written before b2 fails, so both databases have something to take back: the row bad in
    // the main one and b1 in the secondary one.
    bad->followUps_ = {std::make_shared<SecondaryInsertTask>("b1", false),
                       std::make_shared<SecondaryInsertTask>("b2", true)};
    c.addTask(good, CoordinatorTaskType::coreTask);
    c.addTask(bad, CoordinatorTaskType::coreTask);
  });
  const ExportRecord record = testing::runExport(*h.coordinator);
  ASSERT_TRUE(record.result);
  EXPECT_EQ(h.rows(), (std::vector<std::string>{"good"}));
  EXPECT_EQ(testing::tableNames(secondary, "secondaryItems"), (std::vector<std::string>{"g1", "g2"}))
      << "a failing follow-up leaves nothing of its task in either database";
  EXPECT_EQ(record.result->masterCount().actual, 1);
  // Each follow-up that stays counts one keyword, here g1 and g2. The row of b1 was undone and
  // must not be counted, although its run reported success.
  EXPECT_EQ(record.result->keywordCount(), 2);
  // A failing follow-up is reported under the main task it belongs to, not under its own
  // description.
  EXPECT_EQ(issueNames(*record.result), (std::vector<std::string>{"InsertTask bad"}));
  // The files beside the rows follow them.
  EXPECT_TRUE(fs::exists(h.folder / "good.state"));
  // The run of bad succeeded and wrote this file before its follow-up failed, so the file can be
  // gone only because the runner had the task discard it.
  EXPECT_FALSE(fs::exists(h.folder / "bad.state"));
}

TEST(TaskRunner, CancellationAtTask59Of120StopsBeforeTheNextTask) {
  Harness h;
  int cancelCompletions = 0;
  h.tasks([&](ConversionCoordinator& c) {
    for (int i = 1; i <= 120; ++i) {
      if (i == 59) {
        // The task that cancels is itself a core task, so the flag is set between two database
        // tasks. It writes no row, which is why 59 names are expected in the log but only 58 rows
        // in the table.
        c.addTask(std::make_shared<CoreRunnable>(
                      h.log, "59", [&](ConversionCoordinator& co) { co.cancel([&] { ++cancelCompletions; }); }),
                  CoordinatorTaskType::coreTask);
      } else {
        c.addTask(std::make_shared<InsertTask>(h.log, std::to_string(i)), CoordinatorTaskType::coreTask);
      }
    }
    c.addTask(std::make_shared<InsertTask>(h.log, "post"), CoordinatorTaskType::postTask);
    c.addTask(std::make_shared<FileTask>(h.log, "file"), CoordinatorTaskType::coreTask);
  });
  const ExportRecord record = testing::runExport(*h.coordinator);
  ASSERT_EQ(h.log.names.size(), 59u);
  EXPECT_EQ(h.log.names.back(), "59");
  EXPECT_EQ(h.rows().size(), 58u);
  EXPECT_EQ(cancelCompletions, 1);
  EXPECT_EQ(record.completionCalls, 1);
  ASSERT_TRUE(record.result);
  EXPECT_TRUE(record.result->isCancelled());
  ASSERT_TRUE(record.error);
  // The error arrives as an exception_ptr and has to be thrown again to look at its type. An error
  // of another type would pass this catch and fail the test.
  try {
    std::rethrow_exception(record.error);
  } catch (const CatalogCreatorError& e) {
    EXPECT_EQ(e.which(), CatalogCreatorError::Case::cancelled);
  }
  EXPECT_FALSE(h.coordinator->isCancelled()) << "an honoured cancellation clears the flag";
  EXPECT_EQ(h.creator->closeCount(), 1) << "a cancelled run still closes the destination";
  // The text is part of the subcategory that is looked up, so the message is found only if it
  // matches in full, including the database's path.
  const auto messages = record.result->issueObjects(
      CatalogCreatorIssueCategory::taskError,
      CatalogCreatorIssueSubCategory::message("The conversion was cancelled; an incomplete destination was left at " +
                                              h.database().string()));
  EXPECT_EQ(messages.size(), 1u) << "the cancelled run says what it left on disk";
}

TEST(TaskRunner, FileProgressFollowsTheFileStepAndStaysClamped) {
  Harness h;
  h.tasks([&](ConversionCoordinator& c) {
    for (int i = 1; i <= 3; ++i)
      c.addTask(std::make_shared<FileTask>(h.log, "f" + std::to_string(i)), CoordinatorTaskType::coreTask);
    c.addTask(std::make_shared<InsertTask>(h.log, "pf1"), CoordinatorTaskType::postFileTask);
    c.addTask(std::make_shared<InsertTask>(h.log, "pf2"), CoordinatorTaskType::postFileTask);
  });
  const ExportRecord record = testing::runExport(*h.coordinator);
  std::vector<double> fileProgress;
  std::vector<std::string> fileMessages;
  // Set by the first "Copying files" state and not cleared, because the post-file tasks that
  // follow belong to the same step under other messages. The closing message of the export is left
  // out of the collected values.
  bool inFiles = false;
  for (const auto& s : record.states) {
    if (s.message && s.message->rfind("Copying files", 0) == 0) inFiles = true;
    if (inFiles && s.mainProgress && s.message && *s.message != "<<<Replace>>>.ExportCompleted") {
      fileProgress.push_back(*s.mainProgress);
      fileMessages.push_back(*s.message);
    }
  }
  // The skeleton's file step spans 0.5 to 1.0; fractions 0, 0.2, 0.4, then 0.6 and 0.8.
  const std::vector<double> expected = {0.5, 0.6, 0.7, 0.8, 0.9};
  ASSERT_EQ(fileProgress.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(fileProgress[i], expected[i], 1e-9) << i;
  EXPECT_EQ(fileMessages[0], "Copying files 1/3");
  EXPECT_EQ(fileMessages[2], "Copying files 3/3");
  double last = 0;
  for (const auto& s : record.states) {
    // States that carry a master progress, and below those whose message contains "Converting",
    // are kept out of the check that progress does not go back. The small term added in the
    // comparison absorbs rounding.
    if (!s.mainProgress || s.masterProgress) continue;
    EXPECT_GE(*s.mainProgress, 0.0);
    EXPECT_LE(*s.mainProgress, 1.0);
    if (s.message && s.message->find("Converting") == std::string::npos) {
      EXPECT_GE(*s.mainProgress + 1e-12, last) << *s.message;
      last = *s.mainProgress;
    }
  }
}

TEST(TaskRunner, PreTasksRunAtMostFiveAtATimeAndFailuresBecomeIssues) {
  Harness h;
  std::atomic<int> running{0};
  std::atomic<int> peak{0};
  h.tasks([&](ConversionCoordinator& c) {
    for (int i = 0; i < 12; ++i) {
      c.addTask(std::make_shared<PreTask>(h.log, "p" + std::to_string(i),
                                          [&, i](ConversionCoordinator&) {
                                            const int now = ++running;
                                            int seen = peak.load();
                                            while (now > seen && !peak.compare_exchange_weak(seen, now)) {
                                            }
                                            // Long enough for several of the 12 pre-tasks to
                                            // overlap, which the lower bound of 2 on the peak
                                            // needs.
                                            std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                            // Done before the throw, so that the failing pre-task
                                            // does not stay counted as running and push the peak
                                            // too high.
                                            --running;
                                            if (i == 3) throw std::runtime_error("pre-task 3 failed");
                                          }),
                CoordinatorTaskType::preTask);
    }
    c.addTask(std::make_shared<InsertTask>(h.log, "core"), CoordinatorTaskType::coreTask);
  });
  const ExportRecord record = testing::runExport(*h.coordinator);
  EXPECT_LE(peak.load(), 5);
  EXPECT_GE(peak.load(), 2);
  EXPECT_EQ(h.log.names.size(), 13u);
  EXPECT_EQ(h.log.names.back(), "core") << "the core phase starts after every pre-task ended";
  ASSERT_TRUE(record.result);
  EXPECT_EQ(issueNames(*record.result), (std::vector<std::string>{"NamedTask p3"}));
  // The first core state counts the eleven pre-tasks that succeeded out of thirteen tasks.
  for (const auto& s : record.states) {
    // Only the first state with this message is looked at, since later ones have counted core
    // tasks too. Its value is 0.4 + 0.1 * 11 / 13, about 0.485, as the failed pre-task does not
    // add to the progress.
    if (s.message == h.coordinator->writingDBMessage()) {
      EXPECT_NEAR(*s.mainProgress, 0.4 + 0.1 * 11.0 / 13.0, 1e-9);
      break;
    }
  }
}

// A core task that reads what its pre-task left in the coordinator, and names that pre-task.
class ReadsItsPreTask : public SQLiteDatabaseCoordinatorTask {
 public:
  ReadsItsPreTask(std::shared_ptr<ConcurrentCoordinatorTask> pre, std::string key, std::vector<int>& found, int slot)
      : pre_(std::move(pre)), key_(std::move(key)), found_(found), slot_(slot) {}
  std::string description() const override { return "ReadsItsPreTask " + key_; }
  // Naming the pre-task is what lets the runner start this task as soon as that one has ended,
  // without waiting for the whole pre-task phase. The pointer is a bare one, but pre_ keeps its
  // target alive as long as this task exists.
  ConcurrentCoordinatorTask* awaitedPreTask() const override { return pre_.get(); }
  std::unique_ptr<TaskResult> run(core::db::Database& db, CoordinatorTaskContext&,
                                  ConversionCoordinator& coordinator) override {
    // The slot tells three outcomes apart: -1 if this task did not run, 0 if it ran and found
    // nothing, 1 if the data was there. Each task has a slot of its own, so the vector needs no
    // lock.
    found_[static_cast<std::size_t>(slot_)] = coordinator.data(key_) ? 1 : 0;
    db.execute("INSERT INTO items (name) VALUES (?)", {key_});
    return std::make_unique<BasicTaskResult>(BasicTaskResult::withCounts(true, 1, 0, 0));
  }

 private:
  std::shared_ptr<ConcurrentCoordinatorTask> pre_;
  std::string key_;
  std::vector<int>& found_;
  int slot_;
};

TEST(TaskRunner, PreTasksNamedByCoreTasksRunBesideThemOnceEachAndAtMostFiveAtATime) {
  // More pre-tasks than the workers may run ahead of the core tasks, so that the bound is reached.
  constexpr int kCount = 2300;
  Harness h;
  // Made at its full size at once, because atomics can be neither copied nor moved and the vector
  // could not grow.
  std::vector<std::atomic<int>> runs(kCount);
  std::vector<int> found(kCount, -1);
  std::atomic<int> running{0}, peak{0};
  h.tasks([&](ConversionCoordinator& c) {
    for (int i = 0; i < kCount; ++i) {
      const std::string key = "pre" + std::to_string(i);
      auto pre = std::make_shared<PreTask>(h.log, key, [&, i, key](ConversionCoordinator& coordinator) {
        const int now = ++running;
        int seen = peak.load();
        while (now > seen && !peak.compare_exchange_weak(seen, now)) {
        }
        ++runs[static_cast<std::size_t>(i)];
        // Every 97th pre-task is slow, so some core tasks come to their turn while the pre-task
        // they wait for is still running.
        if (i % 97 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        --running;
        // Fails before setData, so its core task finds nothing. That core task still runs and
        // writes its row, which is why the table holds all 2300 rows while one issue is reported.
        if (i == 1000) throw std::runtime_error("pre-task 1000 failed");
        coordinator.setData(i, key);
      });
      c.addTask(pre, CoordinatorTaskType::preTask);
      // The queue and the core task share the same pre-task object; the runner can match the two
      // only if awaitedPreTask names the very task that was queued.
      c.addTask(std::make_shared<ReadsItsPreTask>(pre, key, found, i), CoordinatorTaskType::coreTask);
    }
  });
  const ExportRecord record = testing::runExport(*h.coordinator);
  ASSERT_TRUE(record.result);
  EXPECT_LE(peak.load(), 5);
  for (int i = 0; i < kCount; ++i) {
    EXPECT_EQ(runs[static_cast<std::size_t>(i)].load(), 1) << i;
    // Every core task ran after its own pre-task; the failed one left nothing to find.
    EXPECT_EQ(found[static_cast<std::size_t>(i)], i == 1000 ? 0 : 1) << i;
  }
  EXPECT_EQ(issueNames(*record.result), (std::vector<std::string>{"NamedTask pre1000"}));
  EXPECT_EQ(h.rows().size(), static_cast<std::size_t>(kCount));
}

// A core task that checks how far the workers ran ahead of it when it runs.
class ChecksLookahead : public SQLiteDatabaseCoordinatorTask {
 public:
  ChecksLookahead(std::shared_ptr<ConcurrentCoordinatorTask> pre, int index, const std::atomic<int>& highestStarted,
                  std::atomic<int>& overrun)
      : pre_(std::move(pre)), index_(index), highestStarted_(highestStarted), overrun_(overrun) {}
  std::string description() const override { return "ChecksLookahead " + std::to_string(index_); }
  ConcurrentCoordinatorTask* awaitedPreTask() const override { return pre_.get(); }
  std::unique_ptr<TaskResult> run(core::db::Database&, CoordinatorTaskContext&, ConversionCoordinator&) override {
    // Slow at first, so that the workers reach their bound.
    if (index_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // While core task i runs, pre-tasks up to index i + 2048 may have started. For the first core
    // task this means that index 2048 is allowed and index 2049 counts as an overrun.
    if (highestStarted_.load() > index_ + kLookahead) ++overrun_;
    if (index_ == 0) startedWhileFirstRan = highestStarted_.load();
    return std::make_unique<BasicTaskResult>(BasicTaskResult::withCounts(true, 1, 0, 0));
  }
  // Kept in step with the runner by hand: if the runner's bound grows, this value has to follow,
  // or the overrun check will fail.
  static constexpr int kLookahead = 2048;  // the runner's bound
  // Static so that the test can read it after the export without keeping hold of the task. It is
  // written by the task with index 0 alone, and -1 means that this task did not get to run.
  static inline std::atomic<int> startedWhileFirstRan{-1};

 private:
  std::shared_ptr<ConcurrentCoordinatorTask> pre_;
  int index_;
  const std::atomic<int>& highestStarted_;
  std::atomic<int>& overrun_;
};

// The workers take the pre-tasks themselves, ahead of the core tasks but never by more than the
// runner's bound, however many of them run at once.
TEST(TaskRunner, PreTasksBesideCoreStayWithinTheirLookahead) {
  // More than twice the bound, so the workers have plenty left to take when they reach it.
  constexpr int kCount = 5000;
  Harness h;
  std::atomic<int> highestStarted{-1}, overrun{0};
  h.tasks([&](ConversionCoordinator& c) {
    for (int i = 0; i < kCount; ++i) {
      auto pre = std::make_shared<PreTask>(h.log, "pre" + std::to_string(i), [&, i](ConversionCoordinator&) {
        // Keeps the highest index started so far. The workers may start pre-tasks out of order, so
        // a lower index must not overwrite a higher one.
        int seen = highestStarted.load();
        while (i > seen && !highestStarted.compare_exchange_weak(seen, i)) {
        }
      });
      c.addTask(pre, CoordinatorTaskType::preTask);
      c.addTask(std::make_shared<ChecksLookahead>(pre, i, highestStarted, overrun), CoordinatorTaskType::coreTask);
    }
  });
  const ExportRecord record = testing::runExport(*h.coordinator);
  ASSERT_TRUE(record.result);
  EXPECT_EQ(overrun.load(), 0);
  // The first core task sleeps 100 milliseconds; by its end at least 1024 pre-tasks must have
  // started. Without this check, workers that did not run ahead at all would pass the overrun
  // check too.
  EXPECT_GE(ChecksLookahead::startedWhileFirstRan.load(), ChecksLookahead::kLookahead / 2)
      << "the workers ran ahead while the first core task was slow";
  EXPECT_EQ(highestStarted.load(), kCount - 1);
}

// A writer that plans its photos a part at a time: each part runs (its pre-tasks first or beside
// its core tasks) before the writer plans the next, what it queues after its last part runs when it
// returns, a part's file tasks wait for the file phase, and the post phase follows the last part.
TEST(TaskRunner, FedCoreTasksRunPartByPartBeforeTheLaterPhases) {
  Harness h;
  std::vector<std::size_t> ranBeforePart;
  std::vector<int> found(1, -1);
  h.tasks([&](ConversionCoordinator& c) {
    c.addTask(std::make_shared<InsertTask>(h.log, "core0"), CoordinatorTaskType::coreTask);
    c.addTask(std::make_shared<InsertTask>(h.log, "post"), CoordinatorTaskType::postTask);
    // The writer's own planning loop. runQueued runs what has been queued so far and returns when
    // that part is done; its answer tells the writer whether to go on. The captured references are
    // still good because the feed is called during the export.
    c.setCoreTaskFeed([&h, &c, &ranBeforePart, &found](const std::function<bool()>& runQueued) {
      // Takes the log's lock because the size is read from inside the run, then notes how many
      // tasks have run at this point of the planning.
      const auto ran = [&] {
        std::lock_guard lock(h.log.mutex);
        ranBeforePart.push_back(h.log.names.size());
      };
      ran();
      c.addTask(std::make_shared<PreTask>(h.log, "pre1"), CoordinatorTaskType::preTask);
      c.addTask(std::make_shared<InsertTask>(h.log, "core1"), CoordinatorTaskType::coreTask);
      c.addTask(std::make_shared<FileTask>(h.log, "file1"), CoordinatorTaskType::coreTask);
      EXPECT_TRUE(runQueued());
      ran();
      // Awaited by its core task: it runs beside the part, and its data is there when read.
      auto pre = std::make_shared<PreTask>(h.log, "pre2",
                                           [](ConversionCoordinator& coordinator) { coordinator.setData(2, "pre2"); });
      c.addTask(pre, CoordinatorTaskType::preTask);
      c.addTask(std::make_shared<ReadsItsPreTask>(pre, "pre2", found, 0), CoordinatorTaskType::coreTask);
      c.addTask(std::make_shared<CoreRunnable>(h.log, "core2"), CoordinatorTaskType::coreTask);
      EXPECT_TRUE(runQueued());
      ran();
      // No runQueued follows, so this task belongs to the rest that runs once the feed has
      // returned.
      c.addTask(std::make_shared<InsertTask>(h.log, "core3"), CoordinatorTaskType::coreTask);
    });
  });
  const ExportRecord record = testing::runExport(*h.coordinator);
  EXPECT_TRUE(record.completed);
  EXPECT_FALSE(record.error);
  // file1 was queued in the first part and still comes last, after post. pre2 stands before core2
  // because the task that reads its data is queued ahead of core2 and waits for it; that reader
  // does not log itself.
  EXPECT_EQ(h.log.names,
            (std::vector<std::string>{"core0", "pre1", "core1", "pre2", "core2", "core3", "post", "file1"}));
  // One name, core0, before the first part; pre1 and core1 make it 3; pre2 and core2 make it 5.
  // file1 is not in these numbers, as it waits for the file phase.
  EXPECT_EQ(ranBeforePart, (std::vector<std::size_t>{1, 3, 5})) << "each part ran whole before the next was planned";
  EXPECT_EQ(found[0], 1);
  EXPECT_EQ(h.rows(), (std::vector<std::string>{"core0", "core1", "pre2", "core3", "post"}));
  ASSERT_TRUE(record.result);
  EXPECT_EQ(record.result->masterCount().actual, 5);
  EXPECT_TRUE(issueNames(*record.result).empty());
}

// A pre-task whose inputs are set when it is queued.
class EagerPreTask : public PreTask {
 public:
  using PreTask::PreTask;
  // A promise by the task that it needs nothing the writer may still be planning. Without it the
  // pre-task waits until its part is run.
  bool startsOnceQueued() const override { return true; }
};

// Between the parts of a fed run, a pre-task that may start once queued runs while the writer is
// still planning, once, and its core task finds what it left; one that may not waits for its part,
// and a failing one is one issue of the run.
TEST(TaskRunner, FedPreTasksThatMayStartOnceQueuedRunWhileTheWriterPlans) {
  Harness h;
  std::vector<int> found(1, -1);
  std::atomic<int> eagerRuns{0};
  bool ranWhilePlanning = false;
  bool otherWaited = false;
  h.tasks([&](ConversionCoordinator& c) {
    c.setCoreTaskFeed([&](const std::function<bool()>& runQueued) {
      auto eager = std::make_shared<EagerPreTask>(h.log, "eager", [&](ConversionCoordinator& coordinator) {
        ++eagerRuns;
        coordinator.setData(1, "eager");
      });
      c.addTask(eager, CoordinatorTaskType::preTask);
      c.addTask(std::make_shared<EagerPreTask>(h.log, "fails",
                                               [](ConversionCoordinator&) { throw std::runtime_error("no packet"); }),
                CoordinatorTaskType::preTask);
      c.addTask(std::make_shared<PreTask>(h.log, "waits"), CoordinatorTaskType::preTask);
      // Takes the lock because the workers may be logging while the writer is still planning here.
      const auto logged = [&](const std::string& name) {
        std::lock_guard lock(h.log.mutex);
        return std::count(h.log.names.begin(), h.log.names.end(), name) != 0;
      };
      // Waits up to 500 times 10 milliseconds for both pre-tasks, so a runner that does not start
      // them early ends in a failed expectation and not in a hang.
      for (int i = 0; i < 500 && !(logged("eager") && logged("fails")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ranWhilePlanning = logged("eager") && logged("fails");
      // Has to be read before runQueued, which runs the part and with it the task "waits".
      otherWaited = !logged("waits");
      // Queued when its pre-task has most likely ended, so the runner must also accept an awaited
      // pre-task that is already done. The log shows only that "eager" has started, as the name is
      // added before its action; that the data is there when read rests on the wait.
      c.addTask(std::make_shared<ReadsItsPreTask>(eager, "eager", found, 0), CoordinatorTaskType::coreTask);
      EXPECT_TRUE(runQueued());
    });
  });
  const ExportRecord record = testing::runExport(*h.coordinator);
  EXPECT_TRUE(record.completed);
  EXPECT_TRUE(ranWhilePlanning) << "the pre-tasks that may start once queued ran before their part";
  EXPECT_TRUE(otherWaited) << "a pre-task that may not start early waited for its part";
  EXPECT_EQ(eagerRuns.load(), 1);
  EXPECT_EQ(found[0], 1);
  EXPECT_EQ(h.rows(), (std::vector<std::string>{"eager"}));
  ASSERT_TRUE(record.result);
  EXPECT_EQ(issueNames(*record.result), (std::vector<std::string>{"NamedTask fails"}));
}

// A part cancelled while it runs tells the writer to stop planning; nothing after it runs.
TEST(TaskRunner, FedPartThatIsCancelledStopsTheWriter) {
  Harness h;
  std::vector<bool> answers;
  h.tasks([&](ConversionCoordinator& c) {
    c.addTask(std::make_shared<InsertTask>(h.log, "post"), CoordinatorTaskType::postTask);
    c.setCoreTaskFeed([&h, &c, &answers](const std::function<bool()>& runQueued) {
      c.addTask(std::make_shared<CoreRunnable>(h.log, "cancels",
                                               [](ConversionCoordinator& coordinator) { coordinator.cancel({}); }),
                CoordinatorTaskType::coreTask);
      c.addTask(std::make_shared<InsertTask>(h.log, "after"), CoordinatorTaskType::coreTask);
      // Asked twice on purpose: the cancelled part answers false, and so must a further call,
      // which may not run the task "after" that is still queued.
      answers.push_back(runQueued());
      answers.push_back(runQueued());
    });
  });
  const ExportRecord record = testing::runExport(*h.coordinator);
  EXPECT_EQ(answers, (std::vector<bool>{false, false}));
  EXPECT_EQ(h.log.names, (std::vector<std::string>{"cancels"}));
  EXPECT_TRUE(h.rows().empty());
  ASSERT_TRUE(record.result);
  EXPECT_TRUE(record.result->isCancelled());
  EXPECT_EQ(h.creator->closeCount(), 1) << "a cancelled run still closes the destination";
}

// A part that cannot be planned ends the run as an error naming why: the parts before it stay
// written, nothing later runs.
TEST(TaskRunner, FeedThatFailsEndsTheRunAsAnError) {
  Harness h;
  h.tasks([&](ConversionCoordinator& c) {
    c.addTask(std::make_shared<InsertTask>(h.log, "core0"), CoordinatorTaskType::coreTask);
    c.addTask(std::make_shared<InsertTask>(h.log, "post"), CoordinatorTaskType::postTask);
    // Throws before it queues or runs anything. core0 was queued ahead of the feed and has run by
    // then, while post belongs to a later phase that must not start.
    c.setCoreTaskFeed([](const std::function<bool()>&) { throw std::runtime_error("the source went away"); });
  });
  const ExportRecord record = testing::runExport(*h.coordinator);
  EXPECT_FALSE(record.completed);
  EXPECT_EQ(record.completionCalls, 1);
  EXPECT_EQ(h.log.names, (std::vector<std::string>{"core0"}));
  ASSERT_TRUE(record.error);
  try {
    std::rethrow_exception(record.error);
  } catch (const CatalogCreatorError& e) {
    EXPECT_EQ(e.which(), CatalogCreatorError::Case::cannotRunCreationSequence);
    EXPECT_NE(e.reason().find("the source went away"), std::string::npos) << e.reason();
  }
}

// Stands for its tasks in a phase's list and notes when it is made into them.
class DeferredNamedTasks final : public DeferredCoordinatorTasks {
 public:
  DeferredNamedTasks(RunLog& log, std::string name, std::vector<std::shared_ptr<CoordinatorTask>> tasks)
      : log_(log), name_(std::move(name)), tasks_(std::move(tasks)) {}
  // Asked for before the tasks are made, so that progress can be given against the full number
  // from the start. Once makeTasks has handed the tasks out, this returns 0.
  std::size_t taskCount() const override { return tasks_.size(); }
  // Hands the tasks over and leaves an empty list behind, so a second call would log again but
  // yield nothing. The log line marks the moment, which the test compares with the names of the
  // tasks around it.
  std::vector<std::shared_ptr<CoordinatorTask>> makeTasks() override {
    log_.add("made " + name_);
    return std::exchange(tasks_, {});
  }

 private:
  RunLog& log_;
  std::string name_;
  std::vector<std::shared_ptr<CoordinatorTask>> tasks_;
};

// Deferred entries become their tasks only as their phase reaches them (after every row of the core
// phase, the post-file ones after every file), and run as those tasks would have: in order, beside
// each other where they may, in the chunks and with the progress of the list made whole.
TEST(TaskRunner, DeferredTasksAreMadeAsTheRunReachesThemAndRunAsTheTasksTheyStandFor) {
  Harness h;
  const auto deferred = [&](std::string name, std::vector<std::shared_ptr<CoordinatorTask>> tasks) {
    return std::make_shared<DeferredNamedTasks>(h.log, std::move(name), std::move(tasks));
  };
  // Rows in a deferred entry that straddles two chunks of 50: the loss of the second chunk's
  // write takes the five rows before it in that chunk.
  std::vector<std::shared_ptr<CoordinatorTask>> manyRows;
  for (int i = 0; i < 50; ++i) {
    // Goes in ahead of pf45, so the entry stands for 51 tasks: pf0 to pf44, the one that ends the
    // transaction, and pf45 to pf49.
    if (i == 45) manyRows.push_back(std::make_shared<TransactionEndingTask>());
    manyRows.push_back(std::make_shared<InsertTask>(h.log, "pf" + std::to_string(i)));
  }
  h.tasks([&](ConversionCoordinator& c) {
    c.addTask(std::make_shared<FileTask>(h.log, "f0"), CoordinatorTaskType::coreTask);
    c.addTask(deferred("files1", {std::make_shared<NamedBesideTask>(h.log, "b1"),
                                  std::make_shared<NamedBesideTask>(h.log, "b2")}),
              CoordinatorTaskType::coreTask);
    // One made of nothing.
    c.addTask(deferred("files2", {}), CoordinatorTaskType::coreTask);
    c.addTask(deferred("files3", {std::make_shared<NamedBesideTask>(h.log, "b3"),
                                  std::make_shared<FileTask>(h.log, "f4")}),
              CoordinatorTaskType::coreTask);
    c.addTask(std::make_shared<FileTask>(h.log, "f5"), CoordinatorTaskType::coreTask);
    for (int i = 0; i < 10; ++i)
      c.addTask(std::make_shared<InsertTask>(h.log, "q" + std::to_string(i)), CoordinatorTaskType::postFileTask);
    // Behind q0 to q9, so the first chunk of 50 ends with pf39 and the second begins with pf40.
    // The rollback thus costs pf40 to pf44, while pf45 to pf49 are written in a new transaction.
    // The vector is moved from, so the adder can do this once.
    c.addTask(deferred("rows", std::move(manyRows)), CoordinatorTaskType::postFileTask);
    c.addTask(std::make_shared<InsertTask>(h.log, "core1"), CoordinatorTaskType::coreTask);
  });
  const ExportRecord record = testing::runExport(*h.coordinator);
  EXPECT_TRUE(record.completed);
  auto names = h.log.names;
  // The 11 names listed below, then 10 q rows and 50 pf rows. The task that ends the transaction
  // does not log itself.
  ASSERT_EQ(names.size(), 71u);
  // The run of tasks beside each other, b1 to b3, is made whole before it starts.
  std::sort(names.begin() + 5, names.begin() + 8);
  // "made rows" comes right after the last file and ahead of q0, so the post-file entry is made
  // when its phase begins. The empty entry is made too, and it does not break up the run of beside
  // tasks from b1 to b3.
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 11),
            (std::vector<std::string>{"core1", "f0", "made files1", "made files2", "made files3", "b1", "b2", "b3",
                                      "f4", "f5", "made rows"}));
  std::vector<std::string> rows{"core1"}, issues{"TransactionEndingTask"};
  for (int i = 0; i < 10; ++i) rows.push_back("q" + std::to_string(i));
  for (int i = 0; i < 50; ++i)
    (i >= 40 && i < 45 ? issues : rows).push_back((i >= 40 && i < 45 ? "InsertTask pf" : "pf") + std::to_string(i));
  auto written = h.rows();
  std::sort(written.begin(), written.end());
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(written, rows);
  auto issued = issueNames(*record.result);
  std::sort(issued.begin(), issued.end());
  std::sort(issues.begin(), issues.end());
  EXPECT_EQ(issued, issues);
  std::vector<std::string> messages;
  for (const auto& s : record.states)
    if (s.message && s.message->rfind("Copying files", 0) == 0) messages.push_back(*s.message);
  std::vector<std::string> expected;
  // The total of 6 is f0, b1, b2, b3, f4 and f5. It is right from the first message on, although
  // the deferred entries had not been made then, and the empty entry adds nothing to it.
  for (int i = 1; i <= 6; ++i) expected.push_back("Copying files " + std::to_string(i) + "/6");
  EXPECT_EQ(messages, expected);
}

// A writer without a database, for driving its run directly.
class FileWriterStub final : public FileBasedCatalogCreator {
 public:
  std::unique_ptr<CatalogCreatorOptions> options() const override { return nullptr; }
  void prepare() override {}
  bool isPrepared() const override { return true; }
  void close() override {}
  // Left empty because the test below calls the coordinator's runAllTasks itself and does not go
  // through an export.
  void doExport(ConversionCoordinator&, CatalogCreatorCompletionHandler,
                platform::Observer<CatalogCreationState>) override {}
  AdjustmentConversionQuality conversionQuality(const CatalogType&, const ImageAdjustmentStack&) const override {
    return AdjustmentConversionQuality::exact;
  }
  std::optional<std::string> outputCatalogURL() const override { return std::nullopt; }
};

// The same road for a writer without a database: its parts run in order, each with its pre-tasks;
// a part it cannot plan ends the run with an issue (that runner never throws), nothing later runs.
TEST(TaskRunner, FileWriterRunsItsFedPartsAndAPartItCannotPlanIsAnIssue) {
  RunLog log;
  auto writer = std::make_shared<FileWriterStub>();
  ConversionCoordinator coordinator(std::make_shared<FakeReader>(makeFakeCatalog(2)), writer);
  coordinator.addTask(std::make_shared<CoreRunnable>(log, "core0"), CoordinatorTaskType::coreTask);
  coordinator.addTask(std::make_shared<CoreRunnable>(log, "post"), CoordinatorTaskType::postTask);
  std::vector<std::size_t> ranBeforePart;
  coordinator.setCoreTaskFeed([&](const std::function<bool()>& runQueued) {
    ranBeforePart.push_back(log.names.size());
    coordinator.addTask(std::make_shared<PreTask>(log, "pre1"), CoordinatorTaskType::preTask);
    coordinator.addTask(std::make_shared<CoreRunnable>(log, "core1"), CoordinatorTaskType::coreTask);
    EXPECT_TRUE(runQueued());
    ranBeforePart.push_back(log.names.size());
    coordinator.addTask(std::make_shared<CoreRunnable>(log, "core2"), CoordinatorTaskType::coreTask);
    // core2 is queued but has not been run when this is thrown, so it must not appear in the log,
    // and neither may the post task.
    throw std::runtime_error("the source went away");
  });
  YOURTaskContext context(std::make_shared<YOUREntityGenerator>(), "", false);
  CatalogCreatorResult result(0, 0, 0, 0, 0, 0, CatalogCreatorMLUsageState::Off);
  // Called directly, so the issues arrive in the result passed in by reference and there is no
  // export record to look at.
  coordinator.runAllTasks(*writer, context, nullptr, result);
  EXPECT_EQ(log.names, (std::vector<std::string>{"core0", "pre1", "core1"}));
  EXPECT_EQ(ranBeforePart, (std::vector<std::size_t>{1, 3}));
  // The issue is named after the whole phase, since no single task failed.
  EXPECT_EQ(issueNames(result), (std::vector<std::string>{"Core Task sequence"}));
}

TEST(TaskRunner, DestinationThatCannotBeOpenedIsAnError) {
  Harness h;
  // Set after the harness has prepared the creator, so the failure comes when the run opens the
  // destination and not during preparation. No task may run then, and the error's reason must
  // carry this text.
  h.creator->setOpenFailure("disk gone");
  h.tasks([&](ConversionCoordinator& c) {
    c.addTask(std::make_shared<InsertTask>(h.log, "a"), CoordinatorTaskType::coreTask);
  });
  const ExportRecord record = testing::runExport(*h.coordinator);
  EXPECT_TRUE(h.log.names.empty());
  EXPECT_EQ(record.completionCalls, 1);
  EXPECT_FALSE(record.completed);
  ASSERT_TRUE(record.error);
  try {
    std::rethrow_exception(record.error);
  } catch (const CatalogCreatorError& e) {
    EXPECT_EQ(e.which(), CatalogCreatorError::Case::cannotRunCreationSequence);
    EXPECT_NE(e.reason().find("disk gone"), std::string::npos) << e.reason();
  }
}

TEST(TaskRunner, FileTasksCopyWithCollisionsAndFailuresBecomeIssues) {
  Harness h;
  const fs::path source = h.folder / "src";
  const fs::path target = h.folder / "dest" / "copies";
  testing::writeFile(source / "IMG_0001.JPG", "new");
  // Two names are taken already. The copy appends a number straight to the stem: IMG_0001 is in
  // use, 1 gives IMG_00011, which is in use as well, and 2 gives IMG_00012, which is free.
  testing::writeFile(target / "IMG_0001.JPG", "old");
  testing::writeFile(target / "IMG_00011.JPG", "old1");
  h.tasks([&](ConversionCoordinator& c) {
    c.addTask(std::make_shared<PathCopyItemTask>(source / "IMG_0001.JPG", target, false, CatalogObjectType::master,
                                                 std::nullopt),
              CoordinatorTaskType::coreTask);
    c.addTask(std::make_shared<PathCopyItemTask>(source / "missing.JPG", target, true, CatalogObjectType::master,
                                                 std::nullopt),
              CoordinatorTaskType::coreTask);
    // This kind of copy is given a full target path and does not look for a free name, so the
    // existing file makes it fail and become an issue.
    c.addTask(std::make_shared<FileManagerCopyItemTask>((source / "IMG_0001.JPG").string(),
                                                        (target / "IMG_0001.JPG").string()),
              CoordinatorTaskType::coreTask);
  });
  const ExportRecord record = testing::runExport(*h.coordinator);
  ASSERT_TRUE(record.result);
  EXPECT_EQ(testing::readFile(target / "IMG_00012.JPG"), "new");
  EXPECT_EQ(testing::readFile(target / "IMG_0001.JPG"), "old") << "an existing file is never overwritten";
  // The coordinator remembers the name a renamed copy really got. The key is the source path in
  // its standardized form, so a lookup has to pass its path through the same function.
  EXPECT_EQ(h.coordinator->collision(standardizedFilePath((source / "IMG_0001.JPG").string())),
            (target / "IMG_00012.JPG").string());
  EXPECT_EQ(record.result->masterCount().actual, 1);
  EXPECT_EQ(issueNames(*record.result), (std::vector<std::string>{"PathCopyItemTask", "FileManagerCopyItemTask"}));
}

TEST(TaskRunner, UnwritableDestinationFailsPreparationCleanly) {
  TempFolder folder;
  // A regular file stands where a parent folder would be needed, so "blocker/inside" cannot be
  // created whatever the user's permissions are.
  testing::writeFile(folder / "blocker", "a file where the output folder should be");
  auto options = testing::testCreatorOptions(folder);
  CatalogCreator_TemplateOptions blocked("Out", (folder / "blocker" / "inside").string());
  // The template is a usable one, so the output folder is the only thing that can make the
  // preparation fail.
  blocked.databaseTemplateUrl = options.databaseTemplateUrl;
  TestCreator creator(blocked);
  try {
    creator.prepare();
    FAIL() << "preparation into an unwritable place must fail";
  } catch (const CatalogCreatorError& e) {
    EXPECT_EQ(e.which(), CatalogCreatorError::Case::cannotInitialize);
    EXPECT_NE(e.localizedDescription().find("blocker"), std::string::npos) << e.localizedDescription();
  }
  EXPECT_FALSE(creator.isPrepared());
}

// Each phase's failure leaves its own error line in the run's log.
TEST(TaskRunner, FailuresLogTheirPhasesTexts) {
  struct Case {
    const char* name;
    // Receives the harness made anew for each case and either queues the failing task or sets the
    // failure to open, so no case sees what another left behind.
    std::function<void(Harness&)> setUp;
    std::string text;
  };
  const Case cases[] = {
      {"pre-task throws",
       [](Harness& h) {
         h.tasks([&h](ConversionCoordinator& c) {
           c.addTask(
               std::make_shared<PreTask>(h.log, "p", [](ConversionCoordinator&) { throw std::runtime_error("boom"); }),
               CoordinatorTaskType::preTask);
         });
       },
       "Unexpected error when running the preparation task 'NamedTask p': boom"},
      {"core task throws",
       [](Harness& h) {
         h.tasks([&h](ConversionCoordinator& c) {
           c.addTask(std::make_shared<InsertTask>(h.log, "a", true), CoordinatorTaskType::coreTask);
         });
       },
       "Unexpected error when running a core task 'InsertTask a': "},
      {"core task cannot run",
       [](Harness& h) {
         h.tasks([&h](ConversionCoordinator& c) {
           c.addTask(std::make_shared<InsertTask>(h.log, "a", false, true), CoordinatorTaskType::coreTask);
         });
       },
       "Catalog creation error in core task 'Writer a': no space for a"},
      {"post task throws",
       [](Harness& h) {
         h.tasks([&h](ConversionCoordinator& c) {
           c.addTask(std::make_shared<InsertTask>(h.log, "b", true), CoordinatorTaskType::postTask);
         });
       },
       "Unexpected error when running a Post-DB task 'InsertTask b': broken b"},
      {"destination cannot be opened", [](Harness& h) { h.creator->setOpenFailure("disk gone"); },
       "Failed to open database because of error "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    c.setUp(h);
    // Has to exist before the export starts, so that it is there to collect the lines the run
    // writes.
    testing::KitLogLines log;
    testing::runExport(*h.coordinator);
    EXPECT_TRUE(log.has(platform::LogLevel::error, {c.text})) << log.all();
  }
}

}  // namespace
}  // namespace tremoline::kit
