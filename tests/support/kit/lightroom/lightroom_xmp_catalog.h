#pragma once

// A Lightroom catalog whose photos carry texts in the XMP Lightroom keeps for each image only, as
// it keeps what its IPTC rows have no column for.

#include <filesystem>
#include <string>
#include <vector>

namespace tremoline::kit::testing {

/// One photo: its file's name without ".jpg", and the rdf:Description of its XMP packet.
struct LightroomXmpPhoto {
  std::string name;
  std::string description;
};

/// Writes the catalog `catalog` over undated JPEGs "NAME.jpg" in `photos`, one master "M-NAME" each,
/// with its packet (Adobe XMP Core 7.0) in the row "AM-NAME".
void writeLightroomXmpCatalog(const std::string& catalog, const std::filesystem::path& photos,
                              const std::vector<LightroomXmpPhoto>& photosWithXmp);

}  // namespace tremoline::kit::testing
