// Writes the golden Aperture library into the folder given, for the command-line tests.

#include <exception>
#include <iostream>

#include "support/kit/aperture/aperture_fixture.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_aperture_fixture FOLDER\n";
    return 2;
  }
  try {
    std::cout << tremoline::tests::writeGoldenApertureLibrary(argv[1]) << '\n';
  } catch (const std::exception& error) {
    std::cerr << "make_aperture_fixture: " << argv[1] << ": " << error.what() << '\n';
    return 1;
  }
  return 0;
}
