#pragma once

// Import sessions whose dates run against the order of their masters' uuids, as a catalog shows
// them after cards were imported out of order: a writer that orders its masters by session then
// writes them in an order of its own.

#include <string>

namespace tremoline::kit::testing {

/// Adds to the Lightroom catalog at `catalog` the session "Card B" (2024-03-01, later) of the
/// first third of its photo masters by uuid and "Card A" (2019-07-14, earlier) of the last third;
/// the masters between are in no session. Answers the number of masters given a session.
int addImportSessionsAgainstUuidOrder(const std::string& catalog);

}  // namespace tremoline::kit::testing
