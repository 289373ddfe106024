// Random contours through the scan converter: fills and strokes, aliased
// and supersampled, clipped. Every span must lie inside the clip and no
// pixel may get more than full coverage.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "objects/render/poly.h"
#include "shell/report.h"

namespace {

// The input bytes are decoded in a fixed order into flags, clip, pen and contours, then drawn by a
// single PolyRender call. The checking happens in the sink callbacks, which compare each span with
// Clip, so Clip must be set before rendering starts.
PolyRect Clip;      // pixels
int Super;

void Check(bool ok) { if (!ok) std::abort(); }

int Span(void *, u8 *, i32 x0, i32 x1, i32 y)
{
    Check(x0 <= x1 && x0 >= Clip.left && x1 <= Clip.right && y >= Clip.top && y <= Clip.bottom);
    return 0;
}

int FlagSpan(void *c, u8 *src, i32 x0, i32 x1, i32 y, const u8 *) { return Span(c, src, x0, x1, y); }

int CoverSpan(void *, u8 *, i32 sx0, i32 sx1, i32 y, const u8 *cells)
{
    // Span ends come in quarter pixels: sx0 = 9 and sx1 = 18 cover pixels 2 to 4, and cells[0]
    // belongs to pixel 2.
    i32 p0 = sx0 >> 2, p1 = sx1 >> 2;
    Check(sx0 <= sx1 && p0 >= Clip.left && p1 <= Clip.right && y >= Clip.top && y <= Clip.bottom);
    for (i32 p = p0; p <= p1; p++) Check(cells[p - p0] <= POLY_COVER_FULL);
    return 0;
}

void Solid(void *, u8 *row, i32, i32 count, int) { std::memset(row, 255, (size_t)count * 4); }

int Quiet(PvHandle, const char *, const char *, u32) { return PV_IDOK; }

struct Reader {
    const u8 *p;
    size_t n;
    // Exhausted input reads as zeros, so a short input still gives a complete setup.
    u32 byte() { if (!n) return 0; n--; return *p++; }
    i32 word() { u32 v = byte(); v |= byte() << 8; v |= byte() << 16; v |= byte() << 24; return (i32)v; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8 *data, size_t size)
{
    MessageBoxSeam = Quiet;
    Reader in = { data, size };
    u32 flags = in.byte();
    Super = flags & 1;
    int unionFlag = (flags >> 1) & 1;
    bool edge = (flags >> 2) & 1;
    bool fill = !((flags >> 3) & 1);
    bool huge = (flags >> 4) & 1;
    Clip.left = (i32)(in.byte() % 40) - 8;
    Clip.top = (i32)(in.byte() % 40) - 8;
    // Right and bottom are inclusive, so a remainder of 0 leaves a clip one pixel wide or high.
    Clip.right = Clip.left + (i32)(in.byte() % 48);
    Clip.bottom = Clip.top + (i32)(in.byte() % 48);

    std::vector<PolyPenRow> pen(1 + in.byte() % 9);
    for (PolyPenRow &r : pen) { r.pr_left = (i32)(in.byte() % 12); r.pr_right = (i32)(in.byte() % 12); }
    PolyPen pp = { (i32)pen.size(), 0, pen.data() };
    for (const PolyPenRow &r : pen) pp.pp_halfWidth = std::max(pp.pp_halfWidth, std::max(r.pr_left, r.pr_right));

    std::vector<std::vector<PolyPoint>> contours;
    // Each round takes at least the count byte, so the loop ends even when every contour is empty.
    while (in.n > 0 && contours.size() < 8) {
        std::vector<PolyPoint> c(in.byte() % 24);
        for (PolyPoint &p : c) {
            // Halving keeps coordinates within 2^30 of zero, so the difference of two still fits
            // an i32.
            if (huge) { p.x = in.word() / 2; p.y = in.word() / 2; }
            else { p.x = (i32)(in.byte() % 96) * (Super ? 4 : 1) - 32; p.y = (i32)(in.byte() % 96) * (Super ? 4 : 1) - 32; }
        }
        contours.push_back(c);
    }
    static const PolyPoint nowhere = { 0, 0 };
    std::vector<ContourEntry> list;
    // The closing entry is a zero count with a null pointer. An empty vector's data() may be null
    // too, so empty contours point at nowhere to stay distinct from the end.
    for (const auto &c : contours) list.push_back({ (i32)c.size(), c.empty() ? &nowhere : c.data() });
    list.push_back({ 0, nullptr });

    PolyTarget t{};
    t.pt_pixelSize = 4;
    t.pt_intoImage = 1;
    t.pt_sink.sk_copySpan = t.pt_sink.sk_maskSpan = t.pt_sink.sk_compositeSpan = Span;
    t.pt_sink.sk_flagCompositeSpan = t.pt_sink.sk_flagMaskSpan = FlagSpan;
    t.pt_sink.sk_antialiasSpan = t.pt_sink.sk_coverageSpan = CoverSpan;
    t.pt_sink.sk_solidRow = Solid;
    PolyStyle st{};
    st.ps_fillKind = fill ? POLY_FILL_SOLID : POLY_FILL_NONE;
    st.ps_opacity = 255;
    st.ps_edgeOverFill = (flags >> 5) & 1;
    st.ps_nibShape = edge ? 1 : 0;
    st.ps_edgeOpacity = 255;
    st.ps_edgeFillKind = POLY_FILL_SOLID;
    st.ps_pen = &pp;
    // The renderer gets a copy, so the callbacks keep comparing against the original bounds.
    PolyRect clip = Clip;
    PolyRender(list.data(), &st, Super, &clip, POLY_PASS_ALL, unionFlag, &t);
    return 0;
}
