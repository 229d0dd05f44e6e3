// How the Photos writer grades a version's edits: by the source's kind and what the stack holds.

#include "kit/photos/creator/photos_conversion_quality.h"

#include <gtest/gtest.h>

#include "kit/adjustments/photo_development_adjustment.h"
#include "kit/adjustments/secondary_adjustments.h"

namespace tremoline::kit {
namespace {

// A stack whose parts the grading reads are set by the test.
class GradedStack final : public ImageAdjustmentStack {
 public:
  // Both fields start empty, which stands for a stack without that adjustment. They are public so
  // that a test can change one between two gradings of the same stack.
  std::optional<PhotoDevelopmentAdjustment> develop;
  std::optional<RedEyeDevelopmentAdjustment> redEye;

  std::string debugDescription() const override { return "GradedStack"; }
  std::string description() const override { return "GradedStack"; }
  core::CGSize originalImageSize() const override { return {4000, 3000}; }
  bool originalImageIsRaw() const override { return false; }
  // From here on the answers are fixed at "nothing there": false, zero or nullopt. Only the
  // develop and red-eye getters can vary, so a changed grade comes from those two or from the
  // catalog type passed in.
  bool hasNonSupportedAdjustments() const override { return false; }
  void setHasNonSupportedAdjustments(bool) override {}
  bool hasStandardAdjustmentsAppliedLocally() const override { return false; }
  void setHasStandardAdjustmentsAppliedLocally(bool) override {}
  bool hasNativeAdjustments() const override { return false; }
  bool hasEnabledNativeAdjustments() const override { return false; }
  std::int64_t originalImageRotation() const override { return 0; }
  std::int64_t combinedRotation() const override { return 0; }
  std::optional<CropAdjustment> cropAdjustment() const override { return std::nullopt; }
  std::optional<StraightenAdjustment> straightenAdjustment() const override { return std::nullopt; }
  std::optional<FlipAdjustment> flipAdjustment() const override { return std::nullopt; }
  // Returns a copy of the field as it stands at the call, so an edit made after one grading is
  // seen by the next.
  std::optional<PhotoDevelopmentAdjustment> developAdjustment() const override { return develop; }
  std::optional<RedEyeDevelopmentAdjustment> redEyeAdjustment() const override { return redEye; }
  std::optional<RawDecodeAdjustment> rawDecodeAdjustment() const override { return std::nullopt; }
  std::optional<GradientBasedCorrections> gradientBasedCorrections() const override { return std::nullopt; }
  std::optional<CircularGradientBasedCorrections> circularGradientBasedCorrections() const override {
    return std::nullopt;
  }
  std::optional<PaintBasedCorrections> paintBasedCorrections() const override { return std::nullopt; }
  std::optional<LocalDevelopmentAdjustment> localAdjustment() const override { return std::nullopt; }
  // The stack names no origin; the tests give the source's kind as the second argument of
  // photosConversionQuality.
  DataOrigin origin() const override { return DataOrigin::unspecified; }
};

// A develop adjustment with exposure as its one explicit edit, the base case for a grade of
// approximate.
PhotoDevelopmentAdjustment exposed() {
  PhotoDevelopmentAdjustment develop(CatalogType::lightroom());
  develop.light.exposure = 0.5;
  return develop;
}

TEST(PhotosConversionQuality, GradesBySourceAndEdits) {
  using Q = AdjustmentConversionQuality;
  // With no edits at all the source alone decides: the same stack is exact from Lightroom and
  // original from Photos.
  GradedStack empty;
  EXPECT_EQ(photosConversionQuality(empty, CatalogType::lightroom()), Q::exact);
  EXPECT_EQ(photosConversionQuality(empty, CatalogType::newApplePhotos()), Q::original);

  GradedStack developed;
  developed.develop = exposed();
  // Photos' own edits are not graded group by group.
  EXPECT_EQ(photosConversionQuality(developed, CatalogType::newApplePhotos()), Q::original);
  EXPECT_EQ(photosConversionQuality(developed, CatalogType::lightroom()), Q::approximate);
  // The steps add up on one stack, exposure staying set. Switching curves on without a curve
  // leaves the grade at approximate.
  developed.develop->curves.isEnabled = true;
  EXPECT_EQ(photosConversionQuality(developed, CatalogType::lightroom()), Q::approximate);
  // A default-constructed curve is enough to lower the grade: it is present, and its group is
  // enabled.
  developed.develop->curves.lumaCurve = Curve{};
  EXPECT_EQ(photosConversionQuality(developed, CatalogType::lightroom()), Q::withLosses);

  GradedStack vignetted;
  // Starts again without the exposure edit, so that the vignette alone moves the grade. With an
  // amount of 0 it costs nothing, though the optional is filled.
  vignetted.develop = PhotoDevelopmentAdjustment(CatalogType::lightroom());
  vignetted.develop->vignetting = CreativeVignetting{};
  vignetted.develop->vignetting->amount = 0;
  EXPECT_EQ(photosConversionQuality(vignetted, CatalogType::aperture()), Q::exact);
  // A disabled vignette with an amount is still a loss.
  vignetted.develop->vignetting->amount = -0.01;
  EXPECT_EQ(photosConversionQuality(vignetted, CatalogType::aperture()), Q::withLosses);

  GradedStack redEye;
  // A red-eye adjustment whose spot count is untouched still grades exact; the two spots set below
  // turn it into a loss.
  redEye.redEye = RedEyeDevelopmentAdjustment(CatalogType::aperture());
  EXPECT_EQ(photosConversionQuality(redEye, CatalogType::aperture()), Q::exact);
  redEye.redEye->spotCount = 2;
  EXPECT_EQ(photosConversionQuality(redEye, CatalogType::aperture()), Q::withLosses);
}

}  // namespace
}  // namespace tremoline::kit
