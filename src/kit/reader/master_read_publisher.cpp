/*
 * Runs a reader's master listing on one thread and hands the results to an observer on another,
 * with a queue under mutex_ between them. Subscribing starts both threads; the reader calls back
 * through the trigger methods, which queue events, and the delivery loop takes them out in order.
 * An item without an event marks the end of the stream. Both threads hold a shared pointer to the
 * subscription, so it lives until they finish, even when its token is gone.
 */
#include "kit/reader/master_read_publisher.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "core/util/cancellation.h"
#include "kit/model/model_log.h"

namespace tremoline::kit {

class MasterReadSubscription : public MasterTrigger, public std::enable_shared_from_this<MasterReadSubscription> {
 public:
  MasterReadSubscription(std::shared_ptr<CatalogHelperWithCombine> helper, std::optional<std::set<std::string>> ids,
                         platform::Observer<MasterReadEvent> observer)
      : helper_(std::move(helper)), mastersUuids_(std::move(ids)), observer_(std::move(observer)) {}

  // The last reference may be released by one of the subscription's own threads, and a thread
  // cannot join itself. In that case the thread is detached, since destroying a joinable
  // std::thread would terminate the program.
  ~MasterReadSubscription() override {
    stopDelivery();
    if (delivery_.joinable()) delivery_.detach();
    if (reader_.joinable()) {
      if (reader_.get_id() == std::this_thread::get_id()) {
        reader_.detach();
      } else {
        reader_.join();
      }
    }
  }

  // The object must already be owned by a shared_ptr, because shared_from_this is used here. A
  // second call does nothing.
  void start() {
    std::lock_guard lock(mutex_);
    if (started_) return;
    started_ = true;
    auto self = shared_from_this();
    delivery_ = std::thread([self] { self->deliver(); });
    reader_ = std::thread([self] { self->read(); });
  }

  // The flag is raised first so that the reader can stop early; then the observer and the waiting
  // events are dropped. The delivery thread is joined after the lock is released, as its loop
  // needs that lock to end. When called from within an observer callback there is no join, and the
  // loop ends once the callback returns.
  void cancel() {
    cancellable_.cancel();
    {
      std::lock_guard lock(mutex_);
      cancelled_ = true;
      observer_ = {};
      queue_.clear();
    }
    wake_.notify_all();
    KespCatalogKitModule::log(
        platform::LogLevel::debug,
        [&]() -> std::string { return "masterReadPublisher cancelled for " + helper_->getCatalogName(); },
        {"cancel()", __FILE__, __LINE__});
    stopDelivery();
  }

  bool isCancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
  }

  void trigger(const MasterDefinitionPtr& object, double progress) override {
    KespCatalogKitModule::log(platform::LogLevel::debug,
                              [&]() -> std::string {
                                return "received " + (object ? object->uuid() : std::string("nil")) +
                                       " and add it to the queue";
                              },
                              {"trigger(object:progress:)", __FILE__, __LINE__});
    enqueue(MasterReadEvent{progress, object});
  }

  void trigger(CatalogError::CatalogReadError error) override {
    KespCatalogKitModule::log(
        platform::LogLevel::debug,
        [&]() -> std::string { return "received " + std::string(caseName(error)) + " and add it to the queue"; },
        {"trigger(error:)", __FILE__, __LINE__});
    enqueue(MasterReadEvent{std::nullopt, error});
  }

 private:
  struct Item {
    std::optional<MasterReadEvent> event;  // absent: the completion
  };

  void read() {
    KespCatalogKitModule::log(platform::LogLevel::debug,
                              [&]() -> std::string { return std::string("starting to read masters"); },
                              {"request(_:)", __FILE__, __LINE__});
    if (auto* masters = dynamic_cast<HasMasters*>(helper_.get())) {
      // A reader reports to one target at a time: reads of one reader take turns, so each
      // subscription receives its own masters only.
      auto turn = readerTurn(helper_.get());
      std::lock_guard readLock(*turn);
      helper_->attachMasterTrigger(shared_from_this());
      // The wait for the turn can be long, so a subscription cancelled meanwhile skips its read.
      if (!cancellable_.isCancelled()) masters->masters(&cancellable_, mastersUuids_);
      // Detach only while still the target: a later subscription may have attached itself.
      helper_->detachMasterTrigger();
    }
    std::lock_guard lock(mutex_);
    // The end marker bypasses enqueue, so it is queued even after a cancel or when the reader has
    // no masters.
    queue_.push_back(Item{std::nullopt});
    wake_.notify_all();
  }

  // Gives one mutex per reader address. The map holds weak pointers, so a mutex lives while some
  // read uses it, and an expired entry gets a new one.
  static std::shared_ptr<std::mutex> readerTurn(const void* reader) {
    static std::mutex guard;
    static std::map<const void*, std::weak_ptr<std::mutex>> turns;
    std::lock_guard lock(guard);
    auto& slot = turns[reader];
    auto turn = slot.lock();
    if (!turn) {
      turn = std::make_shared<std::mutex>();
      slot = turn;
    }
    return turn;
  }

  void enqueue(MasterReadEvent event) {
    std::lock_guard lock(mutex_);
    // Events that a reader still reports after a cancel are dropped here.
    if (cancelled_) return;
    queue_.push_back(Item{std::move(event)});
    wake_.notify_all();
  }

  void deliver() {
    while (true) {
      Item item;
      platform::Observer<MasterReadEvent> observer;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        // A stop alone does not discard queued items; they are delivered first. A cancel empties
        // the queue itself.
        if (stopping_ && queue_.empty()) return;
        item = std::move(queue_.front());
        queue_.pop_front();
        // The observer is copied under the lock and called without it, so a callback may cancel
        // the subscription and the reader can go on queueing meanwhile.
        observer = observer_;
      }
      if (item.event) {
        if (observer.onValue) observer.onValue(*item.event);
      } else {
        if (observer.onCompleted) observer.onCompleted();
        std::lock_guard lock(mutex_);
        // Releases whatever the callbacks captured, even if the token is kept long after the end.
        observer_ = {};
        return;
      }
    }
  }

  void stopDelivery() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (delivery_.joinable() && delivery_.get_id() != std::this_thread::get_id()) delivery_.join();
  }

  std::shared_ptr<CatalogHelperWithCombine> helper_;
  std::optional<std::set<std::string>> mastersUuids_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  platform::Observer<MasterReadEvent> observer_;
  std::deque<Item> queue_;
  // Handed to the reader by pointer and checked without mutex_, unlike cancelled_, which that
  // mutex guards.
  core::SimpleCancellable cancellable_;
  bool started_ = false;
  bool cancelled_ = false;
  bool stopping_ = false;
  std::thread reader_;
  std::thread delivery_;

  friend class MasterReadSubscriptionToken;
};

MasterReadSubscriptionToken::MasterReadSubscriptionToken(std::shared_ptr<MasterReadSubscription> subscription)
    : subscription_(std::move(subscription)) {}

MasterReadSubscriptionToken::~MasterReadSubscriptionToken() { cancel(); }

void MasterReadSubscriptionToken::cancel() {
  if (subscription_ && !subscription_->isCancelled()) subscription_->cancel();
}

bool MasterReadSubscriptionToken::isCancelled() const { return subscription_ && subscription_->isCancelled(); }

std::optional<MasterReadPublisher> MasterReadPublisher::make(std::shared_ptr<CatalogHelperWithCombine> helper,
                                                             std::optional<std::set<std::string>> mastersUuids) {
  if (!helper || dynamic_cast<HasMasters*>(helper.get()) == nullptr) return std::nullopt;
  return MasterReadPublisher(std::move(helper), std::move(mastersUuids));
}

std::unique_ptr<MasterReadSubscriptionToken> MasterReadPublisher::subscribe(
    platform::Observer<MasterReadEvent> observer) const {
  auto subscription = std::make_shared<MasterReadSubscription>(helper_, mastersUuids_, std::move(observer));
  subscription->start();
  // The caller has to keep the token for as long as it wants events, since destroying it cancels
  // the read.
  return std::make_unique<MasterReadSubscriptionToken>(subscription);
}

}  // namespace tremoline::kit
