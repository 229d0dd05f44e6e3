// Catalogs the reader finds damaged or whose reading is stopped: what it says, logs and still reads.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>
#include <set>

#include "core/db/database.h"
#include "core/util/cancellation.h"
#include "kit/conversion/catalog_creator_result.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/lightroom/lightroom_image_adjustment_stack.h"
#include "kit/metadata/meta_utilities.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/catalog_signature.h"
#include "platform/progress/progress.h"
#include "support/kit/captured_kit_log.h"
#include "support/kit/engine/blank_definitions.h"
#include "support/kit/kit_log_lines.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/temporary_folder.h"
#include "tremoline_test_paths.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using tests::LightroomFixture;
using tests::LightroomImageRow;

// Three masters on an offline disk, each with develop settings, then damaged by `damage`.
std::shared_ptr<LightroomCatalogHelper> damagedCatalog(const tests::TemporaryFolder& folder,
                                                       const std::function<void(LightroomFixture&)>& damage) {
  const auto path = folder.file("Damaged.lrcat");
  {
    LightroomFixture f(path);
    const auto root = f.addRootFolder("/Volumes/Offline Disk/", "Offline Disk");
    const auto dir = f.addFolder(root, "");
    for (const auto* uuid : {"M1", "M2", "M3"}) {
      f.addDevelopSettings(f.addMaster(uuid, dir, uuid), LightroomFixture::developText("Exposure2012 = 0.5"));
    }
    damage(f);
    f.close();
  }
  auto reader = LightroomCatalogHelper::make(path, {});
  reader->load(CatalogLoadingHint::failable);
  return reader;
}

// A damaged catalog's read leaves the reader's own error line, naming the operation.
TEST(LightroomDamagedCatalog, DamageLogsTheReadersErrorLines) {
  struct Case {
    const char* name;
    std::function<void(LightroomFixture&)> damage;
    std::vector<std::string_view> parts;
  };
  const Case cases[] = {
      {"develop text that is no settings table",
       [](LightroomFixture& f) {
         f.db().execute(
             "UPDATE Adobe_imageDevelopSettings SET text = 's = { Exposure2012 = ' WHERE image = (SELECT id_local "
             "FROM Adobe_images WHERE id_global = 'M2')");
       },
       {"Cannot build the adjustements for LR virtual copy 'uuid=M2' (master = M2", ") because of ",
        "buildAdjustmentsFromData(_:isRaw:skipReadMetadataFromDisk:)"}},
      {"develop row that cannot be decoded",
       [](LightroomFixture& f) {
         f.db().execute(
             "UPDATE Adobe_imageDevelopSettings SET grayscale = X'01' WHERE image = (SELECT id_local FROM "
             "Adobe_images WHERE id_global = 'M2')");
       },
       {"Cannot build the adjustements for LR virtual copy 'uuid=M2' (master = M2",
        ") because of an unexpected error. The error was : "}},
      {"folder table missing",
       [](LightroomFixture& f) { f.db().execute("DROP TABLE AgLibraryFolder"); },
       {"Cannot create the database helper for Lightroom", "load(database:)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tests::TemporaryFolder folder;
    testing::KitLogLines log;
    try {
      damagedCatalog(folder, c.damage)->versions(nullptr);
    } catch (const std::exception&) {
      // A reader that refuses the catalog has logged why already.
    }
    bool found = false;
    for (platform::LogLevel level : {platform::LogLevel::error}) {
      found = found || (c.parts.size() == 2 ? log.has(level, {c.parts[0], c.parts[1]})
                                            : log.has(level, {c.parts[0], c.parts[1], c.parts[2]}));
    }
    EXPECT_TRUE(found) << log.all();
  }
}

TEST(LightroomDamagedCatalog, DevelopRowThatCannotBeReadLeavesOnlyThatVersionUnedited) {
  tests::TemporaryFolder folder;
  // A blob where a truth value is read, in the develop row of M2 only.
  const auto reader = damagedCatalog(folder, [](LightroomFixture& f) {
    f.db().execute(
        "UPDATE Adobe_imageDevelopSettings SET grayscale = X'01' WHERE image = (SELECT id_local FROM Adobe_images "
        "WHERE id_global = 'M2')");
  });
  const auto versions = reader->versions(nullptr);
  ASSERT_EQ(versions.size(), 3u);
  const auto stackOf = [&](const std::string& uuid) {
    return std::dynamic_pointer_cast<LightroomVersionDefinition>(reader->version(uuid))->_adjustments;
  };
  ASSERT_TRUE(stackOf("M1") && stackOf("M3") && stackOf("M2"));
  EXPECT_FALSE(stackOf("M1")->decodingError);
  EXPECT_FALSE(stackOf("M3")->decodingError);
  ASSERT_TRUE(stackOf("M2")->decodingError);
  EXPECT_NE(stackOf("M2")->decodingError->find("grayscale"), std::string::npos);
  const auto issues = reader->readingIssues();
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0].objectId, "M2");
  EXPECT_EQ(issues[0].kind, LightroomReadingIssue::Kind::undecodableDevelopSettings);
  // One master's versions, looked up on their own, read the same way.
  const auto alone = reader->incrementalVersions(*reader->master("M2"));
  ASSERT_TRUE(alone && alone->size() == 1u);
  const auto* version = dynamic_cast<const LightroomVersionDefinition*>(alone->front().get());
  ASSERT_TRUE(version && version->_adjustments && version->_adjustments->decodingError);
}

// What the reader logs for the damage it meets: the version and its file, or the part of the
// catalog that could not be read.
TEST(LightroomDamagedCatalog, DamageIsLoggedWithTheReadersOwnTexts) {
  const struct {
    const char* name;
    std::function<void(LightroomFixture&)> damage;
    const char* line;
  } cases[] = {
      {"a develop row with a blob for a truth value",
       [](LightroomFixture& f) {
         f.db().execute(
             "UPDATE Adobe_imageDevelopSettings SET grayscale = X'01' WHERE image = (SELECT id_local FROM "
             "Adobe_images WHERE id_global = 'M2')");
       },
       "Cannot build the adjustements for LR virtual copy 'uuid=M2' (master = "},
      {"a develop text that is no table",
       [](LightroomFixture& f) {
         f.db().execute(
             "UPDATE Adobe_imageDevelopSettings SET text = 's = { Exposure2012 = ' WHERE image = (SELECT id_local "
             "FROM Adobe_images WHERE id_global = 'M3')");
       },
       "Cannot build the adjustements for LR virtual copy 'uuid=M3' (master = "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tests::TemporaryFolder folder;
    ::tremoline::testing::CapturedKitLog log;
    const auto reader = damagedCatalog(folder, c.damage);
    EXPECT_EQ(reader->versions(nullptr).size(), 3u);
    EXPECT_TRUE(log.has(platform::LogLevel::error, c.line)) << log.all();
    EXPECT_TRUE(log.has(platform::LogLevel::error, ") because of ")) << log.all();
  }
}

TEST(LightroomDamagedCatalog, PassThatCannotGoOnIsAnErrorAndNotCached) {
  struct Case {
    const char* damage;
    bool mastersFail;  // else only the versions fail
  };
  for (const auto& c : std::vector<Case>{
           {"DROP TABLE AgLibraryImportImage", true},
           {"ALTER TABLE Adobe_AdditionalMetadata DROP COLUMN lastSynchronizedTimestamp", false},
       }) {
    SCOPED_TRACE(c.damage);
    tests::TemporaryFolder folder;
    const auto reader = damagedCatalog(folder, [&](LightroomFixture& f) { f.db().execute(c.damage); });
    const auto expectFailure = [](const auto& read, CatalogError::Case expected) {
      try {
        read();
        FAIL() << "the reading did not fail";
      } catch (const CatalogError& error) {
        EXPECT_EQ(error.errorCase(), expected);
        EXPECT_NE(std::string(error.what()).find("Damaged"), std::string::npos);
      }
    };
    if (c.mastersFail) {
      expectFailure([&] { reader->masters(nullptr); }, CatalogError::Case::cannotAccessMaster);
      // Nothing partial was kept: the next reading tries again, and fails again.
      expectFailure([&] { reader->master("M1"); }, CatalogError::Case::cannotAccessMaster);
    } else {
      EXPECT_EQ(reader->masters(nullptr).size(), 3u);
      expectFailure([&] { reader->versions(nullptr); }, CatalogError::Case::cannotAccessVersion);
      EXPECT_FALSE(reader->hasVersion("M1"));
    }
  }
}

// A stop asked during the summary ends the timeline's read: no part of a timeline is answered as the
// catalog's, and no error line blames the catalog.
TEST(LightroomInterruptedReads, AStoppedTimelineThrowsTheInterruptionAndLogsNoError) {
  tests::TemporaryFolder folder;
  const auto path = folder.file("Large.lrcat");
  {
    LightroomFixture f(path);
    f.db().execute("BEGIN");
    const auto dir = f.addFolder(f.addRootFolder("/Volumes/Offline Disk/", "Offline Disk"), "");
    // Enough rows that the timeline's query runs past the steps between two looks at the stop.
    for (int i = 0; i < 2000; ++i) f.addMaster("M" + std::to_string(i), dir, "IMG_" + std::to_string(i));
    f.db().execute("COMMIT");
    f.close();
  }
  auto reader = LightroomCatalogHelper::make(path, {});
  reader->load(CatalogLoadingHint::failable);
  ASSERT_EQ(reader->getPhotoDates().size(), 1u);
  core::SimpleCancellable stop;
  stop.cancel();
  ::tremoline::testing::CapturedKitLog log;
  reader->interruptReadsWhen(&stop);
  try {
    reader->getPhotoDates();
    ADD_FAILURE() << "a stopped read answered a timeline";
  } catch (const std::exception& error) {
    EXPECT_TRUE(core::db::isInterruption(error)) << error.what();
  }
  reader->interruptReadsWhen(nullptr);
  for (const auto& [level, line] : log.lines) EXPECT_LT(level, platform::LogLevel::error) << line;
  EXPECT_EQ(reader->getPhotoDates().size(), 1u);
}

TEST(LightroomDamagedCatalog, XmpPacketsComeBackByteForByte) {
  // One packet that deflates well and one that does not: both are held in memory their own way.
  std::string repetitive = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF>";
  for (int i = 0; i < 60; ++i)
    repetitive += "<rdf:Description rdf:about=\"\" xmp:Rating=\"" + std::to_string(i % 6) + "\"/>";
  repetitive += "</rdf:RDF></x:xmpmeta>";
  // Bytes of every value after the opening tag: no deflating shrinks them.
  std::string scattered = "<x:xmpmeta>";
  std::uint32_t state = 12345;
  for (int i = 0; i < 400; ++i) {
    state = state * 1103515245u + 12345u;
    scattered += static_cast<char>((state >> 16) & 0xFF);
  }
  tests::TemporaryFolder folder;
  const auto reader = damagedCatalog(folder, [&](LightroomFixture& f) {
    for (const auto& [uuid, packet] :
         std::vector<std::pair<std::string, std::string>>{{"M1", repetitive}, {"M2", scattered}}) {
      f.db().execute(
          "INSERT INTO Adobe_AdditionalMetadata (id_global, image, isRawFile, xmp) SELECT 'AM-' || id_global, "
          "id_local, 0, ? FROM Adobe_images WHERE id_global = ?",
          {core::db::Blob(packet.begin(), packet.end()), uuid});
    }
  });
  for (const auto& [uuid, packet] :
       std::vector<std::pair<std::string, std::string>>{{"M1", repetitive}, {"M2", scattered}}) {
    SCOPED_TRACE(uuid);
    const auto master = std::dynamic_pointer_cast<const LightroomPhotoMetadata>(reader->master(uuid)->metadata());
    ASSERT_TRUE(master);
    const auto bytes = master->xmp();
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), packet);
    // The master's own version holds the same packet.
    reader->versions(nullptr);
    const auto own = std::dynamic_pointer_cast<const LightroomPhotoMetadata>(reader->version(uuid)->metadata());
    ASSERT_TRUE(own && own->xmp());
    EXPECT_EQ(*own->xmp(), *bytes);
  }
}

TEST(LightroomDamagedCatalog, XmpPacketsAreReadBackWhileTheCatalogIsLoaded) {
  // Read from a private working copy, which goes when the reader unloads.
  const std::string packet = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF/></x:xmpmeta>";
  tests::TemporaryFolder folder;
  const auto path = folder.file("Packets.lrcat");
  {
    LightroomFixture f(path);
    const auto dir = f.addFolder(f.addRootFolder("/Volumes/Offline Disk/", "Offline Disk"), "");
    for (const auto* uuid : {"M1", "M2", "M3"}) f.addMaster(uuid, dir, uuid);
    // M1 a plain packet, M2 a compressed blob whose stream is cut short, M3 an empty packet.
    const core::db::Blob damaged{0, 0, 1, 0, 0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    for (const auto& [uuid, blob] : std::vector<std::pair<std::string, core::db::Blob>>{
             {"M1", core::db::Blob(packet.begin(), packet.end())}, {"M2", damaged}, {"M3", {}}}) {
      f.db().execute(
          "INSERT INTO Adobe_AdditionalMetadata (id_global, image, isRawFile, xmp) SELECT 'AM-' || id_global, "
          "id_local, 0, ? FROM Adobe_images WHERE id_global = ?",
          {blob, uuid});
    }
    f.close();
  }
  auto reader = LightroomCatalogHelper::make(path, {});
  ASSERT_TRUE(reader->load(CatalogLoadingHint::forceCopy));
  ASSERT_TRUE(reader->workingFolder());
  reader->versions(nullptr);
  const auto metadataOf = [&](const char* uuid) {
    return std::dynamic_pointer_cast<const LightroomPhotoMetadata>(reader->version(uuid)->metadata());
  };
  const auto kept = metadataOf("M1");
  ASSERT_TRUE(kept);
  const auto bytes = kept->xmp();
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), packet);
  EXPECT_EQ(kept->xmpDocument()->name, "x:xmpmeta");
  EXPECT_FALSE(metadataOf("M2")->xmp());
  EXPECT_FALSE(metadataOf("M3")->xmp());
  // Once unloaded, a packet is never passed off as absent.
  reader->unLoad();
  try {
    kept->xmp();
    FAIL() << "a packet was read from an unloaded catalog";
  } catch (const CatalogError& error) {
    EXPECT_EQ(error.errorCase(), CatalogError::Case::cannotAccessVersion);
    EXPECT_NE(std::string(error.what()).find("Packets"), std::string::npos);
  }
}

TEST(LightroomDamagedCatalog, APacketReadAgainSpendsTheRunsInflationBudgetOnce) {
  // Packets are read back each time they are asked for; only the first reading counts against the
  // run's budget, or a large catalog converted in several steps would lose its later packets.
  const std::string packet = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">" + std::string(20'000, ' ') + "</x:xmpmeta>";
  tests::TemporaryFolder folder;
  const auto path = folder.file("Budget.lrcat");
  {
    LightroomFixture f(path);
    const auto dir = f.addFolder(f.addRootFolder("C:/Users/Mika/Pictures/", "Pictures"), "2026/");
    f.addMaster("M1", dir, "IMG_0001");
    f.db().execute(
        "INSERT INTO Adobe_AdditionalMetadata (id_global, image, isRawFile, xmp) SELECT 'AM-1', id_local, 0, ? "
        "FROM Adobe_images WHERE id_global = 'M1'",
        {*MetaUtilities::compressedTextBlob(packet)});
    f.close();
  }
  auto reader = LightroomCatalogHelper::make(path, {});
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  reader->versions(nullptr);
  const auto metadata = std::dynamic_pointer_cast<const LightroomPhotoMetadata>(reader->version("M1")->metadata());
  ASSERT_TRUE(metadata);
  const uint64_t saved = MetaUtilities::remainingInflationBudget();
  MetaUtilities::setInflationBudget(packet.size() + 100);
  for (int reading = 0; reading < 3; ++reading) {
    const auto bytes = metadata->xmp();
    ASSERT_TRUE(bytes) << "reading " << reading;
    EXPECT_EQ(bytes->size(), packet.size());
  }
  EXPECT_EQ(MetaUtilities::remainingInflationBudget(), 100u);
  MetaUtilities::setInflationBudget(saved);
}

TEST(LightroomDamagedCatalog, AdditionalMetadataRowsAreCheckedWithoutTheirPackets) {
  // M1 a packet stored as text, M2 a number where the packet goes; M3 has no row at all. Without a
  // column the record reads, the rows are read whole and refused.
  struct Case {
    const char* damage;
    std::set<std::string> refused;
  };
  for (const auto& c :
       std::vector<Case>{{"", {}}, {"ALTER TABLE Adobe_AdditionalMetadata DROP COLUMN xmp", {"M1", "M2"}}}) {
    SCOPED_TRACE(c.damage);
    tests::TemporaryFolder folder;
    const auto reader = damagedCatalog(folder, [&](LightroomFixture& f) {
      f.db().execute(
          "INSERT INTO Adobe_AdditionalMetadata (id_global, image, isRawFile, xmp) SELECT 'AM-' || id_global, "
          "id_local, 0, CASE id_global WHEN 'M1' THEN '<x:xmpmeta>text</x:xmpmeta>' ELSE 7 END FROM Adobe_images "
          "WHERE id_global IN ('M1', 'M2')");
      if (*c.damage) f.db().execute(c.damage);
    });
    reader->masters(nullptr);
    reader->versions(nullptr);
    std::set<std::string> refused;
    for (const auto& issue : reader->readingIssues()) {
      EXPECT_EQ(issue.kind, LightroomReadingIssue::Kind::corruptedRow);
      EXPECT_NE(issue.message.find("xmp"), std::string::npos) << issue.message;
      refused.insert(issue.objectId);
    }
    EXPECT_EQ(refused, c.refused);
    if (!c.refused.empty()) continue;
    const auto packetOf = [&](const char* uuid) {
      return std::dynamic_pointer_cast<const LightroomPhotoMetadata>(reader->version(uuid)->metadata())->xmp();
    };
    const auto text = packetOf("M1");
    ASSERT_TRUE(text);
    EXPECT_EQ(std::string(text->begin(), text->end()), "<x:xmpmeta>text</x:xmpmeta>");
    EXPECT_TRUE(packetOf("M2"));
    EXPECT_FALSE(packetOf("M3"));
  }
}

}  // namespace
}  // namespace tremoline::kit
