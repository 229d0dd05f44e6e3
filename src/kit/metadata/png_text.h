#pragma once

#include <map>
#include <optional>
#include <string>

#include "kit/support/kit_error.h"

namespace tremoline::kit {

/// Errors of the PNG helpers.
enum class LibPNGError { writeError, readError, incorrectDataSize, canNotComputeMaxValue, canNotComputeMinValue };

/// Text chunks of PNG files.
struct PngImage {
  /// Keyword → text of the chunks before the image data; nothing when the file cannot be opened
  /// or is no readable PNG (a message on standard output names the file).
  static std::optional<std::map<std::string, std::string>> readTextChunks(const std::string& path);
};

}  // namespace tremoline::kit
