extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "core/imaging/library_messages.h"
#include "core/util/text_encoding.h"
#include "kit/metadata/meta_container.h"
#include "kit/metadata/metadata_types.h"
#include "kit/metadata/movie_dates.h"
#include "kit/metadata/xmp_metadata.h"
#include "kit/support/file_utilities.h"

namespace tremoline::kit {

namespace {

// 1971-01-01 00:00:00 UTC.
constexpr double kFirstPlausibleMovieSeconds = 31536000;

struct FormatContext {
  AVFormatContext* context = nullptr;
  ~FormatContext() {
    if (context) avformat_close_input(&context);
  }
};

std::optional<std::string> metadataText(AVDictionary* dictionary, const char* key) {
  AVDictionaryEntry* entry = av_dict_get(dictionary, key, nullptr, 0);
  if (!entry || !entry->value) return std::nullopt;
  // Tags of older containers are in whatever character set the camera used.
  return core::utf8Text(entry->value);
}

// libavformat writes its warnings to stderr by default; ours go to the log with the file they concern.
void avMessage(void* /*object*/, int level, const char* format, va_list arguments) {
  if (level > AV_LOG_WARNING) return;
  char line[1024];
  std::vsnprintf(line, sizeof line, format, arguments);
  core::logLibraryMessage("libavformat",
                          level <= AV_LOG_ERROR ? platform::LogLevel::error : platform::LogLevel::warning, line);
}

struct Iso6709Position {
  double latitude = 0;
  double longitude = 0;
  std::optional<double> altitude;  // metres, negative below sea level
};

// A position as ISO 6709 writes it in decimal degrees ("+35.6895+139.6917+040.000/"), the form
// Apple's location key and the user-data "\xA9xyz" box hold.
std::optional<Iso6709Position> iso6709Position(const std::string& text) {
  std::size_t at = 0;
  const auto number = [&](std::size_t maxWholeDigits) -> std::optional<double> {
    if (at >= text.size() || (text[at] != '+' && text[at] != '-')) return std::nullopt;
    const std::size_t start = at++;
    std::size_t whole = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at, ++whole;
    if (whole == 0 || whole > maxWholeDigits) return std::nullopt;
    if (at < text.size() && text[at] == '.') {
      ++at;
      while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    }
    // from_chars: a locale's decimal comma must not cut the degrees.
    double value = 0;
    const char* first = text.data() + start + (text[start] == '+' ? 1 : 0);
    const auto [next, error] = std::from_chars(first, text.data() + at, value, std::chars_format::fixed);
    if (error != std::errc() || next != text.data() + at) return std::nullopt;
    return value;
  };
  // More whole digits would be the degrees-and-minutes forms, which these keys do not use.
  const auto latitude = number(2);
  const auto longitude = number(3);
  if (!latitude || !longitude || std::fabs(*latitude) > 90 || std::fabs(*longitude) > 180) return std::nullopt;
  // The height, when one follows, is signed as the coordinates are; one that does not read leaves
  // the place as it is.
  return Iso6709Position{*latitude, *longitude, number(5)};
}

void routeAVMessages() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_callback(avMessage); });
}

}  // namespace

// Adobe's toolkit and exiftool put a movie's XMP in a top-level "uuid" box (MP4) or in
// moov/udta/XMP_ (QuickTime).
std::optional<std::vector<uint8_t>> embeddedXMPPacket(const std::string& path) {
  static constexpr std::array<unsigned char, 16> kXMPUuid = {0xBE, 0x7A, 0xCF, 0xCB, 0x97, 0xA9, 0x42, 0xE8,
                                                             0x9C, 0x71, 0x99, 0x94, 0x91, 0xE3, 0xAF, 0xAC};
  constexpr std::uint64_t kLargestPacket = 16u << 20;
  if (!isOpenableMasterFile(path)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  in.seekg(0, std::ios::end);
  const auto fileSize = static_cast<std::uint64_t>(in.tellg());
  const auto readPacket = [&](std::uint64_t offset, std::uint64_t size) -> std::optional<std::vector<uint8_t>> {
    if (size == 0 || size > kLargestPacket) return std::nullopt;
    std::vector<uint8_t> bytes(size);
    in.seekg(static_cast<std::streamoff>(offset));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) return std::nullopt;
    return bytes;
  };
  int boxesLeft = 100000;
  // Walks the boxes in [begin, end); a box of the path below is entered, the packet's box read.
  std::function<std::optional<std::vector<uint8_t>>(std::uint64_t, std::uint64_t, int)> walk =
      [&](std::uint64_t begin, std::uint64_t end, int depth) -> std::optional<std::vector<uint8_t>> {
    std::uint64_t offset = begin;
    while (offset + 8 <= end && --boxesLeft > 0) {
      unsigned char header[16];
      in.clear();
      in.seekg(static_cast<std::streamoff>(offset));
      if (!in.read(reinterpret_cast<char*>(header), 8)) return std::nullopt;
      std::uint64_t size = (std::uint64_t{header[0]} << 24) | (header[1] << 16) | (header[2] << 8) | header[3];
      std::uint64_t headerSize = 8;
      if (size == 1) {
        if (offset + 16 > end || !in.read(reinterpret_cast<char*>(header + 8), 8)) return std::nullopt;
        size = 0;
        for (int i = 8; i < 16; ++i) size = (size << 8) | header[i];
        headerSize = 16;
      } else if (size == 0) {
        size = end - offset;
      }
      if (size < headerSize || size > end - offset) return std::nullopt;
      const std::string type(reinterpret_cast<const char*>(header + 4), 4);
      const std::uint64_t body = offset + headerSize, bodySize = size - headerSize;
      if (depth == 0 && type == "uuid" && bodySize > 16) {
        unsigned char uuid[16];
        if (in.read(reinterpret_cast<char*>(uuid), 16) && std::memcmp(uuid, kXMPUuid.data(), 16) == 0)
          return readPacket(body + 16, bodySize - 16);
      } else if (depth == 2 && type == "XMP_") {
        return readPacket(body, bodySize);
      } else if ((depth == 0 && type == "moov") || (depth == 1 && type == "udta")) {
        if (auto packet = walk(body, body + bodySize, depth + 1)) return packet;
      }
      offset += size;
    }
    return std::nullopt;
  };
  return walk(0, fileSize, 0);
}

std::optional<std::string> movieCreationDateText(const std::string& moviePath) {
  routeAVMessages();
  const core::LibraryMessageScope messageScope(moviePath);
  FormatContext format;
  if (!isOpenableMasterFile(moviePath) ||
      avformat_open_input(&format.context, moviePath.c_str(), nullptr, nullptr) != 0)
    return std::nullopt;
  return metadataText(format.context->metadata, "com.apple.quicktime.creationdate");
}

void MetaContainer::_loadFromVideoFile() {
  if (!imagePath_) return;
  source = MetaContainerSource::videoFile;
  routeAVMessages();
  const core::LibraryMessageScope messageScope(*imagePath_);
  FormatContext format;
  // libavformat opens pipes and devices as readily as files, and waits on them.
  if (!isOpenableMasterFile(*imagePath_) ||
      avformat_open_input(&format.context, imagePath_->c_str(), nullptr, nullptr) != 0) {
    exif = EXIF();
    return;
  }
  avformat_find_stream_info(format.context, nullptr);
  if (!rights) rights = metadataText(format.context->metadata, "copyright");
  AVDictionary* tags = format.context->metadata;
  // Apple's keys hold what Photos and the phones set; the user-data boxes what other tools wrote.
  if (!title) title = metadataText(tags, "com.apple.quicktime.title");
  if (!title) title = metadataText(tags, "title");
  if (!description) description = metadataText(tags, "com.apple.quicktime.description");
  if (!description) description = metadataText(tags, "description");
  EXIF record;
  // When it was taken: Apple's creation date holds the wall clock with its offset; the movie
  // header's time, which every camera writes, is the instant alone (in UTC): it names no zone, so
  // it is shown on this machine's clock, as a time without an offset is.
  if (const auto text = metadataText(tags, "com.apple.quicktime.creationdate")) {
    if (const auto recorded = recordedDateFromText(*text)) {
      record.setCaptureDate(recorded->date);
      record.utcOffset = recorded->utcOffset;
    }
  }
  if (!record.captureDate()) {
    if (const auto text = metadataText(tags, "creation_time")) {
      // A clock never set counts from the header's epoch (1904, which libavformat moves onto 1970)
      // or from 1970; no camera recorded a movie then.
      const auto date = parseMetadataDate(*text);
      if (date && *date < metaDateFromUnixSeconds(kFirstPlausibleMovieSeconds))
        unsetClockTime = *text;
      else
        record.setCaptureDate(date);
    }
  }
  for (const char* key : {"com.apple.quicktime.location.ISO6709", "location"}) {
    const auto text = metadataText(tags, key);
    const auto position = text ? iso6709Position(*text) : std::nullopt;
    if (!position) continue;
    record.gps.setLatitude(position->latitude);
    record.gps.setLongitude(position->longitude);
    if (position->altitude) record.gps.altitude = position->altitude;
    break;
  }
  // The camera: Apple's keys on a phone's movie (Android's on newer phones), the user data on a
  // camera's or what exiftool wrote.
  const auto firstText = [&](std::initializer_list<const char*> keys) -> std::optional<std::string> {
    for (const char* key : keys) {
      if (auto text = metadataText(tags, key); text && !text->empty()) return text;
    }
    return std::nullopt;
  };
  record.photo.make = firstText({"com.apple.quicktime.make", "com.android.manufacturer", "make"});
  record.photo.model = firstText({"com.apple.quicktime.model", "com.android.model", "model"});
  if (format.context->duration != AV_NOPTS_VALUE && format.context->duration > 0) {
    record.video.duration = static_cast<double>(format.context->duration) / AV_TIME_BASE;
  }
  int index = av_find_best_stream(format.context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index >= 0) {
    AVStream* stream = format.context->streams[index];
    double width = stream->codecpar->width;
    double height = stream->codecpar->height;
    // The display matrix turns the coded size into the shown size: a quarter turn swaps them.
    size_t sideDataSize = 0;
    const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &sideDataSize);
    if (matrix && sideDataSize >= 9 * sizeof(int32_t)) {
      double rotation = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
      if (std::isfinite(rotation)) {
        long quarter = std::lround(std::fabs(rotation) / 90.0) % 2;
        if (quarter == 1) std::swap(width, height);
      }
    }
    record.video.pixelWidth = std::fabs(width);
    record.video.pixelHeight = std::fabs(height);
    if (stream->codecpar->bit_rate > 0) record.video.dataRate = static_cast<double>(stream->codecpar->bit_rate);
    // The nominal rate of the track; the average one drifts on short clips.
    AVRational rate = stream->r_frame_rate.num > 0 ? stream->r_frame_rate : stream->avg_frame_rate;
    if (rate.num > 0 && rate.den > 0) record.video.fps = av_q2d(rate);
  }
  exif = std::move(record);
}

}  // namespace tremoline::kit
