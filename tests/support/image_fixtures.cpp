#include "support/image_fixtures.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "platform/crypto/digest.h"

namespace tremoline::testing {

std::vector<uint8_t> distinctPixels(size_t width, size_t height) {
  std::vector<uint8_t> rgba(width * height * 4);
  for (size_t y = 0; y < height; ++y) {
    for (size_t x = 0; x < width; ++x) {
      uint8_t* p = &rgba[(y * width + x) * 4];
      p[0] = static_cast<uint8_t>(10 + x * 30);
      p[1] = static_cast<uint8_t>(10 + y * 30);
      p[2] = static_cast<uint8_t>(y * width + x);
      p[3] = 255;
    }
  }
  return rgba;
}

core::CGImage distinctImage(size_t width, size_t height) {
  return core::CGImage::fromStraightRGBA(width, height, distinctPixels(width, height), core::CGColorSpace::sRGB(),
                                         core::CGImageAlphaInfo::last);
}

core::CGImage sceneImage(size_t width, size_t height, int variant) {
  std::vector<uint8_t> rgba(width * height * 4);
  for (size_t y = 0; y < height; ++y) {
    for (size_t x = 0; x < width; ++x) {
      const double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
      double r = 255 * u, g = 255 * v, b = 128 + 100 * std::sin(6 * u + 3 * v + variant);
      // A dark disc and a bright bar give the hashes structure to hold on to.
      const double dx = u - (variant == 0 ? 0.3 : 0.7), dy = v - 0.4;
      if (dx * dx + dy * dy < 0.04) r = g = b = 20;
      if (v > 0.7 && v < 0.8 && u > 0.2) r = g = b = 240;
      uint8_t* p = &rgba[(y * width + x) * 4];
      p[0] = static_cast<uint8_t>(std::clamp(r, 0.0, 255.0));
      p[1] = static_cast<uint8_t>(std::clamp(g, 0.0, 255.0));
      p[2] = static_cast<uint8_t>(std::clamp(b, 0.0, 255.0));
      p[3] = 255;
    }
  }
  return core::CGImage::fromStraightRGBA(width, height, rgba, core::CGColorSpace::sRGB(),
                                         core::CGImageAlphaInfo::noneSkipLast);
}

core::CGImage solidImage(size_t width, size_t height, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  std::vector<uint8_t> rgba(width * height * 4);
  for (size_t i = 0; i < width * height; ++i) {
    rgba[i * 4] = r;
    rgba[i * 4 + 1] = g;
    rgba[i * 4 + 2] = b;
    rgba[i * 4 + 3] = a;
  }
  return core::CGImage::fromStraightRGBA(width, height, rgba, core::CGColorSpace::sRGB(), core::CGImageAlphaInfo::last);
}

namespace {

void put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}
void put32be(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}
void entry(std::vector<uint8_t>& out, uint16_t tag, uint16_t type, uint32_t value) {
  put16(out, tag);
  put16(out, type);
  put32(out, 1);
  if (type == 3) {
    put16(out, static_cast<uint16_t>(value));
    put16(out, 0);
  } else {
    put32(out, value);
  }
}

}  // namespace

std::vector<uint8_t> withExif(const std::vector<uint8_t>& jpeg, std::optional<uint16_t> orientation,
                              const std::vector<uint8_t>& thumbnail) {
  return withExifFields(jpeg, ExifFields{orientation, std::nullopt, std::nullopt, thumbnail});
}

std::vector<uint8_t> withExifFields(const std::vector<uint8_t>& jpeg, const ExifFields& f) {
  if (jpeg.size() < 2 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) throw std::invalid_argument("not a JPEG");
  // Little-endian TIFF block: IFD0 (orientation, pointer to the EXIF IFD), the EXIF IFD, IFD1 with the thumbnail.
  const bool camera = f.lightSource || f.whiteBalance;
  const uint16_t n0 = static_cast<uint16_t>((f.orientation ? 1 : 0) + (camera ? 1 : 0));
  const uint16_t nE = static_cast<uint16_t>((f.lightSource ? 1 : 0) + (f.whiteBalance ? 1 : 0));
  const uint32_t size0 = 2 + 12u * n0 + 4;
  const uint32_t exifOffset = 8 + size0;
  const uint32_t sizeE = camera ? 2 + 12u * nE + 4 : 0;
  const uint32_t ifd1Offset = f.thumbnail.empty() ? 0 : exifOffset + sizeE;
  std::vector<uint8_t> tiff = {'I', 'I', 42, 0};
  put32(tiff, 8);
  put16(tiff, n0);
  if (f.orientation) entry(tiff, 0x0112, 3, *f.orientation);
  if (camera) entry(tiff, 0x8769, 4, exifOffset);
  put32(tiff, ifd1Offset);
  if (camera) {
    put16(tiff, nE);
    if (f.lightSource) entry(tiff, 0x9208, 3, *f.lightSource);
    if (f.whiteBalance) entry(tiff, 0xA403, 3, *f.whiteBalance);
    put32(tiff, 0);
  }
  if (!f.thumbnail.empty()) {
    const uint32_t ifd1Size = 2 + 12 * 3 + 4;
    const uint32_t thumbOffset = ifd1Offset + ifd1Size;
    put16(tiff, 3);
    entry(tiff, 0x0103, 3, 6);
    entry(tiff, 0x0201, 4, thumbOffset);
    entry(tiff, 0x0202, 4, static_cast<uint32_t>(f.thumbnail.size()));
    put32(tiff, 0);
    tiff.insert(tiff.end(), f.thumbnail.begin(), f.thumbnail.end());
  }
  std::vector<uint8_t> app1 = {'E', 'x', 'i', 'f', 0, 0};
  app1.insert(app1.end(), tiff.begin(), tiff.end());
  const size_t length = app1.size() + 2;
  if (length > 0xFFFF) throw std::invalid_argument("EXIF block too large");
  std::vector<uint8_t> out = {
      0xFF, 0xD8, 0xFF, 0xE1, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length & 0xFF)};
  out.insert(out.end(), app1.begin(), app1.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

std::vector<uint8_t> withXmp(const std::vector<uint8_t>& jpeg, const std::string& packet) {
  if (jpeg.size() < 2 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) throw std::invalid_argument("not a JPEG");
  static constexpr char kNamespace[] = "http://ns.adobe.com/xap/1.0/";  // its NUL ends it in the segment
  const size_t length = sizeof kNamespace + packet.size() + 2;
  if (length > 0xFFFF) throw std::invalid_argument("XMP packet too large");
  std::vector<uint8_t> out = {
      0xFF, 0xD8, 0xFF, 0xE1, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length & 0xFF)};
  out.reserve(out.size() + length + jpeg.size());
  for (const char c : kNamespace) out.push_back(static_cast<uint8_t>(c));
  for (const char c : packet) out.push_back(static_cast<uint8_t>(c));
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

std::string darktableExportPacket(const std::vector<std::string>& labels, int rating) {
  std::string seq;
  for (const auto& label : labels) seq += "     <rdf:li>" + label + "</rdf:li>\n";
  return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"XMP Core 4.4.0-Exiv2\">\n"
         " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
         "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
         "    xmlns:darktable=\"http://darktable.sf.net/\" xmp:Rating=\"" +
         std::to_string(rating) +
         "\" darktable:xmp_version=\"5\">\n"
         "   <darktable:colorlabels>\n    <rdf:Seq>\n" +
         seq + "    </rdf:Seq>\n   </darktable:colorlabels>\n  </rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n";
}

std::vector<uint8_t> withIptc(const std::vector<uint8_t>& jpeg, const std::vector<IptcDataset>& datasets,
                              IptcDigest digest) {
  if (jpeg.size() < 2 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) throw std::invalid_argument("not a JPEG");
  std::vector<uint8_t> iim;
  for (const auto& d : datasets) {
    if (d.value.size() > 0x7FFF) throw std::invalid_argument("IPTC value too long");
    iim.insert(iim.end(), {0x1C, d.record, d.dataset, static_cast<uint8_t>(d.value.size() >> 8),
                           static_cast<uint8_t>(d.value.size() & 0xFF)});
    iim.insert(iim.end(), d.value.begin(), d.value.end());
  }
  // Image resource block 0x0404 with an empty name, its data padded to an even length.
  std::vector<uint8_t> app13 = {'P', 'h', 'o', 't', 'o', 's', 'h', 'o',  'p',  ' ', '3',
                                '.', '0', 0,   '8', 'B', 'I', 'M', 0x04, 0x04, 0,   0};
  put32be(app13, static_cast<uint32_t>(iim.size()));
  app13.insert(app13.end(), iim.begin(), iim.end());
  if (iim.size() % 2 != 0) app13.push_back(0);
  if (digest != IptcDigest::none) {
    std::vector<uint8_t> digested = iim;
    if (digest == IptcDigest::stale) digested.push_back('!');
    app13.insert(app13.end(), {'8', 'B', 'I', 'M', 0x04, 0x25, 0, 0});
    put32be(app13, 16);
    const auto md5 = platform::Digest::of(platform::DigestAlgorithm::md5, std::span<const uint8_t>(digested));
    app13.insert(app13.end(), md5.begin(), md5.end());
  }
  const size_t length = app13.size() + 2;
  if (length > 0xFFFF) throw std::invalid_argument("IPTC block too large");
  std::vector<uint8_t> out = {
      0xFF, 0xD8, 0xFF, 0xED, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length & 0xFF)};
  out.insert(out.end(), app13.begin(), app13.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

std::vector<uint8_t> latin1IptcJpeg() {
  auto jpeg = solidImage(8, 8, 200, 120, 40).jpegData(0.9);
  if (!jpeg) throw std::runtime_error("cannot encode a JPEG");
  return withIptc(*jpeg, {{2, 0, std::string("\x00\x04", 2)},
                          {2, 5, "Caf\xE9 Z\xFCrich"},
                          {2, 25, "Gar\xE7on"},
                          {2, 25, "plain"},
                          {2, 90, "\xC6r\xF8"},
                          {2, 120, "Caf\xE9 Z\xFCrich \xA9 2021"}});
}

void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

ImagingTempDir::ImagingTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tremoline-imaging-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ImagingTempDir::~ImagingTempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace tremoline::testing
