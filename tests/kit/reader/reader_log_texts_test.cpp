// The reader foundation's failures leave their own log lines, at their level, naming their operation.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "core/db/database.h"
#include "kit/model/catalog_errors.h"
#include "kit/reader/catalog_helper.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/catalog_sidecar.h"
#include "kit/reader/reader_preparation.h"
#include "support/kit/engine/engine_sqlite_reader.h"
#include "support/kit/kit_log_lines.h"
#include "support/kit/model/catalog_fixtures.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using platform::LogLevel;

// Is never cancelled and drops what it is given, so when rxPrepare returns false with it, the
// cause lies in the reader.
class NoRegistration final : public PreparationCoordinator {
 public:
  bool isCancelled() const override { return false; }
  void setCancelled(bool) override {}
  void callCancelCompletionHandler() override {}
  void registerMasterPhoto(const std::string&, MasterDefinitionPtr) override {}
  void registerVersionPhoto(const std::string&, VersionDefinitionPtr) override {}
  void registerMasterVideo(const std::string&, VideoMasterDefinitionPtr) override {}
  void registerVersionVideo(const std::string&, VideoVersionDefinitionPtr) override {}
};

// A reader whose master read fails.
class FailingMasters final : public virtual CatalogHelper, public virtual HasMasters {
 public:
  bool load(CatalogLoadingHint) override { return true; }
  std::optional<CatalogInfo> getInfo() override { return std::nullopt; }
  std::shared_ptr<CatalogSignature> signature() override { return nullptr; }
  CatalogType getCatalogType() const override { return CatalogType::lightroom(); }
  std::string getCatalogName() const override { return "Broken"; }
  std::string getCatalogURL() const override { return "/test/Broken.lrcat"; }
  const CatalogHelperConfiguration& configuration() const override { return configuration_; }
  std::vector<std::string> masterFolders() override { return {}; }
  std::optional<std::vector<std::string>> masterFolders(const std::string&) override { return std::nullopt; }
  std::vector<MasterRootFolder> masterRootFolders() override { return {}; }
  std::optional<MasterRootFolder> masterRootFolder(const std::string&) override { return std::nullopt; }
  std::set<std::string> masterIds() override { return {}; }
  // The error leaves through the return path of the read. rxPrepare has to catch it, log it and
  // return false, as an exception that got out would fail the test case.
  std::vector<MasterDefinitionPtr> masters(CancellationToken) override {
    throw CatalogError::cannotLoad("masters table unreadable");
  }
  using HasMasters::masters;
  FilesSize masterFilesSize() override { return {}; }
  MasterDefinitionPtr master(const std::string&) override { return nullptr; }

 private:
  CatalogHelperConfiguration configuration_;
};

// One failure and the log line it must leave. The text is only the fixed part of the message where
// an error or a path follows it, so the lookup works on fragments.
struct LogCase {
  const char* name;
  // Provokes the failure and also checks what the caller gets back. The folder belongs to this
  // case alone and may be ignored.
  std::function<void(const fs::path& folder)> fail;
  LogLevel level;
  std::string text;
  std::string function;
};

TEST(ReaderLogTexts, FailuresLogTheirOwnLines) {
  const LogCase cases[] = {
      {"sidecar that is no UTF-8",
       [](const fs::path& folder) {
         // The bytes 0xFF and 0xFE occur nowhere in valid UTF-8. The unnamed stream is closed at
         // the end of this statement, so the file is complete before it is read.
         std::ofstream(folder / "Cat.lrcat.catalog.uuid", std::ios::binary) << "{\"uuid\":\"\xff\xfe\"}";
         // The second argument is the catalog's path, which is what the message names. It need not
         // exist, and it differs from the sidecar's own path.
         EXPECT_FALSE(sidecarUUID((folder / "Cat.lrcat.catalog.uuid").string(), "/photos/Cat.lrcat"));
       },
       LogLevel::severe, "Failed to decode the sidecar UUID for catalog at path /photos/Cat.lrcat", "getSidecarUUID()"},
      {"sidecar that is no JSON",
       [](const fs::path& folder) {
         // Valid text that is no JSON gets past the decoding and fails in parsing, which has a
         // message of its own with the error appended.
         std::ofstream(folder / "Cat.lrcat.catalog.uuid") << "not json";
         EXPECT_FALSE(sidecarUUID((folder / "Cat.lrcat.catalog.uuid").string(), "/photos/Cat.lrcat"));
       },
       LogLevel::severe, "Failed to get the sidecar UUID for catalog at path /photos/Cat.lrcat because of error ",
       "getSidecarUUID()"},
      {"Photos library too old, kind asked",
       [](const fs::path& folder) {
         testing::makePhotosLibrary(folder / "Old.photoslibrary", 3999);
         EXPECT_THROW(CatalogHelperFactory::getCatalogType((folder / "Old.photoslibrary").string()), CatalogError);
       },
       LogLevel::error, "Failed to detect the Apple Photos version for catalog at path ",
       "getCatalogType(forContentAtPath:)"},
      {"Photos library too old, reader asked",
       [](const fs::path& folder) {
         // The same library as in the case before. Both calls log the same text, so only the
         // function name shows which of them failed.
         testing::makePhotosLibrary(folder / "Old.photoslibrary", 3999);
         EXPECT_THROW(CatalogHelperFactory::getCatalogHelper((folder / "Old.photoslibrary").string(), {}),
                      CatalogError);
       },
       LogLevel::error, "Failed to detect the Apple Photos version for catalog at path ",
       "getCatalogHelper(forContentAtPath:configuration:)"},
      {"master read fails during preparation",
       [](const fs::path&) {
         // No progress observer is passed either, so the failure has to be handled without one.
         NoRegistration coordinator;
         auto reader = std::make_shared<FailingMasters>();
         EXPECT_FALSE(reader->rxPrepare(coordinator, nullptr));
       },
       LogLevel::error,
       "The coordinator failed to prepare the data because of error: ", "rxPrepare(withCoordinator:observable:)"},
      {"configuration option added and removed",
       [](const fs::path& folder) {
         // The unnamed database object is destroyed at the end of this statement, so its
         // connection is gone before the reader opens the file.
         core::db::Database((folder / "c.db").string()).execute("CREATE TABLE photos (id INTEGER PRIMARY KEY)");
         auto reader = SQLiteDatabaseCatalogHelper::create<testing::EngineSQLiteReader>(
             (folder / "c.db").string(), {}, testing::EngineSQLiteReader::Settings{});
         const CatalogHelperConfigurationOption skip(CatalogHelperConfigurationOption::Case::skipReadAdjustments);
         // The option has to be added first, so that there is something to remove. The expected
         // line is the one about the removal.
         reader->addConfigurationOption(skip);
         reader->removeConfigurationOption(skip);
       },
       LogLevel::info, "Catalog Access Modification\n - removing: ", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Folder and log are new in each round. The two libraries of the same name cannot collide, and
    // a line from an earlier case cannot satisfy a later one. The log has to exist before the
    // failure is provoked.
    tests::TemporaryFolder folder;
    testing::KitLogLines log;
    c.fail(folder.path());
    // On failure the whole captured log is printed, which shows whether the line is missing or
    // only worded differently.
    EXPECT_TRUE(log.has(c.level, {c.text, c.function})) << log.all();
  }
}

}  // namespace
}  // namespace tremoline::kit
