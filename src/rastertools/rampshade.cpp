// rampshade.cpp - the ramp preview: the descriptor as a ramp fill of a
// fresh attribute record, its mesh over the whole picture, row by row.
#include "rastertools/rampshade.h"
#include <cstring>
#include <vector>
#include "imagestore/pixbuf.h"
#include "objects/model/objrec.h"
#include "objects/render/shade.h"
#include "shell/mem.h"

namespace {

i32 FillKindOf(i32 type)
{
    switch (type) {
    case RAMP_4PT: return OBJ_FILL_4PT;
    case RAMP_5PT: return OBJ_FILL_5PT;
    case RAMP_CIRC: return OBJ_FILL_CIRCULAR;
    case RAMP_LINE: return OBJ_FILL_LINEAR;
    default: return OBJ_FILL_NONE;
    }
}

// The descriptor as a fill: corners to gradient points 0..3, the centre
// record to point 5, the strip range as ramp start and count, the centre
// turned to count downwards like the picture's rows. The ramp table is
// the descriptor's strip (not owned).
bool SetFill(ObjAttributes *a, const RampDescriptor *d)
{
    ObjAttrInit(a);
    a->oa_fillKind = FillKindOf(d->rd_type);
    if (a->oa_fillKind == OBJ_FILL_NONE)
        return false;
    a->oa_fillOpacity = 255;
    for (int i = 0; i < 4; i++) a->oa_points[i].gp_colour = d->rd_records[i];
    a->oa_points[SHADE_CENTRE_VERTEX].gp_colour = d->rd_records[RAMP_CENTRE_RECORD];
    a->oa_gradientCentreX = d->rd_centreX;
    a->oa_gradientCentreY = RAMP_CENTRE_FULL - d->rd_centreY;
    a->oa_gradientAngle = d->rd_angle * 10;
    i32 first, last;
    RampStripRange(d->rd_first, d->rd_last, &first, &last);
    a->oa_rampFirst = first;
    a->oa_rampCount = last - first + 1;
    a->oa_rampTable = d->rd_strip;
    bool translucent = false;
    if (a->oa_fillKind == OBJ_FILL_CIRCULAR || a->oa_fillKind == OBJ_FILL_LINEAR) {
        for (i32 i = first; d->rd_strip && i <= last; i++) translucent |= d->rd_strip[i].cr_alpha < 255;
    } else {
        const int used = a->oa_fillKind == OBJ_FILL_5PT ? RAMP_RECORDS : 4;
        for (int i = 0; i < used; i++) translucent |= d->rd_records[i].cr_alpha < 255;
    }
    a->oa_fillTranslucent = translucent ? 1 : 0;
    a->oa_fillColoursTranslucent = a->oa_fillTranslucent;
    return true;
}

// Ten by ten cells: a black line with a white one below at each
// horizontal cut, a white line with a black one right of it at each
// vertical cut.
void DrawGrid(const PixBuf *b)
{
    const u8 black[4] = { 0, 0, 0, 0 }, white[4] = { 255, 255, 255, 0 };
    const i32 w = b->pb_width, h = b->pb_height;
    for (i32 y = h / 10, acc = 5; h / 10 > 0 && y < h - 1;) {
        PixLine(b, black, 0, y, w - 1, y, PIX_COPY);
        PixLine(b, white, 0, y + 1, w - 1, y + 1, PIX_COPY);
        y += h / 10;
        acc += h % 10;
        if (acc >= 10) { ++y; acc -= 10; }
    }
    for (i32 x = w / 10, acc = 5; w / 10 > 0 && x < w - 1;) {
        PixLine(b, white, x, 0, x, h - 1, PIX_COPY);
        PixLine(b, black, x + 1, 0, x + 1, h - 1, PIX_COPY);
        x += w / 10;
        acc += w % 10;
        if (acc >= 10) { ++x; acc -= 10; }
    }
}

} // namespace

void RampPreviewMergeRow(u8 *dst, const u8 *src, i32 count)
{
    for (i32 x = 0; x < count; x++, dst += 4, src += 4) {
        const u32 a = src[3];
        for (int k = 0; k < 3; k++) dst[k] = (u8)((src[k] * a + dst[k] * (255 - a) + 127) / 255);
    }
}

int RampPreviewRenderAt(u8 *pixels, i32 width, i32 height, const RampDescriptor *d, u32 bpp)
{
    if (!pixels || !d || width <= 0 || height <= 0)
        return 0;
    ObjAttributes a;
    if (!SetFill(&a, d))
        return 0;
    const i32 box[4] = { 0, 0, width - 1, height - 1 };
    i32 count = 0;
    if (!ShadeBuildMesh(box, &a, &count, 0) || !a.oa_mesh)
        return 0;
    const PixBuf b = { width, height, 0, 0, width - 1, height - 1, { 0, 0 }, 4, width * 4, pixels };
    const bool translucent = a.oa_fillTranslucent != 0;
    if (translucent)
        DrawGrid(&b);
    const u32 ps = bpp >= 5 ? 5 : 4;
    std::vector<u8> row((size_t)width * ps);
    // Line ramps at angle 0 have identical rows: one is computed.
    const bool oneRow = a.oa_fillKind == OBJ_FILL_LINEAR && a.oa_gradientAngle == 0;
    const PolyRect clip = { 0, 0, width - 1, 0 };
    int ok = 1;
    for (i32 y = 0; y < height && ok; y++) {
        if (!oneRow || y == 0) {
            std::memset(row.data(), 0, row.size());
            PolyRect c = clip;
            c.top = c.bottom = y;
            ok = ShadeFillRow(y, &a, row.data(), &c, ps, 1);
        }
        if (translucent)
            RampPreviewMergeRow(pixels + (size_t)y * width * 4, row.data(), width);
        else
            PixPutSpan(&b, row.data(), 0, width - 1, y);
    }
    MemFree(a.oa_mesh);
    a.oa_mesh = nullptr;
    return ok;
}

int RampPreviewRender(u8 *pixels, i32 width, i32 height, const RampDescriptor *d)
{
    return RampPreviewRenderAt(pixels, width, height, d, 4);
}
