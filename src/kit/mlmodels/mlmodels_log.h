#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tremoline::kit {

// Failure lines of the conversion models and the adjustment model go to the kit's logger, with the
// operation's name as the function name.

/// One error line; the text is built only when the line is written.
void mlmodelsLogError(const std::function<std::string()>& message, std::string_view function);
/// One warning line.
void mlmodelsLogWarning(const std::string& message, std::string_view function);

}  // namespace tremoline::kit
