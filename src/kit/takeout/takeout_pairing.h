#pragma once

// Which JSON file of a takeout folder carries a media file's metadata. Takeouts name it after the
// media file ("IMG_0042.jpg.json"), move a copy counter behind the extension ("IMG_0042(1).jpg" ->
// "IMG_0042.jpg(1).json"), newer ones add ".supplemental-metadata", long names are cut to the
// takeout's file-name limit, and edited copies ("IMG_0042-edited.jpg") share the original's file.

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tremoline::kit {

/// The longest file name, in characters and with ".json", that a takeout writes for a JSON file.
inline constexpr std::size_t takeoutFileNameLimit = 51;

/// The name, among `jsonFileNames` (the JSON files beside the media file), of the media file's
/// metadata file; absent when none fits. Exact names win over cut ones, and the media file's own
/// name over the original's name of an edited copy.
std::optional<std::string> pairTakeoutMetadataFile(const std::string& mediaFileName,
                                                   const std::vector<std::string>& jsonFileNames);

/// The name of the original of an edited copy ("IMG_0042-edited.jpg" gives "IMG_0042.jpg", the copy
/// counter kept: "IMG_0042-edited(1).jpg" gives "IMG_0042(1).jpg"); absent for a name without an
/// edited suffix.
std::optional<std::string> takeoutOriginalNameOfEditedCopy(const std::string& mediaFileName);

/// The JSON file names of one folder, indexed once so that pairing each media file looks names up
/// instead of going through the whole folder (folders of a takeout hold thousands of files).
/// Gives the same answers as `pairTakeoutMetadataFile`.
class TakeoutMetadataNames {
 public:
  explicit TakeoutMetadataNames(const std::vector<std::string>& jsonFileNames);
  std::optional<std::string> metadataFileFor(const std::string& mediaFileName) const;

 private:
  struct Entry {
    std::string name;
    std::size_t order = 0;
  };
  const Entry* find(const std::string& stem) const;

  /// By name without ".json"; the first name in listing order when two differ only in its case.
  std::unordered_map<std::string, Entry> byStem_;
  std::vector<std::string> sortedStems_;
};

}  // namespace tremoline::kit
