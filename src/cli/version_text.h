#pragma once

#include <string>

namespace tremoline::cli {

/// `tremoline --version`: the version line, the commit built from, and a line per library with the
/// version loaded at run time, so a bug report tells which build it came from.
std::string fullVersionText();

}  // namespace tremoline::cli
