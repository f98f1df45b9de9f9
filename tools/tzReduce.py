#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reduces tz source files to Kestro's four embedded tables.

    tzReduce.py SOURCE_DIR OUT_DIR

Writes OUT_DIR/zones, rules, links and timezones. The engine's loader only
understands a narrow shape (single spaces, no comments, zone name on every
zone line, ON as a day number, lastXxx or Xxx>=N, no 24:00 UNTIL, no link to
a link), so every other form the source uses is rewritten here into an
equivalent one. The output is deterministic: same input, same bytes.
"""

import datetime
import os
import sys

SOURCE_FILES = ["africa", "antarctica", "asia", "australasia", "europe",
                "northamerica", "southamerica", "etcetera", "backward"]
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun",
          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
WEEKDAYS = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]
# The weekday pattern of the calendar repeats every 400 years.
CALENDAR_CYCLE = 400
LAST_YEAR = 9999


def fail(message):
    sys.exit("tzReduce: " + message)


def month_number(text):
    # The source may spell months out or abbreviate them further ("Apr", "April").
    for i, name in enumerate(MONTHS):
        if len(text) >= 3 and name.lower() == text[:3].lower():
            return i + 1
    fail("unknown month " + text)


def weekday_number(text):
    for i, name in enumerate(WEEKDAYS):
        if len(text) >= 2 and name.lower().startswith(text.lower()[:3]):
            return i + 1
    fail("unknown weekday " + text)


def month_length(year, month):
    nxt = datetime.date(year + month // 12, month % 12 + 1, 1)
    return (nxt - datetime.timedelta(days=1)).day


def resolve(year, month, spec):
    """The date an ON field denotes, possibly outside the month (as zic reads it)."""
    if spec.isdigit():
        return datetime.date(year, month, int(spec))
    if spec.startswith("last"):
        wd = weekday_number(spec[4:])
        day = datetime.date(year, month, month_length(year, month))
        while day.isoweekday() != wd:
            day -= datetime.timedelta(days=1)
        return day
    for op in (">=", "<="):
        if op in spec:
            wd_text, num = spec.split(op)
            wd = weekday_number(wd_text)
            step = 1 if op == ">=" else -1
            day = datetime.date(year, month, 1) + datetime.timedelta(days=int(num) - 1)
            while day.isoweekday() != wd:
                day += datetime.timedelta(days=step)
            return day
    fail("unknown day specification " + spec)


def canonical_day(spec):
    """ON text in the table's spelling, or None when it has to be rewritten."""
    if spec.isdigit():
        return str(int(spec))
    if spec.startswith("last"):
        return "last" + WEEKDAYS[weekday_number(spec[4:]) - 1]
    if ">=" in spec:
        wd_text, num = spec.split(">=")
        return WEEKDAYS[weekday_number(wd_text) - 1] + ">=" + str(int(num))
    return None


def stays_in_month(first, last, month, spec):
    """True when the ON field resolves inside its month in every year of the rule."""
    last = min(last, first + CALENDAR_CYCLE - 1)
    return all(resolve(y, month, spec).month == month for y in range(first, last + 1))


def year_field(text, low):
    if low and text.lower().startswith("mi"):
        return 1, "min"
    if text.lower().startswith("ma"):
        return LAST_YEAR, "max"
    if text.lower().startswith("o"):
        return None, "only"
    return int(text), str(int(text))


def reduce_rule(fields):
    """Rule NAME FROM TO TYPE IN ON AT SAVE LETTER -> one or more table lines."""
    if len(fields) != 10:
        fail("rule with %d fields" % len(fields))
    _, name, from_text, to_text, type_text, in_text, on_text, at, save, letter = fields
    first, from_out = year_field(from_text, True)
    last, to_out = year_field(to_text, False)
    if last is None:
        last = first
    month = month_number(in_text)
    if save.startswith("-"):
        fail("negative SAVE, expected rearguard data: " + " ".join(fields))
    if at[-1:] in ("w",):
        at = at[:-1]  # clock time is the default
    elif at[-1:] in ("g", "z"):
        at = at[:-1] + "u"
    spec = on_text
    if "<=" in spec:
        wd_text, num = spec.split("<=")
        # The same weekday on or before day N is the one on or after N-6.
        if int(num) - 6 >= 1:
            spec = WEEKDAYS[weekday_number(wd_text) - 1] + ">=" + str(int(num) - 6)
    day = canonical_day(spec)
    if day is not None and (day.isdigit() or stays_in_month(first, last, month, spec)):
        return [" ".join([name, from_out, to_out, type_text, MONTHS[month - 1], day, at, save, letter])]
    if last == LAST_YEAR:
        fail("cannot expand open-ended rule " + " ".join(fields))
    # One rule per year with its day resolved, in whatever month it lands.
    lines = []
    for year in range(first, last + 1):
        date = resolve(year, month, spec)
        if date.year != year:
            fail("rule day leaves its year: " + " ".join(fields))
        lines.append(" ".join([name, str(year), "only", type_text, MONTHS[date.month - 1], str(date.day), at, save,
                               letter]))
    return lines


def reduce_until(parts):
    """UNTIL fields in the table's spelling; 24:00 becomes 0:00 of the next day."""
    if not parts:
        return []
    year = int(parts[0])
    out = [str(year)]
    if len(parts) == 1:
        return out
    month = month_number(parts[1])
    if len(parts) == 2:
        return out + [MONTHS[month - 1]]
    spec = parts[2]
    time = parts[3] if len(parts) > 3 else None
    if time is not None and time[-1:] == "w":
        time = time[:-1]
    elif time is not None and time[-1:] in ("g", "z"):
        time = time[:-1] + "u"
    day = canonical_day(spec)
    date = resolve(year, month, spec)
    if time is not None and time.startswith("24"):
        suffix = time[-1] if time[-1] in "su" else ""
        rest = time.rstrip("su").split(":")[1:]
        date += datetime.timedelta(days=1)
        time = ":".join(["0"] + rest) + suffix
        day = None
    if day is None or date.month != month:
        out = [str(date.year), MONTHS[date.month - 1], str(date.day)]
    else:
        out += [MONTHS[month - 1], day]
    if time is not None:
        out.append(time)
    return out


def reduce_sources(source_dir):
    zones, rules, links = [], [], []
    zone_names = set()
    for file_name in SOURCE_FILES:
        current = None
        with open(os.path.join(source_dir, file_name), encoding="utf-8") as source:
            for raw in source:
                text = raw.split("#", 1)[0].rstrip()
                if not text.strip():
                    continue
                fields = text.split()
                keyword = fields[0].lower() if not text[0].isspace() else ""
                if keyword == "rule":
                    current = None
                    rules.extend(reduce_rule(fields))
                elif keyword == "link":
                    current = None
                    links.append((fields[1], fields[2]))
                elif keyword == "zone":
                    current = fields[1]
                    zone_names.add(current)
                    body = fields[2:]
                elif keyword == "" and current is not None:
                    body = fields
                else:
                    fail("unexpected line in %s: %s" % (file_name, text))
                if keyword in ("zone", ""):
                    zones.append(" ".join([current] + body[:3] + reduce_until(body[3:])))
                    if len(body) == 3:
                        current = None  # a line without UNTIL closes the zone
    # Follow chains so every link names a zone directly.
    targets = dict((alias, target) for target, alias in links)
    link_lines = []
    for target, alias in links:
        seen = {alias}
        while target in targets and target not in zone_names:
            if target in seen:
                fail("link cycle at " + alias)
            seen.add(target)
            target = targets[target]
        if target not in zone_names:
            fail("link to unknown zone: " + alias)
        if alias in zone_names:
            fail("alias is also a zone: " + alias)
        link_lines.append(target + " " + alias)
    return zones, rules, link_lines


# A new network gets the first zone of its country in the country table, so
# each country's first line must be where its broadcasters are. zone.tab
# orders a country's zones by longitude, which for these puts a fringe zone
# first; the zone named here takes the place of the country's first line.
# Countries not listed already have their principal zone first (capital and
# broadcasters: AR, CD, CL, CN, CY, DE, EC, ES, GL, ID, KI, KZ, MH, MN, MX, MY,
# NZ, PF, PG, PT, US), have no broadcasters of their own (AQ, UM), or split
# their broadcasters between zones with no clear principal one (FM: Chuuk and
# the capital Pohnpei; PS: Gaza and the West Bank, which kept the same clock
# but for a few weeks of 2008 to 2011).
PRINCIPAL_ZONES = {
    # Lord Howe Island is half an hour off Sydney, and its DST differs.
    "AU": "Australia/Sydney",
    # Noronha, Atlantic islands: an hour ahead of Rio and Sao Paulo.
    "BR": "America/Sao_Paulo",
    # Newfoundland: 1.5 hours ahead of Toronto, where the national networks are.
    "CA": "America/Toronto",
    # Kaliningrad is an hour behind Moscow.
    "RU": "Europe/Moscow",
    # Crimea keeps Moscow time since 2014; the networks are in Kyiv.
    "UA": "Europe/Kyiv",
    # Samarkand, the west, has kept the capital's clock since 1992; name the capital.
    "UZ": "Asia/Tashkent",
}


def principal_first(lines):
    """Moves each listed country's principal zone to its country's first line."""
    lines = list(lines)
    for country, zone in sorted(PRINCIPAL_ZONES.items()):
        rows = [i for i, line in enumerate(lines) if line.split(" ")[0] == country]
        if not rows:
            continue
        principal = [i for i in rows if line_zone(lines[i]) == zone]
        if not principal:
            fail("principal zone %s is not in the country table for %s" % (zone, country))
        lines.insert(rows[0], lines.pop(principal[0]))
    return lines


def line_zone(line):
    return line.split(" ")[2]


def reduce_country_table(source_dir):
    lines = []
    with open(os.path.join(source_dir, "zone.tab"), encoding="utf-8") as table:
        for raw in table:
            if raw.startswith("#") or not raw.strip():
                continue
            lines.append(" ".join(raw.split()))
    return principal_first(lines)


def write_table(path, lines, ending):
    with open(path, "wb") as out:
        out.write("".join(line + ending for line in lines).encode("ascii"))


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__)
    source_dir, out_dir = argv[1], argv[2]
    os.makedirs(out_dir, exist_ok=True)
    zones, rules, links = reduce_sources(source_dir)
    write_table(os.path.join(out_dir, "zones"), zones, "\n")
    write_table(os.path.join(out_dir, "rules"), rules, "\n")
    write_table(os.path.join(out_dir, "links"), links, "\n")
    write_table(os.path.join(out_dir, "timezones"), reduce_country_table(source_dir), "\r\n")


if __name__ == "__main__":
    main(sys.argv)
