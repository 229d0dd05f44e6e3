#pragma once

#include <filesystem>

namespace tremoline::kit {

/// The video kind of the file's extension is known (so ".avi", a video without a kind, is not).
bool isVideo(const std::filesystem::path& path);
/// The image kind of the file's extension is known (application documents included).
bool isImage(const std::filesystem::path& path);
/// isImage, else isVideo.
bool isImageOrVideo(const std::filesystem::path& path);

}  // namespace tremoline::kit
