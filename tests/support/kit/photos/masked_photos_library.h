#pragma once

// A Photos library written by a run, as lines that two runs of the same source share: what the
// writer draws anew each run (identities, the letter folders named by them, the run's times) is
// masked.

#include <filesystem>
#include <string>
#include <vector>

namespace tremoline::kit::testing {

/// `text` with identities, letter folders, the run's own folders and times near now masked.
std::string maskedPhotosText(std::string text);

/// Every row of every table of the library in `bundle`, each table in the order of its rows, then
/// every file below `out` with its size (the database's own files left out), masked.
std::vector<std::string> maskedPhotosLibrary(const std::filesystem::path& out, const std::string& bundle);

}  // namespace tremoline::kit::testing
