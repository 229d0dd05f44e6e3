#include "kit/model/compound_uuid_text.h"

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "kit/model/hex_bytes.h"

namespace tremoline::kit::compound_uuid_text {

namespace {

constexpr std::size_t kUuidSize = 36;
using UuidText = std::array<char, kUuidSize>;

// Layout of a form: the uuid's number, the first number, the second, then zeros.
constexpr std::size_t kEntityAt = 2;
constexpr std::size_t kKeyAt = 6;

// The catalog uuids met so far, in chunks that never move, so that a form is spelt without a lock.
class UuidTable {
 public:
  static constexpr std::size_t kChunkSize = 256;
  static constexpr std::size_t kChunkCount = 256;  // a number fits in 16 bits

  std::optional<std::uint16_t> find(const UuidText& uuid) {
    std::shared_lock lock(mutex_);
    const auto it = numbers_.find(uuid);
    if (it == numbers_.end()) return std::nullopt;
    return it->second;
  }

  std::optional<std::uint16_t> add(const UuidText& uuid) {
    std::unique_lock lock(mutex_);
    if (const auto it = numbers_.find(uuid); it != numbers_.end()) return it->second;
    if (numbers_.size() == kChunkSize * kChunkCount) return std::nullopt;
    const std::size_t number = numbers_.size();
    auto& chunk = chunks_[number / kChunkSize];
    UuidText* texts = chunk.load(std::memory_order_acquire);
    if (texts == nullptr) {
      texts = new UuidText[kChunkSize];
      chunk.store(texts, std::memory_order_release);
    }
    texts[number % kChunkSize] = uuid;
    numbers_.emplace(uuid, static_cast<std::uint16_t>(number));
    return static_cast<std::uint16_t>(number);
  }

  // Only numbers this table gave are asked, by whoever holds a form made after the number was.
  const UuidText& text(std::uint16_t number) const {
    return chunks_[number / kChunkSize].load(std::memory_order_acquire)[number % kChunkSize];
  }

 private:
  struct Hash {
    std::size_t operator()(const UuidText& uuid) const noexcept {
      return std::hash<std::string_view>{}(std::string_view(uuid.data(), uuid.size()));
    }
  };
  std::shared_mutex mutex_;
  // Keyed by the characters themselves, so that a look-up allocates nothing.
  std::unordered_map<UuidText, std::uint16_t, Hash> numbers_;
  std::array<std::atomic<UuidText*>, kChunkCount> chunks_{};
};

UuidTable& table() {
  // Never destroyed: keys in other static objects may still be spelt at exit.
  static UuidTable* const uuids = new UuidTable;
  return *uuids;
}

std::optional<std::uint16_t> numberOf(std::string_view uuid, bool intern) {
  // A run meets one catalog uuid again and again: the last one a thread met skips the lock.
  thread_local UuidText lastText{};
  thread_local std::uint32_t lastNumber = UINT32_MAX;
  if (lastNumber != UINT32_MAX && std::memcmp(lastText.data(), uuid.data(), kUuidSize) == 0)
    return static_cast<std::uint16_t>(lastNumber);
  if (!hexBytes(uuid, HexLayout::uuid)) return std::nullopt;
  UuidText text;
  std::memcpy(text.data(), uuid.data(), kUuidSize);
  const auto number = intern ? table().add(text) : table().find(text);
  if (number) {
    lastText = text;
    lastNumber = *number;
  }
  return number;
}

template <class Number>
bool decimal(std::string_view text, Number& out) {
  // Only the spelling the number gives back: no sign, no leading zero, no space.
  if (text.empty() || text[0] < '0' || text[0] > '9' || (text[0] == '0' && text.size() > 1)) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

char* spellNumbers(const Bytes& form, char* out, char* last) {
  std::uint32_t entity = 0;
  std::uint64_t key = 0;
  std::memcpy(&entity, form.data() + kEntityAt, sizeof entity);
  std::memcpy(&key, form.data() + kKeyAt, sizeof key);
  *out++ = '|';
  out = std::to_chars(out, last, entity).ptr;
  *out++ = '|';
  return std::to_chars(out, last, key).ptr;
}

std::uint16_t uuidNumber(const Bytes& form) {
  std::uint16_t number = 0;
  std::memcpy(&number, form.data(), sizeof number);
  return number;
}

int sign(int c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); }

int digitsOf(std::uint64_t n) {
  int digits = 1;
  while (n >= 10) {
    n /= 10;
    ++digits;
  }
  return digits;
}

// How the decimal spellings of two numbers compare as texts, without spelling them: the longer
// cut to the shorter's length decides, and a spelling that begins the other comes first, unless a
// separator greater than any digit follows it. The sorted tables compare their keys this way
// at every step of a search.
int compareSpelt(std::uint64_t a, std::uint64_t b, bool separatorFollows) {
  if (a == b) return 0;
  const int digitsA = digitsOf(a);
  const int digitsB = digitsOf(b);
  if (digitsA == digitsB) return a < b ? -1 : 1;
  const bool aShorter = digitsA < digitsB;
  std::uint64_t shorter = aShorter ? a : b;
  std::uint64_t longer = aShorter ? b : a;
  for (int cut = std::abs(digitsA - digitsB); cut > 0; --cut) longer /= 10;
  int shorterFirst = shorter < longer ? -1 : 1;
  if (shorter == longer) shorterFirst = separatorFollows ? 1 : -1;
  return aShorter ? shorterFirst : -shorterFirst;
}

}  // namespace

std::optional<Bytes> pack(std::string_view text, bool intern) {
  if (text.size() < kUuidSize + 4 || text[kUuidSize] != '|') return std::nullopt;
  const std::string_view numbers = text.substr(kUuidSize + 1);
  const auto bar = numbers.find('|');
  if (bar == std::string_view::npos) return std::nullopt;
  std::uint32_t entity = 0;
  std::uint64_t key = 0;
  if (!decimal(numbers.substr(0, bar), entity) || !decimal(numbers.substr(bar + 1), key)) return std::nullopt;
  const auto number = numberOf(text.substr(0, kUuidSize), intern);
  if (!number) return std::nullopt;
  Bytes form{};
  std::memcpy(form.data(), &*number, sizeof *number);
  std::memcpy(form.data() + kEntityAt, &entity, sizeof entity);
  std::memcpy(form.data() + kKeyAt, &key, sizeof key);
  return form;
}

std::string_view spell(const Bytes& form, char (&buffer)[kLongest]) {
  std::memcpy(buffer, table().text(uuidNumber(form)).data(), kUuidSize);
  const char* end = spellNumbers(form, buffer + kUuidSize, buffer + kLongest);
  return std::string_view(buffer, static_cast<std::size_t>(end - buffer));
}

int compare(const Bytes& a, const Bytes& b) {
  if (a == b) return 0;
  const auto uuidA = uuidNumber(a);
  const auto uuidB = uuidNumber(b);
  // Two numbers of the table are two different uuid texts of one length.
  if (uuidA != uuidB) return sign(std::memcmp(table().text(uuidA).data(), table().text(uuidB).data(), kUuidSize));
  std::uint32_t entityA = 0, entityB = 0;
  std::memcpy(&entityA, a.data() + kEntityAt, sizeof entityA);
  std::memcpy(&entityB, b.data() + kEntityAt, sizeof entityB);
  // "|" follows the entity, and sorts after every digit.
  if (entityA != entityB) return compareSpelt(entityA, entityB, true);
  std::uint64_t keyA = 0, keyB = 0;
  std::memcpy(&keyA, a.data() + kKeyAt, sizeof keyA);
  std::memcpy(&keyB, b.data() + kKeyAt, sizeof keyB);
  return compareSpelt(keyA, keyB, false);
}

}  // namespace tremoline::kit::compound_uuid_text
