/*
 * Registers how a folder tree is opened: a reader factory under the finder kind, which attaches an
 * integrity repository to the reader it makes, and an opener factory under the file-system kind.
 * The lambdas run only when a path is to be opened.
 */
#include "kit/folders/finder_catalog_helper.h"
#include "kit/folders/fs_catalog_opener.h"
#include "kit/reader/catalog_kind_registry.h"

namespace tremoline::kit {

void registerCatalogKind_folders(CatalogKindRegistry& registry) {
  registry.registerReader(
      ReaderKind::finder,
      [](const std::string& path, const CatalogHelperConfiguration& configuration) -> CatalogHelperPtr {
        auto reader = FinderCatalogHelper::make(path, configuration);
        // Snapshots live in the user's data folder, never inside the source tree.
        if (reader) {
          // A null reader skips this step and is returned as null.
          reader->setIntegrityRepository(
              std::make_shared<FileIntegrityRepository>(FileIntegrityRepository::defaultStoreFolder()));
        }
        return reader;
      });
  CatalogOpenerFactory::registerOpener(
      CatalogOpenerKind::fileSystem,
      [](const std::string& path) -> std::unique_ptr<CatalogOpener> { return FSCatalogOpener::make(path); });
}

}  // namespace tremoline::kit
