#pragma once

// The tests by which the capability table finds the items of a run a destination loses.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "kit/conversion/destination_capabilities.h"
#include "kit/metadata/exif.h"

namespace tremoline::kit {

class CatalogHelper;
class HasKeywords;
class MetaContainer;
class ConversionCoordinator;
class PhotoDefinition;
class SmartAlbumDefinition;
class VersionDefinition;

namespace loss_items {

bool isEdited(const VersionDefinition& version);
bool hasTimeZone(const VersionDefinition& version);
// A version as the report names it, with what of it is lost after ": " where given.
CatalogObjectProxy versionItem(const VersionDefinition& version, const ConversionCoordinator& coordinator,
                               const std::string& what = {});
// "a, b, c".
std::string joinedWords(const std::vector<std::string>& words);
// The EXIF values of a version as the writers see them.
std::optional<EXIF> exifOf(const VersionDefinition& version);
// The EXIF values of a master's file itself, none when it is not at hand; shared by the versions of
// one master tested one after another within a pass.
std::optional<EXIF> exifOfMastersFile(const ConversionCoordinator& coordinator, const std::string& masterUuid);
// The metadata container of a version's catalog values without keywords, shared by the tests of
// one version within a pass.
std::shared_ptr<const MetaContainer> plainContainerOf(const PhotoDefinition& version);

std::vector<CatalogObjectProxy> keywordsNoKeptItemCarries(const ConversionCoordinator& coordinator, bool copiesCarry,
                                                          bool videosCarry);
/// The keywords whose names, or their parents' names, hold any of the characters, by their paths.
std::vector<CatalogObjectProxy> keywordsNamedWithAnyOf(const ConversionCoordinator& coordinator,
                                                       std::string_view characters);
/// The items of an organisation the reader keeps (albums, projects, people...) for a feature.
std::vector<CatalogObjectProxy> organizableItems(DestinationFeature feature, CatalogHelper& reader);
/// The people a reader knows only as person keywords of its photos, by name.
std::vector<CatalogObjectProxy> personKeywords(const ConversionCoordinator& coordinator);
/// Adds the person keywords no photo carries, by name, to `items`; those whose uuids a face region
/// names are shown all the same.
void addUncarriedPersonKeywords(std::vector<CatalogObjectProxy>& items, const ConversionCoordinator& coordinator,
                                const std::set<std::string>& shownKeywordUuids = {});
/// The people a folder tree loses, and the photos with regions nobody is named for.
std::vector<CatalogObjectProxy> folderTreeFaceItems(const ConversionCoordinator& coordinator);
/// The photos with face regions nobody is named for, by their files.
std::vector<CatalogObjectProxy> unnamedFaceItems(const ConversionCoordinator& coordinator);
/// The videos with face regions, by their files.
std::vector<CatalogObjectProxy> videoFaceItems(const ConversionCoordinator& coordinator);
/// The people of the reader that no photo names, by a face or a person keyword.
std::vector<CatalogObjectProxy> peopleWithoutPhotos(const ConversionCoordinator& coordinator);
/// The keywords with synonyms, by their paths (for a destination whose loss of export flags is a
/// loss of its own).
std::vector<CatalogObjectProxy> keywordsWithSynonyms(const ConversionCoordinator& coordinator);
/// Whether a text Lightroom keeps only in its stored XMP (a title, headline, place, job identifier,
/// instructions, source or usage terms) of a photo's or a video's version holds a tab.
bool holdsTabInLightroomXmpText(const PhotoDefinition& version);
/// Whether such a text holds a control character XML cannot hold (any below U+0020 but tab, line
/// feed and carriage return).
bool holdsControlCharacterInLightroomXmpText(const PhotoDefinition& version);
/// Whether any text an XMP sidecar carries of a photo's or a video's version holds such a character.
bool holdsControlCharacterInSidecarText(const PhotoDefinition& version);
/// Whether the IPTC record the writers take of a photo's or a video's version holds a copyright URL,
/// a copyright status its notice does not tell or an event (what the Capture One writer gives no
/// column).
bool holdsIptcBeyondCaptureOneColumns(const PhotoDefinition& version);
/// An IPTC date created that is not the capture's own value (or a version without a capture time):
/// the listing's own date, which a writer that records the capture as it loses.
bool hasDateCreatedApartFromCapture(const VersionDefinition& version);
/// Such a date with a time of day (not a day alone at local midnight), which a writer that keeps the
/// day alone loses.
bool hasDateCreatedTimeApartFromCapture(const VersionDefinition& version);
/// Whether that record holds a credit line, categories, genres, scenes, subject codes, a part of
/// the creator's contact info, the creator's job title, caption writers, a copyright URL or such a
/// status, or an event (what the Photos writer gives no column).
bool holdsIptcBeyondPhotosColumns(const PhotoDefinition& version);
/// Whether that record names persons shown that none of the version's person keywords (as the
/// reader gives them) names: those a destination keeping people as keywords alone loses.
bool holdsPeopleShownBesideKeywords(const PhotoDefinition& version, HasKeywords* keywords);
/// The title the writers give a version: its catalog's, else its metadata container's.
std::optional<std::string> writtenTitle(const VersionDefinition& version);
VersionLossTest ownNameTest(const ConversionCoordinator& coordinator, bool besideTitle, bool firstVersionIsThePhoto);
/// The videos with a name of their own: neither their file's, with or without extension, nor their title.
std::vector<CatalogObjectProxy> ownVideoNameItems(const ConversionCoordinator& coordinator);
/// The videos a catalog turns by a quarter or a half.
std::vector<CatalogObjectProxy> turnedVideoItems(const ConversionCoordinator& coordinator);

/// The photo versions the reader keeps a preview of whose files are not at hand.
VersionLossTest previewsWithoutFileTest(const ConversionCoordinator& coordinator);

VersionLossTest captureOneDevelopTest(const ConversionCoordinator& coordinator);
/// The edits of a version Photos has no tool for ("clarity 30, HSL").
VersionLossTest photosDevelopTest(const ConversionCoordinator& coordinator);
/// The edits the Lightroom writer has no setting for, with what each version loses;
/// `colorGrading` false for the generations with split toning only.
std::function<VersionLossTest(const ConversionCoordinator&)> lightroomDevelopTest(bool colorGrading);
std::vector<CatalogObjectProxy> captureOneLabelItems(const ConversionCoordinator& coordinator);
/// The versions and videos labelled in a colour Lightroom does not show (orange, grey, pink, cyan,
/// brown), each with its label.
std::vector<CatalogObjectProxy> lightroomLabelItems(const ConversionCoordinator& coordinator);
VersionLossTest captureOneOffsetTest(const ConversionCoordinator& coordinator);
std::vector<CatalogObjectProxy> captureOneVideoOffsetItems(const ConversionCoordinator& coordinator);
/// The versions of videos beyond each video's own.
std::vector<CatalogObjectProxy> videoCopyItems(const ConversionCoordinator& coordinator);
/// The versions and masters whose times Capture One's one time per image does not keep.
MasterLossTest captureOneTimeTest(const ConversionCoordinator& coordinator);
/// The masters dated apart from every version of theirs, whose images show the versions' times.
MasterLossTest luminarMasterTimeTest(const ConversionCoordinator& coordinator);
/// The versions, and the videos' versions, carrying a keyword below others without all of its parents.
VersionLossTest captureOneParentKeywordsTest(const ConversionCoordinator& coordinator);
std::vector<CatalogObjectProxy> captureOneParentKeywordVideoItems(const ConversionCoordinator& coordinator);
/// The versions placed elsewhere than their master: Capture One keeps one position per image.
VersionLossTest captureOnePositionTest(const ConversionCoordinator& coordinator);
VersionLossTest captureOneCopyNameTest(const ConversionCoordinator& coordinator);
/// The copies of videos with a title apart from their name, by which Capture One names their variants.
std::vector<CatalogObjectProxy> captureOneVideoCopyNameItems(const ConversionCoordinator& coordinator);
std::vector<CatalogObjectProxy> captureOneAlbumItems(const ConversionCoordinator& coordinator);
/// The albums holding a Live Photo's motion without its still.
std::vector<CatalogObjectProxy> photosLiveMotionAlbumItems(const ConversionCoordinator& coordinator);
/// The albums whose members stand in an order the user gave, with more than one member to order.
std::vector<CatalogObjectProxy> customOrderAlbumItems(const ConversionCoordinator& coordinator);
std::vector<CatalogObjectProxy> captureOneStackItems(const ConversionCoordinator& coordinator);
/// The albums Luminar cannot hold in their folders, the projects it holds as albums, and the folders
/// it does not hold: only a folder that is an album or project of the source holding an album is one.
std::vector<CatalogObjectProxy> luminarAlbumPlaceItems(const ConversionCoordinator& coordinator);
/// The reader's smart albums the destination does not write: those `written` refuses, every one
/// without it.
std::vector<CatalogObjectProxy> smartAlbumItems(const ConversionCoordinator& coordinator,
                                                const std::function<bool(const SmartAlbumDefinition&)>& written);

}  // namespace loss_items
}  // namespace tremoline::kit
