// The image format table: lookups, capability checks with their messages,
// filter strings, the kind text; and the operation table's defaults.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "imagefiles/fmtprocs.h"
#include "imagefiles/fmttable.h"
#include "shell/errors.h"
#include "shell/mem.h"
#include "shell/report.h"
#include "shell/settings.h"

namespace {

// The tests replace the message box hook with a recorder, so a refusal can be checked by the text
// it would have shown, and no box waits for a click. Most cases are rows of input and expected
// result run through a loop, with SCOPED_TRACE naming the row that failed. The format table and
// the operation table are shared by the whole process, so a test that changes an entry puts it
// back before it ends. The operation table tests need no recorder and run without the fixture.
std::vector<std::string> Boxes;
// Answers as if OK was pressed, so the calling code runs on; only the text is kept.
int RecordBox(PvHandle, const char *text, const char *, u32)
{
    Boxes.push_back(text);
    return PV_IDOK;
}

// The previous hook is put back after each test, so tests outside this fixture don't end up in the
// recorder.
class FormatTable : public ::testing::Test {
protected:
    void SetUp() override { Boxes.clear(); saved = MessageBoxSeam; MessageBoxSeam = RecordBox; }
    void TearDown() override { MessageBoxSeam = saved; }
    MessageBoxSeamFn saved;
};

TEST_F(FormatTable, FileNamesMapToFormats)
{
    // A name without an extension counts as type 3, Bitmap, and a dot in a folder name is not
    // taken for one. A shortened extension still matches (tg finds Targa), but a longer one does
    // not (tiff is unknown).
    struct { const char *path; int type; } rows[] = {
        { "A.TGA", 0 }, { "a.tga", 0 }, { "b.bpx", 0 }, { "c.msk", 0 }, { "d.pix", 0 }, { "e.vst", 0 },
        { "f.tif", 1 }, { "f.tiff", -1 }, { "g.tg", 0 }, { "noext", 3 }, { "C:\\dir.x\\noext", 3 },
        { "h.jpg", 4 }, { "i.GIF", 5 }, { "j.pcx", 2 }, { "k.png", -1 }, { "two.dots.tif", 1 },
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.path);
        EXPECT_EQ(r.type, FormatTypeOfName(r.path));
    }
    // These lookups return a position in the table, not a type: Targa is type 0 but stands at
    // index 4. Leading dots are skipped, and an empty extension gives index 0.
    EXPECT_EQ(4, FormatIndexByExt("..tga"));
    EXPECT_EQ(0, FormatIndexByExt(""));
    // A description must match as a whole, though case does not matter.
    EXPECT_EQ(5, FormatIndexByDesc("tiff (*.tif)"));
    EXPECT_EQ(-1, FormatIndexByDesc("Tiff"));
    EXPECT_EQ(-1, FormatIndexByType(7));
    EXPECT_EQ(6, FormatIndexByType(FMT_TYPE_PLUGIN));
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(FormatTable, CapabilityChecksRefuseWithTheirMessages)
{
    const std::string bmp = "This File Type:\nWindows Bitmap (*.BMP)\nIs Not Supported For This Operation.";
    // The first column is a type. Only a known format that lacks the capability brings up a box;
    // unknown types such as -1 and 42 are refused silently.
    struct { int type; u32 mask; int result; const char *box; } rows[] = {
        { 1, FMT_MASK_ALPHA_MASK, 1, nullptr },
        { 0, FMT_MASK_CLIPBOARD_FILE, 1, nullptr },
        { 3, FMT_MASK_IMPORT, 1, nullptr },
        { 3, FMT_MASK_ALPHA_MASK, 0, bmp.c_str() },
        { -1, FMT_MASK_ALPHA_MASK, 0, nullptr },
        { 42, FMT_MASK_ALPHA_MASK, 0, nullptr },
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.type);
        Boxes.clear();
        EXPECT_EQ(r.result, FormatCheckOp(r.type, r.mask));
        // An assertion that stops the test, because Boxes[0] below must not be read when nothing
        // was recorded.
        ASSERT_EQ(r.box ? 1u : 0u, Boxes.size());
        if (r.box) {
            EXPECT_EQ(r.box, Boxes[0]);
        }
    }
    // Here success returns the format's type and refusal returns -1, so the 0 for Targa is a
    // success. An index other than -1 overrides the name: x.tif with index 0 is checked as Bitmap
    // and refused, while x.bmp with index 4 is checked as Targa and passes.
    struct { const char *path; int index; u32 mask; int result; const char *box; } named[] = {
        { "x.tif", -1, FMT_MASK_ALPHA_MASK, 1, nullptr },
        { "x.tif", 0, FMT_MASK_ALPHA_MASK, -1, bmp.c_str() },
        { "x.bmp", 4, FMT_MASK_ALPHA_MASK, 0, nullptr },
        { "x.foo", -1, FMT_MASK_DIALOG, -1, "Image Type Is Not Supported or Is Unknown" },
    };
    for (const auto &r : named) {
        SCOPED_TRACE(r.path);
        Boxes.clear();
        EXPECT_EQ(r.result, FormatCheckOpByName(r.path, r.index, r.mask));
        ASSERT_EQ(r.box ? 1u : 0u, Boxes.size());
        if (r.box) {
            EXPECT_EQ(r.box, Boxes[0]);
        }
    }
}

std::vector<std::string> Parts(const char *s)
{
    std::vector<std::string> out;
    // The list ends at an empty string, so "A\0B\0\0" gives A and B. Each step moves past the text
    // and its terminator.
    while (*s) {
        out.push_back(s);
        s += out.back().size() + 1;
    }
    return out;
}

TEST_F(FormatTable, FilterStrings)
{
    // The count goes in as the number of table entries and comes back as the number of formats
    // listed, without the two "All" rows. The index array needs room for each listed format, six
    // here.
    u32 count = ImageFormatCount, indexes[6] = {};
    char *open = BuildFilterString(ImageFormatTable, &count, indexes, FMTF_NO_OPEN, FMT_MASK_DIALOG);
    ASSERT_TRUE(open);
    EXPECT_EQ((std::vector<std::string>{
                  "Windows Bitmap (*.BMP)", "*.BMP", "CompuServe (*.GIF)", "*.GIF", "JPEG (*.JPG)", "*.JPG",
                  "ZSoft (*.PCX)", "*.PCX", "Targa (*.TGA)", "*.TGA;*.BPX;*.MSK;*.PIX;*.VST",
                  "Tiff (*.TIF)", "*.TIF", "All Images",
                  "*.BMP;*.GIF;*.JPG;*.PCX;*.TGA;*.BPX;*.MSK;*.PIX;*.VST;*.TIF",
                  "All Files (*.*)", "*.*" }),
              Parts(open));
    EXPECT_EQ(6u, count);
    EXPECT_EQ(5u, indexes[5]);
    MemFree(open);

    // The call before left 6 in the count, so the table size must be set again.
    count = ImageFormatCount;
    char *masks = BuildFilterString(ImageFormatTable, &count, indexes, FMTF_NO_SAVE, FMT_MASK_ALPHA_MASK);
    ASSERT_TRUE(masks);
    EXPECT_EQ((std::vector<std::string>{
                  "Targa (*.TGA)", "*.TGA;*.BPX;*.MSK;*.PIX;*.VST", "Tiff (*.TIF)", "*.TIF",
                  "All Images", "*.TGA;*.BPX;*.MSK;*.PIX;*.VST;*.TIF", "All Files (*.*)", "*.*" }),
              Parts(masks));
    EXPECT_EQ(2u, count);
    // Maps a filter's position back to the table: the first filter is now Targa, at table index 4.
    EXPECT_EQ(4u, indexes[0]);
    MemFree(masks);

    // Without an index array nothing is counted; the "All Images" pattern
    // stops at the first format that would pass 39 extensions.
    ImageFormatEntry many[4] = {
        { "A;*.B;*.C;*.D;*.E;*.F;*.G;*.H;*.I;*.J;*.K;*.L;*.M;*.N;*.O;*.P;*.Q;*.R;*.S;*.T", 0, 0, 0, 0, 0, 0, 0, "first", FMTF_NATIVE },
        { "U;*.V;*.W;*.X;*.Y;*.Z;*.AA;*.AB;*.AC;*.AD;*.AE;*.AF;*.AG;*.AH;*.AI;*.AJ;*.AK;*.AL;*.AM;*.AN", 0, 0, 0, 0, 0, 0, 0, "second", FMTF_NATIVE },
        { "ZZ", 0, 0, 0, 0, 0, 0, 0, "third", FMTF_NATIVE },
        { nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, 0 },
    };
    count = 3;
    char *cut = BuildFilterString(many, &count, nullptr, 0, FMTF_NATIVE);
    ASSERT_TRUE(cut);
    std::vector<std::string> parts = Parts(cut);
    // Three formats, "All Images" and "All Files" give five pairs; the limit shortens only the
    // combined pattern, not the list of formats.
    ASSERT_EQ(10u, parts.size());
    // The first two formats have 20 extensions each, and 20 + 20 = 40 passes 39, so only the first
    // is in the pattern. The third is left out too, although 20 + 1 would fit.
    EXPECT_EQ(std::string("*.") + many[0].fe_extensions, parts[7]);
    EXPECT_EQ(0u, count);
    MemFree(cut);
}

TEST_F(FormatTable, ImageKindText)
{
    // When both flags are set, color mapped wins over grayscale. With CMYK, 40 bits rather than 32
    // is what adds the alpha.
    struct { u32 bits, flags; const char *text; } rows[] = {
        { 24, IMGF_COMPRESSED | IMGF_LZW, "(640x480x24 LZW Compressed,True Color)" },
        { 24, IMGF_COMPRESSED, "(640x480x24 Compressed,True Color)" },
        { 40, IMGF_CMYK, "(640x480x40 CMYK+Alpha)" },
        { 32, IMGF_CMYK, "(640x480x32 CMYK)" },
        { 8, IMGF_GREY8, "(640x480x8 Grayscale)" },
        { 8, IMGF_COLORMAPPED | IMGF_GREY8, "(640x480x8 Color Mapped)" },
        { 1, IMGF_MONOCHROME, "(640x480x1 Monochrome)" },
    };
    char buf[64];
    for (const auto &r : rows)
        EXPECT_STREQ(r.text, ImageTypeTextOf(640, 480, r.bits, r.flags, buf, sizeof buf));
    // The size includes the terminator: 6 bytes hold five characters.
    EXPECT_STREQ("(640x", ImageTypeTextOf(640, 480, 8, 0, buf, 6));
    EXPECT_EQ(nullptr, ImageTypeTextOf(640, 480, 8, 0, nullptr, 6));
}

TEST_F(FormatTable, SaveOptionsGoBothWays)
{
    SaveOptions so = {};
    // The argument is a table index, and 2 is JPEG; word 5 carries its quality.
    FormatSaveOptionsGet(2, &so);
    EXPECT_EQ(4u, so.so_words[1]);
    EXPECT_EQ(50u, so.so_words[5]);
    so.so_words[5] = 80;
    FormatSaveOptionsPut(2, &so);
    EXPECT_EQ(80u, ImageFormatTable[2].fe_jpegQuality);
    EXPECT_EQ(FMT_TYPE_JPEG, ImageFormatTable[2].fe_type);
    // Put wrote into the shared table, so the default quality is restored for other tests.
    ImageFormatTable[2].fe_jpegQuality = 50;
}

// {==== operation table

int OpenCalls;
// Returns its running count, so a result of 1 shows that the driver's own return value reaches the
// caller.
int CountingOpen(const char *, VirtualImage *, u32, u32) { return ++OpenCalls; }

TEST(FormatProcs, DefaultsRefuseTheOpensAndDoNothingElse)
{
    u8 *row = nullptr;
    EXPECT_EQ(PV_ERR_BADTYPE, FmtOpenRead(FMT_TYPE_GIF, "a.gif", nullptr, 4, 0));
    EXPECT_EQ(PV_ERR_BADTYPE, FmtOpenWrite(FMT_TYPE_PLUGIN, "a", nullptr, 4));
    EXPECT_EQ(PV_OK, FmtCloseRead(FMT_TYPE_PCX, nullptr));
    EXPECT_EQ(PV_OK, FmtReadNextRow(FMT_TYPE_BMP, nullptr, &row));
    EXPECT_EQ(PV_OK, FmtReadSegment(FMT_TYPE_JPEG, nullptr, nullptr, 0, 1, 2));
    // Types outside the table get the same answers as types without a driver: opens are refused,
    // other calls return PV_OK.
    EXPECT_EQ(PV_ERR_BADTYPE, FmtOpenRead(101, "a", nullptr, 4, 0));
    EXPECT_EQ(PV_ERR_BADTYPE, FmtOpenRead(-1, "a", nullptr, 4, 0));
    EXPECT_EQ(PV_OK, FmtRewind(-1, nullptr));

    // An installed driver replaces only the slots it fills.
    FmtDriver d = {};
    // The other slots stay null, which keeps their defaults: opening for write is still refused
    // and closing still succeeds.
    d.fd_openRead = CountingOpen;
    ASSERT_EQ(1, FmtInstallDriver(50, &d));
    EXPECT_EQ(0, FmtInstallDriver(101, &d));
    OpenCalls = 0;
    EXPECT_EQ(1, FmtOpenRead(50, "a", nullptr, 4, 0));
    EXPECT_EQ(PV_ERR_BADTYPE, FmtOpenWrite(50, "a", nullptr, 4));
    EXPECT_EQ(PV_OK, FmtCloseWrite(50, nullptr));
    // Clears the shared slot again; the count staying at 1 below shows that the last open no
    // longer reached the driver.
    FmtResetDriver(50);
    EXPECT_EQ(PV_ERR_BADTYPE, FmtOpenRead(50, "a", nullptr, 4, 0));
    EXPECT_EQ(1, OpenCalls);
}

// }==== operation table

} // namespace
