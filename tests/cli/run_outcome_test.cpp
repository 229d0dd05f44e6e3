// The end of a run as the user reads it: the heading, the counts, the issue report and the exit
// status tell one story on every outcome, in the summary, in --json, in the history and in `check`.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/catalog_discovery.h"
#include "app/conversion_history.h"
#include "core/db/database.h"
#include "support/cli_run.h"
#include "support/file_text.h"
#include "support/kit/app/app_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/iview/iview_fixture.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/kit/photos/photos_library_fixture.h"
#include "support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

using Run = tremoline::tests::CliRun;

// The binary run in `folder`, its state, data, cache and configuration there too, stdin empty.
Run tremoline(const fs::path& folder, const std::vector<std::string>& arguments) {
  // Each folder is named after its variable, so the history lies at
  // home/XDG_DATA_HOME/tremoline/history.json, where one of the history tests writes it
  // beforehand. Runs given the same folder share their state, which the cache and history tests
  // need.
  std::vector<std::pair<std::string, std::string>> environment;
  for (const char* name : {"XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
    environment.emplace_back(name, (folder / "home" / name).string());
  // The command runs inside the folder, so a relative argument such as --out out means folder/out.
  return tremoline::tests::runCli({folder, environment}, arguments);
}

// Writes a JPEG with a capture time, making the folders above it as needed. A master's folder
// therefore exists only if at least one file was written into it, which the cases without any file
// make use of.
void writeJpeg(const fs::path& file) {
  const auto jpeg = tremoline::testing::datedJpeg("2019:06:22 14:05:31", std::nullopt);
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
}

// A Lightroom catalog folder/Catalog/Catalog.lrcat whose masters, named `names` in folder/Photos/2019,
// have files where `present` says so; with `organised`, a virtual copy of the first, an album and two
// smart albums; `albums` each holding the first.
fs::path catalogOf(const fs::path& folder, const std::vector<std::string>& names,
                   const std::function<bool(int)>& present = {}, bool organised = false,
                   const std::vector<std::string>& albums = {}) {
  const auto catalog = folder / "Catalog" / "Catalog.lrcat";
  fs::create_directories(catalog.parent_path());
  const auto photos = folder / "Photos";
  tremoline::tests::LightroomFixture fixture(catalog.string());
  // All rows go into one transaction, which spares SQLite a commit for each insert. It has to be
  // committed before the fixture is closed, or the catalog would stay without them.
  fixture.db().execute("BEGIN");
  const auto root = fixture.addRootFolder(photos.string() + "/", "Photos");
  const auto year = fixture.addFolder(root, "2019/");
  for (int i = 0; i < static_cast<int>(names.size()); ++i) {
    char uuid[40];
    // The index fills the last twelve digits, so each master gets its own uuid: the third is
    // 00000000-0000-4000-8000-000000000002. Its 36 characters and the closing zero fit into the
    // 40.
    std::snprintf(uuid, sizeof uuid, "00000000-0000-4000-8000-%012d", i);
    const auto image = fixture.addMaster(uuid, year, names[i]);
    // The catalog gets its row for every name, whether or not the file exists; a row without a
    // file is what the tests call a missing master. An empty function leaves no file out.
    if (!present || present(i)) writeJpeg(photos / "2019" / (names[i] + ".jpg"));
    // Each album holds the first master, so no album is empty and the order of the list is the
    // order in which they are added.
    if (i == 0)
      for (const auto& album : albums)
        fixture.addCollectionImage(fixture.addCollection(album, "com.adobe.ag.library.collection"), image);
    if (organised && i == 0) {
      // The copy is a second image row that points to its master. Its uuid begins with 1, so it
      // cannot meet one of the masters' uuids, which begin with 0.
      tremoline::tests::LightroomImageRow copy;
      copy.uuid = "10000000-0000-4000-8000-000000000000";
      copy.masterImage = image;
      copy.copyName = "Black and white";
      // A virtual copy has no file of its own. The fixture hands back the image's id and not its
      // file's, so the file is read from the master's row.
      copy.rootFile = fixture.db()
                          .fetchValue<std::int64_t>("SELECT rootFile FROM Adobe_images WHERE id_local = ?", {image})
                          .value();
      fixture.addImage(copy);
      fixture.addCollectionImage(fixture.addCollection("Best", "com.adobe.ag.library.collection"), image);
      // The two smart albums get no images; the tests look for their number, 2, and for these two
      // names.
      fixture.addCollection("Five stars", "com.adobe.ag.library.smart_collection");
      fixture.addCollection("Recent", "com.adobe.ag.library.smart_collection");
    }
  }
  fixture.db().execute("COMMIT");
  // The catalog is closed before its path is handed out, because the program opens it from another
  // process.
  fixture.close();
  return catalog;
}

// The names count from IMG_1000, so index and number are odd together: with every odd index
// missing out of 40, the first missing file is IMG_1001.jpg and the last IMG_1039.jpg.
std::vector<std::string> names(int count) {
  std::vector<std::string> list;
  for (int i = 0; i < count; ++i) list.push_back("IMG_" + std::to_string(1000 + i));
  return list;
}

// One way a run can end, with what the user is shown and what a script reads. The fixture's only
// test runs each case in a temporary folder of its own.
struct OutcomeCase {
  // Becomes part of the test's name, for which GoogleTest takes letters, digits and underscores.
  const char* name;
  // A function rather than a list, because the paths are known only once the test has its folder.
  // Calling it also builds the source catalog there.
  std::function<std::vector<std::string>(const fs::path&)> arguments;
  // The word --json gives as the outcome; it also decides which of the closing checks apply.
  const char* outcome;
  // Expected of the text run and the --json run alike, and repeated inside the document.
  int status;
  /// The summary's first line begins so.
  const char* heading;
};

class RunOutcome : public ::testing::TestWithParam<OutcomeCase> {};

// Each outcome twice, as text and as --json: the heading, every count, the list of what was not
// converted and the exit status agree with each other and with the document.
TEST_P(RunOutcome, HeadingCountsAndExitStatusAgree) {
  tremoline::tests::TemporaryFolder folder;
  const auto& c = GetParam();
  // Called once for both runs: the second reuses these arguments and with them the catalog already
  // built.
  auto arguments = c.arguments(folder.path());
  const auto text = tremoline(folder.path(), arguments);
  EXPECT_EQ(text.status, c.status) << text.err;
  // Position 0, not merely somewhere: nothing may be printed on stderr before the heading.
  EXPECT_EQ(text.err.find(c.heading), 0u) << text.err;

  // Both runs write to the same place, so the first one's tree is removed; otherwise the second
  // would meet an output that is already there.
  fs::remove_all(folder.path() / "out");
  arguments.push_back("--json");
  const auto run = tremoline(folder.path(), arguments);
  EXPECT_EQ(run.status, c.status) << run.err;
  // Without exceptions a text that is no JSON gives a discarded value, so the assertion below
  // fails with both streams printed instead of the test ending in a throw.
  const auto document = Json::parse(run.out, nullptr, false);
  ASSERT_TRUE(document.is_object()) << "stdout: " << run.out << "\nstderr: " << run.err;
  EXPECT_EQ(document["outcome"], c.outcome) << run.out;
  EXPECT_EQ(document["exitStatus"], c.status) << run.out;
  if (!document.contains("counts")) {
    // A run that stopped before writing: one error object naming why.
    EXPECT_FALSE(document["message"].get<std::string>().empty()) << run.out;
    return;
  }
  // With --json the summary still goes to stderr, under the very heading the document holds.
  EXPECT_EQ(run.err.find(document["heading"].get<std::string>()), 0u) << run.err;
  bool shortfall = false;
  for (const auto& count : document["counts"]) {
    const std::string kind = count["what"];
    // A null means that this kind is counted in the source but not as converted. Its line says so,
    // for example "smart albums: 2 in the source", and it takes no part in the shortfall.
    if (count["converted"].is_null()) {
      EXPECT_NE(run.err.find("  " + kind + ": " + std::to_string(count["expected"].get<int>()) + " in the source"),
                std::string::npos)
          << run.err;
      continue;
    }
    const int converted = count["converted"], expected = count["expected"];
    EXPECT_LE(converted, expected) << kind;
    // One kind that falls short is enough: with three of four photos converted, the run counts as
    // short whatever the other kinds say.
    shortfall = shortfall || converted < expected;
    EXPECT_NE(
        run.err.find("  " + kind + ": " + std::to_string(converted) + " of " + std::to_string(expected) + " converted"),
        std::string::npos)
        << run.err;
  }
  const auto notConverted = document["notConvertedCount"].get<std::size_t>();
  // Compared as two truths, so a list without a count fails as well as a count without its list.
  EXPECT_EQ(notConverted > 0, run.err.find("Not converted (") != std::string::npos) << run.err;
  const auto lost = document["lostCount"].get<std::size_t>();
  // The line break before the word ties it to the start of a line, so the same letters within
  // another line do not count.
  EXPECT_EQ(lost > 0, run.err.find("\nLost (") != std::string::npos) << run.err;
  const std::string outcome = c.outcome;
  // A complete run may have none of the three shortcomings, while an incomplete one needs just
  // one. Losses alone make a run incomplete even if every count is full.
  if (outcome == "complete") {
    EXPECT_FALSE(shortfall);
    EXPECT_EQ(notConverted, 0u);
    EXPECT_EQ(lost, 0u);
  } else if (outcome == "incomplete") {
    EXPECT_TRUE(shortfall || notConverted > 0 || lost > 0);
  } else if (outcome == "nothing-written") {
    EXPECT_EQ(document["counts"][0]["converted"], 0);
  }
}

std::string path(const fs::path& p) { return p.string(); }

INSTANTIATE_TEST_SUITE_P(
    Cli, RunOutcome,
    ::testing::Values(OutcomeCase{"complete",
                                  [](const fs::path& f) {
                                    // Four masters, all with files and nothing else in the
                                    // catalog, so a folder tree can hold everything.
                                    return std::vector<std::string>{"convert", path(catalogOf(f, names(4))),
                                                                    "--to",    "folders",
                                                                    "--out",   path(f / "out")};
                                  },
                                  "complete", 0, "Converted everything into a folder tree in "},
                      OutcomeCase{"partial",
                                  [](const fs::path& f) {
                                    // The file of IMG_1002 is missing, which leaves three of four
                                    // photos to convert.
                                    return std::vector<std::string>{
                                        "convert", path(catalogOf(f, names(4), [](int i) { return i != 2; })),
                                        "--to",    "folders",
                                        "--out",   path(f / "out")};
                                  },
                                  "incomplete", 3, "Converted with items left out into a folder tree in "},
                      // What a folder tree cannot hold is lost all the same: the run is not complete.
                      OutcomeCase{"losses_by_design",
                                  [](const fs::path& f) {
                                    // Both masters have files, so what is left out comes from the
                                    // virtual copy, the album and the smart albums.
                                    return std::vector<std::string>{"convert", path(catalogOf(f, names(2), {}, true)),
                                                                    "--to",    "folders",
                                                                    "--out",   path(f / "out")};
                                  },
                                  "incomplete", 3, "Converted with items left out into a folder tree in "},
                      OutcomeCase{"failed",
                                  [](const fs::path& f) {
                                    // No file is written, so Photos/2019 is never created either.
                                    // Without the answer given below the run would stop at the
                                    // question about the missing folder instead of reaching its
                                    // end.
                                    return std::vector<std::string>{
                                        "convert", path(catalogOf(f, names(3), [](int) { return false; })), "--to",
                                        "folders", "--out", path(f / "out"),
                                        // Its folder is gone too: asked about, and gone on with.
                                        "--answer", "missing-root-folders=continue"};
                                  },
                                  "nothing-written", 1, "Nothing usable was written into "},
                      OutcomeCase{"refused",
                                  [](const fs::path& f) {
                                    // Here source and destination are both Lightroom catalogs. The
                                    // run ends with 2 before anything is written, so its document
                                    // holds a message and no counts.
                                    return std::vector<std::string>{"convert", path(catalogOf(f, names(1))),
                                                                    "--to",    "lightroom",
                                                                    "--out",   path(f / "out")};
                                  },
                                  "refused", 2, "tremoline convert: "},
                      OutcomeCase{"unanswered",
                                  [](const fs::path& f) {
                                    // The masters are recorded on a volume that is not mounted. No
                                    // map and no answer is given and stdin is empty, so the
                                    // question stays open.
                                    const auto catalog = tremoline::tests::smallLightroomCatalog(
                                        f / "src", 2, "/Volumes/Travel Disk/Photos/");
                                    return std::vector<std::string>{"convert", path(catalog), "--to",
                                                                    "folders", "--out",       path(f / "out")};
                                  },
                                  "unanswered", 2, "tremoline convert: "}),
    [](const ::testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.name); });

TEST(IssueLog, IsOneCommaSeparatedTableWithEachPhotosNameAndPath) {
  tremoline::tests::TemporaryFolder folder;
  // Names a spreadsheet would split or join wrongly without quoting; two of them have no file.
  const auto catalog = catalogOf(folder.path(), {"Beach, \"sunset\"", "IMG_2000", "Anna; Ben", "IMG_2001", "IMG_2002"},
                                 [](int i) { return i != 0 && i != 2; });
  const auto run = tremoline(folder.path(), {"convert", catalog.string(), "--to", "folders", "--out", "out", "--json"});
  ASSERT_EQ(run.status, 3) << run.err;
  const auto rows = tremoline::tests::csvRows(tremoline::tests::readText(folder.path() / "out" / "conversion.log.csv"));
  // The heading and at least one row for each of the two missing files.
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows.front(), (std::vector<std::string>{"Category", "Issue Type", "Object Type", "Catalog Object",
                                                    "Details", "Name", "Path"}));
  std::vector<std::string> pathsNamed;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    // The number of cells shows whether the quoting works: an unquoted comma in a name would split
    // its row into eight.
    ASSERT_EQ(rows[i].size(), 7u) << i;
    if (!rows[i][6].empty()) pathsNamed.push_back(rows[i][5] + "|" + rows[i][6]);
  }
  const std::string photos = (folder.path() / "Photos" / "2019").string();
  for (const std::string name : {"Beach, \"sunset\".jpg", "Anna; Ben.jpg"}) {
    // The whole path has to come back from the table, comma, semicolon and inner quotes included.
    EXPECT_NE(std::find_if(pathsNamed.begin(), pathsNamed.end(),
                           [&](const std::string& row) { return row.find(photos + "/" + name) != std::string::npos; }),
              pathsNamed.end())
        << name;
  }
  // --json gives the same rows as objects.
  const auto document = Json::parse(run.out);
  // The objects follow the rows in their order. The heading has no object, so row 1 belongs to
  // issue 0.
  ASSERT_EQ(document["issues"].size(), rows.size() - 1);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const auto& issue = document["issues"][i - 1];
    EXPECT_EQ(issue["issueType"], rows[i][1]);
    EXPECT_EQ(issue["details"], rows[i][4]);
    EXPECT_EQ(issue["name"], rows[i][5]);
    EXPECT_EQ(issue["path"], rows[i][6]);
  }
}

TEST(RunSummary, RepeatedIssuesAreOneLineWithTheirCountAndTheFirstFiles) {
  tremoline::tests::TemporaryFolder folder;
  // Every odd index has no file: 20 of the 40 masters, from IMG_1001 to IMG_1039.
  const auto catalog = catalogOf(folder.path(), names(40), [](int i) { return i % 2 == 0; });
  const auto run = tremoline(folder.path(), {"convert", catalog.string(), "--to", "folders", "--out", "out"});
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_NE(run.err.find("  photos: 20 of 40 converted"), std::string::npos) << run.err;
  // The twenty missing files, and the count that falls short.
  EXPECT_NE(run.err.find("Not converted (21 items):"), std::string::npos) << run.err;
  // Twenty missing files make one line, not twenty.
  std::size_t lines = 0;
  // Counts every place where the first missing file is named, moving on by one character after
  // each find.
  for (std::size_t at = run.err.find("IMG_1001.jpg"); at != std::string::npos;
       at = run.err.find("IMG_1001.jpg", at + 1))
    ++lines;
  EXPECT_EQ(lines, 1u) << run.err;
  EXPECT_NE(run.err.find("(20): "), std::string::npos) << run.err;
  // One file is named and 19 are only counted, which makes up the 20 in brackets; the last missing
  // file must therefore not appear by name.
  EXPECT_NE(run.err.find("and 19 more like it: "), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("IMG_1039.jpg"), std::string::npos) << run.err;
}

TEST(RunLog, RepeatedLinesAreFoldedWithTheirNumber) {
  tremoline::tests::TemporaryFolder folder;
  const auto catalog = catalogOf(folder.path(), names(60), [](int i) { return i % 2 == 0; });
  const auto run = tremoline(folder.path(), {"convert", catalog.string(), "--to", "folders", "--out", "out"});
  EXPECT_EQ(run.status, 3) << run.err;
  // The summary gives the log's path after this word. The five characters of "Log: " are skipped
  // and the path runs to the end of that line.
  const auto at = run.err.rfind("Log: ");
  ASSERT_NE(at, std::string::npos) << run.err;
  const auto log = tremoline::tests::readText(run.err.substr(at + 5, run.err.find('\n', at) - at - 5));
  // Thirty masters missing: ten of their lines, then one that says how many more there were.
  std::size_t missing = 0;
  for (auto line = log.find("Skip master at path "); line != std::string::npos;
       line = log.find("Skip master at path ", line + 1))
    ++missing;
  // The closing line repeats the last message, so it is found as well: ten lines of their own and
  // one fold make 11, and 10 + 20 gives the 30 missing masters.
  EXPECT_EQ(missing, 11u) << log;
  EXPECT_NE(log.find("\u2026 and 20 more like it; the last: Skip master at path "), std::string::npos) << log;
}

// A Photos library into Luminar 4 loses several things of one category (develop values, keywords,
// GPS, offsets): the summary and --json tell each loss of the issue log apart, with its own items.
TEST(RunSummary, EachLossOfTheIssueLogIsItsOwnLineWithItsOwnItems) {
  tremoline::tests::TemporaryFolder folder;
  // Without a name of its own the package is called Sample.photoslibrary, which the command below
  // relies on.
  tremoline::testing::buildPhotosSampleLibrary(folder.path(), tremoline::testing::currentPhotosGenerations()[2]);
  const auto run = tremoline(folder.path(), {"convert", (folder.path() / "Sample.photoslibrary").string(), "--to",
                                             "luminar4", "--out", "out", "--yes", "--json"});
  ASSERT_EQ(run.status, 3) << run.err;
  const auto rows = tremoline::tests::csvRows(tremoline::tests::readText(folder.path() / "out" / "conversion.log.csv"));
  // The log's loss rows, grouped by what the summary tells apart.
  struct Group {
    // Every row of the group, also those whose item is not kept below.
    std::size_t count = 0;
    // At most three items in the log's order. The list is compared as a whole with the one --json
    // gives, so both its length and its order matter.
    std::vector<std::string> first;
  };
  // The key is category, issue type, object type and details, so the details are key[3] here
  // although they are column 4 of a row.
  std::map<std::vector<std::string>, Group> log;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const auto& row = rows[i];
    ASSERT_EQ(row.size(), 7u) << i;
    // Rows of other issue types, such as a file that could not be found, are not losses and are
    // left out here and in the --json list below alike.
    if (row[1].rfind("Loss", 0) != 0) continue;
    auto& group = log[{row[0], row[1], row[2], row[4]}];
    ++group.count;
    // An item is named by its path, without one by its name, and failing both by its catalog
    // object.
    if (group.first.size() < 3) group.first.push_back(!row[6].empty() ? row[6] : !row[5].empty() ? row[5] : row[3]);
  }
  std::set<std::string> texts;
  // Keeps what stands before the long dash, which is the loss's short name. Details without a dash
  // are kept whole, because the search then gives npos.
  for (const auto& [key, group] : log) texts.insert(key[3].substr(0, key[3].find(" \u2014")));
  // Makes sure that the library does lose several different things; the comparison below would say
  // little about a log with a single loss.
  for (const char* loss : {"GPS positions", "Time-zone offsets and fractions of a second of capture times", "Keywords"})
    EXPECT_EQ(texts.count(loss), 1u) << loss << " is not in the log";

  const auto document = Json::parse(run.out);
  std::size_t told = 0;
  for (const auto& lost : document["lost"]) {
    if (lost["issueType"].get<std::string>().rfind("Loss", 0) != 0) continue;
    ++told;
    const std::string details = lost["details"];
    // Category and words alone could fit two groups that differ in object type, so the first items
    // have to agree too.
    const auto found = std::find_if(log.begin(), log.end(), [&](const auto& entry) {
      return entry.first[0] == lost["category"] && entry.first[3] == details && entry.second.first == lost["first"];
    });
    ASSERT_NE(found, log.end()) << lost.dump();
    // A group exists only once a row was counted into it, so it has a first item and front() below
    // is valid.
    EXPECT_EQ(lost["count"], found->second.count) << details;
    // Its line in the summary names the loss and its first item.
    EXPECT_NE(run.err.find(": " + details + ": " + found->second.first.front()), std::string::npos) << details << "\n"
                                                                                                    << run.err;
  }
  // Each loss told was found in the log; equal numbers then show that the log holds none the
  // summary passes over.
  EXPECT_EQ(told, log.size()) << run.out;
}

// A loss's line names its first item also where the loss's own words hold the item's name: an album
// named "Album" is named under "Albums, projects and their folders", alone and first of two.
TEST(RunSummary, ALossNamesItsItemWhoseNameItsWordsHold) {
  for (const std::vector<std::string>& albums : {std::vector<std::string>{"Album"}, {"Album", "Best"}}) {
    SCOPED_TRACE(albums.size());
    tremoline::tests::TemporaryFolder folder;
    const auto catalog = catalogOf(folder.path(), names(1), {}, false, albums);
    const auto run = tremoline(folder.path(), {"convert", catalog.string(), "--to", "folders", "--out", "out"});
    ASSERT_EQ(run.status, 3) << run.err;
    // The line break after a lone album shows that nothing follows its name. With two albums the
    // first is named and the other counted.
    const std::string line = albums.size() == 1 ? "its folders are the masters' own: Album\n"
                                                : "its folders are the masters' own: Album \u2014 and 1 more like it";
    EXPECT_NE(run.err.find(line), std::string::npos) << run.err;
  }
}

// An item left out alone is named on its line, as it is among others: the one document of an iView
// catalog, whose line's words say only what kind of entry it is.
TEST(RunSummary, AnItemLeftOutAloneIsNamed) {
  namespace fx = tremoline::testing::iview;
  tremoline::tests::TemporaryFolder folder;
  const auto catalog = folder.path() / "source" / "Photos.ivc";
  // The standard catalog holds photos and videos besides one document, notes.txt.
  fx::write(catalog, fx::build(fx::standardCatalog(true, fx::fakeJpeg())));
  const auto media = folder.path() / "media";
  fx::writeMediaFiles(media);
  // Both of the catalog's volumes are mapped to the folders just written, so the masters are found
  // and the document is not lost among missing files.
  const auto run = tremoline(folder.path(), {"convert", catalog.string(), "--to", "folders", "--out", "out", "--yes",
                                             "--volume-map", "Macintosh HD=" + (media / "Macintosh HD").string(),
                                             "--volume-map", "Photos=" + (media / "Photos").string()});
  ASSERT_EQ(run.status, 3) << run.err;
  // The line break right after the name shows that the line ends there, without a count of others.
  EXPECT_NE(run.err.find("neither photos nor videos (documents, sounds, fonts): notes.txt\n"), std::string::npos)
      << run.err;
}

TEST(RunSummary, SmartAlbumsAreCountedByInfoAndByTheSummary) {
  tremoline::tests::TemporaryFolder folder;
  const auto catalog = catalogOf(folder.path(), names(2), {}, true);
  const auto info = tremoline(folder.path(), {"info", catalog.string()});
  ASSERT_EQ(info.status, 0) << info.err;
  // The one album is "Best", and the two smart albums are not counted among the albums.
  EXPECT_NE(info.out.find("albums: 1\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("smart albums: 2\n"), std::string::npos) << info.out;
  const auto json = Json::parse(tremoline(folder.path(), {"info", catalog.string(), "--json"}).out);
  EXPECT_EQ(json["smartAlbumCount"], 2);
  const auto run = tremoline(folder.path(), {"convert", catalog.string(), "--to", "folders", "--out", "out"});
  // A folder tree has no smart albums, so the summary gives their number in the source without a
  // converted figure.
  EXPECT_NE(run.err.find("  smart albums: 2 in the source"), std::string::npos) << run.err;
}

// Each smart album a destination cannot hold is one row of the issue log, named once.
TEST(IssueLog, EachSmartAlbumLeftOutIsOneRow) {
  tremoline::tests::TemporaryFolder folder;
  const auto catalog = catalogOf(folder.path(), names(1), {}, true);
  const auto run = tremoline(folder.path(), {"convert", catalog.string(), "--to", "captureone", "--out", "out"});
  ASSERT_EQ(run.status, 3) << run.err;
  const auto rows = tremoline::tests::csvRows(tremoline::tests::readText(folder.path() / "out" / "conversion.log.csv"));
  for (const std::string album : {"Five stars", "Recent"}) {
    // Collects the details of every row in which some cell is exactly the album's name. A longer
    // text that merely mentions it does not count, and the details are printed if there are too
    // many rows or none.
    std::vector<std::string> named;
    for (std::size_t i = 1; i < rows.size(); ++i)
      if (std::find(rows[i].begin(), rows[i].end(), album) != rows[i].end()) named.push_back(rows[i][4]);
    EXPECT_EQ(named.size(), 1u) << album << ": " << ::testing::PrintToString(named);
  }
}

// A run keeps its source's summary in the cache; once photos are added or removed the cache must not
// go on showing the counts of before.
TEST(CatalogCache, ShowsTheCatalogsCountsAfterItChanged) {
  tremoline::tests::TemporaryFolder folder;
  const auto catalog = catalogOf(folder.path(), names(3));
  const auto run = tremoline(folder.path(), {"convert", catalog.string(), "--to", "folders", "--out", "out"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Each call starts the program anew, so what it shows comes from the cache on disk or from the
  // catalog, not from memory. It returns a value, which rules out ASSERT inside it; hence the
  // EXPECT.
  const auto shown = [&] {
    const auto show = tremoline(folder.path(), {"cache", "show", catalog.string(), "--json"});
    EXPECT_EQ(show.status, 0) << show.err;
    return Json::parse(show.out);
  };
  const auto before = shown();
  EXPECT_EQ(before["masterCount"], 3);
  // The signature is what later tells the changed catalog from the cached one; two nulls would
  // make that comparison worthless.
  ASSERT_TRUE(before["signature"].is_string()) << before.dump();
  {
    tremoline::core::db::Database db(catalog.string());
    // Takes away the image added last, which leaves two of the three. The database is closed at
    // the end of the block, before the program reads the catalog again.
    db.execute("DELETE FROM Adobe_images WHERE id_local = (SELECT MAX(id_local) FROM Adobe_images)");
  }
  const auto after = shown();
  EXPECT_EQ(after["masterCount"], 2) << after.dump();
  EXPECT_NE(after["signature"], before["signature"]);
  // The summary read again is what the cache keeps from then on.
  const auto listed = tremoline(folder.path(), {"cache", "list", "--json"});
  const auto entries = Json::parse(listed.out)["entries"];
  // The new summary has replaced the old one: the same catalog does not get a second entry.
  ASSERT_EQ(entries.size(), 1u) << listed.out;
  EXPECT_EQ(entries[0]["masterCount"], 2);
  EXPECT_EQ(entries[0]["signature"], after["signature"]);
}

// Smart collections the reader cannot read are no silent loss: the run names them and is not complete.
TEST(IssueLog, UnreadableSmartCollectionsAreNamed) {
  tremoline::tests::TemporaryFolder folder;
  const auto catalog = catalogOf(folder.path(), names(1), {}, true);
  {
    tremoline::core::db::Database db(catalog.string());
    // The catalog still opens and its masters can be read, but a column of the collections'
    // content is gone.
    db.execute("ALTER TABLE AgLibraryCollectionContent DROP COLUMN owningModule");
  }
  const auto run = tremoline(folder.path(), {"convert", catalog.string(), "--to", "captureone", "--out", "out"});
  EXPECT_EQ(run.status, 3) << run.err;
  const auto log = tremoline::tests::readText(folder.path() / "out" / "conversion.log.csv");
  std::size_t named = 0;
  for (const auto& row : tremoline::tests::csvRows(log))
    named += std::any_of(row.begin(), row.end(),
                         [](const std::string& cell) { return cell.find("smart collections") != std::string::npos; });
  // One row stands for all of them, although the catalog holds two smart albums.
  EXPECT_EQ(named, 1u) << log;
  EXPECT_NE(run.err.find("smart collections"), std::string::npos) << run.err;
}

TEST(History, RecordsHowEachRunEnded) {
  tremoline::tests::TemporaryFolder folder;
  // What each run is given and how it is then listed: the outcome is the word in --json, shown the
  // word in the plain table, and more holds extra arguments.
  struct {
    std::vector<std::string> names;
    std::function<bool(int)> present;
    int status;
    const char* outcome;
    const char* shown;
    std::vector<std::string> more;
  } cases[] = {{names(3), {}, 0, "complete", "complete", {}},
               {names(3), [](int i) { return i != 1; }, 3, "incomplete", "incomplete", {}},
               {names(3), [](int) { return false; }, 1, "nothing-written", "nothing-written", {}},
               // Everything arrived, but the run's log took no lines: not complete, weeks later either.
               {names(3), {}, 1, "incomplete", "incomplete", {"--log-file", "/dev/full"}}};
  for (const auto& c : cases) {
    // Writes to /dev/full fail as on a full disk. On a system without that device the case is left
    // out.
    if (!c.more.empty() && !fs::exists("/dev/full")) continue;
    // The source and output are made anew at the same paths, while the history below home stays
    // from case to case.
    fs::remove_all(folder.path() / "src");
    fs::remove_all(folder.path() / "out");
    const auto catalog = catalogOf(folder.path() / "src", c.names, c.present);
    // The answer matters to the case without files, whose root folder is missing; the others are
    // not asked.
    std::vector<std::string> arguments{
        "convert", catalog.string(), "--to", "folders", "--out", "out", "--answer", "missing-root-folders=continue"};
    arguments.insert(arguments.end(), c.more.begin(), c.more.end());
    const auto run = tremoline(folder.path(), arguments);
    ASSERT_EQ(run.status, c.status) << run.err;
    const auto history = Json::parse(tremoline(folder.path(), {"history", "--json"}).out);
    // Still one event after several cases: a run with the same source and destination takes the
    // place of the one before.
    ASSERT_EQ(history["events"].size(), 1u) << history.dump();
    EXPECT_EQ(history["events"][0]["outcome"], c.outcome);
    // The status follows the exit status, not the outcome: the run with the failed log converted
    // everything and is still listed as failed.
    EXPECT_EQ(history["events"][0]["status"], c.status == 0 ? "ok" : "failed");
    // The tabs on both sides make it a whole cell of the table.
    EXPECT_NE(tremoline(folder.path(), {"history"}).out.find(std::string("\t") + c.shown + "\t"), std::string::npos);
  }
}

// A catalog converted again is listed with its latest run's date beside that run's outcome, as the
// desktop's history shows it; the first run's date stays in the file.
TEST(History, ACatalogConvertedAgainIsDatedByItsLatestRun) {
  tremoline::tests::TemporaryFolder folder;
  // The place where the program looks when it runs with this folder's XDG_DATA_HOME.
  const auto file = folder.path() / "home" / "XDG_DATA_HOME" / "tremoline" / "history.json";
  fs::create_directories(file.parent_path());
  {
    tremoline::app::ConversionHistory history(file);
    const auto source =
        tremoline::app::locationFor("/Volumes/Disk/Family.lrcat", tremoline::kit::CatalogType::lightroom());
    const auto out = tremoline::app::locationFor("/Volumes/Disk/Out/Family", tremoline::kit::CatalogType::fileSystem());
    // The times count seconds from the start of 2001: 298296000 / 86400 is 3452.5 days, which is
    // noon UTC. Noon keeps the date the same in nearly every time zone, so the test does not hang
    // on the local one.
    history.record(source, out, tremoline::app::ConversionStatus::failed, 298296000, "nothing-written");  // 2010-06-15
    history.record(source, out, tremoline::app::ConversionStatus::ok, 613915200, "complete");             // 2020-06-15
    // Saved, and the object gone with the block, before the program reads the file from its own
    // process.
    history.save();
  }
  const auto listed = Json::parse(tremoline(folder.path(), {"history", "--json"}).out);
  ASSERT_EQ(listed["events"].size(), 1u) << listed.dump();
  EXPECT_EQ(listed["events"][0]["outcome"], "complete");
  EXPECT_EQ(listed["events"][0]["date"].get<std::string>().substr(0, 10), "2020-06-15") << listed.dump();
  const auto text = tremoline(folder.path(), {"history"}).out;
  // Outcome and date are neighbouring cells, so the latest outcome cannot stand beside the first
  // run's date unnoticed.
  EXPECT_NE(text.find("complete\t2020-06-15"), std::string::npos) << text;
}

TEST(Check, IsTheDryRunOfAConversion) {
  tremoline::tests::TemporaryFolder folder;
  // Every master here: ready, exit 0.
  const auto ready = catalogOf(folder.path() / "ready", names(3));
  const auto good = tremoline(folder.path(), {"check", ready.string(), "--to", "folders"});
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_NE(good.out.find("reachable masters: 3 of 3"), std::string::npos) << good.out;
  // A master missing: exit 3, as the conversion would end.
  const auto missing = catalogOf(folder.path() / "missing", names(3), [](int i) { return i != 0; });
  // The first of three masters has no file, which leaves 2 of 3.
  const auto partly = tremoline(folder.path(), {"check", missing.string(), "--to", "folders"});
  EXPECT_EQ(partly.status, 3) << partly.err;
  EXPECT_NE(partly.out.find("reachable masters: 2 of 3"), std::string::npos) << partly.out;
  // Losses a folder tree is known to make: exit 3, each named.
  const auto organised = catalogOf(folder.path() / "organised", names(2), {}, true);
  const auto losses = tremoline(folder.path(), {"check", organised.string(), "--to", "folders", "--json"});
  EXPECT_EQ(losses.status, 3) << losses.err;
  const auto document = Json::parse(losses.out);
  EXPECT_EQ(document["outcome"], "incomplete");
  // The list is searched as text, so the test depends on the wording and the number but not on the
  // order of the losses.
  EXPECT_NE(document["predictedLosses"].dump().find("smart albums: 2"), std::string::npos) << losses.out;
  EXPECT_NE(document["predictedLosses"].dump().find("virtual copies: 1"), std::string::npos) << losses.out;
  // Every destination's losses come from its capability table, with the number of items concerned.
  const auto intoCaptureOne = tremoline(folder.path(), {"check", organised.string(), "--to", "captureone"});
  EXPECT_EQ(intoCaptureOne.status, 3) << intoCaptureOne.err;
  EXPECT_NE(intoCaptureOne.out.find("loss: smart albums: 2, not carried: their rules are not Capture One's\n"),
            std::string::npos)
      << intoCaptureOne.out;
  const auto json =
      Json::parse(tremoline(folder.path(), {"check", organised.string(), "--to", "luminar4", "--json"}).out);
  EXPECT_EQ(json["exitStatus"], 3);
  bool stacks = false, smart = false;
  for (const auto& loss : json["losses"]) {
    // Both smart albums have to be counted and both named among the first items.
    if (loss["feature"] == "Smart albums") smart = loss["count"] == 2 && loss["first"].size() == 2u;
    if (loss["feature"] == "Stacks") stacks = true;
  }
  EXPECT_TRUE(smart) << json.dump();
  // The catalog has no stacks: no loss of them is foreseen.
  EXPECT_FALSE(stacks) << json.dump();
  // A pair the table foresees nothing for is ready.
  const auto tree = folder.path() / "ready" / "Photos";
  const auto intoLightroom = tremoline(folder.path(), {"check", tree.string(), "--to", "lightroom"});
  EXPECT_EQ(intoLightroom.status, 0) << intoLightroom.out << intoLightroom.err;
  EXPECT_EQ(intoLightroom.out.find("loss: "), std::string::npos) << intoLightroom.out;
  // Masters on a Mac volume that is not here: the question and the map `info` gives, in one go.
  const auto offline =
      tremoline::tests::smallLightroomCatalog(folder.path() / "offline", 2, "/Volumes/Travel Disk/Photos/");
  const auto asked = tremoline(folder.path(), {"check", offline.string(), "--to", "folders", "--json"});
  EXPECT_EQ(asked.status, 2) << asked.err;
  const auto question = Json::parse(asked.out);
  // The questions are a list, and the first to answer is also given by itself, with its id and its
  // choices in order.
  ASSERT_EQ(question["questions"].size(), 1u) << asked.out;
  EXPECT_EQ(question["question"]["id"], "volumes-offline");
  EXPECT_EQ(question["question"]["choices"][0], "convert-anyway");
  const auto info = tremoline(folder.path(), {"info", offline.string()});
  // The wording of the hint is taken from what info prints, from the dash to the end of the line,
  // and then looked for in check's stderr. Both must propose the same map, whatever its text is.
  const auto hint = info.out.find("\u2014 add --volume-map");
  ASSERT_NE(hint, std::string::npos) << info.out;
  const std::string map = info.out.substr(hint, info.out.find('\n', hint) - hint);
  const auto plain = tremoline(folder.path(), {"check", offline.string(), "--to", "folders"});
  EXPECT_NE(plain.err.find(map), std::string::npos) << plain.err;
}

TEST(VolumeQuestion, IsDecidedAfterTheMaps) {
  tremoline::tests::TemporaryFolder folder;
  const auto catalog =
      tremoline::tests::smallLightroomCatalog(folder.path() / "src", 2, "/Volumes/Travel Disk/Photos/");
  // The catalog records /Volumes/Travel Disk/Photos/2019/IMG_1000.jpg. Mapping the volume to
  // Travel, or the path down to Photos to Travel/Photos, leads to this folder either way.
  const auto copied = folder.path() / "Travel" / "Photos" / "2019";
  for (const char* name : {"IMG_1000.jpg", "IMG_1001.jpg"}) writeJpeg(copied / name);
  const std::string base = (folder.path() / "Travel").string();
  // Every master reachable through a map of either kind: nothing is asked and everything arrives.
  for (const auto& map : {std::vector<std::string>{"--volume-map", "Travel Disk=" + base},
                          std::vector<std::string>{"--path-map", "/Volumes/Travel Disk/Photos=" + base + "/Photos"}}) {
    // Each map gets a fresh output, so the second run does not meet the tree of the first.
    fs::remove_all(folder.path() / "out");
    auto arguments = std::vector<std::string>{"convert", catalog.string(), "--to", "folders", "--out", "out"};
    arguments.insert(arguments.end(), map.begin(), map.end());
    const auto run = tremoline(folder.path(), arguments);
    EXPECT_EQ(run.status, 0) << map[0] << ": " << run.err;
    // The id of the question must not show up at all, not even as a remark in a run that ends
    // well.
    EXPECT_EQ(run.err.find("volumes-offline"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("photos: 2 of 2 converted"), std::string::npos) << run.err;
  }
  // A misspelt volume and a map to a folder that is not here are named; the question stays.
  const auto misspelt = tremoline(folder.path(), {"check", catalog.string(), "--to", "folders", "--volume-map",
                                                  "Travel Dsk=" + base, "--volume-map", "Travel Disk=/no/such/folder"});
  EXPECT_EQ(misspelt.status, 2) << misspelt.err;
  EXPECT_NE(
      misspelt.err.find("warning: --volume-map Travel Dsk=" + base + ": the catalog has no volume \"Travel Dsk\""),
      std::string::npos)
      << misspelt.err;
  EXPECT_NE(misspelt.err.find("\"Travel Disk\""), std::string::npos) << misspelt.err;
  EXPECT_NE(misspelt.err.find("/no/such/folder is not a folder here"), std::string::npos) << misspelt.err;
}

// A map to a folder named from the working folder, as a shell user types it, finds the masters there
// for every writer: a catalog that keeps them where they are records them by their whole path.
TEST(VolumeMaps, ATargetRelativeToTheWorkingFolderIsFoundAndRecordedWhole) {
  tremoline::tests::TemporaryFolder folder;
  const auto catalog =
      tremoline::tests::smallLightroomCatalog(folder.path() / "src", 2, "/Volumes/Travel Disk/Photos/");
  for (const char* name : {"IMG_1000.jpg", "IMG_1001.jpg"})
    writeJpeg(folder.path() / "Travel" / "Photos" / "2019" / name);
  // The whole path of one master, as the written catalog should record it however the map was
  // spelt.
  const auto wanted = (folder.path() / "Travel" / "Photos" / "2019" / "IMG_1000.jpg").string();
  // The same folder spelt three ways: by its bare name, with a leading dot and a closing slash,
  // and as the target of a path map.
  for (const auto& map : {std::vector<std::string>{"--volume-map", "Travel Disk=Travel"},
                          std::vector<std::string>{"--volume-map", "Travel Disk=./Travel/"},
                          std::vector<std::string>{"--path-map", "/Volumes/Travel Disk/Photos=Travel/Photos"}}) {
    SCOPED_TRACE(map[0] + " " + map[1]);
    fs::remove_all(folder.path() / "out");
    // Capture One is the destination because, unlike a folder tree, its catalog records where the
    // masters lie.
    auto arguments = std::vector<std::string>{"convert", catalog.string(), "--to", "captureone", "--out", "out"};
    arguments.insert(arguments.end(), map.begin(), map.end());
    const auto run = tremoline(folder.path(), arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("photos: 2 of 2 converted"), std::string::npos) << run.err;
    const auto dump =
        tremoline(folder.path(), {"dump", (folder.path() / "out" / "Catalog" / "Catalog.cocatalog").string()});
    // The path has to start right after path= and end at the space, so a relative path or one that
    // keeps the ./ of the map is not found.
    EXPECT_NE(dump.out.find("path=" + wanted + " "), std::string::npos) << dump.out << dump.err;
  }
}

// The folders of a catalog's masters are the source too: a merge into an export folder that holds
// them must neither drop sidecars nor copies beside the originals, whatever the run then does.
TEST(MergeIntoTheMastersFolder, LeavesTheFolderOfTheSourcesMastersAsItWas) {
  for (const bool ownSidecar : {false, true}) {
    SCOPED_TRACE(ownSidecar ? "the master has its own sidecar" : "the master has no sidecar");
    tremoline::tests::TemporaryFolder folder;
    // The tree a flat merge writes for the catalog "Catalog" is <out>/Catalog/Masters: where these masters lie.
    const auto masters = folder.path() / "Pictures" / "Catalog" / "Masters";
    const auto catalog = folder.path() / "Catalogs" / "Catalog" / "Catalog.lrcat";
    fs::create_directories(catalog.parent_path());
    {
      tremoline::tests::LightroomFixture f(catalog.string());
      // The root folder is the masters' folder itself, and the folder with the empty path puts the
      // master directly into it.
      const auto root = f.addRootFolder(masters.string() + "/", "Masters");
      f.addMaster("00000000-0000-4000-8000-000000000001", f.addFolder(root, ""), "IMG_1000");
      f.close();
    }
    writeJpeg(masters / "IMG_1000.jpg");
    // A minimal sidecar with no values in it. Its text is compared at the end, because the list of
    // names would not show that it was overwritten.
    const std::string sidecar = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
    if (ownSidecar) tremoline::testing::writeText(masters / "IMG_1000.xmp", sidecar);
    // Names of everything in the folder, taken before the run; sets, because a directory is listed
    // in no fixed order.
    std::set<std::string> before;
    for (const auto& entry : fs::directory_iterator(masters)) before.insert(entry.path().filename().string());

    // Merging flat into Pictures with sidecars aims at Pictures/Catalog/Masters, so both a copy of
    // IMG_1000.jpg and its .xmp would land beside the original.
    const auto run =
        tremoline(folder.path(), {"convert", catalog.string(), "--to", "folders", "--out",
                                  (folder.path() / "Pictures").string(), "--merge", "--layout", "flat", "--xmp"});
    std::set<std::string> after;
    for (const auto& entry : fs::directory_iterator(masters)) after.insert(entry.path().filename().string());
    EXPECT_EQ(after, before) << "exit " << run.status << ": " << run.err;
    // The run may stop or go on without the master, but it must not report success.
    EXPECT_NE(run.status, 0) << run.out;
    if (ownSidecar) {
      EXPECT_EQ(tremoline::tests::readText(masters / "IMG_1000.xmp"), sidecar);
    }
  }
}

// A dry run says what the run would leave out: a video whose file is gone is as much a part of it
// as a photo whose file is gone.
TEST(Check, AVideoWhoseFileIsMissingIsNoReadyConversion) {
  tremoline::tests::TemporaryFolder folder;
  const auto photos = folder.path() / "Photos";
  const auto catalog = folder.path() / "Catalog" / "Catalog.lrcat";
  fs::create_directories(catalog.parent_path());
  {
    tremoline::tests::LightroomFixture f(catalog.string());
    const auto root = f.addRootFolder(photos.string() + "/", "Photos");
    const auto year = f.addFolder(root, "2019/");
    f.addMaster("00000000-0000-4000-8000-000000000001", year, "IMG_1000");
    // The video is built by hand as an image row with the VIDEO format, a .mov file entry and a
    // length.
    tremoline::tests::LightroomImageRow video;
    video.uuid = "00000000-0000-4000-8000-000000000002";
    video.fileFormat = "VIDEO";
    video.rootFile = f.addFile(year, "MOV_1001", "mov");
    f.addVideoInfo(f.addImage(video), 12.0);
    f.close();
  }
  // Only the photo gets a file, so the missing video is the one thing that can keep the conversion
  // from being complete.
  writeJpeg(photos / "2019" / "IMG_1000.jpg");

  const auto convert =
      tremoline(folder.path(), {"convert", catalog.string(), "--to", "folders", "--out", "out", "--yes"});
  ASSERT_EQ(convert.status, 3) << convert.err;
  const auto check = tremoline(folder.path(), {"check", catalog.string(), "--to", "folders", "--yes"});
  EXPECT_NE(convert.err.find("MOV_1001"), std::string::npos) << convert.err;
  // Compared with what the conversion returned, so the two cannot drift apart. The photo is in
  // place, so a check that looked at photos alone would give 0.
  EXPECT_EQ(check.status, convert.status) << check.out << check.err;
  // As `info` counts them.
  EXPECT_NE(check.out.find("reachable videos: 0 of 1"), std::string::npos) << check.out;
}

TEST(JsonErrors, AFailingCommandGivesOneErrorObject) {
  tremoline::tests::TemporaryFolder folder;
  const auto catalog = catalogOf(folder.path(), names(1));
  // The arguments, with --json before the command in some cases and after it in others, the exit
  // status, and a part of the message.
  struct {
    std::vector<std::string> arguments;
    int status;
    const char* message;
  } cases[] = {
      {{"info", (folder.path() / "nowhere.lrcat").string(), "--json"}, 1, "No file"},
      {{"--json", "convert", catalog.string(), "--to", "nowhere", "--out", "o"}, 2, "nowhere"},
      {{"convert", catalog.string(), "--to", "folders", "--out", "o", "--frobnicate", "--json"}, 2, "--frobnicate"},
      // The global options are checked before the command runs: their refusals are objects too.
      {{"info", catalog.string(), "--json", "--path-map", "nomapping"}, 2, "--path-map expects FROM=TO"},
      {{"--json", "info", catalog.string(), "--volume-map", "Disk"}, 2, "--volume-map expects NAME=PATH"},
      {{"info", catalog.string(), "--json", "-q", "-v"}, 2, "contradict each other"},
      {{"info", catalog.string(), "--json", "--log-file"}, 2, "--log-file needs a value"},
      {{"info", catalog.string(), "--json", "--log-file", "a.log", "--log-file", "b.log"},
       2,
       "--log-file is given twice"},
      {{"--json", "info", catalog.string(), "--path-map", "/Volumes/A=/a", "--path-map", "/Volumes/A=/b"},
       2,
       "--path-map maps /Volumes/A twice"}};
  for (const auto& c : cases) {
    const auto run = tremoline(folder.path(), c.arguments);
    EXPECT_EQ(run.status, c.status) << run.err;
    // The parser also rejects anything that follows the first object, so this shows that stdout
    // holds exactly one.
    const auto document = Json::parse(run.out, nullptr, false);
    ASSERT_TRUE(document.is_object()) << run.out << run.err;
    // The status inside the object is the one the process ended with: 1 for a file that does not
    // exist, 2 for a command line that is refused.
    EXPECT_EQ(document["exitStatus"], c.status);
    EXPECT_NE(document["message"].get<std::string>().find(c.message), std::string::npos) << run.out;
    EXPECT_EQ(document["schemaVersion"], 1);
  }
}

TEST(Identify, NamesTheKindAsTheUserKnowsItAndWhatToGiveInstead) {
  tremoline::tests::TemporaryFolder folder;
  const auto catalog = catalogOf(folder.path(), names(1));
  const auto plain = tremoline(folder.path(), {"identify", catalog.string()});
  EXPECT_EQ(plain.status, 0) << plain.err;
  // The answer has to do without the program's internal words for kinds.
  EXPECT_EQ(plain.out.find("(kind"), std::string::npos) << plain.out;
  EXPECT_EQ(plain.out.find("Helper"), std::string::npos) << plain.out;
  // The folder around the catalog is not a catalog itself, so the answer names the file to give,
  // with its whole path.
  const auto folderGiven = tremoline(folder.path(), {"identify", catalog.parent_path().string()});
  EXPECT_NE(folderGiven.out.find("give that file"), std::string::npos) << folderGiven.out;
  EXPECT_NE(folderGiven.out.find(catalog.string()), std::string::npos) << folderGiven.out;
  const auto database = folder.path() / "Pictures.photoslibrary" / "database" / "Photos.sqlite";
  fs::create_directories(database.parent_path());
  // Just the opening words of a SQLite file and no tables, so the answer cannot rest on the
  // database's content, only on its place inside the package.
  std::ofstream(database) << "SQLite format 3";
  const auto inside = tremoline(folder.path(), {"identify", database.string()});
  EXPECT_NE(inside.out.find("give the library itself"), std::string::npos) << inside.out;
  // The library is named by the path of its package, two levels above the file that was given.
  EXPECT_NE(inside.out.find((folder.path() / "Pictures.photoslibrary").string()), std::string::npos) << inside.out;
}

}  // namespace
