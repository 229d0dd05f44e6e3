/*
 * Builds the result values that tasks report, and gives each task a shortcut for reporting its own
 * failure. The factories start from the one constructor, directly or through failure(), then fill
 * in just the fields their kind of work has, so an increment left unset reads as nullopt rather
 * than as zero. The video-version increment is the exception, since the constructor sets it.
 * Results come back by value, except the shared plain success.
 */
#include "kit/conversion/coordinator_task.h"

namespace tremoline::kit {

// Leaves every other optional empty: BasicTaskResult(true) reports videoVersionIncrement 0 but
// masterIncrement nullopt, so a reader of the increments must handle both forms.
BasicTaskResult::BasicTaskResult(bool success) : success_(success), videoVersionIncrement_(0) {}

BasicTaskResult BasicTaskResult::withCounts(bool success, int64_t masterIncrement, int64_t versionIncrement,
                                            int64_t previewIncrement) {
  BasicTaskResult r(success);
  r.masterIncrement_ = masterIncrement;
  r.versionIncrement_ = versionIncrement;
  r.previewIncrement_ = previewIncrement;
  return r;
}

BasicTaskResult BasicTaskResult::withVideoCounts(bool success, int64_t videoMasterIncrement,
                                                 int64_t videoVersionIncrement) {
  BasicTaskResult r(success);
  r.videoMasterIncrement_ = videoMasterIncrement;
  // Replaces the constructor's 0; withVideoCounts(true, 1, 2) reports 1 and 2 and no photo
  // increments.
  r.videoVersionIncrement_ = videoVersionIncrement;
  return r;
}

BasicTaskResult BasicTaskResult::withAlbumCounts(bool success, int64_t albumIncrement, int64_t extraAlbumIncrement) {
  BasicTaskResult r(success);
  r.albumIncrement_ = albumIncrement;
  r.extraAlbumIncrement_ = extraAlbumIncrement;
  return r;
}

BasicTaskResult BasicTaskResult::withFaces(int64_t faceIncrement) {
  // Success is fixed here, so a task that could not store its faces has to report through
  // failure() instead.
  BasicTaskResult r(true);
  r.faceIncrement_ = faceIncrement;
  return r;
}

BasicTaskResult BasicTaskResult::withKeywords(int64_t keywordIncrement) {
  BasicTaskResult r(true);
  r.keywordIncrement_ = keywordIncrement;
  return r;
}

BasicTaskResult BasicTaskResult::failure(std::string failedTaskName, std::optional<std::string> failureReason,
                                         std::optional<std::string> failureObject) {
  BasicTaskResult r(false);
  r.failedTaskName_ = std::move(failedTaskName);
  r.failureReason_ = std::move(failureReason);
  r.failureObject_ = std::move(failureObject);
  return r;
}

// The count and the failure texts are stored as given, whatever `success` says, so a failed result
// can still carry the stacks counted. No failure object is set.
BasicTaskResult BasicTaskResult::withStacks(bool success, int64_t stackIncrement,
                                            std::optional<std::string> failedTaskName,
                                            std::optional<std::string> failureReason) {
  BasicTaskResult r(success);
  r.stackIncrement_ = stackIncrement;
  r.failedTaskName_ = std::move(failedTaskName);
  r.failureReason_ = std::move(failureReason);
  return r;
}

BasicTaskResult BasicTaskResult::withKeywords(bool success, int64_t keywordIncrement,
                                              std::optional<std::string> failedTaskName,
                                              std::optional<std::string> failureReason) {
  BasicTaskResult r(success);
  r.keywordIncrement_ = keywordIncrement;
  r.failedTaskName_ = std::move(failedTaskName);
  r.failureReason_ = std::move(failureReason);
  return r;
}

BasicTaskResult BasicTaskResult::failedWithMasterIncrement(int64_t masterIncrement, std::string failedTaskName,
                                                           std::optional<std::string> failureReason,
                                                           std::optional<std::string> failureObject) {
  // failure() sets the flag and the texts, then the count is added on top: an increment of -1
  // gives an unsuccessful result whose masterIncrement is -1.
  BasicTaskResult r = failure(std::move(failedTaskName), std::move(failureReason), std::move(failureObject));
  r.masterIncrement_ = masterIncrement;
  return r;
}

BasicTaskResult BasicTaskResult::failedWithVersionIncrement(int64_t versionIncrement, std::string failedTaskName,
                                                            std::optional<std::string> failureReason,
                                                            std::optional<std::string> failureObject) {
  BasicTaskResult r = failure(std::move(failedTaskName), std::move(failureReason), std::move(failureObject));
  r.versionIncrement_ = versionIncrement;
  return r;
}

BasicTaskResult BasicTaskResult::failedWithAlbumCounts(int64_t albumIncrement, int64_t extraAlbumIncrement,
                                                       std::optional<std::string> failedTaskName,
                                                       std::optional<std::string> failureReason) {
  // Starts from the constructor rather than failure(), which needs a task name; here the name may
  // be nullopt.
  BasicTaskResult r(false);
  r.albumIncrement_ = albumIncrement;
  r.extraAlbumIncrement_ = extraAlbumIncrement;
  r.failedTaskName_ = std::move(failedTaskName);
  r.failureReason_ = std::move(failureReason);
  return r;
}

const BasicTaskResult& BasicTaskResult::successResult() {
  // Built once, on the first call, even when several threads make it together; it lives until the
  // program ends, so the reference may be kept.
  static const BasicTaskResult shared(true);
  return shared;
}

BasicTaskResult CoordinatorTask::failedResult(std::optional<std::string> reason,
                                              std::optional<std::string> object) const {
  // description() is virtual, so the name is that of the concrete task.
  return BasicTaskResult::failure(description(), std::move(reason), std::move(object));
}

}  // namespace tremoline::kit
