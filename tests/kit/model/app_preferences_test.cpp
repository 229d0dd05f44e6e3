/*
 * Checks how a catalog application finds its current catalogs in a preferences plist, and what
 * happens when that plist is absent or unreadable. The fixture points an environment variable at a
 * temporary folder, write() puts a plist there under the bundle identifier, and app() builds an
 * application that looks up one key. The folder must be redirected before preferences are read,
 * which SetUp() ensures.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "kit/model/catalog_app.h"
#include "platform/apps/app_locator.h"
#include "platform/plist/plist.h"
#include "support/kit/kit_log_lines.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

class Preferences : public ::testing::Test {
 protected:
  // The variable is process-wide. folder_ is built before SetUp() and destroyed after TearDown(),
  // so the variable is unset before the folder object goes.
  void SetUp() override { ::setenv("TREMOLINE_MAC_PREFERENCES", folder_.path().c_str(), 1); }
  void TearDown() override { ::unsetenv("TREMOLINE_MAC_PREFERENCES"); }
  void write(const std::string& bundle, platform::PlistFormat format) {
    platform::PlistDict dict;
    dict["LibraryPath"] = platform::PlistValue("/Volumes/Disk/Aperture Library.aplibrary");
    dict["openedSessionURLs"] =
        platform::PlistValue(platform::PlistArray{platform::PlistValue("/s/A"), platform::PlistValue("/s/B")});
    platform::Plist::write(platform::PlistValue(dict), folder_.path() / (bundle + ".plist"), format);
  }
  static StandardCatalogApp app(const std::string& bundle, const std::string& key) {
    StandardCatalogApp::Values values;
    values.name = "App";
    values.bundleIdentifier = bundle;
    values.currentCatalogPreferenceKey = key;
    return StandardCatalogApp(values);
  }
  tests::TemporaryFolder folder_;
};

TEST_F(Preferences, ReadFromExportedFilesInBothFormats) {
  write("com.apple.Aperture3", platform::PlistFormat::xml);
  write("com.phaseone.captureone", platform::PlistFormat::binary);
  auto aperture = app("com.apple.Aperture3", "LibraryPath");
  EXPECT_EQ(aperture.currentCatalogPaths(), (std::set<std::string>{"/Volumes/Disk/Aperture Library.aplibrary"}));
  auto captureOne = app("com.phaseone.captureone", "openedSessionURLs");
  EXPECT_EQ(captureOne.currentCatalogPaths(), (std::set<std::string>{"/s/A", "/s/B"}));
  // The file is readable but lacks the key, which gives an empty result; a missing file throws, as
  // the next test shows.
  EXPECT_FALSE(captureOne.readAppPreferences("missing"));
}

TEST_F(Preferences, MissingOrUnsafeAreFailuresNotPrograms) {
  auto missing = app("com.example.none", "LibraryPath");
  EXPECT_THROW(missing.readAppPreferences("LibraryPath"), CatalogAppError);
  // The same missing file that makes readAppPreferences() throw gives an empty result here.
  EXPECT_FALSE(missing.currentCatalogPaths());
  platform::AppLocator locator(folder_.path());
  EXPECT_FALSE(locator.preferencesFile("../etc"));
  EXPECT_FALSE(locator.preferencesFile("a/b"));
  // The temporary stream is destroyed at the end of this statement, so the text is flushed and
  // closed before it is read.
  std::ofstream(folder_.path() / "com.example.bad.plist") << "not a plist";
  EXPECT_THROW(app("com.example.bad", "x").readAppPreferences("x"), CatalogAppError);
}

TEST_F(Preferences, AnApplicationThatNamesItselfLogsWhyItsCatalogIsUnknown) {
  StandardCatalogApp::Values values;
  values.name = "Luminar 4";
  values.bundleIdentifier = "com.skylum.luminar4";
  values.currentCatalogPreferenceKey = "MPDAMCurrentCatalogContentsFilePathKey";
  values.preferencesLabel = "Luminar4";
  // Must exist before the call below so that the call's messages are captured. They use
  // preferencesLabel, "Luminar4", not the name "Luminar 4".
  testing::KitLogLines log;
  EXPECT_FALSE(StandardCatalogApp(values).currentCatalogPaths());
  EXPECT_TRUE(log.has(platform::LogLevel::debug, {"Cannot determine the current Luminar4 library because of an error: ",
                                                  "The Luminar4 preferences object could not be accessed."}))
      << log.all();
}

}  // namespace
}  // namespace tremoline::kit
