#include "kit/reader/reading_losses.h"

#include <filesystem>

namespace tremoline::kit {

HasReadingLosses::Loss unreadFolderLoss(const std::string& path, const std::string& why) {
  return {HasReadingLosses::Loss::Kind::leftOut, CatalogObjectProxy::Case::folder,
          std::filesystem::path(path).filename().string(),
          "The folder could not be read (" + why + "): what it holds is not converted (" + path + ")"};
}

}  // namespace tremoline::kit
