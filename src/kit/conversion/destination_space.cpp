#include "kit/conversion/destination_space.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <filesystem>
#include <mutex>

namespace tremoline::kit {
namespace fs = std::filesystem;
namespace {

fs::path nearestExisting(const std::string& path) {
  fs::path at = fs::absolute(fs::path(path)).lexically_normal();
  std::error_code error;
  while (!at.empty() && !fs::exists(at, error) && at.has_parent_path() && at.parent_path() != at) at = at.parent_path();
  return at;
}

std::mutex& faultMutex() {
  static std::mutex mutex;
  return mutex;
}

std::function<int(const std::string&)>& fault() {
  static std::function<int(const std::string&)> value;
  return value;
}

}  // namespace

std::optional<std::uint64_t> freeSpaceAt(const std::string& path) {
  struct statvfs info {};
  if (::statvfs(nearestExisting(path).c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
}

std::string deviceHolding(const std::string& path) {
  fs::path at = nearestExisting(path);
  struct stat here {};
  if (::stat(at.c_str(), &here) != 0) return at.string();
  // Up the tree for as long as the parent lies on the same device.
  while (at.has_parent_path() && at.parent_path() != at) {
    struct stat parent {};
    if (::stat(at.parent_path().c_str(), &parent) != 0 || parent.st_dev != here.st_dev) break;
    at = at.parent_path();
  }
  return at.string();
}

std::string noSpaceMessage(const std::string& path, std::optional<std::uint64_t> neededBytes) {
  std::string message = "no space left on " + deviceHolding(path);
  if (neededBytes) {
    constexpr std::uint64_t megabyte = 1000 * 1000;
    const std::uint64_t rounded = (*neededBytes + megabyte - 1) / megabyte;
    message += ", " + std::to_string(rounded == 0 ? 1 : rounded) + " MB needed";
  }
  return message;
}

std::string databaseFullMessage(const std::string& databasePath) {
  return noSpaceMessage(databasePath, std::nullopt) + ": the database " + databasePath + " cannot grow";
}

bool isNoSpaceError(int error) { return error == ENOSPC || error == EDQUOT; }

void setCopyFaultForTesting(std::function<int(const std::string& target)> value) {
  std::lock_guard lock(faultMutex());
  fault() = std::move(value);
}

int copyFaultFor(const std::string& target) {
  std::lock_guard lock(faultMutex());
  return fault() ? fault()(target) : 0;
}

int copyFaultFor(const std::function<std::string()>& target) {
  std::lock_guard lock(faultMutex());
  return fault() ? fault()(target()) : 0;
}

namespace {
std::function<int(std::string_view)>& renameFault() {
  static std::function<int(std::string_view)> value;
  return value;
}
}  // namespace

void setRenameFaultForTesting(std::function<int(std::string_view call)> value) {
  std::lock_guard lock(faultMutex());
  renameFault() = std::move(value);
}

int renameFaultFor(std::string_view call) {
  std::lock_guard lock(faultMutex());
  return renameFault() ? renameFault()(call) : 0;
}

}  // namespace tremoline::kit
