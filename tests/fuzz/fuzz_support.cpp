/*
 * Puts inputs on disk under one per-process folder; an input replaces the previous one of the same
 * name.
 */
#include "fuzz_support.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace tremoline::fuzz {

namespace {

struct Folder {
  std::string path;
  Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tremoline-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a private folder for the inputs");
    path = pattern;
  }
  ~Folder() {
    // The error_code overload reports failure without throwing from the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

}  // namespace

const std::string& privateFolder() {
  // Made on the first call and removed at normal exit; std::abort skips the destructor.
  static Folder folder;
  return folder.path;
}

std::string inputFile(const std::uint8_t* data, std::size_t size, const std::string& name) {
  const std::string path = privateFolder() + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  // Closing flushes, so a late write error shows in the check below.
  out.close();
  if (!out) throw std::runtime_error("cannot write the input " + path);
  return path;
}

}  // namespace tremoline::fuzz
