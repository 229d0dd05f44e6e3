/*
 * Checks how the JSON files of a Google Takeout become photo and album records. Most tests pass
 * text straight to decodeTakeoutMetadata, which picks a kind, fills the matching record and lists
 * the members it could not use; the size, pipe and byte order mark checks go through
 * readTakeoutMetadataFile and real files in a temporary folder. Two outcomes are kept apart: a
 * member of the wrong type is dropped and reported, while a file that cannot serve as its kind
 * throws TakeoutMetadataError with its path. Signatures are compared with MD5 sums built here from
 * the expected plain text.
 */
#include "kit/takeout/google_photo_models.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "platform/crypto/digest.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

using Kind = TakeoutMetadataFile::Kind;
using Models = GooglePhotoModels;

std::string md5(const std::string& text) { return platform::Digest::hexOf(platform::DigestAlgorithm::md5, text); }

// The cast cuts fractions of a second toward zero, so 1600000000.5 would give 1600000000; compare
// the dates themselves where fractions matter.
std::int64_t secondsOf(Models::Date date) {
  return std::chrono::duration_cast<std::chrono::seconds>(date.time_since_epoch()).count();
}

TEST(TakeoutMetadata, RecognisesAlbumPhotoAndOtherFiles) {
  struct Case {
    const char* json;
    Kind kind;
  };
  // The presence of a member decides, not its value: photoTakenTime makes a photo even when null.
  // Without albumData, access marks an album only if photoTakenTime is absent, and a title with a
  // description alone is neither.
  const Case cases[] = {
      {R"({"albumData":{"title":"Trip","access":"protected"}})", Kind::album},
      // An album file wins even with the photo members.
      {R"({"albumData":{"title":"T","access":"a"},"title":"x","photoTakenTime":null})", Kind::album},
      // Newer takeouts write the album's members at the top level.
      {R"({"title":"Chair yoga","description":"","access":"protected","date":{"timestamp":"1672477816"}})",
       Kind::album},
      {R"({"title":"a.jpg","description":"","photoTakenTime":null})", Kind::photo},
      {R"({"title":"a.jpg","description":"","access":"protected","photoTakenTime":null})", Kind::photo},
      {R"({"title":"a.jpg","description":""})", Kind::other},
      {R"([1,2,3])", Kind::other},
      {R"({"print":"shared"})", Kind::other},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeTakeoutMetadata(c.json, "f.json").kind, c.kind) << c.json;
}

TEST(TakeoutMetadata, DecodesEveryPhotoMember) {
  // Timestamps and imageViews are strings in this JSON, while coordinates are numbers and may be
  // written as integers.
  const auto file = decodeTakeoutMetadata(R"({
    "title": "IMG_0042.jpg", "description": "At the lake", "imageViews": "12",
    "creationTime": {"timestamp": "1600000100", "formatted": "x"},
    "modificationTime": {"timestamp": "1600000200"},
    "geoData": {"latitude": 0, "longitude": 0, "altitude": 0.0},
    "geoDataExif": {"latitude": 48.5, "longitude": 9, "altitude": 310.25, "latitudeSpan": 0, "longitudeSpan": 0},
    "people": [{"name": "Anna"}, {"name": "Ben"}],
    "photoTakenTime": {"timestamp": "1600000000", "formatted": "13 Sept 2020"},
    "favorited": true, "url": {"ignored": [1, 2]}
  })",
                                          "p.json");
  ASSERT_EQ(file.kind, Kind::photo);
  const auto& photo = *file.photo;
  EXPECT_EQ(photo.title, "IMG_0042.jpg");
  EXPECT_EQ(photo.description, "At the lake");
  EXPECT_EQ(photo.imageViews, "12");
  EXPECT_EQ(secondsOf(*photo.creationTime->date()), 1600000100);
  EXPECT_EQ(secondsOf(*photo.modificationTime->date()), 1600000200);
  // Zeros are a position, not a missing one.
  ASSERT_TRUE(photo.geoData);
  EXPECT_EQ(photo.geoData->latitude, 0.0);
  // An absent span stays empty and does not become 0, which keeps it apart from a span given as
  // zero.
  EXPECT_FALSE(photo.geoData->latitudeSpan);
  EXPECT_EQ(photo.geoDataExif->longitude, 9.0);
  EXPECT_EQ(photo.geoDataExif->altitude, 310.25);
  ASSERT_TRUE(photo.people);
  EXPECT_EQ(*photo.people, (std::vector<Models::Person>{{"Anna"}, {"Ben"}}));
  EXPECT_EQ(photo.favorited, true);
  EXPECT_EQ(secondsOf(*photo.photoTakenDate()), 1600000000);
  // The parts are joined without a separator, and the time enters as its timestamp in seconds, not
  // as the formatted text.
  EXPECT_EQ(photo.signature(), md5("title:IMG_0042.jpgphotoTakenTime:1600000000"));
  // The unknown url member and the unused formatted texts do not count as dropped.
  EXPECT_TRUE(file.droppedMembers.empty());
}

// One wrongly typed member loses that member only.
TEST(TakeoutMetadata, WrongTypeLosesOnlyThatMember) {
  // Nothing is converted between types: the number 12 is no imageViews, the string "48.1" no
  // latitude and 1 no favorited.
  const auto file = decodeTakeoutMetadata(R"({
    "title": "a.jpg", "description": 5, "imageViews": 12,
    "creationTime": {"timestamp": 1600000100},
    "geoData": {"latitude": "48.1", "longitude": 11.5},
    "geoDataExif": [1],
    "people": [{"name": "Anna"}, {"name": 7}, "Carl", {"name": "Dora"}],
    "photoTakenTime": {"timestamp": "1600000000"},
    "favorited": 1
  })",
                                          "p.json");
  ASSERT_EQ(file.kind, Kind::photo);
  const auto& photo = *file.photo;
  EXPECT_EQ(photo.title, "a.jpg");
  // A description of the wrong type becomes empty text and the photo survives, whereas a null or
  // absent one fails the whole file, as FailuresNameTheFile shows.
  EXPECT_EQ(photo.description, "");
  EXPECT_FALSE(photo.imageViews);
  // The object outlives its bad timestamp, so code that finds a creationTime must still check for
  // a date.
  ASSERT_TRUE(photo.creationTime);
  EXPECT_FALSE(photo.creationTime->timestamp);
  EXPECT_FALSE(photo.geoData->latitude);
  EXPECT_EQ(photo.geoData->longitude, 11.5);
  EXPECT_FALSE(photo.geoDataExif);
  EXPECT_EQ(*photo.people, (std::vector<Models::Person>{{"Anna"}, {"Dora"}}));
  EXPECT_FALSE(photo.favorited);
  EXPECT_EQ(secondsOf(*photo.photoTakenDate()), 1600000000);
  // Nested members are named by a dotted path, and people by their zero-based place in the input:
  // Dora is people[3] there, though she ends up second in the decoded list. The comparison also
  // fixes the order of the names.
  EXPECT_EQ(file.droppedMembers,
            (std::vector<std::string>{"description", "imageViews", "creationTime.timestamp", "geoData.latitude",
                                      "geoDataExif", "people[1]", "people[2]", "favorited"}));
}

TEST(TakeoutMetadata, AlbumMembersAndSignature) {
  auto album = decodeTakeoutMetadata(
                   R"({"albumData":{"title":"Trip","description":"d","access":"protected",
                       "date":{"timestamp":"1500000000"},"location":"Lake","geoData":{"latitude":1.5}}})",
                   "metadata.json")
                   .album;
  ASSERT_TRUE(album);
  EXPECT_EQ(album->title, "Trip");
  EXPECT_EQ(album->description, "d");
  EXPECT_EQ(album->access, "protected");
  EXPECT_EQ(album->location, "Lake");
  EXPECT_EQ(album->geoData->latitude, 1.5);
  EXPECT_EQ(album->signature(), md5("title:Tripdate:1500000000"));

  album = decodeTakeoutMetadata(R"({"albumData":{"title":"","access":"a","date":{"formatted":"x"}}})", "m.json").album;
  // A date without a timestamp adds nothing to the signature, not even its label.
  EXPECT_EQ(album->signature(), md5("title:"));

  // The newer form carries the same members, read the same way.
  album = decodeTakeoutMetadata(R"({"title":"Paris / Rome","description":"Ten days","access":"protected",
                                    "date":{"timestamp":"1672477816","formatted":"x"},"location":"Rome"})",
                                "metadata.json")
              .album;
  ASSERT_TRUE(album);
  EXPECT_EQ(album->title, "Paris / Rome");
  EXPECT_EQ(album->description, "Ten days");
  EXPECT_EQ(album->location, "Rome");
  EXPECT_EQ(album->signature(), md5("title:Paris / Romedate:1672477816"));
}

TEST(TakeoutMetadata, FailuresNameTheFile) {
  // An albumData member claims the file as an album whatever its value, so a null or a string
  // there throws and does not fall back to Kind::other. An album also needs a non-null access, a
  // photo a non-null title and description.
  const char* failing[] = {
      R"({"albumData":null})",
      R"({"albumData":"Trip"})",
      R"({"albumData":{"title":"Trip"}})",
      R"({"albumData":{"title":"Trip","access":null}})",
      R"({"title":"a.jpg","photoTakenTime":null})",
      R"({"title":"a.jpg","description":null,"photoTakenTime":null})",
      R"({"title":null,"description":"","photoTakenTime":null})",
      R"({"title":"a.jpg", "description": )",
      "",
  };
  for (const char* text : failing) {
    try {
      decodeTakeoutMetadata(text, "/takeout/Trip/bad.json");
      ADD_FAILURE() << "decoded: " << text;
    } catch (const TakeoutMetadataError& error) {
      EXPECT_NE(std::string(error.what()).find("/takeout/Trip/bad.json"), std::string::npos) << error.what();
    }
  }
}

TEST(TakeoutMetadata, BoundsDepthAndSize) {
  // The brackets balance and the other members are valid, so depth is the sole reason to refuse:
  // 100 arrays inside the outer object.
  const std::string deep = R"({"title":"a","description":"","photoTakenTime":null,"x":)" + std::string(100, '[') +
                           std::string(100, ']') + "}";
  EXPECT_THROW(decodeTakeoutMetadata(deep, "deep.json"), TakeoutMetadataError);

  tests::TemporaryFolder folder;
  const std::string big = folder.file("big.json");
  {
    // The inner block closes the stream, so the whole text is on disk before it is read. The
    // description alone fills the limit, and the JSON around it goes past it.
    std::ofstream out(big);
    out << R"({"title":"a","description":")" << std::string(maxTakeoutMetadataFileSize, 'x')
        << R"(","photoTakenTime":null})";
  }
  try {
    readTakeoutMetadataFile(big);
    ADD_FAILURE() << "read an oversized file";
  } catch (const TakeoutMetadataError& error) {
    EXPECT_NE(std::string(error.what()).find(big), std::string::npos);
  }
  EXPECT_THROW(readTakeoutMetadataFile(folder.file("missing.json")), TakeoutMetadataError);
  // A pipe of a metadata file's name is refused at once: opening it to wait for a writer would hold
  // the load for ever.
  const std::string pipe = folder.file("pipe.jpg.json");
  // Must be an ASSERT: without the pipe, the next check would pass merely because the file is
  // missing.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  EXPECT_THROW(readTakeoutMetadataFile(pipe), TakeoutMetadataError);

  // A UTF-8 byte order mark before the JSON is accepted. The unnamed stream closes at the end of
  // its statement, before the read.
  const std::string bom = folder.file("bom.json");
  std::ofstream(bom) << "\xEF\xBB\xBF"
                     << R"({"title":"b.jpg","description":"","photoTakenTime":{"timestamp":"1"}})";
  EXPECT_EQ(readTakeoutMetadataFile(bom).photo->title, "b.jpg");
}

TEST(TakeoutMetadata, TimestampDates) {
  const auto date = [](const char* text) { return Models::Timestamp{text, std::nullopt}.date(); };
  using namespace std::chrono;
  // Compared as a difference because secondsOf would lose the half second.
  EXPECT_EQ(*date("1600000000.5") - *date("1600000000"), milliseconds(500));
  EXPECT_EQ(secondsOf(*date("-60")), -60);
  EXPECT_EQ(secondsOf(*date("+1e3")), 1000);
  EXPECT_EQ(secondsOf(*date("0x10")), 16);
  // The whole text must be one finite number, so spaces, trailing characters and a decimal comma
  // are refused; 1e300 is finite but far beyond what a date can hold.
  for (const char* bad : {"", " 1", "1 ", "12a", "1,5", "inf", "nan", "--1", "1e300", "+"})
    EXPECT_FALSE(date(bad)) << '"' << bad << '"';
  EXPECT_FALSE(Models::Timestamp{}.date());
}

}  // namespace
}  // namespace tremoline::kit
