// `convert --to folders --previews always` from the command line: the previews the Lightroom reader
// hands out (written owner-only into its private temporary folder, named by uuids) arrive in the
// tree's "Previews" folder named after their masters, with their formats' extensions, and readable by
// whoever may read the masters' copies.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/cli_run.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/kit/lightroom/lightroom_previews_fixture.h"
#include "support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;

// A Lightroom catalog of one edited photo with a preview pyramid.
std::string lightroomWithPreview(const fs::path& folder) {
  const fs::path photos = folder / "Photos";
  fs::create_directories(photos);
  std::ofstream(photos / "edited.jpg") << "edited";
  ::chmod((photos / "edited.jpg").c_str(), 0644);
  const std::string source = (folder / "Source.lrcat").string();
  std::int64_t edited = 0;
  {
    tremoline::tests::LightroomFixture f(source);
    const auto root = f.addRootFolder(photos.string() + "/", "Photos");
    edited = f.addMaster("EDITED", f.addFolder(root, ""), "edited");
    f.addDevelopSettings(edited, tremoline::tests::LightroomFixture::developText("Exposure2012 = 0.5"));
    f.close();
  }
  tremoline::tests::LightroomPreviewsFixture previews(source);
  previews.addPyramidWithLevels(edited, "8D3A61F2", "d1", {120, 240});
  previews.writePyramidFile("8D3A61F2", "d1",
                            {tremoline::tests::LightroomPreviewsFixture::jpeg(12, 8),
                             tremoline::tests::LightroomPreviewsFixture::jpeg(24, 16)});
  previews.close();
  return source;
}

TEST(CliPreviewsIntoFolders, PreviewsAreNamedAfterTheirMastersWithExtensionsAndReadableModes) {
  const struct {
    const char* name;
    std::vector<std::string> options;
    std::string preview;
  } cases[] = {
      {"named after the master", {}, "edited.jpg"},
      {"with a suffix", {"--preview-suffix", "_pv"}, "edited_pv.jpg"},
      {"with a suffix of path separators", {"--preview-suffix", "/../pv"}, "edited_.._pv.jpg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tremoline::tests::TemporaryFolder folder;
    const auto source = lightroomWithPreview(folder.path() / "source");
    // The reader writes the previews it hands out into the temporary folder: this run's own.
    fs::create_directories(folder.path() / "tmp");
    auto environment = tremoline::tests::stateBelow(folder.path());
    environment.emplace_back("TMPDIR", (folder.path() / "tmp").string());
    std::vector<std::string> arguments{
        "convert", source,       "--to",   "folders",           "--out",    "out",  "--name",
        "Tree",    "--previews", "always", "--preview-quality", "any-size", "--yes"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const mode_t mask = ::umask(022);
    const auto run = tremoline::tests::runCli({folder.path(), environment}, arguments);
    ::umask(mask);
    // A tree without sidecars loses the catalog's values, which the run reports (3).
    ASSERT_TRUE(run.status == 0 || run.status == 3) << run.status << "\n" << run.err;
    std::vector<std::string> names;
    for (const auto& item : fs::recursive_directory_iterator(folder.path() / "out" / "Tree" / "Previews")) {
      if (!item.is_regular_file()) continue;
      const auto name = item.path().filename().string();
      names.push_back(name);
      EXPECT_FALSE(item.path().extension().empty()) << name << " has no extension";
      struct stat info {};
      ASSERT_EQ(::stat(item.path().c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 0777, 0644u) << name;
      // The extension names what the file holds.
      std::ifstream in(item.path(), std::ios::binary);
      EXPECT_TRUE(in.get() == 0xFF && in.get() == 0xD8) << name << " holds no JPEG";
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, std::vector<std::string>{c.preview});
  }
}

}  // namespace
