#pragma once

#include <optional>

namespace tremoline::platform {

/// The allocator arena the calling thread allocates from, when the program's allocator has arenas
/// it lets a thread choose (jemalloc); none otherwise.
std::optional<unsigned> currentAllocatorArena();

/// While it lives, the calling thread allocates from `arena`: what a helper thread makes for
/// another then lies in that thread's arena, whose freed pages its later allocations reuse. Does
/// nothing without an arena.
class AllocatorArenaScope {
 public:
  explicit AllocatorArenaScope(std::optional<unsigned> arena);
  ~AllocatorArenaScope();
  AllocatorArenaScope(const AllocatorArenaScope&) = delete;
  AllocatorArenaScope& operator=(const AllocatorArenaScope&) = delete;

 private:
  std::optional<unsigned> previous_;
};

}  // namespace tremoline::platform
