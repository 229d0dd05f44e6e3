// Names from a catalog as path components, and the check that a written path stays inside its
// destination, links included.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/util/path_string_helpers.h"
#include "support/temporary_folder.h"

namespace tremoline::core {
namespace {

namespace fs = std::filesystem;

// The readers join recorded paths many thousand times: the text must be the one the standard
// library gives, whatever the slashes.
TEST(FilesystemJoined, GivesTheTextOfTheStandardJoin) {
  const std::pair<std::string, std::string> cases[] = {
      {"2019/Trip/", "IMG_1.CR2"},
      {"2019/Trip", "IMG_1.CR2"},
      {"", "IMG_1.CR2"},
      {"", ""},
      {"/Volumes/Disk/", "a/b"},
      {"a/", ""},
      {"a", ""},
      {"a", "/etc/passwd"},
      {"/", "x"},
      {"a//", "b"},
      {"../up/", "../x.jpg"},
      {"東京/", "写真.jpg"},
      {"//server/share", "x"},
      {"C:/Users/", "x"},
      {"a", "b/"},
      {"a/", "//b"},
  };
  for (const auto& [base, name] : cases) {
    EXPECT_EQ(filesystemJoined(base, name), (fs::path(base) / name).string()) << base << " + " << name;
  }
}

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

// A name taken as it is, one component: only the names that leave or split the folder are refused.
TEST(PlainPathComponent, RefusesWhatLeavesOrSplitsTheFolder) {
  const std::pair<std::string, bool> cases[] = {
      {"IMG_1.jpg", true},
      {"..jpg", true},
      {"a..b", true},
      {"back\\slash", true},
      {"tab\t", true},
      {"東京タワー.jpg", true},
      {"", false},
      {".", false},
      {"..", false},
      {"a/b", false},
      {"/", false},
      {"a/", false},
      {std::string("a\0b", 3), false},
  };
  for (const auto& [name, plain] : cases) EXPECT_EQ(isPlainPathComponent(name), plain) << name;
}

// Names a Mac's file system takes for one file give one key; names it tells apart do not.
TEST(FileSystemNameKey, FoldsCaseAndCompositionOnly) {
  struct Case {
    std::string a, b;
    bool same;
  };
  const Case cases[] = {
      {"IMG_1.JPG", "img_1.jpg", true},
      {"/Masters/\xC3\x96lberg.jpg", "/masters/\xC3\xB6lberg.jpg", true},
      {"Caf\xC3\xA9.jpg", "Cafe\xCC\x81.jpg", true},
      {"CAFE\xCC\x81.JPG", "caf\xC3\xA9.jpg", true},
      {"\xCE\xA3\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1.jpg", "\xCF\x83\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1.jpg", true},
      {"Cafe.jpg", "Caf\xC3\xA9.jpg", false},
      {"a/b.jpg", "a_b.jpg", false},
      {"東京.jpg", "京都.jpg", false},
  };
  for (const auto& [a, b, same] : cases) EXPECT_EQ(fileSystemNameKey(a) == fileSystemNameKey(b), same) << a << " " << b;
}

TEST(UsablePathText, RefusesNulAndControlCharacters) {
  EXPECT_TRUE(isUsablePathText("/Volumes/Photos/IMG 1.jpg"));
  EXPECT_FALSE(isUsablePathText(""));
  EXPECT_FALSE(isUsablePathText(std::string("/tmp\0/x.jpg", 11)));
  EXPECT_FALSE(isUsablePathText("/photos/IMG\n1.jpg"));
  EXPECT_FALSE(isUsablePathText("/photos/IMG\x1b[1m.jpg"));
}

// Both checks: against the destination as given, and against it resolved once, as a conversion
// checks its files; they must agree on every path.
bool staysInside(const fs::path& path, const std::string& destination) {
  const bool inside = pathStaysInside(path.string(), destination);
  const auto resolved = resolvedExistingDestination(destination);
  EXPECT_TRUE(resolved.has_value()) << destination;
  if (resolved) {
    EXPECT_EQ(pathStaysInsideResolved(path.string(), *resolved), inside) << path << " in " << destination;
  }
  return inside;
}

TEST(PathStaysInside, ResolvesDotDotAndFollowsLinks) {
  tests::TemporaryFolder folder;
  const fs::path out = folder.path() / "out";
  fs::create_directories(out / "Masters");
  fs::create_directories(folder.path() / "elsewhere");
  fs::create_directory_symlink(folder.path() / "elsewhere", out / "link");
  const auto inside = [&](const fs::path& path) { return staysInside(path, out.string()); };
  EXPECT_TRUE(inside(out));
  EXPECT_TRUE(inside(out / "Masters" / "IMG_1.jpg"));
  EXPECT_TRUE(inside(out / "Masters" / "new" / "IMG_1.xmp"));
  EXPECT_TRUE(staysInside(out / "Masters", out.string() + "/"));
  EXPECT_FALSE(inside(out / "Masters" / ".." / ".." / "x.xmp"));
  EXPECT_FALSE(inside(folder.path() / "out-2" / "x"));  // a sibling sharing the prefix
  EXPECT_FALSE(inside(out / "link" / "x.xmp"));         // a link that leads out
  EXPECT_FALSE(inside("/tmp/x.xmp"));
  EXPECT_FALSE(pathStaysInside("", out.string()));
  EXPECT_FALSE(pathStaysInsideResolved("", out.string()));
  EXPECT_FALSE(resolvedExistingDestination((out / "not-yet").string()).has_value());
}

// The last part of a path is a link, a plain file or a folder that is not there yet; the destination
// itself may be a link. Each is decided as if every link were followed.
TEST(PathStaysInside, DecidesOnTheLastPartAndALinkedDestination) {
  tests::TemporaryFolder folder;
  const fs::path out = folder.path() / "out";
  fs::create_directories(out / "Masters");
  fs::create_directories(folder.path() / "elsewhere");
  std::ofstream(out / "Masters" / "IMG_1.jpg") << "x";
  std::ofstream(folder.path() / "elsewhere" / "x.xmp") << "x";
  fs::create_symlink(folder.path() / "elsewhere" / "x.xmp", out / "Masters" / "out.xmp");
  fs::create_symlink(out / "Masters" / "IMG_1.jpg", out / "Masters" / "in.jpg");
  fs::create_directory_symlink(out, folder.path() / "linked-out");
  const auto inside = [&](const fs::path& path) { return staysInside(path, out.string()); };
  EXPECT_FALSE(inside(out / "Masters" / "out.xmp"));  // a file link that leads out
  EXPECT_TRUE(inside(out / "Masters" / "in.jpg"));    // and one that stays
  EXPECT_TRUE(inside(out / "Masters" / "IMG_1.jpg" / ".." / "IMG_2.jpg"));
  EXPECT_TRUE(inside(out / "new" / ".." / "Masters" / "IMG_2.jpg"));
  EXPECT_TRUE(inside(folder.path() / "linked-out" / "Masters" / "IMG_2.jpg"));
  EXPECT_TRUE(staysInside(out / "Masters" / "IMG_2.jpg", (folder.path() / "linked-out").string()));
  EXPECT_FALSE(staysInside(folder.path() / "elsewhere" / "x.xmp", (folder.path() / "linked-out").string()));
}

}  // namespace
}  // namespace tremoline::core
