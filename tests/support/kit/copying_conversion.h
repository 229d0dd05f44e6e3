#pragma once

// A Lightroom catalog converted into each writer with its referenced files copied and its videos
// taken: the report tests' one way into every destination.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/conversion/catalog_creator_result.h"
#include "kit/conversion/folder_layout_type.h"
#include "kit/reader/catalog_helper.h"

namespace tremoline::kit::testing {

/// `destination`: "Lightroom", "Capture One", a Luminar generation's display name, "Photos" or
/// "Folder tree"; `takeVideos` false: the options leave the videos out. The run is expected to
/// succeed; none when it did not end with a result.
std::optional<CatalogCreatorResult> copyingConversion(const std::string& destination,
                                                      const std::string& lightroomCatalog,
                                                      const std::filesystem::path& out, bool takeVideos = true);
/// What a copying run is asked besides copying: `takeVideos` false leaves the videos out; `layout`
/// lays the copies out (none: each writer's own, and years and months in a folder tree).
struct CopyingRun {
  bool takeVideos = true;
  std::optional<FolderLayoutType> layout;
  /// Luminar: the copies' folders become its reference folders.
  bool referenceFolders = false;
};
/// The same from any reader.
std::optional<CatalogCreatorResult> copyingConversion(const std::string& destination,
                                                      const std::shared_ptr<CatalogHelper>& reader,
                                                      const std::filesystem::path& out, const CopyingRun& run = {});
/// The loss lines naming the item `name` (alone or with what of it is lost), as "item: details".
std::vector<std::string> lossLinesNaming(const CatalogCreatorResult& result, const std::string& name);

}  // namespace tremoline::kit::testing
