// Opening a variant in Capture One and handing it files, where Capture One is not installed.

#include "kit/captureone/captureone_opener.h"

#include <gtest/gtest.h>

#include "kit/model/catalog_errors.h"
#include "platform/crypto/digest.h"
#include "support/image_fixtures.h"
#include "support/kit/captureone/captureone_fixture.h"
#include "support/kit/folder_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    files[entry.path().string()] =
        entry.is_regular_file() ? platform::Digest::hexOfFile(platform::DigestAlgorithm::sha1, entry.path()) : "dir";
  }
  return files;
}

CatalogOpenError::Case failureOf(const CatalogOpenResult& result) {
  const auto* error = std::get_if<std::exception_ptr>(&result);
  if (!error) ADD_FAILURE() << "expected a failure";
  try {
    std::rethrow_exception(*error);
  } catch (const CatalogOpenError& openError) {
    return openError.errorCase();
  } catch (...) {
  }
  ADD_FAILURE() << "not a CatalogOpenError";
  return CatalogOpenError::Case::unexpectedError;
}

TEST(CaptureOneOpenerTest, AnswersNotInstalledAndLooksVariantsUpWithoutTouchingTheCatalog) {
  tests::TemporaryFolder folder;
  const auto package = testing::writeGoldenCaptureOneCatalog(folder.path(), 1600);
  EXPECT_FALSE(isCaptureOneInstalled());
  const auto opener = CaptureOneCatalogOpener::make(package.string(), false);
  ASSERT_TRUE(opener);
  EXPECT_EQ(opener->documentName(), "Golden");
  EXPECT_EQ(fs::path(opener->databasePath()).filename(), "Golden.cocatalogdb");
  EXPECT_EQ(opener->catalogType(), CatalogType::captureOne());
  EXPECT_FALSE(opener->isCatalogOpenInApp());
  const auto before = snapshot(folder.path());
  std::optional<CatalogOpenResult> result;
  opener->openVersion("A1B2C3D4-0001-4000-8000-000000000001", [&](CatalogOpenResult r) { result = std::move(r); });
  ASSERT_TRUE(result);
  EXPECT_EQ(failureOf(*result), CatalogOpenError::Case::targetAppIsNotInstalled);

  EXPECT_TRUE(opener->lookupVariantId("A1B2C3D4-0001-4000-8000-000000000001"));
  EXPECT_FALSE(opener->lookupVariantId("00000000-0000-0000-0000-000000000000"));
  const auto installed = CaptureOneCatalogOpener::make(package.string(), false, [] { return true; });
  result.reset();
  installed->openVersion("00000000-0000-0000-0000-000000000000", [&](CatalogOpenResult r) { result = std::move(r); });
  ASSERT_TRUE(result);
  EXPECT_EQ(failureOf(*result), CatalogOpenError::Case::failedToFindVersionForOpening);
  EXPECT_EQ(snapshot(folder.path()), before);

  testing::writeBytes(package / "writelock", {'1'});
  EXPECT_TRUE(opener->isCatalogOpenInApp());
  EXPECT_FALSE(CaptureOneCatalogOpener::make((folder.path() / "missing.cocatalog").string(), false));
}

TEST(CaptureOneOpenerTest, SessionsKeepTheExtensionOfTheGivenName) {
  tests::TemporaryFolder folder;
  const auto session = testing::writeGoldenCaptureOneSession(folder.path());
  const auto opener = CaptureOneCatalogOpener::make(session.string(), true);
  ASSERT_TRUE(opener);
  EXPECT_EQ(opener->documentName(), session.filename().string());
  const auto byDatabase = CaptureOneCatalogOpener::make(opener->databasePath(), true);
  ASSERT_TRUE(byDatabase);
  EXPECT_EQ(byDatabase->documentName(), fs::path(opener->databasePath()).filename().string());
  EXPECT_EQ(opener->catalogType(), CatalogType::captureOneSession());
  const auto viaFactory = CatalogOpenerFactory::getCatalogOpener(session.string());
  ASSERT_TRUE(viaFactory);
  EXPECT_EQ(viaFactory->catalogType(), CatalogType::captureOneSession());
}

TEST(CaptureOneOpenerTest, AutomatorReportsNotInstalled) {
  tests::TemporaryFolder folder;
  const auto package = testing::writeGoldenCaptureOneCatalog(folder.path(), 1600);
  const auto automator = CaptureOneCatalogAutomator::make(package.string());
  ASSERT_TRUE(automator);
  EXPECT_EQ(automator->documentName(), "Golden");
  EXPECT_EQ(automator->supportedFeatures(), std::set<AutomationFeatures>{AutomationFeatures::IngestNewMasters});
  std::optional<AutomatorResult> result;
  automator->ingestNewMasterFiles({{"/tmp/a.jpg", std::nullopt, std::nullopt}},
                                  [&](AutomatorResult r) { result = std::move(r); });
  ASSERT_TRUE(result);
  const auto* error = std::get_if<CatalogAutomatorError>(&*result);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->errorCase(), CatalogAutomatorError::Case::IngestionError);
  EXPECT_EQ(error->text(), "CaptureOne not installed");
  EXPECT_FALSE(CaptureOneCatalogAutomator::make((folder.path() / "none").string()));
}

}  // namespace
}  // namespace tremoline::kit
