#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tremoline::kit::testing {

/// Checks a Lightroom Classic catalog a writer made and lists every problem found (empty when
/// sound): SQLite's integrity check; id_local unique across the catalog's tables (the variables
/// table numbers its rows apart) and not above the entity counter (or `counterOverride`, for a
/// catalog whose counter the variables task has not written yet); no template identifier left;
/// references that resolve (keyword parents, folder root folders, file folders, image root
/// files, keyword images and tags, collection parents and contents, stacks' members and tops); the
/// same indexes and triggers as the empty catalog of its database version; and the write-ahead log
/// as journal.
std::vector<std::string> lightroomCatalogProblems(const std::string& catalogPath,
                                                  std::optional<std::int64_t> counterOverride = std::nullopt);

}  // namespace tremoline::kit::testing
