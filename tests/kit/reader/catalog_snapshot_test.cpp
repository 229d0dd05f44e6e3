// The snapshot store in the shared folder: file names, saving by status, loading back.

#include "kit/reader/catalog_snapshot.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "kit/model/catalog_errors.h"
#include "platform/crypto/digest.h"
#include "support/kit/engine/engine_fixtures.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// Only the path varies between tests, since volume and kind are fixed. nullopt stands for a
// location without a path, which the store must refuse.
CatalogLocation locationOf(std::optional<std::string> path) {
  return CatalogLocation(CatalogVolume("/", "Disk", "Disk", "UUID-1", true, "/"), CatalogType::lightroom(), "b",
                         std::move(path));
}

// Points XDG_DATA_HOME at a temporary folder, so that the store writes there and not into the
// user's own data. The variable belongs to the whole process and has to be put back after each
// test.
class SnapshotStore : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_DATA_HOME");
    // The text is copied before setenv runs, since changing the variable may invalidate the
    // pointer from getenv.
    if (old) previous_ = old;
    setenv("XDG_DATA_HOME", folder_.path().c_str(), 1);
  }
  void TearDown() override {
    if (previous_) {
      setenv("XDG_DATA_HOME", previous_->c_str(), 1);
    } else {
      // A variable that was not set before is removed again, because leaving it empty would be a
      // different state.
      unsetenv("XDG_DATA_HOME");
    }
  }
  testing::TempFolder folder_;
  std::optional<std::string> previous_;
};

// The name is built from kind, MD5 of the path and a suffix for the status, so Valid and Unset
// snapshots of one catalog lie side by side without overwriting each other. The catalog itself
// need not exist.
TEST_F(SnapshotStore, FileNamesFollowIdentifierAndStatus) {
  const auto location = locationOf("/a/b.lrcat");
  const std::string md5 = platform::Digest::hexOf(platform::DigestAlgorithm::md5, std::string_view("/a/b.lrcat"));
  const auto valid = DefaultCatalogSnapshot::fileURL(location, SnapshotStatus::Valid);
  EXPECT_EQ(valid.filename().string(), CatalogType::lightroom().name() + "-" + md5 + ".milestone.csnap");
  EXPECT_EQ(valid.parent_path().filename(), "Snapshots");
  EXPECT_EQ(DefaultCatalogSnapshot::fileURL(location, SnapshotStatus::Unset).filename().string(),
            CatalogType::lightroom().name() + "-" + md5 + ".csnap");
  EXPECT_THROW(DefaultCatalogSnapshot::fileURL(locationOf(std::nullopt), SnapshotStatus::Valid), SnapshotError);
}

TEST_F(SnapshotStore, SaveAndLoadBack) {
  const auto location = locationOf("/a/b.lrcat");
  auto signature = std::make_shared<CatalogSignature>(false, "Adobe Lightroom CC Classic", "12", 3, 4, 0, 0, 1,
                                                      std::nullopt, std::nullopt, std::nullopt);
  // Hashing before the save fills the cache, so the comparison after loading covers the stored
  // hash too.
  const std::string hash = signature->hash();
  DefaultCatalogSnapshot snapshot(location, 1234.5, signature);
  // A snapshot that was not saved yet is an ordinary case and gives an empty result, not an error.
  EXPECT_FALSE(DefaultCatalogSnapshot::load(location).has_value());
  const auto unset = snapshot.save(SnapshotStatus::Unset);
  EXPECT_FALSE(DefaultCatalogSnapshot::load(location).has_value()) << "only Valid snapshots are loaded";
  const auto valid = snapshot.save(SnapshotStatus::Valid);
  EXPECT_TRUE(fs::exists(unset));
  EXPECT_TRUE(fs::exists(valid));
  const auto back = DefaultCatalogSnapshot::load(location);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, snapshot);
  EXPECT_EQ(back->status(), SnapshotStatus::Valid);
  EXPECT_EQ(back->signature()->hash(), hash);

  // Replaces the valid file with JSON that parses but has empty objects inside. The temporary
  // stream closes at the end of the statement, so the load below sees the whole text. A damaged
  // file must throw, unlike an absent one.
  std::ofstream(valid, std::ios::trunc) << R"({"catalogLocation":{},"timestamp":1,"signature":{},"status":2})";
  try {
    DefaultCatalogSnapshot::load(location);
    FAIL();
  } catch (const SnapshotError& e) {
    EXPECT_EQ(e.errorCase(), SnapshotError::Case::snapshotLoadFailed);
  }
  // Without a path there is nothing to derive a file name from, so saving has to fail.
  DefaultCatalogSnapshot nowhere(locationOf(std::nullopt), 1, signature);
  EXPECT_THROW(nowhere.save(SnapshotStatus::Valid), SnapshotError);
}

}  // namespace
}  // namespace tremoline::kit
