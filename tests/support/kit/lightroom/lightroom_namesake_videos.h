#pragma once

// A Lightroom Classic catalog of clips from two cameras that number their files alike: videos of
// one name in different folders, and two in one folder that Lightroom told apart on import.

#include <filesystem>
#include <string>

namespace tremoline::kit::testing {

/// Builds "Namesakes.lrcat" below `folder`, its files below "Movies/2024" (found through the
/// catalog-relative root of a Mac "/Users/rui/Movies/"), each clip 3 stars, red, captioned:
///   Lisboa/MVI_0001.MOV    A-KEPT
///   Porto/MVI_0001.MOV     A-GONE (`withNamesakes`)
///   Lisboa/MVI_0002.MOV    B-KEPT
///   Lisboa/MVI_0002-2.MOV  B-GONE (`withNamesakes`), imported as "MVI_0002.MOV" as well
/// Returns the catalog's path.
std::string buildLightroomNamesakeVideos(const std::filesystem::path& folder, bool withNamesakes = true);

/// The files of the clips A-GONE and B-GONE, below `folder`.
std::filesystem::path namesakeVideoInOtherFolder(const std::filesystem::path& folder);
std::filesystem::path namesakeVideoInSameFolder(const std::filesystem::path& folder);

}  // namespace tremoline::kit::testing
