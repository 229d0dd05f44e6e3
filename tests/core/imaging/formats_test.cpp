/*
 * Encodes, decodes and probes small images in several formats and checks type, size, pixels and
 * errors. A parameterised test takes each encodable format through a round trip, while PDF,
 * damaged JPEGs and text measuring have tests of their own. One more test compares the project's
 * choice of loader with that of libvips for the same bytes.
 */
#include <gtest/gtest.h>
#include <vips/vips.h>

#include <string>
#include <utility>
#include <vector>

#include "core/imaging/detail/vips_bridge.h"
#include "core/imaging/image_source.h"
#include "core/imaging/image_utilities.h"
#include "support/image_fixtures.h"

namespace tremoline::core {
namespace {

// Pixels are compared only where `lossless` is set; the other formats are held to type and
// dimensions.
struct FormatCase {
  std::string_view type;
  bool lossless;
};

class FormatTable : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatTable, EncodesAndDecodesThroughTheImageSource) {
  const auto c = GetParam();
  const CGImage image = testing::sceneImage(48, 32);
  auto bytes = image.data(c.type, 0.9);
  // A missing encoder is excused for HEIC alone; for the other types it fails the test.
  if (!bytes && c.type == uti::heic) GTEST_SKIP() << "no HEIF encoder installed";
  ASSERT_TRUE(bytes.has_value()) << c.type;
  auto source = ImageSource::fromData(*bytes);
  ASSERT_TRUE(source.has_value());
  EXPECT_EQ(source->typeIdentifier(), std::string(c.type));
  EXPECT_EQ(source->status(), 0);
  auto decoded = source->cgImage(0);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->width(), 48u);
  EXPECT_EQ(decoded->height(), 32u);
  if (c.lossless) {
    EXPECT_EQ(decoded->straightRGBA(), image.straightRGBA());
  }
}

INSTANTIATE_TEST_SUITE_P(Types, FormatTable,
                         ::testing::Values(FormatCase{uti::png, true}, FormatCase{uti::tiff, true},
                                           FormatCase{uti::jpeg, false}, FormatCase{uti::webp, false},
                                           FormatCase{uti::gif, false}, FormatCase{uti::heic, false}),
                         // "public.png" gives "png".
                         [](const auto& info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so the dots have to go. A type without a dot would stay whole,
                           // since npos + 1 is 0.
                           return std::string(info.param.type.substr(info.param.type.rfind('.') + 1));
                         });

// A one-page PDF whose page is a filled red rectangle of 100 x 50 points.
std::vector<uint8_t> redPDF() {
  // Length 25 counts the drawing commands with their newline and has to change with them. There is
  // no cross-reference table, so a reader must find the objects by scanning.
  const std::string text =
      "%PDF-1.4\n"
      "1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
      "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
      "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 50]/Contents 4 0 R>>endobj\n"
      "4 0 obj<</Length 25>>stream\n1 0 0 rg 0 0 100 50 re f\nendstream endobj\n"
      "trailer<</Root 1 0 R>>\n%%EOF\n";
  return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(Formats, PDFPagesDecodeAndTakeTheThumbnailPath) {
  testing::ImagingTempDir dir;
  // The upper-case ending is deliberate input: the type must be recognised all the same.
  testing::writeBytes(dir.path() / "page.PDF", redPDF());
  auto source = ImageSource::fromURL(dir.file("page.PDF"));
  ASSERT_TRUE(source.has_value());
  EXPECT_EQ(source->typeIdentifier(), "com.adobe.pdf");
  auto page = source->cgImage(0);
  ASSERT_TRUE(page.has_value());
  // One pixel per point when no size is asked for.
  EXPECT_EQ(page->width(), 100u);
  EXPECT_EQ(page->straightRGBA()[0], 255);
  EXPECT_EQ(page->straightRGBA()[1], 0);
  // The limit applies to the longer side: 100 x 50 scaled by 0.4 is 40 x 20.
  const CGImage small = ImageUtilities::downscaledImage(dir.file("page.PDF"), ResizeMethod::vImage, true, 40);
  EXPECT_EQ(small.width(), 40u);
  EXPECT_EQ(small.height(), 20u);
}

TEST(Formats, TruncatedAndCorruptDataFailCleanly) {
  const auto jpeg = *testing::sceneImage(64, 64).jpegData(0.9);
  auto truncated = ImageSource::fromData(std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 200));
  ASSERT_TRUE(truncated.has_value());
  (void)truncated->cgImage(0);  // may or may not decode a partial image, must not crash
  // A JPEG start, an APP0 segment with nothing in it (its length of 2 counts only itself) and
  // three bytes that are no marker. That is enough for a source to be made, but there is no
  // picture to decode.
  std::vector<uint8_t> corrupt = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x02, 0x12, 0x34, 0x56};
  auto broken = ImageSource::fromData(corrupt);
  ASSERT_TRUE(broken.has_value());
  EXPECT_FALSE(broken->cgImage(0).has_value());
  ASSERT_TRUE(broken->error().has_value());
  EXPECT_EQ(broken->error()->status(), -4);
  // The same bytes fail in two ways: asking for the size gives an empty optional, asking for a
  // thumbnail throws.
  EXPECT_FALSE(ImageUtilities::imageSize(std::optional(corrupt)).has_value());
  EXPECT_THROW(ImageUtilities::thumbnail(corrupt, true, 100), CGImageResizeError);
}

// The loader is found without asking libvips to sort its loaders each time: the answer must stay
// its own for every kind of bytes, those no loader takes and a raw's TIFF header included.
TEST(Formats, TheLoaderFoundIsTheOneLibvipsFinds) {
  const CGImage image = testing::sceneImage(24, 16);
  std::vector<std::pair<std::string, std::vector<uint8_t>>> cases;
  for (const auto type : {uti::png, uti::tiff, uti::jpeg, uti::webp, uti::gif, uti::heic}) {
    // A format without an installed encoder is left out instead of failing the test.
    if (auto bytes = image.data(type, 0.9)) cases.emplace_back(std::string(type), std::move(*bytes));
  }
  cases.emplace_back("jpeg with exif", testing::withExif(*image.jpegData(0.9), 6));
  cases.emplace_back("pdf", redPDF());
  cases.emplace_back("svg", std::vector<uint8_t>{'<', 's', 'v', 'g', ' ', '/', '>'});
  cases.emplace_back("tiff header of a raw", std::vector<uint8_t>{'I', 'I', '*', 0, 8, 0, 0, 0, 0, 0, 0, 0});
  cases.emplace_back("jpeg start only", std::vector<uint8_t>{0xFF, 0xD8});
  cases.emplace_back("text", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'});
  cases.emplace_back("one byte", std::vector<uint8_t>{0});
  // Has to come before the loop, which calls a libvips function directly.
  ImageSource::fromData(cases.front().second)->count();  // libvips started
  for (const auto& [name, bytes] : cases) {
    const char* ours = imaging_detail::findBufferLoader(bytes.data(), bytes.size());
    const char* theirs = vips_foreign_find_load_buffer(bytes.data(), bytes.size());
    // A search that finds nothing leaves a message in libvips's error buffer, which would
    // otherwise pile up for later calls.
    vips_error_clear();
    // Null means that no loader takes the bytes. It is turned into "none" because a std::string
    // must not be built from a null pointer.
    EXPECT_EQ(ours ? std::string(ours) : "none", theirs ? std::string(theirs) : "none") << name;
  }
}

}  // namespace
}  // namespace tremoline::core

namespace tremoline::core {
namespace {

TEST(Formats, TextSizesGrowWithTheText) {
  auto short_ = textSize("ab", "DejaVu Sans", 20);
  auto long_ = textSize("abcdef", "DejaVu Sans", 20);
  ASSERT_TRUE(short_ && long_);
  EXPECT_GT(long_->width, short_->width);
  // Same font, same size and one line each, so only the width may differ.
  EXPECT_EQ(long_->height, short_->height);
  // A size below zero gives no measurement at all, not a zero one.
  EXPECT_FALSE(textSize("ab", "DejaVu Sans", -1).has_value());
}

}  // namespace
}  // namespace tremoline::core
