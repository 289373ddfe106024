// tiffstrip.cpp - TIFF strips: the per-thread reader and writer.
#include "imagefiles/tiffstrip.h"
#include "imagefiles/codecstatus.h"
#include "imagefiles/lzw.h"
#include "imagefiles/packbits.h"
#include "imagefiles/tiffdir.h"
#include "shell/mem.h"
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Moves TIFF pixel data between files and row buffers, one strip at a time, using per-thread
// state. Reading and in-place writing load the layout when the file or directory kind changes,
// then map a row to its strip; compressed strips pass through a decoder and, where needed,
// TiffUndoPredictor. Writing needs a directory already in the file: TiffWriteRows appends whole
// strips and notes where they went, and TiffWriteEnd must follow to put those positions into the
// directory. Failures return 0 and leave their code in ts_status.
size_t TiffMaxStripBytes = (size_t)1 << 28;

// More strips than 32-bit offsets could ever place in one file.
enum { TIFF_MAX_WRITE_STRIPS = 1 << 28 };

// The values follow the field order of TiffState, so a field added there needs its place here. The
// -1 is ts_decodedStrip: 0 would claim that strip 0 is already decoded.
static thread_local TiffState ThreadTiff = { 0, 0, 0, 0, nullptr, 0, {}, nullptr, 0, nullptr, 0, -1,
                                             nullptr, nullptr, 0, {}, 0, 0, nullptr, 0, nullptr };

// The address belongs to the calling thread and dies with it, so it must not be handed to another
// thread.
TiffState *TiffThreadState(void) { return &ThreadTiff; }

// Returns 0 so that a caller can record the status and fail in one expression, whether it returns
// a flag, a row count or a byte count.
static int Fail(int status)
{
    ThreadTiff.ts_status = status;
    return 0;
}

// {==== layout

static void FreeLayoutArrays(TiffLayout *l)
{
    MemFree(l->tl_offsets);
    MemFree(l->tl_byteCounts);
    l->tl_offsets = l->tl_byteCounts = nullptr;
}

// Forgets the file as well as the buffers, so the next read loads the layout again. The plain
// numbers in ts_read stay; only its array pointers are cleared.
static void ReleaseReader(TiffState *st)
{
    FreeLayoutArrays(&st->ts_read);
    MemFree(st->ts_stripBuffer);
    MemFree(st->ts_decoded);
    MemFree(st->ts_lzwDecoder);
    st->ts_stripBuffer = st->ts_decoded = nullptr;
    st->ts_lzwDecoder = nullptr;
    st->ts_stripBufferSize = st->ts_decodedSize = 0;
    st->ts_decodedStrip = -1;
    st->ts_readIo = nullptr;
}

// Writes nothing to the file. Strips already appended stay unknown to the directory unless
// TiffWriteEnd has run before this.
static void ReleaseWriter(TiffState *st)
{
    FreeLayoutArrays(&st->ts_write);
    MemFree(st->ts_encoded);
    MemFree(st->ts_lzwEncoder);
    st->ts_encoded = nullptr;
    st->ts_lzwEncoder = nullptr;
    st->ts_encodedSize = 0;
    st->ts_writeIo = nullptr;
}

// Sample layouts the program converts: 1-bit grey or mask; 8-bit grey,
// palette indices, RGB, RGBA, CMYK, CMYK with alpha.
static bool LayoutSupported(const TiffLayout &l)
{
    u32 spp = l.tl_samplesPerPixel, ph = l.tl_photometric;
    if (l.tl_bitsPerSample == 1)
        return spp == 1 && (ph == 0 || ph == 1 || ph == 4);
    if (l.tl_bitsPerSample != 8)
        return false;
    switch (spp) {
    case 1: return ph == 0 || ph == 1 || ph == 3;
    case 3: return ph == 2;
    case 4: return ph == 2 || ph == 5;
    case 5: return ph == 5;
    default: return false;
    }
}

// Rows held by strip s (of one plane).
static u32 StripRows(const TiffLayout &l, u32 s)
{
    // Strips of later planes repeat the pattern of the first. With 10 rows, 4 per strip and 3
    // strips per plane, strip 5 is number 2 in its plane, starts at row 8 and holds 2 rows.
    u32 inPlane = s % l.tl_stripsPerPlane;
    u64 first = (u64)inPlane * l.tl_rowsPerStrip;
    u64 left = l.tl_length - first;
    return left < l.tl_rowsPerStrip ? (u32)left : l.tl_rowsPerStrip;
}

// The layout tags common to reading and writing. forWriting: no strip
// arrays are read, the row has all samples even for planar data.
static int LoadLayout(ImgIo *io, const TiffDir &dir, TiffLayout *l, bool forWriting)
{
    // Overwrites the array pointers too, so the old arrays must be freed beforehand; both callers
    // release their side first.
    std::memset(l, 0, sizeof *l);
    if (!TiffDirFind(&dir, TIFFTAG_IMAGEWIDTH) || !TiffDirFind(&dir, TIFFTAG_IMAGELENGTH))
        return Fail(CODEC_ERR_MISSING);
    u32 v;
    // The calls run left to right, which matters for RowsPerStrip: its default is the image length
    // read three lines of tags earlier, meaning one strip for the whole image.
    if (!TiffDirInt(io, &dir, TIFFTAG_IMAGEWIDTH, 0, &l->tl_width)
        || !TiffDirInt(io, &dir, TIFFTAG_IMAGELENGTH, 0, &l->tl_length)
        || !TiffDirInt(io, &dir, TIFFTAG_COMPRESSION, 1, &l->tl_compression)
        || !TiffDirInt(io, &dir, TIFFTAG_PHOTOMETRIC, 1, &l->tl_photometric)
        || !TiffDirInt(io, &dir, TIFFTAG_SAMPLESPERPIXEL, 1, &l->tl_samplesPerPixel)
        || !TiffDirInt(io, &dir, TIFFTAG_ROWSPERSTRIP, l->tl_length, &l->tl_rowsPerStrip)
        || !TiffDirInt(io, &dir, TIFFTAG_PREDICTOR, 1, &l->tl_predictor)
        || !TiffDirInt(io, &dir, TIFFTAG_PLANARCONFIG, 1, &v))
        return 0;
    if (l->tl_width == 0 || l->tl_length == 0 || l->tl_samplesPerPixel == 0)
        return Fail(CODEC_ERR_DAMAGED);
    // With one sample per pixel both arrangements are the same, so the tag's value is ignored and
    // chunky is assumed.
    l->tl_planar = l->tl_samplesPerPixel > 1 ? v : 1;
    if (l->tl_planar != 1 && l->tl_planar != 2)
        return Fail(CODEC_ERR_UNSUPPORTED);
    if (l->tl_rowsPerStrip == 0 || l->tl_rowsPerStrip > l->tl_length)
        l->tl_rowsPerStrip = l->tl_length;   // 0 would be no strip at all

    // BitsPerSample: every sample must have the first sample's bits.
    l->tl_bitsPerSample = 1;
    if (const TiffEntry *e = TiffDirFind(&dir, TIFFTAG_BITSPERSAMPLE)) {
        u32 bits[8];
        i64 n = TiffEntryInts(io, e, bits, 8);
        if (n <= 0)
            return Fail(CODEC_ERR_DAMAGED);
        l->tl_bitsPerSample = bits[0];
        // Only values actually present are compared. A file with three samples and a single
        // BitsPerSample value passes, and that value serves for all three.
        for (i64 i = 1; i < n && i < l->tl_samplesPerPixel; i++)
            if (bits[i] != bits[0])
                return Fail(CODEC_ERR_UNSUPPORTED);
    }
    if (l->tl_compression != TIFF_COMPRESSION_NONE && l->tl_compression != TIFF_COMPRESSION_LZW
        && l->tl_compression != TIFF_COMPRESSION_PACKBITS)
        return Fail(CODEC_ERR_COMPRESSION);
    // Only LZW strips carry differences: other tools read a Predictor
    // beside stored or PackBits strips as no predictor, and so does this
    // reader. The writer keeps the tag's value to refuse it (it differences
    // nothing).
    if (l->tl_compression != TIFF_COMPRESSION_LZW && !forWriting)
        l->tl_predictor = 1;
    // Differencing is handled bytewise, so predictor 2 is accepted with 8-bit samples only.
    if (l->tl_predictor != 1 && (l->tl_predictor != 2 || l->tl_bitsPerSample != 8))
        return Fail(CODEC_ERR_UNSUPPORTED);
    if (!LayoutSupported(*l))
        return Fail(CODEC_ERR_UNSUPPORTED);

    // A planar file is read one plane at a time, so a row then has one sample per pixel. At 8 bits
    // and width 100, RGB rows take 300 bytes chunky and 100 planar.
    u32 rowSamples = l->tl_planar == 2 && !forWriting ? 1 : l->tl_samplesPerPixel;
    u64 rowBits = (u64)l->tl_bitsPerSample * rowSamples * l->tl_width;
    if (rowBits / 8 > 0x7FFFFFFF)
        return Fail(CODEC_ERR_UNSUPPORTED);
    // Rounds up to whole bytes: 10 one-bit pixels take 2 bytes.
    l->tl_rowBytes = (u32)((rowBits + 7) / 8);
    l->tl_stripsPerPlane = (u32)(((u64)l->tl_length + l->tl_rowsPerStrip - 1) / l->tl_rowsPerStrip);
    u64 strips = (u64)l->tl_stripsPerPlane * (l->tl_planar == 2 && !forWriting ? l->tl_samplesPerPixel : 1);
    // The limit also keeps an array of 4-byte values for all strips below 4 GB.
    if (strips > 0x3FFFFFFF)
        return Fail(CODEC_ERR_DAMAGED);
    l->tl_stripCount = (u32)strips;
    return 1;
}

// Rebuilds this thread's reader from the file's directory and checks every strip's place before
// any row is read. The old reader goes first, so a failure leaves none behind. Returns 1, or 0
// with nothing bound.
int TiffReadLayout(ImgIo *io, u32 kind)
{
    TiffState *st = &ThreadTiff;
    ReleaseReader(st);
    TiffDir dir;
    if (!TiffLoadDirectory(io, kind, &dir, 0))
        return 0;
    TiffLayout &l = st->ts_read;
    int ok = LoadLayout(io, dir, &l, false);
    i64 fileSize = ImgIoSize(io);
    if (ok && fileSize < 0)
        ok = Fail(CODEC_ERR_IO);
    const TiffEntry *offsets = ok ? TiffDirFind(&dir, TIFFTAG_STRIPOFFSETS) : nullptr;
    if (ok && !offsets)
        ok = Fail(CODEC_ERR_MISSING);
    // More entries than strips are tolerated and the surplus is ignored; fewer would leave strips
    // without a place.
    if (ok && offsets->te_count < l.tl_stripCount)
        ok = Fail(CODEC_ERR_DAMAGED);
    // Each strip's offset takes at least two bytes of the file (all but
    // the shortest arrays lie outside the entry): more strips than that
    // is damage, found before the arrays are allocated.
    if (ok && (u64)l.tl_stripCount * 2 > (u64)fileSize + 4)
        ok = Fail(CODEC_ERR_DAMAGED);
    if (ok) {
        l.tl_offsets = (u32 *)MemAlloc(sizeof(u32) * l.tl_stripCount);
        l.tl_byteCounts = (u32 *)MemAlloc(sizeof(u32) * l.tl_stripCount);
        if (!l.tl_offsets || !l.tl_byteCounts)
            ok = Fail(CODEC_ERR_NOMEM);
    }
    if (ok && TiffEntryInts(io, offsets, l.tl_offsets, l.tl_stripCount) != l.tl_stripCount)
        ok = 0;
    bool compressed = l.tl_compression != TIFF_COMPRESSION_NONE;
    const TiffEntry *counts = ok ? TiffDirFind(&dir, TIFFTAG_STRIPBYTECOUNTS) : nullptr;
    if (ok && counts) {
        if (counts->te_count < l.tl_stripCount)
            ok = Fail(CODEC_ERR_DAMAGED);
        else if (TiffEntryInts(io, counts, l.tl_byteCounts, l.tl_stripCount) != l.tl_stripCount)
            ok = 0;
    } else if (ok) {
        // No byte counts: uncompressed strips hold their rows; a single
        // compressed strip runs to the end of the file.
        if (compressed && l.tl_stripCount != 1)
            ok = Fail(CODEC_ERR_DAMAGED);
        // In a 1000-byte file a lone compressed strip at offset 8 gets 992 bytes. An offset at or
        // past the end gives 0, which the next loop refuses.
        for (u32 s = 0; ok && s < l.tl_stripCount; s++) {
            u64 want = compressed ? (u64)fileSize - (l.tl_offsets[s] < (u64)fileSize ? l.tl_offsets[s] : (u64)fileSize)
                                  : (u64)StripRows(l, s) * l.tl_rowBytes;
            l.tl_byteCounts[s] = want > 0xFFFFFFFFu ? 0xFFFFFFFFu : (u32)want;
        }
    }
    // Every strip must lie in the file.
    u64 largest = 0;
    for (u32 s = 0; ok && s < l.tl_stripCount; s++) {
        // Stored strips are measured by their rows, not by the count in the file, so an odd
        // StripByteCounts value does not matter for them.
        u64 need = compressed ? l.tl_byteCounts[s] : (u64)StripRows(l, s) * l.tl_rowBytes;
        if ((u64)l.tl_offsets[s] + need > (u64)fileSize)
            ok = Fail(CODEC_ERR_TRUNCATED);
        if (compressed && l.tl_byteCounts[s] == 0)
            ok = Fail(CODEC_ERR_DAMAGED);
        // The largest compressed size becomes the input buffer's size, so DecodeStrip can load any
        // strip without checking again.
        if (need > largest)
            largest = need;
    }
    if (ok && compressed) {
        // Sized for a full strip; a shorter last strip uses only the front. Sizes over
        // TiffMaxStripBytes are refused before anything is allocated.
        u64 decoded = (u64)l.tl_rowsPerStrip * l.tl_rowBytes;
        if (decoded > TiffMaxStripBytes)
            ok = Fail(CODEC_ERR_NOMEM);
        if (ok) {
            st->ts_stripBuffer = (u8 *)MemAlloc((size_t)largest);
            st->ts_decoded = (u8 *)MemAlloc((size_t)decoded);
            if (l.tl_compression == TIFF_COMPRESSION_LZW)
                st->ts_lzwDecoder = (LzwDecoder *)MemAlloc(sizeof(LzwDecoder));
            if (!st->ts_stripBuffer || !st->ts_decoded
                || (l.tl_compression == TIFF_COMPRESSION_LZW && !st->ts_lzwDecoder))
                ok = Fail(CODEC_ERR_NOMEM);
            st->ts_stripBufferSize = (size_t)largest;
            st->ts_decodedSize = (size_t)decoded;
        }
    }
    // The entries used above were looked up in dir, so it is freed only after their last use.
    TiffDirFree(&dir);
    u32 compression = l.tl_compression;
    if (!ok) {
        ReleaseReader(st);
        l.tl_compression = compression;     // kept for the refusal message
        return 0;
    }
    // Bound last, once everything has succeeded: a matching ts_readIo therefore means a complete
    // layout with its buffers.
    st->ts_readIo = io;
    st->ts_readKind = kind;
    st->ts_decodedStrip = -1;
    return 1;
}

// Loads nothing: it gives null while this thread's reader is tied to another file. The pointer
// leads into the thread state, so a later layout load changes what it shows.
const TiffLayout *TiffReaderLayout(ImgIo *io)
{
    return ThreadTiff.ts_readIo == io ? &ThreadTiff.ts_read : nullptr;
}

// The reader knows its file by the ImgIo address alone, so it should be closed before that ImgIo
// is reused for other contents. The null test is needed because an idle reader has a null
// ts_readIo. Returns 1 only if a reader was released.
int TiffCloseReader(ImgIo *io)
{
    if (ThreadTiff.ts_readIo != io || !io)
        return 0;
    ReleaseReader(&ThreadTiff);
    return 1;
}

// A write still in progress is dropped here without updating the directory, so TiffWriteEnd has to
// come first.
void TiffReleaseThreadState(void)
{
    ReleaseReader(&ThreadTiff);
    ReleaseWriter(&ThreadTiff);
}

// }==== layout
// {==== reading

// Each sample's running sum stays in a register across the row, so no
// byte waits for the store of the one before it; one loop per pixel size,
// chosen once per strip.
static void UndoRows1(u8 *rows, u32 rowBytes, u32 rowCount)
{
    for (u32 r = 0; r < rowCount; r++) {
        u8 *p = rows + (size_t)r * rowBytes;
        // The first pixel is stored as it is and the rest as differences: 10, 5, 255 becomes 10,
        // 15, 14, the last sum wrapping past 256.
        u8 a = p[0];
        for (u32 i = 1; i < rowBytes; i++)
            p[i] = a = (u8)(a + p[i]);
    }
}

#if defined(__SSE2__)
// Four pixels at a time: a prefix sum inside the 16 bytes (add the vector
// shifted by one pixel, then by two), plus the last pixel before them in
// every lane. Bytes add modulo 256 lane by lane, as the scalar loop does.
static void UndoRows3(u8 *rows, u32 rowBytes, u32 rowCount)
{
    const __m128i low3 = _mm_setr_epi8(-1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (u32 r = 0; r < rowCount; r++) {
        u8 *p = rows + (size_t)r * rowBytes;
        // carry: the previous pixel in lanes 0-11 (r g b r g b r g b r g b).
        u32 first;
        // Reads four bytes for a three-byte pixel and masks off the fourth. TiffUndoPredictor lets
        // only rows longer than the stride through, so the fourth byte is in the row.
        std::memcpy(&first, p, 4);
        __m128i last = _mm_and_si128(_mm_cvtsi32_si128((int)first), low3);
        u32 i = 3;
        // 16 bytes loaded, 12 (four pixels) stored: the load must stay in the row.
        for (; i + 16 <= rowBytes; i += 12) {
            // Doubling spreads the pixel: lanes 0-2 become 0-5 after the first step and 0-11 after
            // the second.
            __m128i carry = _mm_or_si128(last, _mm_slli_si128(last, 3));
            carry = _mm_or_si128(carry, _mm_slli_si128(carry, 6));
            __m128i x = _mm_loadu_si128((const __m128i *)(p + i));
            // Four differences of 1 in one sample become 1, 2, 2, 2 after the first addition and
            // 1, 2, 3, 4 after the second.
            x = _mm_add_epi8(x, _mm_slli_si128(x, 3));
            x = _mm_add_epi8(x, _mm_slli_si128(x, 6));
            x = _mm_add_epi8(x, carry);
            // Stores 8 and then 4 bytes. The last four loaded bytes are left alone in the row
            // because they are still differences for the next round.
            _mm_storel_epi64((__m128i *)(p + i), x);
            u32 tail = (u32)_mm_cvtsi128_si32(_mm_srli_si128(x, 8));
            std::memcpy(p + i + 8, &tail, 4);
            // Bytes 9-11 are the fourth pixel, moved down to lanes 0-2 for the next carry.
            last = _mm_and_si128(_mm_srli_si128(x, 9), low3);
        }
        // Finishes what a 16-byte load can't reach. In a 30-byte row the vector loop covers bytes
        // 3-14 and this one bytes 15-29.
        for (; i < rowBytes; i++)
            p[i] = (u8)(p[i] + p[i - 3]);
    }
}

static void UndoRows4(u8 *rows, u32 rowBytes, u32 rowCount)
{
    for (u32 r = 0; r < rowCount; r++) {
        u8 *p = rows + (size_t)r * rowBytes;
        u32 first;
        std::memcpy(&first, p, 4);
        // Puts the first pixel in all four lanes, since each of the next four pixels has to
        // include it.
        __m128i carry = _mm_set1_epi32((int)first);
        u32 i = 4;
        for (; i + 16 <= rowBytes; i += 16) {
            __m128i x = _mm_loadu_si128((const __m128i *)(p + i));
            x = _mm_add_epi8(x, _mm_slli_si128(x, 4));
            x = _mm_add_epi8(x, _mm_slli_si128(x, 8));
            x = _mm_add_epi8(x, carry);
            _mm_storeu_si128((__m128i *)(p + i), x);
            // Copies the top lane, the last finished pixel, into all lanes. Here a load and a
            // store are both 16 bytes, so no bytes are left over between rounds.
            carry = _mm_shuffle_epi32(x, 0xFF);
        }
        for (; i < rowBytes; i++)
            p[i] = (u8)(p[i] + p[i - 4]);
    }
}
#else
static void UndoRows3(u8 *rows, u32 rowBytes, u32 rowCount)
{
    for (u32 r = 0; r < rowCount; r++) {
        u8 *p = rows + (size_t)r * rowBytes;
        u8 a = p[0], b = p[1], c = p[2];
        u32 i = 3;
        // Builds without SSE2 take this path and get the same bytes, with one running sum per
        // sample.
        for (; i + 3 <= rowBytes; i += 3) {
            p[i] = a = (u8)(a + p[i]);
            p[i + 1] = b = (u8)(b + p[i + 1]);
            p[i + 2] = c = (u8)(c + p[i + 2]);
        }
        for (; i < rowBytes; i++)          // a row that ends inside a pixel
            p[i] = (u8)(p[i] + p[i - 3]);
    }
}

static void UndoRows4(u8 *rows, u32 rowBytes, u32 rowCount)
{
    for (u32 r = 0; r < rowCount; r++) {
        u8 *p = rows + (size_t)r * rowBytes;
        u8 a = p[0], b = p[1], c = p[2], d = p[3];
        u32 i = 4;
        for (; i + 4 <= rowBytes; i += 4) {
            p[i] = a = (u8)(a + p[i]);
            p[i + 1] = b = (u8)(b + p[i + 1]);
            p[i + 2] = c = (u8)(c + p[i + 2]);
            p[i + 3] = d = (u8)(d + p[i + 3]);
        }
        for (; i < rowBytes; i++)
            p[i] = (u8)(p[i] + p[i - 4]);
    }
}
#endif

// Turns differences back into samples in place, starting afresh on each row. The stride is the
// distance in bytes between equal samples. Rows no longer than one pixel hold no differences, and
// returning early for them also guarantees the row functions their first pixel.
void TiffUndoPredictor(u8 *rows, u32 rowBytes, u32 rowCount, u32 stride)
{
    if (stride == 0 || rowBytes <= stride)
        return;
    switch (stride) {
    case 1: UndoRows1(rows, rowBytes, rowCount); return;
    case 3: UndoRows3(rows, rowBytes, rowCount); return;
    case 4: UndoRows4(rows, rowBytes, rowCount); return;
    default: break;
    }
    // Other strides, such as 5 for CMYK with alpha. Going upwards matters: p[i - stride] must
    // already be restored when it is added.
    for (u32 r = 0; r < rowCount; r++) {
        u8 *p = rows + (size_t)r * rowBytes;
        for (u32 i = stride; i < rowBytes; i++)
            p[i] = (u8)(p[i] + p[i - stride]);
    }
}

// Reads and decodes strip s into `into` (its rows' bytes): the decoded
// strip buffer, or the caller's rows when they take the whole strip.
static int DecodeStrip(ImgIo *io, TiffState *st, u32 s, u8 *into)
{
    const TiffLayout &l = st->ts_read;
    size_t inBytes = l.tl_byteCounts[s];
    i64 n = ImgIoReadAt(io, l.tl_offsets[s], st->ts_stripBuffer, inBytes);
    if (n != (i64)inBytes)
        return Fail(n < 0 ? CODEC_ERR_IO : CODEC_ERR_TRUNCATED);
    u32 rows = StripRows(l, s);
    // A decoder must produce exactly the strip's rows; any other result counts as damage.
    size_t expected = (size_t)rows * l.tl_rowBytes;
    i64 got = l.tl_compression == TIFF_COMPRESSION_LZW
        ? LzwDecode(st->ts_stripBuffer, inBytes, into, expected, st->ts_lzwDecoder)
        : PackBitsDecode(st->ts_stripBuffer, inBytes, into, expected);
    if (got != (i64)expected)
        return Fail(CODEC_ERR_DAMAGED);
    // In planar data neighbouring bytes belong to the same sample, so the stride is 1 whatever the
    // sample count.
    if (l.tl_predictor == 2)
        TiffUndoPredictor(into, l.tl_rowBytes, rows, l.tl_planar == 2 ? 1 : l.tl_samplesPerPixel);
    return 1;
}

// Copies rows of one plane into buffer and returns how many, which is fewer than asked when the
// image ends first. On 0 the buffer may already hold rows from earlier strips of the same call.
u32 TiffReadRows(ImgIo *io, u32 kind, u32 plane, u32 firstRow, u32 rowCount,
                 u8 *buffer, size_t bufferSize)
{
    TiffState *st = &ThreadTiff;
    if ((st->ts_readIo != io || st->ts_readKind != kind) && !TiffReadLayout(io, kind))
        return 0;
    const TiffLayout &l = st->ts_read;
    if (firstRow >= l.tl_length || rowCount == 0)
        return Fail(CODEC_ERR_ARGUMENT);
    // Compares with the rows left instead of adding to firstRow, which could wrap. The buffer
    // check below uses the shortened count.
    if (rowCount > l.tl_length - firstRow)
        rowCount = l.tl_length - firstRow;
    if (plane >= (l.tl_planar == 2 ? l.tl_samplesPerPixel : 1))
        return Fail(CODEC_ERR_ARGUMENT);
    if ((u64)rowCount * l.tl_rowBytes > bufferSize)
        return Fail(CODEC_ERR_ARGUMENT);
    u32 row = firstRow, left = rowCount;
    u8 *out = buffer;
    while (left) {
        // With 4 rows per strip and 3 strips per plane, row 5 of plane 1 is row 1 of strip 1 + 3 =
        // 4, and up to 3 rows can be taken from there.
        u32 s = row / l.tl_rowsPerStrip + plane * l.tl_stripsPerPlane;
        u32 inStrip = row % l.tl_rowsPerStrip;
        u32 piece = StripRows(l, s) - inStrip;
        if (piece > left)
            piece = left;
        size_t bytes = (size_t)piece * l.tl_rowBytes;
        size_t start = (size_t)inStrip * l.tl_rowBytes;
        if (l.tl_compression == TIFF_COMPRESSION_NONE) {
            // Stored rows can be read from the middle of a strip straight into the caller's
            // buffer.
            i64 n = ImgIoReadAt(io, (u64)l.tl_offsets[s] + start, out, bytes);
            if (n != (i64)bytes)
                return Fail(n < 0 ? CODEC_ERR_IO : CODEC_ERR_TRUNCATED);
        } else {
            // Reading a compressed strip a few rows at a time decodes it once; later calls copy
            // from the kept strip.
            if (st->ts_decodedStrip == (i64)s) {
                std::memcpy(out, st->ts_decoded + start, bytes);
            } else if (piece == StripRows(l, s)) {
                // The whole strip: decoded where it goes, and the strip
                // decoded last stays in the buffer.
                if (!DecodeStrip(io, st, s, out))
                    return 0;
            } else {
                // Cleared before decoding, because a failed attempt may leave the buffer half
                // overwritten while the old number still vouched for it.
                st->ts_decodedStrip = -1;
                if (!DecodeStrip(io, st, s, st->ts_decoded))
                    return 0;
                st->ts_decodedStrip = s;
                std::memcpy(out, st->ts_decoded + start, bytes);
            }
        }
        out += bytes;
        row += piece;
        left -= piece;
    }
    return rowCount;
}

// Overwrites count pixels of one row, starting at x0, using the reader's layout. Only stored 8-bit
// data qualifies: its size and place do not change, so the directory needs no update.
int TiffWriteInPlace(ImgIo *io, u32 kind, u32 plane, u32 row, u32 x0, u32 count, const u8 *pixels)
{
    TiffState *st = &ThreadTiff;
    if ((st->ts_readIo != io || st->ts_readKind != kind) && !TiffReadLayout(io, kind))
        return 0;
    const TiffLayout &l = st->ts_read;
    u32 rowSamples = l.tl_planar == 2 ? 1 : l.tl_samplesPerPixel;
    if (l.tl_compression != TIFF_COMPRESSION_NONE || l.tl_bitsPerSample != 8
        || row >= l.tl_length || x0 >= l.tl_width || count > l.tl_width - x0
        || plane >= (l.tl_planar == 2 ? l.tl_samplesPerPixel : 1))
        return Fail(CODEC_ERR_ARGUMENT);
    u32 s = row / l.tl_rowsPerStrip + plane * l.tl_stripsPerPlane;
    // For chunky RGB 100 pixels wide with 4 rows per strip, row 5 and x0 10 land at strip 1's
    // offset + 300 + 30.
    u64 at = (u64)l.tl_offsets[s] + (u64)(row % l.tl_rowsPerStrip) * l.tl_rowBytes + (u64)x0 * rowSamples;
    size_t bytes = (size_t)count * rowSamples;
    return ImgIoWriteAt(io, at, pixels, bytes) == (i64)bytes ? 1 : Fail(CODEC_ERR_IO);
}

// }==== reading
// {==== writing

static int WriteBegin(ImgIo *io, u32 kind)
{
    TiffState *st = &ThreadTiff;
    // Starting on another file or kind abandons an unfinished write, including its record of
    // strips.
    ReleaseWriter(st);
    TiffDir dir;
    if (!TiffLoadDirectory(io, kind, &dir, 0))
        return 0;
    TiffLayout &l = st->ts_write;
    int ok = LoadLayout(io, dir, &l, true);
    TiffDirFree(&dir);
    if (ok && l.tl_predictor != 1)
        ok = Fail(CODEC_ERR_UNSUPPORTED);   // no strip is differenced on writing
    if (ok && l.tl_stripCount > TIFF_MAX_WRITE_STRIPS)
        ok = Fail(CODEC_ERR_UNSUPPORTED);
    if (ok) {
        // Zeroed because a byte count of 0 marks a strip not yet written, which TiffWriteEnd looks
        // for.
        l.tl_offsets = (u32 *)MemCalloc(l.tl_stripCount, sizeof(u32));
        l.tl_byteCounts = (u32 *)MemCalloc(l.tl_stripCount, sizeof(u32));
        if (!l.tl_offsets || !l.tl_byteCounts)
            ok = Fail(CODEC_ERR_NOMEM);
    }
    if (ok && l.tl_compression != TIFF_COMPRESSION_NONE) {
        size_t strip = (size_t)l.tl_rowsPerStrip * l.tl_rowBytes;
        // Room for the worst case, as encoding can make data longer than it was.
        size_t size = l.tl_compression == TIFF_COMPRESSION_LZW
            ? LzwEncodeBound(strip) : PackBitsBound(l.tl_rowBytes, l.tl_rowsPerStrip);
        if (strip > TiffMaxStripBytes)
            ok = Fail(CODEC_ERR_NOMEM);
        else {
            st->ts_encoded = (u8 *)MemAlloc(size);
            st->ts_encodedSize = size;
            if (l.tl_compression == TIFF_COMPRESSION_LZW)
                st->ts_lzwEncoder = (LzwEncoder *)MemAlloc(sizeof(LzwEncoder));
            if (!st->ts_encoded || (l.tl_compression == TIFF_COMPRESSION_LZW && !st->ts_lzwEncoder))
                ok = Fail(CODEC_ERR_NOMEM);
        }
    }
    i64 size = ImgIoSize(io);
    if (ok && size < 0)
        ok = Fail(CODEC_ERR_IO);
    if (!ok) {
        ReleaseWriter(st);
        return 0;
    }
    st->ts_writeIo = io;
    st->ts_writeKind = kind;
    st->ts_writeStrip = 0;
    // Strips go after the present end of the file, on an even offset: a size of 1001 gives 1002,
    // and 1000 stays.
    st->ts_writePos = ((u64)size + 1) & ~(u64)1;
    return 1;
}

// Encodes one strip into ts_encoded and returns its length, or 0 on failure. It relies on the
// layout and buffers WriteBegin set up, and the next call overwrites the result.
size_t TiffStripEncode(const u8 *rows, size_t byteCount)
{
    TiffState *st = &ThreadTiff;
    const TiffLayout &l = st->ts_write;
    i64 n;
    switch (l.tl_compression) {
    case TIFF_COMPRESSION_LZW:
        n = LzwEncode(rows, byteCount, st->ts_encoded, st->ts_encodedSize, st->ts_lzwEncoder);
        break;
    case TIFF_COMPRESSION_PACKBITS:
        // PackBits works row by row, so the input must be whole rows, and their worst case must
        // fit the buffer.
        if (byteCount % l.tl_rowBytes || PackBitsBound(l.tl_rowBytes, (u32)(byteCount / l.tl_rowBytes)) > st->ts_encodedSize)
            return Fail(CODEC_ERR_ARGUMENT);
        n = (i64)PackBitsEncode(rows, st->ts_encoded, l.tl_rowBytes, (u32)(byteCount / l.tl_rowBytes));
        break;
    default:
        return Fail(CODEC_ERR_COMPRESSION);
    }
    return n > 0 ? (size_t)n : Fail(CODEC_ERR_ARGUMENT);
}

// Takes exactly one strip per call and returns its row count. The first call for a file sets up
// the writer from the directory.
u32 TiffWriteRows(ImgIo *io, u32 kind, u32 plane, u32 firstRow, u32 rowCount, const u8 *rows)
{
    TiffState *st = &ThreadTiff;
    // The write layout keeps all samples of a pixel in one row, so there is no other plane to
    // address.
    if (plane != 0)
        return Fail(CODEC_ERR_ARGUMENT);
    if ((st->ts_writeIo != io || st->ts_writeKind != kind) && !WriteBegin(io, kind))
        return 0;
    const TiffLayout &l = st->ts_write;
    // With 10 rows and 4 per strip the accepted pairs of first row and count are 0 and 4, 4 and 4,
    // 8 and 2.
    if (firstRow >= l.tl_length || firstRow % l.tl_rowsPerStrip
        || rowCount != StripRows(l, firstRow / l.tl_rowsPerStrip))
        return Fail(CODEC_ERR_ARGUMENT);
    u32 s = firstRow / l.tl_rowsPerStrip;
    size_t bytes = (size_t)rowCount * l.tl_rowBytes;
    const u8 *out = rows;
    if (l.tl_compression != TIFF_COMPRESSION_NONE) {
        bytes = TiffStripEncode(rows, bytes);
        if (!bytes) {
            ReleaseWriter(st);
            return 0;
        }
        out = st->ts_encoded;
    }
    // From here on a failure drops the writer, so the strip record is lost and a following
    // TiffWriteEnd fails instead of describing an incomplete image.
    if (st->ts_writePos + bytes > 0xFFFFFFFFu) {
        ReleaseWriter(st);
        return Fail(CODEC_ERR_UNSUPPORTED);     // past what 32-bit offsets reach
    }
    if (ImgIoWriteAt(io, st->ts_writePos, out, bytes) != (i64)bytes) {
        ReleaseWriter(st);
        return Fail(CODEC_ERR_IO);
    }
    // Recorded by strip number, so strips may arrive in any order. Writing one again appends a new
    // copy and points to that.
    st->ts_write.tl_offsets[s] = (u32)st->ts_writePos;
    st->ts_write.tl_byteCounts[s] = (u32)bytes;
    // Rounds up to even again: 301 bytes at 1000 put the next strip at 1302. The skipped byte is
    // not counted.
    st->ts_writePos = (st->ts_writePos + bytes + 1) & ~(u64)1;
    st->ts_writeStrip = s + 1;
    return rowCount;
}

// Writes values (one per strip) for tag: inline for one strip, else as an
// array appended at the end of the file.
static int PatchStripTag(ImgIo *io, TiffState *st, u32 tag, const u32 *values)
{
    const TiffLayout &l = st->ts_write;
    TiffEntry e;
    // The entry is only changed, not added, so the directory must already contain this tag.
    if (!TiffFindTag(io, st->ts_writeKind, tag, &e))
        return 0;
    u32 value = values[0];
    // Two 4-byte values no longer fit in the entry's value field, so the entry then holds the
    // array's offset.
    if (l.tl_stripCount >= 2) {
        size_t bytes = (size_t)l.tl_stripCount * 4;
        u8 *raw = (u8 *)MemAlloc(bytes);
        if (!raw)
            return Fail(CODEC_ERR_NOMEM);
        for (u32 i = 0; i < l.tl_stripCount; i++)
            PutLE32(raw + 4 * (size_t)i, values[i]);
        bool ok = st->ts_writePos + bytes <= 0xFFFFFFFFu
                  && ImgIoWriteAt(io, st->ts_writePos, raw, bytes) == (i64)bytes;
        MemFree(raw);
        if (!ok)
            return Fail(CODEC_ERR_IO);
        value = (u32)st->ts_writePos;
        // Moves on so that the second array lands behind the first.
        st->ts_writePos += bytes;
    }
    return TiffPatchEntry(io, &e, TIFF_LONG, l.tl_stripCount, value);
}

// Call once after the last strip. It succeeds only if every strip has been written, and a repeated
// call fails because the writer is gone.
int TiffWriteEnd(ImgIo *io)
{
    TiffState *st = &ThreadTiff;
    if (!io || st->ts_writeIo != io)
        return Fail(CODEC_ERR_ARGUMENT);
    const TiffLayout &l = st->ts_write;
    int ok = 1;
    for (u32 s = 0; ok && s < l.tl_stripCount; s++)
        if (l.tl_byteCounts[s] == 0)
            ok = Fail(CODEC_ERR_ARGUMENT);      // a strip was never written
    ok = ok && PatchStripTag(io, st, TIFFTAG_STRIPOFFSETS, l.tl_offsets)
            && PatchStripTag(io, st, TIFFTAG_STRIPBYTECOUNTS, l.tl_byteCounts);
    // Released on failure too, so the strips must then be written again from the start.
    ReleaseWriter(st);
    return ok;
}

// }==== writing

void TiffSwapSamples02(u8 *p, size_t count, u32 bpp)
{
    // Smaller pixels have no third sample to exchange. In larger ones the samples from the fourth
    // on stay put, so C, M, Y, K becomes Y, M, C, K.
    if (bpp < 3)
        return;
    for (size_t i = 0; i < count; i++, p += bpp) {
        u8 t = p[0];
        p[0] = p[2];
        p[2] = t;
    }
}

// Turns white-is-zero grey into black-is-zero and back: 0 becomes 255 and 200 becomes 55. It works
// on packed one-bit rows too, where unused bits at the row's end flip as well.
void TiffInvertBytes(u8 *bytes, size_t count)
{
    for (size_t i = 0; i < count; i++)
        bytes[i] = (u8)~bytes[i];
}
