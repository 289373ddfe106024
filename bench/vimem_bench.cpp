// vimem_bench - row access and spill throughput of the image store.
//
//   1. full-row GetVIRow / PutVIRow on a resident image against memcpy of
//      the same bytes in the same direction (a plane of the image's size
//      into one row, one row into the plane), rounds in turns; and
//      PutVIRow against memcpy into the image's own rows;
//   2. the cost of one-pixel spans;
//   3. a spill round trip under a small budget against plain 256 KB block
//      writes and reads of a file in the same folder.
//
// Build and run: scripts/bench.sh [native|win|all] vimem_bench (optimised,
// no sanitizers).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "imagestore/vimage.h"
#include "imagestore/vimem.h"
#include "imagestore/virow.h"
#include "imagestore/vios.h"
#include "imagestore/vispill.h"
#include "platform/fileio.h"

#include "benchimage.h"
#include "benchtime.h"

using Image = BenchImage;

static volatile u8 Sink;

static void ResidentRows()
{
    const u32 W = 4096, H = 1024;
    const size_t rowBytes = (size_t)W * 4;
    HeapAvailBytes = (i64)200 * (VIBlockSize + VI_HEADER_SIZE);
    Image img(W, H);
    std::vector<u8> row(rowBytes, 7), plane(rowBytes * H, 3);
    for (u32 y = 0; y < H; y++)
        PutVIRow(&img.vi, row.data(), 0, W - 1, y, VIPUT_NODISPLAY);

    // Each against memcpy of the same bytes in the same direction (out of
    // the image into one row, or from one row into the image), in turns.
    double get, mcRead, put, mcWrite;
    BenchTimePair([&] {
        for (u32 y = 0; y < H; y++)
            VIRecordGetRow(&img.vi, row.data(), 0, W - 1, y, 0);
        Sink = row[5];
    }, [&] {
        for (u32 y = 0; y < H; y++)
            std::memcpy(row.data(), plane.data() + (size_t)y * rowBytes, rowBytes);
        Sink = row[5];
    }, 0.1, 15, &get, &mcRead);
    BenchTimePair([&] {
        for (u32 y = 0; y < H; y++)
            VIRecordPutRow(&img.vi, nullptr, row.data(), 0, W - 1, y, VIPUT_NODISPLAY);
    }, [&] {
        for (u32 y = 0; y < H; y++)
            std::memcpy(plane.data() + (size_t)y * rowBytes, row.data(), rowBytes);
        Sink = plane[5];
    }, 0.1, 15, &put, &mcWrite);
    // And against memcpy into the image's own rows (the same destination
    // bytes): what the store adds to the copy itself.
    double putAgain, mcSame;
    BenchTimePair([&] {
        for (u32 y = 0; y < H; y++)
            VIRecordPutRow(&img.vi, nullptr, row.data(), 0, W - 1, y, VIPUT_NODISPLAY);
    }, [&] {
        for (u32 y = 0; y < H; y++)
            std::memcpy(VIRecordResidentSpan(&img.vi, 0, y), row.data(), rowBytes);
    }, 0.1, 15, &putAgain, &mcSame);
    double mb = (double)rowBytes * H / 1e6;
    std::printf("full rows (%u x %u RGBA, %.0f MB an image; best of 15 rounds in turns):\n", W, H, mb);
    std::printf("  GetVIRow %8.0f MB/s  memcpy out of a plane %8.0f MB/s  (%.2f of memcpy)\n", mb / get, mb / mcRead,
                mcRead / get);
    std::printf("  PutVIRow %8.0f MB/s  memcpy into a plane   %8.0f MB/s  (%.2f of memcpy)\n", mb / put, mb / mcWrite,
                mcWrite / put);
    std::printf("  PutVIRow %8.0f MB/s  memcpy into its rows  %8.0f MB/s  (%.2f of memcpy)\n", mb / putAgain,
                mb / mcSame, mcSame / putAgain);

    const u32 calls = 5000000;
    u8 px[4] = { 1, 2, 3, 4 };
    double t0 = BenchNow();
    for (u32 i = 0; i < calls; i++)
        VIRecordGetRow(&img.vi, px, i % W, i % W, (i / W) % H, 0);
    double g1 = BenchNow() - t0;
    t0 = BenchNow();
    for (u32 i = 0; i < calls; i++)
        VIRecordPutRow(&img.vi, nullptr, px, i % W, i % W, (i / W) % H, VIPUT_NODISPLAY);
    double p1 = BenchNow() - t0;
    std::printf("one-pixel spans: GetVIRow %.1f ns/call, PutVIRow %.1f ns/call\n",
                g1 / calls * 1e9, p1 / calls * 1e9);
}

static void SpillRoundTrip(const std::string &folder)
{
    const u32 W = 256, strips = 64, H = 256 * strips, passes = 3;
    HeapAvailBytes = (i64)4 * (VIBlockSize + VI_HEADER_SIZE);
    Image img(W, H);
    std::vector<u8> row((size_t)W * 4, 9);
    for (u32 y = 0; y < H; y++)
        PutVIRow(&img.vi, row.data(), 0, W - 1, y, VIPUT_NODISPLAY);
    // Every strip touched in order: each one is read back and another
    // written out, one block write and one block read per strip.
    double t0 = BenchNow();
    for (u32 p = 0; p < passes; p++)
        for (u32 y = 0; y < H; y += 256)
            VIRecordGetRow(&img.vi, row.data(), 0, W - 1, y, 0);
    double spill = BenchNow() - t0;

    std::string plain = folder + "VIBENCH.TMP";
    PvFile f = FileOpen(plain.c_str(), FOPEN_READWRITE | FOPEN_CREATE, 0);
    std::vector<u8> block(VIBlockSize, 5);
    for (u32 i = 0; i < strips; i++)
        FileWrite(f, block.data(), block.size());
    t0 = BenchNow();
    for (u32 p = 0; p < passes; p++)
        for (u32 i = 0; i < strips; i++) {
            FileSeek(f, 18 + (i64)((i + 7) % strips) * VIBlockSize, FSEEK_SET);
            FileWrite(f, block.data(), block.size());
            FileSeek(f, 18 + (i64)i * VIBlockSize, FSEEK_SET);
            FileRead(f, block.data(), block.size());
        }
    double file = BenchNow() - t0;
    FileClose(f);
    FileDelete(plain.c_str());
    u32 trips = strips * passes;
    std::printf("spill round trip (budget 4 blocks, %u strips x %u passes):\n", strips, passes);
    std::printf("  spill      %7.1f us per strip (write + read of 256 KB)\n", spill / trips * 1e6);
    std::printf("  plain file %7.1f us per block pair  (spill/plain = %.2f)\n", file / trips * 1e6, spill / file);
}

int main()
{
    char folder[PV_MAX_PATH];
    if (!VIOsTempFolder(folder, sizeof folder) || SpillFileOpen(&ImageSpillFile, folder, "ZMBSPILL.TMP")) {
        std::fprintf(stderr, "no spill file\n");
        return 1;
    }
    ResidentRows();
    SpillRoundTrip(folder);
    SpillFileClose(&ImageSpillFile, 1);
    return 0;
}
