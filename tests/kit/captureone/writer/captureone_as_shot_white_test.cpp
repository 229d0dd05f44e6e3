// The camera's as-shot white a variant of a raw master takes, where LibRaw does not read the file:
// what the reader's own parse of the file found serves, without a second parse.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "kit/captureone/tasks/captureone_database_task.h"
#include "kit/captureone/tasks/captureone_develop_settings.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/lightroom/lightroom_definitions.h"
#include "kit/metadata/exiv/exiv_lib.h"
#include "kit/model/version_preview.h"
#include "support/image_fixtures.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/kit/metadata/metadata_fixtures.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// A camera JPEG under a raw name, as exiftool leaves it when it adds the DNG tag of the white the
// camera measured (`neutral`: none for a file without it).
void writeRawNamedJpeg(const fs::path& path, const std::optional<std::string>& neutral) {
  // exiftool goes by the name: the file is tagged as the JPEG it is, then renamed.
  const auto named = fs::path(path.string() + ".jpg");
  testing::writeBytes(named, *testing::sceneImage(30, 20).jpegData(0.9));
  std::vector<std::string> tags{"-Make=Canon", "-Model=Canon EOS R5"};
  if (neutral) tags.push_back("-IFD0:AsShotNeutral=" + *neutral);
  test::tagWithExiftool(named.string(), tags);
  fs::rename(named, path);
}

// The reader's answer is the file as it was read: a file without the tag is not parsed again (so a
// tag written since is not seen), one with it gives its own multipliers, and one the reader could
// not parse is asked itself, as is a preview's copy of a master.
TEST(CaptureOneAsShotWhite, TheReadersParseOfARawNamedFileServes) {
  tests::TemporaryFolder folder;
  const auto photos = folder.path() / "Photos";
  fs::create_directories(photos);
  writeRawNamedJpeg(photos / "IMG_0001.CR2", std::nullopt);
  writeRawNamedJpeg(photos / "IMG_0002.CR2", std::string("0.5 1 0.8"));
  // Cut short while it was copied: nothing reads it.
  auto cut = *testing::sceneImage(30, 20).jpegData(0.9);
  cut.resize(40);
  testing::writeBytes(photos / "IMG_0003.CR2", cut);
  const auto catalogPath = folder.file("Raw.lrcat");
  {
    tests::LightroomFixture f(catalogPath);
    const auto root = f.addFolder(f.addRootFolder(photos.string() + "/", "Photos"), "");
    tests::LightroomImageRow raw;
    raw.fileFormat = "RAW";
    f.addMaster("PLAIN", root, "IMG_0001", raw);
    f.addMaster("NEUTRAL", root, "IMG_0002", raw);
    f.addMaster("BARE", root, "IMG_0003", raw);
    f.close();
  }
  auto reader = LightroomCatalogHelper::make(catalogPath, {});
  ASSERT_TRUE(reader);
  reader->load(CatalogLoadingHint::standard);
  ASSERT_EQ(reader->masters(nullptr).size(), 3u);
  for (const char* name : {"IMG_0001.CR2", "IMG_0003.CR2"}) writeRawNamedJpeg(photos / name, std::string("0.25 1 0.5"));

  const std::string own = "2.000000;1.000000;1.250000";
  const std::string bareNow = "4.000000;1.000000;2.000000";
  for (const auto& [uuid, holds, text] :
       {std::tuple{"PLAIN", std::optional<bool>(false), std::optional<std::string>()},
        std::tuple{"NEUTRAL", std::optional<bool>(true), std::optional<std::string>(own)},
        std::tuple{"BARE", std::optional<bool>(), std::optional<std::string>(bareNow)}}) {
    SCOPED_TRACE(uuid);
    const auto master = reader->master(uuid);
    ASSERT_TRUE(master && master->isTrulyRaw());
    EXPECT_FALSE(master->cct());
    EXPECT_EQ(master->holdsAsShotNeutral(), holds);
    EXPECT_EQ(captureone_tasks::asShotWhiteBalance(*master), text);
  }
  // What the file gives read on its own.
  const auto values = ExivLib().readAsShotFrom((photos / "IMG_0002.CR2").string());
  ASSERT_TRUE(values && values->size() == 3);
  EXPECT_EQ(captureOneWhiteBalanceString((*values)[0], (*values)[1], (*values)[2]), own);

  const auto plain = std::dynamic_pointer_cast<LightroomMasterDefinition>(reader->master("PLAIN"));
  ASSERT_TRUE(plain);
  const VersionPreview onDisk("PLAIN", PreviewQuality::largeSize, ImageType::JPG, 300, 200,
                              std::string("/previews/p.jpg"), std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  const auto copy = std::get<0>(plain->synthesize(*reader->version("PLAIN"), onDisk, "", false));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->holdsAsShotNeutral(), std::nullopt);
}

}  // namespace
}  // namespace tremoline::kit
