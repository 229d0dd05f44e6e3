#include "platform/volumes/volume_service.h"

#include <blkid/blkid.h>
#include <sys/stat.h>
#include <time.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <tuple>
#include <unordered_map>

namespace tremoline::platform {

namespace {

namespace fs = std::filesystem;

const std::set<std::string, std::less<>>& virtualFileSystems() {
  static const std::set<std::string, std::less<>> names = {
      "proc",    "sysfs",       "cgroup",   "cgroup2", "devpts",   "mqueue",     "debugfs",
      "tracefs", "securityfs",  "pstore",   "bpf",     "configfs", "fusectl",    "hugetlbfs",
      "autofs",  "binfmt_misc", "devtmpfs", "nsfs",    "efivarfs", "rpc_pipefs", "selinuxfs"};
  return names;
}

DeviceIdentity blkidIdentity(const std::string& device) {
  DeviceIdentity identity;
  if (device.empty() || device.front() != '/') return identity;
  blkid_cache cache = nullptr;
  if (blkid_get_cache(&cache, nullptr) != 0) return identity;
  if (char* label = blkid_get_tag_value(cache, "LABEL", device.c_str())) {
    identity.label = label;
    free(label);
  }
  if (char* uuid = blkid_get_tag_value(cache, "UUID", device.c_str())) {
    identity.uuid = uuid;
    free(uuid);
  }
  blkid_put_cache(cache);
  return identity;
}

std::optional<std::string> readFirstLine(const fs::path& file) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  std::string line;
  std::getline(in, line);
  return line;
}

// The disk behind a partition carries the "removable" flag.
std::optional<bool> removableFlag(const std::string& sysfsRoot, const std::string& device) {
  if (device.rfind("/dev/", 0) != 0) return std::nullopt;
  std::string name = fs::path(device).filename().string();
  fs::path entry = fs::path(sysfsRoot) / "class/block" / name;
  std::error_code ec;
  if (!fs::exists(entry, ec)) return std::nullopt;
  if (auto flag = readFirstLine(entry / "removable")) return *flag == "1";
  auto resolved = fs::canonical(entry, ec);
  if (!ec) {
    if (auto flag = readFirstLine(resolved.parent_path() / "removable")) return *flag == "1";
  }
  return std::nullopt;
}

bool hasOption(const std::string& options, std::string_view option) {
  std::stringstream list(options);
  std::string item;
  while (std::getline(list, item, ',')) {
    if (item == option) return true;
  }
  return false;
}

bool isPrefixPath(const std::string& prefix, const std::string& path) {
  if (prefix == "/") return !path.empty() && path.front() == '/' && path.rfind("//", 0) != 0;
  if (path.compare(0, prefix.size(), prefix) != 0) return false;
  return path.size() == prefix.size() || path[prefix.size()] == '/';
}

std::string trimSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The components of a path below a root ("/" or "\\" separators), without empty and "." ones;
// absent when one is ".." or the text holds a NUL.
std::optional<std::vector<std::string>> pathParts(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    auto end = text.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = text.size();
    const auto part = text.substr(start, end - start);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") parts.emplace_back(part);
    start = end + 1;
  }
  return parts;
}

// `tail` (a path below `base`, with or without a leading "/") below `base`.
std::string joinPath(std::string base, std::string_view tail) {
  while (!tail.empty() && tail.front() == '/') tail.remove_prefix(1);
  base = trimSlashes(std::move(base));
  if (tail.empty()) return base;
  if (base.empty() || base.back() != '/') base += '/';
  return base + std::string(tail);
}

bool unsafeName(std::string_view name) {
  return name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
         name.find('\0') != std::string_view::npos;
}

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The composed form (NFC) of a UTF-8 name; absent for a text that is no UTF-8, which only matches itself.
std::optional<std::string> composedName(std::string_view name) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status) || nfc == nullptr) return std::nullopt;
  const auto text = icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
  // A malformed byte reads as U+FFFD: such a name is compared by its bytes alone.
  if (text.indexOf(static_cast<char16_t>(0xFFFD)) >= 0 && name.find("\xEF\xBF\xBD") == std::string_view::npos) {
    return std::nullopt;
  }
  const icu::UnicodeString composed = nfc->normalize(text, status);
  if (U_FAILURE(status)) return std::nullopt;
  std::string result;
  composed.toUTF8String(result);
  return result;
}

bool existsHere(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// A UTF-8 name as a Mac's or Windows' disk compares it: decomposed (NFD), its letter case folded; absent
// for a text that is no UTF-8.
std::optional<std::string> caselessName(std::string_view name) {
  if (isAscii(name)) {
    std::string lower(name);
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
  }
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  if (U_FAILURE(status) || nfd == nullptr) return std::nullopt;
  const auto text = icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
  if (text.indexOf(static_cast<char16_t>(0xFFFD)) >= 0 && name.find("\xEF\xBF\xBD") == std::string_view::npos) {
    return std::nullopt;
  }
  icu::UnicodeString folded = nfd->normalize(text, status);
  folded.foldCase();
  folded = nfd->normalize(folded, status);
  if (U_FAILURE(status)) return std::nullopt;
  std::string result;
  folded.toUTF8String(result);
  return result;
}

// Whether two names are one on a disk that compares them without letter case and Unicode form.
bool sameNameWithoutCase(std::string_view a, std::string_view b) {
  if (a == b) return true;
  if (isAscii(a) && isAscii(b)) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
  }
  const auto x = caselessName(a), y = caselessName(b);
  return x && y && *x == *y;
}

// The length of the start of `path` that `prefix` names (both normalised recorded paths), absent when
// it names none. Windows compares the names of its paths without case, so `caseless` does too.
std::optional<std::size_t> prefixLength(const std::string& prefix, const std::string& path, bool caseless) {
  if (isPrefixPath(prefix, path)) return prefix.size();
  if (!caseless || prefix == "/") return std::nullopt;
  for (std::size_t p = 0, q = 0; q <= path.size();) {
    const auto prefixEnd = std::min(prefix.find('/', p), prefix.size());
    const auto pathEnd = std::min(path.find('/', q), path.size());
    if (!sameNameWithoutCase(std::string_view(prefix).substr(p, prefixEnd - p),
                             std::string_view(path).substr(q, pathEnd - q)))
      return std::nullopt;
    if (prefixEnd == prefix.size()) return pathEnd;
    p = prefixEnd + 1;
    q = pathEnd + 1;
  }
  return std::nullopt;
}

// The entries of a folder by the forms its names compare in, as last listed: a pass over many files of
// one folder that are not spelt as the catalog records them lists it once. Kept while the folder's
// modification time and identity stay (an entry added, removed or renamed changes the time), and only
// when listed well after that time: a change within the same tick of a coarse clock would not show.
struct FolderNames {
  struct timespec modified {};
  ino_t inode = 0;
  dev_t device = 0;
  bool settled = false;
  // The entries' names, each ended by a NUL, at their starts, in listing order: a folder of many
  // files keeps a few bytes a file, not a map of texts.
  std::string names;
  std::vector<std::uint32_t> starts;
  // (hash of a form, entry) in order: the composed forms of names beyond ASCII (an ASCII name has no
  // other form), the folded forms of all names.
  std::vector<std::pair<std::size_t, std::uint32_t>> composed, caseless;

  std::string_view entry(std::uint32_t at) const { return std::string_view(names.c_str() + starts[at]); }
  // The entries whose name gives `wanted` through `form`, in listing order.
  template <class Form>
  std::vector<std::uint32_t> entriesOf(const std::vector<std::pair<std::size_t, std::uint32_t>>& index,
                                       const std::string& wanted, const Form& form) const {
    std::vector<std::uint32_t> found;
    const std::size_t hash = std::hash<std::string_view>()(wanted);
    auto it = std::lower_bound(index.begin(), index.end(), std::pair(hash, std::uint32_t{0}));
    for (; it != index.end() && it->first == hash; ++it)
      if (form(entry(it->second)) == wanted) found.push_back(it->second);
    return found;
  }
};

std::shared_ptr<const FolderNames> folderNames(const std::string& folder) {
  static std::mutex mutex;
  static std::unordered_map<std::string, std::shared_ptr<const FolderNames>> listed;
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return nullptr;
  {
    std::lock_guard lock(mutex);
    if (const auto known = listed.find(folder); known != listed.end()) {
      const auto& names = *known->second;
      if (names.settled && names.inode == info.st_ino && names.device == info.st_dev &&
          names.modified.tv_sec == info.st_mtim.tv_sec && names.modified.tv_nsec == info.st_mtim.tv_nsec)
        return known->second;
    }
  }
  auto names = std::make_shared<FolderNames>();
  names->modified = info.st_mtim;
  names->inode = info.st_ino;
  names->device = info.st_dev;
  struct timespec now {};
  names->settled = ::clock_gettime(CLOCK_REALTIME, &now) == 0 && now.tv_sec - info.st_mtim.tv_sec > 2;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string entry = it->path().filename().string();
    const auto at = static_cast<std::uint32_t>(names->starts.size());
    names->starts.push_back(static_cast<std::uint32_t>(names->names.size()));
    names->names.append(entry).push_back('\0');
    if (!isAscii(entry))
      if (const auto form = composedName(entry)) names->composed.emplace_back(std::hash<std::string_view>()(*form), at);
    if (const auto form = caselessName(entry)) names->caseless.emplace_back(std::hash<std::string_view>()(*form), at);
  }
  std::sort(names->composed.begin(), names->composed.end());
  std::sort(names->caseless.begin(), names->caseless.end());
  names->names.shrink_to_fit();
  names->starts.shrink_to_fit();
  names->composed.shrink_to_fit();
  names->caseless.shrink_to_fit();
  std::lock_guard lock(mutex);
  if (listed.size() > 1024) listed.clear();
  listed.insert_or_assign(folder, names);
  return names;
}

// The entry of `folder` whose name is canonically equivalent to `name` (the same text in another Unicode
// normalisation form), the first in listing order when several are; else the one entry whose name
// differs from it in letter case too, as the disks of a Mac or a Windows machine compare names. Of two
// or more such entries none is taken: which one the catalog meant cannot be told.
std::optional<std::string> equivalentEntry(const std::string& folder, const std::string& name) {
  const auto names = folderNames(folder.empty() ? "/" : folder);
  if (!names) return std::nullopt;
  if (const auto wanted = composedName(name)) {
    if (isAscii(*wanted)) {
      if (*wanted != name && existsHere(joinPath(folder.empty() ? "/" : folder, *wanted))) return *wanted;
    } else if (const auto found = names->entriesOf(names->composed, *wanted, composedName); !found.empty()) {
      return std::string(names->entry(found.front()));
    }
  }
  if (const auto wanted = caselessName(name)) {
    const auto found = names->entriesOf(names->caseless, *wanted, caselessName);
    if (found.size() == 1) return std::string(names->entry(found.front()));
  }
  return std::nullopt;
}

// `path` (below the existing folder `base`) itself when it is here, else the path whose every missing
// component is replaced by an entry of its folder spelling the same name in another Unicode form or
// letter case: a library copied from a Mac keeps decomposed names (NFD) on disk where its catalog records
// composed ones (NFC), and the other way round; a Mac's or Windows' catalog keeps a name in the case it
// was first seen in, whatever case the disk has since. A folder is listed only where a name is missing.
std::string equivalentPath(const std::string& base, const std::string& path) {
  if (existsHere(path) || path.size() <= base.size()) return path;
  const auto parts = pathParts(std::string_view(path).substr(base.size()));
  if (!parts) return path;
  std::string current = base;
  for (std::size_t i = 0; i < parts->size(); ++i) {
    std::string next = joinPath(current, (*parts)[i]);
    if (!existsHere(next)) {
      const auto entry = equivalentEntry(current, (*parts)[i]);
      if (!entry) return path;
      next = joinPath(current, *entry);
    }
    current = std::move(next);
  }
  return current;
}

// A folder named by `path`, also when the disk spells some of its names in another Unicode form or case.
std::optional<std::string> equivalentFolder(const std::string& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) return path;
  if (path.empty() || path.front() != '/') return std::nullopt;
  const std::string found = equivalentPath("/", path);
  if (found != path && fs::is_directory(found, ec)) return found;
  return std::nullopt;
}

}  // namespace

VolumeService::VolumeService(VolumeServiceSources sources) : sources_(std::move(sources)) {
  if (!sources_.identify) sources_.identify = blkidIdentity;
}

VolumeService& VolumeService::shared() {
  static VolumeService service([] {
    VolumeServiceSources sources;
    // Readers resolve one recorded path per photo, tens of thousands a second.
    sources.tableReuse = std::chrono::seconds(1);
    return sources;
  }());
  return service;
}

std::string VolumeService::unescapeMountField(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      auto digits = field.substr(i + 1, 3);
      if (digits.size() == 3 &&
          std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
        out += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

std::vector<MountedVolume> VolumeService::parseMountInfo(std::string_view text) {
  std::vector<MountedVolume> volumes;
  std::istringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::vector<std::string> parts;
    std::string part;
    while (fields >> part) parts.push_back(part);
    auto separator = std::find(parts.begin(), parts.end(), "-");
    if (parts.size() < 7 || separator == parts.end() || std::distance(separator, parts.end()) < 3) continue;
    MountedVolume volume;
    volume.mountPoint = unescapeMountField(parts[4]);
    std::string options = parts[5];
    volume.fsType = *(separator + 1);
    volume.device = unescapeMountField(*(separator + 2));
    volume.isReadOnly = hasOption(options, "ro");
    volume.isBrowsable = virtualFileSystems().count(volume.fsType) == 0;
    volumes.push_back(std::move(volume));
  }
  return volumes;
}

std::vector<MountedVolume> VolumeService::mountedVolumes() const { return *currentVolumes(); }

std::shared_ptr<const std::vector<MountedVolume>> VolumeService::currentVolumes() const {
  const auto now = std::chrono::steady_clock::now();
  if (sources_.tableReuse.count() > 0) {
    std::lock_guard lock(mutex_);
    if (identifiedTable_ && now - tableReadAt_ < sources_.tableReuse) return identifiedTable_->second;
    // Links may have changed since: folders are resolved afresh with the table.
    resolvedFolders_.clear();
  }
  std::ifstream in(sources_.mountInfoPath);
  if (!in) return std::make_shared<const std::vector<MountedVolume>>();
  std::stringstream stream;
  stream << in.rdbuf();
  std::string text = stream.str();
  // Identifying the devices (libblkid, sysfs) costs far more than reading the table, and a reader
  // resolves one path per photo: an unchanged table reuses the last identification.
  {
    std::lock_guard lock(mutex_);
    if (identifiedTable_ && identifiedTable_->first == text) {
      tableReadAt_ = now;
      return identifiedTable_->second;
    }
  }
  auto volumes = parseMountInfo(text);
  for (auto& volume : volumes) {
    if (!volume.isBrowsable) continue;
    auto identity = sources_.identify(volume.device);
    volume.label = identity.label;
    volume.uuid = identity.uuid;
    volume.isRemovable = removableFlag(sources_.sysfsRoot, volume.device);
  }
  auto shared = std::make_shared<const std::vector<MountedVolume>>(std::move(volumes));
  std::lock_guard lock(mutex_);
  identifiedTable_.emplace(std::move(text), shared);
  tableReadAt_ = now;
  return shared;
}

std::string VolumeService::resolvedForLookup(const std::string& path) const {
  std::error_code ec;
  const fs::path file(path);
  // A file that is no link, in a folder already resolved within the table's reuse: the folder's
  // resolution and the name.
  struct stat status {};
  const bool plainName = file.is_absolute() && file.has_parent_path() && file.filename() != "." &&
                         file.filename() != ".." && !file.filename().empty();
  if (plainName && sources_.tableReuse.count() > 0 && ::lstat(file.c_str(), &status) == 0 && !S_ISLNK(status.st_mode)) {
    const std::string folder = file.parent_path().string();
    {
      std::lock_guard lock(mutex_);
      if (const auto known = resolvedFolders_.find(folder); known != resolvedFolders_.end())
        return (fs::path(known->second) / file.filename()).string();
    }
    const auto resolvedFolder = fs::weakly_canonical(folder, ec);
    if (!ec) {
      std::lock_guard lock(mutex_);
      if (resolvedFolders_.size() > 4096) resolvedFolders_.clear();
      resolvedFolders_.emplace(folder, resolvedFolder.string());
      return (resolvedFolder / file.filename()).string();
    }
  }
  std::string resolved = fs::weakly_canonical(path, ec).string();
  if (ec) resolved = path;
  return resolved;
}

std::optional<MountedVolume> VolumeService::volumeContaining(const std::string& path) const {
  std::error_code ec;
  if (path.empty() || !fs::exists(path, ec)) return std::nullopt;
  const std::string resolved = resolvedForLookup(path);
  std::optional<MountedVolume> best;
  // Later mounts hide earlier ones on the same point, so the last longest match wins.
  const auto volumes = currentVolumes();
  for (const auto& volume : *volumes) {
    if (!isPrefixPath(volume.mountPoint, resolved)) continue;
    if (!best || volume.mountPoint.size() >= best->mountPoint.size()) best = volume;
  }
  return best;
}

std::optional<MountedVolume> VolumeService::volumeAt(const std::string& mountPoint) const {
  std::optional<MountedVolume> found;
  std::string wanted = trimSlashes(mountPoint);
  const auto volumes = currentVolumes();
  for (const auto& volume : *volumes) {
    if (volume.mountPoint == wanted) found = volume;
  }
  return found;
}

void VolumeService::setVolumeMap(std::map<std::string, std::string> volumeMap) {
  std::lock_guard lock(mutex_);
  volumeMap_ = std::move(volumeMap);
}

void VolumeService::addVolumeMapping(const std::string& volumeName, const std::string& localPath) {
  // A folder named from the working folder is that folder: writers record the masters by whole paths.
  std::error_code ec;
  auto local = localPath.empty() ? localPath : fs::absolute(localPath, ec).lexically_normal().string();
  if (ec) local = localPath;
  std::lock_guard lock(mutex_);
  volumeMap_[volumeName] = trimSlashes(local);
}

bool VolumeService::addPathMapping(const std::string& fromPrefix, const std::string& toPrefix) {
  const auto from = normalizedRecordedPath(fromPrefix);
  if (!from || toPrefix.empty()) return false;
  std::error_code ec;
  auto to = fs::absolute(toPrefix, ec).lexically_normal().string();
  if (ec) to = toPrefix;
  std::lock_guard lock(mutex_);
  pathMap_.emplace_back(*from, trimSlashes(to));
  pathMapSources_.push_back(fromPrefix);
  return true;
}

bool VolumeService::setPathMap(const std::vector<std::pair<std::string, std::string>>& pathMap) {
  {
    std::lock_guard lock(mutex_);
    pathMap_.clear();
  }
  bool all = true;
  for (const auto& [from, to] : pathMap) all = addPathMapping(from, to) && all;
  return all;
}

std::map<std::string, std::string> VolumeService::volumeMap() const {
  std::lock_guard lock(mutex_);
  return volumeMap_;
}

std::vector<std::pair<std::string, std::string>> VolumeService::pathMap() const {
  std::lock_guard lock(mutex_);
  return pathMap_;
}

std::vector<std::string> VolumeService::pathMapSources() const {
  std::lock_guard lock(mutex_);
  return pathMapSources_;
}

bool VolumeService::addVolumeMappingText(std::string_view text) {
  auto eq = text.find('=');
  if (eq == std::string_view::npos || eq == 0 || eq + 1 >= text.size()) return false;
  addVolumeMapping(std::string(text.substr(0, eq)), std::string(text.substr(eq + 1)));
  return true;
}

bool VolumeService::addPathMappingText(std::string_view text) {
  auto eq = text.find('=');
  if (eq == std::string_view::npos || eq == 0 || eq + 1 >= text.size()) return false;
  return addPathMapping(std::string(text.substr(0, eq)), std::string(text.substr(eq + 1)));
}

std::optional<std::string> VolumeService::localMountPoint(const std::string& volumeName) const {
  {
    std::lock_guard lock(mutex_);
    auto mapped = volumeMap_.find(volumeName);
    if (mapped != volumeMap_.end()) return mapped->second;
  }
  return labelledMountPoint(volumeName);
}

std::optional<std::string> VolumeService::labelledMountPoint(const std::string& volumeName) const {
  if (unsafeName(volumeName)) return std::nullopt;
  const auto volumes = currentVolumes();
  for (const auto& volume : *volumes) {
    if (volume.isBrowsable && volume.label && *volume.label == volumeName) return volume.mountPoint;
  }
  return std::nullopt;
}

std::optional<std::string> VolumeService::resolveInside(const std::string& base, const std::string& relative) {
  fs::path rel = fs::path(relative).lexically_normal();
  if (rel.is_absolute()) rel = rel.relative_path();
  if (rel.empty() || rel == ".") return trimSlashes(base);
  auto first = *rel.begin();
  if (first == "..") return std::nullopt;
  // Only the spelling of entries there is taken, so the path stays below the base.
  return equivalentPath(trimSlashes(base), (fs::path(trimSlashes(base)) / rel).string());
}

std::string_view pathResolutionRuleName(PathResolutionRule rule) {
  switch (rule) {
    case PathResolutionRule::pathMap:
      return "path-map";
    case PathResolutionRule::volumeMap:
      return "volume-map";
    case PathResolutionRule::catalogRelative:
      return "catalog-relative";
    case PathResolutionRule::volumeLabel:
      return "volume-label";
    case PathResolutionRule::asRecorded:
      return "as-recorded";
  }
  return "as-recorded";
}

std::optional<std::string> VolumeService::normalizedRecordedPath(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return std::nullopt;
  std::string text(path);
  std::replace(text.begin(), text.end(), '\\', '/');
  std::string head;
  std::string_view rest;
  if (text.rfind("//", 0) == 0) {
    head = "/";
    rest = std::string_view(text).substr(1);
  } else if (!text.empty() && text.front() == '/') {
    rest = text;
  } else if (text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' &&
             (text.size() == 2 || text[2] == '/')) {
    // Drive letters name the same drive whatever their case.
    head = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])))) + ":";
    rest = std::string_view(text).substr(2);
  } else {
    return std::nullopt;
  }
  const auto parts = pathParts(rest);
  if (!parts) return std::nullopt;
  if (parts->empty()) {
    if (head.empty()) return std::string("/");
    if (head == "/") return std::nullopt;  // "//" names no server
    return head;
  }
  std::string out = head;
  for (const auto& part : *parts) out += "/" + part;
  return out;
}

bool VolumeService::sameWindowsName(std::string_view a, std::string_view b) { return sameNameWithoutCase(a, b); }

bool VolumeService::isWindowsRecordedPath(std::string_view path) {
  const bool drive = path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
                     (path.size() == 2 || path[2] == '/' || path[2] == '\\');
  // A Mac or Linux path never starts with two slashes and a name.
  const bool share =
      path.rfind("\\\\", 0) == 0 || (path.size() > 2 && path[0] == '/' && path[1] == '/' && path[2] != '/');
  return drive || share;
}

std::optional<ResolvedPath> VolumeService::resolve(const RecordedPath& recorded) const {
  RootResolutions once;
  return resolve(recorded, once);
}

std::optional<ResolvedPath> VolumeService::resolve(const RecordedPath& recorded, RootResolutions& known) const {
  const auto root = normalizedRecordedPath(recorded.root);
  const auto below = pathParts(recorded.pathFromRoot);
  if (!root || !below) return std::nullopt;
  const auto under = [&](std::string base) {
    for (const auto& part : *below) base += (base.empty() || base.back() != '/' ? "/" : "") + part;
    return base;
  };
  const std::string path = under(*root);
  // `base`: the existing folder the root lies in (a map's target), where names start to be compared.
  const auto found = [&](std::string localRoot, PathResolutionRule rule, const std::string& base = {}) {
    localRoot = trimSlashes(std::move(localRoot));
    if (!base.empty()) {
      // Every master below a mapped root would otherwise ask the disk for the root again.
      auto key = std::pair(trimSlashes(base), localRoot);
      std::optional<std::string> spelt;
      {
        std::lock_guard lock(known.mutex_);
        if (const auto entry = known.mapped_.find(key); entry != known.mapped_.end()) spelt = entry->second;
      }
      if (!spelt) {
        spelt = equivalentPath(key.first, localRoot);
        std::lock_guard lock(known.mutex_);
        known.mapped_.emplace(std::move(key), *spelt);
      }
      localRoot = std::move(*spelt);
    }
    return ResolvedPath{equivalentPath(localRoot, under(localRoot)), localRoot, rule};
  };

  // 1. The user's own maps, the longest prefix first. A Mac records its names decomposed, a map is
  // typed composed, or the other way round: a map that does not match as typed is compared composed.
  const auto composed = [](const std::string& text) {
    if (isAscii(text)) return text;
    return composedName(text).value_or(text);
  };
  // (map's prefix, its target, the length of the path it names)
  std::optional<std::tuple<std::string, std::string, std::size_t>> best;
  PathResolutionRule rule = PathResolutionRule::pathMap;
  std::string matchedPath = path;
  std::string matchedRoot = *root;
  const bool caseless = isWindowsRecordedPath(*root);
  {
    // Only the choice is made under the lock: the disk is asked outside it, as every reading worker
    // resolves its masters through this one service.
    std::lock_guard lock(mutex_);
    const auto choose = [&](bool compose) {
      for (const auto& [given, to] : pathMap_) {
        const auto from = compose ? composed(given) : given;
        const auto length = prefixLength(from, matchedPath, caseless);
        if (length && (!best || *length > std::get<2>(*best))) best.emplace(from, to, *length);
      }
      for (const auto& [name, local] : volumeMap_) {
        // A drive ("D:") or share ("\\nas\photos") of a catalog made on Windows is mapped by its name.
        if (isWindowsRecordedPath(name)) {
          const auto from = normalizedRecordedPath(name);
          const auto length = from ? prefixLength(*from, matchedPath, caseless) : std::nullopt;
          if (length && (!best || *length > std::get<2>(*best))) {
            best.emplace(*from, local, *length);
            rule = PathResolutionRule::volumeMap;
          }
          continue;
        }
        const std::string from = compose ? composed("/Volumes/" + name) : "/Volumes/" + name;
        if (isPrefixPath(from, matchedPath) && (!best || from.size() > std::get<2>(*best))) {
          best.emplace(from, local, from.size());
          rule = PathResolutionRule::volumeMap;
        }
      }
    };
    choose(false);
    if (!best && (!pathMap_.empty() || !volumeMap_.empty())) {
      matchedPath = composed(path);
      matchedRoot = composed(*root);
      choose(true);
    }
  }
  if (best) {
    const auto& [from, to, length] = *best;
    if (const auto inRoot = prefixLength(from, matchedRoot, caseless))
      return found(joinPath(to, matchedRoot.substr(*inRoot)), rule, to);
    // The map names a folder below the recorded root: the file's folder stands for the root.
    const std::string local = equivalentPath(trimSlashes(to), joinPath(to, matchedPath.substr(length)));
    return ResolvedPath{local, fs::path(local).parent_path().string(), rule};
  }

  // The rules below look at the root alone: the file system is asked once per root.
  auto key = std::make_tuple(*root, recorded.catalogFolder, recorded.rootFromCatalog);
  std::optional<std::pair<std::string, PathResolutionRule>> local;
  {
    std::lock_guard lock(known.mutex_);
    const auto entry = known.known_.find(key);
    if (entry != known.known_.end()) {
      if (!entry->second) return std::nullopt;
      return found(entry->second->first, entry->second->second);
    }
  }
  // Asked outside the lock: two threads may ask about one root at once, and get one answer.
  local = localRoot(recorded, *root);
  {
    std::lock_guard lock(known.mutex_);
    known.known_.emplace(std::move(key), local);
  }
  if (!local) return std::nullopt;
  return found(local->first, local->second);
}

bool VolumeService::hasMapBelow(const RecordedPath& folder) const {
  const auto root = normalizedRecordedPath(folder.root);
  const auto below = pathParts(folder.pathFromRoot);
  // Such a folder is offline whatever the maps say.
  if (!root || !below) return false;
  std::string path = *root;
  for (const auto& part : *below) path += (path.back() != '/' ? "/" : "") + part;
  const bool caseless = isWindowsRecordedPath(*root);
  const auto isBelow = [&](const std::string& from) {
    const auto length = prefixLength(path, from, caseless);
    return length && *length < from.size();
  };
  std::lock_guard lock(mutex_);
  for (const auto& [from, to] : pathMap_) {
    if (isBelow(from)) return true;
  }
  for (const auto& [name, local] : volumeMap_) {
    if (isBelow("/Volumes/" + name)) return true;
  }
  return false;
}

std::optional<std::pair<std::string, PathResolutionRule>> VolumeService::localRoot(const RecordedPath& recorded,
                                                                                   const std::string& root) const {
  // 2. Where the catalog keeps the root relative to itself: a catalog copied with its photos.
  if (recorded.catalogFolder && recorded.rootFromCatalog && recorded.rootFromCatalog->find('\0') == std::string::npos) {
    std::string relative = *recorded.rootFromCatalog;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    if (!relative.empty() && relative.front() != '/' && !normalizedRecordedPath(relative)) {
      std::error_code ec;
      const auto local = (fs::absolute(*recorded.catalogFolder, ec) / relative).lexically_normal().string();
      if (!ec) {
        if (auto folder = equivalentFolder(trimSlashes(local)))
          return std::pair{*folder, PathResolutionRule::catalogRelative};
      }
    }
  }

  // 3. A Mac volume mounted here under its label.
  static const std::string volumes = "/Volumes/";
  if (root.rfind(volumes, 0) == 0) {
    const std::string remainder = root.substr(volumes.size());
    const auto slash = remainder.find('/');
    const std::string name = remainder.substr(0, slash);
    const std::string rest = slash == std::string::npos ? std::string() : remainder.substr(slash + 1);
    if (auto mount = labelledMountPoint(name))
      return std::pair{equivalentPath(*mount, joinPath(*mount, rest)), PathResolutionRule::volumeLabel};
  }

  // 4. The recorded path itself, when its root folder is on this machine.
  if (root.front() == '/' && root.rfind("//", 0) != 0) {
    if (auto folder = equivalentFolder(root)) return std::pair{*folder, PathResolutionRule::asRecorded};
  }
  return std::nullopt;
}

std::optional<std::string> VolumeService::resolvePath(const std::string& recordedPath) const {
  const auto normalized = normalizedRecordedPath(recordedPath);
  if (!normalized) return std::nullopt;
  RecordedPath recorded;
  const auto slash = normalized->rfind('/');
  if (slash == std::string::npos || (normalized->rfind("//", 0) == 0 && slash < 2)) {
    recorded.root = *normalized;
  } else {
    recorded.root = slash == 0 ? "/" : normalized->substr(0, slash);
    recorded.pathFromRoot = normalized->substr(slash + 1);
  }
  if (auto resolved = resolve(recorded)) return resolved->path;
  return std::nullopt;
}

}  // namespace tremoline::platform
