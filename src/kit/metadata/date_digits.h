#pragma once

#include <ctime>

namespace tremoline::kit {

/// The seconds since 1970-01-01 UTC whose UTC clock shows these digits (a month or day out of
/// range carries over, as timegm does).
std::time_t utcSecondsOfDigits(int year, int month, int day, int hour, int minute, int second);

}  // namespace tremoline::kit
