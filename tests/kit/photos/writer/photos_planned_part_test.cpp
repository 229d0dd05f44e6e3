// What the Photos writer keeps of a part until its phases reach it gives back the tasks it planned,
// in their order and with their paths, and the places of the assets' files are found by their rows.

#include "kit/photos/creator/photos_planned_part.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/conversion/file_tasks.h"
#include "kit/model/generic_entity.h"
#include "kit/photos/photos_entities.h"
#include "support/kit/engine/engine_fake_reader.h"
#include "support/kit/engine/engine_fixtures.h"

namespace tremoline::kit {
namespace {

const std::string kFirst = "0A1B2C3D-0000-4000-8000-000000000001";
const std::string kSecond = "0A1B2C3D-0000-4000-8000-000000000002";

// The task's kind and, for a thumbnail or a copy, where it writes.
std::string named(const std::shared_ptr<CoordinatorTask>& task) {
  if (dynamic_cast<const NewApplePhotosCopyPreviewTask*>(task.get())) return task->debugDescription();
  if (dynamic_cast<const NewApplePhotosPlistFileTask*>(task.get())) return "plist";
  if (dynamic_cast<const NewApplePhotosLetPartGoTask*>(task.get())) return "let go";
  if (dynamic_cast<const FileManagerCopyItemTask*>(task.get())) return "copy";
  return task->description();
}

// The copies come before the files of the version they were planned for, a name that is not the
// asset's own keeps its whole path, and the task after the files is the last; the counts said
// ahead are those of the tasks made, and a deferred entry is made once.
TEST(PhotosPlannedPart, GivesBackThePlannedTasksInOrderWithTheirPathsAndCounts) {
  auto part = std::make_shared<PhotosPlannedPart>(false);
  const auto thumbnails = std::make_shared<const std::string>("/lib/resources/derivatives/0");
  const auto renders = std::make_shared<const std::string>("/lib/resources/renders/0");
  PhotosEdit edited;
  edited.carried = true;
  part->reserve(2);
  part->addCopy(std::make_shared<FileManagerCopyItemTask>("/in/a.jpg", "/out/a.jpg"));
  part->addAsset(nullptr, edited, kFirst, PhotosFilePath(thumbnails, kFirst + PhotosPlannedPart::kThumbnailSuffix),
                 PhotosFilePath(renders, kFirst + PhotosPlannedPart::kPlistSuffix), "/out/a.jpg");
  part->addAsset(nullptr, PhotosEdit{}, kSecond, PhotosFilePath("/elsewhere/odd name.jpeg"), std::nullopt, "");
  part->addCopy(std::make_shared<FileManagerCopyItemTask>("/in/b.jpg", "/out/b.jpg"));
  part->setAfterFiles(std::make_shared<NewApplePhotosLetPartGoTask>(nullptr, 0, 2));

  const auto files = PhotosPlannedPart::deferredFiles(part);
  const auto resources = PhotosPlannedPart::deferredResources(part);
  EXPECT_EQ(files->taskCount(), 6u);
  EXPECT_EQ(resources->taskCount(), 2u);
  std::vector<std::string> made;
  for (const auto& task : files->makeTasks()) made.push_back(named(task));
  EXPECT_EQ(made,
            (std::vector<std::string>{
                "copy", "New Apple photo preview creation at /lib/resources/derivatives/0/" + kFirst + "_1_105_c.jpeg",
                "plist", "New Apple photo preview creation at /elsewhere/odd name.jpeg", "copy", "let go"}));
  EXPECT_TRUE(files->makeTasks().empty());
  EXPECT_EQ(files->taskCount(), 0u);
  EXPECT_EQ(resources->makeTasks().size(), 2u);

  const auto rows = part->rowTasks();
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_TRUE(rows[0].second->countedCopy());
  EXPECT_EQ(*rows[0].second->countedCopy(), "/out/a.jpg");
  EXPECT_EQ(rows[1].second->countedCopy(), nullptr);
  EXPECT_EQ(rows[1].second->awaitedPreTask(), rows[1].first.get());
}

// The edit as the rows, thumbnails and resources take it.
std::string edited(const std::shared_ptr<const PhotosEdit>& edit) {
  if (!edit) return "none";
  std::string text = edit->carried ? "carried" : "plain";
  if (edit->shownSize)  // in quarters: the test's locale writes decimals of its own
    text += " " + std::to_string(std::llround(edit->shownSize->width * 4)) + "x" +
            std::to_string(std::llround(edit->shownSize->height * 4));
  if (edit->changesGeometry) text += " geometry";
  return text + " flip " + std::to_string(rawValue(edit->flip));
}

// Each version's edit is kept compactly until its last phase: every phase's task gets back what
// the planning found, shown size, geometry and flip included, and the asset's identifier still
// names its files.
TEST(PhotosPlannedPart, EveryPhaseGetsBackEachVersionsEdit) {
  const auto thumbnails = std::make_shared<const std::string>("/lib/resources/derivatives/0");
  PhotosEdit cropped;
  cropped.carried = true;
  cropped.shownSize = core::CGSize{3000.5, 1999.25};
  cropped.changesGeometry = true;
  cropped.flip = FlipType::FlipBoth;
  PhotosEdit mirrored;
  mirrored.flip = FlipType::FlipVertical;
  const std::vector<PhotosEdit> edits{cropped, PhotosEdit{}, mirrored};
  const std::vector<std::string> uuids{kFirst, kSecond, "0a1b2c3d-0000-4000-8000-000000000003"};
  PhotosPlannedPart part(false);
  for (std::size_t i = 0; i < edits.size(); ++i)
    part.addAsset(nullptr, edits[i], uuids[i],
                  PhotosFilePath(thumbnails, uuids[i] + PhotosPlannedPart::kThumbnailSuffix), std::nullopt, "");
  const std::vector<std::string> expected{"carried 12002x7997 geometry flip 3", "plain flip 0", "plain flip 2"};
  std::vector<std::string> rows, previews, resources, paths;
  for (const auto& [preparation, row] : part.rowTasks())
    rows.push_back(edited(dynamic_cast<const NewApplePhotosAssetPreparationTask&>(*preparation).edit()));
  for (const auto& task : part.fileTasks()) {
    const auto& preview = dynamic_cast<const NewApplePhotosCopyPreviewTask&>(*task);
    previews.push_back(edited(preview.edit()));
    paths.push_back(task->debugDescription());
  }
  for (const auto& task : part.resourceTasks())
    resources.push_back(edited(dynamic_cast<const NewApplePhotosInternalResAndBookmarkTask&>(*task).edit()));
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(previews, expected);
  EXPECT_EQ(resources, expected);
  ASSERT_EQ(paths.size(), 3u);
  // A lower-case identifier keeps its case in the file's name.
  EXPECT_EQ(paths[2], "New Apple photo preview creation at /lib/resources/derivatives/0/" + uuids[2] + "_1_105_c.jpeg");
}

// The writer's own albums list their members from the parts as they are written: each album gets
// the versions planned into it, part after part in their order, and a version planned into none
// is in none. A crop's size kept apart comes back to its own version only.
TEST(PhotosPlannedPart, EachOfTheWritersAlbumsGetsTheVersionsPlannedIntoIt) {
  using Q = AdjustmentConversionQuality;
  const auto thumbnails = std::make_shared<const std::string>("/lib/resources/derivatives/0");
  struct Planned {
    const char* uuid;
    std::optional<Q> album;
    bool cropped;
  };
  const std::vector<std::vector<Planned>> parts{
      {{"V1", Q::exact, false}, {"V2", std::nullopt, true}, {"V3", Q::withLosses, true}, {"V4", Q::exact, false}},
      {{"V5", Q::approximate, false}, {"V6", Q::exact, true}, {"V7", Q::original, false}}};
  std::vector<std::shared_ptr<PhotosPlannedPart>> planned;
  for (const auto& part : parts) {
    auto& made = planned.emplace_back(std::make_shared<PhotosPlannedPart>(false));
    for (std::size_t i = 0; i < part.size(); ++i) {
      PhotosEdit edit;
      edit.carried = part[i].cropped;
      if (part[i].cropped) edit.shownSize = core::CGSize{100.0 + static_cast<double>(i), 50.5};
      const std::string asset = "0A1B2C3D-0000-4000-8000-00000000000" + std::to_string(i);
      made->addAsset(std::make_shared<testing::FakeVersion>(testing::FakeVersionRow{part[i].uuid, "M", std::nullopt}),
                     edit, asset, PhotosFilePath(thumbnails, asset + PhotosPlannedPart::kThumbnailSuffix), std::nullopt,
                     "", part[i].album);
    }
  }
  const auto membersOf = [&planned](Q album) {
    std::vector<PackedUuidText> members;
    for (const auto& part : planned) part->addAlbumMembers(album, members);
    std::vector<std::string> uuids;
    for (const auto& member : members) uuids.push_back(member.text());
    return uuids;
  };
  EXPECT_EQ(membersOf(Q::exact), (std::vector<std::string>{"V1", "V4", "V6"}));
  EXPECT_EQ(membersOf(Q::withLosses), (std::vector<std::string>{"V3"}));
  EXPECT_EQ(membersOf(Q::approximate), (std::vector<std::string>{"V5"}));
  EXPECT_EQ(membersOf(Q::original), (std::vector<std::string>{"V7"}));
  EXPECT_TRUE(membersOf(Q::unknown).empty());
  std::vector<std::string> sizes;
  for (const auto& part : planned)
    for (const auto& task : part->resourceTasks()) {
      const auto& edit = dynamic_cast<const NewApplePhotosInternalResAndBookmarkTask&>(*task).edit();
      sizes.push_back(edit && edit->shownSize ? std::to_string(static_cast<int>(edit->shownSize->width * 2)) + "x" +
                                                    std::to_string(static_cast<int>(edit->shownSize->height * 2))
                                              : "none");
    }
  EXPECT_EQ(sizes, (std::vector<std::string>{"none", "202x101", "204x101", "none", "none", "202x101", "none"}));
}

// Within a run, a part keeps its versions and masters by their ranks in the run's registry and
// the assets' identifiers in the writer's entities: every phase still gets back each version's,
// master's and asset's own, also of a version or master the registry does not know, of an asset
// named otherwise than its version's entity or without one, and once the registry is made again.
TEST(PhotosPlannedPart, EveryPhaseGetsBackEachIdentifierWhetherTheRunKeepsItOrNot) {
  testing::TempFolder folder;
  auto catalog = testing::makeFakeCatalog(2);
  catalog.versions.push_back({"V1-COPY", "M1", "copy"});
  const auto reader = std::make_shared<testing::FakeReader>(catalog);
  ConversionCoordinator coordinator(reader,
                                    std::make_shared<testing::TestCreator>(testing::testCreatorOptions(folder)));
  bool prepared = false;
  auto preparing = coordinator.prepare();
  auto subscription = preparing.subscribe([](const CatalogReadingProgress&) {}, [](std::exception_ptr) {},
                                          [&prepared] { prepared = true; });
  ASSERT_TRUE(prepared);
  ASSERT_EQ(coordinator.photoRegistry().versionCount(), 3u);

  const auto entities = std::make_shared<GenericEntityGenerator>();
  const auto entityOf = [&entities](const std::string& version) {
    return entities->makeEntity(version, std::string("ZASSET"))->uuid;
  };
  struct Planned {
    std::string version, master;
    std::size_t masterAt;
    std::string asset;
  };
  entityOf("V1-COPY");
  const std::vector<Planned> planned{{"V2", "M2", 0, entityOf("V2")},
                                     {"V-UNKNOWN", "M-UNKNOWN", 2, entityOf("V-UNKNOWN")},
                                     {"V1-COPY", "M1", 3, kFirst},
                                     {"V1", "M1", 3, kSecond}};
  PhotosPlannedPart part(false, coordinator, {"M2", "", "M-UNKNOWN", "M1"}, entities);
  const auto thumbnails = std::make_shared<const std::string>("/lib/resources/derivatives/0");
  for (const auto& p : planned)
    part.addAsset(std::make_shared<testing::FakeVersion>(testing::FakeVersionRow{p.version, p.master, std::nullopt}),
                  PhotosEdit{}, p.asset, PhotosFilePath(thumbnails, p.asset + PhotosPlannedPart::kThumbnailSuffix),
                  std::nullopt, "", AdjustmentConversionQuality::exact, p.masterAt);
  // A version registered after the planning makes the registry again, its ranks moved by one.
  coordinator.registerVersionPhoto(
      "V0", std::make_shared<testing::FakeVersion>(testing::FakeVersionRow{"V0", "M1", std::nullopt}));
  ASSERT_EQ(coordinator.photoRegistry().versionCount(), 4u);

  std::vector<std::string> expectedFiles, files, expectedVersions, versions, members;
  for (const auto& p : planned) {
    expectedFiles.push_back("New Apple photo preview creation at " + *thumbnails + "/" + p.asset + "_1_105_c.jpeg");
    expectedVersions.push_back(p.version + " of " + p.master);
  }
  for (const auto& task : part.fileTasks()) files.push_back(task->debugDescription());
  EXPECT_EQ(files, expectedFiles);
  for (const auto& task : part.resourceTasks()) {
    const auto& kept = dynamic_cast<const NewApplePhotosInternalResAndBookmarkTask&>(*task).planned();
    versions.push_back(kept ? kept->uuid + " of " + kept->masterUuid : "none");
  }
  EXPECT_EQ(versions, expectedVersions);
  std::vector<PackedUuidText> listed;
  part.addAlbumMembers(AdjustmentConversionQuality::exact, listed);
  for (const auto& member : listed) members.push_back(member.text());
  EXPECT_EQ(members, (std::vector<std::string>{"V2", "V-UNKNOWN", "V1-COPY", "V1"}));
}

TEST(PhotosDestinations, FindsEachPlannedFileByItsRowInWhateverOrderItWasPlanned) {
  PhotosDestinations destinations;
  destinations.plan(3, "/src/c.jpg", "/src/c.jpg");
  destinations.plan(1, "/out/a.jpg", "/src/a.jpg");
  destinations.plan(2, "/src/b.jpg", "/src/b.jpg");
  destinations.plan(5, "/out/e.jpg", "/src/e.jpg");
  // Planned again: the later place holds.
  destinations.plan(3, "/out/c.jpg", "/src/c.jpg");
  destinations.plan(5, "/src/e.jpg", "/src/e.jpg");
  struct Case {
    std::int64_t row;
    std::string source;
    std::optional<std::string> expected;
  };
  for (const auto& c : std::vector<Case>{{1, "/src/a.jpg", "/out/a.jpg"},
                                         {2, "/src/b.jpg", "/src/b.jpg"},
                                         {3, "/src/c.jpg", "/out/c.jpg"},
                                         {5, "/src/e.jpg", "/src/e.jpg"},
                                         {0, "/src/a.jpg", std::nullopt},
                                         {4, "/src/d.jpg", std::nullopt},
                                         {6, "/src/f.jpg", std::nullopt}}) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(destinations.of(c.row, c.source), c.expected);
  }
}

// Rows in a run, with a few left out, far past them, before the first, and at either end of the
// keys; a row planned far out and again once the run reached it keeps its later place.
TEST(PhotosDestinations, RowsFarFromTheRestAndGapsBetweenThemAreEachTheirOwn) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  PhotosDestinations destinations;
  destinations.plan(10, "/out/10.jpg", "/src/10.jpg");
  destinations.plan(50, "/out/50.jpg", "/src/50.jpg");
  destinations.plan(1000, "/out/1000.jpg", "/src/1000.jpg");
  destinations.plan(kMax, "/out/max.jpg", "/src/max.jpg");
  destinations.plan(kMin, "/src/min.jpg", "/src/min.jpg");
  destinations.plan(3, "/out/3.jpg", "/src/3.jpg");
  for (std::int64_t row = 51; row < 1000; ++row) destinations.plan(row, "/src/x.jpg", "/src/x.jpg");
  destinations.plan(1000, "/out/1000-again.jpg", "/src/1000.jpg");
  destinations.plan(1001, "/out/1001.jpg", "/src/1001.jpg");
  struct Case {
    std::int64_t row;
    std::optional<std::string> expected;
  };
  for (const auto& c : std::vector<Case>{{10, "/out/10.jpg"},
                                         {11, std::nullopt},
                                         {49, std::nullopt},
                                         {50, "/out/50.jpg"},
                                         {51, "/src/x.jpg"},
                                         {999, "/src/x.jpg"},
                                         {1000, "/out/1000-again.jpg"},
                                         {1001, "/out/1001.jpg"},
                                         {1002, std::nullopt},
                                         {3, "/out/3.jpg"},
                                         {9, std::nullopt},
                                         {kMax, "/out/max.jpg"},
                                         {kMax - 1, std::nullopt},
                                         {kMin, "/src/x.jpg"},
                                         {kMin + 1, std::nullopt}}) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(destinations.of(c.row, "/src/x.jpg"), c.expected);
  }
}

}  // namespace
}  // namespace tremoline::kit
