#include "support/jpeg_header_builder.h"

#include <cstring>
#include <string>

namespace tremoline::testing {

namespace {

void putSegment(std::vector<uint8_t>& out, uint8_t marker, const std::vector<uint8_t>& body) {
  const size_t length = body.size() + 2;
  out.insert(out.end(), {0xFF, marker, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length & 0xFF)});
  out.insert(out.end(), body.begin(), body.end());
}

std::vector<uint8_t> bytesOf(const char* text, size_t length) {
  return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(text), reinterpret_cast<const uint8_t*>(text) + length);
}

}  // namespace

std::vector<uint8_t> jpegStream(const std::vector<JpegSegment>& segments, const JpegFrame& frame,
                                const std::vector<uint8_t>& scanIds) {
  std::vector<uint8_t> out = {0xFF, 0xD8};
  for (const auto& segment : segments) putSegment(out, segment.marker, segment.body);
  std::vector<uint8_t> quant(1 + 64, 1);
  quant[0] = 0x00;
  putSegment(out, 0xDB, quant);
  std::vector<uint8_t> sof = {frame.precision,
                              static_cast<uint8_t>(frame.height >> 8),
                              static_cast<uint8_t>(frame.height & 0xFF),
                              static_cast<uint8_t>(frame.width >> 8),
                              static_cast<uint8_t>(frame.width & 0xFF),
                              static_cast<uint8_t>(frame.ids.size())};
  for (const uint8_t id : frame.ids) sof.insert(sof.end(), {id, frame.sampling, 0});
  putSegment(out, frame.marker, sof);
  // One code of one bit for the DC table 0 and the AC table 0.
  for (const uint8_t index : {uint8_t{0x00}, uint8_t{0x10}}) {
    std::vector<uint8_t> huffman(1 + 16 + 1, 0);
    huffman[0] = index;
    huffman[1] = 1;
    putSegment(out, 0xC4, huffman);
  }
  const auto& ids = scanIds.empty() ? frame.ids : scanIds;
  std::vector<uint8_t> sos = {static_cast<uint8_t>(ids.size())};
  for (const uint8_t id : ids) sos.insert(sos.end(), {id, 0x00});
  sos.insert(sos.end(), {0, 63, 0});
  putSegment(out, 0xDA, sos);
  out.insert(out.end(), {0x00, 0x00, 0x00, 0x00, 0xFF, 0xD9});
  return out;
}

JpegSegment jfifSegment(uint8_t unit, uint16_t x, uint16_t y) {
  auto body = bytesOf("JFIF\0", 5);
  body.insert(body.end(), {1, 2, unit, static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(x & 0xFF),
                           static_cast<uint8_t>(y >> 8), static_cast<uint8_t>(y & 0xFF), 0, 0});
  return {0xE0, body};
}

JpegSegment adobeSegment(uint8_t transform) {
  auto body = bytesOf("Adobe", 5);
  body.insert(body.end(), {0, 100, 0, 0, 0, 0, transform});
  return {0xEE, body};
}

JpegSegment exifSegment(const std::vector<TiffEntry>& ifd0) {
  auto body = bytesOf("Exif\0\0", 6);
  std::vector<uint8_t> tiff = {'I', 'I', 42, 0};
  putTiff32(tiff, 8);
  const auto ifd = tiffIfdBytes(ifd0, 8, 0);
  tiff.insert(tiff.end(), ifd.begin(), ifd.end());
  body.insert(body.end(), tiff.begin(), tiff.end());
  return {0xE1, body};
}

JpegSegment iccChunk(uint8_t sequence, uint8_t count, const std::vector<uint8_t>& bytes) {
  auto body = bytesOf("ICC_PROFILE\0", 12);
  body.push_back(sequence);
  body.push_back(count);
  body.insert(body.end(), bytes.begin(), bytes.end());
  return {0xE2, body};
}

TiffEntry tiffExactRationals(uint16_t tag, const std::vector<std::pair<int64_t, int64_t>>& values, bool isSigned) {
  TiffEntry e{tag, static_cast<uint16_t>(isSigned ? 10 : 5), static_cast<uint32_t>(values.size()), {}};
  for (const auto& [numerator, denominator] : values) {
    putTiff32(e.data, static_cast<uint32_t>(numerator));
    putTiff32(e.data, static_cast<uint32_t>(denominator));
  }
  return e;
}

}  // namespace tremoline::testing
