#pragma once

#include <memory>
#include <string>

#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/reader/catalog_helper_configuration.h"

namespace tremoline::tests {

/// The reader of the catalog at `path`, loaded as a conversion loads it. Throws when the catalog
/// cannot be opened, so that the test fails there rather than on a null reader.
std::shared_ptr<kit::LightroomCatalogHelper> loadedLightroomReader(
    const std::string& path, const kit::CatalogHelperConfiguration& configuration = {});
/// The same, without reading the masters' files: for catalogs whose masters are not on disk.
std::shared_ptr<kit::LightroomCatalogHelper> loadedLightroomReaderWithoutFiles(const std::string& path);

}  // namespace tremoline::tests
