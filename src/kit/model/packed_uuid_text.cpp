/*
 * Keeps a uuid text in a small fixed buffer whose meaning depends on the form: the bytes of a uuid
 * in lower or upper case, a packed compound text, or a pointer to a string on the heap that the
 * object owns. Whatever reads the buffer must therefore check the form first. The texts are spelt
 * out again on demand, and comparisons work on the bytes where they can. The guide narrows a
 * search in a sorted list to the entries that share a key's bucket.
 */
#include "kit/model/packed_uuid_text.h"

#include <cstdint>
#include <cstring>

#include "kit/model/hex_bytes.h"

namespace tremoline::kit {

// Meaningful only in the text form; in the others these bytes are no pointer.
std::string* PackedUuidText::heapText() const {
  std::string* text = nullptr;
  std::memcpy(&text, data_, sizeof text);
  return text;
}

void PackedUuidText::assign(std::string_view text) {
  // The new text is made before the old one goes: it may be a view of it.
  const auto parsed = hexBytes(text, HexLayout::uuid);
  const auto compound = parsed ? std::nullopt : compound_uuid_text::pack(text, true);
  // Allocated before the reset, so if this throws the old value is still whole.
  std::string* held = parsed || compound ? nullptr : new std::string(text);
  reset();
  if (compound) {
    std::memcpy(data_, compound->data(), sizeof data_);
    form_ = Form::compound;
  } else if (parsed) {
    std::memcpy(data_, parsed->bytes.data(), sizeof data_);
    // A text of digits alone spells the same in either case.
    form_ = parsed->letters == HexLetters::upper ? Form::upper : Form::lower;
  } else {
    std::memcpy(data_, &held, sizeof held);
    form_ = Form::text;
  }
}

PackedUuidText::PackedUuidText(const PackedUuidText& other) : form_(other.form_) {
  if (form_ == Form::text) {
    std::string* held = new std::string(*other.heapText());
    std::memcpy(data_, &held, sizeof held);
  } else {
    std::memcpy(data_, other.data_, sizeof data_);
  }
}

PackedUuidText::PackedUuidText(PackedUuidText&& other) noexcept : form_(other.form_) {
  std::memcpy(data_, other.data_, sizeof data_);
  // Ownership of a heap string has moved with the pointer; without this both objects would delete
  // it.
  other.form_ = Form::none;
}

PackedUuidText& PackedUuidText::operator=(const PackedUuidText& other) {
  // The copy is finished before anything is released, so a failed allocation leaves this object as
  // it was.
  if (this != &other) *this = PackedUuidText(other);
  return *this;
}

PackedUuidText& PackedUuidText::operator=(PackedUuidText&& other) noexcept {
  if (this == &other) return *this;
  reset();
  std::memcpy(data_, other.data_, sizeof data_);
  form_ = other.form_;
  other.form_ = Form::none;
  return *this;
}

// The buffer keeps its old bytes; the form alone marks the value as gone.
void PackedUuidText::reset() {
  if (form_ == Form::text) delete heapText();
  form_ = Form::none;
}

std::string PackedUuidText::text() const {
  char spelt[compound_uuid_text::kLongest];
  return std::string(view(spelt));
}

compound_uuid_text::Bytes PackedUuidText::bytes() const {
  compound_uuid_text::Bytes bytes{};
  std::memcpy(bytes.data(), data_, bytes.size());
  return bytes;
}

// The view points into the caller's buffer or into the held string, so it lasts only while both
// live and this object is not changed.
std::string_view PackedUuidText::view(char (&buffer)[compound_uuid_text::kLongest]) const {
  switch (form_) {
    case Form::none:
      return {};
    case Form::text:
      return *heapText();
    case Form::compound:
      return compound_uuid_text::spell(bytes(), buffer);
    case Form::lower:
    case Form::upper:
      break;
  }
  spellHexBytes(bytes(), HexLayout::uuid, form_ == Form::upper, buffer);
  return std::string_view(buffer, hexTextSize(HexLayout::uuid));
}

std::optional<UuidKey> PackedUuidText::key() const {
  if (!has_value()) return std::nullopt;
  return UuidKey(text());
}

bool operator==(const PackedUuidText& a, std::string_view b) {
  if (a.form_ == PackedUuidText::Form::none) return false;
  if (a.form_ == PackedUuidText::Form::text) return *a.heapText() == b;
  // A plain uuid has one fixed length, so a text of another length is turned down without
  // spelling.
  if (a.form_ != PackedUuidText::Form::compound && b.size() != hexTextSize(HexLayout::uuid)) return false;
  char spelt[compound_uuid_text::kLongest];
  return a.view(spelt) == b;
}

bool operator==(const PackedUuidText& a, const PackedUuidText& b) {
  // Values of different forms are compared by their spelling, but an absent one equals only
  // another absent one.
  if (a.form_ != b.form_) return a.has_value() && b.has_value() && a.text() == b.text();
  if (a.form_ == PackedUuidText::Form::none) return true;
  if (a.form_ == PackedUuidText::Form::text) return *a.heapText() == *b.heapText();
  // One text has one compound form, as it has one form of bytes.
  return std::memcmp(a.data_, b.data_, sizeof a.data_) == 0;
}

int compare(const PackedUuidText& a, const PackedUuidText& b) {
  // Within one case the bytes order as the hexadecimal texts do.
  if (a.form_ == b.form_ && (a.form_ == PackedUuidText::Form::lower || a.form_ == PackedUuidText::Form::upper)) {
    const int c = std::memcmp(a.data_, b.data_, sizeof a.data_);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  if (a.form_ == b.form_ && a.form_ == PackedUuidText::Form::compound)
    return compound_uuid_text::compare(a.bytes(), b.bytes());
  // Mixed forms and heap texts are compared as spelt; an absent value spells as empty and so comes
  // before any text that is not.
  char spelt[2][compound_uuid_text::kLongest];
  const auto c = a.view(spelt[0]).compare(b.view(spelt[1]));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The list must be sorted so that each bucket is one unbroken run. An empty, oversized, mixed-case
// or otherwise unsuitable list leaves no guide, and lookups then get the whole range.
void PackedUuidGuide::build(const std::vector<PackedUuidText>& sorted) {
  first_.clear();
  form_ = PackedUuidText::Form::none;
  if (sorted.empty() || sorted.size() > UINT32_MAX) return;
  const auto form = sorted.front().form_;
  if (form != PackedUuidText::Form::lower && form != PackedUuidText::Form::upper) return;
  for (const auto& uuid : sorted)
    if (uuid.form_ != form) return;
  first_.assign((1U << kBits) + 1, 0);
  // Counts go one slot up, so that the running sums become start positions. Buckets 0, 0, 2 count
  // as 0, 2, 0, 1 and sum to 0, 2, 2, 3: bucket 0 is [0, 2), bucket 1 is empty, bucket 2 is [2,
  // 3).
  for (const auto& uuid : sorted) ++first_[bucket(uuid) + 1];
  for (std::size_t b = 1; b < first_.size(); ++b) first_[b] += first_[b - 1];
  // Set last, so the guide counts as usable only once its table is complete.
  form_ = form;
}

// The result is half-open and refers to positions in the list last given to build; the size passed
// in is used only when the guide cannot narrow the search.
std::pair<std::size_t, std::size_t> PackedUuidGuide::range(const PackedUuidText& key, std::size_t size) const {
  if (key.form_ != form_ || form_ == PackedUuidText::Form::none) return {0, size};
  const auto b = bucket(key);
  return {first_[b], first_[b + 1]};
}

}  // namespace tremoline::kit
