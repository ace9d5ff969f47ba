// Lookup by name in a table sorted in byte order of the names.
#pragma once

// The index of the entry whose name compares equal to key, or -1. cmp(key,
// name) answers as strcmp does; name_of(entry) gives an entry's name.
template <class Entry, class NameOf, class Cmp>
int bisect_by_name(const Entry* table, int count, const char* key, NameOf name_of, Cmp cmp) {
    int lo = 0, hi = count - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        int d = cmp(key, name_of(table[mid]));
        if (d == 0) return mid;
        if (d < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}
