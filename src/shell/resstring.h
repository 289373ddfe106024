// resstring.h - string resources and the popup note.
#pragma once
#include <windows.h>

// The string resource `id` in the calling thread's resource string buffer
// (at most 255 characters; empty when there is none).
const char *LoadResString(UINT id);

// Shows the popup note: a borderless text balloon at the mouse that
// closes on the next click or key. The two words are ignored. Returns 1.
int PopupNote(HWND parent, int unused1, int unused2, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(gnu_printf, 4, 5)))
#endif
    ;

enum { IDD_POPUPNOTE = 28800 };
