#pragma once

// What each destination can hold of a conversion. The run's report takes its loss lines from this
// table and the fidelity tests their allowed differences, so neither can drift from what the
// writers do.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/model/catalog_labels.h"
#include "kit/model/catalog_type.h"

namespace tremoline::kit {

class CatalogCreatorOptions;
class CatalogCreatorResult;
class ConversionCoordinator;
class VersionDefinition;
class VideoVersionDefinition;

/// The parts of a conversion a destination may be unable to hold.
enum class DestinationFeature {
  developSettings,
  untranslatedAdjustments,
  catalogMetadata,
  extraVersions,
  albums,
  albumOrder,
  albumSets,
  smartAlbums,
  stacks,
  faces,
  faceScores,
  peopleWithoutPhotos,
  peopleShown,
  keywords,
  keywordHierarchy,
  keywordSynonyms,
  keywordSpellings,
  uncarriedKeywords,
  favourites,
  pickFlags,
  colorLabels,
  starRatings,
  titlesAndCaptions,
  creatorAndCopyright,
  tabsInTexts,
  controlCharactersInTexts,
  positions,
  timeOffsets,
  timeZoneNames,
  videos,
  videoDurations,
  videoCopies,
  videoEdits,
  captureTimes,
  altitudes,
  flashModes,
  keywordExportFlags,
  developTools,
  projects,
  brightness,
  pairedJpegs,
  previews,
};
/// "Develop settings", "Albums" ... as the README's table names them.
std::string displayName(DestinationFeature feature);
/// Every feature, in the README's order.
const std::vector<DestinationFeature>& allDestinationFeatures();

/// The items a run's report lists a loss under, for a difference a field of the listing shows.
enum class LossScope {
  /// The row's own item: a photo, master or video by its file name, an album or folder by its name,
  /// a keyword by its path, a person by name, a stack by its photos, a face by its photo.
  item,
  /// The people a face, a person keyword or a version's people names: the report lists people, not
  /// the photos that show them.
  person,
  /// The keywords a version's keywords or people names: the report lists the keywords.
  keyword,
  /// The photos that carry a keyword: the report lists the photos whose keywords change.
  version,
  /// The library as a whole, said once: only for what belongs to no photo, album or person.
  library,
};

/// A field or section of the catalog listing ("versions" / "faces"); an empty field stands for the
/// section's whole rows, "light.*" for a group, and `row` limits it to match keys starting so.
struct LossField {
  std::string section;
  std::string field;
  std::string row = {};
  /// The destination adds such rows (a copy that becomes a photo of its own) rather than losing them.
  /// Otherwise the entry is about rows and values the source has: what a writer adds of its own is
  /// no loss of the source's.
  bool onlyAdded = false;
  LossScope scope = LossScope::item;
};

/// What of one version a loss takes: "" the version as a whole, else what of it ("clarity 30");
/// none where the version keeps it.
using VersionLossTest = std::function<std::optional<std::string>(const VersionDefinition&)>;
/// The items of one master a loss takes, where its versions decide it together (an image's one
/// time): given the master's uuid and its versions in the registry's order, all held at once.
using MasterLossTest = std::function<std::vector<CatalogObjectProxy>(
    const std::string& masterUuid, const std::vector<std::shared_ptr<VersionDefinition>>&)>;

/// One thing a destination cannot hold.
struct DestinationLoss {
  DestinationFeature feature;
  /// What is not kept, in the report's words: "Develop settings of edited versions".
  std::string what;
  /// Why: "the folder writer writes no develop settings into sidecars yet".
  std::string reason;
  /// Where the loss shows when the written catalog is read back.
  std::vector<LossField> fields;
  /// The versions it concerns where the destination keeps the feature but for some values (five
  /// of the colour labels, most develop settings); none: every version the feature's test finds.
  std::function<bool(const VersionDefinition&)> concerns = {};
  /// The destination keeps the feature, only not all of it: the README says "partly".
  bool partly = false;
  /// The items of a run the loss concerns, where the feature's own test is not this destination's;
  /// an item's name may say what of it is lost.
  std::function<std::vector<CatalogObjectProxy>(const ConversionCoordinator&)> itemsOf = {};
  /// The versions it concerns, where the feature's own test is not this destination's: made once
  /// for the run (empty where no version can have the loss), the test runs in the list's one pass
  /// over the versions, which tests each version against every loss in turn, so that what the tests
  /// make of a version (its metadata, its edits) is made once. `itemsOf` then gives the items that
  /// follow the versions' (the videos').
  std::function<VersionLossTest(const ConversionCoordinator&)> ofVersions = {};
  /// The videos it concerns, beside the versions `concerns` finds, where the destination keeps a
  /// video's texts as it keeps a photo's.
  std::function<bool(const VideoVersionDefinition&)> concernsVideos = {};
  /// The masters it concerns, where a master's versions decide it together: made once for the run,
  /// the test runs while the writer holds the master's versions, and its items are handed on in
  /// the order of the masters' uuids.
  std::function<MasterLossTest(const ConversionCoordinator&)> ofMasters = {};

  /// "<what> — <reason>": the report's loss line.
  std::string text() const;
};

/// The row of one destination kind and generation.
struct DestinationCapabilities {
  CatalogType destination;
  /// The writer's generation where generations differ ("v20" for Capture One 20); empty otherwise.
  std::string generation;
  /// "Capture One 20", "Folder tree (XMP)".
  std::string name;
  std::vector<DestinationLoss> losses;

  /// Whether the row loses none of the feature, or only some of its values (`partly`).
  bool keeps(DestinationFeature feature) const;
  /// The loss of the feature, if the destination does not keep it.
  const DestinationLoss* loss(DestinationFeature feature) const;

  /// Every row, in the README's order.
  static const std::vector<DestinationCapabilities>& all();
  /// The row of a destination kind and generation; for an unknown generation the kind's newest.
  /// None for a kind that is never a destination.
  static const DestinationCapabilities* of(const CatalogType& destination, const std::string& generation = {});
  /// The row of a writer's options (their kind and, for Capture One, the catalog generation).
  static const DestinationCapabilities* of(const CatalogCreatorOptions& options);
};

/// The items of a prepared conversion the destination cannot hold, one list per loss of the row.
struct DestinationLossItems {
  const DestinationLoss* loss = nullptr;
  /// The items concerned (versions, albums, people, videos ...), by their display names.
  std::vector<CatalogObjectProxy> items;
};
/// Looks through what the coordinator read (its photos and videos, and the reader's albums, stacks
/// and faces) for items whose value the row's destination cannot hold.
std::vector<DestinationLossItems> destinationLossItems(const ConversionCoordinator& coordinator,
                                                       const DestinationCapabilities& capabilities);
/// Hands each item `destinationLossItems` finds to `sink` as it is found, loss by loss in the row's
/// order, so that the items of a large catalog are not all held at once. Once the coordinator is
/// cancelled it stops where it is: what it handed on is then a part of the list.
using DestinationLossSink = std::function<void(const DestinationLoss& loss, CatalogObjectProxy&& item)>;
void forEachDestinationLossItem(const ConversionCoordinator& coordinator, const DestinationCapabilities& capabilities,
                                const DestinationLossSink& sink);
/// The items `forEachDestinationLossItem` hands on, found in two steps where the writer holds its
/// photos a part at a time: the tests of the versions' own values can then run while the writer
/// holds each version (`testVersionsOf`), the other items being made before the export
/// (`testWhileWriting`); `forEachItem` tests the versions left and hands every item on in the row's
/// order. The coordinator tests the versions of the masters it lets go before the reader lets go
/// of what they read.
class DestinationLossList {
 public:
  DestinationLossList(const ConversionCoordinator& coordinator, const DestinationCapabilities& capabilities);
  ~DestinationLossList();
  DestinationLossList(const DestinationLossList&) = delete;
  DestinationLossList& operator=(const DestinationLossList&) = delete;

  /// Makes every item that is not a version's now, while the coordinator still knows every photo,
  /// so that the versions can be tested as they are written.
  void testWhileWriting();
  /// Tests the run's versions of these masters not tested yet (after `testWhileWriting` only),
  /// while the reader holds what they read. Callers on several threads test distinct masters. A
  /// test that fails stops the tests; `forEachItem` throws its error.
  void testVersionsOf(const std::vector<std::string>& masterUuids);
  /// Tests the versions of these masters that the run never held (a writer that skips a master
  /// registers none of its versions), as the reader gives them while it still holds their part.
  /// Only on the thread that lets them go, while no other test runs.
  void testUnheldVersionsOf(const std::vector<std::string>& masterUuids);
  /// Tests the versions not tested yet, then hands every item to `sink`, loss by loss.
  void forEachItem(const DestinationLossSink& sink);

 private:
  struct State;
  std::unique_ptr<State> state_;
};
/// Adds one loss issue per loss with items: the table's loss text, each item as an object.
void addDestinationLosses(CatalogCreatorResult& result, const std::vector<DestinationLossItems>& losses);
/// The same issues, found and added item by item.
void addDestinationLosses(CatalogCreatorResult& result, const ConversionCoordinator& coordinator,
                          const DestinationCapabilities& capabilities);
/// The same issues, from a list whose versions were tested as they were written.
void addDestinationLosses(CatalogCreatorResult& result, DestinationLossList& list);

/// The Markdown table of the README's section "What each destination keeps".
std::string destinationCapabilitiesMarkdown();

/// A version as the report names it: its master's file name, and its own name when it is not the
/// master's version; `what`, when given, follows after ": ".
CatalogObjectProxy versionIssueItem(const VersionDefinition& version, const ConversionCoordinator& coordinator,
                                    const std::string& what = {});

/// One edits issue per version and line of `texts` for the model members it went without
/// (`byVersion`, by version identifier). A version the coordinator forgot once written is named
/// by `forgottenName` where that knows it.
void addVersionModelShortfallIssues(
    CatalogCreatorResult& result, const std::map<std::string, std::set<std::string>>& byVersion,
    const ConversionCoordinator& coordinator,
    const std::function<std::vector<std::string>(const std::set<std::string>&)>& texts,
    const std::function<std::optional<std::string>(const std::string& versionUuid)>& forgottenName = {});
/// The same for one version, for a writer that hands its shortfalls over one at a time.
void addVersionModelShortfallIssue(
    CatalogCreatorResult& result, const std::string& uuid, const std::set<std::string>& members,
    const ConversionCoordinator& coordinator,
    const std::function<std::vector<std::string>(const std::set<std::string>&)>& texts,
    const std::function<std::optional<std::string>(const std::string& versionUuid)>& forgottenName = {});

}  // namespace tremoline::kit
