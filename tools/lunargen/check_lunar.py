#!/usr/bin/env python3
# Compares the golden table tests/data/lunar/lunar_years.txt, day by day, with
# Debian's `lunar` program (apt-get install lunar), which covers solar dates
# up to 2049-12-31. Only a check for the maintainer; the build and the tests
# never need `lunar`.
#   python3 tools/lunargen/check_lunar.py [first-year [last-year]]
# Prints every day on which the two disagree, then the months that begin on
# another day and whether any new year or leap month differs; exits 1 on any
# difference.
import datetime
import os
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
LUNAR_LINE = re.compile(r"^Lunar : (\d+)\.(\d+)(Leap)?\.(\d+)\.", re.M)


def golden_days():
    """Solar date -> (lunar year, month, leap, day) from the golden table."""
    out = {}
    with open(os.path.join(ROOT, "tests/data/lunar/lunar_years.txt"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            parts = line.split()
            year = int(parts[0])
            day = datetime.date.fromisoformat(parts[1])
            number = 0
            for length in parts[3:]:
                leap = length.startswith("L")
                if not leap:
                    number += 1
                for d in range(1, int(length.lstrip("L")) + 1):
                    out[day] = (year, number, leap, d)
                    day += datetime.timedelta(days=1)
    return out


def ask_lunar(day):
    text = subprocess.run(["lunar", str(day.year), str(day.month), str(day.day)],
                          capture_output=True, text=True, errors="replace").stdout
    m = LUNAR_LINE.search(text)
    if not m:
        return None
    return int(m.group(1)), int(m.group(2)), bool(m.group(3)), int(m.group(4))


def main():
    first = int(sys.argv[1]) if len(sys.argv) > 1 else 1900
    last = int(sys.argv[2]) if len(sys.argv) > 2 else 2049
    golden = golden_days()
    days = sorted(d for d in golden if first <= d.year <= last and d <= datetime.date(2049, 12, 31))
    with ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
        answers = list(pool.map(ask_lunar, days))
    bad = 0
    ours_starts, their_starts = {}, {}
    for day, theirs in zip(days, answers):
        ours = golden[day]
        if ours[3] == 1:
            ours_starts[ours[:3]] = day
        if theirs and theirs[3] == 1:
            their_starts[theirs[:3]] = day
        if theirs != ours:
            bad += 1
            print("%s ours %d-%s%d-%d lunar %s" % (
                day, ours[0], "L" if ours[2] else "", ours[1], ours[3],
                "%d-%s%d-%d" % (theirs[0], "L" if theirs[2] else "", theirs[1], theirs[3])
                if theirs else "none"))
    print("%d days compared, %d differ" % (len(days), bad))
    for month in sorted(set(ours_starts) | set(their_starts)):
        a, b = ours_starts.get(month), their_starts.get(month)
        if a != b and a and b:
            print("month %d-%s%d begins %s here, %s in lunar" % (
                month[0], "L" if month[2] else "", month[1], a, b))
    new_years = [m[0] for m in ours_starts if m[1:] == (1, False)
                 and their_starts.get(m) not in (None, ours_starts[m])]
    leaps = {m[0]: m[1] for m in ours_starts if m[2]}
    their_leaps = {m[0]: m[1] for m in their_starts if m[2]}
    leap_years = sorted(y for y in set(leaps) | set(their_leaps)
                        if leaps.get(y) != their_leaps.get(y) and first <= y <= min(last, 2049))
    print("new years that differ: %s" % (", ".join(map(str, new_years)) or "none"))
    print("leap months that differ: %s" % (", ".join(map(str, leap_years)) or "none"))
    return 1 if bad else 0

if __name__ == "__main__":
    sys.exit(main())
