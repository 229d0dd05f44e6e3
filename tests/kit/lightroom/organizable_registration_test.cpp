/*
 * Checks how albums enter an OrganizableHelper index, first through direct calls and then through
 * a loaded reader. Registration keys items by uuid and moves the root to the newest item without a
 * parent, so the order of registration decides the result. The second test builds a small catalog,
 * lets the reader register its tree, and then uses that reader as the resolver for an unknown id.
 */
#include <gtest/gtest.h>

#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/reader/register_organizables.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

// Leaving out the parent makes a top-level album, which can become the root.
std::shared_ptr<LightroomAlbumDefinition> album(const std::string& uuid, const std::string& name,
                                                std::optional<std::string> parent = std::nullopt) {
  auto a = std::make_shared<LightroomAlbumDefinition>(uuid, name);
  a->_parentUuid = std::move(parent);
  return a;
}

TEST(OrganizableRegistration, ItemsReplaceByUuidAndTheLastTopLevelItemIsTheRoot) {
  OrganizableHelper index;
  // Album "1" becomes the root, "2" has a parent and leaves it alone, and the second "1" replaces
  // the first entry and takes the root again. Three registrations thus leave two items.
  registerOrganizables(&index, std::vector<std::shared_ptr<LightroomAlbumDefinition>>{
                                   album("1", "First"), album("2", "Child", "1"), album("1", "Again")});
  EXPECT_EQ(index.items().size(), 2u);
  EXPECT_EQ(index.items().at("1")->name(), "Again");
  EXPECT_EQ(index.root()->name(), "Again");
  // No index, nothing registered; a root is never cleared by children.
  registerOrganizables(nullptr, std::vector<std::shared_ptr<LightroomAlbumDefinition>>{album("9", "Lost")});
  registerOrganizables(&index, std::vector<std::shared_ptr<LightroomAlbumDefinition>>{album("3", "Deep", "2")});
  EXPECT_EQ(index.root()->name(), "Again");
}

TEST(OrganizableRegistration, ALoadedLightroomReaderRegistersSetsThenCollections) {
  tests::TemporaryFolder folder;
  const auto path = folder.file("Tree.lrcat");
  {
    tests::LightroomFixture f(path);
    const auto set = f.addCollection("Trips", "com.adobe.ag.library.group");
    f.addCollection("Rome", "com.adobe.ag.library.collection", set);
    f.addCollection("Family", "com.adobe.ag.library.collection");
    f.addCollection("Work", "com.adobe.ag.library.collection");
  }
  auto reader = LightroomCatalogHelper::make(path, {});
  reader->loadForChangeDetection();
  ASSERT_TRUE(reader->root());
  // "Trips" is top-level too, but "Work" is the last top-level collection and collections follow
  // sets.
  EXPECT_EQ(reader->root()->name(), "Work");
  const auto rome = reader->albums();
  const auto found = std::find_if(rome.begin(), rome.end(), [](const auto& a) { return a->name() == "Rome"; });
  ASSERT_NE(found, rome.end());
  const auto trail = reader->path((*found)->uuid(), true);
  ASSERT_TRUE(trail);
  ASSERT_EQ(trail->size(), 2u);
  // The trail runs from the outermost set inwards, so the parent comes first.
  EXPECT_EQ(trail->front()->name(), "Trips");

  // A folder id the resolver does not know leaves the index as it is.
  OrganizableHelper index;
  registerOrganizables(&index, std::vector<std::string>{"no-such-set"}, *reader);
  EXPECT_TRUE(index.items().empty());
}

}  // namespace
}  // namespace tremoline::kit
