#include "kit/metadata/photo_color_tag.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace tremoline::kit {

namespace {

struct ColorEntry {
  PhotoColorTag tag;
  const char* name;
  const char* color;
  const char* accepted;
};

constexpr std::array<ColorEntry, 11> kColors = {{
    {PhotoColorTag::clear, "Clear", nullptr, "clear"},
    {PhotoColorTag::red, "Red", "KespRed", "red"},
    {PhotoColorTag::orange, "Orange", "KespOrange", "orange"},
    {PhotoColorTag::yellow, "Yellow", "KespYellow", "yellow"},
    {PhotoColorTag::green, "Green", "KespGreen", "green"},
    {PhotoColorTag::blue, "Blue", "KespBlue", "blue"},
    {PhotoColorTag::purple, "Purple", "KespPurple", "purple"},
    {PhotoColorTag::grey, "Grey", "KespGray", "grey"},
    {PhotoColorTag::pink, "Pink", "KespPink", "pink"},
    {PhotoColorTag::cyan, "Cyan", "KespAqua", "cyan"},
    {PhotoColorTag::brown, "Brown", "KespBrown", "brown"},
}};

}  // namespace

const std::vector<PhotoColorTag>& allPhotoColorTags() {
  static const std::vector<PhotoColorTag> all = [] {
    std::vector<PhotoColorTag> out;
    for (const auto& entry : kColors) out.push_back(entry.tag);
    return out;
  }();
  return all;
}

int rawValue(PhotoColorTag tag) { return static_cast<int>(tag); }

std::optional<PhotoColorTag> photoColorTagFromRawValue(int raw) {
  if (raw < 0 || raw > 10) return std::nullopt;
  return static_cast<PhotoColorTag>(raw);
}

std::string name(PhotoColorTag tag) { return kColors[static_cast<std::size_t>(tag)].name; }

std::optional<std::string> colorName(PhotoColorTag tag) {
  const char* color = kColors[static_cast<std::size_t>(tag)].color;
  if (color == nullptr) return std::nullopt;
  return std::string(color);
}

PhotoColorTag photoColorTagFromColorName(const std::optional<std::string>& colorName) {
  if (!colorName) return PhotoColorTag::clear;
  std::string lowered = *colorName;
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const auto& entry : kColors) {
    if (lowered == entry.accepted) return entry.tag;
  }
  return PhotoColorTag::clear;
}

}  // namespace tremoline::kit
