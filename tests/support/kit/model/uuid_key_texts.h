#pragma once

#include <string>
#include <vector>

namespace tremoline::kit::testing {

// Uuids as catalogs write them (Lightroom upper case, Photos and Capture One lower), beside texts that
// only look like one and keys of other shapes, which must all keep their text and order.
inline const std::vector<std::string> kUuidKeyTexts = {
    "E0F5B8C2-4A1D-4C3B-9E2F-0A1B2C3D4E5F",
    "e0f5b8c2-4a1d-4c3b-9e2f-0a1b2c3d4e5f",
    "00000000-0000-0000-0000-000000000000",
    "12345678-1234-1234-1234-123456789012",
    "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF",
    "ffffffff-ffff-ffff-ffff-fffffffffffe",
    "E0F5B8C2-4A1D-4C3B-9E2F-0A1B2C3D4E5f",   // both cases: kept as text
    "E0F5B8C2-4A1D-4C3B-9E2F-0A1B2C3D4E5",    // one short
    "E0F5B8C2-4A1D-4C3B-9E2F-0A1B2C3D4E5F0",  // one long
    "E0F5B8C2_4A1D-4C3B-9E2F-0A1B2C3D4E5F",   // a dash elsewhere
    "G0F5B8C2-4A1D-4C3B-9E2F-0A1B2C3D4E5F",   // not hexadecimal
    "E0F5B8C24A1D4C3B9E2F0A1B2C3D4E5F",       // without dashes
    "{E0F5B8C2-4A1D-4C3B-9E2F-0A1B2C3D4E5F}", // in braces
    "E0F5B8C2-4A1D-4C3B-9E2F-0A1B2C3D4E5 ",   // a space for the last digit
    "M1",
    "",
    std::string("00000000-0000-0000-0000-00000000000\0", 36),
    "video:E0F5B8C2-4A1D-4C3B-9E2F-0A1B2C3D4E5F",
};

}  // namespace tremoline::kit::testing
