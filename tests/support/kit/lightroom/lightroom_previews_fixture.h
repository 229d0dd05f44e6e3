#pragma once

// Builds the "<name> Previews.lrdata" folder Lightroom Classic keeps beside a catalog: the index
// "previews.db" and pyramid files made of JPEG streams after a few header bytes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/db/database.h"

namespace tremoline::tests {

class LightroomPreviewsFixture {
 public:
  /// Creates the folder beside the catalog file and the index with its three tables.
  explicit LightroomPreviewsFixture(const std::string& catalogPath);

  const std::string& folder() const { return folder_; }
  core::db::Database& db() { return db_; }
  void close() { db_.close(); }

  void addImageCacheEntry(std::int64_t imageId, const std::string& uuid, const std::string& digest,
                          const std::optional<std::string>& orientation = std::nullopt);
  void addPyramid(const std::string& uuid, const std::string& digest, const std::string& colorProfile = "sRGB");
  void addLevel(const std::string& uuid, const std::string& digest, std::int64_t level, double longDimension,
                double width, double height);
  /// An entry, its pyramid and one level per long dimension (level n for the n-th, 3:2 sizes).
  void addPyramidWithLevels(std::int64_t imageId, const std::string& uuid, const std::string& digest,
                            const std::vector<double>& longDimensions);
  /// Writes the pyramid file of (uuid, digest) at its place: header bytes, then the streams.
  std::string writePyramidFile(const std::string& uuid, const std::string& digest,
                               const std::vector<std::vector<std::uint8_t>>& streams);

  /// A small decodable JPEG of the size.
  static std::vector<std::uint8_t> jpeg(std::size_t width, std::size_t height);
  /// A JPEG whose EXIF block holds a thumbnail: its own end marker lies inside the stream.
  static std::vector<std::uint8_t> jpegWithThumbnail(std::size_t width, std::size_t height);

 private:
  std::string folder_;
  core::db::Database db_;
};

}  // namespace tremoline::tests
