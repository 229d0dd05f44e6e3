// Projects, albums, groups and import sessions of a Capture One catalog: rows of ZCOLLECTION.

#include <chrono>
#include <cmath>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <unordered_map>

#include "core/db/database.h"
#include "core/db/database_writer.h"
#include "core/db/row.h"
#include "core/util/date_formatter.h"
#include "kit/captureone/captureone_catalog_helper.h"
#include "kit/captureone/captureone_queries.h"
#include "kit/captureone/captureone_record_decoding.h"
#include "kit/model/tree_cuts.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {

using namespace captureone_detail;
using core::db::Database;
using core::db::Row;
using platform::LogLevel;
using Q = CaptureOneSQLQuery;

// Has to be asked before a key is taken out of an identifier. Keys have a meaning within one
// catalog and one kind of row: row 12 of another catalog would otherwise be looked up here and
// find an unrelated collection.
bool CaptureOneCatalogHelper::ownsIdentifier(const std::string& uuid,
                                             std::initializer_list<std::string_view> entities) const {
  // An identifier of another catalog, or of another kind of row, finds nothing here.
  if (catalogUUIDFromUUID(uuid) != catalogUUID_) return false;
  const auto ent = entityFromUUID(uuid);
  if (!ent) return false;
  for (const auto name : entities) {
    if (entity(name) == *ent) return true;
  }
  return false;
}

// Returns the variant identifiers of one collection in the order the query gives them. The query
// follows the catalog version: 1409 takes the first, 1410 and 1599 the second, 1600 the third.
// Runs on the caller's open database, so it can be used inside a read().
std::vector<std::string> CaptureOneCatalogHelper::collectionMembers(Database& db, std::int64_t collection) {
  std::vector<std::string> members;
  const auto query = dbVersion_ < 1410   ? Q::GetCollectionContentQuery_v1310
                     : dbVersion_ < 1600 ? Q::GetCollectionContentQuery_v1410
                                         : Q::GetCollectionContentQuery_v1600;
  try {
    db.forEachRow(sqlText(query), {collection}, [&](const Row& row) {
      // A member without an identifier could not be matched to a version later, so it is passed
      // over.
      if (auto uuid = field<std::string>(row, "vuuid")) members.push_back(std::move(*uuid));
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe, "Unable to retrieve the versions that belong to the Collection '" +
                                            catalogFileName() + "' : " + error.what());
    // A collection is listed whole or as empty; the members read before the failure are dropped.
    members.clear();
  }
  return members;
}

// Builds an album with its members, which costs one more query for each row. The result is null
// when the row has no key or entity, so callers have to check it before use.
std::shared_ptr<CaptureOneAlbumDefinition> CaptureOneCatalogHelper::albumFromRow(Database& db, const Row& row) {
  const auto pk = field<std::int64_t>(row, "Z_PK");
  const auto ent = field<std::int64_t>(row, "Z_ENT");
  if (!pk || !ent) {
    TREMOLINE_KIT_LOG(LogLevel::warning, "Skipping a collection row without key or entity");
    return nullptr;
  }
  // A name gone from a damaged catalog is an empty one: the album still holds its photos.
  auto album = std::make_shared<CaptureOneAlbumDefinition>(field<std::string>(row, "ZNAME").value_or(""),
                                                           uuidFor(*pk, *ent, catalogUUID_), parentUuidOf(row),
                                                           std::nullopt, field<std::int64_t>(row, "ZCOLLECTIONINDEX"));
  const auto members = collectionMembers(db, *pk);
  album->setVersionUuids(members);
  return album;
}

// ---- Albums --------------------------------------------------------------------------------------

// The albums of the session groups are import sessions and captures, not the user's. An album
// without a parent is the user's all the same: the catalog's own rows without one are of other kinds.
bool CaptureOneCatalogHelper::isSessionAlbum(const Row& row) const {
  // A missing parent gives false here, which is what keeps top-level albums among the user's.
  const auto parent = field<std::int64_t>(row, "ZPARENT");
  return parent && (*parent == pkOfCaptureSessionRoot_ || *parent == pkOfImportSessionRoot_);
}

std::set<std::string> CaptureOneCatalogHelper::albumIds() {
  std::set<std::string> ids;
  try {
    read([&](Database& db) {
      // Reads keys alone and no members, so it is much cheaper than albums() when identifiers are
      // enough. Both apply the same session filter and so speak of the same albums.
      db.forEachRow(sqlText(Q::GetAlbumsId), {entity("AlbumCollection")}, [&](const Row& row) {
        if (isSessionAlbum(row)) return;
        const auto pk = field<std::int64_t>(row, "Z_PK");
        const auto ent = field<std::int64_t>(row, "Z_ENT");
        if (pk && ent) ids.insert(uuidFor(*pk, *ent, catalogUUID_));
      });
    });
  } catch (const std::exception&) {
    TREMOLINE_KIT_LOG(LogLevel::error, "Unexpected DB error while executing " + std::string(sqlText(Q::GetAlbumsId)));
  }
  return ids;
}

std::vector<AlbumDefinitionPtr> CaptureOneCatalogHelper::albums() {
  std::vector<AlbumDefinitionPtr> list;
  try {
    read([&](Database& db) {
      // The rows are fetched in full first, because albumFromRow() runs a further query on the
      // same database for each of them.
      const auto rows = db.fetchAll(sqlText(Q::GetAllAlbumsForEntity), {entity("AlbumCollection")});
      for (const auto& row : rows) {
        // A parent no row holds (a damaged catalog) is none: the album converts at the top, named.
        if (isSessionAlbum(row)) continue;
        if (auto album = albumFromRow(db, row)) list.push_back(album);
      }
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe,
                      "Unable to retrieve the albums of the C1 catalog '" + catalogFileName() + "' : " + error.what());
    // A partial list would look like a catalog with fewer albums, so a failure gives an empty one.
    list.clear();
  }
  return list;
}

// Finds one album by its identifier, or null for an identifier of another catalog or kind, a key
// without a row, and a failed read. Unlike albums() it applies no session filter, so an import
// session's album can be fetched here too.
AlbumDefinitionPtr CaptureOneCatalogHelper::album(const std::string& forId) {
  if (!ownsIdentifier(forId, {"AlbumCollection"})) return nullptr;
  const auto pk = pkFromUUID(forId);
  if (!pk) return nullptr;
  AlbumDefinitionPtr album;
  try {
    read([&](Database& db) {
      // The row may be gone since the identifier was made; the album then stays null.
      if (const auto row = db.fetchOne(sqlText(Q::GetCollectionFromZPK), {*pk})) album = albumFromRow(db, *row);
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe,
                      "Unable to retrieve the album of the C1 catalog '" + catalogFileName() + "' : " + error.what());
    return nullptr;
  }
  return album;
}

// Three answers: nothing for an unknown album, true for one without a parent, false for one inside
// a group or project.
std::optional<bool> CaptureOneCatalogHelper::isRootAlbum(const std::string& forId) {
  const auto found = album(forId);
  if (!found) return std::nullopt;
  return !found->parentUuid().has_value();
}

std::vector<std::shared_ptr<SmartAlbumDefinition>> CaptureOneCatalogHelper::smartAlbums() {
  std::vector<std::shared_ptr<SmartAlbumDefinition>> list;
  try {
    read([&](Database& db) {
      // The album query with the rule: smart albums are rows of their own entity.
      static const std::string query =
          "SELECT zc.Z_PK, zc.ZNAME, zc.ZPARENT, zc.Z_ENT, zc.ZCOLLECTIONINDEX, zc.ZSMARTCRITERIA, (SELECT zcp.Z_ENT "
          "FROM ZCOLLECTION zcp WHERE zcp.Z_PK = zc.ZPARENT) as ZPARENT_ENT FROM ZCOLLECTION zc WHERE zc.Z_ENT = ?";
      // ZPARENT holds just the parent's key, while an identifier also needs the entity; the
      // subquery supplies it as ZPARENT_ENT.
      db.forEachRow(query, {entity("SmartCollection")}, [&](const Row& row) {
        const auto pk = field<std::int64_t>(row, "Z_PK");
        const auto ent = field<std::int64_t>(row, "Z_ENT");
        // Leaves the callback for this row and not the whole method: the rows that follow are
        // still read.
        if (!pk || !ent) return;
        list.push_back(std::make_shared<CaptureOneSmartAlbumDefinition>(
            field<std::string>(row, "ZNAME").value_or(""), uuidFor(*pk, *ent, catalogUUID_), parentUuidOf(row),
            field<std::string>(row, "ZSMARTCRITERIA").value_or(""), field<std::int64_t>(row, "ZCOLLECTIONINDEX")));
      });
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe, "Unable to retrieve the smart albums of the C1 catalog '" + catalogFileName() +
                                            "' : " + error.what());
    // Nothing partial is returned. The flag below is set by the same call that tests it, so the
    // issue is added at the first failure and not again, however often the method is called.
    list.clear();
    // The run goes on without them, so the report must say so.
    if (!smartAlbumsUnreadable_.exchange(true))
      addIssue(CatalogObjectType::album, "smart albums", std::string("cannot read the smart albums: ") + error.what());
  }
  return list;
}

// ---- Stacks --------------------------------------------------------------------------------------

std::vector<StackDefinitionPtr> CaptureOneCatalogHelper::stacks() {
  // One joined row: a variant of an image that is linked to a stack. An image with two variants
  // gives two of these, with the same stack, image and pick.
  struct Member {
    std::int64_t stack = 0;
    bool expanded = true;
    // Empty when the stack names no pick; it then equals no image and the order of the links
    // stands.
    std::optional<std::int64_t> picked;
    std::int64_t image = 0;
    std::string variant;
  };
  std::vector<Member> members;
  try {
    read([&](Database& db) {
      static const std::string query =
          "SELECT zs.Z_PK AS stack, zs.ZOUTLINE AS outline, zs.ZPICKEDIMAGE AS picked, zsil.ZIMAGE AS image, "
          "zv.ZVARIANTUUID AS vuuid FROM ZSTACK zs JOIN ZSTACKIMAGELINK zsil ON zsil.ZSTACK = zs.Z_PK JOIN ZVARIANT zv "
          "ON zv.ZIMAGE = zsil.ZIMAGE ORDER BY zs.Z_PK, zsil.ZINDEX, zsil.Z_PK, zv.ZINDEX, zv.Z_PK";
      // The query sorts by stack first, and the grouping further down depends on it: it takes
      // neighbouring rows with the same stack as one stack, so another order would split stacks
      // apart.
      db.forEachRow(query, {}, [&](const Row& row) {
        const auto stack = field<std::int64_t>(row, "stack");
        const auto image = field<std::int64_t>(row, "image");
        auto variant = field<std::string>(row, "vuuid");
        if (!stack || !image || !variant) return;
        // An outline that is missing differs from "Collapsed" as well, so such a stack counts as
        // expanded.
        members.push_back({*stack, field<std::string>(row, "outline") != "Collapsed",
                           field<std::int64_t>(row, "picked"), *image, std::move(*variant)});
      });
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe,
                      "Unable to retrieve the stacks of the C1 catalog '" + catalogFileName() + "' : " + error.what());
    return {};
  }
  // Made a part at a time, the versions are not all at hand: the members' images are asked which
  // of their variants the reading makes versions of.
  std::optional<std::set<std::string>> photoVersions;
  if (versionsByPart_) {
    std::vector<std::int64_t> images;
    // An image stands in this list once for each of its variants in a stack, so repeats are to be
    // expected.
    for (const auto& member : members) images.push_back(member.image);
    try {
      photoVersions = versionUuidsOfImages(std::move(images));
    } catch (const std::exception& error) {
      TREMOLINE_KIT_LOG(LogLevel::severe, "Unable to retrieve the stacks of the C1 catalog '" + catalogFileName() +
                                              "' : " + error.what());
      // Without this answer members could not be told from variants in the trash, so no stacks are
      // returned rather than wrong ones.
      return {};
    }
  }
  // Uses the set when it was filled above, and otherwise asks the versions already loaded.
  const auto isPhotoVersion = [&](const std::string& uuid) {
    return photoVersions ? photoVersions->count(uuid) != 0 : hasVersion(uuid);
  };
  std::vector<StackDefinitionPtr> list;
  // Each turn handles the run of rows of one stack, from first up to end. The loop header has no
  // increment, since the last statement moves first to end; the run holds at least its own first
  // row, so the loop moves forward.
  for (std::size_t first = 0; first < members.size();) {
    std::size_t end = first;
    std::vector<std::string> versions;
    // Counts distinct images and not variants, for the test after the loop.
    std::set<std::int64_t> images;
    // The pick is the stack's top whatever its place among the links: its variants lead, the
    // others keep their order.
    std::size_t picks = 0;
    for (; end < members.size() && members[end].stack == members[first].stack; ++end) {
      // Variants the catalog does not list (in the trash) are no members.
      // A video's variant is a member as a photo's is.
      if (!isPhotoVersion(members[end].variant) && !videoVersion(members[end].variant)) continue;
      if (members[end].picked == members[end].image) {
        // Insertion at picks, which then grows, keeps the pick's own variants in order. With image
        // 7 picked and rows 5a, 7a, 7b, 6a, the list goes 5a; 7a 5a; 7a 7b 5a; 7a 7b 5a 6a.
        versions.insert(versions.begin() + static_cast<std::ptrdiff_t>(picks++), members[end].variant);
      } else {
        versions.push_back(members[end].variant);
      }
      images.insert(members[end].image);
    }
    // A stack needs two different images: three variants of one photo are none. Skipped variants
    // never reach the set, so a stack of two photos with one in the trash is dropped as well.
    if (images.size() > 1) {
      list.push_back(std::make_shared<CaptureOneStackDefinition>(
          uuidFor(members[first].stack, entity("Stack"), catalogUUID_), std::move(versions), members[first].expanded));
    }
    first = end;
  }
  return list;
}

// Goes through stacks() instead of the table, so that a stack dropped there has no identifier
// here.
std::set<std::string> CaptureOneCatalogHelper::stackIds() {
  std::set<std::string> ids;
  for (const auto& found : stacks()) ids.insert(found->uuid());
  return ids;
}

StackDefinitionPtr CaptureOneCatalogHelper::stack(const std::string& forId) {
  if (!ownsIdentifier(forId, {"Stack"})) return nullptr;
  // Searches the built list for the same reason: a row in ZSTACK alone does not make a stack that
  // can be returned.
  for (auto& found : stacks()) {
    if (found->uuid() == forId) return found;
  }
  return nullptr;
}

// ---- Projects ------------------------------------------------------------------------------------

std::set<std::string> CaptureOneCatalogHelper::projectIds() {
  std::set<std::string> ids;
  try {
    read([&](Database& db) {
      db.forEachRow(sqlText(Q::GetProjectsId), {entity("ProjectCollection")}, [&](const Row& row) {
        const auto pk = field<std::int64_t>(row, "Z_PK");
        const auto ent = field<std::int64_t>(row, "Z_ENT");
        // The root collection is filtered out, as in projects(), so that the identifiers and the
        // definitions agree.
        if (pk && ent && *pk != pkOfRoot_) ids.insert(uuidFor(*pk, *ent, catalogUUID_));
      });
    });
  } catch (const std::exception&) {
    TREMOLINE_KIT_LOG(LogLevel::error, "Unexpected DB error while executing " + std::string(sqlText(Q::GetProjectsId)));
  }
  return ids;
}

namespace {
// The parent is passed in, since this free function has no access to the helper's own lookup. Null
// when the row has no key or entity; a missing name becomes an empty one.
std::shared_ptr<CaptureOneProjectDefinition> projectFromRow(const Row& row, const std::string& catalogUUID,
                                                            const std::optional<std::string>& parent) {
  const auto pk = field<std::int64_t>(row, "Z_PK");
  const auto ent = field<std::int64_t>(row, "Z_ENT");
  if (!pk || !ent) return nullptr;
  return std::make_shared<CaptureOneProjectDefinition>(uuidFor(*pk, *ent, catalogUUID), parent,
                                                       field<std::string>(row, "ZNAME").value_or(""),
                                                       field<std::int64_t>(row, "ZCOLLECTIONINDEX"));
}
}  // namespace

std::vector<ProjectDefinitionPtr> CaptureOneCatalogHelper::projects() {
  std::vector<ProjectDefinitionPtr> list;
  try {
    read([&](Database& db) {
      for (const auto& row :
           db.fetchAll(sqlText(Q::GetAllProjectsOrFoldersForEntities), {entity("ProjectCollection")})) {
        // A row without a key is not equal to the root and passes this test; projectFromRow() then
        // returns null for it and it is dropped on the next line.
        if (field<std::int64_t>(row, "Z_PK") == pkOfRoot_) continue;
        if (auto project = projectFromRow(row, catalogUUID_, parentUuidOf(row))) list.push_back(project);
      }
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe, "Unable to retrieve the projects of the C1 catalog '" + catalogFileName() +
                                            "' : " + error.what());
    list.clear();
  }
  return list;
}

// Follows the same steps as album(): the identifier is checked, its key extracted, the row read.
// The root is not filtered out here, so its identifier is not refused as long as it is of the
// project kind.
ProjectDefinitionPtr CaptureOneCatalogHelper::project(const std::string& forId) {
  if (!ownsIdentifier(forId, {"ProjectCollection"})) return nullptr;
  const auto pk = pkFromUUID(forId);
  if (!pk) return nullptr;
  ProjectDefinitionPtr project;
  try {
    read([&](Database& db) {
      if (const auto row = db.fetchOne(sqlText(Q::GetCollectionFromZPK), {*pk})) {
        project = projectFromRow(*row, catalogUUID_, parentUuidOf(*row));
      }
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe, "Unable to retrieve the projects of the C1 catalog '" + catalogFileName() +
                                            "' : " + error.what());
    return nullptr;
  }
  return project;
}

// Presents a project as one album: it takes the project's identifier, name and parent, and its
// members are those of the collections directly below it. Deeper levels are not followed, and a
// variant in two of these collections is listed twice.
AlbumDefinitionPtr CaptureOneCatalogHelper::syntheticAlbum(const std::string& forProjectId) {
  const auto found = project(forProjectId);
  if (!found) return nullptr;
  // Can be dereferenced without a test, because project() returns null when the identifier holds
  // no key.
  const auto projectPK = *pkFromUUID(forProjectId);
  std::vector<std::string> members;
  try {
    read([&](Database& db) {
      for (const auto& row : db.fetchAll(sqlText(Q::GetAllCollections))) {
        const auto parent = field<std::int64_t>(row, "ZPARENT");
        const auto pk = field<std::int64_t>(row, "Z_PK");
        // All collections are read and compared by parent here; a collection without a parent or
        // key belongs to no project.
        if (!parent || !pk || *parent != projectPK) continue;
        // At this point the parent is the project itself, so this leaves a project that is one of
        // the session roots without members.
        if (*parent == pkOfImportSessionRoot_ || *parent == pkOfCaptureSessionRoot_) continue;
        const auto inside = collectionMembers(db, *pk);
        members.insert(members.end(), inside.begin(), inside.end());
      }
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe, "Unable to retrieve the projects of the C1 catalog '" + catalogFileName() +
                                            "' : " + error.what());
  }
  return std::make_shared<CaptureOneAlbumDefinition>(found->name(), forProjectId, found->parentUuid(), members, 0);
}

std::optional<bool> CaptureOneCatalogHelper::isRootProject(const std::string& forId) {
  const auto found = project(forId);
  if (!found) return std::nullopt;
  return !found->parentUuid().has_value();
}

// ---- Groups --------------------------------------------------------------------------------------

std::vector<std::string> CaptureOneCatalogHelper::folderIds() {
  std::vector<std::string> ids;
  // The groups are already in memory, so this and the two methods below make no query and cannot
  // fail on the database.
  for (const auto& [uuid, folder] : organizationFolders_) ids.push_back(uuid);
  return ids;
}

OrganizationFolderPtr CaptureOneCatalogHelper::folder(const std::string& forId) {
  const auto it = organizationFolders_.find(forId);
  return it == organizationFolders_.end() ? nullptr : it->second;
}

std::optional<bool> CaptureOneCatalogHelper::isRootFolder(const std::string& forId) {
  const auto found = folder(forId);
  if (!found) return std::nullopt;
  return !found->parentUuid().has_value();
}

// ---- Collections whose parent is gone ------------------------------------------------------------

void CaptureOneCatalogHelper::initOrphanedCollections(Database& db) {
  // Cleared first, so that a second run replaces the losses instead of doubling them.
  orphanLosses_.clear();
  try {
    const auto group = entity("VirtualFolderCollection");
    // A collection that names a parent for which no row exists is an orphan; one with no parent at
    // all is an ordinary top-level one and is not selected.
    const auto rows = db.fetchAll(
        "SELECT zc.ZNAME, zc.Z_ENT FROM ZCOLLECTION zc WHERE zc.ZPARENT IS NOT NULL AND zc.Z_ENT IN (?, ?, ?, ?) "
        "AND NOT EXISTS (SELECT 1 FROM ZCOLLECTION p WHERE p.Z_PK = zc.ZPARENT) ORDER BY zc.Z_PK",
        {entity("AlbumCollection"), entity("SmartCollection"), entity("ProjectCollection"), group});
    for (const auto& row : rows) {
      const auto name = field<std::string>(row, "ZNAME");
      // Groups are reported as folders; albums, smart albums and projects are all reported as
      // albums.
      const bool isGroup = field<std::int64_t>(row, "Z_ENT") == group;
      orphanLosses_.push_back({Loss::Kind::valueLost,
                               isGroup ? CatalogObjectProxy::Case::folder : CatalogObjectProxy::Case::album,
                               name && !name->empty() ? *name : "Untitled",
                               "The group holding it is gone from the Capture One catalog '" + catalogFileName() +
                                   "': it converts at the top"});
    }
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(
        LogLevel::severe,
        catalogFailureMessage("Unable to list the collections of the CaptureOne catalog '", error.what()));
  }
}

// ---- Groups out of place --------------------------------------------------------------------------

// A ring of groups is cut where the walk meets it, a chain beyond any real depth every so many
// groups, so that every group has a way to the top that writers can follow.
void CaptureOneCatalogHelper::placeGroupsInRings() {
  // As for the orphans, the losses of an earlier run are dropped first.
  groupPlacementLosses_.clear();
  std::vector<std::string> uuids, cut;
  for (const auto& [uuid, group] : organizationFolders_) uuids.push_back(uuid);
  cutRingsAndDeepChains(
      uuids,
      [&](const std::string& uuid) -> std::optional<std::string> {
        // A parent that is no group, such as a project, or that has no entry ends the walk as a
        // top would. The test also makes sure that the at() above is given uuids the map holds.
        const auto parent = organizationFolders_.at(uuid)->parentUuid();
        if (!parent || !organizationFolders_.contains(*parent)) return std::nullopt;
        return parent;
      },
      [&](const std::string& uuid, TreeCut why) {
        // Cuts are noted here and applied after the walk, which still reads the parents out of the
        // same map.
        cut.push_back(uuid);
        const auto name = organizationFolders_.at(uuid)->name();
        groupPlacementLosses_.push_back({Loss::Kind::valueLost, CatalogObjectProxy::Case::folder,
                                         name.empty() ? "Untitled" : name,
                                         "The group '" + name + "' of the Capture One catalog '" + catalogFileName() +
                                             "' is placed at the top of the collections: " +
                                             (why == TreeCut::ring ? "the groups that held it hold each other"
                                                                   : "its groups are nested too deep")});
      });
  for (const auto& uuid : cut) {
    const auto group = organizationFolders_.at(uuid);
    // The definition is replaced by a new one without a parent; identifier, name and order number
    // stay. Groups inside it still name the same identifier and so move along with it. If A and B
    // hold each other and the cut falls on A, A goes to the top and B stays below A.
    organizationFolders_[uuid] =
        std::make_shared<CaptureOneOrganizationFolder>(uuid, group->name(), std::nullopt, group->orderNumber());
  }
}

// ---- Capture albums ------------------------------------------------------------------------------

void CaptureOneCatalogHelper::initCaptureAlbums(Database& db) {
  // Comes before the test for the root, so that a catalog without capture albums ends up with no
  // losses instead of old ones.
  captureAlbumLosses_.clear();
  // Zero stands for a catalog that has no such root collection.
  if (pkOfCaptureSessionRoot_ == 0) return;
  try {
    // The query for import sessions lists the albums below a given parent, so it serves here with
    // the key of the capture root.
    const auto rows = db.fetchAll(sqlText(Q::GetImportSessions), {entity("AlbumCollection"), pkOfCaptureSessionRoot_});
    for (const auto& row : rows) {
      const auto pk = field<std::int64_t>(row, "Z_PK");
      if (!pk) continue;
      const auto name = field<std::string>(row, "ZNAME");
      const auto named = name && !name->empty() ? *name : "Untitled Album";
      // collectionMembers() handles its own errors and returns an empty list, so an album that
      // cannot be read is still reported, without a number.
      const auto count = collectionMembers(db, *pk).size();
      std::string message =
          "Album left out of the conversion: the capture albums (below \"Recent Captures\") of the "
          "Capture One catalog '" +
          catalogFileName() + "' are not converted";
      // An album with 12 members gets "; the photos in it (12) are converted without it"; an empty
      // one has nothing to add.
      if (count > 0) message += "; the photos in it (" + std::to_string(count) + ") are converted without it";
      captureAlbumLosses_.push_back({Loss::Kind::leftOut, CatalogObjectProxy::Case::album, named, std::move(message)});
    }
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(
        LogLevel::severe,
        catalogFailureMessage("Unable to list the capture albums of the CaptureOne catalog '", error.what()));
  }
}

// ---- Import sessions -----------------------------------------------------------------------------

std::set<std::string> CaptureOneCatalogHelper::importSessionsIds() {
  std::set<std::string> ids;
  for (const auto& session : importSessions()) ids.insert(session->uuid());
  return ids;
}

// Reads the sessions once and keeps them in importMap_, from which later calls are served.
std::vector<ImportDefinitionPtr> CaptureOneCatalogHelper::importSessions() {
  // The thread may hold this mutex already: importSessionForMasterId() calls importSession(),
  // which comes here, while under the lock. So the mutex has to allow the same thread to lock it
  // again.
  std::lock_guard lock(mutex_);
  if (!importMap_) {
    std::map<std::string, std::shared_ptr<CaptureOneImportDefinition>> sessions;
    try {
      read([&](Database& db) {
        db.forEachRow(
            sqlText(Q::GetImportSessions), {entity("AlbumCollection"), pkOfImportSessionRoot_}, [&](const Row& row) {
              const auto pk = field<std::int64_t>(row, "Z_PK");
              const auto ent = field<std::int64_t>(row, "Z_ENT");
              if (!pk || !ent) return;
              std::optional<Date> date;
              // An infinite value or NaN cannot be converted to a whole number of clock ticks, as
              // the cast on the next line requires. The session then stays in the list without a
              // date.
              if (const auto seconds = field<double>(row, "ZDATECREATED"); seconds && std::isfinite(*seconds)) {
                date = Date(std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(*seconds)));
              }
              const auto uuid = uuidFor(*pk, *ent, catalogUUID_);
              sessions[uuid] =
                  std::make_shared<CaptureOneImportDefinition>(uuid, date, field<std::string>(row, "ZNAME"));
            });
      });
      // Stored after a complete read and not before: a failure leaves the map unset, so the next
      // call tries again. A catalog without sessions stores an empty map, which is not read again.
      importMap_ = std::move(sessions);
    } catch (const std::exception& error) {
      TREMOLINE_KIT_LOG(
          LogLevel::severe,
          catalogFailureMessage("Unable to compute the list of import Sessions  of the CaptureOne catalog '",
                                error.what()));
      return {};
    }
  }
  std::vector<ImportDefinitionPtr> list;
  // The map is sorted by identifier, so the list comes in that order and not by date.
  for (const auto& [uuid, session] : *importMap_) list.push_back(session);
  return list;
}

// Gives each master the session it came with. The masters have to be loaded before, since this
// method does not load them and does nothing without their map.
void CaptureOneCatalogHelper::buildImportMaps() {
  if (!masterMap_) return;
  // Called for its effect of filling importMap_; the list it returns is not needed. The map is
  // still unset if the read failed, hence the test that follows.
  importSessions();
  if (!importMap_) return;
  // A session lists its variants; a master belongs to the session of its variants (the first
  // session that lists one), which it keeps as the session's one shared uuid.
  std::map<std::string, std::string> imageOfVariant;
  std::unordered_map<CaptureOneMasterDefinition*, std::shared_ptr<const std::string>> importOfMaster;
  try {
    read([&](Database& db) {
      db.forEachRow(sqlText(Q::GetAllVersions), {}, [&](const Row& row) {
        const auto image = field<std::int64_t>(row, "ZIMAGE");
        const auto uuid = field<std::string>(row, "ZVARIANTUUID");
        // Masters are kept under the identifier of their image, so the image key is turned into
        // that form for the lookup below.
        if (image && uuid) imageOfVariant[*uuid] = uuidFor(*image, entity("Image"), catalogUUID_);
      });
      for (const auto& [sessionUuid, session] : *importMap_) {
        const auto pk = pkFromUUID(sessionUuid);
        if (!pk) continue;
        // One string for each session, shared by its masters, instead of a copy in each of them.
        const auto shared = std::make_shared<const std::string>(sessionUuid);
        for (const auto& variant : collectionMembers(db, *pk)) {
          const auto it = imageOfVariant.find(variant);
          if (it == imageOfVariant.end()) continue;
          if (const auto master = masterMap_->find(it->second); master != masterMap_->end()) {
            // emplace() does not overwrite, which is what makes the first session win. Sessions
            // are walked in the order of their identifiers, so when two list variants of one
            // master, the lower identifier gets it.
            importOfMaster.emplace(master->second.get(), shared);
          }
        }
      }
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe,
                      std::string("Unable to read the import sessions of the masters: ") + error.what());
  }
  // The pointers belong to entries of masterMap_, which must not be changed between the lookup and
  // this loop. A master that no session lists is not touched.
  for (auto& [master, session] : importOfMaster) master->_importUuid = std::move(session);
}

ImportDefinitionPtr CaptureOneCatalogHelper::importSession(const std::string& forId) {
  // Fills the map if that has not happened yet; a null after this means an unknown identifier or a
  // failed read.
  importSessions();
  std::lock_guard lock(mutex_);
  if (!importMap_) return nullptr;
  const auto it = importMap_->find(forId);
  return it == importMap_->end() ? nullptr : it->second;
}

ImportDefinitionPtr CaptureOneCatalogHelper::importSessionForMasterId(const std::string& masterId) {
  // The list is dropped: the call is there so that the masters are loaded before masterMap_ is
  // searched.
  masters(nullptr);
  std::lock_guard lock(mutex_);
  if (!masterMap_) return nullptr;
  const auto it = masterMap_->find(masterId);
  // Tells apart two cases that both give null: a master that is unknown, and one that belongs to
  // no session.
  if (it == masterMap_->end() || !it->second->_importUuid) return nullptr;
  return importSession(*it->second->_importUuid);
}

// With sameDay the calendar days are compared, otherwise the exact instants. Sessions at 23:50 and
// at 00:10 are twenty minutes apart but on different days, so sameDay does not match them.
std::vector<ImportDefinitionPtr> CaptureOneCatalogHelper::importSessions(Date forDate, bool sameDay) {
  std::vector<ImportDefinitionPtr> result;
  // Calendar days in the current time zone: two sessions of one evening share a day.
  const auto dayOf = [](Date date) {
    const auto seconds = core::shownSecond(date);
    std::tm local{};
    // Writes into the local variable; localtime() would use a buffer shared between threads.
    localtime_r(&seconds, &local);
    return std::make_tuple(local.tm_year, local.tm_mon, local.tm_mday);
  };
  for (const auto& session : importSessions()) {
    const auto date = session->importDate();
    // A session without a date matches no date, in either mode.
    if (!date) continue;
    if (sameDay ? dayOf(*date) == dayOf(forDate) : *date == forDate) result.push_back(session);
  }
  return result;
}

std::vector<MasterDefinitionPtr> CaptureOneCatalogHelper::masters(const ImportDefinition& inImportSession) {
  std::vector<MasterDefinitionPtr> list;
  for (const auto& master : masters(nullptr)) {
    // The comparison goes by identifier and not by object, so a session definition obtained
    // earlier still finds its masters. A master without a session equals none.
    if (master->importUuid() == inImportSession.uuid()) list.push_back(master);
  }
  return list;
}

std::vector<MasterDefinitionPtr> CaptureOneCatalogHelper::mastersWithoutImportSession() {
  std::vector<MasterDefinitionPtr> list;
  for (const auto& master : masters(nullptr)) {
    // These are the masters that buildImportMaps() gave no session, and so the ones that no call
    // of the method above returns.
    if (!master->importUuid()) list.push_back(master);
  }
  return list;
}

}  // namespace tremoline::kit
