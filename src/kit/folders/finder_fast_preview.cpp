// A quick look at a folder catalog before it is read: small thumbnails made straight from the image
// files met while walking the tree, handed out one at a time up to a limit.

#include <algorithm>
#include <filesystem>
#include <memory>

#include "core/imaging/image_source.h"
#include "kit/folders/finder_catalog_helper.h"
#include "kit/folders/recursive_folders_scanner.h"
#include "kit/metadata/file_types.h"
#include "kit/metadata/raw/libraw_helper.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {

namespace fs = std::filesystem;

namespace {

// 100 by 100 points at scale 2.
constexpr double kThumbnailPixels = 200;

std::optional<core::CGImage> rawThumbnail(const std::string& path) {
  auto raw = LibRawHelper::open(path);
  if (!raw) return std::nullopt;
  auto preview = raw->bestPreview(200.0);
  // Only a JPEG the camera embedded: a decoded bitmap would cost a full raw decode.
  if (!preview || preview->format != 1) return std::nullopt;
  auto data = preview->imageData();
  if (!data) return std::nullopt;
  auto source = core::ImageSource::fromData(std::move(*data));
  if (!source) return std::nullopt;
  core::ImageSource::ThumbnailRequest request;
  request.fromImageAlways = true;
  request.withTransform = true;
  request.maxPixelSize = kThumbnailPixels;
  return source->thumbnail(0, request);
}

std::optional<core::CGImage> fileThumbnail(const std::string& path) {
  auto source = core::ImageSource::fromURL(path);
  if (source) {
    core::ImageSource::ThumbnailRequest request;
    request.fromImageAlways = true;
    request.withTransform = true;
    request.maxPixelSize = kThumbnailPixels;
    if (auto image = source->thumbnail(0, request)) return image;
  }
  TREMOLINE_KIT_LOG(platform::LogLevel::debug, "[FastCatalogPreview] Failed to compute thumbnail " + path);
  if (const auto error = source ? source->error() : std::nullopt) {
    TREMOLINE_KIT_LOG(platform::LogLevel::error, "[FastCatalogPreview] Error in computing thumbnail : " +
                                                     error->errorDescription().value_or(error->description()) + " ");
  }
  return std::nullopt;
}

}  // namespace

PreviewImageStream FinderCatalogHelper::fetchPreviewImages(const std::vector<std::string>&, std::size_t limit) {
  TREMOLINE_KIT_LOG(platform::LogLevel::debug, "[FastCatalogPreview] will enumerate " + rootPath_);
  // The walk is lazy: each request reads on until the next usable image.
  struct State {
    std::vector<std::string> pending;
    std::size_t produced = 0;
    std::size_t limit = 0;
    bool finished = false;
    std::string root;
  };
  auto state = std::make_shared<State>();
  state->limit = limit;
  state->root = rootPath_;
  state->pending.push_back(rootPath_);
  return [state]() -> std::optional<std::vector<std::uint8_t>> {
    while (!state->finished && state->produced < state->limit && !state->pending.empty()) {
      const std::string path = state->pending.back();
      state->pending.pop_back();
      std::error_code error;
      const auto status = fs::symlink_status(path, error);
      if (error || fs::is_symlink(status)) continue;
      if (fs::is_directory(status)) {
        if (path != state->root && isPackageFolder(path)) continue;
        std::vector<std::string> children;
        for (fs::directory_iterator it(path, fs::directory_options::skip_permission_denied, error), end;
             !error && it != end; it.increment(error)) {
          children.push_back(it->path().string());
        }
        // Depth first, names in order: pushed last to first.
        std::sort(children.rbegin(), children.rend());
        state->pending.insert(state->pending.end(), children.begin(), children.end());
        continue;
      }
      const ImageType type = imageTypeFromFileExtension(pathExtension(path));
      if (type == ImageType::Unknown) continue;
      auto image = (type == ImageType::DNG || type == ImageType::RAW) ? rawThumbnail(path) : fileThumbnail(path);
      if (!image) continue;
      auto data = image->jpegData(0.8);
      if (!data) continue;
      ++state->produced;
      return data;
    }
    if (!state->finished) {
      state->finished = true;
      TREMOLINE_KIT_LOG(platform::LogLevel::debug,
                        std::string("[FastCatalogPreview] finish to send thumbnail to computecompute thumbnail "));
    }
    return std::nullopt;
  };
}

}  // namespace tremoline::kit
