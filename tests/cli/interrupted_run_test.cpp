// Runs of the built `tremoline` that end badly: killed at several moments of a conversion into each
// catalog destination, and two runs into one export folder at once.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kit/conversion/file_tasks.h"
#include "kit/model/catalog_type.h"
#include "kit/reader/catalog_recognition.h"
#include "support/cli_run.h"
#include "support/kit/app/app_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/lightroom/lightroom_fixture.h"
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

// A started `tremoline` with its stdout and stderr in files of `folder` and its logs below it.
struct Process {
  pid_t pid = -1;
  fs::path errPath;

  // The exit status, or 128 + the signal that ended it.
  int wait() {
    const int status = tremoline::tests::waitForCli(pid);
    pid = -1;
    return status;
  }
  // Whether it ended by itself; its status then in `status`.
  bool ended(int& status) {
    int raw = 0;
    if (::waitpid(pid, &raw, WNOHANG) != pid) return false;
    pid = -1;
    status = WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : WEXITSTATUS(raw);
    return true;
  }
  std::string err() const { return readAll(errPath); }
  ~Process() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      wait();
    }
  }
};

Process start(const fs::path& folder, const std::string& tag, const std::vector<std::string>& arguments,
              std::optional<rlim_t> fileSizeLimit = std::nullopt) {
  tremoline::tests::CliSetup setup{folder, tremoline::tests::stateBelow(folder), tag};
  setup.fileSizeLimit = fileSizeLimit;
  setup.environment.emplace_back("XDG_DATA_HOME", (folder / "data").string());
  setup.environment.emplace_back("TZ", "UTC");
  Process process;
  process.errPath = setup.errPath();
  process.pid = tremoline::tests::startCli(setup, arguments);
  return process;
}

// Every file and folder below `root`, down to a few levels; packages and other folders with an
// extension are listed, not entered.
std::vector<fs::path> entriesBelow(const fs::path& root, int depth = 4) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    found.push_back(it->path());
    std::error_code kind;
    if (depth > 1 && it->is_directory(kind) && !it->is_symlink(kind) && !it->path().has_extension()) {
      for (auto& below : entriesBelow(it->path(), depth - 1)) found.push_back(std::move(below));
    }
  }
  return found;
}

std::size_t filesBelow(const fs::path& root) {
  std::size_t count = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kind;
    if (it->is_regular_file(kind)) ++count;
  }
  return count;
}

// What below `root` our own recognition takes for a catalog of `kind`: what a user would open.
std::vector<fs::path> catalogsOfKind(const fs::path& root, const tremoline::kit::CatalogType& kind) {
  std::vector<fs::path> found;
  for (const auto& entry : entriesBelow(root)) {
    try {
      if (tremoline::kit::recognizeCatalogKind(tremoline::kit::CatalogProbe(entry.string())) == kind)
        found.push_back(entry);
    } catch (const std::exception&) {
      // Not a catalog.
    }
  }
  return found;
}

// The copies of the source's masters below `root`, packages included.
std::size_t masterCopiesBelow(const fs::path& root) {
  std::size_t count = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kind;
    const auto name = it->path().filename().string();
    if (it->is_regular_file(kind) && name.rfind("IMG_", 0) == 0 && it->path().extension() == ".jpg") ++count;
  }
  return count;
}

std::vector<fs::path> partialsBelow(const fs::path& root) {
  std::vector<fs::path> found;
  for (const auto& entry : entriesBelow(root)) {
    const auto name = entry.filename().string();
    if (name.size() > 8 && name.compare(name.size() - 8, 8, ".partial") == 0) found.push_back(entry);
  }
  return found;
}

// The masters our own reader finds in a catalog, through `tremoline info --json`; -1 when it reads none.
long long masterCountOf(const fs::path& folder, const fs::path& catalog) {
  auto info = start(folder, "info", {"info", catalog.string(), "--json"});
  if (info.wait() != 0) return -1;
  try {
    const auto document = nlohmann::json::parse(readAll(folder / "stdout-info.txt"));
    return document.at("photoCount").at("masterCount").get<long long>();
  } catch (const std::exception&) {
    return -1;
  }
}

struct CatalogDestination {
  std::string name;
  tremoline::kit::CatalogType kind;
  // A folder tree cannot go into Apple Photos: a Lightroom catalog of the same photos does.
  bool fromLightroom = false;
};

const std::vector<CatalogDestination>& catalogDestinations() {
  using tremoline::kit::CatalogType;
  static const std::vector<CatalogDestination> destinations{
      {"lightroom", CatalogType::lightroom()},   {"captureone", CatalogType::captureOne()},
      {"luminar4", CatalogType::luminar4()},     {"luminarai", CatalogType::luminarAI()},
      {"luminarneo", CatalogType::luminarNeo()}, {"photos", CatalogType::newApplePhotos(), true}};
  return destinations;
}

// The photos of the source: enough that a run lasts a moment, few enough to keep the test fast.
constexpr int kPhotos = 120;

class InterruptedRuns : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    source_ = new tremoline::tests::TemporaryFolder;
    catalog_ = tremoline::tests::smallLightroomCatalog(source_->path() / "Lightroom", kPhotos);
    const auto jpeg = tremoline::testing::datedJpeg("2019:06:22 14:05:31", std::nullopt);
    for (int i = 0; i < kPhotos; ++i) {
      const auto path = source_->path() / "Trip" / ("IMG_" + std::to_string(1000 + i) + ".jpg");
      fs::create_directories(path.parent_path());
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    }
  }
  static void TearDownTestSuite() {
    delete source_;
    source_ = nullptr;
  }
  static fs::path tree() { return source_->path() / "Trip"; }
  static fs::path sourceFor(const CatalogDestination& destination) {
    return destination.fromLightroom ? catalog_ : tree();
  }
  static tremoline::tests::TemporaryFolder* source_;
  static fs::path catalog_;
};
tremoline::tests::TemporaryFolder* InterruptedRuns::source_ = nullptr;
fs::path InterruptedRuns::catalog_;

// The moments a run is killed at, each told by what the export folder holds by then.
struct Moment {
  const char* name;
  std::function<bool(const fs::path& out)> reached;
};

const std::vector<Moment>& moments() {
  static const std::vector<Moment> list{
      // The run has begun writing: its log is there.
      {"early", [](const fs::path& out) { return !entriesBelow(out).empty(); }},
      // The catalog is being written and a few masters are copied.
      {"mid", [](const fs::path& out) { return !partialsBelow(out).empty() && filesBelow(out) > 20; }},
      // Most masters are copied.
      {"late", [](const fs::path& out) { return filesBelow(out) > kPhotos * 3 / 4; }},
  };
  return list;
}

TEST_F(InterruptedRuns, AKilledRunLeavesNoCatalogThatLooksCompleteAndARerunWorks) {
  for (const auto& destination : catalogDestinations()) {
    // Every destination holds all the small catalog has: a completed run exits 0.
    const int completed = 0;
    int killed = 0;
    for (const auto& moment : moments()) {
      SCOPED_TRACE(destination.name + " killed " + moment.name);
      tremoline::tests::TemporaryFolder folder;
      const auto out = folder.path() / "out";
      const auto source = sourceFor(destination).string();
      auto run = start(folder.path(), "killed",
                       {"convert", source, "--to", destination.name, "--out", out.string(), "--copy"});
      // Polled, never slept for a fixed time: a loaded machine only makes the moments come later.
      int status = -1;
      bool endedByItself = false;
      const auto deadline = Clock::now() + std::chrono::seconds(60);
      while (Clock::now() < deadline) {
        if (run.ended(status)) {
          endedByItself = true;
          break;
        }
        if (moment.reached(out)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      if (!endedByItself) {
        ++killed;
        ASSERT_EQ(::kill(run.pid, SIGKILL), 0);
        EXPECT_EQ(run.wait(), 128 + SIGKILL);
        // Whatever it wrote, nothing of it is a catalog a user would open as complete: a catalog
        // under its own name (the kill came after the rename) holds every photo.
        for (const auto& catalog : catalogsOfKind(out, destination.kind))
          EXPECT_EQ(masterCountOf(folder.path(), catalog), kPhotos) << catalog;
      } else {
        // It finished before the moment came: then its catalog is whole and under its own name.
        EXPECT_EQ(status, completed) << run.err();
        EXPECT_EQ(catalogsOfKind(out, destination.kind).size(), 1u);
        EXPECT_TRUE(partialsBelow(out).empty());
      }
      const auto partials = partialsBelow(out);

      // A second run into the same folder writes beside what the first left, and says so.
      auto again = start(folder.path(), "again",
                         {"convert", source, "--to", destination.name, "--out", out.string(), "--copy", "--force"});
      const int second = again.wait();
      const auto err = again.err();
      EXPECT_EQ(second, completed) << err;
      const auto written = catalogsOfKind(out, destination.kind);
      EXPECT_GE(written.size(), 1u) << err;
      // Reading it back once per destination is enough: each launch costs half a second.
      if (&moment == &moments().front()) {
        for (const auto& catalog : written) EXPECT_EQ(masterCountOf(folder.path(), catalog), kPhotos) << catalog;
      }
      for (const auto& partial : partials) {
        EXPECT_NE(err.find("warning: "), std::string::npos) << err;
        EXPECT_NE(err.find(partial.string()), std::string::npos) << partial << '\n' << err;
      }
    }
    // The run is long enough that at least its start is caught.
    EXPECT_GE(killed, 1) << destination.name;
  }
}

TEST_F(InterruptedRuns, AnInterruptedRunKeepsItsCatalogUnderTheWorkingNameAndNamesIt) {
  int stopped = 0;
  for (const auto& destination : catalogDestinations()) {
    SCOPED_TRACE(destination.name);
    tremoline::tests::TemporaryFolder folder;
    const auto out = folder.path() / "out";
    auto run =
        start(folder.path(), "stopped",
              {"convert", sourceFor(destination).string(), "--to", destination.name, "--out", out.string(), "--copy"});
    // Stopped once its catalog is being written and a few masters are copied.
    int status = -1;
    bool endedByItself = false;
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < deadline && !(endedByItself = run.ended(status))) {
      if (!partialsBelow(out).empty() && filesBelow(out) > 20) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (endedByItself) continue;
    ++stopped;
    ASSERT_EQ(::kill(run.pid, SIGTERM), 0);
    EXPECT_EQ(run.wait(), 128 + SIGTERM);
    const auto err = run.err();
    // On a busy machine the stop may come once the catalog took its own name: it is then whole,
    // and the summary says so.
    if (const auto whole = catalogsOfKind(out, destination.kind); !whole.empty()) {
      for (const auto& catalog : whole) EXPECT_EQ(masterCountOf(folder.path(), catalog), kPhotos) << catalog;
      EXPECT_NE(err.find("Cancelled once the catalog was complete"), std::string::npos) << err;
      continue;
    }
    // Nothing under a catalog's own name, and the unfinished catalog is named by the summary.
    const auto partials = partialsBelow(out);
    EXPECT_FALSE(partials.empty()) << err;
    for (const auto& partial : partials) EXPECT_NE(err.find(partial.string()), std::string::npos) << partial << err;
    // The photos it counts are the copies that arrived before the stop.
    EXPECT_NE(err.find("  photos: " + std::to_string(masterCopiesBelow(out)) + " of " + std::to_string(kPhotos) +
                       " converted"),
              std::string::npos)
        << err;
  }
  EXPECT_GE(stopped, 1);
}

// The files below `root` by their path below it, with their bytes.
std::map<std::string, std::string> filesWithBytes(const fs::path& root) {
  std::map<std::string, std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) found[fs::relative(entry.path(), root).string()] = readAll(entry.path());
  }
  return found;
}

// A merge killed midway through a copy into the tree of an earlier run leaves no file cut short
// under a photo's name; the next merge gives every photo one whole copy under its own name.
TEST(InterruptedMerge, AMergeKilledMidwayThroughACopyLeavesNoCutShortFileAndTheNextMergeCopiesItWhole) {
  tremoline::tests::TemporaryFolder folder;
  const auto first = tremoline::tests::smallLightroomCatalog(folder.path() / "first", 1);
  const auto second = tremoline::tests::smallLightroomCatalog(folder.path() / "second", 3);
  // Masters of a few MB, each its own bytes after the picture (as a camera's maker notes or a
  // trailer are): the kill comes within a master's copy, not within a log line.
  const auto jpeg = tremoline::testing::datedJpeg("2019:06:22 14:05:31", std::nullopt);
  std::map<std::string, std::string> masters;
  for (int i = 0; i < 3; ++i) {
    const std::string name = "IMG_" + std::to_string(1000 + i) + ".jpg";
    std::string bytes(jpeg.begin(), jpeg.end());
    bytes.append(3 * 1024 * 1024, static_cast<char>('a' + i));
    masters[name] = bytes;
    for (const auto& catalog : {first, second}) {
      const auto path = catalog.parent_path().parent_path() / "Photos" / "2019" / name;
      if (fs::exists(path)) std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
  }
  const auto out = folder.path() / "out";
  auto made = start(folder.path(), "first", {"convert", first.string(), "--to", "folders", "--out", out.string()});
  ASSERT_EQ(made.wait(), 0) << made.err();
  const std::vector<std::string> merge{"convert", second.string(), "--to", "folders", "--out", out.string(), "--merge"};
  auto killed = start(folder.path(), "killed", merge, rlim_t{1024 * 1024});
  ASSERT_EQ(killed.wait(), 128 + SIGXFSZ) << killed.err();
  // Whatever stands under a photo's name is whole.
  for (const auto& [path, bytes] : filesWithBytes(out)) {
    const auto name = fs::path(path).filename().string();
    if (masters.count(name)) {
      EXPECT_TRUE(bytes == masters[name]) << path << " is cut short: " << bytes.size();
    }
  }
  auto again = start(folder.path(), "again", merge);
  ASSERT_EQ(again.wait(), 0) << again.err();
  std::map<std::string, int> copies;
  for (const auto& [path, bytes] : filesWithBytes(out)) {
    const auto name = fs::path(path).filename().string();
    // Nothing hidden of the killed run stays behind.
    EXPECT_FALSE(tremoline::kit::isUnfinishedCopyName(name)) << path;
    if (fs::path(path).extension() != ".jpg") continue;
    ++copies[name];
    ASSERT_TRUE(masters.count(name)) << "a copy beside another: " << path;
    EXPECT_TRUE(bytes == masters[name]) << path << " is not whole: " << bytes.size();
  }
  EXPECT_EQ(copies, (std::map<std::string, int>{{"IMG_1000.jpg", 1}, {"IMG_1001.jpg", 1}, {"IMG_1002.jpg", 1}}));
}

// A Lightroom catalog of `count` photos of the same picture, each with a caption of `captionBytes`
// bytes that its sidecar carries.
fs::path captionedCatalog(const fs::path& folder, int count, std::size_t captionBytes) {
  const auto catalog = folder / "Catalog" / "Catalog.lrcat";
  fs::create_directories(catalog.parent_path());
  tremoline::tests::LightroomFixture fixture(catalog.string());
  fixture.db().execute("BEGIN");
  const auto root = fixture.addRootFolder((folder / "Photos").string() + "/", "Photos");
  const auto year = fixture.addFolder(root, "2019/");
  const auto jpeg = tremoline::testing::datedJpeg("2019:06:22 14:05:31", std::nullopt);
  for (int i = 0; i < count; ++i) {
    const std::string base = "IMG_" + std::to_string(1000 + i);
    char uuid[40];
    std::snprintf(uuid, sizeof uuid, "00000000-0000-4000-8000-%012d", i);
    const auto image = fixture.addMaster(uuid, year, base);
    fixture.addIptc(image, std::string(captionBytes, static_cast<char>('a' + i)), std::nullopt);
    const auto file = folder / "Photos" / "2019" / (base + ".jpg");
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
  }
  fixture.db().execute("COMMIT");
  fixture.close();
  return catalog;
}

// Killed midway through writing a sidecar: the merge after it keeps the photo's copy with a whole
// sidecar instead of a second copy beside a sidecar cut short.
TEST(InterruptedMerge, AMergeKilledMidwayThroughASidecarLeavesNoCutShortSidecar) {
  tremoline::tests::TemporaryFolder folder;
  const auto jpegSize = tremoline::testing::datedJpeg("2019:06:22 14:05:31", std::nullopt).size();
  // Sidecars far larger than the masters: the kill comes within a sidecar.
  constexpr std::size_t kCaption = 256 * 1024;
  ASSERT_LT(jpegSize, kCaption / 8);
  const auto first = captionedCatalog(folder.path() / "first", 1, kCaption);
  const auto second = captionedCatalog(folder.path() / "second", 3, kCaption);
  const auto out = folder.path() / "out";
  auto made =
      start(folder.path(), "first", {"convert", first.string(), "--to", "folders", "--out", out.string(), "--xmp"});
  ASSERT_EQ(made.wait(), 0) << made.err();
  int sidecars = 0;
  for (const auto& [path, bytes] : filesWithBytes(out)) sidecars += fs::path(path).extension() == ".xmp" ? 1 : 0;
  ASSERT_EQ(sidecars, 1);
  const std::vector<std::string> merge{"convert", second.string(), "--to",    "folders",
                                       "--out",   out.string(),    "--merge", "--xmp"};
  auto killed = start(folder.path(), "killed", merge, rlim_t{kCaption / 2});
  ASSERT_EQ(killed.wait(), 128 + SIGXFSZ) << killed.err();
  for (const auto& [path, bytes] : filesWithBytes(out)) {
    if (fs::path(path).extension() == ".xmp") {
      EXPECT_GT(bytes.size(), kCaption) << path << " is cut short";
    }
  }
  auto again = start(folder.path(), "again", merge);
  ASSERT_EQ(again.wait(), 0) << again.err();
  std::set<std::string> names;
  for (const auto& [path, bytes] : filesWithBytes(out)) {
    const auto name = fs::path(path).filename().string();
    EXPECT_FALSE(tremoline::kit::isUnfinishedCopyName(name)) << path;
    if (fs::path(path).extension() == ".xmp") {
      EXPECT_GT(bytes.size(), kCaption) << path << " is cut short";
      const std::map<std::string, char> captions{{"IMG_1000.xmp", 'a'}, {"IMG_1001.xmp", 'b'}, {"IMG_1002.xmp", 'c'}};
      if (captions.count(name)) {
        EXPECT_NE(bytes.find(std::string(kCaption, captions.at(name))), std::string::npos)
            << path << " lost its caption";
      }
    }
    if (name.rfind("IMG_", 0) == 0) names.insert(name);
  }
  EXPECT_EQ(names, (std::set<std::string>{"IMG_1000.jpg", "IMG_1000.xmp", "IMG_1001.jpg", "IMG_1001.xmp",
                                          "IMG_1002.jpg", "IMG_1002.xmp"}));
}

TEST_F(InterruptedRuns, ASecondRunIntoAFolderInUseStopsAndNamesTheHolder) {
  tremoline::tests::TemporaryFolder folder;
  const auto out = folder.path() / "out";
  auto first =
      start(folder.path(), "first", {"convert", tree().string(), "--to", "lightroom", "--out", out.string(), "--copy"});
  const pid_t holder = first.pid;
  // Once the first run writes it holds the folder; it is held still there while the second starts.
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  int status = -1;
  while (Clock::now() < deadline && !first.ended(status) && entriesBelow(out).empty())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (first.pid < 0) GTEST_SKIP() << "the first run ended before it could be held";
  ASSERT_EQ(::kill(holder, SIGSTOP), 0);
  auto second = start(folder.path(), "second",
                      {"convert", tree().string(), "--to", "lightroom", "--out", out.string(), "--copy", "--force"});
  const int refused = second.wait();
  ASSERT_EQ(::kill(holder, SIGCONT), 0);
  const auto err = second.err();
  EXPECT_EQ(refused, 2) << err;
  EXPECT_NE(err.find(out.string()), std::string::npos) << err;
  EXPECT_NE(err.find("process " + std::to_string(holder)), std::string::npos) << err;
  EXPECT_EQ(first.wait(), 0) << first.err();
  // The first run alone wrote: one catalog.
  EXPECT_EQ(catalogsOfKind(out, tremoline::kit::CatalogType::lightroom()).size(), 1u);
}

}  // namespace
