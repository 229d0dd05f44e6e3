// The Capture One application records.

#include "kit/captureone/captureone_app.h"

#include <gtest/gtest.h>

#include "platform/plist/plist.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

TEST(CaptureOneAppTest, GenerationsAndTheirPreferences) {
  const auto& generations = captureOneGenerations();
  ASSERT_EQ(generations.size(), 4u);
  EXPECT_EQ(generations.front()->versionedName(), "Capture One 20");
  EXPECT_EQ(generations.front()->description(), "Capture One v20");
  EXPECT_EQ(generations.back()->bundleIdentifier(), "com.captureone.captureone16");
  EXPECT_EQ(generations.back()->description(), "Capture One ");
  EXPECT_TRUE(generations.back()->isSupportedVersion(SemanticVersion(12, 0, 0)));
  EXPECT_FALSE(generations.back()->isSupportedVersion(SemanticVersion(11, 9, 0)));
  EXPECT_FALSE(generations.back()->isSupportedVersion(std::nullopt));
  // Nothing is installed here: the newest generation stands for the installed one.
  EXPECT_EQ(installedCaptureOneApp()->versionedName(), "Capture One 23");

  tests::TemporaryFolder folder;
  ::setenv("TREMOLINE_MAC_PREFERENCES", folder.path().c_str(), 1);
  EXPECT_FALSE(generations.back()->currentCatalogPaths());
  platform::PlistDict dict;
  dict["openedSessionURLs"] =
      platform::PlistValue(platform::PlistArray{platform::PlistValue("/Users/a/Shoot"), platform::PlistValue("/b")});
  platform::Plist::write(platform::PlistValue(dict), folder.path() / "com.phaseone.captureone16.plist",
                         platform::PlistFormat::binary);
  EXPECT_EQ(generations.back()->currentCatalogPaths(), (std::set<std::string>{"/Users/a/Shoot", "/b"}));
  ::unsetenv("TREMOLINE_MAC_PREFERENCES");
}

}  // namespace
}  // namespace tremoline::kit
