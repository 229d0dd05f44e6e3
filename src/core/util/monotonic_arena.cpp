#include "core/util/monotonic_arena.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

namespace tremoline::core {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kPage = 4096;

std::size_t roundUp(std::size_t value, std::size_t multiple) { return (value + multiple - 1) / multiple * multiple; }

}  // namespace

MonotonicArena::MonotonicArena(std::size_t blockSize)
    : blockSize_(blockSize >= kHugePage ? roundUp(blockSize, kHugePage)
                                        : roundUp(std::max<std::size_t>(blockSize, 1), kPage)) {}

MonotonicArena::~MonotonicArena() {
  for (const auto& block : blocks_) ::munmap(block.base, block.size);
}

void* MonotonicArena::newBlock(std::size_t size) {
  size = roundUp(size, kPage);
  if (size < kHugePage) {
    void* base = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) throw std::bad_alloc();
    blocks_.push_back({base, size});
    return base;
  }
  // One huge page more than needed, so that the block can start on a huge-page boundary.
  size = roundUp(size, kHugePage);
  const std::size_t mapped = size + kHugePage;
  void* raw = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const auto aligned = roundUp(start, kHugePage);
  if (aligned > start) ::munmap(raw, aligned - start);
  const auto tail = start + mapped - (aligned + size);
  if (tail > 0) ::munmap(reinterpret_cast<void*>(aligned + size), tail);
  void* base = reinterpret_cast<void*>(aligned);
  // Only advice: where the system has no huge pages the block is ordinary memory.
  ::madvise(base, size, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
  // The whole block is about to be written: one call maps it instead of a fault per page (a
  // kernel older than 5.14 refuses, and the pages come one fault at a time).
  ::madvise(base, size, MADV_POPULATE_WRITE);
#endif
  blocks_.push_back({base, size});
  return base;
}

void* MonotonicArena::allocate(std::size_t size, std::size_t alignment) {
  // Blocks start on page boundaries; no object here asks for more.
  if (alignment == 0 || alignment > kPage || (alignment & (alignment - 1)) != 0) throw std::bad_alloc();
  if (size > (std::numeric_limits<std::size_t>::max() >> 2)) throw std::bad_alloc();
  if (size == 0) size = 1;
  std::lock_guard lock(mutex_);
  if (next_) {
    const auto at = roundUp(reinterpret_cast<std::uintptr_t>(next_), alignment);
    if (at + size <= reinterpret_cast<std::uintptr_t>(end_)) {
      next_ = reinterpret_cast<char*>(at + size);
      return reinterpret_cast<void*>(at);
    }
  }
  // Blocks grow to the full size: a small catalog maps one small block.
  const auto grown =
      currentBlockSize_ == 0 ? std::min(blockSize_, kHugePage) : std::min(blockSize_, 2 * currentBlockSize_);
  // A large request gets a block of its own; the current block goes on serving small ones.
  if (size > grown / 4) return newBlock(size);
  auto* block = static_cast<char*>(newBlock(grown));
  currentBlockSize_ = grown;
  next_ = block + size;
  end_ = block + grown;
  return block;
}

ArenaText MonotonicArena::text(std::string_view text) {
  auto* data = static_cast<char*>(allocate(text.size(), 1));
  if (!text.empty()) std::memcpy(data, text.data(), text.size());
  return ArenaText(data, text.size());
}

std::size_t MonotonicArena::reservedBytes() const {
  std::lock_guard lock(mutex_);
  std::size_t total = 0;
  for (const auto& block : blocks_) total += block.size;
  return total;
}

}  // namespace tremoline::core
