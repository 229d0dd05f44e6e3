#include "support/kit/engine/thumbnail_fixtures.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "support/image_fixtures.h"

namespace tremoline::kit::testing {

namespace {

struct Entry {
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  std::vector<uint8_t> data;
};

void put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
Entry shorts(uint16_t tag, const std::vector<uint16_t>& values) {
  Entry e{tag, 3, static_cast<uint32_t>(values.size()), {}};
  for (auto v : values) put16(e.data, v);
  return e;
}
Entry longs(uint16_t tag, const std::vector<uint32_t>& values) {
  Entry e{tag, 4, static_cast<uint32_t>(values.size()), {}};
  for (auto v : values) put32(e.data, v);
  return e;
}
Entry ascii(uint16_t tag, const std::string& text) {
  Entry e{tag, 2, static_cast<uint32_t>(text.size() + 1), {}};
  e.data.assign(text.begin(), text.end());
  e.data.push_back(0);
  return e;
}
Entry srationals(uint16_t tag, const std::vector<int32_t>& numerators) {
  Entry e{tag, 10, static_cast<uint32_t>(numerators.size()), {}};
  for (auto n : numerators) {
    put32(e.data, static_cast<uint32_t>(n));
    put32(e.data, 10000);
  }
  return e;
}

std::vector<uint8_t> jpegBytes(const std::string& path, int width, int height) {
  if (!tremoline::testing::sceneImage(width, height).writeJPEG(path, false, false, 0.9)) {
    throw std::runtime_error("cannot write " + path);
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  return bytes;
}

}  // namespace

namespace {

// Bytes of one IFD written at `offset`, its out-of-line values right after it.
size_t ifdSize(const std::vector<Entry>& entries) {
  size_t size = 2 + entries.size() * 12 + 4;
  for (const auto& e : entries) {
    if (e.data.size() > 4) size += e.data.size() + e.data.size() % 2;
  }
  return size;
}

std::vector<uint8_t> ifdBytes(const std::vector<Entry>& entries, size_t offset, uint32_t nextIFD) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> extra;
  const size_t extraOffset = offset + 2 + entries.size() * 12 + 4;
  put16(out, static_cast<uint16_t>(entries.size()));
  for (const auto& e : entries) {
    put16(out, e.tag);
    put16(out, e.type);
    put32(out, e.count);
    if (e.data.size() <= 4) {
      std::vector<uint8_t> inline4 = e.data;
      inline4.resize(4, 0);
      out.insert(out.end(), inline4.begin(), inline4.end());
    } else {
      put32(out, static_cast<uint32_t>(extraOffset + extra.size()));
      extra.insert(extra.end(), e.data.begin(), e.data.end());
      if (extra.size() % 2) extra.push_back(0);
    }
  }
  put32(out, nextIFD);
  out.insert(out.end(), extra.begin(), extra.end());
  return out;
}

}  // namespace

void writeRawWithPreview(const std::string& path, int rawWidth, int rawHeight, int previewWidth, int previewHeight) {
  std::vector<uint8_t> pixels;
  for (int y = 0; y < rawHeight; ++y) {
    for (int x = 0; x < rawWidth; ++x) {
      for (int c = 0; c < 3; ++c) put16(pixels, static_cast<uint16_t>(8000 + 2000 * c + 100 * x + 50 * y));
    }
  }
  auto preview = jpegBytes(path + ".preview.jpg", previewWidth, previewHeight);
  if (preview.size() % 2) preview.push_back(0);
  Entry neutral{50728, 5, 3, {}};
  for (int i = 0; i < 3; ++i) {
    put32(neutral.data, 10000);
    put32(neutral.data, 10000);
  }
  // The raw image in IFD 0, the JPEG preview (old-style JPEG, three samples) in IFD 1.
  std::vector<Entry> raw = {
      longs(254, {0}),
      longs(256, {static_cast<uint32_t>(rawWidth)}),
      longs(257, {static_cast<uint32_t>(rawHeight)}),
      shorts(258, {16, 16, 16}),
      shorts(259, {1}),
      shorts(262, {34892}),
      ascii(271, "Tremoline"),
      ascii(272, "Test Camera"),
      longs(273, {0}),
      shorts(274, {1}),
      shorts(277, {3}),
      longs(278, {static_cast<uint32_t>(rawHeight)}),
      longs(279, {static_cast<uint32_t>(pixels.size())}),
      shorts(284, {1}),
      Entry{50706, 1, 4, {1, 4, 0, 0}},
      ascii(50708, "Tremoline Test Camera"),
      srationals(50721, {10000, 0, 0, 0, 10000, 0, 0, 0, 10000}),
      neutral,
      shorts(50778, {21}),
  };
  std::vector<Entry> thumb = {
      longs(254, {1}),
      longs(256, {static_cast<uint32_t>(previewWidth)}),
      longs(257, {static_cast<uint32_t>(previewHeight)}),
      shorts(258, {8, 8, 8}),
      shorts(259, {6}),
      shorts(262, {6}),
      longs(273, {0}),
      shorts(277, {3}),
      longs(278, {static_cast<uint32_t>(previewHeight)}),
      longs(279, {static_cast<uint32_t>(preview.size())}),
  };
  const size_t rawIFD = 8;
  const size_t stripOffset = rawIFD + ifdSize(raw);
  const size_t previewOffset = stripOffset + pixels.size();
  const size_t thumbIFD = previewOffset + preview.size();
  raw[8] = longs(273, {static_cast<uint32_t>(stripOffset)});
  thumb[6] = longs(273, {static_cast<uint32_t>(previewOffset)});

  std::vector<uint8_t> out{'I', 'I', 42, 0};
  put32(out, static_cast<uint32_t>(rawIFD));
  const auto first = ifdBytes(raw, rawIFD, static_cast<uint32_t>(thumbIFD));
  const auto second = ifdBytes(thumb, thumbIFD, 0);
  out.insert(out.end(), first.begin(), first.end());
  out.insert(out.end(), pixels.begin(), pixels.end());
  out.insert(out.end(), preview.begin(), preview.end());
  out.insert(out.end(), second.begin(), second.end());
  std::ofstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot write " + path);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
}

}  // namespace tremoline::kit::testing
