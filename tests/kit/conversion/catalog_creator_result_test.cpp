// The conversion result: counts, issues, texts and the byte form of the issue log.

#include "kit/conversion/catalog_creator_result.h"

#include <gtest/gtest.h>

#include "kit/conversion/coordinator_task.h"
#include "support/kit/engine/engine_fixtures.h"

namespace tremoline::kit {
namespace {

using Category = CatalogCreatorIssueCategory;
using Sub = CatalogCreatorIssueSubCategory;
using Proxy = CatalogObjectProxy;
using Clock = CatalogCreatorResult::Clock;

Proxy library(const std::string& name) { return Proxy::named(Proxy::Case::library, name); }

CatalogCreatorResult emptyResult() { return CatalogCreatorResult(10, 4, 0, 0, 2, 1, CatalogCreatorMLUsageState::On); }

TEST(CatalogCreatorResult, TaskResultsAddIncrementsAndFailuresBecomeIssues) {
  auto result = emptyResult();
  result.addTaskResult(BasicTaskResult::withCounts(true, 1, 2, 3));
  result.addTaskResult(BasicTaskResult::failedWithAlbumCounts(1, 1, "Albums", "half written"));
  result.addTaskResult(BasicTaskResult::withKeywords(5));
  EXPECT_EQ(result.masterCount(), (CatalogCreatorCount{10, 1}));
  EXPECT_EQ(result.versionCount(), (CatalogCreatorCount{4, 2}));
  EXPECT_EQ(result.previewsCount(), 3);
  EXPECT_EQ(result.albumsCount().actual, 1);
  EXPECT_EQ(result.extraAlbumsCount(), 1);
  EXPECT_EQ(result.keywordCount(), 5);
  EXPECT_EQ(result.issueCount(Category::taskError, Sub::taskFailed()), 1u);

  const auto keyword = BasicTaskResult::withKeywords(7);
  EXPECT_TRUE(keyword.success());
  EXPECT_EQ(keyword.videoVersionIncrement(), 0);
  EXPECT_FALSE(keyword.masterIncrement().has_value());
}

TEST(CatalogCreatorResult, IssuesAreNeverDeduplicated) {
  auto result = emptyResult();
  result.addIssue(Category::catalogContent, Sub::missingFile(), library("L"));
  result.addIssue(Category::catalogContent, Sub::missingFile(), library("L"));
  result.addIssue(Category::catalogContent, Sub::info("a"), library("L"));
  result.addIssue(Category::catalogContent, Sub::info("b"), library("L"));
  EXPECT_EQ(result.issueCounts(Category::catalogContent), (std::pair<size_t, size_t>{3, 4}));
  EXPECT_EQ(result.issueCount(Category::catalogContent, Sub::missingFile()), 2u);
  EXPECT_EQ(result.issueTexts(Category::catalogContent, true).size(), 2u);
  EXPECT_EQ(result.issueCountsByDescription(Category::catalogContent).at("Missing File"), 2u);
  EXPECT_EQ(result.issueCounts(Category::timing), (std::pair<size_t, size_t>{0, 0}));
}

TEST(CatalogCreatorResult, MismatchCountsRespectTheExclusions) {
  auto result = emptyResult();
  result.setActualCount(9, CatalogObjectType::master);
  result.setActualCount(4, CatalogObjectType::version);
  result.setActualCount(2, CatalogObjectType::album);
  result.setActualCount(7, CatalogObjectType::keyword);  // not a counted kind: ignored
  result.addMismatchCountIssues("Lib", std::vector<CatalogObjectType>{CatalogObjectType::face});
  const auto counts = result.issueCountsByDescription(Category::catalogContent);
  ASSERT_EQ(counts.size(), 1u);
  EXPECT_EQ(counts.begin()->first, "Mismatch: master - expected:10 - actual:9");
  EXPECT_EQ(result.keywordCount(), 0);
}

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
    const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(c.seconds));
    EXPECT_EQ(CatalogCreatorResult::elapsedTimeText(start, end), c.text) << c.seconds;
  }
}

TEST(CatalogCreatorResult, IssueTextsSortOnlyTheSortableLists) {
  auto result = emptyResult();
  for (const char* name : {"Zeta", "Alpha"}) {
    result.addIssue(Category::catalogStructure, Sub::missingConceptInDestination(name), library("L"));
    result.addIssue(Category::catalogStructure, Sub::info(name), library("L"));
  }
  const auto texts = result.issueTexts(Category::catalogStructure, true);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "Concepts missing in the destination:\n\xE2\x80\xA2 Alpha\n\xE2\x80\xA2 Zeta");
  EXPECT_EQ(texts[1], "Information:\n\xE2\x80\xA2 Zeta\n\xE2\x80\xA2 Alpha");
}

TEST(CatalogCreatorResult, DescriptionSummarisesCountsAndCategories) {
  auto result = emptyResult();
  EXPECT_EQ(result.description(),
            "[Cancelled]: no\n[Masters]: 0 out of 10\n[Versions]: 0 out of 4\n[Videos]: 0 out of 0"
            "\n[VideoVersions]: 0 out of 0\n[Albums]: 0 out of 2\n[Faces]: 0 out of 1\n[Keywords]: 0"
            "\n[Stacks]: 0\n[Issues]: 0 categorie(s)\n[]");
  result.addIssue(Category::timing, Sub::message("took \"long\""), library("L"));
  result.addIssue(Category::catalogContent, Sub::missingFile(), library("L"));
  result.addIssue(Category::catalogContent, Sub::missingFile(), library("L"));
  result.setIsCancelled(true);
  const std::string text = result.description();
  EXPECT_EQ(text.rfind("[Cancelled]: yes", 0), 0u);
  EXPECT_NE(text.find("[Issues]: 2 categorie(s)\n[\"Content [2 in 1 subcategories]\", \"Timing [1 in 1 "
                      "subcategories]\"]"),
            std::string::npos)
      << text;
}

TEST(CatalogCreatorResult, IssueLogGolden) {
  auto result = emptyResult();
  result.addIssue(Category::catalogContent, Sub::mismatchCount(CatalogObjectType::master, 10, 9), library("Lib"));
  result.addTaskResult(BasicTaskResult::failure("CopyTask", "disk full", "IMG_1.JPG"));
  result.addTaskResult(BasicTaskResult(false));
  result.addIssue(Category::catalogStructure, Sub::missingConceptInDestination("Stacks"), library("Lib"));
  const Proxy missing = Proxy::fileOnDisk(Proxy::named(Proxy::Case::master, "IMG_2.JPG"), "/p/IMG_2.JPG");
  result.addIssue(Category::catalogContent, Sub::missingFile(), missing);
  result.addIssue(Category::catalogEdits, Sub::info("line1\nline2\tend"), library("Lib"));
  result.addIssue(Category::timing, Sub::message("took 3 seconds"), library("Lib"));

  const std::string lib = library("x").localizedTypeName();
  const std::string master = Proxy::named(Proxy::Case::master, "x").localizedTypeName();
  const std::string fileOnDisk = missing.localizedTypeName();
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
  std::string golden = expected;
  golden.replace(golden.find("Master: 10 expected, 9 converted"),
                 std::string("Master: 10 expected, 9 converted").size(), mismatchTitle);

  EXPECT_EQ(*result.csvData(CatalogCreatorResult::issueLogCategories()), golden);
  // The file itself is the table a spreadsheet reads: comma-separated, quoted where a field needs it,
  // with the object's name and its file.
  testing::TempFolder folder;
  result.writeIssueLog(folder.path().string());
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
  EXPECT_EQ(*result.csvData(std::vector<Category>{Category::taskError, Category::taskError}),
            "Category,Issue Type, Object Type, Catalog Object, Details\n"
            "Error\tFailed task\tCopyTask\tIMG_1.JPG\tdisk full\n"
            "Error\tFailed task\tNot available\tNot available\tAn unkown error was raised when performing 'Not "
            "available'\n"
            "Error\tFailed task\tCopyTask\tIMG_1.JPG\tdisk full\n"
            "Error\tFailed task\tNot available\tNot available\tAn unkown error was raised when performing 'Not "
            "available'\n");
  EXPECT_EQ(*emptyResult().csvData(), "Category,Issue Type, Object Type, Catalog Object, Details\n");
}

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
  result.addTaskResult(BasicTaskResult::failure(
      "FileManagerCopyItemTask", "FileSystem error [Failed to copy a file] for '/p/a, b.jpg': gone", "a, b.jpg"));
  const auto rows = result.issueRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, "a, b.jpg");
  EXPECT_EQ(rows[0].path, "/p/a, b.jpg");
  EXPECT_NE(result.issueLogCSV().find(",\"a, b.jpg\",\"/p/a, b.jpg\"\r\n"), std::string::npos) << result.issueLogCSV();
}

TEST(CatalogCreatorResult, IssueLogIntoAMissingFolderIsAnError) {
  testing::TempFolder folder;
  EXPECT_THROW(emptyResult().writeIssueLog((folder / "absent").string()), std::runtime_error);
}

TEST(CatalogCreatorError, FormatsItsPayloadInOrder) {
  const auto e = CatalogCreatorError::failedToRunTask("Task A", "reason B");
  EXPECT_EQ(e.localizedDescription(), "The task 'Task A' cannot run: reason B");
  EXPECT_EQ(std::string(e.what()), e.localizedDescription());
  EXPECT_EQ(CatalogCreatorError::cancelled().localizedDescription(), "The export was cancelled");
}

}  // namespace
}  // namespace tremoline::kit
