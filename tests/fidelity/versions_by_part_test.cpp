// A run that makes its versions a part at a time, as its writer holds each part, writes the catalog
// and the report a run reading every version first writes: the same rows, the same versions with
// their edits, keywords and names, the same items in the same order. Pairs whose two masters fall
// in different parts are the case most easily lost.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kit/captureone/captureone_catalog_helper.h"
#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/luminar/creator/luminar_catalog_creator.h"
#include "kit/model/catalog_volume.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/catalog_listing.h"
#include "platform/volumes/volume_service.h"
#include "support/kit/captureone/captureone_variants_catalog.h"
#include "support/kit/engine/registering_by_part.h"
#include "support/kit/lightroom/lightroom_full_catalog.h"
#include "support/kit/lightroom/lightroom_import_sessions.h"
#include "support/kit/lightroom/lightroom_masterless_copies.h"
#include "support/kit/lightroom/lightroom_pair_clashes.h"
#include "support/kit/lightroom/lightroom_stacked_copies.h"
#include "support/kit/lightroom/lightroom_unlocated_masters.h"
#include "support/kit/lightroom/lightroom_video_catalog.h"
#include "support/kit/photos/into_photos_run.h"
#include "support/kit/photos/masked_photos_library.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// What a run wrote: the listing of the catalog written (its own new uuids masked) and its report.
struct Written {
  std::string listing;
  std::string report;
  std::size_t reportLines = 0;
};

std::string masked(const std::string& text) {
  static const std::regex uuid("[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}");
  return std::regex_replace(text, uuid, "U");
}

Written written(const std::optional<CatalogCreatorResult>& result, const std::optional<std::string>& catalogPath) {
  Written out;
  if (!result || !catalogPath) {
    ADD_FAILURE() << "no catalog written";
    return out;
  }
  const auto reader = CatalogHelperFactory::getCatalogHelper(*catalogPath, {});
  EXPECT_TRUE(reader && reader->load(CatalogLoadingHint::standard)) << *catalogPath;
  if (!reader) return out;
  out.listing = masked(listingText(catalogListing(reader)));
  out.report = result->issueLogCSV(CatalogCreatorResult::issueLogCategories());
  for (const char c : out.report) out.reportLines += c == '\n';
  return out;
}

// Into the same folder each time, emptied before: the paths written are the same.
Written intoLightroom(const std::shared_ptr<CatalogHelper>& reader, const fs::path& out, std::size_t perPart,
                      bool byPart) {
  fs::remove_all(out);
  const testing::RegisteringByPart registering(byPart);
  LightroomCatalogCreatorOptions options("Parts", LRLibraryVersion::v12, out.string());
  options._copyReferencedMasterFiles = true;
  options._mastersPerPart = perPart;
  const auto outcome = convertIntoLightroom(reader, options);
  EXPECT_FALSE(outcome.error);
  return written(outcome.result, outcome.catalogPath);
}

Written intoLightroom(const std::string& source, const fs::path& out, std::size_t perPart, bool byPart) {
  return intoLightroom(LightroomCatalogHelper::make(source, {}), out, perPart, byPart);
}

Written intoCaptureOne(const std::shared_ptr<CatalogHelper>& reader, const fs::path& out, std::size_t perPart,
                       bool byPart) {
  fs::remove_all(out);
  const testing::RegisteringByPart registering(byPart);
  CaptureOneCatalogCreatorOptions options("Parts", CaptureOneLibraryVersion::v23, out.string());
  options._copyReferencedMasterFiles = true;
  options._mastersPerPart = perPart;
  const auto outcome = convertIntoCaptureOne(reader, options);
  EXPECT_FALSE(outcome.error);
  return written(outcome.result, outcome.catalogPath);
}

Written intoCaptureOne(const std::string& source, const fs::path& out, std::size_t perPart, bool byPart) {
  return intoCaptureOne(LightroomCatalogHelper::make(source, {}), out, perPart, byPart);
}

// Luminar keeps its edits in state files beside the catalog: their names are written too.
Written intoLuminar(const std::shared_ptr<CatalogHelper>& reader, const fs::path& out, std::size_t perPart, bool byPart,
                    LuminarAppVersion app) {
  fs::remove_all(out);
  const testing::RegisteringByPart registering(byPart);
  LuminarCatalogCreatorOptions options("Parts", out.string());
  options.appVersion = app;
  options._copyReferencedMasterFiles = true;
  options._mastersPerPart = perPart;
  const auto outcome = convertIntoLuminar(reader, options);
  EXPECT_FALSE(outcome.error);
  auto run = written(outcome.result, outcome.catalogPath);
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(out))
    files.push_back(masked(entry.path().lexically_relative(out).string()));
  std::sort(files.begin(), files.end());
  for (const auto& file : files) run.listing += "\n" + file;
  return run;
}
Written intoLuminar4(const std::string& source, const fs::path& out, std::size_t perPart, bool byPart) {
  return intoLuminar(LightroomCatalogHelper::make(source, {}), out, perPart, byPart, LuminarAppVersion::luminar4);
}
Written intoLuminarAI(const std::string& source, const fs::path& out, std::size_t perPart, bool byPart) {
  return intoLuminar(LightroomCatalogHelper::make(source, {}), out, perPart, byPart, LuminarAppVersion::luminarAI);
}
Written intoLuminarNeo(const std::string& source, const fs::path& out, std::size_t perPart, bool byPart) {
  return intoLuminar(LightroomCatalogHelper::make(source, {}), out, perPart, byPart, LuminarAppVersion::luminarNeo);
}

// Photos keeps no stacks and draws its identities anew each run: every row of its library and
// every file written, masked, beside the listing our reader gives of it.
Written intoPhotos(const std::string& source, const fs::path& out, std::size_t perPart, bool byPart) {
  fs::remove_all(out);
  const testing::RegisteringByPart registering(byPart);
  NewApplePhotosCatalogCreatorOptions options("Parts", out.string());
  options._ignoreVideos = false;
  options._copyReferencedMasterFiles = true;
  options._mastersPerPart = perPart;
  options._registersHeldParts = true;
  const auto run = testing::convertIntoPhotos(LightroomCatalogHelper::make(source, {}), options);
  EXPECT_TRUE(run.written);
  if (!run.written) return {};
  auto made = written(run.outcome.result, run.bundle.string());
  made.report = testing::maskedPhotosText(made.report);
  made.listing = testing::maskedPhotosText(made.listing);
  for (const auto& line : testing::maskedPhotosLibrary(out, run.bundle.string())) made.listing += "\n" + line;
  return made;
}

// Windows and Mac roots, CJK and NFD names, copies, keywords, a video and rows only in the
// write-ahead log; RAW+JPEG pairs whose JPEG or raw file meets another photo's name, copies no
// master names, import sessions whose dates run against the uuids (Capture One writes the earliest
// session first), stacks of copies across folders and collections, and previews of masters whose
// files are gone (the photo and the pair's raw file, left out: nothing of them is reported lost). A
// master a part splits every pair and stack across parts; two, some.
TEST(VersionsByPart, ARunMakingItsVersionsByPartWritesWhatAWholeReadingWrites) {
  tests::TemporaryFolder folder;
  const auto full = testing::buildFullLightroomCatalog(folder.path() / "full");
  const auto unfiled = testing::buildFullLightroomCatalog(folder.path() / "unfiled", true);
  fs::remove(testing::fullCatalogRibeiraPhoto(folder.path() / "unfiled"));
  fs::remove(testing::fullCatalogRawPhoto(folder.path() / "unfiled"));
  const auto pairs = testing::buildPairClashesLightroomCatalog(folder.path() / "pairs");
  testing::addMasterlessCopies(pairs);
  ASSERT_EQ(testing::addImportSessionsAgainstUuidOrder(pairs), 4);
  const auto stacked = testing::buildStackedCopiesLightroomCatalog(folder.path() / "stacked");
  using Into = Written (*)(const std::string&, const fs::path&, std::size_t, bool);
  const std::vector<std::pair<std::string, Into>> destinations = {
      {"Lightroom", intoLightroom},  {"Capture One", intoCaptureOne}, {"Luminar 4", intoLuminar4},
      {"Luminar AI", intoLuminarAI}, {"Luminar Neo", intoLuminarNeo}, {"Photos", intoPhotos}};
  // A Live Photo's still and motion, and a video's virtual copy: into Photos, one asset and a video.
  const auto clips = testing::buildLightroomVideoCatalog(folder.path() / "clips");
  for (const auto& source : {full, pairs, stacked, unfiled, clips})
    for (const auto& [name, into] : destinations)
      for (const std::size_t perPart : {std::size_t{1}, std::size_t{2}, std::size_t{512}}) {
        if (source == clips && name != "Photos") continue;
        SCOPED_TRACE(name + " from " + source + ", parts of " + std::to_string(perPart));
        const auto out = folder.path() / "out";
        const auto whole = into(source, out, perPart, false);
        const auto byPart = into(source, out, perPart, true);
        ASSERT_FALSE(whole.listing.empty());
        EXPECT_EQ(byPart.listing, whole.listing);
        EXPECT_EQ(byPart.report, whole.report);
        if (source == unfiled && (name == "Lightroom" || name == "Capture One")) {
          EXPECT_NE(whole.report.find("Ribeira.jpg"), std::string::npos) << whole.report;
          EXPECT_EQ(whole.report.find("Previews of photos whose files are not at hand"), std::string::npos)
              << whole.report;
        }
      }
}

// Keeps a weak reference to every master the reader makes, by its uuid.
class WatchedMasters final : public MasterTrigger {
 public:
  void trigger(const MasterDefinitionPtr& object, double) override {
    const std::lock_guard lock(mutex_);
    if (object) made_[object->uuid()] = object;
  }
  void trigger(CatalogError::CatalogReadError) override {}
  bool isGone(const std::string& uuid) const {
    const std::lock_guard lock(mutex_);
    const auto found = made_.find(uuid);
    return found != made_.end() && found->second.expired();
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::weak_ptr<MasterDefinition>> made_;
};

// Written a part at a time, a master goes once its part is written, but for those a later part
// or phase asks for: a pair's two masters, a stack's members' masters, and (into Lightroom and
// Luminar) the last part's. Read whole, every master stays. What the reader forgets, nothing
// else holds on to: a list of the masters by import session neither.
TEST(VersionsByPart, AWrittenMasterGoesUnlessALaterPartOrTheStacksAskForIt) {
  tests::TemporaryFolder folder;
  const auto full = testing::buildFullLightroomCatalog(folder.path() / "full");
  const auto fresh = LightroomCatalogHelper::make(full, {});
  ASSERT_TRUE(fresh->load(CatalogLoadingHint::standard));
  const auto masters = fresh->masters(nullptr);
  ASSERT_EQ(masters.size(), 7u);
  const auto fileName = [](const MasterDefinitionPtr& master) {
    return fs::path(master->masterPath().value_or("")).filename().string();
  };
  // W1, M4 and W11: in no pair or stack.
  const std::set<std::string> going = {fs::path(testing::fullCatalogTokyoPhoto(folder.path() / "full")).filename(),
                                       fs::path(testing::fullCatalogRibeiraPhoto(folder.path() / "full")).filename(),
                                       fs::path(testing::fullCatalogUndatedPhoto(folder.path() / "full")).filename()};
  enum class Into { lightroom, captureOne, luminar };
  for (const auto into : {Into::lightroom, Into::captureOne, Into::luminar})
    for (const bool byPart : {false, true}) {
      const std::string name = into == Into::lightroom    ? "Lightroom"
                               : into == Into::captureOne ? "Capture One"
                                                          : "Luminar 4";
      SCOPED_TRACE(name + (byPart ? " by part" : " whole"));
      const auto reader = LightroomCatalogHelper::make(full, {});
      const auto watched = std::make_shared<WatchedMasters>();
      reader->attachMasterTrigger(watched);
      Written run;
      if (into == Into::lightroom) run = intoLightroom(reader, folder.path() / "out", 1, byPart);
      if (into == Into::captureOne) run = intoCaptureOne(reader, folder.path() / "out", 1, byPart);
      if (into == Into::luminar)
        run = intoLuminar(reader, folder.path() / "out", 1, byPart, LuminarAppVersion::luminar4);
      ASSERT_FALSE(run.listing.empty());
      std::size_t gone = 0;
      for (const auto& master : masters) {
        SCOPED_TRACE(fileName(master));
        const bool forgotten = reader->master(master->uuid()) == nullptr;
        EXPECT_EQ(watched->isGone(master->uuid()), forgotten);
        // Into Lightroom the masters are written in this order; into Luminar by import session,
        // so that any one of those going may be the last part's.
        if (into != Into::luminar || !going.count(fileName(master))) {
          EXPECT_EQ(forgotten,
                    byPart && going.count(fileName(master)) && (into != Into::lightroom || master != masters.back()));
        }
        gone += forgotten;
      }
      const std::size_t lastKept =
          into == Into::luminar || (into == Into::lightroom && going.count(fileName(masters.back()))) ? 1 : 0;
      if (byPart && into == Into::luminar) {
        EXPECT_GE(gone, going.size() - lastKept);
      } else {
        EXPECT_EQ(gone, byPart ? going.size() - lastKept : 0u);
      }
    }
}

// A master row whose file row is gone makes no master, but a whole reading still makes its
// versions: the report names the master as not converted and lists no loss of its versions, which
// the destination never holds; a run by part reports the same, not a failure of the whole list.
TEST(VersionsByPart, VersionsOfAMasterRowWithoutItsFileAreListedByPartToo) {
  tests::TemporaryFolder folder;
  const auto full = testing::buildFullLightroomCatalog(folder.path() / "full");
  const auto versions = testing::loseFileRowOfACopiedMaster(full);
  ASSERT_EQ(versions.size(), 2u);
  using Into = Written (*)(const std::string&, const fs::path&, std::size_t, bool);
  const std::vector<std::pair<std::string, Into>> destinations = {
      {"Lightroom", intoLightroom}, {"Capture One", intoCaptureOne}, {"Luminar Neo", intoLuminarNeo}};
  for (const auto& [name, into] : destinations)
    for (const std::size_t perPart : {std::size_t{1}, std::size_t{2}}) {
      SCOPED_TRACE(name + ", parts of " + std::to_string(perPart));
      const auto out = folder.path() / "out";
      const auto whole = into(full, out, perPart, false);
      const auto byPart = into(full, out, perPart, true);
      ASSERT_NE(whole.report.find("Content,Missing file,Master,The master " + versions.front() + " has no file"),
                std::string::npos)
          << whole.report;
      const std::string loss = "Content,Loss: not kept by the destination,Version,";
      std::istringstream lines(whole.report);
      for (std::string line; std::getline(lines, line);) {
        if (line.rfind(loss, 0) != 0) continue;
        auto item = line.substr(loss.size() + (line[loss.size()] == '"' ? 1 : 0));
        item = item.substr(0, item.find_first_of(",: "));
        for (const auto& version : versions) EXPECT_NE(item, version) << line;
      }
      EXPECT_EQ(byPart.report.find("could not be listed"), std::string::npos) << byPart.report;
      EXPECT_EQ(byPart.report, whole.report);
      EXPECT_EQ(byPart.listing, whole.listing);
    }
}

// The rows no master names are reported once each, as a whole reading reports them, though no
// part reads them.
TEST(VersionsByPart, CopiesNoMasterNamesAreReportedByPartToo) {
  tests::TemporaryFolder folder;
  const auto pairs = testing::buildPairClashesLightroomCatalog(folder.path() / "pairs");
  const auto added = testing::addMasterlessCopies(pairs);
  for (const bool byPart : {false, true}) {
    SCOPED_TRACE(byPart ? "by part" : "whole");
    const auto run = intoLightroom(pairs, folder.path() / "out", 1, byPart);
    const std::string row = "Content,Corrupted data in the source,Version,The version has no master in the catalog.,";
    std::size_t rows = 0;
    for (auto at = run.report.find(row); at != std::string::npos; at = run.report.find(row, at + 1)) ++rows;
    EXPECT_EQ(rows, added.size()) << run.report;
  }
}

// A master row whose file, folder or root folder row is gone is counted and not converted: the
// report names each one, read whole or by part, with the file name the catalog still knows.
TEST(VersionsByPart, MastersThatCannotBeLocatedAreNamedWholeAndByPart) {
  tests::TemporaryFolder folder;
  const auto c = testing::buildUnlocatedMastersLightroomCatalog(folder.path() / "unlocated");
  const std::vector<std::string> named = {
      "The master " + c.withoutFile + " has no file in the catalog: its file row 3 is missing",
      "The master " + c.withoutFolderName + " (" + c.withoutFolder +
          ") has no folder in the catalog: its folder row 3 is missing",
      "The master " + c.withoutRootPath + " (" + c.withoutRoot +
          ") has no root folder in the catalog: its root folder row 3 is missing"};
  using Into = Written (*)(const std::string&, const fs::path&, std::size_t, bool);
  const std::vector<std::pair<std::string, Into>> destinations = {{"Lightroom", intoLightroom},
                                                                  {"Capture One", intoCaptureOne}};
  for (const auto& [name, into] : destinations)
    for (const std::size_t perPart : {std::size_t{1}, std::size_t{2}}) {
      SCOPED_TRACE(name + ", parts of " + std::to_string(perPart));
      const auto out = folder.path() / "out";
      const auto whole = into(c.catalog, out, perPart, false);
      const auto byPart = into(c.catalog, out, perPart, true);
      std::vector<std::string> missing;
      std::istringstream lines(whole.report);
      for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("Content,Missing file,Master,", 0) == 0) missing.push_back(line);
      }
      ASSERT_EQ(missing.size(), named.size()) << whole.report;
      for (std::size_t i = 0; i < named.size(); ++i)
        EXPECT_EQ(missing[i], "Content,Missing file,Master," + named[i] + ",," + named[i] + ",");
      EXPECT_NE(whole.report.find("\"Master: 5 expected, "), std::string::npos) << whole.report;
      EXPECT_EQ(byPart.report, whole.report);
      EXPECT_EQ(byPart.listing, whole.listing);
    }
}

// The fixture's referenced files are below the test's folder: its disk is mapped there while the
// test runs.
class MappedFixtureDisk {
 public:
  explicit MappedFixtureDisk(const fs::path& local) : before_(catalogVolumeService().volumeMap()) {
    catalogVolumeService().addVolumeMapping("Fixture Disk", local.string());
  }
  ~MappedFixtureDisk() { catalogVolumeService().setVolumeMap(before_); }
  MappedFixtureDisk(const MappedFixtureDisk&) = delete;
  MappedFixtureDisk& operator=(const MappedFixtureDisk&) = delete;

 private:
  std::map<std::string, std::string> before_;
};

// From Capture One, the variants a part at a time: copies named by their titles, colour tags,
// keywords, a rating beyond the scale, a curve that does not decode, a missing file, variants the
// reading skips (no default layer, no uuid, a trashed image's), an album and a stack. Parts of one
// master split the stack and the album across parts. Two variants sharing a uuid have the run read
// its variants whole, as the run reading them whole.
TEST(VersionsByPart, CaptureOneVariantsMadeByPartWriteWhatAWholeReadingWrites) {
  tests::TemporaryFolder folder;
  const MappedFixtureDisk disk(folder.path() / "Fixture");
  using Into = Written (*)(const std::shared_ptr<CatalogHelper>&, const fs::path&, std::size_t, bool);
  const std::vector<std::pair<std::string, Into>> destinations = {
      {"Lightroom", intoLightroom},
      {"Capture One", intoCaptureOne},
      {"Luminar Neo",
       [](const std::shared_ptr<CatalogHelper>& reader, const fs::path& out, std::size_t perPart, bool byPart) {
         return intoLuminar(reader, out, perPart, byPart, LuminarAppVersion::luminarNeo);
       }}};
  for (const bool sharedUuid : {false, true})
    for (const auto& [name, into] : destinations)
      for (const std::size_t perPart : {std::size_t{1}, std::size_t{2}, std::size_t{512}}) {
        if (sharedUuid && perPart != 1) continue;
        SCOPED_TRACE(name + ", parts of " + std::to_string(perPart) + (sharedUuid ? ", a uuid shared" : ""));
        fs::remove_all(folder.path() / "Variants.cocatalog");
        const auto source = tremoline::testing::writeVariantsCaptureOneCatalog(folder.path(), sharedUuid).string();
        const auto out = folder.path() / "out";
        const auto whole = into(CaptureOneCatalogHelper::make(source, {}), out, perPart, false);
        const auto byPart = into(CaptureOneCatalogHelper::make(source, {}), out, perPart, true);
        ASSERT_FALSE(whole.listing.empty());
        // What the report must name in both: the rating, the curve and the missing file.
        for (const auto* named : {"IMG_0101.JPG (variant 2)", "0A1B2C3D-0101-4000-8000-000000000003", "Ame"})
          EXPECT_NE(whole.report.find(named), std::string::npos) << named << "\n" << whole.report;
        EXPECT_EQ(byPart.listing, whole.listing);
        EXPECT_EQ(byPart.report, whole.report);
      }
}

// Written a part at a time from Capture One, a master goes with its versions once its part is
// written or left out (its file missing), but for a stack's members and the last part's; read
// whole, every master stays.
TEST(VersionsByPart, AWrittenCaptureOneMasterGoesUnlessALaterStepAsksForIt) {
  tests::TemporaryFolder folder;
  const auto source = tremoline::testing::writeVariantsCaptureOneCatalog(folder.path()).string();
  const MappedFixtureDisk disk(folder.path() / "Fixture");
  const auto fresh = CaptureOneCatalogHelper::make(source, {});
  ASSERT_TRUE(fresh && fresh->load(CatalogLoadingHint::standard));
  std::map<std::string, std::string> masters;
  for (const auto& master : fresh->masters(nullptr))
    masters[master->uuid()] = fs::path(master->masterPath().value_or("")).filename().string();
  ASSERT_EQ(masters.size(), 6u);
  // IMG_0101 and IMG_0104 are stacked, Ame\u0301lie's file is missing, IMG_0106 is the last part's.
  const std::set<std::string> going = {"Ame\xCC\x81lie.jpg", "\xE6\x9D\xB1\xE4\xBA\xAC.jpg", "IMG_0105.JPG"};
  for (const bool byPart : {false, true}) {
    SCOPED_TRACE(byPart ? "by part" : "whole");
    const auto reader = CaptureOneCatalogHelper::make(source, {});
    const auto run = intoLightroom(reader, folder.path() / "out", 1, byPart);
    ASSERT_FALSE(run.listing.empty());
    std::set<std::string> gone;
    for (const auto& [uuid, name] : masters)
      if (!reader->master(uuid)) gone.insert(name);
    EXPECT_EQ(gone, byPart ? going : std::set<std::string>{});
  }
}

}  // namespace
}  // namespace tremoline::kit
