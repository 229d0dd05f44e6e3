/*
 * Passes a reader's masters and their versions to a callback in parts. A reader that implements
 * HasMasterChunks does this itself; for others the full list from HasMasters is cut into slices,
 * and versions are fetched for one slice at a time.
 */
#include "kit/reader/master_chunks.h"

namespace tremoline::kit {

std::optional<std::vector<VersionDefinitionPtr>> MasterChunk::versionsOf(const std::string& masterUuid) const {
  const auto found = versions.find(masterUuid);
  if (found == versions.end()) return std::nullopt;
  return found->second;
}

std::size_t MasterChunk::versionCount() const {
  std::size_t count = 0;
  for (const auto& [master, list] : versions) count += list.size();
  return count;
}

bool forEachMasterChunk(CatalogHelper& reader, CancellationToken cancellation, std::size_t chunkSize,
                        const std::function<void(MasterChunk&)>& take) {
  if (auto* chunks = dynamic_cast<HasMasterChunks*>(&reader))
    return chunks->forEachMasterChunk(cancellation, chunkSize, take);
  auto* masters = dynamic_cast<HasMasters*>(&reader);
  // A reader without masters counts as read to the end, so the result is true and `take` is not
  // called.
  if (!masters) return true;
  auto* versions = dynamic_cast<HasVersions*>(&reader);
  const auto all = masters->masters(cancellation);
  if (cancellation && cancellation->isCancelled()) return false;
  // A size of 0 would leave `begin` standing still forever. With 5 masters and a size of 2 the
  // parts hold 2, 2 and 1.
  chunkSize = std::max<std::size_t>(chunkSize, 1);
  for (std::size_t begin = 0; begin < all.size(); begin += chunkSize) {
    if (cancellation && cancellation->isCancelled()) return false;
    MasterChunk chunk;
    const std::size_t end = std::min(all.size(), begin + chunkSize);
    chunk.masters.assign(all.begin() + static_cast<std::ptrdiff_t>(begin),
                         all.begin() + static_cast<std::ptrdiff_t>(end));
    if (versions) {
      for (const auto& master : chunk.masters) {
        if (!master) continue;
        if (auto list = versions->versions(*master)) chunk.versions.emplace(master->uuid(), std::move(*list));
      }
    }
    take(chunk);
  }
  return true;
}

}  // namespace tremoline::kit
