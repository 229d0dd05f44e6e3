#include "kit/model/uuid_keyed_map.h"

#include <cstring>
#include <utility>

namespace tremoline::kit {

namespace {

constexpr bool isDashAt(std::size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

int nibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int ordered(std::string_view a, std::string_view b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

UuidKey::UuidKey(std::string_view text) {
  // A text of digits alone spells the same in either case: it is kept as lower case.
  bool lower = false, upper = false, canonical = text.size() == 36;
  for (std::size_t i = 0; canonical && i < 36; ++i) {
    const char c = text[i];
    if (isDashAt(i)) {
      canonical = c == '-';
    } else if (nibble(c) < 0) {
      canonical = false;
    } else {
      lower = lower || (c >= 'a' && c <= 'f');
      upper = upper || (c >= 'A' && c <= 'F');
    }
  }
  if (!canonical || (lower && upper)) {
    text_ = new std::string(text);
    form_ = Form::text;
    return;
  }
  form_ = upper ? Form::upper : Form::lower;
  std::size_t at = 0;
  for (std::size_t i = 0; i < 16; ++i) {
    if (isDashAt(at)) ++at;
    const int high = nibble(text[at++]);
    if (isDashAt(at)) ++at;
    const int low = nibble(text[at++]);
    bytes_[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
}

UuidKey::UuidKey(const UuidKey& other) : form_(other.form_) {
  if (form_ == Form::text)
    text_ = new std::string(*other.text_);
  else
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
}

UuidKey::UuidKey(UuidKey&& other) noexcept : form_(other.form_) {
  std::memcpy(bytes_, other.bytes_, sizeof bytes_);
  // The moved-from key is left the nil uuid, owning nothing.
  other.form_ = Form::lower;
  std::memset(other.bytes_, 0, sizeof other.bytes_);
}

UuidKey& UuidKey::operator=(UuidKey other) noexcept {
  std::swap(form_, other.form_);
  std::uint8_t held[16];
  std::memcpy(held, bytes_, sizeof held);
  std::memcpy(bytes_, other.bytes_, sizeof bytes_);
  std::memcpy(other.bytes_, held, sizeof held);
  return *this;
}

UuidKey::~UuidKey() {
  if (form_ == Form::text) delete text_;
}

void UuidKey::spell(char* out) const {
  const char* digits = form_ == Form::upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::size_t at = 0;
  for (std::size_t i = 0; i < 16; ++i) {
    if (isDashAt(at)) out[at++] = '-';
    out[at++] = digits[bytes_[i] >> 4];
    if (isDashAt(at)) out[at++] = '-';
    out[at++] = digits[bytes_[i] & 0x0f];
  }
}

std::string UuidKey::text() const {
  if (form_ == Form::text) return *text_;
  std::string out(36, '\0');
  spell(out.data());
  return out;
}

int compare(const UuidKey& a, const UuidKey& b) {
  // Within one case the bytes order as the hexadecimal texts do.
  if (a.form_ != UuidKey::Form::text && a.form_ == b.form_) {
    const int c = std::memcmp(a.bytes_, b.bytes_, sizeof a.bytes_);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  if (b.form_ == UuidKey::Form::text) return compare(a, std::string_view(*b.text_));
  char spelt[36];
  b.spell(spelt);
  return compare(a, std::string_view(spelt, sizeof spelt));
}

int compare(const UuidKey& a, std::string_view b) {
  if (a.form_ == UuidKey::Form::text) return ordered(*a.text_, b);
  char spelt[36];
  a.spell(spelt);
  return ordered(std::string_view(spelt, sizeof spelt), b);
}

}  // namespace tremoline::kit
