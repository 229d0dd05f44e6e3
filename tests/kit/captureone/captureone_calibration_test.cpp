// Calibration data: a copied application folder, the shipped camera table and the lookups.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "kit/captureone/captureone_adjustments.h"
#include "kit/captureone/captureone_camera_names.h"
#include "kit/captureone/captureone_catalog_helper.h"
#include "support/kit/captured_kit_log.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

constexpr const char* kCurves = "Contents/Frameworks/ImageCore.framework/Versions/A/Resources/FilmCurves";
constexpr const char* kLaterCurves = "Contents/Frameworks/ImageProcessing.framework/Versions/A/Resources/FilmCurves";
constexpr const char* kProfiles = "Contents/Frameworks/ImageCore.framework/Versions/A/Resources/Profiles/Input";

void touch(const std::filesystem::path& file, const std::string& text = "x") {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

constexpr const char* kTable = R"({
  "nikond850": {"displayName": "Nikon D850", "make": "Nikon", "productId": "NikonD850",
                "filmCurve": "NikonD850-Auto.fcrv", "profile": "NikonD850-Generic.icm",
                "pixelPitchX": 4.35, "pixelPitchY": null, "extra": 1},
  "canoneosr5": {"displayName": "Canon EOS R5", "make": "Canon", "productId": "CanonEOSR5",
                 "filmCurve": "", "profile": "CanonEOSR5-Generic.icm"}
})";

struct FakeApplication {
  tests::TemporaryFolder folder;
  std::filesystem::path app = folder.path() / "Capture One.app";
  std::filesystem::path table = folder.path() / "C1Data.json";
  FakeApplication() {
    touch(app / kCurves / "NikonD850-Auto.fcrv");
    touch(app / kCurves / "NikonD850-Linear.fcrv");
    touch(app / kCurves / "LeicaM-E-Auto.fcrv");
    touch(app / kCurves / "-Auto.fcrv");
    touch(app / kLaterCurves / "SonyA1-Auto.fcrv");
    touch(app / kProfiles / "X-Generic V2.icm");
    touch(app / kProfiles / "X-Generic.icm");
    touch(app / kProfiles / "Y-Generic.icm");
    touch(app / kProfiles / "Y-Flat.icm");
    touch(app / "Contents/Info.plist",
          R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)"
          R"(<key>CFBundleShortVersionString</key><string>16.1.2</string></dict></plist>)");
    touch(table, kTable);
  }
};

TEST(CaptureOneCalibrationTest, LoadsCurvesProfilesAndTheCameraTableFromACopiedApplication) {
  const FakeApplication fake;
  const CaptureOneDataHelper helper(fake.app, fake.table);
  EXPECT_TRUE(helper.isLoaded());
  EXPECT_FALSE(helper.loadingError());
  const std::map<std::string, std::string> curves = {
      {"", "-Auto.fcrv"}, {"LeicaM", "LeicaM-E-Auto.fcrv"}, {"NikonD850", "NikonD850-Auto.fcrv"}};
  EXPECT_EQ(helper.filmCurves(), curves);  // only the first existing folder is listed
  const std::map<std::string, std::string> profiles = {{"X", "X-Generic V2.icm"}, {"Y", "Y-Generic.icm"}};
  EXPECT_EQ(helper.profiles(), profiles);
  EXPECT_EQ(helper.cameraSpecKeys(), (std::set<std::string>{"canoneosr5", "nikond850"}));
  ASSERT_TRUE(helper.installedVersion());
  EXPECT_EQ(helper.installedVersion()->major, 16);

  EXPECT_EQ(helper.filmCurve("NIKON D850", "NIKON CORPORATION"), "NikonD850-Auto.fcrv");
  EXPECT_EQ(helper.cameraIdentifier("NIKON D850", "NIKON CORPORATION"), "NikonD850");
  EXPECT_EQ(helper.cameraIdentifier("NikonD850", "Nikon"), "NikonD850");  // a curve identifier itself
  EXPECT_EQ(helper.inputProfile("NIKON D850", "NIKON CORPORATION"), "NikonD850-Generic.icm");
  const auto pitch = helper.pixelPitch("NIKON D850", "NIKON CORPORATION");
  ASSERT_TRUE(pitch);
  EXPECT_DOUBLE_EQ(*pitch->first, 4.35);
  EXPECT_FALSE(pitch->second);                               // null pitch: the writer's fallback for y only
  EXPECT_EQ(helper.filmCurve("Canon EOS R5", "Canon"), "");  // found empty text is an answer
  EXPECT_EQ(helper.displayName("Canon EOS R5", "Canon"), "Canon EOS R5");
  EXPECT_FALSE(helper.filmCurve("DMC-GH5", "Panasonic"));
  EXPECT_FALSE(helper.cameraIdentifier(std::nullopt, "Canon"));
  EXPECT_EQ(CaptureOneDataHelper::encode(CaptureOneDataHelper::decodeCameraTable(kTable)->at("canoneosr5")),
            R"({"displayName":"Canon EOS R5","make":"Canon","productId":"CanonEOSR5","filmCurve":"",)"
            R"("profile":"CanonEOSR5-Generic.icm"})");
}

TEST(CaptureOneCalibrationTest, WithoutTheApplicationTheShippedTableStillAnswers) {
  const FakeApplication fake;
  const CaptureOneDataHelper helper(std::nullopt, fake.table);
  EXPECT_FALSE(helper.isLoaded());
  ASSERT_TRUE(helper.loadingError());
  EXPECT_EQ(helper.loadingError()->errorCase(), CaptureOneError::Case::missingData);
  EXPECT_NE(helper.loadingError()->localizedDescription().find("not installed"), std::string::npos);
  EXPECT_TRUE(helper.filmCurves().empty());
  EXPECT_EQ(helper.cameraIdentifier("NIKON D850", "NIKON CORPORATION"), "NikonD850");
  // The fixed answers for an iPhone need nothing loaded; "apple" goes through the normal lookups.
  const CaptureOneDataHelper empty(std::nullopt, std::nullopt);
  EXPECT_EQ(empty.filmCurve("iPhone 12 Pro", "Apple"), "GenericDngFile-DNG Standard.fcrv");
  EXPECT_EQ(empty.inputProfile("iPhone 12 Pro", "Apple"), "GenericDngFile-Neutral.icm");
  EXPECT_EQ(empty.cameraIdentifier("iPhone 12 Pro", "Apple"), "GenericDngFile");
  EXPECT_EQ(empty.pixelPitch("iPhone 12 Pro", "Apple"),
            (std::pair<std::optional<double>, std::optional<double>>(1.44, 1.44)));
  EXPECT_FALSE(empty.filmCurve("iPhone 12 Pro", "apple"));
  EXPECT_FALSE(empty.filmCurve("NIKON D850", "NIKON CORPORATION"));
}

TEST(CaptureOneCalibrationTest, MissingFoldersAndABadCameraTableAreRecordedSoThePreflightWarns) {
  {
    const FakeApplication fake;
    std::filesystem::remove_all(fake.app / "Contents/Frameworks/ImageCore.framework/Versions/A/Resources/Profiles");
    const CaptureOneDataHelper helper(fake.app, fake.table);
    EXPECT_FALSE(helper.isLoaded());
    ASSERT_TRUE(helper.loadingError());
    EXPECT_NE(helper.loadingError()->localizedDescription().find("Camera Profiles"), std::string::npos);
  }
  {
    const FakeApplication fake;
    std::filesystem::remove_all(fake.app / "Contents/Frameworks");
    const CaptureOneDataHelper helper(fake.app, fake.table);
    ASSERT_TRUE(helper.loadingError());
    EXPECT_NE(helper.loadingError()->localizedDescription().find("Film Curves"), std::string::npos);
  }
  {
    const FakeApplication fake;
    // One entry without its productId spoils the whole table; the file maps still answer.
    touch(fake.table, R"({"a": {"displayName": "A", "make": "A", "filmCurve": "a", "profile": "a"}})");
    const CaptureOneDataHelper helper(fake.app, fake.table);
    EXPECT_FALSE(helper.isLoaded());
    EXPECT_FALSE(helper.hasCameraTable());
    ASSERT_TRUE(helper.loadingError());
    EXPECT_NE(helper.loadingError()->localizedDescription().find("camera table"), std::string::npos);
    EXPECT_EQ(helper.filmCurve("D850", "Nikon"), "NikonD850-Auto.fcrv");
  }
}

// Each missing piece of the calibration data logs its own severe line, and the first one becomes the
// error the pre-flight shows, in the string table's words.
TEST(CaptureOneCalibrationTest, EachMissingPieceIsLoggedAndDescribedInItsOwnWords) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    std::function<CaptureOneDataHelper(const FakeApplication&)> load;
    std::string logged;
    std::string description;  // empty: no error is recorded
  };
  const Case cases[] = {
      {"no application", [](const FakeApplication& fake) { return CaptureOneDataHelper(std::nullopt, fake.table); },
       "Could not initialize CaptureOne Data Helper because CaptureOneApp was not installed",
       "The CaptureOne app is not installed. Some calibration data (curves, profiles) will be unavailable and "
       "result in a degraded migration."},
      {"no film curves",
       [](const FakeApplication& fake) {
         fs::remove_all(fake.app / "Contents/Frameworks");
         return CaptureOneDataHelper(fake.app, fake.table);
       },
       "The CaptureOne Film Curves could not be accessed. This will result in a degraded migration.",
       "The Capture One Film Curves could not be accessed. This will result in a degraded migration."},
      {"no camera profiles",
       [](const FakeApplication& fake) {
         fs::remove_all(fake.app / kProfiles);
         return CaptureOneDataHelper(fake.app, fake.table);
       },
       "The CaptureOne Camera Profiles could not be accessed. This will result in a degraded migration.",
       "The Capture One Camera Profiles could not be accessed. This will result in a degraded migration."},
      {"camera table that does not decode",
       [](const FakeApplication& fake) {
         touch(fake.table, "{\"a\": [");
         return CaptureOneDataHelper(fake.app, fake.table);
       },
       "Could not decode the camera table ",
       "The Capture One camera table could not be read. This will result in a degraded migration."},
      {"no camera table", [](const FakeApplication& fake) { return CaptureOneDataHelper(fake.app, std::nullopt); },
       "Missing the C1Data file CaptureOne.", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FakeApplication fake;
    ::tremoline::testing::CapturedKitLog log;
    const auto helper = c.load(fake);
    EXPECT_TRUE(log.has(platform::LogLevel::severe, c.logged)) << log.all();
    if (c.description.empty()) {
      EXPECT_FALSE(helper.loadingError());
    } else {
      ASSERT_TRUE(helper.loadingError());
      EXPECT_EQ(helper.loadingError()->errorCase(), CaptureOneError::Case::missingData);
      EXPECT_EQ(helper.loadingError()->localizedDescription().rfind(c.description, 0), 0u)
          << helper.loadingError()->localizedDescription();
    }
  }

  // A layer whose levels columns cannot be read (a minimal layer has none) has no levels, and says so.
  ::tremoline::testing::CapturedKitLog log;
  captureone_detail::ZVARIANTLAYER layer;
  layer.ZLEVELSSHADOW = "0;0;0;x";
  EXPECT_FALSE(captureone_detail::levelsAdjustment(layer));
  EXPECT_TRUE(log.has(platform::LogLevel::error, "Levels were detected in C1 but some of the data was nil"))
      << log.all();
}

TEST(CaptureOneCalibrationTest, TheShippedCameraTableDecodes) {
  const auto& shared = CaptureOneDataHelper::shared();
  EXPECT_TRUE(shared.hasCameraTable());
  EXPECT_EQ(shared.cameraIdentifier("ILCE-7RM4", "SONY"), "SonyA7RM4");
}

}  // namespace
}  // namespace tremoline::kit
