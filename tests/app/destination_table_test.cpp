// The destination table: every row's options exist and map onto its writer's options, options
// without effect are refused with their reason, defaults are the panes'.

#include "app/destination_table.h"

#include <gtest/gtest.h>

#include <set>

#include "app/conversion_options.h"
#include "kit/captureone/creator/captureone_catalog_creator_options.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/lightroom/creator/lightroom_catalog_creator_options.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator_options.h"

namespace tremoline::app {
namespace {

// A shorthand for the shared table that most tests here read. The unnamed namespace is reopened
// further down, so this helper and setting() also serve the pane and Capture One tests.
const DestinationTable& table() { return DestinationTable::shared(); }

// Turns a flag as typed into the option and value pair that applySettings takes. A toggle needs
// only its flag because the value defaults to "yes". An option's negation gives "no" whatever
// value is passed, so setting("--no-develop") asks for develop "no", while setting("--layout",
// "flat") keeps "flat".
OptionSetting setting(const std::string& flag, const std::string& value = "yes") {
  const auto* option = DestinationTable::optionForFlag(flag);
  EXPECT_NE(option, nullptr) << flag;
  // The "no" comes from an exact match with the option's negation, not from the prefix "--no-".
  // The flag "--no-videos" therefore carries "yes" and switches the ignoring of videos on, which
  // the Capture One test below relies on.
  return {option, option->negation == flag ? std::string("no") : value};
}

// Walks the whole table so that a new row or option is checked without touching this test. For
// each row it looks up the ids the row names, tries every known option against it, and then builds
// its writer options once.
TEST(DestinationTable, EveryRowNamesKnownOptionsAndRefusesTheOthersWithAReason) {
  ASSERT_GE(table().destinations().size(), 2u);
  std::set<std::string> names;
  for (const auto& destination : table().destinations()) {
    SCOPED_TRACE(destination.name);
    // insert() reports false in second for a name already seen, so two rows with one name fail
    // here. The name has to be unique because find() looks a row up by it.
    EXPECT_TRUE(names.insert(destination.name).second);
    EXPECT_FALSE(destination.optionsClass.empty());
    for (const auto& id : destination.optionIds) EXPECT_NE(DestinationTable::option(id), nullptr) << id;
    // Goes through all known options rather than the row's own list, so both the accepted and the
    // refused ones are covered.
    for (const auto& option : DestinationTable::options()) {
      const auto refusal = destination.refusal(option.id);
      // The two answers must be exact opposites: an option that is accepted yet has a refusal
      // fails, and so does one that is not accepted but gives no reason.
      EXPECT_EQ(refusal.has_value(), !destination.accepts(option.id));
      if (refusal) {
        // Only this opening is fixed; the row's own explanation may surround it. For an option
        // with the flag --develop in the folders row, the text must contain "--develop has no
        // effect for --to folders".
        EXPECT_NE(refusal->find(option.flag + " has no effect for --to " + destination.name), std::string::npos);
      }
    }
    // How a used export folder is taken is chosen with the folder, never in a pane: every run can
    // write beside what it holds, only a folder tree is merged into.
    for (const auto& id : destination.exportFolderOptionIds) {
      EXPECT_NE(DestinationTable::option(id), nullptr) << id;
      // offers() speaks for the pane and accepts() for what a run may be given, so an id in this
      // list can be accepted although it must not be offered.
      EXPECT_FALSE(destination.offers(id)) << id;
    }
    EXPECT_TRUE(destination.accepts("force"));
    // Comparing two booleans tests both directions: a file system row that refuses merge fails,
    // and so does a row of another kind that accepts it.
    EXPECT_EQ(destination.accepts("merge"), destination.kind == kit::CatalogType::fileSystem());
    // Fresh options make writer options of the row's own kind.
    auto options = destination.makeOptions();
    options.fileConvertedName = "Name";
    options.catalogFolderPath = "/tmp/out";
    const auto creatorOptions = destination.creatorOptions(options);
    // The lines below dereference the result, so a null has to end the test here instead of only
    // being recorded.
    ASSERT_TRUE(creatorOptions);
    EXPECT_EQ(creatorOptions->catalogType(), destination.kind);
    EXPECT_EQ(creatorOptions->outputName(), "Name");
  }
}

TEST(DestinationTable, DefaultsAreThoseOfThePanes) {
  const auto lightroom = table().find("lightroom")->makeOptions();
  const auto folders = table().find("folders")->makeOptions();
  // Takes pointers to the two option sets, so both are held to the same defaults without being
  // copied. The Capture One row is left out because it differs: it references masters and has a
  // flat layout by default.
  for (const auto* options : {&lightroom, &folders}) {
    EXPECT_TRUE(options->copyReferencedMasterFiles);
    EXPECT_TRUE(options->separateImageAndVideoMasterHierarchies);
    EXPECT_EQ(options->targetFolderStructure, kit::FolderLayoutType::YearMonth);
    EXPECT_EQ(options->previewImportType, kit::PreviewImportType::Never);
  }
  // The leading line break with its indent and the closing line break pin the whole line, so a
  // longer value that merely starts with v12 would not match.
  EXPECT_NE(optionsDescription(lightroom).find("\n  target library version: v12\n"), std::string::npos);
  // A folder tree has no library version, yet the line is still expected, with nothing after the
  // colon and space.
  EXPECT_NE(optionsDescription(folders).find("\n  target library version: \n"), std::string::npos);
  // Every option that reaches a writer is described, also those the panes' text left out.
  for (const char* line : {"\n  separate image and video hierarchies: yes", "\n  transfer develop settings: yes",
                           "\n  preview suffix in version names: no", "\n  skip file metadata: no"}) {
    EXPECT_NE(optionsDescription(lightroom).find(line), std::string::npos) << line;
  }
  // read() goes the other way from a setting: it turns the field back into the word a user would
  // type, so the YearMonth value reads as "year-month".
  EXPECT_EQ(DestinationTable::option("layout")->read(folders), "year-month");
  EXPECT_EQ(DestinationTable::option("copy")->read(lightroom), "yes");
}

// Follows values along the full path, from typed settings through applySettings to the shared
// options, and from there through creatorOptions to the fields of the concrete writer class.
TEST(DestinationTable, OptionsMapOntoEachWritersOptions) {
  // Some of these settings depend on one another. Without --previews when-lossy, the preview
  // suffix would be refused as having no effect with --previews never, and so would the quality.
  const std::vector<OptionSetting> settings = {setting("--xmp"),
                                               setting("--ignore-videos"),
                                               setting("--no-separate-videos"),
                                               setting("--layout", "year-month-day"),
                                               setting("--previews", "when-lossy"),
                                               setting("--preview-quality", "any-size"),
                                               setting("--preview-suffix", "-p"),
                                               setting("--no-develop"),
                                               setting("--library-structure", "separate-albums-and-projects"),
                                               setting("--lightroom-version", "v10"),
                                               setting("--preview-suffix-in-version-name")};
  // The source kind takes part in the check. With a file system source, --xmp passes here because
  // masters are copied by default; adding --reference would get it refused.
  auto options = applySettings(*table().find("lightroom"), settings, kit::CatalogType::fileSystem());
  options.catalogFolderPath = "/tmp/out";
  const auto built = table().find("lightroom")->creatorOptions(options);
  // creatorOptions hands out the writer options through a common base, so the cast both proves the
  // concrete type and gives access to its fields. The pointer is borrowed from built and is valid
  // only while built lives.
  const auto* lr = dynamic_cast<const kit::LightroomCatalogCreatorOptions*>(built.get());
  ASSERT_NE(lr, nullptr);
  EXPECT_TRUE(lr->_exportSidecarXMP);
  EXPECT_TRUE(lr->_ignoreVideos);
  EXPECT_FALSE(lr->separateImageAndVideoMasterHierarchies);
  // No setting above mentions copying, so this shows that applySettings starts from the row's
  // defaults and changes only what was asked for.
  EXPECT_TRUE(lr->_copyReferencedMasterFiles);
  EXPECT_EQ(lr->_folderLayout, kit::FolderLayoutType::YearMonthDay);
  EXPECT_EQ(lr->_previewImportType, kit::PreviewImportType::WhenLossy);
  EXPECT_EQ(lr->_previewImportQuality, kit::PreviewImportQuality::AnySize);
  EXPECT_EQ(lr->_previewFileNameSuffix, "-p");
  EXPECT_TRUE(lr->_applyPreviewSuffixToVersionName);
  EXPECT_FALSE(lr->_shouldTransferDevelopSettings);
  // Also a default that passes through untouched: --no-develop clears the transfer of develop
  // settings but does not clear this flag.
  EXPECT_TRUE(lr->_adjustDevelopSettingsUsingML);
  EXPECT_EQ(lr->libraryStructureExportType, kit::LibraryStructureExportType::SeparateAlbumsAndProjects);
  EXPECT_EQ(lr->_targetLibraryVersion, kit::LRLibraryVersion::v10);
  EXPECT_EQ(lr->_presetConversionType, kit::PresetsConversionType::Never);

  // A folder tree never applies the suffix to version names nor carries develop settings.
  auto folderOptions =
      applySettings(*table().find("folders"), {setting("--reference"), setting("--previews", "always")},
                    kit::CatalogType::lightroom());
  // Both fields are set directly because applySettings would refuse --develop for a folder tree.
  // This puts creatorOptions itself to the test: it has to write false for them even when the
  // shared options say true.
  folderOptions.applyPreviewSuffixToVersionName = true;
  folderOptions.shouldTransferDevelopSettings = true;
  const auto folderBuilt = table().find("folders")->creatorOptions(folderOptions);
  const auto* fs = dynamic_cast<const kit::FoldersCatalogCreatorOptions*>(folderBuilt.get());
  ASSERT_NE(fs, nullptr);
  EXPECT_FALSE(fs->copyReferencedMasterFiles());
  EXPECT_FALSE(fs->applyPreviewSuffixToVersionName());
  EXPECT_FALSE(fs->shouldTransferDevelopSettings());
  EXPECT_FALSE(fs->adjustDevelopSettingsUsingML());
  EXPECT_EQ(fs->previewImportType(), kit::PreviewImportType::Always);
}

TEST(DestinationTable, APhotosLibraryLaysOutCopiedMastersOnlyWhenAsked) {
  const auto& photos = *table().find("photos");
  // Runs one list of settings through the same path as a real choice and returns the layout the
  // writer would get, so the two checks below differ only in what was asked for.
  const auto layoutOf = [&](const std::vector<OptionSetting>& settings) {
    auto options = applySettings(photos, settings, kit::CatalogType::lightroom());
    options.catalogFolderPath = "/tmp/out";
    const auto built = photos.creatorOptions(options);
    const auto* p = dynamic_cast<const kit::NewApplePhotosCatalogCreatorOptions*>(built.get());
    EXPECT_NE(p, nullptr);
    // A lambda that returns a value cannot use the ASSERT macros, so a failed cast is recorded
    // above and this guard avoids the null pointer. Falling back to Flat cannot hide the failure,
    // as the check above has already marked the test failed.
    return p ? p->folderLayout() : kit::FolderLayoutType::Flat;
  };
  EXPECT_EQ(layoutOf({}), kit::FolderLayoutType::Flat);
  EXPECT_EQ(layoutOf({setting("--layout", "year-month-day")}), kit::FolderLayoutType::YearMonthDay);
}

// Table-driven check of applySettings: each case names a destination, a set of settings and a
// source kind, and says whether the set is taken or which words the refusal must contain.
TEST(DestinationTable, SettingsWithoutEffectAreRefusedWithTheReason) {
  struct Case {
    const char* destination;
    // Must hold at least one entry, because the trace in the loop below calls back() on it.
    std::vector<OptionSetting> settings;
    // The verdict can turn on this alone: --reference with --xmp for lightroom is refused from a
    // file system or Google Photos source and accepted from a new Apple Photos one.
    kit::CatalogType source;
    const char* reason;  // empty: accepted
  };
  // Contradictions are judged by meaning, not by spelling. "--layout year" beside "--layout
  // year-year-month-day" is accepted because both name one layout, and so is --copy beside
  // --copy-masters. Defaults count as well: --gps masters is refused for captureone although no
  // --reference was typed, since that row references masters unless told to copy. Order does not
  // count: --separate-videos followed by --reference is refused for luminar4 although the cause
  // comes second.
  const Case cases[] = {
      {"folders", {setting("--lightroom-version", "v10")}, kit::CatalogType::lightroom(), "has a generation"},
      {"folders", {setting("--develop")}, kit::CatalogType::lightroom(), "keeps no develop settings"},
      {"folders", {setting("--library-structure", "same-as-original")}, kit::CatalogType::lightroom(), "albums"},
      {"lightroom",
       {setting("--preview-quality", "any-size")},
       kit::CatalogType::fileSystem(),
       "--preview-quality has no effect with --previews never"},
      {"lightroom",
       {setting("--reference"), setting("--layout", "flat")},
       kit::CatalogType::fileSystem(),
       "--layout has no effect with --reference"},
      {"lightroom",
       {setting("--layout", "project")},
       kit::CatalogType::newApplePhotos(),
       "needs a source with projects"},
      {"lightroom", {setting("--layout", "project")}, kit::CatalogType::aperture(), ""},
      {"folders", {setting("--layout", "project-year-month")}, kit::CatalogType::fileSystem(), ""},
      {"lightroom", {setting("--layout", "sideways")}, kit::CatalogType::fileSystem(), "--layout takes flat|"},
      {"photos", {setting("--layout", "year-month-day")}, kit::CatalogType::lightroom(), ""},
      {"photos",
       {setting("--reference"), setting("--layout", "year-month")},
       kit::CatalogType::lightroom(),
       "--layout has no effect with --reference"},
      // Sidecars go beside copied masters only: a folder tree's files stay where they are.
      {"lightroom",
       {setting("--reference"), setting("--xmp")},
       kit::CatalogType::fileSystem(),
       "--xmp has no effect with --reference for a File System catalog"},
      {"lightroom",
       {setting("--reference"), setting("--xmp")},
       kit::CatalogType::googlePhotos(),
       "--xmp has no effect"},
      {"lightroom", {setting("--reference"), setting("--xmp")}, kit::CatalogType::newApplePhotos(), ""},
      {"lightroom", {setting("--xmp")}, kit::CatalogType::fileSystem(), ""},
      // Nor is a video of a folder tree copied: where copies would go is no choice, unless left as it is.
      {"lightroom",
       {setting("--reference"), setting("--no-separate-videos")},
       kit::CatalogType::fileSystem(),
       "--no-separate-videos has no effect with --reference for a File System catalog"},
      {"folders",
       {setting("--reference"), setting("--no-separate-videos")},
       kit::CatalogType::fileSystem(),
       "--no-separate-videos has no effect with --reference for a File System catalog"},
      {"lightroom", {setting("--reference"), setting("--separate-videos")}, kit::CatalogType::fileSystem(), ""},
      {"lightroom", {setting("--no-separate-videos")}, kit::CatalogType::fileSystem(), ""},
      {"lightroom", {setting("--reference"), setting("--no-separate-videos")}, kit::CatalogType::lightroom(), ""},
      // The styles folder and the presets folder serve the presets alone.
      {"captureone",
       {setting("--styles-folder", "/tmp/st")},
       kit::CatalogType::lightroom(),
       "--styles-folder has no effect with --presets never"},
      {"captureone",
       {setting("--lightroom-presets", "/tmp/lp")},
       kit::CatalogType::lightroom(),
       "--lightroom-presets has no effect with --presets never"},
      {"captureone",
       {setting("--presets", "tag"), setting("--styles-folder", "/tmp/st"), setting("--lightroom-presets", "/tmp/lp")},
       kit::CatalogType::lightroom(),
       ""},
      // The position goes into copies only: of the masters, of the previews, or of both.
      {"captureone",
       {setting("--gps", "masters")},
       kit::CatalogType::lightroom(),
       "--gps masters has no effect with --reference"},
      {"captureone", {setting("--copy"), setting("--gps", "masters")}, kit::CatalogType::lightroom(), ""},
      {"captureone",
       {setting("--gps", "previews")},
       kit::CatalogType::lightroom(),
       "--gps previews has no effect with --previews never"},
      {"captureone",
       {setting("--previews", "always"), setting("--gps", "previews")},
       kit::CatalogType::lightroom(),
       ""},
      {"captureone",
       {setting("--gps", "all")},
       kit::CatalogType::lightroom(),
       "--gps all has no effect with --reference and --previews never"},
      {"captureone", {setting("--previews", "always"), setting("--gps", "all")}, kit::CatalogType::lightroom(), ""},
      {"captureone", {setting("--gps", "never")}, kit::CatalogType::lightroom(), ""},
      // An option given twice with two values, or two options that set one thing two ways: which one
      // the user meant is not for the run to guess.
      {"lightroom",
       {setting("--copy"), setting("--reference")},
       kit::CatalogType::fileSystem(),
       "--copy and --reference contradict each other"},
      {"lightroom",
       {setting("--layout", "flat"), setting("--layout", "year-month")},
       kit::CatalogType::fileSystem(),
       "--layout flat and --layout year-month contradict each other"},
      {"lightroom",
       {setting("--name", "Wedding"), setting("--name", "Holiday")},
       kit::CatalogType::fileSystem(),
       "--name Wedding and --name Holiday contradict each other"},
      {"luminarneo",
       {setting("--separate-videos"), setting("--videos-with-masters")},
       kit::CatalogType::fileSystem(),
       "--separate-videos and --videos-with-masters contradict each other"},
      {"luminarneo",
       {setting("--no-separate-videos"), setting("--videos-with-masters")},
       kit::CatalogType::fileSystem(),
       ""},
      // The models adjust develop settings, and videos are placed only where they are converted and
      // copied; a toggle turned off asks for nothing and is taken.
      {"captureone",
       {setting("--no-develop"), setting("--models")},
       kit::CatalogType::lightroom(),
       "--models has no effect with --no-develop"},
      {"captureone", {setting("--no-develop"), setting("--no-models")}, kit::CatalogType::lightroom(), ""},
      {"captureone", {setting("--models")}, kit::CatalogType::lightroom(), ""},
      {"lightroom",
       {setting("--ignore-videos"), setting("--separate-videos")},
       kit::CatalogType::fileSystem(),
       "--separate-videos has no effect with --ignore-videos"},
      {"luminarneo",
       {setting("--separate-videos"), setting("--no-videos")},
       kit::CatalogType::lightroom(),
       "--separate-videos has no effect with --ignore-videos"},
      {"lightroom", {setting("--ignore-videos"), setting("--no-separate-videos")}, kit::CatalogType::fileSystem(), ""},
      {"folders",
       {setting("--reference"), setting("--separate-videos")},
       kit::CatalogType::lightroom(),
       "--separate-videos has no effect with --reference"},
      {"luminarneo",
       {setting("--ignore-videos"), setting("--videos-with-masters")},
       kit::CatalogType::lightroom(),
       "--videos-with-masters has no effect with --ignore-videos"},
      {"luminar4",
       {setting("--reference"), setting("--videos-with-masters")},
       kit::CatalogType::lightroom(),
       "--videos-with-masters has no effect with --reference"},
      {"luminarneo", {setting("--videos-with-masters")}, kit::CatalogType::lightroom(), ""},
      {"luminarneo",
       {setting("--reference"), setting("--ignore-videos"), setting("--videos-with-masters", "no")},
       kit::CatalogType::lightroom(),
       ""},
      {"luminar4",
       {setting("--separate-videos"), setting("--reference")},
       kit::CatalogType::lightroom(),
       "--separate-videos has no effect with --reference"},
      {"luminarneo", {setting("--reference"), setting("--no-separate-videos")}, kit::CatalogType::lightroom(), ""},
      // A referencing Lightroom catalog still gets a root folder of its own for the videos.
      {"lightroom", {setting("--reference"), setting("--separate-videos")}, kit::CatalogType::fileSystem(), ""},
      {"lightroom", {setting("--copy"), setting("--copy-masters")}, kit::CatalogType::fileSystem(), ""},
      {"lightroom",
       {setting("--layout", "year"), setting("--layout", "year-year-month-day")},
       kit::CatalogType::fileSystem(),
       ""},
  };
  for (const auto& c : cases) {
    // Names the case by its destination and its last setting, which is enough to find most
    // failures in a long table.
    SCOPED_TRACE(std::string(c.destination) + " " + c.settings.back().option->flag + " " + c.settings.back().value);
    try {
      // The returned options are dropped, as only acceptance or refusal matters here.
      applySettings(*table().find(c.destination), c.settings, c.source);
      // Reached only when nothing was thrown, so a case that expects a refusal fails here and
      // prints the reason it was waiting for.
      EXPECT_STREQ(c.reason, "");
    } catch (const std::invalid_argument& e) {
      // Needed before the search below: looking for an empty string succeeds at position 0, so
      // without this check a refusal of a case meant to be accepted would pass unnoticed.
      EXPECT_NE(std::string(c.reason), "") << e.what();
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

// A refusal names what leaves the option without effect as the user would type it: a toggle by its
// flag or its negation, a choice with its value.
TEST(DestinationTable, ARefusedDependentOptionNamesTheFlagAsTyped) {
  // Unlike the table above, these cases compare the whole message, so extra words before or after
  // it fail too.
  struct Case {
    const char* destination;
    std::vector<OptionSetting> settings;
    // A std::string on purpose: the comparison with what() below then goes by content. With two C
    // strings, EXPECT_EQ would compare their addresses.
    std::string message;
  } cases[] = {
      {"luminar4", {setting("--reference-folders")}, "--reference-folders has no effect with --copy"},
      {"lightroom", {setting("--reference"), setting("--layout", "flat")}, "--layout has no effect with --reference"},
      {"lightroom", {setting("--preview-suffix", "-p")}, "--preview-suffix has no effect with --previews never"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      applySettings(*table().find(c.destination), c.settings, kit::CatalogType::lightroom());
      // Without an exception no other check would run, so an accepted case has to be failed
      // explicitly.
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

TEST(DestinationTable, TheDefaultDestinationFallsBackToTheFirstBuiltOne) {
  // A source kind that has a row of its own gets that row; the two checks below cover a kind
  // without one and no known kind at all, which both end at the first row.
  EXPECT_EQ(table().defaultDestination(kit::CatalogType::lightroom())->name, "lightroom");
  // Aperture is read, never written.
  EXPECT_EQ(table().defaultDestination(kit::CatalogType::aperture())->name, table().destinations().front().name);
  EXPECT_EQ(table().defaultDestination(std::nullopt)->name, table().destinations().front().name);
  // With no rows there is no first one to fall back to, so the answer is a null pointer. Code that
  // may meet an empty table has to test the result before using it.
  const DestinationTable empty({});
  EXPECT_EQ(empty.defaultDestination(kit::CatalogType::lightroom()), nullptr);
}

}  // namespace
}  // namespace tremoline::app

#include "app/settings_pane_model.h"

namespace tremoline::app {
namespace {

// Finds a pane row by its option id. The result refers into the vector passed in, so with a
// temporary vector it may be used only within the same expression, as the layout checks below do.
const PaneRow& row(const std::vector<PaneRow>& rows, const std::string& id) {
  for (const auto& r : rows) {
    if (r.option->id == id) return r;
  }
  // Throwing lets a test assert that a row is absent, and keeps a misspelt id from being taken for
  // a hidden row.
  throw std::runtime_error("no row " + id);
}

// Checks that the rows are worked out from three inputs: the destination, the current options and
// the source kind, which may be unknown.
TEST(SettingsPaneModel, RowsFollowTheSourceAndTheDependencies) {
  const auto& lightroom = *table().find("lightroom");
  auto options = lightroom.makeOptions();
  auto rows = paneRows(lightroom, options, kit::CatalogType::lightroom());
  // There is one row for each option of the destination, hidden ones included; dependencies change
  // a row's visible flag and not the number of rows.
  EXPECT_EQ(rows.size(), lightroom.optionIds.size());
  // Project layouts only for sources that have projects; none at all before a source is known.
  EXPECT_EQ(row(rows, "layout").enabledValues,
            (std::vector<std::string>{"flat", "year-month", "year-month-day", "year-year-month-day"}));
  // The source with projects adds three layouts to the four listed above, 4 + 3 = 7.
  EXPECT_EQ(row(paneRows(lightroom, options, kit::CatalogType::aperture()), "layout").enabledValues.size(), 7u);
  // The row itself still exists without a source, since row() would otherwise throw; only its list
  // of selectable values is empty.
  EXPECT_TRUE(row(paneRows(lightroom, options, std::nullopt), "layout").enabledValues.empty());
  // The preview rows show only once previews are imported.
  EXPECT_FALSE(row(rows, "preview-quality").visible);
  EXPECT_FALSE(row(rows, "preview-suffix").visible);
  options.previewImportType = kit::PreviewImportType::WhenLossy;
  // Rows are a snapshot of the options at the time of the call, so they have to be built again
  // after the change for the preview rows to show.
  rows = paneRows(lightroom, options, kit::CatalogType::lightroom());
  EXPECT_TRUE(row(rows, "preview-quality").visible);
  EXPECT_EQ(row(rows, "previews").value, "when-lossy");
  // A folder tree's pane has no develop or library-version row.
  const auto folderRows = paneRows(*table().find("folders"), table().find("folders")->makeOptions(), std::nullopt);
  // The exception comes from the row() helper and means that the id is missing altogether, which
  // is stronger than a row that is present but not visible.
  EXPECT_THROW(row(folderRows, "develop"), std::runtime_error);
  EXPECT_THROW(row(folderRows, "lightroom-version"), std::runtime_error);
}

TEST(SettingsPaneModel, PreviewNamingExample) {
  EXPECT_EQ(previewNamingExample(""), "Filename will be the same as master (with .jpg extension)");
  // The two trailing spaces of the suffix are dropped: DSC00123 plus "-preview" gives
  // DSC00123-preview.jpg, with no gap before the extension.
  EXPECT_EQ(previewNamingExample("-preview  "), "e.g. DSC00123.jpg \xE2\x9F\xB6 DSC00123-preview.jpg");
}

}  // namespace
}  // namespace tremoline::app

namespace tremoline::app {
namespace {

TEST(DestinationTable, TheCaptureOneRowReferencesByDefaultAndMapsItsOwnOptions) {
  const auto* row = DestinationTable::shared().find("captureone");
  ASSERT_NE(row, nullptr);
  const auto defaults = row->makeOptions();
  // This default shapes the settings below: as masters are only referenced, --gps masters and
  // --layout would be refused without --copy.
  EXPECT_FALSE(defaults.copyReferencedMasterFiles);
  EXPECT_EQ(DestinationTable::option("layout")->read(defaults), "flat");
  EXPECT_EQ(DestinationTable::option("captureone-version")->read(defaults), "v23");
  EXPECT_EQ(DestinationTable::option("presets")->read(defaults), "never");
  // --gps masters stands before the --copy it depends on and is still accepted, so the settings
  // are judged as a whole and not one after another. Likewise, the styles and presets folders need
  // --presets apply, and the preview quality and suffix need --previews to be other than never.
  const std::vector<OptionSetting> settings = {setting("--captureone-version", "v20"),
                                               setting("--gps", "masters"),
                                               setting("--presets", "apply"),
                                               setting("--iptc-status-names"),
                                               setting("--no-models"),
                                               setting("--no-videos"),
                                               setting("--styles-folder", "/tmp/st"),
                                               setting("--lightroom-presets", "/tmp/lp"),
                                               setting("--copy"),
                                               setting("--layout", "year-month"),
                                               setting("--previews", "lossy"),
                                               setting("--preview-quality", "any-size"),
                                               setting("--preview-suffix", "-preview"),
                                               setting("--suffix-version-names")};
  auto options = applySettings(*row, settings, kit::CatalogType::lightroom());
  options.fileConvertedName = "C1";
  options.catalogFolderPath = "/tmp/out";
  const auto made = row->creatorOptions(options);
  const auto* c1 = dynamic_cast<const kit::CaptureOneCatalogCreatorOptions*>(made.get());
  ASSERT_NE(c1, nullptr);
  EXPECT_EQ(c1->_targetLibraryVersion, kit::CaptureOneLibraryVersion::v20);
  EXPECT_EQ(c1->writeExifGPSInMaster, kit::ExifBurnOption::OnlyInCopiedMasters);
  // "masters" reaches the writer as a burn into copied masters only, in line with the rule that
  // the position is not written into referenced originals.
  EXPECT_EQ(c1->presetConversionType(), kit::PresetsConversionType::ConvertAndApply);
  EXPECT_TRUE(c1->useIPTCStatusForVersionName);
  EXPECT_FALSE(c1->adjustDevelopSettingsUsingML());
  EXPECT_TRUE(c1->ignoreVideos());
  EXPECT_TRUE(c1->copyReferencedMasterFiles());
  EXPECT_EQ(c1->folderLayout(), kit::FolderLayoutType::YearMonth);
  EXPECT_EQ(c1->resolvedStylesFolder(), "/tmp/st");
  EXPECT_EQ(c1->lightroomPresetsFolder, "/tmp/lp");
  EXPECT_FALSE(c1->exportSidecarXMP());
  EXPECT_FALSE(c1->outputUUID());
  // The word typed was "lossy", which maps to the same value as "when-lossy" in the Lightroom
  // test.
  EXPECT_EQ(c1->previewImportType(), kit::PreviewImportType::WhenLossy);
  EXPECT_EQ(c1->previewImportQuality(), kit::PreviewImportQuality::AnySize);
  EXPECT_EQ(c1->previewFileNameSuffix(), "-preview");
  // Set through --suffix-version-names, another spelling of the --preview-suffix-in-version-name
  // flag used in the Lightroom test.
  EXPECT_TRUE(c1->applyPreviewSuffixToVersionName());
  // By default no preview is imported.
  const auto plain = row->creatorOptions(defaults);
  // Built from the untouched defaults, which shows that the preview type above came from the
  // setting and that applySettings worked on its own options.
  EXPECT_EQ(plain->previewImportType(), kit::PreviewImportType::Never);
  // Sidecars have no place in a Capture One catalog.
  EXPECT_THROW(applySettings(*row, {setting("--xmp")}, kit::CatalogType::lightroom()), std::invalid_argument);
}

}  // namespace
}  // namespace tremoline::app
