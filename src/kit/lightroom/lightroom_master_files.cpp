// A Lightroom master's file: the properties read of it, its colour temperature, and the masters
// made of it for a version's preview.

#include "kit/lightroom/lightroom_definitions.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "core/imaging/embedded_profile.h"
#include "core/imaging/image_source.h"
#include "core/util/path_string_helpers.h"
#include "kit/metadata/exiv/exiv_lib.h"
#include "kit/reader/private_folder.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/crypto/digest.h"
#include "platform/dispatch/address_locks.h"
#include "platform/signposts/signposts.h"

namespace tremoline::kit {

namespace {

// The DNG tag a writer falls back on where LibRaw gives no multipliers: kept where a file has one,
// so that one without it is not parsed again to find that out.
constexpr std::string_view kAsShotNeutral = "AsShotNeutral";

// Of the file's properties a master keeps what is read of them later: its size, orientation and
// colour profile, and the camera's white balance its versions take. The whole tree (every EXIF,
// TIFF and maker entry) stayed with each master for the whole run.
core::ImageProperties retainedProperties(const core::ImageProperties& whole) {
  namespace key = core::image_property;
  using Dictionary = core::PropertyValue::Dictionary;
  const auto copy = [](const Dictionary& from, Dictionary& to, std::string_view name) {
    if (const auto found = from.find(std::string(name)); found != from.end()) to.emplace(found->first, found->second);
  };
  const auto copyPart = [&](std::string_view part, std::initializer_list<std::string_view> names, Dictionary& to) {
    const auto* inner = core::property_read::dictionary(whole.rawValue, part);
    if (!inner) return;
    Dictionary kept;
    for (const auto name : names) copy(*inner, kept, name);
    to.emplace(std::string(part), core::PropertyValue(std::move(kept)));
  };
  Dictionary kept;
  for (const auto name : {key::pixelWidth, key::pixelHeight, key::orientation, key::profileName})
    copy(whole.rawValue, kept, name);
  copyPart(key::tiffDictionary, {key::tiffOrientation, kAsShotNeutral}, kept);
  copyPart(key::iptcDictionary, {key::iptcImageOrientation}, kept);
  copyPart(key::exifDictionary, {key::exifWhiteBalance, key::exifLightSource}, kept);
  return core::ImageProperties(std::move(kept));
}

// The kept properties of files alike (one camera's, one size) are one shared copy: the last few
// kinds made are looked up, as neighbouring masters are mostly of one kind.
std::shared_ptr<const core::ImageProperties> sharedRetainedProperties(const core::ImageProperties& whole) {
  auto kept = retainedProperties(whole);
  static std::mutex mutex;
  static std::array<std::weak_ptr<const core::ImageProperties>, 16> recent;
  static std::size_t next = 0;
  std::lock_guard lock(mutex);
  for (const auto& entry : recent)
    if (auto known = entry.lock(); known && known->rawValue == kept.rawValue) return known;
  auto made = std::make_shared<const core::ImageProperties>(std::move(kept));
  recent[next] = made;
  next = (next + 1) % recent.size();
  return made;
}

}  // namespace

namespace {

struct DeferredPartsUse;
// Guards the making of a master's deferred parts: a master is asked for them once or not at all, so
// a few locks shared by all are seldom contended.
std::mutex& deferredPartsLock(const void* master) { return platform::addressLock<DeferredPartsUse, 64>(master); }

}  // namespace

std::shared_ptr<LightroomMasterDefinition::DeferredFileProperties> LightroomMasterDefinition::deferredFile() const {
  if (!_defersIOProperties) return nullptr;
  std::lock_guard lock(deferredPartsLock(this));
  if (!_fileProperties) {
    auto made = std::make_shared<DeferredFileProperties>();
    made->path = _masterPath;
    _fileProperties = std::move(made);
  }
  return std::static_pointer_cast<DeferredFileProperties>(_fileProperties);
}

CountedPart<LightroomMasterDefinition::DeferredCCT> LightroomMasterDefinition::deferredCCT() const {
  if (!_defersCCT) return {};
  std::lock_guard lock(deferredPartsLock(this));
  if (!_deferredCCT) {
    auto made = CountedPart<DeferredCCT>::made();
    made->path = _masterPath;
    _deferredCCT = std::move(made);
  }
  return _deferredCCT;
}

void LightroomMasterDefinition::shareDeferredFile() const {
  deferredFile();
  deferredCCT();
}

std::optional<std::string> LightroomMasterDefinition::colorSpaceName() const {
  // The head of the file gives the name at a fraction of a probe's cost.
  if (_defersIOProperties) {
    SharedFilePath path;
    {
      std::lock_guard lock(deferredPartsLock(this));
      const auto* deferred = static_cast<const DeferredFileProperties*>(_fileProperties.get());
      if (!deferred) {
        path = _masterPath;
      } else if (!deferred->read.load()) {
        path = deferred->path;
      }
    }
    if (path) {
      if (auto name = core::profileNameFromHead(path->text())) return std::move(*name);
    }
  }
  const auto* properties = fileProperties();
  if (!properties) return std::nullopt;
  return properties->profileName();
}

std::optional<core::ImageProperties> LightroomMasterDefinition::masterIOProperties() const {
  const auto* properties = fileProperties();
  if (!properties) return std::nullopt;
  return *properties;
}

const core::ImageProperties* LightroomMasterDefinition::fileProperties() const {
  if (const auto* properties = propertiesReadAtOnce()) return properties;
  const auto held = deferredFile();
  if (!held) return nullptr;
  auto& deferred = *held;
  std::call_once(deferred.once, [&deferred] {
    if (const auto source = core::ImageSource::fromURL(deferred.path->text())) {
      if (const auto whole = source->properties(0)) deferred.properties = sharedRetainedProperties(*whole);
    }
    deferred.read.store(true);
  });
  // The master holds what it points into.
  return deferred.properties.get();
}

void LightroomMasterDefinition::setMeasuredCCT(std::shared_ptr<const CCT> cct) {
  _deferredCCT.reset();
  _defersCCT = cct != nullptr;
  if (!cct) return;
  auto measured = CountedPart<DeferredCCT>::made();
  measured->cct = std::move(cct);
  std::call_once(measured->once, [] {});
  _deferredCCT = std::move(measured);
}

std::shared_ptr<const CCT> LightroomMasterDefinition::cct() const {
  const auto held = deferredCCT();
  if (!held) return nullptr;
  auto& deferred = *held;
  std::call_once(deferred.once, [&deferred] { deferred.cct = rawFileCCT(deferred.path->text()); });
  return deferred.cct;
}

std::optional<bool> LightroomMasterDefinition::holdsAsShotNeutral() const {
  // A preview's copy keeps its original's properties under the preview's path.
  if (fileIsPreview) return std::nullopt;
  const auto* properties = propertiesReadAtOnce();
  if (!properties) return std::nullopt;
  namespace key = core::image_property;
  const auto* tiff = core::property_read::dictionary(properties->rawValue, key::tiffDictionary);
  // Either part is there only where the EXIF was parsed; a file whose parse failed or found nothing
  // is asked again.
  if (!tiff && !core::property_read::dictionary(properties->rawValue, key::exifDictionary)) return std::nullopt;
  return tiff && tiff->count(std::string(kAsShotNeutral)) != 0;
}

void LightroomMasterDefinition::deferCCT() {
  _deferredCCT.reset();
  _defersCCT = measuresCCT();
}

bool LightroomMasterDefinition::defersIOProperties() const {
  const auto known = [](const std::optional<CGFloat>& size) { return size && *size != 0; };
  return !_isTrulyRaw && known(_fileWidth) && known(_fileHeight) && lrOrientation && _masterPath;
}

void LightroomMasterDefinition::deferIOProperties() {
  if (propertiesReadAtOnce() || _defersIOProperties || !_masterPath) return;
  _defersIOProperties = true;
}

bool LightroomMasterDefinition::readsIOProperties(bool force) const {
  if (propertiesReadAtOnce() || _defersIOProperties || !_masterPath) return false;
  if (!force && _fileWidth && _fileHeight && lrOrientation) return false;
  // An offline path is only the recorded text: one climbing out of its root ("..") would reach a
  // file elsewhere.
  return !isOffline();
}

void LightroomMasterDefinition::readIOProperties(bool force) { readFileProperties(force, std::nullopt, false); }

void LightroomMasterDefinition::readIOProperties(bool force, std::optional<std::vector<std::uint8_t>> fileBytes) {
  readFileProperties(force, std::move(fileBytes), true);
}

void LightroomMasterDefinition::readFileProperties(bool force, std::optional<std::vector<std::uint8_t>> fileBytes,
                                                   bool alreadyRead) {
  if (propertiesReadAtOnce() || _defersIOProperties) return;
  if (!force && _fileWidth && _fileHeight && lrOrientation) return;
  if (!_masterPath) return;
  const auto& log = KespCatalogKitModule::signpostLog();
  static const platform::_OSSignpostID signpostID(log);
  const std::string format = lightroomFileFormat(_fileFormat);
  const std::string path = _masterPath->text();
  const std::string extension = pathExtension(path);
  platform::signpostBegin(log, "readIOProperties inside Master", signpostID, "Type: %@ - EXT: %@", format, extension);
  if (readsIOProperties(force)) {
    const auto source = !alreadyRead ? core::ImageSource::fromURL(path)
                        : fileBytes  ? core::ImageSource::fromData(std::move(*fileBytes))
                                     : std::nullopt;
    if (source) {
      if (const auto whole = source->properties(0))
        _fileProperties = std::const_pointer_cast<core::ImageProperties>(sharedRetainedProperties(*whole));
    }
  }
  const auto fromFile = [&](bool width) -> std::optional<CGFloat> {
    const auto* properties = propertiesReadAtOnce();
    if (!properties) return std::nullopt;
    return width ? properties->pixelWidth() : properties->pixelHeight();
  };
  // A zero size in the catalog is no size.
  const bool takesWidth = !_fileWidth || *_fileWidth == 0;
  const bool takesHeight = !_fileHeight || *_fileHeight == 0;
  if (takesWidth || takesHeight) {
    setFileDimensions(takesWidth ? fromFile(true) : std::optional<CGFloat>(_fileWidth),
                      takesHeight ? fromFile(false) : std::optional<CGFloat>(_fileHeight));
  }
  platform::signpostEnd(log, "readIOProperties inside Master", signpostID, "Type: %@ - EXT: %@", format, extension);
}

std::tuple<MasterDefinitionPtr, VersionDefinitionPtr, std::optional<std::string>> LightroomMasterDefinition::synthesize(
    const VersionDefinition& forVersion, const VersionPreview& preview, const std::string& namingSuffix,
    bool applySuffixToVersionName) const {
  if (!(_uuid == forVersion.masterUuid())) return {nullptr, nullptr, std::nullopt};
  const auto* version = dynamic_cast<const LightroomVersionDefinition*>(&forVersion);
  if (!version) return {nullptr, nullptr, std::nullopt};
  const std::string suffix = core::trimmingTrailingWhitespace(namingSuffix);

  shareDeferredFile();
  auto master = std::make_shared<LightroomMasterDefinition>(*this);
  master->_uuid = platform::randomUUIDText();
  master->_isTrulyRaw = false;
  master->_fileFormat = preview.imageType();
  master->fileIsPreview = true;
  // The copy's file is the preview; where the catalog recorded the original stays as it was.
  if (_recordedPathIsMasterPath) {
    master->recordedPath = _masterPath;
    master->_recordedPathIsMasterPath = false;
  } else if (_recordedPathTakesName) {
    master->recordedPath = ownFilePath(recordedMasterPath().value_or(""));
    master->_recordedPathTakesName = false;
  }
  master->setMasterPath(preview.path() ? ownFilePath(*preview.path()) : nullptr);
  if (preview.data() && preview.dataType() == PreviewDataType::jpegData) {
    // Written into the reader's private folder: never a guessable name in a shared folder, never
    // through a link, and gone when the reader unloads.
    const auto folder = _folders ? _folders->previewFolder.lock() : nullptr;
    if (!folder) {
      throw CatalogError(CatalogError::Case::cannotCreatePreview,
                         "Failed to write the preview: the catalog is no longer loaded.");
    }
    std::string file;
    try {
      file = folder->writeFile(platform::randomUUIDText() + suffix + ".jpg", *preview.data());
    } catch (const std::exception& e) {
      TREMOLINE_KIT_LOG(platform::LogLevel::error, std::string("Failed to write the preview: ") + e.what());
      throw CatalogError(CatalogError::Case::cannotCreatePreview,
                         "Failed to write the preview to a temporary location.");
    }
    if (const auto orientation = version->masterOrientation(); orientation &&
                                                               *orientation != EXIF::EXIFOrientation::TopLeft &&
                                                               !ExivLib::setOrientation(file, rawValue(*orientation))) {
      std::remove(file.c_str());
      TREMOLINE_KIT_LOG(platform::LogLevel::error, std::string("Failed to set the orientation of the preview"));
      throw CatalogError(CatalogError::Case::cannotCreatePreview,
                         "Failed to write the preview to a temporary location.");
    }
    const auto size = preview.size();
    master->setFileDimensions(size ? std::optional<CGFloat>(size->width) : std::nullopt,
                              size ? std::optional<CGFloat>(size->height) : std::nullopt);
    master->setMasterPath(ownFilePath(std::move(file)));
  }
  master->_hasSmartPreview = false;
  const auto dataSize = preview.dataSize();
  master->setFileSize(dataSize ? std::optional<std::uint64_t>(*dataSize) : std::nullopt);

  auto copy = std::make_shared<LightroomVersionDefinition>(*version);
  copy->_masterUuid = master->uuid();
  copy->_masterUuidIsOwn = false;
  copy->_uuid = platform::randomUUIDText();
  copy->_versionNumber = 0;
  if (applySuffixToVersionName && !suffix.empty())
    copy->setVersionName(std::make_shared<const std::string>(copy->versionName().value_or("") + suffix));
  return {master, copy, std::nullopt};
}

}  // namespace tremoline::kit
