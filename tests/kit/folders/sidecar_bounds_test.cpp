// Numbers in sidecars and preview stores that no value holds: the value is left out, the rest read.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kit/sidecars/on1_preview_databases.h"
#include "kit/sidecars/sidecar_definitions.h"
#include "support/kit/folder_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

TEST(SidecarBounds, DxORatingsAnIntCannotHoldGiveNone) {
  tests::TemporaryFolder folder;
  const struct {
    const char* rating;
    std::optional<int> expected;
  } cases[] = {{"4", 4}, {"-1", -1}, {"2.5", 2}, {"-1.5e11", std::nullopt}, {"1e300", std::nullopt}};
  for (const auto& c : cases) {
    const auto path = (folder.path() / "IMG_1.CR2.dop").string();
    testing::writeText(path, std::string("Sidecar = { Source = { Items = { { Uuid = \"D1\", Rating = ") + c.rating +
                                 ", ColorLabel = \"Red\" } } } }");
    const auto versions = readDxOSideCar(path);
    ASSERT_TRUE(versions && versions->size() == 1) << c.rating;
    EXPECT_EQ(versions->front().rating, c.expected) << c.rating;
    EXPECT_EQ(versions->front().label, "Red") << c.rating;
  }
}

TEST(SidecarBounds, ON1PreviewSizesBeyondAnyImageGiveNone) {
  const struct {
    const char* value;
    std::optional<std::int64_t> height;
  } cases[] = {{R"({"exists":true,"dimensions":{"h":1024,"w":1}})", 1024},
               {R"({"exists":true,"dimensions":{"h":1024.7,"w":1}})", 1024},
               {R"({"exists":true,"dimensions":{"h":1e300,"w":1}})", std::nullopt},
               {R"({"exists":true,"dimensions":{"h":-1e19,"w":1}})", std::nullopt}};
  for (const auto& c : cases) {
    const auto record = ON1PreviewDatabases::previewRecordFromValue(c.value);
    ASSERT_TRUE(record) << c.value;
    EXPECT_EQ(record->height, c.height) << c.value;
    EXPECT_EQ(record->width, 1) << c.value;
  }
  for (const char* none : {"", "[1]", R"({"exists":false})", "{\"exists\":true", R"({"exists":"no"})"}) {
    EXPECT_FALSE(ON1PreviewDatabases::previewRecordFromValue(none)) << none;
  }
}

}  // namespace
}  // namespace tremoline::kit
