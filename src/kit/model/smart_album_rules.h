#pragma once

// The notations of smart-album rules, told apart without reading them: a destination keeps a smart
// album only when its rule is in the destination's own notation.

#include <string>

namespace tremoline::kit {

/// Whether a rule text is in Capture One's XML form (a smart album of another application keeps
/// its own, which Capture One cannot read).
bool isCaptureOneSmartAlbumRule(const std::string& queryString);

/// Whether a Lightroom rule text has a criterion on the photo's folder ("Folder contains ..."),
/// which names the folders of the catalog it was made in.
bool isLightroomFolderRule(const std::string& queryString);

}  // namespace tremoline::kit
