/*
 * Checks, repairs and converts text so that callers end up with UTF-8. One sequence checker
 * decides what is well-formed, and the validity test and both repairing functions step through the
 * bytes with it, so they agree on where a sequence starts and ends. Other charsets go through ICU,
 * with a hand-written Latin-1 conversion as the fallback that cannot fail. The IPTC functions work
 * as a pair: one turns a record's escape sequence into a converter name, the other reads the
 * record's texts with that name.
 */
#include "core/util/text_encoding.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace tremoline::core {

namespace {

// The length of the well-formed UTF-8 sequence at i, or 0 when the byte there starts none.
std::size_t sequenceLength(std::string_view s, std::size_t i) {
  // Plain char may be signed, and then bytes from 0x80 up would compare as negative. The caller
  // must pass an i inside s.
  const auto lead = static_cast<unsigned char>(s[i]);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  std::uint32_t code = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as malformed. This check also keeps the loop
  // below inside s.
  if (i + length > s.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(s[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: for C3 A9 the lead gives 0x03, and (0x03 << 6) | 0x29
    // is 0xE9, "é".
    code = (code << 6) | (next & 0x3F);
  }
  // Overlong forms, surrogates and values beyond Unicode are not UTF-8.
  if ((length == 2 && code < 0x80) || (length == 3 && code < 0x800) || (length == 4 && code < 0x10000) ||
      code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    // C0 AF, for example, yields 0x2F, which fits in one byte, so its two-byte form is refused.
    return 0;
  }
  return length;
}

// Lets unique_ptr close the converter on every return path of decoded().
struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};

// Bytes in a charset ICU knows; absent when it knows no such charset.
std::optional<std::string> decoded(std::string_view bytes, std::string_view charset) {
  UErrorCode status = U_ZERO_ERROR;
  // ICU wants a null-terminated name, which a string_view does not promise, hence the copy.
  std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open(std::string(charset).c_str(), &status));
  if (U_FAILURE(status) || !converter) return std::nullopt;
  const icu::UnicodeString text(bytes.data(), static_cast<int32_t>(bytes.size()), converter.get(), status);
  if (U_FAILURE(status)) return std::nullopt;
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace

std::optional<std::string> decodedText(std::string_view bytes, std::string_view charset) {
  return decoded(bytes, charset);
}

std::string unicodeLowercased(std::string_view text) {
  std::string out;
  // The root locale keeps the result independent of the machine's language: under Turkish rules
  // "I" would become a dotless "ı". Malformed input bytes come out as U+FFFD, since fromUTF8
  // replaces them.
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

std::string composedText(std::string_view text) {
  // This has to come before fromUTF8, which would replace bad bytes and so lose the original text.
  if (!isValidUTF8(text)) return std::string(text);
  UErrorCode status = U_ZERO_ERROR;
  // ICU owns this shared instance, so it must not be deleted.
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status) || nfc == nullptr) return std::string(text);
  const icu::UnicodeString composed = nfc->normalize(
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size()))), status);
  if (U_FAILURE(status)) return std::string(text);
  std::string out;
  composed.toUTF8String(out);
  return out;
}

std::string latin1ToUTF8(std::string_view bytes) {
  std::string out;
  // Two bytes for each input byte is the most this can produce, so the string does not grow again.
  out.reserve(bytes.size() * 2);
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // The top two bits go into the lead byte and the low six into the next: 0xE9 becomes C3 A9.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

bool isValidUTF8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    // Most texts are ASCII: eight bytes at a time while none has its high bit set.
    while (i + 8 <= bytes.size()) {
      std::uint64_t word;
      // Copying avoids an unaligned read, as i can be at any offset after a multi-byte sequence.
      std::memcpy(&word, bytes.data() + i, sizeof word);
      // The mask tests the top bit of all eight bytes at once, so byte order does not matter.
      if (word & 0x8080808080808080ull) break;
      i += 8;
    }
    // The fast loop can stop exactly at the end, as with 16 ASCII bytes, and sequenceLength reads
    // the byte at i without a check.
    if (i >= bytes.size()) break;
    const std::size_t length = sequenceLength(bytes, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string replacingInvalidUTF8(std::string_view bytes) {
  if (isValidUTF8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 8);
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = sequenceLength(bytes, i);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      // Only one byte is skipped, so a valid sequence right after it is still found. E2 82
      // followed by "A" gives two replacement characters and then "A".
      ++i;
    } else {
      out.append(bytes.substr(i, length));
      i += length;
    }
  }
  return out;
}

std::string windowsLatin1ForInvalidUTF8(std::string_view bytes) {
  if (isValidUTF8(bytes)) return std::string(bytes);
  // The code points of 0x80..0x9F in Windows Latin-1; 0 where it defines none.
  static constexpr std::uint16_t kHighControls[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  std::string out;
  out.reserve(bytes.size() + 16);
  for (std::size_t i = 0; i < bytes.size();) {
    if (const std::size_t length = sequenceLength(bytes, i)) {
      out.append(bytes.substr(i, length));
      i += length;
      continue;
    }
    const auto byte = static_cast<unsigned char>(bytes[i++]);
    // The table index stays within 0 to 31, because sequenceLength accepts every byte below 0x80
    // and such a byte never gets here.
    const std::uint32_t code = byte < 0xA0 ? kHighControls[byte - 0x80] : byte;
    if (code == 0) {
      out += ' ';
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      // Three bytes are enough, since no table entry exceeds 0xFFFF: byte 0x80 maps to 0x20AC,
      // written as E2 82 AC.
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

std::string utf8Text(std::string_view bytes, std::string_view charset) {
  // Validity is tested before the charset is looked at, so bytes that happen to form valid UTF-8
  // are kept even when the caller names another charset.
  if (isValidUTF8(bytes)) return std::string(bytes);
  if (auto text = decoded(bytes, charset)) return *text;
  return latin1ToUTF8(bytes);
}

// The UTF-8 escape wins wherever it stands in the value. Otherwise the first designation with a
// known final letter decides.
std::optional<std::string> iptcCharset(std::string_view codedCharacterSet) {
  constexpr char kEscape = '\x1B';
  if (codedCharacterSet.find("\x1B%G") != std::string_view::npos) return "UTF-8";
  // A 96-character set designated to G1, G2 or G3 ("ESC - A" is the right half of Latin-1).
  for (std::size_t i = 0; i + 2 < codedCharacterSet.size(); ++i) {
    if (codedCharacterSet[i] != kEscape) continue;
    const char intermediate = codedCharacterSet[i + 1];
    if (intermediate != '-' && intermediate != '.' && intermediate != '/') continue;
    switch (codedCharacterSet[i + 2]) {
      case 'A':
        return "ISO-8859-1";
      case 'B':
        return "ISO-8859-2";
      case 'C':
        return "ISO-8859-3";
      case 'D':
        return "ISO-8859-4";
      // The letters do not follow the part numbers from here on, so the name cannot be computed
      // from the letter.
      case 'F':
        return "ISO-8859-7";
      case 'G':
        return "ISO-8859-6";
      case 'H':
        return "ISO-8859-8";
      case 'L':
        return "ISO-8859-5";
      case 'M':
        return "ISO-8859-9";
      default:
        // This leaves only the switch, so the scan goes on to a later designation.
        break;
    }
  }
  return std::nullopt;
}

std::string iptcText(std::string_view bytes, const std::optional<std::string>& charset) {
  if (!charset) return utf8Text(bytes);
  if (*charset == "UTF-8") return replacingInvalidUTF8(bytes);
  // Plain ASCII reads the same in every declared set.
  bool ascii = true;
  for (const char c : bytes) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  // Returning here also spares the converter, and keeps ASCII text intact when the declared name
  // is unknown to ICU.
  if (ascii) return std::string(bytes);
  if (auto text = decoded(bytes, *charset)) return *text;
  return latin1ToUTF8(bytes);
}

}  // namespace tremoline::core
