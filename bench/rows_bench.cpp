// rows_bench - speed of the pixel-row loops on rows out of cache, in
// megapixels per second, against memcpy of the bytes each loop writes over
// the same rows in the same run, with each loop's ratio to that memcpy.
//   scripts/bench.sh native rows_bench      (optimised; or build/bench-native/rows_bench [megapixels])
// Numbers from the sanitizer build are only comparable with each other.
//
// The image is 4096 pixels wide and 16.7 megapixels unless told otherwise,
// each plane larger than the last-level cache: before every timed pass the
// working plane is refilled from the source plane and a third buffer is
// read through, so that neither plane's rows are in cache. A loop's pass
// and its memcpy pass turn about, five rounds, the best of each counting.
//
// The source and working rows lie half a page apart modulo 4096: glibc's
// memcpy runs many times slower on buffers whose distance modulo 4096 is
// small (a few bytes to a cache line), which would make every ratio look
// better than it is.
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <functional>
#include <vector>
#include "imagefiles/dither216.h"
#include "imagefiles/rowlayout.h"
#include "rastertools/pixrow.h"
#include "shell/mem.h"

#include "benchtime.h"

namespace {

const i32 Width = 4096;
i32 Rows = 4096;
const size_t Stride = ((size_t)Width * 5 + 4095) / 4096 * 4096;   // bytes between rows of a plane

u8 *Source, *Work, *Mask;
std::vector<u8> Evict(64u << 20);
volatile u32 Sink;

void Fill(u8 *p, size_t n, u32 seed)
{
    for (size_t i = 0; i < n; i++) {
        seed = seed * 1103515245u + 12345u;
        p[i] = (u8)(seed >> 16);
    }
}

// The working plane as the source plane, and both out of cache.
void Prepare()
{
    std::memcpy(Work, Source, Stride * Rows);
    u32 s = 0;
    for (size_t i = 0; i < Evict.size(); i += 64)
        s += Evict[i];
    Sink += s;
}

double Pass(const std::function<void(i32 y, u8 *src, u8 *work)> &row)
{
    Prepare();
    double t0 = BenchNow();
    for (i32 y = 0; y < Rows; y++)
        row(y, Source + (size_t)y * Stride, Work + (size_t)y * Stride);
    return BenchNow() - t0;
}

// Best seconds of the loop and of memcpy of `written` bytes a row, in turn.
void Time(const char *name, size_t written, const std::function<void(i32, u8 *, u8 *)> &row)
{
    double ours = 1e30, copy = 1e30;
    for (int round = 0; round < 5; round++) {
        ours = std::min(ours, Pass(row));
        copy = std::min(copy, Pass([written](i32, u8 *src, u8 *work) { std::memcpy(work, src, written); }));
    }
    const double mp = (double)Width * Rows / 1e6;
    std::printf("%-28s %10.1f %12.1f %8.3f\n", name, mp / ours, mp / copy, copy / ours);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1)
        Rows = std::max(1, (int)(atof(argv[1]) * 1e6 / Width));
    // One arena: the source plane, then the working plane 2048 bytes on
    // modulo 4096 from it, then the mask plane; each 64-byte aligned.
    const size_t plane = Stride * Rows;
    std::vector<u8> arena(2 * plane + (size_t)Width * Rows + 4096 + 2048 + 64);
    Source = arena.data() + (64 - (uintptr_t)arena.data() % 64) % 64;
    Work = Source + plane + 2048;
    Mask = Work + plane + 2048;
    Fill(Source, plane, 12345);
    Fill(Mask, (size_t)Width * Rows, 777);
    Fill(Evict.data(), Evict.size(), 5);
    if (FILE *f = std::fopen("/proc/loadavg", "r")) {
        char load[64] = {};
        if (std::fgets(load, sizeof load, f))
            std::printf("load average: %s", load);
        std::fclose(f);
    }
    std::printf("%d rows of %d pixels (%.1f MP), source and working rows %zu bytes apart (%zu modulo 4096)\n", Rows,
                Width, (double)Width * Rows / 1e6, (size_t)(Work - Source), (size_t)(Work - Source) % 4096);
    std::printf("%-28s %10s %12s %8s\n", "loop (rows out of cache)", "MP/s", "memcpy MP/s", "ratio");

    const int pairs[][2] = {
        { 0, 1 }, { 0, 2 }, { 0, 3 }, { 0, 4 }, { 1, 2 }, { 1, 3 }, { 1, 4 }, { 2, 1 }, { 2, 3 },
        { 2, 4 }, { 3, 1 }, { 3, 2 }, { 3, 4 }, { 4, 1 }, { 4, 2 }, { 4, 3 }, { 4, 5 }, { 5, 4 },
    };
    for (const auto &p : pairs) {
        char name[40];
        std::snprintf(name, sizeof name, "ConvertRowDepth %d -> %d", p[0], p[1]);
        const int from = p[0], to = p[1];
        Time(name, RowLayoutBytes(Width, to), [from, to](i32, u8 *, u8 *work) { ConvertRowDepth(work, Width, from, to); });
    }

    i32 amps[3] = { 10, 20, 30 };
    const size_t px4 = (size_t)Width * 4;
    Time("RowCopyUnderAlpha", px4, [](i32, u8 *src, u8 *work) { RowCopyUnderAlpha(src, work, Width, 0, nullptr, 4); });
    Time("RowCopyUnderMask", px4, [](i32 y, u8 *src, u8 *work) {
        RowCopyUnderMask(src, work, Mask + (size_t)y * Width, Width, 0, nullptr, 4);
    });
    Time("RowAddNoise", px4, [&amps](i32 y, u8 *src, u8 *work) { RowAddNoise(src, work, Width, amps, (u16)y, 4); });
    Time("RowRgbToHls", px4, [](i32, u8 *, u8 *work) { RowRgbToHls(work, Width); });
    Time("RowMergeHls", px4, [](i32, u8 *src, u8 *work) { RowMergeHls(work, src, Width, 5); });

    DitherTables t;
    BuildDitherTables(&t);
    Time("DitherRowOrdered", px4, [&t](i32 y, u8 *, u8 *work) { DitherRowOrdered(&t, work, Width, 0, y); });
    i16 *err = nullptr;
    if (CubeLevelTable(&t, &err, Width, 6) == 0) {
        Time("DitherRowDiffuse", px4, [&t, err](i32, u8 *, u8 *work) { DitherRowDiffuse(&t, work, err, Width, 4); });
        MemFree(err);
    }
    return 0;
}
