#pragma once

#include <unicode/timezone.h>

#include <memory>
#include <string_view>

namespace tremoline::core {

/// The ICU zone of an identifier a `TimeZone` carries: an IANA name, an offset such as "GMT+01:00",
/// or a POSIX rule such as "CET-1CEST,M3.5.0,M10.5.0/3" taken from TZ. ICU's unknown zone when it
/// names none, as ICU itself answers.
std::unique_ptr<icu::TimeZone> makeIcuTimeZone(std::string_view identifier);

/// The zone a POSIX TZ rule describes, with its summer time rules; null when the text is no such
/// rule or uses a form ICU cannot follow (summer time without dates, zero-based day numbers,
/// transition times outside the day).
std::unique_ptr<icu::TimeZone> posixRuleZone(std::string_view rule);

}  // namespace tremoline::core
