// Writes the golden Lightroom fixture catalog at the path given, for the command-line tests.

#include <exception>
#include <iostream>

#include "support/kit/lightroom/lightroom_golden_catalog.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_lightroom_fixture CATALOG.lrcat\n";
    return 2;
  }
  try {
    tremoline::tests::writeGoldenLightroomCatalog(argv[1]);
  } catch (const std::exception& error) {
    std::cerr << "make_lightroom_fixture: " << argv[1] << ": " << error.what() << '\n';
    return 1;
  }
  return 0;
}
