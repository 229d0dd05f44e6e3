// Names from a catalog as path components, and the check that a written path stays inside its
// destination, links included.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/util/path_string_helpers.h"
#include "support/temporary_folder.h"

namespace tremoline::core {
namespace {

namespace fs = std::filesystem;

TEST(SanitizedPathComponent, NeverLeavesItsFolderNorAddsALevel) {
  const std::pair<std::string, std::string> cases[] = {
      {"IMG_0001.CR2", "IMG_0001.CR2"},
      {"../../../tmp/x", ".._.._.._tmp_x"},
      {"/etc/passwd", "_etc_passwd"},
      {"a\\b", "a_b"},
      {"..", "_"},
      {".", "_"},
      {"", "_"},
      {std::string("/tmp\0x", 6), "_tmp_x"},
      {"line\nfeed\ttab\x7f", "line_feed_tab_"},
      {"東京タワー.jpg", "東京タワー.jpg"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(sanitizedPathComponent(name), expected) << name;

  // A name no file system takes is cut at a character boundary and keeps its extension.
  std::string longName;
  for (int i = 0; i < 100; ++i) longName += "東";
  const auto cut = sanitizedPathComponent(longName + ".jpg");
  EXPECT_LE(cut.size(), 255u);
  EXPECT_TRUE(cut.ends_with("東.jpg")) << cut;
}

TEST(UsablePathText, RefusesNulAndControlCharacters) {
  EXPECT_TRUE(isUsablePathText("/Volumes/Photos/IMG 1.jpg"));
  EXPECT_FALSE(isUsablePathText(""));
  EXPECT_FALSE(isUsablePathText(std::string("/tmp\0/x.jpg", 11)));
  EXPECT_FALSE(isUsablePathText("/photos/IMG\n1.jpg"));
  EXPECT_FALSE(isUsablePathText("/photos/IMG\x1b[1m.jpg"));
}

TEST(PathStaysInside, ResolvesDotDotAndFollowsLinks) {
  tests::TemporaryFolder folder;
  const fs::path out = folder.path() / "out";
  fs::create_directories(out / "Masters");
  fs::create_directories(folder.path() / "elsewhere");
  fs::create_directory_symlink(folder.path() / "elsewhere", out / "link");
  const auto inside = [&](const fs::path& path) { return pathStaysInside(path.string(), out.string()); };
  EXPECT_TRUE(inside(out));
  EXPECT_TRUE(inside(out / "Masters" / "IMG_1.jpg"));
  EXPECT_TRUE(inside(out / "Masters" / "new" / "IMG_1.xmp"));
  EXPECT_TRUE(pathStaysInside((out / "Masters").string(), out.string() + "/"));
  EXPECT_FALSE(inside(out / "Masters" / ".." / ".." / "x.xmp"));
  EXPECT_FALSE(inside(folder.path() / "out-2" / "x"));  // a sibling sharing the prefix
  EXPECT_FALSE(inside(out / "link" / "x.xmp"));         // a link that leads out
  EXPECT_FALSE(inside("/tmp/x.xmp"));
  EXPECT_FALSE(pathStaysInside("", out.string()));
}

}  // namespace
}  // namespace tremoline::core
