// The order and choices of the Luminar export run: import sessions earliest first, then the
// masters of no session; the quality collection each kind of edit puts a version in; images made
// from the source's previews.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "core/db/database.h"
#include "kit/adjustments/stored_image_adjustment_stack.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/luminar/creator/luminar_catalog_creator.h"
#include "kit/luminar/luminar_definitions.h"
#include "kit/luminar/luminar_native_adjustments.h"
#include "support/failing_copies.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/kit/lightroom/lightroom_previews_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// The reader comes back already loaded, so a caller can pass it straight to convertIntoLuminar.
// Reading metadata from disk is switched off: the photos these tests write are a few bytes of text
// with a .jpg name, and everything the run needs has to come from the catalog.
std::shared_ptr<LightroomCatalogHelper> lightroomReader(const std::string& path) {
  auto reader = LightroomCatalogHelper::make(
      path, CatalogHelperConfiguration{
                CatalogHelperConfigurationOption(CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)});
  reader->load(CatalogLoadingHint::standard);
  return reader;
}

// Rows are read by ascending id, which the tests take as the order in which the run wrote the
// images. A null name becomes an empty string, so such a row still shows up in a comparison
// instead of shortening the list.
std::vector<std::string> imageNamesInRowOrder(const std::string& catalog) {
  core::db::Configuration configuration;
  configuration.openMode = core::db::OpenMode::readOnly;
  core::db::Database db(catalog, configuration);
  std::vector<std::string> names;
  db.forEachRow("SELECT path_wide_ch FROM images ORDER BY _id_int_64", {},
                [&](const core::db::Row& row) { names.push_back(row.get<std::string>(0).value_or("")); });
  return names;
}

// A bare import session with just the two properties the sorting looks at, so that
// sortedImportSessions can be tested without a catalog or a reader. A date of nullopt stands for a
// session that has none.
class Session final : public ImportDefinition {
 public:
  Session(std::string uuid, std::optional<Date> date) : uuid_(std::move(uuid)), date_(date) {}
  std::string uuid() const override { return uuid_; }
  std::optional<Date> importDate() const override { return date_; }

 private:
  std::string uuid_;
  std::optional<Date> date_;
};

// The masters are added as loose, late, early, undated and the imports as late, no date, early.
// The expected order matches neither, so it can come only from sorting the sessions by date and
// then appending the master that belongs to none.
TEST(LuminarExportOrder, ImportSessionsAreTakenEarliestFirstThenTheMastersOfNoSession) {
  tests::TemporaryFolder folder;
  const fs::path photos = folder.path() / "Photos";
  fs::create_directories(photos);
  // The files hold their own name as text. They only have to exist under the folder the catalog
  // names; nothing here depends on their being readable pictures.
  for (const char* name : {"late.jpg", "early.jpg", "loose.jpg", "undated.jpg"}) std::ofstream(photos / name) << name;
  const std::string source = (folder.path() / "Source.lrcat").string();
  {
    // The block ends the fixture's life, after an explicit close, before the reader opens the same
    // catalog file below.
    tests::LightroomFixture f(source);
    const auto root = f.addRootFolder(photos.string() + "/", "Photos");
    const auto top = f.addFolder(root, "");
    // The loose master comes first in the catalog, the later session before the earlier one.
    f.addMaster("LOOSE", top, "loose");
    const auto late = f.addMaster("LATE", top, "late");
    const auto early = f.addMaster("EARLY", top, "early");
    const auto undated = f.addMaster("UNDATED", top, "undated");
    const auto lateImport = f.addImport(std::string("Late"), "2021-03-01T10:00:00");
    // The empty date string gives a session without a date. It is added between the two dated
    // ones, so its master arriving third shows that it was moved behind both.
    const auto noDateImport = f.addImport(std::string("No date"), "");
    const auto earlyImport = f.addImport(std::string("Early"), "2019-03-01T10:00:00");
    f.addImportImage(late, lateImport);
    f.addImportImage(undated, noDateImport);
    f.addImportImage(early, earlyImport);
    f.close();
  }
  LuminarCatalogCreatorOptions options("Ordered", (folder.path() / "out").string());
  const auto outcome = convertIntoLuminar(lightroomReader(source), options);
  // Both assertions have to stop the test, because the next check dereferences catalogPath.
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath);
  EXPECT_EQ(imageNamesInRowOrder(*outcome.catalogPath),
            (std::vector<std::string>{"early.jpg", "late.jpg", "undated.jpg", "loose.jpg"}));
}

TEST(LuminarExportOrder, UndatedSessionsFollowTheDatedOnesInTheReadersOrder) {
  // The dates are offsets from a default Date, since only their order relative to one another
  // matters here.
  const auto at = [](int seconds) { return std::optional<Date>(Date{} + std::chrono::seconds(seconds)); };
  // The list covers each rule at once: the null entry is dropped, D1 and D1b share 100 seconds and
  // keep the order they came in, D3 follows at 300, and U1 and U2 go last, again in the order
  // given. Six entries therefore give five names. An unstable sort could swap D1 with D1b or U1
  // with U2.
  const std::vector<ImportDefinitionPtr> sessions{std::make_shared<Session>("U1", std::nullopt),
                                                  std::make_shared<Session>("D3", at(300)),
                                                  nullptr,
                                                  std::make_shared<Session>("D1", at(100)),
                                                  std::make_shared<Session>("U2", std::nullopt),
                                                  std::make_shared<Session>("D1b", at(100))};
  std::vector<std::string> order;
  // The loop dereferences each session unchecked, which relies on the sorted list having no null
  // entry left.
  for (const auto& session : sortedImportSessions(sessions)) order.push_back(session->uuid());
  EXPECT_EQ(order, (std::vector<std::string>{"D1", "D1b", "D3", "U1", "U2"}));
}

// A query that yields no value gives -1, which no count can be, so it can't pass for an expected
// 0. The database is opened read-only for this one query and closed on return.
std::int64_t count(const std::string& catalog, const std::string& sql) {
  core::db::Configuration configuration;
  configuration.openMode = core::db::OpenMode::readOnly;
  core::db::Database db(catalog, configuration);
  return db.fetchValue<std::int64_t>(sql).value_or(-1);
}

// A Lightroom catalog of an edited and an unedited photo, each with its previews.
std::string buildEditedAndPlainWithPreviews(const fs::path& folder) {
  const fs::path photos = folder / "Photos";
  fs::create_directories(photos);
  for (const char* name : {"edited.jpg", "plain.jpg"}) std::ofstream(photos / name) << name;
  const std::string source = (folder / "Source.lrcat").string();
  // The ids outlive the first block because the previews are tied to the photos by them, and the
  // previews are written only after the catalog has been closed.
  std::int64_t edited = 0;
  std::int64_t plain = 0;
  {
    tests::LightroomFixture f(source);
    const auto root = f.addRootFolder(photos.string() + "/", "Photos");
    const auto top = f.addFolder(root, "");
    edited = f.addMaster("EDITED", top, "edited");
    plain = f.addMaster("PLAIN", top, "plain");
    // This exposure is the only difference in editing between the two photos. It makes the edited
    // version approximate, while the plain one stays exact.
    f.addDevelopSettings(edited, tests::LightroomFixture::developText("Exposure2012 = 0.5"));
    f.close();
  }
  {
    tests::LightroomPreviewsFixture previews(source);
    // Both photos get a preview, the plain one too. If the plain photo has no preview image in the
    // result, that is due to the choice by quality and not to a lack of something to import.
    for (const auto& [id, uuid] :
         {std::pair{edited, std::string("8D3A61F2")}, std::pair{plain, std::string("9E4B72A3")}}) {
      // Two levels are recorded for each photo, and the pyramid file written next holds two JPEGs
      // to go with them, the smaller first in both lists.
      previews.addPyramidWithLevels(id, uuid, "d1", {120, 240});
      previews.writePyramidFile(
          uuid, "d1", {tests::LightroomPreviewsFixture::jpeg(12, 8), tests::LightroomPreviewsFixture::jpeg(24, 16)});
    }
    previews.close();
  }
  return source;
}

// The same source is converted twice, into separate output folders, and must give the same result.
// With two masters, a part size of 512 puts both in one part, and a size of 1 makes two parts.
TEST(LuminarExportPreviews, AnEditedVersionGetsAnImageFromItsPreviewInThePreviewsFolder) {
  tests::TemporaryFolder folder;
  const std::string source = buildEditedAndPlainWithPreviews(folder.path());
  // With a master a part, the preview image of the first is written a part before the collections.
  for (const std::size_t mastersPerPart : {std::size_t{512}, std::size_t{1}}) {
    SCOPED_TRACE(mastersPerPart);
    LuminarCatalogCreatorOptions options("WithPreviews",
                                         (folder.path() / ("out-" + std::to_string(mastersPerPart))).string());
    // This choice takes in the approximate version and leaves out the exact one, which is why a
    // single preview is expected although the source has two.
    options._previewImportType = PreviewImportType::WhenApproximateOrLossy;
    options._previewImportQuality = PreviewImportQuality::AnySize;
    options._previewFileNameSuffix = "-preview";
    options._mastersPerPart = mastersPerPart;
    // The Lightroom reader writes each preview it hands out into the temporary folder: this test's own.
    const char* previousTemporary = std::getenv("TMPDIR");
    // The value is copied before setenv runs, because the pointer from getenv may no longer be
    // valid once the environment changes. The pointer itself is used afterwards only to tell
    // whether the variable was set.
    const std::string keptTemporary = previousTemporary ? previousTemporary : "";
    const fs::path temporary = folder.path() / ("tmp-" + std::to_string(mastersPerPart));
    fs::create_directories(temporary);
    // The variable belongs to the whole process, so it is set before the reader is made and put
    // back as soon as the conversion returns.
    setenv("TMPDIR", temporary.c_str(), 1);
    const auto outcome = convertIntoLuminar(lightroomReader(source), options);
    // The restoring comes before the checks, since a failed ASSERT or FAIL leaves the function at
    // once. A variable that wasn't set before is removed again, because an empty TMPDIR is not the
    // same as none.
    if (previousTemporary)
      setenv("TMPDIR", keptTemporary.c_str(), 1);
    else
      unsetenv("TMPDIR");
    // The error is rethrown to get at its description, so a failing run reports the reason and not
    // just that there was an error.
    if (outcome.error) {
      try {
        std::rethrow_exception(outcome.error);
      } catch (const std::exception& error) {
        FAIL() << localizedDescriptionOf(error);
      }
    }
    ASSERT_TRUE(outcome.result && outcome.catalogPath);
    // The approximately converted version gets a second image; the unedited one gets none.
    EXPECT_EQ(outcome.result->previewsCount(), 1);
    // The three rows are edited, plain and the image made from the preview of edited.
    EXPECT_EQ(count(*outcome.catalogPath, "SELECT count(*) FROM images"), 3);
    const fs::path previewFolder =
        folder.path() / ("out-" + std::to_string(mastersPerPart)) / options.PREVIEW_FOLDER_NAME;
    // Directory iteration has no fixed order. The comparison can do without sorting because
    // exactly one file is expected; with more files the names would have to be sorted first.
    std::vector<std::string> files;
    for (const auto& item : fs::recursive_directory_iterator(previewFolder))
      if (item.is_regular_file()) files.push_back(item.path().filename().string());
    // Named after its photo, as the other writers name it, not after the reader's working file.
    EXPECT_EQ(files, std::vector<std::string>{"edited-preview.jpg"});
    EXPECT_EQ(count(*outcome.catalogPath, "SELECT count(*) FROM images WHERE path_wide_ch = 'edited-preview.jpg'"), 1);
    // The preview image is in the migrated-previews album, the edited version in the approximate one.
    const auto members = [&](const std::string& name) {
      // A row in filters_images ties an album, by its key id, to an image. The name is matched by
      // its beginning, so text after it makes no difference. The result is 0 both for an empty
      // album and for one that doesn't exist, so this can't show that an album is absent.
      return count(*outcome.catalogPath,
                   "SELECT count(*) FROM filters_images fi JOIN filters f ON f._id_int_64 = fi._key_id_int_64 "
                   "WHERE f.name_wide_ch LIKE '" +
                       name + "%'");
    };
    EXPECT_EQ(members("Migrated Previews"), 1);
    // A count of 2 here would mean that the preview image had been put in its version's quality
    // collection as well as in its own.
    EXPECT_EQ(members("Approximate Conversion"), 1);
    // The exact collection has its name, as in the other writers, but no album: Luminar keeps none.
    const auto creator = LuminarCatalogCreator::make(&options);
    // The creator is made only to read the collection's name; it takes no part in the conversion
    // checked above.
    ASSERT_TRUE(creator);
    EXPECT_EQ(creator->EXACT_CONVERSION_COLLECTION, "Exact Conversion");
    EXPECT_EQ(count(*outcome.catalogPath, "SELECT count(*) FROM filters WHERE name_wide_ch LIKE 'Exact Conversion%'"),
              0);
    // The run reports the number of imported previews as a text among the catalog content issues.
    // The wording is fixed with a plural, so a single preview reads "1 previews".
    bool noted = false;
    for (const auto& text : outcome.result->issueTexts(CatalogCreatorIssueCategory::catalogContent, false))
      if (text.find("1 previews") != std::string::npos) noted = true;
    EXPECT_TRUE(noted);
  }
}

using tests::FailingCopies;

// The image made from a preview goes with its photo when the photo's copy fails, and alone when its
// own copy fails: neither stays pointing at a missing file, in its album or counted as arrived.
TEST(LuminarExportPreviews, AnImageFromAPreviewGoesWhenItsOwnOrItsPhotosCopyFails) {
  tests::TemporaryFolder folder;
  const std::string source = buildEditedAndPlainWithPreviews(folder.path());
  // The migrated-previews collection, made with its first member, goes when its only member goes; the
  // quality collections are in every catalog the run makes.
  struct Case {
    // The name of the file whose copy is made to fail. The two lists after it are what has to
    // remain: the image names in row order, and those of the two collections looked up below that
    // still exist.
    std::string failing;
    std::vector<std::string> images;
    std::vector<std::string> collections;
  };
  // When edited.jpg fails, the photo and its preview image both go and only plain.jpg is left.
  // When edited-preview.jpg fails, the photo stays. The approximate collection remains in both
  // cases, even in the first, where the version that belonged to it is gone.
  const std::vector<Case> cases = {{"edited.jpg", {"plain.jpg"}, {"Approximate Conversion"}},
                                   {"edited-preview.jpg", {"edited.jpg", "plain.jpg"}, {"Approximate Conversion"}}};
  const fs::path temporary = folder.path() / "tmp";
  fs::create_directories(temporary);
  const char* previousTemporary = std::getenv("TMPDIR");
  const std::string keptTemporary = previousTemporary ? previousTemporary : "";
  setenv("TMPDIR", temporary.c_str(), 1);
  // Three applications times two failing files make six runs. All of them share one source catalog
  // and one temporary folder.
  for (const auto app : {LuminarAppVersion::luminar4, LuminarAppVersion::luminarAI, LuminarAppVersion::luminarNeo})
    for (const auto& [failing, images, collections] : cases) {
      SCOPED_TRACE(std::string(displayName(app)) + " failing " + failing);
      // The application and the failing file are both part of the folder name, so that no run
      // finds the output of another.
      const fs::path out = folder.path() / (std::string(displayName(app)) + " " + failing);
      LuminarCatalogCreatorOptions options("Failing", out.string());
      options.appVersion = app;
      // The masters have to be copied for this test: if they were only referenced, there would be
      // no copy of edited.jpg that could fail.
      options._copyReferencedMasterFiles = true;
      options._previewImportType = PreviewImportType::WhenApproximateOrLossy;
      options._previewImportQuality = PreviewImportQuality::AnySize;
      options._previewFileNameSuffix = "-preview";
      // The outcome is declared outside the block so that it survives it, while the object that
      // makes copies fail is gone before any check runs.
      LuminarConversionOutcome outcome;
      {
        FailingCopies copies({failing});
        outcome = convertIntoLuminar(lightroomReader(source), options);
      }
      // A file that can't be copied is not an error of the run: the conversion finishes and gives
      // a catalog without that image.
      ASSERT_FALSE(outcome.error);
      ASSERT_TRUE(outcome.result && outcome.catalogPath);
      EXPECT_EQ(imageNamesInRowOrder(*outcome.catalogPath), images);
      // The preview is not counted in either case, whether its own copy failed or it was dropped
      // along with its photo.
      EXPECT_EQ(outcome.result->previewsCount(), 0);
      // Each membership row must point at an image that still exists. Deleting an image without
      // its rows in filters_images would leave the album with a member that can't be found.
      EXPECT_EQ(
          count(*outcome.catalogPath,
                "SELECT count(*) FROM filters_images WHERE _val_id_int_64 NOT IN (SELECT _id_int_64 FROM images)"),
          0);
      EXPECT_EQ(count(*outcome.catalogPath,
                      "SELECT count(*) FROM filters_images fi JOIN filters f ON f._id_int_64 = fi._key_id_int_64 "
                      "WHERE f.name_wide_ch LIKE 'Migrated Previews%'"),
                0);
      // One connection serves the queries that follow, where count would open the catalog anew for
      // each.
      core::db::Configuration readOnly;
      readOnly.openMode = core::db::OpenMode::readOnly;
      core::db::Database catalog(*outcome.catalogPath, readOnly);
      std::vector<std::string> made;
      // Both collections are asked for together, so a migrated-previews album left behind and a
      // missing approximate one each show up as a difference in the list. The names are then
      // compared in full, so nothing may follow them here.
      for (const auto& row : catalog.fetchAll("SELECT name_wide_ch FROM filters WHERE name_wide_ch LIKE 'Migrated "
                                              "Previews%' OR name_wide_ch LIKE 'Approximate Conversion%'"))
        made.push_back(row.require<std::string>("name_wide_ch"));
      EXPECT_EQ(made, collections);
      // Removing a collection also means removing the rows that refer to it in these two tables.
      // Each query counts the rows whose filter is gone, and the query text is printed on failure
      // to tell them apart.
      for (const auto* orphans :
           {"SELECT count(*) FROM filter_attribute WHERE _out_id_int_64 NOT IN (SELECT _id_int_64 FROM filters)",
            "SELECT count(*) FROM filter_system WHERE descendant_int_64 NOT IN (SELECT _id_int_64 FROM filters)"})
        EXPECT_EQ(catalog.fetchValue<std::int64_t>(orphans).value_or(-1), 0) << orphans;
      // The whole output folder is searched, because the place of this database is not assumed. A
      // run that writes none passes the loop without a check.
      for (const auto& entry : fs::recursive_directory_iterator(out)) {
        if (entry.path().filename() != "migration_db.db") continue;
        // The pattern finds edited-preview.jpg but neither photo, as edited.jpg and plain.jpg
        // don't contain the word.
        EXPECT_EQ(count(entry.path().string(),
                        "SELECT count(*) FROM migrated_images WHERE src_filename_wide_ch LIKE '%preview%'"),
                  0);
      }
    }
  if (previousTemporary)
    setenv("TMPDIR", keptTemporary.c_str(), 1);
  else
    unsetenv("TMPDIR");
}

// An album Luminar would show empty is not made: without a preview to import, there is no
// migrated-previews album, whether no version qualifies or the one that does has no preview.
TEST(LuminarExportPreviews, NoPreviewImportedMakesNoMigratedPreviewsAlbum) {
  tests::TemporaryFolder folder;
  const fs::path photos = folder.path() / "Photos";
  fs::create_directories(photos);
  for (const char* name : {"edited.jpg", "plain.jpg"}) std::ofstream(photos / name) << name;
  // In the first pass the only photo is unedited, so no version qualifies. In the second the
  // edited one qualifies, but no previews are ever written beside the catalog, so there is nothing
  // to import for it.
  for (const bool edited : {false, true}) {
    SCOPED_TRACE(edited);
    // Each pass builds its own catalog, so the second starts without the rows of the first.
    const std::string source = (folder.path() / (edited ? "Edited.lrcat" : "Plain.lrcat")).string();
    {
      tests::LightroomFixture f(source);
      const auto root = f.addRootFolder(photos.string() + "/", "Photos");
      const auto top = f.addFolder(root, "");
      f.addMaster("PLAIN", top, "plain");
      if (edited) {
        const auto master = f.addMaster("EDITED", top, "edited");
        f.addDevelopSettings(master, tests::LightroomFixture::developText("Exposure2012 = 0.5"));
      }
      f.close();
    }
    LuminarCatalogCreatorOptions options("NoPreviews",
                                         (folder.path() / (edited ? "out-edited" : "out-plain")).string());
    options._previewImportType = PreviewImportType::WhenApproximateOrLossy;
    options._previewImportQuality = PreviewImportQuality::AnySize;
    const auto outcome = convertIntoLuminar(lightroomReader(source), options);
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.result && outcome.catalogPath);
    EXPECT_EQ(outcome.result->previewsCount(), 0);
    // The query looks at the filters themselves and not at their members, so an album that was
    // made and left empty fails here.
    EXPECT_EQ(count(*outcome.catalogPath, "SELECT count(*) FROM filters WHERE name_wide_ch LIKE 'Migrated Previews%'"),
              0);
  }
}

// The smallest stack the creator will judge: 6000 by 4000, not raw, with no edits. The tests fill
// in the inherited adjustment members directly, the way a reader would.
class Stack final : public StoredImageAdjustmentStack {
 public:
  Stack() : StoredImageAdjustmentStack({6000, 4000}, false, 0, 0) {}
  std::string description() const override { return "test stack"; }
};

// The points are kept in the order given and no end points are added, so a caller lists them too.
// {0, 0}, {1, 1} is the straight default line.
Curve curve(std::vector<std::pair<double, double>> points) {
  Curve result;
  for (const auto& [x, y] : points) result.push_back(std::make_shared<DGControlPoint>(x, y));
  return result;
}

// Each row applies one edit to a fresh stack and names the quality it must lead to. Several rows
// come in pairs that differ in one detail, so a row shows which detail decides: the group being
// enabled, a value of zero, or a flag.
TEST(LuminarConversionQuality, EachKindOfEditFindsItsCollection) {
  using Q = AdjustmentConversionQuality;
  using Edit = std::function<void(Stack&, PhotoDevelopmentAdjustment&)>;
  // An edit receives both the stack and the develop settings, because red eye, local and
  // unsupported edits are stored on the stack and the others in the develop settings. Each row
  // uses only the one it needs.
  struct Case {
    const char* name;
    Edit edit;
    Q quality;
  };
  const auto nothing = [](Stack&, PhotoDevelopmentAdjustment&) {};
  const std::vector<Case> cases{
      {"no edit", nothing, Q::exact},
      {"exposure", [](Stack&, PhotoDevelopmentAdjustment& d) { d.light.exposure = 0.5; }, Q::approximate},
      {"exposure in a disabled group",
       [](Stack&, PhotoDevelopmentAdjustment& d) {
         // The value is the same as in the row before. Only the disabled group makes the
         // difference between approximate and exact.
         d.light.exposure = 0.5;
         d.light.isEnabled = false;
       },
       Q::exact},
      {"structure only",
       [](Stack&, PhotoDevelopmentAdjustment& d) {
         // Structure has no influence on the quality, even when it is enabled and has a value.
         d.structure.isEnabled = true;
         d.structure.definition = 30;
       },
       Q::exact},
      {"saturation", [](Stack&, PhotoDevelopmentAdjustment& d) { d.color.saturation = 10; }, Q::approximate},
      {"a NaN saturation counts", [](Stack&, PhotoDevelopmentAdjustment& d) { d.color.saturation = std::nan(""); },
       Q::approximate},
      {"zero vibrance", [](Stack&, PhotoDevelopmentAdjustment& d) { d.color.vibrance = 0.0; }, Q::exact},
      {"dehaze",
       [](Stack&, PhotoDevelopmentAdjustment& d) {
         d.effects.isEnabled = true;
         d.effects.dehaze = 20;
       },
       Q::approximate},
      {"custom curve with a luma curve",
       [](Stack&, PhotoDevelopmentAdjustment& d) {
         // The custom RGB curve, which lifts 0.5 to 0.6, decides here: with it the version is
         // approximate although there is a luma curve too. The next row has a luma curve without
         // it and ends up with losses.
         d.curves.isEnabled = true;
         d.curves.rgbCurve = curve({{0, 0}, {0.5, 0.6}, {1, 1}});
         d.curves.lumaCurve = curve({{0, 0}, {0.5, 0.4}, {1, 1}});
       },
       Q::approximate},
      {"default luma curve alone",
       [](Stack&, PhotoDevelopmentAdjustment& d) {
         // The curve is the straight line and changes nothing in the picture, yet its presence
         // alone is enough for losses.
         d.curves.isEnabled = true;
         d.curves.lumaCurve = curve({{0, 0}, {1, 1}});
       },
       Q::withLosses},
      {"sharpening",
       [](Stack&, PhotoDevelopmentAdjustment& d) {
         d.details.isEnabled = true;
         d.details.sharpening = 40;
       },
       Q::withLosses},
      {"the application's default sharpening",
       [](Stack&, PhotoDevelopmentAdjustment& d) {
         // The amount is again 40, as in the row above. The flag marks it as what the application
         // applies by itself, so it doesn't count as an edit.
         d.details.isEnabled = true;
         d.details.sharpening = 40;
         d.details.isDefaultSharpeningForApp = true;
       },
       Q::exact},
      {"black-and-white mix",
       [](Stack&, PhotoDevelopmentAdjustment& d) {
         d.bwChannelMixer.isEnabled = true;
         // No channel is given a value: an enabled mixer that has a mix is enough.
         d.bwChannelMixer.bwColorMix = std::make_shared<ColorMix>(CatalogType::lightroom(), ColorMixType::FullColorMix);
       },
       Q::withLosses},
      {"vignetting",
       [](Stack&, PhotoDevelopmentAdjustment& d) {
         d.vignetting = CreativeVignetting{};
         d.vignetting->isEnabled = true;
         d.vignetting->amount = -30;
       },
       Q::withLosses},
      {"devignetting of 0",
       [](Stack&, PhotoDevelopmentAdjustment& d) {
         // Being enabled is not enough for this one, since an amount of 0 counts as no edit.
         d.devignetting = Devignetting{};
         d.devignetting->isEnabled = true;
         d.devignetting->amount = 0.0;
       },
       Q::exact},
      {"red eye",
       [](Stack& s, PhotoDevelopmentAdjustment&) {
         s._redEyeAdjustment = RedEyeDevelopmentAdjustment{};
         s._redEyeAdjustment->isEnabled = true;
         s._redEyeAdjustment->spotCount = 2;
       },
       Q::withLosses},
      {"local brush",
       [](Stack& s, PhotoDevelopmentAdjustment&) {
         s._localAdjustment = LocalDevelopmentAdjustment{};
         s._localAdjustment->isEnabled = true;
         s._localAdjustment->hasActiveAdjustments = true;
       },
       Q::withLosses},
      {"unsupported tool", [](Stack& s, PhotoDevelopmentAdjustment&) { s._hasNonSupportedAdjustments = true; },
       Q::withLosses},
  };
  // The path doesn't exist and needn't, because judging the quality writes nothing. The options
  // are handed over by pointer, so they are declared ahead of the creator and outlive it.
  LuminarCatalogCreatorOptions options("Unused", "/nonexistent");
  const auto creator = LuminarCatalogCreator::make(&options);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Stack stack;
    // The light and color groups are enabled in a fresh adjustment, which is why the exposure and
    // saturation rows don't switch them on. The rows for the other groups set isEnabled
    // themselves.
    PhotoDevelopmentAdjustment develop(CatalogType::lightroom());
    c.edit(stack, develop);
    // The develop settings are stored only after the edit has changed them. Storing them earlier
    // would leave the stack with the untouched copy.
    stack._developAdjustment = develop;
    EXPECT_EQ(creator->conversionQuality(CatalogType::lightroom(), stack), c.quality);
  }
  // This stack has no develop settings at all, unlike the row without an edit above, where they
  // are present but unchanged. Both are exact.
  Stack bare;
  EXPECT_EQ(creator->conversionQuality(CatalogType::lightroom(), bare), Q::exact);
  // A kind that is no edit source, and a Photos crop Luminar cannot hold as Photos made it.
  EXPECT_EQ(creator->conversionQuality(CatalogType::luminarNeo(), bare), Q::unknown);
  // The crop goes from 6000 by 4000 to 3000 by 2000. The last check judges a stack without it for
  // the same source and gets exact, so the loss comes from the crop alone.
  Stack cropped;
  cropped._cropAdjustment = CropAdjustment{};
  cropped._cropAdjustment->isEnabled = true;
  cropped._cropAdjustment->originalSize = {6000, 4000};
  cropped._cropAdjustment->newSize = {3000, 2000};
  EXPECT_EQ(creator->conversionQuality(CatalogType::newApplePhotos(), cropped), Q::withLosses);
  EXPECT_EQ(creator->conversionQuality(CatalogType::newApplePhotos(), bare), Q::exact);
}

TEST(LuminarConversionQuality, LuminarSourcesCountMasksLayersAndNativeTools) {
  using Q = AdjustmentConversionQuality;
  struct Case {
    const char* name;
    CatalogType source;
    std::int64_t layers;
    bool masked;
    bool native;
    Q quality;
  };
  // More than one layer, or a mask, means losses for both sources. A single unmasked layer stays
  // original from Luminar 4, while from Luminar AI it is approximate, or has losses once native
  // tools are used.
  const std::vector<Case> cases = {
      {"Luminar 4, one layer", CatalogType::luminar4(), 1, false, false, Q::original},
      {"Luminar 4, two layers", CatalogType::luminar4(), 2, false, false, Q::withLosses},
      {"Luminar 4, one masked layer", CatalogType::luminar4(), 1, true, true, Q::withLosses},
      {"Luminar AI, one layer with native tools", CatalogType::luminarAI(), 1, false, true, Q::withLosses},
      {"Luminar AI, one layer without native tools", CatalogType::luminarAI(), 1, false, false, Q::approximate},
      {"Luminar AI, masked without native tools", CatalogType::luminarAI(), 1, true, false, Q::withLosses},
      {"Luminar AI, two layers", CatalogType::luminarAI(), 2, false, false, Q::withLosses},
  };
  LuminarCatalogCreatorOptions options("Unused", "/nonexistent");
  const auto creator = LuminarCatalogCreator::make(&options);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LuminarImageAdjustmentStack stack;
    stack.layerCount = c.layers;
    // One native adjustment with default values is enough: its presence counts, not what it is set
    // to.
    if (c.native) stack.setNativeAdjustment(LayerStateIdentifier::FilmGrainAdjustmentLayer, LuminarNativeAdjustment{});
    stack.hasMasks = c.masked;
    EXPECT_EQ(creator->conversionQuality(c.source, stack), c.quality);
  }
  // Another kind's stack from a Luminar source.
  Stack other;
  // Such a stack has no layers, masks or native tools to weigh, so it gets the answer of a single
  // plain layer from that source, as in the first and fifth rows above.
  EXPECT_EQ(creator->conversionQuality(CatalogType::luminar4(), other), Q::original);
  EXPECT_EQ(creator->conversionQuality(CatalogType::luminarAI(), other), Q::approximate);
}

}  // namespace
}  // namespace tremoline::kit
