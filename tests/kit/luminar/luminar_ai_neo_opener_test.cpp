// The Luminar AI and Neo openers: the four preference writes, what stops them, and the answers of
// a machine without Luminar.

#include "kit/luminar/luminar_ai_neo_opener.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kit/model/catalog_errors.h"
#include "kit/reader/catalog_kind_registry.h"
#include "kit/reader/catalog_opener_factory.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// Drives the opener against a simulated computer, so that its commands can be recorded and
// compared word for word. Machine supplies the callbacks through which the opener asks about
// installed and running applications and runs its commands. Fixture provides a catalog file that
// exists, and open() turns the opener's callback into an Outcome the tests can compare. The last
// test uses no Machine: it takes openers from the factory, so it depends on the computer it runs
// on having no Luminar.
struct Machine {
  std::set<std::string> installed;
  std::set<std::string> running;
  std::vector<std::vector<std::string>> runs;
  std::vector<std::optional<int>> statuses;  // one per run; absent runs exit 0
  std::optional<std::vector<std::string>> openCatalogs;

  // The callbacks hold a pointer to this Machine and read its fields when they are called, not
  // when the opener is made. A test may therefore change running or openCatalogs after make(), but
  // the Machine must outlive the opener and stay where it is.
  LuminarOpenerEnvironment environment() {
    LuminarOpenerEnvironment environment;
    environment.isInstalled = [this](const std::string& bundle) { return installed.count(bundle) > 0; };
    environment.isRunning = [this](const std::string& bundle) { return running.count(bundle) > 0; };
    environment.run = [this](const std::vector<std::string>& arguments) -> std::optional<int> {
      runs.push_back(arguments);
      // The current run is already recorded, so its status sits at size() - 1. With statuses {0,
      // nullopt} the second run has size 2, reads index 1 and reports a command that could not
      // start; a third run would exit 0.
      return runs.size() <= statuses.size() ? statuses[runs.size() - 1] : std::optional<int>(0);
    };
    environment.homeFolder = [] { return std::string("/home/anna"); };
    environment.currentCatalogPaths = [this](const std::string&) { return openCatalogs; };
    return environment;
  }
};

struct Outcome {
  std::optional<std::string> path;
  std::optional<CatalogOpenError::Case> error;
  // Counted so that a test notices a callback that is called twice or not at all.
  int calls = 0;
};

// The callback writes into a local variable by reference, so this works only while openVersion
// calls back before it returns. An exception other than CatalogOpenError leaves both path and
// error empty, which no expected outcome matches.
Outcome open(LuminarAINeoCatalogOpener& opener, const std::string& versionId) {
  Outcome outcome;
  opener.openVersion(versionId, [&](CatalogOpenResult result) {
    ++outcome.calls;
    if (const auto* text = std::get_if<std::string>(&result)) {
      outcome.path = *text;
      return;
    }
    try {
      std::rethrow_exception(std::get<std::exception_ptr>(result));
    } catch (const CatalogOpenError& error) {
      outcome.error = error.errorCase();
    } catch (...) {
    }
  });
  return outcome;
}

// The folder must stay declared before the catalog: members are initialised in that order, and the
// catalog's initialiser writes its file into the folder.
struct Fixture {
  tests::TemporaryFolder folder;
  std::string catalog = [this] {
    const auto path = folder.path() / "Trip.luminarai";
    std::ofstream(path) << "catalog";
    return path.string();
  }();
};

TEST(LuminarAINeoOpener, WritesTheFourGalleryPreferencesOfTheImage) {
  Fixture fixture;
  Machine machine;
  machine.installed = {"com.skylum.luminarAI"};
  // The flag chooses the application: false gives the Luminar AI opener, true the Neo one.
  auto opener = LuminarAINeoCatalogOpener::make(fixture.catalog, false, machine.environment());
  ASSERT_TRUE(opener);
  EXPECT_EQ(opener->catalogType().rawValue(), CatalogType::luminarAI().rawValue());
  const auto outcome = open(*opener, "123-MV");
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_EQ(outcome.path, fixture.catalog);
  // The domain is the identifier in lower case, the image identifier loses only its final "-MV".
  const std::string domain = "/home/anna/Library/Preferences/com.skylum.luminarai";
  const std::vector<std::vector<std::string>> expected{
      {"/usr/bin/defaults", "write", domain, "kMPGalleryModelCurrentIndexDefault", "123"},
      {"/usr/bin/defaults", "write", domain, "kMPGalleryModelSelectedIndexesDefault", "-array", "123"},
      {"/usr/bin/defaults", "write", domain, "kMPInstrumentStateDefault", "2"},
      {"/usr/bin/defaults", "write", domain, "MPCurrentNodeIdentifier", "MPSystemNodeCalendar"}};
  EXPECT_EQ(machine.runs, expected);
  // Forgets the first four commands, so that the size and index checks below see the second
  // opening alone.
  machine.runs.clear();
  EXPECT_EQ(open(*opener, "-MV").path, fixture.catalog);
  ASSERT_EQ(machine.runs.size(), 4u);
  EXPECT_EQ(machine.runs[0][4], "");
}

TEST(LuminarAINeoOpener, NeoWritesIntoTheSetappEditionsDomainWhenThatIsInstalled) {
  Fixture fixture;
  Machine machine;
  machine.installed = {"com.skylum.luminarneo-setapp"};
  auto opener = LuminarAINeoCatalogOpener::make(fixture.catalog, true, machine.environment());
  ASSERT_TRUE(opener);
  EXPECT_EQ(opener->bundleIdentifier(), "com.skylum.luminarneo-setapp");
  // Cutting at the first hyphen would give "A". The expected "A-B" shows that the hyphens within
  // an identifier survive.
  EXPECT_EQ(open(*opener, "A-B-MV").path, fixture.catalog);
  ASSERT_EQ(machine.runs.size(), 4u);
  EXPECT_EQ(machine.runs[0][2], "/home/anna/Library/Preferences/com.skylum.luminarneo-setapp");
  EXPECT_EQ(machine.runs[0][4], "A-B");
}

TEST(LuminarAINeoOpener, FailuresStopTheWrites) {
  Fixture fixture;
  struct Case {
    const char* name;
    std::set<std::string> installed;
    std::vector<std::optional<int>> statuses;
    std::string versionId;
    CatalogOpenError::Case error;
    // Counts the commands attempted, including the one that failed. With statuses {0, 0, 1} the
    // third command fails and the fourth is not tried, which gives 3.
    std::size_t runs;
  };
  const std::vector<Case> cases{
      {"not installed", {}, {}, "1-MV", CatalogOpenError::Case::targetAppIsNotInstalled, 0},
      {"no version suffix",
       {"com.skylum.luminarneo"},
       {},
       "123",
       CatalogOpenError::Case::failedToFindVersionForOpening,
       0},
      {"cannot start",
       {"com.skylum.luminarneo"},
       {0, std::nullopt},
       "1-MV",
       CatalogOpenError::Case::unexpectedError,
       2},
      // A write that fails is no success: Luminar would show another image.
      {"exits non-zero",
       {"com.skylum.luminarneo"},
       {0, 0, 1},
       "1-MV",
       CatalogOpenError::Case::failedToPrepareForOpening,
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new Machine for each case keeps the recorded runs of one case out of the count of the
    // next.
    Machine machine;
    machine.installed = c.installed;
    machine.statuses = c.statuses;
    auto opener = LuminarAINeoCatalogOpener::make(fixture.catalog, true, machine.environment());
    ASSERT_TRUE(opener);
    const auto outcome = open(*opener, c.versionId);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.path);
    EXPECT_EQ(outcome.error, c.error);
    EXPECT_EQ(machine.runs.size(), c.runs);
  }
}

// The three conditions are added one at a time to the same opener, so each false answer has one
// known cause. This relies on the opener asking the environment anew at each call.
TEST(LuminarAINeoOpener, IsOpenOnlyWhenRunningWithThisCatalog) {
  Fixture fixture;
  Machine machine;
  auto opener = LuminarAINeoCatalogOpener::make(fixture.catalog, false, machine.environment());
  ASSERT_TRUE(opener);
  EXPECT_FALSE(opener->isCatalogOpenInApp());  // preferences unknown
  machine.openCatalogs = std::vector<std::string>{fixture.catalog};
  EXPECT_FALSE(opener->isCatalogOpenInApp());  // not running
  machine.running = {"com.skylum.luminarAI"};
  EXPECT_TRUE(opener->isCatalogOpenInApp());
  machine.openCatalogs = std::vector<std::string>{"/Users/anna/Other.luminarai"};
  EXPECT_FALSE(opener->isCatalogOpenInApp());
}

TEST(LuminarAINeoOpener, TheFactoryGivesOpenersThatFindNoLuminarOnThisMachine) {
  CatalogKindRegistry::shared();  // the kinds register their openers with the registry
  Fixture fixture;
  // A path with no file behind it gives no opener, which is why the fixture writes its catalog
  // first.
  EXPECT_FALSE(LuminarAINeoCatalogOpener::make((fixture.folder.path() / "none.luminarai").string(), false));
  const auto neoPath = fixture.folder.path() / "Trip.luminarneo";
  std::ofstream(neoPath) << "catalog";
  for (const auto& [path, type] :
       {std::pair{fixture.catalog, CatalogType::luminarAI()}, std::pair{neoPath.string(), CatalogType::luminarNeo()}}) {
    auto opener = CatalogOpenerFactory::getCatalogOpener(path);
    ASSERT_TRUE(opener) << path;
    EXPECT_EQ(opener->catalogType().rawValue(), type.rawValue());
    std::optional<CatalogOpenError::Case> error;
    opener->openVersion("1-MV", [&](CatalogOpenResult result) {
      try {
        // If the result held a path, std::get would throw std::bad_variant_access. The catch-all
        // takes it, error stays empty and the comparison below fails, so an unexpected success
        // cannot pass unnoticed.
        std::rethrow_exception(std::get<std::exception_ptr>(result));
      } catch (const CatalogOpenError& e) {
        error = e.errorCase();
      } catch (...) {
      }
    });
    EXPECT_EQ(error, CatalogOpenError::Case::targetAppIsNotInstalled);
    EXPECT_FALSE(opener->isCatalogOpenInApp());
  }
}

}  // namespace
}  // namespace tremoline::kit
