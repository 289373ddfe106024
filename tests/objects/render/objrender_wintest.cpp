// The render into the image lands in the pixels as the antialiased
// preview showed it: a scene of ramp-filled objects with edges, a shadow
// and a soft border, drawn once by 6702 over the view and once by 6703
// into the image rows, the two pictures compared on screen.
#include <gtest/gtest.h>
#include "common/rgb.h"
#include "common/scenefixture.h"
#include <windows.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "imagestore/display.h"
#include "imagestore/imgwin.h"
#include "imagestore/vimage.h"
#include "imagestore/vimem.h"
#include "imagestore/virow.h"
#include "imagestore/vispill.h"
#include "objects/render/objdisp.h"
#include "objects/edit/objdrawimage.h"
#include "objects/render/objrender.h"
#include "objects/edit/objrouter.h"
#include "objects/render/objrow.h"
#include "objects/render/objshadow.h"
#include "objects/edit/objstartup.h"
#include "objects/model/layertable.h"
#include "resources/resource.h"
#include "shell/frame.h"
#include "shell/report.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "shell/threaddata.h"

namespace {

class PreviewAndRender : public SceneViewTest {
protected:
    std::vector<u32> bare;
    // The picture alone as the view shows it, then the objects over it in
    // a Draw window.
    void Scene()
    {
        Open(160, 120);
        Write(9);
        Repaint();
        int w, h;
        bare = Capture(&w, &h);
        ObjStartup();
        vi->vi_windowFlags |= VIWIN_DRAW;
        ASSERT_EQ(1, SceneWorld());
        ObjView v;
        ObjViewOf(vi, &v);
        auto units = [&](i32 px) { return ObjUnits(px, &v); };
        struct Item { u8 kind; i32 x0, y0, x1, y1; i32 fill, angle, soft, nib, shadow; u8 opacity; } items[] = {
            { OBJ_RECT, 8, 8, 100, 70, OBJ_FILL_LINEAR, 300, 0, 2, 0, 255 },
            { OBJ_OVAL, 50, 30, 150, 110, OBJ_FILL_CIRCULAR, 0, 0, 0, 1, 230 },
            { OBJ_RECT, 20, 60, 120, 112, OBJ_FILL_4PT, 0, 3, 0, 0, 200 },
            { OBJ_OVAL, 110, 6, 152, 50, OBJ_FILL_5PT, 0, 0, 3, 0, 255 },
        };
        for (const Item &it : items) {
            ObjRecord *o = BoxObject(it.kind, it.x0, it.y0, it.x1, it.y1, &v);
            ASSERT_NE(nullptr, o);
            // A ramp fill written into the attributes as the fill setters
            // would leave it.
            ObjAttributes *a = o->or_attr;
            a->oa_fillKind = it.fill;
            a->oa_fillOpacity = it.opacity;
            a->oa_gradientAngle = it.angle;
            a->oa_gradientCentreX = 300;
            a->oa_gradientCentreY = 600;
            a->oa_rampTable = (ColorRec *)ObjAlloc(sizeof(ColorRec) * OBJ_RAMP_ENTRIES);
            for (i32 i = 0; i < OBJ_RAMP_ENTRIES; i++)
                a->oa_rampTable[i] = Rgb((u8)(i * 13), (u8)(250 - i * 11), (u8)((i * 40) & 255));
            a->oa_rampFirst = 2;
            a->oa_rampCount = 4;
            const ColorRec pts[6] = { Rgb(250, 0, 0), Rgb(0, 250, 0), Rgb(0, 0, 250), Rgb(250, 250, 0),
                                      Rgb(0, 0, 0), Rgb(255, 255, 255) };
            for (int i = 0; i < 6; i++) a->oa_points[i].gp_colour = pts[i];
            a->oa_fillSoftness = units(it.soft);
            a->oa_nibShape = it.nib ? OBJ_NIB_OVAL : OBJ_NIB_NONE;
            a->oa_nibWidth = a->oa_nibHeight = units(it.nib);
            a->oa_edgeOpacity = 255;
            a->oa_edgePaintKind = OBJ_FILL_SOLID;
            a->oa_edgeColour = Rgb(20, 20, 90);
            a->oa_shadowOn = it.shadow != 0;
            a->oa_shadowDistance = units(5);
            a->oa_shadowAngle = 1350;
            a->oa_shadowOpacity = 150;
            a->oa_shadowColour = Rgb(0, 0, 0);
            ObjListAppend(&world->ow_active.os_objects, o);
        }
    }
};

TEST_F(PreviewAndRender, ObjectsRenderedIntoTheImageLandAsThePreviewShowedThem)
{
    Scene();
    const std::vector<u32> &plain = bare;
    int w, h;
    ObjOps.op_antialias(vi);
    const std::vector<u32> preview = Capture(&w, &h);
    // The preview leaves the view mapping as it found it.
    EXPECT_EQ(0, world->ow_supersample);
    EXPECT_EQ(0, world->ow_mapping.om_supersample);
    EXPECT_EQ(0, world->ow_outlineView);
    ASSERT_EQ(1, ObjRenderToImage(view, 6703));
    // The objects are in the pixels now: show the rows alone.
    ObjListFree(&world->ow_active.os_objects);
    Repaint();
    const std::vector<u32> rendered = Capture(&w, &h);

    const int vw = vi->vi_viewRight + 1 < w ? vi->vi_viewRight + 1 : w;
    const int vh = vi->vi_viewTop + 1 < h ? vi->vi_viewTop + 1 : h;
    ASSERT_GE(vw, 160);
    ASSERT_GE(vh, 120);
    // Each pixel matches the preview, give or take a one-pixel shift: the
    // integer edge walks of the fills and gradients run from the other end
    // of every edge once the rows are turned over, so a pixel may take the
    // value of a neighbour. Anything beyond that (an offset, a wrong
    // colour, a missing part) differs by more than the local step.
    auto at = [&](const std::vector<u32> &img, int x, int y, int s) { return (int)(img[(size_t)y * w + x] >> s & 255); };
    int changed = 0, off = 0;
    for (int y = 0; y < vh; y++)
        for (int x = 0; x < vw; x++) {
            if (preview[(size_t)y * w + x] != plain[(size_t)y * w + x]) changed++;
            for (int s = 0; s < 24; s += 8) {
                const int r = at(rendered, x, y, s);
                int step = 0;
                for (int dy = -1; dy <= 1; dy++)
                    for (int dx = -1; dx <= 1; dx++)
                        if (x + dx >= 0 && x + dx < vw && y + dy >= 0 && y + dy < vh)
                            step = std::max(step, std::abs(at(rendered, x + dx, y + dy, s) - r));
                if (std::abs(at(preview, x, y, s) - r) > step + 2 && off++ < 5)
                    ADD_FAILURE() << x << "," << y << " byte " << s / 8 << ": preview " << at(preview, x, y, s)
                                  << " rendered " << r;
            }
        }
    // The scene covers most of the picture.
    EXPECT_GT(changed, 160 * 120 / 2);
    EXPECT_EQ(0, off);
}

class DrawImage : public ImageViewTest {};

TEST_F(DrawImage, ANewDrawWindowTakesTheSizeAndCanvasWhenAskedTo)
{
    SettingsBlock *s = ThreadSettings();
    ASSERT_NE(nullptr, s);
    const NewImageParams savedNew = s->sb_newImage;
    const ColorRec savedCanvas = s->sb_canvasColor;
    const ColorRec canvas = Rgb(10, 200, 30);
    VirtualImage *made = CreateDrawImage(72, 40, &canvas, 1);
    ASSERT_NE(nullptr, made);
    EXPECT_TRUE(made->vi_windowFlags & VIWIN_DRAW);
    ASSERT_NE(nullptr, made->vi_objWorld);
    EXPECT_EQ(0, made->vi_objWorld->ow_lasso);
    // The caption names the objects file, as a Draw window's does.
    char caption[128] = "";
    GetWindowTextA(GetParent((HWND)made->vi_viewWindow), caption, sizeof caption);
    EXPECT_NE(nullptr, std::strstr(caption, " [(untitled)]")) << caption;
    EXPECT_EQ(72u, made->vi_width);
    EXPECT_EQ(40u, made->vi_height);
    EXPECT_EQ(72, s->sb_newImage.ni_width);
    EXPECT_EQ(0, std::memcmp(&canvas, &s->sb_canvasColor, sizeof canvas));
    EXPECT_EQ(100, s->sb_newImage.ni_pixelAspect);
    // 2114: the active window takes the settings' background as its
    // canvas and every row is refilled with it.
    ObjStartup();
    Pump();
    const ColorRec back = Rgb(200, 100, 50);
    s->sb_canvasColor = back;
    ASSERT_EQ(made, VIRecordFromWindow(GetActiveImageWindow()));
    ObjOps.op_background(made);
    EXPECT_EQ(0, std::memcmp(&back, &made->vi_canvasColor, sizeof back));
    std::vector<u32> row(72);
    for (u32 y : { 0u, 20u, 39u }) {
        ASSERT_EQ(0, GetVIRow(GetParent((HWND)made->vi_viewWindow), (u8 *)row.data(), 0, 71, y, 0));
        for (u32 px : row) EXPECT_EQ(0x00C86432u, px & 0xFFFFFF) << y;
    }
    s->sb_canvasColor = canvas;
    // Without the set flag the settings keep their size and colour.
    const ColorRec other = Rgb(1, 2, 3);
    VirtualImage *second = CreateDrawImage(20, 20, &other, 0);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(72u, second->vi_width);
    EXPECT_EQ(0, std::memcmp(&canvas, &s->sb_canvasColor, sizeof canvas));
    for (VirtualImage *v : { made, second }) {
        ObjWorldFree(v->vi_objWorld);
        v->vi_objWorld = nullptr;
        SendMessageA(MdiClientWindow, WM_MDIDESTROY, (WPARAM)GetParent((HWND)v->vi_viewWindow), 0);
    }
    Pump();
    s->sb_newImage = savedNew;
    s->sb_canvasColor = savedCanvas;
}

} // namespace
