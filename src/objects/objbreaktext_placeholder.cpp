// objbreaktext_placeholder.cpp - PLACEHOLDER for breaking a text object
// into its glyphs until the arrange commands land: every visible glyph
// becomes an object of its own, placed through the text's transform, in
// the text's place in the world's list, unselected; the text goes.
#include "objects/objtextedit.h"
#include "imagestore/vimage.h"
#include "objects/objdisp.h"
#include "objects/objselect.h"
#include "objects/objtextentry.h"

int ObjBreakText(int, VirtualImage *vi)
{
    ObjRecord *text = ObjCurrent;
    if (!vi || !vi->vi_objWorld || !text || text->or_kind != OBJ_TEXT || !text->or_geometry)
        return 0;
    ObjList *world = &vi->vi_objWorld->ow_active.os_objects;
    ObjTextRecord *t = ObjTextOf(text);
    ObjList glyphs = {};
    for (i32 i = 0; t->tr_lines && i < t->tr_lineCount; i++)
        while (ObjRecord *g = t->tr_lines[i].tl_glyphs.ol_head) {
            ObjListUnlink(&t->tr_lines[i].tl_glyphs, g);
            if (!ObjTextGlyphVisible(g)) {
                ObjFree(g);
                continue;
            }
            ObjTransform inner = *g->or_transform;
            XformCompose(g->or_transform, text->or_transform, &inner);
            ObjAttrFreeBuffers(g->or_attr);
            if (!ObjAttrCopy(g->or_attr, text->or_attr)) {
                ObjFree(g);
                ObjListFree(&glyphs);
                return 0;
            }
            g->or_layer = text->or_layer;
            g->or_selected = 0;
            g->or_reflatten = 1;
            ObjComputeBounds(g, g->or_transform, vi);
            ObjListAppend(&glyphs, g);
        }
    // The glyphs take the text's place in the list.
    ObjRecord *after = text->or_next;
    ObjListUnlink(world, text);
    ObjFree(text);
    while (ObjRecord *g = glyphs.ol_head) {
        ObjListUnlink(&glyphs, g);
        if (!after) {
            ObjListAppend(world, g);
            continue;
        }
        g->or_next = after;
        g->or_prev = after->or_prev;
        if (after->or_prev)
            after->or_prev->or_next = g;
        else
            world->ol_head = g;
        after->or_prev = g;
    }
    ObjCurrent = nullptr;
    ObjSelectedCount = 0;
    return 1;
}
