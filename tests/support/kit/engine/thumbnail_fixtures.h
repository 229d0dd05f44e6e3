#pragma once

// Files for the thumbnail helper's tests: a tiny linear raw carrying an embedded JPEG preview.

#include <string>

namespace tremoline::kit::testing {

/// A linear-raw DNG of rawWidth × rawHeight (22 pixels or more a side, or the raw decoder refuses it) whose IFD points
/// at an embedded JPEG preview of previewWidth × previewHeight (a scene image). The extension is the caller's choice,
/// so the same bytes can stand for a TIFF.
void writeRawWithPreview(const std::string& path, int rawWidth, int rawHeight, int previewWidth, int previewHeight);

}  // namespace tremoline::kit::testing
