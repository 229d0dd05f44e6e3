// Stacks of a Lightroom catalog written into a new Capture One catalog: a stack lies in the folder
// of its pick, members placed in another folder stay out of it, and a stack left with one member is
// no stack. The writer finds each member's folder where the member's own task placed it, also when
// the stack's members were written parts before the stacks (their versions are kept for them).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/db/database.h"
#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using tests::LightroomFixture;

void expectStacksInTheirPicksFolder(const std::string& catalogPath);

TEST(CaptureOneStacks, AStackLiesInItsPicksFolderAndKeepsOnlyTheMembersThere) {
  tests::TemporaryFolder folder;
  const auto photos = folder.path() / "Photos";
  const std::string catalog = folder.file("Stacks.lrcat");
  {
    LightroomFixture f(catalog);
    const auto root = f.addRootFolder(photos.string() + "/", "Photos", std::string("Photos/"));
    const auto first = f.addFolder(root, "A/");
    const auto second = f.addFolder(root, "B/");
    const auto a1 = f.addMaster("A1", first, "IMG_1");
    const auto a2 = f.addMaster("A2", first, "IMG_2");
    const auto a3 = f.addMaster("A3", first, "IMG_3");
    const auto b1 = f.addMaster("B1", second, "IMG_4");
    const auto b2 = f.addMaster("B2", second, "IMG_5");
    // Picked in A: B1 lies elsewhere and stays out.
    const auto spanning = f.addFolderStack("STACK-A", false, "");
    f.addFolderStackImage(spanning, a2, "1.0");
    f.addFolderStackImage(spanning, b1, "2.0");
    f.addFolderStackImage(spanning, a3, "3.0");
    // Picked in B with its only other member in A: one member left, no stack.
    const auto single = f.addFolderStack("STACK-B", true, "");
    f.addFolderStackImage(single, b2, "1.0");
    f.addFolderStackImage(single, a1, "2.0");
    f.close();
  }
  for (const std::size_t mastersPerPart : {std::size_t{512}, std::size_t{1}}) {
    SCOPED_TRACE(mastersPerPart);
    auto reader =
        LightroomCatalogHelper::make(catalog, CatalogHelperConfiguration{CatalogHelperConfigurationOption(
                                                  CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)});
    CaptureOneCatalogCreatorOptions options("Converted", CaptureOneLibraryVersion::v23,
                                            (folder.path() / ("out-" + std::to_string(mastersPerPart))).string());
    options._mastersPerPart = mastersPerPart;
    const auto outcome = convertIntoCaptureOne(reader, options);
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.catalogPath);
    expectStacksInTheirPicksFolder(*outcome.catalogPath);
  }
}

void expectStacksInTheirPicksFolder(const std::string& catalogPath) {
  core::db::Database db(catalogPath);

  const auto imageOf = [&](const char* uuid) {
    return db.fetchValue<std::int64_t>("SELECT Z_PK FROM ZIMAGE WHERE ZIMAGEUUID = ?", {std::string(uuid)})
        .value_or(-1);
  };
  const auto folderOf = [&](const char* uuid) {
    return db
        .fetchValue<std::int64_t>(
            "SELECT ic.ZCOLLECTION FROM ZIMAGEINCOLLECTION ic JOIN ZCOLLECTION c ON c.Z_PK = ic.ZCOLLECTION "
            "WHERE ic.ZIMAGE = ? AND c.Z_ENT = 36",
            {imageOf(uuid)})
        .value_or(-1);
  };
  ASSERT_NE(folderOf("A1"), folderOf("B1"));
  EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZSTACK"), 1);
  const auto stack = db.fetchOne("SELECT Z_PK, ZCOLLECTION, ZPICKEDIMAGE, ZOUTLINE FROM ZSTACK");
  ASSERT_TRUE(stack);
  EXPECT_EQ(stack->get<std::int64_t>("ZPICKEDIMAGE"), imageOf("A2"));
  EXPECT_EQ(stack->get<std::int64_t>("ZCOLLECTION"), folderOf("A2"));
  EXPECT_EQ(stack->get<std::string>("ZOUTLINE"), "Expanded");
  std::string members;
  for (const auto& row : db.fetchAll("SELECT ZIMAGE, ZINDEX FROM ZSTACKIMAGELINK WHERE ZSTACK = ? ORDER BY ZINDEX",
                                     {*stack->get<std::int64_t>("Z_PK")})) {
    const auto image = row.get<std::int64_t>("ZIMAGE");
    members += (image == imageOf("A2")   ? "A2"
                : image == imageOf("A3") ? "A3"
                                         : "other") +
               std::string("@") + std::to_string(row.get<std::int64_t>("ZINDEX").value_or(0)) + " ";
  }
  EXPECT_EQ(members, "A2@127 A3@254 ");
}

}  // namespace
}  // namespace tremoline::kit
