// Illustrator texts of any shape must import without faults; whatever is
// placed is one group on the active layer whose paths hold 2 to 1,023
// nodes inside the coordinate limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include "imagestore/vimage.h"
#include "objects/render/objdisp.h"
#include "objects/model/layertable.h"
#include "objects/edit/objai.h"
#include "shell/report.h"

// Each input gets a fresh 640 by 480 image record with its own object world and layer table.
// AiReadText places objects there from the raw bytes and must return 1. CheckObject then walks
// what landed in the active list, and both structures are freed before returning.
static int AnswerOk(PvHandle, const char *, const char *, u32) { return PV_IDOK; }

static void CheckObject(const ObjRecord *o)
{
    // or_geometry is read as an ObjList for a composite and as an ObjPath otherwise, so the kind
    // must be tested before either cast.
    if (ObjIsComposite(o->or_kind)) {
        for (const ObjRecord *m = ((const ObjList *)o->or_geometry)->ol_head; m; m = m->or_next)
            CheckObject(m);
        return;
    }
    const ObjPath *p = (const ObjPath *)o->or_geometry;
    if (!p || p->op_count < 2 || p->op_count > AI_NODE_LIMIT)
        std::abort();
    for (i32 i = 0; i < p->op_count; i++) {
        const ObjNode &n = p->op_nodes[i];
        const i32 v[6] = { n.on_x, n.on_y, n.on_inX, n.on_inY, n.on_outX, n.on_outY };
        for (i32 c : v)
            if (c < -AI_COORD_LIMIT || c > AI_COORD_LIMIT)
                std::abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    MessageBoxSeam = AnswerOk;
    VirtualImage vi = {};
    vi.vi_width = 640;
    vi.vi_height = 480;
    vi.vi_zoomX = vi.vi_zoomY = { 1, 1 };
    vi.vi_viewRight = 639;
    vi.vi_viewTop = 479;
    vi.vi_windowFlags = VIWIN_DRAW;
    vi.vi_objWorld = ObjWorldNew(0);
    if (!vi.vi_objWorld || !LayerTablesCreate(&vi, 1))
        std::abort();
    ObjWorldSyncView(&vi);
    if (AiReadText((const char *)data, size, &vi) != 1)
        std::abort();
    const ObjList &objects = vi.vi_objWorld->ow_active.os_objects;
    if (objects.ol_head) {
        // Head equal to tail means exactly one top-level object. An empty list is accepted, since
        // a text may place nothing.
        if (objects.ol_head != objects.ol_tail || objects.ol_head->or_kind != OBJ_GROUP)
            std::abort();
        CheckObject(objects.ol_head);
    }
    ObjWorldFree(vi.vi_objWorld);
    LayerTablesCreate(&vi, 0);
    return 0;
}
