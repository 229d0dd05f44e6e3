#pragma once

#include <string>

namespace tremoline::app {

/// "tremoline <version>", the first line of `tremoline --version`.
std::string versionText();

}  // namespace tremoline::app
