// Pointing Luminar 4's gallery at an image: the four writes of its user defaults, made through a
// runner the tests replace, and nothing run where Luminar 4 is not installed.

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/util/file_system_helpers.h"
#include "kit/luminar/luminar_catalog_opener.h"
#include "kit/model/catalog_errors.h"
#include "support/kit/luminar/luminar_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::tests {
namespace {

using namespace tremoline::kit;

// One command as the opener handed it to the runner. It is recorded instead of started, so the
// tests never touch real user defaults.
struct DefaultsRun {
  std::string executable;
  std::vector<std::string> arguments;
};

// Gives the error case of a failed result, or nothing for a success, so that a test can compare
// both outcomes with one expression.
std::optional<CatalogOpenError::Case> failureOf(const CatalogOpenResult& result) {
  const auto* error = std::get_if<std::exception_ptr>(&result);
  if (!error) return std::nullopt;
  try {
    std::rethrow_exception(*error);
  } catch (const CatalogOpenError& openError) {
    return openError.errorCase();
  } catch (...) {
  }
  // An exception of another type marks the test as failed. The case returned after it merely
  // satisfies the signature and says nothing about the result.
  ADD_FAILURE() << "not a CatalogOpenError";
  return CatalogOpenError::Case::failedToOpenTheCatalog;
}

class LuminarOpenerTest : public ::testing::Test {
 protected:
  // The catalog file has to exist before open is called, since make gives no opener for a missing
  // one.
  void SetUp() override {
    path = folder.file("Trip.luminar");
    LuminarFixture fixture(path);
  }

  // Runs the opener with a replaced installation check and a replaced runner. failingRun counts
  // from 0 and names the run that throws.
  CatalogOpenResult open(const std::string& versionId, bool installed, std::optional<std::size_t> failingRun = {}) {
    runs.clear();
    const auto opener = Luminar4CatalogOpener::make(
        path, [installed] { return installed; },
        [&, failingRun](const std::string& executable, const std::vector<std::string>& arguments) {
          // The throw comes before the recording, so with failingRun 2 the runs 0 and 1 are
          // recorded and the third is not.
          if (failingRun && runs.size() == *failingRun) throw std::runtime_error("cannot start");
          runs.push_back({executable, arguments});
        });
    EXPECT_TRUE(opener);
    std::optional<CatalogOpenResult> result;
    int calls = 0;
    // The callback writes to locals of this method, so it has to be called before openVersion
    // returns, and exactly once.
    opener->openVersion(versionId, [&](CatalogOpenResult r) {
      ++calls;
      result = std::move(r);
    });
    EXPECT_EQ(calls, 1);
    return *result;
  }

  TemporaryFolder folder;
  std::string path;
  std::vector<DefaultsRun> runs;
};

TEST_F(LuminarOpenerTest, WritesTheGalleryStateInFourRuns) {
  const auto result = open("5F1C-ABCD-MV", true);
  ASSERT_FALSE(failureOf(result));
  EXPECT_EQ(std::get<std::string>(result), path);
  // The domain is a full path below the real home directory and not just a bundle name.
  const auto domain = core::realHomeDirectory() + "/Library/Preferences/com.skylum.luminar4";
  ASSERT_EQ(runs.size(), 4u);
  for (const auto& run : runs) EXPECT_EQ(run.executable, "/usr/bin/defaults");
  // The image id is the version id without its "-MV": "5F1C-ABCD-MV" becomes "5F1C-ABCD". The
  // selection in the next run is written as an array with this one id.
  EXPECT_EQ(runs[0].arguments,
            (std::vector<std::string>{"write", domain, "kMPGalleryModelCurrentIndexDefault", "5F1C-ABCD"}));
  EXPECT_EQ(runs[1].arguments, (std::vector<std::string>{"write", domain, "kMPGalleryModelSelectedIndexesDefault",
                                                         "-array", "5F1C-ABCD"}));
  EXPECT_EQ(runs[2].arguments, (std::vector<std::string>{"write", domain, "kMPInstrumentStateDefault", "2"}));
  EXPECT_EQ(runs[3].arguments,
            (std::vector<std::string>{"write", domain, "MPCurrentNodeIdentifier", "MPSystemNodeCalendar"}));
  // The bundle name is put in lower case for the file name.
  EXPECT_EQ(Luminar4CatalogOpener::preferencesDomain("/Users/anna", "com.Skylum.Luminar4"),
            "/Users/anna/Library/Preferences/com.skylum.luminar4");
}

TEST_F(LuminarOpenerTest, IdentifiersAndFailures) {
  struct Case {
    const char* versionId;
    bool installed;
    std::optional<std::size_t> failingRun;
    std::optional<CatalogOpenError::Case> failure;
    std::size_t runs;
    const char* imageId;
  };
  using C = CatalogOpenError::Case;
  // The installation check comes first, so a bad id is not noticed without the application. The
  // ending must be "-MV" in capitals and is removed once, which makes "IMG-MV-MV" the image
  // "IMG-MV"; a bare "-MV" gives an empty image id and is still written.
  const std::vector<Case> cases{
      {"IMG-MV", false, std::nullopt, C::targetAppIsNotInstalled, 0, ""},
      {"IMG", false, std::nullopt, C::targetAppIsNotInstalled, 0, ""},  // nothing is run, whatever the name
      {"IMG", true, std::nullopt, C::failedToFindVersionForOpening, 0, ""},
      {"IMG-mv", true, std::nullopt, C::failedToFindVersionForOpening, 0, ""},
      {"-MV", true, std::nullopt, std::nullopt, 4, ""},
      {"IMG-MV-MV", true, std::nullopt, std::nullopt, 4, "IMG-MV"},
      {"IMG-MV", true, 2, C::unexpectedError, 2, "IMG"},  // the writes made stay
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.versionId);
    const auto result = open(c.versionId, c.installed, c.failingRun);
    EXPECT_EQ(failureOf(result), c.failure);
    ASSERT_EQ(runs.size(), c.runs);
    // The first run ends with the image id. Cases that fail before anything is run have no such
    // argument to compare.
    if (!runs.empty()) { EXPECT_EQ(runs[0].arguments.back(), c.imageId); }
  }
}

TEST_F(LuminarOpenerTest, MadeForExistingCatalogsAndNeverOpenHere) {
  EXPECT_FALSE(Luminar4CatalogOpener::make(folder.file("Missing.luminar")));
  const auto opener = Luminar4CatalogOpener::make(path);
  ASSERT_TRUE(opener);
  EXPECT_EQ(opener->catalogType(), CatalogType::luminar4());
  EXPECT_FALSE(opener->isCatalogOpenInApp());
  std::optional<CatalogOpenResult> result;
  // No check or runner is passed to make here, so the opener uses its own.
  opener->openVersion("IMG-MV", [&](CatalogOpenResult r) { result = std::move(r); });
  ASSERT_TRUE(result);
  EXPECT_EQ(failureOf(*result), CatalogOpenError::Case::targetAppIsNotInstalled);
  // The factory is given nothing but the path and must still find the opener for Luminar 4.
  const auto viaFactory = CatalogOpenerFactory::getCatalogOpener(path);
  ASSERT_TRUE(viaFactory);
  EXPECT_EQ(viaFactory->catalogType(), CatalogType::luminar4());
}

}  // namespace
}  // namespace tremoline::tests
