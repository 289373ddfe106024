// Native glyph outlines of any bytes through the Bezier converter: every
// contour it keeps must be whole, within the node cut, with flags that
// match its control points.
#include <cstdlib>
#include "objects/model/objtextglyph.h"

namespace {
void Check(bool ok) { if (!ok) std::abort(); }
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    TextWorkStyle.tsb_glyphBox[0] = TextWorkStyle.tsb_glyphBox[1] = GLYPH_BOX_EMPTY_LEAST;
    TextWorkStyle.tsb_glyphBox[2] = TextWorkStyle.tsb_glyphBox[3] = GLYPH_BOX_EMPTY_GREATEST;
    if (ObjTextGlyphToBeziers(data, (u32)size, 'g', 'g')) {
        const GlyphCacheEntry &e = GlyphCache['g'];
        Check(e.ge_contourCount >= 0 && e.ge_contourCount <= GLYPH_MAX_CONTOURS);
        Check(e.ge_box[0] <= e.ge_box[2] && e.ge_box[1] <= e.ge_box[3]);
        for (int i = 0; i < e.ge_contourCount; ++i) {
            const ObjPath &p = e.ge_contours[i];
            Check(p.op_count >= 1 && p.op_count < GLYPH_NODE_BUFFER);
            for (int k = 0; k < p.op_count; ++k) {
                const ObjNode &n = p.op_nodes[k];
                Check(((n.on_flags & NODE_LINE_IN) != 0) == (n.on_inX == n.on_x && n.on_inY == n.on_y));
                Check(((n.on_flags & NODE_LINE_OUT) != 0) == (n.on_outX == n.on_x && n.on_outY == n.on_y));
            }
        }
    }
    ObjTextFreeGlyphCache();
    return 0;
}
