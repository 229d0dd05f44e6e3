#pragma once

// One small Lightroom Classic catalog with a bit of everything the reader reads, for the golden
// listings of `tremoline info` and `tremoline dump`. Its files lie on Mac volumes that are offline
// here unless mapped ("Fixture Disk" and "Fixture Disk 2").

#include <string>

namespace tremoline::tests {

/// Writes the catalog file at `path` (replacing one that is there).
void writeGoldenLightroomCatalog(const std::string& path);

}  // namespace tremoline::tests
