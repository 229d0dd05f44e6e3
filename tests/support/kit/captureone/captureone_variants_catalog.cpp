/*
 * Builds a Capture One catalog row by row through the shared fixture, then writes the photos it
 * refers to. Keys returned by the image and variant inserts feed the later keyword, album and
 * stack rows, so the order of calls matters. The two raw SQL edits need the database open, and the
 * JPEGs are written once it is closed.
 */
#include "support/kit/captureone/captureone_variants_catalog.h"

#include "core/db/database.h"
#include "support/image_fixtures.h"
#include "support/kit/captureone/captureone_fixture.h"
#include "support/kit/folder_fixture.h"

namespace tremoline::testing {

namespace fs = std::filesystem;

namespace {
// 2021-07-03 10:20:30 on the photographer's clock; imported 2021-07-05 09:00:00 UTC.
constexpr double kJuly3 = 1625307630.0;
constexpr double kImported = 1625475600.0;
}  // namespace

// With `sharedUuid`, IMG_0105 and IMG_0106 carry one variant uuid; otherwise every variant
// inserted here starts with its own. The returned path is a copy and outlives the fixture.
fs::path writeVariantsCaptureOneCatalog(const fs::path& folder, bool sharedUuid) {
  CaptureOneFixture f(folder, "Variants", 1600);
  const auto managed =
      f.addLocation("/Users/anna/Pictures/Variants.cocatalog", "Originals/2021/07", true, std::nullopt);
  const auto disk = f.addLocation("/Volumes/Fixture Disk", "/Photos/\xE6\x97\x85", false, "Fixture Disk");
  const auto image = [&](const std::string& name, std::int64_t location, bool trashed = false) {
    C1Image recipe;
    recipe.fileName = name;
    recipe.location = location;
    recipe.captureDate = kJuly3;
    // Dates and the size of 2048 are the same for every row; the size is not measured from the
    // JPEGs written at the end.
    recipe.importDate = kImported;
    recipe.fileSize = 2048;
    recipe.trashed = trashed;
    return f.addImage(recipe);
  };

  const auto first = image("IMG_0101.JPG", managed);
  C1Variant own("0A1B2C3D-0101-4000-8000-000000000001");
  own.rating = 4;
  own.colorTag = 1;
  own.keywords = "Travel||0,Travel|Japan||1";
  own.caption = "Caf\xC3\xA9 au lait";
  const auto firstOwn = f.addVariant(first, own);
  C1Variant copy("0A1B2C3D-0101-4000-8000-000000000002");
  copy.index = 254;
  // Above the five stars of Capture One's scale, unlike the 4 on the first variant.
  copy.rating = 7;
  copy.colorTag = 5;
  copy.title = "Crop \xE4\xBA\xAC\xE9\x83\xBD";
  copy.crop = "8.000000;6.000000;12.000000;8.000000";
  const auto firstCopy = f.addVariant(first, copy);
  C1Variant broken("0A1B2C3D-0101-4000-8000-000000000003");
  broken.index = 381;
  broken.localLayer = true;
  broken.title = "Broken curve";
  broken.exposure = 1;
  // The middle point has "x" where its second number belongs, so this curve text cannot be read as
  // number pairs.
  broken.rgbCurve = "0,0;0.5,x;1,1";
  f.addVariant(first, broken);

  const auto tokyo = image("\xE6\x9D\xB1\xE4\xBA\xAC.jpg", disk);
  C1Variant tokyoOwn("0A1B2C3D-0102-4000-8000-000000000001");
  tokyoOwn.colorTag = 3;
  tokyoOwn.keywords = "Travel|Japan||1";
  const auto tokyoVariant = f.addVariant(tokyo, tokyoOwn);

  // The file name spells é as e plus a combining accent (CC 81), while the title below uses the
  // single character (C3 A9): the two look alike but differ byte for byte.
  const auto missing = image("Ame\xCC\x81lie.jpg", disk);
  C1Variant missingOwn("0A1B2C3D-0103-4000-8000-000000000001");
  missingOwn.title = "Am\xC3\xA9lie";
  const auto missingVariant = f.addVariant(missing, missingOwn);

  const auto fourth = image("IMG_0104.JPG", managed);
  f.addVariant(fourth, C1Variant{"0A1B2C3D-0104-4000-8000-000000000001"});
  C1Variant noDefault("0A1B2C3D-0104-4000-8000-000000000002");
  noDefault.index = 254;
  const auto noDefaultKey = f.addVariant(fourth, noDefault);
  C1Variant noUuid("0A1B2C3D-0104-4000-8000-000000000003");
  noUuid.index = 381;
  const auto noUuidKey = f.addVariant(fourth, noUuid);
  // addVariant makes a default layer for every variant, so a variant without one is only reached
  // by deleting the row (entity 18) afterwards.
  f.db().execute("DELETE FROM ZVARIANTLAYER WHERE ZVARIANT = ? AND Z_ENT = 18", {noDefaultKey});
  // The recipe's uuid is a plain string and cannot express NULL, hence the update by key.
  f.db().execute("UPDATE ZVARIANT SET ZVARIANTUUID = NULL WHERE Z_PK = ?", {noUuidKey});

  // Two images whose variants may share a uuid: the later variant is then the version.
  C1Variant fifth("0A1B2C3D-0105-4000-8000-000000000001");
  fifth.title = "Earlier";
  f.addVariant(image("IMG_0105.JPG", managed), fifth);
  C1Variant sixth(sharedUuid ? fifth.uuid : "0A1B2C3D-0106-4000-8000-000000000001");
  sixth.title = "Later";
  sixth.colorTag = 4;
  f.addVariant(image("IMG_0106.JPG", managed), sixth);

  f.addVariant(image("trashed.jpg", managed, true), C1Variant{"0A1B2C3D-0107-4000-8000-000000000001"});

  // The parent goes first because its key links "Japan" beneath it, matching the Travel|Japan path
  // in the variants' keyword text.
  const auto travel = f.addKeyword("Travel", std::nullopt);
  f.addKeyword("Japan", travel);
  const auto trip = f.addCollection(c1entity::album, "Trip", 1);
  f.addMember(trip, first, firstOwn);
  f.addMember(trip, first, firstCopy);
  f.addMember(trip, tokyo, tokyoVariant);
  f.addMember(trip, missing, missingVariant);
  // Collection 1 is the root made by the fixture; with no pick given, IMG_0101 is the pick.
  f.addStack(1, {first, fourth});
  f.close();

  const auto originals = f.documentPath() / "Originals" / "2021" / "07";
  // The decomposed "Amélie" name is left out here and below, so its row points to a photo that is
  // not on disk. The trashed image does get its file.
  for (const auto* name : {"IMG_0101.JPG", "IMG_0104.JPG", "IMG_0105.JPG", "IMG_0106.JPG", "trashed.jpg"})
    writeBytes(originals / name, datedJpeg("2021:07:03 10:20:30", std::nullopt));
  // Mirrors the referenced location: /Volumes/Fixture Disk becomes `folder`/Fixture, followed by
  // the same Photos subfolder and file name as in the rows.
  writeBytes(folder / "Fixture" / "Photos" / "\xE6\x97\x85" / "\xE6\x9D\xB1\xE4\xBA\xAC.jpg",
             datedJpeg("2021:07:03 10:20:30", 6));
  return f.documentPath();
}

}  // namespace tremoline::testing
