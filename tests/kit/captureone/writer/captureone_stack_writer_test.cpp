// Stacks of a Lightroom catalog written into a new Capture One catalog: a stack lies in the folder
// of its pick, members placed in another folder stay out of it, and a stack left with one member is
// no stack. The writer finds each member's folder where the member's own task placed it, also when
// the stack's members were written parts before the stacks (their versions are kept for them).

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/db/database.h"
#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/conversion/destination_capabilities.h"
#include "kit/reader/catalog_helper_factory.h"
#include "support/failing_copies.h"
#include "support/image_fixtures.h"
#include "support/kit/aperture/aperture_fixture.h"
#include "support/kit/captureone/lightroom_into_captureone.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/kit/listing/capability_losses.h"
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
    const auto outcome = tests::convertLightroomIntoCaptureOne(
        catalog, folder.path() / ("out-" + std::to_string(mastersPerPart)), CaptureOneLibraryVersion::v23,
        [&](CaptureOneCatalogCreatorOptions& options) { options._mastersPerPart = mastersPerPart; });
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.catalogPath);
    expectStacksInTheirPicksFolder(*outcome.catalogPath);
  }
}

// A stack whose pick did not arrive (its file went while copying) keeps the images that did, picked
// by the next one; the stack went with its pick, unstacking the others without a word.
TEST(CaptureOneStacks, AStackWhosePickDidNotArriveIsPickedByTheNext) {
  tests::TemporaryFolder folder;
  const auto photos = folder.path() / "Photos";
  const std::string catalog = folder.file("Stacks.lrcat");
  {
    LightroomFixture f(catalog);
    const auto root = f.addRootFolder(photos.string() + "/", "Photos", std::string("Photos/"));
    const auto day = f.addFolder(root, "2024/");
    const auto stack = f.addFolderStack("STACK", false, "");
    for (const char* name : {"IMG_1", "IMG_2", "IMG_3", "IMG_4"}) {
      tremoline::testing::writeBytes(photos / "2024" / (std::string(name) + ".jpg"),
                                     tremoline::testing::datedJpeg("2024:05:01 10:00:00", std::nullopt));
      const auto image = f.addMaster(std::string("U-") + name, day, name);
      // IMG_4 lies beside the stack, in none.
      if (std::string(name) != "IMG_4") f.addFolderStackImage(stack, image, std::string(1, name[4]) + ".0");
    }
    f.close();
  }
  std::optional<CaptureOneConversionOutcome> outcome;
  {
    const tests::FailingCopies failures({"IMG_1.jpg"});
    outcome = tests::convertLightroomIntoCaptureOne(catalog, folder.path() / "out", CaptureOneLibraryVersion::v23,
                                                    [](auto& options) { options._copyReferencedMasterFiles = true; });
  }
  ASSERT_FALSE(outcome->error);
  ASSERT_TRUE(outcome->catalogPath);
  core::db::Database db(*outcome->catalogPath);
  const auto imageOf = [&](const std::string& uuid) {
    return db.fetchValue<std::int64_t>("SELECT Z_PK FROM ZIMAGE WHERE ZIMAGEUUID = ?", {uuid}).value_or(-1);
  };
  ASSERT_EQ(imageOf("U-IMG_1"), -1);
  ASSERT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZSTACK"), 1);
  const auto stack = db.fetchOne("SELECT Z_PK, ZPICKEDIMAGE FROM ZSTACK");
  EXPECT_EQ(stack->get<std::int64_t>("ZPICKEDIMAGE"), imageOf("U-IMG_2"));
  std::vector<std::int64_t> members;
  for (const auto& row : db.fetchAll("SELECT ZIMAGE FROM ZSTACKIMAGELINK WHERE ZSTACK = ? ORDER BY ZINDEX",
                                     {*stack->get<std::int64_t>("Z_PK")}))
    members.push_back(row.require<std::int64_t>(0));
  EXPECT_EQ(members, (std::vector<std::int64_t>{imageOf("U-IMG_2"), imageOf("U-IMG_3")}));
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

// Capture One stacks images: a stack of one photo and its virtual copy on top is only the photo's
// variants, so it is written as no stack and the run names it; beside it a stack of two photos of
// one folder is written and not named.
TEST(CaptureOneStacks, AStackOfOnePhotosVersionsIsNoStackAndIsNamed) {
  tests::TemporaryFolder folder;
  const std::string catalog = folder.file("Stacks.lrcat");
  {
    LightroomFixture f(catalog);
    const auto root = f.addRootFolder((folder.path() / "Photos").string() + "/", "Photos", std::string("Photos/"));
    const auto inA = f.addFolder(root, "A/");
    const auto photo = f.addMaster("P1", inA, "IMG_1");
    const auto other = f.addMaster("P2", inA, "IMG_2");
    const auto third = f.addMaster("P3", inA, "IMG_3");
    tests::LightroomImageRow copy;
    copy.uuid = "V1";
    copy.masterImage = photo;
    copy.copyName = "Copy 1";
    copy.rootFile =
        f.db().fetchValue<std::int64_t>("SELECT rootFile FROM Adobe_images WHERE id_local = ?", {photo}).value();
    const auto copied = f.addImage(copy);
    const auto versions = f.addFolderStack("ONE-PHOTO", false, "");
    f.addFolderStackImage(versions, copied, "1.0");
    f.addFolderStackImage(versions, photo, "2.0");
    const auto photos = f.addFolderStack("TWO-PHOTOS", false, "");
    f.addFolderStackImage(photos, other, "1.0");
    f.addFolderStackImage(photos, third, "2.0");
    f.close();
  }
  for (const auto version : {CaptureOneLibraryVersion::v21, CaptureOneLibraryVersion::v23}) {
    const std::string generation = version == CaptureOneLibraryVersion::v21 ? "v21" : "v23";
    SCOPED_TRACE(generation);
    const auto outcome = tests::convertLightroomIntoCaptureOne(catalog, folder.path() / generation, version);
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.result && outcome.catalogPath);
    const auto* loss =
        DestinationCapabilities::of(CatalogType::captureOne(), generation)->loss(DestinationFeature::stacks);
    ASSERT_TRUE(loss);
    auto named = testing::namesReportedLost(*outcome.result, *loss);
    EXPECT_EQ(named, std::vector<std::string>{"IMG_1.jpg (Copy 1), IMG_1.jpg"});
    core::db::Database db(*outcome.catalogPath);
    EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZSTACK"), 1);
  }
}

// The JPEG of a RAW+JPEG pair is an image of its own in Capture One, stacked with its raw file; an
// image is in one stack only, so a pair whose raw file the source stacks with other photos brings its
// JPEG into that stack, just after the raw file, rather than leaving it out of every stack.
TEST(CaptureOneStacks, APairsJpegJoinsTheStackOfItsRawFile) {
  tests::TemporaryFolder folder;
  std::string library;
  {
    tests::ApertureFixture f(folder.path().string(), "Stacked Pair");
    f.addImportGroup("IMPORT-1", "2013-05-11 @ 09:20:00 PM", 390000000);
    const auto bytes = *::tremoline::testing::sceneImage(64, 48).jpegData(0.8);
    const std::string image(bytes.begin(), bytes.end());
    const auto photo = [&](const std::string& uuid, const std::string& file, bool raw,
                           std::optional<std::string> alternate) {
      tests::ApertureMasterRow master;
      master.uuid = uuid;
      master.imagePath = "2013/05/11/20130511-230000/" + file;
      master.name = file.substr(0, file.find('.'));
      if (raw) {
        master.subtype = "RAWST";
        master.isTrulyRaw = true;
      }
      master.alternateMasterUuid = std::move(alternate);
      if (uuid != "M-JPG") master.originalVersionUuid = "V" + uuid.substr(1);
      master.fileSize = static_cast<std::int64_t>(image.size());
      const auto id = f.addMaster(master);
      f.writeMasterFile(master.imagePath, image);
      if (uuid == "M-JPG") return;
      tests::ApertureVersionSpec version;
      version.uuid = "V" + uuid.substr(1);
      version.masterId = id;
      version.masterUuid = uuid;
      version.name = master.name;
      f.addVersion(version);
    };
    photo("M-RAW", "IMG_0100.CR2", true, "M-JPG");
    photo("M-JPG", "IMG_0100.JPG", false, "M-RAW");
    photo("M-ONE", "IMG_0101.JPG", false, std::nullopt);
    photo("M-TWO", "IMG_0102.JPG", false, std::nullopt);
    f.addStackMember("STACK-1", "V-ONE", 1);
    f.addStackMember("STACK-1", "V-RAW", 2);
    f.addStackMember("STACK-1", "V-TWO", 3);
    library = f.libraryPath();
    f.close();
  }
  CaptureOneCatalogCreatorOptions options("Converted", CaptureOneLibraryVersion::v23, (folder.path() / "c1").string());
  const auto outcome = convertIntoCaptureOne(CatalogHelperFactory::getCatalogHelper(library, {}), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath);
  core::db::Database db(*outcome.catalogPath);
  ASSERT_TRUE(db.fetchOne("SELECT 1 FROM ZIMAGE WHERE ZIMAGEUUID = 'M-JPG'"));
  std::vector<std::string> stacks;
  for (const auto& stack : db.fetchAll("SELECT Z_PK FROM ZSTACK ORDER BY Z_PK")) {
    std::string files;
    for (const auto& row : db.fetchAll("SELECT i.ZIMAGEUUID AS name FROM ZSTACKIMAGELINK l JOIN ZIMAGE i ON i.Z_PK = "
                                       "l.ZIMAGE WHERE l.ZSTACK = ? ORDER BY l.ZINDEX",
                                       {*stack.get<std::int64_t>("Z_PK")}))
      files += (files.empty() ? "" : ",") + row.get<std::string>("name").value_or("?");
    stacks.push_back(files);
  }
  EXPECT_EQ(stacks, std::vector<std::string>{"M-ONE,M-RAW,M-JPG,M-TWO"});
}

}  // namespace
}  // namespace tremoline::kit
