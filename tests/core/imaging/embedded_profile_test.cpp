#include "core/imaging/embedded_profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/imaging/image_source.h"
#include "support/image_fixtures.h"

namespace tremoline::core {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::ImagingTempDir;
using testing::sceneImage;

// One JPEG segment: marker, big-endian length (which counts itself), payload.
Bytes segment(std::uint8_t marker, const std::string& payload) {
  const std::size_t length = payload.size() + 2;
  Bytes out{0xFF, marker, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length & 0xFF)};
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// The segments placed right after the SOI of `jpeg`.
Bytes withSegments(const Bytes& jpeg, const std::vector<Bytes>& segments) {
  Bytes out(jpeg.begin(), jpeg.begin() + 2);
  for (const auto& s : segments) out.insert(out.end(), s.begin(), s.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

// The profile as APP2 segments of at most `chunk` bytes of profile each, numbered as the standard
// splits it.
std::vector<Bytes> iccSegments(const std::vector<std::uint8_t>& icc, std::size_t chunk = 60000) {
  std::vector<Bytes> out;
  const std::size_t count = (icc.size() + chunk - 1) / chunk;
  for (std::size_t i = 0; i < count; ++i) {
    std::string payload("ICC_PROFILE", 12);
    payload += static_cast<char>(i + 1);
    payload += static_cast<char>(count);
    const auto from = icc.begin() + static_cast<std::ptrdiff_t>(i * chunk);
    payload.append(from, from + static_cast<std::ptrdiff_t>(std::min(chunk, icc.size() - i * chunk)));
    out.push_back(segment(0xE2, payload));
  }
  return out;
}

Bytes plainJpeg() {
  // Pixels without a profile of their own: the encoder embeds none.
  const auto scene = sceneImage(24, 16);
  const CGImage plain = CGImage::fromStraightRGBA(24, 16, scene.straightRGBA(), CGColorSpace::deviceRGB());
  return *plain.jpegData(0.9);
}

Bytes pngChunk(const std::string& type, const std::string& data) {
  Bytes out{static_cast<std::uint8_t>(data.size() >> 24), static_cast<std::uint8_t>(data.size() >> 16),
            static_cast<std::uint8_t>(data.size() >> 8), static_cast<std::uint8_t>(data.size())};
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  out.insert(out.end(), 4, 0);  // the walk does not check sums
  return out;
}

Bytes png(const std::vector<Bytes>& chunks) {
  Bytes out{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  for (const auto& c : chunks) out.insert(out.end(), c.begin(), c.end());
  return out;
}

TEST(EmbeddedProfile, TheWalkFindsWhereAProfileMayBe) {
  using Scan = EmbeddedProfileScan;
  const Bytes jpeg = plainJpeg();
  const auto icc = iccSegments(CGColorSpace::adobeRGB1998()->iccData());
  // A thumbnail inside the EXIF block carries its own profile segment, which the decoder skips.
  std::string exifWithThumbnail = "Exif";
  exifWithThumbnail.append(2, '\0');
  const auto inner = withSegments(jpeg, icc);
  exifWithThumbnail.append(inner.begin(), inner.begin() + 200);
  Bytes cutInsideProfile = withSegments(jpeg, icc);
  cutInsideProfile.resize(2 + 4 + 6);  // "ICC_PR"
  const Bytes strayByte = [&] {
    Bytes b = withSegments(jpeg, {segment(0xE0, "JFIF")});
    b.insert(b.begin() + 2 + 8, 0x00);
    return b;
  }();
  const Bytes ihdr = pngChunk("IHDR", std::string(13, '\1'));
  const struct {
    const char* name;
    Bytes head;
    bool whole;
    Scan expected;
  } cases[] = {
      {"jpeg without a profile", jpeg, true, Scan::none},
      {"jpeg with a profile", withSegments(jpeg, icc), true, Scan::unknown},
      {"profile behind other segments", withSegments(jpeg, {segment(0xE1, "Exif"), icc[0]}), true, Scan::unknown},
      {"APP2 of another kind", withSegments(jpeg, {segment(0xE2, "FPXR\0\0")}), true, Scan::none},
      {"profile inside a thumbnail", withSegments(jpeg, {segment(0xE1, exifWithThumbnail)}), true, Scan::none},
      {"fill bytes before a marker", withSegments(jpeg, {Bytes{0xFF, 0xFF}, icc[0]}), true, Scan::unknown},
      {"stray byte between segments", strayByte, true, Scan::unknown},
      {"head ends in a segment", Bytes(jpeg.begin(), jpeg.begin() + 8), false, Scan::needsMore},
      {"file ends before the picture", Bytes(jpeg.begin(), jpeg.begin() + 8), true, Scan::none},
      {"file ends inside a profile segment", cutInsideProfile, true, Scan::unknown},
      {"head ends inside a profile segment", cutInsideProfile, false, Scan::unknown},
      {"png without a profile", png({ihdr, pngChunk("IDAT", "x"), pngChunk("IEND", "")}), true, Scan::none},
      {"png with a profile", png({ihdr, pngChunk("iCCP", "p"), pngChunk("IDAT", "x")}), true, Scan::unknown},
      {"png profile after the picture", png({ihdr, pngChunk("IDAT", "x"), pngChunk("iCCP", "p")}), true, Scan::none},
      {"png head ends before the picture", png({ihdr}), false, Scan::needsMore},
      {"png ends before the picture", png({ihdr}), true, Scan::none},
      {"other kind", Bytes{'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0}, true, Scan::unknown},
      {"too short to tell", Bytes{0x89, 'P'}, false, Scan::needsMore},
      {"empty file", Bytes{}, true, Scan::none},
  };
  for (const auto& c : cases) EXPECT_EQ(scanEmbeddedProfile(c.head, c.whole), c.expected) << c.name;
}

// Wherever the head is taken to show no profile, the probe of the whole file finds no profile name;
// where it has one, the head says only a probe can tell.
TEST(EmbeddedProfile, AgreesWithTheProbeOfTheWholeFile) {
  ImagingTempDir dir;
  const Bytes jpeg = plainJpeg();
  const auto adobe = CGColorSpace::adobeRGB1998()->iccData();
  const auto wide = CGImage::fromStraightRGBA(24, 16, sceneImage(24, 16).straightRGBA(), CGColorSpace::adobeRGB1998());
  // Metadata blocks in front of the profile reach past the first read.
  std::vector<Bytes> longHeader(3, segment(0xE1, "http://ns.adobe.com/xmp/extension/" + std::string(65000, 'x')));
  std::vector<Bytes> longHeaderThenProfile = longHeader;
  for (const auto& s : iccSegments(adobe, 4000)) longHeaderThenProfile.push_back(s);
  const struct {
    const char* name;
    std::optional<Bytes> bytes;
    bool noName;
  } cases[] = {
      {"plain.jpg", jpeg, true},
      {"exif.jpg", testing::withExif(jpeg, 6), true},
      {"profile.jpg", withSegments(jpeg, iccSegments(adobe, 4000)), false},
      {"encoded-wide.jpg", *wide.jpegData(0.9), false},
      {"long-header.jpg", withSegments(jpeg, longHeader), true},
      {"long-header-profile.jpg", withSegments(jpeg, longHeaderThenProfile), false},
      {"cut.jpg", Bytes(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() / 3)), true},
      {"plain.png",
       *CGImage::fromStraightRGBA(24, 16, sceneImage(24, 16).straightRGBA(), CGColorSpace::deviceRGB()).pngData(),
       true},
      {"wide.png", *wide.pngData(), false},
      {"wide.tif", *wide.tiffData(), false},
      {"empty.jpg", Bytes{}, true},
      {"missing.jpg", std::nullopt, true},
  };
  for (const auto& c : cases) {
    const auto path = dir.file(c.name);
    if (c.bytes) testing::writeBytes(path, *c.bytes);
    std::optional<std::string> probed;
    if (const auto source = ImageSource::fromURL(path))
      if (const auto properties = source->properties(0)) probed = properties->profileName();
    EXPECT_EQ(givesNoProfileName(path), c.noName) << c.name;
    if (c.noName) {
      EXPECT_EQ(probed, std::nullopt) << c.name;
    }
  }
  // The profiles above are read by the probe: the cases with one test the fallback, not a file without.
  for (const char* name : {"profile.jpg", "encoded-wide.jpg", "wide.png"}) {
    const auto probed = ImageSource::fromURL(dir.file(name))->properties(0)->profileName();
    ASSERT_TRUE(probed) << name;
    EXPECT_FALSE(probed->empty()) << name;
  }
  EXPECT_TRUE(givesNoProfileName(dir.path().string()));  // a folder gives no source
  EXPECT_FALSE(givesNoProfileName("data:image/jpeg;base64,AAAA"));
}

}  // namespace
}  // namespace tremoline::core
