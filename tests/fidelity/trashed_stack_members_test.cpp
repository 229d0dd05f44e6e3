// A stack member in the source's trash is no part of the conversion: the stack keeps the photos the
// run converts, and a stack of trashed photos only is neither written nor reported.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/db/database.h"
#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/conversion/conversion_run.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/luminar/creator/luminar_catalog_creator.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/catalog_listing.h"
#include "support/kit/aperture/aperture_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// Each stack of the catalog as the number of its members.
std::vector<std::size_t> stackSizes(const std::string& path) {
  // An empty list means either that no reader opened the path or that the catalog has no stacks.
  // Callers therefore compare with an exact, non-empty list, which a failed read cannot match.
  auto reader = CatalogHelperFactory::getCatalogHelper(path, {});
  if (!reader) return {};
  reader->load(CatalogLoadingHint::standard);
  std::vector<std::size_t> out;
  // A stack left without members is still listed, as 0, so comparing with {2} also catches an
  // empty stack in the destination.
  if (auto* stacks = capability<HasStacks>(reader.get()))
    for (const auto& stack : stacks->stacks())
      if (stack) out.push_back(stack->versionUuids().size());
  return out;
}

// EXPECT rather than ASSERT, so each failed row is printed with its details and the caller goes on
// to its other checks.
void expectNoFailedTask(const CatalogCreatorResult& result) {
  for (const auto& row : result.issueRows()) EXPECT_NE(row.issueType, "Failed task") << row.details;
}

class TrashedStackMembers : public ::testing::Test {
 protected:
  void SetUp() override { library = tests::writeTrashedStackMemberApertureLibrary(folder.path().string()); }
  // Makes a new helper on each call, so no conversion starts from a reader that an earlier one has
  // used.
  std::shared_ptr<CatalogHelper> reader() const { return CatalogHelperFactory::getCatalogHelper(library, {}); }
  // The source library is written directly into this folder, so each conversion writes to a
  // subfolder of its own.
  tests::TemporaryFolder folder;
  std::string library;
};

TEST_F(TrashedStackMembers, TheStackKeepsItsConvertedPhotosWhereStacksAreKept) {
  {
    SCOPED_TRACE("Lightroom");
    LightroomCatalogCreatorOptions options("Out", LRLibraryVersion::v12, (folder.path() / "lr").string());
    const auto outcome = convertIntoLightroom(reader(), options);
    ASSERT_FALSE(outcome.error);
    // Both are dereferenced below. A failure here leaves the whole test body, so the Capture One
    // block does not run either.
    ASSERT_TRUE(outcome.result && outcome.catalogPath);
    expectNoFailedTask(*outcome.result);
    // The run's own count must agree with what reading the catalog back finds: one stack, of two
    // members.
    EXPECT_EQ(outcome.result->stackCount(), 1);
    EXPECT_EQ(stackSizes(*outcome.catalogPath), std::vector<std::size_t>{2});
    // Managed files have no root folder of their own: the stack is one of the collection of complex
    // stacks, with its two photos in their order, and the stack of trashed photos is not written.
    core::db::Database db(*outcome.catalogPath);
    // An aggregate without GROUP BY yields one row even for an empty table, so the row can be
    // dereferenced unchecked.
    EXPECT_EQ(db.fetchOne("SELECT count(*) AS n FROM AgLibraryCollectionStack")->get<std::int64_t>("n"), 1);
    // The subquery sorts the positions before they are joined. The two kept photos must be
    // numbered without a gap: "1,3" would fail. Only the numbers are compared, not which photo
    // holds which.
    EXPECT_EQ(db.fetchOne("SELECT group_concat(position) AS p FROM (SELECT position FROM "
                          "AgLibraryCollectionStackImage ORDER BY position)")
                  ->get<std::string>("p"),
              "1,2");
  }
  {
    SCOPED_TRACE("Capture One 23");
    CaptureOneCatalogCreatorOptions options("Out", CaptureOneLibraryVersion::v23, (folder.path() / "c1").string());
    const auto outcome = convertIntoCaptureOne(reader(), options);
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.result && outcome.catalogPath);
    expectNoFailedTask(*outcome.result);
    // The catalog path names the database inside the package, while the reader is given the
    // package folder, hence the parent path.
    EXPECT_EQ(stackSizes(fs::path(*outcome.catalogPath).parent_path().string()), std::vector<std::size_t>{2});
  }
}

TEST_F(TrashedStackMembers, AStackLostInTheDestinationIsNamedByItsConvertedPhotos) {
  const struct {
    const char* destination;
    std::function<std::optional<CatalogCreatorResult>(const fs::path&)> convert;
  } runs[] = {
      {"Luminar AI",
       [&](const fs::path& out) {
         LuminarCatalogCreatorOptions options("Out", out.string());
         options.appVersion = LuminarAppVersion::luminarAI;
         return convertIntoLuminar(reader(), options).result;
       }},
      {"Photos",
       [&](const fs::path& out) {
         NewApplePhotosCatalogCreatorOptions options("Out", out.string());
         // The options are passed by pointer to their base type; the local object lives until the
         // run has returned.
         return runConversion(reader(),
                              NewApplePhotosCatalogCreator::make(&static_cast<const CatalogCreatorOptions&>(options)))
             .result;
       }},
      {"folder tree with XMP",
       [&](const fs::path& out) {
         FoldersCatalogCreatorOptions options("Out", out.string());
         options.exportSidecarXMP_ = true;
         return convertIntoFolders(reader(), options).result;
       }},
  };
  for (std::size_t i = 0; i < std::size(runs); ++i) {
    SCOPED_TRACE(runs[i].destination);
    // The index keeps the outputs apart, as out0, out1 and out2.
    const auto result = runs[i].convert(folder.path() / ("out" + std::to_string(i)));
    ASSERT_TRUE(result);
    expectNoFailedTask(*result);
    std::vector<std::string> stacks;
    for (const auto& row : result->issueRows())
      if (row.objectType == "Stack") stacks.push_back(row.catalogObject);
    // The whole list is compared, so a second row for the stack of trashed photos would fail, as
    // would a trashed member's name within the one row.
    EXPECT_EQ(stacks, std::vector<std::string>{"IMG_0201.JPG, IMG_0203.JPG"});
  }
}

}  // namespace
}  // namespace tremoline::kit
