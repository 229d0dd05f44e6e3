/*
 * Takes one snapshot of a path's existence, type, readability and extension in the constructor,
 * and reads the leading bytes and the folder listings only when first asked for them. Those later
 * results are cached for the probe's lifetime, so seeing a change on disk takes a new probe. The
 * const accessors fill the caches without a lock, so threads sharing a probe must arrange their
 * own.
 */
#include "kit/reader/catalog_probe.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "kit/model/catalog_type.h"

namespace tremoline::kit {

namespace {

namespace fs = std::filesystem;

// Trailing slashes are dropped first, so "/a/Trip.lrcat/" gives "Trip.lrcat"; "/" alone gives an
// empty name. The result points into the argument's text and must not outlive it.
std::string_view lastComponent(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string lowered(std::string_view text) {
  std::string out(text);
  // tolower is undefined for negative values other than EOF, which a plain char can hold for
  // non-ASCII bytes, hence unsigned char.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::string extensionOf(std::string_view path) {
  auto name = lastComponent(path);
  auto dot = name.rfind('.');
  // A leading dot does not start an extension: ".lrcat" has none, while "a.b.lrcat" gives "lrcat".
  if (dot == std::string_view::npos || dot == 0) return {};
  return std::string(name.substr(dot + 1));
}

std::vector<std::string> listNames(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // A folder that cannot be opened gives an empty list, and an error midway ends the list with the
  // names read so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  // hasChild does a binary search on this list, which needs it sorted.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::string lowerPathExtension(std::string_view path) { return lowered(extensionOf(path)); }

bool CatalogProbe::isPackageExtension(std::string_view lowerExtension) {
  return CatalogType::isPackageExtension(lowerExtension);
}

CatalogProbe::CatalogProbe(std::string path) : path_(std::move(path)) {
  std::error_code ec;
  // status() follows links, so a dangling link counts as not existing.
  auto status = fs::status(path_, ec);
  exists_ = !ec && fs::exists(status);
  isDirectory_ = exists_ && fs::is_directory(status);
  isRegularFile_ = exists_ && fs::is_regular_file(status);
  isReadable_ = exists_ && ::access(path_.c_str(), R_OK) == 0;
  extension_ = extensionOf(path_);
  lowerExtension_ = lowered(extension_);
  isPackage_ = isDirectory_ && isPackageExtension(lowerExtension_);
}

std::string CatalogProbe::fileName() const { return std::string(lastComponent(path_)); }

std::string CatalogProbe::baseName() const {
  std::string name = fileName();
  if (extension_.empty()) return name;
  // The extra 1 drops the dot: "Trip.lrcat" has 10 characters, and taking off 5 and 1 leaves
  // "Trip".
  return name.substr(0, name.size() - extension_.size() - 1);
}

std::string CatalogProbe::parentPath() const {
  std::string path = path_;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // A bare name such as "Trip.lrcat" has no parent part; "." makes siblings() list the current
  // folder.
  auto parent = fs::path(path).parent_path().string();
  return parent.empty() ? std::string(".") : parent;
}

const std::vector<std::uint8_t>& CatalogProbe::header() const {
  if (!header_) {
    // Set before reading, so a file that gives no bytes is not tried again.
    header_.emplace();
    // Only a regular file is opened: a pipe would hold whoever reads it.
    if (isRegularFile_ && isReadable_) {
      std::ifstream in(path_, std::ios::binary);
      std::vector<char> buffer(100);
      in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      auto count = static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0));
      header_->assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(count));
    }
  }
  return *header_;
}

bool CatalogProbe::hasSQLiteHeader() const {
  static const char magic[] = "SQLite format 3";  // 16 bytes with the terminating zero
  const auto& bytes = header();
  return bytes.size() >= sizeof magic && std::memcmp(bytes.data(), magic, sizeof magic) == 0;
}

const std::vector<std::string>& CatalogProbe::children() const {
  if (!children_) children_ = isDirectory_ ? listNames(path_) : std::vector<std::string>{};
  return *children_;
}

const std::vector<std::string>& CatalogProbe::siblings() const {
  if (!siblings_) siblings_ = listNames(parentPath());
  return *siblings_;
}

bool CatalogProbe::hasChild(std::string_view name, bool wantFile) const {
  const auto& names = children();
  if (!std::binary_search(names.begin(), names.end(), std::string(name))) return false;
  if (!wantFile) return true;
  std::error_code ec;
  // The cached listing can be older than this check, which asks the disk again and follows links.
  return fs::is_regular_file(fs::path(path_) / std::string(name), ec);
}

}  // namespace tremoline::kit
