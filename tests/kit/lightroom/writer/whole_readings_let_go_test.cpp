// The writers that take a Lightroom catalog's photos a part at a time read it whole first; what the
// reader keeps only for those whole readings (each connection's large page cache, some 8 MB after a
// large catalog) must be gone before the parts, the run's largest moment.

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/db/database.h"
#include "core/db/database_writer.h"
#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/luminar/creator/luminar_catalog_creator.h"
#include "support/kit/lightroom/lightroom_source_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

using OnState = std::function<void(const CatalogCreationState&)>;
// Runs one conversion of `reader` into `out`; answers the run's error, if any.
using Convert = std::function<std::exception_ptr(const std::shared_ptr<LightroomCatalogHelper>& reader,
                                                 const std::string& out, const OnState& onState)>;

TEST(WholeReadingsLetGo, EveryWriterByPartsPlansItsPartsWithTheReadersOrdinaryPageCaches) {
  const struct {
    const char* writer;
    Convert convert;
  } cases[] = {
      {"Lightroom Classic",
       [](const auto& reader, const std::string& out, const OnState& onState) {
         LightroomCatalogCreatorOptions options("Converted", LRLibraryVersion::v12, out);
         return convertIntoLightroom(reader, options, onState).error;
       }},
      {"Capture One",
       [](const auto& reader, const std::string& out, const OnState& onState) {
         CaptureOneCatalogCreatorOptions options("Converted", CaptureOneLibraryVersion::v23, out);
         return convertIntoCaptureOne(reader, options, onState).error;
       }},
      {"Luminar",
       [](const auto& reader, const std::string& out, const OnState& onState) {
         LuminarCatalogCreatorOptions options("Converted", out);
         return convertIntoLuminar(reader, options, onState).error;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.writer);
    tests::TemporaryFolder folder;
    const auto source = testing::buildLightroomSourceCatalog(folder.path() / "source");
    const auto reader =
        LightroomCatalogHelper::make(source, CatalogHelperConfiguration{CatalogHelperConfigurationOption(
                                                 CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)});
    ASSERT_TRUE(reader);
    // The idle connections' cache sizes when the first master is planned.
    std::optional<std::vector<std::int64_t>> atFirstMaster;
    const auto error = c.convert(reader, (folder.path() / "out").string(), [&](const CatalogCreationState& state) {
      if (atFirstMaster || !state.masterProgress || !reader->dbQueue()) return;
      auto& sizes = atFirstMaster.emplace();
      reader->dbQueue()->withEachIdleConnection([&](core::db::Database& db) {
        sizes.push_back(db.fetchValue<std::int64_t>("PRAGMA cache_size").value_or(0));
      });
    });
    EXPECT_FALSE(error);
    ASSERT_TRUE(atFirstMaster);
    ASSERT_FALSE(atFirstMaster->empty());
    EXPECT_EQ(*atFirstMaster, std::vector<std::int64_t>(atFirstMaster->size(), -2000));
  }
}

}  // namespace
}  // namespace tremoline::kit
