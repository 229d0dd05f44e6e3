#include "support/kit/lightroom/lightroom_fixture.h"

namespace tremoline::tests {

namespace {

constexpr const char* kSchema = R"SQL(
CREATE TABLE Adobe_variablesTable (id_local INTEGER PRIMARY KEY, id_global UNIQUE NOT NULL, name, type, value NOT NULL DEFAULT '');
CREATE TABLE Adobe_images (
    id_local INTEGER PRIMARY KEY, id_global UNIQUE NOT NULL, aspectRatioCache NOT NULL DEFAULT -1,
    bitDepth NOT NULL DEFAULT 0, captureTime, colorChannels NOT NULL DEFAULT 0, colorLabels NOT NULL DEFAULT '',
    colorMode NOT NULL DEFAULT -1, copyCreationTime NOT NULL DEFAULT -63113817600, copyName, copyReason,
    developSettingsIDCache, fileFormat NOT NULL DEFAULT 'unset', fileHeight, fileWidth, hasMissingSidecars INTEGER,
    masterImage INTEGER, orientation, originalCaptureTime, originalRootEntity INTEGER, panningDistanceH,
    panningDistanceV, pick NOT NULL DEFAULT 0, positionInFolder NOT NULL DEFAULT 'z', propertiesCache,
    pyramidIDCache, rating, rootFile INTEGER NOT NULL DEFAULT 0, sidecarStatus, touchCount NOT NULL DEFAULT 0,
    touchTime NOT NULL DEFAULT 0);
CREATE TABLE Adobe_imageDevelopSettings (
    id_local INTEGER PRIMARY KEY, allowFastRender INTEGER, beforeSettingsIDCache, croppedHeight, croppedWidth,
    digest, fileHeight, fileWidth, grayscale INTEGER, hasBigData INTEGER NOT NULL DEFAULT 0,
    hasDevelopAdjustments INTEGER, hasDevelopAdjustmentsEx, historySettingsID, image INTEGER, processVersion,
    profileCorrections, removeChromaticAberration, settingsID, snapshotID, text, validatedForVersion, whiteBalance);
CREATE TABLE Adobe_AdditionalMetadata (
    id_local INTEGER PRIMARY KEY, id_global UNIQUE NOT NULL, additionalInfoSet INTEGER NOT NULL DEFAULT 0,
    embeddedXmp INTEGER NOT NULL DEFAULT 0, externalXmpIsDirty INTEGER NOT NULL DEFAULT 0, image INTEGER,
    incrementalWhiteBalance INTEGER NOT NULL DEFAULT 0, internalXmpDigest, isRawFile INTEGER NOT NULL DEFAULT 0,
    lastSynchronizedHash, lastSynchronizedTimestamp NOT NULL DEFAULT -63113817600, metadataPresetID,
    metadataVersion, monochrome INTEGER NOT NULL DEFAULT 0, xmp NOT NULL DEFAULT '');
CREATE TABLE AgLibraryFile (
    id_local INTEGER PRIMARY KEY, id_global UNIQUE NOT NULL, baseName NOT NULL DEFAULT '', errorMessage, errorTime,
    extension NOT NULL DEFAULT '', externalModTime, folder INTEGER NOT NULL DEFAULT 0, idx_filename NOT NULL DEFAULT '',
    importHash, lc_idx_filename NOT NULL DEFAULT '', lc_idx_filenameExtension NOT NULL DEFAULT '', md5, modTime,
    originalFilename NOT NULL DEFAULT '', sidecarExtensions);
CREATE TABLE AgLibraryFolder (id_local INTEGER PRIMARY KEY, id_global UNIQUE NOT NULL, parentId INTEGER,
    pathFromRoot NOT NULL DEFAULT '', rootFolder INTEGER NOT NULL DEFAULT 0, visibility INTEGER);
CREATE TABLE AgLibraryRootFolder (id_local INTEGER PRIMARY KEY, id_global UNIQUE NOT NULL,
    absolutePath UNIQUE NOT NULL DEFAULT '', name NOT NULL DEFAULT '', relativePathFromCatalog);
CREATE TABLE AgLibraryImport (id_local INTEGER PRIMARY KEY, imageCount, importDate NOT NULL DEFAULT '', name);
CREATE TABLE AgLibraryImportImage (id_local INTEGER PRIMARY KEY, image INTEGER NOT NULL DEFAULT 0,
    import INTEGER NOT NULL DEFAULT 0);
CREATE TABLE AgLibraryKeyword (id_local INTEGER PRIMARY KEY, id_global UNIQUE NOT NULL, dateCreated NOT NULL DEFAULT '',
    genealogy NOT NULL DEFAULT '', imageCountCache DEFAULT -1, includeOnExport INTEGER NOT NULL DEFAULT 1,
    includeParents INTEGER NOT NULL DEFAULT 1, includeSynonyms INTEGER NOT NULL DEFAULT 1, keywordType, lastApplied,
    lc_name, name, parent INTEGER);
CREATE TABLE AgLibraryKeywordSynonym (id_local INTEGER PRIMARY KEY, keyword INTEGER NOT NULL DEFAULT 0, lc_name,
    name);
CREATE TABLE AgLibraryKeywordImage (id_local INTEGER PRIMARY KEY, image INTEGER NOT NULL DEFAULT 0,
    tag INTEGER NOT NULL DEFAULT 0);
CREATE TABLE AgLibraryCollection (id_local INTEGER PRIMARY KEY, creationId NOT NULL DEFAULT '',
    genealogy NOT NULL DEFAULT '', imageCount, name NOT NULL DEFAULT '', parent INTEGER, systemOnly NOT NULL DEFAULT '');
CREATE TABLE AgLibraryCollectionImage (id_local INTEGER PRIMARY KEY, collection INTEGER NOT NULL DEFAULT 0,
    image INTEGER NOT NULL DEFAULT 0, pick NOT NULL DEFAULT 0, positionInCollection);
CREATE TABLE AgLibraryCollectionLabel (id_local INTEGER PRIMARY KEY, id_global UNIQUE NOT NULL,
    collection INTEGER NOT NULL DEFAULT 0, label, labelData, labelGenerics, labelType NOT NULL DEFAULT '');
CREATE TABLE AgLibraryCollectionContent (id_local INTEGER PRIMARY KEY, collection INTEGER NOT NULL DEFAULT 0,
    content, owningModule);
CREATE TABLE AgLibraryPublishedCollection (id_local INTEGER PRIMARY KEY, creationId NOT NULL DEFAULT '',
    genealogy NOT NULL DEFAULT '', imageCount, isDefaultCollection, name NOT NULL DEFAULT '', parent INTEGER,
    publishedUrl, remoteCollectionId, systemOnly NOT NULL DEFAULT '');
CREATE TABLE AgLibraryPublishedCollectionImage (id_local INTEGER PRIMARY KEY, collection INTEGER NOT NULL DEFAULT 0,
    image INTEGER NOT NULL DEFAULT 0, pick NOT NULL DEFAULT 0, positionInCollection);
CREATE TABLE AgLibraryCollectionImageChangeCounter(collectionImage PRIMARY KEY, collection NOT NULL, image NOT NULL,
    changeCounter DEFAULT 0);
CREATE TABLE AgLibraryFolderStack (id_local INTEGER PRIMARY KEY, id_global UNIQUE NOT NULL,
    collapsed INTEGER NOT NULL DEFAULT 0, text NOT NULL DEFAULT '');
CREATE TABLE AgLibraryFolderStackImage (id_local INTEGER PRIMARY KEY, collapsed INTEGER NOT NULL DEFAULT 0,
    image INTEGER NOT NULL DEFAULT 0, position NOT NULL DEFAULT '', stack INTEGER NOT NULL DEFAULT 0);
CREATE TABLE AgLibraryCollectionStack (id_local INTEGER PRIMARY KEY, id_global UNIQUE NOT NULL,
    collapsed INTEGER NOT NULL DEFAULT 0, collection INTEGER NOT NULL DEFAULT 0, text NOT NULL DEFAULT '');
CREATE TABLE AgLibraryCollectionStackImage (id_local INTEGER PRIMARY KEY, collapsed INTEGER NOT NULL DEFAULT 0,
    collection INTEGER NOT NULL DEFAULT 0, image INTEGER NOT NULL DEFAULT 0, position NOT NULL DEFAULT '',
    stack INTEGER NOT NULL DEFAULT 0);
CREATE TABLE AgLibraryIPTC (id_local INTEGER PRIMARY KEY, caption, copyright, image INTEGER NOT NULL DEFAULT 0);
CREATE TABLE AgHarvestedIptcMetadata (id_local INTEGER PRIMARY KEY, image INTEGER, cityRef INTEGER,
    copyrightState INTEGER, countryRef INTEGER, creatorRef INTEGER, isoCountryCodeRef INTEGER,
    jobIdentifierRef INTEGER, locationDataOrigination NOT NULL DEFAULT 'unset',
    locationGPSSequence NOT NULL DEFAULT -1, locationRef INTEGER, stateRef INTEGER);
CREATE TABLE AgHarvestedExifMetadata (id_local INTEGER PRIMARY KEY, image INTEGER, aperture, cameraModelRef INTEGER,
    cameraSNRef INTEGER, dateDay, dateMonth, dateYear, flashFired INTEGER, focalLength, gpsLatitude, gpsLongitude,
    gpsSequence NOT NULL DEFAULT 0, hasGPS INTEGER, isoSpeedRating, lensRef INTEGER, shutterSpeed);
CREATE TABLE AgVideoInfo (id_local INTEGER PRIMARY KEY, duration, frame_rate, has_audio INTEGER NOT NULL DEFAULT 1,
    has_video INTEGER NOT NULL DEFAULT 1, image INTEGER NOT NULL DEFAULT 0,
    poster_frame NOT NULL DEFAULT '0000000000000000/0000000000000001',
    poster_frame_set_by_user INTEGER NOT NULL DEFAULT 0,
    trim_end NOT NULL DEFAULT '0000000000000000/0000000000000001',
    trim_start NOT NULL DEFAULT '0000000000000000/0000000000000001');
CREATE TABLE AgLibraryImageOzAssetIds(image NOT NULL, ozCatalogId NOT NULL, ozAssetId DEFAULT "pending",
    ownedByCatalog DEFAULT 'Y');
CREATE TABLE AgInternedExifLens (id_local INTEGER PRIMARY KEY, searchIndex, value);
CREATE TABLE AgInternedExifCameraSN (id_local INTEGER PRIMARY KEY, searchIndex, value);
CREATE TABLE AgInternedExifCameraModel (id_local INTEGER PRIMARY KEY, searchIndex, value);
CREATE TABLE AgInternedIptcCity (id_local INTEGER PRIMARY KEY, searchIndex, value);
CREATE TABLE AgInternedIptcCountry (id_local INTEGER PRIMARY KEY, searchIndex, value);
CREATE TABLE AgInternedIptcIsoCountryCode (id_local INTEGER PRIMARY KEY, searchIndex, value);
CREATE TABLE AgInternedIptcCreator (id_local INTEGER PRIMARY KEY, searchIndex, value);
CREATE TABLE AgInternedIptcState (id_local INTEGER PRIMARY KEY, searchIndex, value);
CREATE TABLE AgInternedIptcJobIdentifier (id_local INTEGER PRIMARY KEY, searchIndex, value);
CREATE TABLE AgInternedIptcLocation (id_local INTEGER PRIMARY KEY, searchIndex, value);
CREATE INDEX index_Adobe_AdditionalMetadata_imageAndStatus ON Adobe_AdditionalMetadata( image, externalXmpIsDirty );
CREATE INDEX index_AgLibraryKeywordImage_image ON AgLibraryKeywordImage( image );
CREATE INDEX index_Adobe_images_masterImage ON Adobe_images( masterImage );
CREATE INDEX index_AgLibraryCollectionImage_collection ON AgLibraryCollectionImage( collection );
CREATE INDEX index_AgLibraryIPTC_image ON AgLibraryIPTC( image );
CREATE UNIQUE INDEX index_AgLibraryImportImage_imageAndImport ON AgLibraryImportImage( image, import );
CREATE INDEX index_AgVideoInfo_image ON AgVideoInfo( image );
CREATE INDEX index_Adobe_imageDevelopSettings_image ON Adobe_imageDevelopSettings( image );
CREATE INDEX index_AgHarvestedExifMetadata_image ON AgHarvestedExifMetadata( image );
CREATE INDEX index_AgHarvestedIptcMetadata_image ON AgHarvestedIptcMetadata( image );
)SQL";

constexpr const char* kFaceSchema = R"SQL(
CREATE TABLE AgLibraryFace (id_local INTEGER PRIMARY KEY, bl_x, bl_y, br_x, br_y, cluster INTEGER, compatibleVersion,
    ignored INTEGER, image INTEGER NOT NULL DEFAULT 0, imageOrientation NOT NULL DEFAULT '', orientation,
    origination NOT NULL DEFAULT 0, propertiesCache, regionType NOT NULL DEFAULT 0, skipSuggestion INTEGER,
    tl_x NOT NULL DEFAULT '', tl_y NOT NULL DEFAULT '', touchCount NOT NULL DEFAULT 0,
    touchTime NOT NULL DEFAULT -63113817600, tr_x, tr_y, version);
CREATE TABLE AgLibraryKeywordFace (id_local INTEGER PRIMARY KEY, face INTEGER NOT NULL DEFAULT 0, keyFace INTEGER,
    rankOrder, tag INTEGER NOT NULL DEFAULT 0, userPick INTEGER, userReject INTEGER);
)SQL";

core::db::Configuration writable() {
  core::db::Configuration configuration;
  configuration.foreignKeysEnabled = false;
  return configuration;
}

}  // namespace

LightroomFixture::LightroomFixture(const std::string& path, bool withFaces) : db_(path, writable()) {
  db_.execute(kSchema);
  if (withFaces) db_.execute(kFaceSchema);
  db_.execute("INSERT INTO AgLibraryKeyword (id_local, id_global, name, lc_name) VALUES (1, 'ROOT-KW', NULL, NULL)");
  setVariable("Adobe_DBVersion", std::string("1100000"));
}

void LightroomFixture::setVariable(const std::string& name, const core::db::DatabaseValue& value) {
  db_.execute("DELETE FROM Adobe_variablesTable WHERE name = ?", {name});
  db_.execute("INSERT INTO Adobe_variablesTable (id_global, name, type, value) VALUES (?, ?, '', ?)",
              {"VAR-" + name, name, value});
}

std::int64_t LightroomFixture::addRootFolder(const std::string& absolutePath, const std::string& name,
                                             const std::optional<std::string>& relativePathFromCatalog) {
  db_.execute(
      "INSERT INTO AgLibraryRootFolder (id_global, absolutePath, name, relativePathFromCatalog) VALUES (?, ?, ?, ?)",
      {"RF-" + absolutePath, absolutePath, name, relativePathFromCatalog});
  return db_.lastInsertedRowId();
}

std::int64_t LightroomFixture::addFolder(std::int64_t rootFolder, const std::string& pathFromRoot) {
  db_.execute("INSERT INTO AgLibraryFolder (id_global, pathFromRoot, rootFolder) VALUES (?, ?, ?)",
              {"FO-" + std::to_string(rootFolder) + "-" + pathFromRoot, pathFromRoot, rootFolder});
  return db_.lastInsertedRowId();
}

std::int64_t LightroomFixture::addFile(std::int64_t folder, const std::string& baseName, const std::string& extension) {
  db_.execute(
      "INSERT INTO AgLibraryFile (id_global, baseName, extension, folder, originalFilename) VALUES (?, ?, ?, ?, ?)",
      {"FILE-" + std::to_string(folder) + "-" + baseName + "." + extension, baseName, extension, folder,
       baseName + "." + extension});
  return db_.lastInsertedRowId();
}

std::int64_t LightroomFixture::addImage(const LightroomImageRow& s) {
  db_.execute(
      "INSERT INTO Adobe_images (id_global, rootFile, fileFormat, fileWidth, fileHeight, orientation, captureTime, "
      "masterImage, copyName, pick, colorLabels, rating, touchTime, copyCreationTime, touchCount) VALUES "
      "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {s.uuid, s.rootFile, s.fileFormat, s.fileWidth, s.fileHeight, s.orientation, s.captureTime, s.masterImage,
       s.copyName, s.pick, s.colorLabels, s.rating, s.touchTime, s.copyCreationTime, s.touchCount});
  return db_.lastInsertedRowId();
}

std::int64_t LightroomFixture::addMaster(const std::string& uuid, std::int64_t folder, const std::string& baseName,
                                         LightroomImageRow imageFields) {
  const auto extension = imageFields.fileFormat == "RAW" ? std::string("CR2") : std::string("jpg");
  imageFields.uuid = uuid;
  imageFields.rootFile = addFile(folder, baseName, extension);
  return addImage(imageFields);
}

void LightroomFixture::addDevelopSettings(std::int64_t image, const std::optional<std::string>& text,
                                          std::optional<double> croppedWidth, std::optional<double> croppedHeight,
                                          const std::optional<std::string>& digest) {
  db_.execute(
      "INSERT INTO Adobe_imageDevelopSettings (image, text, croppedWidth, croppedHeight, digest) VALUES (?, ?, ?, ?, "
      "?)",
      {image, text, croppedWidth, croppedHeight, digest});
}

void LightroomFixture::addAdditionalMetadata(std::int64_t image, bool isRawFile) {
  db_.execute("INSERT INTO Adobe_AdditionalMetadata (id_global, image, isRawFile, xmp) VALUES (?, ?, ?, ?)",
              {"AM-" + std::to_string(image), image, isRawFile ? 1 : 0, std::string("<x:xmpmeta/>")});
}

void LightroomFixture::addIptc(std::int64_t image, const std::optional<std::string>& caption,
                               const std::optional<std::string>& copyright) {
  db_.execute("INSERT INTO AgLibraryIPTC (image, caption, copyright) VALUES (?, ?, ?)", {image, caption, copyright});
}

std::int64_t LightroomFixture::addImport(const std::optional<std::string>& name, const std::string& importDate) {
  db_.execute("INSERT INTO AgLibraryImport (name, importDate) VALUES (?, ?)", {name, importDate});
  return db_.lastInsertedRowId();
}

void LightroomFixture::addImportImage(std::int64_t image, std::int64_t import) {
  db_.execute("INSERT INTO AgLibraryImportImage (image, import) VALUES (?, ?)", {image, import});
}

std::int64_t LightroomFixture::addKeyword(const std::string& uuid, const std::optional<std::string>& name,
                                          std::optional<std::int64_t> parent,
                                          const std::optional<std::string>& keywordType) {
  std::optional<std::string> lower;
  if (name) {
    lower = *name;
    for (auto& c : *lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  db_.execute("INSERT INTO AgLibraryKeyword (id_global, name, lc_name, parent, keywordType) VALUES (?, ?, ?, ?, ?)",
              {uuid, name, lower, parent.value_or(1), keywordType});
  return db_.lastInsertedRowId();
}

void LightroomFixture::tagImage(std::int64_t image, std::int64_t keyword) {
  db_.execute("INSERT INTO AgLibraryKeywordImage (image, tag) VALUES (?, ?)", {image, keyword});
}

std::int64_t LightroomFixture::addFace(std::int64_t image, double tlx, double tly, double trx, double try_, double blx,
                                       double bly, double brx, double bry, const std::string& imageOrientation) {
  db_.execute(
      "INSERT INTO AgLibraryFace (image, tl_x, tl_y, tr_x, tr_y, bl_x, bl_y, br_x, br_y, imageOrientation) VALUES "
      "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {image, tlx, tly, trx, try_, blx, bly, brx, bry, imageOrientation});
  return db_.lastInsertedRowId();
}

void LightroomFixture::linkFace(std::int64_t face, std::int64_t keyword, std::optional<std::int64_t> userPick) {
  db_.execute("INSERT INTO AgLibraryKeywordFace (face, tag, userPick) VALUES (?, ?, ?)", {face, keyword, userPick});
}

std::int64_t LightroomFixture::addCollection(const std::string& name, const std::string& creationId,
                                             std::optional<std::int64_t> parent, std::int64_t systemOnly) {
  db_.execute("INSERT INTO AgLibraryCollection (name, creationId, parent, systemOnly) VALUES (?, ?, ?, ?)",
              {name, creationId, parent, systemOnly});
  return db_.lastInsertedRowId();
}

void LightroomFixture::addCollectionImage(std::int64_t collection, std::int64_t image) {
  db_.execute("INSERT INTO AgLibraryCollectionImage (collection, image) VALUES (?, ?)", {collection, image});
}

void LightroomFixture::addCollectionImage(std::int64_t collection, std::int64_t image, double position) {
  db_.execute("INSERT INTO AgLibraryCollectionImage (collection, image, positionInCollection) VALUES (?, ?, ?)",
              {collection, image, position});
}

std::int64_t LightroomFixture::addPublishedCollection(const std::string& name, const std::string& creationId,
                                                      std::optional<std::int64_t> parent) {
  db_.execute("INSERT INTO AgLibraryPublishedCollection (name, creationId, parent, systemOnly) VALUES (?, ?, ?, 0)",
              {name, creationId, parent});
  return db_.lastInsertedRowId();
}

void LightroomFixture::addPublishedCollectionImage(std::int64_t collection, std::int64_t image) {
  db_.execute("INSERT INTO AgLibraryPublishedCollectionImage (collection, image) VALUES (?, ?)", {collection, image});
}

void LightroomFixture::addCollectionLabel(std::int64_t collection, const std::string& label,
                                          const std::string& labelType) {
  db_.execute("INSERT INTO AgLibraryCollectionLabel (id_global, collection, label, labelType) VALUES (?, ?, ?, ?)",
              {"LABEL-" + std::to_string(collection) + "-" + label, collection, label, labelType});
}

void LightroomFixture::addKeywordSynonym(std::int64_t keyword, const std::string& name) {
  db_.execute("INSERT INTO AgLibraryKeywordSynonym (keyword, lc_name, name) VALUES (?, lower(?), ?)",
              {keyword, name, name});
}

void LightroomFixture::setKeywordExport(std::int64_t keyword, bool includeOnExport, bool includeParents,
                                        bool includeSynonyms) {
  db_.execute(
      "UPDATE AgLibraryKeyword SET includeOnExport = ?, includeParents = ?, includeSynonyms = ? WHERE id_local = ?",
      {includeOnExport ? 1 : 0, includeParents ? 1 : 0, includeSynonyms ? 1 : 0, keyword});
}

void LightroomFixture::addSmartCollectionContent(std::int64_t collection, const std::string& content) {
  db_.execute(
      "INSERT INTO AgLibraryCollectionContent (collection, content, owningModule) VALUES (?, ?, "
      "'ag.library.smart_collection')",
      {collection, content});
}

std::int64_t LightroomFixture::addFolderStack(const std::string& uuid, bool collapsed, const std::string& text) {
  db_.execute("INSERT INTO AgLibraryFolderStack (id_global, collapsed, text) VALUES (?, ?, ?)",
              {uuid, collapsed ? 1 : 0, text});
  return db_.lastInsertedRowId();
}

void LightroomFixture::addFolderStackImage(std::int64_t stack, std::int64_t image, const std::string& position) {
  db_.execute("INSERT INTO AgLibraryFolderStackImage (stack, image, position) VALUES (?, ?, ?)",
              {stack, image, position});
}

std::int64_t LightroomFixture::addCollectionStack(const std::string& uuid, std::int64_t collection, bool collapsed) {
  db_.execute("INSERT INTO AgLibraryCollectionStack (id_global, collection, collapsed) VALUES (?, ?, ?)",
              {uuid, collection, collapsed ? 1 : 0});
  return db_.lastInsertedRowId();
}

void LightroomFixture::addCollectionStackImage(std::int64_t stack, std::int64_t collection, std::int64_t image,
                                               const std::string& position) {
  db_.execute("INSERT INTO AgLibraryCollectionStackImage (stack, collection, image, position) VALUES (?, ?, ?, ?)",
              {stack, collection, image, position});
}

void LightroomFixture::addVideoInfo(std::int64_t image, double duration) {
  db_.execute("INSERT INTO AgVideoInfo (image, duration) VALUES (?, ?)", {image, duration});
}

void LightroomFixture::addDevelopSnapshot(std::int64_t image, const std::optional<std::string>& name,
                                          const std::string& text) {
  db_.execute(
      "CREATE TABLE IF NOT EXISTS Adobe_libraryImageDevelopSnapshot (id_local INTEGER PRIMARY KEY, "
      "id_global UNIQUE NOT NULL, digest, hasBigData INTEGER NOT NULL DEFAULT 0, hasDevelopAdjustments, "
      "image INTEGER, locked, name, snapshotID, text)");
  const auto next =
      db_.fetchValue<std::int64_t>("SELECT count(*) + 1 FROM Adobe_libraryImageDevelopSnapshot").value_or(1);
  db_.execute(
      "INSERT INTO Adobe_libraryImageDevelopSnapshot (id_global, hasDevelopAdjustments, image, locked, name, "
      "snapshotID, text) VALUES (?, 1, ?, 0, ?, ?, ?)",
      {"SNAP-" + std::to_string(image) + "-" + std::to_string(next), image,
       name ? core::db::DatabaseValue(*name) : core::db::DatabaseValue(), "ID-" + std::to_string(next), text});
}

std::string LightroomFixture::developText(const std::string& body) {
  return "s = { LensProfileEnable = 0,\nLensProfileSetup = \"LensDefaults\",\n" + body + (body.empty() ? "" : ",\n") +
         "ProcessVersion = \"11.0\" }";
}

}  // namespace tremoline::tests
