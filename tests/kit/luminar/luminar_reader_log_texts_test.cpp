// The Luminar reader's own log lines, each for the damaged catalog that gives it: a broken row or
// edit state costs that item only, and the log says which and why.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "kit/luminar/luminar_catalog_helper.h"
#include "support/kit/captured_kit_log.h"
#include "support/kit/luminar/luminar_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

using platform::LogLevel;
using tests::LuminarFixture;
using tests::LuminarImageRow;

TEST(LuminarReaderLogTexts, DamagedRowsAndStatesAreLoggedInTheReadersWords) {
  struct Case {
    const char* name;
    /// Damages a catalog holding one volume (id 1) with one folder (id `folder`).
    std::function<void(LuminarFixture&, std::int64_t folder)> damage;
    LogLevel level;
    const char* line;
  };
  const auto image = [](const char* guid, std::int64_t folder) {
    LuminarImageRow row;
    row.guid = guid;
    row.fileName = std::string(guid) + ".jpg";
    row.pathId = folder;
    return row;
  };
  const Case cases[] = {
      {"a volume whose record is no JSON",
       [](LuminarFixture& f, std::int64_t) {
         f.db().execute("INSERT INTO volumes (_id_int_64, guid_wide_ch, info_wide_ch) VALUES (7, 'VOL-BAD', 'x{')");
       },
       LogLevel::error, "Failed to decode volume VOL-BAD in LuminarFileVolume because of error "},
      {"a volume without its mount point",
       [](LuminarFixture& f, std::int64_t) {
         f.db().execute("INSERT INTO volumes (_id_int_64, guid_wide_ch, info_wide_ch) VALUES (7, 'VOL-BARE', '{}')");
       },
       LogLevel::error, "Failed to find a mount point in VOL-BARE for LuminarFileVolume. Aborting."},
      {"a volume row holding NULL",
       [](LuminarFixture& f, std::int64_t) {
         f.db().execute("INSERT INTO volumes (_id_int_64, guid_wide_ch, info_wide_ch) VALUES (7, 'VOL-NULL', NULL)");
       },
       LogLevel::error, "Skipping a row of the Luminar table volumes (_id_int_64=7): "},
      {"an edit state that is not on disk",
       [&](LuminarFixture& f, std::int64_t folder) {
         f.addState(f.addImage(image("IMG-MISSING", folder)), "STATE-MISSING", false, true);
       },
       LogLevel::error, "The Luminar image IMG-MISSING.jpg is read without its edits: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tests::TemporaryFolder folder;
    const auto path = folder.file("Damaged.luminar");
    auto fixture = std::make_unique<LuminarFixture>(path, 119, 4, true);
    const auto volume = fixture->addVolume("VOL-1", "/Volumes/Photos");
    const auto where = fixture->addPath(volume, "2021/Lisbon");
    fixture->addImage(image("IMG-GOOD", where));
    c.damage(*fixture, where);
    fixture->close();
    ::tremoline::testing::CapturedKitLog log;
    auto reader = LuminarCatalogHelper::make(path, {});
    ASSERT_TRUE(reader);
    reader->load(CatalogLoadingHint::standard);
    reader->masters(nullptr);
    reader->versions(nullptr);
    EXPECT_TRUE(log.has(c.level, c.line)) << log.all();
  }
}

}  // namespace
}  // namespace tremoline::kit
