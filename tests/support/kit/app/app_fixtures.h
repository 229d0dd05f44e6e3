#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tremoline::tests {

/// A Lightroom catalog folder/Catalog/Catalog.lrcat of `count` JPEG masters under `root` (default
/// folder/Photos/, written as files) in a folder "2019/"; a root on "/Volumes/<name>/" is on an
/// offline Mac volume and gets no files. With `develop`, each photo is edited by that develop text
/// body ("Exposure2012 = 0.5").
std::filesystem::path smallLightroomCatalog(const std::filesystem::path& folder, int count,
                                            const std::string& root = "", const std::string& develop = "");

/// A Lightroom catalog folder/Catalog/Catalog.lrcat of JPEG masters of these base names (files written
/// under folder/Photos/2019/), each flagged as a pick, and smart collections of these names: what
/// becomes a loss of each version and album in a destination without pick flags or their rules.
std::filesystem::path namedLightroomCatalog(const std::filesystem::path& folder, const std::vector<std::string>& names,
                                            const std::vector<std::string>& smartAlbums);

/// A Lightroom catalog folder/Catalog/Catalog.lrcat of three JPEG masters (files under folder/Photos/2019/),
/// imported in one session, stacked in their folder, and in an album that stacks two of them.
std::filesystem::path stackedLightroomCatalog(const std::filesystem::path& folder);

}  // namespace tremoline::tests
