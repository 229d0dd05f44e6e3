// The volume browser's decisions: the strip, the view states, the rows, drops, and the small rules
// of the shell around it.

#include "app/browser_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "app/catalog_discovery.h"
#include "app/conversion_history.h"
#include "support/kit/folder_fixture.h"
#include "support/temporary_folder.h"

using namespace tremoline;
using namespace tremoline::app;
namespace fs = std::filesystem;

namespace {

platform::MountedVolume mount(std::string point, std::optional<std::string> uuid, std::optional<std::string> label) {
  platform::MountedVolume volume;
  volume.mountPoint = std::move(point);
  volume.uuid = std::move(uuid);
  volume.label = std::move(label);
  return volume;
}

kit::CatalogLocation catalogAt(const std::string& path) { return locationFor(path, kit::CatalogType::lightroom()); }

}  // namespace

TEST(BrowserModel, PluralForms) {
  EXPECT_EQ(countText(1, "photo", "photos"), "1 photo");
  EXPECT_EQ(countText(0, "photo", "photos"), "0 photos");
  EXPECT_EQ(catalogsFoundText(0), "");
  EXPECT_EQ(catalogsFoundText(1), "1 catalog found");
  EXPECT_EQ(catalogsFoundText(12), "12 catalogs found");

  kit::CatalogInfo info(kit::CatalogType::lightroom(), std::string("/Volumes/Disk/Family.2019.lrcat"));
  EXPECT_EQ(mediaSummaryText(info), "0 photos, 0 videos");
  info.photoCount = kit::CatalogPhotoCount{0, 1, 0, 0, 1};
  info.videoCount = kit::CatalogVideoCount{1, 0, 0, 1};
  EXPECT_EQ(mediaSummaryText(info), "1 photo, 1 video");
  info.photoCount = kit::CatalogPhotoCount{2, 3, 1, 4, 9};
  info.videoCount = kit::CatalogVideoCount{7, 0, 0, 7};
  EXPECT_EQ(mediaSummaryText(info), "6 photos, 7 videos");
  EXPECT_EQ(catalogRowTitle(info), "Family");
  info.appVersion = kit::SemanticVersion(12, 3);
  EXPECT_EQ(catalogRowTitle(info), "Family (v 12.3)");
  EXPECT_EQ(catalogRowTitle(kit::CatalogInfo{}), "Unknown");
}

// The strip follows the volume list's order (the root, then by mount point) and keeps the count
// under each volume when the volumes are read again.
TEST(BrowserModel, StripKeepsOrderAndCountsAcrossRefresh) {
  tests::TemporaryFolder folder;
  ConversionHistory history(folder.path() / "history.json");
  VolumeBrowserModel model;
  const auto root = mount("/", "root-uuid", std::nullopt);
  const auto photos = mount("/media/anna/Photos", "1111-AAAA", "Photos");
  const auto backup = mount("/media/anna/Backup", std::nullopt, std::nullopt);
  model.setVolumes({root, backup, photos});
  EXPECT_EQ(model.viewState(history), BrowserViewState::welcome);

  model.choose("1111-AAAA");
  model.beginSearch(false);
  EXPECT_EQ(model.viewState(history), BrowserViewState::searching);
  const auto first = catalogAt("/media/anna/Photos/Lightroom/Family.lrcat");
  model.addCatalogs("1111-AAAA", {first, first, catalogAt("/media/anna/Photos/Wedding.lrcat")});
  model.endSearch();
  EXPECT_EQ(model.viewState(history), BrowserViewState::catalogList);
  EXPECT_EQ(model.shownCatalogs(history).size(), 2u);

  model.setVolumes({root, backup, photos});
  auto items = model.stripItems();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].name, "Computer");
  EXPECT_EQ(items[1].key, "/media/anna/Backup");
  EXPECT_EQ(items[1].name, "Backup");
  EXPECT_EQ(items[2].subLabel, "2 catalogs found");
  EXPECT_EQ(items[1].subLabel, "");
  ASSERT_TRUE(model.chosenVolume());

  // Unmounted: its item, its count and the choice go.
  model.setVolumes({root, backup});
  EXPECT_FALSE(model.chosenVolume());
  EXPECT_EQ(model.viewState(history), BrowserViewState::welcome);
  model.setVolumes({root, backup, photos});
  EXPECT_EQ(model.stripItems()[2].subLabel, "");
}

TEST(BrowserModel, FilterAndNoCatalogState) {
  tests::TemporaryFolder folder;
  ConversionHistory history(folder.path() / "history.json");
  VolumeBrowserModel model;
  model.setVolumes({mount("/media/x", "X", "X")});
  model.choose("X");
  model.beginSearch(true);
  const auto family = catalogAt("/media/x/Family.lrcat");
  const auto wedding = catalogAt("/media/x/Wedding.lrcat");
  model.addCatalogs("X", {family, wedding});
  model.endSearch();
  EXPECT_TRUE(model.listFromDeepScan());
  history.record(family, locationFor("/tmp/out/Family", kit::CatalogType::fileSystem()), ConversionStatus::ok, 1);

  model.convertedFilter = true;
  ASSERT_EQ(model.shownCatalogs(history).size(), 1u);
  EXPECT_EQ(model.shownCatalogs(history)[0], family);
  model.convertedFilter = false;
  model.nameFilter = "WEDD";
  EXPECT_EQ(model.shownCatalogs(history).size(), 1u);
  model.nameFilter = "nothing like it";
  EXPECT_TRUE(model.filterActive());
  EXPECT_EQ(model.viewState(history), BrowserViewState::noCatalogFound);
  model.resetFilter();
  EXPECT_EQ(model.shownCatalogs(history).size(), 2u);
  model.kindFilter = kit::CatalogType::captureOne().rawValue();
  EXPECT_TRUE(model.shownCatalogs(history).empty());
  EXPECT_EQ(stripHeight(BrowserViewState::catalogList), 163);
  EXPECT_EQ(stripHeight(BrowserViewState::welcome), 198);
}

// A catalog that cannot be read says why and offers no upgrade; only an old version does.
TEST(BrowserModel, RowStates) {
  const auto location = catalogAt("/media/x/Family.2019.lrcat");
  auto row = catalogRowState(location, nullptr);
  EXPECT_EQ(row.title, "Family.2019");
  EXPECT_TRUE(row.canConvert);
  EXPECT_FALSE(row.warning);

  CatalogSummaryAnswer failed{std::nullopt, AsyncCatalogAnalyserStatus::error, "database disk image is malformed"};
  row = catalogRowState(location, &failed);
  EXPECT_TRUE(row.warning);
  EXPECT_EQ(row.warningText, "database disk image is malformed");
  EXPECT_FALSE(row.offersUpgrade);
  EXPECT_FALSE(row.canConvert);

  kit::CatalogInfo info(kit::CatalogType::lightroom(), location.url());
  info.appVersion = kit::SemanticVersion(12, 0);
  CatalogSummaryAnswer good{info, AsyncCatalogAnalyserStatus::done, std::nullopt};
  row = catalogRowState(location, &good);
  EXPECT_EQ(row.title, "Family (v 12.0)");
  EXPECT_TRUE(row.canConvert);
  EXPECT_FALSE(row.offersUpgrade);

  info.appVersion = kit::SemanticVersion(3, 0);
  CatalogSummaryAnswer old{info, AsyncCatalogAnalyserStatus::done, std::nullopt};
  row = catalogRowState(location, &old);
  EXPECT_TRUE(row.warning);
  EXPECT_TRUE(row.offersUpgrade);
  EXPECT_FALSE(row.canConvert);
  EXPECT_NE(row.warningText.find("5.0.6"), std::string::npos) << row.warningText;

  // Without a version, or for a kind whose versions are not checked, nothing to update.
  info.appVersion.reset();
  CatalogSummaryAnswer unknown{info, AsyncCatalogAnalyserStatus::done, std::nullopt};
  EXPECT_FALSE(catalogRowState(location, &unknown).offersUpgrade);
  kit::CatalogInfo folders(kit::CatalogType::fileSystem(), std::string("/media/x/Photos"));
  folders.appVersion = kit::SemanticVersion(0, 1);
  CatalogSummaryAnswer tree{folders, AsyncCatalogAnalyserStatus::done, std::nullopt};
  EXPECT_TRUE(catalogRowState(location, &tree).canConvert);
}

// The first acceptable path is the one offered, for the icon and the drop alike; each path is asked
// once whether it is a takeout.
TEST(BrowserModel, DropOfferTakesTheFirstAcceptedPath) {
  tests::TemporaryFolder folder;
  const auto takeout = folder.path() / "Takeout";
  const auto plain = folder.path() / "Plain";
  fs::create_directories(takeout);
  fs::create_directories(plain);
  std::map<std::string, int> asked;
  const auto isTakeout = [&](const std::string& path) {
    ++asked[path];
    return fs::path(path).filename() == "Takeout";
  };
  auto offer = dropOffer(
      {(folder.path() / "notes.txt").string(), plain.string(), takeout.string(), "/Volumes/Disk/Family.lrcat"},
      isTakeout);
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->path, takeout.string());
  EXPECT_EQ(offer->kind, kit::CatalogType::googlePhotos());
  EXPECT_EQ(asked[plain.string()], 1);
  EXPECT_EQ(asked[takeout.string()], 1);
  EXPECT_EQ(asked.size(), 2u);

  offer = dropOffer({"/Volumes/Disk/Family.LRCAT", takeout.string()}, isTakeout);
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->kind, kit::CatalogType::lightroom());
  EXPECT_FALSE(dropOffer({(folder.path() / "notes.txt").string()}, isTakeout));
  EXPECT_FALSE(dropOffer({}, isTakeout));
}

TEST(BrowserModel, DensityPeaks) {
  EXPECT_TRUE(densityPeaks({}, 0, 400, 100, 1).empty());
  const auto peaks = densityPeaks({0, 10, 100, 1}, 100, 110, 61, 1);
  ASSERT_EQ(peaks.size(), 4u);
  EXPECT_FALSE(peaks[0]);
  const double step = 100 / 5.2;
  ASSERT_TRUE(peaks[2]);
  EXPECT_DOUBLE_EQ(peaks[2]->height, 50);
  EXPECT_DOUBLE_EQ(peaks[2]->left, 5 + step * 2.5);
  EXPECT_DOUBLE_EQ(peaks[2]->base, 1.2 * step);
  EXPECT_DOUBLE_EQ(peaks[1]->height, 25);
  // A single photo still shows: measured as two against twice the highest.
  EXPECT_DOUBLE_EQ(peaks[3]->height, 50 * std::log10(2.0) / std::log10(200.0));
  EXPECT_GT(peaks[3]->z, peaks[1]->z);
  EXPECT_GT(peaks[1]->z, peaks[2]->z);
  // One photo at most: every peak full, no division by log10(1).
  const auto single = densityPeaks({1, 0, 1}, 1, 100, 50, 1);
  EXPECT_DOUBLE_EQ(single[0]->height, 39);
  // A chart narrower than its margins draws nothing below zero.
  for (const auto& peak : densityPeaks({3, 4}, 4, 4, 5, 2)) EXPECT_GE(peak->height, 0);
}

TEST(BrowserModel, ShellRules) {
  EXPECT_DOUBLE_EQ(parallaxDistance(2089.005235602094, 1089.005235602094, 3), 250);
  EXPECT_DOUBLE_EQ(parallaxDistance(2089.005235602094, 2600, 3), 0);
  EXPECT_EQ(preferenceTabs(false), std::vector<std::string>{"general"});
  EXPECT_EQ(preferenceTabs(true).size(), 2u);
  EXPECT_FALSE(automaticUpdateChecksShown(false, true));
  EXPECT_TRUE(automaticUpdateChecksShown(true, true));
  EXPECT_EQ(quitStep(true), QuitStep::askFirst);
  EXPECT_EQ(quitStep(false), QuitStep::quitNow);
  EXPECT_TRUE(releaseNotesShown("000", "1.2"));
  EXPECT_TRUE(releaseNotesShown("1.1", "1.2"));
  EXPECT_FALSE(releaseNotesShown("1.2", "1.2"));
}
