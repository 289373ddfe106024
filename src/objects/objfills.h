// objfills.h - what the object file asks of the bitmap-fill table: loading
// a fill's image by path, and reading an entry back by its index.
#pragma once
#include "platform/pvbase.h"

struct VirtualImage;

// Entry flags word: the file is a copy extracted from an object file,
// deleted at exit.
enum : u32 { BITMAP_FILL_TEMPORARY = 1 };

// Finds or adds the entry of the path (reload: make its proxy afresh;
// create: open the proxy, else only measure the image). The entry index;
// -1 for an empty path, an image that cannot be measured or short memory;
// -2 or less when the proxy could not be made.
i32 BitmapFillLoad(const char *path, VirtualImage *vi, int reload, int create, i32 param1, i32 param2, u32 flags);
// The number of entries, and the path (PV_MAX_PATH bytes), parameters and
// flags of the entry at index: 1, or 0 for no such entry.
i32 BitmapFillCount(void);
int BitmapFillEntryGet(i32 index, char *path, i32 *param1, i32 *param2, u32 *flags);
