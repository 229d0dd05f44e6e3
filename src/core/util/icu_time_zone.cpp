#include "core/util/icu_time_zone.h"

#include <unicode/simpletz.h>
#include <unicode/ucal.h>

#include <cctype>
#include <optional>
#include <string>

namespace tremoline::core {
namespace {

constexpr int kHour = 3600;

class RuleReader {
 public:
  explicit RuleReader(std::string_view text) : text_(text) {}

  bool atEnd() const { return pos_ == text_.size(); }
  bool take(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  bool nextIsOffset() const {
    return pos_ < text_.size() &&
           (std::isdigit(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '+' || text_[pos_] == '-');
  }

  // "CET" or "<+0330>".
  bool name() {
    if (take('<')) {
      const auto end = text_.find('>', pos_);
      if (end == std::string_view::npos || end - pos_ < 3) return false;
      pos_ = end + 1;
      return true;
    }
    const std::size_t start = pos_;
    while (pos_ < text_.size() && std::isalpha(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    return pos_ - start >= 3;
  }

  std::optional<int> number(int maximum) {
    const std::size_t start = pos_;
    int value = 0;
    while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_])) && pos_ - start < 3) {
      value = value * 10 + (text_[pos_] - '0');
      ++pos_;
    }
    if (pos_ == start || value > maximum) return std::nullopt;
    return value;
  }

  // [+-]hh[:mm[:ss]] in seconds; hours may run past a day in transition times.
  std::optional<int> clock(int maxHours) {
    int sign = 1;
    if (take('-')) {
      sign = -1;
    } else {
      take('+');
    }
    const auto h = number(maxHours);
    if (!h) return std::nullopt;
    int seconds = *h * kHour;
    for (int unit : {60, 1}) {
      if (!take(':')) break;
      const auto part = number(59);
      if (!part) return std::nullopt;
      seconds += *part * unit;
    }
    return sign * seconds;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

struct Transition {
  int month = 0;      // 0-based, as ICU counts
  int day = 0;        // week in month (-1 last) with a weekday, else day of month
  int dayOfWeek = 0;  // ICU weekday, 0 for a day of month
  int time = 2 * kHour;
};

std::optional<Transition> transition(RuleReader& in) {
  Transition t;
  if (in.take('M')) {
    const auto month = in.number(12);
    if (!month || *month < 1 || !in.take('.')) return std::nullopt;
    const auto week = in.number(5);
    if (!week || *week < 1 || !in.take('.')) return std::nullopt;
    const auto weekday = in.number(6);
    if (!weekday) return std::nullopt;
    t.month = *month - 1;
    t.day = *week == 5 ? -1 : *week;
    t.dayOfWeek = UCAL_SUNDAY + *weekday;
  } else if (in.take('J')) {
    // 1 to 365, never counting 29 February, so each number is one fixed day of the year.
    const auto julian = in.number(365);
    if (!julian || *julian < 1) return std::nullopt;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int day = *julian;
    int month = 0;
    while (day > kDays[month]) day -= kDays[month++];
    t.month = month;
    t.day = day;
  } else {
    // A zero-based day counts 29 February in leap years, which no ICU rule can say.
    return std::nullopt;
  }
  if (in.take('/')) {
    const auto time = in.clock(167);
    if (!time || *time < 0 || *time > 24 * kHour) return std::nullopt;
    t.time = *time;
  }
  return t;
}

}  // namespace

std::unique_ptr<icu::TimeZone> posixRuleZone(std::string_view rule) {
  RuleReader in(rule);
  if (!in.name()) return nullptr;
  // POSIX offsets count west of Greenwich.
  const auto standardWest = in.clock(24);
  if (!standardWest) return nullptr;
  const int standard = -*standardWest;
  const auto id = icu::UnicodeString::fromUTF8(std::string(rule));
  if (in.atEnd()) return std::make_unique<icu::SimpleTimeZone>(standard * 1000, id);
  if (!in.name()) return nullptr;
  int summer = standard + kHour;
  if (in.nextIsOffset()) {
    const auto summerWest = in.clock(24);
    if (!summerWest) return nullptr;
    summer = -*summerWest;
  }
  // Without dates the C library borrows the transitions of its "posixrules" file, which
  // differ from machine to machine: no rule here can be sure to agree with it.
  if (!in.take(',')) return nullptr;
  const auto start = transition(in);
  if (!start || !in.take(',')) return nullptr;
  const auto end = transition(in);
  if (!end || !in.atEnd() || summer <= standard) return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  auto zone = std::make_unique<icu::SimpleTimeZone>(
      standard * 1000, id, static_cast<int8_t>(start->month), static_cast<int8_t>(start->day),
      static_cast<int8_t>(start->dayOfWeek), start->time * 1000, icu::SimpleTimeZone::WALL_TIME,
      static_cast<int8_t>(end->month), static_cast<int8_t>(end->day), static_cast<int8_t>(end->dayOfWeek),
      end->time * 1000, icu::SimpleTimeZone::WALL_TIME, (summer - standard) * 1000, status);
  if (U_FAILURE(status)) return nullptr;
  // The C library, which gives the kit's local wall clocks, applies a rule from 1970 on only.
  zone->setStartYear(1970);
  return zone;
}

std::unique_ptr<icu::TimeZone> makeIcuTimeZone(std::string_view identifier) {
  const auto name = icu::UnicodeString::fromUTF8(std::string(identifier));
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(name));
  if (zone && *zone != icu::TimeZone::getUnknown()) return zone;
  if (auto rule = posixRuleZone(identifier)) return rule;
  return zone;
}

}  // namespace tremoline::core
