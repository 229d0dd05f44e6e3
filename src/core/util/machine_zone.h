#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "core/util/date_formatter.h"

namespace tremoline::core {

/// The system's zone as `TimeZone::current()` gives it, found once per thread and again only when TZ
/// changes: finding it reads the system's settings, which costs a system call or two per photo.
inline const TimeZone& machineZone() {
  thread_local std::optional<TimeZone> zone;
  thread_local bool wasSet = false;
  thread_local std::string seen;
  const char* variable = std::getenv("TZ");
  const std::string_view current = variable ? variable : "";
  if (!zone || wasSet != (variable != nullptr) || seen != current) {
    zone = TimeZone::current();
    wasSet = variable != nullptr;
    seen = current;
  }
  return *zone;
}

}  // namespace tremoline::core
