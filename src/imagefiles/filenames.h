// filenames.h - the name checks of the file dialogs: the extension a filter
// stands for, the default extension of a typed name, and which format an
// open or save name picks (with the messages that refuse one).
//
// A filter is a common-dialog filter string (description\0pattern\0 pairs
// ended by a second \0); filter indexes count from 1. `listed` holds the
// table indexes of the formats the filter lists, in order (then come "All
// Images" and "All Files").
#pragma once
#include <cstddef>
#include "platform/pvbase.h"

struct VirtualImage;

// The text after the first "." of the pattern of filter `index` (below 1:
// of the first string), or "" (out holds at least PV_MAX_PATH).
char *FilterExtList(const char *filter, int index, char *out, size_t size);
// A name without an extension gets the selected filter's first extension.
void AddDefaultExtensionTo(char *path, size_t size, const char *filter, int index);

struct NameCheck {
    const char *nc_title;        // caption of the messages
    const u32 *nc_listed;        // table indexes of the listed formats
    u32 nc_listedCount;
    int nc_filterIndex;          // selected filter, from 1
    u32 nc_requireMask;          // the format must share a bit with it
    const VirtualImage *nc_image;   // the image being saved, or null
};

// The format's table index, or -1 after its message.
int CheckOpenNameOf(const char *path, const NameCheck *check);
int CheckSaveNameOf(const char *path, const NameCheck *check);
