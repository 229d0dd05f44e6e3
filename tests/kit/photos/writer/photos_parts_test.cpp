// The Photos writer queues its asset rows a part of the masters at a time: a library written a
// master at a time holds the rows of one written in one part, in the same order and with the same
// keys, and the run reports the same. Each part is let go once its files are written.

#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/db/database.h"
#include "kit/conversion/conversion_run.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator.h"
#include "kit/photos/new_apple_photos_catalog_helper.h"
#include "kit/photos/tasks/new_apple_photos_tasks.h"
#include "kit/reader/written_photos.h"
#include "support/image_fixtures.h"
#include "support/kit/engine/engine_fake_reader.h"
#include "support/kit/lightroom/lightroom_full_catalog.h"
#include "support/kit/photos/into_photos_run.h"
#include "support/kit/photos/masked_photos_library.h"
#include "support/kit/photos/photos_library_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// Line by line, so that a failure names the rows that moved.
void expectSameLibrary(const std::vector<std::string>& second, const std::vector<std::string>& first) {
  EXPECT_EQ(second.size(), first.size());
  for (std::size_t i = 0; i < std::min(first.size(), second.size()); ++i) EXPECT_EQ(second[i], first[i]) << i;
}

// Built once and read by both runs: a file's date the report names must be the same for both.
struct Source {
  const char* name;
  std::function<std::string(const fs::path& folder)> build;
  std::function<std::shared_ptr<CatalogHelper>(const std::string& path)> open;
};

// A Lightroom catalog (an album in its own order, an import session, a stack, a RAW+JPEG pair, a
// virtual copy, a video) and a Photos library whose still has its motion (a Live Photo, marked
// before its asset row is written).
std::vector<Source> partsSources() {
  return {
      {"Lightroom", [](const fs::path& folder) { return testing::buildFullLightroomCatalog(folder / "source"); },
       [](const std::string& path) -> std::shared_ptr<CatalogHelper> {
         return LightroomCatalogHelper::make(path, {});
       }},
      {"Photos with a Live Photo",
       [](const fs::path& folder) {
         const auto sample = tremoline::testing::buildPhotosSampleLibrary(
             folder / "source", tremoline::testing::currentPhotosGenerations().back());
         {
           core::db::Database db(sample.database.string());
           db.execute("UPDATE ZASSET SET ZKINDSUBTYPE = 2 WHERE ZUUID = ?", {sample.sunset});
         }
         std::ofstream(sample.package / "originals" / sample.sunset.substr(0, 1) / (sample.sunset + "_3.mov"),
                       std::ios::binary)
             << "motion of the sunset";
         return sample.package.string();
       },
       [](const std::string& path) -> std::shared_ptr<CatalogHelper> {
         return NewApplePhotosCatalogHelper::make(path, {});
       }}};
}

// The source converted with its videos and its masters copied, `mastersPerPart` masters a part.
testing::IntoPhotosRun convertInParts(const Source& source, const std::string& sourcePath, const fs::path& out,
                                      std::size_t mastersPerPart) {
  NewApplePhotosCatalogCreatorOptions options("Converted", out.string());
  options._ignoreVideos = false;
  options._copyReferencedMasterFiles = true;
  options._mastersPerPart = mastersPerPart;
  return testing::convertIntoPhotos(source.open(sourcePath), options);
}

// Both sources, their masters copied so that each asset is counted on its copy.
TEST(PhotosWriterParts, ALibraryWrittenAMasterAtATimeHoldsTheRowsOfOneWrittenInOnePart) {
  const auto sources = partsSources();
  for (const auto& source : sources) {
    SCOPED_TRACE(source.name);
    tests::TemporaryFolder folder;
    const auto sourcePath = source.build(folder.path() / "in");
    std::vector<std::vector<std::string>> written;
    std::vector<std::string> reports;
    for (const std::size_t mastersPerPart : {std::size_t{512}, std::size_t{1}}) {
      SCOPED_TRACE(mastersPerPart);
      const auto out = folder.path() / ("out-" + std::to_string(mastersPerPart));
      const auto run = convertInParts(source, sourcePath, out, mastersPerPart);
      ASSERT_TRUE(run.written);
      written.push_back(testing::maskedPhotosLibrary(out, run.bundle.string()));
      reports.push_back(testing::maskedPhotosText(run.outcome.result->issueLogCSV()));
    }
    ASSERT_EQ(written.size(), 2U);
    EXPECT_GT(written[0].size(), 100U);
    expectSameLibrary(written[1], written[0]);
    EXPECT_EQ(reports[1], reports[0]);
  }
}

// Each asset's resource rows come after every part's files: a photo's thumbnail row has the size
// its asset row was given, and no asset is without its rows, whatever the parts (a pair split
// across them, a virtual copy, a video, a Live Photo).
TEST(PhotosWriterParts, EveryAssetHasItsResourceRowsSizedAsItsAssetRowWhateverTheParts) {
  const auto sources = partsSources();
  for (const auto& source : sources) {
    SCOPED_TRACE(source.name);
    tests::TemporaryFolder folder;
    const auto sourcePath = source.build(folder.path() / "in");
    for (const std::size_t mastersPerPart : {std::size_t{1}, std::size_t{2}})
      for (const bool heldByPart : {false, true}) {
        SCOPED_TRACE(std::to_string(mastersPerPart) + (heldByPart ? " held by part" : ""));
        const auto out = folder.path() / ("out-" + std::to_string(mastersPerPart) + (heldByPart ? "-held" : ""));
        NewApplePhotosCatalogCreatorOptions options("Converted", out.string());
        options._ignoreVideos = false;
        options._copyReferencedMasterFiles = true;
        options._mastersPerPart = mastersPerPart;
        // The resource rows then take the versions' sizes from the plan: the versions are gone.
        options._registersHeldParts = heldByPart;
        const auto run = testing::convertIntoPhotos(source.open(sourcePath), options);
        ASSERT_TRUE(run.written);
        core::db::Configuration configuration;
        configuration.openMode = core::db::OpenMode::readOnly;
        core::db::Database db((run.bundle / "database" / "Photos.sqlite").string(), configuration);
        const auto rows = db.fetchAll(
            "SELECT a.ZKIND, a.ZWIDTH, a.ZHEIGHT, t.ZUNORIENTEDWIDTH, t.ZUNORIENTEDHEIGHT,"
            " (SELECT COUNT(*) FROM ZINTERNALRESOURCE m WHERE m.ZASSET = a.Z_PK AND m.ZRECIPEID = 0)"
            " FROM ZASSET a LEFT JOIN ZINTERNALRESOURCE t ON t.ZASSET = a.Z_PK AND t.ZRECIPEID = 65747"
            " ORDER BY a.Z_PK");
        ASSERT_GE(rows.size(), 4U);
        std::size_t photos = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
          SCOPED_TRACE(i);
          const auto& row = rows[i];
          EXPECT_EQ(row.get<std::int64_t>(5), 1) << "the asset's master resource";
          ASSERT_TRUE(row.get<std::int64_t>(3)) << "the asset's thumbnail resource";
          if (row.get<std::int64_t>(0) != 0) continue;
          ++photos;
          EXPECT_EQ(row.get<std::int64_t>(3), row.get<std::int64_t>(1));
          EXPECT_EQ(row.get<std::int64_t>(4), row.get<std::int64_t>(2));
        }
        EXPECT_GE(photos, 3U);
      }
  }
}

// A reader that forgets the versions of the masters it lets go, as the Lightroom reader does, and
// notes how many copies of the masters the library had when it was told to.
class ForgettingReader final : public testing::FakeForwardingReader, public LetsWrittenPhotosGo {
 public:
  ForgettingReader(const testing::FakeCatalog& catalog, fs::path library)
      : FakeForwardingReader(catalog), library_(std::move(library)) {}

  void letWrittenPhotosGo(const std::vector<std::string>& uuids) override {
    std::string event = "go";
    for (const auto& uuid : uuids) event += " " + uuid;
    std::size_t copies = 0;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(library_, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
      if (it->path().extension() == ".jpg") ++copies;
    }
    std::lock_guard lock(mutex_);
    events_.push_back(event + " with " + std::to_string(copies) + " copies written");
  }
  std::vector<std::string> forgetWrittenVersions(const std::vector<std::string>& uuids) override {
    std::vector<std::string> forgotten;
    std::lock_guard lock(mutex_);
    for (const auto& uuid : uuids) {
      if (!forgottenMasters_.insert(uuid).second) continue;
      for (const auto& version : catalog_.versions)
        if (version.masterUuid == uuid && forgottenVersions_.insert(version.uuid).second)
          forgotten.push_back(version.uuid);
    }
    return forgotten;
  }
  std::vector<std::string> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

  std::vector<VersionDefinitionPtr> versions(CancellationToken c) override {
    if (forgets()) throw CatalogError::corrupted("the versions were forgotten");
    return inner_.versions(c);
  }
  std::optional<std::vector<VersionDefinitionPtr>> versions(const MasterDefinition& m) override {
    if (forgot(forgottenMasters_, m.uuid()))
      throw CatalogError::corrupted("the versions of " + m.uuid() + " were forgotten");
    return inner_.versions(m);
  }
  using HasVersions::versions;
  VersionDefinitionPtr version(const std::string& id) override {
    return forgot(forgottenVersions_, id) ? nullptr : inner_.version(id);
  }

 private:
  bool forgets() {
    std::lock_guard lock(mutex_);
    return !forgottenMasters_.empty();
  }
  bool forgot(const std::set<std::string>& forgotten, const std::string& uuid) {
    std::lock_guard lock(mutex_);
    return forgotten.count(uuid) != 0;
  }

  fs::path library_;
  std::mutex mutex_;
  std::set<std::string> forgottenMasters_, forgottenVersions_;
  std::vector<std::string> events_;
};

// The files of a part (its copies, thumbnails and property lists) are the last to read its
// versions: the reader is told to let each part go once they are written and before the next
// part's are, and the library is the one a reader that keeps its versions gets.
TEST(PhotosWriterParts, EachPartIsLetGoOnceItsFilesAreWrittenAndTheLibraryStaysTheSame) {
  tests::TemporaryFolder folder;
  testing::FakeCatalog catalog;
  fs::create_directories(folder.path() / "in");
  for (int i = 1; i <= 3; ++i) {
    const std::string n = std::to_string(i);
    const auto file = folder.path() / "in" / ("IMG_" + n + ".jpg");
    ASSERT_TRUE(tremoline::testing::distinctImage(16, 12).writeJPEG(file.string(), false, true, 0.9));
    testing::FakeMasterRow master;
    master.uuid = "M" + n;
    master.fileName = file.filename().string();
    master.masterPath = file.string();
    catalog.masters.push_back(master);
    catalog.versions.push_back({"V" + n, "M" + n, std::nullopt});
  }
  // A second version of a master: its part is one master and two assets.
  catalog.versions.push_back({"V2b", "M2", std::string("Copy 1")});
  catalog.albums.push_back({"A1", "Harbour", std::nullopt, {"V3", "V1", "V2b"}});

  std::vector<std::vector<std::string>> written;
  std::vector<std::string> reports;
  std::shared_ptr<ForgettingReader> forgetting;
  for (const std::string name : {"kept", "let-go"}) {
    SCOPED_TRACE(name);
    const auto out = folder.path() / ("out-" + name);
    NewApplePhotosCatalogCreatorOptions options("Converted", out.string());
    options._copyReferencedMasterFiles = true;
    options._mastersPerPart = 1;
    std::shared_ptr<CatalogHelper> reader;
    if (name == "kept") {
      reader = std::make_shared<testing::FakeReader>(catalog);
    } else {
      forgetting = std::make_shared<ForgettingReader>(catalog, out);
      reader = forgetting;
    }
    const auto run = testing::convertIntoPhotos(reader, options);
    ASSERT_TRUE(run.written);
    written.push_back(testing::maskedPhotosLibrary(out, run.bundle.string()));
    reports.push_back(testing::maskedPhotosText(run.outcome.result->issueLogCSV()));
  }
  EXPECT_EQ(forgetting->events(),
            (std::vector<std::string>{"go M1 with 1 copies written", "go M2 with 2 copies written",
                                      "go M3 with 3 copies written"}));
  EXPECT_FALSE(forgetting->version("V1")) << "the written versions are forgotten";
  ASSERT_EQ(written.size(), 2U);
  EXPECT_EQ(std::count_if(written[0].begin(), written[0].end(),
                          [](const std::string& line) { return line.find(".jpg ") != std::string::npos; }),
            3);
  expectSameLibrary(written[1], written[0]);
  EXPECT_EQ(reports[1], reports[0]);
}

}  // namespace
}  // namespace tremoline::kit
