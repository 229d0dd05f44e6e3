#include "kit/reader/catalog_listing_values.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "kit/metadata/metadata_types.h"

namespace tremoline::kit::listing_detail {

// Instants in UTC whatever the viewer's zone, with the fraction of a second when there is one.
std::string utcText(const Date& date) {
  const auto seconds = std::chrono::floor<std::chrono::seconds>(date);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(date - seconds).count();
  const std::time_t whole = std::chrono::system_clock::to_time_t(seconds);
  std::tm utc{};
  gmtime_r(&whole, &utc);
  char buffer[48];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &utc);
  std::string text = buffer;
  if (millis != 0) {
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03d", static_cast<int>(millis));
    text += fraction;
  }
  return text + "Z";
}

std::optional<std::string> nonEmpty(std::optional<std::string> text) {
  if (text && text->empty()) return std::nullopt;
  return text;
}

std::optional<std::vector<std::string>> nonEmpty(std::optional<std::vector<std::string>> texts) {
  if (texts && texts->empty()) return std::nullopt;
  return texts;
}

std::optional<std::string> joinedText(const std::optional<std::vector<std::string>>& texts) {
  if (!texts) return std::nullopt;
  std::string text;
  for (std::size_t i = 0; i < texts->size(); ++i) text += (i == 0 ? "" : ", ") + (*texts)[i];
  return text;
}

ListingValue dateValue(const std::optional<Date>& date) { return date ? ListingValue(utcText(*date)) : none(); }

// A capture time as RFC 3339: the recorded wall clock (a floating date shows it in the viewer's
// zone), the milliseconds when there are any, and the offset where the catalog kept one. A time
// without an offset gets no suffix: a "Z" would make it UTC for every reader of the listing.
ListingValue captureDateValue(const std::optional<Date>& date, std::optional<int> offsetSeconds) {
  if (!date) return none();
  std::string text = wallClockText(*date, std::nullopt, false);
  const auto seconds = std::chrono::floor<std::chrono::seconds>(*date);
  if (const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(*date - seconds).count(); millis != 0) {
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03d", static_cast<int>(millis));
    text += fraction;
  }
  if (offsetSeconds) text += utcOffsetText(*offsetSeconds);
  return text;
}

// "-05:00": the offset from UTC the catalog recorded beside a wall-clock time.
ListingValue offsetValue(const std::optional<int>& seconds) {
  if (!seconds) return none();
  const int minutes = std::abs(*seconds) / 60;
  char text[16];
  std::snprintf(text, sizeof text, "%c%02d:%02d", *seconds < 0 ? '-' : '+', minutes / 60, minutes % 60);
  return std::string(text);
}

std::string flagText(PhotoStatusFlag flag) {
  switch (flag) {
    case PhotoStatusFlag::picked:
      return "pick";
    case PhotoStatusFlag::rejected:
      return "reject";
    case PhotoStatusFlag::none:
      break;
  }
  return "none";
}

std::string lowercase(std::string text) {
  for (auto& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return text;
}

}  // namespace tremoline::kit::listing_detail
