/*
 * Checks that text embedded in images comes out as valid UTF-8, whatever bytes were stored. The
 * IPTC test writes datasets into a small JPEG, reads it back through ImageSource and compares the
 * city name. The JSON test prints a tree with broken bytes in it, and then the properties of a
 * real JPEG, through jsonText.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/imaging/image_source.h"
#include "core/imaging/property_value.h"
#include "core/util/text_encoding.h"
#include "support/image_fixtures.h"

namespace tremoline::core {
namespace {

using testing::IptcDataset;

// The "{IPTC}" dictionary ImageSource gives for a JPEG with these datasets.
PropertyValue::Dictionary iptcOf(const std::vector<IptcDataset>& datasets) {
  const auto jpeg = testing::solidImage(8, 8, 10, 20, 30).jpegData(0.9);
  auto source = ImageSource::fromData(testing::withIptc(*jpeg, datasets));
  // Every failure ends in an empty dictionary, which the test then sees as an absent city.
  if (!source) return {};
  auto properties = source->properties(0);
  if (!properties) return {};
  const auto* top = properties->rawValue.find("{IPTC}") != properties->rawValue.end()
                        ? properties->rawValue.at("{IPTC}").dictionaryValue()
                        : nullptr;
  return top ? *top : PropertyValue::Dictionary{};
}

// The two substitutes differ so that a failed comparison shows whether the key was missing or held
// something other than text.
std::string textAt(const PropertyValue::Dictionary& iptc, const std::string& key) {
  auto it = iptc.find(key);
  if (it == iptc.end()) return "(absent)";
  const auto* text = it->second.stringValue();
  return text ? *text : "(no text)";
}

// IPTC texts reach the property tree as UTF-8, read in the character set the record declares.
TEST(EmbeddedText, IPTCTextsBecomeUTF8) {
  struct Case {
    const char* what;
    std::vector<IptcDataset> datasets;
    std::string city;
  };
  // Dataset 1:90 declares the character set and 2:90 is the city. The letter after the Z is FC in
  // Latin-1 and C3 BC in UTF-8. With nothing declared, valid UTF-8 is kept and a lone FC is read
  // as Latin-1; with UTF-8 declared, the same FC becomes the replacement character EF BF BD.
  const Case cases[] = {
      {"Latin-1, nothing declared", {{2, 90, "Z\xFCrich"}}, "Z\xC3\xBCrich"},
      {"UTF-8, nothing declared", {{2, 90, "Z\xC3\xBCrich"}}, "Z\xC3\xBCrich"},
      {"UTF-8 declared", {{1, 90, "\x1B%G"}, {2, 90, "Z\xC3\xBCrich"}}, "Z\xC3\xBCrich"},
      {"Latin-1 declared", {{1, 90, "\x1B-A"}, {2, 90, "Z\xFCrich"}}, "Z\xC3\xBCrich"},
      {"Greek declared",
       {{1, 90, "\x1B-F"}, {2, 90, "\xC1\xE8\xDE\xED\xE1"}},
       "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1"},
      {"UTF-8 declared, one bad byte", {{1, 90, "\x1B%G"}, {2, 90, "Z\xFCrich"}}, "Z\xEF\xBF\xBDrich"},
  };
  for (const auto& c : cases) {
    const auto iptc = iptcOf(c.datasets);
    EXPECT_EQ(textAt(iptc, "City"), c.city) << c.what;
  }
}

// `probe` prints the tree with jsonText: a byte that is no UTF-8 never reaches the JSON.
TEST(EmbeddedText, JSONTextOfATreeIsUTF8) {
  PropertyValue::Dictionary tree;
  // A lone E9 or FF is not valid UTF-8. One goes into a value, one into a key and one into a list
  // element, since each has to be cleaned on its own.
  tree["caption"] = std::string("Caf\xE9");
  tree["Caf\xE9"] = std::string("key");
  tree["list"] = PropertyValue(PropertyValue::Array{PropertyValue(std::string("\xFF"))});
  const std::string json = jsonText(tree, 2);
  EXPECT_TRUE(isValidUTF8(json)) << json;
  EXPECT_NE(json.find("\"Caf\xEF\xBF\xBD\": \"key\""), std::string::npos) << json;

  const auto jpeg = testing::latin1IptcJpeg();
  auto source = ImageSource::fromData(jpeg);
  ASSERT_TRUE(source.has_value());
  auto properties = source->properties(0);
  ASSERT_TRUE(properties.has_value());
  const std::string probed = jsonText(properties->rawValue, 2);
  EXPECT_TRUE(isValidUTF8(probed));
  // The Latin-1 letters of the file must be converted, not merely replaced, which the validity
  // check alone would not show.
  EXPECT_NE(probed.find("Caf\xC3\xA9 Z\xC3\xBCrich \xC2\xA9 2021"), std::string::npos) << probed;
  EXPECT_NE(probed.find("Gar\xC3\xA7on"), std::string::npos) << probed;
}

}  // namespace
}  // namespace tremoline::core
