#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include "kit/reader/catalog_helper.h"
#include "platform/observable/subject.h"

namespace tremoline::kit {

/// One master read, with the reader's progress, or one read error (no progress).
struct MasterReadEvent {
  std::optional<double> progress;
  std::variant<MasterDefinitionPtr, CatalogError::CatalogReadError> result;
};

/// The masters of a reader as a stream: each master read becomes an event, each read failure an
/// event carrying the error, and the end of the read completes the stream. The read runs on a
/// thread of the subscription's own; delivery to the subscriber is serialised on a second one.
///
/// Cancelling a subscription stops the read (the reader polls the flag), drops the subscriber and
/// detaches the subscription from the reader, so neither keeps the other alive. Each subscription
/// attaches itself as the reader's trigger target only while its own read runs, and the reads of
/// one reader take turns, so a second subscription never receives the first one's events.
class MasterReadSubscription;

/// A cancellation token of a subscription; cancels on destruction.
class MasterReadSubscriptionToken {
 public:
  explicit MasterReadSubscriptionToken(std::shared_ptr<MasterReadSubscription> subscription);
  ~MasterReadSubscriptionToken();
  MasterReadSubscriptionToken(const MasterReadSubscriptionToken&) = delete;
  MasterReadSubscriptionToken& operator=(const MasterReadSubscriptionToken&) = delete;
  void cancel();
  bool isCancelled() const;

 private:
  std::shared_ptr<MasterReadSubscription> subscription_;
};

class MasterReadPublisher {
 public:
  /// Absent unless the reader adopts HasMasters.
  static std::optional<MasterReadPublisher> make(std::shared_ptr<CatalogHelperWithCombine> helper,
                                                 std::optional<std::set<std::string>> mastersUuids);

  /// Starts the read at once (the first request) and delivers the events to the observer.
  std::unique_ptr<MasterReadSubscriptionToken> subscribe(platform::Observer<MasterReadEvent> observer) const;

 private:
  MasterReadPublisher(std::shared_ptr<CatalogHelperWithCombine> helper, std::optional<std::set<std::string>> ids)
      : helper_(std::move(helper)), mastersUuids_(std::move(ids)) {}
  std::shared_ptr<CatalogHelperWithCombine> helper_;
  std::optional<std::set<std::string>> mastersUuids_;
};

}  // namespace tremoline::kit
