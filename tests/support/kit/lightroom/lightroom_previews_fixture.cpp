/*
 * Creates a preview index database and writes preview files beside a catalog path. The constructor
 * makes the folder and the empty tables; rows and files are then added independently, tied
 * together by the uuid and digest the caller passes, so a test can leave out either side. Adding
 * rows never writes a file, and writing a file adds no row.
 */
#include "support/kit/lightroom/lightroom_previews_fixture.h"

#include <filesystem>
#include <fstream>

#include "kit/lightroom/lightroom_codes.h"
#include "support/image_fixtures.h"

namespace tremoline::tests {

namespace fs = std::filesystem;

namespace {

// For /x/Named.lrcat this gives "/x/Named Previews.lrdata". The folder is created here because the
// database is opened in it right afterwards.
std::string previewsFolderOf(const std::string& catalogPath) {
  const fs::path catalog(catalogPath);
  const auto folder = catalog.parent_path() / (catalog.stem().string() + " Previews.lrdata");
  fs::create_directories(folder);
  return folder.string();
}

core::db::Configuration writable() {
  core::db::Configuration configuration;
  configuration.foreignKeysEnabled = false;
  return configuration;
}

// No constraint ties the tables to each other, so a level without a pyramid, or two pyramids with
// the same uuid and digest, can be stored; a repeated imageId conflicts with the primary key.
constexpr const char* kSchema = R"SQL(
CREATE TABLE ImageCacheEntry (imageId INTEGER PRIMARY KEY, uuid NOT NULL, digest NOT NULL, orientation);
CREATE TABLE Pyramid (uuid NOT NULL, digest NOT NULL, colorProfile NOT NULL, fileTimeStamp, croppedWidth,
    croppedHeight, quality, fromProxy);
CREATE TABLE PyramidLevel (uuid NOT NULL, digest NOT NULL, level INTEGER NOT NULL, longDimension, width, height,
    dataOffset, dataLength, quality);
)SQL";

}  // namespace

// Relies on folder_ being declared before db_: members are initialised in that order, and the
// database path is built from folder_.
LightroomPreviewsFixture::LightroomPreviewsFixture(const std::string& catalogPath)
    : folder_(previewsFolderOf(catalogPath)), db_((fs::path(folder_) / "previews.db").string(), writable()) {
  db_.execute(kSchema);
}

void LightroomPreviewsFixture::addImageCacheEntry(std::int64_t imageId, const std::string& uuid,
                                                  const std::string& digest,
                                                  const std::optional<std::string>& orientation) {
  db_.execute("INSERT INTO ImageCacheEntry (imageId, uuid, digest, orientation) VALUES (?, ?, ?, ?)",
              {imageId, uuid, digest, orientation});
}

void LightroomPreviewsFixture::addPyramid(const std::string& uuid, const std::string& digest,
                                          const std::string& colorProfile) {
  db_.execute("INSERT INTO Pyramid (uuid, digest, colorProfile) VALUES (?, ?, ?)", {uuid, digest, colorProfile});
}

// Data offset, data length and quality stay NULL, so these rows do not tell a reader where a
// stream lies in its file.
void LightroomPreviewsFixture::addLevel(const std::string& uuid, const std::string& digest, std::int64_t level,
                                        double longDimension, double width, double height) {
  db_.execute("INSERT INTO PyramidLevel (uuid, digest, level, longDimension, width, height) VALUES (?, ?, ?, ?, ?, ?)",
              {uuid, digest, level, longDimension, width, height});
}

// Long dimensions 300 and 600 give level 1 of 300 by 200 and level 2 of 600 by 400. The short side
// is not rounded: 100 gives about 66.67.
void LightroomPreviewsFixture::addPyramidWithLevels(std::int64_t imageId, const std::string& uuid,
                                                    const std::string& digest,
                                                    const std::vector<double>& longDimensions) {
  addImageCacheEntry(imageId, uuid, digest);
  addPyramid(uuid, digest);
  for (std::size_t i = 0; i < longDimensions.size(); ++i) {
    addLevel(uuid, digest, static_cast<std::int64_t>(i + 1), longDimensions[i], longDimensions[i],
             longDimensions[i] * 2 / 3);
  }
}

// A uuid ABCDEF with digest 12 leads to A/ABCD/ABCDEF-12.lrprev; a file already there is
// overwritten.
std::string LightroomPreviewsFixture::writePyramidFile(const std::string& uuid, const std::string& digest,
                                                       const std::vector<std::vector<std::uint8_t>>& streams) {
  // Built unchecked, so that a test can put a file where hostile catalog text points.
  const auto path = fs::path(folder_) / uuid.substr(0, 1) / uuid.substr(0, 4) / (uuid + "-" + digest + ".lrprev");
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  // Lightroom's container header and section padding: never read, but they must not confuse the
  // stream search (an FF D8 that starts no stream included).
  const std::vector<std::uint8_t> header = {'A', 'g', 'H', 'g', 0x00, 0x10, 0xFF, 0xD8, 0x00, 0x01};
  const std::vector<std::uint8_t> padding = {0x00, 0x00, 'p', 'a', 'd'};
  const auto write = [&](const std::vector<std::uint8_t>& bytes) {
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  write(header);
  // Padding follows the last stream too, so no stream reaches the end of the file.
  for (const auto& stream : streams) {
    write(stream);
    write(padding);
  }
  return path.string();
}

std::vector<std::uint8_t> LightroomPreviewsFixture::jpeg(std::size_t width, std::size_t height) {
  return testing::distinctImage(width, height).jpegData(0.8).value();
}

// The thumbnail is a complete 8 by 6 JPEG, so a search that stops at the first end marker would
// cut the outer picture short.
std::vector<std::uint8_t> LightroomPreviewsFixture::jpegWithThumbnail(std::size_t width, std::size_t height) {
  return testing::withExif(jpeg(width, height), 1, jpeg(8, 6));
}

}  // namespace tremoline::tests
