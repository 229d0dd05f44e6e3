#pragma once

// Two masters whose copies meet in one folder of a destination, for the writers' tests of copy
// names: a Mac or a PC takes some names for one.

#include <filesystem>
#include <optional>
#include <string>

#include "support/kit/engine/engine_fake_reader.h"

namespace tremoline::kit::testing {

/// "ab" and 83 three-byte characters: with ".jpg", a name of 255 bytes, the longest a file system takes.
std::string longestNameStem();

/// How the two masters' files are written below "originals/2023" and "originals/trip".
struct NamesakeFiles {
  /// The files' own name; absent: each is named as its master.
  std::optional<std::string> fileName;
  /// A JPEG for a writer that reads the file; else the file holds its folder's name ("2023", "trip"),
  /// which tells the copies apart.
  bool jpeg = false;
};

/// A fake catalog of two masters named `first` and `second`, each with its one version.
FakeCatalog namesakeMasters(const std::filesystem::path& folder, const std::string& first,
                            const std::string& second, const NamesakeFiles& files = {});

}  // namespace tremoline::kit::testing
