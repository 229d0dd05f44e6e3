/*
 * Builds one small catalog from top to bottom through a single fixture. Folders come first, then
 * images, then the rows that refer to those images by the ids the earlier calls returned: develop
 * settings, keywords, faces, collections, stacks and the import session. That chain of ids fixes
 * the order, so a block can move only as long as it stays below the ones whose ids it uses. All
 * uuids, dates and numbers are literals, which keeps the values written here the same from one
 * build to the next.
 */
#include "support/kit/lightroom/lightroom_golden_catalog.h"

#include <filesystem>

#include "support/kit/lightroom/lightroom_fixture.h"

namespace tremoline::tests {

void writeGoldenLightroomCatalog(const std::string& path) {
  // This has to come before the fixture opens the same path. A file that is not there is no error,
  // and a removal that fails is ignored rather than thrown.
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  LightroomFixture f(path);
  f.setVariable("Adobe_storeProviderID", std::string("GOLDEN-CATALOG-UUID"));
  f.setVariable("Adobe_DBVersion", std::string("1100000"));
  const auto disk = f.addRootFolder("/Volumes/Fixture Disk/Photos/", "Photos");
  // The path is relative to the root and ends in a slash; an empty path, as used for the second
  // volume, stands for the root folder itself.
  const auto trip = f.addFolder(disk, "2019/Trip/");
  // A volume whose name extends the first one: its files must not count for "Fixture Disk".
  const auto other = f.addFolder(f.addRootFolder("/Volumes/Fixture Disk 2/More/", "More"), "");

  // The row is taken by value, so the uuid and file id set here never reach the caller's struct.
  // That is why `jpg` can serve again below as the template for the virtual copies, and why those
  // must set their own file id.
  const auto image = [&](const std::string& uuid, std::int64_t folder, const std::string& base,
                         const std::string& extension, LightroomImageRow fields) {
    fields.uuid = uuid;
    fields.rootFile = f.addFile(folder, base, extension);
    return f.addImage(fields);
  };
  LightroomImageRow jpg;
  jpg.pick = -1;
  jpg.colorLabels = "Red";
  jpg.captureTime = std::string("2019-06-22T14:05:31");
  jpg.rating = 3;
  const auto mJpg = image("M-JPG", trip, "IMG_0001", "jpg", jpg);
  f.addIptc(mJpg, std::string("Tram 28, Lisbon"), std::string("\u00a9 2019 Ana"));
  // Values Lightroom harvested from the file: APEX aperture (f/5.6) and shutter speed (1/250 s).
  f.db().execute(
      "INSERT INTO AgHarvestedExifMetadata (image, aperture, flashFired, focalLength, gpsLatitude, gpsLongitude, "
      "hasGPS, isoSpeedRating, shutterSpeed) VALUES (?, 4.970854, 1, 35, 38.7223, -9.1393, 1, 200, 7.965784)",
      {mJpg});
  LightroomImageRow raw;
  raw.fileFormat = "RAW";
  raw.orientation = std::string("BC");
  raw.pick = 1;
  raw.colorLabels = "Blue";
  raw.captureTime = std::string("2019-06-23T09:00:00");
  const auto mRaw = image("M-RAW", trip, "IMG_0002", "CR2", raw);
  f.addAdditionalMetadata(mRaw, true);
  LightroomImageRow dng;
  dng.fileFormat = "DNG";
  dng.orientation = std::string("DA");
  dng.fileWidth = 4000;
  dng.fileHeight = 3000;
  dng.captureTime = std::string("2019-06-23T18:30:00");
  const auto mDng = image("M-DNG", trip, "IMG_0003", "dng", dng);
  LightroomImageRow tiff;
  tiff.fileFormat = "TIFF";
  tiff.orientation = std::string("CD");
  tiff.captureTime = std::string("2020-01-05T12:00:00");
  const auto mTif = image("M-TIF", other, "scan", "tif", tiff);

  // A master with two virtual copies, one cropped and straightened.
  LightroomImageRow copy = jpg;
  // The copy starts from the master's row and so keeps its capture time of 14:05:31; whatever
  // should differ from the master has to be overwritten, including the rating of 3, which is
  // cleared rather than set to 0.
  copy.uuid = "V-1";
  copy.masterImage = mJpg;
  copy.copyName = "Black and white";
  copy.pick = 0;
  copy.rating = std::nullopt;
  copy.colorLabels = "Green";
  // A virtual copy shares its master's file row. The lambda returned only the image id, so the
  // file id is read back from the database; `value()` throws if there is none.
  copy.rootFile =
      f.db().fetchValue<std::int64_t>("SELECT rootFile FROM Adobe_images WHERE id_local = ?", {mJpg}).value();
  const auto v1 = f.addImage(copy);
  // The same struct is reused, so V-2 keeps the master, the file and the missing rating set for
  // V-1; only the fields assigned here change.
  copy.uuid = "V-2";
  copy.copyName = "Cropped";
  copy.pick = 1;
  copy.colorLabels = "Yellow";
  const auto v2 = f.addImage(copy);
  f.addDevelopSettings(v1, LightroomFixture::developText("ConvertToGrayscale = true"));
  // The crop spans 0.75 - 0.05 = 0.7 from left to right and 0.7 - 0.1 = 0.6 from top to bottom, so
  // swapping the axes would give a different result.
  f.addDevelopSettings(v2,
                       LightroomFixture::developText(
                           "CropAngle = -3.5,\nCropLeft = 0.05,\nCropTop = 0.1,\nCropRight = 0.75,\nCropBottom = 0.7"),
                       4800, 2400);
  f.addDevelopSettings(mRaw, LightroomFixture::developText("Temperature = 5500,\nTint = 150"));

  // A video.
  LightroomImageRow video;
  video.fileFormat = "VIDEO";
  video.fileWidth = 1920;
  video.fileHeight = 1080;
  video.captureTime = std::string("2019-06-24T08:00:00");
  const auto clip = image("VID-1", trip, "clip", "mov", video);
  f.addVideoInfo(clip, 42.5);

  // Keywords: a tree, a person.
  const auto places = f.addKeyword("KW-PLACES", "Places", std::nullopt);
  const auto lisbon = f.addKeyword("KW-LISBON", "Lisbon", places);
  const auto ana = f.addKeyword("KW-ANA", "Ana", std::nullopt, std::string("person"));
  // No image is tagged with "Places" itself; it is reached only as the parent of "Lisbon".
  f.tagImage(mJpg, lisbon);
  f.tagImage(v2, lisbon);
  f.tagImage(mRaw, ana);

  // One confirmed face per orientation, and one the user did not confirm.
  f.linkFace(f.addFace(mJpg, 0.25, 0.375, 0.5, 0.375, 0.25, 0.5, 0.5, 0.5, "AB"), ana, 1);
  // All four confirmed faces use the same eight numbers. The code at the end repeats the
  // orientation of the image's own row (BC, CD and DA here), so a change to one of those
  // orientations needs the same change in its face.
  f.linkFace(f.addFace(mRaw, 0.25, 0.375, 0.5, 0.375, 0.25, 0.5, 0.5, 0.5, "BC"), ana, 1);
  f.linkFace(f.addFace(mTif, 0.25, 0.375, 0.5, 0.375, 0.25, 0.5, 0.5, 0.5, "CD"), ana, 1);
  f.linkFace(f.addFace(mDng, 0.25, 0.375, 0.5, 0.375, 0.25, 0.5, 0.5, 0.5, "DA"), ana, 1);
  // This second face on the DNG is linked to the same person, but with 0 in place of 1, and its
  // code is "AB" although the image's is "DA".
  f.linkFace(f.addFace(mDng, 0.1, 0.1, 0.2, 0.1, 0.1, 0.2, 0.2, 0.2, "AB"), ana, 0);

  // Collections: a set holding an album, a smart collection, a system collection left out.
  const auto travel = f.addCollection("Travel", "com.adobe.ag.library.group");
  const auto portugal = f.addCollection("Portugal", "com.adobe.ag.library.collection", travel);
  f.addCollectionImage(portugal, mJpg);
  // The album holds the copy V-2 next to its own master, so the two must be counted as separate
  // members; V-1 is in no collection.
  f.addCollectionImage(portugal, v2);
  f.addCollectionImage(portugal, mRaw);
  const auto picks = f.addCollection("Picks", "com.adobe.ag.library.smart_collection", travel);
  f.addSmartCollectionContent(picks, "s = { { criteria = \"pick\", operation = \"==\", value = 1 } }");
  // The type string is the same as that of "Portugal"; only the final 1 marks this one as a system
  // collection, so the type alone cannot tell them apart.
  f.addCollection("Quick Collection", "com.adobe.ag.library.collection", std::nullopt, 1);

  // Stacks, their members inserted out of position order.
  const auto stack = f.addFolderStack("STACK-FOLDER", true, "stack");
  // Sorted by position the stack reads JPEG, RAW, DNG, while in insertion order it would start
  // with the DNG.
  f.addFolderStackImage(stack, mDng, "3.0");
  f.addFolderStackImage(stack, mJpg, "1.0");
  f.addFolderStackImage(stack, mRaw, "2.0");
  // Both members are already in "Portugal", the collection this stack belongs to. By position the
  // master comes before its copy.
  const auto collectionStack = f.addCollectionStack("STACK-COLLECTION", portugal, false);
  f.addCollectionStackImage(collectionStack, portugal, v2, "2.0");
  f.addCollectionStackImage(collectionStack, portugal, mJpg, "1.0");

  const auto import = f.addImport(std::string("Trip import"), "2019-07-01T10:00:00");
  f.addImportImage(mJpg, import);
  f.addImportImage(mRaw, import);
  f.close();
}

}  // namespace tremoline::tests
