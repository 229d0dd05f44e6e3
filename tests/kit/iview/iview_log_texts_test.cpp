// The iView reader's own log lines, each for the catalog content that gives it.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "kit/iview/iview_catalog_helper.h"
#include "support/kit/captured_kit_log.h"
#include "support/kit/iview/iview_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fx = testing::iview;
using platform::LogLevel;

TEST(IVLogTexts, ContentTheReaderLeavesOutIsLoggedInItsWords) {
  const struct {
    const char* name;
    // Runs on a freshly made standard catalog before it is built into bytes, so an empty lambda
    // tests that catalog as it stands.
    std::function<void(fx::Catalog&)> change;
    LogLevel level;
    std::string line;
  } cases[] = {
      // The standard catalog holds a text file among its pictures.
      {"a file of no known kind", [](fx::Catalog&) {}, LogLevel::severe, "Unknown asset type "},
      {"more user fields than there are codes",
       [](fx::Catalog& catalog) {
         // The standard catalog brings user fields of its own; without clearing them the total
         // would not be the 17 that the expected line names, one more than the 16 codes.
         catalog.userFields.clear();
         for (int i = 1; i <= 17; ++i) catalog.userFields.push_back("Field " + std::to_string(i));
       },
       LogLevel::warning, ": 17 user fields defined, the ones after the 16th are left out"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tests::TemporaryFolder folder;
    auto catalog = fx::standardCatalog(true, fx::fakeJpeg(5));
    c.change(catalog);
    const auto path = folder.path() / "Photos.ivc";
    fx::write(path, fx::build(catalog));
    ::tremoline::testing::CapturedKitLog log;
    // The log capture already exists here, so a line counts whether make, load or masters writes
    // it.
    auto reader = IVCatalogHelper::make(path.string(), CatalogHelperConfiguration(), CatalogType::iViewMedia());
    // A failed assertion leaves the whole test, so the remaining cases would not run either.
    ASSERT_TRUE(reader);
    reader->load(CatalogLoadingHint::standard);
    reader->masters(nullptr);
    EXPECT_TRUE(log.has(c.level, c.line)) << log.all();
  }
}

}  // namespace
}  // namespace tremoline::kit
