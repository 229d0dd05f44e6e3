#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tremoline::kit {

class MasterDefinition;
class VersionDefinition;

/// Whether a version name is the placeholder a reader gives a version that has none: "Untitled", or
/// the kit's localised text for it. A writer that takes a version's name for a title leaves it out.
bool isUntitledVersionName(std::string_view name);

/// Whether a photo's master version has a name of its own: one that is not the placeholder, nor its
/// file's name with or without extension, nor `title` (the title the destination gives the photo,
/// which may be its file's where the catalog has none). The file's name is the master's original
/// one where it has one (Photos stores a file under its uuid), else its path's.
bool hasNameOfItsOwn(const VersionDefinition& version, const MasterDefinition* master,
                     const std::optional<std::string>& title);

/// The same test for any version, the master version or not.
bool hasNameApartFromFileAndTitle(const VersionDefinition& version, const MasterDefinition* master,
                                  const std::optional<std::string>& title);

/// Whether a photo's master version has a name of its own beside a `title` that is another.
bool hasNameOfItsOwnBesideTitle(const VersionDefinition& version, const MasterDefinition* master,
                                const std::optional<std::string>& title);

}  // namespace tremoline::kit
