// alphamask_bench - the rows of an alpha-mask save (AlphaMaskWriteRows) of
// a 4000 x 3000 image into an uncompressed .MSK, with the image resident
// and with a budget of a quarter of its strips (the rest in the spill
// file, read back or read straight from it). Our figures alone: no outside
// tool writes the alpha of an image already in memory, and timing a whole
// converter process (start-up, decoding a 48 MB file, writing) beside our
// row writer would compare different work.
//
// Build and run: scripts/bench.sh [native|win|all] alphamask_bench.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "imagefiles/fmtfile.h"
#include "imagefiles/fmtos.h"
#include "imagefiles/fmtprocs.h"
#include "imagefiles/fmttable.h"
#include "imagestore/vimage.h"
#include "imagestore/vimem.h"
#include "imagestore/virow.h"
#include "imagestore/vios.h"
#include "imagestore/vispill.h"
#include "platform/fileio.h"
#include "rastertools/alphamask.h"
#include "shell/settings.h"

#include "benchtime.h"

static const u32 W = 4000, H = 3000;
static int NoEscape() { return 0; }

struct Image {
    VirtualImage vi;
    Image() {
        std::memset(&vi, 0, sizeof vi);
        vi.vi_width = W;
        vi.vi_height = H;
        vi.vi_bytesPerPixel = 4;
        vi.vi_colorModel = COLOR_MODEL_RGB;
        vi.vi_file = PV_INVALID_FILE;
        vi.vi_formatType = -1;
        VIRowStoreSetup(&vi, 1);
        std::vector<u8> row((size_t)W * 4);
        for (u32 y = 0; y < H; y++) {
            for (u32 x = 0; x < W; x++) {
                u8 *p = &row[(size_t)x * 4];
                p[0] = (u8)x; p[1] = (u8)y; p[2] = (u8)(x + y); p[3] = (u8)(x * 3 + y * 5);
            }
            VIRecordPutRow(&vi, nullptr, row.data(), 0, W - 1, y, VIPUT_NODISPLAY);
        }
    }
    ~Image() {
        VIFreeImageBlocks(&vi);
        VIRowStoreSetup(&vi, 0);
    }
};

// Seconds for the rows of one mask save (best of reps).
static double TimeRows(Image &img, const std::string &path, int reps)
{
    double best = 1e9;
    for (int r = 0; r < reps; r++) {
        VirtualImage *mask = AlphaMaskMakeRecord(&img.vi, path.c_str(), FMT_TYPE_TGA, 0);
        if (!mask || FmtOpenWrite(FMT_TYPE_TGA, mask->vi_path, mask, 1)) {
            std::fprintf(stderr, "open failed\n");
            std::exit(1);
        }
        double t0 = BenchNow();
        int e = AlphaMaskWriteRows((PvHandle)&img.vi, mask);
        double t = BenchNow() - t0;
        FmtCloseWrite(FMT_TYPE_TGA, mask);
        AlphaMaskFreeRecord(mask);
        if (e) {
            std::fprintf(stderr, "rows failed: %d\n", e);
            std::exit(1);
        }
        best = t < best ? t : best;
    }
    return best;
}

int main()
{
    char folder[PV_MAX_PATH];
    if (!VIOsTempFolder(folder, sizeof folder) || SpillFileOpen(&ImageSpillFile, folder, "ZMBSPILL.TMP")) {
        std::fprintf(stderr, "no spill file\n");
        return 1;
    }
    ImageFormatsInit();
    FmtEscapeSeam = NoEscape;
    std::string dir = folder;
    const i64 block = (i64)VIBlockSize + VI_HEADER_SIZE;
    double resident, paged, pagedDirect;
    {
        HeapAvailBytes = 400 * block;
        Image img;
        resident = TimeRows(img, dir + "pvbench_resident.msk", 3);
    }
    {
        u32 strips = (H + (VIBlockSize / (W * 4)) - 1) / (VIBlockSize / (W * 4));
        HeapAvailBytes = (i64)(strips / 4) * block;
        Image img;
        VIDirectRead = 0;
        paged = TimeRows(img, dir + "pvbench_paged.msk", 3);
        VIDirectRead = 1;
        pagedDirect = TimeRows(img, dir + "pvbench_paged.msk", 3);
        VIDirectRead = 0;
    }
    std::printf("alpha mask rows, %ux%u (our figures alone): resident %.1f ms, quarter budget %.1f ms (x%.2f), "
                "direct spill reads %.1f ms (x%.2f)\n", W, H, resident * 1e3, paged * 1e3, paged / resident,
                pagedDirect * 1e3, pagedDirect / resident);
    std::remove((dir + "pvbench_resident.msk").c_str());
    std::remove((dir + "pvbench_paged.msk").c_str());
    SpillFileClose(&ImageSpillFile, 1);
    return 0;
}
