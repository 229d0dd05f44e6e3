#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "app/conversion_session.h"

namespace tremoline::cli {

/// "[C]ancel/ignore-offline-masters": the choices, the default (the safe one, which stops) marked.
std::string choicesPrompt(const app::SessionQuestion& question);

/// The choice a typed answer stands for: a choice, a unique beginning of one, Enter for the safe default,
/// "y"/"yes" for the one choice that goes on and "n"/"no" for the one that stops; none when it stands
/// for no choice or several.
std::optional<std::string> typedChoice(const app::SessionQuestion& question, std::string typed);

/// Asks `question` on the terminal until the answer names a choice; none at the end of the input.
std::optional<std::string> askOnTerminal(const app::SessionQuestion& question, std::istream& in, std::ostream& err);

}  // namespace tremoline::cli
