/*
 * Builds three catalogs over files that really exist on disk. Each builder writes the files first,
 * then opens a catalog and adds rows from the outside in: root, folders, images, and then what
 * hangs on them, such as settings, keywords and collections. Ids returned by one step are the
 * input of later ones, so the order of calls matters. Each closes the catalog before returning its
 * path.
 */
#include "support/kit/lightroom/lightroom_source_fixture.h"

#include <fstream>

#include "support/kit/lightroom/lightroom_fixture.h"

namespace tremoline::kit::testing {

namespace fs = std::filesystem;

std::string buildLightroomSourceCatalog(const fs::path& folder) {
  const fs::path photos = folder / "Photos";
  fs::create_directories(photos / "2019");
  fs::create_directories(photos / "2020");
  // The contents are plain text, not pictures; each differs, so that a copy of one IMG_1.jpg can
  // be told from the other.
  std::ofstream(photos / "2019" / "IMG_1.jpg") << "first jpeg";
  std::ofstream(photos / "2019" / "IMG_2.CR2") << "raw bytes";
  std::ofstream(photos / "2020" / "IMG_1.jpg") << "second jpeg, same name";

  const std::string catalogPath = (folder / "Source.lrcat").string();
  tests::LightroomFixture f(catalogPath);
  f.setVariable("Adobe_storeProviderID", std::string("SOURCE-CATALOG"));
  // The root is the absolute path of the files just written, with no catalog-relative one given,
  // so the row would still name the old place if the folder were moved.
  const auto root = f.addRootFolder(photos.string() + "/", "Photos");
  const auto year2019 = f.addFolder(root, "2019/");
  const auto year2020 = f.addFolder(root, "2020/");

  tests::LightroomImageRow jpg;
  jpg.rating = 4;
  jpg.colorLabels = "Red";
  const auto m1 = f.addMaster("M1", year2019, "IMG_1", jpg);
  tests::LightroomImageRow raw;
  raw.fileFormat = "RAW";
  raw.captureTime = std::string("2019-06-23T09:00:00");
  const auto m2 = f.addMaster("M2", year2019, "IMG_2", raw);
  tests::LightroomImageRow other;
  other.captureTime = std::string("2020-01-02T03:04:05");
  const auto m4 = f.addMaster("M4", year2020, "IMG_1", other);

  tests::LightroomImageRow copy;
  copy.uuid = "V1A";
  copy.masterImage = m1;
  copy.copyName = "Black and white";
  // The copy shares its master's file. addMaster hands back the image id here, so the file id is
  // read from the master's row.
  copy.rootFile = f.db().fetchValue<std::int64_t>("SELECT rootFile FROM Adobe_images WHERE id_local = ?", {m1}).value();
  const auto v1a = f.addImage(copy);

  f.addDevelopSettings(m1, tests::LightroomFixture::developText("Exposure2012 = 0.5,\nContrast2012 = 10"));
  // The copy has settings of its own: grayscale, where its master has exposure and contrast.
  f.addDevelopSettings(v1a, tests::LightroomFixture::developText("ConvertToGrayscale = true"));
  f.addDevelopSettings(m2, tests::LightroomFixture::developText("Temperature = 5500,\nTint = 10"));
  f.addDevelopSettings(m4, tests::LightroomFixture::developText("Exposure2012 = -0.25"));

  const auto places = f.addKeyword("KW-PLACES", "Places", std::nullopt);
  const auto paris = f.addKeyword("KW-PARIS", "Paris", places);
  // Differs from the person below in case, kind and parent, so matching names without regard to
  // case would take the two for one.
  f.addKeyword("KW-ALICE-WORD", "ALICE", places);
  const auto alice = f.addKeyword("KW-ALICE", "Alice", std::nullopt, std::string("person"));
  // Two spellings of one keyword, the second with a child: they become one row, which the child
  // must hang under.
  f.addKeyword("KW-TRIP-UPPER", "TRIP", std::nullopt);
  const auto trip = f.addKeyword("KW-TRIP", "Trip", std::nullopt);
  const auto rome = f.addKeyword("KW-ROME", "Rome", trip);
  // The photo carries Rome alone, neither spelling of its parent.
  f.tagImage(m4, rome);
  f.tagImage(m1, paris);
  f.tagImage(m1, alice);
  const auto face = f.addFace(m1, 0.25, 0.375, 0.5, 0.375, 0.25, 0.5, 0.5, 0.5, "AB");
  f.linkFace(face, alice, 1);

  const auto trips = f.addCollection("Trips", "com.adobe.ag.library.group");
  // The set has to exist first, as its id becomes the parent; a collection added without one, like
  // Best, stands at the top level.
  const auto parisAlbum = f.addCollection("Paris", "com.adobe.ag.library.collection", trips, 0);
  f.addCollectionImage(parisAlbum, m1);
  // Master and copy are separate members, though they share one file.
  f.addCollectionImage(parisAlbum, v1a);
  const auto smart = f.addCollection("Four stars and up", "com.adobe.ag.library.smart_collection", trips, 0);
  f.addSmartCollectionContent(smart, "s = { { criteria = \"rating\", operation = \">=\", value = 4 } }");
  const auto best = f.addCollection("Best", "com.adobe.ag.library.collection");
  f.addCollectionImage(best, m2);

  const auto stack = f.addFolderStack("STACK-1", true, "stack");
  // The positions put M2 before M1, the reverse of the order in which they were added as images.
  f.addFolderStackImage(stack, m2, "1.0");
  f.addFolderStackImage(stack, m1, "2.0");

  const auto import = f.addImport(std::string("Trip"), "2019-07-01T10:00:00");
  // M4 and the virtual copy are put into no import session.
  f.addImportImage(m1, import);
  f.addImportImage(m2, import);
  f.close();
  return catalogPath;
}

std::string buildLightroomSmartCollectionsCatalog(const fs::path& folder) {
  const fs::path photos = folder / "Photos";
  fs::create_directories(photos);
  std::ofstream(photos / "IMG_1.jpg") << "jpeg";
  const std::string catalogPath = (folder / "Smart.lrcat").string();
  tests::LightroomFixture f(catalogPath);
  const auto root = f.addRootFolder(photos.string() + "/", "Photos");
  tests::LightroomImageRow image;
  // Five stars meets both rating rules below, at least 5 and at least 4.
  image.rating = 5;
  // The empty folder path places the photo directly in the root.
  f.addMaster("M1", f.addFolder(root, ""), "IMG_1", image);

  // The rules as Lightroom writes its own, tabs and the closing newline included.
  const auto rule = [](const std::string& body) {
    // The body brings its own two tabs per line, trailing commas and closing newline, since the
    // wrapper puts the closing brace straight after it.
    return "s = {\n\t{\n" + body + "\t},\n\tcombine = \"intersect\",\n}\n";
  };
  const auto own = f.addCollection("Smart Collections", "com.adobe.ag.library.group");
  const auto red = f.addCollection("Colored Red", "com.adobe.ag.library.smart_collection", own);
  f.addSmartCollectionContent(red, rule("\t\tcriteria = \"labelColor\",\n\t\toperation = \"==\",\n\t\tvalue = 1,\n"));
  const auto trips = f.addCollection("Trips", "com.adobe.ag.library.group");
  const auto five = f.addCollection("Five Stars", "com.adobe.ag.library.smart_collection", trips);
  // Differs from the next rule in its number alone, 5 against 4, so the value has to be compared
  // to tell the two apart.
  f.addSmartCollectionContent(five, rule("\t\tcriteria = \"rating\",\n\t\toperation = \">=\",\n\t\tvalue = 5,\n"));
  const auto four = f.addCollection("Four stars and up", "com.adobe.ag.library.smart_collection", trips);
  f.addSmartCollectionContent(four, rule("\t\tcriteria = \"rating\",\n\t\toperation = \">=\",\n\t\tvalue = 4,\n"));
  const auto month = f.addCollection("Past Month", "com.adobe.ag.library.smart_collection");
  f.addSmartCollectionContent(month, rule("\t\tcriteria = \"captureTime\",\n\t\toperation = \"inLast\",\n"
                                          "\t\tvalue = 1,\n\t\tvalue_units = \"months\",\n"));
  f.close();
  return catalogPath;
}

std::string buildLightroomPlaceRulesCatalog(const fs::path& folder) {
  const fs::path photos = folder / "Photos";
  fs::create_directories(photos / "Trip Lisbon");
  fs::create_directories(photos / "Home");
  std::ofstream(photos / "Trip Lisbon" / "IMG_1.jpg") << "lisbon jpeg";
  std::ofstream(photos / "Home" / "IMG_2.jpg") << "home jpeg";
  const std::string catalogPath = (folder / "Places.lrcat").string();
  tests::LightroomFixture f(catalogPath);
  const auto root = f.addRootFolder(photos.string() + "/", "Photos");
  tests::LightroomImageRow five;
  five.rating = 5;
  f.addMaster("M1", f.addFolder(root, "Trip Lisbon/"), "IMG_1", five);
  tests::LightroomImageRow home;
  home.captureTime = "2020-01-03T09:12:00";
  f.addMaster("M2", f.addFolder(root, "Home/"), "IMG_2", home);

  // The value goes in as written: text needs its own quotes, as "Lisbon" below, a number none, as
  // 5.
  const auto rule = [](const std::string& criteria, const std::string& operation, const std::string& value) {
    return "s = {\n\t{\n\t\tcriteria = \"" + criteria + "\",\n\t\toperation = \"" + operation +
           "\",\n\t\tvalue = " + value + ",\n\t},\n\tcombine = \"intersect\",\n}\n";
  };
  const auto add = [&](const std::string& name, const std::string& text) {
    f.addSmartCollectionContent(f.addCollection(name, "com.adobe.ag.library.smart_collection"), text);
  };
  // The folder is named Trip Lisbon, so the rule hits a part of the name; M1 matches, M2 in Home
  // does not.
  add("Lisbon", rule("folder", "any", "\"Lisbon\""));
  // Leaves out M2, so M1 remains here as well, by the opposite test.
  add("Not at home", rule("folder", "noneOf", "\"Home\""));
  add("First file", rule("filename", "any", "\"IMG_1\""));
  add("Five", rule("rating", ">=", "5"));
  f.close();
  return catalogPath;
}

}  // namespace tremoline::kit::testing
