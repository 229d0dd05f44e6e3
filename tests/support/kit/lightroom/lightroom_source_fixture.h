#pragma once

// A small Lightroom Classic catalog with real master files, as the source of conversions into a
// new Lightroom Classic catalog.

#include <filesystem>
#include <string>

namespace tremoline::kit::testing {

/// Builds below `folder`:
///   Photos/2019/IMG_1.jpg  master M1, virtual copy V1A; keywords Paris (under Places) and the person
///                          Alice; in the import session "Trip"
///   Photos/2019/IMG_2.CR2  raw master M2, in the import session "Trip"
///   Photos/2020/IMG_1.jpg  master M4: the same file name as M1 in another folder
///   keyword "ALICE" (ordinary, under Places) beside the person Alice; keywords TRIP and Trip, Rome
///   under Trip, on M4
///   collection set Trips holding the collection Paris (M1, V1A) and the smart collection "Four
///   stars and up"; top-level collection Best (M2)
///   a folder stack of M2 and M1; a face of Alice on M1
/// and returns the path of the catalog file.
std::string buildLightroomSourceCatalog(const std::filesystem::path& folder);

/// "Smart.lrcat" below `folder`, one photo rated 5, and smart collections as a user leaves them:
/// Lightroom's own "Colored Red" in its set "Smart Collections"; its "Five Stars", rule unchanged,
/// moved into the set "Trips" beside the user's "Four stars and up"; its "Past Month" moved to the
/// top. Returns the path of the catalog file.
std::string buildLightroomSmartCollectionsCatalog(const std::filesystem::path& folder);

/// "Places.lrcat" below `folder`: Photos/Trip Lisbon/IMG_1.jpg (M1, rated 5) and Photos/Home/IMG_2.jpg
/// (M2), and smart collections whose rules name where a photo lies: "Lisbon" (folder contains
/// "Lisbon"), "Not at home" (folder has none of "Home"), "First file" (file name contains "IMG_1"),
/// beside "Five" (rating at least 5). Returns the path of the catalog file.
std::string buildLightroomPlaceRulesCatalog(const std::filesystem::path& folder);

}  // namespace tremoline::kit::testing
