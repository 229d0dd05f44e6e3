/*
 * Turns photo versions and videos of a catalog into rows of a Photos library database. Values are
 * gathered first without touching the database: sourceValues reads the catalog, prepareRows works
 * out texts, dates and looked-up keys, and assetValues chains the two, either in the preparation
 * task or inside work of the master-and-version task. createAsset then inserts the asset with its
 * attribute, metadata and keyword rows. The resource task describes the files of that asset, so it
 * needs the asset's entity and planned destination to be known by then. The context is shared
 * throughout: its entity generator hands out and finds keys, its destinations map assets to files,
 * and its store writes the columns.
 */
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <map>

#include "core/db/database.h"
#include "core/util/date_formatter.h"
#include "kit/adjustments/geometry_adjustments.h"
#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/conversion/master_pairs.h"
#include "kit/metadata/meta_container.h"
#include "kit/metadata/meta_utilities.h"
#include "kit/metadata/metadata_types.h"
#include "kit/model/untitled_version_name.h"
#include "kit/photos/creator/new_apple_photos_task_context.h"
#include "kit/photos/creator/photos_adjustment_encoding.h"
#include "kit/photos/photos_entities.h"
#include "kit/photos/photos_schema.h"
#include "kit/photos/tasks/new_apple_photos_tasks.h"
#include "kit/reader/keyword_capabilities.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/crypto/digest.h"

namespace tremoline::kit {
namespace fs = std::filesystem;

namespace photos_detail {

// What the rows of one asset are made of.
struct AssetValues {
  // Uuid of the version or the video. It is also the reference under which the asset's key, its
  // planned file and its Live Photo mark are looked up.
  std::string uuid;
  // The file sizes describe the file as it lies on disk, the version sizes what is shown after
  // crop or turn. An original orientation is set for photos; a video leaves it empty.
  std::optional<std::int64_t> fileSize, fileHeight, fileWidth, versionHeight, versionWidth, originalOrientation;
  std::optional<Date> captureDate;
  // Seconds from UTC, the same unit localOffsetAt returns, because either of the two can end up in
  // the offset below.
  std::optional<int> captureOffset;
  /// The camera's own clock, where the version's date was changed from it.
  std::optional<Date> originalCaptureDate;
  // The first is the source file in the catalog, the second the planned file in the library or
  // folder. The type identifier is taken from the first, file name and folder from the second.
  std::string masterPath, masterDestinationPath, originalFileName;
  std::optional<std::string> colorSpaceName;
  double duration = 0;
  bool isVideo = false, isRawImage = false;
  /// The version carries an edit Photos holds.
  bool edited = false;
  std::optional<Date> modificationDate;
  // EXIF code for the version's turn and flip. It stays 1 for a video, and createAsset replaces it
  // by 1 for an edited photo.
  std::int64_t orientation = 1;
  std::optional<std::string> importUuid;
  std::optional<std::vector<CatalogKeyword>> keywords;
  std::optional<std::string> title, caption, creator, copyright, usageTerms;
  bool favorite = false;
  std::shared_ptr<MetaContainer> metaContainer;
  /// A photo's master version counts its master, unless it is the second file of a RAW+JPEG pair.
  bool countsMaster = false;

  // What the rows take that needs neither a key nor the database, made beside the writing thread
  // (see prepareRows); the container and the keyword list are let go there once read.
  std::optional<GenericEntity> asset;
  // Key of an import session row that already exists. It stays empty when none is found, since
  // nothing here creates one.
  std::optional<std::int64_t> importSession;
  std::string fileName, folder, typeIdentifier;
  std::optional<double> dateCreated;
  std::optional<int> offset;
  std::optional<std::string> exifText;
  double added = 0;
  // The adjustment uuid is filled for an edited asset alone. The public uuid is a fresh random one
  // and differs from the asset's own uuid.
  std::string adjustmentUuid, publicUuid;
  bool livePhoto = false, hasKeywords = false;
  /// The keyword rows to link, each once, in the list's order.
  std::vector<std::int64_t> keywordRows;
  bool hasExif = false, flashFired = false;
  // The defaults already mean "no position", so a photo without EXIF is written correctly even
  // though prepareRows skips the GPS step for it.
  double latitude = -180.0, longitude = -180.0;
  core::db::DatabaseValue iso, meteringMode, whiteBalance, aperture, exposureBias, focalLength, shutterSpeed;
  core::db::DatabaseValue cameraMake, cameraModel, lensModel;
  /// The IPTC place and status texts of the edited IPTC row, by column.
  std::vector<std::pair<const char*, std::optional<std::string>>> place;
};

}  // namespace photos_detail

namespace {

using photos_detail::AssetValues;

using Values = PhotosOutputStore::ColumnValues;
using core::db::DatabaseValue;

// Turns an enumeration into the integer a column takes. An absent value stays absent rather than
// becoming code 0, which could be a real member of the enumeration.
template <class Code>
std::optional<std::int64_t> codeOf(const std::optional<Code>& code) {
  if (!code) return std::nullopt;
  return static_cast<std::int64_t>(*code);
}

// Gives the extension without its dot and in lower case: "IMG_1.JPG" becomes "jpg", and a path
// with no extension gives an empty text. The cast to unsigned char is needed because tolower is
// undefined for the negative values a plain char can hold in UTF-8 text.
std::string lowerExtension(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  if (!ext.empty()) ext.erase(0, 1);
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// Type identifiers by extension, raw formats included (the file system of a Mac would tell them).
std::string typeIdentifier(const std::string& path, bool isVideo) {
  // Built once on first use. The language makes that first initialisation thread-safe, which
  // matters because preparation can run on several threads at once; afterwards the table is only
  // read.
  static const std::map<std::string, std::string> table{
      {"jpg", "public.jpeg"},
      {"jpeg", "public.jpeg"},
      {"heic", "public.heic"},
      {"heif", "public.heif"},
      {"png", "public.png"},
      {"tif", "public.tiff"},
      {"tiff", "public.tiff"},
      {"gif", "com.compuserve.gif"},
      {"dng", "com.adobe.raw-image"},
      {"arw", "com.sony.arw-raw-image"},
      {"cr2", "com.canon.cr2-raw-image"},
      {"cr3", "com.canon.cr3-raw-image"},
      {"crw", "com.canon.crw-raw-image"},
      {"rw2", "com.panasonic.rw2-raw-image"},
      {"pef", "com.pentax.raw-image"},
      {"nef", "com.nikon.raw-image"},
      {"nrw", "com.nikon.nrw-raw-image"},
      {"raf", "com.fuji.raw-image"},
      {"orf", "com.olympus.raw-image"},
      {"mov", "com.apple.quicktime-movie"},
      {"mp4", "public.mpeg-4"},
      {"m4v", "com.apple.m4v-video"},
      {"avi", "public.avi"},
  };
  // An extension the table does not hold falls back by kind: "clip.mkv" of a video gives
  // public.movie, and a still such as "scan.webp" gives public.jpeg. The result is therefore never
  // empty.
  const auto found = table.find(lowerExtension(path));
  if (found != table.end()) return found->second;
  return isVideo ? "public.movie" : "public.jpeg";
}

// The compact type code of an extension, from the reader's own table.
std::optional<std::int64_t> compactTypeCode(const std::string& extension) {
  // Both spellings are searched as "jpeg", so "a.jpg" and "a.jpeg" get the same code.
  const std::string ext = extension == "jpg" ? "jpeg" : extension;
  // The reader's table maps code to extension, so the reverse is found by trying codes 0 to 63 in
  // order; the lowest match wins. A code of 64 or more would not be found without raising this
  // limit.
  for (std::int64_t code = 0; code < 64; ++code)
    if (compactTypeExtension(code) == ext) return code;
  return std::nullopt;
}

// What the resource task writes for a master file of a given extension: the resource type in any
// case, the bytes only when no bookmark is made for the file.
struct KeyData {
  std::int64_t resourceType;
  core::db::Blob bytes;
};
// Returns a reference to one static map. The resource task compares an iterator from one call with
// end() from another, which is valid only because both calls refer to the same map; returning a
// copy would break that comparison.
const std::map<std::string, KeyData>& extensionTable() {
  static const std::map<std::string, KeyData> table{
      {"mp4", {1, {0x03, 0x10, 0x00, 0x00, 0x00, 0x0C}}},  {"rw2", {0, {0x03, 0x00, 0x00, 0x00, 0x00, 0x07}}},
      {"heic", {0, {0x03, 0x00, 0x00, 0x00, 0x80, 0x01}}}, {"jpeg", {0, {0x03, 0x00, 0x00, 0x00, 0x80, 0x00}}},
      {"jpg", {0, {0x03, 0x00, 0x00, 0x00, 0x80, 0x00}}},  {"png", {0, {0x03, 0x00, 0x00, 0x00, 0x00, 0x06}}},
      {"arw", {0, {0x03, 0x00, 0x00, 0x00, 0x00, 0x05}}},  {"dng", {0, {0x03, 0x00, 0x00, 0x00, 0x80, 0x04}}},
      {"cr2", {0, {0x03, 0x00, 0x00, 0x00, 0x80, 0x05}}},  {"raf", {0, {0x03, 0x00, 0x00, 0x00, 0x80, 0x0A}}},
      {"nef", {0, {0x03, 0x00, 0x00, 0x00, 0x80, 0x08}}},  {"pef", {0, {0x03, 0x00, 0x00, 0x00, 0x00, 0x08}}},
  };
  return table;
}

// A size as the library stores it: whole pixels; nothing for a value no integer holds.
std::optional<std::int64_t> pixels(std::optional<double> value) {
  // The limit keeps the cast below defined, since converting a double outside the integer's range
  // is not. The fraction is cut, not rounded: 4000.9 becomes 4000. NaN and infinity give nothing,
  // so the column stays empty instead of holding a made-up size.
  if (!value || !std::isfinite(*value) || std::fabs(*value) > 1e15) return std::nullopt;
  return static_cast<std::int64_t>(std::trunc(*value));
}

// SQLite integers are signed 64-bit. A size above that maximum would turn negative in the cast, so
// it is dropped and the column stays empty.
std::optional<std::int64_t> signedSize(std::optional<std::uint64_t> size) {
  if (!size || *size > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
  return static_cast<std::int64_t>(*size);
}

// The offset from UTC of this machine's zone at an instant, in seconds.
int localOffsetAt(Date instant) {
  // The offset depends on the instant, not just on the zone: with summer time in force it is an
  // hour more, for example 3600 in winter and 7200 in summer for Central Europe. localtime_r fills
  // the caller's own struct, which allows several preparation threads to run this together.
  const std::time_t seconds = std::chrono::system_clock::to_time_t(instant);
  std::tm local{};
  localtime_r(&seconds, &local);
  return static_cast<int>(local.tm_gmtoff);
}

// "YYYY:MM:DD HH:MM:SS" of a floating date: its wall clock in this machine's zone.
std::string exifTimestamp(Date floating) {
  const std::time_t seconds = core::shownSecond(floating);
  std::tm local{};
  localtime_r(&seconds, &local);
  // Room for any int in each of the six fields ("-2147483648"), so no value is ever cut.
  char text[6 * 11 + 5 + 1];
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 are printed as "2024:01". The
  // remaining fields need no shift.
  std::snprintf(text, sizeof text, "%04d:%02d:%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

std::optional<GenericEntity> existing(NewApplePhotosTaskContext& context, const std::string& reference,
                                      const std::string& category) {
  return context.entityGenerator->existingEntity(reference, category);
}

// Creates an entity that later lookups by the same reference and category can find, and appends it
// to the list work received from its caller. The result of makeEntity is dereferenced unchecked,
// so the callers first look for an existing entity and come here only when there is none.
GenericEntity made(NewApplePhotosTaskContext& context, const std::string& reference, const std::string& category,
                   std::vector<GenericEntity>& newEntities) {
  auto entity = *context.entityGenerator->makeEntity(reference, category);
  newEntities.push_back(entity);
  return entity;
}

// The key of a row no task looks up again (an asset's attribute and resource rows): counted as an
// entity's would be, but not kept for the whole run.
std::int64_t counted(NewApplePhotosTaskContext& context, const std::string& category) {
  return context.entityGenerator->nextKey(category);
}

// The uniform-type row of an identifier, written once per library where the library has the table.
std::optional<std::int64_t> typeRow(core::db::Database& db, NewApplePhotosTaskContext& context,
                                    const std::string& identifier, bool isVideo, bool isRaw,
                                    std::vector<GenericEntity>& newEntities) {
  // A library without this table gets no row and no key is drawn. Callers must accept an empty
  // result, and the column that would name the row is then left empty.
  if (!context.store->hasTable("ZUNIFORMTYPEIDENTIFIER")) return std::nullopt;
  // The identifier itself is the reference, so a thousand JPEG files share the one public.jpeg
  // row. The image, movie and raw flags are therefore those of the first file that brought the
  // identifier.
  if (const auto found = existing(context, identifier, "ZUNIFORMTYPEIDENTIFIER")) return found->id_local;
  const auto entity = made(context, identifier, "ZUNIFORMTYPEIDENTIFIER", newEntities);
  context.store->insert(db, "ZUNIFORMTYPEIDENTIFIER",
                        Values{{"Z_PK", entity.id_local},
                               {"Z_ENT", context.entityNumber(NewApplePhotosEntity::UniformTypeIdentifier)},
                               {"Z_OPT", 2},
                               {"ZCONFORMSTOIMAGE", isVideo ? 0 : 1},
                               {"ZCONFORMSTOMOVIE", isVideo ? 1 : 0},
                               {"ZCONFORMSTORAWIMAGE", isRaw ? 1 : 0},
                               {"ZIDENTIFIER", identifier}});
  return entity.id_local;
}

// A coordinate as Photos stores it: -180 for none.
double coordinate(std::optional<double> value) { return value && std::isfinite(*value) ? *value : -180.0; }

// Works out beside the writing thread what the asset's rows hold apart from their keys: the
// texts, dates and uuids, the rows it names that were written before the assets (its keywords, its
// import session), and the container's values. Touches no database.
void prepareRows(AssetValues& v, NewApplePhotosTaskContext& context) {
  // This method only looks entities up. New keys are drawn in createAsset, on the writing side,
  // and that division must stay: calling made or counted here would hand out keys from the
  // preparation threads. If no asset entity exists yet, this stays empty and createAsset makes
  // one.
  v.asset = existing(context, v.uuid, "ZASSET");
  const fs::path destination(v.masterDestinationPath);
  // For "/Pictures/2024/IMG_1.jpg" the name is "IMG_1.jpg" and the folder "/Pictures/2024". The
  // folder is used when the file stays outside the library.
  v.fileName = destination.filename().string();
  v.folder = destination.parent_path().string();
  // The photo's own clock: a recorded offset places the instant; without one the wall clock is
  // this machine's and so is the offset at that moment.
  if (v.captureDate) {
    const Date instant = photosCaptureInstant(*v.captureDate, v.captureOffset);
    // The test asks whether an offset was recorded, not whether it is zero: a recorded 0 means UTC
    // and must not be replaced by this machine's offset.
    v.offset = v.captureOffset ? *v.captureOffset : localOffsetAt(instant);
    v.dateCreated = photosReferenceSeconds(instant);
    // The text is made from the floating date, not from the instant, so it shows the hour the
    // camera showed whatever offset was recorded. Where the date was changed in the catalog, the
    // file's own date is written here while dateCreated carries the changed one.
    v.exifText = exifTimestamp(v.originalCaptureDate ? *v.originalCaptureDate : *v.captureDate);
  } else if (const auto fileDate = photosFileDate(v.masterPath)) {
    // An undated photo is placed by its file's date, as Photos places it on an import; the run
    // reports it. The file's date is no capture time: no EXIF time and no offset are made up.
    v.dateCreated = photosReferenceSeconds(*fileDate);
  }
  // This is the moment of preparation, not of the insert, so assets prepared in parallel may carry
  // dates that do not follow the order of their rows.
  v.added = photosReferenceSeconds(std::chrono::system_clock::now());
  if (v.edited) v.adjustmentUuid = platform::randomUUIDText();
  v.publicUuid = platform::randomUUIDText();
  v.typeIdentifier = typeIdentifier(v.masterPath, v.isVideo);
  v.importSession = context.entityGenerator->existingId(importSessionReference(v.importUuid.value_or("")), "ZGENERICALBUM");
  // "livePhoto" is a category of the entity generator and no table name. Just the presence of an
  // entry for this uuid is read, its key is not used. A video is never marked, whatever the entry
  // says.
  v.livePhoto = !v.isVideo && context.entityGenerator->existingId(v.uuid, "livePhoto").has_value();
  v.hasKeywords = v.keywords && !v.keywords->empty();
  if (v.hasKeywords) {
    // Different keywords can resolve to the same row, and linking that row twice would repeat the
    // pair in the join table. The set filters repeats while the vector keeps the order: rows 7, 9,
    // 7 become 7, 9. A keyword without a row is passed over.
    std::set<std::int64_t> linked;
    for (const auto& keyword : *v.keywords) {
      const auto entity = context.entityGenerator->existingId(photosKeywordReference(keyword), "ZKEYWORD");
      if (entity && linked.insert(*entity).second) v.keywordRows.push_back(*entity);
    }
  }
  v.keywords.reset();
  // A bare pointer into the container, as is the EXIF one further down. Both are valid only until
  // the container is let go at the end of this method, so whatever the rows need must be copied
  // into the values before that.
  const IPTC* iptc = v.metaContainer && v.metaContainer->iptc ? &*v.metaContainer->iptc : nullptr;
  const auto iptcText = [&](auto member) -> std::optional<std::string> { return iptc ? member(*iptc) : std::nullopt; };
  // The nine columns are listed even when there is no IPTC data; their texts are then empty.
  // createAsset therefore decides by the texts, not by the length of this list, whether the row is
  // worth writing. The column names are string literals, so keeping bare pointers to them is fine.
  v.place = {
      {"ZHEADLINE", iptcText([](const IPTC& i) { return i.content.headline; })},
      {"ZSUBLOCATION", iptcText([](const IPTC& i) { return i.image.location; })},
      {"ZCITY", iptcText([](const IPTC& i) { return i.image.city; })},
      {"ZPROVINCESTATE", iptcText([](const IPTC& i) { return i.image.stateProvince; })},
      {"ZCOUNTRYPRIMARYLOCATIONNAME", iptcText([](const IPTC& i) { return i.image.country; })},
      {"ZCOUNTRYPRIMARYLOCATIONCODE", iptcText([](const IPTC& i) { return i.image.countryIsoCode; })},
      {"ZORIGINALTRANSMISSIONREFERENCE", iptcText([](const IPTC& i) { return i.status.jobIdentifier; })},
      {"ZSPECIALINSTRUCTIONS", iptcText([](const IPTC& i) { return i.status.instructions; })},
      {"ZSOURCE", iptcText([](const IPTC& i) { return i.status.source; })},
  };
  // Without EXIF these fields keep their defaults: no flash, no position, and empty database
  // values for camera and exposure. The extended attributes row is written in either case.
  if (const EXIF* exif = v.metaContainer && v.metaContainer->exif ? &*v.metaContainer->exif : nullptr) {
    v.hasExif = true;
    v.flashFired = exif->flash.exifFired;
    v.latitude = coordinate(exif->gps.signedLatitude());
    v.longitude = coordinate(exif->gps.signedLongitude());
    v.iso = DatabaseValue(exif->exposure.ISO);
    v.meteringMode = DatabaseValue(codeOf(exif->exposure.meteringMode));
    v.whiteBalance = DatabaseValue(codeOf(exif->exposure.whiteBalance));
    v.aperture = DatabaseValue(exif->exposure.aperture);
    v.exposureBias = DatabaseValue(exif->exposure.exposureBiasValue);
    v.focalLength = DatabaseValue(exif->photo.focalLength);
    v.shutterSpeed = DatabaseValue(exif->exposure.exposureTime);
    v.cameraMake = DatabaseValue(exif->photo.make);
    v.cameraModel = DatabaseValue(exif->photo.model);
    v.lensModel = DatabaseValue(exif->photo.lens);
  }
  v.metaContainer.reset();
}

// Writes the rows of one asset in an order set by their references: keys are drawn before the rows
// that name them, and the asset row follows the attribute rows because it names them. Errors from
// the database are not caught here but in work. The prepared values are const, so nothing here can
// alter what preparation found.
std::optional<GenericEntity> createAsset(core::db::Database& db, NewApplePhotosTaskContext& context,
                                         const AssetValues& v, bool embedMediaInLibrary,
                                         std::vector<GenericEntity>& newEntities) {
  const auto& store = *context.store;
  auto asset = v.asset;
  if (!asset) asset = made(context, v.uuid, "ZASSET", newEntities);
  // One number serves two tables: the additional attributes row and the extended attributes row
  // take this same key. It is drawn from the extended table's counter, so drawing separately for
  // the additional attributes would break the pairing and could produce a key that is already
  // taken.
  const std::int64_t attributesKey = counted(context, "ZEXTENDEDATTRIBUTES");
  const std::string& fileName = v.fileName;
  const bool edited = v.edited;

  std::optional<std::int64_t> unmanaged;
  // The adjustment row names the attributes row by its key before that row exists, and the
  // attributes row names it back. For an unedited asset no row is written and the reference stays
  // empty.
  if (edited) {
    const std::int64_t key = counted(context, "ZUNMANAGEDADJUSTMENT");
    unmanaged = key;
    store.insert(
        db, "ZUNMANAGEDADJUSTMENT",
        Values{{"Z_PK", key},
               {"Z_ENT", context.entityNumber(NewApplePhotosEntity::UnmanagedAdjustment)},
               {"Z_OPT", 2},
               {"ZADJUSTMENTBASEIMAGEFORMAT", 0},
               {"ZADJUSTMENTRENDERTYPES", 0},
               {"ZASSETATTRIBUTES", attributesKey},
               {"ZADJUSTMENTTIMESTAMP",
                v.modificationDate ? DatabaseValue(photosReferenceSeconds(*v.modificationDate)) : DatabaseValue()},
               {"ZADJUSTMENTFORMATIDENTIFIER", "com.apple.photo"},
               {"ZADJUSTMENTFORMATVERSION", "1.5"},
               {"ZEDITORLOCALIZEDNAME", "com.apple.Photos"},
               {"ZUUID", v.adjustmentUuid}});
  }
  // An edited asset is upright: its turn is in its adjustment data. An unedited one keeps its own.
  const std::int64_t currentOrientation = edited ? 1 : v.orientation;

  const auto& offset = v.offset;

  // The rows the attributes row names are keyed first, so that it is written whole: the task then
  // only inserts.
  std::optional<std::int64_t> description;
  // The key is drawn last, after the tests, so an asset without a caption or a library without the
  // table uses up no number.
  if (v.caption && !v.caption->empty() && store.hasTable("ZASSETDESCRIPTION"))
    description = counted(context, "ZASSETDESCRIPTION");
  // Creator, copyright and terms are shown by Photos from its edited IPTC row, which keeps the
  // photo's IPTC place and status too; an older library without that table keeps them only in the
  // master's own metadata.
  const auto given = [](const std::optional<std::string>& text) { return text && !text->empty(); };
  const auto& place = v.place;
  const bool hasPlace = std::any_of(place.begin(), place.end(), [&](const auto& entry) { return given(entry.second); });
  std::optional<std::int64_t> editedIptc;
  // The row needs at least one text that is not empty, the table, and an entity number. The last
  // is tested apart from the table because the number is asked for when the row is built.
  if ((given(v.creator) || given(v.copyright) || given(v.usageTerms) || hasPlace) &&
      store.hasTable("ZEDITEDIPTCATTRIBUTES") && store.entities.count("EditedIPTCAttributes"))
    editedIptc = counted(context, "ZEDITEDIPTCATTRIBUTES");

  Values attributes{{"Z_PK", attributesKey},
                    {"Z_ENT", context.entityNumber(NewApplePhotosEntity::AdditionalAssetAttributes)},
                    {"Z_OPT", 3},
                    {"ZCLOUDKINDSUBTYPE", 0},
                    {"ZCLOUDRECOVERYSTATE", 0},
                    {"ZDEFERREDPROCESSINGCANDIDATEOPTIONS", 0},
                    {"ZDESTINATIONASSETCOPYSTATE", 0},
                    {"ZEMBEDDEDTHUMBNAILHEIGHT", 0},
                    {"ZEMBEDDEDTHUMBNAILLENGTH", 0},
                    {"ZEMBEDDEDTHUMBNAILOFFSET", 0},
                    {"ZEMBEDDEDTHUMBNAILWIDTH", 0},
                    {"ZINFERREDTIMEZONEOFFSET", offset},
                    {"ZORIGINALFILESIZE", v.fileSize},
                    {"ZORIGINALHEIGHT", v.fileHeight},
                    {"ZORIGINALORIENTATION", v.originalOrientation},
                    {"ZORIGINALRESOURCECHOICE", 0},
                    {"ZORIGINALWIDTH", v.fileWidth},
                    {"ZPENDINGPLAYCOUNT", 0},
                    {"ZPENDINGSHARECOUNT", 0},
                    {"ZPLAYCOUNT", 0},
                    {"ZPTPTRASHEDSTATE", 0},
                    {"ZSHARECOUNT", 0},
                    {"ZTIMEZONEOFFSET", offset},
                    {"ZVARIATIONSUGGESTIONSTATES", 0},
                    {"ZVIDEOCPDISPLAYTIMESCALE", v.isVideo ? DatabaseValue(0) : DatabaseValue()},
                    {"ZVIDEOCPDISPLAYVALUE", v.isVideo ? DatabaseValue(0) : DatabaseValue()},
                    {"ZVIDEOCPDURATIONTIMESCALE", v.isVideo ? DatabaseValue(0) : DatabaseValue()},
                    {"ZVIEWCOUNT", 0},
                    {"ZASSET", asset->id_local},
                    {"ZUNMANAGEDADJUSTMENT", unmanaged},
                    {"ZGPSHORIZONTALACCURACY", -1.0},
                    {"ZEXIFTIMESTAMPSTRING", v.exifText},
                    {"ZCREATORBUNDLEID", "com.apple.Photos"},
                    {"ZIMPORTEDBYDISPLAYNAME", "Photos"},
                    {"ZORIGINALFILENAME", v.originalFileName},
                    {"ZPUBLICGLOBALUUID", v.publicUuid},
                    // A virtual copy's "Copy 1" or a file's name is no title (see sourceValues).
                    {"ZTITLE", v.title}};
  if (description) attributes.emplace_back("ZASSETDESCRIPTION", *description);
  // A library can have the table but lack this column. The IPTC row is then still written and
  // refers to the attributes row from its own side.
  if (editedIptc && store.hasColumn("ZADDITIONALASSETATTRIBUTES", "ZEDITEDIPTCATTRIBUTES"))
    attributes.emplace_back("ZEDITEDIPTCATTRIBUTES", *editedIptc);
  store.insert(db, "ZADDITIONALASSETATTRIBUTES", attributes);
  // Must be read straight after the insert: the next insert on this connection would replace the
  // value. The description, IPTC, asset and keyword rows below all refer to the attributes row by
  // it.
  const std::int64_t attributesRow = db.lastInsertedRowId();
  const double latitude = v.latitude;
  const double longitude = v.longitude;
  store.insert(db, "ZEXTENDEDATTRIBUTES",
               Values{{"Z_PK", attributesKey},
                      {"Z_ENT", context.entityNumber(NewApplePhotosEntity::ExtendedAttributes)},
                      {"Z_OPT", 1},
                      {"ZFLASHFIRED", v.flashFired ? 1 : 0},
                      {"ZISO", v.iso},
                      {"ZMETERINGMODE", v.meteringMode},
                      {"ZWHITEBALANCE", v.whiteBalance},
                      {"ZASSET", asset->id_local},
                      {"ZAPERTURE", v.aperture},
                      {"ZEXPOSUREBIAS", v.exposureBias},
                      {"ZFOCALLENGTH", v.focalLength},
                      {"ZLATITUDE", latitude},
                      {"ZLONGITUDE", longitude},
                      {"ZSHUTTERSPEED", v.shutterSpeed},
                      {"ZCAMERAMAKE", v.cameraMake},
                      {"ZCAMERAMODEL", v.cameraModel},
                      {"ZLENSMODEL", v.lensModel}});
  // The caption can be dereferenced here because the key was drawn only for a caption that is
  // present and not empty.
  if (description) {
    store.insert(db, "ZASSETDESCRIPTION",
                 Values{{"Z_PK", *description},
                        {"Z_ENT", context.entityNumber(NewApplePhotosEntity::AssetDescription)},
                        {"Z_OPT", 1},
                        {"ZASSETATTRIBUTES", attributesRow},
                        {"ZLONGDESCRIPTION", *v.caption}});
  }
  if (editedIptc) {
    const std::int64_t iptcKey = *editedIptc;
    // Writes an empty text as no value, by the same test that decided whether the row exists. A
    // photo with just a city thus gets a row whose other texts are empty columns, not empty
    // strings.
    const auto text = [&](const std::optional<std::string>& value) {
      return given(value) ? DatabaseValue(*value) : DatabaseValue();
    };
    Values row{{"Z_PK", iptcKey},
               {"Z_ENT", context.entityNumber(NewApplePhotosEntity::EditedIPTCAttributes)},
               {"Z_OPT", 1},
               {"ZASSETATTRIBUTES", attributesRow},
               {"ZBYLINE", text(v.creator)},
               {"ZCREATORCONTACTINFO", text(v.creator)},
               {"ZCOPYRIGHTNOTICE", text(v.copyright)},
               {"ZUSAGETERMS", text(v.usageTerms)}};
    // Adds the nine place and status columns to the eight above, so the row is inserted once with
    // seventeen columns.
    for (const auto& [column, value] : place) row.emplace_back(column, text(value));
    store.insert(db, "ZEDITEDIPTCATTRIBUTES", row);
  }

  const std::string& identifier = v.typeIdentifier;
  // Called for its effect, so the result is dropped: the asset row stores the identifier as text.
  // The entity registered here is what the resource task later finds when it looks up the type of
  // the master file.
  typeRow(db, context, identifier, v.isVideo, v.isRawImage, newEntities);

  const auto& importSession = v.importSession;
  const bool hasKeywords = v.hasKeywords;
  const bool livePhoto = v.livePhoto;
  // Every asset of a real library has its computed-attributes row, even before any analysis.
  std::optional<std::int64_t> computed;
  // The entity number is checked before it is asked for, as with the IPTC row. If either the table
  // or the entity is lacking, no key is drawn and the asset's reference stays empty.
  if (store.hasTable("ZCOMPUTEDASSETATTRIBUTES") && store.entities.count("ComputedAssetAttributes")) {
    computed = counted(context, "ZCOMPUTEDASSETATTRIBUTES");
    store.insert(db, "ZCOMPUTEDASSETATTRIBUTES",
                 Values{{"Z_PK", *computed},
                        {"Z_ENT", context.entityNumber(NewApplePhotosEntity::ComputedAssetAttributes)},
                        {"Z_OPT", 1},
                        {"ZASSET", asset->id_local}});
  }
  // Several columns depend on the kind of asset. The badge is a sum: 1 for keywords plus 6 for
  // raw, so a raw photo with keywords gets 7. Playback style is 4 for a video, 3 for a Live Photo
  // and 1 otherwise. A file kept in the library is filed under the first character of its name,
  // "IMG_1.jpg" under "I" and an empty name under "0"; any other file keeps its full folder. An
  // edited asset is listed as public.jpeg, whatever its master's type.
  store.insert(db, "ZASSET",
               Values{{"Z_PK", asset->id_local},
                      {"Z_ENT", context.entityNumber(NewApplePhotosEntity::Asset)},
                      {"Z_OPT", 5},
                      {"ZAVALANCHEPICKTYPE", 0},
                      {"ZCAMERAPROCESSINGADJUSTMENTSTATE", 0},
                      {"ZCLOUDDELETESTATE", 0},
                      {"ZCLOUDDOWNLOADREQUESTS", 0},
                      {"ZCLOUDLOCALSTATE", 0},
                      {"ZCLOUDPLACEHOLDERKIND", 0},
                      {"ZCOMPLETE", 1},
                      {"ZDEFERREDPROCESSINGNEEDED", 4},
                      {"ZDEPTHTYPE", 0},
                      {"ZDERIVEDCAMERACAPTUREDEVICE", 0},
                      {"ZFACEAREAPOINTS", 0},
                      {"ZFAVORITE", v.favorite ? 1 : 0},
                      {"ZHASADJUSTMENTS", edited ? 1 : 0},
                      {"ZHEIGHT", v.versionHeight},
                      {"ZHIDDEN", 0},
                      {"ZHIGHFRAMERATESTATE", 0},
                      {"ZKIND", v.isVideo ? 1 : 0},
                      // A Live Photo's still: its motion lies beside its file.
                      {"ZKINDSUBTYPE", livePhoto ? 2 : 0},
                      {"ZORIENTATION", currentOrientation},
                      {"ZPACKEDACCEPTABLECROPRECT", 0},
                      {"ZPACKEDBADGEATTRIBUTES", (hasKeywords ? 1 : 0) + (v.isRawImage ? 6 : 0)},
                      {"ZPLAYBACKSTYLE", v.isVideo ? 4 : (livePhoto ? 3 : 1)},
                      {"ZPLAYBACKVARIATION", 0},
                      {"ZSAVEDASSETTYPE", embedMediaInLibrary ? 3 : 10},
                      {"ZTHUMBNAILINDEX", 0},
                      {"ZTRASHEDSTATE", 0},
                      {"ZVIDEOCPDURATIONVALUE", 0},
                      {"ZVIDEOCPVISIBILITYSTATE", 0},
                      {"ZVIDEOKEYFRAMETIMESCALE", 0},
                      {"ZVIDEOKEYFRAMEVALUE", 0},
                      {"ZVISIBILITYSTATE", 0},
                      {"ZWIDTH", v.versionWidth},
                      {"ZADDITIONALATTRIBUTES", attributesRow},
                      {"ZCOMPUTEDATTRIBUTES", computed},
                      {"ZEXTENDEDATTRIBUTES", attributesKey},
                      {"ZIMPORTSESSION", importSession},
                      {"ZADDEDDATE", v.added},
                      {"ZADJUSTMENTTIMESTAMP", v.modificationDate && edited
                                                   ? DatabaseValue(photosReferenceSeconds(*v.modificationDate))
                                                   : DatabaseValue()},
                      {"ZCURATIONSCORE", 0.0},
                      {"ZDATECREATED", v.dateCreated},
                      {"ZDURATION", v.duration},
                      // Photos places an asset on its map by these; -180 stands for no position.
                      {"ZLATITUDE", latitude},
                      {"ZLONGITUDE", longitude},
                      {"ZOVERALLAESTHETICSCORE", 0.5},
                      {"ZDIRECTORY", embedMediaInLibrary ? std::string(1, fileName.empty() ? '0' : fileName.front())
                                                         : v.folder},
                      {"ZFILENAME", fileName},
                      {"ZORIGINALCOLORSPACE", v.colorSpaceName},
                      {"ZUNIFORMTYPEIDENTIFIER", edited ? std::string("public.jpeg") : identifier},
                      {"ZUUID", asset->uuid}});
  KespCatalogKitModule::log(platform::LogLevel::debug, [&] {
    return "Inserting asset #" + std::to_string(asset->id_local) + " " + v.masterPath + " ";
  });
  if (hasKeywords) {
    // Core Data names its join tables after entity numbers, and these differ between library
    // versions. With numbers 1 and 38 the statement addresses table Z_1KEYWORDS with columns
    // Z_1ASSETATTRIBUTES and Z_38KEYWORDS. SQL cannot bind table or column names as parameters, so
    // they are joined into the text, while the row keys are bound.
    const auto a = context.entityNumber(NewApplePhotosEntity::AdditionalAssetAttributes);
    const auto k = context.entityNumber(NewApplePhotosEntity::Keyword);
    const std::string sql = "INSERT INTO Z_" + std::to_string(a) + "KEYWORDS (Z_" + std::to_string(a) +
                            "ASSETATTRIBUTES, Z_" + std::to_string(k) + "KEYWORDS)\nvalues (?, ?)";
    // The rows were made distinct in prepareRows, so no pair is inserted twice for this asset. The
    // loop does nothing when none of the keywords had a row.
    for (const auto keyword : v.keywordRows) db.execute(sql, {attributesRow, keyword});
  }
  return asset;
}

// Code 1 is EXIF's upright position, which is what a file without an orientation tag is taken to
// have.
std::int64_t exifCode(std::optional<EXIF::EXIFOrientation> orientation) {
  return orientation ? static_cast<std::int64_t>(*orientation) : 1;
}

// The planned file of the asset of `uuid`, whose file comes from `source`.
bool destinationOf(NewApplePhotosTaskContext& context, const std::string& uuid, const std::string& source,
                   std::string& path) {
  // Needs the asset's entity to be registered already, because the plan is kept by the asset's key
  // and not by its uuid. The path is assigned only on success, so on false the caller's text is
  // unchanged and must not be used.
  const auto asset = context.entityGenerator->existingId(uuid, "ZASSET");
  const auto planned = asset ? context.destinations->of(*asset, source) : std::nullopt;
  if (!planned) return false;
  path = *planned;
  return true;
}

}  // namespace

// A version takes precedence over a video, the same order in which sourceValues chooses its
// source.
std::optional<CoordinatorTask::LostOnFailure> NewApplePhotosMasterAndVersionTask::lostOnFailure() const {
  if (version_) return LostOnFailure{version_->uuid(), true};
  if (video_) return LostOnFailure{video_->uuid()};
  return std::nullopt;
}

std::string NewApplePhotosMasterAndVersionTask::debugDescription() const {
  return "NewApplePhotosMasterCreationTask for entity " + (version_ ? version_->description() : video_->description()) +
         " ";
}

namespace {

// A name given by hand: none where it is empty, the placeholder of a version without one, or only the
// name of one of the files (with or without its extension).
std::optional<std::string> ownName(const std::optional<std::string>& name,
                                   std::initializer_list<std::optional<std::string>> files) {
  // For a file "DSC_1.NEF" the names "DSC_1.NEF" and "DSC_1" give nothing, while "Harbour" is
  // kept. The comparison is exact, so "dsc_1" counts as a name given by hand.
  if (!name || name->empty() || isUntitledVersionName(*name)) return std::nullopt;
  for (const auto& file : files) {
    if (!file) continue;
    const fs::path path(*file);
    if (*name == path.filename().string() || *name == path.stem().string()) return std::nullopt;
  }
  return name;
}

// The creator, copyright and usage terms of the asset: the catalog's own, else its file's.
void takeRights(photos_detail::AssetValues& v, const PhotoMetadata* metadata) {
  // An empty text in the catalog counts as absent and lets the file's text through. The file's
  // text is passed on as it is, even if empty; createAsset filters that out when it writes the
  // row.
  const auto pick = [](std::optional<std::string> own, const std::optional<std::string>& file) {
    return own && !own->empty() ? own : file;
  };
  // The container must have been made before this runs and is let go in prepareRows, so the rights
  // have to be taken between the two. Without a container only the catalog's own texts are used.
  const auto* file = v.metaContainer.get();
  v.creator = pick(metadata ? metadata->creator() : std::nullopt, file ? file->creator : std::nullopt);
  v.copyright = pick(metadata ? metadata->copyright() : std::nullopt, file ? file->rights : std::nullopt);
  v.usageTerms = pick(metadata ? metadata->usageTerms() : std::nullopt, file ? file->usageTerms : std::nullopt);
}

// The values of the asset of a photo version or a video, everything but its rows; none when it
// has no master file or no planned destination. Touches no database: it runs on any thread.
std::optional<photos_detail::AssetValues> sourceValues(ConversionCoordinator& coordinator,
                                                       NewApplePhotosTaskContext& context,
                                                       const VersionDefinitionPtr& version_,
                                                       const VideoMasterDefinitionPtr& video_,
                                                       const PhotosEdit* knownEdit) {
  photos_detail::AssetValues v;
  if (version_) {
    // A reader may not offer masters at all, in which case the pointer is null and the photo has
    // no values. Keywords are treated more gently further down: a reader without them simply
    // leaves the list unset.
    auto* masters = capability<HasMasters>(coordinator.readerPointer());
    const auto master = masters ? masters->master(version_->masterUuid()) : nullptr;
    if (!master || !master->masterPath()) return std::nullopt;
    // Checked before the costlier reading of metadata and edits. A version without a planned file
    // ends here, and the task that wanted its values reports failure.
    if (!destinationOf(context, version_->uuid(), *master->masterPath(), v.masterDestinationPath)) return std::nullopt;
    v.uuid = version_->uuid();
    v.masterPath = *master->masterPath();
    v.importUuid = master->importUuid();
    if (auto* keywords = capability<HasKeywords>(coordinator.readerPointer()))
      if (const auto list = keywords->keywords(version_.get()))
        v.keywords = photosKeywordLinks(*list, keywords->keywordManager().get()).keywords;
    v.fileSize = signedSize(master->fileSize());
    v.fileHeight = pixels(master->fileHeight());
    v.fileWidth = pixels(master->fileWidth());
    // An edited asset's row holds the size Photos shows it at: its crop's, the straightening's
    // automatic one among them.
    const auto edit = knownEdit ? *knownEdit : photosEdit(*version_);
    // An edit worked out earlier is handed in to avoid computing it again; otherwise it is derived
    // from the version just above. This is a reference into the local copy, so it must not outlive
    // this branch.
    const auto& shown = edit.shownSize;
    // A 6000 by 4000 photo cropped to 3000 by 2000 keeps 6000 and 4000 as its file size and gets
    // 3000 and 2000 here. Without a shown size the version's own pixel size stands.
    v.versionHeight = pixels(shown ? std::optional<CGFloat>(shown->height) : version_->pixelHeight());
    v.versionWidth = pixels(shown ? std::optional<CGFloat>(shown->width) : version_->pixelWidth());
    // The master's orientation describes the file, while the next line's code describes the turn
    // and flip made in the catalog. They go to different rows and must not be exchanged.
    v.originalOrientation = exifCode(master->orientation());
    v.orientation = photosOrientationCodeFor(version_->rotation().value_or(0), edit.flip);
    v.captureDate = version_->captureDate() ? version_->captureDate() : master->captureDate();
    // Date and offset must come from the same source. If the version has a date but no offset, the
    // offset stays empty even where the master has one; combining the two would place the photo at
    // an instant neither of them recorded.
    v.captureOffset = version_->captureDate() ? version_->captureDateOffset() : master->captureDateOffset();
    // Photos keeps a changed date beside the file's own, as the EXIF time of the original.
    if (version_->captureDate() && master->captureDate() && *master->captureDate() != *version_->captureDate())
      v.originalCaptureDate = master->captureDate();
    // A virtual copy is a photo of its own, known by its own name.
    v.originalFileName =
        photosVersionFileName(*version_, photosOriginalFileName(master->originalFileName(), v.masterPath));
    v.colorSpaceName = master->colorSpaceName();
    v.isRawImage = master->isTrulyRaw();
    v.modificationDate = version_->lastEditedDate();
    v.edited = edit.carried;
    // Made before title, caption and rights are read, because all three fall back on what the
    // container holds.
    v.metaContainer = MetaUtilities::makeMetaContainer(*version_, false, KeywordList{}, std::nullopt);
    const auto metadata = version_->metadata();
    if (metadata) v.favorite = metadata->favorite().value_or(false);
    v.title =
        metadata && metadata->title() ? metadata->title() : (v.metaContainer ? v.metaContainer->title : std::nullopt);
    // A photo named by hand (an Aperture version's own name) keeps that name as its title where it
    // has none; a virtual copy's name is its file's already.
    if ((!v.title || v.title->empty()) && version_->isMasterVersion())
      if (const auto name = ownName(version_->versionName(), {master->fileName(), master->originalFileName()}))
        v.title = name;
    v.caption = metadata && metadata->caption() ? metadata->caption()
                                                : (v.metaContainer ? v.metaContainer->description : std::nullopt);
    takeRights(v, metadata.get());
    // The second file of a RAW+JPEG pair: the pair is one photo, counted by its raw file.
    v.countsMaster = version_->isMasterVersion() && !isPairCompanion(*master, coordinator);
    return v;
  }
  if (!video_ || !video_->masterPath()) return std::nullopt;
  if (!destinationOf(context, video_->uuid(), *video_->masterPath(), v.masterDestinationPath)) return std::nullopt;
  v.uuid = video_->uuid();
  v.masterPath = *video_->masterPath();
  v.importUuid = video_->importUuid();
  v.fileSize = signedSize(video_->fileSize());
  v.fileHeight = pixels(video_->fileHeight());
  v.fileWidth = pixels(video_->fileWidth());
  // The size as shown: the file's, exchanged for a quarter turn (the pixel size is shown already).
  const bool quarter = video_->rotation() && (*video_->rotation() % 180) != 0;
  // Despite its name this is a flag: whether both dimensions of the file are known. With just one
  // of them the pixel size is used for both, so that the two numbers belong together.
  const bool fileSize = video_->fileWidth() && video_->fileHeight();
  // A file 1920 wide and 1080 high with a rotation of 90 gets height 1920 and width 1080. The
  // pixel size used as a fallback is taken without any exchange.
  v.versionHeight = pixels(!fileSize ? video_->pixelHeight() : quarter ? video_->fileWidth() : video_->fileHeight());
  v.versionWidth = pixels(!fileSize ? video_->pixelWidth() : quarter ? video_->fileHeight() : video_->fileWidth());
  v.captureDate = video_->captureDate();
  v.captureOffset = video_->captureDateOffset();
  v.originalFileName = photosOriginalFileName(video_->originalFileName(), v.masterPath);
  v.duration = video_->finiteDuration();
  v.isVideo = true;
  if (auto* keywords = capability<HasKeywords>(coordinator.readerPointer()))
    if (const auto list = keywords->keywords(video_.get()))
      v.keywords = photosKeywordLinks(*list, keywords->keywordManager().get()).keywords;
  // A video's place and camera values reach the asset as a photo's do.
  v.metaContainer = MetaUtilities::makeMetaContainer(*video_, false, KeywordList{}, std::nullopt);
  if (const auto metadata = video_->metadata()) {
    v.favorite = metadata->favorite().value_or(false);
    v.title = metadata->title();
    v.caption = metadata->caption();
  }
  // As for a photo: a reader that keeps the title only in the video's XMP (Lightroom) hands it on there.
  if ((!v.title || v.title->empty()) && v.metaContainer) v.title = v.metaContainer->title;
  // Its creator, copyright and terms go into the same edited IPTC row as a photo's.
  takeRights(v, video_->metadata().get());
  // A video's own name stands for its title where it has no other, unless it is only its file's name.
  if (!v.title || v.title->empty())
    if (const auto name = ownName(video_->name(), {fs::path(v.masterPath).filename().string()})) v.title = name;
  return v;
}

// The same with what the rows take of them worked out (see prepareRows).
std::optional<photos_detail::AssetValues> assetValues(ConversionCoordinator& coordinator,
                                                      NewApplePhotosTaskContext& context,
                                                      const VersionDefinitionPtr& version,
                                                      const VideoMasterDefinitionPtr& video,
                                                      const PhotosEdit* knownEdit) {
  // The order is fixed: prepareRows reads the container and keywords sourceValues filled in, and
  // then releases them. Values that went through here cannot be prepared a second time.
  auto values = sourceValues(coordinator, context, version, video, knownEdit);
  if (values) prepareRows(*values, context);
  return values;
}

}  // namespace

// Holds one of three outcomes: values, an error, or neither. The last means the source has no
// master file or no planned destination, and it makes the database task report failure without
// trying again.
struct NewApplePhotosAssetPreparationTask::Values {
  std::optional<photos_detail::AssetValues> values;
  /// What the making threw: the database task fails with it, so the photo's failure is its own
  /// and is reported once.
  std::exception_ptr error;
};

NewApplePhotosAssetPreparationTask::NewApplePhotosAssetPreparationTask(VersionDefinitionPtr version,
                                                                       VideoMasterDefinitionPtr video)
    : version_(std::move(version)), video_(std::move(video)) {}

// Defined here because the type held by the owning pointer is complete only in this place; a
// destructor generated where the type is merely declared could not delete it.
NewApplePhotosAssetPreparationTask::~NewApplePhotosAssetPreparationTask() = default;

std::unique_ptr<TaskResult> NewApplePhotosAssetPreparationTask::run(CoordinatorTaskContext& context,
                                                                    ConversionCoordinator& coordinator) {
  // With another kind of context there is nothing to prepare. The task still succeeds and leaves
  // no values behind, so the database task would make them itself.
  auto* photos = dynamic_cast<NewApplePhotosTaskContext*>(&context);
  if (!photos) return std::make_unique<BasicTaskResult>(true);
  auto values = std::make_unique<Values>();
  try {
    // The edit may be absent. A null pointer then reaches sourceValues, which works the edit out
    // from the version.
    values->values = assetValues(coordinator, *photos, version_, video_, edit_.get());
  } catch (...) {
    values->values.reset();
    values->error = std::current_exception();
  }
  // The lock covers just the hand-over of the pointer. The values are made before it is taken, so
  // a thread calling take does not wait for the slow part.
  std::lock_guard lock(mutex_);
  values_ = std::move(values);
  return std::make_unique<BasicTaskResult>(true);
}

// Moves ownership to the caller, so the values are freed as soon as that caller is done with them.
// A second call gets null, the same answer as before the preparation has run.
std::unique_ptr<NewApplePhotosAssetPreparationTask::Values> NewApplePhotosAssetPreparationTask::take() {
  std::lock_guard lock(mutex_);
  return std::move(values_);
}

std::unique_ptr<TaskResult> NewApplePhotosMasterAndVersionTask::work(core::db::Database& db,
                                                                     ConversionCoordinator& coordinator,
                                                                     NewApplePhotosTaskContext& context,
                                                                     std::vector<GenericEntity>& newEntities) {
  // The values made ahead on a worker, or here when the preparation did not run or failed.
  std::optional<photos_detail::AssetValues> v;
  if (auto prepared = preparation_ ? preparation_->take() : nullptr) {
    // Thrown outside the try block below, so it leaves this method and reaches the caller as an
    // exception instead of being logged as a failed database write.
    if (prepared->error) std::rethrow_exception(prepared->error);
    // May still be empty when the source had nothing to convert. That is answered by the check
    // below and not by making the values anew.
    v = std::move(prepared->values);
  } else {
    v = assetValues(coordinator, context, version_, video_, nullptr);
  }
  if (!v) return std::make_unique<BasicTaskResult>(false);
  std::optional<GenericEntity> asset;
  try {
    asset = createAsset(db, context, *v, embedMediaInLibrary_, newEntities);
  } catch (const std::exception& e) {
    KespCatalogKitModule::log(platform::LogLevel::error, [&] {
      return "Failed to write asset info in NewApplesPhotos- because of error " + localizedDescriptionOf(e);
    });
    return std::make_unique<BasicTaskResult>(false);
  }
  if (!asset) return std::make_unique<BasicTaskResult>(false);
  // The two files of a RAW+JPEG pair show why the master count varies: the raw version reports one
  // master and one version, its JPEG companion no master and one version, together one master and
  // two versions.
  if (version_)
    return std::make_unique<BasicTaskResult>(BasicTaskResult::withCounts(true, v->countsMaster ? 1 : 0, 1, 0));
  return std::make_unique<BasicTaskResult>(BasicTaskResult::withVideoCounts(true, 1, 1));
}

// Writes the resource rows of an asset and, if asked for, the bookmark of its file. A null result
// stands for missing source data as well as for a failed write, unlike the other task, which
// returns a result marked as failed.
std::unique_ptr<TaskResult> NewApplePhotosInternalResAndBookmarkTask::work(core::db::Database& db,
                                                                           ConversionCoordinator& coordinator,
                                                                           NewApplePhotosTaskContext& context,
                                                                           std::vector<GenericEntity>& newEntities) {
  std::string uuid, source, destination;
  std::optional<std::int64_t> fileSize, fileWidth, fileHeight, previewWidth, previewHeight;
  std::int64_t orientation = 1;
  bool isVideo = false;
  bool edited = false;
  // A photo comes either as a full version or as a planned record with just the uuids and pixel
  // size needed here. When both are set the version is used. A video is considered only if neither
  // is.
  if (version_ || planned_) {
    auto* masters = capability<HasMasters>(coordinator.readerPointer());
    const auto master = masters ? masters->master(version_ ? version_->masterUuid() : planned_->masterUuid) : nullptr;
    if (!master || !master->fileSize()) return nullptr;
    uuid = version_ ? version_->uuid() : planned_->uuid;
    source = master->masterPath().value_or("");
    fileSize = signedSize(master->fileSize());
    fileWidth = pixels(master->fileWidth());
    fileHeight = pixels(master->fileHeight());
    // The turn recorded in the master file, used for the master's resource row. The derived rows
    // are written with orientation 1.
    orientation = exifCode(master->orientation());
    // Prefers an edit worked out earlier, then derives it from the version. A planned record
    // without a stored edit gets a blank one and so counts as unedited if PhotosEdit starts out
    // that way.
    const auto edit = edit_ ? *edit_ : version_ ? photosEdit(*version_) : PhotosEdit{};
    const auto& shown = edit.shownSize;
    const auto width = version_ ? version_->pixelWidth() : planned_->pixelWidth;
    const auto height = version_ ? version_->pixelHeight() : planned_->pixelHeight;
    // The size for the derived images: the one shown after the edit if there is one, else the
    // pixel size. The master's row keeps the file's own dimensions.
    previewWidth = pixels(shown ? std::optional<CGFloat>(shown->width) : width);
    previewHeight = pixels(shown ? std::optional<CGFloat>(shown->height) : height);
    edited = edit.carried;
  } else if (video_) {
    if (!video_->fileSize()) return nullptr;
    uuid = video_->uuid();
    source = video_->masterPath().value_or("");
    fileSize = signedSize(video_->fileSize());
    fileWidth = pixels(video_->fileWidth());
    fileHeight = pixels(video_->fileHeight());
    previewWidth = pixels(video_->pixelWidth());
    previewHeight = pixels(video_->pixelHeight());
    isVideo = true;
  } else {
    return nullptr;
  }
  // Both this and the next lookup depend on an entity registered under the same uuid. If this task
  // ran before the asset had one, it would write nothing.
  if (!destinationOf(context, uuid, source, destination)) return nullptr;
  const auto asset = existing(context, uuid, "ZASSET");
  if (!asset) return nullptr;
  const auto& store = *context.store;
  // The empty check comes first because substr(1) on an empty string throws std::out_of_range, and
  // this line lies outside the try block below.
  const std::string extension = fs::path(destination).extension().string().empty()
                                    ? std::string()
                                    : fs::path(destination).extension().string().substr(1);

  std::optional<CatalogVolume> volume;
  std::optional<std::int64_t> volumeRow;
  std::optional<std::int64_t> bookmark;
  if (shouldCreateBookMark_) {
    volume = CatalogVolume::fromURL(destination, true);
    // The volume's row is only looked up; an unregistered volume leaves the reference empty. The
    // volume object itself is still used further down to shorten the path.
    if (volume)
      if (const auto entity = existing(context, volume->volumeUUID(), "ZFILESYSTEMVOLUME"))
        volumeRow = entity->id_local;
    // Bookmark and master resource name each other, so both keys are drawn before either row is
    // written.
    bookmark = counted(context, "ZFILESYSTEMBOOKMARK");
  }
  const std::int64_t masterResource = counted(context, "ZINTERNALRESOURCE");
  const std::string identifier = typeIdentifier(destination, isVideo);
  // Looked up and not created: the row is expected from the asset's own insert. If no entity
  // carries this identifier, the master resource is written without a type reference.
  const auto typeEntity = existing(context, identifier, "ZUNIFORMTYPEIDENTIFIER");
  const auto table = extensionTable().find(extension);
  const auto compact = compactTypeCode(lowerExtension(destination));
  // Writes one resource row; the master file and the derived images share it so that their column
  // lists cannot drift apart. The last flag restricts bookmark and volume references to the
  // master, even when a bookmark was requested for the asset.
  const auto resource = [&](std::int64_t key, std::int64_t recipe, std::int64_t subtype, std::int64_t version,
                            std::optional<std::int64_t> length, std::optional<std::int64_t> width,
                            std::optional<std::int64_t> height, std::int64_t resourceType, std::int64_t orient,
                            std::optional<std::int64_t> type, DatabaseValue keyData, std::optional<std::int64_t> code,
                            bool master) {
    store.insert(db, "ZINTERNALRESOURCE",
                 Values{{"Z_PK", key},
                        {"Z_ENT", context.entityNumber(NewApplePhotosEntity::InternalResource)},
                        {"Z_OPT", 1},
                        {"ZCLOUDDELETESTATE", 0},
                        {"ZCLOUDLOCALSTATE", 0},
                        {"ZCLOUDPREFETCHCOUNT", 0},
                        {"ZCLOUDSOURCETYPE", 0},
                        {"ZDATALENGTH", length},
                        {"ZDATASTORECLASSID", 0},
                        {"ZDATASTORESUBTYPE", subtype},
                        {"ZFILEID", -1},
                        {"ZLOCALAVAILABILITY", 1},
                        {"ZLOCALAVAILABILITYTARGET", 0},
                        {"ZORIENTATION", orient},
                        {"ZPTPTRASHEDSTATE", 0},
                        {"ZRECIPEID", recipe},
                        {"ZREMOTEAVAILABILITY", 0},
                        {"ZREMOTEAVAILABILITYTARGET", 0},
                        {"ZRESOURCETYPE", resourceType},
                        {"ZTRASHEDSTATE", 0},
                        {"ZUNORIENTEDHEIGHT", height},
                        {"ZUNORIENTEDWIDTH", width},
                        {"ZVERSION", version},
                        {"ZASSET", asset->id_local},
                        {"ZFILESYSTEMBOOKMARK", master && bookmark ? DatabaseValue(*bookmark) : DatabaseValue()},
                        {"ZFILESYSTEMVOLUME", master ? DatabaseValue(volumeRow) : DatabaseValue()},
                        // Dates of cloud downloads that never happened: none, not 2001-01-01.
                        {"ZCLOUDLASTONDEMANDDOWNLOADDATE", DatabaseValue()},
                        {"ZCLOUDLASTPREFETCHDATE", DatabaseValue()},
                        {"ZUNIFORMTYPEIDENTIFIER", type},
                        {"ZCOMPACTUTI", code},
                        {"ZDATASTOREKEYDATA", std::move(keyData)}});
  };
  try {
    // The key bytes are written only when no bookmark is made; a bookmarked file is found through
    // its bookmark row instead. An extension outside the table gets no bytes, and its resource
    // type is chosen by kind: 1 for a video, 0 for a photo.
    resource(masterResource, 0, 1, 0, fileSize, fileWidth, fileHeight,
             table != extensionTable().end() ? table->second.resourceType : (isVideo ? 1 : 0), orientation,
             typeEntity ? std::optional<std::int64_t>(typeEntity->id_local) : std::nullopt,
             !shouldCreateBookMark_ && table != extensionTable().end() ? DatabaseValue(table->second.bytes)
                                                                       : DatabaseValue(),
             compact, true);
    // The derived rows point to this type even when the asset itself is a raw file or a video, so
    // the row is created here if nothing has brought it yet.
    const auto jpeg = typeRow(db, context, "public.jpeg", false, false, newEntities);
    const auto jpegCode = compactTypeCode("jpeg");
    // Draws a new key on each call and fixes what the derived images share: resource type 0,
    // orientation 1 and the JPEG type. The caller supplies what differs, in the order recipe,
    // subtype, version, length, width, height and key bytes.
    const auto derived = [&](std::int64_t recipe, std::int64_t subtype, std::int64_t version,
                             std::optional<std::int64_t> length, std::optional<std::int64_t> width,
                             std::optional<std::int64_t> height, DatabaseValue keyData) {
      resource(counted(context, "ZINTERNALRESOURCE"), recipe, subtype, version, length, width, height, 0, 1, jpeg,
               std::move(keyData), jpegCode, false);
    };
    derived(65747, 0, 3, 0, previewWidth, previewHeight, core::db::Blob{0x03, 0x0C, 0x22, 0x0D, 0x90, 0x00});
    derived(65739, 1, 0, fileSize, fileWidth, fileHeight, DatabaseValue());
    // A photo gets three resource rows, the master and two derived ones. A video or an edited
    // photo gets a fourth. The two cases cannot meet, because the edited flag is set in the photo
    // branch alone.
    if (isVideo)
      derived(65741, 4, 0, fileSize, previewWidth, previewHeight, core::db::Blob{0x03, 0x00, 0xC2, 0x0C, 0x90, 0x00});
    if (edited)
      derived(65938, 1, 2, fileSize, previewWidth, previewHeight, core::db::Blob{0x03, 0x08, 0x22, 0x19, 0x80, 0x00});
    if (bookmark) {
      // If no volume was found, the full path is stored unchanged.
      std::string relative = destination;
      if (volume) {
        // The volume was found for this very path: its own display path is the one a second
        // look-up would give.
        const std::string shown =
            destination.empty() || destination.front() != '/' ? destination : volume->displayPath();
        // On the startup volume "/Users/me/a.jpg" is stored as "Users/me/a.jpg".
        if (volume->volumeURL() == "/") {
          relative = shown;
          while (!relative.empty() && relative.front() == '/') relative.erase(0, 1);
        } else {
          // With a volume named "Disk", "/Volumes/Disk/a/b.jpg" becomes "/a/b.jpg"; the slash
          // after the name stays. The loop ends because the prefix holds at least "/Volumes/", so
          // each pass shortens the text.
          relative = shown;
          const std::string prefix = "/Volumes/" + volume->name();
          for (auto at = relative.find(prefix); at != std::string::npos; at = relative.find(prefix))
            relative.erase(at, prefix.size());
        }
      }
      store.insert(db, "ZFILESYSTEMBOOKMARK",
                   Values{{"Z_PK", *bookmark},
                          {"Z_ENT", context.entityNumber(NewApplePhotosEntity::FileSystemBookmark)},
                          {"Z_OPT", 1},
                          {"ZRESOURCE", masterResource},
                          {"ZPATHRELATIVETOVOLUME", relative},
                          {"ZBOOKMARKDATA", DatabaseValue()}});
    }
  } catch (const std::exception& e) {
    // A failure in a resource row or in the bookmark row ends here, so the message speaks of
    // bookmarks even when no bookmark was asked for.
    KespCatalogKitModule::log(platform::LogLevel::error, [&] {
      return std::string("Failed to write bookmark info in NewApplesPhotos- because of error ") + e.what();
    });
    return nullptr;
  }
  return std::make_unique<BasicTaskResult>(true);
}

}  // namespace tremoline::kit

namespace tremoline::kit {

// The number is the value of the orientation enumeration, so its members must keep the numbers the
// library's rows use. Asset preparation passes the flip found by the edit, the function below the
// one found in the version's adjustments.
std::int64_t photosOrientationCodeFor(int rotationDegrees, FlipType flip) {
  return static_cast<std::int64_t>(orientationOf(rotationDegrees, flip));
}

std::int64_t photosOrientationCode(const VersionDefinition& version) {
  const auto stack = version.adjustments();
  // A version without adjustments and a flip that is switched off both count as no flip. The
  // enabled flag has to be tested, since a disabled adjustment still carries its flip type.
  const auto flip = stack ? stack->flipAdjustment() : std::nullopt;
  return photosOrientationCodeFor(version.rotation().value_or(0),
                                  flip && flip->isEnabled ? flip->type : FlipType::noFlip);
}

}  // namespace tremoline::kit
