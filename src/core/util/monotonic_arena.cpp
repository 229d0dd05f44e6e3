#include "core/util/monotonic_arena.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <new>

namespace tremoline::core {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t roundUp(std::size_t value, std::size_t multiple) { return (value + multiple - 1) / multiple * multiple; }

}  // namespace

MonotonicArena::MonotonicArena(std::size_t blockSize)
    : blockSize_(roundUp(std::max<std::size_t>(blockSize, 1), kHugePage)) {}

MonotonicArena::~MonotonicArena() {
  for (const auto& block : blocks_) ::munmap(block.base, block.size);
}

void* MonotonicArena::newBlock(std::size_t size) {
  // One huge page more than needed, so that the block can start on a huge-page boundary.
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
  blocks_.push_back({base, size});
  return base;
}

void* MonotonicArena::allocate(std::size_t size, std::size_t alignment) {
  if (size == 0) size = 1;
  std::lock_guard lock(mutex_);
  auto at = reinterpret_cast<std::uintptr_t>(next_);
  at = roundUp(at, alignment);
  if (next_ && at + size <= reinterpret_cast<std::uintptr_t>(end_)) {
    next_ = reinterpret_cast<char*>(at + size);
    return reinterpret_cast<void*>(at);
  }
  // A large request gets a block of its own; the current block goes on serving small ones.
  if (size + alignment > blockSize_ / 4) return newBlock(roundUp(size + alignment, kHugePage));
  auto* block = static_cast<char*>(newBlock(blockSize_));
  next_ = block;
  end_ = block + blockSize_;
  at = roundUp(reinterpret_cast<std::uintptr_t>(next_), alignment);
  next_ = reinterpret_cast<char*>(at + size);
  return reinterpret_cast<void*>(at);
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
