#pragma once

// The fifteen rewrites that turn a develop text (what follows its first "=") into JSON, in two
// implementations: the ICU patterns, which define the result, and a direct single-pass form of each
// pattern for texts of plain ASCII, which gives the same text many times faster. A catalog of
// 100,000 photos runs them 100,000 times.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tremoline::kit::lightroom_detail {

/// Texts larger than this are not develop settings (a real one holds a few kilobytes); refusing them
/// keeps the rewrites and the decoders bounded.
inline constexpr std::size_t kMaximumTextSize = 16 * 1024 * 1024;
/// The deepest nesting of a develop text's JSON form that is read; deeper ones are refused before
/// they can exhaust the stack.
inline constexpr int kMaximumJsonDepth = 64;

/// The rewrites by the ICU patterns; throws LightroomError (malformedAdjustmentsInDB) when the
/// regular-expression engine fails.
std::string rewriteDevelopTextWithPatterns(std::string_view working);

/// The same rewrites without a regular-expression engine; none for a text whose characters the
/// direct form does not cover (anything beyond ASCII, and the vertical tab, on which definitions of
/// white space differ), which then goes through the patterns.
std::optional<std::string> rewriteDevelopTextDirectly(std::string_view working);

}  // namespace tremoline::kit::lightroom_detail
