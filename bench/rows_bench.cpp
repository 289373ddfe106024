// rows_bench - speed of the pixel-row loops in megapixels per second,
// against memcpy of the same bytes in the same run, with each loop's
// ratio to that memcpy.
//   scripts/bench.sh native rows_bench      (optimised; or build/native/rows_bench [megapixels])
// Numbers from the sanitizer build are only comparable with each other.
//
// The source and destination rows lie half a page apart modulo 4096:
// glibc's memcpy runs many times slower on buffers whose distance modulo
// 4096 is small (a few bytes to a cache line), which would make every
// ratio look better than it is.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <vector>
#include "imagefiles/dither216.h"
#include "imagefiles/rowlayout.h"
#include "rastertools/pixrow.h"
#include "shell/mem.h"

namespace {

typedef std::chrono::steady_clock Clock;

const i32 Width = 4096;
int Rows = 64;

template <class F> double Mps(F fn)
{
    auto t0 = Clock::now();
    for (int y = 0; y < Rows; y++)
        fn(y);
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    return (double)Width * Rows / 1e6 / (s > 0 ? s : 1e-9);
}

// A row inside the arena, used like the vectors it replaced.
struct Row {
    u8 *r_data;
    size_t r_size;
    u8 *data() const { return r_data; }
    u8 *begin() const { return r_data; }
    u8 *end() const { return r_data + r_size; }
};

template <class Bytes> void Fill(Bytes &v)
{
    u32 r = 12345;
    for (u8 &b : v) {
        r = r * 1103515245u + 12345u;
        b = (u8)(r >> 16);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1)
        Rows = std::max(1, (int)(atof(argv[1]) * 1e6 / Width));
    // One arena, both rows 64-byte aligned and 2048 bytes apart modulo 4096.
    const size_t rowBytes = (size_t)Width * 5;
    const size_t span = (rowBytes + 4095) / 4096 * 4096;
    std::vector<u8> arena(2 * span + 2048 + 64), mask(Width);
    u8 *base = arena.data() + (64 - (uintptr_t)arena.data() % 64) % 64;
    Row a = { base, rowBytes }, b = { base + span + 2048, rowBytes };
    Fill(a);
    Fill(mask);

    printf("rows %zu bytes apart (%zu modulo 4096)\n", (size_t)(b.data() - a.data()),
           (size_t)(b.data() - a.data()) % 4096);
    printf("%-28s %10s %12s %8s\n", "loop", "MP/s", "memcpy MP/s", "ratio");
    const int pairs[][2] = {
        { 0, 1 }, { 0, 4 }, { 1, 2 }, { 1, 4 }, { 2, 1 }, { 2, 4 }, { 3, 1 }, { 3, 2 },
        { 3, 4 }, { 4, 1 }, { 4, 2 }, { 4, 3 }, { 4, 5 }, { 5, 4 },
    };
    for (const auto &p : pairs) {
        size_t bytes = std::max(RowLayoutBytes(Width, p[0]), RowLayoutBytes(Width, p[1]));
        double conv = Mps([&](int) {
            memcpy(b.data(), a.data(), RowLayoutBytes(Width, p[0]));
            ConvertRowDepth(b.data(), Width, p[0], p[1]);
        });
        double copy = Mps([&](int) { memcpy(b.data(), a.data(), bytes); });
        char name[40];
        snprintf(name, sizeof name, "ConvertRowDepth %d -> %d", p[0], p[1]);
        printf("%-28s %10.1f %12.1f %8.3f\n", name, conv, copy, conv / copy);
    }
    double copy4 = Mps([&](int) { memcpy(b.data(), a.data(), Width * 4); });
    i32 amps[3] = { 10, 20, 30 };
    struct { const char *name; double mps; } loops[] = {
        { "RowCopyUnderAlpha", Mps([&](int) { RowCopyUnderAlpha(a.data(), b.data(), Width, 0, nullptr, 4); }) },
        { "RowCopyUnderMask", Mps([&](int) { RowCopyUnderMask(a.data(), b.data(), mask.data(), Width, 0, nullptr, 4); }) },
        { "RowAddNoise", Mps([&](int y) { RowAddNoise(a.data(), b.data(), Width, amps, (u16)y, 4); }) },
        { "RowRgbToHls", Mps([&](int) { memcpy(b.data(), a.data(), Width * 4); RowRgbToHls(b.data(), Width); }) },
        { "RowMergeHls", Mps([&](int) { RowMergeHls(b.data(), a.data(), Width, 5); }) },
    };
    for (const auto &l : loops)
        printf("%-28s %10.1f %12.1f %8.3f\n", l.name, l.mps, copy4, l.mps / copy4);

    DitherTables t;
    BuildDitherTables(&t);
    double ordered = Mps([&](int y) {
        memcpy(b.data(), a.data(), Width * 4);
        DitherRowOrdered(&t, b.data(), Width, 0, y);
    });
    printf("%-28s %10.1f %12.1f %8.3f\n", "DitherRowOrdered", ordered, copy4, ordered / copy4);
    i16 *err = nullptr;
    if (CubeLevelTable(&t, &err, Width, 6) == 0) {
        double diffuse = Mps([&](int) {
            memcpy(b.data(), a.data(), Width * 4);
            DitherRowDiffuse(&t, b.data(), err, Width, 4);
        });
        printf("%-28s %10.1f %12.1f %8.3f\n", "DitherRowDiffuse", diffuse, copy4, diffuse / copy4);
        MemFree(err);
    }
    return 0;
}
