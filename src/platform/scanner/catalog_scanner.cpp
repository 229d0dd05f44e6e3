/*
 * Walks a folder tree for names with given extensions and reports the matches, then the
 * differences between later walks, as events. One worker thread walks, compares and sends. The
 * mutex guards the flags and the latest results, but is released during walks and while events are
 * sent, so observers may ask for the results. The one condition variable wakes both the worker and
 * the callers waiting for the first phase.
 */
#include "platform/scanner/catalog_scanner.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/trash/trash.h"

namespace tremoline::platform {

namespace {

namespace fs = std::filesystem;

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool endsWithExtension(const std::string& lowerName, const std::vector<std::string>& extensions) {
  for (const auto& ext : extensions) {
    if (ext.empty()) continue;
    std::string suffix = "." + ext;
    // The name must be longer than the suffix: for "abc", "x.abc" matches but a file named just
    // ".abc" does not.
    if (lowerName.size() > suffix.size() &&
        lowerName.compare(lowerName.size() - suffix.size(), suffix.size(), suffix) == 0) {
      return true;
    }
  }
  return false;
}

// A folder of thrown-away things: the desktop's Trash, a drive's freedesktop.org or Mac trash, a
// Windows Recycle Bin. A catalog in one is no longer the user's.
bool isTrashFolder(const fs::path& path, const std::string& lowerName, const std::string& homeTrash) {
  if (lowerName == ".trash" || lowerName == ".trashes" || lowerName.rfind(".trash-", 0) == 0 ||
      isWindowsRecycleBinOrSystemFolder(path))
    return true;
  // The home trash may have an ordinary name, so it is recognised by its whole path, compared as
  // text without touching the disk.
  return !homeTrash.empty() && path.lexically_normal() == fs::path(homeTrash).lexically_normal();
}

}  // namespace

CatalogScanner::CatalogScanner(std::string root, CatalogScannerOptions options)
    : root_(std::move(root)), options_(std::move(options)) {
  for (auto& ext : options_.extensions) ext = lowered(ext);
  for (auto& ext : options_.packageExtensions) ext = lowered(ext);
}

CatalogScanner::~CatalogScanner() { stop(); }

std::map<std::string, std::pair<std::int64_t, std::uintmax_t>> CatalogScanner::walk() const {
  std::map<std::string, std::pair<std::int64_t, std::uintmax_t>> found;
  std::error_code ec;
  const std::string homeTrash = Trash::homeTrashFolder();
  fs::recursive_directory_iterator it(root_, fs::directory_options::skip_permission_denied, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const auto& entry = *it;
    std::string name = lowered(entry.path().filename().string());
    std::error_code statusError;
    bool isDirectory = entry.is_directory(statusError) && !entry.is_symlink(statusError);
    // Tested before the extensions, so a trash folder is neither reported nor entered, even if its
    // own name matches.
    if (isDirectory && isTrashFolder(entry.path(), name, homeTrash)) {
      it.disable_recursion_pending();
      continue;
    }
    if (endsWithExtension(name, options_.extensions)) {
      std::error_code timeError;
      auto time = fs::last_write_time(entry.path(), timeError);
      std::int64_t stamp = timeError ? 0 : static_cast<std::int64_t>(time.time_since_epoch().count());
      std::uintmax_t size = 0;
      // Folders keep size 0; a package therefore counts as changed by its own modification time
      // alone.
      if (!isDirectory) {
        std::error_code sizeError;
        size = fs::file_size(entry.path(), sizeError);
        if (sizeError) size = 0;
      }
      found[entry.path().string()] = {stamp, size};
    }
    // Entries directly in the root have depth 0, so with maxDepth 1 they are listed but no folder
    // is entered. The match above comes first, so a package can be reported and still stay closed.
    if (isDirectory && (endsWithExtension(name, options_.packageExtensions) ||
                        static_cast<std::size_t>(it.depth()) + 1 >= options_.maxDepth)) {
      it.disable_recursion_pending();
    }
  }
  return found;
}

void CatalogScanner::start() {
  std::lock_guard lock(mutex_);
  if (started_) return;
  started_ = true;
  worker_ = std::thread([this] { run(); });
}

void CatalogScanner::rescan() {
  std::lock_guard lock(mutex_);
  rescanRequested_ = true;
  wake_.notify_all();
}

void CatalogScanner::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    wake_.notify_all();
  }
  // A thread cannot join itself, hence the id test for a call made on the worker. Joining before
  // the completion lets a running walk finish and send its events first.
  if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
  subject_.sendCompleted();
}

bool CatalogScanner::waitForFirstPhase(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return wake_.wait_for(lock, timeout, [this] { return firstPhaseEnded_; });
}

std::vector<std::string> CatalogScanner::results() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> paths;
  for (const auto& [path, stamp] : known_) paths.push_back(path);
  return paths;
}

void CatalogScanner::run() {
  auto first = walk();
  std::string last;
  for (const auto& [path, stamp] : first) {
    subject_.send({ScanEvent::Kind::added, path});
    last = path;
  }
  {
    // The results are stored before firstPhaseEnded is sent, so its observers find them complete.
    std::lock_guard lock(mutex_);
    known_ = first;
  }
  subject_.send({ScanEvent::Kind::firstPhaseEnded, last});
  {
    std::lock_guard lock(mutex_);
    // Set after the event, so a successful waitForFirstPhase means the event has already been
    // sent.
    firstPhaseEnded_ = true;
    wake_.notify_all();
  }
  while (true) {
    std::unique_lock lock(mutex_);
    auto ready = [this] { return stopping_ || rescanRequested_; };
    if (options_.rescanInterval.count() > 0) {
      wake_.wait_for(lock, options_.rescanInterval, ready);
    } else {
      wake_.wait(lock, ready);
    }
    if (stopping_) return;
    // Cleared before the walk: a request arriving during it causes another walk, while several
    // requests made before it share this one.
    rescanRequested_ = false;
    lock.unlock();
    publishChanges(walk());
  }
}

void CatalogScanner::publishChanges(const std::map<std::string, std::pair<std::int64_t, std::uintmax_t>>& now) {
  std::map<std::string, std::pair<std::int64_t, std::uintmax_t>> before;
  {
    std::lock_guard lock(mutex_);
    before = known_;
    known_ = now;
  }
  // Events are gathered first to send them grouped by kind. A renamed file appears as added under
  // its new path, then as removed under the old one.
  std::vector<ScanEvent> added, removed, changed;
  for (const auto& [path, stamp] : now) {
    auto old = before.find(path);
    if (old == before.end()) {
      added.push_back({ScanEvent::Kind::added, path});
    } else if (old->second != stamp) {
      changed.push_back({ScanEvent::Kind::changed, path});
    }
  }
  for (const auto& [path, stamp] : before) {
    if (now.count(path) == 0) removed.push_back({ScanEvent::Kind::removed, path});
  }
  for (const auto& event : added) subject_.send(event);
  for (const auto& event : removed) subject_.send(event);
  for (const auto& event : changed) subject_.send(event);
}

}  // namespace tremoline::platform
