#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "core/util/date_formatter.h"

namespace tremoline::core {

/// The system's zone as `TimeZone::current()` gives it, found once per thread and again only when TZ
/// changes: finding it reads the system's settings, which costs a system call or two per photo.
inline const TimeZone& machineZone() {
  thread_local std::optional<std::string> zoneSeen;
  thread_local std::optional<TimeZone> zone;
  const char* variable = std::getenv("TZ");
  const std::string current = variable ? std::string("=") + variable : std::string();
  if (!zone || zoneSeen != current) {
    zone = TimeZone::current();
    zoneSeen = current;
  }
  return *zone;
}

}  // namespace tremoline::core
