/*
 * Checks the JSON record of a folder's contents and the readers of sidecar files. The integrity
 * tests build or write a record, pass it through IntegrityFileParser or fromJSON, and look entries
 * up by their path relative to the root. The DOPParser tests hand over a text and inspect the tree
 * under root(), which is empty when the text reads as nothing. Text that breaks the grammar ends
 * in DOPParseError, while a well-formed escape with no character behind it ends in DOPError.
 * Values are reached by pointers into the parser's tree, so a parser must outlive what was taken
 * from it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>

#include "kit/finder/finder_catalog_integrity.h"
#include "kit/sidecars/sidecar_definitions.h"
#include "support/kit/folder_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

TEST(FolderIntegrity, RoundTripsThroughItsDocument) {
  tests::TemporaryFolder folder;
  testing::writeText(folder.path() / "sub" / "x.jpg", "x");
  auto integrity = FinderCatalogIntegrity::forRootFolder(folder.path().string());
  ASSERT_TRUE(integrity);
  // The parent's node id ties an entry into the tree, so the root's id goes into sub, and sub's id
  // into the file below.
  auto sub = FinderFile::fromFileSystem((folder.path() / "sub").string(), FinderFile::FileType::folder,
                                        integrity->rootFolder().nodeUuid);
  integrity->addFolder(*sub);
  auto file =
      FinderFile::fromFileSystem((folder.path() / "sub" / "x.jpg").string(), FinderFile::FileType::file, sub->nodeUuid);
  integrity->addFile(*file);
  // The path starts below the root, whose own name is not part of it.
  EXPECT_EQ(integrity->relativePath(integrity->files()[0]), "sub/x.jpg");

  // The first path is the folder described, the second the place where the record is kept. Nothing
  // here creates the store folder before write is called.
  IntegrityFileParser parser(folder.path().string(), (folder.path() / "store").string());
  parser.write(integrity, IntegrityFiles::integrityFile);
  auto read = parser.load();
  ASSERT_TRUE(read);
  EXPECT_EQ(read->rootFolder().uuid, integrity->rootFolder().uuid);
  // The root's uuid also serves as the id of the whole record, so the root refers to itself.
  EXPECT_EQ(read->rootFolder().catalogIntegrityUuid, read->rootFolder().uuid);
  EXPECT_EQ(read->rootFolderUrl(), integrity->rootFolderUrl());
  ASSERT_EQ(read->files().size(), 1u);
  EXPECT_EQ(read->files()[0].uuid, file->uuid);
  EXPECT_EQ(read->file("sub/x.jpg")->nodeUuid, file->nodeUuid);
  EXPECT_EQ(read->folder("sub")->uuid, sub->uuid);
  // Dates are compared as text because the text holds whole seconds, while a file system may keep
  // finer times that do not survive the document.
  EXPECT_EQ(iso8601Text(read->files()[0].contentModificationDate), iso8601Text(file->contentModificationDate));
  // Writing what was read gives the same document.
  EXPECT_EQ(read->toJSON(), FinderCatalogIntegrity::fromJSON(read->toJSON()).toJSON());
}

TEST(FolderIntegrity, ReadsTheOlderRecordFormAndTheHiddenName) {
  const std::string older = R"({"snapshotDate":"2020-01-02T03:04:05Z","syncDate":"2020-01-02T03:04:05Z",
    "rootFolder":{"nodeUuid":"1","name":"Photos","parentNodeUuid":null,"fileModificationDate":"2019-05-06T07:08:09Z"},
    "rootFolderPath":"/data/./Photos",
    "folders":[{"uuid":"F1","nodeUuid":"2","parentNodeUuid":"1","name":"2019","fileModificationDate":"2019-05-06T07:08:09Z"}],
    "files":[{"nodeUuid":"3","parentNodeUuid":"2","name":"a.jpg","fileModificationDate":"2019-05-06T07:08:09Z"}]})";
  tests::TemporaryFolder folder;
  testing::writeText(folder.path() / ".kesp-integrity.json", older);
  IntegrityFileParser parser("/data/Photos", folder.path().string());
  auto read = parser.load();
  ASSERT_TRUE(read);
  EXPECT_TRUE(parser.exists(IntegrityFiles::integrityFile));
  // The older text has no version key, which gives unknown instead of an error.
  EXPECT_EQ(read->version(), FinderCatalogIntegrity::SchemaVersion::unknown);
  // The "." step in the stored path is dropped: /data/./Photos becomes /data/Photos.
  EXPECT_EQ(read->rootFolderUrl(), "/data/Photos");
  EXPECT_EQ(read->folder("2019")->uuid, "F1");
  // The record holds no path for the file. It is found through the parent ids: a.jpg names node 2,
  // the folder 2019, which names node 1, the root.
  const FinderFile* file = read->file("2019/a.jpg");
  ASSERT_TRUE(file);
  // The file has no uuid in the older text, so it is given one on reading: 32 digits and 4 dashes
  // make 36 characters.
  EXPECT_EQ(file->uuid.size(), 36u);
  EXPECT_EQ(file->catalogIntegrityUuid, read->rootFolder().uuid);
  // The older form has one date per entry, and it fills the creation and attribute dates as well.
  EXPECT_EQ(iso8601Text(file->creationDate), "2019-05-06T07:08:09Z");
  EXPECT_EQ(iso8601Text(file->attributeModificationDate), "2019-05-06T07:08:09Z");
  // Saved again, the record takes the current form.
  EXPECT_EQ(read->toJSON().find("fileModificationDate"), std::string::npos);

  // The broken file has the name without the dot and stands beside the good hidden one. It is the
  // one that gets read, and load does not fall back to the other.
  testing::writeText(folder.path() / "kesp-integrity.json", "{ broken");
  EXPECT_FALSE(parser.load());
  // The same broken file makes read throw, where load returns an empty result.
  EXPECT_THROW(parser.read(IntegrityFiles::integrityFile), std::runtime_error);
}

TEST(FolderIntegrity, DatesParseTheUsualFormsWithoutTheLocale) {
  struct Case {
    const char* text;
    const char* utc;
  };
  for (const Case& c :
       {Case{"2024-03-05T14:07:09Z", "2024-03-05T14:07:09Z"}, Case{"2024-03-05T14:07:09.250Z", "2024-03-05T14:07:09Z"},
        Case{"2024-03-05T16:07:09+02:00", "2024-03-05T14:07:09Z"},
        Case{"2024-03-05T09:07:09-0500", "2024-03-05T14:07:09Z"},
        Case{"2024-03-05T14:07:09", "2024-03-05T14:07:09Z"}}) {
    // The offset is taken off to reach UTC: 16:07:09+02:00 loses two hours and 09:07:09-0500 gains
    // five, both giving 14:07:09. A time without a zone counts as UTC, and fractions are cut from
    // the text.
    auto date = parseISO8601(c.text);
    ASSERT_TRUE(date) << c.text;
    EXPECT_EQ(iso8601Text(*date), c.utc) << c.text;
  }
  // The last two lie beyond what the clock counts (about 1678 to 2261).
  for (const char* bad : {"", "2024-13-05T14:07:09Z", "2024-03-05", "2024-03-05T14:07:09X", "2024-03-05T14:07:09.",
                          "1012-03-05T14:07:09Z", "9999-12-31T23:59:59Z"}) {
    // Bad text gives an empty result, not an exception. Refused here are a month 13, a date
    // without a time, an unknown zone letter and a point with no digits after it.
    EXPECT_FALSE(parseISO8601(bad)) << bad;
  }
}

TEST(FinderCatalogIntegrity, RootURLsWithBadEscapesAreErrors) {
  // The text stops inside the value of rootFolderUrl; each case appends its URL and then the
  // closing quote and brace.
  const std::string document =
      R"({"snapshotDate":"2024-03-05T14:07:09Z","syncDate":"2024-03-05T14:07:09Z","version":1,)"
      R"("rootFolder":{"uuid":"R","nodeUuid":"N","name":"P","type":1,"status":0,)"
      R"("creationDate":"2020-01-01T00:00:00Z","contentModificationDate":"2020-01-01T00:00:00Z",)"
      R"("attributeModificationDate":"2020-01-01T00:00:00Z"},"folders":[],"files":[],"rootFolderUrl":")";
  // The escape %20 becomes a space, and the scheme and the closing slash are removed.
  EXPECT_EQ(FinderCatalogIntegrity::fromJSON(document + "file:///Volumes/Photos%20Disk/\"}").rootFolderUrl(),
            "/Volumes/Photos Disk");
  // An escape needs two hexadecimal digits. The "-1" matters because a lenient number conversion
  // such as strtol would accept the sign.
  for (const char* url : {"file:///a%zz/", "file:///a%-1/", "file:///a%2/"}) {
    EXPECT_THROW(FinderCatalogIntegrity::fromJSON(document + url + "\"}"), std::runtime_error) << url;
  }
}

TEST(DOPParser, FollowsTheGrammar) {
  EXPECT_THROW(DOPParser(""), DOPParseError);
  EXPECT_THROW(DOPParser("   "), DOPParseError);
  EXPECT_THROW(DOPParser("A = { B = 1 ,, C = 2 }"), DOPParseError);
  EXPECT_THROW(DOPParser("A = 007"), DOPParseError);
  EXPECT_THROW(DOPParser("my_key = 1"), DOPParseError);
  EXPECT_THROW(DOPParser("A = \"\\q\""), DOPParseError);
  // EXPECT_THROW also accepts a class derived from the named one, so this holds although a
  // surrogate escape is reported as DOPError further down.
  EXPECT_THROW(DOPParser("A = \"\\uD800\""), DOPParseError);

  // A value lives as long as the parser's root: keep the parser, not only the value.
  const DOPParser listParser("A = { 1, 2, 3 }");
  auto list = listParser.root()->value("A");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->items.size(), 3u);
  EXPECT_EQ(list->items[2]->number, 3.0);
  const DOPParser tableParser("A = { B = 1, B = 2,,, }");
  auto table = tableParser.root()->value("A");
  ASSERT_TRUE(table);
  // The later B wins over the earlier one, and the extra commas before the closing brace are
  // accepted.
  EXPECT_EQ(table->value("B")->number, 2.0);
  // The unnamed parser lives until the end of the full expression, so the pointer is still good
  // when number is read. The value is -0.5 times 1000.
  EXPECT_EQ(DOPParser("A = -0.5e+3").root()->value("A")->number, -500.0);
  // U+00E9 takes the two bytes C3 A9 in UTF-8. The y can follow directly because it is no
  // hexadecimal digit and so ends the escape in the C++ literal.
  EXPECT_EQ(DOPParser("A = \"x\\u00e9y\"").root()->value("A")->text, "x\xc3\xa9y");
  EXPECT_TRUE(DOPParser("Key2 = true").root()->value("Key2")->boolean);
  EXPECT_EQ(DOPParser("A = 12").root()->value("A")->stringValue(), "12.0");
  EXPECT_EQ(DOPParser("A = 0.25").root()->value("A")->stringValue(), "0.25");
}

// Braces are a table when they read as assignments, else a list; a table of nothing is nothing, and
// so is the assignment of it.
TEST(DOPParser, TablesListsAndTheValuesOfNothing) {
  enum class Gives { nothing, syntaxError, value };
  // Commas may repeat after the last item only without a gap: "B = 1,,, }" is read but "B = 1, ,
  // }" is not. Words that begin like a literal also depend on their place: falsehood is a key
  // inside the braces, while trueColor at the top is an error.
  const struct {
    const char* text;
    Gives gives;
    const char* shape;  // of the value, written back as "{key: …}", "[…]", numbers, "\"text\"", true
  } cases[] = {
      {"Sidecar = { }", Gives::nothing, ""},
      {"A = { B = { } }", Gives::nothing, ""},
      {"A = { , }", Gives::nothing, ""},
      {"A = {,,}", Gives::nothing, ""},
      {"{ }", Gives::nothing, ""},
      {"A = { B = { }, C = 1 }", Gives::value, "{A: {C: 1}}"},
      {"A = { {}, 1, {} }", Gives::value, "{A: [1]}"},
      {"A = { { }, { } }", Gives::value, "{A: []}"},
      {"{ A = 1 }", Gives::value, "{A: 1}"},
      {"A = { true = 1, falsehood = 2 }", Gives::value, "{A: {true: 1, falsehood: 2}}"},
      {"A = { true, false }", Gives::value, "{A: [true, false]}"},
      {"A = { \"x\", { B = \"y\" } }", Gives::value, "{A: [\"x\", {B: \"y\"}]}"},
      {"A = { B = 1 , }", Gives::value, "{A: {B: 1}}"},
      {"A = { B = 1,,, }", Gives::value, "{A: {B: 1}}"},
      {"A = { 1, 2,, }", Gives::value, "{A: [1, 2]}"},
      {"A = { B = 1, , }", Gives::syntaxError, ""},
      {"A = { 1 ,, 2 }", Gives::syntaxError, ""},
      {"A = { B = 1, 2 }", Gives::syntaxError, ""},
      {"{ 1, 2 }", Gives::syntaxError, ""},
      {"trueColor = 1", Gives::syntaxError, ""},
      {"A = 1.", Gives::syntaxError, ""},
      {"A = .5", Gives::syntaxError, ""},
      {"A = +1", Gives::syntaxError, ""},
      // A surrogate escape in braces that read as nothing at all is a syntax error, not a code point.
      {"A = { B = \"\\uD800\", 2 }", Gives::syntaxError, ""},
  };
  // The type is spelled out as std::function because the lambda calls itself by name, which a
  // variable declared with auto does not allow in its own initializer.
  const std::function<std::string(const DOPValue&)> shape = [&](const DOPValue& value) -> std::string {
    switch (value.kind) {
      case DOPValue::Kind::number:
        // Whole numbers come back from stringValue with ".0", which is cut here: 1 gives "1.0" and
        // is shown as 1. Other numbers keep their text. The cast to int needs the small numbers
        // used in the table.
        return *value.stringValue() == std::to_string(static_cast<int>(value.number)) + ".0"
                   ? std::to_string(static_cast<int>(value.number))
                   : *value.stringValue();
      case DOPValue::Kind::string:
        return "\"" + value.text + "\"";
      case DOPValue::Kind::boolean:
        return value.boolean ? "true" : "false";
      case DOPValue::Kind::list: {
        std::string out = "[";
        // The opening bracket alone has length 1, so a comma precedes each item but the first.
        for (const auto& item : value.items) out += (out.size() > 1 ? ", " : "") + shape(*item);
        return out + "]";
      }
      case DOPValue::Kind::dictionary: {
        std::string out = "{";
        for (const auto& [key, item] : value.entries) out += (out.size() > 1 ? ", " : "") + key + ": " + shape(*item);
        return out + "}";
      }
    }
    return {};
  };
  for (const auto& c : cases) {
    if (c.gives == Gives::syntaxError) {
      // Handlers are used in place of EXPECT_THROW to tell the two errors apart. DOPError has to
      // be caught first, since the handler for DOPParseError would take it too.
      try {
        DOPParser parser(c.text);
        ADD_FAILURE() << c.text << " was read";
      } catch (const DOPError&) {
        ADD_FAILURE() << c.text << " failed on a value, not on its syntax";
      } catch (const DOPParseError&) {
      }
      continue;
    }
    const DOPParser parser(c.text);
    if (c.gives == Gives::nothing) {
      // A text of nothing is no error: the constructor returns and root() is empty.
      EXPECT_FALSE(parser.root()) << c.text;
    } else {
      ASSERT_TRUE(parser.root()) << c.text;
      // The root is itself a dictionary of the top assignments. For "A = { {}, 1, {} }" the empty
      // braces vanish and the rest is written as {A: [1]}.
      EXPECT_EQ(shape(*parser.root()), c.shape) << c.text;
    }
  }
}

// A key written twice is there once, with its last value: the versions' list of a file that repeats an
// item key counts each item once.
TEST(DOPParser, ARepeatedKeyIsOneEntryHoldingItsLastValue) {
  const DOPParser parser(
      "Sidecar = { Source = { Items = { V1 = { Uuid = \"A\" }, V2 = { Uuid = \"B\" }, "
      "V1 = { Uuid = \"C\" } } }, Version = 18, Version = 17 }");
  const DOPValue* sidecar = parser.root()->value("Sidecar");
  ASSERT_TRUE(sidecar);
  // Source and Version, the latter written twice but held once.
  EXPECT_EQ(sidecar->entries.size(), 2u);
  EXPECT_EQ(sidecar->value("Version")->number, 17.0);
  const DOPValue* items = sidecar->value("Source")->value("Items");
  ASSERT_EQ(items->entries.size(), 2u);
  // A repeated key keeps the place of its first writing and takes the value of its last: V1 stays
  // ahead of V2 but holds C, not A.
  EXPECT_EQ(items->entries[0].first, "V1");
  EXPECT_EQ(items->value("V1")->value("Uuid")->text, "C");
  EXPECT_EQ(dxoFileVersionNumber(parser.root().get()), DxoFileVersionNumber::PhotolabV6andBefore);
}

TEST(DOPParser, NamesAreUnicodeLettersAndDigits) {
  // The first two names look alike but differ in bytes, one with a single é and the other with e
  // and a combining accent. Each is looked up by the spelling it was written with.
  for (const char* name : {"Cl\u00e9", "Cle\u0301", "\u540d\u524d", "\u03a9mega2", "Stra\u00dfe\u0662"}) {
    const std::string text = std::string(name) + " = 1";
    // The braces are needed: DOPParser(text) as a statement of its own would declare a new
    // variable called text instead of parsing the string.
    ASSERT_NO_THROW(DOPParser{text}) << text;
    const DOPParser parser(text);
    const auto* value = parser.root()->value(name);
    ASSERT_TRUE(value) << text;
    EXPECT_EQ(value->number, 1.0) << text;
    // Inside a table the first letter decides that the braces hold assignments.
    const DOPParser table("A = { " + text + " }");
    ASSERT_TRUE(table.root()->value("A")->value(name)) << text;
  }
  // A digit, a combining mark or a symbol cannot begin a name; a dash or underscore is in no name.
  for (const char* text : {"\u0662x = 1", "\u0301e = 1", "\u2603 = 1", "Cl\u00e9-2 = 1", "\xff = 1"}) {
    // The last text begins with the byte FF, which never occurs in UTF-8.
    EXPECT_THROW(DOPParser{text}, DOPParseError) << text;
  }
}

// The values of the grammar that give no value are their own errors, apart from syntax errors.
TEST(DOPParser, ValuesThatConvertToNothingAreTheirOwnErrors) {
  try {
    DOPParser parser("A = \"x\\uD800y\"");
    ADD_FAILURE() << "a surrogate escape was read";
  } catch (const DOPError& error) {
    EXPECT_EQ(error.errorCase(), DOPError::Case::invalidCodePoint);
    // The error carries the four digits as they stood in the text, without the backslash and the
    // u.
    EXPECT_EQ(error.text(), "D800");
  }
  try {
    // DFFF is the last surrogate and D800 above the first, so both ends of the range are covered.
    DOPParser parser("A = \"\\uDFFF\"");
    ADD_FAILURE() << "a surrogate escape was read";
  } catch (const DOPError& error) {
    EXPECT_EQ(error.errorCase(), DOPError::Case::invalidCodePoint);
    EXPECT_EQ(error.text(), "DFFF");
  }
  // Four digits that are no hexadecimal number are a syntax error, not a code point.
  try {
    DOPParser parser("A = \"\\u00g1\"");
    ADD_FAILURE() << "a malformed escape was read";
  } catch (const DOPError&) {
    ADD_FAILURE() << "a syntax error reported as a code point";
  } catch (const DOPParseError&) {
  }
  // Numbers beyond a double's range convert, as the C library's conversion does.
  EXPECT_EQ(DOPParser("A = 1e400").root()->value("A")->number, std::numeric_limits<double>::infinity());
  // The number is too small for a double and becomes zero. Negative zero equals 0.0, so the sign
  // is not checked.
  EXPECT_EQ(DOPParser("A = -1e-400").root()->value("A")->number, 0.0);
}

// The bound itself is not fixed here: it lies somewhere from 20 levels, which must be read, to
// below 10000, which must end in an error the caller can catch.
TEST(DOPParser, RefusesNestingBeyondItsBound) {
  std::string deep = "A = ";
  for (int i = 0; i < 10000; ++i) deep += "{ ";
  deep += "1";
  for (int i = 0; i < 10000; ++i) deep += " }";
  EXPECT_THROW(DOPParser{deep}, DOPParseError);
  std::string fine = "A = ";
  for (int i = 0; i < 20; ++i) fine += "{ ";
  fine += "1";
  for (int i = 0; i < 20; ++i) fine += " }";
  EXPECT_NO_THROW(DOPParser{fine});
}

TEST(SideCars, KindsComeFromTheExtension) {
  // The extension is given without its dot, and upper case is accepted.
  EXPECT_EQ(sideCarTypeFromExtension("XMP"), SideCarType::xmp);
  EXPECT_EQ(sideCarTypeFromExtension("dop"), SideCarType::dxo);
  EXPECT_EQ(sideCarTypeFromExtension("on1"), SideCarType::on1);
  EXPECT_FALSE(sideCarTypeFromExtension("txt"));
  tests::TemporaryFolder folder;
  testing::writeText(folder.path() / "bad.dop", "Sidecar = { Source = ");
  // The text breaks off where the value of Source should come. The reader turns that failure into
  // an empty result, so callers need no handler for the parser's errors.
  EXPECT_FALSE(readDxOSideCar((folder.path() / "bad.dop").string()));
  // A file that does not exist gives an empty result as well.
  EXPECT_FALSE(readXMPSideCar((folder.path() / "missing.xmp").string()));
}

}  // namespace
}  // namespace tremoline::kit
