// A run that writes a part at a time asks every master's name, path, pair, format, session and
// whether it is dated between its parts, without the master: the reader answers from records of its
// own, which must give what the master gives, or the report names items otherwise and pairs or
// sessions come apart.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/lightroom/lightroom_master_records.h"
#include "kit/reader/written_photos.h"
#include "support/kit/lightroom/lightroom_full_catalog.h"
#include "support/kit/lightroom/lightroom_import_sessions.h"
#include "support/kit/lightroom/lightroom_named_masters.h"
#include "support/kit/lightroom/lightroom_pair_clashes.h"
#include "support/kit/lightroom/lightroom_unlocated_masters.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

std::shared_ptr<LightroomCatalogHelper> byPartReader(const std::string& catalog) {
  auto reader = LightroomCatalogHelper::make(catalog, {});
  EXPECT_TRUE(reader && reader->load(CatalogLoadingHint::migration));
  reader->willWritePhotosByPart();
  return reader;
}

// The facts as a look-up asking only `texts` gives them: the rest none.
MasterFacts withTexts(MasterFacts facts, unsigned texts) {
  if (!(texts & MasterFacts::kNames)) {
    facts.fileName.reset();
    facts.originalFileName.reset();
  }
  if (!(texts & MasterFacts::kPath)) facts.masterPath.reset();
  if (!(texts & MasterFacts::kAlternate)) facts.alternateMasterUuid.reset();
  if (!(texts & MasterFacts::kImport)) facts.importUuid.reset();
  return facts;
}

// What callers ask alone or together: a name made from the path's stem must come without the path.
const std::vector<unsigned> kTextsAsked = {MasterFacts::kNoTexts, MasterFacts::kNames,
                                           MasterFacts::kPath,    MasterFacts::kAlternate,
                                           MasterFacts::kImport,  MasterFacts::kNames | MasterFacts::kPath,
                                           MasterFacts::kAllTexts};

std::vector<MasterFacts> givenFacts(LightroomCatalogHelper& reader) {
  std::vector<MasterFacts> facts;
  EXPECT_TRUE(reader.forEachMasterFacts([&](const MasterFacts& master) { facts.push_back(master); }));
  return facts;
}

// Pairs (a Windows root, CJK names), names that are not the file's stem, an NFD name, a session,
// a master without capture time, masters whose file row, folder or root is gone.
TEST(LightroomMasterFacts, EveryMastersFactsAreThoseItsObjectGives) {
  tests::TemporaryFolder folder;
  const auto sessions = testing::buildFullLightroomCatalog(folder.path() / "sessions");
  ASSERT_GT(testing::addImportSessionsAgainstUuidOrder(sessions), 0);
  const std::vector<std::string> catalogs = {
      testing::buildFullLightroomCatalog(folder.path() / "full"),
      testing::buildPairClashesLightroomCatalog(folder.path() / "pairs"),
      testing::buildNamedMastersLightroomCatalog(folder.path() / "named"),
      testing::buildUnlocatedMastersLightroomCatalog(folder.path() / "unlocated").catalog, sessions};
  std::size_t paired = 0, inSessions = 0, undated = 0;
  for (const auto& catalog : catalogs) {
    SCOPED_TRACE(catalog);
    const auto reader = byPartReader(catalog);
    EXPECT_FALSE(reader->givesMasterFacts());
    const auto masters = reader->masters(nullptr);
    ASSERT_FALSE(masters.empty());
    ASSERT_TRUE(reader->givesMasterFacts());
    const auto facts = givenFacts(*reader);
    ASSERT_EQ(facts.size(), masters.size());
    for (std::size_t i = 0; i < masters.size(); ++i) {
      const auto expected = MasterFacts::of(*masters[i]);
      SCOPED_TRACE(expected.uuid);
      EXPECT_EQ(facts[i], expected);
      EXPECT_EQ(reader->masterFacts(expected.uuid), expected);
      for (const auto texts : kTextsAsked) {
        EXPECT_EQ(reader->masterFacts(expected.uuid, texts), withTexts(expected, texts)) << texts;
        EXPECT_EQ(MasterFacts::of(*masters[i], texts), withTexts(expected, texts)) << texts;
      }
      paired += expected.alternateMasterUuid.has_value();
      inSessions += expected.importUuid.has_value();
      undated += !expected.hasCaptureDate;
    }
    EXPECT_FALSE(reader->masterFacts("00000000-0000-0000-0000-000000000000"));
  }
  // The fixtures hold each case the records keep apart.
  EXPECT_GT(paired, 0u);
  EXPECT_GT(inSessions, 0u);
  EXPECT_GT(undated, 0u);
}

// The rarer forms the records keep apart from the common ones: a name that is not the file's stem
// (a base name with a dot and no extension), none at all, a session number beyond 32 bits or not
// spelt as a number, a pair, no path.
TEST(LightroomMasterFacts, RareNamesSessionsAndPairsComeBackAsTheMasterGivesThem) {
  struct Case {
    const char* uuid;
    std::optional<std::string> path;
    std::optional<std::string> name;
    std::optional<std::int64_t> importId;
    std::optional<std::string> alternate;
  };
  const std::vector<Case> cases = {
      {"0A000000-0000-4000-8000-000000000001", "/Volumes/Disk/IMG_0001.JPG", "IMG_0001", 7, std::nullopt},
      {"0A000000-0000-4000-8000-000000000002", "C:/Users/anna/Pictures/IMG.0002", "IMG.0002", std::nullopt,
       std::nullopt},
      {"0A000000-0000-4000-8000-000000000003", "/Volumes/Disk/CafeÌ.jpg", std::nullopt, 4294967296LL,
       "0A000000-0000-4000-8000-000000000004"},
      {"0A000000-0000-4000-8000-000000000004", "/Volumes/Disk/CafeÌ.CR2", "CafeÌ", -3,
       "0A000000-0000-4000-8000-000000000003"},
      {"0A000000-0000-4000-8000-000000000005", std::nullopt, "夕焼け", 0, std::nullopt},
  };
  LightroomMasterRecords records;
  std::vector<MasterFacts> expected;
  for (const auto& c : cases) {
    LightroomMasterDefinition master;
    master._uuid = c.uuid;
    if (c.path) master.setMasterPath(ownFilePath(*c.path));
    master.setName(c.name);
    master.setImportId(c.importId);
    master.setAlternateMasterUuid(c.alternate);
    master._isTrulyRaw = c.path && c.path->ends_with(".CR2");
    master._fileFormat = master._isTrulyRaw ? ImageType::RAW : ImageType::JPG;
    records.add(master);
    expected.push_back(MasterFacts::of(master));
  }
  records.seal();
  std::vector<MasterFacts> given;
  records.forEach([&](const MasterFacts& facts) { given.push_back(facts); });
  EXPECT_EQ(given, expected);
  for (const auto& facts : expected) {
    EXPECT_EQ(records.find(facts.uuid), facts) << facts.uuid;
    for (const auto texts : kTextsAsked)
      EXPECT_EQ(records.find(facts.uuid, texts), withTexts(facts, texts)) << facts.uuid << " " << texts;
  }
  records.erase(cases[1].uuid);
  EXPECT_FALSE(records.find(cases[1].uuid));
  EXPECT_EQ(records.size(), cases.size() - 1);
}

// A master forgotten once written is unknown to the facts too; a pair's masters, which the run
// never forgets, stay.
TEST(LightroomMasterFacts, AForgottenMasterHasNoFactsAndAReadingWithoutAWriterByPartNone) {
  tests::TemporaryFolder folder;
  const auto catalog = testing::buildPairClashesLightroomCatalog(folder.path() / "pairs");
  {
    const auto whole = LightroomCatalogHelper::make(catalog, {});
    ASSERT_TRUE(whole && whole->load(CatalogLoadingHint::migration));
    EXPECT_FALSE(whole->masters(nullptr).empty());
    EXPECT_FALSE(whole->givesMasterFacts());
    EXPECT_FALSE(whole->forEachMasterFacts([](const MasterFacts&) {}));
  }
  const auto reader = byPartReader(catalog);
  const auto masters = reader->masters(nullptr);
  ASSERT_TRUE(reader->forEachPhotoVersionFacts([](const PhotoVersionFacts&) {}));
  std::string single;
  for (const auto& master : masters)
    if (!MasterFacts::of(*master).alternateMasterUuid) single = master->uuid();
  ASSERT_FALSE(single.empty());
  reader->holdPhotosForWriting({single});
  reader->letWrittenPhotosGo({single}, [](const std::string&) { return false; });
  EXPECT_EQ(reader->forgetWrittenMasters({single}), std::vector<std::string>{single});
  EXPECT_FALSE(reader->masterFacts(single));
  const auto left = givenFacts(*reader);
  EXPECT_EQ(left.size(), masters.size() - 1);
  for (const auto& facts : left) EXPECT_NE(facts.uuid, single);
}

}  // namespace
}  // namespace tremoline::kit
