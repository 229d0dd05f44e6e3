/*
 * Holds the direct JPEG header reader to the answers of libvips, on streams built segment by
 * segment or encoded from a small scene. The shared check reads the same bytes through
 * jpegHeaderInfo, through libvips and through probe, and compares the last two. One table holds
 * headers the direct reader must accept, another those it must decline, where probe still has to
 * answer as libvips does, even if that is no result. The remaining tests read streams one after
 * another on one thread, where leftover state would show, and take an oriented JPEG through
 * ImageSource. Results are compared as text, and profile bytes separately.
 */
#include "core/imaging/detail/jpeg_header.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/imaging/detail/vips_bridge.h"
#include "core/imaging/image_source.h"
#include "core/imaging/image_utilities.h"
#include "support/image_fixtures.h"
#include "support/jpeg_header_builder.h"

namespace tremoline::core::imaging_detail {
namespace {

using testing::JpegFrame;
using testing::JpegSegment;
using testing::TiffEntry;

// Flattens a result into one line, so that a single comparison covers the fields and a failure
// prints both sides whole. Absent values get marks of their own, "-" for orientation and -1 for
// the loop count, so an absent orientation differs from a stored 0. Of the profile and the delays
// only the size is written.
std::string describe(const std::optional<EncodedImageInfo>& info) {
  if (!info) return "none";
  std::ostringstream out;
  // Seventeen significant digits tell any two different doubles apart, so a resolution that
  // differs only in its last bit still fails the comparison.
  out.precision(17);
  out << info->loader << ' ' << info->typeIdentifier << ' ' << info->width << 'x' << info->height << " bands "
      << info->bands << " bits " << info->bitsPerSample << " alpha " << info->hasAlpha << ' ' << info->colorModel
      << " pages " << info->pageCount << " orientation "
      << (info->orientation ? std::to_string(*info->orientation) : "-") << " res " << info->xResolution << ','
      << info->yResolution << " icc " << info->icc.size() << " loop " << info->loopCount.value_or(-1) << " delays "
      << info->delaysMs.size();
  return out.str();
}

// With readDirectly true the direct reader must give a result; with false it must give none. In
// both cases probe must agree with libvips. Two refusals also agree, since both are described as
// "none", so broken streams can go through the same check.
void expectSameAsLibvips(const std::vector<uint8_t>& bytes, const std::string& name, bool readDirectly) {
  const auto direct = jpegHeaderInfo(bytes.data(), bytes.size());
  // Checked on its own because the comparison below cannot notice it: if the direct reader
  // declined a header it should follow, probe could still match by answering from libvips.
  EXPECT_EQ(direct.has_value(), readDirectly) << name;
  const auto byLibvips = probeByLibvips(bytes.data(), bytes.size());
  const auto probed = probe(bytes.data(), bytes.size());
  EXPECT_EQ(describe(probed), describe(byLibvips)) << name;
  if (probed && byLibvips) {
    // The description holds only the profile's size, so chunks joined in the wrong order would
    // pass it; the bytes themselves are compared here.
    EXPECT_EQ(probed->icc, byLibvips->icc) << name;
  }
}

// Gives a braced list the type of a byte vector, so that character literals and numbers can be
// mixed in a segment's payload.
std::vector<uint8_t> bytes(std::initializer_list<uint8_t> list) { return list; }

struct HeaderCase {
  const char* name;
  std::vector<JpegSegment> segments;
  // A case that names no frame gets the defaults of JpegFrame, so its segments are all that sets
  // it apart.
  JpegFrame frame = {};
};

// Headers the direct reader follows: each must read exactly as libvips reads it.
TEST(JpegHeader, ReadsWhatLibvipsReadsOfEveryHeaderItFollows) {
  // Builds the resolution unit entry; the cases below use 2 for inches, 3 for centimetres, and 1
  // and 9 for no unit and an unknown one.
  const auto inches = [](uint16_t unit) { return testing::tiffShorts(0x0128, {unit}); };
  // The two resolutions differ, 300 across and 150 down, so swapping the axes would show. The last
  // argument is true for signed values, as in the case of -300.
  const auto xres = testing::tiffExactRationals(0x011A, {{300, 1}}, false);
  const auto yres = testing::tiffExactRationals(0x011B, {{150, 1}}, false);
  const auto orientation = [](uint16_t value) { return testing::tiffShorts(0x0112, {value}); };
  std::vector<uint8_t> profile(300);
  // The cast keeps the low byte: i = 37 gives 259, stored as 3. As 7 and 256 share no factor, the
  // pattern repeats only after 256 bytes, so misplaced pieces do not look alike.
  for (size_t i = 0; i < profile.size(); ++i) profile[i] = static_cast<uint8_t>(i * 7);
  // The pieces are 120 and 180 bytes long and begin differently, with 0 and with 72 (120 * 7 =
  // 840, less 3 * 256). Chunks swapped, dropped or repeated therefore change the size or the
  // bytes.
  const std::vector<uint8_t> head(profile.begin(), profile.begin() + 120), tail(profile.begin() + 120, profile.end());

  const std::vector<HeaderCase> cases = {
      {"no markers", {}},
      {"grey", {}, JpegFrame{0xC0, 8, 20, 10, {1}}},
      {"cmyk", {}, JpegFrame{0xC0, 8, 20, 10, {1, 2, 3, 4}}},
      {"adobe cmyk", {testing::adobeSegment(0)}, JpegFrame{0xC0, 8, 20, 10, {1, 2, 3, 4}}},
      {"adobe ycck", {testing::adobeSegment(2)}, JpegFrame{0xC0, 8, 20, 10, {1, 2, 3, 4}}},
      {"adobe rgb", {testing::adobeSegment(0)}, JpegFrame{0xC0, 8, 20, 10, {'R', 'G', 'B'}}},
      {"progressive", {}, JpegFrame{0xC2, 8, 640, 480, {1, 2, 3}, 0x22}},
      {"extended", {}, JpegFrame{0xC1, 8, 65500, 1}},
      {"jfif per inch", {testing::jfifSegment(1, 72, 72)}},
      {"jfif per cm", {testing::jfifSegment(2, 118, 59)}},
      {"jfif no unit", {testing::jfifSegment(0, 300, 300)}},
      {"jfif no unit, wider than high", {testing::jfifSegment(0, 7, 3)}},
      {"jfif no unit, higher than wide", {testing::jfifSegment(0, 10, 256)}},
      {"jfif no unit, no width", {testing::jfifSegment(0, 0, 2561)}},
      {"jfif no unit, no height", {testing::jfifSegment(0, 5, 0)}},
      {"jfif unknown unit", {testing::jfifSegment(7, 300, 300)}},
      {"jfif one by one", {testing::jfifSegment(1, 1, 1)}},
      {"jfif one wide", {testing::jfifSegment(1, 1, 300)}},
      {"two jfif", {testing::jfifSegment(1, 72, 72), testing::jfifSegment(2, 100, 100)}},
      {"exif resolution, inches by default", {testing::exifSegment({xres, yres})}},
      {"exif resolution per inch", {testing::exifSegment({xres, yres, inches(2)})}},
      {"exif resolution per cm", {testing::exifSegment({xres, yres, inches(3)})}},
      {"exif resolution no unit", {testing::exifSegment({xres, yres, inches(1)})}},
      {"exif resolution unknown unit",
       {testing::jfifSegment(1, 72, 72), testing::exifSegment({xres, yres, inches(9)})}},
      {"exif over jfif", {testing::jfifSegment(1, 72, 72), testing::exifSegment({xres, yres})}},
      {"exif x only", {testing::jfifSegment(1, 96, 96), testing::exifSegment({xres})}},
      {"exif zero denominator", {testing::exifSegment({testing::tiffExactRationals(0x011A, {{300, 0}}, false), yres})}},
      {"exif negative", {testing::exifSegment({testing::tiffExactRationals(0x011A, {{-300, 1}}, true), yres})}},
      {"exif two values",
       {testing::exifSegment({testing::tiffExactRationals(0x011A, {{300, 1}, {2, 1}}, false), yres})}},
      {"orientation 0", {testing::exifSegment({orientation(0)})}},
      {"orientation 1", {testing::exifSegment({orientation(1)})}},
      {"orientation 6", {testing::exifSegment({orientation(6)})}},
      {"orientation 8", {testing::exifSegment({orientation(8)})}},
      {"orientation 9", {testing::exifSegment({orientation(9)})}},
      {"orientation long", {testing::exifSegment({testing::tiffLongs(0x0112, {3})})}},
      {"orientation two values", {testing::exifSegment({testing::tiffShorts(0x0112, {5, 2})})}},
      {"orientation text", {testing::exifSegment({testing::tiffAscii(0x0112, "7")})}},
      {"orientation text of a number", {testing::exifSegment({testing::tiffAscii(0x0112, "12")})}},
      {"orientation byte", {testing::exifSegment({TiffEntry{0x0112, 1, 1, {4, 0, 0, 0}}})}},
      {"orientation rational", {testing::exifSegment({testing::tiffExactRationals(0x0112, {{2, 1}}, false)})}},
      {"orientation signed rational", {testing::exifSegment({testing::tiffExactRationals(0x0112, {{3, 1}}, true)})}},
      {"orientation many values", {testing::exifSegment({testing::tiffShorts(0x0112, std::vector<uint16_t>(12, 6))})}},
      {"exif without orientation", {testing::exifSegment({xres, yres, inches(2)})}},
      {"empty exif", {testing::exifSegment({})}},
      {"two exif blocks", {testing::exifSegment({orientation(3)}), testing::exifSegment({orientation(6)})}},
      {"exif not first", {JpegSegment{0xE1, bytes({'h', 't', 't', 'p', ':'})}, testing::exifSegment({orientation(5)})}},
      {"exif damaged", {JpegSegment{0xE1, bytes({'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0xFF, 0xFF})}}},
      {"icc one chunk", {testing::iccChunk(1, 1, profile)}},
      {"icc two chunks", {testing::iccChunk(1, 2, head), testing::iccChunk(2, 2, tail)}},
      {"icc out of order", {testing::iccChunk(2, 2, tail), testing::iccChunk(1, 2, head)}},
      {"icc with a gap", {testing::iccChunk(1, 3, head), testing::iccChunk(3, 3, tail)}},
      {"icc numbered 0", {testing::iccChunk(0, 1, profile)}},
      {"icc repeated", {testing::iccChunk(1, 1, head), testing::iccChunk(1, 1, tail)}},
      {"comment and others", {JpegSegment{0xFE, bytes({'h', 'i'})}, JpegSegment{0xED, bytes({'P', 'h', 'o'})}}},
  };
  // The true is part of the test: agreeing with libvips is not enough, the direct reader must have
  // followed the header itself.
  for (const auto& c : cases) expectSameAsLibvips(testing::jpegStream(c.segments, c.frame), c.name, true);

  // Restart intervals, fill bytes before a marker, and streams an encoder wrote.
  auto restart = testing::jpegStream({JpegSegment{0xDD, bytes({0, 4})}});
  expectSameAsLibvips(restart, "restart interval", true);
  // The scan names components 1 and 3 only, keeping the frame's order; a scan may leave components
  // out and still be followed.
  expectSameAsLibvips(testing::jpegStream({}, JpegFrame{}, {1, 3}), "scan of some components", true);
  auto filled = testing::jpegStream({testing::jfifSegment(1, 72, 72)});
  // Offset 2 is just past the two-byte start marker, so the extra 0xFF bytes stand directly before
  // the marker of the first segment.
  filled.insert(filled.begin() + 2, {0xFF, 0xFF});
  expectSameAsLibvips(filled, "fill bytes", true);
  // An APP1 whose length counts nothing: libjpeg steps over its length and reads on.
  auto hollow = testing::jpegStream({testing::exifSegment({testing::tiffShorts(0x0112, {6})})});
  // The inserted marker carries a length of 0, less than the two bytes the length field itself
  // takes. The real Exif segment follows it, so a reader that lost its place here would miss
  // orientation 6.
  hollow.insert(hollow.begin() + 2, {0xFF, 0xE1, 0x00, 0x00});
  expectSameAsLibvips(hollow, "empty APP1 length", true);
  const auto encoded = testing::sceneImage(40, 30).data(uti::jpeg, 0.9);
  // Stops the test on a failed encoding, since the optional is dereferenced next.
  ASSERT_TRUE(encoded.has_value());
  expectSameAsLibvips(*encoded, "encoded", true);
  expectSameAsLibvips(testing::withExif(*encoded, 6), "encoded with orientation", true);
  const auto withProfile = CGImage(testing::sceneImage(24, 16)).data(uti::jpeg, 0.8);
  ASSERT_TRUE(withProfile.has_value());
  expectSameAsLibvips(*withProfile, "encoded again", true);
}

// Anything the direct reader does not follow goes to libvips, which answers as before.
TEST(JpegHeader, LeavesToLibvipsWhatItDoesNotFollow) {
  // Most frames here depart from the defaults in one respect: JpegFrame{0xC3} sets just the first
  // field and leaves the rest as they are. When adding a case, keep the remainder of the stream
  // well formed, or the refusal may come from something else.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> cases = {
      {"lossless", testing::jpegStream({}, JpegFrame{0xC3})},
      {"arithmetic", testing::jpegStream({}, JpegFrame{0xC9})},
      {"twelve bits", testing::jpegStream({}, JpegFrame{0xC0, 12})},
      {"two components", testing::jpegStream({}, JpegFrame{0xC0, 8, 16, 12, {1, 2}})},
      {"five components", testing::jpegStream({}, JpegFrame{0xC0, 8, 16, 12, {1, 2, 3, 4, 5}})},
      {"zero width", testing::jpegStream({}, JpegFrame{0xC0, 8, 0, 12})},
      {"too wide", testing::jpegStream({}, JpegFrame{0xC0, 8, 65501, 12})},
      {"repeated ids", testing::jpegStream({}, JpegFrame{0xC0, 8, 16, 12, {1, 1, 3}})},
      {"sampling 5", testing::jpegStream({}, JpegFrame{0xC0, 8, 16, 12, {1, 2, 3}, 0x51})},
      {"unknown scan component", testing::jpegStream({}, JpegFrame{}, {1, 9})},
      {"repeated scan component", testing::jpegStream({}, JpegFrame{}, {1, 1})},
      // libjpeg refuses some scans out of the frame's order: all are left to it.
      {"scan out of the frame's order", testing::jpegStream({}, JpegFrame{}, {1, 3, 2})},
      {"scan beginning out of the frame's order", testing::jpegStream({}, JpegFrame{}, {2, 1, 3})},
      {"bad restart length", testing::jpegStream({JpegSegment{0xDD, bytes({0, 4, 0})}})},
      {"arithmetic tables", testing::jpegStream({JpegSegment{0xCC, bytes({0x00, 0x10})}})},
      {"quantisation index", testing::jpegStream({JpegSegment{0xDB, std::vector<uint8_t>(65, 4)}})},
      {"short quantisation", testing::jpegStream({JpegSegment{0xDB, std::vector<uint8_t>(30, 0)}})},
      {"huffman index", testing::jpegStream({JpegSegment{0xC4, [] {
                                                             // One byte for the table's class and index, sixteen
                                                             // counts and one value make 18. With t[1] = 1
                                                             // announcing a single code the length adds up, so it
                                                             // is the index in t[0] that has the table refused.
                                                             std::vector<uint8_t> t(18, 0);
                                                             t[0] = 0x24;
                                                             t[1] = 1;
                                                             return t;
                                                           }()}})},
      {"end before scan", bytes({0xFF, 0xD8, 0xFF, 0xD9})},
      {"only start", bytes({0xFF, 0xD8})},
      {"not jpeg", bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})},
  };
  auto garbage = testing::jpegStream({});
  // Neither byte is 0xFF, so after the start marker the reader meets data where a marker should
  // begin.
  garbage.insert(garbage.begin() + 2, {0x12, 0x34});
  cases.emplace_back("bytes before a marker", garbage);
  auto truncated = testing::jpegStream({testing::jfifSegment(1, 72, 72)});
  // The cut is a fixed offset and has to fall after the JFIF segment and before the scan; it
  // depends on the layout jpegStream writes.
  truncated.resize(40);
  cases.emplace_back("truncated in the tables", truncated);
  auto cut = testing::jpegStream({});
  // Counted from the end, so it depends on how much jpegStream writes from the scan header on. If
  // that grew, 12 bytes might no longer reach the header, and the direct reader could accept the
  // stream.
  cut.resize(cut.size() - 12);
  cases.emplace_back("truncated in the scan header", cut);
  auto overlong = testing::jpegStream({testing::iccChunk(1, 1, std::vector<uint8_t>(40, 9))});
  // Bytes 2 and 3 are the profile segment's marker and 4 and 5 its length, high byte first.
  // Setting the high byte to 0x7F claims at least 32512 bytes (0x7F00), while the profile holds
  // 40.
  overlong[4] = 0x7F;
  cases.emplace_back("profile segment running past the end", overlong);
  // Where libvips cannot read the stream either, both answers are "none", and that counts as
  // agreement.
  for (const auto& [name, data] : cases) expectSameAsLibvips(data, name, false);
}

// One decompressor serves every header of a thread: nothing of one stream, read or refused, may reach
// the next.
TEST(JpegHeader, EachHeaderReadsOnlyItsOwnStream) {
  std::vector<uint8_t> profile(200);
  for (size_t i = 0; i < profile.size(); ++i) profile[i] = static_cast<uint8_t>(i * 3);
  const auto orientation = testing::tiffShorts(0x0112, {6});
  auto truncated = testing::jpegStream({testing::iccChunk(1, 1, profile)});
  // Half the stream ends inside or soon after the profile, so the reader gives up with a header
  // partly read.
  truncated.resize(truncated.size() / 2);
  auto damaged = testing::jpegStream({testing::jfifSegment(1, 300, 300)});
  damaged.insert(damaged.begin() + 2, {0x12, 0x34});
  struct Step {
    const char* name;
    std::vector<uint8_t> data;
    bool readDirectly;
  };
  // The order carries the test. A stream rich in metadata comes before a plain one, which must
  // show no profile, orientation or density of it; each refused stream is followed by a readable
  // one, so state left by an abandoned read would surface there. The component count and size
  // change as well.
  const std::vector<Step> sequence = {
      {"profile, orientation and density",
       testing::jpegStream({testing::jfifSegment(2, 118, 118), testing::exifSegment({orientation}),
                            testing::iccChunk(1, 2, profile), testing::iccChunk(2, 2, profile)},
                           JpegFrame{0xC2, 8, 640, 480, {1, 2, 3}, 0x22}),
       true},
      {"plain after it", testing::jpegStream({}), true},
      {"truncated", truncated, false},
      {"grey after a refusal", testing::jpegStream({}, JpegFrame{0xC0, 8, 20, 10, {1}}), true},
      {"damaged", damaged, false},
      {"cmyk after damage", testing::jpegStream({testing::adobeSegment(2)}, JpegFrame{0xC0, 8, 9, 7, {1, 2, 3, 4}}),
       true},
      {"arithmetic", testing::jpegStream({}, JpegFrame{0xC9}), false},
      {"plain again", testing::jpegStream({}), true},
  };
  // The second round makes the first step follow the last, and reads each stream again after all
  // the others have gone through the same thread's decompressor.
  for (int round = 0; round < 2; ++round) {
    for (const auto& step : sequence) {
      const auto direct = jpegHeaderInfo(step.data.data(), step.data.size());
      // Fatal, because a step that goes the wrong way leaves the following ones without the
      // history they are meant to test.
      ASSERT_EQ(direct.has_value(), step.readDirectly) << step.name;
      // Refused streams have no result to compare; they are here for what they might leave behind
      // for the next step.
      if (!direct) continue;
      const auto byLibvips = probeByLibvips(step.data.data(), step.data.size());
      // The direct result itself is compared here, not the answer of probe, so a value carried
      // over from an earlier stream cannot be hidden by a fallback.
      EXPECT_EQ(describe(direct), describe(byLibvips)) << step.name;
      EXPECT_EQ(direct->icc, byLibvips->icc) << step.name;
    }
  }
}

// The image source of a JPEG file gives the properties it gave when libvips read every header.
TEST(JpegHeader, ImagePropertiesOfAJpegFileStayAsLibvipsGaveThem) {
  const auto encoded = testing::sceneImage(40, 30).data(uti::jpeg, 0.9);
  ASSERT_TRUE(encoded.has_value());
  // Orientation 8 turns the picture by a quarter, which would swap 40 and 30 if it were applied;
  // the sizes checked below depend on that.
  auto stream = testing::withExif(*encoded, 8);
  const auto direct = jpegHeaderInfo(stream.data(), stream.size());
  // Makes sure the direct reader follows this stream; otherwise the test would say nothing about
  // properties obtained with its help.
  ASSERT_TRUE(direct.has_value());
  EXPECT_EQ(direct->orientation, 8);
  auto source = ImageSource::fromData(stream);
  ASSERT_TRUE(source.has_value());
  EXPECT_EQ(source->typeIdentifier(), std::string(uti::jpeg));
  const auto properties = source->properties(0);
  ASSERT_TRUE(properties.has_value());
  // The properties give the size as stored, 40 by 30, and not the upright 30 by 40.
  EXPECT_EQ(properties->pixelWidth(), 40);
  EXPECT_EQ(properties->pixelHeight(), 30);
  const auto decoded = source->cgImage(0);
  ASSERT_TRUE(decoded.has_value());
  // The decoded image also keeps the stored width: cgImage leaves the orientation unapplied.
  EXPECT_EQ(decoded->width(), 40u);
}

}  // namespace
}  // namespace tremoline::core::imaging_detail
