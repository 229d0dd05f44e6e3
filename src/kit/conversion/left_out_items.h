#pragma once

// What every writer does the same way with an item it leaves out of its destination: a line of the
// report names it (or says for the whole run why), and the report lists no loss of it.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kit/conversion/catalog_creator_result.h"
#include "kit/model/catalog_definitions.h"

namespace tremoline::kit {

class ConversionCoordinator;

/// Leaves the master or video `uuid` out of the run with the issue naming it: not converted, it
/// loses nothing in the report.
void leaveOut(ConversionCoordinator& coordinator, CatalogCreatorResult& result, const std::string& uuid,
              CatalogCreatorIssueSubCategory subCategory, CatalogObjectProxy item,
              CatalogCreatorIssueCategory category = CatalogCreatorIssueCategory::catalogContent);

/// Leaves out the run's videos, as the options chose, all but those `converted` takes all the same
/// (a Live Photo's motion, which comes with its still): none of them loses anything in the report,
/// and one line says how many were left out.
void leaveVideosOut(ConversionCoordinator& coordinator, CatalogCreatorResult& result,
                    const std::function<bool(const VideoMasterDefinition&)>& converted = {});

/// A Live Photo's motion whose still does not arrive arrives as a video of its own: the source's counts
/// held it with its still, so it is counted as a video here (with its versions where the writer counts
/// them), and a line names it.
void countMotionOnItsOwn(ConversionCoordinator& coordinator, CatalogCreatorResult& result,
                         const VideoMasterDefinition& video, CatalogObjectProxy motion, bool countsVersions = true);

/// The registry's masters and versions the run left out, by rank (each empty when there is none): a
/// master the writer left out, a version whose own rows failed, and a master none of whose versions
/// arrived.
std::pair<std::vector<char>, std::vector<char>> droppedRanks(const ConversionCoordinator& coordinator);

}  // namespace tremoline::kit
