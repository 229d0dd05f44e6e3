/*
 * Builds catalogs in memory, writes them to a temporary folder, parses them and compares what the
 * parser hands to its delegate with the expected values. Collector keeps the deliveries in the
 * order they arrive, and the tests look them up by record id and field name. The parameterised
 * tests run once per file layout, where true means the wide "030i" form and false "025i". Plain
 * tests at the end cover text conversion and the naming of path components.
 */
#include "kit/iview/iview_parser.h"

#include <gtest/gtest.h>

#include <map>

#include "support/kit/iview/iview_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fx = testing::iview;

struct Delivery {
  std::uint32_t uid;
  std::string name;
  IVFieldValue value;
};

class Collector : public IVParserDelegate {
 public:
  // The name comes in as a view, so it is copied into a string: parse() below uses a temporary
  // parser, and the deliveries are read after that parser is gone.
  void parsedElement(std::uint32_t uid, std::string_view name, const IVFieldValue& value) override {
    deliveries.push_back({uid, std::string(name), value});
  }
  // Keeps delivery order, so a field given several times can be compared as a list. An absent
  // field gives an empty vector, on which at(0) throws and fails the test instead of reading out
  // of bounds.
  std::vector<IVFieldValue> values(std::uint32_t uid, const std::string& name) const {
    std::vector<IVFieldValue> found;
    for (const auto& d : deliveries)
      if (d.uid == uid && d.name == name) found.push_back(d.value);
    return found;
  }
  std::vector<std::string> texts(std::uint32_t uid, const std::string& name) const {
    std::vector<std::string> found;
    // std::get throws when the field holds another type, so a text check also proves the type that
    // was delivered.
    for (const auto& v : values(uid, name)) found.push_back(std::get<std::string>(v));
    return found;
  }
  std::vector<Delivery> deliveries;
};

class IVParserTest : public ::testing::TestWithParam<bool> {
 protected:
  // Writing twice under the same name in one test targets the same path; pass another name when
  // both files are needed.
  std::string writeCatalog(const fx::Bytes& bytes, const std::string& name = "Photos.ivc") {
    const auto path = folder_.path() / name;
    fx::write(path, bytes);
    return path.string();
  }
  // Only the first and last switches can be varied here; the two in the middle stay on.
  IVParseResult parse(const std::string& path, Collector& collector, bool info = true, bool pict = true) {
    return IVParser(path, info, true, true, pict).parse(collector);
  }
  tests::TemporaryFolder folder_;
};

TEST_P(IVParserTest, DeliversEveryStructureOfTheStandardCatalog) {
  const bool wide = GetParam();
  const auto jpeg = fx::fakeJpeg(3);
  const auto path = writeCatalog(fx::build(fx::standardCatalog(wide, jpeg)));
  Collector c;
  const auto result = parse(path, c);
  // Stops here on failure, since the lookups below would otherwise throw and hide the flaw text.
  ASSERT_TRUE(result.ok()) << result.flaw;

  // getInfo() needs neither an earlier parse() nor any switch turned on, hence a separate parser
  // with everything off.
  const auto info = IVParser(path, false, false, false, false).getInfo();
  EXPECT_EQ(info.fileCount, 7);
  EXPECT_EQ(info.formatText(), wide ? "030i" : "025i");

  // Record table and head.
  EXPECT_EQ(std::get<std::int32_t>(c.values(101, "INFO_Label").at(0)), 1);
  EXPECT_EQ(std::get<std::int32_t>(c.values(101, "INFO_Rating").at(0)), 4);
  EXPECT_EQ(std::get<std::int32_t>(c.values(102, "INFO_Rating").at(0)), 15);
  // A record without a label gets no delivery at all, not a zero.
  EXPECT_TRUE(c.values(103, "INFO_Label").empty());
  EXPECT_EQ(std::get<std::uint32_t>(c.values(101, "INFO_FileSize").at(0)), 2'345'678u);
  EXPECT_EQ(std::get<std::int32_t>(c.values(101, "INFO_Width").at(0)), 4000);
  EXPECT_EQ(std::get<std::uint32_t>(c.values(102, "INFO_Orientation").at(0)), 22342u);
  EXPECT_EQ(c.texts(101, "INFO_ColorSpace"), std::vector<std::string>{"sRGB"});
  EXPECT_EQ(c.texts(101, "INFO_ColorProfile"), std::vector<std::string>{"sRGB IEC61966-2.1"});
  EXPECT_EQ(c.texts(103, "INFO_FileName"), std::vector<std::string>{"写真.tif"});
  EXPECT_TRUE(c.values(103, "INFO_ColorSpace").empty());
  EXPECT_EQ(std::get<std::uint32_t>(c.values(104, "INFO_Duration").at(0)), 125u);

  // Sections: thumbnail and preview bytes kept as they are; IPTC in MacRoman and UTF-8.
  EXPECT_EQ(std::get<IVJPEG>(c.values(101, "INFO_Thumbnail").at(0)).bytes, jpeg);
  EXPECT_EQ(std::get<IVJPEG>(c.values(101, "INFO_Preview").at(0)).bytes, jpeg);
  EXPECT_EQ(c.texts(101, "IPTC_Caption"), std::vector<std::string>{"Évening at the Thames, côté sud"});
  EXPECT_EQ(c.texts(101, "IPTC_Copyright"), std::vector<std::string>{"© 2004 Anna Müller"});
  EXPECT_EQ(c.texts(101, "IPTC_CreatorCity"), std::vector<std::string>{"Zürich"});
  EXPECT_EQ(c.texts(103, "IPTC_Title"), std::vector<std::string>{"東京タワー"});
  EXPECT_EQ(c.texts(101, "IPTC_Keyword"), (std::vector<std::string>{"London", "Bridge", "Thames"}));
  EXPECT_EQ(c.texts(101, "UF_01"), std::vector<std::string>{"Acme"});
  EXPECT_EQ(c.texts(101, "<?>"), std::vector<std::string>{"unnamed"});
  EXPECT_EQ(c.texts(101, "IPTC_URL"), std::vector<std::string>{"http://example.com/bridge"});

  // EXIF: texts, prefixed texts, rationals, i16, GPS; the unlisted GPS code gives nothing.
  EXPECT_EQ(c.texts(101, "EXIF_Maker"), std::vector<std::string>{"Canon"});
  EXPECT_EQ(c.texts(101, "EXIF_CaptureDate"), std::vector<std::string>{"2004:07:01 10:00:00"});
  EXPECT_EQ(std::get<IVRational>(c.values(101, "EXIF_ShutterSpeed").at(0)), (IVRational{1, 250}));
  EXPECT_EQ(std::get<IVRational>(c.values(101, "EXIF_ExposureBias").at(0)), (IVRational{-1, 3}));
  EXPECT_EQ(std::get<std::int32_t>(c.values(101, "EXIF_Flash").at(0)), 0x19);
  const auto latitude = std::get<Rational3>(c.values(101, "GPS_Latitude").at(0));
  EXPECT_EQ(latitude.text(), "51/1 30/1 36/1");
  // Degrees plus minutes / 60 plus seconds / 3600: 51 + 30/60 + 36/3600 = 51 + 0.5 + 0.01 = 51.51.
  // The tolerance allows for floating-point rounding.
  EXPECT_NEAR(*latitude.degrees(), 51.51, 1e-9);
  EXPECT_EQ(c.texts(101, "GPS_LongitudeRef"), std::vector<std::string>{"W"});
  // The rational is still delivered when no number can be worked out from it; only value() is
  // empty.
  EXPECT_EQ(std::get<IVRational>(c.values(102, "EXIF_ShutterSpeed").at(0)).value(), std::nullopt);

  // Folder tree: "<root>" names no component; an 8-bit (NFD) name; an item without a name.
  EXPECT_EQ(c.texts(101, "PATH_FileTree"),
            std::vector<std::string>{"/Macintosh HD/Users/anna/Pictures/Trips/2004/IMG_0001.JPG"});
  // The accent stays a separate combining character after the "e", so names are not composed on
  // the way through.
  EXPECT_EQ(c.texts(103, "PATH_FileTree"),
            std::vector<std::string>{"/Macintosh HD/Users/anna/Pictures/Cafe\u0301/写真.tif"});
  // With no file name to complete the path, the folder alone arrives, under a field name of its
  // own.
  EXPECT_EQ(c.texts(106, "PATH_Folder"), std::vector<std::string>{"/Macintosh HD/Users/anna/Pictures/Trips/2004"});
  EXPECT_EQ(c.texts(107, "PATH_FileTree"), std::vector<std::string>{"/Volumes/Photos/scan.png"});

  // User fields with record id 0, in tree order.
  EXPECT_EQ(c.texts(0, "UF_Definition"), (std::vector<std::string>{"Client", "Job"}));

  // Sets: trees give a leading "/", the flat list none; an empty set still names its level. Every
  // set, with members or without, is listed once under record id 0; keywords are no sets.
  if (wide) {
    // A record in several sets gets one delivery per set, in tree order.
    EXPECT_EQ(c.texts(101, "PATH_SetTree"), (std::vector<std::string>{"/Trips", "/Trips/2004", "/Favourites"}));
    EXPECT_EQ(c.texts(106, "PATH_SetTree"), std::vector<std::string>{"/Empty/Sub"});
    EXPECT_EQ(c.texts(101, "PATH_KeywordTree"), std::vector<std::string>{"/Places/Paris"});
    EXPECT_EQ(c.texts(0, "PATH_Set"),
              (std::vector<std::string>{"/Trips", "/Trips/2004", "/Favourites", "/Empty", "/Empty/Sub"}));
  } else {
    EXPECT_EQ(c.texts(101, "PATH_SetTree"), (std::vector<std::string>{"Trips", "Trips/2004", "Favourites"}));
    EXPECT_EQ(c.texts(106, "PATH_SetTree"), std::vector<std::string>{"Empty/Sub"});
    EXPECT_TRUE(c.values(101, "PATH_KeywordTree").empty());
    EXPECT_EQ(c.texts(0, "PATH_Set"),
              (std::vector<std::string>{"Trips", "Trips/2004", "Favourites", "Empty", "Empty/Sub"}));
  }
}

TEST_P(IVParserTest, SwitchesLeaveOutWhatIsNotWanted) {
  const auto path = writeCatalog(fx::build(fx::standardCatalog(GetParam(), fx::fakeJpeg())));
  Collector c;
  // Turns off info and pict together. Rating and EXIF must still arrive, which shows that the info
  // switch does not govern every INFO_ field.
  ASSERT_TRUE(parse(path, c, false, false).ok());
  EXPECT_TRUE(c.values(101, "INFO_Width").empty());
  EXPECT_TRUE(c.values(101, "INFO_Thumbnail").empty());
  EXPECT_TRUE(c.values(101, "INFO_Preview").empty());
  EXPECT_FALSE(c.values(101, "INFO_Rating").empty());
  EXPECT_FALSE(c.values(101, "EXIF_Maker").empty());
}

TEST_P(IVParserTest, RefusesEveryDamagedVariantWithItsFlaw) {
  for (const auto& damaged : fx::damagedCatalogs(GetParam())) {
    SCOPED_TRACE(damaged.name);
    // Each variant gets its own file name, so none overwrites the one before.
    const auto path = writeCatalog(damaged.bytes, damaged.name + ".ivc");
    Collector c;
    const auto result = parse(path, c);
    EXPECT_FALSE(result.ok());
    EXPECT_FALSE(result.flaw.empty());
  }
}

TEST_P(IVParserTest, SkipsOnlyTheStructureConcernedBySmallFlaws) {
  auto catalog = fx::standardCatalog(GetParam(), fx::fakeJpeg());
  // A thumbnail of 214 bytes, an EXIF section in another layout, a JPEG length that would wrap.
  catalog.records[0].rawThumbnailSection = fx::Bytes(214, 0xFF);
  catalog.records[0].rawExifSection = fx::Bytes{'I', 'I', '*', 0};
  fx::Bytes wrapping(300, 0);
  // Read big-endian, the length is 0xFFFFFF80, or 2^32 - 128. Adding the offset 214 in 32 bits
  // would give 86, which lies inside the 300 bytes, so a plain check of the sum would accept it.
  wrapping[172] = 0xFF, wrapping[173] = 0xFF, wrapping[174] = 0xFF, wrapping[175] = 0x80;
  // 0xFF 0xD8 opens a JPEG, so the section has to be turned down for its length and not for a
  // missing start marker.
  wrapping[214] = 0xFF, wrapping[215] = 0xD8;
  catalog.records[1].rawThumbnailSection = wrapping;
  // An IPTC entry running past its section ends it.
  catalog.records[2].iptc.push_back(fx::IPTCEntry{0x1C, 0x0205, "x"});
  // This entry does not start with the 0x1C marker, so reading the section stops at it. The "x"
  // before it is kept as a second title, while "stops" never arrives.
  catalog.records[2].iptc.push_back(fx::IPTCEntry{0x42, 0x0205, "stops"});
  const auto path = writeCatalog(fx::build(catalog));
  Collector c;
  ASSERT_TRUE(parse(path, c).ok());
  EXPECT_TRUE(c.values(101, "INFO_Thumbnail").empty());
  EXPECT_TRUE(c.values(101, "EXIF_Maker").empty());
  EXPECT_TRUE(c.values(102, "INFO_Thumbnail").empty());
  EXPECT_EQ(c.texts(103, "IPTC_Title"), (std::vector<std::string>{"東京タワー", "x"}));
}

TEST_P(IVParserTest, MissingFileAndWrongTrailerDeliverNothing) {
  Collector c;
  const auto missing = (folder_.path() / "none.ivc").string();
  EXPECT_EQ(parse(missing, c).status, IVParseStatus::cannotOpen);
  // A file that cannot be opened gives a format of 0 from getInfo().
  EXPECT_EQ(IVParser(missing, true, true, true, true).getInfo().format, 0u);
  auto bytes = fx::build(fx::standardCatalog(GetParam(), fx::fakeJpeg()));
  // The changed byte is counted from the end of the file, and its distance differs by layout: 12
  // bytes in the wide one, 8 in the other.
  bytes[bytes.size() - (GetParam() ? 12 : 8)] = 'Z';
  EXPECT_EQ(parse(writeCatalog(bytes), c).status, IVParseStatus::badTrailer);
  // One collector served both parses, so this single check covers the missing file and the bad
  // trailer.
  EXPECT_TRUE(c.deliveries.empty());
}

// The generator turns the bool into a readable suffix, so a failure shows its layout as v025i or
// v030i.
INSTANTIATE_TEST_SUITE_P(BothLayouts, IVParserTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("v030i") : std::string("v025i"); });

TEST(IVText, ConvertsMacRomanAndUTF16) {
  EXPECT_EQ(macRomanToUTF8("\x80\x8E\xA9\xDB\xF0"), "Äé©€\uF8FF");
  // The length is passed because the text contains zero bytes, at which a plain C string would
  // end. Without a byte order mark the units are read big-endian.
  EXPECT_EQ(utf16ToUTF8(std::string("\0A\0\xE9", 4)), "Aé");
  // FF FE marks little-endian text and is itself dropped. The literal is split because "\xFEA"
  // would take the A as a further hex digit.
  EXPECT_EQ(utf16ToUTF8(std::string("\xFF\xFE"
                                    "A\0",
                                    4)),
            "A");
  // A surrogate pair joins into one character: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
  EXPECT_EQ(utf16ToUTF8(std::string("\xD8\x3D\xDE\x00", 4)), "\U0001F600");
  // A high surrogate without its partner becomes one replacement character, and the unit after it
  // is still read as "A".
  EXPECT_EQ(utf16ToUTF8(std::string("\xD8\x3D\0A", 4)), "\uFFFDA");
  EXPECT_EQ(validUTF8("a\xC3"), "a\uFFFD");
  EXPECT_TRUE(IVParser::isRepeatingField("PATH_SetTree"));
  EXPECT_FALSE(IVParser::isRepeatingField("IPTC_Caption"));
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

TEST(IVParserNames, ASlashInAMacNameBecomesAColon) {
  tests::TemporaryFolder folder;
  auto catalog = testing::iview::standardCatalog(true, testing::iview::fakeJpeg());
  // Adds a further item for record 105 at the end of its folder, which is why the check below
  // looks at the last path delivered.
  catalog.folders->children[1].children[0].items.emplace_back(105, "a/b.jpg");
  const auto path = (folder.path() / "Names.ivc").string();
  testing::iview::write(path, testing::iview::build(catalog));
  Collector c;
  ASSERT_TRUE(IVParser(path, true, true, true, true).parse(c).ok());
  // A slash separates path components, so left as it is the name would read as a file "b.jpg" in a
  // folder "a".
  EXPECT_EQ(c.texts(105, "PATH_FileTree").back(), "/Volumes/Photos/a:b.jpg");
}

}  // namespace
}  // namespace tremoline::kit
