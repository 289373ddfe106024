// filltool.cpp - the fill tool's record, its mask store and pixel tests.
// The fill itself never runs: nothing marks a mask bit, so every mask row
// stays blank and the image is never changed by the tool.
#include "rastertools/filltool.h"
#include "imagestore/disprows.h"
#include "imagestore/vimage.h"
#include "imagestore/vimem.h"
#include "imagestore/vispill.h"
#include "rastertools/colorrec.h"
#include "shell/errors.h"
#include "shell/mem.h"
#include "shell/msgtable.h"
#include "shell/report.h"
#include "shell/settings.h"
#include "shell/threaddata.h"
#include <cstring>

// Prepares what a flood fill needs and keeps it in one FillRecord per image: a mask of one bit per
// pixel, row buffers, a row of the fill colour, row functions and the pixel test for the fill
// type. FillToolOp is the entry: setup builds the record on first use and later only resets it,
// the colour and opacity operations update it, and release frees it. The pixel tests read the
// image row and mask row held in the record, so both have to be loaded first. Mask strips may lie
// in the spill file and are brought back when a row is read.
i32 SmartFillLimit = 1600;
// The record, its rows and the mask's tables are allocated through this pointer. A replacement has
// to return zeroed memory that MemFree accepts: a new strip counts as never stored because its
// vs_data is null.
void *(*FillAllocSeam)(size_t count, size_t size) = MemCalloc;

static const SettingsBlock *FillSettings(void)
{
    // The thread's own settings come before the master ones. The result can still be null, which
    // FillToolOp handles.
    const SettingsBlock *s = ThreadSettings();
    return s ? s : MasterSettings;
}

// {==== mask store

int FillMaskInit(VIRowStore *rs, VirtualImage *owner, u32 width, u32 height, int on)
{
    // Turning the store off frees strips and tables and leaves the struct all zero. Turning it on
    // wipes the struct without freeing anything, so a live store has to be turned off first or its
    // memory is lost.
    VILockGuard lock;
    if (!on) {
        if (rs->rs_strips) {
            for (u32 i = 0; i < rs->rs_stripCount; i++) {
                VIStrip *s = &rs->rs_strips[i];
                // A strip's content is freed where it lies: its memory block if it has one,
                // otherwise its slot in the spill file.
                if (s->vs_block)
                    FreeVIMemory(s->vs_block);
                else if (s->vs_flags & VISTRIP_SPILLED)
                    SpillSlotFree(rs, s->vs_offset);
            }
        }
        RowStoreSetKind(rs, VISTORE_NONE, nullptr);
        MemFree(rs->rs_rowFlags);
        MemFree(rs->rs_strips);
        std::memset(rs, 0, sizeof *rs);
        return PV_OK;
    }
    std::memset(rs, 0, sizeof *rs);
    // A strip holds whole rows: a mask row longer than a block has no
    // strip to live in (an image that wide has no row store either).
    const u64 rowBytes = ((u64)width + 7) / 8;
    // The test also protects the divisions below: a width of 0 would make rs_rowBytes 0, and a row
    // longer than a block would make rs_rowsPerStrip 0.
    if (!width || !height || rowBytes > VIBlockSize)
        return PV_ERR_NOMEM;
    rs->rs_width = width;
    rs->rs_height = height;
    rs->rs_bytesPerPixel = 1;
    rs->rs_rowBytes = (u32)rowBytes;
    rs->rs_spill = &ImageSpillFile;
    rs->rs_rowsPerStrip = VIBlockSize / rs->rs_rowBytes;
    // Rounded up so that a partly used last strip counts: 100 rows at 32 per strip give (100 + 31)
    // / 32 = 4 strips.
    rs->rs_stripCount = (height + rs->rs_rowsPerStrip - 1) / rs->rs_rowsPerStrip;
    rs->rs_rowFlags = (u8 *)FillAllocSeam(height, 1);
    rs->rs_strips = rs->rs_rowFlags ? (VIStrip *)FillAllocSeam(rs->rs_stripCount, sizeof(VIStrip)) : nullptr;
    // The strips are asked for only once the row flags are there, so this one test catches the
    // failure of either allocation.
    if (!rs->rs_strips) {
        MemFree(rs->rs_rowFlags);
        std::memset(rs, 0, sizeof *rs);
        return PV_ERR_NOMEM;
    }
    // Blank rows read as zero without a look at their strip, so a new mask needs no strip blocks.
    std::memset(rs->rs_rowFlags, VIROW_BLANK, height);
    RowStoreSetKind(rs, VISTORE_MASK, owner);
    return PV_OK;
}

// Owner of a mask store, for reclaim (its strips compete with the image).
static VirtualImage *MaskCaller(PvHandle view, VIRowStore *rs)
{
    VirtualImage *vi = view ? VIRecordFromWindow(view) : nullptr;
    return vi ? vi : rs->rs_owner;
}

int FillMaskGetRow(PvHandle view, VIRowStore *rs, u8 *out, u32 firstByte, u32 lastByte, u32 y, u32 flags)
{
    // Both ends are inclusive. If they are swapped the unsigned result wraps, but the check below
    // returns before n is used.
    size_t n = (size_t)(lastByte - firstByte + 1);
    if (!rs->rs_rowFlags || y >= rs->rs_height || lastByte >= rs->rs_rowBytes || firstByte > lastByte)
        return PV_ERR_REPORTED;
    VILockGuard lock;
    if (rs->rs_rowFlags[y] & VIROW_BLANK) {
        std::memset(out, 0, n);
        return PV_OK;
    }
    // With 32 rows per strip, row 70 lies in strip 2 as its row 6.
    u32 idx = y / rs->rs_rowsPerStrip, r = y % rs->rs_rowsPerStrip;
    VIStrip *s = &rs->rs_strips[idx];
    if (!s->vs_data && (s->vs_flags & VISTRIP_SPILLED)) {
        // A direct read fetches just the wanted bytes from the spill file and leaves the strip
        // there, so it needs no block.
        if (flags & VIGET_DIRECT)
            return SpillReadRow(rs, s->vs_offset, out, firstByte, lastByte, r);
        VirtualImage *caller = MaskCaller(view, rs);
        void *block;
        for (;;) {
            block = AllocVIMemory(VIBlockSize, nullptr, VIMEM_STRIP);
            if (block)
                break;
            // Making room writes strips out; nothing left to go out: -7.
            if (VIMakeRoomFor(caller, 0) != 0)
                return PV_ERR_NOVIMEM;
            if (s->vs_data)   // cannot happen for a spilled strip, but stay safe
                break;
        }
        if (block) {
            // The strip's fields are set only after the read has succeeded. On failure the block
            // is given back, so the strip never points at half-read data.
            int e = SpillReadBlock(rs, s->vs_offset, (u8 *)block, idx, 0);
            if (e) {
                FreeVIMemory(block);
                return e;
            }
            s->vs_block = block;
            s->vs_data = (u8 *)block;
            s->vs_offset = 0;
        }
    }
    if (!s->vs_data) {
        // Never stored: reads as zero.
        std::memset(out, 0, n);
        return PV_OK;
    }
    std::memcpy(out, s->vs_data + (size_t)r * rs->rs_rowBytes + firstByte, n);
    VITouchStrip(s);
    return PV_OK;
}

static inline bool MaskBit(const u8 *maskRow, u32 i)
{
    // The leftmost pixel is the highest bit: pixel 10 is in byte 1, shifted down by 7 - 2 = 5.
    return (maskRow[i / 8] >> (7 - i % 8)) & 1;
}

// Reads the mask bytes that hold pixels a..b (relative to bounds x0) of
// row y into fr_maskRow at their own positions.
static int ReadMaskSpan(PvHandle view, FillRecord *fr, u32 a, u32 b, u32 y)
{
    // Whole bytes are read: pixels 10..20 fetch bytes 1..2 into the same places of fr_maskRow.
    // Bytes outside the span keep what an earlier read left, so only bits a..b may be tested
    // afterwards.
    return FillMaskGetRow(view, &fr->fr_mask, fr->fr_maskRow + a / 8, a / 8, b / 8, y, 0);
}

static FillRecord *RecordOfView(PvHandle view)
{
    VirtualImage *vi = view ? VIRecordFromWindow(view) : nullptr;
    return vi ? vi->vi_fillRecord : nullptr;
}

int FillMaskRowToBytes(PvHandle view, u8 *out, u32 y)
{
    FillRecord *fr = RecordOfView(view);
    if (!fr)
        return PV_ERR_REPORTED;
    // An empty box succeeds without writing, so `out` keeps its old content.
    if (fr->fr_maxX < fr->fr_minX)
        return PV_OK;
    u32 a = (u32)(fr->fr_minX - fr->fr_x0), b = (u32)(fr->fr_maxX - fr->fr_x0);
    int e = ReadMaskSpan(view, fr, a, b, y);
    if (e)
        return e;
    // The output starts at fr_minX, not at the image edge, and takes fr_maxX - fr_minX + 1 bytes.
    for (u32 i = a; i <= b; i++)
        *out++ = MaskBit(fr->fr_maskRow, i) ? 255 : 0;
    return PV_OK;
}

int FillMaskToAlpha(PvHandle view, u8 *row, u32 firstX, u32 lastX, u32 y)
{
    FillRecord *fr = RecordOfView(view);
    // Besides refusing a span outside the bounds, this keeps the subtractions of fr_x0 below from
    // going negative.
    if (!fr || lastX < firstX || (i32)firstX < fr->fr_x0 || (i32)lastX > fr->fr_x1)
        return PV_ERR_REPORTED;
    u32 a = firstX - (u32)fr->fr_x0, b = lastX - (u32)fr->fr_x0;
    int e = ReadMaskSpan(view, fr, a, b, y);
    if (e)
        return e;
    u32 bpp = fr->fr_bytesPerPixel;
    // `row` starts at the pixel firstX. Only the last byte of each pixel is written, and the
    // colour bytes stay.
    for (u32 i = a; i <= b; i++, row += bpp)
        row[bpp - 1] = MaskBit(fr->fr_maskRow, i) ? 255 : 0;
    return PV_OK;
}

// }==== mask store
// {==== pixel tests

// The mask bit of pixel x decides once the colour test passed.
static inline int Unmarked(const FillRecord *fr, i32 x)
{
    bool set = MaskBit(fr->fr_maskRow, (u32)(x - fr->fr_x0));
    // Normally a pixel passes while its bit is clear, so a marked one is not taken again.
    // FILLF_INVERT turns this round and passes only marked pixels.
    return (fr->fr_flags & FILLF_INVERT) ? set : !set;
}

int FillTestSeed(const FillRecord *fr, i32 x)
{
    u32 bpp = fr->fr_bytesPerPixel;
    const u8 *p = fr->fr_imageRow + (size_t)x * bpp;
    // The last byte, alpha, is left out: a pixel matches the key by colour alone.
    if (std::memcmp(p, fr->fr_key, bpp - 1) != 0)
        return 0;
    return Unmarked(fr, x);
}

int FillTestBorder(const FillRecord *fr, i32 x)
{
    u32 bpp = fr->fr_bytesPerPixel;
    u8 copy[8];
    std::memcpy(copy, fr->fr_imageRow + (size_t)x * bpp, bpp);
    // The key decides what marks a border. If its last byte is not 0, only alpha counts: pixel 9,
    // 8, 7, 200 becomes 0, 0, 0, 200 before the comparison. If it is 0, only the colour counts and
    // alpha is cleared. The key must therefore hold zeros in the part that is ignored.
    if (fr->fr_key[bpp - 1] != 0)
        std::memset(copy, 0, bpp - 1);
    else
        copy[bpp - 1] = 0;
    if (std::memcmp(copy, fr->fr_key, bpp) == 0)
        return 0;
    return Unmarked(fr, x);
}

int FillTestSmart(const FillRecord *fr, i32 x)
{
    u32 bpp = fr->fr_bytesPerPixel;
    const u8 *p = fr->fr_imageRow + (size_t)x * bpp;
    i64 d = 0;
    for (u32 c = 0; c + 1 < bpp; c++) {
        i64 k = (i64)p[c] - fr->fr_key[c];
        d += k * k;
    }
    // The limit is a squared distance over the colour bytes. At 1600 a single channel may differ
    // by 40, while 41 gives 1681 and fails; three channels may each differ by 23 (1587) but not by
    // 24 (1728).
    if (d > SmartFillLimit)
        return 0;
    return Unmarked(fr, x);
}

// }==== pixel tests
// {==== record

static int NoMaskRow(FillRecord *, u32) { return PV_OK; }

// The caller holds the VI lock. Setup also uses this for a half-built record, whose rows not yet
// allocated are null from the zeroed allocation.
static void FreeRecordLocked(VirtualImage *vi)
{
    FillRecord *fr = vi->vi_fillRecord;
    if (!fr)
        return;
    FillMaskInit(&fr->fr_mask, vi, 0, 0, 0);
    MemFree(fr->fr_imageRow);
    MemFree(fr->fr_maskRow);
    MemFree(fr->fr_colorRow);
    MemFree(fr->fr_workRow);
    MemFree(fr);
    vi->vi_fillRecord = nullptr;
}

void FillRecordFree(VirtualImage *vi)
{
    if (!vi)
        return;
    VILockGuard lock;
    FreeRecordLocked(vi);
}

int FillIsPending(const VirtualImage *vi)
{
    return vi && vi->vi_fillRecord && (vi->vi_windowFlags & VIWIN_FILLPENDING) ? 1 : 0;
}

static void FillColorRow(FillRecord *fr, const u8 *pixel)
{
    u32 bpp = fr->fr_bytesPerPixel;
    // The loop is bounded by the width and pixel size kept in the record, because fr_colorRow was
    // allocated from the same values.
    for (u32 x = 0; x < fr->fr_width; x++)
        std::memcpy(fr->fr_colorRow + (size_t)x * bpp, pixel, bpp);
}

// The colour bytes of a ColorRec in the image's model, alpha last.
static void ColorBytes(const ColorRec &c, u32 model, u8 *out)
{
    // CMYK writes 5 bytes and the other models 4. Callers pass a zeroed buffer of 8, as
    // FillColorRow copies a whole pixel from it whatever the pixel size.
    if (model == COLOR_MODEL_CMYK) {
        const u8 b[5] = { c.cr_yellow, c.cr_magenta, c.cr_cyan, c.cr_black, c.cr_cmykAlpha };
        std::memcpy(out, b, 5);
    } else if (model == COLOR_MODEL_HLS) {
        const u8 b[4] = { c.cr_sat, c.cr_light, c.cr_hue, c.cr_hlsAlpha };
        std::memcpy(out, b, 4);
    } else {
        const u8 b[4] = { c.cr_blue, c.cr_green, c.cr_red, c.cr_alpha };
        std::memcpy(out, b, 4);
    }
}

// Operation 6: the fill colour from the tool colour.
static void ColorFromTool(VirtualImage *vi, FillRecord *fr, const SettingsBlock *s)
{
    fr->fr_noise = 0;
    for (int i = 0; i < 4; i++)
        if (vi->vi_noise[i])
            fr->fr_noise = 1;
    u8 px[8] = {};
    u32 model = vi->vi_colorModel;
    ColorBytes(s->sb_toolColor, model, px);
    // For HLS the bits of the three colour bytes are cleared: a mask of 0xF becomes 0x8.
    fr->fr_channels = model == COLOR_MODEL_HLS ? vi->vi_channelMask & ~7u : vi->vi_channelMask;
    FillColorRow(fr, px);
    u32 bpp = fr->fr_bytesPerPixel;
    if (vi->vi_maskView[0] == 2128) {
        fr->fr_channels |= 1u << (bpp - 1);
    } else if (vi->vi_maskView[0] == 2129) {
        // One bit for each byte but the last: 7 for 4-byte pixels, 15 for 5-byte ones. Unlike the
        // case above, the result replaces the channel mask instead of adding to it.
        u32 colour = (1u << (bpp - 1)) - 1;
        fr->fr_channels = (vi->vi_maskView[3] << 16) | colour | (vi->vi_maskView[1] == 30905 ? 0x4000u : 0x8000u);
    }
}

static int Setup(PvHandle view, VirtualImage *vi, const SettingsBlock *s);

static int ColorOp(PvHandle view, VirtualImage *vi, const SettingsBlock *s, int op)
{
    // Other styles take their colour and opacity from FillColor and FillOpacity in Setup, so a
    // change of the tool colour does not concern them.
    if (s->sb_fillToolWords[0] != FILL_STYLE_COLOR)
        return PV_OK;
    if (!vi->vi_fillRecord)
        return Setup(view, vi, s);   // runs both operations
    if (op == FILL_OP_COLOR)
        ColorFromTool(vi, vi->vi_fillRecord, s);
    else
        vi->vi_fillRecord->fr_opacity = SettingsToolOpacity(s);
    return PV_OK;
}

static int Setup(PvHandle view, VirtualImage *vi, const SettingsBlock *s)
{
    VILockEnter();
    FillRecord *fr = vi->vi_fillRecord;
    if (!fr) {
        int e = PV_ERR_NOMEM;
        fr = (FillRecord *)FillAllocSeam(1, sizeof(FillRecord));
        if (fr) {
            // The record is hung on the image before it is complete, because FreeRecordLocked
            // finds it through vi_fillRecord if a later step fails.
            vi->vi_fillRecord = fr;
            fr->fr_x0 = fr->fr_y0 = 0;
            fr->fr_x1 = (i32)vi->vi_width - 1;
            fr->fr_y1 = (i32)vi->vi_height - 1;
            fr->fr_width = vi->vi_width;
            fr->fr_height = vi->vi_height;
            fr->fr_bytesPerPixel = vi->vi_bytesPerPixel;
            size_t rowBytes = (size_t)vi->vi_width * vi->vi_bytesPerPixel;
            e = FillMaskInit(&fr->fr_mask, vi, vi->vi_width, vi->vi_height, 1);
            if (!e) {
                // Each row is asked for only if the one before it was had, so a null fr_maskRow at
                // the end stands for a failure anywhere in the chain.
                fr->fr_imageRow = (u8 *)FillAllocSeam(rowBytes, 1);
                fr->fr_workRow = fr->fr_imageRow ? (u8 *)FillAllocSeam(rowBytes, 1) : nullptr;
                fr->fr_colorRow = fr->fr_workRow ? (u8 *)FillAllocSeam(rowBytes, 1) : nullptr;
                fr->fr_maskRow = fr->fr_colorRow ? (u8 *)FillAllocSeam(fr->fr_mask.rs_rowBytes, 1) : nullptr;
                if (!fr->fr_maskRow)
                    e = PV_ERR_NOMEM;
            }
            if (e)
                FreeRecordLocked(vi);
        }
        if (e) {
            // The lock is left before the error is reported, so the report does not run under it.
            VILockLeave();
            return ReportError(e, Msg(MSG_FILL_NO_MEMORY));
        }
    }
    fr->fr_flags &= ~(u32)(FILLF_PENDING | FILLF_COLOR | FILLF_INVERT | FILLF_BORDER);
    fr->fr_noise = 0;
    fr->fr_channels = 0;
    fr->fr_minX = fr->fr_x1;
    fr->fr_minY = fr->fr_y1;
    fr->fr_maxX = fr->fr_x0;
    fr->fr_maxY = fr->fr_y0;
    // An empty box: min beyond max.
    if (fr->fr_minX <= fr->fr_maxX) {
        // A width of 10 gives min 9 and max 0, which is already empty. A width of 1 gives 0 and 0,
        // which would count as one filled column, so min moves on to 1.
        fr->fr_minX = fr->fr_x1 + 1;
        fr->fr_minY = fr->fr_y1 + 1;
    }
    VILockLeave();

    if (s->sb_fillToolWords[0] == FILL_STYLE_COLOR) {
        ColorFromTool(vi, fr, s);
        fr->fr_opacity = SettingsToolOpacity(s);
    } else {
        u8 px[8] = {};
        ColorBytes(FillColor, vi->vi_colorModel == COLOR_MODEL_CMYK ? COLOR_MODEL_CMYK : COLOR_MODEL_RGB, px);
        FillColorRow(fr, px);
        // Limited before it turns unsigned: -5 becomes 0 instead of a huge number, and 300 becomes
        // 255.
        fr->fr_opacity = (u32)(FillOpacity < 0 ? 0 : FillOpacity > 255 ? 255 : FillOpacity);
        fr->fr_flags |= FILLF_COLOR;
    }

    fr->fr_getRow = GetVIRow;
    fr->fr_getRow2 = GetVIRow;
    fr->fr_getMaskRow = NoMaskRow;
    fr->fr_putRow = PutVIRow;
    u32 type = s->sb_fillToolWords[1];
    // An unknown type falls back to the seed fill. The test function is chosen from the corrected
    // type, so the two agree.
    fr->fr_fillType = type == FILL_BORDER || type == FILL_SMART ? type : (u32)FILL_SEED;
    fr->fr_test = fr->fr_fillType == FILL_BORDER ? FillTestBorder
                : fr->fr_fillType == FILL_SMART  ? FillTestSmart : FillTestSeed;
    if (fr->fr_fillType == FILL_BORDER)
        fr->fr_flags |= FILLF_BORDER;
    VILockGuard lock;
    // On a reused record this drops all earlier marks at once, as blank rows read as zero whatever
    // their strips still hold.
    std::memset(fr->fr_mask.rs_rowFlags, VIROW_BLANK, fr->fr_mask.rs_height);
    (void)view;
    return PV_OK;
}

int FillToolOp(PvHandle view, int op)
{
    VirtualImage *vi = view ? VIRecordFromWindow(view) : nullptr;
    // No view, no image or an inactive one is not an error: the operation is passed over with
    // PV_OK.
    if (!vi || !(vi->vi_windowFlags & VIWIN_ACTIVE))
        return PV_OK;
    const SettingsBlock *s = FillSettings();
    // An all-zero block serves when there are no settings at all, so the operations need no null
    // tests.
    static const SettingsBlock none = {};
    if (!s)
        s = &none;
    switch (op) {
    case FILL_OP_SETUP:
        return Setup(view, vi, s);
    case FILL_OP_COLOR:
    case FILL_OP_OPACITY:
        return ColorOp(view, vi, s, op);
    case FILL_OP_RELEASE:
        FillRecordFree(vi);
        return PV_OK;
    default:
        return PV_OK;
    }
}

// }==== record
