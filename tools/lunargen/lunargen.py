#!/usr/bin/env python3
# Generates the lunar-calendar tables of the till (lunar years 1900 to 2056)
# from astronomy, by the rules of the Chinese calendar in China Standard Time
# (UTC+8; Beijing mean time before 1929, see zone_hours).
#
# Run from the repository root (Python 3, standard library only):
#   python3 tools/lunargen/lunargen.py
# It writes cashier/lunar/lunar_tables.h and the golden files
# tests/data/lunar/lunar_years.txt and tests/data/lunar/solar_terms.txt, and
# prints the events that fall within a few minutes of midnight (the days that
# a small error of the theory or of DeltaT could move). Not run by the build:
# the output is committed. tools/lunargen/check_lunar.py compares the golden
# table with Debian's `lunar` program.
#
# Rules:
#   - a month starts on the day (in the calendar's time) of a new moon;
#   - the month holding the winter solstice is the 11th;
#   - when 13 months lie between two 11th months, the first of them that
#     holds no principal term (zhongqi) is the leap month and repeats the
#     number of the month before it;
#   - a lunar year runs from its 1st month to the day before the next 1st.
import argparse
import math
import os
import sys

sys.dont_write_bytecode = True  # keep the source folder clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import astro  # noqa: E402

FIRST_YEAR = 1900
LAST_YEAR = 2056
TZ_HOURS = 8.0
# Before 1929 the calendars of China were reckoned in Beijing's local mean
# time (116 deg 25 min E, UTC+7:45:40); China Standard Time from 1929 on.
# --utc8-throughout reckons the early years in UTC+8 as well: that moves the
# months that begin 1914-11-17, 1916-02-03 (a new year) and 1920-11-10 one
# day later, which then disagree with the calendars of the time.
BEIJING_MEAN_HOURS = (116 + 25 / 60) / 15
CST_FROM_JD = astro.civil_to_jd(1929, 1, 1) - TZ_HOURS / 24.0
beijing_mean_before_1929 = True


def zone_hours(jd_ut):
    if beijing_mean_before_1929 and jd_ut < CST_FROM_JD:
        return BEIJING_MEAN_HOURS
    return TZ_HOURS


SERIAL_EPOCH_JD = astro.civil_to_jd(1899, 12, 30)  # day 0 of the day serials

# New moons that fall within minutes of midnight, where the calendars in use
# (Debian's `lunar` among them) begin the month on the next day: the month
# starts there, so the table agrees with them. Everything else stays as the
# astronomy gives it.
MONTH_START_FIXES = {(1906, 4, 23): (1906, 4, 24)}
NEAR_MIDNIGHT_MINUTES = 5.0


def local_day(jde):
    """(day serial, minutes from the nearest midnight) of an instant, UTC+8."""
    jd_ut = astro.jde_to_ut(jde)
    jd_local = jd_ut + zone_hours(jd_ut) / 24.0
    days = jd_local - SERIAL_EPOCH_JD
    serial = math.floor(days)
    frac = days - serial
    return serial, min(frac, 1.0 - frac) * 1440.0


def serial_to_civil(serial):
    y, m, d, _ = astro.jd_to_civil(SERIAL_EPOCH_JD + serial + 0.5)
    return y, m, d


def civil_to_serial(y, m, d):
    return int(round(astro.civil_to_jd(y, m, d) - SERIAL_EPOCH_JD))


class Events:
    def __init__(self):
        self.close_calls = []  # (kind, local date text, minutes from midnight)

    def note(self, kind, jde):
        serial, margin = local_day(jde)
        if margin < NEAR_MIDNIGHT_MINUTES:
            jd_ut = astro.jde_to_ut(jde)
            jd_local = jd_ut + zone_hours(jd_ut) / 24.0
            y, m, d, frac = astro.jd_to_civil(jd_local)
            hh = frac * 24
            self.close_calls.append((kind, "%04d-%02d-%02d %02d:%02d:%02d" % (
                y, m, d, int(hh), int(hh * 60) % 60, int(hh * 3600) % 60), margin))
        return serial

    def new_moons(self, first_serial, last_serial):
        """Day serials of the new moons in [first_serial, last_serial]."""
        y, _, _ = serial_to_civil(first_serial)
        k = math.floor((y - 2000) * 12.3685) - 2
        out = []
        while True:
            jde = astro.new_moon(k)
            serial, _ = local_day(jde)
            fixed = MONTH_START_FIXES.get(serial_to_civil(serial))
            if fixed:
                serial = civil_to_serial(*fixed)
            if serial > last_serial:
                return out
            if serial >= first_serial:
                self.note("new moon", jde)
                out.append(serial)
            k += 1

    def term(self, year, longitude_deg):
        """Day serial of the solar term at longitude_deg in the given solar year."""
        # Mean position: 0 degrees near March 20.
        days_from_equinox = ((longitude_deg - 0.0) % 360.0) * 365.2422 / 360.0
        guess = astro.civil_to_jd(year, 3, 20) + days_from_equinox
        if guess > astro.civil_to_jd(year + 1, 1, 1):
            guess -= 365.2422
        jde = astro.sun_longitude_instant(longitude_deg, guess)
        return self.note("term %d" % longitude_deg, jde)


# Solar terms in table order, January's first: longitude 285, 300, ..., 270.
def term_longitude(index):
    return (285 + 15 * index) % 360


def compute():
    ev = Events()
    first = civil_to_serial(FIRST_YEAR - 1, 11, 1)
    last = civil_to_serial(LAST_YEAR + 2, 2, 1)
    moons = ev.new_moons(first, last)

    # Principal terms (even index in table order from 大寒: 300, 330, 0, ...)
    # and the solar-term table of every solar year of the range.
    zhongqi = []
    terms = {}
    for y in range(FIRST_YEAR - 1, LAST_YEAR + 2):
        days = [ev.term(y, term_longitude(i)) for i in range(24)]
        if FIRST_YEAR <= y <= LAST_YEAR:
            terms[y] = days
        zhongqi += [days[i] for i in range(1, 24, 2)]
    zhongqi.sort()
    solstice = {}
    for y in range(FIRST_YEAR - 1, LAST_YEAR + 2):
        solstice[y] = ev.term(y, 270)

    def month_index_holding(serial):
        i = max(j for j, s in enumerate(moons) if s <= serial)
        return i

    def has_zhongqi(i):
        return any(moons[i] <= z < moons[i + 1] for z in zhongqi)

    # Number every month from the 11th month of 1899 on.
    numbers = {}  # month index -> (number, leap)
    for y in range(FIRST_YEAR - 1, LAST_YEAR + 1):
        a = month_index_holding(solstice[y])
        b = month_index_holding(solstice[y + 1])
        leap_at = None
        if b - a == 13:
            leap_at = next(i for i in range(a + 1, b) if not has_zhongqi(i))
        elif b - a != 12:
            raise RuntimeError("%d months between the 11th months of %d and %d" % (b - a, y, y + 1))
        num = 11
        numbers[a] = (11, False)
        for i in range(a + 1, b):
            if i == leap_at:
                numbers[i] = (num, True)
            else:
                num = num % 12 + 1
                numbers[i] = (num, False)

    years = {}
    ordered = sorted(numbers)
    starts = [i for i in ordered if numbers[i] == (1, False)]
    for i in starts:
        y, _, _ = serial_to_civil(moons[i])
        if not FIRST_YEAR <= y <= LAST_YEAR:
            continue
        nxt = next(j for j in starts if j > i)
        months = []
        for j in range(i, nxt):
            num, leap = numbers[j]
            months.append((num, leap, moons[j + 1] - moons[j]))
        years[y] = {"first": moons[i], "months": months}
    assert sorted(years) == list(range(FIRST_YEAR, LAST_YEAR + 1))
    return years, terms, ev.close_calls


def month_word(months):
    word = 0
    for pos, (_, _, days) in enumerate(months):
        if days == 30:
            word |= 1 << (15 - pos)
        elif days != 29:
            raise RuntimeError("month of %d days" % days)
    return word


def leap_of(months):
    return next((num for num, leap, _ in months if leap), 0)


def term_byte(days_first, days_second):
    h = 15 - days_first
    lo = days_second - 15
    if not (0 <= h <= 15 and 0 <= lo <= 15):
        raise RuntimeError("solar term outside the table's nibble: %d %d" % (days_first, days_second))
    return (h << 4) | lo


def write_header(path, years, terms):
    words = [month_word(years[y]["months"]) for y in range(FIRST_YEAR, LAST_YEAR + 1)]
    leaps = [leap_of(years[y]["months"]) for y in range(FIRST_YEAR, LAST_YEAR + 1)]
    leap_bytes = []
    for i in range(0, len(leaps), 2):
        hi = leaps[i]
        lo = leaps[i + 1] if i + 1 < len(leaps) else 0
        leap_bytes.append((hi << 4) | lo)
    term_bytes = []
    for y in range(FIRST_YEAR, LAST_YEAR + 1):
        for m in range(12):
            d1 = serial_to_civil(terms[y][2 * m])
            d2 = serial_to_civil(terms[y][2 * m + 1])
            assert d1[:2] == (y, m + 1) and d2[:2] == (y, m + 1), (y, m, d1, d2)
            term_bytes.append(term_byte(d1[2], d2[2]))

    def rows(values, fmt, per_line):
        lines = []
        for i in range(0, len(values), per_line):
            lines.append("    " + ", ".join(fmt % v for v in values[i:i + per_line]) + ",")
        return "\n".join(lines)

    text = """#pragma once
// Generated by tools/lunargen/lunargen.py from astronomy; do not edit by hand.
// Lunar years 1900 to 2056, indexed by year - 1900.
#include <array>
#include <cstdint>

namespace shop::lunar::tables {

// One word per lunar year: its months in calendar order (a leap month right
// after the month it repeats) from bit 15 down; a set bit is a 30-day month.
inline constexpr std::array<uint16_t, %(nyears)d> kMonthWords = {
%(words)s
};

// The month followed by a leap month (0: none), two years per byte, the even
// year (year - 1900) in the high nibble.
inline constexpr std::array<uint8_t, %(nleap)d> kLeapMonths = {
%(leaps)s
};

// Twelve bytes per solar year 1900 to 2056, one per month: the high nibble h
// puts the month's first solar term on day 15 - h, the low nibble l its
// second on day 15 + l (China Standard Time; Beijing mean time before 1929).
inline constexpr std::array<uint8_t, %(nterms)d> kSolarTerms = {
%(terms)s
};

}  // namespace shop::lunar::tables
""" % {
        "nyears": len(words), "words": rows(words, "0x%04X", 8),
        "nleap": len(leap_bytes), "leaps": rows(leap_bytes, "0x%02X", 12),
        "nterms": len(term_bytes), "terms": rows(term_bytes, "0x%02X", 12),
    }
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def date_text(serial):
    return "%04d-%02d-%02d" % serial_to_civil(serial)


def write_golden(years_path, terms_path, years, terms):
    with open(years_path, "w", encoding="utf-8", newline="\n") as f:
        f.write("# lunar year, first day (solar), leap month (0: none), month lengths"
                " (leap month marked L)\n")
        for y in range(FIRST_YEAR, LAST_YEAR + 1):
            info = years[y]
            lengths = " ".join(("L" if leap else "") + str(days) for _, leap, days in info["months"])
            f.write("%d %s %d %s\n" % (y, date_text(info["first"]), leap_of(info["months"]), lengths))
    with open(terms_path, "w", encoding="utf-8", newline="\n") as f:
        f.write("# solar year, then the days (MM-DD, China Standard Time) of its 24 solar terms"
                " from 小寒 to 冬至\n")
        for y in range(FIRST_YEAR, LAST_YEAR + 1):
            f.write("%d %s\n" % (y, " ".join(date_text(s)[5:] for s in terms[y])))


def main():
    root = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    parser = argparse.ArgumentParser(description="Generates the lunar-calendar tables.")
    parser.add_argument("--root", default=root, help="repository root")
    parser.add_argument("--utc8-throughout", action="store_true",
                        help="reckon 1900-1928 in UTC+8 too instead of Beijing mean time")
    args = parser.parse_args()
    global beijing_mean_before_1929
    beijing_mean_before_1929 = not args.utc8_throughout
    years, terms, close_calls = compute()
    write_header(os.path.join(args.root, "cashier/lunar/lunar_tables.h"), years, terms)
    write_golden(os.path.join(args.root, "tests/data/lunar/lunar_years.txt"),
                 os.path.join(args.root, "tests/data/lunar/solar_terms.txt"), years, terms)
    print("events within %.0f minutes of midnight (local calendar time):" % NEAR_MIDNIGHT_MINUTES)
    for kind, when, margin in sorted(set(close_calls), key=lambda c: c[1]):
        print("  %-10s %s  %.1f min" % (kind, when, margin))


if __name__ == "__main__":
    main()
