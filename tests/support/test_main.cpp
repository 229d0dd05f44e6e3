#include <gtest/gtest.h>

#include <clocale>
#include <locale>

#include "core/imaging/imaging_workers.h"

// Numbers and dates in plists, XMP and develop texts must not depend on the locale,
// so every test runs under one that writes a decimal comma.
int main(int argc, char** argv) {
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "C.UTF-8"}) {
    if (std::setlocale(LC_ALL, name) != nullptr) {
      try {
        std::locale::global(std::locale(name));
      } catch (const std::exception&) {
      }
      break;
    }
  }
  testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  tremoline::core::endImagingWorkers();
  return status;
}
