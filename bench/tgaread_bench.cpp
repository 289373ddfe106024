// tgaread_bench - reading a 4096 x 4096 uncompressed TGA (24 and 32 bits a
// pixel, written by our writer) row by row into 3- and 4-byte rows, beside
// reading the same file's bytes into one buffer in the same run (the bytes
// every read moves; our reader keeps its rows in cache, so it can beat
// that), rounds in turns. The first and last rows of each read are checked
// against the picture the file was written from.
//   scripts/bench.sh [native|win|all] tgaread_bench
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "imagefiles/fmtfile.h"
#include "imagefiles/fmtos.h"
#include "imagefiles/fmtprocs.h"
#include "imagefiles/fmttable.h"
#include "imagefiles/rowlayout.h"
#include "imagestore/vimage.h"
#include "imagestore/vimem.h"
#include "imagestore/virow.h"
#include "imagestore/vios.h"
#include "imagestore/vispill.h"
#include "platform/fileio.h"

#include "benchtime.h"

namespace {

const u32 W = 4096, H = 4096;
int NoEscape() { return 0; }

void PictureRow(u32 y, u8 *row)
{
    for (u32 x = 0; x < W * 4; x++)
        row[x] = (u8)(x * 7 + y * 3 + (x % 4 == 3 ? 100 : 0));
}

bool WriteTga(const std::string &path, u32 bits)
{
    VirtualImage vi;
    std::memset(&vi, 0, sizeof vi);
    vi.vi_width = W;
    vi.vi_height = H;
    vi.vi_bytesPerPixel = 4;
    vi.vi_colorModel = COLOR_MODEL_RGB;
    vi.vi_file = PV_INVALID_FILE;
    vi.vi_formatType = -1;
    VIRowStoreSetup(&vi, 1);
    std::vector<u8> row(W * 4);
    for (u32 y = 0; y < H; y++) {
        PictureRow(y, row.data());
        VIRecordPutRow(&vi, nullptr, row.data(), 0, W - 1, y, VIPUT_NODISPLAY);
    }
    vi.vi_bitsPerPixel = bits;
    bool ok = FmtOpenWrite(FMT_TYPE_TGA, path.c_str(), &vi, 4) == 0;
    if (ok) {
        ok = ImageWriteDirtyRows(nullptr, &vi, 0) == 0;
        FmtCloseWrite(FMT_TYPE_TGA, &vi);
    }
    VIFreeImageBlocks(&vi);
    VIRowStoreSetup(&vi, 0);
    return ok;
}

// Reads every row; checks rows 0 and H - 1 (whichever is stored first)
// against the picture. false on a failure or a wrong pixel.
bool ReadTga(const std::string &path, u32 wanted, u32 bits)
{
    VirtualImage vi;
    std::memset(&vi, 0, sizeof vi);
    vi.vi_file = PV_INVALID_FILE;
    vi.vi_formatType = -1;
    if (FmtOpenRead(FMT_TYPE_TGA, path.c_str(), &vi, wanted, FMT_OPEN_BUFFERS))
        return false;
    std::vector<u8> row(W * 5), want(W * 5);
    bool ok = true;
    for (u32 y = 0; ok && y < H; y++) {
        ok = vi.vi_rowOps->vr_readRow(&vi, row.data(), 0, W - 1, y) == 0;
        if (ok && (y == 0 || y == H - 1)) {
            PictureRow(y, want.data());
            ConvertRowDepth(want.data(), (i32)W, 4, (int)bits / 8);   // what the file holds
            ConvertRowDepth(want.data(), (i32)W, (int)bits / 8, (int)wanted);
            ok = std::memcmp(row.data(), want.data(), W * wanted) == 0;
        }
    }
    vi.vi_rowOps->vr_close(&vi);
    return ok;
}

double ReadBytes(const std::string &path, std::vector<u8> &all)
{
    PvFile f = FileOpen(path.c_str(), FOPEN_READ, 0);
    size_t n = FileRead(f, all.data(), all.size());
    FileClose(f);
    return (double)n;
}

} // namespace

int main()
{
    char folder[PV_MAX_PATH];
    if (!VIOsTempFolder(folder, sizeof folder) || SpillFileOpen(&ImageSpillFile, folder, "ZMBSPILL.TMP")) {
        std::fprintf(stderr, "no spill file\n");
        return 1;
    }
    ImageFormatsInit();
    FmtEscapeSeam = NoEscape;
    HeapAvailBytes = (i64)400 * (VIBlockSize + VI_HEADER_SIZE);
    std::printf("TGA rows, %u x %u uncompressed (ms per read; reading the file's bytes alone beside it)\n", W, H);
    int bad = 0;
    for (u32 bits : { 24u, 32u }) {
        std::string path = std::string(folder) + "pvbench_read.tga";
        if (!WriteTga(path, bits)) {
            std::fprintf(stderr, "could not write %s\n", path.c_str());
            return 1;
        }
        std::vector<u8> all((size_t)W * H * 4 + 4096);
        for (u32 wanted : { 3u, 4u }) {
            if (!ReadTga(path, wanted, bits)) {
                std::printf("  %u-bit file into %u-byte rows: read failed or wrong pixels\n", bits, wanted);
                bad = 1;
                continue;
            }
            double ours, bytes;
            BenchTimePair([&] { ReadTga(path, wanted, bits); }, [&] { ReadBytes(path, all); }, 0.2, 7, &ours, &bytes);
            std::printf("  %u-bit file into %u-byte rows: %7.1f ms   file bytes alone %6.1f ms\n", bits, wanted,
                        ours * 1e3, bytes * 1e3);
        }
        std::remove(path.c_str());
    }
    SpillFileClose(&ImageSpillFile, 1);
    return bad;
}
