#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/imaging/detail/vips_bridge.h"

namespace tremoline::core::imaging_detail {

/// What libvips's JPEG loader reports of the header of a JPEG stream, read from its markers without
/// libvips: every loader call takes GLib's process-wide locks, which threads probing many files
/// queue for. None when the stream holds anything this reader does not follow exactly (other
/// frame kinds, a damaged structure); libvips then answers.
std::optional<EncodedImageInfo> jpegHeaderInfo(const uint8_t* data, size_t size);

}  // namespace tremoline::core::imaging_detail
