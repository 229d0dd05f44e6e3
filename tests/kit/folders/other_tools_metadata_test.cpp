// Folder trees whose metadata was written by other tools than Lightroom: exiftool's sidecars
// (simple values as elements, sometimes no toolkit attribute) and the files' own XMP and IPTC.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>

#include "core/db/database.h"
#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/finder/finder_definitions.h"
#include "kit/folders/finder_catalog_helper.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/metadata/meta_utilities.h"
#include "kit/model/catalog_labels.h"
#include "kit/reader/catalog_listing.h"
#include "support/file_text.h"
#include "support/image_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/metadata/metadata_fixtures.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// Runs the real exiftool; the test fails with its output when it does.
void exiftool(std::vector<std::string> arguments) {
  // The program name and the common flags go in front of the caller's arguments. Given twice, -q
  // silences warnings as well as messages, and -m lets minor errors pass.
  arguments.insert(arguments.begin(), {"exiftool", "-q", "-q", "-m"});
  const auto [status, output] = test::runProgram(arguments);
  // A fatal assertion needs a function that returns void and leaves only this one. The calling
  // test is marked as failed but goes on, which is why several tests check the written file
  // themselves.
  ASSERT_EQ(status, 0) << output;
}

// Makes and loads a reader over root. A null reader is reported as a failure and returned as it
// is, without being loaded.
std::shared_ptr<FinderCatalogHelper> loadedTree(const fs::path& root) {
  auto reader = FinderCatalogHelper::make(root.string(), {});
  EXPECT_TRUE(reader);
  if (reader) reader->load(CatalogLoadingHint::standard);
  return reader;
}

// Maps the bare file name to the first version of its master. Masters without versions get no
// entry, and of two equal names in different folders the later one wins, so the trees here use
// distinct names. Tests check the count or the size before they index the map, because operator[]
// would insert a null version for an unknown name.
std::map<std::string, VersionDefinitionPtr> versionsByFile(FinderCatalogHelper& reader) {
  std::map<std::string, VersionDefinitionPtr> byFile;
  for (const auto& master : reader.masters(nullptr)) {
    const auto versions = reader.versions(*master);
    if (versions && !versions->empty()) byFile[*master->fileName()] = versions->front();
  }
  return byFile;
}

// Gives the concrete metadata type, whose fields the tests read directly. It throws when the
// version has none or one of another type, which GoogleTest reports as a failure of the test. The
// reference owns nothing, so the version has to outlive its use.
const FinderFileMetadata& metadataOf(const VersionDefinitionPtr& version) {
  const auto* metadata = dynamic_cast<const FinderFileMetadata*>(version->metadata().get());
  if (!metadata) throw std::runtime_error("no folder metadata");
  return *metadata;
}

// The camera-raw values of the sidecars below, one per value the reader knows.
const std::vector<std::pair<std::string, std::string>> kCameraRawValues = {
    {"Exposure2012", "+0.50"},
    {"Contrast2012", "+12"},
    {"Highlights2012", "-30"},
    {"Shadows2012", "+25"},
    {"Whites2012", "+5"},
    {"Blacks2012", "-7"},
    {"Vibrance", "+20"},
    {"Saturation", "-5"},
    {"Clarity2012", "+15"},
    {"Dehaze", "+4"},
    {"Texture", "+10"},
    {"WhiteBalance", "Custom"},
    {"Temperature", "5600"},
    {"Tint", "+8"},
    {"HueAdjustmentRed", "-4"},
    {"SaturationAdjustmentOrange", "12"},
    {"LuminanceAdjustmentBlue", "-9"},
    {"SplitToningShadowHue", "220"},
    {"SplitToningShadowSaturation", "15"},
    {"ColorGradeShadowLum", "3"},
    {"Sharpness", "60"},
    {"SharpenRadius", "+1.5"},
    {"SharpenDetail", "30"},
    {"LuminanceSmoothing", "20"},
    {"LuminanceNoiseReductionDetail", "55"},
    {"LuminanceNoiseReductionContrast", "10"},
    {"ColorNoiseReduction", "40"},
    {"ColorNoiseReductionDetail", "60"},
    {"ColorNoiseReductionSmoothness", "45"},
    {"HasCrop", "True"},
    {"CropTop", "0.1"},
    {"CropLeft", "0.2"},
    {"CropBottom", "0.9"},
    {"CropRight", "0.7"},
    {"CropAngle", "-2.25"},
};

// A sidecar without "x:xmptk" (exiftool leaves it out when told to, other tools never write it)
// is read whole: rating, label, title, keywords and the develop settings.
TEST(OtherToolsMetadata, ASidecarWithoutToolkitAttributeIsRead) {
  tests::TemporaryFolder folder;
  testing::writeBytes(folder.path() / "IMG_1.jpg", testing::datedJpeg("2022:06:01 09:00:00", std::nullopt));
  const std::string sidecar = (folder.path() / "IMG_1.xmp").string();
  // With -o and no source photo, exiftool builds the sidecar from these assignments alone. The
  // empty -XMPToolkit= is what drops the toolkit attribute.
  exiftool({"-o", sidecar, "-XMPToolkit=", "-XMP-xmp:Rating=4", "-XMP-xmp:Label=Red", "-XMP-dc:Title=Harbour",
            "-XMP-dc:Subject=Boats", "-XMP-dc:Subject=Porto", "-XMP-lr:HierarchicalSubject=Places|Portugal|Porto",
            "-XMP-crs:Exposure2012=+0.5", "-XMP-crs:Contrast2012=+12"});
  // Guards the premise: if exiftool wrote the attribute after all, the rest would pass without
  // testing anything.
  ASSERT_EQ(tests::readText(sidecar).find("xmptk"), std::string::npos) << "the fixture keeps its toolkit";

  const auto reader = loadedTree(folder.path());
  auto versions = versionsByFile(*reader);
  ASSERT_EQ(versions.count("IMG_1.jpg"), 1u);
  const auto& version = versions["IMG_1.jpg"];
  const auto& metadata = metadataOf(version);
  EXPECT_EQ(metadata.starRating(), 4);
  EXPECT_EQ(version->colorTag(), PhotoColorTag::red);
  EXPECT_EQ(metadata.title(), "Harbour");
  // The path comes first, then the flat subjects it does not cover. "Porto" is already a level of
  // "Places|Portugal|Porto" and drops out, while "Boats" stays.
  EXPECT_EQ(metadata.keywords, (std::vector<std::string>{"Places|Portugal|Porto", "Boats"}));
  ASSERT_TRUE(version->adjustments() && version->adjustments()->developAdjustment());
  // The signed texts are parsed as numbers: "+0.5" becomes 0.5 and "+12" becomes 12.
  EXPECT_EQ(version->adjustments()->developAdjustment()->light.exposure, 0.5);
  EXPECT_EQ(version->adjustments()->developAdjustment()->light.contrast, 12);
}

// The x:xmpmeta wrapper is optional in XMP: a sidecar whose outermost element is rdf:RDF holds the
// same values and is read, not named as one that does not parse.
TEST(OtherToolsMetadata, ASidecarWithoutTheXmpmetaWrapperIsRead) {
  tests::TemporaryFolder folder;
  testing::writeBytes(folder.path() / "IMG_1.jpg", testing::datedJpeg("2022:06:01 09:00:00", std::nullopt));
  // Written by hand, with rdf:RDF as the outermost element. Rating and label are attributes and
  // the keyword is an element, so both forms are covered without the wrapper.
  testing::writeText(folder.path() / "IMG_1.xmp",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                     " <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
                     "   xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmp:Rating=\"4\" xmp:Label=\"Red\">\n"
                     "  <dc:subject><rdf:Bag><rdf:li>Boats</rdf:li></rdf:Bag></dc:subject>\n"
                     " </rdf:Description>\n"
                     "</rdf:RDF>\n");
  const auto reader = loadedTree(folder.path());
  auto versions = versionsByFile(*reader);
  ASSERT_EQ(versions.count("IMG_1.jpg"), 1u);
  const auto& version = versions["IMG_1.jpg"];
  EXPECT_EQ(metadataOf(version).starRating(), 4);
  EXPECT_EQ(version->colorTag(), PhotoColorTag::red);
  EXPECT_EQ(metadataOf(version).keywords, (std::vector<std::string>{"Boats"}));
  // Values alone would not prove the point: the reader must also have recorded no loss for this
  // sidecar.
  EXPECT_TRUE(reader->readingLosses().empty());
}

// exiftool writes each camera-raw value as an element of its own, Lightroom as an attribute: the
// two sidecars give the same edits, sharpening and noise reduction among them.
TEST(OtherToolsMetadata, ElementFormCameraRawValuesReadAsTheAttributeForm) {
  tests::TemporaryFolder folder;
  // Both photos get the same bytes, so a difference between their versions can only come from the
  // sidecars.
  const auto image = [&](const std::string& name) {
    testing::writeBytes(folder.path() / name, testing::datedJpeg("2022:06:01 09:00:00", std::nullopt));
  };
  image("attributes.jpg");
  image("elements.jpg");
  std::string attributes;
  std::vector<std::string> assignments = {"-o", (folder.path() / "elements.xmp").string()};
  // One loop feeds both sidecars, so they cannot drift apart. Tint, for example, becomes the
  // attribute crs:Tint="+8" in one and the argument -XMP-crs:Tint=+8 for the other.
  for (const auto& [key, value] : kCameraRawValues) {
    attributes += "   crs:" + key + "=\"" + value + "\"\n";
    // exiftool names crs:Temperature "ColorTemperature".
    assignments.push_back("-XMP-crs:" + (key == "Temperature" ? std::string("ColorTemperature") : key) + "=" + value);
  }
  testing::writeText(folder.path() / "attributes.xmp",
                     "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0-c000 1.000000\">\n"
                     " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                     "  <rdf:Description rdf:about=\"\"\n"
                     "    xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\"\n" +
                         attributes + "  />\n </rdf:RDF>\n</x:xmpmeta>\n");
  exiftool(assignments);
  // Proves that exiftool used elements. Otherwise the comparison would set the attribute form
  // against itself.
  ASSERT_NE(tests::readText(folder.path() / "elements.xmp").find("<crs:Exposure2012>"), std::string::npos);

  const auto reader = loadedTree(folder.path());
  auto versions = versionsByFile(*reader);
  ASSERT_EQ(versions.size(), 2u);
  const auto fromAttributes = versions["attributes.jpg"]->adjustments();
  const auto fromElements = versions["elements.jpg"]->adjustments();
  ASSERT_TRUE(fromAttributes && fromElements);
  const auto a = fromAttributes->developAdjustment();
  const auto e = fromElements->developAdjustment();
  ASSERT_TRUE(a && e);
  // Equality shows that the two forms agree, but both could be wrong in the same way. The table
  // below therefore pins the element form to absolute numbers.
  EXPECT_TRUE(*a == *e) << "attributes:\n" << a->description() << "\nelements:\n" << e->description();
  // The numbers are optional, so a setting that was not read shows up as empty instead of passing
  // for 0.
  struct Value {
    const char* name;
    std::optional<double> actual, expected;
  };
  // Most values keep their number, but two change scale on the way in: Sharpness 60 is expected as
  // 40, and SharpenRadius +1.5 as 15.
  const Value values[] = {
      {"exposure", e->light.exposure, 0.5},
      {"whites", e->light.whites, 5},
      {"blacks", e->light.blacks, -7},
      {"vibrance", e->color.vibrance, 20},
      {"saturation", e->color.saturation, -5},
      {"clarity", e->effects.clarity, 15},
      {"dehaze", e->effects.dehaze, 4},
      {"texture", e->effects.texture, 10},
      {"sharpening", e->details.sharpening, 40},
      {"sharpeningRadius", e->details.sharpeningRadius, 15},
      {"sharpeningDetail", e->details.sharpeningDetail, 30},
      {"noiseReduction", e->details.noiseReductionAmount, 20},
      {"noiseReductionDetail", e->details.noiseReductionDetail, 55},
      {"noiseReductionContrast", e->details.noiseReductionContrast, 10},
      {"colorNoiseReduction", e->details.colorNoiseReduction, 40},
      {"colorNoiseReductionDetail", e->details.colorNoiseReductionDetail, 60},
      {"colorNoiseReductionSmoothness", e->details.colorNoiseReductionSmoothness, 45},
  };
  for (const auto& v : values) EXPECT_EQ(v.actual, v.expected) << v.name;
  // The mixer has to be switched on as well as filled: colour mixes in a disabled one would not
  // count as read.
  ASSERT_TRUE(e->hslChannelMixer.isEnabled && e->hslChannelMixer.hueColorMix);
  EXPECT_EQ(e->hslChannelMixer.hueColorMix->redValue, -4);
  EXPECT_EQ(e->hslChannelMixer.saturationColorMix->orangeValue, 12);
  EXPECT_EQ(e->hslChannelMixer.lightnessColorMix->blueValue, -9);
  ASSERT_TRUE(e->colorGrading);
  // The shadow colour is put together from two families of keys: hue 220 and saturation 15 from
  // SplitToning, and luminance 3 from ColorGrade.
  EXPECT_EQ(e->colorGrading->shadows, (HSLCorrection{220, 15, 3}));
  ASSERT_TRUE(fromElements->cropAdjustment() && fromElements->straightenAdjustment());
  // The sign turns around: a CropAngle of -2.25 is a rotation of +2.25.
  EXPECT_DOUBLE_EQ(fromElements->straightenAdjustment()->rotation, 2.25);
}

// The metadata exiftool writes into a JPEG itself: keyword paths, caption, subseconds,
// copyright, face regions and the reject rating.
TEST(OtherToolsMetadata, TheFilesOwnMetadataIsReadWhole) {
  tests::TemporaryFolder folder;
  const auto xmpOnly = folder.path() / "Lisbon.jpg";
  const auto iptcOnly = folder.path() / "Porto.jpg";
  // The size of 64 by 48 matches the AppliedToDimensions of the regions written below.
  testing::writeBytes(xmpOnly, testing::datedJpeg("2021:04:05 10:11:12", std::nullopt, 64, 48));
  testing::writeBytes(iptcOnly, testing::datedJpeg("2021:04:06 08:00:00", std::nullopt, 64, 48));
  // Without -overwrite_original exiftool would leave a backup copy beside the photo, inside the
  // very tree the reader is about to load. Of the three regions one has a name and is a face, one
  // is a face without a name, and one is a pet.
  exiftool({"-overwrite_original", "-XMP-lr:HierarchicalSubject=Places|Europe|Lisbon", "-XMP-dc:Subject=Places",
            "-XMP-dc:Subject=Europe", "-XMP-dc:Subject=Lisbon", "-XMP-dc:Subject=Tram", "-XMP-dc:Description=Tram 28",
            "-XMP-dc:Rights=\u00a9 Ana Sousa", "-SubSecTimeOriginal=345", "-XMP-xmp:Rating=-1",
            "-RegionInfo={AppliedToDimensions={W=64,H=48,Unit=pixel},RegionList=[{Area={X=0.5,Y=0.4,W=0.2,H=0.3,"
            "Unit=normalized},Name=Ana Sousa,Type=Face},{Area={X=0.2,Y=0.2,W=0.1,H=0.1,Unit=normalized},"
            "Type=Face},{Area={X=0.8,Y=0.5,W=0.1,H=0.1,Unit=normalized},Name=Rex,Type=Pet}]}",
            xmpOnly.string()});
  exiftool({"-overwrite_original", "-IPTC:Caption-Abstract=Ribeira at dusk", "-IPTC:CopyrightNotice=Jo\u00e3o",
            "-XMP-xmp:Rating=3", iptcOnly.string()});

  const auto reader = loadedTree(folder.path());
  auto versions = versionsByFile(*reader);
  ASSERT_EQ(versions.size(), 2u);

  const auto& lisbon = versions["Lisbon.jpg"];
  const auto& metadata = metadataOf(lisbon);
  EXPECT_EQ(metadata.keywords, (std::vector<std::string>{"Places|Europe|Lisbon", "Tram"}))
      << "the keyword path, not its flat levels";
  EXPECT_EQ(metadata.caption(), "Tram 28");
  EXPECT_EQ(lisbon->metadata()->copyright(), "\u00a9 Ana Sousa");
  ASSERT_TRUE(lisbon->captureDate());
  // The subseconds are the part below a full second, so the remainder of the milliseconds by 1000
  // must be the 345 written above, whatever time zone the date was read in.
  const auto milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(lisbon->captureDate()->time_since_epoch()).count();
  EXPECT_EQ(milliseconds % 1000, 345);
  EXPECT_EQ(lisbon->flagStatus(), PhotoStatusFlag::rejected);
  EXPECT_FALSE(lisbon->metadata()->starRating()) << "-1 is the reject, not a rating";

  // The named face, on its master, naming a person keyword tagged on the photo; the unnamed face
  // and the pet are not people.
  const auto master = reader->master(lisbon->masterUuid());
  ASSERT_TRUE(master);
  const auto faces = reader->detectedFaces(*master);
  ASSERT_EQ(faces.size(), 1u);
  // The region's X and Y give the centre of the face, while the rectangle starts at a corner. The
  // left edge is 0.5 - 0.2 / 2 = 0.4. The lower edge lies at 0.4 + 0.3 / 2 = 0.55 from the top, so
  // the origin is 0.45 from the bottom.
  EXPECT_NEAR(faces[0]->rect().origin.x, 0.4, 1e-9);
  EXPECT_NEAR(faces[0]->rect().origin.y, 1 - 0.55, 1e-9) << "measured from the bottom";
  EXPECT_NEAR(faces[0]->rect().size.width, 0.2, 1e-9);
  EXPECT_NEAR(faces[0]->rect().size.height, 0.3, 1e-9);
  const auto people = reader->people();
  ASSERT_EQ(people.size(), 1u);
  EXPECT_EQ(people[0]->name(), "Ana Sousa");
  // faceUuid names the person and not the face itself, which has a uuid of its own, used further
  // down.
  EXPECT_EQ(faces[0]->faceUuid(), people[0]->uuid());
  EXPECT_EQ(reader->detectedFaces(people[0]->uuid()).size(), 1u);
  const auto uuid = dynamic_cast<const CatalogObject&>(*faces[0]).uuid();
  // Looking the face up by its own uuid must give the same object as the list did, since the
  // comparison is between pointers.
  EXPECT_EQ(reader->detectedFace(uuid), faces[0]);
  const auto keywords = reader->keywords(lisbon.get());
  ASSERT_TRUE(keywords);
  // None of the subjects written into the photo has this name, so the keyword can only have come
  // from the region.
  const auto person =
      std::find_if(keywords->begin(), keywords->end(), [](const CatalogKeyword& k) { return k.name == "Ana Sousa"; });
  ASSERT_NE(person, keywords->end());
  EXPECT_EQ(person->type, CatalogKeywordType::person);
  EXPECT_EQ(person->_uuid, people[0]->uuid());

  // IPTC's caption and copyright notice, with no XMP text beside them.
  const auto& porto = versions["Porto.jpg"];
  EXPECT_EQ(porto->metadata()->caption(), "Ribeira at dusk");
  EXPECT_EQ(porto->metadata()->copyright(), "Jo\u00e3o");
  EXPECT_EQ(porto->metadata()->starRating(), 3);
  // Only the rating of -1 turned into a flag on the other photo: an ordinary rating of 3 leaves
  // the flag at none.
  EXPECT_EQ(porto->flagStatus(), PhotoStatusFlag::none);
  EXPECT_TRUE(reader->detectedFaces(*reader->master(porto->masterUuid())).empty());
}

// The event (IPTC Extension, a language alternative) of a sidecar or of the file's own XMP reaches
// what the writers are given, and so does a title some tools write as a plain text.
TEST(OtherToolsMetadata, EventsAndPlainTitlesReachTheWriters) {
  // The three photos stand for three routes: a sidecar from exiftool, the XMP inside the file, and
  // a handwritten sidecar with plain texts.
  tests::TemporaryFolder folder;
  for (const char* name : {"Sidecar.jpg", "Own.jpg", "Plain.jpg"})
    testing::writeBytes(folder.path() / name, testing::datedJpeg("2021:04:05 10:11:12", std::nullopt));
  exiftool(
      {"-o", (folder.path() / "Sidecar.xmp").string(), "-XMP-iptcExt:Event=Hochzeit Müller", "-XMP-dc:Title=Kirche"});
  exiftool({"-overwrite_original", "-XMP-iptcExt:Event=花火大会", (folder.path() / "Own.jpg").string()});
  // Written by hand to get forms that exiftool would not give: title and description as bare text
  // without a language alternative, and the rights as an attribute.
  testing::writeText(
      folder.path() / "Plain.xmp",
      "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
      "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
      "dc:rights='© Zoë'><dc:title>Quai</dc:title><dc:description>Le soir</dc:description>"
      "</rdf:Description></rdf:RDF></x:xmpmeta>");
  // An empty entry is a check too: the container must hold no value there, so nothing may leak
  // from one field or photo into another.
  const struct {
    const char* name;
    std::optional<std::string> event, title, caption, rights;
  } cases[] = {
      {"Sidecar.jpg", "Hochzeit Müller", "Kirche", std::nullopt, std::nullopt},
      {"Own.jpg", "花火大会", std::nullopt, std::nullopt, std::nullopt},
      {"Plain.jpg", std::nullopt, "Quai", "Le soir", "© Zoë"},
  };
  const auto reader = loadedTree(folder.path());
  auto versions = versionsByFile(*reader);
  for (const auto& c : cases) {
    ASSERT_EQ(versions.count(c.name), 1u) << c.name;
    const auto container = MetaUtilities::makeMetaContainer(*versions[c.name], false, std::nullopt, std::nullopt);
    // The event is read through iptc, so the container and that part of it have to exist before
    // the comparisons.
    ASSERT_TRUE(container && container->iptc) << c.name;
    EXPECT_EQ(container->iptc->extended.event, c.event) << c.name;
    EXPECT_EQ(container->title, c.title) << c.name;
    EXPECT_EQ(container->description, c.caption) << c.name;
    EXPECT_EQ(container->rights, c.rights) << c.name;
  }
}

// Lightroom names a region by its person's own name and files the person keyword where the user
// keeps it ("People|Ana Sousa"), in a sidecar or in the file's own XMP: the region is that keyword's
// person, and the photo gains no second "Ana Sousa" at the top of the tree. A region whose name the
// photo does not carry still makes a person of its own.
TEST(OtherToolsMetadata, ARegionIsThePersonKeywordThePhotoCarriesBelowAParent) {
  // The same metadata is tried in both places. A round has a folder of its own, so the second one
  // cannot find the sidecar of the first.
  for (const bool sidecar : {true, false}) {
    SCOPED_TRACE(sidecar ? "sidecar" : "the file's own XMP");
    tests::TemporaryFolder folder;
    const auto photo = folder.path() / "Sintra.jpg";
    testing::writeBytes(photo, testing::datedJpeg("2021:04:07 09:30:00", std::nullopt, 64, 48));
    // Both people are named in PersonInImage and in a region, but only the first also has a
    // keyword, filed below "People". The second has to become a keyword through the region or that
    // list.
    std::vector<std::string> arguments{
        "-XMP-lr:HierarchicalSubject=People|Ana Sousa",
        "-XMP-lr:HierarchicalSubject=Places|Sintra",
        "-XMP-dc:Subject=Ana Sousa",
        "-XMP-dc:Subject=Sintra",
        "-XMP-iptcExt:PersonInImage=Ana Sousa",
        "-XMP-iptcExt:PersonInImage=Rui",
        "-RegionInfo={AppliedToDimensions={W=64,H=48,Unit=pixel},RegionList=[{Area={X=0.5,Y=0.4,W=0.2,H=0.3,"
        "Unit=normalized},Name=Ana Sousa,Type=Face},{Area={X=0.2,Y=0.3,W=0.1,H=0.1,Unit=normalized},"
        "Name=Rui,Type=Face}]}"};
    if (sidecar) {
      // With -o the photo is only the source: the changed metadata goes into the sidecar and the
      // photo stays as it was. In the other round the photo itself is rewritten.
      arguments.insert(arguments.begin(), {"-o", (folder.path() / "Sintra.xmp").string()});
    } else {
      arguments.insert(arguments.begin(), "-overwrite_original");
    }
    arguments.push_back(photo.string());
    exiftool(arguments);

    const auto reader = loadedTree(folder.path());
    auto versions = versionsByFile(*reader);
    ASSERT_EQ(versions.size(), 1u);
    const auto& sintra = versions["Sintra.jpg"];
    const auto keywords = reader->keywords(sintra.get());
    ASSERT_TRUE(keywords);
    const auto manager = reader->keywordManager();
    ASSERT_TRUE(manager);
    // Keyed by the full path, because the name alone could not tell "People|Ana Sousa" from a
    // second keyword of that name at the top of the tree.
    std::map<std::string, std::string> carried;
    for (const auto& keyword : *keywords) carried[manager->path(keyword)] = keyword._uuid;
    // The three are the filed person, "Places|Sintra" and the second person's new keyword. The
    // flat subjects repeat last levels of the paths and add none.
    EXPECT_EQ(carried.size(), 3u) << ::testing::PrintToString(carried);
    // Asserted because the lookups further down use operator[], which would insert an empty uuid
    // for an absent path and compare with that.
    ASSERT_TRUE(carried.count("People|Ana Sousa"));
    EXPECT_FALSE(carried.count("Ana Sousa")) << "no second keyword of the person's name";
    ASSERT_TRUE(carried.count("Rui")) << "a region nobody filed keeps its person";

    const auto faces = reader->detectedFaces(*reader->master(sintra->masterUuid()));
    ASSERT_EQ(faces.size(), 2u);
    // The faces are expected in the order of the regions in the file, and a face refers to its
    // person by the uuid of the keyword.
    EXPECT_EQ(faces[0]->faceUuid(), carried["People|Ana Sousa"]);
    EXPECT_EQ(faces[1]->faceUuid(), carried["Rui"]);
    const auto people = reader->people();
    ASSERT_EQ(people.size(), 2u);
    // Exactly these two keywords are the people, so a face, a keyword and a person all share one
    // uuid.
    for (const auto& person : people)
      EXPECT_TRUE(person->uuid() == carried["People|Ana Sousa"] || person->uuid() == carried["Rui"]) << person->name();
  }
}

// Many tools tag the person of a region with a plain keyword of the name and leave PersonInImage
// empty: the region makes that keyword the person, as one keyword, and Lightroom gets it once.
TEST(OtherToolsMetadata, ARegionMakesThePlainKeywordOfItsNameThePerson) {
  tests::TemporaryFolder folder;
  // The photos lie one level down, so that the Lightroom catalog written to "lr" stays outside the
  // tree being read.
  const auto photos = folder.path() / "Fotos";
  fs::create_directories(photos);
  const auto photo = photos / "Sintra.jpg";
  testing::writeBytes(photo, testing::datedJpeg("2021:04:07 09:30:00", std::nullopt, 64, 48));
  // The name arrives three times, as a hierarchical subject, a flat subject and a region, and
  // PersonInImage is not written.
  exiftool({"-o", (photos / "Sintra.xmp").string(), "-XMP-lr:HierarchicalSubject=Ana Sousa",
            "-XMP-dc:Subject=Ana Sousa",
            "-RegionInfo={AppliedToDimensions={W=64,H=48,Unit=pixel},RegionList=[{Area={X=0.5,Y=0.4,W=0.2,H=0.3,"
            "Unit=normalized},Name=Ana Sousa,Type=Face}]}",
            photo.string()});

  const auto reader = loadedTree(photos);
  auto versions = versionsByFile(*reader);
  ASSERT_EQ(versions.size(), 1u);
  const auto keywords = reader->keywords(versions["Sintra.jpg"].get());
  ASSERT_TRUE(keywords);
  // The three mentions must merge into one keyword, whose uuid is then also that of the person.
  ASSERT_EQ(keywords->size(), 1u);
  EXPECT_EQ((*keywords)[0].type, CatalogKeywordType::person) << "the keyword a region names is a person";
  const auto people = reader->people();
  ASSERT_EQ(people.size(), 1u);
  EXPECT_EQ(people[0]->uuid(), (*keywords)[0]._uuid);

  LightroomCatalogCreatorOptions options("Fotos", LRLibraryVersion::v12, (folder.path() / "lr").string());
  // The conversion gets a new reader that has not been loaded here, not the one examined above, so
  // it does not depend on the state of that one.
  const auto outcome = convertIntoLightroom(FinderCatalogHelper::make(photos.string(), {}), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result && outcome.catalogPath);
  // A conversion can finish without an error and still have recorded failed tasks, so these are
  // checked as well. The list of issues is printed when there are any.
  EXPECT_TRUE(
      outcome.result->issueObjects(CatalogCreatorIssueCategory::taskError, CatalogCreatorIssueSubCategory::taskFailed())
          .empty())
      << outcome.result->csvData().value_or("");
  // Reads the written catalog through plain SQL, so the check does not rely on this project's own
  // Lightroom reader.
  core::db::Database written(*outcome.catalogPath);
  std::vector<std::string> names;
  // Rows without a name are left out, since the callback requires a text in that column.
  written.forEachRow("SELECT name FROM AgLibraryKeyword WHERE name IS NOT NULL ORDER BY name", {},
                     [&](const core::db::Row& row) { names.push_back(row.require<std::string>("name")); });
  // Counted instead of searched for, because a second keyword of the same name is the very mistake
  // this test looks for.
  EXPECT_EQ(std::count(names.begin(), names.end(), "Ana Sousa"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "--Faces--"), 0)
      << "the person is already a keyword of the photo: " << ::testing::PrintToString(names);
}

// A region's name is the person's whole name: the bar that parts the levels of a keyword path is
// a plain character in mwg-rs:Name ("AC|DC", a band; exiftool escapes it as "||").
TEST(OtherToolsMetadata, ARegionsNameWithABarIsOnePersonOfThatName) {
  tests::TemporaryFolder folder;
  const auto photo = folder.path() / "Stage.jpg";
  testing::writeBytes(photo, testing::datedJpeg("2021:04:07 09:30:00", std::nullopt, 64, 48));
  const auto sidecar = folder.path() / "Stage.xmp";
  exiftool({"-o", sidecar.string(),
            "-RegionInfo={AppliedToDimensions={W=64,H=48,Unit=pixel},RegionList=[{Area={X=0.5,Y=0.4,W=0.2,H=0.3,"
            "Unit=normalized},Name=AC||DC,Type=Face}]}",
            photo.string()});
  // The file has to hold the name with a single bar. A doubled one would mean that the escape
  // itself had been stored.
  ASSERT_NE(tests::readText(sidecar.string()).find("AC|DC"), std::string::npos) << "the fixture names the region";

  const auto reader = loadedTree(folder.path());
  auto versions = versionsByFile(*reader);
  ASSERT_EQ(versions.size(), 1u);
  const auto& stage = versions["Stage.jpg"];
  const auto faces = reader->detectedFaces(*reader->master(stage->masterUuid()));
  ASSERT_EQ(faces.size(), 1u);
  const auto people = reader->people();
  ASSERT_EQ(people.size(), 1u);
  EXPECT_EQ(people[0]->name(), "AC|DC");
  // The person and the face are tied by uuid, so the bar did not split the name on either side.
  EXPECT_EQ(people[0]->uuid(), faces[0]->faceUuid());
  const auto keywords = reader->keywords(stage.get());
  ASSERT_TRUE(keywords);
  // The sidecar carries a region and no keyword, so the only keyword comes from the region's name.
  // Read as a path, "AC|DC" would have given two levels.
  ASSERT_EQ(keywords->size(), 1u) << "one person keyword, no \"AC\" above a \"DC\"";
  EXPECT_EQ((*keywords)[0].name, "AC|DC");
  EXPECT_EQ((*keywords)[0].type, CatalogKeywordType::person);
}

// Windows Photo Gallery keeps its people tags in Microsoft's regions inside the photo, with no
// keyword of the name: each region is a person of the photo, placed where Windows drew it.
TEST(OtherToolsMetadata, AWindowsPeopleTagIsAPersonOfThePhoto) {
  tests::TemporaryFolder folder;
  const auto photos = folder.path() / "Pictures";
  fs::create_directories(photos);
  const auto photo = photos / "DSC_0412.JPG";
  testing::writeBytes(photo, testing::datedJpeg("2012:06:30 14:05:09", std::nullopt, 64, 48));
  // In exiftool's syntax for structures a comma ends a value, so "|," stands for a plain comma.
  // The rectangle is stored as the single text "0.3, 0.25, 0.2, 0.3".
  exiftool({"-overwrite_original",
            "-RegionInfoMP={Regions=[{PersonDisplayName=Zoë Müller,Rectangle=0.3|, 0.25|, "
            "0.2|, 0.3}]}",
            photo.string()});
  ASSERT_NE(tests::readText(photo.string()).find("PersonDisplayName"), std::string::npos) << "the fixture tags her";

  const auto reader = loadedTree(photos);
  auto versions = versionsByFile(*reader);
  ASSERT_EQ(versions.size(), 1u);
  const auto& shot = versions["DSC_0412.JPG"];
  const auto faces = reader->detectedFaces(*reader->master(shot->masterUuid()));
  ASSERT_EQ(faces.size(), 1u);
  const auto people = reader->people();
  ASSERT_EQ(people.size(), 1u);
  EXPECT_EQ(people[0]->name(), "Zoë Müller");
  EXPECT_EQ(people[0]->uuid(), faces[0]->faceUuid());
  // Microsoft's four numbers are left, top, width and height, measured from the upper left corner
  // and not from the centre as in the other regions here. The left edge therefore stays 0.3, and
  // only the vertical position has to be turned around.
  const auto r = faces[0]->storedRect();
  EXPECT_NEAR(r.minX(), 0.3, 1e-6);
  EXPECT_NEAR(r.minY(), 0.45, 1e-6) << "from the bottom: 1 - (0.25 + 0.3)";
  EXPECT_NEAR(r.width(), 0.2, 1e-6);
  EXPECT_NEAR(r.height(), 0.3, 1e-6);
  const auto keywords = reader->keywords(shot.get());
  ASSERT_TRUE(keywords);
  // The photo was given no keyword, so the one found here was made from the people tag.
  ASSERT_EQ(keywords->size(), 1u);
  EXPECT_EQ((*keywords)[0].type, CatalogKeywordType::person);
}

// Camera values exiftool wrote into sidecars fill what a file does not record and leave what it
// does, as the make and lens are. A white balance, exposure mode or scene type of 0 is a choice.
// A lens's range is taken whole, from the file where it records one.
TEST(OtherToolsMetadata, ASidecarsExposureValuesFillWhatTheFileLacks) {
  // "bare" has a capture date but none of the values tested, while "metered" has them all. Both
  // get the same sidecar values, so the two results differ only by what the file itself records.
  tests::TemporaryFolder folder;
  for (const char* name : {"bare.jpg", "metered.jpg"})
    testing::writeBytes(folder.path() / name, testing::datedJpeg("2022:06:01 09:00:00", std::nullopt));
  // The "#" makes exiftool take the number as it is instead of a printed name. Each value differs
  // from the one in the sidecar below, which shows in the result which source it came from.
  exiftool({"-overwrite_original", "-EXIF:ExposureProgram#=1", "-EXIF:MeteringMode#=2", "-EXIF:WhiteBalance#=1",
            "-EXIF:ExposureMode#=1", "-EXIF:SceneCaptureType#=2", "-EXIF:LensInfo=70 200 2.8 2.8",
            "-EXIF:UserComment=Vom Stativ", (folder.path() / "metered.jpg").string()});
  for (const char* stem : {"bare", "metered"})
    exiftool({"-o", (folder.path() / (std::string(stem) + ".xmp")).string(), "-XMP-exif:ExposureProgram#=3",
              "-XMP-exif:MeteringMode#=5", "-XMP-exif:WhiteBalance#=0", "-XMP-exif:ExposureMode#=2",
              "-XMP-exif:SceneCaptureType#=0", "-XMP-aux:LensInfo=24 105 4 4", "-XMP-exif:UserComment=Aus der Hand"});

  const auto listing = catalogListing(CatalogHelperPtr(loadedTree(folder.path())), {"versions"});
  const auto* versions = listing.section("versions");
  ASSERT_TRUE(versions);
  std::map<std::string, std::string> values;
  // Joins the seven fields in a fixed order, parted by " | ", so that one text per photo can be
  // compared.
  for (const auto& row : versions->rows) {
    std::string text;
    for (const char* field : {"exposureProgram", "meteringMode", "whiteBalanceMode", "exposureMode", "sceneCaptureType",
                              "lensRange", "userComment"})
      text += (text.empty() ? "" : " | ") + listingValueText(row.field(field)->value);
    // The part of the match key before the first bar is taken as the file path, or the whole key
    // if it has no bar. Only the file name is kept, since the temporary folder changes from run to
    // run.
    values[fs::path(row.matchKey.substr(0, row.matchKey.find('|'))).filename().string()] = text;
  }
  // For bare.jpg the zeros of white balance and scene type must come through and not be taken for
  // absent values. For metered.jpg all seven are the file's own, and its lens range is not mixed
  // with the sidecar's 24 105 4 4. Texts are listed in quotes, numbers without.
  EXPECT_EQ(values, (std::map<std::string, std::string>{
                        {"bare.jpg", R"(3 | 5 | 0 | 2 | 0 | "24 105 4 4" | "Aus der Hand")"},
                        {"metered.jpg", R"(1 | 2 | 1 | 1 | 2 | "70 200 2.8 2.8" | "Vom Stativ")"}}));
}

// A user comment outside ASCII is UCS-2 in the byte order of the file's EXIF, which cameras of
// either kind write.
TEST(OtherToolsMetadata, AUnicodeUserCommentReadsInTheFilesByteOrder) {
  tests::TemporaryFolder folder;
  // The two orders are "II" for little-endian and "MM" for big-endian, and they also name the
  // files.
  for (const char* order : {"II", "MM"}) {
    const auto path = (folder.path() / (std::string(order) + ".jpg")).string();
    testing::writeBytes(path, testing::datedJpeg("2022:06:01 09:00:00", std::nullopt));
    // ExifByteOrder takes effect only when exiftool creates a new EXIF block, so the existing one
    // is removed first. Without this step both files could keep the order they were made with.
    exiftool({"-overwrite_original", "-EXIF:all=", path});
    exiftool({"-overwrite_original", std::string("-ExifByteOrder=") + order, "-EXIF:UserComment=Grüße aus 東京", path});
  }
  const auto listing = catalogListing(CatalogHelperPtr(loadedTree(folder.path())), {"versions"});
  const auto* versions = listing.section("versions");
  ASSERT_TRUE(versions);
  std::map<std::string, std::string> comments;
  // Shortens the key to the file name, as in the test above, and keeps only the comment.
  for (const auto& row : versions->rows)
    comments[fs::path(row.matchKey.substr(0, row.matchKey.find('|'))).filename().string()] =
        listingValueText(row.field("userComment")->value);
  // Both files must give the same text. Read in the wrong order, the two bytes of a character
  // would be swapped and the whole comment would turn into other characters.
  EXPECT_EQ(comments,
            (std::map<std::string, std::string>{{"II.jpg", "\"Grüße aus 東京\""}, {"MM.jpg", "\"Grüße aus 東京\""}}));
}

}  // namespace
}  // namespace tremoline::kit
