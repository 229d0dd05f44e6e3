#include "kit/legacyphotos/apple_photos_definitions.h"

#include <cmath>
#include <filesystem>
#include <string_view>

#include "core/util/date_formatter.h"
#include "kit/metadata/metadata_types.h"
#include "platform/crypto/digest.h"

namespace tremoline::kit {

namespace {

using O = EXIF::EXIFOrientation;

std::string md5Of(const std::string& text) {
  return platform::Digest::hexOf(platform::DigestAlgorithm::md5, std::string_view(text));
}

std::optional<CGFloat> ratio(std::optional<CGFloat> width, std::optional<CGFloat> height) {
  if (!width || !height || !(*height > 0)) return 0.0;
  return *width / *height;
}

// Seconds east of UTC of a recorded zone name: "GMT", "GMT-0400", "UTC+05:30" or an IANA name.
std::optional<int> zoneNameOffset(std::string_view name, Date at) {
  for (std::string_view prefix : {"GMT", "UTC"}) {
    if (!name.starts_with(prefix)) continue;
    const auto rest = name.substr(prefix.size());
    if (rest.empty()) return 0;
    if (const auto offset = utcOffsetFromText(rest)) return offset;
  }
  if (const auto zone = core::TimeZone::named(name)) return zone->secondsFromGMT(at);
  return std::nullopt;
}

}  // namespace

std::optional<ApplePhotosCaptureTime> applePhotosCaptureTime(std::optional<double> referenceSeconds,
                                                             std::optional<std::int64_t> offsetSeconds,
                                                             const std::optional<std::string>& zoneName) {
  const auto stored = referenceSeconds ? storedReferenceDate(*referenceSeconds) : std::nullopt;
  if (!stored) return std::nullopt;
  const Date instant = *stored;
  std::optional<int> offset;
  if (offsetSeconds && *offsetSeconds >= -18 * 3600 && *offsetSeconds <= 18 * 3600) {
    offset = static_cast<int>(*offsetSeconds);
  } else if (zoneName && !zoneName->empty()) {
    offset = zoneNameOffset(*zoneName, instant);
  }
  if (!offset) return ApplePhotosCaptureTime{instant, std::nullopt};
  return ApplePhotosCaptureTime{floatingDate(instant, *offset), offset};
}

Date dateFromReferenceSeconds(double seconds) {
  constexpr std::int64_t kReferenceUnixSeconds = 978307200;
  // To the nearest millisecond: the stored seconds are a double, and ".022" is 0.0219999... of it.
  return Date(std::chrono::seconds(kReferenceUnixSeconds)) +
         std::chrono::round<std::chrono::milliseconds>(std::chrono::duration<double>(seconds));
}

std::optional<Date> storedReferenceDate(double seconds) {
  if (!std::isfinite(seconds) || std::fabs(seconds) > 1e11) return std::nullopt;
  return dateFromReferenceSeconds(seconds);
}

std::optional<EXIF::EXIFOrientation> orientationFromCode(std::int64_t code) { return fromRawValue<O>(code); }

std::string ApplePhotosImportDefinition::description() const {
  std::string date = "nil";
  if (importDate_) {
    date = "Optional(\"" +
           core::DateFormatter("yyyy-MM-dd'T'HH:mm:ss.SSS", core::TimeZone::gmt()).string(*importDate_) + "Z\")";
  }
  return "Apple Photos Import Definition: uuid=" + uuid_ + " date=" + date + " name=" + name_;
}

std::optional<std::string> ApplePhotosMasterDefinition::fileName() const {
  if (!masterPath_) return std::nullopt;
  return std::filesystem::path(*masterPath_).filename().string();
}

std::string ApplePhotosMasterDefinition::digest() const { return md5Of("ApertureMasterDigest" + uuid_); }

std::optional<std::string> ApplePhotosMasterDefinition::copyright() const {
  return metadata_ ? metadata_->copyright() : std::nullopt;
}
std::optional<std::string> ApplePhotosMasterDefinition::caption() const {
  return metadata_ ? metadata_->caption() : std::nullopt;
}

std::optional<EXIF::EXIFOrientation> ApplePhotosMasterDefinition::orientation() const {
  if (!orientation_) return O::TopLeft;
  switch (*orientation_) {
    case O::TopLeft:
    case O::TopRight:
      return O::TopLeft;
    case O::BottomRight:
    case O::BottomLeft:
      return O::BottomRight;
    case O::LeftTop:
    case O::RightTop:
      return O::RightTop;
    case O::RightBottom:
    case O::LeftBottom:
      return O::LeftBottom;
  }
  return O::TopLeft;
}

std::optional<CGFloat> ApplePhotosMasterDefinition::pixelWidth() const {
  return orientation_ && isRotated(*orientation_) ? fileHeight_ : fileWidth_;
}
std::optional<CGFloat> ApplePhotosMasterDefinition::pixelHeight() const {
  return orientation_ && isRotated(*orientation_) ? fileWidth_ : fileHeight_;
}
std::optional<CGFloat> ApplePhotosMasterDefinition::aspectRatio() const { return ratio(pixelWidth(), pixelHeight()); }

std::string ApplePhotosMasterDefinition::description() const {
  return "ApplePhotos Master " + name.value_or("Unnamed");
}

std::string ApplePhotosVersionDefinition::digest() const { return md5Of("PhotosVersionDigest" + uuid_); }

std::optional<std::string> ApplePhotosVersionDefinition::caption() const {
  return metadata_ ? metadata_->caption() : std::nullopt;
}
std::optional<std::string> ApplePhotosVersionDefinition::copyright() const {
  return metadata_ ? metadata_->copyright() : std::nullopt;
}

std::optional<CGFloat> ApplePhotosVersionDefinition::masterAspectRatio() const {
  return ratio(masterPixelWidth_, masterPixelHeight_);
}
std::optional<CGFloat> ApplePhotosVersionDefinition::aspectRatio() const { return ratio(pixelWidth_, pixelHeight_); }

std::optional<int> ApplePhotosVersionDefinition::rotation() const {
  if (!orientation_) return std::nullopt;
  return rotationDegrees(*orientation_);
}

std::string ApplePhotosVersionDefinition::description() const {
  return "ApplePhotos Version-" + std::to_string(versionNumber_) + " " + versionName_.value_or("");
}

}  // namespace tremoline::kit
