// A Lightroom source's colour labels in the run's report.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/conversion/catalog_creator_result.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "support/image_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// Lightroom keeps a label by its name in the label set in use, a set of the user's own too, and
// the catalog does not say which colour such a name had: each photo, copy and video labelled so is
// named with its label, those of Lightroom's own sets are not.
TEST(LossReportLightroomLabels, LabelsOfTheUsersOwnSetAreNamedWithTheirItems) {
  tests::TemporaryFolder folder;
  const fs::path photos = folder.path() / "Photos";
  const std::string catalog = folder.file("Labels.lrcat");
  {
    // The inner scope ends the fixture's life before the conversion opens the same catalog.
    tests::LightroomFixture f(catalog);
    const auto root = f.addRootFolder(photos.string() + "/", "Photos");
    const auto sub = f.addFolder(root, "");
    // Writes the JPEG and its catalog row together and returns the image id, which the copy below
    // needs to point at its master.
    const auto photo = [&](const std::string& name, const std::string& label) {
      tremoline::testing::writeBytes(photos / (name + ".jpg"),
                                     tremoline::testing::datedJpeg(std::nullopt, std::nullopt));
      tests::LightroomImageRow row;
      row.colorLabels = label;
      return f.addMaster("M-" + name, sub, name, row);
    };
    // "Rot" is the red of Lightroom's German label set, so it must not be reported. The empty
    // label of IMG_3 means no label and must not appear either.
    photo("IMG_1", "Rot");
    const auto client = photo("IMG_2", "Kunde A");
    photo("IMG_3", "");
    // A file name and a label outside ASCII, given as UTF-8 bytes, have to reach the report
    // unchanged.
    photo("\xE5\xA4\x9C", "\xE7\xB2\xBE\xE9\x80\x89");
    tests::LightroomImageRow copy;
    copy.uuid = "COPY";
    copy.masterImage = client;
    copy.copyName = "Crop";
    copy.colorLabels = "Druck";
    // A copy has no file of its own: it takes the file id from its master's row, while its label
    // stays its own.
    copy.rootFile =
        f.db().fetchValue<std::int64_t>("SELECT rootFile FROM Adobe_images WHERE id_local = ?", {client}).value();
    f.addImage(copy);
    tests::LightroomImageRow video;
    video.uuid = "VID";
    video.fileFormat = "VIDEO";
    video.colorLabels = "Client";
    video.rootFile = f.addFile(sub, "clip", "mov");
    std::ofstream(photos / "clip.mov") << "not a movie";
    f.addVideoInfo(f.addImage(video), 3);
    f.close();
  }
  LightroomCatalogCreatorOptions options("Labels", LRLibraryVersion::v12, (folder.path() / "lr").string());
  const auto outcome = convertIntoLightroom(
      LightroomCatalogHelper::make(catalog, CatalogHelperConfiguration{CatalogHelperConfigurationOption(
                                                CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)}),
      options);
  ASSERT_FALSE(outcome.error);
  const auto& result = outcome.result;
  ASSERT_TRUE(result);
  std::vector<std::string> names;
  // The objects are looked up by category and by this exact wording, so a change to the text in
  // the report has to be made here too.
  for (const auto& object : result->issueObjects(
           CatalogCreatorIssueCategory::catalogContent,
           CatalogCreatorIssueSubCategory::valueLost(
               "Lightroom labels of a label set of the user's own, whose colours the catalog does not hold")))
    names.push_back(object.displayName());
  std::sort(names.begin(), names.end());
  // The order is that of bytes: the space in "IMG_2.jpg (Crop)" sorts before the colon in
  // "IMG_2.jpg:", capitals before small letters, and the UTF-8 name last.
  EXPECT_EQ(names, (std::vector<std::string>{"IMG_2.jpg (Crop): label \"Druck\"", "IMG_2.jpg: label \"Kunde A\"",
                                             "clip.mov: label \"Client\"",
                                             "\xE5\xA4\x9C.jpg: label \"\xE7\xB2\xBE\xE9\x80\x89\""}));
  const auto log = result->issueLogCSV();
  // CSV doubles quotes inside a quoted field, so label "Kunde A" is searched for as ""Kunde A"".
  EXPECT_NE(log.find("IMG_2.jpg: label \"\"Kunde A\"\""), std::string::npos) << log;
  // The whole log is searched, so the standard label may not turn up under any other issue.
  EXPECT_EQ(log.find("Rot"), std::string::npos) << log;
}

}  // namespace
}  // namespace tremoline::kit
