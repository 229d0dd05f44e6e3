#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace tremoline::tests {

/// A Lightroom catalog folder/Catalog/Catalog.lrcat of `count` JPEG masters under `root` (default
/// folder/Photos/, written as files) in a folder "2019/"; a root on "/Volumes/<name>/" is on an
/// offline Mac volume and gets no files.
std::filesystem::path smallLightroomCatalog(const std::filesystem::path& folder, int count,
                                            const std::string& root = "");

}  // namespace tremoline::tests
