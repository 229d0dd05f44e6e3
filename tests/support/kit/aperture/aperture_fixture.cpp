#include "support/kit/aperture/aperture_fixture.h"

#include <sqlite3.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/plist/keyed_archive.h"
#include "platform/plist/plist.h"

namespace tremoline::tests {

namespace fs = std::filesystem;
using core::db::DatabaseValue;

namespace {

constexpr const char* kLibrarySchema = R"SQL(
CREATE TABLE RKAdminData (modelId integer primary key autoincrement, propertyArea varchar, propertyName varchar,
  propertyValue varchar);
CREATE TABLE RKAlbum (modelId integer primary key autoincrement, uuid varchar, albumType integer,
  albumSubclass integer, name varchar, folderUuid varchar, isInTrash integer, isMagic integer, isHidden integer,
  sortKeyPath varchar, createDate timestamp);
CREATE TABLE RKAlbumVersion (modelId integer primary key autoincrement, versionId integer, albumId integer);
CREATE TABLE RKFolder (modelId integer primary key autoincrement, uuid varchar, folderType integer, name varchar,
  parentFolderUuid varchar, isInTrash integer, isMagic integer, sortKeyPath varchar, createDate timestamp);
CREATE TABLE RKCustomSortOrder (modelId integer primary key autoincrement, containerUuid varchar,
  objectUuid varchar, purpose varchar, orderNumber integer);
CREATE TABLE RKStackContent (modelId integer primary key autoincrement, stackUuid varchar, versionUuid varchar,
  orderNumber integer);
CREATE TABLE RKStackState (modelId integer primary key autoincrement, stackUuid varchar, albumUuid varchar,
  isExpanded integer);
CREATE TABLE RKImportGroup (modelId integer primary key autoincrement, uuid varchar, name varchar,
  importYear integer, importMonth integer, importDay integer, importTime varchar, importTimeZoneName varchar);
CREATE TABLE RKKeyword (modelId integer primary key autoincrement, uuid varchar, name varchar, parentId integer);
CREATE TABLE RKKeywordForVersion (modelId integer primary key autoincrement, versionId integer, keywordId integer);
CREATE TABLE RKMaster (modelId integer primary key autoincrement, uuid varchar, name varchar, projectUuid varchar,
  importGroupUuid varchar, fileVolumeUuid varchar, alternateMasterUuid varchar, originalVersionUuid varchar,
  type varchar, subtype varchar, fileIsReference integer, isTrulyRaw integer, isInTrash integer,
  fileSize integer, imagePath varchar, imageDate timestamp, fileCreationDate timestamp, streamAssetId varchar,
  duration decimal);
CREATE TABLE RKVersion (modelId integer primary key autoincrement, uuid varchar, name varchar, masterUuid varchar,
  masterId integer, versionNumber integer, isOriginal integer, mainRating integer, isFlagged integer,
  colorLabelIndex integer, rotation integer, masterWidth integer, masterHeight integer, processedWidth integer,
  processedHeight integer, hasAdjustments integer, hasEnabledAdjustments integer, isInTrash integer,
  showInLibrary integer, imageDate timestamp, createDate timestamp, projectUuid varchar);
CREATE TABLE RKImageAdjustment (modelId integer primary key autoincrement, uuid varchar, name varchar,
  versionUuid varchar, adjIndex integer, isEnabled integer, maskUuid varchar, data blob);
CREATE TABLE RKPlaceForVersion (modelId integer primary key autoincrement, versionId integer, placeId integer);
CREATE TABLE RKVersionFaceContent (modelId integer primary key autoincrement, versionId integer,
  masterId integer, isNamed integer, faceKey integer, faceIndex integer, faceRectLeft decimal,
  faceRectTop decimal, faceRectWidth decimal, faceRectHeight decimal);
CREATE TABLE RKVolume (modelId integer primary key autoincrement, uuid varchar, name varchar, diskUuid varchar,
  isOffline integer);
)SQL";

constexpr const char* kFacesSchema = R"SQL(
CREATE TABLE RKFaceName (modelId integer primary key autoincrement, uuid varchar, faceKey integer, name varchar,
  fullName varchar, email varchar, similarFacesCached integer, similarFacesOpen integer, manualOrder integer,
  lastUsedDate timestamp, attrs blob);
CREATE TABLE RKDetectedFace (modelId integer primary key autoincrement, uuid varchar, masterUuid varchar,
  absoluteReferenceUuid varchar, faceKey integer, correlatedFaceKey integer, topLeftX decimal, topLeftY decimal,
  topRightX decimal, topRightY decimal, bottomLeftX decimal, bottomLeftY decimal, bottomRightX decimal,
  bottomRightY decimal, width integer, height integer, confidence decimal, rejected integer, ignore integer,
  sourceWidth integer, sourceHeight integer);
)SQL";

constexpr const char* kProxiesSchema = R"SQL(
CREATE TABLE RKImageProxyState (modelId integer primary key autoincrement, versionUuid varchar,
  fullSizePreviewPath varchar, thumbnailPath varchar, miniThumbnailPath varchar, thumbnailWidth integer,
  thumbnailHeight integer, fullSizePreviewUpToDate integer, thumbnailsUpToDate integer);
)SQL";

constexpr const char* kPropertiesSchema = R"SQL(
CREATE TABLE RKIptcProperty (modelId integer primary key autoincrement, versionId integer, propertyKey varchar,
  stringId integer);
CREATE TABLE RKUniqueString (modelId integer primary key autoincrement, stringProperty varchar);
CREATE TABLE RKExifStringProperty (modelId integer primary key autoincrement, versionId integer,
  propertyKey varchar, stringId integer);
CREATE TABLE RKExifNumberProperty (modelId integer primary key autoincrement, versionId integer,
  propertyKey varchar, numberProperty decimal);
CREATE TABLE RKOtherProperty (modelId integer primary key autoincrement, versionId integer, propertyKey varchar,
  propertyType integer, stringId integer);
CREATE TABLE RKPlace (modelId integer primary key autoincrement, uuid varchar, type integer, latitude decimal,
  longitude decimal);
CREATE TABLE RKPlaceName (modelId integer primary key autoincrement, placeId integer, language varchar,
  description varchar);
)SQL";

DatabaseValue text(const std::optional<std::string>& value) { return value ? DatabaseValue(*value) : DatabaseValue(); }
DatabaseValue real(const std::optional<double>& value) { return value ? DatabaseValue(*value) : DatabaseValue(); }

}  // namespace

ApertureFixture::ApertureFixture(const std::string& folder, const std::string& name)
    : library_((fs::path(folder) / (name + ".aplibrary")).string()) {
  const auto apdb = fs::path(library_) / "Database" / "apdb";
  fs::create_directories(apdb);
  fs::create_directories(fs::path(library_) / "Masters");
  core::db::Configuration configuration;
  configuration.openMode = core::db::OpenMode::readWriteCreate;
  library_db_.emplace((apdb / "Library.apdb").string(), configuration);
  library_db_->execute(kLibrarySchema);
  properties_db_.emplace((apdb / "Properties.apdb").string(), configuration);
  properties_db_->execute(kPropertiesSchema);
  faces_db_.emplace((apdb / "Faces.db").string(), configuration);
  faces_db_->execute(kFacesSchema);
  proxies_db_.emplace((apdb / "ImageProxies.apdb").string(), configuration);
  proxies_db_->execute(kProxiesSchema);
}

void ApertureFixture::addImageProxies(const std::string& versionUuid, const std::optional<std::string>& preview,
                                      const std::optional<std::string>& thumbnail,
                                      const std::optional<std::string>& miniThumbnail) {
  proxies_db_->execute(
      "INSERT INTO RKImageProxyState (versionUuid, fullSizePreviewPath, thumbnailPath, miniThumbnailPath, "
      "thumbnailWidth, thumbnailHeight, fullSizePreviewUpToDate, thumbnailsUpToDate) VALUES (?, ?, ?, ?, 1024, 768, 1, "
      "1)",
      {DatabaseValue(versionUuid), text(preview), text(thumbnail), text(miniThumbnail)});
}

void ApertureFixture::addPerson(const std::string& uuid, const std::string& name, std::int64_t faceKey,
                                std::optional<std::string> fullName, std::optional<std::string> email) {
  faces_db_->execute("INSERT INTO RKFaceName (uuid, faceKey, name, fullName, email) VALUES (?, ?, ?, ?, ?)",
                     {DatabaseValue(uuid), DatabaseValue(faceKey), DatabaseValue(name), text(fullName), text(email)});
}

void ApertureFixture::addDetectedFace(const ApertureFaceSpec& s) {
  faces_db_->execute(
      "INSERT INTO RKDetectedFace (uuid, masterUuid, faceKey, topLeftX, topLeftY, topRightX, topRightY, bottomLeftX, "
      "bottomLeftY, bottomRightX, bottomRightY, width, height, confidence, rejected, ignore) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 4000, 3000, ?, ?, ?)",
      {DatabaseValue("DF-" + s.masterUuid + "-" + std::to_string(s.faceKey)), DatabaseValue(s.masterUuid),
       DatabaseValue(s.faceKey), DatabaseValue(s.topLeft.first), DatabaseValue(s.topLeft.second),
       DatabaseValue(s.topRight.first), DatabaseValue(s.topRight.second), DatabaseValue(s.bottomLeft.first),
       DatabaseValue(s.bottomLeft.second), DatabaseValue(s.bottomRight.first), DatabaseValue(s.bottomRight.second),
       real(s.confidence), DatabaseValue(s.rejected ? 1 : 0), DatabaseValue(s.ignore ? 1 : 0)});
}

void ApertureFixture::nameFace(std::int64_t versionId, std::int64_t masterId, std::int64_t faceKey) {
  library_db_->execute(
      "INSERT INTO RKVersionFaceContent (versionId, masterId, isNamed, faceKey, faceIndex) "
      "VALUES (?, ?, 1, ?, 0)",
      {DatabaseValue(versionId), DatabaseValue(masterId), DatabaseValue(faceKey)});
}

ApertureFixture::~ApertureFixture() { close(); }

void ApertureFixture::setDatabaseUuid(const std::string& uuid) {
  library_db_->execute(
      "INSERT INTO RKAdminData (propertyArea, propertyName, propertyValue) VALUES ('database', 'databaseUuid', ?)",
      {DatabaseValue(uuid)});
}

std::int64_t ApertureFixture::addMaster(const ApertureMasterRow& s) {
  library_db_->execute(
      "INSERT INTO RKMaster (uuid, name, projectUuid, importGroupUuid, fileVolumeUuid, alternateMasterUuid, "
      "originalVersionUuid, type, subtype, fileIsReference, isTrulyRaw, isInTrash, fileSize, imagePath, imageDate, "
      "duration, streamAssetId) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {DatabaseValue(s.uuid), text(s.name), text(s.projectUuid), text(s.importGroupUuid), text(s.fileVolumeUuid),
       text(s.alternateMasterUuid), text(s.originalVersionUuid), DatabaseValue(s.type), text(s.subtype),
       DatabaseValue(s.fileIsReference ? 1 : 0), DatabaseValue(s.isTrulyRaw ? 1 : 0),
       DatabaseValue(s.isInTrash ? 1 : 0), DatabaseValue(s.fileSize), DatabaseValue(s.imagePath), real(s.imageDate),
       real(s.duration), text(s.streamAssetId)});
  return library_db_->lastInsertedRowId();
}

void ApertureFixture::setBundleVersion(const std::string& version) {
  platform::Plist::write(platform::PlistDict{{"CFBundleShortVersionString", version}},
                         std::filesystem::path(library_) / "Info.plist", platform::PlistFormat::xml);
}

std::int64_t ApertureFixture::addVersion(const ApertureVersionSpec& s) {
  // The processed size is the version's picture, turned as the version is.
  const bool turned = s.rotation == 90 || s.rotation == 270;
  library_db_->execute(
      "INSERT INTO RKVersion (uuid, name, masterUuid, masterId, versionNumber, isOriginal, mainRating, isFlagged, "
      "colorLabelIndex, rotation, masterWidth, masterHeight, processedWidth, processedHeight, hasAdjustments, "
      "hasEnabledAdjustments, isInTrash, showInLibrary, imageDate, createDate, projectUuid) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {DatabaseValue(s.uuid), text(s.name), DatabaseValue(s.masterUuid), DatabaseValue(s.masterId),
       DatabaseValue(s.versionNumber), DatabaseValue(s.isOriginal ? 1 : 0), DatabaseValue(s.mainRating),
       DatabaseValue(s.isFlagged ? 1 : 0), DatabaseValue(s.colorLabelIndex), DatabaseValue(s.rotation),
       DatabaseValue(s.masterWidth), DatabaseValue(s.masterHeight),
       DatabaseValue(turned ? s.masterHeight : s.masterWidth), DatabaseValue(turned ? s.masterWidth : s.masterHeight),
       DatabaseValue(s.hasAdjustments ? 1 : 0), DatabaseValue(s.hasAdjustments ? 1 : 0), DatabaseValue(s.isInTrash ? 1 : 0), DatabaseValue(s.showInLibrary ? 1 : 0), real(s.imageDate), real(s.imageDate),
       text(s.projectUuid)});
  return library_db_->lastInsertedRowId();
}

std::int64_t ApertureFixture::uniqueString(const std::string& value) {
  auto it = strings_.find(value);
  if (it == strings_.end()) {
    properties_db_->execute("INSERT INTO RKUniqueString (stringProperty) VALUES (?)", {DatabaseValue(value)});
    it = strings_.emplace(value, properties_db_->lastInsertedRowId()).first;
  }
  return it->second;
}

void ApertureFixture::addIptc(std::int64_t versionId, const std::string& key, const std::string& value) {
  properties_db_->execute("INSERT INTO RKIptcProperty (versionId, propertyKey, stringId) VALUES (?, ?, ?)",
                          {DatabaseValue(versionId), DatabaseValue(key), DatabaseValue(uniqueString(value))});
}

void ApertureFixture::addExifText(std::int64_t versionId, const std::string& key, const std::string& value) {
  properties_db_->execute("INSERT INTO RKExifStringProperty (versionId, propertyKey, stringId) VALUES (?, ?, ?)",
                          {DatabaseValue(versionId), DatabaseValue(key), DatabaseValue(uniqueString(value))});
}

void ApertureFixture::addExifNumber(std::int64_t versionId, const std::string& key, double value) {
  properties_db_->execute("INSERT INTO RKExifNumberProperty (versionId, propertyKey, numberProperty) VALUES (?, ?, ?)",
                          {DatabaseValue(versionId), DatabaseValue(key), DatabaseValue(value)});
}

void ApertureFixture::addOtherText(std::int64_t versionId, const std::string& key, const std::string& value) {
  properties_db_->execute(
      "INSERT INTO RKOtherProperty (versionId, propertyKey, propertyType, stringId) VALUES (?, ?, 7, ?)",
      {DatabaseValue(versionId), DatabaseValue(key), DatabaseValue(uniqueString(value))});
}

std::int64_t ApertureFixture::addPlace(std::int64_t type, const std::map<std::string, std::string>& names) {
  properties_db_->execute("INSERT INTO RKPlace (uuid, type) VALUES (lower(hex(randomblob(16))), ?)",
                          {DatabaseValue(type)});
  const auto id = properties_db_->lastInsertedRowId();
  for (const auto& entry : names) {
    properties_db_->execute("INSERT INTO RKPlaceName (placeId, language, description) VALUES (?, ?, ?)",
                            {DatabaseValue(id), entry.first.empty() ? DatabaseValue() : DatabaseValue(entry.first),
                             DatabaseValue(entry.second)});
  }
  return id;
}

void ApertureFixture::placeVersion(std::int64_t versionId, std::int64_t placeId) {
  library_db_->execute("INSERT INTO RKPlaceForVersion (versionId, placeId) VALUES (?, ?)",
                       {DatabaseValue(versionId), DatabaseValue(placeId)});
}

void ApertureFixture::addImportGroup(const std::string& uuid, const std::string& name, double importDate) {
  // Aperture keeps the local date and time of the import as components.
  const std::time_t seconds = static_cast<std::time_t>(importDate + 978307200.0);
  std::tm local{};
  localtime_r(&seconds, &local);
  char time[8];
  std::snprintf(time, sizeof time, "%02d%02d%02d", local.tm_hour, local.tm_min, local.tm_sec);
  library_db_->execute(
      "INSERT INTO RKImportGroup (uuid, name, importYear, importMonth, importDay, importTime) VALUES (?, ?, ?, ?, ?, "
      "?)",
      {DatabaseValue(uuid), DatabaseValue(name), DatabaseValue(std::int64_t{local.tm_year + 1900}),
       DatabaseValue(std::int64_t{local.tm_mon + 1}), DatabaseValue(std::int64_t{local.tm_mday}),
       DatabaseValue(std::string(time))});
}

void ApertureFixture::addVolume(const std::string& uuid, const std::string& name, bool isOffline) {
  library_db_->execute(
      "INSERT INTO RKVolume (uuid, name, diskUuid, isOffline) VALUES (?, ?, ?, ?)",
      {DatabaseValue(uuid), DatabaseValue(name), DatabaseValue("DISK-" + uuid), DatabaseValue(isOffline ? 1 : 0)});
}

void ApertureFixture::addProject(const std::string& uuid, const std::string& name, const std::string& parentUuid,
                                 std::optional<double> createDate) {
  addFolder(uuid, name, parentUuid, 2, createDate);
}

void ApertureFixture::addFolder(const std::string& uuid, const std::string& name, const std::string& parentUuid,
                                std::int64_t folderType, std::optional<double> createDate, bool isInTrash) {
  library_db_->execute(
      "INSERT INTO RKFolder (uuid, folderType, name, parentFolderUuid, isInTrash, isMagic, sortKeyPath, createDate) "
      "VALUES (?, ?, ?, ?, ?, 0, 'custom.default', ?)",
      {DatabaseValue(uuid), DatabaseValue(folderType), DatabaseValue(name), DatabaseValue(parentUuid),
       DatabaseValue(isInTrash ? 1 : 0), real(createDate)});
}

void ApertureFixture::addAlbum(const ApertureAlbumSpec& s) {
  library_db_->execute(
      "INSERT INTO RKAlbum (uuid, albumType, albumSubclass, name, folderUuid, isInTrash, isMagic, isHidden, "
      "sortKeyPath) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'custom.default')",
      {DatabaseValue(s.uuid), DatabaseValue(s.albumType), DatabaseValue(s.albumSubclass), text(s.name),
       DatabaseValue(s.folderUuid), DatabaseValue(s.isInTrash ? 1 : 0), DatabaseValue(s.isMagic ? 1 : 0),
       DatabaseValue(s.isHidden ? 1 : 0)});
  for (const auto& uuid : s.databaseMembers.value_or(s.versionUuids.value_or(std::vector<std::string>{}))) {
    library_db_->execute(
        "INSERT INTO RKAlbumVersion (versionId, albumId) SELECT ve.modelId, al.modelId FROM RKVersion ve, RKAlbum al "
        "WHERE ve.uuid = ? AND al.uuid = ?",
        {DatabaseValue(uuid), DatabaseValue(s.uuid)});
  }
  if (!s.versionUuids) return;
  platform::PlistArray members;
  for (const auto& uuid : *s.versionUuids) members.emplace_back(uuid);
  const auto folder = fs::path(library_) / "Database" / "Albums";
  fs::create_directories(folder);
  platform::Plist::write(platform::PlistDict{{"versionUuids", members}, {"InfoDictionaryVersion", "6.0"}},
                         folder / (s.uuid + ".apalbum"), platform::PlistFormat::binary);
}

void ApertureFixture::addSortOrder(const std::string& containerUuid, const std::string& objectUuid,
                                   std::int64_t orderNumber, const std::string& purpose) {
  library_db_->execute(
      "INSERT INTO RKCustomSortOrder (containerUuid, objectUuid, purpose, orderNumber) VALUES (?, ?, ?, ?)",
      {DatabaseValue(containerUuid), DatabaseValue(objectUuid), DatabaseValue(purpose), DatabaseValue(orderNumber)});
}

void ApertureFixture::addStackMember(const std::string& stackUuid, const std::string& versionUuid,
                                     std::int64_t orderNumber) {
  library_db_->execute("INSERT INTO RKStackContent (stackUuid, versionUuid, orderNumber) VALUES (?, ?, ?)",
                       {DatabaseValue(stackUuid), DatabaseValue(versionUuid), DatabaseValue(orderNumber)});
}

void ApertureFixture::setStackState(const std::string& stackUuid, const std::string& albumUuid, bool isExpanded) {
  library_db_->execute("INSERT INTO RKStackState (stackUuid, albumUuid, isExpanded) VALUES (?, ?, ?)",
                       {DatabaseValue(stackUuid), DatabaseValue(albumUuid), DatabaseValue(isExpanded ? 1 : 0)});
}

std::int64_t ApertureFixture::addKeyword(const std::string& uuid, const std::string& name,
                                         std::optional<std::int64_t> parentId) {
  library_db_->execute(
      "INSERT INTO RKKeyword (uuid, name, parentId) VALUES (?, ?, ?)",
      {DatabaseValue(uuid), DatabaseValue(name), parentId ? DatabaseValue(*parentId) : DatabaseValue()});
  return library_db_->lastInsertedRowId();
}

void ApertureFixture::tagVersion(std::int64_t versionId, std::int64_t keywordId) {
  library_db_->execute("INSERT INTO RKKeywordForVersion (versionId, keywordId) VALUES (?, ?)",
                       {DatabaseValue(versionId), DatabaseValue(keywordId)});
}

platform::PlistValue apertureControlPoint(double x, double y) {
  return platform::PlistDict{{"$class", "DGControlPoint"}, {"x", x}, {"y", y}, {"editable", false}};
}

platform::PlistValue apertureColor(double red, double green, double blue) {
  std::ostringstream rgb;
  rgb << red << ' ' << green << ' ' << blue << " 1";
  auto text = rgb.str();
  platform::PlistData bytes(text.begin(), text.end());
  bytes.push_back(0);
  // As newer systems write it: with its colour space as an object.
  return platform::PlistDict{{"$class", "NSColor"},
                             {"NSColorSpace", 1},
                             {"NSRGB", bytes},
                             {"NSCustomColorSpace", platform::PlistDict{{"$class", "NSColorSpace"}, {"NSID", 7}}}};
}

platform::PlistData apertureAdjustmentArchive(const ApertureAdjustmentSpec& s) {
  platform::PlistDict root{{"inputKeys", s.inputKeys}};
  if (s.archivedEnabled) root["enabled"] = *s.archivedEnabled;
  return platform::KeyedArchive::encodeToBytes({{"root", root}});
}

void ApertureFixture::addAdjustment(const std::string& versionUuid, const ApertureAdjustmentSpec& s) {
  const auto archive = apertureAdjustmentArchive(s);
  library_db_->execute(
      "INSERT INTO RKImageAdjustment (uuid, name, versionUuid, adjIndex, isEnabled, maskUuid, data) "
      "VALUES (?, ?, ?, ?, ?, ?, ?)",
      {DatabaseValue(s.uuid), DatabaseValue(s.name), DatabaseValue(versionUuid), DatabaseValue(s.adjIndex),
       s.isEnabled ? DatabaseValue(*s.isEnabled ? 1 : 0) : DatabaseValue(),
       s.hasMask ? DatabaseValue("MASK-" + s.uuid) : DatabaseValue(),
       DatabaseValue(core::db::Blob(archive.begin(), archive.end()))});
}

std::string ApertureFixture::writeVersionFile(const std::string& imagePath, const std::string& masterUuid,
                                              std::int64_t versionNumber,
                                              const std::vector<ApertureAdjustmentSpec>& adjustments) {
  platform::PlistArray entries;
  for (const auto& s : adjustments) {
    platform::PlistDict entry{{"data", apertureAdjustmentArchive(s)},
                              {"name", s.name},
                              {"uuid", s.uuid},
                              {"modelId", s.modelId},
                              {"adjIndex", s.adjIndex}};
    if (s.isEnabled) entry["isEnabled"] = *s.isEnabled;
    if (s.hasMask) entry["maskUuid"] = "MASK-" + s.uuid;
    entries.push_back(entry);
  }
  const auto folder = fs::path(library_) / "Database/Versions" / fs::path(imagePath).parent_path() / masterUuid;
  fs::create_directories(folder);
  const auto file = folder / ("Version-" + std::to_string(versionNumber) + ".apversion");
  platform::Plist::write(platform::PlistDict{{"RKImageAdjustments", entries}, {"versionNumber", versionNumber}}, file,
                         platform::PlistFormat::binary);
  return file.string();
}

void ApertureFixture::writeMasterFile(const std::string& imagePath, const std::string& bytes) {
  const auto path = fs::path(library_) / "Masters" / imagePath;
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

void ApertureFixture::keepLaterWritesInLog() {
  library_db_->execute("PRAGMA journal_mode=WAL");
  library_db_->execute("PRAGMA wal_autocheckpoint=0");
  library_db_->execute("PRAGMA wal_checkpoint(TRUNCATE)");
  sqlite3_db_config(library_db_->handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

void ApertureFixture::close() {
  if (library_db_) library_db_->close();
  if (properties_db_) properties_db_->close();
  if (faces_db_) faces_db_->close();
  if (proxies_db_) proxies_db_->close();
  proxies_db_.reset();
  library_db_.reset();
  properties_db_.reset();
  faces_db_.reset();
}

}  // namespace tremoline::tests
