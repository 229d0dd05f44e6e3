#pragma once

// Shared by the fuzz targets: each defines LLVMFuzzerTestOneInput, which libFuzzer drives (scripts/fuzz.sh)
// and replay_main.cpp feeds with the committed seeds and regressions (ctest).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace tremoline::fuzz {

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

/// Writes the input as `name` in a private folder of this process (removed at exit) and gives its
/// path: for the readers whose entry point is a file.
std::string inputFile(const std::uint8_t* data, std::size_t size, const std::string& name);

/// A private folder of this process, removed at exit.
const std::string& privateFolder();

}  // namespace tremoline::fuzz
