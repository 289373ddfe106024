// pvbase.h - plain types shared by the portable cores.
//
// Code that needs no Windows API includes this instead of <windows.h>, so
// that it builds natively as well. Widths are fixed; words that hold
// pointers or handles are pointer-sized (PvHandle, pointers).
#pragma once
#include <cstddef>
#include <cstdint>

typedef uint8_t  u8;
typedef uint16_t u16;
typedef uint32_t u32;
typedef uint64_t u64;
typedef int8_t   i8;
typedef int16_t  i16;
typedef int32_t  i32;
typedef int64_t  i64;

// A system handle carried through portable code (HANDLE, HWND...).
typedef void *PvHandle;

// A rectangle: left, top, right, bottom (pixels or object units). The one
// record of every subsystem: the image store's, the object transforms'
// and the scan converter's names are aliases of it.
struct PvRect { i32 left, top, right, bottom; };

#define PV_COUNTOF(a) (sizeof(a) / sizeof((a)[0]))

// Longest path the program keeps (MAX_PATH).
enum { PV_MAX_PATH = 260 };

// Largest image width allowed at start (MaxImageWidth may be changed).
enum { PV_DEFAULT_MAX_IMAGE_WIDTH = 4096 };
