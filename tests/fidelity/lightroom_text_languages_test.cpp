// A Lightroom source's texts in several languages in the run's report.

#include "kit/lightroom/lightroom_text_languages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/db/database.h"
#include "kit/conversion/catalog_creator_result.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "support/image_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

using Texts = std::vector<std::pair<std::string, std::string>>;

// Items come out in the order given, and name, language and value go in unescaped, so a value must
// already be valid XML text. With {{"de", "Hafen"}}, dc:title becomes <dc:title><rdf:Alt><rdf:li
// xml:lang="de">Hafen</rdf:li></rdf:Alt></dc:title>. XML accepts either quote character around an
// attribute, and the parameter lets a case use the other one.
std::string alternative(const std::string& name, const Texts& items, char quote = '"') {
  std::string text = "<" + name + "><rdf:Alt>";
  for (const auto& [language, value] : items)
    text += std::string("<rdf:li xml:lang=") + quote + language + quote + ">" + value + "</rdf:li>";
  return text + "</rdf:Alt></" + name + ">";
}

// Only the prefixes rdf, dc, xmpRights and exif are declared here. A case using a property with
// another prefix needs its namespace added, or the packet is no longer namespace-valid XML.
std::string packet(const std::string& inside) {
  return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0-c000\"><rdf:RDF "
         "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:xmpRights=\"http://ns.adobe.com/xap/1.0/rights/\" "
         "xmlns:exif=\"http://ns.adobe.com/exif/1.0/\">" +
         inside + "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// Only texts the model keeps one of count, and only where another language says something else.
TEST(LightroomTextLanguages, TextsBesideTheDefaultOneAreFoundInAnyForm) {
  // An expected text joins the languages of one field with commas and the fields with semicolons;
  // nullopt means there is nothing to report.
  const struct {
    const char* name;
    std::string inside;
    std::optional<std::string> found;
  } cases[] = {
      {"titles and captions in other languages",
       alternative("dc:title", {{"x-default", "Harbour"}, {"de", "Hafen"}, {"ja", "\xE6\xB8\xAF"}}) +
           alternative("dc:description", {{"x-default", "Dawn"}, {"fr", "Aube"}}),
       "title in de, ja; caption in fr"},
      {"single quotes, the default last; a copyright in its one language is the one read",
       alternative("xmpRights:UsageTerms", {{"it", "Editoriale"}, {"x-default", "Editorial"}}, '\'') +
           alternative("dc:rights", {{"de-DE", "\xC2\xA9 Anna"}}),
       "usage terms in it"},
      {"the default again in English", alternative("dc:title", {{"x-default", "Hello"}, {"en-US", "Hello"}}),
       std::nullopt},
      {"an empty translation", alternative("dc:title", {{"x-default", "Hello"}, {"de", ""}}), std::nullopt},
      {"another language of a text kept elsewhere", alternative("exif:UserComment", {{"x-default", "a"}, {"de", "b"}}),
       std::nullopt},
      {"only the default", alternative("dc:title", {{"x-default", "Hello"}}), std::nullopt},
  };
  for (const auto& item : cases) {
    // Comparing optionals keeps "nothing found" apart from an empty text: an empty string returned
    // where nullopt is expected fails.
    EXPECT_EQ(lightroomTextsInOtherLanguages(bytesOf(packet(item.inside))), item.found) << item.name;
  }
  // A language attribute in bytes without any XMP markup must not count as a find.
  EXPECT_FALSE(lightroomTextsInOtherLanguages(bytesOf("xml:lang=\"de\" is no XMP")));
}

// Lightroom shows the default text and keeps the others in its stored XMP; no destination keeps
// them, so each photo and video that has some is named with what it loses.
TEST(LightroomTextLanguages, PhotosAndVideosWithTextsInOtherLanguagesAreNamed) {
  tests::TemporaryFolder folder;
  const fs::path photos = folder.path() / "Photos";
  const std::string catalog = folder.file("Languages.lrcat");
  {
    // The block ends the fixture's life before the conversion opens the same catalog file.
    tests::LightroomFixture f(catalog);
    const auto root = f.addRootFolder(photos.string() + "/", "Photos");
    const auto sub = f.addFolder(root, "");
    // The row's global id is derived from the image id (image 7 gives "AM-7"), so calling this
    // once per image keeps the ids distinct.
    const auto withPacket = [&](std::int64_t image, const std::string& inside) {
      const auto text = packet(inside);
      f.db().execute("INSERT INTO Adobe_AdditionalMetadata (id_global, image, isRawFile, xmp) VALUES (?, ?, ?, ?)",
                     {"AM-" + std::to_string(image), image, 0, core::db::Blob(text.begin(), text.end())});
    };
    // The texts go only into the catalog's stored packet, not into the JPEG, so a name in the
    // report can't come from the file.
    const auto photo = [&](const std::string& name, const std::string& inside) {
      tremoline::testing::writeBytes(photos / (name + ".jpg"),
                                     tremoline::testing::datedJpeg(std::nullopt, std::nullopt));
      withPacket(f.addMaster("M-" + name, sub, name, tests::LightroomImageRow{}), inside);
    };
    photo("IMG_1", alternative("dc:title", {{"x-default", "Harbour"}, {"de", "Hafen"}, {"ja", "\xE6\xB8\xAF"}}) +
                       alternative("dc:description", {{"x-default", "Dawn"}, {"fr", "Aube"}}));
    // This photo and the next are the counterexamples: a translation equal to the default, and a
    // default alone. The exact comparison at the end fails if either is named.
    photo("IMG_2", alternative("dc:title", {{"x-default", "Hello"}, {"en-US", "Hello"}}));
    photo("IMG_3", alternative("dc:title", {{"x-default", "Plain"}}));
    tests::LightroomImageRow video;
    video.uuid = "VID";
    video.fileFormat = "VIDEO";
    // The file row comes first because the image row refers to it; the video info and the packet
    // then need the id addImage returns.
    video.rootFile = f.addFile(sub, "clip", "mov");
    // The temporary stream is flushed and closed at the end of this statement. It creates no
    // directories, so Photos must exist by now.
    std::ofstream(photos / "clip.mov") << "not a movie";
    const auto clip = f.addImage(video);
    f.addVideoInfo(clip, 3);
    withPacket(clip, alternative("dc:title", {{"x-default", "Clip"}, {"de", "Film"}}));
    f.close();
  }
  LightroomCatalogCreatorOptions options("Languages", LRLibraryVersion::v12, (folder.path() / "lr").string());
  const auto outcome = convertIntoLightroom(
      LightroomCatalogHelper::make(catalog, CatalogHelperConfiguration{CatalogHelperConfigurationOption(
                                                CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)}),
      options);
  ASSERT_FALSE(outcome.error);
  const auto& result = outcome.result;
  // The result is dereferenced below, so the test has to stop here without one.
  ASSERT_TRUE(result);
  std::vector<std::string> names;
  // The issue is looked up by this wording, so it must change together with the report's text.
  for (const auto& object :
       result->issueObjects(CatalogCreatorIssueCategory::catalogContent,
                            CatalogCreatorIssueSubCategory::valueLost(
                                "Lightroom titles, captions, copyrights and usage terms in other languages than "
                                "the default one: a catalog keeps one language of each text")))
    names.push_back(object.displayName());
  // Sorting makes the check independent of the report's order. Uppercase sorts before lowercase in
  // byte order, which puts IMG_1.jpg ahead of clip.mov.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"IMG_1.jpg: title in de, ja; caption in fr", "clip.mov: title in de"}));
}

}  // namespace
}  // namespace tremoline::kit
