/*
 * Checks how the stack task chooses between a folder stack and a collection stack, and which rows
 * each choice leaves. Stacks whose versions share one known root folder become folder stacks; the
 * mixed, unknown and empty ones tested here go to a shared Complex Stacks collection. A helper
 * bench registers that collection first, runs one task per call and writes the collection's own
 * row at the end. Image rows have to be written before a stack is run, because the task links to
 * them and leaves out a version that has none.
 */
#include <gtest/gtest.h>

#include "kit/lightroom/lightroom_definitions.h"
#include "kit/lightroom/tasks/lr_collection_creation_task.h"
#include "kit/lightroom/tasks/lr_stack_creation_task.h"
#include "support/kit/lightroom/lr_task_fixture.h"

namespace tremoline::kit {
namespace {

using testing::LRFixtureCatalog;
using testing::LRFixtureStack;
using testing::LRTaskBench;

// Masters M1..M3 under /Photos, M4 under /Other, M5 nowhere; one version V<n> each.
LRFixtureCatalog stackCatalog() {
  LRFixtureCatalog catalog;
  catalog.rootFolders = {"/Photos", "/Other"};
  const std::pair<const char*, const char*> masters[] = {{"M1", "/Photos/a.jpg"},
                                                         {"M2", "/Photos/b.jpg"},
                                                         {"M3", "/Photos/2020/c.jpg"},
                                                         {"M4", "/Other/d.jpg"},
                                                         {"M5", "/Elsewhere/e.jpg"}};
  for (const auto& [uuid, path] : masters) {
    catalog.masters.push_back({uuid, std::string(path), std::nullopt});
    // Skipping the first letter of the master's uuid gives the version's number, so M3 gets V3.
    catalog.versions.push_back({"V" + std::string(uuid + 1), uuid, true, std::nullopt});
  }
  return catalog;
}

// Holds one catalog with the Complex Stacks album registered, plus the image ids a test notes down
// by version uuid. The bench is a default member initializer, so it exists before the constructor
// body uses its generator and coordinator.
struct StackBench {
  std::unique_ptr<LRTaskBench> bench = LRTaskBench::over(stackCatalog());
  std::shared_ptr<LightroomAlbumDefinition> complex;
  std::map<std::string, std::int64_t> images;

  StackBench() {
    complex = std::make_shared<LightroomAlbumDefinition>("__Collections__:__ComplexStacks__", "Complex Stacks");
    // The entity is set before any stack runs, since its id_local is what collection stacks store
    // as their collection.
    complex->entity =
        bench->creator->entityGenerator()->makeEntity("__ComplexStacks__", std::string("__Collections__"));
    bench->coordinator->registerAlbum(complex);
  }
  std::unique_ptr<TaskResult> run(const std::string& uuid, std::vector<std::string> versions, bool expanded,
                                  GenericEntity* made = nullptr) {
    // Each call makes a new entity, so several stacks can live in one catalog. It is handed out
    // before the task runs, which lets a test look up rows by id even when the result is a
    // failure.
    const auto entity = bench->creator->entityGenerator()->makeEntity("Stack" + uuid);
    if (made) *made = entity;
    LRStackCreationTask task(entity, std::make_shared<LRFixtureStack>(uuid, std::move(versions), expanded),
                             complex->uuid());
    return bench->run(task);
  }
  // The complex-stacks collection row, written after the stacks as the export does.
  std::vector<std::string> problems() {
    // Tests that put stacks into this collection call this instead of the bench's own check, so
    // that the row their stacks refer to exists when the catalog is checked.
    LRCollectionCreationTask collection(complex->uuid(), complex->entity, complex->name(), std::nullopt, std::nullopt,
                                        LRCollectionType::Collection, std::nullopt, true);
    bench->run(collection);
    return bench->problems();
  }
  // Gives image@position/collapsed for each row, joined by commas in position order, such as
  // 7@1/1,5@2/1. The inner query does the sorting. With no rows group_concat yields NULL, which
  // becomes an empty string.
  std::string images_of(const std::string& table, std::int64_t stack) {
    return bench
        ->value<std::string>("SELECT group_concat(image || '@' || position || '/' || collapsed) FROM (SELECT * FROM " +
                                 table + " WHERE stack = ? ORDER BY position)",
                             {stack})
        .value_or("");
  }
};

// V3 lies in the subfolder /Photos/2020 but has the same root as the others, so the stack still
// counts as one folder's.
TEST(LightroomStackTask, OneKnownRootFolderMakesAFolderStack) {
  StackBench s;
  for (const char* v : {"V1", "V2", "V3"}) s.images[v] = s.bench->writeImage(v);
  GenericEntity entity;
  const auto result = s.run("S1", {"V2", "V1", "V3"}, false, &entity);
  EXPECT_TRUE(result->success());
  EXPECT_EQ(result->stackIncrement(), 1);
  // The task name is filled in on success too; the empty reason is what shows that nothing failed.
  EXPECT_EQ(result->failedTaskName(), "LRStackCreationTask");
  EXPECT_EQ(result->failureReason(), "");
  // Not expanded is stored as collapsed 1. The text column must be an empty string: a NULL there
  // would turn the whole concatenation into NULL.
  EXPECT_EQ(s.bench->value<std::string>("SELECT id_global || '|' || collapsed || '|' || text FROM "
                                        "AgLibraryFolderStack WHERE id_local = ?",
                                        {entity.id_local}),
            entity.uuid + "|1|");
  // The images were written as V1, V2, V3 but the stack lists V2 first, so the positions must
  // follow the stack's list and not the image ids.
  EXPECT_EQ(s.images_of("AgLibraryFolderStackImage", entity.id_local), std::to_string(s.images["V2"]) + "@1/1," +
                                                                           std::to_string(s.images["V1"]) + "@2/1," +
                                                                           std::to_string(s.images["V3"]) + "@3/1");
  // One data row, kept by the catalog's own triggers and the task together.
  EXPECT_EQ(s.bench->value<std::string>(
                "SELECT count(*) || '|' || max(stackCount) || '|' || max(stackParent) FROM AgLibraryFolderStackData "
                "WHERE stack = ?",
                {entity.id_local}),
            "1|3|" + std::to_string(s.images["V2"]));
  EXPECT_EQ(s.bench->count("AgLibraryCollectionStack"), 0);
  // A folder stack adds none of its versions to the Complex Stacks album.
  EXPECT_TRUE(s.complex->versionsUuids().empty());
  EXPECT_EQ(s.bench->problems(), std::vector<std::string>{});
}

TEST(LightroomStackTask, MixedOrUnknownRootsMakeACollectionStackInTheComplexStacksCollection) {
  StackBench s;
  for (const char* v : {"V1", "V2", "V4", "V5"}) s.images[v] = s.bench->writeImage(v);
  // A second root folder, a master under no root, and a version the reader does not know.
  for (const auto& versions : std::vector<std::vector<std::string>>{{"V1", "V4"}, {"V1", "V5"}, {"V1", "missing"}}) {
    GenericEntity entity;
    s.run("S-" + versions[1], versions, true, &entity);
    EXPECT_EQ(s.bench->count("AgLibraryCollectionStack WHERE id_local = " + std::to_string(entity.id_local)), 1)
        << versions[1];
    EXPECT_EQ(s.bench->count("AgLibraryFolderStack WHERE id_local = " + std::to_string(entity.id_local)), 0);
  }
  // The three stacks add up to a set, so V1 appears once although it is in each of them. The
  // version named missing is not added.
  EXPECT_EQ(s.complex->versionsUuids(), (std::set<std::string>{"V1", "V4", "V5"}));
  // Expanded is stored as collapsed 0, and all three stacks must point at the one shared
  // collection.
  EXPECT_EQ(s.bench->count("AgLibraryCollectionStack WHERE collapsed = 0 AND collection = " +
                           std::to_string(s.complex->entity->id_local)),
            3);
  EXPECT_EQ(s.problems(), std::vector<std::string>{});
}

TEST(LightroomStackTask, MissingVersionsAndImagesLeaveGapsAndAFailedResult) {
  StackBench s;
  // V2 is left out on purpose: the catalog knows the version, but it gets no image row.
  for (const char* v : {"V1", "V3", "V4"}) s.images[v] = s.bench->writeImage(v);
  // Four versions, the second unknown: a collection stack with positions 1, 2, 3.
  GenericEntity entity;
  auto result = s.run("S4", {"V1", "missing", "V3", "V4"}, false, &entity);
  EXPECT_FALSE(result->success());
  // A lost version makes the result a failure, yet the stack is written and counted.
  EXPECT_EQ(result->stackIncrement(), 1);
  EXPECT_EQ(result->failureReason(), "LRStackCreationTask.Collection.Error");
  // The unknown version uses up no position, so V3 moves up to 2 and V4 to 3.
  EXPECT_EQ(s.images_of("AgLibraryCollectionStackImage", entity.id_local),
            std::to_string(s.images["V1"]) + "@1/1," + std::to_string(s.images["V3"]) + "@2/1," +
                std::to_string(s.images["V4"]) + "@3/1");
  EXPECT_EQ(s.bench->value<std::int64_t>("SELECT stackCount FROM AgLibraryCollectionStackData WHERE stack = ?",
                                         {entity.id_local}),
            3);

  // A folder stack whose second version has no image row keeps its position free.
  result = s.run("S5", {"V1", "V2", "V3"}, true, &entity);
  EXPECT_FALSE(result->success());
  EXPECT_EQ(result->failureReason(), "LRStackCreationTask.Folder.Error");
  // Here V2 is a known version that only lacks its image, so position 2 stays reserved for it and
  // V3 keeps 3. The stack is still a folder stack, as the root is judged from the masters.
  EXPECT_EQ(s.images_of("AgLibraryFolderStackImage", entity.id_local),
            std::to_string(s.images["V1"]) + "@1/0," + std::to_string(s.images["V3"]) + "@3/0");

  // An empty stack is a collection stack that succeeds.
  result = s.run("S6", {}, true, &entity);
  // With no versions there is no common root folder, and nothing was lost either.
  EXPECT_TRUE(result->success());
  EXPECT_EQ(s.bench->count("AgLibraryCollectionStack WHERE id_local = " + std::to_string(entity.id_local)), 1);
  EXPECT_EQ(s.problems(), std::vector<std::string>{});
}

TEST(LightroomStackTask, AnUndefinedCollectionOrAFailedStatementWritesNothing) {
  StackBench s;
  s.bench->writeImage("V1");
  const auto entity = s.bench->creator->entityGenerator()->makeEntity("StackX");
  // V1 and V4 have different roots, so the task needs a collection, and this uuid was not
  // registered with the coordinator.
  LRStackCreationTask orphan(entity, std::make_shared<LRFixtureStack>("X", std::vector<std::string>{"V1", "V4"}, true),
                             "no-such-album");
  // A missing album is reported in the result, unlike the SQL error below, which leaves run as an
  // exception.
  EXPECT_FALSE(s.bench->run(orphan)->success());
  EXPECT_EQ(s.bench->count("AgLibraryCollectionStack"), 0);

  s.bench->creator->openDatabases().main->write(
      [](core::db::Database& db) { db.execute("DROP TABLE AgLibraryCollectionStackImage"); });
  // The same entity can be used again because the orphan run left no row with its id.
  LRStackCreationTask broken(entity, std::make_shared<LRFixtureStack>("X", std::vector<std::string>{"V1", "V4"}, true),
                             s.complex->uuid());
  EXPECT_ANY_THROW(s.bench->run(broken));
  EXPECT_EQ(s.bench->count("AgLibraryCollectionStack"), 0);
  EXPECT_EQ(s.bench->count("AgLibraryCollectionStackData"), 0);
  // The album's version set is kept in memory, so it must be unchanged as well as the tables.
  EXPECT_TRUE(s.complex->versionsUuids().empty());
  EXPECT_EQ(s.problems(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tremoline::kit
