// The thumbnail helper's embedded-preview route and its master and version thumbnails.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "kit/conversion/thumbnail_helper.h"
#include "kit/reader/preview_capabilities.h"
#include "support/image_fixtures.h"
#include "support/kit/engine/blank_definitions.h"
#include "support/kit/engine/engine_fake_reader.h"
#include "support/kit/engine/engine_fixtures.h"
#include "support/kit/engine/thumbnail_fixtures.h"

namespace tremoline::kit {
namespace {

using Case = ThumbnailHelperError::Case;
using Fidelity = VersionThumbnail::Fidelity;
using Origin = VersionThumbnail::Origin;
using Kind = VersionThumbnail::Origin::Kind;
using core::ThumbnailsSize;

// Gives 0 when the thumbnail has no image, so a missing image shows up as a failed size comparison
// and not as a null dereference. Using the longer side makes the check independent of orientation.
size_t longer(const VersionThumbnail& t) {
  auto image = t.image();
  return image ? std::max(image->width(), image->height()) : 0;
}

// Writes a JPEG at the path and returns the same bytes read back, so a test can use the file, the
// data or both; several callers ignore the result and want just the file. The check is EXPECT
// because ASSERT cannot be used in a function that returns a value.
std::vector<uint8_t> jpegData(const std::string& path, size_t width, size_t height) {
  EXPECT_TRUE(tremoline::testing::sceneImage(width, height).writeJPEG(path, false, false, 0.9));
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the callable and returns the case of the ThumbnailHelperError it throws. An exception of
// another type is not caught here and reaches the test framework.
template <typename F>
Case thrownCase(F&& f) {
  try {
    f();
  } catch (const ThumbnailHelperError& e) {
    return e.which();
  }
  ADD_FAILURE() << "nothing thrown";
  // Reached when nothing was thrown and the failure is already recorded. No test here expects this
  // case, so the caller's comparison fails as well.
  return Case::versionIsNotLoaded;
}

// A version reduced to its id and two optional paths. The id links it to the catalog previews that
// PreviewReader holds, and the fixed master id "M" matches the one that master() builds.
class TestVersion final : public testing::BlankVersion {
 public:
  TestVersion(std::string uuid, std::optional<std::string> masterPath, std::optional<std::string> previewPath = {})
      : uuid_(std::move(uuid)), masterPath_(std::move(masterPath)), previewPath_(std::move(previewPath)) {}
  std::string uuid() const override { return uuid_; }
  std::optional<std::string> masterPath() const override { return masterPath_; }
  std::string masterUuid() const override { return "M"; }
  std::optional<std::string> previewPath() const override { return previewPath_; }

 private:
  std::string uuid_;
  std::optional<std::string> masterPath_;
  std::optional<std::string> previewPath_;
};

// One master "M" with the given versions; each version has the given catalog previews.
class PreviewReader final : public testing::FakeBareReader, public virtual HasPreviews {
 public:
  // The base reader gets an empty catalog, so what the tests see comes from these two lists.
  // Versions and previews are independent: a preview may name a version that is not listed, as the
  // tests that pass a version directly do.
  PreviewReader(std::vector<VersionDefinitionPtr> versions, std::vector<VersionPreview> previews)
      : FakeBareReader(testing::FakeCatalog{}), versions_(std::move(versions)), previews_(std::move(previews)) {}

  std::vector<std::string> masterFolders() override { return {}; }
  std::optional<std::vector<std::string>> masterFolders(const std::string&) override { return std::nullopt; }
  std::vector<MasterRootFolder> masterRootFolders() override { return {}; }
  std::optional<MasterRootFolder> masterRootFolder(const std::string&) override { return std::nullopt; }
  // The id "M" is the one trace of a master here; the lookups around it return nothing, so tests
  // hand the master to the helper themselves.
  std::set<std::string> masterIds() override { return {"M"}; }
  std::vector<MasterDefinitionPtr> masters(CancellationToken) override { return {}; }
  using HasMasters::masters;
  FilesSize masterFilesSize() override { return {}; }
  MasterDefinitionPtr master(const std::string&) override { return nullptr; }

  std::set<std::string> versionIds() override { return {}; }
  std::vector<VersionDefinitionPtr> versions(CancellationToken) override { return versions_; }
  // The master asked for is ignored and the whole list is returned, so a reader should be set up
  // for one master. An empty list still means that versions are supported, unlike nullopt.
  std::optional<std::vector<VersionDefinitionPtr>> versions(const MasterDefinition&) override { return versions_; }
  using HasVersions::versions;
  // Looking up by id finds nothing, even for a version in the list; versions are reached through
  // the list methods above.
  VersionDefinitionPtr version(const std::string&) override { return nullptr; }
  bool hasVersion(const std::string&) override { return false; }

  // Picks the previews whose version id matches. Without a match the result is an empty list and
  // not nullopt, which hasPreview relies on when it dereferences the result unchecked.
  std::optional<std::vector<VersionPreview>> allPreviews(const VersionDefinition& forVersion) override {
    std::vector<VersionPreview> result;
    for (const auto& p : previews_) {
      if (p.versionUuid() == forVersion.uuid()) result.push_back(p);
    }
    return result;
  }
  std::optional<VersionPreview> fullSizePreview(const VersionDefinition&) override { return std::nullopt; }
  bool hasPreview(const VersionDefinition& forVersion) override { return !allPreviews(forVersion)->empty(); }

 private:
  std::vector<VersionDefinitionPtr> versions_;
  std::vector<VersionPreview> previews_;
};

// Builds a JPEG catalog preview backed by a file path or by bytes in memory. The tests fill one of
// the two and pass nullopt for the other, to choose which source the helper has to read.
VersionPreview preview(const std::string& version, PreviewQuality quality, std::optional<std::string> path,
                       std::optional<std::vector<uint8_t>> data) {
  return VersionPreview(version, quality, ImageType::JPG, std::nullopt, std::nullopt, std::move(path), std::move(data),
                        PreviewDataType::jpegData, std::nullopt, std::nullopt);
}

// The id "M" matches TestVersion::masterUuid. Without a path the master has no file to read, which
// the missingPath checks use.
testing::FakeMaster master(std::optional<std::string> masterPath, std::optional<std::string> previewPath = {}) {
  return testing::FakeMaster(
      {"M", "IMG.JPG", std::move(masterPath), std::nullopt, std::nullopt, std::move(previewPath)});
}

TEST(ThumbnailHelperEmbedded, RawAndTIFFFilesGiveTheirEmbeddedPreviewCappedAt256) {
  testing::TempFolder folder;
  const auto dng = (folder / "raw.dng").string();
  const auto tif = (folder / "raw.tif").string();
  const auto jpg = (folder / "raw.jpg").string();
  // The three files have the same content and differ in extension alone, so the .jpg row shows
  // that the extension decides whether a preview is looked for. The raw image is 32x24 and its
  // preview 400x300, which tells the two apart by size.
  testing::writeRawWithPreview(dng, 32, 24, 400, 300);
  testing::writeRawWithPreview(tif, 32, 24, 400, 300);
  testing::writeRawWithPreview(jpg, 32, 24, 400, 300);
  ThumbnailHelper helper;

  struct Row {
    std::string path;
    std::optional<uint32_t> orientation;
    double minimum;
    // The expected width and height, or nullopt where no thumbnail should come back.
    std::optional<std::pair<size_t, size_t>> size;
  };
  // Capping 400x300 at 256 scales by 0.64 and gives 256x192. Orientations 6 and 8 are quarter
  // turns and swap the sides to 192x256; 3 is a half turn and keeps them.
  const std::vector<Row> rows = {
      {dng, std::nullopt, 16, std::pair<size_t, size_t>{256, 192}},
      {tif, 1, 16, std::pair<size_t, size_t>{256, 192}},
      {dng, 6, 16, std::pair<size_t, size_t>{192, 256}},
      {dng, 8, 16, std::pair<size_t, size_t>{192, 256}},
      {dng, 3, 16, std::pair<size_t, size_t>{256, 192}},
      {dng, std::nullopt, 401, std::nullopt},  // preview below the minimum
      {jpg, std::nullopt, 16, std::nullopt},   // not a raw or TIFF extension
      {(folder / "none.dng").string(), std::nullopt, 16, std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path + " " + std::to_string(row.orientation.value_or(0)) + " " + std::to_string(row.minimum));
    const auto t = helper.embeddedPreviewThumbnail(row.path, row.orientation, row.minimum);
    // This has to be fatal: the checks below dereference both optionals, which is valid only once
    // they agree.
    ASSERT_EQ(t.has_value(), row.size.has_value());
    if (!t) continue;
    EXPECT_EQ(t->origin(), Origin::of(Kind::embeddedPreview));
    EXPECT_EQ(t->fidelity(), Fidelity::high);
    EXPECT_EQ(t->image()->width(), row.size->first);
    EXPECT_EQ(t->image()->height(), row.size->second);
  }

  // A file that is not a raw one at all gives none rather than an error.
  const auto png = (folder / "plain.tif").string();
  // Despite the variable's name this is a .tif file, so its extension is accepted, as for raw.tif
  // above; it yields nothing because it holds no embedded preview.
  ASSERT_TRUE(tremoline::testing::sceneImage(40, 30).writeTIFF(png, false, false, 0.9));
  EXPECT_FALSE(helper.embeddedPreviewThumbnail(png, std::nullopt, 16));

  // The file route tries the embedded preview first, then the image itself.
  const auto forRaw = helper.fastThumbnailImageForFile(dng, 2048.0, std::nullopt, 16);
  ASSERT_TRUE(forRaw);
  EXPECT_EQ(forRaw->origin(), Origin::of(Kind::embeddedPreview));
  // The 40x30 image passes the minimum of 16 and is not enlarged towards 2048. Its preview origin,
  // in place of embeddedPreview, shows that the second route was taken.
  const auto forTIFF = helper.fastThumbnailImageForFile(png, 2048.0, std::nullopt, 16);
  ASSERT_TRUE(forTIFF);
  EXPECT_EQ(forTIFF->origin(), Origin::preview(PreviewQuality::unknown));
  EXPECT_EQ(longer(*forTIFF), 40u);
}

TEST(ThumbnailHelperMaster, FileDataAndImageOperations) {
  testing::TempFolder folder;
  const auto path = (folder / "master.jpg").string();
  const auto data = jpegData(path, 300, 200);
  ThumbnailHelper helper;
  // The caller chooses the origin, and these overloads hand it back unchanged in the thumbnail.
  const auto origin = Origin::of(Kind::file);

  auto t = helper.thumbnail(path, std::nullopt, ThumbnailsSize::small, core::ResizeMethod::fastest,
                            Fidelity::uneditedOriginal, origin);
  EXPECT_EQ(longer(t), 128u);
  EXPECT_EQ(t.fidelity(), Fidelity::uneditedOriginal);
  EXPECT_EQ(t.origin(), origin);
  // No size keeps the file's own size.
  EXPECT_EQ(longer(helper.thumbnail(path, 1, std::nullopt, core::ResizeMethod::coreGraphics, Fidelity::high, origin)),
            300u);
  // A missing file throws here, whereas fastThumbnailImage returns an empty result for one.
  EXPECT_EQ(thrownCase([&] {
              helper.thumbnail((folder / "none.jpg").string(), std::nullopt, ThumbnailsSize::small,
                               core::ResizeMethod::fastest, Fidelity::high, origin);
            }),
            Case::invalidPath);

  // Fitting 300x200 into 64 gives 64x42.67, rounded to 43, and orientation 6 then turns it to
  // 43x64.
  auto fromData =
      helper.thumbnail(data, 6, ThumbnailsSize::mini, core::ResizeMethod::coreGraphics, Fidelity::high, origin);
  EXPECT_EQ(fromData.image()->width(), 43u);
  EXPECT_EQ(fromData.image()->height(), 64u);
  EXPECT_EQ(thrownCase([&] {
              helper.thumbnail(std::vector<uint8_t>{}, std::nullopt, ThumbnailsSize::mini, core::ResizeMethod::fastest,
                               Fidelity::high, origin);
            }),
            Case::invalidData);

  // Fitting 300x200 into 256 gives 256x170.67, rounded to 171, and the quarter turn swaps the
  // sides. This overload takes no fidelity and reports high.
  auto fromImage = helper.thumbnail(tremoline::testing::sceneImage(300, 200), core::Rotation90::rotation90,
                                    ThumbnailsSize::medium, origin, core::ResizeMethod::coreGraphics);
  EXPECT_EQ(fromImage.image()->width(), 171u);
  EXPECT_EQ(fromImage.image()->height(), 256u);
  EXPECT_EQ(fromImage.fidelity(), Fidelity::high);
}

TEST(ThumbnailHelperMaster, VersionThumbnailSources) {
  testing::TempFolder folder;
  const auto masterFile = (folder / "master.jpg").string();
  // The sources have different sizes, 100x80, 900x600 and 600x400, so that a result can be traced
  // to the one it came from.
  const auto mini = jpegData((folder / "mini.jpg").string(), 100, 80);
  const auto large = jpegData((folder / "large.jpg").string(), 900, 600);
  jpegData(masterFile, 600, 400);
  ThumbnailHelper helper;
  const auto method = core::ResizeMethod::coreGraphics;

  // This version has neither a master path nor a preview path, so a thumbnail for it can come only
  // from the reader's previews.
  TestVersion bare("V", std::nullopt);
  EXPECT_EQ(thrownCase([&] { helper.thumbnail(bare, ThumbnailsSize::small, nullptr, method); }),
            Case::cannotResolveVersion);
  // A reader that cannot provide versions ends in the same case as no reader at all.
  testing::FakeBareReader noVersions(testing::FakeCatalog{});
  EXPECT_EQ(thrownCase([&] { helper.thumbnail(bare, ThumbnailsSize::small, &noVersions, method); }),
            Case::cannotResolveVersion);
  // This reader gets past resolving the version, but there is no preview and no master path to
  // build from, so the error changes to failedToBuildAnything.
  testing::FakeReader versionsOnly(testing::makeFakeCatalog(1));
  EXPECT_EQ(thrownCase([&] { helper.thumbnail(bare, ThumbnailsSize::small, &versionsOnly, method); }),
            Case::failedToBuildAnything);

  // Without previews the master file stands in, marked as the unedited original.
  TestVersion withMaster("V", masterFile);
  auto t = helper.thumbnail(withMaster, ThumbnailsSize::small, &versionsOnly, method);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->fidelity(), Fidelity::uneditedOriginal);
  EXPECT_EQ(t->origin(), Origin::of(Kind::master));
  EXPECT_EQ(longer(*t), 128u);

  // The preview at the asked quality, here as JPEG data.
  PreviewReader withData({}, {preview("V", PreviewQuality::largeSize, std::nullopt, large)});
  t = helper.thumbnail(bare, ThumbnailsSize::small, &withData, method);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->origin(), Origin::preview(PreviewQuality::largeSize));
  EXPECT_EQ(t->fidelity(), Fidelity::high);
  EXPECT_EQ(longer(*t), 128u);

  // The asked preview is unusable: the best readable one is scaled, and marked smaller than asked.
  PreviewReader fallback({}, {preview("V", PreviewQuality::smallSize, (folder / "gone.jpg").string(), std::nullopt),
                              preview("V", PreviewQuality::miniSize, std::nullopt, mini)});
  t = helper.thumbnail(bare, ThumbnailsSize::small, &fallback, method);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->fidelity(), Fidelity::highButSmaller);
  EXPECT_EQ(t->origin(), Origin::preview(PreviewQuality::miniSize));
  EXPECT_EQ(longer(*t), 100u);
}

TEST(ThumbnailHelperMaster, MasterThumbnailSources) {
  testing::TempFolder folder;
  const auto jpg = (folder / "master.jpg").string();
  const auto small = (folder / "small-preview.jpg").string();
  const auto big = (folder / "big-preview.jpg").string();
  const auto raw = (folder / "master.dng").string();
  jpegData(jpg, 300, 200);
  jpegData(small, 50, 40);
  jpegData(big, 800, 600);
  testing::writeRawWithPreview(raw, 32, 24, 160, 120);
  ThumbnailHelper helper;
  const auto method = core::ResizeMethod::coreGraphics;

  // A preview file too small for the size leaves the master file.
  auto t = helper.thumbnail(master(jpg, small), ThumbnailsSize::mini, nullptr, method);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->origin(), Origin::of(Kind::master));
  EXPECT_EQ(t->fidelity(), Fidelity::high);
  EXPECT_EQ(longer(*t), 64u);

  // The origin is master with a large preview file too, so it does not tell which of the two files
  // was scaled; both exceed 128.
  t = helper.thumbnail(master(jpg, big), ThumbnailsSize::small, nullptr, method);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->origin(), Origin::of(Kind::master));
  EXPECT_EQ(longer(*t), 128u);

  // A raw master's embedded preview when it is large enough, else the raw file itself.
  t = helper.thumbnail(master(raw), ThumbnailsSize::small, nullptr, method);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->origin(), Origin::of(Kind::embeddedPreview));
  EXPECT_EQ(longer(*t), 128u);

  // An unedited version of the master comes before the master file.
  PreviewReader reader({std::make_shared<TestVersion>("V", jpg)},
                       {preview("V", PreviewQuality::largeSize, big, std::nullopt)});
  t = helper.thumbnail(master(jpg), ThumbnailsSize::small, &reader, method);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->origin(), Origin::preview(PreviewQuality::largeSize));

  EXPECT_EQ(thrownCase([&] { helper.thumbnail(master(std::nullopt), ThumbnailsSize::mini, nullptr, method); }),
            Case::missingPath);
}

TEST(ThumbnailHelperMaster, EmbeddedThumbnailOfMasterFile) {
  testing::TempFolder folder;
  const auto raw = (folder / "master.dng").string();
  testing::writeRawWithPreview(raw, 32, 24, 160, 120);
  ThumbnailHelper helper;
  const auto m = master(raw);
  // The 160x120 preview is below the minimum of 256, and this method throws for that, whereas
  // embeddedPreviewThumbnail returns an empty result.
  EXPECT_EQ(thrownCase([&] { helper.embeddedThumbnail(raw, std::nullopt, m, 256); }), Case::failedToGenerateSize);
  // The raw image is also 32 wide, so the size alone would not prove the source; the origin check
  // below does.
  auto t = helper.embeddedThumbnail(raw, ThumbnailsSize::tiny, m, 16);
  ASSERT_TRUE(t);
  EXPECT_EQ(longer(*t), 32u);
  EXPECT_EQ(t->origin(), Origin::of(Kind::embeddedPreview));
  t = helper.embeddedThumbnail(raw, std::nullopt, m, 16);
  ASSERT_TRUE(t);
  EXPECT_EQ(longer(*t), 160u);
  // A file the raw decoder cannot open has no embedded thumbnail.
  const auto jpg = (folder / "plain.jpg").string();
  jpegData(jpg, 50, 40);
  EXPECT_FALSE(helper.embeddedThumbnail(jpg, std::nullopt, m, 16));
}

TEST(ThumbnailHelperMaster, FastMasterThumbnail) {
  testing::TempFolder folder;
  const auto jpg = (folder / "master.jpg").string();
  const auto big = (folder / "big-preview.jpg").string();
  const auto raw = (folder / "master.dng").string();
  jpegData(jpg, 300, 200);
  jpegData(big, 800, 600);
  testing::writeRawWithPreview(raw, 32, 24, 160, 120);
  ThumbnailHelper helper;

  // The sizes are a minimum and then a maximum: 800x600 passes 64 and is reduced to 128. A plain
  // preview file has no catalog quality, hence the unknown one.
  auto t = helper.fastThumbnailImage(master(jpg, big), nullptr, ThumbnailsSize::mini, ThumbnailsSize::small);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->origin(), Origin::preview(PreviewQuality::unknown));
  EXPECT_EQ(longer(*t), 128u);

  // The maximum, 32, is smaller than the minimum, 64, and the call still succeeds: the minimum is
  // compared with the 160x120 source and not with the scaled result. Below, a minimum of 256
  // exceeds the source and throws.
  t = helper.fastThumbnailImage(master(raw), nullptr, ThumbnailsSize::mini, ThumbnailsSize::tiny);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->origin(), Origin::of(Kind::embeddedPreview));
  EXPECT_EQ(longer(*t), 32u);
  EXPECT_EQ(thrownCase([&] { helper.fastThumbnailImage(master(raw), nullptr, ThumbnailsSize::medium, std::nullopt); }),
            Case::failedToGenerateSize);

  // Without any sizes the 300x200 master still comes out at 64, unlike the path overload, which
  // keeps the full size when no maximum is given.
  t = helper.fastThumbnailImage(master(jpg), nullptr, std::nullopt, std::nullopt);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->origin(), Origin::of(Kind::master));
  EXPECT_EQ(longer(*t), 64u);

  // An unedited version's catalog preview comes before the master file.
  PreviewReader reader({std::make_shared<TestVersion>("V", jpg)},
                       {preview("V", PreviewQuality::smallSize, big, std::nullopt)});
  // The origin has unknown quality although the catalog preview is smallSize; the slower thumbnail
  // method keeps the catalog's quality. The 800x600 file is reduced to the maximum of 256.
  t = helper.fastThumbnailImage(master(jpg), &reader, ThumbnailsSize::small, ThumbnailsSize::medium);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->origin(), Origin::preview(PreviewQuality::unknown));
  EXPECT_EQ(longer(*t), 256u);

  EXPECT_EQ(thrownCase([&] { helper.fastThumbnailImage(master(std::nullopt), nullptr, std::nullopt, std::nullopt); }),
            Case::missingPath);
  // A path to a file that does not exist is told apart from having no path at all, which is
  // missingPath above.
  EXPECT_EQ(thrownCase([&] {
              helper.fastThumbnailImage(master((folder / "gone.jpg").string()), nullptr, std::nullopt, std::nullopt);
            }),
            Case::invalidPath);
}

TEST(ThumbnailHelperMaster, FallbackThumbnailFromAVersion) {
  testing::TempFolder folder;
  // This local name hides the preview() helper, so a catalog preview cannot be built with it
  // inside this test.
  const auto preview = (folder / "preview.jpg").string();
  jpegData(preview, 300, 200);
  ThumbnailHelper helper;
  // The master file is never written, so a thumbnail found below cannot have come from it.
  const auto m = master((folder / "master.jpg").string());

  testing::FakeBareReader noVersions(testing::FakeCatalog{});
  EXPECT_FALSE(helper.fastFallbackThumbnail(m, nullptr, ThumbnailsSize::mini, ThumbnailsSize::small));
  EXPECT_FALSE(helper.fastFallbackThumbnail(m, &noVersions, ThumbnailsSize::mini, ThumbnailsSize::small));

  // The version's own preview file is used; a version without any gives none, not an error.
  PreviewReader withFile({std::make_shared<TestVersion>("V", std::nullopt, preview)}, {});
  auto t = helper.fastFallbackThumbnail(m, &withFile, ThumbnailsSize::mini, ThumbnailsSize::small);
  ASSERT_TRUE(t);
  EXPECT_EQ(longer(*t), 128u);
  // The version overload of fastThumbnailImage throws cannotAccessPreview when there is no source;
  // the fallback method gives an empty result instead, so its callers need no handler for that
  // case.
  PreviewReader without({std::make_shared<TestVersion>("V", std::nullopt)}, {});
  EXPECT_FALSE(helper.fastFallbackThumbnail(m, &without, ThumbnailsSize::mini, ThumbnailsSize::small));
  // Unlike noVersions, this reader does support versions but lists none, and the outcome is the
  // same empty result.
  PreviewReader empty({}, {});
  EXPECT_FALSE(helper.fastFallbackThumbnail(m, &empty, ThumbnailsSize::mini, ThumbnailsSize::small));
}

}  // namespace
}  // namespace tremoline::kit
