// Writes a golden Capture One fixture below the folder given, for the command-line tests: a catalog
// of the database version given, or the session.

#include <exception>
#include <iostream>
#include <string>

#include "support/kit/captureone/captureone_fixture.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_captureone_fixture FOLDER VERSION|session\n";
    return 2;
  }
  try {
    const std::string kind = argv[2];
    if (kind == "session") {
      tremoline::testing::writeGoldenCaptureOneSession(argv[1]);
    } else {
      tremoline::testing::writeGoldenCaptureOneCatalog(argv[1], std::stoll(kind));
    }
  } catch (const std::exception& error) {
    std::cerr << "make_captureone_fixture: " << argv[1] << ": " << error.what() << '\n';
    return 1;
  }
  return 0;
}
