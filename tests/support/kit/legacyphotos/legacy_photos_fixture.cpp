/*
 * Builds a Photos 4 library folder on disk: a SQLite database with a cut-down schema, a version
 * plist and files under Masters. The constructor lays out the folder, the tables and the built-in
 * folders. The add methods then insert one row or a few and mostly hand back the new model id,
 * which callers pass on to link versions, albums, notes and faces. All writes share one open
 * connection, so they have to come before close(). writeTripLegacyPhotosLibrary uses these pieces
 * to compose a full sample library and returns its path, with its last photo left in the
 * write-ahead log.
 */
#include "support/kit/legacyphotos/legacy_photos_fixture.h"

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/plist/plist.h"
#include "support/kit/folder_fixture.h"

namespace tremoline::tests {

namespace fs = std::filesystem;
using core::db::DatabaseValue;

namespace {

// The tables of a Photos 4 library the reader and its tests touch, with the columns it uses (in
// the order of a real library; the rest of a real library's columns are left out).
constexpr const char* kSchema = R"SQL(
CREATE TABLE LiGlobals (modelId integer primary key, keyPath varchar, value varchar, blobValue blob);
CREATE TABLE LiStringAtom (modelId integer primary key autoincrement, string varchar);
CREATE TABLE RKAdjustmentData (modelId integer primary key autoincrement, uuid varchar, versionId integer, data blob,
  originator varchar, format varchar, formatVersion varchar, fingerprint varchar, orientation integer);
CREATE TABLE RKAlbum (modelId integer primary key autoincrement, uuid varchar, albumType integer,
  albumSubclass integer, name varchar, folderUuid varchar, sortKeyPath varchar, sortAscending integer,
  customSortAvailable integer, createDate timestamp, isFavorite integer, isInTrash integer, isHidden integer,
  isMagic integer, recentUserChangeDate timestamp);
CREATE TABLE RKAlbumVersion (modelId integer primary key autoincrement, versionId integer, albumId integer);
CREATE TABLE RKCustomSortOrder (modelId integer primary key autoincrement, containerUuid varchar, objectUuid varchar,
  orderNumber integer);
CREATE TABLE RKCloudResource (modelId integer primary key autoincrement, fingerprint varchar, type integer,
  fileSize integer, isOnDisk integer);
CREATE TABLE RKFolder (modelId integer primary key autoincrement, uuid varchar, folderType integer, name varchar,
  parentFolderUuid varchar, implicitAlbumUuid varchar, folderPath varchar, createDate timestamp, isExpanded integer,
  isHidden integer, isFavorite integer, isInTrash integer, isMagic integer, sortAscending integer,
  sortKeyPath varchar);
CREATE TABLE RKFace (modelId integer primary key autoincrement, uuid varchar, isInTrash integer, personId integer,
  imageModelId integer, centerX decimal, centerY decimal, size decimal, personUuid varchar);
CREATE TABLE RKImageMask (modelId integer primary key autoincrement, uuid varchar, createDate timestamp);
CREATE TABLE RKImportGroup (modelId integer primary key autoincrement, uuid varchar, name varchar,
  importDate timestamp, isSynthesized integer);
CREATE TABLE RKKeyword (modelId integer primary key autoincrement, uuid varchar, name varchar, searchName varchar,
  hasChildren integer, shortcut varchar);
CREATE TABLE RKKeywordForVersion (modelId integer primary key autoincrement, versionId integer, keywordId integer);
CREATE TABLE RKMaster (modelId integer primary key autoincrement, uuid varchar, fingerprint varchar,
  orientation integer, name varchar, createDate timestamp, isInTrash integer, fileIsReference integer,
  isMissing integer, duration decimal, fileModificationDate timestamp, volumeId integer, fileSize integer,
  width integer, height integer, UTI varchar, importGroupUuid varchar, alternateMasterUuid varchar,
  originalVersionName varchar, fileName varchar, isTrulyRaw integer, imagePath varchar, imageDate timestamp,
  originalFileName varchar, imageTimeZoneOffsetSeconds integer);
CREATE TABLE RKMaster_dataNote (keyPath integer, value blob, attachedToId integer, primary key (attachedToId, keyPath));
CREATE TABLE RKMaster_integerNote (keyPath integer, value integer, attachedToId integer,
  primary key (attachedToId, keyPath));
CREATE TABLE RKMaster_stringNote (keyPath integer, value varchar, attachedToId integer,
  primary key (attachedToId, keyPath));
CREATE TABLE RKPerson (modelId integer primary key autoincrement, uuid varchar, name varchar, faceCount integer,
  displayName varchar);
CREATE TABLE RKVersion (modelId integer primary key autoincrement, uuid varchar, orientation integer, name varchar,
  createDate timestamp, isFavorite integer, isInTrash integer, isHidden integer, type integer,
  adjustmentUuid varchar, lastModifiedDate timestamp, imageDate timestamp, versionNumber integer,
  masterUuid varchar, masterId integer, mainRating integer, masterHeight integer, masterWidth integer,
  processedHeight integer, processedWidth integer, hasAdjustments integer, latitude decimal, longitude decimal,
  exifLatitude decimal, exifLongitude decimal, showInLibrary integer, subType integer, extendedDescription varchar,
  imageTimeZoneOffsetSeconds integer, imageTimeZoneName varchar);
CREATE TABLE RKVersion_dateNote (keyPath integer, value timestamp, attachedToId integer,
  primary key (attachedToId, keyPath));
CREATE TABLE RKVersion_decimalNote (keyPath integer, value decimal, attachedToId integer,
  primary key (attachedToId, keyPath));
CREATE TABLE RKVersion_integerNote (keyPath integer, value integer, attachedToId integer,
  primary key (attachedToId, keyPath));
CREATE TABLE RKVersion_stringNote (keyPath integer, value varchar, attachedToId integer,
  primary key (attachedToId, keyPath));
CREATE TABLE RKVolume (modelId integer primary key autoincrement, uuid varchar, name varchar, label varchar,
  isOffline integer);
)SQL";

// The three helpers turn an unset optional into a default DatabaseValue, so the column holds NULL
// instead of an empty string or a zero. A set value goes through unchanged: an empty but present
// string is stored as text, and a present 0 stays 0.
DatabaseValue text(const std::optional<std::string>& value) { return value ? DatabaseValue(*value) : DatabaseValue(); }
DatabaseValue real(const std::optional<double>& value) { return value ? DatabaseValue(*value) : DatabaseValue(); }
DatabaseValue integer(const std::optional<std::int64_t>& value) {
  return value ? DatabaseValue(*value) : DatabaseValue();
}

}  // namespace

// With folder "/tmp/x" and name "Trip" the library is "/tmp/x/Trip.photoslibrary". The steps
// depend on their order: directories, then the plist and the database inside them, then the
// tables, then the first rows.
LegacyPhotosFixture::LegacyPhotosFixture(const std::string& folder, const std::string& name,
                                         std::int64_t libraryVersion)
    : library_((fs::path(folder) / (name + ".photoslibrary")).string()) {
  // SQLite creates a database file but not the directories above it, so "database" has to exist
  // before the connection opens. The plist goes into the same directory.
  fs::create_directories(fs::path(library_) / "database");
  fs::create_directories(fs::path(library_) / "Masters");
  // The library version is written twice from the one argument: here as an integer under
  // LibrarySchemaVersion, and below as text in LiGlobals under libraryVersion. Keep the two in
  // step, as well as the meta schema version 2, which also stands in both places.
  platform::PlistDict plist{{"DatabaseMinorVersion", platform::PlistValue(1)},
                            {"DatabaseVersion", platform::PlistValue(112)},
                            {"LibrarySchemaVersion", platform::PlistValue(static_cast<long long>(libraryVersion))},
                            {"MetaSchemaVersion", platform::PlistValue(2)}};
  platform::Plist::write(platform::PlistValue(plist), fs::path(library_) / "database" / "DataModelVersion.plist",
                         platform::PlistFormat::xml);
  core::db::Configuration configuration;
  configuration.openMode = core::db::OpenMode::readWriteCreate;
  // db_ is an optional that is filled here and emptied by close(). The methods that touch the
  // database use it without checking, so they work just between these two points.
  db_.emplace(databasePath(), configuration);
  // The whole schema runs as one script, without arguments. It declares no foreign keys, so rows
  // may name uuids or ids that are inserted later or not at all.
  db_->execute(kSchema);
  db_->execute("INSERT INTO LiGlobals (keyPath, value) VALUES ('metaSchemaVersion', '2')");
  db_->execute("INSERT INTO LiGlobals (keyPath, value) VALUES ('libraryVersion', ?)",
               {DatabaseValue(std::to_string(libraryVersion))});
  // Seeding this key first gives it id 1 in the new table and puts it in the atoms_ cache, where
  // setMediaProperties finds it again.
  atom("mediaProperties");
  // The built-in folders every library has: the library's own, the top of the albums and the
  // homes of Photos' own kinds.
  addFolder("LibraryFolder", "", std::nullopt, true);
  // Parents come before children because addFolder reads the parent's path at insertion. In the
  // new table LibraryFolder gets id 1 and path "1/", TopLevelAlbums id 2 and path "1/2/", and
  // MediaTypesSmartAlbums, the fifth folder, "1/2/5/". TrashFolder takes id 6, so the first folder
  // a test adds has id 7.
  addFolder("TopLevelAlbums", "", std::string("LibraryFolder"), true);
  addFolder("TopLevelSlideshows", "", std::string("LibraryFolder"), true);
  addFolder("TopLevelKeepsakes", "", std::string("LibraryFolder"), true);
  addFolder("MediaTypesSmartAlbums", "", std::string("TopLevelAlbums"), true);
  addFolder("TrashFolder", "", std::string("LibraryFolder"), true);
}

// Closes the connection if the test has not done so already. The library folder is left on disk,
// and removing it is up to whoever owns the parent folder.
LegacyPhotosFixture::~LegacyPhotosFixture() { close(); }

std::string LegacyPhotosFixture::databasePath() const {
  return (fs::path(library_) / "database" / "photos.db").string();
}

// Runs SQL as given, for rows or changes the add methods do not cover. Atoms inserted or deleted
// this way bypass the atoms_ cache, so atom() would not notice them.
void LegacyPhotosFixture::exec(const std::string& sql) { db_->execute(sql); }

// The returned row id is also the modelId, because SQLite makes an "integer primary key" column an
// alias of the row id. The note tables have a compound primary key instead, so for them the number
// is just an internal row id and their callers drop it. Pass an INSERT: after another kind of
// statement the id would still be that of an earlier row.
std::int64_t LegacyPhotosFixture::insert(const std::string& sql, const core::db::StatementArguments& arguments) {
  db_->execute(sql, arguments);
  return db_->lastInsertedRowId();
}

// Inserts one RKMaster row and returns its modelId. isMissing is the literal 0 in the SQL, so the
// seventh column has no argument and the 23 columns take 22 values; a new column needs its
// placeholder and value at the same position. s.name is bound twice, for name and
// originalVersionName, and fileName is the last component of imagePath: "2019/07/15/clip.mov"
// gives "clip.mov". No file is written; that is writeMasterFile's part. createDate is not listed
// and stays NULL.
std::int64_t LegacyPhotosFixture::addMaster(const LegacyPhotosMasterSpec& s) {
  return insert(
      "INSERT INTO RKMaster (uuid, fingerprint, orientation, name, isInTrash, fileIsReference, isMissing, duration, "
      "fileModificationDate, volumeId, fileSize, width, height, UTI, importGroupUuid, alternateMasterUuid, "
      "originalVersionName, fileName, isTrulyRaw, imagePath, imageDate, originalFileName, "
      "imageTimeZoneOffsetSeconds) VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {DatabaseValue(s.uuid),
       text(s.fingerprint),
       DatabaseValue(s.orientation),
       text(s.name),
       DatabaseValue(s.isInTrash ? 1 : 0),
       DatabaseValue(s.fileIsReference ? 1 : 0),
       real(s.duration),
       real(s.fileModificationDate),
       integer(s.volumeId),
       DatabaseValue(s.fileSize),
       DatabaseValue(s.width),
       DatabaseValue(s.height),
       text(s.uti),
       text(s.importGroupUuid),
       text(s.alternateMasterUuid),
       text(s.name),
       DatabaseValue(fs::path(s.imagePath).filename().string()),
       DatabaseValue(s.isTrulyRaw ? 1 : 0),
       DatabaseValue(s.imagePath),
       DatabaseValue(s.imageDate),
       text(s.originalFileName),
       integer(s.imageTimeZoneOffsetSeconds)});
}

// Inserts one RKVersion row and returns its modelId. The type column is the literal 2 in the SQL,
// between isHidden and adjustmentUuid, and has no argument. A version names its master twice, by
// uuid and by model id, and nothing here checks that the two agree, so the caller must take both
// from the same master. createDate and mainRating are not listed and stay NULL.
std::int64_t LegacyPhotosFixture::addVersion(const LegacyPhotosVersionSpec& s) {
  return insert(
      "INSERT INTO RKVersion (uuid, orientation, name, isFavorite, isInTrash, isHidden, type, adjustmentUuid, "
      "lastModifiedDate, versionNumber, masterUuid, masterId, masterHeight, masterWidth, processedHeight, "
      "processedWidth, hasAdjustments, latitude, longitude, exifLatitude, exifLongitude, showInLibrary, subType, "
      "extendedDescription, imageDate, imageTimeZoneOffsetSeconds, imageTimeZoneName) VALUES (?, ?, ?, ?, ?, ?, 2, "
      "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {DatabaseValue(s.uuid),
       DatabaseValue(s.orientation),
       text(s.name),
       DatabaseValue(s.isFavorite ? 1 : 0),
       DatabaseValue(s.isInTrash ? 1 : 0),
       DatabaseValue(s.isHidden ? 1 : 0),
       text(s.adjustmentUuid),
       real(s.lastModifiedDate),
       DatabaseValue(s.versionNumber),
       DatabaseValue(s.masterUuid),
       DatabaseValue(s.masterId),
       DatabaseValue(s.masterHeight),
       DatabaseValue(s.masterWidth),
       DatabaseValue(s.processedHeight),
       DatabaseValue(s.processedWidth),
       DatabaseValue(s.hasAdjustments ? 1 : 0),
       real(s.latitude),
       real(s.longitude),
       real(s.exifLatitude),
       real(s.exifLongitude),
       DatabaseValue(s.showInLibrary ? 1 : 0),
       text(s.subType),
       text(s.extendedDescription),
       real(s.imageDate),
       integer(s.imageTimeZoneOffsetSeconds),
       text(s.imageTimeZoneName)});
}

// Shortest way to a photo: a master and one version of it, with the remaining columns at the
// specs' defaults. For "M-LOG" and "2019/07/16/late.jpg" the master is named "late" and the
// version gets the uuid "V-M-LOG". The result is the version's id, not the master's, so it suits
// addAlbumVersion, tagVersion or a version note, but not a master note. No file is put under
// Masters.
std::int64_t LegacyPhotosFixture::addPhoto(const std::string& masterUuid, const std::string& imagePath,
                                           const std::optional<std::string>& title) {
  LegacyPhotosMasterSpec master;
  master.uuid = masterUuid;
  master.imagePath = imagePath;
  master.name = fs::path(imagePath).stem().string();
  const auto masterId = addMaster(master);
  LegacyPhotosVersionSpec version;
  version.uuid = "V-" + masterUuid;
  version.masterId = masterId;
  version.masterUuid = masterUuid;
  version.name = title;
  return addVersion(version);
}

// Returns the LiStringAtom id of a key, inserting the string on first use and answering from
// atoms_ afterwards. The note tables store this id in keyPath instead of the key's text. The cache
// keeps one id per key; with a second id for the same string, one object could hold two notes
// under what reads as the same key.
std::int64_t LegacyPhotosFixture::atom(const std::string& key) {
  if (const auto it = atoms_.find(key); it != atoms_.end()) return it->second;
  const auto id = insert("INSERT INTO LiStringAtom (string) VALUES (?)", {DatabaseValue(key)});
  atoms_[key] = id;
  return id;
}

// atom(key) is evaluated while the argument list is built, so a new key's own row is inserted
// before the note that refers to it. The same holds for the other note methods. The table's
// primary key is (attachedToId, keyPath), so one master can hold a given key once; a second plain
// INSERT with the same pair conflicts.
void LegacyPhotosFixture::addMasterStringNote(std::int64_t masterId, const std::string& key, const std::string& value) {
  insert("INSERT INTO RKMaster_stringNote (keyPath, value, attachedToId) VALUES (?, ?, ?)",
         {DatabaseValue(atom(key)), DatabaseValue(value), DatabaseValue(masterId)});
}
// Takes a master's id, as the string variant does. Integer and string notes live in separate
// tables, so the same key may appear once in each for one master.
void LegacyPhotosFixture::addMasterIntegerNote(std::int64_t masterId, const std::string& key, std::int64_t value) {
  insert("INSERT INTO RKMaster_integerNote (keyPath, value, attachedToId) VALUES (?, ?, ?)",
         {DatabaseValue(atom(key)), DatabaseValue(value), DatabaseValue(masterId)});
}
// Takes the version's model id, as addVersion or addPhoto returns it. Master and version ids are
// counted separately and can be equal, so a master's id passed here would attach the note to
// whichever version has that number.
void LegacyPhotosFixture::addVersionStringNote(std::int64_t versionId, const std::string& key,
                                               const std::string& value) {
  insert("INSERT INTO RKVersion_stringNote (keyPath, value, attachedToId) VALUES (?, ?, ?)",
         {DatabaseValue(atom(key)), DatabaseValue(value), DatabaseValue(versionId)});
}
void LegacyPhotosFixture::addVersionDecimalNote(std::int64_t versionId, const std::string& key, double value) {
  insert("INSERT INTO RKVersion_decimalNote (keyPath, value, attachedToId) VALUES (?, ?, ?)",
         {DatabaseValue(atom(key)), DatabaseValue(value), DatabaseValue(versionId)});
}
// The date is bound as a plain double with no conversion, so the caller supplies it in the unit
// and epoch the library stores.
void LegacyPhotosFixture::addVersionDateNote(std::int64_t versionId, const std::string& key, double value) {
  insert("INSERT INTO RKVersion_dateNote (keyPath, value, attachedToId) VALUES (?, ?, ?)",
         {DatabaseValue(atom(key)), DatabaseValue(value), DatabaseValue(versionId)});
}
// Stores the bytes as a blob under the "mediaProperties" atom. Unlike the other notes this uses
// INSERT OR REPLACE, so a second call for the same master replaces the first blob instead of
// conflicting on the primary key. The bytes are not parsed, so a test may also pass a malformed
// property list.
void LegacyPhotosFixture::setMediaProperties(std::int64_t masterId, const std::vector<std::uint8_t>& bytes) {
  insert("INSERT OR REPLACE INTO RKMaster_dataNote (keyPath, value, attachedToId) VALUES (?, ?, ?)",
         {DatabaseValue(atom("mediaProperties")), DatabaseValue(core::db::Blob(bytes.begin(), bytes.end())),
          DatabaseValue(masterId)});
}

// Masters refer to a group by its uuid through importGroupUuid, so the returned id is rarely
// needed. The name is stored as given and is not derived from importDate.
std::int64_t LegacyPhotosFixture::addImportGroup(const std::string& uuid, const std::string& name, double importDate,
                                                 bool synthesized) {
  return insert(
      "INSERT INTO RKImportGroup (uuid, name, importDate, isSynthesized) VALUES (?, ?, ?, ?)",
      {DatabaseValue(uuid), DatabaseValue(name), DatabaseValue(importDate), DatabaseValue(synthesized ? 1 : 0)});
}

// Inserts an album with no members; addAlbumVersion adds those by id. The sort columns stay NULL
// until sortAlbum sets them. isInTrash and isHidden are literal zeros, so a trashed or hidden
// album needs an exec() afterwards.
std::int64_t LegacyPhotosFixture::addAlbum(const std::string& uuid, const std::string& name, std::int64_t albumType,
                                           std::int64_t albumSubclass, bool isMagic,
                                           const std::optional<std::string>& folderUuid) {
  return insert(
      "INSERT INTO RKAlbum (uuid, albumType, albumSubclass, name, folderUuid, isInTrash, isHidden, isMagic, "
      "recentUserChangeDate) VALUES (?, ?, ?, ?, ?, 0, 0, ?, 590000000)",
      {DatabaseValue(uuid), DatabaseValue(albumType), DatabaseValue(albumSubclass), DatabaseValue(name),
       text(folderUuid), DatabaseValue(isMagic ? 1 : 0)});
}

// Inserts a folder and gives it a path built from its parent's. The parent must already exist:
// paths are computed once, here, and are not updated when a parent is added or moved later.
std::int64_t LegacyPhotosFixture::addFolder(const std::string& uuid, const std::string& name,
                                            const std::optional<std::string>& parentFolderUuid, bool isMagic,
                                            bool isInTrash) {
  // folderPath is the chain of model ids from the library's folder down ("1/2/7/").
  std::string parentPath;
  // Without a parent, or when the uuid matches no row or the row has no path, parentPath stays
  // empty and the new folder's path starts with its own id. The parent's uuid is still stored as
  // given, even if no such folder exists.
  if (parentFolderUuid) {
    if (const auto row =
            db_->fetchOne("SELECT folderPath FROM RKFolder WHERE uuid = ?", {DatabaseValue(*parentFolderUuid)}))
      parentPath = row->get<std::string>("folderPath").value_or("");
  }
  const auto id = insert(
      "INSERT INTO RKFolder (uuid, folderType, name, parentFolderUuid, createDate, isExpanded, isHidden, isFavorite, "
      "isInTrash, isMagic, sortAscending, sortKeyPath) VALUES (?, 1, ?, ?, 580000000, 0, 0, 0, ?, ?, 1, "
      "'custom.default')",
      {DatabaseValue(uuid), DatabaseValue(name), text(parentFolderUuid), DatabaseValue(isInTrash ? 1 : 0),
       DatabaseValue(isMagic ? 1 : 0)});
  // The path ends in the folder's own id, which SQLite assigns during the insert, hence the second
  // statement. A folder with id 7 under the path "1/2/" gets "1/2/7/"; the trailing slash lets a
  // child append its id directly.
  db_->execute("UPDATE RKFolder SET folderPath = ? WHERE modelId = ?",
               {DatabaseValue(parentPath + std::to_string(id) + "/"), DatabaseValue(id)});
  return id;
}

// Both parameters are plain 64-bit ids, so the compiler cannot catch a swap. The album comes first
// here, although the column list names the version first.
void LegacyPhotosFixture::addAlbumVersion(std::int64_t albumId, std::int64_t versionId) {
  insert("INSERT INTO RKAlbumVersion (versionId, albumId) VALUES (?, ?)",
         {DatabaseValue(versionId), DatabaseValue(albumId)});
}

// Marks the album as custom sortable and records the order of its versions. The album is found by
// uuid, not by the id addAlbum returns, and the versions are uuids too. Positions start at 1:
// {"V-2", "V-1"} gives V-2 the number 1 and V-1 the number 2. Membership is separate, so the
// versions still need addAlbumVersion. An empty list sets the flags but adds no order rows, and a
// second call adds rows to the earlier ones, counting from 1 again.
void LegacyPhotosFixture::sortAlbum(const std::string& albumUuid, const std::optional<std::string>& sortKeyPath,
                                    const std::vector<std::string>& versionUuids) {
  db_->execute("UPDATE RKAlbum SET sortKeyPath = ?, sortAscending = 1, customSortAvailable = 1 WHERE uuid = ?",
               {text(sortKeyPath), DatabaseValue(albumUuid)});
  std::int64_t order = 0;
  for (const auto& version : versionUuids)
    insert("INSERT INTO RKCustomSortOrder (containerUuid, objectUuid, orderNumber) VALUES (?, ?, ?)",
           {DatabaseValue(albumUuid), DatabaseValue(version), DatabaseValue(++order)});
}

// searchName is a plain copy of name, with no folding of case or accents.
std::int64_t LegacyPhotosFixture::addKeyword(const std::string& uuid, const std::string& name) {
  return insert("INSERT INTO RKKeyword (uuid, name, searchName, hasChildren) VALUES (?, ?, ?, 0)",
                {DatabaseValue(uuid), DatabaseValue(name), DatabaseValue(name)});
}

void LegacyPhotosFixture::tagVersion(std::int64_t versionId, std::int64_t keywordId) {
  insert("INSERT INTO RKKeywordForVersion (versionId, keywordId) VALUES (?, ?)",
         {DatabaseValue(versionId), DatabaseValue(keywordId)});
}

// faceCount is always written as 1 and is not updated by addFace, so a test that depends on the
// count has to set it with exec().
std::int64_t LegacyPhotosFixture::addPerson(const std::string& uuid, const std::string& name) {
  return insert("INSERT INTO RKPerson (uuid, name, faceCount, displayName) VALUES (?, ?, 1, ?)",
                {DatabaseValue(uuid), DatabaseValue(name), DatabaseValue(name)});
}

// The face sits at the centre of the image with size 0.2, and its imageModelId is the version's
// id, not the master's. personUuid stays NULL, so the person can be found through personId alone.
void LegacyPhotosFixture::addFace(std::int64_t versionId, std::int64_t personId, const std::string& uuid) {
  insert(
      "INSERT INTO RKFace (uuid, isInTrash, personId, imageModelId, centerX, centerY, size) "
      "VALUES (?, 0, ?, ?, 0.5, 0.5, 0.2)",
      {DatabaseValue(uuid), DatabaseValue(personId), DatabaseValue(versionId)});
}

// The uuid is derived from the name ("Photo Disk" becomes "VOL-Photo Disk"), so volumes need
// distinct names to have distinct uuids. The label equals the name. Masters refer to the volume by
// the returned id.
std::int64_t LegacyPhotosFixture::addVolume(const std::string& name) {
  return insert("INSERT INTO RKVolume (uuid, name, label, isOffline) VALUES (?, ?, ?, 0)",
                {DatabaseValue("VOL-" + name), DatabaseValue(name), DatabaseValue(name)});
}

// The row is tied to a file by its fingerprint, not by an id. Type 1 and size 100 are the same for
// each resource, so just the fingerprint and the on-disk flag vary.
void LegacyPhotosFixture::addCloudResource(const std::string& fingerprint, bool isOnDisk) {
  insert("INSERT INTO RKCloudResource (fingerprint, type, fileSize, isOnDisk) VALUES (?, 1, 100, ?)",
         {DatabaseValue(fingerprint), DatabaseValue(isOnDisk ? 1 : 0)});
}

// Leaves versionId, data and the format columns NULL. A null fingerprint or originator is stored
// as NULL, so tests can tell an absent value from an empty one.
void LegacyPhotosFixture::addAdjustmentData(const std::string& uuid, const std::optional<std::string>& fingerprint,
                                            const std::optional<std::string>& originator) {
  insert("INSERT INTO RKAdjustmentData (uuid, fingerprint, originator) VALUES (?, ?, ?)",
         {DatabaseValue(uuid), text(fingerprint), text(originator)});
}

// imagePath must be relative and the same as in the master's row. Joining an absolute path would
// discard the library's prefix and write outside it. Parent directories are created as needed, and
// an existing file is overwritten. Binary mode keeps the bytes as they are on platforms that
// translate line endings.
void LegacyPhotosFixture::writeMasterFile(const std::string& imagePath, const std::string& bytes) {
  const auto path = fs::path(library_) / "Masters" / imagePath;
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Splits the library's content in two: what was written before this call is in photos.db, and what
// follows stays in the write-ahead log beside it. The order matters. WAL mode comes first, then
// automatic checkpoints go off, and the TRUNCATE checkpoint moves everything so far into the main
// file and empties the log.
void LegacyPhotosFixture::keepLaterWritesInLog() {
  db_->execute("PRAGMA journal_mode=WAL");
  db_->execute("PRAGMA wal_autocheckpoint=0");
  db_->execute("PRAGMA wal_checkpoint(TRUNCATE)");
  // SQLite normally checkpoints and deletes the log when the last connection closes, which would
  // undo the split in close(). The setting belongs to this connection, so another writable
  // connection that closes last can still fold the log in. The null pointer means the resulting
  // value is not read back.
  sqlite3_db_config(db_->handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

// May be called repeatedly: once db_ is empty it does nothing, so the destructor can follow an
// explicit close. Add no rows after it, because they would use the empty optional. Writing files
// and asking for paths still work.
void LegacyPhotosFixture::close() {
  if (db_) db_->close();
  db_.reset();
}

// Wraps the body in a property list whose root is a dictionary and returns its UTF-8 bytes without
// a terminating zero. The body goes in verbatim, so it must consist of key and value elements,
// with characters such as "&" already escaped.
std::vector<std::uint8_t> legacyPhotosMediaProperties(const std::string& xmlDictionaryBody) {
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n" +
      xmlDictionaryBody + "\n</dict>\n</plist>\n";
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Writes "Trip.photoslibrary" below the folder and returns its path. Tests can depend on the
// uuids, names and counts set here, so prefer an optional block like withImportedNames to changing
// what is already there.
std::string writeTripLegacyPhotosLibrary(const std::string& folder, bool withImportedNames) {
  constexpr double kJuly5 = kTripLibraryImageDate;
  LegacyPhotosFixture f(folder, "Trip");
  // Two ordinary groups and one marked synthesized. No master below refers to "SYNTH", so it is an
  // import without photos.
  f.addImportGroup("IMPORT-1", "2019-07-14 @ 11:00:00 PM", kJuly5 + 100);
  f.addImportGroup("IMPORT-2", "2019-07-15 @ 12:30:00 AM", kJuly5 + 200);
  f.addImportGroup("SYNTH", "2019-07-13 @ 09:00:00 AM", kJuly5 - 300, true);

  LegacyPhotosMasterSpec raw;
  raw.uuid = "M-RAW";
  raw.imagePath = "2019/07/14/20190714-210000/IMG_0001.CR2";
  raw.name = "IMG_0001";
  raw.uti = "com.canon.cr2-raw-image";
  raw.isTrulyRaw = true;
  // The raw file and its JPEG point at each other by uuid. This one names "M-JPG" before that row
  // exists, which works because the schema has no foreign keys.
  raw.alternateMasterUuid = "M-JPG";
  raw.importGroupUuid = "IMPORT-1";
  raw.orientation = 6;
  // Small files as a camera writes them: stored wide, turned a quarter by their orientation.
  raw.width = 60;
  // Stored 60 by 40 with orientation 6, a quarter turn, the picture shows as 40 by 60.
  raw.height = 40;
  const auto rawId = f.addMaster(raw);
  // Copying keeps the name, import group, orientation and size equal for the pair. The fields that
  // differ must be reset, above all alternateMasterUuid, which would otherwise make the JPEG its
  // own alternate.
  LegacyPhotosMasterSpec jpg = raw;
  jpg.uuid = "M-JPG";
  jpg.imagePath = "2019/07/14/20190714-210000/IMG_0001.JPG";
  jpg.uti = "public.jpeg";
  jpg.isTrulyRaw = false;
  jpg.alternateMasterUuid = "M-RAW";
  const auto jpgId = f.addMaster(jpg);
  const auto image = tremoline::testing::datedJpeg(std::nullopt, 6, 60, 40);
  // The raw file is a JPEG-bodied stand-in: our readers take its size and orientation all the same.
  f.writeMasterFile(raw.imagePath, std::string(image.begin(), image.end()));
  // The JPEG holds the camera's values the library's media properties record of it.
  tremoline::testing::CameraExif camera;
  camera.make = "Canon";
  camera.model = "Canon EOS R";
  camera.shutterDivisor = 250;
  camera.iso = 400;
  camera.flash = 25;
  camera.orientation = 6;
  const auto jpeg = tremoline::testing::cameraJpeg(camera, 60, 40);
  f.writeMasterFile(jpg.imagePath, std::string(jpeg.begin(), jpeg.end()));

  LegacyPhotosVersionSpec v;
  v.uuid = "V-1";
  v.masterId = jpgId;
  v.masterUuid = "M-JPG";
  v.name = "Lake at dusk";
  v.isFavorite = true;
  v.latitude = 47.5;
  v.longitude = -122.25;
  v.exifLatitude = 47.5;
  v.orientation = 6;
  v.masterWidth = 60;
  v.masterHeight = 40;
  v.extendedDescription = "Evening at the lake";
  // Taken at 02:13:20 on the east coast: the version keeps the instant and the zone.
  v.imageDate = kJuly5;
  // -14400 seconds is four hours west, in line with "GMT-0400": 02:13:20 local time is 06:13:20
  // GMT.
  v.imageTimeZoneOffsetSeconds = -14400;
  v.imageTimeZoneName = "GMT-0400";
  const auto v1 = f.addVersion(v);
  f.addVersionStringNote(v1, "iptcCaptionAbstract", "Evening at the lake");
  f.addVersionStringNote(v1, "By-line", "Anna");
  // A second version of the same JPEG master. As a copy it shares the date, zone, place and
  // description of V-1, but it is hidden, adjusted, not a favourite and has no title. The notes,
  // the album and the keyword are tied to V-1's id and do not carry over.
  LegacyPhotosVersionSpec copy = v;
  copy.uuid = "V-2";
  copy.versionNumber = 2;
  copy.isHidden = true;
  copy.isFavorite = false;
  copy.hasAdjustments = true;
  copy.name = std::nullopt;
  f.addVersion(copy);
  LegacyPhotosVersionSpec rawVersion;
  rawVersion.uuid = "V-RAW";
  rawVersion.masterId = rawId;
  rawVersion.masterUuid = "M-RAW";
  rawVersion.subType = "RAWST";
  // Photos records a version of a turned file with the file's orientation, as it shows it.
  rawVersion.orientation = 6;
  rawVersion.masterWidth = 60;
  rawVersion.masterHeight = 40;
  f.addVersion(rawVersion);
  f.setMediaProperties(
      jpgId, tests::legacyPhotosMediaProperties("<key>PixelWidth</key><integer>60</integer>"
                                                "<key>PixelHeight</key><integer>40</integer>"
                                                "<key>{TIFF}</key><dict><key>Make</key><string>Canon</string>"
                                                "<key>Model</key><string>Canon EOS R</string>"
                                                "<key>Copyright</key><string>Anna 2019</string></dict>"
                                                "<key>{Exif}</key><dict><key>Flash</key><integer>25</integer>"
                                                "<key>ColorSpace</key><integer>3</integer>"
                                                "<key>ISOSpeedRatings</key><array><integer>400</integer></array>"
                                                "<key>ExposureTime</key><real>0.004</real></dict>"));

  const auto volume = f.addVolume("Photo Disk");
  LegacyPhotosMasterSpec referenced;
  referenced.uuid = "M-REF";
  referenced.imagePath = "Pictures/Trip/日本/IMG_0042.jpg";
  // Referenced masters keep their files outside the library: the path is relative to the volume,
  // and no file is written for it here. The folder name in Japanese characters tests paths beyond
  // ASCII.
  referenced.fileIsReference = true;
  referenced.volumeId = volume;
  referenced.importGroupUuid = "IMPORT-2";
  const auto refId = f.addMaster(referenced);
  LegacyPhotosVersionSpec refVersion;
  refVersion.uuid = "V-REF";
  refVersion.masterId = refId;
  refVersion.masterUuid = "M-REF";
  f.addVersion(refVersion);

  LegacyPhotosMasterSpec video;
  video.uuid = "M-MOV";
  video.imagePath = "2019/07/15/clip.mov";
  video.name = "clip";
  video.uti = "com.apple.quicktime-movie";
  video.duration = 12.5;
  video.width = 1920;
  video.height = 1080;
  video.orientation = 6;
  video.importGroupUuid = "IMPORT-2";
  const auto videoId = f.addMaster(video);
  // The content is not a real movie, so size and duration have to come from the database rows.
  f.writeMasterFile(video.imagePath, "movie bytes");
  LegacyPhotosVersionSpec videoVersion;
  videoVersion.uuid = "V-MOV";
  videoVersion.masterId = videoId;
  videoVersion.masterUuid = "M-MOV";
  videoVersion.name = "Ferry to the island";
  videoVersion.isFavorite = true;
  videoVersion.masterWidth = 1920;
  videoVersion.masterHeight = 1080;
  // The master's 1920 by 1080 appear swapped as the processed size, since orientation 6 turns the
  // picture a quarter.
  videoVersion.processedWidth = 1080;
  videoVersion.processedHeight = 1920;
  videoVersion.orientation = 6;
  const auto videoVersionId = f.addVersion(videoVersion);
  f.addVersionStringNote(videoVersionId, "iptcCaptionAbstract", "Crossing at noon");
  // A referenced video on the named volume, its folder name decomposed as a Mac writes it.
  LegacyPhotosMasterSpec referencedVideo;
  referencedVideo.uuid = "M-MP4";
  // "e" followed by U+0301 shows as "é" but differs byte for byte from the single character
  // U+00E9, so a plain string comparison of the two forms fails.
  referencedVideo.imagePath = "Movies/Cafe\u0301/boat.mp4";
  referencedVideo.name = "boat";
  referencedVideo.uti = "public.mpeg-4";
  referencedVideo.duration = 3.25;
  referencedVideo.fileIsReference = true;
  referencedVideo.volumeId = volume;
  referencedVideo.width = 1280;
  referencedVideo.height = 720;
  const auto referencedVideoId = f.addMaster(referencedVideo);
  LegacyPhotosVersionSpec referencedVideoVersion;
  referencedVideoVersion.uuid = "V-MP4";
  referencedVideoVersion.masterId = referencedVideoId;
  referencedVideoVersion.masterUuid = "M-MP4";
  referencedVideoVersion.masterWidth = 1280;
  referencedVideoVersion.masterHeight = 720;
  referencedVideoVersion.processedWidth = 1280;
  referencedVideoVersion.processedHeight = 720;
  f.addVersion(referencedVideoVersion);

  LegacyPhotosMasterSpec trashed;
  trashed.uuid = "M-TRASH";
  trashed.imagePath = "2019/07/15/gone.jpg";
  // Master and version carry separate trash flags, and both are set. No file is written for this
  // photo.
  trashed.isInTrash = true;
  const auto trashId = f.addMaster(trashed);
  LegacyPhotosVersionSpec trashedVersion;
  trashedVersion.uuid = "V-TRASH";
  trashedVersion.masterId = trashId;
  trashedVersion.masterUuid = "M-TRASH";
  trashedVersion.isInTrash = true;
  f.addVersion(trashedVersion);

  const auto album = f.addAlbum("ALBUM-1", "Best of");
  f.addAlbumVersion(album, v1);
  // A built-in album, flagged magic and given no members, next to the user's album that holds V-1.
  f.addAlbum("MAGIC", "All Photos", 1, 3, true);
  f.tagVersion(v1, f.addKeyword("KW-1", "lake"));
  f.tagVersion(videoVersionId, f.addKeyword("KW-2", "ferry"));
  // The inner call runs first and supplies the person's id. The persons added after this one have
  // no face rows.
  f.addFace(v1, f.addPerson("P-1", "Anna"), "FACE-1");
  f.addPerson("P-2", "Björn");
  f.addPerson("P-UNNAMED", "");

  if (withImportedNames) {
    // Imported as "wedding.jpg", its file kept under another name beside one of the same name.
    LegacyPhotosMasterSpec renamed;
    renamed.uuid = "M-WEDDING";
    // The stored file name, "wedding_1.jpeg", differs from originalFileName in both stem and
    // extension, so a test can tell which of the two was used.
    renamed.imagePath = "2019/07/16/20190716-120000/wedding_1.jpeg";
    renamed.name = "wedding";
    renamed.originalFileName = "wedding.jpg";
    renamed.width = 60;
    renamed.height = 40;
    // Eleven days after the shared date, 950400 seconds later, so the photo does not fall on the
    // same day as the others dated kJuly5.
    renamed.imageDate = kJuly5 + 11 * 86400;
    const auto renamedId = f.addMaster(renamed);
    LegacyPhotosVersionSpec renamedVersion;
    renamedVersion.uuid = "V-WEDDING";
    renamedVersion.masterId = renamedId;
    renamedVersion.masterUuid = renamed.uuid;
    renamedVersion.name = "wedding";
    renamedVersion.masterWidth = renamedVersion.processedWidth = 60;
    renamedVersion.masterHeight = renamedVersion.processedHeight = 40;
    f.addVersion(renamedVersion);
    const auto bytes = tremoline::testing::datedJpeg(std::nullopt, 1, 60, 40);
    f.writeMasterFile(renamed.imagePath, std::string(bytes.begin(), bytes.end()));
  }

  // Everything above is now in photos.db, and the "M-LOG" photo added next is in the log alone. A
  // reader that opens or copies the main file without its log finds one photo fewer. Rows meant
  // for the main file belong before this line.
  f.keepLaterWritesInLog();
  f.addPhoto("M-LOG", "2019/07/16/late.jpg", std::string("Written last"));
  f.close();
  return f.libraryPath();
}

}  // namespace tremoline::tests
