#pragma once

// The JSON files of a Google Photos takeout: an album metadata file in each album folder and a photo
// metadata file beside each media file. Only read, never written.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/support/kit_error.h"

namespace tremoline::kit {

/// The decoded forms of the takeout's JSON files.
struct GooglePhotoModels final {
  GooglePhotoModels() = delete;

  using Date = std::chrono::system_clock::time_point;

  /// A time as the takeout writes it: seconds since 1970 in decimal text, and a formatted text.
  struct Timestamp {
    std::optional<std::string> timestamp;
    std::optional<std::string> formatted;

    /// The instant `timestamp` names; absent when the whole text is no finite number of seconds
    /// within the range of a date.
    std::optional<Date> date() const;
    bool operator==(const Timestamp&) const = default;
  };

  /// A position; a member present with 0 keeps the 0.
  struct Geo {
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<double> altitude;
    std::optional<double> latitudeSpan;
    std::optional<double> longitudeSpan;
    bool operator==(const Geo&) const = default;
  };

  /// One person named on a photo.
  struct Person {
    std::string name;
    bool operator==(const Person&) const = default;
  };

  /// The "albumData" object of an album metadata file; in newer takeouts, the file's top-level object.
  struct AlbumMetadata {
    std::string title;
    std::optional<std::string> description;
    std::string access;
    std::optional<Timestamp> date;
    std::optional<std::string> location;
    std::optional<Geo> geoData;
    /// How many text and place blocks the user added to the album ("enrichments").
    std::size_t enrichmentCount = 0;

    /// Lower-case hexadecimal MD5 of "title:" + title [+ "date:" + timestamp text].
    std::string signature() const;
  };

  /// The top-level object of a photo metadata file.
  struct PhotoMetadata {
    std::string title;
    std::string description;
    std::optional<std::string> imageViews;
    std::optional<Timestamp> creationTime;
    std::optional<Timestamp> modificationTime;
    std::optional<Geo> geoData;
    std::optional<Geo> geoDataExif;
    std::optional<std::vector<Person>> people;
    std::optional<Timestamp> photoTakenTime;
    std::optional<bool> favorited;
    /// In the bin of Google Photos: deleted there, still exported.
    std::optional<bool> trashed;
    /// Archived in Google Photos: hidden from its photo view, exported in the archive folder.
    std::optional<bool> archived;

    /// Lower-case hexadecimal MD5 of "title:" + title [+ "photoTakenTime:" + timestamp text].
    std::string signature() const;
    /// The photo-taken instant, when the timestamp reads as one.
    std::optional<Date> photoTakenDate() const;
  };
};

/// A takeout JSON file that cannot be read or decoded; the message names the file.
class TakeoutMetadataError : public KitError {
 public:
  using KitError::KitError;
};

/// What one JSON file of a takeout turned out to be.
struct TakeoutMetadataFile {
  enum class Kind { album, photo, other };
  Kind kind = Kind::other;
  std::optional<GooglePhotoModels::AlbumMetadata> album;
  std::optional<GooglePhotoModels::PhotoMetadata> photo;
  /// Members left out because their JSON type was not the expected one ("geoData.latitude",
  /// "people[2]"); the rest of the file is kept.
  std::vector<std::string> droppedMembers;
};

/// Bounds on what is decoded: takeout metadata files are a few kilobytes.
inline constexpr std::size_t maxTakeoutMetadataFileSize = 4 * 1024 * 1024;
inline constexpr int maxTakeoutMetadataDepth = 32;

/// Recognises and decodes JSON text: an album file has "albumData", a photo file "title" and
/// "photoTakenTime", and an album file of a newer takeout has "title" and "access" (and no
/// "photoTakenTime") at the top level; anything else is `other`. Throws TakeoutMetadataError naming
/// `fileName` when the text is no JSON, nests too deep, or lacks a required member (or has it null).
TakeoutMetadataFile decodeTakeoutMetadata(std::string_view text, const std::string& fileName);

/// Reads and decodes a file; throws TakeoutMetadataError naming the file when it cannot be read, is
/// larger than the bound, or fails to decode.
TakeoutMetadataFile readTakeoutMetadataFile(const std::filesystem::path& path);

/// Seconds from the whole text (optional sign, decimal or "0x" hexadecimal digits, fraction and
/// exponent), independent of the locale; absent for anything else and for non-finite values.
std::optional<double> takeoutTimestampSeconds(std::string_view text);

}  // namespace tremoline::kit
