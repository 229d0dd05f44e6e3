// Every face region of a Lightroom photo reaches a new Lightroom catalog; only a confirmed tie names
// its person there.

#include "support/kit/lightroom/lightroom_face_links.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "core/db/database.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "support/kit/lightroom/lightroom_catalog_invariants.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

TEST(LightroomFaceLinks, ARegionWithoutAConfirmedPersonStaysARegionOfItsPhoto) {
  tests::TemporaryFolder folder;
  const auto source = testing::buildFaceLinksLightroomCatalog(folder.path() / "source");
  LightroomCatalogCreatorOptions options("Faces", LRLibraryVersion::v12, (folder.path() / "out").string());
  const auto outcome = convertIntoLightroom(LightroomCatalogHelper::make(source, {}), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath);
  EXPECT_EQ(testing::lightroomCatalogProblems(*outcome.catalogPath), std::vector<std::string>{});
  core::db::Database db(*outcome.catalogPath);
  // The regions by their left edge, each with the person it names.
  std::map<long, std::string> regions;
  for (const auto& row :
       db.fetchAll("SELECT f.tl_x, coalesce((SELECT k.name FROM AgLibraryKeywordFace kf JOIN AgLibraryKeyword k ON "
                   "k.id_local = kf.tag WHERE kf.face = f.id_local AND kf.userPick = 1), '') FROM AgLibraryFace f JOIN "
                   "Adobe_images i ON i.id_local = f.image WHERE i.id_global = 'F-STRAND'"))
    regions[std::lround(row.require<double>(0) * 10)] = row.require<std::string>(1);
  EXPECT_EQ(regions, (std::map<long, std::string>{{1, "Ju\u0308rgen"}, {3, ""}, {5, ""}, {7, ""}}));
}

}  // namespace
}  // namespace tremoline::kit
