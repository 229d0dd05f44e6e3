/*
 * Drives the metadata readers and writers with real files and hand-built bytes. On the reading
 * side a test writes an image, movie, sidecar or document into its own temporary folder, often
 * tags it with exiftool, and checks the container that MetaUtilities or MetaContainer returns,
 * down to its EXIF and IPTC records. Other tests start from property dictionaries, compressed
 * blobs or XML text and touch no media file. The last ones go the other way, from a container back
 * to dictionaries and from image data to a file with a new orientation. Tests share helper
 * functions but no state, so they can run in any order.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "kit/adjustments/geometry_adjustments.h"
#include "kit/metadata/exiv/exiv_lib.h"
#include "kit/metadata/image_property_keys.h"
#include "kit/metadata/meta_container.h"
#include "kit/metadata/meta_utilities.h"
#include "kit/metadata/metadata_records.h"
#include "kit/metadata/pixelmator_reader.h"
#include "kit/metadata/png_text.h"
#include "kit/metadata/raw/libraw_helper.h"
#include "kit/metadata/xml_element.h"
#include "kit/metadata/xmp_file.h"
#include "support/kit/metadata/metadata_fixtures.h"

namespace tremoline::kit {
namespace {

namespace io = imageio;

// The first member of the result is the exit status, so a zero from the version query stands for
// an installed tool.
bool haveExiftool() { return test::runProgram({"exiftool", "-ver"}).first == 0; }

// Writes IPTC, EXIF and XMP side by side into one file, so the expectations also show which block
// feeds which field. The title comes from IPTC, the rating and label from XMP, and the creator
// from the EXIF artist even though two IPTC by-lines are present.
TEST(ContainerFromFiles, TaggedJPEGAndTIFF) {
  if (!haveExiftool()) GTEST_SKIP() << "exiftool is not installed";
  test::MetadataTempFolder folder;
  for (const char* name : {"tagged.jpg", "tagged.tif"}) {
    std::string path = folder.file(name);
    test::writeTestImage(path, 120, 80);
    // Repeating a list tag adds an entry, which is how two by-lines and two keywords get in. The #
    // after Orientation makes exiftool take 6 as the stored number rather than as a description.
    test::tagWithExiftool(
        path, {"-IPTC:ObjectName=Sunset", "-IPTC:By-line=Ann", "-IPTC:By-line=Bob", "-IPTC:Keywords=beach",
               "-IPTC:Keywords=sun", "-IPTC:City=Nice", "-EXIF:Make=FUJIFILM", "-EXIF:Model=X-T4",
               "-EXIF:Orientation#=6", "-EXIF:FNumber=4", "-EXIF:ExposureTime=1/125", "-EXIF:ISO=800",
               "-EXIF:ExifImageWidth=4000", "-EXIF:DateTimeOriginal=2021:03:14 10:15:00", "-EXIF:Artist=Ann Artist",
               "-XMP:Label=Purple", "-XMP:Rating=3"});
    auto container = MetaUtilities::metaContainer(path);
    SCOPED_TRACE(name);
    EXPECT_EQ(container->source, MetaContainerSource::NonRawFile);
    EXPECT_EQ(container->title, "Sunset");
    EXPECT_EQ(container->creator, "Ann Artist");
    EXPECT_EQ(container->rating, 3);
    EXPECT_EQ(container->colorTag, PhotoColorTag::purple);
    // The records are optional and are dereferenced below, so the test has to stop here when
    // either is absent.
    ASSERT_TRUE(container->iptc && container->exif);
    EXPECT_EQ(container->iptc->contact.creator, (std::vector<std::string>{"Ann", "Bob"}));
    EXPECT_EQ(container->iptc->content.keywords, (std::vector<std::string>{"beach", "sun"}));
    EXPECT_EQ(container->iptc->image.city, "Nice");
    const EXIF& exif = *container->exif;
    // The maker's text FUJIFILM is mapped to an enumerator, while the model stays as plain text.
    EXPECT_EQ(exif.photo.cameraMake(), EXIF::CameraMake::Fuji);
    EXPECT_EQ(exif.photo.model, "X-T4");
    EXPECT_EQ(exif.image.orientation, EXIF::EXIFOrientation::RightTop);
    EXPECT_EQ(exif.exposure.aperture, 4.0);
    EXPECT_DOUBLE_EQ(*exif.exposure.exposureTime, 1.0 / 125);
    EXPECT_EQ(exif.exposure.ISO, 800);
    // The EXIF width says 4000 but the image is 120 wide: the image wins for a non-raw file.
    EXPECT_EQ(exif.image.pixelWidth, 120);
    EXPECT_EQ(exif.image.pixelHeight, 80);
    // Orientation 6 turns the picture by a quarter, so the displayed width is the stored height:
    // 120 by 80 pixels are shown 80 wide.
    EXPECT_EQ(exif.image.displayedWidth(), 80);
    EXPECT_TRUE(exif._originalDate);
    EXPECT_EQ(exif.captureDate(), exif._originalDate);
  }
}

// GPSAltitude is a magnitude; GPSAltitudeRef 1 puts it below sea level (the Dead Sea shore).
TEST(ContainerFromFiles, AltitudeTakesItsSignFromTheReference) {
  if (!haveExiftool()) GTEST_SKIP() << "exiftool is not installed";
  test::MetadataTempFolder folder;
  struct Case {
    const char* name;
    std::vector<std::string> tags;
    double altitude;
  };
  // The third case has no reference at all and must read as above sea level, the same as reference
  // 0.
  const Case cases[] = {
      {"below.jpg", {"-GPSAltitude=430.5", "-GPSAltitudeRef#=1"}, -430.5},
      {"above.jpg", {"-GPSAltitude=430.5", "-GPSAltitudeRef#=0"}, 430.5},
      {"noref.jpg", {"-GPSAltitude=430.5"}, 430.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.file(c.name);
    test::writeTestImage(path, 40, 30);
    std::vector<std::string> tags = c.tags;
    // The position is the same in all three files, so only the altitude tags can make the results
    // differ.
    tags.insert(tags.end(), {"-GPSLatitude=31.5", "-GPSLatitudeRef=N", "-GPSLongitude=35.5", "-GPSLongitudeRef=E"});
    test::tagWithExiftool(path, tags);
    auto container = MetaUtilities::metaContainer(path);
    ASSERT_TRUE(container && container->exif);
    EXPECT_EQ(container->exif->gps.altitude, c.altitude);
  }
}

// A label that a JPEG or TIFF would turn into a colour tag stays unread in a PNG, yet the pixel
// size still arrives. The second half matters: it shows that the file was read and that the
// missing tag is not just a failed load.
TEST(ContainerFromFiles, PNGLabelIsNotRead) {
  if (!haveExiftool()) GTEST_SKIP() << "exiftool is not installed";
  test::MetadataTempFolder folder;
  std::string path = folder.file("label.png");
  test::writeTestImage(path, 20, 10);
  test::tagWithExiftool(path, {"-XMP:Label=Red"});
  auto container = MetaUtilities::metaContainer(path);
  EXPECT_FALSE(container->colorTag);
  ASSERT_TRUE(container->exif);
  EXPECT_EQ(container->exif->image.pixelWidth, 20);
}

// A sidecar is built in memory, written, and read back through a container that also has a catalog
// record to fall back on. The raw image itself gets no contents here, so the values found can only
// come from the sidecar or from the record.
TEST(ContainerFromFiles, SidecarReadChangedAndWritten) {
  test::MetadataTempFolder folder;
  std::string image = folder.file("IMG_2.CR3");
  std::string sidecar = folder.file("IMG_2.xmp");
  auto created = XMPFile::sidecarForImage(image);
  // Each path names nested elements down to the list item. The non-ASCII title shows that the text
  // survives writing and reading as UTF-8.
  created->setValueAtPath("Ünïcode title", {"dc:title", "rdf:Alt", "rdf:li"});
  created->setValuesAtPath({"a", "b"}, {"dc:subject", "rdf:Bag", "rdf:li"});
  // EXIF values in XMP are rationals kept as text; 28/10 has to come back as the aperture 2.8.
  created->setValue("28/10", "exif:FNumber");
  created->write(sidecar, false);

  // Answers with a title and two stars and leaves the rest empty. These two values differ from
  // what the sidecar holds, so a field taken from the wrong source would show.
  class Iv : public IVPhotoMetadata {
   public:
    std::optional<std::string> title() const override { return "iView title"; }
    std::optional<std::string> caption() const override { return std::nullopt; }
    std::optional<std::string> copyright() const override { return std::nullopt; }
    std::optional<std::string> creator() const override { return std::nullopt; }
    std::optional<std::string> usageTerms() const override { return std::nullopt; }
    std::optional<int> starRating() const override { return 2; }
    std::optional<bool> favorite() const override { return std::nullopt; }
    std::optional<EXIF> ivExif() const override { return std::nullopt; }
    std::optional<IPTC> ivIptc() const override { return std::nullopt; }
  };
  auto container = MetaContainer::withIView(std::make_shared<Iv>(), image, sidecar, {}, {});
  // The fields below are checked after this explicit load. With the sidecar as the source, the
  // container's own title and rating stay empty: the title sits in the IPTC record, and the
  // catalog's values are not mixed in.
  container->_load();
  EXPECT_EQ(container->source, MetaContainerSource::XMP);
  EXPECT_FALSE(container->title);
  EXPECT_FALSE(container->rating);
  EXPECT_EQ(container->iptc->status.title, "Ünïcode title");
  EXPECT_EQ(container->iptc->content.keywords, (std::vector<std::string>{"a", "b"}));
  EXPECT_DOUBLE_EQ(*container->exif->exposure.aperture, 2.8);

  auto missing = MetaContainer::withIView(std::make_shared<Iv>(), image, folder.file("none.xmp"), {}, {});
  // With no sidecar at that path the catalog record becomes the source.
  EXPECT_EQ(missing->source, MetaContainerSource::iViewMediaParsedEntity);
  std::ofstream(folder.file("junk.xmp")) << "not xml";
  auto junk = MetaContainer::withIView(std::make_shared<Iv>(), image, folder.file("junk.xmp"), {}, {});
  junk->_load();
  // What decides the source is that the sidecar exists, not that it parses. Junk content therefore
  // leaves EXIF and IPTC absent instead of switching to the catalog record.
  EXPECT_EQ(junk->source, MetaContainerSource::XMP);
  EXPECT_FALSE(junk->exif);
  EXPECT_FALSE(junk->iptc);
}

// Bad content must not throw or give a null container: the result is used without a check even for
// a path with no file, and only its records are absent.
TEST(ContainerFromFiles, UnreadableFilesLeaveFieldsAbsent) {
  test::MetadataTempFolder folder;
  std::ofstream(folder.file("broken.jpg")) << "definitely not a jpeg";
  auto broken = MetaUtilities::metaContainer(folder.file("broken.jpg"));
  EXPECT_FALSE(broken->exif);
  EXPECT_FALSE(broken->iptc);
  std::ofstream(folder.file("broken.cr2")) << "not a raw file either";
  EXPECT_FALSE(MetaUtilities::metaContainer(folder.file("broken.cr2"))->exif);
  EXPECT_FALSE(MetaUtilities::metaContainer(folder.file("missing.jpg"))->exif);
  EXPECT_FALSE(LibRawHelper::open(folder.file("broken.cr2")));
  std::ofstream(folder.file("doc.afphoto")) << "affinity";
  auto affinity = MetaUtilities::metaContainer(folder.file("doc.afphoto"));
  ASSERT_TRUE(affinity->exif);
  // The file holds one word and no date, yet a capture date is expected, so for this document type
  // the date cannot depend on the contents being readable.
  EXPECT_TRUE(affinity->exif->captureDate());
}

TEST(ContainerFromFiles, RotatedVideoGivesDisplayedSize) {
  test::MetadataTempFolder folder;
  std::string path = folder.file("portrait.mp4");
  // The first write doubles as the test for an encoder. Once it has worked, the second movie below
  // is required to succeed rather than skipped.
  if (!test::writeRotatedMP4(path, 64, 32, 90)) GTEST_SKIP() << "no MPEG-4 encoder";
  auto container = MetaUtilities::metaContainer(path);
  EXPECT_EQ(container->source, MetaContainerSource::videoFile);
  ASSERT_TRUE(container->exif);
  // The frames are coded 64 by 32 with a quarter turn, so the reported size is swapped to 32 by
  // 64. The unrotated movie further down keeps its width of 64, which rules out a swap made
  // regardless of rotation.
  EXPECT_EQ(container->exif->video.pixelWidth, 32);
  EXPECT_EQ(container->exif->video.pixelHeight, 64);
  EXPECT_NEAR(*container->exif->video.fps, 25, 0.01);
  EXPECT_GT(*container->exif->video.duration, 0);
  std::string flat = folder.file("landscape.mp4");
  ASSERT_TRUE(test::writeRotatedMP4(flat, 64, 32, 0));
  EXPECT_EQ(MetaUtilities::metaContainer(flat)->exif->video.pixelWidth, 64);
}

// A phone's movie records its place as ISO 6709 text with the height after the two coordinates;
// the height is the video's altitude, below sea level when its sign says so, as a photo's is.
TEST(ContainerFromFiles, AMoviesPlaceKeepsItsHemispheresAndItsAltitude) {
  test::MetadataTempFolder folder;
  struct Case {
    const char* name;
    const char* coordinates;  // latitude, longitude, altitude as exiftool takes them
    double latitude, longitude, altitude;
  };
  // One place is south of the equator and above the sea, the other north and below it, so a sign
  // lost in either field shows on its own.
  const Case cases[] = {
      {"sydney.mp4", "-33.8568, 151.2153, 58", -33.8568, 151.2153, 58},
      {"deadsea.mp4", "31.5590, 35.4732, -430", 31.5590, 35.4732, -430},
  };
  for (const auto& c : cases) {
    const std::string path = folder.file(c.name);
    if (!test::writeRotatedMP4(path, 64, 32, 0)) GTEST_SKIP() << "no MPEG-4 encoder";
    test::tagWithExiftool(path, {std::string("-Keys:GPSCoordinates=") + c.coordinates});
    auto container = MetaUtilities::metaContainer(path);
    ASSERT_TRUE(container->exif) << c.name;
    const auto& gps = container->exif->gps;
    ASSERT_TRUE(gps.signedLatitude() && gps.signedLongitude()) << c.name;
    // The coordinates pass through decimal text in the movie, so they are compared within a
    // tolerance and not for equality.
    EXPECT_NEAR(*gps.signedLatitude(), c.latitude, 1e-4) << c.name;
    EXPECT_NEAR(*gps.signedLongitude(), c.longitude, 1e-4) << c.name;
    // Does not stop the test when the altitude is missing, so the other movie is still checked;
    // the condition after it keeps an empty value from being dereferenced.
    EXPECT_TRUE(gps.altitude) << c.name << ": the movie's altitude is lost";
    if (gps.altitude) {
      EXPECT_NEAR(*gps.altitude, c.altitude, 1e-3) << c.name;
    }
  }
}

// A phone records its make and model among Apple's keys, a camera (and exiftool) in the user data:
// the movie keeps the camera it was shot with, as a photo does.
TEST(ContainerFromFiles, AMoviesCameraIsRead) {
  test::MetadataTempFolder folder;
  // The two cases write the same pair of facts to different places in the movie, so a reader that
  // knows only one of them fails one case.
  const struct {
    const char* name;
    std::vector<std::string> tags;
    const char* make;
    const char* model;
  } cases[] = {
      {"IMG_0001.MOV", {"-Keys:Make=Apple", "-Keys:Model=iPhone 15 Pro"}, "Apple", "iPhone 15 Pro"},
      {"MVI_0002.MP4", {"-UserData:Make=Canon", "-UserData:Model=Canon EOS R5"}, "Canon", "Canon EOS R5"},
  };
  for (const auto& c : cases) {
    const std::string path = folder.file(c.name);
    if (!test::writeRotatedMP4(path, 64, 32, 0)) GTEST_SKIP() << "no MPEG-4 encoder";
    test::tagWithExiftool(path, c.tags);
    auto container = MetaUtilities::metaContainer(path);
    ASSERT_TRUE(container->exif) << c.name;
    EXPECT_EQ(container->exif->photo.make, c.make) << c.name;
    EXPECT_EQ(container->exif->photo.model, c.model) << c.name;
  }
}

// An ISO box: its 32-bit size, its type and its bytes.
std::string box(const std::string& type, const std::string& body) {
  // The size counts its own eight bytes of header. A 12-byte body, as in the ftyp below, gives 20
  // and so the bytes 00 00 00 14, highest first; each cast keeps the low eight bits of its shifted
  // value.
  const auto size = static_cast<std::uint32_t>(8 + body.size());
  std::string bytes = {static_cast<char>(size >> 24), static_cast<char>(size >> 16), static_cast<char>(size >> 8),
                       static_cast<char>(size)};
  return bytes + type + body;
}

// The movie's XMP is found where Adobe's toolkit and exiftool put it and nowhere else; a box
// whose size runs past its parent or the file ends the walk without a crash.
TEST(ContainerFromFiles, AMoviesXMPPacketIsFoundInItsBoxes) {
  const std::string xmpUuid("\xBE\x7A\xCF\xCB\x97\xA9\x42\xE8\x9C\x71\x99\x94\x91\xE3\xAF\xAC", 16);
  const std::string packet = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>";
  // The length is spelled out because a plain C string would end at the first zero byte.
  const std::string ftyp = box("ftyp", std::string("isom\0\0\0\0isom", 12));
  const std::string mdat = box("mdat", std::string(64, '\0'));
  // A 32-bit size of 1 means that the real size follows the type as 64 bits. Here it is 0x18, or
  // 24: 16 bytes of header and the eight zeros appended next. A walk that took the 1 literally
  // would never reach the packet behind it.
  std::string wide("\0\0\0\1mdat\0\0\0\0\0\0\0\x18", 16);
  wide += std::string(8, '\0');
  const struct {
    const char* name;
    std::string bytes;
    // The damaged cases differ in where the walk ends. A size past the file, or one of 4 that
    // cannot cover its own header, stops it at the top level, so a good uuid box behind the latter
    // stays unfound. A udta claiming 256 bytes inside a 16-byte moov only ends the search within
    // moov; moov's own size is sound, so the uuid box after it is reached.
    bool found;
  } cases[] = {
      {"uuid after the media", ftyp + mdat + box("uuid", xmpUuid + packet), true},
      {"after a 64-bit box", ftyp + wide + box("uuid", xmpUuid + packet), true},
      {"moov/udta/XMP_",
       ftyp + box("moov", box("mvhd", std::string(100, '\0')) + box("udta", box("XMP_", packet))) + mdat, true},
      {"another uuid", ftyp + box("uuid", std::string(16, 'u') + packet), false},
      {"XMP_ outside udta", ftyp + box("moov", box("XMP_", packet)), false},
      {"size past the file", ftyp + std::string("\x7F\0\0\0uuid", 8) + xmpUuid + packet, false},
      {"size below its header", ftyp + std::string("\0\0\0\4moov", 8) + box("uuid", xmpUuid + packet), false},
      {"child past its parent", ftyp + box("moov", std::string("\0\0\1\0udta", 8)) + box("uuid", xmpUuid + packet),
       true},
      {"truncated header", ftyp + std::string("\0\0", 2), false},
  };
  test::MetadataTempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = folder.file("clip.mp4");
    // The cases reuse one path, so the file is truncated first; otherwise the tail of a longer
    // case could remain behind a shorter one.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
    const auto found = embeddedXMPPacket(path);
    ASSERT_EQ(found.has_value(), c.found);
    if (found) {
      EXPECT_EQ(std::string(found->begin(), found->end()), packet);
    }
  }
}

// A HEIF still (a phone's HEIC) keeps its EXIF as an item of its meta box. Its bytes here: the
// TIFF part exiftool wrote into a JPEG, behind the four-byte offset and "Exif" header of the item.
std::string heifWithExif(const std::string& tiff) {
  const auto be16 = [](unsigned v) { return std::string{static_cast<char>(v >> 8), static_cast<char>(v)}; };
  const auto be32 = [&](std::uint32_t v) { return be16(v >> 16) + be16(v & 0xFFFF); };
  // A full box puts one byte of version and three of flags before its body. Shifting the version
  // into the top byte leaves the flags zero, so version 2 becomes 02 00 00 00.
  const auto full = [&](const std::string& type, unsigned version, const std::string& body) {
    return box(type, be32(version << 24) + body);
  };
  // The leading number says how many bytes to skip to the TIFF header: 6, the length of "Exif" and
  // its two zeros.
  const std::string payload = be32(6) + std::string("Exif\0\0", 6) + tiff;
  const std::string ftyp = box("ftyp", "heic" + be32(0) + "mif1heic");
  // The item's location is an absolute position in the file, which depends on the size of this
  // very box, so the box is built by a function of that position.
  const auto meta = [&](std::uint32_t offset) {
    const std::string hdlr = full("hdlr", 0, be32(0) + "pict" + std::string(13, '\0'));
    // Declares item 1 with the type Exif. The location box below uses the same number, and that
    // link leads a reader from the type to the bytes.
    const std::string infe = full("infe", 2, be16(1) + be16(0) + "Exif" + std::string(1, '\0'));
    // The byte 0x44 gives offsets and lengths four bytes each, and the zero after it means no base
    // offset. Then come one item, its number 1, data in this same file, and one extent with its
    // position and length.
    const std::string iloc = full("iloc", 0,
                                  std::string("\x44\x00", 2) + be16(1) + be16(1) + be16(0) + be16(1) + be32(offset) +
                                      be32(static_cast<std::uint32_t>(payload.size())));
    return full("meta", 0, hdlr + full("pitm", 0, be16(1)) + full("iinf", 0, be16(1) + infe) + iloc);
  };
  // The position is a fixed four bytes wide, so a trial box built with 0 is as long as the final
  // one. That makes 24 bytes of ftyp, 124 of meta and 8 of mdat header, and the payload starts at
  // 156.
  const auto at = static_cast<std::uint32_t>(ftyp.size() + meta(0).size() + 8);
  return ftyp + meta(at) + box("mdat", payload);
}

// A phone's HEIC photo carries its place (and its time) in its EXIF as a JPEG does: a folder of
// them, or a takeout, keeps where each was taken.
TEST(ContainerFromFiles, AHEICPhotoKeepsItsPlace) {
  test::MetadataTempFolder folder;
  const std::string jpeg = folder.file("source.jpg");
  test::writeTestImage(jpeg, 40, 30);
  test::tagWithExiftool(jpeg, {"-GPSLatitude=33.8568", "-GPSLatitudeRef=S", "-GPSLongitude=151.2153",
                               "-GPSLongitudeRef=E", "-DateTimeOriginal=2023:07:15 12:00:00"});
  // Takes the EXIF block out of the tagged JPEG as raw bytes, to be wrapped again as a HEIF item.
  const auto [status, tiff] = test::runProgram({"exiftool", "-b", "-Exif", jpeg});
  ASSERT_EQ(status, 0);
  // A TIFF header alone is eight bytes, so anything useful must be longer.
  ASSERT_GT(tiff.size(), 8u);
  const std::string heic = folder.file("IMG_0001.HEIC");
  std::ofstream(heic, std::ios::binary) << heifWithExif(tiff);
  // The file is a sound HEIF: exiftool reads the place out of it.
  const auto [checked, printed] = test::runProgram({"exiftool", "-n", "-s3", "-GPSLatitude#", heic});
  ASSERT_EQ(checked, 0);
  ASSERT_NE(printed.find("33.8568"), std::string::npos) << printed;

  auto container = MetaUtilities::metaContainer(heic);
  ASSERT_TRUE(container->exif) << "no EXIF read from the HEIC file";
  ASSERT_TRUE(container->exif->gps.signedLatitude() && container->exif->gps.signedLongitude())
      << "the HEIC photo's place is lost";
  // The file stores 33.8568 with the reference S; the minus comes from that reference.
  EXPECT_NEAR(*container->exif->gps.signedLatitude(), -33.8568, 1e-6);
  EXPECT_NEAR(*container->exif->gps.signedLongitude(), 151.2153, 1e-6);
  EXPECT_TRUE(container->exif->captureDate());
}

TEST(PixelmatorDocuments, ZipDocumentGivesXmpAndSize) {
  test::MetadataTempFolder folder;
  // Only the x prefix is declared, and the keywords sit in a Seq rather than the usual Bag. The
  // description and keywords must still be found under their prefixed names.
  std::string xmp =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"XMP Core 6.0\"><rdf:RDF><rdf:Description>"
      "<dc:description><rdf:Alt><rdf:li>Déjà vu</rdf:li></rdf:Alt></dc:description>"
      "<dc:subject><rdf:Seq><rdf:li>one</rdf:li><rdf:li>two</rdf:li></rdf:Seq></dc:subject>"
      "</rdf:Description></rdf:RDF></x:xmpmeta>";
  std::string path = folder.file("picture.pxd");
  test::writePixelmatorDocument(path, xmp, 4032, 3024);
  auto reader = KespPixelmatorReader::open(path);
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->getXmp(), xmp);
  EXPECT_EQ(reader->getSize(), std::make_pair(4032.0, 3024.0));
  // The path is kept as a separate string because it is needed after the reader is gone. The
  // extracted database lives exactly as long as the reader, and resetting it must remove the file.
  std::string copy = reader->databasePath();
  EXPECT_TRUE(std::filesystem::exists(copy));
  reader.reset();
  EXPECT_FALSE(std::filesystem::exists(copy));

  auto container = MetaUtilities::metaContainer(path);
  EXPECT_EQ(container->description, "Déjà vu");
  EXPECT_EQ(container->iptc->content.keywords, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(container->exif->image.pixelWidth, 4032);

  std::ofstream(folder.file("notzip.pxd")) << "plain";
  EXPECT_FALSE(KespPixelmatorReader::open(folder.file("notzip.pxd")));
  // A directory can carry the same extension; open refuses it just as it refuses a file that is
  // not a zip archive.
  std::filesystem::create_directory(folder.file("package.pxd"));
  EXPECT_FALSE(KespPixelmatorReader::open(folder.file("package.pxd")));
}

TEST(PNGTextChunks, ChunksBeforeTheImageData) {
  test::MetadataTempFolder folder;
  std::string path = folder.file("text.png");
  // Title appears twice and the later value replaces the earlier, so three chunks give two
  // entries. The last argument goes after the image data, where reading has already stopped.
  test::writePNGWithText(path, {{"Title", "A"}, {"Comment", "B"}, {"Title", "C"}}, {{"After", "late"}});
  auto chunks = PngImage::readTextChunks(path);
  ASSERT_TRUE(chunks);
  EXPECT_EQ(chunks->size(), 2U);
  EXPECT_EQ(chunks->at("Title"), "C");
  EXPECT_EQ(chunks->count("After"), 0U);
  std::string plain = folder.file("plain.png");
  test::writePNGWithText(plain, {}, {});
  // An intact file without text gives an empty map, whereas a missing or damaged one gives no map
  // at all.
  EXPECT_TRUE(PngImage::readTextChunks(plain)->empty());
  EXPECT_FALSE(PngImage::readTextChunks(folder.file("missing.png")));
  // A damaged file is reported, never ends the process.
  std::ofstream(folder.file("bad.png")) << "\x89PNG\r\n\x1a\n garbage that is not a chunk";
  EXPECT_FALSE(PngImage::readTextChunks(folder.file("bad.png")));
  // A text chunk declaring 2 GB is refused from its header, before anything is allocated for it.
  std::string huge;
  {
    std::ifstream in(plain, std::ios::binary);
    huge.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_GT(huge.size(), 33U);
  // Offset 33 is the first byte after the 8-byte signature and the 25-byte IHDR chunk, so the new
  // chunk comes next in line. Its length field reads 0x746C6512, about 1.95 billion, which is
  // within what PNG permits, while only 13 bytes of content are supplied.
  huge.insert(33, std::string("\x74\x6c\x65\x12iTXtTitle\0\0\0en\0\0x", 21));
  std::ofstream(folder.file("huge.png"), std::ios::binary) << huge;
  EXPECT_FALSE(PngImage::readTextChunks(folder.file("huge.png")));
}

TEST(PropertyRecords, IPTCAndEXIFFromDictionaries) {
  PropertyDictionary iptc{
      {std::string(io::kCGImagePropertyIPTCByline), PropertyValue("Ann, Bob")},
      {std::string(io::kCGImagePropertyIPTCKeywords), PropertyValue(PropertyArray{PropertyValue("k")})},
      {std::string(io::kCGImagePropertyIPTCDateCreated), PropertyValue("20210314")},
      {std::string(io::kCGImagePropertyIPTCTimeCreated), PropertyValue("101500+0100")},
  };
  // The by-line is one text and is split at the comma into two creators. Date and time come from
  // separate entries and are joined before the offset of +0100 is applied.
  IPTC record = iptcFromImageProperties(&iptc, nullptr);
  EXPECT_EQ(record.contact.creator, (std::vector<std::string>{"Ann", "Bob"}));
  EXPECT_EQ(record.content.keywords, (std::vector<std::string>{"k"}));
  EXPECT_EQ(metaDateToUnixSeconds(*record.image.dateCreated), 1615713300.0);  // 09:15 UTC
  PropertyDictionary tiff{{std::string(io::kCGImagePropertyTIFFArtist), PropertyValue("Zoë")},
                          {std::string(io::kCGImagePropertyTIFFDateTime), PropertyValue("garbage")}};
  // Without an IPTC dictionary the creator is taken from the TIFF artist, and a date that does not
  // parse is left out instead of failing the record.
  IPTC fromTiff = iptcFromImageProperties(nullptr, &tiff);
  EXPECT_EQ(fromTiff.contact.creator, (std::vector<std::string>{"Zoë"}));
  EXPECT_FALSE(fromTiff.image.dateCreated);

  // Mixes usable values with ones the record must refuse: an unknown colour space, two ISO speeds
  // where one is expected, a lens list one entry short and an unreadable date.
  PropertyDictionary exif{
      {std::string(io::kCGImagePropertyExifShutterSpeedValue), PropertyValue(8.0)},
      {std::string(io::kCGImagePropertyExifApertureValue), PropertyValue(4.0)},
      {std::string(io::kCGImagePropertyExifColorSpace), PropertyValue(3)},
      {std::string(io::kCGImagePropertyExifFlash), PropertyValue(25)},
      {std::string(io::kCGImagePropertyExifISOSpeedRatings),
       PropertyValue(PropertyArray{PropertyValue(100), PropertyValue(200)})},
      {std::string(io::kCGImagePropertyExifLensSpecification),
       PropertyValue(PropertyArray{PropertyValue(24.0), PropertyValue(70.0), PropertyValue(2.8)})},
      {std::string(io::kCGImagePropertyExifDateTimeOriginal), PropertyValue("not a date")},
  };
  PropertyDictionary tiff2{{std::string(io::kCGImagePropertyTIFFDateTime), PropertyValue("2021:03:14 10:15:00")},
                           {std::string(io::kCGImagePropertyTIFFOrientation), PropertyValue(9)}};
  // The direction is negative on purpose; it has to come back within a full circle.
  PropertyDictionary gps{{std::string(io::kCGImagePropertyGPSLatitude), PropertyValue(33.5)},
                         {std::string(io::kCGImagePropertyGPSLatitudeRef), PropertyValue("S")},
                         {std::string(io::kCGImagePropertyGPSImgDirection), PropertyValue(-90.5)}};
  EXIF e = exifFromImageProperties(&exif, &tiff2, nullptr, &gps);
  // Shutter speed and aperture are APEX values, which are logarithms: 8 means 2 to the power of
  // -8, or 1/256 s, and an aperture value of 4 means 2 to the power of 4/2, or f/4.
  EXPECT_DOUBLE_EQ(*e.exposure.exposureTime, 1.0 / 256);
  EXPECT_DOUBLE_EQ(*e.exposure.aperture, 4.0);
  EXPECT_FALSE(e.photo.colorSpace);
  // The stored orientation is 9, and EXIF defines only 1 to 8.
  EXPECT_FALSE(e.image.orientation);
  // Flash 25 is 11001 in binary. The lowest bit says that it fired, and bits 3 and 4 hold the
  // mode, here 3.
  EXPECT_TRUE(e.flash.exifFired);
  EXPECT_EQ(e.flash.exifMode, 3);
  EXPECT_FALSE(e.exposure.ISO);
  EXPECT_EQ(e.photo.maxFocalLength, 70.0);
  EXPECT_FALSE(e.photo.minFocalAperture);
  // A full turn is added to the negative angle: -90.5 + 360 = 269.5.
  EXPECT_DOUBLE_EQ(*e.gps._imgDirection, 269.5);
  EXPECT_EQ(e.gps.signedLatitude(), -33.5);
  // An original date that does not read keeps the valid capture date.
  EXPECT_TRUE(e._captureDate);
  EXPECT_FALSE(e._originalDate);
}

TEST(MetaUtilitiesTest, TextListsBlobsAndFlips) {
  PropertyValue text("a, b,,c");
  // Splitting trims the blank before b and drops the empty piece between the two commas. With the
  // two-character separator on the next check the text stays whole.
  EXPECT_EQ(MetaUtilities::stringArray(&text, std::string(","), true), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(MetaUtilities::stringArray(&text, std::string(", "), true), (std::vector<std::string>{"a, b,,c"}));
  PropertyValue list(PropertyArray{PropertyValue("x,y")});
  // A value that is already a list is passed on entry by entry, so the comma inside one is not a
  // separator.
  EXPECT_EQ(MetaUtilities::stringArray(&list, std::string(","), true), (std::vector<std::string>{"x,y"}));
  PropertyValue number(5);
  EXPECT_FALSE(MetaUtilities::stringArray(&number, std::string(","), true));

  std::string text300(300, 'x');
  auto blob = MetaUtilities::compressedTextBlob(text300);
  ASSERT_TRUE(blob);
  // 300 is 1 * 256 + 44, hence the length bytes 0, 0, 1, 44 ahead of the stream's own two-byte
  // header.
  EXPECT_EQ(std::vector<uint8_t>(blob->begin(), blob->begin() + 6), (std::vector<uint8_t>{0, 0, 1, 44, 0x78, 0x5E}));
  EXPECT_EQ(MetaUtilities::uncompressedBlob(*blob), std::vector<uint8_t>(text300.begin(), text300.end()));
  std::string xmp = "<x:xmpmeta and more";
  std::vector<uint8_t> xmpBytes(xmp.begin(), xmp.end());
  // Input that does not look like a compressed blob comes back unchanged, whether it is a plain
  // packet or, as below, bytes with no zlib header after the first four.
  EXPECT_EQ(MetaUtilities::uncompressedBlob(xmpBytes), xmpBytes);
  std::vector<uint8_t> garbage{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  EXPECT_EQ(MetaUtilities::uncompressedBlob(garbage), garbage);
  // A prefix smaller than the content, and a damaged stream, are errors.
  auto lying = *blob;
  // The prefix now claims 10 bytes for a stream that inflates to 300.
  lying[2] = 0;
  lying[3] = 10;
  EXPECT_THROW(MetaUtilities::uncompressedBlob(lying), CompressedBlobError);
  auto damaged = *blob;
  // Removes the four-byte checksum that closes a zlib stream and two bytes of data before it, then
  // adds one wrong byte.
  damaged.resize(damaged.size() - 6);
  damaged.push_back(0xFF);
  EXPECT_THROW(MetaUtilities::uncompressedBlob(damaged), CompressedBlobError);

  using O = EXIF::EXIFOrientation;
  // The picture is mirrored before its turn: EXIF's 7 is the mirror turned 90 degrees.
  EXPECT_EQ(flipped(O::RightTop, FlipType::FlipHorizontal), O::RightBottom);
  // A flip is its own inverse, so doing it twice must restore whichever orientation it began with.
  for (auto flip : {FlipType::FlipHorizontal, FlipType::FlipVertical, FlipType::FlipBoth}) {
    for (O o : allCases<O>()) EXPECT_EQ(flipped(flipped(o, flip), flip), o);
  }
  EXPECT_EQ(flipped(O::TopLeft, FlipType::FlipBoth), O::BottomRight);
  test::MetadataTempFolder folder;
  EXPECT_EQ(MetaUtilities::directoryURL(folder.path()), folder.path());
  EXPECT_FALSE(MetaUtilities::directoryURL(folder.file("missing")));
}

// The blob of a packet is the catalogs' form: the big-endian length, then one zlib stream with the
// 0x78 0x5E header, which zlib itself inflates to the text and ends where the blob ends. Texts of
// every size, one after another on a thread and on two threads at once, so that a state kept from
// the text before shows as other bytes for the same text.
TEST(MetaUtilitiesTest, CompressedBlobsAreZlibStreamsBehindTheirLength) {
  std::string mixed;
  // Arithmetic instead of a random source gives the same long text on each run, with enough
  // repeated markup to compress well.
  for (int i = 0; i < 20000; ++i) mixed += std::to_string(i * 7919 % 1009) + (i % 3 ? "<rdf:li>" : ", ");
  // The long text stands at index 3, which the compression check below relies on. The order puts
  // short texts after long ones, where leftovers of an earlier call would show.
  const std::vector<std::string> texts{"", "x", std::string(300, 'x'), mixed, "<x:xmpmeta/>", mixed.substr(0, 777)};
  const auto inflatedByZlib = [](const std::vector<uint8_t>& blob, size_t size) {
    // One spare byte lets a stream that is longer than its text show up in the total, and leaves
    // some room for output even when the text is empty.
    std::string text(size + 1, '\0');
    z_stream stream{};
    EXPECT_EQ(inflateInit(&stream), Z_OK);
    // Skips the length prefix, which is not part of the stream. The cast is needed because zlib
    // declares its input pointer without const, though it does not write there.
    stream.next_in = const_cast<Bytef*>(blob.data() + 4);
    stream.avail_in = static_cast<uInt>(blob.size() - 4);
    stream.next_out = reinterpret_cast<Bytef*>(text.data());
    stream.avail_out = static_cast<uInt>(text.size());
    // zlib reports the end only after the whole stream has been decoded and its checksum matched.
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
    EXPECT_EQ(stream.avail_in, 0u) << "bytes after the stream";
    text.resize(stream.total_out);
    inflateEnd(&stream);
    return text;
  };
  std::vector<std::vector<uint8_t>> first;
  for (const auto& text : texts) first.push_back(*MetaUtilities::compressedTextBlob(text));
  for (size_t i = 0; i < texts.size(); ++i) {
    const auto& blob = first[i];
    const auto n = static_cast<uint32_t>(texts[i].size());
    ASSERT_GT(blob.size(), 6u);
    EXPECT_EQ(std::vector<uint8_t>(blob.begin(), blob.begin() + 6),
              (std::vector<uint8_t>{static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
                                    static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n), 0x78, 0x5E}));
    EXPECT_EQ(inflatedByZlib(blob, texts[i].size()), texts[i]) << "a text of " << n << " bytes";
    EXPECT_EQ(MetaUtilities::uncompressedBlob(blob), std::vector<uint8_t>(texts[i].begin(), texts[i].end()));
  }
  EXPECT_LT(first[3].size(), mixed.size() / 3);
  // Compares against the blobs of the first pass. It only reads the shared vectors, so two threads
  // may run it at once without a lock. A failed ASSERT inside leaves just this lambda.
  const auto checkAll = [&] {
    for (int round = 0; round < 2; ++round) {
      for (size_t i = 0; i < texts.size(); ++i) {
        const auto blob = MetaUtilities::compressedTextBlob(texts[i]);
        ASSERT_TRUE(blob);
        EXPECT_EQ(*blob, first[i]) << "a text of " << texts[i].size() << " bytes";
      }
    }
  };
  checkAll();
  std::thread other(checkAll);
  checkAll();
  // The thread works on locals of this test, so it has to finish before they are destroyed.
  other.join();
}

TEST(XMLHelpers, ListsAndText) {
  auto element = XMLElement::parse(
      "<root><crs:Curve><rdf:Seq><rdf:li>0, 0</rdf:li><rdf:li>255, x, 255</rdf:li><rdf:li></rdf:li></rdf:Seq>"
      "</crs:Curve></root>");
  ASSERT_TRUE(element);
  auto lists = integerLists(*element, "crs:Curve");
  ASSERT_TRUE(lists);
  // The item that is not a number is dropped from its list, and the empty element still yields an
  // empty list, so a list keeps its place among the others.
  EXPECT_EQ(*lists, (std::vector<std::vector<int64_t>>{{0, 0}, {255, 255}, {}}));
  EXPECT_FALSE(integerLists(*element, "crs:Missing"));
  XMLElement a{"a", std::nullopt, {{"z", "1"}, {"b", "<"}}, {}};
  // Attributes come out sorted by name whatever order they were given in, the less-than sign is
  // escaped, and an element with neither text nor children closes itself.
  EXPECT_EQ(a.xmlText(), "<a b=\"&lt;\" z=\"1\" />");
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

TEST(ImagePropertiesBuilder, ContainerIntoDictionaries) {
  namespace io = imageio;
  MetaContainer bare;
  bare.description = "desc";
  auto result = MetaUtilities::imageProperties(bare, false, true);
  // Even a container without an EXIF record yields dictionaries. The EXIF one then holds nothing
  // but an empty lens list, and the description goes to the TIFF one.
  EXPECT_EQ(result.size(), 3U);
  const auto* exif = findDictionary(&result, io::kCGImagePropertyExifDictionary);
  ASSERT_TRUE(exif);
  EXPECT_EQ(exif->size(), 1U);
  EXPECT_TRUE(findProperty(exif, io::kCGImagePropertyExifLensSpecification)->arrayValue()->empty());
  EXPECT_EQ(
      findText(findDictionary(&result, io::kCGImagePropertyTIFFDictionary), io::kCGImagePropertyTIFFImageDescription),
      "desc");
  bare.rating = 2;
  auto withIPTC = MetaUtilities::imageProperties(bare, true, false);
  const auto* iptc = findDictionary(&withIPTC, io::kCGImagePropertyIPTCDictionary);
  ASSERT_TRUE(iptc);
  EXPECT_EQ(findInteger(iptc, io::kCGImagePropertyIPTCStarRating), 2);
  // The contact dictionary is present although no contact detail was set.
  EXPECT_TRUE(findDictionary(iptc, io::kCGImagePropertyIPTCCreatorContactInfo));

  MetaContainer full;
  EXIF e;
  e.exposure.aperture = 2.8;
  e.exposure.ISO = 400;
  e.photo.colorSpace = EXIF::EXIFColorSpace::Uncalibrated;
  e.photo.minFocalLength = 24;
  e.photo.maxFocalAperture = 4;
  e.gps.setLatitude(48.8, std::optional<std::string>("S"));
  full.exif = e;
  IPTC i;
  i.contact.creator = std::vector<std::string>{"Ann", "Bob"};
  i.image.dateCreated = metaDateFromUnixSeconds(1622548800);  // 2021-06-01 12:00 UTC
  full.iptc = i;
  auto props = MetaUtilities::imageProperties(full, true, true);
  exif = findDictionary(&props, io::kCGImagePropertyExifDictionary);
  // The f-number is turned back into an APEX value: 2 * log2(2.8) is about 2.97.
  EXPECT_NEAR(*findNumber(exif, io::kCGImagePropertyExifApertureValue), 2.97, 0.01);
  EXPECT_EQ(findText(exif, io::kCGImagePropertyExifColorSpace), "65535");
  EXPECT_EQ(findProperty(exif, io::kCGImagePropertyExifISOSpeedRatings)->arrayValue()->size(), 1U);
  // Two of the lens values were set, and the list has entries for just these, without placeholders
  // for the rest.
  EXPECT_EQ(findProperty(exif, io::kCGImagePropertyExifLensSpecification)->arrayValue()->size(), 2U);
  const auto* gps = findDictionary(&props, io::kCGImagePropertyGPSDictionary);
  // The latitude was set with the reference S, yet its number carries no minus; the hemisphere is
  // left to the reference entry.
  EXPECT_EQ(findText(gps, io::kCGImagePropertyGPSLatitude), "48.8");
  EXPECT_EQ(findText(gps, io::kCGImagePropertyGPSLatitudeRef), "S");
  iptc = findDictionary(&props, io::kCGImagePropertyIPTCDictionary);
  // The creators are joined with a comma and a blank, a form the reading side splits again, and
  // the same text also goes to the TIFF artist.
  EXPECT_EQ(findText(iptc, io::kCGImagePropertyIPTCByline), "Ann, Bob");
  // Date, time and offset share this one text, unlike the separate date and time entries accepted
  // when reading.
  EXPECT_EQ(findText(iptc, io::kCGImagePropertyIPTCDateCreated), "20210601T120000+0000");
  EXPECT_EQ(findText(findDictionary(&props, io::kCGImagePropertyTIFFDictionary), io::kCGImagePropertyTIFFArtist),
            "Ann, Bob");
}

// The dictionaries hold the altitude as a magnitude with its reference, as image files do.
TEST(ImagePropertiesBuilder, AltitudeBelowSeaLevelIsAMagnitudeWithItsReference) {
  namespace io = imageio;
  for (const double altitude : {-430.5, 430.5}) {
    SCOPED_TRACE(altitude);
    MetaContainer container;
    EXIF e;
    e.gps = EXIF::ExifGPS(31.5, 35.5, altitude, std::nullopt);
    container.exif = e;
    auto props = MetaUtilities::imageProperties(container, false, true);
    const auto* gps = findDictionary(&props, io::kCGImagePropertyGPSDictionary);
    EXPECT_EQ(findText(gps, io::kCGImagePropertyGPSAltitude), "430.5");
    EXPECT_EQ(findInteger(gps, io::kCGImagePropertyGPSAltitudeRef), altitude < 0 ? 1 : 0);
    // Reads the dictionary back in, so writer and reader must agree on the reference: -430.5
    // leaves as "430.5" with 1 and returns with its sign.
    EXPECT_EQ(exifFromImageProperties(nullptr, nullptr, nullptr, gps).gps.altitude, altitude);
  }
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

TEST(OrientationRewriter, WritesDataWithTheNewOrientation) {
  test::MetadataTempFolder folder;
  std::string source = folder.file("source.jpg");
  test::writeTestImage(source, 40, 20);
  auto bytes = MetaUtilities::data(source);
  std::string target = folder.file("rotated.jpg");
  ASSERT_TRUE(MetaUtilities::writeImage(bytes, target, EXIF::EXIFOrientation::RightTop));
  // Reads the orientation back from the new file through the container, and the JSON check after
  // it confirms that the tag is really stored in the file's EXIF.
  EXPECT_EQ(MetaUtilities::metaContainer(target)->exif->image.orientation, EXIF::EXIFOrientation::RightTop);
  auto json = ExivLib().readJSONStringFrom(target);
  ASSERT_TRUE(json);
  EXPECT_NE(json->find("\"Exif.Image.Orientation\":"), std::string::npos);
  EXPECT_FALSE(MetaUtilities::writeImage({1, 2, 3}, folder.file("junk.jpg"), EXIF::EXIFOrientation::TopLeft));
  // Data that is not an image must be refused without leaving a partial or empty file at the
  // target.
  EXPECT_FALSE(std::filesystem::exists(folder.file("junk.jpg")));
}

}  // namespace
}  // namespace tremoline::kit
