#include "support/kit/takeout_fixture.h"

#include <fstream>
#include <stdexcept>

#include "support/kit/metadata/metadata_fixtures.h"

namespace tremoline::testing {

namespace {

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string takeoutPhotoJson(const std::string& title, const std::optional<std::string>& takenTimestamp,
                             const std::vector<std::string>& people, const std::string& description) {
  std::string json = "{\n  \"title\": " + quoted(title) + ",\n  \"description\": " + quoted(description) +
                     ",\n  \"imageViews\": \"3\"";
  json += ",\n  \"photoTakenTime\": ";
  json += takenTimestamp ? "{\"timestamp\": " + quoted(*takenTimestamp) + ", \"formatted\": \"x\"}" : "null";
  json += ",\n  \"geoDataExif\": {\"latitude\": 48.1375, \"longitude\": 11.575, \"altitude\": 519.0}";
  if (!people.empty()) {
    json += ",\n  \"people\": [";
    for (std::size_t i = 0; i < people.size(); ++i)
      json += (i ? ", {\"name\": " : "{\"name\": ") + quoted(people[i]) + "}";
    json += "]";
  }
  return json + "\n}\n";
}

std::string takeoutAlbumJson(const std::string& title, const std::optional<std::string>& timestamp) {
  std::string json =
      "{\"albumData\": {\"title\": " + quoted(title) + ", \"description\": \"\", \"access\": \"protected\"";
  if (timestamp) json += ", \"date\": {\"timestamp\": " + quoted(*timestamp) + ", \"formatted\": \"x\"}";
  return json + "}}\n";
}

std::string takeoutNewerAlbumJson(const std::string& title, const std::string& description) {
  return "{\n  \"title\": " + quoted(title) + ",\n  \"description\": " + quoted(description) +
         ",\n  \"access\": \"protected\",\n  \"date\": {\"timestamp\": \"1672477816\", \"formatted\": \"Dec 31, "
         "2022, 9:10:16 AM UTC\"}\n}\n";
}

void writeTakeoutMedia(const std::filesystem::path& path, int seed, bool decodable) {
  std::string bytes;
  const auto extension = path.extension().string();
  const bool video = extension == ".mp4" || extension == ".MP4" || extension == ".mov" || extension == ".MOV";
  if (decodable) {
    std::filesystem::create_directories(path.parent_path());
    if (!video)
      test::writeTestImage(path.string(), 16 + seed, 12);
    else if (!test::writeRotatedMP4(path.string(), 32 + 2 * seed, 16, 0))
      throw std::runtime_error("cannot write " + path.string());
    return;
  }
  if (video)
    bytes = std::string(
        "\0\0\0\x18"
        "ftypmp42",
        12);
  else
    bytes = "\xFF\xD8\xFF\xE0";
  for (int i = 0; i < 32; ++i) bytes += static_cast<char>((seed * 31 + i * 7) & 0xFF);
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

void writeTakeoutText(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  if (!(out << text)) throw std::runtime_error("cannot write " + path.string());
}

void writeTakeoutFixture(const std::filesystem::path& root, bool decodable) {
  const auto writeTakeoutMedia = [decodable](const std::filesystem::path& path, int seed) {
    testing::writeTakeoutMedia(path, seed, decodable);
  };
  const auto y2020 = root / "Photos from 2020";
  writeTakeoutMedia(y2020 / "IMG_0001.jpg", 1);
  writeTakeoutText(y2020 / "IMG_0001.jpg.json",
                   takeoutPhotoJson("IMG_0001.jpg", "1600000000", {"Anna", "Ben"}, "At the lake"));
  writeTakeoutMedia(y2020 / "IMG_0001(1).jpg", 2);
  writeTakeoutText(y2020 / "IMG_0001.jpg(1).json", takeoutPhotoJson("IMG_0001.jpg", "1600000500"));
  const std::string longName = takeoutLongName;
  writeTakeoutMedia(y2020 / longName, 3);
  writeTakeoutText(y2020 / (longName.substr(0, 46) + ".json"), takeoutPhotoJson(longName, "1600000000", {"Anna"}));
  writeTakeoutMedia(y2020 / "IMG_0002.jpg", 4);
  writeTakeoutText(y2020 / "IMG_0002.jpg.supplemental-metadata.json", takeoutPhotoJson("IMG_0002.jpg", "1600100000"));
  writeTakeoutMedia(y2020 / "IMG_0002-edited.jpg", 5);
  writeTakeoutMedia(y2020 / "clip.mp4", 6);
  writeTakeoutText(y2020 / "clip.mp4.json", takeoutPhotoJson("clip.mp4", "1600200000", {}, "Waves"));
  writeTakeoutMedia(y2020 / "broken.jpg", 7);
  writeTakeoutText(y2020 / "broken.jpg.json", "{\"title\": \"broken.jpg\", \"photoTakenTime\": {");
  writeTakeoutText(y2020 / "notes.txt", "not a photo");

  const auto y2021 = root / "Photos from 2021";
  writeTakeoutMedia(y2021 / "IMG_0001.jpg", 9);
  writeTakeoutText(y2021 / "IMG_0001.jpg.json", takeoutPhotoJson("IMG_0001.jpg", "1600000000", {"anna"}));

  const auto trip = root / "Trip";
  writeTakeoutText(trip / "metadata.json", takeoutAlbumJson("Summer trip", "1590000000"));
  writeTakeoutMedia(trip / "IMG_0001.jpg", 1);
  writeTakeoutText(trip / "IMG_0001.jpg.json",
                   takeoutPhotoJson("IMG_0001.jpg", "1600000000", {"Anna", "Ben"}, "At the lake"));
  writeTakeoutMedia(trip / "IMG_0100.jpg", 10);

  writeTakeoutMedia(root / ".hidden" / "x.jpg", 11);
  writeTakeoutText(root / "archive_browser.html", "<html></html>");
}

void writeTakeoutEditedCopiesOfCopies(const std::filesystem::path& root) {
  const auto year = root / "Photos from 2019";
  writeTakeoutMedia(year / "IMG_0042.jpg", 1);
  writeTakeoutText(year / "IMG_0042.jpg.json", takeoutPhotoJson("IMG_0042.jpg", "1550000000"));
  writeTakeoutMedia(year / "IMG_0042-edited.jpg", 2);
  writeTakeoutMedia(year / "IMG_0042(1).jpg", 3);
  writeTakeoutText(year / "IMG_0042.jpg(1).json", takeoutPhotoJson("IMG_0042.jpg", "1550000500"));
  writeTakeoutMedia(year / "IMG_0042-edited(1).jpg", 4);
  writeTakeoutText(root / "archive_browser.html", "<html></html>");
}

std::filesystem::path writeTakeoutExport(const std::filesystem::path& folder, const std::string& photosFolder,
                                         bool decodable) {
  writeTakeoutText(folder / "archive_browser.html", "<html></html>");
  const auto root = folder / photosFolder;
  writeTakeoutFixture(root, decodable);
  return root;
}

std::vector<std::filesystem::path> writeTakeoutSplitExport(const std::filesystem::path& folder,
                                                           const std::vector<std::string>& archives,
                                                           const std::vector<std::string>& photosFolders,
                                                           bool decodable) {
  std::vector<std::filesystem::path> roots;
  for (std::size_t i = 0; i < archives.size(); ++i) {
    auto archive = folder / archives[i];
    // Unpacked by Windows or unzip into its own folder: the archive's "Takeout" inside.
    if (archives[i].rfind("takeout-", 0) == 0) archive /= "Takeout";
    const auto root = archive / photosFolders[i];
    if (i == 0) {
      writeTakeoutText(archive / "archive_browser.html", "<html></html>");
      writeTakeoutFixture(root, decodable);
    } else {
      // The album's other photos, one of them with its metadata in the first archive.
      const auto trip = root / "Trip";
      writeTakeoutMedia(trip / ("IMG_03" + std::to_string(i) + "0.jpg"), 20 + static_cast<int>(i), decodable);
      writeTakeoutText(trip / ("IMG_03" + std::to_string(i) + "0.jpg.json"),
                       takeoutPhotoJson("IMG_03" + std::to_string(i) + "0.jpg", "1600300000", {"Chloé"}, "Pier"));
      writeTakeoutMedia(trip / ("IMG_04" + std::to_string(i) + "0.jpg"), 30 + static_cast<int>(i), decodable);
    }
    roots.push_back(root);
  }
  return roots;
}

}  // namespace tremoline::testing
