#include "kit/captureone/captureone_constants.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <regex>
#include <vector>

#include "core/util/date_formatter.h"
#include "kit/metadata/metadata_types.h"
#include "platform/crypto/digest.h"

namespace tremoline::kit::captureone_detail {

std::int64_t captureOneEntityNumber(std::string_view name) {
  for (std::size_t i = 0; i < kCaptureOneEntityNames.size(); ++i) {
    if (kCaptureOneEntityNames[i] == name) return static_cast<std::int64_t>(i) + 1;
  }
  return kUnknownEntity;
}

const std::string& placeholderCatalogUUID() {
  static const std::string uuid = platform::randomUUIDText();
  return uuid;
}

std::optional<CaptureOneDocumentType> documentTypeFromRawValue(std::int64_t raw) {
  switch (raw) {
    case -1:
      return CaptureOneDocumentType::unknown;
    case 0:
      return CaptureOneDocumentType::session;
    case 1:
      return CaptureOneDocumentType::catalog;
    default:
      return std::nullopt;
  }
}

namespace {

std::vector<std::string_view> uuidPieces(std::string_view uuid) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (start <= uuid.size()) {
    const auto bar = uuid.find('|', start);
    const auto end = bar == std::string_view::npos ? uuid.size() : bar;
    if (end > start) pieces.push_back(uuid.substr(start, end - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return pieces;
}

std::optional<std::int64_t> decimal(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string uuidFor(std::int64_t pk, std::int64_t entity, const std::optional<std::string>& catalogUUID) {
  if (!catalogUUID) return {};
  return *catalogUUID + "|" + std::to_string(entity) + "|" + std::to_string(pk);
}

std::optional<std::int64_t> pkFromUUID(std::string_view uuid) {
  const auto pieces = uuidPieces(uuid);
  if (pieces.size() < 3) return std::nullopt;
  return decimal(pieces[2]);
}

std::optional<std::int64_t> entityFromUUID(std::string_view uuid) {
  const auto pieces = uuidPieces(uuid);
  if (pieces.size() < 3) return std::nullopt;
  return decimal(pieces[1]);
}

std::optional<std::string> catalogUUIDFromUUID(std::string_view uuid) {
  const auto pieces = uuidPieces(uuid);
  if (pieces.size() < 3) return std::nullopt;
  return std::string(pieces[0]);
}

namespace {
constexpr std::array<std::string_view, 8> kOrientationNames = {"AB", "BC", "CD", "DA", "BA", "AD", "DC", "CB"};
}

std::string_view rawValue(COImageOrientation orientation) {
  return kOrientationNames[static_cast<std::size_t>(orientation)];
}

std::optional<COImageOrientation> orientationFromRawValue(std::string_view raw) {
  for (std::size_t i = 0; i < kOrientationNames.size(); ++i) {
    if (kOrientationNames[i] == raw) return static_cast<COImageOrientation>(i);
  }
  return std::nullopt;
}

std::optional<COImageOrientation> orientationFromDegrees(std::optional<std::int64_t> degrees) {
  if (!degrees) return std::nullopt;
  switch (*degrees) {
    case 90:
    case -270:
      return COImageOrientation::BC;
    case 180:
    case -180:
      return COImageOrientation::CD;
    case 270:
    case -90:
      return COImageOrientation::DA;
    default:
      return COImageOrientation::AB;
  }
}

int rotationDegrees(COImageOrientation orientation) {
  switch (orientation) {
    case COImageOrientation::AB:
    case COImageOrientation::BA:
      return 0;
    case COImageOrientation::BC:
    case COImageOrientation::CB:
      return 90;
    case COImageOrientation::CD:
    case COImageOrientation::DC:
      return 180;
    case COImageOrientation::DA:
    case COImageOrientation::AD:
      return 270;
  }
  return 0;
}

bool swapsDimensions(COImageOrientation orientation) { return rotationDegrees(orientation) % 180 != 0; }

EXIF::EXIFOrientation masterExifOrientation(std::optional<COImageOrientation> orientation) {
  using O = EXIF::EXIFOrientation;
  if (!orientation) return O::TopLeft;
  switch (rotationDegrees(*orientation)) {
    case 90:
      return O::RightTop;
    case 180:
      return O::BottomRight;
    case 270:
      return O::LeftBottom;
    default:
      return O::TopLeft;
  }
}

EXIF::EXIFOrientation versionExifOrientation(COImageOrientation orientation) {
  using O = EXIF::EXIFOrientation;
  switch (orientation) {
    case COImageOrientation::AB:
      return O::TopLeft;
    case COImageOrientation::BC:
      return O::RightTop;
    case COImageOrientation::CD:
      return O::BottomRight;
    case COImageOrientation::DA:
      return O::LeftBottom;
    case COImageOrientation::BA:
      return O::TopRight;
    case COImageOrientation::AD:
      return O::RightBottom;
    case COImageOrientation::DC:
      return O::BottomLeft;
    case COImageOrientation::CB:
      return O::LeftTop;
  }
  return O::TopLeft;
}

ImageType imageTypeFromCaptureOneFormat(const std::optional<std::string>& format) {
  if (!format) return ImageType::Unknown;
  // The words are searched anywhere in the text, in this order ("cRAW" contains "RAW").
  static const std::array<std::pair<std::string_view, ImageType>, 9> words = {{{"DNG", ImageType::DNG},
                                                                               {"RAW", ImageType::RAW},
                                                                               {"cRAW", ImageType::RAW},
                                                                               {"JPEG", ImageType::JPG},
                                                                               {"HEIC", ImageType::HEIC},
                                                                               {"TIFF", ImageType::TIFF},
                                                                               {"PNG", ImageType::PNG},
                                                                               {"BMP", ImageType::BMP},
                                                                               {"GIF", ImageType::GIF}}};
  for (const auto& [word, type] : words) {
    if (format->find(word) != std::string::npos) return type;
  }
  return ImageType::Unknown;
}

std::string_view captureOneFormatName(ImageType type) {
  switch (type) {
    case ImageType::DNG:
      return "DNG";
    case ImageType::RAW:
      return "RAW";
    case ImageType::JPG:
      return "JPEG";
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
    case ImageType::PSD:
      return "PSD";
    case ImageType::PSB:
      return "PSB";
    default:
      return "unset";
  }
}

std::int64_t captureOneOrientationCode(std::int64_t exifOrientation) {
  switch (exifOrientation) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
      return exifOrientation;
    case 6:
      return 7;
    case 7:
      return 0;
    case 8:
      return 6;
    default:
      return 0;
  }
}

std::array<double, 4> fourValuesFromCaptureOneString(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    const auto semicolon = text.find(';', start);
    const auto end = semicolon == std::string_view::npos ? text.size() : semicolon;
    if (end > start) parts.push_back(text.substr(start, end - start));
    if (semicolon == std::string_view::npos) break;
    start = semicolon + 1;
  }
  std::array<double, 4> values{};
  if (parts.size() != 4) return values;
  for (std::size_t i = 0; i < 4; ++i) {
    double value = 0;
    const auto [end, error] = std::from_chars(parts[i].data(), parts[i].data() + parts[i].size(), value);
    values[i] = (error == std::errc() && end == parts[i].data() + parts[i].size()) ? value : 0;
  }
  return values;
}

std::optional<CaptureOneRect> rectFromCaptureOneString(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string_view rest = *text;
  const auto skipBlanks = [&] {
    while (!rest.empty() &&
           (rest.front() == ' ' || rest.front() == '\t' || rest.front() == '\n' || rest.front() == '\r')) {
      rest.remove_prefix(1);
    }
  };
  std::array<double, 4> values{};
  for (std::size_t i = 0; i < 4; ++i) {
    if (i > 0) {
      skipBlanks();
      if (rest.empty() || rest.front() != ';') return std::nullopt;
      rest.remove_prefix(1);
    }
    skipBlanks();
    float value = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (error != std::errc()) return std::nullopt;
    rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
    values[i] = static_cast<double>(value);
  }
  skipBlanks();
  if (!rest.empty()) return std::nullopt;
  return CaptureOneRect{values[0], values[1], values[2], values[3]};
}

std::string captureOneString(const CaptureOneRect& rect) {
  // Written without the locale: the stored texts always use ".".
  std::string text;
  for (const double value : {rect.x, rect.y, rect.width, rect.height}) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
    if (!text.empty()) text += ';';
    text.append(buffer, error == std::errc() ? end : buffer);
  }
  return text;
}

std::chrono::system_clock::time_point wallClockToInstant(double seconds) {
  // To the nearest microsecond: a double of this size holds .345 as .34499998, which truncation
  // would turn into a time a millisecond early.
  const auto asUTC =
      std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::round<std::chrono::microseconds>(std::chrono::duration<double>(seconds))));
  // The zone's offset is that of the recorded wall clock, not of the figure taken as an instant:
  // the two differ in the hours before a change of the clocks.
  const auto whole = std::chrono::floor<std::chrono::seconds>(asUTC);
  return asUTC - (whole - floatingDate(whole, 0));
}

}  // namespace tremoline::kit::captureone_detail
