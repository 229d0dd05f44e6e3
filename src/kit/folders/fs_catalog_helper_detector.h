#pragma once

// Whether a folder chosen as a catalog is a Google Photos takeout or a plain folder tree, and where a
// takeout's root lies. The decision is the catalog recognition's, made from a few marker names and
// metadata files.

#include <optional>
#include <string>
#include <utility>

#include "kit/reader/catalog_recognition.h"

namespace tremoline::kit {

struct FSCatalogHelperDetector {
  /// (is a takeout, its root); no root with true means the folder itself is the root.
  static std::pair<bool, std::optional<std::string>> detect(const std::string& path) {
    const auto detection = detectGooglePhotosTakeout(path);
    return {detection.isTakeout, detection.isTakeout ? detection.rootPath : std::nullopt};
  }
};

}  // namespace tremoline::kit
