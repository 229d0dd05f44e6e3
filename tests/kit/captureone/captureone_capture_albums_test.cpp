// The albums Capture One keeps of what it captured, below "Recent Captures": they are not converted,
// so the run names each one.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/db/database.h"
#include "kit/captureone/captureone_catalog_helper.h"
#include "support/kit/captureone/captureone_fixture.h"
#include "support/scoped_time_zone.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

using testing::C1Image;
using testing::C1Variant;
using testing::CaptureOneFixture;
namespace ent = testing::c1entity;

TEST(CaptureOneCaptureAlbums, EachAlbumOfAShootIsNamedAsLeftOutAndItsPhotosStay) {
  tests::ScopedTimeZone zone("UTC");
  tests::TemporaryFolder folder;
  CaptureOneFixture f(folder.path(), "Studio", 1600);
  const auto captures = f.db().fetchValue<std::int64_t>("SELECT Z_PK FROM ZCOLLECTION WHERE ZNAME = 'Recent Captures'");
  const auto imports = f.db().fetchValue<std::int64_t>("SELECT Z_PK FROM ZCOLLECTION WHERE ZNAME = 'Recent Imports'");
  ASSERT_TRUE(captures && imports);
  const auto location = f.addLocation("/Users/anna/Pictures/Capture One Catalog", "/Capture", false, std::nullopt);
  std::vector<std::pair<std::int64_t, std::int64_t>> shots;
  for (const char* name : {"Portrait_001.CR3", "Portrait_002.CR3", "Imported.jpg"}) {
    C1Image image;
    image.fileName = name;
    image.location = location;
    const auto pk = f.addImage(image);
    shots.emplace_back(pk, f.addVariant(pk, C1Variant{std::string("V-") + name}));
  }
  const auto shoot = f.addCollection(ent::album, "\xE6\x92\xAE\xE5\xBD\xB1 2024-03-01", *captures, std::nullopt, 1.7e9);
  f.addMember(shoot, shots[0].first, shots[0].second);
  f.addMember(shoot, shots[1].first, shots[1].second);
  f.addCollection(ent::album, "Empty shoot", *captures, std::nullopt, 1.7e9);
  const auto session = f.addCollection(ent::album, "2024-03-02 Import", *imports, std::nullopt, 1.7e9);
  f.addMember(session, shots[2].first, shots[2].second);
  const auto selects = f.addCollection(ent::album, "Selects", 1);
  f.addMember(selects, shots[0].first, shots[0].second);
  f.close();

  auto reader = CaptureOneCatalogHelper::make(f.documentPath().string(), {});
  ASSERT_TRUE(reader && reader->load(CatalogLoadingHint::standard));
  // The shoots are neither albums nor import sessions; their photos are read all the same.
  std::vector<std::string> albums;
  for (const auto& album : reader->albums()) albums.push_back(album->name());
  EXPECT_EQ(albums, std::vector<std::string>{"Selects"});
  EXPECT_EQ(reader->importSessions().size(), 1u);
  EXPECT_EQ(reader->masters(nullptr).size(), 3u);
  std::vector<std::string> lost;
  for (const auto& loss : reader->readingLosses()) {
    EXPECT_EQ(loss.kind, HasReadingLosses::Loss::Kind::leftOut) << loss.message;
    EXPECT_EQ(loss.object, CatalogObjectProxy::Case::album) << loss.message;
    lost.push_back(loss.objectId + ": " + loss.message);
  }
  EXPECT_EQ(lost, (std::vector<std::string>{
                      "\xE6\x92\xAE\xE5\xBD\xB1 2024-03-01: Album left out of the conversion: the capture albums "
                      "(below \"Recent Captures\") of the Capture One catalog 'Studio' are not "
                      "converted; the photos in it (2) are converted without it",
                      "Empty shoot: Album left out of the conversion: the capture albums (below \"Recent Captures\") "
                      "of the Capture One catalog 'Studio' are not converted",
                  }));
}

}  // namespace
}  // namespace tremoline::kit
