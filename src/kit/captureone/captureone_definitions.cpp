#include "kit/captureone/captureone_definitions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <mutex>

#include "core/imaging/embedded_profile.h"
#include "core/imaging/image_source.h"
#include "core/util/date_formatter.h"
#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/captureone/captureone_adjustments.h"
#include "kit/captureone/captureone_photo_metadata.h"
#include "kit/captureone/captureone_photo_source.h"
#include "kit/metadata/meta_container.h"
#include "kit/metadata/xml_text_detail.h"
#include "kit/reader/written_photos.h"
#include "platform/crypto/digest.h"
#include "platform/dispatch/address_locks.h"

namespace tremoline::kit {

namespace fs = std::filesystem;
using namespace captureone_detail;

namespace {

std::string md5Hex(const std::string& text) { return platform::Digest::hexOf(platform::DigestAlgorithm::md5, text); }

std::optional<CGFloat> ratio(std::optional<CGFloat> width, std::optional<CGFloat> height) {
  if (!width || !height || !(*height > 0)) return 0.0;
  return *width / *height;
}

std::optional<std::string> lastComponent(const std::optional<std::string>& path) {
  if (!path) return std::nullopt;
  return fs::path(*path).filename().string();
}

std::optional<std::string> fileStem(const std::optional<std::string>& fileName) {
  if (!fileName) return std::nullopt;
  return fs::path(*fileName).stem().string();
}

}  // namespace

// ---- Master --------------------------------------------------------------------------------

std::string CaptureOneMasterDefinition::digest() const { return md5Hex("CaptureOneMasterDigest" + _uuid.text()); }

std::optional<std::string> CaptureOneMasterDefinition::fileName() const { return lastComponent(masterPath()); }

std::optional<std::string> CaptureOneMasterDefinition::originalVersionUuid() const {
  const auto pk = originalVariantPK();
  return pk ? std::optional<std::string>(std::to_string(*pk)) : std::nullopt;
}

std::optional<std::int64_t> CaptureOneMasterDefinition::originalVariantPK() const {
  if (!_hasOriginalVariant) return std::nullopt;
  return _originalVariantPK == kWideKey ? *_rare->wideVariantPK : _originalVariantPK;
}

void CaptureOneMasterDefinition::setOriginalVariantPK(std::optional<std::int64_t> pk) {
  _hasOriginalVariant = pk.has_value();
  const auto key = pk.value_or(0);
  if (key > kWideKey && key <= INT32_MAX) {
    _originalVariantPK = static_cast<std::int32_t>(key);
    if (_rare) _rare->wideVariantPK.reset();
  } else {
    _originalVariantPK = kWideKey;
    rare().wideVariantPK = key;
  }
  dropRareIfEmpty();
}

std::optional<std::uint64_t> CaptureOneMasterDefinition::fileSize() const {
  if (!_hasFileSize) return std::nullopt;
  return _fileSize == kWideSize ? *_rare->wideFileSize : _fileSize;
}

void CaptureOneMasterDefinition::setFileSize(std::optional<std::uint64_t> size) {
  _hasFileSize = size.has_value();
  const auto bytes = size.value_or(0);
  if (bytes < kWideSize) {
    _fileSize = static_cast<std::uint32_t>(bytes);
    if (_rare) _rare->wideFileSize.reset();
  } else {
    _fileSize = kWideSize;
    rare().wideFileSize = bytes;
  }
  dropRareIfEmpty();
}

void CaptureOneMasterDefinition::setSharedTexts(std::optional<std::string> format,
                                                std::optional<std::string> resolution, std::string_view recordedPath,
                                                std::optional<std::string> copyright, SharedTextSets& sets,
                                                std::int64_t location, const std::optional<std::string>& relativeFolder,
                                                LocationTextSets& locations) {
  const auto path = masterPath();
  std::optional<std::string> recordedFolder;
  setRecordedFrom(RecordedFrom::held);
  if (path && *path == recordedPath) {
    setRecordedFrom(RecordedFrom::masterPath);
  } else if (path) {
    // A file found elsewhere keeps its name: its recorded folder is that of its location's files.
    const auto slash = recordedPath.rfind('/');
    const auto own = path->rfind('/');
    if (slash != std::string_view::npos && own != std::string::npos &&
        recordedPath.substr(slash + 1) == std::string_view(*path).substr(own + 1)) {
      recordedFolder = std::string(recordedPath.substr(0, slash));
      setRecordedFrom(RecordedFrom::sharedFolder);
    }
  }
  if (recordedFrom() == RecordedFrom::held) {
    rare().recordedMasterPath = std::string(recordedPath);
  } else if (_rare) {
    _rare->recordedMasterPath.reset();
    dropRareIfEmpty();
  }
  auto& shared = sets[{format, resolution, copyright}];
  if (!shared)
    shared = std::make_shared<const SharedTexts>(
        SharedTexts{std::move(format), std::move(resolution), std::move(copyright)});
  _shared = shared;
  auto& texts = locations[{location, recordedFolder}];
  if (!texts) texts = std::make_shared<const LocationTexts>(LocationTexts{relativeFolder, std::move(recordedFolder)});
  _location = texts;
}

CaptureOneMasterDefinition::Rare& CaptureOneMasterDefinition::rare() {
  if (!_rare) _rare = Rare{};
  return *_rare;
}

void CaptureOneMasterDefinition::dropRareIfEmpty() {
  if (_rare && _rare->empty()) _rare = std::nullopt;
}

std::optional<std::string> CaptureOneMasterDefinition::name() const {
  switch (nameFrom()) {
    case NameFrom::fileName:
      return fileName();
    case NameFrom::fileStem:
      return fileStem(fileName());
    case NameFrom::held:
      break;
  }
  return _rare ? _rare->name : std::nullopt;
}

void CaptureOneMasterDefinition::setName(std::optional<std::string> name) {
  // Most names are made of the file's: derived from the path instead of held beside it.
  const auto file = fileName();
  setNameFrom(NameFrom::held);
  if (name && file) {
    if (*name == *file) {
      setNameFrom(NameFrom::fileName);
    } else if (name == fileStem(file)) {
      setNameFrom(NameFrom::fileStem);
    }
  }
  if (nameFrom() != NameFrom::held) name.reset();
  if (_rare || name) rare().name = std::move(name);
  dropRareIfEmpty();
}

void CaptureOneMasterDefinition::setCaption(std::optional<std::string> caption) {
  if (_rare || caption) rare().caption = std::move(caption);
  dropRareIfEmpty();
}

std::optional<std::string> CaptureOneMasterDefinition::recordedMasterPath() const {
  switch (recordedFrom()) {
    case RecordedFrom::none:
      return std::nullopt;
    case RecordedFrom::held:
      return _rare ? _rare->recordedMasterPath : std::nullopt;
    case RecordedFrom::masterPath:
      return masterPath();
    case RecordedFrom::sharedFolder:
      break;
  }
  const auto path = masterPath();
  const auto slash = path ? path->rfind('/') : std::string::npos;
  if (slash == std::string::npos || !_location || !_location->recordedFolder) return std::nullopt;
  return *_location->recordedFolder + path->substr(slash);
}

std::optional<CGFloat> CaptureOneMasterDefinition::pixelWidth() const {
  return coOrientation && swapsDimensions(*coOrientation) ? _fileHeight : _fileWidth;
}

std::optional<CGFloat> CaptureOneMasterDefinition::pixelHeight() const {
  return coOrientation && swapsDimensions(*coOrientation) ? _fileWidth : _fileHeight;
}

std::optional<CGFloat> CaptureOneMasterDefinition::aspectRatio() const { return ratio(pixelWidth(), pixelHeight()); }

std::optional<std::string> CaptureOneMasterDefinition::colorSpaceName() const {
  // The head of the file gives the name at a fraction of a probe's cost.
  if (_masterPath) {
    if (const auto deferred = deferredIOProperties(); deferred && !deferred->read.load()) {
      if (auto name = core::profileNameFromHead(*masterPath())) return std::move(*name);
    }
  }
  const auto* properties = fileProperties();
  if (!properties) return std::nullopt;
  return properties->profileName();
}

std::optional<core::ImageProperties> CaptureOneMasterDefinition::masterIOProperties() const {
  const auto* properties = fileProperties();
  if (!properties) return std::nullopt;
  return *properties;
}

namespace {
struct DeferredPropertiesUse;
struct HeldBulkUse;
// The locks of the masters' deferred properties.
std::mutex& deferredPropertiesLock(const void* master) { return platform::addressLock<DeferredPropertiesUse>(master); }
// The locks of the metadata and stacks a writer by parts has made again for a part: they are made
// on the thread that holds the next part while the writing thread may read the same photos (a
// pair's other file, a uuid two variants share). None is held while a value is made.
std::mutex& heldBulkLock(const void* photo) { return platform::addressLock<HeldBulkUse>(photo); }
// A copy of a photo's held value, taken under its lock: the photo's reading deferred its bulk.
template <class T>
std::shared_ptr<T> heldCopy(const void* photo, const std::shared_ptr<T>& value) {
  const std::lock_guard lock(heldBulkLock(photo));
  return value;
}
}  // namespace

std::shared_ptr<CaptureOneMasterDefinition::DeferredFileProperties> CaptureOneMasterDefinition::deferredIOProperties()
    const {
  std::lock_guard lock(deferredPropertiesLock(this));
  if (!_defersIOProperties) return nullptr;
  auto& properties = fileStates().properties;
  if (!properties) properties = std::make_shared<DeferredFileProperties>();
  return properties;
}

const core::ImageProperties* CaptureOneMasterDefinition::fileProperties() const {
  if (!_masterPath) return nullptr;
  const auto deferred = deferredIOProperties();
  if (!deferred) return nullptr;
  std::call_once(deferred->once, [this, &deferred] {
    if (const auto source = core::ImageSource::fromURL(*masterPath())) deferred->properties = source->properties(0);
    deferred->read.store(true);
  });
  return deferred->properties ? &*deferred->properties : nullptr;
}

std::shared_ptr<const PhotoMetadata> CaptureOneMasterDefinition::metadata() const {
  if (!_photoSource) return _metadata;
  if (auto held = heldCopy(this, _metadata)) return held;
  return lastRemadeOnThisThread(this, _uuid.text(), _photoSource, [this]() -> std::shared_ptr<const PhotoMetadata> {
    auto made = _photoSource->masterMetadata({this});
    const auto it = made.find(modelId);
    return it == made.end() ? nullptr : std::move(it->second);
  });
}

void CaptureOneMasterDefinition::deferMetadata(std::shared_ptr<const CaptureOnePhotoSource> source) {
  if (!source || !_metadata) return;
  _photoSource = std::move(source);
  const std::lock_guard lock(heldBulkLock(this));
  _metadata.reset();
}

bool CaptureOneMasterDefinition::remakesMetadata() const {
  if (!_photoSource) return false;
  const std::lock_guard lock(heldBulkLock(this));
  return !_metadata;
}

void CaptureOneMasterDefinition::holdMetadata(std::shared_ptr<const PhotoMetadata> made) {
  if (!_photoSource) return;
  const std::lock_guard lock(heldBulkLock(this));
  // The value not kept goes with the argument, once the lock is let go.
  if (!_metadata) std::swap(_metadata, made);
}

std::shared_ptr<const CCT> CaptureOneMasterDefinition::cct() const {
  std::shared_ptr<CCTState> state;
  {
    // Made on the first request: a state held for every raw master from the reading on was a block
    // of the heap each, and most runs never ask.
    std::lock_guard lock(deferredPropertiesLock(this));
    if (_defersCCT && !(_fileStates && _fileStates->cct)) {
      fileStates().cct = std::make_shared<CCTState>();
      _fileStates->cct->deferred = true;
    }
    if (_fileStates) state = _fileStates->cct;
  }
  if (!state) return nullptr;
  if (!state->deferred) return state->cct;
  // The path is the master's own, set before the deferral and never changed after it.
  std::call_once(state->once, [this, &state] { state->cct = rawFileCCT(*masterPath()); });
  return state->cct;
}

void CaptureOneMasterDefinition::deferCCT() {
  std::lock_guard lock(deferredPropertiesLock(this));
  if (_fileStates) _fileStates->cct.reset();
  _defersCCT = measuresCCT();
}

void CaptureOneMasterDefinition::readRAWProperties() {
  auto cct = computeCCT();
  std::shared_ptr<CCTState> state;
  if (cct) {
    state = std::make_shared<CCTState>();
    state->cct = std::move(cct);
  }
  std::lock_guard lock(deferredPropertiesLock(this));
  _defersCCT = false;
  if (state || _fileStates) fileStates().cct = std::move(state);
}

void CaptureOneMasterDefinition::letWrittenBulkGo() {
  std::shared_ptr<const PhotoMetadata> held;
  {
    const std::lock_guard lock(heldBulkLock(this));
    held = std::move(_metadata);
  }
  _photoSource.reset();
  held.reset();
  std::lock_guard lock(deferredPropertiesLock(this));
  _defersIOProperties = false;
  // The colour temperature stays: it is asked of written photos too.
  if (_fileStates) {
    _fileStates->properties.reset();
    if (!_fileStates->cct) _fileStates = std::nullopt;
  }
}

void CaptureOneMasterDefinition::readIOProperties(bool force) {
  std::lock_guard lock(deferredPropertiesLock(this));
  if (_defersIOProperties) return;
  if (!force && _fileWidth && _fileHeight && coOrientation) return;
  if (!_masterPath) return;
  _defersIOProperties = true;
}

// ---- Version -------------------------------------------------------------------------------

std::string CaptureOneVersionDefinition::digest() const { return md5Hex("CaptureOneVersionDigest" + _uuid.text()); }

std::string CaptureOneVersionDefinition::description() const {
  return "CaptureOne Version-" + std::to_string(versionNumber()) + " " + versionName().value_or("");
}

namespace {

// How many versions are made again together: the tests of a loss list ask for every version in the
// reading's order, a slice at a time, and one statement for each was most of their time.
constexpr std::size_t kRemadeTogether = 8;

}  // namespace

std::shared_ptr<const CaptureOneVersionDefinition::Remade> CaptureOneVersionDefinition::remade() const {
  // What the last reading together made on this thread: the versions not yet asked for and the
  // last one asked for, asked for again by the next test.
  thread_local struct {
    std::shared_ptr<const void> source;
    std::vector<const CaptureOneVersionDefinition*> versions;
    std::vector<std::string> uuids;
    std::vector<std::shared_ptr<const Remade>> made;
    std::size_t next = 0;
  } run;
  const std::shared_ptr<const void> source = _photoSource;
  if (run.source == source) {
    for (std::size_t i = run.next; i < run.versions.size(); ++i) {
      if (run.versions[i] != this || !(_uuid == run.uuids[i])) continue;
      for (; run.next < i; ++run.next) run.made[run.next].reset();
      return run.made[i];
    }
  }
  auto versions = _photoSource->versionsFrom(*this, kRemadeTogether);
  if (versions.empty()) versions = {this};
  auto made = remadeTogether(versions, *_photoSource);
  run.source = source;
  run.uuids.clear();
  for (const auto* version : versions) run.uuids.push_back(version->_uuid.text());
  run.versions = std::move(versions);
  run.made = std::move(made);
  run.next = 0;
  return run.made.front();
}

std::vector<std::shared_ptr<const CaptureOneVersionDefinition::Remade>> CaptureOneVersionDefinition::remadeTogether(
    const std::vector<const CaptureOneVersionDefinition*>& versions, const CaptureOnePhotoSource& source) {
  // Only what the reading left as it was is read of these versions and their masters: another
  // thread may let them go meanwhile.
  std::vector<std::int64_t> keys;
  std::vector<std::shared_ptr<const CaptureOneMasterDefinition>> owners(versions.size());
  std::vector<const CaptureOneMasterDefinition*> masters;
  for (std::size_t i = 0; i < versions.size(); ++i) {
    const auto& version = *versions[i];
    if (version.combinedLayerPK() != 0) {
      keys.push_back(version.combinedLayerPK());
      owners[i] = version._master;
      if (owners[i]) masters.push_back(owners[i].get());
    }
    if (version.hasAdjustments && version.defaultLayerPK() != 0) keys.push_back(version.defaultLayerPK());
  }
  const auto layers = source.layers(keys);
  const auto masterMetadata = source.masterMetadata(masters);
  const auto find = [&](std::int64_t key) -> const LayerRows* {
    const auto it = layers.find(key);
    return it == layers.end() ? nullptr : &it->second;
  };
  std::vector<std::shared_ptr<const Remade>> made;
  made.reserve(versions.size());
  for (std::size_t i = 0; i < versions.size(); ++i) {
    const auto& version = *versions[i];
    auto remade = std::make_shared<Remade>();
    if (version.combinedLayerPK() != 0) {
      const auto* combined = find(version.combinedLayerPK());
      if (combined && owners[i]) {
        const auto master = masterMetadata.find(owners[i]->modelId);
        remade->metadata = CaptureOneMetadata::forVariant(combined->metadata, combined->layer.ZROTATION,
                                                          master == masterMetadata.end() ? nullptr : master->second,
                                                          owners[i]->_captureDate);
      }
    }
    if (version.hasAdjustments)
      remade->adjustments = version.remadeAdjustments(find(version.combinedLayerPK()), find(version.defaultLayerPK()));
    made.push_back(std::move(remade));
  }
  return made;
}

std::shared_ptr<const PhotoMetadata> CaptureOneVersionDefinition::metadata() const {
  if (!_photoSource) return _metadata;
  if (auto held = heldCopy(this, _metadata); held || combinedLayerPK() == 0) return held;
  return remade()->metadata;
}

std::shared_ptr<const ImageAdjustmentStack> CaptureOneVersionDefinition::adjustments() const {
  if (!_photoSource) return _adjustments;
  if (auto held = heldCopy(this, _adjustments); held || !hasAdjustments) return held;
  return remade()->adjustments;
}

std::optional<std::string> CaptureOneVersionDefinition::caption() const {
  const auto metadata = this->metadata();
  return metadata ? metadata->caption() : std::nullopt;
}

std::optional<std::string> CaptureOneVersionDefinition::copyright() const {
  const auto metadata = this->metadata();
  return metadata ? metadata->copyright() : std::nullopt;
}

std::optional<std::string> CaptureOneVersionDefinition::versionName() const {
  const auto metadata = _photoSource ? heldCopy(this, _metadata) : _metadata;
  if (!metadata && _keepsTitle) return _keptTitle;
  return metadata ? metadata->title() : std::nullopt;
}

// As the reading made them: the variant's own values over its master's metadata.
std::shared_ptr<const PhotoMetadata> CaptureOneVersionDefinition::remadeMetadata(const LayerRows* combined) const {
  if (!combined) return nullptr;
  const auto& master = _master;
  if (!master) return nullptr;
  return CaptureOneMetadata::forVariant(combined->metadata, combined->layer.ZROTATION, master->metadata(),
                                        master->_captureDate);
}

std::shared_ptr<const ImageAdjustmentStack> CaptureOneVersionDefinition::remadeAdjustments(
    const LayerRows* combined, const LayerRows* defaultLayer) const {
  if (!combined || !defaultLayer) return nullptr;
  return adjustmentStack(*this, combined->layer, defaultLayer->layer).stack;
}

void CaptureOneVersionDefinition::deferBulk(std::shared_ptr<const CaptureOnePhotoSource> source) {
  if (!source) return;
  keepTitle(_metadata ? _metadata->title() : std::nullopt);
  _photoSource = std::move(source);
  const std::lock_guard lock(heldBulkLock(this));
  _metadata.reset();
  _adjustments.reset();
}

void CaptureOneVersionDefinition::keepTitle(std::optional<std::string> title) {
  if (title) {
    _keptTitle = std::move(*title);
  } else {
    _keptTitle = std::nullopt;
  }
  _keepsTitle = true;
}

void CaptureOneVersionDefinition::holdBulk(const std::map<std::int64_t, LayerRows>& layers) {
  if (!_photoSource) return;
  const auto find = [&](std::int64_t key) -> const LayerRows* {
    const auto it = layers.find(key);
    return it == layers.end() ? nullptr : &it->second;
  };
  bool makesMetadata = false, makesAdjustments = false;
  {
    const std::lock_guard lock(heldBulkLock(this));
    makesMetadata = !_metadata && combinedLayerPK() != 0;
    makesAdjustments = !_adjustments && hasAdjustments;
  }
  auto metadata = makesMetadata ? remadeMetadata(find(combinedLayerPK())) : nullptr;
  auto adjustments = makesAdjustments ? remadeAdjustments(find(combinedLayerPK()), find(defaultLayerPK())) : nullptr;
  // What is not kept goes with the locals, once the lock is let go.
  const std::lock_guard lock(heldBulkLock(this));
  if (makesMetadata && !_metadata) std::swap(_metadata, metadata);
  if (makesAdjustments && !_adjustments) std::swap(_adjustments, adjustments);
}

void CaptureOneVersionDefinition::letWrittenBulkGo() {
  std::shared_ptr<const PhotoMetadata> metadata;
  std::shared_ptr<const ImageAdjustmentStack> adjustments;
  {
    const std::lock_guard lock(heldBulkLock(this));
    metadata = std::move(_metadata);
    adjustments = std::move(_adjustments);
  }
  _photoSource.reset();
}

std::optional<std::string> CaptureOneVersionDefinition::thumbnailPath() const {
  if (!_thumbnailFolder) return _rare ? _rare->thumbnailPath : std::nullopt;
  return *_thumbnailFolder + '/' + thumbnailFileName(variantPK());
}

std::string CaptureOneVersionDefinition::thumbnailFileName(std::int64_t variantKey) {
  char name[40];
  std::snprintf(name, sizeof(name), "%08lld.cot", static_cast<long long>(variantKey));
  return name;
}

std::optional<std::string> CaptureOneVersionDefinition::masterPath() const {
  return _master ? _master->masterPath() : std::nullopt;
}

std::optional<std::string> CaptureOneVersionDefinition::masterPathLocation() const {
  if (!_master || !_master->_location) return std::nullopt;
  return _master->_location->relativeFolder;
}

std::optional<Date> CaptureOneVersionDefinition::captureDate() const {
  return _master ? std::optional<Date>(_master->_captureDate) : std::nullopt;
}

std::optional<CGFloat> CaptureOneVersionDefinition::masterFileWidth() const {
  return _hasMasterGeometry && _master ? _master->_fileWidth : std::nullopt;
}

std::optional<CGFloat> CaptureOneVersionDefinition::masterFileHeight() const {
  return _hasMasterGeometry && _master ? _master->_fileHeight : std::nullopt;
}

std::optional<CGFloat> CaptureOneVersionDefinition::masterPixelWidth() const {
  return _hasMasterGeometry && _master ? _master->pixelWidth() : std::nullopt;
}

std::optional<CGFloat> CaptureOneVersionDefinition::masterPixelHeight() const {
  return _hasMasterGeometry && _master ? _master->pixelHeight() : std::nullopt;
}

std::optional<EXIF::EXIFOrientation> CaptureOneVersionDefinition::masterOrientation() const {
  if (!_master || !_master->coOrientation) return std::nullopt;
  return versionExifOrientation(*_master->coOrientation);
}

std::optional<CGFloat> CaptureOneVersionDefinition::masterAspectRatio() const {
  return ratio(masterPixelWidth(), masterPixelHeight());
}

std::optional<int> CaptureOneVersionDefinition::rotation() const {
  if (!coOrientation) return std::nullopt;
  return rotationDegrees(*coOrientation);
}

std::optional<CGFloat> CaptureOneVersionDefinition::aspectRatio() const { return ratio(_pixelWidth, _pixelHeight); }

// ---- Videos --------------------------------------------------------------------------------

std::string CaptureOneVideoMasterDefinition::digest() const { return md5Hex("CaptureOneVideoMasterDigest" + _uuid); }

void CaptureOneVideoMasterDefinition::readIOProperties() {
  if (_duration || !_videoPath) return;
  std::error_code error;
  if (!std::filesystem::is_regular_file(*_videoPath, error)) return;
  MetaContainer container(*_videoPath);
  container._loadFromVideoFile();
  if (!container.exif) return;
  const auto& video = container.exif->video;
  if (video.duration && std::isfinite(*video.duration) && *video.duration >= 0) _duration = video.duration;
}

std::optional<std::string> CaptureOneVideoMasterDefinition::fileName() const { return lastComponent(_videoPath); }

VideoType CaptureOneVideoMasterDefinition::videoFormat() const {
  if (!_videoPath) return VideoType::Unknown;
  auto extension = fs::path(*_videoPath).extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  return videoTypeFromFileExtension(extension);
}

std::optional<CGFloat> CaptureOneVideoMasterDefinition::pixelWidth() const {
  return _rotation && (*_rotation % 180 != 0) ? _fileHeight : _fileWidth;
}

std::optional<CGFloat> CaptureOneVideoMasterDefinition::pixelHeight() const {
  return _rotation && (*_rotation % 180 != 0) ? _fileWidth : _fileHeight;
}

std::optional<CGFloat> CaptureOneVideoMasterDefinition::aspectRatio() const {
  return ratio(pixelWidth(), pixelHeight());
}

std::string CaptureOneVideoVersionDefinition::digest() const { return md5Hex("CaptureOneVideoVersionDigest" + _uuid); }

// ---- Collections, volumes, imports ---------------------------------------------------------

namespace {
std::string optionalForm(const std::optional<std::string>& text) {
  return text ? "Optional(\"" + *text + "\")" : std::string("nil");
}
}  // namespace

std::string CaptureOneProjectDefinition::description() const {
  return "CaptureOne Project '" + name_ + "' : uuid=" + uuid_ + " || parent uuid=" + optionalForm(parentUuid_);
}
std::string CaptureOneProjectDefinition::debugDescription() const {
  return "CaptureOne Project '" + name_ + "' : uuid=" + uuid_ +
         "CaptureOne || parent uuid=" + optionalForm(parentUuid_) + "CaptureOne";
}

CaptureOneAlbumDefinition::CaptureOneAlbumDefinition(std::string name, std::string uuid,
                                                     std::optional<std::string> parentUuid,
                                                     std::optional<std::vector<std::string>> versionUuids,
                                                     std::optional<std::int64_t> orderNumber)
    : uuid_(std::move(uuid)), name_(std::move(name)), parentUuid_(std::move(parentUuid)), order_(orderNumber) {
  if (versionUuids) setVersionUuids(*versionUuids);
}

void CaptureOneAlbumDefinition::setVersionUuids(const std::vector<std::string>& uuids) {
  std::vector<PackedUuidText> packed;
  packed.reserve(uuids.size());
  for (const auto& uuid : uuids) packed.emplace_back(uuid);
  const auto before = [](const PackedUuidText& a, const PackedUuidText& b) { return compare(a, b) < 0; };
  std::sort(packed.begin(), packed.end(), before);
  packed.erase(std::unique(packed.begin(), packed.end()), packed.end());
  packed.shrink_to_fit();
  versionUuids_ = std::move(packed);
}

std::set<std::string> CaptureOneAlbumDefinition::versionsUuids() const {
  std::set<std::string> uuids;
  for (const auto& uuid : versionUuids_) uuids.insert(uuids.end(), uuid.text());
  return uuids;
}

std::string CaptureOneAlbumDefinition::description() const {
  return "Album '" + name_ + "' : size=" + std::to_string(versionUuids_.size()) +
         " uuid=" + uuid_ + ", parentUuid=" + parentUuid_.value_or("unspecified");
}
std::string CaptureOneAlbumDefinition::debugDescription() const {
  return "C1 Album '" + name_ + "' : size=" + std::to_string(versionUuids_.size()) +
         " uuid=" + uuid_ + ", parentUuid=" + parentUuid_.value_or("unspecified");
}

std::shared_ptr<CaptureOneSmartAlbumDefinition> CaptureOneSmartAlbumDefinition::withKeyword(
    std::string name, std::string uuid, const std::string& criterion, std::optional<std::string> parentUuid,
    std::optional<std::int64_t> orderNumber) {
  // The criterion stays one text inside its element, whatever characters the keyword has.
  const std::string escaped = metadata_detail::xmlEscape(criterion);
  std::string query =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><MatchOperator Kind=\"AND\"><MatchOperator Kind=\"AND\">"
      "<Condition Enabled=\"YES\"><Key>IB_S_CONTENT_KEYWORDS</Key><Operator>6</Operator><Criterion>" +
      escaped + "</Criterion></Condition></MatchOperator></MatchOperator>";
  return std::make_shared<CaptureOneSmartAlbumDefinition>(std::move(name), std::move(uuid), std::move(parentUuid),
                                                          std::move(query), orderNumber);
}

std::string CaptureOneImportDefinition::description() const {
  std::optional<std::string> date;
  if (date_) date = core::DateFormatter("yyyy-MM-dd'T'HH:mm:ss.SSS", core::TimeZone::gmt()).string(*date_) + "Z";
  return "Capture One Import Definition: uuid=" + uuid_ + " date=" + optionalForm(date);
}

}  // namespace tremoline::kit
