#include "support/kit/lightroom/lightroom_full_catalog.h"

#include <cstdio>
#include <fstream>

#include "support/image_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/kit/lightroom/lightroom_previews_fixture.h"

namespace tremoline::kit::testing {

namespace fs = std::filesystem;

namespace {

const std::string kTokyo = "\u6771\u4eac \u591c";
// "Café" decomposed, as a Mac volume stores it.
const std::string kCafe = "Cafe\u0301";

std::int64_t interned(tests::LightroomFixture& f, const std::string& table, const std::string& value) {
  f.db().execute("INSERT INTO " + table + " (searchIndex, value) VALUES (?, ?)", {value, value});
  return f.db().lastInsertedRowId();
}

std::string titlePacket(const std::string& title) {
  return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0-c000\"><rdf:RDF "
         "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" +
         title + "</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta>";
}

// The place of Ribeira.jpg with its height, how the camera chose its white balance, exposure and
// scene, and the date the photographer gave the scene (hours before the morning it was shot),
// as Lightroom keeps them in the image's XMP.
std::string placePacket() {
  return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0-c000\"><rdf:RDF "
         "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
         "xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\" photoshop:DateCreated=\"2019-06-23T01:30:00+01:00\" "
         "xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" exif:GPSLatitude=\"38,42.426N\" "
         "exif:GPSLongitude=\"9,8.736W\" exif:GPSAltitude=\"125/10\" exif:GPSAltitudeRef=\"0\" "
         "exif:WhiteBalance=\"1\" exif:ExposureMode=\"1\" exif:SceneCaptureType=\"1\"/></rdf:RDF>"
         "</x:xmpmeta>";
}

// The clip's headline, job, instructions and source and the height it was filmed at, kept in its
// XMP like a photo's.
std::string clipPacket() {
  return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0-c000\"><rdf:RDF "
         "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
         "xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\" xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" "
         "photoshop:Headline=\"Tram 28 climbing to Gra\u00e7a\" photoshop:TransmissionReference=\"RC-2019-0617\" "
         "photoshop:Instructions=\"Do not crop the tram number\" photoshop:Source=\"Rui Costa, own footage\" "
         "exif:GPSLatitude=\"38,42.798N\" "
         "exif:GPSLongitude=\"9,7.962W\" exif:GPSAltitude=\"86/1\" exif:GPSAltitudeRef=\"0\"/></rdf:RDF>"
         "</x:xmpmeta>";
}

}  // namespace

fs::path fullCatalogTokyoPhoto(const fs::path& folder) { return folder / "Pictures" / "2023" / (kTokyo + ".jpg"); }
fs::path fullCatalogThirdPhoto(const fs::path& folder) { return folder / "Pictures" / "2023" / "IMG_0003.jpg"; }
fs::path fullCatalogCafePhoto(const fs::path& folder) { return folder / "Trips" / "Lisboa" / (kCafe + ".jpg"); }
fs::path fullCatalogRibeiraPhoto(const fs::path& folder) { return folder / "Trips" / "Lisboa" / "Ribeira.jpg"; }
fs::path fullCatalogRawPhoto(const fs::path& folder) { return folder / "Pictures" / "2023" / "IMG_0010.CR2"; }
fs::path fullCatalogUndatedPhoto(const fs::path& folder) { return folder / "Pictures" / "2023" / "scan.jpg"; }

std::string buildFullLightroomCatalog(const fs::path& folder, bool withPreviews) {
  // The files hold the camera's values, which the catalog harvested from them; every other value
  // below (dates, places, texts, marks) exists only in the catalog.
  tremoline::testing::CameraExif xt5;
  xt5.model = "X-T5";
  xt5.lens = "XF35mmF1.4 R";
  xt5.fNumber = 5.6;
  xt5.shutterDivisor = 250;
  xt5.focalLength = 35;
  xt5.iso = 400;
  xt5.flash = 1;
  tremoline::testing::writeBytes(fullCatalogTokyoPhoto(folder), tremoline::testing::cameraJpeg(xt5, 24, 16));
  tremoline::testing::writeBytes(fullCatalogThirdPhoto(folder),
                                 tremoline::testing::datedJpeg(std::nullopt, std::nullopt, 16, 24));
  tremoline::testing::CameraExif cafeCamera;
  cafeCamera.model = "X-T5";
  cafeCamera.fNumber = 2;
  cafeCamera.shutterDivisor = 64;
  cafeCamera.focalLength = 23;
  cafeCamera.iso = 200;
  cafeCamera.flash = 0;
  tremoline::testing::writeBytes(fullCatalogCafePhoto(folder), tremoline::testing::cameraJpeg(cafeCamera));
  std::ofstream(folder / "Trips" / "Lisboa" / "clip.mov") << "0123456789";
  tremoline::testing::CameraExif ribeiraLens;
  ribeiraLens.focalLength = 24;
  tremoline::testing::writeBytes(fullCatalogRibeiraPhoto(folder), tremoline::testing::cameraJpeg(ribeiraLens, 40, 30));
  tremoline::testing::writeBytes(fullCatalogUndatedPhoto(folder),
                                 tremoline::testing::datedJpeg(std::nullopt, std::nullopt, 12, 16));
  // The raw file of the pair is a stand-in: Lightroom knows it by the catalog, the JPEG beside it
  // by the file's sidecar extensions.
  tremoline::testing::writeBytes(fullCatalogRawPhoto(folder),
                                 tremoline::testing::datedJpeg(std::nullopt, std::nullopt, 30, 20));
  tremoline::testing::writeBytes(fs::path(fullCatalogRawPhoto(folder)).replace_extension(".JPG"),
                                 tremoline::testing::datedJpeg(std::nullopt, std::nullopt, 30, 20));

  const fs::path live = folder / "Building.lrcat";
  const fs::path catalogPath = folder / "Full.lrcat";
  // The photos Lightroom rendered: each image's local id.
  std::vector<std::int64_t> rendered;
  {
    tests::LightroomFixture f(live.string());
    f.db().execute("PRAGMA journal_mode=WAL");
    f.db().execute("PRAGMA wal_autocheckpoint=0");
    f.setVariable("Adobe_storeProviderID", std::string("FULL-CATALOG"));
    const auto windows = f.addRootFolder("C:/Users/anna/Pictures/", "Pictures", std::string("Pictures/"));
    const auto mac = f.addRootFolder("/Volumes/Photo Disk/Trips/", "Trips", std::string("Trips/"));
    const auto year = f.addFolder(windows, "2023/");
    const auto lisboa = f.addFolder(mac, "Lisboa/");

    tests::LightroomImageRow tokyo;
    tokyo.uuid = "W1";
    tokyo.rootFile = f.addFile(year, kTokyo, "jpg");
    tokyo.rating = 5;
    tokyo.pick = 1;
    tokyo.colorLabels = "Red";
    tokyo.orientation = std::string("BC");
    tokyo.fileWidth = 24;
    tokyo.fileHeight = 16;
    tokyo.captureTime = std::string("2023-12-02T18:45:31.27-05:00");
    // A copy name on the master, as other tools write one, beside the title of its XMP.
    tokyo.copyName = std::string("Shibuya scramble");
    const auto w1 = f.addImage(tokyo);
    tokyo.copyName.reset();

    tests::LightroomImageRow third;
    third.uuid = "W3";
    third.rootFile = f.addFile(year, "IMG_0003", "jpg");
    third.rating = 1;
    third.colorLabels = "Purple";
    third.orientation = std::string("DA");
    third.fileWidth = 16;
    third.fileHeight = 24;
    third.captureTime = std::string("2023-12-03T07:10:00");
    const auto w3 = f.addImage(third);

    tests::LightroomImageRow cafe;
    cafe.uuid = "M2";
    cafe.rootFile = f.addFile(lisboa, kCafe, "jpg");
    cafe.rating = 2;
    cafe.pick = -1;
    cafe.colorLabels = "Green";
    cafe.orientation = std::string("CD");
    cafe.fileWidth = 16;
    cafe.fileHeight = 12;
    cafe.captureTime = std::string("2019-06-22T14:05:31");
    const auto m2 = f.addImage(cafe);

    // A JPEG developed with Lightroom's relative white balance, detail, presence and colour
    // sliders and a centred crop turned by 2.5 degrees (not the straighten's automatic crop).
    tests::LightroomImageRow ribeira;
    ribeira.uuid = "M4";
    ribeira.rootFile = f.addFile(lisboa, "Ribeira", "jpg");
    ribeira.rating = 4;
    ribeira.fileWidth = 40;
    ribeira.fileHeight = 30;
    ribeira.captureTime = std::string("2019-06-23T09:12:45.5+01:00");
    const auto m4 = f.addImage(ribeira);

    // A RAW+JPEG pair: one image, its JPEG named by the file's sidecar extensions.
    tests::LightroomImageRow raw;
    raw.uuid = "W10";
    raw.rootFile = f.addFile(year, "IMG_0010", "CR2");
    f.db().execute("UPDATE AgLibraryFile SET sidecarExtensions = 'JPG' WHERE id_local = ?", {raw.rootFile});
    raw.fileFormat = "RAW";
    raw.rating = 3;
    raw.fileWidth = 30;
    raw.fileHeight = 20;
    raw.captureTime = std::string("2023-12-04T11:20:05-05:00");
    const auto w10 = f.addImage(raw);

    // A scan Lightroom knows no capture time of.
    tests::LightroomImageRow scan;
    scan.uuid = "W11";
    scan.rootFile = f.addFile(year, "scan", "jpg");
    scan.fileWidth = 12;
    scan.fileHeight = 16;
    scan.captureTime = std::nullopt;
    const auto w11 = f.addImage(scan);

    tests::LightroomImageRow copy = tokyo;
    copy.uuid = "W1-BW";
    copy.masterImage = w1;
    copy.copyName = "Black and white";
    copy.rating = 3;
    copy.pick = 0;
    copy.colorLabels = "Yellow";
    const auto bw = f.addImage(copy);
    rendered = {w1, w3, m2, m4, w10, w11, bw};

    tests::LightroomImageRow video;
    video.uuid = "VID";
    video.rootFile = f.addFile(lisboa, "clip", "mov");
    video.fileFormat = "VIDEO";
    video.fileWidth = 1920;
    video.fileHeight = 1080;
    video.captureTime = std::string("2019-06-22T15:00:00");
    video.colorLabels = "Blue";
    // Filmed upright: Lightroom records the turn beside the file, which holds none.
    video.orientation = std::string("BC");
    const auto clip = f.addImage(video);
    f.addVideoInfo(clip, 4.5);

    tests::LightroomImageRow clipCopy = video;
    clipCopy.uuid = "VID-CUT";
    clipCopy.masterImage = clip;
    clipCopy.copyName = std::string("Short cut");
    clipCopy.colorLabels = "Green";
    clipCopy.rating = 2;
    f.addVideoInfo(f.addImage(clipCopy), 4.5);

    // What the photos' own files do not hold.
    f.addIptc(w1, std::string("Shibuya crossing at night"), std::string("\u00a9 2023 Anna Sato"));
    f.addIptc(bw, std::string("Shibuya crossing at night"), std::string("\u00a9 2023 Anna Sato"));
    // A soft line break pasted from a word processor: a vertical tab.
    f.addIptc(m2, std::string("Bica funicular") + '\v' + "Elevador da Bica", std::nullopt);
    f.addIptc(clip, std::nullopt, std::string("\u00a9 2019 Rui Costa"));
    f.db().execute(
        "INSERT INTO AgHarvestedIptcMetadata (image, cityRef, countryRef, isoCountryCodeRef, locationRef, stateRef) "
        "VALUES (?, ?, ?, ?, ?, ?)",
        {clip, interned(f, "AgInternedIptcCity", "Lisboa"), interned(f, "AgInternedIptcCountry", "Portugal"),
         interned(f, "AgInternedIptcIsoCountryCode", "PRT"), interned(f, "AgInternedIptcLocation", "Gra\u00e7a"),
         interned(f, "AgInternedIptcState", "Lisboa")});
    f.db().execute(
        "INSERT INTO AgHarvestedExifMetadata (image, cameraModelRef, gpsLatitude, gpsLongitude, hasGPS) VALUES (?, ?, "
        "38.7133, -9.1327, 1)",
        {clip, interned(f, "AgInternedExifCameraModel", "DJI Osmo Pocket 3")});
    const auto clipXmp = clipPacket();
    f.db().execute("INSERT INTO Adobe_AdditionalMetadata (id_global, image, isRawFile, xmp) VALUES (?, ?, 0, ?)",
                   {std::string("AM-VID"), clip, core::db::Blob(clipXmp.begin(), clipXmp.end())});
    const auto title = titlePacket("Neon rain");
    f.db().execute("INSERT INTO Adobe_AdditionalMetadata (id_global, image, isRawFile, xmp) VALUES (?, ?, 0, ?)",
                   {std::string("AM-W1"), w1, core::db::Blob(title.begin(), title.end())});
    f.db().execute(
        "INSERT INTO AgHarvestedIptcMetadata (image, cityRef, countryRef, creatorRef, isoCountryCodeRef, locationRef, "
        "stateRef) VALUES (?, ?, ?, ?, ?, ?, ?)",
        {w1, interned(f, "AgInternedIptcCity", "Tokyo"), interned(f, "AgInternedIptcCountry", "Japan"),
         interned(f, "AgInternedIptcCreator", "Anna Sato"), interned(f, "AgInternedIptcIsoCountryCode", "JPN"),
         interned(f, "AgInternedIptcLocation", "Shibuya"), interned(f, "AgInternedIptcState", "Tokyo-to")});
    const auto camera = interned(f, "AgInternedExifCameraModel", "X-T5");
    const auto lens = interned(f, "AgInternedExifLens", "XF35mmF1.4 R");
    // Aperture and shutter as Lightroom harvests them: APEX values of f/5.6 and 1/250 s.
    f.db().execute(
        "INSERT INTO AgHarvestedExifMetadata (image, aperture, cameraModelRef, flashFired, focalLength, gpsLatitude, "
        "gpsLongitude, hasGPS, isoSpeedRating, lensRef, shutterSpeed) VALUES (?, 4.970854, ?, 1, 35, 35.6595, "
        "139.7005, 1, 400, ?, 7.965784)",
        {w1, camera, lens});
    // Lightroom harvests a virtual copy's file as it does its master's; this copy was placed by hand
    // a street away.
    f.db().execute(
        "INSERT INTO AgHarvestedExifMetadata (image, aperture, cameraModelRef, flashFired, focalLength, gpsLatitude, "
        "gpsLongitude, hasGPS, isoSpeedRating, lensRef, shutterSpeed) VALUES (?, 4.970854, ?, 1, 35, 35.6612, "
        "139.7010, 1, 400, ?, 7.965784)",
        {bw, camera, lens});
    f.db().execute(
        "INSERT INTO AgHarvestedExifMetadata (image, aperture, cameraModelRef, flashFired, focalLength, hasGPS, "
        "isoSpeedRating, shutterSpeed) VALUES (?, 2, ?, 0, 23, 0, 200, 6)",
        {m2, camera});
    // Lightroom harvests the place; its height is only in the image's XMP.
    f.db().execute(
        "INSERT INTO AgHarvestedExifMetadata (image, focalLength, gpsLatitude, gpsLongitude, hasGPS) VALUES (?, 24, "
        "38.7071, -9.1456, 1)",
        {m4});
    const auto place = placePacket();
    f.db().execute("INSERT INTO Adobe_AdditionalMetadata (id_global, image, isRawFile, xmp) VALUES (?, ?, 0, ?)",
                   {std::string("AM-M4"), m4, core::db::Blob(place.begin(), place.end())});

    f.addDevelopSettings(w1, tests::LightroomFixture::developText(
                                 "WhiteBalance = \"Custom\",\nTemperature = 5600,\nTint = 10,\nExposure2012 = 0.5,\n"
                                 "Contrast2012 = 12,\nHighlights2012 = -20,\nShadows2012 = 15,\n"
                                 "ToneCurveName2012 = \"Custom\",\nToneCurvePV2012 = { 0,\n0,\n64,\n56,\n192,\n200,\n"
                                 "255,\n255 },\nHasCrop = true,\nCropLeft = 0.05,\nCropTop = 0.1,\nCropRight = 0.9,\n"
                                 "CropBottom = 0.85,\nCropAngle = -3.5"));
    f.addDevelopSettings(bw, tests::LightroomFixture::developText(
                                 "ConvertToGrayscale = true,\nGrayMixerRed = 10,\nGrayMixerOrange = 25"));
    f.addDevelopSettings(
        m4,
        tests::LightroomFixture::developText(
            "WhiteBalance = \"Custom\",\nIncrementalTemperature = 41,\nIncrementalTint = 10,\nVibrance = 25,\n"
            "Saturation = -5,\nClarity2012 = 10,\nDehaze = 15,\nTexture = 20,\nSharpness = 60,\n"
            "SharpenRadius = 1.4,\nSharpenDetail = 30,\nSharpenEdgeMasking = 10,\nLuminanceSmoothing = 30,\n"
            "LuminanceNoiseReductionDetail = 50,\nLuminanceNoiseReductionContrast = 0,\n"
            "ColorNoiseReduction = 40,\nColorNoiseReductionDetail = 50,\nColorNoiseReductionSmoothness = 50,\n"
            "HueAdjustmentRed = 10,\nHueAdjustmentBlue = -15,\nSaturationAdjustmentBlue = -20,\n"
            "SaturationAdjustmentGreen = 12,\nLuminanceAdjustmentOrange = 15,\nHasCrop = true,\n"
            "CropLeft = 0.1,\nCropTop = 0.1,\nCropRight = 0.9,\nCropBottom = 0.9,\nCropAngle = 2.5"),
        32, 24);

    const auto places = f.addKeyword("KW-PLACES", "Places", std::nullopt);
    const auto japan = f.addKeyword("KW-JAPAN", "Japan", places);
    const auto tokyoKeyword = f.addKeyword("KW-TOKYO", "Tokyo", japan);
    f.addKeywordSynonym(tokyoKeyword, "Edo");
    const auto anna = f.addKeyword("KW-ANNA", "Anna", std::nullopt, std::string("person"));
    const auto secret = f.addKeyword("KW-SECRET", "Secret", std::nullopt);
    f.setKeywordExport(secret, false, true, true);
    f.addKeywordSynonym(secret, "Private");
    // Exported as "Tokyo" alone, without its synonym.
    f.setKeywordExport(tokyoKeyword, true, true, false);
    f.tagImage(w1, tokyoKeyword);
    f.tagImage(w1, anna);
    f.tagImage(w1, secret);
    f.tagImage(bw, tokyoKeyword);

    f.linkFace(f.addFace(w1, 0.25, 0.375, 0.5, 0.375, 0.25, 0.5, 0.5, 0.5, "BC"), anna, 1);
    f.addFace(w3, 0.1, 0.1, 0.3, 0.1, 0.1, 0.3, 0.3, 0.3, "DA");

    const auto journeys = f.addCollection("Journeys", "com.adobe.ag.library.group");
    const auto japanAlbum = f.addCollection("Japan", "com.adobe.ag.library.collection", journeys);
    f.addCollectionImage(japanAlbum, w1, 3.0);
    f.addCollectionImage(japanAlbum, bw, 2.0);
    f.addCollectionImage(japanAlbum, w3, 1.0);
    const auto picked = f.addCollection("Picked", "com.adobe.ag.library.smart_collection", journeys);
    f.addSmartCollectionContent(picked, "s = { { criteria = \"pick\", operation = \"==\", value = 1 } }");

    const auto stack = f.addFolderStack("STACK-1", false, "stack");
    f.addFolderStackImage(stack, m2, "1.0");
    f.addFolderStackImage(stack, w3, "2.0");

    const auto import = f.addImport(std::string("Trip"), "2023-12-05T10:00:00");
    for (const auto image : {w1, w3, m2, m4, w10, w11}) f.addImportImage(image, import);

    // Everything so far in the catalog file; what follows only in its log.
    f.db().execute("PRAGMA wal_checkpoint(TRUNCATE)");
    const auto harbour = f.addKeyword("KW-HARBOUR", "Harbour", places);
    f.setKeywordExport(harbour, true, false, true);
    f.tagImage(m2, harbour);
    f.tagImage(m2, f.addKeyword("KW-BAIXA", "Baixa, Chiado", places));
    const auto lisbon = f.addCollection("Lisbon", "com.adobe.ag.library.collection");
    f.addCollectionImage(lisbon, m2);

    fs::remove(catalogPath);
    fs::copy_file(live, catalogPath);
    fs::copy_file(fs::path(live.string() + "-wal"), fs::path(catalogPath.string() + "-wal"));
  }
  fs::remove(live);
  if (withPreviews) {
    // Lightroom's pyramid of each photo, its levels halving down from the standard preview.
    tests::LightroomPreviewsFixture previews(catalogPath.string());
    for (std::size_t i = 0; i < rendered.size(); ++i) {
      char uuid[40], digest[40];
      std::snprintf(uuid, sizeof uuid, "8F3A61F2-0C1D-4E5B-9A7F-%012zu", i + 1);
      std::snprintf(digest, sizeof digest, "d41d8cd98f00b204e980%012zx", i + 1);
      previews.addPyramidWithLevels(rendered[i], uuid, digest, {60, 120, 240});
      previews.writePyramidFile(
          uuid, digest,
          {tests::LightroomPreviewsFixture::jpeg(60, 40), tests::LightroomPreviewsFixture::jpeg(120, 80),
           tests::LightroomPreviewsFixture::jpeg(240, 160)});
    }
    previews.close();
  }
  return catalogPath.string();
}

std::vector<AllowedLoss> newLightroomCatalogAdditions() {
  return {
      {"albums", "", "the writer files its results into collections of its own", "album:Tremoline/", true},
      {"albums", "", "the writer's smart collections of migrated and missing previews", "smart:Migrated previews",
       true},
      {"albums", "", "the writer's smart collections of migrated and missing previews", "smart:Missing previews", true},
      {"albums", "", "the writer's smart collections of migrated and missing previews", "smart:With a preview", true},
      {"albums", "", "a new Lightroom catalog holds Lightroom's default smart collections", "smart:Smart Collections/",
       true},
      {"folders", "", "the collection sets of the writer's and Lightroom's own collections", "Tremoline", true},
      {"folders", "", "the collection sets of the writer's and Lightroom's own collections", "Smart Collections", true},
      {"keywords", "", "the writer's keywords of the preview collections", "Has a migrated preview", true},
      {"keywords", "", "the writer's keywords of the preview collections", "Migrated preview", true},
      {"keywords", "", "the writer's keywords of the preview collections", "Missing LR preview", true},
      {"keywords", "", "the writer's keywords of the preview collections", "Missing File System preview", true},
      {"masters", "resolvedBy", "the new catalog records its masters relative to itself, so they are found that way"},
      {"masters", "path", "the new catalog records each master where it was found on this machine"},
      {"volumes", "", "the masters were found on this machine's volume, which the new catalog records"},
      {"videos", "path", "the writer copies every video into the catalog's own video folder"},
      // The fixed entries of the writer's develop text hold Lightroom's own defaults.
      {"versions", "whiteBalance.*", "the writer's develop text holds Lightroom's As Shot white balance", "", true},
      // A source curve group without curves is written as a Custom curve without points; the reader
      // then takes the profile look's own curve, the last one in the text.
      {"versions", "curves.*", "the look's own tone curve is read where the source has no curve", "", true},
  };
}

std::vector<AllowedLoss> lightroomCatalogRecording() {
  auto own = newLightroomCatalogAdditions();
  const std::vector<AllowedLoss> more{
      // "Missing Aperture preview": named after the source's kind.
      {"keywords", "", "the writer's keywords of the preview collections", "Missing ", true},
      {"masters", "importUuid", "Lightroom makes its own import sessions"},
      {"imports", "", "Lightroom makes its own import sessions"},
      {"videos", "resolvedBy", "the new catalog records its videos relative to itself"},
      // Equivalences only where the source holds no value: a rating or caption that differs is a loss.
      {"versions", "rating", "Lightroom writes an absent rating as 0", "", true},
      {"videos", "rating", "Lightroom writes an absent rating as 0", "", true},
      {"versions", "caption", "an absent caption is the empty text in Lightroom's metadata container", "", true},
      {"people", "", "Lightroom keeps people as person keywords"},
      // Lightroom's master is its image: it is turned as the photo is shown, whatever the file says.
      {"masters", "orientation", "Lightroom keeps the photo's turn on its image, which is the master"},
      {"masters", "width", "Lightroom keeps the photo's turn on its image, which is the master"},
      {"masters", "height", "Lightroom keeps the photo's turn on its image, which is the master"},
  };
  own.insert(own.end(), more.begin(), more.end());
  return own;
}

std::vector<AllowedLoss> lightroomSetsUnpaired() {
  return {
      {"albums", "", "the writer files its results into collections of its own", "", true},
      {"folders", "", "the collection sets of the writer's and Lightroom's own collections", "", true},
      {"albums", "parent", "the writer files top-level albums under its own \"All Albums\" set"},
      {"folders", "parent", "the writer files top-level folders under its own \"All Albums\" set"},
      {"folders", "kind", "Lightroom has no projects: a project that holds albums is a collection set"},
  };
}

}  // namespace tremoline::kit::testing
