/*
 * Checks that the colour profile of an image can be read from the first bytes of its file, with
 * the same result as opening the whole image. The helpers put JPEG segments and PNG chunks
 * together by hand, so that sections can be reordered, dropped, cut or damaged at known offsets.
 * One test feeds such bytes to scanEmbeddedProfile and compares the verdict and the assembled
 * profile. The other writes files, asks profileNameFromHead for the name and compares it with the
 * one from ImageSource, or expects no answer where the head alone does not settle it.
 */
#include "core/imaging/embedded_profile.h"

#include <gtest/gtest.h>

#include <algorithm>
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
  // segment(0xE0, "JFIF") has a length of 6 and comes out as 8 bytes: FF E0 00 06 and the four
  // letters. The field has 16 bits, so a payload may have at most 65533 bytes.
  const std::size_t length = payload.size() + 2;
  Bytes out{0xFF, marker, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length & 0xFF)};
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// The segments placed right after the SOI of `jpeg`.
Bytes withSegments(const Bytes& jpeg, const std::vector<Bytes>& segments) {
  // `jpeg` must begin with the two bytes of its SOI marker; they stay in front and the rest
  // follows the new segments.
  Bytes out(jpeg.begin(), jpeg.begin() + 2);
  for (const auto& s : segments) out.insert(out.end(), s.begin(), s.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

// The profile as APP2 segments of at most `chunk` bytes of profile each, numbered as the standard
// splits it.
std::vector<Bytes> iccSegments(const std::vector<std::uint8_t>& icc, std::size_t chunk = 60000) {
  std::vector<Bytes> out;
  // Rounded up: 500 bytes in chunks of 200 give 3 sections of 200, 200 and 100. The count is
  // written into one byte, so it must not exceed 255.
  const std::size_t count = (icc.size() + chunk - 1) / chunk;
  for (std::size_t i = 0; i < count; ++i) {
    // Twelve bytes: the eleven letters and the zero that ends the literal, which belongs to the
    // signature.
    std::string payload("ICC_PROFILE", 12);
    // Sections are numbered from 1, each followed by the total.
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
  // The big-endian length counts the data alone, not the type or the checksum.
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

// The bytes with the first marker `from` turned into `to` and the byte `offset` after it set to `value`.
Bytes altered(Bytes jpeg, std::uint8_t from, std::uint8_t to, std::size_t offset = 0, int value = -1) {
  // Starts behind the SOI and compares raw byte pairs, not segments, so the marker must not turn
  // up earlier inside a payload. `offset` counts from the 0xFF: 4 is the first payload byte, after
  // marker and length. A negative `value` changes the marker only, and without a match the bytes
  // come back as they were.
  for (std::size_t i = 2; i + 1 < jpeg.size(); ++i) {
    if (jpeg[i] != 0xFF || jpeg[i + 1] != from) continue;
    jpeg[i + 1] = to;
    if (value >= 0) jpeg[i + offset] = static_cast<std::uint8_t>(value);
    break;
  }
  return jpeg;
}

TEST(EmbeddedProfile, TheWalkFindsTheProfileAsTheDecoderAssemblesIt) {
  using Scan = EmbeddedProfileScan;
  const Bytes jpeg = plainJpeg();
  const auto adobe = CGColorSpace::adobeRGB1998()->iccData();
  const auto icc = iccSegments(adobe);
  // A third plus one byte makes three sections with the last a little shorter: 600 bytes would
  // split into 201, 201 and 198.
  const auto three = iccSegments(adobe, adobe.size() / 3 + 1);
  ASSERT_EQ(three.size(), 3u);
  // What is expected when section 2 is missing: the assembly stops at the gap and keeps section 1
  // alone.
  const Bytes firstThird(adobe.begin(), adobe.begin() + static_cast<std::ptrdiff_t>(adobe.size() / 3 + 1));
  // A thumbnail inside the EXIF block carries its own profile segment, which the decoder skips.
  std::string exifWithThumbnail = "Exif";
  exifWithThumbnail.append(2, '\0');
  const auto inner = withSegments(jpeg, icc);
  // SOI, segment header, signature and numbering take 20 bytes, so 200 bytes reach well into the
  // inner profile. A search for the signature alone would find it here.
  exifWithThumbnail.append(inner.begin(), inner.begin() + 200);
  Bytes cutInsideProfile = withSegments(jpeg, icc);
  // SOI, then marker and length, then six letters of the signature. As a whole file this is
  // unknown, as a mere head it needs more.
  cutInsideProfile.resize(2 + 4 + 6);  // "ICC_PR"
  const Bytes strayByte = [&] {
    Bytes b = withSegments(jpeg, {segment(0xE0, "JFIF")});
    // Past the SOI and the 8 bytes of the JFIF segment, so the zero lands exactly where the next
    // marker should start.
    b.insert(b.begin() + 2 + 8, 0x00);
    return b;
  }();
  const Bytes numberedZero = [&] {
    auto s = icc[0];
    // Four bytes of segment header and twelve of signature come before the section number.
    s[4 + 12] = 0;
    return s;
  }();
  const Bytes ihdr = pngChunk("IHDR", std::string(13, '\1'));
  // `whole` says that `head` is the entire file, and it can turn the verdict: the first 8 bytes of
  // the JPEG give needsMore as a head but none as a complete file.
  const struct {
    const char* name;
    Bytes head;
    bool whole;
    Scan expected;
    Bytes profile;
  } cases[] = {
      {"jpeg without a profile", jpeg, true, Scan::none, {}},
      {"jpeg with a profile", withSegments(jpeg, icc), true, Scan::found, adobe},
      {"profile behind other segments", withSegments(jpeg, {segment(0xE1, "Exif"), icc[0]}), true, Scan::found, adobe},
      {"sections out of order", withSegments(jpeg, {three[2], three[0], three[1]}), true, Scan::found, adobe},
      {"a gap in the numbering", withSegments(jpeg, {three[0], three[2]}), true, Scan::found, firstThird},
      {"the last of a number wins", withSegments(jpeg, {three[1], three[0], three[1], three[2]}), true, Scan::found,
       adobe},
      {"a section numbered 0", withSegments(jpeg, {numberedZero}), true, Scan::none, {}},
      {"APP2 of another kind", withSegments(jpeg, {segment(0xE2, std::string("FPXR\0\0", 6))}), true, Scan::none, {}},
      {"profile inside a thumbnail", withSegments(jpeg, {segment(0xE1, exifWithThumbnail)}), true, Scan::none, {}},
      {"fill bytes before a marker", withSegments(jpeg, {Bytes{0xFF, 0xFF}, icc[0]}), true, Scan::found, adobe},
      {"stray byte between segments", strayByte, true, Scan::unknown, {}},
      {"arithmetic coding", altered(withSegments(jpeg, icc), 0xC0, 0xC9), true, Scan::unknown, {}},
      {"12-bit samples", altered(withSegments(jpeg, icc), 0xC0, 0xC0, 4, 12), true, Scan::unknown, {}},
      {"a quantisation table numbered 5", altered(withSegments(jpeg, icc), 0xDB, 0xDB, 4, 5), true, Scan::unknown, {}},
      {"a Huffman table numbered 5", altered(withSegments(jpeg, icc), 0xC4, 0xC4, 4, 5), true, Scan::unknown, {}},
      {"head ends in a segment", Bytes(jpeg.begin(), jpeg.begin() + 8), false, Scan::needsMore, {}},
      {"file ends before the picture", Bytes(jpeg.begin(), jpeg.begin() + 8), true, Scan::none, {}},
      {"file ends inside a profile segment", cutInsideProfile, true, Scan::unknown, {}},
      {"head ends inside a profile segment", cutInsideProfile, false, Scan::needsMore, {}},
      {"png without a profile", png({ihdr, pngChunk("IDAT", "x"), pngChunk("IEND", "")}), true, Scan::none, {}},
      {"png with a profile", png({ihdr, pngChunk("iCCP", "p"), pngChunk("IDAT", "x")}), true, Scan::unknown, {}},
      {"png profile after the picture",
       png({ihdr, pngChunk("IDAT", "x"), pngChunk("iCCP", "p")}),
       true,
       Scan::none,
       {}},
      {"png head ends before the picture", png({ihdr}), false, Scan::needsMore, {}},
      {"png ends before the picture", png({ihdr}), true, Scan::none, {}},
      {"other kind", Bytes{'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0}, true, Scan::unknown, {}},
      {"too short to tell", Bytes{0x89, 'P'}, false, Scan::needsMore, {}},
      {"empty file", Bytes{}, true, Scan::none, {}},
  };
  for (const auto& c : cases) {
    const auto scan = scanEmbeddedProfile(c.head, c.whole);
    EXPECT_EQ(scan.scan, c.expected) << c.name;
    // Compared in every row: unless the verdict is found, no profile bytes may be handed out.
    EXPECT_EQ(scan.icc, c.profile) << c.name;
  }
}

// Wherever the head gives an answer, it is the probe's of the whole file; the cases the walk leaves
// to the probe say so.
TEST(EmbeddedProfile, NamesWhatTheProbeOfTheWholeFileNames) {
  ImagingTempDir dir;
  const Bytes jpeg = plainJpeg();
  const auto adobe = CGColorSpace::adobeRGB1998()->iccData();
  // The same pixels, but in Adobe RGB, so the encoders have a profile to embed.
  const auto wide = CGImage::fromStraightRGBA(24, 16, sceneImage(24, 16).straightRGBA(), CGColorSpace::adobeRGB1998());
  // Metadata blocks in front of the profile reach past the first read.
  std::vector<Bytes> longHeader(3, segment(0xE1, "http://ns.adobe.com/xmp/extension/" + std::string(65000, 'x')));
  std::vector<Bytes> longHeaderThenProfile = longHeader;
  // Three blocks of over 65000 bytes put the first of these sections more than 195000 bytes into
  // the file.
  for (const auto& s : iccSegments(adobe, 4000)) longHeaderThenProfile.push_back(s);
  auto chunks = iccSegments(adobe, 200);
  // The last section now comes first in the file, so only the numbering can restore the order.
  std::reverse(chunks.begin(), chunks.end());
  // As long as a real profile but without its structure. The head must still answer, and say
  // whatever the probe says.
  Bytes garbled(adobe.size(), 0x5A);
  // Without `bytes` no file is written. `answered` is false where the head has to leave the name
  // to the probe.
  const struct {
    const char* name;
    std::optional<Bytes> bytes;
    bool answered;
  } cases[] = {
      {"plain.jpg", jpeg, true},
      {"exif.jpg", testing::withExif(jpeg, 6), true},
      {"profile.jpg", withSegments(jpeg, iccSegments(adobe, 4000)), true},
      {"reversed-sections.jpg", withSegments(jpeg, chunks), true},
      {"garbled-profile.jpg", withSegments(jpeg, iccSegments(garbled)), true},
      {"encoded-wide.jpg", *wide.jpegData(0.9), true},
      {"encoded-srgb.jpg", *sceneImage(24, 16).jpegData(0.9), true},
      // As the stand-in masters of the benchmarks are: an EXIF block in front of the encoder's segments.
      {"exif-srgb.jpg", testing::withExif(*sceneImage(24, 16).jpegData(0.9), 1), true},
      {"long-header.jpg", withSegments(jpeg, longHeader), true},
      {"long-header-profile.jpg", withSegments(jpeg, longHeaderThenProfile), true},
      {"arithmetic.jpg", altered(*wide.jpegData(0.9), 0xC0, 0xC9), false},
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
    // Stays empty when there is no source, no properties or no profile name; the comparison does
    // not tell these apart.
    std::optional<std::string> probed;
    if (const auto source = ImageSource::fromURL(path))
      if (const auto properties = source->properties(0)) probed = properties->profileName();
    // Two optionals, one in the other: the outer is empty when the head could not tell, the inner
    // when it could and there is no profile name.
    const auto fromHead = profileNameFromHead(path);
    EXPECT_EQ(fromHead.has_value(), c.answered) << c.name;
    if (fromHead) {
      EXPECT_EQ(*fromHead, probed) << c.name;
    }
  }
  // The named cases are named: they test the assembly, not files without a profile.
  for (const char* name : {"profile.jpg", "reversed-sections.jpg", "encoded-wide.jpg", "encoded-srgb.jpg",
                           "exif-srgb.jpg", "long-header-profile.jpg"}) {
    // Reads the files the loop above wrote, so it must come after it and while `dir` still exists.
    const auto fromHead = profileNameFromHead(dir.file(name));
    ASSERT_TRUE(fromHead && *fromHead) << name;
    EXPECT_FALSE((*fromHead)->empty()) << name;
  }
  const auto folder = profileNameFromHead(dir.path().string());  // no source is made of a folder
  ASSERT_TRUE(folder);
  EXPECT_EQ(*folder, std::nullopt);
  // Here the outer optional is empty: a data URL is not answered from the head at all.
  EXPECT_EQ(profileNameFromHead("data:image/jpeg;base64,AAAA"), std::nullopt);
}

}  // namespace
}  // namespace tremoline::core
