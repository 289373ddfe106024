// The open dialog's thumbnail: the fit and its steps, and thumbnails built
// from TGA files read through the format operations.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include <unistd.h>
#include "imagefiles/fmtfile.h"
#include "imagefiles/fmtprocs.h"
#include "imagefiles/fmttable.h"
#include "imagefiles/previewbuild.h"
#include "imagestore/vimage.h"
#include "shell/mem.h"

namespace {

TEST(PreviewFit, SizesMarginsAndSteps)
{
    struct Row {
        const char *what;
        u32 boxW, boxH, w, h, aspect;
        u32 tw, th, left, top;
    };
    const Row rows[] = {
        { "200 x 100 in 84 x 97", 84, 97, 200, 100, 100, 84, 42, 0, 27 },
        { "20 x 20 grows", 84, 97, 20, 20, 100, 84, 84, 0, 6 },
        { "tall image fits the height", 84, 97, 100, 200, 100, 49, 97, 17, 0 },
        { "pixel aspect 50", 84, 97, 200, 100, 50, 84, 21, 0, 38 },
        { "10000 x 1 keeps a row", 84, 97, 10000, 1, 100, 84, 1, 0, 48 },
        { "1 x 10000 keeps a column", 84, 97, 1, 10000, 100, 1, 97, 41, 0 },
        { "products beyond 32 bits", 1000, 1000, 50000, 50000, 100, 1000, 1000, 0, 0 },
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        PreviewFit f;
        ASSERT_EQ(1, PreviewFitImage(r.boxW, r.boxH, r.w, r.h, r.aspect, 100, &f));
        EXPECT_EQ(r.tw, f.pf_x.pa_size);
        EXPECT_EQ(r.th, f.pf_y.pa_size);
        EXPECT_EQ(r.left, f.pf_left);
        EXPECT_EQ(r.top, f.pf_top);
        EXPECT_GE(f.pf_x.pa_step, 1u);
        EXPECT_GE(f.pf_y.pa_step, 1u);
    }
    PreviewFit f;
    EXPECT_EQ(0, PreviewFitImage(84, 97, 0, 10, 100, 100, &f));
    EXPECT_EQ(0, PreviewFitImage(84, 97, 10, 0, 100, 100, &f));
    EXPECT_EQ(0, PreviewFitImage(0, 97, 10, 10, 100, 100, &f));

    // Steps: 200 -> 84 shrinks by 2 + 98/256, 20 -> 84 grows by 4 + 51/256.
    ASSERT_EQ(1, PreviewFitImage(84, 97, 200, 100, 100, 100, &f));
    EXPECT_TRUE(f.pf_x.pa_shrink);
    EXPECT_EQ(2u, f.pf_x.pa_step);
    EXPECT_EQ(98u, f.pf_x.pa_fraction);
    ASSERT_EQ(1, PreviewFitImage(84, 97, 20, 20, 100, 100, &f));
    EXPECT_FALSE(f.pf_y.pa_shrink);
    EXPECT_EQ(4u, f.pf_y.pa_step);
    EXPECT_EQ(51u, f.pf_y.pa_fraction);
}

// ---- thumbnails of files ----

i32 BoxW = 84, BoxH = 97;
i32 Mask = PREVIEW_MASK_NONE;
int Polls, AbortAt;
int Shows;
int BoxSize(PvHandle, i32 *w, i32 *h) { *w = BoxW; *h = BoxH; return 1; }
u32 Window() { return 0x102030; }          // B 0x30, G 0x20, R 0x10
int Abort() { return ++Polls == AbortAt; }
void Show(PreviewRecord *) { ++Shows; }
u32 Ticks() { return 0; }
i32 MaskChoice() { return Mask; }
u32 Square() { return 100; }

// A 32-bit uncompressed TGA whose pixel (x, y) (y from the bottom) is
// pixel(x, y) as B, G, R, A.
std::string WriteTga(const std::string &name, u32 w, u32 h, bool topDown,
                     const std::function<u32(u32, u32)> &pixel)
{
    std::vector<u8> f(18, 0);
    f[2] = 2;
    f[12] = (u8)w; f[13] = (u8)(w >> 8);
    f[14] = (u8)h; f[15] = (u8)(h >> 8);
    f[16] = 32;
    f[17] = (u8)(8 | (topDown ? 0x20 : 0));
    for (u32 s = 0; s < h; ++s) {
        u32 y = topDown ? h - 1 - s : s;
        for (u32 x = 0; x < w; ++x) {
            u32 p = pixel(x, y);
            for (int b = 0; b < 4; ++b)
                f.push_back((u8)(p >> (8 * b)));
        }
    }
    std::string path = "/tmp/pvpreview-" + std::to_string((long)getpid()) + "-" + name;
    FILE *out = std::fopen(path.c_str(), "wb");
    std::fwrite(f.data(), 1, f.size(), out);
    std::fclose(out);
    return path;
}

class PreviewBuildTest : public ::testing::Test {
protected:
    void SetUp() override {
        ImageFormatsInit();
        saved = PreviewHooks;
        PreviewHooks = { BoxSize, Window, Abort, Show, Ticks, MaskChoice, Square };
        BoxW = 84; BoxH = 97;
        Mask = PREVIEW_MASK_NONE;
        Polls = Shows = 0;
        AbortAt = -1;
    }
    void TearDown() override {
        PreviewHooks = saved;
        MemFree(pv.pr_pixels);
        for (const std::string &p : files)
            std::remove(p.c_str());
    }
    // Builds the thumbnail of a file; the result of PreviewBuildThumbnail.
    int Build(const std::string &path, bool scratch = true) {
        if (scratch)
            files.push_back(path);
        VirtualImage vi;
        std::memset(&vi, 0, sizeof vi);
        vi.vi_file = PV_INVALID_FILE;
        vi.vi_formatType = FMT_TYPE_TGA;
        std::snprintf(vi.vi_path, sizeof vi.vi_path, "%s", path.c_str());
        EXPECT_EQ(0, FmtOpenRead(FMT_TYPE_TGA, vi.vi_path, &vi, 4, FMT_OPEN_BUFFERS | FMT_OPEN_READ_ONLY));
        int r = PreviewBuildThumbnail(&pv, &vi);
        FmtCloseRead(FMT_TYPE_TGA, &vi);
        MemFree(vi.vi_formatState);
        return r;
    }
    // Pixel (x, y) of the buffer, y counted from the top as the box shows it.
    u32 At(int x, int yFromTop) const {
        const u8 *p = pv.pr_pixels + ((size_t)(pv.pr_height - 1 - yFromTop) * pv.pr_width + x) * 4;
        return p[0] | p[1] << 8 | p[2] << 16 | (u32)p[3] << 24;
    }
    PreviewRecord pv = {};
    PreviewBuildHooks saved;
    std::vector<std::string> files;
};

u32 ColumnAndRow(u32 x, u32 y) { return x | y << 8 | 0x40 << 16 | 0xFFu << 24; }

TEST_F(PreviewBuildTest, ShrinkPlacesTheThumbnailWithItsMargins)
{
    ASSERT_EQ(1, Build(WriteTga("shrink.tga", 200, 100, false, ColumnAndRow)));
    ASSERT_EQ(84, pv.pr_width);
    ASSERT_EQ(97, pv.pr_height);
    // 27 rows of window colour above, 42 thumbnail rows, 28 below.
    EXPECT_EQ(0x102030u, At(0, 26) & 0xFFFFFF);
    EXPECT_EQ(0x40u, (At(0, 27) >> 16) & 0xFF);
    EXPECT_EQ(0x40u, (At(83, 68) >> 16) & 0xFF);
    EXPECT_EQ(0x102030u, At(0, 69) & 0xFFFFFF);
    // Nearest neighbour: columns and rows rise across the thumbnail, within
    // one step of the exact ratio; the bottom row is image row 0.
    u32 prev = 0;
    for (int x = 0; x < 84; ++x) {
        u32 col = At(x, 68) & 0xFF;
        EXPECT_LE(prev, col);
        EXPECT_NEAR(x * 200.0 / 84, col, 3.0) << x;
        prev = col;
    }
    EXPECT_EQ(0u, (At(0, 68) >> 8) & 0xFF);
    EXPECT_NEAR(99, (At(0, 27) >> 8) & 0xFF, 3);
    EXPECT_EQ(1, Shows);   // the background at once; the caller shows the result
}

TEST_F(PreviewBuildTest, GrowRepeatsRowsFourOrFiveTimesInEitherOrder)
{
    std::vector<u32> first;
    for (bool topDown : { false, true }) {
        SCOPED_TRACE(topDown);
        ASSERT_EQ(1, Build(WriteTga(topDown ? "grow-td.tga" : "grow.tga", 20, 20, topDown, ColumnAndRow)));
        // Rows 6..89 from the top hold image rows 19 down to 0.
        std::vector<int> counts(20, 0);
        int lastRow = 20;
        for (int y = 6; y < 90; ++y) {
            int r = (int)((At(0, y) >> 8) & 0xFF);
            ASSERT_LT(r, 20);
            EXPECT_LE(r, lastRow);
            lastRow = r;
            counts[(size_t)r]++;
        }
        for (int r = 0; r < 20; ++r)
            EXPECT_TRUE(counts[(size_t)r] == 4 || counts[(size_t)r] == 5) << r << ": " << counts[(size_t)r];
        std::vector<u32> all;
        for (int y = 0; y < 97; ++y)
            for (int x = 0; x < 84; ++x)
                all.push_back(At(x, y));
        if (first.empty())
            first = all;
        else
            EXPECT_TRUE(first == all);
    }
}

TEST_F(PreviewBuildTest, StoredOrderAndRunLengthFilesGiveTheSameThumbnail)
{
    // By position, and sequentially in stored order, top row first or last.
    // 13 x 7 grows to 84 x 45: every image row shows 6 or 7 times, in the
    // same order; only where the longer runs fall may differ.
    const char *names[] = { "pil-rgb24-bottomup.tga", "pil-rgb24-rle-bottomup.tga",
                            "pil-rgb24-rle-topdown.tga", "magick-rgb24-rle-topdown.tga" };
    std::vector<u32> first;
    for (const char *name : names) {
        SCOPED_TRACE(name);
        ASSERT_EQ(1, Build(std::string(PV_TEST_DATA) + "/codecs/" + name, false));
        for (int x = 0; x < 84; x += 7) {
            std::vector<u32> runs;
            std::vector<int> lengths;
            for (int y = 26; y < 71; ++y) {
                u32 p = At(x, y) & 0xFFFFFF;
                if (runs.empty() || runs.back() != p) {
                    runs.push_back(p);
                    lengths.push_back(0);
                }
                lengths.back()++;
            }
            ASSERT_EQ(7u, runs.size()) << x;
            for (int n : lengths)
                EXPECT_TRUE(n == 6 || n == 7) << n;
            if (x == 0) {
                if (first.empty())
                    first = runs;
                else
                    EXPECT_TRUE(first == runs);
            }
        }
        EXPECT_EQ(0x102030u, At(0, 25) & 0xFFFFFF);
        EXPECT_EQ(0x102030u, At(0, 71) & 0xFFFFFF);
    }
}

TEST_F(PreviewBuildTest, MaskChoiceDecidesWhatTransparentPixelsShow)
{
    auto clear = [](u32, u32) { return 0x00AA5511u; };   // alpha 0
    std::string path = WriteTga("clear.tga", 84, 97, false, clear);
    ASSERT_EQ(1, Build(path));
    EXPECT_EQ(0x00AA5511u, At(20, 20));                    // None: the colours
    Mask = PREVIEW_MASK_ALPHA;
    ASSERT_EQ(1, Build(path));
    EXPECT_EQ(0u, At(16, 20));                              // grid line (column 16)
    EXPECT_EQ(0xFFFFFFFFu, At(17, 20));                     // white beside it (column 17)
    EXPECT_EQ(0x102030u, At(20, 20) & 0xFFFFFF);            // window colour between
}

TEST_F(PreviewBuildTest, AbortEndsTheBuildAndKeepsWhatWasDrawn)
{
    AbortAt = 10;
    EXPECT_EQ(0, Build(WriteTga("abort.tga", 200, 100, false, ColumnAndRow)));
    ASSERT_NE(nullptr, pv.pr_pixels);
    EXPECT_EQ(0x40u, (At(0, 68) >> 16) & 0xFF);             // the first rows were drawn
    EXPECT_EQ(0x102030u, At(0, 27) & 0xFFFFFF);             // the top row was not
}

TEST_F(PreviewBuildTest, VeryWideFileGetsOneRow)
{
    ASSERT_EQ(1, Build(WriteTga("wide.tga", 10000, 1, false, [](u32 x, u32) { return (x / 40) | 0xFF000000u; })));
    // One thumbnail row in the middle, every column filled from the image.
    EXPECT_EQ(0x102030u, At(0, 47) & 0xFFFFFF);
    EXPECT_EQ(0u, At(0, 48) & 0xFFFFFF);
    EXPECT_NEAR(10000.0 / 40 * 83 / 84, At(83, 48) & 0xFF, 3.0);
    EXPECT_EQ(0x102030u, At(0, 49) & 0xFFFFFF);
}

} // namespace
