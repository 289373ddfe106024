// objects/edit/objtextedit.cpp - finishing typed text into a text object (or lassos),
// re-editing and restyling text objects, and taking a text's style.
#include "objects/edit/objtextedit.h"
#include <cstring>
#include "imagestore/vimage.h"
#include "objects/render/objdisp.h"
#include "objects/edit/objframe.h"
#include "objects/model/objreport.h"
#include "objects/edit/objselect.h"
#include "objects/edit/objtextentry.h"
#include "objects/model/objtextglyph.h"
#include "objects/edit/objtool.h"
#include "shell/mem.h"
#include "shell/settings.h"
#include "shell/threaddata.h"

// Moves text between the entry's line table and text objects. Finishing hands the typed glyphs to
// a new object; re-editing copies an object's glyphs into the table, and the commit then replaces
// the object's lines with the table's. Restyling retypes the object's characters from the glyph
// cache and ends in the same commit. The table, the working style, the edit transform and the
// current object are shared globals, so a begin and its commit must work on the same selection.
// TextReEdit sends a finish to the commit instead of to a new object.
i32 TextReEdit, TextSavedTool, TextStyleSwapped;

static const char SourceName[] = "objtext";

enum { CMD_FINISH = 6186, CMD_CLEAR = 6106, CMD_EDIT_TEXT = 6115, CMD_TEXT_OPTIONS = 2132, CMD_PICK_STYLE = 2144 };

static bool AnyVisible(void)
{
    for (i32 i = 0; i < TextLastLine && i < TEXT_MAX_LINES; i++)
        for (const ObjRecord *g = TextLines[i].tl_glyphs.ol_head; g; g = g->or_next)
            if (ObjTextGlyphVisible(g))
                return true;
    return false;
}

// The line count the entry ended with, within the table.
static i32 EndedLines(void)
{
    return TextLastLine < 0 ? 0 : TextLastLine > TEXT_MAX_LINES ? TEXT_MAX_LINES : TextLastLine;
}

// The union of the visible glyphs' display boxes, each glyph measured
// through its own transform.
static void GlyphsBox(i32 box[4], VirtualImage *vi)
{
    box[0] = OBJ_BOX_UNSET;
    box[1] = box[2] = box[3] = 0;
    for (i32 i = 0; i < EndedLines(); i++)
        for (ObjRecord *g = TextLines[i].tl_glyphs.ol_head; g; g = g->or_next) {
            // Invisible glyphs have their bounds computed as well, but do not widen the box.
            ObjComputeBounds(g, g->or_transform, vi);
            if (ObjTextGlyphVisible(g))
                ObjRectUnion(box, box, g->or_displayBox);
        }
    // With no visible glyph the box comes out as four zeros instead of carrying the marker
    // onwards.
    if (box[0] == OBJ_BOX_UNSET)
        box[0] = 0;
}

// The table's lines as a new line array; the glyph lists move into it and
// the table's lines are emptied. Null after reporting `line`.
static ObjTextLine *TakeLines(i32 count, int line)
{
    // Room for at least one line is requested, so that a count of 0 still gives a pointer and null
    // means failure alone.
    ObjTextLine *lines = (ObjTextLine *)ObjAlloc(sizeof(ObjTextLine) * (size_t)(count > 0 ? count : 1));
    if (!lines) {
        ObjReportSourceError(SourceName, line);
        return nullptr;
    }
    for (i32 i = 0; i < count; i++) {
        lines[i] = TextLines[i];
        // The count is taken from the list itself rather than carried over from the table.
        lines[i].tl_words[TL_COUNT] = ObjTextListCount(&lines[i].tl_glyphs);
        // The structure copy above left two lines pointing at the same glyphs. Emptying the
        // table's list makes the new array their sole owner, so a later reset of the table cannot
        // reach them.
        TextLines[i].tl_glyphs = ObjList();
        TextLines[i].tl_words[TL_COUNT] = 0;
    }
    return lines;
}

// Sizes come from the record's members because the box parameter is only a pointer here.
static void SetBoxes(ObjRecord *o, const i32 box[4])
{
    std::memcpy(o->or_baseBox, box, sizeof o->or_baseBox);
    std::memcpy(o->or_displayBox, box, sizeof o->or_displayBox);
}

// Frees the glyphs before the array that holds their lists, and leaves the record itself in place
// with no lines, ready to be given new ones.
static void FreeRecordLines(ObjTextRecord *t)
{
    if (t->tr_lines)
        for (i32 i = 0; i < t->tr_lineCount; i++)
            ObjListFree(&t->tr_lines[i].tl_glyphs);
    MemFree(t->tr_lines);
    t->tr_lines = nullptr;
    t->tr_lineCount = 0;
}

// The upper limit matters because re-editing copies line i straight into TextLines[i], with no
// further check of its own.
bool ObjTextRecordUsable(const ObjTextRecord *t)
{
    return t && t->tr_lines && t->tr_lineCount >= 1 && t->tr_lineCount <= TEXT_MAX_LINES;
}

static bool IsText(const ObjRecord *o) { return o && o->or_kind == OBJ_TEXT && o->or_geometry; }

static void RebuildCache(void)
{
    if (GlyphCacheTestBuilder)
        GlyphCacheTestBuilder();
    else
        ObjTextBuildGlyphCache();
}

// }====

// {==== finishing =======================================================================

int ObjTextEntryFinish(int lasso, VirtualImage *vi)
{
    if (!vi || !vi->vi_objWorld)
        return 0;
    // A re-edit already has its object, so the commit takes over and the lasso argument plays no
    // part.
    if (TextReEdit)
        return ObjTextEditCommit(1, vi);
    ObjWorld *w = vi->vi_objWorld;
    const i32 layer = ObjActiveLayerId(vi);
    for (i32 i = 0; i < EndedLines(); i++)
        for (ObjRecord *g = TextLines[i].tl_glyphs.ol_head; g; g = g->or_next)
            ObjSetLayer(g, layer);
    TextCaretShown = 0;
    // Text with no visible glyph, such as blanks alone, makes no object. The table is cleared and
    // the call still counts as a success.
    if (!AnyVisible()) {
        ObjTextLinesReset(TextWorkStyle.tsb_origin[1]);
        return 1;
    }
    if (lasso)
        for (ObjList &l : w->ow_removedLassos)
            ObjListFree(&l);
    ObjRecord *o = ObjNew();
    if (!o) {
        ObjReportSourceError(SourceName, 2442);
        ObjTextLinesReset(TextWorkStyle.tsb_origin[1]);
        return 0;
    }
    o->or_layer = layer;
    // A lasso needs no tool attributes, so the step is skipped for it.
    if (!lasso && !ObjToolApplyAttributes(o, vi)) {
        ObjReportSourceError(SourceName, 2460);
        ObjFree(o);
        ObjTextLinesReset(TextWorkStyle.tsb_origin[1]);
        return 0;
    }
    i32 box[4];
    GlyphsBox(box, vi);
    SetBoxes(o, box);
    const ObjRect r = { box[0], box[1], box[2], box[3] };
    XformInit(o->or_transform, &r);
    ObjTextRecord *t = (ObjTextRecord *)ObjAlloc(sizeof(ObjTextRecord));
    if (!t) {
        ObjReportSourceError(SourceName, 2519);
        ObjFree(o);
        ObjTextLinesReset(TextWorkStyle.tsb_origin[1]);
        return 0;
    }
    const i32 count = EndedLines();
    t->tr_lines = TakeLines(count, 2509);
    if (!t->tr_lines) {
        // The record is not attached to the object yet, so it has to be freed separately.
        MemFree(t);
        ObjFree(o);
        ObjTextLinesReset(TextWorkStyle.tsb_origin[1]);
        return 0;
    }
    t->tr_lineCount = count;
    t->tr_style = TextWorkStyle;
    o->or_kind = OBJ_TEXT;
    o->or_geometry = t;
    o->or_reflatten = 1;
    // The repaint area is the glyph box widened by the render margin: with a margin of 5, the box
    // 100,100,200,150 becomes 95,95,205,155.
    const i32 m = ObjRenderMargin(o);
    const i32 update[4] = { box[0] - m, box[1] - m, box[2] + m, box[3] + m };
    // The checkpoint comes before the deselection and the insertion, so a failure leaves the
    // selection and the object list as they were. Freeing the object is enough then, because it
    // has owned the record since or_geometry was set.
    if (!ObjUndoCheckpoint(update, vi)) {
        ObjFree(o);
        return 0;
    }
    ObjDeselectAll(vi);
    ObjListAppend(&w->ow_active.os_objects, o);
    ObjSortByLayer(vi);
    if (ObjActiveLayerMakeUsable(vi)) {
        if (w->ow_outlineView)
            ObjDisplayKind(o, o->or_transform, vi);
    } else if (!w->ow_outlineView) {
        const ObjRect u = { update[0], update[1], update[2], update[3] };
        ObjRedrawRect(&u, vi);
    }
    if (lasso) {
        // ObjBreakText is given no object, so the text is made current just for the call. Whether
        // or not it succeeds, nothing stays selected afterwards.
        ObjCurrent = o;
        const int ok = ObjBreakText(1, vi);
        ObjCurrent = nullptr;
        ObjSelectedCount = 0;
        if (!ok) {
            ObjReportSourceError(SourceName, 2569);
            return 0;
        }
        return 1;
    }
    o->or_selected = 1;
    ObjCurrent = o;
    ObjSelectedCount = 1;
    SelectionFrameUpdate(0, vi);
    FrameFeedback(vi);
    return 1;
}

// }====

// {==== re-editing ======================================================================

int ObjTextEditBegin(VirtualImage *vi)
{
    if (!vi || !vi->vi_objWorld || ObjSelectedCount < 1 || !IsText(ObjCurrent))
        return 0;
    ObjRecord *o = ObjCurrent;
    ObjTextRecord *t = ObjTextOf(o);
    if (!ObjTextRecordUsable(t))
        return 0;
    // Notes whether a glyph cache existed before the edit; RestoreStyle brings the earlier style
    // back only in that case.
    TextStyleSwapped = GlyphCacheBuilt;
    TextSavedStyle = TextWorkStyle;
    // The entry now works in the object's own style, and the cache is rebuilt to match, so newly
    // typed glyphs agree with the old ones. The previous style must be saved before this line.
    TextWorkStyle = t->tr_style;
    RebuildCache();
    FrameFeedback(vi);
    // The object's transform is copied with its sine and cosine, because the commit needs the
    // placement as it was when the edit began.
    TextEditTransform = *o->or_transform;
    TextEditSin = 0.0;
    TextEditCos = 1.0;
    AngleSinCos(TextEditTransform.ot_angle, &TextEditSin, &TextEditCos);
    ObjTextLinesReset(t->tr_style.tsb_origin[1]);
    const bool draw = !vi->vi_objWorld->ow_outlineView;
    bool failed = false;
    for (i32 i = 0; i < t->tr_lineCount && !failed; i++) {
        ObjTextLine &l = TextLines[i];
        l.tl_words[TL_RESERVED] = t->tr_lines[i].tl_words[TL_RESERVED];
        l.tl_words[TL_BASELINE] = t->tr_lines[i].tl_words[TL_BASELINE];
        l.tl_words[TL_COUNT] = 0;
        for (ObjRecord *g = t->tr_lines[i].tl_glyphs.ol_head; g; g = g->or_next) {
            // The table gets duplicates, so the object keeps its own glyphs until the commit
            // replaces them.
            ObjRecord *d = ObjDuplicate(g);
            if (!d) {
                failed = true;
                break;
            }
            ObjListAppend(&l.tl_glyphs, d);
            l.tl_words[TL_COUNT]++;
            if (draw)
                ObjTextDrawGlyph(d, vi);
        }
    }
    TextSavedTool = DrawToolIdPtr;
    DrawToolIdPtr = TEXT_TOOL;
    TextEntryActiveFlag = 1;
    TextReEdit = 1;
    // During entry TextLastLine is the index of the last line, so three lines give 2. Finishing
    // reads it as a count, which is why the finish command adds a line first.
    TextLastLine = t->tr_lineCount - 1;
    TextCurLine = TextCursor = 0;
    ObjTextShowCaret(vi);
    return 1;
}

// Keeps the untouched glyphs where the edit transform showed them: the new
// box's centre goes where that transform put it, and its sizes keep their
// ratio to the sizes at creation.
static void AdjustTransform(ObjTransform *t, const i32 box[4])
{
    // Summed in 64 bits so that large coordinates cannot overflow. If the new centre is x 200 and
    // the edit transform shows that point at 230, transX becomes 30.
    const i32 cx = (i32)(((i64)box[0] + box[2]) / 2), cy = (i32)(((i64)box[1] + box[3]) / 2);
    i32 mx = cx, my = cy;
    XformApply(&TextEditTransform, &mx, &my, TextEditSin, TextEditCos);
    ObjTransform n = TextEditTransform;
    n.ot_centreX = cx;
    n.ot_centreY = cy;
    n.ot_transX = (i32)((i64)mx - cx);
    n.ot_transY = (i32)((i64)my - cy);
    const i64 h = (i64)box[3] - box[1], wd = (i64)box[2] - box[0];
    // A stretched height keeps its ratio: created at 100 and stretched to 150, a new height of 200
    // gives 200 * 150 / 100 = 300. An unstretched one simply takes the new 200. Skew grows in
    // step, 20 becoming 40.
    if (h != n.ot_height0) {
        if (n.ot_height0 != 0 && n.ot_height != n.ot_height0)
            n.ot_height = (i32)(h * n.ot_height / n.ot_height0);
        else
            n.ot_height = (i32)h;
        if (n.ot_height0 != 0)
            n.ot_skew = (i32)((i64)n.ot_skew * h / n.ot_height0);
        // Replaced last, because the height and skew above are both scaled by the old creation
        // height.
        n.ot_height0 = (i32)h;
    }
    if (wd != n.ot_width0) {
        if (n.ot_width0 != 0 && n.ot_width != n.ot_width0)
            n.ot_width = (i32)(wd * n.ot_width / n.ot_width0);
        else
            n.ot_width = (i32)wd;
        n.ot_width0 = (i32)wd;
    }
    *t = n;
}

// Ends the entry's part of a re-edit: the table is emptied, the tool and
// (for an edit that swapped it) the working style come back.
static void EndReEdit(int restoreTool)
{
    ObjTextLinesReset(TextWorkStyle.tsb_origin[1]);
    if (restoreTool)
        DrawToolIdPtr = TextSavedTool;
    TextReEdit = 0;
    TextCaretShown = 0;
}

static void RestoreStyle(int restoreTool)
{
    // Restyling passes 0 here, so the style just chosen stays in force. When the old style does
    // return, the cache is rebuilt so that its outlines belong to that style again.
    if (TextStyleSwapped && restoreTool) {
        TextWorkStyle = TextSavedStyle;
        RebuildCache();
    }
}

// Replaces the current object's lines with those of the table, or removes the object if nothing
// visible is left. With restoreTool 0, as restyling calls it, the tool and working style are left
// alone, and a failed checkpoint leaves the clean-up to the caller.
int ObjTextEditCommit(int restoreTool, VirtualImage *vi)
{
    if (!vi || !vi->vi_objWorld || !IsText(ObjCurrent))
        return 0;
    ObjWorld *w = vi->vi_objWorld;
    if (!ObjUndoCheckpoint(ObjUpdateRect, vi)) {
        // The object stays as it was; the typed glyphs go, from the screen
        // too, and the object shows framed as before the re-edit.
        if (restoreTool) {
            const PolyRect all = w->ow_clip;
            if (w->ow_outlineView)
                ObjInvalidateRect(&all, vi);
            else
                ObjTextEntryRedraw(&all, vi);   // the glyphs and caret drawn once more: gone
            EndReEdit(restoreTool);
            RestoreStyle(restoreTool);
            FrameFeedback(vi);
        }
        return 0;
    }
    i32 rect[4];
    // The old area is saved now because ObjUpdateRect is read again further down for the new one.
    std::memcpy(rect, ObjUpdateRect, sizeof rect);
    ObjRecord *o = ObjCurrent;
    ObjTextRecord *t = ObjTextOf(o);
    if (!AnyVisible()) {
        // The object is taken out of the list before it is freed, so the list never holds a dead
        // record, and the repaint then clears its old area.
        ObjListUnlink(&w->ow_active.os_objects, o);
        ObjFree(o);
        ObjCurrent = nullptr;
        ObjSelectedCount = 0;
        EndReEdit(restoreTool);
        const ObjRect r = { rect[0], rect[1], rect[2], rect[3] };
        ObjRedrawRect(&r, vi);
    } else {
        i32 box[4];
        // The box is measured while the glyphs are still in the table, since TakeLines empties it.
        GlyphsBox(box, vi);
        const i32 count = EndedLines();
        // The new array is obtained before the old lines are freed, so running out of memory
        // leaves the object with its text.
        ObjTextLine *lines = TakeLines(count, 2250);
        if (!lines)
            return 0;
        FreeRecordLines(t);
        SetBoxes(o, box);
        t->tr_lineCount = count;
        t->tr_lines = lines;
        t->tr_style = TextWorkStyle;
        AdjustTransform(o->or_transform, box);
        // The stored polygons were made from the old glyphs and must not be drawn again.
        ObjFreePolygons(o);
        EndReEdit(restoreTool);
        ObjComputeBounds(o, o->or_transform, vi);
        SelectionFrameUpdate(0, vi);
        // The area covers the text before and after: 10,10,110,60 joined with 10,10,160,60 gives
        // 10,10,160,60. Shrinking text is thus erased as well, and undo gets the same area.
        ObjRectUnion(rect, rect, ObjUpdateRect);
        std::memcpy(w->ow_active.os_undoRect, rect, sizeof rect);
        if (!w->ow_outlineView) {
            const ObjRect r = { rect[0], rect[1], rect[2], rect[3] };
            ObjRedrawRect(&r, vi);
        }
        FrameFeedback(vi);
    }
    // The style goes back only now, after the object has taken the working style; earlier, the
    // object would have received the wrong one.
    RestoreStyle(restoreTool);
    return 1;
}

// }====

// {==== restyling and picking ===========================================================

int ObjTextRestyle(VirtualImage *vi)
{
    // Exactly one text object must be selected, where re-editing accepts more and takes the
    // current one.
    if (!vi || !vi->vi_objWorld || ObjSelectedCount != 1 || !IsText(ObjCurrent))
        return 0;
    ObjRecord *o = ObjCurrent;
    ObjTextRecord *t = ObjTextOf(o);
    if (!ObjTextRecordUsable(t))
        return 0;
    ObjWorld *w = vi->vi_objWorld;
    FrameFeedback(vi);
    if (w->ow_outlineView && !ObjDisplayKind(o, o->or_transform, vi))
        return 0;
    TextEditTransform = *o->or_transform;
    TextEditSin = 0.0;
    TextEditCos = 1.0;
    AngleSinCos(TextEditTransform.ot_angle, &TextEditSin, &TextEditCos);
    TextLastLine = TextCurLine = TextCursor = 0;
    // The object's placement with the style and glyph font just chosen.
    const TextStyleBlock chosen = TextWorkStyle;
    // The object's style is the base, which keeps its origin and other settings; the text style,
    // glyph face, glyph box and font are then laid over it.
    TextWorkStyle = t->tr_style;
    SettingsBlock *sb = ThreadSettings();
    TextWorkStyle.tsb_style = sb ? sb->sb_textStyle : chosen.tsb_style;
    std::memcpy(TextWorkStyle.tsb_glyphFace, chosen.tsb_glyphFace, sizeof chosen.tsb_glyphFace);
    std::memcpy(TextWorkStyle.tsb_glyphBox, chosen.tsb_glyphBox, sizeof chosen.tsb_glyphBox);
    TextWorkStyle.tsb_fontRecordSet = chosen.tsb_fontRecordSet;
    TextWorkStyle.tsb_font = chosen.tsb_font;
    // The font was copied whole just above, so its face name is set afterwards, cut to the field's
    // size and ended by hand.
    std::memcpy(TextWorkStyle.tsb_font.tf_faceName, TextWorkStyle.tsb_glyphFace, TEXT_FONT_FACE_CHARS - 1);
    TextWorkStyle.tsb_font.tf_faceName[TEXT_FONT_FACE_CHARS - 1] = 0;
    ObjTextLinesReset(TextWorkStyle.tsb_origin[1]);
    bool failed = false;
    for (i32 i = 0; i < t->tr_lineCount && !failed; i++) {
        for (const ObjRecord *g = t->tr_lines[i].tl_glyphs.ol_head; g && !failed; g = g->or_next) {
            // The cache is indexed from its first character: if that were 32, character 65 would
            // be entry 33. Characters outside the cache are skipped and so do not appear in the
            // restyled text.
            const int index = g->or_glyphChar - GlyphFirstChar;
            if (index < 0 || index >= GlyphCharCount || index >= GLYPH_CACHE_ENTRIES)
                continue;
            failed = !ObjTextEntryAddChar(&GlyphCache[index], 0, vi);
        }
        if (!failed)
            failed = !ObjTextEntryNewLine(0, vi);
    }
    // A current line that still holds glyphs has not been counted yet, and the commit would leave
    // it out.
    if (TextLines[TextCurLine].tl_glyphs.ol_head)
        TextLastLine++;
    const int ok = ObjTextEditCommit(0, vi);
    // With restoreTool 0 the commit does not clear the table when it fails, so the retyped glyphs
    // are dropped here; the object still has its old lines.
    if (!ok)
        ObjTextLinesReset(TextWorkStyle.tsb_origin[1]);
    // The commit clears ObjCurrent when it removes a text with nothing visible, hence the test.
    if (w->ow_outlineView && ObjCurrent)
        ObjDisplayKind(ObjCurrent, ObjCurrent->or_transform, vi);
    return ok;
}

void ObjTextPickStyle(VirtualImage *)
{
    if (ObjSelectedCount != 1 || !IsText(ObjCurrent))
        return;
    const ObjTextRecord *t = ObjTextOf(ObjCurrent);
    // The glyph face and the font's box stay those of the cache, whose
    // outlines the next text is made of.
    const TextStyleBlock cache = TextWorkStyle;
    TextWorkStyle = t->tr_style;
    // Without a built cache there are no outlines to agree with, so the object's style is taken
    // whole.
    if (GlyphCacheBuilt) {
        std::memcpy(TextWorkStyle.tsb_glyphFace, cache.tsb_glyphFace, sizeof cache.tsb_glyphFace);
        std::memcpy(TextWorkStyle.tsb_glyphBox, cache.tsb_glyphBox, sizeof cache.tsb_glyphBox);
        TextWorkStyle.tsb_fontRecordSet = cache.tsb_fontRecordSet;
    }
    SettingsBlock *sb = ThreadSettings();
    // Restyling prefers this setting over the working style, so a picked style carries over to the
    // next text restyled.
    if (sb)
        sb->sb_textStyle = t->tr_style.tsb_style;
}

void ObjTextCommand(int id, VirtualImage *vi)
{
    if (!vi || !vi->vi_objWorld)
        return;
    switch (id) {
    case CMD_FINISH:
        // Counts the line being typed before the finish, which looks only at counted lines. The
        // entry flag is lowered afterwards whatever the finish returned.
        ObjTextEntryAddLine(vi);
        ObjTextEntryFinish(vi->vi_objWorld->ow_lasso ? 1 : 0, vi);
        TextEntryActiveFlag = 0;
        break;
    case CMD_CLEAR: ObjTextEntryCharIn(TEXT_DELETE_FORWARD, vi); break;
    case CMD_EDIT_TEXT: ObjTextEditBegin(vi); break;
    case CMD_TEXT_OPTIONS: ObjTextRestyle(vi); break;
    case CMD_PICK_STYLE: ObjTextPickStyle(vi); break;
    default: break;
    }
}

// }====
