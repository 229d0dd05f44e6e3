/*
 * Maps colour tags to and from stored numbers, display names, resource colour names and free label
 * text. One table, kColors, serves the lookups in both directions: a tag's number is its row
 * index, while text is compared with the accepted column row by row. Labels go through two stages,
 * first the plain colour names and then the kLabelNames list of translated and preset names. Text
 * that neither stage knows ends as clear, so a caller cannot tell an unknown label from one that
 * says "clear".
 */
#include "kit/metadata/photo_color_tag.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <utility>

namespace tremoline::kit {

namespace {

// One row per tag. color is nullptr where the tag has no resource colour, and accepted must be
// lower case, because it is compared with input that has already been lowered.
struct ColorEntry {
  PhotoColorTag tag;
  const char* name;
  const char* color;
  const char* accepted;
};

// Rows must stay in the order of the enum's values: name and colorName use the tag's number as the
// index. PhotoColorTag::green is 4, so it must be the fifth row. A new tag needs its row here and
// a higher limit in photoColorTagFromRawValue.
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

// Lightroom's own label names beyond the colour names, case-insensitive in ASCII letters. The
// accented names are here in both forms, as Windows and macOS write them.
constexpr std::pair<std::string_view, PhotoColorTag> kLabelNames[] = {
    // German
    {"rot", PhotoColorTag::red},
    {"gelb", PhotoColorTag::yellow},
    {"gr\xC3\xBCn", PhotoColorTag::green},
    {"gru\xCC\x88n", PhotoColorTag::green},
    {"blau", PhotoColorTag::blue},
    {"lila", PhotoColorTag::purple},
    // French
    {"rouge", PhotoColorTag::red},
    {"jaune", PhotoColorTag::yellow},
    {"vert", PhotoColorTag::green},
    {"bleu", PhotoColorTag::blue},
    {"violet", PhotoColorTag::purple},
    // Spanish, Italian
    {"rojo", PhotoColorTag::red},
    {"amarillo", PhotoColorTag::yellow},
    {"verde", PhotoColorTag::green},
    {"azul", PhotoColorTag::blue},
    {"morado", PhotoColorTag::purple},
    {"p\xC3\xBArpura", PhotoColorTag::purple},
    {"pu\xCC\x81rpura", PhotoColorTag::purple},
    {"rosso", PhotoColorTag::red},
    {"giallo", PhotoColorTag::yellow},
    {"blu", PhotoColorTag::blue},
    {"viola", PhotoColorTag::purple},
    // Dutch
    {"rood", PhotoColorTag::red},
    {"geel", PhotoColorTag::yellow},
    {"groen", PhotoColorTag::green},
    {"blauw", PhotoColorTag::blue},
    {"paars", PhotoColorTag::purple},
    // Japanese
    {"\xE3\x83\xAC\xE3\x83\x83\xE3\x83\x89", PhotoColorTag::red},
    {"\xE3\x82\xA4\xE3\x82\xA8\xE3\x83\xAD\xE3\x83\xBC", PhotoColorTag::yellow},
    {"\xE3\x82\xB0\xE3\x83\xAA\xE3\x83\xBC\xE3\x83\xB3", PhotoColorTag::green},
    {"\xE3\x83\x96\xE3\x83\xAB\xE3\x83\xBC", PhotoColorTag::blue},
    {"\xE3\x83\x91\xE3\x83\xBC\xE3\x83\x97\xE3\x83\xAB", PhotoColorTag::purple},
    // Swedish
    {"r\xC3\xB6" "d", PhotoColorTag::red},
    {"ro\xCC\x88" "d", PhotoColorTag::red},
    {"gul", PhotoColorTag::yellow},
    {"gr\xC3\xB6n", PhotoColorTag::green},
    {"gro\xCC\x88n", PhotoColorTag::green},
    {"bl\xC3\xA5", PhotoColorTag::blue},
    {"bla\xCC\x8A", PhotoColorTag::blue},
    // Portuguese
    {"vermelho", PhotoColorTag::red},
    {"amarelo", PhotoColorTag::yellow},
    {"roxo", PhotoColorTag::purple},
    // Chinese
    {"\xE7\xBA\xA2\xE8\x89\xB2", PhotoColorTag::red},
    {"\xE9\xBB\x84\xE8\x89\xB2", PhotoColorTag::yellow},
    {"\xE7\xBB\xBF\xE8\x89\xB2", PhotoColorTag::green},
    {"\xE8\x93\x9D\xE8\x89\xB2", PhotoColorTag::blue},
    {"\xE7\xB4\xAB\xE8\x89\xB2", PhotoColorTag::purple},
    // Bridge Default
    {"select", PhotoColorTag::red},
    {"second", PhotoColorTag::yellow},
    {"approved", PhotoColorTag::green},
    {"review", PhotoColorTag::blue},
    {"to do", PhotoColorTag::purple},
    // Review Status
    {"to delete", PhotoColorTag::red},
    {"color correction needed", PhotoColorTag::yellow},
    {"good to use", PhotoColorTag::green},
    {"retouching needed", PhotoColorTag::blue},
    {"to print", PhotoColorTag::purple},
};

}  // namespace

const std::vector<PhotoColorTag>& allPhotoColorTags() {
  // Filled once, on the first call, in the table's order with clear first. The returned reference
  // stays valid because the vector is static.
  static const std::vector<PhotoColorTag> all = [] {
    std::vector<PhotoColorTag> out;
    for (const auto& entry : kColors) out.push_back(entry.tag);
    return out;
  }();
  return all;
}

int rawValue(PhotoColorTag tag) { return static_cast<int>(tag); }

// Stored numbers outside 0 to 10 give nullopt instead of a tag without a row, which keeps the
// indexing in name and colorName within the table.
std::optional<PhotoColorTag> photoColorTagFromRawValue(int raw) {
  if (raw < 0 || raw > 10) return std::nullopt;
  return static_cast<PhotoColorTag>(raw);
}

// Indexes without a bounds check, so the tag must be one of the enumerators.
std::string name(PhotoColorTag tag) { return kColors[static_cast<std::size_t>(tag)].name; }

std::optional<std::string> colorName(PhotoColorTag tag) {
  const char* color = kColors[static_cast<std::size_t>(tag)].color;
  // Constructing a std::string from a null pointer is not allowed, so clear leaves here.
  if (color == nullptr) return std::nullopt;
  return std::string(color);
}

PhotoColorTag photoColorTagFromColorName(const std::optional<std::string>& colorName) {
  if (!colorName) return PhotoColorTag::clear;
  std::string lowered = *colorName;
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which
  // bytes above 0x7F would be where char is signed.
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const auto& entry : kColors) {
    if (lowered == entry.accepted) return entry.tag;
  }
  return PhotoColorTag::clear;
}

// "Red" is settled by the colour names. "Rot" is not found there, is lowered to "rot" and matches
// the second list, giving red.
PhotoColorTag photoColorTagFromLabel(const std::optional<std::string>& label) {
  const auto tag = photoColorTagFromColorName(label);
  // An absent label also comes back as clear, and it has to return here before *label is read
  // below.
  if (tag != PhotoColorTag::clear || !label) return tag;
  std::string lowered = *label;
  // Lowers A to Z alone and leaves other bytes as they are, so the UTF-8 sequences of accented and
  // Japanese names still equal the list's bytes whatever the C locale.
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  // Whole labels are compared, not parts: "To Do" matches "to do", while "to do later" falls
  // through to clear.
  for (const auto& [name, named] : kLabelNames)
    if (lowered == name) return named;
  return PhotoColorTag::clear;
}

}  // namespace tremoline::kit
