/*
 * Turns catalog counts, pick flags and object kinds into string-keyed maps, raw integers and
 * localised labels, and builds the proxies that name one catalog object. Each CatalogObjectProxy
 * factory fills just the fields its kind uses; localizedTypeName and displayName then choose by
 * kind which field or string-table entry to return. Equality and hash walk the same fields, down
 * the chain of file references, so a proxy can serve as a key in a hashed container.
 */
#include "kit/model/catalog_labels.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <ctime>
#include <functional>

#include "platform/resources/string_table.h"

namespace tremoline::kit {

// masterCount is summed at the time of the call: 2 raw, 3 JPEG and 1 other give 6. Dual-format
// masters are reported beside that total and are not taken off it; uniqueMasterCount does the
// subtraction.
std::map<std::string, std::int64_t> CatalogPhotoCount::dictionary() const {
  return {{"masterCount", masterCount()},         {"versionCount", versionCount},
          {"rawMasterCount", rawMasterCount},     {"jpegMasterCount", jpegMasterCount},
          {"otherMasterCount", otherMasterCount}, {"dualFormatMasterCount", dualFormatMasterCount}};
}

std::map<std::string, std::int64_t> CatalogVideoCount::dictionary() const {
  return {{"masterVideoCount", masterVideoCount()},
          {"versionCount", versionCount},
          {"supportedVideoCount", supportedVideoCount},
          {"unsupportedVideoCount", unsupportedVideoCount},
          {"otherVideoCount", otherVideoCount}};
}

// Changes the counts in place, so a second call with the same motions subtracts them again.
// masterVideoCount is derived from the supported count and drops with it, while the unsupported
// and other counts stay as they are.
void CatalogVideoCount::leaveOut(const PairedMotionCount& motions) {
  // Clamped at zero: 3 supported videos less 5 motions gives 0, not -2.
  supportedVideoCount = std::max<std::int64_t>(0, supportedVideoCount - motions.masters);
  versionCount = std::max<std::int64_t>(0, versionCount - motions.versions);
}

// Listed in ascending raw value, -1 to 1. The function-local static is built once, so the returned
// reference stays valid for later callers.
const std::vector<PhotoStatusFlag>& allPhotoStatusFlags() {
  static const std::vector<PhotoStatusFlag> all = {PhotoStatusFlag::rejected, PhotoStatusFlag::none,
                                                   PhotoStatusFlag::picked};
  return all;
}

int rawValue(PhotoStatusFlag flag) { return static_cast<int>(flag); }

std::optional<PhotoStatusFlag> photoStatusFlagFromRawValue(int raw) {
  // The cast below would accept any int and give a flag with no enumerator, so the range is tested
  // first: 2 yields nullopt. The bounds must move with the enum.
  if (raw < -1 || raw > 1) return std::nullopt;
  return static_cast<PhotoStatusFlag>(raw);
}

std::string localizedName(CatalogObjectType type) {
  switch (type) {
    case CatalogObjectType::library:
      return platform::localized("CatalogObjectType.Library");
    case CatalogObjectType::master:
      return platform::localized("CatalogObjectType.Master");
    case CatalogObjectType::version:
      return platform::localized("CatalogObjectType.Version");
    case CatalogObjectType::videoMaster:
      return platform::localized("CatalogObjectType.VideoMaster");
    case CatalogObjectType::videoVersion:
      return platform::localized("CatalogObjectType.VideoVersion");
    case CatalogObjectType::album:
      return platform::localized("CatalogObjectType.Album");
    case CatalogObjectType::face:
      return platform::localized("CatalogObjectType.Face");
    case CatalogObjectType::stack:
      return platform::localized("CatalogObjectType.Stack");
    case CatalogObjectType::preview:
      return platform::localized("CatalogObjectType.Preview");
    // Because of this default, a newly added enumerator compiles and gets no label. The kinds that
    // end here do have a label in CatalogObjectProxy::localizedTypeName.
    default:
      return {};
  }
}

// The kind is not checked against the payload: importSession passed here leaves date unset, and
// displayName then has no date to print.
CatalogObjectProxy CatalogObjectProxy::named(Case kind, std::string name) {
  CatalogObjectProxy proxy;
  proxy.kind = kind;
  proxy.name = std::move(name);
  return proxy;
}

CatalogObjectProxy CatalogObjectProxy::importSession(std::chrono::system_clock::time_point date) {
  CatalogObjectProxy proxy;
  proxy.kind = Case::importSession;
  proxy.date = date;
  return proxy;
}

// The three texts go different ways: name comes back from localizedTypeName, object from
// displayName, and description takes part only in equality and hash.
CatalogObjectProxy CatalogObjectProxy::taskError(std::string name, std::string description,
                                                 std::optional<std::string> object) {
  CatalogObjectProxy proxy;
  proxy.kind = Case::taskError;
  proxy.name = std::move(name);
  proxy.description = std::move(description);
  proxy.object = std::move(object);
  return proxy;
}

CatalogObjectProxy CatalogObjectProxy::fileOnDisk(CatalogObjectProxy reference, std::string path) {
  CatalogObjectProxy proxy;
  proxy.kind = Case::fileOnDisk;
  proxy.name = std::move(path);
  // A struct cannot hold itself by value, so the reference lives on the heap. It is const and
  // shared, so copies of the proxy point to the same target.
  proxy.reference = std::make_shared<const CatalogObjectProxy>(std::move(reference));
  return proxy;
}

std::string CatalogObjectProxy::localizedTypeName() const {
  switch (kind) {
    case Case::library:
      return platform::localized("CatalogObjectType.Library");
    case Case::master:
      return platform::localized("CatalogObjectType.Master");
    case Case::version:
      return platform::localized("CatalogObjectType.Version");
    case Case::videoMaster:
      return platform::localized("CatalogObjectType.VideoMaster");
    case Case::videoVersion:
      return platform::localized("CatalogObjectType.VideoVersion");
    case Case::preview:
      return platform::localized("CatalogObjectType.Preview");
    case Case::importSession:
      return platform::localized("CatalogObjectType.ImportSession");
    case Case::album:
      return platform::localized("CatalogObjectType.Album");
    case Case::face:
      return platform::localized("CatalogObjectType.Face");
    case Case::project:
      return platform::localized("CatalogObjectType.Project");
    case Case::folder:
      return platform::localized("CatalogObjectType.Folder");
    case Case::keyword:
      return platform::localized("CatalogObjectType.Keyword");
    case Case::preset:
      return platform::localized("CatalogObjectType.Preset");
    case Case::adjustment:
      return platform::localized("CatalogObjectType.Adjustment");
    case Case::stack:
      return platform::localized("CatalogObjectType.Stack");
    case Case::task:
    case Case::taskError:
      return name;
    case Case::fileOnDisk:
      return platform::localized("CatalogObjectType.FileOnDisk");
  }
  // Reached only when kind holds a value outside the enumerators; with no default above, the
  // compiler can warn about a case that was left out.
  return name;
}

std::string CatalogObjectProxy::displayName() const {
  switch (kind) {
    case Case::importSession: {
      if (!date) return "Import ";
      auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(date->time_since_epoch()).count();
      // Rounds down rather than towards zero, so the remainder stays within 0 to 999 for dates
      // before 1970: -1 ms gives second -1 and remainder 999, printed as 23:59:59.999.
      auto seconds = static_cast<std::time_t>(millis >= 0 ? millis / 1000 : (millis - 999) / 1000);
      int remainder = static_cast<int>(millis - static_cast<long long>(seconds) * 1000);
      std::tm tm{};
      gmtime_r(&seconds, &tm);
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                    tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, remainder);
      return std::string("Import ") + buffer;
    }
    case Case::taskError:
      return object.value_or("");
    case Case::fileOnDisk:
      return reference ? reference->displayName() : std::string();
    default:
      return name;
  }
}

bool CatalogObjectProxy::operator==(const CatalogObjectProxy& other) const {
  if (kind != other.kind || name != other.name || description != other.description || object != other.object ||
      date != other.date) {
    return false;
  }
  // Presence is compared before either pointer is followed. The targets are then compared by
  // value, not by address, and the recursion ends at a proxy without a reference.
  if (static_cast<bool>(reference) != static_cast<bool>(other.reference)) return false;
  return !reference || *reference == *other.reference;
}

std::size_t CatalogObjectProxy::hash() const {
  std::size_t h = std::hash<int>()(static_cast<int>(kind));
  // The running value is shifted into each step, so the order of the calls matters and the same
  // text in name or in description normally hashes differently.
  auto mix = [&h](std::size_t value) { h ^= value + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  mix(std::hash<std::string>()(name));
  mix(std::hash<std::string>()(description));
  // An absent part adds nothing, which agrees with operator==, since equal proxies have the same
  // parts present.
  if (object) mix(std::hash<std::string>()(*object));
  if (date) mix(std::hash<long long>()(date->time_since_epoch().count()));
  if (reference) mix(reference->hash());
  return h;
}

}  // namespace tremoline::kit
