// The colour dialogs under a real window system, driven by messages from
// a timer inside their modal loops: the Color Palette dialog (Cancel,
// Spread, Copy, CMYK percentages, a forged UM_COLORPICKED, a screen pick
// over a window of known colour, the pick ended by a key), its ramp
// section (count limits, re-centring, pasting types), the Windows chooser
// closed by its hook, and the common-dialog error texts.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>
#include "rastertools/colordlg.h"
#include "rastertools/colorpick.h"
#include "shell/config.h"
#include "shell/frame.h"
#include "shell/report.h"
#include "shell/settings.h"
#include "shell/threaddata.h"
#include "shell/zidezlink.h"
#include "zidez/zidez.h"

namespace {

// Opens the colour dialogs for real and works them from inside their own modal loops. A test sets
// Script and Answer and starts a timer before the blocking call; OnTimer waits until the dialog is
// up, runs the script on it and posts the answer, which lets the call return so the results can be
// checked. Script, Answer and Seen are globals because the system and seam callbacks are plain
// functions without a context. Message boxes go to Seen through the fixture's seam, and file
// dialogs are replaced in the test that needs them.
struct BoxSeen { std::string text, caption; u32 style; };
std::vector<BoxSeen> Seen;

// Records the box and answers OK at once, since a real one would wait for a user. Null texts
// become empty ones, as a std::string can't be built from null.
int SeeBox(PvHandle, const char *text, const char *caption, u32 style)
{
    Seen.push_back({ text ? text : "", caption ? caption : "", style });
    return PV_IDOK;
}

// Runs `script` once the modal window the program opens is up, then
// answers it with `answer` (IDOK, IDCANCEL).
std::function<void(HWND)> Script;
int Answer = IDOK;
HWND FindChooser();

// Runs inside the dialog's message loop, which dispatches the timer. Until a dialog is found it
// returns and is called again at the next tick.
void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    // The program's own dialog publishes its window in a global; the Windows chooser doesn't, so
    // it is searched for by title.
    HWND dlg = ColorPaletteDialogWindow ? ColorPaletteDialogWindow : FindChooser();
    if (!dlg)
        return;
    // Killed before the script runs: a script that lets messages through could otherwise be
    // entered a second time by the next tick.
    KillTimer(nullptr, id);
    if (Script)
        Script(dlg);
    // Posted, not sent, so that this callback has returned before the dialog handles the button
    // and closes.
    PostMessageA(dlg, WM_COMMAND, (WPARAM)Answer, 0);
}

BOOL CALLBACK FindColorWindow(HWND w, LPARAM out)
{
    char text[32];
    if (GetWindowTextA(w, text, sizeof text) && std::strcmp(text, "Color") == 0 && IsWindowVisible(w)) {
        *(HWND *)out = w;
        // FALSE ends the enumeration at the first match; TRUE goes on to the next window.
        return FALSE;
    }
    return TRUE;
}

// Looks only at windows of the calling thread, so another program's window titled "Color" is not
// picked up. Returns null while the chooser isn't open yet.
HWND FindChooser()
{
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindColorWindow, (LPARAM)&found);
    return found;
}

// Gives each test the built-in palette in the thread's settings block and a recorder for message
// boxes. A block is made only if the thread has none, and everything replaced is put back.
class ColorDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppInstance = GetModuleHandleA(nullptr);
        // The dialogs contain these custom controls, so their classes have to be registered before
        // a dialog is created.
        ASSERT_TRUE(ZidezLoad());          // the custom-control classes
        savedBox = MessageBoxSeam;
        MessageBoxSeam = SeeBox;
        Seen.clear();
        td = ThreadDataGet();
        savedSettings = td->td_settings;
        if (!td->td_settings) {
            own = new SettingsBlock();
            td->td_settings = own;
        }
        s = td->td_settings;
        savedPalette = s->sb_palette;
        std::memset(&s->sb_palette, 0, sizeof s->sb_palette);
        // Three-byte colours are laid at the start of the table, and the next call turns them into
        // full records in place; the order of these steps can't be changed.
        std::memcpy(&s->sb_palette, PaletteBuiltinRgb(), PALETTE_SIZE * 3);
        PaletteFromRgbTable(&s->sb_palette);
        Script = nullptr;
        Answer = IDOK;
    }
    void TearDown() override {
        // Written through s, which may point to the block deleted two lines below, so it has to
        // come first.
        s->sb_palette = savedPalette;
        td->td_settings = savedSettings;
        // Null when the thread already had settings, and deleting null does nothing.
        delete own;
        MessageBoxSeam = savedBox;
    }
    int Run(ColorRec *color, std::function<void(HWND)> script, int answer = IDOK) {
        Script = script;
        Answer = answer;
        // Started before the blocking call, as nothing after PickColor runs until the dialog
        // closes. Without a window the system chooses the timer id, which OnTimer receives and
        // kills.
        SetTimer(nullptr, 0, 50, OnTimer);
        return PickColor(nullptr, color, 0);
    }
    static void Command(HWND dlg, int id, int code = 0, LPARAM lp = 0) {
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, code), lp);
    }
    // The client point of a patch of the shown half.
    static LPARAM PatchPoint(HWND dlg, int entry) {
        // The grid has 16 by 8 patches with gaps of 2 around them: 17 gaps across take 34, 9 down
        // take 18. With a client area of 354 by 178 a patch is 20 by 20, and entry 20 (column 4,
        // row 1) has its centre at 100, 34. Only the position within a half is computed, so the
        // right half has to be showing.
        RECT r;
        GetClientRect(GetDlgItem(dlg, CD_GRID), &r);
        int w = (r.right - 34) / 16, h = (r.bottom - 18) / 8, i = entry % 128;
        return MAKELPARAM(2 + (i % 16) * (w + 2) + w / 2, 2 + (i / 16) * (h + 2) + h / 2);
    }
    // Sends press and release at the same point, which makes it a click and not a drag.
    static void ClickPatch(HWND dlg, int entry) {
        Command(dlg, CD_GRID, ZN_PICLDOWN, PatchPoint(dlg, entry));
        Command(dlg, CD_GRID, ZN_PICLUP, PatchPoint(dlg, entry));
    }
    ThreadData *td = nullptr;
    SettingsBlock *s = nullptr, *own = nullptr, *savedSettings = nullptr;
    PaletteTable savedPalette;
    MessageBoxSeamFn savedBox = nullptr;
};

TEST_F(ColorDialogTest, CancelKeepsEverythingOkTakesSpreadCopyAndPercentages)
{
    ColorRec color = s->sb_palette.pt_colors[16];
    PaletteTable before = s->sb_palette;
    ColorRec colorBefore = color;
    // Spreads a range and edits the cyan field before cancelling, so the byte comparison below
    // covers both the palette and the caller's colour.
    EXPECT_EQ(2, Run(&color, [](HWND dlg) {
        Command(dlg, CD_SPREAD);
        ClickPatch(dlg, 112);
        ClickPatch(dlg, 127);
        Command(dlg, CD_CMYK);
        SetDlgItemTextA(dlg, CD_EDIT0, "50");
    }, IDCANCEL));
    EXPECT_EQ(0, std::memcmp(&before, &s->sb_palette, sizeof before));
    EXPECT_EQ(0, std::memcmp(&colorBefore, &color, sizeof color));

    // Spread from entry 0 (red 0) to 4 (red 255 made so); Copy into entry 20
    // keeps its alpha; 50 % cyan is byte 128.
    s->sb_palette.pt_colors[0].cr_red = 0;
    s->sb_palette.pt_colors[4].cr_red = 255;
    s->sb_palette.pt_colors[20].cr_alpha = 40;
    EXPECT_EQ(1, Run(&color, [](HWND dlg) {
        // Entries 0 to 20 are used below and PatchPoint can't tell the halves apart, so the first
        // half is selected explicitly.
        Command(dlg, CD_HALF_A, ZN_PRESSED);
        Command(dlg, CD_SPREAD);
        ClickPatch(dlg, 0);
        ClickPatch(dlg, 4);
        ClickPatch(dlg, 16);               // the current colour: green
        Command(dlg, CD_COPY);
        ClickPatch(dlg, 20);
        SendMessageA(dlg, WM_LBUTTONDOWN, 0, MAKELPARAM(1, 1));   // clears the selection
        Command(dlg, CD_CMYK);
        SetDlgItemTextA(dlg, CD_EDIT0, "50");
        Command(dlg, CD_RGB);
    }));
    const PaletteTable &p = s->sb_palette;
    // Each step is a quarter of 255, rounded to nearest: 63.75 gives 64, 127.5 gives 128 and
    // 191.25 gives 191.
    EXPECT_EQ(64, p.pt_colors[1].cr_red);
    EXPECT_EQ(128, p.pt_colors[2].cr_red);
    EXPECT_EQ(191, p.pt_colors[3].cr_red);
    EXPECT_EQ(0x00FF00u, (u32)p.pt_colors[20].cr_red << 16 | (u32)p.pt_colors[20].cr_green << 8 | p.pt_colors[20].cr_blue);
    EXPECT_EQ(40, p.pt_colors[20].cr_alpha);
    EXPECT_EQ(128, color.cr_cyan);
    // Green has no red, so its cyan was 255; lowered to 128 it lets 255 - 128 = 127 of red
    // through.
    EXPECT_EQ(0x7F, color.cr_red);
    EXPECT_EQ(255, p.pt_colors[20].cr_cyan);         // nothing selected: no write-through
    EXPECT_TRUE(Seen.empty());
}

// Fills the window with one known colour for the screen pick to find. Returning 1 tells Windows
// the background is done, so the default handler doesn't paint over it.
LRESULT CALLBACK SolidProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_ERASEBKGND) {
        RECT r;
        GetClientRect(w, &r);
        HBRUSH b = CreateSolidBrush(RGB(0x12, 0x9A, 0x56));
        FillRect((HDC)wp, &r, b);
        DeleteObject(b);
        return 1;
    }
    return DefWindowProcA(w, m, wp, lp);
}

TEST_F(ColorDialogTest, ScreenPickTakesTheScreenColourAndOnlyItsOwnPointer)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = SolidProc;
    wc.hInstance = AppInstance;
    wc.lpszClassName = "PVSOLIDTEST";
    RegisterClassA(&wc);
    // A topmost popup in the screen corner, 60 by 60, so that the screen point 30, 30 used below
    // lies well inside it.
    HWND solid = CreateWindowExA(WS_EX_TOPMOST, "PVSOLIDTEST", "", WS_POPUP | WS_VISIBLE, 0, 0, 60, 60,
                                 nullptr, nullptr, AppInstance, nullptr);
    ASSERT_NE(nullptr, solid);
    // Forces the paint now; the pick reads pixels from the screen, so the colour has to be there
    // already.
    UpdateWindow(solid);

    ColorRec color = s->sb_palette.pt_colors[5];
    PaletteTable before = s->sb_palette;
    // Static, so the script can set it without a capture and the test can read it once the dialog
    // has closed.
    static int activeAfterKey;
    EXPECT_EQ(1, Run(&color, [solid](HWND dlg) {
        // A forged message from outside the pick is not taken.
        ColorRec forged = {};
        forged.cr_red = 1;
        SendMessageA(dlg, UM_COLORPICKED, CD_EYEDROPPER, (LPARAM)&forged);
        // The dialog has opened since and may cover the corner, so the window is raised again and
        // repainted before the pick starts.
        SetWindowPos(solid, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        UpdateWindow(solid);
        Command(dlg, CD_EYEDROPPER, ZN_PRESSED);
        ASSERT_EQ(1, ScreenPickActive());
        EXPECT_NE(nullptr, LoadCursorA(AppInstance, "IDC_EYEDROPPER"));
        POINT pt = { 30, 30 };
        // A mouse message carries client coordinates of its window, so the screen point is
        // converted for the dialog even though it may lie outside it.
        ScreenToClient(dlg, &pt);
        SendMessageA(dlg, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
        EXPECT_EQ(1, ScreenPickActive());       // the pick goes on
        // A key ends the pick, while the button press before it only took the colour.
        SendMessageA(dlg, WM_CHAR, 'x', 0);
        activeAfterKey = ScreenPickActive();
    }));
    DestroyWindow(solid);
    EXPECT_EQ(0, activeAfterKey);
    EXPECT_EQ(0x12, color.cr_red);
    EXPECT_EQ(0x9A, color.cr_green);
    EXPECT_EQ(0x56, color.cr_blue);
    EXPECT_EQ(255, color.cr_alpha);
    EXPECT_EQ(0, std::memcmp(&before, &s->sb_palette, sizeof before));   // no patch changed
}

TEST_F(ColorDialogTest, RampSectionCountCentreAndPaste)
{
    ColorRec strip[RAMP_TABLE_SIZE];
    PaletteCopyRampStrip(&s->sb_palette, strip);
    RampDescriptor d;
    RampDescriptorInitMaster(&d, &s->sb_palette, strip);
    // Type and centre start at values the script has to change, so the checks at the end can't
    // pass on what was there before.
    d.rd_type = RAMP_5PT;
    d.rd_centreX = d.rd_centreY = 100;
    Script = [](HWND dlg) {
        char caption[32];
        GetWindowTextA(dlg, caption, sizeof caption);
        EXPECT_STREQ("Ramp Palette", caption);
        // A right press on the preview away from the marker re-centres.
        Command(dlg, CD_PREVIEW, ZN_PICRDOWN, MAKELPARAM(1, 1));
        Command(dlg, CD_PREVIEW, ZN_PICRUP, MAKELPARAM(1, 1));
        // A Line ramp of 25 colours asked for keeps 20.
        Command(dlg, CD_TYPE_LINE);
        i32 n = 25;
        // The control takes the value through a pointer. That works with a local variable because
        // the call returns only after the message is handled.
        SendDlgItemMessageA(dlg, CD_COUNT, ZSM_SETVALUE, 0, (LPARAM)&n);
        SetDlgItemTextA(dlg, CD_ANGLE_EDIT, "45");
        // Copies the Line ramp with its angle of 45; the type and angle are then changed, so only
        // the paste can bring both back.
        Command(dlg, CD_RAMP_COPY);
        // 4 Pt pasted back to Line restores the angle and the strip.
        Command(dlg, CD_TYPE_4PT);
        SetDlgItemTextA(dlg, CD_ANGLE_EDIT, "0");
        Command(dlg, CD_RAMP_PASTE);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, CD_STRIP)));
    };
    Answer = IDOK;
    SetTimer(nullptr, 0, 50, OnTimer);
    // Kept to check that the dialog hands the descriptor back with the caller's own palette and
    // strip pointers.
    PaletteTable *palette = d.rd_palette;
    EXPECT_EQ(1, RunColorPaletteDialog(nullptr, &s->sb_palette, nullptr, &d, 3));
    EXPECT_EQ(500, d.rd_centreX);
    EXPECT_EQ(500, d.rd_centreY);
    EXPECT_EQ(RAMP_LINE, d.rd_type);
    EXPECT_EQ(45, d.rd_angle);
    EXPECT_EQ(0, d.rd_first);
    // The range includes both ends, so 0 to 19 is the limit of 20 colours.
    EXPECT_EQ(19, d.rd_last);
    EXPECT_EQ(palette, d.rd_palette);
    EXPECT_EQ(strip, d.rd_strip);

    // A stored range past the table opens as 19..19 and comes back inside it.
    d.rd_type = RAMP_CIRC;
    d.rd_first = 40;
    d.rd_last = 255;
    Script = nullptr;
    // OnTimer killed the earlier timer, so each dialog needs a new one. With no script it only
    // presses OK.
    SetTimer(nullptr, 0, 50, OnTimer);
    EXPECT_EQ(1, RunColorPaletteDialog(nullptr, &s->sb_palette, nullptr, &d, 3));
    EXPECT_EQ(19, d.rd_first);
    EXPECT_EQ(19, d.rd_last);
}

TEST_F(ColorDialogTest, WindowsChooserKeepsGreyHueAndLoadsTheFirstUseFile)
{
    std::string dir = std::filesystem::temp_directory_path().string() + "\\pvwpl" + std::to_string(GetCurrentProcessId());
    std::filesystem::create_directories(dir);
    std::string wpl = dir + "\\custom.wpl";
    {
        std::ofstream f(wpl, std::ios::binary);
        // Sixteen colours of four bytes make 64 bytes. Green rises with the index, so the last
        // entry is 10, 35, 30, as checked in CustomColors[15] below.
        for (int i = 0; i < 16; ++i) {
            u8 c[4] = { 10, (u8)(20 + i), 30, 0 };
            f.write((const char *)c, 4);
        }
    }
    char savedName[sizeof PaletteDefaultName];
    std::memcpy(savedName, PaletteDefaultName, sizeof savedName);
    std::snprintf(PaletteDefaultName, sizeof PaletteDefaultName, "%s", wpl.c_str());
    // The file is loaded only on the first use, so the flag is raised here; the load has to clear
    // it again.
    CustomColorsFirstUse = 1;
    std::memset(CustomColors, 0, sizeof CustomColors);

    ColorRec grey = s->sb_palette.pt_colors[119];   // 888888
    // A grey has no hue of its own, so 77 can only survive if the conversion leaves the old byte
    // alone.
    grey.cr_hue = 77;
    grey.cr_alpha = 12;
    static std::string nameLine;
    Script = [](HWND chooser) {
        char text[MAX_PATH];
        GetDlgItemTextA(chooser, CHOOSER_PALETTE_NAME, text, sizeof text);
        nameLine = text;
    };
    Answer = IDOK;
    SetTimer(nullptr, 0, 50, OnTimer);
    // The last argument of 1 opens the Windows chooser; the 0 passed by Run opens the program's
    // own dialog.
    EXPECT_EQ(1, PickColor(nullptr, &grey, 1));
    EXPECT_EQ(77, grey.cr_hue);                      // a grey keeps its hue byte
    EXPECT_EQ(12, grey.cr_alpha);                    // the alpha is not the chooser's
    EXPECT_EQ(0x88, grey.cr_red);
    EXPECT_EQ(0x88, grey.cr_light);
    EXPECT_EQ(RGB(10, 35, 30), CustomColors[15]);
    EXPECT_EQ(wpl, nameLine);
    EXPECT_EQ(0, CustomColorsFirstUse);

    // Cancel changes nothing and shows no error.
    ColorRec red = s->sb_palette.pt_colors[1];
    Answer = IDCANCEL;
    Script = nullptr;
    SetTimer(nullptr, 0, 50, OnTimer);
    EXPECT_EQ(2, PickColor(nullptr, &red, 1));
    EXPECT_EQ(255, red.cr_red);
    EXPECT_TRUE(Seen.empty());

    // The name global would otherwise go on pointing into the folder deleted next.
    std::memcpy(PaletteDefaultName, savedName, sizeof savedName);
    std::filesystem::remove_all(dir);
}

TEST_F(ColorDialogTest, CommonDialogErrorTexts)
{
    struct Case { DWORD code; const char *text; } cases[] = {
        { 0xFFFF, "Creation of CD failed on call to DialogBox()" },
        { 3, "Failure finding custom template for CD" },
        { 0x1008, "No default printer was found" },
        { 0x3003, "Buffer passed to CD too small to accomodate string" },
        { 0x4242, "Unknown error." },
    };
    // Code 0 means there was no error, as after a cancel, so no box may appear.
    CommonDialogError(0, nullptr);
    EXPECT_TRUE(Seen.empty());
    for (const Case &c : cases) {
        Seen.clear();
        CommonDialogError(c.code, nullptr);
        ASSERT_EQ(1u, Seen.size()) << c.code;
        EXPECT_EQ(c.text, Seen[0].text);
        EXPECT_EQ("Common Dialog Error", Seen[0].caption);
        // The mask 0xF0 keeps the icon bits of the style and leaves out buttons and other flags.
        EXPECT_EQ((u32)PV_MB_ICONSTOP, Seen[0].style & 0xF0);
    }
    Seen.clear();
}

// The answer FakeDialog gives: a path to choose, or an empty string to cancel.
std::string FakeDialogPath;
// Takes the place of the file dialogs without opening a window: it returns 1 with the path filled
// in, or 2 for a cancel, and cuts the path to the caller's buffer.
int FakeDialog(HWND, int, const char *, const char *, const char *, char *path, int size, int *, const char *)
{
    if (FakeDialogPath.empty())
        return 2;                      // cancelled
    std::snprintf(path, (size_t)size, "%s", FakeDialogPath.c_str());
    return 1;
}

TEST_F(ColorDialogTest, PaletteLoadSaveReportsDamageAndKeepsThePalette)
{
    std::string dir = std::filesystem::temp_directory_path().string() + "\\pvpalwin" + std::to_string(GetCurrentProcessId());
    std::filesystem::create_directories(dir);
    PaletteFileDialogFn saved = PaletteFileDialog;
    PaletteFileDialog = FakeDialog;
    PaletteTable p = s->sb_palette;
    p.pt_colors[7].cr_red = 0x42;

    FakeDialogPath = dir + "\\good.col";
    // The last argument of 1 saves and 0 loads. The changed colour goes into the file only; the
    // settings' palette still lacks it, which makes the later load visible.
    EXPECT_EQ(1, PaletteLoadSave(nullptr, &p, 1));
    FakeDialogPath = dir + "\\short.pal";
    {
        std::ofstream f(FakeDialogPath, std::ios::binary);
        const char header[18] = { 0, 1, 0, 0, 0, 0, 1, (char)128 };
        f.write(header, sizeof header);
        f.write("0123456789", 10);            // far short of 256 records
    }
    PaletteTable before = s->sb_palette;
    const std::string named = s->sb_paletteFile;
    // Damage and cancel both return 2; what tells them apart is the message box, present here and
    // absent after the cancel below.
    EXPECT_EQ(2, PaletteLoadSave(nullptr, &s->sb_palette, 0));
    EXPECT_EQ(0, std::memcmp(&before, &s->sb_palette, sizeof before));
    EXPECT_EQ(named, s->sb_paletteFile);        // still the name of the palette it holds
    ASSERT_EQ(1u, Seen.size());
    EXPECT_NE(std::string::npos, Seen[0].caption.find("short.pal"));
    Seen.clear();

    FakeDialogPath = dir + "\\good.col";
    EXPECT_EQ(1, PaletteLoadSave(nullptr, &s->sb_palette, 0));
    EXPECT_EQ(0x42, s->sb_palette.pt_colors[7].cr_red);
    // Command 2660 reads the settings' palette file again; a damaged one
    // changes nothing.
    s->sb_palette.pt_colors[7].cr_red = 0;
    // Reads the file named by the successful load above, so the entry just zeroed has to come back
    // as 0x42.
    PaletteReloadCommand();
    EXPECT_EQ(0x42, s->sb_palette.pt_colors[7].cr_red);
    // The name is set by hand because a failed load through the dialog doesn't change it.
    std::snprintf(s->sb_paletteFile, sizeof s->sb_paletteFile, "%s\\short.pal", dir.c_str());
    PaletteReloadCommand();
    EXPECT_EQ(0x42, s->sb_palette.pt_colors[7].cr_red);

    FakeDialogPath.clear();             // cancelled: no box
    EXPECT_EQ(2, PaletteLoadSave(nullptr, &s->sb_palette, 0));
    // Also covers the reload of the damaged file, which keeps the palette without showing a box.
    EXPECT_TRUE(Seen.empty());
    PaletteFileDialog = saved;

    // A .WPL file of 63 bytes is refused with a message of its own.
    PaletteFileDialogFn savedWpl = WplFileDialog;
    WplFileDialog = FakeDialog;
    FakeDialogPath = dir + "\\short.wpl";
    // The temporary stream closes at the end of the statement, so all 63 bytes are written before
    // the load.
    std::ofstream(FakeDialogPath, std::ios::binary) << std::string(63, '\x11');
    EXPECT_EQ(0, WplLoad(nullptr, nullptr));
    ASSERT_EQ(1u, Seen.size());
    EXPECT_NE(std::string::npos, Seen[0].text.find("Fewer Than 64 Bytes")) << Seen[0].text;
    Seen.clear();
    WplFileDialog = savedWpl;
    std::filesystem::remove_all(dir);
}

// Sets a strip range that begins at 1 and presses its first cell. The colour has to land in entry
// 1, so the position in the strip must be counted from the first entry and not from 0.
TEST_F(ColorDialogTest, StripRangeStartingAboveZeroSelectsItsFirstEntry)
{
    ColorRec strip[RAMP_TABLE_SIZE];
    PaletteCopyRampStrip(&s->sb_palette, strip);
    RampDescriptor d;
    RampDescriptorInitMaster(&d, &s->sb_palette, strip);
    d.rd_type = RAMP_CIRC;
    d.rd_first = 1;
    d.rd_last = 19;
    Script = [](HWND dlg) {
        ClickPatch(dlg, 1);                 // the current colour: red
        RECT r;
        GetClientRect(GetDlgItem(dlg, CD_STRIP), &r);
        RampStripLayout l;
        // Asks the layout function for the cell positions of the same range and client size, so
        // the point stays inside the first cell whatever size the control has.
        RampStripMeasure(1, 19, r.right, r.bottom, &l);
        Command(dlg, CD_STRIP, ZN_PICLDOWN, MAKELPARAM(l.sl_left + 2 + l.sl_cellWidth / 2, 4));
    };
    Answer = IDOK;
    SetTimer(nullptr, 0, 50, OnTimer);
    // Copied before the dialog opens, to show that the neighbouring entry was not written.
    ColorRec second = strip[2];
    EXPECT_EQ(1, RunColorPaletteDialog(nullptr, &s->sb_palette, nullptr, &d, 3));
    EXPECT_EQ(255, strip[1].cr_red);
    EXPECT_EQ(0, strip[1].cr_green);
    EXPECT_EQ(0, std::memcmp(&second, &strip[2], sizeof second));
    EXPECT_EQ(1, d.rd_first);
    EXPECT_EQ(19, d.rd_last);
}

}  // namespace
