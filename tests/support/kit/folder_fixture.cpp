#include "support/kit/folder_fixture.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "support/image_fixtures.h"

namespace tremoline::testing {

namespace fs = std::filesystem;

namespace {

void put16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  put16(out, static_cast<std::uint16_t>(value >> 16));
  put16(out, static_cast<std::uint16_t>(value & 0xFFFF));
}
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
  put32(tiff, 8);
  const std::uint16_t ifd0Count = static_cast<std::uint16_t>((orientation ? 1 : 0) + (date ? 1 : 0));
  const std::uint32_t exifOffset = 8 + 2 + ifd0Count * 12 + 4;
  put16(tiff, ifd0Count);
  if (orientation) entry(tiff, 0x0112, 3, 1, static_cast<std::uint32_t>(*orientation) << 16);
  if (date) entry(tiff, 0x8769, 4, 1, exifOffset);
  put32(tiff, 0);
  if (date) {
    const std::uint32_t dateOffset = exifOffset + 2 + 12 + 4;
    put16(tiff, 1);
    entry(tiff, 0x9003, 2, 20, dateOffset);
    put32(tiff, 0);
    std::string text = *date;
    text.resize(19, ' ');
    tiff.insert(tiff.end(), text.begin(), text.end());
    tiff.push_back(0);
  }
  std::vector<std::uint8_t> segment = {0xFF, 0xE1};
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
  if (!dateTimeOriginal && !orientation) return *jpeg;
  auto block = exifBlock(dateTimeOriginal, orientation);
  std::vector<std::uint8_t> out(jpeg->begin(), jpeg->begin() + 2);
  out.insert(out.end(), block.begin(), block.end());
  out.insert(out.end(), jpeg->begin() + 2, jpeg->end());
  return out;
}

void writeText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream stream(path, std::ios::binary | std::ios::trunc);
  stream << text;
  if (!stream) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> treeListing(const fs::path& root) {
  std::vector<std::string> listing;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    listing.push_back(fs::relative(item.path(), root).string() + (item.is_directory() ? "/" : ""));
  }
  std::sort(listing.begin(), listing.end());
  return listing;
}

void buildSampleFolderTree(const fs::path& root) {
  writeBytes(root / "2021" / "a.jpg", datedJpeg("2021:03:07 10:00:00", std::nullopt));
  writeText(root / "2021" / "a.on1",
            R"({"photos":{"P1":{"name":"a.jpg","type":2,"metadata":{"Rating":5,"Title":"","Description":"From ON1",)"
            R"("Copyright":"","HierarchicalKeywords":["Family|Kids"]}}}})");
  writeBytes(root / "2021" / "b.jpg", datedJpeg("2021:03:07 11:30:00", 6, 20, 10));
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
  writeText(root / "pair" / "IMG_1.CR2", "not really a raw file");
  writeBytes(root / "pair" / "IMG_1.JPG", datedJpeg("2020:05:03 08:00:00", std::nullopt));
  writeText(root / "pair" / "IMG_1.JPG.dop",
            "Sidecar = {\n  Source = {\n    Items = {\n      {\n        Rating = 3,\n        Uuid = \"D1\",\n"
            "        IPTC = { statusTitle = \"From DxO\", },\n      },\n    },\n  },\n  Version = \"7.0\",\n}\n");
  writeBytes(root / "corrupt" / "c.jpg", datedJpeg("2019:01:02 12:00:00", std::nullopt));
  writeText(root / "corrupt" / "c.xmp", "<x:xmpmeta this is not XML");
  writeText(root / "clip.mp4", "not really a video");
  writeBytes(root / ".hidden.jpg", datedJpeg(std::nullopt, std::nullopt));
  writeBytes(root / "Library.photoslibrary" / "inside.jpg", datedJpeg(std::nullopt, std::nullopt));
}

}  // namespace tremoline::testing
