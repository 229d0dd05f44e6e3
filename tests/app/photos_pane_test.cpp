// Where an Apple Photos conversion puts the photos: the pane's rules between copying, embedding and
// the library's macOS generation, and the texts it shows.

#include <gtest/gtest.h>

#include <functional>

#include "app/destination_table.h"
#include "app/settings_pane_model.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator_options.h"
#include "platform/resources/string_table.h"

namespace tremoline::app {
namespace {

ConversionOptions photosOptions() {
  const auto* photos = DestinationTable::shared().find("photos");
  EXPECT_NE(photos, nullptr);
  auto options = photos->makeOptions();
  options.fileConvertedName = "Trip";
  options.catalogFolderPath = "/tmp/out";
  return options;
}

struct Shown {
  bool embed, copy, embedEnabled, copyEnabled, layoutEnabled, warning;
  const char* explanationKey;
};

void expectShown(const ConversionOptions& options, const Shown& expected, const std::string& step) {
  const auto pane = photosLibraryPane(options);
  EXPECT_EQ(pane.embedMedia, expected.embed) << step;
  EXPECT_EQ(pane.copyReferencedMasters, expected.copy) << step;
  EXPECT_EQ(pane.embedMediaEnabled, expected.embedEnabled) << step;
  EXPECT_EQ(pane.copyReferencedMastersEnabled, expected.copyEnabled) << step;
  EXPECT_EQ(pane.layoutEnabled, expected.layoutEnabled) << step;
  EXPECT_EQ(pane.showsBigSurWarning, expected.warning) << step;
  EXPECT_EQ(pane.explanation, platform::localized(expected.explanationKey)) << step;
  // Each text is the string table's, not its key.
  EXPECT_NE(pane.explanation, expected.explanationKey) << step;
  EXPECT_NE(pane.bigSurWarning, "ApplePhotos.LibraryDestination.BigSurWarning") << step;
}

TEST(PhotosPane, CopyingEmbeddingAndTheLibraryGeneration) {
  constexpr const char* monterey = "ApplePhotos.LibraryDestination.Monterey";
  constexpr const char* bigSur = "ApplePhotos.LibraryDestination.BigSur";
  auto options = photosOptions();
  EXPECT_EQ(options.targetLibraryVersion, kPhotosMontereyLibrary);

  struct Step {
    const char* name;
    std::function<void(ConversionOptions&)> change;
    Shown shown;
  };
  const Step steps[] = {
      {"as it opens", [](ConversionOptions&) {}, {false, true, true, true, true, false, monterey}},
      {"embedding on",
       [](ConversionOptions& o) {
         o.embedMediaInLibrary = true;
         applyPhotosPaneChange(o, PhotosPaneChange::embedMedia);
       },
       {true, false, true, true, false, false, monterey}},
      {"copying on again",
       [](ConversionOptions& o) {
         o.copyReferencedMasterFiles = true;
         applyPhotosPaneChange(o, PhotosPaneChange::copyReferencedMasters);
       },
       {false, true, true, true, true, false, monterey}},
      {"the Big Sur library",
       [](ConversionOptions& o) {
         o.targetLibraryVersion = photosLibraryVersionForTag(0);
         applyPhotosPaneChange(o, PhotosPaneChange::libraryVersion);
       },
       {true, false, false, false, false, true, bigSur}},
      // Back to Monterey: the boxes can change again, embedding stays until the user changes it.
      {"the Monterey library",
       [](ConversionOptions& o) {
         o.targetLibraryVersion = photosLibraryVersionForTag(1);
         applyPhotosPaneChange(o, PhotosPaneChange::libraryVersion);
       },
       {true, false, true, true, false, false, monterey}},
  };
  for (const auto& step : steps) {
    step.change(options);
    expectShown(options, step.shown, step.name);
  }
  EXPECT_EQ(photosLibraryVersionForTag(std::nullopt), kPhotosBigSurLibrary);
  EXPECT_EQ(photosLibraryVersionForTag(7), kPhotosMontereyLibrary);
}

// Options set both ways without the pane: copying beside the library wins.
TEST(PhotosPane, TheWriterNeverCopiesAndEmbedsAtOnce) {
  const auto* photos = DestinationTable::shared().find("photos");
  ASSERT_NE(photos, nullptr);
  const struct {
    bool copy, embed;
    bool writerCopies, writerEmbeds;
  } cases[] = {
      {true, true, true, false}, {false, true, false, true}, {true, false, true, false}, {false, false, false, false}};
  for (const auto& c : cases) {
    auto options = photosOptions();
    options.copyReferencedMasterFiles = c.copy;
    options.embedMediaInLibrary = c.embed;
    const auto creator = photos->creatorOptions(options);
    const auto* writer = dynamic_cast<const kit::NewApplePhotosCatalogCreatorOptions*>(creator.get());
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(writer->_copyReferencedMasterFiles, c.writerCopies) << c.copy << c.embed;
    EXPECT_EQ(writer->embedMediaInLibrary(), c.writerEmbeds) << c.copy << c.embed;
  }
}

}  // namespace
}  // namespace tremoline::app
