/*
 * Gives typed access to a nested dictionary of image properties. Every getter looks its key up at
 * the time of the call through the property_read helpers, which turn a missing key or a value of
 * the wrong kind into an absent result. The view methods made by the macro at the end wrap the
 * nested format dictionaries. On top of these, ImageProperties combines several places into one
 * answer, with its own order of preference for orientation, size, loop count and frame delay.
 */
#include "core/imaging/image_properties.h"

namespace tremoline::core {

namespace key = image_property;

namespace property_read {

namespace {
// The pointer leads into d, so it must not outlive the dictionary or a change to that entry.
const PropertyValue* find(const PropertyValue::Dictionary& d, std::string_view k) {
  auto it = d.find(std::string(k));
  return it == d.end() ? nullptr : &it->second;
}
}  // namespace

std::optional<int64_t> integer(const PropertyValue::Dictionary& d, std::string_view k) {
  auto v = find(d, k);
  // Booleans are refused by kind, so a stored true does not read as the number 1.
  if (!v || !v->isNumber() || v->kind() == PropertyValue::Kind::boolean) return std::nullopt;
  return v->integerValue();
}
std::optional<double> real(const PropertyValue::Dictionary& d, std::string_view k) {
  auto v = find(d, k);
  if (!v || !v->isNumber() || v->kind() == PropertyValue::Kind::boolean) return std::nullopt;
  return v->doubleValue();
}
std::optional<bool> boolean(const PropertyValue::Dictionary& d, std::string_view k) {
  auto v = find(d, k);
  return v ? v->boolValue() : std::nullopt;
}
std::optional<std::string> text(const PropertyValue::Dictionary& d, std::string_view k) {
  auto v = find(d, k);
  if (!v || !v->stringValue()) return std::nullopt;
  return *v->stringValue();
}
// Null covers both a missing key and a value that is no dictionary. Otherwise the result points
// into d and depends on its lifetime.
const PropertyValue::Dictionary* dictionary(const PropertyValue::Dictionary& d, std::string_view k) {
  auto v = find(d, k);
  return v ? v->dictionaryValue() : nullptr;
}
std::optional<double> delay(const PropertyValue::Dictionary& d, std::string_view k) {
  auto v = real(d, k);
  // Zero and negative delays count as missing, which lets the callers fall back to another source
  // instead of showing a frame for no time.
  if (v && *v > 0) return v;
  return std::nullopt;
}

}  // namespace property_read

using namespace property_read;

std::optional<int64_t> ImageProperties::EXIFProperties::lightSource() const {
  return integer(rawValue, key::exifLightSource);
}
std::optional<int64_t> ImageProperties::EXIFProperties::whiteBalance() const {
  return integer(rawValue, key::exifWhiteBalance);
}
// Hands out the untyped value for keys that have no getter. It points into rawValue and lasts no
// longer than that dictionary.
const PropertyValue* ImageProperties::EXIFProperties::operator[](std::string_view k) const {
  auto it = rawValue.find(std::string(k));
  return it == rawValue.end() ? nullptr : &it->second;
}

// A missing count reads as 1, but a stored 0 is returned as 0; the default does not replace it.
int64_t ImageProperties::GIFProperties::loopCount() const { return integer(rawValue, key::gifLoopCount).value_or(1); }
std::optional<double> ImageProperties::GIFProperties::clampedDelayTime() const {
  return delay(rawValue, key::gifDelayTime);
}
std::optional<double> ImageProperties::GIFProperties::unclampedDelayTime() const {
  return delay(rawValue, key::gifUnclampedDelayTime);
}
// The unclamped delay wins when it is positive: 0.02 unclamped with 0.1 clamped gives 0.02, while
// 0 unclamped with 0.1 clamped gives 0.1.
std::optional<double> ImageProperties::GIFProperties::delayTime() const {
  auto u = unclampedDelayTime();
  return u ? u : clampedDelayTime();
}
// A missing flag and a stored false look the same to the caller.
bool ImageProperties::GIFProperties::hasGlobalColorMap() const {
  return boolean(rawValue, key::gifHasGlobalColorMap).value_or(false);
}

std::optional<int64_t> ImageProperties::IPTCProperties::imageOrientation() const {
  return integer(rawValue, key::iptcImageOrientation);
}
std::optional<int64_t> ImageProperties::IPTCProperties::starRating() const {
  return integer(rawValue, key::iptcStarRating);
}

std::optional<CGFloat> ImageProperties::JPEGProperties::xDensity() const { return real(rawValue, key::jfifXDensity); }
std::optional<CGFloat> ImageProperties::JPEGProperties::yDensity() const { return real(rawValue, key::jfifYDensity); }
// Uses the key of the top-level orientation, but inside the JFIF dictionary.
// ImageProperties::orientation does not consult this value.
std::optional<int64_t> ImageProperties::JPEGProperties::orientation() const {
  return integer(rawValue, key::orientation);
}

int64_t ImageProperties::PNGProperties::loopCount() const { return integer(rawValue, key::apngLoopCount).value_or(1); }
std::optional<double> ImageProperties::PNGProperties::clampedDelayTime() const {
  return delay(rawValue, key::apngDelayTime);
}
std::optional<double> ImageProperties::PNGProperties::unclampedDelayTime() const {
  return delay(rawValue, key::apngUnclampedDelayTime);
}
// Same preference as for GIF: a positive unclamped delay first, then the clamped one.
std::optional<double> ImageProperties::PNGProperties::delayTime() const {
  auto u = unclampedDelayTime();
  return u ? u : clampedDelayTime();
}

std::optional<int64_t> ImageProperties::TIFFProperties::orientation() const {
  return integer(rawValue, key::tiffOrientation);
}
std::optional<int64_t> ImageProperties::TIFFProperties::xResolution() const {
  return integer(rawValue, key::tiffXResolution);
}
std::optional<int64_t> ImageProperties::TIFFProperties::yResolution() const {
  return integer(rawValue, key::tiffYResolution);
}
const PropertyValue* ImageProperties::TIFFProperties::operator[](std::string_view k) const {
  auto it = rawValue.find(std::string(k));
  return it == rawValue.end() ? nullptr : &it->second;
}

// The result holds this single entry, so orientation() returns it while imageSize() is absent and
// loopCount() is 1. The value is stored without a range check.
ImageProperties ImageProperties::withOrientation(int64_t orientation) {
  return ImageProperties(PropertyValue::Dictionary{{std::string(key::orientation), PropertyValue(orientation)}});
}

std::optional<int64_t> ImageProperties::fileSize() const { return integer(rawValue, key::fileSize); }
std::optional<CGFloat> ImageProperties::pixelWidth() const { return real(rawValue, key::pixelWidth); }
std::optional<CGFloat> ImageProperties::pixelHeight() const { return real(rawValue, key::pixelHeight); }
std::optional<std::string> ImageProperties::profileName() const { return text(rawValue, key::profileName); }
std::optional<std::string> ImageProperties::colorModel() const { return text(rawValue, key::colorModel); }

// The first number found wins: top level, then TIFF, then IPTC, and 1 (upright) when none has one.
// The range is not checked, so a top-level 0 is returned as 0 and hides a usable TIFF value; a
// value that is no number is passed over.
int64_t ImageProperties::orientation() const {
  if (auto o = integer(rawValue, key::orientation)) return *o;
  if (auto t = dictionary(rawValue, key::tiffDictionary)) {
    if (auto o = integer(*t, key::tiffOrientation)) return *o;
  }
  if (auto i = dictionary(rawValue, key::iptcDictionary)) {
    if (auto o = integer(*i, key::iptcImageOrientation)) return *o;
  }
  return 1;
}

std::optional<CGSize> ImageProperties::imageSize() const {
  auto w = pixelWidth(), h = pixelHeight();
  if (!w || !h) return std::nullopt;
  const int64_t o = orientation();
  // Orientations 5 to 8 include a quarter turn, so the stored sides swap: 4000 x 3000 with
  // orientation 6 gives 3000 x 4000. Other values, even out of range, leave the sides as stored.
  if (o >= 5 && o < 9) return CGSize{*h, *w};
  return CGSize{*w, *h};
}

// Having a GIF dictionary is enough to decide: without a count in it the answer is 1, and the PNG
// dictionary is not asked. The delay getters below do move on to PNG.
int64_t ImageProperties::loopCount() const {
  if (auto g = gif()) return g->loopCount();
  if (auto p = png()) return p->loopCount();
  return 1;
}

std::optional<double> ImageProperties::clampedDelayTime() const {
  // The GIF dictionary must hold a positive delay to answer; otherwise the PNG one is tried, and
  // its result stands even when absent.
  if (auto g = gif(); g && g->clampedDelayTime()) return g->clampedDelayTime();
  if (auto p = png()) return p->clampedDelayTime();
  return std::nullopt;
}
std::optional<double> ImageProperties::unclampedDelayTime() const {
  if (auto g = gif(); g && g->unclampedDelayTime()) return g->unclampedDelayTime();
  if (auto p = png()) return p->unclampedDelayTime();
  return std::nullopt;
}
std::optional<double> ImageProperties::delayTime() const {
  // Both GIF delays are tried before PNG, so a clamped GIF delay of 0.1 beats an unclamped PNG
  // delay of 0.05.
  if (auto g = gif(); g && g->delayTime()) return g->delayTime();
  if (auto p = png()) return p->delayTime();
  return std::nullopt;
}

// Defines one view getter: Type is the nested struct, member the method name and k the key of the
// nested dictionary. The view is absent when that key is missing or holds no dictionary, and an
// empty dictionary still gives a view.
#define TREMOLINE_VIEW(Type, member, k)                                  \
  std::optional<ImageProperties::Type> ImageProperties::member() const { \
    auto d = dictionary(rawValue, k);                                    \
    if (!d) return std::nullopt;                                         \
    return Type{*d};                                                     \
  }
// The key need not match the method name: jpeg() is backed by the JFIF dictionary. A new view also
// needs its struct and its method declared in the class.
TREMOLINE_VIEW(EXIFProperties, exif, key::exifDictionary)
TREMOLINE_VIEW(GIFProperties, gif, key::gifDictionary)
TREMOLINE_VIEW(IPTCProperties, iptc, key::iptcDictionary)
TREMOLINE_VIEW(JPEGProperties, jpeg, key::jfifDictionary)
TREMOLINE_VIEW(PNGProperties, png, key::pngDictionary)
TREMOLINE_VIEW(TIFFProperties, tiff, key::tiffDictionary)
#undef TREMOLINE_VIEW

}  // namespace tremoline::core
