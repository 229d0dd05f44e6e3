// Aperture as an application: its record, the current library its preferences name, its opener.

#include "kit/aperture/aperture_app.h"

#include <gtest/gtest.h>

#include <fstream>

#include "kit/model/catalog_errors.h"
#include "kit/reader/catalog_opener_factory.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/apps/app_locator.h"
#include "platform/plist/plist.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using platform::PlistDict;
using platform::PlistValue;

// Collects the log lines that mention Aperture for as long as the object lives. The callback holds
// a pointer to this object, so it must not be copied or moved, and the destructor detaches the
// callback before lines is destroyed. It clears all destinations of the logger, not just the one
// added here, so two of these should not be alive on one logger at the same time.
struct LogLines {
  LogLines() : logger(KespCatalogKitModule::logger()) {
    logger->addCallbackDestination(platform::LogLevel::verbose,
                                   [this](platform::LogLevel level, const std::string& line) {
                                     // Lines about other things are dropped, which lets the tests
                                     // count on exactly one line or none.
                                     if (line.find("Aperture") != std::string::npos) lines.emplace_back(level, line);
                                   });
  }
  ~LogLines() { logger->removeAllDestinations(); }
  std::shared_ptr<platform::Logger> logger;
  std::vector<std::pair<platform::LogLevel, std::string>> lines;
};

TEST(ApertureApp, RecordAnswers) {
  const auto& app = *ApertureApp::shared();
  EXPECT_EQ(app.description(), "Aperture");
  EXPECT_EQ(app.name(), "Aperture");
  EXPECT_EQ(app.bundleIdentifier(), "com.apple.Aperture3");
  EXPECT_EQ(app.versionKeyInPList(), VersionKeyInPList::bundleVersion());
  EXPECT_FALSE(app.buildKeyInPList());
  EXPECT_EQ(app.minimumSupportedVersion(), SemanticVersion(3, 4, 2));
  // Both Aperture kinds name this record.
  EXPECT_EQ(CatalogType::aperture().appType(), &app);
  // The comparison is by address: both catalog types must hand out the very object that shared()
  // returns, not an equal copy.
  EXPECT_EQ(CatalogType::migratedAperture().appType(), &app);

  // Supported starts at 3.6.0, above the 3.4.2 that minimumSupportedVersion reports, and reference
  // means 3.6.0 alone. A pre-release such as 3.6.0 beta sorts below 3.6.0 and fails both, while
  // build metadata is ignored and passes both. An unknown version is neither.
  const struct {
    std::optional<SemanticVersion> version;
    bool supported;
    bool reference;
  } cases[] = {
      {std::nullopt, false, false},
      {SemanticVersion(3, 4, 2), false, false},
      {SemanticVersion(3, 5, 9), false, false},
      {SemanticVersion(3, 6, 0, std::string("beta")), false, false},
      {SemanticVersion(3, 6), true, true},
      {SemanticVersion(3, 6, 0), true, true},
      {SemanticVersion(3, 6, 0, std::nullopt, std::string("build7")), true, true},
      {SemanticVersion(3, 6, 1), true, false},
      {SemanticVersion(4, 0), true, false},
  };
  for (const auto& c : cases) {
    const auto text = c.version ? c.version->text() : std::string("none");
    EXPECT_EQ(app.isSupportedVersion(c.version), c.supported) << text;
    EXPECT_EQ(app.isReferenceVersion(c.version), c.reference) << text;
  }
}

TEST(ApertureApp, CurrentLibraryFromThePreferences) {
  tests::TemporaryFolder folder;
  // The preferences file is named after the bundle identifier and lies directly in the folder
  // given to the locator.
  const auto file = folder.path() / "com.apple.Aperture3.plist";
  // A path in decomposed form with a ".." and a trailing slash: handed on as stored.
  const std::string stored = "/Users/hana/Pictures/../Bilder/Aperture Bibliothe\u0301k.aplibrary/";
  const auto writePlist = [&](const PlistValue& value, platform::PlistFormat format) {
    platform::Plist::write(value, file, format);
  };
  // Two kinds of "nothing known" are kept apart. A file that can be read but is no use, through a
  // missing key, a wrong type or text that is no property list, gives nullopt without a word. A
  // missing file, or a folder in its place, gives nullopt and one debug line.
  const struct {
    const char* name;
    std::function<void()> prepare;
    std::optional<std::set<std::string>> expected;
    bool logged;  // the debug line saying why nothing is known
  } cases[] = {
      {"xml with the key",
       [&] {
         writePlist(PlistDict{{"LibraryPath", stored}}, platform::PlistFormat::xml);
       },
       std::set<std::string>{stored}, false},
      {"binary with other keys",
       [&] {
         writePlist(PlistDict{{"LibraryPath", stored}, {"RecentLibraries", platform::PlistArray{PlistValue("/a")}}},
                    platform::PlistFormat::binary);
       },
       std::set<std::string>{stored}, false},
      {"without the key",
       [&] {
         writePlist(PlistDict{{"Other", 1}}, platform::PlistFormat::xml);
       },
       std::nullopt, false},
      {"the key holding a number",
       [&] {
         writePlist(PlistDict{{"LibraryPath", 7}}, platform::PlistFormat::xml);
       },
       std::nullopt, false},
      {"an array, not a dictionary",
       [&] { writePlist(PlistValue(platform::PlistArray{PlistValue(stored)}), platform::PlistFormat::xml); },
       std::nullopt, false},
      {"not a property list", [&] { std::ofstream(file) << "LibraryPath=" << stored; }, std::nullopt, false},
      {"no file", [&] { fs::remove(file); }, std::nullopt, true},
      {"a folder in its place", [&] { fs::create_directory(file); }, std::nullopt, true},
  };
  for (const auto& c : cases) {
    std::error_code ignored;
    // Clears whatever the previous case left, be it a file or a folder. The error code keeps a
    // failed removal from throwing.
    fs::remove_all(file, ignored);
    c.prepare();
    // The app is given a pointer to this locator, so the locator has to outlive the call below.
    const platform::AppLocator locator(folder.path());
    // Created after prepare(), so that it sees only what the lookup itself logs.
    LogLines log;
    EXPECT_EQ(ApertureApp(&locator).currentCatalogPaths(), c.expected) << c.name;
    if (c.logged) {
      ASSERT_EQ(log.lines.size(), 1u) << c.name;
      EXPECT_EQ(log.lines[0].first, platform::LogLevel::debug) << c.name;
      EXPECT_NE(log.lines[0].second.find("Cannot determine the current Aperture library because of an error: "
                                         "A path cannot be resolved: The Aperture preferences object could not be "
                                         "accessed."),
                std::string::npos)
          << log.lines[0].second;
    } else {
      EXPECT_TRUE(log.lines.empty()) << c.name << ": " << (log.lines.empty() ? "" : log.lines[0].second);
    }
  }

  // No preferences folder at all: the Library folder cannot be found, said at the debug level only.
  const platform::AppLocator none(std::nullopt);
  LogLines log;
  EXPECT_FALSE(ApertureApp(&none).currentCatalogPaths());
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].first, platform::LogLevel::debug);
  EXPECT_NE(log.lines[0].second.find("Cannot determine the current Aperture library because of an error: "),
            std::string::npos);
}

TEST(ApertureApp, PreferencesValueRoundTrips) {
  const AperturePreferencesPList withPath{"/Volumes/Photos/Aperture Library.aplibrary"};
  EXPECT_EQ(AperturePreferencesPList::decode(withPath.encode()), withPath);
  // Without a path the key is left out altogether, not written as an empty string.
  EXPECT_FALSE(AperturePreferencesPList{}.encode().find("LibraryPath"));
  // Decoding throws on a value of the wrong type, whereas currentCatalogPaths answers nullopt for
  // one, as the case with a number shows.
  EXPECT_THROW(AperturePreferencesPList::decode(PlistValue(PlistDict{{"LibraryPath", true}})), platform::PlistError);
}

TEST(ApertureCatalogOpener, AnswersNotInstalledForAnExistingLibrary) {
  tests::TemporaryFolder folder;
  const auto library = folder.path() / "Aperture Library.aplibrary";
  const auto migrated = folder.path() / "Old.migratedaplibrary";
  // Empty folders are enough: an opener is handed out for a path that exists, with no readable
  // database behind it.
  fs::create_directories(library / "Database" / "apdb");
  fs::create_directories(migrated);
  EXPECT_EQ(ApertureCatalogOpener::make((folder.path() / "Gone.aplibrary").string()), nullptr);

  for (const auto& path : {library, migrated}) {
    auto opener = CatalogOpenerFactory::getCatalogOpener(path.string());
    ASSERT_TRUE(opener) << path;
    auto* aperture = dynamic_cast<ApertureCatalogOpener*>(opener.get());
    ASSERT_NE(aperture, nullptr) << path;
    EXPECT_EQ(aperture->path(), path.string());
    // The migrated library is also reported as the plain Aperture type, not as migratedAperture.
    EXPECT_EQ(opener->catalogType(), CatalogType::aperture());
    EXPECT_FALSE(opener->isCatalogOpenInApp());

    // No Aperture here: the failure comes through the completion, once, before openVersion returns.
    int calls = 0;
    std::optional<CatalogOpenError::Case> failure;
    // The lambda writes to locals by reference, which holds only as long as the completion runs
    // before openVersion returns; a later call would write to variables that are gone.
    opener->openVersion("any version", [&](CatalogOpenResult result) {
      ++calls;
      if (auto* error = std::get_if<std::exception_ptr>(&result)) {
        try {
          // An exception_ptr cannot be inspected directly, so it is rethrown to get at its type.
          // Any other exception type passes this catch and fails the test.
          std::rethrow_exception(*error);
        } catch (const CatalogOpenError& e) {
          failure = e.errorCase();
        }
      }
    });
    // Catches a completion that is never called as well as one called twice.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(failure, CatalogOpenError::Case::targetAppIsNotInstalled);
  }
}

}  // namespace
}  // namespace tremoline::kit
