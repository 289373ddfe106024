// libFuzzer target: the TGA reader on any bytes, and the RLE encoder's
// output decoded back.
#include <cstring>
#include <vector>
#include "imagefiles/codecstatus.h"
#include "imagefiles/fmtprocs.h"
#include "imagefiles/imgio.h"
#include "imagefiles/tgacodec.h"
#include "shell/mem.h"

// Two separate checks share one input: the whole of it read as a file, then its bytes after the
// first taken as pixels for a round trip through the encoder.
extern "C" int LLVMFuzzerTestOneInput(const u8 *data, size_t size)
{
    ImgIo io;
    ImgIoFromMemory(&io, data, size);
    ImageFileInfo info = {};
    TgaProbe(&io, &info);
    for (int byName = 0; byName < 2; byName++) {
        TgaReader r;
        if (TgaReaderOpen(&r, &io, byName) != CODEC_OK)
            continue;
        std::vector<u8> row(r.tr_rowBytes);
        if (TgaReaderStart(&r) == CODEC_OK)
            for (u32 s = 0; s < r.tr_height && s < 4096; s++)
                if (TgaReaderNextRow(&r, (s & 1) ? row.data() : nullptr) != CODEC_OK)
                    break;
        if (!r.tr_rle && r.tr_pixelBits >= 8)
            TgaReaderReadAt(&r, r.tr_height - 1, 0, r.tr_width, row.data());
        TgaReaderClose(&r);
    }

    // Encode the input as pixels of 1 to 4 bytes and decode it back.
    if (size > 1) {
        // With data[0] = 6 and 11 bytes, pb is 3 and count is 3; the last byte stays unused.
        u32 pb = 1 + data[0] % 4;
        u32 count = (u32)((size - 1) / pb);
        if (count) {
            std::vector<u8> packets(TgaRleBound(count, pb));
            size_t n = TgaRleEncodeRow(data + 1, packets.data(), count, pb, pb);
            if (n > packets.size())
                __builtin_trap();
            ImgIo in;
            ImgIoFromMemory(&in, packets.data(), n);
            TgaRleReader rr = {};
            rr.rr_io = &in;
            rr.rr_fileEnd = n;
            rr.rr_pixelBytes = pb;
            rr.rr_chunk = 300;
            // Room for a chunk plus the longest TGA packet, one header byte and 128 pixels: 813
            // bytes at 4 bytes a pixel.
            rr.rr_buffer = (u8 *)MemAlloc(rr.rr_chunk + 128 * pb + 1);
            std::vector<u8> back((size_t)count * pb);
            if (TgaRleDecodeRow(&rr, back.data(), count) != CODEC_OK
                || std::memcmp(back.data(), data + 1, back.size()) != 0)
                __builtin_trap();
            MemFree(rr.rr_buffer);
        }
    }
    return 0;
}
