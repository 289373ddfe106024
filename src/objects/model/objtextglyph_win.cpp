// objects/model/objtextglyph_win.cpp - filling the glyph cache from GetGlyphOutline's
// native outlines, and the scale for an image window.
#include <windows.h>
#include "objects/model/objtextglyph.h"
#include "objects/model/objreport.h"
#include "imagestore/vimage.h"
#include "shell/frame.h"
#include "shell/mem.h"
#include <cstddef>
#include <cstring>

// Fills the glyph cache from a Windows font and scales glyph vectors for an image window. A build
// empties the cache, selects the font of TextWorkStyle into the frame window's device context, and
// passes each character's outline to ObjTextGlyphToBeziers. The space is shared last, once "a" is
// in place. The font record is copied bytewise into a LOGFONTA, hence the layout checks here.
static_assert(sizeof(TextFontRecord) == sizeof(LOGFONTA), "font record is a LOGFONT");
static_assert(offsetof(TextFontRecord, tf_faceName) == offsetof(LOGFONTA, lfFaceName),
              "font record's face where LOGFONT has it");

static const char SourceName[] = "objtext";

static MAT2 ObjTextIdentityMatrix(void)
{
    MAT2 m;
    const i32 one = FloatToFixed(1.0f), zero = FloatToFixed(0.0f);
    // A FIXED holds its fraction in the low word and its whole part in the high word, so the 16.16
    // value 65536 copies in as exactly 1.
    std::memcpy(&m.eM11, &one, 4);
    std::memcpy(&m.eM12, &zero, 4);
    std::memcpy(&m.eM21, &zero, 4);
    std::memcpy(&m.eM22, &one, 4);
    return m;
}

// Fetches and converts one character; 1 when done or skipped, 0 when
// memory ran out.
static int ObjTextGetGlyph(HDC dc, int character, int entryIndex)
{
    const MAT2 identity = ObjTextIdentityMatrix();
    GLYPHMETRICS gm;
    // A character without metrics is skipped with 1, because 0 makes the caller stop the whole
    // build.
    if (GetGlyphOutlineA(dc, (UINT)character, GGO_METRICS, &gm, 0, nullptr, &identity) == GDI_ERROR)
        return 1;
    // With no buffer the call returns the bytes needed. Blank characters need none and keep an
    // empty entry.
    const DWORD size = GetGlyphOutlineA(dc, (UINT)character, GGO_NATIVE, &gm, 0, nullptr, &identity);
    if (size == 0 || size == GDI_ERROR)
        return 1;
    u8 *buffer = (u8 *)MemCalloc(1, size);
    if (!buffer) {
        ObjReportSourceError(SourceName, 1323);
        return 0;
    }
    const DWORD got = GetGlyphOutlineA(dc, (UINT)character, GGO_NATIVE, &gm, size, buffer, &identity);
    int ok = 1;
    if (got != GDI_ERROR)
        ok = ObjTextGlyphToBeziers(buffer, size, entryIndex, character);
    MemFree(buffer);
    return ok;
}

int ObjTextBuildGlyphCache(void)
{
    ObjTextFreeGlyphCache();
    TextStyleBlock &b = TextWorkStyle;
    std::memset(b.tsb_glyphFace, 0, sizeof b.tsb_glyphFace);
    std::memcpy(b.tsb_glyphFace, b.tsb_font.tf_faceName, sizeof b.tsb_font.tf_faceName);
    b.tsb_glyphFace[TEXT_FONT_FACE_CHARS - 1] = 0;
    // A negative height asks for the character height, without the internal leading.
    b.tsb_font.tf_height = -GLYPH_FONT_HEIGHT;
    LOGFONTA lf;
    std::memcpy(&lf, &b.tsb_font, sizeof lf);
    HFONT font = CreateFontIndirectA(&lf);
    HDC dc = FrameWindow ? GetDC(FrameWindow) : nullptr;
    if (!dc) {
        // The cache is already empty at this point, and GlyphCacheBuilt keeps its earlier value.
        if (font)
            DeleteObject(font);
        return 1;
    }
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm;
    if (!GetTextMetricsA(dc, &tm))
        std::memset(&tm, 0, sizeof tm);
    GlyphFirstChar = tm.tmFirstChar;
    // Both ends count: characters 32 to 255 make 224.
    GlyphCharCount = tm.tmLastChar - tm.tmFirstChar + 1;
    // Conversions only widen this box, so it must be reset before the loop or the previous font's
    // extent would remain.
    b.tsb_glyphBox[0] = b.tsb_glyphBox[1] = GLYPH_BOX_EMPTY_LEAST;
    b.tsb_glyphBox[2] = b.tsb_glyphBox[3] = GLYPH_BOX_EMPTY_GREATEST;
    for (int c = GlyphFirstChar; c <= (int)tm.tmLastChar; ++c) {
        const int index = c - GlyphFirstChar;
        if (c < 0 || c >= GLYPH_CACHE_ENTRIES || index >= GLYPH_CACHE_ENTRIES)
            continue;
        GlyphCache[index].ge_char = (u8)c;
        // After a failure the remaining entries stay empty, yet the build still finishes and
        // returns 1.
        if (!ObjTextGetGlyph(dc, c, index))
            break;
    }
    ObjTextShareSpace();
    // The font must be out of the device context before it is deleted below.
    SelectObject(dc, old);
    ReleaseDC(FrameWindow, dc);
    GlyphCacheBuilt = 1;
    b.tsb_fontRecordSet = 1;
    if (font)
        DeleteObject(font);
    return 1;
}

void ObjTextScale(i32 *x, i32 *y, PvHandle window)
{
    VirtualImage *vi = window ? VIRecordFromWindow(window) : nullptr;
    // Without an image there is no resolution to scale by, so the vector becomes 0.
    if (!vi) {
        *x = *y = 0;
        return;
    }
    ObjTextScaleBy(x, y, vi->vi_xResolution, ObjTextUnitsPerPixel(vi->vi_width, vi->vi_height));
}
