// A run that makes its versions a part at a time, as its writer holds each part, writes the catalog
// and the report a run reading every version first writes: the same rows, the same versions with
// their edits, keywords and names, the same items in the same order. Pairs whose two masters fall
// in different parts are the case most easily lost.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/catalog_listing.h"
#include "support/kit/engine/registering_by_part.h"
#include "support/kit/lightroom/lightroom_full_catalog.h"
#include "support/kit/lightroom/lightroom_masterless_copies.h"
#include "support/kit/lightroom/lightroom_pair_clashes.h"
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
Written intoLightroom(const std::string& source, const fs::path& out, std::size_t perPart, bool byPart) {
  fs::remove_all(out);
  const testing::RegisteringByPart registering(byPart);
  LightroomCatalogCreatorOptions options("Parts", LRLibraryVersion::v12, out.string());
  options._copyReferencedMasterFiles = true;
  options._mastersPerPart = perPart;
  const auto outcome = convertIntoLightroom(LightroomCatalogHelper::make(source, {}), options);
  EXPECT_FALSE(outcome.error);
  return written(outcome.result, outcome.catalogPath);
}

Written intoCaptureOne(const std::string& source, const fs::path& out, std::size_t perPart, bool byPart) {
  fs::remove_all(out);
  const testing::RegisteringByPart registering(byPart);
  CaptureOneCatalogCreatorOptions options("Parts", CaptureOneLibraryVersion::v23, out.string());
  options._copyReferencedMasterFiles = true;
  options._mastersPerPart = perPart;
  const auto outcome = convertIntoCaptureOne(LightroomCatalogHelper::make(source, {}), options);
  EXPECT_FALSE(outcome.error);
  return written(outcome.result, outcome.catalogPath);
}

// Windows and Mac roots, CJK and NFD names, copies, keywords, a video and rows only in the
// write-ahead log; RAW+JPEG pairs whose JPEG or raw file meets another photo's name, and copies
// no master names. A master a part splits every pair across parts; two, some.
TEST(VersionsByPart, ARunMakingItsVersionsByPartWritesWhatAWholeReadingWrites) {
  tests::TemporaryFolder folder;
  const auto full = testing::buildFullLightroomCatalog(folder.path() / "full");
  const auto pairs = testing::buildPairClashesLightroomCatalog(folder.path() / "pairs");
  testing::addMasterlessCopies(pairs);
  using Into = Written (*)(const std::string&, const fs::path&, std::size_t, bool);
  const std::vector<std::pair<std::string, Into>> destinations = {{"Lightroom", intoLightroom},
                                                                  {"Capture One", intoCaptureOne}};
  for (const auto& source : {full, pairs})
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
