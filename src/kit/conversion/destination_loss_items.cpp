// Which items of a run lose what the destination cannot hold, for the report.

#include "kit/conversion/destination_loss_items.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "core/util/appended_texts.h"
#include "core/util/joined_text_pool.h"
#include "core/util/text_encoding.h"
#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/adjustments/lightroom_develop_losses.h"
#include "kit/adjustments/photo_development_adjustment.h"
#include "kit/adjustments/photos_develop_losses.h"
#include "kit/adjustments/secondary_adjustments.h"
#include "kit/conversion/catalog_creator.h"
#include "kit/conversion/catalog_creator_result.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/conversion/file_geometry.h"
#include "kit/conversion/held_version_lots.h"
#include "kit/conversion/left_out_items.h"
#include "kit/conversion/loss_item_names.h"
#include "kit/conversion/master_pairs.h"
#include "kit/metadata/meta_container.h"
#include "kit/metadata/meta_utilities.h"
#include "kit/metadata/metadata_sources.h"
#include "kit/metadata/xmp_metadata.h"
#include "kit/model/keywords.h"
#include "kit/model/untitled_version_name.h"
#include "kit/model/uuid_table.h"
#include "kit/reader/face_capabilities.h"
#include "kit/reader/keyword_capabilities.h"
#include "kit/reader/preview_capabilities.h"
#include "kit/sidecars/finder_file_metadata.h"
#include "platform/dispatch/allocator_arena.h"
#include "platform/dispatch/concurrent_iteration.h"

namespace tremoline::kit {

namespace fs = std::filesystem;

namespace loss_items {

using Feature = DestinationFeature;

std::string versionName(const VersionDefinition& version, const ConversionCoordinator& coordinator) {
  return lossItemName(version, coordinator);
}

bool isEdited(const VersionDefinition& version) {
  const auto stack = version.adjustments();
  if (!stack) return false;
  if (stack->hasNonDefaultDevelopment() || stack->hasNonDefaultGeometry() || stack->hasNonDefaultLocalCorrections() ||
      stack->hasNonSupportedAdjustments())
    return true;
  // A red-eye fix is an edit of its own, though the stack counts it with neither group.
  if (const auto redEye = stack->redEyeAdjustment(); redEye && redEye->hasValues()) return true;
  // A white balance set by hand is an edit too, though it is no change of the default development;
  // one as shot is none.
  const auto develop = stack->developAdjustment();
  return develop && !develop->color.wb.isAsShot();
}

// The last version whose EXIF values this thread made, while a pass that tests each version
// against several losses asks for them (`ExifOfLastVersion`): the tests of one version share them.
struct LastExif {
  bool active = false;
  const VersionDefinition* version = nullptr;
  std::optional<EXIF> exif;
  // The metadata container of the last version made one, without keywords, as several tests ask.
  const PhotoDefinition* containerOf = nullptr;
  std::shared_ptr<const MetaContainer> container;
  // The EXIF values of the last master's file read, as its versions are tested one after another.
  std::optional<std::string> fileOf;
  std::optional<EXIF> fileExif;
};
thread_local LastExif lastExif;

// Keeps the EXIF values of the version last tested on this thread for as long as it lives.
class ExifOfLastVersion {
 public:
  ExifOfLastVersion() { lastExif.active = true; }
  ~ExifOfLastVersion() { lastExif = LastExif{}; }
  ExifOfLastVersion(const ExifOfLastVersion&) = delete;
  ExifOfLastVersion& operator=(const ExifOfLastVersion&) = delete;
};

// The metadata container of a version's catalog values without keywords, shared by the tests of
// one version within a pass.
std::shared_ptr<const MetaContainer> plainContainerOf(const PhotoDefinition& version) {
  if (lastExif.active && lastExif.containerOf == &version) return lastExif.container;
  std::shared_ptr<const MetaContainer> container =
      MetaUtilities::makeMetaContainer(version, false, KeywordList{}, std::nullopt);
  if (lastExif.active) {
    lastExif.containerOf = &version;
    lastExif.container = container;
  }
  return container;
}

// The EXIF values of a version as the writers see them: a file's merged metadata, else the
// container made from the catalog's values.
std::optional<EXIF> exifOf(const VersionDefinition& version) {
  if (lastExif.active && lastExif.version == &version) return lastExif.exif;
  const auto metadata = version.metadata();
  std::optional<EXIF> exif;
  if (const auto* file = dynamic_cast<const FinderFileMetadata*>(metadata.get())) {
    exif = file->exif;
  } else if (const auto container = plainContainerOf(version)) {
    exif = container->exif;
  }
  if (lastExif.active) {
    lastExif.version = &version;
    lastExif.exif = exif;
  }
  return exif;
}

std::optional<EXIF> exifOfMastersFile(const ConversionCoordinator& coordinator, const std::string& masterUuid) {
  if (lastExif.active && lastExif.fileOf == masterUuid) return lastExif.fileExif;
  std::optional<EXIF> file;
  if (const auto master = coordinator.master(masterUuid))
    if (const auto path = master->masterPath()) {
      std::error_code error;
      if (fs::is_regular_file(*path, error)) {
        auto container = MetaContainer::withImagePath(*path);
        container->_load();
        file = container->exif;
      }
    }
  if (lastExif.active) {
    lastExif.fileOf = masterUuid;
    lastExif.fileExif = file;
  }
  return file;
}

// The run's photo versions, in its order.
std::vector<const VersionDefinition*> photoVersionsOf(const ConversionCoordinator& coordinator) {
  std::vector<const VersionDefinition*> versions;
  versions.reserve(coordinator.versionPhotoUuids().size());
  for (const auto& version : coordinator.versionPhotoUuids().values())
    if (version) versions.push_back(version.get());
  return versions;
}

// Runs `work(from, to)` over the indexes below `count`: the first alone, since readers build some of
// their look-up tables on first use, which only one thread may do; then the rest on every processor,
// a slice at a time (a test may build each version's metadata container, far slower than the rest
// of the listing).
// A stop of the run skips the slices not begun: at 400,000 versions the tests take half a minute.
void inSlices(const ConversionCoordinator& coordinator, std::size_t count,
              const std::function<void(std::size_t, std::size_t)>& work) {
  if (count == 0) return;
  work(0, 1);
  constexpr std::size_t kSlice = 256;
  std::vector<std::size_t> starts;
  for (std::size_t start = 1; start < count; start += kSlice) starts.push_back(start);
  platform::concurrentForEach(starts, [&](std::size_t start) {
    if (!coordinator.isCancelled()) work(start, std::min(start + kSlice, count));
  });
}

// An edit of the version that has no Photos operation: every tool beyond the geometry, the white
// balance, light, colour, the RGB curves, black and white, sharpening and noise reduction.
bool usesToolsPhotosLacks(const VersionDefinition& version) {
  const auto stack = version.adjustments();
  return stack && !photosDevelopLosses(*stack).empty();
}

// Exported with its parents and synonyms, as every application but Lightroom exports a keyword.
bool exportsAsTheDefault(const CatalogKeyword& keyword) {
  return keyword.includeOnExport && keyword.includeParents && keyword.includeSynonyms;
}

// A video's place as its catalog keeps it: a position or height, a headline, the IPTC place names.
bool holdsPlace(const VideoVersionDefinition& video) {
  const auto container = MetaUtilities::makeMetaContainer(video, false, std::nullopt, std::nullopt);
  if (!container) return false;
  if (container->exif && (container->exif->gps.signedLatitude() || container->exif->gps.altitude)) return true;
  if (!container->iptc) return false;
  const auto given = [](const std::optional<std::string>& text) { return text && !text->empty(); };
  const auto& image = container->iptc->image;
  return given(container->iptc->content.headline) || given(image.location) || given(image.city) ||
         given(image.stateProvince) || given(image.country) || given(image.countryIsoCode);
}

bool hasPosition(const VersionDefinition& version) {
  const auto exif = exifOf(version);
  return exif && exif->gps.signedLatitude().has_value();
}

// Whether the version's capture time names its zone. A Lightroom catalog keeps a capture time with
// its offset and never a zone's name, so its versions are told without building their metadata
// container (most of the time the whole listing of a large catalog took).
bool hasTimeZoneName(const VersionDefinition& version) {
  if (dynamic_cast<const LightroomMetadataSource*>(version.metadata().get())) return false;
  const auto exif = exifOf(version);
  return exif && exif->timezone.has_value();
}

bool hasTimeZone(const VersionDefinition& version) {
  if (version.captureDateOffset()) return true;
  return hasTimeZoneName(version);
}

// Whether a version holds a value of its catalog beyond its file: marks, texts, keywords, a place.
// The marks, texts and keywords a catalog holds of a photo or video beyond its file.
template <typename Item>
bool holdsCatalogValues(const Item& item, HasKeywords* keywords) {
  if (item.flagStatus() != PhotoStatusFlag::none || item.colorTag() != PhotoColorTag::clear) return true;
  if (const auto metadata = item.metadata()) {
    if (metadata->starRating().value_or(0) > 0 || !metadata->title().value_or("").empty() ||
        !metadata->caption().value_or("").empty() || !metadata->creator().value_or("").empty() ||
        !metadata->copyright().value_or("").empty())
      return true;
  }
  if (keywords) {
    const auto found = keywords->keywords(&item);
    if (found && !found->empty()) return true;
  }
  return false;
}

// Older Photos libraries and Luminar catalogs keep one mark that is the favourite and the pick at
// once. Where the destination keeps one of the two, the mark arrives there: only what it cannot
// carry (a reject, a pick its reader left without a favourite, or the reverse) is lost.
bool marksAreOne(const CatalogHelper& reader) {
  const auto kind = reader.getCatalogType().rawValue();
  return kind == CatalogType::photosLegacy().rawValue() || kind == CatalogType::luminar4().rawValue() ||
         kind == CatalogType::luminarAI().rawValue() || kind == CatalogType::luminarNeo().rawValue();
}

// Whether the destination keeps a field of a section ("versions" "flag"): no loss of its row lists
// it, whichever loss that is (a tree without sidecars loses the flag with the catalog's values).
bool keeps(const DestinationCapabilities& row, const std::string& section, const std::string& field) {
  return std::none_of(row.losses.begin(), row.losses.end(), [&](const DestinationLoss& loss) {
    return std::any_of(loss.fields.begin(), loss.fields.end(), [&](const LossField& lost) {
      return !lost.onlyAdded && lost.section == section && lost.field == field;
    });
  });
}

// The field that holds the other of the favourite and the pick.
const char* otherMark(Feature feature) { return feature == Feature::favourites ? "flag" : "favorite"; }

// What of a photo's or video's favourite and pick the destination loses. `otherKept` says whether it
// keeps the other of the two marks.
template <typename Item>
bool loses(Feature feature, const Item& item, bool oneMark, bool otherKept) {
  const auto metadata = item.metadata();
  const bool favourite = metadata && metadata->favorite().value_or(false);
  const bool picked = item.flagStatus() == PhotoStatusFlag::picked;
  const bool arrivesAsTheOther = oneMark && otherKept && favourite && picked;
  if (feature == Feature::favourites) return favourite && !arrivesAsTheOther;
  return item.flagStatus() != PhotoStatusFlag::none && !arrivesAsTheOther;
}

std::function<bool(const VersionDefinition&)> holdsCatalogMetadata(CatalogHelper& reader) {
  auto* keywords = capability<HasKeywords>(&reader);
  return [keywords](const VersionDefinition& v) {
    return holdsCatalogValues(v, keywords) || hasPosition(v) || hasTimeZone(v);
  };
}

// What of one version the feature asks about; none for features that are not a version's.
std::function<bool(const VersionDefinition&)> versionTest(Feature feature, CatalogHelper& reader,
                                                          const DestinationCapabilities& destination) {
  switch (feature) {
    case Feature::developSettings:
      return isEdited;
    case Feature::untranslatedAdjustments:
      return [](const VersionDefinition& v) {
        const auto stack = v.adjustments();
        return stack && stack->hasNonSupportedAdjustments();
      };
    case Feature::extraVersions:
      return [](const VersionDefinition& v) { return !v.isMasterVersion(); };
    case Feature::favourites:
    case Feature::pickFlags: {
      const bool oneMark = marksAreOne(reader);
      const bool otherKept = keeps(destination, "versions", otherMark(feature));
      return
          [feature, oneMark, otherKept](const VersionDefinition& v) { return loses(feature, v, oneMark, otherKept); };
    }
    case Feature::colorLabels:
      return [](const VersionDefinition& v) { return v.colorTag() != PhotoColorTag::clear; };
    case Feature::starRatings:
      return [](const VersionDefinition& v) {
        const auto metadata = v.metadata();
        return metadata && metadata->starRating().value_or(0) > 0;
      };
    case Feature::titlesAndCaptions:
      return [](const VersionDefinition& v) {
        const auto metadata = v.metadata();
        return metadata && (!metadata->title().value_or("").empty() || !metadata->caption().value_or("").empty());
      };
    case Feature::creatorAndCopyright:
      return [](const VersionDefinition& v) {
        const auto metadata = v.metadata();
        return metadata && (!metadata->creator().value_or("").empty() || !metadata->copyright().value_or("").empty());
      };
    case Feature::peopleShown: {
      auto* keywords = capability<HasKeywords>(&reader);
      return [keywords](const VersionDefinition& v) { return holdsPeopleShownBesideKeywords(v, keywords); };
    }
    case Feature::timeOffsets:
      return hasTimeZone;
    case Feature::timeZoneNames:
      return hasTimeZoneName;
    case Feature::catalogMetadata:
      return holdsCatalogMetadata(reader);
    case Feature::positions:
      return hasPosition;
    case Feature::developTools:
      return usesToolsPhotosLacks;
    case Feature::brightness:
      return [](const VersionDefinition& v) {
        const auto stack = v.adjustments();
        const auto develop = stack ? stack->developAdjustment() : std::nullopt;
        return develop && develop->light.brightness.value_or(0) != 0;
      };
    case Feature::altitudes:
      return [](const VersionDefinition& v) {
        const auto exif = exifOf(v);
        return exif && exif->gps.altitude.has_value();
      };
    case Feature::flashModes:
      // Whether it fired is kept; anything the code says beyond that is not.
      return [](const VersionDefinition& v) {
        const auto exif = exifOf(v);
        if (!exif) return false;
        const auto code = exif->flash.flashCode();
        return code != (exif->flash.exifFired ? 1 : 0);
      };
    case Feature::keywords: {
      auto* keywords = capability<HasKeywords>(&reader);
      if (!keywords) return {};
      return [keywords](const VersionDefinition& v) {
        const auto found = keywords->keywords(&v);
        return found && !found->empty();
      };
    }
    case Feature::keywordHierarchy: {
      auto* keywords = capability<HasKeywords>(&reader);
      if (!keywords) return {};
      const auto manager = keywords->keywordManager();
      if (!manager) return {};
      return [keywords, manager](const VersionDefinition& v) {
        const auto found = keywords->keywords(&v);
        if (!found) return false;
        for (const auto& keyword : *found)
          if (manager->path(keyword).find('|') != std::string::npos) return true;
        return false;
      };
    }
    default:
      return {};
  }
}

std::vector<CatalogObjectProxy> smartAlbumItems(const ConversionCoordinator& coordinator,
                                                const std::function<bool(const SmartAlbumDefinition&)>& written) {
  std::vector<CatalogObjectProxy> items;
  if (auto* smart = capability<HasSmartAlbums>(coordinator.readerPointer().get()))
    for (const auto& album : smart->smartAlbums())
      if (album && !(written && written(*album)))
        items.push_back(CatalogObjectProxy::named(CatalogObjectProxy::Case::album, album->name()));
  return items;
}

std::vector<CatalogObjectProxy> organizableItems(Feature feature, CatalogHelper& reader) {
  using Case = CatalogObjectProxy::Case;
  std::vector<CatalogObjectProxy> items;
  const auto add = [&](Case kind, std::string name) {
    items.push_back(CatalogObjectProxy::named(kind, std::move(name)));
  };
  switch (feature) {
    case Feature::albums:
      if (auto* albums = capability<HasAlbums>(&reader))
        for (const auto& album : albums->albumsWithoutMembers())
          if (album) add(Case::album, album->name());
      if (auto* projects = capability<HasProjects>(&reader))
        for (const auto& project : projects->projects())
          if (project) add(Case::project, project->name());
      break;
    case Feature::albumSets:
      if (auto* albums = capability<HasAlbums>(&reader))
        for (const auto& album : albums->albumsWithoutMembers())
          if (album && album->parentUuid() && albums->isRootAlbum(album->uuid()) == false)
            add(Case::album, album->name());
      // The folders that hold albums and projects have no place either.
      if (auto* projects = capability<HasProjects>(&reader))
        for (const auto& project : projects->projects())
          if (project) add(Case::project, project->name());
      break;
    case Feature::projects:
      if (auto* projects = capability<HasProjects>(&reader))
        for (const auto& project : projects->projects())
          if (project) add(Case::project, project->name());
      break;
    case Feature::smartAlbums:
      if (auto* smart = capability<HasSmartAlbums>(&reader))
        for (const auto& album : smart->smartAlbums())
          if (album) add(Case::album, album->name());
      break;
    case Feature::stacks:
      // Filled in by `destinationLossItems`, which names a stack by its photos.
      break;
    case Feature::peopleWithoutPhotos:
      // Filled in by `destinationLossItems`, which knows the photos' person keywords.
      break;
    case Feature::faceScores:
      if (auto* faces = capability<HasFaces>(&reader)) {
        auto* keywords = capability<HasKeywords>(&reader);
        const auto manager = keywords ? keywords->keywordManager() : nullptr;
        std::map<std::string, std::string> people;
        if (auto* named = capability<HasPeople>(&reader))
          for (const auto& person : named->people())
            if (person) people.emplace(person->uuid(), person->name());
        std::set<std::string> listed;
        for (const auto& face : faces->detectedFaces()) {
          if (!face || !face->confidence()) continue;
          std::string name = face->faceUuid();
          if (const auto person = people.find(name); person != people.end()) {
            name = person->second;
          } else if (const auto keyword = manager ? manager->keyword(name) : std::nullopt; keyword && keyword->name) {
            name = *keyword->name;
          }
          if (listed.insert(name).second) add(Case::face, name);
        }
      }
      break;
    case Feature::keywordSpellings:
      if (auto* keywords = capability<HasKeywords>(&reader))
        if (const auto manager = keywords->keywordManager()) {
          // The writer's own walk: a spelling gives way to the first one of its name below the
          // row its parent was written into, and a child of a merged parent lands on that row.
          std::map<const CatalogKeywordTreeNode*, const CatalogKeywordTreeNode*> rowOf;
          std::map<std::pair<const CatalogKeywordTreeNode*, std::string>, const CatalogKeywordTreeNode*> firstOf;
          std::set<std::string> merged;
          for (const auto& node : keywordNodesInNameOrder(manager->keywordTree(false))) {
            rowOf[node.get()] = node.get();
            if (node->isSyntheticRoot() || !node->value()) continue;
            const auto parent = node->parent();
            const auto row = parent ? rowOf.find(parent.get()) : rowOf.end();
            const auto& name = node->value()->name;
            // Folded as Lightroom folds its keyword names: in every script, not only in ASCII.
            const auto [first, isFirst] = firstOf.emplace(
                std::pair(row == rowOf.end() ? nullptr : row->second, core::unicodeLowercased(name ? *name : "???")),
                node.get());
            if (isFirst) continue;
            rowOf[node.get()] = first->second;
            merged.insert(manager->path(*node->value()));
          }
          for (const auto& path : merged) add(Case::keyword, path);
        }
      break;
    case Feature::keywordSynonyms:
      if (auto* keywords = capability<HasKeywords>(&reader))
        if (const auto manager = keywords->keywordManager())
          for (const auto& keyword : manager->allKeywords())
            if (!keyword.synonyms.empty() || !exportsAsTheDefault(keyword)) add(Case::keyword, manager->path(keyword));
      break;
    case Feature::keywordExportFlags:
      if (auto* keywords = capability<HasKeywords>(&reader))
        if (const auto manager = keywords->keywordManager()) {
          std::set<std::string> paths;
          for (const auto& keyword : manager->allKeywords())
            if (!exportsAsTheDefault(keyword)) paths.insert(manager->path(keyword));
          for (const auto& path : paths) add(Case::keyword, path);
        }
      break;
    case Feature::faces:
      if (auto* people = capability<HasPeople>(&reader))
        for (const auto& person : people->people())
          if (person) add(Case::face, person->name());
      if (items.empty())
        if (auto* faces = capability<HasFaces>(&reader)) {
          // A face names its person by a person keyword where the reader keeps no people.
          auto* keywords = capability<HasKeywords>(&reader);
          const auto manager = keywords ? keywords->keywordManager() : nullptr;
          std::set<std::string> named;
          for (const auto& face : faces->detectedFaces()) {
            if (!face) continue;
            const auto keyword = manager ? manager->keyword(face->faceUuid()) : std::nullopt;
            const auto name = keyword && keyword->name ? *keyword->name : face->faceUuid();
            if (named.insert(name).second) add(Case::face, name);
          }
        }
      break;
    default:
      break;
  }
  return items;
}

// Named on every processor, a slice at a time: a stack is named by all its photos.
std::vector<CatalogObjectProxy> stackItems(const ConversionCoordinator& coordinator) {
  std::vector<CatalogObjectProxy> items;
  auto* stacks = capability<HasStacks>(&coordinator.reader());
  if (!stacks) return items;
  const auto all = stacks->stacks();
  std::vector<std::optional<CatalogObjectProxy>> named(all.size());
  inSlices(coordinator, all.size(), [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
      if (all[i]) named[i] = stackLossItem(*all[i], coordinator);
  });
  for (auto& item : named)
    if (item) items.push_back(std::move(*item));
  return items;
}

// A master arrives only as a regular file: a missing path, a folder or a broken link is not at hand.
bool fileAtHand(const std::optional<std::string>& path) {
  std::error_code error;
  return path && fs::is_regular_file(*path, error);
}

// Master uuids as one sorted table of 16-byte keys: most masters of a large catalog can be without
// their file, and a tree of uuid texts took a hundred bytes each.
using MasterUuidSet = UuidTable<bool>;

// Each file is looked for on every processor, a slice at a time: a large catalog has many.
MasterUuidSet photoMastersWithoutFile(const ConversionCoordinator& coordinator) {
  // By the registry's uuids, a master's path asked for where its file is looked for: the run need
  // not hold every master at once.
  const auto& registry = coordinator.photoRegistry();
  std::vector<std::uint32_t> ranks;
  ranks.reserve(registry.masterCount());
  for (std::uint32_t rank = 0; rank < registry.masterRanks(); ++rank)
    if (registry.isRegistered(rank)) ranks.push_back(rank);
  std::vector<char> without(ranks.size(), 0);
  inSlices(coordinator, ranks.size(), [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      const auto master = coordinator.masterFacts(registry.masterUuid(ranks[i]).text(), MasterFacts::kPath);
      without[i] = !master || !fileAtHand(master->masterPath);
    }
  });
  MasterUuidSet withoutFile;
  for (std::size_t i = 0; i < ranks.size(); ++i)
    if (without[i]) withoutFile.add(registry.masterUuid(ranks[i]).text(), true);
  withoutFile.seal();
  return withoutFile;
}

VersionLossTest previewsWithoutFileTest(const ConversionCoordinator& coordinator) {
  auto* previews = capability<HasPreviews>(&coordinator.reader());
  if (!previews) return {};
  auto withoutFile = std::make_shared<const MasterUuidSet>(photoMastersWithoutFile(coordinator));
  if (withoutFile->empty()) return {};
  return [previews, withoutFile](const VersionDefinition& v) -> std::optional<std::string> {
    if (withoutFile->count(v.masterUuid()) && previews->hasPreview(v)) return std::string();
    return std::nullopt;
  };
}

std::vector<CatalogObjectProxy> keywordsWithSynonyms(const ConversionCoordinator& coordinator) {
  std::vector<CatalogObjectProxy> items;
  auto* keywords = capability<HasKeywords>(&coordinator.reader());
  const auto manager = keywords ? keywords->keywordManager() : nullptr;
  if (!manager) return items;
  for (const auto& keyword : manager->allKeywords())
    if (!keyword.synonyms.empty())
      items.push_back(CatalogObjectProxy::named(CatalogObjectProxy::Case::keyword, manager->path(keyword)));
  return items;
}

// The keywords of the reader that no photo the destination keeps carries (nor a video, where
// `videosCarry`), nor any keyword below them: a path names its parents. These destinations hold
// copies, so a photo whose file is not at hand (offline, deleted) arrives nowhere and carries none.
std::vector<CatalogObjectProxy> keywordsNoKeptItemCarries(const ConversionCoordinator& coordinator, bool copiesCarry,
                                                          bool videosCarry) {
  std::vector<CatalogObjectProxy> items;
  auto* keywords = capability<HasKeywords>(&coordinator.reader());
  const auto manager = keywords ? keywords->keywordManager() : nullptr;
  if (!manager) return items;
  const auto withoutFile = photoMastersWithoutFile(coordinator);
  const auto pathsOf = [&](const auto& item) {
    std::vector<std::string> paths;
    if (const auto found = keywords->keywords(&item))
      for (const auto& keyword : *found) paths.push_back(manager->path(keyword));
    return paths;
  };
  std::unordered_set<std::string> paths;
  // Read at once where the reader can, the versions by the registry: they need not be held. A
  // version whose master was never registered is not written and carries nothing.
  const auto& photos = coordinator.photoRegistry();
  const auto unwritten = [&](std::uint32_t master) {
    return !photos.isRegistered(master) || withoutFile.count(photos.masterUuid(master).text());
  };
  const bool read =
      keywords->forEachPhotoVersionKeywords([&](std::string_view uuid, const std::vector<CatalogKeyword>& found) {
        const auto rank = photos.versionRank(uuid);
        if (!rank || !(copiesCarry || photos.isMasterVersion(*rank)) || unwritten(photos.masterOf(*rank))) return;
        for (const auto& keyword : found) paths.insert(manager->path(keyword));
      });
  // Else the photos' keywords are read on every processor, a slice at a time, as their other tests
  // are; most photos carry the same few paths, kept once.
  if (!read) {
    const auto versions = photoVersionsOf(coordinator);
    std::mutex pathsMutex;
    inSlices(coordinator, versions.size(), [&](std::size_t from, std::size_t to) {
      std::unordered_set<std::string> ofSlice;
      for (std::size_t i = from; i < to; ++i)
        if (const auto master = photos.masterRank(versions[i]->masterUuid());
            master && (copiesCarry || versions[i]->isMasterVersion()) && !unwritten(*master))
          for (auto& path : pathsOf(*versions[i])) ofSlice.insert(std::move(path));
      const std::lock_guard lock(pathsMutex);
      paths.merge(ofSlice);
    });
  }
  if (videosCarry)
    for (const auto& [uuid, video] : coordinator.versionVideoUuids()) {
      if (!video) continue;
      const auto master = coordinator.masterVideoUuids().find(video->masterUuid());
      if (master != coordinator.masterVideoUuids().end() && master->second && fileAtHand(master->second->videoPath()))
        for (auto& path : pathsOf(*video)) paths.insert(std::move(path));
    }
  // Each path carried is split into its parents once.
  std::unordered_set<std::string> carried;
  for (const auto& path : paths) {
    for (auto bar = path.find('|'); bar != std::string::npos; bar = path.find('|', bar + 1))
      carried.insert(path.substr(0, bar));
    carried.insert(path);
  }
  std::set<std::string> lost;
  for (const auto& keyword : manager->allKeywords())
    if (const auto path = manager->path(keyword); !carried.count(path)) lost.insert(path);
  for (const auto& path : lost) items.push_back(CatalogObjectProxy::named(CatalogObjectProxy::Case::keyword, path));
  return items;
}

std::vector<CatalogObjectProxy> keywordsNamedWithAnyOf(const ConversionCoordinator& coordinator,
                                                       std::string_view characters) {
  std::vector<CatalogObjectProxy> items;
  auto* keywords = capability<HasKeywords>(&coordinator.reader());
  const auto manager = keywords ? keywords->keywordManager() : nullptr;
  if (!manager) return items;
  const auto holds = [&](const CatalogKeyword& keyword) {
    return keyword.name && keyword.name->find_first_of(characters) != std::string::npos;
  };
  // A keyword below one of such a name arrives at another path too.
  std::set<std::string> paths;
  for (const auto& keyword : manager->allKeywords()) {
    const auto ancestors = manager->ancestors(keyword);
    if (holds(keyword) || std::any_of(ancestors.begin(), ancestors.end(), holds)) paths.insert(manager->path(keyword));
  }
  for (const auto& path : paths) items.push_back(CatalogObjectProxy::named(CatalogObjectProxy::Case::keyword, path));
  return items;
}

// The folders of the source's organisation tree (a folder tree's own folders among them).
std::vector<CatalogObjectProxy> organizationFolders(const ConversionCoordinator& coordinator) {
  std::vector<CatalogObjectProxy> items;
  for (const auto& id : coordinator.organizationFolderIds())
    if (const auto folder = coordinator.organizationFolder(id))
      items.push_back(CatalogObjectProxy::named(CatalogObjectProxy::Case::folder, folder->name()));
  return items;
}

// ---- Capture One ----

std::string joinedWords(const std::vector<std::string>& words) {
  std::string text;
  for (const auto& word : words) text += (text.empty() ? "" : ", ") + word;
  return text;
}

CatalogObjectProxy versionItem(const VersionDefinition& version, const ConversionCoordinator& coordinator,
                               const std::string& what) {
  const auto name = versionName(version, coordinator);
  return CatalogObjectProxy::named(CatalogObjectProxy::Case::version, what.empty() ? name : name + ": " + what);
}

VersionLossTest photosDevelopTest(const ConversionCoordinator& /*coordinator*/) {
  return [](const VersionDefinition& version) -> std::optional<std::string> {
    const auto stack = version.adjustments();
    if (!stack) return std::nullopt;
    const auto lost = photosDevelopLosses(*stack);
    if (lost.empty()) return std::nullopt;
    return joinedWords(lost);
  };
}

std::function<VersionLossTest(const ConversionCoordinator&)> lightroomDevelopTest(bool colorGrading) {
  return [colorGrading](const ConversionCoordinator& /*coordinator*/) -> VersionLossTest {
    return [colorGrading](const VersionDefinition& version) -> std::optional<std::string> {
      const auto stack = version.adjustments();
      if (!stack) return std::nullopt;
      const auto lost = lightroomDevelopLosses(*stack, colorGrading);
      if (lost.empty()) return std::nullopt;
      return joinedWords(lost);
    };
  };
}

std::vector<CatalogObjectProxy> videoCopyItems(const ConversionCoordinator& coordinator) {
  std::vector<CatalogObjectProxy> items;
  for (const auto& [uuid, video] : coordinator.versionVideoUuids())
    if (video && !video->isMasterVersion()) items.push_back(videoLossItem(*video, uuid, coordinator));
  return items;
}

namespace {

struct Position {
  double latitude = 0;
  double longitude = 0;
  std::optional<double> altitude;
};

std::string_view bytesText(const std::vector<uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::optional<Position> positionIn(const std::optional<EXIF>& exif) {
  if (!exif) return std::nullopt;
  const auto latitude = exif->gps.signedLatitude();
  const auto longitude = exif->gps.signedLongitude();
  if (!latitude || !longitude) return std::nullopt;
  return Position{*latitude, *longitude, exif->gps.altitude};
}

// Within what the stored degree-and-minute texts keep.
bool samePlace(const Position& a, const Position& b) {
  constexpr double kDegrees = 1e-6;
  const bool sameHeight =
      a.altitude.has_value() == b.altitude.has_value() && (!a.altitude || std::fabs(*a.altitude - *b.altitude) < 0.05);
  return std::fabs(a.latitude - b.latitude) < kDegrees && std::fabs(a.longitude - b.longitude) < kDegrees && sameHeight;
}

// Capture One applies a keyword's parents with it: a photo carrying a keyword below others without
// one of its parents reads back carrying that parent too.
bool lacksParentsOfItsKeywords(const std::vector<CatalogKeyword>& keywords, const KeywordManager& manager) {
  std::unordered_set<std::int64_t> carried;
  for (const auto& keyword : keywords) carried.insert(keyword.id);
  for (const auto& keyword : keywords)
    for (const auto& parent : manager.ancestors(keyword))
      if (!carried.count(parent.id)) return true;
  return false;
}

}  // namespace

VersionLossTest captureOneParentKeywordsTest(const ConversionCoordinator& coordinator) {
  auto* keywords = capability<HasKeywords>(&coordinator.reader());
  const auto manager = keywords ? keywords->keywordManager() : nullptr;
  if (!manager) return {};
  // Without people of its own, a reader's face names a person keyword the photo gets beside its own.
  const bool facesNameKeywords = !capability<HasPeople>(&coordinator.reader());
  return [&coordinator, keywords, manager,
          facesNameKeywords](const VersionDefinition& version) -> std::optional<std::string> {
    auto found = keywords->keywords(&version).value_or(std::vector<CatalogKeyword>{});
    if (facesNameKeywords)
      for (const auto& uuid : coordinator.detectedFaceUuids(version).value_or(std::vector<std::string>{}))
        if (auto keyword = manager->keyword(uuid)) found.push_back(std::move(*keyword));
    if (lacksParentsOfItsKeywords(found, *manager)) return std::string();
    return std::nullopt;
  };
}

std::vector<CatalogObjectProxy> captureOneParentKeywordVideoItems(const ConversionCoordinator& coordinator) {
  std::vector<CatalogObjectProxy> items;
  auto* keywords = capability<HasKeywords>(&coordinator.reader());
  const auto manager = keywords ? keywords->keywordManager() : nullptr;
  if (!manager) return items;
  for (const auto& [uuid, video] : coordinator.versionVideoUuids()) {
    if (!video) continue;
    // A video's variant carries its master's keywords beside its own.
    auto carried = keywords->keywords(video.get()).value_or(std::vector<CatalogKeyword>{});
    const auto master = coordinator.masterVideoUuids().find(video->masterUuid());
    if (master != coordinator.masterVideoUuids().end() && master->second)
      for (auto& keyword : keywords->keywords(master->second.get()).value_or(std::vector<CatalogKeyword>{}))
        carried.push_back(std::move(keyword));
    if (lacksParentsOfItsKeywords(carried, *manager)) items.push_back(videoLossItem(*video, uuid, coordinator));
  }
  return items;
}

namespace {

// The position of a Lightroom photo whose stored packet names none of a position's fields: only the
// catalog's harvested columns give it then, so the packet is not parsed for it (every version is
// tested). None for any other photo, whose metadata container tells.
std::optional<std::optional<Position>> positionBesidePacket(const PhotoDefinition& photo) {
  const auto metadata = photo.metadata();
  const auto* lightroom = dynamic_cast<const LightroomMetadataSource*>(metadata.get());
  if (!lightroom) return std::nullopt;
  const auto packet = lightroom->xmp();
  if (!packet || xmpPacketMayName(bytesText(*packet), {"GPSLatitude", "GPSLongitude", "GPSAltitude"}))
    return std::nullopt;
  EXIF exif(std::nullopt, std::nullopt, std::nullopt);
  lightroom->complete(exif);
  return positionIn(exif);
}

}  // namespace

VersionLossTest captureOnePositionTest(const ConversionCoordinator& coordinator) {
  return [&coordinator](const VersionDefinition& version) -> std::optional<std::string> {
    const auto beside = positionBesidePacket(version);
    const auto own = beside ? *beside : positionIn(exifOf(version));
    // A version without a position of its own shows its image's: nothing of it is lost.
    if (!own) return std::nullopt;
    // The image's position, as the writer gives it: its master's. Made for each version rather
    // than kept for each master, so the test holds nothing that grows with the catalog.
    std::optional<Position> image;
    if (const auto master = coordinator.master(version.masterUuid())) {
      if (const auto masterBeside = positionBesidePacket(*master)) {
        image = *masterBeside;
      } else if (const auto container = MetaUtilities::makeMetaContainer(*master, false, KeywordList{}, std::nullopt)) {
        image = positionIn(container->exif);
      }
    }
    if (image && samePlace(*image, *own)) return std::nullopt;
    return std::string(image ? "its image's position" : "no position on its image");
  };
}

// A master version with a name of its own; `besideTitle`: where the destination keeps one name, the
// title, which loses only a name beside another title (the writers make a name without one the title).
// `firstVersionIsThePhoto`: where a photo has no master version its writer makes the first of its
// versions the photo itself, which has no name of its own either.
VersionLossTest ownNameTest(const ConversionCoordinator& coordinator, bool besideTitle, bool firstVersionIsThePhoto) {
  return [&coordinator, besideTitle,
          firstVersionIsThePhoto](const VersionDefinition& version) -> std::optional<std::string> {
    const auto master = coordinator.master(version.masterUuid());
    if (!version.isMasterVersion()) {
      // The master's versions and the title are asked for only where the name would be lost.
      if (!firstVersionIsThePhoto || !master || !hasNameApartFromFileAndTitle(version, master.get(), std::nullopt))
        return std::nullopt;
      const auto versions = coordinator.versions(*master);
      if (!versions || versions->empty() || !versions->front() || versions->front()->uuid() != version.uuid())
        return std::nullopt;
      for (const auto& other : *versions)
        if (other && other->isMasterVersion()) return std::nullopt;
      if (!hasNameApartFromFileAndTitle(version, master.get(), writtenTitle(version))) return std::nullopt;
      return std::string();
    }
    // The container is built only for the few names that are neither placeholder nor file name.
    if (!hasNameOfItsOwn(version, master.get(), std::nullopt)) return std::nullopt;
    const auto title = writtenTitle(version);
    if (besideTitle ? hasNameOfItsOwnBesideTitle(version, master.get(), title)
                    : hasNameOfItsOwn(version, master.get(), title))
      return std::string();
    return std::nullopt;
  };
}

std::vector<CatalogObjectProxy> ownVideoNameItems(const ConversionCoordinator& coordinator) {
  std::map<std::string, std::string> titles;
  for (const auto& [uuid, version] : coordinator.versionVideoUuids())
    if (version && version->isMasterVersion())
      if (const auto metadata = version->metadata(); metadata && metadata->title())
        titles[version->masterUuid()] = *metadata->title();
  std::vector<CatalogObjectProxy> items;
  for (const auto& [uuid, video] : coordinator.masterVideoUuids()) {
    if (!video) continue;
    const auto name = video->name();
    if (!name || name->empty() || isUntitledVersionName(*name)) continue;
    if (const auto title = titles.find(uuid); title != titles.end() && title->second == *name) continue;
    auto file = video->originalFileName();
    if (!file || file->empty()) file = video->videoPath();
    if (file) {
      const std::filesystem::path path(*file);
      if (*name == path.filename().string() || *name == path.stem().string()) continue;
    }
    items.push_back(videoLossItem(*video, uuid, coordinator));
  }
  return items;
}

std::vector<CatalogObjectProxy> turnedVideoItems(const ConversionCoordinator& coordinator) {
  std::vector<CatalogObjectProxy> items;
  for (const auto& [uuid, video] : coordinator.masterVideoUuids()) {
    const auto rotation = video ? video->rotation() : std::nullopt;
    if (!rotation || *rotation % 360 == 0) continue;
    items.push_back(videoLossItem(*video, uuid, coordinator));
  }
  return items;
}

VersionLossTest captureOneCopyNameTest(const ConversionCoordinator& coordinator) {
  const auto options = coordinator.creatorOptions();
  const bool titledByName = options && options->titlesPhotosByVersionName();
  return [&coordinator, titledByName](const VersionDefinition& version) -> std::optional<std::string> {
    const auto name = version.versionName();
    if (titledByName) {
      // The variant's one text is the version's name: the name stays, a title beside it does not.
      const auto title = writtenTitle(version);
      if (!title || title->empty() || (name && *name == *title)) return std::nullopt;
      return name && !name->empty() ? "titled \"" + *name + "\"" : "no title";
    }
    const auto master = coordinator.master(version.masterUuid());
    if (version.isMasterVersion() ? !hasNameOfItsOwn(version, master.get(), std::nullopt) : !name || name->empty())
      return std::nullopt;
    const auto title = writtenTitle(version);
    const bool lost = version.isMasterVersion() ? hasNameOfItsOwnBesideTitle(version, master.get(), title)
                                                : title && !title->empty() && *title != *name;
    if (!lost) return std::nullopt;
    return "named \"" + *title + "\"";
  };
}

std::vector<CatalogObjectProxy> photosLiveMotionAlbumItems(const ConversionCoordinator& coordinator) {
  std::vector<CatalogObjectProxy> items;
  auto* videos = capability<HasVideoVersions>(&coordinator.reader());
  const auto ids = coordinator.albumIds();
  if (!videos || !ids) return items;
  const auto& photos = coordinator.photoRegistry();
  const auto stillOf = [&](const std::string& member) -> std::optional<std::string> {
    const auto clip = videos->videoVersion(member);
    const auto video = clip ? videos->video(clip->masterUuid()) : nullptr;
    const auto* ofStill = video ? dynamic_cast<const VideoOfStill*>(video.get()) : nullptr;
    return ofStill ? ofStill->stillMasterUuid() : std::nullopt;
  };
  // A still that is never converted (the reader gave no master, or its file is not at hand) leaves
  // its motion a video of its own, which the album holds. Looked for once a motion needs it.
  std::optional<MasterUuidSet> withoutFile;
  const auto converted = [&](const std::string& still) {
    const auto rank = photos.masterRank(still);
    if (!rank || !photos.isRegistered(*rank)) return false;
    if (!withoutFile) withoutFile = photoMastersWithoutFile(coordinator);
    return !withoutFile->count(still);
  };
  for (const auto& id : *ids) {
    const auto album = coordinator.readerAlbum(id);
    if (!album) continue;
    const auto members = album->versionsUuids();
    std::set<std::string> mastersHeld;
    for (const auto& uuid : members)
      if (const auto rank = photos.versionRank(uuid))
        mastersHeld.insert(photos.masterUuid(photos.masterOf(*rank)).text());
    const auto apart = std::any_of(members.begin(), members.end(), [&](const std::string& uuid) {
      if (photos.versionRank(uuid)) return false;
      const auto still = stillOf(uuid);
      return still && !mastersHeld.count(*still) && converted(*still);
    });
    if (apart) items.push_back(CatalogObjectProxy::named(CatalogObjectProxy::Case::album, album->name()));
  }
  return items;
}

}  // namespace loss_items

using namespace loss_items;

struct DestinationLossList::State {
  using Case = CatalogObjectProxy::Case;

  State(const ConversionCoordinator& run, const DestinationCapabilities& row)
      : coordinator(run), capabilities(row), reader(run.reader()), photos(run.photoRegistry()) {}

  static bool isVideoLoss(const DestinationLoss& loss) {
    return loss.feature == Feature::videos || loss.feature == Feature::videoDurations;
  }

  // Every loss that a version's own values decide is tested in one pass over the versions, on
  // every processor a slice at a time, each version against all of them in turn: the tests that
  // build its metadata container (the EXIF values) build it once.
  void setUp() {
    // The name of a version with a loss is made with its tests, once for all its losses: one
    // thread naming each item in turn took seconds of a large catalog's list. The namesakes are
    // found beside the rest of the set-up and the other items, which wait for them where they name one.
    if (photos.versionCount() != 0) {
      try {
        // In this thread's allocator arena, where the run's later allocations reuse what it frees.
        namesakesFound =
            std::async(std::launch::async, [&run = coordinator, arena = platform::currentAllocatorArena()] {
              const platform::AllocatorArenaScope sameArena(arena);
              findNamesakes(run);
            });
      } catch (const std::system_error&) {
        findNamesakes(coordinator);
      }
    }
    tests.resize(capabilities.losses.size());
    partTests.resize(capabilities.losses.size());
    masterTests.resize(capabilities.losses.size());
    for (std::size_t i = 0; i < capabilities.losses.size(); ++i) {
      const auto& loss = capabilities.losses[i];
      if (loss.ofVersions) {
        partTests[i] = loss.ofVersions(coordinator);
        if (partTests[i]) partTested.push_back(i);
        continue;
      }
      if (loss.ofMasters) {
        if ((masterTests[i] = loss.ofMasters(coordinator))) masterTested.push_back(i);
        continue;
      }
      if (loss.itemsOf || isVideoLoss(loss)) continue;
      tests[i] = loss.concerns ? loss.concerns : versionTest(loss.feature, reader, capabilities);
      if (tests[i]) tested.push_back(i);
    }
    // Version v is the registry's: its ranks keep the order of the coordinator's map.
    if (!tested.empty() || !partTested.empty() || !masterTested.empty()) versionCount = photos.versionCount();
    if (!masterTested.empty()) masterDone = std::make_unique<std::atomic<bool>[]>(photos.masterRanks());
    // A catalog's capture time is also lost where the copied file holds none: that reads each file,
    // so it is found in the same pass.
    for (std::size_t t = 0; t < tested.size(); ++t) {
      const auto& loss = capabilities.losses[tested[t]];
      if (!loss.concerns && loss.feature == Feature::catalogMetadata) fileTimes = t;
    }
    holdBytes = (tested.size() + (fileTimes ? 1 : 0) + 7) / 8;
    holds.assign(versionCount * holdBytes, 0);
    names.assign(versionCount, 0);
    done = std::make_unique<std::atomic<bool>[]>(versionCount);
  }

  // Before the first part is let go: the search reads the reader's records of every master.
  void awaitNamesakes() {
    if (namesakesFound.valid()) namesakesFound.get();
  }

  // Tests version v against every loss of the pass, once; `made`: its object where the run holds none.
  void test(std::size_t v, VersionDefinitionPtr made = nullptr) {
    if (done[v].load()) return;
    if (!converts(static_cast<std::uint32_t>(v))) {
      done[v].store(true);
      return;
    }
    // A version is tested while its part is held; one not held now is left for when it is.
    const auto version =
        made ? std::move(made) : coordinator.version(photos.versionUuid(static_cast<std::uint32_t>(v)));
    if (!version || done[v].exchange(true)) return;
    bool any = false;
    for (std::size_t t = 0; t < tested.size(); ++t) {
      if (tests[tested[t]](*version)) {
        hold(v, t);
        any = true;
      }
    }
    if (fileTimes && !held(v, *fileTimes) && withoutFileCaptureTime(*version, coordinator)) {
      hold(v, tested.size());
      any = true;
    }
    std::vector<std::pair<std::size_t, std::string>> lostParts;
    for (std::size_t t = 0; t < partTested.size(); ++t)
      if (auto lost = partTests[partTested[t]](*version)) {
        lostParts.emplace_back(t, std::move(*lost));
        any = true;
      }
    if (!any) return;
    const std::string name = versionName(*version, coordinator);
    const std::lock_guard lock(textsMutex);
    names[v] = texts.add(name);
    for (const auto& [t, what] : lostParts)
      partsLost.push_back({static_cast<std::uint32_t>(v), static_cast<std::uint32_t>(t), lostWords.add(what)});
  }

  // Tests master m against every loss its versions decide together, once, while all its versions
  // are held; `last`: the list's last pass, which tests with the versions there are.
  void testMaster(std::uint32_t m, bool last, const MadeVersions* made = nullptr) {
    if (masterTested.empty() || masterDone[m].load() || !photos.isRegistered(m)) return;
    const auto ranks = photos.versionsOf(m);
    if (ranks.empty()) return;
    std::vector<VersionDefinitionPtr> versions;
    versions.reserve(ranks.size());
    for (const auto v : ranks) {
      const auto found = made ? made->find(v) : MadeVersions::const_iterator();
      if (auto version =
              made ? (found != made->end() ? found->second : nullptr) : coordinator.version(photos.versionUuid(v))) {
        versions.push_back(std::move(version));
      } else if (!last) {
        return;
      }
    }
    if (masterDone[m].exchange(true)) return;
    const std::string uuid = photos.masterUuid(m).text();
    for (std::size_t t = 0; t < masterTested.size(); ++t) {
      auto items = masterTests[masterTested[t]](uuid, versions);
      if (items.empty()) continue;
      const std::lock_guard lock(textsMutex);
      for (auto& item : items) mastersLost.push_back({m, static_cast<std::uint32_t>(t), std::move(item)});
    }
  }

  // A version whose master the reader could not give (no file, folder or root row of it) is never
  // written: it is reported as not converted, and the destination loses nothing of it.
  bool converts(std::uint32_t v) const { return photos.isRegistered(photos.masterOf(v)); }

  // Where a text lies in `texts`.
  using Text = std::uint32_t;
  std::string_view textOf(Text text) const { return texts.text(text); }
  std::string nameOf(std::size_t v) const { return std::string(textOf(names[v])); }

  // The first test alone, since readers build some of their look-up tables on first use, which
  // only one thread may do; then the rest.
  void testRest() {
    std::vector<std::size_t> left;
    for (std::size_t v = 0; v < versionCount; ++v)
      if (!done[v].load()) left.push_back(v);
    inSlices(coordinator, left.size(), [&](std::size_t from, std::size_t to) {
      const ExifOfLastVersion shared;
      for (std::size_t i = from; i < to; ++i) test(left[i]);
    });
    std::vector<std::uint32_t> masters;
    if (!masterTested.empty())
      for (std::uint32_t m = 0; m < photos.masterRanks(); ++m)
        if (!masterDone[m].load() && photos.isRegistered(m)) masters.push_back(m);
    // The versions of the masters no part held are known only to the registry and the reader.
    if (coordinator.registersPhotosByPart()) testUnheld(left, masters);
    inSlices(coordinator, masters.size(), [&](std::size_t from, std::size_t to) {
      for (std::size_t i = from; i < to; ++i) testMaster(masters[i], true);
    });
  }

  // The reader makes the versions again a lot of masters at a time: the items keep their places,
  // since they are handed on by rank.
  void testUnheld(const std::vector<std::size_t>& left, const std::vector<std::uint32_t>& masters) {
    const auto held = [&](std::uint32_t m) {
      const auto ranks = photos.versionsOf(m);
      return std::all_of(ranks.begin(), ranks.end(),
                         [&](std::uint32_t v) { return coordinator.version(photos.versionUuid(v)) != nullptr; });
    };
    std::vector<std::uint32_t> unheld;
    for (const auto v : left)
      if (!done[v].load()) unheld.push_back(photos.masterOf(static_cast<std::uint32_t>(v)));
    for (const auto m : masters)
      if (!held(m)) unheld.push_back(m);
    std::sort(unheld.begin(), unheld.end());
    unheld.erase(std::unique(unheld.begin(), unheld.end()), unheld.end());
    forEachHeldVersionLot(coordinator, unheld, [&](const std::vector<std::uint32_t>& lot, const MadeVersions& made) {
      testMade(lot, made);
    });
  }

  // Tests the versions of `lot` not tested yet, and its masters, from the objects made for them.
  void testMade(const std::vector<std::uint32_t>& lot, const MadeVersions& made) {
    std::vector<std::pair<std::size_t, VersionDefinitionPtr>> versions;
    for (const auto m : lot)
      for (const auto v : photos.versionsOf(m))
        if (const auto found = made.find(v); found != made.end() && !done[v].load())
          versions.emplace_back(v, found->second);
    inSlices(coordinator, versions.size(), [&](std::size_t from, std::size_t to) {
      const ExifOfLastVersion shared;
      for (std::size_t i = from; i < to; ++i) test(versions[i].first, versions[i].second);
    });
    inSlices(coordinator, lot.size(), [&](std::size_t from, std::size_t to) {
      for (std::size_t i = from; i < to; ++i) testMaster(lot[i], true, &made);
    });
  }

  // What the loss concerns beyond its versions' tests, in the order it is handed on.
  std::vector<CatalogObjectProxy> otherItems(std::size_t index) const {
    const auto& loss = capabilities.losses[index];
    std::vector<CatalogObjectProxy> items;
    if (loss.itemsOf) return loss.itemsOf(coordinator);
    if (isVideoLoss(loss)) {
      for (const auto& [uuid, video] : coordinator.masterVideoUuids())
        if (video) items.push_back(videoLossItem(*video, uuid, coordinator));
      return items;
    }
    if (loss.ofVersions || loss.ofMasters) return items;
    if (!tests[index]) {
      items = organizableItems(loss.feature, reader);
      if (loss.feature == Feature::faces && items.empty()) items = personKeywords(coordinator);
      if (loss.feature == Feature::faces) addUncarriedPersonKeywords(items, coordinator);
      if (loss.feature == Feature::faces)
        for (auto& item : unnamedFaceItems(coordinator)) items.push_back(std::move(item));
      if (loss.feature == Feature::peopleWithoutPhotos) items = peopleWithoutPhotos(coordinator);
      if (loss.feature == Feature::stacks) items = stackItems(coordinator);
      // The folders that hold albums and projects go with them.
      if (loss.feature == Feature::albumSets || loss.feature == Feature::albums)
        for (auto& folder : organizationFolders(coordinator)) items.push_back(std::move(folder));
      return items;
    }
    const auto t = static_cast<std::size_t>(std::find(tested.begin(), tested.end(), index) - tested.begin());
    // The JPEG kept with a raw file arrives as a photo of its own, without the pair's time.
    if (fileTimes == t) items = undatedPairCompanionFiles(coordinator);
    // A video's marks, texts, keywords and capture time are the catalog's as much as a photo's.
    if (!loss.concerns) {
      auto* keywords = capability<HasKeywords>(&reader);
      const auto manager = keywords ? keywords->keywordManager() : nullptr;
      const bool oneMark = marksAreOne(reader);
      const auto lost = [&](const VideoVersionDefinition& video) {
        const auto metadata = video.metadata();
        switch (loss.feature) {
          case Feature::catalogMetadata: {
            if (holdsCatalogValues(video, keywords) || holdsPlace(video)) return true;
            const auto master = coordinator.masterVideoUuids().find(video.masterUuid());
            return master != coordinator.masterVideoUuids().end() && master->second &&
                   withoutFileCaptureTime(*master->second);
          }
          case Feature::favourites:
          case Feature::pickFlags:
            return loses(loss.feature, video, oneMark, keeps(capabilities, "videos", otherMark(loss.feature)));
          case Feature::colorLabels:
            return video.colorTag() != PhotoColorTag::clear;
          case Feature::starRatings:
            return metadata && metadata->starRating().value_or(0) > 0;
          case Feature::altitudes: {
            const auto container = MetaUtilities::makeMetaContainer(video, false, std::nullopt, std::nullopt);
            return container && container->exif && container->exif->gps.altitude.has_value();
          }
          case Feature::keywordHierarchy: {
            const auto found = keywords && manager ? keywords->keywords(&video) : std::nullopt;
            return found && std::any_of(found->begin(), found->end(), [&](const CatalogKeyword& keyword) {
                     return manager->path(keyword).find('|') != std::string::npos;
                   });
          }
          default:
            return false;
        }
      };
      for (const auto& [uuid, video] : coordinator.versionVideoUuids())
        if (video && lost(*video)) items.push_back(videoLossItem(*video, uuid, coordinator));
    } else if (loss.concernsVideos) {
      for (const auto& [uuid, video] : coordinator.versionVideoUuids())
        if (video && loss.concernsVideos(*video)) items.push_back(videoLossItem(*video, uuid, coordinator));
    }
    // A nested keyword no photo carries has no photo to name it by: it is named itself.
    if (loss.feature == Feature::keywordHierarchy)
      for (auto& keyword : keywordsNoKeptItemCarries(coordinator, true, true))
        if (keyword.name.find('|') != std::string::npos) items.push_back(std::move(keyword));
    return items;
  }

  void forEachItem(const DestinationLossSink& sink) {
    // The photos of a master the writer left out are not converted: they lose nothing in it.
    const auto ranks = droppedRanks(coordinator);
    const auto& dropped = ranks.first;
    const auto& droppedVersions = ranks.second;
    const auto droppedMaster = [&](std::uint32_t m) { return !dropped.empty() && dropped[m]; };
    const auto droppedVersion = [&](std::size_t v) {
      return (!droppedVersions.empty() && droppedVersions[v]) ||
             droppedMaster(photos.masterOf(static_cast<std::uint32_t>(v)));
    };
    // So are a video's and its versions', which carry their video's uuid: a namesake that arrived
    // keeps its items.
    std::unordered_set<std::string> droppedVideos;
    if (const auto& videos = coordinator.masterVideoUuids(); !videos.empty())
      for (const auto& uuid : coordinator.droppedMasters())
        if (auto text = uuid.text(); videos.count(text)) droppedVideos.insert(std::move(text));
    for (std::size_t index = 0; index < capabilities.losses.size(); ++index) {
      if (coordinator.isCancelled()) return;
      const auto& loss = capabilities.losses[index];
      // The versions' items go on as they are found; the other lists are short.
      const auto emit = [&](CatalogObjectProxy&& item) { sink(loss, std::move(item)); };
      if (loss.ofVersions) {
        const auto t =
            static_cast<std::size_t>(std::find(partTested.begin(), partTested.end(), index) - partTested.begin());
        const auto first = std::lower_bound(partsLost.begin(), partsLost.end(), t,
                                            [](const PartLost& part, std::size_t of) { return part.of < of; });
        for (auto part = first; part != partsLost.end() && part->of == t; ++part) {
          if (droppedVersion(part->version)) continue;
          const auto what = lostWords.text(part->what);
          emit(CatalogObjectProxy::named(Case::version,
                                         what.empty() ? nameOf(part->version) : nameOf(part->version) + ": " + what));
        }
      } else if (loss.ofMasters) {
        const auto t =
            static_cast<std::size_t>(std::find(masterTested.begin(), masterTested.end(), index) - masterTested.begin());
        const auto first = std::lower_bound(mastersLost.begin(), mastersLost.end(), t,
                                            [](const MasterLost& lost, std::size_t of) { return lost.of < of; });
        for (auto lost = first; lost != mastersLost.end() && lost->of == t; ++lost)
          if (!droppedMaster(lost->master)) emit(CatalogObjectProxy(lost->item));
      } else if (!loss.itemsOf && !isVideoLoss(loss) && tests[index]) {
        const auto t = static_cast<std::size_t>(std::find(tested.begin(), tested.end(), index) - tested.begin());
        for (std::size_t v = 0; v < versionCount; ++v)
          if (held(v, t) && !droppedVersion(v)) emit(CatalogObjectProxy::named(Case::version, nameOf(v)));
        if (fileTimes == t)
          for (std::size_t v = 0; v < versionCount; ++v)
            if (held(v, tested.size()) && !droppedVersion(v)) emit(CatalogObjectProxy::named(Case::version, nameOf(v)));
      }
      std::vector<CatalogObjectProxy> items;
      if (others) {
        auto& held = (*others)[index];
        items = held.issueObjects(CatalogCreatorIssueCategory::catalogContent,
                                  CatalogCreatorIssueSubCategory::lossInDestination(loss.text()));
        held = CatalogCreatorResult(0, 0, 0, 0, 0, 0, CatalogCreatorMLUsageState::Off);
      } else {
        items = otherItems(index);
      }
      for (auto& item : items)
        if (!leavesOutVideoItem(item, droppedVideos)) emit(std::move(item));
    }
  }

  const ConversionCoordinator& coordinator;
  const DestinationCapabilities& capabilities;
  CatalogHelper& reader;
  std::vector<std::function<bool(const VersionDefinition&)>> tests;
  std::vector<std::size_t> tested;
  // The losses whose versions' items say what of each is lost, tested in the same pass.
  std::vector<VersionLossTest> partTests;
  std::vector<std::size_t> partTested;
  const PhotoRegistry& photos;
  // The versions tested: every version of the registry where a loss tests them, else none.
  std::size_t versionCount = 0;
  std::optional<std::size_t> fileTimes;
  // Bit t of version v's bytes: it has the loss tested[t]; bit tested.size(): the catalog's
  // capture time of a file that holds none. A bit each, as a byte each took more than the
  // version's place in the registry. Only the thread testing v writes its bytes.
  std::size_t holdBytes = 0;
  std::vector<std::uint8_t> holds;
  bool held(std::size_t v, std::size_t bit) const { return (holds[v * holdBytes + bit / 8] >> (bit % 8)) & 1U; }
  void hold(std::size_t v, std::size_t bit) {
    holds[v * holdBytes + bit / 8] = static_cast<std::uint8_t>(holds[v * holdBytes + bit / 8] | (1U << (bit % 8)));
  }
  // What of a version a loss of `partTested` (its index there) takes; in the order of the losses
  // and versions once every version is tested.
  struct PartLost {
    std::uint32_t version, of;
    // Its place in `lostWords`.
    std::uint32_t what;
  };
  std::vector<PartLost> partsLost;
  // The losses a master's versions decide together, and the items of each master tested, in the
  // order found until every master is tested, then in the order of the losses and masters.
  std::vector<MasterLossTest> masterTests;
  std::vector<std::size_t> masterTested;
  struct MasterLost {
    std::uint32_t master, of;
    CatalogObjectProxy item;
  };
  std::vector<MasterLost> mastersLost;
  std::unique_ptr<std::atomic<bool>[]> masterDone;
  // The names of the versions with a loss: held through the export where the versions are tested
  // while written. Each version's is its own (namesakes are told apart by their folders), so none
  // is looked up by its text.
  std::vector<Text> names;
  std::mutex textsMutex;
  core::AppendedTexts texts;
  // What of each version is lost: a few words, each with its value ("clarity 30"), that recur
  // across versions in ever new lists, kept as the numbers of the words (with `texts`' lock).
  core::JoinedTextPool lostWords{", "};
  // Whether version v was tested (or is being tested).
  std::unique_ptr<std::atomic<bool>[]> done;
  // Made ahead, for a list whose versions are tested while they are written: each loss's as the
  // report keeps its items, a fraction of their objects' bytes through the export.
  std::optional<std::vector<CatalogCreatorResult>> others;
  std::mutex errorMutex;
  std::exception_ptr error;
  // Last, so that it is waited for before the rest goes.
  std::future<void> namesakesFound;
};

DestinationLossList::DestinationLossList(const ConversionCoordinator& coordinator,
                                         const DestinationCapabilities& capabilities)
    : state_(std::make_unique<State>(coordinator, capabilities)) {
  state_->setUp();
}

DestinationLossList::~DestinationLossList() = default;

void DestinationLossList::testWhileWriting() {
  auto& s = *state_;
  s.others.emplace();
  for (std::size_t index = 0; index < s.capabilities.losses.size(); ++index) {
    CatalogCreatorResult held(0, 0, 0, 0, 0, 0, CatalogCreatorMLUsageState::Off);
    const auto sub = CatalogCreatorIssueSubCategory::lossInDestination(s.capabilities.losses[index].text());
    for (auto& item : s.otherItems(index))
      held.addIssue(CatalogCreatorIssueCategory::catalogContent, sub, std::move(item));
    s.others->push_back(std::move(held));
  }
  s.awaitNamesakes();
  // Alone, before any other thread tests: see `testRest`.
  if (s.versionCount != 0) {
    const ExifOfLastVersion shared;
    s.test(0);
  }
}

void DestinationLossList::testVersionsOf(const std::vector<std::string>& masterUuids) {
  auto& s = *state_;
  // Only once the other items are made (`testWhileWriting`).
  if (!s.others || s.versionCount == 0) return;
  const ExifOfLastVersion shared;
  for (const auto& uuid : masterUuids) {
    const auto master = s.photos.masterRank(uuid);
    if (!master) continue;
    for (const auto v : s.photos.versionsOf(*master)) {
      {
        const std::lock_guard lock(s.errorMutex);
        if (s.error) return;
      }
      try {
        s.test(v);
      } catch (...) {
        const std::lock_guard lock(s.errorMutex);
        if (!s.error) s.error = std::current_exception();
        return;
      }
    }
    try {
      s.testMaster(*master, false);
    } catch (...) {
      const std::lock_guard lock(s.errorMutex);
      if (!s.error) s.error = std::current_exception();
      return;
    }
  }
}

void DestinationLossList::testUnheldVersionsOf(const std::vector<std::string>& masterUuids) {
  auto& s = *state_;
  if (!s.others || s.versionCount == 0) return;
  {
    const std::lock_guard lock(s.errorMutex);
    if (s.error) return;
  }
  std::vector<std::uint32_t> unheld;
  for (const auto& uuid : masterUuids) {
    const auto m = s.photos.masterRank(uuid);
    if (!m || !s.photos.isRegistered(*m)) continue;
    const auto ranks = s.photos.versionsOf(*m);
    if (std::any_of(ranks.begin(), ranks.end(), [&](std::uint32_t v) { return !s.done[v].load(); }) ||
        (!s.masterTested.empty() && !ranks.empty() && !s.masterDone[*m].load()))
      unheld.push_back(*m);
  }
  if (unheld.empty()) return;
  std::sort(unheld.begin(), unheld.end());
  try {
    s.testMade(unheld, readerVersionsOf(s.coordinator, unheld));
  } catch (...) {
    const std::lock_guard lock(s.errorMutex);
    if (!s.error) s.error = std::current_exception();
  }
}

void DestinationLossList::forEachItem(const DestinationLossSink& sink) {
  auto& s = *state_;
  s.awaitNamesakes();
  if (s.error) std::rethrow_exception(s.error);
  s.testRest();
  std::sort(s.partsLost.begin(), s.partsLost.end(), [](const State::PartLost& a, const State::PartLost& b) {
    return std::tie(a.of, a.version) < std::tie(b.of, b.version);
  });
  // A master's items stay in the order its test gave them.
  std::stable_sort(s.mastersLost.begin(), s.mastersLost.end(),
                   [](const State::MasterLost& a, const State::MasterLost& b) {
                     return std::tie(a.of, a.master) < std::tie(b.of, b.master);
                   });
  s.forEachItem(sink);
}

void forEachDestinationLossItem(const ConversionCoordinator& coordinator, const DestinationCapabilities& capabilities,
                                const DestinationLossSink& sink) {
  DestinationLossList(coordinator, capabilities).forEachItem(sink);
}

std::vector<DestinationLossItems> destinationLossItems(const ConversionCoordinator& coordinator,
                                                       const DestinationCapabilities& capabilities) {
  std::vector<DestinationLossItems> found;
  forEachDestinationLossItem(coordinator, capabilities, [&](const DestinationLoss& loss, CatalogObjectProxy&& item) {
    if (found.empty() || found.back().loss != &loss) found.push_back({&loss, {}});
    found.back().items.push_back(std::move(item));
  });
  return found;
}

void addDestinationLosses(CatalogCreatorResult& result, const std::vector<DestinationLossItems>& losses) {
  for (const auto& entry : losses) {
    if (!entry.loss) continue;
    const auto sub = CatalogCreatorIssueSubCategory::lossInDestination(entry.loss->text());
    for (const auto& item : entry.items) result.addIssue(CatalogCreatorIssueCategory::catalogContent, sub, item);
  }
}

void addDestinationLosses(CatalogCreatorResult& result, DestinationLossList& list) {
  const DestinationLoss* current = nullptr;
  std::optional<CatalogCreatorIssueSubCategory> sub;
  list.forEachItem([&](const DestinationLoss& loss, CatalogObjectProxy&& item) {
    if (current != &loss) {
      current = &loss;
      sub = CatalogCreatorIssueSubCategory::lossInDestination(loss.text());
    }
    result.addIssue(CatalogCreatorIssueCategory::catalogContent, *sub, std::move(item));
  });
}

void addDestinationLosses(CatalogCreatorResult& result, const ConversionCoordinator& coordinator,
                          const DestinationCapabilities& capabilities) {
  DestinationLossList list(coordinator, capabilities);
  addDestinationLosses(result, list);
}

}  // namespace tremoline::kit
