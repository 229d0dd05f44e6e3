// Writes the trip library of the older Apple Photos format into the folder given, for the
// command-line tests.

#include <exception>
#include <iostream>

#include "support/kit/legacyphotos/legacy_photos_fixture.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_legacy_photos_fixture FOLDER\n";
    return 2;
  }
  try {
    std::cout << tremoline::tests::writeTripLegacyPhotosLibrary(argv[1]) << '\n';
  } catch (const std::exception& error) {
    std::cerr << "make_legacy_photos_fixture: " << argv[1] << ": " << error.what() << '\n';
    return 1;
  }
  return 0;
}
