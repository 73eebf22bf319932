// SPDX-License-Identifier: MIT
#include "platform/OleDateTime.h"

#include <cmath>

namespace tessara {
namespace {

// Converts between calendar fields and a day count from 1899-12-30 whose fraction is the time of
// day. The constructor checks the fields and counts days with DaysFromCivil; Split reverses this
// with CivilFromDays, and each getter runs Split anew. Both helpers count from 1970-01-01, so
// kEpochOffset is added one way and subtracted the other. The getters do not look at the validity
// flag: an invalid value made here holds 0 days and reads as 1899-12-30.
bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Days from 1970-01-01 to y-m-d (proleptic Gregorian).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day at the end: January 2000 belongs to
    // 1999.
    y -= m <= 2;
    // The 399 makes the division round down for negative years: -1 gives era -1, not 0.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // March is month 0 here, so 1 March gives day 0 and 1 April gives (153 + 2) / 5 = 31.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, int& y, int& m, int& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing. The last day of an era, 146096, becomes 145999 and
    // gives year 399 instead of 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long yy = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

constexpr long long kEpochOffset = 25569;  // 1899-12-30 to 1970-01-01

}  // namespace

OleDateTime::OleDateTime(int year, int month, int day, int hour, int minute, int second) {
    // The month is tested before DaysInMonth is called, which keeps its table index in range.
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        m_valid = false;
        return;
    }
    long long date = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + kEpochOffset;
    double time = (hour * 3600 + minute * 60 + second) / 86400.0;
    // Before the epoch the fraction counts forward from the (negative) day, as OLE dates do.
    m_days = date >= 0 ? static_cast<double>(date) + time : static_cast<double>(date) - time;
}

OleDateTime OleDateTime::FromDays(double days) {
    OleDateTime t;
    t.m_days = days;
    return t;
}

OleDateTime OleDateTime::Invalid() {
    OleDateTime t;
    t.m_valid = false;
    return t;
}

OleDateTime::Fields OleDateTime::Split() const {
    double whole = std::trunc(m_days);
    // Whole days and fraction are separated by truncation, so -1.25 gives day -1 and 0.25, which
    // is 06:00.
    double frac = std::fabs(m_days - whole);
    // Rounds to the nearest second, because most times have no exact binary fraction and cutting
    // off could lose one.
    long long secs = std::llround(frac * 86400.0);
    long long date = static_cast<long long>(whole);
    if (secs >= 86400) {
        secs -= 86400;
        date += m_days >= 0 ? 1 : -1;
    }
    Fields f{};
    CivilFromDays(date - kEpochOffset, f.year, f.month, f.day);
    f.hour = static_cast<int>(secs / 3600);
    f.minute = static_cast<int>(secs / 60 % 60);
    f.second = static_cast<int>(secs % 60);
    return f;
}

int OleDateTime::Year() const { return Split().year; }
int OleDateTime::Month() const { return Split().month; }
int OleDateTime::Day() const { return Split().day; }
int OleDateTime::Hour() const { return Split().hour; }
int OleDateTime::Minute() const { return Split().minute; }
int OleDateTime::Second() const { return Split().second; }

OleDateTime ToOleDateTime(std::time_t t) {
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return OleDateTime::Invalid();
    // tm counts years from 1900 and months from 0. The constructor's checks apply here too, so a
    // year beyond 9999 comes back invalid.
    return OleDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

}  // namespace tessara
