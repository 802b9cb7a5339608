/*
 * Builds the whole formatted time in a string and copies it to the caller's buffer only if it
 * fits. CFormatTime walks the format and hands each conversion character to Convert, which appends
 * the text; composite conversions call Convert again for their parts, and numbers go through
 * Number. The ISO week conversions share IsoWeekOf. Nothing is kept between calls.
 */
#include "platform/web/c_time.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

constexpr std::array<const char*, 7> kDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                              "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 12> kMonths = {"January", "February", "March",     "April",   "May",      "June",
                                                 "July",    "August",   "September", "October", "November", "December"};

const char* DayName(int day) { return day >= 0 && day < 7 ? kDays[static_cast<std::size_t>(day)] : "?"; }
const char* MonthName(int month) { return month >= 0 && month < 12 ? kMonths[static_cast<std::size_t>(month)] : "?"; }

// The width counts the minus sign, and the padding goes between sign and digits: -5 at width 3
// with '0' gives -05. Longer numbers are not cut.
void Number(std::string& out, long long value, int width, char pad) {
    const bool negative = value < 0;
    std::string digits = std::to_string(negative ? -value : value);
    if (static_cast<int>(digits.size()) + (negative ? 1 : 0) < width) {
        digits.insert(0, static_cast<std::size_t>(width - static_cast<int>(digits.size()) - (negative ? 1 : 0)), pad);
    }
    if (negative) out += '-';
    out += digits;
}

// The weekday of 31 December of `year` (0 Sunday), and so whether its ISO
// year has 53 weeks.
int LastDayOfYear(long long year) {
    // Each year moves the weekday on by one and each leap year by one more: for 2020, 2020 + 505 -
    // 20 + 5 = 2510, which leaves 4, a Thursday.
    const long long p = (year + year / 4 - year / 100 + year / 400) % 7;
    return static_cast<int>((p + 7) % 7);
}
// A year has 53 weeks when it ends on a Thursday, or starts on one because the year before ended
// on a Wednesday.
int IsoWeeksIn(long long year) { return LastDayOfYear(year) == 4 || LastDayOfYear(year - 1) == 3 ? 53 : 52; }

struct IsoWeek {
    long long year;
    int week;
};
IsoWeek IsoWeekOf(const std::tm& time) {
    const long long year = 1900LL + time.tm_year;
    const int isoDay = time.tm_wday == 0 ? 7 : time.tm_wday;
    // 1 January 2021, a Friday, gives (1 - 5 + 10) / 7 = 0 and so belongs to week 53 of 2020. 31
    // December 2024, a Tuesday, gives (366 - 2 + 10) / 7 = 53, past that year's 52 weeks, and so
    // is week 1 of 2025.
    const int week = (time.tm_yday + 1 - isoDay + 10) / 7;
    if (week < 1) return {year - 1, IsoWeeksIn(year - 1)};
    if (week > IsoWeeksIn(year)) return {year + 1, 1};
    return {year, week};
}

void Convert(std::string& out, char conversion, const std::tm& time) {
    const long long year = 1900LL + time.tm_year;
    switch (conversion) {
        case 'a': out.append(DayName(time.tm_wday), 3); break;
        case 'A': out += DayName(time.tm_wday); break;
        case 'b':
        case 'h': out.append(MonthName(time.tm_mon), 3); break;
        case 'B': out += MonthName(time.tm_mon); break;
        case 'c':
            Convert(out, 'a', time), out += ' ', Convert(out, 'b', time), out += ' ', Convert(out, 'e', time);
            out += ' ', Convert(out, 'T', time), out += ' ', Convert(out, 'Y', time);
            break;
        // Rounds down for negative years, so that the century still fits %y: year -50 gives -1
        // here and 50 there.
        case 'C': Number(out, year / 100 - (year % 100 < 0 ? 1 : 0), 2, '0'); break;
        case 'd': Number(out, time.tm_mday, 2, '0'); break;
        case 'D':
        case 'x':
            Convert(out, 'm', time), out += '/', Convert(out, 'd', time), out += '/', Convert(out, 'y', time);
            break;
        case 'e': Number(out, time.tm_mday, 2, ' '); break;
        case 'F':
            Convert(out, 'Y', time), out += '-', Convert(out, 'm', time), out += '-', Convert(out, 'd', time);
            break;
        // The year that owns the ISO week: 1 January 2021 gives 20 here but 21 from %y.
        case 'g': Number(out, (IsoWeekOf(time).year % 100 + 100) % 100, 2, '0'); break;
        case 'G': Number(out, IsoWeekOf(time).year, 1, '0'); break;
        case 'H': Number(out, time.tm_hour, 2, '0'); break;
        case 'I': Number(out, time.tm_hour % 12 == 0 ? 12 : time.tm_hour % 12, 2, '0'); break;
        case 'j': Number(out, time.tm_yday + 1, 3, '0'); break;
        case 'm': Number(out, time.tm_mon + 1, 2, '0'); break;
        case 'M': Number(out, time.tm_min, 2, '0'); break;
        case 'n': out += '\n'; break;
        case 'p': out += time.tm_hour < 12 ? "AM" : "PM"; break;
        case 'r':
            Convert(out, 'I', time), out += ':', Convert(out, 'M', time), out += ':', Convert(out, 'S', time);
            out += ' ', Convert(out, 'p', time);
            break;
        case 'R': Convert(out, 'H', time), out += ':', Convert(out, 'M', time); break;
        case 'S': Number(out, time.tm_sec, 2, '0'); break;
        case 't': out += '\t'; break;
        case 'T':
        case 'X':
            Convert(out, 'H', time), out += ':', Convert(out, 'M', time), out += ':', Convert(out, 'S', time);
            break;
        case 'u': Number(out, time.tm_wday == 0 ? 7 : time.tm_wday, 1, '0'); break;
        // Days before the first Sunday are week 0: a Saturday 1 January gives (0 + 7 - 6) / 7 = 0.
        case 'U': Number(out, (time.tm_yday + 7 - time.tm_wday) / 7, 2, '0'); break;
        case 'V': Number(out, IsoWeekOf(time).week, 2, '0'); break;
        case 'w': Number(out, time.tm_wday, 1, '0'); break;
        case 'W': Number(out, (time.tm_yday + 7 - (time.tm_wday + 6) % 7) / 7, 2, '0'); break;
        case 'y': Number(out, (year % 100 + 100) % 100, 2, '0'); break;
        case 'Y': Number(out, year, 1, '0'); break;
        case 'z': {
            const long offset = time.tm_gmtoff;
            const long minutes = (offset < 0 ? -offset : offset) / 60;
            // The sign is written by itself, or an offset under an hour would lose it: -1800
            // seconds gives -0030.
            out += offset < 0 ? '-' : '+';
            Number(out, minutes / 60, 2, '0');
            Number(out, minutes % 60, 2, '0');
            break;
        }
        case 'Z':
            if (time.tm_zone) out += time.tm_zone;
            break;
        case '%': out += '%'; break;
        default: out += '%', out += conversion; break;
    }
}

}  // namespace

std::size_t CFormatTime(char* out, std::size_t capacity, const char* format, const std::tm& time) {
    std::string text;
    for (const char* at = format; *at != '\0'; ++at) {
        if (*at != '%') {
            text += *at;
            continue;
        }
        ++at;
        // The C locale's alternative forms are its plain ones.
        if (*at == 'E' || *at == 'O') ++at;
        // The format ended inside a conversion. Leaving the loop here keeps its ++at from stepping
        // past the NUL.
        if (*at == '\0') {
            text += '%';
            break;
        }
        Convert(text, *at, time);
    }
    // The NUL needs room too: ten characters need a capacity of 11. When the text does not fit,
    // `out` is left untouched.
    if (text.size() >= capacity) return 0;
    text.copy(out, text.size());
    out[text.size()] = '\0';
    return text.size();
}
