#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/watch/file_event.h"

namespace tremoline::platform {

/// Watches files and folders with inotify and reports changes in batches on a thread of its own.
///
/// A watched file is watched through its folder, so a file that does not exist yet (a database's
/// "-wal" file) is reported once it is created, and so is a file replaced by rename. A watched folder
/// reports changes of its entries, and with `recursive` of everything below (new subfolders are added
/// as they appear).
class FileWatcher {
 public:
  using Callback = std::function<void(const std::vector<FileEvent>&)>;

  struct Options {
    bool recursive = true;
    /// Events arriving within this interval after the first of a batch are delivered together.
    std::chrono::milliseconds latency{0};
  };

  FileWatcher(std::vector<std::string> paths, Callback callback);
  FileWatcher(std::vector<std::string> paths, Callback callback, Options options);
  /// Stops; no callback runs after the destructor returns.
  ~FileWatcher();
  FileWatcher(const FileWatcher&) = delete;
  FileWatcher& operator=(const FileWatcher&) = delete;

  /// Begins watching (again, after `stop`); does nothing when running. Returns false when inotify
  /// refuses or no path can be watched (the reason is logged and kept in `lastError`). A missing path
  /// is watched for appearing where its folder exists, and is skipped otherwise.
  bool start();
  /// Ends watching and waits for a callback in progress; does nothing when stopped. Must not be
  /// called from the callback (that stops asynchronously instead).
  void stop();
  bool isRunning() const;

  const std::vector<std::string>& paths() const;
  std::string lastError() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

/// The watcher the database readers hold: a list of paths, a callback per batch, and watching that
/// restarts when the list changes.
class FSWatcher {
 public:
  using Callback = std::function<void(const std::vector<FileEvent>&)>;

  FSWatcher();
  explicit FSWatcher(std::vector<std::string> paths);
  ~FSWatcher();
  FSWatcher(const FSWatcher&) = delete;
  FSWatcher& operator=(const FSWatcher&) = delete;

  /// Stores the callback and starts watching; does nothing without paths or when already watching
  /// (the stored callback stays). Returns false when watching could not start.
  bool watch(Callback callback);
  /// Resumes after `stop`; does nothing when not watching.
  void start();
  /// Pauses; `start` resumes. Does nothing when not watching.
  void stop();

  const std::optional<std::vector<std::string>>& watchingPaths() const;
  /// Replaces the list; while watching, watching goes on at once with the new paths and the same
  /// callback.
  void setWatchingPaths(std::optional<std::vector<std::string>> paths);
  bool isWatching() const;

  /// Coalescing interval of new streams (0: none).
  void setLatency(std::chrono::milliseconds latency);

 private:
  std::optional<std::vector<std::string>> paths_;
  Callback callback_;
  std::unique_ptr<FileWatcher> stream_;
  std::chrono::milliseconds latency_{0};
};

}  // namespace tremoline::platform
