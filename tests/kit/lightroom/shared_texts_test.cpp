// The compact forms a whole reading keeps of its masters' paths, names and rules and of its
// versions' digests give back exactly the texts they were given.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/lightroom/lightroom_definitions.h"

namespace tremoline::kit {
namespace {

TEST(LightroomSharedTexts, PathsComeBackAsGivenAndShareTheirFolders) {
  LightroomSharedTexts texts;
  for (const std::string path :
       {"/Volumes/Photo Archive/2012/IMG_1000.HEIC", "IMG_1000.HEIC", "/IMG.jpg", "/",
        "C:/Users/Ann/Pictures/写真/é.jpg", "//server/share/a b/x.dng", "folder/", "a//b", ""}) {
    EXPECT_EQ(texts.path(path)->text(), path) << path;
  }
  // One folder text, however many of its files were split.
  const auto folder = texts.text("/Volumes/Photo Archive/2012");
  const auto uses = folder.use_count();
  const auto another = texts.path("/Volumes/Photo Archive/2012/IMG_1001.CR2");
  EXPECT_EQ(another->text(), "/Volumes/Photo Archive/2012/IMG_1001.CR2");
  EXPECT_EQ(folder.use_count(), uses + 1);
  EXPECT_NE(texts.text("offline"), texts.text("path-map"));
  EXPECT_EQ(*texts.text("offline"), "offline");
}

TEST(LightroomDigest, KeepsEveryTextItIsGiven) {
  for (const std::string digest :
       {"D8A7ED853B6059F7F7D5265566138198", "d8a7ed853b6059f7f7d5265566138198", "01234567890123456789012345678901",
        "D8a7ED853B6059F7F7D5265566138198", "D8A7ED853B6059F7F7D526556613819", "D8A7ED853B6059F7F7D52655661381980",
        "G8A7ED853B6059F7F7D5265566138198", "d1", ""}) {
    LightroomDigest kept;
    kept = digest;
    ASSERT_TRUE(kept) << digest;
    EXPECT_EQ(*kept, digest);
  }
  LightroomDigest none;
  EXPECT_FALSE(none);
  none = std::optional<std::string>("ABC");
  none = std::nullopt;
  EXPECT_FALSE(none);
}

// Copies and moves of each form (a text held on the heap among them) keep the text, and the one
// copied from or assigned over is left whole.
TEST(LightroomDigest, CopiesAndMovesKeepTheirText) {
  const std::vector<std::optional<std::string>> digests = {
      "D8A7ED853B6059F7F7D5265566138198", "d8a7ed853b6059f7f7d5265566138198", "not a digest", std::nullopt};
  const auto spelt = [](const LightroomDigest& digest) {
    return digest ? std::optional<std::string>(*digest) : std::nullopt;
  };
  for (const auto& from : digests) {
    for (const auto& over : digests) {
      SCOPED_TRACE(from.value_or("none") + " over " + over.value_or("none"));
      LightroomDigest source;
      source = from;
      const LightroomDigest copied(source);
      EXPECT_EQ(spelt(copied), from);
      LightroomDigest assigned;
      assigned = over;
      assigned = source;
      EXPECT_EQ(spelt(assigned), from);
      EXPECT_EQ(spelt(source), from);
      LightroomDigest moved(std::move(assigned));
      EXPECT_EQ(spelt(moved), from);
      LightroomDigest target;
      target = over;
      target = std::move(moved);
      EXPECT_EQ(spelt(target), from);
      const auto& self = target;
      target = self;
      EXPECT_EQ(spelt(target), from);
      target = over;
      EXPECT_EQ(spelt(target), over);
    }
  }
}

// Sizes, tags and offsets are kept beside their flags: zero and the extremes are values, not none.
TEST(LightroomDefinitions, PackedOptionalsKeepEveryValueAndNone) {
  LightroomMasterDefinition master;
  // Sizes and ids beyond 32 bits are kept apart, beside the master's other rare values.
  master.setName("Renamed");
  for (const std::optional<std::uint64_t> size :
       {std::optional<std::uint64_t>(0), std::optional<std::uint64_t>(1), std::optional<std::uint64_t>(UINT32_MAX),
        std::optional<std::uint64_t>(std::uint64_t{UINT32_MAX} + 1), std::optional<std::uint64_t>(UINT64_MAX),
        std::optional<std::uint64_t>(12), std::optional<std::uint64_t>()}) {
    master.setFileSize(size);
    EXPECT_EQ(master.fileSize(), size);
  }
  for (const std::optional<std::int64_t> id :
       {std::optional<std::int64_t>(1), std::optional<std::int64_t>(0), std::optional<std::int64_t>(-1),
        std::optional<std::int64_t>(UINT32_MAX), std::optional<std::int64_t>(std::int64_t{UINT32_MAX} + 1),
        std::optional<std::int64_t>(INT64_MIN), std::optional<std::int64_t>(INT64_MAX), std::optional<std::int64_t>(42),
        std::optional<std::int64_t>()}) {
    SCOPED_TRACE(id ? std::to_string(*id) : "none");
    master.setImportId(id);
    EXPECT_EQ(master.importId(), id);
    EXPECT_EQ(master.importUuid(), id ? std::optional<std::string>(std::to_string(*id)) : std::nullopt);
  }
  EXPECT_EQ(master.fileName(), "Renamed");
  master.setName(std::nullopt);
  EXPECT_FALSE(master._uncommon) << "nothing rare is left to keep";
  LightroomVersionDefinition version("V", "M");
  for (const std::optional<std::int64_t> tag :
       {std::optional<std::int64_t>(0), std::optional<std::int64_t>(-1), std::optional<std::int64_t>(INT64_MIN),
        std::optional<std::int64_t>(INT64_MAX), std::optional<std::int64_t>()}) {
    master.setChangeTag(tag);
    version.setChangeTag(tag);
    EXPECT_EQ(master.changeTag(), tag);
    EXPECT_EQ(version.changeTag(), tag);
  }
  for (const std::optional<int> offset : {std::optional<int>(0), std::optional<int>(-43200), std::optional<int>(50400),
                                          std::optional<int>(INT32_MIN), std::optional<int>()}) {
    version.setCaptureDateOffset(offset);
    EXPECT_EQ(version.captureDateOffset(), offset);
  }
  EXPECT_EQ(version.masterOrientation(), std::nullopt);
  const auto owner = std::make_shared<LightroomMasterDefinition>();
  version._master = owner;
  EXPECT_EQ(version.masterOrientation(), std::nullopt);
  for (int code = 0; code < 8; ++code) {
    owner->lrOrientation = static_cast<LRImageOrientation>(code);
    EXPECT_EQ(version.masterOrientation(), exifOrientation(static_cast<LRImageOrientation>(code)));
  }
}

// A file size in whole pixels is kept in 32 bits, any other whole beside: each comes back as given,
// and a narrow one after a wide one leaves nothing of it behind.
TEST(LightroomDefinitions, VersionsKeepEveryMasterFileSize) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<std::pair<std::optional<double>, std::optional<double>>> sizes = {
      {6000, 4000}, {0, 0},     {4294967295.0, 1}, {4294967296.0, 2}, {2560.5, 1707},    {-0.0, 3},
      {-1, 4},      {1e300, 5}, {nan, 6},          {std::nullopt, 7}, {8, std::nullopt}, {std::nullopt, std::nullopt}};
  const auto same = [](const std::optional<double>& a, const std::optional<double>& b) {
    if (!a || !b) return a.has_value() == b.has_value();
    return std::bit_cast<std::uint64_t>(*a) == std::bit_cast<std::uint64_t>(*b) || (std::isnan(*a) && std::isnan(*b));
  };
  LightroomVersionDefinition version("V", "M");
  for (const auto& [width, height] : sizes) {
    version.setMasterFileSize(width, height);
    EXPECT_TRUE(same(version.masterFileWidth(), width)) << width.value_or(-42);
    EXPECT_TRUE(same(version.masterFileHeight(), height)) << height.value_or(-42);
  }
  // A narrow value after a wide one is the one given.
  version.setMasterFileSize(0.5, 0.25);
  version.setChangeTag(INT64_MAX);
  version.setMasterFileSize(6000, 4000);
  version.setChangeTag(7);
  EXPECT_EQ(version.masterFileWidth(), 6000);
  EXPECT_EQ(version.masterFileHeight(), 4000);
  EXPECT_EQ(version.changeTag(), 7);
  // What few versions have stays through a wide value's coming and going.
  version.setVersionName(std::make_shared<const std::string>("Copy 1"));
  version.setChangeTag(INT64_MIN);
  version.setChangeTag(1);
  EXPECT_EQ(version.versionName(), "Copy 1");
  EXPECT_EQ(version.changeTag(), 1);
}

// A name that is its file's name without the extension is read from the path; any other is kept
// apart. Either way the master answers the name it was given, after its path changes and in a copy.

// The displayed sizes are the catalog's file sizes, turned by the orientation; sizes the file gives
// later, or a preview's, change the file's alone, in the master and not in its copies.
TEST(LightroomDefinitions, DisplayedSizesStayAsReadWhenTheFileSizesChange) {
  struct Case {
    const char* name;
    std::optional<CGFloat> width, height;
    bool turned;
    std::optional<CGFloat> pixelWidth, pixelHeight;
  };
  for (const auto& c :
       {Case{"as the file", 6000, 4000, false, 6000, 4000}, Case{"turned", 6000, 4000, true, 4000, 6000},
        Case{"a size missing", std::nullopt, 4000, false, std::nullopt, 4000},
        Case{"a zero size", 0, 12, false, 0, 12}}) {
    SCOPED_TRACE(c.name);
    LightroomMasterDefinition master;
    master.setFileDimensions(c.width, c.height);
    master.takePixelSizesFromFile(c.turned);
    EXPECT_EQ(master.pixelWidth(), c.pixelWidth);
    EXPECT_EQ(master.pixelHeight(), c.pixelHeight);
    const auto ratio = master.aspectRatio();
    const LightroomMasterDefinition copy = master;
    master.setFileDimensions(30, 12);
    EXPECT_EQ(master.fileWidth(), 30);
    EXPECT_EQ(master.fileHeight(), 12);
    EXPECT_EQ(master.pixelWidth(), c.pixelWidth);
    EXPECT_EQ(master.pixelHeight(), c.pixelHeight);
    EXPECT_EQ(master.aspectRatio(), ratio);
    EXPECT_EQ(copy.fileWidth(), c.width);
    EXPECT_EQ(copy.pixelWidth(), c.pixelWidth);
    EXPECT_EQ(copy.pixelHeight(), c.pixelHeight);
  }
  // A master made by hand shows no sizes until it is given some; the file's do not become them.
  LightroomMasterDefinition bare;
  bare.setFileDimensions(30, 12);
  EXPECT_FALSE(bare.pixelWidth());
  EXPECT_FALSE(bare._uncommon);
}
TEST(LightroomDefinitions, NamesComeBackAsGivenWhateverThePath) {
  struct Case {
    std::optional<std::string> path;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {"/Photos/IMG_0001.CR2", "IMG_0001"},       // the usual: the file's stem
      {"/Photos/IMG_0001.CR2", "img_0001"},       // spelt otherwise on disk
      {"/Photos/archive.tar.gz", "archive.tar"},  // the last extension only
      {"/Photos/archive.tar.gz", "archive"},
      {"/Photos/noextension", "noextension"},
      {"/Photos/shot.v2", "shot.v2"},  // a dot in a name without extension
      {"/Photos/.jpg", ""},
      {"/Photos/a.jpg", ""},
      {"IMG.jpg", "IMG"},  // a path without a folder
      {std::nullopt, "IMG"},
      {"/Photos/IMG.jpg", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.value_or("(no path)") + " / " + c.name.value_or("(no name)"));
    LightroomSharedTexts texts;
    LightroomMasterDefinition master;
    if (c.path) master.setMasterPath(texts.path(*c.path));
    master.setName(c.name);
    EXPECT_EQ(master.fileName(), c.name);
    EXPECT_EQ(master.description(), "Lightroom Classic Master " + c.name.value_or("Unnamed"));
    const LightroomMasterDefinition copy = master;
    EXPECT_EQ(copy.fileName(), c.name);
    // The path of a preview or of a pair's other file: the name stays.
    master.setMasterPath(ownFilePath("/tmp/0A1B2C3D-preview.jpg"));
    EXPECT_EQ(master.fileName(), c.name);
    master.setMasterPath(nullptr);
    EXPECT_EQ(master.fileName(), c.name);
    EXPECT_EQ(copy.fileName(), c.name);
  }
}

// What few masters have is held apart and copied with the master, not shared: the other file of a
// pair, and a rule's text beyond the places of the common ones.
TEST(LightroomDefinitions, UncommonPartsAreCopiedWithTheMaster) {
  LightroomMasterDefinition raw;
  EXPECT_EQ(raw.alternateMasterUuid(), std::nullopt);
  EXPECT_EQ(raw.pathResolution(), std::nullopt);
  EXPECT_FALSE(raw.isOffline());
  raw.setAlternateMasterUuid("JPEG-1");
  raw.setPathResolution(lightroomPathResolution("offline"));
  LightroomMasterDefinition jpeg = raw;
  jpeg.setAlternateMasterUuid("RAW-1");
  EXPECT_EQ(raw.alternateMasterUuid(), "JPEG-1");
  EXPECT_EQ(jpeg.alternateMasterUuid(), "RAW-1");
  EXPECT_TRUE(jpeg.isOffline());
  jpeg.setAlternateMasterUuid(std::nullopt);
  EXPECT_EQ(jpeg.alternateMasterUuid(), std::nullopt);
  EXPECT_EQ(raw.alternateMasterUuid(), "JPEG-1");

  // More rule texts than a byte has places: every master still answers its own.
  std::vector<LightroomMasterDefinition> masters(300);
  for (std::size_t i = 0; i < masters.size(); ++i)
    masters[i].setPathResolution(lightroomPathResolution("rule " + std::to_string(i)));
  for (std::size_t i = 0; i < masters.size(); ++i) {
    const LightroomMasterDefinition copy = masters[i];
    EXPECT_EQ(copy.pathResolution(), "rule " + std::to_string(i));
    EXPECT_FALSE(copy.isOffline());
  }
  EXPECT_EQ(raw.pathResolution(), "offline");
  raw.setPathResolution(nullptr);
  EXPECT_EQ(raw.pathResolution(), std::nullopt);
  EXPECT_EQ(raw.alternateMasterUuid(), "JPEG-1");
}

}  // namespace
}  // namespace tremoline::kit
