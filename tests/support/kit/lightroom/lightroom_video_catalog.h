#pragma once

// A Lightroom Classic catalog of an iPhone's day: a Live Photo kept as Lightroom imports one (the
// still and its motion side by side under one name) and a clip that carries every field a video
// can hold in the catalog, with a virtual copy of its own.

#include <filesystem>
#include <optional>
#include <string>

namespace tremoline::kit::testing {

/// Builds "Clips.lrcat" below `folder`, its files below "Movies/2023/07" (found through the
/// catalog-relative root of a Mac "/Users/anna/Movies/"):
///   IMG_0001.HEIC + IMG_0001.MOV  a Live Photo: the still (LP) and its motion (LP-MOV), taken
///                                 "2023-07-15T11:00:00+02:00"
///   IMG_0002.MOV                  CLIP: 4 stars, picked, red; title "Vagues 波", caption
///                                 "Waves at noon", keyword "Sea", GPS 35.6595/139.7005; taken
///                                 "2023-07-15T12:00:00.5+09:00"; 12.5 s long
///                                 CLIP-COPY, its virtual copy "Short cut": 2 stars, green, keyword
///                                 "Beach", titled `copyTitle` where one is given
/// Returns the catalog's path.
std::string buildLightroomVideoCatalog(const std::filesystem::path& folder,
                                       const std::optional<std::string>& copyTitle = std::nullopt);

}  // namespace tremoline::kit::testing
