#include "platform/resources/resources.h"

#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <vector>

#ifndef TREMOLINE_SOURCE_RESOURCES
#define TREMOLINE_SOURCE_RESOURCES ""
#endif

namespace tremoline::platform {
namespace {

bool isDirectory(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_directory(p, ec);
}

// A relative part of a resource path: no root, no "..", no empty text where a name is needed.
bool isSafeRelative(std::string_view part) {
  if (part.empty()) return true;
  std::filesystem::path p{std::string(part)};
  if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return false;
  for (const auto& c : p) {
    if (c == "..") return false;
  }
  for (char ch : part) {
    if (ch == '\0') return false;
  }
  return true;
}

std::filesystem::path executableFolder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path();
}

}  // namespace

Resources::Resources(std::filesystem::path root) : root_(std::move(root)) {
  if (!isDirectory(root_)) throw ResourceError("The resource folder " + root_.string() + " does not exist");
}

std::filesystem::path Resources::findRoot() {
  std::vector<std::string> tried;
  if (const char* env = std::getenv("TREMOLINE_RESOURCES"); env && *env) {
    std::filesystem::path p(env);
    if (isDirectory(p)) return p;
    // An explicit setting that is wrong is an error, not a reason to pick something else quietly.
    throw ResourceError("The resource folder " + p.string() + " named by TREMOLINE_RESOURCES does not exist");
  }
  tried.push_back("$TREMOLINE_RESOURCES (not set)");
  if (auto exe = executableFolder(); !exe.empty()) {
    auto p = (exe / ".." / "share" / "tremoline").lexically_normal();
    if (isDirectory(p)) return p;
    tried.push_back(p.string());
  }
  std::filesystem::path source(TREMOLINE_SOURCE_RESOURCES);
  if (!source.empty()) {
    if (isDirectory(source)) return source;
    tried.push_back(source.string());
  }
  std::string list;
  for (const auto& t : tried) list += (list.empty() ? "" : ", ") + t;
  throw ResourceError("No resource folder found (tried " + list + ")");
}

const Resources& Resources::shared() {
  static std::mutex mutex;
  static std::unique_ptr<Resources> instance;
  std::lock_guard lock(mutex);
  if (!instance) instance = std::make_unique<Resources>(findRoot());
  return *instance;
}

std::optional<std::filesystem::path> Resources::url(std::string_view name, std::string_view extension,
                                                    std::string_view subfolder) const {
  if (name.empty() || !isSafeRelative(name) || !isSafeRelative(subfolder)) return std::nullopt;
  if (extension.starts_with('.')) extension.remove_prefix(1);
  if (extension.find('/') != std::string_view::npos || extension.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  std::string file(name);
  if (!extension.empty()) file += "." + std::string(extension);
  auto p = root_;
  if (!subfolder.empty()) p /= std::string(subfolder);
  p /= file;
  std::error_code ec;
  if (!std::filesystem::exists(p, ec)) return std::nullopt;
  return p;
}

std::filesystem::path Resources::require(std::string_view name, std::string_view extension,
                                         std::string_view subfolder) const {
  if (auto p = url(name, extension, subfolder)) return *p;
  std::string what(subfolder);
  if (!what.empty()) what += "/";
  what += name;
  if (!extension.empty()) what += (extension.starts_with('.') ? "" : ".") + std::string(extension);
  throw ResourceError("The resource " + what + " is missing from " + root_.string());
}

std::optional<std::filesystem::path> Resources::folder(std::string_view subfolder) const {
  if (subfolder.empty() || !isSafeRelative(subfolder)) return std::nullopt;
  auto p = root_ / std::string(subfolder);
  if (!isDirectory(p)) return std::nullopt;
  return p;
}

}  // namespace tremoline::platform
