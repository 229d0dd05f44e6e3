#pragma once

// A Lightroom catalog of more masters than a reading takes in a few parts, each image with its own
// XMP title and headline, so that what is read a part at a time can be told from what is read
// image by image.

#include <filesystem>
#include <string>

namespace tremoline::kit::testing {

/// Builds `folder`/"Parts.lrcat" of `masters` masters (offline files, one folder), titled
/// "Title <n>" with the headline "Headline <n>" in their packets, a third of them deflated as
/// Lightroom stores them. Some images in between carry a second metadata row with another title,
/// some a packet that is not XMP, and some a deflated one that is damaged. Returns its path.
std::string buildManyPartsLightroomCatalog(const std::filesystem::path& folder, int masters);

}  // namespace tremoline::kit::testing
