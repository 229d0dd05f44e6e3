#pragma once

// Luminar's preview cache in code: an Application Support folder with the generation's Entities
// folder, its entity map and keyed-archive preview files.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tremoline::tests {

struct LuminarPreviewSpec {
  /// The key the map files it under ("<image key>_Processed_kMPDAMPreviewSizeKeyGallery_<state>").
  std::optional<std::string> mapKey;
  /// Below the Entities folder, with a leading "/".
  std::string subpath;
  std::string className = "MPProcessedResult";
  std::string sizeKey = "kMPDAMPreviewSizeKeyGallery";
  std::optional<std::string> processingID;
  std::vector<std::uint8_t> jpeg;
  /// Write the file (a map entry may name a file that is not there).
  bool writeFile = true;
};

/// Writes the Entities folder of `bundle` below `applicationSupport`; gives the Entities folder.
std::string writeLuminarPreviewCache(const std::string& applicationSupport, const std::string& bundle,
                                     const std::vector<LuminarPreviewSpec>& previews);

}  // namespace tremoline::tests
