#pragma once

#include <string>
#include <vector>

namespace tremoline::kit::testing {

// A catalog's uuid with an entity and a row, as Capture One objects are named: these spell back
// exactly, so they are held packed; they order as texts (so "…|18|…" before "…|2|…").
inline const std::vector<std::string> kPackedCompoundUuidTexts = {
    "01FEE1C7-86A3-68E7-D289-AA25109F02A0|18|1234",
    "01FEE1C7-86A3-68E7-D289-AA25109F02A0|18|12340",
    "01FEE1C7-86A3-68E7-D289-AA25109F02A0|18|124",
    "01FEE1C7-86A3-68E7-D289-AA25109F02A0|1|1234",
    "01FEE1C7-86A3-68E7-D289-AA25109F02A0|2|0",
    "01FEE1C7-86A3-68E7-D289-AA25109F02A0|4294967295|18446744073709551615",
    "01fee1c7-86a3-68e7-d289-aa25109f02a0|18|1234",
    "00000000-0000-0000-0000-000000000000|0|0",
    "01FEE1C7-86A3-68E7-D289-AA25109F02A1|18|1234",
};

// Uuids as catalogs write them (Lightroom upper case, Photos and Capture One lower), beside texts that
// only look like one and keys of other shapes, which must all keep their text and order.
inline const std::vector<std::string> kUuidKeyTexts = [] {
  std::vector<std::string> texts = {
      "E0F5B8C2-4A1D-4C3B-9E2F-0A1B2C3D4E5F",
      "e0f5b8c2-4a1d-4c3b-9e2f-0a1b2c3d4e5f",
      "00000000-0000-0000-0000-000000000000",
      "12345678-1234-1234-1234-123456789012",
      "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF",
      "ffffffff-ffff-ffff-ffff-fffffffffffe",
      "E0F5B8C2-4A1D-4C3B-9E2F-0A1B2C3D4E5f",    // both cases: kept as text
      "E0F5B8C2-4A1D-4C3B-9E2F-0A1B2C3D4E5",     // one short
      "E0F5B8C2-4A1D-4C3B-9E2F-0A1B2C3D4E5F0",   // one long
      "E0F5B8C2_4A1D-4C3B-9E2F-0A1B2C3D4E5F",    // a dash elsewhere
      "G0F5B8C2-4A1D-4C3B-9E2F-0A1B2C3D4E5F",    // not hexadecimal
      "E0F5B8C24A1D4C3B9E2F0A1B2C3D4E5F",        // without dashes
      "{E0F5B8C2-4A1D-4C3B-9E2F-0A1B2C3D4E5F}",  // in braces
      "E0F5B8C2-4A1D-4C3B-9E2F-0A1B2C3D4E5 ",    // a space for the last digit
      "M1",
      "",
      std::string("00000000-0000-0000-0000-00000000000\0", 36),
      "video:E0F5B8C2-4A1D-4C3B-9E2F-0A1B2C3D4E5F",
      "01FEE1C7-86A3-68E7-D289-AA25109f02a0|18|1234",   // both cases
      "01FEE1C7-86A3-68E7-D289-AA25109F02A0|018|1234",  // a leading zero
      "01FEE1C7-86A3-68E7-D289-AA25109F02A0|18|00",
      "01FEE1C7-86A3-68E7-D289-AA25109F02A0|-18|1234",  // signs
      "01FEE1C7-86A3-68E7-D289-AA25109F02A0|+18|1234",
      "01FEE1C7-86A3-68E7-D289-AA25109F02A0|18|-1",
      "01FEE1C7-86A3-68E7-D289-AA25109F02A0|4294967296|1",  // entity past 32 bits
      "01FEE1C7-86A3-68E7-D289-AA25109F02A0|18|18446744073709551616",
      "01FEE1C7-86A3-68E7-D289-AA25109F02A0|18| 1234",  // spaces
      "01FEE1C7-86A3-68E7-D289-AA25109F02A0|18|1234 ",
      "01FEE1C7-86A3-68E7-D289-AA25109F02A0|18|",  // missing pieces
      "01FEE1C7-86A3-68E7-D289-AA25109F02A0||1234",
      "01FEE1C7-86A3-68E7-D289-AA25109F02A0|18",
      "01FEE1C7-86A3-68E7-D289-AA25109F02A0|",
      "01FEE1C7-86A3-68E7-D289-AA25109F02A0|18|1234|5",  // an extra piece
      "01FEE1C7-86A3-68E7-D289-AA25109F02A0-18-1234",
      "01FEE1C7-86A3-68E7-D289-AA25109F02A|18|1234",               // a short uuid
      "01FEE1C7-86A3-68E7-D289-AA25109F02A0|18|\xd9\xa1\xd9\xa2",  // Arabic-Indic digits
      "01FEE1C7-86A3-68E7-D289-AA25109F02A0|18|1234\xc3\xa9",
      "\xc3\x89"
      "1FEE1C7-86A3-68E7-D289-AA25109F02A0|18|1234",
      std::string("01FEE1C7-86A3-68E7-D289-AA25109F02A0|18|12\0", 43),
  };
  // Compound texts that do not spell back exactly are among the others above.
  texts.insert(texts.end(), kPackedCompoundUuidTexts.begin(), kPackedCompoundUuidTexts.end());
  return texts;
}();

}  // namespace tremoline::kit::testing
