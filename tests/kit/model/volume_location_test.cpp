#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kit/model/catalog_location.h"
#include "kit/model/catalog_volume.h"
#include "kit/model/coding_error.h"
#include "platform/volumes/volume_service.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// A path a map resolves to `local`, or that no map resolves when there is none.
void expectFoundByMap(const std::optional<platform::ResolvedPath>& resolved, const std::optional<fs::path>& local) {
  if (!local) {
    EXPECT_TRUE(!resolved || resolved->rule != platform::PathResolutionRule::pathMap);
    return;
  }
  ASSERT_TRUE(resolved);
  EXPECT_EQ(resolved->rule, platform::PathResolutionRule::pathMap);
  EXPECT_EQ(resolved->path, local->string());
}

// A fake system: a mount table whose mount points are folders of the test, and labels by device.
class FakeVolumes : public ::testing::Test {
 protected:
  void SetUp() override {
    archive_ = folder_.path() / "media" / "Archive";
    fs::create_directories(archive_ / "Photos");
    fs::create_directories(folder_.path() / "mapped");
    std::ofstream mountinfo(folder_.path() / "mountinfo");
    mountinfo << "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
              << "23 22 0:5 / /proc rw - proc proc rw\n"
              << "40 22 8:17 / " << archive_.string() << " ro,nosuid - vfat /dev/sdb1 ro\n";
    mountinfo.close();
    platform::VolumeServiceSources sources;
    sources.mountInfoPath = (folder_.path() / "mountinfo").string();
    sources.sysfsRoot = (folder_.path() / "sys").string();
    sources.identify = [](const std::string& device) {
      platform::DeviceIdentity identity;
      if (device == "/dev/sda1") identity.uuid = "ROOT-UUID";
      if (device == "/dev/sdb1") {
        identity.label = "Archive";
        identity.uuid = "ARCHIVE-UUID";
      }
      return identity;
    };
    service_ = std::make_shared<platform::VolumeService>(sources);
    setCatalogVolumeService(service_);
  }
  void TearDown() override { setCatalogVolumeService(nullptr); }

  tests::TemporaryFolder folder_;
  fs::path archive_;
  std::shared_ptr<platform::VolumeService> service_;
};

TEST_F(FakeVolumes, MountTableIsParsed) {
  auto volumes = service_->mountedVolumes();
  ASSERT_EQ(volumes.size(), 3u);
  EXPECT_TRUE(volumes[0].isRootFileSystem());
  EXPECT_FALSE(volumes[1].isBrowsable);
  EXPECT_EQ(volumes[2].label, "Archive");
  EXPECT_TRUE(volumes[2].isReadOnly);
  EXPECT_EQ(platform::VolumeService::unescapeMountField("/mnt/My\\040Disk"), "/mnt/My Disk");
}

TEST_F(FakeVolumes, RecordedMacPathsResolveByMapLabelOrNotAtAll) {
  service_->addVolumeMapping("Mapped Disk", (folder_.path() / "mapped").string());
  struct Case {
    std::string recorded;
    std::optional<std::string> local;
  } cases[] = {
      {"/Volumes/Archive/Photos/a.jpg", (archive_ / "Photos/a.jpg").string()},
      {"/Volumes/Mapped Disk/x/y.cr2", (folder_.path() / "mapped/x/y.cr2").string()},
      {"/Volumes/Offline/a.jpg", std::nullopt},
      // A recorded path never climbs out of the folder its volume resolves to.
      {"/Volumes/Archive/../../etc/passwd", std::nullopt},
      {"/Volumes/../etc/passwd", std::nullopt},
      {"relative/path", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.recorded);
    EXPECT_EQ(service_->resolvePath(c.recorded), c.local);
  }
  EXPECT_EQ(platform::VolumeService::resolveInside("/lib/Cat.photoslibrary", "originals/A/a.heic"),
            "/lib/Cat.photoslibrary/originals/A/a.heic");
  EXPECT_FALSE(platform::VolumeService::resolveInside("/lib/Cat.photoslibrary", "../../a.heic"));
}

// Recorded paths of Windows, UNC and Mac forms through the maps, the mounted labels and the
// recorded path itself, in that order; whatever matches, nothing resolves outside its folder.
TEST_F(FakeVolumes, RecordedPathsResolveByTheFirstRuleThatFindsThem) {
  using Rule = platform::PathResolutionRule;
  const auto at = [&](const std::string& relative) { return (folder_.path() / relative).string(); };
  fs::create_directories(folder_.path() / "local");
  ASSERT_TRUE(service_->addPathMappingText("C:/Users/x/Pictures/=" + at("pictures") + "/"));
  ASSERT_TRUE(service_->addPathMappingText("c:\\Users\\x=" + at("x-home")));
  ASSERT_TRUE(service_->addPathMappingText("//server/share=" + at("nas")));
  ASSERT_TRUE(service_->addPathMappingText("/Users/anna=" + at("home")));
  ASSERT_TRUE(service_->addPathMappingText("/Volumes/Mapped Disk/Deep=" + at("deep")));
  service_->addVolumeMapping("Mapped Disk", at("mapped"));
  struct Case {
    std::string recorded;
    std::optional<std::string> local;
    std::optional<Rule> rule;
  } cases[] = {
      {"C:/Users/x/Pictures/2020/a.jpg", at("pictures/2020/a.jpg"), Rule::pathMap},
      {"c:/Users/x/Pictures/2020/a.jpg", at("pictures/2020/a.jpg"), Rule::pathMap},
      {"C:\\Users\\x\\Pictures\\2020\\a.jpg", at("pictures/2020/a.jpg"), Rule::pathMap},
      {"C:/Users/x//Pictures/./2020/a.jpg", at("pictures/2020/a.jpg"), Rule::pathMap},
      // The longest prefix wins; a prefix ends at a separator.
      {"C:/Users/x/Documents/b.jpg", at("x-home/Documents/b.jpg"), Rule::pathMap},
      {"C:/Users/xy/a.jpg", std::nullopt, std::nullopt},
      {"D:/Users/x/Pictures/a.jpg", std::nullopt, std::nullopt},
      {"//server/share/Photos/a.jpg", at("nas/Photos/a.jpg"), Rule::pathMap},
      {"\\\\server\\share\\Photos\\a.jpg", at("nas/Photos/a.jpg"), Rule::pathMap},
      {"//server/other/a.jpg", std::nullopt, std::nullopt},
      {"/Volumes/Mapped Disk/x/y.cr2", at("mapped/x/y.cr2"), Rule::volumeMap},
      {"/Volumes/Mapped Disk/Deep/z.jpg", at("deep/z.jpg"), Rule::pathMap},
      {"/Volumes/Archive/Photos/a.jpg", (archive_ / "Photos/a.jpg").string(), Rule::volumeLabel},
      {"/Volumes/Offline/a.jpg", std::nullopt, std::nullopt},
      {"/Users/anna/Pictures/a.jpg", at("home/Pictures/a.jpg"), Rule::pathMap},
      {"/Users/annabel/a.jpg", std::nullopt, std::nullopt},
      {at("local/a.jpg"), at("local/a.jpg"), Rule::asRecorded},
      {at("nowhere/a.jpg"), std::nullopt, std::nullopt},
      // ".." after the prefix is refused, whatever the separator.
      {"C:/Users/x/Pictures/../../../etc/passwd", std::nullopt, std::nullopt},
      {"C:/Users/x/Pictures/2020\\..\\..\\..\\secret", std::nullopt, std::nullopt},
      {"//server/share/../../etc/passwd", std::nullopt, std::nullopt},
      {"/Users/anna/../../etc/passwd", std::nullopt, std::nullopt},
      {std::string("/Users/anna/a\0/etc", 18), std::nullopt, std::nullopt},
      {"relative/path.jpg", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  platform::RootResolutions roots;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.recorded);
    EXPECT_EQ(service_->resolvePath(c.recorded), c.local);
    const auto slash = c.recorded.find_last_of("/\\");
    platform::RecordedPath recorded;
    recorded.root = slash == std::string::npos ? c.recorded : c.recorded.substr(0, slash);
    recorded.pathFromRoot = slash == std::string::npos ? std::string() : c.recorded.substr(slash + 1);
    const auto resolved = service_->resolve(recorded);
    EXPECT_EQ(resolved ? std::optional(resolved->rule) : std::nullopt, c.rule);
    // A pass that keeps what it learnt about the roots resolves the same, asked once or twice.
    for (int pass = 0; pass < 2; ++pass) {
      const auto again = service_->resolve(recorded, roots);
      EXPECT_EQ(again ? std::optional(again->path) : std::nullopt,
                resolved ? std::optional(resolved->path) : std::nullopt);
      EXPECT_EQ(again ? std::optional(again->root) : std::nullopt,
                resolved ? std::optional(resolved->root) : std::nullopt);
      EXPECT_EQ(again ? std::optional(again->rule) : std::nullopt, c.rule);
    }
  }
  EXPECT_FALSE(service_->addPathMappingText("Pictures=/mnt/pictures"));
  EXPECT_FALSE(service_->addPathMappingText("C:/Users/../x=/mnt/x"));
  EXPECT_FALSE(service_->addPathMappingText("C:/Users"));
  EXPECT_EQ(platform::VolumeService::normalizedRecordedPath("c:\\"), "C:");
  EXPECT_EQ(platform::VolumeService::normalizedRecordedPath("//nas/Photos/"), "//nas/Photos");
  EXPECT_FALSE(platform::VolumeService::normalizedRecordedPath("//"));
  // Where a backslash separates folders: paths a Windows machine wrote, never a Mac's or this one's.
  for (const char* windows : {"C:", "c:\\Users\\", "D:/Photos/", "\\\\nas\\photos\\", "//nas/photos"})
    EXPECT_TRUE(platform::VolumeService::isWindowsRecordedPath(windows)) << windows;
  for (const char* other : {"/Volumes/Photo Disk/", "/Users/anna/a\\b", "///x", "C:name", "Pictures\\", ""})
    EXPECT_FALSE(platform::VolumeService::isWindowsRecordedPath(other)) << other;
}

// A library copied from a Mac keeps its names decomposed on disk (NFD) where the catalog records them
// composed (NFC), or the other way round: every rule finds the file under its other spelling, and a
// file whose exact name is there keeps it.
TEST_F(FakeVolumes, NamesInAnotherUnicodeFormFindTheFileOnDisk) {
  const std::string cafeNFC = "Caf\u00e9", cafeNFD = "Cafe\u0301";
  const std::string cremeNFC = "Cr\u00e8me br\u00fbl\u00e9e.jpg", cremeNFD = "Cre\u0300me bru\u0302le\u0301e.jpg";
  const std::string homeNFC = "\u00dcnterwegs", homeNFD = "U\u0308nterwegs";
  const auto touch = [](const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
  };
  touch(archive_ / "Photos" / cafeNFD / cremeNFD);
  touch(archive_ / "Photos" / cafeNFD / "plain.jpg");
  touch(folder_.path() / "mapped" / homeNFC / cremeNFC);
  touch(folder_.path() / "both" / cremeNFC);
  touch(folder_.path() / "both" / cremeNFD);
  touch(folder_.path() / homeNFD / "Roll 1" / cremeNFD);
  ASSERT_TRUE(service_->addPathMappingText("/Users/anna=" + (folder_.path() / "mapped").string()));
  struct Case {
    std::string root, below;
    fs::path local;
  } cases[] = {
      {"/Volumes/Archive/Photos/", cafeNFC + "/" + cremeNFC, archive_ / "Photos" / cafeNFD / cremeNFD},
      {"/Volumes/Archive/Photos/", cafeNFC + "/plain.jpg", archive_ / "Photos" / cafeNFD / "plain.jpg"},
      // Decomposed in the catalog, composed on disk, through a map.
      {"/Users/anna", homeNFD + "/" + cremeNFD, folder_.path() / "mapped" / homeNFC / cremeNFC},
      {"/Users/anna/" + homeNFD, cremeNFD, folder_.path() / "mapped" / homeNFC / cremeNFC},
      // Both spellings on disk: the exact one.
      {(folder_.path() / "both").string(), cremeNFD, folder_.path() / "both" / cremeNFD},
      {(folder_.path() / "both").string(), cremeNFC, folder_.path() / "both" / cremeNFC},
      // The recorded root itself in the other form.
      {(folder_.path() / homeNFC).string(), "Roll 1/" + cremeNFC, folder_.path() / homeNFD / "Roll 1" / cremeNFD},
      // Nothing equivalent: the recorded spelling, which is missing.
      {"/Volumes/Archive/Photos/", cafeNFC + "/other.jpg", archive_ / "Photos" / cafeNFC / "other.jpg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.root + " " + c.below);
    platform::RecordedPath recorded{c.root, c.below, std::nullopt, std::nullopt};
    const auto resolved = service_->resolve(recorded);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->path, c.local.string());
    platform::RootResolutions roots;
    for (int pass = 0; pass < 2; ++pass) EXPECT_EQ(service_->resolve(recorded, roots)->path, c.local.string());
  }
  // The catalog-relative root in the other form.
  fs::create_directories(folder_.path() / "catalogs");
  platform::RecordedPath relative{"C:/Elsewhere/", "Roll 1/" + cremeNFC, (folder_.path() / "catalogs").string(),
                                  "../" + homeNFC + "/"};
  const auto beside = service_->resolve(relative);
  ASSERT_TRUE(beside);
  EXPECT_EQ(beside->rule, platform::PathResolutionRule::catalogRelative);
  EXPECT_EQ(beside->path, (folder_.path() / homeNFD / "Roll 1" / cremeNFD).string());
}

// A Mac catalog records its folders decomposed (NFD) as the Mac's disk gave them; a map typed on this
// machine is composed (NFC), or the other way round. Either map applies, to roots at the mapped
// prefix and below it; a map of another name does not.
TEST_F(FakeVolumes, AMapTypedInAnotherUnicodeFormApplies) {
  const std::string cafeNFC = "Caf\u00e9", cafeNFD = "Cafe\u0301";
  const std::string reiseNFC = "Reise \u00dcbersee", reiseNFD = "Reise U\u0308bersee";
  const auto target = folder_.path() / "copied";
  fs::create_directories(target / "2019");
  std::ofstream(target / "2019" / "IMG_1.jpg") << "x";
  const auto file = target / "2019" / "IMG_1.jpg";
  struct Case {
    std::string from;
    fs::path to;
    std::string root, below;
    std::optional<fs::path> local;
  } cases[] = {
      {"/Volumes/" + reiseNFC + "/" + cafeNFC, target, "/Volumes/" + reiseNFD + "/" + cafeNFD + "/", "2019/IMG_1.jpg",
       file},
      {"/Volumes/" + reiseNFD + "/" + cafeNFD, target, "/Volumes/" + reiseNFC + "/" + cafeNFC + "/", "2019/IMG_1.jpg",
       file},
      // The map names a folder below the recorded root.
      {"/Volumes/" + reiseNFC + "/" + cafeNFC + "/2019", target / "2019", "/Volumes/" + reiseNFD + "/",
       cafeNFD + "/2019/IMG_1.jpg", file},
      {"/Volumes/" + reiseNFC + "/Cafe", target, "/Volumes/" + reiseNFD + "/" + cafeNFD + "/", "2019/IMG_1.jpg",
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from + " for " + c.root);
    ASSERT_TRUE(service_->setPathMap({{c.from, c.to.string()}}));
    expectFoundByMap(service_->resolve(platform::RecordedPath{c.root, c.below, std::nullopt, std::nullopt}), c.local);
  }
}

// Windows compares the names of a path without letter case: a map typed "C:/photos" is the folder a
// Windows catalog records as "C:/Photos", on a drive or a share, at the root or below it. A Mac's or
// this machine's recorded path is matched as typed.
TEST_F(FakeVolumes, AMapOfAWindowsPathInAnotherLetterCaseApplies) {
  const auto target = folder_.path() / "copied";
  fs::create_directories(target / "2019");
  std::ofstream(target / "2019" / "IMG_1.jpg") << "x";
  const auto file = target / "2019" / "IMG_1.jpg";
  struct Case {
    std::vector<std::pair<std::string, fs::path>> maps;
    std::string root, below;
    std::optional<fs::path> local;
  } cases[] = {
      {{{"C:/photos", target}}, "C:/Photos/", "2019/IMG_1.jpg", file},
      {{{"c:\\PHOTOS\\", target}}, "C:/Photos/2019", "IMG_1.jpg", file},
      {{{"//NAS/Share/photos", target}}, "//nas/share/Photos/", "2019/IMG_1.jpg", file},
      {{{"C:/Users/anna/\u00fcberall", target}}, "C:/Users/Anna/\u00dcberall/", "2019/IMG_1.jpg", file},
      // The map names a folder below the recorded root.
      {{{"C:/photos/2019", target / "2019"}}, "C:/Photos/", "2019/IMG_1.jpg", file},
      // The longest prefix wins, whatever its case.
      {{{"C:/Photos", folder_.path() / "other"}, {"c:/photos/2019", target / "2019"}},
       "C:/Photos/2019/",
       "IMG_1.jpg",
       file},
      {{{"C:/photo", target}}, "C:/Photos/", "2019/IMG_1.jpg", std::nullopt},
      {{{"/Users/anna/photos", target}}, "/Users/anna/Photos/", "2019/IMG_1.jpg", std::nullopt},
      {{{"/Volumes/disk", target}}, "/Volumes/Disk/", "2019/IMG_1.jpg", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.maps.back().first + " for " + c.root);
    std::vector<std::pair<std::string, std::string>> maps;
    for (const auto& [from, to] : c.maps) maps.emplace_back(from, to.string());
    ASSERT_TRUE(service_->setPathMap(maps));
    expectFoundByMap(service_->resolve(platform::RecordedPath{c.root, c.below, std::nullopt, std::nullopt}), c.local);
  }
  // A folder with a map of one of its files below it, in another case, resolves its files one by one.
  ASSERT_TRUE(service_->setPathMap({{"C:/photos/2019/best.jpg", file.string()}}));
  EXPECT_TRUE(service_->hasMapBelow({"C:/Photos/", "2019", std::nullopt, std::nullopt}));
  EXPECT_FALSE(service_->hasMapBelow({"/Users/anna/Photos/", "2019", std::nullopt, std::nullopt}));
  ASSERT_TRUE(service_->setPathMap({{"/Users/anna/photos/2019/best.jpg", file.string()}}));
  EXPECT_FALSE(service_->hasMapBelow({"/Users/anna/Photos/", "2019", std::nullopt, std::nullopt}));
}

// A catalog made on a Mac or on Windows, whose disks compare names without letter case, may spell a
// folder or file in another case than the disk does ("holiday" for "Holiday", ".jpg" for ".JPG"):
// on this machine's disks, which compare case, each rule still finds the one entry of that name.
// An entry of the exact spelling wins; two that differ from the recorded name only in case leave
// the recorded spelling, which is missing, rather than guess.
TEST_F(FakeVolumes, NamesInAnotherLetterCaseFindTheOneFileOnDisk) {
  const auto touch = [](const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
  };
  const fs::path pictures = folder_.path() / "pictures";
  touch(pictures / "2019" / "Holiday" / "IMG_0001.JPG");
  touch(pictures / "2019" / "Holiday" / "a.jpg");
  touch(pictures / "2019" / "Holiday" / "A.jpg");
  touch(pictures / "2019" / "Holiday" / "B.jpg");
  touch(pictures / "2019" / "Holiday" / "b.JPG");
  touch(pictures / "Caf\u00c9" / "Cre\u0300me.jpg");
  touch(archive_ / "Photos" / "Roll 1" / "DSC_1.NEF");
  ASSERT_TRUE(service_->addPathMappingText("C:/Users/Anna/Pictures=" + pictures.string()));
  struct Case {
    std::string root, below;
    fs::path local;
  } cases[] = {
      {"C:/Users/Anna/Pictures/", "2019/holiday/IMG_0001.jpg", pictures / "2019" / "Holiday" / "IMG_0001.JPG"},
      {"C:/Users/Anna/Pictures/2019/HOLIDAY", "img_0001.jpg", pictures / "2019" / "Holiday" / "IMG_0001.JPG"},
      // Both spellings on disk: the exact one.
      {"C:/Users/Anna/Pictures/2019/Holiday", "A.jpg", pictures / "2019" / "Holiday" / "A.jpg"},
      {"C:/Users/Anna/Pictures/2019/holiday", "a.jpg", pictures / "2019" / "Holiday" / "a.jpg"},
      // Two entries of that name in other cases: none is taken.
      {"C:/Users/Anna/Pictures/2019/Holiday", "b.jpg", pictures / "2019" / "Holiday" / "b.jpg"},
      // Another case and another Unicode form at once.
      {"C:/Users/Anna/Pictures/", "caf\u00e9/CR\u00c8ME.jpg", pictures / "Caf\u00c9" / "Cre\u0300me.jpg"},
      // A volume found by its label, and the recorded root itself.
      {"/Volumes/Archive/photos/roll 1", "dsc_1.nef", archive_ / "Photos" / "Roll 1" / "DSC_1.NEF"},
      {(pictures / "2019" / "holiday").string(), "img_0001.jpg", pictures / "2019" / "Holiday" / "IMG_0001.JPG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.root + " " + c.below);
    platform::RecordedPath recorded{c.root, c.below, std::nullopt, std::nullopt};
    const auto resolved = service_->resolve(recorded);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->path, c.local.string());
    platform::RootResolutions roots;
    for (int pass = 0; pass < 2; ++pass) EXPECT_EQ(service_->resolve(recorded, roots)->path, c.local.string());
  }
  // A managed file inside a package, and the catalog-relative root.
  EXPECT_EQ(platform::VolumeService::resolveInside(pictures.string(), "2019/HOLIDAY/img_0001.jpg"),
            (pictures / "2019" / "Holiday" / "IMG_0001.JPG").string());
  fs::create_directories(folder_.path() / "catalogs");
  platform::RecordedPath relative{"D:/Elsewhere/", "holiday/img_0001.jpg", (folder_.path() / "catalogs").string(),
                                  "../Pictures/2019/"};
  const auto beside = service_->resolve(relative);
  ASSERT_TRUE(beside);
  EXPECT_EQ(beside->rule, platform::PathResolutionRule::catalogRelative);
  EXPECT_EQ(beside->path, (pictures / "2019" / "Holiday" / "IMG_0001.JPG").string());
}

// A folder whose files may each resolve their own way is one a map names something below; the
// files of any other folder resolve as its folder does, their names appended.
TEST_F(FakeVolumes, MapsBelowAFolderAreSeen) {
  const auto at = [&](const std::string& relative) { return (folder_.path() / relative).string(); };
  ASSERT_TRUE(service_->addPathMappingText("C:/Users/x/Pictures=" + at("pictures")));
  ASSERT_TRUE(service_->addPathMappingText("C:/Users/x/Pictures/2020/best.jpg=" + at("best.jpg")));
  service_->addVolumeMapping("Disk/Sub", at("sub"));
  struct Case {
    std::string root, pathFromRoot;
    bool mapsBelow;
  } cases[] = {
      {"C:/Users/x/Pictures/", "2020/", true},
      {"c:\\Users\\x\\", "Pictures\\2020", true},
      {"C:/Users/x/Pictures/", "2020/best.jpg/", false},
      {"C:/Users/x/Pictures/", "2021/", false},
      {"C:/Users/", "", true},
      {"D:/", "", false},
      {"/Volumes/", "Disk", true},
      {"/Volumes/Disk/", "Sub", false},
      {"/", "", true},
      {"C:/Users/x/Pictures/", "../2020/", false},
      {"relative/", "2020/", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.root + " " + c.pathFromRoot);
    EXPECT_EQ(service_->hasMapBelow({c.root, c.pathFromRoot, std::nullopt, std::nullopt}), c.mapsBelow);
  }
  for (const auto* folder : {"2021/", "2020/best.jpg/", ""}) {
    platform::RecordedPath one{"C:/Users/x/Pictures/", std::string(folder) + "a.jpg", std::nullopt, std::nullopt};
    platform::RecordedPath other{"C:/Users/x/Pictures/", std::string(folder) + "other.cr2", std::nullopt, std::nullopt};
    const auto a = service_->resolve(one), b = service_->resolve(other);
    ASSERT_TRUE(a && b) << folder;
    EXPECT_EQ(a->path.substr(0, a->path.size() - 5), b->path.substr(0, b->path.size() - 9)) << folder;
    EXPECT_EQ(a->root, b->root) << folder;
  }
}

// A catalog copied with its photos finds them beside it, from whatever machine it came; an explicit
// map still comes first, and a root the catalog places elsewhere is offline.
TEST_F(FakeVolumes, CatalogRelativeRootsResolveBesideTheCatalog) {
  using Rule = platform::PathResolutionRule;
  const auto at = [&](const std::string& relative) { return (folder_.path() / relative).string(); };
  fs::create_directories(folder_.path() / "Catalogs/Main");
  fs::create_directories(folder_.path() / "Pictures/2020");
  struct Case {
    std::string name;
    std::string root;
    std::string rootFromCatalog;
    std::string pathFromRoot;
    std::optional<std::string> local;
    std::optional<std::string> localRoot;
    std::optional<Rule> rule;
  } cases[] = {
      {"windows", "C:/Users/x/Pictures/", "../../Pictures/", "2020/a.jpg", at("Pictures/2020/a.jpg"), at("Pictures"),
       Rule::catalogRelative},
      {"backslashes", "C:\\Users\\x\\Pictures\\", "..\\..\\Pictures\\", "2020\\a.jpg", at("Pictures/2020/a.jpg"),
       at("Pictures"), Rule::catalogRelative},
      {"unc", "//nas/photos/", "../../Pictures", "2020/a.jpg", at("Pictures/2020/a.jpg"), at("Pictures"),
       Rule::catalogRelative},
      {"mac", "/Users/anna/Pictures/", "../../Pictures/", "a.jpg", at("Pictures/a.jpg"), at("Pictures"),
       Rule::catalogRelative},
      {"not here", "C:/Users/x/Pictures/", "../Pictures/", "2020/a.jpg", std::nullopt, std::nullopt, std::nullopt},
      {"climbing file", "C:/Users/x/Pictures/", "../../Pictures/", "../../../etc/passwd", std::nullopt, std::nullopt,
       std::nullopt},
      {"absolute relative", "C:/Users/x/Pictures/", at("Pictures"), "a.jpg", std::nullopt, std::nullopt, std::nullopt},
      {"mapped first", "E:/Photos/", "../../Pictures/", "2020/a.jpg", at("e-drive/2020/a.jpg"), at("e-drive"),
       Rule::pathMap},
      {"mapped below the root", "F:/Photos/", "../../Pictures/", "2020/a.jpg", at("f-2020/a.jpg"), at("f-2020"),
       Rule::pathMap},
  };
  ASSERT_TRUE(service_->addPathMapping("e:/Photos", at("e-drive")));
  ASSERT_TRUE(service_->addPathMapping("F:/Photos/2020", at("f-2020")));
  platform::RootResolutions roots;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::RecordedPath recorded{c.root, c.pathFromRoot, at("Catalogs/Main"), c.rootFromCatalog};
    for (int pass = 0; pass < 3; ++pass) {
      const auto resolved = pass == 0 ? service_->resolve(recorded) : service_->resolve(recorded, roots);
      EXPECT_EQ(resolved ? std::optional(resolved->path) : std::nullopt, c.local);
      EXPECT_EQ(resolved ? std::optional(resolved->root) : std::nullopt, c.localRoot);
      EXPECT_EQ(resolved ? std::optional(resolved->rule) : std::nullopt, c.rule);
    }
  }
}

// One pass asks the file system about a root once: a root that appears during the pass is seen by
// the next pass, and other files below a known root resolve without asking again.
TEST_F(FakeVolumes, APassAsksAboutEachRootOnce) {
  const auto at = [&](const std::string& relative) { return (folder_.path() / relative).string(); };
  platform::RootResolutions pass;
  const platform::RecordedPath first{at("later"), "a.jpg", std::nullopt, std::nullopt};
  const platform::RecordedPath second{at("later"), "sub/b.jpg", std::nullopt, std::nullopt};
  EXPECT_FALSE(service_->resolve(first, pass));
  fs::create_directories(folder_.path() / "later");
  EXPECT_FALSE(service_->resolve(second, pass));
  const auto fresh = service_->resolve(second);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->path, at("later/sub/b.jpg"));
  platform::RootResolutions next;
  const auto known = service_->resolve(first, next);
  ASSERT_TRUE(known);
  fs::remove(folder_.path() / "later");
  const auto below = service_->resolve(second, next);
  ASSERT_TRUE(below);
  EXPECT_EQ(below->path, at("later/sub/b.jpg"));
  EXPECT_EQ(below->rule, platform::PathResolutionRule::asRecorded);

  // A mapped root's spelling on disk is learnt once a pass too, also where a Windows catalog spells
  // the folder in another case.
  fs::create_directories(folder_.path() / "mapped" / "Holiday");
  ASSERT_TRUE(service_->addPathMappingText("C:/Photos=" + at("mapped")));
  platform::RootResolutions mapped;
  const platform::RecordedPath one{"C:/Photos/holiday", "a.jpg", std::nullopt, std::nullopt};
  const platform::RecordedPath two{"C:/Photos/holiday", "b.jpg", std::nullopt, std::nullopt};
  const auto learnt = service_->resolve(one, mapped);
  ASSERT_TRUE(learnt);
  EXPECT_EQ(learnt->root, at("mapped/Holiday"));
  fs::rename(folder_.path() / "mapped" / "Holiday", folder_.path() / "mapped" / "HOLIDAY");
  const auto kept = service_->resolve(two, mapped);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->root, at("mapped/Holiday"));
  EXPECT_EQ(kept->rule, platform::PathResolutionRule::pathMap);
  const auto seen = service_->resolve(two);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->root, at("mapped/HOLIDAY"));
}

// Devices are identified again only when the mount table changes: resolving one path per photo
// must not probe every device each time.
TEST_F(FakeVolumes, DevicesOfAnUnchangedTableAreIdentifiedOnce) {
  int probes = 0;
  platform::VolumeServiceSources sources;
  sources.mountInfoPath = (folder_.path() / "mountinfo").string();
  sources.sysfsRoot = (folder_.path() / "sys").string();
  sources.identify = [&probes](const std::string& device) {
    ++probes;
    platform::DeviceIdentity identity;
    if (device == "/dev/sdb1" || device == "/dev/sdc1") identity.label = device == "/dev/sdb1" ? "Archive" : "Spare";
    return identity;
  };
  platform::VolumeService service(sources);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(service.resolvePath("/Volumes/Archive/Photos/a.jpg"));
  EXPECT_EQ(probes, 2);
  EXPECT_FALSE(service.resolvePath("/Volumes/Spare/a.jpg"));
  std::ofstream(folder_.path() / "mountinfo", std::ios::app)
      << "41 22 8:33 / " << (folder_.path() / "spare").string() << " rw - ext4 /dev/sdc1 rw\n";
  EXPECT_EQ(service.resolvePath("/Volumes/Spare/a.jpg"), (folder_.path() / "spare/a.jpg").string());
  EXPECT_EQ(probes, 5);

  // With a reuse window the table is not read again within it.
  sources.tableReuse = std::chrono::hours(1);
  platform::VolumeService reusing(sources);
  EXPECT_TRUE(reusing.resolvePath("/Volumes/Spare/a.jpg"));
  fs::remove(folder_.path() / "mountinfo");
  EXPECT_TRUE(reusing.resolvePath("/Volumes/Spare/a.jpg"));
  EXPECT_FALSE(service.resolvePath("/Volumes/Spare/a.jpg"));
}

TEST_F(FakeVolumes, VolumesOnlineOfflineAndInferred) {
  auto online = CatalogVolume::fromURL("/Volumes/Archive/Photos/x.lrcat", true);
  ASSERT_TRUE(online);
  EXPECT_TRUE(online->isOnline());
  EXPECT_EQ(online->volumeURL(), "/Volumes/Archive");
  EXPECT_EQ(online->volumeUUID(), "ARCHIVE-UUID");
  EXPECT_EQ(online->pathInVolume(), "/Photos/x.lrcat");

  auto offline = CatalogVolume::fromURL("/Volumes/Gone/Photos/x.lrcat", true);
  ASSERT_TRUE(offline);
  EXPECT_FALSE(offline->isOnline());
  EXPECT_EQ(offline->volumeURL(), "/Volumes/Gone");
  EXPECT_EQ(offline->name(), "Gone");
  EXPECT_EQ(offline->volumeUUID(), "69c43355107dce3bf101ff7d800df4e0");
  EXPECT_EQ(offline->statusDescription(), "Unknown (offline)");
  EXPECT_FALSE(CatalogVolume::fromURL("/Volumes/Gone/Photos/x.lrcat", false));
  EXPECT_FALSE(CatalogVolume::fromURL("/Volumes", true));
  EXPECT_FALSE(CatalogVolume::fromURL("/Volumes/", true));
  EXPECT_FALSE(CatalogVolume::fromURL("/Volumes/../etc", true));
  EXPECT_FALSE(CatalogVolume::fromURL("http://example.com/a.lrcat", true));

  auto local = CatalogVolume::fromURL((archive_ / "Photos").string(), false);
  ASSERT_TRUE(local);
  EXPECT_EQ(*local, *online);
  auto root = CatalogVolume::fromURL(folder_.path().string(), false);
  ASSERT_TRUE(root);
  EXPECT_EQ(root->volumeURL(), "/");
  EXPECT_EQ(root->volumeUUID(), "ROOT-UUID");

  EXPECT_FALSE(CatalogVolume::fromVolumeURL(std::string_view("/Volumes/Disk@snap-1/x")));
  EXPECT_EQ(CatalogVolume::fromVolumeURL(std::string_view("/Volumes/Gone/Photos"))->name(), "Gone");
}

TEST(CatalogVolume, DisplayPathsEqualityAndCoding) {
  CatalogVolume startup("/", "Macintosh HD", "Macintosh HD", "U1", true, "/Volumes/Macintosh HD/Users/a.lrcat");
  EXPECT_EQ(startup.displayPath(), "/Users/a.lrcat");
  EXPECT_EQ(startup.pathInVolume(), "Users/a.lrcat");
  CatalogVolume itself("/", "Macintosh HD", "Macintosh HD", "U1", true, "/Volumes/Macintosh HD");
  EXPECT_EQ(itself.displayPath(), "/");
  CatalogVolume disk("/Volumes/Disk", "Disk", "Disk", "U2", true, "/Volumes/Disk/Pictures/a.lrcat");
  EXPECT_EQ(disk.pathInVolume(), "/Pictures/a.lrcat");

  EXPECT_EQ(CatalogVolume("/a", "A", "A", "same", true, "/"), CatalogVolume("/b", "B", "B", "same", true, "/"));
  EXPECT_EQ(CatalogVolume("/a", "A", "A", "u1", true, "/"), CatalogVolume("/a", "A", "A", "u2", true, "/"));
  EXPECT_EQ(disk.description(), "[CatalogVolume: Disk  UUID:U2 url:/Volumes/Disk]");

  CatalogVolume spaced("/Volumes/My Disk", "My Disk", "My Disk", "U3", false, "/Volumes/My Disk/a b.lrcat");
  auto json = spaced.encodeJSON();
  EXPECT_NE(json.find("file:///Volumes/My%20Disk/"), std::string::npos);
  auto decoded = CatalogVolume::decodeJSON(json);
  EXPECT_EQ(decoded.volumeURL(), spaced.volumeURL());
  EXPECT_EQ(decoded.originalFileURL(), spaced.originalFileURL());
  EXPECT_EQ(decoded.name(), "My Disk");
  EXPECT_FALSE(decoded.isOnline());
  auto withoutOnline = json;
  withoutOnline.erase(withoutOnline.find(",\"_isOnline\":false"), std::string(",\"_isOnline\":false").size());
  EXPECT_THROW(CatalogVolume::decodeJSON(withoutOnline), DecodingError);
  EXPECT_THROW(CatalogVolume::decodeJSON("{}"), DecodingError);

  EXPECT_EQ(sanitizedVolumeName("A/B"), "A:B");
  EXPECT_FALSE(sanitizedVolumeName(".."));
  EXPECT_FALSE(sanitizedVolumeName(""));
}

TEST(CatalogLocation, IdentityHashAndCoding) {
  CatalogVolume volume("/Volumes/A", "A", "A", "U", true, "/");
  CatalogLocation plain(volume, CatalogType::lightroom(), "Plain", std::string("/Volumes/A/x.lrcat"));
  CatalogLocation dotted(volume, CatalogType::lightroom(), "Dotted", std::string("/Volumes/A/./x.lrcat"));
  CatalogLocation other(volume, CatalogType::captureOne(), "Other", std::string("/Volumes/A//x.lrcat"));
  EXPECT_EQ(plain, dotted);
  EXPECT_EQ(plain, other);
  EXPECT_EQ(plain.hash(), dotted.hash());  // equal locations hash equally
  EXPECT_EQ(plain.hash(), other.hash());
  EXPECT_NE(plain.identifier(), dotted.identifier());
  EXPECT_NE(plain.identifier(), other.identifier());
  EXPECT_EQ(plain.identifier(), "Lightroom-7fd878c1569e3581150c5411e1f568a7");

  CatalogLocation unnamed(volume, CatalogType::lightroom(), "My lightroom catalog", std::nullopt);
  EXPECT_FALSE(unnamed.identifier());
  EXPECT_EQ(unnamed, CatalogLocation(volume, CatalogType::dxo(), "x", std::nullopt));
  EXPECT_NE(unnamed, plain);
  EXPECT_TRUE(unnamed.matches(std::string("LIGHT")));
  EXPECT_TRUE(unnamed.matches(std::string("")));
  EXPECT_FALSE(unnamed.matches(std::string("capture")));
  EXPECT_EQ(unnamed.encodeJSON().find("\"url\""), std::string::npos);

  auto decoded = CatalogLocation::decodeJSON(plain.encodeJSON());
  EXPECT_EQ(decoded, plain);
  EXPECT_EQ(decoded.type().name(), "");
  EXPECT_EQ(*decoded.identifier(), "-" + plain.identifier()->substr(10));
  EXPECT_THROW(CatalogLocation::decodeJSON(R"({"volume":{},"type":{"rawValue":2}})"), DecodingError);
  EXPECT_EQ(standardizedPath("/a/b/../c//./d/"), "/a/c/d");
}

}  // namespace
}  // namespace tremoline::kit
