/*
 * Runs rxPrepare, the preview selection and the synthesis helper against in-memory readers, with
 * no catalog on disk. What a reader can do follows from the interfaces it inherits: masters only,
 * masters and versions, previews, or none of these. rxPrepare reads from such a reader, reports
 * fractions to a callback and hands the items to a coordinator, and the tests compare the
 * fractions, the registered items and the returned flag. Cancellation travels through the
 * coordinator: the test or the reader raises its flag, and rxPrepare may clear it again and call
 * the handler.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "kit/model/version_preview.h"
#include "kit/reader/catalog_helper.h"
#include "kit/reader/preview_capabilities.h"
#include "kit/reader/reader_preparation.h"
#include "support/kit/engine/engine_fake_reader.h"

namespace tremoline::kit {
namespace {

using testing::FakeMaster;
using testing::FakeMasterRow;
using testing::FakeVersion;
using testing::FakeVersionRow;

// Keeps what rxPrepare registers. Photos are keyed by uuid, so the map sizes count distinct
// identifiers and not calls, while the video lists keep each call. The fields are public so that a
// test or a reader can raise the flag directly.
class RecordingCoordinator final : public PreparationCoordinator {
 public:
  bool isCancelled() const override { return cancelled; }
  // Writes the same flag that isCancelled reads, so after a run the flag shows whether rxPrepare
  // has cleared it.
  void setCancelled(bool value) override { cancelled = value; }
  void callCancelCompletionHandler() override { ++handlerCalls; }
  // Assignment replaces an earlier entry of the same uuid. With emplace the first master would
  // stay and the check for "second.jpg" would fail.
  void registerMasterPhoto(const std::string& uuid, MasterDefinitionPtr master) override { masters[uuid] = master; }
  void registerVersionPhoto(const std::string& uuid, VersionDefinitionPtr version) override {
    versions[uuid] = version;
  }
  void registerMasterVideo(const std::string& uuid, VideoMasterDefinitionPtr) override { videos.push_back(uuid); }
  void registerVersionVideo(const std::string& uuid, VideoVersionDefinitionPtr) override {
    videoVersions.push_back(uuid);
  }

  bool cancelled = false;
  int handlerCalls = 0;
  std::map<std::string, MasterDefinitionPtr> masters;
  std::map<std::string, VersionDefinitionPtr> versions;
  std::vector<std::string> videos;
  std::vector<std::string> videoVersions;
};

// CatalogHelper is a virtual base here, so a capability interface that also inherits it virtually
// shares the one base object, and these overrides serve both.
class BareReader : public virtual CatalogHelper {
 public:
  bool load(CatalogLoadingHint) override { return true; }
  std::optional<CatalogInfo> getInfo() override { return std::nullopt; }
  std::shared_ptr<CatalogSignature> signature() override { return nullptr; }
  CatalogType getCatalogType() const override { return CatalogType::lightroom(); }
  std::string getCatalogName() const override { return "Test"; }
  std::string getCatalogURL() const override { return "/test/Test.lrcat"; }
  const CatalogHelperConfiguration& configuration() const override { return configuration_; }

 private:
  CatalogHelperConfiguration configuration_;
};

// Masters (two share an identifier) and versions; the coordinator can be cancelled during a read.
class MastersAndVersions final : public BareReader, public virtual HasVersions {
 public:
  // The coordinator is not owned and must outlive the reader. Null means that the version read
  // cancels nothing.
  explicit MastersAndVersions(RecordingCoordinator* cancelDuringVersions = nullptr, bool withVersions = true)
      : cancelDuringVersions_(cancelDuringVersions), withVersions_(withVersions) {}
  std::vector<std::string> masterFolders() override { return {}; }
  std::optional<std::vector<std::string>> masterFolders(const std::string&) override { return std::nullopt; }
  std::vector<MasterRootFolder> masterRootFolders() override { return {}; }
  std::optional<MasterRootFolder> masterRootFolder(const std::string&) override { return std::nullopt; }
  std::set<std::string> masterIds() override { return {"M1"}; }
  // Both masters carry "M1" and differ only in their file name, so after registration one entry is
  // left and its file name tells which of the two was kept.
  std::vector<MasterDefinitionPtr> masters(CancellationToken) override {
    return {std::make_shared<FakeMaster>(FakeMasterRow{"M1", "first.jpg", {}, {}, {}, {}}),
            std::make_shared<FakeMaster>(FakeMasterRow{"M1", "second.jpg", {}, {}, {}, {}})};
  }
  using HasMasters::masters;
  FilesSize masterFilesSize() override { return {}; }
  MasterDefinitionPtr master(const std::string&) override { return nullptr; }
  std::set<std::string> versionIds() override { return {"V1"}; }
  std::vector<VersionDefinitionPtr> versions(CancellationToken) override {
    // The flag goes up inside the read and the versions are still returned. A test can thus tell
    // whether rxPrepare looks at the flag again before it registers them.
    if (cancelDuringVersions_) cancelDuringVersions_->cancelled = true;
    if (!withVersions_) return {};
    return {std::make_shared<FakeVersion>(FakeVersionRow{"V1", "M1", {}})};
  }
  std::optional<std::vector<VersionDefinitionPtr>> versions(const MasterDefinition&) override {
    return std::vector<VersionDefinitionPtr>{};
  }
  using HasVersions::versions;
  VersionDefinitionPtr version(const std::string&) override { return nullptr; }
  bool hasVersion(const std::string&) override { return false; }

 private:
  RecordingCoordinator* cancelDuringVersions_;
  bool withVersions_;
};

// Has masters but no versions. Preparation still succeeds with such a reader and its fractions end
// at 0.05.
class MastersOnly final : public BareReader, public virtual HasMasters {
 public:
  std::vector<std::string> masterFolders() override { return {}; }
  std::optional<std::vector<std::string>> masterFolders(const std::string&) override { return std::nullopt; }
  std::vector<MasterRootFolder> masterRootFolders() override { return {}; }
  std::optional<MasterRootFolder> masterRootFolder(const std::string&) override { return std::nullopt; }
  std::set<std::string> masterIds() override { return {"M1"}; }
  std::vector<MasterDefinitionPtr> masters(CancellationToken) override {
    return {std::make_shared<FakeMaster>(FakeMasterRow{"M1", "a.jpg", {}, {}, {}, {}})};
  }
  using HasMasters::masters;
  FilesSize masterFilesSize() override { return {}; }
  MasterDefinitionPtr master(const std::string&) override { return nullptr; }
};

// Returns the fractions in the order they were reported and the outcome through the reference. The
// callback holds a reference to a local vector, so it may be called only while rxPrepare runs.
std::vector<double> prepare(CatalogHelper& reader, RecordingCoordinator& coordinator, bool& result) {
  std::vector<double> fractions;
  result = reader.rxPrepare(coordinator, [&fractions](const CatalogReadingProgress& progress) {
    // A report without a fraction is kept as -1, which lies outside the expected values and so
    // cannot pass for the 0.0 of the start.
    fractions.push_back(progress.progress.value_or(-1));
  });
  return fractions;
}

TEST(RxPrepare, ProgressAndRegistration) {
  RecordingCoordinator coordinator;
  auto reader = std::make_shared<MastersAndVersions>();
  bool ok = false;
  // The doubles are compared exactly. 0.0 comes with each reader in this test, 0.05 needs masters
  // and 0.4 needs versions, as the two shorter lists below show.
  EXPECT_EQ(prepare(*reader, coordinator, ok), (std::vector<double>{0.0, 0.05, 0.4}));
  EXPECT_TRUE(ok);
  // This has to end the test on failure: in an empty map the lookup on the next line would insert
  // a null pointer and then dereference it.
  ASSERT_EQ(coordinator.masters.size(), 1u);
  EXPECT_EQ(coordinator.masters["M1"]->fileName(), "second.jpg");  // the later one wins
  EXPECT_EQ(coordinator.versions.size(), 1u);

  RecordingCoordinator second;
  auto mastersOnly = std::make_shared<MastersOnly>();
  EXPECT_EQ(prepare(*mastersOnly, second, ok), (std::vector<double>{0.0, 0.05}));
  EXPECT_TRUE(ok);

  RecordingCoordinator third;
  auto bare = std::make_shared<MastersOnly>();
  // A reader with neither masters nor versions: the start is still reported, then preparation
  // returns false because there is nothing it could read.
  class Nothing final : public BareReader {};
  Nothing nothing;
  EXPECT_EQ(prepare(nothing, third, ok), (std::vector<double>{0.0}));
  EXPECT_FALSE(ok);
}

TEST(RxPrepare, ThreeCancellationPaths) {
  // Starts as true, so a false result can only have been written by the call.
  bool ok = true;
  // Cancelled before the call: the handler runs once and the flag is cleared.
  RecordingCoordinator before;
  before.cancelled = true;
  auto reader = std::make_shared<MastersAndVersions>();
  // The start is reported even though the cancellation is already pending, and no later stage is
  // reached.
  EXPECT_EQ(prepare(*reader, before, ok), (std::vector<double>{0.0}));
  EXPECT_FALSE(ok);
  EXPECT_EQ(before.handlerCalls, 1);
  EXPECT_FALSE(before.cancelled);
  EXPECT_TRUE(before.masters.empty());

  // Cancelled while versions are read: the read step fails, masters stay, flag and handler untouched.
  RecordingCoordinator during;
  auto cancelling = std::make_shared<MastersAndVersions>(&during);
  // Masters are registered before the versions are read, so "M1" stays although the run fails:
  // nothing is rolled back. The version that the reader returned after raising the flag is
  // dropped.
  EXPECT_EQ(prepare(*cancelling, during, ok), (std::vector<double>{0.0, 0.05, 0.4}));
  EXPECT_FALSE(ok);
  EXPECT_EQ(during.masters.size(), 1u);
  EXPECT_TRUE(during.versions.empty());
  EXPECT_EQ(during.handlerCalls, 0);
  // The flag stays up, so a further run with this coordinator would end as in the first case
  // unless the caller clears it.
  EXPECT_TRUE(during.cancelled);
}

TEST(RxPrepare, CancellationSeenAtARegistrationStage) {
  // A coordinator that turns cancelled right after the masters were read (at the registering
  // stage): the handler runs once, the flag is cleared, nothing is registered.
  class LateCoordinator final : public PreparationCoordinator {
   public:
    // The count goes up on each query, as it stands before the &&. Queries 1 and 2 answer false,
    // query 3 answers true, and after setCancelled(false) the answer is false again. This ties the
    // test to the number of queries rxPrepare makes before registering: one more or one less there
    // moves the cancellation to another stage.
    bool isCancelled() const override { return ++checks > 2 && !cleared; }
    void setCancelled(bool value) override { cleared = !value; }
    void callCancelCompletionHandler() override { ++handlerCalls; }
    void registerMasterPhoto(const std::string&, MasterDefinitionPtr) override { ++registered; }
    void registerVersionPhoto(const std::string&, VersionDefinitionPtr) override { ++registered; }
    void registerMasterVideo(const std::string&, VideoMasterDefinitionPtr) override {}
    void registerVersionVideo(const std::string&, VideoVersionDefinitionPtr) override {}
    // Mutable because the const isCancelled counts its own calls.
    mutable int checks = 0;
    bool cleared = false;
    int handlerCalls = 0;
    int registered = 0;
  };
  LateCoordinator coordinator;
  auto reader = std::make_shared<MastersOnly>();
  // An empty progress callback is passed, so rxPrepare has to get by without a listener.
  bool ok = reader->rxPrepare(coordinator, {});
  EXPECT_FALSE(ok);
  EXPECT_EQ(coordinator.handlerCalls, 1);
  EXPECT_TRUE(coordinator.cleared);
  EXPECT_EQ(coordinator.registered, 0);
}

// Serves exactly the qualities given to it, and counts how often the full size is asked for by its
// own method and not through the list.
class PreviewReader final : public BareReader, public virtual HasPreviews {
 public:
  explicit PreviewReader(std::vector<PreviewQuality> qualities) : qualities_(std::move(qualities)) {}
  std::vector<std::string> masterFolders() override { return {}; }
  std::optional<std::vector<std::string>> masterFolders(const std::string&) override { return std::nullopt; }
  std::vector<MasterRootFolder> masterRootFolders() override { return {}; }
  std::optional<MasterRootFolder> masterRootFolder(const std::string&) override { return std::nullopt; }
  std::set<std::string> masterIds() override { return {}; }
  std::vector<MasterDefinitionPtr> masters(CancellationToken) override { return {}; }
  using HasMasters::masters;
  FilesSize masterFilesSize() override { return {}; }
  MasterDefinitionPtr master(const std::string&) override { return nullptr; }
  std::set<std::string> versionIds() override { return {}; }
  std::vector<VersionDefinitionPtr> versions(CancellationToken) override { return {}; }
  std::optional<std::vector<VersionDefinitionPtr>> versions(const MasterDefinition&) override { return std::nullopt; }
  using HasVersions::versions;
  VersionDefinitionPtr version(const std::string&) override { return nullptr; }
  bool hasVersion(const std::string&) override { return false; }

  // The previews keep the order of the constructor's list, unsorted, so the selection has to
  // compare qualities and cannot rely on position.
  std::optional<std::vector<VersionPreview>> allPreviews(const VersionDefinition& version) override {
    std::vector<VersionPreview> out;
    for (auto quality : qualities_) out.push_back(preview(version, quality));
    return out;
  }
  std::optional<VersionPreview> fullSizePreview(const VersionDefinition& version) override {
    ++fullSizeAsked;
    return preview(version, PreviewQuality::fullSize);
  }
  bool hasPreview(const VersionDefinition&) override { return !qualities_.empty(); }
  int fullSizeAsked = 0;

 private:
  // The previews of one version differ only in quality and in the path made from it, so nothing
  // else can decide a selection.
  static VersionPreview preview(const VersionDefinition& version, PreviewQuality quality) {
    return VersionPreview(version.uuid(), quality, ImageType::JPG, 10, 10, "/p/" + text(quality) + ".jpg", std::nullopt,
                          std::nullopt, std::nullopt, std::nullopt);
  }
  std::vector<PreviewQuality> qualities_;
};

TEST(Previews, SelectionByMinimumQuality) {
  FakeVersion version(FakeVersionRow{"V1", "M1", {}});
  // Large, small, full: the smallest sits in the middle, so taking the first or last entry would
  // not find it.
  PreviewReader reader({PreviewQuality::largeSize, PreviewQuality::smallSize, PreviewQuality::fullSize});
  // A minimum of mini admits all three, which makes full the best and small the smallest. A
  // minimum of large leaves large and full, so the smallest becomes large.
  EXPECT_EQ(reader.bestPreview(version, PreviewQuality::miniSize)->quality(), PreviewQuality::fullSize);
  EXPECT_EQ(reader.smallestPreview(version, PreviewQuality::miniSize)->quality(), PreviewQuality::smallSize);
  EXPECT_EQ(reader.smallestPreview(version, PreviewQuality::largeSize)->quality(), PreviewQuality::largeSize);
  // Embedded as the minimum finds nothing, although the reader holds three previews.
  EXPECT_FALSE(reader.bestPreview(version, PreviewQuality::embedded));
  EXPECT_FALSE(reader.smallestPreview(version, PreviewQuality::embedded));
  // Up to here the choice came from the list alone. With full size as the minimum, each of the
  // next two calls asks fullSizePreview once, which makes two.
  EXPECT_EQ(reader.fullSizeAsked, 0);
  reader.bestPreview(version, PreviewQuality::fullSize);
  reader.smallestPreview(version, PreviewQuality::fullSize);
  EXPECT_EQ(reader.fullSizeAsked, 2);
  PreviewReader empty({});
  EXPECT_FALSE(empty.bestPreview(version, PreviewQuality::miniSize));
}

TEST(Previews, QualitiesOrientationsAndTexts) {
  // The limits are tested at their edges: 1024 is large and 1023 is small. A size equal to the
  // original's is full size, although 6000 would also pass the limit for large, so equality takes
  // precedence.
  EXPECT_EQ(previewQuality({1024, 768}, {6000, 4000}), PreviewQuality::largeSize);
  EXPECT_EQ(previewQuality({1023, 700}, {6000, 4000}), PreviewQuality::smallSize);
  EXPECT_EQ(previewQuality({127, 90}, {6000, 4000}), PreviewQuality::miniSize);
  EXPECT_EQ(previewQuality({6000, 4000}, {6000, 4000}), PreviewQuality::fullSize);
  // Raw values outside the known range give no quality and are not moved to the nearest one.
  EXPECT_FALSE(previewQualityFromRawValue(5));
  EXPECT_FALSE(previewQualityFromRawValue(-2));
  // Only 90, 180 and 270 turn the picture. Other angles fall back to TopLeft, and -90 is not read
  // as 270. A missing angle stays missing, so unknown and upright remain distinct.
  struct Case {
    std::optional<int> degrees;
    std::optional<EXIF::EXIFOrientation> orientation;
  } cases[] = {{90, EXIF::EXIFOrientation::RightTop},
               {180, EXIF::EXIFOrientation::BottomRight},
               {270, EXIF::EXIFOrientation::LeftBottom},
               {0, EXIF::EXIFOrientation::TopLeft},
               {45, EXIF::EXIFOrientation::TopLeft},
               {-90, EXIF::EXIFOrientation::TopLeft},
               {std::nullopt, std::nullopt}};
  for (const auto& c : cases) {
    auto preview = VersionPreview::withDegrees("V", PreviewQuality::largeSize, ImageType::JPG, std::nullopt,
                                               std::nullopt, std::nullopt, std::nullopt, c.degrees, std::nullopt);
    EXPECT_EQ(preview.orientation(), c.orientation);
  }
  VersionPreview five("V", PreviewQuality::miniSize, ImageType::JPG, std::nullopt, std::nullopt, std::nullopt,
                      std::nullopt, std::nullopt, EXIF::EXIFOrientation::LeftTop, std::nullopt);
  // The way back loses the mirroring: LeftTop gives 90, while 90 gives RightTop in the table
  // above.
  EXPECT_EQ(five.orientationDegrees(), 90);
  VersionPreview binary("V", PreviewQuality::smallSize, ImageType::JPG, std::nullopt, std::nullopt, std::nullopt,
                        std::vector<std::uint8_t>(2048, 0), PreviewDataType::jpegData, std::nullopt, std::nullopt);
  auto description = binary.description();
  EXPECT_NE(description.find("VersionPreview [Binary] quality=small"), std::string::npos);
  EXPECT_NE(description.find("data_size=2048 size=-"), std::string::npos) << description;
  // Neither a path nor data is given, so the description names no source and there is no image to
  // load.
  VersionPreview invalid("V", PreviewQuality::unknown, ImageType::JPG, std::nullopt, std::nullopt, std::nullopt,
                         std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(invalid.description(), "VersionPreview [Invalid]");
  EXPECT_FALSE(invalid.image());
}

TEST(Synthesis, MasterThatCannotSynthesizeIsNotAskedForPreviews) {
  FakeVersion version(FakeVersionRow{"V1", "M1", {}});
  FakeMaster master(FakeMasterRow{"M1", "a.jpg", {}, {}, {}, {}});
  // The reader does hold a preview, so the three empty results below do not come from a lack of
  // previews.
  PreviewReader reader({PreviewQuality::miniSize});
  auto [newMaster, newVersion, text] = synthesizeMasterFromPreview(reader, version, master, 2, "-p", false);
  EXPECT_FALSE(newMaster);
  EXPECT_FALSE(newVersion);
  EXPECT_FALSE(text);
  // A higher value lowers the floor: 0 accepts full size only, 1 goes down to large, and 2 goes
  // past small to mini.
  EXPECT_EQ(lowestAcceptablePreviewQuality(0), PreviewQuality::fullSize);
  EXPECT_EQ(lowestAcceptablePreviewQuality(1), PreviewQuality::largeSize);
  EXPECT_EQ(lowestAcceptablePreviewQuality(2), PreviewQuality::miniSize);
}

}  // namespace
}  // namespace tremoline::kit
