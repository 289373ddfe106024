// tgarle.cpp - TGA run-length packets: the row decoder and the encoder.
//
// A packet is a header byte (bit 7: run; bits 0-6: pixel count - 1)
// followed by one pixel value (run) or count values (raw). The decoder
// accepts packets that cross row ends (the rest is owed to the next row);
// the encoder is given one row at a time, so its packets never cross.
#include "imagefiles/tgacodec.h"
#include "imagefiles/codecstatus.h"
#include <cstring>

// Makes at least `need` unread bytes available in the buffer when the file
// still holds them: unread bytes move to the start and one chunk is read
// after them. CODEC_ERR_TRUNCATED when the data ends first.
static int RleEnsure(TgaRleReader *rr, size_t need)
{
    size_t unread = rr->rr_have - rr->rr_next;
    if (unread >= need)
        return CODEC_OK;
    if (unread && rr->rr_next)
        std::memmove(rr->rr_buffer, rr->rr_buffer + rr->rr_next, unread);
    rr->rr_have = unread;
    rr->rr_next = 0;
    if (rr->rr_filePos < rr->rr_fileEnd) {
        // The buffer holds one chunk plus one largest packet: fill it.
        u64 left = rr->rr_fileEnd - rr->rr_filePos;
        size_t want = rr->rr_chunk + (size_t)rr->rr_pixelBytes * TGA_RLE_MAX_COUNT + 1 - unread;
        if (want > left)
            want = (size_t)left;
        i64 n = ImgIoReadAt(rr->rr_io, rr->rr_filePos, rr->rr_buffer + unread, want);
        if (n < 0)
            return CODEC_ERR_IO;
        rr->rr_filePos += (u64)n;
        rr->rr_have += (size_t)n;
    }
    return rr->rr_have >= need ? CODEC_OK : CODEC_ERR_TRUNCATED;
}

int TgaRleDecodeRow(TgaRleReader *rr, u8 *out, u32 width)
{
    const u32 pb = rr->rr_pixelBytes;
    u32 x = 0;
    while (x < width) {
        if (!rr->rr_owed) {
            int st = RleEnsure(rr, 1);
            if (st != CODEC_OK)
                return st;
            u8 head = rr->rr_buffer[rr->rr_next++];
            rr->rr_owed = (head & 0x7F) + 1u;
            rr->rr_owedRun = head >> 7;
            if (rr->rr_owedRun) {
                st = RleEnsure(rr, pb);
                if (st != CODEC_OK)
                    return st;
                std::memcpy(rr->rr_value, rr->rr_buffer + rr->rr_next, pb);
                rr->rr_next += pb;
            }
        }
        u32 n = rr->rr_owed;
        if (n > width - x)
            n = width - x;
        if (rr->rr_owedRun) {
            if (out)
                for (u32 i = 0; i < n; i++)
                    std::memcpy(out + (size_t)(x + i) * pb, rr->rr_value, pb);
        } else {
            size_t bytes = (size_t)n * pb;
            int st = RleEnsure(rr, bytes);
            if (st != CODEC_OK)
                return st;
            if (out)
                std::memcpy(out + (size_t)x * pb, rr->rr_buffer + rr->rr_next, bytes);
            rr->rr_next += bytes;
        }
        rr->rr_owed -= n;
        x += n;
    }
    return CODEC_OK;
}

size_t TgaRleEncodeRow(const u8 *src, u8 *dst, u32 count, u32 stride, u32 pb)
{
    size_t out = 0;
    u32 i = 0;
    auto same = [&](u32 a, u32 b) {
        return std::memcmp(src + (size_t)a * stride, src + (size_t)b * stride, pb) == 0;
    };
    while (i < count) {
        u32 run = 1;
        while (i + run < count && run < TGA_RLE_MAX_COUNT && same(i, i + run))
            run++;
        if (run >= 2) {
            dst[out++] = (u8)(0x80 | (run - 1));
            std::memcpy(dst + out, src + (size_t)i * stride, pb);
            out += pb;
            i += run;
            continue;
        }
        // A raw stretch ends before the next pair of equal pixels.
        u32 raw = 1;
        while (i + raw < count && raw < TGA_RLE_MAX_COUNT
               && !(i + raw + 1 < count && same(i + raw, i + raw + 1)))
            raw++;
        dst[out++] = (u8)(raw - 1);
        for (u32 k = 0; k < raw; k++, out += pb)
            std::memcpy(dst + out, src + (size_t)(i + k) * stride, pb);
        i += raw;
    }
    return out;
}
