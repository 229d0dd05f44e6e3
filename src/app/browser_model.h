#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalog_summaries.h"
#include "kit/model/catalog_location.h"
#include "kit/reader/catalog_info.h"
#include "platform/volumes/volume_service.h"

namespace tremoline::app {

class ConversionHistory;

/// "1 photo", "2 photos", "0 photos": the count and the form that goes with it.
std::string countText(std::int64_t count, std::string_view singular, std::string_view plural);
/// The line under a volume: "1 catalog found", "3 catalogs found"; nothing for none.
std::string catalogsFoundText(std::size_t count);
/// The summary line of a catalog row: "6 photos, 1 video" (masters without dual formats counted twice).
std::string mediaSummaryText(const kit::CatalogInfo& info);
/// The title of a catalog row: its name (extensions removed) and " (v 12.3)" when the version is known.
std::string catalogRowTitle(const kit::CatalogInfo& info);

/// The key of a volume in the strip: its UUID, else its mount point.
std::string volumeKey(const platform::MountedVolume& volume);
/// The name shown for a volume: its label, else the last part of its mount point, "/" as "Computer".
std::string volumeDisplayName(const platform::MountedVolume& volume);

/// One item of the volume strip.
struct VolumeStripItem {
  std::string key;
  std::string mountPoint;
  std::string name;
  std::string subLabel;
};

/// The four states of the browser, by page.
enum class BrowserViewState { catalogList = 0, noCatalogFound = 1, welcome = 2, searching = 3 };
/// The strip is lower while a list shows, to leave room for it.
int stripHeight(BrowserViewState state);

/// What a catalog row shows and offers.
struct CatalogRowState {
  std::string title;
  std::string detail;
  bool warning = false;
  std::string warningText;
  /// Convert, or (only for a version its application must first update) upgrade; never both.
  bool canConvert = true;
  bool offersUpgrade = false;
};
/// The row of a catalog from what is known: nothing yet (its name only), its summary, or the error
/// that reading it gave. An unreadable catalog shows the error and offers neither action; the
/// upgrade is only for a summary whose version its application no longer reads.
CatalogRowState catalogRowState(const kit::CatalogLocation& location, const CatalogSummaryAnswer* answer);

/// The volume browser's state: the volumes, the chosen one, the catalogs found on each (once per
/// location, in the order found), how they were found, the filter and the running searches.
/// Every decision of the screen comes from here; the widgets only show it.
class VolumeBrowserModel {
 public:
  /// Replaces the volumes (in the volume list's order: the root first, then by mount point). The
  /// chosen volume stays chosen while mounted; the counts found stay with their volumes.
  void setVolumes(const std::vector<platform::MountedVolume>& volumes);
  const std::vector<platform::MountedVolume>& volumes() const { return volumes_; }
  std::vector<VolumeStripItem> stripItems() const;

  /// Chooses a volume by key; an unknown key (or none) leaves no volume chosen.
  void choose(const std::optional<std::string>& key);
  std::optional<platform::MountedVolume> chosenVolume() const;

  /// A search of the chosen volume starts: its earlier list goes.
  void beginSearch(bool deep);
  /// Adds what a search found on the volume `key`; a location already listed is not added again.
  void addCatalogs(const std::string& key, const std::vector<kit::CatalogLocation>& found);
  void endSearch();
  bool searching() const { return searching_; }
  bool listFromDeepScan() const;

  /// The filter: a kind (by raw value), converted or not, and a part of the name (any case).
  std::optional<std::int64_t> kindFilter;
  std::optional<bool> convertedFilter;
  std::string nameFilter;
  bool filterActive() const;
  void resetFilter();

  /// The catalogs of the chosen volume that pass the filter, in the order found.
  std::vector<kit::CatalogLocation> shownCatalogs(const ConversionHistory& history) const;
  std::size_t catalogCount(const std::string& key) const;
  BrowserViewState viewState(const ConversionHistory& history) const;

 private:
  struct VolumeContent {
    std::vector<kit::CatalogLocation> catalogs;
    bool fromDeepScan = false;
    bool searched = false;
  };
  std::vector<platform::MountedVolume> volumes_;
  std::optional<std::string> chosen_;
  std::map<std::string, VolumeContent> content_;
  bool searching_ = false;
};

/// A catalog is converted when the history has a conversion of it.
bool isConverted(const ConversionHistory& history, const kit::CatalogLocation& location);

/// What a drop offers: the first dragged path that is a catalog of a readable kind (by extension)
/// or a takeout folder. The icon and the drop use the same path; the takeout test runs once a path.
struct DropOffer {
  std::string path;
  kit::CatalogType kind = kit::CatalogType::unknown();
};
std::optional<DropOffer> dropOffer(const std::vector<std::string>& paths,
                                   const std::function<bool(const std::string&)>& isTakeout);

/// One peak of the timeline chart, in the chart's own coordinates (y up from the axis).
struct DensityPeak {
  double left = 0;
  double base = 0;
  double height = 0;
  /// Lower peaks lie in front of higher ones.
  double z = 0;
};
/// The peaks of `bins` in a chart `width` × `height` with an axis `axisWidth` thick; an empty bin
/// has no peak. The highest bin fills the plot; the others by the logarithm of their count.
std::vector<std::optional<DensityPeak>> densityPeaks(const std::vector<std::int64_t>& bins, std::int64_t maxCount,
                                                     double width, double height, double axisWidth);

/// How far the onboarding picture moves per page: half of what it is wider than the window, shared
/// by the page changes; nothing when the window is the wider.
double parallaxDistance(double pictureWidth, double windowWidth, int pages);

/// The preference tabs this build offers: no update tab, for there is no updater.
std::vector<std::string> preferenceTabs(bool hasUpdater);
/// Whether automatic update checks show as on: only when an updater exists and its flag is set.
bool automaticUpdateChecksShown(bool hasUpdater, bool flag);

/// What Quit does while a conversion runs: ask first; a yes cancels the run and waits for its clean-up.
enum class QuitStep { quitNow, askFirst };
QuitStep quitStep(bool conversionRunning);

/// The release notes are shown unless hidden for this version ("000" hides none).
bool releaseNotesShown(const std::string& hiddenForVersion, const std::string& runningVersion);

}  // namespace tremoline::app
