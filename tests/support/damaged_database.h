#pragma once

// Damages an SQLite file the way a bad sector or a torn copy does: one page of one table becomes
// bytes that are no page, while the rest of the file stays readable.

#include <filesystem>
#include <string>

namespace tremoline::testing {

/// Overwrites the first page of `table` (a table or an index) in the database at `path`; throws when it is
/// not there.
void damageTablePage(const std::filesystem::path& path, const std::string& table);

}  // namespace tremoline::testing
