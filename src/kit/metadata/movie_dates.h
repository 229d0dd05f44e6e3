#pragma once

#include <optional>
#include <string>

namespace tremoline::kit {

/// The text of Apple's creation date of a movie ("com.apple.quicktime.creationdate": its wall clock
/// with the offset, "2021-03-28T02:30:00+0100"); none when it records none or cannot be read.
std::optional<std::string> movieCreationDateText(const std::string& moviePath);

}  // namespace tremoline::kit
