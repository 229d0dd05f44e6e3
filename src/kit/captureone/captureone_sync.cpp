// Metadata written back from a Capture One catalog to its files, and the thumbnails it caches.

#include <filesystem>

#include "core/imaging/image_source.h"
#include "kit/captureone/captureone_catalog_helper.h"
#include "kit/reader/metadata_write_back.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {

namespace fs = std::filesystem;

bool CaptureOneCatalogHelper::writeMetadata(const VersionDefinition& version, const MetadataUpdates& metadataUpdates) {
  const auto outcome = writeVersionMetadata(
      version, metadataUpdates, [this](const std::string& uuid) { return master(uuid); }, mustWriteInNonRawFiles_);
  if (outcome != MetadataWriteOutcome::written && outcome != MetadataWriteOutcome::notMasterVersion) {
    TREMOLINE_KIT_LOG(platform::LogLevel::info,
                      "Metadata of version " + version.uuid() + " not written: " + text(outcome));
  }
  return outcome == MetadataWriteOutcome::written || outcome == MetadataWriteOutcome::notMasterVersion;
}

bool CaptureOneCatalogHelper::writeMetadata(const std::string& masterPath, const std::string& metadataType,
                                            const std::string& value) {
  if (writesIntoImageFile(masterPath, mustWriteInNonRawFiles_)) {
    return writeMetadataInsideImageFile(masterPath, {{metadataType, value}}) == MetadataWriteOutcome::written;
  }
  return fastWriteMasterVersionMetadataInsideExistingXMP(masterPath, metadataType, value) ==
         MetadataWriteOutcome::written;
}

bool CaptureOneCatalogHelper::hasPreview(const VersionDefinition& forVersion) {
  const auto* version = dynamic_cast<const CaptureOneVersionDefinition*>(&forVersion);
  if (!version) return false;
  std::error_code error;
  return fs::is_regular_file(thumbnailPath(*version), error);
}

std::optional<std::vector<VersionPreview>> CaptureOneCatalogHelper::allPreviews(const VersionDefinition& forVersion) {
  const auto* version = dynamic_cast<const CaptureOneVersionDefinition*>(&forVersion);
  if (!version || !hasPreview(forVersion)) return std::nullopt;
  const auto path = thumbnailPath(*version);
  // The layout of a ".cot" file is Capture One's own; one that holds an image the imaging layer
  // reads gives previews, any other gives none.
  const auto source = core::ImageSource::fromURL(path);
  const auto properties = source ? source->properties(0) : std::nullopt;
  if (!properties || !properties->pixelWidth() || !properties->pixelHeight()) {
    TREMOLINE_KIT_LOG(platform::LogLevel::info, "The cached thumbnail " + path + " cannot be decoded");
    return std::nullopt;
  }
  const std::optional<CGSize> size = CGSize{*properties->pixelWidth(), *properties->pixelHeight()};
  std::vector<VersionPreview> previews;
  for (const auto quality : {PreviewQuality::miniSize, PreviewQuality::smallSize}) {
    previews.push_back(VersionPreview::withDegrees(version->uuid(), quality, ImageType::JPG, size, path, std::nullopt,
                                                   std::nullopt, version->rotation(), std::nullopt));
  }
  return previews;
}

}  // namespace tremoline::kit
