// A destination that keeps no face regions names each photo that loses a region nobody was named
// for, beside the people whose faces it loses.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/captureone/creator/captureone_catalog_creator_options.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/luminar/creator/luminar_catalog_creator.h"
#include "kit/luminar/creator/luminar_catalog_creator_options.h"
#include "support/kit/lightroom/lightroom_face_links.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

struct Destination {
  const char* name;
  std::function<std::optional<CatalogCreatorResult>(const std::shared_ptr<CatalogHelper>&, const fs::path&)> convert;
};

TEST(UnnamedFaces, TheFacesLossNamesThePhotosOfUnnamedRegionsAndThePeople) {
  const std::vector<Destination> destinations{
      {"Capture One",
       [](const auto& reader, const fs::path& out) {
         return convertIntoCaptureOne(
                    reader, CaptureOneCatalogCreatorOptions("Out", CaptureOneLibraryVersion::v23, out.string()))
             .result;
       }},
      {"Luminar",
       [](const auto& reader, const fs::path& out) {
         return convertIntoLuminar(reader, LuminarCatalogCreatorOptions("Out", out.string())).result;
       }},
      {"folders without sidecars",
       [](const auto& reader, const fs::path& out) {
         FoldersCatalogCreatorOptions options("Out", out.string());
         options.copyReferencedMasterFiles_ = true;
         return convertIntoFolders(reader, options).result;
       }},
  };
  for (const auto& destination : destinations) {
    SCOPED_TRACE(destination.name);
    tests::TemporaryFolder folder;
    const auto source = testing::buildFaceLinksLightroomCatalog(folder.path() / "source");
    const auto result = destination.convert(LightroomCatalogHelper::make(source, {}), folder.path() / "out");
    ASSERT_TRUE(result);
    const auto log = result->csvData().value_or("");
    // The result's log holds one issue a line, its columns parted by tabs.
    std::set<std::pair<std::string, std::string>> items;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
      std::vector<std::string> row;
      std::istringstream cells(line);
      for (std::string cell; std::getline(cells, cell, '\t');) row.push_back(cell);
      if (row.size() > 4 && row[1].rfind("Loss", 0) == 0 && row[4].rfind("Face regions and people", 0) == 0)
        items.emplace(row[2], row[3]);
    }
    EXPECT_EQ(items,
              (std::set<std::pair<std::string, std::string>>{{"Face", "Ju\u0308rgen"}, {"Version", "Strand.jpg"}}))
        << log;
  }
}

}  // namespace
}  // namespace tremoline::kit
