// Dates, numbers and sizes from outside data that no value can hold: none is given, nothing overflows.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/util/date_formatter.h"
#include "kit/metadata/iptc.h"
#include "kit/metadata/meta_utilities.h"
#include "kit/metadata/metadata_text_detail.h"
#include "kit/metadata/metadata_types.h"

namespace tremoline::kit {
namespace {

TEST(DecoderBounds, DatesOutsideWhatAMetaDateHoldsGiveNone) {
  for (double seconds : {0.0, -1e9, 9.1e9, -9.1e9, 1.6e9 + 0.25}) {
    EXPECT_TRUE(metaDateHolds(seconds)) << seconds;
    EXPECT_DOUBLE_EQ(metaDateToUnixSeconds(metaDateFromUnixSeconds(seconds)), seconds) << seconds;
  }
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  for (double seconds : {9.3e9, -9.3e9, 1e12, 6.3e15, 1e300, infinity, -infinity, nan}) {
    EXPECT_FALSE(metaDateHolds(seconds)) << seconds;
    // Never an overflow, even when a caller does not ask first.
    (void)metaDateFromUnixSeconds(seconds);
  }
  EXPECT_EQ(metaDateFromUnixSeconds(nan), MetaDate{});
  EXPECT_EQ(metaDateFromUnixSeconds(1e300), metaDateFromUnixSeconds(9.2e9));

  // What a sidecar's date text may say: a year far beyond the range parses in ICU, and gives none.
  const std::string pattern = "yyyy-MM-dd'T'HH:mm:ss.SSSZZZZZ";
  EXPECT_TRUE(metadata_detail::parseDate("2021-01-01T10:00:00.000Z", pattern, std::nullopt));
  for (const char* text : {"3000-01-01T10:00:00.000Z", "200000000-01-01T10:00:00.000Z", "1500-01-01T10:00:00.000Z"}) {
    EXPECT_FALSE(metadata_detail::parseDate(text, pattern, std::nullopt)) << text;
  }

  // A fraction of seconds dozens of digits long (of any script) made ICU's parser divide by zero:
  // it names no date, and a nanosecond fraction still parses.
  EXPECT_TRUE(metadata_detail::parseDate("2021-01-01T10:00:00.123456789Z", pattern, std::nullopt));
  const auto repeated = [](const std::string& digit, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += digit;
    return text;
  };
  for (const auto& fraction : {repeated("0", 40), repeated("1", 35), repeated("\xEF\xBC\x90", 50),
                               repeated("\xD9\xA0", 50), repeated("0", 120)}) {
    const std::string text = "2021-01-01T10:00:00." + fraction + "Z";
    EXPECT_FALSE(metadata_detail::parseDate(text, pattern, std::nullopt)) << text;
    EXPECT_FALSE(core::DateFormatter(pattern, core::TimeZone::gmt()).date(text)) << text;
  }

  // The stored IPTC form refuses such a date with an error naming it.
  for (const char* seconds : {"1e12", "-9.3e9", "1e308"}) {
    const std::string json = std::string(R"({"image": {"dateCreated": )") + seconds + "}}";
    EXPECT_THROW(IPTC::fromJSON(json), IPTCDecodingError) << seconds;
  }
}

std::vector<uint8_t> blobOf(const std::string& text, uint32_t declared) {
  uLongf length = compressBound(text.size());
  std::vector<uint8_t> blob(4 + length);
  blob[0] = declared >> 24;
  blob[1] = (declared >> 16) & 0xFF;
  blob[2] = (declared >> 8) & 0xFF;
  blob[3] = declared & 0xFF;
  EXPECT_EQ(compress(blob.data() + 4, &length, reinterpret_cast<const Bytef*>(text.data()), text.size()), Z_OK);
  blob.resize(4 + length);
  return blob;
}

TEST(DecoderBounds, CompressedBlobsInflateOnlyWhatTheyHoldWithinTheirLimits) {
  const std::string packet = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">" + std::string(3000, ' ') + "</x:xmpmeta>";
  const auto size = static_cast<uint32_t>(packet.size());
  EXPECT_EQ(MetaUtilities::uncompressedBlob(blobOf(packet, size)), std::vector<uint8_t>(packet.begin(), packet.end()));

  struct Bad {
    const char* what;
    std::vector<uint8_t> blob;
  };
  const std::string big(5 * 1024 * 1024, 'x');
  auto truncated = blobOf(packet, size);
  truncated.resize(truncated.size() / 2);
  const Bad bad[] = {
      // Today's limit was 512 MiB, allocated before inflating: a small stream claiming it is refused.
      {"claims 512 MiB", blobOf(packet, 512u * 1024 * 1024)},
      {"claims 4 MiB + 1", blobOf(packet, 4u * 1024 * 1024 + 1)},
      {"claims more than it holds", blobOf(packet, size + 1)},
      {"claims less than it holds", blobOf(packet, size - 1)},
      {"holds more than 4 MiB", blobOf(big, static_cast<uint32_t>(big.size()))},
      {"is cut short", truncated},
  };
  for (const auto& c : bad) EXPECT_THROW(MetaUtilities::uncompressedBlob(c.blob), CompressedBlobError) << c.what;
}

TEST(DecoderBounds, TheBlobsOfARunShareOneBudget) {
  const uint64_t saved = MetaUtilities::remainingInflationBudget();
  EXPECT_GT(saved, 1ULL << 30);
  const std::string packet(10'000, 'p');
  const auto blob = blobOf(packet, static_cast<uint32_t>(packet.size()));
  MetaUtilities::setInflationBudget(25'000);
  EXPECT_EQ(MetaUtilities::uncompressedBlob(blob).size(), packet.size());
  EXPECT_EQ(MetaUtilities::uncompressedBlob(blob).size(), packet.size());
  EXPECT_THROW(MetaUtilities::uncompressedBlob(blob), CompressedBlobError);
  // Spent is spent: the next blob is refused too, and stored text still comes back.
  EXPECT_THROW(MetaUtilities::uncompressedBlob(blob), CompressedBlobError);
  const std::vector<uint8_t> plain(packet.begin(), packet.end());
  EXPECT_EQ(MetaUtilities::uncompressedBlob(plain), plain);
  MetaUtilities::setInflationBudget(saved);
}

}  // namespace
}  // namespace tremoline::kit
