/*
 * Each function looks its name up in the string table on its first call and keeps it in a
 * function-local static, so later calls cost no lookup and the returned reference stays valid
 * until statics are destroyed at exit.
 */
#include "kit/model/synthetic_collections.h"

#include "platform/resources/string_table.h"

namespace tremoline::kit {

const std::string& migratedPreviewsCollectionName() {
  static const std::string name = platform::localized("CatalogCreator.Collection.MigratedPreviews");
  return name;
}

const std::string& hasAPreviewCollectionName() {
  static const std::string name = platform::localized("CatalogCreator.Collection.HasAPreview");
  return name;
}

const std::string& missingPreviewsCollectionName() {
  static const std::string name = platform::localized("CatalogCreator.Collection.MissingPreviews");
  return name;
}

const std::string& hasPresetsCollectionName() {
  static const std::string name = platform::localized("CatalogCreator.Collection.HasPresets");
  return name;
}

}  // namespace tremoline::kit
