#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "kit/adjustments/version_adjustment_stacks.h"
#include "kit/model/catalog_automator.h"
#include "kit/model/catalog_errors.h"
#include "kit/model/catalog_labels.h"
#include "kit/model/organizable_helper.h"
#include "kit/model/synthetic_collections.h"

namespace tremoline::kit {
namespace {

// Each case has its own sentence, and the payload goes in after the colon. A case without a
// payload gives a complete sentence by itself.
TEST(CatalogErrors, DescriptionsFillThePayload) {
  auto cancelled = CoreError::operationCancelledByUser("Preparation was cancelled");
  EXPECT_EQ(cancelled.localizedDescription(), "The operation was cancelled: Preparation was cancelled");
  auto load = CatalogError::cannotLoad("Catalog is not loaded");
  EXPECT_EQ(load.localizedDescription(), "The catalog cannot be loaded: Catalog is not loaded");
  EXPECT_EQ(CatalogError::localizationKey(CatalogError::Case::cannotLoad),
            "CatalogError.cannotLoad.localizedDescription");
  EXPECT_TRUE(CatalogError::hasPayload(CatalogError::Case::cannotSave));
  EXPECT_FALSE(CatalogError::hasPayload(CatalogError::Case::insufficientFilePrivileges));
  CatalogError noPayload(CatalogError::Case::unsupportedCatalogType);
  EXPECT_EQ(noPayload.localizedDescription(), "This kind of catalog is not supported.");
  // Payloads are inserted as they are, never read as formats.
  EXPECT_EQ(CatalogError::corrupted("100%@ broken").localizedDescription(), "The catalog is damaged: 100%@ broken");
  // Code that catches or passes on only the base type must still get the text of the concrete
  // error.
  const KitError& base = load;
  EXPECT_EQ(base.localizedDescription(), load.localizedDescription());
}

TEST(Labels, ColourTagsFlagsAndCounts) {
  // Unrecognised names and none both end as clear, so the caller gets no sign of a failed match:
  // "GREY" is taken, while the spelling "gray" is not.
  EXPECT_EQ(photoColorTagFromColorName(std::string("GREY")), PhotoColorTag::grey);
  EXPECT_EQ(photoColorTagFromColorName(std::string("gray")), PhotoColorTag::clear);
  EXPECT_EQ(photoColorTagFromColorName(std::nullopt), PhotoColorTag::clear);
  EXPECT_EQ(name(PhotoColorTag::cyan), "Cyan");
  EXPECT_EQ(colorName(PhotoColorTag::cyan), "KespAqua");
  EXPECT_FALSE(colorName(PhotoColorTag::clear));
  // Raw values outside the enum give none and are not clamped to a neighbour; a negative value can
  // still be valid, as -1 is for rejected.
  EXPECT_FALSE(photoColorTagFromRawValue(11));
  EXPECT_FALSE(photoStatusFlagFromRawValue(2));
  EXPECT_EQ(photoStatusFlagFromRawValue(-1), PhotoStatusFlag::rejected);
  CatalogPhotoCount photos{10, 5, 1, 3, 20};
  // Traced from the row above: 10 + 5 + 1 = 16 masters, and 16 - 3 = 13 unique ones. The 20 enters
  // neither sum.
  EXPECT_EQ(photos.masterCount(), 16);
  EXPECT_EQ(photos.uniqueMasterCount(), 13);
  EXPECT_EQ(photos.dictionary().at("masterCount"), 16);
  CatalogVideoCount videos{2, 1, 0, 4};
  // The same kind of sum for videos: 2 + 1 + 0 = 3, with the 4 left out.
  EXPECT_EQ(videos.dictionary().at("masterVideoCount"), 3);
  EXPECT_EQ(localizedName(CatalogObjectType::project), "");
}

TEST(Labels, ObjectProxies) {
  auto master = CatalogObjectProxy::named(CatalogObjectProxy::Case::master, "IMG_1.CR2");
  auto onDisk = CatalogObjectProxy::fileOnDisk(master, "/x/IMG_1.CR2");
  EXPECT_EQ(onDisk.displayName(), "IMG_1.CR2");
  EXPECT_EQ(onDisk.localizedTypeName(), "File on disk");
  // 1500 ms after the epoch must show as 1.500 seconds in UTC, so the text depends neither on the
  // machine's time zone nor on rounding to whole seconds.
  auto session =
      CatalogObjectProxy::importSession(std::chrono::system_clock::time_point(std::chrono::milliseconds(1500)));
  EXPECT_EQ(session.displayName(), "Import 1970-01-01T00:00:01.500Z");
  auto task = CatalogObjectProxy::taskError("Task", "went wrong", std::nullopt);
  EXPECT_EQ(task.displayName(), "");
  EXPECT_EQ(task.localizedTypeName(), "Task");
  EXPECT_EQ(master, CatalogObjectProxy::named(CatalogObjectProxy::Case::master, "IMG_1.CR2"));
  // The case is part of the identity: the same name as a master and as a version makes two
  // different objects. Equal proxies must also hash alike, or unordered containers would miss
  // them.
  EXPECT_NE(master, CatalogObjectProxy::named(CatalogObjectProxy::Case::version, "IMG_1.CR2"));
  EXPECT_EQ(master.hash(), CatalogObjectProxy::named(CatalogObjectProxy::Case::master, "IMG_1.CR2").hash());
}

class Item final : public Organizable {
 public:
  Item(std::string uuid, std::optional<std::string> parent, std::string name)
      : uuid_(std::move(uuid)), parent_(std::move(parent)), name_(std::move(name)) {}
  std::string uuid() const override { return uuid_; }
  std::optional<std::string> parentUuid() const override { return parent_; }
  std::string name() const override { return name_; }
  // With no order number, sorting has only names and parents to go by.
  std::optional<std::int64_t> orderNumber() const override { return std::nullopt; }

 private:
  std::string uuid_;
  std::optional<std::string> parent_;
  std::string name_;
};

// The null check must come before the text is built, because making a std::string from a null
// pointer is undefined. A null parent marks a root.
std::shared_ptr<Organizable> item(const char* uuid, const char* parent, const char* name) {
  return std::make_shared<Item>(uuid, parent ? std::optional<std::string>(parent) : std::nullopt, name);
}

// Comparing shared pointers would compare addresses; uuids let separately made items count as the
// same and make failures readable.
std::vector<std::string> uuids(const std::vector<std::shared_ptr<Organizable>>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(i->uuid());
  return out;
}

TEST(Organizables, PathsSortingAndLoops) {
  OrganizableHelper helper;
  // A, B and C form a chain from the root down, while L1 and L2 name each other as parent and so
  // have no root.
  helper.registerOrganizables({item("A", nullptr, "a"), item("B", "A", "b"), item("C", "B", "c"),
                               item("L1", "L2", "loop"), item("L2", "L1", "loop")});
  // Paths run from the root down, and the flag decides whether the item itself ends them: C gives
  // A, B, C with it and A, B without.
  EXPECT_EQ(uuids(*helper.path("C", true)), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(uuids(*helper.path("C", false)), (std::vector<std::string>{"A", "B"}));
  // A root without itself has an empty path, which is still a result; an unknown uuid gives none.
  // Callers have to tell the two apart.
  EXPECT_TRUE(helper.path("A", false)->empty());
  EXPECT_FALSE(helper.path("missing", true));
  EXPECT_EQ(helper.path("L1", true)->size(), 2u);  // a loop ends instead of running forever
  // These items are made afresh and are not the registered objects, so the answer cannot depend on
  // the object's address.
  EXPECT_TRUE(helper.hasChildren(*item("A", nullptr, "a")));
  EXPECT_FALSE(helper.hasChildren(*item("C", "B", "c")));
  EXPECT_EQ(uuids(*item("C", "B", "c")->pathComponents(&helper, true)), (std::vector<std::string>{"A", "B", "C"}));
  // Without a helper there is nothing to resolve parents with, and the path is empty even though
  // the item itself was asked for.
  EXPECT_TRUE(item("C", "B", "c")->pathComponents(nullptr, true)->empty());

  // Hard input for a walk from the roots: O names a parent that is not in the list, and X1 and X2
  // form a loop. All six must still come out.
  OrganizableTreeSorter sorter({item("Z", nullptr, "zeta"), item("O", "gone", "orphan"), item("K", "Z", "kid"),
                                item("A", nullptr, "alpha"), item("X1", "X2", "x"), item("X2", "X1", "y")});
  auto sorted = uuids(sorter.sorted());
  EXPECT_EQ(sorted.size(), 6u);
  // "alpha" was given fourth but leads the result, and a parent stands before its child.
  EXPECT_EQ(sorted[0], "A");
  EXPECT_LT(std::find(sorted.begin(), sorted.end(), "Z"), std::find(sorted.begin(), sorted.end(), "K"));
  EXPECT_TRUE(sorter.isLeaf("K"));
  EXPECT_FALSE(sorter.isLeaf("Z"));
  // False does not prove that a uuid has children, since an unknown one gives false too.
  EXPECT_FALSE(sorter.isLeaf("unknown"));
  EXPECT_EQ(rootUuid(OrganizableRootType::albums), "__ALBUMS__");
}

// Overrides only what describes the catalog, so the operations called below run the base class's
// defaults. Listing a feature as supported does not give it an implementation.
class CaptureOneLikeAutomator final : public CatalogAutomator {
 public:
  CatalogType catalogType() const override { return CatalogType::captureOne(); }
  std::set<AutomationFeatures> supportedFeatures() const override { return {AutomationFeatures::IngestNewMasters}; }
  std::string catalogPath() const override { return "/c.cocatalog"; }
};

TEST(Automator, DefaultsFailOnceWithTheirCases) {
  auto automator = std::make_shared<CaptureOneLikeAutomator>();
  int calls = 0;
  automator->ingestNewMasterFiles({}, [&calls](AutomatorResult result) {
    ++calls;
    // A fatal assertion returns from the lambda only, not from the test, but that is enough to
    // keep std::get from throwing on the wrong alternative.
    ASSERT_TRUE(std::holds_alternative<CatalogAutomatorError>(result));
    EXPECT_EQ(std::get<CatalogAutomatorError>(result).errorCase(), CatalogAutomatorError::Case::NotImplemented);
  });
  // Read without waiting or locking: this default must have called back before it returned.
  EXPECT_EQ(calls, 1);
  std::mutex mutex;
  std::condition_variable done;
  int deletions = 0;
  std::optional<CatalogAutomatorError::Case> deletionCase;
  // This answer may come from another thread, so the counters are guarded. The test takes the
  // mutex only after the call, so a callback made directly on this thread would not deadlock.
  automator->applyDeletion(nullptr, {}, {"V1"}, false, {}, [&](AutomatorResult result) {
    std::lock_guard lock(mutex);
    ++deletions;
    if (auto* error = std::get_if<CatalogAutomatorError>(&result)) deletionCase = error->errorCase();
    // Notifying while the lock is held keeps the test from waking, returning and destroying the
    // condition variable during the call.
    done.notify_all();
  });
  std::unique_lock lock(mutex);
  // The predicate covers an answer that came before the wait began, and the limit turns a lost
  // callback into a failure instead of a hang.
  ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(5), [&] { return deletions > 0; }));
  EXPECT_EQ(deletions, 1);
  EXPECT_EQ(deletionCase, CatalogAutomatorError::Case::DeleteInCatalogError);
  EXPECT_FALSE(automationFeaturesFromRawValue(3));
  EXPECT_EQ(automationFeaturesFromRawValue(1), AutomationFeatures::DeleteVersions);
}

TEST(SyntheticCollections, NamesComeFromTheStringTable) {
  EXPECT_EQ(missingPreviewsCollectionName(), "Missing previews");
  // Equal addresses show that both calls refer to one lasting string, so a reference to it can be
  // kept.
  EXPECT_EQ(&hasPresetsCollectionName(), &hasPresetsCollectionName());
}

}  // namespace
}  // namespace tremoline::kit

#include "kit/adjustments/image_adjustment_stack.h"
#include "support/kit/engine/engine_fake_reader.h"

namespace tremoline::kit {
namespace {

TEST(Definitions, ValuesDerivedFromTheRequirements) {
  testing::FakeMaster pathless(testing::FakeMasterRow{"M9", "", std::nullopt, {}, {}, {}});
  EXPECT_FALSE(pathless.masterFileName());
  EXPECT_FALSE(pathless.computeCCT());
  // Unknown sides are written as question marks, so the description stays usable without
  // dimensions.
  EXPECT_EQ(pathless.sizeDescription(), "DNG (? x ? px)");
  EXPECT_EQ(pathless.rotationDegrees(), 0);
  EXPECT_EQ(pathless.orientationQuarterTurns(), core::Rotation90::noRotation);
  EXPECT_EQ(rotationDegrees(EXIF::EXIFOrientation::RightBottom), 270);
  EXPECT_EQ(quarterTurns(EXIF::EXIFOrientation::RightBottom), core::Rotation90::rotation270);
  // An angle that is no quarter turn counts as no rotation; 45 is not rounded to 90.
  EXPECT_EQ(quarterTurnsFromDegrees(45), core::Rotation90::noRotation);
  // A zero height gives none instead of a division by zero; otherwise it is width over height, 300
  // / 200 = 1.5.
  EXPECT_FALSE(aspectRatio(100.0, 0.0));
  EXPECT_EQ(aspectRatio(300.0, 200.0), 1.5);
  // Both naming habits are offered, in a fixed order: first the extension replaced, then .xmp
  // added after it.
  EXPECT_EQ(xmpSidecarPaths("/p/IMG_1.CR2"), (std::vector<std::string>{"/p/IMG_1.xmp", "/p/IMG_1.CR2.xmp"}));
  testing::FakeVersion version(testing::FakeVersionRow{"V1", "M9", {}});
  auto stack = emptyAdjustmentStack(version);
  ASSERT_TRUE(stack);
  // The empty stack reports a size of 0 x 0, while the straightened size below is none; code that
  // divides by the stack's size has to expect zero.
  EXPECT_EQ(stack->originalImageSize(), (core::CGSize{0, 0}));
  EXPECT_FALSE(stack->cropAdjustment());
  EXPECT_FALSE(straightenedMasterFileSize(version));
}

}  // namespace
}  // namespace tremoline::kit
