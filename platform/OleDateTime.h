// SPDX-License-Identifier: MIT
// OLE-style date-time: days since 1899-12-30 as a double, with a validity flag.
#pragma once

#include <ctime>

namespace tessara {

class OleDateTime {
public:
    OleDateTime() = default;
    // Valid when the fields form a real calendar time (year 100..9999).
    OleDateTime(int year, int month, int day, int hour, int minute, int second);
    static OleDateTime FromDays(double days);
    static OleDateTime Invalid();

    bool IsValid() const { return m_valid; }
    double Days() const { return m_days; }

    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const;
    int Minute() const;
    int Second() const;

    bool operator==(const OleDateTime& o) const { return m_valid == o.m_valid && m_days == o.m_days; }
    bool operator<(const OleDateTime& o) const { return m_days < o.m_days; }
    bool operator<=(const OleDateTime& o) const { return m_days <= o.m_days; }

private:
    struct Fields {
        int year, month, day, hour, minute, second;
    };
    Fields Split() const;

    double m_days = 0.0;
    bool m_valid = true;
};

// A calendar time through the local broken-down time.
OleDateTime ToOleDateTime(std::time_t t);

}  // namespace tessara
