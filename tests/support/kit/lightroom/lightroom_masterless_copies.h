#pragma once

// Virtual copies no master names, as a catalog shows them after a master's row was removed by a
// tool other than Lightroom: a reading notes each one, whether it reads the versions whole or a
// part at a time.

#include <string>
#include <vector>

namespace tremoline::kit::testing {

/// Adds to the Lightroom catalog at `catalog` the copy "ORPHAN-COPY" ("Orphan") of a master whose
/// row is gone and "COPY-OF-COPY" ("Twice", blue), a copy of the copy of the first image that has
/// one, both after the catalog's own rows. Returns the uuids added.
std::vector<std::string> addMasterlessCopies(const std::string& catalog);

/// Points the master row of the first image with a virtual copy at a file row that is not there,
/// as a catalog shows after its file's row was removed: its row makes no master, yet its versions
/// are still rows of the catalog. Returns the uuids of those versions, the master's own first.
std::vector<std::string> loseFileRowOfACopiedMaster(const std::string& catalog);

}  // namespace tremoline::kit::testing
