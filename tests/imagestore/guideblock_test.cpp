// Guides: the guides file both ways, merging, damaged files, rescaling,
// window copies, hit testing and snapping.
#include <gtest/gtest.h>
#include "imagestore/guideblock.h"
#include "imagestore/grid.h"
#include "imagestore/virow.h"
#include "queue/queuehooks.h"
#include "shell/config.h"
#include "queue/queuestate.h"
#include "shell/report.h"
#include "shell/threaddata.h"
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// AnswerBox appends every question's text here, so a test can check both that something was asked
// and what it said. SetUp empties it, and tests with several phases clear it again in between.
std::vector<std::string> Asked;
// The button AnswerBox reports. It has to be set before the call that may ask, because the box
// answers at once.
int Answer = PV_IDYES;

// Takes the place of the message box through MessageBoxSeam, so no test waits for a user. Only the
// text is kept; the owner window, the title and the style are ignored.
int AnswerBox(PvHandle, const char *text, const char *, u32)
{
    Asked.push_back(text);
    return Answer;
}

class Guides : public ::testing::Test {
protected:
    void SetUp() override {
        MessageBoxSeam = AnswerBox;
        Asked.clear();
        Answer = PV_IDYES;
        // The block has no initialiser of its own, so this call gives it its first defined
        // contents.
        GuidesBlockDefaults(&b);
        // The rescaling tests rely on this size: a file made for 300 by 150 is exactly half of it
        // both ways.
        vi.vi_width = 600;
        vi.vi_height = 300;
    }
    // Parses guides text straight from memory. Without a record there is no image size to compare
    // the file with, so the tests of rescaling pass &vi.
    int Read(const std::string &text, int mode = GUIDES_REPLACE, VirtualImage *rec = nullptr) {
        return GuidesReadText(rec, &b, text.data(), text.size(), mode);
    }
    // Only builds a name in the temporary folder; creating and removing the file is left to the
    // test.
    std::string Path(const char *name) {
        return (std::filesystem::temp_directory_path() / (std::string("pvguides_") + name)).string();
    }
    GuidesBlock b;
    VirtualImage vi = {};
};

// Builds the text of a guides file: title, version, the counts line, the vertical values, the
// horizontal values. The counts are passed apart from the values so that a test can make them
// disagree. File(1, 0, 10, 10, 0, "5", "") ends in "1 0 10 10 0", "5" and an empty line.
std::string File(int nv, int nh, int w, int h, int unit, const std::string &v, const std::string &hz)
{
    return "ZOL Ruler Guides\nVersion 5.00\n" + std::to_string(nv) + " " + std::to_string(nh) + " " +
           std::to_string(w) + " " + std::to_string(h) + " " + std::to_string(unit) + "\n" + v + "\n" + hz + "\n";
}

TEST_F(Guides, WrittenAndReadBackInEachUnit)
{
    // guide at pixel 150 and row 30 at 300 dpi, written per unit
    struct Case { i32 unit; const char *values; };
    // Pixel 150 at 300 dpi is half an inch: 50 hundredths of an inch, 127 tenths of a mm or 360
    // tenths of a point. Row 30 is a tenth of an inch: 10, 25 (from 25.4) and 72.
    const Case cases[] = { { RULER_UNIT_PIXELS, "150 \n30 " }, { RULER_UNIT_INCHES, "50 \n10 " },
                           { RULER_UNIT_MM, "127 \n25 " }, { RULER_UNIT_POINTS, "360 \n72 " } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.unit);
        GuidesBlockDefaults(&b);
        b.gd_rulerUnits = c.unit;
        b.gd_vertCount = b.gd_horzCount = 1;
        b.gd_vert[0] = 150;
        b.gd_horz[0] = 30;
        b.gd_guidesSize[0] = 600;
        b.gd_guidesSize[1] = 300;
        std::string path = Path("rt.gud");
        ASSERT_EQ(0, GuidesWriteFile(&b, path.c_str()));
        std::string text;
        {
            // Binary mode keeps the line ends as they are on disk, and the inner block closes the
            // stream before the file is read again and removed.
            std::ifstream in(path, std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        // The file holds the unit as its distance from RULER_UNIT_PIXELS, so pixels are written as
        // 0. Each value is followed by a space, which is why the table's strings have one before
        // the line end.
        std::string want = "ZOL Ruler Guides\nVersion 5.00\n1 1 600 300 " + std::to_string(c.unit - RULER_UNIT_PIXELS) +
                           "\n" + c.values + "\n";
#if defined(_WIN32)
        // The search goes on two characters further, past the CR-LF just put in. One character
        // further it would find the same line feed again and never finish.
        for (size_t at = want.find('\n'); at != std::string::npos; at = want.find('\n', at + 2))
            want.replace(at, 1, "\r\n");                // the platform's line ends
#endif
        EXPECT_EQ(want, text);
        GuidesBlock keep = b;
        // Wiping the block first means the guides checked below can only have come from the file.
        GuidesBlockDefaults(&b);
        ASSERT_EQ(0, GuidesReadFile(nullptr, &b, path.c_str(), GUIDES_REPLACE));
        EXPECT_EQ(1, b.gd_vertCount);
        EXPECT_EQ(keep.gd_vert[0], b.gd_vert[0]);
        // 25 tenths of a mm read back through whole hundredths of an inch: row 30
        EXPECT_EQ(30, b.gd_horz[0]);
        EXPECT_EQ(RULER_UNIT_PIXELS, b.gd_rulerUnits);   // the block's own unit stays
        std::filesystem::remove(path);
    }
    GuidesBlockDefaults(&b);
    std::string path = Path("none.gud");
    // A block without guides counts as success and leaves no file, and the same missing file then
    // serves for the open error below.
    EXPECT_EQ(0, GuidesWriteFile(&b, path.c_str()));     // nothing to write
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(GUIDES_CANNOT_OPEN, GuidesReadFile(nullptr, &b, path.c_str(), GUIDES_REPLACE));
}

TEST_F(Guides, DamagedFilesChangeNothing)
{
    // Each text is wrong in one place, so each entry exercises its own check. The count of 257 is
    // one more than the 256 guides a block holds in one direction.
    const std::string bad[] = {
        "",
        "ZOL Ruler Guides\nVersion 5.00\n",                  // no counts line
        "ZOL\nVersion 5.00\n1 0 10 10 0\n5\n\n",             // a prefix of the title is not the title
        "ZOL Ruler Guides\nVersion 4.00\n1 0 10 10 0\n5\n\n",
        "ZOL Ruler Guides\nVersion 5.00\n1 0 10 10 0",       // counts line cut off
        File(1, 0, 10, 10, 4, "5", ""),                      // unit
        File(-1, 0, 10, 10, 0, "5", ""),
        File(257, 0, 10, 10, 0, "5", ""),
        File(1, 0, -10, 10, 0, "5", ""),
        File(1, 0, 10, 10, 0, "-5", ""),                     // values must land on 0..65534
        File(1, 0, 10, 10, 0, "65535", ""),
        File(1, 0, 10, 10, 1, "99999999999", ""),
        "ZOL Ruler Guides\nVersion 5.00\n1 x 10 10 0\n5\n\n",
    };
    // A guide already in place shows up a reader that clears or fills the block before it has
    // checked the whole file.
    b.gd_vertCount = 1;
    b.gd_vert[0] = 42;
    GuidesBlock before = b;
    for (const std::string &t : bad) {
        SCOPED_TRACE(t);
        EXPECT_EQ(GUIDES_BAD_FILE, Read(t));
        // The whole block is compared, so the flags, units and sizes must survive a bad file too,
        // not only the guides.
        EXPECT_EQ(0, std::memcmp(&before, &b, sizeof b));
    }
    EXPECT_TRUE(Asked.empty());
    // Fewer values than counted keeps those present; case and CR-LF are accepted.
    EXPECT_EQ(0, Read("zol ruler guides\r\nVERSION 5.00\r\n3 2 10 10 0\r\n4 5\r\n"));
    // The file promises three vertical guides and has two values, and promises two horizontal ones
    // but has no line for them. The counts follow what was found: 2 and 0.
    EXPECT_EQ(2, b.gd_vertCount);
    EXPECT_EQ(0, b.gd_horzCount);
    EXPECT_EQ(5, b.gd_vert[1]);
    // Slots from the count upwards hold GUIDE_FREE, also when the file claimed more guides than it
    // has.
    EXPECT_EQ(GUIDE_FREE, b.gd_vert[2]);
}

TEST_F(Guides, EmptyFilesAreNotGuidesFiles)
{
    // An empty file reads into no buffer at all: start-up's default file
    // and the ruler dialogs' reads both come through GuidesReadFile.
    b.gd_vertCount = 1;
    b.gd_vert[0] = 42;
    GuidesBlock before = b;
    // A null pointer with length 0 must be refused like any other bad text, before anything is
    // read through it.
    EXPECT_EQ(GUIDES_BAD_FILE, GuidesReadText(nullptr, &b, nullptr, 0, GUIDES_REPLACE));
    std::string path = Path("empty.gud");
    { std::ofstream create(path, std::ios::binary); }
    // The same answer is due with an image and in merge mode, so neither the size question nor the
    // merge may come first.
    EXPECT_EQ(GUIDES_BAD_FILE, GuidesReadFile(&vi, &b, path.c_str(), GUIDES_MERGE));
    EXPECT_EQ(0, std::memcmp(&before, &b, sizeof b));
    std::filesystem::remove(path);

    // GlobalGuides and ProgramDirectory belong to the whole process. Both are saved here and put
    // back at the end, or later tests would start from this one's values.
    GuidesBlock keep = GlobalGuides;
    char keepDir[PV_MAX_PATH];
    std::memcpy(keepDir, ProgramDirectory, sizeof keepDir);
    const std::string dir = std::filesystem::temp_directory_path().string();
    // GuidesDefaultFile looks for ZOL.GUD in this folder, so the temporary folder keeps the test
    // away from an installed file.
    std::snprintf(ProgramDirectory, sizeof ProgramDirectory, "%s", dir.c_str());
    const std::filesystem::path file = std::filesystem::path(dir) / "ZOL.GUD";
    { std::ofstream create(file, std::ios::binary); }
    GuidesBlockDefaults(&GlobalGuides);
    GuidesDefaultFile(1);                            // the defaults stay
    EXPECT_EQ(0, GlobalGuides.gd_vertCount);
    EXPECT_EQ(0, GlobalGuides.gd_horzCount);
    // A default file that can't be used is passed over without a message.
    EXPECT_TRUE(Asked.empty());
    std::filesystem::remove(file);
    std::memcpy(ProgramDirectory, keepDir, sizeof keepDir);
    GlobalGuides = keep;
}

TEST_F(Guides, MergeOverflowAsks)
{
    std::string v200;
    for (int i = 0; i < 200; ++i)
        v200 += std::to_string(1000 + i) + " ";
    std::string file = File(200, 0, 600, 300, 0, v200, "");
    // 100 guides here and 200 in the file make 300, but a block holds 256 in one direction, so
    // only 156 of the new ones fit.
    b.gd_vertCount = 100;
    for (int i = 0; i < 100; ++i)
        b.gd_vert[i] = i;
    GuidesBlock before = b;
    Answer = PV_IDNO;
    EXPECT_EQ(GUIDES_CANCELLED, Read(file, GUIDES_MERGE));
    // After No, not even the guides that would have fitted are in the block.
    EXPECT_EQ(0, std::memcmp(&before, &b, sizeof b));
    ASSERT_EQ(1u, Asked.size());
    EXPECT_NE(std::string::npos, Asked[0].find("Unable to Merge All New Guides."));
    Answer = PV_IDYES;
    EXPECT_EQ(0, Read(file, GUIDES_MERGE));
    EXPECT_EQ(256, b.gd_vertCount);
    EXPECT_EQ(99, b.gd_vert[99]);
    EXPECT_EQ(1000, b.gd_vert[100]);
    EXPECT_EQ(1155, b.gd_vert[255]);                     // the first 156 of the file
    // Replace instead: no question, the file's 200 alone.
    Asked.clear();
    EXPECT_EQ(0, Read(file, GUIDES_REPLACE));
    EXPECT_EQ(200, b.gd_vertCount);
    // The merge had filled all 256 slots, and this one held 1100. Replacing must free the slots
    // past the new count, not just lower the count.
    EXPECT_EQ(GUIDE_FREE, b.gd_vert[200]);
    EXPECT_TRUE(Asked.empty());
}

TEST_F(Guides, OtherImageSizeRescalesOnYes)
{
    const std::string file = File(1, 1, 300, 150, 0, "100", "30");
    struct Case { int answer, result; i32 vert, horz; };
    // The file was made for 300 by 150 and the image is 600 by 300, so Yes doubles 100 to 200 and
    // 30 to 60. No takes the values as they stand. Cancel leaves the old guide at 7 and the unused
    // horizontal slot at -1.
    const Case cases[] = { { PV_IDYES, 0, 200, 60 }, { PV_IDNO, 0, 100, 30 }, { PV_IDCANCEL, GUIDES_CANCELLED, 7, -1 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        GuidesBlockDefaults(&b);
        b.gd_vertCount = 1;
        b.gd_vert[0] = 7;
        Answer = c.answer;
        EXPECT_EQ(c.result, Read(file, GUIDES_REPLACE, &vi));
        EXPECT_EQ(c.vert, b.gd_vert[0]);
        EXPECT_EQ(c.horz, b.gd_horz[0]);
        if (c.result == 0) {
            // Yes and No both leave the block marked with the image's size, whether or not the
            // values were scaled.
            EXPECT_EQ(600, b.gd_guidesSize[0]);
            EXPECT_EQ(300, b.gd_guidesSize[1]);
        }
    }
    // A file made for size 0 is not rescaled; a queue playing without its
    // dialogs decides by the resize flag, without a question.
    Answer = PV_IDYES;
    EXPECT_EQ(0, Read(File(1, 0, 0, 0, 0, "100", ""), GUIDES_REPLACE, &vi));
    EXPECT_EQ(100, b.gd_vert[0]);
    QueueState qs = {};
    qs.qs_flags = QF_PLAYING;
    QueueState *keep = ThreadDataGet()->td_queue;
    // The reader finds the running queue through the thread's data. As qs is a local, the old
    // pointer has to be back before the test returns.
    ThreadDataGet()->td_queue = &qs;
    Asked.clear();
    // With the queue playing, this flag takes the place of the Yes button, and 100 is doubled to
    // 200 as before.
    b.gd_flags = RULERF_RESIZE;
    EXPECT_EQ(0, Read(file, GUIDES_REPLACE, &vi));
    EXPECT_EQ(200, b.gd_vert[0]);
    EXPECT_TRUE(Asked.empty());
    ThreadDataGet()->td_queue = keep;
}

TEST_F(Guides, WindowCopyAsksOnlyWhenThereAreGuides)
{
    GuidesBlock keep = GlobalGuides;
    GuidesBlockDefaults(&GlobalGuides);
    // 1 makes the window's copy of GlobalGuides and 0 drops it. With no global guides there is
    // nothing to ask about, and the copy takes the image's size.
    ASSERT_EQ(0, WindowGuidesAlloc(&vi, 1));
    EXPECT_TRUE(Asked.empty());
    EXPECT_EQ(600, vi.vi_guidesCopy->gd_guidesSize[0]);
    GlobalGuides.gd_vertCount = 1;
    GlobalGuides.gd_vert[0] = 30;
    // Only the width differs from the image's 600 by 300, so a vertical guide at 30 belongs at 30
    // * 600 / 300 = 60.
    GlobalGuides.gd_guidesSize[0] = 300;
    GlobalGuides.gd_guidesSize[1] = 300;
    struct Case { int answer; i32 count, vert; size_t asked; };
    // No to the first question leaves the copy without guides and ends the matter. Yes leads to a
    // second question, and its Yes rescales the guide to 60.
    const Case cases[] = { { PV_IDNO, 0, GUIDE_FREE, 1 }, { PV_IDYES, 1, 60, 2 } };
    for (const Case &c : cases) {
        Asked.clear();
        Answer = c.answer;
        ASSERT_EQ(0, WindowGuidesAlloc(&vi, 1));
        EXPECT_EQ(c.count, vi.vi_guidesCopy->gd_vertCount);
        EXPECT_EQ(c.vert, vi.vi_guidesCopy->gd_vert[0]);
        EXPECT_EQ(c.asked, Asked.size());
        EXPECT_EQ(-1, vi.vi_guidesCopy->gd_markerX);
    }
    WindowGuidesAlloc(&vi, 0);
    EXPECT_EQ(nullptr, vi.vi_guidesCopy);
    GlobalGuides = keep;
}

TEST_F(Guides, HitTestSnapAndRemove)
{
    // The zoom is a fraction; at 1/1 a window pixel is an image pixel.
    vi.vi_zoomX = vi.vi_zoomY = { 1, 1 };
    b.gd_vertCount = 2;
    b.gd_vert[0] = 100;
    b.gd_vert[1] = 103;
    b.gd_horzCount = 1;
    b.gd_horz[0] = 50;
    struct Case { PvPoint p; u32 want; };
    // The high word gives the direction, 1 vertical and 2 horizontal, and the low word the index.
    // 65535 in the low word means no hit, and the high word is then 2 as well, so a caller must
    // look at the low word. At (104, 200) guide 0 is 4 away and guide 1 only 1 away, yet guide 0
    // wins by its index.
    const Case cases[] = {
        { { 104, 200 }, 1u << 16 | 0 },      // the first in index order within 5
        { { 102, 52 }, 1u << 16 | 0 },       // equal closeness: the vertical one
        { { 104, 51 }, 2u << 16 | 0 },       // the horizontal one is nearer
        { { 200, 200 }, 2u << 16 | 65535 },
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.want, GuideHitTest(&vi, &b, &c.p)) << c.p.x << "," << c.p.y;
    vi.vi_zoomX = { 1, 4 };                   // reduced: 20 image pixels
    PvPoint far = { 120, 200 };
    // 120 is exactly 20 from the guide at 100, so the limit itself still counts as a hit.
    EXPECT_EQ(1u << 16 | 0, GuideHitTest(&vi, &b, &far));
    // GuidesSnap takes its guides from the record's window copy, so the fixture's block is lent to
    // it until the end of the test.
    vi.vi_guidesCopy = &b;
    vi.vi_viewFlags = VIVIEW_RULERS;
    // x is 30 from the guide at 100 and y is 8 from the one at 50. Both are beyond the hit test's
    // reach of 20 and 5, so snapping uses a wider one.
    i32 x = 130, y = 58;
    EXPECT_EQ(0, GuidesSnap(&vi, &x, &y));    // snapping off
    b.gd_flags = RULERF_SNAP;
    // 3 reports that both coordinates moved. x goes to 100 although the guide at 103 is nearer,
    // again by index order.
    EXPECT_EQ(3, GuidesSnap(&vi, &x, &y));
    EXPECT_EQ(100, x);
    EXPECT_EQ(50, y);
    // Removing a guide moves the later ones down and frees the last slot: 100, 103 becomes 103,
    // free.
    GuideRemove(&b, 0, 0);
    EXPECT_EQ(1, b.gd_vertCount);
    EXPECT_EQ(103, b.gd_vert[0]);
    EXPECT_EQ(GUIDE_FREE, b.gd_vert[1]);
    vi.vi_guidesCopy = nullptr;
}

} // namespace

namespace {

// GuidesDefaultFile(0) brings the file into line with GlobalGuides, and GuidesDefaultFile(1) reads
// it back. Resetting the block between the calls proves that the 77 came from disk.
TEST_F(Guides, DefaultFileWrittenReadAndDeleted)
{
    GuidesBlock keep = GlobalGuides;
    char keepDir[PV_MAX_PATH];
    std::memcpy(keepDir, ProgramDirectory, sizeof keepDir);
    const std::string dir = std::filesystem::temp_directory_path().string();
    std::snprintf(ProgramDirectory, sizeof ProgramDirectory, "%s", dir.c_str());
    const std::filesystem::path file = std::filesystem::path(dir) / "ZOL.GUD";
    GuidesBlockDefaults(&GlobalGuides);
    GlobalGuides.gd_horzCount = 1;
    GlobalGuides.gd_horz[0] = 77;
    GuidesDefaultFile(0);
    EXPECT_TRUE(std::filesystem::exists(file));
    GuidesBlockDefaults(&GlobalGuides);
    GuidesDefaultFile(1);
    EXPECT_EQ(1, GlobalGuides.gd_horzCount);
    EXPECT_EQ(77, GlobalGuides.gd_horz[0]);
    EXPECT_TRUE(Asked.empty());                      // no window: nothing asked
    GuidesBlockDefaults(&GlobalGuides);
    GuidesDefaultFile(0);                            // no guides: the file goes
    EXPECT_FALSE(std::filesystem::exists(file));
    std::memcpy(ProgramDirectory, keepDir, sizeof keepDir);
    GlobalGuides = keep;
}

TEST_F(Guides, QueueHooksCarryTheWindowsSettings)
{
    GuidesBlock keepGuides = GlobalGuides;
    GridSettings keepGrid = GlobalGrid;
    GridSettings grid;
    GridSettingsDefaults(&grid);
    grid.gs_color = 0x123456;
    // The grid is a local that the record only borrows, so the pointer is cleared before the test
    // ends.
    vi.vi_gridCopy = &grid;
    vi.vi_xResolution = vi.vi_yResolution = 150;
    RowStoreSetKind(&vi.vi_rowStore, VISTORE_IMAGE, &vi);   // reachable by its handle
    // VIEW:GRID: code 2 takes the window's grid, code 3 converts at its
    // resolution.
    EXPECT_EQ(0, GridSettingsCommand(&vi, nullptr, 2));
    EXPECT_EQ(0x123456u, GlobalGrid.gs_color);
    GlobalGrid.gs_units = GRID_UNIT_INCHES;
    GlobalGrid.gs_freq[0] = 100;
    EXPECT_EQ(0, GridSettingsCommand(&vi, nullptr, 3));
    EXPECT_EQ(150, GlobalGrid.gs_dpi[0]);
    // 100 hundredths of an inch at 150 dpi make a spacing of 150 pixels.
    EXPECT_EQ(150, GlobalGrid.gs_spacing[0][0]);
    // VIEW:RULERS: a guides file named by the queue is read at code 3; a
    // bad one fails the line with its code.
    GuidesBlockDefaults(&GlobalGuides);
    // Code 2 succeeds even though this record has no window copy of the guides.
    EXPECT_EQ(0, RulersQueueHandler(&vi, nullptr, 2));
    const std::string path = Path("queue.gud");
    {
        std::ofstream f(path, std::ios::binary);
        // The file is made for the record's own 600 by 300, so no rescaling can touch the 42.
        f << File(1, 0, 600, 300, 0, "42", "");
    }
    std::snprintf(GlobalGuides.gd_guidesFile, PV_MAX_PATH, "%s", path.c_str());
    QueueState qs = {};
    EXPECT_EQ(0, RulersQueueHandler(&vi, &qs, 3));
    EXPECT_EQ(1, GlobalGuides.gd_vertCount);
    EXPECT_EQ(42, GlobalGuides.gd_vert[0]);
    EXPECT_EQ(150, GlobalGuides.gd_rulerDpi[0]);
    {
        std::ofstream f(path, std::ios::binary);
        f << "not guides\n";
    }
    // The handler returns 5 for a failed line, and the actual cause goes into the queue's state.
    EXPECT_EQ(5, RulersQueueHandler(&vi, &qs, 3));
    EXPECT_EQ((u32)GUIDES_BAD_FILE, qs.qs_commandFailed);
    std::filesystem::remove(path);
    // The row store was registered with the address of vi, so that is undone while vi still
    // exists.
    RowStoreSetKind(&vi.vi_rowStore, VISTORE_NONE, nullptr);
    vi.vi_gridCopy = nullptr;
    GlobalGuides = keepGuides;
    GlobalGrid = keepGrid;
}

} // namespace
