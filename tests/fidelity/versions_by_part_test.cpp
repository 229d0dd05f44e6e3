// A run that makes its versions a part at a time, as its writer holds each part, writes the catalog
// and the report a run reading every version first writes: the same rows, the same versions with
// their edits, keywords and names, the same items in the same order. Pairs whose two masters fall
// in different parts are the case most easily lost.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/luminar/creator/luminar_catalog_creator.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/catalog_listing.h"
#include "support/kit/engine/registering_by_part.h"
#include "support/kit/lightroom/lightroom_full_catalog.h"
#include "support/kit/lightroom/lightroom_import_sessions.h"
#include "support/kit/lightroom/lightroom_masterless_copies.h"
#include "support/kit/lightroom/lightroom_pair_clashes.h"
#include "support/kit/lightroom/lightroom_stacked_copies.h"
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
Written intoLuminar(const std::string& source, const fs::path& out, std::size_t perPart, bool byPart,
                    LuminarAppVersion app) {
  fs::remove_all(out);
  const testing::RegisteringByPart registering(byPart);
  LuminarCatalogCreatorOptions options("Parts", out.string());
  options.appVersion = app;
  options._copyReferencedMasterFiles = true;
  options._mastersPerPart = perPart;
  const auto outcome = convertIntoLuminar(LightroomCatalogHelper::make(source, {}), options);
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
  return intoLuminar(source, out, perPart, byPart, LuminarAppVersion::luminar4);
}
Written intoLuminarAI(const std::string& source, const fs::path& out, std::size_t perPart, bool byPart) {
  return intoLuminar(source, out, perPart, byPart, LuminarAppVersion::luminarAI);
}
Written intoLuminarNeo(const std::string& source, const fs::path& out, std::size_t perPart, bool byPart) {
  return intoLuminar(source, out, perPart, byPart, LuminarAppVersion::luminarNeo);
}

// Windows and Mac roots, CJK and NFD names, copies, keywords, a video and rows only in the
// write-ahead log; RAW+JPEG pairs whose JPEG or raw file meets another photo's name, copies no
// master names, import sessions whose dates run against the uuids (Capture One writes the earliest
// session first), and stacks of copies across folders and collections. A master a part splits
// every pair and stack across parts; two, some.
TEST(VersionsByPart, ARunMakingItsVersionsByPartWritesWhatAWholeReadingWrites) {
  tests::TemporaryFolder folder;
  const auto full = testing::buildFullLightroomCatalog(folder.path() / "full");
  const auto pairs = testing::buildPairClashesLightroomCatalog(folder.path() / "pairs");
  testing::addMasterlessCopies(pairs);
  ASSERT_EQ(testing::addImportSessionsAgainstUuidOrder(pairs), 4);
  const auto stacked = testing::buildStackedCopiesLightroomCatalog(folder.path() / "stacked");
  using Into = Written (*)(const std::string&, const fs::path&, std::size_t, bool);
  const std::vector<std::pair<std::string, Into>> destinations = {{"Lightroom", intoLightroom},
                                                                  {"Capture One", intoCaptureOne},
                                                                  {"Luminar 4", intoLuminar4},
                                                                  {"Luminar AI", intoLuminarAI},
                                                                  {"Luminar Neo", intoLuminarNeo}};
  for (const auto& source : {full, pairs, stacked})
    for (const auto& [name, into] : destinations)
      for (const std::size_t perPart : {std::size_t{1}, std::size_t{2}, std::size_t{512}}) {
        SCOPED_TRACE(name + " from " + source + ", parts of " + std::to_string(perPart));
        const auto out = folder.path() / "out";
        const auto whole = into(source, out, perPart, false);
        const auto byPart = into(source, out, perPart, true);
        ASSERT_FALSE(whole.listing.empty());
        EXPECT_EQ(byPart.listing, whole.listing);
        EXPECT_EQ(byPart.report, whole.report);
      }
}

// Written a part at a time, a master goes once its part is written, but for those a later part
// or phase asks for: a pair's two masters, a stack's members' masters, and (into Lightroom) the
// last part's. Read whole, every master stays.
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
  for (const bool intoLightroomCatalog : {true, false})
    for (const bool byPart : {false, true}) {
      SCOPED_TRACE(std::string(intoLightroomCatalog ? "Lightroom" : "Capture One") + (byPart ? " by part" : " whole"));
      const auto reader = LightroomCatalogHelper::make(full, {});
      const auto run = intoLightroomCatalog ? intoLightroom(reader, folder.path() / "out", 1, byPart)
                                            : intoCaptureOne(reader, folder.path() / "out", 1, byPart);
      ASSERT_FALSE(run.listing.empty());
      std::size_t gone = 0;
      for (const auto& master : masters) {
        SCOPED_TRACE(fileName(master));
        // The masters are written in this order; the Lightroom writer lets its last part go with the run.
        const bool goes =
            byPart && going.count(fileName(master)) && (!intoLightroomCatalog || master != masters.back());
        EXPECT_EQ(reader->master(master->uuid()) == nullptr, goes);
        gone += goes;
      }
      const std::size_t lastKept = intoLightroomCatalog && going.count(fileName(masters.back())) ? 1 : 0;
      EXPECT_EQ(gone, byPart ? going.size() - lastKept : 0u);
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

}  // namespace
}  // namespace tremoline::kit
