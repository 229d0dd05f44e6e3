// What the IPTC fields of rights and people hold beyond the catalogs' own columns (the persons an
// image shows beside the people its keywords name, the copyright status beside the notice):
// compared by the listing, kept by the destinations with a field for them and reported by the others.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/conversion/conversion_run.h"
#include "kit/conversion/destination_capabilities.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/luminar/creator/luminar_catalog_creator.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/catalog_listing.h"
#include "support/image_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/kit/lightroom/lightroom_xmp_catalog.h"
#include "support/kit/listing/capability_losses.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// Three photos as Lightroom's IPTC Extension panel leaves them: a person shown whom no keyword
// names, one whom a person keyword names too, and none.
std::string writeCatalog(const fs::path& folder) {
  // The path is returned as a string for the readers to open, while the photos go into a Photos
  // folder beside the catalog, which the root folder row below points at with a trailing slash.
  const auto catalog = (folder / "Shown.lrcat").string();
  const auto photos = folder / "Photos";
  fs::create_directories(photos);
  tests::LightroomFixture f(catalog);
  const auto root = f.addRootFolder(photos.string() + "/", "Photos");
  const auto sub = f.addFolder(root, "");
  // The keyword carries the type "person" and the same spelling as the name in IMG_keyword's
  // packet. Only that photo is tagged with it, so "Anna" reaches the catalog twice for one photo:
  // as a keyword and as a person shown.
  const auto anna = f.addKeyword("K-ANNA", std::string("Anna"), std::nullopt, std::string("person"));
  // `shown` is markup put as it stands into the person bag, and null leaves the whole
  // PersonInImage element out instead of writing an empty bag. `tagged` decides whether the photo
  // also gets the person keyword.
  const struct {
    const char* name;
    const char* shown;
    bool tagged;
  } rows[] = {{"IMG_shown", "<rdf:li>Marie Curie</rdf:li>", false},
              {"IMG_keyword", "<rdf:li>Anna</rdf:li>", true},
              {"IMG_none", nullptr, false}};
  for (const auto& row : rows) {
    tremoline::testing::writeBytes(photos / (std::string(row.name) + ".jpg"),
                                   tremoline::testing::datedJpeg(std::nullopt, std::nullopt));
    const auto image = f.addMaster(std::string("M-") + row.name, sub, row.name, tests::LightroomImageRow{});
    if (row.tagged) f.tagImage(image, anna);
    // Each photo gets a headline, so IMG_none has a packet with IPTC content too and differs from
    // the others only in naming nobody.
    std::string inside = "<photoshop:Headline>Lab</photoshop:Headline>";
    // The check has to come before the concatenation, because appending a null `const char*` to a
    // string is undefined.
    if (row.shown)
      inside +=
          std::string("<Iptc4xmpExt:PersonInImage><rdf:Bag>") + row.shown + "</rdf:Bag></Iptc4xmpExt:PersonInImage>";
    // The wrapper declares the prefixes that `inside` uses. Without those declarations the
    // headline and the person bag would not be well-formed namespaced XML.
    const std::string xmp =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0-c000\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
        "xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\" "
        "xmlns:Iptc4xmpExt=\"http://iptc.org/std/Iptc4xmpExt/2008-02-29/\">" +
        inside + "</rdf:Description></rdf:RDF></x:xmpmeta>";
    // The packet is stored as a blob in a row tied to the photo by the id `addMaster` returned, so
    // the image has to be added first.
    f.db().execute("INSERT INTO Adobe_AdditionalMetadata (id_global, image, isRawFile, xmp) VALUES (?, ?, ?, ?)",
                   {std::string("AM-") + row.name, image, 0, core::db::Blob(xmp.begin(), xmp.end())});
  }
  // The fixture is closed before the path is handed out, since the tests open the same file
  // through readers of their own.
  f.close();
  return catalog;
}

// Source reader for the conversions. It skips metadata on disk, so what arrives at a destination
// comes from the catalog's own rows and packets. Each conversion asks for a new reader, while the
// results are read back through the factory with default options.
std::shared_ptr<LightroomCatalogHelper> lightroomReader(const std::string& path) {
  return LightroomCatalogHelper::make(path, CatalogHelperConfiguration{CatalogHelperConfigurationOption(
                                                CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)});
}

// Every value the catalog's versions list in the field, lists joined with ", ", sorted.
std::vector<std::string> listed(const CatalogHelperPtr& reader, const char* name) {
  std::vector<std::string> values;
  // A reader that is missing or does not load is recorded as a failure here, because the empty
  // list returned is also what some tests expect. Without it, an unreadable converted catalog
  // would pass for one that holds no values.
  if (!reader || !reader->load(CatalogLoadingHint::standard)) {
    ADD_FAILURE() << "the catalog cannot be read";
    return values;
  }
  const auto listing = catalogListing(reader, {"versions"});
  if (const auto* versions = listing.section("versions"))
    for (const auto& row : versions->rows) {
      const auto* field = row.field(name);
      // A row without the field is a failure, unlike a row whose field holds no value: the first
      // means the listing does not compare it at all, the second that the photo has nothing to
      // show.
      if (!field) {
        ADD_FAILURE() << "the listing compares no " << name;
        continue;
      }
      // The value is a variant, and only text and lists of text are collected. A photo whose field
      // holds neither adds no entry, which is how three photos can give the single entry "Marie
      // Curie".
      if (const auto* text = std::get_if<std::string>(&field->value)) values.push_back(*text);
      if (const auto* texts = std::get_if<std::vector<std::string>>(&field->value)) {
        std::string joined;
        // The separator goes before each name but the first, so "A" and "B" become "A, B". An
        // empty list would still add an empty string, so an expectation of no entries also demands
        // that no photo carries an empty list.
        for (const auto& text : *texts) joined += (joined.empty() ? "" : ", ") + text;
        values.push_back(joined);
      }
    }
  // Sorting makes the result independent of the order of the rows, so expected lists have to be
  // written in sorted order. Repeated values stay, one for each photo.
  std::sort(values.begin(), values.end());
  return values;
}

std::vector<std::string> listedPeopleShown(const CatalogHelperPtr& reader) { return listed(reader, "peopleShown"); }

std::vector<std::string> reportedUnder(const CatalogCreatorResult& result, DestinationFeature feature,
                                       const CatalogType& destination, const std::string& generation = {}) {
  // The destination's capabilities tell which loss, if any, stands for the feature, and that loss
  // then selects the names from the result. `generation` narrows the destination to one version,
  // such as "v23", and stays empty where the caller has none to give.
  const auto* loss = DestinationCapabilities::of(destination, generation)->loss(feature);
  // The text in brackets keeps two outcomes apart: a destination that declares no loss for the
  // feature, and one that declares it but reported no photo, which gives an empty list.
  if (!loss) return {"(the destination keeps them)"};
  auto names = testing::namesReportedLost(result, *loss);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> reportedUnderPeopleShown(const CatalogCreatorResult& result, const CatalogType& destination,
                                                  const std::string& generation = {}) {
  return reportedUnder(result, DestinationFeature::peopleShown, destination, generation);
}

// GoogleTest builds a new fixture for each test, so each has its own folder and source catalog.
// Conversions within a test write to separate subfolders of it.
class PeopleShown : public ::testing::Test {
 protected:
  tests::TemporaryFolder folder;
  // Members are initialised in the order they are declared, so `folder` has to stand above
  // `catalog`, whose initialiser writes into it.
  std::string catalog = writeCatalog(folder.path());
  const std::vector<std::string> shownAlone{"Marie Curie"};
};

TEST_F(PeopleShown, TheListingShowsThoseNoPersonKeywordNames) {
  // Of the three photos only IMG_shown gives an entry. IMG_keyword names Anna in its packet, but
  // its person keyword already names her, so she is not listed again.
  EXPECT_EQ(listedPeopleShown(CatalogHelperFactory::getCatalogHelper(catalog, {})), shownAlone);
}

TEST_F(PeopleShown, LightroomTreesAndLuminarKeepThem) {
  LightroomCatalogCreatorOptions lightroom("Converted", LRLibraryVersion::v12, (folder.path() / "lr").string());
  const auto intoLightroom = convertIntoLightroom(lightroomReader(catalog), lightroom);
  ASSERT_TRUE(intoLightroom.catalogPath);
  EXPECT_EQ(listedPeopleShown(CatalogHelperFactory::getCatalogHelper(*intoLightroom.catalogPath, {})), shownAlone);

  // The tree is read back from its folder alone, so it needs both the copied images and the
  // sidecars. The source JPEGs were written without any persons, which leaves the sidecars to
  // carry the names.
  FoldersCatalogCreatorOptions sidecars("Tree", (folder.path() / "xmp").string(), FolderLayoutType::Flat);
  sidecars.exportSidecarXMP_ = true;
  sidecars.copyReferencedMasterFiles_ = true;
  ASSERT_FALSE(convertIntoFolders(lightroomReader(catalog), sidecars).error);
  EXPECT_EQ(listedPeopleShown(CatalogHelperFactory::getCatalogHelper((folder.path() / "xmp").string(), {})),
            shownAlone);

  LuminarCatalogCreatorOptions luminar("Converted", (folder.path() / "luminar").string());
  luminar.appVersion = LuminarAppVersion::luminarNeo;
  const auto intoLuminar = convertIntoLuminar(lightroomReader(catalog), luminar);
  ASSERT_TRUE(intoLuminar.catalogPath);
  // Luminar keeps the names of a photo's people beside those its IPTC names, without keywords.
  EXPECT_EQ(listedPeopleShown(CatalogHelperFactory::getCatalogHelper(*intoLuminar.catalogPath, {})),
            (std::vector<std::string>{"Anna", "Marie Curie"}));
  ASSERT_TRUE(intoLuminar.result);
  // No loss is declared for Luminar Neo, so the bracketed text is expected here and not an empty
  // list.
  EXPECT_EQ(reportedUnderPeopleShown(*intoLuminar.result, CatalogType::luminarNeo()),
            (std::vector<std::string>{"(the destination keeps them)"}));
}

// Both destinations are checked from two sides: the report names the photo that loses a person,
// and the converted catalog, read back, lists none. IMG_keyword is not reported, since its person
// is also named by a keyword.
TEST_F(PeopleShown, CaptureOneAndPhotosNameThePhotoWhoseOnlyIptcNamesThem) {
  CaptureOneCatalogCreatorOptions captureOne("Converted", CaptureOneLibraryVersion::v23,
                                             (folder.path() / "c1").string());
  const auto intoCaptureOne = convertIntoCaptureOne(lightroomReader(catalog), captureOne);
  ASSERT_TRUE(intoCaptureOne.result && intoCaptureOne.catalogPath);
  EXPECT_EQ(reportedUnderPeopleShown(*intoCaptureOne.result, CatalogType::captureOne(), "v23"),
            (std::vector<std::string>{"IMG_shown.jpg"}));
  EXPECT_EQ(listedPeopleShown(CatalogHelperFactory::getCatalogHelper(*intoCaptureOne.catalogPath, {})),
            std::vector<std::string>{});

  NewApplePhotosCatalogCreatorOptions photos("Converted", (folder.path() / "photos").string());
  // `make` is given the options through their base type. The creator is kept in a variable because
  // the location of the finished library is asked of it after the run.
  auto creator = NewApplePhotosCatalogCreator::make(&static_cast<const CatalogCreatorOptions&>(photos));
  const auto intoPhotos = runConversion(lightroomReader(catalog), creator);
  ASSERT_TRUE(intoPhotos.result && creator->bundleURL());
  EXPECT_EQ(reportedUnderPeopleShown(*intoPhotos.result, CatalogType::newApplePhotos()),
            (std::vector<std::string>{"IMG_shown.jpg"}));
  EXPECT_EQ(listedPeopleShown(CatalogHelperFactory::getCatalogHelper(*creator->bundleURL(), {})),
            std::vector<std::string>{});
}

// A photo in the public domain whose notice says so, one marked copyrighted without a notice, one
// with a notice, and one without either.
class CopyrightStatus : public ::testing::Test {
 protected:
  void SetUp() override {
    // `described` leaves the opening tag unfinished, so `inside` may begin with further attributes
    // and has to supply the closing ">" itself. That is why IMG_none passes just ">".
    const auto described = [](const std::string& inside) {
      return "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
             "xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\" "
             "xmlns:xmpRights=\"http://ns.adobe.com/xap/1.0/rights/\" "
             "photoshop:Headline=\"Harbour\"" +
             inside + "</rdf:Description>";
    };
    const auto rights = [](const std::string& notice) {
      return "<dc:rights><rdf:Alt><rdf:li xml:lang=\"x-default\">" + notice + "</rdf:li></rdf:Alt></dc:rights>";
    };
    testing::writeLightroomXmpCatalog(
        catalog, folder.path() / "Photos",
        {{"IMG_public", described(" xmpRights:Marked=\"False\">" + rights("CC0 1.0, no rights reserved"))},
         {"IMG_marked", described(" xmpRights:Marked=\"True\">")},
         {"IMG_notice", described(" xmpRights:Marked=\"True\">" + rights("\u00A9 2024 Anna Berg"))},
         {"IMG_none", described(">")}});
  }
  tests::TemporaryFolder folder;
  std::string catalog = (folder.path() / "Rights.lrcat").string();
  // In the sorted order that `listed` returns.
  const std::vector<std::string> statuses{"copyrighted", "public domain"};
};

TEST_F(CopyrightStatus, TheListingShowsTheStatusesTheNoticeDoesNotTell) {
  EXPECT_EQ(listed(CatalogHelperFactory::getCatalogHelper(catalog, {}), "copyrightStatus"), statuses);
}

TEST_F(CopyrightStatus, LightroomTreesAndLuminarKeepThePublicDomainAndTheMarkWithoutANotice) {
  LightroomCatalogCreatorOptions lightroom("Converted", LRLibraryVersion::v12, (folder.path() / "lr").string());
  const auto intoLightroom = convertIntoLightroom(lightroomReader(catalog), lightroom);
  ASSERT_TRUE(intoLightroom.catalogPath);
  EXPECT_EQ(listed(CatalogHelperFactory::getCatalogHelper(*intoLightroom.catalogPath, {}), "copyrightStatus"),
            statuses);

  FoldersCatalogCreatorOptions sidecars("Tree", (folder.path() / "xmp").string(), FolderLayoutType::Flat);
  sidecars.exportSidecarXMP_ = true;
  sidecars.copyReferencedMasterFiles_ = true;
  ASSERT_FALSE(convertIntoFolders(lightroomReader(catalog), sidecars).error);
  EXPECT_EQ(listed(CatalogHelperFactory::getCatalogHelper((folder.path() / "xmp").string(), {}), "copyrightStatus"),
            statuses);

  LuminarCatalogCreatorOptions luminar("Converted", (folder.path() / "luminar").string());
  luminar.appVersion = LuminarAppVersion::luminarNeo;
  const auto intoLuminar = convertIntoLuminar(lightroomReader(catalog), luminar);
  ASSERT_TRUE(intoLuminar.catalogPath);
  // Unlike the people shown, the status comes back from Luminar exactly as the source lists it.
  EXPECT_EQ(listed(CatalogHelperFactory::getCatalogHelper(*intoLuminar.catalogPath, {}), "copyrightStatus"), statuses);
}

// exiftool, Bridge and Photoshop record the status in the file itself: a folder tree without
// sidecars reads it there, and the sidecars written from it keep it.
TEST_F(CopyrightStatus, AFilesOwnStatusIsReadAndKept) {
  // Unlike `described` above, this helper closes the opening tag itself, so attributes and content
  // are passed separately.
  const auto packet = [](const std::string& attributes, const std::string& inside) {
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
           "xmlns:xmpRights=\"http://ns.adobe.com/xap/1.0/rights/\" " +
           attributes + ">" + inside + "</rdf:Description></rdf:RDF></x:xmpmeta>";
  };
  const fs::path tree = folder.path() / "Embedded";
  const auto jpeg = tremoline::testing::datedJpeg("2024:05:01 10:00:00", std::nullopt);
  tremoline::testing::writeBytes(
      tree / "IMG_public.jpg",
      tremoline::testing::withXmp(jpeg, packet("xmpRights:Marked=\"False\"",
                                               "<dc:rights><rdf:Alt><rdf:li xml:lang=\"x-default\">CC0 1.0"
                                               "</rdf:li></rdf:Alt></dc:rights>")));
  tremoline::testing::writeBytes(tree / "IMG_marked.jpg",
                                 tremoline::testing::withXmp(jpeg, packet("xmpRights:Marked=\"True\"", "")));
  // The same JPEG without a packet, which must add no status.
  tremoline::testing::writeBytes(tree / "IMG_none.jpg", jpeg);
  EXPECT_EQ(listed(CatalogHelperFactory::getCatalogHelper(tree.string(), {}), "copyrightStatus"), statuses);

  FoldersCatalogCreatorOptions sidecars("Tree", (folder.path() / "xmp").string(), FolderLayoutType::Flat);
  sidecars.exportSidecarXMP_ = true;
  sidecars.copyReferencedMasterFiles_ = true;
  // The source is a folder tree here, so its reader comes from the factory with default options
  // and not from `lightroomReader`, which skips the metadata on disk.
  ASSERT_FALSE(convertIntoFolders(CatalogHelperFactory::getCatalogHelper(tree.string(), {}), sidecars).error);
  EXPECT_EQ(listed(CatalogHelperFactory::getCatalogHelper((folder.path() / "xmp").string(), {}), "copyrightStatus"),
            statuses);
}

TEST_F(CopyrightStatus, CaptureOneAndPhotosNameThePhotosWhoseStatusTheyLose) {
  // IMG_notice is left out because its notice tells the status. Every photo also has a headline,
  // so an exact match shows that the headline is not counted as lost.
  const std::vector<std::string> lost{"IMG_marked.jpg", "IMG_public.jpg"};
  CaptureOneCatalogCreatorOptions captureOne("Converted", CaptureOneLibraryVersion::v23,
                                             (folder.path() / "c1").string());
  const auto intoCaptureOne = convertIntoCaptureOne(lightroomReader(catalog), captureOne);
  ASSERT_TRUE(intoCaptureOne.result && intoCaptureOne.catalogPath);
  // The status is reported under the general catalog metadata feature, where the people shown have
  // a feature of their own.
  EXPECT_EQ(
      reportedUnder(*intoCaptureOne.result, DestinationFeature::catalogMetadata, CatalogType::captureOne(), "v23"),
      lost);
  EXPECT_EQ(listed(CatalogHelperFactory::getCatalogHelper(*intoCaptureOne.catalogPath, {}), "copyrightStatus"),
            std::vector<std::string>{});

  NewApplePhotosCatalogCreatorOptions photos("Converted", (folder.path() / "photos").string());
  auto creator = NewApplePhotosCatalogCreator::make(&static_cast<const CatalogCreatorOptions&>(photos));
  const auto intoPhotos = runConversion(lightroomReader(catalog), creator);
  ASSERT_TRUE(intoPhotos.result && creator->bundleURL());
  EXPECT_EQ(reportedUnder(*intoPhotos.result, DestinationFeature::catalogMetadata, CatalogType::newApplePhotos()),
            lost);
}

}  // namespace
}  // namespace tremoline::kit
