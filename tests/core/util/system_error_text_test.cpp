// System error texts go into English logs and issues whatever language the user's locale speaks.

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <string>
#include <system_error>

#include "core/util/file_system_helpers.h"

namespace tremoline::core {
namespace {

TEST(SystemErrorText, IsEnglishUnderAGermanLocale) {
  // Copied into a string because a later setlocale call may overwrite the text its result points
  // to.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  // Systems spell the locale's name differently; a failed call changes nothing.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr && std::setlocale(LC_ALL, "de_DE.utf8") == nullptr) {
    GTEST_SKIP() << "no German locale on this machine";
  }
  const std::string localized = std::strerror(EACCES);
  EXPECT_EQ(systemErrorText(EACCES), "Permission denied") << "strerror says: " << localized;
  EXPECT_EQ(systemErrorText(std::error_code(ENOSPC, std::generic_category())), "No space left on device");
  EXPECT_EQ(systemErrorText(std::error_code(ENOENT, std::system_category())), "No such file or directory");
  EXPECT_EQ(systemErrorText(99999), "Unknown error 99999");
  // The locale belongs to the whole process, so without this later tests would run in German. The
  // checks above do not return early, so this is reached.
  std::setlocale(LC_ALL, before.c_str());
}

}  // namespace
}  // namespace tremoline::core
