// Which people and faces of a run a destination loses, for the report.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "kit/conversion/conversion_coordinator.h"
#include "kit/conversion/destination_loss_items.h"
#include "kit/conversion/loss_item_names.h"
#include "kit/metadata/meta_container.h"
#include "kit/model/keywords.h"
#include "kit/reader/face_capabilities.h"
#include "kit/reader/keyword_capabilities.h"

namespace tremoline::kit::loss_items {

namespace fs = std::filesystem;
using Feature = DestinationFeature;

namespace {

// The person keywords the run's photos carry.
std::vector<CatalogKeyword> carriedPersonKeywords(const ConversionCoordinator& coordinator) {
  std::vector<CatalogKeyword> carried;
  auto* keywords = capability<HasKeywords>(&coordinator.reader());
  if (!keywords) return carried;
  const auto take = [&](const std::vector<CatalogKeyword>& found) {
    for (const auto& keyword : found)
      if (keyword.type == CatalogKeywordType::person && keyword.name) carried.push_back(keyword);
  };
  // Read at once where the reader can: the run's versions need not be held.
  const auto& photos = coordinator.photoRegistry();
  const bool read =
      keywords->forEachPhotoVersionKeywords([&](std::string_view uuid, const std::vector<CatalogKeyword>& found) {
        if (photos.versionRank(uuid)) take(found);
      });
  if (!read)
    for (const auto& version : coordinator.versionPhotoUuids().values()) {
      if (!version) continue;
      if (const auto found = keywords->keywords(version.get())) take(*found);
    }
  return carried;
}

}  // namespace

// The people a reader knows only as person keywords of its photos (a takeout, a folder tree).
std::vector<CatalogObjectProxy> personKeywords(const ConversionCoordinator& coordinator) {
  std::set<std::string> names;
  for (const auto& keyword : carriedPersonKeywords(coordinator)) names.insert(*keyword.name);
  std::vector<CatalogObjectProxy> items;
  for (const auto& name : names) items.push_back(CatalogObjectProxy::named(CatalogObjectProxy::Case::face, name));
  return items;
}

// Beside `items`, the person keywords no photo carries, by name: a destination that keeps them as
// plain keywords, or keeps none, loses what they are. A person is its keyword, not its name: a
// namesake the photos carry stands for no other.
void addUncarriedPersonKeywords(std::vector<CatalogObjectProxy>& items, const ConversionCoordinator& coordinator,
                                const std::set<std::string>& shownKeywordUuids) {
  auto* keywords = capability<HasKeywords>(&coordinator.reader());
  const auto manager = keywords ? keywords->keywordManager() : nullptr;
  if (!manager) return;
  std::set<std::string> listed;
  for (const auto& item : items) listed.insert(item.name);
  const auto all = manager->allKeywords();
  // A root whose children are all people only groups them (iView's "People"): it is no person.
  std::map<std::int64_t, bool> onlyPeopleBelow;
  for (const auto& keyword : all)
    if (keyword.parent) {
      auto& only = onlyPeopleBelow.emplace(*keyword.parent, true).first->second;
      only = only && keyword.type == CatalogKeywordType::person;
    }
  const auto groupsPeople = [&](const CatalogKeyword& keyword) {
    const auto below = onlyPeopleBelow.find(keyword.id);
    return !keyword.parent && below != onlyPeopleBelow.end() && below->second;
  };
  std::map<std::string, std::string> uncarried;  // uuid, name
  for (const auto& keyword : all)
    if (keyword.type == CatalogKeywordType::person && keyword.name && !keyword.name->empty() &&
        !listed.count(*keyword.name) && !shownKeywordUuids.count(keyword.uuid()) && !groupsPeople(keyword))
      uncarried.emplace(keyword.uuid(), *keyword.name);
  // Only then every photo's keywords: most catalogs have no person keyword left to look for.
  if (uncarried.empty()) return;
  for (const auto& keyword : carriedPersonKeywords(coordinator)) uncarried.erase(keyword.uuid());
  std::set<std::string> names;
  for (const auto& [uuid, name] : uncarried) names.insert(name);
  for (const auto& name : names) items.push_back(CatalogObjectProxy::named(CatalogObjectProxy::Case::face, name));
}

// The photos with face regions nobody is named for, which no person's name stands for: those the
// reader keeps apart, else those whose person is none of its people or person keywords (an Aperture
// face without a name).
std::vector<CatalogObjectProxy> unnamedFaceItems(const ConversionCoordinator& coordinator) {
  std::vector<CatalogObjectProxy> items;
  auto& reader = coordinator.reader();
  std::set<std::string> versions, masters;
  if (auto* unnamed = capability<HasUnnamedFaces>(&reader)) {
    for (const auto& uuid : unnamed->versionsWithUnnamedFaces()) versions.insert(uuid);
  } else if (auto* faces = capability<HasFaces>(&reader)) {
    std::set<std::string> people;
    auto* keywords = capability<HasKeywords>(&reader);
    const auto manager = keywords ? keywords->keywordManager() : nullptr;
    try {
      if (auto* named = capability<HasPeople>(&reader))
        for (const auto& person : named->people())
          if (person) people.insert(person->uuid());
      for (const auto& face : faces->detectedFaces()) {
        if (!face || people.count(face->faceUuid()) || (manager && manager->keyword(face->faceUuid()))) continue;
        if (const auto* inVersion = dynamic_cast<const DetectedFaceInVersion*>(face.get())) {
          versions.insert(inVersion->versionId());
        } else if (const auto* inMaster = dynamic_cast<const DetectedFaceInMaster*>(face.get())) {
          masters.insert(inMaster->masterId());
        }
      }
    } catch (const std::exception&) {
      // faces the reader cannot give reach no destination either
    }
  }
  if (versions.empty() && masters.empty()) return items;
  // By the registry's ranks, in the run's order: the versions need not be held. A photo whose
  // master was never registered is not written, its regions neither.
  const auto& photos = coordinator.photoRegistry();
  std::vector<std::uint32_t> ranks;
  for (const auto& uuid : versions)
    if (const auto rank = photos.versionRank(uuid); rank && photos.isRegistered(photos.masterOf(*rank)))
      ranks.push_back(*rank);
  for (const auto& uuid : masters)
    if (const auto rank = photos.masterRank(uuid); rank && photos.isRegistered(*rank))
      for (const auto v : photos.versionsOf(*rank)) ranks.push_back(v);
  std::sort(ranks.begin(), ranks.end());
  ranks.erase(std::unique(ranks.begin(), ranks.end()), ranks.end());
  for (const auto v : ranks)
    items.push_back(CatalogObjectProxy::named(CatalogObjectProxy::Case::version, lossItemName(v, coordinator)));
  return items;
}

// A tree without sidecars holds its copies as they are: a person whose every face is a region the
// master's own file names (an MWG region list written by another application) arrives with the
// files, as the folder reader reads it back; the others are lost.
std::vector<CatalogObjectProxy> folderTreePeopleItems(const ConversionCoordinator& coordinator) {
  auto& reader = coordinator.reader();
  auto items = organizableItems(Feature::faces, reader);
  if (items.empty()) items = personKeywords(coordinator);
  addUncarriedPersonKeywords(items, coordinator);
  auto* faces = capability<HasFaces>(&reader);
  if (!faces || items.empty()) return items;
  std::map<std::string, std::string> names;
  if (auto* people = capability<HasPeople>(&reader))
    for (const auto& person : people->people())
      if (person) names[person->uuid()] = person->name();
  auto* keywords = capability<HasKeywords>(&reader);
  const auto manager = keywords ? keywords->keywordManager() : nullptr;
  const auto nameOf = [&](const DetectedFace& face) {
    if (const auto found = names.find(face.faceUuid()); found != names.end()) return found->second;
    const auto keyword = manager ? manager->keyword(face.faceUuid()) : std::nullopt;
    return keyword && keyword->name ? *keyword->name : face.faceUuid();
  };
  // The region names of each master's file, read once.
  std::map<std::string, std::set<std::string>> regionsOf;
  const auto regionNames = [&](const std::string& masterUuid) -> const std::set<std::string>& {
    const auto cached = regionsOf.find(masterUuid);
    if (cached != regionsOf.end()) return cached->second;
    auto& regions = regionsOf[masterUuid];
    const auto master = coordinator.master(masterUuid);
    const auto path = master ? master->masterPath() : std::nullopt;
    std::error_code error;
    if (path && fs::is_regular_file(*path, error)) {
      MetaContainer file(*path);
      file._load();
      for (const auto& region : file.faceRegions) regions.insert(region.name);
    }
    return regions;
  };
  std::set<std::string> kept, lost;
  const auto sort = [&](const std::vector<DetectedFacePtr>& shown, const std::string& masterUuid) {
    for (const auto& face : shown) {
      if (!face) continue;
      const auto name = nameOf(*face);
      if (regionNames(masterUuid).count(name)) {
        kept.insert(name);
      } else {
        lost.insert(name);
      }
    }
  };
  if (auto* inMasters = capability<HasFacesInMasters>(&reader)) {
    coordinator.forEachMasterPhoto([&](const std::string& uuid, const MasterDefinitionPtr& master) {
      if (master) sort(inMasters->detectedFaces(*master), uuid);
    });
  } else if (auto* inVersions = capability<HasFacesInVersions>(&reader)) {
    for (const auto& version : coordinator.versionPhotoUuids().values())
      if (version) sort(inVersions->detectedFaces(*version), version->masterUuid());
  } else {
    return items;
  }
  std::erase_if(items, [&](const CatalogObjectProxy& item) {
    const auto name = item.displayName();
    return kept.count(name) && !lost.count(name);
  });
  return items;
}

std::vector<CatalogObjectProxy> folderTreeFaceItems(const ConversionCoordinator& coordinator) {
  auto items = folderTreePeopleItems(coordinator);
  for (auto& item : unnamedFaceItems(coordinator)) items.push_back(std::move(item));
  return items;
}

// The people of the reader that no photo names, by a face or a person keyword.
std::vector<CatalogObjectProxy> peopleWithoutPhotos(const ConversionCoordinator& coordinator) {
  std::vector<CatalogObjectProxy> items;
  std::set<std::string> shown, faceUuids;
  for (const auto& item : personKeywords(coordinator)) shown.insert(item.name);
  if (auto* faces = capability<HasFaces>(&coordinator.reader()))
    for (const auto& face : faces->detectedFaces())
      if (face) faceUuids.insert(face->faceUuid());
  if (auto* people = capability<HasPeople>(&coordinator.reader()))
    for (const auto& person : people->people())
      if (person && !shown.count(person->name()) && !faceUuids.count(person->uuid()))
        items.push_back(CatalogObjectProxy::named(CatalogObjectProxy::Case::face, person->name()));
  // A reader without people of their own keeps them as person keywords: one a face region names is
  // shown all the same.
  addUncarriedPersonKeywords(items, coordinator, faceUuids);
  return items;
}

// The videos a face region was found in, by their files: Photos finds people in videos too.
std::vector<CatalogObjectProxy> videoFaceItems(const ConversionCoordinator& coordinator) {
  std::vector<CatalogObjectProxy> items;
  auto* faces = capability<HasFaces>(&coordinator.reader());
  if (!faces || coordinator.masterVideoUuids().empty()) return items;
  std::set<std::string> videos;
  try {
    for (const auto& face : faces->detectedFaces()) {
      if (const auto* inMaster = dynamic_cast<const DetectedFaceInMaster*>(face.get())) {
        videos.insert(inMaster->masterId());
      } else if (const auto* inVersion = dynamic_cast<const DetectedFaceInVersion*>(face.get())) {
        if (const auto version = coordinator.videoVersion(inVersion->versionId())) videos.insert(version->masterUuid());
      }
    }
  } catch (const std::exception&) {
    // faces the reader cannot give reach no destination either
  }
  for (const auto& uuid : videos)
    if (const auto video = coordinator.videoMaster(uuid)) items.push_back(videoLossItem(*video, uuid, coordinator));
  return items;
}

}  // namespace tremoline::kit::loss_items
