/*
 * Counts the albums, smart albums, folders and projects of a reader for a summary. Each kind is
 * asked for as a capability first, and its count runs on its own, so a failure in one is logged
 * and the others still go ahead.
 */
#include "app/organisation_counts.h"

#include <exception>

#include "kit/reader/catalog_helper.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::app {
namespace {

// `count` is passed as a callable so that the reader is queried inside the try; a number worked
// out by the caller would throw before this function began.
template <typename Count>
std::int64_t counted(const char* what, Count count) {
  try {
    return static_cast<std::int64_t>(count());
  } catch (const std::exception& e) {
    // A summary never fails a run: the count is told as missing in the log.
    kit::KespCatalogKitModule::log(platform::LogLevel::warning,
                                   [&] { return std::string("cannot count the ") + what + ": " + e.what(); });
    return 0;
  }
}

}  // namespace

// A kind the reader does not offer keeps its initial value and logs nothing, unlike a failed
// count, which is logged and set to 0.
OrganisationCounts organisationCounts(kit::CatalogHelper& reader) {
  OrganisationCounts counts;
  if (auto* albums = kit::capability<kit::HasAlbums>(&reader)) {
    counts.albums = counted("albums", [&] { return albums->albumIds().size(); });
  }
  if (auto* smart = kit::capability<kit::HasSmartAlbums>(&reader)) {
    counts.smartAlbums = counted("smart albums", [&] { return smart->smartAlbums().size(); });
  }
  if (auto* folders = kit::capability<kit::HasOrganizationFolders>(&reader)) {
    counts.folders = counted("folders", [&] { return folders->folderIds().size(); });
  }
  if (auto* projects = kit::capability<kit::HasProjects>(&reader)) {
    counts.projects = counted("projects", [&] { return projects->projectIds().size(); });
  }
  return counts;
}

}  // namespace tremoline::app
