// The conversion session: its states, questions and outcomes, on small catalogs written by the
// fixture code; every failure path ends in a final state with the folder as it should be.

#include "app/conversion_session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "app/run_verdict.h"
#include "core/db/database_error.h"
#include "kit/conversion/destination_capabilities.h"
#include "kit/conversion/partial_catalog.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/model/catalog_volume.h"
#include "platform/volumes/volume_service.h"
#include "support/damaged_database.h"
#include "support/image_fixtures.h"
#include "support/kit/aperture/aperture_fixture.h"
#include "support/kit/app/app_fixtures.h"
#include "support/kit/captureone/captureone_fixture.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/legacyphotos/legacy_photos_fixture.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/kit/lightroom/lightroom_full_catalog.h"
#include "support/kit/lightroom/lightroom_windows_catalog.h"
#include "support/scoped_time_zone.h"
#include "support/temporary_folder.h"

namespace tremoline::app {
namespace {

namespace fs = std::filesystem;

// Reads the file as raw bytes, so comparisons see exactly what is on disk. A file that cannot be
// opened yields an empty string rather than an error, so a missing log shows up as a failed search
// for its text.
std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Lists one level only, files and folders alike, hidden names included. The directory iterator
// promises no order, so the names are sorted before they are compared with a fixed list. A folder
// that does not exist throws.
std::vector<std::string> listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// What one session left behind: its report and, in the order they arrived, the states, question
// ids and progress events its observer was told of. The tests judge the sequence of a run from
// these lists after it has ended.
struct Run {
  SessionReport report;
  std::vector<SessionState> states;
  std::vector<std::string> asked;
  std::vector<SessionProgress> progress;
};

// Runs one session to its end and records it. The same answer is given to each question the
// session asks, and an empty optional leaves them unanswered. With check set the session only
// examines the source; otherwise it converts. onState is called inside the state callback, which
// lets a test interfere at a precise moment of the run.
Run convert(SessionRequest request, std::optional<std::string> answer = std::nullopt, bool check = false,
            std::function<void(ConversionSession&, SessionState)> onState = {}) {
  Run run;
  // The observer goes into the session's constructor, so its callbacks are written before there is
  // a session to refer to. They reach it through this pointer, which is set right after
  // construction and before check() or convert() starts reporting states.
  ConversionSession* self = nullptr;
  ConversionSession::Observer observer;
  observer.stateChanged = [&](SessionState state) {
    run.states.push_back(state);
    // Most callers pass no hook, and calling an empty std::function throws, so it is tested first.
    // The state has been recorded by then, so a hook that cancels the session cannot lose it from
    // the list.
    if (onState) onState(*self, state);
  };
  observer.progress = [&](const SessionProgress& p) { run.progress.push_back(p); };
  observer.answer = [&](const SessionQuestion& q) -> std::optional<std::string> {
    // The id is noted before the answer is returned, so a question left unanswered still counts as
    // asked.
    run.asked.push_back(q.id);
    return answer;
  };
  ConversionSession session(std::move(request), observer);
  self = &session;
  run.report = check ? session.check() : session.convert();
  // The state the session holds after it returns must be the last one it announced; a final state
  // set without telling the observer fails here, in each test that uses this helper. It relies on
  // at least one state having been reported.
  EXPECT_EQ(session.state(), run.states.back());
  return run;
}

// Builds a request with no settings, so the destination's defaults apply unless the test adds
// options. Tests that need flags take the returned value and push settings onto it.
SessionRequest request(const fs::path& source, const std::string& to, const fs::path& out) {
  SessionRequest r;
  r.sourcePath = source.string();
  r.destination = to;
  r.outputFolder = out.string();
  return r;
}

TEST(ConversionSession, AConversionRunsThroughItsStatesAndWritesItsHeader) {
  // The start time in the header carries the offset of the local zone. With the zone fixed to UTC
  // the offset is "+0000" on any machine, which the last header check relies on.
  tests::ScopedTimeZone zone("UTC");
  tests::TemporaryFolder folder;
  const auto catalog = tests::smallLightroomCatalog(folder.path(), 3);
  const auto out = folder.path() / "out";
  const auto run = convert(request(catalog, "folders", out));
  ASSERT_EQ(run.report.outcome, SessionOutcome::completed) << run.report.message;
  // The whole list is compared, so a state that is skipped, repeated or out of order fails, not
  // just a wrong final one.
  EXPECT_EQ(run.states, (std::vector<SessionState>{SessionState::preparing, SessionState::checking,
                                                   SessionState::running, SessionState::finished}));
  ASSERT_TRUE(run.report.result);
  EXPECT_EQ(run.report.result->masterCount().actual, 3);
  EXPECT_FALSE(run.progress.empty());
  EXPECT_EQ(run.progress.front().phase, "reading");
  // The output folder holds the logs, and the converted tree is a folder of its own below it,
  // named after Catalog.lrcat without the extension.
  EXPECT_EQ(run.report.writtenPath, (out / "Catalog").string());
  // The header names the writer's destination and the start time with its zone, and ends there.
  const auto header = readAll(out / "Tremoline.log");
  EXPECT_NE(header.find("Destination Application: "), std::string::npos) << header;
  // The counts the source announced, then each application as a block of three lines between rules;
  // a folder tree has no application, so its block says so.
  const std::string rule(81, '-');
  EXPECT_NE(header.find("\nTheoretical master count: 3\nTheoretical version count: 3\nTheoretical video count: 0\n"
                        "Theoretical video version count: 0\nTheoretical album count: "),
            std::string::npos)
      << header;
  EXPECT_NE(header.find("\n" + rule + "\nSource Application: "), std::string::npos) << header;
  EXPECT_NE(header.find("\n" + rule + "\nDestination Application: -\nisInstalled: -\nVersion: -\n" + rule +
                        "\nConversion of the library: Catalog\nSource: "),
            std::string::npos)
      << header;
  // Neighbouring blocks share one rule: the line that closes a block also opens the next. Two
  // rules in a row would mean a rule written twice or an empty block.
  EXPECT_EQ(header.find(rule + "\n" + rule), std::string::npos) << header;
  EXPECT_NE(header.find("  copy references: yes\n"), std::string::npos) << header;
  // The search runs from the end, so this is the last such line, and everything from here to the
  // end of the text belongs to it.
  const auto started = header.rfind("\nStarted: ");
  ASSERT_NE(started, std::string::npos);
  // The time itself differs from run to run, so only the length is compared. The sample is a line
  // break, "Started: " and 29 characters of time, 39 in all. A trailing newline, a missing digit
  // of the fraction or any text after the zone would change that length.
  EXPECT_EQ(header.size() - started, std::string("\nStarted: 2026-12-17T09:55:02.1234+0000").size()) << header;
  EXPECT_EQ(header.substr(header.size() - 5), "+0000");
  // The folder did not exist before, so the run made it, and it comes first in the list of what
  // was created.
  EXPECT_EQ(run.report.created.front(), out.string());
  // The result's text and the issue log beside what was written.
  EXPECT_TRUE(run.report.logErrors.empty());
  // This line of the text log comes from the finished result, so finding it shows that the log was
  // written after the conversion and not just opened. A missing file would read as empty and fail.
  EXPECT_NE(readAll(out / "conversion.log.txt").find("[Cancelled]: no"), std::string::npos);
  EXPECT_TRUE(fs::exists(out / "conversion.log.csv"));
}

TEST(ConversionSession, EachKindReportsItsOwnProgressWhileReadingAndWriting) {
  tests::TemporaryFolder folder;
  const auto catalog = tests::smallLightroomCatalog(folder.path(), 3);
  const auto run = convert(request(catalog, "folders", folder.path() / "out"));
  ASSERT_EQ(run.report.outcome, SessionOutcome::completed) << run.report.message;
  // Keeps the latest value of each reading kind across events, because an event need not repeat
  // the kinds that did not move.
  std::map<std::string, double> lastRead;
  std::set<std::string> written, finished;
  bool writing = false;
  for (const auto& event : run.progress) {
    // This flag only ever goes from false to true. A "reading" event that arrives after the first
    // "writing" one therefore fails the phase check below instead of switching the loop back.
    if (event.phase == "writing") writing = true;
    // Once the writer started, the reader's kinds no longer move the bars.
    EXPECT_EQ(event.phase, writing ? "writing" : "reading");
    for (const auto& [kind, value] : event.kinds) {
      EXPECT_GE(value, 0.0);
      EXPECT_LE(value, 1.0);
      if (writing) {
        written.insert(name(kind));
      } else {
        lastRead[name(kind)] = value;
      }
    }
    for (const auto kind : event.finished) finished.insert(name(kind));
    // An event may report kinds without a position of the bar; there is no fraction to check then.
    if (!event.fraction) continue;
    if (writing) {
      // Reading owns the range from 0 to 0.2, so an event of the writer must never show a bar
      // below that.
      EXPECT_GE(*event.fraction, 0.2);
    } else if (!event.kinds.empty()) {
      // Reading fills the first fifth: the mean of its three kinds.
      double sum = 0;
      // Kinds not heard of yet are absent from the map and count as zero, since the sum is always
      // divided by three. With masters at 1.0, versions at 0.5 and the third kind silent, the bar
      // must stand at 1.5 / 3 * 0.2 = 0.1.
      for (const auto& [kind, value] : lastRead) sum += value;
      EXPECT_NEAR(*event.fraction, sum / 3 * 0.2, 1e-9);
    }
  }
  // Looking up a kind that was never reported inserts 0.0, so a silent kind fails here just as one
  // that stopped short of 1.0 does.
  EXPECT_EQ(lastRead["masters"], 1.0);
  EXPECT_EQ(lastRead["versions"], 1.0);
  EXPECT_TRUE(written.count("masters"));
  // The bars of a kind are closed by the finished list, not by a value of 1.0 alone, so both have
  // to be reported. The list gathers kinds from either phase.
  EXPECT_TRUE(finished.count("masters"));
  EXPECT_TRUE(finished.count("versions"));
}

// Into a catalog written a part at a time, the writer's planning and its writing share the bar.
TEST(ConversionSession, TheBarOnlyMovesForwardIntoACatalogWrittenInParts) {
  tests::TemporaryFolder folder;
  const auto tree = folder.path() / "Shoot";
  // Four small pictures, dated the 1st to the 4th of March 2021, give the run several steps on the
  // bar while it stays quick.
  for (int i = 1; i <= 4; ++i)
    testing::writeBytes(tree / ("p" + std::to_string(i) + ".jpg"),
                        testing::datedJpeg("2021:03:0" + std::to_string(i) + " 10:00:00", std::nullopt));
  const auto run = convert(request(tree, "lightroom", folder.path() / "out"));
  ASSERT_EQ(run.report.outcome, SessionOutcome::completed) << run.report.message;
  // Only events with a position count; the others would leave gaps in the comparison of
  // neighbours.
  std::vector<double> fractions;
  for (const auto& event : run.progress)
    if (event.fraction) fractions.push_back(*event.fraction);
  ASSERT_FALSE(fractions.empty());
  // Each position is compared with the one before it. Standing still is allowed: 0.2, 0.2, 0.35
  // passes, while 0.5 followed by 0.4 stops the test at once and names the event.
  for (std::size_t k = 1; k < fractions.size(); ++k)
    ASSERT_GE(fractions[k], fractions[k - 1]) << "the bar moved back at event " << k << " of " << fractions.size();
  // The last position must be exactly 1.0: a bar that never goes back could still end short of
  // full.
  EXPECT_EQ(fractions.back(), 1.0);
}

TEST(ConversionSession, EveryFailureEndsInAFinalStateAndWritesNothing) {
  tests::TemporaryFolder folder;
  const auto catalog = tests::smallLightroomCatalog(folder.path(), 1);
  const auto damaged = folder.path() / "Damaged" / "Broken.lrcat";
  // The text starts like an SQLite file, but where the real header has a zero byte there is an x,
  // so it is no database. The file exists and has the right extension, so the case gets past the
  // checks of the path and fails when the reader loads it.
  testing::writeText(damaged, std::string("SQLite format 3") + std::string(3000, 'x'));
  // One foreign file makes the folder "used". It serves the cases that need a folder that is not
  // empty, and its content is compared again after the whole table has run.
  testing::writeText(folder.path() / "used" / "keep.txt", "mine");
  // One request that must not get as far as writing. The message is a part of the expected text,
  // not all of it. The last field is a path that must not exist afterwards: the output folder
  // itself where it is new, and the log inside it where the folder was there before.
  struct Case {
    const char* name;
    SessionRequest request;
    SessionOutcome outcome;
    SessionState state;
    const char* message;
    fs::path untouched;
  };
  // The cases can share this folder because none of them may create it. If one did, its own check
  // would fail, and later cases would then meet a folder that exists.
  const auto out = folder.path() / "out";
  // Refused and failed are kept apart: a request the session will not take on is refused, while a
  // source that is missing or cannot be loaded is a failure. The output folder is tested in both
  // directions, as lying inside the source's folder and as holding the source.
  std::vector<Case> cases = {
      {"unknown destination", request(catalog, "nowhere", out), SessionOutcome::refused, SessionState::refused,
       "is not available", out},
      {"missing source", request(folder.path() / "none.lrcat", "folders", out), SessionOutcome::failed,
       SessionState::failed, "none.lrcat: no such file or folder", out},
      {"same kind", request(catalog, "lightroom", out), SessionOutcome::refused, SessionState::refused,
       "it can go to: folders", out},
      {"out inside the source", request(catalog, "folders", catalog.parent_path() / "o"), SessionOutcome::refused,
       SessionState::refused, "lies inside the source's folder", catalog.parent_path() / "o"},
      {"out holding the source", request(catalog, "folders", folder.path()), SessionOutcome::refused,
       SessionState::refused, "holds the source", folder.path() / "Tremoline.log"},
      {"out not empty", request(catalog, "folders", folder.path() / "used"), SessionOutcome::refused,
       SessionState::refused, "is not empty", folder.path() / "used" / "Tremoline.log"},
      {"reader fails to load", request(damaged, "folders", out), SessionOutcome::failed, SessionState::failed,
       "Broken.lrcat", out},
  };
  // Given through a link, the catalog's own folder is still its folder: its journals go there.
  const auto link = folder.path() / "Links" / "Linked.lrcat";
  fs::create_directories(link.parent_path());
  // The link has another name and lies in another folder than the catalog, so the two cases below
  // can tell the folder of the link from the folder of its target.
  fs::create_symlink(catalog, link);
  // A catalog opened through a link has two folders of its own. This case puts the output beside
  // the file the link points to, the next one beside the link, and both must be refused with the
  // same text.
  cases.push_back({"out beside the catalog a link names", request(link, "folders", catalog.parent_path() / "o2"),
                   SessionOutcome::refused, SessionState::refused, "lies inside the source's folder",
                   catalog.parent_path() / "o2"});
  cases.push_back({"out beside the link", request(link, "folders", link.parent_path() / "o3"), SessionOutcome::refused,
                   SessionState::refused, "lies inside the source's folder", link.parent_path() / "o3"});
  auto bad = request(catalog, "folders", out);
  // The option is a known one and is looked up by its flag as a command line would do, but the
  // chosen destination has no use for it. The run must refuse it by name rather than drop it
  // silently.
  bad.settings.push_back({DestinationTable::optionForFlag("--develop"), "yes"});
  cases.push_back({"option without effect", bad, SessionOutcome::refused, SessionState::refused,
                   "--develop has no effect for --to folders", out});
  // A folder tree is never converted into its own kind.
  const auto tree = folder.path() / "Tree";
  testing::writeBytes(tree / "a.jpg", testing::datedJpeg("2021:03:07 10:00:00", std::nullopt));
  cases.push_back({"folder tree into folders", request(tree, "folders", out), SessionOutcome::refused,
                   SessionState::refused, "cannot be converted into 'folders'", out});
  // The folder is in use, and either flag alone would allow that. Together they contradict each
  // other, so the message must be about the pair and not about the folder.
  auto both = request(catalog, "folders", folder.path() / "used");
  both.settings.push_back({DestinationTable::optionForFlag("--merge"), "yes"});
  both.settings.push_back({DestinationTable::optionForFlag("--force"), "yes"});
  cases.push_back({"merge and force", both, SessionOutcome::refused, SessionState::refused,
                   "--merge and --force exclude each other", folder.path() / "used" / "Tremoline.log"});
  // The folder is not empty here either, so the expected text also settles which refusal is heard:
  // the one about --merge, which tells the user that the flag itself is wrong for a catalog.
  auto mergeCatalog = request(tree, "lightroom", folder.path() / "used");
  mergeCatalog.settings.push_back({DestinationTable::optionForFlag("--merge"), "yes"});
  cases.push_back({"merge into a catalog", mergeCatalog, SessionOutcome::refused, SessionState::refused,
                   "--merge has no effect for --to lightroom: only a folder tree is merged into",
                   folder.path() / "used" / "Tremoline.log"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto run = convert(c.request);
    EXPECT_EQ(run.report.outcome, c.outcome);
    // The outcome in the report and the last announced state are checked separately, because an
    // observer sees only the state and the caller of convert() only the report.
    EXPECT_EQ(run.states.back(), c.state);
    EXPECT_NE(run.report.message.find(c.message), std::string::npos) << run.report.message;
    EXPECT_FALSE(fs::exists(c.untouched));
    // The running state is where writing begins, so a count of zero shows that each of these
    // requests was turned down before that point and not cleaned up after it.
    EXPECT_EQ(std::count(run.states.begin(), run.states.end(), SessionState::running), 0);
  }
  // Several cases pointed at this folder, one of them with --force among its flags. The file in it
  // must have come through all of them with its content intact.
  EXPECT_EQ(readAll(folder.path() / "used" / "keep.txt"), "mine");
}

// Joins the tree listing into one text with a line per entry. It is only printed when an
// expectation fails, to show what the folder really held.
std::string listed(const fs::path& root) {
  std::string text;
  for (const auto& line : testing::treeListing(root)) text += line + "\n";
  return text;
}

// Every regular file below `root` with its bytes.
std::map<std::string, std::string> files(const fs::path& root) {
  std::map<std::string, std::string> all;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // The keys are paths relative to the root, so they match the expected lists and do not depend
    // on the temporary folder's name. Directories are left out, so a folder that appears with no
    // file in it goes unnoticed here.
    if (entry.is_regular_file()) all[fs::relative(entry.path(), root).string()] = readAll(entry.path());
  }
  return all;
}

// The files of `after` that `before` did not have; every file of `before` must still be there unchanged.
std::vector<std::string> addedFiles(const std::map<std::string, std::string>& before,
                                    const std::map<std::string, std::string>& after) {
  // The result comes out sorted by path, because both maps are walked in key order. An expected
  // list has to be in the same byte order to be equal.
  std::vector<std::string> added;
  for (const auto& [path, bytes] : before) {
    // The lookup result is tested before it is read, so a file that was removed is reported as a
    // failed expectation with its path instead of being dereferenced.
    const auto found = after.find(path);
    EXPECT_TRUE(found != after.end() && found->second == bytes) << path << " was changed or removed";
  }
  for (const auto& [path, bytes] : after)
    if (!before.count(path)) added.push_back(path);
  return added;
}

// An export folder that is not empty: refused without a flag; --merge keeps what is identical and
// writes the rest under free names; --force writes the whole run beside it. Nothing there is replaced.
TEST(ConversionSession, AUsedExportFolderIsRefusedMergedIntoOrWrittenBeside) {
  // The paths expected below contain year and month folders, so the zone is fixed instead of being
  // taken from the machine.
  tests::ScopedTimeZone zone("UTC");
  tests::TemporaryFolder folder;
  const auto catalog = tests::smallLightroomCatalog(folder.path(), 3);
  const auto masters = fs::path("Catalog") / "Masters" / "2019" / "06";
  // Runs the same conversion with the given flags. Sidecars are always switched on, so each
  // picture comes as a pair of .jpg and .xmp, which the cases on changed or missing sidecars need.
  const auto withFlags = [&](const fs::path& out, std::vector<std::string> flags) {
    auto r = request(catalog, "folders", out);
    r.settings.push_back({DestinationTable::optionForFlag("--xmp"), "yes"});
    for (const auto& flag : flags) r.settings.push_back({DestinationTable::optionForFlag(flag), "yes"});
    return convert(r);
  };
  // An empty folder takes a run as a new one does.
  const auto first = folder.path() / "first";
  // Made in advance on purpose: the folder exists but is empty, so neither --merge nor --force is
  // needed. This first export is then the template that each case copies.
  fs::create_directories(first);
  ASSERT_EQ(withFlags(first, {}).report.outcome, SessionOutcome::completed);
  const auto previous = files(first);
  // The cases below delete and overwrite files by these names. If the layout were different they
  // would change nothing and could pass for the wrong reason, so the test stops here.
  ASSERT_TRUE(previous.count((masters / "IMG_1000.jpg").string())) << listed(first);
  ASSERT_TRUE(previous.count((masters / "IMG_1000.xmp").string()));

  // One way to run a second time into the first export. The change is applied to the copy before
  // the run, and the last field lists exactly the files the run may add, in sorted order.
  struct Case {
    const char* name;
    std::vector<std::string> flags;
    std::function<void(const fs::path&)> change;  // what happened in the folder since the first run
    SessionOutcome outcome;
    std::vector<std::string> added;
  };
  // The three logs of one run, told apart by a number when the plain names are taken. They are
  // already in byte order, where the capital T comes before the small c.
  const auto logs = [](const std::string& suffix) {
    return std::vector<std::string>{"Tremoline" + suffix + ".log", "conversion" + suffix + ".log.csv",
                                    "conversion" + suffix + ".log.txt"};
  };
  // Joins two lists and sorts them again, to match the order in which addedFiles() returns its
  // paths. "Catalog/..." sorts before "Tremoline-1.log", so simply appending the pictures after
  // the logs would not compare equal.
  const auto plus = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    std::sort(a.begin(), a.end());
    return a;
  };
  const auto at = [&](const char* name) { return (masters / name).string(); };
  // Picture and sidecar are treated as a pair. If either differs from what is there, both are
  // written under a free name made by adding a digit: IMG_1002.jpg becomes IMG_10021.jpg, with
  // IMG_10021.xmp beside it, even where only the sidecar was changed. If one is merely missing,
  // only that one is written under its own name. An unchanged export gains nothing but the logs.
  const Case cases[] = {
      {"without a flag", {}, {}, SessionOutcome::refused, {}},
      {"merge, all identical", {"--merge"}, {}, SessionOutcome::completed, logs("-1")},
      {"merge, a new file",
       {"--merge"},
       [&](const fs::path& out) {
         // With both files of the pair gone their names are free, so they must come back as they
         // were, with no digit added.
         fs::remove(out / masters / "IMG_1001.jpg");
         fs::remove(out / masters / "IMG_1001.xmp");
       },
       SessionOutcome::completed,
       plus(logs("-1"), {at("IMG_1001.jpg"), at("IMG_1001.xmp")})},
      {"merge, a different file",
       {"--merge"},
       [&](const fs::path& out) { testing::writeText(out / masters / "IMG_1002.jpg", "edited elsewhere"); },
       SessionOutcome::completed,
       plus(logs("-1"), {at("IMG_10021.jpg"), at("IMG_10021.xmp")})},
      {"merge, a different sidecar",
       {"--merge"},
       [&](const fs::path& out) { testing::writeText(out / masters / "IMG_1000.xmp", "<x:xmpmeta/>"); },
       SessionOutcome::completed,
       plus(logs("-1"), {at("IMG_10001.jpg"), at("IMG_10001.xmp")})},
      {"merge, a sidecar missing",
       {"--merge"},
       [&](const fs::path& out) { fs::remove(out / masters / "IMG_1000.xmp"); },
       SessionOutcome::completed,
       plus(logs("-1"), {at("IMG_1000.xmp")})},
      {"force",
       {"--force"},
       {},
       SessionOutcome::completed,
       {"Tremoline Export/Catalog/Masters/2019/06/IMG_1000.jpg",
        "Tremoline Export/Catalog/Masters/2019/06/IMG_1000.xmp",
        "Tremoline Export/Catalog/Masters/2019/06/IMG_1001.jpg",
        "Tremoline Export/Catalog/Masters/2019/06/IMG_1001.xmp",
        "Tremoline Export/Catalog/Masters/2019/06/IMG_1002.jpg",
        "Tremoline Export/Catalog/Masters/2019/06/IMG_1002.xmp", "Tremoline Export/Tremoline.log",
        "Tremoline Export/conversion.log.csv", "Tremoline Export/conversion.log.txt"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto out = folder.path() / ("used" + std::to_string(n++));
    // Each case works on its own numbered copy of the first export, so the files one case removes
    // or edits cannot influence the next.
    fs::copy(first, out, fs::copy_options::recursive);
    if (c.change) c.change(out);
    // The state is taken after the change and before the run. A file the case deleted therefore
    // counts as added when the run writes it again, and a file it edited must keep the edited
    // bytes.
    const auto before = files(out);
    const auto run = withFlags(out, c.flags);
    EXPECT_EQ(run.report.outcome, c.outcome) << run.report.message;
    EXPECT_EQ(addedFiles(before, files(out)), c.added) << listed(out);
    if (c.outcome == SessionOutcome::refused) {
      EXPECT_NE(run.report.message.find("--out " + out.string() + " is not empty"), std::string::npos)
          << run.report.message;
      EXPECT_NE(run.report.message.find("--merge"), std::string::npos);
      // A refused run has no result and no logs of its own, so the checks below do not apply to
      // it.
      continue;
    }
    // Kept or written, every master counts as converted.
    ASSERT_TRUE(run.report.result);
    EXPECT_EQ(run.report.result->masterCount().actual, 3);
    const bool forced = c.flags == std::vector<std::string>{"--force"};
    // The issue log reported must be the one this run wrote. With --merge it lies beside the older
    // one with a number; with --force it has its plain name, because it lies in a new folder.
    EXPECT_EQ(run.report.logFiles.issueLog,
              (forced ? out / "Tremoline Export" / "conversion.log.csv" : out / "conversion-1.log.csv").string());
  }
  // Into a catalog destination, --force makes the next free export folder, whatever the folder holds.
  const auto lightroomOut = folder.path() / "lr";
  // The output folder is prepared with obstacles: a catalog of the very name this run will use,
  // and below it a plain file that takes the name of the export folder.
  fs::create_directories(lightroomOut / "Converted" / "Masters");
  testing::writeText(lightroomOut / "Converted" / "Converted.lrcat", "not mine to replace");
  // The name is taken by a file and not by a folder. The search for a free name has to count that
  // as taken too, which leads to "Tremoline Export-1".
  testing::writeText(lightroomOut / "Tremoline Export", "a file of that name");
  // The folder's name becomes the catalog's name, so this source would produce
  // Converted/Converted.lrcat, just where another catalog already lies.
  const auto tree = folder.path() / "Converted";
  testing::writeBytes(tree / "a.jpg", testing::datedJpeg("2021:03:07 10:00:00", std::nullopt));
  auto intoLightroom = request(tree, "lightroom", lightroomOut);
  intoLightroom.settings.push_back({DestinationTable::optionForFlag("--force"), "yes"});
  const auto before = files(lightroomOut);
  const auto forced = convert(intoLightroom);
  ASSERT_EQ(forced.report.outcome, SessionOutcome::completed) << forced.report.message;
  EXPECT_EQ(forced.report.options->catalogFolderPath, (lightroomOut / "Tremoline Export-1").string());
  // The returned list is not needed; the call is made for its own expectations, that each earlier
  // file is still there with the same bytes.
  addedFiles(before, files(lightroomOut));
  EXPECT_TRUE(fs::exists(lightroomOut / "Tremoline Export-1" / "Converted" / "Converted.lrcat"));
}

TEST(ConversionSession, TheNameComesFromTheResolvedSourceAndIsNeverHidden) {
  tests::TemporaryFolder folder;
  testing::writeBytes(folder.path() / ".Holiday" / "a.jpg", testing::datedJpeg("2021:03:07 10:00:00", std::nullopt));
  // The path ends in "/.", whose last part is just a dot. The name must come from the folder the
  // path leads to, and the leading dot of ".Holiday" must go, so that the written folder is
  // visible.
  const auto run = convert(request(folder.path() / ".Holiday" / ".", "lightroom", folder.path() / "out"));
  ASSERT_EQ(run.report.outcome, SessionOutcome::completed) << run.report.message;
  EXPECT_EQ(run.report.options->fileConvertedName, "Holiday");
  EXPECT_TRUE(fs::exists(folder.path() / "out" / "Holiday" / "Holiday.lrcat"));
}

TEST(ConversionSession, AMissingWriterEndsTheRunWithAReportAndNoFolder) {
  tests::TemporaryFolder folder;
  const auto catalog = tests::smallLightroomCatalog(folder.path(), 1);
  // A copy of the built-in destinations, in which only the first row's factory is replaced. The
  // other fields of the row stay real, so the request passes the earlier checks and fails when the
  // writer is asked for.
  auto rows = builtDestinations();
  rows.front().makeCreator = [](const kit::CatalogCreatorOptions&) { return std::shared_ptr<kit::CatalogCreator>(); };
  // The request holds only a pointer to this table, so the table has to live until the run is
  // over.
  const DestinationTable table(rows);
  auto r = request(catalog, rows.front().name, folder.path() / "out");
  r.table = &table;
  const auto run = convert(r);
  EXPECT_EQ(run.report.outcome, SessionOutcome::failed);
  EXPECT_EQ(run.states.back(), SessionState::failed);
  EXPECT_NE(run.report.message.find("no writer"), std::string::npos);
  // The failure comes late, after the request was accepted, yet no empty output folder may be left
  // behind.
  EXPECT_FALSE(fs::exists(folder.path() / "out"));
}

TEST(ConversionSession, OfflineVolumesAskAQuestionAndOnlyAProceedingAnswerWrites) {
  tests::TemporaryFolder folder;
  // The catalog's root lies on a disk that is not mounted, so both masters are out of reach and
  // the question has a disk and a count to name.
  const auto catalog = tests::smallLightroomCatalog(folder.path(), 2, "/Volumes/Travel Disk/Photos/");
  const auto out = folder.path() / "out";
  struct Case {
    std::optional<std::string> answer;
    SessionOutcome outcome;
    const char* message;
  };
  // The four ways a question can end: no answer, a choice that stops, a word that is not among the
  // choices, and a choice that goes on. A wrong word is refused like a cancel, but the message
  // lists the valid ones.
  const Case cases[] = {
      {std::nullopt, SessionOutcome::unanswered, "Travel Disk (2 masters)"},
      {"cancel", SessionOutcome::refused, "stopped at volumes-offline"},
      {"maybe", SessionOutcome::refused, "'maybe' is no answer to volumes-offline; it takes: convert-anyway, cancel"},
      {"convert-anyway", SessionOutcome::completed, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer.value_or("(none)"));
    // Removes what an earlier case may have written, so that the existence check at the end of the
    // loop speaks of this run alone.
    fs::remove_all(out);
    const auto run = convert(request(catalog, "folders", out), c.answer);
    EXPECT_EQ(run.asked, std::vector<std::string>{"volumes-offline"});
    EXPECT_EQ(run.report.outcome, c.outcome) << run.report.message;
    // The last case has an empty text, which is found in any message, so for the completed run
    // this line demands nothing.
    EXPECT_NE(run.report.message.find(c.message), std::string::npos) << run.report.message;
    if (c.outcome == SessionOutcome::unanswered) {
      ASSERT_TRUE(run.report.unanswered);
      EXPECT_EQ(run.report.unanswered->choices, (std::vector<std::string>{"convert-anyway", "cancel"}));
    }
    // Nothing is written before the question is answered with a choice that goes on.
    EXPECT_EQ(fs::exists(out), c.outcome == SessionOutcome::completed);
  }
  // Referenced masters stay linked: the question says so and offers to proceed.
  auto referenced = request(catalog, "folders", out);
  // The value "no" switches off the copying of referenced masters, so they stay where they are.
  // Copying them is the default, as the header's "copy references: yes" shows.
  referenced.settings.push_back({DestinationTable::optionForFlag("--reference"), "no"});
  fs::remove_all(out);
  const auto run = convert(referenced, std::nullopt);
  // The question is dereferenced on the next line, so the test must stop here if there is none.
  ASSERT_TRUE(run.report.unanswered);
  EXPECT_EQ(run.report.unanswered->choices.front(), "proceed");
}

TEST(ConversionSession, MissingRootFoldersAreAskedAboutOnlyWhenMastersAreCopied) {
  tests::TemporaryFolder folder;
  // The photos were moved away after the catalog last saw them; the disk itself is online.
  const auto moved = folder.path() / "Moved Photos";
  // The root is recorded as a folder below the temporary one that is not there, while its disk is.
  // That separates this question from the one about disks that are offline.
  const auto catalog = tests::smallLightroomCatalog(folder.path(), 2, moved.string() + "/");
  const auto out = folder.path() / "out";
  struct Case {
    std::optional<std::string> answer;
    SessionOutcome outcome;
    std::string message;
  };
  // The answers belong to the question: "proceed" is a choice when the disks of linked masters are
  // offline, but here it is refused, and the message names "continue" and "cancel" instead.
  const Case cases[] = {
      {std::nullopt, SessionOutcome::unanswered,
       "Master root folders missing: 1 of the master root folders of the Adobe Lightroom Classic catalog cannot be "
       "found:\n  " +
           moved.string()},
      {"cancel", SessionOutcome::refused, "stopped at missing-root-folders"},
      {"proceed", SessionOutcome::refused,
       "'proceed' is no answer to missing-root-folders; it takes: continue, cancel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer.value_or("(none)"));
    fs::remove_all(out);
    const auto run = convert(request(catalog, "folders", out), c.answer);
    EXPECT_EQ(run.asked, std::vector<std::string>{"missing-root-folders"});
    EXPECT_EQ(run.report.outcome, c.outcome) << run.report.message;
    EXPECT_NE(run.report.message.find(c.message), std::string::npos) << run.report.message;
    EXPECT_FALSE(fs::exists(out));
  }
  fs::remove_all(out);
  // The proceeding answer is tested apart from the table, because after it the output folder must
  // exist, whereas each case in the loop expects none.
  const auto goesOn = convert(request(catalog, "folders", out), "continue");
  EXPECT_EQ(goesOn.asked, std::vector<std::string>{"missing-root-folders"});
  // The files are really gone, so how well such a run ends is left open. What is required is that
  // the answer was accepted: the run is neither refused nor still waiting.
  EXPECT_NE(goesOn.report.outcome, SessionOutcome::refused) << goesOn.report.message;
  EXPECT_NE(goesOn.report.outcome, SessionOutcome::unanswered) << goesOn.report.message;
  EXPECT_TRUE(fs::exists(out));
  // Referenced masters keep their links wherever they are: nothing to ask.
  auto referenced = request(catalog, "folders", folder.path() / "referenced");
  // With copying switched off the missing folder does not matter to the run, so it must pass
  // without a question even though no answer is supplied.
  referenced.settings.push_back({DestinationTable::optionForFlag("--reference"), "no"});
  const auto linked = convert(referenced, std::nullopt);
  EXPECT_TRUE(linked.asked.empty());
  EXPECT_FALSE(linked.report.unanswered);
}

// An Aperture 3.6 library keeps photo-stream pictures as masters; a Lightroom Classic run asks
// whether to take them, and only "process" brings them.
TEST(ConversionSession, PhotoStreamMastersAreAskedAboutAndComeOnlyWhenProcessed) {
  tests::TemporaryFolder folder;
  std::string library;
  {
    // The fixture lives only inside this block, so it is gone before the session opens the
    // library. Only the path is carried out.
    tests::ApertureFixture f(folder.path().string(), "Streams");
    f.setBundleVersion("3.6");
    f.addVersion({"V-1", f.addMaster({"M-1", "2013/05/11/IMG_1.JPG"}), "M-1"});
    tests::ApertureMasterRow stream{"M-2", "2013/05/11/IMG_2.JPG"};
    // The two masters are built alike; this id is the one thing that marks the second as a
    // photo-stream picture. Both have a file in the library, so the counts below differ by the
    // answer and not by what can be found.
    stream.streamAssetId = "STREAM-2";
    f.addVersion({"V-2", f.addMaster(stream), "M-2"});
    f.writeMasterFile("2013/05/11/IMG_1.JPG");
    f.writeMasterFile("2013/05/11/IMG_2.JPG");
    library = f.libraryPath();
  }
  const auto out = folder.path() / "out";
  // The masters field is the number expected in the new catalog. Zero stands for a run that stops
  // at the question, where there must be no output folder at all.
  struct Case {
    std::optional<std::string> answer;
    SessionOutcome outcome;
    std::int64_t masters;
  };
  const Case cases[] = {
      {std::nullopt, SessionOutcome::unanswered, 0},
      {"abort", SessionOutcome::refused, 0},
      {"ignore", SessionOutcome::completed, 1},
      {"process", SessionOutcome::completed, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer.value_or("(none)"));
    fs::remove_all(out);
    // The question comes up with each answer, since the library is the same; only what follows
    // changes. "ignore" converts the one ordinary master, "process" both.
    const auto run = convert(request(library, "lightroom", out), c.answer);
    EXPECT_EQ(run.asked, std::vector<std::string>{"photo-streams"});
    EXPECT_EQ(run.report.outcome, c.outcome) << run.report.message;
    if (c.masters == 0) {
      EXPECT_FALSE(fs::exists(out));
      continue;
    }
    ASSERT_TRUE(run.report.result);
    EXPECT_EQ(run.report.result->masterCount().actual, c.masters);
  }
}

// Aperture records whether each disk was attached when the library was last open; what counts is
// whether it is here now. A disk not mounted here is asked about, whatever the library recorded;
// once both disks are mapped to local folders nothing is asked and their masters are copied.
TEST(ConversionSession, ApertureDisksNotMountedHereAreAskedAboutWhateverTheLibraryRecorded) {
  tests::TemporaryFolder folder;
  std::string library;
  const auto disk = folder.path() / "Photo Disk";
  const auto archive = folder.path() / "Archiv";
  {
    tests::ApertureFixture f(folder.path().string(), "Disks");
    // The two recorded flags are opposites: one disk is noted as detached and the other as
    // attached. Neither is mounted here, so a reader that trusted the flag would ask about only
    // one of them.
    f.addVolume("VOL-PHOTO", "Photo Disk", false);
    f.addVolume("VOL-ARCHIVE", "Archiv", true);
    f.addVersion({"V-1", f.addMaster({"M-1", "2013/05/11/IMG_1.JPG"}), "M-1"});
    f.writeMasterFile("2013/05/11/IMG_1.JPG");
    // The folder name is spelled with a plain e and a separate accent, and the file is written
    // below under the same spelling, so the lookup has to carry such a name through unchanged.
    tests::ApertureMasterRow onDisk{"M-2", "Bilder/Cafe\u0301/IMG_2.JPG"};
    onDisk.fileIsReference = true;
    onDisk.fileVolumeUuid = "VOL-PHOTO";
    f.addVersion({"V-2", f.addMaster(onDisk), "M-2"});
    tests::ApertureMasterRow onArchive{"M-3", "2010/IMG_3.JPG"};
    onArchive.fileIsReference = true;
    onArchive.fileVolumeUuid = "VOL-ARCHIVE";
    f.addVersion({"V-3", f.addMaster(onArchive), "M-3"});
    library = f.libraryPath();
  }
  const auto jpeg = testing::datedJpeg("2013:05:11 10:00:00", std::nullopt);
  // These local folders stand in for the two disks. They hold the files under the same relative
  // paths that the library records, but nothing leads to them until the disks are mapped.
  testing::writeBytes(disk / "Bilder/Cafe\u0301/IMG_2.JPG", jpeg);
  testing::writeBytes(archive / "2010/IMG_3.JPG", jpeg);
  const auto out = folder.path() / "out";

  const auto unmounted = convert(request(library, "lightroom", out));
  // One question covers both disks; the session does not ask once for each.
  EXPECT_EQ(unmounted.asked, std::vector<std::string>{"volumes-offline"});
  EXPECT_EQ(unmounted.report.outcome, SessionOutcome::unanswered) << unmounted.report.message;
  EXPECT_NE(unmounted.report.message.find("Photo Disk (1 masters)"), std::string::npos) << unmounted.report.message;
  EXPECT_NE(unmounted.report.message.find("Archiv (1 masters)"), std::string::npos) << unmounted.report.message;
  EXPECT_FALSE(fs::exists(out));

  // The volume service is shared by the whole process, and the session reads its map from there.
  // It is set just for this one run.
  kit::catalogVolumeService().setVolumeMap({{"Photo Disk", disk.string()}, {"Archiv", archive.string()}});
  const auto mapped = convert(request(library, "lightroom", out));
  // Cleared before the assertions below, because an ASSERT that fails leaves the test at once and
  // would otherwise hand the map on to the tests that follow.
  kit::catalogVolumeService().setVolumeMap({});
  EXPECT_TRUE(mapped.asked.empty()) << ::testing::PrintToString(mapped.asked);
  ASSERT_EQ(mapped.report.outcome, SessionOutcome::completed) << mapped.report.message;
  ASSERT_TRUE(mapped.report.result);
  // All three masters arrive: the one inside the library and one from each mapped folder.
  EXPECT_EQ(mapped.report.result->masterCount().actual, 3);
}

// Capture One and Luminar ask before they go on without a disk that is not here, and the question
// says what the writer does with its masters: Capture One keeps them where they lie, copying or not,
// and shows them offline; Luminar leaves them out.
TEST(ConversionSession, TheOfflineDiskQuestionSaysWhatTheWriterDoesWithItsMasters) {
  tests::TemporaryFolder folder;
  std::string library;
  {
    tests::ApertureFixture f(folder.path().string(), "Disks");
    f.addVolume("VOL-PHOTO", "Photo Disk", false);
    // One master inside the library is always within reach. It keeps the run worthwhile without
    // the disk, and it is the single master Luminar ends up with.
    f.addVersion({"V-1", f.addMaster({"M-1", "2013/05/11/IMG_1.JPG"}), "M-1"});
    f.writeMasterFile("2013/05/11/IMG_1.JPG");
    tests::ApertureMasterRow onDisk{"M-2", "Bilder/Cafe\u0301/IMG_2.JPG"};
    onDisk.fileIsReference = true;
    onDisk.fileVolumeUuid = "VOL-PHOTO";
    f.addVersion({"V-2", f.addMaster(onDisk), "M-2"});
    library = f.libraryPath();
  }
  // A destination, the value of its --copy option, the sentence the question must contain, and the
  // number of masters that arrive once the user goes on: two where the offline one is kept, one
  // where it is left out.
  struct Case {
    const char* destination;
    const char* copy;
    const char* says;
    std::int64_t written;
  };
  const Case cases[] = {
      {"captureone", "no", "the converted catalog keeps their masters where they are, shown as offline", 2},
      {"captureone", "yes",
       "their masters cannot be copied: the converted catalog keeps them where they are, shown "
       "as offline",
       2},
      {"luminarai", "no", "the masters on them would be left out", 1},
      {"luminarai", "yes", "the masters on them would be left out", 1},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.destination) + " copy " + c.copy);
    const auto out = folder.path() / ("out" + std::to_string(n++));
    // One request serves two runs. The first stops at the question and writes nothing, so the
    // second finds the output folder just as unused.
    auto asked = request(library, c.destination, out);
    asked.settings.push_back({DestinationTable::optionForFlag("--copy"), c.copy});
    const auto unanswered = convert(asked);
    EXPECT_EQ(unanswered.asked, std::vector<std::string>{"volumes-offline"});
    // The sentence has to follow directly on the line that names the disk, so the line break is
    // part of the searched text.
    EXPECT_NE(unanswered.report.message.find(std::string("Photo Disk (1 masters)\n") + c.says), std::string::npos)
        << unanswered.report.message;
    const auto answered = convert(asked, std::string("ignore-offline-masters"));
    ASSERT_TRUE(answered.report.result) << answered.report.message;
    EXPECT_EQ(answered.report.result->masterCount().actual, c.written);
  }
}

// A Capture One catalog made on Windows records its folders under drive letters and shares, not under
// "/Volumes/<disk>": with one drive mapped and the other neither mapped nor here, the other's master
// is still asked about, and nothing is asked once its file is found.
TEST(ConversionSession, AWindowsDriveNoMapReachesIsStillAskedAboutWhenAnotherIsMapped) {
  tests::TemporaryFolder folder;
  const auto mapped = folder.path() / "mapped";
  const auto jpeg = testing::datedJpeg("2024:03:02 10:00:00", std::nullopt);
  std::string catalog;
  {
    testing::CaptureOneFixture f(folder.path(), "Windows", 1600);
    // Adds one image with its variant in a location of its own. The Windows root is not among the
    // arguments of addLocation(), so it is written into the row afterwards with an SQL update by
    // the key that call returned.
    const auto addOn = [&](const std::string& winRoot, const std::string& relative, const std::string& volume,
                           const std::string& file) {
      const auto location = f.addLocation(std::nullopt, relative, false, volume);
      f.db().execute("UPDATE ZPATHLOCATION SET ZWINROOT = ? WHERE Z_PK = ?", {winRoot, location});
      testing::C1Image image;
      image.fileName = file;
      image.location = location;
      f.addVariant(f.addImage(image), testing::C1Variant{"V-" + file});
    };
    // Together root and relative path give C:\\Users\\anna\\Pictures\\2024. The second image lies
    // on a network share, in a folder with non-Latin letters, so both kinds of Windows root appear
    // in one catalog.
    addOn("C:", "Users\\anna\\Pictures\\2024", "Windows", "IMG_1.JPG");
    addOn("\\\\nas\\archiv\\", "Reise\\東京", "archiv", "IMG_2.JPG");
    // The catalog is closed before the session opens it.
    f.close();
    catalog = f.documentPath().string();
  }
  // The map below sends c:/Users/anna to this folder, so the rest of the recorded path,
  // Pictures\\2024, must be found beneath it with its separators turned round.
  testing::writeBytes(mapped / "Pictures/2024/IMG_1.JPG", jpeg);
  const auto out = folder.path() / "out";
  // The map is written with a small drive letter and forward slashes, while the catalog has "C:"
  // and backslashes. The two must match all the same. A map that is not accepted would make the
  // rest meaningless, so the test stops then.
  ASSERT_TRUE(kit::catalogVolumeService().setPathMap({{"c:/Users/anna", mapped.string()}}));

  const auto unmapped = convert(request(catalog, "lightroom", out));
  EXPECT_EQ(unmapped.asked, std::vector<std::string>{"volumes-offline"});
  EXPECT_EQ(unmapped.report.outcome, SessionOutcome::unanswered) << unmapped.report.message;
  EXPECT_NE(unmapped.report.message.find("archiv (1 masters)"), std::string::npos) << unmapped.report.message;
  // The drive's own master is reached through the map, so its volume must not be named among those
  // that are missing.
  EXPECT_EQ(unmapped.report.message.find("Windows ("), std::string::npos) << unmapped.report.message;
  EXPECT_FALSE(fs::exists(out));

  // A map of the share that finds no file there leaves its master out of reach all the same.
  const auto share = folder.path() / "share";
  // An existing but empty folder: the share now leads somewhere, yet the picture is not there.
  // Whether a master is within reach is decided by its file, not by the presence of a map.
  fs::create_directories(share);
  ASSERT_TRUE(
      kit::catalogVolumeService().setPathMap({{"c:/Users/anna", mapped.string()}, {"//nas/archiv", share.string()}}));
  const auto empty = convert(request(catalog, "lightroom", out));
  EXPECT_EQ(empty.asked, std::vector<std::string>{"volumes-offline"});
  EXPECT_NE(empty.report.message.find("archiv (1 masters)"), std::string::npos) << empty.report.message;

  // Only now does the file exist, in the place that the share's folder and the recorded relative
  // path give together. The map itself stays as it was.
  testing::writeBytes(share / "Reise/東京/IMG_2.JPG", jpeg);
  const auto both = convert(request(catalog, "lightroom", out));
  // The path map is shared across the process like the volume map, so it is cleared before the
  // first assertion that could end the test.
  kit::catalogVolumeService().setPathMap({});
  EXPECT_TRUE(both.asked.empty()) << ::testing::PrintToString(both.asked);
  ASSERT_EQ(both.report.outcome, SessionOutcome::completed) << both.report.message;
  ASSERT_TRUE(both.report.result);
  EXPECT_EQ(both.report.result->masterCount().actual, 2);
}

// A Lightroom catalog made on Windows records its roots under a drive letter or a share, never under
// "/Volumes/<disk>": a root on a drive or share neither attached nor mapped is asked about before the
// run, whether its masters are copied or referenced.
TEST(ConversionSession, ALightroomRootOnAWindowsDriveOrShareNotHereIsAskedAbout) {
  // One spelling of a root, whether its masters are copied, whether a drive that has nothing to do
  // with it is mapped, and how the question must name the volume.
  struct Case {
    const char* root;
    bool copy;
    bool mapsAnotherDrive;
    const char* named;
  };
  // The name in the question does not depend on the spelling in the catalog: a small drive letter
  // is shown as a capital, and a share written with forward slashes is shown with backslashes.
  const Case cases[] = {
      {"D:/Photos/", false, false, "D: (2 masters)"},
      {"D:/Photos/", true, false, "D: (2 masters)"},
      {"d:\\Photos\\", false, true, "D: (2 masters)"},
      {"//nas/photos/", false, false, "\\\\nas\\photos (2 masters)"},
      {"//nas/photos/", true, true, "\\\\nas\\photos (2 masters)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.root) + (c.copy ? " copied" : " referenced") + (c.mapsAnotherDrive ? ", E: mapped" : ""));
    tests::TemporaryFolder folder;
    const auto catalog = tests::smallLightroomCatalog(folder.path(), 2, c.root);
    const auto out = folder.path() / "out";
    auto r = request(catalog, "folders", out);
    if (!c.copy) r.settings.push_back({DestinationTable::optionForFlag("--reference"), "no"});
    if (c.mapsAnotherDrive) {
      // Drive E: has no part in this catalog. Its map must not make the session believe that the
      // other drive or the share is taken care of.
      ASSERT_TRUE(kit::catalogVolumeService().setPathMap({{"E:/", folder.path().string()}}));
    }
    const auto run = convert(r, std::nullopt);
    // Cleared in each round, whether or not a map was set, and before the assertions that may
    // leave the test.
    kit::catalogVolumeService().setPathMap({});
    ASSERT_FALSE(run.asked.empty()) << run.report.message;
    EXPECT_EQ(run.asked.front(), "volumes-offline");
    EXPECT_EQ(run.report.outcome, SessionOutcome::unanswered) << run.report.message;
    EXPECT_NE(run.report.message.find(c.named), std::string::npos) << run.report.message;
    EXPECT_FALSE(fs::exists(out));
  }
  // A drive whose root is found relative to the catalog is reached and not asked about.
  tests::TemporaryFolder folder;
  // This catalog has roots on a drive, on a share and on a volume called Photos. The question must
  // name the last two and stay silent about C:, whose root is found from the catalog's own place.
  const auto catalog = tests::buildWindowsLightroomCatalog(folder.path() / "source", "Windows", "/");
  const auto run = convert(request(catalog, "folders", folder.path() / "out"), std::nullopt);
  EXPECT_EQ(run.asked, std::vector<std::string>{"volumes-offline"});
  EXPECT_NE(run.report.message.find("\\\\nas\\photos (1 masters)"), std::string::npos) << run.report.message;
  EXPECT_NE(run.report.message.find("Photos (1 masters)"), std::string::npos) << run.report.message;
  EXPECT_EQ(run.report.message.find("C: ("), std::string::npos) << run.report.message;
}

// The drive or share of a Lightroom catalog made on Windows is named in the question as the volume to
// map: "--volume-map D:=<folder>" sends the drive's roots there, and Windows compares share names
// without case, so "//NAS/Photos" and "//nas/photos" are one share, asked about and mapped once.
TEST(ConversionSession, AWindowsDriveOrShareOfALightroomCatalogIsOneVolumeAndMapsByItsName) {
  // Each case lists the roots to record, the name the user would give in a volume map, and the
  // text of the question. Each root gets two masters, so two roots that count as one volume must
  // show up as a single entry with four.
  const struct {
    std::vector<const char*> roots;
    const char* volume;
    const char* named;
  } cases[] = {
      {{"D:/Photos/"}, "D:", "D: (2 masters)"},
      {{"d:/Bilder/", "D:\\Photos\\"}, "D:", "D: (4 masters)"},
      {{"//NAS/Photos/", "//nas/photos/"}, "\\\\NAS\\Photos", "\\\\NAS\\Photos (4 masters)"},
  };
  const auto jpeg = testing::datedJpeg("2019:06:22 14:05:31", std::nullopt);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.roots.back());
    tests::TemporaryFolder folder;
    const auto catalog = folder.path() / "Catalog" / "Catalog.lrcat";
    const auto disk = folder.path() / "disk";
    {
      fs::create_directories(catalog.parent_path());
      tests::LightroomFixture f(catalog.string());
      int n = 0;
      for (const auto* root : c.roots) {
        const auto year = f.addFolder(f.addRootFolder(root, "Photos"), "2019/");
        std::string relative = std::string(root).substr(std::string(root).rfind(':') == 1 ? 3 : 0);
        // For a share the two slashes and the server name go: in "//NAS/Photos/" the next slash is
        // at index 5, so "Photos/" is left.
        if (relative.rfind("//", 0) == 0) relative = relative.substr(relative.find('/', 2) + 1);
        relative = relative.substr(relative.find_first_not_of("/\\"));
        for (auto& ch : relative)
          if (ch == '\\') ch = '/';
        // The number runs on across the roots instead of starting again. Two roots that mean the
        // same share put their files into one folder, and equal names would overwrite each other
        // there.
        for (int i = 0; i < 2; ++i, ++n) {
          const auto base = "IMG_" + std::to_string(1000 + n);
          f.addMaster("M-" + std::to_string(n), year, base);
          // A mapped drive is replaced up to its colon, so the root's folder remains below the
          // disk: disk/Photos/2019. A share's name already includes that folder, so its files lie
          // directly in disk/2019.
          const auto place = std::string(root).rfind("//", 0) == 0 ? disk : disk / relative;
          testing::writeBytes(place / "2019" / (base + ".jpg"), jpeg);
        }
      }
      f.close();
    }
    const auto out = folder.path() / "out";
    const auto r = request(catalog, "folders", out);
    const auto unmapped = convert(r);
    EXPECT_EQ(unmapped.asked, std::vector<std::string>{"volumes-offline"});
    EXPECT_NE(unmapped.report.message.find(c.named), std::string::npos) << unmapped.report.message;
    EXPECT_FALSE(fs::exists(out));

    // The key is the volume's name just as the question shows it. For the share that is the
    // spelling of the first root, and the second root, written in small letters, has to follow the
    // same entry.
    kit::catalogVolumeService().setVolumeMap({{c.volume, disk.string()}});
    const auto mapped = convert(r);
    kit::catalogVolumeService().setVolumeMap({});
    EXPECT_TRUE(mapped.asked.empty()) << ::testing::PrintToString(mapped.asked) << mapped.report.message;
    ASSERT_EQ(mapped.report.outcome, SessionOutcome::completed) << mapped.report.message;
    ASSERT_TRUE(mapped.report.result);
    // Two masters were added for each root, so a root that the map failed to reach would leave the
    // count short by two.
    EXPECT_EQ(mapped.report.result->masterCount().actual, static_cast<std::int64_t>(2 * c.roots.size()))
        << mapped.report.result->csvData().value_or("");
  }
}

// An older Photos library's referenced files on a disk not mounted here are asked about too; mapped,
// they are copied.
TEST(ConversionSession, OlderPhotosDisksNotMountedHereAreAskedAbout) {
  tests::TemporaryFolder folder;
  std::string library;
  const auto disk = folder.path() / "Photo Disk";
  {
    tests::LegacyPhotosFixture f(folder.path().string(), "Reise");
    // An ordinary photo with its file inside the library, so that only the second master depends
    // on the disk.
    f.addPhoto("M-1", "2019/07/14/IMG_1.JPG");
    f.writeMasterFile("2019/07/14/IMG_1.JPG");
    tests::LegacyPhotosMasterSpec onDisk;
    onDisk.uuid = "M-2";
    onDisk.imagePath = "Bilder/日本/IMG_2.JPG";
    onDisk.fileIsReference = true;
    onDisk.volumeId = f.addVolume("Photo Disk");
    tests::LegacyPhotosVersionSpec version;
    version.uuid = "V-2";
    version.masterUuid = "M-2";
    // The version names its master twice, by uuid and by row id. The id exists only once the
    // master has been added, so the master has to come first.
    version.masterId = f.addMaster(onDisk);
    f.addVersion(version);
    library = f.libraryPath();
    f.close();
  }
  testing::writeBytes(disk / "Bilder/日本/IMG_2.JPG", testing::datedJpeg("2019:07:14 10:00:00", std::nullopt));
  const auto out = folder.path() / "out";

  const auto unmounted = convert(request(library, "lightroom", out));
  EXPECT_EQ(unmounted.asked, std::vector<std::string>{"volumes-offline"});
  EXPECT_EQ(unmounted.report.outcome, SessionOutcome::unanswered) << unmounted.report.message;
  EXPECT_NE(unmounted.report.message.find("Photo Disk (1 masters)"), std::string::npos) << unmounted.report.message;
  EXPECT_FALSE(fs::exists(out));

  kit::catalogVolumeService().setVolumeMap({{"Photo Disk", disk.string()}});
  const auto mapped = convert(request(library, "lightroom", out));
  kit::catalogVolumeService().setVolumeMap({});
  EXPECT_TRUE(mapped.asked.empty()) << ::testing::PrintToString(mapped.asked);
  ASSERT_EQ(mapped.report.outcome, SessionOutcome::completed) << mapped.report.message;
  ASSERT_TRUE(mapped.report.result);
  EXPECT_EQ(mapped.report.result->masterCount().actual, 2);
  // In the new catalog the copy lies by year and month, matching the JPEG's date of 14 July 2019,
  // and not in the disk's folder Bilder/日本.
  EXPECT_TRUE(fs::exists(out / "Masters/2019/07/IMG_2.JPG")) << "the mapped disk's file is copied";
}

// A face Aperture found but nobody named stays a region of its photo in Lightroom, as a named one does.
TEST(ConversionSession, AnApertureFaceNobodyNamedArrivesAsAnUnnamedRegion) {
  tests::ScopedTimeZone zone("UTC");
  tests::TemporaryFolder folder;
  std::string library;
  {
    tests::ApertureFixture f(folder.path().string(), "Faces");
    const auto masterId = f.addMaster({"M-1", "2013/05/11/IMG_1.JPG"});
    const auto versionId = f.addVersion({"V-1", masterId, "M-1"});
    const auto jpeg = testing::datedJpeg("2013:05:11 10:00:00", std::nullopt);
    // The picture is a real JPEG with a date, and its bytes are turned into a string because the
    // fixture's function takes one.
    f.writeMasterFile("2013/05/11/IMG_1.JPG", std::string(jpeg.begin(), jpeg.end()));
    // The number 11 is the key that ties the person to the face region added next. The later face
    // has key 50, for which no person is ever added.
    f.addPerson("P-ANNA", "Anna", 11);
    f.addDetectedFace({"M-1", 11, {0.1, 0.9}, {0.3, 0.9}, {0.1, 0.6}, {0.3, 0.6}});
    f.nameFace(versionId, masterId, 11);
    // Aperture keeps a face key for every face it finds; only a named one has its row of names.
    f.addDetectedFace({"M-1", 50, {0.6, 0.5}, {0.8, 0.5}, {0.6, 0.2}, {0.8, 0.2}});
    library = f.libraryPath();
  }
  const auto run = convert(request(library, "lightroom", folder.path() / "out"), "process");
  ASSERT_EQ(run.report.outcome, SessionOutcome::completed) << run.report.message;
  ASSERT_TRUE(run.report.writtenPath);
  // The written catalog is opened again with the ordinary reader, so the test judges what a reader
  // will find there and not what the writer claims to have written.
  const auto written = kit::LightroomCatalogHelper::make(*run.report.writtenPath, kit::CatalogHelperConfiguration{});
  ASSERT_TRUE(written->load(kit::CatalogLoadingHint::standard));
  const auto unnamed = written->unnamedDetectedFaces();
  ASSERT_EQ(unnamed.size(), 1u);
  // The corners of the unnamed face run from 0.6 to 0.8 across, so its left edge is 0.6 and its
  // width 0.2. The named face starts at 0.1, so the two cannot be mistaken for each other.
  EXPECT_NEAR(unnamed.front()->rect().minX(), 0.6, 1e-6);
  EXPECT_NEAR(unnamed.front()->rect().width(), 0.2, 1e-6);
  const auto people = written->faces();
  // Just one person: the unnamed face must not have created a second one, and Anna must still own
  // exactly one region.
  ASSERT_EQ(people.size(), 1u);
  EXPECT_EQ(written->detectedFaces(people.front()).size(), 1u);
}

TEST(ConversionSession, ACancelIsItsOwnOutcomeAndRemovesOnlyWhatTheRunMade) {
  tests::TemporaryFolder folder;
  const auto catalog = tests::smallLightroomCatalog(folder.path(), 3);
  // The session is cancelled from inside its own state callback, the moment it announces that it
  // is running, so the stop always falls at the same point and does not depend on timing.
  const auto cancelWhenRunning = [](ConversionSession& session, SessionState state) {
    if (state == SessionState::running) session.cancel();
  };
  // Into a new folder: the folder goes again.
  const auto fresh =
      convert(request(catalog, "folders", folder.path() / "new"), std::nullopt, false, cancelWhenRunning);
  EXPECT_EQ(fresh.report.outcome, SessionOutcome::cancelled) << fresh.report.message;
  EXPECT_EQ(fresh.states.back(), SessionState::cancelled);
  EXPECT_FALSE(fs::exists(folder.path() / "new"));
  // Into a used folder (--force): its own entries stay, the run's go.
  testing::writeText(folder.path() / "used" / "keep.txt", "mine");
  // The folder already holds a file, so --force is needed for the run to start at all; otherwise
  // it would be refused before there was anything to cancel.
  auto forced = request(catalog, "folders", folder.path() / "used");
  forced.settings.push_back({DestinationTable::optionForFlag("--force"), "yes"});
  const auto used = convert(forced, std::nullopt, false, cancelWhenRunning);
  EXPECT_EQ(used.report.outcome, SessionOutcome::cancelled);
  // The complete listing is compared, so neither the export folder made by --force nor a log may
  // remain beside the old file.
  EXPECT_EQ(listing(folder.path() / "used"), std::vector<std::string>{"keep.txt"});
}

TEST(ConversionSession, AStopWhileTheSourceIsCheckedEndsTheRunWithoutAPartialSummary) {
  tests::TemporaryFolder folder;
  const auto catalog = tests::smallLightroomCatalog(folder.path(), 3);
  // This stop comes one state earlier than in the test above, while the source is still being
  // examined and its counts are not complete.
  const auto cancelWhenChecking = [](ConversionSession& session, SessionState state) {
    if (state == SessionState::checking) session.cancel();
  };
  // A check and a conversion both pass through this state, so the same stop has to give the same
  // outcome in either mode.
  for (const bool check : {false, true}) {
    SCOPED_TRACE(check ? "check" : "convert");
    const auto run =
        convert(request(catalog, "folders", folder.path() / "out"), std::nullopt, check, cancelWhenChecking);
    EXPECT_EQ(run.report.outcome, SessionOutcome::cancelled) << run.report.message;
    EXPECT_EQ(run.states.back(), SessionState::cancelled);
    // The counts the stop cut short are not handed on as the catalog's.
    EXPECT_FALSE(run.report.sourceInfo.has_value());
    EXPECT_TRUE(run.report.countOnDates.empty());
    // After the stop the session must not go on to trouble the user with a question whose answer
    // no longer matters.
    EXPECT_TRUE(run.asked.empty());
    EXPECT_FALSE(fs::exists(folder.path() / "out"));
  }
}

// A stop that comes once the writer has given the catalog its own name leaves that catalog whole:
// the run is cancelled, but the summary must not call the catalog partly written.
TEST(ConversionSession, AStopOnceTheCatalogIsWholeCancelsTheRunAndKeepsTheCatalogWhole) {
  tests::TemporaryFolder folder;
  const auto catalog = tests::smallLightroomCatalog(folder.path(), 3);
  for (const char* to : {"luminar4", "captureone", "photos"}) {
    SCOPED_TRACE(to);
    const auto out = folder.path() / (std::string("out ") + to);
    // The helper convert() offers a hook for states only, and this stop depends on the progress.
    // The session is therefore set up by hand, again with a pointer that is filled in after
    // construction.
    ConversionSession* self = nullptr;
    ConversionSession::Observer observer;
    // The writer's last word, sent after its catalog took its own name.
    observer.progress = [&](const SessionProgress& p) {
      // A position of 1.0 in the writing phase is the signal that the catalog is finished. A stop
      // at any lower position would meet a catalog still being made, which is another case.
      if (p.phase == "writing" && p.fraction && *p.fraction >= 1.0) self->cancel();
    };
    ConversionSession session(request(catalog, to, out), observer);
    self = &session;
    const auto report = session.convert();
    EXPECT_EQ(report.outcome, SessionOutcome::cancelled) << report.message;
    ASSERT_TRUE(report.result);
    // Two records must disagree here: the report says the run was cancelled, while the writer's
    // result says its work was not cut short.
    EXPECT_FALSE(report.result->isCancelled());
    ASSERT_TRUE(report.writtenPath);
    EXPECT_TRUE(fs::exists(*report.writtenPath)) << *report.writtenPath;
    EXPECT_TRUE(kit::partialCatalogsIn(out.string(), 3).empty());
    const auto verdict = runVerdict(report);
    // The search starts at position 0 and goes no further, so it tests how the heading begins; the
    // rest of it may vary.
    EXPECT_EQ(verdict.heading.rfind("Cancelled once the catalog was complete: ", 0), 0u) << verdict.heading;
    EXPECT_EQ(verdict.exitStatus, exit_status::interrupted);
  }
}

TEST(ConversionSession, ACheckWritesNothingAndCountsTheReachableMasters) {
  tests::TemporaryFolder folder;
  const auto catalog = tests::smallLightroomCatalog(folder.path(), 4);
  // The picture is deleted but its entry stays in the catalog, so of four masters three can be
  // reached. Its folder is still there, so only a look at the single file reveals the loss.
  fs::remove(folder.path() / "Photos" / "2019" / "IMG_1002.jpg");
  const auto run = convert(request(catalog, "folders", folder.path() / "out"), std::nullopt, true);
  EXPECT_EQ(run.report.outcome, SessionOutcome::completed) << run.report.message;
  // A check ends in the same final state as a completed conversion although nothing was written;
  // an observer cannot tell the two apart by the last state.
  EXPECT_EQ(run.states.back(), SessionState::finished);
  EXPECT_EQ(run.report.totalMasters, 4u);
  EXPECT_EQ(run.report.reachableMasters, 3u);
  EXPECT_FALSE(fs::exists(folder.path() / "out"));
}

// A check foresees the losses of the writer with the options the run would give it, as the run then
// reports them: the stack of Café.jpg and IMG_0003.jpg spans two folders, which Capture One cannot
// hold where the files stay, and is written whole where the copies go into the one folder of the
// flat layout.
TEST(ConversionSession, ACheckForeseesTheLossesOfTheWriterWithTheRunsOptions) {
  tests::TemporaryFolder folder;
  const auto catalog = kit::testing::buildFullLightroomCatalog(folder.path() / "source");
  // The report lists losses by the name shown to the user, so the feature is turned into that name
  // once and compared with each entry.
  const auto stacks = kit::displayName(kit::DestinationFeature::stacks);
  // Its Trips folder lies on a disk that is not here: the check goes on without it.
  struct Case {
    const char* copy;
    const char* goOn;
    bool foreseen;
  };
  for (const auto& c : {Case{"no", "ignore-offline-masters", true}, Case{"yes", "ignore-offline-masters", false}}) {
    SCOPED_TRACE(std::string("copy ") + c.copy);
    // Each value of --copy has its own folder, and the real run further down uses another one, so
    // no run meets the output of an earlier one.
    auto r = request(catalog, "captureone", folder.path() / (std::string("out ") + c.copy));
    r.settings.push_back({DestinationTable::optionForFlag("--copy"), c.copy});
    const auto run = convert(std::move(r), std::string(c.goOn), true);
    ASSERT_EQ(run.report.outcome, SessionOutcome::completed) << run.report.message;
    EXPECT_FALSE(run.report.lossesUnforeseen) << *run.report.lossesUnforeseen;
    std::vector<std::string> foreseen;
    // Gathers the objects named under the stacks feature only; the catalog may lose other things
    // too, and those play no part here.
    for (const auto& loss : run.report.foreseenLosses)
      if (loss.feature == stacks) foreseen.insert(foreseen.end(), loss.first.begin(), loss.first.end());
    EXPECT_EQ(foreseen.size(), c.foreseen ? 1u : 0u) << ::testing::PrintToString(foreseen);
    auto again = request(catalog, "captureone", folder.path() / (std::string("run ") + c.copy));
    again.settings.push_back({DestinationTable::optionForFlag("--copy"), c.copy});
    const auto converted = convert(std::move(again), std::string(c.goOn));
    ASSERT_TRUE(converted.report.result) << converted.report.message;
    // Fetches the loss that Capture One declares for stacks. Its text is the key under which the
    // run files the objects concerned, so it is needed to look them up in the result.
    const auto* loss =
        kit::DestinationCapabilities::of(kit::CatalogType::captureOne(), "v23")->loss(kit::DestinationFeature::stacks);
    ASSERT_TRUE(loss);
    const auto reported =
        converted.report.result->issueObjects(kit::CatalogCreatorIssueCategory::catalogContent,
                                              kit::CatalogCreatorIssueSubCategory::lossInDestination(loss->text()));
    // The forecast of the check and the account of the run must agree: one stack when the files
    // stay in their two folders, none when they are copied into one.
    EXPECT_EQ(reported.size(), foreseen.size());
  }
}

// A damaged page of the source takes what it held with it, whichever of the reader's passes meets
// it: the check foresees it, the run's report names the damaged catalog and the run is not complete.
TEST(ConversionSession, ADamagedPageOfTheSourceIsReportedAndTheRunIsNotComplete) {
  tests::TemporaryFolder folder;
  const auto catalog = tests::stackedLightroomCatalog(folder.path());
  // The objects of the run's summary that name this catalog file.
  const auto naming = [](const RunVerdict& verdict, const fs::path& file) {
    // Collects the objects from all groups of the verdict whose text contains the file's path. The
    // number of hits matters, because one damaged catalog should be mentioned once.
    std::vector<std::string> named;
    for (const auto& group : verdict.notConverted)
      for (const auto& object : group.first)
        if (object.find(file.string()) != std::string::npos) named.push_back(object);
    return named;
  };
  // Intact, it converts with the losses the destination declares, and nothing names it damaged.
  const auto intact = convert(request(catalog, "captureone", folder.path() / "intact"));
  ASSERT_TRUE(intact.report.result) << intact.report.message;
  // Success is not demanded, since some content may have no place in the destination. Only a
  // failure is ruled out, which gives the damaged runs below something to be compared with.
  EXPECT_NE(runVerdict(intact.report).exitStatus, exit_status::failure) << runVerdict(intact.report).heading;
  EXPECT_TRUE(naming(runVerdict(intact.report), catalog).empty());
  // The folder "checked" is used again for each check below. That works because a check leaves
  // nothing there.
  const auto intactCheck = convert(request(catalog, "captureone", folder.path() / "checked"), std::nullopt, true);
  EXPECT_TRUE(intactCheck.report.sourceDamage.empty()) << intactCheck.report.sourceDamage.front();
  EXPECT_NE(checkVerdict(intactCheck.report).heading, "ready, but the source is damaged");
  // Each of these tables is damaged in a copy of its own, so the report can be traced to one table
  // at a time.
  for (const char* table : {"AgLibraryFolderStackImage", "AgLibraryCollectionStackImage", "AgLibraryImport"}) {
    SCOPED_TRACE(table);
    const auto damaged = folder.path() / table / "Catalog.lrcat";
    fs::create_directories(damaged.parent_path());
    fs::copy_file(catalog, damaged);
    // The damage is done to a copy that was readable a moment ago, so whatever the check and the
    // run report comes from this page alone.
    testing::damageTablePage(damaged, table);
    // The check that comes first foresees it.
    const auto check = convert(request(damaged, "captureone", folder.path() / "checked"), std::nullopt, true);
    EXPECT_EQ(checkVerdict(check.report).exitStatus, exit_status::incomplete) << checkVerdict(check.report).heading;
    EXPECT_EQ(checkVerdict(check.report).heading, "ready, but the source is damaged");
    const auto run = convert(request(damaged, "captureone", folder.path() / (std::string(table) + " out")));
    const auto verdict = runVerdict(run.report);
    EXPECT_NE(verdict.exitStatus, exit_status::success) << verdict.heading;
    // Depending on where the page lies, the run may end without a result. It still has to count as
    // unsuccessful, but there is no list of objects to look through.
    if (!run.report.result) continue;
    // Exactly one entry names the catalog, however many of the reader's passes came across the
    // same damage.
    EXPECT_EQ(naming(verdict, damaged).size(), 1u) << verdict.heading;
  }
}

// The issue log is the run's account of what it left out: one that cannot be written fails the run,
// naming the file, even when every photo arrived.
TEST(ConversionSession, AnIssueLogThatCannotBeWrittenFailsTheRun) {
  tests::TemporaryFolder folder;
  const auto catalog = tests::smallLightroomCatalog(folder.path(), 2);
  const auto out = folder.path() / "out";
  // Once the run is under way its issue log's name is taken by a folder: the log cannot replace it.
  const auto run =
      convert(request(catalog, "folders", out), std::nullopt, false, [&](ConversionSession&, SessionState s) {
        // The folder is made only when the run has begun: earlier, the output would not be empty
        // and the run would be refused. It holds another folder, so it cannot be swept aside as an
        // empty one either.
        if (s == SessionState::running) fs::create_directories(out / "conversion.log.csv" / "taken");
      });
  // The conversion itself went well and is reported so; the trouble with the log is kept in a list
  // of its own.
  ASSERT_EQ(run.report.outcome, SessionOutcome::completed) << run.report.message;
  ASSERT_EQ(run.report.logErrors.size(), 1u);
  EXPECT_NE(run.report.logErrors.front().find((out / "conversion.log.csv").string()), std::string::npos)
      << run.report.logErrors.front();
  const auto verdict = runVerdict(run.report);
  // The verdict keeps both facts: the photos are complete, yet the exit status is a failure, so a
  // script that looks only at the status still notices the missing log.
  EXPECT_EQ(verdict.outcome, RunOutcome::complete) << verdict.heading;
  EXPECT_EQ(verdict.exitStatus, exit_status::failure);
  // No half-written log is left beside the catalog.
  for (const auto& name : listing(out)) EXPECT_EQ(name.find(".conversion.log.csv"), std::string::npos) << name;
}

// A catalog given through a link: the databases name the files they opened, the link resolved, so
// damage is found in the folder of the catalog the link names as in the link's own.
TEST(ConversionSession, DamageIsFoundBesideTheCatalogALinkNames) {
  tests::TemporaryFolder folder;
  // Working copies are looked for in the temporary folder: it lies apart from both catalogs here.
  tests::TemporaryFolderForPreviews temporary(folder.path() / "tmp");
  const auto real = folder.path() / "Real" / "Catalog.lrcat";
  // The previews database belongs to the catalog but lies in a folder beside the real file. From
  // the link's folder alone it could not be found.
  const auto previews = folder.path() / "Real" / "Catalog Previews.lrdata" / "previews.db";
  testing::writeText(real, "SQLite format 3");
  testing::writeText(previews, "SQLite format 3");
  // An unrelated catalog in another folder. It is reported as corrupt too, and must not be counted
  // as damage of this source.
  const auto other = folder.path() / "Other" / "Other.lrcat";
  testing::writeText(other, "SQLite format 3");
  const auto link = folder.path() / "Links" / "Wedding.lrcat";
  fs::create_directories(link.parent_path());
  fs::create_symlink(real, link);
  // The mark is taken before the errors are made, because only damage noted after it is looked at.
  // That keeps errors from earlier tests in the same process out of the result.
  const auto mark = core::db::corruptDatabaseMark();
  // Creating an error with the corrupt code is enough to have the file noted; the object is
  // dropped at once and nothing is thrown. The paths are those of the real files, as a database
  // would report them.
  for (const auto& file : {real, previews, other})
    core::db::DatabaseError(core::db::ResultCode::corrupt, "database disk image is malformed", "", file.string());
  const auto damage = sourceDamageSince(mark, link.string());
  // Two of the three files count: the catalog behind the link and its previews. The third belongs
  // to another catalog.
  ASSERT_EQ(damage.size(), 2u);
  // The user gave the link, so the sentence names the link even though the damage was noted under
  // the real path. For a companion file the real path is added in the brackets, to show which file
  // it is.
  EXPECT_EQ(damage[0], "The catalog " + link.string() + " is damaged (database disk image is malformed)");
  EXPECT_EQ(damage[1], "The catalog " + link.string() + " is damaged (" + previews.string() +
                           ": database disk image is malformed)");
}

}  // namespace
}  // namespace tremoline::app
