#include "kit/conversion/copied_file_names.h"

#include "core/util/path_string_helpers.h"
#include "kit/conversion/export_location.h"

namespace tremoline::kit {

std::string copiedFileName(const std::string& originalName, const std::string& filePath) {
  std::string name = sanitizedPathComponent(originalName);
  // "wedding.jpg" stays "wedding.jpg" although Photos keeps it as "<uuid>.jpeg"; "Mr. Smith" has
  // no extension of its own and gets the file's.
  const std::string own = pathExtension(name);
  if (!own.empty() && (isImageFileExtension(own) || imageTypeFromFileExtension(own) != ImageType::Unknown ||
                       videoTypeFromFileExtension(own) != VideoType::Unknown))
    return name;
  const std::string extension = pathExtension(filePath);
  // Made safe again: the extension may carry the name past the longest a file system takes.
  if (!extension.empty()) name = sanitizedPathComponent(name + "." + extension);
  return name;
}

std::string previewFileName(const std::string& name, const std::string& previewPath, ImageType type,
                            const std::string& suffix) {
  std::string stem = sanitizedPathComponent(name);
  const std::string own = pathExtension(stem);
  if (!own.empty() && (isImageFileExtension(own) || imageTypeFromFileExtension(own) != ImageType::Unknown))
    stem = stem.substr(0, stem.size() - own.size() - 1);
  // The suffix the user asked for tells the preview from its master; it is part of one path component.
  const std::string tail = core::trimmingTrailingWhitespace(suffix);
  std::string extension = pathExtension(previewPath);
  if (extension.empty() ||
      (!isImageFileExtension(extension) && imageTypeFromFileExtension(extension) == ImageType::Unknown)) {
    switch (type) {
      case ImageType::JPG:
        extension = "jpg";
        break;
      case ImageType::HEIC:
        extension = "heic";
        break;
      case ImageType::TIFF:
        extension = "tif";
        break;
      case ImageType::PNG:
        extension = "png";
        break;
      case ImageType::WEBP:
        extension = "webp";
        break;
      default:
        extension.clear();
        break;
    }
  }
  // Made safe with the whole name below; a character it replaces keeps its length.
  std::string end = tail;
  if (!extension.empty()) end += "." + extension;
  // The suffix and the extension stay whole within the longest name: the stem gives up whole
  // characters for them.
  constexpr std::size_t kLongestName = 255;
  if (end.size() < kLongestName) return sanitizedPathComponent(core::joinedWithinLongestName(stem, end));
  return sanitizedPathComponent(stem + end);
}

}  // namespace tremoline::kit
