// The picture the Photos writer leaves for each asset: the source's own preview of the version,
// else its thumbnail, marked when it does not show the edit.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <numeric>

#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/model/version_preview.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator.h"
#include "kit/photos/creator/new_apple_photos_task_context.h"
#include "kit/photos/tasks/new_apple_photos_tasks.h"
#include "kit/reader/preview_capabilities.h"
#include "support/image_fixtures.h"
#include "support/kit/engine/blank_definitions.h"
#include "support/kit/engine/engine_fake_reader.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// Runs the preview task on a catalog of one version and checks which JPEG, if any, is left at the
// destination and what the task's result reports. PreviewVersion and ReadMaster describe the
// source, and PreviewReader serves them with a given list of previews. PreviewBench holds the
// temporary folder, the creator and the destination path, and its run() puts a new reader and
// coordinator around one task. The tests tell pictures apart by pixel size or mean brightness. The
// destination outlives a run, so a second run on the same bench must start from a file removed or
// never written.
class PreviewVersion final : public testing::BlankVersion {
 public:
  // Null adjustments stand for an unedited version. A version is a master version unless the last
  // argument says otherwise, which matters for the counts a failure gives back.
  PreviewVersion(std::string masterPath, std::shared_ptr<const ImageAdjustmentStack> adjustments, bool raw,
                 bool isMaster = true)
      : masterPath_(std::move(masterPath)), adjustments_(std::move(adjustments)), raw_(raw), isMaster_(isMaster) {}
  bool isMasterVersion() const override { return isMaster_; }
  // The ids are fixed and tied to the rest of the document: V1 is in the destination's file name
  // and in every preview built here, and M1 is the one master id the reader answers to.
  std::string uuid() const override { return "V1"; }
  std::string masterUuid() const override { return "M1"; }
  std::optional<std::string> masterPath() const override { return masterPath_; }
  std::optional<std::string> versionName() const override { return "東京 夜"; }
  bool hasRawMaster() const override { return raw_; }
  std::shared_ptr<const ImageAdjustmentStack> adjustments() const override { return adjustments_; }

 private:
  std::string masterPath_;
  std::shared_ptr<const ImageAdjustmentStack> adjustments_;
  bool raw_;
  bool isMaster_;
};

// The coordinator's thumbnail of a master needs a picture of 256 pixels or more.

// A master whose reader has read its file's size already.
class ReadMaster final : public testing::BlankMaster, public HasMasterFileProperties {
 public:
  ReadMaster(std::string path, core::CGSize read) : path_(std::move(path)), read_(read) {}
  std::string uuid() const override { return "M1"; }
  std::optional<std::string> masterPath() const override { return path_; }
  // Only the two pixel sizes are given, as the constructor received them, whatever the file at the
  // path holds. This lets a test make the size read and the real size disagree.
  std::optional<core::ImageProperties> masterIOProperties() const override {
    namespace key = core::image_property;
    core::PropertyValue::Dictionary values;
    values.emplace(std::string(key::pixelWidth), core::PropertyValue(read_.width));
    values.emplace(std::string(key::pixelHeight), core::PropertyValue(read_.height));
    return core::ImageProperties(std::move(values));
  }
  void readIOProperties(bool) override {}
  void readRAWProperties() override {}

 private:
  std::string path_;
  core::CGSize read_;
};

// A reader holding one version and the previews it is given for it.
class PreviewReader final : public testing::FakeBareReader, public virtual HasPreviews {
 public:
  // With a size, the master is one that already carries file properties; without it, master()
  // falls back to the plain fake master.
  PreviewReader(VersionDefinitionPtr version, std::vector<VersionPreview> previews,
                std::optional<core::CGSize> readMasterSize = std::nullopt)
      : FakeBareReader(testing::FakeCatalog{}),
        version_(std::move(version)),
        previews_(std::move(previews)),
        readMasterSize_(readMasterSize) {}
  std::vector<std::string> masterFolders() override { return {}; }
  std::optional<std::vector<std::string>> masterFolders(const std::string&) override { return std::nullopt; }
  std::vector<MasterRootFolder> masterRootFolders() override { return {}; }
  std::optional<MasterRootFolder> masterRootFolder(const std::string&) override { return std::nullopt; }
  std::set<std::string> masterIds() override { return {"M1"}; }
  std::vector<MasterDefinitionPtr> masters(CancellationToken) override { return {master("M1")}; }
  using HasMasters::masters;
  FilesSize masterFilesSize() override { return {}; }
  // The path comes from the version, so the master and its version name the same file. Each call
  // builds a new master, and an id other than M1 gives null.
  MasterDefinitionPtr master(const std::string& id) override {
    if (id != "M1") return nullptr;
    const auto path = version_->masterPath().value_or("");
    if (readMasterSize_) return std::make_shared<ReadMaster>(path, *readMasterSize_);
    return std::make_shared<testing::FakeMaster>(testing::FakeMasterRow{"M1", fs::path(path).filename().string(), path,
                                                                        std::nullopt, std::nullopt, std::nullopt});
  }
  std::set<std::string> versionIds() override { return {version_->uuid()}; }
  std::vector<VersionDefinitionPtr> versions(CancellationToken) override { return {version_}; }
  std::optional<std::vector<VersionDefinitionPtr>> versions(const MasterDefinition&) override {
    return std::vector<VersionDefinitionPtr>{version_};
  }
  using HasVersions::versions;
  VersionDefinitionPtr version(const std::string& id) override { return id == version_->uuid() ? version_ : nullptr; }
  bool hasVersion(const std::string& id) override { return version(id) != nullptr; }
  // The list is handed out in the order given, which the choice between equal qualities depends
  // on. Without previews this is an empty list, not an absent one.
  std::optional<std::vector<VersionPreview>> allPreviews(const VersionDefinition&) override { return previews_; }
  // Stays empty even when the list holds a full size preview, so a preview that gets written was
  // found through allPreviews.
  std::optional<VersionPreview> fullSizePreview(const VersionDefinition&) override { return std::nullopt; }
  bool hasPreview(const VersionDefinition&) override { return !previews_.empty(); }

 private:
  VersionDefinitionPtr version_;
  std::vector<VersionPreview> previews_;
  std::optional<core::CGSize> readMasterSize_;
};

struct PreviewBench {
  // Declared first, so it is destroyed last: the creator working inside the folder goes before the
  // folder does.
  tests::TemporaryFolder folder;
  std::shared_ptr<NewApplePhotosCatalogCreator> creator;
  fs::path destination;

  // prepare() comes before the bundle's path is read, and the folder for the picture is made here
  // so that it exists whichever task run comes first.
  PreviewBench() {
    NewApplePhotosCatalogCreatorOptions options("Bench", (folder.path() / "out").string());
    creator = NewApplePhotosCatalogCreator::make(&static_cast<const CatalogCreatorOptions&>(options));
    creator->prepare();
    destination = fs::path(*creator->bundleURL()) / "resources" / "renders" / "V1_preview.jpg";
    fs::create_directories(destination.parent_path());
  }
  // The variant picks a different scene. A write that fails is recorded as a test failure but does
  // not stop the test, so the path returned may then have no file.
  std::string file(const std::string& name, std::size_t width, std::size_t height, int variant = 0) {
    const auto path = folder.path() / name;
    EXPECT_TRUE(tremoline::testing::sceneImage(width, height, variant).writeJPEG(path.string(), false, false, 0.9));
    return path.string();
  }
  // The version goes to both the reader and the task and must not be null, since the reader
  // dereferences it. Without a context the task gets a plain one that has no entity generator to
  // look up assets in.
  std::unique_ptr<TaskResult> run(const VersionDefinitionPtr& version, std::vector<VersionPreview> previews,
                                  CoordinatorTaskContext* context = nullptr,
                                  std::optional<core::CGSize> readMasterSize = std::nullopt) {
    auto reader = std::make_shared<PreviewReader>(version, std::move(previews), readMasterSize);
    ConversionCoordinator coordinator(reader, creator);
    NewApplePhotosCopyPreviewTask task(version, destination.string());
    OtherContextForPreview other;
    return task.run(context ? *context : other, coordinator);
  }
  // An absent file gives no value, which is how the tests see that nothing was written. No
  // orientation is passed on, so a turned picture cannot be explained by one added here.
  std::optional<core::CGImage> written() const {
    if (!fs::exists(destination)) return std::nullopt;
    return VersionPreview("V1", PreviewQuality::fullSize, ImageType::JPG, std::nullopt, std::nullopt,
                          destination.string(), std::nullopt, std::nullopt, std::nullopt, std::nullopt)
        .image();
  }

  class OtherContextForPreview final : public CoordinatorTaskContext {
   public:
    std::string description() const override { return "preview"; }
  };
};

VersionPreview preview(PreviewQuality quality, const std::string& path,
                       std::optional<EXIF::EXIFOrientation> orientation = std::nullopt) {
  return VersionPreview("V1", quality, ImageType::JPG, std::nullopt, std::nullopt, path, std::nullopt, std::nullopt,
                        orientation, std::nullopt);
}

// Averages every byte of the buffer, whatever its channel, so values compare well only between
// pictures of the same layout. The 0.0 start keeps the sum in double. An image without bytes would
// give NaN, which fails a less-than check.
double meanLevel(const core::CGImage& image) {
  const auto& bytes = image.bytes();
  return std::accumulate(bytes.begin(), bytes.end(), 0.0) / static_cast<double>(bytes.size());
}

// The 90 is enough to make a version count as edited: without previews it fails where a version
// with null adjustments succeeds.
std::shared_ptr<const ImageAdjustmentStack> rotated() {
  return std::make_shared<EmptyImageAdjustmentStack>(core::CGSize{32, 24}, false, false, false, 0, 90, std::nullopt,
                                                     std::nullopt, std::nullopt);
}

TEST(PhotosWriterPreview, TheSmallestPreviewOfLargeSizeOrBetterElseTheBestBelow) {
  // The first case has small at 20, full at 30 and large at 40: full and large both qualify and
  // large is the smaller quality, so 40 is expected. In the second nothing reaches large, so small
  // at 30 beats mini. In the third full at 30 is taken over embedded. In the fourth two large
  // previews tie and the first, at 20, wins.
  const struct {
    std::vector<PreviewQuality> qualities;
    std::size_t expectedWidth;
  } cases[] = {
      // Each preview's width tells which one was written: 20 + 10 × its position in the list.
      {{PreviewQuality::smallSize, PreviewQuality::fullSize, PreviewQuality::largeSize}, 40},
      {{PreviewQuality::miniSize, PreviewQuality::smallSize}, 30},
      {{PreviewQuality::embedded, PreviewQuality::fullSize}, 30},
      {{PreviewQuality::largeSize, PreviewQuality::fullSize, PreviewQuality::largeSize}, 20},
  };
  for (const auto& c : cases) {
    PreviewBench bench;
    std::vector<VersionPreview> previews;
    for (std::size_t i = 0; i < c.qualities.size(); ++i) {
      const std::size_t width = 20 + 10 * i;
      previews.push_back(
          preview(c.qualities[i], bench.file("p" + std::to_string(i) + ".jpg", width, width / 2, int(i))));
    }
    // The master is big enough for a thumbnail of its own, so the expected widths also show that a
    // preview comes before it.
    const auto version = std::make_shared<PreviewVersion>(bench.file("a.jpg", 400, 300), nullptr, false);
    const auto result = bench.run(version, previews);
    EXPECT_TRUE(result->success()) << c.expectedWidth;
    // A success leaves the count of converted versions alone.
    EXPECT_FALSE(result->versionIncrement());
    const auto image = bench.written();
    ASSERT_TRUE(image) << c.expectedWidth;
    EXPECT_EQ(image->width(), c.expectedWidth);
  }
}

TEST(PhotosWriterPreview, APreviewIsWrittenUpright) {
  PreviewBench bench;
  const auto version = std::make_shared<PreviewVersion>(bench.file("a.jpg", 400, 300), nullptr, false);
  // Orientation 6 is a quarter turn, so the stored 40 by 20 picture must come out as 20 by 40: the
  // turn is applied to the pixels.
  ASSERT_TRUE(
      bench.run(version, {preview(PreviewQuality::largeSize, bench.file("p.jpg", 40, 20), EXIF::EXIFOrientation(6))})
          ->success());
  const auto image = bench.written();
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width(), 20u);
  EXPECT_EQ(image->height(), 40u);
}

TEST(PhotosWriterPreview, WithoutPreviewsAnUneditedVersionGetsItsThumbnail) {
  PreviewBench bench;
  const auto version = std::make_shared<PreviewVersion>(bench.file("a.jpg", 400, 300), nullptr, false);
  const auto result = bench.run(version, {});
  EXPECT_TRUE(result->success());
  const auto image = bench.written();
  ASSERT_TRUE(image);
  // The thumbnail's exact size is left open; only the landscape shape of the 400 by 300 master is
  // required.
  EXPECT_GT(image->width(), image->height());
}

// The size the reader read from the master file stands for the file: one read too small for a
// thumbnail is not opened again (the file here is larger than what was read, to tell the two apart).
TEST(PhotosWriterPreview, TheMasterSizeItsReaderReadDecidesWhetherTheFileCanGiveAThumbnail) {
  // A read size of 200 by 150 is under 256, so no picture is made although the file is 400 by 300.
  // A size of 0 by 0 counts as not read, and the file itself then decides.
  const struct {
    core::CGSize read;
    bool thumbnail;
  } cases[] = {{{200, 150}, false}, {{400, 300}, true}, {{0, 0}, true}};
  for (const auto& c : cases) {
    PreviewBench bench;
    const auto version = std::make_shared<PreviewVersion>(bench.file("a.jpg", 400, 300), nullptr, false);
    // The task succeeds in all three cases: an unedited version that cannot have a thumbnail is no
    // failure.
    EXPECT_TRUE(bench.run(version, {}, nullptr, c.read)->success());
    EXPECT_EQ(bench.written().has_value(), c.thumbnail) << c.read.width;
  }
}

TEST(PhotosWriterPreview, AnEditedOrRawVersionWithoutPreviewsGetsItsThumbnailMarkedAndFails) {
  // The two passes test each cause alone: first an edit on a master that is not raw, then a raw
  // master without an edit.
  for (const bool raw : {false, true}) {
    PreviewBench bench;
    const auto master = bench.file("東京 夜.jpg", 400, 300, 3);
    const auto plain = std::make_shared<PreviewVersion>(master, nullptr, false);
    // The unedited run gives the brightness of the plain thumbnail of the same master, against
    // which the marked one is measured.
    ASSERT_TRUE(bench.run(plain, {})->success());
    const auto thumbnail = bench.written();
    ASSERT_TRUE(thumbnail);
    const double unmarked = meanLevel(*thumbnail);
    // Without this, a second run that wrote nothing would still find a picture, the unmarked one.
    fs::remove(bench.destination);

    const auto version = std::make_shared<PreviewVersion>(master, raw ? nullptr : rotated(), raw);
    const auto result = bench.run(version, {});
    // The failure is reported although a picture is left in place, as the checks below show.
    EXPECT_FALSE(result->success()) << raw;
    EXPECT_EQ(result->failedTaskName(), "New Apple photo Preview creation");
    EXPECT_EQ(result->failureReason(), "Can't create preview for 東京 夜.jpg");
    const auto image = bench.written();
    ASSERT_TRUE(image) << raw;
    // The mark darkens the picture: with a plain mean of 100, the marked one must stay below 60.
    EXPECT_LT(meanLevel(*image), unmarked * 0.6) << raw;
  }
}

// A virtual copy is an asset of its own whose picture is its preview: when that fails, the copy
// whose asset was written is taken back from the converted versions; a master version keeps its
// count (its photo is there), and so does a copy whose asset was never written.
TEST(PhotosWriterPreview, AFailedPreviewTakesBackTheVirtualCopyItStandsFor) {
  struct Case {
    const char* what;
    bool isMaster;
    bool assetWritten;
    std::optional<std::int64_t> versionIncrement;
  };
  // The count is taken back only when both conditions hold: not a master version, and an asset
  // made for it. The other two cases each break one of them and must report no change at all, not
  // zero.
  for (const auto& c : {Case{"a virtual copy", false, true, -1}, Case{"a master version", true, true, std::nullopt},
                        Case{"a copy without asset", false, false, std::nullopt}}) {
    PreviewBench bench;
    const auto version =
        std::make_shared<PreviewVersion>(bench.file("copy.jpg", 400, 300, 1), rotated(), false, c.isMaster);
    auto generator = std::make_shared<GenericEntityGenerator>();
    // An entity under the version's id in ZASSET stands for the asset having been written. It must
    // exist before the task runs, as the generator reaches the task through the context.
    if (c.assetWritten) generator->makeEntity(version->uuid(), std::string("ZASSET"));
    NewApplePhotosTaskContext context(CatalogType::lightroom(), generator, bench.folder.path().string(), false, false,
                                      nullptr, 1);
    const auto result = bench.run(version, {}, &context);
    EXPECT_FALSE(result->success()) << c.what;
    // The message names the master's file, not the version's name, which is the same for every
    // version here.
    EXPECT_EQ(result->failureReason(), "Can't create preview for copy.jpg") << c.what;
    EXPECT_EQ(result->versionIncrement(), c.versionIncrement) << c.what;
    // An absent master count and a count of zero both pass: no master is taken back in any case.
    EXPECT_FALSE(result->masterIncrement().value_or(0)) << c.what;
  }
}

TEST(PhotosWriterPreview, NothingToShowWritesNothingAndIsNoFailure) {
  PreviewBench bench;
  // Photos makes the thumbnails it lacks.
  const auto missing = std::make_shared<PreviewVersion>((bench.folder.path() / "gone.jpg").string(), rotated(), false);
  // The version is edited, yet the task succeeds: an edit without previews fails only when there
  // is a thumbnail to mark, and here the master file does not exist.
  EXPECT_TRUE(bench.run(missing, {})->success());
  EXPECT_FALSE(fs::exists(bench.destination));
  // A preview that cannot be decoded is no picture either.
  tremoline::testing::writeBytes(bench.folder.path() / "broken.jpg", {0xFF, 0xD8, 0x00});
  // The absent master also rules out a thumbnail in place of the broken preview, so nothing may be
  // written.
  EXPECT_TRUE(bench.run(missing, {preview(PreviewQuality::largeSize, (bench.folder.path() / "broken.jpg").string())})
                  ->success());
  EXPECT_FALSE(fs::exists(bench.destination));
  // A task without a version must do nothing and succeed. It is built by hand because run() would
  // give the null version to the reader too; the reader here holds a real one.
  NewApplePhotosCopyPreviewTask none(nullptr, bench.destination.string());
  auto reader = std::make_shared<PreviewReader>(missing, std::vector<VersionPreview>{});
  ConversionCoordinator coordinator(reader, bench.creator);
  PreviewBench::OtherContextForPreview context;
  EXPECT_TRUE(none.run(context, coordinator)->success());
  EXPECT_FALSE(fs::exists(bench.destination));
}

}  // namespace
}  // namespace tremoline::kit
