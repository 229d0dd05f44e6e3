// The README's own commands and tables, held against the program: every "$ tremoline …" line of its
// console blocks is run on fixture catalogs of the names it uses, and its table of pairs is the one
// the conversion table gives.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kit/conversion/conversion_destinations.h"
#include "kit/model/catalog_type.h"
#include "support/kit/app/app_fixtures.h"
#include "support/kit/captureone/captureone_fixture.h"
#include "support/kit/photos/photos_library_fixture.h"
#include "support/kit/takeout_fixture.h"
#include "support/temporary_folder.h"
#include "tremoline_test_paths.h"

namespace {

namespace fs = std::filesystem;
using tremoline::kit::CatalogType;

// Reads the whole README of the source tree. A file that cannot be opened gives an empty text
// rather than an error here; both tests then fail on their closing counts, since no command has
// run and no table row was found.
std::string readme() {
  std::ifstream in(fs::path(TREMOLINE_SOURCE_DIR) / "README.md");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// std::getline drops each line's end, takes a last line that has none, and adds no empty line
// after a final line end.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

// Makes one shell word of a text. Nothing is special between single quotes except the quote
// itself, so that one closes the word, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'. Names with spaces, such as Photos Library.photoslibrary, stay one argument this way.
std::string quoted(const std::string& text) {
  std::string result = "'";
  for (const char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return result + "'";
}

// Replaces every whole-word `name` of a command (as the README writes it, quoted or not) with `path`.
void substitute(std::string& command, const std::string& name, const std::string& path) {
  // The form in double quotes is replaced together with its quotes, because the path brings its
  // own single quotes; left in place they would become part of the file name.
  for (const auto& form : {"\"" + name + "\"", name}) {
    std::size_t at = 0;
    while ((at = command.find(form, at)) != std::string::npos) {
      // A name counts from the command's start, after a space or after the = of an option, so
      // Main.lrcat inside out/Main.lrcat stays as it is. Position 0 is tested first, which keeps
      // the look at the character before it within the text.
      const bool starts = at == 0 || command[at - 1] == ' ' || command[at - 1] == '=';
      const bool ends =
          at + form.size() == command.size() || command[at + form.size()] == ' ' || command[at + form.size()] == '"';
      if (!starts || !ends) {
        at += form.size();
        continue;
      }
      const auto replacement = quoted(path);
      command.replace(at, form.size(), replacement);
      // The search goes on behind the inserted path, so this pass does not take a name inside that
      // path for one of the command's own.
      at += replacement.size();
    }
  }
}

// The commands run in the README's order in one work folder with one state, and nothing is cleared
// between them: what an earlier example wrote is still there for a later one.
TEST(Readme, EveryCommandItShowsIsAcceptedAndRuns) {
  tremoline::tests::TemporaryFolder folder;
  const auto work = folder.path() / "work";
  fs::create_directories(work);
  // The catalogs the README's examples name, as fixtures of their kinds.
  const std::map<std::string, fs::path> catalogs{
      {"Wedding.lrcat", tremoline::tests::smallLightroomCatalog(folder.path() / "wedding", 3)},
      {"Travel.lrcat", tremoline::tests::smallLightroomCatalog(folder.path() / "travel", 2, "C:/Users/anna/Pictures/")},
      {"Main.lrcat", tremoline::tests::smallLightroomCatalog(folder.path() / "main", 2, "/Volumes/Photos/Pictures/")},
      {"Photos Library.photoslibrary",
       tremoline::testing::buildPhotosSampleLibrary(folder.path() / "photos",
                                                    tremoline::testing::currentPhotosGenerations().back(), "Photos")
           .package},
      {"Studio.cocatalog", tremoline::testing::writeGoldenCaptureOneCatalog(folder.path() / "studio", 1600)},
      {"Takeout", tremoline::testing::writeTakeoutExport(folder.path() / "takeout")},
  };
  fs::create_directories(folder.path() / "photo disk" / "2019" / "Trip");
  std::ofstream(folder.path() / "photo disk" / "2019" / "Trip" / "DSC_1000.NEF") << "raw";
  // The folders the examples map recorded paths to, holding the photos those catalogs record.
  const auto pictures =
      tremoline::tests::smallLightroomCatalog(folder.path() / "pictures", 2).parent_path().parent_path() / "Photos";
  const auto disk = folder.path() / "disk";
  fs::create_directories(disk);
  // Main.lrcat records its masters below /Volumes/Photos/Pictures/, so the folder standing in for
  // that volume has to hold them in a folder named Pictures. The target's parent must exist before
  // the rename.
  fs::rename(
      tremoline::tests::smallLightroomCatalog(folder.path() / "onDisk", 2).parent_path().parent_path() / "Photos",
      disk / "Pictures");
  fs::create_directories(folder.path() / "home");
  // The first name ends in a slash, so its path gets one too; the text that follows in the command
  // then joins on as before.
  const std::map<std::string, fs::path> mapped{
      {"/mnt/pictures/", pictures.string() + "/"}, {"/media/anna/Photos", disk}, {"/srv/anna", folder.path() / "home"}};
  std::size_t run = 0;
  bool inConsole = false;
  for (const auto& line : lines(readme())) {
    if (line.rfind("```", 0) == 0) {
      // A fence with exactly this word opens a console block. Any other fence, the bare closing
      // one included, ends it, so commands shown in blocks of other kinds are not run.
      inConsole = line == "```console";
      continue;
    }
    if (!inConsole || line.rfind("$ tremoline ", 0) != 0) continue;
    std::string command = line.substr(2);
    for (const auto& [name, path] : catalogs) substitute(command, name, path.string());
    for (const auto& [name, path] : mapped) {
      // These are prefixes of longer paths and also stand inside option values, so they are
      // replaced as plain text without the whole-word test used for the catalogs.
      for (auto at = command.find(name); at != std::string::npos; at = command.find(name, at + 1)) {
        command.replace(at, name.size(), path.string());
      }
    }
    // The program's name is replaced after the catalogs and folders, so nothing in the binary's
    // own path can be taken for one of the README's names.
    command.replace(0, std::string("tremoline").size(), quoted(TREMOLINE_CLI_BINARY));
    // The fixtures' referenced files are on disks of their own, mounted here as folders.
    command += " --volume-map " + quoted("Fixture Disk=" + (folder.path() / "studio" / "Fixture").string()) +
               " --volume-map " + quoted("Photo Disk=" + (folder.path() / "photo disk").string());
    SCOPED_TRACE(line);
    // Relative outputs land in the work folder, and the assignments before the command give it
    // state, data and cache of its own. With /dev/null as input a question finds no answer instead
    // of waiting for one.
    const auto script = "cd " + quoted(work.string()) +
                        " && XDG_STATE_HOME=" + quoted((folder.path() / "state").string()) +
                        " XDG_DATA_HOME=" + quoted((folder.path() / "data").string()) +
                        " XDG_CACHE_HOME=" + quoted((folder.path() / "cache").string()) + " " + command +
                        " < /dev/null > out.txt 2> err.txt";
    const int status = std::system(script.c_str());
    // The exit code can be read only from a shell that ended by itself, so this is asserted before
    // WEXITSTATUS is used.
    ASSERT_TRUE(WIFEXITED(status)) << command;
    std::ifstream err(work / "err.txt");
    std::ostringstream errText;
    errText << err.rdbuf();
    // The program takes the command as written and converts what the example says it does.
    const int code = WEXITSTATUS(status);
    // Status 3 is a conversion that left something out, which an example may well do; a refused
    // command line (2) or a failure (1) is not accepted.
    EXPECT_TRUE(code == 0 || code == 3) << "exit " << code << "\n" << command << "\n" << errText.str();
    ++run;
  }
  // Without a lower bound the test would pass on nothing at all once the README wrote its fences
  // or prompts differently.
  EXPECT_GE(run, 8u);
}

TEST(Readme, ThePairTableIsTheConversionTable) {
  // The keys have to match the first cell of the README's rows letter for letter, after trimming.
  const std::map<std::string, const CatalogType*> sources{
      {"Lightroom Classic", &CatalogType::lightroom()},
      {"Apple Photos", &CatalogType::newApplePhotos()},
      {"older Apple Photos", &CatalogType::photosLegacy()},
      {"Aperture", &CatalogType::aperture()},
      {"Capture One catalog", &CatalogType::captureOne()},
      {"Capture One session", &CatalogType::captureOneSession()},
      {"Luminar 4", &CatalogType::luminar4()},
      {"Luminar AI", &CatalogType::luminarAI()},
      {"Luminar Neo", &CatalogType::luminarNeo()},
      {"Google Photos takeout", &CatalogType::googlePhotos()},
      {"iView MediaPro", &CatalogType::iViewMedia()},
      {"folder tree", &CatalogType::fileSystem()},
  };
  // The cells are compared by position and the table's heading is not read, so this order has to
  // be the order of the README's columns.
  const std::vector<const CatalogType*> columns{
      &CatalogType::fileSystem(), &CatalogType::lightroom(),  &CatalogType::captureOne(),    &CatalogType::luminar4(),
      &CatalogType::luminarAI(),  &CatalogType::luminarNeo(), &CatalogType::newApplePhotos()};
  std::size_t rows = 0;
  for (const auto& line : lines(readme())) {
    if (line.rfind("| ", 0) != 0) continue;
    std::vector<std::string> cells;
    // The leading bar is dropped so that the first cell is the source's name: "| Aperture | yes |
    // yes |" gives Aperture, yes, yes, with no empty cell after the last bar.
    std::istringstream in(line.substr(1));
    for (std::string cell; std::getline(in, cell, '|');) {
      // A blank cell survives the trimming: nothing is found, the first erase empties it, and npos
      // + 1 wraps to 0 for the second.
      cell.erase(0, cell.find_first_not_of(' '));
      cell.erase(cell.find_last_not_of(' ') + 1);
      cells.push_back(cell);
    }
    const auto source = sources.find(cells.front());
    // Headings, separators and rows of other tables are passed over: a row counts if its first
    // cell is a known source and it has eight cells, the name and seven destinations.
    if (source == sources.end() || cells.size() != columns.size() + 1) continue;
    ++rows;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      // Holds in both directions: a yes for a pair that cannot run fails, and so does any other
      // word for a pair that can.
      EXPECT_EQ(cells[i + 1] == "yes", tremoline::kit::canRunConversion(*source->second, *columns[i]))
          << cells.front() << " into " << columns[i]->name();
    }
  }
  // A source whose row is absent, or was skipped for its number of cells, shows up here.
  EXPECT_EQ(rows, sources.size());
}

}  // namespace
