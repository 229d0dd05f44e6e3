#pragma once

// Telling from a file's first bytes that it embeds no colour profile, without probing it: probing
// (finding the decoder, reading the header and every metadata block) costs far more than walking
// the few segments or chunks in front of the picture.

#include <cstdint>
#include <span>
#include <string_view>

namespace tremoline::core {

/// What the first bytes of an image file tell of an embedded colour profile.
enum class EmbeddedProfileScan {
  /// There is none a decoder reads: a JPEG whose segments before its first scan hold no
  /// "ICC_PROFILE" APP2, a PNG whose chunks before its image data hold no iCCP.
  none,
  /// One may be there (or the bytes are of another kind, or bend the structure): only a probe tells.
  unknown,
  /// The answer lies beyond these bytes.
  needsMore,
};

/// Walks `head`, the first bytes of a file; `wholeFile` when they are all of it (a file cut short
/// before its picture gives no picture, so no profile either).
EmbeddedProfileScan scanEmbeddedProfile(std::span<const std::uint8_t> head, bool wholeFile);

/// True when `ImageSource::fromURL(url)` is sure to give image 0 no profile name: the file shows no
/// embedded profile, or no source can be made of it (it cannot be opened, is no regular file, or is
/// larger than a source takes). Reads as little of the file as the answer needs; false whenever only
/// a probe can tell.
bool givesNoProfileName(std::string_view url);

}  // namespace tremoline::core
