#include "support/kit/lightroom/lightroom_face_links.h"

#include <fstream>
#include <optional>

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

}  // namespace tremoline::kit::testing
