#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tremoline::core {

/// True when the bytes are well-formed UTF-8: no stray continuation bytes, overlong forms,
/// surrogates or values beyond U+10FFFF.
bool isValidUTF8(std::string_view bytes);

/// ISO Latin-1 bytes as UTF-8: every byte is the code point of its value.
std::string latin1ToUTF8(std::string_view bytes);

/// The text with every byte that does not belong to a well-formed UTF-8 sequence replaced by
/// U+FFFD; valid text comes back unchanged.
std::string replacingInvalidUTF8(std::string_view bytes);

/// The text with every byte that does not belong to a well-formed UTF-8 sequence read as Windows
/// Latin-1 (its five undefined bytes as blanks), as Adobe's XMP toolkit reads an XMP packet; the
/// well-formed sequences, and valid text, stay as they are.
std::string windowsLatin1ForInvalidUTF8(std::string_view bytes);

/// The bytes read in `charset` (an ICU converter name, "UTF-16LE"), as UTF-8; what does not decode
/// becomes U+FFFD. Absent when ICU knows no such charset.
std::optional<std::string> decodedText(std::string_view bytes, std::string_view charset);

/// UTF-8 text in lower case by Unicode's rules for no language in particular ("ZOË" → "zoë").
std::string unicodeLowercased(std::string_view text);

/// UTF-8 text in Unicode's composed form (NFC): "E" followed by a combining acute, as a Mac disk
/// stores names, becomes "É". Text that is no UTF-8 comes back as it is.
std::string composedText(std::string_view text);

/// Text read from a file or a catalog, as UTF-8 for the model. Valid UTF-8 is kept as it is;
/// anything else is read in `charset` (an ICU converter name), Windows Latin-1 unless told, which is
/// what exiftool and most cameras write when they write no Unicode. An unknown charset reads as
/// ISO Latin-1.
std::string utf8Text(std::string_view bytes, std::string_view charset = "windows-1252");

/// The ICU converter name for the coded character set of an IPTC record (dataset 1:90, ISO 2022
/// escape sequences): "UTF-8" for ESC % G, "ISO-8859-n" for the designations of the ISO 8859
/// parts. Absent when the record gives none or one not known here.
std::optional<std::string> iptcCharset(std::string_view codedCharacterSet);

/// A text of an IPTC record as UTF-8: read in the record's declared character set (invalid bytes of
/// a declared UTF-8 record replaced), or by utf8Text's rule when it declares none.
std::string iptcText(std::string_view bytes, const std::optional<std::string>& charset);

}  // namespace tremoline::core
