#include "kit/lightroom/bridge/lightroom_plugin_bridge.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/util/file_system_helpers.h"
#include "kit/lightroom/creator/lightroom_writer_support.h"

namespace tremoline::kit {
namespace {

using Case = LightroomPlugInError::Case;

constexpr std::size_t kAnswerLimit = 64 * 1024;

// Commands of this process go one at a time: each one's answer belongs to its own list.
std::mutex& commandMutex() {
  static std::mutex mutex;
  return mutex;
}

std::string errnoText(int error) { return std::generic_category().message(error); }

bool isUTF8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2) return false;
    i += length;
  }
  return true;
}

void checkArgument(std::string_view argument) {
  for (const char c : argument) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F)
      throw LightroomPlugInError(Case::invalidArgument, "a control character in the argument to the plug-in");
  }
  if (!isUTF8(argument)) throw LightroomPlugInError(Case::invalidArgument, "an argument that is not UTF-8 text");
}

// The folder opened without following a link, and only when it is this user's and closed to others.
class PrivateFolder {
 public:
  explicit PrivateFolder(const std::filesystem::path& path) : path_(path.string()) {
    if (::mkdir(path_.c_str(), 0700) != 0 && errno != EEXIST)
      throw LightroomPlugInError(Case::unsafeFolder, path_ + ": " + errnoText(errno));
    fd_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ < 0) throw LightroomPlugInError(Case::unsafeFolder, path_ + ": " + errnoText(errno));
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
      ::close(fd_);
      throw LightroomPlugInError(Case::unsafeFolder, path_ + " is not a private folder of this user");
    }
  }
  ~PrivateFolder() { ::close(fd_); }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  // Writes `name` through a new file under a fresh name, renamed into place.
  void write(const char* name, std::string_view bytes) const {
    const std::string temporary = std::string(".") + name + "." + lightroomNewUUIDText();
    const int file = ::openat(fd_, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0) fail(name, errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(file, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        const int error = n < 0 ? errno : EIO;
        ::close(file);
        ::unlinkat(fd_, temporary.c_str(), 0);
        fail(name, error);
      }
      done += static_cast<std::size_t>(n);
    }
    if (::fsync(file) != 0 || ::close(file) != 0) {
      const int error = errno;
      ::unlinkat(fd_, temporary.c_str(), 0);
      fail(name, error);
    }
    if (::renameat(fd_, temporary.c_str(), fd_, name) != 0) {
      const int error = errno;
      ::unlinkat(fd_, temporary.c_str(), 0);
      fail(name, error);
    }
  }

  // Holds the folder for this command until the folder is closed: commands of other processes of
  // this user wait, so that each answer belongs to its own list.
  void lock() const {
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) throw LightroomPlugInError(Case::unsafeFolder, path_ + ": " + errnoText(errno));
    }
  }

  bool exists(const char* name) const {
    struct stat info {};
    return ::fstatat(fd_, name, &info, AT_SYMLINK_NOFOLLOW) == 0;
  }

  // Removes a file; a missing one is fine. Returns the error otherwise.
  int remove(const char* name) const { return ::unlinkat(fd_, name, 0) == 0 || errno == ENOENT ? 0 : errno; }

  // The content of a regular file (not a link), bounded; none while it is missing.
  std::optional<std::string> read(const char* name) const {
    const int file = ::openat(fd_, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (file < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(file, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > static_cast<off_t>(kAnswerLimit)) {
      ::close(file);
      throw LightroomPlugInError(Case::pluginFailed, "the answer of the plug-in in " + path_ + " is not readable");
    }
    std::string text(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::read(file, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(file);
    text.resize(done);
    return text;
  }

 private:
  [[noreturn]] void fail(const char* name, int error) const {
    throw LightroomPlugInError(Case::cannotWrite, path_ + "/" + name + ": " + errnoText(error));
  }

  std::string path_;
  int fd_ = -1;
};

}  // namespace

LightroomPlugInError::LightroomPlugInError(Case which, std::string detail)
    : KitError("Lightroom plug-in bridge: " + detail), case_(which), detail_(std::move(detail)) {}

std::string LightroomPlugInError::localizedDescription() const {
  switch (case_) {
    case Case::unsafeFolder:
      return lightroomText("LightroomPlugInError.unsafeFolder", std::vector<platform::FormatArg>{detail_});
    case Case::invalidArgument:
      return lightroomText("LightroomPlugInError.invalidArgument", std::vector<platform::FormatArg>{detail_});
    case Case::cannotWrite:
      return lightroomText("LightroomPlugInError.cannotWrite", std::vector<platform::FormatArg>{detail_});
    case Case::noAnswer:
      return lightroomText("LightroomPlugInError.noAnswer", std::vector<platform::FormatArg>{detail_});
    case Case::pluginFailed:
      return lightroomText("LightroomPlugInError.pluginFailed", std::vector<platform::FormatArg>{detail_});
  }
  return what();
}

std::filesystem::path LightroomPlugInBridge::defaultFolder() {
  const char* tmp = std::getenv("TMPDIR");
  const std::filesystem::path temporary = tmp && *tmp ? std::filesystem::path(tmp) : std::filesystem::path("/tmp");
  std::string user = std::filesystem::path(core::realHomeDirectory()).filename().string();
  if (user.empty()) user = std::to_string(::geteuid());
  return temporary / ("dravon-bridge-" + user);
}

LightroomPlugInBridge::LightroomPlugInBridge(std::filesystem::path folder, std::chrono::milliseconds timeout)
    : folder_(std::move(folder)), timeout_(timeout) {}

std::string LightroomPlugInBridge::commandText(std::string_view word, const std::vector<std::string>& arguments,
                                               std::string_view terminator) {
  std::string text;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    checkArgument(arguments[i]);
    if (i > 0) text += "\n";
    text += std::string(word) + arguments[i];
  }
  return text + std::string(terminator);
}

void LightroomPlugInBridge::createPreviews(const std::vector<std::string>& forPaths) const {
  send(commandText("CREAPREVIEW:", forPaths));
}

void LightroomPlugInBridge::importFiles(const std::vector<std::string>& paths) const {
  send(commandText("IMPORTFILES:", paths));
}

void LightroomPlugInBridge::addDeleteFiles(const std::vector<std::string>& paths) const {
  send(commandText("ADDDELFILES:", paths, "\nPROCESSDELT:\n"));
}

void LightroomPlugInBridge::openVersion(const std::string& identifier) const {
  if (identifier.empty()) throw LightroomPlugInError(Case::invalidArgument, "an empty version identifier");
  send(commandText("OPENVERSION:", {identifier}));
}

void LightroomPlugInBridge::createIndicator() const {
  const PrivateFolder folder(folder_);
  if (!folder.exists(indicatorName)) folder.write(indicatorName, "");
}

void LightroomPlugInBridge::removeIndicator() const {
  const PrivateFolder folder(folder_);
  if (const int error = folder.remove(indicatorName))
    throw std::system_error(error, std::generic_category(), "cannot remove " + (folder_ / indicatorName).string());
}

void LightroomPlugInBridge::send(const std::string& text) const {
  std::lock_guard lock(commandMutex());
  const PrivateFolder folder(folder_);
  folder.lock();
  // An answer left from an earlier command must not be taken for this one's.
  if (const int error = folder.remove(answerName))
    throw LightroomPlugInError(Case::cannotWrite, (folder_ / answerName).string() + ": " + errnoText(error));
  folder.write(filesName, text);
  folder.write(triggerName, "");

  const auto deadline = std::chrono::steady_clock::now() + timeout_;
  for (;;) {
    if (auto answer = folder.read(answerName)) {
      folder.remove(answerName);
      while (!answer->empty() && (answer->back() == '\n' || answer->back() == '\r')) answer->pop_back();
      if (*answer == "OK" || answer->rfind("OK:", 0) == 0) return;
      const std::string message = answer->rfind("ERROR:", 0) == 0 ? answer->substr(6) : *answer;
      throw LightroomPlugInError(Case::pluginFailed, message);
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // A command reported as failed must not be carried out later by a plug-in that wakes up.
  folder.remove(triggerName);
  throw LightroomPlugInError(Case::noAnswer, "no answer from the Lightroom Classic plug-in in " + folder_.string() +
                                                 " within " + std::to_string(timeout_.count()) + " ms");
}

}  // namespace tremoline::kit
