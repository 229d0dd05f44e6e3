// A destination that keeps no face regions names each photo that loses a region nobody was named
// for, beside the people whose faces it loses; a tree with sidecars, which keeps the named regions,
// names the photos of the others. People no region shows are named wherever their mark is lost.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kit/aperture/aperture_catalog_helper.h"
#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/captureone/creator/captureone_catalog_creator_options.h"
#include "kit/conversion/conversion_run.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/iview/iview_catalog_helper.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/luminar/creator/luminar_catalog_creator.h"
#include "kit/luminar/creator/luminar_catalog_creator_options.h"
#include "kit/model/catalog_volume.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator.h"
#include "platform/volumes/volume_service.h"
#include "support/kit/aperture/aperture_fixture.h"
#include "support/kit/iview/iview_fixture.h"
#include "support/kit/lightroom/lightroom_face_links.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

using Items = std::set<std::pair<std::string, std::string>>;
using Convert =
    std::function<std::optional<CatalogCreatorResult>(const std::shared_ptr<CatalogHelper>&, const fs::path&)>;

std::optional<CatalogCreatorResult> intoCaptureOne(const std::shared_ptr<CatalogHelper>& reader, const fs::path& out) {
  return convertIntoCaptureOne(reader,
                               CaptureOneCatalogCreatorOptions("Out", CaptureOneLibraryVersion::v23, out.string()))
      .result;
}

std::optional<CatalogCreatorResult> intoLuminar(const std::shared_ptr<CatalogHelper>& reader, const fs::path& out) {
  return convertIntoLuminar(reader, LuminarCatalogCreatorOptions("Out", out.string())).result;
}

std::optional<CatalogCreatorResult> intoPhotos(const std::shared_ptr<CatalogHelper>& reader, const fs::path& out) {
  NewApplePhotosCatalogCreatorOptions options("Out", out.string());
  options._copyReferencedMasterFiles = true;
  return runConversion(reader, NewApplePhotosCatalogCreator::make(&static_cast<const CatalogCreatorOptions&>(options)))
      .result;
}

Convert intoTree(bool sidecars) {
  return [sidecars](const std::shared_ptr<CatalogHelper>& reader, const fs::path& out) {
    FoldersCatalogCreatorOptions options("Out", out.string());
    options.copyReferencedMasterFiles_ = true;
    options.exportSidecarXMP_ = sidecars;
    return convertIntoFolders(reader, options).result;
  };
}

// The items the result's log names under the losses whose texts start with one of `losses`. The
// log holds one issue a line, its columns parted by tabs.
Items namedUnder(const CatalogCreatorResult& result, const std::vector<std::string>& losses) {
  Items items;
  std::istringstream lines(result.csvData().value_or(""));
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> row;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, '\t');) row.push_back(cell);
    if (row.size() <= 4 || row[1].rfind("Loss", 0) != 0) continue;
    for (const auto& loss : losses)
      if (row[4].rfind(loss, 0) == 0) items.emplace(row[2], row[3]);
  }
  return items;
}

struct Destination {
  const char* name;
  Convert convert;
  Items lost;
};

// Converts the Lightroom catalog `build` makes into each destination: the people's losses name
// what the destination loses.
void expectPeopleNamed(const std::vector<Destination>& destinations, std::string (*build)(const fs::path&)) {
  for (const auto& destination : destinations) {
    SCOPED_TRACE(destination.name);
    tests::TemporaryFolder folder;
    const auto source = build(folder.path() / "source");
    const auto result = destination.convert(LightroomCatalogHelper::make(source, {}), folder.path() / "out");
    ASSERT_TRUE(result);
    EXPECT_EQ(namedUnder(*result, {"Face regions and people", "People no photo shows"}), destination.lost)
        << result->csvData().value_or("");
  }
}

TEST(UnnamedFaces, TheFacesLossNamesThePhotosOfUnnamedRegionsAndThePeople) {
  const Items regionsAndPeople{{"Face", "Ju\u0308rgen"}, {"Version", "Strand.jpg"}};
  const std::vector<Destination> destinations{
      {"Capture One", intoCaptureOne, regionsAndPeople},
      {"Luminar", intoLuminar, regionsAndPeople},
      {"folders without sidecars", intoTree(false), regionsAndPeople},
      // Jürgen's confirmed region is written; the folder reader takes back no region without a name.
      {"folders with sidecars", intoTree(true), {{"Version", "Strand.jpg"}}},
  };
  for (const auto& destination : destinations) {
    SCOPED_TRACE(destination.name);
    tests::TemporaryFolder folder;
    const auto source = testing::buildFaceLinksLightroomCatalog(folder.path() / "source");
    const auto result = destination.convert(LightroomCatalogHelper::make(source, {}), folder.path() / "out");
    ASSERT_TRUE(result);
    EXPECT_EQ(namedUnder(*result, {"Face regions"}), destination.lost) << result->csvData().value_or("");
  }
}

// Aperture keeps a face nobody was named for among its people's faces, on its master.
TEST(UnnamedFaces, AnApertureRegionOfNoPersonIsNamedByItsPhoto) {
  const std::vector<Destination> destinations{
      {"Capture One", intoCaptureOne, {{"Face", "Anna"}, {"Version", "Bucht.jpg"}}},
      {"folders with sidecars", intoTree(true), {{"Version", "Bucht.jpg"}}},
  };
  for (const auto& destination : destinations) {
    SCOPED_TRACE(destination.name);
    tests::TemporaryFolder folder;
    std::string library;
    {
      tests::ApertureFixture f(folder.file("source"), "Faces");
      library = f.libraryPath();
      f.writeMasterFile("2013/05/11/Bucht.jpg");
      const auto master = f.addMaster({"M-1", "2013/05/11/Bucht.jpg"});
      tests::ApertureVersionSpec version;
      version.uuid = "V-1";
      version.masterId = master;
      version.masterUuid = "M-1";
      const auto versionId = f.addVersion(version);
      f.addPerson("P-ANNA", "Anna", 11);
      f.addDetectedFace({"M-1", 11, {0.2, 0.8}, {0.4, 0.8}, {0.2, 0.5}, {0.4, 0.5}});
      f.nameFace(versionId, master, 11);
      f.addDetectedFace({"M-1", 50, {0.6, 0.4}, {0.7, 0.4}, {0.6, 0.2}, {0.7, 0.2}});
      f.close();
    }
    const auto result =
        destination.convert(ApertureCatalogHelper::make(library, CatalogHelperConfiguration{}), folder.path() / "out");
    ASSERT_TRUE(result);
    EXPECT_EQ(namedUnder(*result, {"Face regions"}), destination.lost) << result->csvData().value_or("");
  }
}

// A person keyword no photo carries is a person all the same: where it arrives as a plain keyword,
// or not at all, the report names it with the people.
TEST(UnnamedFaces, PeopleNoRegionShowsAreNamedWhereThePersonIsLost) {
  const std::string zoe = "Zoe\u0308", yuki = "\u7531\u7D00";
  const Items both{{"Face", yuki}, {"Face", zoe}};
  const std::vector<Destination> destinations{
      {"Capture One", intoCaptureOne, both},
      {"Luminar", intoLuminar, both},
      {"Photos", intoPhotos, both},
      {"folders without sidecars", intoTree(false), both},
      // Zoë's sidecar names her as shown; nothing names the other.
      {"folders with sidecars", intoTree(true), {{"Face", yuki}}},
  };
  expectPeopleNamed(destinations, testing::buildFacelessPeopleLightroomCatalog);
}

// A person is one keyword, not one name: another person of the same name, or a plain keyword of
// it, that photos show does not stand for one no photo shows.
TEST(UnnamedFaces, APersonNoPhotoShowsIsNamedBesideNamesakesThatPhotosShow) {
  const std::vector<Destination> destinations{
      {"folders with sidecars", intoTree(true), {{"Face", "Anna"}, {"Face", "Ben"}, {"Face", "Carla"}}},
      {"Photos", intoPhotos, {{"Face", "Anna"}, {"Face", "Ben"}, {"Face", "Carla"}}},
  };
  expectPeopleNamed(destinations, testing::buildNamesakePeopleLightroomCatalog);
}

// iView's "People" root only groups its people: the report names the people the photos show, never
// the root as a person no photo shows.
TEST(UnnamedFaces, IViewsRootOfPeopleIsNoPerson) {
  namespace fx = tremoline::testing::iview;
  const Items people{{"Face", "Anna"}, {"Face", "Ben"}, {"Face", "London"}};
  const std::vector<Destination> destinations{
      {"Capture One", intoCaptureOne, people},
      {"Luminar", intoLuminar, people},
      {"folders without sidecars", intoTree(false), people},
  };
  for (const auto& destination : destinations) {
    SCOPED_TRACE(destination.name);
    tests::TemporaryFolder folder;
    const auto catalogPath = folder.path() / "source" / "Photos.ivc";
    fx::write(catalogPath, fx::build(fx::standardCatalog(true, fx::fakeJpeg())));
    fx::writeMediaFiles(folder.path() / "media");
    catalogVolumeService().addVolumeMapping("Macintosh HD", (folder.path() / "media" / "Macintosh HD").string());
    catalogVolumeService().addVolumeMapping("Photos", (folder.path() / "media" / "Photos").string());
    auto reader = IVCatalogHelper::make(catalogPath.string(), CatalogHelperConfiguration(), CatalogType::iViewMedia());
    reader->load(CatalogLoadingHint::standard);
    const auto result = destination.convert(reader, folder.path() / "out");
    ASSERT_TRUE(result);
    EXPECT_EQ(namedUnder(*result, {"Face regions and people", "People no photo shows"}), destination.lost)
        << result->csvData().value_or("");
  }
}

}  // namespace
}  // namespace tremoline::kit
