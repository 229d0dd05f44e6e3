#include "kit/lightroom/lightroom_rows_ahead.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/db/database.h"
#include "core/db/interrupt_on_cancel.h"
#include "core/db/row.h"
#include "platform/dispatch/allocator_arena.h"

namespace tremoline::kit {
namespace {

// Rows go over in batches, a few batches at most waiting: the reading thread takes them far
// faster than they are stepped, and what waits stays a few hundred rows.
constexpr std::size_t kRowsPerBatch = 64;
constexpr std::size_t kBatchesWaiting = 8;

struct Handover {
  std::mutex mutex;
  std::condition_variable ready, room;
  std::deque<std::vector<core::db::Row>> batches;
  bool connected = false, done = false, stop = false;
  std::exception_ptr failure;
};

// Thrown inside the stepping thread's reading when the taker stops early.
struct Stopped {};

void stepAhead(Handover& handover, core::db::Database& db, std::string_view sql, std::int64_t cacheSize,
               const core::HasCancellation* cancellation) {
  const core::db::InterruptOnCancel interrupt(db, cancellation);
  // The statement steps with the page cache the caller's connection was given for it; the
  // connection goes back to the pool with its own, the pages beyond it given back.
  const auto ownCacheSize = db.fetchValue<std::int64_t>("PRAGMA cache_size");
  struct RestoreCache {
    core::db::Database& db;
    std::optional<std::int64_t> size;
    ~RestoreCache() {
      try {
        if (size) db.execute("PRAGMA cache_size = " + std::to_string(*size));
        db.execute("PRAGMA shrink_memory");
      } catch (const std::exception&) {
        // Only the cache's size: the connection reads as well with the larger one.
      }
    }
  } restoreCache{db, ownCacheSize};
  db.execute("PRAGMA cache_size = " + std::to_string(cacheSize));
  auto statement = db.prepare(sql);
  std::vector<core::db::Row> batch;
  const auto handOver = [&] {
    std::unique_lock lock(handover.mutex);
    handover.room.wait(lock, [&] { return handover.stop || handover.batches.size() < kBatchesWaiting; });
    if (handover.stop) throw Stopped{};
    handover.batches.push_back(std::exchange(batch, {}));
    lock.unlock();
    handover.ready.notify_one();
  };
  while (statement.step()) {
    batch.push_back(statement.row());
    if (batch.size() == kRowsPerBatch) handOver();
  }
  if (!batch.empty()) handOver();
}

}  // namespace

void forEachRowSteppedAhead(core::db::Database& db, std::string_view sql,
                            const LightroomScansAhead::WithConnection& withConnection,
                            const core::HasCancellation* cancellation,
                            const std::function<void(core::db::Row&)>& each) {
  const auto stepHere = [&] {
    auto statement = db.prepare(sql);
    while (statement.step()) {
      auto row = statement.row();
      each(row);
    }
  };
  const std::int64_t cacheSize = db.fetchValue<std::int64_t>("PRAGMA cache_size").value_or(-2000);
  auto handover = std::make_shared<Handover>();
  std::future<void> stepping;
  try {
    stepping = std::async(std::launch::async, [handover, sql = std::string(sql), cacheSize, withConnection,
                                               cancellation, arena = platform::currentAllocatorArena()] {
      // The rows are made for the taking thread: in its arena, whose freed pages it reuses.
      const platform::AllocatorArenaScope sameArena(arena);
      std::exception_ptr failure;
      bool connected = false;
      try {
        withConnection([&](core::db::Database& other) {
          {
            std::lock_guard lock(handover->mutex);
            handover->connected = connected = true;
          }
          stepAhead(*handover, other, sql, cacheSize, cancellation);
        });
      } catch (const Stopped&) {
      } catch (...) {
        if (connected) failure = std::current_exception();
      }
      {
        std::lock_guard lock(handover->mutex);
        handover->failure = failure;
        handover->done = true;
      }
      handover->ready.notify_one();
    });
  } catch (const std::system_error&) {
    stepHere();
    return;
  }
  // However this ends, the stepping thread stops and ends first: it reads through the caller's
  // reader and its cancellation.
  struct StopOnLeaving {
    Handover& handover;
    std::future<void>& stepping;
    ~StopOnLeaving() {
      {
        std::lock_guard lock(handover.mutex);
        handover.stop = true;
      }
      handover.room.notify_one();
      stepping.wait();
    }
  } stopOnLeaving{*handover, stepping};
  for (;;) {
    std::vector<core::db::Row> batch;
    {
      std::unique_lock lock(handover->mutex);
      handover->ready.wait(lock, [&] { return !handover->batches.empty() || handover->done; });
      if (handover->batches.empty()) {
        if (handover->failure) std::rethrow_exception(handover->failure);
        if (!handover->connected) break;
        return;
      }
      batch = std::move(handover->batches.front());
      handover->batches.pop_front();
    }
    handover->room.notify_one();
    for (auto& row : batch) each(row);
  }
  // No connection was had for the other thread: the statement steps here, from its start.
  stepHere();
}

}  // namespace tremoline::kit
