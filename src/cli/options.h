#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/destination_table.h"

namespace tremoline::cli {

/// One flag of a command, for parsing, help, the man page and completion.
struct FlagHelp {
  std::string flag;
  /// "DIR", "ID=CHOICE", "flat|year-month|..."; empty for a switch.
  std::string valueName;
  std::string help;
  /// The values completion offers.
  std::vector<std::string> values;
};

/// " (did you mean --layout?)" for a near miss among `known`; empty when nothing is near.
std::string didYouMean(std::string_view unknown, const std::vector<std::string>& known);

/// The flags of `convert` and `check` that are no destination option.
std::vector<FlagHelp> runFlags(bool converting);
/// Every destination option as flags (a toggle with a negation gives two), with the destinations
/// each one is for and their defaults in its help.
std::vector<FlagHelp> destinationFlags(const app::DestinationTable& table);

/// The arguments of `convert` and `check`.
struct ConversionArguments {
  std::string source;
  std::string destination;
  std::string outputFolder;
  bool yes = false;
  bool json = false;
  std::vector<std::pair<std::string, std::string>> answers;
  std::vector<app::OptionSetting> settings;
  /// What the command should warn of before it runs ("~" that no shell expanded ...).
  std::vector<std::string> warnings;
};

/// Parses `--flag VALUE`, `--flag=VALUE`, `--` and one source; throws UsageError naming the flag.
ConversionArguments parseConversionArguments(const std::vector<std::string>& arguments, bool converting);

}  // namespace tremoline::cli
