#pragma once

// Develop preset files as Lightroom Classic ships them inside its application bundle.

#include <filesystem>
#include <optional>
#include <string>

namespace tremoline::tests {

struct LightroomPresetFields {
  std::optional<std::string> name = std::string("Vivid");
  std::optional<std::string> presetType = std::string("Normal");
  std::optional<std::string> cluster = std::string("Color");
  std::optional<std::string> group = std::string("Color");
  std::optional<std::string> uuid = std::string("1B8E0A47-5A8C-4F1E-9C3D-2A6B7C8D9E0F");
};

/// The XMP text of a preset; an absent field is left out.
std::string lightroomPresetText(const LightroomPresetFields& fields);
/// Writes the preset file, creating its folder.
void writeLightroomPreset(const std::filesystem::path& path, const LightroomPresetFields& fields);
/// The settings folder of an application bundle below `root`: ".../Contents/Resources/Settings".
std::filesystem::path lightroomSettingsFolder(const std::filesystem::path& root);

}  // namespace tremoline::tests
