// densample.cpp - colour sampling under a point of an image view.
#include "rastertools/densample.h"
#include "imagestore/viewgeom.h"
#include "imagestore/virow.h"
#include "shell/mem.h"
#include <algorithm>
#include <cstring>
#include <mutex>

// The sample buffer is taken by the options command, which a playing queue
// runs on its player thread, and used by sampling on the user-interface
// thread: this lock keeps it from being freed or replaced under a sample.
static std::mutex SampleBufferLock;

i32 DensitometerClampRadius(i32 radius)
{
    return radius < 0 ? 0 : radius > DENS_RADIUS_MAX ? DENS_RADIUS_MAX : radius;
}

static bool NeedsBuffer(i32 method, i32 radius)
{
    return radius >= 1 && (method == DENS_METHOD_MEDIAN || method == DENS_METHOD_FREQUENT);
}

// With SampleBufferLock held.
static void FreeBuffer(DensitometerSettings *s)
{
    MemFree(s->ds_samples);
    s->ds_samples = nullptr;
    s->ds_sampleSlots = 0;
}

// With SampleBufferLock held: a buffer for this method and radius.
static int TakeBuffer(DensitometerSettings *s, i32 method, i32 r)
{
    FreeBuffer(s);
    if (!NeedsBuffer(method, r))
        return 1;
    u32 side = 2 * (u32)r + 1, slots = side * side;
    s->ds_samples = (u8 *)MemCalloc(slots, DENS_SLOT_BYTES);
    if (!s->ds_samples)
        return 0;
    s->ds_sampleSlots = slots;
    return 1;
}

void DensitometerSampleBufferFree(DensitometerSettings *s)
{
    std::lock_guard<std::mutex> hold(SampleBufferLock);
    FreeBuffer(s);
}

int DensitometerSampleBuffer(DensitometerSettings *s)
{
    std::lock_guard<std::mutex> hold(SampleBufferLock);
    return TakeBuffer(s, s->ds_method, DensitometerClampRadius(s->ds_radius));
}

// A slot as a number that orders like its bytes compared from byte 0.
static u64 SlotKey(const u8 *slot)
{
    u64 k = 0;
    for (int i = 0; i < DENS_SLOT_BYTES; ++i)
        k = k << 8 | slot[i];
    return k;
}

void DensitometerReduce(u8 *slots, u32 n, u32 bpp, i32 method, u8 *result)
{
    if (!n)
        return;
    if (bpp > DENS_SLOT_BYTES)
        bpp = DENS_SLOT_BYTES;
    if (method == DENS_METHOD_MEDIAN) {
        // Each byte position on its own: the value at place n / 2 of the
        // sorted column, found by counting.
        for (u32 j = 0; j < bpp; ++j) {
            u32 count[256] = { 0 };
            for (u32 i = 0; i < n; ++i)
                ++count[slots[(size_t)i * DENS_SLOT_BYTES + j]];
            u32 place = n / 2, seen = 0;
            int v = 0;
            while (seen + count[v] <= place)
                seen += count[v++];
            result[j] = (u8)v;
        }
        return;
    }
    if (method == DENS_METHOD_FREQUENT) {
        // Whole pixels in ascending order; the longest run wins, the first
        // (smallest) of equal runs.
        u64 *keys = (u64 *)slots;   // slots are 8 bytes each
        for (u32 i = 0; i < n; ++i)
            keys[i] = SlotKey(slots + (size_t)i * DENS_SLOT_BYTES);
        std::sort(keys, keys + n);
        u64 best = keys[0];
        u32 bestRun = 0;
        for (u32 i = 0; i < n;) {
            u32 j = i;
            while (j < n && keys[j] == keys[i])
                ++j;
            if (j - i > bestRun) {
                bestRun = j - i;
                best = keys[i];
            }
            i = j;
        }
        for (u32 j = 0; j < bpp; ++j)
            result[j] = (u8)(best >> (8 * (DENS_SLOT_BYTES - 1 - j)));
        return;
    }
    u64 sum[DENS_SLOT_BYTES] = { 0 };
    for (u32 i = 0; i < n; ++i)
        for (u32 j = 0; j < bpp; ++j)
            sum[j] += slots[(size_t)i * DENS_SLOT_BYTES + j];
    for (u32 j = 0; j < bpp; ++j)
        result[j] = (u8)((sum[j] + n / 2) / n);
}

int DensitometerSample(VirtualImage *vi, DensitometerSettings *s, ColorRec *out, PvPoint *point)
{
    if (!vi || !s || !out || !point)
        return 0;
    PvPoint view = { point->x, vi->vi_viewTop - point->y }, at;
    if (!WindowToImagePointInView(vi, &view, &at))
        return 0;
    if (at.x < 0 || at.y < 0 || (u32)at.x >= vi->vi_width || (u32)at.y >= vi->vi_height)
        return 0;
    u32 bpp = vi->vi_bytesPerPixel ? vi->vi_bytesPerPixel : 4;
    if (bpp > DENS_SLOT_BYTES)
        return 0;
    i32 r = DensitometerClampRadius(s->ds_radius);
    i32 method = s->ds_method;
    if (method != DENS_METHOD_AVERAGE && method != DENS_METHOD_MEDIAN && method != DENS_METHOD_FREQUENT)
        r = 0;
    u32 side = 2 * (u32)r + 1;
    std::lock_guard<std::mutex> hold(SampleBufferLock);
    // Median and most frequent work in the sample buffer, which must hold
    // this sample's whole square. The settings can be newer than the
    // buffer (the configuration file, or a queue line that sets the method
    // and radius before its options command takes a buffer): then a buffer
    // of the size needed now is taken here. The average never uses it.
    const bool buffered = NeedsBuffer(method, r);
    if (buffered && (!s->ds_samples || s->ds_sampleSlots < side * side) && !TakeBuffer(s, method, r))
        r = 0;
    i32 x0 = std::max<i32>(0, at.x - r), x1 = std::min<i32>((i32)vi->vi_width - 1, at.x + r);
    i32 y0 = std::max<i32>(0, at.y - r), y1 = std::min<i32>((i32)vi->vi_height - 1, at.y + r);
    u32 width = (u32)(x1 - x0 + 1), n = width * (u32)(y1 - y0 + 1);

    u8 single[DENS_SLOT_BYTES];
    u8 *slots = buffered && r > 0 ? s->ds_samples : single;
    u64 average[DENS_SLOT_BYTES] = { 0 };
    bool averaging = r > 0 && !buffered;
    u8 row[(2 * DENS_RADIUS_MAX + 1) * DENS_SLOT_BYTES];
    u32 k = 0;
    for (i32 y = y0; y <= y1; ++y) {
        if (VIRecordGetRow(vi, row, (u32)x0, (u32)x1, (u32)y, VIGET_UNCACHED | VIGET_DIRECT) != 0)
            return 0;
        for (u32 i = 0; i < width; ++i, ++k) {
            const u8 *p = row + (size_t)i * bpp;
            if (averaging) {
                for (u32 j = 0; j < bpp; ++j)
                    average[j] += p[j];
                continue;
            }
            u8 *slot = slots + (size_t)k * DENS_SLOT_BYTES;
            std::memset(slot, 0, DENS_SLOT_BYTES);
            std::memcpy(slot, p, bpp);
        }
    }
    u8 result[DENS_SLOT_BYTES] = { 0 };
    if (averaging) {
        for (u32 j = 0; j < bpp; ++j)
            result[j] = (u8)((average[j] + n / 2) / n);
    } else {
        DensitometerReduce(slots, n, bpp, r > 0 ? method : DENS_METHOD_AVERAGE, result);
    }
    if (vi->vi_colorModel == COLOR_MODEL_CMYK) {
        out->cr_yellow = result[0];
        out->cr_magenta = result[1];
        out->cr_cyan = result[2];
        out->cr_black = result[3];
        out->cr_cmykAlpha = bpp >= 5 ? result[4] : 0;
        ColorRecSyncModels(out, COLOR_SYNC_FROM_CMYK);
    } else {
        out->cr_blue = result[0];
        out->cr_green = result[1];
        out->cr_red = result[2];
        out->cr_alpha = bpp >= 4 ? result[3] : 0;
        ColorRecSyncModels(out, COLOR_SYNC_FROM_RGB);
    }
    *point = at;
    return 1;
}
