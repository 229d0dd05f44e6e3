/*
 * Writes small text files under photo names and a catalog with one image row per listed photo. The
 * list drives the builder: each entry yields its files on disk, a folder, a file and an image row,
 * and for a pair a mark on the raw file's row. The function for the bytes is public, so a test can
 * tell which file a copy came from.
 */
#include "support/kit/lightroom/lightroom_pair_clashes.h"

#include <fstream>

#include "support/kit/lightroom/lightroom_fixture.h"

namespace tremoline::kit::testing {

namespace fs = std::filesystem;

std::vector<PairClashPhoto> pairClashesPhotos() {
  const std::string evening = "\u5915\u713c\u3051";
  return {
      {"0A6C1D52-93F4-4E0B-8D1A-5C2E7B9F0A11", "Card A/IMG_0001.JPG", ""},
      {"C4E81F20-7B3A-4D59-A6E2-19F0D3B8C722", "Card B/IMG_0001.CR2", "Card B/IMG_0001.JPG"},
      {"0B7D2E63-A405-4F1C-9E2B-6D3F8CA01B33", "Card C/IMG_0002.CR2", ""},
      {"D5F92031-8C4B-4E6A-B7F3-2A01E4C9D844", "Card D/IMG_0002.CR2", "Card D/IMG_0002.JPG"},
      {"07E3A9B4-1D2C-4B8E-A9F0-3C4D5E6F7055", "Card E/" + evening + ".CR2", "Card E/" + evening + ".JPG"},
      {"F8A1B2C3-D4E5-4F60-8172-93A4B5C6D766", "Card F/" + evening + ".JPG", ""},
  };
}

std::string pairClashesFileBytes(const std::string& file) { return "bytes of " + file; }

std::string buildPairClashesLightroomCatalog(const fs::path& folder) {
  const fs::path pictures = folder / "Pictures";
  fs::create_directories(folder);
  const auto catalog = (folder / "Pairs.lrcat").string();
  tests::LightroomFixture f(catalog);
  const auto root = f.addRootFolder("C:/Users/anna/Pictures/", "Pictures", std::string("Pictures/"));
  int day = 0;
  for (const auto& photo : pairClashesPhotos()) {
    // The second name is empty for a photo without a partner; a JPEG that exists is written to
    // disk but gets no file row of its own.
    for (const auto& file : {photo.file, photo.jpeg}) {
      if (file.empty()) continue;
      fs::create_directories((pictures / fs::path(file)).parent_path());
      std::ofstream(pictures / fs::path(file), std::ios::binary) << pairClashesFileBytes(file);
    }
    const fs::path file = fs::path(photo.file);
    const bool raw = file.extension() == ".CR2";
    tests::LightroomImageRow row;
    row.uuid = photo.uuid;
    row.fileFormat = raw ? "RAW" : "JPG";
    // The day is one digit after a fixed zero, so the list can hold at most nine photos; the first
    // gets 2021-05-01T09:15:00.
    row.captureTime = "2021-05-0" + std::to_string(++day) + "T09:15:00";
    const auto folderId = f.addFolder(root, file.parent_path().string() + "/");
    // Card B/IMG_0001.CR2 becomes folder "Card B/", base name IMG_0001 and extension CR2; substr
    // drops the dot and would throw on a name without an extension.
    row.rootFile = f.addFile(folderId, file.stem().string(), file.extension().string().substr(1));
    f.addImage(row);
    // Lightroom names a raw file's JPEG by its extension alone.
    if (!photo.jpeg.empty())
      f.db().execute("UPDATE AgLibraryFile SET sidecarExtensions = 'JPG' WHERE id_local = ?", {row.rootFile});
  }
  f.close();
  return catalog;
}

}  // namespace tremoline::kit::testing
