// The folders, projects, albums, stacks, volumes and timeline of an Aperture library.

#include "kit/aperture/aperture_organization.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/db/database.h"
#include "core/db/database_writer.h"
#include "core/db/row.h"
#include "core/util/data_utilities.h"
#include "core/util/path_string_helpers.h"
#include "kit/aperture/aperture_catalog_helper.h"
#include "kit/metadata/metadata_types.h"
#include "kit/model/catalog_volume.h"
#include "kit/model/tree_cuts.h"
#include "kit/reader/loose_row_values.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/plist/plist.h"
#include "platform/resources/string_table.h"
#include "platform/volumes/volume_service.h"

namespace tremoline::kit {

namespace fs = std::filesystem;
using core::db::Database;
using core::db::Row;
using loose_row::integerOf;
using loose_row::realOf;
using loose_row::textOf;
using platform::LogLevel;

namespace {

constexpr const char* kAllProjectsItem = "AllProjectsItem";
constexpr const char* kTopLevelAlbums = "TopLevelAlbums";

constexpr const char* kFoldersQuery =
    "SELECT al.name, al.uuid, al.parentFolderUuid,al.sortKeyPath,(select so.orderNumber from RKCustomSortOrder so "
    "WHERE so.objectUuid = al.uuid AND so.containerUuid=al.parentFolderUuid AND so.purpose = "
    "REPLACE(al.sortKeyPath,'custom.','')) as orderNumber, (select so.orderNumber from RKCustomSortOrder so WHERE "
    "so.objectUuid = al.uuid AND so.containerUuid=al.parentFolderUuid AND so.purpose = 'default') as "
    "defaultOrderNumber\nFROM RKFolder al\nWHERE (al.folderType = 3 OR al.folderType = 1) AND al.isMagic=0 AND "
    "al.isInTrash = 0;";
constexpr const char* kEmptyProjectsQuery =
    "SELECT distinct uuid from RKFolder where folderType = 2\nEXCEPT\nSELECT distinct projectUuid from RKMaster";
constexpr const char* kProjectsQuery =
    "SELECT al.name, al.uuid, al.createDate, al.parentFolderUuid,(select so.orderNumber from RKCustomSortOrder so "
    "WHERE so.objectUuid = al.uuid AND so.containerUuid=al.parentFolderUuid AND so.purpose = "
    "REPLACE(al.sortKeyPath,'custom.','')) as orderNumber,(select so.orderNumber from RKCustomSortOrder so WHERE "
    "so.objectUuid = al.uuid AND so.containerUuid=al.parentFolderUuid AND so.purpose = 'default') as "
    "defaultOrderNumber\nFROM RKFolder al\nWHERE al.folderType = 2 AND al.isMagic=0 AND al.parentFolderUuid != "
    "'PublishedProjects'\nAND al.isInTrash = 0";
constexpr const char* kProjectContentQuery =
    "SELECT\n(SELECT count(distinct uuid) from RKFolder where parentFolderUuid = ?) as count1,\n(SELECT "
    "count(distinct uuid) from RKAlbum where name IS NOT NULL AND name != '' AND  folderUuid = ?) as count2";
constexpr const char* kVolumesQuery = "SELECT uuid,name,diskUuid,isOffline\nFROM RKVolume\nORDER BY uuid";
constexpr const char* kAlbumQuery =
    "SELECT al.name, al.uuid, al.folderUuid, (select min(so.orderNumber) from RKCustomSortOrder so WHERE "
    "so.objectUuid = al.uuid) as orderNumber\nFROM RKAlbum al\nLEFT JOIN RKCustomSortOrder so on so.objectUuid = "
    "al.uuid\nWHERE al.uuid = ? AND al.albumType = 1 AND al.albumSubclass=3 AND al.isMagic=0 AND al.isInTrash=0 AND "
    "al.isHidden=0";
// The places of an album's photos once the user arranged them by hand: its sort key names the
// arrangement ("custom.<purpose>").
constexpr const char* kAlbumArrangementQuery =
    "SELECT so.objectUuid FROM RKAlbum al\nJOIN RKCustomSortOrder so ON so.containerUuid = al.uuid AND so.purpose = "
    "REPLACE(al.sortKeyPath,'custom.','')\nWHERE al.uuid = ? AND al.sortKeyPath LIKE 'custom.%' AND so.objectUuid IS "
    "NOT NULL\nORDER BY so.orderNumber, so.modelId";
constexpr const char* kAlbumWithoutOrderQuery =
    "SELECT al.name, al.uuid, al.folderUuid\nFROM RKAlbum al\nWHERE al.uuid = ? AND al.albumType = 1 AND "
    "al.albumSubclass=3 AND al.isMagic=0 AND al.isInTrash=0 AND al.isHidden=0";
constexpr const char* kAlbumsQuery =
    "SELECT al.name, al.uuid, al.folderUuid,(select min(so.orderNumber) from RKCustomSortOrder so WHERE "
    "so.objectUuid = al.uuid) as orderNumber\nFROM RKAlbum al\nWHERE al.albumType = 1 AND al.albumSubclass=3 AND "
    "al.isMagic=0 AND al.isInTrash=0 AND al.isHidden=0";
// What the database lists of an album, for one whose property list is lost; only the versions the
// reader serves.
constexpr const char* kAlbumVersionsQuery =
    "SELECT ve.uuid\nFROM RKAlbumVersion av\nJOIN RKAlbum al ON al.modelId = av.albumId\nJOIN RKVersion ve ON "
    "ve.modelId = av.versionId\nWHERE al.uuid = ? AND ve.isInTrash=0 AND ve.showInLibrary=1";
// The albums of RKAlbum that are neither carried nor named as smart albums: books, light tables, web
// pages and the other kinds the reader does not convert. Built-in, hidden and trashed ones are no
// user data, and an implicit album (subclass 1) is the content of its project or folder, which is
// carried.
constexpr const char* kAlbumsNotCarriedQuery =
    "SELECT al.uuid, al.name, al.albumType, al.albumSubclass\nFROM RKAlbum al\n"
    "WHERE ifnull(al.isMagic, 0)=0 AND ifnull(al.isInTrash, 0)=0 AND ifnull(al.isHidden, 0)=0 AND "
    "al.albumSubclass IS NOT 1\n"
    "AND NOT (al.albumType IS 1 AND al.albumSubclass IN (2, 3) AND al.isMagic IS 0 AND al.isInTrash IS 0 AND "
    "al.isHidden IS 0)";
constexpr const char* kFolderStatesQuery = "SELECT uuid, folderType, isMagic, isInTrash FROM RKFolder";
constexpr const char* kImplicitAlbumsQuery =
    "SELECT implicitAlbumUuid FROM RKFolder WHERE implicitAlbumUuid IS NOT NULL";
constexpr const char* kSmartAlbumsQuery =
    "SELECT al.name, al.uuid\nFROM RKAlbum al\nWHERE al.albumType = 1 AND al.albumSubclass=2 AND al.isMagic=0 AND "
    "al.isInTrash=0 AND al.isHidden=0";
constexpr const char* kProjectVersionsQuery =
    "SELECT ve.uuid\nFROM RKVersion ve\nWHERE projectUuid = ? AND ve.isInTrash=0 AND ve.showInLibrary=1";
constexpr const char* kStackContentQuery =
    "    SELECT stackUuid, versionUuid, orderNumber\n    FROM RKStackContent\n    ORDER BY stackUUid, orderNumber";
// The versions the reader lists no photo or video of: in the trash, hidden, or of a master in the trash.
constexpr const char* kUnlistedVersionsQuery =
    "SELECT ve.uuid FROM RKVersion ve LEFT OUTER JOIN RKMaster ma ON ma.modelId = ve.masterId\n"
    "WHERE ve.isInTrash != 0 OR ve.showInLibrary != 1 OR ma.isInTrash != 0";
constexpr const char* kStackStateQuery =
    "    SELECT isExpanded\n    FROM RKStackState\n    WHERE stackUuid = ? and albumUuid = 'allPhotosAlbum'";
constexpr const char* kVolumeCountsQuery =
    "select v.uuid,v.name,count (*) as count from RKMaster m\nLEFT OUTER JOIN RKVolume v on m.fileVolumeUuid = "
    "v.uuid\ngroup by v.uuid";
constexpr const char* kTimelineQuery =
    "    select julian, count(uuid) as count from\n    (select JULIANDAY(DATE(DATETIME(imageDate + "
    "978307200,'unixepoch'))) as julian, uuid\n    FROM RKMAster\n    where isInTrash == 0 AND imageDate IS NOT NULL "
    "and ImportGroupUuid IS NOT NULL)\n    group by julian";
constexpr const char* kAlternateMastersQuery =
    "SELECT ma.uuid\nFROM RKMaster ma\nWHERE ma.type = 'IMGT' AND ma.alternateMasterUuid is NOT NULL AND "
    "ma.isInTrash=0  and ImportGroupUuid IS NOT NULL";

// The stored order, else the default one, else the next number after every order met so far.
std::int64_t orderOf(const Row& row, std::int64_t& counter) {
  if (auto order = integerOf(row, "orderNumber")) return *order;
  if (auto order = integerOf(row, "defaultOrderNumber")) return *order;
  return ++counter;
}

// The members in the order the user arranged them, those without a place after them; none when the
// album is sorted by a key or was never arranged.
std::optional<std::vector<std::string>> arrangementOf(Database& db, const std::string& albumUuid,
                                                      const std::set<std::string>& members) {
  if (members.size() < 2 || !db.hasTable("RKCustomSortOrder") || !db.hasColumn("RKCustomSortOrder", "purpose") ||
      !db.hasColumn("RKAlbum", "sortKeyPath"))
    return std::nullopt;
  std::set<std::string> remaining = members;
  std::vector<std::string> arranged;
  db.forEachRow(kAlbumArrangementQuery, {albumUuid}, [&](const Row& row) {
    if (auto uuid = textOf(row, "objectUuid"); uuid && remaining.erase(*uuid)) arranged.push_back(std::move(*uuid));
  });
  if (arranged.empty()) return std::nullopt;
  arranged.insert(arranged.end(), remaining.begin(), remaining.end());
  return arranged;
}

}  // namespace

OrganizableRootType apertureRootType(const std::optional<std::string>& parentUuid) {
  if (parentUuid == kAllProjectsItem) return OrganizableRootType::projects;
  if (parentUuid == kTopLevelAlbums) return OrganizableRootType::albums;
  return OrganizableRootType::unset;
}

std::string ApertureAlbumDefinition::description() const {
  return "Album '" + name_ + "' : size=" + std::to_string(versionUuids ? versionUuids->size() : 0) + " uuid=" + uuid_ +
         ", parentUuid=" + parentUuid_.value_or("unspecified");
}

// ---- Loading pass ----------------------------------------------------------------------------

void ApertureCatalogHelper::loadFolders(Database& db, std::int64_t& order, std::vector<Loss>& losses) {
  organizationFolders_.clear();
  try {
    db.forEachRow(kFoldersQuery, {}, [&](const Row& row) {
      const auto uuid = textOf(row, "uuid");
      if (!uuid) return;
      const auto parent = textOf(row, "parentFolderUuid");
      organizationFolders_[*uuid] = std::make_shared<ApertureOrganizationFolder>(
          *uuid, textOf(row, "name").value_or(""), parent, orderOf(row, order));
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe, "Error while retrieving the Organizational Folders of the Aperture catalog '" +
                                            catalogFileName() + "' : " + error.what());
    losses.push_back(passLoss("folders", error));
  }
}

void ApertureCatalogHelper::loadProjects(Database& db, std::int64_t& order, std::vector<Loss>& losses) {
  std::set<std::string> empty;
  try {
    db.forEachRow(kEmptyProjectsQuery, {}, [&](const Row& row) {
      if (auto uuid = textOf(row, "uuid")) empty.insert(*uuid);
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe, "Unable to retrieve the empty projects of the Aperture catalog '" +
                                            catalogFileName() + "' : " + error.what());
  }
  try {
    db.forEachRow(kProjectsQuery, {}, [&](const Row& row) {
      const auto uuid = textOf(row, "uuid");
      if (!uuid) return;
      auto name = textOf(row, "name").value_or("");
      if (name.empty()) {
        if (empty.contains(*uuid)) {
          // An unnamed project without masters, sub-folders or named albums is a leftover.
          try {
            if (const auto counts = db.fetchOne(kProjectContentQuery, {*uuid, *uuid});
                counts && integerOf(*counts, "count1") == 0 && integerOf(*counts, "count2") == 0) {
              return;
            }
          } catch (const std::exception&) {
          }
        }
        name = platform::localized("Aperture.Project.EmptyName");
        if (const auto created = apertureDate(realOf(row, "createDate"))) {
          const auto date = core::DataUtilities::dateFormatterAtTime().string(*created);
          name = platform::localizedFormat("Aperture.Project.NamedByDate", "", {date});
        }
      }
      projects_[*uuid] = std::make_shared<ApertureProjectDefinition>(*uuid, name, textOf(row, "parentFolderUuid"),
                                                                     orderOf(row, order));
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe, "Unable to retrieve the projects of the Aperture catalog '" +
                                            catalogFileName() + "' : " + error.what());
    losses.push_back(passLoss("projects", error));
  }
}

// A ring of folders and projects is cut where the walk meets it, a chain beyond any real depth every
// so many items, so that every item has a way to the top that writers can follow. What is cut stands
// at the top of the projects, where the library keeps its folders and projects.
void ApertureCatalogHelper::placeFoldersInRings(std::vector<Loss>& losses) {
  std::vector<std::string> items, cut;
  for (const auto& [uuid, folder] : organizationFolders_) items.push_back(uuid);
  for (const auto& [uuid, project] : projects_)
    if (!organizationFolders_.contains(uuid)) items.push_back(uuid);
  cutRingsAndDeepChains(
      items,
      [&](const std::string& uuid) -> std::optional<std::string> {
        const auto folder = organizationFolders_.find(uuid);
        const auto parent =
            folder != organizationFolders_.end() ? folder->second->parentUuid() : projects_.at(uuid)->parentUuid();
        if (!parent || (!organizationFolders_.contains(*parent) && !projects_.contains(*parent))) return std::nullopt;
        return parent;
      },
      [&](const std::string& uuid, TreeCut why) {
        cut.push_back(uuid);
        const bool isFolder = organizationFolders_.contains(uuid);
        const auto name = isFolder ? organizationFolders_.at(uuid)->name() : projects_.at(uuid)->name();
        losses.push_back({Loss::Kind::valueLost,
                          isFolder ? CatalogObjectProxy::Case::folder : CatalogObjectProxy::Case::project, uuid,
                          std::string("The ") + (isFolder ? "folder" : "project") + " '" + name +
                              "' of the Aperture library '" + catalogFileName() + "' is placed at the top: " +
                              (why == TreeCut::ring ? "the folders that held it hold each other"
                                                    : "its folders are nested too deep")});
      });
  for (const auto& uuid : cut) {
    if (const auto folder = organizationFolders_.find(uuid); folder != organizationFolders_.end()) {
      folder->second = std::make_shared<ApertureOrganizationFolder>(uuid, folder->second->name(), kAllProjectsItem,
                                                                    folder->second->orderNumber());
    } else {
      auto& project = projects_.at(uuid);
      project =
          std::make_shared<ApertureProjectDefinition>(uuid, project->name(), kAllProjectsItem, project->orderNumber());
    }
  }
}

void ApertureCatalogHelper::loadVolumes(Database& db) {
  fileVolumes_.clear();
  try {
    db.forEachRow(kVolumesQuery, {}, [&](const Row& row) {
      const auto uuid = textOf(row, "uuid");
      const auto name = textOf(row, "name");
      if (!uuid || !name) return;
      // The library records whether the disk was attached on its own Mac; what counts is whether it is here.
      const bool online = catalogVolumeService().localMountPoint(*name).has_value();
      fileVolumes_[*uuid] = std::make_shared<ApertureFileVolume>(*uuid, textOf(row, "diskUuid"), *name, online);
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe, "Error while retrieving the Volumes of the Aperture catalog '" +
                                            catalogFileName() + "' : " + error.what());
  }
}

// ---- Albums ----------------------------------------------------------------------------------

void ApertureCatalogHelper::loadAlbumLosses(Database& db, std::vector<Loss> losses) {
  try {
    // Their rules are kept in Aperture's own archive, which no destination reads.
    db.forEachRow(kSmartAlbumsQuery, {}, [&](const Row& row) {
      const auto name = textOf(row, "name").value_or("Untitled Album");
      losses.push_back({Loss::Kind::leftOut, CatalogObjectProxy::Case::album, name,
                        "an Aperture smart album is kept as its rules, which no destination reads"});
    });
    // Where the database lists the members, every album it can read is carried; otherwise only those
    // whose property list reads.
    const bool listsMembers = db.hasTable("RKAlbumVersion");
    std::vector<std::tuple<std::string, std::string, std::string>> carried;
    db.forEachRow(kAlbumsQuery, {}, [&](const Row& row) {
      const auto name = textOf(row, "name").value_or("Untitled Album");
      const auto uuid = textOf(row, "uuid");
      if (!uuid) {
        losses.push_back({Loss::Kind::unreadable, CatalogObjectProxy::Case::album, name,
                          "The album '" + name + "' of the Aperture library '" + catalogFileName() +
                              "' is left out: its row has no uuid"});
        return;
      }
      std::string failure;
      if (listsMembers ? albumMembers(db, *uuid, &failure).has_value() : albumMembers(*uuid).has_value()) {
        if (const auto parent = textOf(row, "folderUuid")) carried.emplace_back(*uuid, name, *parent);
        return;
      }
      const auto file = "Database/Albums/" + *uuid + ".apalbum";
      std::error_code error;
      const bool missing = core::isPlainPathComponent(*uuid) && !fs::exists(fs::path(getCatalogURL()) / file, error);
      losses.push_back({missing && !listsMembers ? Loss::Kind::missingFile : Loss::Kind::unreadable,
                        CatalogObjectProxy::Case::album, *uuid,
                        "The album '" + name + "' (" + *uuid + ") of the Aperture library '" + catalogFileName() +
                            "' is left out: its property list " + file + (missing ? " is missing" : " cannot be read") +
                            (listsMembers ? " and the library's database cannot list its photos: " + failure
                                          : std::string(" and the library's database does not list its photos"))});
    });
    reportPlacesNotCarried(db, carried, losses);
    reportAlbumsLeftOut(db, losses);
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe, "Unable to list the albums that cannot be carried of the Aperture catalog '" +
                                            catalogFileName() + "' : " + error.what());
    // The albums read the same rows: those after the failure are not converted.
    losses.push_back(passLoss("albums", error));
  }
  std::lock_guard lock(lossesMutex_);
  albumLosses_ = std::move(losses);
}

// Why each folder row that is not carried is not; empty for a built-in one.
void ApertureCatalogHelper::readFolderStates(Database& db, std::map<std::string, std::string>& notCarried) const {
  db.forEachRow(kFolderStatesQuery, {}, [&](const Row& row) {
    const auto uuid = textOf(row, "uuid");
    if (!uuid || organizationFolders_.contains(*uuid) || projects_.contains(*uuid) || notCarried.contains(*uuid))
      return;
    const auto type = integerOf(row, "folderType");
    if (integerOf(row, "isMagic").value_or(0) != 0) {
      notCarried[*uuid] = "";
    } else if (integerOf(row, "isInTrash").value_or(0) != 0) {
      notCarried[*uuid] = "is in the trash";
    } else if (type != 1 && type != 2 && type != 3) {
      notCarried[*uuid] = "is of a kind that is not converted";
    } else {
      notCarried[*uuid] = "is not converted";
    }
  });
}

// An item whose folder or project is not carried has no way up and arrives at the top of the tree;
// below a built-in folder it is there already.
void ApertureCatalogHelper::reportPlacesNotCarried(
    Database& db, const std::vector<std::tuple<std::string, std::string, std::string>>& albums,
    std::vector<Loss>& losses) const {
  std::map<std::string, std::string> notCarried{{kTopLevelAlbums, ""}, {kAllProjectsItem, ""}};
  try {
    readFolderStates(db, notCarried);
  } catch (const std::exception& error) {
    if (core::db::isInterruption(error)) throw;
    // The folders' own pass names a table that cannot be read; the albums still convert.
    TREMOLINE_KIT_LOG(LogLevel::error, "Cannot tell why folders of the Aperture catalog '" + catalogFileName() +
                                           "' are not carried: " + error.what());
    return;
  }
  const auto why = [&](const std::optional<std::string>& parent) -> std::optional<std::string> {
    if (!parent || parent->empty() || organizationFolders_.contains(*parent) || projects_.contains(*parent))
      return std::nullopt;
    const auto found = notCarried.find(*parent);
    if (found == notCarried.end()) return std::string("is not in the library");
    if (found->second.empty()) return std::nullopt;
    return found->second;
  };
  const auto moved = [&](CatalogObjectProxy::Case object, const std::string& what, const std::string& uuid,
                         const std::string& name, const std::string& reason) {
    losses.push_back({Loss::Kind::valueLost, object, uuid,
                      "The " + what + " '" + name + "' of the Aperture library '" + catalogFileName() +
                          "' is placed at the top: the folder or project that held it " + reason});
  };
  for (const auto& [uuid, folder] : organizationFolders_) {
    if (const auto reason = why(folder->parentUuid()))
      moved(CatalogObjectProxy::Case::folder, "folder", uuid, folder->name(), *reason);
  }
  for (const auto& [uuid, project] : projects_) {
    if (const auto reason = why(project->parentUuid()))
      moved(CatalogObjectProxy::Case::project, "project", uuid, project->name(), *reason);
  }
  for (const auto& [uuid, name, parent] : albums) {
    if (const auto reason = why(parent)) moved(CatalogObjectProxy::Case::album, "album", uuid, name, *reason);
  }
}

std::optional<std::set<std::string>> ApertureCatalogHelper::albumMembers(const std::string& albumUuid) const {
  // The album file names come from the database: a uuid that is no plain file name names no file.
  if (!core::isPlainPathComponent(albumUuid)) return std::nullopt;
  const auto file = fs::path(getCatalogURL()) / "Database" / "Albums" / (albumUuid + ".apalbum");
  std::error_code error;
  if (!fs::is_regular_file(file, error)) return std::nullopt;
  try {
    const auto plist = platform::Plist::read(file);
    const auto* list = plist.find("versionUuids");
    if (!list || !list->array()) return std::nullopt;
    std::set<std::string> members;
    for (const auto& item : *list->array()) {
      if (!item.string()) return std::nullopt;
      members.insert(*item.string());
    }
    return members;
  } catch (const std::exception& failure) {
    TREMOLINE_KIT_LOG(LogLevel::error, "'" + file.string() + "' : cannot read the album: " + failure.what());
    return std::nullopt;
  }
}

// What the kind numbers mean is not guessed: an album of another kind is named when it lists photos,
// or, listing none, when it is of subclass 3, that of the albums the user made.
void ApertureCatalogHelper::reportAlbumsLeftOut(Database& db, std::vector<Loss>& losses) const {
  std::set<std::string> implicit;
  if (db.hasColumn("RKFolder", "implicitAlbumUuid")) {
    db.forEachRow(kImplicitAlbumsQuery, {}, [&](const Row& row) {
      if (auto uuid = textOf(row, "implicitAlbumUuid")) implicit.insert(*uuid);
    });
  }
  db.forEachRow(kAlbumsNotCarriedQuery, {}, [&](const Row& row) {
    const auto uuid = textOf(row, "uuid");
    if (uuid && implicit.contains(*uuid)) return;
    const auto subclass = integerOf(row, "albumSubclass");
    std::size_t count = 0;
    if (uuid) {
      if (const auto members = albumMembers(db, *uuid)) count = members->size();
    }
    if (count == 0 && subclass != 3) return;
    const auto type = integerOf(row, "albumType");
    const auto name = textOf(row, "name");
    const auto named = name && !name->empty() ? *name : uuid.value_or("Untitled Album");
    const auto number = [](const std::optional<std::int64_t>& value) {
      return value ? std::to_string(*value) : std::string("none");
    };
    std::string message = "Album left out of the conversion: albums of type " + number(type) + " and subclass " +
                          number(subclass) + " of the Aperture library '" + catalogFileName() +
                          "' (books, light tables, web pages and the like) are not converted";
    if (count > 0) message += "; the photos in it (" + std::to_string(count) + ") are converted without it";
    losses.push_back({Loss::Kind::leftOut, CatalogObjectProxy::Case::album, named, std::move(message)});
  });
}

std::optional<std::set<std::string>> ApertureCatalogHelper::albumMembers(Database& db, const std::string& albumUuid,
                                                                         std::string* failure) const {
  if (auto members = albumMembers(albumUuid)) return members;
  try {
    if (!db.hasTable("RKAlbumVersion")) return std::nullopt;
    std::set<std::string> members;
    db.forEachRow(kAlbumVersionsQuery, {albumUuid}, [&](const Row& row) {
      if (auto uuid = textOf(row, "uuid")) members.insert(*uuid);
    });
    return members;
  } catch (const std::exception& error) {
    if (core::db::isInterruption(error)) throw;
    TREMOLINE_KIT_LOG(LogLevel::error, "Cannot read the members of the album " + albumUuid +
                                           " of the Aperture catalog '" + catalogFileName() + "': " + error.what());
    if (failure) *failure = error.what();
    return std::nullopt;
  }
}

std::set<std::string> ApertureCatalogHelper::albumIds() {
  // Counted like the listing: an album whose members cannot be read is in neither.
  std::set<std::string> ids;
  for (const auto& album : albums()) ids.insert(album->uuid());
  return ids;
}

std::vector<AlbumDefinitionPtr> ApertureCatalogHelper::albums() {
  std::vector<AlbumDefinitionPtr> out;
  try {
    read([&](Database& db) {
      db.forEachRow(kAlbumsQuery, {}, [&](const Row& row) {
        const auto uuid = textOf(row, "uuid");
        if (!uuid) return;
        auto members = albumMembers(db, *uuid);
        if (!members) return;
        auto album = std::make_shared<ApertureAlbumDefinition>(*uuid, textOf(row, "name").value_or("Untitled Album"),
                                                               textOf(row, "folderUuid"),
                                                               integerOf(row, "orderNumber").value_or(1));
        album->arrangedVersionUuids = arrangementOf(db, *uuid, *members);
        album->versionUuids = std::move(members);
        out.push_back(std::move(album));
      });
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::error, "Error while retrieving the Aperture Albums for the Aperture catalog '" +
                                           catalogFileName() + "': " + error.what());
  }
  return out;
}

AlbumDefinitionPtr ApertureCatalogHelper::album(const std::string& forId) {
  std::shared_ptr<ApertureAlbumDefinition> album;
  try {
    read([&](Database& db) {
      const auto make = [&](const Row& row, std::optional<std::int64_t> order) {
        const auto uuid = textOf(row, "uuid");
        if (!uuid) return;
        album = std::make_shared<ApertureAlbumDefinition>(*uuid, textOf(row, "name").value_or("Untitled Album"),
                                                          textOf(row, "folderUuid"), order);
        album->versionUuids = albumMembers(db, *uuid);
        if (album->versionUuids) album->arrangedVersionUuids = arrangementOf(db, *uuid, *album->versionUuids);
      };
      if (const auto row = db.fetchOne(kAlbumQuery, {forId}); row && textOf(*row, "uuid")) {
        make(*row, integerOf(*row, "orderNumber"));
      } else if (const auto plain = db.fetchOne(kAlbumWithoutOrderQuery, {forId})) {
        make(*plain, 1);
      }
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::error, "Error while retrieving the Aperture Album '" + forId +
                                           "' for the Aperture catalog '" + catalogFileName() + "' : " + error.what());
    return nullptr;
  }
  return album;
}

std::optional<bool> ApertureCatalogHelper::isRootAlbum(const std::string& forId) {
  const auto found = album(forId);
  if (!found) return std::nullopt;
  return found->parentUuid() == kTopLevelAlbums;
}

// ---- Projects and folders --------------------------------------------------------------------

std::set<std::string> ApertureCatalogHelper::projectIds() {
  std::set<std::string> ids;
  for (const auto& entry : projects_) ids.insert(entry.first);
  return ids;
}

std::vector<ProjectDefinitionPtr> ApertureCatalogHelper::projects() {
  std::vector<ProjectDefinitionPtr> out;
  for (const auto& entry : projects_) out.push_back(entry.second);
  return out;
}

ProjectDefinitionPtr ApertureCatalogHelper::project(const std::string& forId) {
  const auto it = projects_.find(forId);
  return it == projects_.end() ? nullptr : it->second;
}

AlbumDefinitionPtr ApertureCatalogHelper::syntheticAlbum(const std::string& forProjectId) {
  const auto it = projects_.find(forProjectId);
  if (it == projects_.end()) return nullptr;
  auto album = std::make_shared<ApertureAlbumDefinition>(forProjectId, it->second->name(), std::nullopt, 1);
  album->versionUuids = allStrings(kProjectVersionsQuery, "uuid", {forProjectId});
  return album;
}

std::optional<bool> ApertureCatalogHelper::isRootProject(const std::string& forId) {
  const auto it = projects_.find(forId);
  if (it == projects_.end()) return std::nullopt;
  return it->second->parentUuid() == kAllProjectsItem;
}

std::vector<std::string> ApertureCatalogHelper::folderIds() {
  std::vector<std::string> ids;
  for (const auto& entry : organizationFolders_) ids.push_back(entry.first);
  return ids;
}

OrganizationFolderPtr ApertureCatalogHelper::folder(const std::string& forId) {
  const auto it = organizationFolders_.find(forId);
  return it == organizationFolders_.end() ? nullptr : it->second;
}

std::optional<bool> ApertureCatalogHelper::isRootFolder(const std::string& forId) {
  const auto it = organizationFolders_.find(forId);
  if (it == organizationFolders_.end()) return std::nullopt;
  const auto parent = it->second->parentUuid();
  return parent == kAllProjectsItem || parent == kTopLevelAlbums;
}

// ---- Stacks ----------------------------------------------------------------------------------

void ApertureCatalogHelper::buildStacks() {
  if (stacks_) return;
  // Set first: a failed read is not tried again.
  stacks_.emplace();
  {
    std::lock_guard lock(lossesMutex_);
    stackLosses_.clear();
  }
  if (!dbQueue()) return;
  try {
    read([&](Database& db) {
      // A version in the trash may keep its place in a stack: the stack converted is that of the
      // versions the library shows, and one of trashed versions only is none.
      std::set<std::string> unlisted;
      db.forEachRow(kUnlistedVersionsQuery, {}, [&](const Row& row) {
        if (auto uuid = textOf(row, "uuid")) unlisted.insert(std::move(*uuid));
      });
      db.forEachRow(kStackContentQuery, {}, [&](const Row& row) {
        const auto uuid = textOf(row, "stackUuid");
        const auto version = textOf(row, "versionUuid");
        if (!uuid || !version || unlisted.count(*version)) return;
        auto& stack = (*stacks_)[*uuid];
        if (!stack) {
          stack = std::make_shared<ApertureStackDefinition>(*uuid);
          if (const auto state = db.fetchOne(kStackStateQuery, {*uuid})) {
            stack->isExpanded_ = integerOf(*state, "isExpanded").value_or(0) != 0;
          }
        }
        stack->_versionUuids.push_back(*version);
      });
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe, "Error while retrieving the Aperture Stacks for the Aperture catalog '" +
                                            catalogFileName() + "': " + error.what());
    std::lock_guard lock(lossesMutex_);
    stackLosses_ = {passLoss("stacks", error)};
  }
}

std::set<std::string> ApertureCatalogHelper::stackIds() {
  buildStacks();
  std::set<std::string> ids;
  for (const auto& entry : *stacks_) ids.insert(entry.first);
  return ids;
}

StackDefinitionPtr ApertureCatalogHelper::stack(const std::string& forId) {
  buildStacks();
  const auto it = stacks_->find(forId);
  return it == stacks_->end() ? nullptr : it->second;
}

std::vector<StackDefinitionPtr> ApertureCatalogHelper::stacks() {
  buildStacks();
  std::vector<StackDefinitionPtr> out;
  for (const auto& entry : *stacks_) out.push_back(entry.second);
  return out;
}

// ---- Volumes, timeline, pairs ----------------------------------------------------------------

std::vector<FileVolumePtr> ApertureCatalogHelper::fileVolumes() {
  // The map is keyed by uuid: its order is the uuid order.
  std::vector<FileVolumePtr> out;
  for (const auto& entry : fileVolumes_) out.push_back(entry.second);
  return out;
}

std::int64_t ApertureCatalogHelper::masterCount(const FileVolume& on) {
  const auto path = on.url();
  std::optional<std::string> name;
  if (const auto volume = CatalogVolume::fromURL(path, true)) name = volume->name();
  const auto& startup = CatalogVolume::startupVolume();
  const bool isStartup = path.rfind("/Volumes", 0) != 0 || path == "/Volumes/" + startup.name();
  std::int64_t sum = 0;
  try {
    read([&](Database& db) {
      db.forEachRow(kVolumeCountsQuery, {}, [&](const Row& row) {
        const auto volumeName = textOf(row, "name");
        const auto count = integerOf(row, "count");
        if (!volumeName || !count) return;
        if (isStartup ? *volumeName == startup.name() : (name && *name == *volumeName)) sum += *count;
      });
    });
  } catch (const std::exception&) {
  }
  return sum;
}

std::vector<core::CountOnDate> ApertureCatalogHelper::getPhotoDates() {
  std::vector<core::CountOnDate> dates;
  try {
    read([&](Database& db) {
      db.forEachRow(kTimelineQuery, {}, [&](const Row& row) {
        const auto julian = realOf(row, "julian");
        const auto count = integerOf(row, "count");
        if (!julian || !count || !std::isfinite(*julian)) return;
        // Julian day 2440587.5 is 1970-01-01 00:00 UTC.
        const double seconds = std::round((*julian - 2440587.5) * 86400.0);
        if (!metaDateHolds(seconds)) return;
        dates.emplace_back(Date(std::chrono::seconds(static_cast<std::int64_t>(seconds))), *count);
      });
    });
  } catch (const std::exception& error) {
    // A stopped read is no fault of the catalog, and part of a timeline is none.
    if (core::db::isInterruption(error)) throw;
    TREMOLINE_KIT_LOG(LogLevel::severe, "Error while building the timeline for the Apple Aperture catalog '" +
                                            catalogFileName() + "': " + error.what());
  }
  return dates;
}

std::set<std::string> ApertureCatalogHelper::masterIdsWithAlternate() {
  return allStrings(std::string(kAlternateMastersQuery) + photoStreamFilter(), "uuid");
}

}  // namespace tremoline::kit
