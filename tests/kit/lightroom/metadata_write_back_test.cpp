/*
 * Checks how changed metadata goes from the catalog reader back to disk, either into an XMP
 * sidecar beside a raw file or into the image file itself. The fixture lays out one raw photo and
 * one JPEG, builds a small catalog over them and loads it. The tests then write through the reader
 * or through the kit's free functions, and read the files back with XMPFile, Exiv2 or as plain
 * text. Every write reports an outcome, and a refused or failed one must leave the files as they
 * were. Writing into image files depends on a kit-wide switch, which the tests set through a guard
 * so that it does not leak into other tests.
 */
#include "kit/reader/metadata_write_back.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <exiv2/exiv2.hpp>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/imaging/image_source.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/metadata/xmp_file.h"
#include "support/file_text.h"
#include "support/image_fixtures.h"
#include "support/kit/captured_kit_log.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/kit/metadata/metadata_fixtures.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using tests::LightroomFixture;

// Sorted, because a directory iterator gives its entries in no fixed order and the listings are
// compared as a whole. It holds names only, so a changed content has to be checked separately.
std::vector<std::string> folderListing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Restores the kit-wide switch.
class ScopedInFileWrites {
 public:
  // The old value is read in the initializer, before the body sets the new one; the other way
  // round the guard would restore its own setting.
  explicit ScopedInFileWrites(bool on) : previous_(KespCatalogKitModule::mustWriteInNonRawFiles()) {
    KespCatalogKitModule::setMustWriteInNonRawFiles(on);
  }
  // Runs on each way out of the scope, including the early return of a failed ASSERT or a skip.
  ~ScopedInFileWrites() { KespCatalogKitModule::setMustWriteInNonRawFiles(previous_); }

 private:
  bool previous_;
};

// A small valid packet whose sole property is a rating of 1. Finding that rating after a write
// shows that the sidecar was merged into, not made anew.
constexpr const char* kSidecar =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0-c000\"><rdf:RDF "
    "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
    "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"1\"/></rdf:RDF></x:xmpmeta>";

// Holds two photos in one folder: M1 is a raw file with a second version, V1A, and M2 is a JPEG. A
// fatal failure in SetUp keeps the test body from running, so the tests use the reader without
// checking it.
class MetadataWriteBackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    photos = folder.path() / "Photos";
    fs::create_directories(photos);
    // These bytes are no real raw image. The sidecar route has to manage without decoding the
    // photo.
    std::ofstream(photos / "IMG_1.CR2") << "raw bytes";
    jpegPath = photos / "IMG_2.jpg";
    // This one must be a real JPEG, since the in-file tests open it with Exiv2 and decode it again
    // after the write.
    testing::writeBytes(jpegPath, testing::distinctImage(32, 24).jpegData(0.9).value());
    const auto catalogPath = folder.file("Write.lrcat");
    {
      // Lives in an inner scope, so the fixture is gone before the reader opens the same catalog
      // file.
      LightroomFixture f(catalogPath);
      const auto root = f.addRootFolder(photos.string() + "/", "Photos");
      // The empty path below the root places the photos directly in the Photos folder, where the
      // files were written.
      const auto sub = f.addFolder(root, "");
      tests::LightroomImageRow raw;
      raw.fileFormat = "RAW";
      const auto m1 = f.addMaster("M1", sub, "IMG_1", raw);
      f.addMaster("M2", sub, "IMG_2");
      // A virtual copy: it points to M1 as its master and shares M1's file row, so a write for it
      // would end up in the same sidecar as a write for M1.
      tests::LightroomImageRow copy;
      copy.uuid = "V1A";
      copy.masterImage = m1;
      copy.rootFile =
          f.db().fetchValue<std::int64_t>("SELECT rootFile FROM Adobe_images WHERE id_local = ?", {m1}).value();
      f.addImage(copy);
    }
    reader = LightroomCatalogHelper::make(catalogPath, {});
    ASSERT_TRUE(reader && reader->load(CatalogLoadingHint::standard));
  }

  VersionDefinitionPtr version(const std::string& uuid) { return reader->version(uuid); }

  // Members are destroyed in reverse order, so the reader lets go of the catalog before the folder
  // that holds it is removed. Keep the folder first.
  tests::TemporaryFolder folder;
  fs::path photos, jpegPath;
  std::shared_ptr<LightroomCatalogHelper> reader;
};

// Runs one table of updates against the raw photo with no sidecar, a lower-case one, an upper-case
// one or an unreadable one. Each row names the outcome and, where something is written, the file
// that must hold it.
TEST_F(MetadataWriteBackTest, SidecarRoute) {
  enum class Sidecar { none, lowerCase, upperCase, unreadable };
  struct Case {
    const char* name;
    Sidecar existing;
    MetadataUpdates updates;
    MetadataWriteOutcome expected;
    // Null means that the row must change nothing on disk, and it also selects which checks are
    // run below.
    const char* writtenName;  // the sidecar holding the result, when written
  };
  // An update counts as empty also when its values are absent or out of range: a Title without a
  // value and a Flag of 2 both end in nothingToWrite, even with a sidecar ready to take them.
  const std::vector<Case> cases = {
      {"new sidecar",
       Sidecar::none,
       {{"Label", "Blue"},
        {"Rating", "3"},
        {"Keywords", "b,a,a,B"},
        {"Flag", "1"},
        {"Title", "Trip"},
        {"ContactCity", "Paris"},
        {"ImageLocation", "Louvre"},
        {"GPSCoordinateLat", "48,51.5N"},
        {"Orientation", "6"}},
       MetadataWriteOutcome::written,
       "IMG_1.xmp"},
      {"empty update", Sidecar::none, {}, MetadataWriteOutcome::nothingToWrite, nullptr},
      {"only absent values",
       Sidecar::lowerCase,
       {{"Title", std::nullopt}},
       MetadataWriteOutcome::nothingToWrite,
       nullptr},
      {"flag out of range", Sidecar::lowerCase, {{"Flag", "2"}}, MetadataWriteOutcome::nothingToWrite, nullptr},
      {"lower-case sidecar", Sidecar::lowerCase, {{"Title", "Trip"}}, MetadataWriteOutcome::written, "IMG_1.xmp"},
      {"upper-case sidecar", Sidecar::upperCase, {{"Title", "Trip"}}, MetadataWriteOutcome::written, "IMG_1.XMP"},
      {"unreadable sidecar",
       Sidecar::unreadable,
       {{"Title", "Trip"}},
       MetadataWriteOutcome::sidecarUnreadable,
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one folder, so both spellings are cleared first; removing a file that is not
    // there is no error.
    for (const auto* name : {"IMG_1.xmp", "IMG_1.XMP"}) fs::remove(photos / name);
    if (c.existing == Sidecar::lowerCase) std::ofstream(photos / "IMG_1.xmp") << kSidecar;
    if (c.existing == Sidecar::upperCase) std::ofstream(photos / "IMG_1.XMP") << kSidecar;
    if (c.existing == Sidecar::unreadable) std::ofstream(photos / "IMG_1.xmp") << "not an xmp document";
    // Taken after the row's sidecar is set up and before the first write, so any difference later
    // comes from the writes.
    const auto before = folderListing(photos);
    const auto beforeText = tests::readText(photos / (c.existing == Sidecar::upperCase ? "IMG_1.XMP" : "IMG_1.xmp"));

    EXPECT_EQ(reader->writeMetadataOutcome(*version("M1"), c.updates), c.expected);
    // The same update is written a second time, now over the result of the first. The checks below
    // therefore also show that a repeat adds no second title or keyword. The plain bool is true
    // for the outcome written and false for the others.
    EXPECT_EQ(reader->writeMetadata(*version("M1"), c.updates), c.expected == MetadataWriteOutcome::written);
    if (!c.writtenName) {
      // Nothing created, nothing rewritten.
      EXPECT_EQ(folderListing(photos), before);
      EXPECT_EQ(tests::readText(photos / (c.existing == Sidecar::upperCase ? "IMG_1.XMP" : "IMG_1.xmp")), beforeText);
      continue;
    }
    if (c.existing != Sidecar::none) {
      // An existing sidecar is updated under its own spelling: IMG_1.XMP must not get an IMG_1.xmp
      // beside it.
      EXPECT_EQ(folderListing(photos), before);
    }
    const auto xmp = XMPFile::fromFile((photos / c.writtenName).string());
    ASSERT_TRUE(xmp);
    EXPECT_EQ(xmp->valuesAtPath({"dc:title", "rdf:Alt", "rdf:li"}), std::vector<std::string>{"Trip"});
    if (c.existing == Sidecar::none) {
      EXPECT_EQ(xmp->value("xmp:Label"), "Blue");
      EXPECT_EQ(xmp->value("xmp:Rating"), "3");
      // Not among the updates: the writer adds it from the extension of the raw file.
      EXPECT_EQ(xmp->value("photoshop:SidecarForExtension"), "CR2");
      // The city is an attribute of the nested contact structure, hence the @ in the path, while
      // the location is a property of its own.
      EXPECT_EQ(xmp->valueAtPath({"Iptc4xmpCore:CreatorContactInfo", "@Iptc4xmpCore:CiAdrCity"}), "Paris");
      EXPECT_EQ(xmp->value("Iptc4xmpCore:Location"), "Louvre");
      EXPECT_EQ(xmp->value("exif:GPSLatitude"), "48,51.5N");
      // The schemas used are declared, so other XMP readers accept the file.
      const auto text = tests::readText(photos / c.writtenName);
      EXPECT_NE(text.find("xmlns:Iptc4xmpCore=\"http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/\""), std::string::npos);
      EXPECT_NE(text.find("xmlns:exif=\"http://ns.adobe.com/exif/1.0/\""), std::string::npos);
      Exiv2::XmpData parsed;
      // A second parser, independent of XMPFile, has to accept the text; decode returns 0 on
      // success. Exiv2 calls the Iptc4xmpCore schema iptc, which explains the key used next.
      EXPECT_EQ(Exiv2::XmpParser::decode(parsed, text), 0);
      EXPECT_EQ(parsed["Xmp.iptc.Location"].toString(), "Louvre");
      // The keywords were given as "b,a,a,B". The repeated a is dropped, B stays since case tells
      // it from b, and the Flag of 1 adds the first entry.
      EXPECT_EQ(xmp->valuesAtPath({"#lr:hierarchicalSubject", "rdf:Bag", "rdf:li"}),
                (std::vector<std::string>{"Picked in Dravon", "b", "B", "a"}));
    } else {
      // The rating that kSidecar came with survives an update that names just the title.
      EXPECT_EQ(xmp->value("xmp:Rating"), "1");
    }
  }
}

TEST_F(MetadataWriteBackTest, WhatCannotBeWrittenIsReportedAsSuch) {
  // V1A shares its file with M1, and a sidecar has room for one set of values, so a version that
  // is not the master's is refused before any file is made.
  EXPECT_EQ(reader->writeMetadataOutcome(*version("V1A"), {{"Title", "Copy"}}), MetadataWriteOutcome::notMasterVersion);
  EXPECT_FALSE(fs::exists(photos / "IMG_1.xmp"));

  LightroomVersionDefinition orphan("V9", "NO-SUCH-MASTER");
  // Marked as a master version to get past the refusal above and reach the look-up of its master.
  orphan._isMasterVersion = true;
  EXPECT_EQ(reader->writeMetadataOutcome(orphan, {{"Title", "x"}}), MetadataWriteOutcome::masterNotFound);
  EXPECT_FALSE(reader->writeMetadata(orphan, {{"Title", "x"}}));

  const auto pathless = std::make_shared<LightroomMasterDefinition>();
  // Answers with the pathless master whatever uuid is asked, so the look-up succeeds and the
  // missing path is what stops the write.
  const MasterLookup lookup = [&](const std::string&) -> MasterDefinitionPtr { return pathless; };
  EXPECT_EQ(writeMasterVersionMetadataInsideXMP(orphan, {{"Title", "x"}}, lookup).outcome,
            MetadataWriteOutcome::masterWithoutPath);
  EXPECT_EQ(writeVersionMetadata(orphan, {{"Title", "x"}}, lookup, true), MetadataWriteOutcome::masterWithoutPath);
  {
    ScopedInFileWrites inFile(true);
    const auto placed = std::make_shared<LightroomMasterDefinition>();
    placed->setMasterPath(ownFilePath("/somewhere/IMG.jpg"));
    // The version now carries a master that has a path, yet the outcomes follow the look-up: the
    // pathless master it returns gives masterWithoutPath, and a null from it gives masterNotFound.
    // The attached master does not stand in for either.
    orphan._master = placed;
    EXPECT_EQ(writeVersionMetadata(orphan, {{"Title", "x"}}, lookup, true), MetadataWriteOutcome::masterWithoutPath);
    EXPECT_EQ(writeVersionMetadata(
                  orphan, {{"Title", "x"}}, [](const std::string&) { return nullptr; }, true),
              MetadataWriteOutcome::masterNotFound);
  }
}

// A sidecar that cannot be saved (its folder is read-only) is logged with the file it was for, and
// the write is no success.
TEST_F(MetadataWriteBackTest, ASidecarThatCannotBeSavedIsLoggedAndNotWritten) {
  // Permission bits do not hold root back, so the save would succeed and the expectations below
  // would fail.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  // Read and execute still let the folder be listed and its files opened, but no new file can be
  // created in it.
  fs::permissions(photos, fs::perms::owner_read | fs::perms::owner_exec);
  ::tremoline::testing::CapturedKitLog log;
  // Starts as true, so the test passes only if the write returns false or throws
  // MetadataSyncError. Either way of failing is accepted.
  bool written = true;
  try {
    written = reader->writeMetadata(*version("M1"), {{"Title", "Trip"}});
  } catch (const MetadataSyncError&) {
    written = false;
  }
  // Given back before any expectation, so that the temporary folder can be emptied at the end.
  fs::permissions(photos, fs::perms::owner_all);
  EXPECT_FALSE(written);
  EXPECT_FALSE(fs::exists(photos / "IMG_1.xmp"));
  EXPECT_TRUE(log.has(platform::LogLevel::error, "Error writing xmp for ")) << log.all();
}

TEST_F(MetadataWriteBackTest, ImageFileRouteWritesIntoTheJPEG) {
  // Two settings are turned on: the kit-wide switch, restored by the guard, and the reader's own,
  // which goes away with the reader.
  ScopedInFileWrites inFile(true);
  reader->setMustWriteInNonRawFiles(true);
  const auto original = tests::readText(jpegPath);

  // Nothing that has a place in an image file: the file is left as it is.
  EXPECT_EQ(reader->writeMetadataOutcome(*version("M2"), {{"Headline", "Big news"}}),
            MetadataWriteOutcome::nothingToWrite);
  EXPECT_EQ(reader->writeMetadataOutcome(*version("M2"), {}), MetadataWriteOutcome::nothingToWrite);
  EXPECT_EQ(tests::readText(jpegPath), original);

  // The label is given in capitals and must be stored as "Blue". The headline, which alone led to
  // nothingToWrite, does not hinder the fields that do have a place in the file.
  EXPECT_EQ(reader->writeMetadataOutcome(*version("M2"), {{"Label", "BLUE"},
                                                          {"Keywords", "x,Rejected in Dravon"},
                                                          {"Title", "Hello"},
                                                          {"Description", "A caption"},
                                                          {"Headline", "ignored"}}),
            MetadataWriteOutcome::written);
  // A flag is kept as a keyword. After this second write the picked keyword stands beside x, and
  // the rejected one from the first write is gone.
  EXPECT_EQ(reader->writeMetadataOutcome(*version("M2"), {{"Flag", "1"}}), MetadataWriteOutcome::written);
  EXPECT_FALSE(fs::exists(photos / "IMG_2.xmp"));

  auto image = Exiv2::ImageFactory::open(jpegPath.string());
  // Exiv2 fills its metadata containers only here; opening the file alone leaves them empty.
  image->readMetadata();
  EXPECT_EQ(image->xmpData()["Xmp.xmp.Label"].toString(), "Blue");
  // Refers into the current image object, so it must not be used once image is assigned again
  // further down.
  const auto& subjects = image->xmpData()["Xmp.lr.hierarchicalSubject"].value();
  ASSERT_EQ(subjects.count(), 2);
  EXPECT_EQ(subjects.toString(0), "x");
  EXPECT_EQ(subjects.toString(1), "Picked in Dravon");
  std::vector<std::string> iptcKeywords;
  // IPTC repeats the Keywords dataset once per keyword, so the entries are collected in a loop; a
  // look-up by key would give one of them.
  for (const auto& datum : image->iptcData()) {
    if (datum.key() == "Iptc.Application2.Keywords") iptcKeywords.push_back(datum.toString());
  }
  EXPECT_EQ(iptcKeywords, (std::vector<std::string>{"x", "Picked in Dravon"}));
  EXPECT_EQ(image->iptcData()["Iptc.Application2.ObjectName"].toString(), "Hello");
  EXPECT_EQ(image->exifData()["Exif.Image.ImageDescription"].toString(), "A caption");
  // Still a JPEG that decodes.
  const auto decoded = core::ImageSource::fromURL(jpegPath.string());
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(decoded->cgImage(0));

  // Through a symbolic link the file it names is rewritten and the link stays.
  const auto link = photos / "link.jpg";
  // A write that replaced the path it was given would turn the link into a plain file and leave
  // the photo behind it unchanged. The two checks after the write cover both halves.
  fs::create_symlink(jpegPath, link);
  EXPECT_EQ(writeMetadataInsideImageFile(link.string(), {{"Label", "magenta"}}), MetadataWriteOutcome::written);
  EXPECT_TRUE(fs::is_symlink(link));
  image = Exiv2::ImageFactory::open(jpegPath.string());
  image->readMetadata();
  // A label of "magenta" is not stored under that name: the file ends up with "Clear" in place of
  // the earlier "Blue".
  EXPECT_EQ(image->xmpData()["Xmp.xmp.Label"].toString(), "Clear");
}

// The third argument is a hook that is called with the path of the temporary file, once that is
// written and before the photo is replaced. Throwing from it stands for a failure at the worst
// moment.
TEST_F(MetadataWriteBackTest, AFailureMidWriteLeavesTheOriginalIntact) {
  const auto original = tests::readText(jpegPath);
  const auto listing = folderListing(photos);
  std::string temporary;
  const auto outcome = writeMetadataInsideImageFile(jpegPath.string(), {{"Title", "Lost"}}, [&](const std::string& t) {
    temporary = t;
    // The new contents are complete beside the file, and the file itself is untouched.
    EXPECT_GT(fs::file_size(t), 0u);
    EXPECT_EQ(tests::readText(jpegPath), original);
    throw std::runtime_error("disk pulled out");
  });
  // The exception does not reach the caller; it comes back as an outcome.
  EXPECT_EQ(outcome, MetadataWriteOutcome::writeFailed);
  // Proves that the hook ran. Without this, a write that failed earlier would pass the remaining
  // checks too.
  EXPECT_FALSE(temporary.empty());
  EXPECT_EQ(tests::readText(jpegPath), original);
  // The same names as before, so the temporary file has been removed as well.
  EXPECT_EQ(folderListing(photos), listing);

  // Made after the listing was compared, so it does not disturb that check. A file that is no
  // image is reported as unreadable and keeps its bytes.
  std::ofstream(photos / "broken.jpg") << "no image";
  EXPECT_EQ(writeMetadataInsideImageFile((photos / "broken.jpg").string(), {{"Title", "x"}}),
            MetadataWriteOutcome::imageUnreadable);
  EXPECT_EQ(tests::readText(photos / "broken.jpg"), "no image");
}

// This overload takes a file path and one field instead of a version. Without a sidecar it returns
// false and creates none; with one it finds the upper-case spelling too.
TEST_F(MetadataWriteBackTest, FastWriteOnlyTouchesAnExistingSidecar) {
  const auto raw = (photos / "IMG_1.CR2").string();
  EXPECT_FALSE(reader->writeMetadata(raw, "Title", "x"));
  EXPECT_FALSE(fs::exists(photos / "IMG_1.xmp"));
  std::ofstream(photos / "IMG_1.XMP") << kSidecar;
  EXPECT_TRUE(reader->writeMetadata(raw, "Headline", "News"));
  EXPECT_EQ(XMPFile::fromFile((photos / "IMG_1.XMP").string())->value("photoshop:Headline"), "News");
}

// A photo whose file already carries XMP texts (as Lightroom, Bridge or exiftool leave them): the
// other programs read the XMP before the IPTC, so a new title, caption, copyright, creator or keyword
// list replaces the XMP's too, its other languages kept.
TEST_F(MetadataWriteBackTest, AnImageFilesOwnXmpTextsAreReplacedWithItsIptc) {
  {
    auto image = Exiv2::ImageFactory::open(jpegPath.string());
    image->readMetadata();
    auto& xmp = image->xmpData();
    // Each read adds one language to the value, so the title ends up with a default and a
    // Portuguese text.
    Exiv2::LangAltValue title;
    title.read("lang=x-default Old title");
    title.read("lang=pt-PT Título antigo");
    xmp.add(Exiv2::XmpKey("Xmp.dc.title"), &title);
    xmp["Xmp.dc.description"] = "lang=x-default Old caption";
    xmp["Xmp.dc.rights"] = "lang=x-default Old rights";
    xmp["Xmp.dc.creator"] = "Old author";
    // An array value also grows with each read, here to a bag of two keywords.
    Exiv2::XmpArrayValue subjects(Exiv2::xmpBag);
    subjects.read("old");
    subjects.read("stale");
    xmp.add(Exiv2::XmpKey("Xmp.dc.subject"), &subjects);
    // The old title is put into both places, so that a write reaching just one of them would be
    // noticed.
    image->iptcData()["Iptc.Application2.ObjectName"] = "Old title";
    image->writeMetadata();
  }
  ASSERT_EQ(writeMetadataInsideImageFile(jpegPath.string(), {{"Title", "Mãe & <filha>"},
                                                             {"Description", "A new caption"},
                                                             {"Copyright", "© 2027 Ana"},
                                                             {"ContactCreator", "Ana Sá"},
                                                             {"Keywords", "Travel|Lisboa,Sea"}}),
            MetadataWriteOutcome::written);

  auto image = Exiv2::ImageFactory::open(jpegPath.string());
  image->readMetadata();
  // A pointer, not a reference, because the file is opened again below. The two lambdas capture
  // this variable by reference, so pointing it at the new data is enough for them to read the new
  // state.
  const Exiv2::XmpData* xmp = &image->xmpData();
  // Returns a marker text when the property is absent or of another type, so a failure shows which
  // it was instead of reading through a null pointer.
  const auto langAlt = [&](const char* key, const char* language) {
    const auto found = xmp->findKey(Exiv2::XmpKey(key));
    if (found == xmp->end()) return std::string("(absent)");
    const auto* value = dynamic_cast<const Exiv2::LangAltValue*>(&found->value());
    return value ? value->toString(language) : std::string("(not a lang-alt)");
  };
  EXPECT_EQ(langAlt("Xmp.dc.title", "x-default"), "Mãe & <filha>");
  EXPECT_EQ(langAlt("Xmp.dc.title", "pt-PT"), "Título antigo");
  EXPECT_EQ(langAlt("Xmp.dc.description", "x-default"), "A new caption");
  EXPECT_EQ(langAlt("Xmp.dc.rights", "x-default"), "© 2027 Ana");
  const auto items = [&](const char* key) {
    std::vector<std::string> texts;
    const auto found = xmp->findKey(Exiv2::XmpKey(key));
    if (found != xmp->end())
      for (long i = 0; i < found->value().count(); ++i) texts.push_back(found->value().toString(i));
    return texts;
  };
  EXPECT_EQ(items("Xmp.dc.creator"), std::vector<std::string>{"Ana Sá"});
  // The flat list gets just the last part of "Travel|Lisboa", while the hierarchical list keeps
  // the whole path. The old and stale keywords are gone: a list is replaced, not added to.
  EXPECT_EQ(items("Xmp.dc.subject"), (std::vector<std::string>{"Lisboa", "Sea"}));
  EXPECT_EQ(items("Xmp.lr.hierarchicalSubject"), (std::vector<std::string>{"Travel|Lisboa", "Sea"}));
  EXPECT_EQ(image->iptcData()["Iptc.Application2.ObjectName"].toString(), "Mãe & <filha>");
  // A text XML cannot hold as it is (a control character, U+FFFE, bytes that are no UTF-8) is
  // written as it can, in both places: a packet the XMP writer refuses would keep the old texts.
  const std::string garbled = std::string("a\x01") + "b\xEF\xBF\xBE" + "c d\xE9" + "f";
  // Traced through: \x01 and U+FFFE are dropped, and the lone byte \xE9, which starts no valid
  // UTF-8 sequence before f, becomes U+FFFD. What remains is "abc d", the replacement character
  // and "f". The keyword loses its \x02 and is plain "Sea".
  ASSERT_EQ(writeMetadataInsideImageFile(jpegPath.string(), {{"Title", garbled}, {"Keywords", "Sea\x02"}}),
            MetadataWriteOutcome::written);
  // The earlier object still holds what it read before this write, so the file has to be opened
  // again.
  image = Exiv2::ImageFactory::open(jpegPath.string());
  image->readMetadata();
  xmp = &image->xmpData();
  // The literal is split before f because a hex escape takes in every hex digit that follows, and
  // f is one.
  EXPECT_EQ(langAlt("Xmp.dc.title", "x-default"),
            "abc d\xEF\xBF\xBD"
            "f");
  EXPECT_EQ(items("Xmp.dc.subject"), std::vector<std::string>{"Sea"});
  EXPECT_EQ(image->iptcData()["Iptc.Application2.ObjectName"].toString(),
            "abc d\xEF\xBF\xBD"
            "f");
}

// Other programs read an IPTC record that declares no character set as Latin-1: the texts written
// there are UTF-8, so the record says so, and the texts it held in Latin-1 are kept as UTF-8.
TEST_F(MetadataWriteBackTest, TheIptcRecordDeclaresTheUtf8ItIsWrittenIn) {
  {
    auto image = Exiv2::ImageFactory::open(jpegPath.string());
    image->readMetadata();
    // A single byte \xE9 is é in Latin-1 but not valid UTF-8 on its own, and the record declares
    // no character set.
    image->iptcData()["Iptc.Application2.City"] = "Nazar\xE9";
    image->writeMetadata();
  }
  // The update names the creator alone. The city must be converted all the same, since the
  // declared character set applies to the whole record.
  ASSERT_EQ(writeMetadataInsideImageFile(jpegPath.string(), {{"ContactCreator", "Ana Sá"}}),
            MetadataWriteOutcome::written);
  auto image = Exiv2::ImageFactory::open(jpegPath.string());
  image->readMetadata();
  auto& iptc = image->iptcData();
  // ESC % G is the ISO 2022 sequence that announces UTF-8.
  EXPECT_EQ(iptc["Iptc.Envelope.CharacterSet"].toString(), "\x1B%G");
  EXPECT_EQ(iptc["Iptc.Application2.Byline"].toString(), "Ana Sá");
  EXPECT_EQ(iptc["Iptc.Application2.City"].toString(), "Nazaré");
  // Placed after the Exiv2 checks, so those run even on a machine without exiftool.
  if (test::runProgram({"exiftool", "-ver"}).first != 0) GTEST_SKIP() << "exiftool is not installed";
  // With -b the value is printed bare, without a label or line end, so the output can be compared
  // exactly.
  const auto [status, out] = test::runProgram({"exiftool", "-b", "-IPTC:By-line", jpegPath.string()});
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, "Ana Sá");
}

// A sidecar's title or caption in several languages: the new text is the default one, marked as
// such, and the other languages stay.
TEST_F(MetadataWriteBackTest, ASidecarsTextInOtherLanguagesStays) {
  // The default text stands second on purpose: a writer that simply replaced the first entry would
  // overwrite the Portuguese one.
  std::ofstream(photos / "IMG_1.xmp")
      << "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0-c000\"><rdf:RDF "
         "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title><rdf:Alt>"
         "<rdf:li xml:lang=\"pt-PT\">Porto antigo</rdf:li><rdf:li xml:lang=\"x-default\">Old Porto</rdf:li>"
         "</rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta>";
  const auto raw = (photos / "IMG_1.CR2").string();
  ASSERT_EQ(fastWriteMasterVersionMetadataInsideExistingXMP(raw, "Title", "Porto at dusk"),
            MetadataWriteOutcome::written);
  // The sidecar has no description yet, so this call has to create the language list, not just
  // change an entry in it. It also must leave the title from the call before in place.
  ASSERT_EQ(fastWriteMasterVersionMetadataInsideExistingXMP(raw, "Description", "From the bridge"),
            MetadataWriteOutcome::written);
  const auto xmp = XMPFile::fromFile((photos / "IMG_1.xmp").string());
  ASSERT_TRUE(xmp);
  const std::vector<std::string> title = {"dc:title", "rdf:Alt", "rdf:li"};
  // The single value is the default language's text, not the first in the list; the full list on
  // the next line keeps the order of the file.
  EXPECT_EQ(xmp->valueAtPath(title), "Porto at dusk");
  EXPECT_EQ(xmp->valuesAtPath(title), (std::vector<std::string>{"Porto antigo", "Porto at dusk"}));
  EXPECT_EQ(xmp->otherLanguages("dc:title"), std::vector<std::string>{"pt-PT"});
  const std::string text = tests::readText(photos / "IMG_1.xmp");
  EXPECT_NE(text.find("<rdf:li xml:lang=\"x-default\">From the bridge</rdf:li>"), std::string::npos) << text;
}

// A pipe where the sidecar would be is never opened (it would wait for a writer for ever) nor
// replaced: the write says the sidecar cannot be read.
TEST_F(MetadataWriteBackTest, APipeNamedAsTheSidecarIsNeitherReadNorReplaced) {
  const auto pipe = photos / "IMG_1.xmp";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_EQ(reader->writeMetadataOutcome(*version("M1"), {{"Title", "Trip"}}), MetadataWriteOutcome::sidecarUnreadable);
  // The fast route looks for the sidecar by itself, so it is tried as well as the reader's route.
  // If either one opened the pipe for reading, the test would hang rather than fail.
  EXPECT_EQ(fastWriteMasterVersionMetadataInsideExistingXMP((photos / "IMG_1.CR2").string(), "Title", "Trip"),
            MetadataWriteOutcome::sidecarUnreadable);
  // Still a pipe, so no regular file was moved over it.
  EXPECT_TRUE(fs::is_fifo(pipe));
}

}  // namespace
}  // namespace tremoline::kit
