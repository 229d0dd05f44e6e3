#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tremoline::platform {

/// Progress of a unit of work in unit counts, with child progresses standing for parts of the units.
///
/// The fraction is completed / total plus, for each unfinished child, its fraction times the units it
/// stands for, divided by the total; always within [0, 1] (0 when the total is 0 or less). A child that
/// finishes adds its pending units to the parent's completed count. Cancelling cancels the children.
/// Thread-safe.
class Progress : public std::enable_shared_from_this<Progress> {
 public:
  /// A progress with the total unit count.
  static std::shared_ptr<Progress> make(std::int64_t totalUnitCount = 0);
  /// A child of `parent` standing for `pendingUnitCount` of its units.
  static std::shared_ptr<Progress> makeChild(const std::shared_ptr<Progress>& parent, std::int64_t totalUnitCount,
                                             std::int64_t pendingUnitCount);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  std::int64_t totalUnitCount() const;
  void setTotalUnitCount(std::int64_t total);
  std::int64_t completedUnitCount() const;
  void setCompletedUnitCount(std::int64_t completed);
  /// Adds to the completed count (may be negative).
  void incrementCompletedUnitCount(std::int64_t delta = 1);

  /// In [0, 1]; see the class comment.
  double fractionCompleted() const;
  /// True when the total is positive and the completed count reached it.
  bool isFinished() const;
  /// A total of 0 or less: nothing to measure yet.
  bool isIndeterminate() const;

  /// Adopts the child as `pendingUnitCount` of this progress's units. A child has one parent; adding
  /// it again elsewhere is ignored.
  void addChild(const std::shared_ptr<Progress>& child, std::int64_t pendingUnitCount);

  /// Sets the cancel flag, calls the cancellation handler once and cancels every child.
  void cancel();
  bool isCancelled() const;
  /// Called once on the cancelling thread; at once if already cancelled.
  void setCancellationHandler(std::function<void()> handler);

  /// Called (outside any lock) whenever the fraction may have changed, here or in a descendant.
  void setChangeHandler(std::function<void(const Progress&)> handler);

  /// Texts shown with the progress.
  std::string localizedDescription() const;
  void setLocalizedDescription(std::string text);
  std::string localizedAdditionalDescription() const;
  void setLocalizedAdditionalDescription(std::string text);

 private:
  explicit Progress(std::int64_t total);
  void changed();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tremoline::platform
