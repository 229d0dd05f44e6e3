#pragma once

// Memory for many small objects built together and freed together (the rows of one catalog read):
// handed out in order from large blocks, given back only with the arena. A read touches hundreds
// of megabytes of fresh memory, and a first touch of a 4 KiB page costs more than the work done in
// it, so the blocks are asked for in huge pages where the system offers them.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tremoline::core {

/// A text kept in a MonotonicArena, or none: a view that tells an empty text from a missing one.
/// It lives as long as its arena.
class ArenaText {
 public:
  ArenaText() = default;
  bool hasValue() const { return data_ != nullptr; }
  /// Empty when there is no text.
  std::string_view view() const { return {data_ ? data_ : "", size_}; }
  std::string string() const { return std::string(view()); }
  std::optional<std::string> optional() const {
    return data_ ? std::optional<std::string>(std::in_place, data_, size_) : std::nullopt;
  }
  bool operator==(std::string_view text) const { return data_ && view() == text; }
  /// The first `size` characters (all of them when it has fewer), sharing the bytes.
  ArenaText prefix(std::size_t size) const { return data_ ? ArenaText(data_, std::min(size, size_)) : ArenaText(); }

 private:
  friend class MonotonicArena;
  ArenaText(const char* data, std::size_t size) : data_(data), size_(size) {}
  const char* data_ = nullptr;
  std::size_t size_ = 0;
};

class MonotonicArena {
 public:
  /// Blocks of 2 MiB or more are whole huge pages; a smaller `blockSize` (for a few objects) gives
  /// blocks of ordinary pages.
  explicit MonotonicArena(std::size_t blockSize = std::size_t{8} << 20);
  ~MonotonicArena();
  MonotonicArena(const MonotonicArena&) = delete;
  MonotonicArena& operator=(const MonotonicArena&) = delete;

  /// Never null; throws std::bad_alloc when the system has no memory. Safe from any thread.
  void* allocate(std::size_t size, std::size_t alignment);
  ArenaText text(std::string_view text);
  ArenaText optionalText(const std::optional<std::string>& text) { return text ? this->text(*text) : ArenaText(); }
  /// The bytes asked for the blocks so far.
  std::size_t reservedBytes() const;

 private:
  struct Block {
    void* base;
    std::size_t size;
  };
  void* newBlock(std::size_t size);

  const std::size_t blockSize_;
  mutable std::mutex mutex_;
  std::vector<Block> blocks_;
  std::size_t currentBlockSize_ = 0;
  char* next_ = nullptr;
  char* end_ = nullptr;
};

/// A standard allocator over a shared arena. Each container or shared object made with it keeps
/// the arena alive; deallocation gives nothing back before the arena goes.
template <class T>
class ArenaAllocator {
 public:
  using value_type = T;
  explicit ArenaAllocator(std::shared_ptr<MonotonicArena> arena) : arena_(std::move(arena)) {}
  template <class U>
  ArenaAllocator(const ArenaAllocator<U>& other) : arena_(other.arena()) {}

  T* allocate(std::size_t n) { return static_cast<T*>(arena_->allocate(n * sizeof(T), alignof(T))); }
  void deallocate(T*, std::size_t) {}
  const std::shared_ptr<MonotonicArena>& arena() const { return arena_; }
  template <class U>
  bool operator==(const ArenaAllocator<U>& other) const {
    return arena_ == other.arena();
  }

 private:
  std::shared_ptr<MonotonicArena> arena_;
};

/// A shared object whose memory (and control block) is in `arena`, which it keeps alive.
template <class T, class... Args>
std::shared_ptr<T> makeInArena(const std::shared_ptr<MonotonicArena>& arena, Args&&... args) {
  return std::allocate_shared<T>(ArenaAllocator<T>(arena), std::forward<Args>(args)...);
}

}  // namespace tremoline::core
