#include "kit/reader/catalog_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/db/database.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/model/catalog_volume.h"
#include "kit/reader/catalog_listing_sink.h"
#include "kit/reader/master_chunks.h"
#include "platform/volumes/volume_service.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/kit/lightroom/lightroom_golden_catalog.h"
#include "support/kit/lightroom/lightroom_many_parts.h"
#include "support/kit/listing/same_content.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

CatalogHelperPtr openCatalog(const std::string& path) {
  auto reader = LightroomCatalogHelper::make(path, {});
  reader->load(CatalogLoadingHint::standard);
  return reader;
}

class CatalogListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = (folder.path() / "Golden.lrcat").string();
    tests::writeGoldenLightroomCatalog(path);
  }

  const ListingRow& row(const CatalogListing& listing, const std::string& section, const std::string& key) {
    const auto* found = listing.section(section);
    EXPECT_TRUE(found) << section;
    for (const auto& r : found->rows)
      if (r.key == key) return r;
    ADD_FAILURE() << "no row " << key << " in " << section;
    static const ListingRow none;
    return none;
  }

  // Gives version V-1 of the golden catalog the develop settings `body`.
  void setDevelopTextOfV1(const std::string& body) {
    setWholeDevelopTextOfV1(tests::LightroomFixture::developText(body));
  }

  void setWholeDevelopTextOfV1(const std::string& text) {
    core::db::Database db(path);
    db.execute(
        "UPDATE Adobe_imageDevelopSettings SET text = ? WHERE image = (SELECT id_local FROM Adobe_images WHERE "
        "id_global = 'V-1')",
        {text});
  }

  std::string fieldText(const ListingRow& r, const std::string& name) {
    const auto* field = r.field(name);
    return field ? listingValueText(field->value) : "(no field)";
  }

  tests::TemporaryFolder folder;
  std::string path;
};

// One section asked for alone holds exactly the rows it holds in the full listing, whatever reads
// the other sections would have done first.
TEST_F(CatalogListingTest, EachSectionAloneHoldsWhatItHoldsInTheFullListing) {
  const auto full = catalogListing(openCatalog(path));
  for (const auto& name : catalogListingSections()) {
    const auto alone = catalogListing(openCatalog(path), {name});
    const auto* expected = full.section(name);
    if (!expected) {
      EXPECT_TRUE(alone.sections.empty()) << name;
      continue;
    }
    ASSERT_EQ(alone.sections.size(), 1u) << name;
    CatalogListing one;
    one.sections.push_back(*expected);
    EXPECT_EQ(listingText(alone), listingText(one)) << name;
  }
  EXPECT_THROW(catalogListing(openCatalog(path), {"no-such-section"}), std::invalid_argument);
}

TEST_F(CatalogListingTest, VersionsCarryTheirLabelsMetadataAndAdjustmentGroups) {
  const auto listing = catalogListing(openCatalog(path));
  const auto& jpg = row(listing, "versions", "M-JPG");
  EXPECT_EQ(fieldText(jpg, "flag"), "reject");
  EXPECT_EQ(fieldText(jpg, "label"), "red");
  EXPECT_EQ(fieldText(jpg, "rating"), "3");
  EXPECT_EQ(fieldText(jpg, "caption"), "\"Tram 28, Lisbon\"");
  EXPECT_EQ(fieldText(jpg, "keywords"), "[Places|Lisbon]");
  // A floating time without an offset: no "Z", which would make it UTC.
  EXPECT_EQ(fieldText(jpg, "captureDate"), "2019-06-22T14:05:31");
  // Groups without values are left out.
  EXPECT_EQ(jpg.field("crop.x"), nullptr);
  EXPECT_EQ(jpg.field("whiteBalance.temperature"), nullptr);

  const auto& raw = row(listing, "versions", "M-RAW");
  EXPECT_EQ(fieldText(raw, "flag"), "pick");
  EXPECT_EQ(fieldText(raw, "people"), "[Ana]");
  EXPECT_EQ(fieldText(raw, "whiteBalance.temperature"), "5500");

  const auto& cropped = row(listing, "versions", "V-2");
  EXPECT_EQ(fieldText(cropped, "name"), "Cropped");
  EXPECT_EQ(fieldText(cropped, "master"), "M-JPG");
  EXPECT_EQ(fieldText(cropped, "crop.enabled"), "true");
  EXPECT_EQ(fieldText(cropped, "straighten.angle"), "3.5");

  const auto& master = row(listing, "masters", "M-TIF");
  EXPECT_EQ(fieldText(master, "path"), "\"/Volumes/Fixture Disk 2/More/scan.tif\"");
  EXPECT_EQ(fieldText(master, "resolvedPath"), "null");
  EXPECT_NE(master.field("resolvedBy"), nullptr);
}

// A black and white of untouched channels is listed as such, whatever the application's model of
// channels (Photos' own touches none); a mix of its own lists its channels.
TEST_F(CatalogListingTest, ABlackAndWhiteListsItsChannelsWhereTheyAreTouched) {
  EXPECT_EQ(fieldText(row(catalogListing(openCatalog(path)), "versions", "V-1"), "blackAndWhite.mix"),
            "\"untouched channels\"");
  setDevelopTextOfV1("ConvertToGrayscale = true,\nGrayMixerRed = 20");
  const auto mix = fieldText(row(catalogListing(openCatalog(path)), "versions", "V-1"), "blackAndWhite.mix");
  EXPECT_NE(mix.find("Type:ROYGABPM R=20"), std::string::npos) << mix;
}

// The masks of Lightroom Classic 11 and later (subjects, skies, brushes and gradients alike) and
// the spots of its spot removal are local adjustments of the version; an empty list, or masks all
// switched off, are none.
TEST_F(CatalogListingTest, MasksAndSpotsAreLocalAdjustments) {
  const std::string mask =
      "{ MaskActive = true,\nMaskBlendMode = 0,\nMaskID = \"8C1F0A\",\nMaskInverted = false,\nMaskName = "
      "\"Subject 1\",\nMaskSubType = 1,\nMaskValue = 1,\nMaskVersion = 1,\nWhat = \"Mask/Image\" }";
  const std::string correction = "{ CorrectionActive = true,\nCorrectionAmount = 1,\nCorrectionMasks = { " + mask +
                                 " },\nCorrectionName = \"Mask 1\",\nCorrectionSyncID = \"5D2E\",\n" +
                                 "LocalExposure2012 = 0.5,\nWhat = \"Correction\" }";
  const struct {
    const char* name;
    std::string body;
    bool local;
  } cases[] = {
      {"one mask", "Exposure2012 = 0.25,\nMaskGroupBasedCorrections = { " + correction + " }", true},
      {"the only edit", "MaskGroupBasedCorrections = { " + correction + " }", true},
      {"no mask", "Exposure2012 = 0.25,\nMaskGroupBasedCorrections = {  }", false},
      {"a mask switched off", "Exposure2012 = 0.25,\nMaskGroupBasedCorrections = { { CorrectionActive = false } }",
       false},
      {"a healed spot", "Exposure2012 = 0.25,\nRetouchInfo = { { SpotType = \"heal\" } }", true},
      {"a cloned area", "RetouchAreas = { { SpotType = \"clone\" } }", true},
      {"no spot", "Exposure2012 = 0.25,\nRetouchInfo = {  },\nRetouchAreas = {  }", false},
      {"a spot beside a mask switched off",
       "RetouchInfo = { { SpotType = \"heal\" } },\nMaskGroupBasedCorrections = { { CorrectionActive = false } }",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setDevelopTextOfV1(c.body);
    const auto listing = catalogListing(openCatalog(path));
    const auto& version = row(listing, "versions", "V-1");
    EXPECT_EQ(version.field("local.values") != nullptr, c.local);
  }
}

// Grain has no neutral value: a grained version says it holds a tool its destination is not given.
TEST_F(CatalogListingTest, GrainIsNamedUntranslated) {
  const struct {
    const char* body;
    bool untranslated;
  } cases[] = {
      {"GrainAmount = 35,\nGrainFrequency = 50,\nGrainSize = 25", true},
      {"Exposure2012 = 0.25,\nGrainAmount = 0,\nGrainSize = 25", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    setDevelopTextOfV1(c.body);
    const auto listing = catalogListing(openCatalog(path));
    const auto& version = row(listing, "versions", "V-1");
    EXPECT_EQ(version.field("unsupportedAdjustments") != nullptr, c.untranslated);
  }
}

// Nor do the calibration panel and the parametric tone curve: a version with either moved says so;
// at rest, or under its panel's switch turned off, it is no edit.
TEST_F(CatalogListingTest, CalibrationAndParametricCurveAreNamedUntranslated) {
  const struct {
    const char* body;
    bool untranslated;
  } cases[] = {
      {"Exposure2012 = 0.25,\nShadowTint = 6", true},
      {"Exposure2012 = 0.25,\nGreenSaturation = -20", true},
      {"Exposure2012 = 0.25,\nParametricLights = 15,\nParametricMidtoneSplit = 50", true},
      {"EnableCalibration = false,\nExposure2012 = 0.25,\nRedHue = 10", false},
      {"EnableToneCurve = false,\nExposure2012 = 0.25,\nParametricDarks = -10", false},
      {"BlueHue = 0,\nExposure2012 = 0.25,\nParametricShadows = 0,\nParametricShadowSplit = 25,\nShadowTint = 0",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    setDevelopTextOfV1(c.body);
    const auto listing = catalogListing(openCatalog(path));
    const auto& version = row(listing, "versions", "V-1");
    EXPECT_EQ(version.field("unsupportedAdjustments") != nullptr, c.untranslated);
  }
}

// A photo last developed in the 2003 or 2010 process keeps its tone in the older sliders (Exposure,
// Recovery, Fill Light, Blacks, Brightness, Contrast, Clarity) and curve, which mean other things than the
// 2012 ones the neutral model holds: an edited one says it holds tools its destination is not given.
// The process's own defaults, and the older keys beside a current process, are no such edit.
TEST_F(CatalogListingTest, ToneOfAnOlderProcessIsNamedUntranslated) {
  const auto text = [](const std::string& process, const std::string& body) {
    return "s = { " + body + (body.empty() ? "" : ",\n") +
           "LensProfileEnable = 0,\nLensProfileSetup = \"LensDefaults\",\nProcessVersion = \"" + process + "\" }";
  };
  const std::string atRest =
      "Brightness = 0,\nClarity = 0,\nContrast = 0,\nExposure = 0,\nFillLight = 0,\nHighlightRecovery = 0,\n"
      "Shadows = 0";
  const struct {
    const char* name;
    std::string text;
    bool untranslated;
  } cases[] = {
      {"2010 exposure", text("5.7", "Exposure = 1.25"), true},
      {"2003 exposure", text("5.0", "Exposure = -0.5"), true},
      {"2010 fill light", text("5.7", "FillLight = 30"), true},
      {"2010 recovery", text("5.7", "HighlightRecovery = 40"), true},
      {"2010 clarity", text("5.7", "Clarity = 25"), true},
      {"2010 brightness", text("5.7", "Brightness = 20"), true},
      {"2010 contrast", text("5.7", "Contrast = 40"), true},
      {"2010 blacks", text("5.7", "Shadows = 8"), true},
      {"2010 strong contrast curve",
       text("5.7", "ToneCurve = { 0,\n0,\n32,\n16,\n64,\n50,\n128,\n128,\n192,\n202,\n255,\n255 }"), true},
      {"2010 at rest", text("5.7", atRest), false},
      {"2010 medium contrast curve",
       text("5.7", "ToneCurve = { 0,\n0,\n32,\n22,\n64,\n56,\n128,\n128,\n192,\n196,\n255,\n255 }"), false},
      {"2010 with only colour edits", text("5.7", "Saturation = 20"), false},
      {"older keys beside the 2012 process", text("6.7", "Exposure = 1.25,\nFillLight = 30"), false},
      {"older keys beside a current process", text("11.0", "Exposure = 1.25,\nExposure2012 = 1.25"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setWholeDevelopTextOfV1(c.text);
    const auto listing = catalogListing(openCatalog(path));
    const auto& version = row(listing, "versions", "V-1");
    EXPECT_EQ(version.field("unsupportedAdjustments") != nullptr, c.untranslated);
  }
}

// Lens profile, distortion, chromatic aberration and fringe corrections and perspective transforms
// (Upright's among them) have no neutral values and no writer writes them (the Lightroom writer's
// text has them at rest): a corrected version says it holds tools its destination is not given.
// Corrections at rest, or under their panel's switch turned off, correct nothing.
TEST_F(CatalogListingTest, LensAndPerspectiveCorrectionsAreNamedUntranslated) {
  const struct {
    const char* name;
    std::string text;
    bool untranslated;
  } cases[] = {
      {"lens profile",
       "s = { EnableLensCorrections = true,\nLensProfileEnable = 1,\nLensProfileSetup = \"LensDefaults\",\n"
       "ProcessVersion = \"11.0\" }",
       true},
      {"lens profile under its panel switched off",
       "s = { EnableLensCorrections = false,\nLensProfileEnable = 1,\nLensProfileSetup = \"LensDefaults\",\n"
       "ProcessVersion = \"11.0\" }",
       false},
      {"manual distortion", "LensManualDistortionAmount = -12", true},
      {"chromatic aberration", "AutoLateralCA = 1", true},
      {"purple fringe", "DefringePurpleAmount = 4", true},
      {"green fringe", "DefringeGreenAmount = 3", true},
      {"upright", "PerspectiveUpright = 2", true},
      {"vertical perspective", "PerspectiveVertical = -20", true},
      {"perspective scale", "PerspectiveScale = 90", true},
      {"perspective turn", "PerspectiveRotate = 1.5", true},
      {"perspective offset", "PerspectiveX = 4.5", true},
      {"lens panel switched off", "EnableLensCorrections = false,\nAutoLateralCA = 1", false},
      {"transform switched off", "EnableTransform = false,\nPerspectiveVertical = -20", false},
      {"upright switched off", "EnableTransform = false,\nPerspectiveUpright = 2", false},
      {"at rest",
       "Exposure2012 = 0.25,\nAutoLateralCA = 0,\nLensManualDistortionAmount = 0,\nDefringePurpleAmount = 0,\n"
       "DefringeGreenAmount = 0,\nPerspectiveUpright = 0,\nPerspectiveVertical = 0,\nPerspectiveHorizontal = 0,\n"
       "PerspectiveRotate = 0,\nPerspectiveScale = 100,\nPerspectiveAspect = 0,\nPerspectiveX = 0,\nPerspectiveY = 0",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A body is completed into a text; a whole text sets the lens profile switch itself.
    if (c.text.rfind("s = {", 0) == 0)
      setWholeDevelopTextOfV1(c.text);
    else
      setDevelopTextOfV1(c.text);
    const auto listing = catalogListing(openCatalog(path));
    const auto& version = row(listing, "versions", "V-1");
    EXPECT_EQ(version.field("unsupportedAdjustments") != nullptr, c.untranslated);
  }
}

TEST_F(CatalogListingTest, TextQuotesBlanksAndJSONHasRealNumbersAndNull) {
  const auto listing = catalogListing(openCatalog(path), {"versions"});
  const auto text = listingText(listing);
  EXPECT_NE(text.find("name=\"Black and white\""), std::string::npos) << text;
  EXPECT_NE(text.find("title=null"), std::string::npos) << text;

  const auto json = nlohmann::json::parse(listingJSON(listing));
  const auto& versions = json.at("versions");
  ASSERT_EQ(versions.size(), 6u);
  for (const auto& version : versions) {
    if (version.at("uuid") != "M-JPG") continue;
    EXPECT_TRUE(version.at("rating").is_number_integer());
    EXPECT_EQ(version.at("rating"), 3);
    EXPECT_TRUE(version.at("width").is_number());
    EXPECT_DOUBLE_EQ(version.at("width").get<double>(), 6000.0);
    EXPECT_TRUE(version.at("title").is_null());
    EXPECT_TRUE(version.at("keywords").is_array());
  }
}

// Written while it is made, the listing is byte for byte the one made whole, with or without the
// sections that others refer to, and after the members of a head.
TEST_F(CatalogListingTest, ListingWrittenWhileMadeIsTheListingMadeWhole) {
  const std::vector<std::set<std::string>> choices{
      {},        {"versions"}, {"masters"},           {"albums", "stacks"}, {"versions", "faces"},
      {"faces"}, {"imports"},  {"masters", "people"}, {"volumes"},          {"versions", "previews"}};
  for (const auto& sections : choices) {
    const auto whole = catalogListing(openCatalog(path), sections);
    std::ostringstream text, json;
    writeListingText(openCatalog(path), sections, text);
    EXPECT_EQ(text.str(), listingText(whole)) << sections.size();
    writeListingJSON(openCatalog(path), sections, json);
    EXPECT_EQ(json.str(), listingJSON(whole)) << sections.size();
  }

  const auto whole = catalogListing(openCatalog(path), {"versions", "albums"});
  nlohmann::ordered_json document{{"schemaVersion", 2}, {"kind", {{"id", 1}, {"name", "Lightroom"}}}};
  const auto sections = nlohmann::ordered_json::parse(listingJSON(whole));
  for (const auto& [key, value] : sections.items()) document[key] = value;
  std::ostringstream json;
  writeListingJSON(openCatalog(path), {"versions", "albums"}, json,
                   {{"schemaVersion", "2"}, {"kind", R"({"id":1,"name":"Lightroom"})"}});
  EXPECT_EQ(json.str(), document.dump(2) + "\n");
}

// Virtual copies of one name share a match key: the copies after the first, in uuid order, are
// numbered, and the listing written while made keeps the order of the one made whole.
TEST_F(CatalogListingTest, CopiesOfOneNameKeepTheirOrderWhenWrittenWhileMade) {
  {
    core::db::Database db(path);
    for (const char* uuid : {"V-4", "V-3"}) {
      db.execute("CREATE TEMP TABLE copied AS SELECT * FROM Adobe_images WHERE id_global = 'V-2'");
      db.execute("UPDATE copied SET id_local = (SELECT max(id_local) + 1 FROM Adobe_images), id_global = ?",
                 {std::string(uuid)});
      db.execute("INSERT INTO Adobe_images SELECT * FROM copied");
      db.execute("DROP TABLE copied");
    }
  }
  for (const std::set<std::string>& sections :
       {std::set<std::string>{}, std::set<std::string>{"versions"}, std::set<std::string>{"versions", "stacks"}}) {
    const auto whole = catalogListing(openCatalog(path), sections);
    std::ostringstream json;
    writeListingJSON(openCatalog(path), sections, json);
    EXPECT_EQ(json.str(), listingJSON(whole)) << sections.size();
  }
  const auto whole = catalogListing(openCatalog(path), {"versions"});
  const auto& keys = whole.matchKeys.at("versions");
  EXPECT_EQ(keys.at("V-2") + "#2", keys.at("V-3"));
  EXPECT_EQ(keys.at("V-2") + "#3", keys.at("V-4"));
}

// A master image whose master cannot be built (its file row is gone) keeps its version, and that
// version its own metadata rows, whether the listing is written while made or made whole.
TEST_F(CatalogListingTest, TheVersionOfAMasterNotBuiltKeepsItsMetadataWhenWrittenWhileMade) {
  std::string uuid;
  {
    core::db::Database db(path);
    const auto image = db.fetchValue<std::int64_t>(
        "SELECT id_local FROM Adobe_images WHERE masterImage IS NULL AND fileFormat <> 'VIDEO' ORDER BY id_local "
        "LIMIT 1");
    ASSERT_TRUE(image);
    uuid = *db.fetchValue<std::string>("SELECT id_global FROM Adobe_images WHERE id_local = ?", {*image});
    db.execute("DELETE FROM AgLibraryIPTC WHERE image = ?", {*image});
    db.execute(
        "INSERT INTO AgLibraryIPTC (id_local, caption, image) VALUES ((SELECT coalesce(max(id_local), 0) + 1 "
        "FROM AgLibraryIPTC), 'kept without its file', ?)",
        {*image});
    db.execute("UPDATE Adobe_images SET rootFile = -1 WHERE id_local = ?", {*image});
  }
  const auto whole = catalogListing(openCatalog(path), {"versions"});
  EXPECT_EQ(fieldText(row(whole, "versions", uuid), "caption"), "\"kept without its file\"");
  std::ostringstream json;
  writeListingJSON(openCatalog(path), {"versions"}, json);
  EXPECT_EQ(json.str(), listingJSON(whole));
}

// Read a part at a time, a large catalog's versions get the packets each image's own query gives
// (whatever rows an image has), as when the catalog is read whole.
TEST(StreamedListing, PacketsReadAPartAtATimeAreThoseOfEachImage) {
  tests::TemporaryFolder folder;
  const auto path = testing::buildManyPartsLightroomCatalog(folder.path(), 2100);
  const auto whole = catalogListing(openCatalog(path), {"versions"});
  std::ostringstream json;
  writeListingJSON(openCatalog(path), {"versions"}, json);
  // Where they part, not a diff of two long texts.
  const auto streamed = json.str(), expected = listingJSON(whole);
  const auto parted = std::mismatch(streamed.begin(), streamed.end(), expected.begin(), expected.end());
  EXPECT_TRUE(parted.first == streamed.end() && parted.second == expected.end())
      << "streamed: " << std::string(parted.first, streamed.end()).substr(0, 200)
      << "\nwhole: " << std::string(parted.second, expected.end()).substr(0, 200);
  const auto* versions = whole.section("versions");
  ASSERT_TRUE(versions);
  ASSERT_EQ(versions->rows.size(), 2100u);
  std::set<std::string> titles;
  for (const auto& r : versions->rows) {
    const auto* title = r.field("title");
    if (const auto* text = title ? std::get_if<std::string>(&title->value) : nullptr) titles.insert(*text);
  }
  EXPECT_TRUE(titles.count("Title 2000"));
  EXPECT_TRUE(titles.count("Title 1998")) << "its packet is deflated";
  EXPECT_TRUE(titles.count("Title 1940") && !titles.count("Again 1940")) << "the image's first row counts";
  EXPECT_FALSE(titles.count("Title 1780")) << "its packet is no XMP";
  EXPECT_FALSE(titles.count("Title 1743")) << "its deflated packet is damaged";
}

// A stop asked while a part is taken ends the reading after that part, wherever the reading
// stands (the rows of the part after next are stepped while a part is built): the reading says
// it was stopped, hands over no part after, and a reading after it gives every master.
TEST(StreamedListing, AStopAskedWhileAPartIsTakenEndsTheReadingAfterIt) {
  tests::TemporaryFolder folder;
  const auto path = testing::buildManyPartsLightroomCatalog(folder.path(), 1000);
  struct Stop final : core::HasCancellation {
    std::atomic<std::size_t> at{0}, taken{0};
    bool isCancelled() const override { return at != 0 && taken >= at; }
  };
  for (const std::size_t at : {1u, 2u, 3u, 8u}) {
    const auto reader = LightroomCatalogHelper::make(path, {});
    reader->load(CatalogLoadingHint::standard);
    Stop stop;
    stop.at = at;
    std::size_t masters = 0;
    EXPECT_FALSE(forEachMasterChunk(*reader, &stop, 100, [&](MasterChunk& chunk) {
      ++stop.taken;
      masters += chunk.masters.size();
    })) << at;
    EXPECT_EQ(stop.taken.load(), at);
    EXPECT_EQ(masters, at * 100);
    stop.at = 0;
    masters = 0;
    EXPECT_TRUE(forEachMasterChunk(*reader, &stop, 100, [&](MasterChunk& chunk) { masters += chunk.masters.size(); }));
    EXPECT_EQ(masters, 1000u) << at;
  }
}

// The paths alone are the masters' own paths and resolutions, mapped or offline, and the root
// folders they are found under are the same whether the masters were read before or not.
TEST_F(CatalogListingTest, MasterFilePathsAreThoseOfTheMasters) {
  fs::create_directories(folder.path() / "Disk2" / "More");
  catalogVolumeService().addVolumeMapping("Fixture Disk 2", (folder.path() / "Disk2").string());
  const auto pathsFirst = openCatalog(path);
  auto* light = capability<HasMasterFilePaths>(pathsFirst);
  ASSERT_TRUE(light);
  std::multiset<std::pair<std::string, std::string>> paths, roots;
  for (const auto& file : light->masterFilePaths(nullptr)) {
    paths.emplace(file.path.value_or("-"), file.resolution.value_or("-"));
    const auto root = light->masterRootFolder(file.path.value_or(""));
    roots.emplace(file.path.value_or("-"), root ? root->path : "-");
  }
  const auto mastersFirst = openCatalog(path);
  auto* full = capability<HasMasters>(mastersFirst);
  std::multiset<std::pair<std::string, std::string>> expected, expectedRoots;
  for (const auto& master : full->masters(nullptr)) {
    expected.emplace(master->masterPath().value_or("-"), master->pathResolution().value_or("-"));
    const auto root = full->masterRootFolder(master->masterPath().value_or(""));
    expectedRoots.emplace(master->masterPath().value_or("-"), root ? root->path : "-");
  }
  catalogVolumeService().setVolumeMap({});
  EXPECT_EQ(paths, expected);
  EXPECT_EQ(roots, expectedRoots);
  EXPECT_TRUE(std::any_of(paths.begin(), paths.end(), [](const auto& p) { return p.second == "volume-map"; }));
  EXPECT_TRUE(std::any_of(paths.begin(), paths.end(), [](const auto& p) { return p.second == "offline"; }));
  // Once the masters are read, the paths are theirs.
  std::multiset<std::pair<std::string, std::string>> again;
  for (const auto& file : capability<HasMasterFilePaths>(mastersFirst)->masterFilePaths(nullptr))
    again.emplace(file.path.value_or("-"), file.resolution.value_or("-"));
  EXPECT_EQ(again, expected);
}

// Files of one folder are located from the folder, except where their names or a map make each
// its own: names that are no plain component, a map naming one file, a second root inside the first.
// Whatever the maps, the paths are the masters' own (a file the disk spells in another case too), a
// file row that cannot be decoded left out as its master is, and a uuid given twice kept once.
TEST(MasterFilePaths, FilesOfOneFolderAreWhereTheirMastersAre) {
  tests::TemporaryFolder folder;
  const auto pictures = folder.path() / "Pictures";
  fs::create_directories(pictures / "2020" / "a");
  std::ofstream(pictures / "2020" / "QUAY.jpg") << "jpeg";
  fs::create_directories(folder.path() / "Elsewhere");
  const auto catalog = folder.file("Odd.lrcat");
  {
    tests::LightroomFixture f(catalog);
    const auto windows = f.addRootFolder("C:/Users/anna/Pictures/", "Pictures", std::string("../Nowhere/"));
    const auto year = f.addFolder(windows, "2020/");
    for (const auto* name : {"Harbour", "Gone", "..", "a/b", "", ".", "back\\slash", "Quay"})
      f.addMaster(std::string("M-") + name, year, name);
    f.addMaster("M-UP", f.addFolder(windows, "../escape/"), "x");
    const auto nested = f.addRootFolder("C:/Users/anna/Pictures/2020/", "2020");
    f.addMaster("M-NESTED", f.addFolder(nested, ""), "Nested");
    // A file row whose folder is no number: its master cannot be read.
    const auto bad = f.addMaster("M-BAD", year, "Bad");
    f.db().execute(
        "UPDATE AgLibraryFile SET folder = 'abc' WHERE id_local = (SELECT rootFile FROM Adobe_images "
        "WHERE id_local = ?)",
        {bad});
    f.close();
  }
  struct Maps {
    const char* name;
    std::vector<std::pair<std::string, std::string>> paths;
  };
  const std::vector<Maps> cases{
      {"none", {}},
      {"the root", {{"C:/Users/anna/Pictures", pictures.string()}}},
      {"the folder", {{"c:/users/anna/Pictures/2020/", (pictures / "2020" / "a").string()}}},
      {"one file",
       {{"C:/Users/anna/Pictures", pictures.string()},
        {"C:/Users/anna/Pictures/2020/Quay.jpg", (folder.path() / "Elsewhere" / "Quay.jpg").string()}}},
      {"one file renamed",
       {{"C:/Users/anna/Pictures", pictures.string()},
        {"C:/Users/anna/Pictures/2020/Quay.jpg", (folder.path() / "Elsewhere" / "Pier.jpg").string()}}},
  };
  // Where the catalog recorded each file does not depend on where it is found.
  std::optional<std::multiset<std::string>> recordedUnmapped;
  for (const auto& maps : cases) {
    auto service = std::make_shared<platform::VolumeService>();
    for (const auto& [from, to] : maps.paths) ASSERT_TRUE(service->addPathMapping(from, to));
    setCatalogVolumeService(service);
    const auto light = openCatalog(catalog);
    std::multiset<std::pair<std::string, std::string>> paths, expected;
    for (const auto& file : capability<HasMasterFilePaths>(light)->masterFilePaths(nullptr))
      paths.emplace(file.path.value_or("-"), file.resolution.value_or("-"));
    std::multiset<std::string> recorded;
    for (const auto& master : capability<HasMasters>(openCatalog(catalog))->masters(nullptr)) {
      expected.emplace(master->masterPath().value_or("-"), master->pathResolution().value_or("-"));
      recorded.insert(master->recordedMasterPath().value_or("-"));
    }
    setCatalogVolumeService(nullptr);
    EXPECT_EQ(paths, expected) << maps.name;
    if (!recordedUnmapped) recordedUnmapped = recorded;
    EXPECT_EQ(recorded, *recordedUnmapped) << maps.name;
    EXPECT_EQ(recorded.count("C:/Users/anna/Pictures/2020/Quay.jpg"), 1u) << maps.name;
    EXPECT_EQ(paths.size(), 10u) << maps.name;
  }
}

// The comparison finds a changed value and a lost keyword, names both, and nothing else.
TEST_F(CatalogListingTest, ListingDifferencesNameEachChangedField) {
  const auto changed = (folder.path() / "Changed.lrcat").string();
  fs::copy_file(path, changed);
  {
    core::db::Database db(changed);
    db.execute("UPDATE Adobe_images SET rating = 5 WHERE id_global = 'M-JPG'");
    db.execute(
        "DELETE FROM AgLibraryKeywordImage WHERE image = (SELECT id_local FROM Adobe_images WHERE id_global = "
        "'V-2')");
  }
  const auto differences =
      testing::listingDifferences(catalogListing(openCatalog(path)), catalogListing(openCatalog(changed)));
  std::vector<std::string> texts;
  for (const auto& difference : differences) texts.push_back(difference.text());
  const auto jpg = "/Volumes/Fixture Disk/Photos/2019/Trip/IMG_0001.jpg";
  // Lisbon stays referenced: the master still carries it.
  EXPECT_EQ(texts, (std::vector<std::string>{
                       std::string("versions ") + jpg + "|copy:Cropped keywords: [Places|Lisbon] -> []",
                       std::string("versions ") + jpg + "|master rating: 3 -> 5",
                   }));
  const auto left = testing::unexpectedDifferences(differences, {{"versions", "rating", "a new rating"}});
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left.front().field, "keywords");
}

// A row's numbers are printed member by member as the JSON library prints them: a row that
// repeats a name is printed through the library's own object, and the two must agree.
TEST(ListingJSONSink, NumbersPrintAsTheLibraryPrintsThem) {
  std::ostringstream out;
  const auto sink = jsonListingSink(out, {});
  for (const double number : {0.0, -0.0, 1.0, -1.0, 0.1, 100.0, 1e-5, 1.5e-7, 2.5e21, 1e300, -3.25e-300, 5e-324,
                              1.7976931348623157e308, 0.30000000000000004, 123456789012345678.0, 1.0 / 3.0,
                              std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    ListingRow plain;
    plain.fields = {{"value", number, {}}, {"other", std::int64_t{3}, {}}};
    ListingRow repeated = plain;
    repeated.fields.push_back({"value", number, {}});
    EXPECT_EQ(sink->rowText(plain), sink->rowText(repeated)) << number;
  }
}

}  // namespace
}  // namespace tremoline::kit
