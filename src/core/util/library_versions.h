#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tremoline::core {

/// The name and run-time version of each library the foundation is linked with, for `--version` and
/// bug reports: the versions loaded, not those built against.
std::vector<std::pair<std::string, std::string>> libraryVersions();

}  // namespace tremoline::core
