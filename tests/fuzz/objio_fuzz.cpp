// Object and lasso files of any content must read without faults and give
// only objects the program can hold; a file
// that reads must write back as version 10 and read again, and from the
// second writing on the bytes stay the same (the first may still change
// colours the old file did not hold, whose alphas the reader sets).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "objects/model/objio.h"
#include "shell/report.h"

static int Quiet(PvHandle, const char *, const char *, u32) { return PV_IDOK; }

static int Extract(void *, const char *name, const u8 *, size_t)
{
    // Only a bare name within the folder ever comes out, never a device.
    if (!*name || std::strpbrk(name, "\\/:") || !std::strcmp(name, ".") || !std::strcmp(name, "..") ||
        ObjIsDeviceName(name))
        std::abort();
    return 1;
}

// What was read is what the program can hold: glyph counts as the lists,
// texts within the line table, crops of two members, joins of one, fill
// kinds of the table.
static void Check(const ObjList *list)
{
    for (ObjRecord *o = list->ol_head; o; o = o->or_next) {
        const i32 k = o->or_attr->oa_fillKind;
        if (k < 0 || k > 7 || k == 4)
            std::abort();
        if (o->or_kind == OBJ_TEXT) {
            const ObjTextRecord *t = ObjTextOf(o);
            if (t->tr_lineCount > OBJFILE_MAX_TEXT_LINES)
                std::abort();
            for (i32 i = 0; i < t->tr_lineCount; i++) {
                i32 n = 0;
                for (ObjRecord *g = t->tr_lines[i].tl_glyphs.ol_head; g; g = g->or_next)
                    n++;
                if (n != t->tr_lines[i].tl_words[2])
                    std::abort();
                Check(&t->tr_lines[i].tl_glyphs);
            }
        } else if (ObjIsComposite(o->or_kind)) {
            i32 n = 0;
            for (ObjRecord *m = ObjMembers(o)->ol_head; m; m = m->or_next)
                n++;
            if ((o->or_kind == OBJ_CROPPED && n < 2) || (o->or_kind == OBJ_JOINED && n < 1))
                std::abort();
            Check(ObjMembers(o));
        }
    }
}

static i32 FillLoad(void *, const char *path, int, i32, i32)
{
    return std::strlen(path) % 3 == 0 ? -2 : -1;
}

// Reads the bytes (they must read) and writes them again into out.
static void Rewrite(const u8 *data, size_t size, ObjBytes *out)
{
    ObjReadSink sink = { 1, Extract, FillLoad, nullptr };
    ObjReadResult r;
    if (!ObjReadBytes(data, size, &sink, &r))
        std::abort();
    ObjWriteSource src = {};
    src.ws_objects = &r.rr_objects;
    src.ws_width = r.rr_header.fh_width;
    src.ws_height = r.rr_header.fh_height;
    src.ws_canvas = r.rr_header.fh_canvas;
    if (!ObjWriteBytes(&src, out))
        std::abort();
    ObjListFree(&r.rr_objects);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    MessageBoxSeam = Quiet;
    ObjReadSink sink = { 1, Extract, FillLoad, nullptr };
    ObjReadResult r;
    if (!ObjReadBytes(data, size, &sink, &r)) {
        if (r.rr_objects.ol_head)
            std::abort();
        return 0;
    }
    Check(&r.rr_objects);
    ObjListFree(&r.rr_objects);
    ObjBytes once = {}, twice = {}, thrice = {};
    Rewrite(data, size, &once);
    Rewrite(once.bf_data, once.bf_size, &twice);
    Rewrite(twice.bf_data, twice.bf_size, &thrice);
    if (twice.bf_size != thrice.bf_size || std::memcmp(twice.bf_data, thrice.bf_data, twice.bf_size) != 0)
        std::abort();
    ObjBytesFree(&once);
    ObjBytesFree(&twice);
    ObjBytesFree(&thrice);
    return 0;
}
