/*
 * Sorts paths into images and videos by their extension text alone, asking the tables of
 * file_types; the disk is not read.
 */
#include "kit/metadata/file_kinds.h"

#include "kit/metadata/file_types.h"

namespace tremoline::kit {

namespace {

// Gives nullopt for names such as "README" or ".jpg", which both lookups answer with Unknown.
std::optional<std::string> extensionOf(const std::filesystem::path& path) {
  const std::string extension = pathExtension(path.string());
  if (extension.empty()) return std::nullopt;
  return extension;
}

}  // namespace

bool isVideo(const std::filesystem::path& path) {
  return videoTypeFromFileExtension(extensionOf(path)) != VideoType::Unknown;
}

bool isImage(const std::filesystem::path& path) {
  return rawValue(imageTypeFromFileExtension(extensionOf(path))) != "Unknown";
}

bool isImageOrVideo(const std::filesystem::path& path) { return isImage(path) || isVideo(path); }

}  // namespace tremoline::kit
