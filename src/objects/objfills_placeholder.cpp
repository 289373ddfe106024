// objfills_placeholder.cpp - PLACEHOLDER for the bitmap-fill table until the
// bitmap-fill work lands: entries remember path, parameters and flags, so
// that object files keep their fills, but no image is opened.
#include "objects/objfills.h"
#include <cstring>
#include <vector>

namespace {
struct Entry {
    char path[PV_MAX_PATH];
    i32 param1, param2;
    u32 flags;
};
std::vector<Entry> Entries;
}

i32 BitmapFillLoad(const char *path, VirtualImage *, int, int, i32 param1, i32 param2, u32 flags)
{
    if (!path || !path[0] || std::strlen(path) >= PV_MAX_PATH)
        return -1;
    for (size_t i = 0; i < Entries.size(); i++)
        if (std::strcmp(Entries[i].path, path) == 0)
            return (i32)i;
    Entry e = {};
    std::strcpy(e.path, path);
    e.param1 = param1;
    e.param2 = param2;
    e.flags = flags;
    Entries.push_back(e);
    return (i32)Entries.size() - 1;
}

i32 BitmapFillCount(void) { return (i32)Entries.size(); }

int BitmapFillEntryGet(i32 index, char *path, i32 *param1, i32 *param2, u32 *flags)
{
    if (index < 0 || (size_t)index >= Entries.size())
        return 0;
    std::strcpy(path, Entries[(size_t)index].path);
    *param1 = Entries[(size_t)index].param1;
    *param2 = Entries[(size_t)index].param2;
    *flags = Entries[(size_t)index].flags;
    return 1;
}
