#pragma once

// The face regions of a tree's sidecar, in MWG's form.

#include <optional>
#include <string>
#include <vector>

#include "kit/metadata/exif.h"
#include "kit/metadata/metadata_sources.h"

namespace tremoline::kit {

class ConversionCoordinator;
class PhotoDefinition;

namespace folders_detail {

/// The faces the source found on a version, as the MWG region list of its sidecar: named after
/// their people (the reader's people, the version's person keywords of the same id, else the
/// reader's person keyword of that id), on the image as shown (as `shownWith` turns it, when given).
/// A description of its own, which XMP readers merge with the packet's first; empty when the
/// version shows no face. `people` gets the names of the regions written.
std::string faceRegionsDescription(const PhotoDefinition& definition, ConversionCoordinator& coordinator,
                                   const KeywordList& keywords, std::vector<std::string>* people,
                                   std::optional<EXIF::EXIFOrientation> shownWith);
/// The packet with the regions' description added at the end of its rdf:RDF.
std::string withFaceRegions(std::string packet, const std::string& regions);

}  // namespace folders_detail
}  // namespace tremoline::kit
