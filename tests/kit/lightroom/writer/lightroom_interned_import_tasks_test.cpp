/*
 * Checks how texts such as city names, lens names and camera serial numbers get ids and rows in
 * the AgInterned tables of a Lightroom catalog, and how import sessions and their photo
 * memberships are written. lightroomInternedValueId returns an id at once but leaves the row to a
 * post task on the coordinator, so those tests query the tables only after runAll. The import
 * session test runs its tasks one at a time through bench->run instead, and first registers the
 * objects that the membership tasks find by key. The search index and table name checks need no
 * catalog.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "core/util/data_utilities.h"
#include "kit/lightroom/tasks/lr_import_session_tasks.h"
#include "kit/lightroom/tasks/lr_interned_value_creation_task.h"
#include "support/kit/lightroom/lr_task_fixture.h"

namespace tremoline::kit {
namespace {

using testing::LRFixtureCatalog;
using testing::LRTaskBench;
using Table = LRInternedValueCreationTask::Table;

// The index is the lowercased words in sorted order, each preceded by a slash and the letter t
// (not a tab), with one more such pair at the end. "New York, NY" splits into new, york and ny,
// which sort to ny, york and then new in front: "/tnew/tny/tyork/t". A text with no words still
// gives "/t/t", as if it held one empty word. Underscores and punctuation separate words, while a
// letter such as ü stays inside its word.
TEST(LightroomSearchIndex, SplitsSortsAndKeepsDuplicates) {
  const std::pair<const char*, const char*> cases[] = {
      {"Canon EOS 5D Mark II", "/t5d/tcanon/teos/tii/tmark/t"},
      {"New York, NY", "/tnew/tny/tyork/t"},
      {"   ", "/t/t"},
      {"", "/t/t"},
      {"a_b_a", "/ta/ta/tb/t"},
      {"\n Zürich (CH) \t", "/tch/tzürich/t"},
      {"x+y=z*[w]{v};u:t#s", "/ts/tt/tu/tv/tw/tx/ty/tz/t"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(lightroomSearchIndex(value), expected) << value;
}

// The lookup matches the whole string and its case, so a known name with text after it gives
// nullopt, not the table it starts with. This matters because a table name has to be put into the
// SQL text itself; it cannot be bound as a parameter.
TEST(LightroomInternedValues, TablesByRawValueOnly) {
  EXPECT_EQ(LRInternedValueCreationTask::rawValue(Table::IptcIsoCountryCode), "AgInternedIptcIsoCountryCode");
  EXPECT_EQ(LRInternedValueCreationTask::tableFromRawValue("AgInternedExifLens"), Table::ExifLens);
  EXPECT_EQ(LRInternedValueCreationTask::tableFromRawValue("AgInternedExifLens; DROP TABLE x"), std::nullopt);
  EXPECT_EQ(LRInternedValueCreationTask::tableFromRawValue("aginternedexiflens"), std::nullopt);
}

// An id belongs to the pair of table and value. The image id is not part of the key: "Paris" as a
// city for image 7 and again for image 8 is one id, while "Paris" as a location gets another.
TEST(LightroomInternedValues, OneRowPerTableAndValueWrittenInThePostPhase) {
  auto bench = LRTaskBench::over(LRFixtureCatalog{});
  auto& generator = *bench->creator->entityGenerator();
  auto& coordinator = *bench->coordinator;
  const auto city = lightroomInternedValueId(coordinator, generator, Table::IptcCity, "Paris", 7);
  const auto again = lightroomInternedValueId(coordinator, generator, Table::IptcCity, "Paris", 8);
  const auto location = lightroomInternedValueId(coordinator, generator, Table::IptcLocation, "Paris", 8);
  const auto code = lightroomInternedValueId(coordinator, generator, Table::IptcIsoCountryCode, "FR", 8);
  EXPECT_EQ(city, again);
  EXPECT_NE(city, location);
  // The values share one post task: a task each cost a commit every fifty values.
  ASSERT_EQ(coordinator.postTasks().size(), 1u);
  // The description shows the first value in full, with the image that drew it first, and counts
  // the rest. Four calls gave three distinct values, so two remain after the city; the repeated
  // city is not counted.
  EXPECT_EQ(coordinator.postTasks()[0]->debugDescription(),
            "LRInternedValueCreationTask ( local_id:" + std::to_string(city) +
                " image_id:7 table:AgInternedIptcCity "
                "value:Paris +2 values");

  const auto result = bench->runAll();
  EXPECT_EQ(result.issueCategoryCount(), 0u);
  EXPECT_EQ(bench->value<std::string>("SELECT value || '|' || searchIndex FROM AgInternedIptcCity WHERE id_local = ?",
                                      {city}),
            "Paris|/tparis/t");
  EXPECT_EQ(bench->value<std::int64_t>("SELECT id_local FROM AgInternedIptcLocation WHERE value = 'Paris'"), location);
  EXPECT_EQ(bench->value<std::int64_t>("SELECT id_local FROM AgInternedIptcIsoCountryCode WHERE value = 'FR'"), code);
  EXPECT_EQ(bench->problems(), std::vector<std::string>{});
}

// One value more than a post task holds forces a second task, which then carries just the last
// value.
TEST(LightroomInternedValues, AFullPostTaskIsFollowedByANewOneAndEveryValueIsWritten) {
  auto bench = LRTaskBench::over(LRFixtureCatalog{});
  auto& generator = *bench->creator->entityGenerator();
  auto& coordinator = *bench->coordinator;
  const std::size_t count = LRInternedValuesCreationTask::kCapacity + 1;
  std::int64_t last = 0;
  for (std::size_t i = 0; i < count; ++i)
    last = lightroomInternedValueId(coordinator, generator, Table::ExifCameraSN, "SN" + std::to_string(i), 1);
  ASSERT_EQ(coordinator.postTasks().size(), 2u);
  // SN0 sits in the first, already full task and must still be found there. Ids are drawn
  // consecutively, so the first one is last - count + 1: with three values ending at id 12 it
  // would be 10.
  EXPECT_EQ(lightroomInternedValueId(coordinator, generator, Table::ExifCameraSN, "SN0", 2), last - count + 1);
  const auto result = bench->runAll();
  EXPECT_EQ(result.issueCategoryCount(), 0u);
  EXPECT_EQ(bench->value<std::int64_t>("SELECT count(*) FROM AgInternedExifCameraSN"),
            static_cast<std::int64_t>(count));
  EXPECT_EQ(bench->value<std::string>("SELECT value FROM AgInternedExifCameraSN WHERE id_local = ?", {last}),
            "SN" + std::to_string(count - 1));
  EXPECT_EQ(bench->problems(), std::vector<std::string>{});
}

// The post tasks write the texts the generator keeps: they must stay as drawn while the tables
// are added (the last first, so the list of tables grows) and their pools grow by many blocks.
TEST(LightroomInternedValues, EveryTableWritesTheTextsDrawnWhileThePoolsGrew) {
  auto bench = LRTaskBench::over(LRFixtureCatalog{});
  auto& generator = *bench->creator->entityGenerator();
  auto& coordinator = *bench->coordinator;
  const Table tables[] = {Table::ExifCameraModel, Table::IptcState, Table::IptcCity, Table::ExifLens,
                          Table::IptcJobIdentifier};
  // The tuples own copies of the texts, so the later comparison does not depend on the storage
  // under test.
  std::vector<std::tuple<Table, std::int64_t, std::string>> drawn;
  for (int round = 0; round < 300; ++round) {
    // The test happens before the decrement, so the body sees 4 down to 0 and the unsigned index
    // is never used after wrapping.
    for (auto at = std::size(tables); at-- > 0;) {
      const auto table = tables[at];
      // The letter differs per table and the round number makes the value unique within it.
      // Lengths vary too: round 0 gives 40 letters and one digit, round 299 gives 45 letters and
      // three digits.
      const std::string value = std::string(40 + round % 7, 'a' + static_cast<char>(at)) + std::to_string(round);
      drawn.emplace_back(table, lightroomInternedValueId(coordinator, generator, table, value, round), value);
    }
  }
  // Drawn again, each value keeps its id and draws nothing more.
  for (const auto& [table, id, value] : drawn)
    EXPECT_EQ(lightroomInternedValueId(coordinator, generator, table, value, 1), id);
  const auto result = bench->runAll();
  EXPECT_EQ(result.issueCategoryCount(), 0u);
  // Exactly 300 rows per table, one for each round, also shows that drawing the values a second
  // time added none.
  for (const auto table : tables)
    EXPECT_EQ(
        bench->value<std::int64_t>("SELECT count(*) FROM " + std::string(LRInternedValueCreationTask::rawValue(table))),
        300);
  for (const auto& [table, id, value] : drawn) {
    EXPECT_EQ(
        bench->value<std::string>(
            "SELECT value FROM " + std::string(LRInternedValueCreationTask::rawValue(table)) + " WHERE id_local = ?",
            {id}),
        value);
  }
  EXPECT_EQ(bench->problems(), std::vector<std::string>{});
}

// The tasks are added directly, because lightroomInternedValueId would not give two values of one
// table the same id. The second insert fails and is counted as one failed task, while the row of
// the first stays.
TEST(LightroomInternedValues, ADuplicateIdFailsAloneInThePostPhase) {
  auto bench = LRTaskBench::over(LRFixtureCatalog{});
  const auto id = bench->creator->entityGenerator()->nextLocalId();
  bench->coordinator->addTask(std::make_shared<LRInternedValueCreationTask>(id, 1, Table::ExifLens, "50mm"),
                              CoordinatorTaskType::postTask);
  bench->coordinator->addTask(std::make_shared<LRInternedValueCreationTask>(id, 1, Table::ExifLens, "85mm"),
                              CoordinatorTaskType::postTask);
  const auto result = bench->runAll();
  EXPECT_EQ(result.issueCount(CatalogCreatorIssueCategory::taskError, CatalogCreatorIssueSubCategory::taskFailed()),
            1u);
  EXPECT_EQ(bench->value<std::string>("SELECT group_concat(value) FROM AgInternedExifLens"), "50mm");
  EXPECT_EQ(bench->problems(), std::vector<std::string>{});
}

TEST(LightroomImportSessions, SessionRowsAndMembershipsWhoseUnknownIdsAreReported) {
  auto bench = LRTaskBench::over(LRFixtureCatalog{});
  auto& generator = *bench->creator->entityGenerator();
  const auto session = generator.nextLocalId();
  const auto date = std::chrono::system_clock::time_point(std::chrono::seconds(1614849630));  // 2021-03-04 09:20:30 UTC
  LRImportSessionCreationTask creation(session, date, "1A2B");
  EXPECT_TRUE(bench->run(creation)->success());
  const auto written =
      bench->value<std::string>("SELECT importDate FROM AgLibraryImport WHERE id_local = ?", {session});
  ASSERT_TRUE(written);
  // The zone may be Z or an offset, so the text does not depend on the machine's time zone;
  // parsing it back must give the same instant. The date is in whole seconds because the text has
  // no fraction.
  EXPECT_TRUE(std::regex_match(*written, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d))"))) << *written;
  EXPECT_EQ(core::DataUtilities::isoDateFormatterWithZone().date(*written), date);
  EXPECT_EQ(bench->value<std::string>("SELECT name FROM AgLibraryImport WHERE id_local = ?", {session}),
            "Aperture Import 1A2B");
  // Counting with the NULL test in the query tells an empty imageCount from a missing row.
  EXPECT_EQ(bench->value<std::int64_t>("SELECT count(*) FROM AgLibraryImport WHERE id_local = ? AND imageCount IS NULL",
                                       {session}),
            1);

  // The membership tasks resolve both keys through the coordinator, so these registrations must
  // come before they run. M2 is registered too, but with a text where an integer id is needed.
  bench->coordinator->registerObject(session, std::string("1A2B"));
  bench->coordinator->registerObject(std::int64_t{4242}, std::string("M1"));
  bench->coordinator->registerObject(std::string("not an id"), std::string("M2"));
  const auto known = generator.nextLocalId();
  const auto unknownSession = generator.nextLocalId();
  const auto textId = generator.nextLocalId();
  // The first task resolves both keys; the second has a known photo but an unregistered session;
  // the third has a known session but a photo whose registered object is not an integer.
  LRImportSessionReferenceTask first(known, "M1", "1A2B");
  LRImportSessionReferenceTask second(unknownSession, "M1", "never-registered");
  LRImportSessionReferenceTask third(textId, "M2", "1A2B");
  EXPECT_TRUE(bench->run(first)->success());
  // Both columns are NOT NULL in the catalog: an unknown id is reported, and no row is written.
  for (auto* task : {&second, &third}) {
    const auto result = bench->run(*task);
    EXPECT_FALSE(result->success());
    EXPECT_EQ(result->failedTaskName(), "LRImportSessionReferenceTask");
  }
  EXPECT_EQ(
      bench->value<std::string>("SELECT image || '|' || import FROM AgLibraryImportImage WHERE id_local = ?", {known}),
      "4242|" + std::to_string(session));
  // A single row after three runs shows that the two failed tasks left nothing behind.
  EXPECT_EQ(bench->count("AgLibraryImportImage"), 1);
  EXPECT_EQ(bench->problems(), std::vector<std::string>{});
  EXPECT_EQ(first.debugDescription(),
            "LRImportSessionReferenceTask (local_id:" + std::to_string(known) + " photo:M1 uuid:1A2B");
}

}  // namespace
}  // namespace tremoline::kit
