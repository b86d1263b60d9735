/*
 * Parses the date and time text that EXIF fields hold into a std::tm, and parses a UTC offset text
 * into a signed number of seconds. The week day and day of the year are filled in from the
 * calendar alone. set_utc_offset then stamps that offset onto an already parsed date.
 */
#include "media_values.h"

#include <cstdio>

namespace nimbrel {

bool parse_exif_date(const std::string& text, std::tm& date)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char s1 = 0, s2 = 0;
    int used = 0;
    // All eight fields must convert, and at least 19 characters must be consumed:
    // 4+1+2+1+2+1+2+1+2+1+2.
    if (std::sscanf(text.c_str(), "%4d%c%2d%c%2d %2d:%2d:%2d%n", &year, &s1, &month, &s2, &day, &hour, &minute,
                    &second, &used) != 8
        || used < 19)
        return false;
    // Both date separators must be the same character, either ':' or '-'.
    if (s1 != s2 || (s1 != ':' && s1 != '-'))
        return false;
    // A second of 60 is let through so that a leap second parses.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return false;
    std::tm value{};
    value.tm_year = year - 1900;
    value.tm_mon = month - 1;
    value.tm_mday = day;
    value.tm_hour = hour;
    value.tm_min = minute;
    value.tm_sec = second;
    value.tm_isdst = -1;
    // The week day and the day of the year, from the calendar alone (no time zone).
    std::tm noon = value;
    noon.tm_hour = 12;
    const time_t t = timegm(&noon);
    std::tm check{};
    // timegm normalizes an impossible day into the next month, so day 31 of a 30-day month comes
    // back as day 1 and is refused here.
    if (t == static_cast<time_t>(-1) || !gmtime_r(&t, &check) || check.tm_mday != day)
        return false;  // a day the month does not have
    value.tm_wday = check.tm_wday;
    value.tm_yday = check.tm_yday;
    date = value;
    return true;
}

// Accepts "Z", "+HH:MM" or "+HHMM" (or '-'); for example "+05:30" has its colon at index 3,
// consumes 5 characters after the sign, and yields 19800.
bool parse_utc_offset(const std::string& text, long& seconds)
{
    if (text == "Z") {
        seconds = 0;
        return true;
    }
    int hours = 0, minutes = 0, used = 0;
    if (text.size() < 5 || (text[0] != '+' && text[0] != '-'))
        return false;
    const bool colon = text[3] == ':';
    if (std::sscanf(text.c_str() + 1, colon ? "%2d:%2d%n" : "%2d%2d%n", &hours, &minutes, &used) != 2
        || static_cast<std::size_t>(used) + 1 != text.size() || hours > 14 || minutes > 59)
        return false;
    seconds = (hours * 3600L + minutes * 60L) * (text[0] == '-' ? -1 : 1);
    return true;
}

// Marks the date as having no daylight saving, records the offset in tm_gmtoff and clears any zone
// name.
void set_utc_offset(std::tm& date, long seconds)
{
    date.tm_isdst = 0;
    date.tm_gmtoff = seconds;
    date.tm_zone = nullptr;
}

} // namespace nimbrel
