// libres.cpp - the resolution an image file stores, read from its bytes
// for the image-format library: the platform decoder makes up 96 dpi for
// a file that stores none, where the program takes its default resolution.
#include "imagefiles/libcodecs.h"
#include <cstring>

namespace {

// TIFF_MAX_PAGES bounds the walk along the directory chain, so a chain that loops back on itself
// still ends.
enum {
    RES_MAX_DPM = 3937008,        // 100000 dpi; more is no resolution
    TIFF_TAG_XRES = 282, TIFF_TAG_YRES = 283, TIFF_TAG_UNIT = 296,
    TIFF_RATIONAL = 5, TIFF_SHORT = 3, TIFF_MAX_PAGES = 100000,
    RES_UNIT_NONE = 1, RES_UNIT_INCH = 2, RES_UNIT_CM = 3,
};

// Neither reader checks bounds; the caller must have made sure that 2 or 4 bytes are there.
u32 Be16(const u8 *p) { return (u32)p[0] << 8 | p[1]; }
u32 Be32(const u8 *p) { return (u32)p[0] << 24 | (u32)p[1] << 16 | (u32)p[2] << 8 | p[3]; }

// num / den of a unit (RES_UNIT_INCH or RES_UNIT_CM) as pixels per metre,
// rounded; 0 when there is none or it is out of range.
u32 ToDpm(u64 num, u64 den, u32 unit)
{
    // A rational that was never found arrives as 0 / 0 and leaves here, before the division.
    if (!num || !den)
        return 0;
    u64 dpm;
    // Adding half the divisor rounds to nearest. 300 per inch: (300 x 20000 + 254) / 508 = 11811;
    // 118 per centimetre: (118 x 200 + 1) / 2 = 11800. With 32-bit num and den the products stay
    // well inside 64 bits.
    if (unit == RES_UNIT_CM)
        dpm = (num * 200 + den) / (2 * den);
    else
        dpm = (num * 20000 + den * 254) / (den * 508);
    return dpm && dpm <= RES_MAX_DPM ? (u32)dpm : 0;
}

// An axis without a value takes the other's, so the result is 0 only when both are missing.
int Both(u32 x, u32 y, u32 *xDpm, u32 *yDpm)
{
    if (!x) x = y;
    if (!y) y = x;
    *xDpm = x;
    *yDpm = y;
    return x ? 1 : 0;
}

// The TIFF structure at t (size bytes): the resolution of directory `page`.
int TiffResolution(const u8 *t, size_t size, int page, u32 *xDpm, u32 *yDpm)
{
    // The 8-byte minimum also keeps size - 2 below from wrapping.
    if (size < 8 || page < 0)
        return 0;
    bool le;
    if (t[0] == 'I' && t[1] == 'I' && t[2] == 42 && t[3] == 0)
        le = true;
    else if (t[0] == 'M' && t[1] == 'M' && t[2] == 0 && t[3] == 42)
        le = false;
    else
        return 0;
    auto u16at = [&](size_t o) { return le ? (u32)t[o] | (u32)t[o + 1] << 8 : Be16(t + o); };
    auto u32at = [&](size_t o) {
        return le ? (u32)t[o] | (u32)t[o + 1] << 8 | (u32)t[o + 2] << 16 | (u32)t[o + 3] << 24 : Be32(t + o);
    };
    u64 ifd = u32at(4);
    for (int k = 0; k < page; k++) {
        // An offset of 0 ends the chain, so asking for a page past the last one fails here or at
        // the same test after the loop.
        if (ifd < 8 || ifd > size - 2 || k >= TIFF_MAX_PAGES)
            return 0;
        u64 n = u16at((size_t)ifd);
        // A directory is a 2-byte count, 12 bytes per entry and a 4-byte link to the next: 10
        // entries need 126 bytes. The page's own directory is checked without the link, which is
        // not read there.
        if (n * 12 + 6 > size - ifd)
            return 0;
        ifd = u32at((size_t)(ifd + 2 + n * 12));
    }
    if (ifd < 8 || ifd > size - 2)
        return 0;
    u64 n = u16at((size_t)ifd);
    if (n * 12 + 2 > size - ifd)
        return 0;
    u64 xr[2] = {}, yr[2] = {};
    u32 unit = RES_UNIT_INCH;          // the default of the tag
    for (u64 i = 0; i < n; i++) {
        size_t e = (size_t)(ifd + 2 + i * 12);
        u32 tag = u16at(e), type = u16at(e + 2), count = u32at(e + 4);
        if ((tag == TIFF_TAG_XRES || tag == TIFF_TAG_YRES) && type == TIFF_RATIONAL && count >= 1) {
            // A rational is too big for the entry's 4-byte value field, which holds its offset
            // from t instead. Testing at < size first keeps the subtraction from wrapping.
            u64 at = u32at(e + 8);
            if (at < size && size - at >= 8) {
                u64 *r = tag == TIFF_TAG_XRES ? xr : yr;
                r[0] = u32at((size_t)at);
                r[1] = u32at((size_t)at + 4);
            }
        } else if (tag == TIFF_TAG_UNIT && type == TIFF_SHORT && count >= 1)
            unit = u16at(e + 8);
    }
    if (unit != RES_UNIT_INCH && unit != RES_UNIT_CM)
        return 0;
    return Both(ToDpm(xr[0], xr[1], unit), ToDpm(yr[0], yr[1], unit), xDpm, yDpm);
}

// Walks the header segments. A usable JFIF density returns at once; an EXIF resolution is only
// remembered, so JFIF wins even when it comes second.
int JpegResolution(const u8 *d, size_t size, u32 *xDpm, u32 *yDpm)
{
    if (size < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return 0;
    size_t p = 2;
    u32 exifX = 0, exifY = 0;
    bool exif = false;
    while (p + 4 <= size) {
        if (d[p] != 0xFF)
            break;
        u8 marker = d[p + 1];
        if (marker == 0xFF) {          // fill byte
            p++;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)   // the scan, or the end: no more headers
            break;
        // These markers stand alone, with no length field to skip by.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            p += 2;
            continue;
        }
        // The length counts its own two bytes, so below 2 the payload size n would wrap.
        size_t len = Be16(d + p + 2);
        if (len < 2 || len > size - p - 2)
            break;
        const u8 *s = d + p + 4;
        size_t n = len - 2;
        if (marker == 0xE0 && n >= 12 && std::memcmp(s, "JFIF\0", 5) == 0) {
            u32 unit = s[7], x = Be16(s + 8), y = Be16(s + 10);
            if (unit == 1 || unit == 2) {
                u32 u = unit == 1 ? (u32)RES_UNIT_INCH : (u32)RES_UNIT_CM;
                if (Both(ToDpm(x, 1, u), ToDpm(y, 1, u), xDpm, yDpm))
                    return 1;
            }
        } else if (marker == 0xE1 && !exif && n >= 14 && std::memcmp(s, "Exif\0\0", 6) == 0) {
            // Offsets inside EXIF count from its TIFF header, 6 bytes into the payload. A failed
            // read leaves exif false, so a later EXIF segment is still tried.
            exif = TiffResolution(s + 6, n - 6, 0, &exifX, &exifY) == 1;
        }
        p += 2 + len;
    }
    if (exif)
        return Both(exifX, exifY, xDpm, yDpm);
    return 0;
}

int PngResolution(const u8 *d, size_t size, u32 *xDpm, u32 *yDpm)
{
    static const u8 sig[8] = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };
    if (size < 8 || std::memcmp(d, sig, 8) != 0)
        return 0;
    size_t p = 8;
    // p never passes size, since each step is checked against the bytes left; the unsigned
    // subtraction relies on that. The 12 bytes are a chunk's length, type and checksum.
    while (size - p >= 12) {
        u64 len = Be32(d + p);
        const u8 *type = d + p + 4;
        if (len > size - p - 12)
            break;
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0)
            break;
        if (std::memcmp(type, "pHYs", 4) == 0 && len >= 9) {
            const u8 *c = d + p + 8;
            u32 x = Be32(c), y = Be32(c + 4);
            if (c[8] != 1)
                return 0;               // an aspect only
            // An axis out of range counts as missing and takes the other's value.
            return Both(x <= RES_MAX_DPM ? x : 0, y <= RES_MAX_DPM ? y : 0, xDpm, yDpm);
        }
        p += (size_t)len + 12;
    }
    return 0;
}

} // namespace

// Each reader checks its own signature first, so at most one goes on to parse. The page matters to
// TIFF alone, and either result pointer may be null.
int LibStoredResolution(const u8 *data, size_t size, int page, u32 *xDpm, u32 *yDpm)
{
    u32 x = 0, y = 0;
    int r = 0;
    if (data) {
        r = JpegResolution(data, size, &x, &y);
        if (!r)
            r = TiffResolution(data, size, page, &x, &y);
        if (!r)
            r = PngResolution(data, size, &x, &y);
    }
    if (!r)
        x = y = 0;
    if (xDpm) *xDpm = x;
    if (yDpm) *yDpm = y;
    return r;
}
