// The Lightroom reader's albums, folders, volumes, keywords and stacks.

#include <algorithm>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/db/database.h"
#include "core/db/row.h"
#include "kit/lightroom/develop_settings.h"
#include "kit/lightroom/lightroom_catalog_helper_rows.h"
#include "kit/lightroom/lightroom_queries.h"
#include "kit/metadata/metadata_types.h"
#include "kit/metadata/photo_color_tag.h"
#include "kit/model/catalog_volume.h"
#include "kit/model/tree_cuts.h"
#include "kit/sidecars/finder_file_metadata.h"
#include "platform/signposts/signposts.h"

namespace tremoline::kit {

namespace fs = std::filesystem;
namespace q = lightroom_detail;
using namespace lightroom_rows;
using core::db::Database;
using core::db::Row;
using platform::LogLevel;

// ---- Albums and folders --------------------------------------------------------------------

std::shared_ptr<LightroomAlbumDefinition> LightroomCatalogHelper::buildAlbum(Database& db, const Row& row,
                                                                             bool withMembers) {
  // The id is required because it becomes the album's uuid, in decimal, and also binds both member
  // queries below. A row without a name still makes an album, with an empty name.
  const auto id = requireColumn<std::int64_t>(row, "id_local", "AgLibraryCollection");
  auto album = std::make_shared<LightroomAlbumDefinition>(std::to_string(id), optionalText(row, "name").value_or(""));
  // The parent goes through setHolding, so organizationFolders_ has to be filled before albums are
  // built. Otherwise a full load would put every collection at the top.
  if (const auto parent = valueOf(row, "parent"); !parent.isNull()) album->_parentUuid = setHolding(parent.toInteger());
  // Leaving here spares the two member queries that each album costs, which is what makes a
  // listing without members cheap.
  if (!withMembers) return album;
  // This fills the unordered membership. A content row whose image has no id_global adds nothing.
  db.forEachRow(q::kCollectionsContentQuery, {id}, [&](const Row& content) {
    if (const auto uuid = optionalColumn<std::string>(content, "id_global")) album->addVersionUuid(*uuid);
  });
  // The order is read apart from the membership, in a try of its own, so a failing position query
  // costs the order and not the members already added.
  try {
    db.forEachRow(q::kCollectionOrderQuery, {id}, [&](const Row& member) {
      if (const auto uuid = optionalColumn<std::string>(member, "id_global")) album->addOrderedVersionUuid(*uuid);
    });
    album->shrinkOrderedVersionsUuids();
  } catch (const std::exception&) {
    // Positions read before the failure are dropped as well, since half an order would list some
    // members and leave out the rest.
    album->clearOrderedVersionsUuids();  // a catalog without positions keeps the set order
  }
  return album;
}

// Gives the id of the set that holds a collection as text, the form in which organizationFolders_
// is keyed. An empty result means either that the row has no parent or that the parent is not a
// known set; callers treat both as the top level. With parent 12 and no set "12", a full load
// answers nothing, while a summary load answers "12".
std::optional<std::string> LightroomCatalogHelper::setHolding(std::optional<std::int64_t> parent) const {
  if (!parent) return std::nullopt;
  // A load for the summary reads no sets: the parent stays as the row names it.
  if (!summaryOnly_ && !organizationFolders_.contains(std::to_string(*parent))) return std::nullopt;
  return std::to_string(*parent);
}

// Repairs the tree of sets in place and reports each repair. The steps depend on their order:
// parents that do not exist go first, then rings and chains that are too deep, and the collections
// are checked last. The collections are only reported here; buildAlbum and smartCollections apply
// the same setHolding test when they make the albums.
void LightroomCatalogHelper::placeSetsAndCollections(Database& db, std::vector<LightroomReadingIssue>& issues) {
  const auto moved = [&](CatalogObjectType type, const std::string& what, const std::string& name,
                         const std::string& id, const std::string& why) {
    // The issue needs a subject even for a nameless object, so a set with id 7 and no name is
    // listed as "id_local=7".
    issues.push_back({LightroomReadingIssue::Kind::valueLost, type, name.empty() ? "id_local=" + id : name,
                      "The " + what + " '" + name + "' of the Lightroom catalog '" + catalogFileName() +
                          "' is placed at the top of the collections: " + why});
  };
  std::vector<std::shared_ptr<LightroomOrganizationFolder>> sets;
  for (const auto& [id, set] : organizationFolders_) sets.push_back(set);
  // Sorting by number puts 2 before 10, which text order would not, and gives the issues a stable
  // order. std::stoll throws on text that is not a number, so each _uuid has to be a decimal id.
  std::sort(sets.begin(), sets.end(),
            [](const auto& a, const auto& b) { return std::stoll(a->_uuid) < std::stoll(b->_uuid); });
  std::vector<std::string> ids;
  for (const auto& set : sets) {
    ids.push_back(set->_uuid);
    // A set at the top, or one whose parent is known, stays as it is. Only a parent missing from
    // the map is reported and removed.
    if (!set->_parentUuid || organizationFolders_.contains(*set->_parentUuid)) continue;
    moved(CatalogObjectType::folder, "collection set", set->_name, set->_uuid,
          "the set that held it is not in the catalog");
    set->_parentUuid.reset();
  }
  // Both callbacks look sets up with at(), which throws for an unknown id. That is why missing
  // parents are cleared first, and why each set's _uuid must equal its key in the map.
  cutRingsAndDeepChains(
      ids, [&](const std::string& id) { return organizationFolders_.at(id)->_parentUuid; },
      [&](const std::string& id, TreeCut why) {
        auto& set = *organizationFolders_.at(id);
        moved(CatalogObjectType::folder, "collection set", set._name, set._uuid,
              why == TreeCut::ring ? "the sets that held it hold each other" : "its sets are nested too deep");
        // Only the link upwards is cut: the set becomes a root and the sets below it still name it
        // as their parent.
        set._parentUuid.reset();
      });
  // Nothing is changed for collections, as their parent is worked out anew whenever an album is
  // built. In a summary load setHolding accepts any parent, so a collection that has one is not
  // reported.
  db.forEachRow(q::kCollectionsInSetsQuery, {}, [&](const Row& row) {
    const auto id = optionalColumn<std::int64_t>(row, "id_local");
    const auto parent = optionalColumn<std::int64_t>(row, "parent");
    if (!id || setHolding(parent)) return;
    moved(CatalogObjectType::album, "collection", optionalText(row, "name").value_or(""), std::to_string(*id),
          "the set that held it is not in the catalog");
  });
}

// A failed read is swallowed and the ids gathered until then are returned, so an empty result can
// mean no collections or no readable table. Swallowing it also lets the signpost begun here reach
// its end.
std::set<std::string> LightroomCatalogHelper::albumIds() {
  const lightroom_rows::ReadingInterval interval("Build AlbumIds from DB");
  std::set<std::string> ids;
  const platform::SignpostLog& log = platform::SignpostLog::disabled();
  platform::signpostBegin(log, "Build AlbumIds from DB");
  try {
    read([&](Database& db) {
      db.forEachRow(q::kCollectionsAllIdsQuery, {}, [&](const Row& row) {
        if (const auto id = optionalColumn<std::int64_t>(row, "id_local")) ids.insert(std::to_string(*id));
      });
    });
  } catch (const std::exception&) {
  }
  platform::signpostEnd(log, "Build AlbumIds from DB");
  return ids;
}

std::vector<AlbumDefinitionPtr> LightroomCatalogHelper::albums() { return readAlbums(true); }
std::vector<AlbumDefinitionPtr> LightroomCatalogHelper::albumsWithoutMembers() { return readAlbums(false); }

// The shared path of both listings. A failure ends the loop but keeps the albums built before it,
// so callers may get a shorter list and no error.
std::vector<AlbumDefinitionPtr> LightroomCatalogHelper::readAlbums(bool withMembers) {
  std::vector<AlbumDefinitionPtr> result;
  try {
    read([&](Database& db) {
      // The rows are fetched whole first, so the member queries of buildAlbum do not run inside a
      // query that is still stepping.
      const auto rows = db.fetchAll(q::kCollectionsCollectionQuery);
      for (const auto& row : rows) result.push_back(buildAlbum(db, row, withMembers));
    });
  } catch (const std::exception&) {
  }
  return result;
}

// A null result stands for an unknown id as well as for a catalog that could not be read.
AlbumDefinitionPtr LightroomCatalogHelper::album(const std::string& forId) {
  AlbumDefinitionPtr result;
  try {
    read([&](Database& db) {
      const auto row = db.fetchOne(q::kCollectionsSingleCollectionQuery, {forId});
      if (row) result = buildAlbum(db, *row);
    });
  } catch (const std::exception&) {
  }
  return result;
}

// Keeps "not found" apart from "not at the top". A collection whose set is missing counts as a
// root, because buildAlbum has already dropped that parent.
std::optional<bool> LightroomCatalogHelper::isRootAlbum(const std::string& forId) {
  const auto found = album(forId);
  if (!found) return std::nullopt;
  return !found->parentUuid().has_value();
}

std::vector<std::string> LightroomCatalogHelper::folderIds() {
  std::vector<std::string> ids;
  for (const auto& [id, folder] : organizationFolders_) ids.push_back(id);
  return ids;
}

// Folders are answered from organizationFolders_ without touching the database; an unknown id
// gives null.
OrganizationFolderPtr LightroomCatalogHelper::folder(const std::string& forId) {
  const auto it = organizationFolders_.find(forId);
  return it == organizationFolders_.end() ? nullptr : it->second;
}

// A set whose parent was cut by placeSetsAndCollections counts as a root from then on.
std::optional<bool> LightroomCatalogHelper::isRootFolder(const std::string& forId) {
  const auto it = organizationFolders_.find(forId);
  if (it == organizationFolders_.end()) return std::nullopt;
  return !it->second->_parentUuid.has_value();
}

// Reports the collections that lose their grouping in the conversion. Each one is both logged and
// added to the issues, with the same message.
void LightroomCatalogHelper::readUncarriedCollections(Database& db, std::vector<LightroomReadingIssue>& issues) const {
  if (!db.hasTable("AgLibraryCollectionImage")) return;
  db.forEachRow(q::kUncarriedCollectionsQuery, {}, [&](const Row& row) {
    // A missing count is taken as 0, and an empty collection is passed over because no photo loses
    // anything with it.
    const auto photos = optionalColumn<std::int64_t>(row, "photos").value_or(0);
    if (photos <= 0) return;
    // The kind decides the wording below, and a creation that is not the plain collection kind is
    // quoted with its raw creationId.
    const auto kind = optionalText(row, "creationId").value_or("");
    const std::string count = std::to_string(photos) + (photos == 1 ? " photo" : " photos");
    auto name = optionalText(row, "name").value_or("");
    if (name.empty()) name = "id_local=" + std::to_string(optionalColumn<std::int64_t>(row, "id_local").value_or(0));
    // The Quick Collection is the one Lightroom keeps for itself; the others are creations saved
    // in its Book, Slideshow, Print and Web modules.
    const std::string what =
        kind == rawValue(LRCollectionType::Collection)
            ? "the collection \"" + name + "\" Lightroom keeps for itself (as the Quick Collection)"
            : "the saved book, slideshow, print or web gallery \"" + name + "\" (" + kind + ")";
    const std::string message = what + ", of " + count + "; its photos are converted without it";
    TREMOLINE_KIT_LOG(LogLevel::warning, "'" + catalogFileName() + "' : " + message);
    // The name is moved only here, after the message that quotes it has been built.
    issues.push_back({LightroomReadingIssue::Kind::notCarried, CatalogObjectType::album, std::move(name), message});
  });
  // The collections of the Publish Services panel are the photographer's as much, kept in tables of their own.
  if (!db.hasTable("AgLibraryPublishedCollection") || !db.hasTable("AgLibraryPublishedCollectionImage")) return;
  // Published collections follow the same rules as above: empty ones are skipped, and a nameless
  // one is called by its id_local.
  db.forEachRow(q::kPublishedCollectionsQuery, {}, [&](const Row& row) {
    const auto photos = optionalColumn<std::int64_t>(row, "photos").value_or(0);
    if (photos <= 0) return;
    auto name = optionalText(row, "name").value_or("");
    if (name.empty()) name = "id_local=" + std::to_string(optionalColumn<std::int64_t>(row, "id_local").value_or(0));
    const std::string message = "the published collection \"" + name + "\" of the Publish Services, of " +
                                std::to_string(photos) + (photos == 1 ? " photo" : " photos") +
                                "; its photos are converted without it";
    TREMOLINE_KIT_LOG(LogLevel::warning, "'" + catalogFileName() + "' : " + message);
    issues.push_back({LightroomReadingIssue::Kind::notCarried, CatalogObjectType::album, std::move(name), message});
  });
}

// A label names its colour only in one of Lightroom's own label sets: the name of a set of the
// user's own says nothing the catalog keeps, so its items go on unlabelled and are named here.
namespace {
// A photo, copy or video as a report names it: its file, and a copy's name after it.
std::string reportedImageName(const Row& row) {
  // Builds the name in steps. Base name "IMG_1", extension "CR2" and copy name "Copy 1" give
  // "IMG_1.CR2 (Copy 1)" for a copy, and "IMG_1.CR2" for a master.
  auto name = optionalText(row, "baseName").value_or("");
  if (const auto extension = optionalText(row, "extension"); extension && !extension->empty()) name += "." + *extension;
  // The uuid stands in only when base name and extension are both missing, since an extension
  // alone already leaves some text.
  if (name.empty()) name = optionalText(row, "id_global").value_or("");
  // Having a masterImage is what makes a row a copy, so a copy name stored on a master is ignored.
  const bool isCopy = optionalColumn<std::int64_t>(row, "masterImage").has_value();
  if (const auto copyName = optionalText(row, "copyName"); isCopy && copyName && !copyName->empty())
    name += " (" + *copyName + ")";
  return name;
}

std::string reportedImageUuid(const Row& row) { return optionalText(row, "id_global").value_or(""); }

// Only the exact format "VIDEO" counts as a video; a missing format is reported as a photo
// version.
CatalogObjectType reportedImageType(const Row& row) {
  const bool isVideo = optionalText(row, "fileFormat").value_or("") == "VIDEO";
  return isVideo ? CatalogObjectType::videoVersion : CatalogObjectType::version;
}
}  // namespace

// Gathers, by image id, what textLanguageIssues reports later, so it has to run while metadata is
// read and before that report is asked for. Without a store or an XMP packet it does nothing.
void LightroomCatalogHelper::noteTextLanguages(std::int64_t image, const LightroomPhotoMetadata& metadata) const {
  if (!xmpStore_) return;
  if (const auto packet = metadata.xmp()) xmpStore_->textLanguages().note(image, *packet);
}

// Turns the notes into issues in two passes: first the names of the noted images are looked up in
// a single read, then one issue is made per image, whether or not its name was found.
std::vector<LightroomReadingIssue> LightroomCatalogHelper::textLanguageIssues() const {
  std::vector<LightroomReadingIssue> issues;
  const auto store = xmpStore_;
  if (!store) return issues;
  const auto noted = store->textLanguages().noted();
  if (noted.empty()) return issues;
  const std::string reason =
      "Lightroom titles, captions, copyrights and usage terms in other languages than the default one: a "
      "catalog keeps one language of each text";
  // Holds only the images whose row was found. The final loop has to cope with a missing entry.
  std::map<std::int64_t, std::pair<CatalogObjectType, std::string>> names;
  try {
    if (dbQueue())
      dbQueue()->read([&](Database& db) {
        for (const auto& entry : noted)
          if (const auto row = db.fetchOne(q::kReportedImageQuery, {entry.first}))
            names[entry.first] = {reportedImageType(*row), reportedImageName(*row)};
      });
  } catch (const std::exception&) {
    // The losses are still named, by the images' ids.
  }
  // The loop runs over the notes and not over the names, so no loss disappears with a failed
  // lookup. Image 42 without a row is reported as a version called "id_local=42".
  for (const auto& [image, texts] : noted) {
    const auto found = names.find(image);
    const auto type = found == names.end() ? CatalogObjectType::version : found->second.first;
    const auto name = found == names.end() ? "id_local=" + std::to_string(image) : found->second.second;
    issues.push_back({LightroomReadingIssue::Kind::valueLost, type, name + ": " + texts, reason});
  }
  return issues;
}

// Reports labels that will not arrive, first those of photos and videos, then those of
// collections. The second part depends on its table, and comes last so that a catalog without it
// still has its photo labels reported.
void LightroomCatalogHelper::readLabelsWithoutColour(Database& db, std::vector<LightroomReadingIssue>& issues) const {
  constexpr auto kind = LightroomReadingIssue::Kind::valueLost;
  db.forEachRow(q::kLabelledImagesQuery, {}, [&](const Row& row) {
    const auto label = optionalText(row, "colorLabels");
    // A label that maps to a colour is carried over and needs no issue. Only one that is present
    // and yet comes out as clear is lost.
    if (!label || photoColorTagFromLabel(label) != PhotoColorTag::clear) return;
    issues.push_back({kind, reportedImageType(row), reportedImageName(row) + ": label \"" + *label + "\"",
                      "Lightroom labels of a label set of the user's own, whose colours the catalog does not hold",
                      reportedImageUuid(row)});
  });
  // No writer gives an album or folder a colour of the source's.
  if (!db.hasTable("AgLibraryCollectionLabel")) return;
  // No colour test is made here: a collection's label is reported even when it names a known
  // colour.
  db.forEachRow(q::kCollectionLabelsQuery, {}, [&](const Row& row) {
    issues.push_back(
        {kind, CatalogObjectType::album,
         optionalText(row, "name").value_or("") + ": label \"" + optionalText(row, "label").value_or("") + "\"",
         "Labels of Lightroom collections and collection sets, which no destination keeps"});
  });
}

// A capture time written as a text that says no instant leaves its photo without that date: the
// photo is named with the text, as nothing else would show that it had one. One in the hour this
// machine's zone skips has no instant here and arrives an hour later: named the same way.
void LightroomCatalogHelper::readUnreadableCaptureTimes(Database& db,
                                                        std::vector<LightroomReadingIssue>& issues) const {
  db.forEachRow(q::kTextCaptureTimesQuery, {}, [&](const Row& row) {
    // The two times are judged separately, so one photo can give two issues.
    for (const char* column : {"captureTime", "originalCaptureTime"}) {
      const auto text = optionalText(row, column);
      if (!text || text->empty()) continue;
      const bool readable = q::sqliteDate(std::string_view(*text)).has_value();
      // Three outcomes are told apart. A time that parses and exists locally is fine. One that
      // parses but falls in the skipped hour is reported as shifted: where clocks jump from 2:00
      // to 3:00, 2:30 arrives as 3:30. One that does not parse is reported as lost.
      if (readable && !q::captureTimeSkipped(*text)) continue;
      // The string_view makes this a comparison of text; comparing the bare pointers would compare
      // addresses.
      const std::string what = std::string_view(column) == "captureTime" ? "capture time" : "original capture time";
      issues.push_back({LightroomReadingIssue::Kind::valueLost, reportedImageType(row),
                        reportedImageName(row) + ": " + what + " \"" + *text + "\"",
                        readable ? std::string(kSkippedWallClockText)
                                 : "Lightroom capture times written in a form that gives no date and time",
                        reportedImageUuid(row)});
    }
  });
}

// Lightroom shows 0 to 5 stars: a rating stored beyond them (another writer's) arrives as the
// nearest, as the metadata gives it, and is named here.
void LightroomCatalogHelper::readRatingsBeyondScale(Database& db, std::vector<LightroomReadingIssue>& issues) const {
  // The query alone picks the ratings outside the scale. The code does not test the range again
  // and reports any row that has a rating.
  db.forEachRow(q::kRatingsBeyondScaleQuery, {}, [&](const Row& row) {
    const auto rating = optionalColumn<std::int64_t>(row, "rating");
    if (!rating) return;
    const auto type = reportedImageType(row);
    const auto name = reportedImageName(row);
    issues.push_back(
        {LightroomReadingIssue::Kind::valueLost, type, name,
         ratingBeyondScaleText(*rating, name, type == CatalogObjectType::videoVersion ? "the video" : "the photo"),
         reportedImageUuid(row)});
  });
}

// A snapshot is a state of a photo's edits the photographer kept by name; writers carry only the
// current one, so each image with snapshots is named with them.
void LightroomCatalogHelper::readDevelopSnapshots(Database& db, std::vector<LightroomReadingIssue>& issues) const {
  if (!db.hasTable("Adobe_libraryImageDevelopSnapshot")) return;
  // Rows are folded into one issue per image, so the query has to return an image's snapshots next
  // to each other. The optional separates "no row seen yet" from an image whose uuid is empty.
  std::optional<std::string> image;
  CatalogObjectType type = CatalogObjectType::version;
  std::string name;
  std::vector<std::string> named;
  std::size_t unnamed = 0;
  // Writes the issue for the image gathered so far, and does nothing before the first row. Names
  // "A" and "B" plus one unnamed give: snapshots "A", "B" and an unnamed one. Two unnamed ones
  // alone give: 2 unnamed snapshots.
  const auto flush = [&] {
    if (!image) return;
    std::string text;
    for (const auto& snapshot : named) text += (text.empty() ? "\"" : ", \"") + snapshot + "\"";
    // Unnamed snapshots count towards the plural, so one named and one unnamed already read as
    // "snapshots".
    const auto count = named.size() + unnamed;
    const auto others = unnamed == 1 ? std::string("an unnamed ") : std::to_string(unnamed) + " unnamed ";
    if (named.empty())
      text = others + (unnamed == 1 ? "snapshot" : "snapshots");
    else {
      text = (count == 1 ? "snapshot " : "snapshots ") + text;
      if (unnamed) text += " and " + others + (unnamed == 1 ? "one" : "ones");
    }
    issues.push_back({LightroomReadingIssue::Kind::valueLost, type, name + ": " + text,
                      "Lightroom develop snapshots: a photo arrives with its current develop settings, not the "
                      "settings kept as snapshots",
                      *image});
  };
  db.forEachRow(q::kDevelopSnapshotsQuery, {}, [&](const Row& row) {
    const auto uuid = optionalText(row, "id_global").value_or("");
    if (!image || *image != uuid) {
      // The previous image has to be written before its fields are overwritten below.
      flush();
      image = uuid;
      type = reportedImageType(row);
      name = reportedImageName(row);
      named.clear();
      unnamed = 0;
    }
    if (const auto snapshot = optionalText(row, "name"); snapshot && !snapshot->empty())
      named.push_back(*snapshot);
    else
      ++unnamed;
  });
  // No further row follows the last image to trigger its issue, so it is written here.
  flush();
}

// The steps that led to each photo's current edits go nowhere; one line says so for the library
// rather than one per edited photo.
void LightroomCatalogHelper::readDevelopHistories(Database& db, std::vector<LightroomReadingIssue>& issues) const {
  if (!db.hasTable("Adobe_libraryImageDevelopHistoryStep")) return;
  // This counts photos with a history, not the steps. A null result is taken as 0 and reports
  // nothing.
  const auto count = db.fetchValue<std::int64_t>(q::kDevelopHistoryImagesQuery).value_or(0);
  if (count <= 0) return;
  // The issue concerns the catalog as a whole, so its subject is the catalog's file name.
  issues.push_back({LightroomReadingIssue::Kind::valueLost, CatalogObjectType::library, catalogFileName(),
                    "Lightroom develop histories of " + std::to_string(count) +
                        (count == 1 ? " photo" : " photos") +
                        ": each arrives with its current develop settings, without the steps that led to them"});
}

namespace {

// The tools Lightroom applies to a video (Quick Develop, develop presets) that a text sets apart
// from their neutral values.
std::vector<std::string> videoDevelopTools(const AdobeDevelopSettings& s) {
  // A setting that is absent and one stored as 0 both count as untouched.
  const auto set = [](const auto& value) { return value && *value != 0; };
  // Curve points are a flat list of x, y pairs, so 0, 0, 255, 255 is the straight line from corner
  // to corner, which changes no tone. An absent or empty list is neutral too.
  const auto curved = [](const std::optional<std::vector<double>>& points) {
    return points && !points->empty() && *points != std::vector<double>{0, 0, 255, 255};
  };
  // The order of the tests below is the order in which the tools appear in the report.
  std::vector<std::string> tools;
  if ((s.WhiteBalance && *s.WhiteBalance != WhiteBalance::asShot) || set(s.IncrementalTemperature) ||
      set(s.IncrementalTint))
    tools.push_back("white balance");
  // Either exposure field counts, but the tool is named once even when both are set.
  if (set(s.Exposure2012) || set(s.Exposure)) tools.push_back("exposure");
  if (set(s.Contrast2012)) tools.push_back("contrast");
  if (set(s.Highlights2012)) tools.push_back("highlights");
  if (set(s.Shadows2012)) tools.push_back("shadows");
  if (set(s.Whites2012)) tools.push_back("whites");
  if (set(s.Blacks2012)) tools.push_back("blacks");
  if (set(s.Vibrance)) tools.push_back("vibrance");
  if (set(s.Saturation)) tools.push_back("saturation");
  if (s.ConvertToGrayscale.value_or(false)) tools.push_back("black and white");
  // Only saturation is tested, as a hue at zero saturation colours nothing.
  if (set(s.SplitToningShadowSaturation) || set(s.SplitToningHighlightSaturation)) tools.push_back("split toning");
  if (curved(s.ToneCurvePV2012) || curved(s.ToneCurvePV2012Red) || curved(s.ToneCurvePV2012Green) ||
      curved(s.ToneCurvePV2012Blue))
    tools.push_back("tone curve");
  return tools;
}

}  // namespace

// The model carries no edits of a video: a clip Lightroom shows edited converts as its file, and
// each is named with what it loses.
void LightroomCatalogHelper::readVideoDevelopEdits(Database& db, std::vector<LightroomReadingIssue>& issues) const {
  db.forEachRow(q::kVideoDevelopQuery, {}, [&](const Row& row) {
    const auto text = optionalText(row, "text");
    if (!text || text->empty()) return;
    std::optional<AdobeDevelopSettings> settings;
    try {
      // The direct decoder is tried first, and the route through JSON only when it gives no
      // result. An exception from either one skips this video alone, not the rest of the query.
      settings = decodeDevelopTextDirectly(*text);
      if (!settings) settings = AdobeDevelopSettings::fromJSON(developTextToJSON(text), optionalText(row, "id_global"));
    } catch (const std::exception&) {
      // A text that does not decode is the photo readers' concern; a video keeps no edits either way.
      return;
    }
    const auto tools = videoDevelopTools(*settings);
    // A video may carry settings that are all neutral; it loses nothing and is not reported.
    if (tools.empty()) return;
    std::string what;
    for (const auto& tool : tools) what += (what.empty() ? "" : ", ") + tool;
    issues.push_back({LightroomReadingIssue::Kind::valueLost, CatalogObjectType::videoVersion,
                      reportedImageName(row) + ": " + what,
                      "Develop settings of Lightroom videos, which the conversion does not carry: the video "
                      "arrives unedited",
                      reportedImageUuid(row)});
  });
}

// Reads the smart collections anew on each call. A failure keeps those already read and is
// reported through the helper's own issue list, since callers pass none.
std::vector<std::shared_ptr<LightroomSmartAlbumDefinition>> LightroomCatalogHelper::smartCollections() {
  std::vector<std::shared_ptr<LightroomSmartAlbumDefinition>> result;
  try {
    read([&](Database& db) {
      // A catalog without this table simply has no smart collections to give; that is not treated
      // as a failure and reports nothing.
      if (!db.hasTable("AgLibraryCollectionContent")) return;
      db.forEachRow(q::kSmartCollectionsQuery, {rawValue(LRCollectionType::SmartCollection)}, [&](const Row& row) {
        const auto id = optionalColumn<std::int64_t>(row, "id_local");
        if (!id) return;
        // The rules are passed on as the stored text, or as empty text when there are none. The
        // parent follows the same rule as for plain albums.
        result.push_back(std::make_shared<LightroomSmartAlbumDefinition>(
            std::to_string(*id), optionalText(row, "name").value_or(""),
            setHolding(optionalColumn<std::int64_t>(row, "parent")),
            optionalColumn<std::string>(row, "content").value_or("")));
      });
    });
  } catch (const std::exception& error) {
    // The run goes on without them, so the report must say so; once, however often they are asked for.
    if (!smartCollectionsUnreadable_) {
      // The flag is set before the issue is added and not cleared here, so later failing calls
      // stay silent.
      smartCollectionsUnreadable_ = true;
      addIssue(LightroomReadingIssue::Kind::corruptedRow, CatalogObjectType::album, "smart collections",
               std::string("cannot read the smart collections: ") + error.what());
    }
  }
  return result;
}

// Hands out the same objects under their base type; only the pointers are copied.
std::vector<std::shared_ptr<SmartAlbumDefinition>> LightroomCatalogHelper::smartAlbums() {
  const auto collections = smartCollections();
  return {collections.begin(), collections.end()};
}

// ---- Volumes -------------------------------------------------------------------------------

std::vector<FileVolumePtr> LightroomCatalogHelper::fileVolumes() {
  std::vector<FileVolumePtr> result;
  for (const auto& [uuid, volume] : fileVolumes_) result.push_back(volume);
  return result;
}

// Adds up the photo counts of the root folders that belong to the volume. Which roots belong is
// decided in one of three ways: by drive or share name for a Windows volume, by exclusion for the
// startup volume, and by path prefix for any other.
std::int64_t LightroomCatalogHelper::masterCount(const FileVolume& on) {
  const std::string path = on.url();
  // Only a volume made by this reader carries the recorded name needed for the Windows test. For
  // another kind the pointer is null and the test below stops before using it.
  const auto* own = dynamic_cast<const LightroomFileVolume*>(&on);
  // A Windows drive or share holds the roots recorded on it, not those below its url.
  const bool windows = own && windowsVolumeName(own->name + "/") == own->name;
  const std::string startupName = CatalogVolume::startupVolume().name();
  // The startup volume is recognised by a url outside /Volumes/, or by its own entry there. With a
  // startup volume named "Disk", "/" and "/Volumes/Disk" are both startup, while "/Volumes/Photos"
  // is not.
  const bool startup = path.rfind("/Volumes/", 0) != 0 || path == (fs::path("/Volumes") / startupName).string();
  std::int64_t sum = 0;
  try {
    read([&](Database& db) {
      db.forEachRow(q::kRootFolderCountQuery, {}, [&](const Row& row) {
        const auto absolutePath = optionalColumn<std::string>(row, "absolutePath");
        const auto count = optionalColumn<std::int64_t>(row, "count");
        if (!absolutePath || !count) return;
        // The Windows case comes first because such a url would not start with /Volumes/ either,
        // and the volume would otherwise be counted as the startup one.
        if (windows) {
          if (onWindowsVolume(*absolutePath, own->name)) sum += *count;
        } else if (startup ? absolutePath->rfind("/Volumes/", 0) != 0 && !windowsVolumeName(*absolutePath)
                           : hasPathPrefix(*absolutePath, path)) {
          // The startup volume takes the roots that are neither under /Volumes/ nor on a Windows
          // drive, so a root recorded on drive D: is not counted as local.
          sum += *count;
        }
      });
    });
  } catch (const std::exception&) {
  }
  // After a failed read this is the sum reached so far, which may be 0.
  return sum;
}

std::vector<std::string> LightroomCatalogHelper::recordedRoots(const FileVolume& volume) {
  std::vector<std::string> roots;
  const auto* own = dynamic_cast<const LightroomFileVolume*>(&volume);
  // Other kinds of volume have no recorded name to match, so they get an empty list.
  if (!own) return roots;
  for (const auto& root : metadataHelper_.allRootFolders()) {
    if (!onWindowsVolume(root.absolutePath, own->name)) continue;
    // Duplicates are compared after normalising, so two spellings of one root give a single entry,
    // in the place of the first. A root that cannot be normalised is left out.
    if (auto path = platform::VolumeService::normalizedRecordedPath(root.absolutePath))
      if (std::find(roots.begin(), roots.end(), *path) == roots.end()) roots.push_back(std::move(*path));
  }
  return roots;
}

// ---- Keywords ------------------------------------------------------------------------------

// Both with kwvMutex_ held.
void LightroomCatalogHelper::setVersionTags(std::string_view uuid, std::vector<std::int64_t> tags) {
  kwvMap_.assign(uuid, tags);
}

void LightroomCatalogHelper::eraseVersionTags(std::string_view uuid) { kwvMap_.erase(uuid); }

// No value means the photo's keywords are not known here; an empty list means it has none. Video
// versions are loaded before the lookup, because it is their loading that provides a video's
// entry.
std::optional<std::vector<CatalogKeyword>> LightroomCatalogHelper::keywords(const PhotoDefinition* forPhoto) {
  if (!forPhoto) return std::nullopt;
  // A video's keywords are its master image's, read with the video versions.
  if (!videoVersionMap_ && dynamic_cast<const LightroomVideoMasterDefinition*>(forPhoto)) videoVersions(nullptr);
  // Keeps the order of the ids and drops those without a known keyword, so the result can be
  // shorter than the input.
  const auto keywordsOf = [&](std::span<const std::int64_t> ids) {
    std::vector<CatalogKeyword> result;
    for (const auto id : ids) {
      if (auto keyword = kwm_->keyword(id)) result.push_back(*keyword);
    }
    return result;
  };
  // A version read with its part of the catalog carries its keywords.
  if (const auto* version = dynamic_cast<const LightroomVersionDefinition*>(forPhoto); version && version->keywordTags())
    return keywordsOf(*version->keywordTags());
  // The lock covers both the lookup and the conversion, so the list found cannot be replaced by
  // setVersionTags in between. Versions that carry their own tags have returned before this and do
  // not need it.
  std::lock_guard lock(kwvMutex_);
  const auto ids = kwvMap_.find(forPhoto->uuid());
  if (!ids) return std::nullopt;
  return keywordsOf(*ids);
}

// Streams the keywords photo by photo, holding one photo's list at a time. This relies on the
// query returning each photo's links together; a photo whose links were scattered would be visited
// several times with partial lists.
bool LightroomCatalogHelper::forEachPhotoVersionKeywords(const PhotoKeywordsVisit& visit) {
  if (!dbQueue()) return false;
  std::string uuid;
  std::vector<CatalogKeyword> carried;
  const auto flush = [&] {
    // A photo with no resolvable keyword is not visited, so callers cannot take the visits as a
    // list of all photos. The uuid is empty only before the first link.
    if (!uuid.empty() && !carried.empty()) visit(uuid, carried);
    carried.clear();
  };
  try {
    read([&](Database& db) {
      db.forEachRow(q::kPhotoKeywordLinksQuery, {}, [&](const Row& row) {
        // The columns are read by position, so the query must give the image first and the keyword
        // second.
        const auto image = row.get<std::string>(0);
        const auto tag = row.get<std::int64_t>(1);
        if (!image || !tag) return;
        if (*image != uuid) {
          // The finished photo is handed over while uuid still names it; only then does the new
          // one take its place.
          flush();
          uuid = *image;
        }
        if (auto keyword = kwm_->keyword(*tag)) carried.push_back(std::move(*keyword));
      });
    });
  } catch (const std::exception& error) {
    // What was visited is a part of what each photo's keywords give: the caller asks them instead.
    TREMOLINE_KIT_LOG(LogLevel::error,
                      "'" + catalogFileName() + "' : the photos' keywords cannot be read at once: " + error.what());
    return false;
  }
  // The last photo has no following row to hand it over. This is reached only after a complete
  // read.
  flush();
  return true;
}

// ---- Stacks --------------------------------------------------------------------------------

void LightroomCatalogHelper::buildStacksIfNeeded() {
  // The stacks are built once and kept. The map is created before anything is read, so the
  // accessors can dereference it even without a database, and a failed build is not tried again.
  if (stacks_) return;
  stacks_.emplace();
  if (!dbQueue()) return;
  const auto buildKind = [&](Database& db, bool collection) {
    const auto rows = db.fetchAll(collection ? q::kCollectionStacksQuery : q::kFolderStacksQuery);
    std::vector<std::shared_ptr<LightroomStackDefinition>> made;
    // Finds a stack by its local id while members are read. The raw pointers stay valid because
    // made owns the objects, and moving a shared pointer does not move what it points to.
    std::unordered_map<std::int64_t, LightroomStackDefinition*> byId;
    made.reserve(rows.size());
    for (const auto& row : rows) {
      const char* table = collection ? "AgLibraryCollectionStack" : "AgLibraryFolderStack";
      auto stack = std::make_shared<LightroomStackDefinition>();
      // One row that cannot be read costs its stack alone, which the report names.
      try {
        // Two ids are needed: the local one, by which member rows refer to the stack, and the
        // global one, under which the stack is published.
        const auto id = requireColumn<std::int64_t>(row, "id_local", table);
        stack->_uuid = requireColumn<std::string>(row, "id_global", table);
        // A stack with no collapsed value is taken as expanded.
        stack->_isExpanded = !optionalColumn<bool>(row, "collapsed").value_or(false);
        stack->text = optionalColumn<std::string>(row, "text").value_or("");
        stack->type = collection ? LightroomStackDefinition::LightroomStackType::CollectionStack
                                 : LightroomStackDefinition::LightroomStackType::FolderStack;
        // Only collection stacks have a scope, as the same photos may be stacked differently in
        // different collections.
        if (collection)
          stack->_scope = std::make_shared<LightroomStackScope>(requireColumn<std::int64_t>(row, "collection", table));
        // Registered after the last required column, so a row that fails leaves no pointer to a
        // destroyed stack in byId. It also has to come before the move on the next line, which
        // empties the pointer.
        byId.emplace(id, stack.get());
        made.push_back(std::move(stack));
      } catch (const LightroomRecordError& error) {
        // The uuid may be the very column that failed, so it is read leniently here and shown as
        // "?" when absent.
        const auto uuid = optionalColumn<std::string>(row, "id_global").value_or("?");
        addIssue(LightroomReadingIssue::Kind::corruptedRow, CatalogObjectType::stack, uuid,
                 "The stack " + uuid + " cannot be read: " + error.what());
      }
    }
    // One query for the members of every stack: a query per stack read the whole member table
    // again each time where the catalog has no index on it.
    if (!made.empty())
      db.forEachRow(collection ? q::kCollectionStacksMembersQuery : q::kFolderStacksMembersQuery, {},
                    [&](const Row& member) {
                      // A member whose image is gone has no uuid; it is left out.
                      const auto uuid = optionalColumn<std::string>(member, "id_global");
                      if (!uuid) return;
                      // Column 0 is the stack's local id. Members of a stack that was dropped
                      // above find no entry and are passed over; the others keep the order in
                      // which the query returns them.
                      if (const auto found = byId.find(member.require<std::int64_t>(0)); found != byId.end())
                        found->second->_versionUuids.push_back(*uuid);
                    });
    // Publishing comes last, so when the member query throws, no stack of this kind appears
    // without its members. For a uuid met twice the later stack stays, which lets a collection
    // stack replace a folder stack.
    for (auto& stack : made) (*stacks_)[stack->_uuid] = std::move(stack);
  };
  // A table SQLite cannot read is the damage the run names; the other kind is still read.
  for (const bool collection : {false, true}) {
    // Each kind has its own try and its own read, so damage in the folder tables does not cost the
    // collection stacks.
    try {
      read([&](Database& db) { buildKind(db, collection); });
    } catch (const std::exception& error) {
      TREMOLINE_KIT_LOG(LogLevel::severe, "Unexpected error while building stacks: " + std::string(error.what()));
    }
  }
}

std::set<std::string> LightroomCatalogHelper::stackIds() {
  // This has to come before stacks_ is dereferenced, as the optional is empty until the first
  // build.
  buildStacksIfNeeded();
  std::set<std::string> ids;
  for (const auto& [id, stack] : *stacks_) ids.insert(id);
  return ids;
}

// An unknown id gives null, and so does a stack whose row or table could not be read.
StackDefinitionPtr LightroomCatalogHelper::stack(const std::string& forId) {
  buildStacksIfNeeded();
  const auto it = stacks_->find(forId);
  return it == stacks_->end() ? nullptr : it->second;
}

std::vector<StackDefinitionPtr> LightroomCatalogHelper::stacks() {
  buildStacksIfNeeded();
  std::vector<StackDefinitionPtr> result;
  for (const auto& [id, stack] : *stacks_) result.push_back(stack);
  return result;
}

}  // namespace tremoline::kit
