/*
 * Builds TIFF directories in memory, low byte first. The typed helpers turn values into entries
 * holding a count and raw bytes, and tiffIfdBytes lays these out as a directory followed by the
 * values too long to sit inside it. Offsets are absolute, so a caller uses tiffIfdSize to plan
 * positions before writing, and fills in the strip offset once it is known.
 */
#include "support/tiff_builder.h"

#include <cmath>

namespace tremoline::testing {

// 0x1234 becomes the bytes 34 12.
void putTiff16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void putTiff32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

TiffEntry tiffShorts(uint16_t tag, const std::vector<uint16_t>& values) {
  TiffEntry e{tag, 3, static_cast<uint32_t>(values.size()), {}};
  for (auto v : values) putTiff16(e.data, v);
  return e;
}

TiffEntry tiffLongs(uint16_t tag, const std::vector<uint32_t>& values) {
  TiffEntry e{tag, 4, static_cast<uint32_t>(values.size()), {}};
  for (auto v : values) putTiff32(e.data, v);
  return e;
}

TiffEntry tiffAscii(uint16_t tag, const std::string& text) {
  // The count includes the closing zero byte, so "abc" counts 4 and an empty text 1.
  TiffEntry e{tag, 2, static_cast<uint32_t>(text.size() + 1), {}};
  e.data.assign(text.begin(), text.end());
  e.data.push_back(0);
  return e;
}

TiffEntry tiffRationals(uint16_t tag, const std::vector<double>& values, bool isSigned) {
  TiffEntry e{tag, static_cast<uint16_t>(isSigned ? 10 : 5), static_cast<uint32_t>(values.size()), {}};
  for (double v : values) {
    // Rounds to four decimals: -0.5 becomes -5000 over 10000. The cast to unsigned below keeps the
    // two's complement bits, which the signed type reads back as negative. Values beyond about
    // 214748 would not fit the 32-bit numerator.
    auto numerator = static_cast<int32_t>(std::lround(v * 10000));
    putTiff32(e.data, static_cast<uint32_t>(numerator));
    putTiff32(e.data, 10000);
  }
  return e;
}

std::vector<uint8_t> linearRawPixels(int width, int height) {
  std::vector<uint8_t> pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Green (c = 1) at x = 1, y = 2 is 8000 + 2000 + 100 + 100 = 10200. Each pixel takes 6
      // bytes.
      for (int c = 0; c < 3; ++c) putTiff16(pixels, static_cast<uint16_t>(8000 + 2000 * c + 100 * x + 50 * y));
    }
  }
  return pixels;
}

std::vector<TiffEntry> linearRawEntries(int width, int height, size_t pixelBytes,
                                        const std::vector<double>& colorMatrix, int illuminant,
                                        const std::vector<double>& asShotNeutral) {
  // Tags stand in ascending order, as TIFF demands, and tiffIfdBytes does not sort them. An entry
  // added before tag 273 also shifts kLinearRawStripOffsetIndex. The rows per strip equal the
  // height, so all pixels lie in a single strip.
  return {
      tiffLongs(254, {0}),
      tiffLongs(256, {static_cast<uint32_t>(width)}),
      tiffLongs(257, {static_cast<uint32_t>(height)}),
      tiffShorts(258, {16, 16, 16}),
      tiffShorts(259, {1}),
      tiffShorts(262, {34892}),
      tiffAscii(271, "Tremoline"),
      tiffAscii(272, "Test Camera"),
      tiffLongs(273, {0}),  // strip offset: kLinearRawStripOffsetIndex
      tiffShorts(274, {1}),
      tiffShorts(277, {3}),
      tiffLongs(278, {static_cast<uint32_t>(height)}),
      tiffLongs(279, {static_cast<uint32_t>(pixelBytes)}),
      tiffShorts(284, {1}),
      TiffEntry{50706, 1, 4, {1, 4, 0, 0}},
      tiffAscii(50708, "Tremoline Test Camera"),
      tiffRationals(50721, colorMatrix, true),
      tiffRationals(50728, asShotNeutral, false),
      tiffShorts(50778, {static_cast<uint16_t>(illuminant)}),
  };
}

size_t tiffIfdSize(const std::vector<TiffEntry>& entries) {
  // Entry count, 12 bytes per entry, then the next directory's offset. Two entries, one of them
  // with 7 bytes of data, take 2 + 24 + 4 + 8 = 38. The padding must match tiffIfdBytes, or
  // planned offsets miss their data.
  size_t size = 2 + entries.size() * 12 + 4;
  for (const auto& e : entries) {
    if (e.data.size() > 4) size += e.data.size() + e.data.size() % 2;
  }
  return size;
}

std::vector<uint8_t> tiffIfdBytes(const std::vector<TiffEntry>& entries, size_t offset, uint32_t nextIFD) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> extra;
  // Where the long values start, counted from the file's start: at offset 8 with two entries, 8 +
  // 2 + 24 + 4 = 38.
  const size_t extraOffset = offset + 2 + entries.size() * 12 + 4;
  putTiff16(out, static_cast<uint16_t>(entries.size()));
  for (const auto& e : entries) {
    putTiff16(out, e.tag);
    putTiff16(out, e.type);
    putTiff32(out, e.count);
    if (e.data.size() <= 4) {
      std::vector<uint8_t> inline4 = e.data;
      // Short values sit at the front of the four-byte field, with zeros behind.
      inline4.resize(4, 0);
      out.insert(out.end(), inline4.begin(), inline4.end());
    } else {
      putTiff32(out, static_cast<uint32_t>(extraOffset + extra.size()));
      extra.insert(extra.end(), e.data.begin(), e.data.end());
      // Keeps the next value on an even offset, provided the directory itself starts on one.
      if (extra.size() % 2) extra.push_back(0);
    }
  }
  // A nextIFD of 0 ends the chain of directories.
  putTiff32(out, nextIFD);
  out.insert(out.end(), extra.begin(), extra.end());
  return out;
}

}  // namespace tremoline::testing
