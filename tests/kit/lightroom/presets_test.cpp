/*
 * Loads develop presets from a made-up settings folder through a catalog reader and checks which
 * files are accepted, which are skipped and what is logged. Each test starts from an empty catalog
 * and writes its own preset files before calling loadPresets. Accepted presets collect in the
 * reader under their names, so later loads and files with equal names meet the entries already
 * there.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/lightroom/presets/lightroom_presets.h"
#include "support/kit/kit_log_lines.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/kit/lightroom/lightroom_presets_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using tests::LightroomPresetFields;

class LightroomPresetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The inner block on the next line destroys the fixture, and with it its hold on the catalog,
    // before the reader is made for the same path.
    const auto catalogPath = folder.file("Presets.lrcat");
    { tests::LightroomFixture f(catalogPath); }
    reader = LightroomCatalogHelper::make(catalogPath, {});
    settings = tests::lightroomSettingsFolder(folder.path() / "Applications");
  }

  tests::TemporaryFolder folder;
  std::shared_ptr<LightroomCatalogHelper> reader;
  fs::path settings;
};

TEST_F(LightroomPresetsTest, ValidPresetsAreReadAndEveryInvalidCaseIsSkipped) {
  const auto develop = settings / "Develop Presets";
  tests::writeLightroomPreset(develop / "Color" / "Vivid.xmp", {});
  // This preset marks the border of what is valid: a missing type and an empty cluster are
  // accepted, while an empty type and a missing cluster are among the invalid cases below.
  LightroomPresetFields untyped;
  untyped.name = "Untyped";
  untyped.presetType.reset();
  untyped.cluster = "";
  tests::writeLightroomPreset(develop / "Untyped.xmp", untyped);

  struct Invalid {
    const char* file;
    LightroomPresetFields fields;
  };
  std::vector<Invalid> invalid;
  // Starts from the default fields, which are valid, and applies one change, so a skipped file can
  // be put down to that change alone. The shared name "Invalid" would show up in the preset ids if
  // one of them got through.
  const auto with = [](auto change) {
    LightroomPresetFields fields;
    fields.name = "Invalid";
    change(fields);
    return fields;
  };
  invalid.push_back({"EmptyType.xmp", with([](auto& s) { s.presetType = ""; })});
  invalid.push_back({"NoCluster.xmp", with([](auto& s) { s.cluster.reset(); })});
  invalid.push_back({"NoGroup.xmp", with([](auto& s) { s.group.reset(); })});
  invalid.push_back({"NoUUID.xmp", with([](auto& s) { s.uuid.reset(); })});
  invalid.push_back({"NoName.xmp", with([](auto& s) { s.name.reset(); })});
  for (const auto& c : invalid) tests::writeLightroomPreset(develop / "Invalid" / c.file, c.fields);
  // Upper-case extension, hidden folder, package content: not read.
  tests::writeLightroomPreset(develop / "Loud.XMP", with([](auto& s) { s.name = "Loud"; }));
  tests::writeLightroomPreset(develop / ".hidden" / "Secret.xmp", with([](auto& s) { s.name = "Secret"; }));
  tests::writeLightroomPreset(develop / "Tools.lrplugin" / "Inside.xmp", with([](auto& s) { s.name = "Inside"; }));
  std::ofstream(develop / "Broken.xmp") << "<x:xmpmeta><rdf:RDF>";

  {
    testing::KitLogLines log;
    reader->loadPresets(settings.string());
    // Malformed XML is an error; a well-formed file that is no preset is skipped with a debug line.
    EXPECT_TRUE(
        log.has(platform::LogLevel::error, {"Failed to parse preset at path " + (develop / "Broken.xmp").string()}))
        << log.all();
    // The debug line names the file without its extension, not the preset's name, which is
    // "Invalid" or unset in these files.
    for (const char* name : {"EmptyType", "NoCluster", "NoGroup", "NoUUID", "NoName"}) {
      EXPECT_TRUE(log.has(platform::LogLevel::debug, {"Skip " + std::string(name) + ": not a valid LR Preset."}))
          << name << "\n"
          << log.all();
    }
  }
  // Comparing the whole set also rules out "Secret", "Inside" and "Invalid", which have no check
  // of their own.
  EXPECT_EQ(reader->presetIds(), (std::set<std::string>{"Untyped", "Vivid"}));
  const auto vivid = reader->preset("Vivid");
  ASSERT_TRUE(vivid);
  EXPECT_EQ(vivid->uuid, "1B8E0A47-5A8C-4F1E-9C3D-2A6B7C8D9E0F");
  EXPECT_EQ(vivid->collection, "Color");
  EXPECT_EQ(vivid->url, (develop / "Color" / "Vivid.xmp").string());
  // Loading records where the preset lies but leaves its data unset.
  EXPECT_FALSE(vivid->data);
  EXPECT_EQ(reader->preset("Untyped")->collection, "");
  EXPECT_FALSE(reader->preset("Loud"));

  // A second load replaces by name and adds nothing.
  reader->loadPresets(settings.string());
  EXPECT_EQ(reader->presetIds().size(), 2u);
}

// Both files keep the default name "Vivid" but differ in uuid and folder, so the name alone
// decides identity. Which of the two remains is left open here.
TEST_F(LightroomPresetsTest, TwoFilesWithOneNameLeaveOneEntry) {
  tests::writeLightroomPreset(settings / "A" / "One.xmp", {});
  LightroomPresetFields other;
  other.uuid = "OTHER";
  tests::writeLightroomPreset(settings / "B" / "Two.xmp", other);
  reader->loadPresets(settings.string());
  EXPECT_EQ(reader->presetIds(), std::set<std::string>{"Vivid"});
}

TEST_F(LightroomPresetsTest, WithoutTheApplicationNothingIsRead) {
  try {
    reader->loadPresets();
    // Reached only if loadPresets returns normally, so a silent return fails the test as well.
    FAIL() << "no error";
  } catch (const LightroomCatalogError& error) {
    EXPECT_EQ(error.errorCase(), LightroomCatalogError::Case::LightroomNotInstalled);
  }
  EXPECT_TRUE(reader->presetIds().empty());
  // A missing settings folder reads nothing and does not fail.
  reader->loadPresets(folder.file("nowhere"));
  EXPECT_TRUE(reader->presetIds().empty());
  // A migration load goes on when the presets cannot be read.
  EXPECT_TRUE(reader->load(CatalogLoadingHint::migration));
}

}  // namespace
}  // namespace tremoline::kit
