#pragma once

#include <string>

namespace tremoline::kit {

/// Names of the synthetic collections writers add, resolved once from the kit's string table.
const std::string& migratedPreviewsCollectionName();
const std::string& hasAPreviewCollectionName();
const std::string& missingPreviewsCollectionName();
const std::string& hasPresetsCollectionName();

}  // namespace tremoline::kit
