#pragma once

// The interfaces the metadata container reads a catalog's photo through: its identity, its
// descriptive metadata and its file. The model builds its definitions on them
// (kit/model/catalog_definitions.h).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tremoline::kit {

/// Anything with an identity in a catalog.
class CatalogObject {
 public:
  virtual ~CatalogObject() = default;
  /// The object's identifier in its catalog, unique within its kind.
  virtual std::string uuid() const = 0;
  /// Free text for logs.
  virtual std::string description() const { return uuid(); }
  virtual std::string debugDescription() const { return description(); }
};

/// The descriptive metadata of a photo, as a reader presents it.
class PhotoMetadata {
 public:
  virtual ~PhotoMetadata() = default;
  virtual std::optional<std::string> title() const = 0;
  virtual std::optional<std::string> caption() const = 0;
  virtual std::optional<std::string> copyright() const = 0;
  virtual std::optional<std::string> creator() const = 0;
  virtual std::optional<std::string> usageTerms() const = 0;
  /// 0 to 5 in practice; absent when unrated.
  virtual std::optional<int> starRating() const = 0;
  virtual std::optional<bool> favorite() const = 0;
  virtual std::string description() const;

  /// The localised "Unrated" when unrated, else `starsText` of the rating.
  std::string starRatingText() const;
};

/// One U+272A per star: none for 0 or less, and no more than five, the most any catalog rates with
/// (a stored rating is outside input, and its text must not grow with it).
std::string starsText(std::int64_t rating);

/// A master, a version, a video or a video version.
class PhotoDefinition : public virtual CatalogObject {
 public:
  virtual std::shared_ptr<const PhotoMetadata> metadata() const = 0;
  /// 32 lower-case hex digits: MD5 of a reader-chosen prefix followed by the identifying text.
  virtual std::string digest() const = 0;
  /// Full path of the file that holds the image (a version's master file; a video's file).
  virtual std::optional<std::string> masterPath() const = 0;
};

}  // namespace tremoline::kit
