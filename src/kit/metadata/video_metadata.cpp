extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

#include <cmath>
#include <cstdio>
#include <mutex>

#include "core/imaging/library_messages.h"
#include "core/util/text_encoding.h"
#include "kit/metadata/meta_container.h"
#include "kit/metadata/metadata_types.h"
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

void routeAVMessages() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_callback(avMessage); });
}

}  // namespace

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
  if (!title) title = metadataText(format.context->metadata, "title");
  EXIF record;
  // When it was taken: Apple's creation date holds the wall clock with its offset; the movie
  // header's time, which every camera writes, is the instant alone (in UTC): it names no zone, so
  // it is shown on this machine's clock, as a time without an offset is.
  if (const auto text = metadataText(format.context->metadata, "com.apple.quicktime.creationdate")) {
    if (const auto recorded = recordedDateFromText(*text)) {
      record.setCaptureDate(recorded->date);
      record.utcOffset = recorded->utcOffset;
    }
  }
  if (!record.captureDate()) {
    if (const auto text = metadataText(format.context->metadata, "creation_time")) {
      // A clock never set counts from the header's epoch (1904, which libavformat moves onto 1970)
      // or from 1970; no camera recorded a movie then.
      const auto date = parseMetadataDate(*text);
      if (date && *date < metaDateFromUnixSeconds(kFirstPlausibleMovieSeconds))
        unsetClockTime = *text;
      else
        record.setCaptureDate(date);
    }
  }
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
