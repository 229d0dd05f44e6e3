// The catalog model's failures are logged in its own words, and each catalog error describes itself
// from the string table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "kit/model/catalog_app.h"
#include "kit/model/catalog_errors.h"
#include "platform/resources/string_table.h"
#include "support/kit/engine/blank_definitions.h"
#include "support/kit/kit_log_lines.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using platform::LogLevel;

// Presents whatever file lies at the path as a raw master, so a test chooses the failure by what
// it puts there, or by putting nothing there.
class RawMaster final : public testing::BlankMaster {
 public:
  explicit RawMaster(std::string path) : path_(std::move(path)) {}
  std::string uuid() const override { return "M1"; }
  std::optional<std::string> masterPath() const override { return path_; }
  bool isTrulyRaw() const override { return true; }

 private:
  std::string path_;
};

// One failure to provoke and the log line it must leave. The callback gets an empty folder of its
// own and does its own checks of what the call returns or throws.
struct ModelFailure {
  const char* name;
  std::function<void(const fs::path& folder)> fail;
  LogLevel level;
  std::string text;
  std::string function;
};

TEST(ModelLogTexts, FailuresLogTheirOwnLines) {
  const ModelFailure cases[] = {
      {"application without preferences",
       [](const fs::path& folder) {
         ::setenv("TREMOLINE_MAC_PREFERENCES", folder.c_str(), 1);
         StandardCatalogApp::Values values;
         values.name = "Aperture";
         values.bundleIdentifier = "com.apple.Aperture3";
         values.currentCatalogPreferenceKey = "LibraryPath";
         // The folder named by the variable is empty, so there are no preferences to read.
         // EXPECT_THROW does not leave the function when it fails, so the variable, which holds
         // for the whole process, is still unset afterwards.
         EXPECT_THROW(StandardCatalogApp(values).readAppPreferences("LibraryPath"), CatalogAppError);
         ::unsetenv("TREMOLINE_MAC_PREFERENCES");
       },
       LogLevel::error, "Failed to read the preferences", "readAppPreferences(for:)"},
      {"raw master whose file is gone",
       [](const fs::path& folder) { EXPECT_FALSE(RawMaster((folder / "IMG_0001.CR2").string()).computeCCT()); },
       LogLevel::info, "Skipping CCT for missing RAW file: IMG_0001.CR2", ""},
      {"raw master that no raw decoder reads",
       [](const fs::path& folder) {
         // The stream is a temporary, closed at the end of this statement, so all 4096 bytes are
         // in the file before computeCCT() opens it.
         std::ofstream(folder / "IMG_0002.NEF", std::ios::binary) << std::string(4096, '\x5a');
         EXPECT_FALSE(RawMaster((folder / "IMG_0002.NEF").string()).computeCCT());
       },
       LogLevel::error, "Computed CCT from RAW for IMG_0002.NEF failed!", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Folder and log are made anew for each case and before the failure is provoked, so a line
    // left by one case cannot satisfy the next.
    tests::TemporaryFolder folder;
    testing::KitLogLines log;
    c.fail(folder.path());
    EXPECT_TRUE(log.has(c.level, {c.text, c.function})) << log.all();
  }
}

// Every case has its text in the string table: a missing entry would show the key to the user.
TEST(ModelLogTexts, EveryCatalogErrorHasItsText) {
  using Case = CatalogError::Case;
  // The loop goes through the raw values between these two cases, so it relies on them being the
  // first and last of an enumeration without gaps. A case added beyond either end needs the bound
  // moved.
  for (int raw = static_cast<int>(Case::unsupportedVersion); raw <= static_cast<int>(Case::noSuchFaceName); ++raw) {
    const auto errorCase = static_cast<Case>(raw);
    SCOPED_TRACE(std::string(CatalogError::caseName(errorCase)));
    const std::string key = CatalogError::localizationKey(errorCase);
    EXPECT_TRUE(platform::StringTable::shared().contains(key));
    const CatalogError error =
        CatalogError::hasPayload(errorCase) ? CatalogError(errorCase, "«detail»") : CatalogError(errorCase);
    const std::string text = error.localizedDescription();
    EXPECT_NE(text, key);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find("%@"), std::string::npos) << text;
    // The detail must show up exactly when the case carries one: a text without a place for it
    // would swallow it.
    EXPECT_EQ(text.find("«detail»") != std::string::npos, CatalogError::hasPayload(errorCase)) << text;
  }
  EXPECT_EQ(CoreError::operationCancelledByUser("Reading stopped").localizedDescription(),
            "The operation was cancelled: Reading stopped");
  EXPECT_EQ(CoreError::instanceMissing().localizedDescription(),
            "An internal object is missing and cannot be retrieved.");
}

}  // namespace
}  // namespace tremoline::kit
