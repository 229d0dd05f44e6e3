// Capture One keeps the IPTC credit line in its "Provider" column, apart from the source.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kit/captureone/captureone_catalog_helper.h"
#include "kit/metadata/meta_utilities.h"
#include "kit/model/catalog_volume.h"
#include "platform/volumes/volume_service.h"
#include "support/kit/captureone/captureone_fixture.h"
#include "support/kit/copying_conversion.h"
#include "support/scoped_time_zone.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// The IPTC record the writers take of the version of the image with this file.
std::optional<IPTC> iptcOfImage(CaptureOneCatalogHelper& reader, const std::string& file) {
  for (const auto& version : reader.versions(nullptr)) {
    const auto master = reader.master(version->masterUuid());
    if (!master || master->fileName() != file) continue;
    const auto container = MetaUtilities::makeMetaContainer(*version, false, std::nullopt, std::nullopt);
    return container ? container->iptc : std::nullopt;
  }
  return std::nullopt;
}

std::shared_ptr<CaptureOneCatalogHelper> opened(const fs::path& package) {
  auto reader = CaptureOneCatalogHelper::make(package.string(), {});
  EXPECT_TRUE(reader && reader->load(CatalogLoadingHint::standard)) << package;
  return reader;
}

TEST(CaptureOneCreditLine, TheProviderIsTheCreditLineTypedAsOneTextAndAWrittenCatalogKeepsIt) {
  tests::ScopedTimeZone zone("UTC");
  tests::TemporaryFolder folder;
  const auto package = ::tremoline::testing::writeGoldenCaptureOneCatalog(folder.path(), 1600);
  auto service = std::make_shared<platform::VolumeService>();
  service->addVolumeMapping("Fixture Disk", (folder.path() / "Fixture").string());
  setCatalogVolumeService(service);
  struct Restore {
    ~Restore() { setCatalogVolumeService(nullptr); }
  } restore;

  const auto source = opened(package);
  ASSERT_TRUE(source);
  const auto read = iptcOfImage(*source, "IMG_0002.CR3");
  ASSERT_TRUE(read);
  // Its comma is part of the credit, not a list.
  EXPECT_EQ(read->status.creditLine, std::vector<std::string>{"Agence \xC3\x89t\xC3\xA9, Lyon"});
  EXPECT_EQ(read->status.source, "Own work");

  const auto out = folder.path() / "out";
  const auto result = testing::copyingConversion("Capture One", source, out);
  ASSERT_TRUE(result);
  EXPECT_EQ(testing::lossLinesNaming(*result, "IMG_0002.CR3"), std::vector<std::string>{});
  fs::path written;
  for (const auto& entry : fs::recursive_directory_iterator(out))
    if (entry.path().extension() == ".cocatalog") written = entry.path();
  ASSERT_FALSE(written.empty());
  const auto back = opened(written);
  ASSERT_TRUE(back);
  const auto again = iptcOfImage(*back, "IMG_0002.CR3");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status.creditLine, read->status.creditLine);
  EXPECT_EQ(again->status.source, read->status.source);
}

}  // namespace
}  // namespace tremoline::kit
