// A preview the source keeps but that cannot be read is named in the run's report, by its version,
// in every destination that brings previews across; one the application never rendered is not.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "core/imaging/image_source.h"
#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/captureone/creator/captureone_catalog_creator_options.h"
#include "kit/conversion/catalog_creator_result.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "platform/resources/string_table.h"
#include "support/kit/engine/preview_fakes.h"
#include "support/kit/lightroom/lightroom_damaged_previews.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

using tests::TemporaryFolderForPreviews;

struct Destination {
  const char* name;
  std::function<std::optional<CatalogCreatorResult>(const std::shared_ptr<CatalogHelper>&, const fs::path&)> convert;
};

template <typename Options>
Options withPreviews(Options options) {
  options._previewImportType = PreviewImportType::Always;
  options._previewImportQuality = PreviewImportQuality::AnySize;
  return options;
}

// Every destination that brings previews across.
const std::vector<Destination>& destinations() {
  static const std::vector<Destination> all{
      {"Lightroom",
       [](const auto& reader, const fs::path& out) {
         return convertIntoLightroom(
                    reader, withPreviews(LightroomCatalogCreatorOptions("Out", LRLibraryVersion::v12, out.string())))
             .result;
       }},
      {"Capture One",
       [](const auto& reader, const fs::path& out) {
         return convertIntoCaptureOne(reader, withPreviews(CaptureOneCatalogCreatorOptions(
                                                  "Out", CaptureOneLibraryVersion::v23, out.string())))
             .result;
       }},
      {"folders",
       [](const auto& reader, const fs::path& out) {
         FoldersCatalogCreatorOptions options("Out", out.string());
         options.copyReferencedMasterFiles_ = true;
         options.previewImportType_ = PreviewImportType::Always;
         options.previewImportQuality_ = PreviewImportQuality::AnySize;
         return convertIntoFolders(reader, options).result;
       }},
  };
  return all;
}

// The items the run names as having a preview that cannot be read.
std::multiset<std::string> namedUnreadable(const CatalogCreatorResult& result) {
  const auto unreadable = CatalogCreatorIssueSubCategory::missingDataInDestination(
      platform::localized("CatalogCreator.Message.PreviewUnreadable"));
  std::multiset<std::string> named;
  for (const auto& object : result.issueObjects(CatalogCreatorIssueCategory::catalogContent, unreadable))
    named.insert(object.name);
  return named;
}

std::shared_ptr<LightroomCatalogHelper> loadedReader(const std::string& source) {
  auto reader = LightroomCatalogHelper::make(
      source, CatalogHelperConfiguration{
                  CatalogHelperConfigurationOption(CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)});
  reader->load(CatalogLoadingHint::standard);
  return reader;
}

TEST(DamagedPreviews, EachPreviewThatCannotBeReadIsNamedByItsVersion) {
  for (const auto& destination : destinations()) {
    SCOPED_TRACE(destination.name);
    tests::TemporaryFolder folder;
    TemporaryFolderForPreviews temporary(folder.path() / "tmp");
    const auto source = testing::buildDamagedPreviewsLightroomCatalog(folder.path() / "source");
    const auto result = destination.convert(loadedReader(source), folder.path() / "out");
    ASSERT_TRUE(result);
    EXPECT_EQ(namedUnreadable(*result),
              (std::multiset<std::string>{"garbled.jpg", "truncated.jpg", "sound.jpg (Kopie 1)"}))
        << result->csvData().value_or("");
    EXPECT_EQ(result->previewsCount(), 1) << result->csvData().value_or("");
  }
}

// Two photos of one name in two folders are told apart by their folders, as every other line of the
// report tells them apart.
TEST(DamagedPreviews, NamesakesWhosePreviewsCannotBeReadAreToldApartByTheirFolders) {
  for (const auto& destination : destinations()) {
    SCOPED_TRACE(destination.name);
    tests::TemporaryFolder folder;
    TemporaryFolderForPreviews temporary(folder.path() / "tmp");
    const auto source = testing::buildNamesakeDamagedPreviewsLightroomCatalog(folder.path() / "source");
    const auto result = destination.convert(loadedReader(source), folder.path() / "out");
    ASSERT_TRUE(result);
    EXPECT_EQ(namedUnreadable(*result),
              (std::multiset<std::string>{"Kyoto/garbled.jpg", "\xE6\x9D\xB1\xE4\xBA\xAC/garbled.jpg"}))
        << result->csvData().value_or("");
  }
}

// The reader cannot write out the previews of two photos of one name: each is named with the
// folders that tell it from the other, as the report names every other loss.
TEST(DamagedPreviews, NamesakesWhosePreviewsTheReaderCannotMakeAreToldApartByTheirFolders) {
  for (const auto& destination : destinations()) {
    // The fake reader keeps no root folders for Lightroom to reference its files in.
    if (std::string(destination.name) == "Lightroom") continue;
    SCOPED_TRACE(destination.name);
    tests::TemporaryFolder folder;
    testing::FakeCatalog catalog;
    for (const char* place : {"Kyoto", "\xE6\x9D\xB1\xE4\xBA\xAC"}) {
      const fs::path files = folder.path() / "files" / place;
      fs::create_directories(files);
      std::ofstream(files / "garbled.jpg") << place;
      testing::FakeMasterRow row;
      row.uuid = std::string("M-") + place;
      row.fileName = "garbled.jpg";
      row.masterPath = (files / "garbled.jpg").string();
      catalog.masters.push_back(row);
      catalog.versions.push_back(testing::FakeVersionRow{std::string("V-") + place, row.uuid, std::nullopt});
    }
    std::ofstream(folder.path() / "files" / "full.jpg") << "full";
    std::vector<MasterDefinitionPtr> masters;
    std::map<std::string, std::string> previews;
    for (const auto& row : catalog.masters) {
      const std::string version = "V-" + row.uuid.substr(2);
      masters.push_back(std::make_shared<testing::PreviewingMaster>(row, std::set<std::string>{version}));
      previews[version] = (folder.path() / "files" / "full.jpg").string();
    }
    const auto reader = std::make_shared<testing::PreviewReader>(catalog, masters, previews);
    const auto result = destination.convert(reader, folder.path() / "out");
    ASSERT_TRUE(result);
    std::multiset<std::string> named;
    for (const auto& object : result->issueObjects(CatalogCreatorIssueCategory::catalogContent,
                                                   CatalogCreatorIssueSubCategory::corruptedDataInSource()))
      named.insert(object.name);
    EXPECT_EQ(named, (std::multiset<std::string>{"Kyoto/garbled.jpg", "\xE6\x9D\xB1\xE4\xBA\xAC/garbled.jpg"}))
        << result->csvData().value_or("");
  }
}

// Only full-size previews are asked for, and the photo's largest level was cut while Lightroom
// rendered it: what the tree receives as the photo's preview is an image, or nothing with the run
// saying so, never the cut bytes counted as a preview that came across.
TEST(DamagedPreviews, ACutFullSizeLevelIsNeverCopiedAsAFullSizePreview) {
  tests::TemporaryFolder folder;
  TemporaryFolderForPreviews temporary(folder.path() / "tmp");
  const auto source = testing::buildCutFullLevelLightroomCatalog(folder.path() / "source");
  auto reader = LightroomCatalogHelper::make(
      source, CatalogHelperConfiguration{
                  CatalogHelperConfigurationOption(CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)});
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  const auto out = folder.path() / "out";
  FoldersCatalogCreatorOptions options("Out", out.string());
  options.copyReferencedMasterFiles_ = true;
  options.previewImportType_ = PreviewImportType::Always;
  options.previewImportQuality_ = PreviewImportQuality::FullSizeOnly;
  const auto result = convertIntoFolders(reader, options).result;
  ASSERT_TRUE(result);
  const auto previews = fs::path(options.previewFolderPath());
  int images = 0;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(previews, error)) {
    if (!entry.is_regular_file()) continue;
    const auto picture = core::ImageSource::fromURL(entry.path().string());
    EXPECT_TRUE(picture && picture->cgImage(0)) << entry.path() << " (" << entry.file_size() << " bytes) is no image"
                                                << "\n"
                                                << result->csvData().value_or("");
    if (picture && picture->cgImage(0)) ++images;
  }
  EXPECT_EQ(result->previewsCount(), images) << result->csvData().value_or("");
}

}  // namespace
}  // namespace tremoline::kit
