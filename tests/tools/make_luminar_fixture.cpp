// Writes the golden Luminar fixture catalog at the path given, for the command-line tests.

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include "support/kit/luminar/luminar_fixture.h"
#include "support/kit/luminar/luminar_golden_catalog.h"

int main(int argc, char** argv) {
  // "--old" writes a catalog of a schema older than the reader reads.
  const bool old = argc == 3 && std::string(argv[1]) == "--old";
  if (argc != 2 && !old) {
    std::cerr << "usage: make_luminar_fixture [--old] CATALOG.luminar|.luminarai|.luminarneo\n";
    return 2;
  }
  const char* path = argv[argc - 1];
  try {
    if (old) {
      std::filesystem::remove(path);
      tremoline::tests::LuminarFixture(path, 118).close();
    } else {
      tremoline::tests::writeGoldenLuminarCatalog(path);
    }
  } catch (const std::exception& error) {
    std::cerr << "make_luminar_fixture: " << path << ": " << error.what() << '\n';
    return 1;
  }
  return 0;
}
