/*
 * Reads an Apple Photos library's SQLite store into keywords, people, faces, folders and albums,
 * and keeps a list of what a conversion of it would lose. performLoad opens the database and hands
 * it to loadStructure, where order matters: the model version gives the generation, the entity
 * numbers and the generation give the schema, and the later queries are built from these. Failures
 * in the version, the entity numbers or the schema end the load, while a failed smaller list is
 * logged and the load goes on. What goes missing is collected in issues_ under its own mutex and
 * handed out by readingIssues and readingLosses. getInfo and signature need the open database,
 * compute on first use and keep their result.
 */
#include "kit/photos/new_apple_photos_catalog_helper.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "core/db/database.h"
#include "core/db/database_writer.h"
#include "core/db/row.h"
#include "core/util/text_encoding.h"
#include "kit/metadata/metadata_types.h"
#include "kit/model/catalog_volume.h"
#include "kit/model/tree_cuts.h"
#include "kit/photos/new_apple_photos_catalog_helper_rows.h"
#include "kit/photos/photos_queries.h"
#include "kit/reader/catalog_signature.h"
#include "kit/reader/people_of_one_name.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/crypto/digest.h"
#include "platform/plist/plist.h"
#include "platform/volumes/volume_service.h"

namespace tremoline::kit {

namespace fs = std::filesystem;
namespace q = photos_detail;
using namespace new_apple_photos_rows;
using core::db::Database;
using core::db::Row;
using platform::LogLevel;

namespace {

// Person keywords share the keyword manager with the library's keywords; their ids lie above any
// Z_PK a store hands out.
constexpr std::int64_t kPersonKeywordIdBase = std::int64_t{1} << 48;

}  // namespace

// ---- Construction ----------------------------------------------------------------------------

std::shared_ptr<NewApplePhotosCatalogHelper> NewApplePhotosCatalogHelper::make(
    const std::string& path, const CatalogHelperConfiguration& configuration) {
  // The overload taking an error code makes a missing or unreadable path count as "no directory"
  // instead of throwing. The shape check is a method of the reader, so one is built first and
  // dropped again when the folder does not look like a library; the caller gets null in both
  // cases.
  std::error_code error;
  if (path.empty() || !fs::is_directory(path, error)) return nullptr;
  auto reader = std::make_shared<NewApplePhotosCatalogHelper>(path, configuration);
  if (!reader->hasExpectedShape()) return nullptr;
  return reader;
}

// The random identifier holds the place until loadStructure reads the stored one. A library
// without a stored uuid, loaded with a hint other than standard, goes on under this value, so two
// readers of that library then carry different identifiers.
NewApplePhotosCatalogHelper::NewApplePhotosCatalogHelper(std::string path, CatalogHelperConfiguration configuration)
    : SQLiteDatabaseCatalogHelper(std::move(path), std::move(configuration)),
      catalogUUID_(platform::randomUUIDText()) {}

// Unloading happens here, while the members of this class still exist; by the time the base
// destructor runs they are already destroyed.
NewApplePhotosCatalogHelper::~NewApplePhotosCatalogHelper() { unLoad(); }

// With a trailing slash the last path component is empty, so the parent is taken first.
// "/Pictures/Trips.photoslibrary/" has the filename "", its parent is
// "/Pictures/Trips.photoslibrary", and the stem is "Trips". Only the last extension goes:
// "Trips.2020.photoslibrary" gives "Trips.2020". The result also serves as the object id of issues
// that concern the whole library.
std::string NewApplePhotosCatalogHelper::getCatalogName() const {
  auto path = fs::path(getCatalogURL());
  if (path.filename().empty()) path = path.parent_path();
  return path.stem().string();
}

std::optional<std::string> NewApplePhotosCatalogHelper::mainDatabaseUrl() const {
  return join(getCatalogURL(), "database/Photos.sqlite");
}
// SQLite in write-ahead mode keeps recent commits in this sidecar until a checkpoint moves them
// over, so the main file read or copied without it can miss the latest changes.
std::optional<std::string> NewApplePhotosCatalogHelper::walDatabaseUrl() const {
  return join(getCatalogURL(), "database/Photos.sqlite-wal");
}
std::string NewApplePhotosCatalogHelper::catalogOriginalsUrl() const { return join(getCatalogURL(), "originals"); }
std::string NewApplePhotosCatalogHelper::catalogDerivativesUrl() const {
  return join(getCatalogURL(), "resources/derivatives");
}
std::string NewApplePhotosCatalogHelper::catalogRendersUrl() const {
  return join(getCatalogURL(), "resources/renders");
}
std::string NewApplePhotosCatalogHelper::catalogMastersUrl() const { return join(catalogDerivativesUrl(), "masters"); }

void NewApplePhotosCatalogHelper::addIssue(PhotosReadingIssue issue) {
  // The text is built before the issue is moved into the list, which may leave its strings empty,
  // and it is logged after the lock is released so that the logger does not run under
  // issuesMutex_.
  const std::string line = issue.objectId + ": " + issue.message;
  {
    std::lock_guard lock(issuesMutex_);
    // An asset read on its own before the whole library is named once.
    if (issue.kind == PhotosReadingIssue::Kind::captureTimeMoved &&
        std::any_of(issues_.begin(), issues_.end(), [&](const PhotosReadingIssue& named) {
          // The comparison is by kind and object id, not by message. A repeat returns before the
          // push and before the log line, so it shows up in neither place. Issues of other kinds
          // are not compared and can appear twice.
          return named.kind == issue.kind && named.objectId == issue.objectId;
        }))
      return;
    issues_.push_back(std::move(issue));
  }
  TREMOLINE_KIT_LOG(LogLevel::error, line);
}

// A copy is handed out under the lock, so the caller can walk it while another thread adds issues.
std::vector<PhotosReadingIssue> NewApplePhotosCatalogHelper::readingIssues() const {
  std::lock_guard lock(issuesMutex_);
  return issues_;
}

// Translates the reader's own issue kinds into the general ones of the report, one loss per issue
// and in the order they were added. Working on the copy from readingIssues keeps the lock short.
std::vector<HasReadingLosses::Loss> NewApplePhotosCatalogHelper::readingLosses() const {
  std::vector<Loss> losses;
  for (const auto& issue : readingIssues()) {
    Loss loss;
    // Kinds not listed fall through to leftOut; hiddenAsset, invisibleAsset and albumLeftOut rely
    // on that. A new issue kind is reported as an object left out unless it gets a branch of its
    // own here.
    loss.kind = issue.kind == PhotosReadingIssue::Kind::corruptedRow        ? Loss::Kind::unreadable
                : issue.kind == PhotosReadingIssue::Kind::unreadableEdit    ? Loss::Kind::unreadableEdits
                : issue.kind == PhotosReadingIssue::Kind::editNotCarried    ? Loss::Kind::editNotCarried
                : issue.kind == PhotosReadingIssue::Kind::placementLost     ? Loss::Kind::valueLost
                : issue.kind == PhotosReadingIssue::Kind::personRenamed     ? Loss::Kind::valueLost
                : issue.kind == PhotosReadingIssue::Kind::captureTimeMoved  ? Loss::Kind::valueLost
                : issue.kind == PhotosReadingIssue::Kind::ratingBeyondScale ? Loss::Kind::valueLost
                : issue.kind == PhotosReadingIssue::Kind::motionMissing     ? Loss::Kind::valueLost
                : issue.kind == PhotosReadingIssue::Kind::sharedLibrary     ? Loss::Kind::valueLost
                                                                            : Loss::Kind::leftOut;
    // The library is recognised by the object id being its name, not by the issue's type, and only
    // after the typed cases. The count of hidden photos, added as a master under the library's
    // name, therefore becomes a library loss, while the count of hidden videos under the same name
    // stays a videoMaster.
    loss.object = issue.objectType == CatalogObjectType::videoMaster ? CatalogObjectProxy::Case::videoMaster
                  : issue.objectType == CatalogObjectType::version   ? CatalogObjectProxy::Case::version
                  : issue.objectType == CatalogObjectType::album     ? CatalogObjectProxy::Case::album
                  : issue.objectType == CatalogObjectType::folder    ? CatalogObjectProxy::Case::folder
                  : issue.objectType == CatalogObjectType::face      ? CatalogObjectProxy::Case::face
                  : issue.objectId == getCatalogName()               ? CatalogObjectProxy::Case::library
                                                                     : CatalogObjectProxy::Case::master;
    loss.objectId = issue.objectId;
    loss.message = issue.message;
    loss.ofUuid = issue.ofUuid;
    losses.push_back(std::move(loss));
  }
  return losses;
}

// ---- Load ------------------------------------------------------------------------------------

bool NewApplePhotosCatalogHelper::performLoad(CatalogLoadingHint hint) {
  // An open database means the library is loaded already: the call succeeds without reading again,
  // and the hint of the first load stays in force.
  if (dbQueue()) return true;
  loadingHint_ = hint;
  // A load after an unload, or after one that failed, reads the library again and reports what it
  // leaves out again: the last load's lines and the content they came with go.
  {
    // The two locks are taken in separate scopes, one after the other, so this method does not
    // hold both at once and sets no locking order other code would have to follow.
    std::lock_guard lock(issuesMutex_);
    issues_.clear();
  }
  {
    std::lock_guard lock(contentMutex_);
    content_.reset();
  }
  try {
    // The base class opens the database first; read then lends it to loadStructure. Whatever
    // either of them throws lands in the handler below.
    SQLiteDatabaseCatalogHelper::performLoad(hint);
    read([&](Database& db) { loadStructure(db, hint); });
  } catch (const std::exception& error) {
    // Nothing half-loaded stays: the load can be tried again.
    unLoad();
    // A CatalogError already carries a text meant for the user and goes on unchanged. Other
    // exceptions are wrapped so that the message names the library and keeps the cause. The
    // exception object lives until the handler ends, so it can still be used after unLoad.
    if (const auto* catalogError = dynamic_cast<const CatalogError*>(&error)) throw *catalogError;
    throw CatalogError::cannotLoad("Cannot read the Apple Photos library '" + getCatalogURL() + "': " + error.what());
  }
  return true;
}

// Fills the members in order of dependency: modelVision data is not needed later, but
// modelVersion_ gives generation_, pk_ and generation_ give schema_, and the lists below query
// through pk_ and schema_. Moving a list above the schema would run it with the values of an
// earlier load or with none. An exception that leaves this method makes performLoad unload again.
void NewApplePhotosCatalogHelper::loadStructure(Database& db, CatalogLoadingHint hint) {
  const std::string library = getCatalogURL();
  // Returns the error rather than throwing it, so the call sites read as a throw and it is plain
  // that nothing after them runs.
  const auto versionError = [&](const std::string& reason) {
    TREMOLINE_KIT_LOG(LogLevel::severe,
                      "Cannot reliably determine the version of the catalog for the Apple Photos "
                      "catalog '" +
                          getCatalogName() + "' : " + reason);
    // The file and the cause stay in the text: the generic sentence alone tells the user nothing.
    return CatalogError::cannotLoad(localizedString("CatalogError.FailedToDetermineVersion.localizedDescription") +
                                    " ('" + library + "': " + reason + ")");
  };
  // A failed step of the small lists is logged and the load goes on without it.
  const auto step = [&](const char* start, const std::function<void()>& body, const std::function<std::string()>& done,
                        const std::string& failure) {
    // An exception from the body ends here, not in performLoad. What the body had stored before it
    // threw stays, so a body that must not leave half a list collects aside and assigns at the
    // end, as the referenced ids do. The issue carries the library's name as its id, which makes
    // readingLosses report it as a loss of the library.
    TREMOLINE_KIT_LOG(LogLevel::debug, start);
    try {
      body();
    } catch (const std::exception& error) {
      const std::string line = failure + getCatalogName() + "' : " + localizedDescriptionOf(error);
      TREMOLINE_KIT_LOG(LogLevel::severe, line);
      // What the list would have given is missing from the conversion: the report says so.
      addIssue({PhotosReadingIssue::Kind::corruptedRow, CatalogObjectType::library, getCatalogName(), line});
      return;
    }
    // The closing text is asked for after the body has run, so a number in it, such as the count
    // of volumes, is the one just loaded.
    TREMOLINE_KIT_LOG(LogLevel::debug, done());
  };
  TREMOLINE_KIT_LOG(LogLevel::debug, "Starting to preload the Apple Photos catalog...");
  TREMOLINE_KIT_LOG(LogLevel::debug, "- loading the catalog Plist");

  // Core Data metadata: the model version tells the generation apart.
  std::optional<Row> metadata;
  try {
    metadata = db.fetchOne(q::kCatalogUUIDQuery);
  } catch (const std::exception& error) {
    throw versionError(std::string("its Core Data metadata cannot be read (") + error.what() + ")");
  }
  // Without a metadata row or its plist there is nothing to tell the generation by, and the
  // queries that follow depend on it, so the load stops here instead of guessing a layout.
  if (!metadata || !metadata->hasColumn("plist") || metadata->isNull("plist")) {
    TREMOLINE_KIT_LOG(LogLevel::severe, "Cannot reliably determine the version of the catalog");
    throw versionError("it has no Core Data metadata");
  }
  // Cleared first so that a second load cannot go on with the version of the one before. When the
  // value is no blob or cannot be decoded it stays unset; that is logged but not thrown, and
  // photosGeneration is then asked with no version.
  modelVersion_.reset();
  if (const auto* blob = metadata->value("plist").blob()) {
    try {
      const auto plist = platform::Plist::parse(std::span<const std::uint8_t>(blob->data(), blob->size()),
                                                "Z_METADATA of " + library, kMetadataPlistLimits);
      modelVersion_ = plist.realValue("PLModelVersion");
    } catch (const std::exception& error) {
      TREMOLINE_KIT_LOG(LogLevel::error, std::string("Undecodable Core Data metadata: ") + error.what());
    }
  }
  TREMOLINE_KIT_LOG(LogLevel::debug, "- loading the catalog Plist - Done");
  generation_ = photosGeneration(modelVersion_);
  if (!generation_.isSupported()) {
    std::string reason =
        "The version of macOS (" + generation_.description() + ") is not yet supported by the Apple Photos reader";
    // The advice to upgrade goes to stores without a ZASSET table and to those read as generation
    // 13. Another unsupported generation that has the table gets the plain sentence, since
    // upgrading is not known to help there.
    if (!db.hasTable("ZASSET") || generation_.version == 13)
      reason += "; opening the library once in Photos on macOS 11 or later upgrades it";
    throw versionError(reason);
  }

  // A standard load insists on the stored identifier. With another hint the load goes on and
  // catalogUUID_ keeps what it held, on a first load the random value from the constructor.
  if (const auto uuid = optionalColumn<std::string>(*metadata, "uuid")) {
    catalogUUID_ = *uuid;
  } else if (hint == CatalogLoadingHint::standard) {
    throw versionError("it has no unique identifier");
  }

  TREMOLINE_KIT_LOG(LogLevel::debug, "- loading the catalog PKs");
  try {
    // Core Data numbers its entities per model, so the number of an album or a person is looked up
    // by name here and not written into the code. The numbers go into queries as parameters and
    // into column names. A failure is fatal because nearly everything below would otherwise filter
    // by the wrong entity. Rows without a number or a name are passed over.
    pk_.clear();
    db.forEachRow(q::kAllPKs, {}, [&](const Row& row) {
      const auto entity = optionalColumn<std::int64_t>(row, "entity");
      const auto name = optionalColumn<std::string>(row, "name");
      if (entity && name) pk_[*name] = *entity;
    });
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::severe, "Unable to load the PK for the Apple Photos catalog. Aborting. Error was : " +
                                            localizedDescriptionOf(error));
    throw CatalogError::cannotLoad(
        "The catalog database could not be accessed as expected when loading the catalog "
        "primary keys.");
  }
  TREMOLINE_KIT_LOG(LogLevel::debug, "- loading the catalog PKs - Done");
  // Finds out which tables and columns this store really has; it needs both the entity numbers and
  // the generation, so it cannot move up.
  schema_ = PhotosSchema::resolve(db, pk_, generation_);
  if (!schema_.hasAssetTable) throw versionError("it has no asset table");
  // Neither missing join table stops the load. Without the keyword table the keywords are still
  // listed but none counts as referenced; without the album table the albums are kept and stay
  // empty.
  if (!schema_.keywordTable)
    TREMOLINE_KIT_LOG(LogLevel::severe, "The keyword join table of '" + getCatalogName() + "' was not found");
  if (!schema_.albumTable)
    TREMOLINE_KIT_LOG(LogLevel::severe, "The album join table of '" + getCatalogName() + "' was not found");

  step(
      "- loading the referenced Ids",
      [&] {
        // Collected in a local set and moved over at the end, so a read that breaks halfway does
        // not leave a partial set in referencedAssets_.
        std::set<std::int64_t> referenced;
        db.forEachRow(q::kAllReferencedAssetsIds, {}, [&](const Row& row) {
          if (const auto id = optionalColumn<std::int64_t>(row, "assetId")) referenced.insert(*id);
        });
        referencedAssets_ = std::move(referenced);
      },
      [] { return std::string("- loading the referenced Ids - Done"); },
      "Unable to load the assets cache for the Apple Photos catalog '");

  rawAndJpgResources_.clear();
  const auto addCompanion = [&](const Row& row, const std::optional<std::string>& extension) {
    const auto asset = optionalColumn<std::int64_t>(row, "ZASSET");
    // A companion file whose type gives no known extension is passed over. The path is optional:
    // "DCIM/100/IMG_1.CR2" yields the file name "IMG_1.CR2", and without a path the entry holds
    // the extension alone. There is one entry per asset, so a later row for the same asset
    // replaces the earlier one.
    if (!asset || !extension) return;
    std::optional<std::string> fileName;
    if (const auto path = optionalColumn<std::string>(row, "ZPATHRELATIVETOVOLUME"))
      fileName = fs::path(*path).filename().string();
    rawAndJpgResources_[*asset] = {*extension, fileName};
  };
  step(
      "- loading the raw+jpg data",
      [&] {
        // Stores describe the file type in one of two ways, by a compact number or by an
        // identifier in a table of its own. A store with neither leaves the map empty, which is no
        // failure.
        if (schema_.hasCompactUTI) {
          db.forEachRow(q::kAllRawAndJpgRessources, {}, [&](const Row& row) {
            const auto code = optionalColumn<std::int64_t>(row, "ZCOMPACTUTI");
            addCompanion(row, code ? compactTypeExtension(*code) : std::nullopt);
          });
        } else if (schema_.hasUniformTypeTable) {
          db.forEachRow(q::kAllRawAndJpgRessourcesByUTI, {}, [&](const Row& row) {
            const auto identifier = optionalColumn<std::string>(row, "identifier");
            addCompanion(row, identifier ? uniformTypeExtension(*identifier) : std::nullopt);
          });
        }
      },
      [] { return std::string("- loading the raw+jpg data done"); },
      "Unable to load the raw+JPG data for the Apple Photos catalog '");

  // The sessions themselves are read when first asked for.
  sessionPKToUUID_.clear();
  TREMOLINE_KIT_LOG(LogLevel::debug, "- loading the import sessions Ids");
  try {
    db.forEachRow(q::kImportSessionsIds, {entityNumber(pk_, NewApplePhotosEntity::ImportSession)}, [&](const Row& row) {
      const auto id = optionalColumn<std::int64_t>(row, "Z_PK");
      const auto uuid = optionalColumn<std::string>(row, "uuid");
      if (id && uuid) sessionPKToUUID_[*id] = *uuid;
    });
    TREMOLINE_KIT_LOG(LogLevel::debug, "- loading the import sessions Ids - Done");
  } catch (const std::exception& error) {
    // Without them every master stands outside a session; the library still reads.
    sessionPKToUUID_.clear();
    TREMOLINE_KIT_LOG(LogLevel::severe, "Unable to load the import session ids of the Apple Photos catalog '" +
                                            getCatalogName() + "' : " + localizedDescriptionOf(error));
  }

  // Emptied outside the step, so a failed lookup leaves no root instead of an old one.
  // loadOrganisation and reportContainersLeftOut compare parents with it to tell what sits at the
  // top; with no root known, parentUuid below still recognises the root row by its kind.
  rootStructureNodePK_.reset();
  step(
      "- loading the album root folders",
      [&] { rootStructureNodePK_ = db.fetchValue<std::int64_t>(q::kRootStructureNodeQuery); },
      [] { return std::string("- loading the album root folders - Done"); },
      "Failed to find the root structure PK for the Apple Photos catalog '");

  fileVolumes_.clear();
  step(
      "- loading the catalog volumes",
      [&] {
        // A store without the table has no volumes to offer; the step then ends normally and logs
        // a count of 0.
        if (!db.hasTable("ZFILESYSTEMVOLUME")) return;
        db.forEachRow(q::kReferencedVolumes, {}, [&](const Row& row) {
          const auto id = optionalColumn<std::int64_t>(row, "Z_PK");
          const auto uuid = optionalColumn<std::string>(row, "ZUUID");
          const auto name = optionalColumn<std::string>(row, "ZNAME");
          const auto volumeUuid = optionalColumn<std::string>(row, "ZVOLUMEUUIDSTRING");
          // The four values are needed together, so a row lacking one is passed over. Volumes are
          // found by their uuid afterwards, not by the row id.
          if (id && uuid && name && volumeUuid)
            fileVolumes_[*uuid] = std::make_shared<NewApplePhotosFileVolume>(*id, *uuid, *name, *volumeUuid);
        });
      },
      [&] { return "- loading the catalog volumes - Done (" + std::to_string(fileVolumes_.size()) + ")"; },
      "Error while retrieving the Volumes of the Apple Photos catalog '");

  loadKeywordsAndPeople(db);
  // Stays empty when loadOrganisation throws, because the assignment is then not reached. The
  // report of containers left out runs all the same, with the folders and albums read up to that
  // point, and simply has no counts of photos to give.
  std::map<std::int64_t, std::int64_t> membersOfOthers;
  step(
      "- loading the albums Ids", [&] { membersOfOthers = loadOrganisation(db); },
      [] { return std::string("- loading the albums Ids - Done"); },
      "Unable to determine the albums for the Apple Photos catalog '");
  reportContainersLeftOut(db, membersOfOthers);

  leftOut_ = {};
  // This query stands outside the steps: an exception here reaches performLoad and ends the load.
  db.forEachRow(q::leftOutAssetsQuery(schema_.hasBursts), {}, [&](const Row& row) {
    const auto kind = optionalColumn<std::int64_t>(row, "kind");
    const auto hidden = optionalColumn<std::int64_t>(row, "hidden").value_or(0);
    const auto invisible = optionalColumn<std::int64_t>(row, "invisible").value_or(0);
    const auto trashed = optionalColumn<std::int64_t>(row, "trashed").value_or(0);
    // The photo row sets the first three fields and carries the video fields over, and the video
    // row touches its own three, so the rows may come in either order. With 2 hidden videos read
    // first and 5 hidden photos after, the result holds both 5 and 2. Other kinds are ignored.
    if (kind == 0)
      leftOut_ = {hidden, invisible, trashed, leftOut_.hiddenVideos, leftOut_.invisibleVideos, leftOut_.trashedVideos};
    if (kind == 1) {
      leftOut_.hiddenVideos = hidden;
      leftOut_.invisibleVideos = invisible;
      leftOut_.trashedVideos = trashed;
    }
  });
  const auto reportLeftOut = [&](std::int64_t count, PhotosReadingIssue::Kind kind, CatalogObjectType type,
                                 const char* what) {
    // A count of zero adds nothing. The trashed counts are kept in leftOut_ but are not among the
    // lines reported here.
    if (count > 0)
      addIssue(
          {kind, type, getCatalogName(), std::string(what) + " left out of the conversion: " + std::to_string(count)});
  };
  reportLeftOut(leftOut_.hiddenPhotos, PhotosReadingIssue::Kind::hiddenAsset, CatalogObjectType::master,
                "Hidden photos");
  reportLeftOut(leftOut_.invisiblePhotos, PhotosReadingIssue::Kind::invisibleAsset, CatalogObjectType::master,
                "Invisible photos (shared items, frames of bursts whose pick is left out)");
  reportLeftOut(leftOut_.hiddenVideos, PhotosReadingIssue::Kind::hiddenAsset, CatalogObjectType::videoMaster,
                "Hidden videos");
  reportLeftOut(leftOut_.invisibleVideos, PhotosReadingIssue::Kind::invisibleAsset, CatalogObjectType::videoMaster,
                "Invisible videos");
  // The names cost a second query over the assets, so they are read when the counts say that
  // something is hidden. The shared library check decides by itself whether the store knows the
  // feature.
  if (leftOut_.hiddenPhotos > 0 || leftOut_.hiddenVideos > 0) nameHiddenAssets(db);
  nameSharedLibraryAssets(db);
}

namespace {

// An asset as its owner knows it: the file it was imported as, else the library's file, else its uuid.
std::optional<std::string> reportedAssetName(const Row& row) {
  // An empty text counts as missing, so a row with originalFileName "" and fileName "A1.heic" is
  // reported as "A1.heic". When none of the three is usable the callers leave the row unnamed.
  for (const char* column : {"originalFileName", "fileName", "uuid"})
    if (auto name = optionalColumn<std::string>(row, column); name && !name->empty()) return name;
  return std::nullopt;
}

}  // namespace

// A count alone does not let the owner find what stayed behind: each hidden asset is named by the
// file it was imported as.
void NewApplePhotosCatalogHelper::nameHiddenAssets(Database& db) {
  // The totals are reported before this runs, so a failure here costs the names and not the fact
  // that something is hidden. It becomes an issue of the library and the load goes on.
  try {
    db.forEachRow(q::kHiddenAssetNamesQuery, {}, [&](const Row& row) {
      const auto kind = optionalColumn<std::int64_t>(row, "kind");
      // Kind 0 is handled as a photo and 1 as a video, as in the counts; other kinds and rows
      // without a kind are passed over.
      if (kind != 0 && kind != 1) return;
      const auto name = reportedAssetName(row);
      if (!name) return;
      const bool video = kind == 1;
      addIssue({PhotosReadingIssue::Kind::hiddenAsset,
                video ? CatalogObjectType::videoMaster : CatalogObjectType::master, *name,
                video ? "Hidden video left out of the conversion" : "Hidden photo left out of the conversion"});
    });
  } catch (const std::exception& error) {
    const std::string line = "Unable to name the hidden assets of the Apple Photos catalog '" + getCatalogName() +
                             "' : " + localizedDescriptionOf(error);
    TREMOLINE_KIT_LOG(LogLevel::severe, line);
    addIssue({PhotosReadingIssue::Kind::corruptedRow, CatalogObjectType::library, getCatalogName(), line});
  }
}

// No destination keeps a photo apart as shared, nor who added it: each photo and video of the iCloud
// Shared Library is named, with the participant who added it where that is not the owner.
void NewApplePhotosCatalogHelper::nameSharedLibraryAssets(Database& db) {
  // Without this column the store has no notion of a shared library, so there is nothing to name
  // and no issue is added.
  if (!db.hasColumn("ZASSET", "ZACTIVELIBRARYSCOPEPARTICIPATIONSTATE")) return;
  try {
    // The contributor table names the asset by a column numbered after the asset entity.
    std::optional<std::string> contributors =
        "Z" + std::to_string(entityNumber(pk_, NewApplePhotosEntity::Asset)) + "LIBRARYSCOPEASSETCONTRIBUTORS";
    // If the Asset entity has number 3, the column looked for is
    // "Z3LIBRARYSCOPEASSETCONTRIBUTORS". The query joins through these columns together, so when
    // one of them is absent the contributor is dropped as a whole; the assets are still named,
    // just without who added them.
    if (!db.hasColumn("ZASSETCONTRIBUTOR", *contributors) || !db.hasColumn("ZASSETCONTRIBUTOR", "ZPARTICIPANT") ||
        !db.hasColumn("ZSHAREPARTICIPANT", "ZISCURRENTUSER") || !db.hasColumn("ZSHAREPARTICIPANT", "ZEMAILADDRESS") ||
        !db.hasColumn("ZSHAREPARTICIPANT", "ZPHONENUMBER"))
      contributors.reset();
    db.forEachRow(q::sharedLibraryAssetsQuery(schema_.hasBursts, contributors), {}, [&](const Row& row) {
      const auto kind = optionalColumn<std::int64_t>(row, "kind");
      if (kind != 0 && kind != 1) return;
      const auto name = reportedAssetName(row);
      if (!name) return;
      const bool video = kind == 1;
      const auto contributor = optionalColumn<std::string>(row, "contributor");
      const std::string what = video ? "video" : "photo";
      std::string message = "The " + what + " is in the iCloud Shared Library";
      // An absent or empty contributor leads to the shorter sentence, so the report does not say
      // "added by" with nobody after it.
      if (contributor && !contributor->empty())
        message += ", added by " + *contributor + ": it arrives among the library's own " + what +
                   "s, without its sharing or who added it";
      else
        message += ": it arrives among the library's own " + what + "s, without its sharing";
      // Of the version or video it loses its sharing: a photo the run does not convert loses nothing.
      const auto uuid = optionalColumn<std::string>(row, "uuid").value_or("");
      // The last value ties the loss to one converted object. A photo is meant through its
      // version, so uuid "AB12" becomes "AB12-MV", while a video keeps "AB12". An absent uuid
      // stays empty, since a bare "-MV" would name an object that does not exist.
      addIssue({PhotosReadingIssue::Kind::sharedLibrary,
                video ? CatalogObjectType::videoMaster : CatalogObjectType::version, *name, message,
                uuid.empty() || video ? uuid : uuid + "-MV"});
    });
  } catch (const std::exception& error) {
    const std::string line = "Unable to name the Shared Library assets of the Apple Photos catalog '" +
                             getCatalogName() + "' : " + localizedDescriptionOf(error);
    TREMOLINE_KIT_LOG(LogLevel::severe, line);
    addIssue({PhotosReadingIssue::Kind::corruptedRow, CatalogObjectType::library, getCatalogName(), line});
  }
}

namespace {

// A person row without its uuid still names its faces: the row id tells it apart from the others.
std::string personIdentifier(const std::optional<std::string>& uuid, std::int64_t rowId) {
  // People and faces both build their identifier through this function, and it has to stay that
  // way: the face rows find their person by the same text. Row 42 without a uuid is "ZPERSON-42"
  // on both sides.
  return uuid && !uuid->empty() ? *uuid : "ZPERSON-" + std::to_string(rowId);
}

}  // namespace

// Works in a fixed order: library keywords, people, the renaming of people with like names, faces,
// and last the person keywords. These copy the final name and need to know who has faces, so they
// cannot be made earlier. The parts that query the store catch their own failures, so losing the
// faces still leaves keywords and people.
void NewApplePhotosCatalogHelper::loadKeywordsAndPeople(Database& db) {
  kwm_ = std::make_shared<KeywordManager>();
  TREMOLINE_KIT_LOG(LogLevel::debug, "- loading the keywords");
  try {
    // The number of assets per keyword is read before the keywords, because a keyword is stored
    // complete and its isReferenced flag comes from this map.
    std::map<std::int64_t, std::int64_t> counts;
    if (schema_.keywordTable) {
      db.forEachRow(q::keywordCountsQuery(*schema_.keywordTable, *schema_.keywordColumn), {}, [&](const Row& row) {
        const auto id = optionalColumn<std::int64_t>(row, "keywordId");
        if (id) counts[*id] = optionalColumn<std::int64_t>(row, "count").value_or(0);
      });
    }
    if (db.hasTable("ZKEYWORD")) {
      db.forEachRow(q::kKeywords, {}, [&](const Row& row) {
        const auto id = optionalColumn<std::int64_t>(row, "Z_PK");
        const auto title = optionalColumn<std::string>(row, "ZTITLE");
        // A keyword without a title is passed over, as there would be nothing to write. An empty
        // title is still a title and is kept.
        if (!id || !title) return;
        // A row that lost its uuid still tags its assets: the row id names it apart from the others.
        const auto uuid = optionalColumn<std::string>(row, "ZUUID").value_or("ZKEYWORD-" + std::to_string(*id));
        CatalogKeyword keyword(*id);
        keyword._uuid = uuid;
        // Kept as stored: a decomposed name stays decomposed.
        keyword.name = *title;
        keyword.searchName = lowercase(*title);
        // Presence is tested before the bracket access, which would otherwise insert a zero entry
        // for the id. A keyword absent from the counts, or counted 0 times, is kept but marked as
        // not referenced.
        keyword.isReferenced = counts.count(*id) > 0 && counts[*id] > 0;
        keyword.type = CatalogKeywordType::none;
        kwm_->add(keyword);
      });
    }
    TREMOLINE_KIT_LOG(LogLevel::debug, "- loading the keywords - Done (" + std::to_string(kwm_->keywordCount()) + ")");
  } catch (const std::exception& error) {
    const std::string line = "Unable to load the keywords cache for the Apple Photos catalog '" + getCatalogName() +
                             "' : " + localizedDescriptionOf(error);
    TREMOLINE_KIT_LOG(LogLevel::severe, line);
    addIssue({PhotosReadingIssue::Kind::corruptedRow, CatalogObjectType::library, getCatalogName(), line});
  }

  // Cleared before the reads and outside their try blocks, so a failed read leaves the people
  // missing and not those of an earlier load.
  people_.clear();
  personKeywordIds_.clear();
  try {
    if (db.hasTable("ZPERSON")) {
      db.forEachRow(q::kAllPersonsQuery, {entityNumber(pk_, NewApplePhotosEntity::Person)}, [&](const Row& row) {
        const auto id = optionalColumn<std::int64_t>(row, "modelId");
        if (!id) return;
        const auto uuid = personIdentifier(optionalColumn<std::string>(row, "uuid"), *id);
        const auto display = optionalColumn<std::string>(row, "displayName");
        const auto full = optionalColumn<std::string>(row, "fullName");
        // The display name wins over the full name, and empty texts count as absent. People with
        // neither share one localized text, so they enter the renaming pass below as people of one
        // name. The full name is also stored by itself, for the message about a renaming.
        const std::string name = display && !display->empty() ? *display
                                 : full && !full->empty()     ? *full
                                                          : localizedString("NewApplePhotos.Faces.NoName", "Unnamed");
        people_[uuid] = std::make_shared<NewApplePhotosFaceDefinition>(*id, uuid, name, full);
      });
    }
  } catch (const std::exception& error) {
    const std::string line = "Unable to lookup faces '" + getCatalogName() + "' : " + localizedDescriptionOf(error);
    TREMOLINE_KIT_LOG(LogLevel::severe, line);
    addIssue({PhotosReadingIssue::Kind::corruptedRow, CatalogObjectType::library, getCatalogName(), line});
  }

  // Has to come before the person keywords at the end of this method, which copy the name as it
  // stands then.
  nameAlikePeopleApart();

  detectedFaces_.clear();
  std::set<std::string> peopleWithFaces;
  TREMOLINE_KIT_LOG(LogLevel::debug, "- loading the detected faces");
  try {
    // Faces need the columns that link them to an asset and a person. Where these are not known
    // the faces are skipped without an issue, and the people remain with none of them marked as
    // referenced.
    if (schema_.faceAssetColumn && db.hasTable("ZPERSON")) {
      db.forEachRow(q::detectedFacesQuery(*schema_.faceAssetColumn, *schema_.facePersonColumn), {},
                    [&](const Row& row) {
                      const auto asset = optionalColumn<std::string>(row, "assetUuid");
                      const auto personRow = optionalColumn<std::int64_t>(row, "personId");
                      // The column "faceUuid" is used as the uuid of the person, with the same
                      // fallback to the row id as the keys of people_. A face whose row names no
                      // person at all is dropped by the test below.
                      const auto person = personRow ? std::optional<std::string>(personIdentifier(
                                                          optionalColumn<std::string>(row, "faceUuid"), *personRow))
                                                    : std::nullopt;
                      const auto id = optionalColumn<std::int64_t>(row, "modelId");
                      const auto x = optionalColumn<double>(row, "ZCENTERX");
                      const auto y = optionalColumn<double>(row, "ZCENTERY");
                      const auto size = optionalColumn<double>(row, "ZSIZE");
                      if (!asset || !person || !id || !x || !y || !size) return;
                      // A value that is infinite or not a number would spread through the
                      // rectangle's arithmetic, so such a face is left out.
                      if (!std::isfinite(*x) || !std::isfinite(*y) || !std::isfinite(*size)) return;
                      // The store gives a centre and one size, the rectangle wants a corner and
                      // two sides. A centre of (0.5, 0.4) with size 0.2 becomes the corner (0.4,
                      // 0.3) with width and height 0.2.
                      const core::CGRect rect(*x - *size / 2, *y - *size / 2, *size, *size);
                      // The face's turn is the one before the mirror: 5 is the quarter turn mirrored.
                      const auto orientation = optionalColumn<std::int64_t>(row, "ZORIENTATION");
                      // The range is tested before the cast because an EXIF orientation is defined
                      // for 1 to 8. Another value, or none, leaves the face with the default turn.
                      const auto turn = orientation && *orientation >= 1 && *orientation <= 8
                                            ? imageTurn(static_cast<EXIF::EXIFOrientation>(*orientation))
                                            : ImageTurn{};
                      // Faces are grouped under the asset's own uuid, without the "-MV" of a
                      // version, and one asset can hold several.
                      detectedFaces_[*asset].push_back(std::make_shared<NewApplePhotosDetectedFace>(
                          *id, *asset, *person, rect, turn.rotation, turn.mirrored));
                      peopleWithFaces.insert(*person);
                    });
    }
    TREMOLINE_KIT_LOG(LogLevel::debug,
                      "- loading the detected faces - Done (" + std::to_string(detectedFaces_.size()) + ")");
  } catch (const std::exception& error) {
    const std::string line =
        "Unable to lookup face detections in '" + getCatalogName() + "' : " + localizedDescriptionOf(error);
    TREMOLINE_KIT_LOG(LogLevel::severe, line);
    addIssue({PhotosReadingIssue::Kind::corruptedRow, CatalogObjectType::library, getCatalogName(), line});
  }
  for (const auto& [uuid, person] : people_) {
    // The offset keeps a person apart from a library keyword with the same row id: person 7 gets
    // 281474976710656 + 7 = 281474976710663, keyword 7 keeps 7. personKeywordIds_ remembers the
    // result per person, so other code need not repeat the sum.
    CatalogKeyword keyword(kPersonKeywordIdBase + person->modelId());
    keyword._uuid = uuid;
    keyword.name = person->name();
    keyword.searchName = lowercase(person->name());
    keyword.isReferenced = peopleWithFaces.count(uuid) > 0;
    keyword.type = CatalogKeywordType::person;
    kwm_->add(keyword);
    personKeywordIds_[uuid] = keyword.id;
  }
}

// Destinations find a person by name (Lightroom regardless of case, in every script): two people of
// one name would become one. Each after the first (by row) takes a name of its own, and the report
// says which.
void NewApplePhotosCatalogHelper::nameAlikePeopleApart() {
  // people_ is keyed by uuid, so its own order says nothing about rows. Sorting by row id first
  // makes the choice of who keeps the plain name the same on each load.
  std::vector<std::shared_ptr<NewApplePhotosFaceDefinition>> byRow;
  for (const auto& [uuid, person] : people_) byRow.push_back(person);
  std::sort(byRow.begin(), byRow.end(), [](const auto& a, const auto& b) { return a->modelId() < b->modelId(); });
  std::vector<NamedPerson> named;
  for (const auto& person : byRow) named.push_back({person->uuid(), person->name()});
  for (const auto& [uuid, distinct] : namesOfPeopleApart(named)) {
    // This copy of the pointer keeps the old definition alive after its entry is replaced; the
    // message below still needs the name the person had before. The entry is replaced by a new
    // object, so a pointer taken earlier keeps the old name.
    const auto person = people_.at(uuid);
    people_[uuid] = std::make_shared<NewApplePhotosFaceDefinition>(person->modelId(), uuid, distinct, person->fullName());
    addIssue({PhotosReadingIssue::Kind::personRenamed, CatalogObjectType::face, distinct,
              personRenamedMessage(person->name(), distinct, person->fullName())});
  }
}

// A ring of folders is cut where the walk meets it, a chain beyond any real depth every so many
// folders, so that every folder has a way to the top that writers can follow.
void NewApplePhotosCatalogHelper::placeFoldersInRings() {
  // Expects the parents to be uuids already, so it runs after loadOrganisation has translated
  // them. The bare pointers stay valid because the folders remain owned by folders_, which neither
  // gains nor loses an entry here. Sorting by row makes the cuts fall in the same place on each
  // load.
  std::vector<NewApplePhotosFolderDefinition*> byRow;
  for (const auto& entry : folders_) byRow.push_back(entry.second.get());
  std::sort(byRow.begin(), byRow.end(), [](const auto* a, const auto* b) { return a->modelId_ < b->modelId_; });
  std::vector<std::string> uuids;
  for (const auto* folder : byRow) uuids.push_back(folder->uuid_);
  cutRingsAndDeepChains(
      uuids,
      [&](const std::string& uuid) -> std::optional<std::string> {
        const auto& parent = folders_.at(uuid)->parentUuid_;
        // A parent that is not among the folders read, such as one in the trash, ends the chain
        // for this walk. The folder's own parentUuid_ is not changed by that.
        if (!parent || !folders_.contains(*parent)) return std::nullopt;
        return parent;
      },
      [&](const std::string& uuid, TreeCut why) {
        auto& folder = *folders_.at(uuid);
        // Cutting means forgetting the parent: the folder moves to the top and keeps what lies
        // below it. With A in B and B in A, clearing one of the two parents is enough to open the
        // ring.
        folder.parentUuid_.reset();
        addIssue({PhotosReadingIssue::Kind::placementLost, CatalogObjectType::folder,
                  folder.name_.empty() ? folder.uuid_ : folder.name_,
                  "The folder '" + folder.name_ + "' of the Apple Photos library '" + getCatalogName() +
                      "' is placed at the top of the albums: " +
                      (why == TreeCut::ring ? "the folders that held it hold each other"
                                            : "its folders are nested too deep")});
      });
}

// Works in two passes, since a row may name a parent that comes later: folders and albums are read
// first, then parent row ids are turned into uuids, rings are cut and members are assigned.
// Returns, per container row that is no album of this reader, how many visible assets it holds. An
// exception leaves what was read so far in folders_ and albums_, and the calling step reports it.
std::map<std::int64_t, std::int64_t> NewApplePhotosCatalogHelper::loadOrganisation(Database& db) {
  albums_.clear();
  folders_.clear();
  std::map<std::int64_t, std::string> uuidOfRow;
  const auto parentOf = [&](const Row& row, auto& item) {
    const auto parent = optionalColumn<std::int64_t>(row, "parent");
    // Below the root node (or with no parent at all) an item is at the top of the tree.
    if (parent == rootStructureNodePK_ || !parent) return;
    item.parentModelId_ = parent;
  };
  db.forEachRow(q::kAllFolders, {entityNumber(pk_, NewApplePhotosEntity::Folder)}, [&](const Row& row) {
    const auto id = optionalColumn<std::int64_t>(row, "modelId");
    const auto uuid = optionalColumn<std::string>(row, "uuid");
    if (!id || !uuid) return;
    auto folder = std::make_shared<NewApplePhotosFolderDefinition>();
    folder->modelId_ = *id;
    folder->uuid_ = *uuid;
    folder->name_ = optionalColumn<std::string>(row, "name").value_or("");
    folder->orderNumber_ = optionalColumn<std::int64_t>(row, "orderNumber");
    struct Parent {
      std::optional<std::int64_t> parentModelId_;
    } parent;
    parentOf(row, parent);
    // A folder has no field for the parent's row id, so the small struct lets parentOf serve both
    // types and the id is parked as text in parentUuid_. For parent row 17 it holds "17" until the
    // pass below replaces it with that row's uuid; code that reads it in between would see a
    // number.
    if (parent.parentModelId_) folder->parentUuid_ = std::to_string(*parent.parentModelId_);
    uuidOfRow[*id] = *uuid;
    folders_[*uuid] = folder;
  });
  try {
    db.forEachRow(q::kAllAlbums, {entityNumber(pk_, NewApplePhotosEntity::Album)}, [&](const Row& row) {
      const auto id = optionalColumn<std::int64_t>(row, "modelId");
      const auto uuid = optionalColumn<std::string>(row, "uuid");
      if (!id || !uuid) return;
      auto album = std::make_shared<NewApplePhotoAlbumDefinition>();
      album->modelId_ = *id;
      album->uuid_ = *uuid;
      album->name_ = optionalColumn<std::string>(row, "name").value_or("");
      album->orderNumber_ = optionalColumn<std::int64_t>(row, "orderNumber");
      parentOf(row, *album);
      uuidOfRow[*id] = *uuid;
      albums_[*uuid] = album;
    });
  } catch (const std::exception& error) {
    // Says which read broke; the albums step reports the albums as a whole.
    TREMOLINE_KIT_LOG(LogLevel::severe, "Unable to load the album cache for the Apple Photos catalog '" +
                                            getCatalogName() + "' : " + localizedDescriptionOf(error));
    throw;
  }
  // Parents by row id: a folder's own row, else a lookup (a trashed folder still names its uuid).
  // An item below a parent that is not carried has no way up and converts at the top: why is kept.
  std::map<std::int64_t, std::string> notCarried;
  const auto parentUuid = [&](std::int64_t parent) -> std::optional<std::string> {
    // Rows read above answer without a query; the store is asked for the rest. A parent found
    // there may still yield its uuid although it is not carried, so the reason is recorded apart
    // from the return value. The root gets no reason, because sitting below it is no loss.
    if (const auto found = uuidOfRow.find(parent); found != uuidOfRow.end()) return found->second;
    const auto row = db.fetchOne(q::kParentState, {parent});
    if (!row) {
      notCarried[parent] = "is not in the library";
      return std::nullopt;
    }
    // The root of the albums (its own step may have failed) is the top already.
    if (optionalColumn<std::int64_t>(*row, "kind") != q::kRootFolderKind)
      notCarried[parent] = optionalColumn<std::int64_t>(*row, "trashed").value_or(0) != 0
                               ? "is in the trash"
                               : "is of a kind that is not converted";
    return optionalColumn<std::string>(*row, "uuid");
  };
  const auto placedAtTheTop = [&](CatalogObjectType type, const std::string& what, const std::string& name,
                                  const std::string& uuid, std::int64_t parent) {
    // Depends on parentUuid having been called for the same parent just before, as that call
    // records the reason. Without a recorded reason the item kept its place and nothing is
    // reported.
    const auto why = notCarried.find(parent);
    if (why == notCarried.end()) return;
    const auto named = name.empty() ? uuid : name;
    addIssue({PhotosReadingIssue::Kind::placementLost, type, named,
              "The " + what + " '" + name + "' of the Apple Photos library '" + getCatalogName() +
                  "' is placed at the top of the albums: the folder that held it " + why->second});
  };
  // Plain references, not structured bindings: the log macro's lambda captures them (clang 14).
  for (auto& entry : folders_) {
    auto& folder = entry.second;
    if (!folder->parentUuid_) continue;
    // Reads back the row id parked as text; it was written by std::to_string, so it parses. It is
    // taken out before the next statement overwrites it, and is needed again for the report below.
    const auto parent = std::stoll(*folder->parentUuid_);
    folder->parentUuid_ = parentUuid(parent);
    if (!folder->parentUuid_)
      TREMOLINE_KIT_LOG(LogLevel::error, "Failed to lookup the parent for folder: " + folder->name_);
    placedAtTheTop(CatalogObjectType::folder, "folder", folder->name_, folder->uuid_, parent);
  }
  for (auto& entry : albums_) {
    auto& album = entry.second;
    if (!album->parentModelId_) continue;
    // Albums keep the row id in a field of their own, so the uuid can be filled in without the
    // detour through text that folders take.
    album->parentUuid_ = parentUuid(*album->parentModelId_);
    if (!album->parentUuid_)
      TREMOLINE_KIT_LOG(LogLevel::error, "Failed to lookup the parent for album: " + album->name_);
    placedAtTheTop(CatalogObjectType::album, "album", album->name_, album->uuid_, *album->parentModelId_);
  }
  // Runs once the parents of the folders are uuids, because the walk looks them up in folders_ by
  // uuid.
  placeFoldersInRings();
  // Members that are no visible asset (hidden, trashed, invisible) reach no destination. The
  // visible assets are looked up once a member is there to check.
  std::optional<std::set<std::string>> visibleAssets;
  const auto isVisible = [&](const std::string& uuid) {
    if (!visibleAssets) {
      // Created before the query, so the read happens once even when it finds nothing: an empty
      // set still counts as loaded. If the query throws, the exception leaves loadOrganisation and
      // the partial set goes with it.
      visibleAssets.emplace();
      TREMOLINE_KIT_LOG(LogLevel::debug, "- loading the assets Ids");
      try {
        db.forEachRow(q::kAllVisibleAssetsIds, {}, [&](const Row& row) {
          if (const auto visible = optionalColumn<std::string>(row, "uuid")) visibleAssets->insert(*visible);
        });
      } catch (const std::exception& error) {
        // Without them no membership can be checked: the albums step fails with it.
        TREMOLINE_KIT_LOG(LogLevel::severe, "Unable to load the assets cache for the Apple Photos catalog '" +
                                                getCatalogName() + "' : " + localizedDescriptionOf(error));
        throw;
      }
      TREMOLINE_KIT_LOG(LogLevel::debug, "- loading the assets Ids - Done");
    }
    return visibleAssets->count(uuid) > 0;
  };
  std::map<std::int64_t, std::int64_t> membersOfOthers;
  if (schema_.albumTable) {
    // The join table names albums by row id while albums_ is keyed by uuid, so this index spares a
    // search per member.
    std::map<std::int64_t, std::shared_ptr<NewApplePhotoAlbumDefinition>> byRow;
    for (const auto& [uuid, album] : albums_) byRow[album->modelId_] = album;
    // "Z_3ASSETS" keeps its order in "Z_FOK_3ASSETS".
    std::optional<std::string> orderColumn = "Z_FOK_" + schema_.albumAssetColumn->substr(2);
    // Dropping the first two characters of "Z_3ASSETS" leaves "3ASSETS", which gives
    // "Z_FOK_3ASSETS". When the asset column does not follow that pattern, or the order column is
    // absent, the members are read without an order of the user's.
    if (schema_.albumAssetColumn->rfind("Z_", 0) != 0 || !db.hasColumn(*schema_.albumTable, *orderColumn))
      orderColumn.reset();
    const auto membersQuery =
        q::albumMembersQuery(*schema_.albumTable, *schema_.albumColumn, *schema_.albumAssetColumn, orderColumn);
    db.forEachRow(membersQuery, {}, [&](const Row& row) {
      const auto albumId = optionalColumn<std::int64_t>(row, "albumId");
      const auto asset = optionalColumn<std::string>(row, "uuid");
      // Visibility is tested before the album is looked up, so the counts for containers that are
      // not carried include visible assets and no hidden or trashed ones.
      if (!albumId || !asset || !isVisible(*asset)) return;
      const auto album = byRow.find(*albumId);
      if (album == byRow.end()) {
        ++membersOfOthers[*albumId];
        return;
      }
      auto& members = album->second->members_;
      const auto member = *asset + "-MV";
      // Members are stored as version identifiers, and a repeated asset keeps its first position:
      // A, B, A becomes "A-MV", "B-MV". The search runs over the whole list for each member, so
      // its cost grows with the square of the album's size.
      if (std::find(members.begin(), members.end(), member) == members.end()) members.push_back(member);
    });
  }
  return membersOfOthers;
}

// Containers of the other kinds are no albums of this reader: the run names each one a user made
// that is lost with them. A shared album is told by its entity (its assets are invisible ones); a
// container of a kind not known here when it holds photos, as the system's own rows hold none, or
// when it has a title and sits at the top of the albums or in a folder, where the user's smart
// albums are (the system's own rows there have no title).
void NewApplePhotosCatalogHelper::reportContainersLeftOut(Database& db,
                                                          const std::map<std::int64_t, std::int64_t>& membersOfOthers) {
  const auto shared = entityNumber(pk_, NewApplePhotosEntity::CloudSharedAlbum);
  const auto imports = entityNumber(pk_, NewApplePhotosEntity::ImportSession);
  // carried holds the rows this reader converts, which need no report. The folders are kept a
  // second time by themselves, because lying in one of them is a sign that the user made the
  // container.
  std::set<std::int64_t> carried, folderRows;
  for (const auto& [uuid, album] : albums_) carried.insert(album->modelId_);
  for (const auto& [uuid, folder] : folders_) {
    carried.insert(folder->modelId_);
    folderRows.insert(folder->modelId_);
  }
  try {
    db.forEachRow(q::kLiveContainers, {}, [&](const Row& row) {
      const auto id = optionalColumn<std::int64_t>(row, "modelId");
      if (!id || carried.contains(*id)) return;
      const auto entity = optionalColumn<std::int64_t>(row, "entity");
      // The test for a number of 0 or more keeps an entity this library does not have from
      // matching a row.
      const bool isShared = shared >= 0 && entity == shared;
      const auto members = membersOfOthers.find(*id);
      const auto name = optionalColumn<std::string>(row, "name");
      const auto parent = optionalColumn<std::int64_t>(row, "parent");
      // A titled container whose parent is the root or a carried folder counts as the user's;
      // import sessions are excluded even when they have a title. A container without a parent
      // does not pass this test and needs members, or to be shared, to be named.
      const bool isUsers = name && !name->empty() && !(imports >= 0 && entity == imports) && parent &&
                           (parent == rootStructureNodePK_ || folderRows.contains(*parent));
      if (!isShared && members == membersOfOthers.end() && !isUsers) return;
      const auto uuid = optionalColumn<std::string>(row, "uuid");
      // The report uses the title, then the uuid, then the row, so container 12 with neither text
      // appears as "Z_PK=12".
      const std::string named = name && !name->empty() ? *name : uuid.value_or("Z_PK=" + std::to_string(*id));
      const auto kind = optionalColumn<std::int64_t>(row, "kind");
      // An empty text means that no visible members were counted, and the part of the message
      // about the photos is then left off.
      const std::string count = members == membersOfOthers.end() ? "" : std::to_string(members->second);
      addIssue({PhotosReadingIssue::Kind::albumLeftOut, CatalogObjectType::album, named,
                isShared ? "Shared album left out of the conversion: iCloud shared albums are not converted"
                         : "Album left out of the conversion: albums of kind " +
                               (kind ? std::to_string(*kind) : std::string("none")) + " are not converted" +
                               (count.empty() ? std::string()
                                              : "; the photos in it (" + count + ") are converted without it")});
    });
  } catch (const std::exception& error) {
    const std::string line = "Unable to name the albums left out of the Apple Photos catalog '" + getCatalogName() +
                             "' : " + localizedDescriptionOf(error);
    TREMOLINE_KIT_LOG(LogLevel::severe, line);
    addIssue({PhotosReadingIssue::Kind::corruptedRow, CatalogObjectType::library, getCatalogName(), line});
  }
}

// ---- Summary -----------------------------------------------------------------------------------

std::optional<CatalogInfo> NewApplePhotosCatalogHelper::getInfo() {
  // info_ keeps the bare library counts and the renderings are added to a copy. With 100 photos
  // and 3 renderings each call answers 103; adding to info_ itself would give 106 on the second
  // call. A summary that could not be made, because no database is open, is tried again at the
  // next call.
  if (!info_) info_ = computeInfo();
  // What the read hands on beyond the library's own assets, once it is known.
  auto info = info_;
  if (info && info->photoCount) {
    info->photoCount->otherMasterCount += renderingCount_;
    info->photoCount->versionCount += renderingCount_;
  }
  if (info && info->videoCount) {
    info->videoCount->supportedVideoCount += videoRenderingCount_;
    info->videoCount->versionCount += videoRenderingCount_;
  }
  return info;
}

std::optional<CatalogInfo> NewApplePhotosCatalogHelper::computeInfo() {
  if (!dbQueue()) return std::nullopt;
  CatalogInfo info(CatalogType::newApplePhotos(), getCatalogURL());
  info.catalogUUID = catalogUUID_;
  info.volume = CatalogVolume::fromURL(getCatalogURL(), true);
  try {
    // The schema version is extra information, so an unreadable file or a missing key leaves it
    // unset and the summary goes on. The value may be stored as text or as an integer; both end up
    // as text.
    const auto plist =
        platform::Plist::read(join(getCatalogURL(), "database/DataModelVersion.plist"), kMetadataPlistLimits);
    if (const auto* value = plist.find("LibrarySchemaVersion")) {
      if (const auto* text = value->string())
        info.databaseVersion = *text;
      else if (const auto number = value->integer())
        info.databaseVersion = std::to_string(*number);
    }
  } catch (const std::exception&) {
    // The version stays unknown.
  }
  // One count feeds both the synchronization flag here and the cloud usage at the end, so the two
  // cannot disagree.
  const auto clouded = cloudMasterCount();
  info.hasActiveCloudSynchronization = clouded > 0;
  info.photoCount = CatalogPhotoCount{};
  info.videoCount = CatalogVideoCount{};
  try {
    read([&](Database& db) {
      // What the conversion hands on: a burst counts with every frame.
      db.forEachRow(q::countOfAssetsQuery(schema_.hasBursts), {}, [&](const Row& row) {
        const auto rows = row.require<std::int64_t>("numrows");
        const auto type = optionalColumn<std::int64_t>(row, "type");
        // An asset counts as one master and one version, so both numbers rise by the same amount:
        // 40 rows of type 0 add 40 to each. Other types are logged and enter neither count.
        if (type == 0) {
          info.photoCount->otherMasterCount += rows;
          info.photoCount->versionCount += rows;
        } else if (type == 1) {
          info.videoCount->supportedVideoCount += rows;
          info.videoCount->versionCount += rows;
        } else {
          TREMOLINE_KIT_LOG(LogLevel::severe,
                            "Some unknow type=" + std::to_string(type.value_or(-1)) + " and subtype=" +
                                std::to_string(optionalColumn<std::int64_t>(row, "subtype").value_or(-1)) +
                                " combination reached in Apple Photos");
        }
      });
      if (const auto dates = db.fetchOne(q::kTimelineQuery)) {
        info.startDate = photosDate(dates->value("mindate"));
        info.endDate = photosDate(dates->value("maxdate"));
        // A stray value (123456789012345 occurs) says nothing of the library's span.
        if (!info.startDate || !info.endDate)
          if (const auto bounded = db.fetchOne(q::kBoundedTimelineQuery)) {
            // Each end is replaced by itself: when the first query gave a usable start and no
            // usable end, the start stays and only the end comes from the bounded query.
            if (!info.startDate) info.startDate = photosDate(bounded->value("mindate"));
            if (!info.endDate) info.endDate = photosDate(bounded->value("maxdate"));
          }
      }
      if (const auto row =
              db.fetchOne(q::kLastImportDateQuery, {entityNumber(pk_, NewApplePhotosEntity::ImportSession)}))
        info.lastImportDate = photosDate(row->value(0));
      if (const auto row = db.fetchOne(q::kLastEditQuery)) info.lastEditDate = photosDate(row->value(0));
      info.albumCount =
          db.fetchValue<std::int64_t>(q::kAllAlbumCount, {entityNumber(pk_, NewApplePhotosEntity::Album)}).value_or(0);
      // Both tables are checked first, since a query on an absent one would throw and cost the
      // whole summary; without the table the count keeps its initial value.
      if (db.hasTable("ZPERSON"))
        info.faceCount =
            db.fetchValue<std::int64_t>(q::kAllPersonsCountQuery, {entityNumber(pk_, NewApplePhotosEntity::Person)})
                .value_or(0);
      if (db.hasTable("ZDETECTEDFACE"))
        info.faceDetectionCount = db.fetchValue<std::int64_t>(q::kAllDetectedFacesCountQuery).value_or(0);
    });
  } catch (const std::exception& error) {
    // A summary half-made is no summary: nothing is kept and the caller hears of it.
    TREMOLINE_KIT_LOG(LogLevel::severe, "Error while building the Info for the Apple Photos catalog '" +
                                            getCatalogName() + "' : " + error.what());
    // The exception leaves before getInfo can assign info_, so no partial summary is kept and a
    // later call computes it anew.
    throw CatalogError::cannotLoad("The summary of the Apple Photos library '" + getCatalogURL() +
                                   "' cannot be read: " + error.what());
  }
  if (clouded > 0) info.cloudUsage = CatalogCloudUsage{true, clouded, 0, 0};
  return info;
}

// Built from getInfo, so the photo and video counts include the renderings known at the first
// call; the object is then kept and handed out as it is. Without an open database there is no
// summary and the result is null, which is not kept, so a call after loading can succeed.
std::shared_ptr<CatalogSignature> NewApplePhotosCatalogHelper::signature() {
  if (signature_) return signature_;
  const auto info = getInfo();
  if (!info) return nullptr;
  const auto photos = info->photoCount.value_or(CatalogPhotoCount{});
  const auto videos = info->videoCount.value_or(CatalogVideoCount{});
  signature_ =
      std::make_shared<CatalogSignature>(false, "New Apple Photos", info->databaseVersion, photos.masterCount(),
                                         photos.versionCount, videos.masterVideoCount(), videos.versionCount,
                                         info->albumCount, info->lastImportDate, info->startDate, info->endDate);
  return signature_;
}

}  // namespace tremoline::kit
