#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tremoline::kit::compound_uuid_text {

/// Texts "<uuid>|<number>|<number>" (a uuid in one case, numbers in decimal without sign or leading
/// zero) in 16 bytes: a reader names every object of a catalog whose rows have no uuid of their own
/// so, all with the one uuid of the catalog. The uuid is held as its number in a process-wide table
/// that only grows, the numbers as integers. A text that would not spell back exactly as given, or
/// whose uuid no longer finds room in the table, has no such form.
using Bytes = std::array<std::uint8_t, 16>;

/// The most characters a form spells: the uuid, two bars and the largest numbers.
inline constexpr std::size_t kLongest = 36 + 1 + 10 + 1 + 20;

/// The form of `text`; none for any other text. Without `intern` a uuid not in the table yet is not
/// added and gives none, so that nothing is allocated: no form made before can spell such a text.
std::optional<Bytes> pack(std::string_view text, bool intern);
/// The text of a form `pack` gave, spelt into `buffer`.
std::string_view spell(const Bytes& form, char (&buffer)[kLongest]);
/// Orders two forms as their texts do.
int compare(const Bytes& a, const Bytes& b);

}  // namespace tremoline::kit::compound_uuid_text
