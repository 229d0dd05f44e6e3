/*
 * Prepares the files of one launch. Opening a log only works out its path and thins out the older
 * logs of the same app. The runtime folder is taken from the user's session when that one passes
 * the checks, else made afresh under the temporary folder.
 */
#include "app/launch_log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "platform/logging/logger.h"

namespace tremoline::app {

namespace fs = std::filesystem;

// With `keep` at 20, 19 older logs stay and this launch's makes 20.
std::string LaunchLog::open(const std::string& appName, std::size_t keep) {
  const auto path = platform::launchLogFilePath(appName);
  // Room for this launch's own file among the kept ones.
  prune(fs::path(path).parent_path(), appName, keep > 0 ? keep - 1 : 0);
  return path;
}

std::size_t LaunchLog::prune(const fs::path& folder, const std::string& appName, std::size_t keep) {
  std::vector<std::pair<fs::file_time_type, fs::path>> logs;
  std::error_code ec;
  // With the error code, a folder that cannot be opened gives an empty range, so nothing is
  // removed.
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const auto name = entry.path().filename().string();
    // "<app>-" and the stamp's first digit: "tremoline-convert-…" logs are kept apart from "tremoline-…".
    if (name.rfind(appName + "-", 0) != 0 || name.size() <= appName.size() + 1 ||
        std::isdigit(static_cast<unsigned char>(name[appName.size() + 1])) == 0 || entry.path().extension() != ".log")
      continue;
    std::error_code timeError;
    if (!entry.is_regular_file(timeError)) continue;
    logs.emplace_back(entry.last_write_time(timeError), entry.path());
  }
  if (logs.size() <= keep) return 0;
  // Oldest first; the stamped names break ties between files of one second.
  std::sort(logs.begin(), logs.end());
  std::size_t removed = 0;
  // 22 logs with `keep` at 19 remove indexes 0 to 2. Adding to `i` avoids an unsigned subtraction.
  for (std::size_t i = 0; i + keep < logs.size(); ++i) {
    // A log that could not be removed is not counted, and the loop goes on.
    if (fs::remove(logs[i].second, ec)) ++removed;
  }
  return removed;
}

fs::path LaunchLog::runtimeFolder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
    const fs::path folder = fs::path(runtime) / "tremoline";
    std::error_code ec;
    fs::create_directories(folder, ec);
    struct stat status {};
    // lstat does not follow a symbolic link, so a link of this name is refused, as is a folder of
    // another user.
    if (!ec && ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::getuid()) {
      ::chmod(folder.c_str(), 0700);
      return folder;
    }
  }
  std::string pattern = (fs::temp_directory_path() / "tremoline-XXXXXX").string();
  // mkdtemp replaces the X's in `pattern` and creates the folder with mode 0700.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a private runtime folder");
  return pattern;
}

}  // namespace tremoline::app
