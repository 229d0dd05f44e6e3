// Luminar's preview cache: an entity map or a preview file, decoded as the cache reader does.

#include <vector>

#include "fuzz_support.h"
#include "kit/luminar/luminar_cached_previews.h"
#include "platform/plist/keyed_archive.h"

// Feeds the same bytes to two independent decodings, first as a preview result, then as a keyed
// archive whose root maps keys to storage units. Exceptions derived from std::exception count as
// rejected input in both.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tremoline;
  const std::vector<std::uint8_t> bytes(data, data + size);
  try {
    (void)kit::LuminarCatalogCachedPreviewsHelper::unarchivePreviewResult(bytes);
  } catch (const std::exception&) {
  }
  // A separate try, so bytes the first decoding rejects still reach this one.
  try {
    platform::KeyedArchiveOptions options;
    options.allowedClasses = {"MPEntitiesStorageMapUnit", "MPPreviewResult", "MPProcessedResult", "MPOriginalResult"};
    const auto root =
        platform::KeyedArchive::decodeRoot(platform::Plist::parse(std::span<const std::uint8_t>(bytes)), options);
    if (const auto* dict = root.dict()) {
      for (const auto& [key, value] : *dict) {
        // A throw here ends the walk, leaving later entries unread.
        const auto unit = kit::MPEntitiesStorageMapUnit::fromArchive(value);
        (void)unit.description();
      }
    }
  } catch (const std::exception&) {
  }
  return 0;
}
