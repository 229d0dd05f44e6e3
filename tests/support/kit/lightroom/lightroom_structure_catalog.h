#pragma once

// A Lightroom Classic catalog in which every part of the reader's load finds many items: nested
// collection sets, a keyword tree, faces, RAW+JPEG pairs, collections that are no albums, labels of
// a set of the user's own, capture times that say no instant and ratings beyond five stars.

#include <filesystem>
#include <string>

namespace tremoline::kit::testing {

/// Builds below `folder` the catalog "Archiv.lrcat" (no master files on disk), recorded on a
/// Windows machine ("C:/Users/yuki/Pictures/") and a Mac ("/Volumes/Fotos/"):
///   - 60 masters "IMG_<n>" (n from 1), every 7th a RAW+JPEG pair, the others JPEGs, half named in
///     Japanese or with an NFD "é" ("Café_<n>");
///   - every 3rd image labelled "Kunde <n>" (a label set of the user's own), every 4th with the
///     capture time "gestern Abend", every 5th rated 7 stars and every 10th -1;
///   - collection sets five deep ("Reisen" > "2023" > "日本" > "Kyōto" NFD > "Tag <n>") with a
///     collection in each, labelled "Rot"; a Quick Collection and books holding photos;
///   - a keyword tree three deep ("Orte" > "日本" > "京都 <n>"), with a person on every face;
///   - a face on every 6th image, linked to its person.
/// Returns the catalog's path.
std::string buildStructureLightroomCatalog(const std::filesystem::path& folder);

}  // namespace tremoline::kit::testing
