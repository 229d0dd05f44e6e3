/*
 * Exercises how a keyword tree becomes rows of a Lightroom catalog. A tree is numbered in place,
 * each node is written by a creation task in tree order, and version tasks then link images to the
 * rows that were written. The tasks of a test share one context and one coordinator, and a task
 * finds a keyword or image through the uuid registered there, so numbering, writing and
 * registering must happen in that order. The last tests take the context's id set and model choice
 * by themselves, without a catalog.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/db/database.h"
#include "core/db/database_queue.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/lightroom/creator/lr_task_context.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/lightroom/tasks/lr_keyword_creation_task.h"
#include "kit/lightroom/tasks/lr_version_keywords_tasks.h"
#include "kit/model/number_keyword_tree.h"
#include "support/kit/engine/engine_fake_reader.h"
#include "support/kit/lightroom/lightroom_catalog_invariants.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using tests::TemporaryFolder;

std::shared_ptr<CatalogKeywordTreeNode> keywordNode(const std::string& name,
                                                    std::optional<CatalogKeywordType> type = std::nullopt,
                                                    bool named = true) {
  CatalogKeyword keyword(0);
  if (named) keyword.name = name;
  keyword.type = type;
  return CatalogKeywordTreeNode::make(keyword);
}

// Puts a node before its children, so a parent's task has run before a child's task needs the
// parent's row. It is the order in which numberKeywordTree hands out ids.
void preOrder(const std::shared_ptr<CatalogKeywordTreeNode>& node,
              std::vector<std::shared_ptr<CatalogKeywordTreeNode>>& out) {
  out.push_back(node);
  for (const auto& child : node->children()) preOrder(child, out);
}

// Numbering changes the nodes in place: it sets id and parent but leaves name, type and uuid
// alone.
TEST(NumberKeywordTree, NumbersEveryNodeInTreeOrderAndKeepsNamesAndTypes) {
  auto root = CatalogKeywordTreeNode::syntheticRoot();
  auto places = keywordNode("Places");
  auto paris = keywordNode("Paris");
  auto anna = keywordNode("Anna", CatalogKeywordType::person);
  auto bare = CatalogKeywordTreeNode::make();
  places->addChild(paris);
  root->addChildren({places, anna, bare});
  const std::string annaUuid = anna->value()->_uuid;

  // The counter stands at 100, so the first id given is 101. Depth first, the five nodes get root
  // 101, Places 102, Paris 103, Anna 104 and the bare node 105; Paris comes before Anna because a
  // child is numbered before its parent's next sibling.
  AdobeLREntityGenerator generator(100);
  EXPECT_EQ(numberKeywordTree(generator, -1, root), root);

  EXPECT_EQ(root->value()->id, 101);
  EXPECT_FALSE(root->value()->parent);
  EXPECT_EQ(places->value()->id, 102);
  EXPECT_EQ(places->value()->parent, 101);
  EXPECT_EQ(paris->value()->id, 103);
  EXPECT_EQ(paris->value()->parent, 102);
  EXPECT_EQ(anna->value()->id, 104);
  EXPECT_EQ(anna->value()->type, CatalogKeywordType::person);
  EXPECT_EQ(anna->value()->_uuid, annaUuid);
  // The bare node had no keyword at all. Numbering gives it one, with an id and a uuid, so that a
  // task can write it.
  ASSERT_TRUE(bare->value());
  EXPECT_EQ(bare->value()->id, 105);
  EXPECT_FALSE(bare->value()->_uuid.empty());
  EXPECT_EQ(generator.currentLocalId(), 105);
}

TEST(LightroomKeywordKeys, DedupAndPersonKeysAndGenealogy) {
  EXPECT_EQ(keywordDedupKey(23, std::string("Paris")), "K23|paris");
  EXPECT_EQ(keywordDedupKey(std::nullopt, std::nullopt), "K0|???");
  EXPECT_EQ(personIdKey("Anna Berg"), personIdKey("anna berg"));
  EXPECT_EQ(personIdKey("Anna"), "PersonId_anna");

  auto root = CatalogKeywordTreeNode::make(CatalogKeyword(1));
  auto a = CatalogKeywordTreeNode::make(CatalogKeyword(23));
  auto b = CatalogKeywordTreeNode::make(CatalogKeyword(456));
  root->addChild(a);
  a->addChild(b);
  const auto same = [](std::int64_t id) { return id; };
  // Each step from the root down is a slash, the number of digits in the id, then the id. For 1,
  // 23 and 456 that gives /1 1, /2 23 and /3 456, written without the spaces.
  EXPECT_EQ(lightroomGenealogy(*root, same), "/11");
  EXPECT_EQ(lightroomGenealogy(*a, same), "/11/223");
  EXPECT_EQ(lightroomGenealogy(*b, same), "/11/223/3456");
}

class LightroomKeywordTaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The options need the folder's path, so they are built here and not in a constructor. The
    // creator is given their address, so they have to outlive it.
    options_.emplace("Trip", LRLibraryVersion::v12, folder_.path().string());
    creator_ = LightroomCatalogCreator::make(&*options_);
    creator_->prepare();
    coordinator_ = std::make_unique<ConversionCoordinator>(
        std::make_shared<testing::FakeReader>(testing::makeFakeCatalog(1)), nullptr);
    // The context takes the creator's own generator, so ids drawn for keywords, and later for
    // images, come from one counter and cannot collide.
    context_ = std::make_unique<LRTaskContext>(CatalogType::aperture(), LRLibraryVersion::v12,
                                               creator_->entityGenerator(), *creator_->pathURL(), 100, true, true);
  }

  // Numbers the tree and runs one task per node in tree order, each in a write of its own.
  std::vector<std::unique_ptr<TaskResult>> write(const std::shared_ptr<CatalogKeywordTreeNode>& root) {
    // The ids must be in place before the first task runs, since a row takes its id and its
    // parent's id from the node.
    numberKeywordTree(*creator_->entityGenerator(), -1, root);
    std::vector<std::shared_ptr<CatalogKeywordTreeNode>> nodes;
    preOrder(root, nodes);
    std::vector<std::unique_ptr<TaskResult>> results;
    auto db = creator_->openDatabases().main;
    for (const auto& node : nodes) {
      LRKeywordCreationTask task(node);
      // Since each node has its own transaction, a duplicate is recognised across transactions,
      // and the context handed to each task is the same object throughout.
      db->write([&](core::db::Database& d) { results.push_back(task.run(d, *context_, *coordinator_)); });
    }
    return results;
  }

  // Groups the keyword rows by name, each as "lc_name|keywordType|parent name"; Eiffel below Paris
  // reads "eiffel|NULL|Paris". The root's name is NULL in the table and shows as <root>, both as a
  // key and as a parent.
  std::map<std::string, std::vector<std::string>> rows() {
    return creator_->openDatabases().main->read([](core::db::Database& db) {
      std::map<std::string, std::vector<std::string>> out;
      for (const auto& row :
           db.fetchAll("SELECT k.name, k.lc_name, k.keywordType, k.genealogy, "
                       "CASE WHEN p.id_local IS NULL THEN NULL ELSE coalesce(p.name, '<root>') END, "
                       "k.parent "
                       "FROM AgLibraryKeyword k LEFT JOIN AgLibraryKeyword p ON p.id_local = k.parent "
                       "ORDER BY k.id_local")) {
        // The parent column tells two cases apart that the left join alone would merge: NULL means
        // that the row has no parent, <missing> that it names a parent id for which no row exists.
        out[row.get<std::string>(0).value_or("<root>")].push_back(
            row.get<std::string>(1).value_or("NULL") + "|" + row.get<std::string>(2).value_or("NULL") + "|" +
            row.get<std::string>(4).value_or(row.isNull(5) ? "NULL" : "<missing>"));
      }
      return out;
    });
  }

  // Members are destroyed from the last to the first, so the context and the creator go before the
  // options they were built from, and the folder with the catalog file goes last.
  TemporaryFolder folder_;
  std::optional<LightroomCatalogCreatorOptions> options_;
  std::shared_ptr<LightroomCatalogCreator> creator_;
  std::unique_ptr<ConversionCoordinator> coordinator_;
  std::unique_ptr<LRTaskContext> context_;
};

// The tree holds two Paris siblings that differ in case, a third Paris under another parent, and
// two siblings without a name. Of its eleven nodes nine become rows, as paris and the second
// nameless node merge into their earlier siblings.
TEST_F(LightroomKeywordTaskTest, WritesTheRootAndMergesSameNamedSiblingsWithTheirChildren) {
  auto root = CatalogKeywordTreeNode::syntheticRoot();
  auto paris = keywordNode("Paris");
  auto parisAgain = keywordNode("paris");
  auto louvre = keywordNode("Louvre");
  auto eiffel = keywordNode("Eiffel");
  auto travel = keywordNode("Travel");
  auto travelParis = keywordNode("Paris");
  auto anna = keywordNode("Anna", CatalogKeywordType::person);
  auto place = keywordNode("Lyon", CatalogKeywordType::place);
  auto nameless = keywordNode("", std::nullopt, false);
  auto namelessAgain = keywordNode("", std::nullopt, false);
  paris->addChild(louvre);
  parisAgain->addChild(eiffel);
  travel->addChild(travelParis);
  root->addChildren({paris, parisAgain, travel, anna, place, nameless, namelessAgain});

  const auto results = write(root);
  int keywords = 0;
  int faces = 0;
  for (const auto& result : results) {
    ASSERT_TRUE(result && result->success());
    keywords += static_cast<int>(result->keywordIncrement().value_or(0));
    faces += static_cast<int>(result->faceIncrement().value_or(0));
  }
  // Eleven nodes were run and Anna counts as a face, which leaves ten. A merged node still reports
  // its increment, so the sum follows the source's nodes and not the rows written.
  EXPECT_EQ(keywords, 10);  // every node but the person, the root and the skipped duplicates included
  EXPECT_EQ(faces, 1);

  const auto written = rows();
  ASSERT_EQ(written.at("<root>").size(), 1u);
  EXPECT_EQ(written.at("<root>")[0], "NULL|NULL|NULL");
  // One Paris under the root (the first written), one under Travel.
  ASSERT_EQ(written.at("Paris").size(), 2u);
  // The row keeps the spelling of the sibling written first; the later "paris" leaves no trace in
  // the name column.
  EXPECT_EQ(written.count("paris"), 0u);
  // The child of the skipped duplicate hangs under the Paris row that was written.
  EXPECT_EQ(written.at("Eiffel")[0], "eiffel|NULL|Paris");
  EXPECT_EQ(written.at("Louvre")[0], "louvre|NULL|Paris");
  EXPECT_EQ(written.at("Anna")[0], "anna|person|<root>");
  // The place type is not carried over: Lyon's keywordType is NULL, as for a keyword without a
  // type, while Anna's is "person".
  EXPECT_EQ(written.at("Lyon")[0], "lyon|NULL|<root>");
  ASSERT_EQ(written.at("???").size(), 1u);
  EXPECT_EQ(written.at("???")[0], "???|NULL|<root>");

  // The genealogy of a merged child runs through the row that was written.
  const auto genealogies = creator_->openDatabases().main->read([&](core::db::Database& db) {
    return db.fetchValue<std::string>("SELECT genealogy FROM AgLibraryKeyword WHERE name = 'Eiffel'");
  });
  // The ids depend on what the creator has already numbered, so the expected text is built from
  // the nodes. With ids 7, 12 and 345 it would be /17/212/3345. The middle step must be the id of
  // paris, not of parisAgain, which is Eiffel's parent in the source tree.
  const auto rootId = std::to_string(root->value()->id);
  const auto parisId = std::to_string(paris->value()->id);
  EXPECT_EQ(genealogies, "/" + std::to_string(rootId.size()) + rootId + "/" + std::to_string(parisId.size()) + parisId +
                             "/" + std::to_string(std::to_string(eiffel->value()->id).size()) +
                             std::to_string(eiffel->value()->id));

  // The creator lets go of the catalog first, because the checks and the reader below open the
  // file again by its path.
  creator_->close();
  EXPECT_EQ(testing::lightroomCatalogProblems(*creator_->databaseURL(), creator_->entityGenerator()->currentLocalId()),
            std::vector<std::string>{});

  // Our own Lightroom reader sees the same tree.
  CatalogHelperConfiguration configuration{
      CatalogHelperConfigurationOption(CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)};
  const auto reader = LightroomCatalogHelper::make(*creator_->databaseURL(), configuration);
  ASSERT_TRUE(reader);
  reader->load(CatalogLoadingHint::standard);
  const auto manager = reader->keywordManager();
  const auto readEiffel = manager->keyword(eiffel->value()->_uuid);
  const auto readParis = manager->keyword(paris->value()->_uuid);
  ASSERT_TRUE(readEiffel && readParis);
  EXPECT_EQ(readEiffel->name, "Eiffel");
  EXPECT_EQ(readEiffel->parent, readParis->id);
  // The uuid of a merged duplicate is not stored anywhere in the catalog, so whoever holds that
  // uuid has to be led to the first sibling's row, as the version tasks are.
  EXPECT_FALSE(manager->keyword(parisAgain->value()->_uuid));
  ASSERT_TRUE(manager->keyword(anna->value()->_uuid));
  EXPECT_EQ(manager->keyword(anna->value()->_uuid)->type, CatalogKeywordType::person);
  reader->unLoad();
}

TEST_F(LightroomKeywordTaskTest, VersionKeywordsLinkOnlyWrittenRowsOncePerImage) {
  auto root = CatalogKeywordTreeNode::syntheticRoot();
  auto paris = keywordNode("Paris");
  auto parisAgain = keywordNode("paris");
  auto anna = keywordNode("Anna", CatalogKeywordType::person);
  root->addChildren({paris, parisAgain, anna});
  // The source's keywords, as a reader gives them for the version (source ids and parents).
  const CatalogKeyword sourceParis = *paris->value();
  // Both copies are taken before write() numbers the nodes, so they still carry id 0 and no
  // parent. Only their uuids can lead a task to the written rows.
  const CatalogKeyword sourceParisAgain = *parisAgain->value();
  // This keyword is never put into the tree or registered, so its uuid has no id in the
  // coordinator.
  CatalogKeyword unknown(77);
  unknown.name = "Nowhere";
  write(root);
  // The driver registers every written keyword's uuid with its id_local.
  for (const auto& node : {root, paris, parisAgain, anna})
    coordinator_->registerObject(node->value()->id, node->value()->_uuid);

  auto db = creator_->openDatabases().main;
  // The id comes from the generator that numbered the keywords, so the image cannot share an id
  // with one of them.
  const auto image = creator_->entityGenerator()->nextLocalId();
  db->write([&](core::db::Database& d) {
    d.execute("INSERT INTO Adobe_images (id_local, id_global, rootFile) VALUES (?, 'I', 0)", {image});
  });
  coordinator_->registerObject(image, std::string("version-1"));

  LRVirtualCopyKeywordsCreationTask byKeyword({sourceParis, sourceParisAgain, unknown}, "version-1");
  // Takes ids of the target catalog instead of source keywords. Anna's id is given twice and must
  // give one link; 999999 belongs to no keyword row and must be passed over without an error.
  LRVirtualCopyKeywordsFromIDCreationTask byId({anna->value()->id, anna->value()->id, 999999}, "version-1");
  // A version whose uuid the coordinator does not know is no failure: the task succeeds and links
  // nothing.
  LRVirtualCopyKeywordsCreationTask unregistered({sourceParis}, "never-registered");
  db->write([&](core::db::Database& d) {
    EXPECT_TRUE(byKeyword.run(d, *context_, *coordinator_)->success());
    EXPECT_TRUE(byId.run(d, *context_, *coordinator_)->success());
    EXPECT_TRUE(unregistered.run(d, *context_, *coordinator_)->success());
  });
  const auto links = db->read([&](core::db::Database& d) {
    std::vector<std::int64_t> tags;
    for (const auto& row : d.fetchAll("SELECT tag FROM AgLibraryKeywordImage WHERE image = ? ORDER BY tag", {image}))
      tags.push_back(row.require<std::int64_t>(0));
    return tags;
  });
  // Paris and its merged duplicate give one link; Anna once; unknown and unwritten ids none.
  EXPECT_EQ(links, (std::vector<std::int64_t>{paris->value()->id, anna->value()->id}));
  // Counting the whole table, not just this image's rows, shows that the unregistered version left
  // no link under some other image id.
  EXPECT_EQ(db->read([](core::db::Database& d) {
    return d.fetchValue<std::int64_t>("SELECT count(*) FROM AgLibraryKeywordImage");
  }),
            2);
}

// What a task learned inside a transaction must not outlive that transaction's loss, though the
// context it shares with later tasks does.
TEST_F(LightroomKeywordTaskTest, AnImageOfALostTransactionGetsNoLinksThoughItWasLinkedBefore) {
  auto root = CatalogKeywordTreeNode::syntheticRoot();
  auto paris = keywordNode("Paris");
  root->addChildren({paris});
  const CatalogKeyword sourceParis = *paris->value();
  write(root);
  coordinator_->registerObject(paris->value()->id, paris->value()->_uuid);
  auto db = creator_->openDatabases().main;
  const auto image = creator_->entityGenerator()->nextLocalId();
  // The uuid is registered before the image has a row and stays registered after the rollback, so
  // a registered id alone does not prove that the image exists.
  coordinator_->registerObject(image, std::string("version-1"));
  const auto linkCount = [&] {
    return db->read(
        [](core::db::Database& d) { return d.fetchValue<std::int64_t>("SELECT count(*) FROM AgLibraryKeywordImage"); });
  };

  // The image and its link are written, then their transaction is lost.
  EXPECT_THROW(db->write([&](core::db::Database& d) {
    d.execute("INSERT INTO Adobe_images (id_local, id_global, rootFile) VALUES (?, 'I', 0)", {image});
    LRVirtualCopyKeywordsCreationTask first({sourceParis}, "version-1");
    // Inside the transaction the image is there and the task succeeds, so the context has had its
    // chance to remember both the image and the link.
    EXPECT_TRUE(first.run(d, *context_, *coordinator_)->success());
    throw std::runtime_error("the commit failed");
  }),
               std::runtime_error);
  ASSERT_EQ(linkCount(), 0);
  // A later task for the same version must look again and find no image to link.
  db->write([&](core::db::Database& d) {
    LRVirtualCopyKeywordsCreationTask again({sourceParis}, "version-1");
    EXPECT_TRUE(again.run(d, *context_, *coordinator_)->success());
  });
  EXPECT_EQ(linkCount(), 0);

  // Written for good, the image is linked once more.
  db->write([&](core::db::Database& d) {
    d.execute("INSERT INTO Adobe_images (id_local, id_global, rootFile) VALUES (?, 'I', 0)", {image});
    LRVirtualCopyKeywordsCreationTask last({sourceParis}, "version-1");
    EXPECT_TRUE(last.run(d, *context_, *coordinator_)->success());
  });
  // One link, not none: the link that was rolled back must not count as already made for this
  // image and keyword.
  EXPECT_EQ(linkCount(), 1);
}

TEST_F(LightroomKeywordTaskTest, ANodeWithoutKeywordFailsAndWritesNothing) {
  auto node = CatalogKeywordTreeNode::make();
  LRKeywordCreationTask task(node);
  auto db = creator_->openDatabases().main;
  // The exception passes through write(), which ends the transaction, and the count of 0 shows
  // that no row stayed behind.
  EXPECT_THROW(db->write([&](core::db::Database& d) { task.run(d, *context_, *coordinator_); }), CatalogCreatorError);
  EXPECT_EQ(db->read([](core::db::Database& d) {
    return d.fetchValue<std::int64_t>("SELECT count(*) FROM AgLibraryKeyword");
  }),
            0);
}

// An id without a bit of its own (beyond the counter's usual range, or below it) is kept all the
// same: a forgotten image would get its keyword links a second time.
TEST(LRLocalIdSet, KeepsEveryIdInsertedAndNoOther) {
  // This is 67108864. The ids tested lie on both sides of it, and at 63 and 64, where a set built
  // of 64-bit words passes from one word to the next.
  constexpr std::int64_t most = std::int64_t{1} << 26;
  const std::int64_t inserted[] = {0, 1, 63, 64, 1000003, most - 1, most, most + 1, -1, -most, INT64_MAX, INT64_MIN};
  // Neighbours of inserted ids. If two ids shared a bit, one of these or the check before each
  // insert would show it: 64 must still be absent when 0, 1 and 63 are in.
  const std::int64_t absent[] = {2, 62, 65, 1000002, 1000004, most - 2, most + 2, -2, INT64_MAX - 1, INT64_MIN + 1};
  LRLocalIdSet ids;
  for (const auto id : inserted) {
    EXPECT_FALSE(ids.contains(id)) << id;
    ids.insert(id);
    // Inserting an id a second time has to leave the set as it was.
    ids.insert(id);
  }
  for (const auto id : inserted) EXPECT_TRUE(ids.contains(id)) << id;
  for (const auto id : absent) EXPECT_FALSE(ids.contains(id)) << id;
}

TEST(LRTaskContext, DescribesItselfAndChoosesTheModelFamilyBySource) {
  // The description and the models need no id generator, so none is given.
  LRTaskContext context(CatalogType::luminarAI(), LRLibraryVersion::v9, nullptr, "/x/Trip", 100, true, true);
  EXPECT_EQ(context.description(), "LRTaskContext with catalogRootPath /x/Trip for version v9");
  EXPECT_EQ(LRTaskContext::modelFamily(CatalogType::aperture()), LRTaskContext::ModelFamily::aperture);
  EXPECT_EQ(LRTaskContext::modelFamily(CatalogType::luminarAI()), LRTaskContext::ModelFamily::luminar);
  EXPECT_EQ(LRTaskContext::modelFamily(CatalogType::luminar4()), LRTaskContext::ModelFamily::luminar);
  EXPECT_EQ(LRTaskContext::modelFamily(CatalogType::newApplePhotos()), LRTaskContext::ModelFamily::identity);
  // The same model object on every request; identity models pass values through.
  EXPECT_EQ(&context.exposureMLModel(), &context.exposureMLModel());
  LRTaskContext photos(CatalogType::newApplePhotos(), LRLibraryVersion::v9, nullptr, "/x/Trip", 100, true, true);
  // For a source of the identity family the temperature comes back as given, 6500, whatever the
  // other two arguments are here.
  EXPECT_EQ(photos.whiteBalanceMLModel().predictTemperature(6500, 10, 0), 6500);
}

}  // namespace
}  // namespace tremoline::kit
