// Versions whose edits do not come across get their Lightroom preview as an image of their own in
// the new catalog's previews folder; versions whose preview cannot be made are marked as missing it
// and never as having one.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/db/database.h"
#include "kit/captureone/captureone_catalog_helper.h"
#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/captureone/creator/captureone_catalog_template.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/model/keywords.h"
#include "platform/resources/string_table.h"
#include "support/kit/captureone/captureone_catalog_invariants.h"
#include "support/kit/engine/preview_fakes.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/kit/lightroom/lightroom_previews_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// Each test describes its source as a list of these. The uuid goes to both the master row and the
// preview pyramid, so it ties the two together. The base name is the photo's file name without
// ".jpg". An empty `develop` means that no develop settings are recorded for the photo at all.
struct SourcePhoto {
  std::string uuid;
  std::string baseName;
  std::optional<std::string> develop;
  // The preview streams of the pyramid, none for a version without a preview.
  std::vector<std::vector<std::uint8_t>> previews;
  // Last and with a default, so that a brace list may end after the previews.
  std::string orientation = "AB";
};

// A Lightroom catalog whose photos are referenced in "Photos", with their previews.
std::string lightroomSource(const fs::path& folder, const std::vector<SourcePhoto>& photos) {
  // The catalog and its photos lie side by side in the given folder. The files must exist before
  // the conversion, because the catalog only refers to them.
  const fs::path files = folder / "Photos";
  fs::create_directories(files);
  const std::string source = (folder / "Source.lrcat").string();
  // Ids are collected in the order of `photos`, one for each, so that the second loop can find a
  // photo's id by its index.
  std::vector<std::int64_t> ids;
  {
    // This block ends the catalog's fixture before the previews fixture is made from the same
    // path, so the previews are added to a catalog that is already written and closed.
    tests::LightroomFixture f(source);
    const auto root = f.addRootFolder(files.string() + "/", "Photos");
    const auto top = f.addFolder(root, "");
    for (const auto& photo : photos) {
      // The file holds its own name as text and no image data. The tests below look only at its
      // name and place.
      std::ofstream(files / (photo.baseName + ".jpg")) << photo.baseName;
      tests::LightroomImageRow recorded;
      recorded.orientation = photo.orientation;
      const auto id = f.addMaster(photo.uuid, top, photo.baseName, recorded);
      if (photo.develop) f.addDevelopSettings(id, tests::LightroomFixture::developText(*photo.develop));
      ids.push_back(id);
    }
    f.close();
  }
  tests::LightroomPreviewsFixture previews(source);
  for (std::size_t i = 0; i < photos.size(); ++i) {
    // Such a photo gets neither a pyramid row nor a pyramid file. Its id stays in `ids`, so the
    // indexes of the later photos still match.
    if (photos[i].previews.empty()) continue;
    std::vector<double> sizes;
    // The recorded sizes grow by 120 a level, so two streams are recorded as 120 and 240. They are
    // not taken from the streams, whose real widths are far smaller (12 and 24 in the first test).
    for (std::size_t level = 0; level < photos[i].previews.size(); ++level) sizes.push_back(120.0 * (level + 1));
    // The row and the file describe the same pyramid only because both calls get the same uuid and
    // the same "d1"; change one and the other has to follow.
    previews.addPyramidWithLevels(ids[i], photos[i].uuid, "d1", sizes);
    previews.writePyramidFile(photos[i].uuid, "d1", photos[i].previews);
  }
  previews.close();
  return source;
}

using tests::TemporaryFolderForPreviews;

// `afterLoading` runs between loading the source and converting it.
CaptureOneConversionOutcome convert(const fs::path& folder, const std::string& source,
                                    const CaptureOneCatalogCreatorOptions& options,
                                    const std::function<void()>& afterLoading = {}) {
  // Held until the function returns, so it covers loading as well as converting. It is also why
  // "tmp" is among the names the hostile names test expects beside the output.
  TemporaryFolderForPreviews temporary(folder / "tmp");
  auto reader = LightroomCatalogHelper::make(
      source, CatalogHelperConfiguration{
                  CatalogHelperConfigurationOption(CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)});
  reader->load(CatalogLoadingHint::standard);
  if (afterLoading) afterLoading();
  auto outcome = convertIntoCaptureOne(reader, options);
  // A stored exception has no text of its own to print, so it is thrown again to reach its
  // message. The failure recorded here does not stop the test: the outcome is still returned, and
  // the caller's assertion on the result and the path decides whether to go on.
  if (outcome.error) {
    try {
      std::rethrow_exception(outcome.error);
    } catch (const std::exception& error) {
      ADD_FAILURE() << error.what();
    }
  }
  return outcome;
}

// Gives the paths relative to `folder`, so a file that landed in a subfolder shows up with that
// subfolder in its name. They are sorted because a directory is listed in no fixed order, and the
// tests compare whole lists.
std::vector<std::string> filesIn(const fs::path& folder) {
  std::vector<std::string> files;
  // With an error code the iterator does not throw for a folder that is not there: the loop has
  // nothing to visit and the list comes back empty.
  std::error_code error;
  for (const auto& item : fs::recursive_directory_iterator(folder, error))
    if (item.is_regular_file()) files.push_back(fs::relative(item.path(), folder).string());
  std::sort(files.begin(), files.end());
  return files;
}

// Checks a written catalog against an empty one and gives one line for each broken rule, or an
// empty string if there is none. Comparing the result with "" makes a failing test print the
// broken rules themselves. The empty catalog is built for v23, so the catalog passed in has to be
// a v23 one too.
std::string violations(const std::string& catalog, const fs::path& folder) {
  // Built at the first call and used again by later ones in the same folder. It adds a file to the
  // test's folder, so a test that lists that folder has to do so before it calls this.
  const auto empty = folder / "empty.cocatalogdb";
  if (!fs::exists(empty))
    CaptureOneCatalogTemplate::build(*CaptureOneCatalogTemplate::files(CaptureOneLibraryVersion::v23), empty);
  std::string broken;
  for (const auto& line : tremoline::testing::captureOneInvariantViolations(catalog, empty)) broken += line + "\n";
  return broken;
}

// What our reader finds in the written catalog: each master's file with its variants' keywords.
struct ReadBack {
  // file name -> (folder, keyword names of its variants)
  std::map<std::string, std::pair<std::string, std::set<std::string>>> masters;
  // Names only, without the folders the albums lie in.
  std::set<std::string> smartAlbums;
};

// Takes the path of the database file, but the reader is opened on the folder around it. Masters
// are keyed by file name, so two of the same name would share one entry; counting the entries
// counts the masters only while a test's names differ.
ReadBack readBack(const std::string& catalogPath) {
  auto reader = CaptureOneCatalogHelper::make(fs::path(catalogPath).parent_path().string(),
                                              CatalogHelperConfiguration{CatalogHelperConfigurationOption(
                                                  CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)});
  reader->load(CatalogLoadingHint::standard);
  ReadBack result;
  for (const auto& master : reader->masters(nullptr)) {
    // The entry is made even if the master has no versions or keywords, so a master that was
    // written without them still counts.
    auto& entry = result.masters[master->fileName().value_or("?")];
    // Only the name of the last folder is kept: "/x/out/Photos/a.jpg" gives "Photos". A master
    // without a path gives an empty name.
    entry.first = master->masterPath() ? fs::path(*master->masterPath()).parent_path().filename().string() : "";
    // The keywords of all variants of a master go into one set, so this cannot tell which variant
    // carries a keyword. The test with several versions of one master asks the database instead.
    for (const auto& version : reader->versions(*master).value_or(std::vector<VersionDefinitionPtr>{})) {
      for (const auto& keyword : reader->keywords(version.get()).value_or(std::vector<CatalogKeyword>{}))
        entry.second.insert(keyword.name.value_or(""));
    }
  }
  for (const auto& album : reader->smartAlbums())
    if (album) result.smartAlbums.insert(album->name());
  return result;
}

// Opens the catalog anew for each query. Where there is no value it gives -1, which no count(*)
// can be, so a query that found nothing is not taken for a count of zero.
std::int64_t value(const std::string& catalog, const std::string& sql) {
  core::db::Database db(catalog);
  return db.fetchValue<std::int64_t>(sql).value_or(-1);
}

// The keyword names come from the string table, as the expected texts have to match what is
// written in the current language. They are looked up at the first call and not while the
// program's static objects are being set up.
const std::string& isPreview() {
  static const std::string name = platform::localized("CatalogCreator.Keywords.IsPreviewKeyword");
  return name;
}
const std::string& hasPreview() {
  static const std::string name = platform::localized("CatalogCreator.Keywords.HasPreviewKeyword");
  return name;
}
// Named after the kind of the source.
std::string missingPreview() {
  // The tests with a fake reader compare against this same text, so that reader has to present
  // itself as Lightroom.
  return platform::formatText(platform::localized("CatalogCreator.Keywords.MissingPreviewKeyword"),
                              {platform::FormatArg("Lightroom")});
}

TEST(CaptureOnePreviews, ALossyVersionGetsItsPreviewAsAnImageNamedAfterItsMaster) {
  tests::TemporaryFolder folder;
  // Three to two: a width of 12 gives a height of 8, and 24 gives 16.
  const auto jpeg = [](std::size_t w) { return tests::LightroomPreviewsFixture::jpeg(w, w * 2 / 3); };
  // A JPEG stream starts with the bytes FF D8, so 64 times 5A cannot be read as one.
  const std::vector<std::uint8_t> damaged(64, 0x5A);
  // The sharpened ones lose their vibrance (Capture One has none), the exposed one comes across
  // approximately, the plain one exactly; the last one's preview stream is damaged.
  const auto source = lightroomSource(
      folder.path(), {{"SHARP", "\xE5\xA4\x9C\xE6\x99\xAF", "Sharpness = 90,\nVibrance = 40", {jpeg(12), jpeg(24)}},
                      {"EXPOSED", "exposed", "Exposure2012 = 0.5", {jpeg(12)}},
                      {"PLAIN", "plain", std::nullopt, {jpeg(12)}},
                      {"DAMAGED", "damaged", "Sharpness = 90,\nVibrance = 40", {damaged, damaged}}});
  CaptureOneCatalogCreatorOptions options("WithPreviews", CaptureOneLibraryVersion::v23,
                                          (folder.path() / "out").string());
  // Of the four photos only SHARP and DAMAGED lose something, so only these two ask for a preview.
  // One can be made and the other cannot, which gives the count of 1 below.
  options._previewImportType = PreviewImportType::WhenLossy;
  options._previewImportQuality = PreviewImportQuality::AnySize;
  // The two blanks at the end do not reach the file name: the expected name ends in
  // "-preview.jpg".
  options._previewFileNameSuffix = "-preview  ";
  const auto outcome = convert(folder.path(), source, options);
  ASSERT_TRUE(outcome.result && outcome.catalogPath);
  EXPECT_EQ(outcome.result->previewsCount(), 1);
  // The counts cover the source's four photos. The preview's own image is left out of them,
  // although the reader finds it in the catalog as a fifth master.
  EXPECT_EQ(outcome.result->masterCount().actual, 4);
  EXPECT_EQ(outcome.result->versionCount().actual, 4);
  const fs::path previews = folder.path() / "out" / options.PREVIEW_FOLDER_NAME;
  const std::string name = "\xE5\xA4\x9C\xE6\x99\xAF-preview.jpg";
  // The whole list is compared, so this also fails if the damaged stream leaves a file behind or
  // if a photo that loses nothing gets a preview.
  EXPECT_EQ(filesIn(previews), std::vector<std::string>{name});
  EXPECT_EQ(violations(*outcome.catalogPath, folder.path()), "");

  const auto back = readBack(*outcome.catalogPath);
  ASSERT_EQ(back.masters.size(), 5u);
  ASSERT_TRUE(back.masters.count(name));
  EXPECT_EQ(back.masters.at(name).first, options.PREVIEW_FOLDER_NAME);
  EXPECT_TRUE(back.masters.at(name).second.count(isPreview()));
  EXPECT_TRUE(back.masters.at("\xE5\xA4\x9C\xE6\x99\xAF.jpg").second.count(hasPreview()));
  // Both photos have a preview in the source that was not asked for. They must not be marked as
  // missing it, since that mark is for a preview that was wanted and could not be had.
  for (const char* other : {"exposed.jpg", "plain.jpg"}) {
    EXPECT_FALSE(back.masters.at(other).second.count(hasPreview())) << other;
    EXPECT_FALSE(back.masters.at(other).second.count(missingPreview())) << other;
  }
  EXPECT_TRUE(back.masters.at("damaged.jpg").second.count(missingPreview()));
  EXPECT_FALSE(back.masters.at("damaged.jpg").second.count(hasPreview()));
  for (const char* album : {"CatalogCreator.Collection.MigratedPreviews", "CatalogCreator.Collection.HasAPreview",
                            "CatalogCreator.Collection.MissingPreviews"})
    EXPECT_TRUE(back.smartAlbums.count(platform::localized(album))) << album;

  // The preview shows the sharpening already: its variant is not sharpened again.
  const auto sharpened = [&](const std::string& file) {
    // Goes from the image's file name over its variant to the variant's adjustment layer, and
    // counts the layers with a sharpening amount above zero.
    return value(*outcome.catalogPath,
                 "SELECT count(*) FROM ZVARIANTLAYER l JOIN ZVARIANT v ON v.ZADJUSTMENTLAYER = l.Z_PK JOIN ZIMAGE i "
                 "ON i.Z_PK = v.ZIMAGE WHERE i.ZIMAGEFILENAME = '" +
                     file + "' AND l.ZUSMAMOUNT > 0");
  };
  // The master's own variant is the control: it shows that the query does find a sharpened layer,
  // so the zero for the preview is not just a query that matches nothing.
  EXPECT_EQ(sharpened("\xE5\xA4\x9C\xE6\x99\xAF.jpg"), 1);
  EXPECT_EQ(sharpened(name), 0);
  bool told = false;
  for (const auto& text : outcome.result->issueTexts(CatalogCreatorIssueCategory::catalogContent, false))
    told = told || text.find("1 previews") != std::string::npos;
  EXPECT_TRUE(told);
}

TEST(CaptureOnePreviews, ARunThatAsksForNoPreviewsStillSaysNoneCame) {
  // The closing count belongs to every run from a reader that keeps previews, as in the other writers.
  tests::TemporaryFolder folder;
  // The photo does have a preview, so the zero below comes from the option and not from a source
  // without previews.
  const auto source = lightroomSource(
      folder.path(), {{"SHARP", "sharp", "Sharpness = 90", {tests::LightroomPreviewsFixture::jpeg(12, 8)}}});
  CaptureOneCatalogCreatorOptions options("WithoutPreviews", CaptureOneLibraryVersion::v23,
                                          (folder.path() / "out").string());
  options._previewImportType = PreviewImportType::Never;
  const auto outcome = convert(folder.path(), source, options);
  ASSERT_TRUE(outcome.result && outcome.catalogPath);
  EXPECT_EQ(outcome.result->previewsCount(), 0);
  // Exactly one: the message must be there and must not be repeated.
  EXPECT_EQ(outcome.result->issueCount(CatalogCreatorIssueCategory::catalogContent,
                                       CatalogCreatorIssueSubCategory::message(
                                           platform::localized("CatalogCreator.Message.NoPreviewsExported"))),
            1u);
}

TEST(CaptureOnePreviews, AVersionWhosePreviewFailsIsMarkedMissingAndNeverMigrated) {
  tests::TemporaryFolder folder;
  const fs::path files = folder.path() / "files";
  fs::create_directories(files);
  for (const char* name : {"a.jpg", "b.jpg", "V1-full.jpg"}) std::ofstream(files / name) << name;
  testing::FakeCatalog catalog;
  const auto master = [&](const std::string& uuid, const std::string& name) {
    testing::FakeMasterRow row;
    row.uuid = uuid;
    row.fileName = name;
    row.masterPath = (files / name).string();
    return row;
  };
  const auto version = [](const std::string& uuid, const std::string& masterUuid) {
    return testing::FakeVersionRow{uuid, masterUuid, std::nullopt};
  };
  // The order matters: the previewing masters below are made from the first and second entry.
  catalog.masters = {master("M1", "a.jpg"), master("M2", "b.jpg")};
  // V1's preview comes across, V2's cannot be written out, V3 has none.
  catalog.versions = {version("V1", "M1"), version("V3", "M1"), version("V2", "M2")};
  // V1 and V2 are given the same existing file, so V2 does not fail for want of one; it fails
  // because the second master is told to refuse it. V3 is in neither the map nor the set, which
  // makes it the version without a preview.
  const auto reader = std::make_shared<testing::PreviewReader>(
      catalog,
      std::vector<MasterDefinitionPtr>{
          std::make_shared<testing::PreviewingMaster>(catalog.masters[0]),
          std::make_shared<testing::PreviewingMaster>(catalog.masters[1], std::set<std::string>{"V2"})},
      std::map<std::string, std::string>{{"V1", (files / "V1-full.jpg").string()},
                                         {"V2", (files / "V1-full.jpg").string()}});
  CaptureOneCatalogCreatorOptions options("Failing", CaptureOneLibraryVersion::v23, (folder.path() / "out").string());
  // None of the versions has edits, so previews are only asked for because the option asks for
  // them in every case.
  options._previewImportType = PreviewImportType::Always;
  const auto outcome = convertIntoCaptureOne(reader, options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result && outcome.catalogPath);
  EXPECT_EQ(outcome.result->previewsCount(), 1);
  // Two masters and three versions as in the source; the image made from V1's preview is counted
  // only as a preview.
  EXPECT_EQ(outcome.result->masterCount().actual, 2);
  EXPECT_EQ(outcome.result->versionCount().actual, 3);
  // No suffix is set here, and the file bears the name of the file the reader handed over, not
  // that of V1's master, a.jpg.
  EXPECT_EQ(filesIn(folder.path() / "out" / options.PREVIEW_FOLDER_NAME), std::vector<std::string>{"V1-full.jpg"});
  EXPECT_EQ(violations(*outcome.catalogPath, folder.path()), "");
  // Only V2 is reported as damaged, under its master's file name. V3 simply has no preview: it
  // gets the keyword but no such entry.
  const auto corrupted = outcome.result->issueObjects(CatalogCreatorIssueCategory::catalogContent,
                                                      CatalogCreatorIssueSubCategory::corruptedDataInSource());
  ASSERT_EQ(corrupted.size(), 1u) << outcome.result->csvData().value_or("");
  EXPECT_EQ(corrupted.front().name, "b.jpg");
  // The keywords of each variant, by its version.
  core::db::Database db(*outcome.catalogPath);
  // Finds the variant by the uuid of the source's version, which the writer keeps. An unknown uuid
  // gives an empty text, which equals none of the expected ones.
  const auto keywordsOf = [&](const std::string& uuid) {
    return db
        .fetchValue<std::string>(
            "SELECT m.ZCONTENT_KEYWORDS FROM ZVARIANTMETADATA m JOIN ZVARIANTLAYER l ON l.ZMETADATA = m.Z_PK JOIN "
            "ZVARIANT v ON v.Z_PK = l.ZVARIANT WHERE v.ZVARIANTUUID = ? LIMIT 1",
            {uuid})
        .value_or("");
  };
  // Each the variant's one keyword, its first entry.
  const std::string missing = missingPreview() + "||0";
  // The whole text is compared, so a second keyword on the variant would fail as well; no version
  // can be marked both as having its preview and as missing it.
  EXPECT_EQ(keywordsOf("V1"), hasPreview() + "||0");
  EXPECT_EQ(keywordsOf("V2"), missing);
  EXPECT_EQ(keywordsOf("V3"), missing);
  // The variant made for a preview has the version's uuid with "PV-" before it: V1 gives PV-V1.
  EXPECT_EQ(keywordsOf("PV-V1"), isPreview() + "||0");
}

// The preview's copy is planned, its rows written, and then its file is gone: the rows are taken
// back, the count with them, and the version says it is missing its preview.
TEST(CaptureOnePreviews, APreviewWhoseCopyNeverArrivesLeavesTheVersionMissingIt) {
  tests::TemporaryFolder folder;
  const fs::path files = folder.path() / "files";
  fs::create_directories(files);
  for (const char* name : {"a.jpg", "V1-full.jpg"}) std::ofstream(files / name) << name;
  testing::FakeCatalog catalog;
  testing::FakeMasterRow row;
  row.uuid = "M1";
  row.fileName = "a.jpg";
  row.masterPath = (files / "a.jpg").string();
  catalog.masters = {row};
  catalog.versions = {testing::FakeVersionRow{"V1", "M1", std::nullopt}};
  const auto preview = files / "V1-full.jpg";
  const auto reader = std::make_shared<testing::PreviewReader>(
      catalog, std::make_shared<testing::PreviewingMaster>(catalog.masters[0]), preview.string());
  CaptureOneCatalogCreatorOptions options("Unarrived", CaptureOneLibraryVersion::v23, (folder.path() / "out").string());
  options._previewImportType = PreviewImportType::Always;
  // The progress callback can be called many times. The flag lets the file be removed once and
  // shows afterwards that the moment came at all.
  bool removed = false;
  const auto outcome = convertIntoCaptureOne(reader, options, [&](const CatalogCreationState& state) {
    // The message is optional, so it is tested before it is read. The text of the writing phase
    // marks the point at which the copy is planned but has not been made.
    if (removed || !state.message || *state.message != platform::localized("Converter.WritingDB")) return;
    removed = fs::remove(preview);
  });
  // Without this, a changed progress message would leave the file in place, and the failures below
  // would seem to come from the conversion.
  ASSERT_TRUE(removed);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result && outcome.catalogPath);
  EXPECT_EQ(outcome.result->previewsCount(), 0);
  EXPECT_EQ(outcome.result->masterCount().actual, 1);
  EXPECT_EQ(outcome.result->versionCount().actual, 1);
  EXPECT_EQ(violations(*outcome.catalogPath, folder.path()), "");
  core::db::Database db(*outcome.catalogPath);
  // Only a.jpg is left: the image row written for the preview is gone again.
  EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZIMAGE"), 1);
  // A variant can have several layers, each with its metadata; grouping folds equal keyword texts
  // into one row.
  EXPECT_EQ(db.fetchValue<std::string>("SELECT m.ZCONTENT_KEYWORDS FROM ZVARIANTMETADATA m JOIN ZVARIANTLAYER l ON "
                                       "l.ZMETADATA = m.Z_PK JOIN ZVARIANT v ON v.Z_PK = l.ZVARIANT WHERE "
                                       "v.ZVARIANTUUID = 'V1' GROUP BY m.ZCONTENT_KEYWORDS"),
            missingPreview() + "||0");
}

TEST(CaptureOnePreviews, HostileNamesAndSuffixesStayOneNameInsideThePreviewsFolder) {
  tests::TemporaryFolder folder;
  const auto jpeg = tests::LightroomPreviewsFixture::jpeg(12, 8);
  // The escape ends after "\x07" because "o" is no hexadecimal digit, so the name is two dots, a
  // control character and "odd". The second photo's stem is nothing but two dots.
  const auto source = lightroomSource(folder.path(), {{"ODD", "..\x07odd", "Sharpness = 90", {jpeg, jpeg}},
                                                      {"DOTS", "..", "Sharpness = 90", {jpeg, jpeg}}});
  CaptureOneCatalogCreatorOptions options("Hostile", CaptureOneLibraryVersion::v23, (folder.path() / "out").string());
  options._previewImportType = PreviewImportType::Always;
  options._previewImportQuality = PreviewImportQuality::AnySize;
  // The slashes would make this a path leading up and out of the previews folder if it were joined
  // to a name as it stands.
  options._previewFileNameSuffix = "/../../escaped";
  const auto outcome = convert(folder.path(), source, options);
  ASSERT_TRUE(outcome.result && outcome.catalogPath);
  EXPECT_EQ(outcome.result->previewsCount(), 2) << outcome.result->csvData().value_or("");
  // The control character and each slash become "_", which turns the first name into
  // ".._odd_.._.._escaped". A stem of ".." alone becomes a single "_", and the suffix's first
  // slash adds the next one: "__.._.._escaped". Dots within a longer name stay.
  EXPECT_EQ(filesIn(folder.path() / "out" / options.PREVIEW_FOLDER_NAME),
            (std::vector<std::string>{".._odd_.._.._escaped.jpg", "__.._.._escaped.jpg"}));
  // Nothing was written beside the output folder.
  std::vector<std::string> outside;
  // Listed before `violations` is called, as that puts its empty catalog into this same folder.
  for (const auto& item : fs::directory_iterator(folder.path())) outside.push_back(item.path().filename().string());
  std::sort(outside.begin(), outside.end());
  EXPECT_EQ(outside, (std::vector<std::string>{"Photos", "Source Previews.lrdata", "Source.lrcat", "out", "tmp"}));
  EXPECT_EQ(violations(*outcome.catalogPath, folder.path()), "");
}

// A master's name near the longest a file system takes: its preview's name gives up whole letters of
// the stem, never the suffix the user asked for that tells it from its master.
TEST(CaptureOnePreviews, ALongMasterNameKeepsThePreviewsSuffixWhole) {
  tests::TemporaryFolder folder;
  const auto jpeg = tests::LightroomPreviewsFixture::jpeg(12, 8);
  std::string longName;
  for (int i = 0; i < 83; ++i) longName += "\xE5\xA4\x9C";  // 249 bytes: "<name>.jpg" still fits
  // The master's name with ".jpg" has 253 bytes, within the 255 that common file systems allow for
  // one name.
  const auto source = lightroomSource(folder.path(), {{"LONG", longName, "Sharpness = 90", {jpeg, jpeg}}});
  CaptureOneCatalogCreatorOptions options("Long", CaptureOneLibraryVersion::v23, (folder.path() / "out").string());
  options._previewImportType = PreviewImportType::Always;
  options._previewImportQuality = PreviewImportQuality::AnySize;
  // With ".jpg" the suffix takes 12 bytes, and 249 + 12 = 261 is too long. 255 - 12 leaves 243
  // bytes, which is 81 letters of three bytes each, so two of the 83 letters go. A cut inside a
  // letter would leave a name that is not valid UTF-8.
  options._previewFileNameSuffix = "-preview";
  const auto outcome = convert(folder.path(), source, options);
  ASSERT_TRUE(outcome.result && outcome.catalogPath);
  EXPECT_EQ(outcome.result->previewsCount(), 1);
  // 243 bytes of whole letters leave room for "-preview.jpg".
  EXPECT_EQ(filesIn(folder.path() / "out" / options.PREVIEW_FOLDER_NAME),
            std::vector<std::string>{longName.substr(0, 243) + "-preview.jpg"});
  // The shortened name has to agree with the catalog's rows too, not only on disk.
  EXPECT_EQ(violations(*outcome.catalogPath, folder.path()), "");
}

}  // namespace
}  // namespace tremoline::kit
