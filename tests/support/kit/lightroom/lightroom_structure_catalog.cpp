/*
 * Fills one catalog by loops whose strides decide which image gets which trait, so the content is
 * the same on each run. The image ids collected in the first loop are what the later loops file
 * into collections, tag with keywords and give faces. Changing the number of images or a stride
 * therefore shifts the contents of everything built after it.
 */
#include "support/kit/lightroom/lightroom_structure_catalog.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/kit/lightroom/lightroom_fixture.h"

namespace tremoline::kit::testing {

namespace {
constexpr const char* kCollection = "com.adobe.ag.library.collection";
constexpr const char* kGroup = "com.adobe.ag.library.group";
}  // namespace

std::string buildStructureLightroomCatalog(const std::filesystem::path& folder) {
  const auto catalog = (folder / "Archiv.lrcat").string();
  tests::LightroomFixture f(catalog);
  const auto windows = f.addFolder(f.addRootFolder("C:/Users/yuki/Pictures/", "Pictures"), "2023/");
  const auto mac = f.addFolder(f.addRootFolder("/Volumes/Fotos/", "Fotos"), "Lisboa/");

  std::vector<std::int64_t> images;
  for (int n = 1; n <= 60; ++n) {
    tests::LightroomImageRow row;
    const bool pair = n % 7 == 0;
    if (pair) row.fileFormat = "RAW";
    if (n % 3 == 0) row.colorLabels = "Kunde " + std::to_string(n);
    if (n % 4 == 0) row.captureTime = std::string("gestern Abend");
    if (n % 5 == 0) row.rating = 7;
    // Must follow the test for 5: multiples of ten pass both, and the later value wins. Images 5,
    // 15, 25 and so on to 55 keep 7, while 10, 20 and so on to 60 end at -1.
    if (n % 10 == 0) row.rating = -1;
    // Even numbers become "IMG_2", odd multiples of three "京都_3", and the rest the decomposed
    // "Café_1". Even numbers also go to the Windows folder, so the names outside ASCII all lie on
    // the Mac root.
    const std::string name = n % 2 == 0   ? "IMG_" + std::to_string(n)
                             : n % 3 == 0 ? "京都_" + std::to_string(n)
                                          : "Cafe\xCC\x81_" + std::to_string(n);
    const auto image = f.addMaster("UUID-" + std::to_string(n), n % 2 == 0 ? windows : mac, name, row);
    // addMaster returns the image's id, so the file row is reached through the image's rootFile.
    if (pair)
      f.db().execute(
          "UPDATE AgLibraryFile SET sidecarExtensions = 'JPG' WHERE id_local = (SELECT rootFile "
          "FROM Adobe_images WHERE id_local = ?)",
          {image});
    images.push_back(image);
  }

  std::optional<std::int64_t> parent;
  const std::vector<std::string> sets = {"Reisen", "2023", "日本", "Kyo\xCC\x84to", "Tag 1"};
  for (std::size_t depth = 0; depth < sets.size(); ++depth) {
    const auto set = f.addCollection(sets[depth], kGroup, parent);
    f.addCollectionLabel(set, "Rot");
    const auto album = f.addCollection("Auswahl " + std::to_string(depth), kCollection, set);
    // Starting at the depth with a stride of five deals the 60 images out without overlap: album 0
    // takes indexes 0, 5, ... 55, album 1 takes 1, 6, ... 56, twelve each.
    for (std::size_t i = depth; i < images.size(); i += 5) f.addCollectionImage(album, images[i]);
    // Makes the next set a child of this one; the first has no parent.
    parent = set;
  }
  const auto quick = f.addCollection("quick collection", kCollection, std::nullopt, 1);
  for (std::size_t i = 0; i < images.size(); i += 4) f.addCollectionImage(quick, images[i]);
  for (int book = 1; book <= 3; ++book) {
    const auto made = f.addCollection("Fotobuch " + std::to_string(book), "com.adobe.ag.bookmodule.book");
    // Book 3 starts at index 3, so the image at index 0 is in no book.
    for (std::size_t i = book; i < images.size(); i += 3) f.addCollectionImage(made, images[i]);
  }

  const auto places = f.addKeyword("KW-ORTE", "Orte", std::nullopt);
  const auto japan = f.addKeyword("KW-JAPAN", "日本", places);
  std::vector<std::int64_t> people;
  for (int n = 1; n <= 12; ++n) {
    const auto city = f.addKeyword("KW-KYOTO-" + std::to_string(n), "京都 " + std::to_string(n), japan);
    f.tagImage(images[static_cast<std::size_t>(n)], city);
    people.push_back(f.addKeyword("KW-PERSON-" + std::to_string(n), "Yuki " + std::to_string(n), std::nullopt,
                                  std::string("person")));
  }
  for (std::size_t i = 0; i < images.size(); i += 6) {
    const auto face = f.addFace(images[i], 0.25, 0.375, 0.5, 0.375, 0.25, 0.5, 0.5, 0.5, "AB");
    // Division and remainder run left to right: index 18 gives 18 / 6 % 12 = 3, the person "Yuki
    // 4". Ten faces use the first ten of the twelve people.
    f.linkFace(face, people[i / 6 % people.size()], 1);
  }
  f.close();
  return catalog;
}

}  // namespace tremoline::kit::testing
