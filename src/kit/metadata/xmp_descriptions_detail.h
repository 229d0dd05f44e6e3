#pragma once

// XMP writers spread one packet over several rdf:Description elements (exiftool writes one per
// schema) and may bind any prefix to a schema. Readers look properties up by their usual prefix under
// one description, so a parsed document is first brought into that shape.

#include <pugixml.hpp>

namespace tremoline::kit::xmp_detail {

/// Puts a document whose outermost element is rdf:RDF under an x:xmpmeta element, the wrapper XMP
/// makes optional and readers here look for.
void wrapBareRDF(pugi::xml_document& document);

/// Moves the properties of every rdf:Description of the document's rdf:RDF into the first one (a
/// property already present there keeps its first value) and renames element and attribute prefixes
/// after the namespace URI they are bound to: the known schemas get their usual prefix ("dc",
/// "xmp", "crs" ...), the Lightroom schema keeps the first prefix the document gives it, and other
/// schemas keep theirs unless it is taken. The declarations end up on the one description.
void mergeDescriptions(pugi::xml_document& document);

/// True when `mergeDescriptions` would leave the document as it is: one description, declarations
/// only on it and above it, each prefix bound to one namespace under the prefix the merge gives it.
bool holdsOneMergedDescription(const pugi::xml_document& document);
/// `mergeDescriptions` without that check: the whole renaming and merging, whatever the document.
void renameAndMergeDescriptions(pugi::xml_document& document);

}  // namespace tremoline::kit::xmp_detail
