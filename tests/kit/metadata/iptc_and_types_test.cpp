/*
 * Pins down the text forms of the metadata types: JSON for IPTC records, and the extensions and
 * raw values that map to image, video, toolbox and metadata kinds. The IPTC tests send records
 * through toJSON and fromJSON, then feed hand-written JSON to the reader to fix what it refuses.
 * The lookup tests compare strings with the enum value they must give, where no match is Unknown
 * or an empty optional. The tests are independent, but the last one changes the process-wide ICU
 * locale and has to restore it.
 */
#include <gtest/gtest.h>
#include <unicode/locid.h>

#include "kit/metadata/file_types.h"
#include "kit/metadata/iptc.h"
#include "kit/metadata/text2image_meta.h"

namespace tremoline::kit {
namespace {

TEST(IPTCJson, FreshRecordRoundTrip) {
  IPTC fresh;
  std::string json = fresh.toJSON();
  // A fresh record still writes its six groups as empty objects, because fromJSON refuses a record
  // that lacks one. The searched text also fixes the single space after the colon.
  for (const char* member : {"content", "contact", "image", "status", "copyright", "extended"}) {
    EXPECT_NE(json.find(std::string("\"") + member + "\": {}"), std::string::npos) << member;
  }
  EXPECT_EQ(IPTC::fromJSON(json), fresh);
}

TEST(IPTCJson, FullRecordRoundTripKeepsEmptyValuesAndUnicode) {
  IPTC record;
  record.content.headline = "Überschrift";
  // Empty is not absent: this list and the empty city below must come back as set values, while
  // the description, which is not set here, must come back unset.
  record.content.keywords = std::vector<std::string>{};
  // The repeated Ann must survive in place, so faces cannot be stored as a set.
  record.content.faces = std::vector<std::string>{"Ann", "Bob", "Ann"};
  record.contact.creator = std::vector<std::string>{"Zoë"};
  record.contact.city = "";
  // Half a second more than one day before the reference instant, so both the sign and the
  // fraction must survive the JSON number.
  record.image.dateCreated = metaDateFromReferenceSeconds(-86400.5);
  record.image.countryIsoCode = "FRA";
  record.status.creditLine = std::vector<std::string>{"© Ann"};
  record.copyright.copyrightInfoUrl = "https://example.org/rights";
  record.extended.peopleShown = std::vector<std::string>{"Ann"};
  record.extended.event = "Fête";
  IPTC back = IPTC::fromJSON(record.toJSON());
  EXPECT_EQ(back, record);
  EXPECT_TRUE(back.content.keywords && back.content.keywords->empty());
  EXPECT_EQ(back.contact.city, std::optional<std::string>(""));
  EXPECT_FALSE(back.content.description);
}

TEST(IPTCJson, StrictReading) {
  // The groups other than content, so that rows which append this text vary content alone.
  const std::string members = R"("contact": {}, "image": {}, "status": {}, "copyright": {}, "extended": {})";
  struct Case {
    std::string json;
    bool ok;
  };
  // A missing, null or array group is refused, and so is a value of the wrong type, even one
  // number inside a list of strings. A null member and unknown names at either level are accepted.
  std::vector<Case> cases = {
      {R"({"content": {}, "contact": {}, "image": {}, "status": {}, "copyright": {}})", false},  // no extended
      {R"({"content": null, )" + members + "}", false},
      {R"({"content": [], )" + members + "}", false},
      {R"({"content": {"keywords": "a"}, )" + members + "}", false},
      {R"({"content": {"keywords": ["a", 1]}, )" + members + "}", false},
      {R"({"content": {"headline": 5}, )" + members + "}", false},
      {R"({"content": {"keywords": null, "unknown": 1}, "other": 2, )" + members + "}", true},
      {R"({"content": {}, "contact": {}, "image": {"dateCreated": "2001-01-01"}, "status": {}, "copyright": {}, "extended": {}})",
       false},
      {"not json", false},
      {"[]", false},
  };
  for (const auto& c : cases) {
    if (c.ok) {
      EXPECT_NO_THROW(IPTC::fromJSON(c.json)) << c.json;
    } else {
      EXPECT_THROW(IPTC::fromJSON(c.json), IPTCDecodingError) << c.json;
    }
  }
  IPTC zero = IPTC::fromJSON(
      R"({"content": {}, "contact": {}, "image": {"dateCreated": 0}, "status": {}, "copyright": {}, "extended": {}})");
  // Zero is a real date, the start of 2001 in UTC, and must not be taken for a missing one.
  EXPECT_EQ(metaDateToUnixSeconds(*zero.image.dateCreated), 978307200.0);
}

TEST(MetadataErrors, CasesCompareByCode) {
  MetadataError a(MetadataError::Code::noSuchFileError, "x");
  MetadataError b(MetadataError::Code::failedToWriteGPSData, "x");
  // Equality looks at the code alone: other text still compares equal, while b differs although
  // its text is the same x.
  EXPECT_EQ(a, MetadataError(MetadataError::Code::noSuchFileError, "other text"));
  EXPECT_FALSE(a == b);
  KitError& base = a;
  EXPECT_STREQ(base.what(), "x");
}

TEST(FileTypes, ExtensionTable) {
  struct Case {
    std::optional<std::string> extension;
    ImageType type;
  };
  // The whole string must match apart from case, so a leading dot or a trailing space gives
  // Unknown.
  for (const auto& c : std::vector<Case>{{"DNG", ImageType::DNG},
                                         {"Dng", ImageType::DNG},
                                         {"cr3", ImageType::RAW},
                                         {"CR3", ImageType::RAW},
                                         {"jpeg2000", ImageType::JPG},
                                         {"tif", ImageType::TIFF},
                                         {"heif", ImageType::HEIC},
                                         {"photo", ImageType::PXD},
                                         {"pxd-sidecar", ImageType::PXD},
                                         {"afpub", ImageType::AFPUB},
                                         {"fms", ImageType::FOTOM},
                                         {"jpg ", ImageType::Unknown},
                                         {".jpg", ImageType::Unknown},
                                         {"", ImageType::Unknown},
                                         {std::nullopt, ImageType::Unknown}}) {
    EXPECT_EQ(imageTypeFromFileExtension(c.extension), c.type) << c.extension.value_or("(none)");
  }
  // Raw values differ from the enumerator names: JPG is stored as JPEG, so looking up the raw
  // value JPG finds nothing.
  EXPECT_EQ(rawValue(ImageType::JPG), "JPEG");
  EXPECT_EQ(rawValue(ImageType::FOTOM), "FMS");
  EXPECT_FALSE(imageTypeFromRawValue("JPG"));
  EXPECT_EQ(imageTypeFromRawValue("JPEG"), ImageType::JPG);
  EXPECT_TRUE(isRawFileExtension("dng"));
  EXPECT_TRUE(isRawFormat(ImageType::DNG));
  EXPECT_TRUE(isDocumentFormat(ImageType::AFDESIGN));
  EXPECT_FALSE(isImageFileExtension("afphoto"));
  EXPECT_EQ(iconImageName(ImageType::AFDESIGN), "TIFF");
  EXPECT_EQ(rawFileExtensions().size(), 39U);

  EXPECT_EQ(videoTypeFromFileExtension("ts"), VideoType::MTS);
  EXPECT_EQ(videoTypeFromFileExtension("m4v"), VideoType::MP4);
  // An Unknown type does not mean that the path is no video: avi has no type here, yet isVideoPath
  // accepts clip.AVI.
  EXPECT_EQ(videoTypeFromFileExtension("avi"), VideoType::Unknown);
  EXPECT_TRUE(isVideoPath("/a/clip.AVI"));
  EXPECT_FALSE(isVideoPath("/a/clip"));
  EXPECT_FALSE(isImagePath("/a/photo"));
  EXPECT_TRUE(isImagePath("/a/b.c/IMG.NEF"));
  EXPECT_TRUE(isDNGPath("/x/y.DNG"));
}

TEST(Text2ImageMeta, RawValuesAreExact) {
  EXPECT_EQ(iaToolBoxFromRawValue("Stable Diffusion"), Text2ImageMeta::IAToolBox::StableDiffusion);
  EXPECT_FALSE(iaToolBoxFromRawValue("StableDiffusion"));
  EXPECT_FALSE(iaToolBoxFromRawValue("dall-e"));
  EXPECT_EQ(metadataTypeFromRawValue("JSON"), MetadataType::JSON);
  EXPECT_FALSE(metadataTypeFromRawValue("json"));
}

TEST(FileTypes, ExtensionsAreRecognisedWhateverTheLocale) {
  // Turkish lowers I to a dotless i: TIF and GIF must still be TIFF and GIF.
  const icu::Locale previous = icu::Locale::getDefault();
  // ICU functions return without doing anything when the status already holds a failure, so it has
  // to start at zero.
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale("tr", "TR"), status);
  ASSERT_TRUE(U_SUCCESS(status));
  EXPECT_EQ(imageTypeFromFileExtension(std::string("TIF")), ImageType::TIFF);
  EXPECT_EQ(imageTypeFromFileExtension(std::string("GIF")), ImageType::GIF);
  EXPECT_EQ(imageTypeFromFileExtension(std::string("JPEG")), ImageType::JPG);
  // Later tests in the process would otherwise run under Turkish rules. The EXPECT checks above do
  // not return on failure, so this line is still reached.
  icu::Locale::setDefault(previous, status);
}

}  // namespace
}  // namespace tremoline::kit
