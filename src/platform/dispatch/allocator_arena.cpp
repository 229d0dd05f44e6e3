/*
 * Switches the calling thread to another jemalloc arena and back through the allocator's control
 * function, found at run time; without that function every operation here does nothing.
 */
#include "platform/dispatch/allocator_arena.h"

#include <dlfcn.h>

#include <cstddef>

namespace tremoline::platform {
namespace {

using Mallctl = int (*)(const char*, void*, std::size_t*, void*, std::size_t);

// Looked up rather than linked: the library is built with and without jemalloc.
Mallctl mallctl() {
  static const auto found = reinterpret_cast<Mallctl>(dlsym(RTLD_DEFAULT, "mallctl"));
  return found;
}

bool setArena(unsigned arena) {
  const auto control = mallctl();
  return control && control("thread.arena", nullptr, nullptr, &arena, sizeof arena) == 0;
}

}  // namespace

std::optional<unsigned> currentAllocatorArena() {
  const auto control = mallctl();
  if (!control) return std::nullopt;
  unsigned arena = 0;
  std::size_t size = sizeof arena;
  if (control("thread.arena", &arena, &size, nullptr, 0) != 0) return std::nullopt;
  return arena;
}

AllocatorArenaScope::AllocatorArenaScope(std::optional<unsigned> arena) {
  if (!arena) return;
  const auto own = currentAllocatorArena();
  // `previous_` is set only after a successful switch, so the destructor restores nothing
  // otherwise. The setting belongs to the thread, so the scope must end on the thread that began
  // it.
  if (own && *own != *arena && setArena(*arena)) previous_ = own;
}

AllocatorArenaScope::~AllocatorArenaScope() {
  if (previous_) setArena(*previous_);
}

}  // namespace tremoline::platform
