/*
 * Decides whether a version's name says something that the placeholder, the file name and the
 * title do not. hasNameApartFromFileAndTitle does the comparing; the other two tests narrow it,
 * first to the master version, then to photos with a non-empty title.
 */
#include "kit/model/untitled_version_name.h"

#include <filesystem>

#include "kit/model/catalog_definitions.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {

bool isUntitledVersionName(std::string_view name) {
  return name == "Untitled" || name == localizedString("Base.Untitled.versionName", "Untitled");
}

bool hasNameOfItsOwn(const VersionDefinition& version, const MasterDefinition* master,
                     const std::optional<std::string>& title) {
  return version.isMasterVersion() && hasNameApartFromFileAndTitle(version, master, title);
}

bool hasNameApartFromFileAndTitle(const VersionDefinition& version, const MasterDefinition* master,
                                  const std::optional<std::string>& title) {
  const auto name = version.versionName();
  if (!name || name->empty() || isUntitledVersionName(*name)) return false;
  if (title && *title == *name) return false;
  auto fileName = master ? master->originalFileName() : std::nullopt;
  // Covers a null `master` as well as an absent or empty original name.
  if (!fileName || fileName->empty()) fileName = version.masterPath();
  // With no file name from either source, the name counts as its own.
  if (fileName) {
    const std::filesystem::path file(*fileName);
    // stem() drops the last extension only: for "a.b.jpg" the names "a.b.jpg" and "a.b" are
    // refused, "a" is not.
    if (*name == file.filename().string() || *name == file.stem().string()) return false;
  }
  return true;
}

bool hasNameOfItsOwnBesideTitle(const VersionDefinition& version, const MasterDefinition* master,
                                const std::optional<std::string>& title) {
  return title && !title->empty() && hasNameOfItsOwn(version, master, title);
}

}  // namespace tremoline::kit
