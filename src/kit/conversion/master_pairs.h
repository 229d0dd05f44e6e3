#pragma once

#include "kit/reader/catalog_helper.h"

namespace tremoline::kit {

class ConversionCoordinator;

/// True for the second file of a RAW+JPEG pair: a master whose alternate is another master the
/// conversion reads and that is the pair's raw file (of two non-raw files, the one whose uuid sorts
/// last). The pair is one photo: writers that keep both files count it once, by its other half.
bool isPairCompanion(const MasterDefinition& master, const ConversionCoordinator& coordinator);

}  // namespace tremoline::kit
