/*
 * Finds the previews that the Luminar applications keep in their cache folder and hands them out
 * as version previews or file paths. load reads the entity map and files its units in four tables
 * by quality, under a state identifier, an image key or both; preview and hasPreviews look units
 * up in these tables alone. cachedPreviewPath also scans the image's folder when the tables lead
 * to no existing file, and adds what it finds to the same tables. An image key is a hash of the
 * master's identifier in decimal digits, and a leading "p" marks entries made by a scan. One mutex
 * guards the tables, while file contents are read outside it.
 */
#include "kit/luminar/luminar_cached_previews.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/plist/keyed_archive.h"

namespace tremoline::kit {

using platform::LogLevel;
using platform::PlistValue;
namespace fs = std::filesystem;

namespace {

// The map and each preview are outside input: their size is bounded before they are read.
constexpr std::uintmax_t kMaximumMapBytes = 256u * 1024u * 1024u;
constexpr std::uintmax_t kMaximumPreviewBytes = 64u * 1024u * 1024u;

const platform::KeyedArchiveOptions& archiveOptions() {
  static const platform::KeyedArchiveOptions options = [] {
    platform::KeyedArchiveOptions o;
    o.allowedClasses = {"MPEntitiesStorageMapUnit", "MPPreviewResult", "MPProcessedResult", "MPOriginalResult"};
    return o;
  }();
  return options;
}

// `error` is set exactly when none is returned. The size is checked before the buffer is
// allocated, and a file that shrinks in between fails at the read, because a short read sets the
// stream's fail bit. An empty file gives an empty vector and is left to the parser.
std::optional<std::vector<std::uint8_t>> readFile(const fs::path& path, std::uintmax_t limit, std::string& error) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    error = path.string() + " is not a file";
    return std::nullopt;
  }
  const auto size = fs::file_size(path, ec);
  if (ec || size > limit) {
    error = path.string() + " cannot be read or is too large";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes(size);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
    error = path.string() + " cannot be read";
    return std::nullopt;
  }
  return bytes;
}

// A missing key and a value of another type both give none, so a malformed field is treated as
// absent.
std::optional<std::string> textOf(const PlistValue& object, const char* key) {
  const auto* value = object.find(key);
  if (!value || !value->string()) return std::nullopt;
  return *value->string();
}

std::string bundleFolder(LuminarAppVersion version) {
  switch (version) {
    case LuminarAppVersion::luminar4:
      return "com.skylum.luminar4";
    case LuminarAppVersion::luminarAI:
      return "com.skylum.luminarAI";
    case LuminarAppVersion::luminarNeo:
      return "com.skylum.luminarneo";
  }
  return "com.skylum.luminar4";
}

// Whole texts are compared here, so the order of the tests does not matter, unlike the substring
// tests in fromArchive.
MPEntitiesQuality qualityOfSizeKey(const std::optional<std::string>& key) {
  if (!key) return MPEntitiesQuality::unknown;
  if (*key == "kMPDAMPreviewSizeKeySingle") return MPEntitiesQuality::single;
  if (*key == "kMPDAMPreviewSizeKeyGalleryHigh") return MPEntitiesQuality::galeryHigh;
  if (*key == "kMPDAMPreviewSizeKeyGallery") return MPEntitiesQuality::galery;
  return MPEntitiesQuality::unknown;
}

}  // namespace

// Map entries and cache folders are found through this number, so it has to agree with Core
// Foundation's bit for bit. The running value is an unsigned 64-bit number, and its wrapping on
// overflow is part of the result. For "A" (65) the length 1 is the start value, 1 * 257 + 65 gives
// 322, and 322 + (322 << 1) gives 966. An empty text gives 0.
std::uint64_t coreFoundationStringHash(std::string_view utf8) {
  // The UTF-16 units of the text, as CFString hashes them.
  std::vector<std::uint16_t> units;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    std::uint32_t code = c;
    std::size_t length = 1;
    // A lead byte whose sequence is cut off by the end of the text falls through to the shorter
    // forms, and as the very last byte it counts as one unit, so nothing is read past the end. The
    // bytes C3 A9 give (3 << 6) | 0x29, which is 0xE9.
    if (c >= 0xF0 && i + 3 < utf8.size() + 0) {
      code = ((c & 0x07u) << 18) | ((utf8[i + 1] & 0x3Fu) << 12) | ((utf8[i + 2] & 0x3Fu) << 6) | (utf8[i + 3] & 0x3Fu);
      length = 4;
    } else if (c >= 0xE0 && i + 2 < utf8.size()) {
      code = ((c & 0x0Fu) << 12) | ((utf8[i + 1] & 0x3Fu) << 6) | (utf8[i + 2] & 0x3Fu);
      length = 3;
    } else if (c >= 0xC0 && i + 1 < utf8.size()) {
      code = ((c & 0x1Fu) << 6) | (utf8[i + 1] & 0x3Fu);
      length = 2;
    }
    // Characters beyond 16 bits become a surrogate pair and so add two to the length: 0x1F600
    // leaves 0xF600 and gives 0xD83D and 0xDE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      units.push_back(static_cast<std::uint16_t>(0xD800 + (code >> 10)));
      units.push_back(static_cast<std::uint16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      units.push_back(static_cast<std::uint16_t>(code));
    }
    i += length;
  }
  const std::size_t length = units.size();
  std::uint64_t result = length;
  // The factors are powers of 257, but the first one, 257 to the fourth, is reduced to 32 bits:
  // 4362470401 becomes 67503105. Four single steps in 64 bits would therefore give another number,
  // and the two loops below cannot be merged.
  const auto four = [&](std::size_t at) {
    result = result * 67503105u + units[at] * 16974593u + units[at + 1] * 66049u + units[at + 2] * 257u + units[at + 3];
  };
  if (length <= 96) {
    std::size_t i = 0;
    // Whole groups of four come first, then the one to three units left over. A UUID in its usual
    // form of 36 characters makes nine groups with no remainder.
    for (; i + 4 <= (length & ~std::size_t(3)); i += 4) four(i);
    for (; i < length; ++i) result = result * 257u + units[i];
  } else {
    // Long texts: the first, middle and last 32 units only.
    for (std::size_t i = 0; i < 32; i += 4) four(i);
    // With 100 units the three runs cover 0 to 31, 34 to 65 and 68 to 99, so a change at 32, 33,
    // 66 or 67 does not alter the hash. From 97 units on the runs do not overlap.
    for (std::size_t i = (length >> 1) - 16; i < (length >> 1) + 16; i += 4) four(i);
    for (std::size_t i = length - 32; i < length; i += 4) four(i);
  }
  // The length enters once more as the shift, reduced to 0 to 31: 36 units shift by 4, while 32
  // units shift by 0 and simply double the value.
  return result + (result << (length & 31));
}

std::string luminarImageKey(const std::string& masterUuid) {
  return std::to_string(coreFoundationStringHash(masterUuid));
}

std::string_view displayName(MPEntitiesQuality quality) {
  switch (quality) {
    case MPEntitiesQuality::unknown:
      return "Unknown";
    case MPEntitiesQuality::preview:
      return "Preview";
    case MPEntitiesQuality::original:
      return "Original";
    case MPEntitiesQuality::galery:
      return "Galery";
    case MPEntitiesQuality::galeryHigh:
      return "GaleryHigh";
    case MPEntitiesQuality::single:
      return "Single";
  }
  return "Unknown";
}

// Splits a map key into the image key before the marker and the state after it.
// "123_Original_S1_x" with the marker "_Original" gives "123" and "S1": the state ends at the next
// underscore. "123_Original" gives "123" and an empty state.
std::pair<std::optional<std::string>, std::optional<std::string>> MPEntitiesStorageMapUnit::parseMapKey(
    const std::string& key, const std::string& marker) {
  const auto underscore = key.find('_');
  if (underscore == std::string::npos || underscore == 0) return {};
  const auto uuid = key.substr(0, underscore);
  // The marker has to start at the first underscore of the key, otherwise both parts are none.
  // compare stops at the end of the key, so a key shorter than the marker is simply unequal.
  if (key.compare(underscore, marker.size(), marker) != 0) return {};
  auto rest = key.substr(underscore + marker.size());
  if (!rest.empty() && rest[0] == '_') rest.erase(0, 1);
  const auto end = rest.find('_');
  return {uuid, rest.substr(0, end)};
}

// A unit whose key holds none of the markers gets neither image key nor state, and registerUnit
// then files it nowhere.
MPEntitiesStorageMapUnit MPEntitiesStorageMapUnit::fromArchive(const PlistValue& object) {
  MPEntitiesStorageMapUnit unit;
  // A negative size is ignored, since the conversion to unsigned would turn it into a huge one.
  if (const auto* size = object.find("_size"); size && size->integer() && *size->integer() >= 0) {
    unit._size = static_cast<std::uint64_t>(*size->integer());
  }
  unit._mapKey = textOf(object, "_mapKey");
  unit._subpath = textOf(object, "_subpath");
  if (!unit._mapKey) return unit;
  const auto& key = *unit._mapKey;
  const auto has = [&](const char* text) { return key.find(text) != std::string::npos; };
  std::optional<std::string> marker;
  if (has("_Processed_")) {
    // GalleryHigh must be tested before Gallery, because the shorter text is contained in the
    // longer one. In the other order a high unit would be filed as galery, and parseMapKey would
    // return "High" as its state.
    for (const auto& [text, quality] : std::vector<std::pair<const char*, MPEntitiesQuality>>{
             {"_Processed_kMPDAMPreviewSizeKeyGalleryHigh", MPEntitiesQuality::galeryHigh},
             {"_Processed_kMPDAMPreviewSizeKeyGallery", MPEntitiesQuality::galery},
             {"_Processed_kMPPreviewSizeCacheConsistent", MPEntitiesQuality::preview},
             {"_Processed_kMPDAMPreviewSizeKeySingle", MPEntitiesQuality::single}}) {
      if (has(text)) {
        unit._quality = quality;
        marker = text;
        break;
      }
    }
  } else if (has("_Original")) {
    unit._quality = MPEntitiesQuality::original;
    marker = "_Original";
  }
  if (marker) {
    auto [uuid, state] = parseMapKey(key, *marker);
    unit._uuid = uuid;
    // An empty state is dropped, or units without a state would all meet under the empty key.
    if (state && !state->empty()) unit._stateID = state;
  }
  return unit;
}

std::string MPEntitiesStorageMapUnit::description() const {
  return "[" + std::string(displayName(_quality)) + "] stateId:" + _stateID.value_or("-") +
         " touched:- subpath = " + _subpath.value_or("-") + " mapKey=" + _mapKey.value_or("-");
}

LuminarCatalogCachedPreviewsHelper::LuminarCatalogCachedPreviewsHelper(LuminarAppVersion appVersion,
                                                                       std::optional<std::string> applicationSupport)
    : appVersion_(appVersion) {
  // A folder given by the caller wins over the environment variable, and an empty variable counts
  // as unset. With neither, rootFolder_ stays none: load then throws and cachedPreviewPath answers
  // none.
  if (!applicationSupport) {
    if (const char* folder = std::getenv("TREMOLINE_MAC_APPLICATION_SUPPORT"); folder && *folder) {
      applicationSupport = folder;
    }
  }
  if (applicationSupport)
    rootFolder_ = (fs::path(*applicationSupport) / bundleFolder(appVersion) / "Entities").string();
}

bool LuminarCatalogCachedPreviewsHelper::isLoaded() const {
  std::lock_guard lock(mutex_);
  return isLoaded_;
}

// Does nothing once a load has succeeded. After a failure isLoaded_ is still false, so the next
// call empties the tables and tries again. The lock is released before the map is read, and
// registerUnit takes it anew for each unit.
void LuminarCatalogCachedPreviewsHelper::load() {
  {
    std::lock_guard lock(mutex_);
    if (isLoaded_) return;
    galeryPreviews_.clear();
    galeryHighPreviews_.clear();
    singleImagePreviews_.clear();
    originalImagePreviews_.clear();
  }
  const auto fail = [](const std::string& reason) {
    return LuminarError(LuminarError::Case::cannotReadPreviewCache, reason,
                        "The cache of Luminar previews could not be read: " + reason);
  };
  std::error_code ec;
  // The root is <support>/<bundle>/Entities, so two steps up lead to the support folder. This
  // tells a missing support folder from an application that has no cache, which fails at the map
  // below.
  if (!rootFolder_ || !fs::is_directory(fs::path(*rootFolder_).parent_path().parent_path(), ec)) {
    throw fail("Cannot access to Application Support");
  }
  const auto mapPath = fs::path(*rootFolder_) / "EntitiesStorage.map";
  if (!fs::exists(mapPath, ec)) throw fail("Cannot access the entity map");
  PlistValue root;
  try {
    std::string error;
    const auto bytes = readFile(mapPath, kMaximumMapBytes, error);
    if (!bytes) throw std::runtime_error(error);
    // Failures to read, parse or decode the map all end in the handler below and leave as the same
    // LuminarError case, with the cause in its text.
    root = platform::KeyedArchive::decodeRoot(
        platform::Plist::parse(std::span<const std::uint8_t>(*bytes), mapPath.string()), archiveOptions(),
        mapPath.string());
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe, std::string("Error while reading the Luminar Entity Map: ") + error.what());
    throw fail(error.what());
  }
  std::vector<std::shared_ptr<MPEntitiesStorageMapUnit>> units;
  // A root that is no dictionary yields no units, and entries of another class are skipped;
  // neither makes the load fail.
  if (const auto* dict = root.dict()) {
    for (const auto& [key, value] : *dict) {
      const auto className = textOf(value, "$class");
      if (className && *className == "MPEntitiesStorageMapUnit") {
        units.push_back(std::make_shared<MPEntitiesStorageMapUnit>(MPEntitiesStorageMapUnit::fromArchive(value)));
      }
    }
  }
  for (const auto& unit : units) registerUnit(unit);
  // The flag is set last, so isLoaded answers true only once the units are in the tables.
  std::lock_guard lock(mutex_);
  isLoaded_ = true;
}

// One unit can be filed twice, under its state and under its image key. The states of an image
// share the image's entry in a table, so the unit registered last is the one found there.
void LuminarCatalogCachedPreviewsHelper::registerUnit(const std::shared_ptr<MPEntitiesStorageMapUnit>& unit) {
  std::lock_guard lock(mutex_);
  const auto tableOf = [&](MPEntitiesQuality quality) -> Table* {
    switch (quality) {
      case MPEntitiesQuality::galery:
        return &galeryPreviews_;
      case MPEntitiesQuality::galeryHigh:
        return &galeryHighPreviews_;
      case MPEntitiesQuality::single:
        return &singleImagePreviews_;
      // Originals have no table here because they are filed by image key alone, below. Units of
      // preview or unknown quality are not filed at all.
      default:
        return nullptr;
    }
  };
  if (unit->_stateID) {
    if (auto* table = tableOf(unit->_quality)) (*table)[*unit->_stateID] = unit;
  }
  if (unit->_uuid) {
    if (unit->_quality == MPEntitiesQuality::original) {
      originalImagePreviews_[*unit->_uuid] = unit;
    } else if (auto* table = tableOf(unit->_quality)) {
      (*table)[*unit->_uuid] = unit;
    }
  }
}

// A root of another class gives none, while exceptions from parsing pass through; both callers
// catch them.
std::optional<MPPreviewResult> LuminarCatalogCachedPreviewsHelper::unarchivePreviewResult(
    const std::vector<std::uint8_t>& bytes) {
  const auto root = platform::KeyedArchive::decodeRoot(
      platform::Plist::parse(std::span<const std::uint8_t>(bytes), "Luminar preview"), archiveOptions(),
      "Luminar preview");
  const auto className = textOf(root, "$class");
  if (!className ||
      (*className != "MPPreviewResult" && *className != "MPProcessedResult" && *className != "MPOriginalResult")) {
    return std::nullopt;
  }
  MPPreviewResult result;
  result.className = *className;
  result._sizeKey = textOf(root, "sizeKey");
  if (const auto* thumb = root.find("thumb"); thumb && thumb->data()) result._thumb = *thumb->data();
  if (result.isProcessed()) result._processingID = textOf(root, "processingID");
  return result;
}

// relative_path drops the leading slash of a subpath such as "/98/76/name". Joined as an absolute
// path, it would replace the cache root instead of extending it.
std::optional<std::string> LuminarCatalogCachedPreviewsHelper::fileOf(const MPEntitiesStorageMapUnit& unit) const {
  if (!unit._subpath || !rootFolder_ || rootFolder_->empty()) return std::nullopt;
  // A subpath from the map is outside input: it must name a file below the cache root.
  const auto relative = fs::path(*unit._subpath).relative_path().lexically_normal();
  // After normalising, "a/../b" has become "b" and is accepted, while "a/../../b" has become
  // "../b" and is refused.
  if (relative.empty() || *relative.begin() == "..") return std::nullopt;
  for (const auto& part : relative) {
    if (part == "..") return std::nullopt;
  }
  return (fs::path(*rootFolder_) / relative).string();
}

// A missing file, an unreadable archive and a result without a thumbnail all give none, so a
// damaged cache file costs only its own preview.
std::optional<VersionPreview> LuminarCatalogCachedPreviewsHelper::previewFromUnit(const MPEntitiesStorageMapUnit& unit,
                                                                                  const std::string& uuid,
                                                                                  PreviewQuality quality) const {
  const auto file = fileOf(unit);
  if (!file) return std::nullopt;
  std::string error;
  const auto bytes = readFile(*file, kMaximumPreviewBytes, error);
  if (!bytes) {
    TREMOLINE_KIT_LOG(LogLevel::error, "Failed to build a preview for Luminar version because of: " + error);
    return std::nullopt;
  }
  try {
    const auto result = unarchivePreviewResult(*bytes);
    if (!result || !result->_thumb) return std::nullopt;
    // The thumbnail's bytes are passed on as JPEG data without being decoded here.
    return VersionPreview(uuid, quality, ImageType::JPG, std::nullopt, std::nullopt, std::nullopt, result->_thumb,
                          PreviewDataType::jpegData, std::nullopt, std::nullopt);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Adjustments of another kind and the NO_STATE_ID marker both give none; preview and hasPreviews
// then use the image key instead.
std::optional<std::string> luminarStateId(const VersionDefinition& version) {
  const auto stack = std::dynamic_pointer_cast<const LuminarImageAdjustmentStack>(version.adjustments());
  if (!stack || stack->stateId == LuminarImageAdjustmentStack::NO_STATE_ID) return std::nullopt;
  return stack->stateId;
}

// Searches only what load or an earlier scan has put in the tables. A version with a state is
// looked up by that state alone, so a state without a cached picture gives none rather than the
// picture of its image.
std::optional<VersionPreview> LuminarCatalogCachedPreviewsHelper::preview(const VersionDefinition& version,
                                                                          PreviewQuality quality) {
  const auto key = luminarStateId(version).value_or(luminarImageKey(version.masterUuid()));
  std::shared_ptr<MPEntitiesStorageMapUnit> unit;
  {
    std::lock_guard lock(mutex_);
    const auto find = [&](const Table& table, const std::string& k) -> std::shared_ptr<MPEntitiesStorageMapUnit> {
      const auto found = table.find(k);
      return found == table.end() ? nullptr : found->second;
    };
    switch (quality) {
      case PreviewQuality::miniSize:
      case PreviewQuality::smallSize:
        unit = find(galeryPreviews_, key);
        break;
      case PreviewQuality::largeSize:
        // For the state "S1" this tries "pS1" in the single and then the gallery high table, and
        // after that "S1" in the same order. A scanned entry thus wins over one from the map, even
        // a larger one.
        for (const auto& [table, k] :
             std::vector<std::pair<const Table*, std::string>>{{&singleImagePreviews_, "p" + key},
                                                               {&galeryHighPreviews_, "p" + key},
                                                               {&singleImagePreviews_, key},
                                                               {&galeryHighPreviews_, key}}) {
          if ((unit = find(*table, k))) break;
        }
        break;
      case PreviewQuality::fullSize:
        unit = find(originalImagePreviews_, key);
        break;
      default:
        break;
    }
  }
  if (!unit) return std::nullopt;
  // The shared pointer keeps the unit alive after the lock is gone, so the file can be read while
  // another thread replaces the table entry.
  return previewFromUnit(*unit, key, quality);
}

// The disk is not touched, so true means that a unit is known and not that its file still exists.
bool LuminarCatalogCachedPreviewsHelper::hasPreviews(const VersionDefinition& version) {
  std::lock_guard lock(mutex_);
  const auto stateId = luminarStateId(version);
  const auto key = stateId.value_or(luminarImageKey(version.masterUuid()));
  if (galeryPreviews_.count(key) || galeryHighPreviews_.count(key) || singleImagePreviews_.count(key)) return true;
  // The remaining lookups use the image key and apply only to a version without a state.
  if (stateId) return false;
  return singleImagePreviews_.count("p" + key) || originalImagePreviews_.count(key);
}

// The caller must hold the mutex, since the tables are read through plain pointers. An entry whose
// file is gone does not end the search; the next lookup is tried.
std::optional<std::string> LuminarCatalogCachedPreviewsHelper::existingPath(
    const std::vector<std::pair<const Table*, std::string>>& lookups) const {
  for (const auto& [table, key] : lookups) {
    const auto found = table->find(key);
    if (found == table->end()) continue;
    if (const auto file = fileOf(*found->second)) {
      std::error_code ec;
      if (fs::is_regular_file(*file, ec)) return file;
    }
  }
  return std::nullopt;
}

// The first four digits of the image key name two folder levels: a key starting 9876 leads to
// "98/76". A three-digit key such as 966 overlaps and gives "96/66". The size test keeps size() -
// 2 from wrapping around for a single digit.
std::optional<std::string> LuminarCatalogCachedPreviewsHelper::imageFolder(const std::string& uuid) const {
  if (!rootFolder_) return std::nullopt;
  const auto key = luminarImageKey(uuid).substr(0, 4);
  const auto k1 = key.substr(0, 2);
  const auto k2 = key.size() >= 2 ? key.substr(key.size() - 2) : key;
  return (fs::path(*rootFolder_) / k1 / k2).string();
}

// Files the previews lying in the image's folder. With a state, only processed results of that
// state count; without one, each result of a known size does. They are collected first and entered
// under one lock at the end, so that reading the files does not block other lookups.
void LuminarCatalogCachedPreviewsHelper::scanImageFolder(const std::string& uuid,
                                                         const std::optional<std::string>& stateId) {
  const auto folder = imageFolder(uuid);
  std::error_code ec;
  if (!folder || !fs::is_directory(*folder, ec)) return;
  const auto imageKey = luminarImageKey(uuid);
  fs::directory_iterator entries(*folder, ec);
  if (ec) {
    TREMOLINE_KIT_LOG(LogLevel::error, "Failed to process Luminar previews at path " + *folder +
                                           " because of an error: " + ec.message());
    return;
  }
  std::vector<std::shared_ptr<MPEntitiesStorageMapUnit>> found;
  std::vector<bool> processed;
  for (const auto& entry : entries) {
    const auto name = entry.path().filename().string();
    if (name == ".DS_Store") continue;
    std::string error;
    const auto bytes = readFile(entry.path(), kMaximumPreviewBytes, error);
    if (!bytes) {
      // One unreadable entry (a sub-folder, a locked file) costs that entry only.
      TREMOLINE_KIT_LOG(LogLevel::error,
                        "Failed to process Luminar previews at path " + *folder + " because of an error: " + error);
      continue;
    }
    std::optional<MPPreviewResult> result;
    try {
      result = unarchivePreviewResult(*bytes);
    } catch (const std::exception&) {
      continue;
    }
    if (!result) continue;
    const auto quality = qualityOfSizeKey(result->_sizeKey);
    if (quality == MPEntitiesQuality::unknown) continue;
    // Both sides are optionals, so a processed result without an identifier does not match and is
    // skipped too.
    if (stateId && (!result->isProcessed() || result->_processingID != stateId)) continue;
    auto unit = std::make_shared<MPEntitiesStorageMapUnit>();
    unit->_uuid = imageKey;
    // The path is stored relative to the cache root with a leading slash, which fileOf removes
    // again.
    unit->_subpath = "/" + fs::path(entry.path()).lexically_relative(*rootFolder_).string();
    unit->_quality = quality;
    found.push_back(unit);
    processed.push_back(result->isProcessed());
  }
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < found.size(); ++i) {
    const auto& unit = found[i];
    const std::string key = stateId ? "p" + *stateId : imageKey;
    switch (unit->_quality) {
      case MPEntitiesQuality::single:
        // With the state "S1" the key is "pS1". Without a state, a processed picture goes under
        // "p" plus the image key and an unprocessed one under the bare key, so neither replaces
        // the other. The two gallery tables make no such difference, and the last file read stays.
        singleImagePreviews_[stateId || processed[i] ? "p" + (stateId ? *stateId : imageKey) : key] = unit;
        break;
      case MPEntitiesQuality::galeryHigh:
        galeryHighPreviews_[key] = unit;
        break;
      case MPEntitiesQuality::galery:
        galeryPreviews_[key] = unit;
        break;
      default:
        break;
    }
  }
}

// Searches from the specific to the general: the tables under the state, a scan for the state, the
// tables under the image key, then a scan for the whole image. Without a state the image key is
// used from the start and the search ends after the first scan.
std::optional<std::string> LuminarCatalogCachedPreviewsHelper::cachedPreviewPath(
    const std::optional<std::string>& stateId, const std::string& uuid) {
  if (!rootFolder_) return std::nullopt;
  const auto imageKey = luminarImageKey(uuid);
  // The lock is held for one lookup only, because scanImageFolder, called between the lookups,
  // takes it itself.
  const auto mapLookup = [&](const std::string& key) {
    std::lock_guard lock(mutex_);
    return existingPath({{&originalImagePreviews_, key},
                         {&galeryHighPreviews_, key},
                         {&singleImagePreviews_, key},
                         {&galeryPreviews_, key}});
  };
  // After a scan the "p" entry of the single table is asked first, so a processed picture wins
  // over the original, which leads the order in mapLookup.
  const auto scanned = [&](const std::string& key) {
    std::lock_guard lock(mutex_);
    return existingPath({{&singleImagePreviews_, "p" + key},
                         {&originalImagePreviews_, key},
                         {&galeryHighPreviews_, key},
                         {&singleImagePreviews_, key},
                         {&galeryPreviews_, key}});
  };
  const auto first = stateId.value_or(imageKey);
  if (auto path = mapLookup(first)) return path;
  scanImageFolder(uuid, stateId);
  if (auto path = scanned(first)) return path;
  if (!stateId) return std::nullopt;
  // From here on the picture may show the image in another state than the one asked for.
  if (auto path = mapLookup(imageKey)) return path;
  scanImageFolder(uuid, std::nullopt);
  return scanned(imageKey);
}

}  // namespace tremoline::kit
