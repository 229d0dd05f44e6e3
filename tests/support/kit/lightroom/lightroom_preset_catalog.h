#pragma once

// A Lightroom Classic catalog whose photos were developed with presets, beside the application's
// presets folder that names them.

#include <filesystem>
#include <string>
#include <vector>

namespace tremoline::kit::testing {

struct LightroomPresetCatalog {
  std::string catalog;
  /// The folder the presets are read from ("Develop Presets" below the application's settings).
  std::string presets;
};

/// Builds below `folder` the catalog "Presets.lrcat":
///   root "C:/Users/mei/Pictures/" (Pictures/)
///     2024/京都.jpg   P1 developed with the preset "Vivid" (group Color), and its virtual copy
///                     "Warm" (P1-WARM) developed with it too
///     2024/Cafe\u0301.jpg P2 (NFD name) developed with "Gone", a preset no longer installed
///     2024/IMG_0003.jpg P3 without a preset
/// and the presets folder holding "Color/Vivid.xmp" only.
LightroomPresetCatalog buildPresetLightroomCatalog(const std::filesystem::path& folder);

/// Builds below `folder` the catalog "Named.lrcat" with one photo "IMG_<n>.jpg" developed with each
/// of `presets` (of group `groups[n]`, all of group Color without `groups`), beside the presets
/// folder holding "Color/<n>.xmp" for each ("<n>/<n>.xmp" with `groups`), so that names no file
/// can hold ("B/W") are presets and groups too.
LightroomPresetCatalog buildNamedPresetsLightroomCatalog(const std::filesystem::path& folder,
                                                         const std::vector<std::string>& presets,
                                                         const std::vector<std::string>& groups = {});

}  // namespace tremoline::kit::testing
