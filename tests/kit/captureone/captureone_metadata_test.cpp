// The metadata of Capture One variants and the IPTC and EXIF records made of it.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/captureone/captureone_photo_metadata.h"
#include "kit/captureone/captureone_records.h"
#include "kit/metadata/exif.h"
#include "kit/metadata/iptc.h"
#include "support/scoped_time_zone.h"

namespace tremoline::kit {
namespace {

using Texts = CaptureOneMetadata::Texts;
using Numbers = CaptureOneMetadata::Numbers;

std::shared_ptr<CaptureOneMetadata> withIPTC(Texts iptc) {
  return std::make_shared<CaptureOneMetadata>(Texts{}, Numbers{}, std::move(iptc), Texts{}, std::nullopt, std::nullopt);
}

TEST(CaptureOneMetadataTest, DescriptionWithoutValues) {
  const auto metadata = std::make_shared<CaptureOneMetadata>(std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                             std::nullopt, std::nullopt);
  EXPECT_EQ(metadata->description(),
            "\xF0\x9F\x93\xB8 CaptureOne Metadata (Caption: Untitled), Date: No Date, Creator: Unspecified, "
            "Copyright: Unspecified, Terms: Unspecified, Rating: 0");
  const auto dated = std::make_shared<CaptureOneMetadata>(std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                          Date(std::chrono::milliseconds(1620037230123)), std::nullopt);
  EXPECT_NE(dated->description().find("Date: 2021-05-03T10:20:30.123Z"), std::string::npos);
}

TEST(CaptureOneMetadataTest, IPTCListsAndCategories) {
  auto record = withIPTC({{"SubjectReference", "a||x, b ,c||y"}, {"Credit", "Jane||1, Bob"}, {"Keywords", "sea, sky"}})
                    ->iptc(std::nullopt, std::nullopt);
  EXPECT_EQ(record.content.subjectCode, (std::vector<std::string>{"a", "b", "c"}));
  // A credit line is one text as typed, commas and all.
  EXPECT_EQ(record.status.creditLine, (std::vector<std::string>{"Jane||1, Bob"}));
  // The keyword text is no category, with or without a category of its own.
  EXPECT_FALSE(record.content.category);
  EXPECT_FALSE(record.content.otherCategories);
  record = withIPTC({{"Keywords", "sea, sky"}, {"Category", "Travel"}})->iptc(std::nullopt, std::nullopt);
  EXPECT_EQ(record.content.category, "Travel");
  EXPECT_FALSE(record.contact.jobTitle);
  std::vector<CatalogKeyword> keywords(2, CatalogKeyword(1));
  keywords[0].name = "sky";
  keywords[1].name = "sea";
  record = withIPTC({})->iptc(keywords, std::vector<std::string>{"Zoe", "Al"});
  EXPECT_EQ(record.content.keywords, (std::vector<std::string>{"sea", "sky"}));
  EXPECT_EQ(record.content.faces, (std::vector<std::string>{"Al", "Zoe"}));
}

// The creator is one text the user typed: a name written surname first keeps its comma, and writers
// that join a list ("Berg,Anna" into "Berg, Anna") or keep each name apart (XMP) see one name.
TEST(CaptureOneMetadataTest, ACreatorWithACommaIsOneName) {
  const struct {
    std::optional<std::string> byline;
    std::optional<std::vector<std::string>> creators;
  } cases[] = {
      {"Berg, Anna", std::vector<std::string>{"Berg, Anna"}},
      {"Berg,Anna", std::vector<std::string>{"Berg,Anna"}},
      {" Studio Nord, Hamburg \n", std::vector<std::string>{"Studio Nord, Hamburg"}},
      {"", std::vector<std::string>{}},
      {std::nullopt, std::nullopt},
  };
  for (const auto& item : cases) {
    Texts texts;
    if (item.byline) texts[std::string(imageio::kCGImagePropertyIPTCByline)] = *item.byline;
    const auto metadata = withIPTC(texts);
    EXPECT_EQ(metadata->iptc(std::nullopt, std::nullopt).contact.creator, item.creators) << item.byline.value_or("-");
    EXPECT_EQ(metadata->creator(), item.byline);
  }
}

TEST(CaptureOneMetadataTest, DateCreated) {
  tests::ScopedTimeZone zone("UTC");
  const Date captured(std::chrono::seconds(1625307630));
  const auto make = [&](std::optional<std::string> created) {
    Texts texts;
    if (created) texts["DateCreated"] = *created;
    return std::make_shared<CaptureOneMetadata>(Texts{}, Numbers{}, texts, Texts{}, captured, std::nullopt)
        ->iptc(std::nullopt, std::nullopt)
        .image.dateCreated;
  };
  EXPECT_EQ(make(std::nullopt), captured);
  EXPECT_EQ(make("20210503"), Date(std::chrono::seconds(1620000000)));
  EXPECT_FALSE(make("unknown"));
}

TEST(CaptureOneMetadataTest, EXIFNumbers) {
  Numbers numbers{{"Flash", 25},       {"MeteringMode", 255},  {"ImgDirection", -30.5}, {"Latitude", -33.9},
                  {"Longitude", 18.4}, {"ExposureProgram", 3}, {"ISOSpeed", 199.5},     {"WhiteBalance", 2}};
  auto exif =
      std::make_shared<CaptureOneMetadata>(Texts{}, numbers, Texts{}, Texts{}, std::nullopt, std::nullopt)->exif();
  // 25: fired in auto mode (bits 3-4), no return light detection (bits 1-2).
  EXPECT_TRUE(exif.flash.exifFired);
  EXPECT_EQ(exif.flash.exifReturn, 0);
  EXPECT_EQ(exif.flash.exifMode, 3);
  EXPECT_TRUE(exif.flash.exifFunction);
  EXPECT_FALSE(exif.flash.exifRedEyeMode);
  // Every code comes back as it was stored: off in compulsory mode, fired with return light, no flash.
  for (const double code : {16.0, 7.0, 32.0, 95.0}) {
    Numbers flash{{"Flash", code}};
    const auto read =
        std::make_shared<CaptureOneMetadata>(Texts{}, flash, Texts{}, Texts{}, std::nullopt, std::nullopt)->exif();
    EXPECT_EQ(read.flash.flashCode(), static_cast<std::int64_t>(code)) << code;
  }
  EXPECT_EQ(exif.exposure.meteringMode, EXIF::EXIFMeteringMode::Other);
  EXPECT_EQ(exif.exposure.exposureProgram, EXIF::EXIFExposureProgram::AperturePriority);
  EXPECT_EQ(exif.exposure.ISO, 200);
  EXPECT_FALSE(exif.exposure.whiteBalance);
  ASSERT_TRUE(exif.gps._imgDirection);
  EXPECT_DOUBLE_EQ(*exif.gps._imgDirection, 329.5);
  EXPECT_DOUBLE_EQ(*exif.gps.signedLatitude(), -33.9);
  EXPECT_DOUBLE_EQ(*exif.gps.signedLongitude(), 18.4);
  numbers = {{"MeteringMode", 7}, {"ImgDirection", 725.25}};
  exif = std::make_shared<CaptureOneMetadata>(Texts{}, numbers, Texts{}, Texts{}, std::nullopt, std::nullopt)->exif();
  EXPECT_FALSE(exif.exposure.meteringMode);
  EXPECT_DOUBLE_EQ(*exif.gps._imgDirection, 5.25);
}

TEST(CaptureOneMetadataTest, EXIFTexts) {
  Texts texts{{"Latitude", "48,51.396000N"},
              {"Longitude", "2,21.132000E"},
              {"SerialNumber", "aux"},
              {"CameraSerialNumber", "body"}};
  const auto exif =
      std::make_shared<CaptureOneMetadata>(texts, Numbers{}, Texts{}, Texts{}, std::nullopt, std::nullopt)->exif();
  EXPECT_NEAR(*exif.gps.signedLatitude(), 48.8566, 1e-6);
  EXPECT_NEAR(*exif.gps.signedLongitude(), 2.3522, 1e-6);
  EXPECT_EQ(exif.photo.serialNumber, "body");
}

// A position as XMP writes a coordinate, in degrees and decimal minutes or with whole seconds, or
// as signed decimal degrees: each reads as the same place, and a text that is none gives none.
TEST(CaptureOneMetadataTest, GPSTextsInEachFormReadAsTheirPlace) {
  struct Case {
    std::string latitude, longitude;
    std::optional<std::pair<double, double>> place;
  };
  const std::vector<Case> cases = {
      {"48,51.396000N", "2,21.132000E", std::pair{48.8566, 2.3522}},
      {"33,54S", "151,12.6E", std::pair{-33.9, 151.21}},
      {"48,51,23.76N", "2,21,7.92E", std::pair{48.8566, 2.3522}},
      {"22,54,30S", "43,10,30W", std::pair{-22.908333, -43.175}},
      {"48.8566", "-2.3522", std::pair{48.8566, -2.3522}},
      {"-33.9", "+151.21", std::pair{-33.9, 151.21}},
      {"48,51.396000", "2,21.132000", std::nullopt},
      {"north", "east", std::nullopt},
      {"48,51,23,1N", "2,21,7.92E", std::nullopt},
      {"48,51,N", "2,21,E", std::nullopt},
      {"", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.latitude + " " + c.longitude);
    const Texts texts{{"Latitude", c.latitude}, {"Longitude", c.longitude}};
    const auto exif =
        std::make_shared<CaptureOneMetadata>(texts, Numbers{}, Texts{}, Texts{}, std::nullopt, std::nullopt)->exif();
    EXPECT_EQ(exif.gps.signedLatitude().has_value(), c.place.has_value());
    EXPECT_EQ(exif.gps.signedLongitude().has_value(), c.place.has_value());
    if (!c.place || !exif.gps.signedLatitude() || !exif.gps.signedLongitude()) continue;
    EXPECT_NEAR(*exif.gps.signedLatitude(), c.place->first, 1e-6);
    EXPECT_NEAR(*exif.gps.signedLongitude(), c.place->second, 1e-6);
  }
}

TEST(CaptureOneMetadataTest, VariantTakesOnlyItsOwnIPTCValues) {
  const auto master = std::make_shared<CaptureOneMetadata>(Texts{{"Model", "R5"}}, Numbers{{"Orientation", 90}},
                                                           Texts{{"ObjectName", "Master title"}, {"Other", "kept"}},
                                                           Texts{}, std::nullopt, 3);
  captureone_detail::ZVARIANTMETADATA row;
  row.ZCONTENT_DESCRIPTION = "Variant caption";
  row.ZBASIC_RATING = 5;
  const auto variant = CaptureOneMetadata::forVariant(row, std::nullopt, master, std::nullopt);
  ASSERT_TRUE(variant);
  EXPECT_FALSE(variant->title());
  EXPECT_EQ(variant->caption(), "Variant caption");
  EXPECT_EQ(variant->starRating(), 5);
  EXPECT_EQ(variant->iptcStringData()->at("Other"), "kept");
  EXPECT_FALSE(variant->exifNumberData()->count("Orientation"));
  EXPECT_EQ(variant->exifStringData()->at("Model"), "R5");
  EXPECT_FALSE(CaptureOneMetadata::forVariant(row, 0.0, nullptr, std::nullopt));
}

}  // namespace
}  // namespace tremoline::kit
