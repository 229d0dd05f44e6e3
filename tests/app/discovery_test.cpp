// Discovery: the deep scan over a temporary tree with a faked second device, and the timeline bins.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/catalog_discovery.h"
#include "app/conversion_history.h"
#include "app/timeline_bins.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/takeout_fixture.h"
#include "support/scoped_time_zone.h"
#include "support/temporary_folder.h"

namespace tremoline::app {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> paths(const DeepScanResult& result, const fs::path& root) {
  std::vector<std::string> list;
  for (const auto& location : result.found) list.push_back(fs::relative(*location.url(), root).string());
  return list;
}

TEST(DeepScan, StaysOnOneFileSystemSkipsPackagesAndAlwaysCompletes) {
  tests::TemporaryFolder folder;
  const auto root = folder.path();
  testing::writeText(root / "Pictures" / "Wedding.lrcat", "");
  testing::writeText(root / "Pictures" / "Upper.LRCAT", "");
  testing::writeText(root / "Pictures" / "notes.txt", "");
  fs::create_directories(root / "Pictures" / "Library.photoslibrary" / "database");
  testing::writeText(root / "Pictures" / "Library.photoslibrary" / "inner.lrcat", "");
  testing::writeText(root / "Pictures" / ".hidden" / "Hidden.lrcat", "");
  testing::writeText(root / "Backups.backupdb" / "Old.lrcat", "");
  testing::writeText(root / "External" / "Other.lrcat", "");
  fs::create_directories(root / "Locked");
  fs::create_directory_symlink(root / "Pictures", root / "Link");
  // "External" lies on another device; "Locked" cannot be read.
  DeepScanOptions options;
  options.deviceOf = [&](const std::string& path) -> std::optional<dev_t> {
    return fs::path(path).lexically_relative(root).string().rfind("External", 0) == 0 ? 2 : 1;
  };
  fs::permissions(root / "Locked", fs::perms::none);
  const auto result = deepScan(root.string(), kit::CatalogVolume::startupVolume(), options);
  fs::permissions(root / "Locked", fs::perms::owner_all);
  EXPECT_EQ(paths(result, root), (std::vector<std::string>{"Pictures/Library.photoslibrary", "Pictures/Upper.LRCAT",
                                                           "Pictures/Wedding.lrcat"}));
  EXPECT_EQ(result.found.back().type(), kit::CatalogType::lightroom());
  EXPECT_EQ(result.found.front().type(), kit::CatalogType::newApplePhotos());
  EXPECT_EQ(result.skipped, std::vector<std::string>{(root / "External").string()});
  EXPECT_FALSE(result.stopped);
}

// The archives of a split takeout, each unpacked on its own, are one catalog in parts: listed one by
// one, each would be converted without the metadata the others hold. The scan names them instead.
TEST(DeepScan, ArchivesOfASplitTakeoutAreReportedNotListed) {
  tests::TemporaryFolder folder;
  const auto root = folder.path();
  const auto roots = testing::writeTakeoutSplitExport(
      root / "Downloads", {"takeout-20231104T101010Z-001", "takeout-20231104T101010Z-002"},
      {"Google Photos", "Google Fotos"});
  const auto single = testing::writeTakeoutSplitExport(root / "Old", {"takeout-20190101T000000Z-001"}, {"Google Photos"});
  const auto result = deepScan(root.string(), kit::CatalogVolume::startupVolume());
  EXPECT_EQ(paths(result, root), std::vector<std::string>{fs::relative(single.front(), root).string()});
  ASSERT_EQ(result.errors.size(), 1u);
  EXPECT_NE(result.errors.front().find((root / "Downloads").string()), std::string::npos) << result.errors.front();
  EXPECT_NE(result.errors.front().find("takeout-20231104T101010Z-002"), std::string::npos) << result.errors.front();
}

TEST(DeepScan, TheSystemsOwnFoldersAreNeverEntered) {
  DeepScanOptions options;
  options.maxDepth = 1;
  const auto result = deepScan("/", kit::CatalogVolume::startupVolume(), options);
  for (const char* system : {"/proc", "/sys", "/dev", "/run"}) {
    if (fs::exists(system)) {
      EXPECT_NE(std::find(result.skipped.begin(), result.skipped.end(), system), result.skipped.end()) << system;
    }
  }
}

TEST(DeepScan, AStopEndsTheWalk) {
  tests::TemporaryFolder folder;
  for (int i = 0; i < 5; ++i) testing::writeText(folder.path() / ("d" + std::to_string(i)) / "x.lrcat", "");
  DeepScanOptions options;
  int polls = 0;
  options.stopRequested = [&] { return ++polls >= 2; };
  const auto result = deepScan(folder.path().string(), kit::CatalogVolume::startupVolume(), options);
  EXPECT_TRUE(result.stopped);
  EXPECT_LT(result.found.size(), 5u);
}

TEST(DiscoveryFilter, KindStatusAndNameWithoutCase) {
  const DiscoveredCatalog catalog{
      kit::CatalogLocation(kit::CatalogVolume::startupVolume(), kit::CatalogType::lightroom(), "Wedding.lrcat",
                           "/P/Wedding.lrcat"),
      "converted"};
  EXPECT_TRUE((DiscoveryFilter{"LRCAT", "converted", "wedd"}).accepts(catalog));
  EXPECT_TRUE((DiscoveryFilter{"2", std::nullopt, std::nullopt}).accepts(catalog));
  EXPECT_FALSE((DiscoveryFilter{"photoslibrary", std::nullopt, std::nullopt}).accepts(catalog));
  EXPECT_FALSE((DiscoveryFilter{std::nullopt, "new", std::nullopt}).accepts(catalog));
  EXPECT_FALSE((DiscoveryFilter{std::nullopt, std::nullopt, "trip"}).accepts(catalog));
  // Kinds come in a fixed order whatever the registration order.
  const auto kinds = discoverableKinds();
  EXPECT_TRUE(std::is_sorted(kinds.begin(), kinds.end()));
}

// "converted" is what the photographer can open: a run that wrote nothing, or whose catalog was
// deleted since, leaves the source still to be converted.
TEST(CatalogDiscovery, ConvertedOnlyWhereAConvertedCatalogStillExists) {
  tests::TemporaryFolder folder;
  const auto root = folder.path() / "Pictures";
  ConversionHistory history(folder.path() / "history.json");
  struct Case {
    std::string name;
    ConversionStatus status;
    std::optional<std::string> outcome;
    bool destinationKept;
    std::string expected;
    /// A complete run into Lightroom before this one.
    bool convertedBefore = false;
  };
  const Case cases[] = {
      {"Complete", ConversionStatus::ok, "complete", true, "converted"},
      {"Partly", ConversionStatus::failed, "incomplete", true, "converted"},
      {"Recorded before outcomes", ConversionStatus::ok, std::nullopt, true, "converted"},
      {"Nothing written", ConversionStatus::failed, "nothing-written", true, "new"},
      {"Deleted since", ConversionStatus::ok, "complete", false, "new"},
      {"Never converted", ConversionStatus::ok, std::nullopt, false, "new"},
      {"Converted before", ConversionStatus::failed, "nothing-written", true, "converted", true},
  };
  for (const auto& c : cases) {
    const auto source = root / (c.name + ".lrcat");
    testing::writeText(source, "");
    if (c.name == "Never converted") continue;
    const auto sourceLocation = locationFor(source.string(), kit::CatalogType::lightroom());
    if (c.convertedBefore) {
      const auto earlier = folder.path() / "lightroom" / c.name;
      fs::create_directories(earlier);
      history.record(sourceLocation, locationFor(earlier.string(), kit::CatalogType::lightroom()), ConversionStatus::ok,
                     1, "complete");
    }
    const auto destination = folder.path() / "out" / c.name;
    fs::create_directories(destination);
    history.record(sourceLocation, locationFor(destination.string(), kit::CatalogType::fileSystem()), c.status, 1,
                   c.outcome);
    if (!c.destinationKept) fs::remove_all(destination);
  }
  const auto result = CatalogDiscovery(history).discover(root.string(), true, {});
  ASSERT_EQ(result.catalogs.size(), std::size(cases));
  for (const auto& c : cases) {
    const auto found = std::find_if(result.catalogs.begin(), result.catalogs.end(), [&](const auto& catalog) {
      return catalog.location.url() == (root / (c.name + ".lrcat")).string();
    });
    ASSERT_NE(found, result.catalogs.end()) << c.name;
    EXPECT_EQ(found->status, c.expected) << c.name;
  }
}

using Clock = std::chrono::system_clock;

TEST(TimelineBins, RangeFromTheCountsAndSums) {
  tests::ScopedTimeZone zone("UTC");
  const auto day = Clock::from_time_t(1561161600);  // 2019-06-22T00:00:00Z
  // One count: a day either side, so it falls into the middle bin of 20.
  const auto single = timelineBins({{day, 3}});
  ASSERT_EQ(single.bins.size(), 20u);
  EXPECT_EQ(single.bins[10], 3);
  EXPECT_EQ(single.startDate, day - std::chrono::hours(24));
  EXPECT_EQ(single.endDate, day + std::chrono::hours(24));
  // Entries in one interval add up; out-of-range dates take no part.
  const auto old = Clock::from_time_t(-2208988800);  // 1900-01-01T00:00:00Z
  const auto bins = timelineBins({{day, 2}, {day, 5}, {day + std::chrono::hours(24 * 30), 1}, {old, 100}}, 4);
  EXPECT_EQ(bins.startDate, day - std::chrono::hours(24));
  EXPECT_EQ(bins.maxCount, 7);
  EXPECT_EQ(bins.bins, (std::vector<std::int64_t>{7, 0, 0, 1}));
  EXPECT_EQ(bins.debugDescription(), "BinData of size 7: [7, 0, 0, 1]");
  const auto range = bins.range(0);
  ASSERT_TRUE(range);
  EXPECT_EQ(range->first, *bins.startDate);
  EXPECT_EQ(bins.range(3)->second, *bins.endDate);
  // An empty list clears: no range and no bins of an earlier catalog.
  const auto empty = timelineBins({});
  EXPECT_TRUE(empty.bins.empty());
  EXPECT_FALSE(empty.startDate);
  EXPECT_FALSE(empty.range(0));
}

}  // namespace
}  // namespace tremoline::app

#include <atomic>
#include <thread>

namespace tremoline::app {
namespace {

TEST(VolumeSearch, AReplacedSearchIsEndedAndStillAnswers) {
  tests::TemporaryFolder folder;
  for (int i = 0; i < 200; ++i) fs::create_directories(folder.path() / "big" / ("d" + std::to_string(i)) / "x");
  testing::writeText(folder.path() / "small" / "A.lrcat", "");
  DeepScanOptions slow;
  // A slow disk: every folder takes a while to look at.
  slow.deviceOf = [](const std::string&) -> std::optional<dev_t> {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return 1;
  };
  std::atomic<int> answers{0};
  std::atomic<bool> firstAnswered{false};
  std::atomic<bool> firstStopped{false};
  std::atomic<bool> secondAfterFirst{false};
  std::atomic<std::size_t> secondFound{0};
  VolumeSearch search;
  search.start((folder.path() / "big").string(), kit::CatalogVolume::startupVolume(), slow,
               [&](const DeepScanResult& result) {
                 firstStopped = result.stopped;
                 firstAnswered = true;
                 ++answers;
               });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  search.start((folder.path() / "small").string(), kit::CatalogVolume::startupVolume(), {},
               [&](const DeepScanResult& result) {
                 secondAfterFirst = firstAnswered.load();
                 secondFound = result.found.size();
                 ++answers;
               });
  // The first one ended before the second started; the small second one may be done already.
  EXPECT_TRUE(firstAnswered);
  EXPECT_TRUE(firstStopped);
  search.stop();
  EXPECT_EQ(answers.load(), 2);
  EXPECT_TRUE(secondAfterFirst);
  EXPECT_EQ(secondFound.load(), 1u);
  EXPECT_FALSE(search.isRunning());
}

// The volume list keeps the root and the drives, wherever they are mounted, and leaves out the
// system's own mounts, whatever their place or file system.
TEST(VolumeList, SystemMountsAreNoVolumes) {
  tests::TemporaryFolder folder;
  const auto table = folder.path() / "mountinfo";
  testing::writeText(table,
                     "22 1 0:31 / / rw,relatime - overlay overlay rw,lowerdir=/a\n"
                     "23 22 0:5 / /proc rw - proc proc rw\n"
                     "24 22 0:6 / /sys rw - sysfs sysfs rw\n"
                     "25 22 0:7 / /tmp rw - tmpfs tmpfs rw\n"
                     "26 22 0:8 / /dev/shm rw - tmpfs shm rw\n"
                     "27 22 0:9 / /var/lib/docker/overlay2/x/merged rw - overlay overlay rw\n"
                     "28 22 7:1 / /snap/core/1 ro - squashfs /dev/loop1 ro\n"
                     "29 22 8:17 / /run/media/anna/Photos\\040Disk rw - exfat /dev/sdb1 rw\n"
                     "30 22 8:33 / /mnt/Archive rw - ext4 /dev/sdc1 rw\n"
                     "31 22 0:44 / /run/user/1000 rw - tmpfs tmpfs rw\n");
  platform::VolumeServiceSources sources;
  sources.mountInfoPath = table.string();
  sources.sysfsRoot = (folder.path() / "sys").string();
  sources.identify = [](const std::string&) { return platform::DeviceIdentity{}; };
  const platform::VolumeService service(sources);
  std::vector<std::string> points;
  for (const auto& volume : VolumeList(service).volumes()) points.push_back(volume.mountPoint);
  EXPECT_EQ(points, (std::vector<std::string>{"/", "/mnt/Archive", "/run/media/anna/Photos Disk"}));
}

TEST(VolumeWatch, OneWatchTellsEachChangeOfTheMounts) {
  tests::TemporaryFolder folder;
  const auto table = folder.path() / "mountinfo";
  const std::string root = "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n";
  testing::writeText(table, root);
  platform::VolumeServiceSources sources;
  sources.mountInfoPath = table.string();
  sources.sysfsRoot = (folder.path() / "sys").string();
  sources.identify = [](const std::string&) { return platform::DeviceIdentity{}; };
  const platform::VolumeService service(sources);
  ASSERT_EQ(VolumeList(service).volumes().size(), 1u);
  std::mutex mutex;
  std::vector<std::size_t> seen;
  {
    VolumeWatch watch(service, std::chrono::milliseconds(10), [&](const std::vector<platform::MountedVolume>& now) {
      std::lock_guard lock(mutex);
      seen.push_back(now.size());
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Replaced whole, as the kernel's table changes: a watch that read a half-written file would
    // see a change that never was.
    testing::writeText(folder.path() / "mountinfo.new",
                       root + "40 22 8:17 / /media/card rw,nosuid - vfat /dev/sdb1 rw\n");
    std::filesystem::rename(folder.path() / "mountinfo.new", table);
    for (int i = 0; i < 100; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::lock_guard lock(mutex);
      if (!seen.empty()) break;
    }
  }
  std::lock_guard lock(mutex);
  EXPECT_EQ(seen, std::vector<std::size_t>{2});
}

}  // namespace
}  // namespace tremoline::app

namespace tremoline::app {
namespace {

// A time before 1970 at a fraction of a second belongs to the second (and year) it shows: the axis
// starts in that year and marks the next one.
TEST(YearAxis, ATimeBefore1970StartsInTheYearItShows) {
  using namespace std::chrono_literals;
  struct Case {
    const char* zone;
    std::time_t second;  // the start's whole second, before its fraction
    int firstSeparator;
  };
  for (const auto& [zone, second, firstSeparator] : std::vector<Case>{
           {"UTC", -1, 1970},                  // 1969-12-31T23:59:59.5Z
           {"UTC", -315619201, 1960},          // 1959-12-31T23:59:59.5Z
           {"Europe/Berlin", -3601, 1970},     // 1969-12-31T23:59:59.5+01:00
           {"America/New_York", 17999, 1970},  // 1969-12-31T23:59:59.5-05:00
       }) {
    SCOPED_TRACE(std::string(zone) + " " + std::to_string(second));
    tests::ScopedTimeZone scoped(zone);
    const auto start = std::chrono::system_clock::from_time_t(second) + 500ms;
    const auto end = std::chrono::system_clock::from_time_t(second + 86400 * 800);
    const auto axis = yearAxis(start, end, 1000, 36);
    ASSERT_FALSE(axis.separators.empty());
    EXPECT_EQ(axis.separators.front().year, firstSeparator);
  }
}

TEST(YearAxis, SeparatorsAtEachNewYearThinnedToTheWidth) {
  tests::ScopedTimeZone zone("UTC");
  const auto start = std::chrono::system_clock::from_time_t(1561161600);  // 2019-06-22
  const auto end = std::chrono::system_clock::from_time_t(1641081600);    // 2022-01-02
  // Wide: one label per year, a separator at 2020, 2021 and 2022, none for the first year.
  const auto wide = yearAxis(start, end, 1000, 36);
  EXPECT_EQ(wide.dilutionFactor, 1);
  ASSERT_EQ(wide.separators.size(), 3u);
  EXPECT_EQ(wide.separators[0].year, 2020);
  const double total = (1641081600.0 - 1561161600.0) / 86400.0;
  EXPECT_NEAR(wide.separators[0].offset, (193.0 + 60.0 / 86400.0) / total, 1e-9);
  EXPECT_NEAR(wide.separators[0].length, 366.0 / total, 1e-9);
  EXPECT_EQ(wide.separators[0].x, std::round(wide.separators[0].offset * 990 + 5) - 0.5);
  EXPECT_TRUE(wide.labelShown(0));
  EXPECT_FALSE(wide.labelShown(2));
  // Narrow: fewer labels than years.
  const auto narrow = yearAxis(std::chrono::system_clock::from_time_t(0), end, 400, 36);
  EXPECT_GE(narrow.yearsPerLabel, 2);
  EXPECT_FALSE(narrow.labelShown(1));
  // An inverted range has no separators.
  EXPECT_TRUE(yearAxis(end, start, 1000, 36).separators.empty());
  // Where all labels fit, every separator is tall and each label spans its own year.
  for (std::size_t i = 0; i < wide.separators.size(); ++i) EXPECT_TRUE(wide.separatorTall(i));
  EXPECT_NEAR(wide.labelWidth(0, 1000), wide.separators[0].length * 990, 1e-9);
  // Narrow: only every k-th separator is tall, and a label spans the k years it stands for.
  const int k = narrow.yearsPerLabel;
  for (std::size_t i = 0; i < narrow.separators.size(); ++i) {
    EXPECT_EQ(narrow.separatorTall(i), (i * std::size_t(narrow.dilutionFactor)) % std::size_t(k) == 0) << i;
  }
  EXPECT_NEAR(narrow.labelWidth(0, 400), narrow.separators[0].length * 390 * k, 1e-9);
  // Laid out again at another width, the separators stay as built and move with the width; the
  // labels follow the new room, none where none fits.
  const auto relaid = relaidYearAxis(wide, start, end, 300, 36);
  ASSERT_EQ(relaid.separators.size(), wide.separators.size());
  EXPECT_EQ(relaid.dilutionFactor, wide.dilutionFactor);
  EXPECT_EQ(relaid.separators[1].x, std::round(wide.separators[1].offset * 290 + 5) - 0.5);
  EXPECT_EQ(relaid.labelCapacity, 1);
  EXPECT_EQ(relaid.yearsPerLabel, 4);
  const auto tight = relaidYearAxis(wide, start, end, 200, 36);
  EXPECT_LE(tight.labelCapacity, 0);
  EXPECT_EQ(tight.labelWidth(0, 200), 0);
  EXPECT_FALSE(tight.labelShown(0) && tight.labelWidth(0, 200) > 0);
}

}  // namespace
}  // namespace tremoline::app
