// The names copies get: a name that gains its file's extension still fits one path component.

#include "kit/conversion/copied_file_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tremoline::kit {
namespace {

TEST(CopiedFileName, ANameThatGainsItsFilesExtensionStaysWithinTheLongestName) {
  std::string tokyo;  // 85 three-byte characters: 255 bytes
  for (int i = 0; i < 85; ++i) tokyo += "\xE6\x9D\xB1";
  const std::string letters(255, 'a');
  struct Case {
    std::string name, file, copy;
  };
  for (const auto& [name, file, copy] : std::vector<Case>{
           {tokyo, "/p/IMG_1.heic", tokyo.substr(0, 249) + ".heic"},
           {letters, "/p/IMG_1.jpg", letters.substr(0, 251) + ".jpg"},
           {"Mr. " + letters, "/p/IMG_1.jpg", "Mr. " + letters.substr(0, 247) + ".jpg"},
           {tokyo.substr(0, 249) + ".jpg", "/p/IMG_1.heic", tokyo.substr(0, 249) + ".jpg"},
           {"Mr. Smith", "/p/IMG_1.heic", "Mr. Smith.heic"},
       }) {
    SCOPED_TRACE(name.substr(0, 12));
    const std::string made = copiedFileName(name, file);
    EXPECT_EQ(made, copy);
    EXPECT_LE(made.size(), 255u);
  }
}

// A preview keeps the suffix that tells it from its master and its extension whole; the stem gives
// up whole characters for them.
TEST(PreviewFileName, KeepsSuffixAndExtensionWithinTheLongestName) {
  std::string tokyo;  // 85 three-byte characters: 255 bytes
  for (int i = 0; i < 85; ++i) tokyo += "\xE6\x9D\xB1";
  struct Case {
    std::string name, preview, suffix, made;
  };
  for (const auto& [name, preview, suffix, made] : std::vector<Case>{
           {tokyo, "/previews/1.jpg", "", tokyo.substr(0, 249) + ".jpg"},
           {tokyo + ".cr2", "/previews/1.jpg", "-preview", tokyo.substr(0, 243) + "-preview.jpg"},
           {"IMG_1.cr2", "/previews/1.jpeg", "-preview  ", "IMG_1-preview.jpeg"},
           {"IMG_1.cr2", "/previews/1", "/../x", "IMG_1_.._x.jpg"},
       }) {
    SCOPED_TRACE(suffix);
    const std::string got = previewFileName(name, preview, ImageType::JPG, suffix);
    EXPECT_EQ(got, made);
    EXPECT_LE(got.size(), 255u);
  }
}

}  // namespace
}  // namespace tremoline::kit
