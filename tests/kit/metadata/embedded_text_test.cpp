#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>
#include <string>
#include <vector>

#include "core/util/text_encoding.h"
#include "kit/metadata/exiv/exiv_lib.h"
#include "kit/metadata/image_property_keys.h"
#include "kit/metadata/meta_container.h"
#include "kit/metadata/xmp_file.h"
#include "kit/metadata/xmp_metadata.h"
#include "kit/reader/catalog_listing_metadata.h"
#include "support/image_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/scoped_time_zone.h"

namespace tremoline::kit {
namespace {

// A JPEG with Latin-1 IPTC, as exiftool writes it by default, enters the model as UTF-8: the
// IPTC record, the title and the XMP packet built from them.
TEST(EmbeddedText, LatinOneIPTCEntersTheModelAsUTF8) {
  testing::ImagingTempDir folder;
  const std::string path = folder.file("Caf\xC3\xA9.jpg");
  testing::writeBytes(path, testing::latin1IptcJpeg());

  MetaContainer container(path);
  container._loadFromFile();
  ASSERT_TRUE(container.iptc.has_value());
  EXPECT_EQ(container.title, "Caf\xC3\xA9 Z\xC3\xBCrich");
  EXPECT_EQ(container.iptc->content.description, "Caf\xC3\xA9 Z\xC3\xBCrich \xC2\xA9 2021");
  EXPECT_EQ(container.iptc->image.city, "\xC3\x86r\xC3\xB8");
  EXPECT_EQ(container.iptc->content.keywords, (std::vector<std::string>{"Gar\xC3\xA7on", "plain"}));

  for (const bool compact : {false, true}) {
    const std::string xmp = container.buildXMPString(compact);
    EXPECT_TRUE(core::isValidUTF8(xmp));
    EXPECT_NE(xmp.find("Caf\xC3\xA9 Z\xC3\xBCrich"), std::string::npos) << xmp;
  }
}

// A file's IPTC date created is the photo's own: a day alone (a scan's, decades before the file)
// reads at local midnight, and the TIFF DateTime, the file's last change, stands in only where IPTC
// records none and only when it reads.
TEST(EmbeddedText, IPTCDateCreatedIsReadWithoutATimeAndNotReplacedByTheFilesChange) {
  tests::ScopedTimeZone zone("America/New_York");
  testing::ImagingTempDir folder;
  struct Case {
    const char* what;
    std::optional<std::string> tiffDateTime;
    std::vector<testing::IptcDataset> datasets;
    const char* listed;  // the listing's dateCreated; "null" for none
  };
  const Case cases[] = {
      {"day alone", std::nullopt, {{2, 55, "19650704"}, {2, 120, "Kirmes in M\xFCnster"}}, "1965-07-04"},
      {"day alone beside the change",
       "2023:01:05 08:00:00",
       {{2, 55, "19650704"}, {2, 120, "Kirmes in M\xFCnster"}},
       "1965-07-04"},
      {"day and time beside the change",
       "2023:01:05 08:00:00",
       {{2, 55, "19650704"}, {2, 60, "091500+0200"}},
       "1965-07-04T03:15:00"},
      // Cameras without a clock write zeros.
      {"day alone beside an unread change", "0000:00:00 00:00:00", {{2, 55, "19650704"}}, "1965-07-04"},
      {"the change alone", "2023:01:05 08:00:00", {{2, 120, "Kirmes"}}, "2023-01-05T08:00:00"},
      {"an unread change alone", "0000:00:00 00:00:00", {{2, 120, "Kirmes"}}, "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::CameraExif camera;
    camera.make = "EPSON";
    camera.model = "Perfection V850";
    camera.dateTimeOriginal = "2019:03:02 10:00:00";
    const std::string path = folder.file(std::string(c.what) + ".jpg");
    testing::writeBytes(path, testing::withIptc(testing::cameraJpeg(camera), c.datasets));
    if (c.tiffDateTime) {
      auto image = Exiv2::ImageFactory::open(path);
      image->readMetadata();
      image->exifData()["Exif.Image.DateTime"] = *c.tiffDateTime;
      image->writeMetadata();
    }

    MetaContainer container(path);
    container._loadFromFile();
    ASSERT_TRUE(container.iptc && container.exif);
    const auto field = listing_detail::dateCreatedField(&*container.iptc, &*container.exif,
                                                        container.exif->captureDate(), std::nullopt);
    const auto* listed = std::get_if<std::string>(&field.value);
    EXPECT_EQ(listed ? *listed : "null", c.listed);
  }
}

TEST(EmbeddedText, IPTCOfTheExivBridgeFollowsTheDeclaredSet) {
  testing::ImagingTempDir folder;
  struct Case {
    const char* what;
    std::vector<testing::IptcDataset> datasets;
    std::string caption;
  };
  const Case cases[] = {
      {"none declared", {{2, 120, "\xA9 Z\xFCrich"}}, "\xC2\xA9 Z\xC3\xBCrich"},
      {"UTF-8 declared", {{1, 90, "\x1B%G"}, {2, 120, "\xC2\xA9 Z\xC3\xBCrich"}}, "\xC2\xA9 Z\xC3\xBCrich"},
      {"Latin-2 declared", {{1, 90, "\x1B-B"}, {2, 120, "\xA3\xF3\x64\xBC"}}, "\xC5\x81\xC3\xB3\x64\xC5\xBA"},
  };
  const auto jpeg = testing::solidImage(8, 8, 1, 2, 3).jpegData(0.9);
  for (const auto& c : cases) {
    const std::string path = folder.file(std::string(c.what) + ".jpg");
    testing::writeBytes(path, testing::withIptc(*jpeg, c.datasets));
    const auto properties = ExivLib::imageProperties(path);
    ASSERT_TRUE(properties.has_value()) << c.what;
    const auto iptc = properties->find(std::string(imageio::kCGImagePropertyIPTCDictionary));
    ASSERT_NE(iptc, properties->end()) << c.what;
    const auto* caption =
        iptc->second.dictionaryValue()->at(std::string(imageio::kCGImagePropertyIPTCCaptionAbstract)).stringValue();
    ASSERT_NE(caption, nullptr) << c.what;
    EXPECT_EQ(*caption, c.caption) << c.what;
  }
}

// EXIF texts are ASCII by the standard; cameras and tools write Latin-1 into them all the same.
TEST(EmbeddedText, EXIFTextsWithHighBytesBecomeUTF8) {
  testing::ImagingTempDir folder;
  const std::string path = folder.file("exif.jpg");
  testing::writeBytes(path, *testing::solidImage(8, 8, 1, 2, 3).jpegData(0.9));
  {
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    Exiv2::ExifData data;
    data["Exif.Image.Make"] = std::string("Soci\xE9t\xE9");
    data["Exif.Image.Artist"] = std::string("Zo\xEB M\xFCller");
    data["Exif.Photo.LensModel"] = std::string("Objectif \xB5 50");
    image->setExifData(data);
    image->writeMetadata();
  }
  const auto gear = ExivLib().readGearMetaDataFrom(path);
  ASSERT_TRUE(gear.has_value());
  EXPECT_EQ(gear->cameraMake, "Soci\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(gear->lensModel, "Objectif \xC2\xB5 50");
  const auto properties = ExivLib::imageProperties(path);
  ASSERT_TRUE(properties.has_value());
  const auto* tiff = properties->at(std::string(imageio::kCGImagePropertyTIFFDictionary)).dictionaryValue();
  ASSERT_NE(tiff, nullptr);
  EXPECT_EQ(*tiff->at("Artist").stringValue(), "Zo\xC3\xAB M\xC3\xBCller");
}

std::string xmpPacket(const std::string& description) {
  return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Image::ExifTool 12.40\">\n"
         "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
         "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
         " xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\">\n" +
         description + "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

// Writers that keep both blocks cut the IPTC copy to its 64-byte limits (object name, keyword) and
// write it in whatever code page the machine used, with no coded character set; the XMP beside it
// holds the whole text in UTF-8 and must then be the one read; so must it where the record declares
// UTF-8 and holds a code page's bytes all the same.
TEST(EmbeddedText, IPTCCopiesCutOrInAnUndeclaredCodePageGiveWayToTheXMPBeside) {
  testing::ImagingTempDir folder;
  const std::string longTitle = "Sunset over the harbour of Porto seen from the Dom Luis I bridge in winter";
  const std::string longKeyword = "Ponte Dom Luis I - double-deck metal arch bridge over the Douro river";
  const std::string tokyo =
      "\xE6\x9D\xB1\xE4\xBA\xAC\xE3\x82\xBF\xE3\x83\xAF\xE3\x83\xBC\xE3\x81\xAE\xE5\xA4\x9C\xE6\x99\xAF";
  const std::string tokyoShiftJIS = "\x93\x8C\x8B\x9E\x83\x5E\x83\x8F\x81\x5B\x82\xCC\x96\xE9\x8C\x69";
  struct Case {
    const char* what;
    std::vector<testing::IptcDataset> datasets;
    std::string title;
    std::string keyword;
  };
  const Case cases[] = {
      {"cut to 64 bytes",
       {{1, 90, "\x1B%G"}, {2, 5, longTitle.substr(0, 64)}, {2, 25, longKeyword.substr(0, 64)}},
       longTitle,
       longKeyword},
      {"Shift_JIS without a coded character set", {{2, 5, tokyoShiftJIS}, {2, 25, tokyoShiftJIS}}, tokyo, tokyo},
      {"Latin-1 under a UTF-8 declaration",
       {{1, 90, "\x1B%G"}, {2, 5, "Caf\xE9 am Hafen"}, {2, 25, "Gar\xE7on"}},
       "Caf\xC3\xA9 am Hafen",
       "Gar\xC3\xA7on"},
  };
  const auto jpeg = *testing::solidImage(8, 8, 1, 2, 3).jpegData(0.9);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto packet = xmpPacket("<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + c.title +
                                  "</rdf:li></rdf:Alt></dc:title>\n<dc:subject><rdf:Bag><rdf:li>" + c.keyword +
                                  "</rdf:li></rdf:Bag></dc:subject>\n");
    const std::string path = folder.file(std::string(c.what) + ".jpg");
    testing::writeBytes(path, testing::withXmp(testing::withIptc(jpeg, c.datasets), packet));

    MetaContainer container(path);
    container._loadFromFile();
    ASSERT_TRUE(container.iptc.has_value());
    EXPECT_EQ(container.title, c.title);
    EXPECT_EQ(container.iptc->content.keywords, (std::vector<std::string>{c.keyword}));
  }
}

// A tool that writes only XMP leaves the IPTC beside it, and its digest, as they were: while the
// record still matches its digest, the XMP holds the later texts. A record that no longer matches
// was changed by a tool that knows only IPTC, and a record without a digest cannot tell: the IPTC
// holds then, as before.
TEST(EmbeddedText, XMPChangedAfterTheLastSyncHoldsWhileTheIPTCMatchesItsDigest) {
  testing::ImagingTempDir folder;
  const std::vector<testing::IptcDataset> datasets = {{1, 90, "\x1B%G"},
                                                      {2, 5, "Porto am Abend"},
                                                      {2, 25, "Porto"},
                                                      {2, 80, "A. Silva"},
                                                      {2, 120, "Der Hafen am Abend"}};
  const auto packet = xmpPacket(
      "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Hafen von Porto</rdf:li></rdf:Alt></dc:title>\n"
      "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">Der Hafen im Winter</rdf:li></rdf:Alt>"
      "</dc:description>\n<dc:subject><rdf:Bag><rdf:li>Porto</rdf:li><rdf:li>Douro</rdf:li></rdf:Bag></dc:subject>\n"
      "<dc:creator><rdf:Seq><rdf:li>Ana Silva</rdf:li></rdf:Seq></dc:creator>\n");
  struct Case {
    const char* what;
    testing::IptcDigest digest;
    bool large;  // more than the reader reads into memory at once
    bool xmpHolds;
  };
  const Case cases[] = {
      {"digest matching", testing::IptcDigest::matching, false, true},
      {"digest matching, large file", testing::IptcDigest::matching, true, true},
      {"digest stale", testing::IptcDigest::stale, false, false},
      {"digest stale, large file", testing::IptcDigest::stale, true, false},
      {"no digest", testing::IptcDigest::none, false, false},
  };
  const auto small = *testing::solidImage(8, 8, 1, 2, 3).jpegData(0.9);
  // The small image behind 20 application segments of 64 KiB.
  auto large = small;
  for (int i = 0; i < 20; ++i) {
    std::vector<uint8_t> segment = {0xFF, 0xEF, 0xFF, 0xFF};
    segment.resize(2 + 0xFFFF, 'x');
    large.insert(large.begin() + 2, segment.begin(), segment.end());
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = folder.file(std::string(c.what) + ".jpg");
    testing::writeBytes(path, testing::withXmp(testing::withIptc(c.large ? large : small, datasets, c.digest), packet));

    MetaContainer container(path);
    container._loadFromFile();
    ASSERT_TRUE(container.iptc.has_value());
    EXPECT_EQ(container.title, c.xmpHolds ? "Hafen von Porto" : "Porto am Abend");
    EXPECT_EQ(container.iptc->content.description, c.xmpHolds ? "Der Hafen im Winter" : "Der Hafen am Abend");
    const std::vector<std::string> keywords =
        c.xmpHolds ? std::vector<std::string>{"Porto", "Douro"} : std::vector<std::string>{"Porto"};
    EXPECT_EQ(container.iptc->content.keywords, keywords);
    EXPECT_EQ(container.iptc->contact.creator, std::vector<std::string>{c.xmpHolds ? "Ana Silva" : "A. Silva"});
  }
}

// Cameras fill the TIFF texts with blanks; those say nothing and must not hide the caption,
// copyright and creator the IPTC beside them holds. A TIFF text that says something still holds.
TEST(EmbeddedText, BlankTIFFTextsGiveWayToTheIPTCBeside) {
  testing::ImagingTempDir folder;
  struct Case {
    const char* what;
    const char* tiffText;
    bool tiffHolds;
  };
  const Case cases[] = {
      {"blanks", "                               ", false},
      {"a blank", " ", false},
      {"blanks and a line feed", "  \n ", false},
      {"text", "Am Hafen", true},
  };
  const auto jpeg = *testing::solidImage(8, 8, 1, 2, 3).jpegData(0.9);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = folder.file(std::string(c.what) + ".jpg");
    testing::writeBytes(path, testing::withIptc(jpeg, {{1, 90, "\x1B%G"},
                                                       {2, 80, "Ana Silva"},
                                                       {2, 116, "\xC2\xA9 Ana Silva"},
                                                       {2, 120, "Der Hafen am Abend"}}));
    {
      auto image = Exiv2::ImageFactory::open(path);
      image->readMetadata();
      image->exifData()["Exif.Image.ImageDescription"] = c.tiffText;
      image->exifData()["Exif.Image.Copyright"] = c.tiffText;
      image->exifData()["Exif.Image.Artist"] = c.tiffText;
      image->writeMetadata();
    }
    for (const bool viaImagePath : {false, true}) {
      SCOPED_TRACE(viaImagePath ? "image path" : "file");
      std::shared_ptr<MetaContainer> container;
      if (viaImagePath) {
        container = MetaContainer::withImagePath(path);
        container->_load();
      } else {
        container = std::make_shared<MetaContainer>(path);
        container->_loadFromFile();
      }
      EXPECT_EQ(container->description, c.tiffHolds ? c.tiffText : "Der Hafen am Abend");
      EXPECT_EQ(container->rights, c.tiffHolds ? c.tiffText : "\xC2\xA9 Ana Silva");
      EXPECT_EQ(container->creator, c.tiffHolds ? c.tiffText : "Ana Silva");
    }
  }
}

// Receivers without a fix write the GPS block with 0/0 rationals: that is no position, not a
// photo taken in the Gulf of Guinea.
TEST(EmbeddedText, UndefinedGPSRationalsGiveNoPosition) {
  testing::ImagingTempDir folder;
  const std::string path = folder.file("nofix.jpg");
  testing::writeBytes(path, *testing::solidImage(8, 8, 1, 2, 3).jpegData(0.9));
  {
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    Exiv2::ExifData data;
    data["Exif.Image.Make"] = "Canon";
    data["Exif.GPSInfo.GPSVersionID"] = "2 3 0 0";
    data["Exif.GPSInfo.GPSLatitudeRef"] = "N";
    data["Exif.GPSInfo.GPSLatitude"] = "0/0 0/0 0/0";
    data["Exif.GPSInfo.GPSLongitudeRef"] = "E";
    data["Exif.GPSInfo.GPSLongitude"] = "0/0 0/0 0/0";
    image->setExifData(data);
    image->writeMetadata();
  }
  MetaContainer container(path);
  container._loadFromFile();
  ASSERT_TRUE(container.exif.has_value());
  EXPECT_FALSE(container.exif->gps.signedLatitude().has_value()) << *container.exif->gps.signedLatitude();
  EXPECT_FALSE(container.exif->gps.signedLongitude().has_value());
}

// Many writers keep a JPEG's IPTC in XMP alone; each field they write there must reach the record
// as it does from an IIM block.
TEST(EmbeddedText, IPTCFieldsKeptOnlyInTheEmbeddedXMPAreRead) {
  tests::ScopedTimeZone zone("Europe/Berlin");
  testing::ImagingTempDir folder;
  const auto packet = xmpPacket(
      "<photoshop:DateCreated>1965-07-04T09:15:00</photoshop:DateCreated>\n"
      "<photoshop:Credit>Stadtarchiv M\xC3\xBCnster</photoshop:Credit>\n"
      "<photoshop:Source>Negativ 12/65</photoshop:Source>\n"
      "<photoshop:Instructions>Nicht beschneiden</photoshop:Instructions>\n"
      "<photoshop:TransmissionReference>K-1965-07</photoshop:TransmissionReference>\n"
      "<Iptc4xmpCore:Location xmlns:Iptc4xmpCore=\"http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/\">"
      "Prinzipalmarkt</Iptc4xmpCore:Location>\n");
  const std::string path = folder.file("kirmes.jpg");
  testing::writeBytes(path, testing::withXmp(*testing::solidImage(8, 8, 1, 2, 3).jpegData(0.9), packet));

  MetaContainer container(path);
  container._loadFromFile();
  ASSERT_TRUE(container.iptc.has_value());
  const IPTC& iptc = *container.iptc;
  EXPECT_EQ(iptc.image.location, "Prinzipalmarkt");
  EXPECT_EQ(iptc.status.creditLine, (std::vector<std::string>{"Stadtarchiv M\xC3\xBCnster"}));
  EXPECT_EQ(iptc.status.source, "Negativ 12/65");
  EXPECT_EQ(iptc.status.instructions, "Nicht beschneiden");
  EXPECT_EQ(iptc.status.jobIdentifier, "K-1965-07");
  ASSERT_TRUE(iptc.image.dateCreated.has_value());
  EXPECT_EQ(*iptc.image.dateCreated, *parseMetadataDate("1965-07-04T09:15:00"));
}

// A time created that does not read (no seconds, or written with colons as some tools do) still
// leaves the day the IPTC record gives; the file's last change must not stand in for it.
TEST(EmbeddedText, AnUnreadIPTCTimeCreatedKeepsTheDayCreated) {
  tests::ScopedTimeZone zone("America/New_York");
  testing::ImagingTempDir folder;
  const char* times[] = {"0915", "09:15:00"};
  for (const char* time : times) {
    SCOPED_TRACE(time);
    const std::string path = folder.file(std::string("scan ") + (time[2] == ':' ? "colons" : "short") + ".jpg");
    testing::writeBytes(path, testing::withIptc(*testing::solidImage(8, 8, 1, 2, 3).jpegData(0.9),
                                                {{2, 55, "19650704"}, {2, 60, time}}));
    {
      auto image = Exiv2::ImageFactory::open(path);
      image->readMetadata();
      image->exifData()["Exif.Image.DateTime"] = "2023:01:05 08:00:00";
      image->writeMetadata();
    }
    MetaContainer container(path);
    container._loadFromFile();
    ASSERT_TRUE(container.iptc.has_value());
    ASSERT_TRUE(container.iptc->image.dateCreated.has_value());
    EXPECT_EQ(isoLocalText(*container.iptc->image.dateCreated).substr(0, 10), "1965-07-04");
  }
}

}  // namespace
}  // namespace tremoline::kit
