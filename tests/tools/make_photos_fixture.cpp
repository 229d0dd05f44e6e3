// Writes the sample Photos library of one macOS generation into the folder given, for the
// command-line tests.

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include "support/kit/photos/photos_library_fixture.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_photos_fixture FOLDER GENERATION (\"macOS 14.6\")\n";
    return 2;
  }
  try {
    for (const auto& shape : tremoline::testing::currentPhotosGenerations()) {
      if (shape.name != argv[2]) continue;
      std::filesystem::remove_all(std::filesystem::path(argv[1]) / "Sample.photoslibrary");
      tremoline::testing::buildPhotosSampleLibrary(argv[1], shape);
      return 0;
    }
    std::cerr << "make_photos_fixture: no generation " << argv[2] << '\n';
    return 2;
  } catch (const std::exception& error) {
    std::cerr << "make_photos_fixture: " << argv[1] << ": " << error.what() << '\n';
    return 1;
  }
}
