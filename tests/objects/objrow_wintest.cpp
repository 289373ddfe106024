// The display rows of a real image view: filled from what the view shows,
// composited into by the span writers, shown back into the window.
#include <gtest/gtest.h>
#include "common/viewfixture.h"
#include <windows.h>
#include <string>
#include <thread>
#include <vector>
#include "imagestore/dispcache.h"
#include "imagestore/display.h"
#include "imagestore/disprows.h"
#include "imagestore/imgwin.h"
#include "imagestore/viewgeom.h"
#include "imagestore/vimage.h"
#include "imagestore/vimem.h"
#include "imagestore/virow.h"
#include "imagestore/vispill.h"
#include "imagestore/winpalette.h"
#include "imagestore/zoom.h"
#include "imagestore/zoomlevels.h"
#include "objects/objrow.h"
#include "rastertools/rtstartup.h"
#include "rastertools/viewbuf.h"
#include "resources/resource.h"
#include "shell/frame.h"
#include "shell/report.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "shell/threaddata.h"

namespace {

// Checks one buffer of display rows against screen captures of the same view. The first capture is
// the reference: the rows must match it when filled, and after the triangle is drawn the window
// must match the rows inside the clip and that capture outside it. Rows can be read only between
// ObjRowBufferBegin and ObjRowBufferEnd.
class RowWinTest : public ImageViewTest {};

// Leaves the coordinates alone, so the triangle's points are view pixels as written.
void Identity(void *, i32 *, i32 *) {}

TEST_F(RowWinTest, RowsReadBackWhatTheViewShowsAndShowRenderedObjects)
{
    Open(240, 160);
    Write(5);
    Repaint();
    int w, h;
    std::vector<u32> shot = Capture(&w, &h);
    const PolyRect clip = { 5, 7, 60, 40 };
    ASSERT_EQ(1, ObjRowBufferBegin(view, &clip));
    for (i32 y = clip.top; y <= clip.bottom; y++)
        for (i32 x = clip.left; x <= clip.right; x++) {
            u8 *p = ObjDisplayPixel(x, y);
            ASSERT_NE(nullptr, p);
            // Bytes lie blue, green, red, so they are packed to 0xRRGGBB to compare with a
            // captured pixel.
            u32 got = (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16;
            ASSERT_EQ(shot[(size_t)y * w + x], got) << x << "," << y;
        }

    // An opaque triangle through the writers, shown through the sink (its
    // dirty rectangle).
    PolyStyle st = {};
    st.ps_fillKind = POLY_FILL_SOLID;
    st.ps_opacity = 255;
    st.ps_edgeOverFill = 1;
    ObjRowRender rr = {};
    rr.rr_window = view;
    rr.rr_clip = clip;
    rr.rr_imageBpp = 4;
    rr.rr_style = &st;
    rr.rr_fillColour.cr_blue = 0x12;
    rr.rr_fillColour.cr_green = 0x34;
    rr.rr_fillColour.cr_red = 0x56;
    rr.rr_show = ObjRowShowInWindow;
    rr.rr_showCtx = view;
    PolyTarget t = {};
    t.pt_map = Identity;
    t.pt_pixelSize = 4;
    ObjRowSinkInit(&rr, &t.pt_sink);
    // The first point is repeated to close the outline, and a zero-count entry ends the contour
    // list.
    const PolyPoint tri[4] = { { 20, 10 }, { 20, 30 }, { 50, 30 }, { 20, 10 } };
    ContourEntry list[2] = { { 4, tri }, { 0, nullptr } };
    PolyRect c = clip;
    ASSERT_EQ(POLY_DONE, PolyRender(list, &st, 0, &c, POLY_PASS_ALL, 0, &t));
    // Has no null check: call it only for pixels inside the clip, as the conditional below does.
    auto rowPixel = [](i32 x, i32 y) {
        u8 *p = ObjDisplayPixel(x, y);
        return (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16;
    };
    // The slanted edge runs from (20,10) to (50,30). At x = 22 it is at y = 11.3, so y = 28 is
    // filled; at x = 48 it is at y = 28.7, so y = 12 keeps the old pixel.
    EXPECT_EQ(0x563412u, rowPixel(22, 28));
    EXPECT_EQ(0x563412u, rowPixel(21, 11));
    EXPECT_EQ(shot[(size_t)12 * w + 48], rowPixel(48, 12));
    std::vector<u32> after = Capture(&w, &h);
    // The 70 by 50 area reaches past the clip on all four sides, so drawing outside it would show
    // up.
    for (i32 y = 0; y < 50; y++)
        for (i32 x = 0; x < 70; x++) {
            bool inClip = x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom;
            ASSERT_EQ(inClip ? rowPixel(x, y) : shot[(size_t)y * w + x], after[(size_t)y * w + x]) << x << "," << y;
        }
    ObjRowBufferEnd(view);
    EXPECT_EQ(nullptr, ObjDisplayPixel(clip.left, clip.top));
    ObjRowBufferShow(view, nullptr);   // no rows: nothing to show, no fault
}

}  // namespace
