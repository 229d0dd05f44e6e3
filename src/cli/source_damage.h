#pragma once

#include <cstdint>
#include <string>

#include "cli/command.h"

namespace tremoline::cli {

/// The status of a command that read the catalog at `path`: what it printed was read past a damaged
/// page when a database of the source was found damaged since `mark` (`core::db::corruptDatabaseMark`,
/// taken before the catalog was opened). Each damaged file is named on stderr and the command fails.
int sourceDamageStatus(CommandContext& context, const char* command, std::uint64_t mark, const std::string& path);

}  // namespace tremoline::cli
