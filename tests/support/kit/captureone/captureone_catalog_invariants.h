#pragma once

// The rules every Capture One catalog our writer makes keeps, checked on the database file: its
// integrity, every reference between rows, the keywords' nested set, keys above the template's and
// entity numbers that ZENTITIES knows.

#include <filesystem>
#include <string>
#include <vector>

namespace tremoline::testing {

/// One line per broken rule; empty for a sound catalog. `templateDatabase`, when given, is an empty
/// catalog of the same generation: the written one must hold its rows unchanged and add keys above them.
std::vector<std::string> captureOneInvariantViolations(const std::filesystem::path& database,
                                                       const std::filesystem::path& templateDatabase = {});

}  // namespace tremoline::testing
