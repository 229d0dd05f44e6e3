#pragma once

// A Lightroom catalog of many plain masters over a few folders, for tests of what a writer keeps
// per image: its size, not its content, is what they look at.

#include <filesystem>
#include <string>

namespace tremoline::kit::testing {

/// Builds below `folder` the catalog "Many.lrcat" of `masters` masters spread over three folders
/// of `Photos/`, each on a small JPEG of its own, every third with a virtual copy and every
/// second with a develop text (an exposure). Returns the catalog's path.
std::string buildManyMastersLightroomCatalog(const std::filesystem::path& folder, int masters);

}  // namespace tremoline::kit::testing
