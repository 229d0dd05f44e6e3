/*
 * Prints each damage text recorded since the mark as one stderr line, then returns success only if
 * there were none.
 */
#include "cli/source_damage.h"

#include <filesystem>

#include "app/conversion_session.h"

namespace tremoline::cli {

int sourceDamageStatus(CommandContext& context, const char* command, std::uint64_t mark, const std::string& path) {
  // The path is made absolute and normalised as text, without resolving links.
  const auto damage = app::sourceDamageSince(mark, std::filesystem::absolute(path).lexically_normal().string());
  for (const auto& text : damage) {
    context.err << "tremoline " << command << ": " << text << ": what its damaged part holds is left out\n";
  }
  return damage.empty() ? kExitSuccess : kExitFailure;
}

}  // namespace tremoline::cli
