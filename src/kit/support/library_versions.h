#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tremoline::kit {

/// The foundation's libraries with their run-time versions, and those only the kit uses (libavformat).
std::vector<std::pair<std::string, std::string>> libraryVersions();

}  // namespace tremoline::kit
