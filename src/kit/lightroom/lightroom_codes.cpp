#include "kit/lightroom/lightroom_codes.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "core/util/path_string_helpers.h"

namespace tremoline::kit {

namespace {

constexpr std::array<std::string_view, 8> kOrientationTexts{"AB", "BC", "CD", "DA", "BA", "AD", "DC", "CB"};

std::optional<int> decimal(std::string_view text) {
  // A version has no negative parts; a sign makes the part unreadable.
  if (text.empty() || text.front() == '-') return std::nullopt;
  int value = 0;
  const auto* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

}  // namespace

std::string_view rawValue(LRImageOrientation orientation) {
  return kOrientationTexts[static_cast<std::size_t>(orientation)];
}

std::optional<LRImageOrientation> lrImageOrientationFromRawValue(std::string_view raw) {
  for (std::size_t i = 0; i < kOrientationTexts.size(); ++i) {
    if (kOrientationTexts[i] == raw) return static_cast<LRImageOrientation>(i);
  }
  return std::nullopt;
}

int degrees(LRImageOrientation orientation) {
  switch (orientation) {
    case LRImageOrientation::AB:
    case LRImageOrientation::BA:
      return 0;
    case LRImageOrientation::BC:
    case LRImageOrientation::CB:
      return 90;
    case LRImageOrientation::CD:
    case LRImageOrientation::DC:
      return 180;
    case LRImageOrientation::DA:
    case LRImageOrientation::AD:
      return 270;
  }
  return 0;
}

EXIF::EXIFOrientation exifOrientation(LRImageOrientation orientation) {
  using O = EXIF::EXIFOrientation;
  switch (orientation) {
    case LRImageOrientation::AB:
      return O::TopLeft;
    case LRImageOrientation::BC:
      return O::RightTop;
    case LRImageOrientation::CD:
      return O::BottomRight;
    case LRImageOrientation::DA:
      return O::LeftBottom;
    case LRImageOrientation::BA:
      return O::TopRight;
    case LRImageOrientation::AD:
      return O::RightBottom;
    case LRImageOrientation::DC:
      return O::BottomLeft;
    case LRImageOrientation::CB:
      return O::LeftTop;
  }
  return O::TopLeft;
}

bool swapsDimensions(LRImageOrientation orientation) {
  return orientation == LRImageOrientation::BC || orientation == LRImageOrientation::DA ||
         orientation == LRImageOrientation::AD || orientation == LRImageOrientation::CB;
}

LRImageOrientation lrImageOrientation(EXIF::EXIFOrientation orientation) {
  for (std::size_t i = 0; i < kOrientationTexts.size(); ++i) {
    const auto code = static_cast<LRImageOrientation>(i);
    if (exifOrientation(code) == orientation) return code;
  }
  return LRImageOrientation::AB;
}

LRImageOrientation applyingFlip(LRImageOrientation orientation, FlipType flip) {
  return lrImageOrientation(flipped(exifOrientation(orientation), flip));
}

std::optional<LRImageOrientation> lrImageOrientationFromRotation(std::optional<int> rotation) {
  if (!rotation) return std::nullopt;
  switch (*rotation) {
    case 90:
      return LRImageOrientation::BC;
    case 180:
      return LRImageOrientation::CD;
    case 270:
      return LRImageOrientation::DA;
    default:
      return LRImageOrientation::AB;
  }
}

LRImageOrientation lrFaceOrientation(int rotation, bool mirrored) {
  const auto turn = *lrImageOrientationFromRotation(rotation);
  if (!mirrored) return turn;
  switch (turn) {
    case LRImageOrientation::BC:
      return LRImageOrientation::CB;
    case LRImageOrientation::CD:
      return LRImageOrientation::DC;
    case LRImageOrientation::DA:
      return LRImageOrientation::AD;
    default:
      return LRImageOrientation::BA;
  }
}

std::string_view rawValue(LRCollectionType type) {
  switch (type) {
    case LRCollectionType::Collection:
      return "com.adobe.ag.library.collection";
    case LRCollectionType::CollectionSet:
      return "com.adobe.ag.library.group";
    case LRCollectionType::SmartCollection:
      return "com.adobe.ag.library.smart_collection";
  }
  return {};
}

std::optional<LRCollectionType> lrCollectionTypeFromRawValue(std::string_view raw) {
  for (auto type : {LRCollectionType::Collection, LRCollectionType::CollectionSet, LRCollectionType::SmartCollection}) {
    if (rawValue(type) == raw) return type;
  }
  return std::nullopt;
}

std::string lightroomFileFormat(ImageType type) {
  switch (type) {
    case ImageType::DNG:
      return "DNG";
    case ImageType::RAW:
      return "RAW";
    case ImageType::JPG:
      return "JPG";
    case ImageType::TIFF:
      return "TIFF";
    case ImageType::PNG:
      return "PNG";
    case ImageType::HEIC:
      return "HEIC";
    case ImageType::GIF:
      return "GIF";
    case ImageType::BMP:
      return "BMP";
    case ImageType::WEBP:
      return "WEBP";
    default:
      return "unset";
  }
}

ImageType imageTypeFromLightroomFileFormat(const std::optional<std::string>& fileFormat) {
  if (!fileFormat) return ImageType::Unknown;
  // The catalog's text is compared, never compiled as a pattern: it comes from outside.
  static const std::array<std::pair<std::string_view, ImageType>, 10> labels{{
      {"DNG", ImageType::DNG},
      {"RAW", ImageType::RAW},
      {"JPG", ImageType::JPG},
      {"HEIC", ImageType::HEIC},
      {"TIFF", ImageType::TIFF},
      {"PNG", ImageType::PNG},
      {"BMP", ImageType::BMP},
      {"GIF", ImageType::GIF},
      {"PSD", ImageType::PSD},
      {"PSB", ImageType::PSB},
  }};
  for (const auto& [label, type] : labels) {
    if (*fileFormat == label) return type;
  }
  return ImageType::Unknown;
}

int lightroomVignetteStyle(VignettingType type) {
  switch (type) {
    case VignettingType::ColorPriority:
      return 2;
    case VignettingType::PaintOverlay:
      return 3;
    default:
      return 1;
  }
}

std::optional<SemanticVersion> lightroomDatabaseVersion(std::string_view text) {
  const auto major = decimal(text.substr(0, 2));
  if (!major) return std::nullopt;
  const auto firstFour = text.substr(0, 4);
  const auto minorText = firstFour.size() < 2 ? firstFour : firstFour.substr(firstFour.size() - 2);
  const auto patchText = text.size() < 3 ? text : text.substr(text.size() - 3);
  return SemanticVersion(*major, decimal(minorText), decimal(patchText));
}

std::optional<std::string> pyramidPreviewRelativePath(const std::string& uuid, const std::string& digest) {
  if (!core::isPlainPathComponent(uuid) || !core::isPlainPathComponent(digest)) return std::nullopt;
  const std::filesystem::path folder = std::filesystem::path(uuid.substr(0, 1)) / uuid.substr(0, 4);
  return (folder / (uuid + "-" + digest + ".lrprev")).string();
}

std::string lightroomVideoTimeText(const VideoTime& time) {
  char text[40];
  std::snprintf(text, sizeof text, "%016llx/%016llx", static_cast<unsigned long long>(time.value),
                static_cast<unsigned long long>(time.timescale));
  return text;
}

std::optional<VideoTime> videoTimeFromLightroomText(std::string_view text) {
  const auto slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const auto number = [](std::string_view digits) -> std::optional<std::int64_t> {
    // Plain digits only: no sign, and the whole text read.
    if (digits.empty() || digits.front() == '-' || digits.front() == '+') return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
  };
  const auto value = number(text.substr(0, slash));
  const auto timescale = number(text.substr(slash + 1));
  if (!value || !timescale || *timescale <= 0) return std::nullopt;
  return VideoTime{*value, *timescale};
}

}  // namespace tremoline::kit
