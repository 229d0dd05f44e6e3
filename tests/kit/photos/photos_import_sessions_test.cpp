// The import sessions of a current Photos library: read on demand, by identifier, by master and by
// date, with their names and descriptions, and what a library without sessions or with a broken
// session table gives.

#include <gtest/gtest.h>

#include <set>

#include "core/db/database.h"
#include "kit/photos/new_apple_photos_catalog_helper.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "support/kit/photos/photos_library_fixture.h"
#include "support/scoped_time_zone.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// Core Data dates count from 2001-01-01 UTC.
double referenceSeconds(double unixSeconds) { return unixSeconds - 978307200.0; }
// Rounding matters because 1614834367.890 has no exact double: if the nearest one lies a hair low,
// truncation would give .889 and a query by exact instant would miss its session.
Date unixDate(double seconds) {
  return Date(std::chrono::round<std::chrono::milliseconds>(std::chrono::duration<double>(seconds)));
}

// Gathers the kit's severe log lines for as long as it lives. The callback captures this, so the
// destructor takes the logger's destinations away before the vector it writes to is gone. Create
// it before the calls whose lines a test expects.
struct SevereLines {
  SevereLines() : logger(KespCatalogKitModule::logger()) {
    logger->addCallbackDestination(platform::LogLevel::severe,
                                   [this](platform::LogLevel level, const std::string& line) {
                                     if (level == platform::LogLevel::severe) lines.push_back(line);
                                   });
  }
  ~SevereLines() { logger->removeAllDestinations(); }
  bool has(const std::string& text) const {
    for (const auto& line : lines)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  std::shared_ptr<platform::Logger> logger;
  std::vector<std::string> lines;
};

// The result is a set, so order is lost and duplicates collapse; check size() as well where the
// number of objects matters.
std::set<std::string> uuidsOf(const auto& objects) {
  std::set<std::string> uuids;
  for (const auto& object : objects) uuids.insert(object->uuid());
  return uuids;
}

class PhotosImportSessionsTest : public ::testing::Test {
 protected:
  // Builds the library but opens no reader, which leaves each test free to change the database
  // first and call load() afterwards.
  void SetUp() override {
    sample_ =
        testing::buildPhotosSampleLibrary(folder_.path(), testing::currentPhotosGenerations()[2], "Family", false);
  }
  // Core Data numbers its entities per model, so the number is looked up by name instead of being
  // written down. The dereference needs the row to exist, which rules out addSession() once the
  // entity has been deleted.
  std::int64_t sessionEntity() {
    core::db::Database db(sample_.database.string());
    return *db.fetchValue<std::int64_t>("SELECT Z_ENT FROM Z_PRIMARYKEY WHERE Z_NAME = 'ImportSession'");
  }
  // The caller picks a Z_PK that is still free. Without a time, date keeps its default value and
  // the reader reports a session without a date.
  void addSession(std::int64_t pk, const std::string& uuid, std::optional<double> unixSeconds) {
    const auto entity = sessionEntity();
    core::db::Database db(sample_.database.string());
    core::db::DatabaseValue date;
    // Stored on the Core Data scale: 1614834367.890 becomes 636527167.890.
    if (unixSeconds) date = core::db::DatabaseValue(referenceSeconds(*unixSeconds));
    db.execute(
        "INSERT INTO ZGENERICALBUM (Z_PK, Z_ENT, ZKIND, ZTRASHEDSTATE, ZCREATIONDATE, ZUUID) VALUES (?, ?, 1500, 0, "
        "?, ?)",
        {pk, entity, date, uuid});
  }
  // Call this after the database has been prepared. The null check is an EXPECT because a gtest
  // ASSERT cannot be used in a function that returns a value.
  std::shared_ptr<NewApplePhotosCatalogHelper> load() {
    auto reader = NewApplePhotosCatalogHelper::make(sample_.package.string(), CatalogHelperConfiguration{});
    EXPECT_NE(reader, nullptr);
    reader->load(CatalogLoadingHint::standard);
    return reader;
  }

  // Day queries depend on the local zone, so it is pinned for the whole test; in early March 2021
  // New York is five hours behind UTC.
  tests::ScopedTimeZone zone_{"America/New_York"};
  tests::TemporaryFolder folder_;
  testing::PhotosSampleLibrary sample_;
};

TEST_F(PhotosImportSessionsTest, SessionsByIdentifierDateAndDay) {
  // 2021-03-04 05:06:07.890 UTC, twice; then 23:30 and 08:00 New York time around midnight of the 5th.
  const double instant = 1614834367.890;
  addSession(20, "S-EARLIER", instant);
  // Same instant as S-EARLIER, so the higher Z_PK and the later insertion are what set it apart.
  addSession(21, "S-LATER", instant);
  addSession(22, "S-UNDATED", std::nullopt);
  addSession(23, "S-LATE-EVENING", 1614918600);  // 2021-03-04 23:30 in New York, 04:30 UTC on the 5th
  addSession(24, "S-MORNING", 1614949200);       // 2021-03-05 08:00 in New York
  const auto reader = load();

  const auto all = reader->importSessions();
  // Listing without a date keeps both sessions of the shared instant and the undated one, next to
  // the session the sample brings along.
  EXPECT_EQ(uuidsOf(all), (std::set<std::string>{sample_.importSession, "S-EARLIER", "S-LATER", "S-UNDATED",
                                                 "S-LATE-EVENING", "S-MORNING"}));
  EXPECT_EQ(reader->importSessionsIds(), uuidsOf(all));
  ASSERT_NE(reader->importSession("S-EARLIER"), nullptr);
  ASSERT_NE(reader->importSession("S-LATER"), nullptr);
  EXPECT_EQ(reader->importSession("S-NONE"), nullptr);

  // One instant keeps the later of its sessions.
  const auto atInstant = reader->importSessions(unixDate(instant), false);
  ASSERT_EQ(atInstant.size(), 1u);
  EXPECT_EQ(atInstant[0]->uuid(), "S-LATER");
  // One second off finds nothing: without the day flag the instant has to match.
  EXPECT_TRUE(reader->importSessions(unixDate(instant + 1), false).empty());

  // 00:10 New York time on the 5th: the same UTC day as the late evening, not the same local day.
  const auto query = unixDate(1614921000);
  // The New York day starts at 05:00 UTC on the 5th. The query lies at 05:10 and S-MORNING at
  // 13:00, both inside, while S-LATE-EVENING at 04:30 belongs to the day before.
  EXPECT_EQ(uuidsOf(reader->importSessions(query, true)), std::set<std::string>{"S-MORNING"});

  const struct {
    const char* uuid;
    const char* name;
    const char* description;
  } texts[] = {
      {"S-LATER", "ImportSession 2021-03-04T05:06:07.890Z",
       "Apple Photos Import Session 21: uuid=S-LATER date=Optional(\"2021-03-04T05:06:07.890Z\") "
       "name=ImportSession 2021-03-04T05:06:07.890Z"},
      {"S-UNDATED", "ImportSession ??",
       "Apple Photos Import Session 22: uuid=S-UNDATED date=nil name=ImportSession ??"},
  };
  for (const auto& t : texts) {
    // The cast gives null both for an unknown session and for one of another class, so the
    // assertion below covers the two.
    const auto session = std::dynamic_pointer_cast<const NewApplePhotosImportDefinition>(reader->importSession(t.uuid));
    ASSERT_NE(session, nullptr) << t.uuid;
    EXPECT_EQ(session->name(), t.name);
    EXPECT_EQ(session->description(), t.description);
  }
  EXPECT_FALSE(reader->importSession("S-UNDATED")->importDate());
  // A session without masters has none.
  EXPECT_TRUE(reader->masters(*reader->importSession("S-MORNING")).empty());
}

TEST_F(PhotosImportSessionsTest, AMasterFindsItsSessionOnlyOnceTheMastersAreRead) {
  {
    core::db::Database db(sample_.database.string());
    // The edited photo names a session row that does not exist.
    db.execute("UPDATE ZASSET SET ZIMPORTSESSION = 999 WHERE ZUUID = ?", {sample_.edited});
  }
  const auto reader = load();
  EXPECT_EQ(reader->importSessionForMasterId(sample_.sunset), nullptr) << "the masters are not read yet";
  // This call is what links masters to sessions; the lookup above returns null instead of reading
  // them itself.
  reader->masters(nullptr);
  const auto session = reader->importSessionForMasterId(sample_.sunset);
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->uuid(), sample_.importSession);
  // The dangling 999 is treated like no session at all: the lookup gives null and the master is
  // listed among those without one.
  EXPECT_EQ(reader->importSessionForMasterId(sample_.edited), nullptr);
  EXPECT_EQ(uuidsOf(reader->mastersWithoutImportSession()), std::set<std::string>{sample_.edited});
  EXPECT_EQ(uuidsOf(reader->masters(*session)).count(sample_.edited), 0u);
}

TEST_F(PhotosImportSessionsTest, ALibraryWithoutTheSessionEntityHasNoSessions) {
  {
    core::db::Database db(sample_.database.string());
    // Removes just the entity's entry, not the session rows. Without the entity number the reader
    // cannot tell them from other ZGENERICALBUM rows.
    db.execute("DELETE FROM Z_PRIMARYKEY WHERE Z_NAME = 'ImportSession'");
  }
  const auto reader = load();
  EXPECT_TRUE(reader->importSessions().empty());
  EXPECT_TRUE(reader->importSessionsIds().empty());
  EXPECT_EQ(reader->importSession(sample_.importSession), nullptr);
  // The two arguments may be evaluated in either order, so the count has to hold whether or not
  // the masters were read before.
  EXPECT_EQ(reader->mastersWithoutImportSession().size(), reader->masters(nullptr).size());
}

TEST_F(PhotosImportSessionsTest, AnUnreadableSessionTableIsLoggedAndGivesNothing) {
  {
    core::db::Database db(sample_.database.string());
    // Queries that name this column now fail, while the table and its other columns stay usable.
    db.execute("ALTER TABLE ZGENERICALBUM DROP COLUMN ZIMPORTSESSIONID");
  }
  // Set up ahead of load() so that lines logged while loading are caught too.
  SevereLines log;
  const auto reader = load();
  EXPECT_FALSE(reader->masters(nullptr).empty()) << "the library still reads";
  EXPECT_TRUE(reader->importSessionsIds().empty());
  // The expected text stops at the colon because the cause that follows comes from the error
  // itself. Identifiers and sessions are read separately, and each failure logs its own message.
  EXPECT_TRUE(log.has("Unable to determine the import sessionIds for the Apple Photos catalog 'Family' : "));
  EXPECT_TRUE(reader->importSessions().empty());
  EXPECT_TRUE(log.has("Failed to load the import sessions for Apple Photos catalog 'Family' : "));
  EXPECT_EQ(reader->mastersWithoutImportSession().size(), reader->masters(nullptr).size());
}

}  // namespace
}  // namespace tremoline::kit
