#!/usr/bin/env python3
# Second opinion on the events that lunargen.py finds near midnight:
# the Sun from ERFA (epv00, IAU 2006/2000A precession-nutation, stellar
# aberration) and the new moons from PyEphem, beside our own series.
#
# Needs Debian's python3-erfa and python3-ephem; run with the system Python:
#   /usr/bin/python3 tools/lunargen/crosscheck.py
# Prints, for each close call, the instants by each method and the day each
# one gives. Only a check: nothing here feeds the tables.
import math
import os
import sys

import ephem
import erfa
import numpy as np

sys.dont_write_bytecode = True  # keep the source folder clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import astro  # noqa: E402
import lunargen  # noqa: E402

C_AU_PER_DAY = 173.1446326846693


def erfa_sun_longitude(jde):
    d1, d2 = 2400000.5, jde - 2400000.5
    pvh, pvb = erfa.epv00(d1, d2)
    p = -pvh["p"]
    v = pvb["v"] / C_AU_PER_DAY
    r = np.linalg.norm(p)
    u = erfa.ab(p / r, v, r, math.sqrt(1 - np.dot(v, v)))
    w = erfa.pnm06a(d1, d2) @ u
    eps = erfa.obl06(d1, d2) + erfa.nut06a(d1, d2)[1]
    y = math.cos(eps) * w[1] + math.sin(eps) * w[2]
    return math.atan2(y, w[0]) % (2 * math.pi)


def erfa_term(target_deg, jde):
    for _ in range(30):
        lam = erfa_sun_longitude(jde) / astro.DEG
        step = ((target_deg - lam + 180) % 360 - 180) * 365.2422 / 360
        jde += step
        if abs(step) < 1e-9:
            break
    return jde


def local_text(jd_ut):
    y, m, d, frac = astro.jd_to_civil(jd_ut + lunargen.zone_hours(jd_ut) / 24)
    s = round(frac * 86400)
    return "%04d-%02d-%02d %02d:%02d:%02d" % (y, m, d, s // 3600, s // 60 % 60, s % 60)


def main():
    _, _, close_calls = lunargen.compute()
    seen = set()
    for kind, when, _ in sorted(close_calls, key=lambda c: c[1]):
        if (kind, when) in seen:
            continue
        seen.add((kind, when))
        y, mo, d = int(when[:4]), int(when[5:7]), int(when[8:10])
        hh, mm, ss = int(when[11:13]), int(when[14:16]), int(when[17:19])
        jd_local = astro.civil_to_jd(y, mo, d) + (hh * 3600 + mm * 60 + ss) / 86400
        jd_ut = jd_local - lunargen.zone_hours(jd_local - 8 / 24) / 24
        dt = astro.delta_t_seconds(y + (mo - 0.5) / 12) / 86400
        if kind.startswith("term"):
            lon = int(kind.split()[1])
            other = erfa_term(lon, jd_ut + dt) - dt
            label = "ERFA"
        else:
            start = ephem.Date((jd_ut - 2) - 2415020.0)
            other = float(ephem.next_new_moon(start)) + 2415020.0
            label = "PyEphem"
        print("%-9s ours %s   %s %s   (%+.0f s)" % (
            kind, when, label, local_text(other), (other - jd_ut) * 86400))


if __name__ == "__main__":
    main()
