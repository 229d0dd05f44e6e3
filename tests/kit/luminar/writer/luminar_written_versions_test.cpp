// The record of the versions a Luminar run planned answers as a map of them would, however many
// versions it holds and in whatever order they came: the collections after the last part find
// each version's master and image in it alone.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "kit/luminar/tasks/luminar_written_versions.h"

namespace tremoline::kit {
namespace {

// Lightroom's upper-case uuids, Photos' lower-case ones and a text that is no uuid at all.
std::string uuidText(std::uint32_t n, int form) {
  char text[40];
  std::snprintf(text, sizeof text, form == 0 ? "%08X-1A2B-4C3D-8E4F-%012X" : "%08x-1a2b-4c3d-8e4f-%012x", n * 2654435761u,
                n);
  return form == 2 ? "copy " + std::to_string(n) : text;
}

struct Expected {
  std::string master;
  bool migrated = false;
  std::int64_t image = 0;
};

TEST(LuminarWrittenVersions, AnswersAsAMapOfThePlannedVersionsWouldInEveryOrder) {
  for (const std::uint32_t count : {1u, 7u, 4099u}) {
    SCOPED_TRACE("versions: " + std::to_string(count));
    std::mt19937 random(count);
    std::vector<std::uint32_t> order(count);
    for (std::uint32_t i = 0; i < count; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), random);
    LuminarWrittenVersions written;
    written.reserve(count / 2);
    std::map<std::string, Expected> expected;
    std::int64_t nextImage = 1;
    for (std::size_t i = 0; i < order.size(); ++i) {
      const auto version = uuidText(order[i], static_cast<int>(order[i] % 3));
      // A master's versions come one after the other: three to a master.
      const auto master = uuidText(1000000 + static_cast<std::uint32_t>(i / 3), 0);
      written.add(version, master);
      expected.try_emplace(version, Expected{master});
      // Noted again, even under another master, a version keeps what it was noted with first.
      if (i % 5 == 0) written.add(version, uuidText(2000000, 0));
      if (i % 4 == 0) {
        written.setImage(version, master, nextImage);
        expected[version].image = nextImage++;
      }
      if (i % 7 == 0) {
        written.setMigrated(version);
        expected[version].migrated = true;
      }
      // A wrong master sets no image.
      if (i % 6 == 0) written.setImage(version, uuidText(3000000, 0), 999999);
    }
    for (const auto& [version, is] : expected) {
      ASSERT_EQ(written.masterOf(version), is.master) << version;
      EXPECT_EQ(written.isMigrated(version), is.migrated) << version;
      const auto image = written.imageOf(version, is.master);
      EXPECT_EQ(image, is.image == 0 ? std::nullopt : std::optional<std::int64_t>(is.image)) << version;
      EXPECT_EQ(written.imageOf(version, uuidText(3000000, 0)), std::nullopt) << version;
    }
    for (const auto& unknown : {uuidText(count + 5, 0), uuidText(count + 5, 1), std::string("never planned")}) {
      EXPECT_EQ(written.masterOf(unknown), std::nullopt);
      EXPECT_EQ(written.isMigrated(unknown), std::nullopt);
      written.setMigrated(unknown);
      EXPECT_EQ(written.isMigrated(unknown), std::nullopt);
    }
  }
}

}  // namespace
}  // namespace tremoline::kit
