#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "core/imaging/detail/vips_bridge.h"

extern char** environ;

namespace tremoline::core::imaging_detail {
namespace {

// The names only: a failure must not print the values into a build log.
std::vector<std::string> environmentNames() {
  std::vector<std::string> names;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string text(*entry);
    names.push_back(text.substr(0, text.find('=')));
  }
  return names;
}

// The first image of a conversion is often decoded on a worker while other threads read the
// environment (the zone, the locale): starting libvips there must not write it. Each test runs in
// a process of its own, so this decode is the process's first.
TEST(VipsStart, DecodingFirstOnAWorkerLeavesTheEnvironmentAsItWas) {
  char** const array = environ;
  const auto before = environmentNames();
  const std::vector<std::uint8_t> notAnImage(64, 0x5A);
  std::thread([&] { EXPECT_FALSE(probeByLibvips(notAnImage.data(), notAnImage.size())); }).join();
  EXPECT_EQ(environ, array);
  EXPECT_EQ(environmentNames(), before);
}

}  // namespace
}  // namespace tremoline::core::imaging_detail
