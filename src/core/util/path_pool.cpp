/*
 * Stores a path as two pooled texts, its folder and a key made of that folder's number and the
 * name, and answers membership by building the same key again.
 */
#include "core/util/path_pool.h"

#include <cstdint>
#include <string>

namespace tremoline::core {
namespace {

// A path's folder with its last '/' (empty without one), and its name after it.
std::pair<std::string_view, std::string_view> split(std::string_view path) {
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return {std::string_view(), path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

std::string keyOf(std::uint32_t folder, std::string_view name) {
  std::string key(4 + name.size(), '\0');
  // The number takes four bytes, low byte first, so it cannot run into the name: folder 258 with
  // name "a" gives 02 01 00 00 61.
  for (int i = 0; i < 4; ++i) key[static_cast<std::size_t>(i)] = static_cast<char>((folder >> (8 * i)) & 0xff);
  key.replace(4, name.size(), name);
  return key;
}

}  // namespace

void PathPool::add(std::string_view path) {
  const auto [folder, name] = split(path);
  names_.add(keyOf(folders_.add(folder), name));
}

bool PathPool::contains(std::string_view path) const {
  const auto [folder, name] = split(path);
  const auto number = folders_.find(folder);
  return number && names_.find(keyOf(*number, name)).has_value();
}

}  // namespace tremoline::core
