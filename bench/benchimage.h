// benchimage.h - an image record of the benchmarks: a 4-byte RGB row store
// of the given size in image memory, every row blank, no file, no mask.
#pragma once
#include <cstring>
#include "imagestore/vimage.h"
#include "imagestore/virow.h"
#include "objects/render/rowmerge.h"

struct BenchImage {
    VirtualImage vi;
    BenchImage(u32 w, u32 h) {
        std::memset(&vi, 0, sizeof vi);
        vi.vi_width = w;
        vi.vi_height = h;
        vi.vi_bytesPerPixel = 4;
        vi.vi_colorModel = COLOR_MODEL_RGB;
        vi.vi_file = PV_INVALID_FILE;
        vi.vi_maskView[0] = IMAGE_MASK_OFF;
        VIRowStoreSetup(&vi, 1);
        std::memset(vi.vi_rowStore.rs_rowFlags, VIROW_BLANK, h);
    }
    ~BenchImage() {
        VIFreeImageBlocks(&vi);
        VIRowStoreSetup(&vi, 0);
    }
    BenchImage(const BenchImage &) = delete;
    BenchImage &operator=(const BenchImage &) = delete;
};
