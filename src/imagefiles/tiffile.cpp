// tiffile.cpp - the TIFF driver: TifState and the thirteen operations.
//
// The strip reader keeps one layout per thread, tied to an ImgIo; every
// read first makes sure the calling thread's reader holds this open of
// this file (the generation of the state), so that a thread never reads
// with the layout of another file that happened to get the same address.
#include "imagefiles/tiffile.h"
#include "imagefiles/codecstatus.h"
#include "imagefiles/fmtfile.h"
#include "imagefiles/fmtprocs.h"
#include "imagefiles/fmttable.h"
#include "imagefiles/rowlayout.h"
#include "imagefiles/tiffdir.h"
#include "imagefiles/tiffstrip.h"
#include "imagestore/newimage.h"
#include "imagestore/vimage.h"
#include "queue/queuetargets.h"
#include "shell/errors.h"
#include "shell/mem.h"
#include "shell/report.h"
#include <cstring>

// Opens a TIFF image for reading, patches uncompressed pixels in place, and writes new files strip
// by strip, all through one state held by the image record. Sequential reading fills a multi-row
// buffer with stored rows and converts them to the delivered pixel format; single-row, segment and
// hook reads convert one row in a scratch buffer, so they leave the sequential position alone.
// Writing goes from open to start, then one call per filled row, then close, which alone decides
// whether the file is complete. A writer keeps the earlier state aside and puts it back when it
// ends.
struct TifState {
    // Must stay the first member: StateOf, ReaderOf and DeliverRow cast a pointer to this header
    // straight to TifState.
    FmtStateHeader tf_h;
    // reader
    TiffLayout tf_layout;        // scalars only; the arrays stay the thread reader's
    u32 tf_fileBpp;              // bytes per pixel as stored (interleaved)
    u32 tf_fileLayout;           // ROW_LAYOUT_*
    u32 tf_fileRowBytes;         // one interleaved row
    // Bytes per pixel handed to the caller, 1 to 5. WriteSegmentOf expects the rows it is given in
    // this same format.
    u32 tf_delivered;
    u32 tf_palette, tf_invert;
    u32 tf_stride;               // room for one row at any stage of its conversion
    u8 tf_map4[256 * 4];         // ColorMap as B, G, R, 255
    u8 *tf_buffer;
    u32 tf_rowsPerBuffer, tf_rowsInBuffer, tf_nextInBuffer;
    // Next stored row to load into tf_buffer, so it runs ahead of the row the caller sees by the
    // rows still buffered.
    u32 tf_nextStored;
    u8 *tf_planes;               // planar files: one plane's rows of a refill
    u8 *tf_scratch;
    // Kept apart from tf_scratch because HookWriteRow passes this row to WriteSegmentOf, which
    // copies it into tf_scratch.
    u8 *tf_hookRow;
    u32 tf_readRowNext;
    // writer
    u32 tf_supplied, tf_wFileBpp, tf_wFileRow, tf_wBits, tf_wStride;
    // tf_wNextRow counts rows already handed to the strip writer and tf_wRows those waiting in
    // tf_wBuffer; their sum is the number of rows supplied so far.
    u32 tf_wRowsPerStrip, tf_wRows, tf_wNextRow, tf_wHeight, tf_wWidth;
    u8 *tf_wBuffer;
};

static int TifReopen(VirtualImage *vi);
static int HookReadRow(VirtualImage *vi, u8 *buffer, u32 x0, u32 x1, u32 y);
static int HookWriteRow(VirtualImage *vi, const u8 *buffer, u32 x0, u32 x1, u32 y);
static void HookClose(VirtualImage *vi);
static const VIFormatRowOps TifRowOps = { TifReopen, HookReadRow, HookWriteRow, HookClose };

static TifState *StateOf(VirtualImage *vi)
{
    FmtStateHeader *h = FmtStateOfFormat(vi, FMT_TYPE_TIFF);
    return h ? (TifState *)h : nullptr;
}

// The reader serving the image's rows (also while the record is saved).
static TifState *ReaderOf(VirtualImage *vi)
{
    FmtStateHeader *h = FmtReaderOf(vi);
    return h && h->fs_format == FMT_TYPE_TIFF ? (TifState *)h : nullptr;
}

static FmtStateHeader *HeaderOf(TifState *s)
{
    return s ? &s->tf_h : nullptr;
}

// {==== reading

static thread_local u32 ThreadReaderGeneration;

// The calling thread's strip reader on this state's file.
static int UseReader(TifState *s)
{
    ImgIo *io = &s->tf_h.fs_io;
    // Both tests are needed: the generation tells this open from an earlier one at the same ImgIo
    // address, and the layout call tells whether the thread's reader still holds anything for it.
    if (ThreadReaderGeneration == s->tf_h.fs_generation && TiffReaderLayout(io))
        return CODEC_OK;
    if (!TiffReadLayout(io, TIFF_KIND_FULL))
        return TiffLastStatus();
    // Recorded only after the layout has loaded, so a failed load never marks the reader as
    // belonging to this open.
    ThreadReaderGeneration = s->tf_h.fs_generation;
    return CODEC_OK;
}

// Releases what reading allocated but keeps the state itself, so TifOpenRead can reuse it. The
// pointers are cleared because OpenFail or a second close may come through here again, and
// EnsureBuffers and ScratchRow allocate only when they find null.
static void FreeReadBuffers(TifState *s)
{
    TiffCloseReader(&s->tf_h.fs_io);
    MemFree(s->tf_buffer);
    MemFree(s->tf_planes);
    MemFree(s->tf_scratch);
    MemFree(s->tf_hookRow);
    s->tf_buffer = s->tf_planes = s->tf_scratch = s->tf_hookRow = nullptr;
    s->tf_rowsPerBuffer = s->tf_rowsInBuffer = s->tf_nextInBuffer = 0;
}

static int RowError(VirtualImage *vi, int st)
{
    return CodecReportRows(CODEC_FORMAT_TIFF, st, vi->vi_path);
}

// Reads n stored rows from first into out, one row each stride bytes,
// samples interleaved.
static int ReadStoredRows(TifState *s, u32 first, u32 n, u8 *out, u8 *planes)
{
    int st = UseReader(s);
    if (st != CODEC_OK)
        return st;
    ImgIo *io = &s->tf_h.fs_io;
    const TiffLayout &l = s->tf_layout;
    if (l.tl_planar != 2) {
        if (TiffReadRows(io, TIFF_KIND_FULL, 0, first, n, out, (size_t)n * l.tl_rowBytes) != n)
            return TiffLastStatus();
        // The rows arrive packed and are spread to the stride in place, last row first. With
        // 300-byte rows and a stride of 508, row 1 moves to 508-807; going forward, that would
        // overwrite row 2, still waiting at 600.
        for (u32 i = n; i-- > 0;)
            std::memmove(out + (size_t)i * s->tf_stride, out + (size_t)i * l.tl_rowBytes, l.tl_rowBytes);
        return CODEC_OK;
    }
    u32 spp = l.tl_samplesPerPixel, w = l.tl_width;
    for (u32 k = 0; k < spp; k++) {
        // Each plane is read whole for the n rows, one byte per sample, so planes must hold n *
        // width bytes.
        if (TiffReadRows(io, TIFF_KIND_FULL, k, first, n, planes, (size_t)n * w) != n)
            return TiffLastStatus();
        for (u32 i = 0; i < n; i++) {
            // Sample k of pixel x goes to byte x * spp + k: with three samples, plane 1 puts pixel
            // 2 at byte 7.
            u8 *dst = out + (size_t)i * s->tf_stride + k;
            const u8 *src = planes + (size_t)i * w;
            for (u32 x = 0; x < w; x++)
                dst[(size_t)x * spp] = src[x];
        }
    }
    return CODEC_OK;
}

// Works in place, so the row needs tf_stride bytes, not just its stored size. Palette rows become
// 4-byte pixels first and then the delivered format. Other rows are inverted and have samples 0
// and 2 exchanged while still in the stored layout, since both steps count in stored bytes;
// WriteSegmentOf undoes the steps in the opposite order.
static void ConvertStoredRow(TifState *s, u8 *row)
{
    i32 w = (i32)s->tf_layout.tl_width;
    if (s->tf_palette) {
        ExpandIndexedRow(row, s->tf_map4, w, 4);
        ConvertRowDepth(row, w, ROW_LAYOUT_32BIT, (int)s->tf_delivered);
        return;
    }
    if (s->tf_invert)
        TiffInvertBytes(row, s->tf_fileRowBytes);
    TiffSwapSamples02(row, (size_t)w, s->tf_fileBpp);
    ConvertRowDepth(row, w, (int)s->tf_fileLayout, (int)s->tf_delivered);
}

// Frees s and detaches it from the record, so callers must return at once. The code argument is
// evaluated before the call, so a status read from TiffLastStatus there is taken before the reader
// and file are closed.
static int OpenFail(VirtualImage *vi, TifState *s, int code)
{
    FreeReadBuffers(s);
    if (s->tf_h.fs_file != PV_INVALID_FILE)
        FileClose(s->tf_h.fs_file);
    MemFree(s);
    vi->vi_formatState = nullptr;
    vi->vi_rowOps = nullptr;
    vi->vi_file = PV_INVALID_FILE;
    return code;
}

// The ColorMap of an 8-bit palette file as 4-byte pixels.
static int ReadColorMap(TifState *s)
{
    ImgIo *io = &s->tf_h.fs_io;
    TiffEntry e;
    if (!TiffFindTag(io, TIFF_KIND_FULL, TIFFTAG_COLORMAP, &e))
        return CODEC_ERR_MISSING;
    static thread_local u32 values[768];
    // Fewer than 768 entries, three runs of 256, is damage; extra entries are ignored.
    if (e.te_count < 768 || TiffEntryInts(io, &e, values, 768) != 768)
        return CODEC_ERR_DAMAGED;
    for (u32 i = 0; i < 256; i++) {
        // The map stores all reds, then all greens, then all blues as 16-bit values, and the high
        // byte is kept. For index 5, blue comes from values[517], green from values[261] and red
        // from values[5]; 0x80FF becomes 0x80.
        s->tf_map4[i * 4 + 0] = (u8)(values[512 + i] >> 8);
        s->tf_map4[i * 4 + 1] = (u8)(values[256 + i] >> 8);
        s->tf_map4[i * 4 + 2] = (u8)(values[i] >> 8);
        s->tf_map4[i * 4 + 3] = 255;
    }
    return CODEC_OK;
}

// Leaves the record ready for TifStartRead or for row access. A state left from an earlier TIFF
// open is emptied and reused. From the file open onward, every failure goes through OpenFail,
// which closes the file and frees the state.
int TifOpenRead(const char *path, VirtualImage *vi, u32 wanted, u32 openFlags)
{
    if (!FmtTakeState(vi, FMT_TYPE_TIFF))
        return PV_ERR_BADTYPE;
    TifState *s = StateOf(vi);
    if (s) {
        FreeReadBuffers(s);
        FmtCloseFile(vi);
    } else {
        s = (TifState *)FmtNewState(sizeof(TifState), FMT_TYPE_TIFF);
        if (!s)
            return PV_ERR_NOMEM;
    }
    s->tf_readRowNext = 0;
    int e = FmtOpenReaderFile(vi, &s->tf_h, path, openFlags);
    if (e)
        return OpenFail(vi, s, e);
    ImgIo *io = &s->tf_h.fs_io;

    TiffHeader hdr;
    if (!TiffCheckHeader(io, &hdr)) {
        // A read failure is kept distinct from a file that simply is not TIFF.
        int st = TiffLastStatus() == CODEC_ERR_IO ? CODEC_ERR_IO : CODEC_ERR_NOTFORMAT;
        return OpenFail(vi, s, CodecReport(CODEC_FORMAT_TIFF, st, path, 0));
    }
    i64 strips = TiffStripCount(io, TIFF_KIND_FULL);
    if (strips <= 0) {
        int st = TiffLastStatus();
        // No strips at all, or no StripOffsets tag, counts as a kind of file not handled rather
        // than as damage, so no codec error is reported for it.
        return OpenFail(vi, s, strips == 0 || st == CODEC_ERR_MISSING || st == CODEC_OK
                                   ? PV_ERR_BADTYPE : CodecReport(CODEC_FORMAT_TIFF, st, path, 0));
    }
    if (!TiffReadLayout(io, TIFF_KIND_FULL)) {
        u32 compression = TiffThreadState()->ts_read.tl_compression;
        return OpenFail(vi, s, CodecReport(CODEC_FORMAT_TIFF, TiffLastStatus(), path, compression));
    }
    ThreadReaderGeneration = s->tf_h.fs_generation;
    s->tf_layout = *TiffReaderLayout(io);
    // The arrays belong to the thread's reader and may go when it closes or loads another file, so
    // the copy must not keep pointers to them.
    s->tf_layout.tl_offsets = s->tf_layout.tl_byteCounts = nullptr;
    const TiffLayout &l = s->tf_layout;

    ImageFileInfo info;
    std::memset(&info, 0, sizeof info);
    int st = TiffProbe(io, &info);
    if (st != CODEC_OK)
        return OpenFail(vi, s, CodecReport(CODEC_FORMAT_TIFF, st, path, 0));
    vi->vi_width = l.tl_width;
    vi->vi_height = l.tl_length;
    vi->vi_offsetX = vi->vi_offsetY = 0;
    u32 xres = info.fi_resolutionX, yres = info.fi_resolutionY;
    vi->vi_xResolution = xres ? xres : (u32)DefaultResolution[0];
    vi->vi_yResolution = yres ? yres : (u32)DefaultResolution[1];
    u32 aspect = 100;
    if (!Tif1To1 && vi->vi_yResolution) {
        // Horizontal over vertical resolution in percent: 300 by 150 gives 200, stored as 200/100.
        // The limits 1 and 0xFFFF keep it nonzero and within the 16-bit numerator.
        u64 a = (u64)vi->vi_xResolution * 100 / vi->vi_yResolution;
        aspect = a < 1 ? 1 : a > 0xFFFF ? 0xFFFF : (u32)a;
    }
    vi->vi_pixelAspect.num = (u16)aspect;
    vi->vi_pixelAspect.den = 100;
    u32 bits = l.tl_samplesPerPixel * l.tl_bitsPerSample;
    vi->vi_bitsPerPixel = bits;
    vi->vi_typeFlags |= info.fi_typeFlags;
    s->tf_h.fs_fileFlags = info.fi_typeFlags;
    vi->vi_formatType = FMT_TYPE_TIFF;

    // Rounded up to whole bytes, so a 1-bit file also gets 1 here; tf_fileLayout is what tells
    // packed bits from 8-bit samples.
    s->tf_fileBpp = (bits + 7) / 8;
    s->tf_fileLayout = bits < 8 ? (u32)ROW_LAYOUT_BITS : s->tf_fileBpp;
    // Computed in 64 bits because bits times width can exceed 32. Ten 1-bit pixels take (10 + 7) /
    // 8 = 2 bytes.
    s->tf_fileRowBytes = (u32)(((u64)bits * l.tl_width + 7) / 8);
    s->tf_palette = l.tl_photometric == 3;
    // Photometric 0 stores white as zero, so its samples are inverted to make larger values
    // lighter.
    s->tf_invert = l.tl_photometric == 0 && bits <= 8;
    u32 natural = s->tf_palette ? 4 : s->tf_fileBpp;
    s->tf_delivered = wanted ? wanted : natural;
    // Photometric 5 (CMYK) is delivered as 5 bytes per pixel whatever the caller wanted.
    if (l.tl_photometric == 5)
        s->tf_delivered = 5;
    // Palette pixels reach the conversion already expanded to 4 bytes, so that layout is checked
    // rather than the stored one.
    int source = s->tf_palette ? ROW_LAYOUT_32BIT : (int)s->tf_fileLayout;
    if (s->tf_delivered > 5 || !FmtPairConverts(source, (int)s->tf_delivered))
        return OpenFail(vi, s, PV_ERR_BADTYPE);
    if (s->tf_palette && (st = ReadColorMap(s)) != CODEC_OK)
        return OpenFail(vi, s, CodecReport(CODEC_FORMAT_TIFF, st == CODEC_ERR_MISSING ? CODEC_ERR_DAMAGED : st, path, 0));
    vi->vi_bytesPerPixel = s->tf_delivered;
    // Five bytes is the widest pixel at any stage, so every conversion can run in place within one
    // stride.
    s->tf_stride = l.tl_width * 5 + 8;

    if (openFlags & FMT_OPEN_BUFFERS) {
        size_t size = (u32)FMT_IO_BUFFER > s->tf_stride ? (u32)FMT_IO_BUFFER : s->tf_stride;
        // Halves the request after each failed allocation and gives up once it could not hold one
        // row, so a successful buffer holds at least one.
        while (!s->tf_buffer && size >= s->tf_stride) {
            s->tf_buffer = (u8 *)MemAlloc(size);
            if (!s->tf_buffer)
                size /= 2;
        }
        if (!s->tf_buffer)
            return OpenFail(vi, s, PV_ERR_NOMEM);
        s->tf_rowsPerBuffer = (u32)(size / s->tf_stride);
    }
    s->tf_nextStored = 0;
    vi->vi_rowOps = &TifRowOps;
    return PV_OK;
}

static int TifReopen(VirtualImage *vi)
{
    return FmtReopenFile(vi);
}

static int TifCloseRead(VirtualImage *vi)
{
    TifState *s = ReaderOf(vi);
    // A state that is writing is left alone here: its buffers and file are released by
    // TifCloseWrite or WriteFail.
    if (s && !s->tf_h.fs_writing)
        FreeReadBuffers(s);
    FmtCloseFile(vi);
    return PV_OK;
}

// Makes whatever TifOpenRead did not allocate. The plane buffer comes second because its size
// depends on tf_rowsPerBuffer.
static int EnsureBuffers(TifState *s)
{
    if (!s->tf_buffer) {
        size_t size = (u32)FMT_IO_BUFFER > s->tf_stride ? (u32)FMT_IO_BUFFER : s->tf_stride;
        s->tf_buffer = (u8 *)MemAlloc(size);
        if (!s->tf_buffer)
            return PV_ERR_NOMEM;
        s->tf_rowsPerBuffer = (u32)(size / s->tf_stride);
    }
    if (s->tf_layout.tl_planar == 2 && !s->tf_planes) {
        s->tf_planes = (u8 *)MemAlloc((size_t)s->tf_rowsPerBuffer * s->tf_layout.tl_width);
        if (!s->tf_planes)
            return PV_ERR_NOMEM;
    }
    return PV_OK;
}

static int Refill(VirtualImage *vi, TifState *s, u32 rows)
{
    u32 left = s->tf_layout.tl_length - s->tf_nextStored;
    if (!left)
        return PV_ERR_EOF;
    // The last refill is cut to the rows left: 1000 rows with 300 per buffer load as 300, 300, 300
    // and 100, and the next call returns PV_ERR_EOF.
    u32 n = rows < left ? rows : left;
    int st = ReadStoredRows(s, s->tf_nextStored, n, s->tf_buffer, s->tf_planes);
    if (st != CODEC_OK)
        return RowError(vi, st);
    for (u32 i = 0; i < n; i++)
        ConvertStoredRow(s, s->tf_buffer + (size_t)i * s->tf_stride);
    // The position moves only after a successful read, so a failed refill leaves it at the same
    // row.
    s->tf_nextStored += n;
    s->tf_rowsInBuffer = n;
    s->tf_nextInBuffer = 0;
    return PV_OK;
}

// Goes back to the first stored row and loads the first buffer at once, so read errors in it show
// up here rather than at the first TifReadNextRow.
static int TifStartRead(VirtualImage *vi)
{
    TifState *s = StateOf(vi);
    if (!s || s->tf_h.fs_writing)
        return PV_ERR_NOFILEINFO;
    int e = EnsureBuffers(s);
    if (e)
        return e;
    s->tf_nextStored = 0;
    return Refill(vi, s, s->tf_rowsPerBuffer);
}

// Gives a pointer into tf_buffer, valid until the next refill; rows come in stored order. A null
// row skips one: a buffered row is just passed over, and with the buffer used up only
// tf_nextStored moves.
static int TifReadNextRow(VirtualImage *vi, u8 **row)
{
    TifState *s = StateOf(vi);
    if (!s || !s->tf_buffer)
        return PV_ERR_NOFILEINFO;
    if (s->tf_nextInBuffer >= s->tf_rowsInBuffer) {
        if (!row && s->tf_nextStored < s->tf_layout.tl_length) {
            s->tf_nextStored++;      // skipped without reading
            return PV_OK;
        }
        int e = Refill(vi, s, s->tf_rowsPerBuffer);
        if (e)
            return e;
    }
    u32 i = s->tf_nextInBuffer++;
    if (row)
        *row = s->tf_buffer + (size_t)i * s->tf_stride;
    return PV_OK;
}


// The stored row of image row y, by the order the file gave at its open
// (a save of the record may change the record's flags meanwhile).

static u8 *ScratchRow(TifState *s, u8 **slot)
{
    // The extra width bytes hold one plane's row behind the pixels. For width 100 that is 508 +
    // 100 = 608 bytes, while a planar write needs at most 500 + 100.
    if (!*slot)
        *slot = (u8 *)MemAlloc((size_t)s->tf_stride + s->tf_layout.tl_width);
    return *slot;
}

// Row source for FmtReadSpan and FmtReadRowAt. The row lies in tf_scratch and is overwritten by
// the next delivery or segment write.
static int DeliverRow(VirtualImage *vi, FmtStateHeader *h, u32 stored, u8 **out)
{
    TifState *s = (TifState *)h;
    u8 *row = ScratchRow(s, &s->tf_scratch);
    if (!row)
        return PV_ERR_NOMEM;
    // Planar files: one plane's row after the interleaved one.
    u8 *planes = s->tf_layout.tl_planar == 2 ? row + s->tf_stride : nullptr;
    int st = ReadStoredRows(s, stored, 1, row, planes);
    if (st != CODEC_OK)
        return RowError(vi, st);
    ConvertStoredRow(s, row);
    *out = row;
    return PV_OK;
}

static int TifReadSegment(VirtualImage *vi, u8 *buffer, u32 x0, u32 x1, u32 y)
{
    TifState *s = StateOf(vi);
    return FmtReadSpan(vi, HeaderOf(s), DeliverRow, s ? s->tf_delivered : 0, false, buffer, x0, x1, y);
}

static int TifRewind(VirtualImage *vi)
{
    TifState *s = StateOf(vi);
    if (s)
        s->tf_readRowNext = 0;
    return PV_OK;
}

// Keeps its own position in tf_readRowNext, so it can be mixed with TifReadNextRow without either
// moving the other.
static int TifReadRow(VirtualImage *vi, u8 **row)
{
    TifState *s = StateOf(vi);
    return FmtReadRowAt(vi, HeaderOf(s), DeliverRow, s ? &s->tf_readRowNext : nullptr, row);
}

static int WriteSegmentOf(VirtualImage *vi, TifState *s, const u8 *row, u32 x0, u32 x1, u32 y);

static int TifWriteSegment(VirtualImage *vi, u8 *row, u32 x0, u32 x1, u32 y)
{
    return WriteSegmentOf(vi, StateOf(vi), row, x0, x1, y);
}

// Overwrites pixels x0 to x1, both included, in the existing strips. Compressed data is refused
// because its length would change, palette files because no colour is mapped back to an index, and
// packed bits because a span may start inside a byte.
static int WriteSegmentOf(VirtualImage *vi, TifState *s, const u8 *row, u32 x0, u32 x1, u32 y)
{
    if (!s || s->tf_h.fs_writing)
        return PV_ERR_NOFILEINFO;
    if (!row)
        return PV_OK;            // rows are written at once: nothing is cached
    const TiffLayout &l = s->tf_layout;
    if (l.tl_compression != TIFF_COMPRESSION_NONE || s->tf_palette || s->tf_fileLayout == ROW_LAYOUT_BITS
        || !FmtSpanOk(vi, x0, x1, y) || !FmtPairConverts((int)s->tf_delivered, (int)s->tf_fileLayout))
        return PV_ERR_BADTYPE;
    u8 *tmp = ScratchRow(s, &s->tf_scratch);
    if (!tmp)
        return PV_ERR_NOMEM;
    int st = UseReader(s);
    if (st != CODEC_OK)
        return RowError(vi, st);
    // x1 is inclusive: columns 10 to 19 are 10 pixels.
    u32 count = x1 - x0 + 1;
    std::memcpy(tmp, row, (size_t)count * s->tf_delivered);
    ConvertRowDepth(tmp, (i32)count, (int)s->tf_delivered, (int)s->tf_fileLayout);
    TiffSwapSamples02(tmp, count, s->tf_fileBpp);
    if (s->tf_invert)
        TiffInvertBytes(tmp, (size_t)count * s->tf_fileBpp);
    ImgIo *io = &s->tf_h.fs_io;
    u32 stored = FmtStoredRowOf(&s->tf_h, vi, y);
    if (l.tl_planar != 2)
        return TiffWriteInPlace(io, TIFF_KIND_FULL, 0, stored, x0, count, tmp) ? PV_OK : SaveLastError(PV_ERR_SYSTEM);
    // Samples are gathered one plane at a time behind the converted pixels and written to the
    // matching plane; a failure midway leaves the earlier planes already changed.
    u8 *plane = tmp + (size_t)count * s->tf_fileBpp;
    for (u32 k = 0; k < l.tl_samplesPerPixel; k++) {
        for (u32 x = 0; x < count; x++)
            plane[x] = tmp[(size_t)x * s->tf_fileBpp + k];
        if (!TiffWriteInPlace(io, TIFF_KIND_FULL, k, stored, x0, count, plane))
            return SaveLastError(PV_ERR_SYSTEM);
    }
    return PV_OK;
}

// }==== reading
// {==== the image memory's row hooks: image columns in the store's layout


static int HookReadRow(VirtualImage *vi, u8 *buffer, u32 x0, u32 x1, u32 y)
{
    TifState *s = ReaderOf(vi);
    return FmtReadSpan(vi, HeaderOf(s), DeliverRow, s ? s->tf_delivered : 0, true, buffer, x0, x1, y);
}

static int HookWriteRow(VirtualImage *vi, const u8 *buffer, u32 x0, u32 x1, u32 y)
{
    TifState *s = ReaderOf(vi);
    if (!s || s->tf_h.fs_writing)
        return PV_ERR_NOFILEINFO;
    if (!FmtSpanOk(vi, x0, x1, y))
        return PV_ERR_BADTYPE;
    u8 *tmp = ScratchRow(s, &s->tf_hookRow);
    if (!tmp)
        return PV_ERR_NOMEM;
    // May change x0 and x1 as well as the pixels, so the write below must use the adjusted span.
    FmtSpanForFile(vi, &s->tf_h, buffer, tmp, s->tf_delivered, &x0, &x1);
    return WriteSegmentOf(vi, s, tmp, x0, x1, y);
}

static void HookClose(VirtualImage *vi)
{
    TifCloseRead(vi);
}

// }==== the image memory's row hooks
// {==== writing

static void EndWriter(VirtualImage *vi, TifState *s)
{
    MemFree(s->tf_wBuffer);
    // Puts back the state the record had before the save, which may be the reader that supplied
    // the rows.
    vi->vi_formatState = s->tf_h.fs_prevState;
    MemFree(s);
}

static int WriteFail(VirtualImage *vi, TifState *s, int code)
{
    // The strip writer is ended before the file is finished, because it works through the same
    // ImgIo, and both come before EndWriter frees the state holding them.
    TiffWriteEnd(&s->tf_h.fs_io);      // frees the thread's writer, if it began
    FmtFinishWrite(&s->tf_h, false);
    EndWriter(vi, s);
    return code;
}

// Checks the format first, while nothing needs undoing, then sets the new state on the record,
// creates the file, writes every tag except those of the strips, and allocates one strip of rows.
// After the state is set, each failure goes through WriteFail.
int TifOpenWrite(const char *path, VirtualImage *vi, u32 supplied)
{
    u32 bits = vi->vi_bitsPerPixel;
    bool cmyk = (vi->vi_typeFlags & IMGF_CMYK) != 0;
    u32 spp = 1, bps = bits, photometric = 1;
    if (bits > 8) {
        spp = (bits + 7) / 8;
        if (spp == 2)
            spp = 3;                 // 16-bit images are written as 24 bits
        bps = 8;
        // CMYK needs at least four samples; a 24-bit image is written as RGB even when flagged
        // CMYK.
        photometric = cmyk && spp >= 4 ? 5 : 2;
    } else if (bits != 1) {
        bps = 8;                     // only 1- and 8-bit grey are written
    }
    if (bits == 0 || spp > 5 || (spp == 5 && photometric != 5) || supplied < 1 || supplied > 5
        || vi->vi_width == 0 || vi->vi_height == 0)
        return PV_ERR_BADTYPE;
    u32 fileBits = spp * bps, fileBpp = (fileBits + 7) / 8;
    int fileLayout = fileBits < 8 ? ROW_LAYOUT_BITS : (int)fileBpp;
    if (fileLayout != ROW_LAYOUT_BITS && !FmtPairConverts((int)supplied, fileLayout))
        return PV_ERR_BADTYPE;
    // One-bit output passes through grey, which FlushStrip then packs, so the supplied format must
    // convert to grey.
    if (fileLayout == ROW_LAYOUT_BITS && !FmtPairConverts((int)supplied, ROW_LAYOUT_GREY))
        return PV_ERR_BADTYPE;

    TifState *s = (TifState *)FmtNewState(sizeof(TifState), FMT_TYPE_TIFF);
    if (!s)
        return PV_ERR_NOMEM;
    s->tf_h.fs_prevState = vi->vi_formatState;
    vi->vi_formatType = FMT_TYPE_TIFF;
    vi->vi_formatState = s;
    vi->vi_typeFlags = (vi->vi_typeFlags | IMGF_TOP_DOWN) & ~(u32)IMGF_RIGHT_TO_LEFT;
    int e = FmtCreateBeside(&s->tf_h, path, FSHARE_READ | FSHARE_WRITE);
    if (e)
        return WriteFail(vi, s, e);

    u32 w = vi->vi_width, h = vi->vi_height;
    s->tf_supplied = supplied;
    s->tf_wFileBpp = fileBpp;
    s->tf_wBits = fileBits;
    s->tf_wWidth = w;
    s->tf_wHeight = h;
    s->tf_wFileRow = (u32)(((u64)w * fileBits + 7) / 8);
    u32 suppliedRow = w * supplied;
    // The wider of the supplied and the stored row sets how many rows make a strip; the limits
    // below keep that between 1 and the image height.
    u32 R = s->tf_wFileRow > suppliedRow ? s->tf_wFileRow : suppliedRow;
    s->tf_wStride = w * 5 + 8;
    bool compressed = (vi->vi_typeFlags & IMGF_COMPRESSED) != 0;
    u32 rps = FMT_IO_BUFFER / R;
    if (rps < 1) rps = 1;
    if (rps > h) rps = h;
    if (compressed) {
        // Each row becomes its own strip when compressed, so a row is flushed as soon as it is
        // supplied.
        rps = 1;
        vi->vi_typeFlags |= IMGF_SEQUENTIAL;
    }
    s->tf_wRowsPerStrip = rps;
    u32 comp = !compressed ? TIFF_COMPRESSION_NONE : fileBits <= 8 ? TIFF_COMPRESSION_PACKBITS : TIFF_COMPRESSION_LZW;

    ImgIo *io = &s->tf_h.fs_io;
    u32 xres = vi->vi_xResolution ? vi->vi_xResolution : (u32)DefaultResolution[0];
    u32 yres = vi->vi_yResolution ? vi->vi_yResolution : (u32)DefaultResolution[1];
    // Rationals with denominator 1; unit 2 below means the resolutions are per inch.
    u32 xr[2] = { xres, 1 }, yr[2] = { yres, 1 };
    u16 unit = 2, bitsArr[5] = { (u16)bps, (u16)bps, (u16)bps, (u16)bps, (u16)bps };
    u16 spp16 = (u16)spp, ph16 = (u16)photometric, planar = 1, extra = 2, comp16 = (u16)comp;
    // The sample beyond RGB or CMYK is declared as extra, and value 2 marks it as unassociated
    // alpha.
    bool alpha = (photometric == 2 && spp == 4) || (photometric == 5 && spp == 5);
    bool ok = TiffSetTag(io, 0, TIFFTAG_IMAGEWIDTH, &w, 4)
        && TiffSetTag(io, 0, TIFFTAG_IMAGELENGTH, &h, 4)
        && TiffSetTag(io, 0, TIFFTAG_XRESOLUTION, xr, 8)
        && TiffSetTag(io, 0, TIFFTAG_YRESOLUTION, yr, 8)
        && TiffSetTag(io, 0, TIFFTAG_RESOLUTIONUNIT, &unit, 2)
        && TiffSetTag(io, 0, TIFFTAG_BITSPERSAMPLE, bitsArr, 2 * spp)
        && TiffSetTag(io, 0, TIFFTAG_SAMPLESPERPIXEL, &spp16, 2)
        && TiffSetTag(io, 0, TIFFTAG_PHOTOMETRIC, &ph16, 2)
        && (spp == 1 || TiffSetTag(io, 0, TIFFTAG_PLANARCONFIG, &planar, 2))
        && (!alpha || TiffSetTag(io, 0, TIFFTAG_EXTRASAMPLES, &extra, 2))
        && TiffSetTag(io, 0, TIFFTAG_ROWSPERSTRIP, &rps, 4)
        && TiffSetTag(io, 0, TIFFTAG_COMPRESSION, &comp16, 2);
    if (!ok)
        return WriteFail(vi, s, TiffLastStatus() == CODEC_ERR_IO ? SaveLastError(PV_ERR_SYSTEM) : PV_ERR_SYSTEM);
    s->tf_wBuffer = (u8 *)MemCalloc(rps, s->tf_wStride);
    if (!s->tf_wBuffer)
        return WriteFail(vi, s, PV_ERR_NOMEM);
    if (!compressed) {
        // Rounded up for a short last strip: 1000 rows at 300 per strip make 4. Each strip adds 8
        // bytes, for a 4-byte offset and a 4-byte count. Compressed sizes are not known in
        // advance, so no space is reserved for them.
        u32 strips = (h + rps - 1) / rps;
        i64 end = FileSeek(s->tf_h.fs_file, 0, FSEEK_END);
        if (end < 0)
            return WriteFail(vi, s, SaveLastError(PV_ERR_SYSTEM));
        e = EnsureDiskSpace(path, s->tf_h.fs_file, (u64)h * s->tf_wFileRow + 8ull * strips);
        if (e)
            return WriteFail(vi, s, e);
    }
    return PV_OK;
}

// Hands out the place for the first row; the caller fills it before calling TifWriteNextRow.
static int TifStartWrite(VirtualImage *vi, u8 **buffer)
{
    TifState *s = StateOf(vi);
    if (!s || !s->tf_h.fs_writing)
        return PV_ERR_NOFILEINFO;
    s->tf_wRows = s->tf_wNextRow = 0;
    *buffer = s->tf_wBuffer;
    return PV_OK;
}

// Grey to 1-bit: set for 128 and above (white).
static void PackGreyRow(u8 *row, u32 width)
{
    for (u32 x = 0; x < width; x++) {
        // Packing in place works because byte x / 8 is never ahead of the grey value being read.
        // Greys 200, 50, 130 give 0x80 and 0x20, so 0xA0; the first pixel of each byte assigns,
        // which clears the old grey value.
        u8 bit = (u8)(row[x] >= 128 ? 0x80 >> (x % 8) : 0);
        if (x % 8 == 0)
            row[x / 8] = bit;
        else
            row[x / 8] |= bit;
    }
}

static int FlushStrip(TifState *s)
{
    u32 n = s->tf_wRows;
    if (!n)
        return PV_OK;
    u32 w = s->tf_wWidth;
    for (u32 i = 0; i < n; i++) {
        u8 *row = s->tf_wBuffer + (size_t)i * s->tf_wStride;
        if (s->tf_wBits < 8) {
            ConvertRowDepth(row, (i32)w, (int)s->tf_supplied, ROW_LAYOUT_GREY);
            PackGreyRow(row, w);
        } else {
            ConvertRowDepth(row, (i32)w, (int)s->tf_supplied, (int)s->tf_wFileBpp);
            TiffSwapSamples02(row, w, s->tf_wFileBpp);
        }
        // Closes the gaps between rows, first row first. A stored row is never longer than the
        // stride, so row i lands at or before its own place and covers only rows already
        // converted.
        std::memmove(s->tf_wBuffer + (size_t)i * s->tf_wFileRow, row, s->tf_wFileRow);
    }
    s->tf_wRows = 0;
    u32 first = s->tf_wNextRow;
    s->tf_wNextRow += n;
    if (TiffWriteRows(&s->tf_h.fs_io, TIFF_KIND_FULL, 0, first, n, s->tf_wBuffer) != n)
        return TiffLastStatus() == CODEC_ERR_NOMEM ? PV_ERR_NOMEM : SaveLastError(PV_ERR_SYSTEM);
    return PV_OK;
}

// Counts the row just filled and returns the place for the next. With height 10 and 4 rows per
// strip, strips go out after rows 4, 8 and 10. A flush empties the buffer, so the returned pointer
// then goes back to its start.
static int TifWriteNextRow(VirtualImage *vi, u8 **buffer)
{
    TifState *s = StateOf(vi);
    if (!s || !s->tf_h.fs_writing || !s->tf_wBuffer)
        return PV_ERR_NOFILEINFO;
    if (s->tf_wNextRow + s->tf_wRows >= s->tf_wHeight)
        return PV_ERR_BADTYPE;       // more rows than the height
    s->tf_wRows++;
    int e = PV_OK;
    if (s->tf_wRows == s->tf_wRowsPerStrip || s->tf_wNextRow + s->tf_wRows == s->tf_wHeight)
        e = FlushStrip(s);
    *buffer = s->tf_wBuffer + (size_t)s->tf_wRows * s->tf_wStride;
    return e;
}

static int TifCloseWrite(VirtualImage *vi)
{
    TifState *s = StateOf(vi);
    if (!s || !s->tf_h.fs_writing)
        return PV_ERR_NOFILEINFO;
    // The last strip went out with the last row: rows still buffered
    // belong to a save that ended early.
    int e = PV_OK;
    bool complete = s->tf_wRows == 0 && s->tf_wNextRow == s->tf_wHeight;
    // TiffWriteEnd runs once on either path: here its result decides success, while for an
    // unfinished image it only releases the writer.
    if (complete && !TiffWriteEnd(&s->tf_h.fs_io)) {
        e = SaveLastError(PV_ERR_SYSTEM);
        complete = false;
    } else if (!complete) {
        TiffWriteEnd(&s->tf_h.fs_io);
    }
    // Both results are held in locals because EndWriter frees the state.
    int f = FmtFinishWrite(&s->tf_h, complete);
    EndWriter(vi, s);
    if (e)
        return e;
    return complete ? f : PV_ERR_REPORTED;
}

// }==== writing
// {==== probe and driver

// The probe of a file that first has to be a TIFF file.
static int CheckedProbe(ImgIo *io, ImageFileInfo *info)
{
    TiffHeader hdr;
    return TiffCheckHeader(io, &hdr) ? TiffProbe(io, info) : CODEC_ERR_NOTFORMAT;
}

int TifGetFileInfo(const char *path, ImageFileInfo *info)
{
    // Returns -1 or 0 here, not a PV_ code. Missing resolutions are replaced by the defaults, as
    // TifOpenRead does.
    if (!FmtProbeFile(path, CheckedProbe, info))
        return -1;
    if (!info->fi_resolutionX)
        info->fi_resolutionX = (u32)DefaultResolution[0];
    if (!info->fi_resolutionY)
        info->fi_resolutionY = (u32)DefaultResolution[1];
    FmtFileFacts(path, info);
    return 0;
}

void TifInstallDriver(void)
{
    // Static because the installed pointer must outlive this call. The entries are matched by
    // position, so their order must follow the members of FmtDriver.
    static const FmtDriver driver = {
        TifOpenRead, TifReopen, TifCloseRead, TifStartRead, TifReadNextRow,
        TifOpenWrite, TifStartWrite, TifWriteNextRow, TifCloseWrite,
        TifReadSegment, TifWriteSegment, TifRewind, TifReadRow,
    };
    FmtInstallDriver(FMT_TYPE_TIFF, &driver);
}

// }==== probe and driver
