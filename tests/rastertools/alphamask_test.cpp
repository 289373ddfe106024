// Alpha-mask saves: the files other readers see as the alpha, the row
// order and mirroring flags, saves of paged images, refused names and
// types, failed saves keeping the old mask, the queue hooks.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "imagefiles/codec_testutil.h"
#include "imagefiles/fmtfiles_testutil.h"
#include "imagefiles/fmtfile.h"
#include "imagefiles/fmtos.h"
#include "imagefiles/fmtprocs.h"
#include "imagefiles/fmttable.h"
#include "imagestore/vitest_util.h"
#include "platform/findfile.h"
#include "queue/queuestate.h"
#include "queue/queuetargets.h"
#include "rastertools/alphamask.h"
#include "rastertools/resizerot.h"
#include "shell/errors.h"
#include "shell/settings.h"

using namespace codectest;

namespace {

int EscapeAfter;
// Returns 0 for the first EscapeAfter calls and 1 from then on. Starting at 5, the first five
// calls count down to 0 and the sixth reaches -1, which reports the escape. Set the counter again
// before each use.
int CountedEscape() { return --EscapeAfter < 0; }

class MaskTest : public FmtFilesTest {
protected:
    MaskTest() : FmtFilesTest(16) {}
    // Builds the options from the type and compression, then runs the save directly, with no
    // dialog or task. The tests expect 0 for a finished save and 1 for one that was cancelled or
    // failed.
    static int Save(vitest::TestImage &t, const std::string &path, int type, u32 compress) {
        SaveOptions o;
        AlphaMaskSaveOptions(&o, type, compress);
        return AlphaMaskSaveRun((PvHandle)&t.vi, path.c_str(), &o);
    }
};

// An image whose alpha is a pattern (seed 3 of the store's fixtures).
void Paint(vitest::TestImage &t)
{
    // A failed ASSERT returns only from the function it is in, and that function must return void,
    // which is why this is a separate void helper.
    for (u32 y = 0; y < t.vi.vi_height; y++)
        ASSERT_EQ(0, t.PutPattern(3, y));
}

// The alpha as a top-row-first picture, mirrored when asked.
std::vector<u8> AlphaPicture(u32 w, u32 h, u32 bpp, bool mirror)
{
    // Store row 0 is the bottom of the picture, so top row t reads store row h - 1 - t: with h =
    // 19, t = 0 reads row 18. The alpha is the last channel, index bpp - 1, which is 3 for
    // four-byte pixels and 4 for five. Mirrored with w = 41, x = 0 reads column 40.
    std::vector<u8> out;
    for (u32 t = 0; t < h; t++)
        for (u32 x = 0; x < w; x++)
            out.push_back(vitest::Pattern(3, mirror ? w - 1 - x : x, h - 1 - t, bpp - 1));
    return out;
}

TEST_F(MaskTest, MasksReadAsTheAlphaByOtherReaders)
{
    // tgaType is the expected image type byte of the TGA header: 3 for uncompressed grey, 11 for
    // run-length grey. TIFF rows carry 0, which is not checked.
    struct Case { const char *name; int type; u32 compress; u32 bpp; u32 flags; u8 tgaType; };
    const Case cases[] = {
        { "picture.msk", FMT_TYPE_UNKNOWN, 0, 4, 0, 3 },
        { "picture-rle.msk", FMT_TYPE_TGA, 1, 4, 0, 11 },
        { "cmyk.tga", FMT_TYPE_TGA, 0, 5, 0, 3 },
        { "top.msk", FMT_TYPE_TGA, 0, 4, IMGF_TOP_DOWN, 3 },
        { "right.msk", FMT_TYPE_TGA, 0, 4, IMGF_RIGHT_TO_LEFT, 3 },
        { "picture.tif", FMT_TYPE_UNKNOWN, 0, 4, 0, 0 },
        { "packbits.tif", FMT_TYPE_TIFF, 1, 4, 0, 0 },
        { "top.tif", FMT_TYPE_TIFF, 1, 4, IMGF_TOP_DOWN, 0 },
    };
    const u32 w = 41, h = 19;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        vitest::TestImage t(w, h, c.bpp, false, c.flags);
        Paint(t);
        std::string path = Path(c.name);
        int type = AlphaMaskCheckType(path.c_str(), c.type);
        // A refused type comes back as FMT_TYPE_UNKNOWN, which is negative, so the save runs only
        // with a type that was settled.
        ASSERT_GE(type, 0);
        ASSERT_EQ(0, Save(t, path, type, c.compress));
        std::vector<u8> file = LoadFile(path);
        // A TGA header takes 18 bytes, so this also keeps the reads of bytes 16 and 17 below
        // within the file.
        ASSERT_GT(file.size(), 18u);
        // Only the TGA cases are expected to record a right-to-left origin. The picture a reader
        // should see, want, is unmirrored in either format.
        bool mirror = (c.flags & IMGF_RIGHT_TO_LEFT) && type == FMT_TYPE_TGA;
        std::vector<u8> want = AlphaPicture(w, h, c.bpp, false);
        if (type == FMT_TYPE_TGA) {
            EXPECT_EQ(c.tgaType, file[2]);
            EXPECT_EQ(8, file[16]);
            // In the TGA descriptor byte, 0x20 marks the top row as stored first and 0x10 marks
            // rows as running right to left.
            EXPECT_EQ((c.flags & IMGF_TOP_DOWN) ? 0x20 : 0, file[17] & 0x20);
            EXPECT_EQ(mirror ? 0x10 : 0, file[17] & 0x10);
            // Only uncompressed pixels sit at fixed offsets: 18 + 41 * 19 gives a file of 797
            // bytes, with row r starting at 18 + r * 41.
            if (!c.compress) {
                // Stored rows as the file's origin orders them.
                ASSERT_EQ(18u + w * h, file.size());
                std::vector<u8> stored = AlphaPicture(w, h, c.bpp, mirror);
                for (u32 r = 0; r < h; r++) {
                    // stored is top row first. A top-down file matches it row for row, while a
                    // bottom-up file starts with its last row, so r = 0 compares with row 18.
                    u32 top = (c.flags & IMGF_TOP_DOWN) ? r : h - 1 - r;
                    ASSERT_EQ(0, std::memcmp(&file[18 + r * w], &stored[top * w], w)) << r;
                }
            }
        } else {
            // A TIFF file opens with its byte order mark, II or MM.
            EXPECT_TRUE(file[0] == 'I' || file[0] == 'M');
        }
#ifdef PV_OUTSIDE_JUDGES
        std::string raw = ScratchFile(std::string(c.name) + ".raw", want);
        if (!mirror) {   // PIL ignores the right-to-left origin
            EXPECT_EQ(0, Judge("pil " + path + " " + raw + " L"));
        }
        // The prefix names the format outright, since a .msk extension does not tell ImageMagick
        // that the file is a TGA.
        std::string prefix = type == FMT_TYPE_TGA ? "tga:" : "";
        EXPECT_EQ(0, Judge("magick " + prefix + path + " " + raw + " gray"));
        if (type == FMT_TYPE_TIFF) {
            EXPECT_EQ(0, Judge("tiffinfo " + path));
        }
        std::remove(raw.c_str());
#endif
    }
    // Each case has its own file name, so the count also shows that no save left a temporary file
    // behind.
    EXPECT_EQ((int)PV_COUNTOF(cases), FileCount());
    EXPECT_TRUE(vitest::Boxes().empty());
}

TEST_F(MaskTest, PagedImageSavesWhatItSavesResident)
{
    const u32 w = 4000, h = 3000;
    u32 strips;
    {
        // The inner scope destroys this first image before the memory budget shrinks. Its strip
        // count is kept outside, because the second budget is worked out from it.
        HeapAvailBytes = vitest::Blocks(200);
        vitest::TestImage t(w, h);
        Paint(t);
        strips = t.StripCount();
        ASSERT_EQ(0, Save(t, Path("resident.msk"), FMT_TYPE_TGA, 0));
    }
    // A quarter of the image's strips fit; the rest go to the spill file.
    HeapAvailBytes = vitest::Blocks((int)(strips / 4));
    vitest::TestImage t(w, h);
    Paint(t);
    // Without this the test could pass with the image still in memory, and the comparison would
    // say nothing about paging.
    ASSERT_GT(SlotsInUse(ImageSpillFile), strips / 2);
    // Both settings of VIDirectRead must give the same bytes as the resident save; the second pass
    // writes over the files of the first.
    for (int direct = 0; direct < 2; direct++) {
        SCOPED_TRACE(direct);
        VIDirectRead = direct;
        ASSERT_EQ(0, Save(t, Path("paged.msk"), FMT_TYPE_TGA, 0));
        EXPECT_EQ(LoadFile(Path("resident.msk")), LoadFile(Path("paged.msk")));
        ASSERT_EQ(0, Save(t, Path("paged.tif"), FMT_TYPE_TIFF, 1));
    }
    // The setting is global, so it is put back for the tests that follow.
    VIDirectRead = 0;
#ifdef PV_OUTSIDE_JUDGES
    std::string raw = ScratchFile("paged.raw", AlphaPicture(w, h, 4, false));
    EXPECT_EQ(0, Judge("pil " + Path("paged.tif") + " " + raw + " L"));
    std::remove(raw.c_str());
#endif
}

TEST_F(MaskTest, RefusedNamesAndTypes)
{
    // Only the last extension counts, in either case: picture.bak.msk passes. Each refusal shows
    // one message, which makes two after these three calls.
    EXPECT_EQ(1, AlphaMaskRefuseName("C:\\masks\\picture.bak"));
    EXPECT_EQ(1, AlphaMaskRefuseName("picture.BaK"));
    EXPECT_EQ(0, AlphaMaskRefuseName("picture.bak.msk"));
    ASSERT_EQ(2u, vitest::Boxes().size());
    EXPECT_EQ("The Extension 'bak' Is NOT Allowed on Image Names.", vitest::Boxes()[0]);
    EXPECT_EQ(FMT_TYPE_UNKNOWN, AlphaMaskCheckType("picture.bmp", FMT_TYPE_UNKNOWN));
    ASSERT_EQ(3u, vitest::Boxes().size());
    EXPECT_NE(std::string::npos, vitest::Boxes()[2].find("Windows Bitmap (*.BMP)"));
    EXPECT_NE(std::string::npos, vitest::Boxes()[2].find("Is Not Supported For This Operation."));
    // A type given outright is checked too, so BMP is refused even though the .msk name alone
    // would have been accepted.
    EXPECT_EQ(FMT_TYPE_UNKNOWN, AlphaMaskCheckType("picture.msk", FMT_TYPE_BMP));
    // The extension decides only when the type is -1.
    EXPECT_EQ(FMT_TYPE_TIFF, AlphaMaskCheckType("picture.msk", FMT_TYPE_TIFF));
    EXPECT_EQ(FMT_TYPE_TGA, AlphaMaskCheckType("picture.msk", FMT_TYPE_UNKNOWN));
    // The type -1 leaves the choice to the extension, as AlphaMaskCheckType does when it is passed
    // on.
    struct { int entry, type; } filters[] = { { 1, 0 }, { 2, 0 }, { 3, 1 }, { 4, -1 }, { 5, -1 } };
    for (auto f : filters)
        EXPECT_EQ(f.type, AlphaMaskFilterType(f.entry)) << f.entry;
}

TEST_F(MaskTest, FailedSavesKeepTheOldMask)
{
    // It is static so that the lambda can read it without a capture; a lambda with captures would
    // not convert to a plain function pointer.
    static u64 freeClusters;
    FmtVolumeSpaceSeam = [](const char *, u64 *cluster, u64 *free) { *cluster = 4096; *free = freeClusters; return 1; };
    // An escapeAfter of 0 means no cancel. With 4096-byte clusters, full.msk has 4096 bytes free
    // for a mask of 300 * 100 = 30000 bytes, while the other cases have 4 TiB.
    struct Case { const char *name; int type; u32 compress; int escapeAfter; bool readFails; u64 clusters; };
    const Case cases[] = {
        { "esc.msk", FMT_TYPE_TGA, 0, 5, false, 1u << 30 },
        { "esc-rle.msk", FMT_TYPE_TGA, 1, 40, false, 1u << 30 },
        { "esc.tif", FMT_TYPE_TIFF, 1, 7, false, 1u << 30 },
        { "rows.msk", FMT_TYPE_TGA, 0, 0, true, 1u << 30 },
        { "rows.tif", FMT_TYPE_TIFF, 0, 0, true, 1u << 30 },
        { "full.msk", FMT_TYPE_TGA, 0, 0, false, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<u8> old(3000, 0xA5);
        FILE *f = std::fopen(Path(c.name).c_str(), "wb");
        ASSERT_NE(nullptr, f);
        std::fwrite(old.data(), 1, old.size(), f);
        std::fclose(f);
        // Counted after the old mask is written, so an equal count afterwards means that mask is
        // still the only file of this case.
        int files = FileCount();
        vitest::TestImage t(300, 100, 4, c.readFails);
        if (!c.readFails)
            Paint(t);
        t.file.failReads = c.readFails;
        freeClusters = c.clusters;
        EscapeAfter = c.escapeAfter;
        // Installed after painting, so that the countdown is spent on the save alone.
        if (c.escapeAfter)
            FmtEscapeSeam = CountedEscape;
        vitest::Boxes().clear();
        EXPECT_EQ(1, Save(t, Path(c.name), c.type, c.compress));
        // Restored before the checks, so a used-up counter cannot cancel the next case.
        FmtEscapeSeam = NoEscape;
        EXPECT_EQ(old, LoadFile(Path(c.name)));
        EXPECT_EQ(files, FileCount());   // no temporary left beside it
        EXPECT_EQ(1u, vitest::Boxes().size());   // cancelled, or the failure
    }
}

TEST_F(MaskTest, QueueHooksResetTheirParameters)
{
    std::snprintf(StagingSettings.sb_maskFile, sizeof StagingSettings.sb_maskFile, "old.msk");
    *QT_SAVE(1) = 1;
    StagingSettings.sb_fileType = 1;
    // Only the reset code may clear the parameters. After parsing the name must survive, since the
    // command has yet to use it.
    EXPECT_EQ(0, MaskSaveQueueHook(nullptr, nullptr, QH_PARSED));
    EXPECT_STREQ("old.msk", StagingSettings.sb_maskFile);
    EXPECT_EQ(0, MaskSaveQueueHook(nullptr, nullptr, QH_RESET));
    EXPECT_STREQ("", StagingSettings.sb_maskFile);
    EXPECT_EQ((u32)-1, *QT_SAVE(1));
    // The save hook's reset leaves the file type alone; it is the load hook's reset that sets it
    // to -1.
    EXPECT_EQ(1u, StagingSettings.sb_fileType);
    EXPECT_EQ(0, MaskLoadQueueHook(nullptr, nullptr, QH_RESET));
    EXPECT_EQ((u32)-1, StagingSettings.sb_fileType);
}

TEST_F(MaskTest, ResizeHook)
{
    QueueState *qs = new QueueState();
    // The hook is not handed this record. It works on the shared one that QT_RESIZE(0) points to,
    // so changes made through r are what it sees.
    u32 *r = QT_RESIZE(0);
    // The fields are given values that differ from the reset ones, so that a field the reset
    // skipped would show up.
    r[RR_QUAL] = 3;
    r[RR_DPI] = 72;
    r[RR_ANGLE] = 900;
    r[RR_FLAGS] = 0xF;
    // The file name is kept as plain characters inside the array of u32 words, starting at word
    // RR_FILE.
    std::snprintf((char *)&r[RR_FILE], 260, "x.tga");
    EXPECT_EQ(0, ResizeQueueHook(nullptr, qs, QH_RESET));
    EXPECT_EQ(300u, r[RR_DPI]);
    EXPECT_EQ(3u, r[RR_QUAL]);          // quality stays as the queue left it
    EXPECT_EQ(0u, r[RR_ANGLE]);
    EXPECT_EQ(8u, r[RR_FLAGS]);
    EXPECT_EQ(31833u, r[RR_MODE]);
    EXPECT_EQ((u32)-1, r[RR_TYPE]);
    EXPECT_EQ(0, ((char *)&r[RR_FILE])[0]);
    // A blank file name is an error only for a source that needs one, and only once the whole line
    // is parsed. At QH_PARAM the name may still follow, so 0 is expected.
    struct { u32 source; const char *file; int code; int want; } cases[] = {
        { RR_FILE_SOURCE, "", QH_PARSED, QP_BLANK_ARG },
        { RR_FILE_SOURCE, "", QH_PARSED_TEST, QP_BLANK_ARG },
        { RR_FILE_SOURCE, "", QH_PARAM, 0 },
        { RR_FILE_SOURCE, "a.tga", QH_PARSED, 0 },
        { RR_FULL, "", QH_PARSED, 0 },
        { 31804, "", QH_PARSED, QP_BLANK_ARG },
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.source);
        r[RR_SOURCE] = c.source;
        std::snprintf((char *)&r[RR_FILE], 260, "%s", c.file);
        // Clearing the error text first ensures that what is compared below was set by this call
        // and not by the case before.
        QueueSetError(qs, "");
        EXPECT_EQ(c.want, ResizeQueueHook(nullptr, qs, c.code));
        EXPECT_STREQ(c.want ? "FILENAME=" : "", QueueErrorText(qs));
    }
    r[RR_SOURCE] = RR_FULL;
    ((char *)&r[RR_FILE])[0] = 0;
    // The new-window step gives none: no window, nothing shown.
    EXPECT_EQ(nullptr, ResizeRotateExec(nullptr, r));
    // The source value 7 must likewise give a null result, and the final check covers both calls:
    // neither may show a message.
    r[RR_SOURCE] = 7;
    EXPECT_EQ(nullptr, ResizeRotateExec(nullptr, r));
    EXPECT_TRUE(vitest::Boxes().empty());
    delete qs;
}

} // namespace
