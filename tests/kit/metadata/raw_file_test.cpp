/*
 * Writes small DNG files and checks what the raw helper, the white balance code and the metadata
 * container read from them. The fixture gives each test a fresh file built from a known matrix and
 * neutral, so expected values follow from those constants. Several tests send one processor from
 * file to file, with unreadable ones between, to show that no answer carries over from the file
 * before. Two of them also count the process's open descriptors before and after.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "kit/metadata/meta_utilities.h"
#include "kit/metadata/raw/cct.h"
#include "kit/metadata/raw/libraw_helper.h"
#include "support/kit/metadata/metadata_fixtures.h"

namespace tremoline::kit {
namespace {

// Nine values, compared index by index with what LibRaw returns, so their order matters as much as
// their size.
const std::vector<double> kMatrix = {0.6722, -0.0635, -0.0963, -0.4287, 1.2460, 0.2028, -0.0908, 0.2162, 0.5668};
// The camera's response to neutral in red, green, blue order. The multipliers are its inverse
// scaled to green: 1.0 / 0.5 = 2 for red and 1.0 / 0.8 = 1.25 for blue.
const std::vector<double> kNeutral = {0.5, 1.0, 0.8};

class TinyDNG : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = folder_.file("tiny.dng");
    test::writeLinearDNG(path_, 64, 48, kMatrix, 21, kNeutral);
  }
  test::MetadataTempFolder folder_;
  std::string path_;
};

TEST_F(TinyDNG, LibRawGivesMatrixAndMultipliers) {
  auto helper = LibRawHelper::open(path_);
  ASSERT_TRUE(helper) << "LibRaw cannot open the test DNG";
  EXPECT_GE(helper->dngVersion(), 1);
  auto matrix = helper->dng_matrix2();
  ASSERT_EQ(matrix.size(), 9U);
  // The matrix comes back as floats, so it is compared within a tolerance as fine as the last
  // decimal of the constants.
  for (size_t i = 0; i < 9; ++i) EXPECT_NEAR(matrix[i], kMatrix[i], 1e-4) << i;
  auto multipliers = helper->cam_mul_XYZ();
  ASSERT_EQ(multipliers.size(), 3U);
  EXPECT_NEAR(multipliers[0], kNeutral[1] / kNeutral[0], 1e-3);
  EXPECT_NEAR(multipliers[1], 1.0, 1e-6);
  EXPECT_NEAR(multipliers[2], kNeutral[1] / kNeutral[2], 1e-3);
  auto info = helper->extractExifInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->at("Width").integerValue(), 64);
  EXPECT_FALSE(helper->wb_coeffForCameraWB(256));
  // No preview reaches this size, so none is returned, while the request for 32 below is met by
  // the same file.
  EXPECT_FALSE(helper->bestPreview(1e6));
  auto preview = helper->bestPreview(32);
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->format, 2);
  ASSERT_TRUE(preview->imageData());
  EXPECT_EQ((*preview->imageData())[0], 0xFF);  // a JPEG
}

// Goes from temperature and tint to camera multipliers and back through the same file's matrix.
// The way back must land within 25 of 5000 and 1.5 of 15, as the steps between are not exact.
TEST_F(TinyDNG, TemperatureAndTintRoundTripThroughTheCamera) {
  auto multipliers = CCT::multipliers(path_, 5000, 15);
  ASSERT_TRUE(multipliers);
  ASSERT_EQ(multipliers->size(), 3U);
  auto back = CCT::fromRawFile(path_, std::array<float, 3>{(*multipliers)[0], (*multipliers)[1], (*multipliers)[2]});
  ASSERT_TRUE(back);
  EXPECT_NEAR(back->temperature(), 5000, 25);
  EXPECT_NEAR(back->tint(), 15, 1.5);
  ASSERT_TRUE(back->xyz);
  // Without multipliers as an argument the file's own white balance is measured, and the result
  // carries the three multipliers it was measured from.
  auto asShot = CCT::fromRawFile(path_);
  ASSERT_TRUE(asShot);
  EXPECT_GT(asShot->temperature(), 1666);
  ASSERT_TRUE(asShot->cam_mul_xyz);
  EXPECT_EQ(asShot->cam_mul_xyz->size(), 3U);
}

// The white balance read from a file's bytes is the one read by its path, file after file on one
// thread (whose processor serves them all), a file LibRaw cannot read between them included.
TEST_F(TinyDNG, WhiteBalanceFromTheBytesIsTheOneFromThePath) {
  // Size, matrix and neutral all differ from the fixture's file, so an answer left over from the
  // other file would show.
  const auto other = folder_.file("other.dng");
  test::writeLinearDNG(other, 48, 32, {0.7, -0.1, -0.1, -0.4, 1.3, 0.1, -0.1, 0.2, 0.6}, 17, {0.6, 1.0, 0.7});
  const auto bytesOf = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
  };
  const std::vector<std::uint8_t> garbage(4096, 0x5A);
  // The empty string marks the turn of the unreadable bytes. Both files come again after it, so a
  // processor left in a bad state by the refusal would be caught.
  for (const auto& path : {path_, other, std::string(), path_, other}) {
    if (path.empty()) {
      EXPECT_FALSE(CCT::fromRawData(garbage, folder_.file("garbage.NEF")));
      continue;
    }
    const auto fromBytes = CCT::fromRawData(bytesOf(path), path);
    const auto fromPath = CCT::fromRawFile(path);
    ASSERT_TRUE(fromBytes && fromPath) << path;
    // Exact equality is meant: both ways read the same bytes, so there is no rounding to allow
    // for.
    EXPECT_EQ(fromBytes->temperature(), fromPath->temperature()) << path;
    EXPECT_EQ(fromBytes->tint(), fromPath->tint()) << path;
    EXPECT_EQ(fromBytes->cam_mul_xyz, fromPath->cam_mul_xyz) << path;
  }
  // Guards the loop above, which would also pass if every file gave the same answer.
  EXPECT_NE(CCT::fromRawData(bytesOf(path_), path_)->temperature(),
            CCT::fromRawData(bytesOf(other), other)->temperature());
}

// The thread's processor measures file after file by path: each file is closed once measured,
// one LibRaw cannot read included, and the answers stay each file's own.
TEST_F(TinyDNG, MeasuringByPathLeavesNoFileOpen) {
  // Counts the entries of /proc/self/fd, which exists on Linux. Listing the directory opens a
  // descriptor of its own, but it does so in both counts and cancels out.
  const auto openFiles = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator{});
  };
  const auto garbage = folder_.file("garbage.NEF");
  {
    // The enclosing block closes this stream before the first count, which would otherwise include
    // it.
    std::ofstream out(garbage, std::ios::binary);
    out << std::string(4096, 'Z');
  }
  const auto before = openFiles();
  const auto first = CCT::fromRawFile(path_);
  ASSERT_TRUE(first);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(CCT::fromRawFile(garbage));
    const auto again = CCT::fromRawFile(path_);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->temperature(), first->temperature());
    EXPECT_EQ(again->cam_mul_xyz, first->cam_mul_xyz);
  }
  EXPECT_EQ(openFiles(), before);
}

// A small file is parsed from its bytes in memory, a large one through the file: the same header
// gives the same answers either way, on one processor going from file to file (a file LibRaw
// refuses and an empty one between them), and no file stays open.
TEST_F(TinyDNG, SmallAndLargeFilesReadAlike) {
  const auto large = folder_.file("large.dng");
  // The copy is stretched to 1048576 + 4096 = 1052672 bytes, the added part reading as zeros, so
  // the two files differ in length alone.
  std::filesystem::copy_file(path_, large);
  // Padding after the last IFD's data changes nothing a header says.
  std::filesystem::resize_file(large, (1u << 20) + 4096);
  const auto garbage = folder_.file("garbage.NEF");
  {
    std::ofstream out(garbage, std::ios::binary);
    out << std::string(4096, 'Z');
  }
  const auto empty = folder_.file("empty.NEF");
  std::ofstream(empty, std::ios::binary).close();

  struct Answers {
    int dngVersion;
    std::vector<float> matrix, multipliers, asShot;
    std::optional<std::int64_t> width;
    std::optional<std::vector<std::uint8_t>> preview;
  };
  const auto openFiles = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator{});
  };
  const auto before = openFiles();
  LibRawHelper helper;
  // The helper is captured by reference, so each call reuses the one that read the file before,
  // which is what the test is about.
  const auto answers = [&helper](const std::string& path) {
    EXPECT_TRUE(helper.setFile(path)) << path;
    // The values fill the struct in the order of its fields: multipliers takes cam_mul and asShot
    // takes cam_mul_XYZ. Width and preview stay empty unless the file gives them.
    Answers a{helper.dngVersion(),  helper.dng_matrix2(), helper.cam_mul(),
              helper.cam_mul_XYZ(), std::nullopt,         std::nullopt};
    if (const auto info = helper.extractExifInfo()) a.width = info->at("Width").integerValue();
    if (const auto preview = helper.bestPreview(32)) a.preview = preview->imageData();
    return a;
  };
  const auto small = answers(path_);
  // These checks keep the comparisons below from passing on answers that are equal only because
  // they are all empty.
  ASSERT_GE(small.dngVersion, 1);
  ASSERT_EQ(small.matrix.size(), 9U);
  ASSERT_EQ(small.width, 64);
  ASSERT_TRUE(small.preview);
  // The second round starts after releaseData, so it also shows that a released helper can be
  // given new files.
  for (int round = 0; round < 2; ++round) {
    EXPECT_FALSE(helper.setFile(garbage));
    EXPECT_FALSE(helper.setFile(empty));
    for (const auto& path : {large, path_}) {
      const auto again = answers(path);
      EXPECT_EQ(again.dngVersion, small.dngVersion) << path;
      EXPECT_EQ(again.matrix, small.matrix) << path;
      EXPECT_EQ(again.multipliers, small.multipliers) << path;
      EXPECT_EQ(again.asShot, small.asShot) << path;
      EXPECT_EQ(again.width, small.width) << path;
      EXPECT_EQ(again.preview, small.preview) << path;
    }
    helper.releaseData();
  }
  // The helper is still alive here, so the count cannot rely on its destructor to close a file.
  EXPECT_EQ(openFiles(), before);
}

// Takes the same file through the general entry point, which must mark the container as coming
// from a raw file and fill in its EXIF.
TEST_F(TinyDNG, ContainerReadsTheRawFile) {
  auto container = MetaUtilities::metaContainer(path_);
  EXPECT_EQ(container->source, MetaContainerSource::RawFile);
  ASSERT_TRUE(container->exif);
  EXPECT_EQ(container->exif->photo.make, "Tremoline");
  EXPECT_EQ(container->exif->image.pixelWidth, 64);
}

}  // namespace
}  // namespace tremoline::kit
