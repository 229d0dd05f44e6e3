/*
 * Checks what a master works out from image files on disk: its best thumbnail and its pixel size.
 * Each test gets two fresh JPEGs of different sizes, a preview of 300 by 200 and a master of 40 by
 * 30, so the result tells which file was used.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "support/image_fixtures.h"
#include "support/kit/engine/engine_fake_reader.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

class MasterFileValues : public ::testing::Test {
 protected:
  void SetUp() override {
    preview_ = (folder_.path() / "preview.jpg").string();
    master_ = (folder_.path() / "master.jpg").string();
    tremoline::testing::writeBytes(preview_, *tremoline::testing::solidImage(300, 200, 10, 20, 30).jpegData(0.8));
    tremoline::testing::writeBytes(master_, *tremoline::testing::solidImage(40, 30, 10, 20, 30).jpegData(0.8));
  }
  kit::testing::FakeMaster master(std::optional<std::string> previewPath) const {
    return kit::testing::FakeMaster(
        kit::testing::FakeMasterRow{"m1", "master.jpg", master_, std::nullopt, std::nullopt, std::move(previewPath)});
  }

  tests::TemporaryFolder folder_;
  std::string preview_;
  std::string master_;
};

TEST_F(MasterFileValues, BestThumbnailTakesTheFirstLargeEnoughCandidate) {
  auto withPreview = master(preview_);
  // The preview's longer side of 300 pixels passes 256 but not 1024, and the master's 40 passes
  // neither. A preview whose file is missing is no candidate even at index 0.
  auto found = withPreview.bestThumbnail(3);  // at least 256 pixels
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->path, preview_);
  EXPECT_NE(found->source, nullptr);
  EXPECT_FALSE(withPreview.bestThumbnail(5).has_value());  // 1024 pixels: nothing that large
  EXPECT_FALSE(master((folder_.path() / "missing.jpg").string()).bestThumbnail(0).has_value());
}

TEST_F(MasterFileValues, ResolvedPixelSizeFallsBackOnTheFile) {
  // No preview is given here, so 40 by 30 can only come from the master's own file.
  auto size = master(std::nullopt).resolvedPixelSize();
  ASSERT_TRUE(size.has_value());
  EXPECT_DOUBLE_EQ(size->width, 40);
  EXPECT_DOUBLE_EQ(size->height, 30);
  EXPECT_EQ(master(std::nullopt).resolvedPixelHeight(), 30);
  EXPECT_FALSE(master(std::nullopt).whiteBalanceMultipliers().has_value());  // no measured temperature
}

}  // namespace
}  // namespace tremoline::kit
