// Styles made from Lightroom presets: the exact file, where it goes, and that an existing style is
// found again and never replaced.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "core/db/database.h"
#include "core/util/path_string_helpers.h"
#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/captureone/captureone_catalog_helper.h"
#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/captureone/creator/captureone_catalog_template.h"
#include "kit/captureone/creator/captureone_style_creator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "support/file_size_limit.h"
#include "support/kit/captureone/captureone_catalog_invariants.h"
#include "support/kit/lightroom/lightroom_preset_catalog.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

const char* kPreset =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
    "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
    "<rdf:Description rdf:about=\"\" xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\""
    " crs:Version=\"14.0\" crs:Blacks2012=\"-12\" crs:Clarity2012=\"+10\" crs:Saturation=\"-5\""
    " crs:Dehaze=\"10\"/>\n"
    "</rdf:RDF>\n</x:xmpmeta>\n";

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

PresetDefinition writePreset(const fs::path& folder, const std::string& name, const std::string& collection) {
  fs::create_directories(folder);
  const auto path = folder / (name + ".xmp");
  std::ofstream(path) << kPreset;
  return PresetDefinition{"P-1", name, collection, path.string(), std::nullopt};
}

TEST(CaptureOneStyles, APresetGivesItsStyleFileBelowTheMigratedFolder) {
  tests::TemporaryFolder folder;
  const auto preset = writePreset(folder.path() / "presets", "Soft & \"warm\"", "User Presets");
  const CaptureOneStyleCreator creator((folder.path() / "Styles").string());
  const auto style = creator.makeStyle(preset, "5D1E0000-0000-4000-8000-000000000001");
  style.save();
  const auto file = folder.path() / "Styles" / "Migrated By Tremoline" / "User Presets" / "Soft & \"warm\".costyle";
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(read(file),
            "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
            "<SL Engine=\"900\">\n"
            "\t<E K=\"BlackRecovery\" V=\"-12.00000\" />\n"
            "\t<E K=\"Clarity\" V=\"10.00000\" />\n"
            "\t<E K=\"ClarityMethod\" V=\"2\" />\n"
            "\t<E K=\"ClarityStructure\" V=\"6.666667\" />\n"
            "\t<E K=\"ColorBalance\" V=\"1;1;1\" />\n"
            "\t<E K=\"DehazeAmount\" V=\"20.00000\" />\n"
            "\t<E K=\"DehazeColor\" V=\"0.211999446153641;0.391483038663864;0.239516332745552\" />\n"
            "\t<E K=\"GradationCurve\" V=\"0.000,0.000;1.000,1.000\" />\n"
            "\t<E K=\"GradationCurveBlue\" V=\"0.000,0.000;1.000,1.000\" />\n"
            "\t<E K=\"GradationCurveGreen\" V=\"0.000,0.000;1.000,1.000\" />\n"
            "\t<E K=\"GradationCurveRed\" V=\"0.000,0.000;1.000,1.000\" />\n"
            "\t<E K=\"GradationCurveY\" V=\"0.000,0.000;1.000,1.000\" />\n"
            "\t<E K=\"Name\" V=\"Soft &amp; &quot;warm&quot;\" />\n"
            "\t<E K=\"Saturation\" V=\"-5.00000\" />\n"

            "\t<E K=\"StyleSource\" V=\"Styles\" />\n"
            "\t<E K=\"UUID\" V=\"5D1E0000-0000-4000-8000-000000000001\" />\n"
            "</SL>");
  // A second run finds the style's identity and never writes over it.
  EXPECT_EQ(creator.existingStyleUUID(preset.name, preset.collection), "5D1E0000-0000-4000-8000-000000000001");
  EXPECT_FALSE(creator.existingStyleUUID(preset.name, "Other"));
  const auto again = creator.makeStyle(preset, "5D1E0000-0000-4000-8000-000000000002");
  EXPECT_THROW(again.save(), CaptureOneStyleCreatorError);
  EXPECT_NE(read(file).find("000000000001"), std::string::npos);
}

// A preset's colour ranges become the style's corrections, in the layers' form.
TEST(CaptureOneStyles, APresetsColourRangesBecomeTheStylesCorrections) {
  tests::TemporaryFolder folder;
  const auto path = folder.path() / "hues.xmp";
  std::string preset = kPreset;
  preset.replace(preset.find(" crs:Dehaze"), 0,
                 " crs:HueAdjustmentRed=\"0\" crs:HueAdjustmentMagenta=\"-5\" crs:SaturationAdjustmentRed=\"+25\"");
  std::ofstream(path) << preset;
  const CaptureOneStyleCreator creator((folder.path() / "Styles").string());
  const auto style = creator.makeStyle(PresetDefinition{"P-3", "hues", "c", path.string(), std::nullopt}, "U");
  const auto key = style.text.find("<E K=\"ColorCorrections\" V=\"");
  ASSERT_NE(key, std::string::npos) << style.text;
  const auto start = key + std::string("<E K=\"ColorCorrections\" V=\"").size();
  const auto text = style.text.substr(start, style.text.find('"', start) - start);
  EXPECT_EQ(text.substr(0, 40), "1,1,1,-13.663186958094427,0.0,0.0,255,0,");
  EXPECT_NE(text.find("1,1,1,0.0,20.0,0.0,255,0,58.6557846069336"), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.rfind(';') + 1), "0,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
  // Without colour ranges the style has none.
  const auto plain = creator.makeStyle(writePreset(folder.path() / "presets", "plain", "c"), "V");
  EXPECT_EQ(plain.text.find("ColorCorrections"), std::string::npos);
}

TEST(CaptureOneStyles, NamesFromTheCatalogStayInsideTheStylesFolder) {
  tests::TemporaryFolder folder;
  const auto styles = folder.path() / "Styles";
  const auto preset = writePreset(folder.path() / "presets", "plain", "../../outside");
  const CaptureOneStyleCreator creator(styles.string());
  auto style = creator.makeStyle(preset, "U");
  style.name = "../escape";
  style.save();
  const auto written = fs::weakly_canonical(style.filePath());
  EXPECT_EQ(written.string().rfind(fs::weakly_canonical(styles).string(), 0), 0u) << written;
  EXPECT_FALSE(fs::exists(folder.path() / "outside"));
  // A preset without a file, or with a file that is gone, makes no style.
  PresetDefinition missing{"P-2", "gone", "c", (folder.path() / "none.xmp").string(), std::nullopt};
  EXPECT_THROW(creator.makeStyle(missing, "U"), CaptureOneStyleCreatorError);
  missing.url.reset();
  EXPECT_THROW(creator.makeStyle(missing, "U"), CaptureOneStyleCreatorError);
  EXPECT_EQ(presetStyleKey("A", "Vivid"), "PresetDefinitionUUID|A|Vivid|");
  EXPECT_NE(presetStyleKey("A", "Vivid"), presetStyleKey("B", "Vivid"));
}

// A preset name near the longest a file system takes still names a style file: the name gives up
// whole characters for the extension, and the style is found again under it.
TEST(CaptureOneStyles, ALongPresetNameStillGivesAStyleFile) {
  tests::TemporaryFolder folder;
  const CaptureOneStyleCreator creator((folder.path() / "Styles").string());
  std::string longName;
  for (int i = 0; i < 84; ++i) longName += "\xE5\x86\x99";  // 252 bytes of one CJK letter
  for (const std::string& name : {longName, std::string(250, 'a'), longName + "ab"}) {
    SCOPED_TRACE(name.size());
    auto preset = writePreset(folder.path() / "presets", "p", "c" + std::to_string(name.size()));
    preset.name = name;
    const auto style = creator.makeStyle(preset, "U-" + std::to_string(name.size()));
    const auto file = style.filePath().filename().string();
    EXPECT_LE(file.size(), 255u);
    EXPECT_EQ(file.substr(file.size() - 8), ".costyle");
    const std::string stem = file.substr(0, file.size() - 8);
    EXPECT_EQ(name.rfind(stem, 0), 0u);
    EXPECT_NE(static_cast<unsigned char>(name[stem.size()]) & 0xC0, 0x80u) << "cut inside a letter";
    ASSERT_NO_THROW(style.save());
    EXPECT_EQ(creator.existingStyleUUID(name, preset.collection), "U-" + std::to_string(name.size()));
  }
}

// A style is kept once there, so one cut short by a full disk or a killed run would stay broken for
// good: nothing is under the style's name until it is whole, and the next run writes it.
TEST(CaptureOneStyles, AStyleCutShortLeavesNothingUnderItsName) {
  for (const auto stop : {tests::WriteStop::failed, tests::WriteStop::killed}) {
    SCOPED_TRACE(stop == tests::WriteStop::failed ? "the write fails" : "the run is killed");
    tests::TemporaryFolder folder;
    const auto preset = writePreset(folder.path() / "presets", "Vivid", "User Presets");
    const CaptureOneStyleCreator creator((folder.path() / "Styles").string());
    const auto style = creator.makeStyle(preset, "5D1E0000-0000-4000-8000-000000000003");
    ASSERT_GT(style.text.size(), 200u);
    fs::create_directories(style.filePath().parent_path());
    const int status = tests::writeWithFileSizeLimit(200, stop, [&] { style.save(); });
    ASSERT_TRUE(tests::stoppedAs(status, stop)) << status;
    EXPECT_FALSE(fs::exists(fs::symlink_status(style.filePath())));
    EXPECT_FALSE(creator.existingStyleUUID(preset.name, preset.collection));
    style.save();
    EXPECT_EQ(read(style.filePath()), style.text);
    for (const auto& entry : fs::directory_iterator(style.filePath().parent_path())) {
      if (entry.path() != style.filePath()) {
        EXPECT_EQ(entry.path().filename().string().front(), '.') << entry.path();
      }
    }
  }
}

// Converted and applied, a preset is a style layer of each variant developed with it, and the
// written catalog's entity maxima reach those layers as well (no template row is of their kind).
TEST(CaptureOneStyles, AVersionDevelopedWithAPresetGetsItsStyleAsALayer) {
  tests::TemporaryFolder folder;
  const auto source = testing::buildPresetLightroomCatalog(folder.path() / "source");
  for (const auto version :
       {CaptureOneLibraryVersion::v20, CaptureOneLibraryVersion::v21, CaptureOneLibraryVersion::v23}) {
    const std::string generation(name(version));
    SCOPED_TRACE(generation);
    auto reader = LightroomCatalogHelper::make(source.catalog,
                                               CatalogHelperConfiguration{CatalogHelperConfigurationOption(
                                                   CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)});
    CaptureOneCatalogCreatorOptions options("Converted", version, (folder.path() / generation).string());
    options._presetConversionType = PresetsConversionType::ConvertAndApply;
    options.lightroomPresetsFolder = source.presets;
    const auto outcome = convertIntoCaptureOne(reader, options);
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.result && outcome.catalogPath);
    EXPECT_EQ(outcome.result->issueCounts(CatalogCreatorIssueCategory::taskError).second, 0u)
        << outcome.result->csvData().value_or("");

    const auto empty = folder.path() / (generation + "-empty.cocatalogdb");
    CaptureOneCatalogTemplate::build(*CaptureOneCatalogTemplate::files(version), empty);
    EXPECT_EQ(tremoline::testing::captureOneInvariantViolations(*outcome.catalogPath, empty),
              std::vector<std::string>{});

    const auto styles = fs::path(options.resolvedStylesFolder()) / "Migrated By Tremoline" / "Color";
    EXPECT_TRUE(fs::exists(styles / "Vivid.costyle"));
    const CaptureOneStyleCreator creator(options.resolvedStylesFolder());
    const auto uuid = creator.existingStyleUUID("Vivid", "Color");
    ASSERT_TRUE(uuid);
    core::db::Database db(*outcome.catalogPath);
    // The master and its copy, each its own layer of the one style; the photo of a preset that is
    // not installed and the one without a preset have none.
    const std::string styled =
        "SELECT count(DISTINCT l.ZVARIANT) FROM ZVARIANTLAYER l JOIN ZVARIANT v ON v.Z_PK = l.ZVARIANT "
        "JOIN ZIMAGE i ON i.Z_PK = v.ZIMAGE WHERE l.Z_ENT = 19 AND i.ZDISPLAYNAME LIKE ?";
    EXPECT_EQ(db.fetchValue<std::int64_t>(styled, {std::string("\xE4\xBA\xAC\xE9\x83\xBD%")}), 2);
    EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZVARIANTLAYER WHERE Z_ENT = 19"), 2);
    EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZVARIANTLAYER WHERE Z_ENT = 19 AND ZNAME = 'Vivid' "
                                          "AND ZSTYLESOURCE = 'Styles' AND ZSTYLEUUID = ?",
                                          {*uuid}),
              2);
    // Read back, the two styled versions were developed with the preset, and only they.
    auto written = CaptureOneCatalogHelper::make(fs::path(*outcome.catalogPath).parent_path().string(), {});
    ASSERT_TRUE(written && written->load(CatalogLoadingHint::standard));
    std::vector<std::string> presets;
    for (const auto& read : written->versions(nullptr)) {
      const auto stack = read->adjustments();
      const auto develop = stack ? stack->developAdjustment() : std::nullopt;
      if (develop && develop->presetName) presets.push_back(*develop->presetName);
    }
    EXPECT_EQ(presets, (std::vector<std::string>{"Vivid", "Vivid"}));
  }
}

// Presets whose names make one file name (a slash made safe, letter case or composition a Mac's
// disk folds, a name cut to the longest a file takes) are styles each of its own: no style takes another's file, and
// each photo's layer names the style of its own preset.
TEST(CaptureOneStyles, PresetsWhoseNamesMakeOneFileNameKeepAStyleEach) {
  tests::TemporaryFolder folder;
  const std::vector<std::string> names = {"B/W",
                                          "B_W",
                                          "Vivid",
                                          "vivid",
                                          "Caf\xC3\xA9",
                                          "Cafe\xCC\x81",
                                          std::string(250, 'a') + "x",
                                          std::string(250, 'a') + "y"};
  const auto source = testing::buildNamedPresetsLightroomCatalog(folder.path() / "source", names);
  auto reader = LightroomCatalogHelper::make(source.catalog,
                                             CatalogHelperConfiguration{CatalogHelperConfigurationOption(
                                                 CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)});
  CaptureOneCatalogCreatorOptions options("Converted", CaptureOneLibraryVersion::v23, (folder.path() / "out").string());
  options._presetConversionType = PresetsConversionType::ConvertAndApply;
  options.lightroomPresetsFolder = source.presets;
  const auto outcome = convertIntoCaptureOne(reader, options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result && outcome.catalogPath);
  EXPECT_EQ(outcome.result->issueCounts(CatalogCreatorIssueCategory::taskError).second, 0u)
      << outcome.result->csvData().value_or("");

  // Each style file by its UUID, with the name it holds; no two file names one on a Mac's disk.
  std::map<std::string, std::string> nameByUuid;
  std::set<std::string> keys;
  const auto styles = fs::path(options.resolvedStylesFolder()) / "Migrated By Tremoline" / "Color";
  for (const auto& entry : fs::directory_iterator(styles)) {
    const auto text = read(entry.path());
    const auto value = [&](const std::string& key) {
      const auto at = text.find("<E K=\"" + key + "\" V=\"") + key.size() + 11;
      return text.substr(at, text.find('"', at) - at);
    };
    nameByUuid[value("UUID")] = value("Name");
    EXPECT_TRUE(keys.insert(core::fileSystemNameKey(entry.path().filename().string())).second) << entry.path();
  }
  EXPECT_EQ(nameByUuid.size(), names.size());
  core::db::Database db(*outcome.catalogPath);
  for (std::size_t n = 0; n < names.size(); ++n) {
    SCOPED_TRACE(names[n]);
    const std::string photo = "IMG_" + std::to_string(n + 1) + "%";
    const auto layer =
        "SELECT l.ZSTYLEUUID FROM ZVARIANTLAYER l JOIN ZVARIANT v ON v.Z_PK = l.ZVARIANT "
        "JOIN ZIMAGE i ON i.Z_PK = v.ZIMAGE WHERE l.Z_ENT = 19 AND i.ZDISPLAYNAME LIKE ?";
    const auto uuid = db.fetchValue<std::string>(layer, {photo}).value_or("");
    EXPECT_EQ(nameByUuid[uuid], names[n]);
    // Asked again, as a later run asks, each name finds its own style.
    const CaptureOneStyleCreator creator(options.resolvedStylesFolder());
    EXPECT_EQ(creator.existingStyleUUID(names[n], "Color"), uuid);
  }
}

// Preset groups whose names make one folder name ("B/W" made safe, letter case a Mac's disk folds, a
// composed and a decomposed "Café", "Mono" and "Mono." on a PC) keep a folder of styles each, and a
// later run finds each style in its group's folder again.
TEST(CaptureOneStyles, PresetGroupsWhoseNamesMakeOneFolderKeepAFolderEach) {
  tests::TemporaryFolder folder;
  const std::vector<std::string> names = {"One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight"};
  const std::vector<std::string> groups = {"B/W",         "B_W",          "Film", "film",
                                           "Caf\xC3\xA9", "Cafe\xCC\x81", "Mono", "Mono."};
  const auto source = testing::buildNamedPresetsLightroomCatalog(folder.path() / "source", names, groups);
  std::map<std::string, std::string> firstUuids;
  for (const char* run : {"first", "second"}) {
    SCOPED_TRACE(run);
    auto reader = LightroomCatalogHelper::make(source.catalog,
                                               CatalogHelperConfiguration{CatalogHelperConfigurationOption(
                                                   CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)});
    CaptureOneCatalogCreatorOptions options("Converted", CaptureOneLibraryVersion::v23, (folder.path() / run).string());
    options._presetConversionType = PresetsConversionType::ConvertAndApply;
    options.lightroomPresetsFolder = source.presets;
    options.stylesFolder = (folder.path() / "Styles").string();
    const auto outcome = convertIntoCaptureOne(reader, options);
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.result && outcome.catalogPath);
    EXPECT_EQ(outcome.result->issueCounts(CatalogCreatorIssueCategory::taskError).second, 0u)
        << outcome.result->csvData().value_or("");

    // Each group's folder, as a Mac's or a PC's disk compares names, holds the style of its preset only.
    std::map<std::string, std::vector<std::string>> stylesByFolder;
    std::map<std::string, std::string> uuidByName;
    const auto migrated = folder.path() / "Styles" / "Migrated By Tremoline";
    for (const auto& entry : fs::recursive_directory_iterator(migrated)) {
      if (!entry.is_regular_file()) continue;
      const auto text = read(entry.path());
      const auto value = [&](const std::string& key) {
        const auto at = text.find("<E K=\"" + key + "\" V=\"") + key.size() + 11;
        return text.substr(at, text.find('"', at) - at);
      };
      std::string group = entry.path().parent_path().filename().string();
      while (!group.empty() && (group.back() == '.' || group.back() == ' ')) group.pop_back();
      stylesByFolder[core::fileSystemNameKey(group)].push_back(value("Name"));
      uuidByName[value("Name")] = value("UUID");
    }
    EXPECT_EQ(stylesByFolder.size(), groups.size()) << ::testing::PrintToString(stylesByFolder);
    for (const auto& [group, styles] : stylesByFolder) EXPECT_EQ(styles.size(), 1u) << group;
    // Each photo's layer names its own preset's style, the same style in both runs.
    core::db::Database db(*outcome.catalogPath);
    for (std::size_t n = 0; n < names.size(); ++n) {
      const auto layer =
          "SELECT l.ZSTYLEUUID FROM ZVARIANTLAYER l JOIN ZVARIANT v ON v.Z_PK = l.ZVARIANT "
          "JOIN ZIMAGE i ON i.Z_PK = v.ZIMAGE WHERE l.Z_ENT = 19 AND i.ZDISPLAYNAME LIKE ?";
      const auto uuid = db.fetchValue<std::string>(layer, {"IMG_" + std::to_string(n + 1) + "%"}).value_or("");
      EXPECT_EQ(uuid, uuidByName[names[n]]) << names[n];
      if (firstUuids.size() < names.size())
        firstUuids[names[n]] = uuid;
      else
        EXPECT_EQ(uuid, firstUuids[names[n]]) << names[n];
    }
  }
}

}  // namespace
}  // namespace tremoline::kit
