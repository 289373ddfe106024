// Calibration and the densitometer in a real frame and image window: the
// exports called by ordinal from a thread the program never set up, RGB
// and CMYK views read back through the tables after queue lines switch
// them, and the densitometer's sample following mouse moves.
#include "common/viewfixture.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include "queue/queueparse.h"
#include "queue/queuestate.h"
#include "queue/queuetable.h"
#include "rastertools/calib.h"
#include "rastertools/cmykcalib.h"
#include "rastertools/densitometer.h"
#include "rastertools/colordlg.h"
#include "shell/colorbar.h"
#include "shell/zidezlink.h"
#include "zidez/zidez.h"
#include "shell/cmdids.h"
#include "shell/command.h"
#include "shell/config.h"

namespace {

// The ordinals and names pictavore.exe exports, from its file.
std::vector<std::pair<int, std::string>> ExeExports()
{
    // Reads the export table straight from the program file without running it. If the file cannot
    // be loaded the list stays empty, and the test's lookups then fail by name.
    std::vector<std::pair<int, std::string>> out;
    HMODULE m = LoadLibraryExA(PV_BIN_DIR "/pictavore.exe", nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!m)
        return out;
    // A module loaded as an image resource has flag bits in the low bits of its handle. They are
    // masked off to get the real base; since the file is mapped as an image, the addresses in its
    // headers can simply be added to that base.
    const u8 *base = (const u8 *)((uintptr_t)m & ~(uintptr_t)3);
    auto dos = (const IMAGE_DOS_HEADER *)base;
    auto nt = (const IMAGE_NT_HEADERS64 *)(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY &d = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (d.VirtualAddress) {
        auto ex = (const IMAGE_EXPORT_DIRECTORY *)(base + d.VirtualAddress);
        auto names = (const DWORD *)(base + ex->AddressOfNames);
        auto ords = (const WORD *)(base + ex->AddressOfNameOrdinals);
        // The name ordinal table holds indexes that start at 0, so the directory's Base is added
        // to get the ordinal callers use. Walking the names leaves out functions exported by
        // number alone. The names are copied into strings before FreeLibrary unmaps them.
        for (DWORD i = 0; i < ex->NumberOfNames; ++i)
            out.push_back({ (int)(ords[i] + ex->Base), (const char *)(base + names[i]) });
    }
    FreeLibrary(m);
    return out;
}

// GetProcAddress gives an untyped address, so these signatures have to be kept equal to the
// exported functions by hand.
typedef u8 *(*CalibrateFn)(u8 *, i32, i32, u32);
typedef void (*ConvertFn)(u8 *, i32, i32);

struct OutsideCall {
    u8 rgb[8], cmyk[8];
};

// Runs on a plain thread made by CreateThread. The exports are looked up in the running test
// program, not in pictavore.exe, so it has to export them under the same numbers. A small integer
// passed in place of a name asks for an ordinal; a missing one ends the thread with code 1.
DWORD WINAPI CallExports(void *param)
{
    OutsideCall *c = (OutsideCall *)param;
    HMODULE self = GetModuleHandleA(nullptr);
    auto calibrate = (CalibrateFn)(void *)GetProcAddress(self, (LPCSTR)1);
    auto convert = (ConvertFn)(void *)GetProcAddress(self, (LPCSTR)2);
    if (!calibrate || !convert)
        return 1;
    calibrate(c->rgb, 2, 4, 0);
    // One pixel of five bytes: the CMYK values and one more byte.
    convert(c->cmyk, 1, 5);
    return 0;
}

class CalibViewTest : public ImageViewTest {
protected:
    // Saves both masters and gives this thread a queue state of its own, marked as playing, so
    // that commands take their options from the queue line and do not try a dialog.
    void SetUp() override {
        savedCalib = CalibMaster;
        savedCmyk = new CmykCalibRecord(CmykCalibMaster);
        qs = new QueueState();
        QueueStateInitTemplate(qs);
        qs->qs_flags |= QF_PLAYING;
        savedQueue = ThreadDataGet()->td_queue;
        ThreadDataGet()->td_queue = qs;
        folder = std::filesystem::temp_directory_path().string() + "\\pvcalibwin" +
                 std::to_string(GetCurrentProcessId()) + "\\";
        std::filesystem::create_directories(folder);
    }
    // The thread's queue pointer is put back before `qs` is deleted, so nothing on this thread can
    // reach freed memory. The thread records are cleared and the master's buffer is freed before
    // the saved masters are copied back over them.
    void TearDown() override {
        ThreadDataGet()->td_queue = savedQueue;
        delete qs;
        CalibSetThreadRecord(nullptr);
        CmykCalibSetThreadRecords(nullptr, nullptr);
        CalibRecordFreeBuffer(&CalibMaster);
        CalibMaster = savedCalib;
        CmykCalibMaster = *savedCmyk;
        delete savedCmyk;
        DensitometerVisible = 0;
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        ImageViewTest::TearDown();
    }
    // Runs one queue line the way the player does: parse, then the command.
    int Line(const std::string &text) {
        // Parsing fills qs_command, whose id is then run as a menu command; a line that fails to
        // parse runs nothing. UpdateWindow makes the view paint at once, so a capture right after
        // this call sees the result.
        QueueSetLine(qs, text.c_str());
        int r = QueueParseLine(view, qs);
        if (r == 0)
            FrameCommand(view, WM_COMMAND, qs->qs_command->qc_id, 0);
        Pump();
        UpdateWindow(view);
        return r;
    }
    // The view against `want` (image pixel -> screen colour 0xRRGGBB).
    template <class F> int Mismatches(F want) {
        // Compares every third pixel in both directions, within both the view and the captured
        // picture. Image rows are counted from the bottom, so window row y is looked up at
        // vi_viewTop - y. All mismatches are counted, but just the first three are reported, which
        // keeps a wholly wrong view readable.
        int w, h;
        std::vector<u32> shot = Capture(&w, &h);
        int bad = 0;
        for (int y = 0; y <= vi->vi_viewTop && y < h; y += 3)
            for (int x = 0; x <= vi->vi_viewRight && x < w; x += 3) {
                u32 ix = vi->vi_columnMap[x], iy = vi->vi_rowMap[vi->vi_viewTop - y];
                if (shot[(size_t)y * w + x] != want(ix, iy) && ++bad <= 3)
                    ADD_FAILURE() << x << "," << y << ": " << std::hex << shot[(size_t)y * w + x]
                                  << " want " << want(ix, iy);
            }
        return bad;
    }
    CalibRecord savedCalib;
    CmykCalibRecord *savedCmyk;
    QueueState *qs, *savedQueue;
    std::string folder;
};

TEST_F(CalibViewTest, ExportsByOrdinalUseTheMastersOnAnOutsideThread)
{
    // This part checks the export table of the real program; the thread below checks what the same
    // two ordinals do when called.
    auto exports = ExeExports();
    std::vector<std::pair<int, std::string>> want = { { 1, "CalibrateBuffer" }, { 2, "PBConvertCMYKtoRGB" } };
    for (auto &w : want)
        EXPECT_NE(exports.end(), std::find(exports.begin(), exports.end(), w)) << w.second;

    CalibRecordInit(&CalibMaster);
    CalibMaster.cal_mode = 1;
    for (int i = 0; i < 256; ++i)
        CalibMaster.cal_lut[2][i] = (u8)(255 - i);   // blue inverted
    // This thread works on other records; the outside thread must not.
    CalibRecord mine;
    // If the outside thread picked up this record, its neutral tables would leave the first blue
    // at 10 instead of 245.
    CalibRecordInit(&mine);
    CalibSetThreadRecord(&mine);
    CmykCalibRecord *other = new CmykCalibRecord;
    CmykCalibRecordInit(other);
    // All ink tables are zeroed, so a conversion through this record by mistake gives colours
    // unlike the master's.
    std::memset(other->cc_tables, 0, sizeof other->cc_tables);
    CmykCalibSetThreadRecords(other, other);

    OutsideCall c = { { 10, 20, 30, 40, 50, 60, 70, 80 }, { 0, 0, 255, 0, 99 } };
    HANDLE t = CreateThread(nullptr, 0, CallExports, &c, 0, nullptr);
    ASSERT_NE(nullptr, t);
    // The thread writes into `c` on this stack, so the test must wait for it before reading the
    // results.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(t, 10000));
    DWORD code = 1;
    GetExitCodeThread(t, &code);
    CloseHandle(t);
    EXPECT_EQ(0u, code);
    // Blue goes through the inverted table, 255 - 10 = 245 and 255 - 50 = 205, while green 20
    // passes through a neutral one.
    EXPECT_EQ(245, c.rgb[0]);
    EXPECT_EQ(20, c.rgb[1]);
    EXPECT_EQ(205, c.rgb[4]);
    u8 want5[5] = { 0, 0, 255, 0, 99 };
    // The expected colour is worked out with the master named explicitly, so it does not depend on
    // the other record set for this thread.
    CmykConvertRowWith(&CmykCalibMaster, want5, 1, 5, CMYK_TO_RGB);
    EXPECT_EQ(0, std::memcmp(want5, c.cmyk, 4));
    EXPECT_NE(255, c.cmyk[2] + c.cmyk[1]);   // not the empty tables' plain complement
    // Both thread records are cleared before `other` is deleted and `mine` goes out of scope.
    CalibSetThreadRecord(nullptr);
    CmykCalibSetThreadRecords(nullptr, nullptr);
    delete other;
}

TEST_F(CalibViewTest, QueueLinesSwitchTheMonitorTablesOnAndOff)
{
    Open(200, 150);
    Write(3);
    CalibRecord lut;
    CalibRecordInit(&lut);
    lut.cal_format = CALIB_FORMAT_LUT;
    // Each channel gets a different curve, so a mix-up of red, green and blue on the way to the
    // screen cannot pass.
    for (int i = 0; i < 256; ++i) {
        lut.cal_lut[0][i] = (u8)(255 - i);
        lut.cal_lut[1][i] = (u8)(i / 2);
        lut.cal_lut[2][i] = (u8)(i ^ 0x0F);
    }
    std::string path = folder + "monitor.lut";
    ASSERT_EQ(0, CalibWriteFile(&lut, path.c_str()));
    // The pattern's top byte is masked off because captured pixels are compared as 0xRRGGBB.
    auto plain = [](u32 x, u32 y) { return Pattern(x, y, 3) & 0xFFFFFF; };
    auto mapped = [&](u32 x, u32 y) {
        u32 p = Pattern(x, y, 3);
        return (u32)lut.cal_lut[0][(p >> 16) & 255] << 16 | (u32)lut.cal_lut[1][(p >> 8) & 255] << 8 |
               lut.cal_lut[2][p & 255];
    };
    EXPECT_EQ(0, Mismatches(plain));
    EXPECT_EQ(0, Line("PREFERENCES:CALIB FILENAME=" + path + " STATE=ON"));
    EXPECT_EQ(1, CalibMaster.cal_mode);
    // Parsing alone leaves these bits set; here the command has also run, done the redraws and
    // cleared them.
    EXPECT_EQ(0u, CalibMaster.cal_flags & CALIB_CHANGE_MASK);   // the command acted on them
    EXPECT_EQ(0, Mismatches(mapped));
    EXPECT_EQ(0, Line("PREFERENCES:CALIB STATE=OFF"));
    EXPECT_EQ(0, Mismatches(plain));
}

TEST_F(CalibViewTest, CmykViewsShowThroughTheLoadedInkTables)
{
    ASSERT_NO_FATAL_FAILURE(OpenCmyk(120, 90));
    // Builds a function that gives the expected screen colour for one calibration record. `r` is
    // captured by value because it is a parameter that is gone once the outer lambda returns; the
    // record it points to must outlive the result. The conversion leaves blue, green and red in
    // bytes 0 to 2.
    auto through = [&](const CmykCalibRecord *r) {
        return [&, r](u32 x, u32 y) {
            u8 px[5];
            CmykInk(x, y, px);
            CmykConvertRowWith(r, px, 1, 5, CMYK_TO_RGB);
            return (u32)px[2] << 16 | (u32)px[1] << 8 | px[0];
        };
    };
    // Cached display rows may have been made with other tables, so they are dropped before the
    // view is drawn again for the first comparison.
    DisplayCacheInvalidate(vi);
    Repaint();
    EXPECT_EQ(0, Mismatches(through(&CmykCalibMaster)));

    CmykCalibRecord *heavy = new CmykCalibRecord;
    CmykCalibRecordInit(heavy);
    heavy->cc_percent[0] = 90;
    heavy->cc_percent[6] = 0;
    heavy->cc_gamma[1] = 250;
    // The tables are computed from the percentages and gammas, so they are built after those are
    // changed and before the file is written.
    CmykCalibBuildTables(heavy);
    std::string clt = folder + "press.clt";
    ASSERT_EQ(0, CmykCalibWriteFiles(clt.c_str(), nullptr, heavy, 0));
    EXPECT_EQ(0, Line("PREFERENCES:CMYK FILENAME=" + clt));
    EXPECT_EQ(0, std::memcmp(heavy->cc_tables, CmykCalibMaster.cc_tables, sizeof heavy->cc_tables));
    EXPECT_EQ(0, Mismatches(through(heavy)));
    // Makes sure the two records differ visibly at one image point; otherwise the match just above
    // would prove nothing about the load.
    EXPECT_NE(through(heavy)(40, 30), through(savedCmyk)(40, 30));
    delete heavy;
}

TEST_F(CalibViewTest, DensitometerSampleFollowsTheMouse)
{
    Open(160, 120);
    Write(5);
    // Without the playing flag the show command does not read its options from a queue line.
    qs->qs_flags &= ~(u32)QF_PLAYING;
    // dl_count goes up with each sample taken, so an unchanged count shows that a mouse move was
    // ignored.
    u32 before = DensitometerLast.dl_count;
    SendMessageA(view, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
    EXPECT_EQ(before, DensitometerLast.dl_count);   // not shown: nothing sampled

    FrameCommand(view, WM_COMMAND, CMD_SHOW_DENSITOMETER, 0);
    EXPECT_EQ(1, DensitometerVisible);
    EXPECT_EQ(nullptr, DensitometerWindow);         // its layout is absent
    // With radius 0 the sample is the single pixel under the pointer, so it can be compared
    // exactly with the pattern.
    DensitometerRadius = 0;
    DensitometerDisplayTop = DENS_TOP_RGB;
    for (POINT pt : { POINT{ 10, 10 }, POINT{ 60, 33 }, POINT{ 100, 90 } }) {
        SCOPED_TRACE(testing::Message() << pt.x << "," << pt.y);
        SendMessageA(view, WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
        // The point is converted by the view's own column and row maps, with rows counted from the
        // bottom.
        u32 ix = vi->vi_columnMap[pt.x], iy = vi->vi_rowMap[vi->vi_viewTop - pt.y];
        EXPECT_EQ((i32)ix, DensitometerLast.dl_point.x);
        EXPECT_EQ((i32)iy, DensitometerLast.dl_point.y);
        u32 want = Pattern(ix, iy, 5);
        EXPECT_EQ((want >> 16) & 255, DensitometerLast.dl_color.cr_red);
        EXPECT_EQ(want & 255, DensitometerLast.dl_color.cr_blue);
        char red[8];
        std::snprintf(red, sizeof red, "%u", (want >> 16) & 255);
        // In the RGB display the first readout cell is the red value as decimal text.
        EXPECT_STREQ(red, DensitometerLast.dl_readout.dr_value[0][0]);
    }
    // Options from a playing queue take the sample buffer.
    qs->qs_flags |= QF_PLAYING;
    EXPECT_EQ(0, Line("DENSITOMETER:OPTIONS METHOD=MEDIAN RADIUS=3 TOP=HLS"));
    EXPECT_EQ(DENS_METHOD_MEDIAN, DensitometerSet.ds_method);
    EXPECT_EQ(DENS_TOP_HLS, DensitometerDisplayTop);
    // A radius of 3 covers a square of 2 * 3 + 1 = 7 pixels a side, so the median needs 7 * 7 = 49
    // slots.
    EXPECT_EQ(49u, DensitometerSet.ds_sampleSlots);
    EXPECT_EQ(0, Line("SHOW:DENSITOMETER VISIBLE=NO"));
    EXPECT_EQ(0, DensitometerVisible);
    before = DensitometerLast.dl_count;
    SendMessageA(view, WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
    EXPECT_EQ(before, DensitometerLast.dl_count);
    // These settings are globals that outlive the test. They are set back by hand, and the buffer
    // taken for the median is freed.
    DensitometerMethod = DENS_METHOD_AVERAGE;
    DensitometerRadius = 0;
    DensitometerDisplayTop = DENS_TOP_RGB;
    DensitometerSampleBufferFree(&DensitometerSet);
}

TEST_F(CalibViewTest, AbsentDialogsChangeNothingAndConfigRadiiAreLimited)
{
    Open(80, 60);
    Write(2);
    qs->qs_flags &= ~(u32)QF_PLAYING;
    CalibRecordInit(&CalibMaster);
    CalibMaster.cal_mode = 1;
    // One changed entry marks the record, so a dialog path that rebuilt or reset the tables would
    // be noticed.
    CalibMaster.cal_lut[0][9] = 1;
    CalibRecord before = CalibMaster;
    // Not playing: the dialogs are tried, have no layout and confirm nothing.
    FrameCommand(view, WM_COMMAND, CMD_PREFS_CALIB, 0);
    EXPECT_EQ(0, std::memcmp(before.cal_lut, CalibMaster.cal_lut, sizeof before.cal_lut));
    EXPECT_EQ(1, CalibMaster.cal_mode);
    EXPECT_EQ(0u, CalibMaster.cal_flags & (CALIB_CHANGE_MASK | CALIB_PREVIEW));
    // The thread must be back on the master: a working copy left behind by the dialog attempt
    // would show up here.
    EXPECT_EQ(&CalibMaster, CalibThreadRecord());
    // The median with a radius above 0 is the choice that would need a sample buffer, so zero
    // slots afterwards shows that the unconfirmed options were not applied.
    DensitometerMethod = DENS_METHOD_MEDIAN;
    DensitometerRadius = 2;
    FrameCommand(view, WM_COMMAND, CMD_DENSITOMETER_OPTIONS, 0);
    EXPECT_EQ(0u, DensitometerSet.ds_sampleSlots);   // not confirmed: no buffer taken

    // Radii from pv.ini outside 0..255 are limited before they sample.
    DensitometerVisible = 1;
    // One value lies below the range and one far above it. Twice 1 << 30 no longer fits a signed
    // 32-bit number, so the radius has to be limited before the size of the square is worked out.
    // The move must still be sampled exactly once, and the limited radius is stored back.
    for (i32 radius : { -1, 1 << 30 }) {
        SCOPED_TRACE(radius);
        DensitometerRadius = radius;
        u32 count = DensitometerLast.dl_count;
        SendMessageA(view, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
        EXPECT_EQ(count + 1, DensitometerLast.dl_count);
        EXPECT_EQ(radius < 0 ? 0 : 255, DensitometerRadius);
    }
    DensitometerRadius = 0;
    DensitometerMethod = DENS_METHOD_AVERAGE;
    DensitometerSampleBufferFree(&DensitometerSet);
}

// The pick tool (2102): a click samples the image into the tool colour,
// Alt into the second colour, Ctrl (over Alt) into the background colour;
// Enter samples under the pointer.
TEST_F(ImageViewTest, PickToolSamplesIntoTheColourOfTheHeldKey)
{
    Open(40, 30);
    // The whole image gets one colour with different red, green and blue, so the click position
    // does not matter and swapped channels would show.
    std::vector<u32> row(vi->vi_width, 0xFF336699u);
    for (u32 y = 0; y < vi->vi_height; ++y)
        ASSERT_EQ(0, PutVIRow(child, (const u8 *)row.data(), 0, vi->vi_width - 1, y, 0));
    SettingsBlock *s = ThreadSettings();
    u32 savedTool = s->sb_tool;
    s->sb_tool = 2102;
    // Each row names the held keys and the settings field that must receive the colour. The last
    // row holds both keys and expects Ctrl to win.
    struct Case { bool ctrl, alt; ColorRec SettingsBlock::*field; } cases[] = {
        { false, false, &SettingsBlock::sb_toolColor },
        { false, true, &SettingsBlock::sb_secondColor },
        { true, true, &SettingsBlock::sb_canvasColor },
    };
    // The keyboard state is saved once, and each case changes a copy of it. 0x80 is the bit that
    // marks a key as down.
    BYTE keys[256];
    GetKeyboardState(keys);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ctrl * 2 + c.alt);
        // The field is cleared first, so a colour left from an earlier case cannot pass for a new
        // sample.
        std::memset(&(s->*c.field), 0, sizeof(ColorRec));
        BYTE held[256];
        std::memcpy(held, keys, sizeof held);
        held[VK_CONTROL] = c.ctrl ? 0x80 : 0;
        held[VK_MENU] = c.alt ? 0x80 : 0;
        SetKeyboardState(held);
        EXPECT_EQ(0, EyedropperToolProc(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10)));
        // The keys are restored right after the click, before any check, so a failing case does
        // not leave Ctrl or Alt held for what follows.
        SetKeyboardState(keys);
        const ColorRec &got = s->*c.field;
        EXPECT_EQ(0x33, got.cr_red);
        EXPECT_EQ(0x66, got.cr_green);
        EXPECT_EQ(0x99, got.cr_blue);
        EXPECT_EQ(0xFF, got.cr_alpha);
    }
    // Other messages are not the tool's; the view's dispatch reaches it.
    EXPECT_EQ(1, EyedropperToolProc(view, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10)));
    // This time the click goes through the view's own window procedure, which picks the tool by
    // sb_tool. The button-up ends the press before the tool is changed back.
    std::memset(&s->sb_toolColor, 0, sizeof(ColorRec));
    SendMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(12, 12));
    SendMessageA(view, WM_LBUTTONUP, 0, MAKELPARAM(12, 12));
    EXPECT_EQ(0x33, s->sb_toolColor.cr_red);
    s->sb_tool = savedTool;
}

// The colour bar in the frame: patches per width, the arrows' limits, and
// a click on the cut last patch picking that patch.
TEST_F(ImageViewTest, ColorBarCountsScrollsAndPicks)
{
    // The control library has to be loaded before the bar is created.
    ASSERT_TRUE(ZidezLoad());                // the bar's controls
    SettingsBlock *s = ThreadSettings();
    PaletteSettingsInit(s);
    i32 savedVisible = PaletteWindowVisible;
    PaletteWindowVisible = 1;
    PaletteFirstVisible = 0;
    ShowPaletteBar();
    ASSERT_NE(nullptr, PaletteBarWindow);
    HWND box = GetDlgItem(PaletteBarWindow, PALETTE_BAR_BOX);
    // 36 pixels are taken off the width and a patch is 18 wide. A remainder counts as one more,
    // cut patch: 180 gives 10 and 181 gives 11. The last width would hold 259 and is limited to
    // the 256 palette entries.
    struct Width { int client; i32 visible; } widths[] = {
        { 36 + 180, 10 }, { 36 + 181, 11 }, { 36 + 18 * 256 + 50, 256 },
    };
    for (const Width &w : widths) {
        SCOPED_TRACE(w.client);
        EXPECT_EQ(19, LayoutPaletteBar(20, 500, w.client));
        EXPECT_EQ(w.visible, PaletteVisibleCount);
    }
    LayoutPaletteBar(20, 500, 36 + 181);
    // Forty clicks are meant to run past the end, so the position must stop where the last entry
    // is still in view, at 256 - 11 = 245.
    for (int i = 0; i < 40; ++i)
        SendMessageA(PaletteBarWindow, WM_COMMAND, MAKEWPARAM(PALETTE_BAR_LEFT_ARROW, ZN_CLICKED), 0);
    EXPECT_EQ(256 - 11, PaletteFirstVisible);
    // The cut eleventh patch is entry 255.
    SendMessageA(PaletteBarWindow, WM_COMMAND, MAKEWPARAM(PALETTE_BAR_BOX, ZN_PICLDOWN), MAKELPARAM(180, 5));
    EXPECT_EQ(0, std::memcmp(&s->sb_palette.pt_colors[255], &s->sb_toolColor, sizeof(ColorRec)));
    SendMessageA(PaletteBarWindow, WM_COMMAND, MAKEWPARAM(PALETTE_BAR_RIGHT_ARROW, ZN_CLICKED), 0);
    EXPECT_EQ(256 - 11 - StatusPalettePatchIncr, PaletteFirstVisible);
    // x = 19 lies in patch 1, so the entry picked is one after the first visible, which the other
    // arrow has just moved back by one step.
    SendMessageA(PaletteBarWindow, WM_COMMAND, MAKEWPARAM(PALETTE_BAR_BOX, ZN_PICLDOWN), MAKELPARAM(19, 5));
    EXPECT_EQ(0, std::memcmp(&s->sb_palette.pt_colors[PaletteFirstVisible + 1], &s->sb_toolColor, sizeof(ColorRec)));
    EXPECT_NE(nullptr, box);
    // Calling ShowPaletteBar with the flag off takes the window down and clears its handle; the
    // flag is restored after that.
    PaletteWindowVisible = 0;
    ShowPaletteBar();
    EXPECT_EQ(nullptr, PaletteBarWindow);
    PaletteWindowVisible = savedVisible;
}

} // namespace
