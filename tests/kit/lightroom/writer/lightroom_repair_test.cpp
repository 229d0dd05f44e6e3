/*
 * Checks repairs of capture dates in a Lightroom catalog, and the version rules of the application
 * class. The fixture builds a catalog with one image and a compressed XMP packet; a test reads
 * that packet, passes it with new dates to a VersionDateFix, and runs the fix through the repairer
 * or applies it directly. Afterwards the image row and the stored packet must agree with the
 * dates, or be unchanged where the fix fails. The version test needs no catalog.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "core/db/database.h"
#include "kit/lightroom/repair/lightroom_app.h"
#include "kit/lightroom/repair/lightroom_catalog_repairer.h"
#include "kit/lightroom/tasks/lr_version_metadata_rows.h"
#include "kit/metadata/meta_utilities.h"
#include "kit/model/semantic_version.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

using tests::TemporaryFolder;

// Reads the fields as wall-clock time in the process's zone. std::tm counts years from 1900 and
// months from 0, and -1 for tm_isdst lets mktime work out whether daylight saving applies.
Date localTime(int year, int month, int day, int hour, int minute) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

// ModifyDate is there to be replaced or removed. Rating and the DateCreated element must survive
// each fix; the element shares its name with an attribute that the fix sets or removes.
constexpr const char* kPacket =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
    "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
    "xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\" "
    "xmp:Rating=\"3\" xmp:ModifyDate=\"2000-01-01T00:00:00\"><photoshop:DateCreated>kept</photoshop:DateCreated>"
    "</rdf:Description></rdf:RDF></x:xmpmeta>";

class LightroomRepairTest : public ::testing::Test {
 protected:
  void SetUp() override { build(); }
  void build() {
    // The counter gives each build a new file name, so a test can call build again without meeting
    // the catalog of the previous round.
    ++run;
    path = folder.file("Repair" + std::to_string(run) + ".lrcat");
    tests::LightroomFixture f(path);
    const auto root = f.addRootFolder("/photos/", "photos");
    image = f.addMaster("V1", f.addFolder(root, ""), "a");
    f.addAdditionalMetadata(image, false);
    // The UPDATE fills the row that addAdditionalMetadata has just created; without that row it
    // would change nothing.
    f.db().execute("UPDATE Adobe_AdditionalMetadata SET xmp = ? WHERE image = ?",
                   {lightroomXMPBlob(std::string(kPacket)), image});
    f.close();
  }

  // Opens the catalog just for this read and returns the parsed packet. The metadata row must
  // exist, as the fetched value is dereferenced.
  std::shared_ptr<pugi::xml_document> storedPacket() {
    core::db::Database db(path);
    const auto blob =
        db.fetchValue<core::db::Blob>("SELECT xmp FROM Adobe_AdditionalMetadata WHERE image = ?", {image});
    return VersionDateFix::packetFromColumn(*blob);
  }

  TemporaryFolder folder;
  std::string path;
  std::int64_t image = 0;
  int run = 0;
};

TEST_F(LightroomRepairTest, DatesGoToTheImageRowAndTheStoredPacketInTheWritersForm) {
  const Date master = localTime(2019, 5, 4, 10, 0), version = localTime(2019, 5, 4, 12, 30);
  struct Case {
    std::optional<Date> version, master;
    std::optional<std::string> capture, original;
    std::map<std::string, std::string> attributes;  // "" for a removed attribute
  };
  // The capture time is the version's date, or the master's when there is none. The original time
  // is set just when both are given and differ: 12:30 and 10:00 fill both columns, while 10:00
  // twice leaves it null. ModifyDate follows the master's date and disappears without one.
  const std::vector<Case> cases = {
      {version,
       master,
       "2019-05-04T12:30:00",
       "2019-05-04T10:00:00",
       {{"xmp:CreateDate", "2019-05-04T10:00:00"},
        {"exif:DateTimeDigitized", "2019-05-04T10:00:00"},
        {"exif:DateTimeOriginal", "2019-05-04T12:30:00"},
        {"photoshop:DateCreated", "2019-05-04T12:30:00"},
        {"xmp:ModifyDate", "2019-05-04T10:00:00"}}},
      {master, master, "2019-05-04T10:00:00", std::nullopt, {{"xmp:ModifyDate", "2019-05-04T10:00:00"}}},
      {version,
       std::nullopt,
       "2019-05-04T12:30:00",
       std::nullopt,
       {{"xmp:CreateDate", "2019-05-04T12:30:00"}, {"xmp:ModifyDate", ""}}},
      {std::nullopt,
       master,
       "2019-05-04T10:00:00",
       std::nullopt,
       {{"exif:DateTimeOriginal", ""}, {"photoshop:DateCreated", ""}, {"xmp:CreateDate", "2019-05-04T10:00:00"}}},
  };
  for (const auto& c : cases) {
    // Each case starts from a new catalog, so dates written by the case before cannot satisfy this
    // one.
    build();
    auto repairer = LightroomCatalogRepairer::make(path);
    ASSERT_TRUE(repairer);
    repairer->add(std::make_shared<VersionDateFix>("a", image, "V1", c.version, c.master, storedPacket()));
    repairer->run();
    // Releases the repairer before the test opens the catalog to read the results.
    repairer.reset();
    core::db::Database db(path);
    const auto row = db.fetchOne("SELECT captureTime, originalCaptureTime FROM Adobe_images WHERE id_global = 'V1'");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->get<std::string>("captureTime"), c.capture);
    EXPECT_EQ(row->get<std::string>("originalCaptureTime"), c.original);
    // The column keeps the length prefix and zlib stream the writer uses, so our reader inflates it.
    const auto blob =
        db.fetchValue<core::db::Blob>("SELECT xmp FROM Adobe_AdditionalMetadata WHERE image = ?", {image});
    ASSERT_TRUE(blob && blob->size() > 6);
    // Byte 4 is the first after the four-byte length, and 0x78 is the usual first byte of a zlib
    // stream.
    EXPECT_EQ((*blob)[4], 0x78);
    const auto packet = VersionDateFix::packetFromColumn(*blob);
    ASSERT_TRUE(packet);
    const auto description = packet->document_element().child("rdf:RDF").child("rdf:Description");
    for (const auto& [name, value] : c.attributes) {
      // pugixml returns an empty string for an absent attribute, which is how "" in the table
      // matches a removed one.
      EXPECT_EQ(std::string(description.attribute(name.c_str()).as_string()), value) << name;
    }
    EXPECT_STREQ(description.attribute("xmp:Rating").as_string(), "3");
    EXPECT_STREQ(description.child("photoshop:DateCreated").text().as_string(), "kept");
  }
}

TEST_F(LightroomRepairTest, AFixWithoutDatesChangesNothingAndOpeningNeedsACatalogFile) {
  // With neither date given there is nothing to write, so apply must refuse with an error instead
  // of clearing the stored times.
  VersionDateFix fix(std::nullopt, image, "V1", std::nullopt, std::nullopt, nullptr);
  EXPECT_EQ(fix.description(), "VersionDateFix for V1 : version Capture Date = -");
  core::db::Database db(path);
  try {
    fix.apply(db, LightroomRepairContext());
    FAIL() << "expected invalidFixArguments";
  } catch (const CatalogRepairError& e) {
    EXPECT_EQ(e.which(), CatalogRepairError::Case::invalidFixArguments);
  }
  EXPECT_EQ(db.fetchValue<std::string>("SELECT captureTime FROM Adobe_images WHERE id_global = 'V1'"),
            "2019-06-22T14:05:31");
  // A failing packet statement takes the new dates of the image row back with it.
  const auto packet = storedPacket();
  // The packet was read before this line because its table is now gone. The image table remains,
  // so the row can be updated before the packet statement fails.
  db.execute("DROP TABLE Adobe_AdditionalMetadata");
  VersionDateFix dated(std::nullopt, image, "V1", localTime(2001, 2, 3, 4, 5), std::nullopt, packet);
  try {
    dated.apply(db, LightroomRepairContext());
    FAIL() << "expected fixDidFail";
  } catch (const CatalogRepairError& e) {
    EXPECT_EQ(e.which(), CatalogRepairError::Case::fixDidFail);
  }
  // Had the row's update remained, this would read 2001-02-03T04:05:00.
  EXPECT_EQ(db.fetchValue<std::string>("SELECT captureTime FROM Adobe_images WHERE id_global = 'V1'"),
            "2019-06-22T14:05:31");
  EXPECT_FALSE(LightroomCatalogRepairer::make(folder.file("missing.lrcat")));
  // A folder exists on disk but is not a catalog file, so it is turned down like a missing path.
  EXPECT_FALSE(LightroomCatalogRepairer::make(folder.path().string()));
}

TEST(LightroomApp, NamesTheApplicationAndTestsVersions) {
  const auto app = LightroomApp::shared();
  EXPECT_EQ(app->name(), "Adobe Lightroom Classic");
  EXPECT_EQ(app->bundleIdentifier(), "com.adobe.LightroomClassicCC7");
  EXPECT_EQ(app->buildKeyInPList()->plistKey(), "Adobe Product Build");
  EXPECT_FALSE(app->currentCatalogPaths());
  EXPECT_TRUE(app->isSupportedVersion(SemanticVersion(13, 0, 1)));
  // 5.0.6 is the lowest version accepted here. Its beta is refused, as a pre-release ranks below
  // the release of the same number.
  EXPECT_TRUE(app->isSupportedVersion(SemanticVersion(5, 0, 6)));
  EXPECT_FALSE(app->isSupportedVersion(SemanticVersion(5, 0, 5)));
  EXPECT_FALSE(app->isSupportedVersion(SemanticVersion(5, 0, 6, std::string("beta"))));
  EXPECT_FALSE(app->isSupportedVersion(std::nullopt));
  EXPECT_TRUE(app->isReferenceVersion(SemanticVersion(9, 3)));
  // Build metadata does not count in the comparison with 9.3, but a different patch number does.
  EXPECT_TRUE(app->isReferenceVersion(SemanticVersion(9, 3, 0, std::nullopt, std::string("123"))));
  EXPECT_FALSE(app->isReferenceVersion(SemanticVersion(9, 3, 1)));
  // Compares pointers: the catalog type must hand out the shared instance, not an equal copy.
  EXPECT_EQ(CatalogType::lightroom().appType(), app.get());
}

}  // namespace
}  // namespace tremoline::kit
