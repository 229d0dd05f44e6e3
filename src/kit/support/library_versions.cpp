/*
 * Appends libavformat's run-time version to the list the core gives.
 */
#include "kit/support/library_versions.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include "core/util/library_versions.h"

namespace tremoline::kit {

std::vector<std::pair<std::string, std::string>> libraryVersions() {
  auto versions = core::libraryVersions();
  const unsigned format = avformat_version();
  // Major, minor and micro are packed above each other: 0x3D0764 reads as 61.7.100.
  versions.emplace_back("libavformat", std::to_string(format >> 16) + "." + std::to_string((format >> 8) & 0xFF) + "." +
                                           std::to_string(format & 0xFF));
  return versions;
}

}  // namespace tremoline::kit
