#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tremoline::kit {

/// Colour label of a version.
enum class PhotoColorTag : int {
  clear = 0,
  red = 1,
  orange = 2,
  yellow = 3,
  green = 4,
  blue = 5,
  purple = 6,
  grey = 7,
  pink = 8,
  cyan = 9,
  brown = 10,
};
const std::vector<PhotoColorTag>& allPhotoColorTags();
int rawValue(PhotoColorTag tag);
std::optional<PhotoColorTag> photoColorTagFromRawValue(int raw);
/// "Clear", "Red" ... "Brown".
std::string name(PhotoColorTag tag);
/// Name of the resource colour ("KespRed"); absent for clear.
std::optional<std::string> colorName(PhotoColorTag tag);
/// The lower-cased name compared with "clear", "red" ... "brown"; anything else (or absent) is clear.
PhotoColorTag photoColorTagFromColorName(const std::optional<std::string>& colorName);

}  // namespace tremoline::kit
