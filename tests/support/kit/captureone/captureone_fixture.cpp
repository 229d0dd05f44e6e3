#include "support/kit/captureone/captureone_fixture.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/db/database.h"
#include "platform/resources/resources.h"
#include "support/image_fixtures.h"
#include "support/kit/folder_fixture.h"

namespace tremoline::testing {

namespace fs = std::filesystem;
using namespace kit::captureone_detail;

std::string captureOneSchemaSQL() {
  // The program's own resources, which an unprivileged run is handed as a readable copy.
  const fs::path path = platform::Resources::shared().require("schema", "sql", "templates/captureone");
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

CaptureOneFixture::CaptureOneFixture(const fs::path& folder, const std::string& name, std::int64_t dbVersion,
                                     bool session, std::string documentUUID, std::string author)
    : dbVersion_(dbVersion) {
  document_ = session ? folder / name : folder / (name + ".cocatalog");
  database_ = document_ / (name + (session ? ".cosessiondb" : ".cocatalogdb"));
  fs::create_directories(document_);
  fs::remove(database_);
  db_ = std::make_unique<core::db::Database>(database_.string());
  db_->execute(captureOneSchemaSQL());
  db_->execute("INSERT INTO ZVERSIONINFO (Z_ENT, Z_PK, ZAUTHOR, ZVERSION) VALUES (32, 1, ?, ?)", {author, dbVersion});
  db_->execute("INSERT INTO ZDOCUMENTCONTENT (Z_ENT, Z_PK, ZDOCUMENTUUID, ZDOCUMENTTYPE) VALUES (34, 1, ?, ?)",
               {documentUUID, session ? 0 : 1});
  // The frame every catalog has: the root project, the all-images collection, the two session roots.
  ZCOLLECTION root;
  root.Z_ENT = c1entity::project;
  root.Z_PK = 1;
  root.ZNAME = "root";
  root.ZCOLLECTIONINDEX = 0;
  root.insert(*db_);
  ZCOLLECTION all;
  all.Z_ENT = 40;
  all.Z_PK = 2;
  all.ZNAME = "All Images";
  all.ZCOLLECTIONINDEX = 1;
  all.insert(*db_);
  addCollection(c1entity::group, "Recent Imports", 1, 2);
  addCollection(c1entity::group, "Recent Captures", 1, 3);
}

CaptureOneFixture::~CaptureOneFixture() = default;

core::db::Database& CaptureOneFixture::db() { return *db_; }

void CaptureOneFixture::close() { db_.reset(); }

std::int64_t CaptureOneFixture::nextKey(const std::string& table) {
  return db_->fetchValue<std::int64_t>("SELECT max(Z_PK) FROM " + table).value_or(0) + 1;
}

std::int64_t CaptureOneFixture::addLocation(std::optional<std::string> macRoot, std::optional<std::string> relativePath,
                                            std::optional<bool> isRelative, std::optional<std::string> volume) {
  ZPATHLOCATION location;
  location.Z_ENT = c1entity::pathLocation;
  location.Z_PK = nextKey("ZPATHLOCATION");
  location.ZMACROOT = std::move(macRoot);
  location.ZRELATIVEPATH = std::move(relativePath);
  location.ZISRELATIVE = isRelative;
  location.ZVOLUME = std::move(volume);
  location.insert(*db_);
  return *location.Z_PK;
}

std::int64_t CaptureOneFixture::addImage(const C1Image& recipe) {
  ZIMAGE image;
  image.Z_ENT = c1entity::image;
  image.Z_PK = nextKey("ZIMAGE");
  image.ZIMAGEUUID = recipe.uuid.value_or("IMAGE-" + std::to_string(*image.Z_PK));
  image.ZDISPLAYNAME = fs::path(recipe.fileName).stem().string();
  image.ZIMAGELOCATION = recipe.location;
  image.ZIMAGEFILENAME = recipe.fileName;
  image.ZISTRASHED = recipe.trashed;
  image.ZWIDTH = recipe.width;
  image.ZHEIGHT = recipe.height;
  image.ZEXP_FORMAT = recipe.format;
  image.ZEXP_DATE = recipe.captureDate;
  image.ZIMPORTDATE = recipe.importDate;
  image.ZFILE_SIZE = recipe.fileSize;
  image.ZCAMERA_MAKE = recipe.cameraMake;
  image.ZCAMERA_MODEL = recipe.cameraModel;
  image.ZCAMERA_LENS = recipe.lens;
  image.ZEXP_APERTURE = recipe.aperture;
  image.ZEXP_SHUTTERSPEED = recipe.shutterSpeed;
  image.ZEXP_FOCALLENGTH = recipe.focalLength;
  image.ZISO = recipe.iso;
  image.ZEXP_EXPOSURECOMPENSATION = recipe.exposureCompensation;
  image.ZGPSLATITUDE = recipe.latitude;
  image.ZGPSLONGITUDE = recipe.longitude;
  image.ZGPSALTITUDE = recipe.altitude;
  if (recipe.format && *recipe.format != "MOVIE") image.ZEXP_COLORSPACE = "--";
  image.insert(*db_);
  return *image.Z_PK;
}

std::int64_t CaptureOneFixture::addVariant(std::int64_t imagePK, const C1Variant& recipe) {
  ZVARIANT variant;
  variant.Z_ENT = c1entity::variant;
  variant.Z_PK = nextKey("ZVARIANT");
  variant.ZINDEX = recipe.index;
  variant.ZVARIANTUUID = recipe.uuid;
  variant.ZIMAGE = imagePK;
  variant.ZISMODIFIED = true;
  variant.ZLASTMETADATAMODIFICATIONDATE = recipe.metadataModified;
  const auto addLayer = [&](std::int64_t entity, std::optional<double> rotation, bool withMetadata) {
    ZVARIANTLAYER layer;
    layer.Z_ENT = entity;
    layer.Z_PK = nextKey("ZVARIANTLAYER");
    layer.ZVARIANT = variant.Z_PK;
    layer.ZROTATION = rotation;
    layer.ZWHITEBALANCE = "1.000000;1.000000;1.000000";
    if (entity == c1entity::combinedLayer) {
      layer.ZEXPOSURE = recipe.exposure;
      layer.ZCONTRAST = recipe.contrast;
      layer.ZSATURATION = recipe.saturation;
      layer.ZGRADATIONCURVE = recipe.rgbCurve;
      layer.ZGRADATIONCURVERED = recipe.redCurve;
      layer.ZCROP = recipe.crop;
      layer.ZCROPOUTSIDEIMAGE = recipe.cropOutsideImage;
      layer.ZFLIP = recipe.flip;
    }
    if (withMetadata) {
      ZVARIANTMETADATA metadata;
      metadata.Z_ENT = c1entity::metadata;
      metadata.Z_PK = nextKey("ZVARIANTMETADATA");
      metadata.ZLAYER = layer.Z_PK;
      metadata.ZBASIC_RATING = recipe.rating;
      metadata.ZCOLOR_TAG_INDEX = recipe.colorTag;
      metadata.ZSTATUS_TITLE = recipe.title;
      metadata.ZCONTENT_DESCRIPTION = recipe.caption;
      metadata.ZCONTACT_CREATOR = recipe.creator;
      metadata.ZSTATUS_COPYRIGHTNOTICE = recipe.copyright;
      metadata.ZSTATUS_USAGETERMS = recipe.usageTerms;
      metadata.ZCONTENT_KEYWORDS = recipe.keywords;
      metadata.ZCONTENT_HEADLINE = recipe.headline;
      metadata.ZIMAGE_CITY = recipe.city;
      metadata.ZIMAGE_COUNTRY = recipe.country;
      metadata.ZCONTENT_CATEGORY = recipe.category;
      metadata.ZIMAGE_DATECREATED = recipe.dateCreated;
      metadata.ZSTATUS_SOURCE = recipe.source;
      metadata.ZSTATUS_PROVIDER = recipe.provider;
      metadata.insert(*db_);
      layer.ZMETADATA = metadata.Z_PK;
    }
    layer.insert(*db_);
    return layer.Z_PK;
  };
  variant.ZDEFAULTLAYER = addLayer(c1entity::defaultLayer, recipe.defaultRotation, true);
  if (recipe.combinedLayer)
    variant.ZCOMBINEDSETTINGS = addLayer(c1entity::combinedLayer, recipe.combinedRotation, true);
  if (recipe.localLayer) addLayer(c1entity::localLayer, std::nullopt, false);
  variant.insert(*db_);
  return variant.Z_PK;
}

std::int64_t CaptureOneFixture::addKeyword(const std::string& name, std::optional<std::int64_t> parent) {
  ZKEYWORD keyword;
  keyword.Z_ENT = c1entity::keyword;
  keyword.Z_PK = nextKey("ZKEYWORD");
  keyword.ZNAME = name;
  keyword.ZPARENT = parent;
  keyword.ZISEXPORTABLE = true;
  keyword.insert(*db_);
  return *keyword.Z_PK;
}

std::int64_t CaptureOneFixture::addCollection(std::int64_t entity, const std::string& name, std::int64_t parent,
                                              std::optional<std::int64_t> index, std::optional<double> created) {
  ZCOLLECTION collection;
  collection.Z_ENT = entity;
  collection.Z_PK = nextKey("ZCOLLECTION");
  collection.ZNAME = name;
  collection.ZPARENT = parent;
  collection.ZPROJECT = 1;
  collection.ZSORTORDER = "filename";
  collection.ZCOLLECTIONINDEX = index ? index : collection.Z_PK;
  collection.ZDATECREATED = created;
  collection.ZDATEMODIFIED = created;
  collection.insert(*db_);
  return *collection.Z_PK;
}

std::int64_t CaptureOneFixture::addSmartAlbum(const std::string& name, std::int64_t parent, const std::string& rule) {
  ZCOLLECTION collection;
  collection.Z_ENT = c1entity::smartAlbum;
  collection.Z_PK = nextKey("ZCOLLECTION");
  collection.ZNAME = name;
  collection.ZPARENT = parent;
  collection.ZPROJECT = 1;
  collection.ZSORTORDER = "filename";
  collection.ZCOLLECTIONINDEX = collection.Z_PK;
  collection.ZSMARTCRITERIA = rule;
  collection.insert(*db_);
  return *collection.Z_PK;
}

void CaptureOneFixture::addMember(std::int64_t collectionPK, std::int64_t imagePK, std::int64_t variantPK) {
  if (dbVersion_ < 1410) {
    // Old catalogs keep members as stacks of the collection.
    ZSTACK stack;
    stack.Z_ENT = c1entity::stack;
    stack.Z_PK = nextKey("ZSTACK");
    stack.ZCOLLECTION = collectionPK;
    stack.ZOUTLINE = "Expanded";
    stack.ZPICKEDIMAGE = imagePK;
    stack.insert(*db_);
    ZSTACKIMAGELINK link;
    link.Z_ENT = c1entity::stackImageLink;
    link.Z_PK = nextKey("ZSTACKIMAGELINK");
    link.ZINDEX = 127;
    link.ZIMAGE = imagePK;
    link.ZSTACK = stack.Z_PK;
    link.insert(*db_);
    return;
  }
  const bool imageListed =
      db_->fetchValue<std::int64_t>("SELECT count(*) FROM ZIMAGEINCOLLECTION WHERE ZCOLLECTION = ? AND ZIMAGE = ?",
                                    {collectionPK, imagePK})
          .value_or(0) > 0;
  if (!imageListed) {
    ZIMAGEINCOLLECTION member;
    member.Z_ENT = c1entity::imageInCollection;
    member.Z_PK = nextKey("ZIMAGEINCOLLECTION");
    member.ZCOLLECTION = collectionPK;
    member.ZIMAGE = imagePK;
    member.insert(*db_);
  }
  if (dbVersion_ >= 1600) {
    ZVARIANTINCOLLECTION member;
    member.Z_ENT = c1entity::variantInCollection;
    member.Z_PK = nextKey("ZVARIANTINCOLLECTION");
    member.ZCOLLECTION = collectionPK;
    member.ZVARIANT = variantPK;
    member.insert(*db_);
  }
}

std::int64_t CaptureOneFixture::addStack(std::int64_t folderCollectionPK, const std::vector<std::int64_t>& imagePKs,
                                         std::optional<std::optional<std::int64_t>> pickedImagePK) {
  ZSTACK stack;
  stack.Z_ENT = c1entity::stack;
  stack.Z_PK = nextKey("ZSTACK");
  stack.ZOUTLINE = "Expanded";
  stack.ZSORTORDER = "filename";
  stack.ZCOLLECTION = folderCollectionPK;
  if (pickedImagePK) {
    stack.ZPICKEDIMAGE = *pickedImagePK;
  } else if (!imagePKs.empty()) {
    stack.ZPICKEDIMAGE = imagePKs.front();
  }
  stack.insert(*db_);
  for (std::size_t i = 0; i < imagePKs.size(); ++i) {
    ZSTACKIMAGELINK link;
    link.Z_ENT = c1entity::stackImageLink;
    link.Z_PK = nextKey("ZSTACKIMAGELINK");
    link.ZINDEX = static_cast<std::int64_t>(127 * (i + 1));
    link.ZIMAGE = imagePKs[i];
    link.ZSTACK = stack.Z_PK;
    link.insert(*db_);
  }
  return *stack.Z_PK;
}

// ---- The golden catalog and session ------------------------------------------------------------

namespace {
// 2021-07-03 10:20:30 and 2021-07-04 18:05:00 on the photographer's clock, 2021-07-05 09:00:00 UTC.
constexpr double kJuly3 = 1625307630.0;
constexpr double kJuly4 = 1625421900.0;
constexpr double kImported = 1625475600.0;

// The one managed photo of a smart-album catalog: five stars, with the keyword text given.
void addFiveStarPhoto(CaptureOneFixture& f, const std::string& catalogName, const std::string& variantUuid,
                      const std::string& keywords) {
  const auto managed =
      f.addLocation("/Users/anna/Pictures/" + catalogName + ".cocatalog", "Originals/2021/07", true, std::nullopt);
  C1Image image;
  image.fileName = "IMG_0001.JPG";
  image.location = managed;
  image.captureDate = kJuly3;
  image.importDate = kImported;
  image.fileSize = 2048;
  C1Variant variant(variantUuid);
  variant.rating = 5;
  variant.keywords = keywords;
  f.addVariant(f.addImage(image), variant);
}

// Closes the fixture and writes the photo's file into the package.
fs::path closeWithFiveStarPhotoFile(CaptureOneFixture& f) {
  f.close();
  writeBytes(f.documentPath() / "Originals" / "2021" / "07" / "IMG_0001.JPG",
             datedJpeg("2021:07:03 10:20:30", std::nullopt));
  return f.documentPath();
}
}  // namespace

fs::path writeSmartAlbumsCaptureOneCatalog(const fs::path& folder) {
  CaptureOneFixture f(folder, "Smart", 1600);
  addFiveStarPhoto(f, "Smart", "5A1B2C3D-0001-4000-8000-000000000001", "\xE4\xBA\xAC\xE9\x83\xBD||0");
  f.addKeyword("\xE4\xBA\xAC\xE9\x83\xBD", std::nullopt);
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  const std::string rating =
      "<Condition Enabled=\"YES\"><Key>IB_S_CONTENT_RATING</Key><Operator>0</Operator><Criterion>5</Criterion>"
      "</Condition>";
  const std::string keyword =
      "<Condition Enabled=\"YES\"><Key>IB_S_CONTENT_KEYWORDS</Key><Operator>6</Operator><Criterion>"
      "\xE4\xBA\xAC\xE9\x83\xBD</Criterion></Condition>";
  const auto trips = f.addCollection(c1entity::group, "Trips", 1);
  f.addSmartAlbum("Five stars", trips, head + "<MatchOperator Kind=\"AND\">" + rating + "</MatchOperator>");
  f.addSmartAlbum("\xE4\xBA\xAC\xE9\x83\xBD", 1, head + "<MatchOperator Kind=\"AND\">" + keyword + "</MatchOperator>");
  f.addSmartAlbum("Any of two", 1, head + "<MatchOperator Kind=\"OR\">" + rating + keyword + "</MatchOperator>");
  return closeWithFiveStarPhotoFile(f);
}

fs::path writeRenamedKeywordsCaptureOneCatalog(const fs::path& folder) {
  CaptureOneFixture f(folder, "Renamed", 1600);
  addFiveStarPhoto(f, "Renamed", "5A1B2C3D-0001-4000-8000-000000000002", "Baixa, Chiado||0,<Draft>||1");
  f.addKeyword("Baixa, Chiado", std::nullopt);
  f.addKeyword("<Draft>", std::nullopt);
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><MatchOperator Kind=\"AND\">";
  const auto keyword = [](const std::string& criterion) {
    return "<Condition Enabled=\"YES\"><Key>IB_S_CONTENT_KEYWORDS</Key><Operator>6</Operator><Criterion>" + criterion +
           "</Criterion></Condition>";
  };
  f.addSmartAlbum("Lisbon", 1, head + keyword("Baixa, Chiado") + "</MatchOperator>");
  f.addSmartAlbum("Drafts", 1, head + keyword("&lt;Draft&gt;") + "</MatchOperator>");
  f.addSmartAlbum("Five stars", 1,
                  head +
                      "<Condition Enabled=\"YES\"><Key>IB_S_CONTENT_RATING</Key><Operator>0</Operator>"
                      "<Criterion>5</Criterion></Condition></MatchOperator>");
  return closeWithFiveStarPhotoFile(f);
}

fs::path writeGoldenCaptureOneCatalog(const fs::path& folder, std::int64_t dbVersion, bool writeFiles) {
  CaptureOneFixture f(folder, "Golden", dbVersion);
  const auto managed = f.addLocation("/Users/anna/Pictures/Golden.cocatalog", "Originals/2021/07", true, std::nullopt);
  const auto disk = f.addLocation("/Volumes/Fixture Disk", "/Photos/2021", false, "Fixture Disk");
  const auto startup = f.addLocation("/", "Users/anna/Pictures/\xE4\xBA\xAC\xE9\x83\xBD", false, "/");
  const auto windowsOnly = f.addLocation(std::nullopt, "Photos", false, "D");
  const auto escaping = f.addLocation("/Users/anna/Pictures/Golden.cocatalog", "../../..", true, std::nullopt);

  C1Image a;
  a.fileName = "IMG_0001.JPG";
  a.location = managed;
  a.captureDate = kJuly3;
  a.importDate = kImported;
  a.fileSize = 2048;
  a.cameraMake = "Canon";
  a.cameraModel = "Canon EOS R5";
  a.lens = "RF24-105mm F4 L IS USM";
  a.aperture = 4.0;
  a.shutterSpeed = 0.004;
  a.focalLength = 50.0;
  a.iso = 200;
  a.exposureCompensation = "-1/3";
  a.latitude = "48,51.396000N";
  a.longitude = "2,21.132000E";
  a.altitude = "35.000";
  const auto imageA = f.addImage(a);
  C1Variant a1("A1B2C3D4-0001-4000-8000-000000000001");
  a1.rating = 4;
  a1.colorTag = 1;
  a1.title = "Tour Eiffel";
  a1.caption = "Caf\xC3\xA9 au lait";
  a1.creator = "Anna Berg";
  a1.copyright = "\xC2\xA9 2021 Anna Berg";
  a1.usageTerms = "All rights reserved";
  // As Capture One writes it: each keyword after its parents, every entry numbered.
  a1.keywords = "Travel||0,Travel|France||1";
  a1.headline = "Paris";
  a1.city = "Paris";
  a1.country = "France";
  a1.dateCreated = "20210703";
  a1.exposure = 0.5;
  a1.contrast = 10;
  a1.rgbCurve = "0.000,0.000;1.000,1.000";
  a1.redCurve = "0.000,0.000;0.500,0.600;1.000,1.000";
  const auto variantA1 = f.addVariant(imageA, a1);
  C1Variant a2;
  a2.uuid = "A1B2C3D4-0001-4000-8000-000000000002";
  a2.index = 254;
  a2.rating = 2;
  a2.colorTag = 5;
  a2.title = "Tour Eiffel (crop)";
  a2.combinedRotation = 90.0;
  a2.localLayer = true;
  a2.crop = "8.000000;6.000000;12.000000;8.000000";
  a2.cropOutsideImage = false;
  a2.flip = 1;
  const auto variantA2 = f.addVariant(imageA, a2);

  C1Image b;
  b.fileName = "IMG_0002.CR3";
  b.location = disk;
  b.format = "RAW";
  b.width = 6000;
  b.height = 4000;
  b.captureDate = kJuly4;
  b.importDate = kImported;
  b.fileSize = 4096;
  b.cameraMake = "Canon";
  b.cameraModel = "Canon EOS R5";
  const auto imageB = f.addImage(b);
  C1Variant b1;
  b1.uuid = "B1B2C3D4-0002-4000-8000-000000000001";
  b1.defaultRotation = 90.0;
  b1.combinedRotation = 92.5;
  b1.rating = 5;
  // Orange and pink: Capture One's labels that few other catalogs have.
  b1.colorTag = 2;
  b1.keywords = "Animals||0,Animals|Dogs||1";
  b1.caption = "Rex";
  b1.source = "Own work";
  b1.provider = "Agence \xC3\x89t\xC3\xA9, Lyon";
  // A date created apart from the capture: the first day of the assignment, as agencies set it.
  b1.dateCreated = "20210701";
  const auto variantB1 = f.addVariant(imageB, b1);

  C1Image c;
  // A decomposed (NFD) name, as macOS file systems hand names over.
  c.fileName = "Ame\xCC\x81lie.jpg";
  c.location = startup;
  c.width = std::nullopt;
  c.height = std::nullopt;
  const auto imageC = f.addImage(c);
  C1Variant c1;
  c1.uuid = "C1B2C3D4-0003-4000-8000-000000000001";
  c1.title = "\xE9\x87\x91\xE9\x96\xA3\xE5\xAF\xBA";
  c1.colorTag = 6;
  const auto variantC1 = f.addVariant(imageC, c1);

  C1Image d;
  d.fileName = "trashed.jpg";
  d.location = managed;
  d.trashed = true;
  d.fileSize = 100;
  const auto imageD = f.addImage(d);
  C1Variant d1;
  d1.uuid = "D1B2C3D4-0004-4000-8000-000000000001";
  f.addVariant(imageD, d1);

  C1Image e;
  e.fileName = "windows.jpg";
  e.location = windowsOnly;
  f.addVariant(f.addImage(e), C1Variant{"E1B2C3D4-0005-4000-8000-000000000001"});

  C1Image g;
  g.fileName = "passwd";
  g.location = escaping;
  f.addVariant(f.addImage(g), C1Variant{"F1B2C3D4-0006-4000-8000-000000000001"});

  C1Image movie;
  movie.fileName = "CLIP_0001.MOV";
  movie.location = managed;
  movie.format = "MOVIE";
  movie.width = 1920;
  movie.height = 1080;
  movie.captureDate = kJuly4;
  movie.fileSize = 8192;
  const auto imageM = f.addImage(movie);
  C1Variant m1;
  m1.uuid = "M1B2C3D4-0007-4000-8000-000000000001";
  m1.rating = 3;
  m1.title = "Seine";
  m1.keywords = "Travel||0";
  const auto variantM1 = f.addVariant(imageM, m1);

  const auto travel = f.addKeyword("Travel", std::nullopt);
  f.addKeyword("France", travel);
  const auto animals = f.addKeyword("Animals", std::nullopt);
  f.addKeyword("Dogs", animals);

  const auto session = f.addCollection(c1entity::album, "2021-07-05 Import", 3, std::nullopt, kImported);
  f.addMember(session, imageA, variantA1);
  f.addMember(session, imageA, variantA2);
  f.addMember(session, imageB, variantB1);
  f.addMember(session, imageM, variantM1);
  const auto trips = f.addCollection(c1entity::group, "Trips", 1);
  const auto france = f.addCollection(c1entity::album, "France", trips);
  f.addMember(france, imageA, variantA1);
  f.addMember(france, imageA, variantA2);
  const auto portfolio = f.addCollection(c1entity::project, "Portfolio", 1);
  const auto best = f.addCollection(c1entity::album, "Best", portfolio);
  f.addMember(best, imageB, variantB1);
  const auto kyoto = f.addCollection(c1entity::album, "\xE4\xBA\xAC\xE9\x83\xBD", 1);
  f.addMember(kyoto, imageC, variantC1);
  f.close();

  if (writeFiles) {
    const auto originals = f.documentPath() / "Originals" / "2021" / "07";
    // The camera's values the catalog records of the image are the file's.
    CameraExif camera;
    camera.make = "Canon";
    camera.model = "Canon EOS R5";
    camera.lens = "RF24-105mm F4 L IS USM";
    camera.fNumber = 4;
    camera.shutterDivisor = 250;
    camera.focalLength = 50;
    camera.iso = 200;
    camera.dateTimeOriginal = "2021:07:03 10:20:30";
    writeBytes(originals / "IMG_0001.JPG", cameraJpeg(camera));
    writeBytes(originals / "CLIP_0001.MOV", std::vector<std::uint8_t>(64, 0));
    writeBytes(folder / "Fixture" / "Photos" / "2021" / "IMG_0002.CR3", datedJpeg("2021:07:04 18:05:00", 6));
    writeBytes(folder / "Kyoto" / "Ame\xCC\x81lie.jpg", datedJpeg(std::nullopt, std::nullopt));
  }
  return f.documentPath();
}

fs::path writeGoldenCaptureOneSession(const fs::path& folder, bool writeFiles) {
  CaptureOneFixture f(folder, "Shoot", 1600, true, "5E55104E-0000-4000-8000-00000000AB01");
  const auto capture = f.addLocation("/Users/anna/Shoots/Shoot", "Capture", true, std::nullopt);
  const auto selects = f.addLocation("/Users/anna/Shoots/Shoot", "Selects", true, std::nullopt);
  const auto elsewhere = f.addLocation("/Volumes/Archive", "/Old", false, "Archive");
  const auto trash = f.addLocation("/Users/anna/Shoots/Shoot", "Trash", true, std::nullopt);
  C1Image one;
  one.fileName = "SHOOT_001.JPG";
  one.location = capture;
  one.captureDate = kJuly3;
  const auto imageOne = f.addImage(one);
  C1Variant v1;
  v1.uuid = "5A000001-0000-4000-8000-000000000001";
  v1.rating = 3;
  v1.title = "First light";
  v1.keywords = "Portrait";
  const auto variantOne = f.addVariant(imageOne, v1);
  C1Image two;
  two.fileName = "SHOOT_002.JPG";
  two.location = selects;
  two.captureDate = kJuly4;
  const auto imageTwo = f.addImage(two);
  C1Variant v2;
  v2.uuid = "5A000002-0000-4000-8000-000000000001";
  v2.colorTag = 4;
  const auto variantTwo = f.addVariant(imageTwo, v2);
  C1Image far;
  far.fileName = "OLD.JPG";
  far.location = elsewhere;
  f.addVariant(f.addImage(far), C1Variant{"5A000003-0000-4000-8000-000000000001"});
  C1Image thrown;
  thrown.fileName = "THROWN.JPG";
  thrown.location = trash;
  f.addVariant(f.addImage(thrown), C1Variant{"5A000004-0000-4000-8000-000000000001"});
  f.addKeyword("Portrait", std::nullopt);
  const auto album = f.addCollection(c1entity::album, "Selects", 1);
  f.addMember(album, imageTwo, variantTwo);
  f.addMember(album, imageOne, variantOne);
  f.close();
  if (writeFiles) {
    writeBytes(f.documentPath() / "Capture" / "SHOOT_001.JPG", datedJpeg("2021:07:03 10:20:30", std::nullopt));
    writeBytes(f.documentPath() / "Selects" / "SHOOT_002.JPG", datedJpeg("2021:07:04 18:05:00", std::nullopt));
  }
  return f.documentPath();
}

fs::path writeUuidFormsCaptureOneCatalog(const fs::path& folder, std::size_t fillers) {
  CaptureOneFixture f(folder, "Uuids", 1600);
  const auto location = f.addLocation("/Volumes/Disk", "/Photos", false, "Disk");
  const auto a = f.addKeyword("A", std::nullopt);
  f.addKeyword("B", a);
  const auto image = [&](const std::string& name) {
    C1Image row;
    row.fileName = name;
    row.location = location;
    return f.addImage(row);
  };
  const auto variant = [&](std::int64_t imagePK, const std::string& uuid, std::int64_t index,
                           std::optional<std::string> keywords) {
    C1Variant row{uuid};
    row.index = index;
    row.title = uuid;
    row.keywords = std::move(keywords);
    row.exposure = 0.25;
    f.addVariant(imagePK, row);
  };
  const auto one = image("one.jpg");
  variant(one, "B2C3D4E5-0000-4000-8000-00000000000B", 127, "A|B");
  variant(one, "b2c3d4e5-0000-4000-8000-00000000000a", 254, "A");
  variant(one, "b2C3d4e5-0000-4000-8000-00000000000C", 381, std::nullopt);
  const auto two = image("two.jpg");
  variant(two, "{B2C3D4E5-0000-4000-8000-00000000000D}", 127, "A,A|B");
  variant(two, "short-7", 254, std::nullopt);
  f.db().execute("BEGIN");
  for (std::size_t n = 0; n < fillers; ++n) {
    std::string number = std::to_string(n);
    number.insert(0, 6 - std::min<std::size_t>(6, number.size()), '0');
    variant(image("f" + number + ".jpg"), "F-" + number, 127, "A");
  }
  f.db().execute("COMMIT");
  f.close();
  return f.documentPath();
}

}  // namespace tremoline::testing
