#pragma once

// A Lightroom catalog of masters under uuids the test chooses, each carrying a keyword no other
// photo carries: what the destination keeps of a photo shows in whether its keyword is reported.

#include <filesystem>
#include <string>
#include <vector>

namespace tremoline::kit::testing {

/// Builds below `folder` the catalog "Keyworded.lrcat" of one master for each uuid, in the given
/// order: the n-th (from 1) on its own JPEG `Photos/IMG_<n>.jpg`, tagged with the keyword
/// "Keyword <n>". Returns the catalog's path.
std::string buildKeywordedMastersLightroomCatalog(const std::filesystem::path& folder,
                                                  const std::vector<std::string>& uuids);
/// The file of the n-th master (from 1) of that catalog.
std::filesystem::path keywordedMasterPhoto(const std::filesystem::path& folder, int n);

}  // namespace tremoline::kit::testing
