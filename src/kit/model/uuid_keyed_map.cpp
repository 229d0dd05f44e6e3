/*
 * Keeps a uuid text as bytes plus a form_ that tells how to spell it back, with a heap string for
 * a text neither packing accepts. form_ decides whether bytes_ or text_ is in use, so whatever
 * frees, compares or hashes a key depends on it. Ordering follows the spelt texts: by bytes where
 * that agrees, otherwise by spelling into a stack buffer.
 */
#include "kit/model/uuid_keyed_map.h"

#include <cstring>
#include <functional>
#include <utility>

namespace tremoline::kit {

namespace {

int ordered(std::string_view a, std::string_view b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

// Tries the two kinds of packing in the constructor's order but answers nullopt instead of
// allocating, so a key from here never owns a string.
std::optional<UuidKey> UuidKey::compact(std::string_view text) {
  UuidKey key;
  if (const auto parsed = hexBytes(text, HexLayout::uuid)) {
    key.setBytes(*parsed);
    return key;
  }
  const auto compound = compound_uuid_text::pack(text, false);
  if (!compound) return std::nullopt;
  key.bytes_ = *compound;
  key.form_ = Form::compound;
  return key;
}

void UuidKey::setBytes(const HexBytes& parsed) {
  bytes_ = parsed.bytes;
  // A text of digits alone spells the same in either case: it is kept as lower case.
  form_ = parsed.letters == HexLetters::upper ? Form::upper : Form::lower;
}

UuidKey::UuidKey(std::string_view text) {
  if (const auto parsed = hexBytes(text, HexLayout::uuid)) {
    setBytes(*parsed);
    return;
  }
  if (const auto compound = compound_uuid_text::pack(text, true)) {
    bytes_ = *compound;
    form_ = Form::compound;
    return;
  }
  text_ = new std::string(text);
  form_ = Form::text;
}

UuidKey::UuidKey(const UuidKey& other) : form_(other.form_) {
  if (form_ == Form::text)
    text_ = new std::string(*other.text_);
  else
    bytes_ = other.bytes_;
}

UuidKey::UuidKey(UuidKey&& other) noexcept : form_(other.form_) {
  // Copies the storage whatever the form: a text_ pointer travels in the same bytes, and resetting
  // other.form_ keeps its destructor from deleting the string.
  std::memcpy(&bytes_, &other.bytes_, sizeof bytes_);
  // The moved-from key is left the nil uuid, owning nothing.
  other.form_ = Form::lower;
  other.bytes_ = {};
}

// The parameter is already a key of its own, so swapping suffices, and its destructor frees the
// string held before.
UuidKey& UuidKey::operator=(UuidKey other) noexcept {
  std::swap(form_, other.form_);
  std::uint8_t held[sizeof bytes_];
  std::memcpy(held, &bytes_, sizeof held);
  std::memcpy(&bytes_, &other.bytes_, sizeof bytes_);
  std::memcpy(&other.bytes_, held, sizeof held);
  return *this;
}

UuidKey::~UuidKey() {
  if (form_ == Form::text) delete text_;
}

std::string_view UuidKey::spell(char (&buffer)[compound_uuid_text::kLongest]) const {
  if (form_ == Form::compound) return compound_uuid_text::spell(bytes_, buffer);
  spellHexBytes(bytes_, HexLayout::uuid, form_ == Form::upper, buffer);
  return std::string_view(buffer, hexTextSize(HexLayout::uuid));
}

std::string UuidKey::text() const {
  if (form_ == Form::text) return *text_;
  char spelt[compound_uuid_text::kLongest];
  return std::string(spell(spelt));
}

int compare(const UuidKey& a, const UuidKey& b) {
  if (a.form_ == UuidKey::Form::compound && b.form_ == UuidKey::Form::compound)
    return compound_uuid_text::compare(a.bytes_, b.bytes_);
  // Within one case the bytes order as the hexadecimal texts do.
  if (a.form_ != UuidKey::Form::text && a.form_ == b.form_) {
    const int c = std::memcmp(a.bytes_.data(), b.bytes_.data(), a.bytes_.size());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  // Here the forms differ or both are text. Bytes would misorder mixed cases: upper "B0" sorts
  // before lower "a0" as text, yet 0xB0 is above 0xA0.
  if (b.form_ == UuidKey::Form::text) return compare(a, std::string_view(*b.text_));
  char spelt[compound_uuid_text::kLongest];
  return compare(a, b.spell(spelt));
}

bool operator==(const UuidKey& a, const UuidKey& b) noexcept {
  // Nothing need be spelt: digits alone always take the lower form, so one text can't be held as
  // both lower and upper.
  if (a.form_ != b.form_) return false;
  if (a.form_ == UuidKey::Form::text) return *a.text_ == *b.text_;
  return a.bytes_ == b.bytes_;
}

std::size_t UuidKey::hash() const noexcept {
  if (form_ == Form::text) return std::hash<std::string>{}(*text_);
  // The form is hashed after the bytes, since the same bytes in upper and lower case are different
  // keys.
  char held[sizeof bytes_ + 1];
  std::memcpy(held, bytes_.data(), sizeof bytes_);
  held[sizeof bytes_] = static_cast<char>(form_);
  return std::hash<std::string_view>{}(std::string_view(held, sizeof held));
}

int compare(const UuidKey& a, std::string_view b) {
  if (a.form_ == UuidKey::Form::text) return ordered(*a.text_, b);
  char spelt[compound_uuid_text::kLongest];
  return ordered(a.spell(spelt), b);
}

}  // namespace tremoline::kit
