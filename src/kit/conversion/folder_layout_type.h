/*
 * Numbers the folder layouts and converts them to and from plain integers, giving no value for an
 * unknown number.
 */
#pragma once

#include <optional>

namespace tremoline::kit {

/// Layouts of the folders that receive copied files.
enum class FolderLayoutType : int {
  Flat = 0,
  YearMonth = 1,
  YearMonthDay = 2,
  ProjectYearMonth = 3,
  ProjectYearMonthDay = 4,
  Project = 5,
  YearYearMonthDay = 6,
};

inline int rawValue(FolderLayoutType layout) { return static_cast<int>(layout); }
inline std::optional<FolderLayoutType> folderLayoutTypeFromRawValue(int raw) {
  // Raise this bound with each added layout, or its number is refused.
  if (raw < 0 || raw > 6) return std::nullopt;
  return static_cast<FolderLayoutType>(raw);
}

}  // namespace tremoline::kit
