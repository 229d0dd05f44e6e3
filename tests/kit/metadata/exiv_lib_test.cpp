/*
 * Checks metadata reading and writing against files whose tags are planted or inspected directly
 * through Exiv2, so that the bridge is not measured by itself alone. The first part gives small
 * JPEGs and DNGs exact bytes and rationals and reads them through ExivLib, MetaUtilities or a
 * loaded MetaContainer. The later part goes the other way: decoded pixels or encoded bytes are
 * written with the properties of a container or dictionary, and the tags of the result are
 * examined. The date cases set a local time zone first, because the IPTC day and time are written
 * on the wall clock.
 */
#include "kit/metadata/exiv/exiv_lib.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <exiv2/exiv2.hpp>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/module/kesp_core_module.h"
#include "kit/metadata/meta_container.h"
#include "kit/metadata/meta_utilities.h"
#include "support/kit/metadata/metadata_fixtures.h"
#include "support/scoped_time_zone.h"

namespace tremoline::kit {
namespace {

// A small JPEG whose EXIF is set entry by entry through Exiv2, so types and rationals are exact.
std::string taggedJPEG(test::MetadataTempFolder& folder, const std::string& name,
                       const std::function<void(Exiv2::ExifData&)>& fill) {
  std::string path = folder.file(name);
  test::writeTestImage(path, 32, 24);
  auto image = Exiv2::ImageFactory::open(path);
  // The metadata is read before it is replaced, because writeMetadata writes back what the image
  // object holds; anything not loaded would be lost from the file.
  image->readMetadata();
  Exiv2::ExifData data;
  fill(data);
  // This replaces the whole EXIF set, so the file holds just what `fill` put in. An empty `fill`
  // therefore gives a file without EXIF.
  image->setExifData(data);
  image->writeMetadata();
  return path;
}

// A user comment is stored behind a character-set header; Exiv2 hands its raw bytes on.
TEST(ExivBridge, UserCommentReadsInEveryCharacterSet) {
  test::MetadataTempFolder folder;
  // The "charset=" prefix is how Exiv2 is told which header to store. It is not part of the text
  // and must not show up in the comment read back.
  const std::pair<const char*, const char*> cases[] = {
      {"charset=Ascii Vom Stativ", "Vom Stativ"},
      {"charset=Unicode Grüße aus 東京", "Grüße aus 東京"},
      {"charset=Undefined Aus der Hand", "Aus der Hand"},
  };
  int n = 0;
  for (const auto& [stored, expected] : cases) {
    SCOPED_TRACE(stored);
    const std::string comment = stored;
    // Numbering the names gives each case a file of its own, so no case reads tags left by the one
    // before.
    const auto path = taggedJPEG(folder, "comment" + std::to_string(n++) + ".jpg",
                                 [&](Exiv2::ExifData& data) { data["Exif.Photo.UserComment"] = comment; });
    const auto container = MetaUtilities::metaContainer(path);
    ASSERT_TRUE(container && container->exif);
    EXPECT_EQ(container->exif->photo.userComment, expected);
  }
}

// A "UNICODE" comment as the bytes of the file: UTF-16 in the file's byte order, with surrogate
// pairs, a byte-order mark, or written in the other order by a tool that ignored the file's.
TEST(ExivBridge, UnicodeUserCommentReadsAsUTF16) {
  test::MetadataTempFolder folder;
  using namespace std::string_literals;
  // The suffix `s` keeps the NUL, which makes the header the full eight bytes; a plain C string
  // would end after seven and shift the text behind it.
  const std::string unicode = "UNICODE\0"s;
  struct Case {
    const char* name;
    Exiv2::ByteOrder fileOrder;
    std::string body;
    const char* expected;
  };
  // The mountain is U+1F3D4, in UTF-16 the pair D83C DFD4, so a little-endian file holds 3C D8 D4
  // DF. In the third case the mark FF FE overrules the big-endian file. The CJK case guards
  // against swapping too eagerly: 67 71 4E AC read in the other order gives U+7167 and U+AC4E,
  // which are valid characters too, so the order of the file has to decide.
  const Case cases[] = {
      {"emoji", Exiv2::littleEndian, "G\0i\0p\0f\0e\0l\0 \0\x3C\xD8\xD4\xDF"s, "Gipfel 🏔"},
      {"emoji, big-endian file", Exiv2::bigEndian, "\0G\0i\0 \xD8\x3C\xDF\xD4"s, "Gi 🏔"},
      {"byte-order mark", Exiv2::bigEndian, "\xFF\xFEO\0k\0"s, "Ok"},
      {"little-endian text in a big-endian file", Exiv2::bigEndian, "K\0\xF6\0l\0n\0"s, "Köln"},
      {"big-endian text in a little-endian file", Exiv2::littleEndian, "\0K\0\xF6\0l\0n"s, "Köln"},
      {"CJK in the file's order", Exiv2::bigEndian, "\x67\x71\x4E\xAC"s, "東京"},
      {"trailing NUL and blanks", Exiv2::littleEndian, "A\0 \0\0\0"s, "A"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.file("unicode" + std::to_string(n++) + ".jpg");
    test::writeTestImage(path, 32, 24);
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    // The EXIF the image came with is dropped first: Exiv2 keeps the byte order of one it rewrites.
    image->clearExifData();
    image->writeMetadata();
    const std::string bytes = unicode + c.body;
    // A value of the undefined type goes into the file byte for byte. Assigning a string to the
    // key instead would let Exiv2 encode the comment itself, and the odd byte orders could not be
    // produced.
    Exiv2::DataValue value(reinterpret_cast<const Exiv2::byte*>(bytes.data()), static_cast<long>(bytes.size()),
                           Exiv2::invalidByteOrder, Exiv2::undefined);
    Exiv2::ExifData data;
    // Exiv2 clones the value it is given, so a local one may be passed by address.
    data.add(Exiv2::ExifKey("Exif.Photo.UserComment"), &value);
    image->setExifData(data);
    // The order has to be set before the write, since it decides how the EXIF block is laid out;
    // the comment bytes themselves are not swapped by it.
    image->setByteOrder(c.fileOrder);
    image->writeMetadata();
    const auto container = MetaUtilities::metaContainer(path);
    ASSERT_TRUE(container && container->exif);
    EXPECT_EQ(container->exif->photo.userComment, c.expected);
  }
}

// A "JIS" comment: JIS X 0208 between ISO 2022 escapes, or Shift JIS as Japanese tools write it.
TEST(ExivBridge, JISUserCommentReadsAsJapanese) {
  test::MetadataTempFolder folder;
  using namespace std::string_literals;
  // In the first case ESC $ B switches to JIS X 0208, where 46 7C and 4B 5C are the two
  // characters, and ESC ( B switches back to ASCII. The second holds the same characters in Shift
  // JIS as 93 FA and 96 7B. Its last byte is "{" in ASCII, so the pairs must be decoded together.
  // Plain ASCII passes through unchanged.
  const std::pair<std::string, const char*> cases[] = {
      {"\x1B$B\x46\x7C\x4B\x5C\x1B(B 2024"s, "日本 2024"},
      {"\x93\xFA\x96\x7B 2024"s, "日本 2024"},
      {"Tokyo 2024"s, "Tokyo 2024"},
  };
  int n = 0;
  for (const auto& [body, expected] : cases) {
    SCOPED_TRACE(expected);
    // The character code takes eight bytes: three letters filled up with five NULs.
    const std::string bytes = "JIS\0\0\0\0\0"s + body;
    const auto path = taggedJPEG(folder, "jis" + std::to_string(n++) + ".jpg", [&](Exiv2::ExifData& data) {
      Exiv2::DataValue value(reinterpret_cast<const Exiv2::byte*>(bytes.data()), static_cast<long>(bytes.size()),
                             Exiv2::invalidByteOrder, Exiv2::undefined);
      data.add(Exiv2::ExifKey("Exif.Photo.UserComment"), &value);
    });
    const auto container = MetaUtilities::metaContainer(path);
    ASSERT_TRUE(container && container->exif);
    EXPECT_EQ(container->exif->photo.userComment, expected);
  }
}

// Windows Explorer of Windows XP kept the title, comment, keywords and authors set in a photo's
// properties in tags of its own alone, UTF-16LE with a closing NUL whatever the file's byte order.
// They fill what neither IPTC nor XMP holds, and never replace what those hold.
TEST(ExivBridge, WindowsExplorerTagsFillWhatIPTCLeavesOpen) {
  test::MetadataTempFolder folder;
  // Splits each UTF-16 unit into its low and then its high byte, after adding the closing NUL. The
  // castle emoji is a surrogate pair and so takes four bytes.
  const auto utf16 = [](const std::u16string& text) {
    std::vector<Exiv2::byte> bytes;
    for (const char16_t unit : text + u'\0') {
      bytes.push_back(static_cast<Exiv2::byte>(unit & 0xFF));
      bytes.push_back(static_cast<Exiv2::byte>(unit >> 8));
    }
    return bytes;
  };
  const auto put = [&](Exiv2::ExifData& data, const char* key, const std::u16string& text) {
    const auto bytes = utf16(text);
    // These tags are arrays of unsigned bytes, not text, so Exiv2 neither converts them nor swaps
    // them with the byte order of the file.
    Exiv2::DataValue value(bytes.data(), static_cast<long>(bytes.size()), Exiv2::invalidByteOrder, Exiv2::unsignedByte);
    data.add(Exiv2::ExifKey(key), &value);
  };
  const auto fill = [&](Exiv2::ExifData& data) {
    put(data, "Exif.Image.XPTitle", u"Grüße aus 東京 🏯");
    put(data, "Exif.Image.XPComment", u"Vom Turm aus\ngesehen");
    // Covers the splitting rules at once: the blank after a semicolon is trimmed and the empty
    // entry between two semicolons is dropped, which leaves three keywords.
    put(data, "Exif.Image.XPKeywords", u"Tokio; Turm;;Nacht");
    put(data, "Exif.Image.XPAuthor", u"Ana Silva; Bo Chen");
  };
  const auto path = taggedJPEG(folder, "explorer.jpg", fill);
  MetaContainer container(path);
  container._loadFromFile();
  // The file has no IPTC block, so this part of the container comes from the Explorer tags alone.
  ASSERT_TRUE(container.iptc);
  EXPECT_EQ(container.title, "Grüße aus 東京 🏯");
  EXPECT_EQ(container.description, "Vom Turm aus\ngesehen");
  EXPECT_EQ(container.iptc->content.keywords, (std::vector<std::string>{"Tokio", "Turm", "Nacht"}));
  EXPECT_EQ(container.iptc->contact.creator, (std::vector<std::string>{"Ana Silva", "Bo Chen"}));

  // Where IPTC holds the fields, its texts stay.
  const auto both = taggedJPEG(folder, "both.jpg", fill);
  {
    // Reading first keeps the EXIF with the Explorer tags in the file when the IPTC is added;
    // without it the case would no longer have two sources that compete.
    auto image = Exiv2::ImageFactory::open(both);
    image->readMetadata();
    // The escape sequence ESC % G declares the IPTC texts to be UTF-8.
    image->iptcData()["Iptc.Envelope.CharacterSet"] = "\x1B%G";
    image->iptcData()["Iptc.Application2.ObjectName"] = "Tokio bei Nacht";
    image->iptcData()["Iptc.Application2.Caption"] = "Vom Tokyo Tower";
    image->iptcData()["Iptc.Application2.Keywords"] = "Japan";
    image->iptcData()["Iptc.Application2.Byline"] = "A. Silva";
    image->writeMetadata();
  }
  MetaContainer iptcFirst(both);
  iptcFirst._loadFromFile();
  ASSERT_TRUE(iptcFirst.iptc);
  EXPECT_EQ(iptcFirst.title, "Tokio bei Nacht");
  EXPECT_EQ(iptcFirst.description, "Vom Tokyo Tower");
  // The lists are not merged: one IPTC keyword is enough to keep out all three from the Explorer
  // tag, and the same goes for the authors.
  EXPECT_EQ(iptcFirst.iptc->content.keywords, (std::vector<std::string>{"Japan"}));
  EXPECT_EQ(iptcFirst.iptc->contact.creator, (std::vector<std::string>{"A. Silva"}));
}

// Windows Explorer's Subject is a caption too: it fills the caption where IPTC, XMP and the
// Explorer comment leave it open.
TEST(ExivBridge, WindowsExplorerSubjectFillsAnOpenCaption) {
  test::MetadataTempFolder folder;
  const auto put = [](Exiv2::ExifData& data, const char* key, const std::u16string& text) {
    std::vector<Exiv2::byte> bytes;
    for (const char16_t unit : text + u'\0') {
      bytes.push_back(static_cast<Exiv2::byte>(unit & 0xFF));
      bytes.push_back(static_cast<Exiv2::byte>(unit >> 8));
    }
    Exiv2::DataValue value(bytes.data(), static_cast<long>(bytes.size()), Exiv2::invalidByteOrder, Exiv2::unsignedByte);
    data.add(Exiv2::ExifKey(key), &value);
  };
  struct Case {
    const char* name;
    const char16_t* comment;
    const char* iptcCaption;
    const char* expected;
  };
  // The subject is set in each case, so the rows give the order of preference: the IPTC caption
  // wins over the subject, the Explorer comment does so too, and the subject counts when neither
  // is there.
  const Case cases[] = {
      {"subject alone", nullptr, nullptr, "Hochzeit im Schloss 城"},
      {"the comment first", u"Vom Balkon aus", nullptr, "Vom Balkon aus"},
      {"IPTC first", nullptr, "Ja-Wort im Garten", "Ja-Wort im Garten"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = taggedJPEG(folder, "subject" + std::to_string(n++) + ".jpg", [&](Exiv2::ExifData& data) {
      put(data, "Exif.Image.XPSubject", u"Hochzeit im Schloss 城");
      if (c.comment) put(data, "Exif.Image.XPComment", c.comment);
    });
    if (c.iptcCaption) {
      auto image = Exiv2::ImageFactory::open(path);
      image->readMetadata();
      image->iptcData()["Iptc.Envelope.CharacterSet"] = "\x1B%G";
      image->iptcData()["Iptc.Application2.Caption"] = c.iptcCaption;
      image->writeMetadata();
    }
    MetaContainer container(path);
    container._loadFromFile();
    // Comparing with an optional makes an empty description a plain failed expectation instead of
    // a dereference of nothing.
    EXPECT_EQ(container.description, std::optional<std::string>(c.expected));
  }
}

// A camera stamps its name into ImageDescription ("OLYMPUS DIGITAL CAMERA", "SONY DSC" padded with
// blanks): the caption IPTC or XMP holds is the photographer's and wins over it. A stamp alone stays
// (other applications show it), and a description of the photographer's own keeps its place.
TEST(ExivBridge, ACameraStampInTheDescriptionGivesWayToARealCaption) {
  test::MetadataTempFolder folder;
  struct Case {
    const char* name;
    const char* stamp;
    const char* iptcCaption;
    const char* xmpDescription;
    const char* expected;
  };
  // A stamp is recognised in spite of padding or lower case, and either IPTC or XMP can replace
  // it. The last two rows mark the limits: a stamp without a rival is kept, and a description that
  // is no stamp stays even though an IPTC caption exists.
  const Case cases[] = {
      {"Olympus stamp, IPTC caption", "OLYMPUS DIGITAL CAMERA", "Hafen in der Dämmerung", nullptr,
       "Hafen in der Dämmerung"},
      {"padded Sony stamp, XMP description", "SONY DSC        ", nullptr, "Kyoto, 伏見稲荷", "Kyoto, 伏見稲荷"},
      {"lower-case stamp", "Digital Camera", "Am Strand", nullptr, "Am Strand"},
      {"stamp alone", "OLYMPUS DIGITAL CAMERA", nullptr, nullptr, "OLYMPUS DIGITAL CAMERA"},
      {"photographer's own description", "Sonnenaufgang am See", "Morgennebel", nullptr, "Sonnenaufgang am See"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = taggedJPEG(folder, "stamp" + std::to_string(n++) + ".jpg",
                                 [&](Exiv2::ExifData& data) { data["Exif.Image.ImageDescription"] = c.stamp; });
    if (c.iptcCaption || c.xmpDescription) {
      auto image = Exiv2::ImageFactory::open(path);
      image->readMetadata();
      if (c.iptcCaption) {
        image->iptcData()["Iptc.Envelope.CharacterSet"] = "\x1B%G";
        image->iptcData()["Iptc.Application2.Caption"] = c.iptcCaption;
      }
      // The description is a text with language alternatives; "lang=x-default" is the qualifier
      // Exiv2 takes off the front, not part of the caption.
      if (c.xmpDescription) image->xmpData()["Xmp.dc.description"] = std::string("lang=x-default ") + c.xmpDescription;
      image->writeMetadata();
    }
    MetaContainer container(path);
    container._loadFromFile();
    EXPECT_EQ(container.description, std::optional<std::string>(c.expected));
  }
}

TEST(ExivBridge, GPSReadsSignsAndAltitudeReference) {
  test::MetadataTempFolder folder;
  auto south = taggedJPEG(folder, "south.jpg", [](Exiv2::ExifData& data) {
    // The seconds are a fraction, 1530/100 = 15.3, so the denominator has to be honoured: 12 +
    // 30/60 + 15.3/3600 degrees, made negative by the "S".
    data["Exif.GPSInfo.GPSLatitude"] = "12/1 30/1 1530/100";
    data["Exif.GPSInfo.GPSLatitudeRef"] = "S";
    data["Exif.GPSInfo.GPSLongitude"] = "2/1 17/1 40/1";
    data["Exif.GPSInfo.GPSLongitudeRef"] = "W";
    data["Exif.GPSInfo.GPSAltitude"] = "123/10";
    data["Exif.GPSInfo.GPSAltitudeRef"] = "1";
  });
  auto gps = ExivLib().readGPSFrom(south);
  ASSERT_TRUE(gps);
  EXPECT_NEAR(gps->latitude, -(12 + 30.0 / 60 + 15.3 / 3600), 1e-9);
  EXPECT_NEAR(gps->longitude, -(2 + 17.0 / 60 + 40.0 / 3600), 1e-9);
  EXPECT_TRUE(gps->hasAltitude);
  EXPECT_NEAR(gps->altitude, -12.3, 1e-9);

  // An altitude reference stored as text is not the unsigned byte the tag needs: the altitude stays positive.
  Exiv2::ExifData data;
  data["Exif.GPSInfo.GPSLatitude"] = "1/1 0/1 0/1";
  data["Exif.GPSInfo.GPSLongitude"] = "1/1 0/1 0/1";
  data["Exif.GPSInfo.GPSAltitude"] = "123/10";
  // The entry is added with the ASCII type first, because setValue keeps the type of an entry that
  // exists. Had the key been created by the next line alone, Exiv2 would have given it the byte
  // type, and the "1" would count as below sea level.
  data.add(Exiv2::ExifKey("Exif.GPSInfo.GPSAltitudeRef"), Exiv2::Value::create(Exiv2::asciiString).get());
  data["Exif.GPSInfo.GPSAltitudeRef"].setValue("1");
  auto fromSet = ExivLib::getGPSFrom(data);
  ASSERT_TRUE(fromSet);
  EXPECT_NEAR(fromSet->altitude, 12.3, 1e-9);
  // Without a hemisphere letter the latitude is taken as north.
  EXPECT_NEAR(fromSet->latitude, 1, 1e-12);

  EXPECT_FALSE(ExivLib::getGPSFrom(Exiv2::ExifData()));
}

TEST(ExivBridge, ReadsWithoutGPSOrEXIF) {
  test::MetadataTempFolder folder;
  auto plain = taggedJPEG(folder, "plain.jpg", [](Exiv2::ExifData& data) {
    data["Exif.Image.Make"] = "FUJIFILM";
    // 283/50 is 5.66, which is expected back as 5.7: the aperture is rounded to one decimal.
    data["Exif.Photo.FNumber"] = Exiv2::URational(283, 50);
    data["Exif.Image.Orientation"] = uint16_t{6};
    // The file has no DateTimeOriginal, so the capture date expected below has to come from this
    // tag.
    data["Exif.Image.DateTime"] = "2021:03:14 10:15:00";
  });
  auto metadata = ExivLib().readMetaDataFrom(plain);
  ASSERT_TRUE(metadata && metadata->gpsMetadata && metadata->fileMetadata && metadata->gearMetadata);
  // A file with EXIF but no position still gets a GPS part, filled with zeros; latitude 0 by
  // itself does not say that a position was found.
  EXPECT_EQ(metadata->gpsMetadata->latitude, 0);
  EXPECT_FALSE(metadata->gpsMetadata->hasAltitude);
  EXPECT_NEAR(*metadata->fileMetadata->aperture, 5.7, 1e-6);
  EXPECT_EQ(metadata->fileMetadata->orientation, 6);
  EXPECT_EQ(metadata->fileMetadata->width, 32);  // from the image: the EXIF holds no pixel size
  EXPECT_EQ(metadata->fileMetadata->height, 24);
  EXPECT_TRUE(metadata->fileMetadata->captureDate);
  EXPECT_EQ(metadata->gearMetadata->cameraMake, "FUJIFILM");
  EXPECT_FALSE(metadata->gearMetadata->lensModel);

  auto properties = ExivLib().readImagePropertiesFrom(plain);
  ASSERT_TRUE(properties);
  EXPECT_EQ(properties->width, 32);
  EXPECT_EQ(ExivLib().readGearMetaDataFrom(plain)->cameraMake, "FUJIFILM");

  auto zeroAperture = taggedJPEG(folder, "zero.jpg",
                                 [](Exiv2::ExifData& data) { data["Exif.Photo.FNumber"] = Exiv2::URational(0, 1); });
  // An f-number of zero is reported as no aperture, not as 0.
  EXPECT_FALSE(ExivLib().readImagePropertiesFrom(zeroAperture)->aperture);

  auto bare = taggedJPEG(folder, "bare.jpg", [](Exiv2::ExifData&) {});
  // What Exiv2 could not find or read is logged, naming the file, and never written to stderr.
  std::string messages;
  auto logger = core::KespCoreModule::logger();
  // The callback holds a reference to the local `messages`, and the logger outlives this test, so
  // the destinations have to be removed before the string goes out of scope.
  logger->addCallbackDestination(platform::LogLevel::verbose,
                                 [&](platform::LogLevel, const std::string& line) { messages += line + "\n"; });
  testing::internal::CaptureStderr();
  EXPECT_FALSE(ExivLib().readMetaDataFrom(bare));
  EXPECT_FALSE(ExivLib().readGPSFrom(bare));
  EXPECT_FALSE(ExivLib().readGPSFrom(folder.file("missing.jpg")));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  logger->removeAllDestinations();
  // The path appears twice: once as the prefix of the log line and once in the message itself.
  EXPECT_NE(messages.find("Exiv2: " + bare + ": no props found in file " + bare), std::string::npos) << messages;
  EXPECT_NE(messages.find("Exiv2: " + bare + ": no metadata found"), std::string::npos) << messages;
  EXPECT_NE(messages.find("Exiv2: " + folder.file("missing.jpg") + ": "), std::string::npos) << messages;
  EXPECT_FALSE(ExivLib().readMetaDataFrom(folder.file("missing.jpg")));
}

// The as-shot white is read the same whether the file is small enough to be read in one go or not,
// and a file without one, or with a zero entry, gives what the writers fall back on.
TEST(ExivBridge, AsShotNeutralReadsAlikeFromSmallAndLargeFiles) {
  test::MetadataTempFolder folder;
  const std::vector<double> matrix{0.7, -0.1, -0.1, -0.4, 1.3, 0.1, -0.1, 0.2, 0.6};
  const std::string small = folder.file("small.dng");
  const std::string large = folder.file("large.dng");
  // The neutral values are turned into multipliers by taking the reciprocal: 1/0.5 = 2, 1/1 = 1
  // and 1/0.8 = 1.25.
  test::writeLinearDNG(small, 64, 48, matrix, 21, {0.5, 1.0, 0.8});
  // 6 bytes a pixel: past the size read whole.
  test::writeLinearDNG(large, 480, 400, matrix, 21, {0.5, 1.0, 0.8});
  // Makes sure the two files really lie on either side of 1 MiB (1,048,576 bytes): the pixels take
  // 480 x 400 x 6 = 1,152,000 bytes in one and 64 x 48 x 6 = 18,432 in the other. If the sizes
  // drifted, both would take the same path and the comparison would prove nothing.
  ASSERT_GT(std::filesystem::file_size(large), std::uintmax_t{1} << 20);
  ASSERT_LT(std::filesystem::file_size(small), std::uintmax_t{1} << 20);
  const std::string zero = folder.file("zero.dng");
  // Zero has no reciprocal. One such entry voids the whole result, so the other two channels are
  // not handed out alone.
  test::writeLinearDNG(zero, 64, 48, matrix, 21, {0.5, 0.0, 0.8});
  const auto plain = taggedJPEG(folder, "plain.jpg", [](Exiv2::ExifData& data) { data["Exif.Image.Make"] = "Canon"; });
  const std::string junk = folder.file("junk.cr2");
  {
    std::ofstream out(junk, std::ios::binary);
    out << "not an image at all";
  }
  const std::string pipe = folder.file("pipe.dng");
  // Opening a pipe for reading blocks until somebody opens it for writing, and here nobody does,
  // so a reader that tried would hang the test.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::optional<std::vector<float>> expected;
  };
  // Two kinds of "no white" are kept apart: an empty list for a readable image that lacks the tag,
  // and no value at all for a zero entry, junk, an absent file, a folder or a pipe.
  const std::vector<Case> cases = {
      {small, std::vector<float>{2.0F, 1.0F, 1.25F}},
      {large, std::vector<float>{2.0F, 1.0F, 1.25F}},
      {zero, std::nullopt},
      {plain, std::vector<float>{}},
      {junk, std::nullopt},
      {folder.file("missing.dng"), std::nullopt},
      {folder.path(), std::nullopt},
      // A pipe is not opened: it would hold the reading.
      {pipe, std::nullopt},
  };
  testing::internal::CaptureStderr();
  for (const auto& c : cases) {
    const auto values = ExivLib().readAsShotFrom(c.path);
    // This check and the one on the size are assertions, because the code after them dereferences
    // and indexes both sides.
    ASSERT_EQ(values.has_value(), c.expected.has_value()) << c.path;
    if (!values) continue;
    ASSERT_EQ(values->size(), c.expected->size()) << c.path;
    for (std::size_t i = 0; i < values->size(); ++i) EXPECT_FLOAT_EQ((*values)[i], (*c.expected)[i]) << c.path;
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(ExivBridge, WritesGPSDataThatReadsBack) {
  test::MetadataTempFolder folder;
  std::string path = folder.file("paris.jpg");
  test::writeTestImage(path, 16, 16);
  ExivLib bridge;
  EXPECT_FALSE(bridge.writeGPSData(std::nullopt, path));
  // The coordinates are stored in whole seconds. 0.8584 degrees are 51 minutes and 30.24 seconds,
  // written as 30/1; 0.2945 degrees are 17 minutes and 40.2 seconds, written as 40/1.
  ASSERT_TRUE(bridge.writeGPSData(ExivGPSMetaData::withLocation(48.8584, -2.2945, -5.5), path));

  auto image = Exiv2::ImageFactory::open(path);
  image->readMetadata();
  auto& data = image->exifData();
  EXPECT_EQ(data["Exif.GPSInfo.GPSLatitude"].toString(), "48/1 51/1 30/1");
  EXPECT_EQ(data["Exif.GPSInfo.GPSLongitude"].toString(), "2/1 17/1 40/1");
  EXPECT_EQ(data["Exif.GPSInfo.GPSLongitudeRef"].toString(), "W");
  // The altitude is written as hundredths of its magnitude, 5.5 becoming 550/100, and the
  // reference 1 on the next line carries the sign.
  EXPECT_EQ(data["Exif.GPSInfo.GPSAltitude"].toString(), "550/100");
  EXPECT_EQ(data["Exif.GPSInfo.GPSAltitudeRef"].toLong(0), 1);
  EXPECT_EQ(data["Exif.GPSInfo.GPSMapDatum"].toString(), "WGS-84");

  auto gps = bridge.readGPSFrom(path);
  ASSERT_TRUE(gps);
  // The expected value is built from the stored whole seconds, not from 48.8584, which is off by
  // 0.24 seconds and would fail at this tolerance.
  EXPECT_NEAR(gps->latitude, 48 + 51.0 / 60 + 30.0 / 3600, 1e-9);
  EXPECT_LT(gps->longitude, 0);
  EXPECT_NEAR(gps->altitude, -5.5, 1e-9);

  EXPECT_EQ(ExivLib::gpsRationalText(0), "0/1 0/1 0/1");
  // The capture just keeps the output of the failing write out of the test log; what it says is
  // not checked.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(bridge.writeGPSData(ExivGPSMetaData::withLocation(1, 1), folder.file("missing.jpg")));
  testing::internal::GetCapturedStderr();
}

TEST(ExivBridge, TableDumpLinesAreAligned) {
  test::MetadataTempFolder folder;
  auto path = taggedJPEG(folder, "dump.jpg", [](Exiv2::ExifData& data) {
    data["Exif.Image.Make"] = "Say \"cheese\"";
    data["Exif.Image.Orientation"] = uint16_t{1};
  });
  std::string dump = ExivLib().tableDump(path);
  // The key is padded to 44 columns, of which "Exif.Image.Make" takes 15. The count of 13 is the
  // 12 characters of the text, quotes included, and its closing NUL.
  std::string makeLine =
      std::string("Exif.Image.Make") + std::string(44 - 15, ' ') + " 0x010f Ascii     " + " 13  Say \"cheese\"\n";
  EXPECT_NE(dump.find(makeLine), std::string::npos) << dump;
  EXPECT_NE(dump.find("0x0112 Short       1  "), std::string::npos) << dump;
  auto json = ExivLib().readJSONStringFrom(path);
  ASSERT_TRUE(json);
  // The table prints the quotes as they are, but in JSON they have to be escaped.
  EXPECT_NE(json->find("\"Exif.Image.Make\":\"Say \\\"cheese\\\"\""), std::string::npos) << *json;
  EXPECT_EQ(json->back(), '}');
  // A comma before the closing brace would make the JSON invalid.
  EXPECT_EQ(json->find(",\n}"), std::string::npos);
}

}  // namespace
}  // namespace tremoline::kit

#include "core/imaging/cg_image.h"
#include "core/imaging/image_source.h"
#include "kit/metadata/image_property_keys.h"
#include "kit/metadata/meta_utilities.h"

namespace tremoline::kit {
namespace {

// Gives the writer tests pixels that went through a real decode. The 40 by 30 size is what the
// written files are checked against, and the result is returned by value, so the caller does not
// need the source.
core::CGImage decodedTestImage(test::MetadataTempFolder& folder) {
  std::string path = folder.file("pixels.jpg");
  test::writeTestImage(path, 40, 30);
  auto source = core::ImageSource::fromURL(path);
  return *source->cgImage(0);
}

TEST(ImageWriter, AnAltitudeBelowSeaLevelIsWrittenWithItsReference) {
  test::MetadataTempFolder folder;
  auto image = decodedTestImage(folder);
  MetaContainer container;
  EXIF exif;
  // The arguments are latitude, longitude, altitude and image direction.
  exif.gps = EXIF::ExifGPS(31.5, 35.5, -430.5, 120.25);
  container.exif = exif;
  std::string path = folder.file("deadsea.jpg");
  // Of the two flags, the first lets IPTC into the file and the second GPS.
  MetaUtilities::write(image, path, core::uti::jpeg, &container, false, true);
  auto written = Exiv2::ImageFactory::open(path);
  written->readMetadata();
  auto& data = written->exifData();
  // An EXIF altitude is an unsigned rational, so -430.5 has to be split into 430.5 and the
  // reference 1; without the reference the place would read back as above the sea.
  EXPECT_NEAR(data["Exif.GPSInfo.GPSAltitude"].toFloat(0), 430.5, 1e-6);
  EXPECT_EQ(data["Exif.GPSInfo.GPSAltitudeRef"].toLong(0), 1);
  EXPECT_NEAR(data["Exif.GPSInfo.GPSImgDirection"].toFloat(0), 120.25, 1e-4);
  auto back = MetaUtilities::metaContainer(path);
  ASSERT_TRUE(back && back->exif);
  EXPECT_EQ(back->exif->gps.altitude, -430.5);
}

TEST(ImageWriter, EncodesWithTheContainersProperties) {
  test::MetadataTempFolder folder;
  auto image = decodedTestImage(folder);
  MetaContainer container;
  container.description = "At the beach";
  EXIF exif;
  exif.photo.make = "FUJIFILM";
  exif.photo.model = "X-T4";
  exif.exposure.aperture = 2.8;
  exif.exposure.ISO = 400;
  // The latitude is positive and its letter says south. The value -48.5 expected further down
  // shows that the letter gets into the file and is applied on reading.
  exif.gps.setLatitude(48.5, std::optional<std::string>("S"));
  exif.gps.setLongitude(2.25, std::optional<std::string>("E"));
  container.exif = exif;
  IPTC iptc;
  iptc.contact.creator = std::vector<std::string>{"Ann", "Bob"};
  iptc.content.headline = "Sunset";
  container.iptc = iptc;

  // One container is written in three formats, so it also shows that a write does not use up its
  // properties.
  for (auto type : {core::uti::jpeg, core::uti::png, core::uti::tiff}) {
    SCOPED_TRACE(std::string(type));
    // The part of the type name after its first dot serves as the file extension.
    std::string path = folder.file("written." + std::string(type.substr(type.find('.') + 1)));
    MetaUtilities::write(image, path, type, &container, true, true);
    auto written = Exiv2::ImageFactory::open(path);
    written->readMetadata();
    EXPECT_EQ(written->pixelWidth(), 40);
    auto& data = written->exifData();
    EXPECT_EQ(data["Exif.Image.Make"].toString(), "FUJIFILM");
    EXPECT_EQ(data["Exif.Image.ImageDescription"].toString(), "At the beach");
    EXPECT_NEAR(data["Exif.Photo.FNumber"].toFloat(0), 2.8, 1e-4);
    EXPECT_EQ(data["Exif.Photo.ISOSpeedRatings"].toLong(0), 400);
    EXPECT_EQ(data["Exif.GPSInfo.GPSLatitude"].toString(), "48/1 30/1 0/1");
    EXPECT_EQ(data["Exif.GPSInfo.GPSLatitudeRef"].toString(), "S");
    auto container2 = MetaUtilities::metaContainer(path);
    ASSERT_TRUE(container2 && container2->exif);
    EXPECT_NEAR(*container2->exif->gps.signedLatitude(), -48.5, 1e-6);
    ASSERT_TRUE(container2->iptc);
    EXPECT_EQ(container2->iptc->content.headline, "Sunset");
    // Byline may occur several times in IPTC, and looking the key up would find one entry, so the
    // entries are gathered in a loop to show that there is a single joined one.
    std::vector<std::string> bylines;
    for (const auto& datum : written->iptcData()) {
      if (datum.key() == "Iptc.Application2.Byline") bylines.push_back(datum.toString());
    }
    EXPECT_EQ(bylines, (std::vector<std::string>{"Ann, Bob"}));  // the builder joins the creators
  }

  // Without a container the image is written as encoded; without GPS asked for no position is written.
  std::string plain = folder.file("plain.png");
  MetaUtilities::write(image, plain, core::uti::png, nullptr, false, false);
  EXPECT_TRUE(MetaUtilities::metaContainer(plain));
  std::string noGPS = folder.file("nogps.jpg");
  MetaUtilities::write(image, noGPS, core::uti::jpeg, &container, false, false);
  auto noGPSImage = Exiv2::ImageFactory::open(noGPS);
  noGPSImage->readMetadata();
  // The container does hold a position and IPTC here; both flags are off, so neither may get into
  // the file.
  EXPECT_EQ(noGPSImage->exifData().findKey(Exiv2::ExifKey("Exif.GPSInfo.GPSLatitude")), noGPSImage->exifData().end());
  EXPECT_TRUE(noGPSImage->iptcData().empty());

  // The parent folder is not created on demand; the failure surfaces as an exception.
  EXPECT_THROW(
      MetaUtilities::write(image, folder.file("no/such/folder/x.jpg"), core::uti::jpeg, &container, true, true),
      std::system_error);
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

std::optional<std::string> iptcText(const PropertyDictionary& top, std::string_view key) {
  // Looks up one text in the IPTC dictionary nested in the properties. It gives nothing when that
  // dictionary is absent or of another kind, when the key is absent, or when the value is no
  // string, so an expected absence can be compared directly.
  const auto* iptc = top.find(std::string(imageio::kCGImagePropertyIPTCDictionary)) != top.end()
                         ? top.at(std::string(imageio::kCGImagePropertyIPTCDictionary)).dictionaryValue()
                         : nullptr;
  if (iptc == nullptr || iptc->find(std::string(key)) == iptc->end()) return std::nullopt;
  const auto* text = iptc->at(std::string(key)).stringValue();
  return text ? std::optional<std::string>(*text) : std::nullopt;
}

// IPTC keeps the day and the time apart; the combined text of the dictionary must reach both,
// on the wall clock the file's EXIF dates use, or the date created is dropped from the file.
TEST(ImageWriter, DateCreatedIsWrittenAsTheDayAndTheTimeWithItsOffset) {
  struct Case {
    const char* zone;
    const char* date;
    std::optional<std::string> time;
    const char* day;
    std::optional<std::string> clock;
  };
  // The New York row goes the other way from the first: 02:30 UTC is 22:30 on the day before.
  // Tokyo and Kolkata start from the same instant, 10:15 at +0100 or 09:15 UTC, once in a combined
  // text and once with the time in a field of its own, and end at 18:15 and 14:45. A time without
  // an offset counts as local, and a day alone stays a day, with no midnight made up for it.
  const Case cases[] = {
      // Half past eleven UTC is the next morning in Paris: the day follows the wall clock.
      {"Europe/Paris", "20210601T233000+0000", std::nullopt, "20210602", "013000+0200"},
      {"America/New_York", "20210601T023000+0000", std::nullopt, "20210531", "223000-0400"},
      {"Asia/Tokyo", "20210314T101500+0100", std::nullopt, "20210314", "181500+0900"},
      {"Asia/Kolkata", "20210314", std::string("101500+0100"), "20210314", "144500+0530"},
      {"Europe/Paris", "20210601T120000", std::nullopt, "20210601", "120000+0200"},
      {"Europe/Paris", "20210601", std::nullopt, "20210601", std::nullopt},
  };
  test::MetadataTempFolder folder;
  const std::string plain = folder.file("plain.jpg");
  test::writeTestImage(plain, 32, 24);
  // The image is encoded once; each case gets its properties added to these same bytes, so nothing
  // carries over between the cases.
  const auto encoded = MetaUtilities::data(plain);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.date);
    // The zone stays in force until the end of the round, which covers both the writing and the
    // reading back.
    tests::ScopedTimeZone zone(c.zone);
    PropertyDictionary iptc{{std::string(imageio::kCGImagePropertyIPTCDateCreated), PropertyValue(c.date)},
                            {std::string(imageio::kCGImagePropertyIPTCHeadline), PropertyValue("Sunset")}};
    if (c.time) iptc[std::string(imageio::kCGImagePropertyIPTCTimeCreated)] = PropertyValue(*c.time);
    const auto tagged =
        ExivLib::withProperties(encoded, {{std::string(imageio::kCGImagePropertyIPTCDictionary), iptc}});
    ASSERT_TRUE(tagged);
    const std::string path = folder.file("tagged.jpg");
    // The path is reused, so the file is truncated, and the temporary stream closes it before it
    // is read in the next step.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(tagged->data()), static_cast<std::streamsize>(tagged->size()));
    const auto read = ExivLib::imageProperties(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(iptcText(*read, imageio::kCGImagePropertyIPTCDateCreated), c.day);
    EXPECT_EQ(iptcText(*read, imageio::kCGImagePropertyIPTCTimeCreated), c.clock);
    // A date that is split into two fields must not push out the other properties.
    EXPECT_EQ(iptcText(*read, imageio::kCGImagePropertyIPTCHeadline), "Sunset");
  }
}

TEST(ImageWriter, DateCreatedNearMidnightReadsBackAsTheSameInstant) {
  tests::ScopedTimeZone zone("Europe/Paris");
  test::MetadataTempFolder folder;
  auto image = decodedTestImage(folder);
  MetaContainer container;
  IPTC iptc;
  // 00:20 on 1 January in Paris is still New Year's Eve in UTC.
  iptc.image.dateCreated = MetaUtilities::compactISODate("20201231T232000+0000");
  ASSERT_TRUE(iptc.image.dateCreated);
  container.iptc = iptc;
  const std::string path = folder.file("newyear.jpg");
  // IPTC is asked for and GPS is not.
  MetaUtilities::write(image, path, core::uti::jpeg, &container, true, false);
  auto written = Exiv2::ImageFactory::open(path);
  written->readMetadata();
  auto& data = written->iptcData();
  const auto day = data.findKey(Exiv2::IptcKey("Iptc.Application2.DateCreated"));
  const auto time = data.findKey(Exiv2::IptcKey("Iptc.Application2.TimeCreated"));
  ASSERT_NE(day, data.end());
  ASSERT_NE(time, data.end());
  // The casts succeed when the fields hold the date and time types of IPTC, not plain strings.
  const auto* dayValue = dynamic_cast<const Exiv2::DateValue*>(&day->value());
  const auto* timeValue = dynamic_cast<const Exiv2::TimeValue*>(&time->value());
  ASSERT_TRUE(dayValue && timeValue);
  // 23:20 UTC on 31 December is 00:20 in Paris, so the year, the day and the hour all change
  // together. Writing the UTC day beside the local time would place the picture a whole day too
  // early.
  EXPECT_EQ(dayValue->getDate().year, 2021);
  EXPECT_EQ(dayValue->getDate().day, 1);
  EXPECT_EQ(timeValue->getTime().hour, 0);
  EXPECT_EQ(timeValue->getTime().minute, 20);
  // Paris is one hour ahead of UTC in January. This offset is what lets the reader get back to the
  // instant compared at the end.
  EXPECT_EQ(timeValue->getTime().tzHour, 1);
  const auto back = MetaUtilities::metaContainer(path);
  ASSERT_TRUE(back && back->iptc);
  EXPECT_EQ(back->iptc->image.dateCreated, iptc.image.dateCreated);
}

}  // namespace
}  // namespace tremoline::kit
