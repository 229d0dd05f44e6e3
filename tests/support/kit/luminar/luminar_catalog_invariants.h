#pragma once

// What every catalog our Luminar writer leaves must satisfy, checked on its files.

#include <string>
#include <vector>

namespace tremoline::kit::testing {

/// The broken rules of the catalog at `catalogPath` and the migration database beside it, one text
/// each: rows pointing at rows that do not exist, images without their attribute rows or migration
/// row, edited images without exactly one current state, state files missing or not parsing.
std::vector<std::string> luminarCatalogViolations(const std::string& catalogPath);

}  // namespace tremoline::kit::testing
