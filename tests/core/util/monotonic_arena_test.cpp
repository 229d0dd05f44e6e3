// The arena the catalog readers build their rows in: placement, texts and lifetime.
#include "core/util/monotonic_arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <thread>
#include <vector>

namespace tremoline::core {
namespace {

// Places pieces of mixed size and alignment, marks each with its own byte, and reads the marks
// back only after the last one is placed, so a later piece that ran into an earlier one shows up.
TEST(MonotonicArena, AllocationsAreAlignedAndNeverOverlapAcrossBlocks) {
  // Small blocks of ordinary pages and blocks of one huge page: the requests below fill several.
  for (const std::size_t blockSize : {std::size_t{16} << 10, std::size_t{2} << 20}) {
    MonotonicArena arena(blockSize);
    struct Piece {
      unsigned char* at;
      std::size_t size;
      unsigned char mark;
    };
    std::vector<Piece> pieces;
    const std::size_t sizes[] = {1, 3, 8, 24, 100, 4096, 70'000, 3u << 20};  // the last ones exceed a block
    const std::size_t alignments[] = {1, 2, 8, 16, 64};
    for (int round = 0; round < 6; ++round)
      for (const auto size : sizes) {
        // Eight sizes and five alignments share no factor, so the pairing shifts each round and
        // five rounds bring each size together with each alignment: size 3 is piece 1, 9, 17, 25
        // and 33 and gets 2, 64, 8, 1 and 16.
        const auto alignment = alignments[pieces.size() % std::size(alignments)];
        auto* at = static_cast<unsigned char*>(arena.allocate(size, alignment));
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(at) % alignment, 0u) << size;
        // Six rounds of eight make 48 pieces, so the marks 0 to 47 fit a byte without repeating.
        const auto mark = static_cast<unsigned char>(pieces.size());
        std::memset(at, mark, size);
        pieces.push_back({at, size, mark});
      }
    EXPECT_GT(arena.reservedBytes(), std::size_t{6} * (3u << 20));
    for (const auto& piece : pieces)
      for (std::size_t i = 0; i < piece.size; i += 997) ASSERT_EQ(piece.at[i], piece.mark);
  }
  MonotonicArena arena;
  // An alignment must be a power of two; 3 is refused with bad_alloc.
  EXPECT_THROW(arena.allocate(8, 3), std::bad_alloc);
  // The size itself still fits size_t, but a few more bytes of padding would wrap round to a tiny
  // request.
  EXPECT_THROW(arena.allocate(std::numeric_limits<std::size_t>::max() - 8, 8), std::bad_alloc);
}

TEST(MonotonicArena, TextsTellEmptyFromMissingAndShareTheirBytes) {
  MonotonicArena arena;
  const auto missing = arena.optionalText(std::nullopt);
  const auto empty = arena.text("");
  const auto uuid = arena.text("6C0B1D5E-7A2F-4E0C-9E49-1F2A3B4C5D6E-MV");
  EXPECT_FALSE(missing.hasValue());
  EXPECT_EQ(missing.optional(), std::nullopt);
  EXPECT_TRUE(empty.hasValue());
  EXPECT_EQ(empty.optional(), std::optional<std::string>(""));
  // A missing text equals no text, not even the empty one.
  EXPECT_FALSE(missing == "");
  EXPECT_TRUE(empty == "");
  const auto master = uuid.prefix(36);
  EXPECT_EQ(master.string(), "6C0B1D5E-7A2F-4E0C-9E49-1F2A3B4C5D6E");
  // The same data pointer shows that a prefix is a view into the first text's bytes, not a copy.
  EXPECT_EQ(master.view().data(), uuid.view().data());
  // A length past the end is cut to the text: 100 asked of 39 gives all 39.
  EXPECT_EQ(uuid.prefix(100).string(), uuid.string());
  EXPECT_FALSE(missing.prefix(3).hasValue());
  // Bytes that are no text of their own: zeros and a decomposed "è".
  const std::string odd("a\0b\x65\xcc\x80", 6);
  EXPECT_EQ(arena.text(odd).string(), odd);
}

// Its name points to bytes inside the arena, so an object of this type is valid only as long as
// that arena lives.
struct Named {
  explicit Named(MonotonicArena& arena, const std::string& name) : name(arena.text(name)) {}
  ArenaText name;
};

TEST(MonotonicArena, ObjectsAndMapsKeepTheirArenaAlive) {
  std::shared_ptr<Named> row;
  using Map = std::map<std::string_view, int, std::less<>, ArenaAllocator<std::pair<const std::string_view, int>>>;
  std::unique_ptr<Map> map;
  {
    auto arena = std::make_shared<MonotonicArena>();
    row = makeInArena<Named>(arena, *arena, "Val d'Ise\xcc\x80re");
    map = std::make_unique<Map>(ArenaAllocator<int>(arena));
    // The key is a view, so it must point to the arena's copy; the string from to_string dies with
    // the statement.
    for (int i = 0; i < 1000; ++i) map->emplace(arena->text(std::to_string(i)).view(), i);
    // One owner each for the local pointer, the row and the map's allocator.
    EXPECT_EQ(arena.use_count(), 3);
  }
  // The last outside owner is gone: the row and the map still hold the arena.
  EXPECT_EQ(row->name.string(), "Val d'Ise\xcc\x80re");
  EXPECT_EQ(map->at("777"), 777);
  EXPECT_EQ(map->find(std::string("999"))->second, 999);
  map.reset();
  EXPECT_EQ(row->name.string(), "Val d'Ise\xcc\x80re");
}

TEST(MonotonicArena, ThreadsGetTheirOwnMemory) {
  MonotonicArena arena(1);
  constexpr int kThreads = 4, kEach = 20'000;
  // Sized before the threads start, so each thread touches only its own inner vector and needs no
  // lock here.
  std::vector<std::vector<std::uint64_t*>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        auto* value = static_cast<std::uint64_t*>(arena.allocate(sizeof(std::uint64_t) * 4, 8));
        // The value names its thread and round, such as 40005 for thread 2 and round 5, so memory
        // given to two threads would hold a wrong number.
        for (int k = 0; k < 4; ++k) value[k] = static_cast<std::uint64_t>(t) * kEach + i;
        got[t].push_back(value);
      }
    });
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kEach; ++i)
      for (int k = 0; k < 4; ++k) ASSERT_EQ(got[t][i][k], static_cast<std::uint64_t>(t) * kEach + i);
}

}  // namespace
}  // namespace tremoline::core
