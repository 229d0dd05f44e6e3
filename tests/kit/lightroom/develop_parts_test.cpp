/*
 * Checks how develop adjustments are split into shared groups and put back together, and how
 * masters and versions give their preview paths and rarely set values. The first tests build
 * adjustments by hand, pass them through LightroomDevelopParts with or without a
 * LightroomDevelopInterner, then compare pointers to prove sharing and values to prove that
 * nothing was lost. Later ones write a small catalog into a temporary folder with
 * LightroomFixture, close it, load it through LightroomCatalogHelper and look up versions and
 * masters by uuid. The remaining tests set fields directly on definitions that belong to no
 * catalog.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/lightroom/lightroom_image_adjustment_stack.h"
#include "kit/model/dg_control_point.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using Develop = PhotoDevelopmentAdjustment;

// Makes new control points on each call, so two curves from equal lists hold different pointers.
// When interned curves turn out to share a pointer, the interner did it and not this helper.
Curve curveOf(std::initializer_list<std::pair<double, double>> points) {
  Curve curve;
  for (const auto& [x, y] : points) curve.push_back(std::make_shared<DGControlPoint>(x, y));
  return curve;
}

// Every group filled, the ones Lightroom never fills too.
Develop everyGroupFilled() {
  Develop develop(CatalogType::lightroom());
  develop.presetName = "Vivid";
  develop.presetCollection = "Mine";
  develop.presetGroup = "Colour";
  develop.light.exposure = 0.5;
  // Negative zero passes an == against 0.0, so a lost sign would go unseen there; the round trip
  // compares description() as well.
  develop.light.shadows = -0.0;
  develop.color.saturation = 12;
  develop.color.wb.isEnabled = true;
  develop.color.wb.setTemperature(5200);
  develop.color.wb.setTint(-3);
  develop.cameraWB.cameraWB = EXIF::EXIFWhiteBalance::Manual;
  develop.details.isEnabled = true;
  develop.details.sharpening = 40;
  develop.structure.isEnabled = true;
  develop.structure.definition = 3;
  develop.effects.clarity = 10;
  develop.curves.isEnabled = true;
  develop.curves.rgbCurve = curveOf({{0, 0}, {0.5, 0.6}, {1, 1}});
  develop.curves.blueCurve = curveOf({{0, 0.1}, {1, 0.9}});
  develop.bwChannelMixer.isEnabled = true;
  develop.bwChannelMixer.bwColorMix = ColorMix::full(CatalogType::lightroom(), 1, 2, 3, 4, 5, 6, 7, 8);
  develop.hslChannelMixer.isEnabled = true;
  develop.hslChannelMixer.hueColorMix = ColorMix::full(CatalogType::lightroom(), 0, 0, 9, 0, 0, 0, 0, 0);
  develop.hslChannelMixer.smoothness = 0.25;
  Develop::ColorGrading grading;
  grading.isEnabled = true;
  grading.shadows.hue = 200;
  develop.colorGrading = grading;
  // A default value, not an absent one: the round trip has to keep "present but untouched" apart
  // from "not there", which is why has_value() is compared later.
  develop.levels = LevelsDevelopmentAdjustment();
  CreativeVignetting vignetting;
  vignetting.amount = -20;
  develop.vignetting = vignetting;
  Devignetting devignetting;
  devignetting.amount = 5;
  develop.devignetting = devignetting;
  return develop;
}

// Each adjustment makes the trip twice, with no interner and with a shared one, and both must give
// back the same value. Operator == is not relied on alone: the description, the model name and the
// presence of levels are compared one by one, so a failure also tells which part was lost.
TEST(LightroomDevelopParts, GiveBackTheAdjustmentTheyWereMadeFrom) {
  // Parts without settings fall back to Lightroom's model, so an adjustment of another model shows
  // whether the model itself is carried along.
  Develop otherModel(CatalogType::aperture());
  otherModel.light.exposure = 1;
  const std::vector<std::pair<const char*, Develop>> cases{
      {"neutral", Develop(CatalogType::lightroom())},
      {"every group", everyGroupFilled()},
      {"another kind", otherModel},
  };
  // One interner serves all the cases, so groups kept from one case are candidates for the next; a
  // wrong match would bring back foreign values.
  LightroomDevelopInterner interner;
  for (const auto& [name, develop] : cases) {
    // The cast gives both list elements the same pointer type; a bare nullptr beside &interner
    // would leave the type of the braced list impossible to deduce.
    for (auto* through : {static_cast<LightroomDevelopInterner*>(nullptr), &interner}) {
      const auto back = LightroomDevelopParts(develop, through).adjustment();
      EXPECT_TRUE(back == develop) << name;
      EXPECT_EQ(back.description(), develop.description()) << name;
      EXPECT_EQ(back.model.name(), develop.model.name()) << name;
      EXPECT_EQ(back.levels.has_value(), develop.levels.has_value()) << name;
    }
  }
  // Without settings, a stack holds Lightroom's default adjustment.
  EXPECT_TRUE(LightroomDevelopParts().adjustment() == Develop(CatalogType::lightroom()));
}

TEST(LightroomDevelopInterner, SharesEqualGroupsOnlyWhenEqualBitForBit) {
  LightroomDevelopInterner interner;
  const auto first = everyGroupFilled();
  const LightroomDevelopParts a(first, &interner);
  // Built afresh and not copied from the first, so its groups can match by content alone.
  const LightroomDevelopParts b(everyGroupFilled(), &interner);
  EXPECT_EQ(a.details, b.details);
  EXPECT_EQ(a.curves, b.curves);
  EXPECT_EQ(a.bwChannelMixer, b.bwChannelMixer);
  EXPECT_EQ(a.hslChannelMixer, b.hslChannelMixer);
  EXPECT_EQ(a.colorGrading, b.colorGrading);
  EXPECT_EQ(a.vignetting, b.vignetting);
  EXPECT_EQ(a.devignetting, b.devignetting);

  // 0 and -0 compare equal but print differently: they must not share.
  auto negativeZero = first;
  // The two copies differ in nothing but the sign bit of one number. A lookup that used == would
  // hand the second the group of the first, and its description would then print the wrong sign.
  negativeZero.details.sharpening = -0.0;
  auto positiveZero = first;
  positiveZero.details.sharpening = 0.0;
  const LightroomDevelopParts minus(negativeZero, &interner);
  const LightroomDevelopParts plus(positiveZero, &interner);
  EXPECT_NE(minus.details, plus.details);
  EXPECT_EQ(minus.adjustment().description(), negativeZero.description());
  EXPECT_EQ(plus.adjustment().description(), positiveZero.description());

  // A mix that differs in one channel keeps its own group.
  auto otherMix = first;
  // The last of the eight numbers is the magenta channel: it goes from 0 to 1 here and is read
  // back as magentaValue below.
  otherMix.hslChannelMixer.hueColorMix = ColorMix::full(CatalogType::lightroom(), 0, 0, 9, 0, 0, 0, 0, 1);
  const LightroomDevelopParts mixed(otherMix, &interner);
  EXPECT_NE(mixed.hslChannelMixer, a.hslChannelMixer);
  EXPECT_DOUBLE_EQ(mixed.adjustment().hslChannelMixer.hueColorMix->magentaValue, 1);
}

TEST(LightroomDevelopInterner, CurvesThatDifferShareTheirPoints) {
  LightroomDevelopInterner interner;
  auto one = Develop(CatalogType::lightroom());
  one.curves.rgbCurve = curveOf({{0, 0}, {0.5, 0.6}, {1, 1}});
  auto other = one;
  other.curves.rgbCurve = curveOf({{0, 0}, {0.5, 0.7}, {1, 1}});
  const auto a = LightroomDevelopParts(one, &interner).curves;
  const auto b = LightroomDevelopParts(other, &interner).curves;
  // Fatal on failure: if both were one group, comparing their points would prove nothing.
  ASSERT_NE(a, b);
  EXPECT_EQ((*a->rgbCurve)[0], (*b->rgbCurve)[0]);
  EXPECT_EQ((*a->rgbCurve)[2], (*b->rgbCurve)[2]);
  EXPECT_NE((*a->rgbCurve)[1], (*b->rgbCurve)[1]);
  EXPECT_DOUBLE_EQ((*b->rgbCurve)[1]->y(), 0.7);
}

// Eight threads each build equal content 200 times through one interner. The vector keeps the
// latest group of each thread alive, so at the end all eight entries have to be one object; a
// lookup and insertion that were not one step could leave two.
TEST(LightroomDevelopInterner, GivesOneGroupToBuildersOnSeveralThreads) {
  LightroomDevelopInterner interner;
  // Sized before the threads start. Each thread writes its own element and the vector does not
  // grow meanwhile, so the results need no lock.
  std::vector<std::shared_ptr<const Develop::Curves>> found(8);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < found.size(); ++t) {
    // The index is captured by value because the loop changes it while threads are starting. The
    // rest goes by reference, which holds because the threads are joined before the vector and the
    // interner are destroyed.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 200; ++round) found[t] = LightroomDevelopParts(everyGroupFilled(), &interner).curves;
    });
  }
  // Joining makes the writes of each thread visible to the comparison below, and a std::thread
  // destroyed while still joinable would end the program.
  for (auto& thread : threads) thread.join();
  for (const auto& each : found) EXPECT_EQ(each, found.front());
}

// Two masters on an offline disk whose develop texts differ in their exposure only; M2's has a
// digest.
std::shared_ptr<LightroomCatalogHelper> twoAlikeMasters(const tests::TemporaryFolder& folder) {
  // The catalog's name counts: the preview folders checked later, "Shared Previews.lrdata" and
  // "Shared Smart Previews.lrdata", are built from its stem.
  const auto path = folder.file("Shared.lrcat");
  {
    // The fixture lives in its own block, so it is closed and destroyed before the reader opens
    // the same file.
    tests::LightroomFixture f(path);
    const auto dir = f.addFolder(f.addRootFolder("/Volumes/Offline Disk/", "Offline Disk"), "");
    const auto text = [](const char* exposure) {
      return tests::LightroomFixture::developText(std::string("Exposure2012 = ") + exposure +
                                                  ",\nSharpness = 40,\nToneCurvePV2012 = { 0,\n0,\n128,\n140,\n255,\n255 }");
    };
    f.addDevelopSettings(f.addMaster("M1", dir, "M1"), text("0.5"));
    f.addDevelopSettings(f.addMaster("M2", dir, "M2"), text("-1"), std::nullopt, std::nullopt, std::string("D1G"));
    f.close();
  }
  auto reader = LightroomCatalogHelper::make(path, {});
  EXPECT_TRUE(reader && reader->load(CatalogLoadingHint::migration));
  // Two masters give two versions, and each version is found under the uuid of its master, as the
  // lookups of "M1" and "M2" rely on.
  EXPECT_EQ(reader->versions(nullptr).size(), 2u);
  return reader;
}

// The cast gives a null pointer for a version of another type, so callers that dereference the
// result at once depend on the uuid being in the catalog.
std::shared_ptr<LightroomVersionDefinition> versionOf(LightroomCatalogHelper& reader, const std::string& uuid) {
  return std::dynamic_pointer_cast<LightroomVersionDefinition>(reader.version(uuid));
}

// Versions of a catalog with alike settings share their groups and keep their own values.
TEST(LightroomDevelopInterner, VersionsOfACatalogShareAlikeGroups) {
  tests::TemporaryFolder folder;
  const auto reader = twoAlikeMasters(folder);
  const auto m1 = versionOf(*reader, "M1")->_adjustments;
  const auto m2 = versionOf(*reader, "M2")->_adjustments;
  ASSERT_TRUE(m1 && m2);
  ASSERT_FALSE(m1->decodingError) << *m1->decodingError;
  EXPECT_EQ(m1->developParts_.details, m2->developParts_.details);
  EXPECT_EQ(m1->developParts_.curves, m2->developParts_.curves);
  EXPECT_EQ(m1->developAdjustment()->light.exposure, 0.5);
  EXPECT_EQ(m2->developAdjustment()->light.exposure, -1);
  ASSERT_TRUE(m2->developAdjustment()->curves.rgbCurve);
  // The six numbers of the fixture's tone curve pair up into three points.
  EXPECT_EQ(m2->developAdjustment()->curves.rgbCurve->size(), 3u);
}

// The preview paths are made from the shared folder when asked for; a copy that drops the folder
// has none.
TEST(LightroomPreviewPaths, AreMadeFromTheCatalogsFolders) {
  tests::TemporaryFolder folder;
  const auto reader = twoAlikeMasters(folder);
  const auto master = std::dynamic_pointer_cast<LightroomMasterDefinition>(reader->master("M2"));
  // The path uses the first character and the first four as folder names, so a shorter uuid would
  // make the expected path below meaningless.
  ASSERT_TRUE(master && master->fileUuid && master->fileUuid.text().size() >= 4);
  const std::string file = master->fileUuid.text();
  const auto smart = fs::path(folder.path()) / "Shared Smart Previews.lrdata";
  EXPECT_EQ(master->previewPath(), (smart / file.substr(0, 1) / file.substr(0, 4) / (file + ".dng")).string());
  const auto previews = fs::path(folder.path()) / "Shared Previews.lrdata";
  EXPECT_EQ(versionOf(*reader, "M2")->pyramidPreviewPath(),
            (previews / file.substr(0, 1) / file.substr(0, 4) / (file + "-D1G.lrprev")).string());
  // Without a digest there is no pyramid.
  EXPECT_EQ(versionOf(*reader, "M1")->pyramidPreviewPath(), std::nullopt);
  // A path given outright wins.
  auto copy = std::make_shared<LightroomVersionDefinition>(*versionOf(*reader, "M2"));
  copy->setPyramidPreviewPath("/elsewhere.lrprev");
  EXPECT_EQ(copy->pyramidPreviewPath(), "/elsewhere.lrprev");
  auto bare = std::make_shared<LightroomMasterDefinition>(*master);
  // The uuid and the folders are still there; the flag alone takes the path away.
  bare->_hasSmartPreview = false;
  EXPECT_EQ(bare->previewPath(), std::nullopt);
}

// The file uuid is kept in its bytes where it can be: the paths spell it as the catalog gave it.
TEST(LightroomPreviewPaths, SpellTheFileUuidAsTheCatalogGaveIt) {
  const auto folder = std::make_shared<const std::string>("/previews");
  const auto folders = LightroomMasterFolders::make({}, *folder, nullptr);
  // The first three ids spell the same sixteen bytes in upper, lower and mixed case, so the bytes
  // alone cannot tell them apart; the fourth is no uuid at all. Each has to come back letter for
  // letter.
  for (const std::string id : {"0F3A61F2-9C1B-4E7D-8A2B-5C6D7E8F9A0B", "0f3a61f2-9c1b-4e7d-8a2b-5c6d7e8f9a0b",
                               "0F3a61f2-9C1B-4E7D-8A2B-5C6D7E8F9A0B", "PYR-1"}) {
    SCOPED_TRACE(id);
    LightroomMasterDefinition master;
    master._folders = folders;
    master._hasSmartPreview = true;
    master.fileUuid = id;
    // For the first id this is "/previews/0/0F3A/" followed by the whole id and ".dng".
    EXPECT_EQ(master.previewPath(),
              (fs::path("/previews") / id.substr(0, 1) / id.substr(0, 4) / (id + ".dng")).string());
    LightroomVersionDefinition version("V1", "M1");
    version.setPreviewsFolder(folder);
    version._digest = "d1";
    // Taken from the master's field and not from the string, so the spelling must also survive
    // being passed from one definition to the other.
    version.pyramidUuid = master.fileUuid;
    EXPECT_EQ(version.pyramidPreviewPath(),
              (fs::path("/previews") / id.substr(0, 1) / id.substr(0, 4) / (id + "-d1.lrprev")).string());
  }
  // A paired JPEG's file has no uuid of its own: no smart preview.
  LightroomMasterDefinition jpeg;
  jpeg._folders = folders;
  jpeg._hasSmartPreview = true;
  jpeg.fileUuid = std::string_view();
  EXPECT_EQ(jpeg.previewPath(), std::nullopt);
  // Catalog text that is no single name points outside the folders: neither path is made of it.
  for (const std::string id : {"/elsewhere/OTHER", "/", "..", "."}) {
    SCOPED_TRACE(id);
    LightroomMasterDefinition master;
    master._folders = folders;
    master._hasSmartPreview = true;
    master.fileUuid = id;
    // Joining an absolute path with the / operator of std::filesystem replaces what stood before
    // it, and ".." climbs a level, so such an id gives no path instead of one elsewhere.
    EXPECT_EQ(master.previewPath(), std::nullopt);
    LightroomVersionDefinition version("V1", "M1");
    version.setPreviewsFolder(folder);
    version._digest = "d1";
    version.pyramidUuid = master.fileUuid;
    EXPECT_EQ(version.pyramidPreviewPath(), std::nullopt);
  }
}

// A writer by parts lets a version's photo source go once its part is written; what the version
// shares with its reading (the previews folder) and what few versions have (a copy's name) stay.
TEST(LightroomPreviewPaths, OutliveTheWrittenPartOfAWriterByParts) {
  tests::TemporaryFolder folder;
  const auto path = folder.file("ByPart.lrcat");
  {
    tests::LightroomFixture f(path);
    const auto dir = f.addFolder(f.addRootFolder("/Volumes/Offline Disk/", "Offline Disk"), "");
    const auto text = tests::LightroomFixture::developText("Exposure2012 = 0.5");
    const auto m1 = f.addMaster("M1", dir, "M1");
    f.addDevelopSettings(m1, text, std::nullopt, std::nullopt, std::string("D1"));
    tests::LightroomImageRow copy;
    copy.uuid = "C1";
    copy.masterImage = m1;
    copy.copyName = "Warmer";
    // The copy uses the same file as its master, so the file's row id is read from the master's
    // row.
    copy.rootFile = f.db().fetchValue<std::int64_t>("SELECT rootFile FROM Adobe_images WHERE id_local = ?", {m1}).value();
    f.addDevelopSettings(f.addImage(copy), text, std::nullopt, std::nullopt, std::string("D2"));
    // M2 gets no develop settings and so no digest, which leaves it without a pyramid path.
    f.addMaster("M2", dir, "M2");
    f.close();
  }
  const auto reader = [&](bool byPart) {
    auto made = LightroomCatalogHelper::make(path, {});
    EXPECT_TRUE(made && made->load(CatalogLoadingHint::migration));
    // Set before the versions are first listed, so they are made with writing by parts in effect.
    if (byPart) made->willWritePhotosByPart();
    EXPECT_EQ(made->versions(nullptr).size(), 3u);
    return made;
  };
  const auto whole = reader(false);
  const auto byPart = reader(true);
  // Naming M1 covers its copy too: C1 loses its photo source although its own uuid is not in the
  // list. M2 is outside the written part and keeps its source, which the last checks confirm.
  byPart->holdPhotosForWriting({"M1"});
  byPart->letWrittenPhotosGo({"M1"});
  for (const std::string uuid : {"M1", "C1", "M2"}) {
    SCOPED_TRACE(uuid);
    const auto read = versionOf(*whole, uuid);
    const auto written = versionOf(*byPart, uuid);
    ASSERT_TRUE(read && written);
    EXPECT_EQ(written->pyramidPreviewPath(), read->pyramidPreviewPath());
    EXPECT_EQ(written->versionName(), read->versionName());
  }
  EXPECT_TRUE(versionOf(*whole, "C1")->pyramidPreviewPath());
  EXPECT_EQ(versionOf(*byPart, "C1")->versionName(), "Warmer");
  EXPECT_FALSE(versionOf(*byPart, "M2")->pyramidPreviewPath());
  EXPECT_FALSE(versionOf(*byPart, "C1")->photoSource());
  EXPECT_TRUE(versionOf(*byPart, "M2")->photoSource());
}

// A copy's name, its recorded preview paths and its carried keywords are set one at a time; a copy
// of the version changes its own, and letting the written bulk go drops the keywords alone.
TEST(LightroomVersionRareParts, AreSetApartAndChangedOnTheirOwnCopy) {
  LightroomVersionDefinition version("V1", "M1");
  EXPECT_FALSE(version.versionName() || version.fullSizePreviewPath() || version.pyramidPreviewPath() ||
               version.keywordTags());
  version.setVersionName(std::make_shared<const std::string>("A"));
  version.setFullSizePreviewPath("/full.dng");
  version.setPyramidPreviewPath("/pyramid.lrprev");
  version.setKeywordTags({3, 1});
  // Copied once all four values are set. Were they held in one block that both objects pointed to
  // and changed in place, the edits to the copy would show up in the first version.
  LightroomVersionDefinition copy = version;
  copy.setVersionName(std::make_shared<const std::string>("B"));
  copy.setFullSizePreviewPath(std::nullopt);
  EXPECT_EQ(version.versionName(), "A");
  EXPECT_EQ(version.fullSizePreviewPath(), "/full.dng");
  EXPECT_EQ(copy.versionName(), "B");
  EXPECT_EQ(copy.fullSizePreviewPath(), std::nullopt);
  EXPECT_EQ(copy.pyramidPreviewPath(), "/pyramid.lrprev");
  version.letWrittenBulkGo();
  EXPECT_FALSE(version.keywordTags());
  ASSERT_TRUE(copy.keywordTags());
  // The ids come back in the order given, 3 before 1, not sorted.
  EXPECT_EQ(*copy.keywordTags(), (std::vector<std::int64_t>{3, 1}));
  EXPECT_EQ(version.versionName(), "A");
  EXPECT_EQ(version.pyramidPreviewPath(), "/pyramid.lrprev");
  // A null name clears the name, as nullopt clears a path.
  copy.setVersionName(nullptr);
  copy.setPyramidPreviewPath(std::nullopt);
  copy.letWrittenBulkGo();
  EXPECT_FALSE(copy.versionName() || copy.fullSizePreviewPath() || copy.pyramidPreviewPath() || copy.keywordTags());
}

}  // namespace
}  // namespace tremoline::kit
