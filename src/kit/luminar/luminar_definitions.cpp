#include "kit/luminar/luminar_definitions.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "core/imaging/image_source.h"
#include "core/util/date_formatter.h"
#include "kit/adjustments/number_text.h"
#include "kit/luminar/luminar_native_adjustments.h"
#include "kit/metadata/metadata_types.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/crypto/digest.h"
#include "platform/volumes/volume_service.h"

namespace tremoline::kit {

using platform::LogLevel;

namespace fs = std::filesystem;

// ---- generations and errors ----

std::string_view displayName(LuminarAppVersion version) {
  switch (version) {
    case LuminarAppVersion::luminar4:
      return "Luminar 4";
    case LuminarAppVersion::luminarAI:
      return "LuminarAI";
    case LuminarAppVersion::luminarNeo:
      return "Luminar Neo";
  }
  return "Luminar 4";
}

std::optional<LuminarAppVersion> luminarAppVersionFromExtension(std::string_view extension) {
  if (extension == "luminar") return LuminarAppVersion::luminar4;
  if (extension == "luminarai") return LuminarAppVersion::luminarAI;
  if (extension == "luminarneo") return LuminarAppVersion::luminarNeo;
  return std::nullopt;
}

const CatalogType& catalogType(LuminarAppVersion version) {
  switch (version) {
    case LuminarAppVersion::luminar4:
      return CatalogType::luminar4();
    case LuminarAppVersion::luminarAI:
      return CatalogType::luminarAI();
    case LuminarAppVersion::luminarNeo:
      return CatalogType::luminarNeo();
  }
  return CatalogType::luminar4();
}

LuminarError LuminarError::unsupportedDatabaseVersion(const std::string& path, const std::string& detail) {
  return LuminarError(Case::unsupportedDatabaseVersion, {},
                      "The Luminar catalog '" + path + "' cannot be read: " + detail);
}

std::string LuminarError::errorDescription() const {
  switch (case_) {
    case Case::cannotReadPreviewCache:
      return localizedString("LuminarError.cannotReadPreviewCache.localizedDescription",
                             "The cache of previews could not be read because of an error: ") +
             reason_;
    case Case::cannotWriteStateHistory:
      return localizedString("LuminarError.cannotWriteStateHistory.localizedDescription",
                             "The state history could not be written because of an error : ") +
             reason_;
    case Case::inconsistentDatabaseContent:
      return localizedString("LuminarError.inconsistentDatabaseContent.localizedDescription",
                             "The following database inconsistency was encountered and caused an error: ") +
             reason_;
    case Case::unsupportedDatabaseVersion:
      // The string table holds a sentence for it; the key alone tells a user nothing.
      return localizedString("LuminarError.unsupportedDatabaseVersion.localizedDescription",
                             "The version of this Luminar catalog is not supported");
  }
  return what();
}

std::string LuminarError::localizedDescription() const {
  if (case_ == Case::unsupportedDatabaseVersion) return errorDescription() + " (" + what() + ")";
  return errorDescription();
}

std::string luminarVersionUuid(const std::string& masterUuid) { return masterUuid + "-MV"; }
std::string luminarImportUuid(std::uint64_t importDate) { return "L4Import_" + std::to_string(importDate); }

std::optional<Date> luminarDateOfSeconds(std::int64_t seconds) {
  if (!metaDateHolds(static_cast<double>(seconds))) return std::nullopt;
  return Date(std::chrono::seconds(seconds));
}

namespace {

std::string floatText(std::optional<CGFloat> value) {
  const double v = value.value_or(0);
  std::string text = std::to_string(v);
  // "6000.000000" → "6000.0".
  while (text.size() > 1 && text.back() == '0' && text[text.size() - 2] != '.') text.pop_back();
  return text;
}

std::string md5(const std::string& text) { return platform::Digest::hexOf(platform::DigestAlgorithm::md5, text); }

}  // namespace

std::string LuminarImageAdjustmentStack::description() const {
  using adjustments_detail::shortest;
  std::string text = "StateId: " + stateId;
  text += "\nOriginal Size : [\u2194\uFE0E:" + shortest(originalImageSize_.width) +
          " \u2195\uFE0E:" + shortest(originalImageSize_.height);
  if (originalImageRotation_ != 0) text += " rot90:" + std::to_string(originalImageRotation_);
  text += "]";
  text += std::string("\nOriginal File is RAW : ") + (originalImageIsRaw_ ? "Yes" : "No");
  text += "\nCrop : " + (cropAdjustment_ ? cropAdjustment_->description() : "none");
  text += "\nStraighten : " + (straightenAdjustment_ ? straightenAdjustment_->description() : "none");
  text += "\nFlip : " + (flipAdjustment_ ? flipAdjustment_->description() : "none");
  text += "\nDevelop Adj: " + (developAdjustment_ ? developAdjustment_->description() : " none");
  // A Luminar state holds no local or red-eye corrections of ours.
  text += "\nLocal Adj: none";
  text += "\nRedEye Adj: none";
  text += "\nNative Adj: ";
  if (!nativeAdjustments) return text + "None";
  bool first = true;
  for (const auto& [key, value] : *nativeAdjustments) {
    if (!value) continue;
    text += (first ? "" : ", ") + value->description();
    first = false;
  }
  return text;
}

// ---- masters ----

std::string LuminarMasterDefinition::description() const { return "Luminar4/AI Master " + name.value_or("Unnamed"); }

std::string LuminarMasterDefinition::debugDescription() const {
  return "Luminar4/AI master " + name.value_or("Unnamed") + " state:[" + currentStateUuid.value_or("???") +
         "] Geometry:[↔︎:" + floatText(pixelWidth()) + " ↕︎:" + floatText(pixelHeight()) +
         " ∡:" + std::to_string(_orientation ? kit::rotationDegrees(*_orientation) : 999) +
         "] File:[↔︎:" + floatText(_fileWidth) + " ↕︎:" + floatText(_fileHeight) + "] Reference:[yes]";
}

std::optional<std::string> LuminarMasterDefinition::fileName() const {
  if (!_masterPath) return std::nullopt;
  return fs::path(*_masterPath).filename().string();
}

std::string LuminarMasterDefinition::digest() const { return md5("LuminarMasterDigest" + _uuid); }

std::optional<std::string> LuminarMasterDefinition::copyright() const {
  return _metadata ? _metadata->copyright() : std::nullopt;
}
std::optional<std::string> LuminarMasterDefinition::caption() const {
  return _metadata ? _metadata->caption() : std::nullopt;
}

std::optional<CGFloat> LuminarMasterDefinition::pixelWidth() const {
  // Every orientation kept here is one of the eight (read through the EXIF table or checked).
  return _orientation && isRotated(*_orientation) ? _fileHeight : _fileWidth;
}
std::optional<CGFloat> LuminarMasterDefinition::pixelHeight() const {
  return _orientation && isRotated(*_orientation) ? _fileWidth : _fileHeight;
}
std::optional<CGFloat> LuminarMasterDefinition::aspectRatio() const {
  const auto w = pixelWidth();
  const auto h = pixelHeight();
  if (!w || !h || *h <= 0) return 0.0;
  return *w / *h;
}

std::optional<std::string> LuminarMasterDefinition::colorSpaceName() const {
  if (!_masterIOProperties) return std::nullopt;
  return _masterIOProperties->profileName();
}

void LuminarMasterDefinition::readIOProperties(bool deep) {
  if (_masterIOProperties) return;
  if (!deep && _fileWidth && _fileHeight && _orientation) return;
  if (!_masterPath) return;
  const auto source = core::ImageSource::fromURL(*_masterPath);
  if (!source) return;
  _masterIOProperties = source->properties(0);
  if (_masterIOProperties) {
    if (const auto raw = _masterIOProperties->orientation(); raw >= 1 && raw <= 8) {
      _orientation = static_cast<EXIF::EXIFOrientation>(raw);
    }
  }
}

void LuminarMasterDefinition::readRAWProperties() {
  _cct = computeCCT();
  if (!_cct) {
    TREMOLINE_KIT_LOG(LogLevel::warning, "Not able to compute CCT for " +
                                             (_masterPath ? fs::path(*_masterPath).filename().string() : "nil"));
  }
}

// ---- versions ----

LuminarVersionDefinition::LuminarVersionDefinition(std::string masterUuid)
    : _masterUuid(std::move(masterUuid)), _uuid(luminarVersionUuid(_masterUuid)) {}

std::string LuminarVersionDefinition::description() const { return "Luminar4 Version-0 " + _versionName.value_or(""); }
std::string LuminarVersionDefinition::digest() const { return md5("LuminarVersionDigest" + _uuid); }

std::optional<int> LuminarVersionDefinition::rotation() const {
  if (!_orientation) return std::nullopt;
  return kit::rotationDegrees(*_orientation);
}
std::optional<CGFloat> LuminarVersionDefinition::aspectRatio() const {
  if (!_pixelWidth || !_pixelHeight || *_pixelHeight <= 0) return 0.0;
  return *_pixelWidth / *_pixelHeight;
}

// ---- albums, sessions, volumes ----

LuminarAlbumDefinition::LuminarAlbumDefinition(const LuminarFilter& filter)
    : LuminarAlbumDefinition(filter._id_int_64, filter.name_wide_ch.value_or("Untitled Album")) {}

LuminarAlbumDefinition::LuminarAlbumDefinition(std::int64_t id, std::string name)
    : _id_int_64(id), _uuid(std::to_string(id)), _name(std::move(name)) {}

std::string LuminarAlbumDefinition::description() const {
  return "L4AlbumDefinition: name=" + _name + " image_count=" + std::to_string(_versionsUuids.size());
}
std::string LuminarAlbumDefinition::debugDescription() const {
  return "L4AlbumDefinition: id=" + std::to_string(_id_int_64) + " name=" + _name +
         " image_count=" + std::to_string(_versionsUuids.size());
}

std::string LuminarImportDefinition::description() const {
  std::string date = "nil";
  if (_importDate) {
    static const core::DateFormatter formatter("yyyy-MM-dd'T'HH:mm:ss.SSS", core::TimeZone::gmt());
    date = formatter.string(*_importDate) + "Z";
  }
  return "Luminar Import Definition " + std::to_string(index_local) + ": uuid=" + _uuid + " date=" + date;
}

std::optional<LuminarFileVolume> LuminarFileVolume::fromLuminarVolume(const LuminarVolume& row) {
  namespace keys = luminar_volume_keys;
  nlohmann::json document;
  try {
    document = nlohmann::json::parse(row.info_wide_ch);
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::error, "Failed to decode volume " + row.guid_wide_ch +
                                           " in LuminarFileVolume because of error " + error.what());
    return std::nullopt;
  }
  if (!document.is_object()) return std::nullopt;
  const auto mount = document.find(keys::kMountPoint);
  if (mount == document.end() || !mount->is_string()) {
    TREMOLINE_KIT_LOG(LogLevel::error,
                      "Failed to find a mount point in " + row.guid_wide_ch + " for LuminarFileVolume. Aborting.");
    return std::nullopt;
  }
  LuminarFileVolume volume;
  volume.mountPoint = mount->get<std::string>();
  const auto text = [&](const char* key) -> std::optional<std::string> {
    const auto found = document.find(key);
    if (found == document.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
  };
  const auto flag = [&](const char* key) -> std::optional<bool> {
    const auto found = document.find(key);
    if (found == document.end() || !found->is_boolean()) return std::nullopt;
    return found->get<bool>();
  };
  volume.bsdName = text(keys::kBSDName);
  volume.volumeUUID = text(keys::kVolumeUUID);
  volume.internalDrive = flag(keys::kIsInternal);
  volume.ejectableDrive = flag(keys::kEjectable);
  volume._uuid = row.guid_wide_ch;
  volume._id_int_64 = row._id_int_64;
  return volume;
}

bool LuminarFileVolume::isWindowsRoot() const {
  // A drive or a share with either slash (\\nas\photos, or //nas/photos as Qt writes it).
  return platform::VolumeService::isWindowsRecordedPath(mountPoint);
}

std::string luminarJoinedPath(const std::string& base, const std::string& component) {
  if (component.empty()) return base;
  if (base.empty()) return component;
  std::string result = base;
  if (result.back() != '/') result += '/';
  std::size_t start = 0;
  while (start < component.size() && component[start] == '/') ++start;
  result += component.substr(start);
  return result;
}

std::string LuminarFileVolume::folderPath(const std::string& recordedFolder) const {
  const auto root = url();
  if (!isWindowsRoot()) return fs::path(luminarJoinedPath(root, recordedFolder)).lexically_normal().string();
  // Windows separates with either slash; a path that climbs keeps its text and resolves nowhere.
  std::string joined = root + "/" + recordedFolder;
  std::replace(joined.begin(), joined.end(), '\\', '/');
  return platform::VolumeService::normalizedRecordedPath(joined).value_or(joined);
}

std::string LuminarFileVolume::url() const {
  if (isWindowsRoot()) {
    if (const auto path = platform::VolumeService::normalizedRecordedPath(mountPoint)) return *path;
  }
  auto path = fs::path("/" + mountPoint).lexically_normal().string();
  // "//" is a path of its own on POSIX; a recorded mount point never means it.
  while (path.size() > 1 && path[0] == '/' && path[1] == '/') path.erase(0, 1);
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string LuminarFileVolume::debugDescription() const {
  const auto flag = [](std::optional<bool> value) -> std::string { return value ? (*value ? "yes" : "no") : "-"; };
  return "Luminar File Volume at [" + url() + "] (bsd = " + bsdName.value_or("-") + ", uuid = " + _uuid +
         ", internal = " + flag(internalDrive) + ", ejectable = " + flag(ejectableDrive) +
         ", isOnline = " + (_isOnline ? "yes" : "no") + ")";
}

}  // namespace tremoline::kit
