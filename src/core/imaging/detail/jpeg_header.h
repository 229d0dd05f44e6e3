#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/imaging/detail/vips_bridge.h"

namespace tremoline::core::imaging_detail {

/// What libvips's JPEG loader reports of the header of a JPEG stream, read with libjpeg (as libvips
/// reads it) but without libvips: every loader call takes GLib's process-wide locks, which threads
/// probing many files queue for. None when libjpeg refuses the header or the stream is one this
/// reader leaves alone (damaged, arithmetic-coded, unusual components); libvips then answers.
std::optional<EncodedImageInfo> jpegHeaderInfo(const uint8_t* data, size_t size);

}  // namespace tremoline::core::imaging_detail
