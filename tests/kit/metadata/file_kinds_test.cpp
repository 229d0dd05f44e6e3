/*
 * Runs a table of paths through the image and video predicates and requires the combined predicate
 * to equal the OR of the two.
 */
#include "kit/metadata/file_kinds.h"

#include <gtest/gtest.h>

namespace tremoline::kit {
namespace {

TEST(FileKindsTest, KindsByExtension) {
  struct Case {
    const char* path;
    bool image;
    bool video;
  };
  // Case is ignored and only the last path component counts, so /folder.jpg/file has no extension.
  const std::vector<Case> cases = {
      {"clip.MOV", false, true},       {"/a/b/photo.jpg", true, false}, {"raw.CR3", true, false},
      {"design.afphoto", true, false}, {"film.m4v", false, true},       {"old.avi", false, false},
      {"notes.txt", false, false},     {"no-extension", false, false},  {"/folder.jpg/file", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(isImage(c.path), c.image);
    EXPECT_EQ(isVideo(c.path), c.video);
    EXPECT_EQ(isImageOrVideo(c.path), c.image || c.video);
  }
}

}  // namespace
}  // namespace tremoline::kit
