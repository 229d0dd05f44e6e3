/*
 * Builds a two-image TIFF byte by byte: header, first IFD, raw pixels, JPEG preview, second IFD.
 * All offsets are worked out from the part sizes before anything is written, so the parts must be
 * appended in just that order.
 */
#include "support/kit/engine/thumbnail_fixtures.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "support/image_fixtures.h"
#include "support/tiff_builder.h"

namespace tremoline::kit::testing {

namespace {

std::vector<uint8_t> jpegBytes(const std::string& path, int width, int height) {
  if (!tremoline::testing::sceneImage(width, height).writeJPEG(path, false, false, 0.9)) {
    throw std::runtime_error("cannot write " + path);
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The file is only a stop on the way to the bytes, so anything already at this path is
  // overwritten and then lost.
  std::remove(path.c_str());
  return bytes;
}

}  // namespace

void writeRawWithPreview(const std::string& path, int rawWidth, int rawHeight, int previewWidth, int previewHeight) {
  using namespace tremoline::testing;
  const auto pixels = linearRawPixels(rawWidth, rawHeight);
  auto preview = jpegBytes(path + ".preview.jpg", previewWidth, previewHeight);
  // TIFF wants an IFD on an even offset, and the second IFD follows the preview; 1001 bytes become
  // 1002. The added byte counts in the strip length below.
  if (preview.size() % 2) preview.push_back(0);
  // The raw image in IFD 0, the JPEG preview (old-style JPEG, three samples) in IFD 1.
  auto raw = linearRawEntries(rawWidth, rawHeight, pixels.size(), {1, 0, 0, 0, 1, 0, 0, 0, 1}, 21, {1, 1, 1});
  std::vector<TiffEntry> thumb = {
      tiffLongs(254, {1}),
      tiffLongs(256, {static_cast<uint32_t>(previewWidth)}),
      tiffLongs(257, {static_cast<uint32_t>(previewHeight)}),
      tiffShorts(258, {8, 8, 8}),
      tiffShorts(259, {6}),
      tiffShorts(262, {6}),
      tiffLongs(273, {0}),
      tiffShorts(277, {3}),
      tiffLongs(278, {static_cast<uint32_t>(previewHeight)}),
      tiffLongs(279, {static_cast<uint32_t>(preview.size())}),
  };
  // The first IFD starts right after the 8-byte header. With the strip at 300, 3000 bytes of
  // pixels and a preview of 1002, the preview starts at 3300 and the second IFD at 4302.
  const size_t rawIFD = 8;
  const size_t stripOffset = rawIFD + tiffIfdSize(raw);
  const size_t previewOffset = stripOffset + pixels.size();
  const size_t thumbIFD = previewOffset + preview.size();
  raw[kLinearRawStripOffsetIndex] = tiffLongs(273, {static_cast<uint32_t>(stripOffset)});
  // Index 6 is the entry with tag 273 in the list above, so an entry added before it moves the
  // index. The placeholder was needed because the offsets depend on the size of the first IFD.
  thumb[6] = tiffLongs(273, {static_cast<uint32_t>(previewOffset)});

  std::vector<uint8_t> out{'I', 'I', 42, 0};
  putTiff32(out, static_cast<uint32_t>(rawIFD));
  // The last argument chains the IFDs: the first points to the second, and 0 ends the chain.
  const auto first = tiffIfdBytes(raw, rawIFD, static_cast<uint32_t>(thumbIFD));
  const auto second = tiffIfdBytes(thumb, thumbIFD, 0);
  out.insert(out.end(), first.begin(), first.end());
  out.insert(out.end(), pixels.begin(), pixels.end());
  out.insert(out.end(), preview.begin(), preview.end());
  out.insert(out.end(), second.begin(), second.end());
  std::ofstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot write " + path);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
}

}  // namespace tremoline::kit::testing
