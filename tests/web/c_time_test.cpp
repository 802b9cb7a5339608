// The page's strftime beside the host C library's in the "C" locale: every
// conversion, on days that put the week numbers at their edges.
#include "platform/web/c_time.h"

#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <ctime>
#include <string>

namespace {

// Compares CFormatTime with the host's strftime on the same times, conversion by conversion. DayOf
// builds a complete UTC time from a date, and Host and Ours format it through the two functions
// with equal buffers, so any difference lies in the formatting. A second test covers what is
// checked against fixed text: the zone fields and a buffer that is just large enough or one byte
// short.
std::tm DayOf(int year, int month, int day, int hour, int minute, int second) {
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    // Out-of-range values are also carried over: 23:59:60 on 1 January 2021 becomes 00:00:00 on
    // the 2nd.
    const std::time_t seconds = timegm(&time);  // fills in the weekday and the day of the year
    gmtime_r(&seconds, &time);
    return time;
}

std::string Host(const char* format, const std::tm& time) {
    std::array<char, 256> text{};
    const std::size_t length = std::strftime(text.data(), text.size(), format, &time);
    return std::string(text.data(), length);
}

std::string Ours(const char* format, const std::tm& time) {
    std::array<char, 256> text{};
    const std::size_t length = CFormatTime(text.data(), text.size(), format, time);
    return std::string(text.data(), length);
}

TEST(CFormatTime, EveryConversionAsTheCLibraryGivesIt) {
    std::setlocale(LC_ALL, "C");
    // ISO weeks can belong to the neighbouring year: 3 January 2027 is a Sunday in week 53 of
    // 2026, and 29 December 2008 is a Monday in week 1 of 2009.
    const std::array<std::tm, 10> days = {
        DayOf(2027, 1, 3, 0, 5, 9),     DayOf(2026, 12, 31, 12, 0, 0), DayOf(2021, 1, 1, 23, 59, 60),
        DayOf(2020, 12, 31, 11, 30, 1), DayOf(2015, 12, 28, 13, 7, 8), DayOf(2016, 1, 3, 7, 7, 7),
        DayOf(2008, 12, 29, 1, 2, 3),   DayOf(2010, 1, 3, 18, 0, 0),   DayOf(2000, 2, 29, 9, 9, 9),
        DayOf(1999, 12, 31, 23, 59, 59),
    };
    const char* conversions = "aAbBcCdDeFgGhHIjmMnprRStTuUVwWxXyYz%";
    for (const auto& day : days) {
        for (const char* at = conversions; *at != '\0'; ++at) {
            // The angle brackets make padding and empty results visible in a failure message.
            const std::string format = std::string("<%") + *at + ">";
            EXPECT_EQ(Ours(format.c_str(), day), Host(format.c_str(), day)) << format << " on " << Host("%F", day);
        }
        EXPECT_EQ(Ours("%Ec %Oy %EY", day), Host("%Ec %Oy %EY", day));
        EXPECT_EQ(Ours(" %b %H:%M", day), Host(" %b %H:%M", day));
    }
}

TEST(CFormatTime, TheZoneAndTheRoom) {
    std::tm time = DayOf(2027, 1, 3, 22, 51, 12);
    // Set after DayOf, which leaves the time in UTC. The offset is -19800 seconds, which must
    // print as -0530.
    time.tm_gmtoff = -(5 * 3600 + 30 * 60);
    char zone[] = "XST";
    time.tm_zone = zone;
    EXPECT_EQ(Ours("%z %Z", time), "-0530 XST");
    std::array<char, 6> small{};
    EXPECT_EQ(CFormatTime(small.data(), small.size(), "%H:%M", time), 5u);  // five and the NUL fit
    EXPECT_EQ(CFormatTime(small.data(), 5, "%H:%M", time), 0u);             // the NUL does not
    // A lone percent sign at the end is undefined in standard C, so this is held to a fixed text
    // and not to the host.
    EXPECT_EQ(Ours("100%", time), "100%");
}

}  // namespace
