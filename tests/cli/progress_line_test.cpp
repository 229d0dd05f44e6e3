// The progress line's words: counts beside the percentage, and a time left that never grows while
// the bar stands still.

#include "cli/progress_line.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

namespace tremoline::cli {
namespace {

using std::chrono::seconds;

TEST(ProgressLine, ShowsTheCountOfTheKindThatMovesBesideThePercentage) {
  EXPECT_EQ(
      ProgressLine::text("writing", 0.56, ProgressLine::Count{"masters", 56120, 100000}, seconds(60), seconds(47)),
      "writing \xC2\xB7 masters 56,120/100,000 \xC2\xB7 56% \xC2\xB7 1:00 \xC2\xB7 ETA 0:47");
  EXPECT_EQ(ProgressLine::text("reading", std::nullopt, std::nullopt, seconds(3725), std::nullopt),
            "reading \xC2\xB7 1:02:05");
  EXPECT_EQ(groupedNumber(0), "0");
  EXPECT_EQ(groupedNumber(999), "999");
  EXPECT_EQ(groupedNumber(1000), "1,000");
  EXPECT_EQ(groupedNumber(1234567), "1,234,567");
}

// Within 100 ms only a new phase or a phase's first count is drawn, so a run that ends quickly
// still shows what it counted, and a count that changes its kind is not drawn more often.
TEST(ProgressLine, DrawsANewPhaseOrItsFirstCountAtOnceAndOtherwiseTenTimesASecond) {
  char buffer[4096] = {};
  std::FILE* stream = fmemopen(buffer, sizeof buffer - 1, "w");
  ASSERT_NE(stream, nullptr);
  ProgressLine line(stream, true);
  line.update("reading", std::nullopt);
  line.update("reading", std::nullopt);
  line.update("reading", 0.1, ProgressLine::Count{"masters", 1, 1500});
  line.update("reading", 0.1, ProgressLine::Count{"versions", 1, 1500});
  line.update("writing", 0.2);
  line.update("writing", 0.21, ProgressLine::Count{"masters", 1, 1500});
  line.update("writing", 0.22, ProgressLine::Count{"masters", 2, 1500});
  line.update("writing", 0.5, ProgressLine::Count{"versions", 1, 1500});
  std::fclose(stream);
  const std::string drawn(buffer);
  std::size_t drawings = 0;
  for (auto at = drawn.find("\r\033[K"); at != std::string::npos; at = drawn.find("\r\033[K", at + 1)) ++drawings;
  EXPECT_EQ(drawings, 4u) << drawn;
  EXPECT_NE(drawn.find("reading \xC2\xB7 masters 1/1,500"), std::string::npos) << drawn;
  EXPECT_NE(drawn.find("writing \xC2\xB7 masters 1/1,500"), std::string::npos) << drawn;
  EXPECT_EQ(drawn.find("versions"), std::string::npos) << drawn;
}

TEST(RemainingTime, NeverGrowsWhileTheBarStandsStill) {
  RemainingTime remaining;
  // Too early to tell.
  EXPECT_FALSE(remaining.at(0.01, seconds(2)));
  const auto first = remaining.at(0.56, seconds(60));
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, seconds(47));
  // The bar stands at 56% for 36 s: the time left counts down, it does not grow.
  auto previous = *first;
  for (int s = 61; s <= 96; ++s) {
    const auto now = remaining.at(0.56, seconds(s));
    if (!now) break;
    EXPECT_LE(*now, previous) << s;
    previous = *now;
  }
  EXPECT_EQ(remaining.at(0.56, seconds(96)), seconds(11));
  // Once the bar moves again the pace is taken anew, blended with what was left.
  const auto moved = remaining.at(0.64, seconds(100));
  ASSERT_TRUE(moved);
  EXPECT_GT(*moved, seconds(7));
  EXPECT_LT(*moved, seconds(56));
  // A bar standing longer than the estimate leaves no figure rather than a wrong one.
  EXPECT_FALSE(remaining.at(0.64, seconds(1000)));
  EXPECT_FALSE(remaining.at(1.0, seconds(1001)));
}

}  // namespace
}  // namespace tremoline::cli
