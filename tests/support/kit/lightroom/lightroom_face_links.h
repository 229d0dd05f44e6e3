#pragma once

// A Lightroom Classic catalog whose face regions are tied to their people in every way its face
// table allows: confirmed, tied with another pick value, and not tied at all.

#include <filesystem>
#include <string>

namespace tremoline::kit::testing {

/// Builds below `folder` the catalog "Faces.lrcat" over "Bilder/" (a Mac root, found beside the
/// catalog), one photo "Strand.jpg" (uuid "F-STRAND") with four face regions of the person keyword
/// "Jürgen" (a NFD name):
///   a region confirmed as Jürgen (userPick 1)
///   a region tied to Jürgen with userPick 0
///   a region tied to Jürgen with no userPick
///   a region tied to nobody
/// Returns the catalog's path.
std::string buildFaceLinksLightroomCatalog(const std::filesystem::path& folder);

/// Builds below `folder` the catalog "People.lrcat" over "Bilder/" (a Windows root, found beside
/// the catalog) with people no face region shows: "Strand.jpg" tagged with the person keyword "Zoë"
/// (a NFD name), and the person keyword "由紀" no photo carries. Returns the catalog's path.
std::string buildFacelessPeopleLightroomCatalog(const std::filesystem::path& folder);

/// Builds below `folder` the catalog "Namesakes.lrcat" over "Bilder/" (a Windows root, found beside
/// the catalog) whose people share their names with others: "Strand.jpg" tagged with the person
/// keyword "Familie|Anna" and the plain keyword "Carla", "Hafen.jpg" with a confirmed region of the
/// person keyword "Freunde|Ben" only; no photo carries the person keywords "Kollegen|Anna",
/// "Kollegen|Ben" and "Carla". Returns the catalog's path.
std::string buildNamesakePeopleLightroomCatalog(const std::filesystem::path& folder);

/// Builds below `folder` the catalog "Kenji.lrcat" over "Pictures/" (a Windows root, found beside
/// the catalog) whose regions name people the photos do not all carry as keywords: "IMG_1.jpg"
/// tagged with "山田 太郎" and a region of him, "IMG_2.jpg" with only a region of him, "IMG_3.jpg"
/// with only a region of "José" (a NFD name); each photo's uuid is its name. Returns the catalog's path.
std::string buildFacesWithoutKeywordsLightroomCatalog(const std::filesystem::path& folder);

}  // namespace tremoline::kit::testing
