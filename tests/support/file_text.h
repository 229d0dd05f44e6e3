#pragma once

// What a test reads back from a file it or the code under test wrote.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tremoline::tests {

/// The whole file as bytes; empty when it cannot be read.
inline std::string readText(const std::filesystem::path& path) {
  std::ifstream stream(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(stream), {});
}

}  // namespace tremoline::tests
