// A run reports what its destination cannot hold: one issue per loss of the capability table, with
// every item it concerns, in the issue log and the result's texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/db/database.h"
#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/conversion/conversion_run.h"
#include "kit/conversion/destination_capabilities.h"
#include "kit/finder/finder_catalog_integrity.h"
#include "kit/folders/finder_catalog_helper.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/luminar/creator/luminar_catalog_creator.h"
#include "kit/metadata/meta_utilities.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/catalog_listing.h"
#include "kit/sidecars/finder_file_metadata.h"
#include "kit/takeout/google_photo_catalog_helper.h"
#include "platform/volumes/volume_service.h"
#include "support/file_text.h"
#include "support/image_fixtures.h"
#include "support/kit/aperture/aperture_fixture.h"
#include "support/kit/copying_conversion.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/iview/iview_fixture.h"
#include "support/kit/legacyphotos/legacy_photos_fixture.h"
#include "support/kit/lightroom/lightroom_copy_times.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/kit/lightroom/lightroom_full_catalog.h"
#include "support/kit/lightroom/lightroom_keyworded_masters.h"
#include "support/kit/lightroom/lightroom_named_masters.h"
#include "support/kit/lightroom/lightroom_namesake_videos.h"
#include "support/kit/lightroom/lightroom_stacked_copies.h"
#include "support/kit/lightroom/lightroom_xmp_catalog.h"
#include "support/kit/listing/capability_losses.h"
#include "support/kit/luminar/luminar_full_catalog.h"
#include "support/kit/metadata/metadata_fixtures.h"
#include "support/kit/photos/photos_library_fixture.h"
#include "support/kit/takeout_fixture.h"
#include "support/scoped_time_zone.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

// The result of a conversion the test expects to succeed.
template <class Outcome>
std::optional<CatalogCreatorResult> resultOf(const Outcome& outcome) {
  EXPECT_FALSE(outcome.error);
  return outcome.result;
}

namespace fs = std::filesystem;
using Feature = DestinationFeature;

// The items a run named under each loss of `destination` that lists `section`'s `field`.
std::vector<std::string> namedUnderLossesOf(const CatalogCreatorResult& result,
                                            const DestinationCapabilities& destination, const std::string& section,
                                            const std::string& field) {
  std::vector<std::string> names;
  for (const auto& loss : destination.losses) {
    const bool namesField = std::any_of(loss.fields.begin(), loss.fields.end(), [&](const LossField& f) {
      return f.section == section && f.field == field;
    });
    if (!namesField) continue;
    for (const auto& object : result.issueObjects(CatalogCreatorIssueCategory::catalogContent,
                                                  CatalogCreatorIssueSubCategory::lossInDestination(loss.text())))
      names.push_back(object.displayName());
  }
  return names;
}

std::shared_ptr<LightroomCatalogHelper> lightroomReader(const std::string& path) {
  return LightroomCatalogHelper::make(path, CatalogHelperConfiguration{CatalogHelperConfigurationOption(
                                                CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)});
}

using Conversion = std::function<std::optional<CatalogCreatorResult>(const fs::path&)>;
using ReaderMaker = std::function<std::shared_ptr<CatalogHelper>()>;

// A conversion with the writer's default options into a catalog named `name` in the given folder.
Conversion intoLightroom(ReaderMaker reader, std::string name) {
  return [reader = std::move(reader), name = std::move(name)](const fs::path& out) {
    LightroomCatalogCreatorOptions options(name, LRLibraryVersion::v12, out.string());
    return resultOf(convertIntoLightroom(reader(), options));
  };
}
Conversion intoCaptureOne(ReaderMaker reader, std::string name, CaptureOneLibraryVersion version) {
  return [reader = std::move(reader), name = std::move(name), version](const fs::path& out) {
    CaptureOneCatalogCreatorOptions options(name, version, out.string());
    return resultOf(convertIntoCaptureOne(reader(), options));
  };
}

// The names of the items the result reports under the destination's loss of the feature.
std::vector<std::string> reported(const CatalogCreatorResult& result, const CatalogType& destination, Feature feature,
                                  const std::string& generation = {}) {
  const auto* loss = DestinationCapabilities::of(destination, generation)->loss(feature);
  if (!loss) return {"(the destination keeps it)"};
  auto names = testing::namesReportedLost(result, *loss);
  std::sort(names.begin(), names.end());
  return names;
}

const std::string kTokyo = "\xE6\x9D\xB1\xE4\xBA\xAC \xE5\xA4\x9C.jpg";

class LossReport : public ::testing::Test {
 protected:
  tests::TemporaryFolder folder;
  std::string source = testing::buildFullLightroomCatalog(folder.path() / "source");
};

TEST_F(LossReport, AFolderTreeRunReportsEditsVersionsAlbumsStacksAndKeywordDetailsItCannotHold) {
  FoldersCatalogCreatorOptions options("Tree", (folder.path() / "out").string(), FolderLayoutType::YearMonth);
  options.exportSidecarXMP_ = true;
  options.copyReferencedMasterFiles_ = true;
  const auto outcome = convertIntoFolders(lightroomReader(source), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result);
  const auto& result = *outcome.result;
  const auto tree = CatalogType::fileSystem();
  EXPECT_TRUE(result.hasLosses());
  // The edited photo and its black-and-white copy; the copy is also a version beyond its master.
  const auto edited = reported(result, tree, Feature::developSettings, "xmp");
  EXPECT_NE(std::find(edited.begin(), edited.end(), kTokyo), edited.end()) << ::testing::PrintToString(edited);
  EXPECT_EQ(reported(result, tree, Feature::extraVersions, "xmp"),
            std::vector<std::string>{kTokyo + " (Black and white)"});
  const auto albums = reported(result, tree, Feature::albums, "xmp");
  EXPECT_NE(std::find(albums.begin(), albums.end(), "Japan"), albums.end()) << ::testing::PrintToString(albums);
  EXPECT_EQ(reported(result, tree, Feature::smartAlbums, "xmp"), std::vector<std::string>{"Picked"});
  EXPECT_EQ(reported(result, tree, Feature::stacks, "xmp").size(), 1u);
  // The sidecars hold Anna's region; the region nobody is named for does not read back.
  EXPECT_EQ(reported(result, tree, Feature::faces, "xmp"), std::vector<std::string>{"IMG_0003.jpg"});
  EXPECT_TRUE(reported(result, tree, Feature::favourites, "xmp").empty()) << "Lightroom has no favourites to lose";
  // Ribeira's date created, hours before it was shot, gives way to its capture time in the sidecar.
  EXPECT_EQ(reported(result, tree, Feature::catalogMetadata, "xmp"), std::vector<std::string>{"Ribeira.jpg"});
  // "Places|Japan|Tokyo" has the synonym "Edo" and is exported without it, "Secret" is kept out of
  // exports, "Places|Harbour" is exported without its parent.
  EXPECT_EQ(reported(result, tree, Feature::keywordSynonyms, "xmp"),
            (std::vector<std::string>{"Places|Harbour", "Places|Japan|Tokyo", "Secret"}));

  // One line per item in the log, one grouped text per loss in the result.
  const auto log = result.csvData().value_or("");
  const auto* smart = DestinationCapabilities::of(tree, "xmp")->loss(Feature::smartAlbums);
  EXPECT_NE(log.find("Loss: not kept by the destination\tAlbum\tPicked\t" + smart->text()), std::string::npos) << log;
  const auto texts = result.issueTexts(CatalogCreatorIssueCategory::catalogContent, true);
  const auto grouped = std::find_if(texts.begin(), texts.end(), [](const std::string& text) {
    return text.rfind("Not kept by the destination (a loss):", 0) == 0;
  });
  ASSERT_NE(grouped, texts.end()) << ::testing::PrintToString(texts);
  EXPECT_NE(grouped->find(smart->text()), std::string::npos) << *grouped;
  EXPECT_EQ(grouped->find(smart->text()), grouped->rfind(smart->text())) << "each loss is listed once";
}

// A master whose file is gone is reported by its photo as a missing file, as the catalog writers
// report it, and nothing is written for it: no copy, no sidecar, no failed copy.
TEST_F(LossReport, AFolderTreeReportsAMissingMasterAsAMissingFileNamingThePhoto) {
  const auto gone = testing::fullCatalogTokyoPhoto(folder.path() / "source");
  ASSERT_TRUE(fs::remove(gone));
  FoldersCatalogCreatorOptions options("Tree", (folder.path() / "out").string(), FolderLayoutType::Flat);
  options.exportSidecarXMP_ = true;
  options.copyReferencedMasterFiles_ = true;
  const auto outcome = convertIntoFolders(lightroomReader(source), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result);
  const auto& result = *outcome.result;
  const auto missing =
      result.issueObjects(CatalogCreatorIssueCategory::catalogContent, CatalogCreatorIssueSubCategory::missingFile());
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_EQ(missing.front().kind, CatalogObjectProxy::Case::fileOnDisk);
  EXPECT_EQ(missing.front().displayName(), kTokyo);
  EXPECT_EQ(missing.front().name, gone.string());
  EXPECT_TRUE(result.issueObjects(CatalogCreatorIssueCategory::taskError, CatalogCreatorIssueSubCategory::taskFailed())
                  .empty());
  const auto log = result.csvData().value_or("");
  EXPECT_NE(log.find("Missing file\tFile on disk\t" + kTokyo + "\t"), std::string::npos) << log;
  EXPECT_EQ(log.find("No item to copy"), std::string::npos) << log;
  EXPECT_LT(result.masterCount().actual, result.masterCount().expected) << "the run falls short, never complete";
  for (const auto& entry : fs::recursive_directory_iterator(folder.path() / "out"))
    EXPECT_EQ(entry.path().stem().string().find(fs::path(kTokyo).stem().string()), std::string::npos)
        << entry.path() << " written for a missing master";
}

// The catalog writers name a master whose file is gone as the tree does: by the file name it was
// imported under, never by the catalog's name without its extension. Luminar copying a referenced
// master says its source is missing; leaving it where it is, that the file is.
TEST_F(LossReport, TheCatalogWritersNameAMissingMasterByItsFileName) {
  const auto gone = testing::fullCatalogTokyoPhoto(folder.path() / "source");
  ASSERT_TRUE(fs::remove(gone));
  struct Run {
    std::string destination;
    Conversion convert;
    bool missingFile;
  };
  const auto luminar = [&](bool copy) {
    return [&, copy](const fs::path& out) {
      LuminarCatalogCreatorOptions options("Converted", out.string());
      options.appVersion = LuminarAppVersion::luminarAI;
      options._copyReferencedMasterFiles = copy;
      return resultOf(convertIntoLuminar(lightroomReader(source), options));
    };
  };
  const std::vector<Run> runs{
      {"Photos",
       [&](const fs::path& out) {
         NewApplePhotosCatalogCreatorOptions options("Converted", out.string());
         options._copyReferencedMasterFiles = true;
         return resultOf(
             runConversion(lightroomReader(source),
                           NewApplePhotosCatalogCreator::make(&static_cast<const CatalogCreatorOptions&>(options))));
       },
       true},
      {"Luminar AI, referenced", luminar(false), true},
      {"Luminar AI, copied", luminar(true), false},
  };
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const auto& run = runs[i];
    SCOPED_TRACE(run.destination);
    const auto result = run.convert(folder.path() / ("out" + std::to_string(i)));
    ASSERT_TRUE(result);
    const auto missing = result->issueObjects(CatalogCreatorIssueCategory::catalogContent,
                                              CatalogCreatorIssueSubCategory::missingFile());
    ASSERT_EQ(missing.size(), run.missingFile ? 1u : 0u);
    if (run.missingFile) {
      EXPECT_EQ(missing.front().kind, CatalogObjectProxy::Case::fileOnDisk);
      EXPECT_EQ(missing.front().displayName(), kTokyo);
      EXPECT_EQ(missing.front().name, gone.string());
    }
    const auto log = result->csvData().value_or("");
    EXPECT_NE(log.find((run.missingFile ? "Missing file\tFile on disk\t" : "\tFile on disk\t") + kTokyo +
                       "\tMissing Master at path: " + gone.string()),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("File on disk\t" + fs::path(kTokyo).stem().string() + "\t"), std::string::npos) << log;
  }
}

// A photo or video a writer leaves out (its file gone) is not converted at all: the run names it as
// left out and lists no loss of it, which would say it arrived without something. With its file, it
// has some.
TEST_F(LossReport, APhotoOrVideoLeftOutLosesNothingInTheReport) {
  const auto photo = testing::fullCatalogTokyoPhoto(folder.path() / "source");
  const std::vector<const char*> destinations{"Lightroom", "Capture One", "LuminarAI", "Photos", "Folder tree"};
  // The video loses something in every writer but Lightroom.
  for (std::size_t i = 0; i < destinations.size(); ++i) {
    SCOPED_TRACE(destinations[i]);
    const auto result =
        testing::copyingConversion(destinations[i], source, folder.path() / ("with" + std::to_string(i)));
    ASSERT_TRUE(result);
    EXPECT_FALSE(testing::lossLinesNaming(*result, kTokyo).empty()) << result->csvData().value_or("");
    EXPECT_EQ(testing::lossLinesNaming(*result, "clip.mov").empty(), i == 0) << result->csvData().value_or("");
  }
  const auto clip = testing::fullCatalogCafePhoto(folder.path() / "source").parent_path() / "clip.mov";
  ASSERT_TRUE(fs::remove(photo));
  ASSERT_TRUE(fs::remove(clip));
  for (std::size_t i = 0; i < destinations.size(); ++i) {
    SCOPED_TRACE(destinations[i]);
    const auto result =
        testing::copyingConversion(destinations[i], source, folder.path() / ("without" + std::to_string(i)));
    ASSERT_TRUE(result);
    const auto log = result->csvData().value_or("");
    EXPECT_NE(log.find(photo.string()), std::string::npos) << "the photo is named as left out\n" << log;
    EXPECT_EQ(testing::lossLinesNaming(*result, kTokyo), std::vector<std::string>{}) << log;
    EXPECT_NE(log.find(clip.string()), std::string::npos) << "the video is named as left out\n" << log;
    EXPECT_EQ(testing::lossLinesNaming(*result, "clip.mov"), std::vector<std::string>{}) << log;
  }
}

// The loss lines of the items whose names end in `fileName` (a namesake's name begins with its
// folders), each without its name, sorted.
std::vector<std::string> lossesOfItemsEndingIn(const CatalogCreatorResult& result, const std::string& fileName) {
  std::vector<std::string> lines;
  for (const auto& row : result.issueRows()) {
    if (row.subCategory.which != CatalogCreatorIssueSubCategory::Case::lossInDestination) continue;
    const auto item = row.catalogObject.substr(0, row.catalogObject.find(": "));
    if (item.size() >= fileName.size() && item.compare(item.size() - fileName.size(), fileName.size(), fileName) == 0)
      lines.push_back(row.catalogObject.substr(item.size() - fileName.size()) + " | " + row.details);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// A video left out loses nothing, and only it: a video of the same name that arrives keeps every
// line it has without its namesake, whether the two lie in different folders (named apart by them)
// or, as a Photos library keeps two iPhones' "IMG_0100.MOV", in one folder under one name.
TEST_F(LossReport, AVideoLeftOutTakesNoLinesOfANamesakeThatArrives) {
  const auto alone = testing::buildLightroomNamesakeVideos(folder.path() / "alone", false);
  const auto both = testing::buildLightroomNamesakeVideos(folder.path() / "both");
  ASSERT_TRUE(fs::remove(testing::namesakeVideoInOtherFolder(folder.path() / "both")));
  ASSERT_TRUE(fs::remove(testing::namesakeVideoInSameFolder(folder.path() / "both")));
  for (const std::string destination :
       {"Lightroom", "Capture One", "Folder tree", "Luminar 4", "LuminarAI", "Luminar Neo", "Photos"}) {
    SCOPED_TRACE(destination);
    const auto expected = testing::copyingConversion(destination, alone, folder.path() / (destination + " alone"));
    const auto result = testing::copyingConversion(destination, both, folder.path() / (destination + " both"));
    ASSERT_TRUE(expected && result);
    const auto log = result->csvData().value_or("");
    for (const std::string clip : {"MVI_0001.MOV", "MVI_0002.MOV"}) {
      SCOPED_TRACE(clip);
      EXPECT_EQ(lossesOfItemsEndingIn(*result, clip), lossesOfItemsEndingIn(*expected, clip)) << log;
    }
  }

  using Sample = tremoline::testing::PhotosSampleLibrary;
  const auto generation = tremoline::testing::currentPhotosGenerations().back();
  const auto library = [&](const std::string& name) {
    return tremoline::testing::buildPhotosSampleLibrary(folder.path(), generation, name, true, false, false, true);
  };
  const auto unique = library("Unique");
  {
    // Its namesake in the bin: the reader gives only the other.
    core::db::Database db(unique.database.string());
    db.execute("UPDATE ZASSET SET ZTRASHEDSTATE = 1 WHERE ZUUID = ?", {unique.otherNamesakeVideo});
  }
  const auto shared = library("Shared");
  ASSERT_TRUE(fs::remove(shared.package / "originals" / "2" / (shared.otherNamesakeVideo + ".mov")));
  const auto reader = [](const Sample& sample) {
    return CatalogHelperFactory::getCatalogHelper(sample.package.string(), CatalogHelperConfiguration{});
  };
  const std::vector<
      std::pair<std::string, std::function<std::optional<CatalogCreatorResult>(const Sample&, const fs::path&)>>>
      writers{{"Capture One",
               [&](const Sample& sample, const fs::path& out) {
                 CaptureOneCatalogCreatorOptions options("Out", CaptureOneLibraryVersion::v23, out.string());
                 return resultOf(convertIntoCaptureOne(reader(sample), options));
               }},
              {"Luminar Neo", [&](const Sample& sample, const fs::path& out) {
                 LuminarCatalogCreatorOptions options("Out", out.string());
                 options.appVersion = LuminarAppVersion::luminarNeo;
                 options._ignoreVideos = false;
                 return resultOf(convertIntoLuminar(reader(sample), options));
               }}};
  for (const auto& [destination, convert] : writers) {
    SCOPED_TRACE(destination + " from Photos");
    const auto expected = convert(unique, folder.path() / (destination + " unique"));
    const auto result = convert(shared, folder.path() / (destination + " shared"));
    ASSERT_TRUE(expected && result);
    ASSERT_FALSE(lossesOfItemsEndingIn(*expected, "IMG_0100.MOV").empty());
    EXPECT_EQ(lossesOfItemsEndingIn(*result, "IMG_0100.MOV"), lossesOfItemsEndingIn(*expected, "IMG_0100.MOV"))
        << result->csvData().value_or("");
    // The video whose file is gone goes by the name it was imported under, as its loss lines would
    // name it, never by the library's own file for it.
    for (const auto& row : result->issueRows())
      EXPECT_EQ(row.catalogObject.find(shared.otherNamesakeVideo), std::string::npos) << row.catalogObject;
  }
}

// Every issue row of the Photos and Luminar writers names its photo or video as the missing-file
// lines do: by the file name it was imported under ("東京 夜.pdf"), never by the catalog's name
// without its extension ("東京 夜").
TEST_F(LossReport, ThePhotosAndLuminarWritersNameEveryItemByItsFileName) {
  // The photo's file is a PDF, which neither destination takes.
  const auto photo = testing::fullCatalogTokyoPhoto(folder.path() / "source");
  const auto pdf = fs::path(photo).replace_extension(".pdf");
  fs::rename(photo, pdf);
  {
    core::db::Database db(source);
    db.execute(
        "UPDATE AgLibraryFile SET extension = 'pdf', idx_filename = baseName || '.pdf' WHERE extension = 'jpg' "
        "AND baseName = ?",
        {pdf.stem().string()});
  }
  const auto intoLuminar = [&](const fs::path& out) {
    LuminarCatalogCreatorOptions options("Converted", out.string());
    options.appVersion = LuminarAppVersion::luminarAI;
    options._copyReferencedMasterFiles = true;
    return resultOf(convertIntoLuminar(lightroomReader(source), options));
  };
  const auto intoPhotos = [&](const fs::path& out) {
    NewApplePhotosCatalogCreatorOptions options("Converted", out.string());
    options._copyReferencedMasterFiles = true;
    options._ignoreVideos = false;
    return resultOf(runConversion(lightroomReader(source), NewApplePhotosCatalogCreator::make(
                                                               &static_cast<const CatalogCreatorOptions&>(options))));
  };
  const std::string name = pdf.filename().string();
  const struct {
    const char* destination;
    Conversion convert;
    CatalogCreatorIssueSubCategory row;
  } runs[] = {
      {"Photos", intoPhotos, CatalogCreatorIssueSubCategory::unsupportedMasterFormat("PDF")},
      {"Luminar AI", intoLuminar, CatalogCreatorIssueSubCategory::unsupportedMasterFormat("PDF")},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.destination);
    const auto result = run.convert(folder.path() / run.destination);
    ASSERT_TRUE(result);
    std::vector<std::string> named;
    for (const auto& object : result->issueObjects(CatalogCreatorIssueCategory::catalogContent, run.row))
      named.push_back(object.displayName());
    EXPECT_EQ(named, std::vector<std::string>{name});
    // No row of the run names the photo by the catalog's name of it.
    const auto log = result->csvData().value_or("");
    EXPECT_NE(log.find("\t" + name + "\t"), std::string::npos) << log;
    EXPECT_EQ(log.find("\t" + pdf.stem().string() + "\t"), std::string::npos) << log;
  }
}

// Luminar's one mark stands for the favourite and the pick at once: a version with one of them and
// not the other reads back with both, and the run names it under the table's loss; one with both
// keeps them, unnamed. No source kind holds the two marks apart, so each case comes from the kind
// that has it: Photos' favourites, Lightroom's picks, older Photos' favourites that are its picks.
TEST_F(LossReport, LuminarWritesTheFavouriteAndThePickAsItsOneMark) {
  const struct {
    const char* name;
    std::function<std::string(const fs::path&)> build;
    std::string photo;
    bool favourite, picked;
  } cases[] = {
      {"a favourite that is not picked",
       [](const fs::path& at) {
         return tremoline::testing::buildPhotosSampleLibrary(at, tremoline::testing::currentPhotosGenerations()[2])
             .package.string();
       },
       "IMG_1001.jpeg", true, false},
      {"a pick that is no favourite", [&](const fs::path&) { return source; }, kTokyo, false, true},
      {"a favourite that is picked",
       [](const fs::path& at) { return tests::writeTripLegacyPhotosLibrary(at.string()); }, "IMG_0001.JPG", true, true},
  };
  const auto row = DestinationCapabilities::of(CatalogType::luminarAI());
  ASSERT_TRUE(row && row->loss(Feature::favourites));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto out = folder.path() / "out" / c.name;
    LuminarCatalogCreatorOptions options("Converted", out.string());
    options.appVersion = LuminarAppVersion::luminarAI;
    options._copyReferencedMasterFiles = true;
    const auto outcome = convertIntoLuminar(
        CatalogHelperFactory::getCatalogHelper(c.build(folder.path() / "sources" / c.name), {}), options);
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.result && outcome.catalogPath);
    const auto written = CatalogHelperFactory::getCatalogHelper(*outcome.catalogPath, {});
    ASSERT_TRUE(written && written->load(CatalogLoadingHint::standard));
    auto* versions = capability<HasVersions>(written);
    ASSERT_TRUE(versions);
    // The photo's images (a further version is a second image of its file): one carries the mark,
    // which reads back as both, and none only one of them.
    std::set<std::pair<bool, bool>> marks;
    for (const auto& version : versions->versions(nullptr))
      if (version && version->masterPath() && fs::path(*version->masterPath()).filename() == c.photo) {
        const auto metadata = version->metadata();
        marks.insert(
            {metadata && metadata->favorite().value_or(false), version->flagStatus() == PhotoStatusFlag::picked});
      }
    EXPECT_TRUE(marks.count({true, true})) << c.photo << ": " << ::testing::PrintToString(marks);
    EXPECT_FALSE(marks.count({true, false}) || marks.count({false, true})) << ::testing::PrintToString(marks);
    const auto named = reported(*outcome.result, CatalogType::luminarAI(), Feature::favourites);
    const bool reportedPhoto = std::find(named.begin(), named.end(), c.photo) != named.end();
    EXPECT_EQ(reportedPhoto, c.favourite != c.picked) << ::testing::PrintToString(named);
  }
}

// Older Photos and Luminar keep one mark that is the favourite and the pick at once. A destination
// that keeps either of the two receives the mark: the run names only what none of its flags holds
// (a reject) and no mark that arrived. Capture One keeps neither, so every one is named there.
TEST_F(LossReport, TheOneMarkOfOlderPhotosAndLuminarIsNamedOnlyWhereNeitherFlagHoldsIt) {
  const auto luminar = tests::buildFullLuminarCatalog(folder.path() / "luminar", LuminarAppVersion::luminar4);
  {
    // A pick whose row Luminar has not filled (IMG_0003.JPG) is the favourite all the same.
    core::db::Database db(luminar);
    db.execute(
        "UPDATE image_user_attributes SET marker = 1 WHERE _out_id_int_64 = (SELECT _id_int_64 FROM images WHERE "
        "guid_wide_ch = 'IMG-TURNED')");
  }
  tests::prepareFullLuminarCatalog(luminar);
  // The maps go with the catalog, whichever way the test ends.
  const struct Forget {
    ~Forget() {
      tests::forgetFullLuminarCatalog();
      catalogVolumeService().setVolumeMap({});
    }
  } forget;
  const auto older = tests::writeTripLegacyPhotosLibrary((folder.path() / "older").string());
  const auto reader = [](const std::string& path) {
    return [path] { return CatalogHelperFactory::getCatalogHelper(path, {}); };
  };
  const auto intoPhotos = [](ReaderMaker make) -> Conversion {
    return [make = std::move(make)](const fs::path& out) {
      NewApplePhotosCatalogCreatorOptions options("Converted", out.string());
      options._copyReferencedMasterFiles = true;
      options._ignoreVideos = false;
      return resultOf(runConversion(
          make(), NewApplePhotosCatalogCreator::make(&static_cast<const CatalogCreatorOptions&>(options))));
    };
  };
  using Names = std::vector<std::string>;
  const Names kept{"(the destination keeps it)"};
  const struct {
    const char* name;
    Conversion convert;
    CatalogType destination;
    std::string generation;
    Names picks, favourites;
  } cases[] = {
      {"Luminar into Photos", intoPhotos(reader(luminar)), CatalogType::newApplePhotos(), "", Names{"IMG_0002.CR2"},
       kept},
      {"Luminar into Lightroom", intoLightroom(reader(luminar), "Converted"), CatalogType::lightroom(), "", kept,
       Names{}},
      {"Luminar into Capture One", intoCaptureOne(reader(luminar), "Converted", CaptureOneLibraryVersion::v23),
       CatalogType::captureOne(), "23", Names{"IMG_0001.JPG", "IMG_0002.CR2", "IMG_0003.JPG"},
       Names{"IMG_0001.JPG", "IMG_0003.JPG"}},
      {"older Photos into Lightroom", intoLightroom(reader(older), "Converted"), CatalogType::lightroom(), "", kept,
       Names{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = c.convert(folder.path() / "out" / c.name);
    ASSERT_TRUE(result);
    EXPECT_EQ(reported(*result, c.destination, Feature::pickFlags, c.generation), c.picks);
    EXPECT_EQ(reported(*result, c.destination, Feature::favourites, c.generation), c.favourites);
  }
}

// Photos never edited (a tree's files, raw and rendered) get Lightroom's own unedited develop text,
// which reads back as no edit: sharpened by its default only where the file is raw. Going on, they
// arrive unedited, and no destination reports an edit of theirs as lost.
// A stop asked for while the list of a large catalog is made (half a minute at 400,000 photos)
// ends the list where it is: the run then stops before its export.
TEST_F(LossReport, AStoppedRunEndsItsListWhereItIs) {
  ConversionCoordinator coordinator(lightroomReader(source), nullptr);
  std::exception_ptr error;
  auto subscription =
      coordinator.prepare().subscribe([](const CatalogReadingProgress&) {}, [&](std::exception_ptr e) { error = e; });
  ASSERT_FALSE(error);
  const auto* luminar = DestinationCapabilities::of(CatalogType::luminarAI());
  ASSERT_TRUE(luminar);
  ASSERT_FALSE(destinationLossItems(coordinator, *luminar).empty());
  coordinator.setCancelled(true);
  EXPECT_TRUE(destinationLossItems(coordinator, *luminar).empty());
}

// A list whose versions are tested as a writer holds them, part by part, names the items a list
// made before the export names, in the same order: also where the run forgets versions the writer
// never had tested, which the coordinator then tests before they go.
TEST_F(LossReport, AListTestedWhileWritingNamesWhatAListMadeBeforeNames) {
  const auto prepared = [](ConversionCoordinator& coordinator) {
    std::exception_ptr error;
    auto subscription =
        coordinator.prepare().subscribe([](const CatalogReadingProgress&) {}, [&](std::exception_ptr e) { error = e; });
    ASSERT_FALSE(error);
  };
  const auto names = [](const std::vector<DestinationLossItems>& found) {
    std::vector<std::string> lines;
    for (const auto& loss : found)
      for (const auto& item : loss.items) lines.push_back(loss.loss->what + " / " + item.displayName());
    return lines;
  };
  const auto* row = DestinationCapabilities::of(CatalogType::captureOne(), "v23");
  ASSERT_TRUE(row);
  ConversionCoordinator before(lightroomReader(source), nullptr);
  prepared(before);
  const auto expected = names(destinationLossItems(before, *row));
  ASSERT_FALSE(expected.empty());

  // Which of the masters' versions the writer has tested before the run lets the masters go.
  const std::vector<std::pair<const char*, std::function<bool(std::size_t)>>> cases = {
      {"none", [](std::size_t) { return false; }},
      {"every other", [](std::size_t i) { return i % 2 == 0; }},
      {"all", [](std::size_t) { return true; }}};
  for (const auto& [name, testedFirst] : cases) {
    SCOPED_TRACE(name);
    ConversionCoordinator coordinator(lightroomReader(source), nullptr);
    prepared(coordinator);
    DestinationLossList list(coordinator, *row);
    list.testWhileWriting();
    coordinator.setLossesTestedWhileWriting(&list);
    std::vector<std::string> masters;
    for (const auto& [uuid, master] : coordinator.masterPhotoUuids())
      if (master) masters.push_back(master->uuid());
    for (std::size_t i = 0; i < masters.size(); ++i)
      if (testedFirst(i)) coordinator.testDestinationLosses({masters[i]});
    coordinator.releaseWrittenPhotos(masters);
    coordinator.setLossesTestedWhileWriting(nullptr);
    std::vector<DestinationLossItems> found;
    list.forEachItem([&](const DestinationLoss& loss, CatalogObjectProxy&& item) {
      if (found.empty() || found.back().loss != &loss) found.push_back({&loss, {}});
      found.back().items.push_back(std::move(item));
    });
    EXPECT_EQ(names(found), expected);
  }
}

// The lists a loss names by the run's photos (stacks, faces, labels, pairs, keywords) name the same
// once the run holds none of its versions, as a writer holds them only a part at a time: they ask
// the run's registry and the reader, never the map of the versions held.
TEST_F(LossReport, ItemListsNameThePhotosAlsoWhileTheRunHoldsNoneOfThem) {
  const auto prepared = [](ConversionCoordinator& coordinator) {
    std::exception_ptr error;
    auto subscription =
        coordinator.prepare().subscribe([](const CatalogReadingProgress&) {}, [&](std::exception_ptr e) { error = e; });
    ASSERT_FALSE(error);
  };
  // Each loss's items, as the list that tests its versions while they are written hands them on.
  const auto itemsOf = [](ConversionCoordinator& coordinator, const DestinationCapabilities& row) {
    DestinationLossList list(coordinator, row);
    list.testWhileWriting();
    std::vector<std::string> lines;
    list.forEachItem([&](const DestinationLoss& loss, CatalogObjectProxy&& item) {
      lines.push_back(loss.what + " / " + item.displayName());
    });
    return lines;
  };
  // Only the losses named by lists of their own: a version's own test needs the version, and
  // Capture One's image time (the latest of its versions') needs its master's versions held.
  const auto listed = [](const DestinationCapabilities& row) {
    auto only = row;
    std::erase_if(only.losses, [](const DestinationLoss& loss) {
      const bool own = loss.feature == Feature::faces || loss.feature == Feature::stacks ||
                       loss.feature == Feature::peopleWithoutPhotos;
      return loss.ofVersions || loss.concerns || !(loss.itemsOf || own);
    });
    return only;
  };
  const std::vector<std::pair<CatalogType, std::string>> destinations = {{CatalogType::lightroom(), ""},
                                                                         {CatalogType::captureOne(), "v23"},
                                                                         {CatalogType::captureOne(), "v20"},
                                                                         {CatalogType::newApplePhotos(), ""},
                                                                         {CatalogType::luminarNeo(), ""}};
  const std::vector<std::string> sources = {source,
                                            testing::buildStackedCopiesLightroomCatalog(folder.path() / "copies")};
  for (const auto& catalog : sources)
    for (const auto& [kind, generation] : destinations) {
      const auto* row = DestinationCapabilities::of(kind, generation);
      ASSERT_TRUE(row);
      SCOPED_TRACE(row->name + " from " + catalog);
      const auto only = listed(*row);
      ConversionCoordinator held(lightroomReader(catalog), nullptr);
      prepared(held);
      const auto expected = itemsOf(held, only);

      ConversionCoordinator none(lightroomReader(catalog), nullptr);
      prepared(none);
      std::vector<std::string> masters;
      for (const auto& [uuid, master] : none.masterPhotoUuids())
        if (master) masters.push_back(master->uuid());
      none.releaseWrittenPhotos(masters);
      none.setRegistersPhotosByPart(true);
      EXPECT_THROW(none.versionPhotoUuids(), std::logic_error);
      EXPECT_EQ(itemsOf(none, only), expected);
    }
}

// Capture One keeps one time per image, the latest of its versions': the masters whose versions
// show another time are found while the writer holds each master's versions, part by part and in
// any order of parts, and named in the order of the masters, as a list made before the export
// names them. Also in a run that holds its versions only a part at a time.
TEST_F(LossReport, CaptureOneImageTimesAreFoundWhileEachMastersVersionsAreHeld) {
  const auto prepared = [](ConversionCoordinator& coordinator) {
    std::exception_ptr error;
    auto subscription =
        coordinator.prepare().subscribe([](const CatalogReadingProgress&) {}, [&](std::exception_ptr e) { error = e; });
    ASSERT_FALSE(error);
  };
  const auto lines = [](DestinationLossList& list) {
    std::vector<std::string> named;
    list.forEachItem([&](const DestinationLoss& loss, CatalogObjectProxy&& item) {
      named.push_back(loss.what + " / " + item.displayName());
    });
    return named;
  };
  const auto* row = DestinationCapabilities::of(CatalogType::captureOne(), "v23");
  ASSERT_TRUE(row);
  auto times = *row;
  std::erase_if(times.losses, [](const DestinationLoss& loss) { return loss.feature != Feature::captureTimes; });
  ASSERT_EQ(times.losses.size(), 1u);
  const auto catalog = testing::buildCopyTimesLightroomCatalog(folder.path() / "times");
  const std::string what = "Capture times of single versions, and unknown ones / ";
  const std::vector<std::string> expected = {
      what + "Cafe\xCC\x81.jpg (Earlier): its image's time", what + "IMG_2001.JPG: its image's time",
      what + "IMG_2001.JPG (Undated): no capture time of its own", what + "IMG_2001.JPG: its version's time"};
  ConversionCoordinator before(lightroomReader(catalog), nullptr);
  prepared(before);
  DestinationLossList whole(before, times);
  EXPECT_EQ(lines(whole), expected);
  for (const bool byPart : {false, true}) {
    SCOPED_TRACE(byPart ? "registered by part" : "registered whole");
    ConversionCoordinator coordinator(lightroomReader(catalog), nullptr);
    prepared(coordinator);
    coordinator.setRegistersPhotosByPart(byPart);
    DestinationLossList list(coordinator, times);
    list.testWhileWriting();
    coordinator.setLossesTestedWhileWriting(&list);
    std::vector<std::string> masters;
    for (const auto& [uuid, master] : coordinator.masterPhotoUuids())
      if (master) masters.push_back(master->uuid());
    // A part a master, the last first: each is tested as it is let go.
    for (auto master = masters.rbegin(); master != masters.rend(); ++master)
      coordinator.releaseWrittenPhotos({*master});
    coordinator.setLossesTestedWhileWriting(nullptr);
    EXPECT_EQ(lines(list), expected);
  }
}

TEST_F(LossReport, PhotosNeverEditedStayUneditedThroughLightroom) {
  tests::TemporaryFolder here;
  tremoline::testing::buildSampleFolderTree(here.path() / "tree");
  LightroomCatalogCreatorOptions options("Converted", LRLibraryVersion::v12, (here.path() / "lightroom").string());
  options._copyReferencedMasterFiles = true;
  const auto lightroom = convertIntoLightroom(FinderCatalogHelper::make((here.path() / "tree").string(), {}), options);
  ASSERT_FALSE(lightroom.error);
  ASSERT_TRUE(lightroom.catalogPath);
  const std::string catalog = *lightroom.catalogPath;
  auto reader = lightroomReader(catalog);
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  std::size_t raws = 0, rendered = 0;
  for (const auto& version : reader->versions(nullptr)) {
    SCOPED_TRACE(version->masterPath().value_or("-"));
    const auto stack = version->adjustments();
    ASSERT_TRUE(stack);
    EXPECT_FALSE(stack->hasNonDefaultAdjustments());
    const auto develop = stack->developAdjustment();
    ASSERT_TRUE(develop);
    EXPECT_TRUE(develop->details.isDefaultSharpeningForApp) << develop->details.description();
    EXPECT_DOUBLE_EQ(develop->details.sharpening.value_or(-1), version->hasRawMaster() ? 40 * 100.0 / 150.0 : 0);
    ++(version->hasRawMaster() ? raws : rendered);
  }
  EXPECT_EQ(raws, 1u);
  EXPECT_GE(rendered, 4u);

  LuminarCatalogCreatorOptions intoLuminar("Converted", (here.path() / "luminar").string());
  intoLuminar.appVersion = LuminarAppVersion::luminarAI;
  intoLuminar._copyReferencedMasterFiles = true;
  const auto luminar = resultOf(convertIntoLuminar(lightroomReader(catalog), intoLuminar));
  ASSERT_TRUE(luminar);
  EXPECT_EQ(reported(*luminar, CatalogType::luminarAI(), Feature::developSettings), std::vector<std::string>{});
  // Lightroom's white balance "As Shot" is no edit a tree loses.
  FoldersCatalogCreatorOptions intoTree("Tree", (here.path() / "tree-out").string(), FolderLayoutType::YearMonth);
  intoTree.exportSidecarXMP_ = true;
  intoTree.copyReferencedMasterFiles_ = true;
  const auto tree = convertIntoFolders(lightroomReader(catalog), intoTree);
  ASSERT_TRUE(tree.result && !tree.error);
  EXPECT_EQ(reported(*tree.result, CatalogType::fileSystem(), Feature::developSettings, "xmp"),
            std::vector<std::string>{});

  NewApplePhotosCatalogCreatorOptions intoPhotos("Converted", (here.path() / "photos").string());
  intoPhotos._copyReferencedMasterFiles = true;
  auto creator = NewApplePhotosCatalogCreator::make(&static_cast<const CatalogCreatorOptions&>(intoPhotos));
  const auto photos = resultOf(runConversion(lightroomReader(catalog), creator));
  ASSERT_TRUE(photos && creator->bundleURL());
  EXPECT_EQ(reported(*photos, CatalogType::newApplePhotos(), Feature::developTools), std::vector<std::string>{});
  core::db::Configuration readOnly;
  readOnly.openMode = core::db::OpenMode::readOnly;
  core::db::Database db((fs::path(*creator->bundleURL()) / "database" / "Photos.sqlite").string(), readOnly);
  EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZASSET WHERE ZHASADJUSTMENTS = 1"), 0);
  EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZUNMANAGEDADJUSTMENT"), 0);
}

// Photos keywords have neither synonyms nor export choices: Tokyo's synonym "Edo" is named under
// its own loss, and the choices (Secret kept out, Harbour without its parent, Tokyo without its
// synonym) under theirs.
TEST_F(LossReport, PhotosNamesKeywordSynonymsAndExportFlagsApart) {
  NewApplePhotosCatalogCreatorOptions options("Converted", (folder.path() / "photos").string());
  const auto result =
      resultOf(runConversion(lightroomReader(source),
                             NewApplePhotosCatalogCreator::make(&static_cast<const CatalogCreatorOptions&>(options))));
  ASSERT_TRUE(result);
  const auto photos = CatalogType::newApplePhotos();
  EXPECT_EQ(reported(*result, photos, Feature::keywordSynonyms),
            (std::vector<std::string>{"Places|Japan|Tokyo", "Secret"}));
  EXPECT_EQ(reported(*result, photos, Feature::keywordExportFlags),
            (std::vector<std::string>{"Places|Harbour", "Places|Japan|Tokyo", "Secret"}));
}

// Two photos of one name from two folders are told apart by their folders; a unique name stays as it
// is. The takeout's files hold no capture time of their own, so a tree without sidecars loses the
// time of every dated photo.
TEST_F(LossReport, PhotosOfOneNameAreNamedWithTheFoldersThatTellThemApart) {
  tests::TemporaryFolder here;
  tremoline::testing::writeTakeoutFixture(here.path() / "takeout");
  const auto reader = GooglePhotoCatalogHelper::make((here.path() / "takeout").string(), CatalogHelperConfiguration());
  ASSERT_TRUE(reader);
  FoldersCatalogCreatorOptions options("Tree", (here.path() / "out").string(), FolderLayoutType::Flat);
  options.copyReferencedMasterFiles_ = true;
  const auto outcome = convertIntoFolders(reader, options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result);
  const auto names = reported(*outcome.result, CatalogType::fileSystem(), Feature::catalogMetadata);
  const auto has = [&](const std::string& name) { return std::find(names.begin(), names.end(), name) != names.end(); };
  EXPECT_TRUE(has("Photos from 2020/IMG_0001.jpg")) << ::testing::PrintToString(names);
  EXPECT_TRUE(has("Photos from 2021/IMG_0001.jpg")) << ::testing::PrintToString(names);
  EXPECT_FALSE(has("IMG_0001.jpg")) << ::testing::PrintToString(names);
  EXPECT_TRUE(has("IMG_0002.jpg")) << ::testing::PrintToString(names);
  EXPECT_TRUE(has(tremoline::testing::takeoutLongName)) << ::testing::PrintToString(names);
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size())
      << "each photo is named once: " << ::testing::PrintToString(names);
}

// Without sidecars a tree holds the files as they are: a face is lost unless the master's own file
// names it in a region (as other applications write them), which the folder reader reads back.
TEST_F(LossReport, AFolderTreeWithoutSidecarsReportsTheFacesItsFilesDoNotHold) {
  struct Case {
    const char* name;
    bool regionInTheFile;
  };
  for (const auto& c : {Case{"a plain file", false}, Case{"a file naming Anna in a region", true}}) {
    SCOPED_TRACE(c.name);
    tests::TemporaryFolder here;
    const auto catalog = testing::buildFullLightroomCatalog(here.path() / "source");
    if (c.regionInTheFile) {
      const auto [status, output] = test::runProgram(
          {"exiftool", "-q", "-q", "-m", "-overwrite_original",
           "-RegionInfo={AppliedToDimensions={W=16,H=24,Unit=pixel},RegionList=[{Area={X=0.3,Y=0.4,W=0.2,H=0.2,"
           "Unit=normalized},Name=Anna,Type=Face}]}",
           testing::fullCatalogTokyoPhoto(here.path() / "source").string()});
      ASSERT_EQ(status, 0) << output;
    }
    FoldersCatalogCreatorOptions options("Tree", (here.path() / "out").string(), FolderLayoutType::YearMonth);
    options.copyReferencedMasterFiles_ = true;
    const auto outcome = convertIntoFolders(lightroomReader(catalog), options);
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.result);
    const auto tree = FinderCatalogHelper::make((here.path() / "out" / "Tree").string(), {});
    ASSERT_TRUE(tree);
    tree->setIntegrityRepository(std::make_shared<FileIntegrityRepository>((here.path() / "store").string()));
    tree->load(CatalogLoadingHint::standard);
    // The tree reads a file's regions with its metadata, as its versions are read.
    for (const auto& master : tree->masters(nullptr)) tree->versions(*master);
    std::vector<std::string> arrived;
    for (const auto& face : tree->detectedFaces())
      for (const auto& person : tree->people())
        if (person->uuid() == face->faceUuid()) arrived.push_back(person->name());
    // The region nobody was named for on IMG_0003.jpg is in no file: its photo is named either way.
    if (c.regionInTheFile) {
      EXPECT_EQ(arrived, std::vector<std::string>{"Anna"});
      EXPECT_EQ(reported(*outcome.result, CatalogType::fileSystem(), Feature::faces),
                std::vector<std::string>{"IMG_0003.jpg"})
          << "a face the copy holds is not reported lost";
    } else {
      EXPECT_TRUE(arrived.empty());
      EXPECT_EQ(reported(*outcome.result, CatalogType::fileSystem(), Feature::faces),
                (std::vector<std::string>{"Anna", "IMG_0003.jpg"}));
    }
  }
}

TEST_F(LossReport, CaptureOneTwentyReportsFlagsOffsetsSmartAlbumsAndStacks) {
  CaptureOneCatalogCreatorOptions options("Converted", CaptureOneLibraryVersion::v20, (folder.path() / "out").string());
  const auto outcome = convertIntoCaptureOne(lightroomReader(source), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result);
  const auto& result = *outcome.result;
  const auto c1 = CatalogType::captureOne();
  // W1 is picked, Café rejected.
  EXPECT_EQ(reported(result, c1, Feature::pickFlags, "v20").size(), 2u)
      << ::testing::PrintToString(reported(result, c1, Feature::pickFlags, "v20"));
  const auto offsets = reported(result, c1, Feature::timeOffsets, "v20");
  EXPECT_NE(std::find(offsets.begin(), offsets.end(), kTokyo), offsets.end()) << ::testing::PrintToString(offsets);
  EXPECT_EQ(reported(result, c1, Feature::smartAlbums, "v20"), std::vector<std::string>{"Picked"});
  EXPECT_EQ(reported(result, c1, Feature::stacks, "v20").size(), 1u);
  // Of the develop settings only what Capture One has no setting for is lost, said per version: the
  // JPEG's white balance needs the trained models, and Ribeira.jpg's sliders Capture One lacks. The
  // black-and-white copy loses the orange of its mix (Capture One's has six channels).
  EXPECT_EQ(
      reported(result, c1, Feature::developSettings, "v20"),
      (std::vector<std::string>{"Ribeira.jpg: vibrance 25, white balance 41/10, texture 20, colour noise reduction",
                                kTokyo + " (Black and white): the orange and purple of the black-and-white mix",
                                kTokyo + ": white balance 5600/6.67"}));
  EXPECT_TRUE(reported(result, c1, Feature::favourites, "v20").empty()) << "Lightroom has no favourites to lose";
  // Tokyo's synonym "Edo" is not written, and Secret, kept out of exports, is exported, as is
  // Harbour with its parent.
  EXPECT_EQ(reported(result, c1, Feature::keywordSynonyms, "v20"),
            (std::vector<std::string>{"Places|Harbour", "Places|Japan|Tokyo", "Secret"}));
}

// Lightroom's "Japan" holds its three photos in an order of the user's (positions 3, 2, 1), which
// Capture One and Luminar do not keep; "Lisbon" has one photo and no order to lose, and an Aperture
// album lists its photos in no order of the user's.
TEST_F(LossReport, AnAlbumsCustomOrderIsReportedWhereTheDestinationSortsItsOwnWay) {
  const auto aperture = tests::writeGoldenApertureLibrary((folder.path() / "aperture").string());
  struct Run {
    const char* destination;
    CatalogType kind;
    std::string generation;
    std::function<std::optional<CatalogCreatorResult>(std::shared_ptr<CatalogHelper>, const fs::path&)> convert;
  };
  const std::vector<Run> runs{
      {"Capture One", CatalogType::captureOne(), "v23",
       [](std::shared_ptr<CatalogHelper> reader, const fs::path& out) {
         CaptureOneCatalogCreatorOptions options("Converted", CaptureOneLibraryVersion::v23, out.string());
         return resultOf(convertIntoCaptureOne(std::move(reader), options));
       }},
      {"Luminar AI", CatalogType::luminarAI(), "",
       [](std::shared_ptr<CatalogHelper> reader, const fs::path& out) {
         LuminarCatalogCreatorOptions options("Converted", out.string());
         options.appVersion = LuminarAppVersion::luminarAI;
         return resultOf(convertIntoLuminar(std::move(reader), options));
       }},
  };
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const auto& run = runs[i];
    SCOPED_TRACE(run.destination);
    const auto fromLightroom = run.convert(lightroomReader(source), folder.path() / ("lightroom" + std::to_string(i)));
    ASSERT_TRUE(fromLightroom);
    EXPECT_EQ(reported(*fromLightroom, run.kind, Feature::albumOrder, run.generation),
              std::vector<std::string>{"Japan"});
    const auto fromAperture = run.convert(CatalogHelperFactory::getCatalogHelper(aperture, {}),
                                          folder.path() / ("aperture" + std::to_string(i)));
    ASSERT_TRUE(fromAperture);
    EXPECT_TRUE(reported(*fromAperture, run.kind, Feature::albumOrder, run.generation).empty());
  }
}

// A Capture One stack lies in one folder. The Lightroom stack of Café.jpg and IMG_0003.jpg spans two
// source folders: referenced, its files stay there and the stack is reported; copied, both land in
// the one folder of the flat layout and the stack is written whole.
TEST_F(LossReport, CaptureOneReportsAStackOnlyWhereItsFilesLieInDifferentFolders) {
  struct Case {
    const char* what;
    bool copied;
    bool reported;
  };
  for (const auto& c : {Case{"referenced", false, true}, Case{"copied", true, false}}) {
    SCOPED_TRACE(c.what);
    CaptureOneCatalogCreatorOptions options("Converted", CaptureOneLibraryVersion::v23,
                                            (folder.path() / (std::string("out ") + c.what)).string());
    options._copyReferencedMasterFiles = c.copied;
    const auto outcome = convertIntoCaptureOne(lightroomReader(source), options);
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.result);
    const auto stacks = reported(*outcome.result, CatalogType::captureOne(), Feature::stacks, "v23");
    EXPECT_EQ(stacks.size(), c.reported ? 1u : 0u) << ::testing::PrintToString(stacks);
  }
}

// The Aperture photo IMG_0001.JPG is named "Gletscherlagune" beside its title "Jökulsárlón", and
// IMG_0004.JPG "Spät geschrieben" without a title. Lightroom and a tree name a photo by its file and
// lose both names; Capture One and Photos keep one name, the title, which a name without one
// becomes: they lose the first only. Names that are a second version's (its copy name) are kept, and
// a video's everywhere but in a tree: its video MVI_0003.MOV, named "Bahnhof" without a title, is
// named by its file there. The Lightroom masters' copy names are compared with the titles their XMP
// holds, which the writers write where the catalog's own rows have none: "Rote Wand" is lost
// beside its title everywhere, "Gipfelkreuz" is its title and lost nowhere, "Alte Hütte" becomes
// the title where one name is kept, and "Seil" is its file's.
TEST_F(LossReport, NamesOfPhotosBesideTheirFilesAndTitlesAreReportedWhereLost) {
  const auto aperture = tests::writeGoldenApertureLibrary((folder.path() / "aperture").string());
  const auto named = testing::buildNamedMastersLightroomCatalog(folder.path() / "named");
  struct Run {
    std::string destination;
    CatalogType kind;
    std::string generation;
    std::function<std::optional<CatalogCreatorResult>(std::shared_ptr<CatalogHelper>, const fs::path&)> convert;
    std::vector<std::string> apertureLost;
    std::vector<std::string> lightroomLost;
  };
  const std::vector<Run> runs{
      {"Lightroom",
       CatalogType::lightroom(),
       "",
       [](std::shared_ptr<CatalogHelper> reader, const fs::path& out) {
         LightroomCatalogCreatorOptions options("Converted", LRLibraryVersion::v12, out.string());
         return resultOf(convertIntoLightroom(std::move(reader), options));
       },
       {"IMG_0001.JPG", "IMG_0004.JPG", "MVI_0003.MOV"},
       {"Abendrot.jpg", "H\u00fctte.jpg"}},
      {"folder tree with sidecars",
       CatalogType::fileSystem(),
       "xmp",
       [](std::shared_ptr<CatalogHelper> reader, const fs::path& out) {
         FoldersCatalogCreatorOptions options("Tree", out.string(), FolderLayoutType::YearMonth);
         options.exportSidecarXMP_ = true;
         options.copyReferencedMasterFiles_ = true;
         return resultOf(convertIntoFolders(std::move(reader), options));
       },
       {"IMG_0001.JPG", "IMG_0004.JPG", "MVI_0003.MOV"},
       {"Abendrot.jpg", "H\u00fctte.jpg"}},
      // The copy has a title of its own too: its name is lost beside it.
      {"Capture One",
       CatalogType::captureOne(),
       "v23",
       [](std::shared_ptr<CatalogHelper> reader, const fs::path& out) {
         CaptureOneCatalogCreatorOptions options("Converted", CaptureOneLibraryVersion::v23, out.string());
         return resultOf(convertIntoCaptureOne(std::move(reader), options));
       },
       {"IMG_0001.JPG (Schwarzweiß): named \"Jökulsárlón\"", "IMG_0001.JPG: named \"Jökulsárlón\""},
       {"Abendrot.jpg: named \"Nordwand bei Sonnenuntergang\""}},
      {"Apple Photos",
       CatalogType::newApplePhotos(),
       "",
       [](std::shared_ptr<CatalogHelper> reader, const fs::path& out) {
         NewApplePhotosCatalogCreatorOptions options("Converted", out.string());
         options._copyReferencedMasterFiles = true;
         return resultOf(runConversion(std::move(reader), NewApplePhotosCatalogCreator::make(
                                                              &static_cast<const CatalogCreatorOptions&>(options))));
       },
       {"IMG_0001.JPG"},
       {"Abendrot.jpg"}},
  };
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const auto& run = runs[i];
    SCOPED_TRACE(run.destination);
    const auto fromAperture = run.convert(CatalogHelperFactory::getCatalogHelper(aperture, {}),
                                          folder.path() / ("aperture" + std::to_string(i)));
    ASSERT_TRUE(fromAperture);
    EXPECT_EQ(reported(*fromAperture, run.kind, Feature::titlesAndCaptions, run.generation), run.apertureLost);
    const auto fromLightroom = run.convert(lightroomReader(named), folder.path() / ("lightroom" + std::to_string(i)));
    ASSERT_TRUE(fromLightroom);
    EXPECT_EQ(reported(*fromLightroom, run.kind, Feature::titlesAndCaptions, run.generation), run.lightroomLost);
  }
}

// A Capture One variant has one text for its name and title. The writer puts the title there, or,
// with the option to write the version name as the IPTC status title, the name: the report names
// the versions whose name, or whose title, the catalog read back no longer holds, and no others.
TEST_F(LossReport, CaptureOneNamesOrTitlesAsItsOptionSaysAndReportsTheOtherWhereLost) {
  const auto named = testing::buildNamedMastersLightroomCatalog(folder.path() / "named");
  struct Case {
    bool versionNameAsTitle;
    std::string catalog;
    std::map<std::string, std::string> readBack;  // a version's name and title, by its file
    std::vector<std::string> lost;
  };
  const std::vector<Case> cases{
      {false,
       named,
       {{"Abendrot.jpg", "Nordwand bei Sonnenuntergang"},
        {"Gipfel.jpg", "Gipfelkreuz"},
        {"H\u00fctte.jpg", "Alte H\u00fctte"},
        {"Seil.jpg", "Am Grat"}},
       {"Abendrot.jpg: named \"Nordwand bei Sonnenuntergang\""}},
      {true,
       named,
       {{"Abendrot.jpg", "Rote Wand"},
        {"Gipfel.jpg", "Gipfelkreuz"},
        {"H\u00fctte.jpg", "Alte H\u00fctte"},
        {"Seil.jpg", "Seil"}},
       {"Abendrot.jpg: titled \"Rote Wand\"", "Seil.jpg: titled \"Seil\""}},
      // A virtual copy without a title of its own is titled by its name either way.
      {false,
       source,
       {{"Cafe\u0301.jpg", "(none)"},
        {"IMG_0003.jpg", "(none)"},
        {"IMG_0010.CR2", "(none)"},
        {"IMG_0010.JPG", "(none)"},
        {"Ribeira.jpg", "(none)"},
        {"scan.jpg", "(none)"},
        {kTokyo, "Neon rain"},
        {kTokyo + " (copy)", "Black and white"}},
       {kTokyo + ": named \"Neon rain\""}},
      {true,
       source,
       {{"Cafe\u0301.jpg", "(none)"},
        {"IMG_0003.jpg", "(none)"},
        {"IMG_0010.CR2", "(none)"},
        {"IMG_0010.JPG", "(none)"},
        {"Ribeira.jpg", "(none)"},
        {"scan.jpg", "(none)"},
        {kTokyo, "Shibuya scramble"},
        {kTokyo + " (copy)", "Black and white"}},
       {kTokyo + ": titled \"Shibuya scramble\""}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.versionNameAsTitle ? "the version name as title" : "the title");
    CaptureOneCatalogCreatorOptions options("Converted", CaptureOneLibraryVersion::v23,
                                            (folder.path() / ("out" + std::to_string(i))).string());
    options.useIPTCStatusForVersionName = c.versionNameAsTitle;
    const auto outcome = convertIntoCaptureOne(lightroomReader(c.catalog), options);
    const auto result = resultOf(outcome);
    ASSERT_TRUE(result && outcome.catalogPath);
    const auto written = CatalogHelperFactory::getCatalogHelper(*outcome.catalogPath, {});
    ASSERT_TRUE(written && written->load(CatalogLoadingHint::standard));
    std::map<std::string, std::string> readBack;
    for (const auto& version : capability<HasVersions>(written)->versions(nullptr)) {
      const auto metadata = version->metadata();
      const auto title = metadata ? metadata->title() : std::nullopt;
      EXPECT_EQ(version->versionName(), title) << "one text for both";
      readBack[fs::path(version->masterPath().value_or("-")).filename().string() +
               (version->isMasterVersion() ? "" : " (copy)")] = title.value_or("(none)");
    }
    EXPECT_EQ(readBack, c.readBack);
    EXPECT_EQ(reported(*result, CatalogType::captureOne(), Feature::titlesAndCaptions, "v23"), c.lost);
  }
}

// A keyword no photo carries ("Unbenutzt") has no place where keywords live only with the photos
// that carry them: a tree's sidecars, Luminar's migration records. The report names it, and not
// "Orte", the parent of a keyword a photo carries; destinations with a keyword list of their own
// keep it.
TEST_F(LossReport, KeywordsNoPhotoCarriesAreReportedWhereOnlyPhotosHoldKeywords) {
  const auto library = tests::writeGoldenApertureLibrary((folder.path() / "aperture").string());
  const auto reader = [&] { return CatalogHelperFactory::getCatalogHelper(library, {}); };
  struct Run {
    std::string destination;
    CatalogType kind;
    std::string generation;
    Conversion convert;
    bool keeps;
  };
  const auto tree = [&](bool sidecars) {
    return [&, sidecars](const fs::path& out) {
      FoldersCatalogCreatorOptions options("Tree", out.string(), FolderLayoutType::YearMonth);
      options.exportSidecarXMP_ = sidecars;
      options.copyReferencedMasterFiles_ = true;
      return resultOf(convertIntoFolders(reader(), options));
    };
  };
  const std::vector<Run> runs{
      {"folder tree with sidecars", CatalogType::fileSystem(), "xmp", tree(true), false},
      {"folder tree without sidecars", CatalogType::fileSystem(), "", tree(false), false},
      {"Luminar AI", CatalogType::luminarAI(), "",
       [&](const fs::path& out) {
         LuminarCatalogCreatorOptions options("Converted", out.string());
         options.appVersion = LuminarAppVersion::luminarAI;
         options._copyReferencedMasterFiles = true;
         return resultOf(convertIntoLuminar(reader(), options));
       },
       false},
      {"Lightroom", CatalogType::lightroom(), "", intoLightroom(reader, "Converted"), true},
      {"Capture One", CatalogType::captureOne(), "v23",
       intoCaptureOne(reader, "Converted", CaptureOneLibraryVersion::v23), true},
  };
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const auto& run = runs[i];
    SCOPED_TRACE(run.destination);
    const auto result = run.convert(folder.path() / ("out" + std::to_string(i)));
    ASSERT_TRUE(result);
    const auto lost = reported(*result, run.kind, Feature::uncarriedKeywords, run.generation);
    if (run.keeps) {
      EXPECT_EQ(lost, std::vector<std::string>{"(the destination keeps it)"});
      continue;
    }
    EXPECT_EQ(lost, std::vector<std::string>{"Unbenutzt"});
    const auto* loss = DestinationCapabilities::of(run.kind, run.generation)->loss(Feature::uncarriedKeywords);
    const auto log = result->csvData().value_or("");
    EXPECT_NE(log.find("\tUnbenutzt\t" + loss->text()), std::string::npos) << log;
  }
}

// A destination that holds copies receives nothing of a photo whose file is gone: a keyword only
// that photo (and its copies) carries arrives nowhere, and is reported as one no photo carries.
TEST_F(LossReport, AKeywordOnlyAPhotoWithoutItsFileCarriesIsReportedAsCarriedByNone) {
  ASSERT_TRUE(fs::remove(testing::fullCatalogTokyoPhoto(folder.path() / "source")));
  struct Run {
    std::string destination;
    CatalogType kind;
    std::string generation;
    Conversion convert;
  };
  const std::vector<Run> runs{
      {"folder tree", CatalogType::fileSystem(), "xmp",
       [&](const fs::path& out) {
         FoldersCatalogCreatorOptions options("Tree", out.string(), FolderLayoutType::YearMonth);
         options.exportSidecarXMP_ = true;
         options.copyReferencedMasterFiles_ = true;
         return resultOf(convertIntoFolders(lightroomReader(source), options));
       }},
      {"Luminar AI", CatalogType::luminarAI(), "",
       [&](const fs::path& out) {
         LuminarCatalogCreatorOptions options("Converted", out.string());
         options.appVersion = LuminarAppVersion::luminarAI;
         options._copyReferencedMasterFiles = true;
         return resultOf(convertIntoLuminar(lightroomReader(source), options));
       }},
  };
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const auto& run = runs[i];
    SCOPED_TRACE(run.destination);
    const auto result = run.convert(folder.path() / ("out" + std::to_string(i)));
    ASSERT_TRUE(result);
    const auto lost = reported(*result, run.kind, Feature::uncarriedKeywords, run.generation);
    const auto has = [&](const std::string& path) { return std::find(lost.begin(), lost.end(), path) != lost.end(); };
    EXPECT_TRUE(has("Places|Japan|Tokyo")) << ::testing::PrintToString(lost);
    EXPECT_FALSE(has("Places")) << "a photo at hand carries a keyword below it: " << ::testing::PrintToString(lost);
  }
}

// Which masters are without their file is found once a run and looked up for every photo: with
// uuids of every form (upper and lower case, two of one value in different case, ids that are no
// uuid) and every second file gone, exactly the keywords of the photos without their file are lost.
TEST_F(LossReport, EachPhotoWithoutItsFileAndNoOtherLosesItsKeyword) {
  const std::vector<std::string> uuids = {
      "0F3C9A52-6B1E-4D7A-9C2B-5E8F1A3D7B60",
      "3b7e1f20-9a4c-4e6b-8d2f-1c5a7e9b3d40",
      "7E2D4C61-1A2B-4C3D-8E4F-5A6B7C8D9E0F",
      "A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D",
      "a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d",
      "IMG-0042",
      "M7",
      "ffffffff-ffff-4fff-bfff-ffffffffffff",
      "00000000-0000-4000-8000-000000000000",
  };
  const auto root = folder.path() / "keyworded";
  const auto catalog = testing::buildKeywordedMastersLightroomCatalog(root, uuids);
  std::vector<std::string> expected;
  for (int n = 2; n <= static_cast<int>(uuids.size()); n += 2) {
    ASSERT_TRUE(fs::remove(testing::keywordedMasterPhoto(root, n)));
    expected.push_back("Keyword " + std::to_string(n));
  }
  FoldersCatalogCreatorOptions options("Tree", (folder.path() / "out").string(), FolderLayoutType::YearMonth);
  options.exportSidecarXMP_ = true;
  options.copyReferencedMasterFiles_ = true;
  const auto result = resultOf(convertIntoFolders(lightroomReader(catalog), options));
  ASSERT_TRUE(result);
  EXPECT_EQ(reported(*result, CatalogType::fileSystem(), Feature::uncarriedKeywords, "xmp"), expected);
}

// DxO's own settings are not translated, only its crop: a version with any other is reported by name
// into Lightroom; one with a crop alone is carried whole and reported for nothing.
TEST_F(LossReport, DxOSettingsBeyondTheCropAreReportedForTheirVersions) {
  const auto tree = folder.path() / "tree";
  const auto dop = [](const std::string& uuid, const std::string& overrides) {
    return "Sidecar = {\n  Source = {\n    Items = {\n      { Uuid = \"" + uuid +
           "\", CreationDate = \"2021-01-01T10:00:00.000Z\",\n        Settings = { Overrides = { " + overrides +
           " } } },\n    },\n  },\n  Version = \"18.2\",\n}\n";
  };
  tremoline::testing::writeBytes(tree / "exposed.jpg",
                                 tremoline::testing::datedJpeg("2021:01:01 10:00:00", std::nullopt));
  tremoline::testing::writeText(tree / "exposed.jpg.dop",
                                dop("D1", "Exposure = 0.5, CropRect = { 0.1, 0.2, 0.5, 0.6 }"));
  tremoline::testing::writeBytes(tree / "cropped.jpg",
                                 tremoline::testing::datedJpeg("2021:01:01 11:00:00", std::nullopt));
  tremoline::testing::writeText(tree / "cropped.jpg.dop", dop("D2", "CropRect = { 0.1, 0.2, 0.5, 0.6 }"));
  LightroomCatalogCreatorOptions options("DxO", LRLibraryVersion::v12, (folder.path() / "lr").string());
  const auto outcome = convertIntoLightroom(CatalogHelperFactory::getCatalogHelper(tree.string(), {}), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result);
  EXPECT_EQ(reported(*outcome.result, CatalogType::lightroom(), Feature::untranslatedAdjustments),
            std::vector<std::string>{"exposed.jpg"});
  EXPECT_TRUE(outcome.result->hasLosses());
}

// Marks Capture One has no place for are reported per item: favourites (of photos and videos), a
// master's own capture time where its image shows its version's, the cyan label of a photo and the
// brown one of a video, and the credit lines no column holds.
TEST_F(LossReport, CaptureOneReportsFavouritesTimesLabelsAndEvents) {
  const auto c1 = CatalogType::captureOne();
  {
    // A machine in the version's zone (the US east coast) reads the master's time as the version's.
    tests::ScopedTimeZone zone("UTC");
    const auto library = tests::writeTripLegacyPhotosLibrary((folder.path() / "older").string());
    CaptureOneCatalogCreatorOptions options("Older", CaptureOneLibraryVersion::v23, (folder.path() / "c1a").string());
    const auto outcome = convertIntoCaptureOne(CatalogHelperFactory::getCatalogHelper(library, {}), options);
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.result);
    const auto favourites = reported(*outcome.result, c1, Feature::favourites, "v23");
    EXPECT_NE(std::find(favourites.begin(), favourites.end(), "IMG_0001.JPG"), favourites.end())
        << ::testing::PrintToString(favourites);
    EXPECT_EQ(favourites.size(), 2u) << "the photo and the clip: " << ::testing::PrintToString(favourites);
    // The image shows its version's time, in the version's zone: the master's own is not kept.
    EXPECT_EQ(reported(*outcome.result, c1, Feature::captureTimes, "v23"),
              std::vector<std::string>{"IMG_0001.JPG: its version's time"});
  }
  {
    namespace fx = tremoline::testing::iview;
    const auto catalog = folder.path() / "iview/Photos.ivc";
    auto built = fx::standardCatalog(true, fx::fakeJpeg());
    for (auto& record : built.records)
      if (record.fileName == "clip.MOV") record.iptc.push_back(fx::iptcText(0x026E, "Agence Été"));
    fx::write(catalog, fx::build(built));
    fx::writeMediaFiles(folder.path() / "media");
    catalogVolumeService().addVolumeMapping("Macintosh HD", (folder.path() / "media/Macintosh HD").string());
    catalogVolumeService().addVolumeMapping("Photos", (folder.path() / "media/Photos").string());
    CaptureOneCatalogCreatorOptions options("IView", CaptureOneLibraryVersion::v23, (folder.path() / "c1b").string());
    const auto outcome = convertIntoCaptureOne(CatalogHelperFactory::getCatalogHelper(catalog.string(), {}), options);
    catalogVolumeService().setVolumeMap({});
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.result);
    EXPECT_EQ(reported(*outcome.result, c1, Feature::colorLabels, "v23"),
              (std::vector<std::string>{"IMG_0006.jpg: cyan", "clip.MOV: brown", "scan.png: brown"}));
    // The credit lines arrive in Capture One's "Provider"; the events have no column: the photo and the
    // clip that hold one are named.
    EXPECT_EQ(reported(*outcome.result, c1, Feature::catalogMetadata, "v23"),
              (std::vector<std::string>{"IMG_0001.JPG", "clip.MOV"}));
  }
}

// Lightroom colours five labels: a cyan or brown label arrives as a label of that name, which
// Lightroom shows without a colour, and is named with its photo or video; red and blue are kept.
TEST_F(LossReport, LightroomNamesTheLabelsItShowsWithoutAColour) {
  namespace fx = tremoline::testing::iview;
  const auto catalog = folder.path() / "iview/Photos.ivc";
  fx::write(catalog, fx::build(fx::standardCatalog(true, fx::fakeJpeg())));
  fx::writeMediaFiles(folder.path() / "media");
  catalogVolumeService().addVolumeMapping("Macintosh HD", (folder.path() / "media/Macintosh HD").string());
  catalogVolumeService().addVolumeMapping("Photos", (folder.path() / "media/Photos").string());
  LightroomCatalogCreatorOptions options("IView", LRLibraryVersion::v12, (folder.path() / "lr").string());
  const auto outcome = convertIntoLightroom(CatalogHelperFactory::getCatalogHelper(catalog.string(), {}), options);
  catalogVolumeService().setVolumeMap({});
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result);
  ASSERT_TRUE(outcome.catalogPath);
  EXPECT_EQ(reported(*outcome.result, CatalogType::lightroom(), Feature::colorLabels),
            (std::vector<std::string>{"IMG_0006.jpg: cyan", "clip.MOV: brown", "scan.png: brown"}));
  // What Lightroom holds: its own colours, and the other labels by their names.
  core::db::Database db(*outcome.catalogPath);
  std::set<std::string> labels;
  db.forEachRow("SELECT DISTINCT colorLabels FROM Adobe_images", {},
                [&](const core::db::Row& row) { labels.insert(row.get<std::string>(0).value_or("")); });
  EXPECT_EQ(labels, (std::set<std::string>{"", "Red", "Blue", "Cyan", "Brown"}));
}

// The iView video's brown label, title and keywords: a tree with sidecars keeps them in the
// video's sidecar, one without reports the video with the photos whose values it cannot hold.
TEST_F(LossReport, AFolderTreeReportsTheVideosValuesItCannotHold) {
  namespace fx = tremoline::testing::iview;
  const auto catalog = folder.path() / "iview/Photos.ivc";
  fx::write(catalog, fx::build(fx::standardCatalog(true, fx::fakeJpeg())));
  fx::writeMediaFiles(folder.path() / "media");
  catalogVolumeService().addVolumeMapping("Macintosh HD", (folder.path() / "media/Macintosh HD").string());
  catalogVolumeService().addVolumeMapping("Photos", (folder.path() / "media/Photos").string());
  for (const bool sidecars : {false, true}) {
    SCOPED_TRACE(sidecars ? "with sidecars" : "without sidecars");
    const auto out = folder.path() / (sidecars ? "xmp" : "plain");
    FoldersCatalogCreatorOptions options("Tree", out.string(), FolderLayoutType::YearMonth);
    options.exportSidecarXMP_ = sidecars;
    options.copyReferencedMasterFiles_ = true;
    const auto outcome = convertIntoFolders(CatalogHelperFactory::getCatalogHelper(catalog.string(), {}), options);
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.result);
    const auto lost =
        reported(*outcome.result, CatalogType::fileSystem(), Feature::catalogMetadata, sidecars ? "xmp" : "");
    if (sidecars) {
      // The video holds no date created of its own, the one value a sidecar does not keep.
      EXPECT_EQ(lost, std::vector<std::string>{});
      const auto sidecar = out / "Tree/Videos/Undated/clip.xmp";
      ASSERT_TRUE(fs::exists(sidecar));
      EXPECT_NE(tests::readText(sidecar).find("xmp:Label=\"Brown\""), std::string::npos);
    } else {
      EXPECT_NE(std::find(lost.begin(), lost.end(), "clip.MOV"), lost.end()) << ::testing::PrintToString(lost);
      EXPECT_NE(std::find(lost.begin(), lost.end(), "IMG_0006.jpg"), lost.end()) << ::testing::PrintToString(lost);
    }
  }
  catalogVolumeService().setVolumeMap({});
}

// iView's labels 9 to 15 have no colour, so the reader hands their photos and videos on without a
// label: every destination's report names each of them with its label, labels 1 to 8 none.
TEST_F(LossReport, IViewLabelsWithoutAColourAreReportedInEveryDestination) {
  namespace fx = tremoline::testing::iview;
  const auto catalog = folder.path() / "iview/Photos.ivc";
  auto records = fx::standardCatalog(true, fx::fakeJpeg());
  for (auto& record : records.records) {
    if (record.fileName == "IMG_0001.JPG") record.label = 12;
    if (record.fileName == "clip.MOV") record.label = 15;
  }
  fx::write(catalog, fx::build(records));
  fx::writeMediaFiles(folder.path() / "media");
  catalogVolumeService().addVolumeMapping("Macintosh HD", (folder.path() / "media/Macintosh HD").string());
  catalogVolumeService().addVolumeMapping("Photos", (folder.path() / "media/Photos").string());
  const auto reader = [&] { return CatalogHelperFactory::getCatalogHelper(catalog.string(), {}); };

  struct Run {
    std::string destination;
    std::function<std::optional<CatalogCreatorResult>()> convert;
  };
  const std::vector<Run> runs{
      {"Lightroom",
       [&] {
         LightroomCatalogCreatorOptions options("IView", LRLibraryVersion::v12, (folder.path() / "lr").string());
         return resultOf(convertIntoLightroom(reader(), options));
       }},
      {"folder tree with sidecars",
       [&] {
         FoldersCatalogCreatorOptions options("Tree", (folder.path() / "xmp").string(), FolderLayoutType::YearMonth);
         options.exportSidecarXMP_ = true;
         options.copyReferencedMasterFiles_ = true;
         return resultOf(convertIntoFolders(reader(), options));
       }},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.destination);
    const auto result = run.convert();
    ASSERT_TRUE(result);
    std::vector<std::string> names;
    for (const auto& object :
         result->issueObjects(CatalogCreatorIssueCategory::catalogContent,
                              CatalogCreatorIssueSubCategory::valueLost("iView labels 9 to 15, which have no colour")))
      names.push_back(object.displayName());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"IMG_0001.JPG: label 12", "clip.MOV: label 15"}));
    const auto log = result->issueLogCSV();
    EXPECT_NE(log.find("IMG_0001.JPG: label 12"), std::string::npos) << log;
    EXPECT_NE(log.find("clip.MOV: label 15"), std::string::npos) << log;
  }
  catalogVolumeService().setVolumeMap({});
}

// A destination that renders its previews from the files has nothing to render a photo without its
// file from: the run names that photo's preview as lost, and no photo whose file arrives.
TEST_F(LossReport, APreviewIsReportedLostOnlyWhereItsPhotosFileIsNotAtHand) {
  namespace fx = tremoline::testing::iview;
  const auto catalog = folder.path() / "iview/Photos.ivc";
  fx::write(catalog,
            fx::build(fx::standardCatalog(true, tremoline::testing::datedJpeg(std::nullopt, std::nullopt, 16, 12))));
  const auto media = folder.path() / "media";
  fx::writeMediaFiles(media);
  catalogVolumeService().addVolumeMapping("Macintosh HD", (media / "Macintosh HD").string());
  catalogVolumeService().addVolumeMapping("Photos", (media / "Photos").string());
  const auto reader = [&] { return CatalogHelperFactory::getCatalogHelper(catalog.string(), {}); };

  struct Run {
    std::string destination;
    CatalogType kind;
    std::string generation;
    Conversion convert;
  };
  const std::vector<Run> runs{
      {"Lightroom", CatalogType::lightroom(), "", intoLightroom(reader, "IView")},
      {"Capture One 23", CatalogType::captureOne(), "v23",
       intoCaptureOne(reader, "IView", CaptureOneLibraryVersion::v23)},
  };
  int index = 0;
  for (const bool atHand : {true, false}) {
    if (!atHand) {
      ASSERT_TRUE(fs::remove(media / "Macintosh HD/Users/anna/Pictures/Trips/2004/IMG_0001.JPG"));
    }
    for (const auto& run : runs) {
      SCOPED_TRACE(run.destination + (atHand ? ", file at hand" : ", file missing"));
      const auto result = run.convert(folder.path() / ("out" + std::to_string(index++)));
      ASSERT_TRUE(result);
      EXPECT_EQ(reported(*result, run.kind, Feature::previews, run.generation),
                atHand ? std::vector<std::string>{} : std::vector<std::string>{"IMG_0001.JPG"});
    }
  }
  catalogVolumeService().setVolumeMap({});
}

TEST_F(LossReport, LuminarNeoReportsTheEditsLuminarAIKeeps) {
  for (const auto version : {LuminarAppVersion::luminarAI, LuminarAppVersion::luminarNeo}) {
    LuminarCatalogCreatorOptions options("Converted",
                                         (folder.path() / ("out" + std::to_string(int(version)))).string());
    options.appVersion = version;
    options._copyReferencedMasterFiles = true;
    options._ignoreVideos = false;
    const auto outcome = convertIntoLuminar(lightroomReader(source), options);
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.result);
    const auto& kind = catalogType(version);
    const auto edits = reported(*outcome.result, kind, Feature::developSettings);
    if (version == LuminarAppVersion::luminarNeo) {
      // Neo holds no edits: the edited photo and the two turned by Lightroom's catalog alone.
      for (const auto& name : {kTokyo, std::string("Cafe\xCC\x81.jpg"), std::string("IMG_0003.jpg")})
        EXPECT_NE(std::find(edits.begin(), edits.end(), name), edits.end()) << name << ::testing::PrintToString(edits);
    } else {
      // Luminar AI keeps the edits and the turns, but not the kelvin white balance of a JPEG, nor
      // Ribeira.jpg's texture, sharpening, noise reduction and HSL, nor the orange of the
      // black-and-white copy's mix (Luminar's has six channels).
      EXPECT_EQ(edits, (std::vector<std::string>{"Ribeira.jpg", kTokyo, kTokyo + " (Black and white)"}));
    }
    EXPECT_FALSE(reported(*outcome.result, kind, Feature::keywords).empty());
    EXPECT_FALSE(reported(*outcome.result, kind, Feature::positions).empty());
    // Titles and captions reach only the migration records, which Luminar does not show.
    const auto texts = reported(*outcome.result, kind, Feature::titlesAndCaptions);
    EXPECT_NE(std::find(texts.begin(), texts.end(), kTokyo), texts.end()) << ::testing::PrintToString(texts);
    EXPECT_EQ(reported(*outcome.result, kind, Feature::videos), std::vector<std::string>{"clip.mov"});
  }
}

// Photos keeps its files under uuids: the report names each photo by the file name it was imported
// under, the one its owner knows.
TEST_F(LossReport, APhotosLibrarysPhotosAreNamedByTheirImportedFileNames) {
  const auto library = tremoline::testing::buildPhotosSampleLibrary(folder.path() / "photos",
                                                                    tremoline::testing::currentPhotosGenerations()[2]);
  LuminarCatalogCreatorOptions options("Converted", (folder.path() / "out").string());
  options._copyReferencedMasterFiles = true;
  const auto outcome =
      convertIntoLuminar(CatalogHelperFactory::getCatalogHelper(library.package.string(), {}), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result);
  const auto keywords = reported(*outcome.result, catalogType(options.appVersion), Feature::keywords);
  ASSERT_FALSE(keywords.empty());
  EXPECT_NE(std::find(keywords.begin(), keywords.end(), "IMG_1001.jpeg"), keywords.end())
      << ::testing::PrintToString(keywords);
  for (const auto& name : keywords) EXPECT_EQ(name.find(library.sunset), std::string::npos) << name;
}

// Lightroom shows a raw file and the JPEG beside it as one photo: a tree gets both files side by
// side, and the run reports nothing of the JPEG as left out. Without sidecars the JPEG shows the
// photo's time only where its own file holds one: else it is named as losing the catalog's values.
TEST_F(LossReport, AJpegLightroomKeepsBesideItsRawArrivesBesideIt) {
  const auto jpeg = fs::path(testing::fullCatalogRawPhoto(folder.path() / "source")).replace_extension(".JPG");
  const auto* values = DestinationCapabilities::of(CatalogType::fileSystem())->loss(Feature::catalogMetadata);
  ASSERT_TRUE(values);
  for (const bool dated : {false, true}) {
    SCOPED_TRACE(dated ? "the JPEG holds a time of its own" : "the JPEG holds no time");
    if (dated) tremoline::testing::writeBytes(jpeg, tremoline::testing::datedJpeg("2023:12:04 11:20:05", std::nullopt));
    const auto out = folder.path() / (dated ? "dated" : "undated");
    FoldersCatalogCreatorOptions options("Tree", out.string(), FolderLayoutType::Flat);
    options.copyReferencedMasterFiles_ = true;
    const auto outcome = convertIntoFolders(lightroomReader(source), options);
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.result);
    // The only line that may name the JPEG is that of the catalog's values.
    const auto log = outcome.result->csvData().value_or("");
    std::vector<std::string> naming;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
      if (line.find("IMG_0010.JPG") != std::string::npos) naming.push_back(line);
    const auto named = reported(*outcome.result, CatalogType::fileSystem(), Feature::catalogMetadata);
    EXPECT_EQ(std::count(named.begin(), named.end(), "IMG_0010.JPG"), dated ? 0 : 1) << log;
    EXPECT_EQ(naming.size(), dated ? 0u : 1u) << log;
    std::map<std::string, fs::path> arrived;
    for (const auto& entry : fs::recursive_directory_iterator(out))
      if (entry.path().stem() == "IMG_0010") arrived[entry.path().filename().string()] = entry.path().parent_path();
    ASSERT_EQ(arrived.size(), 2u) << ::testing::PrintToString(arrived);
    ASSERT_TRUE(arrived.count("IMG_0010.CR2") && arrived.count("IMG_0010.JPG"));
    EXPECT_EQ(arrived["IMG_0010.CR2"], arrived["IMG_0010.JPG"]);
    EXPECT_EQ(fs::file_size(arrived["IMG_0010.JPG"] / "IMG_0010.JPG"), fs::file_size(jpeg));
  }
}

// A Photos edit made in another application is converted unedited with its rendering stacked on
// it: no develop loss of the table names the original, and the one line about the edit is the
// reader's, which says how it arrives. Capture One 20, without stacks, reports the stack.
TEST_F(LossReport, APhotosEditMadeElsewhereIsNamedOnlyByTheReaderWithHowItArrives) {
  const auto library = tremoline::testing::buildPhotosSampleLibrary(folder.path() / "photos",
                                                                    tremoline::testing::currentPhotosGenerations()[4]);
  const auto reader = [&] { return CatalogHelperFactory::getCatalogHelper(library.package.string(), {}); };
  struct Run {
    const char* what;
    CatalogType destination;
    std::string generation;
    Conversion convert;
  };
  const std::vector<Run> runs{
      {"Lightroom", CatalogType::lightroom(), "", intoLightroom(reader, "Converted")},
      {"Capture One 23", CatalogType::captureOne(), "v23",
       intoCaptureOne(reader, "Converted", CaptureOneLibraryVersion::v23)},
      {"Capture One 20", CatalogType::captureOne(), "v20",
       intoCaptureOne(reader, "Converted", CaptureOneLibraryVersion::v20)},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.what);
    const auto result = run.convert(folder.path() / (std::string("out ") + run.what));
    ASSERT_TRUE(result);
    for (const auto feature : {Feature::untranslatedAdjustments, Feature::developSettings}) {
      const auto names = reported(*result, run.destination, feature, run.generation);
      for (const auto& name : names) EXPECT_EQ(name.rfind("IMG_1014", 0), std::string::npos) << name;
    }
    const auto log = result->csvData().value_or("");
    // Its other lines (a time offset Capture One drops) are no word on the edit.
    std::vector<std::string> lines;
    for (std::size_t from = 0, end; from < log.size(); from = end + 1) {
      end = std::min(log.find('\n', from), log.size());
      const auto line = log.substr(from, end - from);
      const bool onTheEdit = line.rfind("Edits\t", 0) == 0 || line.find("Adjustments") != std::string::npos ||
                             line.find("Develop") != std::string::npos;
      if (onTheEdit && line.find("\tIMG_1014.jpeg\t") != std::string::npos) lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 1u) << log;
    EXPECT_NE(lines.front().find("com.pixelmatorteam.pixelmator.x is carried as its rendered picture, stacked on "
                                 "the unedited original"),
              std::string::npos)
        << lines.front();
    const auto stacks = reported(*result, run.destination, Feature::stacks, run.generation);
    if (run.generation == "v20") {
      EXPECT_NE(std::find(stacks.begin(), stacks.end(), "IMG_1014 (edited).jpeg, IMG_1014.jpeg"), stacks.end())
          << ::testing::PrintToString(stacks);
    } else if (run.generation == "v23") {
      // Both files are copied into one folder and the stack is written there: nothing is lost.
      for (const auto& name : stacks) EXPECT_EQ(name.find("IMG_1014"), std::string::npos) << name;
    }
  }
}

// Each item is reported by the name its owner knows it by, and under the loss that concerns it: a
// stack by its photos, a folder of albums with its albums, a video or master by the file name it
// was imported under, a keyword no photo carries by its path, a capture time the copied file does
// not hold with its photo.
TEST_F(LossReport, EachItemIsNamedUnderTheLossThatConcernsIt) {
  namespace fx = tremoline::testing::iview;
  const auto photos = tremoline::testing::buildPhotosSampleLibrary(folder.path() / "photos",
                                                                   tremoline::testing::currentPhotosGenerations()[2]);
  const auto iview = folder.path() / "iview/Photos.ivc";
  fx::write(iview, fx::build(fx::standardCatalog(true, fx::fakeJpeg())));
  fx::writeMediaFiles(folder.path() / "media");
  catalogVolumeService().addVolumeMapping("Macintosh HD", (folder.path() / "media/Macintosh HD").string());
  catalogVolumeService().addVolumeMapping("Photos", (folder.path() / "media/Photos").string());
  const auto older = tests::writeTripLegacyPhotosLibrary((folder.path() / "older").string());
  const auto aperture = tests::writeGoldenApertureLibrary((folder.path() / "aperture").string());

  struct Case {
    const char* what;
    std::string source;
    CatalogType destination;
    std::string generation;
    Feature feature;
    std::string item;
  };
  const std::vector<Case> cases{
      {"a stack, by its photos", source, CatalogType::fileSystem(), "xmp", Feature::stacks,
       "Cafe\xCC\x81.jpg, IMG_0003.jpg"},
      {"a folder of albums, with them", source, CatalogType::fileSystem(), "xmp", Feature::albums, "Journeys"},
      {"a Photos video, by its imported name", photos.package.string(), CatalogType::captureOne(), "v23",
       Feature::videoDurations, "IMG_1007.mov"},
      {"a Photos master, by its imported name", photos.package.string(), CatalogType::captureOne(), "v23",
       Feature::captureTimes, "IMG_1002.heic: its version's time"},
      {"a keyword's synonym", source, CatalogType::newApplePhotos(), "", Feature::keywordSynonyms,
       "Places|Japan|Tokyo"},
      {"a keyword kept out of exports", source, CatalogType::newApplePhotos(), "", Feature::keywordExportFlags,
       "Secret"},
      {"a video's keyword path", iview.string(), CatalogType::newApplePhotos(), "", Feature::keywordHierarchy,
       "clip.MOV"},
      {"a video's colour label", iview.string(), CatalogType::newApplePhotos(), "", Feature::colorLabels, "clip.MOV"},
      // Lightroom would hold it as the pick it also is: Capture One keeps neither.
      {"a video's favourite, by its file name", older, CatalogType::captureOne(), "v23", Feature::favourites,
       "clip.mov"},
      {"a keyword no photo carries", aperture, CatalogType::luminarAI(), "", Feature::uncarriedKeywords, "Unbenutzt"},
      {"a capture time the copied file does not hold", older, CatalogType::fileSystem(), "", Feature::catalogMetadata,
       "IMG_0001.CR2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto* row = DestinationCapabilities::of(c.destination, c.generation);
    ASSERT_TRUE(row);
    const auto* loss = row->loss(c.feature);
    ASSERT_TRUE(loss);
    const auto found = foreseeDestinationLosses(CatalogHelperFactory::getCatalogHelper(c.source, {}), *row);
    std::vector<std::string> names;
    for (const auto& entry : found)
      if (entry.loss == loss)
        for (const auto& item : entry.items) names.push_back(item.displayName());
    EXPECT_NE(std::find(names.begin(), names.end(), c.item), names.end()) << ::testing::PrintToString(names);
    for (const auto& name : names) {
      EXPECT_EQ(name.find(photos.video), std::string::npos) << "a Photos uuid names " << name;
      EXPECT_EQ(name.find('/'), std::string::npos) << "a path names " << name;
    }
  }
  catalogVolumeService().setVolumeMap({});
}

// Capture One keeps no comma, angle bracket, bar or line break in a keyword's name, and an XMP
// sidecar's keyword path parts names at each bar: the keywords so named, and those below them,
// arrive changed, and the run names each of them; the others arrive as they are.
TEST(LossReportKeywordNames, KeywordsNamedWithSeparatorsAreReportedWhereTheyArriveChanged) {
  tests::TemporaryFolder folder;
  const fs::path photos = folder.path() / "Photos";
  const std::string catalog = folder.file("Keywords.lrcat");
  {
    tests::LightroomFixture f(catalog);
    const auto root = f.addRootFolder(photos.string() + "/", "Photos");
    const auto sub = f.addFolder(root, "");
    std::vector<std::int64_t> images;
    for (const char* name : {"IMG_1", "IMG_2"}) {
      tremoline::testing::writeBytes(photos / (std::string(name) + ".jpg"),
                                     tremoline::testing::datedJpeg(std::nullopt, std::nullopt));
      images.push_back(f.addMaster(std::string("M-") + name, sub, name));
    }
    const auto travel = f.addKeyword("K1", std::string("Travel"), std::nullopt);
    const auto music = f.addKeyword("K2", std::string("Music"), std::nullopt);
    const auto semi = f.addKeyword("K3", std::string("Semi;colon, comma"), std::nullopt);
    const std::pair<std::int64_t, std::size_t> tags[] = {
        {f.addKeyword("K4", std::string("Paris"), travel), 0},
        {f.addKeyword("K5", std::string("Smith, John"), std::nullopt), 0},
        {f.addKeyword("K6", std::string("AC/DC <live>"), music), 0},
        {f.addKeyword("K7", std::string("plain"), semi), 1},
        {f.addKeyword("K8", std::string("a|b"), std::nullopt), 1},
        {f.addKeyword("K9", std::string("two\nlines"), std::nullopt), 1},
        {f.addKeyword("K10", std::string("bell\x07ring"), std::nullopt), 1},
        {f.addKeyword("K11", std::string("AC|DC"), music), 1},
    };
    for (const auto& [keyword, image] : tags) f.tagImage(images[image], keyword);
    f.close();
  }
  tests::TemporaryFolder store;
  struct Case {
    const char* what;
    CatalogType kind;
    std::string generation;
    /// Converts into the folder and gives the run's result and a reader of what it wrote.
    std::function<std::pair<std::optional<CatalogCreatorResult>, CatalogHelperPtr>(const fs::path&)> convert;
    std::vector<std::string> reported;
    std::set<std::string> written;
  };
  const std::vector<Case> cases{
      {"Capture One",
       CatalogType::captureOne(),
       "v23",
       [&](const fs::path& out) {
         CaptureOneCatalogCreatorOptions options("Keywords", CaptureOneLibraryVersion::v23, out.string());
         const auto outcome = convertIntoCaptureOne(lightroomReader(catalog), options);
         EXPECT_TRUE(outcome.catalogPath);
         return std::pair(resultOf(outcome),
                          CatalogHelperFactory::getCatalogHelper(
                              fs::path(outcome.catalogPath.value_or("")).parent_path().string(), {}));
       },
       {"Music|AC/DC <live>", "Music|AC|DC", "Semi;colon, comma", "Semi;colon, comma|plain", "Smith, John", "a|b",
        "two\nlines"},
       {"Music", "Music|AC DC", "Music|AC/DC \xE2\x89\xA4live\xE2\x89\xA5", "Semi;colon- comma", "Semi;colon- comma|plain",
        "Smith- John", "Travel", "Travel|Paris", "a b", "bell\x07ring", "two lines"}},
      {"a folder tree with XMP sidecars",
       CatalogType::fileSystem(),
       "xmp",
       [&](const fs::path& out) {
         FoldersCatalogCreatorOptions options("Tree", out.string(), FolderLayoutType::Flat);
         options.exportSidecarXMP_ = true;
         options.copyReferencedMasterFiles_ = true;
         const auto result = resultOf(convertIntoFolders(lightroomReader(catalog), options));
         auto tree = FinderCatalogHelper::make((out / "Tree").string(), {});
         tree->setIntegrityRepository(std::make_shared<FileIntegrityRepository>(store.path().string()));
         return std::pair(result, std::static_pointer_cast<CatalogHelper>(tree));
       },
       {"Music|AC|DC", "a|b", "bell\x07ring"},
       // A bar within a name is written as a broken bar, so it stays one keyword; XML holds no
       // control character but tabs and line breaks.
       {"Music", "Music|AC/DC <live>", "Music|AC\xC2\xA6" "DC", "Semi;colon, comma", "Semi;colon, comma|plain",
        "Smith, John", "Travel", "Travel|Paris", "a\xC2\xA6" "b", "bellring", "two\nlines"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto [result, written] = c.convert(folder.path() / c.what);
    ASSERT_TRUE(result);
    ASSERT_TRUE(written);
    written->load(CatalogLoadingHint::standard);
    std::set<std::string> paths;
    const auto listing = catalogListing(written, {"keywords"});
    if (const auto* keywords = listing.section("keywords"))
      for (const auto& row : keywords->rows)
        // The Capture One writer's own keywords of flags, faces and the conversion's quality.
        if (row.matchKey.find(" (in ") == std::string::npos && row.matchKey.find(" (from ") == std::string::npos &&
            row.matchKey.rfind("Conversion from ", 0) != 0)
          paths.insert(row.matchKey);
    EXPECT_EQ(paths, c.written);
    EXPECT_EQ(reported(*result, c.kind, Feature::keywordSpellings, c.generation), c.reported);
  }
}

// A text holding a tab, as exiftool writes it into a sidecar, read back from the Lightroom catalog:
// each field keeps its tab, or the photo is named under a loss of Lightroom's row that names the
// field.
TEST_F(LossReport, TextsHoldingTabsArriveInLightroomOrAreReportedAsLost) {
  const auto tree = folder.path() / "tree";
  const auto photo = tree / "\xE6\x9D\xB1\xE4\xBA\xAC" / "IMG_0001.jpg";
  tremoline::testing::writeBytes(photo, tremoline::testing::datedJpeg("2024:04:06 09:15:00", std::nullopt));
  const auto alt = [](const std::string& property, const std::string& value) {
    return "  <" + property + "><rdf:Alt><rdf:li xml:lang='x-default'>" + value + "</rdf:li></rdf:Alt></" + property +
           ">\n";
  };
  const auto element = [](const std::string& property, const std::string& value) {
    return "  <" + property + ">" + value + "</" + property + ">\n";
  };
  // The listing's field, the sidecar's property and its text.
  const std::vector<std::tuple<std::string, std::string, std::string>> texts{
      {"title", "dc:title", "Shinjuku\tat night"},
      {"caption", "dc:description", "Lanterns\tin rain"},
      {"copyright", "dc:rights", "(c) 2024\tKenji"},
      {"usageTerms", "xmpRights:UsageTerms", "Ask\tfirst"},
      {"headline", "photoshop:Headline", "Rain\tcity"},
      {"city", "photoshop:City", "Tokyo\tWest"},
      {"state", "photoshop:State", "Kant\xC5\x8D\tregion"},
      {"country", "photoshop:Country", "Japan\tNihon"},
      {"instructions", "photoshop:Instructions", "Embargo\tMonday"},
      {"source", "photoshop:Source", "Agency\tA"},
      {"jobIdentifier", "photoshop:TransmissionReference", "JOB\t42"},
      {"location", "Iptc4xmpCore:Location", "Kabukich\xC5\x8D\t1"},
      {"countryCode", "Iptc4xmpCore:CountryCode", "JP\tN"}};
  std::string x =
      "<?xpacket begin='\xef\xbb\xbf' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
      "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Image::ExifTool 12.76'>\n"
      "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
      " <rdf:Description rdf:about=''\n  xmlns:dc='http://purl.org/dc/elements/1.1/'\n"
      "  xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/'\n"
      "  xmlns:xmpRights='http://ns.adobe.com/xap/1.0/rights/'\n"
      "  xmlns:Iptc4xmpCore='http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/'>\n"
      "  <dc:creator><rdf:Seq><rdf:li>Kenji\tSato</rdf:li></rdf:Seq></dc:creator>\n";
  for (const auto& [field, property, text] : texts)
    x += property.starts_with("dc:") || property == "xmpRights:UsageTerms" ? alt(property, text)
                                                                           : element(property, text);
  x += " </rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>";
  tremoline::testing::writeText(fs::path(photo).replace_extension(".xmp"), x);

  LightroomCatalogCreatorOptions options("Converted", LRLibraryVersion::v12, (folder.path() / "lightroom").string());
  options._copyReferencedMasterFiles = true;
  const auto outcome = convertIntoLightroom(FinderCatalogHelper::make(tree.string(), {}), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result && outcome.catalogPath);
  auto written = lightroomReader(*outcome.catalogPath);
  ASSERT_TRUE(written->load(CatalogLoadingHint::standard));
  const auto listing = catalogListing(written, {"versions"});
  const auto* versions = listing.section("versions");
  ASSERT_TRUE(versions);
  ASSERT_EQ(versions->rows.size(), 1u);
  const auto& row = versions->rows.front();
  const auto* lightroom = DestinationCapabilities::of(CatalogType::lightroom());
  ASSERT_TRUE(lightroom);
  // The item as the losses of the row that name the field report it.
  const auto reportedUnder = [&](const std::string& field) {
    return namedUnderLossesOf(*outcome.result, *lightroom, "versions", field);
  };
  auto all = texts;
  all.emplace_back("creator", "dc:creator", "Kenji\tSato");
  for (const auto& [field, property, text] : all) {
    SCOPED_TRACE(field);
    const auto* value = row.field(field);
    ASSERT_TRUE(value);
    const auto arrived = listingValueText(value->value);
    if (arrived == listingValueText(ListingValue(text))) continue;
    EXPECT_EQ(reportedUnder(field), std::vector<std::string>{"IMG_0001.jpg"}) << arrived;
  }
}

// A video's title holding a tab, from its exiftool-written sidecar, read back from the Lightroom
// catalog: Lightroom keeps a video's title in the same compact stored XMP as a photo's, so it keeps
// its tab or the video is named under the loss of Lightroom's row that names the field.
TEST_F(LossReport, AVideoTitleHoldingATabArrivesInLightroomOrIsReportedAsLost) {
  const auto tree = folder.path() / "tree";
  const auto clip = tree / "\xE5\x8B\x95\xE7\x94\xBB" / "clip.mp4";
  fs::create_directories(clip.parent_path());
  ASSERT_TRUE(tremoline::test::writeRotatedMP4(clip.string(), 32, 24, 0));
  tremoline::testing::writeText(
      fs::path(clip).replace_extension(".xmp"),
      "<?xpacket begin='\xef\xbb\xbf' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
      "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Image::ExifTool 12.76'>\n"
      "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
      " <rdf:Description rdf:about=''\n  xmlns:dc='http://purl.org/dc/elements/1.1/'>\n"
      "  <dc:title><rdf:Alt><rdf:li xml:lang='x-default'>Hanabi\tover the river</rdf:li></rdf:Alt></dc:title>\n"
      "  <dc:description><rdf:Alt><rdf:li xml:lang='x-default'>Sumida\tat dusk</rdf:li></rdf:Alt></dc:description>\n"
      " </rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>");

  LightroomCatalogCreatorOptions options("Converted", LRLibraryVersion::v12, (folder.path() / "lightroom").string());
  options._copyReferencedMasterFiles = true;
  const auto outcome = convertIntoLightroom(FinderCatalogHelper::make(tree.string(), {}), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result && outcome.catalogPath);
  auto written = lightroomReader(*outcome.catalogPath);
  ASSERT_TRUE(written->load(CatalogLoadingHint::standard));
  const auto listing = catalogListing(written, {"videos"});
  const auto* videos = listing.section("videos");
  ASSERT_TRUE(videos);
  ASSERT_EQ(videos->rows.size(), 1u);
  const auto& row = videos->rows.front();
  const auto* lightroom = DestinationCapabilities::of(CatalogType::lightroom());
  ASSERT_TRUE(lightroom);
  const auto reportedUnder = [&](const std::string& field) {
    return namedUnderLossesOf(*outcome.result, *lightroom, "videos", field);
  };
  const std::vector<std::pair<std::string, std::string>> texts{{"title", "Hanabi\tover the river"},
                                                               {"caption", "Sumida\tat dusk"}};
  for (const auto& [field, text] : texts) {
    SCOPED_TRACE(field);
    const auto* value = row.field(field);
    ASSERT_TRUE(value);
    const auto arrived = listingValueText(value->value);
    if (arrived == listingValueText(ListingValue(text))) continue;
    EXPECT_EQ(reportedUnder(field), std::vector<std::string>{"clip.mp4"}) << arrived;
  }
}

// IPTC texts holding control characters XML cannot hold (a vertical tab, a bell or a form feed
// that pasted text brings along): each field arrives whole in Lightroom and, from there, in a tree's
// sidecars, or the photo is named under a loss of the destination's row that names the field.
TEST_F(LossReport, TextsHoldingControlCharactersArriveOrAreReportedAsLost) {
  const auto tree = folder.path() / "tree";
  const auto photo = tree / "\xE4\xBA\xAC\xE9\x83\xBD" / "IMG_0002.jpg";
  // The listing's field, the IIM dataset and its text.
  const std::vector<std::tuple<std::string, std::uint8_t, std::string>> texts{
      {"title", 5, "Fuji\x07san"},        {"caption", 120, "First line\x0BSecond line"},
      {"creator", 80, "Kenji\x0CSato"},   {"copyright", 116, "(c) 2024\x01Kenji"},
      {"headline", 105, "Rain\x1F city"}, {"city", 90, "Ky\x08oto"},
      {"location", 92, "Gion\x02"},       {"state", 95, "Kansai\x1E"},
      {"country", 101, "Ja\x06pan"},      {"instructions", 40, "Embargo\x03Monday"},
      {"source", 115, "Agency\x04"},      {"jobIdentifier", 103, "JOB\x05-42"},
      {"creatorJobTitle", 85, "Photo\x0Egrapher"}, {"captionWriter", 122, "An\x0Fna"}};
  std::vector<tremoline::testing::IptcDataset> datasets{{1, 90, "\x1B%G"}};
  for (const auto& [field, dataset, text] : texts) datasets.push_back({2, dataset, text});
  tremoline::testing::writeBytes(
      photo,
      tremoline::testing::withIptc(tremoline::testing::datedJpeg("2024:04:06 09:15:00", std::nullopt), datasets));

  // Each field of the one photo the catalog read back lists: whole, or named under a loss naming it.
  const auto expectArrivedOrReported = [&](const std::shared_ptr<CatalogHelper>& written,
                                           const CatalogCreatorResult& result,
                                           const DestinationCapabilities& destination) {
    const auto listing = catalogListing(written, {"versions"});
    const auto* versions = listing.section("versions");
    ASSERT_TRUE(versions);
    ASSERT_EQ(versions->rows.size(), 1u);
    const auto& row = versions->rows.front();
    for (const auto& [field, dataset, text] : texts) {
      SCOPED_TRACE(field);
      const auto* value = row.field(field);
      ASSERT_TRUE(value);
      const auto arrived = listingValueText(value->value);
      if (arrived == listingValueText(ListingValue(text))) continue;
      EXPECT_EQ(namedUnderLossesOf(result, destination, "versions", field), std::vector<std::string>{"IMG_0002.jpg"})
          << arrived;
    }
  };

  LightroomCatalogCreatorOptions options("Converted", LRLibraryVersion::v12, (folder.path() / "lightroom").string());
  options._copyReferencedMasterFiles = true;
  const auto outcome = convertIntoLightroom(FinderCatalogHelper::make(tree.string(), {}), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result && outcome.catalogPath);
  auto written = lightroomReader(*outcome.catalogPath);
  ASSERT_TRUE(written->load(CatalogLoadingHint::standard));
  {
    SCOPED_TRACE("into Lightroom");
    expectArrivedOrReported(written, *outcome.result, *DestinationCapabilities::of(CatalogType::lightroom()));
  }

  // The catalog's columns keep what its stored XMP cannot: the tree's sidecars are XML throughout.
  FoldersCatalogCreatorOptions intoTree("Tree", (folder.path() / "tree-out").string(), FolderLayoutType::Flat);
  intoTree.exportSidecarXMP_ = true;
  intoTree.copyReferencedMasterFiles_ = true;
  const auto back = convertIntoFolders(lightroomReader(*outcome.catalogPath), intoTree);
  ASSERT_TRUE(back.result && !back.error);
  auto treeReader = FinderCatalogHelper::make((folder.path() / "tree-out" / "Tree").string(), {});
  ASSERT_TRUE(treeReader->load(CatalogLoadingHint::standard));
  {
    SCOPED_TRACE("from Lightroom into a tree");
    expectArrivedOrReported(treeReader, *back.result, *DestinationCapabilities::of(CatalogType::fileSystem(), "xmp"));
  }
}

// A creator's job title, a caption writer, a copyright URL and an event, each the one text of its
// photo's XMP in a Lightroom catalog: Photos has a column for none of them and Capture One none for
// the URL and the event, so each photo is named where its text is lost, and the photo without any
// is not; Lightroom and a tree with sidecars keep them.
TEST_F(LossReport, JobTitlesCaptionWritersCopyrightUrlsAndEventsAreNamedWhereNoColumnHoldsThem) {
  tests::TemporaryFolder here;
  const auto photos = here.path() / "Photos";
  const std::string catalog = (here.path() / "Texts.lrcat").string();
  const std::pair<const char*, std::string> texts[] = {
      {"IMG_job", "<photoshop:AuthorsPosition>Staff photographer</photoshop:AuthorsPosition>"},
      {"IMG_writer", "<photoshop:CaptionWriter>Berg, Anna</photoshop:CaptionWriter>"},
      {"IMG_url", "<xmpRights:WebStatement>https://example.org/rights</xmpRights:WebStatement>"},
      {"IMG_event",
       "<Iptc4xmpExt:Event><rdf:Alt><rdf:li xml:lang=\"x-default\">Gion Matsuri</rdf:li></rdf:Alt>"
       "</Iptc4xmpExt:Event>"},
      {"IMG_none", "<photoshop:Headline>Street</photoshop:Headline>"},
  };
  std::vector<testing::LightroomXmpPhoto> withXmp;
  for (const auto& [name, inside] : texts)
    withXmp.push_back({name,
                       "<rdf:Description rdf:about=\"\" xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\" "
                       "xmlns:xmpRights=\"http://ns.adobe.com/xap/1.0/rights/\" "
                       "xmlns:Iptc4xmpExt=\"http://iptc.org/std/Iptc4xmpExt/2008-02-29/\">" +
                           inside + "</rdf:Description>"});
  testing::writeLightroomXmpCatalog(catalog, photos, withXmp);

  NewApplePhotosCatalogCreatorOptions options("Converted", (here.path() / "photos").string());
  const auto intoPhotos =
      resultOf(runConversion(lightroomReader(catalog),
                             NewApplePhotosCatalogCreator::make(&static_cast<const CatalogCreatorOptions&>(options))));
  ASSERT_TRUE(intoPhotos);
  EXPECT_EQ(reported(*intoPhotos, CatalogType::newApplePhotos(), Feature::catalogMetadata),
            (std::vector<std::string>{"IMG_event.jpg", "IMG_job.jpg", "IMG_url.jpg", "IMG_writer.jpg"}));
  const auto captureOne = intoCaptureOne([&] { return lightroomReader(catalog); }, "Converted",
                                         CaptureOneLibraryVersion::v23)(here.path() / "c1");
  ASSERT_TRUE(captureOne);
  EXPECT_EQ(reported(*captureOne, CatalogType::captureOne(), Feature::catalogMetadata, "v23"),
            (std::vector<std::string>{"IMG_event.jpg", "IMG_url.jpg"}));

  const auto kept = [](const std::string& path) {
    std::map<std::string, std::string> found;
    const auto written = CatalogHelperFactory::getCatalogHelper(path, {});
    EXPECT_TRUE(written && written->load(CatalogLoadingHint::standard)) << path;
    if (!written) return found;
    for (const auto& version : capability<HasVersions>(written)->versions(nullptr)) {
      if (!version->masterPath()) continue;
      const auto metadata = version->metadata();
      const auto* sidecar = dynamic_cast<const FinderFileMetadata*>(metadata.get());
      const auto container = MetaUtilities::makeMetaContainer(*version, false, std::nullopt, std::nullopt);
      const auto& record = sidecar && sidecar->iptc ? sidecar->iptc : container ? container->iptc : std::nullopt;
      if (!record) continue;
      std::string writers;
      for (const auto& writer : record->content.descriptionWriter.value_or(std::vector<std::string>{}))
        writers += (writers.empty() ? "" : ", ") + writer;
      found[fs::path(*version->masterPath()).stem().string()] = record->contact.jobTitle.value_or("") + "|" + writers +
                                                                "|" + record->copyright.copyrightInfoUrl.value_or("") +
                                                                "|" + record->extended.event.value_or("");
    }
    return found;
  };
  const std::map<std::string, std::string> expected = {{"IMG_job", "Staff photographer|||"},
                                                       {"IMG_writer", "|Berg, Anna||"},
                                                       {"IMG_url", "||https://example.org/rights|"},
                                                       {"IMG_event", "|||Gion Matsuri"},
                                                       {"IMG_none", "|||"}};
  LightroomCatalogCreatorOptions lightroom("Converted", LRLibraryVersion::v12, (here.path() / "lr").string());
  const auto intoLightroom = convertIntoLightroom(lightroomReader(catalog), lightroom);
  ASSERT_TRUE(intoLightroom.catalogPath);
  EXPECT_EQ(kept(*intoLightroom.catalogPath), expected) << "Lightroom";
  FoldersCatalogCreatorOptions sidecars("Tree", (here.path() / "xmp").string(), FolderLayoutType::Flat);
  sidecars.exportSidecarXMP_ = true;
  sidecars.copyReferencedMasterFiles_ = true;
  ASSERT_FALSE(convertIntoFolders(lightroomReader(catalog), sidecars).error);
  EXPECT_EQ(kept((here.path() / "xmp").string()), expected) << "folder tree";
}

}  // namespace
}  // namespace tremoline::kit
