#include "kit/luminar/creator/luminar_task_context.h"

#include <filesystem>

#include "kit/luminar/creator/luminar_catalog_creator_options.h"

namespace tremoline::kit {

std::string LuminarTaskContext::description() const {
  return "LuminarTaskContext with catalogRootPath='" + catalogRootPath + "', history path='" +
         (std::filesystem::path(catalogRootPath) / HISTORY_FOLDER_NAME).string() + "'";
}

}  // namespace tremoline::kit
