// Numbers in sidecars and preview stores that no value holds: the value is left out, the rest read.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "kit/folders/finder_catalog_helper.h"
#include "kit/sidecars/on1_preview_databases.h"
#include "kit/sidecars/sidecar_definitions.h"
#include "support/image_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

// Each case splices one rating into a sidecar that is otherwise the same and reads it back. The
// label after the rating must still come out as "Red", which shows that an unusable number costs
// only its own field and not the item or the file.
TEST(SidecarBounds, DxORatingsAnIntCannotHoldGiveNone) {
  tests::TemporaryFolder folder;
  // 2.5 is rounded to 3 and flagged as a fraction. -1.5e11 lies below the lowest 32-bit int, about
  // -2.1e9, and 1e300 is beyond any integer type, so both give no rating and no fraction text
  // either.
  const struct {
    const char* rating;
    std::optional<int> expected;
    bool fraction;
  } cases[] = {{"4", 4, false},
               {"-1", -1, false},
               {"2.5", 3, true},
               {"-1.5e11", std::nullopt, false},
               {"1e300", std::nullopt, false}};
  for (const auto& c : cases) {
    const auto path = (folder.path() / "IMG_1.CR2.dop").string();
    testing::writeText(path, std::string("Sidecar = { Source = { Items = { { Uuid = \"D1\", Rating = ") + c.rating +
                                 ", ColorLabel = \"Red\" } } } }");
    const auto versions = readDxOSideCar(path);
    // This has to stop the test on failure, because front() below is undefined on an empty list.
    ASSERT_TRUE(versions && versions->size() == 1) << c.rating;
    EXPECT_EQ(versions->front().rating, c.expected) << c.rating;
    // A fraction is held as the nearest stars, its text kept to name it.
    EXPECT_EQ(versions->front().ratingFraction.has_value(), c.fraction) << c.rating;
    EXPECT_EQ(versions->front().label, "Red") << c.rating;
  }
}

// Heights are cut and not rounded, so 1024.7 gives 1024, unlike the DxO ratings, where 2.5 gives
// 3. -1e19 is below the int64 minimum of about -9.2e18 and gives no height, while the width of 1
// in the same record is still read.
TEST(SidecarBounds, ON1PreviewSizesBeyondAnyImageGiveNone) {
  const struct {
    const char* value;
    std::optional<std::int64_t> height;
  } cases[] = {{R"({"exists":true,"dimensions":{"h":1024,"w":1}})", 1024},
               {R"({"exists":true,"dimensions":{"h":1024.7,"w":1}})", 1024},
               {R"({"exists":true,"dimensions":{"h":1e300,"w":1}})", std::nullopt},
               {R"({"exists":true,"dimensions":{"h":-1e19,"w":1}})", std::nullopt}};
  for (const auto& c : cases) {
    const auto record = ON1PreviewDatabases::previewRecordFromValue(c.value);
    ASSERT_TRUE(record) << c.value;
    EXPECT_EQ(record->height, c.height) << c.value;
    EXPECT_EQ(record->width, 1) << c.value;
  }
  // No record at all comes from empty text, an array, a false or non-boolean "exists", or JSON cut
  // off before its closing brace.
  for (const char* none : {"", "[1]", R"({"exists":false})", "{\"exists\":true", R"({"exists":"no"})"}) {
    EXPECT_FALSE(ON1PreviewDatabases::previewRecordFromValue(none)) << none;
  }
}

namespace fs = std::filesystem;

// A file of `size` bytes that takes no room on disk.
void makeSparseFile(const fs::path& path, off_t size) {
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // ASSERT returns from this helper only: the failure is recorded, but the caller carries on.
  ASSERT_GE(descriptor, 0) << path;
  // Growing an empty file this way sets its length without writing data, so the 3 GB files are
  // quick to make.
  ASSERT_EQ(::ftruncate(descriptor, size), 0) << path;
  ::close(descriptor);
}

// Sidecars beside IMG_1.JPG that no application wrote: three times 1 GB, one byte beyond the bound,
// and pipes, which would hold any reader that opens them.
struct HostileSideCars {
  // Must stay declared before root, whose initializer uses it; members are built in declaration
  // order.
  tests::TemporaryFolder folder;
  tests::TemporaryFolder store;
  fs::path root = folder.path() / "Photos";
  // Order matters: the tests take front() as a 3 GB file and back() as a pipe. It ends with seven
  // paths: three huge, one edge, three pipes.
  std::vector<fs::path> sidecars;
  HostileSideCars() {
    fs::create_directories(root / "huge");
    fs::create_directories(root / "edge");
    fs::create_directories(root / "pipes");
    for (const char* sub : {"huge", "edge", "pipes"}) {
      testing::writeBytes(root / sub / "IMG_1.JPG", testing::datedJpeg("2020:05:03 10:00:00", std::nullopt));
    }
    for (const char* name : {"IMG_1.JPG.dop", "IMG_1.on1", "IMG_1.xmp"}) {
      // The shift is done in off_t because 3 << 30, which is 3221225472, does not fit a 32-bit
      // int.
      makeSparseFile(root / "huge" / name, off_t{3} << 30);
      sidecars.push_back(root / "huge" / name);
    }
    makeSparseFile(root / "edge" / "IMG_1.JPG.dop", static_cast<off_t>(kMaximumSideCarFileSize) + 1);
    sidecars.push_back(root / "edge" / "IMG_1.JPG.dop");
    for (const char* name : {"IMG_1.JPG.dop", "IMG_1.on1", "IMG_1.xmp"}) {
      // EXPECT is used because ASSERT contains a return with a value expression that a constructor
      // cannot compile.
      EXPECT_EQ(::mkfifo((root / "pipes" / name).c_str(), 0644), 0);
      sidecars.push_back(root / "pipes" / name);
    }
  }
};

// Every reader is tried on every path whatever its extension, so the refusal cannot depend on the
// format matching the reader.
TEST(SidecarBounds, HugeFilesAndPipesAreRefusedUnopenedNamingTheFile) {
  HostileSideCars tree;
  const auto start = std::chrono::steady_clock::now();
  for (const auto& sidecar : tree.sidecars) {
    const std::string path = sidecar.string();
    const std::string master = (sidecar.parent_path() / "IMG_1.JPG").string();
    const auto refusal = sideCarRefusal(path);
    ASSERT_TRUE(refusal) << path;
    EXPECT_NE(refusal->find(path), std::string::npos) << *refusal;
    EXPECT_FALSE(readSideCarFile(path)) << path;
    EXPECT_FALSE(makeSideCarDefinition(path, master)) << path;
    EXPECT_FALSE(readDxOSideCar(path, master)) << path;
    EXPECT_FALSE(readON1SideCarVersions(path, master)) << path;
    EXPECT_FALSE(readXMPSideCar(path)) << path;
  }
  EXPECT_NE(sideCarRefusal(tree.sidecars.front().string())->find("larger than 8 MB"), std::string::npos);
  EXPECT_NE(sideCarRefusal(tree.sidecars.back().string())->find("not a regular file"), std::string::npos);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "nothing is read whole";
}

TEST(SidecarBounds, TheFolderReaderKeepsTheMastersAndReportsEachRefusedSidecar) {
  HostileSideCars tree;
  auto reader = FinderCatalogHelper::make(tree.root.string(), {});
  ASSERT_TRUE(reader);
  reader->setIntegrityRepository(std::make_shared<FileIntegrityRepository>(tree.store.path().string()));
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  const auto masters = reader->masters(nullptr);
  // One master per subfolder, although all three share the name IMG_1.JPG.
  ASSERT_EQ(masters.size(), 3u);
  for (const auto& master : masters) {
    const auto versions = reader->versions(*master);
    ASSERT_TRUE(versions) << master->fileNameOrName();
    EXPECT_EQ(versions->size(), 1u) << "the file's own version stands for the image";
  }
  // The scan files only regular files under their images: the pipes are never opened nor reported.
  std::vector<fs::path> refused;
  // Leaves four of the seven paths: the three huge files and the edge one.
  for (const auto& sidecar : tree.sidecars) {
    if (fs::is_regular_file(sidecar)) refused.push_back(sidecar);
  }
  const auto losses = reader->readingLosses();
  ASSERT_EQ(losses.size(), refused.size());
  for (const auto& sidecar : refused) {
    // The object id is the same for every loss, so only the path in the message tells them apart.
    // With the equal counts above, each refused file has exactly one loss.
    const bool named = std::any_of(losses.begin(), losses.end(), [&](const auto& loss) {
      return loss.message.find(sidecar.string()) != std::string::npos && loss.objectId == "IMG_1.JPG";
    });
    EXPECT_TRUE(named) << sidecar;
  }
  // Listing again repeats no loss.
  reader->masters(nullptr);
  EXPECT_EQ(reader->readingLosses().size(), refused.size());
}

// Counterpart of the edge file, which is one byte longer and refused: the bound itself is still
// allowed.
TEST(SidecarBounds, ASidecarOfExactlyTheBoundIsRead) {
  tests::TemporaryFolder folder;
  const auto path = folder.path() / "IMG_1.CR2.dop";
  std::string text = "Sidecar = { Source = { Items = { { Uuid = \"D1\", Rating = 4 } } } }";
  // Trailing spaces bring the file to the exact size without changing what the parser finds.
  text.resize(kMaximumSideCarFileSize, ' ');
  testing::writeText(path, text);
  EXPECT_FALSE(sideCarRefusal(path.string()));
  const auto versions = readDxOSideCar(path.string());
  ASSERT_TRUE(versions && versions->size() == 1);
  EXPECT_EQ(versions->front().rating, 4);
}

}  // namespace
}  // namespace tremoline::kit
