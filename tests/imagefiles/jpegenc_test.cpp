// The image-format library's own JPEG writer: its quantisation tables follow
// the quality on the IJG scale; the file is baseline JFIF with the rounded
// resolution, the standard tables, one component for grey pictures, 4:2:0
// below quality 90 and 4:4:4 from 90, stuffed coded data; every quality
// writes other bytes and the same bytes in every build; and (natively)
// ImageMagick and PIL judge a series of files (tests/imagefiles/judge_jpeg.py).
#include <gtest/gtest.h>
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include "codec_testutil.h"
#include "imagefiles/jpegenc.h"
#include "imagefiles/libcodecs.h"
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

const u8 K1[64] = {
    16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55,
    14, 13, 16, 24, 40, 57, 69, 56, 14, 17, 22, 29, 51, 87, 80, 62,
    18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99,
};
const u8 ZigZag[64] = {
    0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5,
    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6, 7, 14, 21, 28,
    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

// R, G, B of top-down pixel (x, y): soft gradients, a hard vertical edge
// and a ring, so every quality loses something different. Integers only,
// so that every build makes the same picture.
void Scene(u32 x, u32 y, u32 w, u32 h, u8 out[3])
{
    // The ring: 0.25 to 0.35 of the picture from its centre.
    i64 dx = 2 * (i64)x - w, dy = 2 * (i64)y - h, wh = (i64)w * h;
    i64 d = 100 * (dx * dx * h * h + dy * dy * w * w);
    bool ring = d > 25 * wh * wh && d < 49 * wh * wh;
    out[0] = (u8)(40 + 170 * x / w);
    out[1] = (u8)(ring ? 230 : 60 + 120 * y / h);
    out[2] = (u8)(x < w / 3 ? 200 : 50 + 60 * x * y / (w * h));
}
u8 GreyScene(u32 x, u32 y, u32 w, u32 h)
{
    u8 c[3];
    Scene(x, y, w, h, c);
    return (u8)((c[0] + 2 * c[1] + c[2]) / 4);
}

// A colour picture of the scene at 24 or 32 bits.
LibPicture Colour(u32 w, u32 h, u32 bits, u32 dpm)
{
    LibPicture pic;
    EXPECT_EQ(LIB_OK, LibPictureAlloc(&pic, w, h, bits));
    pic.lp_xDpm = pic.lp_yDpm = dpm;
    for (u32 y = 0; y < h; y++)
        for (u32 x = 0; x < w; x++) {
            u8 c[3];
            Scene(x, y, w, h, c);
            u8 *p = LibRow(&pic, h - 1 - y) + (size_t)x * (bits / 8);
            p[0] = c[2]; p[1] = c[1]; p[2] = c[0];
            if (bits == 32)
                p[3] = (u8)(x * 9);
        }
    return pic;
}

// An 8-bit picture of the grey scene with the grey ramp.
LibPicture Grey(u32 w, u32 h, u32 dpm)
{
    LibPicture pic;
    EXPECT_EQ(LIB_OK, LibPictureAlloc(&pic, w, h, 8));
    pic.lp_xDpm = pic.lp_yDpm = dpm;
    pic.lp_colors = 256;
    for (u32 i = 0; i < 256; i++)
        pic.lp_palette[i * 4] = pic.lp_palette[i * 4 + 1] = pic.lp_palette[i * 4 + 2] = (u8)i;
    for (u32 y = 0; y < h; y++)
        for (u32 x = 0; x < w; x++)
            LibRow(&pic, h - 1 - y)[x] = GreyScene(x, y, w, h);
    return pic;
}

// An 8-bit picture of the codec fixtures' 16 colours.
LibPicture Mapped(u32 w, u32 h, u32 dpm)
{
    LibPicture pic;
    EXPECT_EQ(LIB_OK, LibPictureAlloc(&pic, w, h, 8));
    pic.lp_xDpm = pic.lp_yDpm = dpm;
    pic.lp_colors = 16;
    for (u32 i = 0; i < 16; i++) {
        u8 c[3];
        codectest::Palette(i, c);
        pic.lp_palette[i * 4] = c[2]; pic.lp_palette[i * 4 + 1] = c[1]; pic.lp_palette[i * 4 + 2] = c[0];
    }
    for (u32 y = 0; y < h; y++)
        for (u32 x = 0; x < w; x++)
            LibRow(&pic, h - 1 - y)[x] = (u8)((x / 4 + y / 3) % 16);
    return pic;
}

std::vector<u8> Encode(const LibPicture &pic, int q, JpegSampling s = JPEG_SAMPLING_AUTO)
{
    std::vector<u8> out;
    EXPECT_EQ(LIB_OK, JpegEncode(pic, q, &out, s));
    return out;
}

// A JPEG file taken apart: the payload of every segment before the scan
// by marker, the coded data, and whether it is well formed (every 0xFF of
// the coded data stuffed, EOI right after it, nothing after EOI).
struct Parsed {
    std::multimap<u8, std::vector<u8>> segs;
    std::vector<u8> coded;
    u32 stuffed = 0;
    bool ok = false;
    std::string why;
    const std::vector<u8> &One(u8 m) const {
        static const std::vector<u8> none;
        auto it = segs.find(m);
        return it == segs.end() ? none : it->second;
    }
};

Parsed Parse(const std::vector<u8> &d)
{
    Parsed p;
    if (d.size() < 4 || d[0] != 0xFF || d[1] != 0xD8) {
        p.why = "no SOI";
        return p;
    }
    size_t pos = 2;
    for (;;) {
        if (pos + 4 > d.size() || d[pos] != 0xFF) {
            p.why = "no marker at " + std::to_string(pos);
            return p;
        }
        u8 m = d[pos + 1];
        size_t n = (size_t)d[pos + 2] << 8 | d[pos + 3];
        if (n < 2 || pos + 2 + n > d.size()) {
            p.why = "segment runs past the end";
            return p;
        }
        p.segs.emplace(m, std::vector<u8>(d.begin() + pos + 4, d.begin() + pos + 2 + n));
        pos += 2 + n;
        if (m == 0xDA)
            break;
    }
    for (size_t i = pos; i < d.size(); i++) {
        if (d[i] != 0xFF)
            continue;
        if (i + 1 >= d.size()) {
            p.why = "0xFF at the end";
            return p;
        }
        if (d[i + 1] == 0x00) {
            p.stuffed++;
            i++;
            continue;
        }
        if (d[i + 1] != 0xD9 || i + 2 != d.size()) {
            p.why = "marker " + std::to_string(d[i + 1]) + " inside or after the coded data";
            return p;
        }
        p.coded.assign(d.begin() + pos, d.begin() + i);
        p.ok = true;
        return p;
    }
    p.why = "no EOI";
    return p;
}

u32 Be16(const std::vector<u8> &v, size_t i) { return (u32)v[i] << 8 | v[i + 1]; }

u64 Fnv1a(const std::vector<u8> &d)
{
    u64 h = 1469598103934665603ull;
    for (u8 b : d) {
        h ^= b;
        h *= 1099511628211ull;
    }
    return h;
}

} // namespace

TEST(JpegEncoder, QuantisationFollowsTheIjgScale)
{
    const int q[] = { 0, 1, 10, 49, 50, 75, 90, 100, 150 };
    const int scale[] = { 5000, 5000, 500, 102, 100, 50, 20, 0, 0 };
    for (size_t i = 0; i < PV_COUNTOF(q); i++)
        EXPECT_EQ(scale[i], JpegQualityScale(q[i])) << "quality " << q[i];
    u16 t[64];
    JpegQuantTable(50, false, t);
    for (u32 i = 0; i < 64; i++)
        EXPECT_EQ(K1[i], t[i]);
    JpegQuantTable(50, true, t);
    EXPECT_EQ(17, t[0]);
    EXPECT_EQ(47, t[3]);
    EXPECT_EQ(99, t[63]);
    JpegQuantTable(100, false, t);
    for (u32 i = 0; i < 64; i++)
        EXPECT_EQ(1, t[i]);
    JpegQuantTable(1, true, t);             // 17 x 50 = 850: held to 255
    for (u32 i = 0; i < 64; i++)
        EXPECT_EQ(255, t[i]);
    JpegQuantTable(75, false, t);           // (16 x 50 + 50) / 100, (11 x 50 + 50) / 100
    EXPECT_EQ(8, t[0]);
    EXPECT_EQ(6, t[1]);
    JpegQuantTable(10, false, t);
    EXPECT_EQ(80, t[0]);
    EXPECT_EQ(255, t[63]);
    JpegQuantTable(90, false, t);
    EXPECT_EQ(3, t[0]);
    EXPECT_EQ(JPEG_SAMPLING_420, JpegSamplingFor(89));
    EXPECT_EQ(JPEG_SAMPLING_444, JpegSamplingFor(90));
    EXPECT_EQ(JPEG_SAMPLING_420, JpegSamplingFor(-5));
    EXPECT_EQ(JPEG_SAMPLING_444, JpegSamplingFor(500));
}

TEST(JpegEncoder, WritesABaselineJfifFile)
{
    for (int q : { 75, 95 }) {
        SCOPED_TRACE(q);
        std::vector<u8> file = Encode(Colour(37, 21, 24, 11811), q);
        Parsed p = Parse(file);
        ASSERT_TRUE(p.ok) << p.why;
        EXPECT_EQ(0u, p.segs.count(0xDD));          // no restart interval
        EXPECT_EQ(0u, p.segs.count(0xC2));
        // JFIF 1.01, 300 dots per inch, no thumbnail.
        const std::vector<u8> &app0 = p.One(0xE0);
        ASSERT_EQ(14u, app0.size());
        EXPECT_EQ(0, std::memcmp(app0.data(), "JFIF\0\1\1\1", 8));
        EXPECT_EQ(300u, Be16(app0, 8));
        EXPECT_EQ(300u, Be16(app0, 10));
        EXPECT_EQ(0, app0[12]);
        EXPECT_EQ(0, app0[13]);
        // Both tables, in zigzag order.
        const std::vector<u8> &dqt = p.One(0xDB);
        ASSERT_EQ(130u, dqt.size());
        u16 luma[64], chroma[64];
        JpegQuantTable(q, false, luma);
        JpegQuantTable(q, true, chroma);
        EXPECT_EQ(0, dqt[0]);
        EXPECT_EQ(1, dqt[65]);
        for (u32 k = 0; k < 64; k++) {
            EXPECT_EQ(luma[ZigZag[k]], dqt[1 + k]);
            EXPECT_EQ(chroma[ZigZag[k]], dqt[66 + k]);
        }
        // Baseline frame: 8 bits, 21 x 37, Y Cb Cr.
        const std::vector<u8> &sof = p.One(0xC0);
        ASSERT_EQ(15u, sof.size());
        EXPECT_EQ(8, sof[0]);
        EXPECT_EQ(21u, Be16(sof, 1));
        EXPECT_EQ(37u, Be16(sof, 3));
        EXPECT_EQ(3, sof[5]);
        const u8 want[9] = { 1, (u8)(q < 90 ? 0x22 : 0x11), 0, 2, 0x11, 1, 3, 0x11, 1 };
        EXPECT_EQ(0, std::memcmp(sof.data() + 6, want, 9));
        // The standard Huffman tables: DC and AC of both kinds.
        const std::vector<u8> &dht = p.One(0xC4);
        ASSERT_EQ(4 * 17 + 12 + 162 + 12 + 162u, dht.size());
        EXPECT_EQ(0x00, dht[0]);
        EXPECT_EQ(0x10, dht[17 + 12]);
        EXPECT_EQ(0x01, dht[2 * 17 + 12 + 162]);
        EXPECT_EQ(0x11, dht[3 * 17 + 12 + 162 + 12]);
        EXPECT_EQ(0x7d, dht[17 + 12 + 16]);          // AC luma: 125 codes of 16 bits
        // One scan of all three, the whole spectrum, no approximation.
        const std::vector<u8> &sos = p.One(0xDA);
        const u8 scan[10] = { 3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0 };
        ASSERT_EQ(10u, sos.size());
        EXPECT_EQ(0, std::memcmp(sos.data(), scan, 10));
        EXPECT_FALSE(p.coded.empty());
    }
}

TEST(JpegEncoder, GreyPicturesAreOneComponent)
{
    // Grey ramp, and black and white.
    LibPicture bw;
    ASSERT_EQ(LIB_OK, LibPictureAlloc(&bw, 21, 9, 1));
    std::memset(bw.lp_palette + 4, 255, 3);
    bw.lp_colors = 2;
    for (u32 y = 0; y < 9; y++)
        for (u32 x = 0; x < 21; x++)
            if (codectest::Bit(x, y))
                LibRow(&bw, y)[x / 8] |= (u8)(0x80 >> (x % 8));
    LibPicture grey = Grey(30, 17, 5906);
    for (const LibPicture *pic : { &grey, &bw }) {
        SCOPED_TRACE(pic->lp_bits);
        Parsed p = Parse(Encode(*pic, 60));
        ASSERT_TRUE(p.ok) << p.why;
        const std::vector<u8> &sof = p.One(0xC0);
        ASSERT_EQ(9u, sof.size());
        EXPECT_EQ(1, sof[5]);
        EXPECT_EQ(0, std::memcmp(sof.data() + 6, "\1\x11\0", 3));
        EXPECT_EQ(65u, p.One(0xDB).size());
        EXPECT_EQ(2 * 17 + 12 + 162u, p.One(0xC4).size());
        EXPECT_EQ(0, std::memcmp(p.One(0xDA).data(), "\1\1\0\0\x3f\0", 6));
    }
    // A palette of colours is written in colour.
    Parsed p = Parse(Encode(Mapped(30, 17, 0), 60));
    ASSERT_TRUE(p.ok) << p.why;
    EXPECT_EQ(3, p.One(0xC0)[5]);
}

TEST(JpegEncoder, ResolutionIsRoundedToDotsPerInch)
{
    struct Case { u32 xDpm, yDpm; u8 units; u32 x, y; } cases[] = {
        { 11811, 11811, 1, 300, 300 },
        { 3937, 3937, 1, 100, 100 },          // 99.9998 dpi: truncation would store 99
        { 5905, 2835, 1, 150, 72 },
        { 11811, 0, 1, 300, 300 },            // one axis known: both
        { 0, 0, 0, 1, 1 },                    // none: a square aspect, no unit
        { 4000000000u, 1, 1, 65535, 1 },      // held to what the header carries
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.xDpm);
        LibPicture pic = Colour(9, 9, 24, 0);
        pic.lp_xDpm = c.xDpm;
        pic.lp_yDpm = c.yDpm;
        Parsed p = Parse(Encode(pic, 50));
        ASSERT_TRUE(p.ok) << p.why;
        const std::vector<u8> &app0 = p.One(0xE0);
        ASSERT_EQ(14u, app0.size());
        EXPECT_EQ(c.units, app0[7]);
        EXPECT_EQ(c.x, Be16(app0, 8));
        EXPECT_EQ(c.y, Be16(app0, 10));
    }
}

TEST(JpegEncoder, QualityDecidesTheBytes)
{
    LibPicture pic = Colour(48, 32, 24, 11811);
    std::vector<u8> last;
    for (int q : { 1, 10, 25, 50, 75, 89, 90, 100 }) {
        SCOPED_TRACE(q);
        std::vector<u8> file = Encode(pic, q);
        EXPECT_GT(file.size(), last.size());
        EXPECT_NE(last, file);
        EXPECT_EQ(file, Encode(pic, q));        // the same again
        last = file;
    }
    EXPECT_EQ(Encode(pic, 1), Encode(pic, 0));
    EXPECT_EQ(Encode(pic, 100), Encode(pic, 101));
    // The sampling can be chosen; AUTO is 4:2:0 below 90.
    EXPECT_EQ(Encode(pic, 80), Encode(pic, 80, JPEG_SAMPLING_420));
    EXPECT_EQ(Encode(pic, 90), Encode(pic, 90, JPEG_SAMPLING_444));
    EXPECT_NE(Encode(pic, 80), Encode(pic, 80, JPEG_SAMPLING_444));
    // The alpha of a 32-bit picture is dropped, and nothing else changes.
    EXPECT_EQ(Encode(pic, 70), Encode(Colour(48, 32, 32, 11811), 70));
}

TEST(JpegEncoder, StuffsEveryFFByteOfTheCodedData)
{
    // Noise at full quality makes long codes of 1 bits.
    LibPicture pic;
    ASSERT_EQ(LIB_OK, LibPictureAlloc(&pic, 64, 64, 24));
    u32 seed = 12345;
    for (u8 &b : pic.lp_pixels) {
        seed = seed * 1103515245u + 12345u;
        b = (u8)(seed >> 23);
    }
    Parsed p = Parse(Encode(pic, 100));
    ASSERT_TRUE(p.ok) << p.why;
    EXPECT_GT(p.stuffed, 10u);
}

TEST(JpegEncoder, EverySizeAndSampling)
{
    const u32 sizes[][2] = { { 1, 1 }, { 1, 17 }, { 17, 1 }, { 8, 8 }, { 16, 16 }, { 33, 15 }, { 100, 3 } };
    for (const auto &s : sizes)
        for (JpegSampling sampling : { JPEG_SAMPLING_420, JPEG_SAMPLING_444 }) {
            SCOPED_TRACE(std::to_string(s[0]) + " x " + std::to_string(s[1]));
            std::vector<u8> out = { 'x', 'y' };     // appended to what is there
            ASSERT_EQ(LIB_OK, JpegEncode(Colour(s[0], s[1], 24, 2835), 50, &out, sampling));
            ASSERT_EQ('x', out[0]);
            ASSERT_EQ('y', out[1]);
            Parsed p = Parse(std::vector<u8>(out.begin() + 2, out.end()));
            ASSERT_TRUE(p.ok) << p.why;
            EXPECT_EQ(s[1], Be16(p.One(0xC0), 1));
            EXPECT_EQ(s[0], Be16(p.One(0xC0), 3));
        }
}

TEST(JpegEncoder, RefusesWhatItCannotWrite)
{
    std::vector<u8> out = { 1, 2, 3 };
    LibPicture pic;
    EXPECT_EQ(LIB_ERR_DEPTH, JpegEncode(pic, 50, &out));                  // empty
    ASSERT_EQ(LIB_OK, LibPictureAlloc(&pic, 4, 4, 16));
    EXPECT_EQ(LIB_ERR_DEPTH, JpegEncode(pic, 50, &out));
    ASSERT_EQ(LIB_OK, LibPictureAlloc(&pic, 70000, 1, 24));
    EXPECT_EQ(LIB_ERR_FORMAT, JpegEncode(pic, 50, &out));
    ASSERT_EQ(LIB_OK, LibPictureAlloc(&pic, 4, 4, 24));
    pic.lp_pixels.resize(8);                                                 // fewer rows than it says
    EXPECT_EQ(LIB_ERR_DEPTH, JpegEncode(pic, 50, &out));
    EXPECT_EQ((std::vector<u8>{ 1, 2, 3 }), out);
    EXPECT_EQ(LIB_ERR_DEPTH, JpegEncode(Colour(4, 4, 24, 0), 50, nullptr));
}

// The file depends on nothing but the picture and the quality: this build
// (natively, and the Windows build under Wine) writes these very bytes.
TEST(JpegEncoder, SameBytesInEveryBuild)
{
    EXPECT_EQ(0x9ef7587b3dae0476ull, Fnv1a(Encode(Colour(45, 29, 24, 11811), 75)));
    EXPECT_EQ(0xb134294f0f2f1b69ull, Fnv1a(Encode(Colour(45, 29, 24, 11811), 95)));
    EXPECT_EQ(0xf86de0440f8dbe53ull, Fnv1a(Encode(Grey(45, 29, 2835), 40)));
}

#ifdef PV_OUTSIDE_JUDGES
// Series of files judged by ImageMagick and PIL: the quality estimated,
// the tables libjpeg makes, the pixels close to the source, the
// resolution, sizes growing with the quality.
TEST(JpegEncoder, OutsideReadersAgree)
{
    std::string dir = "/tmp/pvjpeg-" + std::to_string((long)getpid());
    ASSERT_EQ(0, mkdir(dir.c_str(), 0700));
    std::vector<std::string> made;
    auto write = [&](const std::string &name, const std::vector<u8> &bytes) {
        std::string path = dir + "/" + name;
        FILE *f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(nullptr, f);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        made.push_back(path);
    };
    const u32 w = 61, h = 43;
    std::vector<u8> rgb, grey, mapped;
    for (u32 y = 0; y < h; y++)
        for (u32 x = 0; x < w; x++) {
            u8 c[3];
            Scene(x, y, w, h, c);
            rgb.insert(rgb.end(), c, c + 3);
            grey.push_back(GreyScene(x, y, w, h));
            codectest::Palette((x / 4 + y / 3) % 16, c);
            mapped.insert(mapped.end(), c, c + 3);
        }
    struct Series { const char *name; LibPicture pic; const std::vector<u8> *raw; std::vector<int> qualities; };
    Series series[] = {
        { "rgb24-150dpi", Colour(w, h, 24, 5906), &rgb, { 1, 10, 25, 50, 75, 89, 90, 100 } },
        { "rgb32-300dpi", Colour(w, h, 32, 11811), &rgb, { 10, 50, 75, 90, 100 } },
        { "grey8-300dpi", Grey(w, h, 11811), &grey, { 10, 50, 75, 90, 100 } },
        { "mapped8-72dpi", Mapped(w, h, 2835), &mapped, { 10, 50, 75, 90, 100 } },
    };
    for (const Series &s : series)
        for (int q : s.qualities) {
            char name[64];
            std::snprintf(name, sizeof name, "%s-q%03d.jpg", s.name, q);
            write(name, Encode(s.pic, q));
            write(std::string(name) + ".raw", *s.raw);
        }
    std::string cmd = std::string("/usr/bin/python3 ") + PV_TEST_DATA + "/../imagefiles/judge_jpeg.py " + dir;
    int rc = std::system(cmd.c_str());
    EXPECT_EQ(0, rc) << "the files stay in " << dir;
    if (rc == 0) {
        for (const std::string &p : made)
            std::remove(p.c_str());
        rmdir(dir.c_str());
    }
}
#endif
