/*
 * Opens a catalog, loads it with the standard hint and returns the ready reader; the second
 * function only chooses a configuration and delegates to the first.
 */
#include "support/kit/lightroom/loaded_lightroom_reader.h"

#include <stdexcept>

namespace tremoline::tests {

std::shared_ptr<kit::LightroomCatalogHelper> loadedLightroomReader(
    const std::string& path, const kit::CatalogHelperConfiguration& configuration) {
  auto reader = kit::LightroomCatalogHelper::make(path, configuration);
  // Checked before load(), which would otherwise be called through a null pointer; the message
  // names the path.
  if (!reader) throw std::runtime_error("cannot open the catalog " + path);
  reader->load(kit::CatalogLoadingHint::standard);
  return reader;
}

std::shared_ptr<kit::LightroomCatalogHelper> loadedLightroomReaderWithoutFiles(const std::string& path) {
  return loadedLightroomReader(path, kit::CatalogHelperConfiguration{kit::CatalogHelperConfigurationOption(
                                         kit::CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)});
}

}  // namespace tremoline::tests
