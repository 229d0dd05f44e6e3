/*
 * Builds catalogs of developed photos together with the preset files their settings refer to.
 * Photos and presets meet only through the name and UUID that the develop text repeats from the
 * preset file, so the two have to stay equal. Each builder closes its catalog before it returns
 * the catalog path and the presets folder.
 */
#include "support/kit/lightroom/lightroom_preset_catalog.h"

#include "support/image_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/kit/lightroom/lightroom_presets_fixture.h"

namespace tremoline::kit::testing {

namespace fs = std::filesystem;

namespace {

// The preset is a table nested in the develop settings, after an ordinary setting. Name and uuid
// go in unescaped, so neither may hold a quote or a backslash.
std::string developedWith(const std::string& preset, const std::string& uuid) {
  return tests::LightroomFixture::developText("Exposure2012 = 0.35,\nPreset = { Amount = 1,\nName = \"" + preset +
                                              "\",\nParameters = { Vibrance = 10 },\nUUID = \"" + uuid + "\" }");
}

}  // namespace

LightroomPresetCatalog buildPresetLightroomCatalog(const fs::path& folder) {
  const std::string kyoto = "\xE4\xBA\xAC\xE9\x83\xBD";
  // The accent is two bytes after a plain e, so the decomposed form goes into both the file name
  // and the catalog row, whatever the encoding of the source.
  const std::string cafe = "Cafe\xCC\x81";
  const auto year = folder / "Pictures" / "2024";
  for (const auto& name : {kyoto, cafe, std::string("IMG_0003")})
    tremoline::testing::writeBytes(year / (name + ".jpg"),
                                   tremoline::testing::datedJpeg(std::nullopt, std::nullopt, 24, 16));

  const auto settings = tests::lightroomSettingsFolder(folder / "Applications") / "Develop Presets";
  // The default fields carry the name Vivid and the UUID repeated for P1 and its copy below; no
  // file is written for Gone.
  tests::writeLightroomPreset(settings / "Color" / "Vivid.xmp", {});

  const fs::path catalog = folder / "Presets.lrcat";
  tests::LightroomFixture f(catalog.string());
  const auto root = f.addRootFolder("C:/Users/mei/Pictures/", "Pictures", std::string("Pictures/"));
  const auto inYear = f.addFolder(root, "2024/");

  tests::LightroomImageRow temple;
  temple.uuid = "P1";
  temple.rootFile = f.addFile(inYear, kyoto, "jpg");
  temple.captureTime = std::string("2024-04-03T10:12:00+09:00");
  const auto p1 = f.addImage(temple);
  f.addDevelopSettings(p1, developedWith("Vivid", "1B8E0A47-5A8C-4F1E-9C3D-2A6B7C8D9E0F"));
  // Copying the master's row keeps its file and capture time; the master must be added first,
  // since its id goes into masterImage.
  tests::LightroomImageRow warm = temple;
  warm.uuid = "P1-WARM";
  warm.masterImage = p1;
  warm.copyName = "Warm";
  f.addDevelopSettings(f.addImage(warm), developedWith("Vivid", "1B8E0A47-5A8C-4F1E-9C3D-2A6B7C8D9E0F"));

  tests::LightroomImageRow harbour;
  harbour.uuid = "P2";
  harbour.rootFile = f.addFile(inYear, cafe, "jpg");
  harbour.captureTime = std::string("2019-06-22T14:05:31");
  f.addDevelopSettings(f.addImage(harbour), developedWith("Gone", "0C0C0C0C-0000-4000-8000-00000000000D"));

  tests::LightroomImageRow plain;
  plain.uuid = "P3";
  plain.rootFile = f.addFile(inYear, "IMG_0003", "jpg");
  f.addImage(plain);
  f.close();
  return {catalog.string(), settings.string()};
}

LightroomPresetCatalog buildNamedPresetsLightroomCatalog(const fs::path& folder,
                                                         const std::vector<std::string>& presets,
                                                         const std::vector<std::string>& groups) {
  const auto settings = tests::lightroomSettingsFolder(folder / "Applications") / "Develop Presets";
  // The catalog is opened before the loop writes its files, so its folder has to exist by now,
  // even for an empty list of presets.
  fs::create_directories(folder);
  const fs::path catalog = folder / "Named.lrcat";
  tests::LightroomFixture f(catalog.string());
  const auto root = f.addRootFolder("/Users/mei/Pictures/", "Pictures", std::string("Pictures/"));
  const auto inYear = f.addFolder(root, "2024/");
  for (std::size_t n = 0; n < presets.size(); ++n) {
    const std::string number = std::to_string(n + 1);
    // The number ends the UUID, so the length is right for up to nine presets.
    const std::string uuid = "5E7E0000-0000-4000-8000-00000000000" + number;
    tests::LightroomPresetFields fields;
    fields.name = presets[n];
    fields.uuid = uuid;
    // A list shorter than the presets leaves the rest in the default group Color, though each
    // still gets its numbered folder: with two presets and one group the second goes to 2/2.xmp.
    if (n < groups.size()) fields.cluster = fields.group = groups[n];
    tests::writeLightroomPreset(settings / (groups.empty() ? std::string("Color") : number) / (number + ".xmp"),
                                fields);
    tremoline::testing::writeBytes(folder / "Pictures" / "2024" / ("IMG_" + number + ".jpg"),
                                   tremoline::testing::datedJpeg(std::nullopt, std::nullopt, 24, 16));
    tests::LightroomImageRow photo;
    photo.uuid = "P" + number;
    photo.rootFile = f.addFile(inYear, "IMG_" + number, "jpg");
    f.addDevelopSettings(f.addImage(photo), developedWith(presets[n], uuid));
  }
  f.close();
  return {catalog.string(), settings.string()};
}

}  // namespace tremoline::kit::testing
