/*
 * Runs parseVersion over a table of application version texts, comparing each field, then over
 * texts it must refuse. Left-out numbers read as zero, and what follows the numbers becomes the
 * pre-release.
 */
#include "kit/model/parse_version.h"

#include <gtest/gtest.h>

namespace tremoline::kit {
namespace {

TEST(ParseVersionTest, ApplicationVersionTexts) {
  struct Case {
    const char* text;
    int major, minor, patch;
    std::optional<std::string> prerelease;
  };
  // A number too large for int stops at the largest one: 99999999999.1 gives major 2147483647 and
  // still keeps minor 1.
  const std::vector<Case> cases = {
      {"16.1.2", 16, 1, 2, std::nullopt},
      {"2021", 2021, 0, 0, std::nullopt},
      {"1.2", 1, 2, 0, std::nullopt},
      {"1.2.3-beta.1", 1, 2, 3, "beta.1"},
      {"1.2.3.4", 1, 2, 3, "4"},
      {"16.0.0.157", 16, 0, 0, "157"},
      {"1.beta", 1, 0, 0, "beta"},
      {" 7.0", 7, 0, 0, std::nullopt},
      {"2-rc1", 2, 0, 0, "rc1"},
      {"3.1.", 3, 1, 0, std::nullopt},
      {"99999999999.1", 2147483647, 1, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto version = parseVersion(c.text);
    ASSERT_TRUE(version.has_value());
    EXPECT_EQ(version->major, c.major);
    EXPECT_EQ(version->minor, c.minor);
    EXPECT_EQ(version->patch, c.patch);
    EXPECT_EQ(version->prerelease, c.prerelease);
    EXPECT_FALSE(version->build.has_value());
  }
  // Without a leading number there is no version; " 7.0" may start with a space, but " " holds
  // nothing after it.
  for (const char* text : {"", "v1.2", "beta", " ", ".5"}) {
    EXPECT_FALSE(parseVersion(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace tremoline::kit
