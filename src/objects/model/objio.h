// objects/model/objio.h - the object and lasso file (.SKT, .LSO) at byte level.
//
// One format holds the objects of a Draw window or the lassos of an image
// window: a header ("zo", kind 'o' or 'b', version), for kind 'b' the
// image files of the bitmap fills, from version 7 the layer table, then
// the object list in entry framing (word 1 + record ... word 0). Every
// integer is 32-bit little-endian; fields are read and written one by one.
// The writer always writes version 10; the reader takes versions 1 to 10
// and converts the older attribute models.
//
// Usage:
//   1. Writing: fill an ObjWriteSource and call ObjWriteBytes; the bytes
//      collect in an ObjBytes that the caller writes to disk and frees.
//   2. Reading: the whole file in memory; ObjReadBytes with an ObjReadSink
//      (null callbacks: a dry run that only checks the file, extracting
//      nothing). Every count and length is checked against the bytes left
//      before anything is allocated; a bad file gives 0 and leaves nothing.
//      Beyond the layout the reader refuses what the program cannot hold:
//      a text of more than OBJFILE_MAX_TEXT_LINES lines, a crop or drill
//      of fewer than two members, a join or union without members, an
//      embedded file name that is no plain file name (ObjEmbeddedName).
//      It repairs what it can: a line's glyph count is the number of
//      glyphs its list holds, a fill kind outside the table is no fill.
//
// No system calls here: the window side lives in edit/objfile_win.cpp.
#pragma once
#include "platform/pvbase.h"
#include "objects/model/objrec.h"
#include "rastertools/colorrec.h"

struct LayerTable;

enum {
    OBJFILE_VERSION = 10,
    OBJFILE_PATH_FIELD = 260,       // embedded and bitmap-fill paths, version 5 on
    OBJFILE_OLD_PATH_FIELD = 144,   // bitmap-fill paths before version 5
    OBJFILE_COLOR13 = 13,
    OBJFILE_MAX_DEPTH = 256,        // member and glyph lists nest no deeper
    OBJFILE_MAX_TEXT_LINES = 256,   // the text entry's line table holds no more
    OBJFILE_OLD_WIDTH = 1024,       // the canvas of files before version 10
    OBJFILE_OLD_HEIGHT = 768,
};

// Growing byte buffer of the writer; bf_failed latches an allocation failure.
struct ObjBytes {
    u8 *bf_data;
    size_t bf_size;
    size_t bf_capacity;
    int bf_failed;
};
void ObjBytesAppend(ObjBytes *b, const void *data, size_t size);
void ObjBytesFree(ObjBytes *b);

// What the writer needs of the window.
struct ObjWriteSource {
    const ObjList *ws_objects;      // the top-level list, bottom first
    int ws_selectedOnly;            // 1: only the selected top-level objects
    const LayerTable *ws_layers;    // the active table (null: no layers)
    i32 ws_width, ws_height;        // image pixels
    ColorRec ws_canvas;
    int ws_embed;                   // 1: kind 'b', the bitmap-fill files embedded
    // The bitmap-fill entry at index: its path (OBJFILE_PATH_FIELD bytes)
    // and two parameters; 0 when there is no such entry.
    int (*ws_fillEntry)(void *ctx, i32 index, char *path, i32 *param1, i32 *param2);
    // Appends the bytes of a file to embed; 0 when it cannot be read (the
    // entry is then written with length 0).
    int (*ws_fileBytes)(void *ctx, const char *path, ObjBytes *out);
    void *ws_ctx;
};

// Writes the whole file into out (appended). 1, or 0 when memory ran out.
int ObjWriteBytes(const ObjWriteSource *src, ObjBytes *out);

struct ObjFileHeader {
    u8 fh_kind;                     // 'o' or 'b'
    u8 fh_version;                  // 1 to 10
    i32 fh_width, fh_height;        // 1024 x 768 before version 10
    ColorRec fh_canvas;             // white before version 10
};

// Checks the header at the start of the data: 1 with the header filled
// (bad magic, kind, version, or a version-10 size below 1: 0).
int ObjReadHeaderBytes(const u8 *data, size_t size, ObjFileHeader *out);

// What the reader hands out while reading.
struct ObjReadSink {
    i32 rs_layer;                   // layer id every read object takes
    // An embedded file: its name within the extraction folder and bytes;
    // 0 fails the read.
    int (*rs_extract)(void *ctx, const char *name, const u8 *bytes, size_t length);
    // A bitmap fill: the path as stored (embedded 1 when the file has
    // embedded files) and the entry's parameters. The fill index, -1 when
    // it cannot be loaded, below -1 for a failure that stops every later
    // fill of this file.
    i32 (*rs_fillLoad)(void *ctx, const char *path, int embedded, i32 param1, i32 param2);
    void *rs_ctx;
};

struct ObjReadResult {
    ObjFileHeader rr_header;
    ObjList rr_objects;             // owned by the caller after success
    int rr_fillFailed;              // a fill load failed hard
};

// Reads a whole file. 1 with the objects in out->rr_objects; 0 for an
// invalid file or short memory (reported), nothing left allocated.
int ObjReadBytes(const u8 *data, size_t size, const ObjReadSink *sink, ObjReadResult *out);

// The name an embedded file gets in the extraction folder: the stored
// path's last component (after any '\' or '/', and after a leading drive
// "X:"). 0 for a name that must not be created there: empty, "." and "..",
// one with a colon (a stream of a file), a device name (ObjIsDeviceName).
int ObjEmbeddedName(const char *path, char *name, size_t size);

// 1 when Windows opens the name as a device instead of a file in the
// folder: AUX, CON, CONIN$, CONOUT$, NUL, PRN, COM1-9 and LPT1-9 (also
// with a superscript 1, 2 or 3), in any case, whatever extension follows
// and with trailing spaces or dots.
int ObjIsDeviceName(const char *name);

// Colour records of the file.
void ObjPutColor13(ObjBytes *b, const ColorRec *c);
// Reads 13 bytes: the three alphas become 255 whatever the file holds.
void ObjGetColor13(const u8 *p, ColorRec *c);
