#pragma once

// Little-endian TIFF pieces for fixtures that need exact tags: tiny linear-raw DNGs and their previews.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tremoline::testing {

/// One IFD entry with its value bytes (inline when four bytes or fewer).
struct TiffEntry {
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  std::vector<uint8_t> data;
};

void putTiff16(std::vector<uint8_t>& out, uint16_t value);
void putTiff32(std::vector<uint8_t>& out, uint32_t value);
TiffEntry tiffShorts(uint16_t tag, const std::vector<uint16_t>& values);
TiffEntry tiffLongs(uint16_t tag, const std::vector<uint32_t>& values);
TiffEntry tiffAscii(uint16_t tag, const std::string& text);
/// Rationals over 10000, signed (SRATIONAL) or not.
TiffEntry tiffRationals(uint16_t tag, const std::vector<double>& values, bool isSigned);

/// 16-bit RGB pixels of a smooth gradient, row by row.
std::vector<uint8_t> linearRawPixels(int width, int height);
/// The IFD of a linear-raw DNG of that size; entry `kLinearRawStripOffsetIndex` holds the strip offset
/// (0 until the caller knows where the pixels go).
std::vector<TiffEntry> linearRawEntries(int width, int height, size_t pixelBytes,
                                        const std::vector<double>& colorMatrix, int illuminant,
                                        const std::vector<double>& asShotNeutral);
inline constexpr size_t kLinearRawStripOffsetIndex = 8;

/// Bytes an IFD takes at its offset, its out-of-line values included.
size_t tiffIfdSize(const std::vector<TiffEntry>& entries);
/// The IFD written at `offset`, its out-of-line values right after it.
std::vector<uint8_t> tiffIfdBytes(const std::vector<TiffEntry>& entries, size_t offset, uint32_t nextIFD);

}  // namespace tremoline::testing
