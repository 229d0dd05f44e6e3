/*
 * Joins the version line, the commit and one "name version" line per library, each ended by a
 * newline.
 */
#include "cli/version_text.h"

#include "app/app_info.h"
#include "kit/support/library_versions.h"
#include "tremoline_commit.h"

namespace tremoline::cli {

std::string fullVersionText() {
  std::string text = app::versionText() + "\ncommit " + TREMOLINE_COMMIT + "\n";
  for (const auto& [library, version] : kit::libraryVersions()) text += library + " " + version + "\n";
  return text;
}

}  // namespace tremoline::cli
