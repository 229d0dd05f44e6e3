// A catalog as each Luminar generation keeps it, read whole: what the fidelity matrix takes as its
// source must be what the catalog holds, since a fault of the reader shows on both sides there.

#include "support/kit/luminar/luminar_full_catalog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "kit/folders/folders_catalog_creator.h"
#include "kit/metadata/xmp_file.h"
#include "kit/model/catalog_volume.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/catalog_listing.h"
#include "platform/volumes/volume_service.h"
#include "support/kit/listing/same_content.h"
#include "support/scoped_time_zone.h"
#include "support/temporary_folder.h"

namespace tremoline::tests {
namespace {

namespace fs = std::filesystem;
using namespace tremoline::kit;

struct Generation {
  const char* name;
  LuminarAppVersion version;
};

class LuminarFullCatalog : public ::testing::TestWithParam<Generation> {
 protected:
  void TearDown() override {
    catalogVolumeService().setVolumeMap({});
    forgetFullLuminarCatalog();
  }
};

std::string valueOf(const ListingRow& row, const char* field) {
  const auto* found = row.field(field);
  return found ? listingValueText(found->value) : "(no field)";
}

// The rows of a section by their match keys.
std::map<std::string, const ListingRow*> rowsOf(const CatalogListing& listing, const char* section) {
  std::map<std::string, const ListingRow*> rows;
  if (const auto* found = listing.section(section))
    for (const auto& row : found->rows) rows[row.matchKey] = &row;
  return rows;
}

TEST_P(LuminarFullCatalog, ReadsEveryPhotoWithItsMarksEditsAlbumsAndPreviews) {
  TemporaryFolder folder;
  const auto generation = GetParam().version;
  const bool neo = generation == LuminarAppVersion::luminarNeo;
  const auto catalog = buildFullLuminarCatalog(folder.path(), generation);
  prepareFullLuminarCatalog(catalog);
  auto reader = CatalogHelperFactory::getCatalogHelper(catalog, {});
  ASSERT_TRUE(reader);
  reader->load(CatalogLoadingHint::standard);
  const auto listing =
      testing::rewrittenMatchKeys(testing::catalogListingWithPreviews(reader), testing::fileNameMatchKey);

  // Every photo's file is found on this machine, through the disk's map or the home folder's, but
  // the one on a disk not mounted here; the trashed and the deleted image are none.
  const auto masters = rowsOf(listing, "masters");
  ASSERT_EQ(masters.size(), 7u);
  for (const auto& [key, row] : masters) {
    SCOPED_TRACE(key);
    const auto* resolved = row->field("resolvedPath");
    ASSERT_TRUE(resolved);
    if (key == "IMG_0100.JPG") {
      EXPECT_EQ(valueOf(*row, "path"), "/Volumes/Archive/2019/Porto/IMG_0100.JPG");
      EXPECT_TRUE(std::holds_alternative<std::monostate>(resolved->value));
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<std::string>(resolved->value));
    EXPECT_TRUE(fs::is_regular_file(std::get<std::string>(resolved->value)));
  }
  EXPECT_EQ(valueOf(*masters.at("IMG_0002.CR2"), "raw"), "true");
  EXPECT_EQ(valueOf(*masters.at("IMG_0002.JPG"), "raw"), "false");

  const auto versions = rowsOf(listing, "versions");
  ASSERT_EQ(versions.size(), 7u);
  const std::map<std::string, std::map<std::string, std::string>> expected{
      {"IMG_0001.JPG|master",
       {{"rating", "4"},
        {"flag", "pick"},
        {"label", "red"},
        {"captureDate", "2021-06-22T14:05:31"},
        {"camera", "\"Canon EOS R5\""},
        {"aperture", "5.6"},
        {"iso", "200"},
        {"lensRange", "\"24 105 - -\""},
        {"light.exposure", "0.7"},
        {"light.whites", "8"},
        {"color.vibrance", "10"},
        {"details.sharpening", "40"},
        {"curves.rgb", "\"0,0 0.25,0.2 0.75,0.85 1,1\""},
        {"crop.width", "80"},
        {"straighten.angle", "2.865"},
        // Neo keeps clarity and dehaze where no reader of its state looks.
        {"effects.clarity", neo ? "(no field)" : "25"},
        {"name", neo ? "\"Tram 28\"" : "IMG_0001"},
        {"title", neo ? "\"Tram 28\"" : "null"},
        {"copyright", neo ? "\"© 2021 Inês\"" : "null"}}},
      {"IMG_0002.CR2|master",
       {{"flag", "reject"},
        {"label", "yellow"},
        {"rating", "1"},
        {"whiteBalance.temperature", "5200"},
        {"whiteBalance.tint", "8"},
        {"light.exposure", "-0.3"},
        {"aperture", "null"},
        // No conversion of ours recorded a name for it: it is named after its file.
        {"name", "IMG_0002"}}},
      // A camera row filled without values holds zeros, which are no values.
      {"IMG_0002.JPG|master", {{"label", "green"}, {"aperture", "null"}, {"shutter", "null"}, {"iso", "null"}}},
      {"IMG_0003.JPG|master", {{"label", "blue"}, {"rating", "5"}, {"orientation", "6"}, {"rotation", "90"}}},
      {"Cafe\xCC\x81.jpg|master",
       {{"label", "purple"},
        {"camera", "X-T5"},
        {"blackAndWhite.mix",
         "\"Source:Luminar4 Type:ROYGABPM R=30.0 O=0.0 Y=10.0 G=-20.0 C=5.0 B=-40.0 P=0.0 M=15.0\""},
        {"curves.rgb", "\"0,0.05 0.5,0.45 1,0.95\""},
        // A recorded name left empty is no name.
        {"name", neo ? "null" : "Cafe\xCC\x81"}}},
      {"夜景.jpg|master", {{"rating", "2"}, {"label", "clear"}, {"captureDate", "2022-11-04T19:26:40"}}},
      {"IMG_0100.JPG|master", {{"rating", "3"}, {"camera", "\"Canon EOS R5\""}, {"aperture", "8"}}},
  };
  for (const auto& [key, fields] : expected) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(versions.count(key));
    for (const auto& [field, value] : fields) EXPECT_EQ(valueOf(*versions.at(key), field.c_str()), value) << field;
    // Luminar has cached a preview of every photo, an edited one's of its edit.
    EXPECT_EQ(valueOf(*versions.at(key), "preview"), "true");
  }

  // Luminar's albums stand at the top; its own "All Photos" and a deleted album are none.
  std::map<std::string, std::size_t> albums;
  if (const auto* rows = listing.section("albums"))
    for (const auto& row : rows->rows)
      albums[valueOf(row, "name")] = std::get<std::vector<std::string>>(row.field("members")->value).size();
  EXPECT_EQ(albums, (std::map<std::string, std::size_t>{{"Portugal", 5}, {"\"Untitled Album\"", 1}, {"東京", 2}}));
}

// Converted on a machine half an hour off the hour from UTC, each sidecar gives the photo's time as
// Luminar recorded it, from its camera row or, without one, its creation date.
TEST_P(LuminarFullCatalog, SidecarsGiveTheRecordedTimeInAnyZone) {
  ScopedTimeZone zone("America/St_Johns");
  TemporaryFolder folder;
  const auto catalog = buildFullLuminarCatalog(folder.path() / "source", GetParam().version);
  prepareFullLuminarCatalog(catalog);
  FoldersCatalogCreatorOptions options("Tree", (folder.path() / "out").string(), FolderLayoutType::Flat);
  options.copyReferencedMasterFiles_ = true;
  options.exportSidecarXMP_ = true;
  const auto outcome = convertIntoFolders(CatalogHelperFactory::getCatalogHelper(catalog, {}), options);
  ASSERT_TRUE(outcome.result);
  ASSERT_FALSE(outcome.error);
  std::map<std::string, std::string> taken;
  for (const auto& entry : fs::recursive_directory_iterator(folder.path() / "out"))
    if (entry.path().extension() == ".xmp")
      if (const auto xmp = XMPFile::fromFile(entry.path().string()))
        taken[entry.path().stem().string()] = xmp->value("exif:DateTimeOriginal").value_or("(none)");
  EXPECT_EQ(taken["IMG_0001"].substr(0, 19), "2021-06-22T14:05:31") << ::testing::PrintToString(taken);
  EXPECT_EQ(taken["夜景"].substr(0, 19), "2022-11-04T19:26:40") << ::testing::PrintToString(taken);
}

INSTANTIATE_TEST_SUITE_P(Generations, LuminarFullCatalog,
                         ::testing::Values(Generation{"Luminar4", LuminarAppVersion::luminar4},
                                           Generation{"LuminarAI", LuminarAppVersion::luminarAI},
                                           Generation{"LuminarNeo", LuminarAppVersion::luminarNeo}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tremoline::tests
