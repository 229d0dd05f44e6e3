#include "kit/conversion/destination_capabilities.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/conversion/catalog_creator.h"
#include "kit/conversion/catalog_creator_result.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/finder/finder_definitions.h"
#include "kit/metadata/meta_container.h"
#include "kit/metadata/meta_utilities.h"
#include "kit/model/keywords.h"
#include "kit/reader/face_capabilities.h"

namespace tremoline::kit {

namespace {

using Feature = DestinationFeature;

// The listing's groups of develop values.
std::vector<LossField> developFields() {
  std::vector<LossField> fields;
  for (const char* group :
       {"crop",    "straighten", "flip",       "preset", "light",         "color",     "whiteBalance",
        "details", "structure",  "effects",    "curves", "blackAndWhite", "hsl",       "colorGrading",
        "levels",  "vignette",   "devignette", "redEye", "local",         "gradients", "radialGradients",
        "brushes"})
    fields.push_back({"versions", std::string(group) + ".*"});
  fields.push_back({"versions", "unsupportedAdjustments"});
  return fields;
}

DestinationLoss facesLoss(std::string reason) {
  return {Feature::faces,
          "Face regions and people",
          std::move(reason),
          {{"faces", ""}, {"people", ""}, {"versions", "people"}, {"keywords", "person"}}};
}

DestinationLoss smartAlbumsLoss(std::string what, std::string reason) {
  return {Feature::smartAlbums, std::move(what), std::move(reason), {{"albums", "", "smart:"}}};
}

DestinationLoss stacksLoss(std::string reason) {
  return {Feature::stacks, "Stacks", std::move(reason), {{"stacks", ""}}};
}

DestinationLoss favouritesLoss(std::string reason) {
  return {
      Feature::favourites, "Favourite marks", std::move(reason), {{"versions", "favorite"}, {"videos", "favorite"}}};
}

DestinationLoss keywordSynonymsLoss(std::string reason) {
  return {Feature::keywordSynonyms,
          "Keyword synonyms and keywords kept out of exports",
          std::move(reason),
          {{"keywords", "synonyms"}, {"keywords", "includeOnExport"}}};
}

// What a catalog says of its photos beyond their files, as the listing shows it.
std::vector<LossField> catalogMetadataFields() {
  std::vector<LossField> fields;
  for (const char* field :
       {"rating",        "flag",         "label",     "title",       "caption", "creator",     "copyright",
        "usageTerms",    "headline",     "location",  "city",        "state",   "country",     "countryCode",
        "jobIdentifier", "instructions", "source",    "keywords",    "people",  "captureDate", "captureDateOffset",
        "timeZone",      "latitude",     "longitude", "altitude",    "make",    "camera",      "lens",
        "aperture",      "shutter",      "iso",       "focalLength", "flash",   "orientation", "rotation",
        "width",         "height"})
    fields.push_back({"versions", field});
  for (const char* field : {"captureDate", "orientation", "width", "height"}) fields.push_back({"masters", field});
  for (const char* field : {"rating", "title", "caption", "keywords", "people", "captureDate", "captureDateOffset",
                            "latitude", "longitude"})
    fields.push_back({"videos", field});
  fields.push_back({"keywords", ""});
  return fields;
}

DestinationLoss faceScoresLoss(std::string reason) {
  return {Feature::faceScores, "Detection scores of faces", std::move(reason), {{"faces", "confidence"}}};
}

// With sidecars a tree keeps what an XMP packet holds; without, only the files as they are.
DestinationCapabilities folderTree(bool sidecars) {
  auto develop = developFields();
  DestinationCapabilities row{
      CatalogType::fileSystem(),
      sidecars ? "xmp" : "",
      sidecars ? "Folder tree (XMP sidecars)" : "Folder tree (no sidecars)",
      {
          {Feature::developSettings, "Develop settings of edited versions",
           "the folder writer writes no develop settings into sidecars yet: each edited version is copied as "
           "its master",
           develop},
          {Feature::extraVersions,
           "Versions beyond a master's own (virtual copies)",
           "a folder tree holds one file per master",
           {{"versions", ""}}},
          {Feature::albums,
           "Albums, projects and their folders",
           "a folder tree has no albums: its folders are the masters' own",
           {{"albums", ""}, {"folders", ""}}},
          smartAlbumsLoss("Smart albums", "a folder tree has no albums"),
          stacksLoss("a folder tree keeps no stacks"),
          favouritesLoss("a file has no favourite mark"),
          keywordSynonymsLoss("an XMP sidecar names a keyword by its path only"),
      }};
  if (sidecars) {
    row.losses.push_back(faceScoresLoss("an MWG face region holds no detection score"));
    row.losses.push_back({Feature::peopleWithoutPhotos,
                          "People no photo shows",
                          "a tree names people only in the sidecars of the photos that show them",
                          {{"people", ""}}});
  } else {
    row.losses.insert(
        row.losses.begin() + 1,
        DestinationLoss{Feature::catalogMetadata,
                        "Ratings, flags, labels, texts, keywords, places and the other values the "
                        "catalog holds beyond the files",
                        "without XMP sidecars (--xmp) a tree holds the files as they are", catalogMetadataFields()});
    row.losses.push_back(facesLoss("face regions are written only into XMP sidecars (--xmp)"));
  }
  return row;
}

DestinationCapabilities lightroom() {
  return {CatalogType::lightroom(),
          "",
          "Lightroom Classic",
          {
              {Feature::untranslatedAdjustments,
               "Adjustments of the source's own kind",
               "they have no Lightroom setting (an Aperture black-and-white operation, a sidecar's tool no reader "
               "knows): the rest of the edit is carried",
               {{"versions", "unsupportedAdjustments"}}},
              favouritesLoss("Lightroom Classic has no favourite flag"),
              faceScoresLoss("Lightroom keeps a face region without its detection score"),
              {Feature::keywordSpellings,
               "Keywords whose names differ only in case",
               "Lightroom keeps one keyword of a name under a parent, whatever its case: the first spelling stands for "
               "the others",
               {{"keywords", ""}, {"versions", "keywords"}, {"versions", "people"}, {"videos", "keywords"}}},
              {Feature::timeZoneNames,
               "Time-zone names of capture times",
               "Lightroom keeps a capture time with its offset, not its zone's name",
               {{"versions", "timeZone"}}},
          }};
}

DestinationCapabilities captureOne(const char* generation, const char* name, bool keepsStacks) {
  DestinationCapabilities row{
      CatalogType::captureOne(),
      generation,
      name,
      {
          {Feature::pickFlags,
           "Pick and reject flags",
           "Capture One has no pick flag: the flags become keywords",
           {{"versions", "flag"}}},
          facesLoss("Capture One keeps no face regions: the people become keywords"),
          {Feature::timeOffsets,
           "Time-zone offsets of capture times",
           "Capture One keeps the wall-clock time without its offset",
           {{"versions", "captureDateOffset"}, {"versions", "timeZone"}}},
          {Feature::videoDurations,
           "Video durations",
           "a Capture One catalog keeps no duration",
           {{"videos", "duration"}}},
          smartAlbumsLoss("Smart albums of other applications", "their rules are not Capture One's"),
      }};
  if (!keepsStacks) row.losses.push_back(stacksLoss("Capture One 20 keeps no stacks"));
  return row;
}

DestinationCapabilities luminar(const CatalogType& kind, const char* name, bool keepsEdits) {
  DestinationCapabilities row{kind,
                              "",
                              name,
                              {
                                  {Feature::keywords,
                                   "Keywords",
                                   "Luminar has no keywords: they are kept in the migration database",
                                   {{"versions", "keywords"}, {"keywords", ""}}},
                                  facesLoss("Luminar has no faces"),
                                  {Feature::positions,
                                   "GPS positions",
                                   "Luminar keeps no position",
                                   {{"versions", "latitude"}, {"versions", "longitude"}, {"versions", "altitude"}}},
                                  {Feature::timeOffsets,
                                   "Time-zone offsets of capture times",
                                   "Luminar keeps no offset",
                                   {{"versions", "captureDateOffset"}, {"versions", "timeZone"}}},
                                  {Feature::albumSets,
                                   "Album sets (folders of albums)",
                                   "Luminar albums have no sets: the albums are written at the top",
                                   {{"folders", ""}, {"albums", "parent"}}},
                                  smartAlbumsLoss("Smart albums", "a smart album is not written into Luminar"),
                                  stacksLoss("Luminar has no stacks"),
                                  {Feature::videos,
                                   "Videos",
                                   "videos are copied beside the catalog: Luminar does not catalog them",
                                   {{"videos", ""}}},
                              }};
  if (!keepsEdits) {
    row.losses.insert(
        row.losses.begin(),
        DestinationLoss{Feature::developSettings, "Develop settings of edited versions",
                        "Luminar Neo gets no edit history: each image arrives unedited", developFields()});
  }
  return row;
}

DestinationCapabilities applePhotos() {
  return {CatalogType::newApplePhotos(),
          "",
          "Apple Photos",
          {
              {Feature::extraVersions,
               "Versions beyond a master's own (virtual copies)",
               "Apple Photos keeps one version of a photo: a virtual copy becomes a photo of its own",
               {{"versions", ""}, {"masters", "", "", true}}},
              {Feature::keywordHierarchy,
               "Keyword hierarchies",
               "Apple Photos keywords are flat: each keeps its own name",
               {{"versions", "keywords"}, {"keywords", ""}}},
              {Feature::pickFlags,
               "Pick and reject flags",
               "Apple Photos has no pick or reject flag",
               {{"versions", "flag"}}},
              {Feature::colorLabels, "Colour labels", "Apple Photos has no colour labels", {{"versions", "label"}}},
              {Feature::starRatings, "Star ratings", "Apple Photos has no star ratings", {{"versions", "rating"}}},
              {Feature::creatorAndCopyright,
               "IPTC creator and copyright",
               "the Photos writer keeps no IPTC creator or copyright",
               {{"versions", "creator"}, {"versions", "copyright"}}},
              facesLoss("the Photos writer writes no faces"),
          }};
}

}  // namespace

std::string displayName(DestinationFeature feature) {
  switch (feature) {
    case Feature::developSettings:
      return "Develop settings";
    case Feature::untranslatedAdjustments:
      return "Adjustments without translation";
    case Feature::catalogMetadata:
      return "Catalog metadata";
    case Feature::extraVersions:
      return "Virtual copies";
    case Feature::albums:
      return "Albums and projects";
    case Feature::albumSets:
      return "Album sets";
    case Feature::smartAlbums:
      return "Smart albums";
    case Feature::stacks:
      return "Stacks";
    case Feature::faces:
      return "Faces and people";
    case Feature::faceScores:
      return "Face detection scores";
    case Feature::peopleWithoutPhotos:
      return "People without photos";
    case Feature::keywords:
      return "Keywords";
    case Feature::keywordHierarchy:
      return "Keyword hierarchy";
    case Feature::keywordSynonyms:
      return "Keyword synonyms";
    case Feature::keywordSpellings:
      return "Keyword spellings";
    case Feature::favourites:
      return "Favourites";
    case Feature::pickFlags:
      return "Pick and reject flags";
    case Feature::colorLabels:
      return "Colour labels";
    case Feature::starRatings:
      return "Star ratings";
    case Feature::creatorAndCopyright:
      return "Creator and copyright";
    case Feature::positions:
      return "GPS positions";
    case Feature::timeOffsets:
      return "Time-zone offsets";
    case Feature::timeZoneNames:
      return "Time-zone names";
    case Feature::videos:
      return "Videos";
    case Feature::videoDurations:
      return "Video durations";
  }
  return {};
}

const std::vector<DestinationFeature>& allDestinationFeatures() {
  static const std::vector<DestinationFeature> features{Feature::developSettings,
                                                        Feature::untranslatedAdjustments,
                                                        Feature::catalogMetadata,
                                                        Feature::extraVersions,
                                                        Feature::albums,
                                                        Feature::albumSets,
                                                        Feature::smartAlbums,
                                                        Feature::stacks,
                                                        Feature::faces,
                                                        Feature::faceScores,
                                                        Feature::peopleWithoutPhotos,
                                                        Feature::keywords,
                                                        Feature::keywordHierarchy,
                                                        Feature::keywordSynonyms,
                                                        Feature::keywordSpellings,
                                                        Feature::favourites,
                                                        Feature::pickFlags,
                                                        Feature::colorLabels,
                                                        Feature::starRatings,
                                                        Feature::creatorAndCopyright,
                                                        Feature::positions,
                                                        Feature::timeOffsets,
                                                        Feature::timeZoneNames,
                                                        Feature::videos,
                                                        Feature::videoDurations};
  return features;
}

std::string DestinationLoss::text() const { return what + " \xE2\x80\x94 " + reason; }

bool DestinationCapabilities::keeps(DestinationFeature feature) const { return loss(feature) == nullptr; }

const DestinationLoss* DestinationCapabilities::loss(DestinationFeature feature) const {
  for (const auto& entry : losses)
    if (entry.feature == feature) return &entry;
  return nullptr;
}

const std::vector<DestinationCapabilities>& DestinationCapabilities::all() {
  static const std::vector<DestinationCapabilities> rows{
      folderTree(false),
      folderTree(true),
      lightroom(),
      captureOne("v20", "Capture One 20", false),
      captureOne("v21", "Capture One 21", true),
      captureOne("v23", "Capture One 23", true),
      luminar(CatalogType::luminar4(), "Luminar 4", true),
      luminar(CatalogType::luminarAI(), "Luminar AI", true),
      luminar(CatalogType::luminarNeo(), "Luminar Neo", false),
      applePhotos(),
  };
  return rows;
}

const DestinationCapabilities* DestinationCapabilities::of(const CatalogType& destination,
                                                           const std::string& generation) {
  const DestinationCapabilities* found = nullptr;
  for (const auto& row : all()) {
    if (row.destination.rawValue() != destination.rawValue()) continue;
    if (row.generation == generation) return &row;
    found = &row;  // the kind's last row is its newest generation
  }
  return found;
}

const DestinationCapabilities* DestinationCapabilities::of(const CatalogCreatorOptions& options) {
  return of(options.catalogType(), options.generation());
}

// ---- the items of a run -------------------------------------------------------------------------

namespace {

std::string versionName(const VersionDefinition& version, const ConversionCoordinator& coordinator) {
  std::string name;
  if (const auto master = coordinator.master(version.masterUuid()))
    if (auto file = master->masterFileName()) name = *file;
  if (name.empty())
    if (auto path = version.masterPath()) name = path->substr(path->find_last_of('/') + 1);
  if (name.empty()) name = version.uuid();
  if (!version.isMasterVersion()) {
    if (auto own = version.versionName(); own && !own->empty()) name += " (" + *own + ")";
  }
  return name;
}

bool isEdited(const VersionDefinition& version) {
  const auto stack = version.adjustments();
  if (!stack) return false;
  if (stack->hasNonDefaultDevelopment() || stack->hasNonDefaultGeometry() || stack->hasNonDefaultLocalCorrections() ||
      stack->hasNonSupportedAdjustments())
    return true;
  // A white balance set by hand is an edit too, though it is no change of the default development.
  const auto develop = stack->developAdjustment();
  return develop && develop->color.wb.isEnabled;
}

// The EXIF values of a version as the writers see them: a file's merged metadata, else the
// container made from the catalog's values.
std::optional<EXIF> exifOf(const VersionDefinition& version) {
  const auto metadata = version.metadata();
  if (const auto* file = dynamic_cast<const FinderFileMetadata*>(metadata.get())) return file->exif;
  const auto container = MetaUtilities::makeMetaContainer(version, false, KeywordList{}, std::nullopt);
  if (!container) return std::nullopt;
  return container->exif;
}

bool hasPosition(const VersionDefinition& version) {
  const auto exif = exifOf(version);
  return exif && exif->gps.signedLatitude().has_value();
}

bool hasTimeZone(const VersionDefinition& version) {
  if (version.captureDateOffset()) return true;
  const auto exif = exifOf(version);
  return exif && exif->timezone.has_value();
}

// Whether a version holds a value of its catalog beyond its file: marks, texts, keywords, a place.
std::function<bool(const VersionDefinition&)> holdsCatalogMetadata(CatalogHelper& reader) {
  auto* keywords = capability<HasKeywords>(&reader);
  return [keywords](const VersionDefinition& v) {
    if (v.flagStatus() != PhotoStatusFlag::none || v.colorTag() != PhotoColorTag::clear) return true;
    if (const auto metadata = v.metadata()) {
      if (metadata->starRating().value_or(0) > 0 || !metadata->title().value_or("").empty() ||
          !metadata->caption().value_or("").empty() || !metadata->creator().value_or("").empty() ||
          !metadata->copyright().value_or("").empty())
        return true;
    }
    if (keywords) {
      const auto found = keywords->keywords(&v);
      if (found && !found->empty()) return true;
    }
    return hasPosition(v) || hasTimeZone(v);
  };
}

// What of one version the feature asks about; none for features that are not a version's.
std::function<bool(const VersionDefinition&)> versionTest(Feature feature, CatalogHelper& reader) {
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
      return [](const VersionDefinition& v) {
        const auto metadata = v.metadata();
        return metadata && metadata->favorite().value_or(false);
      };
    case Feature::pickFlags:
      return [](const VersionDefinition& v) { return v.flagStatus() != PhotoStatusFlag::none; };
    case Feature::colorLabels:
      return [](const VersionDefinition& v) { return v.colorTag() != PhotoColorTag::clear; };
    case Feature::starRatings:
      return [](const VersionDefinition& v) {
        const auto metadata = v.metadata();
        return metadata && metadata->starRating().value_or(0) > 0;
      };
    case Feature::creatorAndCopyright:
      return [](const VersionDefinition& v) {
        const auto metadata = v.metadata();
        return metadata && (!metadata->creator().value_or("").empty() || !metadata->copyright().value_or("").empty());
      };
    case Feature::timeOffsets:
      return hasTimeZone;
    case Feature::timeZoneNames:
      return [](const VersionDefinition& v) {
        const auto exif = exifOf(v);
        return exif && exif->timezone.has_value();
      };
    case Feature::catalogMetadata:
      return holdsCatalogMetadata(reader);
    case Feature::positions:
      return hasPosition;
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
    case Feature::smartAlbums:
      if (auto* smart = capability<HasSmartAlbums>(&reader))
        for (const auto& album : smart->smartAlbums())
          if (album) add(Case::album, album->name());
      break;
    case Feature::stacks:
      if (auto* stacks = capability<HasStacks>(&reader))
        for (const auto& stack : stacks->stacks())
          if (stack) add(Case::stack, stack->uuid());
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
          // Every spelling but the first of a name under one parent.
          std::set<std::string> first;
          std::vector<std::string> paths;
          for (const auto& keyword : manager->allKeywords()) paths.push_back(manager->path(keyword));
          std::sort(paths.begin(), paths.end());
          for (const auto& path : paths) {
            std::string folded = path;
            for (auto& ch : folded) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            if (!first.insert(folded).second) add(Case::keyword, path);
          }
        }
      break;
    case Feature::keywordSynonyms:
      if (auto* keywords = capability<HasKeywords>(&reader))
        if (const auto manager = keywords->keywordManager())
          for (const auto& keyword : manager->allKeywords())
            if (!keyword.synonyms.empty() || !keyword.includeOnExport) add(Case::keyword, manager->path(keyword));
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

// The people a reader knows only as person keywords of its photos (a takeout, a folder tree).
std::vector<CatalogObjectProxy> personKeywords(const ConversionCoordinator& coordinator) {
  std::vector<CatalogObjectProxy> items;
  auto* keywords = capability<HasKeywords>(&coordinator.reader());
  if (!keywords) return items;
  std::set<std::string> names;
  for (const auto& [uuid, version] : coordinator.versionPhotoUuids()) {
    if (!version) continue;
    const auto found = keywords->keywords(version.get());
    if (!found) continue;
    for (const auto& keyword : *found)
      if (keyword.type == CatalogKeywordType::person && keyword.name) names.insert(*keyword.name);
  }
  for (const auto& name : names) items.push_back(CatalogObjectProxy::named(CatalogObjectProxy::Case::face, name));
  return items;
}

// The people of the reader that no photo names, by a face or a person keyword.
std::vector<CatalogObjectProxy> peopleWithoutPhotos(const ConversionCoordinator& coordinator) {
  std::vector<CatalogObjectProxy> items;
  auto* people = capability<HasPeople>(&coordinator.reader());
  if (!people) return items;
  std::set<std::string> shown;
  for (const auto& item : personKeywords(coordinator)) shown.insert(item.name);
  if (auto* faces = capability<HasFaces>(&coordinator.reader()))
    for (const auto& face : faces->detectedFaces())
      if (face) shown.insert(face->faceUuid());
  for (const auto& person : people->people())
    if (person && !shown.count(person->name()) && !shown.count(person->uuid()))
      items.push_back(CatalogObjectProxy::named(CatalogObjectProxy::Case::face, person->name()));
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

}  // namespace

std::vector<DestinationLossItems> destinationLossItems(const ConversionCoordinator& coordinator,
                                                       const DestinationCapabilities& capabilities) {
  using Case = CatalogObjectProxy::Case;
  std::vector<DestinationLossItems> found;
  auto& reader = coordinator.reader();
  for (const auto& loss : capabilities.losses) {
    DestinationLossItems entry{&loss, {}};
    if (loss.feature == Feature::videos || loss.feature == Feature::videoDurations) {
      for (const auto& [uuid, video] : coordinator.masterVideoUuids())
        if (video)
          entry.items.push_back(CatalogObjectProxy::named(Case::videoMaster, video->fileName().value_or(uuid)));
    } else if (const auto test = versionTest(loss.feature, reader)) {
      for (const auto& [uuid, version] : coordinator.versionPhotoUuids())
        if (version && test(*version))
          entry.items.push_back(CatalogObjectProxy::named(Case::version, versionName(*version, coordinator)));
      // Favourites and flags of videos are lost the same way.
      if (loss.feature == Feature::favourites || loss.feature == Feature::starRatings) {
        for (const auto& [uuid, video] : coordinator.versionVideoUuids()) {
          if (!video) continue;
          const auto metadata = video->metadata();
          const bool lost = loss.feature == Feature::favourites ? metadata && metadata->favorite().value_or(false)
                                                                : metadata && metadata->starRating().value_or(0) > 0;
          if (lost)
            entry.items.push_back(CatalogObjectProxy::named(Case::videoVersion, video->masterPath().value_or(uuid)));
        }
      }
    } else {
      entry.items = organizableItems(loss.feature, reader);
      if (loss.feature == Feature::faces && entry.items.empty()) entry.items = personKeywords(coordinator);
      if (loss.feature == Feature::peopleWithoutPhotos) entry.items = peopleWithoutPhotos(coordinator);
      if (loss.feature == Feature::albumSets)
        for (auto& folder : organizationFolders(coordinator)) entry.items.push_back(std::move(folder));
    }
    if (!entry.items.empty()) found.push_back(std::move(entry));
  }
  return found;
}

void addDestinationLosses(CatalogCreatorResult& result, const std::vector<DestinationLossItems>& losses) {
  for (const auto& entry : losses) {
    if (!entry.loss) continue;
    const auto sub = CatalogCreatorIssueSubCategory::lossInDestination(entry.loss->text());
    for (const auto& item : entry.items) result.addIssue(CatalogCreatorIssueCategory::catalogContent, sub, item);
  }
}

// ---- the README's table -------------------------------------------------------------------------

std::string destinationCapabilitiesMarkdown() {
  const auto& rows = DestinationCapabilities::all();
  std::string out = "| |";
  std::string rule = "|---|";
  for (const auto& row : rows) {
    out += " " + row.name + " |";
    rule += "---|";
  }
  out += "\n" + rule + "\n";
  for (const auto feature : allDestinationFeatures()) {
    out += "| " + displayName(feature) + " |";
    for (const auto& row : rows) out += row.keeps(feature) ? " kept |" : " **lost** |";
    out += "\n";
  }
  out +=
      "\nWhat is lost, and why (each loss is reported for the items it concerns, in the summary, "
      "\"conversion.log.csv\" and `--json`):\n\n";
  for (const auto& row : rows) {
    if (row.losses.empty()) continue;
    out += "- **" + row.name + "**: ";
    for (size_t i = 0; i < row.losses.size(); ++i) {
      if (i > 0) out += "; ";
      out += row.losses[i].what + " (" + row.losses[i].reason + ")";
    }
    out += ".\n";
  }
  return out;
}

}  // namespace tremoline::kit
