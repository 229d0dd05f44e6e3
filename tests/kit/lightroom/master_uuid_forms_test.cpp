// A version finds its master by the master's `id_local`; the master's uuid comes back from a table
// that keeps most uuids as their 16 bytes. Whatever form the catalog wrote the uuid in, the version
// must name its master in exactly that text, and each master's change tag is its own copies'.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "kit/lightroom/lightroom_catalog_helper.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/kit/lightroom/loaded_lightroom_reader.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

using tests::LightroomFixture;
using tests::LightroomImageRow;

struct UuidForm {
  const char* what;
  const char* master;
  const char* copy;
};

// Upper and lower case are the two compact forms; mixed case and plain texts are kept as text.
const std::vector<UuidForm> kForms = {
    {"upper case", "0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D", "11111111-2222-3333-4444-555555555555"},
    {"lower case", "0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5e", "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee"},
    {"mixed case", "0A1b2C3d-4E5f-6A7b-8C9d-0E1f2A3b4C5f", "AbCdEf01-2345-6789-abcd-ef0123456789"},
    {"digits only", "01234567-8901-2345-6789-012345678901", "98765432-1098-7654-3210-987654321098"},
    {"no uuid", "PLAIN-MASTER", "PLAIN-COPY"},
};

class MasterUuidFormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    catalogPath = folder.file("Forms.lrcat");
    LightroomFixture f(catalogPath);
    const auto root = f.addFolder(f.addRootFolder("/Volumes/Offline Disk/Pictures/", "Pictures"), "");
    for (const auto& form : kForms) {
      const auto master = f.addMaster(form.master, root, std::string("IMG_") + form.what, LightroomImageRow{});
      LightroomImageRow copy;
      copy.uuid = form.copy;
      copy.masterImage = master;
      copy.rootFile =
          f.db().fetchValue<std::int64_t>("SELECT rootFile FROM Adobe_images WHERE id_local = ?", {master}).value();
      f.addImage(copy);
      // A master without copies between the others: it has no change tag, not a neighbour's.
      f.addMaster(std::string("ALONE-") + form.what, root, std::string("IMG_alone_") + form.what, LightroomImageRow{});
    }
    f.close();
  }

  std::shared_ptr<LightroomCatalogHelper> loaded() {
    return tests::loadedLightroomReaderWithoutFiles(catalogPath);
  }

  tests::TemporaryFolder folder;
  std::string catalogPath;
};

TEST_F(MasterUuidFormsTest, VersionsNameTheirMasterAsTheCatalogWroteIt) {
  const auto reader = loaded();
  // The whole reading, then each master alone: both look the master's uuid up by its id.
  std::map<std::string, std::set<std::string>> wholeReading;
  for (const auto& version : reader->versions(nullptr)) wholeReading[version->masterUuid()].insert(version->uuid());
  for (const auto& form : kForms) {
    SCOPED_TRACE(form.what);
    EXPECT_EQ(wholeReading[form.master], (std::set<std::string>{form.master, form.copy}));
    const auto master = reader->master(form.master);
    ASSERT_TRUE(master);
    const auto alone = loaded();
    const auto versions = alone->versions(*alone->master(form.master));
    ASSERT_TRUE(versions);
    std::set<std::string> uuids;
    for (const auto& version : *versions) {
      EXPECT_EQ(version->masterUuid(), form.master);
      uuids.insert(version->uuid());
    }
    EXPECT_EQ(uuids, (std::set<std::string>{form.master, form.copy}));
  }
}

TEST_F(MasterUuidFormsTest, EachMasterWithCopiesHasATagOfItsOwn) {
  const auto reader = loaded();
  std::set<std::int64_t> tags;
  for (const auto& form : kForms) {
    SCOPED_TRACE(form.what);
    const auto master = std::dynamic_pointer_cast<LightroomMasterDefinition>(reader->master(form.master));
    ASSERT_TRUE(master);
    ASSERT_TRUE(master->changeTag());
    tags.insert(*master->changeTag());
    const auto alone =
        std::dynamic_pointer_cast<LightroomMasterDefinition>(reader->master(std::string("ALONE-") + form.what));
    ASSERT_TRUE(alone);
    EXPECT_FALSE(alone->changeTag());
    // The same catalog gives the same tag in another reader.
    EXPECT_EQ(std::dynamic_pointer_cast<LightroomMasterDefinition>(loaded()->master(form.master))->changeTag(),
              master->changeTag());
  }
  EXPECT_EQ(tags.size(), kForms.size());
}

}  // namespace
}  // namespace tremoline::kit
