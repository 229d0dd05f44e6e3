#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/imaging/cg_image.h"
#include "core/imaging/image_properties.h"

namespace tremoline::core {

/// Status of an image source, with the numbering of the photo applications' image reader.
enum class ImageSourceStatus : int32_t {
  unexpectedEOF = -5,
  invalidData = -4,
  unknownType = -3,
  readingHeader = -2,
  incomplete = -1,
  complete = 0,
};

/// "UnexpectedEOF", "InvalidData", "UnknownType", "ReadingHeader", "Incomplete", "Complete" or "Unknown".
std::string statusDescription(int32_t status);

/// An opened image file or in-memory image: its images, thumbnails and property trees, with a cache of
/// decoded images per index. Copies share the source and the cache. Also an incremental source fed with
/// data as it arrives.
class ImageSource {
 public:
  /// Options used when a source is made.
  struct CreateOptions {
    std::optional<std::string> typeIdentifierHint;
    PropertyValue::Dictionary dictionary() const;
  };

  /// Options used when an image, a thumbnail or a property tree is produced.
  struct ImageOptions {
    bool shouldAllowFloat = false;
    bool shouldCache = true;
    bool createThumbnailFromImageIfAbsent = false;
    bool createThumbnailFromImageAlways = false;
    std::optional<CGFloat> thumbnailMaxPixelSize;
    PropertyValue::Dictionary dictionary() const;
  };

  /// A thumbnail request with every option the image reader knows.
  struct ThumbnailRequest {
    bool fromImageIfAbsent = false;
    bool fromImageAlways = false;
    bool withTransform = false;
    std::optional<double> maxPixelSize;
  };

  /// An error status of a source.
  class Error {
   public:
    /// Nullopt for reading-header, incomplete and complete.
    static std::optional<Error> fromStatus(int32_t status);
    int32_t status() const { return status_; }
    std::string description() const { return statusDescription(status_); }
    std::optional<std::string> errorDescription() const;

   private:
    explicit Error(int32_t status) : status_(status) {}
    int32_t status_;
  };

  /// A source for a file path or a "file:" or "data:" URL; nullopt when it cannot be read.
  static std::optional<ImageSource> fromURL(std::string_view url, const std::optional<CreateOptions>& options = {});
  /// A source over encoded bytes; nullopt for empty data.
  static std::optional<ImageSource> fromData(std::vector<uint8_t> data,
                                             const std::optional<CreateOptions>& options = {});
  /// An empty incremental source.
  static ImageSource incremental(const std::optional<CreateOptions>& options = {});

  /// Feeds all data received so far; empties the cache and posts the notifications.
  void update(const std::vector<uint8_t>& data, bool isFinal);

  size_t count() const;
  std::optional<std::string> typeIdentifier() const;
  int32_t status() const;
  int32_t status(size_t at) const;
  std::optional<Error> error() const;
  std::optional<Error> error(size_t at) const;

  /// The decoded image at the index, from the cache when there; the options take no part in the cache key.
  std::optional<CGImage> cgImage(size_t at, const std::optional<ImageOptions>& options = {}) const;
  std::optional<CGImage> thumbnailImage(size_t at, const std::optional<ImageOptions>& options = {}) const;
  std::optional<CGImage> thumbnail(size_t at, const ThumbnailRequest& request) const;
  std::optional<PropertyValue::Dictionary> properties(const std::optional<ImageOptions>& options = {}) const;
  std::optional<ImageProperties> properties(size_t at, const std::optional<ImageOptions>& options = {}) const;

  /// The encoded bytes the source reads.
  std::shared_ptr<const std::vector<uint8_t>> data() const;
  /// The object notifications are posted with.
  const void* notificationObject() const;
  /// Number of images decoded and kept in the cache.
  size_t cachedImageCount() const;

  bool operator==(const ImageSource& other) const { return state_ == other.state_; }

  static const std::string& didUpdateData();
  static const std::string& didFinalizeData();

 private:
  struct State;
  explicit ImageSource(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

/// The quarter turn of image 0's orientation (mirroring dropped); none without properties.
Rotation90 rotation90FromSource(const ImageSource& source);
/// The orientation of image 0; absent without properties.
std::optional<int64_t> orientationOf(const ImageSource& source);

/// The whole content of the regular file at `path` as an image source reads it: through one
/// descriptor (a pipe is refused without blocking), at most the size a source takes; nullopt when it
/// cannot be read whole. `fromData` of these bytes gives the properties `fromURL` of the path gives
/// (none for an empty file either way).
std::optional<std::vector<uint8_t>> readImageFileBytes(const std::string& path);

/// The local path a "file:" URL or plain path names; nullopt for other schemes.
std::optional<std::string> localPathFromURL(std::string_view url);

}  // namespace tremoline::core
