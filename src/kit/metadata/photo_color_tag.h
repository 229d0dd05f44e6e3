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
/// The colour of a label as Lightroom writes it (a catalog's `colorLabels`, xmp:Label): its name in
/// the label set in use. The colour names, the default set as Lightroom's other languages spell it,
/// and the names of the "Bridge Default" and "Review Status" sets it ships; a name of the user's own
/// set (or none) gives clear.
PhotoColorTag photoColorTagFromLabel(const std::optional<std::string>& label);

}  // namespace tremoline::kit
