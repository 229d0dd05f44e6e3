#include "core/db/paced_write_back.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/temporary_folder.h"

namespace tremoline::core::db {
namespace {

using namespace std::chrono_literals;
using tests::TemporaryFolder;

// The kernel's page-cache counts of one file (cachestat, Linux 6.5); the C library has no wrapper.
struct CacheRange {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};
struct CacheCounts {
  std::uint64_t cached = 0, dirty = 0, writeback = 0, evicted = 0, recentlyEvicted = 0;
};
constexpr long kCacheStat = 451;

std::optional<CacheCounts> cacheCounts(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  CacheRange range;
  CacheCounts counts;
  const long rc = ::syscall(kCacheStat, fd, &range, &counts, 0);
  ::close(fd);
  if (rc != 0) return std::nullopt;
  return counts;
}

// Written through the page cache and never synced: every page stays dirty until written back.
void writeUnsynced(const std::string& path, std::size_t bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  const std::vector<char> block(1 << 16, 'x');
  for (std::size_t written = 0; written < bytes; written += block.size())
    ASSERT_EQ(::write(fd, block.data(), block.size()), static_cast<ssize_t>(block.size()));
  ::close(fd);
}

bool allWrittenBack(const std::string& path) {
  const auto now = cacheCounts(path);
  return now && now->dirty == 0 && now->writeback == 0;
}

template <typename Predicate>
bool within(std::chrono::milliseconds limit, Predicate done) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

TEST(PacedWriteBack, HandsTheFilesDirtyPagesToTheDiskWithoutASync) {
  TemporaryFolder folder;
  const std::string path = folder.file("catalog.db");
  writeUnsynced(path, 8 << 20);
  struct statfs filesystem {};
  // A memory file system keeps its pages: there is no disk to write them back to.
  if (::statfs(path.c_str(), &filesystem) == 0 && filesystem.f_type == 0x01021994)
    GTEST_SKIP() << "the temporary folder is in memory";
  const auto before = cacheCounts(path);
  if (!before) GTEST_SKIP() << "the kernel gives no page-cache counts of a file";
  if (before->dirty == 0) GTEST_SKIP() << "the file's pages were written back before the test looked";

  PacedWriteBack pacer;
  pacer.start(path, 10ms);
  EXPECT_TRUE(pacer.running());
  ASSERT_TRUE(within(5s, [&] { return pacer.rounds() >= 1; }));
  EXPECT_TRUE(within(10s, [&] { return allWrittenBack(path); }))
      << "dirty pages left: " << cacheCounts(path).value_or(CacheCounts{}).dirty;

  // Pages written while it runs are taken at a later round.
  writeUnsynced(path, 4 << 20);
  EXPECT_TRUE(within(10s, [&] { return allWrittenBack(path); }));
  pacer.stop();
  EXPECT_FALSE(pacer.running());
}

TEST(PacedWriteBack, StopsAtOnceAndRestartsOnAnotherFile) {
  TemporaryFolder folder;
  const std::string first = folder.file("first.db");
  const std::string second = folder.file("second.db");
  writeUnsynced(first, 1 << 16);
  writeUnsynced(second, 1 << 16);

  PacedWriteBack pacer;
  // A stop must not wait out a long interval: the close of a catalog would stand still that long.
  pacer.start(first, 1h);
  auto asked = std::chrono::steady_clock::now();
  pacer.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 2s);
  EXPECT_FALSE(pacer.running());
  EXPECT_EQ(pacer.rounds(), 0u);
  pacer.stop();  // twice is nothing

  pacer.start(first, 1ms);
  ASSERT_TRUE(within(5s, [&] { return pacer.rounds() >= 2; }));
  // Starting again stops the running pacer first, with nothing left running twice.
  pacer.start(second, 1ms);
  const auto counted = pacer.rounds();
  EXPECT_TRUE(within(5s, [&] { return pacer.rounds() > counted; }));
  asked = std::chrono::steady_clock::now();
  pacer.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 2s);
}

TEST(PacedWriteBack, AFileThatCannotBeOpenedIsNoFailure) {
  TemporaryFolder folder;
  PacedWriteBack pacer;
  EXPECT_NO_THROW(pacer.start(folder.file("missing.db"), 1ms));
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(pacer.rounds(), 0u);
  EXPECT_NO_THROW(pacer.stop());
  EXPECT_FALSE(pacer.running());

  // One left running ends with its owner.
  writeUnsynced(folder.file("kept.db"), 1 << 16);
  {
    PacedWriteBack owned;
    owned.start(folder.file("kept.db"), 1h);
  }
}

}  // namespace
}  // namespace tremoline::core::db
