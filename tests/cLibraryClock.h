// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ctime>

// The C library's clock as a reference: its offset from UTC at an instant,
// in the zone TZ names now.
inline long cLibraryOffset(time_t instant)
{
    struct tm fields
    {
    };
    localtime_r(&instant, &fields);
    return fields.tm_gmtoff;
}

// Hands `visit` the instants from `first` to `last`, `step` apart, and
// each one around a change of the C library's clock between two of them:
// one before, the first of the new offset and one after.
template<typename Visit> int walkCLibraryClock(time_t first, time_t last, time_t step, Visit visit)
{
    int changes = 0;
    time_t previous = first;
    for (time_t instant = first; instant <= last; instant += step) {
        visit(instant);
        if (cLibraryOffset(previous) != cLibraryOffset(instant)) {
            time_t low = previous;
            time_t high = instant;
            while (high - low > 1) {
                const time_t middle = low + (high - low) / 2;
                (cLibraryOffset(middle) == cLibraryOffset(previous) ? low : high) = middle;
            }
            ++changes;
            for (const time_t near : { high - 1, high, high + 1 })
                visit(near);
        }
        previous = instant;
    }
    return changes;
}
