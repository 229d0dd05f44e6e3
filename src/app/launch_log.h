#pragma once

#include <filesystem>
#include <string>

namespace tremoline::app {

/// The files of one launch: its log under $XDG_STATE_HOME/tremoline/logs (the newest `keep`
/// launches kept) and a private runtime folder.
class LaunchLog {
 public:
  /// The log path of this launch ("<app>-<stamp>.log"); older logs beyond `keep` are removed.
  static std::string open(const std::string& appName, std::size_t keep = 20);
  /// Removes the oldest "<app>-<stamp>.log" files of `folder` so at most `keep` remain; returns how many
  /// went. Logs of a longer name ("<app>-convert-<stamp>.log") are another app's and stay.
  static std::size_t prune(const std::filesystem::path& folder, const std::string& appName, std::size_t keep);
  /// $XDG_RUNTIME_DIR/tremoline, else a new folder of our own under the temporary folder; mode 0700,
  /// never a shared fixed name. Throws std::runtime_error when none can be made.
  static std::filesystem::path runtimeFolder();
};

}  // namespace tremoline::app
