#include "kit/metadata/metadata_types.h"

#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "kit/metadata/metadata_text_detail.h"

namespace tremoline::kit {

namespace {
constexpr double kReferenceOffset = 978307200.0;  // 2001-01-01 UTC in Unix seconds
// A MetaDate counts nanoseconds in 64 bits: ±9.22e9 seconds, less a margin for rounding.
constexpr double kMetaDateLimitSeconds = 9.2e9;
static_assert(kMetaDateLimitSeconds * 1e9 < static_cast<double>(MetaDate::duration::max().count()));
}  // namespace

double metaDateToUnixSeconds(MetaDate date) { return std::chrono::duration<double>(date.time_since_epoch()).count(); }

bool metaDateHolds(double seconds) { return std::isfinite(seconds) && std::fabs(seconds) <= kMetaDateLimitSeconds; }

MetaDate metaDateFromUnixSeconds(double seconds) {
  if (std::isnan(seconds)) return MetaDate{};
  seconds = std::clamp(seconds, -kMetaDateLimitSeconds, kMetaDateLimitSeconds);
  auto micros = static_cast<int64_t>(std::llround(seconds * 1e6));
  return MetaDate(std::chrono::duration_cast<MetaDate::duration>(std::chrono::microseconds(micros)));
}

double metaDateToReferenceSeconds(MetaDate date) { return metaDateToUnixSeconds(date) - kReferenceOffset; }

MetaDate metaDateFromReferenceSeconds(double seconds) { return metaDateFromUnixSeconds(seconds + kReferenceOffset); }

namespace metadata_detail {
namespace {

std::unique_ptr<icu::SimpleDateFormat> makeFormatter(const std::string& pattern,
                                                     const std::optional<MetaTimeZone>& zone) {
  UErrorCode status = U_ZERO_ERROR;
  auto formatter = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(pattern),
                                                           icu::Locale("en_US_POSIX"), status);
  if (U_FAILURE(status)) return nullptr;
  if (zone) {
    formatter->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone->identifier)));
  }
  formatter->setLenient(false);
  return formatter;
}

// Making a formatter loads locale data and costs far more than using one; a writer formats dates
// for every file, so each thread keeps the few it has made. Formatters are not shared between
// threads because formatting and parsing change their calendar.
icu::SimpleDateFormat* cachedFormatter(const std::string& pattern, const std::optional<MetaTimeZone>& zone) {
  thread_local std::map<std::pair<std::string, std::string>, std::unique_ptr<icu::SimpleDateFormat>> formatters;
  // "\x01" cannot be a zone identifier, so a formatter without a zone has a key of its own.
  auto key = std::make_pair(pattern, zone ? zone->identifier : std::string("\x01"));
  auto found = formatters.find(key);
  if (found != formatters.end()) return found->second.get();
  auto formatter = makeFormatter(pattern, zone);
  if (!formatter) return nullptr;
  // Bounded: patterns are constants of the code, zones come from a short list of files.
  if (formatters.size() > 64) formatters.clear();
  return formatters.emplace(std::move(key), std::move(formatter)).first->second.get();
}

}  // namespace

std::string formatDate(MetaDate date, const std::string& pattern, const std::optional<MetaTimeZone>& zone) {
  auto* formatter = cachedFormatter(pattern, zone);
  if (!formatter) return {};
  icu::UnicodeString text;
  formatter->format(metaDateToUnixSeconds(date) * 1000.0, text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

std::optional<MetaDate> parseDate(const std::string& text, const std::string& pattern,
                                  const std::optional<MetaTimeZone>& zone) {
  auto* formatter = cachedFormatter(pattern, zone);
  if (!formatter) return std::nullopt;
  icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
  icu::ParsePosition position(0);
  UDate millis = formatter->parse(input, position);
  if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
  if (!metaDateHolds(millis / 1000.0)) return std::nullopt;
  return metaDateFromUnixSeconds(millis / 1000.0);
}

}  // namespace metadata_detail
}  // namespace tremoline::kit
