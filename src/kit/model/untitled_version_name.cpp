#include "kit/model/untitled_version_name.h"

#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {

bool isUntitledVersionName(std::string_view name) {
  return name == "Untitled" || name == localizedString("Base.Untitled.versionName", "Untitled");
}

}  // namespace tremoline::kit
