// The repairer base: construction only when opened, fixes applied in order, a failed fix skipped
// without leaving its partial changes.

#include "kit/reader/sqlite_catalog_repairer.h"

#include <gtest/gtest.h>

#include "core/db/database.h"
#include "core/db/database_queue.h"
#include "support/kit/engine/engine_fixtures.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// A minimal concrete repairer: the catalog url doubles as the main database url and each fix gets
// a fresh, plain RepairContext, so what the tests observe is the behaviour of the base class.
class TestRepairer final : public SQLiteCatalogRepairer {
 public:
  TestRepairer(std::string url, bool package = false) : SQLiteCatalogRepairer(std::move(url)), package_(package) {}
  CatalogType getCatalogType() const override { return CatalogType::lightroom(); }
  std::shared_ptr<RepairContext> repairContext() override { return std::make_shared<RepairContext>(); }
  std::optional<std::string> mainDatabaseUrl() const override { return catalogUrl(); }
  bool catalogIsAPackage() const override { return package_; }

 private:
  bool package_;
};

class InsertFix final : public CatalogFix {
 public:
  InsertFix(std::string name, bool fails) : name_(std::move(name)), fails_(fails) {}
  std::string description() const override { return "InsertFix " + name_; }
  // The row is inserted before the throw, so a failing fix has a real change to undo. With the
  // throw first, the test could not tell a rollback from a fix that did nothing.
  void apply(core::db::Database& db, const RepairContext&) override {
    db.execute("INSERT INTO items (name) VALUES (?)", {name_});
    if (fails_) throw CatalogRepairError::fixDidFail("abc");
  }

 private:
  std::string name_;
  bool fails_;
};

TEST(SQLiteCatalogRepairer, OnlyOpenedRepairersExist) {
  testing::TempFolder folder;
  testing::writeFile(folder / "garbage.db", "this is not an SQLite database at all, not even close....");
  fs::create_directories(folder / "dir.db");
  // Each way of failing gives an empty result rather than an exception: no url, no file at the
  // path, a folder, and a file whose content is not a database.
  EXPECT_FALSE(SQLiteCatalogRepairer::create<TestRepairer>(std::nullopt));
  EXPECT_FALSE(SQLiteCatalogRepairer::create<TestRepairer>((folder / "missing.db").string()));
  EXPECT_FALSE(SQLiteCatalogRepairer::create<TestRepairer>((folder / "dir.db").string()));
  EXPECT_FALSE(SQLiteCatalogRepairer::create<TestRepairer>((folder / "garbage.db").string()));
  testing::makeTemplateCatalog(folder / "ok.db");
  auto repairer = SQLiteCatalogRepairer::create<TestRepairer>((folder / "ok.db").string());
  ASSERT_TRUE(repairer);
  // The address is kept to show that a second openDatabase call leaves the queue in place instead
  // of replacing it under its users.
  const auto* queue = repairer->dbQueue().get();
  repairer->openDatabase();
  EXPECT_EQ(repairer->dbQueue().get(), queue);
}

TEST(SQLiteCatalogRepairer, FailedFixIsSkippedAndLeavesNothing) {
  testing::TempFolder folder;
  testing::makeTemplateCatalog(folder / "c.db");
  {
    // The inner block drops the repairer before the table is read again by path.
    auto repairer = SQLiteCatalogRepairer::create<TestRepairer>((folder / "c.db").string());
    ASSERT_TRUE(repairer);
    repairer->run();  // no fixes: nothing happens
    repairer->add(std::make_shared<InsertFix>("one", false));
    // The failing fix stands between two good ones: "one" shows that earlier work survives the
    // failure, "three" that the run goes on after it.
    repairer->add(std::make_shared<InsertFix>("two", true));
    repairer->add(std::make_shared<InsertFix>("three", false));
    repairer->run();
  }
  // Comparing vectors checks the order too. "two" is absent although its INSERT had been executed.
  EXPECT_EQ(testing::tableNames(folder / "c.db", "items"), (std::vector<std::string>{"one", "three"}));
  EXPECT_EQ(CatalogRepairError::fixDidFail("abc").localizedDescription(), "A repair step failed: abc");
}

}  // namespace
}  // namespace tremoline::kit
