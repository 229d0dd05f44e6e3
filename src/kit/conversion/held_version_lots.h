#pragma once

// The versions of masters no part of a run held: a run that makes its versions a part at a time
// never made those of the masters its writer skipped (no file, unsupported, a part not run), yet
// what the destination loses of them is still reported.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "kit/model/catalog_definitions.h"

namespace tremoline::kit {

class ConversionCoordinator;

/// A lot's versions by their rank in the run's registry.
using MadeVersions = std::unordered_map<std::uint32_t, VersionDefinitionPtr>;

/// The versions of the masters of `masterRanks` as the reader gives them now (a part it holds).
/// Throws KitError, naming one, when the reader gives no object for a version the registry knows:
/// the caller would otherwise leave it out unsaid.
MadeVersions readerVersionsOf(const ConversionCoordinator& coordinator, const std::vector<std::uint32_t>& masterRanks);

/// The most masters the reader holds at once for `forEachHeldVersionLot`.
inline constexpr std::size_t kHeldVersionLotMasters = 500;

/// Has the reader hold the masters of `masterRanks` (registry ranks, ascending) a lot at a time,
/// and hands each lot with its versions to `visit` before the reader lets them go again. Answers
/// the number of versions made. Throws as `readerVersionsOf` does.
std::size_t forEachHeldVersionLot(
    const ConversionCoordinator& coordinator, const std::vector<std::uint32_t>& masterRanks,
    const std::function<void(const std::vector<std::uint32_t>& lot, const MadeVersions& versions)>& visit);

}  // namespace tremoline::kit
