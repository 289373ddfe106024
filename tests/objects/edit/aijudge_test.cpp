// The outside judge of the Illustrator import: Ghostscript renders each
// fixture after a PostScript prologue that gives every operator the
// meaning the import gives it (v and y with their control points, compound
// paths filled even-odd, grey fills and strokes with a round nib), moved
// by the translation the import chose; our imported objects, flattened
// with the curve code and rasterised here at pixel centres, must match on
// a 1024 x 1024 canvas (a point per pixel) within a pixel along edges and
// a few grey levels. CMYK colours are judged by their black ink only (the
// colour conversion is the colour record's own, not the judge's).
#include <gtest/gtest.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "imagestore/vimage.h"
#include "objects/render/objcurve.h"
#include "objects/render/objdisp.h"
#include "objects/model/layertable.h"
#include "objects/edit/objai.h"
#include "shell/mem.h"
#include "objects/edit/aijudge.h"

namespace {

struct Contour { std::vector<double> x, y; };

// The flattened contours of a path in pixels, moved by (tx, ty) object units.
Contour Flatten(ObjRecord *o, i32 tx, i32 ty, int closed)
{
    Contour c;
    ContourEntry e = {};
    if (!ObjPathToPolygon(ObjPathOf(o), &e, closed))
        return c;
    for (i32 i = 0; i < e.ce_count; i++) {
        c.x.push_back(((double)e.ce_points[i].x + tx) / 32.0);
        c.y.push_back(((double)e.ce_points[i].y + ty) / 32.0);
    }
    MemFree((void *)e.ce_points);
    return c;
}

// Even-odd fill of the contours, sampled at pixel centres.
void Fill(Grey &img, const std::vector<Contour> &cs, u8 grey)
{
    for (int row = 0; row < Side; row++) {
        const double yc = row + 0.5;
        std::vector<double> xs;
        for (const Contour &c : cs)
            for (size_t i = 0; i + 1 < c.x.size(); i++) {
                double y0 = c.y[i], y1 = c.y[i + 1];
                if ((y0 <= yc) == (y1 <= yc))
                    continue;
                xs.push_back(c.x[i] + (yc - y0) * (c.x[i + 1] - c.x[i]) / (y1 - y0));
            }
        std::sort(xs.begin(), xs.end());
        for (size_t k = 0; k + 1 < xs.size(); k += 2)
            for (int x = std::max(0, (int)std::ceil(xs[k] - 0.5)); x < Side && x + 0.5 < xs[k + 1]; x++)
                img[(size_t)row * Side + x] = grey;
    }
}

// A round nib of the width (pixels) along the polyline.
void Stroke(Grey &img, const Contour &c, double width, u8 grey)
{
    const double r = width / 2;
    for (size_t i = 0; i + 1 < c.x.size(); i++) {
        const double x0 = c.x[i], y0 = c.y[i], x1 = c.x[i + 1], y1 = c.y[i + 1];
        const int left = std::max(0, (int)std::floor(std::min(x0, x1) - r - 1));
        const int right = std::min(Side - 1, (int)std::ceil(std::max(x0, x1) + r + 1));
        const int bottom = std::max(0, (int)std::floor(std::min(y0, y1) - r - 1));
        const int top = std::min(Side - 1, (int)std::ceil(std::max(y0, y1) + r + 1));
        const double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
        for (int y = bottom; y <= top; y++)
            for (int x = left; x <= right; x++) {
                const double px = x + 0.5, py = y + 0.5;
                double t = len2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / len2 : 0;
                t = std::min(1.0, std::max(0.0, t));
                const double ex = x0 + t * dx - px, ey = y0 + t * dy - py;
                if (ex * ex + ey * ey <= r * r)
                    img[(size_t)y * Side + x] = grey;
            }
    }
}

void Draw(Grey &img, ObjRecord *o, i32 tx, i32 ty)
{
    const ObjAttributes *a = o->or_attr;
    std::vector<Contour> cs;
    if (o->or_kind == OBJ_JOINED) {
        for (ObjRecord *m = ObjMembers(o)->ol_head; m; m = m->or_next)
            cs.push_back(Flatten(m, tx, ty, 1));
    } else
        cs.push_back(Flatten(o, tx, ty, o->or_kind == OBJ_CLOSED_PATH));
    if (o->or_kind != OBJ_OPEN_PATH)
        Fill(img, cs, a->oa_points[0].gp_colour.cr_red);
    if (a->oa_nibShape != OBJ_NIB_NONE)
        for (const Contour &c : cs)
            Stroke(img, c, a->oa_nibWidth / 32.0, a->oa_edgeColour.cr_red);
}

TEST(AiJudge, GhostscriptRendersTheFixturesAsTheImportReadsThem)
{
#ifdef _WIN32
    GTEST_SKIP() << "the judge runs in the native build";
#endif
    if (std::system("gs --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "Ghostscript is not installed (scripts/install-deps.sh installs it)";
    VirtualImage vi = {};
    vi.vi_width = vi.vi_height = Side;
    vi.vi_zoomX = vi.vi_zoomY = { 1, 1 };
    vi.vi_viewRight = vi.vi_viewTop = Side - 1;
    vi.vi_windowFlags = VIWIN_DRAW;
    const std::string base = "/tmp/pvaijudge-" + std::to_string((long)getpid());
    for (const char *name : JudgeFixtures) {
        SCOPED_TRACE(name);
        ObjDisplayServicesReset();
        vi.vi_objWorld = ObjWorldNew(0);
        ASSERT_EQ(1, LayerTablesCreate(&vi, 1));
        ObjWorldSyncView(&vi);
        const std::string fixture = std::string(PV_TEST_DATA) + "/ai/" + name + ".ai";
        ASSERT_EQ(1, AiReadFile(fixture.c_str(), &vi));
        ObjRecord *g = vi.vi_objWorld->ow_active.os_objects.ol_head;
        ASSERT_NE(nullptr, g);
        const i32 tx = g->or_transform->ot_transX, ty = g->or_transform->ot_transY;
        Grey ours((size_t)Side * Side, 255);
        for (ObjRecord *o = ObjMembers(g)->ol_head; o; o = o->or_next)
            Draw(ours, o, tx, ty);
        ObjWorldFree(vi.vi_objWorld);
        LayerTablesCreate(&vi, 0);

        // The same file through Ghostscript, moved by the same translation.
        ASSERT_TRUE(WriteJudgePs(base + ".ps", fixture, tx, ty));
        ASSERT_EQ(0, std::system((JudgeCommand(base + ".ps", base + ".pgm") + " >/dev/null 2>&1").c_str()));
        Grey judge;
        ASSERT_TRUE(ReadPgm(base + ".pgm", &judge));
        ExpectJudged(ours, judge, Unmatched);
    }
    std::remove((base + ".ps").c_str());
    std::remove((base + ".pgm").c_str());
    ObjDisplayServicesReset();
}

}  // namespace
