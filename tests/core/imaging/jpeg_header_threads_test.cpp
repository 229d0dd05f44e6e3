#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/imaging/detail/jpeg_header.h"
#include "support/jpeg_header_builder.h"

namespace tremoline::core::imaging_detail {
namespace {

using testing::JpegFrame;

std::string shape(const std::optional<EncodedImageInfo>& info) {
  if (!info) return "none";
  return info->colorModel + ' ' + std::to_string(info->width) + 'x' + std::to_string(info->height) + " icc " +
         std::to_string(info->icc.size()) + " orientation " + std::to_string(info->orientation.value_or(0));
}

// Readers of masters ask for headers on many threads at once: each thread keeps a decompressor of
// its own, and nothing one thread reads may show in another's (run under ThreadSanitizer as well).
TEST(JpegHeader, HeadersReadOnSeveralThreadsAtOnceAreEachTheirOwn) {
  std::vector<uint8_t> profile(120);
  for (size_t i = 0; i < profile.size(); ++i) profile[i] = static_cast<uint8_t>(i * 7);
  auto truncated = testing::jpegStream({testing::iccChunk(1, 1, profile)});
  truncated.resize(truncated.size() / 2);
  const std::vector<std::vector<uint8_t>> streams = {
      testing::jpegStream({testing::exifSegment({testing::tiffShorts(0x0112, {6})}), testing::iccChunk(1, 1, profile)},
                          JpegFrame{0xC2, 8, 640, 480, {1, 2, 3}, 0x22}),
      testing::jpegStream({}, JpegFrame{0xC0, 8, 20, 10, {1}}),
      truncated,
      testing::jpegStream({testing::adobeSegment(2)}, JpegFrame{0xC0, 8, 9, 7, {1, 2, 3, 4}}),
  };
  std::vector<std::string> expected;
  for (const auto& stream : streams) expected.push_back(shape(jpegHeaderInfo(stream.data(), stream.size())));
  ASSERT_EQ(expected[2], "none");

  constexpr int kThreads = 4, kRounds = 200;
  std::vector<std::vector<std::string>> mismatches(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        // Each thread goes through the streams in its own order.
        const size_t which = static_cast<size_t>(round + t) % streams.size();
        const auto& stream = streams[which];
        const auto got = shape(jpegHeaderInfo(stream.data(), stream.size()));
        if (got != expected[which]) mismatches[t].push_back(got + " instead of " + expected[which]);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(mismatches[t].empty()) << "thread " << t << ": " << mismatches[t][0];
}

}  // namespace
}  // namespace tremoline::core::imaging_detail
