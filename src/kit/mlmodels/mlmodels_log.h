#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tremoline::platform {
class Logger;
}

namespace tremoline::kit {

/// The logger the conversion models and the adjustment model write their failure lines on.
platform::Logger& conversionModelLogger();

/// One error line with the operation's name as the function name; the text is built only when
/// the line is written.
void mlmodelsLogError(const std::function<std::string()>& message, std::string_view function);
/// One warning line, as above.
void mlmodelsLogWarning(const std::string& message, std::string_view function);

}  // namespace tremoline::kit
