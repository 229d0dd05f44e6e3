/*
 * Checks that the version text is the program's name, a space and the version macro.
 */
#include <gtest/gtest.h>

#include "app/app_info.h"
#include "tremoline_version.h"

TEST(VersionText, NamesTheProgramAndVersion) {
  EXPECT_EQ(tremoline::app::versionText(), std::string("tremoline ") + TREMOLINE_VERSION);
}
