// The built `tremoline` run as a user runs it: exit status, signals, what reaches stdout and stderr,
// the refusals of --out and the run's log.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <locale>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/cli_run.h"
#include "support/damaged_database.h"
#include "support/kit/app/app_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/kit/lightroom/lightroom_preset_catalog.h"
#include "support/kit/photos/photos_library_fixture.h"
#include "support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct Signal {
  int number;
  /// Sent this long after `ready` first answers true (or after the start, without one).
  std::chrono::milliseconds delay;
  std::function<bool()> ready;
};

struct Run {
  int status = -1;
  std::string out;
  std::string err;
  /// From the last signal sent to the end of the process.
  std::chrono::milliseconds afterLastSignal{0};
  size_t signalsSent = 0;
  /// From the moment the handler of the last signal said "cancelling" to the end of the process, and the
  /// processor time the process spent in that while: what a loaded machine delays is the first.
  std::optional<std::chrono::milliseconds> afterDelivery;
  std::chrono::milliseconds processorAfterDelivery{0};
};

// Processor time (user and system, all threads) `pid` has used so far; zero when unreadable.
std::chrono::milliseconds processorTimeOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  // utime and stime are the 14th and 15th fields; the state, the 3rd, comes first after the name.
  for (int i = 3; i < 14 && fields >> field; ++i) {
  }
  long long user = 0, system = 0;
  if (!(fields >> user >> system)) return {};
  return std::chrono::milliseconds((user + system) * 1000 / ::sysconf(_SC_CLK_TCK));
}

std::chrono::milliseconds processorTimeOf(const struct rusage& usage) {
  const auto ms = [](const timeval& t) { return static_cast<long long>(t.tv_sec) * 1000 + t.tv_usec / 1000; };
  return std::chrono::milliseconds(ms(usage.ru_utime) + ms(usage.ru_stime));
}

// Whether `path` holds `text` after its first `from` bytes.
bool holdsAfter(const fs::path& path, std::uintmax_t from, const std::string& text) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(from));
  std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return rest.find(text) != std::string::npos;
}

// Runs the binary with `arguments` in `folder` (stdout into `stdoutPath` when given), with the run's
// logs under folder/state.
Run runTremoline(const fs::path& folder, const std::vector<std::string>& arguments,
                 const std::vector<Signal>& signals = {}, const std::optional<fs::path>& stdoutPath = {},
                 const std::optional<fs::path>& workingFolder = {}) {
  tremoline::tests::CliSetup setup{folder, tremoline::tests::stateBelow(folder), {}, workingFolder, stdoutPath};
  setup.environment.emplace_back("TZ", "UTC");
  const auto outPath = setup.outPath();
  const auto errPath = setup.errPath();
  const pid_t pid = tremoline::tests::startCli(setup, arguments);
  Run run;
  const auto start = Clock::now();
  Clock::time_point lastSignal = start;
  std::uintmax_t errBeforeSignal = 0;
  std::optional<Clock::time_point> delivered;
  std::chrono::milliseconds processorAtDelivery{0};
  int status = 0;
  struct rusage usage {};
  size_t next = 0;
  while (true) {
    // Once the signals are sent, still watched until the handler of the last one has spoken.
    const bool watching = signals.size() > next || (!signals.empty() && !delivered);
    const pid_t done = ::wait4(pid, &status, watching ? WNOHANG : 0, &usage);
    if (done == pid) break;
    if (signals.size() > next) {
      const auto& signal = signals[next];
      const bool due = signal.ready ? signal.ready() : Clock::now() - start >= signal.delay;
      if (due) {
        if (signal.ready) std::this_thread::sleep_for(signal.delay);
        std::error_code ec;
        errBeforeSignal = fs::file_size(errPath, ec);
        if (ec) errBeforeSignal = 0;
        ::kill(pid, signal.number);
        lastSignal = Clock::now();
        ++next;
        continue;
      }
    } else if (holdsAfter(errPath, errBeforeSignal, "cancelling")) {
      delivered = Clock::now();
      processorAtDelivery = processorTimeOf(pid);
      continue;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (Clock::now() - start > std::chrono::seconds(60)) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ADD_FAILURE() << "tremoline did not end within a minute";
      break;
    }
  }
  const auto end = Clock::now();
  run.afterLastSignal = std::chrono::duration_cast<std::chrono::milliseconds>(end - lastSignal);
  run.signalsSent = next;
  if (delivered) {
    run.afterDelivery = std::chrono::duration_cast<std::chrono::milliseconds>(end - *delivered);
    run.processorAfterDelivery = processorTimeOf(usage) - processorAtDelivery;
  }
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (!stdoutPath) run.out = readAll(outPath);
  run.err = readAll(errPath);
  return run;
}

// A Lightroom catalog folder/Catalog/Catalog.lrcat of `count` JPEG masters in folder/Photos/2019,
// of which those `missing` answers true for have no file.
fs::path lightroomCatalog(const fs::path& folder, int count, const std::function<bool(int)>& missing = {},
                          bool writeFiles = true, bool withCopyAndAlbum = false) {
  const auto catalog = folder / "Catalog" / "Catalog.lrcat";
  fs::create_directories(catalog.parent_path());
  const auto photos = folder / "Photos";
  fs::create_directories(photos / "2019");
  tremoline::tests::LightroomFixture fixture(catalog.string());
  fixture.db().execute("BEGIN");
  const auto root = fixture.addRootFolder(photos.string() + "/", "Photos");
  const auto year = fixture.addFolder(root, "2019/");
  const auto jpeg = tremoline::testing::datedJpeg("2019:06:22 14:05:31", std::nullopt);
  for (int i = 0; i < count; ++i) {
    const std::string base = "IMG_" + std::to_string(1000 + i);
    char uuid[40];
    std::snprintf(uuid, sizeof uuid, "00000000-0000-4000-8000-%012d", i);
    const auto image = fixture.addMaster(uuid, year, base);
    if (writeFiles && !(missing && missing(i))) writeBytes(photos / "2019" / (base + ".jpg"), jpeg);
    if (withCopyAndAlbum && i == 0) {
      // A virtual copy of the first master and an album holding it.
      tremoline::tests::LightroomImageRow copy;
      copy.uuid = "10000000-0000-4000-8000-000000000000";
      copy.masterImage = image;
      copy.copyName = "Black and white";
      copy.rootFile = fixture.db()
                          .fetchValue<std::int64_t>("SELECT rootFile FROM Adobe_images WHERE id_local = ?", {image})
                          .value();
      fixture.addImage(copy);
      const auto album = fixture.addCollection("Best", "com.adobe.ag.library.collection");
      fixture.addCollectionImage(album, image);
    }
  }
  fixture.db().execute("COMMIT");
  fixture.close();
  return catalog;
}

// A folder tree with two raw files that are no raw files, and one good JPEG.
fs::path corruptRawTree(const fs::path& folder) {
  const auto tree = folder / "Corrupt";
  std::vector<std::uint8_t> raw = {'I', 'I', '*', 0, 8, 0, 0, 0};
  for (int i = 0; i < 4000; ++i) raw.push_back(static_cast<std::uint8_t>((i * 7919) % 251));
  writeBytes(tree / "IMG_1.CR2", raw);
  raw[8] = 0xFF;
  writeBytes(tree / "IMG_2.NEF", raw);
  writeBytes(tree / "good.jpg", tremoline::testing::datedJpeg("2021:03:07 10:00:00", std::nullopt));
  return tree;
}

// A Lightroom catalog whose database is cut short after its header.
fs::path damagedCatalog(const fs::path& folder) {
  const auto catalog = folder / "Damaged" / "Broken.lrcat";
  std::vector<std::uint8_t> bytes = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', 0};
  for (int i = 0; i < 3000; ++i) bytes.push_back(static_cast<std::uint8_t>((i * 31) % 256));
  writeBytes(catalog, bytes);
  return catalog;
}

std::vector<fs::path> logFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder / "state" / "tremoline" / "logs", ec)) {
    files.push_back(entry.path());
  }
  return files;
}

bool isJSON(const std::string& text) {
  try {
    [[maybe_unused]] const auto parsed = nlohmann::json::parse(text);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// The exit status of each outcome, with what the user reads about it.
struct ExitCase {
  const char* name;
  std::function<std::vector<std::string>(const fs::path&)> arguments;
  int status;
  std::vector<std::string> stderrHolds;
};

class ExitStatus : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ExitStatus, OfEachOutcome) {
  tremoline::tests::TemporaryFolder folder;
  const auto& c = GetParam();
  const auto arguments = c.arguments(folder.path());
  const auto run = runTremoline(folder.path(), arguments);
  EXPECT_EQ(run.status, c.status) << run.err;
  for (const auto& text : c.stderrHolds) EXPECT_NE(run.err.find(text), std::string::npos) << text << "\n" << run.err;
  // The terminal never shows the kit's classes, enums or SQL.
  for (const char* internal : {"Case::", "SELECT ", "while running", "SQLite code", "CatalogError", "KitError"}) {
    EXPECT_EQ(run.err.find(internal), std::string::npos) << internal << "\n" << run.err;
  }
}

std::string path(const fs::path& p) { return p.string(); }

INSTANTIATE_TEST_SUITE_P(
    Cli, ExitStatus,
    ::testing::Values(
        ExitCase{"every_master_converted",
                 [](const fs::path& f) {
                   return std::vector<std::string>{
                       "convert", path(lightroomCatalog(f, 10)), "--to", "folders", "--out", path(f / "out")};
                 },
                 0,
                 {"photos: 10 of 10 converted", "conversion.log.csv", "Log: "}},
        // What a folder tree cannot hold is lost all the same: the run is not complete.
        ExitCase{"what_a_folder_tree_cannot_hold_is_a_loss",
                 [](const fs::path& f) {
                   return std::vector<std::string>{"convert", path(lightroomCatalog(f, 3, {}, true, true)),
                                                   "--to",    "folders",
                                                   "--out",   path(f / "out")};
                 },
                 3,
                 {"photos: 3 of 3 converted", "virtual copies: 0 of 1 converted (a folder tree keeps the master",
                  "albums: 0 of 1 converted (a folder tree has no albums)"}},
        ExitCase{"one_master_missing_of_ten",
                 [](const fs::path& f) {
                   return std::vector<std::string>{
                       "convert", path(lightroomCatalog(f, 10, [](int i) { return i == 3; })),
                       "--to",    "folders",
                       "--out",   path(f / "out")};
                 },
                 3,
                 {"photos: 9 of 10 converted", "IMG_1003.jpg"}},
        // The sample library's referenced raw lies on a disk that is not here: every master is
        // written but that one, whose copy fails, so the run is not complete.
        ExitCase{
            "a_copy_that_fails_of_a_library_counted_whole",
            [](const fs::path& f) {
              tremoline::testing::buildPhotosSampleLibrary(f, tremoline::testing::currentPhotosGenerations().back());
              return std::vector<std::string>{
                  "convert", path(f / "Sample.photoslibrary"), "--to", "folders", "--out", path(f / "out"), "--yes"};
            },
            3,
            {"Not converted", "DSC_1000.NEF"}},
        // The folder that holds a Lightroom catalog given instead of the catalog: no photo is in
        // the tree itself, and nothing is written.
        ExitCase{"a_folder_holding_only_a_catalog",
                 [](const fs::path& f) {
                   lightroomCatalog(f, 2);
                   return std::vector<std::string>{"convert", path(f / "Catalog"), "--to", "lightroom",
                                                   "--out",   path(f / "out")};
                 },
                 1,
                 {"no photos or videos", "Catalog.lrcat"}},
        ExitCase{"an_empty_folder_tree",
                 [](const fs::path& f) {
                   fs::create_directories(f / "Empty" / "2021");
                   return std::vector<std::string>{"convert",   path(f / "Empty"), "--to",
                                                   "lightroom", "--out",           path(f / "out")};
                 },
                 1,
                 {"no photos or videos"}},
        ExitCase{"every_master_missing",
                 [](const fs::path& f) {
                   return std::vector<std::string>{"convert", path(lightroomCatalog(f, 10, [](int) { return true; })),
                                                   "--to",    "folders",
                                                   "--out",   path(f / "out")};
                 },
                 1,
                 {"photos: 0 of 10 converted", "Nothing usable was written"}},
        ExitCase{"damaged_catalog_info",
                 [](const fs::path& f) {
                   return std::vector<std::string>{"info", path(damagedCatalog(f))};
                 },
                 1,
                 {"Broken.lrcat", "Log: "}},
        // A damaged page the reader reads past: the stack it held is gone, and the summary says which
        // catalog is damaged.
        ExitCase{"damaged_page_of_the_source",
                 [](const fs::path& f) {
                   const auto catalog = tremoline::tests::stackedLightroomCatalog(f);
                   tremoline::testing::damageTablePage(catalog, "AgLibraryFolderStackImage");
                   return std::vector<std::string>{
                       "convert", path(catalog), "--to", "captureone", "--out", path(f / "out")};
                 },
                 3,
                 {"photos: 3 of 3 converted", "Corrupted data in the source: The catalog ", "Catalog.lrcat is damaged"}},
        // The listing of that catalog lacks the stack as well, and says why.
        ExitCase{"damaged_page_of_the_source_dump",
                 [](const fs::path& f) {
                   const auto catalog = tremoline::tests::stackedLightroomCatalog(f);
                   tremoline::testing::damageTablePage(catalog, "AgLibraryFolderStackImage");
                   return std::vector<std::string>{"dump", path(catalog)};
                 },
                 1,
                 {"tremoline dump: The catalog ", "Catalog.lrcat is damaged", "is left out"}},
        // The timeline reads the capture dates through Lightroom's index of them: a damaged page there
        // leaves days out while the catalog loads, and the timeline says so.
        ExitCase{"damaged_page_of_the_source_timeline",
                 [](const fs::path& f) {
                   const auto catalog = tremoline::tests::stackedLightroomCatalog(f);
                   sqlite3* db = nullptr;
                   EXPECT_EQ(sqlite3_open(catalog.c_str(), &db), SQLITE_OK);
                   EXPECT_EQ(sqlite3_exec(db,
                                          "CREATE INDEX index_Adobe_images_captureTime "
                                          "ON Adobe_images( captureTime )",
                                          nullptr, nullptr, nullptr),
                             SQLITE_OK);
                   sqlite3_close(db);
                   tremoline::testing::damageTablePage(catalog, "index_Adobe_images_captureTime");
                   return std::vector<std::string>{"timeline", path(catalog)};
                 },
                 1,
                 {"tremoline timeline: The catalog ", "Catalog.lrcat is damaged", "is left out"}},
        ExitCase{"damaged_catalog_convert",
                 [](const fs::path& f) {
                   return std::vector<std::string>{"convert", path(damagedCatalog(f)), "--to", "folders",
                                                   "--out",   path(f / "out")};
                 },
                 1,
                 {"Broken.lrcat", "failed", "Log: "}},
        ExitCase{"missing_source",
                 [](const fs::path& f) {
                   return std::vector<std::string>{
                       "convert", path(f / "nowhere.lrcat"), "--to", "folders", "--out", path(f / "out")};
                 },
                 1,
                 {"nowhere.lrcat: no such file or folder"}},
        ExitCase{"unknown_option",
                 [](const fs::path& f) {
                   return std::vector<std::string>{"convert", path(f),       "--to",        "folders",
                                                   "--out",   path(f / "o"), "--frobnicate"};
                 },
                 2,
                 {"unknown option --frobnicate", "Usage: tremoline convert"}},
        ExitCase{"same_kind_refused",
                 [](const fs::path& f) {
                   return std::vector<std::string>{
                       "convert", path(lightroomCatalog(f, 1)), "--to", "lightroom", "--out", path(f / "out")};
                 },
                 2,
                 {"cannot be converted into 'lightroom'", "it can go to: folders"}},
        // Every photo arrives and Photos holds all the catalog has.
        ExitCase{"lightroom_into_photos",
                 [](const fs::path& f) {
                   return std::vector<std::string>{
                       "convert", path(lightroomCatalog(f, 3)), "--to", "photos", "--out", path(f / "out")};
                 },
                 0,
                 // The copied masters lie beside the library, and the summary says so.
                 {"photos: 3 of 3 converted", "masters: copied into ", "Masters beside the library"}},
        // A virtual copy becomes a photo of its own in Photos: a loss the run reports.
        ExitCase{"lightroom_with_a_virtual_copy_into_photos",
                 [](const fs::path& f) {
                   return std::vector<std::string>{"convert", path(lightroomCatalog(f, 3, {}, true, true)),
                                                   "--to",    "photos",
                                                   "--out",   path(f / "out")};
                 },
                 3,
                 {"photos: 3 of 3 converted", "virtual copies: 1 of 1 converted",
                  "a virtual copy becomes a photo of its own"}},
        ExitCase{"folder_tree_into_photos_refused",
                 [](const fs::path& f) {
                   return std::vector<std::string>{"convert", path(corruptRawTree(f)), "--to", "photos",
                                                   "--out",   path(f / "out")};
                 },
                 2,
                 {"cannot be converted into 'photos'"}},
        ExitCase{"out_inside_the_source_tree",
                 [](const fs::path& f) {
                   const auto tree = corruptRawTree(f);
                   return std::vector<std::string>{"convert",   path(tree), "--to",
                                                   "lightroom", "--out",    path(tree / "sub" / "out")};
                 },
                 2,
                 {"lies inside the source's folder"}},
        ExitCase{"out_beside_the_catalog_file",
                 [](const fs::path& f) {
                   return std::vector<std::string>{"convert", path(lightroomCatalog(f, 1)), "--to", "folders",
                                                   "--out",   path(f / "Catalog" / "out")};
                 },
                 2,
                 {"lies inside the source's folder"}},
        ExitCase{"out_not_empty",
                 [](const fs::path& f) {
                   tremoline::testing::writeText(f / "out" / "keep.txt", "mine");
                   return std::vector<std::string>{
                       "convert", path(lightroomCatalog(f, 1)), "--to", "folders", "--out", path(f / "out")};
                 },
                 2,
                 {"out is not empty", "/out is not empty", "--merge", "--force"}},
        ExitCase{"merge_and_force",
                 [](const fs::path& f) {
                   tremoline::testing::writeText(f / "out" / "keep.txt", "mine");
                   return std::vector<std::string>{
                       "convert", path(lightroomCatalog(f, 1)), "--to", "folders", "--out", path(f / "out"), "--merge",
                       "--force"};
                 },
                 2,
                 {"--merge and --force exclude each other"}},
        ExitCase{"merge_into_a_catalog",
                 [](const fs::path& f) {
                   return std::vector<std::string>{
                       "convert", path(lightroomCatalog(f, 1)), "--to", "captureone", "--out", path(f / "out"),
                       "--merge"};
                 },
                 2,
                 {"--merge has no effect for --to captureone: only a folder tree is merged into"}},
        ExitCase{"folder_tree_into_folders_refused",
                 [](const fs::path& f) {
                   const auto tree = corruptRawTree(f);
                   return std::vector<std::string>{"convert", path(tree), "--to", "folders", "--out", path(f / "out")};
                 },
                 2,
                 {"cannot be converted into 'folders'"}},
        ExitCase{"out_not_empty_forced",
                 [](const fs::path& f) {
                   tremoline::testing::writeText(f / "out" / "keep.txt", "mine");
                   return std::vector<std::string>{
                       "convert", path(lightroomCatalog(f, 1)), "--to", "folders", "--out", path(f / "out"), "--force"};
                 },
                 0,
                 {"photos: 1 of 1 converted"}},
        // One flag given twice with two values: which one was meant is not for the run to guess,
        // and nothing is read or written.
        ExitCase{"out_given_twice",
                 [](const fs::path& f) {
                   return std::vector<std::string>{"convert", path(lightroomCatalog(f, 1)),
                                                   "--to",    "folders",
                                                   "--out",   path(f / "out"),
                                                   "--out",   path(f / "other")};
                 },
                 2,
                 {"--out is given twice", "/out", "/other"}},
        ExitCase{"to_given_twice",
                 [](const fs::path& f) {
                   return std::vector<std::string>{"convert", path(lightroomCatalog(f, 1)),
                                                   "--to",    "folders",
                                                   "--to=captureone",
                                                   "--out",   path(f / "out")};
                 },
                 2,
                 {"--to is given twice (folders, captureone)"}},
        ExitCase{"answer_given_twice",
                 [](const fs::path& f) {
                   return std::vector<std::string>{"convert",  path(lightroomCatalog(f, 1)),
                                                   "--to",     "folders",
                                                   "--out",    path(f / "out"),
                                                   "--answer", "volumes-offline=convert-anyway",
                                                   "--answer", "volumes-offline=stop"};
                 },
                 2,
                 {"--answer volumes-offline is given twice (convert-anyway, stop)"}},
        ExitCase{"copy_and_reference",
                 [](const fs::path& f) {
                   return std::vector<std::string>{
                       "convert", path(lightroomCatalog(f, 1)), "--to", "captureone", "--out", path(f / "out"),
                       "--copy",  "--reference"};
                 },
                 2,
                 {"--copy and --reference contradict each other"}},
        ExitCase{"log_file_given_twice",
                 [](const fs::path& f) {
                   return std::vector<std::string>{"info", path(lightroomCatalog(f, 1)), "--log-file",
                                                   path(f / "a.log"), "--log-file", path(f / "b.log")};
                 },
                 2,
                 {"--log-file is given twice", "a.log", "b.log"}},
        ExitCase{"path_map_of_one_prefix_twice",
                 [](const fs::path& f) {
                   return std::vector<std::string>{"info",       path(lightroomCatalog(f, 1)),
                                                   "--path-map", "C:/Photos=" + path(f / "a"),
                                                   "--path-map", "c:\\Photos\\=" + path(f / "b")};
                 },
                 2,
                 {"--path-map maps C:/Photos twice", "/a", "/b"}},
        ExitCase{"volume_map_of_one_volume_twice",
                 [](const fs::path& f) {
                   return std::vector<std::string>{"info",         path(lightroomCatalog(f, 1)),
                                                   "--volume-map", "Photos=" + path(f / "a"),
                                                   "--volume-map", "Photos=" + path(f / "b")};
                 },
                 2,
                 {"--volume-map maps Photos twice", "/a", "/b"}},
        // Styles are written outside the export folder, and never into the source.
        ExitCase{"styles_folder_inside_the_source",
                 [](const fs::path& f) {
                   const auto source = tremoline::kit::testing::buildPresetLightroomCatalog(f / "Mei");
                   return std::vector<std::string>{"convert",
                                                   source.catalog,
                                                   "--to",
                                                   "captureone",
                                                   "--out",
                                                   path(f / "out"),
                                                   "--presets",
                                                   "tag",
                                                   "--lightroom-presets",
                                                   source.presets,
                                                   "--styles-folder",
                                                   path(f / "Mei" / "Styles")};
                 },
                 2,
                 {"--styles-folder ", "/Mei/Styles lies inside the source's folder "}},
        // A presets folder that is not there would leave every preset out, the folder unnamed.
        ExitCase{"lightroom_presets_folder_missing",
                 [](const fs::path& f) {
                   const auto source = tremoline::kit::testing::buildPresetLightroomCatalog(f / "Mei");
                   return std::vector<std::string>{"convert", source.catalog,
                                                   "--to",    "captureone",
                                                   "--out",   path(f / "out"),
                                                   "--presets", "apply",
                                                   "--lightroom-presets", path(f / "Develop Presets")};
                 },
                 2,
                 {"--lightroom-presets ", "/Develop Presets is not a folder"}},
        ExitCase{"bad_path_map",
                 [](const fs::path& f) {
                   return std::vector<std::string>{"info", path(lightroomCatalog(f, 1)), "--path-map", "nomapping"};
                 },
                 2,
                 {"--path-map expects FROM=TO"}}),
    [](const ::testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

// One large catalog for the signal tests: reading it takes seconds; its masters need no files to be read.
class CliSignals : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    source_ = new tremoline::tests::TemporaryFolder;
    catalog_ = lightroomCatalog(source_->path(), 60000, {}, false);
  }
  static void TearDownTestSuite() {
    delete source_;
    source_ = nullptr;
  }
  static tremoline::tests::TemporaryFolder* source_;
  static fs::path catalog_;
};
tremoline::tests::TemporaryFolder* CliSignals::source_ = nullptr;
fs::path CliSignals::catalog_;

// How much processor time a cancel may still use, in milliseconds, whatever the machine's load. A
// sanitized build does the same work about three times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kCancelWork = 3000;
#else
constexpr long kCancelWork = 1000;
#endif

// How long a cancel may take here in milliseconds from the handler's message: a second with room on an
// idle machine, stretched by how far the machine is loaded beyond its processors.
long cancelMargin() {
  double load = 0;
  std::ifstream in("/proc/loadavg");
  in.imbue(std::locale::classic());  // the tests' global locale may group digits with '.'
  in >> load;
  const double processors = std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN));
  return static_cast<long>(2000 * std::max(1.0, load / processors));
}

// A cancel that is prompt: the signal reached the handler, little work was done after it and the
// process ended soon after.
void expectPromptCancel(const Run& run) {
  ASSERT_TRUE(run.afterDelivery.has_value()) << run.err;
  EXPECT_LT(run.processorAfterDelivery.count(), kCancelWork);
  EXPECT_LT(run.afterDelivery->count(), cancelMargin());
}

// Once the run's log exists its handlers are in place and it has started reading.
std::function<bool()> started(const fs::path& folder) {
  return [folder] { return !logFiles(folder).empty(); };
}

TEST_F(CliSignals, CtrlCDuringALongReadCancelsWithinASecond) {
  tremoline::tests::TemporaryFolder folder;
  const auto& catalog = catalog_;
  const auto run = runTremoline(folder.path(), {"convert", catalog.string(), "--to", "folders", "--out", "out"},
                                {{SIGINT, std::chrono::milliseconds(300), started(folder.path())}});
  EXPECT_EQ(run.status, 130) << run.err;
  // Within a second on an idle machine (0.05-0.4 s measured); the margin is for a loaded one.
  expectPromptCancel(run);
  EXPECT_NE(run.err.find("cancelling\xE2\x80\xA6"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Cancelled before anything was converted"), std::string::npos) << run.err;
}

TEST_F(CliSignals, SigtermAndSighupCleanUpLikeCtrlC) {
  tremoline::tests::TemporaryFolder folder;
  const auto& catalog = catalog_;
  for (const int signal : {SIGTERM, SIGHUP}) {
    const auto out = folder.path() / ("out-" + std::to_string(signal));
    fs::remove_all(folder.path() / "state");
    const auto run = runTremoline(folder.path(), {"convert", catalog.string(), "--to", "folders", "--out", out},
                                  {{signal, std::chrono::milliseconds(300), started(folder.path())}});
    // As shells report a process ended by the signal: 143 for SIGTERM, 129 for SIGHUP.
    EXPECT_EQ(run.status, 128 + signal) << signal << ": " << run.err;
    EXPECT_NE(run.err.find("cancelling"), std::string::npos) << run.err;
    // Nobody pressed Ctrl-C: the message names what happened.
    EXPECT_EQ(run.err.find("Ctrl-C"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(signal == SIGTERM ? "terminated" : "hung up"), std::string::npos) << run.err;
    // The run's log is written and names the cancellation; no copy of a master was left half done.
    const auto logs = logFiles(folder.path());
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(run.err.find(logs.front().string()), std::string::npos) << run.err;
    EXPECT_FALSE(readAll(logs.front()).empty());
    EXPECT_FALSE(fs::exists(out / "Catalog" / "IMG_1000.jpg"));
  }
}

// A supervisor reads the document's status: it is the one the process ends with, also after SIGTERM,
// whether the run stopped while reading or while writing.
TEST_F(CliSignals, JSONGivesTheStatusTheRunEndsWith) {
  tremoline::tests::TemporaryFolder folder;
  const auto small = lightroomCatalog(folder.path() / "small", 4000);
  const auto errPath = folder.path() / "stderr.txt";
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    Signal signal;
  };
  const std::vector<Case> cases = {
      {"reading",
       {"convert", catalog_.string(), "--to", "folders", "--out", "read", "--json"},
       {SIGTERM, std::chrono::milliseconds(300), started(folder.path())}},
      {"writing",
       {"-v", "convert", small.string(), "--to", "folders", "--out", "written", "--json"},
       {SIGHUP, std::chrono::milliseconds(0),
        [errPath] { return readAll(errPath).find("Running all File Tasks") != std::string::npos; }}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder.path() / "state");
    const auto run = runTremoline(folder.path(), c.arguments, {c.signal});
    EXPECT_EQ(run.status, 128 + c.signal.number) << run.err.substr(run.err.size() > 2000 ? run.err.size() - 2000 : 0);
    ASSERT_TRUE(isJSON(run.out)) << run.out;
    const auto document = nlohmann::json::parse(run.out);
    EXPECT_EQ(document.value("outcome", ""), "cancelled") << run.out.substr(0, 400);
    EXPECT_EQ(document.value("exitStatus", -1), run.status) << run.out.substr(0, 400);
  }
}

TEST_F(CliSignals, ACancelBeforeWritingLeavesNoCreatedFile) {
  tremoline::tests::TemporaryFolder folder;
  tremoline::testing::writeText(folder.path() / "used" / "keep.txt", "mine");
  // At once, while the source is checked, and later, while it is read: the same outcome and words.
  for (const int delay : {0, 300}) {
    for (const char* out : {"new", "used"}) {
      SCOPED_TRACE(std::string(out) + " after " + std::to_string(delay) + " ms");
      fs::remove_all(folder.path() / "state");
      std::vector<std::string> arguments{"convert", catalog_.string(), "--to", "folders", "--out", out};
      if (std::string(out) == "used") arguments.push_back("--force");
      const auto run =
          runTremoline(folder.path(), arguments, {{SIGINT, std::chrono::milliseconds(delay), started(folder.path())}});
      EXPECT_EQ(run.status, 130) << run.err;
      EXPECT_NE(run.err.find("Cancelled before anything was converted"), std::string::npos) << run.err;
    }
  }
  // The folder the run made is gone; the used one holds only what it held.
  EXPECT_FALSE(fs::exists(folder.path() / "new"));
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder.path() / "used")) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"keep.txt"});
}

// With stderr into a pipe (`2>&1 | tee run.txt`), Ctrl-C ends the reader too: the run's cancel still
// ends as a cancel, with its clean-up, not killed by its first line to the pipe nobody reads.
TEST_F(CliSignals, CtrlCWhenTheReaderOfStderrHasGoneStillCleansUp) {
  tremoline::tests::TemporaryFolder folder;
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  tremoline::tests::CliSetup setup{folder.path(), tremoline::tests::stateBelow(folder.path())};
  setup.errDescriptor = ends[1];
  const pid_t pid =
      tremoline::tests::startCli(setup, {"convert", catalog_.string(), "--to", "folders", "--out", "new"});
  ::close(ends[1]);
  const auto ready = started(folder.path());
  for (int i = 0; i < 6000 && !ready(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ::close(ends[0]);
  ::kill(pid, SIGINT);
  EXPECT_EQ(tremoline::tests::waitForCli(pid), 130);
  EXPECT_FALSE(fs::exists(folder.path() / "new"));
}

TEST_F(CliSignals, ASecondCtrlCEndsAtOnce) {
  tremoline::tests::TemporaryFolder folder;
  const auto& catalog = catalog_;
  // The second is sent once the first was handled: two signals pending at once arrive as one.
  const auto errPath = folder.path() / "stderr.txt";
  const auto run = runTremoline(folder.path(), {"convert", catalog.string(), "--to", "folders", "--out", "out"},
                                {{SIGINT, std::chrono::milliseconds(300), started(folder.path())},
                                 {SIGINT, std::chrono::milliseconds(0),
                                  [errPath] { return readAll(errPath).find("cancelling") != std::string::npos; }}});
  EXPECT_EQ(run.status, 130) << run.err;
  // At once: the process does not wait for the cancel it began; a quarter of a cancel's margin.
  if (run.signalsSent < 2) GTEST_SKIP() << "the cancel ended before the second signal could be sent";
  EXPECT_LT(run.afterLastSignal.count(), cancelMargin() / 4) << run.err;
}

TEST(CliSignalsWhileWriting, SigtermWhileCopyingLeavesTheLogsAndAReportedResult) {
  tremoline::tests::TemporaryFolder folder;
  const auto catalog = lightroomCatalog(folder.path(), 4000);
  const auto out = folder.path() / "out";
  const auto errPath = folder.path() / "stderr.txt";
  const auto run =
      runTremoline(folder.path(), {"-v", "convert", catalog.string(), "--to", "folders", "--out", out.string()},
                   {{SIGTERM, std::chrono::milliseconds(0),
                     [errPath] { return readAll(errPath).find("Running all File Tasks") != std::string::npos; }}});
  EXPECT_EQ(run.status, 143) << run.err.substr(run.err.size() > 2000 ? run.err.size() - 2000 : 0);
  expectPromptCancel(run);
  EXPECT_NE(run.err.find("cancelling"), std::string::npos);
  // A cancel before the first file counted as converted leaves nothing this run made (a loaded machine
  // can get there first); otherwise the issue report and the result's text are written beside what was
  // copied, and the summary says so.
  std::error_code ec;
  if (!fs::exists(out, ec) || fs::is_empty(out, ec)) {
    SUCCEED() << "cancelled before any file was converted";
    return;
  }
  EXPECT_TRUE(fs::exists(out / "conversion.log.csv"));
  EXPECT_TRUE(fs::exists(out / "conversion.log.txt"));
  EXPECT_NE(readAll(out / "conversion.log.txt").find("[Cancelled]: yes"), std::string::npos);
  EXPECT_NE(run.err.find("Cancelled"), std::string::npos) << run.err.substr(run.err.size() - 1500);
}

TEST(CliOutput, StdoutHoldsOnlyTheCommandsOutputWithCorruptRawFiles) {
  tremoline::tests::TemporaryFolder folder;
  const auto tree = corruptRawTree(folder.path());
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"dump", tree.string(), "--json"},
        std::vector<std::string>{"--json", "dump", tree.string(), "--masters", "--previews"},
        std::vector<std::string>{"info", tree.string(), "--json", "-v"},
        std::vector<std::string>{"convert", tree.string(), "--to", "captureone", "--out", "out", "--json", "--force"},
        std::vector<std::string>{"convert", tree.string(), "--to", "lightroom", "--out", "lr", "--json", "--copy"}}) {
    const auto run = runTremoline(folder.path(), arguments);
    EXPECT_EQ(run.status, 0) << arguments.front() << ": " << run.err;
    EXPECT_TRUE(isJSON(run.out)) << arguments.front() << ":\n" << run.out;
  }
  // At -v the libraries' messages reach stderr too, each naming its file.
  const auto verbose = runTremoline(folder.path(), {"-v", "dump", tree.string(), "--json"});
  EXPECT_TRUE(isJSON(verbose.out)) << verbose.out;
  EXPECT_NE(verbose.err.find("Exiv2: " + (tree / "IMG_1.CR2").string() + ": "), std::string::npos) << verbose.err;
  // Without -v they are in the log only.
  const auto plain = runTremoline(folder.path(), {"dump", tree.string(), "--json", "--log-file", "run.log"});
  EXPECT_EQ(plain.err, "");
  EXPECT_NE(readAll(folder.path() / "run.log").find("Exiv2: " + (tree / "IMG_2.NEF").string() + ": "),
            std::string::npos);
}

// A pipe given where a catalog or an image is expected is never opened, which would wait for a writer
// for ever; a path that is there is not told as missing.
TEST(CliOutput, APipeOrAFolderGivenAsAPathIsToldWithoutWaiting) {
  tremoline::tests::TemporaryFolder folder;
  ASSERT_EQ(::mkfifo((folder.path() / "pipe.lrcat").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((folder.path() / "pipe.jpg").c_str(), 0600), 0);
  fs::create_directories(folder.path() / "folder.jpg");
  const auto identified = runTremoline(folder.path(), {"identify", "pipe.lrcat"});
  EXPECT_NE(identified.out.find("not an SQLite database"), std::string::npos) << identified.out << identified.err;
  const struct {
    const char* path;
    const char* told;
  } probes[] = {{"pipe.jpg", "not a regular file: pipe.jpg"},
                {"folder.jpg", "not a regular file: folder.jpg"},
                {"missing.jpg", "no such file: missing.jpg"}};
  for (const auto& p : probes) {
    const auto run = runTremoline(folder.path(), {"probe", p.path});
    EXPECT_EQ(run.status, 1) << p.path;
    EXPECT_NE(run.err.find(p.told), std::string::npos) << run.err;
  }
}

// A name a source holds may carry escape sequences that would recolour or rewrite the terminal's
// lines, the summary's among them: on stderr (the log lines of -v too) every control character but the
// line break and the tab shows as "?" (a C1 control in UTF-8, which some terminals obey as ESC, too);
// the listing escapes them.
TEST(CliOutput, ControlCharactersOfTheSourceNeverReachTheTerminal) {
  tremoline::tests::TemporaryFolder folder;
  const auto tree = folder.path() / "Trip";
  const auto jpeg = tremoline::testing::datedJpeg("2021:03:07 10:00:00", std::nullopt);
  writeBytes(tree / "good.jpg", jpeg);
  writeBytes(tree / ("red\x1b[31m\r\x1b[2Kgone\x07\xc2\x9b"
                     "0m.jpg"),
             jpeg);
  const auto firstControl = [](const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto u = static_cast<unsigned char>(text[i]);
      const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
      if ((u < 0x20 && u != '\n' && u != '\t') || u == 0x7F || (u == 0xC2 && next >= 0x80 && next <= 0x9F))
        return static_cast<std::ptrdiff_t>(i);
    }
    return static_cast<std::ptrdiff_t>(text.size());
  };
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string shownOnStderr;
    std::string shownOnStdout;
  };
  const std::vector<Case> cases = {
      {{"convert", tree.string(), "--to", "luminarneo", "--out", "out", "--copy"}, 3, "red?[31m??[2Kgone??0m.jpg", ""},
      {{"-v", "convert", tree.string(), "--to", "luminarneo", "--out", "out-v", "--copy"},
       3,
       "red?[31m??[2Kgone??0m.jpg",
       ""},
      {{"dump", tree.string(), "--masters"}, 0, "", "name=\"red\\x1b[31m\\r\\x1b[2Kgone\\x07\\xc2\\x9b0m.jpg\""},
      {{"-v", "dump", tree.string(), "--versions"}, 0, "", "name=\"red\\x1b[31m\\r\\x1b[2Kgone\\x07\\xc2\\x9b0m.jpg\""},
  };
  for (const auto& c : cases) {
    const auto run = runTremoline(folder.path(), c.arguments);
    const auto what = c.arguments[0] + " " + c.arguments[1];
    EXPECT_EQ(run.status, c.status) << what << ": " << run.err;
    EXPECT_NE(run.err.find(c.shownOnStderr), std::string::npos) << what << ": " << run.err;
    EXPECT_NE(run.out.find(c.shownOnStdout), std::string::npos) << what << ": " << run.out;
    EXPECT_EQ(firstControl(run.err), static_cast<std::ptrdiff_t>(run.err.size())) << what << ": " << run.err;
    EXPECT_EQ(firstControl(run.out), static_cast<std::ptrdiff_t>(run.out.size())) << what << ": " << run.out;
  }
}

TEST(CliOutput, AWriteErrorOnStdoutFails) {
  tremoline::tests::TemporaryFolder folder;
  const auto tree = corruptRawTree(folder.path());
  for (const char* command : {"dump", "info"}) {
    const auto run = runTremoline(folder.path(), {command, tree.string()}, {}, fs::path("/dev/full"));
    EXPECT_EQ(run.status, 1) << command;
    EXPECT_NE(run.err.find("cannot write the output"), std::string::npos) << run.err;
  }
}

// Every entry below `folder` with its size and a digest of its bytes: a source that was only read
// holds the same afterwards.
std::map<std::string, std::pair<std::size_t, std::size_t>> contentsBelow(const fs::path& folder) {
  std::map<std::string, std::pair<std::size_t, std::size_t>> contents;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const auto bytes = entry.is_regular_file() ? readAll(entry.path()) : std::string();
    contents[entry.path().string()] = {bytes.size(), std::hash<std::string>{}(bytes)};
  }
  return contents;
}

std::string namesIn(const std::map<std::string, std::pair<std::size_t, std::size_t>>& contents) {
  std::string names;
  for (const auto& [name, content] : contents) names += name + " (" + std::to_string(content.first) + " bytes)\n";
  return names;
}

// A log asked for that takes no lines (a full disk) fails the run and names the file, whatever the
// run itself did; the process never ends on an uncaught error at its exit.
TEST(CliLogFile, ALogFileThatCannotBeWrittenFailsTheRunAndNamesIt) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  tremoline::tests::TemporaryFolder folder;
  const auto catalog = lightroomCatalog(folder.path(), 2);
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
  };
  const std::vector<Case> cases = {
      {"convert", {"convert", catalog.string(), "--to", "folders", "--out", "out1", "--log-file", "/dev/full"}},
      {"convert_json",
       {"convert", catalog.string(), "--to", "folders", "--out", "out2", "--json", "--log-file=/dev/full"}},
      {"info", {"--log-file", "/dev/full", "info", catalog.string()}},
      {"dump", {"dump", catalog.string(), "--log-file", "/dev/full"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto run = runTremoline(folder.path(), c.arguments);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("cannot write the log file /dev/full: "), std::string::npos) << run.err;
    if (std::string(c.name) == "convert") {
      EXPECT_NE(run.err.find("photos: 2 of 2 converted"), std::string::npos) << run.err;
    }
    if (std::string(c.name) == "convert_json") {
      ASSERT_TRUE(isJSON(run.out)) << run.out;
      const auto document = nlohmann::json::parse(run.out);
      EXPECT_EQ(document["exitStatus"], 1) << run.out;
      // What was written stays as written: the catalog arrived whole.
      EXPECT_EQ(document["outcome"], "complete") << run.out;
    }
  }
}

// A log asked for inside the catalog that is read would change the source: it is refused as --out
// there is, before anything is written, also where the catalog is given through a link.
TEST(CliLogFile, ALogFileInsideTheSourceIsRefusedBeforeAnythingIsWritten) {
  tremoline::tests::TemporaryFolder folder;
  const auto f = folder.path();
  const auto catalog = lightroomCatalog(f, 1);
  const auto tree = corruptRawTree(f);
  const auto link = f / "Links" / "Wedding.lrcat";
  fs::create_directories(link.parent_path());
  fs::create_symlink(catalog, link);
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    fs::path log;
  };
  const std::vector<Case> cases = {
      {"beside_the_catalog_file",
       {"convert", catalog.string(), "--to", "folders", "--out", "o1"},
       catalog.parent_path() / "run.log"},
      {"inside_the_folder_tree",
       {"convert", tree.string(), "--to", "lightroom", "--out", "o2"},
       tree / "logs" / "run.log"},
      {"beside_the_file_a_link_names",
       {"convert", link.string(), "--to", "folders", "--out", "o3"},
       catalog.parent_path() / "run.log"},
      {"beside_the_link", {"convert", link.string(), "--to", "folders", "--out", "o4"}, link.parent_path() / "run.log"},
      {"check", {"check", catalog.string(), "--to", "folders"}, catalog.parent_path() / "run.log"},
      {"info", {"info", catalog.string()}, catalog.parent_path() / "run.log"},
      {"dump_through_the_link", {"dump", link.string(), "--json"}, catalog.parent_path() / "run.log"},
      {"timeline", {"timeline", tree.string()}, tree / "run.log"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = contentsBelow(f / "Catalog");
    const auto treeBefore = contentsBelow(tree);
    const auto linksBefore = contentsBelow(link.parent_path());
    auto arguments = c.arguments;
    arguments.push_back("--log-file");
    arguments.push_back(c.log.string());
    const auto run = runTremoline(f, arguments);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("--log-file " + c.log.string() + " lies inside the source's folder "), std::string::npos)
        << run.err;
    for (const auto& [below, held] :
         {std::pair{f / "Catalog", before}, std::pair{tree, treeBefore}, std::pair{link.parent_path(), linksBefore}}) {
      const auto now = contentsBelow(below);
      EXPECT_TRUE(now == held) << namesIn(held) << "became\n" << namesIn(now);
    }
    if (std::string(c.name) == "dump_through_the_link") {
      ASSERT_TRUE(isJSON(run.out)) << run.out;
      EXPECT_EQ(nlohmann::json::parse(run.out)["exitStatus"], 2);
    }
  }
  // Beside the source, not in it, the log is written.
  const auto beside = runTremoline(
      f, {"convert", link.string(), "--to", "folders", "--out", "o5", "--log-file", (f / "run.log").string()});
  EXPECT_EQ(beside.status, 0) << beside.err;
  EXPECT_TRUE(fs::exists(f / "run.log"));
}

// A log asked for inside the export folder would be its first entry and get the folder refused as not
// empty: it is refused itself, naming the option and the folder, before the log or the folder is made.
TEST(CliLogFile, ALogFileInsideTheExportFolderIsRefusedNamingTheFolder) {
  tremoline::tests::TemporaryFolder folder;
  const auto f = folder.path();
  const auto catalog = lightroomCatalog(f, 1);
  fs::create_directories(f / "empty");
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    fs::path out;
    fs::path log;
  };
  const std::vector<Case> cases = {
      {"new_folder", {"convert", catalog.string(), "--to", "folders", "--out", "o1"}, f / "o1", f / "o1" / "run.log"},
      {"below_it_with_equals",
       {"convert", catalog.string(), "--to", "folders", "--out=o2"},
       f / "o2",
       f / "o2" / "logs" / "run.log"},
      {"an_empty_folder",
       {"convert", catalog.string(), "--to", "folders", "--out", "empty/"},
       f / "empty",
       f / "empty" / "run.log"},
      {"check", {"check", catalog.string(), "--to", "folders", "--out", "o3"}, f / "o3", f / "o3" / "run.log"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto arguments = c.arguments;
    arguments.push_back("--log-file");
    arguments.push_back(c.log.string());
    const auto run = runTremoline(f, arguments);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("--log-file " + c.log.string() + " lies inside the export folder --out " + c.out.string() +
                           "; choose a file outside it"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("not empty"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(c.log));
    if (c.out != f / "empty") {
      EXPECT_FALSE(fs::exists(c.out));
    }
  }
  EXPECT_TRUE(fs::is_empty(f / "empty"));
  // Beside the export folder, the run and its log are written.
  const auto beside =
      runTremoline(f, {"convert", catalog.string(), "--to", "folders", "--out", "o4", "--log-file", "o4.log"});
  EXPECT_EQ(beside.status, 0) << beside.err;
  EXPECT_TRUE(fs::exists(f / "o4.log"));
}

// A catalog given through a link is read where the link points: damage there is damage of the source,
// told as for the catalog given itself, and the listing fails.
TEST(CliOutput, ADamagedCatalogGivenThroughALinkIsToldAsDamaged) {
  tremoline::tests::TemporaryFolder folder;
  const auto catalog = tremoline::tests::stackedLightroomCatalog(folder.path() / "Real");
  tremoline::testing::damageTablePage(catalog, "AgLibraryFolderStackImage");
  const auto link = folder.path() / "Links" / "Wedding.lrcat";
  fs::create_directories(link.parent_path());
  fs::create_symlink(catalog, link);
  // The working copies of readers go apart from both folders.
  fs::create_directories(folder.path() / "tmp");
  tremoline::tests::CliSetup setup{folder.path(), tremoline::tests::stateBelow(folder.path())};
  setup.environment.emplace_back("TMPDIR", (folder.path() / "tmp").string());
  for (const auto& given : {catalog, link}) {
    SCOPED_TRACE(given.string());
    const auto run = tremoline::tests::runCli(setup, {"dump", given.string()});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("tremoline dump: The catalog " + given.string() + " is damaged"), std::string::npos)
        << run.err;
  }
}

// A script that reads many catalogs must see which one failed: the reader's own words do not always
// name it (a missing file, a library whose version cannot be told).
TEST(CliOutput, AReadingCommandThatFailsNamesTheCatalog) {
  tremoline::tests::TemporaryFolder folder;
  const auto missing = folder.path() / "Gone" / "Wedding.lrcat";
  const auto library = folder.path() / "Empty.photoslibrary";
  fs::create_directories(library);
  for (const auto& command : {"info", "dump", "timeline"}) {
    for (const auto& path : {missing, library}) {
      SCOPED_TRACE(std::string(command) + " " + path.string());
      const auto run = runTremoline(folder.path(), {command, path.string()});
      EXPECT_EQ(run.status, 1) << run.err;
      EXPECT_NE(run.err.find(path.string()), std::string::npos) << run.err;
      const auto json = runTremoline(folder.path(), {command, path.string(), "--json"});
      EXPECT_EQ(json.status, 1) << json.err;
      EXPECT_NE(json.out.find(path.string()), std::string::npos) << json.out;
    }
  }
}

// A folder tree keeps no timeline: an empty chart with success would read as a tree without dated
// photos.
TEST(CliOutput, ATimelineOfAKindThatKeepsNoneIsRefusedNamingTheCatalog) {
  tremoline::tests::TemporaryFolder folder;
  const auto tree = folder.path() / "Holiday";
  writeBytes(tree / "a.jpg", tremoline::testing::datedJpeg("2021:03:07 10:00:00", std::nullopt));
  const auto run = runTremoline(folder.path(), {"timeline", tree.string()});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find(tree.string() + ": a File System catalog keeps no timeline"), std::string::npos) << run.err;
  const auto json = runTremoline(folder.path(), {"timeline", tree.string(), "--json"});
  EXPECT_EQ(json.status, 1) << json.err;
  ASSERT_TRUE(isJSON(json.out)) << json.out;
  EXPECT_EQ(nlohmann::json::parse(json.out)["exitStatus"], 1);
}

TEST(CliOutput, GlobalOptionsBeforeOrAfterTheCommandName) {
  tremoline::tests::TemporaryFolder folder;
  const auto catalog = lightroomCatalog(folder.path(), 2);
  const std::string map = folder.path().string() + "/Photos/=" + folder.path().string() + "/Elsewhere/";
  const auto before = runTremoline(folder.path(), {"--json", "--path-map", map, "-q", "dump", catalog.string()});
  const auto after = runTremoline(folder.path(), {"dump", catalog.string(), "--path-map=" + map, "-q", "--json"});
  EXPECT_EQ(before.status, 0) << before.err;
  EXPECT_TRUE(isJSON(before.out));
  EXPECT_EQ(before.out, after.out);
  EXPECT_NE(before.out.find("/Elsewhere/2019/IMG_1000.jpg"), std::string::npos) << before.out;
  // -q keeps a successful conversion silent; -v writes the log to stderr as well.
  const auto quiet = runTremoline(folder.path(), {"convert", catalog.string(), "--to", "folders", "--out", "q", "-q"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(quiet.out, "");
  const auto verbose =
      runTremoline(folder.path(), {"-v", "convert", catalog.string(), "--to", "folders", "--out", "v"});
  EXPECT_EQ(verbose.status, 0);
  EXPECT_NE(verbose.err.find("[debug]"), std::string::npos);
  EXPECT_NE(verbose.err.find("photos: 2 of 2 converted"), std::string::npos) << verbose.err;
}

TEST(CliOutput, ASourceFolderGivenAsDotOrWithASlashNamesTheOutput) {
  tremoline::tests::TemporaryFolder folder;
  const auto tree = folder.path() / "Holiday";
  writeBytes(tree / "a.jpg", tremoline::testing::datedJpeg("2021:03:07 10:00:00", std::nullopt));
  const auto slash = runTremoline(folder.path(), {"convert", "Holiday/", "--to", "lightroom", "--out", "lr1"});
  EXPECT_EQ(slash.status, 0) << slash.err;
  EXPECT_TRUE(fs::exists(folder.path() / "lr1" / "Holiday" / "Holiday.lrcat")) << slash.err;
  const auto dot = runTremoline(folder.path(), {"convert", ".", "--to", "lightroom", "--out", "../lr2"}, {}, {}, tree);
  EXPECT_EQ(dot.status, 0) << dot.err;
  EXPECT_TRUE(fs::exists(folder.path() / "lr2" / "Holiday" / "Holiday.lrcat")) << dot.err;
}

}  // namespace
