// Sidecar layouts as the applications write them beside their photos: the names Lightroom,
// Bridge, darktable and digiKam give their XMP files, their letter case, a RAW+JPEG pair sharing
// one, and sidecar contents as those tools spell them.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <exiv2/exiv2.hpp>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/imaging/exiv2_setup.h"
#include "kit/finder/finder_definitions.h"
#include "kit/folders/finder_catalog_helper.h"
#include "kit/metadata/meta_utilities.h"
#include "kit/model/catalog_labels.h"
#include "support/image_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/scoped_time_zone.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// An XMP sidecar as Lightroom writes it, with the given rdf:Description attributes and body.
std::string lightroomXMP(const std::string& attributes, const std::string& body = {}) {
  return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0-c000 1.000000, 0000/00/00-00:00:00\">\n"
         " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
         "  <rdf:Description rdf:about=\"\"\n"
         "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
         "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
         "    xmlns:lr=\"http://ns.adobe.com/lightroom/1.0/\"\n"
         "    xmlns:exif=\"http://ns.adobe.com/exif/1.0/\"\n"
         "    xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\"\n"
         "   " +
         attributes + ">\n" + body +
         "  </rdf:Description>\n"
         " </rdf:RDF>\n"
         "</x:xmpmeta>\n";
}

std::string keywordsBody(const std::vector<std::string>& keywords) {
  std::string body = "   <dc:subject>\n    <rdf:Bag>\n";
  for (const auto& keyword : keywords) body += "     <rdf:li>" + keyword + "</rdf:li>\n";
  return body + "    </rdf:Bag>\n   </dc:subject>\n";
}

std::shared_ptr<FinderCatalogHelper> readTree(const fs::path& root) {
  auto reader = FinderCatalogHelper::make(root.string(), {});
  EXPECT_TRUE(reader);
  reader->load(CatalogLoadingHint::standard);
  reader->masters(nullptr);
  return reader;
}

std::vector<VersionDefinitionPtr> versionsOfFile(FinderCatalogHelper& reader, const std::string& fileName) {
  for (const auto& master : reader.masters(nullptr)) {
    if (master->fileName() != fileName) continue;
    if (auto versions = reader.versions(*master)) return *versions;
  }
  ADD_FAILURE() << "no master " << fileName;
  return {};
}

std::vector<std::string> keywordsOf(const VersionDefinitionPtr& version) {
  const auto* metadata = dynamic_cast<const FinderFileMetadata*>(version->metadata().get());
  return metadata && metadata->keywords ? *metadata->keywords : std::vector<std::string>{};
}

// The date as the local clock of the process's zone shows it, to the millisecond.
std::string shownWallClock(Date date) {
  // Floored, so a date before 1970 keeps its second and a fraction that counts up from it.
  const auto milliseconds = std::chrono::floor<std::chrono::milliseconds>(date.time_since_epoch()).count();
  const auto wholeSeconds = std::chrono::floor<std::chrono::seconds>(date.time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(wholeSeconds);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(milliseconds - wholeSeconds * 1000));
  return text;
}

// Each name the applications give an image's XMP sidecar is read as that image's.
TEST(SideCarLayouts, EveryNamingOfAnXMPSidecarIsRead) {
  const std::vector<std::pair<std::string, std::string>> layouts = {
      {"IMG_0001.JPG", "IMG_0001.xmp"},      // Lightroom, Bridge: the extension replaced
      {"IMG_0001.JPG", "IMG_0001.JPG.xmp"},  // darktable, digiKam: the extension kept
      {"IMG_0001.JPG", "IMG_0001.XMP"},      // upper case, as Windows tools write it
      {"IMG_0001.JPG", "IMG_0001.JPG.XMP"},  // both
      {"IMG_0001.jpg", "IMG_0001.JPG.xmp"},  // the extension's case differs
      // The name's case differs: Windows and macOS match it whatever its case, and the tree was
      // made there.
      {"IMG_0001.JPG", "img_0001.xmp"},
      {"img_0001.jpg", "IMG_0001.XMP"},
      {"IMG_0001.JPG", "img_0001.jpg.xmp"},
      {"DSC_0001.NEF", "Dsc_0001.Xmp"},
      // macOS takes a decomposed name for its composed form (and the other way round) as it takes
      // another case, accented letters' included, as Windows does.
      {"Caf\xC3\xA9.JPG", "Cafe\xCC\x81.xmp"},
      {"Cafe\xCC\x81.JPG", "Caf\xC3\xA9.xmp"},
      {"Caf\xC3\xA9.JPG", "Cafe\xCC\x81.JPG.xmp"},
      {"\xC3\x89T\xC3\x89.JPG", "\xC3\xA9t\xC3\xA9.xmp"},  // "ÉTÉ.JPG" with "été.xmp"
  };
  for (const auto& [image, sidecar] : layouts) {
    SCOPED_TRACE(image + " with " + sidecar);
    tests::TemporaryFolder folder;
    testing::writeBytes(folder.path() / image, testing::datedJpeg("2023:04:05 10:00:00", std::nullopt));
    testing::writeText(folder.path() / sidecar, lightroomXMP("xmp:Rating=\"4\"", keywordsBody({"Harbour"})));
    auto reader = readTree(folder.path());
    const auto versions = versionsOfFile(*reader, image);
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions[0]->metadata()->starRating(), 4);
    EXPECT_EQ(keywordsOf(versions[0]), std::vector<std::string>{"Harbour"});
    EXPECT_TRUE(reader->readingLosses().empty());
  }
}

// On a disk that tells the case apart, images whose names differ only in case each keep the sidecar
// of their exact name; one of another case goes to no image that has a sidecar of its own, and a
// RAW+JPEG pair shares it.
TEST(SideCarLayouts, ASidecarOfAnotherCaseGoesToNoImageOfItsExactName) {
  tests::TemporaryFolder folder;
  const auto jpeg = testing::datedJpeg("2023:04:05 10:00:00", std::nullopt);
  const auto rated = [&](const std::string& name, const std::string& rating) {
    testing::writeText(folder.path() / name, lightroomXMP("xmp:Rating=\"" + rating + "\""));
  };
  for (const auto* name : {"IMG_0001.JPG", "img_0001.jpg", "IMG_0002.JPG", "img_0002.jpg", "IMG_0003.JPG"}) {
    testing::writeBytes(folder.path() / name, jpeg);
  }
  testing::writeBytes(folder.path() / "IMG_0003.CR2", jpeg);
  rated("IMG_0001.xmp", "4");
  rated("img_0001.xmp", "2");
  rated("img_0002.xmp", "3");
  rated("img_0003.XMP", "5");
  auto reader = readTree(folder.path());
  const std::map<std::string, std::optional<int>> expected = {
      {"IMG_0001.JPG", 4}, {"img_0001.jpg", 2}, {"IMG_0002.JPG", std::nullopt},
      {"img_0002.jpg", 3}, {"IMG_0003.JPG", 5}, {"IMG_0003.CR2", 5},
  };
  for (const auto& [name, rating] : expected) {
    SCOPED_TRACE(name);
    const auto versions = versionsOfFile(*reader, name);
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions[0]->metadata()->starRating(), rating);
  }
}

// A RAW+JPEG pair shares the sidecar named after their stem.
TEST(SideCarLayouts, ARawAndJpegPairShareTheStemsSidecar) {
  tests::TemporaryFolder folder;
  testing::writeBytes(folder.path() / "IMG_0001.CR2", testing::datedJpeg("2023:04:05 10:00:00", std::nullopt));
  testing::writeBytes(folder.path() / "IMG_0001.JPG", testing::datedJpeg("2023:04:05 10:00:00", std::nullopt));
  testing::writeText(folder.path() / "IMG_0001.xmp", lightroomXMP("xmp:Rating=\"3\" xmp:Label=\"Red\""));
  auto reader = readTree(folder.path());
  for (const auto* name : {"IMG_0001.CR2", "IMG_0001.JPG"}) {
    SCOPED_TRACE(name);
    const auto versions = versionsOfFile(*reader, name);
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions[0]->metadata()->starRating(), 3);
    EXPECT_EQ(versions[0]->colorTag(), PhotoColorTag::red);
  }
}

// Lightroom's "IMG.xmp" and darktable's "IMG.JPG.xmp" beside one image: the full name's stands
// for the image, and the other is named as not read rather than dropped unsaid. darktable's
// duplicates ("IMG_0001_01.JPG.xmp") are named too.
TEST(SideCarLayouts, SidecarsWrittenForAnImageThatItDoesNotTakeAreNamed) {
  tests::TemporaryFolder folder;
  const auto jpeg = testing::datedJpeg("2023:04:05 10:00:00", std::nullopt);
  testing::writeBytes(folder.path() / "IMG_0001.JPG", jpeg);
  testing::writeText(folder.path() / "IMG_0001.xmp", lightroomXMP("xmp:Rating=\"2\"", keywordsBody({"Lightroom"})));
  testing::writeText(folder.path() / "IMG_0001.JPG.xmp", lightroomXMP("xmp:Rating=\"5\"", keywordsBody({"darktable"})));
  testing::writeBytes(folder.path() / "IMG_0002.CR2", jpeg);
  testing::writeText(folder.path() / "IMG_0002.CR2.xmp", lightroomXMP("xmp:Rating=\"1\""));
  testing::writeText(folder.path() / "IMG_0002_01.CR2.xmp", lightroomXMP("xmp:Rating=\"4\""));
  testing::writeText(folder.path() / "IMG_0002_02.cr2.xmp", lightroomXMP("xmp:Rating=\"5\""));
  // Left alone: a sidecar of a photo that is gone, and one of a name that only looks numbered.
  testing::writeText(folder.path() / "IMG_0003.xmp", lightroomXMP("xmp:Rating=\"3\""));
  testing::writeText(folder.path() / "IMG_0002_x.CR2.xmp", lightroomXMP("xmp:Rating=\"3\""));
  auto reader = readTree(folder.path());

  const auto first = versionsOfFile(*reader, "IMG_0001.JPG");
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0]->metadata()->starRating(), 5);
  EXPECT_EQ(keywordsOf(first[0]), std::vector<std::string>{"darktable"});
  EXPECT_EQ(versionsOfFile(*reader, "IMG_0002.CR2").size(), 1u);

  std::map<std::string, std::string> losses;
  for (const auto& loss : reader->readingLosses()) {
    EXPECT_EQ(loss.kind, HasReadingLosses::Loss::Kind::leftOut);
    EXPECT_EQ(loss.object, CatalogObjectProxy::Case::version);
    losses[loss.message] = loss.objectId;
  }
  const std::map<std::string, std::string> expected = {
      {"The sidecar IMG_0001.xmp is not read: the one named after the whole file name is", "IMG_0001.JPG"},
      {"The sidecar IMG_0002_01.CR2.xmp, a duplicate of this image, is not read", "IMG_0002.CR2"},
      {"The sidecar IMG_0002_02.cr2.xmp, a duplicate of this image, is not read", "IMG_0002.CR2"},
  };
  EXPECT_EQ(losses, expected);
}

// No link is followed (it could lead out of the tree or round in a loop), but one to a photo, a
// video or a folder is named: what it leads to is not read.
TEST(FolderTreeLinks, ALinkToAPhotoOrAFolderIsNamedNotFollowed) {
  tests::TemporaryFolder folder;
  const auto jpeg = testing::datedJpeg("2023:04:05 10:00:00", std::nullopt);
  const fs::path tree = folder.path() / "Tree";
  const fs::path elsewhere = folder.path() / "Elsewhere";
  testing::writeBytes(tree / "IMG_0001.JPG", jpeg);
  testing::writeBytes(elsewhere / "IMG_0002.JPG", jpeg);
  testing::writeBytes(elsewhere / "Trip" / "IMG_0003.JPG", jpeg);
  testing::writeText(elsewhere / "notes.txt", "x");
  fs::create_symlink(elsewhere / "IMG_0002.JPG", tree / "IMG_0002.JPG");
  fs::create_directory_symlink(elsewhere / "Trip", tree / "Trip");
  fs::create_symlink(elsewhere / "notes.txt", tree / "notes.txt");
  auto reader = readTree(tree);

  const auto masters = reader->masters(nullptr);
  ASSERT_EQ(masters.size(), 1u);
  EXPECT_EQ(masters.front()->fileName(), "IMG_0001.JPG");
  std::map<std::string, CatalogObjectProxy::Case> named;
  for (const auto& loss : reader->readingLosses()) {
    EXPECT_EQ(loss.kind, HasReadingLosses::Loss::Kind::leftOut);
    EXPECT_NE(loss.message.find("not followed"), std::string::npos) << loss.message;
    named[loss.objectId] = loss.object;
  }
  const std::map<std::string, CatalogObjectProxy::Case> expected = {
      {"IMG_0002.JPG", CatalogObjectProxy::Case::master}, {"Trip", CatalogObjectProxy::Case::folder}};
  EXPECT_EQ(named, expected);
}

// A folder the walk cannot list, or one deeper than it goes, is named: the photos in it are not read.
TEST(FolderTreeReading, AFolderTooDeepToWalkIsNamed) {
  tests::TemporaryFolder folder;
  fs::path deep = folder.path() / "Tree";
  testing::writeBytes(deep / "IMG_0001.JPG", testing::datedJpeg("2023:04:05 10:00:00", std::nullopt));
  for (int level = 0; level < 258; ++level) deep /= "d";
  testing::writeBytes(deep / "IMG_0002.JPG", testing::datedJpeg("2023:04:05 10:00:00", std::nullopt));
  auto reader = readTree(folder.path() / "Tree");
  ASSERT_EQ(reader->masters(nullptr).size(), 1u);
  const auto losses = reader->readingLosses();
  ASSERT_EQ(losses.size(), 1u);
  EXPECT_EQ(losses[0].object, CatalogObjectProxy::Case::folder);
  EXPECT_NE(losses[0].message.find("deeper than 256 folders"), std::string::npos) << losses[0].message;
}

TEST(FolderTreeReading, AnUnreadableFolderIsNamed) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  tests::TemporaryFolder folder;
  const fs::path tree = folder.path() / "Tree";
  testing::writeBytes(tree / "IMG_0001.JPG", testing::datedJpeg("2023:04:05 10:00:00", std::nullopt));
  testing::writeBytes(tree / "Locked" / "IMG_0002.JPG", testing::datedJpeg("2023:04:05 10:00:00", std::nullopt));
  ::chmod((tree / "Locked").c_str(), 0);
  struct Unlock {
    fs::path path;
    ~Unlock() { ::chmod(path.c_str(), 0755); }
  } unlock{tree / "Locked"};
  auto reader = readTree(tree);
  ASSERT_EQ(reader->masters(nullptr).size(), 1u);
  const auto losses = reader->readingLosses();
  ASSERT_EQ(losses.size(), 1u);
  EXPECT_EQ(losses[0].object, CatalogObjectProxy::Case::folder);
  EXPECT_EQ(losses[0].objectId, "Locked");
  EXPECT_NE(losses[0].message.find("could not be read"), std::string::npos) << losses[0].message;
}

struct ContentCase {
  const char* name;
  std::string xmp;
  std::optional<int> rating;
  PhotoStatusFlag flag = PhotoStatusFlag::none;
  std::optional<std::string> title;
  std::vector<std::string> keywords;
};

TEST(SideCarLayouts, SidecarContentsAsTheToolsWriteThem) {
  const std::string exiftoolHeader =
      "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
      "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Image::ExifTool 12.57'>\n"
      "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n";
  const std::vector<ContentCase> cases = {
      {"hierarchical keywords",
       lightroomXMP("", keywordsBody({"Porto"}) +
                            "   <lr:hierarchicalSubject><rdf:Bag><rdf:li>Places|Portugal|Porto</rdf:li>"
                            "</rdf:Bag></lr:hierarchicalSubject>\n"),
       std::nullopt,
       PhotoStatusFlag::none,
       std::nullopt,
       {"Places|Portugal|Porto"}},
      {"plain keywords only",
       lightroomXMP("", keywordsBody({"Boats", "Sea"})),
       std::nullopt,
       PhotoStatusFlag::none,
       std::nullopt,
       {"Boats", "Sea"}},
      // Both lists are bags, but some tools write them as sequences: their items are the same.
      {"keywords in sequences",
       lightroomXMP("",
                    "   <dc:subject><rdf:Seq><rdf:li>Porto</rdf:li><rdf:li>Tram</rdf:li></rdf:Seq></dc:subject>\n"
                    "   <lr:hierarchicalSubject><rdf:Seq><rdf:li>Places|Portugal|Porto</rdf:li>"
                    "</rdf:Seq></lr:hierarchicalSubject>\n"),
       std::nullopt,
       PhotoStatusFlag::none,
       std::nullopt,
       {"Places|Portugal|Porto", "Tram"}},
      {"rejected", lightroomXMP("xmp:Rating=\"-1\""), std::nullopt, PhotoStatusFlag::rejected, std::nullopt, {}},
      {"rating zero", lightroomXMP("xmp:Rating=\"0\""), 0, PhotoStatusFlag::none, std::nullopt, {}},
      // XMP types the rating as a real number.
      {"rating as a real", lightroomXMP("xmp:Rating=\"4.0\""), 4, PhotoStatusFlag::none, std::nullopt, {}},
      {"rejected as a real",
       lightroomXMP("xmp:Rating=\"-1.0\""),
       std::nullopt,
       PhotoStatusFlag::rejected,
       std::nullopt,
       {}},
      {"rating as element",
       lightroomXMP("", "   <xmp:Rating>3</xmp:Rating>\n"),
       3,
       PhotoStatusFlag::none,
       std::nullopt,
       {}},
      {"x-default title among others",
       lightroomXMP("",
                    "   <dc:title><rdf:Alt><rdf:li xml:lang=\"de\">Hafen</rdf:li>"
                    "<rdf:li xml:lang=\"x-default\">Harbour</rdf:li></rdf:Alt></dc:title>\n"),
       std::nullopt,
       PhotoStatusFlag::none,
       "Harbour",
       {}},
      {"title in one language",
       lightroomXMP("", "   <dc:title><rdf:Alt><rdf:li xml:lang=\"fr-FR\">Le port</rdf:li></rdf:Alt></dc:title>\n"),
       std::nullopt,
       PhotoStatusFlag::none,
       "Le port",
       {}},
      {"exiftool, attributes",
       exiftoolHeader + "<rdf:Description rdf:about='' xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmp:Rating='2'/>\n"
                        "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>\n"
                        " <dc:title><rdf:Alt><rdf:li xml:lang='x-default'>Tram</rdf:li></rdf:Alt></dc:title>\n"
                        "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>",
       2,
       PhotoStatusFlag::none,
       "Tram",
       {}},
      {"exiftool, elements",
       exiftoolHeader +
           "<rdf:Description rdf:about='' xmlns:xmp='http://ns.adobe.com/xap/1.0/'>\n"
           " <xmp:Rating>5</xmp:Rating>\n</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>",
       5,
       PhotoStatusFlag::none,
       std::nullopt,
       {}},
      {"byte order mark",
       "\xEF\xBB\xBF" + lightroomXMP("xmp:Rating=\"4\""),
       4,
       PhotoStatusFlag::none,
       std::nullopt,
       {}},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.name);
    tests::TemporaryFolder folder;
    testing::writeBytes(folder.path() / "IMG_0002.jpg", testing::datedJpeg("2023:04:05 10:00:00", std::nullopt));
    testing::writeText(folder.path() / "IMG_0002.xmp", item.xmp);
    auto reader = readTree(folder.path());
    const auto versions = versionsOfFile(*reader, "IMG_0002.jpg");
    ASSERT_EQ(versions.size(), 1u);
    const auto& version = versions[0];
    EXPECT_EQ(version->metadata()->starRating(), item.rating);
    EXPECT_EQ(version->flagStatus(), item.flag);
    EXPECT_EQ(version->metadata()->title(), item.title);
    EXPECT_EQ(keywordsOf(version), item.keywords);
  }
}

// A sidecar's original date keeps its wall clock (the local time it shows as, the kit's floating
// dates), with its offset where it records one.
TEST(SideCarLayouts, ASidecarsOriginalDateWithAndWithoutOffset) {
  struct Case {
    const char* attribute;
    std::string wallClock;
    std::optional<int> offset;
  };
  const std::vector<Case> cases = {
      {"exif:DateTimeOriginal=\"2021-07-01T18:30:00+02:00\"", "2021-07-01 18:30:00.000", 7200},
      {"exif:DateTimeOriginal=\"2021-07-01T18:30:00\"", "2021-07-01 18:30:00.000", std::nullopt},
      {"exif:DateTimeOriginal=\"2021-07-01T18:30:00.250Z\"", "2021-07-01 18:30:00.250", 0},
      {"exif:DateTimeOriginal=\"2021-07-01T18:30:00-05:00\" photoshop:DateCreated=\"2021-07-01\"",
       "2021-07-01 18:30:00.000", -18000},
  };
  tests::ScopedTimeZone zone("Asia/Tokyo");
  for (const auto& item : cases) {
    SCOPED_TRACE(item.attribute);
    tests::TemporaryFolder folder;
    testing::writeBytes(folder.path() / "IMG_0004.jpg", testing::datedJpeg("2023:04:05 10:00:00", std::nullopt));
    testing::writeText(folder.path() / "IMG_0004.xmp", lightroomXMP(item.attribute));
    auto reader = readTree(folder.path());
    const auto versions = versionsOfFile(*reader, "IMG_0004.jpg");
    ASSERT_EQ(versions.size(), 1u);
    ASSERT_TRUE(versions[0]->captureDate());
    EXPECT_EQ(shownWallClock(*versions[0]->captureDate()), item.wallClock);
    EXPECT_EQ(versions[0]->captureDateOffset(), item.offset);
  }
}

// exiftool copies the original date into a sidecar without the offset the file's EXIF gives it: the
// same wall clock keeps the file's offset; a time changed in the sidecar, or one with its own offset,
// does not take it. The packet the writers make of the version (Lightroom's sidecars) says the same.
TEST(SideCarLayouts, ASidecarsOriginalDateKeepsTheOffsetOfTheFilesSameWallClock) {
  struct Case {
    const char* attribute;
    std::string wallClock;
    std::optional<int> offset;
    const char* written;
  };
  const std::vector<Case> cases = {
      {"exif:DateTimeOriginal=\"2019-08-10T18:00:00\"", "2019-08-10 18:00:00.000", 19800,
       "exif:DateTimeOriginal=\"2019-08-10T18:00:00+05:30\""},
      {"exif:DateTimeOriginal=\"2019-08-10T19:00:00\"", "2019-08-10 19:00:00.000", std::nullopt,
       "exif:DateTimeOriginal=\"2019-08-10T19:00:00\""},
      {"exif:DateTimeOriginal=\"2019-08-10T18:00:00.25-03:00\"", "2019-08-10 18:00:00.250", -10800,
       "exif:DateTimeOriginal=\"2019-08-10T18:00:00.25-03:00\""},
  };
  testing::CameraExif camera;
  camera.dateTimeOriginal = "2019:08:10 18:00:00";
  camera.offsetTimeOriginal = "+05:30";
  for (const char* zone : {"America/Chicago", "Asia/Tokyo"}) {
    tests::ScopedTimeZone scope(zone);
    for (const auto& item : cases) {
      SCOPED_TRACE(std::string(item.attribute) + " in " + zone);
      tests::TemporaryFolder folder;
      testing::writeBytes(folder.path() / "DSC_0042.jpg", testing::cameraJpeg(camera));
      testing::writeText(folder.path() / "DSC_0042.xmp", lightroomXMP(item.attribute));
      auto reader = readTree(folder.path());
      const auto versions = versionsOfFile(*reader, "DSC_0042.jpg");
      ASSERT_EQ(versions.size(), 1u);
      ASSERT_TRUE(versions[0]->captureDate());
      EXPECT_EQ(shownWallClock(*versions[0]->captureDate()), item.wallClock);
      EXPECT_EQ(versions[0]->captureDateOffset(), item.offset);
      const auto container = MetaUtilities::makeMetaContainer(*versions[0], false, std::nullopt, std::nullopt);
      ASSERT_TRUE(container);
      EXPECT_NE(container->buildXMPString(false).find(item.written), std::string::npos);
    }
  }
}

// A phone's burst records its shots' fractions of a second in the file; a sidecar that copied the
// time without them shows the same second, and the shots keep their fractions and order. A sidecar's
// own fraction, or another time, is the sidecar's.
TEST(SideCarLayouts, ASidecarsOriginalDateKeepsTheFractionOfTheFilesSameSecond) {
  struct Case {
    const char* attribute;
    std::string wallClock;
  };
  const std::vector<Case> cases = {
      {"exif:DateTimeOriginal=\"2019-08-10T18:00:00\"", "2019-08-10 18:00:00.340"},
      {"exif:DateTimeOriginal=\"2019-08-10T18:00:00.5\"", "2019-08-10 18:00:00.500"},
      {"exif:DateTimeOriginal=\"2019-08-10T18:00:01\"", "2019-08-10 18:00:01.000"},
  };
  testing::CameraExif camera;
  camera.dateTimeOriginal = "2019:08:10 18:00:00";
  camera.subSecTimeOriginal = "34";
  tests::ScopedTimeZone scope("Europe/Berlin");
  for (const auto& item : cases) {
    SCOPED_TRACE(item.attribute);
    tests::TemporaryFolder folder;
    testing::writeBytes(folder.path() / "IMG_0042.jpg", testing::cameraJpeg(camera));
    testing::writeText(folder.path() / "IMG_0042.xmp", lightroomXMP(item.attribute));
    auto reader = readTree(folder.path());
    const auto versions = versionsOfFile(*reader, "IMG_0042.jpg");
    ASSERT_EQ(versions.size(), 1u);
    ASSERT_TRUE(versions[0]->captureDate());
    EXPECT_EQ(shownWallClock(*versions[0]->captureDate()), item.wallClock);
  }
}

// Bridge and Photo Mechanic record a scan's date as its IPTC date created alone: with no original
// date in the sidecar or the file, that is the photo's date, as XMP's rules for the date taken say.
TEST(SideCarLayouts, TheDateCreatedIsTheDateWhenNothingElseRecordsOne) {
  struct Case {
    const char* attributes;
    std::optional<std::string> wallClock;
    std::optional<int> offset;
  };
  const std::vector<Case> cases = {
      {"photoshop:DateCreated=\"2021-07-01T18:30:00+02:00\"", "2021-07-01 18:30:00.000", 7200},
      {"photoshop:DateCreated=\"1987-05-04T09:15:00\"", "1987-05-04 09:15:00.000", std::nullopt},
      {"photoshop:DateCreated=\"1987-05-04T09:15:00.5-05:00\"", "1987-05-04 09:15:00.500", -18000},
      // The original date stands before it.
      {"exif:DateTimeOriginal=\"2020-02-03T04:05:06\" photoshop:DateCreated=\"2021-07-01T18:30:00\"",
       "2020-02-03 04:05:06.000", std::nullopt},
      {"photoshop:DateCreated=\"sometime\"", std::nullopt, std::nullopt},
  };
  // In the process's own zone.
  const auto dateOf = [](const std::optional<std::string>& fileDate, const std::optional<std::string>& attributes) {
    tests::TemporaryFolder folder;
    testing::writeBytes(folder.path() / "scan.jpg", testing::datedJpeg(fileDate, std::nullopt));
    if (attributes) testing::writeText(folder.path() / "scan.xmp", lightroomXMP(*attributes));
    auto reader = readTree(folder.path());
    const auto versions = versionsOfFile(*reader, "scan.jpg");
    if (versions.size() != 1) ADD_FAILURE() << versions.size() << " versions";
    // The master, which the writers' folder layouts date, has the version's date.
    if (!versions.empty()) {
      const auto master = reader->master(versions[0]->masterUuid());
      EXPECT_TRUE(master && master->captureDate() == versions[0]->captureDate());
    }
    return versions.empty() ? std::pair<std::optional<Date>, std::optional<int>>{}
                            : std::pair{versions[0]->captureDate(), versions[0]->captureDateOffset()};
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.attributes);
    const auto [date, offset] = dateOf(std::nullopt, item.attributes);
    EXPECT_EQ(date ? std::optional(shownWallClock(*date)) : std::nullopt, item.wallClock);
    if (date) {
      EXPECT_EQ(offset, item.offset);
    }
  }
  // The file's own date stands: the date created is a text a person gave, often the day alone.
  EXPECT_EQ(dateOf("2023:04:05 10:00:00", "photoshop:DateCreated=\"2021-07-01\""),
            dateOf("2023:04:05 10:00:00", std::nullopt));
}

// A scan dated by its year or month alone ("1987", "1987-06", as XMP allows) has no day to date the
// photo with: it stays undated, and the report names the photo and the text rather than losing it
// without a word. A date the file or another field does record stands, with nothing to report.
TEST(SideCarLayouts, DatesNamingNoDayAreReported) {
  struct Case {
    const char* name;
    std::optional<std::string> exifDate;
    std::optional<std::string> sidecar;
    std::map<std::string, std::string> fileXMP;
    std::optional<std::string> wallClock;
    std::optional<std::string> reported;
  };
  const std::vector<Case> cases = {
      {"sidecar year", std::nullopt, "photoshop:DateCreated=\"1987\"", {}, std::nullopt, "1987"},
      {"sidecar month", std::nullopt, "photoshop:DateCreated=\"1987-06\"", {}, std::nullopt, "1987-06"},
      {"file month", std::nullopt, std::nullopt, {{"Xmp.photoshop.DateCreated", "1965-02"}}, std::nullopt, "1965-02"},
      // A year-only original date does not hide the full date created beside it.
      {"file year before a full date",
       std::nullopt,
       std::nullopt,
       {{"Xmp.exif.DateTimeOriginal", "1965"}, {"Xmp.photoshop.DateCreated", "1965-02-03T04:05:06"}},
       "1965-02-03 04:05:06.000",
       std::nullopt},
      {"file date stands",
       "2023:04:05 10:00:00",
       "photoshop:DateCreated=\"1987\"",
       {},
       "2023-04-05 10:00:00.000",
       std::nullopt},
      {"sidecar date stands",
       std::nullopt,
       "photoshop:DateCreated=\"1987-05-04T09:15:00\"",
       {{"Xmp.photoshop.DateCreated", "1965-02"}},
       "1987-05-04 09:15:00.000",
       std::nullopt},
      {"sidecar day",
       std::nullopt,
       "photoshop:DateCreated=\"1987-05-04\"",
       {},
       "1987-05-04 00:00:00.000",
       std::nullopt},
      {"sidecar year before a full date",
       std::nullopt,
       "exif:DateTimeOriginal=\"1987\" photoshop:DateCreated=\"1987-05-04T09:15:00\"",
       {},
       "1987-05-04 09:15:00.000",
       std::nullopt},
  };
  tests::ScopedTimeZone zone("Europe/Berlin");
  core::ensureExiv2();
  for (const auto& item : cases) {
    SCOPED_TRACE(item.name);
    tests::TemporaryFolder folder;
    const fs::path path = folder.path() / "scan.jpg";
    testing::writeBytes(path, testing::datedJpeg(item.exifDate, std::nullopt));
    if (!item.fileXMP.empty()) {
      auto image = Exiv2::ImageFactory::open(path.string());
      image->readMetadata();
      Exiv2::XmpData xmp = image->xmpData();
      for (const auto& [key, value] : item.fileXMP) xmp[key] = value;
      image->setXmpData(xmp);
      image->writeMetadata();
    }
    if (item.sidecar) testing::writeText(folder.path() / "scan.xmp", lightroomXMP(*item.sidecar));
    auto reader = readTree(folder.path());
    const auto versions = versionsOfFile(*reader, "scan.jpg");
    ASSERT_EQ(versions.size(), 1u);
    const auto date = versions[0]->captureDate();
    EXPECT_EQ(date ? std::optional(shownWallClock(*date)) : std::nullopt, item.wallClock);
    const auto master = reader->master(versions[0]->masterUuid());
    EXPECT_TRUE(master && master->captureDate() == date);
    const auto losses = reader->readingLosses();
    if (!item.reported) {
      EXPECT_TRUE(losses.empty()) << losses.front().message;
      continue;
    }
    EXPECT_EQ(losses.size(), 1u);
    if (losses.size() != 1) continue;
    EXPECT_EQ(losses[0].kind, HasReadingLosses::Loss::Kind::valueLost);
    EXPECT_EQ(losses[0].object, CatalogObjectProxy::Case::version);
    EXPECT_EQ(losses[0].objectId, "scan.jpg");
    EXPECT_NE(losses[0].message.find("\"" + *item.reported + "\""), std::string::npos) << losses[0].message;
  }
}

// A video's sidecar dates it as a photo's does: a year or month alone leaves it undated, and the
// report names it.
TEST(SideCarLayouts, AVideoDatedByNoDayIsReported) {
  const struct {
    const char* sidecar;
    bool reported;
  } cases[] = {{"photoshop:DateCreated=\"1992\"", true},
               {"exif:DateTimeOriginal=\"1992-07\"", true},
               {"photoshop:DateCreated=\"1992-07-14T18:00:00+02:00\"", false}};
  for (const auto& item : cases) {
    SCOPED_TRACE(item.sidecar);
    tests::TemporaryFolder folder;
    testing::writeText(folder.path() / "holiday.mp4", "not a real movie");
    testing::writeText(folder.path() / "holiday.xmp", lightroomXMP(item.sidecar));
    auto reader = readTree(folder.path());
    const auto videos = reader->videos(nullptr);
    ASSERT_EQ(videos.size(), 1u);
    EXPECT_EQ(videos[0]->captureDate().has_value(), !item.reported);
    const auto losses = reader->readingLosses();
    ASSERT_EQ(losses.size(), item.reported ? 1u : 0u);
    if (!item.reported) continue;
    EXPECT_EQ(losses[0].kind, HasReadingLosses::Loss::Kind::valueLost);
    EXPECT_EQ(losses[0].object, CatalogObjectProxy::Case::videoVersion);
    EXPECT_EQ(losses[0].objectId, "holiday.mp4");
    EXPECT_NE(losses[0].message.find("in holiday.xmp names no day"), std::string::npos) << losses[0].message;
  }
}

// Bridge rejects a clip as it rejects a photo, with the rating -1: the video's flag carries it. A
// rating beyond 0 to 5 stars is held as the nearest of them and named with the video.
TEST(SideCarLayouts, AVideosRejectAndARatingBeyondTheScale) {
  const struct {
    const char* rating;
    std::optional<int> stars;
    PhotoStatusFlag flag;
    bool reported;
  } cases[] = {{"-1", std::nullopt, PhotoStatusFlag::rejected, false},
               {"8", 5, PhotoStatusFlag::none, true},
               {"-3", std::nullopt, PhotoStatusFlag::none, true},
               {"4", 4, PhotoStatusFlag::none, false}};
  for (const auto& item : cases) {
    SCOPED_TRACE(item.rating);
    tests::TemporaryFolder folder;
    testing::writeText(folder.path() / "holiday.mp4", "not a real movie");
    testing::writeText(
        folder.path() / "holiday.xmp",
        lightroomXMP("exif:DateTimeOriginal=\"1992-07-14T18:00:00\" xmp:Rating=\"" + std::string(item.rating) + "\""));
    auto reader = readTree(folder.path());
    const auto videos = reader->videos(nullptr);
    ASSERT_EQ(videos.size(), 1u);
    const auto version = reader->masterVideoVersion(*videos[0]);
    ASSERT_TRUE(version);
    EXPECT_EQ(version->flagStatus(), item.flag);
    ASSERT_TRUE(version->metadata());
    EXPECT_EQ(version->metadata()->starRating(), item.stars);
    EXPECT_EQ(videos[0]->metadata()->starRating(), item.stars);
    const auto losses = reader->readingLosses();
    ASSERT_EQ(losses.size(), item.reported ? 1u : 0u);
    if (!item.reported) continue;
    EXPECT_EQ(losses[0].object, CatalogObjectProxy::Case::videoVersion);
    EXPECT_EQ(losses[0].objectId, "holiday.mp4");
    EXPECT_NE(losses[0].message.find(std::string("rating ") + item.rating), std::string::npos) << losses[0].message;
  }
}

// The same dates written into the file's own XMP or IPTC record, as Bridge, Photo Mechanic and
// exiftool do for a scan with no EXIF date, date the photo; an EXIF date in the file stands before
// them, and the XMP before the IPTC record.
TEST(SideCarLayouts, TheFilesOwnXMPDatesAPhotoWithoutAnEXIFDate) {
  struct Case {
    std::optional<std::string> exifDate;
    std::map<std::string, std::string> xmp;
    std::optional<std::string> wallClock;
    std::optional<int> offset;
  };
  const std::vector<Case> cases = {
      {std::nullopt, {{"Xmp.photoshop.DateCreated", "1987-05-04T09:15:00"}}, "1987-05-04 09:15:00.000", std::nullopt},
      {std::nullopt, {{"Xmp.photoshop.DateCreated", "1987-05-04"}}, "1987-05-04 00:00:00.000", std::nullopt},
      {std::nullopt, {{"Xmp.photoshop.DateCreated", "2041-07-01T18:30:00+02:00"}}, "2041-07-01 18:30:00.000", 7200},
      {std::nullopt, {{"Xmp.exif.DateTimeOriginal", "1965-02-03T04:05:06.5-05:00"}}, "1965-02-03 04:05:06.500", -18000},
      {std::nullopt,
       {{"Xmp.exif.DateTimeOriginal", "1965-02-03T04:05:06"}, {"Xmp.photoshop.DateCreated", "1965-02"}},
       "1965-02-03 04:05:06.000",
       std::nullopt},
      {"2023:04:05 10:00:00",
       {{"Xmp.photoshop.DateCreated", "1987-05-04T09:15:00"}},
       "2023-04-05 10:00:00.000",
       std::nullopt},
      {std::nullopt, {{"Xmp.photoshop.DateCreated", "sometime"}}, std::nullopt, std::nullopt},
      // The IPTC record's date, with its time or alone.
      {std::nullopt,
       {{"Iptc.Application2.DateCreated", "1987-05-04"}, {"Iptc.Application2.TimeCreated", "09:15:00+02:00"}},
       "1987-05-04 09:15:00.000",
       7200},
      {std::nullopt, {{"Iptc.Application2.DateCreated", "1962-11-30"}}, "1962-11-30 00:00:00.000", std::nullopt},
      {std::nullopt,
       {{"Iptc.Application2.DateCreated", "1962-11-30"}, {"Xmp.photoshop.DateCreated", "1962-11-29"}},
       "1962-11-29 00:00:00.000",
       std::nullopt},
  };
  tests::ScopedTimeZone zone("Asia/Tokyo");
  core::ensureExiv2();
  for (const auto& item : cases) {
    SCOPED_TRACE(item.xmp.begin()->second);
    tests::TemporaryFolder folder;
    const fs::path path = folder.path() / "scan.jpg";
    testing::writeBytes(path, testing::datedJpeg(item.exifDate, std::nullopt));
    {
      auto image = Exiv2::ImageFactory::open(path.string());
      image->readMetadata();
      Exiv2::XmpData xmp = image->xmpData();
      Exiv2::IptcData iptc = image->iptcData();
      for (const auto& [key, value] : item.xmp) {
        if (key.rfind("Iptc.", 0) == 0) {
          iptc[key] = value;
        } else {
          xmp[key] = value;
        }
      }
      image->setXmpData(xmp);
      image->setIptcData(iptc);
      image->writeMetadata();
    }
    auto reader = readTree(folder.path());
    const auto versions = versionsOfFile(*reader, "scan.jpg");
    ASSERT_EQ(versions.size(), 1u);
    const auto date = versions[0]->captureDate();
    EXPECT_EQ(date ? std::optional(shownWallClock(*date)) : std::nullopt, item.wallClock);
    if (date) {
      EXPECT_EQ(versions[0]->captureDateOffset(), item.offset);
    }
    // The master, which the writers' folder layouts date, has it too.
    const auto master = reader->master(versions[0]->masterUuid());
    ASSERT_TRUE(master);
    EXPECT_EQ(master->captureDate(), date);
  }
}

// Older Windows tools wrote their XMP sidecars in Windows Latin-1, which XMP does not allow; the
// applications' XMP toolkit reads each byte that is no UTF-8 that way (the five bytes that set
// leaves undefined as blanks), and so does the reader. A
// declared Latin-1 document and a UTF-8 one with a byte order mark read as they say.
TEST(SideCarLayouts, BytesOfASidecarThatAreNoUTF8ReadAsWindowsLatin1) {
  struct Case {
    const char* name;
    std::string prologue, title, keyword;
    std::string readTitle, readKeyword;
  };
  const std::vector<Case> cases = {
      {"undeclared Latin-1", "", "Zo\xEB \x80 5 \x96 Caf\xE9", "M\xFCnchen",
       "Zo\xC3\xAB \xE2\x82\xAC 5 \xE2\x80\x93 Caf\xC3\xA9", "M\xC3\xBCnchen"},
      {"UTF-8 with Latin-1 beside it", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n",
       "\xE6\x9D\xB1\xE4\xBA\xAC \xB7 Zo\xC3\xAB", "Caf\xE9 \x81 bar", "\xE6\x9D\xB1\xE4\xBA\xAC \xC2\xB7 Zo\xC3\xAB",
       "Caf\xC3\xA9   bar"},
      {"declared Latin-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n", "Zo\xEB", "M\xFCnchen", "Zo\xC3\xAB",
       "M\xC3\xBCnchen"},
      {"UTF-8 with a byte order mark", "\xEF\xBB\xBF", "Zo\xC3\xAB \xE6\x97\xA5", "M\xC3\xBCnchen",
       "Zo\xC3\xAB \xE6\x97\xA5", "M\xC3\xBCnchen"},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.name);
    tests::TemporaryFolder folder;
    testing::writeBytes(folder.path() / "IMG_0005.jpg", testing::datedJpeg("2023:04:05 10:00:00", std::nullopt));
    testing::writeText(
        folder.path() / "IMG_0005.xmp",
        item.prologue +
            lightroomXMP("xmp:Rating=\"3\"", "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + item.title +
                                                 "</rdf:li></rdf:Alt></dc:title>\n" + keywordsBody({item.keyword})));
    auto reader = readTree(folder.path());
    const auto versions = versionsOfFile(*reader, "IMG_0005.jpg");
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions[0]->metadata()->starRating(), 3);
    EXPECT_EQ(versions[0]->metadata()->title(), item.readTitle);
    EXPECT_EQ(keywordsOf(versions[0]), std::vector<std::string>{item.readKeyword});
  }
}

// A UTF-16 sidecar (what some Windows tools save) is read or named, not taken as empty.
TEST(SideCarLayouts, AUTF16SidecarIsNotTakenAsEmpty) {
  tests::TemporaryFolder folder;
  testing::writeBytes(folder.path() / "IMG_0003.jpg", testing::datedJpeg("2023:04:05 10:00:00", std::nullopt));
  const std::string text = lightroomXMP("xmp:Rating=\"4\"");
  std::string utf16 = "\xFF\xFE";
  for (char c : text) {
    utf16 += c;
    utf16 += '\0';
  }
  testing::writeText(folder.path() / "IMG_0003.xmp", utf16);
  auto reader = readTree(folder.path());
  const auto versions = versionsOfFile(*reader, "IMG_0003.jpg");
  ASSERT_EQ(versions.size(), 1u);
  EXPECT_EQ(versions[0]->metadata()->starRating(), 4);
}

// File names: CJK, decomposed accents, names that differ only in case, hidden files, a sidecar
// that is a folder or a pipe.
TEST(SideCarLayouts, FileNamesAndSidecarsThatAreNoFiles) {
  tests::TemporaryFolder folder;
  const auto jpeg = testing::datedJpeg("2023:04:05 10:00:00", std::nullopt);
  testing::writeBytes(folder.path() / "東京タワー.jpg", jpeg);
  testing::writeText(folder.path() / "東京タワー.xmp", lightroomXMP("xmp:Rating=\"5\""));
  testing::writeBytes(folder.path() / "Cafe\xCC\x81.jpg", jpeg);
  testing::writeText(folder.path() / "Cafe\xCC\x81.xmp", lightroomXMP("xmp:Rating=\"2\""));
  testing::writeBytes(folder.path() / "dup.jpg", jpeg);
  testing::writeBytes(folder.path() / "DUP.JPG", jpeg);
  testing::writeText(folder.path() / "DUP.xmp", lightroomXMP("xmp:Rating=\"1\""));
  testing::writeBytes(folder.path() / "dir.jpg", jpeg);
  fs::create_directory(folder.path() / "dir.xmp");
  testing::writeBytes(folder.path() / "pipe.jpg", jpeg);
  ASSERT_EQ(::mkfifo((folder.path() / "pipe.xmp").c_str(), 0600), 0);
  auto reader = readTree(folder.path());
  const auto rating = [&](const std::string& name) {
    const auto versions = versionsOfFile(*reader, name);
    return versions.size() == 1 ? versions[0]->metadata()->starRating() : std::optional<int>(-99);
  };
  EXPECT_EQ(rating("東京タワー.jpg"), 5);
  EXPECT_EQ(rating("Cafe\xCC\x81.jpg"), 2);
  EXPECT_EQ(rating("DUP.JPG"), 1);
  EXPECT_EQ(rating("dup.jpg"), std::nullopt);
  EXPECT_EQ(rating("dir.jpg"), std::nullopt);
  EXPECT_EQ(rating("pipe.jpg"), std::nullopt);
  // Neither a folder nor a pipe is taken for a sidecar: the walk lists regular files only.
  EXPECT_TRUE(reader->readingLosses().empty());
}

}  // namespace
}  // namespace tremoline::kit
