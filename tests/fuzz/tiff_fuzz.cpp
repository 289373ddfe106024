// libFuzzer target: TIFF directories, strips and both decoders on any
// bytes, and setting a tag in a damaged file.
#include <cstring>
#include <vector>
#include "imagefiles/fmtprocs.h"
#include "imagefiles/imgio.h"
#include "imagefiles/lzw.h"
#include "imagefiles/packbits.h"
#include "imagefiles/tiffdir.h"
#include "imagefiles/tiffstrip.h"
#include "shell/mem.h"

extern "C" int LLVMFuzzerTestOneInput(const u8 *data, size_t size)
{
    TiffMaxStripBytes = (size_t)1 << 22;   // keep each run small
    ImgIo io;
    ImgIoFromMemory(&io, data, size);
    ImageFileInfo info = {};
    TiffProbe(&io, &info);
    if (TiffReadLayout(&io, TIFF_KIND_FULL)) {
        const TiffLayout l = *TiffReaderLayout(&io);
        if (l.tl_rowBytes <= ((u32)1 << 20)) {
            std::vector<u8> rows((size_t)l.tl_rowBytes * 2);
            u32 planes = l.tl_planar == 2 ? l.tl_samplesPerPixel : 1;
            for (u32 p = 0; p < planes && p < 8; p++)
                for (u32 y = 0; y < l.tl_length && y < 256; y += 2)
                    if (!TiffReadRows(&io, TIFF_KIND_FULL, p, y, 2, rows.data(), rows.size()))
                        break;
        }
        TiffCloseReader(&io);
    }

    // The raw decoders, bounded by their outputs.
    LzwDecoder *dec = (LzwDecoder *)MemAlloc(sizeof(LzwDecoder));
    std::vector<u8> out(4096);
    i64 n = LzwDecode(data, size, out.data(), out.size(), dec);
    if (n > (i64)out.size())
        __builtin_trap();
    MemFree(dec);
    PackBitsDecode(data, size, out.data(), out.size());

    // Setting a tag reads the damaged directory first.
    ImgIo w;
    ImgIoMemoryWriter(&w);
    if (size && ImgIoWriteAt(&w, 0, data, size) == (i64)size) {
        u32 width = 7;
        TiffSetTag(&w, TIFF_KIND_FULL, TIFFTAG_IMAGEWIDTH, &width, 4);
    }
    ImgIoFree(&w);
    return 0;
}
