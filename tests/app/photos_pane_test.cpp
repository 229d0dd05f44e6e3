// The rules between the options of the settings panes: where an Apple Photos conversion puts the
// photos (copying, embedding and the library's macOS generation) and the texts it shows, the
// referenced folders of Luminar, the preview rows and the naming example.

#include <gtest/gtest.h>

#include <functional>

#include "app/conversion_screen_model.h"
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

OptionSetting given(const std::string& flag, const std::string& value = "yes") {
  return {DestinationTable::optionForFlag(flag), value};
}

// The command line asks for the same rules the pane keeps: embedding and a Big Sur library take
// the photos into the library, and asking for copies as well is refused with the reason.
TEST(PhotosPane, TheCommandLineSettlesEmbeddingAndTheGeneration) {
  const auto* photos = DestinationTable::shared().find("photos");
  ASSERT_NE(photos, nullptr);
  const struct {
    std::vector<OptionSetting> settings;
    bool copy, embed;
    const char* version;
    const char* refusal;
  } cases[] = {
      {{}, true, false, "v6", nullptr},
      {{given("--embed")}, false, true, "v6", nullptr},
      {{given("--photos-version", "v5")}, false, true, "v5", nullptr},
      {{given("--photos-version", "v5"), given("--reference", "no")}, false, true, "v5", nullptr},
      {{given("--embed"), given("--copy")}, false, false, "", "--embed and --copy exclude each other"},
      {{given("--photos-version", "v5"), given("--copy")}, false, false, "", "--copy has no effect with"},
      {{given("--embed"), given("--layout", "year-month")}, false, false, "", "--layout has no effect with"},
      {{given("--photos-version", "v7")}, false, false, "", "--photos-version takes v6|v5"},
  };
  for (const auto& c : cases) {
    std::string names;
    for (const auto& s : c.settings) names += s.option->flag + " " + s.value + " ";
    SCOPED_TRACE(names);
    if (c.refusal) {
      try {
        applySettings(*photos, c.settings, kit::CatalogType::lightroom());
        ADD_FAILURE() << "expected a refusal";
      } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
      }
      continue;
    }
    const auto options = applySettings(*photos, c.settings, kit::CatalogType::lightroom());
    EXPECT_EQ(options.copyReferencedMasterFiles, c.copy);
    EXPECT_EQ(options.embedMediaInLibrary, c.embed);
    EXPECT_EQ(options.targetLibraryVersion, c.version);
  }
}

// What the pane changes, as it reaches the run: the settings it hands on settle to the same options.
TEST(PhotosPane, ThePanesChangesReachTheRun) {
  const auto* photos = DestinationTable::shared().find("photos");
  ASSERT_NE(photos, nullptr);
  auto options = photosOptions();
  EXPECT_TRUE(changePaneValue(*photos, options, "photos-version", "v5"));
  EXPECT_TRUE(options.embedMediaInLibrary);
  EXPECT_FALSE(options.copyReferencedMasterFiles);
  const auto settled = applySettings(*photos, settingsFor(*photos, options, kit::CatalogType::lightroom()),
                                     kit::CatalogType::lightroom());
  EXPECT_TRUE(settled.embedMediaInLibrary);
  EXPECT_FALSE(settled.copyReferencedMasterFiles);
  EXPECT_EQ(settled.targetLibraryVersion, "v5");
  // A value the option does not take, or an option of another pane, changes nothing.
  EXPECT_FALSE(changePaneValue(*photos, options, "photos-version", "v4"));
  EXPECT_FALSE(changePaneValue(*photos, options, "xmp", "yes"));
  EXPECT_EQ(options.targetLibraryVersion, "v5");
}

const PaneRow* rowOf(const std::vector<PaneRow>& rows, const std::string& id) {
  for (const auto& row : rows) {
    if (row.option->id == id) return &row;
  }
  return nullptr;
}

TEST(PaneRules, LuminarPreviewsReferencedFoldersAndTheVersionNameBox) {
  const auto* luminar = DestinationTable::shared().find("luminar4");
  ASSERT_NE(luminar, nullptr);
  auto options = luminar->makeOptions();
  // A Luminar source's edits come as they are: nothing to choose in the preview rows.
  auto rows = paneRows(*luminar, options, kit::CatalogType::luminarAI());
  ASSERT_TRUE(rowOf(rows, "previews"));
  EXPECT_TRUE(rowOf(rows, "previews")->enabledValues.empty());
  rows = paneRows(*luminar, options, kit::CatalogType::aperture());
  EXPECT_FALSE(rowOf(rows, "previews")->enabledValues.empty());
  // The referenced folders show while the masters stay where they are, and start afresh at every
  // change of the copy choice.
  EXPECT_FALSE(rowOf(rows, "reference-folders")->visible);
  EXPECT_TRUE(changePaneValue(*luminar, options, "copy", "no"));
  EXPECT_TRUE(rowOf(paneRows(*luminar, options, kit::CatalogType::aperture()), "reference-folders")->visible);
  EXPECT_TRUE(changePaneValue(*luminar, options, "reference-folders", "yes"));
  EXPECT_TRUE(options.createReferencedFolders);
  EXPECT_TRUE(changePaneValue(*luminar, options, "copy", "yes"));
  EXPECT_TRUE(changePaneValue(*luminar, options, "copy", "no"));
  EXPECT_FALSE(options.createReferencedFolders);
  // The version-name box waits for a suffix; a suffix of blanks is one.
  EXPECT_TRUE(changePaneValue(*luminar, options, "previews", "always"));
  rows = paneRows(*luminar, options, kit::CatalogType::aperture());
  EXPECT_FALSE(rowOf(rows, "preview-suffix-in-version-name")->visible);
  EXPECT_TRUE(changePaneValue(*luminar, options, "preview-suffix", "  "));
  rows = paneRows(*luminar, options, kit::CatalogType::aperture());
  EXPECT_TRUE(rowOf(rows, "preview-suffix-in-version-name")->visible);
}

TEST(PaneRules, TheNamingExampleComesFromTheStringTable) {
  EXPECT_EQ(previewNamingExample(""), platform::localized("Filename will be the same as master (with .jpg extension)"));
  EXPECT_EQ(previewNamingExample("_pv"), platform::localized("e.g.") + " DSC00123.jpg \xE2\x9F\xB6 DSC00123_pv.jpg");
  EXPECT_EQ(previewNamingExample("  "), platform::localized("e.g.") + " DSC00123.jpg \xE2\x9F\xB6 DSC00123.jpg");
}

}  // namespace
}  // namespace tremoline::app
