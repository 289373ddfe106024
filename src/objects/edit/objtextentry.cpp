// objects/edit/objtextentry.cpp - interactive text entry: glyph objects placed on lines
// at the cursor, Enter, Backspace, Delete, the cursor keys and kerning,
// alignment, and the XOR display of glyphs and caret.
#include "objects/edit/objtextentry.h"
#include "imagestore/vimage.h"
#include "objects/render/objdisp.h"
#include "objects/model/objreport.h"
#include "objects/edit/objtextedit.h"
#include "objects/model/objio.h"
#include "objects/model/objtextglyph.h"
#include "objects/render/objxor.h"

// The object file reader refuses texts that would not fit the line table.
static_assert((int)OBJFILE_MAX_TEXT_LINES == (int)TEXT_MAX_LINES, "a read text fits the line table");
static_assert(TL_COUNT == 2, "the glyph count is the third line word in the object file too");

// Each slot owns the glyph objects on its list, and its TL_COUNT word has to match the list's
// length, because cursor moves are limited by the word while the edits walk the list.
ObjTextLine TextLines[TEXT_MAX_LINES];
i32 TextLastLine, TextCurLine, TextCursor, TextCaretShown;
ObjTransform TextEditTransform;
// Sine and cosine that go with TextEditTransform. The caret passes them to XformApply, so whoever
// changes the transform has to set them as well.
double TextEditSin, TextEditCos = 1.0;
i32 TextKernStep = 2;
i32 TextEntryActiveFlag;

static const char SourceName[] = "objtext";

// These equal the Windows virtual key codes, because ObjTextEvent passes wParam on unchanged.
enum { KEY_END = 35, KEY_HOME = 36, KEY_LEFT = 37, KEY_UP = 38, KEY_RIGHT = 39, KEY_DOWN = 40 };

int TextEntryActive(void) { return TextEntryActiveFlag ? 1 : 0; }

// {==== sizes ===========================================================================

void ObjTextScaleIn(i32 *x, i32 *y, const VirtualImage *vi)
{
    ObjTextScaleBy(x, y, vi->vi_xResolution, ObjTextUnitsPerPixel(vi->vi_width, vi->vi_height));
}

static const GlyphCacheEntry *EntryOf(int character)
{
    // Codes outside the font's range or beyond the cache array give null, so callers have to test
    // the result before using it.
    const int index = character - GlyphFirstChar;
    if (index < 0 || index >= GlyphCharCount || index >= GLYPH_CACHE_ENTRIES)
        return nullptr;
    return &GlyphCache[index];
}

i32 ObjTextEmWidth(VirtualImage *vi)
{
    const GlyphCacheEntry *m = EntryOf('M');
    // Without an "M" in the cache the width is 0, and tracking, the kerning step and the caret's
    // width become 0 with it. The y is a dummy, since scaling works on pairs.
    i32 x = m ? m->ge_width : 0, y = 0;
    ObjTextScaleIn(&x, &y, vi);
    return x;
}

i32 ObjTextTrack(VirtualImage *vi)
{
    // Tracking counts in half per cent of the em: with an em of 1000, a tracking of 10 adds 1000 *
    // 10 / 200 = 50 units.
    return ObjTextEmWidth(vi) * TextWorkStyle.tsb_style.ts_tracking / 200;
}

i32 ObjTextPitch(VirtualImage *vi)
{
    const i32 *box = TextWorkStyle.tsb_glyphBox;
    i32 x = 0, h = (i32)((i64)box[1] - box[3]);
    ObjTextScaleIn(&x, &h, vi);
    // Spacing is a percentage added to the scaled box height and keeps its sign: a height of -1200
    // with spacing 20 gives -1200 - 240 = -1440.
    return h + TextWorkStyle.tsb_style.ts_spacing * h / 100;
}

static i32 Align(void) { return TextWorkStyle.tsb_style.ts_align; }
// Any value other than centre or right counts as left, so an unknown alignment still lays text
// out.
static bool LeftAligned(void) { return Align() != TEXT_ALIGN_CENTER && Align() != TEXT_ALIGN_RIGHT; }
static i32 OriginX(void) { return TextWorkStyle.tsb_origin[0]; }

// }====

// {==== lines and glyphs ================================================================

bool ObjTextGlyphVisible(const ObjRecord *g)
{
    if (g->or_glyphChar == ' ')
        return false;
    // The geometry is tested before ObjMembers is asked for the list. A joined glyph without
    // members is what MakeGlyph builds for an entry with no contours.
    return !(g->or_kind == OBJ_JOINED && (!g->or_geometry || !ObjMembers((ObjRecord *)g)->ol_head));
}

i32 ObjTextListCount(const ObjList *list)
{
    i32 n = 0;
    for (const ObjRecord *g = list->ol_head; g; g = g->or_next)
        n++;
    return n;
}

static ObjTextLine &Line(i32 i) { return TextLines[i]; }
static ObjTextLine &Cur(void) { return TextLines[TextCurLine]; }
static i32 CountOf(const ObjTextLine &l) { return l.tl_words[TL_COUNT]; }

static ObjRecord *GlyphAt(const ObjTextLine &l, i32 index)
{
    // An index equal to the glyph count gives null. Callers rely on this: a cursor at the end of
    // the line means append, and there is nothing to delete or kern.
    ObjRecord *g = l.tl_glyphs.ol_head;
    for (i32 i = 0; g && i < index; i++)
        g = g->or_next;
    return g;
}

static i32 &TransX(ObjRecord *g) { return g->or_transform->ot_transX; }
// The glyph box is relative to the glyph's origin, so edges are the translation plus the box side.
// An edge and TransX differ whenever the box does not start at 0.
static i32 LeftEdge(ObjRecord *g) { return g->or_transform->ot_transX + g->or_glyphBox[0]; }
static i32 RightEdge(ObjRecord *g) { return g->or_transform->ot_transX + g->or_glyphBox[2]; }

static void MoveFrom(ObjRecord *g, i32 dx)
{
    for (; g; g = g->or_next)
        TransX(g) += dx;
}

// Links o in before `before`, or at the end without one.
static void InsertBefore(ObjList *l, ObjRecord *before, ObjRecord *o)
{
    if (before)
        ObjListInsertBefore(l, o, before);
    else
        ObjListAppend(l, o);
}

void ObjTextLinesReset(i32 baseline)
{
    for (ObjTextLine &l : TextLines) {
        ObjListFree(&l.tl_glyphs);
        l.tl_words[TL_RESERVED] = 0;
        // All slots get the first line's baseline for now; ObjTextEntryNewLine derives the real
        // ones as lines come into use.
        l.tl_words[TL_BASELINE] = baseline;
        l.tl_words[TL_COUNT] = 0;
    }
}

// Where the glyph after `index` glyphs of the line goes.
static i32 ObjTextNextGlyphPos(const ObjTextLine &l, i32 index, VirtualImage *vi)
{
    if (index <= 0)
        return OriginX();
    // The index must not exceed the number of glyphs on the list, as the glyph before it is read
    // without a test.
    return RightEdge(GlyphAt(l, index - 1)) + ObjTextTrack(vi);
}

// Centred and right-aligned lines move whole about the origin's x.
static void ObjTextJustifyLine(i32 index)
{
    ObjTextLine &l = Line(index);
    if (LeftAligned() || !l.tl_glyphs.ol_head)
        return;
    const i32 left = LeftEdge(l.tl_glyphs.ol_head), right = RightEdge(l.tl_glyphs.ol_tail);
    // The shift comes from the line's present edges, so repeating it does not make the line drift.
    // With the origin at 500 and a line from 500 to 900, centring moves it by -200 to 300..700,
    // and right alignment by -400 to 100..500. The sum is 64 bits wide so that large coordinates
    // cannot overflow.
    const i32 dx = Align() == TEXT_ALIGN_CENTER ? OriginX() - (i32)(((i64)left + right) >> 1) : OriginX() - right;
    MoveFrom(l.tl_glyphs.ol_head, dx);
}

// }====

// {==== showing =========================================================================

void ObjTextDrawGlyph(ObjRecord *g, VirtualImage *vi)
{
    if (!ObjTextGlyphVisible(g))
        return;
    // The edit transform is composed into a copy, so the glyph keeps its untransformed place on
    // the line and the layout arithmetic stays valid for rotated or scaled text.
    ObjTransform inner = *g->or_transform, composed;
    XformCompose(&composed, &TextEditTransform, &inner);
    ObjComputeBounds(g, &composed, vi);
    ObjWorld *w = vi->vi_objWorld;
    const i32 saved = w->ow_outlineView;
    // Outline view is forced for this one call and put back, whatever mode the window is in.
    w->ow_outlineView = 1;
    ObjDisplayKind(g, &composed, vi);
    w->ow_outlineView = saved;
}

static void DrawLineFrom(i32 line, i32 from, VirtualImage *vi)
{
    // Edits call this once before glyphs move and once after. The first call has to see the old
    // positions, or it draws a second outline instead of removing the one on screen.
    ObjRecord *g = GlyphAt(Line(line), from);
    for (; g; g = g->or_next)
        ObjTextDrawGlyph(g, vi);
}

// The current line's glyphs, all of them or those from the cursor on.
static void ObjTextDrawLine(bool fromCursor, VirtualImage *vi)
{
    DrawLineFrom(TextCurLine, fromCursor ? TextCursor : 0, vi);
}

void ObjTextCaretPos(i32 *x, i32 *y, VirtualImage *vi)
{
    const ObjTextLine &l = Cur();
    *y = l.tl_words[TL_BASELINE];
    // Before a glyph the caret stands at that glyph's left edge, which includes any kerning. At
    // the end it stands where the next glyph would go, and on an empty line at the origin.
    ObjRecord *at = GlyphAt(l, TextCursor);
    if (at)
        *x = LeftEdge(at);
    else if (l.tl_glyphs.ol_tail)
        *x = RightEdge(l.tl_glyphs.ol_tail) + ObjTextTrack(vi);
    else
        *x = OriginX();
}

void ObjTextDrawCaret(VirtualImage *vi)
{
    i32 cx, cy;
    ObjTextCaretPos(&cx, &cy, vi);
    ObjView v;
    ObjViewOf(vi, &v);
    i32 d = 2, unused = 0;
    // The thickness is a view length turned into object units, so the caret does not grow or
    // shrink with the zoom.
    ViewLengthToObj(&d, &unused, &v);
    const i32 m = ObjTextEmWidth(vi);
    i32 p[4][2] = { { cx, cy - d }, { cx + m, cy - d }, { cx + m, cy }, { cx, cy } };
    for (auto &c : p) {
        // The corners are transformed one by one, first through the edit transform and then to
        // window coordinates, so the caret tilts with rotated text instead of staying an upright
        // box.
        XformApply(&TextEditTransform, &c[0], &c[1], TextEditSin, TextEditCos);
        ObjToWindow(&c[0], &c[1], &v);
    }
    for (int i = 0; i < 4; i++)
        XorLine(p[i][0], p[i][1], p[(i + 1) % 4][0], p[(i + 1) % 4][1], 0, vi);
}

void ObjTextShowCaret(VirtualImage *vi)
{
    // Drawing is unconditional, so a caret already on screen has to be hidden first; otherwise
    // this would erase it while the flag says it is shown.
    TextCaretShown = 1;
    ObjTextDrawCaret(vi);
}

static void HideCaret(VirtualImage *vi)
{
    // The caret's place is worked out again from the cursor, line and style, so this has to run
    // before any of them changes, or the old caret stays on screen.
    if (TextCaretShown)
        ObjTextDrawCaret(vi);
    TextCaretShown = 0;
}

void ObjTextEntryRedraw(const PolyRect *r, VirtualImage *vi)
{
    if (!vi || !vi->vi_objWorld)
        return;
    ObjWorld *w = vi->vi_objWorld;
    const PolyRect saved = w->ow_clip;
    // Drawing is limited to the part of the repaint inside the current clip. Outside it the old
    // figures are still on screen, and drawing them again would erase them. Bounds are inclusive,
    // so equal sides still leave one pixel.
    PolyRect c = { r->left > saved.left ? r->left : saved.left, r->top > saved.top ? r->top : saved.top,
                   r->right < saved.right ? r->right : saved.right,
                   r->bottom < saved.bottom ? r->bottom : saved.bottom };
    if (c.left > c.right || c.top > c.bottom)
        return;
    w->ow_clip = c;
    for (i32 i = 0; i <= TextLastLine && i < TEXT_MAX_LINES; i++)
        DrawLineFrom(i, 0, vi);
    if (TextCaretShown)
        ObjTextDrawCaret(vi);
    w->ow_clip = saved;
}

// }====

// {==== making a glyph ==================================================================

// One contour as a closed curve in object units, relative to the origin.
static ObjRecord *ObjTextContourObject(const ObjNode *nodes, i32 count, VirtualImage *vi)
{
    ObjRecord *o = ObjNew();
    if (!o)
        return nullptr;
    o->or_kind = OBJ_CLOSED_PATH;
    ObjPath *path = (ObjPath *)ObjAlloc(sizeof(ObjPath));
    if (!path) {
        ObjReportSourceError(SourceName, 545);
        ObjFree(o);
        return nullptr;
    }
    // The path is attached before its nodes are allocated, so the failure branch below has just
    // the record to free.
    o->or_geometry = path;
    // A contour without nodes still asks for room for one, so a null result can only mean that
    // memory ran out.
    path->op_nodes = (ObjNode *)ObjAlloc(sizeof(ObjNode) * (size_t)(count > 0 ? count : 1));
    if (!path->op_nodes) {
        ObjReportSourceError(SourceName, 553);
        ObjFree(o);
        return nullptr;
    }
    path->op_count = count;
    i32 box[4] = { OBJ_BOX_UNSET, 0, 0, 0 };
    for (i32 i = 0; i < count; i++) {
        // The node is scaled in a copy; the cache keeps its own units and can serve other windows
        // and resolutions.
        ObjNode n = nodes[i];
        ObjTextScaleIn(&n.on_x, &n.on_y, vi);
        ObjTextScaleIn(&n.on_inX, &n.on_inY, vi);
        ObjTextScaleIn(&n.on_outX, &n.on_outY, vi);
        path->op_nodes[i] = n;
        // Only the on-curve point widens the box, as a rectangle of no size; the two handles do
        // not count.
        const i32 pt[4] = { n.on_x, n.on_y, n.on_x, n.on_y };
        ObjRectUnion(box, box, pt);
    }
    if (box[0] == OBJ_BOX_UNSET)
        box[0] = 0;
    const ObjRect r = { box[0], box[1], box[2], box[3] };
    XformInit(o->or_transform, &r);
    ObjComputeBounds(o, o->or_transform, vi);
    return o;
}

// The glyph of a cache entry with its origin at (x, y).
static ObjRecord *MakeGlyph(const GlyphCacheEntry *e, i32 x, i32 y, VirtualImage *vi)
{
    ObjRecord *g;
    // One contour becomes a plain closed path. Any other number, including none, becomes a joined
    // object, so a character without contours is still a glyph that takes up a place on the line.
    if (e->ge_contourCount == 1) {
        g = ObjTextContourObject(e->ge_contours[0].op_nodes, e->ge_contours[0].op_count, vi);
        if (!g)
            return nullptr;
    } else {
        g = ObjNew();
        if (!g)
            return nullptr;
        g->or_kind = OBJ_JOINED;
        if (!ObjMembersSet(g)) {
            ObjReportSourceError(SourceName, 708);
            ObjFree(g);
            return nullptr;
        }
        i32 box[4] = { OBJ_BOX_UNSET, 0, 0, 0 };
        for (i32 i = 0; i < e->ge_contourCount; i++) {
            ObjRecord *m = ObjTextContourObject(e->ge_contours[i].op_nodes, e->ge_contours[i].op_count, vi);
            if (!m) {
                ObjFree(g);
                return nullptr;
            }
            m->or_glyphChar = e->ge_char;
            ObjListAppend(ObjMembers(g), m);
            ObjRectUnion(box, box, m->or_baseBox);
        }
        // With no contours the union never ran and the marker is still in place; it is turned into
        // an ordinary zero box before the transform is built from it.
        if (box[0] == OBJ_BOX_UNSET)
            box[0] = 0;
        const ObjRect r = { box[0], box[1], box[2], box[3] };
        XformInit(g->or_transform, &r);
        for (int i = 0; i < 4; i++)
            g->or_baseBox[i] = box[i];
    }
    // The translation is set to the glyph's origin on the baseline, and the bounds are computed
    // afterwards because they depend on it.
    g->or_transform->ot_transX = x;
    g->or_transform->ot_transY = y;
    ObjComputeBounds(g, g->or_transform, vi);
    g->or_glyphChar = e->ge_char;
    // Spacing uses the cache entry's box, not the extent of the contours, so a glyph without ink
    // can still have a width.
    i32 b[4] = { e->ge_box[0], e->ge_box[1], e->ge_box[2], e->ge_box[3] };
    ObjTextScaleIn(&b[0], &b[1], vi);
    ObjTextScaleIn(&b[2], &b[3], vi);
    for (int i = 0; i < 4; i++)
        g->or_glyphBox[i] = b[i];
    return g;
}

int ObjTextEntryAddChar(const GlyphCacheEntry *e, int draw, VirtualImage *vi)
{
    ObjTextLine &l = Cur();
    const i32 x = ObjTextNextGlyphPos(l, TextCursor, vi), y = l.tl_words[TL_BASELINE];
    // The old outlines go before anything moves. On a left-aligned line the glyphs before the
    // cursor stay put; otherwise justifying shifts the whole line, so all of it is removed. With
    // draw 0 the line is also left unjustified.
    if (draw)
        ObjTextDrawLine(LeftAligned(), vi);
    ObjRecord *g = MakeGlyph(e, x, y, vi);
    if (g) {
        ObjRecord *after = GlyphAt(l, TextCursor);
        InsertBefore(&l.tl_glyphs, after, g);
        // The rest of the line moves as a block and keeps its own kerning. If the new glyph ends
        // at 700, the track is 20 and the next origin is 500, the shift is 220 and that origin
        // becomes 720.
        if (after)
            MoveFrom(after, RightEdge(g) + ObjTextTrack(vi) - TransX(after));
        TextCursor++;
        l.tl_words[TL_COUNT]++;
    }
    if (draw) {
        if (LeftAligned()) {
            // The new glyph sits just before the advanced cursor, hence the -1. If it could not be
            // made, the cursor has not moved and the same glyphs that were removed are drawn
            // again.
            DrawLineFrom(TextCurLine, g ? TextCursor - 1 : TextCursor, vi);
        } else {
            ObjTextJustifyLine(TextCurLine);
            DrawLineFrom(TextCurLine, 0, vi);
        }
    }
    return g ? 1 : 0;
}

// }====

// {==== lines ===========================================================================

int ObjTextEntryNewLine(int draw, VirtualImage *vi)
{
    if (TextLastLine >= TEXT_LAST_NEW_LINE)
        return 0;
    const i32 pitch = ObjTextPitch(vi);
    if (draw)
        ObjTextDrawLine(LeftAligned(), vi);
    for (i32 i = TextCurLine + 1; i <= TextLastLine; i++)
        DrawLineFrom(i, 0, vi);
    // The lines below move down one slot and one pitch.
    for (i32 i = TextLastLine; i > TextCurLine; i--) {
        // Copying runs from the bottom up so that no line is overwritten before it has been moved.
        TextLines[i + 1] = TextLines[i];
        for (ObjRecord *g = TextLines[i + 1].tl_glyphs.ol_head; g; g = g->or_next)
            g->or_transform->ot_transY += pitch;
    }
    // Baselines are chained from the line above, one slot past the old last line since
    // TextLastLine has not grown yet. From 1000 with a pitch of -100 they become 900, 800 and so
    // on.
    for (i32 i = TextCurLine + 1; i <= TextLastLine + 1; i++)
        TextLines[i].tl_words[TL_BASELINE] = TextLines[i - 1].tl_words[TL_BASELINE] + pitch;
    TextLastLine++;
    for (i32 i = TextCurLine + 2; i <= TextLastLine; i++)
        DrawLineFrom(i, 0, vi);
    // The part after the cursor starts the new line where the old one starts.
    ObjTextLine &old = Cur(), &nl = TextLines[TextCurLine + 1];
    nl.tl_words[TL_RESERVED] = 0;
    nl.tl_words[TL_COUNT] = 0;
    // After the shift this slot may still hold a copy of the list that now belongs to the slot
    // below, so it is reset and not freed.
    nl.tl_glyphs = ObjList();
    ObjRecord *at = GlyphAt(old, TextCursor);
    if (at) {
        // One shift for the whole tail keeps its spacing: with the line's first origin at 100 and
        // the cursor's glyph at 340, dx is 240, and glyphs at 340 and 400 go to 100 and 160.
        const i32 dx = TransX(at) - TransX(old.tl_glyphs.ol_head);
        i32 moved = 0;
        while (at) {
            // The successor is read first, because linking the glyph into the new list changes
            // or_next.
            ObjRecord *next = at->or_next;
            ObjListUnlink(&old.tl_glyphs, at);
            TransX(at) -= dx;
            at->or_transform->ot_transY = nl.tl_words[TL_BASELINE];
            ObjListAppend(&nl.tl_glyphs, at);
            moved++;
            at = next;
        }
        nl.tl_words[TL_COUNT] = moved;
        old.tl_words[TL_COUNT] -= moved;
    }
    if (!LeftAligned()) {
        ObjTextJustifyLine(TextCurLine);
        ObjTextJustifyLine(TextCurLine + 1);
        if (draw)
            DrawLineFrom(TextCurLine, 0, vi);
    }
    if (draw)
        DrawLineFrom(TextCurLine + 1, 0, vi);
    TextCursor = 0;
    TextCurLine++;
    return 1;
}

// Takes the glyph at `index` of the current line out, closing the gap.
static void RemoveGlyph(i32 index, VirtualImage *vi)
{
    ObjTextLine &l = Cur();
    ObjRecord *g = GlyphAt(l, index);
    if (!g)
        return;
    DrawLineFrom(TextCurLine, LeftAligned() ? index : 0, vi);
    ObjRecord *next = g->or_next;
    // The successor and the left edge are saved while the glyph still exists. The next glyph then
    // takes over that edge, and the rest follows by the same distance.
    const i32 edge = LeftEdge(g);
    ObjListUnlink(&l.tl_glyphs, g);
    ObjFree(g);
    if (next)
        MoveFrom(next, edge - LeftEdge(next));
    l.tl_words[TL_COUNT]--;
    if (LeftAligned()) {
        DrawLineFrom(TextCurLine, index, vi);
    } else {
        ObjTextJustifyLine(TextCurLine);
        DrawLineFrom(TextCurLine, 0, vi);
    }
}

static void ObjTextBackspace(VirtualImage *vi)
{
    if (TextCursor > 0) {
        // Stepping back first makes the cursor the index of the glyph to remove, and leaves it in
        // the right place afterwards.
        TextCursor--;
        RemoveGlyph(TextCursor, vi);
    }
}

// At the end of a line this does nothing; the line below is not joined.
static void ObjTextDeleteForward(VirtualImage *vi) { RemoveGlyph(TextCursor, vi); }

static void ObjTextJoinLines(VirtualImage *vi)
{
    ObjTextLine &cur = Cur(), &prev = TextLines[TextCurLine - 1];
    DrawLineFrom(TextCurLine, 0, vi);
    const i32 x0 = cur.tl_glyphs.ol_head ? TransX(cur.tl_glyphs.ol_head) : OriginX();
    // The cursor goes to the join, so the count is read before the loop below adds to it. The
    // caller makes sure that there is a line above.
    TextCursor = CountOf(prev);
    if (!LeftAligned())
        DrawLineFrom(TextCurLine - 1, 0, vi);
    const i32 x1 = ObjTextNextGlyphPos(prev, ObjTextListCount(&prev.tl_glyphs), vi);
    while (ObjRecord *g = cur.tl_glyphs.ol_head) {
        ObjListUnlink(&cur.tl_glyphs, g);
        // The joined part moves as a block. If the line above ends at 800, the track is 20 and
        // this line starts at 500, each glyph moves by 320.
        TransX(g) += x1 - x0;
        g->or_transform->ot_transY = prev.tl_words[TL_BASELINE];
        ObjListAppend(&prev.tl_glyphs, g);
        prev.tl_words[TL_COUNT]++;
        if (LeftAligned())
            ObjTextDrawGlyph(g, vi);
    }
    cur.tl_words[TL_COUNT] = 0;
    if (!LeftAligned()) {
        ObjTextJustifyLine(TextCurLine - 1);
        DrawLineFrom(TextCurLine - 1, 0, vi);
    }
    for (i32 i = TextCurLine + 1; i <= TextLastLine; i++)
        DrawLineFrom(i, 0, vi);
    // The lines below move up one slot; the slots keep their baselines.
    for (i32 i = TextCurLine; i < TextLastLine; i++) {
        ObjTextLine &to = TextLines[i], &from = TextLines[i + 1];
        const i32 dy = to.tl_words[TL_BASELINE] - from.tl_words[TL_BASELINE];
        to.tl_glyphs = from.tl_glyphs;
        to.tl_words[TL_COUNT] = from.tl_words[TL_COUNT];
        for (ObjRecord *g = to.tl_glyphs.ol_head; g; g = g->or_next)
            g->or_transform->ot_transY += dy;
    }
    ObjTextLine &last = TextLines[TextLastLine];
    // The last slot's list has been handed to the slot above, or was emptied by the join, so it is
    // cleared without freeing.
    last.tl_glyphs = ObjList();
    last.tl_words[TL_COUNT] = 0;
    TextLastLine--;
    for (i32 i = TextCurLine; i <= TextLastLine; i++)
        DrawLineFrom(i, 0, vi);
    // This comes last, because the loops above use TextCurLine as the slot that was vacated.
    TextCurLine--;
}

static void ObjTextKern(i32 dx, VirtualImage *vi)
{
    ObjRecord *at = GlyphAt(Cur(), TextCursor);
    if (!at)
        return;
    if (LeftAligned()) {
        DrawLineFrom(TextCurLine, TextCursor, vi);
        // The glyph at the cursor and all after it move together, which changes just the gap
        // before the cursor. On centred and right-aligned lines the line is then justified again.
        MoveFrom(at, dx);
        DrawLineFrom(TextCurLine, TextCursor, vi);
    } else {
        DrawLineFrom(TextCurLine, 0, vi);
        MoveFrom(at, dx);
        ObjTextJustifyLine(TextCurLine);
        DrawLineFrom(TextCurLine, 0, vi);
    }
}

// }====

// {==== entry ===========================================================================

void ObjTextEntryBegin(i32 x, i32 y, VirtualImage *vi)
{
    TextWorkStyle.tsb_origin[0] = x;
    TextWorkStyle.tsb_origin[1] = y;
    ObjTextLoadStyle();
    const ObjRect identity = { 0, 0, 100, 100 };
    XformInit(&TextEditTransform, &identity);
    TextEditSin = 0.0;
    TextEditCos = 1.0;
    TextLastLine = TextCurLine = TextCursor = 0;
    TextReEdit = 0;
    ObjTextLinesReset(y);
    // The caret comes last, since its place depends on the origin, style, transform and baselines
    // set above.
    ObjTextShowCaret(vi);
}

static VirtualImage *Record(PvHandle window)
{
    VirtualImage *vi = window ? VIRecordFromWindow(window) : nullptr;
    return vi && vi->vi_objWorld ? vi : nullptr;
}

int ObjTextEntryChar(int character, int, PvHandle window)
{
    VirtualImage *vi = Record(window);
    return vi ? ObjTextEntryCharIn(character, vi) : 0;
}

int ObjTextEntryCharIn(int character, VirtualImage *vi)
{
    if (!GlyphCacheBuilt || !vi || !vi->vi_objWorld)
        return 0;
    const GlyphCacheEntry *e = nullptr;
    if (character != TEXT_DELETE_FORWARD && character != TEXT_CHAR_BACKSPACE && character != TEXT_CHAR_ENTER) {
        // The code is looked up before the caret is touched, so an unsupported character leaves
        // the screen as it was. For the three editing codes e stays null and is not used.
        e = EntryOf(character);
        if (!e)
            return 0;
    }
    HideCaret(vi);
    switch (character) {
    case TEXT_DELETE_FORWARD:
        ObjTextDeleteForward(vi);
        break;
    case TEXT_CHAR_BACKSPACE:
        if (TextCursor > 0)
            ObjTextBackspace(vi);
        else if (TextCurLine > 0)
            ObjTextJoinLines(vi);
        break;
    case TEXT_CHAR_ENTER:
        // When the table is full nothing changes, and the caret comes back in the same place.
        ObjTextEntryNewLine(1, vi);
        break;
    default:
        ObjTextEntryAddChar(e, 1, vi);
        break;
    }
    ObjTextShowCaret(vi);
    return 0;
}

void ObjTextEntryKey(int key, int ctrl, VirtualImage *vi)
{
    if (!GlyphCacheBuilt || !vi || !vi->vi_objWorld)
        return;
    HideCaret(vi);
    const i32 count = CountOf(Cur());
    // With an em of 1000 and the default step of 2, one press kerns by 20 units. Kerning leaves
    // the cursor where it is.
    const i32 kern = ObjTextEmWidth(vi) * TextKernStep / 100;
    switch (key) {
    case KEY_END: TextCursor = count; break;
    case KEY_HOME: TextCursor = 0; break;
    case KEY_LEFT:
        if (ctrl)
            ObjTextKern(-kern, vi);
        else if (TextCursor > 0)
            TextCursor--;
        break;
    case KEY_RIGHT:
        if (ctrl)
            ObjTextKern(kern, vi);
        else if (TextCursor < count)
            TextCursor++;
        break;
    case KEY_UP: case KEY_DOWN: {
        const i32 to = TextCurLine + (key == KEY_UP ? -1 : 1);
        if (to >= 0 && to <= TextLastLine) {
            TextCurLine = to;
            // The cursor is cut to the new line's length, and the old column is not remembered:
            // from 12 on a line of 5 glyphs it becomes 5, and stays 5 on the way back.
            if (TextCursor > CountOf(Cur()))
                TextCursor = CountOf(Cur());
        }
        break;
    }
    default: break;
    }
    ObjTextShowCaret(vi);
}

void ObjTextEntryAddLine(VirtualImage *vi)
{
    if (vi && vi->vi_objWorld)
        HideCaret(vi);
    TextCaretShown = 0;
    // From here on TextLastLine is a count, one more than the last index, so this runs once per
    // entry and no editing handler may follow it before a new entry begins.
    TextLastLine++;
}

// }====
