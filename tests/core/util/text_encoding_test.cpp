#include "core/util/text_encoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tremoline::core {
namespace {

TEST(TextEncoding, TellsWellFormedUTF8) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain ASCII", true},
      {"Caf\xC3\xA9 \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x93\xB7", true},
      {"Caf\xE9", false},              // Latin-1
      {"\xC3", false},                 // cut short
      {"\xC0\xAF", false},             // overlong "/"
      {"\xED\xA0\x80", false},         // surrogate
      {"\xF4\x90\x80\x80", false},     // beyond U+10FFFF
      {"\x80 stray", false},           // continuation byte alone
      {std::string("a\0b", 3), true},  // NUL is a character
      // Long ASCII runs are looked at eight bytes at a time: what follows them, and what stands
      // across the end of a run, is still looked at byte by byte.
      {"sixteen ascii ch\xC3\xA9", true},
      {"seven c\xC3\xA9 and more", true},     // a character across a boundary
      {"seven c\xC3 and more text", false},   // cut short at the boundary
      {"eight ch\xE9 and more text", false},  // Latin-1 right after a run
      {"sixteen ascii chars then \xF4\x90\x80\x80", false},
      {std::string(40, 'a') + "\xED\xA0\x80", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isValidUTF8(c.bytes), c.valid) << c.bytes;
}

TEST(TextEncoding, ReplacesEachInvalidByteAndKeepsTheRest) {
  EXPECT_EQ(replacingInvalidUTF8("Caf\xC3\xA9"), "Caf\xC3\xA9");
  EXPECT_EQ(replacingInvalidUTF8("Caf\xE9!"), "Caf\xEF\xBF\xBD!");
  EXPECT_EQ(replacingInvalidUTF8("\xC3\xA9\xFF\xFE\xC3\xA9"), "\xC3\xA9\xEF\xBF\xBD\xEF\xBF\xBD\xC3\xA9");
  EXPECT_EQ(replacingInvalidUTF8("\xE6\x9D"), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

// Each byte outside a well-formed sequence is its Windows Latin-1 character; the sequences beside
// it stay, as an XMP packet that mixes both is read by the applications.
TEST(TextEncoding, ReadsEachByteThatIsNoUTF8AsWindowsLatin1) {
  struct Case {
    std::string bytes, expected;
  };
  const Case cases[] = {
      {"Caf\xC3\xA9 \xE6\x9D\xB1", "Caf\xC3\xA9 \xE6\x9D\xB1"},
      {"Caf\xE9 \xE6\x9D\xB1", "Caf\xC3\xA9 \xE6\x9D\xB1"},
      {"\x80\x8A\x9F\xA0\xFF", "\xE2\x82\xAC\xC5\xA0\xC5\xB8\xC2\xA0\xC3\xBF"},
      {"a\x81\x8D\x8F\x90\x9D", "a     "},               // undefined in the set: blanks
      {"\xE6\x9D", "\xC3\xA6 "},                         // a sequence cut short: its bytes one by one
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},  // a surrogate is no UTF-8
  };
  for (const auto& c : cases) {
    const std::string text = windowsLatin1ForInvalidUTF8(c.bytes);
    EXPECT_EQ(text, c.expected) << c.bytes;
    EXPECT_TRUE(isValidUTF8(text));
  }
}

TEST(TextEncoding, ReadsTextThatIsNoUTF8AsLatin1) {
  struct Case {
    std::string bytes;
    std::string charset;
    std::string expected;
  };
  const Case cases[] = {
      {"Caf\xC3\xA9", "windows-1252", "Caf\xC3\xA9"},  // already UTF-8: unchanged
      {"Caf\xE9 Z\xFCrich", "windows-1252", "Caf\xC3\xA9 Z\xC3\xBCrich"},
      {"\x80 5", "windows-1252", "\xE2\x82\xAC 5"},  // the euro sign of Windows Latin-1
      {"\xA9 2021", "ISO-8859-1", "\xC2\xA9 2021"},
      {"\xC1\xE8\xE7\xE1", "ISO-8859-7", "\xCE\x91\xCE\xB8\xCE\xB7\xCE\xB1"},  // Greek
      {"Caf\xE9", "no-such-charset", "Caf\xC3\xA9"},                           // unknown: ISO Latin-1
  };
  for (const auto& c : cases) {
    const std::string text = utf8Text(c.bytes, c.charset);
    EXPECT_EQ(text, c.expected) << c.charset;
    EXPECT_TRUE(isValidUTF8(text));
  }
  EXPECT_EQ(utf8Text("Gar\xE7on"), "Gar\xC3\xA7on");
}

TEST(TextEncoding, ComposesDecomposedTextAndKeepsWhatIsNoUTF8) {
  EXPECT_EQ(composedText("E\xCC\x81te\xCC\x81"), "\xC3\x89t\xC3\xA9");  // "Été" as a Mac disk stores it
  EXPECT_EQ(composedText("\xC3\x89t\xC3\xA9"), "\xC3\x89t\xC3\xA9");    // already composed
  EXPECT_EQ(composedText("Caf\xE9"), "Caf\xE9");                        // no UTF-8: as it is
  EXPECT_EQ(composedText(unicodeLowercased("GRU\xCC\x88N")), "gr\xC3\xBCn");
}

TEST(TextEncoding, KnowsTheCodedCharacterSetsOfIPTC) {
  struct Case {
    std::string escape;
    std::optional<std::string> charset;
  };
  const Case cases[] = {
      {"\x1B%G", "UTF-8"},      {"\x1B-A", "ISO-8859-1"},
      {"\x1B.A", "ISO-8859-1"}, {"\x1B(B\x1B-A", "ISO-8859-1"},  // ASCII into G0, Latin-1 into G1
      {"\x1B-B", "ISO-8859-2"}, {"\x1B-F", "ISO-8859-7"},
      {"\x1B-L", "ISO-8859-5"}, {"\x1B-M", "ISO-8859-9"},
      {"", std::nullopt},       {"\x1B$B", std::nullopt},  // a multi-byte set not read here
      {"UTF-8", std::nullopt},                             // a name is no escape sequence
  };
  for (const auto& c : cases) EXPECT_EQ(iptcCharset(c.escape), c.charset) << c.escape.substr(1);
}

TEST(TextEncoding, ReadsIPTCTextInItsDeclaredSet) {
  struct Case {
    std::string bytes;
    std::optional<std::string> charset;
    std::string expected;
  };
  const Case cases[] = {
      {"Caf\xE9", std::nullopt, "Caf\xC3\xA9"},      // none declared: Latin-1
      {"Caf\xC3\xA9", std::nullopt, "Caf\xC3\xA9"},  // none declared, UTF-8 all the same
      {"Caf\xC3\xA9", std::string("UTF-8"), "Caf\xC3\xA9"},
      {"Caf\xE9", std::string("UTF-8"), "Caf\xEF\xBF\xBD"},  // declared UTF-8, one bad byte
      {"\xC6r\xF8", std::string("ISO-8859-1"), "\xC3\x86r\xC3\xB8"},
      {"\xB1\xE5\xE4", std::string("ISO-8859-5"), "\xD0\x91\xD1\x85\xD1\x84"},  // Cyrillic
      {"plain", std::string("ISO-8859-7"), "plain"},
  };
  for (const auto& c : cases) EXPECT_EQ(iptcText(c.bytes, c.charset), c.expected) << c.bytes;
}

}  // namespace
}  // namespace tremoline::core
