#include "support/kit/lightroom/lightroom_face_links.h"

#include <fstream>
#include <optional>

#include "support/image_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/lightroom/lightroom_fixture.h"

namespace tremoline::kit::testing {

namespace fs = std::filesystem;

std::string buildFaceLinksLightroomCatalog(const fs::path& folder) {
  fs::create_directories(folder / "Bilder");
  std::ofstream(folder / "Bilder" / "Strand.jpg", std::ios::binary) << "beach";
  const auto catalog = (folder / "Faces.lrcat").string();
  tests::LightroomFixture f(catalog);
  const auto root = f.addRootFolder("/Users/juergen/Pictures/Bilder/", "Bilder", std::string("Bilder/"));
  const auto image = f.addMaster("F-STRAND", f.addFolder(root, ""), "Strand");
  const auto person = f.addKeyword("KW-JUERGEN", std::string("Ju\u0308rgen"), std::nullopt, std::string("person"));
  const auto region = [&](double left) {
    return f.addFace(image, left, 0.2, left + 0.1, 0.2, left, 0.35, left + 0.1, 0.35, "AB");
  };
  f.linkFace(region(0.1), person, 1);
  f.linkFace(region(0.3), person, 0);
  f.linkFace(region(0.5), person, std::nullopt);
  region(0.7);
  f.close();
  return catalog;
}

std::string buildFacelessPeopleLightroomCatalog(const fs::path& folder) {
  fs::create_directories(folder / "Bilder");
  std::ofstream(folder / "Bilder" / "Strand.jpg", std::ios::binary) << "beach";
  const auto catalog = (folder / "People.lrcat").string();
  tests::LightroomFixture f(catalog);
  const auto root = f.addRootFolder("C:/Users/zoe/Pictures/Bilder/", "Bilder", std::string("Bilder/"));
  const auto image = f.addMaster("F-STRAND", f.addFolder(root, ""), "Strand");
  f.tagImage(image, f.addKeyword("KW-ZOE", std::string("Zoe\u0308"), std::nullopt, std::string("person")));
  f.addKeyword("KW-YUKI", std::string("\u7531\u7D00"), std::nullopt, std::string("person"));
  f.close();
  return catalog;
}

std::string buildNamesakePeopleLightroomCatalog(const fs::path& folder) {
  fs::create_directories(folder / "Bilder");
  const auto catalog = (folder / "Namesakes.lrcat").string();
  tests::LightroomFixture f(catalog);
  const auto root = f.addRootFolder("C:/Users/zoe/Pictures/Bilder/", "Bilder", std::string("Bilder/"));
  const auto sub = f.addFolder(root, "");
  const auto photo = [&](const std::string& uuid, const std::string& name) {
    tremoline::testing::writeBytes(folder / "Bilder" / (name + ".jpg"),
                                   tremoline::testing::datedJpeg("2019:04:02 09:15:00", 1));
    return f.addMaster(uuid, sub, name);
  };
  const auto person = [&](const std::string& uuid, const std::string& name, std::optional<std::int64_t> parent) {
    return f.addKeyword(uuid, name, parent, std::string("person"));
  };
  const auto family = f.addKeyword("KW-FAMILIE", std::string("Familie"), std::nullopt);
  const auto friends = f.addKeyword("KW-FREUNDE", std::string("Freunde"), std::nullopt);
  const auto colleagues = f.addKeyword("KW-KOLLEGEN", std::string("Kollegen"), std::nullopt);
  const auto beach = photo("F-STRAND", "Strand");
  f.tagImage(beach, person("KW-ANNA-1", "Anna", family));
  f.tagImage(beach, f.addKeyword("KW-CARLA-PLAIN", std::string("Carla"), std::nullopt));
  f.linkFace(f.addFace(photo("F-HAFEN", "Hafen"), 0.1, 0.2, 0.3, 0.2, 0.1, 0.6, 0.3, 0.6, "AB"),
             person("KW-BEN-1", "Ben", friends), 1);
  person("KW-ANNA-2", "Anna", colleagues);
  person("KW-BEN-2", "Ben", colleagues);
  person("KW-CARLA", "Carla", std::nullopt);
  f.close();
  return catalog;
}

std::string buildFacesWithoutKeywordsLightroomCatalog(const fs::path& folder) {
  const auto catalog = (folder / "Kenji.lrcat").string();
  tests::LightroomFixture f(catalog);
  const auto root = f.addRootFolder("C:/Users/kenji/Pictures/", "Pictures", std::string("Pictures/"));
  const auto sub = f.addFolder(root, "");
  const auto photo = [&](const std::string& name) {
    tremoline::testing::writeBytes(folder / "Pictures" / (name + ".jpg"),
                                   tremoline::testing::datedJpeg("2019:04:02 09:15:00", 1));
    return f.addMaster(name, sub, name);
  };
  const auto yamada =
      f.addKeyword("K-YAMADA", std::string("\u5C71\u7530 \u592A\u90CE"), std::nullopt, std::string("person"));
  const auto jose = f.addKeyword("K-JOSE", std::string("Jose\u0301"), std::nullopt, std::string("person"));
  const auto tagged = photo("IMG_1");
  f.tagImage(tagged, yamada);
  f.linkFace(f.addFace(tagged, 0.1, 0.2, 0.3, 0.2, 0.1, 0.6, 0.3, 0.6, "AB"), yamada, 1);
  f.linkFace(f.addFace(photo("IMG_2"), 0.1, 0.2, 0.3, 0.2, 0.1, 0.6, 0.3, 0.6, "AB"), yamada, 1);
  f.linkFace(f.addFace(photo("IMG_3"), 0.5, 0.2, 0.7, 0.2, 0.5, 0.6, 0.7, 0.6, "AB"), jose, 1);
  f.close();
  return catalog;
}

}  // namespace tremoline::kit::testing
