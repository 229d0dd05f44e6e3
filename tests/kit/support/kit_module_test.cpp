/*
 * Checks the kit module's process-wide state: the logger handed over at set-up, version texts, the
 * resource bundle, debug keys, switches, cache locations and localized strings. The state sits
 * behind static calls, so a value set in one test is still there in the next one of the same
 * process. Tests that look at starting values therefore need to run before anything changes them,
 * and the test of the switches turns them back at its end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/signposts/signposts.h"

namespace tremoline::kit {
namespace {

using platform::LogLevel;

// Makes loggers that write into one shared vector. The callback holds its own shared pointer to
// it, so the lines can still be read after the logger is gone, and the logger may outlive this
// object.
struct CapturedLines {
  std::shared_ptr<std::vector<std::string>> lines = std::make_shared<std::vector<std::string>>();
  std::shared_ptr<platform::Logger> makeLogger(const std::string& name) {
    auto logger = std::make_shared<platform::Logger>(name);
    auto sink = lines;
    logger->addCallbackDestination(LogLevel::verbose,
                                   [sink](LogLevel, const std::string& line) { sink->push_back(line); });
    return logger;
  }
};

// The only test of this binary that calls setup: set-up counts once per process.
TEST(KespCatalogKitModuleTest, HostLoggerIsUsedWhileAliveAndASecondSetupChangesNothing) {
  EXPECT_FALSE(KespCatalogKitModule::isSetUp());
  EXPECT_EQ(KespCatalogKitModule::logger(), KespCatalogKitModule::defaultLogger());
  // This needs a default logger that no earlier test in the process left a destination on.
  EXPECT_FALSE(KespCatalogKitModule::defaultLogger()->hasDestinations());
  EXPECT_EQ(KespCatalogKitModule::defaultLogger()->identifier(), "CatalogKitLogger");
  TREMOLINE_KIT_LOG(LogLevel::error, "before set-up: goes nowhere and does not fail");

  CapturedLines first;
  CapturedLines second;
  auto host = first.makeLogger("host");
  KespCatalogKitModule::setup(LogLevel::info, host);
  EXPECT_TRUE(KespCatalogKitModule::isSetUp());
  EXPECT_EQ(KespCatalogKitModule::logger(), host);
  EXPECT_TRUE(first.lines->empty()) << "a host logger gets no banner";

  auto other = second.makeLogger("other");
  KespCatalogKitModule::setup(LogLevel::verbose, other);
  // Neither another logger nor a null one displaces the host set first.
  KespCatalogKitModule::setup(LogLevel::verbose, nullptr);
  EXPECT_EQ(KespCatalogKitModule::logger(), host);
  TREMOLINE_KIT_LOG(LogLevel::warning, "kit message");
  ASSERT_EQ(first.lines->size(), 1u);
  EXPECT_NE(first.lines->front().find("kit message"), std::string::npos);
  EXPECT_TRUE(second.lines->empty());

  // The kit keeps no owning reference: once the last one here is dropped, logger() falls back to
  // the default logger.
  host.reset();  // the host lets its logger go
  EXPECT_EQ(KespCatalogKitModule::logger(), KespCatalogKitModule::defaultLogger());
  EXPECT_FALSE(KespCatalogKitModule::defaultLogger()->hasDestinations());
  TREMOLINE_KIT_LOG(LogLevel::error, "dropped");
  EXPECT_EQ(first.lines->size(), 1u);
}

TEST(KespCatalogKitModuleTest, VersionTextsFromTheBundleInformation) {
  using platform::PlistDict;
  using platform::PlistValue;
  const auto unknown = std::make_pair(std::string("CatalogKit v.?.?"), std::string("CatalogKit v.?.?"));
  // A null dictionary, a missing key and a number in place of text all end in the same fallback
  // pair.
  EXPECT_EQ(KespCatalogKitModule::versionTexts(nullptr), unknown);
  const PlistDict withoutKey{{"CFBundleName", PlistValue("Tremoline")}};
  EXPECT_EQ(KespCatalogKitModule::versionTexts(&withoutKey), unknown);
  const PlistDict withNumber{{"CFBundleShortVersionString", PlistValue(std::int64_t{3})}};
  EXPECT_EQ(KespCatalogKitModule::versionTexts(&withNumber), unknown);
  const PlistDict withText{{"CFBundleShortVersionString", PlistValue("2.4.1")}};
  EXPECT_EQ(KespCatalogKitModule::versionTexts(&withText),
            std::make_pair(std::string("CatalogKit Version: 2.4.1"), std::string("Kesp CatalogKit v2.4.1")));

  // rfind with position 0 tests for a prefix. The fallback text starts with "CatalogKit v.", so
  // this also requires that a version was found.
  EXPECT_EQ(KespCatalogKitModule::versionBanner().rfind("CatalogKit Version: ", 0), 0u);
  EXPECT_EQ(KespCatalogKitModule::shortVersion().rfind("Kesp CatalogKit v", 0), 0u);
  // The prefix is 17 characters long, so the search begins right behind the v.
  EXPECT_EQ(KespCatalogKitModule::shortVersion().find(' ', 17), std::string::npos) << "no blank after the v";
}

TEST(KespCatalogKitModuleTest, MissingResourceBundleIsAnErrorNotAnAbort) {
  try {
    KespCatalogKitModule::findBundle({"/nonexistent/tremoline-a", "/nonexistent/tremoline-b"});
    FAIL() << "found a bundle in folders that do not exist";
  } catch (const KitResourceBundleError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find("KespCatalogKit_KespCatalogKit"), std::string::npos);
    EXPECT_NE(message.find("/nonexistent/tremoline-a"), std::string::npos);
    EXPECT_NE(message.find("/nonexistent/tremoline-b"), std::string::npos);
    EXPECT_NE(error.localizedDescription().find("/nonexistent/tremoline-b"), std::string::npos);
    const KitError& base = error;
    EXPECT_FALSE(base.localizedDescription().empty());
  }
  EXPECT_THROW(KespCatalogKitModule::findBundle({}), KitResourceBundleError);

  const auto root = KespCatalogKitModule::bundle();
  EXPECT_TRUE(std::filesystem::is_directory(root));
  EXPECT_TRUE(KespCatalogKitModule::resource("kit", "json", "strings/en").has_value());
  // A name that leads out of the bundle through .. gives no value.
  EXPECT_FALSE(KespCatalogKitModule::resource("../../etc/passwd").has_value());
}

TEST(KespCatalogKitModuleTest, DebugKeysAreASetUnderOneLock) {
  EXPECT_FALSE(KespCatalogKitModule::isEnabled("AppleScript"));
  KespCatalogKitModule::enable("AppleScript");
  KespCatalogKitModule::enable("AppleScript");
  EXPECT_TRUE(KespCatalogKitModule::isEnabled("AppleScript"));
  EXPECT_FALSE(KespCatalogKitModule::isEnabled("applescript"));
  // Enabled twice and disabled once, the key is off: the keys are a set, not a count.
  KespCatalogKitModule::disable("AppleScript");
  EXPECT_FALSE(KespCatalogKitModule::isEnabled("AppleScript"));
  KespCatalogKitModule::disable("never enabled");

  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      // Each thread has a key of its own. With a shared one, another thread's disable could fall
      // between enable and the check and fail it; this way 4 threads of 1000 rounds each contend
      // just for the common set.
      const std::string key = "key" + std::to_string(t);
      for (int i = 0; i < 1000; ++i) {
        KespCatalogKitModule::enable(key);
        EXPECT_TRUE(KespCatalogKitModule::isEnabled(key));
        KespCatalogKitModule::disable(key);
      }
    });
  }
  // The threads must be joined before the final check and before the vector is destroyed, since
  // destroying a joinable thread ends the program.
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t) EXPECT_FALSE(KespCatalogKitModule::isEnabled("key" + std::to_string(t)));
}

TEST(KespCatalogKitModuleTest, SwitchesStartAsDocumentedAndCanBeReplaced) {
  using Finder = KespCatalogKitModule::Features::Finder;
  EXPECT_EQ(KespCatalogKitModule::finderFeatures(), std::vector<Finder>{Finder::XMP});
  EXPECT_FALSE(KespCatalogKitModule::mustWriteInNonRawFiles());
  EXPECT_FALSE(KespCatalogKitModule::configuration().has_value());
  EXPECT_EQ(KespCatalogKitModule::CatalogKitModuleConfiguration().maximumNumberOfUserGeneratedUpdatesInAppleChangeAPI,
            100);

  KespCatalogKitModule::setMustWriteInNonRawFiles(true);
  // Zero is a value of its own here and is not turned into the default of 100.
  KespCatalogKitModule::setConfiguration(KespCatalogKitModule::CatalogKitModuleConfiguration(0));
  EXPECT_TRUE(KespCatalogKitModule::mustWriteInNonRawFiles());
  EXPECT_EQ(KespCatalogKitModule::configuration()->maximumNumberOfUserGeneratedUpdatesInAppleChangeAPI, 0);
  KespCatalogKitModule::setMustWriteInNonRawFiles(false);
  KespCatalogKitModule::setConfiguration(std::nullopt);

  EXPECT_FALSE(KespCatalogKitModule::signpostLog().isEnabled());
  EXPECT_FALSE(KespCatalogKitModule::readingSignpostLog().isEnabled());
  KespCatalogKitModule::signpostEvent("Running LR Export");
}

TEST(KespCatalogKitModuleTest, CacheLocationsFollowTheHomeFolderAtFirstUse) {
  const char* previous = std::getenv("HOME");
  // Copied, because the setenv calls below may invalidate the pointer that getenv returned.
  const std::string savedHome = previous ? previous : "";
  ::setenv("HOME", "/home/someone", 1);
  // The first read fixes the location, so this test needs to be the first in the process to ask
  // for it; the change to /home/other further down then has no effect.
  EXPECT_EQ(KespCatalogKitConstants::dxoPhotoLab7PreviewsURL(),
            std::filesystem::path("/home/someone/Library/Caches/com.dxo.PhotoLab7/previews"));
  EXPECT_EQ(KespCatalogKitConstants::on1ExportCacheDatabaseURL().string(),
            "/home/someone/Library/Application Support/ON1/ON1 Photo RAW 2023/ExportCache/Database.db/");
  ::setenv("HOME", "/home/other", 1);
  EXPECT_EQ(KespCatalogKitConstants::dxoPhotoLab7PreviewsURL(),
            std::filesystem::path("/home/someone/Library/Caches/com.dxo.PhotoLab7/previews"));
  KespCatalogKitConstants::setDxoPhotoLab6ThumbnailsURL("/data/thumbs");
  EXPECT_EQ(KespCatalogKitConstants::dxoPhotoLab6ThumbnailsURL(), std::filesystem::path("/data/thumbs"));
  ::setenv("HOME", savedHome.c_str(), 1);
}

TEST(KespCatalogKitModuleTest, LocalizedConstantsFallBackToTheirValueThenTheKey) {
  EXPECT_EQ(localizedString("KespCatalogKit.BundleNotFound"),
            "The resource files of the program could not be found (looked in: %@).");
  // An unknown key gives back the value passed in, with its %d marks left unfilled.
  EXPECT_EQ(localizedString("Kit.Test.NoSuchKey", "Copying files %d/%d", "a comment"), "Copying files %d/%d");
  EXPECT_EQ(localizedString("Kit.Test.NoSuchKey", "", "a comment"), "Kit.Test.NoSuchKey");
}

}  // namespace
}  // namespace tremoline::kit
