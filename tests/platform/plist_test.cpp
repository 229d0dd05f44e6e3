/*
 * Checks reading and writing of property lists in both formats, and the keyed archives layered on
 * top of them. Round trips compare a parsed value with the one that was serialized, while hostile
 * or damaged input is built byte by byte or by editing a valid archive and must end in a
 * PlistError. The archive tests work on ordinary plist values whose PlistUid entries point into
 * one object list, so the position of each object matters. Limits are passed in by the caller,
 * which lets small inputs reach them.
 */
#include "platform/plist/plist.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/plist/keyed_archive.h"
#include "temp_dir.h"

namespace tremoline::platform {

// googletest finds PrintTo by argument-dependent lookup, so it sits in this named namespace;
// inside the unnamed one below it would not be found. Failed comparisons then show readable text.
void PrintTo(const PlistValue& value, std::ostream* out) { *out << value.debugDescription(); }

namespace {

using testing_support::TempDir;
using testing_support::writeFile;

// Picks values that are easy to damage: text with non-ASCII letters and characters XML must
// escape, a negative integer, one beyond 32 bits, and data holding bytes 0 and 255. The reals are
// exact in binary and the date is a whole second, so strict equality holds in both formats.
PlistValue sample() {
  PlistDict inner{{"flag", PlistValue(true)}, {"off", PlistValue(false)}, {"ratio", PlistValue(-0.125)}};
  PlistArray list{PlistValue("a"), PlistValue(1), PlistValue(-7), PlistValue(1LL << 40), PlistValue(inner)};
  return PlistDict{{"name", PlistValue("Ünïcode & <xml>")},    {"list", PlistValue(list)},
                   {"when", PlistValue(PlistDate{725846400})}, {"blob", PlistValue(PlistData{0, 1, 2, 255})},
                   {"empty", PlistValue(PlistDict{})},         {"real", PlistValue(3.25)}};
}

TEST(Plist, RoundTripsThroughXmlAndBinary) {
  for (auto format : {PlistFormat::xml, PlistFormat::binary}) {
    PlistData bytes = Plist::serialize(sample(), format);
    EXPECT_EQ(Plist::detectFormat(bytes), format);
    PlistValue back = Plist::parse(bytes, "sample");
    EXPECT_EQ(back, sample()) << (format == PlistFormat::xml ? "xml" : "binary");
  }
  EXPECT_NE(Plist::toXml(sample()).find("<key>name</key>"), std::string::npos);
  // XML dates are whole seconds; binary ones keep the fraction.
  PlistValue fractional = PlistDict{{"when", PlistValue(PlistDate{-86400.25})}};
  // A quarter second is exact in a double, so the comparison needs no tolerance; the negative
  // value also covers a date before the reference date.
  EXPECT_EQ(Plist::parse(Plist::serialize(fractional, PlistFormat::binary)), fractional);
}

TEST(Plist, NumbersInXmlDoNotDependOnTheLocale) {
  // The test main runs under a locale with a decimal comma.
  std::string xml = Plist::toXml(PlistValue(PlistDict{{"r", PlistValue(1.5)}}));
  // Writing must give a decimal point, and the parse below must read 2.75 whole instead of
  // stopping at the point.
  EXPECT_NE(xml.find("1.5"), std::string::npos) << xml;
  PlistValue v = Plist::parse(std::string_view(
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>r</key><real>2.75</real></dict></plist>"));
  EXPECT_EQ(v.realValue("r"), 2.75);
}

TEST(Plist, WritesAndReadsFilesAtomically) {
  TempDir dir;
  // Both formats go to the same path, so the second pass also covers replacing an existing file.
  for (auto format : {PlistFormat::xml, PlistFormat::binary}) {
    auto file = dir / "Info.plist";
    Plist::write(sample(), file, format);
    EXPECT_EQ(Plist::read(file), sample());
  }
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    (void)e;
    ++entries;
  }
  // One entry means the second write replaced the first and no temporary file stayed behind.
  EXPECT_EQ(entries, 1);
  // Missing parent folders are not created; the write fails with the same error type as bad
  // content.
  EXPECT_THROW(Plist::write(sample(), dir / "no/such/folder/x.plist", PlistFormat::xml), PlistError);
}

TEST(Plist, BadInputIsAnErrorNamingTheFile) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
  };
  // 400 opening tags and no closing one: the parser has to give up with an error instead of
  // running out of stack.
  std::string deep;
  for (int i = 0; i < 400; ++i) deep += "<array>";
  std::string binaryGarbage = "bplist00";
  // With 48 bytes in all there is room for the 32-byte trailer, so its sizes and offsets are read
  // as 0xff bytes. The "short.plist" case below has only the 8-byte header and no trailer at all.
  binaryGarbage += std::string(40, '\xff');
  const std::vector<Case> cases = {
      {"empty.plist", ""},
      {"text.plist", "this is not a plist"},
      {"truncated.plist", "<?xml version=\"1.0\"?><plist><dict><key>a</key>"},
      {"deep.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\">" + deep},
      {"garbage.plist", binaryGarbage},
      {"short.plist", "bplist00"},
  };
  for (const auto& c : cases) {
    writeFile(dir / c.name, c.bytes);
    try {
      Plist::read(dir / c.name);
      // FAIL() records the failure and returns from the test, so the remaining cases are not
      // tried.
      FAIL() << "expected PlistError for " << c.name;
    } catch (const PlistError& e) {
      EXPECT_NE(std::string(e.what()).find(c.name), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(Plist::read(dir / "absent.plist"), PlistError);
  PlistLimits small;
  // The serialized sample is far longer than 10 bytes, so the size limit alone causes this error.
  small.maxBytes = 10;
  EXPECT_THROW(Plist::parse(Plist::serialize(sample(), PlistFormat::xml), "big", small), PlistError);
}

TEST(Plist, DepthLimitHoldsForBinaryInput) {
  PlistValue v = PlistValue(PlistArray{});
  // Wrapping the empty array 40 times gives 41 nested arrays, above the limit of 20 and below the
  // limit of 60 used next.
  for (int i = 0; i < 40; ++i) v = PlistValue(PlistArray{v});
  PlistData bytes = Plist::serialize(v, PlistFormat::binary);
  PlistLimits limits;
  limits.maxDepth = 20;
  EXPECT_THROW(Plist::parse(bytes, "nested", limits), PlistError);
  limits.maxDepth = 60;
  // The same bytes parse under the wider limit, which shows that the first error came from depth
  // and not from malformed data.
  EXPECT_EQ(Plist::parse(bytes, "nested", limits), v);
}

TEST(Plist, BinaryReferenceCycleIsRejected) {
  // A hand-made binary plist: object 0 is an array holding a reference to itself.
  std::string b = "bplist00";
  // The high half of a marker byte gives the type and the low half the count: 0xA is an array, 1
  // its length.
  b += '\xA1';
  b += '\x00';  // array of one, referring to object 0
  // The offset table starts after the 8 header bytes and the 2 object bytes, at 10.
  std::size_t table = b.size();
  b += '\x08';  // offset of object 0
  // The trailer ends with three 8-byte big-endian numbers, so small values go into their last
  // bytes, at 15, 23 and 31.
  std::string trailer(32, '\0');
  trailer[6] = 1;   // offset size
  trailer[7] = 1;   // reference size
  trailer[15] = 1;  // one object
  trailer[23] = 0;  // top object 0
  trailer[31] = static_cast<char>(table);
  b += trailer;
  try {
    Plist::parse(std::string_view(b), "cycle.plist");
    FAIL() << "expected PlistError";
  } catch (const PlistError& e) {
    // Checking for the word "cycle" makes sure the loop itself was recognised, and not merely
    // stopped by a depth or size limit.
    EXPECT_NE(std::string(e.what()).find("cycle"), std::string::npos) << e.what();
  }
}

// libplist aborts on a key holding a NUL character: such a file is refused before it sees it.
TEST(Plist, BinaryKeysWithANulCharacterAreRefused) {
  // The lengths are given because a std::string built from a bare literal would end at the NUL.
  // One key hides it between letters, the other consists of nothing else.
  for (const std::string& key : {std::string("a\0b", 3), std::string("\0", 1)}) {
    std::string b = "bplist00";
    b += '\xD1';  // dictionary of one: key object 1, value object 2
    b += '\x01';
    b += '\x02';
    const std::size_t keyOffset = b.size();
    // The low four bits hold the length, so the 3-byte key gives 0x53. This short form works only
    // for lengths below 15.
    b += static_cast<char>(0x50 | key.size());  // ASCII string
    b += key;
    const std::size_t valueOffset = b.size();
    b += '\x10';  // integer 7
    b += '\x07';
    // For the 3-byte key the dictionary is at 8, the key at 11, the value at 15 and the table at
    // 17. The table lists the offsets in object order.
    const std::size_t table = b.size();
    b += '\x08';
    b += static_cast<char>(keyOffset);
    b += static_cast<char>(valueOffset);
    std::string trailer(32, '\0');
    trailer[6] = 1;
    trailer[7] = 1;
    trailer[15] = 3;
    trailer[31] = static_cast<char>(table);
    b += trailer;
    try {
      Plist::parse(std::string_view(b), "keys.plist");
      FAIL() << "expected PlistError";
    } catch (const PlistError& e) {
      EXPECT_NE(std::string(e.what()).find("keys.plist"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("NUL"), std::string::npos) << e.what();
    }
  }
}

// A value that cannot be written fails the whole write, leaving nothing behind (the sanitizer
// build sees a leak otherwise).
TEST(Plist, AnUnwritableDateInsideContainersIsAnError) {
  // The bad date sits inside an array inside a dictionary, so containers are already under
  // construction when the write fails. -3e9 is below the smallest signed 32-bit number.
  const PlistValue value =
      PlistDict{{"a", PlistValue(PlistArray{PlistValue(1), PlistValue(PlistDate{-3e9})})}, {"b", PlistValue(2)}};
  EXPECT_THROW(Plist::serialize(value, PlistFormat::binary), PlistError);
  // Doubles of this size are about 2.4e-7 apart, so the literal is stored as 2147483648, one more
  // than the largest signed 32-bit number.
  EXPECT_THROW(Plist::serialize(PlistValue(PlistDate{2147483647.9999999}), PlistFormat::xml), PlistError);
}

TEST(Plist, BinarySharedObjectsCannotExpandWithoutBound) {
  // Object 0 is "x"; each further object is an array referring twice to the one before: a file of a
  // few hundred bytes standing for 2^40 values once every reference is copied out.
  std::string b = "bplist00";
  std::vector<std::size_t> offsets;
  offsets.push_back(b.size());
  // 0x51 marks an ASCII string of one character. The escape ends there because the x after it is
  // not a hexadecimal digit.
  b += "\x51x";
  for (int i = 1; i <= 40; ++i) {
    offsets.push_back(b.size());
    b += '\xA2';
    // Object i refers twice to object i - 1, so the references run only downwards: this input has
    // no cycle, and a cycle check alone would let it through.
    b += static_cast<char>(i - 1);
    b += static_cast<char>(i - 1);
  }
  std::size_t table = b.size();
  for (auto o : offsets) b += static_cast<char>(o);
  std::string trailer(32, '\0');
  trailer[6] = 1;
  trailer[7] = 1;
  trailer[15] = static_cast<char>(offsets.size());
  // The top object is the last one, number 40, so parsing starts at the widest expansion.
  trailer[23] = static_cast<char>(offsets.size() - 1);
  trailer[31] = static_cast<char>(table);
  b += trailer;
  // Offsets are stored in one byte each. The table begins at 8 + 2 + 40 x 3 = 130, so nothing is
  // cut off.
  ASSERT_LT(table, 256u);
  // No limits are passed, so the default ones have to stop the expansion.
  EXPECT_THROW(Plist::parse(std::string_view(b), "bomb.plist"), PlistError);
  // The same shape a few levels deep is an ordinary plist.
  PlistLimits limits;
  limits.maxNodes = 1000;
  std::string small = b;
  // Byte 23 of the trailer names the top object. Level 5 expands to 31 arrays and 32 strings, well
  // inside the 1000 allowed.
  small[small.size() - 32 + 23] = 5;  // top object: level 5, 63 values
  PlistValue v = Plist::parse(std::string_view(small), "small.plist", limits);
  ASSERT_TRUE(v.isArray());
  EXPECT_EQ(v.array()->size(), 2u);
}

// An archive written the way the system's keyed archiver writes one: a custom root object holding
// an NSArray of NSStrings under "paths", plus a dictionary, data, a date and a null field.
PlistValue handMadeArchive() {
  // A PlistUid is an index into this list, so the order of the push_back calls is part of the
  // data; an object inserted in the middle would shift the references after it.
  PlistArray objects;
  // Index 0 is the archive's null marker, which is why the "missing" field with PlistUid{0}
  // decodes to nothing.
  objects.push_back(PlistValue("$null"));
  // 1: root object of class at 2
  objects.push_back(PlistValue(PlistDict{{"$class", PlistValue(PlistUid{2})},
                                         {"paths", PlistValue(PlistUid{3})},
                                         {"meta", PlistValue(PlistUid{7})},
                                         {"missing", PlistValue(PlistUid{0})},
                                         {"count", PlistValue(2)}}));
  objects.push_back(PlistValue(
      PlistDict{{"$classname", PlistValue("Core.FilePathTrie")},
                {"$classes", PlistValue(PlistArray{PlistValue("Core.FilePathTrie"), PlistValue("NSObject")})}}));
  // 3: NSArray of 4 and 5
  objects.push_back(
      PlistValue(PlistDict{{"$class", PlistValue(PlistUid{6})},
                           {"NS.objects", PlistValue(PlistArray{PlistValue(PlistUid{4}), PlistValue(PlistUid{5})})}}));
  objects.push_back(PlistValue("/Volumes/Disk/Photos"));
  objects.push_back(PlistValue("/Users/me/Pictures"));
  objects.push_back(PlistValue(PlistDict{
      {"$classname", PlistValue("NSMutableArray")},
      {"$classes",
       PlistValue(PlistArray{PlistValue("NSMutableArray"), PlistValue("NSArray"), PlistValue("NSObject")})}}));
  // 7: NSDictionary {"blob": data at 9, "when": date at 10}
  objects.push_back(
      PlistValue(PlistDict{{"$class", PlistValue(PlistUid{8})},
                           {"NS.keys", PlistValue(PlistArray{PlistValue(PlistUid{11}), PlistValue(PlistUid{12})})},
                           {"NS.objects", PlistValue(PlistArray{PlistValue(PlistUid{9}), PlistValue(PlistUid{10})})}}));
  // This class entry has no "$classes" chain, so decoding must manage with "$classname" alone.
  objects.push_back(PlistValue(PlistDict{{"$classname", PlistValue("NSDictionary")}}));
  objects.push_back(PlistValue(PlistData{1, 2, 3}));
  // A date is an object of its own with a class and an "NS.time" number, unlike the data above,
  // which is stored directly.
  objects.push_back(PlistValue(PlistDict{{"$class", PlistValue(PlistUid{13})}, {"NS.time", PlistValue(10.5)}}));
  objects.push_back(PlistValue("blob"));
  objects.push_back(PlistValue("when"));
  objects.push_back(PlistValue(PlistDict{{"$classname", PlistValue("NSDate")}}));
  return PlistDict{{"$archiver", PlistValue("NSKeyedArchiver")},
                   {"$version", PlistValue(100000)},
                   {"$top", PlistValue(PlistDict{{"root", PlistValue(PlistUid{1})}})},
                   {"$objects", PlistValue(objects)}};
}

TEST(KeyedArchive, DecodesAnArchiveOfTheSystemArchiver) {
  KeyedArchiveOptions options;
  // Only the custom class needs listing; the array, dictionary and date classes in the archive are
  // accepted without it.
  options.allowedClasses = {"Core.FilePathTrie"};
  // Through binary bytes, as it would come from a file.
  PlistData bytes = Plist::serialize(handMadeArchive(), PlistFormat::binary);
  PlistDict top = KeyedArchive::decodeTop(bytes, options, "trie.archive");
  ASSERT_TRUE(top.contains("root"));
  const PlistValue& root = top.at("root");
  // A custom object decodes to a dictionary that keeps its class name under "$class".
  EXPECT_EQ(root.stringValue("$class"), "Core.FilePathTrie");
  ASSERT_NE(root.find("paths"), nullptr);
  // The array object collapses to a plain list with its references resolved; neither its class nor
  // "NS.objects" shows in the result.
  EXPECT_EQ(*root.find("paths"),
            PlistValue(PlistArray{PlistValue("/Volumes/Disk/Photos"), PlistValue("/Users/me/Pictures")}));
  EXPECT_EQ(root.integerValue("count"), 2);
  EXPECT_EQ(root.find("missing"), nullptr);  // a nil field is absent
  const PlistValue* meta = root.find("meta");
  ASSERT_NE(meta, nullptr);
  EXPECT_EQ(*meta->find("blob"), PlistValue(PlistData{1, 2, 3}));
  EXPECT_EQ(meta->find("when")->date()->secondsSinceReferenceDate, 10.5);
}

TEST(KeyedArchive, ClassesOutsideTheWhitelistAreRejected) {
  try {
    // With empty options the custom root class is not allowed. The message must name both the
    // class and the source, so that a failure can be traced to its archive.
    KeyedArchive::decodeRoot(handMadeArchive(), {}, "trie.archive");
    FAIL() << "expected PlistError";
  } catch (const PlistError& e) {
    std::string what = e.what();
    EXPECT_NE(what.find("Core.FilePathTrie"), std::string::npos) << what;
    EXPECT_NE(what.find("trie.archive"), std::string::npos) << what;
  }
}

TEST(KeyedArchive, RejectsCyclesExcessiveDepthAndMalformedArchives) {
  KeyedArchiveOptions options;
  options.allowedClasses = {"Core.FilePathTrie"};
  // An array that contains itself.
  PlistValue cyclic = handMadeArchive();
  (*(*cyclic.dict())["$objects"].array())[3] = PlistValue(
      PlistDict{{"$class", PlistValue(PlistUid{6})}, {"NS.objects", PlistValue(PlistArray{PlistValue(PlistUid{3})})}});
  // Object 3 now lists itself as its only element, so following the root's "paths" would go 1, 3,
  // 3 without end.
  EXPECT_THROW(KeyedArchive::decodeRoot(cyclic, options), PlistError);

  KeyedArchiveOptions shallow = options;
  // The root, its array and the strings in it already nest deeper than 1.
  shallow.maxDepth = 1;
  EXPECT_THROW(KeyedArchive::decodeRoot(handMadeArchive(), shallow), PlistError);

  KeyedArchiveOptions few = options;
  few.maxValues = 3;
  EXPECT_THROW(KeyedArchive::decodeRoot(handMadeArchive(), few), PlistError);

  struct Case {
    const char* what;
    PlistValue archive;
  };
  // The archive holds 14 objects, so index 999 is out of range. Each call to handMadeArchive()
  // builds a fresh value, so edits to one case do not reach another.
  PlistValue badRef = handMadeArchive();
  (*(*badRef.dict())["$top"].dict())["root"] = PlistValue(PlistUid{999});
  PlistValue noTop = handMadeArchive();
  noTop.dict()->erase("$top");
  PlistValue noArchiver = handMadeArchive();
  noArchiver.dict()->erase("$archiver");
  const std::vector<Case> cases = {{"reference past the end", badRef},
                                   {"no $top", noTop},
                                   {"no $archiver", noArchiver},
                                   {"not a dictionary", PlistValue(PlistArray{})}};
  for (const auto& c : cases) EXPECT_THROW(KeyedArchive::decodeRoot(c.archive, options), PlistError) << c.what;
}

TEST(KeyedArchive, SharedObjectsAreFineButTheirBlowUpIsBounded) {
  // Each level's array refers twice to the level below: 2^30 values if expanded without a bound.
  PlistArray objects{PlistValue("$null"), PlistValue(PlistDict{{"$classname", PlistValue("NSArray")}}),
                     PlistValue("leaf")};
  // Index 2 is "leaf". Each pass appends one array and moves this to its index, from 3 up to 32,
  // so the last array becomes the root.
  std::uint64_t below = 2;
  for (int level = 0; level < 30; ++level) {
    objects.push_back(PlistValue(
        PlistDict{{"$class", PlistValue(PlistUid{1})},
                  {"NS.objects", PlistValue(PlistArray{PlistValue(PlistUid{below}), PlistValue(PlistUid{below})})}}));
    below = objects.size() - 1;
  }
  PlistValue archive = PlistDict{{"$archiver", PlistValue("NSKeyedArchiver")},
                                 {"$top", PlistValue(PlistDict{{"root", PlistValue(PlistUid{below})}})},
                                 {"$objects", PlistValue(objects)}};
  KeyedArchiveOptions options;
  // Sixteen levels already expand to 2^17 - 1 = 131071 values, so this limit is passed long before
  // all 30 levels are copied out.
  options.maxValues = 100000;
  EXPECT_THROW(KeyedArchive::decodeRoot(archive, options), PlistError);
}

TEST(KeyedArchive, EncoderOutputDecodesToTheSameValues) {
  // A "$class" entry tells the encoder to write the dictionary as an object of that class, and
  // decoding gives back the same form.
  PlistValue trie = PlistDict{{"$class", PlistValue("Core.FilePathTrie")},
                              {"paths", PlistValue(PlistArray{PlistValue("/a/b"), PlistValue("/c")})}};
  // Two top-level names are used on purpose. "plain" has no "$class", and the equality check below
  // also proves that decoding does not add one.
  PlistDict top{{"root", trie},
                {"plain", PlistValue(PlistDict{{"n", PlistValue(4)},
                                               {"d", PlistValue(PlistData{7})},
                                               {"t", PlistValue(PlistDate{1.25})},
                                               {"list", PlistValue(PlistArray{PlistValue(true), PlistValue(0.5)})}})}};
  PlistData bytes = KeyedArchive::encodeToBytes(top);
  PlistValue parsed = Plist::parse(bytes, "encoded");
  EXPECT_EQ(parsed.stringValue("$archiver"), "NSKeyedArchiver");
  KeyedArchiveOptions options;
  options.allowedClasses = {"Core.FilePathTrie"};
  EXPECT_EQ(KeyedArchive::decodeTop(parsed, options), top);
  // The root object carries the class chain the system archiver writes.
  const PlistArray& objects = *parsed.find("$objects")->array();
  bool sawClass = false;
  // The list mixes strings, data and dictionaries, so stringValue() must simply not match on a
  // value that is not a dictionary. The flag is set only if the class entry also carries its
  // chain.
  for (const auto& o : objects) {
    if (o.stringValue("$classname") == "Core.FilePathTrie") sawClass = o.find("$classes") != nullptr;
  }
  EXPECT_TRUE(sawClass);
  // References are made by the encoder itself, so a PlistUid in the input is refused; written out,
  // it would look like a pointer to an unrelated object.
  EXPECT_THROW(KeyedArchive::encodeRoot(PlistValue(PlistUid{1})), PlistError);
}

}  // namespace
}  // namespace tremoline::platform
