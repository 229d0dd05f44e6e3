/*
 * Writes stub movie files and a catalog whose rows name them, both below one folder. The builder
 * lays down files and then adds each clip's rows through one helper; the two path functions serve
 * the builder and its callers alike, so a test can look for the very files the catalog was built
 * over. Paths on disk and names in the catalog are spelled separately and must be changed
 * together.
 */
#include "support/kit/lightroom/lightroom_namesake_videos.h"

#include <cstdint>
#include <vector>

#include "support/image_fixtures.h"
#include "support/kit/lightroom/lightroom_fixture.h"

namespace tremoline::kit::testing {

namespace fs = std::filesystem;

namespace {

// The first bytes of a QuickTime movie: enough for a file kind, no length.
std::vector<uint8_t> movieStandIn() { return {0, 0, 0, 20, 'f', 't', 'y', 'p', 'q', 't', ' ', ' ', 0, 0, 0, 0}; }

// Size, capture time, rating, label and caption are the same for each clip, so uuid, folder and
// the two names are what tells clips apart.
void addClip(tests::LightroomFixture& f, std::int64_t folder, const std::string& uuid, const std::string& baseName,
             const std::string& importedAs) {
  tests::LightroomImageRow clip;
  clip.uuid = uuid;
  clip.rootFile = f.addFile(folder, baseName, "MOV");
  // The name at import is set afterwards, so that it can differ from the name on disk:
  // MVI_0002-2.MOV keeps MVI_0002.MOV here.
  f.db().execute("UPDATE AgLibraryFile SET originalFilename = ? WHERE id_local = ?", {importedAs, clip.rootFile});
  clip.fileFormat = "VIDEO";
  clip.fileWidth = 1920;
  clip.fileHeight = 1080;
  clip.captureTime = std::string("2024-05-01T10:00:00+01:00");
  clip.rating = 3;
  clip.colorLabels = "Red";
  const auto image = f.addImage(clip);
  f.addVideoInfo(image, 8);
  f.addIptc(image, std::string("Tram 28"), std::nullopt);
}

}  // namespace

fs::path namesakeVideoInOtherFolder(const fs::path& folder) {
  return folder / "Movies" / "2024" / "Porto" / "MVI_0001.MOV";
}

fs::path namesakeVideoInSameFolder(const fs::path& folder) {
  return folder / "Movies" / "2024" / "Lisboa" / "MVI_0002-2.MOV";
}

std::string buildLightroomNamesakeVideos(const fs::path& folder, bool withNamesakes) {
  const fs::path lisboa = folder / "Movies" / "2024" / "Lisboa";
  tremoline::testing::writeBytes(lisboa / "MVI_0001.MOV", movieStandIn());
  tremoline::testing::writeBytes(lisboa / "MVI_0002.MOV", movieStandIn());
  const fs::path catalogPath = folder / "Namesakes.lrcat";
  tests::LightroomFixture f(catalogPath.string());
  const auto root = f.addRootFolder("/Users/rui/Movies/", "Movies", std::string("Movies/"));
  const auto lisboaFolder = f.addFolder(root, "2024/Lisboa/");
  addClip(f, lisboaFolder, "A-KEPT", "MVI_0001", "MVI_0001.MOV");
  addClip(f, lisboaFolder, "B-KEPT", "MVI_0002", "MVI_0002.MOV");
  if (withNamesakes) {
    tremoline::testing::writeBytes(namesakeVideoInOtherFolder(folder), movieStandIn());
    tremoline::testing::writeBytes(namesakeVideoInSameFolder(folder), movieStandIn());
    addClip(f, f.addFolder(root, "2024/Porto/"), "A-GONE", "MVI_0001", "MVI_0001.MOV");
    // Shares the folder row of B-KEPT, so its base name has to differ; the import name is what the
    // two have in common.
    addClip(f, lisboaFolder, "B-GONE", "MVI_0002-2", "MVI_0002.MOV");
  }
  f.close();
  return catalogPath.string();
}

}  // namespace tremoline::kit::testing
