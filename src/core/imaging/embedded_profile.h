#pragma once

// Telling from a file's first bytes that it embeds no colour profile, without probing it: probing
// (finding the decoder, reading the header and every metadata block) costs far more than walking
// the few segments or chunks in front of the picture.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tremoline::core {

/// What the first bytes of an image file tell of an embedded colour profile.
enum class EmbeddedProfileScan {
  /// There is none a decoder reads: a JPEG whose segments before its first scan hold no
  /// "ICC_PROFILE" APP2, a PNG whose chunks before its image data hold no iCCP.
  none,
  /// A plain JPEG (a baseline, extended or progressive 8-bit frame, sound tables, up to its first
  /// scan) with profile segments: the profile is theirs, assembled as the decoder does.
  found,
  /// One may be there (or the bytes are of another kind, or bend the structure): only a probe tells.
  unknown,
  /// The answer lies beyond these bytes.
  needsMore,
};

struct EmbeddedProfile {
  EmbeddedProfileScan scan = EmbeddedProfileScan::unknown;
  /// The profile's bytes, when found.
  std::vector<std::uint8_t> icc;
};

/// Walks `head`, the first bytes of a file; `wholeFile` when they are all of it (a file cut short
/// before its picture gives no picture, so no profile either).
EmbeddedProfile scanEmbeddedProfile(std::span<const std::uint8_t> head, bool wholeFile);

/// The profile name `ImageSource::fromURL(url)` gives image 0 (`ImageProperties::profileName`), told
/// from the head of the file without probing it: none when the file shows no embedded profile or no
/// source can be made of it (it cannot be opened, is no regular file, or is larger than a source
/// takes). Reads as little of the file as the answer needs; nullopt whenever only a probe can tell.
std::optional<std::optional<std::string>> profileNameFromHead(std::string_view url);

}  // namespace tremoline::core
