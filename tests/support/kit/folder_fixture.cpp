/*
 * Builds photo folders with the sidecars and caches that several photo programs leave, for tests
 * that read them. The lower half makes bytes: EXIF blocks spliced into encoded JPEGs, XMP, DxO and
 * ON1 texts, and UTF-16 strings. On top of it, one builder writes a small mixed tree and another a
 * tree with a folder for each kind of sidecar, partly by running exiftool. The cache builder
 * relies on the version ids in the DxO and ON1 sidecars, and its caches are found only after the
 * locations have been pointed at the same home folder.
 */
#include "support/kit/folder_fixture.h"

#include <leveldb/db.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

#include "kit/sidecars/on1_preview_databases.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "support/image_fixtures.h"
#include "support/kit/metadata/metadata_fixtures.h"
#include "support/tiff_builder.h"

namespace tremoline::testing {

namespace fs = std::filesystem;

namespace {

// High byte first, as both a big-endian TIFF and a JPEG segment length need it: 0x0112 becomes 01
// 12.
void put16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  put16(out, static_cast<std::uint16_t>(value >> 16));
  put16(out, static_cast<std::uint16_t>(value & 0xFFFF));
}
// Writes one IFD entry of 2 + 2 + 4 + 4 = 12 bytes, the size that the offsets in exifBlock count
// on.
void entry(std::vector<std::uint8_t>& out, std::uint16_t tag, std::uint16_t type, std::uint32_t count,
           std::uint32_t value) {
  put16(out, tag);
  put16(out, type);
  put32(out, count);
  put32(out, value);
}

// A big-endian TIFF: IFD0 with orientation and the EXIF pointer, the EXIF IFD with DateTimeOriginal.
std::vector<std::uint8_t> exifBlock(const std::optional<std::string>& date, std::optional<std::uint16_t> orientation) {
  std::vector<std::uint8_t> tiff = {'M', 'M', 0, 42};
  // IFD0 follows directly on the 8-byte header.
  put32(tiff, 8);
  const std::uint16_t ifd0Count = static_cast<std::uint16_t>((orientation ? 1 : 0) + (date ? 1 : 0));
  // Header, entry count, 12 bytes an entry and the 4-byte link to the next IFD. With both a date
  // and an orientation this is 8 + 2 + 24 + 4 = 38, with a date alone 26.
  const std::uint32_t exifOffset = 8 + 2 + ifd0Count * 12 + 4;
  put16(tiff, ifd0Count);
  // A 16-bit value sits at the start of the 4-byte field, which in big-endian order is the upper
  // half: 6 is stored as 00 06 00 00. Unshifted, a reader would see 0. This entry comes before the
  // EXIF pointer because TIFF sorts entries by tag.
  if (orientation) entry(tiff, 0x0112, 3, 1, static_cast<std::uint32_t>(*orientation) << 16);
  if (date) entry(tiff, 0x8769, 4, 1, exifOffset);
  put32(tiff, 0);
  if (date) {
    // The text is longer than the four bytes an entry can hold, so it lies behind the EXIF IFD of
    // 2 + 12 + 4 = 18 bytes. With both values set that is 38 + 18 = 56.
    const std::uint32_t dateOffset = exifOffset + 2 + 12 + 4;
    put16(tiff, 1);
    entry(tiff, 0x9003, 2, 20, dateOffset);
    put32(tiff, 0);
    std::string text = *date;
    // The entry promises 20 bytes, so the text is padded or cut to 19 and the zero byte added
    // below completes it.
    text.resize(19, ' ');
    tiff.insert(tiff.end(), text.begin(), text.end());
    tiff.push_back(0);
  }
  std::vector<std::uint8_t> segment = {0xFF, 0xE1};
  // The length counts itself and the six bytes of "Exif" header but not the FF E1 marker. With
  // date and orientation the TIFF has 76 bytes, so the field holds 84.
  put16(segment, static_cast<std::uint16_t>(2 + 6 + tiff.size()));
  const char header[] = {'E', 'x', 'i', 'f', 0, 0};
  segment.insert(segment.end(), header, header + 6);
  segment.insert(segment.end(), tiff.begin(), tiff.end());
  return segment;
}

}  // namespace

std::vector<std::uint8_t> datedJpeg(std::optional<std::string> dateTimeOriginal,
                                    std::optional<std::uint16_t> orientation, int width, int height) {
  auto jpeg = solidImage(static_cast<size_t>(width), static_cast<size_t>(height), 200, 120, 40).jpegData(0.8);
  if (!jpeg || jpeg->size() < 2) throw std::runtime_error("cannot encode the fixture JPEG");
  // With neither value the encoder's JPEG is returned as it is, without the block made here.
  if (!dateTimeOriginal && !orientation) return *jpeg;
  auto block = exifBlock(dateTimeOriginal, orientation);
  // The first two bytes are the start-of-image marker. The EXIF segment goes straight behind it,
  // ahead of the segments the encoder wrote.
  std::vector<std::uint8_t> out(jpeg->begin(), jpeg->begin() + 2);
  out.insert(out.end(), block.begin(), block.end());
  out.insert(out.end(), jpeg->begin() + 2, jpeg->end());
  return out;
}

std::vector<std::uint8_t> cameraJpeg(const CameraExif& camera, int width, int height) {
  auto jpeg = solidImage(static_cast<size_t>(width), static_cast<size_t>(height), 200, 120, 40).jpegData(0.8);
  if (!jpeg || jpeg->size() < 2) throw std::runtime_error("cannot encode the fixture JPEG");
  // Shares the splice with JPEGs from elsewhere; only the picture is made here.
  return withCameraExif(*jpeg, camera);
}

std::vector<std::uint8_t> withCameraExif(const std::vector<std::uint8_t>& jpeg, const CameraExif& camera) {
  // The splice below cuts after the start marker, so the input must begin with one.
  if (jpeg.size() < 2 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) throw std::invalid_argument("not a JPEG");
  // Rationals as cameras write them: exact fractions, not decimals rounded.
  const auto rational = [](std::uint16_t tag, std::uint32_t numerator, std::uint32_t denominator) {
    // A rational is two 32-bit numbers, 8 bytes of data under a count of 1. A shutter divisor of
    // 250 is stored as 1/250.
    TiffEntry entry{tag, 5, 1, {}};
    putTiff32(entry.data, numerator);
    putTiff32(entry.data, denominator);
    return entry;
  };
  const auto tenths = [&](std::uint16_t tag, double value) {
    // Keeps one decimal: 5.6 becomes 56/10, while 1.78 is rounded to 18/10.
    return rational(tag, static_cast<std::uint32_t>(std::lround(value * 10)), 10);
  };
  std::vector<TiffEntry> ifd0, exif;
  // TIFF wants the entries of an IFD in rising tag order, and both lists are filled in that order
  // here. A new field belongs at the place its tag number gives it, not at the end.
  if (camera.make) ifd0.push_back(tiffAscii(0x010F, *camera.make));
  if (camera.model) ifd0.push_back(tiffAscii(0x0110, *camera.model));
  if (camera.orientation) ifd0.push_back(tiffShorts(0x0112, {*camera.orientation}));
  if (camera.shutterDivisor) exif.push_back(rational(0x829A, 1, *camera.shutterDivisor));
  if (camera.fNumber) exif.push_back(tenths(0x829D, *camera.fNumber));
  if (camera.iso) exif.push_back(tiffShorts(0x8827, {*camera.iso}));
  if (camera.dateTimeOriginal) exif.push_back(tiffAscii(0x9003, *camera.dateTimeOriginal));
  if (camera.offsetTimeOriginal) exif.push_back(tiffAscii(0x9011, *camera.offsetTimeOriginal));
  if (camera.flash) exif.push_back(tiffShorts(0x9209, {*camera.flash}));
  if (camera.focalLength) exif.push_back(tenths(0x920A, *camera.focalLength));
  if (camera.subSecTimeOriginal) exif.push_back(tiffAscii(0x9291, *camera.subSecTimeOriginal));
  if (camera.lens) exif.push_back(tiffAscii(0xA434, *camera.lens));
  // The pointer to the EXIF IFD goes in with a dummy value first, so that the size of IFD0 already
  // includes it when the offset is computed.
  if (!exif.empty()) ifd0.push_back(tiffLongs(0x8769, {0}));
  // IFD0 right after the header, the EXIF IFD after it.
  const std::size_t exifOffset = 8 + tiffIfdSize(ifd0);
  // The pointer was pushed last, so back() is that entry. Its real value has the same size as the
  // dummy, which keeps the computed offset right.
  if (!exif.empty()) ifd0.back() = tiffLongs(0x8769, {static_cast<std::uint32_t>(exifOffset)});
  // This TIFF is little-endian, unlike the one from exifBlock, so its numbers must go through
  // putTiff32 and not through put32.
  std::vector<std::uint8_t> tiff = {'I', 'I', 42, 0};
  putTiff32(tiff, 8);
  // The next-IFD link is 0 because the EXIF IFD is reached through its pointer entry, not through
  // the chain.
  const auto first = tiffIfdBytes(ifd0, 8, 0);
  tiff.insert(tiff.end(), first.begin(), first.end());
  if (!exif.empty()) {
    const auto second = tiffIfdBytes(exif, exifOffset, 0);
    tiff.insert(tiff.end(), second.begin(), second.end());
  }
  std::vector<std::uint8_t> out = {0xFF, 0xD8, 0xFF, 0xE1};
  // JPEG lengths are big-endian whatever the byte order of the TIFF inside. The field has 16 bits,
  // so the metadata has to stay below 64 KB.
  put16(out, static_cast<std::uint16_t>(2 + 6 + tiff.size()));
  const char header[] = {'E', 'x', 'i', 'f', 0, 0};
  out.insert(out.end(), header, header + 6);
  out.insert(out.end(), tiff.begin(), tiff.end());
  // Skips the old start marker, which `out` already has. Segments the JPEG came with are kept and
  // follow the new one.
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

void writeText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream stream(path, std::ios::binary | std::ios::trunc);
  stream << text;
  // Also catches a file that could not be opened, since the stream stays in its failed state
  // through the write.
  if (!stream) throw std::runtime_error("cannot write " + path.string());
}

// `attributes` lands inside the opening tag and `elements` between the tags, both unescaped. Each
// attribute line therefore brings its own indent and line end, and a prefix other than rdf, crs or
// x must be declared by the caller.
std::string cameraRawSidecar(const std::string& attributes, const std::string& elements) {
  return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0-c000 1.000000, 0000/00/00-00:00:00\">\n"
         " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
         "  <rdf:Description rdf:about=\"\"\n"
         "    xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\"\n"
         "   crs:Version=\"16.0\"\n"
         "   crs:ProcessVersion=\"11.0\"\n" +
         attributes + "   crs:HasSettings=\"True\">\n" + elements +
         "  </rdf:Description>\n"
         " </rdf:RDF>\n"
         "</x:xmpmeta>\n";
}

std::string utf16WithByteOrderMark(const std::string& utf8, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  // Appends one 16-bit unit in the chosen byte order, the same order as the mark at the start.
  const auto unit = [&](std::uint32_t value) {
    const char high = static_cast<char>(value >> 8), low = static_cast<char>(value & 0xFF);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
  };
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // The lead byte tells how long the sequence is. Continuation bytes are not checked, so the
    // input must be whole, well-formed UTF-8.
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    std::uint32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    // Each further byte adds six bits. For é, C3 A9, the lead leaves 3, and (3 << 6) | 0x29 is
    // 0xE9.
    for (int k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += static_cast<std::size_t>(length);
    // Code points above 16 bits become a surrogate pair. U+1F600 less 0x10000 is 0xF600, whose
    // upper ten bits give D83D and lower ten DE00.
    if (code >= 0x10000) {
      unit(0xD800 + ((code - 0x10000) >> 10));
      unit(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      unit(code);
    }
  }
  return out;
}

std::vector<std::string> treeListing(const fs::path& root) {
  std::vector<std::string> listing;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    // Folders end in "/", so an empty folder and a file of the same name read differently. Paths
    // are relative, and the root itself is not listed.
    listing.push_back(fs::relative(item.path(), root).string() + (item.is_directory() ? "/" : ""));
  }
  // The directory iterator promises no order; sorting makes the listing comparable.
  std::sort(listing.begin(), listing.end());
  return listing;
}

void buildSampleFolderTree(const fs::path& root) {
  writeBytes(root / "2021" / "a.jpg", datedJpeg("2021:03:07 10:00:00", std::nullopt));
  writeText(root / "2021" / "a.on1",
            R"({"photos":{"P1":{"name":"a.jpg","type":2,"metadata":{"Rating":5,"Title":"","Description":"From ON1",)"
            R"("Copyright":"","HierarchicalKeywords":["Family|Kids"]}}}})");
  // Orientation 6 turns the picture by 90 degrees, so the 20 × 10 pixels stored are shown as 10 ×
  // 20. Unequal sides make a missed rotation visible.
  writeBytes(root / "2021" / "b.jpg", datedJpeg("2021:03:07 11:30:00", 6, 20, 10));
  // "Paris" is both a flat keyword and the end of a path, "Sea" is flat in both lists. A reader
  // that simply joins the lists would count them twice.
  writeText(root / "2021" / "b.xmp",
            R"(<x:xmpmeta xmlns:x="adobe:ns:meta/" x:xmptk="Adobe XMP Core 7.0">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about="" xmlns:xmp="http://ns.adobe.com/xap/1.0/"
    xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:lr="http://ns.adobe.com/lightroom/1.0/"
    xmp:Rating="4" xmp:Label="Red">
   <dc:title><rdf:Alt><rdf:li xml:lang="x-default">Beach</rdf:li></rdf:Alt></dc:title>
   <dc:subject><rdf:Bag><rdf:li>Paris</rdf:li><rdf:li>Sea</rdf:li></rdf:Bag></dc:subject>
   <lr:hierarchicalSubject><rdf:Bag><rdf:li>Travel|Paris</rdf:li><rdf:li>Sea</rdf:li></rdf:Bag></lr:hierarchicalSubject>
  </rdf:Description>
 </rdf:RDF>
</x:xmpmeta>
)");
  writeBytes(root / "undated.jpg", datedJpeg(std::nullopt, std::nullopt));
  // The raw file of the pair is plain text, so only its name and extension can place it. The JPEG
  // beside it is real and dated.
  writeText(root / "pair" / "IMG_1.CR2", "not really a raw file");
  writeBytes(root / "pair" / "IMG_1.JPG", datedJpeg("2020:05:03 08:00:00", std::nullopt));
  // DxO's sidecar carries the full file name, extension included, and so belongs to the JPEG and
  // not to the raw file of the same stem.
  writeText(root / "pair" / "IMG_1.JPG.dop",
            "Sidecar = {\n  Source = {\n    Items = {\n      {\n        Rating = 3,\n        Uuid = \"D1\",\n"
            "        IPTC = { statusTitle = \"From DxO\", },\n      },\n    },\n  },\n  Version = \"7.0\",\n}\n");
  writeBytes(root / "corrupt" / "c.jpg", datedJpeg("2019:01:02 12:00:00", std::nullopt));
  // The picture is sound and dated; only its sidecar fails to parse.
  writeText(root / "corrupt" / "c.xmp", "<x:xmpmeta this is not XML");
  writeText(root / "clip.mp4", "not really a video");
  // A hidden file, and below it a picture inside a photo library package: both are real JPEGs, so
  // nothing in their content sets them apart from the others.
  writeBytes(root / ".hidden.jpg", datedJpeg(std::nullopt, std::nullopt));
  writeBytes(root / "Library.photoslibrary" / "inside.jpg", datedJpeg(std::nullopt, std::nullopt));
}

// The value names its own source and field, as in "dxo Headline". A test can thus tell from the
// text alone which sidecar and which key a value was read from.
std::string sideCarKindsText(const std::string& kind, const std::string& key) { return kind + " " + key; }

namespace {

// XML text: the fixture's values hold no markup characters, but names may be CJK or accented.
std::string xmpAlt(const std::string& property, const std::string& value) {
  // The x-default item is the one XMP uses when no language is asked for.
  return "  <" + property + "><rdf:Alt><rdf:li xml:lang='x-default'>" + value + "</rdf:li></rdf:Alt></" + property +
         ">\n";
}

// Writes the XMP as elements grouped by schema, one description for each, where lightroomSidecar
// puts its simple values in attributes of a single description.
std::string exiftoolSidecar() {
  const auto t = [](const std::string& key) { return sideCarKindsText("xmp", key); };
  std::string x = "<?xpacket begin='\xef\xbb\xbf' id='W5M0MpCehiHzreSzNTczkc9d'?>\n";
  x += "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Image::ExifTool 12.76'>\n";
  x += "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n\n";
  x += " <rdf:Description rdf:about=''\n  xmlns:Iptc4xmpCore='http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/'>\n";
  x += "  <Iptc4xmpCore:CountryCode>" + t("ImageCountryCode") + "</Iptc4xmpCore:CountryCode>\n";
  // parseType='Resource' makes the contact fields members of one structure, so they are nested one
  // level deeper than the other properties.
  x += "  <Iptc4xmpCore:CreatorContactInfo rdf:parseType='Resource'>\n";
  // Left is the element name in the file, right the key the text is built from. The two differ
  // often, so a test compares with the right one.
  const std::pair<const char*, const char*> contact[] = {
      {"CiAdrExtadr", "ContactAddress"},   {"CiAdrCity", "ContactCity"},    {"CiAdrCtry", "ContactCountry"},
      {"CiAdrPcode", "ContactPostalCode"}, {"CiAdrRegion", "ContactState"}, {"CiEmailWork", "ContactEmail"},
      {"CiTelWork", "ContactPhone"},       {"CiUrlWork", "ContactWebSite"}};
  for (const auto& [field, key] : contact) {
    x += "   <Iptc4xmpCore:" + std::string(field) + ">" + t(key) + "</Iptc4xmpCore:" + field + ">\n";
  }
  x += "  </Iptc4xmpCore:CreatorContactInfo>\n";
  x += "  <Iptc4xmpCore:IntellectualGenre>" + t("IntelectuelGenre") + "</Iptc4xmpCore:IntellectualGenre>\n";
  x += "  <Iptc4xmpCore:Location>" + t("ImageLocation") + "</Iptc4xmpCore:Location>\n";
  x += "  <Iptc4xmpCore:Scene><rdf:Bag><rdf:li>" + t("Scene") + "</rdf:li></rdf:Bag></Iptc4xmpCore:Scene>\n";
  x += "  <Iptc4xmpCore:SubjectCode><rdf:Bag><rdf:li>" + t("SubjectCode") +
       "</rdf:li></rdf:Bag></Iptc4xmpCore:SubjectCode>\n";
  x += " </rdf:Description>\n\n";
  x += " <rdf:Description rdf:about=''\n  xmlns:dc='http://purl.org/dc/elements/1.1/'>\n";
  // Two creators in an ordered list; only the first carries the marked text.
  x += "  <dc:creator><rdf:Seq><rdf:li>" + t("ContactCreator") +
       "</rdf:li><rdf:li>Second Creator</rdf:li>"
       "</rdf:Seq></dc:creator>\n";
  x += xmpAlt("dc:description", t("Description"));
  x += xmpAlt("dc:rights", t("Copyright"));
  // "Kyōto" is also the last level of the path Places|Japan|Kyōto further down, while "Temples"
  // stands alone in both lists.
  x += "  <dc:subject><rdf:Bag><rdf:li>Kyōto</rdf:li><rdf:li>Temples</rdf:li></rdf:Bag></dc:subject>\n";
  x += xmpAlt("dc:title", t("Title"));
  x += " </rdf:Description>\n\n";
  x += " <rdf:Description rdf:about=''\n  xmlns:exif='http://ns.adobe.com/exif/1.0/'>\n";
  // Adds a fraction and a zone to the time that the picture's own EXIF gives as plain 18:45:31.
  x += "  <exif:DateTimeOriginal>2023-12-02T18:45:31.270-05:00</exif:DateTimeOriginal>\n";
  x += "  <exif:FNumber>56/10</exif:FNumber>\n";
  x += "  <exif:GPSLatitude>35,0.6N</exif:GPSLatitude>\n";
  x += "  <exif:GPSLongitude>135,46.2E</exif:GPSLongitude>\n";
  x += " </rdf:Description>\n\n";
  x += " <rdf:Description rdf:about=''\n  xmlns:lr='http://ns.adobe.com/lightroom/1.0/'>\n";
  x += "  <lr:hierarchicalSubject><rdf:Bag><rdf:li>Places|Japan|Kyōto</rdf:li><rdf:li>Temples</rdf:li>"
       "</rdf:Bag></lr:hierarchicalSubject>\n";
  x += " </rdf:Description>\n\n";
  x += " <rdf:Description rdf:about=''\n  xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/'>\n";
  const std::pair<const char*, const char*> photoshop[] = {{"AuthorsPosition", "JobTitle"},
                                                           {"CaptionWriter", "DescriptionWriter"},
                                                           {"City", "ImageCity"},
                                                           {"Country", "ImageCountry"},
                                                           {"Category", "Category"},
                                                           {"Credit", "CreditLine"},
                                                           {"Headline", "Headline"},
                                                           {"Instructions", "Instructions"},
                                                           {"Source", "Source"},
                                                           {"State", "ImageState"},
                                                           {"TransmissionReference", "JobIdentifier"}};
  for (const auto& [field, key] : photoshop) {
    x += "  <photoshop:" + std::string(field) + ">" + t(key) + "</photoshop:" + field + ">\n";
  }
  // The first item has the marked text and the second is a plain word, so a reader that stops
  // after one item shows up.
  x += "  <photoshop:SupplementalCategories><rdf:Bag><rdf:li>" + t("SupplementalCategories") +
       "</rdf:li><rdf:li>Festivals</rdf:li></rdf:Bag></photoshop:SupplementalCategories>\n";
  x += " </rdf:Description>\n\n";
  // exiftool keeps a document's own prefix; this one binds "xap" to the xmp schema.
  x += " <rdf:Description rdf:about=''\n  xmlns:xap='http://ns.adobe.com/xap/1.0/'>\n";
  x += "  <xap:Label>Blue</xap:Label>\n  <xap:Rating>4</xap:Rating>\n";
  x += " </rdf:Description>\n\n";
  x += " <rdf:Description rdf:about=''\n  xmlns:xmpRights='http://ns.adobe.com/xap/1.0/rights/'>\n";
  x += xmpAlt("xmpRights:UsageTerms", t("UsageTerms"));
  x += "  <xmpRights:WebStatement>" + t("CopyrightInfoUrl") + "</xmpRights:WebStatement>\n";
  x += " </rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>";
  return x;
}

// Plain values are attributes here and only lists and language alternatives are elements. The crop
// edges are fractions of the picture: from 0.2 to 0.7 across and 0.1 to 0.9 down, half the width
// and 0.8 of the height. The signs in values such as "+0.50" are part of the text a reader has to
// parse.
std::string lightroomSidecar() {
  return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0-c000 1.000000, 0000/00/00-00:00:00\">\n"
         " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
         "  <rdf:Description rdf:about=\"\"\n"
         "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
         "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
         "    xmlns:lr=\"http://ns.adobe.com/lightroom/1.0/\"\n"
         "    xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\"\n"
         "   xmp:Rating=\"2\"\n"
         "   xmp:Label=\"Green\"\n"
         "   crs:Version=\"16.0\"\n"
         "   crs:ProcessVersion=\"11.0\"\n"
         "   crs:WhiteBalance=\"Custom\"\n"
         "   crs:Temperature=\"5600\"\n"
         "   crs:Tint=\"+8\"\n"
         "   crs:Exposure2012=\"+0.50\"\n"
         "   crs:Contrast2012=\"+12\"\n"
         "   crs:Highlights2012=\"-30\"\n"
         "   crs:Shadows2012=\"+25\"\n"
         "   crs:Whites2012=\"+5\"\n"
         "   crs:Blacks2012=\"-7\"\n"
         "   crs:Texture=\"+10\"\n"
         "   crs:Clarity2012=\"+15\"\n"
         "   crs:Vibrance=\"+20\"\n"
         "   crs:Saturation=\"-5\"\n"
         "   crs:HasCrop=\"True\"\n"
         "   crs:CropTop=\"0.1\"\n"
         "   crs:CropLeft=\"0.2\"\n"
         "   crs:CropBottom=\"0.9\"\n"
         "   crs:CropRight=\"0.7\"\n"
         "   crs:CropAngle=\"-2.25\"\n"
         "   crs:HasSettings=\"True\">\n"
         // A title pasted from a spreadsheet keeps its tab, which Lightroom writes as a character reference.
         "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Lightroom&#x9;title</rdf:li></rdf:Alt></dc:title>\n"
         "   <dc:subject><rdf:Bag><rdf:li>Harbour</rdf:li><rdf:li>Rejected in Dravon</rdf:li></rdf:Bag></dc:subject>\n"
         "   <crs:ToneCurvePV2012><rdf:Seq><rdf:li>0, 0</rdf:li><rdf:li>128, 140</rdf:li><rdf:li>255, 255</rdf:li>"
         "</rdf:Seq></crs:ToneCurvePV2012>\n"
         "  </rdf:Description>\n"
         " </rdf:RDF>\n"
         "</x:xmpmeta>\n";
}

std::string dxoSettings() {
  // Adds the quotes, because in this format strings are quoted while numbers, such as the rating,
  // are bare.
  const auto t = [](const std::string& key) { return "\"" + sideCarKindsText("dxo", key) + "\""; };
  std::string d = "Sidecar = {\n  Source = {\n    Items = {\n      {\n";
  // buildSideCarKindsCaches names its DxO renderings by this uuid, so the two must change
  // together.
  d += "        Uuid = \"DXO-1\",\n        CreationDate = \"2023-01-01T10:00:00.000Z\",\n";
  d += "        Rating = 5,\n        ShouldProcess = \"0\",\n        ColorLabel = \"Red\",\n";
  // Each inner table is one keyword path from the top down; the two paths share their first two
  // levels.
  d += "        Keywords = { { \"Places\", \"France\", \"Paris\" }, { \"Places\", \"France\", \"Lyon\" } },\n";
  d += "        IPTC = {\n";
  // Left is the key in the sidecar, right the key of the expected text: `statusTitle` holds "dxo
  // Title".
  const std::pair<const char*, const char*> fields[] = {
      {"contactCreator", "ContactCreator"},
      {"statusTitle", "Title"},
      {"statusCopyrightNotice", "Copyright"},
      {"contentDescription", "Description"},
      {"rightsUsageTerms", "UsageTerms"},
      {"contentHeadline", "Headline"},
      {"statusJobIdentifier", "JobIdentifier"},
      {"statusInstructions", "Instructions"},
      {"statusCreditLine", "CreditLine"},
      {"statusSource", "Source"},
      {"contentDescriptionWriter", "DescriptionWriter"},
      {"JobTitle", "JobTitle"},
      {"imageCity", "ImageCity"},
      {"imageState", "ImageState"},
      {"imageCountry", "ImageCountry"},
      {"imageIntellectualGenre", "IntelectuelGenre"},
      {"imageLocation", "ImageLocation"},
      {"imageCountryCode", "ImageCountryCode"},
      {"contactCity", "ContactCity"},
      {"contactState", "ContactState"},
      {"contactPostalCode", "ContactPostalCode"},
      {"contactCountry", "ContactCountry"},
      {"contactPhone", "ContactPhone"},
      {"contactEmail", "ContactEmail"},
      {"contactWebsite", "ContactWebSite"},
  };
  for (const auto& [field, key] : fields) d += "          " + std::string(field) + " = " + t(key) + ",\n";
  d += "        },\n        Settings = { Overrides = { CropRect = { 0.1, 0.2, 0.5, 0.6 } } },\n      },\n";
  d += "    },\n  },\n  Version = \"18.2\",\n}\n";
  return d;
}

std::string on1Sidecar() {
  // Adds the JSON quotes; the keys contain nothing that would need escaping.
  const auto t = [](const std::string& key) { return "\"" + sideCarKindsText("on1", key) + "\""; };
  const std::pair<const char*, const char*> fields[] = {
      {"Artists", "ContactCreator"},
      {"Title", "Title"},
      {"Copyright", "Copyright"},
      {"Description", "Description"},
      {"UsageTerms", "UsageTerms"},
      {"CopyrightURL", "CopyrightInfoUrl"},
      {"Headline", "Headline"},
      {"JobIdentifier", "JobIdentifier"},
      {"Instructions", "Instructions"},
      {"CreditLine", "CreditLine"},
      {"Source", "Source"},
      {"DescriptionWriter", "DescriptionWriter"},
      {"JobTitle", "JobTitle"},
      {"LocationCity", "ImageCity"},
      {"LocationState", "ImageState"},
      {"LocationCountry", "ImageCountry"},
      {"IntellectualGenre", "IntelectuelGenre"},
      {"Sublocation", "ImageLocation"},
      {"CountryCode", "ImageCountryCode"},
      {"ContactCity", "ContactCity"},
      {"ContactState", "ContactState"},
      {"ContactPostalCode", "ContactPostalCode"},
      {"ContactCountry", "ContactCountry"},
      {"ContactPhone", "ContactPhone"},
      {"ContactEmail", "ContactEmail"},
      {"ContactWebsite", "ContactWebSite"},
  };
  // The id "ON1-1" is also part of the key under which buildSideCarKindsCaches stores the export
  // record.
  std::string o = R"({"photos":{"ON1-1":{"name":"IMG_4.jpg","type":2,"settings":{"Exposure":0.3},"metadata":{)";
  o += R"("Rating":3,"UserFlag":"2","Label":"Yellow","HierarchicalKeywords":["Family|Kids"],)";
  // The backslashes are JSON escapes that the raw string leaves in place. The latitude is 48 + 51
  // / 60 + 24.12 / 3600 = 48.8567 degrees, the longitude about 2.3508.
  o += R"("GPS":"48°51'24.12\" N 2°21'3.00\" E")";
  for (const auto& [field, key] : fields) {
    // ON1 keeps the creators as a list.
    o += std::string(",\"") + field + "\":" + (std::string(field) == "Artists" ? "[" + t(key) + "]" : t(key));
  }
  // Closes the metadata, the photo, the list of photos and the whole object.
  o += "}}}}";
  return o;
}

// Runs the real exiftool on the fixture's files, as other tools leave them.
void exiftool(std::vector<std::string> arguments) {
  // The doubled -q silences messages and warnings, and -m lets minor errors pass. The program has
  // to be installed on the machine that runs the tests; a status other than 0 ends the build of
  // the tree.
  arguments.insert(arguments.begin(), {"exiftool", "-q", "-q", "-m"});
  const auto [status, output] = test::runProgram(arguments);
  if (status != 0) throw std::runtime_error("exiftool failed: " + output);
}

// The files exiftool wrote: metadata inside the JPEGs themselves (keyword paths, captions in XMP
// and in Latin-1 IPTC, subseconds, copyright, MWG face regions, the reject), camera-raw values as
// elements, a sidecar without a toolkit attribute, and a video with its sidecar.
void writeOtherToolsFiles(const fs::path& root) {
  // Writes the picture and returns its path, so it can stand as the last argument of an exiftool
  // call: arguments are evaluated before the call, and the file exists by the time the program
  // runs.
  const auto jpeg = [](const fs::path& path, const char* date) {
    writeBytes(path, datedJpeg(date, std::nullopt, 64, 48));
    return path.string();
  };
  // -overwrite_original keeps exiftool from leaving a backup copy in the tree. A repeated Subject
  // adds an item to the list. The region sizes match the 64 × 48 picture, and X and Y are the
  // centre of the area: the first face spans 0.4 to 0.6 across and 0.25 to 0.55 down.
  exiftool({"-overwrite_original", "-XMP-lr:HierarchicalSubject=Places|Europe|Lisboa", "-XMP-dc:Subject=Places",
            "-XMP-dc:Subject=Europe", "-XMP-dc:Subject=Lisboa", "-XMP-dc:Subject=El\u00e9ctrico",
            "-XMP-dc:Description=El\u00e9ctrico 28 na Gra\u00e7a", "-XMP-dc:Rights=\u00a9 Ana Sousa",
            "-EXIF:Copyright=\u00a9 Ana Sousa", "-SubSecTimeOriginal=345", "-XMP-xmp:Rating=3",
            "-RegionInfo={AppliedToDimensions={W=64,H=48,Unit=pixel},RegionList=[{Area={X=0.5,Y=0.4,W=0.2,H=0.3,"
            "Unit=normalized},Name=Ana Sousa,Type=Face},{Area={X=0.2,Y=0.3,W=0.1,H=0.2,Unit=normalized},"
            "Name=Rui Brand\u00e3o,Type=Face}]}",
            jpeg(root / "exiftool" / "Lisboa.jpg", "2021:04:05 10:11:12")});
  // IPTC alone, in exiftool's default Latin-1, dated the evening before the morning it was shot.
  exiftool({"-overwrite_original", "-IPTC:Caption-Abstract=Ribeira ao anoitecer, S\u00e3o Jo\u00e3o",
            "-IPTC:CopyrightNotice=Jo\u00e3o Br\u00e1s", "-IPTC:DateCreated=2021:04:05",
            "-IPTC:TimeCreated=21:40:00+01:00", jpeg(root / "exiftool" / "Porto.jpg", "2021:04:06 08:00:00")});
  // A print scanned decades after it was taken: its IPTC date created a day alone, the scan's time
  // in EXIF, and a later edit's in the TIFF DateTime.
  exiftool({"-overwrite_original", "-IPTC:Caption-Abstract=Av\u00f3 na praia da Nazar\u00e9",
            "-IPTC:DateCreated=1965:07:04", "-EXIF:ModifyDate=2023:01:05 18:20:00",
            jpeg(root / "exiftool" / "Nazare_1965.jpg", "2019:03:02 10:00:00")});
  // XMP marks a rejected picture with the rating -1.
  exiftool({"-overwrite_original", "-XMP-xmp:Rating=-1", "-XMP-dc:Title=Tremida",
            jpeg(root / "exiftool" / "Rejeitada.jpg", "2021:04:06 08:05:00")});

  // The returned path is not needed, as this picture keeps only its date and the settings go to
  // the sidecar beside it.
  jpeg(root / "develop" / "IMG_6.jpg", "2022:06:01 09:00:00");
  // With -o and no source file, exiftool creates the sidecar from the given tags alone. It refuses
  // to write over a file that is already there, so the tree needs a fresh root.
  std::vector<std::string> develop = {"-o", (root / "develop" / "IMG_6.xmp").string(), "-XMP-xmp:Rating=2"};
  const std::pair<const char*, const char*> cameraRaw[] = {{"ProcessVersion", "11.0"},
                                                           {"Exposure2012", "+0.50"},
                                                           {"Contrast2012", "+12"},
                                                           {"Highlights2012", "-30"},
                                                           {"Shadows2012", "+25"},
                                                           {"Whites2012", "+5"},
                                                           {"Blacks2012", "-7"},
                                                           {"Vibrance", "+20"},
                                                           {"Saturation", "-5"},
                                                           {"Clarity2012", "+15"},
                                                           {"Dehaze", "+4"},
                                                           {"Texture", "+10"},
                                                           {"HueAdjustmentRed", "-4"},
                                                           {"SaturationAdjustmentOrange", "12"},
                                                           {"LuminanceAdjustmentBlue", "-9"},
                                                           {"Sharpness", "60"},
                                                           {"SharpenRadius", "+1.5"},
                                                           {"SharpenDetail", "30"},
                                                           {"LuminanceSmoothing", "20"},
                                                           {"LuminanceNoiseReductionDetail", "55"},
                                                           {"LuminanceNoiseReductionContrast", "10"},
                                                           {"ColorNoiseReduction", "40"},
                                                           {"ColorNoiseReductionDetail", "60"},
                                                           {"ColorNoiseReductionSmoothness", "45"},
                                                           {"HasSettings", "True"}};
  // Collects the settings, such as "-XMP-crs:Vibrance=+20", for one single run, because a second
  // run could not write to the same output file.
  for (const auto& [key, value] : cameraRaw) develop.push_back(std::string("-XMP-crs:") + key + "=" + value);
  exiftool(develop);

  jpeg(root / "notoolkit" / "IMG_7.jpg", "2022:06:02 09:00:00");
  // The flat keywords and the paths overlap: "Porto" is the last level of one path, and "Boats" is
  // a path of a single level.
  exiftool({"-o", (root / "notoolkit" / "IMG_7.xmp").string(), "-XMPToolkit=", "-XMP-xmp:Rating=4",
            "-XMP-xmp:Label=Red", "-XMP-dc:Title=Harbour", "-XMP-dc:Description=Boats at the quay",
            "-XMP-dc:Subject=Boats", "-XMP-dc:Subject=Porto", "-XMP-lr:HierarchicalSubject=Places|Portugal|Porto",
            "-XMP-lr:HierarchicalSubject=Boats", "-XMP-crs:Exposure2012=+0.5", "-XMP-crs:Contrast2012=+12"});

  // The folder must exist before the video is written into it, and the sidecar then goes to the
  // same place.
  fs::create_directories(root / "video");
  if (!test::writeRotatedMP4((root / "video" / "clip.mp4").string(), 32, 24, 0))
    throw std::runtime_error("cannot write the fixture video");
  exiftool({"-o", (root / "video" / "clip.xmp").string(), "-XMP-xmp:Rating=5", "-XMP-xmp:Label=Purple",
            "-XMP-dc:Title=Tram ride", "-XMP-dc:Description=Up the hill",
            "-XMP-lr:HierarchicalSubject=Places|Europe|Lisboa", "-XMP-dc:Subject=Lisboa"});
}

}  // namespace

// Gives each program its own folder, so that a picture meets only one kind of sidecar. Pictures
// written by `image` share one date and have no other EXIF, which leaves the remaining values to
// come from the sidecars.
void buildSideCarKindsTree(const fs::path& root) {
  const auto image = [&](const fs::path& path) {
    fs::create_directories(path.parent_path());
    const auto bytes = datedJpeg("2023:12:02 18:45:31", std::nullopt);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  // The sidecar's f-number is the one exiftool read from the file.
  CameraExif kyoto;
  // cameraJpeg stores this as 56/10, the same fraction as in exiftoolSidecar, so file and sidecar
  // agree.
  kyoto.fNumber = 5.6;
  kyoto.dateTimeOriginal = "2023:12:02 18:45:31";
  writeBytes(root / "exiftool" / "Kyōto.jpg", cameraJpeg(kyoto));
  writeText(root / "exiftool" / "Kyōto.xmp", exiftoolSidecar());
  image(root / "lightroom" / "IMG_2.jpg");
  writeText(root / "lightroom" / "IMG_2.xmp", lightroomSidecar());
  image(root / "dxo" / "IMG_3.jpg");
  // The sidecar name is the full picture name with ".dop" added, whereas the XMP and ON1 sidecars
  // replace the extension.
  writeText(root / "dxo" / "IMG_3.jpg.dop", dxoSettings());
  image(root / "on1" / "IMG_4.jpg");
  writeText(root / "on1" / "IMG_4.on1", on1Sidecar());
  writeOtherToolsFiles(root);
}

namespace {

// Both paths are relative and must stay so, because joining an absolute path to `home` would
// discard `home`. The builder and the function that sets the locations share them, which keeps the
// two in step.
const fs::path kDxOCaches = "Library/Caches";
const fs::path kON1ExportCache = "Library/Application Support/ON1/ON1 Photo RAW 2023/ExportCache";

}  // namespace

// Fills the caches for the versions "DXO-1" and "ON1-1" of the sidecar tree. It writes below
// `home` only and does not tell the kit where to look; useSideCarKindsCaches does that.
void buildSideCarKindsCaches(const fs::path& home) {
  // PhotoLab 7 keeps an edited version's renderings under the first two letters of its uuid.
  const auto dxo = home / kDxOCaches;
  // The numbers in the file names are not the pixel sizes: this rendering is 64 × 48 and the
  // thumbnail 32 × 24.
  writeBytes(dxo / "com.dxo.PhotoLab7/previews/D/X/DXO-1-1024.opentry", *sceneImage(64, 48, 1).jpegData(0.8));
  writeBytes(dxo / "com.dxo.PhotoLab7/thumbnails/D/X/DXO-1-256.opentry", *sceneImage(32, 24, 1).jpegData(0.8));
  // ON1's export cache: a record under "3" and the version's id, its JPEG named by the record's id.
  const auto on1 = home / kON1ExportCache;
  const std::string id = "c0ffee4b1d";
  // The folder is the first three characters of the record's id, so the file is
  // "Files/c0f/c0ffee4b1d.jpg".
  writeBytes(on1 / "Files" / id.substr(0, 3) / (id + ".jpg"), *sceneImage(64, 48, 2).jpegData(0.8));
  // LevelDB creates its own "Database.db" folder when asked to, but not the folders above it.
  fs::create_directories(on1);
  leveldb::Options options;
  options.create_if_missing = true;
  leveldb::DB* db = nullptr;
  if (!leveldb::DB::Open(options, (on1 / "Database.db").string(), &db).ok())
    throw std::runtime_error("cannot write ON1's export cache");
  // The key is "3" followed by "ON1-1", and the id in the value leads to the JPEG. If the id here
  // and the file name differed, the record would point to nothing.
  const auto written = db->Put(leveldb::WriteOptions(), "3ON1-1",
                               R"({"exists":true,"id":")" + id + R"(","dimensions":{"w":64,"h":48}})");
  // Deleting the database closes it and frees its lock, which a reader needs in order to open it.
  // It comes before the check so that a failed write also closes it; the status is a separate
  // object and stays valid.
  delete db;
  if (!written.ok()) throw std::runtime_error("cannot write ON1's export cache");
}

// Call this before the previews are read. The setters are static and nothing here puts earlier
// locations back, so a later test that needs others has to set them itself. The PhotoLab 6 folders
// are pointed below `home` too, though buildSideCarKindsCaches writes only those of PhotoLab 7, so
// a lookup there stays within the test's home.
void useSideCarKindsCaches(const fs::path& home) {
  const auto dxo = home / kDxOCaches;
  kit::KespCatalogKitConstants::setDxoPhotoLab6PreviewsURL(dxo / "com.dxo.PhotoLab6/previews");
  kit::KespCatalogKitConstants::setDxoPhotoLab6ThumbnailsURL(dxo / "com.dxo.PhotoLab6/thumbnails");
  kit::KespCatalogKitConstants::setDxoPhotoLab7PreviewsURL(dxo / "com.dxo.PhotoLab7/previews");
  kit::KespCatalogKitConstants::setDxoPhotoLab7ThumbnailsURL(dxo / "com.dxo.PhotoLab7/thumbnails");
  kit::ON1PreviewDatabases::setLocations((home / kON1ExportCache / "Database.db").string(),
                                         (home / kON1ExportCache / "Files").string());
}

}  // namespace tremoline::testing
