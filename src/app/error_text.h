#pragma once

#include <string>

namespace tremoline::app {

/// An error's text as a person reads it, on the terminal or in a window: without the statements,
/// result codes and error-case names that the log keeps ("while running `SELECT …`", "(SQLite code
/// 26)", "CatalogError.cannotLoad: "), and without a second ' in "FILE"' once the file was named.
std::string plainErrorText(std::string text);

}  // namespace tremoline::app
