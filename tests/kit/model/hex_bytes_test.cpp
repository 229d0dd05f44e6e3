/*
 * Checks the reading of 32 hexadecimal digits, with or without uuid dashes, into sixteen bytes,
 * and the spelling back from them. A text is taken only if the bytes, the layout and one letter
 * case are enough to rebuild it exactly. A table covers whole texts, a second test fixes the byte
 * order, and a third tries every character value in chosen places.
 */
#include "kit/model/hex_bytes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace tremoline::kit {
namespace {

// One text, the layout to read it under and the letter case that should be found.
struct Case {
  HexLayout layout;
  std::string text;
  std::optional<HexLetters> letters;  // none: the text is refused
};

// Uuids and digests as catalogs write them, beside texts that only look like one.
const Case kCases[] = {
    {HexLayout::uuid, "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9", HexLetters::upper},
    {HexLayout::uuid, "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9", HexLetters::lower},
    {HexLayout::uuid, "12345678-1234-1234-1234-123456789012", HexLetters::none},
    {HexLayout::uuid, "0A1B2C3D-4E5F-6071-8293-a4B5C6D7E8F9", std::nullopt},  // both cases
    {HexLayout::uuid, "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F", std::nullopt},
    {HexLayout::uuid, "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F90", std::nullopt},
    {HexLayout::uuid, "0A1B2C3D4-E5F-6071-8293-A4B5C6D7E8F9", std::nullopt},  // a dash moved
    {HexLayout::uuid, "0A1B2C3D_4E5F_6071_8293_A4B5C6D7E8F9", std::nullopt},
    {HexLayout::uuid, "0A1B2C3G-4E5F-6071-8293-A4B5C6D7E8F9", std::nullopt},
    {HexLayout::uuid, std::string("0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F\0", 36), std::nullopt},
    {HexLayout::uuid, "0A1B2C3D4E5F60718293A4B5C6D7E8F9", std::nullopt},
    {HexLayout::digits, "0A1B2C3D4E5F60718293A4B5C6D7E8F9", HexLetters::upper},
    {HexLayout::digits, "0a1b2c3d4e5f60718293a4b5c6d7e8f9", HexLetters::lower},
    {HexLayout::digits, "01234567890123456789012345678901", HexLetters::none},
    {HexLayout::digits, "0A1B2C3D4E5F60718293a4b5c6d7e8f9", std::nullopt},
    {HexLayout::digits, "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9", std::nullopt},
    {HexLayout::digits, "0A1B2C3D4E5F60718293A4B5C6D7E8F", std::nullopt},
    {HexLayout::digits, "0A1B2C3D4E5F60718293A4B5C6D7E8F 9", std::nullopt},
    {HexLayout::digits, "", std::nullopt},
};

TEST(HexBytes, TakesOneLayoutInOneCaseAndSpellsItBack) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    const auto parsed = hexBytes(c.text, c.layout);
    // Fatal, because the checks below read the expected letters, which a refused text does not
    // have.
    ASSERT_EQ(parsed.has_value(), c.letters.has_value());
    if (!parsed) continue;
    EXPECT_EQ(parsed->letters, *c.letters);
    // The buffer must already have the layout's full size, as the spelling writes into it in
    // place; any position left unwritten would show as a question mark.
    std::string spelt(hexTextSize(c.layout), '?');
    // A text without letters is spelt in the lower-case form here, which is the same, since digits
    // have no case.
    spellHexBytes(parsed->bytes, c.layout, parsed->letters == HexLetters::upper, spelt.data());
    EXPECT_EQ(spelt, c.text);
  }
}

TEST(HexBytes, TheBytesAreTheDigitsInTheirOrder) {
  const std::array<std::uint8_t, 16> expected = {0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f, 0x60, 0x71,
                                                 0x82, 0x93, 0xa4, 0xb5, 0xc6, 0xd7, 0xe8, 0xf9};
  const auto uuid = hexBytes("0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9", HexLayout::uuid);
  // The dashes and the letter case leave no trace in the bytes. Each pair of digits makes one byte
  // with the first digit as its high half, so 4e becomes 0x4e.
  const auto digest = hexBytes("0a1b2c3d4e5f60718293a4b5c6d7e8f9", HexLayout::digits);
  ASSERT_TRUE(uuid && digest);
  EXPECT_EQ(uuid->bytes, expected);
  EXPECT_EQ(digest->bytes, expected);
}

// Every character in a digit's place and in a dash's place: only the sixteen digits in either case
// take a digit's place, and only a dash a dash's (bytes past 127 included).
TEST(HexBytes, OnlyDigitsAndDashesTakeTheirPlaces) {
  // Its other letters are lower case, so an upper-case letter put into a digit's place mixes the
  // cases and the text is refused; that is why the uuid checks expect only the lower-case set.
  const std::string uuid = "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9";
  for (int c = 0; c < 256; ++c) {
    // Values past 127 turn negative where char is signed, so a reader using the character directly
    // as an index would fail here.
    const char ch = static_cast<char>(c);
    SCOPED_TRACE(c);
    const bool lower = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    const bool upper = c >= 'A' && c <= 'F';
    std::string first = uuid, last = uuid, dash = uuid;
    first[0] = ch;
    last[35] = ch;
    dash[18] = ch;
    EXPECT_EQ(hexBytes(first, HexLayout::uuid).has_value(), lower) << "first digit";
    EXPECT_EQ(hexBytes(last, HexLayout::uuid).has_value(), lower) << "last digit";
    EXPECT_EQ(hexBytes(dash, HexLayout::uuid).has_value(), c == '-') << "dash";
    // The 31 fixed characters are digits only, so the last one alone decides the letter case, and
    // both cases are taken. The one before it is 0, so the last byte equals the tried digit's
    // value.
    std::string digest = "0123456789012345678901234567890" + std::string(1, ch);
    const auto parsed = hexBytes(digest, HexLayout::digits);
    ASSERT_EQ(parsed.has_value(), lower || upper) << "digest";
    if (!parsed) continue;
    // Setting bit 0x20 folds upper case to lower: B (0x42) becomes b (0x62), and 1 + 10 gives 11.
    const int value = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    EXPECT_EQ(parsed->bytes[15], value);
    EXPECT_EQ(parsed->letters, upper ? HexLetters::upper : (c > '9' ? HexLetters::lower : HexLetters::none));
  }
}

}  // namespace
}  // namespace tremoline::kit
