#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/observable/subject.h"

namespace tremoline::platform {

/// One thing a scan reports.
struct ScanEvent {
  enum class Kind { added, removed, changed, firstPhaseEnded };
  Kind kind = Kind::added;
  /// The found file or package; empty for a first phase that found nothing.
  std::string path;
};

/// What a scan looks for.
struct CatalogScannerOptions {
  /// Lower-case extensions without the dot; a file or folder whose name ends in "." + one of them
  /// (compared without case) is found.
  std::vector<std::string> extensions;
  /// Folders with these extensions are catalogs themselves: found or not, the walk does not enter
  /// them.
  std::vector<std::string> packageExtensions;
  /// Folders below the root deeper than this are not entered.
  std::size_t maxDepth = 64;
  /// Interval of the rescans that report live changes; zero: no live updates.
  std::chrono::milliseconds rescanInterval{0};
};

/// Finds catalogs below a folder by walking it, in place of a metadata index. The first phase
/// reports every match as `added` and always ends with one `firstPhaseEnded` event, also when nothing
/// was found or the root cannot be read. Later rescans (on request, or every `rescanInterval`) report
/// `added`, `removed` and `changed` (modification time or size) against the previous results.
/// Symbolic links are not followed. Events are sent on the scanner's worker thread.
class CatalogScanner {
 public:
  CatalogScanner(std::string root, CatalogScannerOptions options);
  ~CatalogScanner();
  CatalogScanner(const CatalogScanner&) = delete;
  CatalogScanner& operator=(const CatalogScanner&) = delete;

  /// The events; completed when the scanner stops.
  Observable<ScanEvent> events() { return subject_.asObservable(); }
  /// Starts the worker: the first phase, then the live rescans. Only the first call counts.
  void start();
  /// Asks for one rescan now (after the first phase).
  void rescan();
  /// Ends live updates and completes the events; also done by the destructor.
  void stop();
  /// Blocks until the first phase has ended or the time passed; true when it ended.
  bool waitForFirstPhase(std::chrono::milliseconds timeout) const;
  /// The paths found by the latest walk, sorted.
  std::vector<std::string> results() const;

  /// One walk of the tree (exposed for tests): path to (modification time, size).
  std::map<std::string, std::pair<std::int64_t, std::uintmax_t>> walk() const;

 private:
  void run();
  void publishChanges(const std::map<std::string, std::pair<std::int64_t, std::uintmax_t>>& now);

  std::string root_;
  CatalogScannerOptions options_;
  Subject<ScanEvent> subject_;
  mutable std::mutex mutex_;
  mutable std::condition_variable wake_;
  bool started_ = false;
  bool stopping_ = false;
  bool rescanRequested_ = false;
  bool firstPhaseEnded_ = false;
  std::map<std::string, std::pair<std::int64_t, std::uintmax_t>> known_;
  std::thread worker_;
};

}  // namespace tremoline::platform
