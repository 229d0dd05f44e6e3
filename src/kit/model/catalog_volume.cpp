/*
 * Turns paths and file URLs into records of the volume they lie on, named "/" or "/Volumes/<name>"
 * whatever the local mount point is. Lookups go through one replaceable volume service; when no
 * live mount answers, a record can still be built from the path text and marked offline. Records
 * compare by URL or UUID, yield display and volume-relative paths, and are saved as JSON with
 * their paths written as file URLs. The startup volume is read once and kept, so a replacement
 * service must be set before that first read to affect it.
 */
#include "kit/model/catalog_volume.h"

#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>

#include "kit/model/catalog_definitions.h"
#include "kit/model/coding_error.h"
#include "platform/crypto/digest.h"
#include "platform/resources/string_table.h"
#include "platform/volumes/volume_service.h"

namespace tremoline::kit {

namespace {

std::mutex serviceMutex;
std::shared_ptr<platform::VolumeService> serviceOverride;

// Supplies the volume id when the platform reports no UUID. The result is saved in the JSON
// records, so changing the digest or the text passed in would stop saved ids from matching new
// ones.
std::string md5Hex(const std::string& text) { return platform::Digest::hexOf(platform::DigestAlgorithm::md5, text); }

// What the platform tells about the volume of a path (the resource values of a URL).
struct VolumeValues {
  std::string name;
  std::string localizedName;
  std::optional<std::string> uuid;
  bool isRootFileSystem = false;
  // Absent means the platform did not say, which statusDescription() keeps apart from a known
  // false.
  std::optional<bool> isRemovable;
  bool isReadOnly = false;
};

// The name comes from the label, then "Root" for the root file system, then the last folder of the
// mount point: an unlabelled mount at /media/CARD is named "CARD". Without a usable name there is
// no result.
std::optional<VolumeValues> valuesOf(const platform::MountedVolume& mount) {
  VolumeValues values;
  std::optional<std::string> name;
  if (mount.label) name = sanitizedVolumeName(*mount.label);
  if (!name) {
    if (mount.isRootFileSystem()) {
      name = std::string("Root");
    } else {
      name = sanitizedVolumeName(std::filesystem::path(mount.mountPoint).filename().string());
    }
  }
  if (!name) return std::nullopt;
  values.name = *name;
  values.localizedName = *name;
  values.uuid = mount.uuid;
  values.isRootFileSystem = mount.isRootFileSystem();
  values.isRemovable = mount.isRemovable;
  values.isReadOnly = mount.isReadOnly;
  return values;
}

std::optional<VolumeValues> valuesOfPath(const std::string& path) {
  auto mount = catalogVolumeService().volumeContaining(path);
  if (!mount) return std::nullopt;
  return valuesOf(*mount);
}

// The local mount standing for "/Volumes/<name>": the volume map, then a volume with that label.
// A mapped folder that is not a mount of its own gets no UUID of the disk it lies on.
std::optional<VolumeValues> valuesOfMacVolume(const std::string& name) {
  auto& service = catalogVolumeService();
  auto local = service.localMountPoint(name);
  if (!local) return std::nullopt;
  // isRootFileSystem stays false here, so fromURL() keeps its "/Volumes/<name>" candidate as the
  // volume URL. The name is the one asked for, not the label of the mount found.
  VolumeValues values;
  values.name = name;
  values.localizedName = name;
  if (auto mount = service.volumeAt(*local)) {
    values.uuid = mount->uuid;
    values.isRemovable = mount->isRemovable;
    values.isReadOnly = mount->isReadOnly;
  } else if (auto containing = service.volumeContaining(*local)) {
    values.isRemovable = containing->isRemovable;
    values.isReadOnly = containing->isReadOnly;
  } else {
    return std::nullopt;
  }
  return values;
}

// Relative paths and empty text give no path, so the callers can rely on a leading "/".
std::optional<std::string> pathOf(std::string_view url) {
  if (url.rfind("file:", 0) == 0) return pathFromFileURLString(url);
  if (!url.empty() && url.front() == '/') return std::string(url);
  return std::nullopt;
}

// An absolute path gets "/" as its first part, and empty parts are dropped: "/Volumes/Card//a/"
// gives "/", "Volumes", "Card", "a". Callers index into this, so the leading "/" shifts the volume
// name from index 1 to index 2.
std::vector<std::string> pathComponents(const std::string& path) {
  std::vector<std::string> parts;
  if (!path.empty() && path.front() == '/') parts.emplace_back("/");
  std::size_t start = 0;
  while (start < path.size()) {
    auto slash = path.find('/', start);
    auto end = slash == std::string::npos ? path.size() : slash;
    if (end > start) parts.push_back(path.substr(start, end - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return parts;
}

void removeAll(std::string& text, const std::string& what) {
  // An empty search text is found at position 0 forever, so the loop below would not end.
  if (what.empty()) return;
  std::size_t pos;
  while ((pos = text.find(what)) != std::string::npos) text.erase(pos, what.size());
}

std::string stripTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

// Passing null goes back to the shared platform service.
void setCatalogVolumeService(std::shared_ptr<platform::VolumeService> service) {
  std::lock_guard lock(serviceMutex);
  serviceOverride = std::move(service);
}

platform::VolumeService& catalogVolumeService() {
  std::lock_guard lock(serviceMutex);
  if (serviceOverride) return *serviceOverride;
  return platform::VolumeService::shared();
}

// Drops control characters and turns "/" into ":", so the name stays a single path component:
// "A/B" becomes "A:B".
std::optional<std::string> sanitizedVolumeName(std::string_view name) {
  std::string out;
  for (char c : name) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) continue;
    out += c == '/' ? ':' : c;
  }
  // Tested after the filtering, since dropping characters can itself leave an empty name, "." or
  // "..".
  if (out.empty() || out == "." || out == "..") return std::nullopt;
  return out;
}

CatalogVolume::CatalogVolume(std::string volumeURL, std::string name, std::string localizedName, std::string volumeUUID,
                             bool isOnline, std::string originalFileURL)
    : volumeURL_(std::move(volumeURL)),
      name_(std::move(name)),
      localizedName_(std::move(localizedName)),
      volumeUUID_(std::move(volumeUUID)),
      isOnline_(isOnline),
      originalFileURL_(std::move(originalFileURL)) {}

std::optional<CatalogVolume> CatalogVolume::fromURL(std::string_view url, bool allowOffline) {
  auto path = pathOf(url);
  if (!path) return std::nullopt;
  // A live mount wins over the path text: the volume name is taken from the mount, even if the
  // path spells another one.
  if (auto values = valuesOfPath(*path)) {
    std::string macMount = "/Volumes/" + values->name;
    return CatalogVolume(values->isRootFileSystem ? "/" : macMount, values->name, values->localizedName,
                         values->uuid.value_or(md5Hex(macMount)), true, *path);
  }
  if (!allowOffline) return std::nullopt;

  std::string name = "/";
  std::string candidate = "/";
  if (path->rfind("/Volumes", 0) == 0) {
    // The leading "/" is cut off first, so "/Volumes/Card/a" splits into "Volumes", "Card", "a"
    // and the name sits at index 1. A bare "/Volumes" has one part and names no volume.
    auto parts = pathComponents(path->substr(1));
    if (parts.size() < 2) return std::nullopt;
    // Recorded names become path components only once made safe.
    auto safe = sanitizedVolumeName(parts[1]);
    if (!safe) return std::nullopt;
    name = *safe;
    candidate = "/Volumes/" + name;
  }
  std::optional<VolumeValues> values;
  if (candidate == "/") {
    values = valuesOfPath("/");
  } else {
    values = valuesOfMacVolume(name);
  }
  if (values) {
    return CatalogVolume(values->isRootFileSystem ? "/" : candidate, values->name, values->localizedName,
                         values->uuid.value_or(md5Hex(candidate)), true, *path);
  }
  // The id is hashed from the candidate URL, so the same recorded name gives the same id on each
  // call while the volume is offline.
  return CatalogVolume(candidate, name, name, md5Hex(candidate), false, *path);
}

std::optional<CatalogVolume> CatalogVolume::fromVolumeURL(std::optional<std::string_view> url) {
  if (!url) return std::nullopt;
  auto path = pathOf(*url);
  if (!path) return std::nullopt;
  // Offline results are refused in this first try, so that the path shape below decides what an
  // unresolved path means.
  if (auto direct = fromURL(*path, false)) return direct;
  auto parts = pathComponents(*path);
  // Two parts mean a folder directly under the root: "/Users" counts as the startup volume, while
  // "/Volumes" is no volume itself.
  if (parts.size() == 2) {
    if (parts[1] == "Volumes") return std::nullopt;
    return startupVolume();
  }
  if (parts.size() > 2) {
    if (parts[1] != "Volumes") return startupVolume();
    if (parts[2].find("@snap-") != std::string::npos) return std::nullopt;
    // Only the volume root is passed on, so "/Volumes/Card/DCIM" gives a record whose original
    // path is "/Volumes/Card".
    return fromURL("/Volumes/" + parts[2], true);
  }
  return std::nullopt;
}

std::optional<CatalogVolume> CatalogVolume::fromFileVolume(const FileVolume& volume) {
  return fromVolumeURL(volume.url());
}

CatalogVolume CatalogVolume::fromDisk(std::string volumeUUID, std::optional<std::string> name,
                                      std::optional<std::string> bsdName) {
  if (!name) return CatalogVolume("/", "NoName", "NoName", std::move(volumeUUID), true, "/");
  // A substring test, so a partition such as "disk0s2" counts as the startup disk too.
  bool startup = bsdName && bsdName->find("disk0") != std::string::npos;
  auto safe = sanitizedVolumeName(*name).value_or("NoName");
  // The URL uses the cleaned name, while both name fields keep the text as given.
  return CatalogVolume(startup ? "/" : "/Volumes/" + safe, *name, *name, std::move(volumeUUID), true, "/");
}

const CatalogVolume& CatalogVolume::startupVolume() {
  static const CatalogVolume volume = [] {
    // Calls fromURL() and not fromVolumeURL(), because the latter can call startupVolume() again
    // while this static is still being initialised.
    if (auto read = fromURL("/", false)) return *read;
    return CatalogVolume("/", "NoName", "NoName", md5Hex("NoName"), true, "/");
  }();
  return volume;
}

bool CatalogVolume::contains(std::string_view path, bool allowOffline) const {
  auto volume = fromURL(path, allowOffline);
  return volume && *volume == *this;
}

// For the startup volume the "/Volumes/<name>" part is cut out: with the name "Disk",
// "/Volumes/Disk/Users" becomes "/Users", and "/Volumes/Disk" alone becomes "/". Other volumes
// show the original path unchanged.
std::string CatalogVolume::displayPath() const {
  if (volumeURL_ != "/") return originalFileURL_;
  if (originalFileURL_.find("Volumes") == std::string::npos) return originalFileURL_;
  std::string out = originalFileURL_;
  removeAll(out, "/Volumes/" + name_);
  return out.empty() ? "/" : out;
}

// The startup volume gives a path without leading slashes ("/Users/a" becomes "Users/a", "/"
// becomes empty). Another volume keeps the slash: "/Volumes/Card/DCIM" on "Card" becomes "/DCIM".
std::string CatalogVolume::pathInVolume() const {
  std::string out = displayPath();
  if (volumeURL_ == "/") {
    auto first = out.find_first_not_of('/');
    return first == std::string::npos ? std::string() : out.substr(first);
  }
  if (out.find("Volumes") == std::string::npos) return out;
  removeAll(out, "/Volumes/" + name_);
  return out;
}

std::string CatalogVolume::displayPath(std::string_view path) {
  if (path.empty() || path.front() != '/') return std::string(path);
  auto volume = fromURL(path, true);
  if (!volume) return std::string(path);
  return volume->displayPath();
}

// The online flag is the one stored in the record, but the rest is read from the service now, so a
// volume that has since gone gives no text.
std::optional<std::string> CatalogVolume::statusDescription() const {
  if (!isOnline_) return std::string("Unknown (offline)");
  std::optional<VolumeValues> values;
  if (volumeURL_ == "/") {
    values = valuesOfPath("/");
  } else {
    values = valuesOfMacVolume(name_);
  }
  if (!values) return std::nullopt;
  // An unknown removable state does not count as internal and falls through to the read-only test.
  bool internal = values->isRemovable.has_value() && !*values->isRemovable;
  if (internal) return platform::localized("Volume.Internal", "Volume.Internal");
  return values->isReadOnly ? platform::localized("Volume.Read-Only", "Read-Only")
                            : platform::localized("Volume.Read-Write", "Read-Write");
}

std::string CatalogVolume::description() const {
  return "[CatalogVolume: " + localizedName_ + "  UUID:" + volumeUUID_ + " url:" + volumeURL_ + "]";
}

// One match is enough, so a record with a hashed id still equals one with a real UUID if their
// URLs agree. Equal records can therefore differ in either field, and a hash built from one of
// them would not fit this comparison.
bool CatalogVolume::operator==(const CatalogVolume& other) const {
  return volumeURL_ == other.volumeURL_ || volumeUUID_ == other.volumeUUID_;
}

std::string CatalogVolume::encodeJSON() const {
  nlohmann::ordered_json value;
  value["_volumeURL"] = fileURLString(volumeURL_, true);
  value["_name"] = name_;
  value["_localizedName"] = localizedName_;
  value["_volumeUUID"] = volumeUUID_;
  value["_isOnline"] = isOnline_;
  // Files and folders are not told apart here, so no slash is added; "/" already ends in one.
  value["_originalFileURL"] = fileURLString(originalFileURL_, originalFileURL_ == "/");
  return value.dump();
}

CatalogVolume CatalogVolume::decodeJSON(std::string_view json) {
  nlohmann::json value;
  try {
    value = nlohmann::json::parse(json);
  } catch (const nlohmann::json::exception& e) {
    throw DecodingError(std::string("CatalogVolume: not JSON: ") + e.what());
  }
  if (!value.is_object()) throw DecodingError("CatalogVolume: expected an object");
  // Presence and type are checked before reading, so a bad record ends in a DecodingError that
  // names the key.
  auto text = [&value](const char* key) {
    if (!value.contains(key)) throw DecodingError(std::string("CatalogVolume: missing key \"") + key + "\"");
    if (!value[key].is_string()) throw DecodingError(std::string("CatalogVolume: \"") + key + "\" is not a string");
    return value[key].get<std::string>();
  };
  auto url = [&text](const char* key) {
    auto path = pathFromFileURLString(text(key));
    if (!path) throw DecodingError(std::string("CatalogVolume: \"") + key + "\" is not a file URL");
    return stripTrailingSlashes(*path);
  };
  std::string volumeURL = url("_volumeURL");
  std::string name = text("_name");
  std::string localizedName = text("_localizedName");
  std::string uuid = text("_volumeUUID");
  if (!value.contains("_isOnline")) throw DecodingError("CatalogVolume: missing key \"_isOnline\"");
  if (!value["_isOnline"].is_boolean()) throw DecodingError("CatalogVolume: \"_isOnline\" is not a boolean");
  bool online = value["_isOnline"].get<bool>();
  std::string original = url("_originalFileURL");
  return CatalogVolume(volumeURL, name, localizedName, uuid, online, original);
}

namespace {

// "%" must stay off this list: it is escaped as "%25", which lets pathFromFileURLString() give
// back a path that holds a literal "%".
bool keepsAsIs(unsigned char c) {
  if (std::isalnum(c)) return true;
  switch (c) {
    case '-':
    case '.':
    case '_':
    case '~':
    case '/':
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
    case ':':
    case '@':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string fileURLString(std::string_view path, bool isDirectory) {
  static const char* digits = "0123456789ABCDEF";
  std::string out = "file://";
  for (char c : path) {
    auto u = static_cast<unsigned char>(c);
    if (keepsAsIs(u)) {
      out += c;
    } else {
      out += '%';
      // High half first, then low half: a space is 0x20, so it becomes "%20". Characters of
      // several bytes are escaped byte by byte.
      out += digits[u >> 4];
      out += digits[u & 0x0F];
    }
  }
  if (isDirectory && (out.empty() || out.back() != '/')) out += '/';
  return out;
}

std::optional<std::string> pathFromFileURLString(std::string_view url) {
  static const std::string_view scheme = "file://";
  if (url.substr(0, scheme.size()) != scheme) return std::nullopt;
  url.remove_prefix(scheme.size());
  // An authority ("localhost") before the path is allowed.
  auto slash = url.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  if (slash > 0 && url.substr(0, slash) != "localhost") return std::nullopt;
  url.remove_prefix(slash);
  std::string out;
  for (std::size_t i = 0; i < url.size(); ++i) {
    // An incomplete or non-hex escape is copied as it stands, so "100%" stays "100%". The digit
    // checks also keep std::stoi from throwing.
    if (url[i] == '%' && i + 2 < url.size() && std::isxdigit(static_cast<unsigned char>(url[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(url[i + 2]))) {
      out += static_cast<char>(std::stoi(std::string(url.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += url[i];
    }
  }
  return out;
}

}  // namespace tremoline::kit
