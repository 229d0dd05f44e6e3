/*
 * Writes Aperture libraries with a fixture, loads them through ApertureCatalogHelper and checks
 * how folders, projects, albums, stacks, keywords and volumes are reported. ApertureTree writes
 * one larger library before each of its tests; the remaining tests write small ones for a single
 * special or damaged case. Writing is finished before a reader loads the library, because what is
 * written later need not show up in a loaded reader. Damage is made with direct SQL updates or
 * with parents that point at each other, and the tests then ask that items stay listed and that
 * cuts are reported.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kit/aperture/aperture_catalog_helper.h"
#include "kit/model/catalog_volume.h"
#include "kit/reader/catalog_signature.h"
#include "platform/volumes/volume_service.h"
#include "support/kit/aperture/aperture_fixture.h"
#include "support/kit/model/keyword_ring_checks.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using tests::ApertureAlbumSpec;
using tests::ApertureFixture;
using tests::ApertureMasterRow;
using tests::ApertureVersionSpec;

// Two projects under a folder of the projects side, an unnamed project with masters, leftovers that
// are not listed, albums with and without their property list, two stacks and two volumes.
class ApertureTree : public ::testing::Test {
 protected:
  void SetUp() override {
    ApertureFixture f(folder.path().string(), "写真 Library");
    library = f.libraryPath();
    // Dates are seconds since 2001-01-01 00:00 UTC. 390000000 is 4513 whole days and 76800
    // seconds, which is 2013-05-11 21:20 UTC.
    f.addImportGroup("IMPORT-1", "2013-05-11 @ 11:00:00 PM", 390000000);
    // The tree has two tops: AllProjectsItem for projects and their folders, TopLevelAlbums for
    // albums and theirs. An item directly below one of them is a root item.
    f.addFolder("F-TRIPS", "Trips", "AllProjectsItem");
    f.addFolder("F-SHARED", "Shared albums", "TopLevelAlbums", 3);
    f.addFolder("F-GONE", "Old", "AllProjectsItem", 1, std::nullopt, true);
    f.addProject("P-ICELAND", "Iceland 2013", "F-TRIPS");
    f.addProject("P-UNNAMED", "", "AllProjectsItem", 400000000);  // holds a master
    f.addProject("P-NODATE", "", "AllProjectsItem");              // holds a master
    f.addProject("P-LEFTOVER", "", "AllProjectsItem");            // nothing inside: not listed
    f.addProject("P-KEPT", "", "AllProjectsItem");                // a named album inside: listed
    f.addProject("P-PUBLISHED", "Flickr", "PublishedProjects");
    f.addSortOrder("F-TRIPS", "P-ICELAND", 7);
    f.addVolume("VOL-B", "Photo Disk");
    f.addVolume("VOL-A", "Archive", true);

    // Counts the photos for the lambda below, which captures it by reference, so the fifth call
    // makes M-5 and V-5.
    std::int64_t n = 0;
    // Adds a master and one version of it under the same number, project and date. With a volume
    // the master becomes a reference to a file on that disk; without one it belongs to the library
    // itself.
    const auto photo = [&](const std::string& project, std::optional<std::string> volume, double date) {
      ++n;
      ApertureMasterRow master;
      master.uuid = "M-" + std::to_string(n);
      master.imagePath = "2013/05/11/IMG_000" + std::to_string(n) + ".JPG";
      master.projectUuid = project;
      master.imageDate = date;
      if (volume) {
        master.fileIsReference = true;
        master.fileVolumeUuid = volume;
      }
      const auto id = f.addMaster(master);
      ApertureVersionSpec version;
      version.uuid = "V-" + std::to_string(n);
      version.masterId = id;
      version.masterUuid = master.uuid;
      version.projectUuid = project;
      version.imageDate = date;
      f.addVersion(version);
    };
    // The first three dates lie around midnight on purpose of the day count: 0 and 3600 share a
    // day, while -1 belongs to the day before.
    photo("P-ICELAND", std::nullopt, 0);  // 2001-01-01 00:00 UTC
    photo("P-ICELAND", "VOL-B", -1);      // 2000-12-31 23:59:59 UTC
    photo("P-ICELAND", "VOL-B", 3600);    // 2001-01-01 again
    photo("P-UNNAMED", "VOL-A", 390000000);
    photo("P-NODATE", std::nullopt, 390000000);

    ApertureAlbumSpec best{"A-BEST", std::string("Best of 冰岛"), "TopLevelAlbums",
                           std::vector<std::string>{"V-1", "V-3"}};
    f.addAlbum(best);
    // The album gets three orders under different containers: 5, 2 and 9. The smallest, 2, becomes
    // its order number, and the greatest, 9, decides where the numbering of folders without an
    // order begins.
    f.addSortOrder("TopLevelAlbums", "A-BEST", 5);
    f.addSortOrder("F-SHARED", "A-BEST", 2);
    f.addSortOrder("OTHER", "A-BEST", 9);
    // Without a name and without a sort order, to show what the reader puts in their place.
    f.addAlbum({"A-NESTED", std::nullopt, "F-SHARED", std::vector<std::string>{"V-2"}});
    // Its property list was lost in a copy: the database still lists its photos.
    ApertureAlbumSpec lost{"A-NOFILE", std::string("Lost"), "TopLevelAlbums", std::nullopt};
    lost.databaseMembers = std::vector<std::string>{"V-4", "V-5"};
    f.addAlbum(lost);
    f.addAlbum({"A-KEPT", std::string("Inside"), "P-KEPT"});
    // Each of the next four albums differs from a plain one in a single property, so a filter that
    // stopped working would show up as one extra album.
    ApertureAlbumSpec hidden{"A-HIDDEN", std::string("Hidden")};
    hidden.isHidden = true;
    f.addAlbum(hidden);
    ApertureAlbumSpec trashed{"A-TRASH", std::string("Trash")};
    trashed.isInTrash = true;
    f.addAlbum(trashed);
    ApertureAlbumSpec magic{"A-MAGIC", std::string("Magic")};
    magic.isMagic = true;
    f.addAlbum(magic);
    ApertureAlbumSpec smart{"A-SMART", std::string("Smart")};
    smart.albumSubclass = 2;
    f.addAlbum(smart);

    // The second member is added first. The stack must therefore sort by the stored position, not
    // by the order of the rows.
    f.addStackMember("S-1", "V-3", 2);
    f.addStackMember("S-1", "V-1", 1);
    f.setStackState("S-1", "allPhotosAlbum", true);
    f.addStackMember("S-2", "V-4", 1);
    f.addStackMember("S-2", "V-5", 2);
    // The expanded state is recorded per album, and for S-2 it belongs to A-BEST instead of
    // allPhotosAlbum, so the stack counts as closed.
    f.setStackState("S-2", "A-BEST", true);
    // The fixture is closed before the reader opens the same library.
    f.close();
    reader = ApertureCatalogHelper::make(library, CatalogHelperConfiguration{});
    // A fatal failure in SetUp keeps the test body from running, so the tests may use reader
    // without checking it again.
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  }

  // Members are destroyed in reverse order, so the reader goes before the folder it reads from.
  tests::TemporaryFolder folder;
  std::string library;
  std::shared_ptr<ApertureCatalogHelper> reader;
};

TEST_F(ApertureTree, AlbumsComeWithTheirPropertyListAndTheirSmallestOrder) {
  std::map<std::string, AlbumDefinitionPtr> albums;
  // Collected by uuid, so the checks do not depend on the order in which the albums are listed.
  for (const auto& album : reader->albums()) albums[album->uuid()] = album;
  ASSERT_EQ(albums.size(), 4u) << "hidden, trashed, magic and smart albums are not listed";
  const auto& best = *albums["A-BEST"];
  EXPECT_EQ(best.name(), "Best of 冰岛");
  EXPECT_EQ(best.orderNumber(), 2);
  EXPECT_EQ(best.versionsUuids(), (std::set<std::string>{"V-1", "V-3"}));
  // A-BEST lies directly below a top and takes its root type. A-NESTED lies in the folder F-SHARED
  // and has none.
  EXPECT_EQ(best.typeOfRoot(), OrganizableRootType::albums);
  EXPECT_EQ(best.description(), "Album 'Best of 冰岛' : size=2 uuid=A-BEST, parentUuid=TopLevelAlbums");
  EXPECT_EQ(albums["A-NESTED"]->name(), "Untitled Album");
  // The listing fills a missing order with 1, whereas the lookup of a single album further down
  // leaves it empty.
  EXPECT_EQ(albums["A-NESTED"]->orderNumber(), 1) << "no sort order of its own";
  EXPECT_EQ(albums["A-NESTED"]->typeOfRoot(), OrganizableRootType::unset);

  // Without its property list an album is what the database holds of it.
  EXPECT_EQ(albums["A-NOFILE"]->name(), "Lost");
  EXPECT_EQ(albums["A-NOFILE"]->versionsUuids(), (std::set<std::string>{"V-4", "V-5"}));
  EXPECT_EQ(albums["A-NOFILE"]->parentUuid(), "TopLevelAlbums");

  // A-KEPT is included although its project has no name. The four excluded albums are missing here
  // just as in the listing, and the summary's count has to agree with both.
  EXPECT_EQ(reader->albumIds(), (std::set<std::string>{"A-BEST", "A-NESTED", "A-KEPT", "A-NOFILE"}));
  EXPECT_EQ(reader->getInfo()->albumCount, 4) << "the summary counts what the listing holds";

  const auto lost = reader->album("A-NOFILE");
  ASSERT_TRUE(lost) << "one album by its uuid is found without its property list";
  EXPECT_EQ(lost->versionsUuids(), (std::set<std::string>{"V-4", "V-5"}));
  EXPECT_FALSE(reader->album("A-NESTED")->orderNumber()) << "one album by uuid keeps a missing order absent";
  EXPECT_EQ(reader->album("A-BEST")->orderNumber(), 2);
  EXPECT_FALSE(reader->album("A-HIDDEN"));
  EXPECT_EQ(reader->isRootAlbum("A-BEST"), true);
  EXPECT_EQ(reader->isRootAlbum("A-NESTED"), false);
  EXPECT_FALSE(reader->isRootAlbum("A-TRASH"));
}

TEST_F(ApertureTree, FoldersAndProjectsAreNumberedNamedAndFiltered) {
  // The ids come as an ordered list: F-SHARED stands before F-TRIPS though it was added after it.
  // F-GONE is left out.
  ASSERT_EQ(reader->folderIds(), (std::vector<std::string>{"F-SHARED", "F-TRIPS"}));
  EXPECT_EQ(reader->isRootFolder("F-TRIPS"), true);
  EXPECT_EQ(reader->isRootFolder("F-SHARED"), true);
  EXPECT_FALSE(reader->isRootFolder("F-GONE"));
  EXPECT_EQ(reader->folder("F-TRIPS")->typeOfRoot(), OrganizableRootType::projects);
  EXPECT_EQ(reader->folder("F-SHARED")->typeOfRoot(), OrganizableRootType::albums);
  EXPECT_EQ(reader->folder("F-TRIPS")->description(), "Aperture Folder 'Trips' : uuid=F-TRIPS");

  // An unnamed project is listed when something is inside. P-UNNAMED and P-NODATE hold a master
  // and P-KEPT holds a named album, but P-LEFTOVER holds nothing.
  EXPECT_EQ(reader->projectIds(), (std::set<std::string>{"P-ICELAND", "P-KEPT", "P-NODATE", "P-UNNAMED"}))
      << "an empty unnamed project and a published one are not listed";
  EXPECT_EQ(reader->project("P-ICELAND")->orderNumber(), 7);
  EXPECT_EQ(reader->isRootProject("P-ICELAND"), false);
  EXPECT_EQ(reader->isRootProject("P-UNNAMED"), true);
  // With neither a name nor a date to build one from, the project gets a fixed name.
  EXPECT_EQ(reader->project("P-NODATE")->name(), "Untitled Project");
  // A project without a name but with a date is named after the date: 400000000 seconds after the
  // start of 2001 falls on 2013-09-04. The time behind the "@" is not compared.
  const auto named = reader->project("P-UNNAMED")->name();
  EXPECT_NE(named.find("2013-09-04 @ "), std::string::npos) << named;
  // Items without an order of their own follow the greatest stored one (9), folders first.
  std::set<std::int64_t> orders;
  // Gathered in a set, since it does not matter here which of the two folders gets 10 and which
  // 11.
  for (const auto& id : reader->folderIds()) orders.insert(*reader->folder(id)->orderNumber());
  EXPECT_EQ(orders, (std::set<std::int64_t>{10, 11}));

  // A project can be read as an album of its versions. Its three photos come back under the
  // project's name, and a project that is not listed gives no album.
  const auto album = reader->syntheticAlbum("P-ICELAND");
  ASSERT_TRUE(album);
  EXPECT_EQ(album->name(), "Iceland 2013");
  EXPECT_EQ(album->versionsUuids(), (std::set<std::string>{"V-1", "V-2", "V-3"}));
  EXPECT_FALSE(reader->syntheticAlbum("P-LEFTOVER"));
  EXPECT_EQ(reader->master("M-1")->projectName(), "Iceland 2013");
}

TEST_F(ApertureTree, StacksKeepTheirOrderAndTheStateOfAllPhotos) {
  ASSERT_EQ(reader->stackIds(), (std::set<std::string>{"S-1", "S-2"}));
  const auto first = reader->stack("S-1");
  // V-3 was added first but at position 2, so V-1 at position 1 leads.
  EXPECT_EQ(first->versionUuids(), (std::vector<std::string>{"V-1", "V-3"}));
  EXPECT_TRUE(first->isExpanded());
  EXPECT_FALSE(reader->stack("S-2")->isExpanded()) << "expanded only in another album";
  // This compares pointers, not contents: a second lookup must return the same object.
  EXPECT_EQ(reader->stack("S-1"), first) << "one instance per stack";
  EXPECT_EQ(first->description(), "ApertureStack (uuid = S-1) of size 2");
  EXPECT_FALSE(reader->stack("S-3"));
}

TEST_F(ApertureTree, VolumesTimelineAndPairs) {
  // VOL-B was added first, so finding VOL-A at index 0 proves that the list is sorted.
  const auto volumes = reader->fileVolumes();
  ASSERT_EQ(volumes.size(), 2u);
  EXPECT_EQ(volumes[0]->uuid(), "VOL-A") << "sorted by uuid";
  EXPECT_EQ(volumes[0]->url(), "/Volumes/Archive");
  // Online means mounted here: "Photo Disk", recorded as attached on the Mac, is not.
  EXPECT_FALSE(volumes[0]->isOnline());
  // The fixture's disks are not mounted where the test runs, so neither can be online until a
  // mapping is set below.
  EXPECT_FALSE(volumes[1]->isOnline());
  EXPECT_EQ(volumes[1]->debugDescription(), "Aperture File Volume 'Photo Disk' with url:/Volumes/Photo Disk");
  // VOL-A holds the file of M-4 alone, VOL-B those of M-2 and M-3. M-1 and M-5 are on no volume
  // and are counted for neither.
  EXPECT_EQ(reader->masterCount(*volumes[0]), 1);
  EXPECT_EQ(reader->masterCount(*volumes[1]), 2);
  // The path of a referenced master is the address of its volume followed by its stored image
  // path.
  EXPECT_EQ(reader->master("M-2")->masterPath(), "/Volumes/Photo Disk/2013/05/11/IMG_0002.JPG");

  std::map<std::string, std::int64_t> days;
  // Keyed by the ISO text of the day, so that a mismatch prints as readable dates.
  for (const auto& day : reader->getPhotoDates()) days[CatalogSignature::iso8601(day.date)] = day.count;
  // Seconds are rounded down to whole days: -1 gives -86400, not 0, while 0 and 3600 both give 0.
  // 390000000 gives 4513 * 86400 = 389923200, the day of M-4 and M-5.
  EXPECT_EQ(days, (std::map<std::string, std::int64_t>{
                      {CatalogSignature::iso8601(CatalogSignature::fromReferenceSeconds(-86400)), 1},
                      {CatalogSignature::iso8601(CatalogSignature::fromReferenceSeconds(0)), 2},
                      {CatalogSignature::iso8601(CatalogSignature::fromReferenceSeconds(389923200)), 2}}))
      << "photos fall on the UTC day of their capture";
  EXPECT_TRUE(reader->masterIdsWithAlternate().empty());

  // A disk mapped to a local folder is here, whatever the library recorded of it.
  catalogVolumeService().setVolumeMap({{"Archive", folder.path().string()}, {"Photo Disk", folder.path().string()}});
  // A second reader is made after the map is set, so the volumes are looked up with the mapping in
  // force.
  auto mapped = ApertureCatalogHelper::make(library, CatalogHelperConfiguration{});
  const bool loaded = mapped && mapped->load(CatalogLoadingHint::standard);
  const auto here = loaded ? mapped->fileVolumes() : std::vector<FileVolumePtr>{};
  // The map belongs to a service that other tests share. The results are stored and the map is
  // emptied before the next ASSERT, which would leave the function on failure and keep the mapping
  // alive.
  catalogVolumeService().setVolumeMap({});
  ASSERT_EQ(here.size(), 2u);
  EXPECT_TRUE(here[0]->isOnline());
  EXPECT_TRUE(here[1]->isOnline());
}

// An album arranged by hand (sorted by "custom.<purpose>") keeps the order of its RKCustomSortOrder
// rows of that purpose; one sorted by another key has no order of its own to hand on.
TEST(ApertureTreeAlone, AnAlbumArrangedByHandKeepsItsOrder) {
  // In each case the album lists V-1, V-2 and V-3 in that order; the sort key and the order rows
  // alone differ.
  const struct {
    const char* name;
    std::string sortKeyPath;
    std::vector<std::pair<std::string, std::string>> rows;  // member, purpose
    std::vector<std::string> expected;
    // True when at least one row gives a listed photo a place in the arrangement that the sort key
    // names.
    bool keepsOrder;
  } cases[] = {
      {"arranged by hand",
       "custom.default",
       {{"V-3", "default"}, {"V-1", "default"}, {"V-2", "default"}},
       {"V-3", "V-1", "V-2"},
       true},
      // A photo without its place follows the arranged ones; a place of a photo no longer in the
      // album, or of another arrangement, is passed over.
      {"partly arranged",
       "custom.default",
       {{"V-GONE", "default"}, {"V-3", "default"}, {"V-1", "kind"}},
       {"V-3", "V-1", "V-2"},
       true},
      {"arranged for another purpose",
       "custom.default",
       {{"V-3", "kind"}, {"V-2", "kind"}},
       {"V-1", "V-2", "V-3"},
       false},
      {"kept sorted by date",
       "exifProperties.ImageDate",
       {{"V-3", "default"}, {"V-2", "default"}},
       {"V-1", "V-2", "V-3"},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tests::TemporaryFolder folder;
    std::string library;
    {
      // The inner block ends the fixture before the reader below opens the library.
      ApertureFixture f(folder.path().string(), "Arranged");
      library = f.libraryPath();
      f.addAlbum(
          {"A-TRIP", std::string("Reise nach Köln"), "TopLevelAlbums", std::vector<std::string>{"V-1", "V-2", "V-3"}});
      // The sort key is written into the finished album row, with the value bound as a parameter.
      f.library().execute("UPDATE RKAlbum SET sortKeyPath = ? WHERE uuid = 'A-TRIP'",
                          {core::db::DatabaseValue(c.sortKeyPath)});
      std::int64_t order = 0;
      // The rows get 10, 20, 30 in the sequence of the case. In the partly arranged case V-GONE is
      // no member and V-1's row has the purpose "kind", so V-3 alone has a place, and V-1 and V-2
      // follow as the album lists them.
      for (const auto& [member, purpose] : c.rows) f.addSortOrder("A-TRIP", member, ++order * 10, purpose);
      f.close();
    }
    auto reader = ApertureCatalogHelper::make(library, CatalogHelperConfiguration{});
    ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
    const auto albums = reader->albums();
    ASSERT_EQ(albums.size(), 1u);
    EXPECT_EQ(albums.front()->orderedVersionsUuids(), c.expected);
    // A "custom.default" key is not enough by itself: when the rows all belong to another purpose,
    // the album falls back to its listed order and reports none of its own.
    EXPECT_EQ(albums.front()->keepsMemberOrder(), c.keepsOrder);
    const auto one = reader->album("A-TRIP");
    ASSERT_TRUE(one);
    EXPECT_EQ(one->orderedVersionsUuids(), c.expected) << "one album by its uuid is arranged alike";
  }
}

// Folders that hold each other, and folders nested far deeper than anyone files by hand (a damaged
// or machine-made library): every folder, project and album keeps a way to the top within a real
// depth, and what was moved is named.
TEST(ApertureTreeAlone, FoldersInARingOrNestedTooDeepArriveNearerTheTopAndAreNamed) {
  // Far above the depth of 256 that the checks below allow, so the chain has to be cut many times.
  constexpr int kDeep = 10000;
  tests::TemporaryFolder folder;
  std::string library;
  {
    ApertureFixture f(folder.path().string(), "Ringe");
    library = f.libraryPath();
    // The first folder names a parent that has no row yet. With the second one the ring is closed,
    // and neither can reach a top.
    f.addFolder("F-RING-A", "Ring A", "F-RING-B");
    f.addFolder("F-RING-B", "Ring B", "F-RING-A");
    f.addProject("P-IM-RING", "Im Ring", "F-RING-A");
    f.addAlbum({"A-IM-RING", std::string("Album im Ring"), "F-RING-B"});
    // One transaction around the ten thousand inserts, so that they are not committed one by one.
    f.library().execute("BEGIN");
    std::string parent = "AllProjectsItem";
    // Each folder becomes the parent of the next, so the last one, F-TIEF-9999, has 9999 folders
    // above it, and the project goes below that.
    for (int level = 0; level < kDeep; ++level) {
      const auto uuid = "F-TIEF-" + std::to_string(level);
      f.addFolder(uuid, "Tiefe", parent);
      parent = uuid;
    }
    f.addProject("P-GANZ-UNTEN", "Ganz unten", parent);
    f.library().execute("COMMIT");
    f.close();
  }
  auto reader = ApertureCatalogHelper::make(library, CatalogHelperConfiguration{});
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  // The number of folders and projects above an item up to the top of its tree, or -1 when its
  // parents name neither or do not reach the top.
  const auto above = [&](std::optional<std::string> up) {
    int count = 0;
    for (; up && *up != "AllProjectsItem" && *up != "TopLevelAlbums"; ++count) {
      // Stops a walk that goes in circles. Without this limit a ring that was left uncut would
      // keep the test running forever.
      if (count > kDeep) return -1;
      if (const auto found = reader->folder(*up)) {
        up = found->parentUuid();
      } else if (const auto project = reader->project(*up)) {
        up = project->parentUuid();
      } else {
        return -1;
      }
    }
    return count;
  };
  const auto ids = reader->folderIds();
  // The two ring folders and the 10000 nested ones: moving a folder must not drop it.
  EXPECT_EQ(ids.size(), 2u + kDeep) << "no folder is lost";
  for (const auto& id : ids) {
    const auto found = reader->folder(id);
    ASSERT_TRUE(found);
    const auto levels = above(found->parentUuid());
    // A folder may have at most 255 levels above it, which makes 256 folders in a chain counting
    // itself.
    ASSERT_GE(levels, 0) << id;
    ASSERT_LT(levels, 256) << id;
  }
  for (const auto* id : {"P-IM-RING", "P-GANZ-UNTEN"}) {
    const auto project = reader->project(id);
    ASSERT_TRUE(project) << id;
    const auto levels = above(project->parentUuid());
    EXPECT_GT(levels, 0) << id << ": it stays in a folder";
    // One more than for folders, because a project may lie in a folder that already has 255 above
    // it: 255 + 1 = 256.
    EXPECT_LE(levels, 256) << id;
  }
  const auto album = reader->album("A-IM-RING");
  ASSERT_TRUE(album);
  // Moving a ring folder to the top must not pull the album out of its folder, so something has to
  // remain above it.
  EXPECT_GT(above(album->parentUuid()), 0);

  // Counts the reported moves per folder. The key is the start of the message up to " of the",
  // such as "The folder 'Tiefe'", so the nested folders, which share one name, add up under one
  // entry.
  std::map<std::string, std::size_t> moved;
  for (const auto& loss : reader->readingLosses())
    if (loss.object == CatalogObjectProxy::Case::folder &&
        loss.message.find("placed at the top") != std::string::npos) {
      EXPECT_EQ(loss.kind, HasReadingLosses::Loss::Kind::valueLost) << loss.message;
      EXPECT_NE(loss.message.find("'Ringe'"), std::string::npos) << loss.message;
      ++moved[loss.message.substr(0, loss.message.find(" of the"))];
    }
  // Looks a name up without adding it. An insertion through operator[] would spoil the check of
  // the map's size at the end.
  const auto times = [&](const std::string& name) {
    const auto found = moved.find("The folder '" + name + "'");
    return found == moved.end() ? 0 : found->second;
  };
  // Either folder may be the one moved, so the two counts are added: the sum must be 1, whichever
  // it was.
  EXPECT_EQ(times("Ring A") + times("Ring B"), 1u) << "a ring is cut once\n" << ::testing::PrintToString(moved);
  // Integer division: 10000 / 256 = 39. The cuts fall at levels 256, 512 and so on up to 39 * 256
  // = 9984, and the last 16 folders need no further one.
  EXPECT_EQ(times("Tiefe"), static_cast<std::size_t>(kDeep / 256)) << "cut into pieces of a real depth";
  // One ring folder and "Tiefe" are the two entries; a third would mean that a folder was moved
  // without need.
  EXPECT_EQ(moved.size(), 2u) << ::testing::PrintToString(moved);
}

TEST(ApertureTreeAlone, PairsListBothMasters) {
  tests::TemporaryFolder folder;
  std::string library;
  {
    ApertureFixture f(folder.path().string(), "Pairs");
    library = f.libraryPath();
    // The two masters name each other as alternate, and both ids are expected back. M-ALONE names
    // none and must stay out.
    ApertureMasterRow raw{"M-RAW", "2013/05/11/IMG_1.CR2"};
    raw.subtype = "RAWST";
    raw.alternateMasterUuid = "M-JPG";
    ApertureMasterRow jpeg{"M-JPG", "2013/05/11/IMG_1.JPG"};
    jpeg.alternateMasterUuid = "M-RAW";
    ApertureMasterRow alone{"M-ALONE", "2013/05/11/IMG_2.JPG"};
    f.addMaster(raw);
    f.addMaster(jpeg);
    f.addMaster(alone);
  }
  auto reader = ApertureCatalogHelper::make(library, CatalogHelperConfiguration{});
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  EXPECT_EQ(reader->masterIdsWithAlternate(), (std::set<std::string>{"M-JPG", "M-RAW"}));
  // Masters alone make no album, stack or project, so these lists are empty although the load
  // succeeded.
  EXPECT_TRUE(reader->albums().empty());
  EXPECT_TRUE(reader->stacks().empty());
  EXPECT_TRUE(reader->projects().empty());
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

// Keyword rows that lost their uuid (a library repaired by hand): the keywords stay on the versions
// they tag, and a child keeps its place below such a parent.
TEST(ApertureKeywordsAlone, KeywordsWithoutTheirUuidStayInTheTreeAndOnThePhotos) {
  tests::TemporaryFolder folder;
  ApertureFixture f(folder.path().string(), "Keywords");
  f.addImportGroup("IMPORT-1", "2013-05-11 @ 09:20:00 PM", 390000000);
  ApertureMasterRow master{"M-1", "2013/05/11/IMG_0001.JPG"};
  ApertureVersionSpec version;
  version.uuid = "V-1";
  // The version needs the row id that addMaster returns as well as the master's uuid, so the
  // master has to be added first.
  version.masterId = f.addMaster(master);
  version.masterUuid = master.uuid;
  const auto versionId = f.addVersion(version);
  f.writeMasterFile(master.imagePath);
  // The parent itself is not put on the photo. It can appear just as the first part of its child's
  // path.
  const auto places = f.addKeyword("KW-PLACES", "Orte");
  f.tagVersion(versionId, f.addKeyword("KW-ICELAND", "Ísland", places));
  f.tagVersion(versionId, f.addKeyword("KW-SEA", "海"));
  // Both cases lose their uuid at once: a parent that no photo carries and a keyword that tags the
  // photo. The child is linked to its parent by row id, so that link survives.
  f.library().execute("UPDATE RKKeyword SET uuid = NULL WHERE uuid IN ('KW-PLACES', 'KW-SEA')");
  const auto library = f.libraryPath();
  f.close();

  auto reader = ApertureCatalogHelper::make(library, {});
  ASSERT_TRUE(reader && reader->load(CatalogLoadingHint::standard));
  const auto v1 = reader->version("V-1");
  ASSERT_TRUE(v1);
  const auto keywords = reader->keywords(v1.get());
  ASSERT_TRUE(keywords);
  std::set<std::string> paths;
  // The manager joins the names from the top down with "|", so "Orte|Ísland" shows that the child
  // still hangs below its parent.
  for (const auto& keyword : *keywords) paths.insert(reader->keywordManager()->path(keyword));
  EXPECT_EQ(paths, (std::set<std::string>{"Orte|Ísland", "海"}));
  std::set<std::string> uuids;
  // Two of the three rows have no uuid. If both were given the same substitute, the set would hold
  // two entries instead of three.
  for (const auto& keyword : reader->keywordManager()->allKeywords()) uuids.insert(keyword.uuid());
  EXPECT_EQ(uuids.size(), 3u) << "each keyword keeps a uuid of its own";
}

// Keywords that hold each other (a damaged library): the photo keeps them, every keyword gets a way
// to the top that writers can follow, and the one moved there is named.
TEST(ApertureKeywordsAlone, KeywordsInARingStayOnThePhotosAndTheCutIsNamed) {
  tests::TemporaryFolder folder;
  ApertureFixture f(folder.path().string(), "Wortring");
  f.addImportGroup("IMPORT-1", "2013-05-11 @ 09:20:00 PM", 390000000);
  ApertureMasterRow master{"M-1", "2013/05/11/IMG_0001.JPG"};
  ApertureVersionSpec version;
  version.uuid = "V-1";
  version.masterId = f.addMaster(master);
  version.masterUuid = master.uuid;
  const auto versionId = f.addVersion(version);
  f.writeMasterFile(master.imagePath);
  const auto ringA = f.addKeyword("KW-A", "Ring A");
  const auto ringB = f.addKeyword("KW-B", "Ring B", ringA);
  // The ring is closed afterwards, because the row id of Ring B is not known until Ring A, its
  // parent, has been added.
  f.library().execute("UPDATE RKKeyword SET parentId = ? WHERE modelId = ?", {ringB, ringA});
  f.tagVersion(versionId, ringA);
  // Tags a keyword that hangs below the ring without being part of it, so its way to the top leads
  // through the ring.
  f.tagVersion(versionId, f.addKeyword("KW-UNDER", "Drunter", ringB));
  const auto library = f.libraryPath();
  f.close();

  auto reader = ApertureCatalogHelper::make(library, {});
  ASSERT_TRUE(reader && reader->load(CatalogLoadingHint::standard));
  const auto v1 = reader->version("V-1");
  ASSERT_TRUE(v1);
  const auto keywords = reader->keywords(v1.get());
  ASSERT_TRUE(keywords);
  std::set<std::string> names;
  // The photo was tagged with Ring A and Drunter. Ring B is in the tree but not on the photo, so
  // it must not turn up here.
  for (const auto& keyword : *keywords) names.insert(keyword.name.value_or(""));
  EXPECT_EQ(names, (std::set<std::string>{"Ring A", "Drunter"}));
  testing::expectRingCutOnceAndNamed(*reader, "Wortring", {"Ring A", "Ring B"});
}

// A stack lists the versions the library shows: one in the trash, one hidden or one of a master in
// the trash is left out, and a stack with nothing else is none. A member without a version row stays,
// for the writers to report.
TEST(ApertureTreeAlone, StacksLeaveOutTheVersionsTheLibraryDoesNotShow) {
  tests::TemporaryFolder folder;
  ApertureFixture f(folder.path().string(), "Stacks");
  f.addImportGroup("IMPORT-1", "2013-05-11 @ 11:00:00 PM", 390000000);
  // Three flags decide whether a version is shown: its own trash mark, its visibility, and the
  // trash mark of its master.
  struct Member {
    const char* uuid;
    bool versionInTrash;
    bool shown;
    bool masterInTrash;
  };
  // Three of the rows have one flag each that hides them. The two shown versions stand first and
  // last, so the hidden ones have to be taken out from between them.
  const Member members[] = {
      {"V-SHOWN", false, true, false},      {"V-TRASHED", true, true, false},     {"V-HIDDEN", false, false, false},
      {"V-MASTER-GONE", false, true, true}, {"V-ALSO-SHOWN", false, true, false},
  };
  std::int64_t order = 0;
  for (const auto& member : members) {
    ApertureMasterRow master;
    // Skips the leading "V" of the version's uuid, so "V-SHOWN" gets the master "M-SHOWN".
    master.uuid = std::string("M") + (member.uuid + 1);
    master.imagePath = std::string("2013/05/11/") + member.uuid + ".JPG";
    master.isInTrash = member.masterInTrash;
    ApertureVersionSpec version;
    version.uuid = member.uuid;
    version.masterId = f.addMaster(master);
    version.masterUuid = master.uuid;
    version.isInTrash = member.versionInTrash;
    version.showInLibrary = member.shown;
    f.addVersion(version);
    // The members get positions 1 to 5, and the one without a version row follows at 6.
    f.addStackMember("S-MIXED", member.uuid, ++order);
  }
  f.addStackMember("S-MIXED", "V-NO-ROW", ++order);
  // Both members of this stack are hidden, so the whole stack must be missing from the ids checked
  // below.
  f.addStackMember("S-TRASHED", "V-TRASHED", 1);
  f.addStackMember("S-TRASHED", "V-HIDDEN", 2);
  f.close();
  const auto reader = ApertureCatalogHelper::make(f.libraryPath(), CatalogHelperConfiguration{});
  ASSERT_TRUE(reader);
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  EXPECT_EQ(reader->stackIds(), std::set<std::string>{"S-MIXED"});
  ASSERT_TRUE(reader->stack("S-MIXED"));
  // Positions 1, 5 and 6 are what remains, still in their stored order.
  EXPECT_EQ(reader->stack("S-MIXED")->versionUuids(),
            (std::vector<std::string>{"V-SHOWN", "V-ALSO-SHOWN", "V-NO-ROW"}));
}

}  // namespace
}  // namespace tremoline::kit
