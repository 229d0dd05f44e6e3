#pragma once

// Google Photos takeout folders built by code: tiny media files and the JSON files a takeout writes.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tremoline::testing {

/// A photo metadata file's text; without a taken timestamp "photoTakenTime" is null.
std::string takeoutPhotoJson(const std::string& title, const std::optional<std::string>& takenTimestamp,
                             const std::vector<std::string>& people = {}, const std::string& description = "");
/// An album metadata file's text.
std::string takeoutAlbumJson(const std::string& title, const std::optional<std::string>& timestamp = std::nullopt);

/// Writes a small file of a few dozen bytes: JPEG-like for images, MP4-like for videos (by extension);
/// distinct seeds give distinct contents of the same size.
void writeTakeoutMedia(const std::filesystem::path& path, int seed);
/// Writes text to a file, creating its folder.
void writeTakeoutText(const std::filesystem::path& path, const std::string& text);

}  // namespace tremoline::testing
