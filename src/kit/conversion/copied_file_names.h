#pragma once

// The names copies get in a destination: a master keeps its own name, a preview its format's
// extension.

#include <string>

#include "kit/metadata/file_types.h"

namespace tremoline::kit {

/// The name a copied master or video gets: the source's own file name, made safe as one path
/// component, keeping its extension; the extension of the file on disk ("1EB2B765-….jpeg") is
/// added only when the name has no image or video extension of its own.
std::string copiedFileName(const std::string& originalName, const std::string& filePath);

/// The name a preview's copy gets: `name` made safe, without an image extension of its own ("IMG_1.cr2"
/// is not the preview's format), then the options' `suffix` (trailing blanks dropped), followed by the
/// extension of the preview file, else that of `type`.
std::string previewFileName(const std::string& name, const std::string& previewPath, ImageType type,
                            const std::string& suffix = {});

}  // namespace tremoline::kit
