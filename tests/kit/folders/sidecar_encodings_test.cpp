// DxO and ON1 sidecars saved in another encoding than plain UTF-8, and sidecars that cannot be read:
// each is read as its bytes say, or named in the run's losses with its image, never taken as empty.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kit/folders/finder_catalog_helper.h"
#include "kit/sidecars/finder_file_metadata.h"
#include "support/image_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/metadata/metadata_fixtures.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// Reads small folders of images with one or more sidecars through the folder catalog reader and
// checks what the versions and the list of reading losses then hold. A case builds a fresh
// temporary folder, writes the image before its sidecar, opens the folder with the first helper,
// which loads the catalog and walks the masters once, and picks the versions of one file by name.
// The losses are asked for last, after the versions or videos. No state passes from one case to
// the next, and SCOPED_TRACE puts the case in the failure text because the tables share their
// assertions.
std::shared_ptr<FinderCatalogHelper> readerOf(const fs::path& root) {
  auto reader = FinderCatalogHelper::make(root.string(), {});
  reader->load(CatalogLoadingHint::standard);
  reader->masters(nullptr);
  return reader;
}

std::vector<VersionDefinitionPtr> versionsOf(FinderCatalogHelper& reader, const std::string& fileName) {
  for (const auto& master : reader.masters(nullptr)) {
    if (master->fileName() != fileName) continue;
    if (auto versions = reader.versions(*master)) return *versions;
  }
  return {};
}

// Keywords are a member of the folder reader's own metadata type, hence the cast. Metadata of
// another type, null metadata and unset keywords all come back as an empty list, so a test cannot
// tell these apart here.
std::vector<std::string> keywordsOf(const VersionDefinitionPtr& version) {
  const auto* metadata = dynamic_cast<const FinderFileMetadata*>(version->metadata().get());
  return metadata && metadata->keywords ? *metadata->keywords : std::vector<std::string>{};
}

// PhotoLab's file for IMG_1.jpg, as PhotoLab on Windows ends its lines.
std::string dxoText(const std::string& place, const std::string& word) {
  // The place sits under a parent in one inner table, which the tests expect back as "Orte|" and
  // the place; the word stands alone in its own table. Both are pasted in as raw bytes: the caller
  // picks the encoding by the bytes it passes, and a quote or backslash in them would break the
  // text.
  return "Sidecar = {\r\n  Source = {\r\n    Items = {\r\n"
         "      { Uuid = \"D1\", CreationDate = \"2021-01-01T10:00:00.000Z\", Rating = 4,\r\n"
         "        Keywords = { { \"Orte\", \"" +
         place + "\" }, { \"" + word + "\" } } },\r\n    },\r\n  },\r\n  Version = \"18.2\",\r\n}\r\n";
}

// Here the hierarchy is written out in the keyword itself, parent and child joined by a bar, where
// the DxO text nests them. The photo's name has to be that of the image on disk, since an ON1
// sidecar is named by the stem alone.
std::string on1Text(const std::string& place, const std::string& word) {
  return R"({"photos":{"P1":{"name":"IMG_1.jpg","type":2,"metadata":{"Rating":4,"HierarchicalKeywords":["Orte|)" +
         place + R"(",")" + word + R"("]}}}})";
}

TEST(SideCarEncodings, DxOAndON1SidecarsReadInTheEncodingTheirBytesShow) {
  // Neither character of this name exists in Windows Latin-1, so a reader that fell back to that
  // encoding for every file could not return the expected keyword.
  const std::string tokyo = "\xE6\x9D\xB1\xE4\xBA\xAC";
  const std::string cafe = "Caf\xC3\xA9";
  // The bytes are a std::string and not a C string because UTF-16 text holds zero bytes, at which
  // a C string would end.
  struct Case {
    const char* name;
    const char* sidecar;
    std::string bytes;
    std::vector<std::string> keywords;
  };
  // The Latin-1 rows carry no mark, and their bytes are not valid UTF-8: 0xFC is followed by a
  // plain "n". Byte 0x96 is an en dash in Windows-1252 but a control character in ISO 8859-1, so
  // expecting E2 80 93 pins the Windows table. The UTF-16 rows start from the UTF-8 text, which
  // the helper converts, little-endian unless its second argument is true.
  const std::vector<Case> cases = {
      {"DxO, UTF-8 with a byte order mark",
       "IMG_1.jpg.dop",
       "\xEF\xBB\xBF" + dxoText(tokyo, cafe),
       {"Orte|" + tokyo, cafe}},
      {"DxO, UTF-16 little-endian",
       "IMG_1.jpg.dop",
       testing::utf16WithByteOrderMark(dxoText(tokyo, cafe)),
       {"Orte|" + tokyo, cafe}},
      {"DxO, UTF-16 big-endian",
       "IMG_1.jpg.dop",
       testing::utf16WithByteOrderMark(dxoText(tokyo, cafe), true),
       {"Orte|" + tokyo, cafe}},
      {"DxO, Windows Latin-1",
       "IMG_1.jpg.dop",
       dxoText("M\xFCnchen", "Caf\xE9 \x96 Bar"),
       {"Orte|M\xC3\xBCnchen", "Caf\xC3\xA9 \xE2\x80\x93 Bar"}},
      {"ON1, UTF-8 with a byte order mark",
       "IMG_1.on1",
       "\xEF\xBB\xBF" + on1Text(tokyo, cafe),
       {"Orte|" + tokyo, cafe}},
      {"ON1, UTF-16 little-endian",
       "IMG_1.on1",
       testing::utf16WithByteOrderMark(on1Text(tokyo, cafe)),
       {"Orte|" + tokyo, cafe}},
      {"ON1, Windows Latin-1",
       "IMG_1.on1",
       on1Text("M\xFCnchen", "Caf\xE9 \x96 Bar"),
       {"Orte|M\xC3\xBCnchen", "Caf\xC3\xA9 \xE2\x80\x93 Bar"}},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.name);
    tests::TemporaryFolder folder;
    testing::writeBytes(folder.path() / "IMG_1.jpg", testing::datedJpeg("2023:04:05 10:00:00", std::nullopt));
    testing::writeText(folder.path() / item.sidecar, item.bytes);
    auto reader = readerOf(folder.path());
    const auto versions = versionsOf(*reader, "IMG_1.jpg");
    // This has to be an ASSERT: the lines below index the first version, and an EXPECT would let
    // them run on an empty vector.
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions[0]->metadata()->starRating(), 4);
    auto keywords = keywordsOf(versions[0]);
    auto expected = item.keywords;
    // Both lists are sorted because the test fixes which keywords are read and not the order in
    // which the reader gives them.
    std::sort(keywords.begin(), keywords.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keywords, expected);
    // Reading another encoding is no loss, so a correct result that was also reported would still
    // fail.
    EXPECT_TRUE(reader->readingLosses().empty());
  }
}

// A sidecar cut short, or in a layout of a newer application this reader does not know, keeps the
// image with its own metadata and is named with it; another image's sidecar of the same stem is not.
TEST(SideCarEncodings, ASidecarThatDoesNotReadIsNamedWithItsImage) {
  // The words are plain ASCII, so whatever fails to read below fails because of its structure and
  // not its encoding.
  const std::string dxo = dxoText("Lisboa", "Porto");
  const std::string on1 = on1Text("Lisboa", "Porto");
  // Lightroom's sidecar of a rated, keyworded photo, as a sync cut off mid-write leaves it.
  const std::string xmp =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0-c000 1.000000\">\n"
      " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
      "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmp:Rating=\"4\">\n"
      "   <dc:subject><rdf:Bag><rdf:li>Lisboa</rdf:li><rdf:li>Porto</rdf:li></rdf:Bag></dc:subject>\n"
      "  </rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n";
  struct Case {
    const char* name;
    const char* sidecar;
    std::string bytes;
    // A fragment the loss message has to contain. It separates a file that does not parse from one
    // that parses but lacks the expected table.
    const char* says;
  };
  // Half of each text ends before its closing braces or tags, so it cannot be well formed. The two
  // rows in an unknown layout are complete: they only use the key Images for Items and images for
  // photos, and so must get the other message.
  const std::vector<Case> cases = {
      {"DxO cut short", "IMG_1.jpg.dop", dxo.substr(0, dxo.size() / 2), "does not parse"},
      {"DxO without items", "IMG_1.jpg.dop", "Sidecar = { Source = { Images = { { Uuid = \"D1\", Rating = 4 } } } }",
       "holds no items"},
      {"ON1 cut short", "IMG_1.on1", on1.substr(0, on1.size() / 2), "does not parse"},
      {"ON1 without photos", "IMG_1.on1", R"({"version":7,"images":{"P1":{"name":"IMG_1.jpg"}}})", "holds no photos"},
      {"XMP cut short", "IMG_1.xmp", xmp.substr(0, xmp.size() / 2), "does not parse"},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.name);
    tests::TemporaryFolder folder;
    testing::writeBytes(folder.path() / "IMG_1.jpg", testing::datedJpeg("2023:04:05 10:00:00", std::nullopt));
    testing::writeText(folder.path() / item.sidecar, item.bytes);
    auto reader = readerOf(folder.path());
    // The sidecar gives nothing here, yet the image must not vanish from the catalog with it. The
    // check also comes before the losses, as the versions are asked for first.
    ASSERT_EQ(versionsOf(*reader, "IMG_1.jpg").size(), 1u) << "the file's own version stands for the image";
    const auto losses = reader->readingLosses();
    // The masters have been walked twice by now, once on opening and once in the search for the
    // versions, so a count of one also shows that a repeated walk does not repeat the loss.
    ASSERT_EQ(losses.size(), 1u);
    EXPECT_EQ(losses[0].objectId, "IMG_1.jpg");
    // The whole path is looked for, not just the file name, so that the message leads to the right
    // sidecar in a tree where names recur.
    EXPECT_NE(losses[0].message.find((folder.path() / item.sidecar).string()), std::string::npos) << losses[0].message;
    EXPECT_NE(losses[0].message.find(item.says), std::string::npos) << losses[0].message;
  }

  // A video's sidecar cut short is named with the video; an empty one holds nothing to lose.
  for (const bool empty : {false, true}) {
    SCOPED_TRACE(empty ? "empty" : "cut short");
    tests::TemporaryFolder folder;
    ASSERT_TRUE(test::writeRotatedMP4((folder.path() / "clip.mp4").string(), 32, 24, 0));
    testing::writeText(folder.path() / "clip.xmp", empty ? std::string() : xmp.substr(0, xmp.size() / 2));
    auto reader = readerOf(folder.path());
    ASSERT_EQ(reader->videos(nullptr).size(), 1u);
    const auto losses = reader->readingLosses();
    // The empty run has to leave the loop body here, because the checks below index the first
    // loss.
    if (empty) {
      EXPECT_TRUE(losses.empty());
      continue;
    }
    ASSERT_EQ(losses.size(), 1u);
    EXPECT_EQ(losses[0].objectId, "clip.mp4");
    EXPECT_NE(losses[0].message.find((folder.path() / "clip.xmp").string()), std::string::npos) << losses[0].message;
  }

  // A RAW and a JPEG of one name: each sidecar is the other image's, which reads it.
  tests::TemporaryFolder folder;
  // The content is no real RAW file. The image still has to be listed, as two versions are
  // expected of it further down.
  testing::writeText(folder.path() / "IMG_2.CR2", "raw bytes");
  testing::writeBytes(folder.path() / "IMG_2.JPG", testing::datedJpeg("2023:04:05 10:00:00", std::nullopt));
  // This name holds the image's full name, extension included, and so points at the CR2 alone. The
  // ON1 name below has only the stem, which both images share; the name inside its text tells
  // whose it is.
  testing::writeText(folder.path() / "IMG_2.CR2.dop",
                     "Sidecar = { Source = { Items = { { Uuid = \"D1\", Rating = 2 } } } }");
  testing::writeText(folder.path() / "IMG_2.on1", R"({"photos":{"P1":{"name":"IMG_2.CR2","metadata":{"Rating":3}}}})");
  auto reader = readerOf(folder.path());
  // One sidecar with one entry gives one version in the cases above. The CR2 has a DxO item and an
  // ON1 photo, so two are expected, while the JPEG keeps its single version and is not reported
  // for sidecars that belong to its neighbour.
  EXPECT_EQ(versionsOf(*reader, "IMG_2.CR2").size(), 2u);
  EXPECT_EQ(versionsOf(*reader, "IMG_2.JPG").size(), 1u);
  EXPECT_TRUE(reader->readingLosses().empty());
}

// A DxO file named after the image whose items give no version (none carries an identifier) has
// the image's rating and edits in it all the same: the image keeps only its own version, so the
// file is named with it, as one whose items sit in an unknown layout is.
TEST(SideCarEncodings, ADxOFileWhoseItemsGiveNoVersionIsNamedWithItsImage) {
  // The first text has one item with a rating and an edit; the second has two items, to show that
  // several without an identifier still give one loss for the file and not one per item.
  const char* items[] = {
      "Sidecar = { Source = { Items = { { Rating = 4, CreationDate = \"2021-01-01T10:00:00.000Z\",\n"
      "  Settings = { Overrides = { Exposure = 0.5 } } } } } }\n",
      "Sidecar = { Source = { Items = { { Rating = 4 }, { Rating = 2, Settings = { Overrides = { Contrast = 10 } } } } "
      "} }\n",
  };
  for (const char* text : items) {
    SCOPED_TRACE(text);
    tests::TemporaryFolder folder;
    testing::writeBytes(folder.path() / "IMG_1.jpg", testing::datedJpeg("2023:04:05 10:00:00", std::nullopt));
    testing::writeText(folder.path() / "IMG_1.jpg.dop", text);
    auto reader = readerOf(folder.path());
    EXPECT_EQ(versionsOf(*reader, "IMG_1.jpg").size(), 1u);
    const auto losses = reader->readingLosses();
    // An EXPECT with a continue, where other tests use ASSERT: an ASSERT would return from the
    // whole test, and the second text would not be tried once the first had failed.
    EXPECT_EQ(losses.size(), 1u);
    if (losses.empty()) continue;
    EXPECT_EQ(losses[0].objectId, "IMG_1.jpg");
    EXPECT_NE(losses[0].message.find((folder.path() / "IMG_1.jpg.dop").string()), std::string::npos)
        << losses[0].message;
  }
}

// Labels of the user's own set (Lightroom lets one name them) have no colour the model holds: the
// version converts without one and the run names the label; a label text no reader expects does not
// stop the read.
TEST(SideCarEncodings, ALabelOfNoKnownColourIsNamedAndNoneStopsTheRead) {
  const auto xmp = [](const std::string& label) {
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0-c000 1.000000\">\n"
           " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
           "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
           "    xmp:Rating=\"4\" xmp:Label=\"" +
           label + "\"/>\n </rdf:RDF>\n</x:xmpmeta>\n";
  };
  // The label is pasted in without quotes, so a case can pass the number 0 or a quoted string. The
  // XMP and ON1 builders put the quotes in themselves.
  const auto dxo = [](const std::string& label) {
    return "Sidecar = { Source = { Items = { { Uuid = \"D1\", Rating = 4, ColorLabel = " + label + " } } } }";
  };
  const auto on1 = [](const std::string& label) {
    return R"({"photos":{"P1":{"name":"IMG_1.jpg","type":2,"metadata":{"Rating":4,"Label":")" + label + R"("}}}})";
  };
  struct Case {
    const char* name;
    const char* sidecar;
    std::string text;
    PhotoColorTag tag;
    const char* namedLabel;  // null when nothing is lost
  };
  // Zero in DxO and an empty string in ON1 mean no label, so the version has no colour and nothing
  // is reported. The dot and "1.2.3" are made of characters that also occur in numbers but are no
  // number, and must be kept and named as text. The last label to be named is outside ASCII and
  // has to reach the message as the same UTF-8 bytes.
  const std::vector<Case> cases = {
      {"XMP, a label of the user's set", "IMG_1.xmp", xmp("Client A"), PhotoColorTag::clear, "Client A"},
      {"XMP, Lightroom's German red", "IMG_1.xmp", xmp("Rot"), PhotoColorTag::red, nullptr},
      {"DxO, a label of the user's set", "IMG_1.jpg.dop", dxo("\"Kunde\""), PhotoColorTag::clear, "Kunde"},
      {"DxO, a dot", "IMG_1.jpg.dop", dxo("\".\""), PhotoColorTag::clear, "."},
      {"DxO, digits and dots", "IMG_1.jpg.dop", dxo("\"1.2.3\""), PhotoColorTag::clear, "1.2.3"},
      {"DxO, no label", "IMG_1.jpg.dop", dxo("0"), PhotoColorTag::clear, nullptr},
      {"DxO, red by name", "IMG_1.jpg.dop", dxo("\"Red\""), PhotoColorTag::red, nullptr},
      {"ON1, a label of the user's set", "IMG_1.on1", on1("\xE9\xA1\xA7\xE5\xAE\xA2"), PhotoColorTag::clear,
       "\xE9\xA1\xA7\xE5\xAE\xA2"},
      {"ON1, no label", "IMG_1.on1", on1(""), PhotoColorTag::clear, nullptr},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.name);
    tests::TemporaryFolder folder;
    testing::writeBytes(folder.path() / "IMG_1.jpg", testing::datedJpeg("2023:04:05 10:00:00", std::nullopt));
    testing::writeText(folder.path() / item.sidecar, item.text);
    auto reader = readerOf(folder.path());
    const auto versions = versionsOf(*reader, "IMG_1.jpg");
    ASSERT_EQ(versions.size(), 1u);
    // The rating stands beside the label in each sidecar; finding it shows that the unknown label
    // cost only itself and not the rest of the metadata.
    EXPECT_EQ(versions[0]->metadata()->starRating(), 4);
    EXPECT_EQ(versions[0]->colorTag(), item.tag);
    const auto losses = reader->readingLosses();
    if (!item.namedLabel) {
      EXPECT_TRUE(losses.empty());
      continue;
    }
    ASSERT_EQ(losses.size(), 1u);
    EXPECT_EQ(losses[0].objectId, "IMG_1.jpg");
    // The quotes are part of the search. The label "." would otherwise be found in any message
    // that mentions a file name such as IMG_1.jpg.
    EXPECT_NE(losses[0].message.find("\"" + std::string(item.namedLabel) + "\""), std::string::npos)
        << losses[0].message;
  }
}

// A rating beyond what the destinations hold (-1 for a reject, 0 to 5 stars) is held as the nearest
// the scale has, and the run names it with its image rather than changing it without a word.
TEST(SideCarEncodings, ARatingBeyondTheScaleIsHeldOnItAndNamed) {
  const auto xmp = [](const std::string& rating) {
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"" +
           rating + "\"/></rdf:RDF></x:xmpmeta>\n";
  };
  struct Case {
    const char* name;
    const char* sidecar;
    std::string text;
    // Empty means that no stars are set, which is what a reject has as well; the flag beside it
    // tells the two apart.
    std::optional<int> rating;
    PhotoStatusFlag flag;
    const char* named;  // null when nothing is lost
  };
  // Both ends of the scale are tried on either side: 5 and -1 pass without a loss, 7 becomes 5 and
  // is named, and -2 gives neither stars nor the reject flag and is named. The DxO and ON1 rows
  // show that the upper limit holds for their ratings too.
  const std::vector<Case> cases = {
      {"XMP, seven stars", "IMG_1.xmp", xmp("7"), 5, PhotoStatusFlag::none, "rating 7"},
      {"XMP, below the reject", "IMG_1.xmp", xmp("-2"), std::nullopt, PhotoStatusFlag::none, "rating -2"},
      {"XMP, five stars", "IMG_1.xmp", xmp("5"), 5, PhotoStatusFlag::none, nullptr},
      {"XMP, the reject", "IMG_1.xmp", xmp("-1"), std::nullopt, PhotoStatusFlag::rejected, nullptr},
      {"DxO, nine stars", "IMG_1.jpg.dop", "Sidecar = { Source = { Items = { { Uuid = \"D1\", Rating = 9 } } } }", 5,
       PhotoStatusFlag::none, "rating 9"},
      {"ON1, six stars", "IMG_1.on1", R"({"photos":{"P1":{"name":"IMG_1.jpg","type":2,"metadata":{"Rating":6}}}})", 5,
       PhotoStatusFlag::none, "rating 6"},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.name);
    tests::TemporaryFolder folder;
    testing::writeBytes(folder.path() / "IMG_1.jpg", testing::datedJpeg("2023:04:05 10:00:00", std::nullopt));
    testing::writeText(folder.path() / item.sidecar, item.text);
    auto reader = readerOf(folder.path());
    const auto versions = versionsOf(*reader, "IMG_1.jpg");
    ASSERT_EQ(versions.size(), 1u);
    // The optional itself is compared, so a rating of 0 does not pass where none is expected.
    EXPECT_EQ(versions[0]->metadata()->starRating(), item.rating);
    EXPECT_EQ(versions[0]->flagStatus(), item.flag);
    const auto losses = reader->readingLosses();
    if (!item.named) {
      EXPECT_TRUE(losses.empty());
      continue;
    }
    ASSERT_EQ(losses.size(), 1u);
    EXPECT_EQ(losses[0].objectId, "IMG_1.jpg");
    EXPECT_NE(losses[0].message.find(item.named), std::string::npos) << losses[0].message;
  }
}

// Trees copied from Windows and Mac disks, where PhotoLab and ON1 find a sidecar whatever the case of
// its name; one of the exact name stays its own image's.
// A language alternative holds one text per language, in a sidecar or in the file's own XMP: the
// catalogs keep one, and the others are named with their image rather than dropped without a word.
// A copy of the default text in another language (Bridge writes "x-default" and "en-US" alike)
// loses nothing.
TEST(SideCarEncodings, TextsInOtherLanguagesThanTheOneReadAreNamed) {
  const auto sidecar = [](const std::string& inside) {
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
           "xmlns:xmpRights=\"http://ns.adobe.com/xap/1.0/rights/\">" +
           inside + "</rdf:Description></rdf:RDF></x:xmpmeta>";
  };
  // Writes the items in the order given, which matters: with no "x-default" among them the first
  // one is expected to be kept. Texts are not escaped, so they must not hold markup characters.
  const auto alt = [](const std::string& name, const std::vector<std::pair<std::string, std::string>>& items) {
    std::string text = "<" + name + "><rdf:Alt>";
    for (const auto& [language, value] : items) text += "<rdf:li xml:lang=\"" + language + "\">" + value + "</rdf:li>";
    return text + "</rdf:Alt></" + name + ">";
  };
  struct Case {
    const char* name;
    std::string inside;
    std::optional<std::string> title, caption;
    // Each of these has to appear in the one loss message: the field's name and the languages left
    // out. An empty list means that no loss is expected.
    std::vector<std::string> named;
  };
  // In the first case the title keeps "Hello" and names de-DE and ja-JP. The caption has no
  // default, so its first text, fr-FR, is kept and en-US is named; the usage terms name it-IT. All
  // three fields share a single loss. An empty translation holds no text, so leaving it out is not
  // reported.
  const std::vector<Case> cases = {
      {"other languages beside the default",
       alt("dc:title", {{"x-default", "Hello"}, {"de-DE", "Hallo"}, {"ja-JP", "\xE3\x81\x93\xE3\x82\x93"}}) +
           alt("dc:description", {{"fr-FR", "L\xC3\xA9gende"}, {"en-US", "English caption"}}) +
           alt("xmpRights:UsageTerms", {{"x-default", "Editorial"}, {"it-IT", "Editoriale"}}),
       "Hello",
       "L\xC3\xA9gende",
       {"title", "de-DE", "ja-JP", "caption", "en-US", "usage terms", "it-IT"}},
      {"the default again in English",
       alt("dc:title", {{"x-default", "Hello"}, {"en-US", "Hello"}}) + alt("dc:rights", {{"x-default", "(c) Ana"}}),
       "Hello",
       std::nullopt,
       {}},
      {"an empty translation", alt("dc:title", {{"x-default", "Hello"}, {"de-DE", ""}}), "Hello", std::nullopt, {}},
  };
  for (const auto& item : cases)
    for (const bool embedded : {false, true}) {
      SCOPED_TRACE(std::string(item.name) + (embedded ? ", in the file" : ", in a sidecar"));
      tests::TemporaryFolder folder;
      const auto jpeg = testing::datedJpeg("2023:04:05 10:00:00", std::nullopt);
      // The same packet goes either into the JPEG or into a sidecar, never both, so that a text
      // can only have come from the place under test.
      testing::writeBytes(folder.path() / "IMG_1.jpg", embedded ? testing::withXmp(jpeg, sidecar(item.inside)) : jpeg);
      if (!embedded) testing::writeText(folder.path() / "IMG_1.xmp", sidecar(item.inside));
      auto reader = readerOf(folder.path());
      const auto versions = versionsOf(*reader, "IMG_1.jpg");
      ASSERT_EQ(versions.size(), 1u);
      EXPECT_EQ(versions[0]->metadata()->title(), item.title);
      EXPECT_EQ(versions[0]->metadata()->caption(), item.caption);
      const auto losses = reader->readingLosses();
      if (item.named.empty()) {
        EXPECT_TRUE(losses.empty());
        continue;
      }
      ASSERT_EQ(losses.size(), 1u);
      EXPECT_EQ(losses[0].objectId, "IMG_1.jpg");
      // The kind is checked in this test alone: the file was read, and what is lost is a value in
      // it.
      EXPECT_EQ(losses[0].kind, HasReadingLosses::Loss::Kind::valueLost);
      // The message must name the file that held the texts, which is the image itself when the
      // packet is embedded. The loss belongs to the image either way.
      const auto holder = folder.path() / (embedded ? "IMG_1.jpg" : "IMG_1.xmp");
      EXPECT_NE(losses[0].message.find(holder.string()), std::string::npos) << losses[0].message;
      for (const auto& text : item.named) EXPECT_NE(losses[0].message.find(text), std::string::npos) << text;
    }
}

// A rating of 4 can only come from the sidecar, so finding it proves that the names were matched.
TEST(SideCarEncodings, DxOAndON1SidecarsWhoseNamesDifferOnlyInCase) {
  const std::string dxo = "Sidecar = { Source = { Items = { { Uuid = \"D1\", Rating = 4 } } } }";
  const auto on1 = [](const std::string& name) {
    return R"({"photos":{"P1":{"name":")" + name + R"(","type":2,"metadata":{"Rating":4}}}})";
  };
  struct Case {
    const char* name;
    std::vector<std::string> images;
    std::string sidecar, text;
    // The expected rating by image name. An empty one means that the image must not have taken the
    // sidecar.
    std::map<std::string, std::optional<int>> ratings;
  };
  // In the ON1 row the name inside the text differs in case as well as the file's. The last row
  // needs both images on disk at once, so it depends on a file system that tells case apart; there
  // the exact name wins, and IMG_1.jpg stays without a rating.
  const std::vector<Case> cases = {
      {"DxO, the extension's case", {"IMG_1.jpg"}, "IMG_1.JPG.dop", dxo, {{"IMG_1.jpg", 4}}},
      {"DxO, the whole name's case", {"IMG_1.JPG"}, "img_1.jpg.dop", dxo, {{"IMG_1.JPG", 4}}},
      {"ON1, the stem's case", {"IMG_1.JPG"}, "img_1.on1", on1("img_1.jpg"), {{"IMG_1.JPG", 4}}},
      {"DxO, both names on disk",
       {"IMG_1.jpg", "IMG_1.JPG"},
       "IMG_1.JPG.dop",
       dxo,
       {{"IMG_1.jpg", std::nullopt}, {"IMG_1.JPG", 4}}},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.name);
    tests::TemporaryFolder folder;
    for (const auto& image : item.images)
      testing::writeBytes(folder.path() / image, testing::datedJpeg("2023:04:05 10:00:00", std::nullopt));
    testing::writeText(folder.path() / item.sidecar, item.text);
    auto reader = readerOf(folder.path());
    for (const auto& [image, rating] : item.ratings) {
      const auto versions = versionsOf(*reader, image);
      ASSERT_EQ(versions.size(), 1u) << image;
      EXPECT_EQ(versions[0]->metadata()->starRating(), rating) << image;
    }
    // An image passed over in favour of the exact name has lost nothing, so it must not be
    // reported either.
    EXPECT_TRUE(reader->readingLosses().empty());
  }
}

}  // namespace
}  // namespace tremoline::kit
