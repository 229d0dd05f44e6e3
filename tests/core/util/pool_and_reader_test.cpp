/*
 * Exercises a pool of reusable objects and a reader that takes a file in chunks and returns it
 * line by line. The pool tests take items out and give them back, and read the pool's state in
 * between; the items count their own resets. One of them has a second thread return the item the
 * first is waiting for. The reader tests go through a fixture that writes each content to its own
 * temporary file and removes the files after the test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "core/util/object_pool.h"
#include "core/util/stream_reader.h"

namespace tremoline::core {
namespace {

// A pool item whose answer to isReusable a test can switch, and which counts its resets so a test
// can tell whether a release reset it.
struct Item : ObjectPoolItem {
  bool reusable = true;
  int resets = 0;
  bool isReusable() const override { return reusable; }
  void reset() override { ++resets; }
};

TEST(ObjectPoolTest, StatesAndRelease) {
  std::vector<std::shared_ptr<Item>> items{std::make_shared<Item>(), std::make_shared<Item>(),
                                           std::make_shared<Item>()};
  ObjectPool<Item> pool(items);
  EXPECT_EQ(pool.poolState().description(), "full 3");
  auto a = pool.acquire(0);
  EXPECT_EQ(a, items[0]);  // oldest first
  EXPECT_EQ(pool.poolState().description(), "deflated 2");
  auto b = pool.acquire(0);
  auto c = pool.acquire(std::nullopt);
  // The number is the items left while the pool is deflated, but its full size once it is drained.
  EXPECT_EQ(pool.poolState().description(), "drained 3");
  // A wait of zero on a drained pool gives null at once; with nullopt, the call would wait for a
  // release.
  EXPECT_EQ(pool.acquire(0), nullptr);

  std::optional<ItemState> state;
  pool.release(a, false, [&](ItemState s) { state = s; });
  EXPECT_EQ(state, ItemState::reused);
  EXPECT_EQ(items[0]->resets, 0);
  pool.release(b, true);
  EXPECT_EQ(items[1]->resets, 1);
  c->reusable = false;
  // An item that says it is not reusable is turned away, so the pool stays at two and the later
  // release of the same item can still fill it.
  pool.release(c, true, [&](ItemState s) { state = s; });
  EXPECT_EQ(state, ItemState::rejected);
  pool.release(c, true);
  c->reusable = true;
  pool.release(c, true);
  EXPECT_EQ(pool.poolState().description(), "full 3");
  // Into a full pool: rejected, no reset.
  auto extra = std::make_shared<Item>();
  pool.release(extra, true, [&](ItemState s) { state = s; });
  EXPECT_EQ(state, ItemState::rejected);
  EXPECT_EQ(extra->resets, 0);
  std::optional<PoolState> reported;
  pool.poolState([&](PoolState s) { reported = s; });
  EXPECT_EQ(reported, (PoolState{PoolState::Kind::full, 3}));
  EXPECT_EQ(PoolState{}.description(), "undefined");

  EXPECT_EQ(pool.drain().size(), 3u);
  EXPECT_EQ(pool.poolState().description(), "drained 3");
}

TEST(ObjectPoolTest, AcquireWaitsForARelease) {
  ObjectPool<Item> pool({std::make_shared<Item>()});
  auto held = pool.acquire(0);
  // The pause makes it likely that the main thread is already waiting, but the test passes in
  // either order.
  std::thread giver([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pool.release(held, false);
  });
  EXPECT_EQ(pool.acquire(std::nullopt), held);
  giver.join();
}

class StreamReaderTest : public ::testing::Test {
 protected:
  // Process id and counter keep names apart between test runs side by side and within one test.
  // Binary mode keeps "\r\n" as written.
  std::string write(const std::string& content) {
    auto path = std::filesystem::temp_directory_path() /
                ("stream_reader_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++) + ".txt");
    std::ofstream(path, std::ios::binary) << content;
    paths_.push_back(path);
    return path.string();
  }
  // Collects lines until the reader reports its end. The end is noticed only by reading into it,
  // so "a\nb\n" yields a last nullopt while "a\nb" does not.
  std::vector<std::optional<std::string>> lines(const std::string& content, const std::string& delimiter,
                                                std::int64_t chunk) {
    auto reader = StreamReader::open(write(content), delimiter, TextEncoding::utf8, chunk);
    std::vector<std::optional<std::string>> out;
    while (!reader->isAtEOF()) out.push_back(reader->nextLine());
    return out;
  }
  void TearDown() override {
    for (auto& p : paths_) std::filesystem::remove(p);
  }

 private:
  int counter_ = 0;
  std::vector<std::filesystem::path> paths_;
};

TEST_F(StreamReaderTest, Lines) {
  using L = std::vector<std::optional<std::string>>;
  struct Case {
    std::string content, delimiter;
    std::int64_t chunk;
    L expected;
  };
  for (const Case& c : {Case{"a\nb", "\n", 4096, {"a", "b"}},
                        Case{"a\nb\n", "\n", 4096, {"a", "b", std::nullopt}},  // no empty last line
                        Case{"a\n\nb", "\n", 1, {"a", "", "b"}}, Case{"", "\n", 16, {std::nullopt}},
                        Case{"one\r\ntwo\r\nthree", "\r\n", 4, {"one", "two", "three"}},  // straddles chunks
                        Case{"x\ry\r\nz", "\r\n", 2, {"x\ry", "z"}},
                        Case{"ok\n\xff\xfe\nnext", "\n", 3, {"ok", std::nullopt, "next"}}}) {
    // A nullopt can also stand for a line that is no valid UTF-8: the last case goes on to "next"
    // after it, so callers must ask isAtEOF for the end.
    EXPECT_EQ(lines(c.content, c.delimiter, c.chunk), c.expected) << c.content;
  }
}

TEST_F(StreamReaderTest, RewindAndMissingFile) {
  auto reader = StreamReader::open(write("first\nsecond\n"));
  EXPECT_EQ(reader->nextLine(), "first");
  EXPECT_EQ(reader->nextLine(), "second");
  EXPECT_EQ(reader->nextLine(), std::nullopt);
  // Rewinding works even after the end was reached.
  reader->rewind();
  EXPECT_EQ(reader->nextLine(), "first");
  EXPECT_EQ(StreamReader::open("/nonexistent/file.txt"), nullptr);
  auto latin = StreamReader::open(write("caf\xe9"), "\n", TextEncoding::isoLatin1);
  EXPECT_EQ(latin->nextLine(), "caf\xc3\xa9");
}

}  // namespace
}  // namespace tremoline::core
