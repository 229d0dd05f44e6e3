// The conversion result: counts, issues, texts and the byte form of the issue log.

#include "kit/conversion/catalog_creator_result.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kit/conversion/coordinator_task.h"
#include "kit/reader/reading_losses.h"
#include "support/file_size_limit.h"
#include "support/kit/engine/engine_fixtures.h"

namespace tremoline::kit {
namespace {

using Category = CatalogCreatorIssueCategory;
using Sub = CatalogCreatorIssueSubCategory;
using Proxy = CatalogObjectProxy;
using Clock = CatalogCreatorResult::Clock;

// Builds the object most tests hang an issue on. The name tells objects apart where a test needs
// two, as L and M do below.
Proxy library(const std::string& name) { return Proxy::named(Proxy::Case::library, name); }

// Starts from expected counts of 10 masters, 4 versions, no videos or video versions, 2 albums and
// 1 face, with the actual counts at zero. Several tests depend on these numbers, so changing one
// here changes the texts and mismatches they expect.
CatalogCreatorResult emptyResult() { return CatalogCreatorResult(10, 4, 0, 0, 2, 1, CatalogCreatorMLUsageState::On); }

// A task result carries increments that are added to the actual counts and leave the expected ones
// alone. A failure is recorded as an issue in addition to its increments, not instead of them.
TEST(CatalogCreatorResult, TaskResultsAddIncrementsAndFailuresBecomeIssues) {
  auto result = emptyResult();
  // Adds 1 master, 2 versions and 3 previews, so masters read 1 out of 10 and versions 2 out of 4.
  result.addTaskResult(BasicTaskResult::withCounts(true, 1, 2, 3));
  // Work done before the failure still counts: the album and the extra album are both added, and
  // the failure itself becomes the one task error checked below.
  result.addTaskResult(BasicTaskResult::failedWithAlbumCounts(1, 1, "Albums", "half written"));
  result.addTaskResult(BasicTaskResult::withKeywords(5));
  EXPECT_EQ(result.masterCount(), (CatalogCreatorCount{10, 1}));
  EXPECT_EQ(result.versionCount(), (CatalogCreatorCount{4, 2}));
  EXPECT_EQ(result.previewsCount(), 3);
  EXPECT_EQ(result.albumsCount().actual, 1);
  EXPECT_EQ(result.extraAlbumsCount(), 1);
  EXPECT_EQ(result.keywordCount(), 5);
  EXPECT_EQ(result.issueCount(Category::taskError, Sub::taskFailed()), 1u);

  // A keyword result succeeds by default. Its video version increment reads as zero, while its
  // master increment is absent, so code that adds masters has to test for a value first.
  const auto keyword = BasicTaskResult::withKeywords(7);
  EXPECT_TRUE(keyword.success());
  EXPECT_EQ(keyword.videoVersionIncrement(), 0);
  EXPECT_FALSE(keyword.masterIncrement().has_value());
}

// Adding the same issue twice gives two issues in one entry. An entry is identified by its
// subcategory together with the text it carries, so two informations with different texts are two
// entries.
TEST(CatalogCreatorResult, IssuesAreNeverDeduplicated) {
  auto result = emptyResult();
  result.addIssue(Category::catalogContent, Sub::missingFile(), library("L"));
  result.addIssue(Category::catalogContent, Sub::missingFile(), library("L"));
  result.addIssue(Category::catalogContent, Sub::info("a"), library("L"));
  result.addIssue(Category::catalogContent, Sub::info("b"), library("L"));
  // The pair holds entries first and issues second: missing file, a and b make 3 entries, and the
  // repeated missing file brings the issues to 4.
  EXPECT_EQ(result.issueCounts(Category::catalogContent), (std::pair<size_t, size_t>{3, 4}));
  EXPECT_EQ(result.issueCount(Category::catalogContent, Sub::missingFile()), 2u);
  // Texts are grouped more coarsely than entries: both informations share one text under a common
  // heading, which leaves 2 texts for 3 entries.
  EXPECT_EQ(result.issueTexts(Category::catalogContent, true).size(), 2u);
  // The key is the description, spelled with a capital F here, and differs from the title "Missing
  // file" that the issue log prints.
  EXPECT_EQ(result.issueCountsByDescription(Category::catalogContent).at("Missing File"), 2u);
  // A category without issues answers with zeros, so callers need not ask first whether it exists.
  EXPECT_EQ(result.issueCounts(Category::timing), (std::pair<size_t, size_t>{0, 0}));
}

// Each kind of issue keeps one entry, in the order of its first issue, however the kinds of the
// issues added alternate.
TEST(CatalogCreatorResult, IssuesOfOneKindGoToOneEntryHoweverTheyAlternate) {
  using Case = Proxy::Case;
  const auto version = [](const std::string& name) { return Proxy::named(Case::version, name); };
  // The order switches between entries on purpose, so looking only at the entry used last would
  // not be enough. The mismatches differ in one part at a time: the actual number, the object
  // type, or just the library. The last of these must join the entry made earlier for 1 and 2.
  const std::vector<std::pair<Sub, Proxy>> added{
      {Sub::lossInDestination("a"), version("1")},
      {Sub::lossInDestination("a"), version("2")},
      {Sub::lossInDestination("b"), version("1")},
      {Sub::lossInDestination("a"), version("3")},
      {Sub::mismatchCount(CatalogObjectType::version, 1, 2), library("L")},
      {Sub::mismatchCount(CatalogObjectType::version, 1, 3), library("L")},
      {Sub::mismatchCount(CatalogObjectType::master, 1, 2), library("L")},
      {Sub::mismatchCount(CatalogObjectType::version, 1, 2), library("M")},
      {Sub::info("a"), version("1")},
      {Sub::lossInDestination("b"), version("2")},
  };
  auto result = emptyResult();
  for (const auto& [sub, object] : added) result.addIssue(Category::catalogContent, sub, object);
  // Ten issues fall into six entries: two losses, three mismatches and one information.
  EXPECT_EQ(result.issueCounts(Category::catalogContent), (std::pair<size_t, size_t>{6, added.size()}));
  // Listed by first appearance. The loss b stands second although its last object was added at the
  // very end, and the version mismatch of 1 and 2 holds both L and M.
  const std::vector<std::pair<Sub, std::vector<Proxy>>> expected{
      {Sub::lossInDestination("a"), {version("1"), version("2"), version("3")}},
      {Sub::lossInDestination("b"), {version("1"), version("2")}},
      {Sub::mismatchCount(CatalogObjectType::version, 1, 2), {library("L"), library("M")}},
      {Sub::mismatchCount(CatalogObjectType::version, 1, 3), {library("L")}},
      {Sub::mismatchCount(CatalogObjectType::master, 1, 2), {library("L")}},
      {Sub::info("a"), {version("1")}},
  };
  // Objects within an entry keep the order they were added in, so whole vectors are compared.
  for (const auto& [sub, objects] : expected)
    EXPECT_EQ(result.issueObjects(Category::catalogContent, sub), objects) << sub.description();
  std::vector<std::string> order;
  // Without a category filter the rows come entry by entry. Only a change of description is noted,
  // so an entry split into two runs would appear twice in the order and fail the comparison.
  result.forEachIssueRow(std::nullopt, [&](const CatalogCreatorIssueRow& row) {
    if (order.empty() || order.back() != row.subCategory.description()) order.push_back(row.subCategory.description());
  });
  std::vector<std::string> expectedOrder;
  for (const auto& entry : expected) expectedOrder.push_back(entry.first.description());
  EXPECT_EQ(order, expectedOrder);
}

// Comparing actual with expected counts gives one issue for each kind that differs, unless the
// kind is excluded.
TEST(CatalogCreatorResult, MismatchCountsRespectTheExclusions) {
  auto result = emptyResult();
  // Masters are the one difference meant to be reported: 9 where 10 were expected. Versions and
  // albums are set to exactly their expected 4 and 2.
  result.setActualCount(9, CatalogObjectType::master);
  result.setActualCount(4, CatalogObjectType::version);
  result.setActualCount(2, CatalogObjectType::album);
  result.setActualCount(7, CatalogObjectType::keyword);  // not a counted kind: ignored
  // Faces stand at 0 out of 1 and would give a second issue; the exclusion keeps the count below
  // at one.
  result.addMismatchCountIssues("Lib", std::vector<CatalogObjectType>{CatalogObjectType::face});
  const auto counts = result.issueCountsByDescription(Category::catalogContent);
  ASSERT_EQ(counts.size(), 1u);
  EXPECT_EQ(counts.begin()->first, "Mismatch: master - expected:10 - actual:9");
  // Setting the keyword count this way leaves it at zero; keywords grow through task results
  // instead.
  EXPECT_EQ(result.keywordCount(), 0);
}

// The text starts at the largest unit needed: below a minute it gives seconds alone, below an hour
// minutes and seconds. For instance 3 * 3600 + 5 * 60 + 2 is 11102 seconds and reads as 3 hours, 5
// minutes and 2 seconds. An end before the start is treated like a span under a second.
TEST(CatalogCreatorResult, ElapsedTimeTexts) {
  const auto start = Clock::now();
  const struct {
    double seconds;
    const char* text;
  } cases[] = {
      {0.4, "less than a second"},     {59, "59 seconds"},
      {61, "1 minutes and 1 seconds"}, {3 * 3600 + 5 * 60 + 2, "3 hours, 5 minutes and 2 seconds"},
      {-5, "less than a second"},      {25 * 3600, "1 hours, 0 minutes and 0 seconds"},
  };
  for (const auto& c : cases) {
    // A duration in floating seconds cannot be added to the start and still give the clock's own
    // time point, so it is first cast to the clock's ticks, which keep the 0.4 seconds.
    const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(c.seconds));
    EXPECT_EQ(CatalogCreatorResult::elapsedTimeText(start, end), c.text) << c.seconds;
  }
}

// Missing concepts are sorted by name within their text, while informations keep the order they
// were added in, as their lines may only make sense in sequence.
TEST(CatalogCreatorResult, IssueTextsSortOnlyTheSortableLists) {
  auto result = emptyResult();
  // Zeta goes in before Alpha so that sorted order and insertion order differ; the other way round
  // both lists would look alike and prove nothing.
  for (const char* name : {"Zeta", "Alpha"}) {
    result.addIssue(Category::catalogStructure, Sub::missingConceptInDestination(name), library("L"));
    result.addIssue(Category::catalogStructure, Sub::info(name), library("L"));
  }
  // The two subcategories were added alternately, yet each is gathered under one heading, and the
  // headings follow the first issue of each.
  const auto texts = result.issueTexts(Category::catalogStructure, true);
  ASSERT_EQ(texts.size(), 2u);
  // The escaped bytes are the UTF-8 form of the bullet that starts each item.
  EXPECT_EQ(texts[0], "Concepts missing in the destination:\n\xE2\x80\xA2 Alpha\n\xE2\x80\xA2 Zeta");
  EXPECT_EQ(texts[1], "Information:\n\xE2\x80\xA2 Zeta\n\xE2\x80\xA2 Alpha");
}

// The summary gives each counted kind as actual out of expected, and keywords and stacks as a bare
// number because they have no expected count. Issues appear as totals for each category, not as
// their texts.
TEST(CatalogCreatorResult, DescriptionSummarisesCountsAndCategories) {
  auto result = emptyResult();
  EXPECT_EQ(result.description(),
            "[Cancelled]: no\n[Masters]: 0 out of 10\n[Versions]: 0 out of 4\n[Videos]: 0 out of 0"
            "\n[VideoVersions]: 0 out of 0\n[Albums]: 0 out of 2\n[Faces]: 0 out of 1\n[Keywords]: 0"
            "\n[Stacks]: 0\n[Issues]: 0 categorie(s)\n[]");
  // The timing issue is added first, but the summary names Content before Timing: categories do
  // not follow the order of their issues.
  result.addIssue(Category::timing, Sub::message("took \"long\""), library("L"));
  result.addIssue(Category::catalogContent, Sub::missingFile(), library("L"));
  result.addIssue(Category::catalogContent, Sub::missingFile(), library("L"));
  result.setIsCancelled(true);
  const std::string text = result.description();
  // Searching backwards from position 0 can only match at the very start, so this checks a prefix.
  EXPECT_EQ(text.rfind("[Cancelled]: yes", 0), 0u);
  // Two missing files make one entry, hence 2 in 1 subcategories. The quotes around each category
  // belong to the text.
  EXPECT_NE(text.find("[Issues]: 2 categorie(s)\n[\"Content [2 in 1 subcategories]\", \"Timing [1 in 1 "
                      "subcategories]\"]"),
            std::string::npos)
      << text;
}

// Pins both forms of the log byte for byte. They hold the same issues but differ in separator,
// line ending, columns and the treatment of line breaks, so a change to one form must leave the
// other as it is.
TEST(CatalogCreatorResult, IssueLogGolden) {
  auto result = emptyResult();
  result.addIssue(Category::catalogContent, Sub::mismatchCount(CatalogObjectType::master, 10, 9), library("Lib"));
  // The arguments are the task, the reason and the object; they land in the object type, details
  // and catalog object columns in turn.
  result.addTaskResult(BasicTaskResult::failure("CopyTask", "disk full", "IMG_1.JPG"));
  // A failure that names neither task, reason nor object is still logged, with "Not available" in
  // the empty places and a general sentence as its details.
  result.addTaskResult(BasicTaskResult(false));
  result.addIssue(Category::catalogStructure, Sub::missingConceptInDestination("Stacks"), library("Lib"));
  // The file on disk wraps the master it belongs to: the row shows the master's name, while the
  // details add the master's type and the path.
  const Proxy missing = Proxy::fileOnDisk(Proxy::named(Proxy::Case::master, "IMG_2.JPG"), "/p/IMG_2.JPG");
  result.addIssue(Category::catalogContent, Sub::missingFile(), missing);
  // The line break and the tab would break a tab-separated row, so this text shows how each form
  // copes: csvData turns both into spaces, the written file keeps them inside quotes.
  result.addIssue(Category::catalogEdits, Sub::info("line1\nline2\tend"), library("Lib"));
  // Timing is not among the issue log categories, so this issue must be absent from both expected
  // texts.
  result.addIssue(Category::timing, Sub::message("took 3 seconds"), library("Lib"));

  // The type names come from the code under test, so the expected text pins the layout of the rows
  // and not the wording of these names.
  const std::string lib = library("x").localizedTypeName();
  const std::string master = Proxy::named(Proxy::Case::master, "x").localizedTypeName();
  const std::string fileOnDisk = missing.localizedTypeName();
  // The header is separated by commas and spaces, while the rows below it use tabs. Rows are
  // grouped by category, which puts the structure issue ahead of the task errors added before it.
  const std::string expected =
      "Category,Issue Type, Object Type, Catalog Object, Details\n"
      "Content\t" +
      master.substr(0, 0) + "Master: 10 expected, 9 converted\t" + lib +
      "\tLib\t\n"
      "Content\tMissing file\t" +
      fileOnDisk + "\tIMG_2.JPG\tMissing " + master +
      " at path: /p/IMG_2.JPG\n"
      "Structure\tMissing concept\t" +
      lib +
      "\tLib\tThe destination has no concept of Stacks\n"
      "Edits\tInformation\t" +
      lib +
      "\tLib\tline1 line2 end\n"
      "Error\tFailed task\tCopyTask\tIMG_1.JPG\tdisk full\n"
      "Error\tFailed task\tNot available\tNot available\tAn unkown error was raised when performing 'Not "
      "available'\n";
  // The mismatch title names the kind by its localized name.
  const std::string mismatchTitle = Sub::mismatchCount(CatalogObjectType::master, 10, 9).localizedTitle();
  // Swaps the written-out title for the real one. The search text must match the literal above
  // exactly: if it is not found, replace throws instead of leaving the text alone.
  std::string golden = expected;
  golden.replace(golden.find("Master: 10 expected, 9 converted"),
                 std::string("Master: 10 expected, 9 converted").size(), mismatchTitle);

  EXPECT_EQ(*result.csvData(CatalogCreatorResult::issueLogCategories()), golden);
  // The file itself is the table a spreadsheet reads: comma-separated, quoted where a field needs it,
  // with the object's name and its file.
  testing::TempFolder folder;
  // Takes the folder, not a file path; the file name conversion.log.csv is chosen by the writer.
  result.writeIssueLog(folder.path().string());
  // Rows end in CR and LF, and Name and Path follow the five shared columns. The missing file
  // fills both. The reason "disk full" holds no path, so that row has a name alone, and the
  // failure without an object leaves both empty although its Catalog Object reads "Not available".
  const std::string csv =
      "Category,Issue Type,Object Type,Catalog Object,Details,Name,Path\r\n"
      "Content," +
      csvField(mismatchTitle) + "," + lib +
      ",Lib,,Lib,\r\n"
      "Content,Missing file," +
      fileOnDisk + ",IMG_2.JPG,Missing " + master +
      " at path: /p/IMG_2.JPG,IMG_2.JPG,/p/IMG_2.JPG\r\n"
      "Structure,Missing concept," +
      lib +
      ",Lib,The destination has no concept of Stacks,Lib,\r\n"
      "Edits,Information," +
      lib +
      ",Lib,\"line1\nline2\tend\",Lib,\r\n"
      "Error,Failed task,CopyTask,IMG_1.JPG,disk full,IMG_1.JPG,\r\n"
      "Error,Failed task,Not available,Not available,An unkown error was raised when performing 'Not "
      "available',,\r\n";
  EXPECT_EQ(testing::readFile(folder / "conversion.log.csv"), csv);
  // The given list of categories is followed literally: naming one twice writes its rows twice,
  // under a single header.
  EXPECT_EQ(*result.csvData(std::vector<Category>{Category::taskError, Category::taskError}),
            "Category,Issue Type, Object Type, Catalog Object, Details\n"
            "Error\tFailed task\tCopyTask\tIMG_1.JPG\tdisk full\n"
            "Error\tFailed task\tNot available\tNot available\tAn unkown error was raised when performing 'Not "
            "available'\n"
            "Error\tFailed task\tCopyTask\tIMG_1.JPG\tdisk full\n"
            "Error\tFailed task\tNot available\tNot available\tAn unkown error was raised when performing 'Not "
            "available'\n");
  // A result without issues still gives the header line.
  EXPECT_EQ(*emptyResult().csvData(), "Category,Issue Type, Object Type, Catalog Object, Details\n");
}

// A field is quoted if it holds a comma, a quote, CR or LF, or has spaces at its ends; a semicolon
// does not need it. Quotes inside are doubled, so say "cheese" gets two at each side of the word
// and one more pair around the whole.
TEST(CatalogCreatorResult, IssueLogFieldsAreQuotedAsSpreadsheetsReadThem) {
  const struct {
    const char* field;
    const char* written;
  } cases[] = {{"plain", "plain"},
               {"", ""},
               {"a, b", "\"a, b\""},
               {"say \"cheese\"", "\"say \"\"cheese\"\"\""},
               {"two\nlines", "\"two\nlines\""},
               {"cr\rhere", "\"cr\rhere\""},
               {" padded ", "\" padded \""},
               {"Anna; Ben", "Anna; Ben"}};
  for (const auto& c : cases) EXPECT_EQ(csvField(c.field), c.written) << c.field;
  // A failed copy names the file it could not copy.
  auto result = emptyResult();
  // The path is found only inside the reason, in quotes after "for", whereas the name is passed
  // separately. Both contain a comma, which also tests their quoting.
  result.addTaskResult(BasicTaskResult::failure(
      "FileManagerCopyItemTask", "FileSystem error [Failed to copy a file] for '/p/a, b.jpg': gone", "a, b.jpg"));
  const auto rows = result.issueRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, "a, b.jpg");
  EXPECT_EQ(rows[0].path, "/p/a, b.jpg");
  // Name and path are the last two columns, so the row has to end with exactly this text and its
  // line ending.
  EXPECT_NE(result.issueLogCSV().find(",\"a, b.jpg\",\"/p/a, b.jpg\"\r\n"), std::string::npos) << result.issueLogCSV();
}

// Folder and file names hold apostrophes ("Mum's party", "l'été"): a failed copy still names the
// whole path of its file, in the issue log and in the summary that takes its items from the rows.
TEST(CatalogCreatorResult, AFailedCopyNamesTheWholePathOfAFileWithApostrophes) {
  // Stopping at the first apostrophe would cut the first path to "/p/Mum". The last one has an
  // apostrophe followed by a space, so the character after it does not mark the end either.
  for (const std::string path : {"/p/Mum's party/IMG_1.jpg", "/p/l'\u00e9t\u00e9/IMG_2.jpg", "/p/Rock 'n' Roll.jpg"}) {
    SCOPED_TRACE(path);
    auto result = emptyResult();
    // The name is what follows the last slash, IMG_1.jpg in the first case.
    const auto name = path.substr(path.rfind('/') + 1);
    result.addTaskResult(BasicTaskResult::failure(
        "FileManagerCopyItemTask", "FileSystem error [Failed to copy a file] for '" + path + "': gone", name));
    const auto rows = result.issueRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, name);
    EXPECT_EQ(rows[0].path, path);
  }
}

// A reader's loss names its item in the report by the reader's message where the issue's text
// does not hold it already: an unreadable row, edit or missing file says which and why.
TEST(CatalogCreatorResult, ReadingLossesNameTheirItemsByTheReadersMessage) {
  using Kind = HasReadingLosses::Loss::Kind;
  using Case = Proxy::Case;
  // The message names the item by its file and says why it failed, which 7|12|5 alone does not
  // tell a reader of the report.
  const std::string message = "The referenced file 'windows.jpg' of the master 7|12|5 lies in a folder without a root";
  struct Row {
    Kind kind;
    std::string message, name, details;
  };
  // For the unreadable and missing kinds the message becomes the name. A left-out item already has
  // the message in its details, so its name stays 7|12|5 and the message is not shown twice.
  const std::vector<Row> rows{
      {Kind::unreadable, message, message, ""},
      {Kind::unreadableEdits, message, message, ""},
      {Kind::missingFile, message, message, ""},
      {Kind::unreadable, "", "7|12|5", ""},
      {Kind::leftOut, message, "7|12|5", message},
  };
  for (const auto& row : rows) {
    auto result = emptyResult();
    // One loss must give exactly one issue, so the row at index 0 below is the one under test.
    addReadingLosses(result, {{row.kind, Case::master, "7|12|5", row.message}});
    const auto issues = result.issueRows();
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].name, row.name) << static_cast<int>(row.kind);
    EXPECT_NE(issues[0].details.find(row.details), std::string::npos) << issues[0].details;
  }
}

// The writer does not create the folder: a missing one is reported by an exception, so a caller
// cannot take a lost log for a written one.
TEST(CatalogCreatorResult, IssueLogIntoAMissingFolderIsAnError) {
  testing::TempFolder folder;
  EXPECT_THROW(emptyResult().writeIssueLog((folder / "absent").string()), std::runtime_error);
}

// A rewrite stopped midway, by a kill or a full disk, keeps the earlier log whole; a failed one
// leaves nothing beside it.
TEST(CatalogCreatorResult, AnIssueLogWriteCutShortKeepsTheEarlierLog) {
  // The two stops differ in what the writer can still do: after a failed write it goes on running
  // and can clean up, after a kill it cannot.
  for (const auto stop : {tests::WriteStop::killed, tests::WriteStop::failed}) {
    SCOPED_TRACE(stop == tests::WriteStop::killed ? "killed" : "failed");
    testing::TempFolder folder;
    const auto log = folder.path() / "conversion.log.csv";
    // Written before the limit applies, so the earlier log is complete, and at 17 bytes longer
    // than the limit used below.
    testing::writeFile(log, "the earlier log\r\n");
    // Ten bytes are fewer than the header line needs, so even a result without issues is cut short
    // while writing.
    const int status =
        tests::writeWithFileSizeLimit(10, stop, [&] { emptyResult().writeIssueLog(folder.path().string()); });
    // Confirms that the write really stopped in the intended way; otherwise an untouched log would
    // prove nothing.
    ASSERT_TRUE(tests::stoppedAs(status, stop)) << status;
    EXPECT_EQ(testing::readFile(log), "the earlier log\r\n");
    // The number of files is checked for the failed write alone, as a killed one gets no chance to
    // remove what it had begun. The one file allowed is the log.
    if (stop == tests::WriteStop::failed) {
      std::size_t files = 0;
      for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) ++files;
      EXPECT_EQ(files, 1u);
    }
  }
}

// Every shape of object an issue names, as the writers and the runner make them.
std::vector<Proxy> objectsOfEveryShape() {
  using Case = Proxy::Case;
  // The time ends in 250 milliseconds, so storage that rounds to whole seconds would be noticed.
  const auto at = Clock::time_point(std::chrono::milliseconds(1561212331250));
  // A file on disk that refers to another file on disk, each with its own path: both levels have
  // to come back.
  Proxy nested = Proxy::fileOnDisk(Proxy::fileOnDisk(Proxy::named(Case::master, "IMG_1.JPG"), "/a/IMG_1.JPG"), "/b");
  // Filled in field by field to get a file on disk that refers to no other object, a shape that
  // must not be mistaken for one that does.
  Proxy bare;
  bare.kind = Case::fileOnDisk;
  bare.name = "/no/reference.jpg";
  Proxy described = Proxy::named(Case::version, "IMG_3.JPG");
  // Sets a description on an object that already has a name, so neither field may be dropped or
  // derived from the other.
  described.description = "a description beside a name";
  // Among them names and paths that share their folders or end in another's name, and names with
  // what of them is lost after a ": ", shared or not.
  return {
      Proxy::named(Case::version, "IMG_1.JPG"),
      Proxy::named(Case::master, "IMG_1.JPG"),
      Proxy::named(Case::version, "IMG_1.JPG: white balance 4121/-2.67, texture 9"),
      Proxy::named(Case::album, ""),
      Proxy::named(Case::face, "\xE5\x86\x99\xE7\x9C\x9F"),
      Proxy::importSession(at),
      Proxy::taskError("CopyTask", "disk full for '/p/IMG_1.JPG'", std::nullopt),
      Proxy::taskError("CopyTask", "disk full for '/p/IMG_1.JPG'", "IMG_1.JPG"),
      Proxy::taskError("CopyTask", "", std::nullopt),
      Proxy::named(Case::task, "CopyTask"),
      Proxy::fileOnDisk(Proxy::named(Case::videoMaster, "MOV_1.MOV"), "/v/MOV_1.MOV"),
      Proxy::fileOnDisk(Proxy::importSession(at), "/i"),
      Proxy::named(Case::version, "2021/06 Hike/IMG_1.JPG (Copy 1)"),
      Proxy::named(Case::version, "2021/06 Hike/"),
      Proxy::named(Case::version, "/"),
      Proxy::named(Case::stack, "2021/IMG_1.JPG, 2021/IMG_2.JPG"),
      Proxy::fileOnDisk(Proxy::named(Case::master, "06 Hike/IMG_1.JPG"), "/m/2021/06 Hike/IMG_1.JPG"),
      Proxy::fileOnDisk(Proxy::named(Case::master, "06 Hike/IMG_1.JPG"), "/m/2022/06 Hike/IMG_1.JPG"),
      Proxy::fileOnDisk(Proxy::named(Case::master, "IMG_1.JPG"), "IMG_1.JPG"),
      Proxy::fileOnDisk(Proxy::named(Case::master, "IMG_1.JPG"), "/m/IMG_1.JPG.xmp"),
      Proxy::fileOnDisk(Proxy::named(Case::master, ""), "/m/"),
      Proxy::named(Case::version, "IMG_1.JPG: clarity 30"),
      Proxy::named(Case::version, "IMG_2.JPG: clarity 30"),
      Proxy::named(Case::version, "2021/06: Hike/IMG_1.JPG: clarity 30"),
      Proxy::named(Case::version, "IMG_1.JPG: "),
      Proxy::named(Case::version, ": clarity 30"),
      Proxy::named(Case::version, "IMG_1.JPG:clarity 30"),
      Proxy::named(Case::version, "IMG_2.JPG: HSL, clarity 30, vignette"),
      Proxy::named(Case::version, "IMG_3.JPG: clarity 30, HSL"),
      Proxy::named(Case::version, "IMG_3.JPG: clarity 30,, HSL, "),
      Proxy::named(Case::version, "IMG_3.JPG: , "),
      Proxy::named(Case::version, std::string("IMG_3.JPG: \x80\xFF, ") + '\0' + ", " + std::string(300, 'x')),
      nested,
      bare,
      described,
  };
}

// The result keeps the texts its objects share once; what it gives back is what was added, field
// by field and in order, in every shape, however many issues name the same item.
TEST(CatalogCreatorResult, ObjectsComeBackAsTheyWereAdded) {
  const auto objects = objectsOfEveryShape();
  auto result = emptyResult();
  // Each object goes into two entries of different categories, so its texts are shared between
  // entries as well as between objects.
  for (const auto& object : objects) {
    result.addIssue(Category::catalogContent, Sub::lossInDestination("a loss"), object);
    result.addIssue(Category::catalogEdits, Sub::info("line"), object);
  }
  for (const auto& [category, sub] : {std::pair{Category::catalogContent, Sub::lossInDestination("a loss")},
                                      std::pair{Category::catalogEdits, Sub::info("line")}}) {
    // The objects are read back for each entry and compared by position, which catches a swapped
    // order as well as a changed field.
    const auto back = result.issueObjects(category, sub);
    ASSERT_EQ(back.size(), objects.size());
    for (std::size_t i = 0; i < objects.size(); ++i) {
      EXPECT_EQ(back[i], objects[i]) << i;
      // Equality covers the fields; the display name and type name are compared too because the
      // log is built from such derived texts.
      EXPECT_EQ(back[i].displayName(), objects[i].displayName()) << i;
      EXPECT_EQ(back[i].localizedTypeName(), objects[i].localizedTypeName()) << i;
    }
  }
  // A copy reads the same; issues removed leave nothing behind to be named again.
  const CatalogCreatorResult copy = result;
  EXPECT_EQ(copy.issueLogCSV(), result.issueLogCSV());
  // Clearing must also reset what the entries share. The object added next is the nested one,
  // third from the end, whose parts had been stored before, and it must be the sole object of its
  // entry.
  result.removeAllIssues();
  result.addIssue(Category::catalogContent, Sub::missingFile(), objects[objects.size() - 3]);
  EXPECT_EQ(result.issueObjects(Category::catalogContent, Sub::missingFile()),
            (std::vector<Proxy>{objects[objects.size() - 3]}));
}

// A large run's items: thousands of names and lost values, so that the result's numbers of them
// pass what one byte holds; the items come back in order, in the log as well.
TEST(CatalogCreatorResult, ManyItemsAndLostValuesComeBack) {
  std::vector<Proxy> objects;
  // Names spread over 40 folders, and two in three carry lost values: 3 gives "2021/3/IMG_3.JPG",
  // 41 gives "2021/1/IMG_41.JPG: clarity 41, HSL, dehaze 41". HSL is shared by all of these,
  // clarity repeats after 500 items, and dehaze is new each time, so shared and distinct values
  // mix.
  for (int i = 0; i < 3000; ++i) {
    std::string name = "2021/" + std::to_string(i % 40) + "/IMG_" + std::to_string(i) + ".JPG";
    if (i % 3 != 0) name += ": clarity " + std::to_string(i % 500) + ", HSL, dehaze " + std::to_string(i);
    objects.push_back(Proxy::named(Proxy::Case::version, name));
  }
  auto result = emptyResult();
  for (const auto& object : objects) result.addIssue(Category::catalogContent, Sub::lossInDestination("a"), object);
  // The second pass adds the same items under another category after the first has finished, so
  // names have to be found again among thousands.
  for (const auto& object : objects) result.addIssue(Category::catalogEdits, Sub::info("line"), object);
  EXPECT_EQ(result.issueObjects(Category::catalogContent, Sub::lossInDestination("a")), objects);
  EXPECT_EQ(result.issueObjects(Category::catalogEdits, Sub::info("line")), objects);
  std::size_t row = 0;
  // The filter keeps the second category out, so the row number matches the position in the
  // objects.
  result.forEachIssueRow(std::vector<Category>{Category::catalogContent}, [&](const CatalogCreatorIssueRow& got) {
    // Guards the index used next. A failure here leaves only the callback, not the test, so the
    // remaining rows are still visited.
    ASSERT_LT(row, objects.size());
    EXPECT_EQ(got.catalogObject, objects[row].name);
    ++row;
  });
  // The callback can only check rows it is given; this comparison catches rows missing at the end.
  EXPECT_EQ(row, objects.size());
}

// Issues held apart through a run (the destination's losses) and added at its end read as if each
// had been added to the result itself: the same entries, order, log and summary, whether they are
// copied or handed over, and whichever side holds more (a handed-over result takes the larger
// storage and names the other's items again in it).
TEST(CatalogCreatorResult, IssuesAddedFromAnotherResultKeepTheirOrder) {
  const auto objects = objectsOfEveryShape();
  // Alternates between two losses, and puts every third object into a second category too, so the
  // held issues share both entries and items among themselves.
  const auto addHeld = [&](CatalogCreatorResult& into) {
    for (std::size_t i = 0; i < objects.size(); ++i) {
      into.addIssue(Category::catalogContent, Sub::lossInDestination(i % 2 ? "odd" : "even"), objects[i]);
      if (i % 3 == 0) into.addIssue(Category::catalogStructure, Sub::missingFile(), objects[i]);
    }
  };
  // Overlaps with the held issues on purpose: the loss "odd" exists on both sides and must become
  // one entry with the own object first, and objects 0 and 2 are items the held side names as
  // well.
  const auto addFewOwn = [&](CatalogCreatorResult& into) {
    into.addIssue(Category::catalogContent, Sub::lossInDestination("odd"), library("Lib"));
    into.addIssue(Category::catalogEdits, Sub::info("line"), objects[0]);
    into.addIssue(Category::catalogEdits, Sub::info("line"), objects[2]);
    into.addIssue(Category::catalogContent, Sub::missingFile(), Proxy::importSession(Clock::time_point{}));
  };
  // More texts and whole objects than the held ones, some of them the same items.
  const auto addManyOwn = [&](CatalogCreatorResult& into) {
    addFewOwn(into);
    // Walks the objects backwards, so the same items are first met in another order than on the
    // held side, and numbers given to them by order of arrival cannot agree by chance.
    for (std::size_t i = 0; i < objects.size(); ++i)
      into.addIssue(Category::catalogStructure, Sub::missingFile(), objects[objects.size() - 1 - i]);
    // Forty different task names add texts the held side does not have, to make this the larger
    // side.
    for (int i = 0; i < 40; ++i)
      into.addIssue(Category::taskError, Sub::taskFailed(),
                    Proxy::taskError("Task " + std::to_string(i), "reason", std::nullopt));
    // One second away from the session added among the few, so two nearly equal sessions have to
    // stay apart.
    into.addIssue(Category::catalogContent, Sub::missingFile(),
                  Proxy::importSession(Clock::time_point{} + std::chrono::seconds(1)));
    // Object 5 is the import session that the held side also contains, so a whole object, not just
    // a name, is shared across the merge.
    into.addIssue(Category::catalogContent, Sub::missingFile(), objects[5]);
  };
  struct Case {
    const char* name;
    bool handedOver;
    bool manyOwn;
  };
  for (const auto& c : {Case{"copied", false, false}, Case{"handed over", true, false},
                        Case{"handed over to a larger result", true, true}}) {
    SCOPED_TRACE(c.name);
    // The two lambdas have different types, so each is wrapped in the same function type to let
    // the conditional choose between them.
    const auto addOwn = c.manyOwn ? std::function<void(CatalogCreatorResult&)>(addManyOwn)
                                  : std::function<void(CatalogCreatorResult&)>(addFewOwn);
    // The reference: own issues first and the held ones after them, all added to one result.
    // Merging must give the same order.
    auto direct = emptyResult();
    addOwn(direct);
    addHeld(direct);
    // Its expected counts are zero and its usage state is off, unlike the merged result's, so
    // counts taken over from it by mistake would show in the description.
    auto held = CatalogCreatorResult(0, 0, 0, 0, 0, 0, CatalogCreatorMLUsageState::Off);
    addHeld(held);
    auto merged = emptyResult();
    addOwn(merged);
    if (c.handedOver) {
      merged.addIssuesOf(std::move(held));
      // Handing over empties the source, which the check reads after the move on purpose.
      EXPECT_EQ(held.issueCategoryCount(), 0U);  // NOLINT(bugprone-use-after-move): left without issues
    } else {
      merged.addIssuesOf(held);
    }
    // Issues added afterwards still find the entries and names they share.
    for (auto* result : {&direct, &merged}) {
      result->addIssue(Category::catalogContent, Sub::lossInDestination("even"), objects[2]);
      result->addIssue(Category::catalogEdits, Sub::info("line"), objects[6]);
    }
    EXPECT_EQ(merged.issueLogCSV(), direct.issueLogCSV());
    EXPECT_EQ(merged.description(), direct.description());
    EXPECT_EQ(merged.issueCategories(), direct.issueCategories());
    // Goes through the categories of the reference; the comparison of the category lists above
    // ensures that the merged result has no others.
    for (const auto category : direct.issueCategories()) {
      EXPECT_EQ(merged.issueTexts(category, true), direct.issueTexts(category, true));
      EXPECT_EQ(merged.issueCounts(category), direct.issueCounts(category));
    }
    // These are the losses and the missing files under one category: "odd" has objects from both
    // sides, "even" began on the held side, and the missing files came from the own side.
    for (const auto& sub : {Sub::lossInDestination("odd"), Sub::lossInDestination("even"), Sub::missingFile()})
      EXPECT_EQ(merged.issueObjects(Category::catalogContent, sub), direct.issueObjects(Category::catalogContent, sub));
    EXPECT_EQ(merged.issueObjects(Category::catalogStructure, Sub::missingFile()),
              direct.issueObjects(Category::catalogStructure, Sub::missingFile()));
  }
}

// The payload fills the sentence in the order given, task first and reason second; swapped
// arguments would still read as a sentence, so the whole text is compared.
TEST(CatalogCreatorError, FormatsItsPayloadInOrder) {
  const auto e = CatalogCreatorError::failedToRunTask("Task A", "reason B");
  EXPECT_EQ(e.localizedDescription(), "The task 'Task A' cannot run: reason B");
  // Code that catches a plain standard exception sees the same text through what().
  EXPECT_EQ(std::string(e.what()), e.localizedDescription());
  EXPECT_EQ(CatalogCreatorError::cancelled().localizedDescription(), "The export was cancelled");
}

}  // namespace
}  // namespace tremoline::kit
