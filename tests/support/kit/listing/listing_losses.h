#pragma once

// Differences a destination makes of its own way of recording, allowed only for the rows where the
// two listings show that way holds (a name that is the file's, a timeline of the destination's own
// photos), never for a section or field as a whole: a wrong file's name or a lost day still fails.

#include <optional>
#include <string>
#include <vector>

#include "kit/model/catalog_type.h"
#include "kit/reader/catalog_listing.h"
#include "support/kit/listing/same_content.h"

namespace tremoline::kit::testing {

/// The text of a field, none where the row has none or holds another kind of value.
std::optional<std::string> textOf(const ListingRow& row, const char* name);
/// The field's value in the text form, "null" where the row has no such field.
std::string valueOf(const ListingRow& row, const char* name);
/// Whether a listed value says something: not none, false, 0, an empty text or list.
bool holdsAValue(const std::string& text);
/// The match keys of the rows a reference field of the row names.
std::vector<std::string> referencedKeys(const CatalogListing& listing, const ListingRow& row, const std::string& field);
/// Whether a keyword path is `keyword` or lies below it.
bool isAtOrBelow(const std::string& path, const std::string& keyword);
/// The section's row of the match key, null where there is none.
const ListingRow* rowKeyed(const CatalogListing& listing, const std::string& section, const std::string& key);

/// Takes out of the second listing's "peopleShown" the names the first listing's row of the photo
/// has among its people (the leaves of their paths): a destination without person keywords keeps
/// a photo's people as the persons it shows, its loss of the people being one of its own.
void withPeopleKeptAsShown(const CatalogListing& expected, CatalogListing& actual);
/// A keyword the source lists as used that none of its photos or videos carries (nor anything below
/// it) may read back as unused.
std::vector<AllowedLoss> keywordsNoPhotoUses(const CatalogListing& expected, const CatalogListing& actual);
/// A master may be named otherwise where the destination names it by the file it holds or names
/// (with `baseName`, that file's name without its extension, as Lightroom does).
std::vector<AllowedLoss> mastersNamedByTheirFiles(const CatalogListing& expected, const CatalogListing& actual,
                                                  bool baseName);
/// A master's or video's original name may be shown apart from its name or not where both catalogs give it the
/// same name it was imported under (the original name, else the file's): a writer that names its copy
/// so keeps it as the name, one that stores the file under its own name keeps it apart.
std::vector<AllowedLoss> originalNamesKept(const CatalogListing& expected, const CatalogListing& actual);
/// A keyword may read back as unused where none of the destination's photos and videos carries it
/// itself (a destination that counts only those).
std::vector<AllowedLoss> keywordsUsedWhereCarriedThemselves(const CatalogListing& expected,
                                                            const CatalogListing& actual, const char* reason);
/// A timeline may differ only where the destination's counts every dated photo and video it holds,
/// day by day (see the definition for the units of each kind); a destination without one loses it.
std::vector<AllowedLoss> timelineOfItsOwnPhotos(const CatalogType& destination, const CatalogListing& actual);

/// A photo's or video's name may read back otherwise where it says nothing of its own: none or
/// "Untitled", its file's name with or without extension, or its title (a destination that names
/// photos by their files and titles).
std::vector<AllowedLoss> namesOfTheirFilesOrTitles(const CatalogListing& expected, const std::string& reason);
/// The above as a destination of the kind records its masters' names, its keywords' use and its
/// timeline: Lightroom names a master by its file's base name and, as a tree, counts only the
/// keywords a photo carries itself; Capture One lists every keyword as used.
ListingLosses ownRecordingsOf(const CatalogType& destination);

}  // namespace tremoline::kit::testing
