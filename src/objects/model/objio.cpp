// objects/model/objio.cpp - the object and lasso file at byte level: the version-10
// writer and the reader of versions 1 to 10.
#include "objects/model/objio.h"
#include <cstdlib>
#include <cstring>
#include "objects/model/layertable.h"
#include "objects/model/objreport.h"
#include "shell/mem.h"

// Turns a tree of objects into the bytes of the file and back. Writing appends fields in file
// order to a growing ObjBytes: header, embedded files, layers, then objects. Reading moves a
// Reader cursor over the same order, with version tests for fields that older files lack or store
// differently. The fields carry no tags, so a writer and its reader must change together. Failure
// is sticky on both sides: once bf_failed or rd_ok records it, appends do nothing and reads give
// zeros, and the entry points return 0.
static const char SourceName[] = "objio";

// The text style block is copied by offset, not by member, so these must match its layout. They
// form a chain: glyph face 68 + 260 = 328 for the origin, + 8 = 336 for the glyph box, + 16 = 352
// for the font flag, + 4 = 356 for the font.
enum {
    TEXT_FACE_AT = 0,           // byte offsets in a TextStyleBlock
    TEXT_STYLE_WORDS_AT = 44,   // point size, width, alignment, tracking, spacing
    TEXT_GLYPH_FACE_AT = 68,
    TEXT_GLYPH_FACE_SIZE = 260,
    TEXT_ORIGIN_AT = 328,
    TEXT_GLYPH_BOX_AT = 336,
    TEXT_FONT_FLAG_AT = 352,
    TEXT_FONT_AT = 356,         // LOGFONT: five words, eight bytes, 32-byte face
    TEXT_FONT_FACE_AT = TEXT_FONT_AT + 28,
    TEXT_FONT_FACE_SIZE = 32,
    TEXT_FILE_FACE = 144,       // glyph face characters kept in the file
    LAYER_ENTRY_SIZE = 4 + LAYER_NAME_MAX,
    TEXT_LINE_GLYPHS = 2,       // the glyph count among a line's three words
    NODE_SIZE = 28,
    OLD_RAMP_COLOURS = 256,
};

// Writer and reader both ask this to decide whether a colour table follows the fill words; the
// file has no other sign of it, so the answer must be the same for both.
static bool HasRamp(i32 kind) { return kind == OBJ_FILL_CIRCULAR || kind == OBJ_FILL_LINEAR; }

// A new fill kind has to be added here as well, or ReadAttributes turns it into no fill on
// loading.
static bool KnownFill(i32 kind)
{
    switch (kind) {
    case OBJ_FILL_NONE: case OBJ_FILL_SOLID: case OBJ_FILL_4PT: case OBJ_FILL_5PT:
    case OBJ_FILL_CIRCULAR: case OBJ_FILL_BITMAP: case OBJ_FILL_LINEAR:
        return true;
    default:
        return false;
    }
}

// {==== writing ====

void ObjBytesAppend(ObjBytes *b, const void *data, size_t size)
{
    // After one failure later appends are dropped, so the writers need not check each call; the
    // flag is looked at once at the end.
    if (b->bf_failed || !size)
        return;
    if (b->bf_size + size > b->bf_capacity) {
        size_t cap = b->bf_capacity ? b->bf_capacity : 4096;
        // Doubles until the data fits: 4000 bytes held and 5000 more need 9000, so a capacity of
        // 4096 goes to 8192 and then 16384.
        while (cap < b->bf_size + size)
            cap *= 2;
        u8 *grown = (u8 *)std::realloc(b->bf_data, cap);
        // A failed realloc leaves the old block alive and still owned by b, so ObjBytesFree is
        // needed after a failure too.
        if (!grown) {
            b->bf_failed = 1;
            return;
        }
        b->bf_data = grown;
        b->bf_capacity = cap;
    }
    std::memcpy(b->bf_data + b->bf_size, data, size);
    b->bf_size += size;
}

void ObjBytesFree(ObjBytes *b)
{
    std::free(b->bf_data);
    // Clearing the whole struct also clears bf_failed, so the buffer can be filled again.
    std::memset(b, 0, sizeof *b);
}

static void PutByte(ObjBytes *b, u32 v)
{
    u8 c = (u8)v;
    ObjBytesAppend(b, &c, 1);
}

static void PutWord(ObjBytes *b, i32 v)
{
    u32 u = (u32)v;
    // Words are stored low byte first by shifting, whatever the byte order of the machine; GetWord
    // puts them together the same way.
    u8 c[4] = { (u8)u, (u8)(u >> 8), (u8)(u >> 16), (u8)(u >> 24) };
    ObjBytesAppend(b, c, 4);
}

static void PutWords(ObjBytes *b, const i32 *v, int n)
{
    for (int i = 0; i < n; i++)
        PutWord(b, v[i]);
}

// A zero-padded text field of `size` bytes; the text is cut to leave a zero.
static void PutText(ObjBytes *b, const char *text, size_t size)
{
    // Size must lie between 1 and the length of this array. The callers pass the path field or the
    // layer name field, and the zero fill gives the padding.
    char field[OBJFILE_PATH_FIELD + LAYER_NAME_MAX] = {};
    size_t n = text ? strnlen(text, size - 1) : 0;
    std::memcpy(field, text, n);
    ObjBytesAppend(b, field, size);
}

void ObjPutColor13(ObjBytes *b, const ColorRec *c)
{
    // The three colour models lie one after another, each followed by its own alpha, at bytes 3, 8
    // and 12. ObjGetColor13 reads by these positions but sets the alphas to 255 instead of taking
    // them.
    const u8 v[OBJFILE_COLOR13] = {
        c->cr_red, c->cr_green, c->cr_blue, c->cr_alpha,
        c->cr_cyan, c->cr_magenta, c->cr_yellow, c->cr_black, c->cr_cmykAlpha,
        c->cr_hue, c->cr_light, c->cr_sat, c->cr_hlsAlpha,
    };
    ObjBytesAppend(b, v, sizeof v);
}

// The file holds layer positions, not ids. Without a table the position is 0, and an id that is
// not found gives -1.
static i32 LayerPosition(const LayerTable *t, i32 id)
{
    if (!t)
        return 0;
    for (i32 i = 0; i < t->lt_count; i++)
        if ((i32)t->lt_records[i].lr_id == id)
            return i;
    return -1;
}

static void WriteAttributes(const ObjWriteSource *src, ObjBytes *b, const ObjAttributes *a)
{
    PutByte(b, a->oa_edgeOverFill);
    PutByte(b, a->oa_fillColoursTranslucent);
    PutByte(b, a->oa_fillTranslucent);
    PutByte(b, a->oa_outlineOnly);
    const i32 edge[5] = { a->oa_edgeOpacity, a->oa_nibShape, a->oa_nibWidth, a->oa_nibHeight, a->oa_nibAngle };
    PutWords(b, edge, 5);
    ObjPutColor13(b, &a->oa_edgeColour);
    const i32 fill[7] = { a->oa_fillOpacity, a->oa_fillKind, a->oa_gradientAngle, a->oa_gradientCentreX,
                          a->oa_gradientCentreY, a->oa_rampFirst, a->oa_rampCount };
    PutWords(b, fill, 7);
    if (HasRamp(a->oa_fillKind)) {
        const ColorRec none = {};
        // The full number of entries is written even without a table, as empty colours, because
        // the reader expects a fixed count for these kinds.
        for (int i = 0; i < OBJ_RAMP_ENTRIES; i++)
            ObjPutColor13(b, a->oa_rampTable ? &a->oa_rampTable[i] : &none);
    }
    // Gradient points are written for every fill kind, unlike the ramp above and the bitmap fields
    // below.
    for (const ObjGradientPoint &p : a->oa_points) {
        PutWord(b, p.gp_x);
        PutWord(b, p.gp_y);
        ObjPutColor13(b, &p.gp_colour);
    }
    if (a->oa_fillKind == OBJ_FILL_BITMAP) {
        char path[OBJFILE_PATH_FIELD] = {};
        i32 p1 = -1, p2 = 0;
        // A fill that cannot be looked up still writes all its fields, with an empty path, so the
        // fields after it stay in place.
        if (!src->ws_fillEntry || !src->ws_fillEntry(src->ws_ctx, a->oa_bitmapFill, path, &p1, &p2))
            path[0] = 0;
        path[OBJFILE_PATH_FIELD - 1] = 0;
        PutText(b, path, OBJFILE_PATH_FIELD);
        PutWord(b, p1);
        PutWord(b, p2);
        PutWord(b, (i32)a->oa_maskWord);
    }
    PutWord(b, a->oa_edgeSoftness);
    PutWord(b, a->oa_fillSoftness);
    // The reserved fields are written back as they were read, so loading and saving a file of
    // version 7 or later keeps their values.
    PutByte(b, a->oa_reserved0);
    PutWords(b, a->oa_reserved1, 3);
    PutByte(b, a->oa_shadowOn);
    PutByte(b, a->oa_shadowOnBackground);
    const i32 shadow[4] = { a->oa_shadowDistance, a->oa_shadowAngle, a->oa_shadowSoftness, a->oa_shadowOpacity };
    PutWords(b, shadow, 4);
    ObjPutColor13(b, &a->oa_reservedColour);
    ObjPutColor13(b, &a->oa_shadowColour);
}

static void WriteList(const ObjWriteSource *src, ObjBytes *b, const ObjList *list, int topLevel);

static i32 BlockWord(const TextStyleBlock *s, int at)
{
    i32 v;
    // Copying through memcpy reads a word from the byte offset without treating the block as an
    // array of i32.
    std::memcpy(&v, (const u8 *)s + at, 4);
    return v;
}

static void WriteText(const ObjWriteSource *src, ObjBytes *b, const ObjTextRecord *t)
{
    const TextStyleBlock *s = &t->tr_style;
    const u8 *bytes = (const u8 *)s;
    PutWord(b, t->tr_lineCount);
    // This word and the other constant zeros in this function are placeholders; ReadText reads
    // them and throws them away.
    PutWord(b, 0);
    ObjBytesAppend(b, bytes + TEXT_FACE_AT, 4);
    PutWord(b, 0);
    PutWord(b, 0);
    for (int i = 0; i < 5; i++)
        PutWord(b, BlockWord(s, TEXT_STYLE_WORDS_AT + 4 * i));
    PutWord(b, 0);
    char face[TEXT_FILE_FACE];
    // Only the first 144 of the 260 face bytes go to the file, so the last one kept is forced to
    // zero to end a longer name.
    std::memcpy(face, bytes + TEXT_GLYPH_FACE_AT, sizeof face);
    face[TEXT_FILE_FACE - 1] = 0;
    ObjBytesAppend(b, face, sizeof face);
    // Six words from offset 328 reach to 352, so this loop writes the two origin words and the
    // four glyph box words together.
    for (int i = 0; i < 6; i++)
        PutWord(b, BlockWord(s, TEXT_ORIGIN_AT + 4 * i));
    i32 flag = BlockWord(s, TEXT_FONT_FLAG_AT);
    PutWord(b, flag);
    // The font's own face name is not written; ReadText rebuilds it from the glyph face. With a
    // flag of 0 nothing follows, and the reader tests the same word.
    if (flag) {
        for (int i = 0; i < 5; i++)
            PutWord(b, BlockWord(s, TEXT_FONT_AT + 4 * i));
        ObjBytesAppend(b, bytes + TEXT_FONT_AT + 20, 8);
    }
    for (i32 i = 0; i < t->tr_lineCount; i++) {
        PutWords(b, t->tr_lines[i].tl_words, 3);
        WriteList(src, b, &t->tr_lines[i].tl_glyphs, 0);
    }
}

static void WriteObject(const ObjWriteSource *src, ObjBytes *b, ObjRecord *o)
{
    PutByte(b, o->or_kind);
    PutWord(b, (i32)o->or_subFlags);
    PutByte(b, o->or_glyphChar);
    PutWords(b, o->or_displayBox, 4);
    PutWords(b, o->or_baseBox, 4);
    PutWords(b, o->or_glyphBox, 4);
    // ReadObject skips this position, because objects that are read all go to the layer the sink
    // names.
    PutWord(b, LayerPosition(src->ws_layers, o->or_layer));
    WriteAttributes(src, b, o->or_attr);
    const ObjTransform *x = o->or_transform;
    const i32 xf[10] = { x->ot_centreX, x->ot_centreY, x->ot_skew, x->ot_width0, x->ot_height0,
                         x->ot_width, x->ot_height, x->ot_angle, x->ot_transX, x->ot_transY };
    PutWords(b, xf, 10);
    switch (o->or_kind) {
    case OBJ_RECT:
    case OBJ_OVAL:
        PutWords(b, ObjBoxGeometry(o), 4);
        break;
    case OBJ_CLOSED_PATH:
    case OBJ_OPEN_PATH: {
        const ObjPath *p = ObjPathOf(o);
        PutWord(b, p->op_count);
        for (i32 i = 0; i < p->op_count; i++) {
            const ObjNode &n = p->op_nodes[i];
            const i32 w[7] = { n.on_x, n.on_y, n.on_inX, n.on_inY, n.on_outX, n.on_outY, (i32)n.on_flags };
            PutWords(b, w, 7);
        }
        break;
    }
    case OBJ_TEXT:
        WriteText(src, b, ObjTextOf(o));
        break;
    // Every remaining kind keeps a member list as its geometry, so a new kind with other geometry
    // needs its own case here and in ReadGeometry.
    default:
        WriteList(src, b, ObjMembers(o), 0);
        break;
    }
}

static void WriteList(const ObjWriteSource *src, ObjBytes *b, const ObjList *list, int topLevel)
{
    for (ObjRecord *o = list ? list->ol_head : nullptr; o; o = o->or_next) {
        // The selection counts only at the top level: members of a selected group are written
        // whether or not they are selected themselves.
        if (topLevel && src->ws_selectedOnly && !o->or_selected)
            continue;
        // A 1 stands before each object and a 0 ends the list, so no count is needed. An empty or
        // null list is just the 0.
        PutWord(b, 1);
        WriteObject(src, b, o);
    }
    PutWord(b, 0);
}

// The paths of the bitmap fills of every object, members first; a path
// already listed is not added again (exact comparison).
struct PathList {
    char (*pl_paths)[OBJFILE_PATH_FIELD];
    i32 pl_count, pl_capacity;
    int pl_failed;
};

// Walks the object tree and gathers each bitmap path once, so that a file used by several fills is
// embedded once.
static void CollectPaths(const ObjWriteSource *src, const ObjList *list, PathList *pl)
{
    for (ObjRecord *o = list ? list->ol_head : nullptr; o; o = o->or_next) {
        if (ObjIsComposite(o->or_kind) && o->or_geometry)
            CollectPaths(src, ObjMembers(o), pl);
        if (o->or_attr->oa_fillKind != OBJ_FILL_BITMAP || o->or_kind == OBJ_OPEN_PATH)
            continue;
        char path[OBJFILE_PATH_FIELD] = {};
        i32 p1, p2;
        // A fill without an entry has no file to embed and is passed over, while WriteAttributes
        // still writes its fields.
        if (!src->ws_fillEntry || !src->ws_fillEntry(src->ws_ctx, o->or_attr->oa_bitmapFill, path, &p1, &p2))
            continue;
        path[OBJFILE_PATH_FIELD - 1] = 0;
        bool known = false;
        for (i32 i = 0; i < pl->pl_count && !known; i++)
            known = std::strcmp(pl->pl_paths[i], path) == 0;
        if (known)
            continue;
        if (pl->pl_count == pl->pl_capacity) {
            i32 cap = pl->pl_capacity ? pl->pl_capacity * 2 : 16;
            void *grown = std::realloc(pl->pl_paths, sizeof(pl->pl_paths[0]) * (size_t)cap);
            if (!grown) {
                // The flag outlives the return through nested lists, and WriteEmbedded turns it
                // into a failed write. The paths gathered so far stay in the list for it to free.
                pl->pl_failed = 1;
                return;
            }
            pl->pl_paths = (char (*)[OBJFILE_PATH_FIELD])grown;
            pl->pl_capacity = cap;
        }
        std::memcpy(pl->pl_paths[pl->pl_count++], path, OBJFILE_PATH_FIELD);
    }
}

static void WriteEmbedded(const ObjWriteSource *src, ObjBytes *b)
{
    PathList pl = {};
    CollectPaths(src, src->ws_objects, &pl);
    if (pl.pl_failed)
        b->bf_failed = 1;
    PutWord(b, pl.pl_count);
    for (i32 i = 0; i < pl.pl_count && !b->bf_failed; i++) {
        PutText(b, pl.pl_paths[i], OBJFILE_PATH_FIELD);
        // The length is not known until the file's bytes are in, so a zero word is written and
        // patched later. Its place is kept as an offset because appending may move the buffer.
        size_t at = b->bf_size;
        PutWord(b, 0);
        if (b->bf_failed)
            break;
        size_t start = b->bf_size;
        if (!src->ws_fileBytes || !src->ws_fileBytes(src->ws_ctx, pl.pl_paths[i], b)) {
            // Cutting back to start drops whatever a failed call had appended, and the length word
            // stays 0.
            b->bf_size = start;     // unreadable: embedded empty
            continue;
        }
        u32 length = (u32)(b->bf_size - start);
        // The reader takes the length as a signed word and refuses negative ones, so a longer file
        // fails the write.
        if (b->bf_size - start > 0x7FFFFFFF)
            b->bf_failed = 1;
        if (!b->bf_failed) {
            const u8 c[4] = { (u8)length, (u8)(length >> 8), (u8)(length >> 16), (u8)(length >> 24) };
            std::memcpy(b->bf_data + at, c, 4);
        }
    }
    std::free(pl.pl_paths);
}

int ObjWriteBytes(const ObjWriteSource *src, ObjBytes *b)
{
    // The third byte tells the reader whether embedded files follow the header, the fourth holds
    // the version that picks the layout.
    const u8 magic[4] = { 'z', 'o', (u8)(src->ws_embed ? 'b' : 'o'), OBJFILE_VERSION };
    ObjBytesAppend(b, magic, 4);
    PutWord(b, src->ws_width);
    PutWord(b, src->ws_height);
    ObjPutColor13(b, &src->ws_canvas);
    if (src->ws_embed)
        WriteEmbedded(src, b);
    const LayerTable *t = src->ws_layers;
    PutWord(b, t ? t->lt_count : 0);
    for (i32 i = 0; t && i < t->lt_count; i++) {
        // Flags and name are saved, the id is not: objects refer to a layer by its position in
        // this table.
        PutWord(b, (i32)t->lt_records[i].lr_flags);
        PutText(b, t->lt_records[i].lr_name, LAYER_NAME_MAX);
    }
    WriteList(src, b, src->ws_objects, 1);
    return !b->bf_failed;
}

// }====

// {==== reading ====

struct Reader {
    const u8 *rd_at;
    const u8 *rd_end;
    int rd_version;
    int rd_embedded;
    int rd_ok;                  // 0 once anything failed
    int rd_fillFailed;
    const ObjReadSink *rd_sink;
};

static size_t Left(const Reader *r) { return (size_t)(r->rd_end - r->rd_at); }

// The next n bytes, or null (and the read failed) when the file is short.
static const u8 *Take(Reader *r, size_t n)
{
    // Every read from the file goes through here. A short file sets rd_ok to 0, and from then on
    // even a read that would fit gives null, so the cursor cannot go on from a wrong place.
    if (!r->rd_ok || Left(r) < n) {
        r->rd_ok = 0;
        return nullptr;
    }
    const u8 *p = r->rd_at;
    r->rd_at += n;
    return p;
}

static u8 GetByte(Reader *r)
{
    const u8 *p = Take(r, 1);
    // Zero stands for both a real zero and a failed read, so code that acts on the value has to
    // look at rd_ok.
    return p ? *p : 0;
}

static i32 GetWord(Reader *r)
{
    const u8 *p = Take(r, 4);
    return p ? (i32)((u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24) : 0;
}

static void GetWords(Reader *r, i32 *v, int n)
{
    for (int i = 0; i < n; i++)
        v[i] = GetWord(r);
}

static void Fail(Reader *r) { r->rd_ok = 0; }

// Fails the read unless `count` items of at least `each` bytes can follow.
static bool CountFits(Reader *r, i32 count, size_t each)
{
    // Dividing the bytes left avoids a product that could overflow: with 100 bytes left and 28 per
    // item, 3 pass and 4 fail. It runs before arrays are allocated, so a damaged count cannot ask
    // for more than the file could fill.
    if (count < 0 || (size_t)count > Left(r) / each) {
        Fail(r);
        return false;
    }
    return true;
}

static void NoMemory(Reader *r, int line)
{
    ObjReportSourceError(SourceName, line);
    Fail(r);
}

void ObjGetColor13(const u8 *p, ColorRec *c)
{
    std::memset(c, 0, sizeof *c);
    // Bytes 3, 8 and 12, the alphas, are skipped; a colour that is read is always fully opaque in
    // all three models.
    c->cr_red = p[0];
    c->cr_green = p[1];
    c->cr_blue = p[2];
    c->cr_cyan = p[4];
    c->cr_magenta = p[5];
    c->cr_yellow = p[6];
    c->cr_black = p[7];
    c->cr_hue = p[9];
    c->cr_light = p[10];
    c->cr_sat = p[11];
    c->cr_alpha = c->cr_cmykAlpha = c->cr_hlsAlpha = 255;
}

static void ReadColor13(Reader *r, ColorRec *c)
{
    if (const u8 *p = Take(r, OBJFILE_COLOR13))
        ObjGetColor13(p, c);
}

// A colour of files before version 6: bgr (edge and ramp colours, byte 0
// blue) or rgb (gradient points), one unused byte, alpha 255.
static void ReadOldColour(Reader *r, ColorRec *c, bool bgr)
{
    const u8 *p = Take(r, 4);
    if (!p)
        return;
    std::memset(c, 0, sizeof *c);
    c->cr_red = bgr ? p[2] : p[0];
    c->cr_green = p[1];
    c->cr_blue = bgr ? p[0] : p[2];
    c->cr_alpha = 255;
    // Old files hold only red, green and blue, so the other two models are worked out from them.
    ColorRecSyncModels(c, COLOR_SYNC_FROM_RGB);
}

static void ReadColour(Reader *r, ColorRec *c, bool bgr)
{
    if (r->rd_version >= 6)
        ReadColor13(r, c);
    else
        ReadOldColour(r, c, bgr);
}

// Centre values of files before version 5 are 1/116 of the box.
static i32 OldCentre(i32 v)
{
    // A centre of 58, half of 116, becomes 58000 / 116 = 500, so newer files count in thousandths.
    // The product is taken unsigned because a damaged value could overflow a signed one.
    return (i32)((u32)v * 1000u) / 116;
}

static void ReadRamp(Reader *r, ObjAttributes *a)
{
    // The table hangs on the attributes before any colour is read, so after a later failure it is
    // still reached from the object that ReadObject frees.
    a->oa_rampTable = (ColorRec *)ObjAlloc(sizeof(ColorRec) * OBJ_RAMP_ENTRIES);
    if (!a->oa_rampTable) {
        NoMemory(r, __LINE__);
        return;
    }
    if (r->rd_version >= 9) {
        for (int i = 0; i < OBJ_RAMP_ENTRIES; i++)
            ReadColor13(r, &a->oa_rampTable[i]);
        return;
    }
    // Old files hold 256 colours: those before the ramp start are dropped,
    // the following fill the slots, the last slot takes what is left over.
    int slot = 0;
    // With a ramp start of 10, colours 0 to 9 overwrite each other in slot 0, then colour 10 lands
    // there and the slot moves on. All 256 are read in any case, to keep the cursor in step.
    for (int i = 0; i < OLD_RAMP_COLOURS && r->rd_ok; i++) {
        ReadColour(r, &a->oa_rampTable[slot], true);
        if (i >= a->oa_rampFirst && slot < OBJ_RAMP_ENTRIES - 1)
            slot++;
    }
    // The colours were moved down to slot 0, so the start moves with them and the count is held to
    // the table's length.
    a->oa_rampFirst = 0;
    if (a->oa_rampCount > OBJ_RAMP_ENTRIES)
        a->oa_rampCount = OBJ_RAMP_ENTRIES;
}

static void ReadBitmapFill(Reader *r, ObjAttributes *a)
{
    // The path field has a different length before version 5; taking the wrong one would shift
    // everything after it.
    size_t field = r->rd_version >= 5 ? OBJFILE_PATH_FIELD : OBJFILE_OLD_PATH_FIELD;
    const u8 *p = Take(r, field);
    if (!p)
        return;
    char path[OBJFILE_PATH_FIELD] = {};
    std::memcpy(path, p, field);
    path[field - 1] = 0;
    i32 p1 = -1, p2 = 0;
    if (r->rd_version >= 8) {
        p1 = GetWord(r);
        p2 = GetWord(r);
    }
    if (!r->rd_ok)
        return;
    i32 index = -1;
    // Once a load has returned less than -1, no further fill is tried in this file.
    if (!r->rd_fillFailed && r->rd_sink->rs_fillLoad)
        index = r->rd_sink->rs_fillLoad(r->rd_sink->rs_ctx, path, r->rd_embedded, p1, p2);
    if (index >= 0) {
        a->oa_bitmapFill = index;
    } else {
        // A missing bitmap does not fail the read: the object stays, without a fill. An index of
        // -1 drops just this fill, a lower one also sets rd_fillFailed, which reaches the caller
        // as rr_fillFailed.
        a->oa_fillKind = OBJ_FILL_NONE;
        a->oa_bitmapFill = -1;
        if (index < -1)
            r->rd_fillFailed = 1;
    }
}

static void ReadAttributes(Reader *r, ObjAttributes *a)
{
    a->oa_edgeOverFill = GetByte(r);
    a->oa_fillColoursTranslucent = GetByte(r);
    a->oa_fillTranslucent = GetByte(r);
    a->oa_outlineOnly = GetByte(r);
    a->oa_edgeOpacity = GetWord(r);
    a->oa_nibShape = GetWord(r);
    a->oa_nibWidth = GetWord(r);
    a->oa_nibHeight = GetWord(r);
    a->oa_nibAngle = GetWord(r);
    ReadColour(r, &a->oa_edgeColour, true);
    a->oa_fillOpacity = GetWord(r);
    a->oa_fillKind = GetWord(r);
    a->oa_gradientAngle = GetWord(r);
    a->oa_gradientCentreX = GetWord(r);
    a->oa_gradientCentreY = GetWord(r);
    if (r->rd_version <= 4) {
        a->oa_gradientCentreX = OldCentre(a->oa_gradientCentreX);
        a->oa_gradientCentreY = OldCentre(a->oa_gradientCentreY);
    }
    a->oa_rampFirst = GetWord(r);
    a->oa_rampCount = GetWord(r);
    // Stops before the kind is used, because after a short read it would be a zero that did not
    // come from the file.
    if (!r->rd_ok)
        return;
    if (HasRamp(a->oa_fillKind))
        ReadRamp(r, a);
    for (ObjGradientPoint &p : a->oa_points) {
        p.gp_x = GetWord(r);
        p.gp_y = GetWord(r);
        ReadColour(r, &p.gp_colour, false);
    }
    if (a->oa_fillKind == OBJ_FILL_BITMAP) {
        ReadBitmapFill(r, a);
        // Read even when ReadBitmapFill has just changed the kind to none, since the word is in
        // the file either way.
        a->oa_maskWord = r->rd_version >= 3 ? (u32)GetWord(r) : 0;
    }
    // A kind the table does not know has no fields of its own (the layout
    // above read none); every renderer and writer would take it for
    // something else, so it is no fill.
    if (!KnownFill(a->oa_fillKind))
        a->oa_fillKind = OBJ_FILL_NONE;
    // Files up to version 6 end their attributes here, and the softness and shadow fields keep the
    // values the new object came with.
    if (r->rd_version <= 6 || !r->rd_ok)
        return;
    a->oa_edgeSoftness = GetWord(r);
    a->oa_fillSoftness = GetWord(r);
    a->oa_reserved0 = GetByte(r);
    GetWords(r, a->oa_reserved1, 3);
    a->oa_shadowOn = GetByte(r);
    a->oa_shadowOnBackground = GetByte(r);
    a->oa_shadowDistance = GetWord(r);
    a->oa_shadowAngle = GetWord(r);
    a->oa_shadowSoftness = GetWord(r);
    a->oa_shadowOpacity = GetWord(r);
    // Version 7 files hold these fields, so they are read to move the cursor, but fixed values
    // replace them.
    if (r->rd_version == 7) {
        a->oa_shadowOpacity = 255;
        a->oa_shadowDistance = 5;
        a->oa_shadowSoftness = 3;
        a->oa_shadowAngle = 0;
        a->oa_shadowOnBackground = 1;
    }
    ReadColor13(r, &a->oa_reservedColour);
    ReadColor13(r, &a->oa_shadowColour);
}

static void ReadList(Reader *r, ObjList *list, int depth);

static i32 ListLength(const ObjList *list)
{
    i32 n = 0;
    for (const ObjRecord *o = list->ol_head; o; o = o->or_next)
        n++;
    return n;
}

static void PutBlockWord(TextStyleBlock *s, int at, i32 v)
{
    std::memcpy((u8 *)s + at, &v, 4);
}

static void ReadText(Reader *r, ObjRecord *o, int depth)
{
    ObjTextRecord *t = (ObjTextRecord *)ObjAlloc(sizeof(ObjTextRecord));
    if (!t) {
        NoMemory(r, __LINE__);
        return;
    }
    o->or_geometry = t;
    // The line count comes first in the file but is tested only after the style fields, when the
    // bytes left are those of the lines.
    i32 lines = GetWord(r);
    GetWord(r);                 // reserved
    TextStyleBlock *s = &t->tr_style;
    u8 *bytes = (u8 *)s;
    // Version 1 text has only the line count and the reserved word before its lines; the style
    // block stays as allocated.
    if (r->rd_version >= 2) {
        if (const u8 *p = Take(r, 4))
            std::memcpy(bytes + TEXT_FACE_AT, p, 4);
        GetWord(r);
        GetWord(r);
        for (int i = 0; i < 5; i++)
            PutBlockWord(s, TEXT_STYLE_WORDS_AT + 4 * i, GetWord(r));
        GetWord(r);
        if (const u8 *p = Take(r, TEXT_FILE_FACE))
            std::memcpy(bytes + TEXT_GLYPH_FACE_AT, p, TEXT_FILE_FACE);
        bytes[TEXT_GLYPH_FACE_AT + TEXT_FILE_FACE - 1] = 0;
        for (int i = 0; i < 6; i++)
            PutBlockWord(s, TEXT_ORIGIN_AT + 4 * i, GetWord(r));
    }
    if (r->rd_version >= 5) {
        i32 flag = GetWord(r);
        PutBlockWord(s, TEXT_FONT_FLAG_AT, flag);
        if (flag) {
            for (int i = 0; i < 5; i++)
                PutBlockWord(s, TEXT_FONT_AT + 4 * i, GetWord(r));
            if (const u8 *p = Take(r, 8))
                std::memcpy(bytes + TEXT_FONT_AT + 20, p, 8);
            char *face = (char *)bytes + TEXT_FONT_FACE_AT;
            // The font face is not in the file, so the first 31 characters of the glyph face stand
            // in for it, with a zero after them.
            std::memcpy(face, bytes + TEXT_GLYPH_FACE_AT, TEXT_FONT_FACE_SIZE - 1);
            face[TEXT_FONT_FACE_SIZE - 1] = 0;
        }
    }
    // Each line takes three words and an end word at least; the text entry
    // edits at most OBJFILE_MAX_TEXT_LINES lines.
    if (!r->rd_ok || lines > OBJFILE_MAX_TEXT_LINES || !CountFits(r, lines, 16)) {
        Fail(r);
        return;
    }
    if (lines > 0) {
        t->tr_lines = (ObjTextLine *)ObjAlloc(sizeof(ObjTextLine) * (size_t)lines);
        if (!t->tr_lines) {
            NoMemory(r, __LINE__);
            return;
        }
    }
    // Set only once the array exists, so that a failure before this leaves no count without lines
    // behind it.
    t->tr_lineCount = lines;
    for (i32 i = 0; i < lines && r->rd_ok; i++) {
        ObjTextLine &l = t->tr_lines[i];
        GetWords(r, l.tl_words, 3);
        // Glyphs are objects in their own right, so a line goes one level deeper and counts toward
        // the depth limit.
        ReadList(r, &l.tl_glyphs, depth + 1);
        // The glyph count is what the list holds: the text entry walks the
        // list by it, and the writer writes it back.
        l.tl_words[TEXT_LINE_GLYPHS] = ListLength(&l.tl_glyphs);
    }
}

static void ReadGeometry(Reader *r, ObjRecord *o, int depth)
{
    switch (o->or_kind) {
    case OBJ_RECT:
    case OBJ_OVAL: {
        i32 *g = (i32 *)ObjAlloc(sizeof(i32) * 4);
        if (!g) {
            NoMemory(r, __LINE__);
            return;
        }
        o->or_geometry = g;
        GetWords(r, g, 4);
        break;
    }
    case OBJ_CLOSED_PATH:
    case OBJ_OPEN_PATH: {
        i32 count = GetWord(r);
        // A path needs two nodes; more than the file holds is damage.
        if (!r->rd_ok || count < 2 || !CountFits(r, count, NODE_SIZE)) {
            Fail(r);
            return;
        }
        ObjPath *p = (ObjPath *)ObjAlloc(sizeof(ObjPath));
        if (!p) {
            NoMemory(r, __LINE__);
            return;
        }
        o->or_geometry = p;
        p->op_nodes = (ObjNode *)ObjAlloc(sizeof(ObjNode) * (size_t)count);
        if (!p->op_nodes) {
            NoMemory(r, __LINE__);
            return;
        }
        // The count follows the array, so a path whose nodes could not be allocated is left with
        // none.
        p->op_count = count;
        for (i32 i = 0; i < count; i++) {
            ObjNode &n = p->op_nodes[i];
            n.on_x = GetWord(r);
            n.on_y = GetWord(r);
            n.on_inX = GetWord(r);
            n.on_inY = GetWord(r);
            n.on_outX = GetWord(r);
            n.on_outY = GetWord(r);
            n.on_flags = (u32)GetWord(r);
        }
        break;
    }
    case OBJ_TEXT:
        ReadText(r, o, depth);
        break;
    default: {
        ObjList *members = (ObjList *)ObjAlloc(sizeof(ObjList));
        if (!members) {
            NoMemory(r, __LINE__);
            return;
        }
        o->or_geometry = members;
        ReadList(r, members, depth + 1);
        // A crop or drill cuts its first member with the second; a join or
        // union is the path of its members. Neither can be made, edited or
        // drawn with fewer; an empty group is harmless and stays.
        const i32 n = r->rd_ok ? ListLength(members) : 0;
        if ((o->or_kind == OBJ_CROPPED && n < 2) || (o->or_kind == OBJ_JOINED && n < 1))
            Fail(r);
        break;
    }
    }
}

static ObjRecord *ReadObject(Reader *r, int depth)
{
    ObjRecord *o = ObjNew();
    if (!o) {
        Fail(r);
        return nullptr;
    }
    o->or_kind = GetByte(r);
    // Failing here skips the attributes and the geometry, so the switch in ReadGeometry never sees
    // an unknown kind. The reads in between give zeros.
    if (o->or_kind >= OBJ_KIND_COUNT)
        Fail(r);
    if (r->rd_version >= 4)
        o->or_subFlags = (u32)GetWord(r);
    o->or_glyphChar = GetByte(r);
    GetWords(r, o->or_displayBox, 4);
    GetWords(r, o->or_baseBox, 4);
    if (r->rd_version >= 2)
        GetWords(r, o->or_glyphBox, 4);
    if (r->rd_version >= 7)
        GetWord(r);             // the layer index: read objects join the active layer
    // Attributes and geometry choose their layout from values just read, so they are entered only
    // while those are real.
    if (r->rd_ok)
        ReadAttributes(r, o->or_attr);
    ObjTransform *x = o->or_transform;
    i32 xf[10];
    GetWords(r, xf, 10);
    *x = { xf[0], xf[1], xf[2], xf[3], xf[4], xf[5], xf[6], xf[7], xf[8], xf[9] };
    if (r->rd_ok)
        ReadGeometry(r, o, depth);
    if (!r->rd_ok) {
        // A half-read object is freed here and never joins a list, so callers need to clean up
        // only what was appended before it.
        ObjFree(o);
        return nullptr;
    }
    ObjSetLayer(o, r->rd_sink->rs_layer);
    return o;
}

static void ReadList(Reader *r, ObjList *list, int depth)
{
    // Groups and text lines call back into this function, so the limit bounds the stack a deeply
    // nested file can use.
    if (depth > OBJFILE_MAX_DEPTH) {
        Fail(r);
        return;
    }
    while (r->rd_ok) {
        i32 entry = GetWord(r);
        // Any word other than 0 starts an object, although the writer uses 1.
        if (!r->rd_ok || entry == 0)
            return;
        ObjRecord *o = ReadObject(r, depth);
        // A null object means that rd_ok is already 0, so the loop ends at its next test.
        if (o)
            ObjListAppend(list, o);
    }
}

int ObjReadHeaderBytes(const u8 *data, size_t size, ObjFileHeader *h)
{
    std::memset(h, 0, sizeof *h);
    if (size < 4 || data[0] != 'z' || data[1] != 'o' || (data[2] != 'o' && data[2] != 'b'))
        return 0;
    h->fh_kind = data[2];
    h->fh_version = data[3];
    if (h->fh_version < 1 || h->fh_version > OBJFILE_VERSION)
        return 0;
    // Only the newest version stores a size and canvas colour. Older files get the fixed old size
    // and a white canvas, and their content starts right after the four magic bytes.
    if (h->fh_version < OBJFILE_VERSION) {
        h->fh_width = OBJFILE_OLD_WIDTH;
        h->fh_height = OBJFILE_OLD_HEIGHT;
        h->fh_canvas.cr_red = h->fh_canvas.cr_green = h->fh_canvas.cr_blue = 255;
        h->fh_canvas.cr_alpha = 255;
        ColorRecSyncModels(&h->fh_canvas, COLOR_SYNC_FROM_RGB);
        return 1;
    }
    if (size < 12 + OBJFILE_COLOR13)
        return 0;
    // The null sink is fine because the word and colour reads below never use it.
    Reader r = { data + 4, data + size, OBJFILE_VERSION, 0, 1, 0, nullptr };
    h->fh_width = GetWord(&r);
    h->fh_height = GetWord(&r);
    ReadColor13(&r, &h->fh_canvas);
    // A canvas of no size has no object-space scale.
    return h->fh_width >= 1 && h->fh_height >= 1;
}

static char Upper(char c) { return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c; }

int ObjIsDeviceName(const char *name)
{
    // The device part: up to the first dot, trailing spaces dropped.
    size_t n = 0;
    while (name[n] && name[n] != '.')
        n++;
    while (n > 0 && name[n - 1] == ' ')
        n--;
    char stem[8];
    // The longest device name, CONOUT$, has 7 characters and just fits with its zero; longer or
    // shorter stems cannot match. "con.txt" is cut to "con" and matches, and so does "COM1 .log"
    // once its space is dropped.
    if (n < 3 || n >= sizeof stem)
        return 0;
    for (size_t i = 0; i < n; i++)
        stem[i] = Upper(name[i]);
    stem[n] = 0;
    static const char *const Devices[] = { "AUX", "CON", "NUL", "PRN", "CONIN$", "CONOUT$" };
    for (const char *d : Devices)
        if (std::strcmp(stem, d) == 0)
            return 1;
    if (n != 4 || (std::strncmp(stem, "COM", 3) != 0 && std::strncmp(stem, "LPT", 3) != 0))
        return 0;
    // COM1 to COM9, LPT1 to LPT9; the superscripts 1, 2, 3 of the ANSI code page too.
    const u8 digit = (u8)stem[3];
    // COM0 and LPT0 are not in the range and count as ordinary names.
    return (digit >= '1' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
}

// Cuts a stored path down to a bare file name, so "C:\art\tree.bmp" gives "tree.bmp". It returns 0
// and leaves name alone when nothing usable is left, such as for a path that ends in a separator.
int ObjEmbeddedName(const char *path, char *name, size_t size)
{
    // A drive ("c:") may lead the stored path; any other colon names a
    // stream of a file, which no extracted file may be.
    if (((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) && path[1] == ':')
        path += 2;
    const char *last = path;
    for (const char *p = path; *p; p++)
        if (*p == '\\' || *p == '/')
            last = p + 1;
    size_t n = std::strlen(last);
    // A name as long as the buffer is refused too, because the copy below takes n + 1 bytes with
    // the zero.
    if (n == 0 || n >= size || std::strcmp(last, ".") == 0 || std::strcmp(last, "..") == 0 ||
        std::strchr(last, ':') || ObjIsDeviceName(last))
        return 0;
    std::memcpy(name, last, n + 1);
    return 1;
}

static void ReadEmbedded(Reader *r)
{
    i32 count = GetWord(r);
    // Each entry holds at least its path field and a length word, so this bounds the count before
    // the loop starts.
    if (!r->rd_ok || !CountFits(r, count, OBJFILE_PATH_FIELD + 4))
        return;
    for (i32 i = 0; i < count && r->rd_ok; i++) {
        const u8 *p = Take(r, OBJFILE_PATH_FIELD);
        i32 length = GetWord(r);
        if (!r->rd_ok || !CountFits(r, length, 1))
            return;
        char path[OBJFILE_PATH_FIELD];
        std::memcpy(path, p, OBJFILE_PATH_FIELD);
        path[OBJFILE_PATH_FIELD - 1] = 0;
        char name[OBJFILE_PATH_FIELD];
        // One unusable name fails the whole file instead of skipping that entry.
        if (!ObjEmbeddedName(path, name, sizeof name)) {
            Fail(r);
            return;
        }
        const u8 *bytes = Take(r, (size_t)length);
        // Without an extract function the bytes are passed over; one that returns 0 fails the
        // read.
        if (r->rd_ok && r->rd_sink->rs_extract &&
            !r->rd_sink->rs_extract(r->rd_sink->rs_ctx, name, bytes, (size_t)length))
            Fail(r);
    }
}

int ObjReadBytes(const u8 *data, size_t size, const ObjReadSink *sink, ObjReadResult *out)
{
    std::memset(out, 0, sizeof *out);
    if (!ObjReadHeaderBytes(data, size, &out->rr_header))
        return 0;
    // Must agree with what ObjReadHeaderBytes consumed: magic, two words and a colour in the
    // newest version, the magic alone before it.
    size_t headerSize = out->rr_header.fh_version == OBJFILE_VERSION ? 12 + OBJFILE_COLOR13 : 4;
    Reader r = { data + headerSize, data + size, out->rr_header.fh_version,
                 out->rr_header.fh_kind == 'b', 1, 0, sink };
    // Embedded files come first so that they are extracted before the object list asks rs_fillLoad
    // for their paths.
    if (r.rd_embedded)
        ReadEmbedded(&r);
    if (r.rd_version >= 7) {
        i32 layers = GetWord(&r);
        // The layer table is checked for size and skipped as one block, since read objects join
        // the sink's layer.
        if (r.rd_ok && CountFits(&r, layers, LAYER_ENTRY_SIZE))
            Take(&r, (size_t)layers * LAYER_ENTRY_SIZE);
    }
    if (r.rd_ok)
        ReadList(&r, &out->rr_objects, 0);
    out->rr_fillFailed = r.rd_fillFailed;
    if (!r.rd_ok) {
        // Objects read before the failure are released, so a caller that gets 0 has no list to
        // free, though the header and rr_fillFailed stay filled in.
        ObjListFree(&out->rr_objects);
        out->rr_objects = {};
        return 0;
    }
    return 1;
}

// }====
