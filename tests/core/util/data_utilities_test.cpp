/*
 * Checks that dates are written and read correctly for the patterns used in metadata, under named
 * zones, fixed offsets and POSIX rules. A moment is built in UTC, formatted in some zone, compared
 * with a known text or with the C library's answer, and usually parsed back to the same moment.
 * The process time zone is shared state, so tests that depend on it set it through a scoped object
 * before they ask for the current zone. The shared formatters are the exception, as they keep the
 * zone they were first used with.
 */
#include "core/util/data_utilities.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <thread>

#include "support/scoped_time_zone.h"

namespace tremoline::core {
namespace {

using namespace std::chrono;

// Builds the moment from calendar fields as UTC, so the expected values do not depend on the
// process time zone.
Date utc(int y, unsigned m, unsigned d, int hh = 0, int mm = 0, int ss = 0) {
  return sys_days(year(y) / month(m) / day(d)) + hours(hh) + minutes(mm) + seconds(ss);
}

TEST(DataUtilitiesTest, PatternsUnderTwoTimeZones) {
  struct Case {
    const char* zone;
    const char* exif;
    const char* compact;
    const char* withZone;
  };
  // One moment for all zones: 05:06:07 UTC is 00:06:07 at -05:00 and 14:06:07 at +09:00. For UTC
  // itself the compact pattern writes +0000 and the other one Z.
  const Date moment = utc(2021, 3, 4, 5, 6, 7);
  for (const Case& c :
       {Case{"America/New_York", "2021:03:04 00:06:07", "20210304T000607-0500", "2021-03-04T00:06:07-05:00"},
        Case{"Asia/Tokyo", "2021:03:04 14:06:07", "20210304T140607+0900", "2021-03-04T14:06:07+09:00"},
        Case{"UTC", "2021:03:04 05:06:07", "20210304T050607+0000", "2021-03-04T05:06:07Z"}}) {
    SCOPED_TRACE(c.zone);
    // Must come before TimeZone::current(), which is expected to report the zone set here.
    tests::ScopedTimeZone tz(c.zone);
    const TimeZone zone = TimeZone::current();
    EXPECT_EQ(zone.identifier(), c.zone);
    DateFormatter exif(DataUtilities::exifPattern, zone);
    DateFormatter compact(DataUtilities::compactISOPattern, zone);
    DateFormatter withZone(DataUtilities::isoWithZonePattern, zone);
    EXPECT_EQ(exif.string(moment), c.exif);
    EXPECT_EQ(exif.date(c.exif), moment);
    EXPECT_EQ(compact.string(moment), c.compact);
    EXPECT_EQ(compact.date(c.compact), moment);
    EXPECT_EQ(withZone.string(moment), c.withZone);
    // A text with an offset names the same moment in any zone.
    EXPECT_EQ(withZone.date("2021-03-04T07:06:07+02:00"), moment);

    // The region's zone is used for texts that carry no offset of their own.
    Region region{CalendarKind::gregorian, zone, "de_DE.UTF-8"};
    // Colons in the date part make this an EXIF text, which the ISO reader refuses rather than
    // guessing.
    EXPECT_EQ(DataUtilities::dateFromISOString(c.exif, region), std::nullopt);
    EXPECT_EQ(DataUtilities::dateFromISOString("2021-03-04T07:06:07+02:00", region), moment);
    auto local = exif.date(c.exif);
    // Written without an offset and read back in the region's zone, the text gives the moment the
    // EXIF text gave.
    EXPECT_EQ(DataUtilities::dateFromISOString(DateFormatter(DataUtilities::isoPattern, zone).string(moment), region),
              local);
  }
}

TEST(DataUtilitiesTest, ISOStringVariants) {
  tests::ScopedTimeZone tz("Europe/Berlin");
  Region region{CalendarKind::gregorian, TimeZone::current(), ""};
  const Date moment = utc(2021, 3, 4, 4, 6, 7);  // 05:06:07 in Berlin (CET)
  EXPECT_EQ(DataUtilities::dateFromISOString("2021-03-04T05:06:07", region), moment);
  // Digits beyond the milliseconds are cut off: .1234 counts as 123 ms.
  EXPECT_EQ(DataUtilities::dateFromISOString("2021-03-04T05:06:07.1234", region), moment + milliseconds(123));
  // An offset in the text overrides the region: 05:06:07 at +02:00 is 03:06:07 UTC, not the
  // 04:06:07 that Berlin would give.
  EXPECT_EQ(DataUtilities::dateFromISOString("2021-03-04T05:06:07+02:00", region), utc(2021, 3, 4, 3, 6, 7));
  EXPECT_EQ(DataUtilities::dateFromISOString("2021-03-04T05:06:07.5000Z", region),
            utc(2021, 3, 4, 5, 6, 7) + milliseconds(500));
  // Years a time point cannot hold are no date, not an overflow.
  for (const char* bad : {"", "2021:03:04 05:06:07", "2021-03-04T05:06:07junk", "2021-13-04T05:06:07", "2021-03-04",
                          "1009-07-14T09:21:05", "4008-01-01T00:00:00Z"}) {
    EXPECT_EQ(DataUtilities::dateFromISOString(bad, region), std::nullopt) << bad;
  }
}

TEST(DataUtilitiesTest, AtTimeFormatterIsAlwaysGMTAndTwelveHour) {
  tests::ScopedTimeZone tz("Asia/Kolkata");
  const auto& f = DataUtilities::dateFormatterAtTime();
  // The process zone is five and a half hours ahead, yet the text shows midnight UTC, which a
  // twelve-hour clock writes as 12 AM.
  EXPECT_EQ(f.string(utc(2021, 3, 4)), "2021-03-04 @ 12:00:00 AM");
  EXPECT_EQ(f.string(utc(2021, 3, 4, 13, 5, 9)), "2021-03-04 @ 01:05:09 PM");
  EXPECT_EQ(f.date("2021-03-04 @ 01:05:09 PM"), utc(2021, 3, 4, 13, 5, 9));
  EXPECT_EQ(f.date("2021-03-04 @ 01:05:09"), std::nullopt);  // the marker is needed
}

TEST(DataUtilitiesTest, SharedFormattersKeepTheZoneOfFirstUse) {
  const Date moment = utc(2021, 3, 4, 5, 6, 7);
  // Taken before the zone changes. An earlier test in the same process may already have fixed this
  // formatter's zone, so the text is compared with itself and not with a literal.
  const std::string before = DataUtilities::exifDateFormatter().string(moment);
  tests::ScopedTimeZone tz("Pacific/Kiritimati");
  EXPECT_EQ(DataUtilities::exifDateFormatter().string(moment), before);
  EXPECT_EQ(DataUtilities::exifDateFormatter().date(before), moment);
}

TEST(DataUtilitiesTest, ZoneTextFormatters) {
  const Date moment = utc(2021, 7, 4, 15, 0, 0);
  auto berlin = TimeZone::named("Europe/Berlin");
  ASSERT_TRUE(berlin);
  // 15:00 UTC is 17:00 in Berlin in July, written as 05 PM; this pattern ends with the zone's name
  // instead of an offset.
  EXPECT_EQ(DataUtilities::dateFormatter(berlin, true).string(moment), "2021-07-04T05:00:00 PM Europe/Berlin");
  EXPECT_EQ(DataUtilities::dateFormatter(TimeZone::gmt(), false).string(moment), "2021-07-04T03:00:00 PM GMT");
  EXPECT_FALSE(TimeZone::named("Not/AZone"));
  EXPECT_EQ(TimeZone::fixedOffset(3600 + 1800).secondsFromGMT(moment), 5400);
  EXPECT_EQ(berlin->secondsFromGMT(moment), 7200);
}

// TZ may hold a POSIX rule rather than a zone name (embedded systems, containers, some users);
// every date must get the offset the C library gives it, not the one in force today.
TEST(DataUtilitiesTest, PosixRuleZonesFollowTheCLibrary) {
  // POSIX counts offsets west of Greenwich as positive, so JST-9 lies nine hours ahead of UTC and
  // EST5EDT five behind in winter. The list mixes both hemispheres, rules with and without
  // explicit transition dates, a half-hour offset and Julian days.
  for (const char* rule :
       {"CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT", "AEST-10AEDT,M10.1.0,M4.1.0/3", "NZST-12NZDT,M9.5.0/2:00:00,M4.1.0/3",
        "<+0330>-3:30", "JST-9", "UTC0", "PST8PDT,J60/2,J300/2", "CST6CDT"}) {
    SCOPED_TRACE(rule);
    tests::ScopedTimeZone tz(rule);
    const TimeZone zone = TimeZone::current();
    const DateFormatter withZone(DataUtilities::isoWithZonePattern, zone);
    const DateFormatter exif(DataUtilities::exifPattern, zone);
    // Counted anew for each rule; the loop stops after a few so that one wrong rule does not flood
    // the log.
    int mismatches = 0;
    // Every six hours of two years, which crosses each transition of both hemispheres.
    for (Date d = utc(2020, 1, 1, 1); d < utc(2022, 1, 1) && mismatches < 5; d += hours(6)) {
      const std::time_t t = system_clock::to_time_t(d);
      std::tm local{};
      localtime_r(&t, &local);
      char digits[32];
      std::strftime(digits, sizeof digits, "%Y:%m:%d %H:%M:%S", &local);
      // The offset and the formatted text are compared separately, since a formatter could go
      // wrong even where the zone is right.
      if (zone.secondsFromGMT(d) != local.tm_gmtoff || exif.string(d) != digits) {
        ADD_FAILURE() << "at " << t << ": " << zone.secondsFromGMT(d) << " " << exif.string(d) << " versus "
                      << local.tm_gmtoff << " " << digits;
        ++mismatches;
      }
      // The offset in the text keeps the hour that occurs twice in autumn unambiguous, so reading
      // it back must give the exact moment.
      if (withZone.date(withZone.string(d)) != d) {
        ADD_FAILURE() << "round trip of " << withZone.string(d);
        ++mismatches;
      }
    }
  }
}

TEST(DataUtilitiesTest, ConcurrentUseGivesTheSameTexts) {
  // Days stay at 28 or below, so every month accepts them.
  std::vector<Date> dates;
  for (int i = 0; i < 200; ++i)
    dates.push_back(utc(2000 + i % 30, 1 + i % 12, 1 + i % 28, i % 24, i % 60, (i * 7) % 60));
  std::vector<std::string> expected;
  // Computed on one thread before the others start, as the reference for what they produce.
  for (auto d : dates) expected.push_back(DataUtilities::isoDateFormatter().string(d));
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int round = 0; round < 20; ++round) {
        for (size_t i = 0; i < dates.size(); ++i) {
          // Both ways of writing a date must agree, and the shared formatter is read from all
          // threads at once without a lock here.
          if (DataUtilities::xmpString(dates[i]) != expected[i]) mismatches++;
          if (DataUtilities::isoDateFormatter().date(expected[i]) != dates[i]) mismatches++;
        }
      }
    });
  }
  // The threads hold references to the locals above, so they must be joined before the counter is
  // read and before the test returns.
  for (auto& th : threads) th.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace tremoline::core
