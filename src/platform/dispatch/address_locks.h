#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace tremoline::platform {

/// One of a few locks shared by many objects, picked by the object's address: a lock in every
/// object would widen each of them, and few of them are locked at once. Each `Use` has locks of its
/// own, so one of each kind may be held together.
template <class Use, std::size_t Count = 32>
std::mutex& addressLock(const void* object) {
  static std::array<std::mutex, Count> locks;
  // Objects of one size share their low address bits (photos of 240 bytes lie 256 apart, so their
  // addresses shifted by 4 took 2 of 32 locks); a multiplied address spreads them over all.
  const auto mixed = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(object)) * 0x9E3779B97F4A7C15ull;
  return locks[(mixed >> 32) % Count];
}

}  // namespace tremoline::platform
