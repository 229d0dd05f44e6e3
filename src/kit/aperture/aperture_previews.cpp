#include <filesystem>
#include <system_error>

#include "kit/aperture/aperture_catalog_helper.h"

namespace tremoline::kit {

namespace {

namespace fs = std::filesystem;

// A preview is copied like a master, so only a regular file counts.
bool isFile(const std::optional<std::string>& path) {
  if (!path || path->empty()) return false;
  std::error_code ec;
  return fs::is_regular_file(*path, ec);
}

VersionPreview previewOf(const std::string& uuid, PreviewQuality quality, const std::string& path,
                         std::optional<double> width = std::nullopt, std::optional<double> height = std::nullopt) {
  return VersionPreview(uuid, quality, ImageType::JPG, width, height, path, std::nullopt, std::nullopt, std::nullopt,
                        std::nullopt);
}

}  // namespace

std::optional<VersionPreview> ApertureCatalogHelper::fullSizePreview(const VersionDefinition& forVersion) {
  const auto* version = dynamic_cast<const AperturePhotoVersionDefinition*>(&forVersion);
  if (!version) return std::nullopt;
  const auto path = version->previewPath();
  if (!isFile(path)) return std::nullopt;
  const auto width = version->pixelWidth();
  const auto height = version->pixelHeight();
  return previewOf(version->uuid(), PreviewQuality::fullSize, *path,
                   width ? std::optional<double>(*width) : std::nullopt,
                   height ? std::optional<double>(*height) : std::nullopt);
}

std::optional<std::vector<VersionPreview>> ApertureCatalogHelper::allPreviews(const VersionDefinition& forVersion) {
  const auto* version = dynamic_cast<const AperturePhotoVersionDefinition*>(&forVersion);
  if (!version) return std::nullopt;
  std::vector<VersionPreview> previews;
  const std::pair<std::optional<std::string>, PreviewQuality> files[] = {
      {version->thumbnailPath(), PreviewQuality::smallSize},
      {version->miniThumbnailPath(), PreviewQuality::miniSize},
      {version->previewPath(), PreviewQuality::largeSize}};
  for (const auto& [path, quality] : files) {
    if (isFile(path)) previews.push_back(previewOf(version->uuid(), quality, *path));
  }
  if (auto full = fullSizePreview(forVersion)) previews.push_back(std::move(*full));
  return previews;
}

bool ApertureCatalogHelper::hasPreview(const VersionDefinition& forVersion) {
  const auto* version = dynamic_cast<const AperturePhotoVersionDefinition*>(&forVersion);
  if (!version) return false;
  return isFile(version->previewPath()) || isFile(version->thumbnailPath()) || isFile(version->miniThumbnailPath());
}

}  // namespace tremoline::kit
