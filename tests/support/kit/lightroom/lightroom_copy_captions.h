#pragma once

// Virtual copies with IPTC rows of their own, as Lightroom writes them once a copy's caption is
// edited apart from its master's: a reading must give each copy its own caption, not its master's.

#include <string>

namespace tremoline::kit::testing {

/// Gives every virtual copy of the Lightroom catalog at `catalog` that has no IPTC row one with a
/// caption and copyright of its own, naming the copy's id_local ("Copie d'été 東京 <id>"). Returns
/// how many were added.
int addCopyCaptions(const std::string& catalog);

}  // namespace tremoline::kit::testing
