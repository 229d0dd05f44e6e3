/*
 * Checks the fixed answers of the shared legacy Photos app object and how it judges versions on
 * either side of 3.6.0.
 */
#include <gtest/gtest.h>

#include <optional>

#include "kit/legacyphotos/apple_photos_legacy_app.h"

namespace tremoline::kit {
namespace {

TEST(ApplePhotosLegacyApp, FixedAnswersAndVersionTestsAroundTheReferenceVersion) {
  const auto& app = *ApplePhotosLegacyApp::shared();
  EXPECT_EQ(app.name(), "Apple Photos (v4)");
  EXPECT_EQ(app.description(), "Apple Photos (v4)");
  EXPECT_EQ(app.bundleIdentifier(), "com.apple.Photos");
  EXPECT_EQ(app.versionKeyInPList(), VersionKeyInPList::bundleVersion());
  EXPECT_FALSE(app.buildKeyInPList());
  EXPECT_EQ(app.minimumSupportedVersion(), SemanticVersion(4, 0, 0));
  EXPECT_FALSE(app.currentCatalogPaths());

  // Reference means an exact match: 3.6.0 passes and 3.6.1 does not. Supported is a lower bound at
  // 3.6.0, so 3.7.0 and 4.0.0 pass and 3.5.9 fails. A missing version is neither.
  const struct {
    std::optional<SemanticVersion> version;
    bool reference, supported;
  } cases[] = {{SemanticVersion(3, 6, 0), true, true},   {SemanticVersion(3, 6, 1), false, true},
               {SemanticVersion(3, 7, 0), false, true},  {SemanticVersion(4, 0, 0), false, true},
               {SemanticVersion(3, 5, 9), false, false}, {std::nullopt, false, false}};
  for (const auto& c : cases) {
    // Names the failing case in the output, as the loop shares one pair of expectations.
    const auto shown = c.version ? c.version->text() : std::string("none");
    EXPECT_EQ(app.isReferenceVersion(c.version), c.reference) << shown;
    EXPECT_EQ(app.isSupportedVersion(c.version), c.supported) << shown;
  }
}

}  // namespace
}  // namespace tremoline::kit
