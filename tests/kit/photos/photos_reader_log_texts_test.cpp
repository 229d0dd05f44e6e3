// The Photos reader's own log and error texts for a library that loads and for libraries with one
// part broken: every failing step names the library and goes on (or stops) as it should.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/db/database.h"
#include "kit/metadata/metadata_types.h"
#include "kit/model/catalog_errors.h"
#include "kit/photos/new_apple_photos_catalog_helper.h"
#include "kit/photos/photos_definitions.h"
#include "kit/support/kit_error.h"
#include "support/kit/captured_kit_log.h"
#include "support/kit/photos/photos_library_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

using platform::LogLevel;

// One expected entry of the captured log. The text may stop mid-sentence, as "- Done (" does, so
// that the part that varies from one library to another stays out of the expectation.
struct Line {
  LogLevel level;
  std::string text;
  /// A severe line that only names the read that broke: the step's own line reaches the report.
  bool reported = true;
};

// One library state and what loading it must give. Each case gets a library built anew, so a break
// may drop or rename tables without restoring them.
struct Case {
  const char* name;
  /// Breaks the library's database before the load.
  std::function<void(core::db::Database&)> breakLibrary;
  // Compared with whether the caught error's text is empty, so a case fails both when a load stops
  // unexpectedly and when a broken library loads after all.
  bool loads;
  // Looked up one by one: neither their order nor further lines in the log are checked, so a case
  // lists just the lines that matter to it.
  std::vector<Line> lines;
  /// A part of the load error's text; empty when the load succeeds.
  std::string errorText;
};

TEST(PhotosReaderLogTexts, EachStepLogsItsProgressAndItsFailure) {
  const std::vector<Case> cases = {
      {"a sound library",
       [](core::db::Database&) {},
       true,
       {{LogLevel::debug, "Starting to preload the Apple Photos catalog..."},
        {LogLevel::debug, "- loading the catalog Plist - Done"},
        {LogLevel::debug, "- loading the catalog PKs - Done"},
        {LogLevel::debug, "- loading the referenced Ids - Done"},
        {LogLevel::debug, "- loading the raw+jpg data done"},
        {LogLevel::debug, "- loading the import sessions Ids - Done"},
        {LogLevel::debug, "- loading the album root folders - Done"},
        {LogLevel::debug, "- loading the catalog volumes - Done ("},
        {LogLevel::debug, "- loading the keywords - Done ("},
        {LogLevel::debug, "- loading the detected faces - Done ("},
        {LogLevel::debug, "- loading the assets Ids"},
        {LogLevel::debug, "- loading the assets Ids - Done"},
        {LogLevel::debug, "- loading the albums Ids - Done"}},
       ""},
      {"unreadable album rows",
       [](core::db::Database& db) {
         // Only the album rows fail to read: the folders, sessions and the root node still do.
         std::string columns;
         // The column names come from the table itself, so the view built below offers the same
         // columns. This has to run before the rename, while the name still belongs to the table.
         db.forEachRow("PRAGMA table_info(ZGENERICALBUM)", {}, [&](const core::db::Row& row) {
           const auto name = row.require<std::string>("name");
           // The view computes its own Z_PK, so the copied list must leave it out. Columns Z_PK,
           // Z_ENT and ZKIND give ", Z_ENT, ZKIND", whose leading comma lets it follow "AS Z_PK"
           // directly.
           if (name == "Z_PK") return;
           columns += ", " + name;
         });
         // Frees the name for the view while the rows stay available to it under the new one.
         db.execute("ALTER TABLE ZGENERICALBUM RENAME TO ZGENERICALBUM_OLD");
         // The smallest 64-bit integer has no positive counterpart, so SQLite's abs() raises an
         // overflow error. CASE evaluates just the branch it takes: rows with ZKIND 2 fail once
         // their Z_PK is read, the others return their real key.
         db.execute(
             "CREATE VIEW ZGENERICALBUM AS SELECT CASE WHEN ZKIND = 2 THEN abs(-9223372036854775807 - 1) "
             "ELSE Z_PK END AS Z_PK" +
             columns + " FROM ZGENERICALBUM_OLD");
       },
       true,
       {{LogLevel::debug, "- loading the albums Ids"},
        {LogLevel::severe, "Unable to load the album cache for the Apple Photos catalog 'Sample' : ", false},
        {LogLevel::severe, "Unable to determine the albums for the Apple Photos catalog 'Sample' : "}},
       ""},
      {"no Core Data metadata",
       [](core::db::Database& db) { db.execute("DELETE FROM Z_METADATA"); },
       false,
       {{LogLevel::severe, "Cannot reliably determine the version of the catalog"},
        {LogLevel::severe, "Cannot reliably determine the version of the catalog for the Apple Photos catalog '"}},
       "The version of the catalog could not be determined"},
      {"no entity numbers",
       [](core::db::Database& db) { db.execute("DROP TABLE Z_PRIMARYKEY"); },
       false,
       {{LogLevel::severe, "Unable to load the PK for the Apple Photos catalog. Aborting. Error was : "}},
       "The catalog database could not be accessed as expected when loading the catalog primary keys."},
      {"keywords without titles",
       [](core::db::Database& db) {
         db.execute("ALTER TABLE ZKEYWORD RENAME TO ZKEYWORD_OLD");
         // The table exists but has no title column, so a query that names one fails when it is
         // prepared. The faces line expected below shows that the load goes on to the next step.
         db.execute("CREATE TABLE ZKEYWORD (Z_PK INTEGER PRIMARY KEY)");
       },
       true,
       {{LogLevel::debug, "- loading the keywords"},
        {LogLevel::severe, "Unable to load the keywords cache for the Apple Photos catalog '"},
        {LogLevel::debug, "- loading the detected faces - Done ("}},
       ""},
      {"unreadable volumes",
       [](core::db::Database& db) {
         // A view cannot take the name of an existing table, so the table goes first.
         db.execute("DROP TABLE ZFILESYSTEMVOLUME");
         // Reading the view fails: abs() of the smallest integer overflows.
         db.execute("CREATE VIEW ZFILESYSTEMVOLUME AS SELECT abs(-9223372036854775807 - 1) AS Z_PK");
       },
       true,
       {{LogLevel::severe, "Error while retrieving the Volumes of the Apple Photos catalog '"}},
       ""},
      {"unreadable people",
       [](core::db::Database& db) {
         db.execute("DROP TABLE ZPERSON");
         // A SELECT without FROM gives one row, so there is a Z_PK to evaluate and the overflow
         // does occur; an empty view would read without an error.
         db.execute("CREATE VIEW ZPERSON AS SELECT abs(-9223372036854775807 - 1) AS Z_PK");
       },
       true,
       {{LogLevel::severe, "Unable to lookup faces '"}},
       ""},
      {"faces without centres",
       [](core::db::Database& db) {
         db.execute("DROP TABLE ZDETECTEDFACE");
         // The uuid and the links to asset and person remain, so what fails is a query for a
         // column left out here. The table is empty: the failure comes from its shape, not from a
         // row.
         db.execute(
             "CREATE TABLE ZDETECTEDFACE (Z_PK INTEGER PRIMARY KEY, ZUUID TEXT, ZASSETFORFACE INTEGER, "
             "ZPERSONFORFACE INTEGER)");
       },
       true,
       {{LogLevel::severe, "Unable to lookup face detections in '"}},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tests::TemporaryFolder folder;
    // The name "Sample" reappears in the expected album texts. The last argument leaves out the
    // write-ahead log.
    const auto sample =
        testing::buildPhotosSampleLibrary(folder.path(), testing::currentPhotosGenerations().back(), "Sample", false);
    {
      // The inner block closes this connection before the reader opens the library, so the load
      // sees the finished change.
      core::db::Database db(sample.database.string());
      c.breakLibrary(db);
    }
    ::tremoline::testing::CapturedKitLog log;
    // Made after the capture begins, so that lines logged from its creation on are recorded. A
    // reader for each case also keeps the reading issues of one case out of the next.
    auto reader = NewApplePhotosCatalogHelper::make(sample.package.string(), CatalogHelperConfiguration{});
    std::string error;
    try {
      reader->load(CatalogLoadingHint::standard);
    } catch (const std::exception& thrown) {
      error = localizedDescriptionOf(thrown);
    }
    EXPECT_EQ(error.empty(), c.loads) << error;
    if (!c.errorText.empty()) {
      EXPECT_NE(error.find(c.errorText), std::string::npos) << error;
    }
    for (const auto& line : c.lines) EXPECT_TRUE(log.has(line.level, line.text)) << line.text << "\n" << log.all();
    // A list the load went on without reaches the run's report too.
    for (const auto& line : c.lines) {
      // Debug lines are no losses, and a load that stops tells its failure through the thrown
      // error instead. Of the three lines for unreadable album rows, the first is skipped as debug
      // and the second by its flag; the third must be found within an issue's message.
      if (line.level != LogLevel::severe || !c.loads || !line.reported) continue;
      bool reported = false;
      for (const auto& issue : reader->readingIssues())
        reported = reported || issue.message.find(line.text) != std::string::npos;
      EXPECT_TRUE(reported) << line.text;
    }
  }
}

TEST(PhotosReaderLogTexts, ChangeCountsAreLoggedOneByOne) {
  tests::TemporaryFolder folder;
  const auto sample = testing::buildPhotosSampleLibrary(folder.path(), testing::currentPhotosGenerations().back());
  auto reader = NewApplePhotosCatalogHelper::make(sample.package.string(), CatalogHelperConfiguration{});
  reader->load(CatalogLoadingHint::standard);
  ::tremoline::testing::CapturedKitLog log;
  // The capture starts after the load, so the lines must come from this call. The date is
  // 2023-07-15 05:46:40 UTC; the answer itself is not checked, just the log.
  reader->needsSync(metaDateFromUnixSeconds(1689400000.0), nullptr);
  for (const char* text :
       {"Checking the changes in Apple Photos database for date ", " > Events on masters: ",
        " > Events on image adjustments: ", " > Events on albums and folders: ", " > Events on asset keywords: "})
    EXPECT_TRUE(log.has(LogLevel::debug, text)) << text << "\n" << log.all();
}

// A person's texts: the description names the record, the debug description only the person.
TEST(PhotosReaderLogTexts, PeopleDescribeThemselves) {
  const struct {
    // Without a value the texts say "Unset", while the short name still appears.
    std::optional<std::string> fullName;
    const char* description;
    const char* debugDescription;
  } cases[] = {
      {"Anna Berg", "New Apple Photos Face: uuid=P-1 name=Anna full name=Anna Berg email=Unset",
       "New Apple Photos Face: name=Anna full name=Anna Berg email=Unset"},
      {std::nullopt, "New Apple Photos Face: uuid=P-1 name=Anna full name=Unset email=Unset",
       "New Apple Photos Face: name=Anna full name=Unset email=Unset"},
  };
  for (const auto& c : cases) {
    // The row id 7 shows in neither text, and no email is passed, so both cases expect
    // "email=Unset". The two descriptions differ by "uuid=P-1" alone.
    const NewApplePhotosFaceDefinition person(7, "P-1", "Anna", c.fullName);
    EXPECT_EQ(person.description(), c.description);
    EXPECT_EQ(person.debugDescription(), c.debugDescription);
  }
}

}  // namespace
}  // namespace tremoline::kit
