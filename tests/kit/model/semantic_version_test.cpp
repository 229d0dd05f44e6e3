/*
 * Checks how versions compare and print, then how a catalog app judges a version by its limits.
 * The ordering cases come first because the app tests rest on them: whether a version is supported
 * depends on where it ranks against the threshold. Parsed texts are compared with the reference
 * constants in between, tying the parser to the same ordering.
 */
#include <gtest/gtest.h>

#include "kit/model/catalog_app.h"
#include "kit/model/parse_version.h"

namespace tremoline::kit {
namespace {

using V = SemanticVersion;

TEST(SemanticVersion, OrderAndEquality) {
  struct Case {
    V lower;
    V higher;
  } ordered[] = {
      {V(5), V(5, 0, 6)},
      {V(16, 0, 0, "99"), V(16, 0, 0, "157")},  // numeric identifiers compare as numbers
      {V(2, 0, 0, "beta"), V(2, 0, 0)},         // a textual pre-release is below its release
      {V(2, 0, 0, "alpha"), V(2, 0, 0, "beta")},
      {V(2, 0, 0, "alpha"), V(2, 0, 0, "alpha.1")},
      // A fourth number (16.0.0.157 arrives as pre-release "157") is a revision above its release.
      {V(16, 0, 0), V(16, 0, 0, "157")},
      {V(3, 5, 0), V(3, 6, 0)},
  };
  // Both directions and inequality are checked for each pair, so an operator that disagrees with
  // the others shows up.
  for (const auto& c : ordered) {
    SCOPED_TRACE(c.lower.text() + " < " + c.higher.text());
    EXPECT_LT(c.lower, c.higher);
    EXPECT_GT(c.higher, c.lower);
    EXPECT_NE(c.lower, c.higher);
  }
  // Missing numbers compare as zero, and the build part takes no part in comparing: builds "a" and
  // "b" are equal, so neither is less.
  EXPECT_EQ(V(5), V(5, 0, 0));
  EXPECT_EQ(V(1, 2, 3, std::nullopt, "a"), V(1, 2, 3, std::nullopt, "b"));
  EXPECT_FALSE(V(1, 2, 3, std::nullopt, "a") < V(1, 2, 3, std::nullopt, "b"));
  EXPECT_EQ(V(14, 4, 0, "135").text(), "14.4.0-135");
  // The text keeps missing numbers missing, giving "1+b7" and not "1.0.0+b7", although both forms
  // would compare equal.
  EXPECT_EQ(V(1, std::nullopt, std::nullopt, std::nullopt, "b7").text(), "1+b7");
}

TEST(SemanticVersion, ApplicationTextsAgainstReferences) {
  auto captureOne = parseVersion("16.0.0.157");
  ASSERT_TRUE(captureOne);
  EXPECT_EQ(*captureOne, supported_versions::captureOne23ReferenceVersion());
  EXPECT_GT(*captureOne, V(16, 0, 0));
}

// Builds an app from its three limits under a fixed name and bundle identifier, so that tests
// differ in versions only.
StandardCatalogApp appWith(V minimum, V threshold, V reference) {
  StandardCatalogApp::Values values;
  values.name = "App";
  values.bundleIdentifier = "com.example.app";
  values.minimum = minimum;
  values.threshold = threshold;
  values.reference = reference;
  return StandardCatalogApp(values);
}

TEST(StandardCatalogApp, ThresholdsAreInclusive) {
  using namespace supported_versions;
  auto captureOne21 =
      appWith(captureOne21MinimumVersion(), captureOne21MinimumVersion(), captureOne21ReferenceVersion());
  EXPECT_TRUE(captureOne21.isSupportedVersion(V(12, 0, 0)));
  EXPECT_TRUE(captureOne21.isSupportedVersion(V(16, 0, 0)));
  EXPECT_FALSE(captureOne21.isSupportedVersion(V(11, 9, 9)));
  EXPECT_FALSE(captureOne21.isSupportedVersion(std::nullopt));
  EXPECT_TRUE(captureOne21.isReferenceVersion(V(14, 4, 0, "135")));
  // 14.4.0 without its fourth number ranks below 14.4.0-135 and does not count as the reference.
  EXPECT_FALSE(captureOne21.isReferenceVersion(V(14, 4, 0)));

  // Minimum and threshold differ here: 3.5.0 lies above the minimum 3.4.2 yet is refused, so the
  // threshold decides support while the minimum is only reported.
  auto aperture = appWith(apertureMinimumVersion(), apertureReferenceVersion(), apertureReferenceVersion());
  EXPECT_FALSE(aperture.isSupportedVersion(V(3, 5, 0)));
  EXPECT_TRUE(aperture.isSupportedVersion(V(3, 6, 0)));
  EXPECT_EQ(aperture.minimumSupportedVersion(), V(3, 4, 2));

  auto photosLegacy = appWith(photosLegacyMinimumVersion(), apertureReferenceVersion(), apertureReferenceVersion());
  EXPECT_TRUE(photosLegacy.isSupportedVersion(V(3, 6, 0)));
}

TEST(StandardCatalogApp, NoApplicationIsInstalledHere) {
  auto app = appWith(V(1), V(1), V(1));
  EXPECT_FALSE(app.isInstalled());
  EXPECT_FALSE(app.isRunning());
  EXPECT_FALSE(app.installedVersion());
}

}  // namespace
}  // namespace tremoline::kit
