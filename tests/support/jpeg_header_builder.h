#pragma once

// JPEG streams built segment by segment, for readers of JPEG headers: the markers and tables are
// well formed, the entropy-coded data is a few filler bytes, so the pixels do not decode.

#include <cstdint>
#include <vector>

#include "support/tiff_builder.h"

namespace tremoline::testing {

/// One marker segment: the marker byte (0xE1 for APP1) and the body after its length.
struct JpegSegment {
  uint8_t marker;
  std::vector<uint8_t> body;
};

/// The frame of a stream: its SOF marker, sample precision, size and components (ids, and one
/// sampling byte for every component).
struct JpegFrame {
  uint8_t marker = 0xC0;
  uint8_t precision = 8;
  uint16_t width = 16;
  uint16_t height = 12;
  std::vector<uint8_t> ids = {1, 2, 3};
  uint8_t sampling = 0x11;
};

/// SOI, the segments, a quantisation table, the frame, a Huffman table, a scan of every component
/// and EOI. `scanIds` replaces the scan's components when given.
std::vector<uint8_t> jpegStream(const std::vector<JpegSegment>& segments, const JpegFrame& frame = {},
                                const std::vector<uint8_t>& scanIds = {});

/// APP0 JFIF with a density unit (0 none, 1 per inch, 2 per centimetre) and densities.
JpegSegment jfifSegment(uint8_t unit, uint16_t x, uint16_t y);
/// APP14 Adobe with a colour transform (0 none, 1 YCbCr, 2 YCCK).
JpegSegment adobeSegment(uint8_t transform);
/// APP1 EXIF holding a little-endian TIFF block with IFD0 only.
JpegSegment exifSegment(const std::vector<TiffEntry>& ifd0);
/// APP2 ICC_PROFILE chunk `sequence` of `count`.
JpegSegment iccChunk(uint8_t sequence, uint8_t count, const std::vector<uint8_t>& bytes);
/// A rational entry of exact numerators and denominators (RATIONAL, or SRATIONAL when signed).
TiffEntry tiffExactRationals(uint16_t tag, const std::vector<std::pair<int64_t, int64_t>>& values, bool isSigned);

}  // namespace tremoline::testing
