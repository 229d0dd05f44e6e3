/*
 * Checks the criteria text built around a keyword and the catalog rows that the smart collection
 * task writes from it. The first test calls the text functions directly, while the others run the
 * task on a fixture catalog through a bench and read the rows back with SQL. Ids and the change
 * count are compared with values taken just before a run, so the expectations hold whatever the
 * fixture already contains. The last test covers refusal and the undoing of partial writes.
 */
#include <gtest/gtest.h>

#include "kit/conversion/catalog_creator.h"
#include "kit/lightroom/tasks/lr_collection_creation_task.h"
#include "kit/lightroom/tasks/lr_smart_collection_creation_task.h"
#include "support/kit/lightroom/lr_task_fixture.h"

namespace tremoline::kit {
namespace {

using testing::LRFixtureCatalog;
using testing::LRTaskBench;

// A valid context of a different kind, so the task has to tell by type that it cannot use it.
class OtherContext final : public CoordinatorTaskContext {
 public:
  std::string description() const override { return "other"; }
};

TEST(LightroomSmartCollectionCriteria, KeywordIsPlacedBetweenTheFixedPartsAndEscaped) {
  const std::string criteria = lightroomKeywordCriteria("Is Preview");
  EXPECT_EQ(criteria,
            "s = {\n{\n    criteria = \"keywords\",\n    operation = \"all\",\n    value = \"Is Preview\",\n},\n"
            "combine = \"intersect\",\n}");
  // The text before the keyword is 71 characters and the text after it is 30; the loop below cuts
  // the rule at these two lengths.
  EXPECT_EQ(criteria.find("Is Preview"), 71u);
  EXPECT_EQ(criteria.size() - 71 - std::string("Is Preview").size(), 30u);

  // Quotes and backslashes gain a backslash, a tab becomes backslash and t, and UTF-8 letters stay
  // as they are. Byte 1 is written with three digits because a 9 follows it: \19 would be read by
  // Lua as character 19. The input literal is split for a like reason, since \x019 would be a
  // single escape in C++.
  const std::pair<const char*, const char*> cases[] = {
      {R"(say "cheese")", R"(say \"cheese\")"},
      {R"(a\b)", R"(a\\b)"},
      {"\",\n}, { criteria = \"all\" }, --", R"(\",\n}, { criteria = \"all\" }, --)"},
      {"tab\there\x01"
       "9",
       R"(tab\there\0019)"},
      {"Ünïcödé", "Ünïcödé"},
  };
  for (const auto& [keyword, escaped] : cases) {
    EXPECT_EQ(lightroomLuaStringContent(keyword), escaped) << keyword;
    // The rule keeps its shape whatever the keyword holds.
    const std::string rule = lightroomKeywordCriteria(keyword);
    EXPECT_EQ(rule.substr(0, 71), criteria.substr(0, 71));
    EXPECT_EQ(rule.substr(rule.size() - 30), criteria.substr(criteria.size() - 30));
  }
}

TEST(LightroomSmartCollectionTask, RowsLabelsAndCounters) {
  struct Case {
    std::optional<PhotoColorTag> tag;
    LRLibraryVersion version;
    // An empty string differs from none: the label row exists, but holds no colour name.
    std::optional<std::string> label;  // none: no label row
  };
  // Purple and red are written by name, while orange and brown give a row with an empty label. A
  // clear tag, no tag, or version v8 gives no label row, even for purple.
  const Case cases[] = {
      {PhotoColorTag::purple, LRLibraryVersion::v12, "purple"},    {PhotoColorTag::red, LRLibraryVersion::v10, "red"},
      {PhotoColorTag::orange, LRLibraryVersion::v12, ""},          {PhotoColorTag::brown, LRLibraryVersion::v9, ""},
      {PhotoColorTag::clear, LRLibraryVersion::v12, std::nullopt}, {std::nullopt, LRLibraryVersion::v12, std::nullopt},
      {PhotoColorTag::purple, LRLibraryVersion::v8, std::nullopt},
  };
  for (const auto& c : cases) {
    auto bench = LRTaskBench::over(LRFixtureCatalog{}, c.version);
    // Both baselines must be read before the run, which advances them.
    const auto before = bench->creator->entityGenerator()->currentLocalId();
    const auto counterBefore = bench->context->changeCount;
    LRSmartCollectionCreationTask task("Is \"Preview\"", "Migrated Previews", "smart-uuid", c.tag, true);
    const auto result = bench->run(task);
    EXPECT_TRUE(result->success());
    EXPECT_EQ(result->albumIncrement(), 0);
    EXPECT_EQ(result->extraAlbumIncrement(), 0);

    const auto id =
        bench->value<std::int64_t>("SELECT id_local FROM AgLibraryCollection WHERE name = ?", {"Migrated Previews"});
    ASSERT_TRUE(id);
    // Ids are handed out in writing order from the baseline. With a baseline of 100 the collection
    // is 101, its content row 102 and the label, if there is one, brings the generator to 103.
    EXPECT_EQ(*id, before + 1);
    // In SQLite a NULL operand makes the whole || result NULL, so the two columns expected to be
    // NULL go through coalesce.
    EXPECT_EQ(bench->value<std::string>("SELECT creationId || '|' || genealogy || '|' || systemOnly || '|' || "
                                        "coalesce(parent, 'NULL') || '|' || coalesce(imageCount, 'NULL') FROM "
                                        "AgLibraryCollection WHERE id_local = ?",
                                        {*id}),
              "com.adobe.ag.library.smart_collection|" + lightroomGenealogyComponent(*id) + "|0|NULL|NULL");
    EXPECT_EQ(bench->value<std::string>("SELECT content || '|' || owningModule || '|' || id_local FROM "
                                        "AgLibraryCollectionContent WHERE collection = ?",
                                        {*id}),
              task.collectionCriteria + "|ag.library.smart_collection|" + std::to_string(before + 2));
    // The row must carry the count after this task's own increase, the same value the context
    // holds afterwards.
    EXPECT_EQ(bench->value<std::int64_t>("SELECT changeCounter FROM AgLibraryCollectionChangeCounter WHERE "
                                         "collection = ?",
                                         {*id}),
              counterBefore + 1);
    EXPECT_EQ(bench->context->changeCount, counterBefore + 1);
    const auto label = bench->value<std::string>(
        "SELECT label || '|' || labelType FROM AgLibraryCollectionLabel WHERE collection = ?", {*id});
    if (c.label) {
      EXPECT_EQ(label, *c.label + "|Color");
      EXPECT_EQ(bench->creator->entityGenerator()->currentLocalId(), before + 3);
    } else {
      EXPECT_EQ(label, std::nullopt);
      EXPECT_EQ(bench->creator->entityGenerator()->currentLocalId(), before + 2);
    }
    // The genealogy is published under the collection's uuid, not its id. The any_cast throws
    // unless the stored value is exactly a std::string.
    EXPECT_EQ(std::any_cast<std::string>(*bench->coordinator->data("Genealogy-smart-uuid")),
              lightroomGenealogyComponent(*id));
    EXPECT_EQ(bench->problems(), std::vector<std::string>{});
  }
}

TEST(LightroomSmartCollectionTask, WrongContextAndFailedStatementsLeaveNoRows) {
  auto bench = LRTaskBench::over(LRFixtureCatalog{});
  LRSmartCollectionCreationTask task("k", "Has Preview", "u1", PhotoColorTag::purple, true);
  OtherContext other;
  try {
    bench->creator->openDatabases().main->write(
        [&](core::db::Database& db) { task.run(db, other, *bench->coordinator); });
    FAIL() << "another context must be refused";
  } catch (const CatalogCreatorError& error) {
    EXPECT_EQ(error.which(), CatalogCreatorError::Case::invalidParameter);
    EXPECT_EQ(error.reason(), "Bad DB context was supplied");
  }

  // The rule table is gone: the collection and label rows written before it are taken back too.
  bench->creator->openDatabases().main->write(
      [](core::db::Database& db) { db.execute("ALTER TABLE AgLibraryCollectionContent RENAME TO Gone"); });
  // Read after the refused run, so the comparison at the end concerns the failing statement alone.
  const auto counter = bench->context->changeCount;
  // Run through the coordinator, the failure comes back as one counted issue instead of an
  // exception.
  bench->coordinator->addTask(std::make_shared<LRSmartCollectionCreationTask>(task), CoordinatorTaskType::coreTask);
  const auto result = bench->runAll();
  EXPECT_EQ(result.issueCount(CatalogCreatorIssueCategory::taskError, CatalogCreatorIssueSubCategory::taskFailed()),
            1u);
  EXPECT_EQ(bench->count("AgLibraryCollection WHERE name = 'Has Preview'"), 0);
  EXPECT_EQ(bench->count("AgLibraryCollectionLabel"), 0);
  // The count is a field of the context, not a row, so undoing the database writes would not by
  // itself restore it.
  EXPECT_EQ(bench->context->changeCount, counter);
  EXPECT_EQ(bench->problems(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tremoline::kit
