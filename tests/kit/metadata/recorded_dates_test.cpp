#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "kit/metadata/meta_container.h"
#include "kit/metadata/meta_utilities.h"
#include "kit/metadata/metadata_text_detail.h"
#include "kit/metadata/metadata_types.h"
#include "kit/metadata/xmp_file.h"
#include "kit/metadata/xmp_metadata.h"
#include "kit/reader/catalog_listing_metadata.h"
#include "support/scoped_time_zone.h"

namespace tremoline::kit {
namespace {

// Floating dates must give back the recorded digits in any zone, so each case runs in several.
constexpr const char* kZones[] = {"UTC", "America/New_York", "Asia/Tokyo", "Australia/Adelaide"};

struct TextCase {
  const char* text;
  // The wall clock written back with its fraction and offset; nullptr when the text is no date.
  const char* written;
  std::optional<int> offset;
};

TEST(RecordedDates, TextsKeepTheirWallClockSubsecondsAndOffset) {
  const TextCase cases[] = {
      {"2023-12-02T18:45:31.27-05:00", "2023-12-02T18:45:31.27-05:00", -18000},
      {"2019-06-22T14:05:31", "2019-06-22T14:05:31", std::nullopt},
      {"2019-06-22 14:05:31.500", "2019-06-22T14:05:31.5", std::nullopt},
      {"2020-03-01T10:00:00Z", "2020-03-01T10:00:00+00:00", 0},
      {"2021-07-04T09:00:00+0530", "2021-07-04T09:00:00+05:30", 19800},
      {"2021-07-04T23:59:59.999+14:00", "2021-07-04T23:59:59.999+14:00", 50400},
      // Zeros inside the fraction stay; only those after its last digit go.
      {"2019-06-22T14:05:31.05", "2019-06-22T14:05:31.05", std::nullopt},
      {"2019-06-22T14:05:31.005", "2019-06-22T14:05:31.005", std::nullopt},
      {"2019-06-22T14:05:31.120", "2019-06-22T14:05:31.12", std::nullopt},
      {"1901-01-02T03:04:05.1-09:30", "1901-01-02T03:04:05.1-09:30", -34200},
      {"2021-07-04T09:00", "2021-07-04T09:00:00", std::nullopt},
      {"2021-07-04", "2021-07-04T00:00:00", std::nullopt},
      // Summer time begins in New York that night: the digits still survive.
      {"2021-03-14T02:30:00-05:00", "2021-03-14T02:30:00-05:00", -18000},
      {"2021-13-01T10:00:00", nullptr, std::nullopt},
      {"2021-07-04T25:00:00", nullptr, std::nullopt},
      {"2021-07-04T10:00:00+25:00", nullptr, std::nullopt},
      {"2021-07-04T10:00:00 +01:00", nullptr, std::nullopt},
      {"2021-07-04T10:00:00.", nullptr, std::nullopt},
      {"yesterday", nullptr, std::nullopt},
      // Years a time point cannot hold are no date.
      {"1009-07-14T09:21:05+02:00", nullptr, std::nullopt},
      {"9999-12-31T23:59:59", nullptr, std::nullopt},
  };
  for (const char* zone : kZones) {
    tests::ScopedTimeZone scope(zone);
    for (const auto& c : cases) {
      const auto recorded = recordedDateFromText(c.text);
      if (!c.written) {
        EXPECT_FALSE(recorded) << c.text << " in " << zone;
        continue;
      }
      ASSERT_TRUE(recorded) << c.text << " in " << zone;
      EXPECT_EQ(recorded->utcOffset, c.offset) << c.text << " in " << zone;
      if (std::string(c.text) == "2021-03-14T02:30:00-05:00" && std::string(zone) == "America/New_York") {
        continue;  // a wall clock the zone skips has no local instant
      }
      EXPECT_EQ(wallClockText(recorded->date, recorded->utcOffset, true), c.written) << c.text << " in " << zone;
    }
  }
}

TEST(RecordedDates, InstantsAndFloatingDatesConvertBothWays) {
  struct Case {
    double unixSeconds;
    int offset;
    const char* wallClock;
  };
  const Case cases[] = {
      {1701560731.27, -18000, "2023-12-02T18:45:31.27-05:00"},  // 23:45:31.27 UTC
      {1600000000, 0, "2020-09-13T12:26:40+00:00"},
      {1600000000, 7200, "2020-09-13T14:26:40+02:00"},
      {1600000000, -43200, "2020-09-13T00:26:40-12:00"},
      {1600000000, 19800, "2020-09-13T17:56:40+05:30"},
      {-86400.5, 3600, "1969-12-31T00:59:59.5+01:00"},
  };
  for (const char* zone : kZones) {
    tests::ScopedTimeZone scope(zone);
    for (const auto& c : cases) {
      const auto instant = metaDateFromUnixSeconds(c.unixSeconds);
      const auto floating = floatingDate(instant, c.offset);
      EXPECT_EQ(wallClockText(floating, c.offset, true), c.wallClock) << c.unixSeconds << " in " << zone;
      EXPECT_NEAR(metaDateToUnixSeconds(instantOfFloatingDate(floating, c.offset)), c.unixSeconds, 1e-6)
          << c.unixSeconds << " in " << zone;
    }
  }
}

TEST(RecordedDates, OffsetTexts) {
  EXPECT_EQ(utcOffsetText(-18000), "-05:00");
  EXPECT_EQ(utcOffsetText(0), "+00:00");
  EXPECT_EQ(utcOffsetText(20700), "+05:45");
  EXPECT_EQ(utcOffsetText(-9000), "-02:30");
  EXPECT_EQ(utcOffsetFromText("Z"), 0);
  EXPECT_EQ(utcOffsetFromText("-02:30"), -9000);
  EXPECT_EQ(utcOffsetFromText("+09"), 32400);
  EXPECT_EQ(utcOffsetFromText("+0545"), 20700);
  EXPECT_EQ(utcOffsetFromText("+18:00"), 64800);
  EXPECT_FALSE(utcOffsetFromText("+18:30"));
  EXPECT_FALSE(utcOffsetFromText("05:00"));
  EXPECT_FALSE(utcOffsetFromText("+5:00"));
  EXPECT_FALSE(utcOffsetFromText(""));
  // Without a fraction asked for, none is written.
  tests::ScopedTimeZone scope("Europe/Paris");
  EXPECT_EQ(wallClockText(recordedDateFromText("2019-06-22T14:05:31.250")->date, std::nullopt, false),
            "2019-06-22T14:05:31");
}

// A sidecar's dates come back as they were written: wall clock, subseconds and offset.
TEST(RecordedDates, SidecarDatesRoundTripWithTheirOffset) {
  tests::ScopedTimeZone scope("Asia/Tokyo");
  const auto xmp = XMPFile::fromData(
      std::string("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0-c000\"><rdf:RDF "
                  "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
                  "xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" exif:DateTimeOriginal=\"2023-12-02T18:45:31.27-05:00\">"
                  "</rdf:Description></rdf:RDF></x:xmpmeta>"));
  ASSERT_TRUE(xmp);
  MetaContainer container;
  container.exif = exifFromXMP(*xmp);
  EXPECT_EQ(container.exif->utcOffset, -18000);
  ASSERT_TRUE(container.exif->originalDate());
  EXPECT_EQ(wallClockText(*container.exif->originalDate(), container.exif->utcOffset, true),
            "2023-12-02T18:45:31.27-05:00");
  const auto written = XMPFile::fromData(container.buildXMPString(false));
  ASSERT_TRUE(written);
  EXPECT_EQ(written->value("exif:DateTimeOriginal"), "2023-12-02T18:45:31.27-05:00");
  EXPECT_EQ(written->value("photoshop:DateCreated"), "2023-12-02T18:45:31.27-05:00");
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

// A floating date is the instant mktime gives for the digits, also around a zone's changes: every
// quarter of an hour over the days of the changes of zones that move by an hour, half an hour, or
// a whole day.
TEST(RecordedDates, FloatingDatesAgreeWithTheSystemAroundEveryChangeOfOffset) {
  struct Case {
    const char* zone;
    std::time_t day;  // midnight UTC a day before a change
  };
  for (const auto& [zone, day] :
       {Case{"Europe/Berlin", 1679702400}, Case{"Europe/Berlin", 1698451200}, Case{"America/New_York", 1678492800},
        Case{"Australia/Lord_Howe", 1680307200}, Case{"Pacific/Apia", 1325030400}, Case{"UTC", 1679702400}}) {
    tests::ScopedTimeZone scope(zone);
    for (std::time_t digits = day; digits < day + 3 * 86400; digits += 900) {
      std::tm fields{};
      ASSERT_TRUE(::gmtime_r(&digits, &fields));
      fields.tm_isdst = -1;
      const std::time_t expected = std::mktime(&fields);
      const auto floating = floatingDate(metaDateFromUnixSeconds(static_cast<double>(digits)), 0);
      EXPECT_EQ(static_cast<std::time_t>(metaDateToUnixSeconds(floating)), expected) << zone << " " << digits;
    }
  }
}

// The same digits asked in turn in several zones (and again in the first) give each zone's own
// instant, as do the repeated and the skipped hours asked twice in a row.
TEST(RecordedDates, TheSameDigitsAskedInTurnInSeveralZonesGiveEachZonesInstant) {
  const std::time_t cases[] = {
      1600000000,  // 2020-09-13T12:26:40, far from a change
      1698544800,  // 2023-10-29T02:00:00, an hour Berlin repeats
      1698546600,  // 2023-10-29T02:30:00
      1679797800,  // 2023-03-26T02:30:00, an hour Berlin skips
      1678761000,  // 2023-03-14T02:30:00, far from New York's skipped hour of the 12th
  };
  const char* zones[] = {"Europe/Berlin", "America/New_York", "Asia/Tokyo", "UTC", "Europe/Berlin"};
  for (const std::time_t digits : cases) {
    for (const char* zone : zones) {
      tests::ScopedTimeZone scope(zone);
      std::tm fields{};
      ASSERT_TRUE(::gmtime_r(&digits, &fields));
      fields.tm_isdst = -1;
      const std::time_t expected = std::mktime(&fields);
      for (int time = 0; time < 2; ++time) {
        const auto floating = floatingDate(metaDateFromUnixSeconds(static_cast<double>(digits)), 0);
        EXPECT_EQ(static_cast<std::time_t>(metaDateToUnixSeconds(floating)), expected) << zone << " " << digits;
      }
    }
  }
}

// EXIF and XMP texts without an offset are read and written as the local wall clock of whichever
// zone the process has now, the same as every other floating date: a process whose TZ changes (a
// second conversion, a test after another) reads no date in the zone it had first.
TEST(RecordedDates, TextsWithoutAZoneFollowEachChangeOfZone) {
  struct Case {
    const char* exif;
    const char* iso;
  };
  const Case cases[] = {
      {"2020:09:14 01:26:40", "2020-09-14T01:26:40"},
      {"1965:06:14 23:10:05", "1965-06-14T23:10:05"},  // before 1970
      {"2041:01:19 03:14:08", "2041-01-19T03:14:08"},  // after 2038
      {"2023:03:26 03:30:00", "2023-03-26T03:30:00"},  // just after Berlin's skipped hour
  };
  // Also zones ICU's own default reads otherwise than the C library: a POSIX rule and a zone file.
  const char* zones[] = {"UTC",
                         "America/New_York",
                         "Asia/Tokyo",
                         "Europe/Berlin",
                         "CET-1CEST,M3.5.0,M10.5.0/3",
                         "UTC",
                         "/usr/share/zoneinfo/Asia/Tokyo"};
  for (const char* zone : zones) {
    tests::ScopedTimeZone scope(zone);
    for (const auto& c : cases) {
      const auto recorded = recordedDateFromText(c.iso);
      ASSERT_TRUE(recorded) << c.iso;
      EXPECT_EQ(MetaUtilities::exifDate(c.exif), recorded->date) << zone << " " << c.exif;
      EXPECT_EQ(parseMetadataDate(c.iso), recorded->date) << zone << " " << c.iso;
      EXPECT_EQ(metadata_detail::parseDate(c.iso, "yyyy-MM-dd'T'HH:mm:ss", std::nullopt), recorded->date)
          << zone << " " << c.iso;
      EXPECT_EQ(metadata_detail::formatDate(recorded->date, "yyyy:MM:dd HH:mm:ss", std::nullopt), c.exif)
          << zone << " " << c.exif;
      EXPECT_EQ(isoLocalText(recorded->date), c.iso) << zone;
      // A pattern with an offset but no zone writes the offset the zone has on that date.
      std::tm local{};
      ASSERT_TRUE(strptime(c.exif, "%Y:%m:%d %H:%M:%S", &local));
      local.tm_isdst = -1;
      ASSERT_NE(mktime(&local), -1);
      char offset[8];
      std::strftime(offset, sizeof offset, "%z", &local);
      const std::string expected = std::string(c.iso) + std::string(offset, 3) + ":" + std::string(offset + 3);
      EXPECT_EQ(metadata_detail::formatDate(recorded->date, "yyyy-MM-dd'T'HH:mm:ssxxx", std::nullopt), expected)
          << zone;
    }
  }
}

// A wall clock the zone's clocks jump over has no instant there: readers must be able to tell it
// from the hour after, which shows the same, and from the repeated hour of autumn, which keeps it.
TEST(RecordedDates, WallClocksTheZoneSkipsAreToldApart) {
  struct Case {
    const char* zone;
    const char* text;
    bool skipped;
    const char* shown;  // the wall clock its floating date shows, when skipped
  };
  const Case cases[] = {
      {"Europe/Paris", "2021:03:28 02:30:00", true, "2021-03-28T03:30:00"},
      {"Europe/Paris", "2021-03-28T02:00:00", true, "2021-03-28T03:00:00"},
      {"Europe/Paris", "2021-03-28T02:59:59.5", true, "2021-03-28T03:59:59"},
      {"Europe/Paris", "2021-03-28T03:00:00", false, nullptr},
      {"Europe/Paris", "2021-03-28T03:30:00", false, nullptr},
      {"Europe/Paris", "2021-03-28T01:59:59", false, nullptr},
      {"Europe/Paris", "2021-10-31T02:30:00", false, nullptr},
      {"Europe/Paris", "2021-06-01T12:00:00", false, nullptr},
      // The digits count, not the offset beside them.
      {"Europe/Paris", "2021-03-28T02:30:00+09:00", true, "2021-03-28T03:30:00"},
      {"America/New_York", "2021-03-14T02:30:00-05:00", true, "2021-03-14T03:30:00"},
      {"America/New_York", "2021-11-07T01:30:00", false, nullptr},
      {"Australia/Adelaide", "2021-10-03T02:30:00", true, "2021-10-03T03:30:00"},
      // Lord Howe moves its clocks by half an hour.
      {"Australia/Lord_Howe", "2021-10-03T02:15:00", true, "2021-10-03T02:45:00"},
      {"Australia/Lord_Howe", "2021-10-03T02:45:00", false, nullptr},
      {"Asia/Tokyo", "2021-03-28T02:30:00", false, nullptr},
      {"UTC", "2021-03-28T02:30:00", false, nullptr},
      {"Europe/Paris", "not a date", false, nullptr},
      {"Europe/Paris", "2021-13-28T02:30:00", false, nullptr},
  };
  for (const auto& c : cases) {
    tests::ScopedTimeZone scope(c.zone);
    const auto skipped = skippedWallClockDate(c.text);
    EXPECT_EQ(skipped.has_value(), c.skipped) << c.text << " in " << c.zone;
    const auto recorded = recordedDateFromText(c.text);
    if (recorded) {
      // The date a reader gives for the text: a candidate whenever the zone skipped its wall clock.
      if (c.skipped) {
        EXPECT_TRUE(mayStandForSkippedWallClock(recorded->date)) << c.text << " in " << c.zone;
      }
      const std::string text(c.text);
      std::tm digits{};
      digits.tm_year = std::stoi(text.substr(0, 4)) - 1900;
      digits.tm_mon = std::stoi(text.substr(5, 2)) - 1;
      digits.tm_mday = std::stoi(text.substr(8, 2));
      digits.tm_hour = std::stoi(text.substr(11, 2));
      digits.tm_min = std::stoi(text.substr(14, 2));
      digits.tm_sec = std::stoi(text.substr(17, 2));
      EXPECT_EQ(zoneSkipsWallClock(std::chrono::system_clock::from_time_t(::timegm(&digits))), c.skipped)
          << c.text << " in " << c.zone;
    }
    if (skipped) {
      EXPECT_EQ(wallClockText(*skipped, std::nullopt, false), c.shown) << c.text << " in " << c.zone;
    }
  }
  // Far from a change no date is a candidate, so readers ask nothing more of their files.
  tests::ScopedTimeZone paris("Europe/Paris");
  for (const char* text :
       {"2021-06-01T12:00:00", "2021-03-28T01:30:00", "2021-03-28T05:00:00", "2021-10-31T02:30:00"}) {
    EXPECT_FALSE(mayStandForSkippedWallClock(recordedDateFromText(text)->date)) << text;
  }
}

// A date created hides behind the capture only when it is the capture's own value as some reader
// keeps it; a photographer's own date hours or a day away is a date of its own.
TEST(DatesCreated, OnlyTheCapturesOwnValueIsTheCapturesDate) {
  enum class Read { floating, instant, dayAlone };
  struct Case {
    const char* created;
    Read read;
    std::optional<int> captureOffset;
    bool capturesOwn;
  };
  const Case cases[] = {
      // The capture's wall clock, its fraction dropped by a writer of whole seconds.
      {"2019-06-23T09:12:45", Read::floating, std::nullopt, true},
      // Its wall clock with its offset, read as an instant: the capture's own instant.
      {"2019-06-23T09:12:45.5+01:00", Read::instant, std::nullopt, true},
      {"2019-06-23T09:12:45.5+01:00", Read::instant, 3600, true},
      // The capture's offset is known: the same digits at another offset are an hour away.
      {"2019-06-23T09:12:45.5+02:00", Read::instant, 3600, false},
      {"2019-06-23T07:12:45", Read::floating, 3600, false},
      // A photographer's own dates: hours before the shot, and the next day.
      {"2019-06-23T01:30:00+01:00", Read::instant, std::nullopt, false},
      {"2019-06-23T01:30:00+01:00", Read::instant, 3600, false},
      {"2019-06-24T09:12:45", Read::floating, std::nullopt, false},
      // A day alone: the capture's own day, or another.
      {"2019-06-23", Read::dayAlone, std::nullopt, true},
      {"2019-06-23", Read::dayAlone, 3600, true},
      {"2019-06-22", Read::dayAlone, std::nullopt, false},
  };
  for (const char* zone : kZones) {
    tests::ScopedTimeZone scope(zone);
    const auto capture = recordedDateFromText("2019-06-23T09:12:45.5+01:00")->date;
    for (const auto& c : cases) {
      const auto created =
          c.read == Read::instant ? parseMetadataDate(c.created) : std::optional(recordedDateFromText(c.created)->date);
      ASSERT_TRUE(created) << c.created;
      EXPECT_EQ(isTheCapturesDate(*created, capture, c.captureOffset), c.capturesOwn)
          << c.created << " offset " << std::to_string(c.captureOffset.value_or(-1)) << " in " << zone;
    }
    EXPECT_FALSE(isTheCapturesDate(capture, std::nullopt));
  }
}

TEST(DatesCreated, TheListingShowsTheTimeOfADateThatHasOne) {
  tests::ScopedTimeZone scope("America/New_York");
  IPTC iptc;
  const auto capture = recordedDateFromText("2019-06-23T09:12:45")->date;
  const auto shown = [&](const char* created, bool instant) {
    iptc.image.dateCreated = instant ? parseMetadataDate(created) : recordedDateFromText(created)->date;
    const auto field = listing_detail::dateCreatedField(&iptc, nullptr, capture, std::nullopt);
    return std::holds_alternative<std::string>(field.value) ? std::get<std::string>(field.value) : "null";
  };
  EXPECT_EQ(shown("2019-06-23T01:30:00+01:00", true), "2019-06-22T20:30:00");
  EXPECT_EQ(shown("2019-06-20", false), "2019-06-20");
  EXPECT_EQ(shown("2019-06-23", false), "null");
  EXPECT_EQ(shown("2019-06-23T09:12:45", false), "null");
}

}  // namespace
}  // namespace tremoline::kit
