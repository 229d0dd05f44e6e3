#pragma once

// Compares what two readers hand to writers, through the kit's listing: rows are paired by their
// match keys (paths and names, never identifiers), references are compared as the match keys of
// the rows they name, and every field of every paired row is compared.

#include <functional>
#include <string>
#include <vector>

#include "kit/reader/catalog_helper.h"
#include "kit/reader/catalog_listing.h"

namespace tremoline::kit::testing {

/// A difference a conversion is allowed to make, with the reason. An empty field allows rows of the
/// section to be missing from or added to the second listing; "*" allows any field of the section,
/// "curves.*" any field of that group. A row prefix limits the allowance to rows whose match key
/// starts with it; a row that begins with "*" to those whose key ends with the rest ("*|master"),
/// one that begins with "=" to the key itself, and one that begins with "~" to the keys the rest
/// matches whole as a regular expression ("~Masters(/[0-9]{4})?").
struct AllowedLoss {
  std::string section;
  std::string field;
  std::string reason;
  /// A prefix of the row's match key; "*" before a suffix, "=" before the whole key, "~" before a
  /// pattern of the whole key.
  std::string row = {};
  /// Only where the first listing has no such field or row, or no value in the field: something
  /// the destination adds.
  bool onlyAdded = false;
  /// Only where the first listing's value reads so ("null", "\"\""): a destination that records a
  /// value where the source has none.
  std::string expected = {};
  /// Only where the first listing has the row or a value in the field: something the destination
  /// lost. A capability's loss is so, or a row the destination adds would pass as the source's.
  bool onlyLost = false;
  /// Only where the second listing's value reads so ("null"): a value the destination cannot hold.
  std::string actual = {};
};

struct ContentDifference {
  std::string section;
  /// The row's match key.
  std::string row;
  /// Empty when the whole row is missing or added.
  std::string field;
  std::string expected;
  std::string actual;
  /// The first listing has no such field or row, or no value in the field: the second adds it.
  bool added = false;

  /// "versions /Photos/IMG_1.jpg|master rating: 3 -> null".
  std::string text() const;
};

/// The default sections of the reader's listing, each version's row with a field "preview": true
/// where the reader hands on a rendered preview of it, null where it has none. Every writer renders
/// or re-encodes a preview at sizes of its own, so bytes, sizes and grades are not what a
/// destination keeps; that the version has one is.
CatalogListing catalogListingWithPreviews(const CatalogHelperPtr& reader);

/// Every difference between the listings, section by section in the first listing's order. Within
/// an adjustment group ("light.exposure") an absent value and a neutral one (0, false, "") are the
/// same edit. A black-and-white mix is compared as it is listed (the listing names one of untouched
/// channels so, in every model of channels). A face
/// is compared on its photo's master ("image") in the image as shown, whether a catalog keeps it on the
/// master or on each version, to single-float precision.
std::vector<ContentDifference> listingDifferences(const CatalogListing& expected, const CatalogListing& actual);

/// The differences no allowed loss covers.
std::vector<ContentDifference> unexpectedDifferences(const std::vector<ContentDifference>& differences,
                                                     const std::vector<AllowedLoss>& allowedLosses);

/// Rewrites a row's match key (and every reference to the row) before rows are paired: a tree
/// written from a catalog holds its photos at other paths.
using MatchKeyRewrite = std::function<std::string(const std::string& section, const std::string& matchKey)>;
/// Paths by their file names: "/a/2019/IMG_1.jpg|master" becomes "IMG_1.jpg|master"; names of albums,
/// keywords and folders stay as they are.
std::string fileNameMatchKey(const std::string& section, const std::string& matchKey);
/// Each file of a library that keeps its files under other names (Photos' uuids) by the name it
/// was imported under, a stack by its members' such names; other paths by their file names.
MatchKeyRewrite originalFileNames(const CatalogHelperPtr& library);
/// The listing with every match key rewritten.
CatalogListing rewrittenMatchKeys(CatalogListing listing, const MatchKeyRewrite& rewrite);
/// Masters and videos whose rewritten keys coincide (two files of one name in different folders)
/// get "#2", "#3" ... in the order of their dates, sizes and then all else they hold (never their
/// identifiers), so the same photos pair in both listings and in every run; a version's key follows
/// its master's.
CatalogListing withDistinctMatchKeys(CatalogListing listing);
/// What a row holds, as text that orders rows alike in every run: its date and picture first, then
/// its other fields by name (references as the match keys of the rows they name), no identifiers.
std::string contentOrder(const CatalogListing& listing, const ListingRow& row);

/// Allowed losses made from both listings (their keys rewritten), for what holds only where the
/// listings show it does (`mastersNamedByTheirFiles`, `timelineOfItsOwnPhotos` ...).
using ListingLosses = std::function<std::vector<AllowedLoss>(const CatalogListing& expected, const CatalogListing& actual)>;

/// Lists both readers and adds a test failure for each difference no allowed loss covers (nor one
/// `listingLosses` makes); the allowed ones are printed with their reasons. A master's or video's file
/// the second holds must be the first's byte for byte, and its size may differ only as
/// `sizesOfTheFilesHeld` allows: the allowed losses do not decide sizes.
void expectSameContent(const CatalogHelperPtr& expected, const CatalogHelperPtr& actual,
                       const std::vector<AllowedLoss>& allowedLosses, const MatchKeyRewrite& rewrite = {},
                       const ListingLosses& listingLosses = {});

}  // namespace tremoline::kit::testing
