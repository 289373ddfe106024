// rampshade_placeholder.cpp - PLACEHOLDER of the ramp preview until the
// gradient mesh and row engine can render a descriptor: a plain
// interpolation of the ramp's colours (corners bilinear, the centre
// weighted by distance, Circ by radius, Line along its angle) so that the
// preview follows every edit. The strip is read only inside its range.
#include "rastertools/rampshade.h"
#include <cmath>

// Computes each preview pixel directly from its position, scaled to u and v in 0..1 across the
// box. Circular and line ramps reduce that position to one number, which StripAt turns into a
// strip colour; other types blend the corner records, and the five-point ramp then mixes in the
// centre record. Colours stay in floating point, ordered blue, green, red, until they are rounded
// into the buffer.
static double Lerp(double a, double b, double t) { return a + (b - a) * t; }

// Maps t in 0..1 onto the narrowed range and blends two neighbouring entries. With 1..19, n is 18,
// so t = 0.5 gives position 9 and entry 10 exactly.
static void StripAt(const RampDescriptor *d, double t, double out[3])
{
    i32 first, last;
    RampStripRange(d->rd_first, d->rd_last, &first, &last);
    const ColorRec *s = d->rd_strip;
    if (!s) {
        out[0] = out[1] = out[2] = 128;
        return;
    }
    int n = last - first;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    double pos = t * n;
    int i = (int)pos;
    // At t = 1 the position is n itself; stepping back one entry gives f = 1, so the last colour
    // is reached without reading past it. A range of one entry uses that entry twice.
    if (i >= n)
        i = n > 0 ? n - 1 : 0;
    double f = n > 0 ? pos - i : 0;
    const ColorRec &a = s[first + i], &b = s[first + (n > 0 ? i + 1 : i)];
    out[0] = Lerp(a.cr_blue, b.cr_blue, f);
    out[1] = Lerp(a.cr_green, b.cr_green, f);
    out[2] = Lerp(a.cr_red, b.cr_red, f);
}

int RampPreviewRender(u8 *pixels, i32 width, i32 height, const RampDescriptor *d)
{
    if (!pixels || !d || width <= 0 || height <= 0)
        return 0;
    // rd_centreY counts upward but rows run down, so 250 becomes 0.75.
    double cx = d->rd_centreX / 1000.0, cy = 1.0 - d->rd_centreY / 1000.0;
    double angle = d->rd_angle * 3.14159265358979 / 180.0;
    double dx = std::cos(angle), dy = -std::sin(angle);
    // Length of the unit square's projection on the ramp's direction, which makes t run from 0 to
    // 1 between opposite corners or edges. It is at least 1 for every angle, so the division
    // holds.
    double span = std::fabs(dx) + std::fabs(dy);
    const ColorRec *r = d->rd_records;
    for (i32 y = 0; y < height; ++y) {
        double v = height > 1 ? (double)y / (height - 1) : 0;
        u8 *row = pixels + (size_t)y * width * 4;
        for (i32 x = 0; x < width; ++x) {
            double u = width > 1 ? (double)x / (width - 1) : 0;
            double c[3];
            switch (d->rd_type) {
            case RAMP_CIRC: {
                double dist = std::sqrt((u - cx) * (u - cx) + (v - cy) * (v - cy));
                // 0.7071 is about the distance from the middle to a corner; an off-centre ramp can
                // go beyond 1, which StripAt clamps.
                StripAt(d, dist / 0.7071, c);
                break;
            }
            case RAMP_LINE:
                StripAt(d, ((u - 0.5) * dx + (v - 0.5) * dy) / span + 0.5, c);
                break;
            default: {
                // Indexing from cr_blue relies on green and red following it in the record.
                const u8 *tl = &r[0].cr_blue, *tr = &r[1].cr_blue, *br = &r[2].cr_blue, *bl = &r[3].cr_blue;
                for (int k = 0; k < 3; ++k)
                    c[k] = Lerp(Lerp(tl[k], tr[k], u), Lerp(bl[k], br[k], u), v);
                if (d->rd_type == RAMP_5PT) {
                    double dist = std::sqrt((u - cx) * (u - cx) + (v - cy) * (v - cy));
                    // The centre's weight is 1 at its point and falls to 0 at distance 0.5, so
                    // 0.25 gives half.
                    double w = dist > 0.5 ? 0 : 1 - dist / 0.5;
                    const u8 *m = &r[4].cr_blue;
                    for (int k = 0; k < 3; ++k)
                        c[k] = Lerp(c[k], m[k], w);
                }
                break;
            }
            }
            // Each blend stays between its byte inputs, so adding 0.5 rounds without passing 255.
            for (int k = 0; k < 3; ++k)
                row[4 * x + k] = (u8)(c[k] + 0.5);
            row[4 * x + 3] = 0;
        }
    }
    return 1;
}
