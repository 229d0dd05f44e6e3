// The pool that keeps the paths of every file a run writes.
#include "core/util/path_pool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tremoline::core {
namespace {

// Paths that share their folder's text or their name's, or differ only where the folder ends, are
// different paths; each added one is found whatever was added after it.
TEST(PathPool, FindsEachPathAddedAndNoneThatOnlySharesItsFolderOrName) {
  const std::string withNul("/lib/a\0b.jpeg", 13);
  const std::vector<std::string> added{"/lib/A/1_105_c.jpeg",
                                       "/lib/B/1_105_c.jpeg",
                                       "/lib/A/2.plist",
                                       "/lib/AB",
                                       "/lib/A/",
                                       "c.jpeg",
                                       "/c.jpeg",
                                       "",
                                       withNul,
                                       "//twice//x"};
  const std::vector<std::string> absent{"/lib/A/1_105_c.jpe",
                                        "/lib/A1_105_c.jpeg",
                                        "/lib/C/1_105_c.jpeg",
                                        "/lib/A",
                                        "/lib/A/B",
                                        "/lib/",
                                        "/c.jpe",
                                        "c",
                                        "/lib/a",
                                        "/twice/x",
                                        "/",
                                        "lib/A/2.plist"};
  PathPool pool;
  for (std::size_t i = 0; i < added.size(); ++i) {
    pool.add(added[i]);
    for (std::size_t j = 0; j <= i; ++j) EXPECT_TRUE(pool.contains(added[j])) << i << " " << j;
    for (const auto& path : absent) EXPECT_FALSE(pool.contains(path)) << i << " " << path;
  }
  for (const auto& path : added) pool.add(path);
  EXPECT_EQ(pool.size(), added.size());
}

// Folders numbered past one, two and three bytes (numbers with zero bytes among them) keep their
// files apart: a name is found only in the folder it was added in.
TEST(PathPool, ManyFoldersKeepTheirFilesApart) {
  PathPool pool;
  constexpr int folders = 70000;
  for (int i = 0; i < folders; ++i) pool.add("/f" + std::to_string(i) + "/" + std::to_string(i % 300) + ".jpeg");
  EXPECT_EQ(pool.size(), static_cast<std::size_t>(folders));
  for (int i = 0; i < folders; i += 97) {
    EXPECT_TRUE(pool.contains("/f" + std::to_string(i) + "/" + std::to_string(i % 300) + ".jpeg")) << i;
    EXPECT_FALSE(pool.contains("/f" + std::to_string(i) + "/" + std::to_string((i + 1) % 300) + ".jpeg")) << i;
  }
  EXPECT_FALSE(pool.contains("/f70000/100.jpeg"));
}

}  // namespace
}  // namespace tremoline::core
