#pragma once

#include <vector>

#include "kit/model/catalog_labels.h"
#include "kit/reader/catalog_helper.h"
#include "kit/reader/written_photos.h"

namespace tremoline::kit {

class ConversionCoordinator;

/// True for the second file of a RAW+JPEG pair: a master whose alternate is another master the
/// conversion reads and that is the pair's raw file (of two non-raw files, the JPEG beside a file of
/// another kind, else the one whose uuid sorts last). The pair is one photo: writers that keep both files count it
/// once, by its other half.
bool isPairCompanion(const MasterDefinition& master, const ConversionCoordinator& coordinator);
bool isPairCompanion(const MasterFacts& master, const ConversionCoordinator& coordinator);

/// The second files of the run's RAW+JPEG pairs that have no version of their own (the JPEG
/// Lightroom or Photos keeps with a raw file), as the report names them: a destination that writes
/// photos rather than files has nothing to show them by.
std::vector<CatalogObjectProxy> versionlessPairCompanions(const ConversionCoordinator& coordinator);

/// Of those, the ones the catalog dates and whose files hold no capture time: a destination that
/// keeps the files as they are shows them undated.
std::vector<CatalogObjectProxy> undatedPairCompanionFiles(const ConversionCoordinator& coordinator);

}  // namespace tremoline::kit
