// tiffdir.cpp - TIFF header, directories, tag values and TiffSetTag.
#include "imagefiles/tiffdir.h"
#include "imagefiles/codecstatus.h"
#include "imagefiles/tiffstate.h"
#include "shell/mem.h"
#include <cstring>

// Finds, reads and changes tags in the directories of a TIFF file. Each lookup by kind reads the
// header again, walks the directory chain from it and loads the first directory that matches.
// Reading the header also records the file's byte order in the state from TiffThreadState; entries
// and values are decoded by it, so an entry must be decoded before the header of another file
// replaces it. Failures leave their status in the same state. TiffSetTag rebuilds a whole
// directory and then redirects the offset that leads to it, in little-endian files only.
static int Fail(int status)
{
    TiffThreadState()->ts_status = status;
    return 0;
}

// Meaningful only after a call has failed: success does not reset the status here.
int TiffLastStatus(void) { return TiffThreadState()->ts_status; }

// {==== byte order

static u16 Get16(const u8 *p) { return TiffThreadState()->ts_swap ? GetBE16(p) : GetLE16(p); }
static u32 Get32(const u8 *p) { return TiffThreadState()->ts_swap ? GetBE32(p) : GetLE32(p); }

// 0 stands for a type this code does not handle; test for it before using the size as a divisor.
u32 TiffTypeSize(u32 type)
{
    switch (type) {
    case TIFF_BYTE: case TIFF_ASCII: return 1;
    case TIFF_SHORT: return 2;
    case TIFF_LONG: return 4;
    case TIFF_RATIONAL: return 8;
    default: return 0;
    }
}

// Gives the type in which TiffSetTag stores a tag; 0 makes it refuse the tag. Reading goes by the
// type found in the file instead, so an image width stored as SHORT is still read although this
// table says LONG.
u32 TiffTagType(u32 tag)
{
    static const u16 Shorts[] = { 255, 258, 259, 262, 263, 264, 265, 266, 273, 274, 277, 280, 281,
                                  284, 290, 291, 296, 297, 301, 317, 320,
                                  338 };   // ExtraSamples: what a fourth RGB sample is
    static const u16 Longs[] = { 254, 256, 257, 278, 279, 288, 289, 292, 293 };
    static const u16 Rationals[] = { 282, 283, 286, 287 };
    static const u16 Asciis[] = { 269, 270, 271, 272, 285, 305, 306, 315, 316 };
    static const struct { const u16 *tags; size_t n; u32 type; } Groups[] = {
        { Shorts, PV_COUNTOF(Shorts), TIFF_SHORT }, { Longs, PV_COUNTOF(Longs), TIFF_LONG },
        { Rationals, PV_COUNTOF(Rationals), TIFF_RATIONAL }, { Asciis, PV_COUNTOF(Asciis), TIFF_ASCII },
    };
    for (const auto &g : Groups)
        for (size_t i = 0; i < g.n; i++)
            if (g.tags[i] == tag)
                return g.type;
    return 0;
}

// }==== byte order
// {==== header and directories

int TiffReadHeader(ImgIo *io, TiffHeader *h)
{
    u8 raw[TIFF_HEADER_SIZE];
    i64 n = ImgIoReadAt(io, 0, raw, sizeof raw);
    if (n != TIFF_HEADER_SIZE)
        return Fail(n < 0 ? CODEC_ERR_IO : CODEC_ERR_NOTFORMAT);
    // The byte order must be set before the first Get16 or Get32 below, since both consult it. It
    // stays set after the return, which is what lets later calls decode entries of this file.
    TiffState *st = TiffThreadState();
    if (raw[0] == 'I' && raw[1] == 'I')
        st->ts_swap = 0;
    else if (raw[0] == 'M' && raw[1] == 'M')
        st->ts_swap = 1;
    else
        return Fail(CODEC_ERR_NOTFORMAT);
    h->th_order[0] = raw[0];
    h->th_order[1] = raw[1];
    h->th_version = Get16(raw + 2);
    h->th_firstIfd = Get32(raw + 4);
    return h->th_version == TIFF_VERSION ? 1 : Fail(CODEC_ERR_NOTFORMAT);
}

int TiffCheckHeader(ImgIo *io, TiffHeader *h)
{
    return TiffReadHeader(io, h) ? TIFF_HEADER_SIZE : 0;
}

void TiffDirFree(TiffDir *dir)
{
    MemFree(dir->td_entries);
    dir->td_entries = nullptr;
    dir->td_count = dir->td_capacity = 0;
}

// The four value bytes are copied undecoded, because their meaning depends on type and count: a
// SHORT of 5 in an "MM" file is 00 05 00 00, which read as one 32-bit number would be 327680. The
// file position is kept so that TiffPatchEntry can rewrite the entry in place.
static void ParseEntry(const u8 *raw, u64 pos, TiffEntry *e)
{
    e->te_tag = Get16(raw);
    e->te_type = Get16(raw + 2);
    e->te_count = Get32(raw + 4);
    std::memcpy(e->te_value, raw + 8, 4);
    e->te_filePos = pos;
}

// Kind of a loaded directory: reduced when NewSubfileType has bit 0 or
// SubfileType is 2; a page flag (0x2, SubfileType 3) is a full image.
static u32 DirKind(const TiffEntry *e, u32 count)
{
    // The first usable entry of either tag decides; one with a zero count or an unexpected item
    // size is passed over. A directory with neither tag counts as full.
    for (u32 i = 0; i < count; i++) {
        if (e[i].te_tag == TIFFTAG_NEWSUBFILETYPE && e[i].te_count >= 1
            && TiffTypeSize(e[i].te_type) == 4)
            return (Get32(e[i].te_value) & 1) ? TIFF_KIND_REDUCED : TIFF_KIND_FULL;
        if (e[i].te_tag == TIFFTAG_SUBFILETYPE && e[i].te_count >= 1
            && TiffTypeSize(e[i].te_type) == 2)
            return Get16(e[i].te_value) == 2 ? TIFF_KIND_REDUCED : TIFF_KIND_FULL;
    }
    return TIFF_KIND_FULL;
}

// Walks the chain until DirKind matches. On success the caller owns td_entries and releases it
// with TiffDirFree; spare reserves room for entries to be inserted later. On failure nothing is
// left to free, and CODEC_ERR_MISSING means that the chain was sound but held no such directory.
int TiffLoadDirectory(ImgIo *io, u32 kind, TiffDir *dir, u32 spare)
{
    std::memset(dir, 0, sizeof *dir);
    TiffHeader h;
    if (!TiffReadHeader(io, &h))
        return 0;
    i64 size = ImgIoSize(io);
    if (size < 0)
        return Fail(CODEC_ERR_IO);
    u64 visited[TIFF_MAX_DIRECTORIES];
    u32 walked = 0;
    // Position 4 is the header's first-directory field. pointerPos follows the walk and names the
    // field that holds the current offset, which is the one to change if that directory moves.
    u64 offset = h.th_firstIfd, pointerPos = 4;
    while (offset != 0) {
        for (u32 i = 0; i < walked; i++)
            if (visited[i] == offset)
                return Fail(CODEC_ERR_DAMAGED);     // the chain loops
        // Tested before the store below, so visited cannot overflow.
        if (walked == TIFF_MAX_DIRECTORIES)
            return Fail(CODEC_ERR_DAMAGED);
        visited[walked++] = offset;
        u8 raw2[2];
        if (offset + 2 > (u64)size || ImgIoReadAt(io, offset, raw2, 2) != 2)
            return Fail(CODEC_ERR_DAMAGED);
        u32 count = Get16(raw2);
        u64 bytes = (u64)count * TIFF_ENTRY_SIZE;
        // The next-directory field after the entries must fit as well. The sums are 64-bit, so a
        // large 32-bit offset from the file cannot wrap past this test.
        if (count == 0 || offset + 2 + bytes + 4 > (u64)size)
            return Fail(CODEC_ERR_DAMAGED);
        // Four bytes more than the entries, so one read also brings in the next-directory field.
        u8 *raw = (u8 *)MemAlloc((size_t)bytes + 4);
        TiffEntry *entries = (TiffEntry *)MemAlloc(sizeof(TiffEntry) * (count + spare));
        if (!raw || !entries) {
            MemFree(raw);
            MemFree(entries);
            return Fail(CODEC_ERR_NOMEM);
        }
        i64 n = ImgIoReadAt(io, offset + 2, raw, (size_t)bytes + 4);
        if (n != (i64)bytes + 4) {
            MemFree(raw);
            MemFree(entries);
            return Fail(n < 0 ? CODEC_ERR_IO : CODEC_ERR_DAMAGED);
        }
        for (u32 i = 0; i < count; i++)
            ParseEntry(raw + (size_t)i * TIFF_ENTRY_SIZE, offset + 2 + (u64)i * TIFF_ENTRY_SIZE, &entries[i]);
        u32 next = Get32(raw + bytes);
        MemFree(raw);
        if (DirKind(entries, count) == kind) {
            dir->td_offset = offset;
            dir->td_pointerPos = pointerPos;
            dir->td_count = count;
            dir->td_entries = entries;
            dir->td_capacity = count + spare;
            TiffThreadState()->ts_dirPos = offset;
            return 1;
        }
        MemFree(entries);
        // The field after the entries: a directory at 8 with 3 entries has it at 8 + 2 + 36 = 46.
        pointerPos = offset + 2 + bytes;
        offset = next;
    }
    // TiffSetTag links a new directory in through this field; for a file without directories it is
    // still 4.
    dir->td_pointerPos = pointerPos;   // the last next-directory field met
    return Fail(CODEC_ERR_MISSING);
}

// The result points into td_entries and is valid only until TiffDirFree. Of duplicate tags the
// first is returned.
const TiffEntry *TiffDirFind(const TiffDir *dir, u32 tag)
{
    for (u32 i = 0; i < dir->td_count; i++)
        if (dir->td_entries[i].te_tag == tag)
            return &dir->td_entries[i];
    return nullptr;
}

// pointerPos receives the position of the offset field leading to the directory, not that of the
// directory itself.
int TiffFindDirectory(ImgIo *io, u32 kind, u32 *count, u64 *pointerPos)
{
    TiffDir dir;
    if (!TiffLoadDirectory(io, kind, &dir, 0))
        return 0;
    *count = dir.td_count;
    *pointerPos = dir.td_pointerPos;
    TiffDirFree(&dir);
    return 1;
}

int TiffFindTag(ImgIo *io, u32 kind, u32 tag, TiffEntry *entry)
{
    TiffDir dir;
    if (!TiffLoadDirectory(io, kind, &dir, 0))
        return 0;
    // The entry is copied out because the directory it lies in is freed before the return.
    const TiffEntry *e = TiffDirFind(&dir, tag);
    if (e)
        *entry = *e;
    TiffDirFree(&dir);
    return e ? 1 : Fail(CODEC_ERR_MISSING);
}

// }==== header and directories
// {==== values

u32 TiffEntryGet(ImgIo *io, const TiffEntry *e, void *buffer, u32 bufferSize)
{
    // Returns the bytes stored in buffer, or 0 on failure. A value too large for the buffer is
    // refused, not cut short, and text gets no terminating zero beyond what the file holds.
    u32 item = TiffTypeSize(e->te_type);
    u64 size = (u64)item * e->te_count;
    if (item == 0 || size == 0 || size > bufferSize)
        return Fail(CODEC_ERR_DAMAGED);
    u8 *out = (u8 *)buffer;
    // Values of up to 4 bytes sit in the entry itself; for larger ones the same field holds their
    // file offset.
    if (size <= 4) {
        std::memcpy(out, e->te_value, (size_t)size);
    } else {
        i64 fileSize = ImgIoSize(io);
        u64 at = Get32(e->te_value);
        if (fileSize < 0 || at + size > (u64)fileSize)
            return Fail(CODEC_ERR_DAMAGED);
        i64 n = ImgIoReadAt(io, at, out, (size_t)size);
        if (n != (i64)size)
            return Fail(n < 0 ? CODEC_ERR_IO : CODEC_ERR_DAMAGED);
    }
    // Items to host order (the program's hosts are little-endian and the
    // file order is known, so each item is read out and stored back).
    u32 items = (u32)(size / (item == 8 ? 4 : item));
    // A RATIONAL is two 32-bit numbers, so one of them, 8 bytes long, gives 2 items and is
    // converted in the 4-byte branch. Single bytes and text need no conversion.
    if (item == 2) {
        for (u32 i = 0; i < items; i++) {
            u16 v = Get16(out + 2 * i);
            std::memcpy(out + 2 * i, &v, 2);
        }
        // A lone SHORT is widened when the buffer has exactly 4 bytes, so a caller can pass a u32
        // for a tag that files store as SHORT or LONG; the result is then 4, not 2.
        if (size == 2 && bufferSize == 4) {
            u16 v16;
            std::memcpy(&v16, out, 2);
            u32 v = v16;
            std::memcpy(out, &v, 4);
            return 4;
        }
    } else if (item >= 4) {
        for (u32 i = 0; i < items; i++) {
            u32 v = Get32(out + 4 * i);
            std::memcpy(out + 4 * i, &v, 4);
        }
    }
    return (u32)size;
}

u32 TiffGetTag(ImgIo *io, u32 kind, u32 tag, void *buffer, u32 bufferSize)
{
    TiffEntry e;
    if (!TiffFindTag(io, kind, tag, &e))
        return 0;
    return TiffEntryGet(io, &e, buffer, bufferSize);
}

// Widens BYTE, SHORT or LONG items to u32 and returns how many were stored, at most max, or -1.
// Unlike TiffEntryGet it accepts a longer value and delivers its beginning.
i64 TiffEntryInts(ImgIo *io, const TiffEntry *e, u32 *out, u32 max)
{
    u32 item = TiffTypeSize(e->te_type);
    if (e->te_type != TIFF_BYTE && e->te_type != TIFF_SHORT && e->te_type != TIFF_LONG) {
        Fail(CODEC_ERR_DAMAGED);
        return -1;
    }
    u32 n = e->te_count < max ? e->te_count : max;
    // The whole value decides between inline and offset, even if fewer items are wanted: 3 SHORTs
    // make 6 bytes, so with max 1 the field is still an offset. The bounds test covers all items
    // too, though only n are read.
    u64 total = (u64)item * e->te_count;
    const u8 *src;
    u8 *owned = nullptr;
    if (total <= 4) {
        src = e->te_value;
    } else {
        i64 fileSize = ImgIoSize(io);
        u64 at = Get32(e->te_value);
        if (fileSize < 0 || at + total > (u64)fileSize) {
            Fail(CODEC_ERR_DAMAGED);
            return -1;
        }
        size_t bytes = (size_t)n * item;
        owned = (u8 *)MemAlloc(bytes ? bytes : 1);
        if (!owned) {
            Fail(CODEC_ERR_NOMEM);
            return -1;
        }
        i64 got = ImgIoReadAt(io, at, owned, bytes);
        if (got != (i64)bytes) {
            MemFree(owned);
            Fail(got < 0 ? CODEC_ERR_IO : CODEC_ERR_DAMAGED);
            return -1;
        }
        src = owned;
    }
    for (u32 i = 0; i < n; i++)
        out[i] = item == 1 ? src[i] : item == 2 ? Get16(src + 2 * i) : Get32(src + 4 * i);
    MemFree(owned);
    return n;
}

// An absent tag is a success that yields def; an entry that is present but empty or unreadable is
// a failure.
int TiffDirInt(ImgIo *io, const TiffDir *dir, u32 tag, u32 def, u32 *out)
{
    const TiffEntry *e = TiffDirFind(dir, tag);
    *out = def;
    if (!e)
        return 1;
    if (e->te_count == 0)
        return Fail(CODEC_ERR_DAMAGED);
    return TiffEntryInts(io, e, out, 1) == 1 ? 1 : 0;
}

// The count comes from the entry alone, without reading the offsets. A failure stores -1 in the
// shared state as well, replacing an earlier count.
i64 TiffStripCount(ImgIo *io, u32 kind)
{
    TiffEntry e;
    i64 n = TiffFindTag(io, kind, TIFFTAG_STRIPOFFSETS, &e) ? (i64)e.te_count : -1;
    TiffThreadState()->ts_stripCount = n;
    return n;
}

// Returns 0, -2 for an I/O error or -1 for other failures. The number of offsets is not reported:
// with fewer than max in the file, the rest of the array stays untouched.
int TiffReadStripOffsets(ImgIo *io, u32 kind, u32 *offsets, u32 max)
{
    TiffEntry e;
    if (!TiffFindTag(io, kind, TIFFTAG_STRIPOFFSETS, &e))
        return TiffLastStatus() == CODEC_ERR_IO ? -2 : -1;
    i64 n = TiffEntryInts(io, &e, offsets, max);
    if (n < 0)
        return TiffLastStatus() == CODEC_ERR_IO ? -2 : -1;
    return 0;
}

// }==== values
// {==== writing tags

static int WriteAt(ImgIo *io, u64 at, const void *p, size_t n)
{
    return ImgIoWriteAt(io, at, p, n) == (i64)n ? 1 : Fail(CODEC_ERR_IO);
}

static void FormatEntry(const TiffEntry *e, u8 raw[TIFF_ENTRY_SIZE])
{
    PutLE16(raw, e->te_tag);
    PutLE16(raw + 2, e->te_type);
    PutLE32(raw + 4, e->te_count);
    std::memcpy(raw + 8, e->te_value, 4);
}

// Items of a host-order value to file order ("II") in out.
static void ValueToFile(u32 type, const void *value, u32 size, u8 *out)
{
    const u8 *in = (const u8 *)value;
    if (type == TIFF_SHORT) {
        for (u32 i = 0; i + 2 <= size; i += 2) {
            u16 v;
            std::memcpy(&v, in + i, 2);
            PutLE16(out + i, v);
        }
    } else if (type == TIFF_LONG || type == TIFF_RATIONAL) {
        for (u32 i = 0; i + 4 <= size; i += 4) {
            u32 v;
            std::memcpy(&v, in + i, 4);
            PutLE32(out + i, v);
        }
    } else {
        std::memcpy(out, in, size);
    }
}

// Rewrites one 12-byte entry where it was read, always in little-endian order. For data outside
// the entry, value is its file offset. TiffSetTag may move the directory, so an entry fetched
// before such a call must be fetched again first. The caller's copy is not updated.
int TiffPatchEntry(ImgIo *io, const TiffEntry *e, u32 type, u32 count, u32 value)
{
    TiffEntry n = *e;
    n.te_type = (u16)type;
    n.te_count = count;
    // A single SHORT occupies the first two bytes and the rest is cleared: 300 becomes 2C 01 00
    // 00.
    if (type == TIFF_SHORT && count == 1) {
        PutLE16(n.te_value, value);
        n.te_value[2] = n.te_value[3] = 0;
    } else {
        PutLE32(n.te_value, value);
    }
    u8 raw[TIFF_ENTRY_SIZE];
    FormatEntry(&n, raw);
    return WriteAt(io, e->te_filePos, raw, sizeof raw);
}

// Rounds up to an even offset: 113 becomes 114, and 114 stays.
static u64 Even(u64 v) { return (v + 1) & ~(u64)1; }

// Stores a host-order value of size bytes under a tag, creating header and directory where needed.
// The value goes out first, then the directory, then the offset pointing to it.
int TiffSetTag(ImgIo *io, u32 kind, u32 tag, const void *value, u32 size)
{
    TiffState *st = TiffThreadState();
    u32 type = TiffTagType(tag);
    u32 item = TiffTypeSize(type);
    // The test for type comes first, because an unknown tag has item size 0 and the remainder
    // would divide by it.
    if (!type || size == 0 || size % item)
        return Fail(CODEC_ERR_ARGUMENT);
    TiffHeader h;
    if (!TiffReadHeader(io, &h)) {
        if (TiffLastStatus() == CODEC_ERR_IO)
            return 0;
        // The zero first-directory offset makes the load below end with CODEC_ERR_MISSING, which
        // leads to the branch that builds a directory. An empty file thus gets its header at 0 and
        // its directory, or a value written ahead of it, at 8.
        u8 raw[TIFF_HEADER_SIZE] = { 'I', 'I', TIFF_VERSION, 0, 0, 0, 0, 0 };
        if (!WriteAt(io, 0, raw, sizeof raw))
            return 0;
        st->ts_swap = 0;
    } else if (st->ts_swap) {
        return Fail(CODEC_ERR_UNSUPPORTED);    // the program writes "II" files only
    }
    i64 fileSize = ImgIoSize(io);
    if (fileSize < 0)
        return Fail(CODEC_ERR_IO);

    TiffDir dir;
    u32 next = 0;
    // One spare entry, since at most one tag is inserted per call.
    if (TiffLoadDirectory(io, kind, &dir, 1)) {
        u64 dirEnd = dir.td_offset + 2 + (u64)dir.td_count * TIFF_ENTRY_SIZE + 4;
        u8 raw[4];
        if (ImgIoReadAt(io, dirEnd - 4, raw, 4) != 4) {
            TiffDirFree(&dir);
            return Fail(CODEC_ERR_IO);
        }
        // Kept so that the rewritten directory still leads to those after it.
        next = GetLE32(raw);
        // Values and the grown directory go where the directory was only
        // when nothing follows it; otherwise after everything.
        st->ts_dirPos = dirEnd == (u64)fileSize ? dir.td_offset : Even((u64)fileSize);
    } else {
        // Only a chain read to its end without a match may be extended; after any other failure
        // pointerPos would not be a usable place to link from.
        if (TiffLastStatus() != CODEC_ERR_MISSING)
            return 0;
        u64 pointerPos = dir.td_pointerPos;
        // Three starting entries and one slot for the tag being set.
        dir.td_entries = (TiffEntry *)MemAlloc(sizeof(TiffEntry) * 4);
        if (!dir.td_entries)
            return Fail(CODEC_ERR_NOMEM);
        dir.td_capacity = 4;
        dir.td_count = 3;
        dir.td_pointerPos = pointerPos;
        // In ascending order, which the insertion below relies on to find its place.
        static const u16 Tags[3] = { TIFFTAG_NEWSUBFILETYPE, TIFFTAG_STRIPOFFSETS, TIFFTAG_STRIPBYTECOUNTS };
        for (u32 i = 0; i < 3; i++) {
            TiffEntry &e = dir.td_entries[i];
            std::memset(&e, 0, sizeof e);
            e.te_tag = Tags[i];
            e.te_type = TIFF_LONG;
            // The strip entries start with no items. NewSubfileType takes kind itself, and DirKind
            // judges the directory by bit 0 of it on later loads.
            e.te_count = i == 0 ? 1 : 0;
            if (i == 0)
                PutLE32(e.te_value, kind);
        }
        st->ts_dirPos = Even((u64)fileSize);
    }

    // For the two strip tags the value is not read: the call just makes sure that the directory
    // exists and writes it out, keeping any strip entries already there.
    if (tag != TIFFTAG_STRIPOFFSETS && tag != TIFFTAG_STRIPBYTECOUNTS) {
        u8 *fileValue = (u8 *)MemAlloc(size);
        if (!fileValue) {
            TiffDirFree(&dir);
            return Fail(CODEC_ERR_NOMEM);
        }
        ValueToFile(type, value, size, fileValue);
        TiffEntry *e = nullptr;
        for (u32 i = 0; i < dir.td_count; i++)
            if (dir.td_entries[i].te_tag == tag)
                e = &dir.td_entries[i];
        u32 count = size / item;
        bool overwrite = false;
        if (!e) {
            u32 at = 0;
            while (at < dir.td_count && dir.td_entries[at].te_tag < tag)
                at++;
            // Uses the spare slot reserved at load or creation; without it this would write past
            // the array.
            std::memmove(&dir.td_entries[at + 1], &dir.td_entries[at],
                         sizeof(TiffEntry) * (dir.td_count - at));
            dir.td_count++;
            e = &dir.td_entries[at];
            std::memset(e, 0, sizeof *e);
            e->te_tag = (u16)tag;
        } else {
            // Old data is reused only if type and count are unchanged and it lies inside the file.
            // The comparison needs the old type and count, so both are assigned after it.
            u64 old = GetLE32(e->te_value);
            overwrite = e->te_type == type && e->te_count == count && size > 4
                        && old + size <= (u64)fileSize;
        }
        e->te_type = (u16)type;
        int ok = 1;
        if (size <= 4) {
            // Unused bytes are cleared, so a SHORT of 1 is stored as 01 00 00 00.
            std::memset(e->te_value, 0, 4);
            std::memcpy(e->te_value, fileValue, size);
        } else if (overwrite) {
            ok = WriteAt(io, GetLE32(e->te_value), fileValue, size);
        } else {
            // The value takes the place planned for the directory, which moves behind it: 13 bytes
            // at 100 put the directory at 114.
            ok = WriteAt(io, st->ts_dirPos, fileValue, size);
            PutLE32(e->te_value, (u32)st->ts_dirPos);
            st->ts_dirPos = Even(st->ts_dirPos + size);
        }
        e->te_count = count;
        MemFree(fileValue);
        if (!ok) {
            TiffDirFree(&dir);
            return 0;
        }
    }

    // The directory: count, entries, next offset; then the pointer to it.
    size_t bytes = 2 + (size_t)dir.td_count * TIFF_ENTRY_SIZE + 4;
    u8 *raw = (u8 *)MemAlloc(bytes);
    if (!raw) {
        TiffDirFree(&dir);
        return Fail(CODEC_ERR_NOMEM);
    }
    PutLE16(raw, dir.td_count);
    for (u32 i = 0; i < dir.td_count; i++)
        FormatEntry(&dir.td_entries[i], raw + 2 + (size_t)i * TIFF_ENTRY_SIZE);
    PutLE32(raw + bytes - 4, next);
    u8 pointer[4];
    PutLE32(pointer, (u32)st->ts_dirPos);
    // The pointer is written last and only if the directory was written, so a failed write of a
    // relocated directory leaves the chain leading to the old one. The first test keeps the
    // directory within reach of 32-bit offsets.
    int ok = st->ts_dirPos + bytes <= 0xFFFFFFFFu
             && WriteAt(io, st->ts_dirPos, raw, bytes)
             && WriteAt(io, dir.td_pointerPos, pointer, 4);
    MemFree(raw);
    TiffDirFree(&dir);
    return ok ? 1 : (TiffLastStatus() == CODEC_OK ? Fail(CODEC_ERR_ARGUMENT) : 0);
}

// }==== writing tags
