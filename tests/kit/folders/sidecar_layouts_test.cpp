// Sidecar layouts as the applications write them beside their photos: the names Lightroom,
// Bridge, darktable and digiKam give their XMP files, their letter case, a RAW+JPEG pair sharing
// one, and sidecar contents as those tools spell them.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "kit/finder/finder_definitions.h"
#include "kit/folders/finder_catalog_helper.h"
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

// Each name the applications give an image's XMP sidecar is read as that image's.
TEST(SideCarLayouts, EveryNamingOfAnXMPSidecarIsRead) {
  const std::vector<std::pair<std::string, std::string>> layouts = {
      {"IMG_0001.JPG", "IMG_0001.xmp"},      // Lightroom, Bridge: the extension replaced
      {"IMG_0001.JPG", "IMG_0001.JPG.xmp"},  // darktable, digiKam: the extension kept
      {"IMG_0001.JPG", "IMG_0001.XMP"},      // upper case, as Windows tools write it
      {"IMG_0001.JPG", "IMG_0001.JPG.XMP"},  // both
      {"IMG_0001.jpg", "IMG_0001.JPG.xmp"},  // the extension's case differs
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
      {"rejected", lightroomXMP("xmp:Rating=\"-1\""), std::nullopt, PhotoStatusFlag::rejected, std::nullopt, {}},
      {"rating zero", lightroomXMP("xmp:Rating=\"0\""), 0, PhotoStatusFlag::none, std::nullopt, {}},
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
  const auto shown = [](Date date) {
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(milliseconds / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(milliseconds % 1000));
    return std::string(text);
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.attribute);
    tests::TemporaryFolder folder;
    testing::writeBytes(folder.path() / "IMG_0004.jpg", testing::datedJpeg("2023:04:05 10:00:00", std::nullopt));
    testing::writeText(folder.path() / "IMG_0004.xmp", lightroomXMP(item.attribute));
    auto reader = readTree(folder.path());
    const auto versions = versionsOfFile(*reader, "IMG_0004.jpg");
    ASSERT_EQ(versions.size(), 1u);
    ASSERT_TRUE(versions[0]->captureDate());
    EXPECT_EQ(shown(*versions[0]->captureDate()), item.wallClock);
    EXPECT_EQ(versions[0]->captureDateOffset(), item.offset);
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
