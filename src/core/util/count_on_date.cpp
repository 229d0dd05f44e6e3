/*
 * Writes a count and its date as text in GMT, so the literal Z holds.
 */
#include "core/util/count_on_date.h"

namespace tremoline::core {

std::string CountOnDate::debugDescription() const {
  static const DateFormatter utc("yyyy-MM-dd'T'HH:mm:ss.SSS", TimeZone::gmt());
  return "Count: " + std::to_string(count) + " onDate: " + utc.string(date) + "Z";
}

}  // namespace tremoline::core
