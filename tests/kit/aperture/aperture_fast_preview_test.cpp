#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "core/imaging/image_source.h"
#include "kit/aperture/aperture_catalog_helper.h"
#include "kit/reader/catalog_signature.h"
#include "support/image_fixtures.h"
#include "support/kit/aperture/aperture_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using tests::ApertureFixture;
using tests::ApertureMasterRow;
using tests::ApertureVersionSpec;

constexpr double kMay11 = 390000000;

// A library of five versions a day apart, each with its thumbnail, whose width tells which it is:
// V-1 (oldest) 40 pixels wide, V-2 41 ... The thumbnail of V-2 is missing, V-4 is in the trash,
// V-5 has no capture date, and V-6 names a thumbnail outside the library.
class ApertureFastPreview : public ::testing::Test {
 protected:
  void SetUp() override {
    ApertureFixture f(folder.path().string(), "写真 Library");
    library = f.libraryPath();
    const auto master = f.addMaster({"M-1", "2013/05/11/IMG_1.JPG"});
    const auto other = f.addMaster({"M-2", "2013/05/12/IMG_2.JPG"});
    for (int i = 1; i <= 6; ++i) {
      ApertureVersionSpec version;
      version.uuid = "V-" + std::to_string(i);
      version.masterId = i == 3 ? other : master;
      version.masterUuid = i == 3 ? "M-2" : "M-1";
      version.versionNumber = i;
      version.isOriginal = i == 1;
      // Out of date order on purpose: the walk goes by capture date.
      version.imageDate = i == 5 ? std::nullopt : std::optional<double>(kMay11 + 86400.0 * (i == 1 ? 0 : 7 - i));
      version.isInTrash = i == 4;
      f.addVersion(version);
      const std::string thumbnail = "2013/05/11/M-1/th_V-" + std::to_string(i) + ".jpg";
      f.addImageProxies(version.uuid, std::nullopt, i == 6 ? std::string("../../outside.jpg") : thumbnail,
                        std::nullopt);
      if (i != 2 && i != 6) {
        ::tremoline::testing::writeBytes(fs::path(library) / "Thumbnails" / thumbnail,
                                         *::tremoline::testing::sceneImage(39 + i, 30).jpegData(0.8));
      }
    }
    ::tremoline::testing::writeBytes(fs::path(library) / "outside.jpg",
                                     *::tremoline::testing::sceneImage(99, 30).jpegData(0.8));
    f.close();
    reader = ApertureCatalogHelper::make(library, CatalogHelperConfiguration{});
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  }

  // The widths of the streamed images, in stream order.
  static std::vector<std::size_t> widths(PreviewImageStream stream) {
    std::vector<std::size_t> out;
    while (auto bytes = stream()) {
      const auto source = core::ImageSource::fromData(*bytes);
      const auto image = source ? source->cgImage(0) : std::nullopt;
      out.push_back(image ? image->width() : 0);
    }
    return out;
  }

  tests::TemporaryFolder folder;
  std::string library;
  std::shared_ptr<ApertureCatalogHelper> reader;
};

TEST_F(ApertureFastPreview, StreamsTheThumbnailsOldestFirstUpToTheLimit) {
  ASSERT_TRUE(capability<HasFastCatalogPreview>(reader));
  EXPECT_TRUE(reader->supportsFastPreview());
  EXPECT_TRUE(reader->supportsFastPreviewBeforeLoading());
  // Dates: V-1 May 11, V-6 May 12, V-3 May 15, V-2 May 16; V-4 is in the trash, V-5 undated, V-6
  // outside the library and V-2 without its file.
  EXPECT_EQ(widths(reader->fetchPreviewImages(std::optional<Date>(), 10)), (std::vector<std::size_t>{40, 42}));
  EXPECT_EQ(widths(reader->fetchPreviewImages(std::optional<Date>(), 1)), (std::vector<std::size_t>{40}));
  EXPECT_TRUE(widths(reader->fetchPreviewImages(std::optional<Date>(), 0)).empty());
}

TEST_F(ApertureFastPreview, ADateStartsTheWalkThereInclusively) {
  const auto may15 = CatalogSignature::fromReferenceSeconds(kMay11 + 4 * 86400.0);
  EXPECT_EQ(widths(reader->fetchPreviewImages(std::optional<Date>(may15), 10)), (std::vector<std::size_t>{42}));
  const auto later = CatalogSignature::fromReferenceSeconds(kMay11 + 30 * 86400.0);
  EXPECT_TRUE(widths(reader->fetchPreviewImages(std::optional<Date>(later), 10)).empty());
}

TEST_F(ApertureFastPreview, IdsChooseVersionsOrTheVersionsOfMasters) {
  EXPECT_EQ(widths(reader->fetchPreviewImages(std::vector<std::string>{"V-3"}, 10)), (std::vector<std::size_t>{42}));
  EXPECT_EQ(widths(reader->fetchPreviewImages(std::vector<std::string>{"M-1"}, 10)), (std::vector<std::size_t>{40}));
  EXPECT_EQ(widths(reader->fetchPreviewImages(std::vector<std::string>{}, 10)), (std::vector<std::size_t>{40, 42}));
}

TEST(ApertureFastPreviewBeforeLoading, IsRefused) {
  tests::TemporaryFolder folder;
  std::string library;
  {
    ApertureFixture f(folder.path().string(), "Empty");
    library = f.libraryPath();
  }
  auto reader = ApertureCatalogHelper::make(library, CatalogHelperConfiguration{});
  ASSERT_TRUE(reader);
  try {
    reader->fetchPreviewImages(std::optional<Date>(), 3);
    FAIL() << "a reader that is not loaded has no previews";
  } catch (const CatalogError& error) {
    EXPECT_EQ(error.errorCase(), CatalogError::Case::cannotLoad);
  }
}

}  // namespace
}  // namespace tremoline::kit
