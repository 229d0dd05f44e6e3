// The fast thumbnail path of the thumbnail helper.

#include "kit/conversion/thumbnail_helper.h"

#include <gtest/gtest.h>

#include "support/image_fixtures.h"
#include "support/kit/engine/blank_definitions.h"
#include "support/kit/engine/engine_fake_reader.h"
#include "support/kit/engine/engine_fixtures.h"

namespace tremoline::kit {
namespace {

// A version whose own preview files are the given paths.
class PreviewVersion final : public testing::BlankVersion {
 public:
  // Either path may be nullopt, meaning the version has no such file. Both parameters have the
  // same type, so swapped arguments still compile.
  PreviewVersion(std::optional<std::string> preview, std::optional<std::string> thumbnail)
      : preview_(std::move(preview)), thumbnail_(std::move(thumbnail)) {}
  std::string uuid() const override { return "V"; }
  std::string masterUuid() const override { return "M"; }
  std::optional<std::string> thumbnailPath() const override { return thumbnail_; }
  std::optional<std::string> previewPath() const override { return preview_; }

 private:
  std::optional<std::string> preview_;
  std::optional<std::string> thumbnail_;
};

TEST(ThumbnailHelper, FileThumbnailsRespectMinimumAndMaximum) {
  testing::TempFolder folder;
  const auto path = (folder / "big.png").string();
  ASSERT_TRUE(tremoline::testing::sceneImage(600, 400).writePNG(path, true));
  ThumbnailHelper helper;
  // The maximum comes before the minimum in this call. The longer side, 600, passes the minimum of
  // 64 and is then brought down to the maximum of 256.
  auto scaled = helper.fastThumbnailImage(path, 256.0, std::nullopt, 64);
  ASSERT_TRUE(scaled);
  auto image = scaled->image();
  ASSERT_TRUE(image);
  EXPECT_EQ(std::max(image->width(), image->height()), 256u);
  EXPECT_EQ(scaled->fidelity(), VersionThumbnail::Fidelity::high);
  EXPECT_EQ(scaled->origin(), VersionThumbnail::Origin::preview(PreviewQuality::unknown));
  // The longer side of 600 is below the minimum of 1000, so the result is empty; the image is not
  // enlarged to reach it.
  EXPECT_FALSE(helper.fastThumbnailImage(path, std::nullopt, std::nullopt, 1000));
  EXPECT_FALSE(helper.fastThumbnailImage((folder / "none.png").string(), 256.0, std::nullopt, 16));
  const auto whole = helper.fastThumbnailImage(path, std::nullopt, std::nullopt, 16);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->image()->width(), 600u);

  // Nothing in this test creates the "out" folder, so success here relies on writeOrCopy making
  // the missing parent folder.
  EXPECT_TRUE(whole->writeOrCopy((folder / "out" / "t.png").string(), core::ImageWriteFormat::png, 0.8, false));
  VersionThumbnail byFile(path, VersionThumbnail::Fidelity::high,
                          VersionThumbnail::Origin::of(VersionThumbnail::Origin::Kind::file));
  // The last argument asks for a link instead of a copy, which the symlink check below confirms.
  EXPECT_TRUE(byFile.writeOrCopy((folder / "link.png").string(), core::ImageWriteFormat::png, 0.8, true));
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.png"));
  // This must follow the linking call: link.png now exists and points at the source itself. The
  // call reports that it wrote nothing by returning false, without throwing.
  EXPECT_FALSE(byFile.writeOrCopy((folder / "link.png").string(), core::ImageWriteFormat::png, 0.8, false));
}

TEST(ThumbnailHelper, VersionFallsBackOnItsOwnPreviewFiles) {
  testing::TempFolder folder;
  const auto thumb = (folder / "thumb.png").string();
  ASSERT_TRUE(tremoline::testing::sceneImage(200, 100).writePNG(thumb, true));
  ThumbnailHelper helper;
  testing::FakeReader reader(testing::makeFakeCatalog(1));
  // With no preview path, a width of 200 can only come from thumb.png, which lies within the size
  // limits and so keeps its own size.
  PreviewVersion version(std::nullopt, thumb);
  const auto t = helper.fastThumbnailImage(version, &reader, core::ThumbnailsSize::mini, core::ThumbnailsSize::huge);
  EXPECT_EQ(t.image()->width(), 200u);
  PreviewVersion none(std::nullopt, std::nullopt);
  // The version overload returns a plain thumbnail, not an optional, so having no source has to
  // surface as an exception. FAIL covers the case where nothing is thrown.
  try {
    helper.fastThumbnailImage(none, nullptr, core::ThumbnailsSize::mini, std::nullopt);
    FAIL();
  } catch (const ThumbnailHelperError& e) {
    EXPECT_EQ(e.which(), ThumbnailHelperError::Case::cannotAccessPreview);
  }
  // Two similar origins stay distinct: 104 is a preview whose quality is embedded, while 2 is the
  // separate embeddedPreview kind.
  EXPECT_EQ(VersionThumbnail::Origin::fromIntValue(104), VersionThumbnail::Origin::preview(PreviewQuality::embedded));
  EXPECT_EQ(VersionThumbnail::Origin::fromIntValue(2).kind, VersionThumbnail::Origin::Kind::embeddedPreview);
  EXPECT_EQ(VersionThumbnail::Origin::fromIntValue(99), VersionThumbnail::Origin::preview(PreviewQuality::unknown));
  EXPECT_EQ(VersionThumbnail::Origin::of(VersionThumbnail::Origin::Kind::master).intValue(), 0);
}

}  // namespace
}  // namespace tremoline::kit
