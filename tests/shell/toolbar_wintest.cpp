// The toolbar, the window, bar, option, information and help commands, and
// the hover tips, in a real frame driven by messages.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "wintest_env.h"
#include "common/framefixture.h"
#include "imagefiles/fmtprocs.h"
#include "imagestore/clipboard.h"
#include "imagestore/display.h"
#include "imagestore/imginfo.h"
#include "imagestore/imginfotext.h"
#include "imagestore/imgwin.h"
#include "imagestore/newimage.h"
#include "imagestore/vimage.h"
#include "imagestore/vimem.h"
#include "imagestore/vispill.h"
#include "objects/edit/objrouter.h"
#include "platform/sysapi.h"
#include "queue/queuerun.h"
#include "queue/queuestate.h"
#include "resources/resource.h"
#include "shell/cmdids.h"
#include "shell/command.h"
#include "shell/config.h"
#include "shell/frame.h"
#include "shell/framehelp.h"
#include "shell/menustate.h"
#include "shell/report.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "shell/taskman.h"
#include "shell/threaddata.h"
#include "shell/tipplace.h"
#include "shell/toolbar.h"
#include "shell/tooltip.h"
#include "zidez/zidez.h"

extern char HelpTopic[PV_MAX_PATH];   // the queue's HELP:FIND TOPIC=

namespace {

// ---- seams ------------------------------------------------------------------

struct Box { std::string text, caption; };
std::vector<Box> Boxes;
// Keeps the text and answers OK, so a command that reports something runs on without a modal box.
// Null strings are stored as empty ones.
int RecordBox(PvHandle, const char *text, const char *caption, u32)
{
    Boxes.push_back({ text ? text : "", caption ? caption : "" });
    return PV_IDOK;
}

std::vector<int> Routed;
// Takes the place of the routine that the frame hands commands on to. An empty Routed list
// therefore means that the frame dealt with a command itself.
LRESULT TestRouter(HWND, UINT message, WPARAM wp, LPARAM)
{
    if (message == WM_COMMAND)
        Routed.push_back((int)LOWORD(wp));
    return 0;
}

u32 Answers;
// Answers is a bit mask indexed by the query number: with Answers = 4, query 2 gets 1 and the
// others 0. SetUp clears it, so the usual answer is no.
int TestAsk(int query, const VirtualImage *) { return (Answers >> query) & 1; }

struct HelpCall { UINT command; std::string key; ULONG_PTR data; };
std::vector<HelpCall> Helps;
int RecordHelp(HWND, const char *, UINT command, ULONG_PTR data)
{
    // The data is a string pointer only for these two commands. For others, such as HELP_CONTEXT,
    // it is a number and must not be read as text.
    std::string key = command == HELP_KEY || command == HELP_PARTIALKEY ? (const char *)data : "";
    Helps.push_back({ command, key, data });
    return 1;
}

// Answers as if the user had cancelled, so the option commands can be sent without a dialog
// opening.
INT_PTR NoDialog(HINSTANCE, int, HWND, DLGPROC, LPARAM) { return IDCANCEL; }

// The frame's commands, seen before the frame runs them. Swallowed ids
// stop there.
WNDPROC FrameProc;
std::vector<int> FrameCommands;
std::vector<int> Swallowed;
HWND PressedButton;
// Stays -1 until a command reaches the frame while PressedButton is set, which keeps "never
// looked" apart from an unchecked button.
int LatchAtCommand = -1;
LRESULT CALLBACK SpyFrame(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_COMMAND) {
        int id = LOWORD(wp);
        FrameCommands.push_back(id);
        // The check state is read before the command goes any further, so it is the state at the
        // moment the command arrives.
        if (PressedButton)
            LatchAtCommand = (int)SendMessageA(PressedButton, BM_GETCHECK, 0, 0);
        for (int s : Swallowed)
            if (s == id)
                return 0;
    }
    // A procedure obtained through SetWindowLongPtr has to be called through CallWindowProc, since
    // the value may be a handle and not a plain address.
    return CallWindowProcA(FrameProc, w, m, wp, lp);
}

// ---- fixture ----------------------------------------------------------------

class BarsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { FrameSuiteSetUp("pvbars"); }
    static void TearDownTestSuite() { FrameSuiteTearDown(); }

    void SetUp() override {
        // Saved before the seams below are replaced; TearDown restores them from here.
        saved.Save();
        MessageBoxSeam = RecordBox;
        HelpSeam = RecordHelp;
        ModalDialogSeam = NoDialog;
        FrameRouter = TestRouter;
        FrameRecorder = TestRecorder;
        AvailabilitySeam = TestAsk;
        Boxes.clear();
        Routed.clear();
        Recorded.clear();
        Helps.clear();
        FrameCommands.clear();
        Swallowed.clear();
        PressedButton = nullptr;
        LatchAtCommand = -1;
        Answers = 0;
        MasterSettings->sb_mode = MODE_PAINT;
        MasterSettings->sb_tool = MasterSettings->sb_prevTool = 0;
        // Visibility and layout are globals that a previous test may have changed, so both are
        // reset before the frame is made.
        ToolbarVisible = 0;
        std::snprintf(ToolbarLayout, sizeof ToolbarLayout, "%s", ToolbarDefaultLayout);

        frame = MakeTestFrame("TESTBARSFRAME", 1000, 700, true, false);
        ASSERT_NE(nullptr, DrawModeMenu);
        ASSERT_NE(nullptr, frame);
        // Hooked in after the frame exists, so commands sent during its creation do not land in
        // FrameCommands.
        FrameProc = (WNDPROC)SetWindowLongPtrA(frame, GWLP_WNDPROC, (LONG_PTR)SpyFrame);
        SetForegroundWindow(frame);
        Relayout();
        Pump();
    }
    void TearDown() override {
        // Tips go off while the frame still exists. This also covers a test that stopped at a
        // failed assertion with its tips on.
        TooltipsEnable(0);
        EndTestFrame(frame, "TESTBARSFRAME");
        saved.Restore();
        ToolbarVisible = 0;
    }

    // Sends the frame its present client size as a WM_SIZE, which makes it arrange its bars and
    // the MDI client without a real resize.
    void Relayout() {
        RECT r;
        GetClientRect(frame, &r);
        SendMessageA(frame, WM_SIZE, SIZE_RESTORED, MAKELPARAM(r.right, r.bottom));
    }
    // Takes the settings' new-image values and fixes size and format; the 4 bytes per pixel have
    // to agree with the 32 bits. Both command lists are emptied at the end, so a test should open
    // its images before it sends the commands it wants to check.
    HWND Open(int w, int h) {
        NewImageParams p = MasterSettings->sb_newImage;
        p.ni_width = w;
        p.ni_height = h;
        p.ni_bitsPerPixel = 32;
        p.ni_bytesPerPixel = 4;
        p.ni_colorModel = COLOR_MODEL_RGB;
        HWND child = NewImageWindow(frame, &p, 1);
        Pump();
        Routed.clear();
        Recorded.clear();
        return child;
    }
    // Calls the command routine directly and bypasses the window procedure, so SpyFrame does not
    // see these commands and FrameCommands stays as it was.
    int Send(HWND window, int id, LPARAM lp = 0) {
        return FrameCommand(window, WM_COMMAND, (WPARAM)id, lp);
    }
    // The top of the MDI client in frame coordinates, which is the height that the bars above it
    // take up.
    int MdiTop() {
        RECT r;
        GetWindowRect(MdiClientWindow, &r);
        POINT p = { r.left, r.top };
        ScreenToClient(frame, &p);
        return p.y;
    }
    // A button's control id is its command number. The result is null when there is no toolbar or
    // when the layout has no such button.
    HWND Button(int command) {
        return ToolbarWindow ? GetDlgItem(ToolbarWindow, command) : nullptr;
    }

    HWND frame = nullptr;
    FrameSeams saved;
};

// ---- toolbar ----------------------------------------------------------------

TEST_F(BarsTest, ToolbarShowsTheDefaultLayoutAfter6509)
{
    EXPECT_EQ(nullptr, ToolbarWindow);      // hidden, and not made, at start
    EXPECT_EQ(0, MdiTop());
    Send(nullptr, CMD_SHOW_TOOLBAR);
    ASSERT_NE(nullptr, ToolbarWindow);
    EXPECT_TRUE(IsWindowVisible(ToolbarWindow));
    EXPECT_EQ(1, ToolbarVisible);
    // The MDI client gives way by the reserved height, which is checked apart from the height of
    // the toolbar window itself.
    EXPECT_EQ(TOOLBAR_RESERVED_HEIGHT, MdiTop());
    RECT tr;
    GetWindowRect(ToolbarWindow, &tr);
    EXPECT_EQ(TOOLBAR_HEIGHT, tr.bottom - tr.top);

    // 13 buttons of 24 x 24 at the layout's places, greyed as CommandEnabled
    // answers without an image.
    const int commands[] = { 6001, 6000, 6005, 6010, 6102, 6103, 6104, 6110, 6109, 6100, 6101, 6200, 6201 };
    // Buttons in a group are 24 apart and a gap adds 10: after 58 the next one starts at 58 + 24 +
    // 10 = 92.
    const int lefts[] = { 10, 34, 58, 92, 126, 150, 174, 208, 232, 266, 290, 324, 348 };
    int buttons = 0, greyed = 0;
    // Counts the children themselves, because the lookups by id below would not notice an extra
    // button.
    for (HWND w = GetWindow(ToolbarWindow, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
        ++buttons;
    EXPECT_EQ(13, buttons);
    for (size_t i = 0; i < 13; ++i) {
        SCOPED_TRACE(commands[i]);
        HWND b = Button(commands[i]);
        ASSERT_NE(nullptr, b);
        RECT r;
        GetWindowRect(b, &r);
        // Two points are mapped because a RECT is a pair of corners; this turns screen coordinates
        // into toolbar coordinates.
        MapWindowPoints(nullptr, ToolbarWindow, (POINT *)&r, 2);
        EXPECT_EQ(lefts[i], r.left);
        EXPECT_EQ(24, r.right - r.left);
        EXPECT_EQ(24, r.bottom - r.top);
        bool enabled = CommandEnabled(nullptr, commands[i]) != 0;
        EXPECT_EQ(enabled, IsWindowEnabled(b) != FALSE);
        greyed += !enabled;
        char text[64];
        GetWindowTextA(b, text, sizeof text);
        EXPECT_EQ(0, std::strncmp(text, "BMP_TLBAR_", 10));
        // Its picture, not its resource name as text.
        EXPECT_NE(0, SendMessageA(b, BM_GETIMAGE, IMAGE_BITMAP, 0)) << text;
    }
    // At least one button is greyed and at least one is not. Otherwise the comparison in the loop
    // could hold with a CommandEnabled that gives one answer to everything.
    EXPECT_GT(greyed, 0);
    EXPECT_LT(greyed, 13);

    // An image window enables what it makes available.
    HWND child = Open(40, 30);
    ASSERT_NE(nullptr, child);
    UpdateToolbarButtons(VIRecordFromWindow(child));
    EXPECT_EQ(CommandEnabled(VIRecordFromWindow(child), 6200) != 0, IsWindowEnabled(Button(6200)) != FALSE);

    // The same command hides the toolbar again and gives its space back to the MDI client.
    Send(nullptr, CMD_SHOW_TOOLBAR);
    EXPECT_FALSE(IsWindowVisible(ToolbarWindow));
    EXPECT_EQ(0, MdiTop());
}

// Every picture of the toolbar's table, and every resource the program
// names, is found by its name: the resource directory's order is the one
// the loader's search expects.
BOOL CALLBACK CheckNamedResource(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR misses)
{
    // A resource name can be an integer packed into the pointer. Such a value is no string, so it
    // is neither looked up by name nor added to the list.
    if (!IS_INTRESOURCE(name) && !FindResourceA(module, name, type))
        ((std::vector<std::string> *)misses)->push_back(name);
    // Returning TRUE continues the enumeration, so one run collects every miss.
    return TRUE;
}

TEST(Resources, EveryNamedResourceIsFoundByItsName)
{
    HMODULE module = GetModuleHandleA(nullptr);
    std::vector<std::string> misses;
    for (LPCSTR type : { RT_BITMAP, RT_GROUP_CURSOR, RT_GROUP_ICON, RT_MENU, RT_DIALOG, RT_RCDATA })
        EnumResourceNamesA(module, type, CheckNamedResource, (LONG_PTR)&misses);
    // The table needs a check of its own: a name it uses that is missing from the resources would
    // never turn up in the enumeration above.
    for (int i = 0; i < ToolbarButtonCount; ++i)
        if (ToolbarButtons[i].tb_kind == TBK_PICTURE && !FindResourceA(module, ToolbarButtons[i].tb_name, RT_BITMAP))
            misses.push_back(ToolbarButtons[i].tb_name);
    std::string all;
    for (const std::string &m : misses)
        all += m + " ";
    EXPECT_TRUE(misses.empty()) << all;
}

TEST_F(BarsTest, APressSendsItsCommandOnceAfterTheRelease)
{
    Send(nullptr, CMD_SHOW_TOOLBAR);
    HWND open = Button(CMD_FILE_OPEN);
    ASSERT_NE(nullptr, open);
    // SpyFrame notes both commands and stops them, so the frame does not go on to run them during
    // the test.
    Swallowed = { CMD_FILE_OPEN, 6029 };
    FrameCommands.clear();
    SendMessageA(open, ZBM_LATCH, 0, 0);
    // From here on SpyFrame reads this button's check state whenever a command arrives.
    PressedButton = open;
    SendMessageA(open, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageA(open, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    Pump();
    // Comparing the whole list shows both that the command came and that it came only once for the
    // press and release.
    EXPECT_EQ(std::vector<int>{ CMD_FILE_OPEN }, FrameCommands);
    EXPECT_EQ(BST_UNCHECKED, LatchAtCommand);    // released before the command
    PressedButton = nullptr;

    // A double click on the toolbar itself asks for its options.
    FrameCommands.clear();
    // The last button ends at 348 + 24 = 372, so x = 600 lies on the bare toolbar.
    SendMessageA(ToolbarWindow, WM_LBUTTONDBLCLK, 0, MAKELPARAM(600, 10));
    EXPECT_EQ(std::vector<int>{ 6029 }, FrameCommands);
}

// An 8-bit 4 x 4 bitmap of one colour.
void WriteBmp(const char *path, u8 r, u8 g, u8 b)
{
    // A 14-byte file header, a 40-byte info header, 256 palette entries of 4 bytes and 16 pixels.
    // A row of four 8-bit pixels is already a multiple of 4 bytes, so it needs no padding.
    std::vector<u8> f(14 + 40 + 1024 + 16, 0);
    f[0] = 'B';
    f[1] = 'M';
    const u32 bitsOffset = 14 + 40 + 1024;
    // Stored low byte first: 14 + 40 + 1024 = 1078 is 0x0436, giving 0x36 and then 0x04.
    f[10] = (u8)bitsOffset;
    f[11] = (u8)(bitsOffset >> 8);
    u8 *h = f.data() + 14;
    h[0] = 40;
    h[4] = 4;
    h[8] = 4;
    h[12] = 1;
    h[14] = 8;
    u8 *t = h + 40;
    // A palette entry is stored as blue, green, red. All pixels use entry 7, so the picture has
    // this one colour.
    t[4 * 7 + 0] = b;
    t[4 * 7 + 1] = g;
    t[4 * 7 + 2] = r;
    for (int i = 0; i < 16; ++i)
        f[14 + 40 + 1024 + (size_t)i] = 7;
    FILE *out = std::fopen(path, "wb");
    // A failed assertion leaves only this helper; the calling test goes on and then misses the
    // picture.
    ASSERT_NE(nullptr, out);
    std::fwrite(f.data(), 1, f.size(), out);
    std::fclose(out);
}

TEST_F(BarsTest, MacroButtonShowsItsQueuePicture)
{
    // The picture is written and looked up under QUEUES in the current directory, so the test
    // moves to a folder of its own and returns at the end.
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(sizeof cwd, cwd);
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    // GetTempPath returns a path that ends in a backslash, so the folder name can be appended
    // directly.
    lstrcatA(dir, "pvbars\\macro");
    CreateDirectoryA(dir, nullptr);
    SetCurrentDirectoryA(dir);
    CreateDirectoryA("QUEUES", nullptr);
    WriteBmp("QUEUES\\MACRO_1.BMP", 250, 10, 20);

    // MACRO_01 (4001) and MACRO_02 (4002, no picture file) after a gap.
    std::snprintf(ToolbarLayout, sizeof ToolbarLayout, "008283");
    // The layout has two hexadecimal digits per entry: 00 is the gap, 82 is entry 130 and 83 is
    // entry 131, the two table entries checked below.
    Send(nullptr, CMD_SHOW_TOOLBAR);
    HWND withPicture = Button(4001), without = Button(4002);
    ASSERT_NE(nullptr, withPicture);
    ASSERT_NE(nullptr, without);
    EXPECT_NE(nullptr, ToolbarButtons[130].tb_picture);
    EXPECT_EQ(nullptr, ToolbarButtons[131].tb_picture);
    // With a picture both bits of the mask must be set, and without one both must be clear.
    EXPECT_EQ(0xA000, GetWindowLongA(withPicture, GWL_STYLE) & 0xA000);
    EXPECT_EQ(0, GetWindowLongA(without, GWL_STYLE) & 0xA000);

    // The picture is drawn in the middle of its button.
    HDC screen = GetDC(nullptr);
    // The button paints into a bitmap in memory, so windows lying over it on the screen do not
    // matter. The 4 x 4 picture centred in 24 x 24 covers 10 to 13 each way, which includes the
    // sampled point 12, 12.
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bm = CreateCompatibleBitmap(screen, 24, 24);
    HGDIOBJ old = SelectObject(dc, bm);
    SendMessageA(withPicture, WM_PRINTCLIENT, (WPARAM)dc, PRF_CLIENT);
    COLORREF c = GetPixel(dc, 12, 12);
    // The bitmap has to leave the device context first, because GDI does not delete one that is
    // still selected.
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(RGB(250, 10, 20), c);

    // The layout is written back when the toolbar goes.
    DestroyWindow(ToolbarWindow);
    EXPECT_EQ(nullptr, ToolbarWindow);
    EXPECT_STREQ("008283", ToolbarLayout);
    // Destroying the toolbar also drops the loaded picture from the table, so no stale handle is
    // left there.
    EXPECT_EQ(nullptr, ToolbarButtons[130].tb_picture);
    SetCurrentDirectoryA(cwd);
}

// ---- bars, windows and options --------------------------------------------------

TEST_F(BarsTest, BarTogglesFollowTheQueueWhilePlaying)
{
    // Each case pairs a command with the flag it flips and the mode in which the command is
    // available.
    struct Case { int id; i32 *flag; u32 mode; };
    const Case cases[] = {
        { CMD_SHOW_COLORBAR, &PaletteWindowVisible, MODE_PAINT },
        { CMD_SHOW_STATUSBAR, &StatusWindowVisible, MODE_PAINT },
        { CMD_SHOW_TOOLBAR, &ToolbarVisible, MODE_PAINT },
        { CMD_SHOW_TOOLBOX, &ToolboxVisible, MODE_PAINT },
        { CMD_SHOW_TASKMAN, &TaskManagerVisible, MODE_PAINT },
        { CMD_SHOW_LAYERS, &LayersShown, MODE_DRAW },       // available in Draw mode only
        { CMD_SHOW_BRUSHES, &BrushesToolboxVisible, MODE_PAINT },
        { CMD_SHOW_DENSITOMETER, &DensitometerVisible, MODE_PAINT },
        { CMD_SHOW_LASSOEDIT, &LassoBoxVisible, MODE_PAINT },
    };
    QueueState *qs = ThreadQueue();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        MasterSettings->sb_mode = c.mode;
        i32 before = *c.flag;
        // Neither playing nor recording, so the next two sends act as a user's would: the first
        // flips the flag and the second flips it back.
        qs->qs_flags &= ~(u32)(QF_PLAYING | QF_RECORDING);
        Send(nullptr, c.id);
        EXPECT_EQ(before ? 0 : 1, *c.flag);
        Send(nullptr, c.id);
        EXPECT_EQ(before, *c.flag);
        // A playing queue (on this thread, or in lParam from the frame's
        // queue message) leaves the flag as its line set it.
        qs->qs_flags |= QF_PLAYING | QF_RECORDING;
        // Sent with the queue in lParam while it plays, the command is still recorded although the
        // flag does not move.
        Recorded.clear();
        Send(nullptr, c.id, (LPARAM)qs);
        EXPECT_EQ(before, *c.flag);
        EXPECT_EQ(std::vector<int>{ c.id }, Recorded);
        qs->qs_flags &= ~(u32)(QF_PLAYING | QF_RECORDING);
        *c.flag = before;
    }
    // The Task Manager's thread ends before the frame that owns its window.
    TaskManagerEnd();
}

TEST_F(BarsTest, LassoEditInADrawWindowFlipsOnlyTheLayersFlag)
{
    HWND child = Open(40, 30);
    ASSERT_NE(nullptr, child);
    // Marks the window as a Draw window straight in its record, which is enough for the command to
    // take its other path.
    VIRecordFromWindow(child)->vi_windowFlags |= VIWIN_DRAW;
    i32 layers = LayersShown, lasso = LassoBoxVisible;
    Send(child, CMD_SHOW_LASSOEDIT);
    EXPECT_EQ(layers ? 0 : 1, LayersShown);
    EXPECT_EQ(lasso, LassoBoxVisible);
    // Nothing was passed on to the router, so the frame handled the command itself.
    EXPECT_TRUE(Routed.empty());
    LayersShown = layers;
}

TEST_F(BarsTest, WindowMenuArrangesAndWalksTheWindows)
{
    HWND a = Open(40, 30), b = Open(40, 30), c = Open(40, 30);
    ASSERT_TRUE(a && b && c);
    // Asks the MDI client each time, because the commands under test change which window is
    // active.
    auto active = [] { return (HWND)SendMessageA(MdiClientWindow, WM_MDIGETACTIVE, 0, 0); };
    ASSERT_EQ(c, active());
    // Recording is on, so an empty list after the walk means the commands were left out and not
    // that nobody was recording.
    ThreadQueue()->qs_flags |= QF_RECORDING;
    // Next and previous wrap as the MDI client does, and are not recorded.
    HWND seen[3];
    // With three windows, three steps visit each one and end at the start, so the last entry must
    // be c again.
    for (HWND &s : seen) {
        Send(active(), CMD_WINDOW_NEXT);
        s = active();
    }
    EXPECT_EQ(c, seen[2]);
    EXPECT_NE(seen[0], seen[1]);
    // One step back from c leads to the window visited just before it, seen[1].
    Send(active(), CMD_WINDOW_PREVIOUS);
    EXPECT_EQ(seen[1], active());
    EXPECT_TRUE(Recorded.empty());

    Send(active(), CMD_WINDOW_TILE);
    RECT ra, rb;
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    RECT overlap;
    // IntersectRect returns zero for rectangles that share no area: tiled windows must not
    // overlap, while cascaded ones must.
    EXPECT_FALSE(IntersectRect(&overlap, &ra, &rb));
    Send(active(), CMD_WINDOW_CASCADE);
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    EXPECT_TRUE(IntersectRect(&overlap, &ra, &rb));
    EXPECT_EQ((std::vector<int>{ CMD_WINDOW_TILE, CMD_WINDOW_CASCADE }), Recorded);

    // The window is maximized through the MDI client and not by a command, so only the restore is
    // under test.
    SendMessageA(MdiClientWindow, WM_MDIMAXIMIZE, (WPARAM)active(), 0);
    EXPECT_TRUE(IsZoomed(active()));
    Send(active(), CMD_WINDOW_RESTORE);
    EXPECT_FALSE(IsZoomed(active()));
}

TEST_F(BarsTest, MergeModesAndOptionDialogs)
{
    HWND child = Open(40, 30);
    ASSERT_NE(nullptr, child);
    VirtualImage *vi = VIRecordFromWindow(child);
    QueueState *qs = ThreadQueue();
    qs->qs_flags |= QF_RECORDING;
    // Relies on the merge commands having consecutive ids, and on the mode being stored as the
    // command id itself. The range holds nine, which is the number of records expected.
    for (int id = CMD_CALC_NORMAL; id <= (int)CMD_CALC_SUBTRACT_TARGET; ++id) {
        Send(child, id);
        EXPECT_EQ((u32)id, MasterSettings->sb_mergeMode);
    }
    EXPECT_EQ(9u, Recorded.size());
    // Not available in a Draw window: silent, unchanged.
    vi->vi_windowFlags |= VIWIN_DRAW;
    // Emptied again, so the refused command would show up if it were recorded.
    Recorded.clear();
    EXPECT_EQ(0, Send(child, CMD_CALC_ADD));
    EXPECT_EQ((u32)CMD_CALC_SUBTRACT_TARGET, MasterSettings->sb_mergeMode);
    EXPECT_TRUE(Recorded.empty());
    vi->vi_windowFlags &= ~(u32)VIWIN_DRAW;

    // The option dialogs are absent: cancelled, nothing kept or recorded.
    for (int id : { CMD_IMAGE_ALPHA_MASK, CMD_IMAGE_COLOR_PLANE, CMD_WINDOW_LINK })
        Send(child, id);
    EXPECT_TRUE(Recorded.empty());

    // A playing queue without [DIALOG] skips the dialog and keeps its values;
    // a link still fails at the link itself.
    qs->qs_flags |= QF_PLAYING;
    // Distinct values, with 77 in the last word, so the comparison below shows that all four words
    // reach the image's record.
    u32 words[4] = { CMD_MASK_OFF, CMD_MASK_INSIDE, 0, 77 };
    memcpy(MasterSettings->sb_alphaMask, words, sizeof words);
    vi->vi_maskView[0] = CMD_MASK_OFF;
    Send(child, CMD_IMAGE_ALPHA_MASK);
    EXPECT_EQ(0, memcmp(words, vi->vi_maskView, sizeof words));
    // Asks for a colour model together with plane 4. The image takes the plane but keeps its own
    // model, as the two checks after the command show.
    MasterSettings->sb_colorPlane[0] = 31003;
    MasterSettings->sb_colorPlane[1] = 4;
    Send(child, CMD_IMAGE_COLOR_PLANE);
    EXPECT_EQ(4u, vi->vi_colorPlane[1]);
    EXPECT_EQ(vi->vi_colorModel, vi->vi_colorPlane[0]);   // the pixels keep their model
    Send(child, CMD_WINDOW_LINK);
    // The link command is missing from the list because it failed; only the two that succeeded are
    // recorded.
    EXPECT_EQ((std::vector<int>{ CMD_IMAGE_ALPHA_MASK, CMD_IMAGE_COLOR_PLANE }), Recorded);
    qs->qs_flags &= ~(u32)(QF_PLAYING | QF_RECORDING);
}

TEST_F(BarsTest, ImageInfoShowsTheActiveImage)
{
    HWND child = Open(100, 100);
    ASSERT_NE(nullptr, child);
    ThreadQueue()->qs_flags |= QF_RECORDING;
    Send(child, CMD_SHOW_IMAGEINFO);
    ASSERT_EQ(1u, Boxes.size());
    EXPECT_EQ("Image Information", Boxes[0].caption);
    const std::string &t = Boxes[0].text;
    EXPECT_EQ(std::string::npos, t.find("File Name:"));       // an untitled canvas
    // The pixels alone would need 100 x 100 x 4 = 40000 bytes, so the reported figure is not
    // simply width times height.
    EXPECT_NE(std::string::npos, t.find("Memory Used:\t262144 bytes\n"));
    EXPECT_NE(std::string::npos, t.find("Dimensions:\t100 cols, 100 rows\n"));
    EXPECT_NE(std::string::npos, t.find("Image Type:  \tTrue Color\n"));
    EXPECT_EQ(std::vector<int>{ CMD_SHOW_IMAGEINFO }, Recorded);
    // Without an image there is nothing to show.
    Boxes.clear();
    Send(nullptr, CMD_SHOW_IMAGEINFO);
    EXPECT_TRUE(Boxes.empty());
}

// What the open information box shows: its static texts with their places
// and whether each is drawn whole, its client area and its OK button.
struct ShownText { std::string text; RECT place; bool whole; };
struct ShownBox { bool found = false; std::vector<ShownText> texts; RECT client = {}, ok = {}; };
// Filled by the callbacks below while the box is open, and read by the test after it has closed.
ShownBox Shown;

BOOL CALLBACK ReadBoxChild(HWND w, LPARAM box)
{
    char cls[32] = {}, text[256] = {};
    GetClassNameA(w, cls, sizeof cls);
    RECT r;
    GetWindowRect(w, &r);
    // Places are kept in the box's client coordinates, so they can be compared with each other and
    // with its client area.
    MapWindowPoints(nullptr, (HWND)box, (POINT *)&r, 2);
    if (GetDlgCtrlID(w) == IDOK)
        Shown.ok = r;
    // lstrcmpi gives nonzero for a different class. Controls that are not static texts, and the
    // icon, have no line to measure.
    if (lstrcmpiA(cls, "Static") || (GetWindowLongA(w, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
        return TRUE;
    GetWindowTextA(w, text, sizeof text);
    HDC dc = GetDC(w);
    // A device context from GetDC starts with the system font, so the control's own font must be
    // selected or the measured size would be wrong.
    HGDIOBJ old = SelectObject(dc, (HFONT)SendMessageA(w, WM_GETFONT, 0, 0));
    RECT need = { 0, 0, 0, 0 };
    // DT_CALCRECT only measures: it draws nothing and stores the needed size in the rectangle.
    DrawTextA(dc, text, -1, &need, DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
    SelectObject(dc, old);
    ReleaseDC(w, dc);
    Shown.texts.push_back({ text, r, need.right <= r.right - r.left && need.bottom <= r.bottom - r.top });
    return TRUE;
}

BOOL CALLBACK FindInfoBox(HWND w, LPARAM)
{
    char caption[64] = {};
    GetWindowTextA(w, caption, sizeof caption);
    // Returning TRUE for other windows keeps the search going; FALSE further down ends it once the
    // box has been read.
    if (!IsWindowVisible(w) || std::strcmp(caption, "Image Information"))
        return TRUE;
    Shown.found = true;
    GetClientRect(w, &Shown.client);
    EnumChildWindows(w, ReadBoxChild, (LPARAM)w);
    // Posted and not sent, so the box closes only after this callback and the enumeration have
    // returned.
    PostMessageA(w, WM_COMMAND, IDOK, 0);
    return FALSE;
}

// The modal box runs a message loop on this same thread, and that loop calls the timer routine.
// This is how the test gets to look at the box while ShowImageInfo has not returned.
void CALLBACK ReadInfoBox(HWND, UINT, UINT_PTR timer, DWORD)
{
    if (!Shown.found)
        EnumThreadWindows(GetCurrentThreadId(), FindInfoBox, 0);
    if (Shown.found)
        KillTimer(nullptr, timer);
}

// Looks for an exact match and returns null if there is none. The pointer leads into Shown, so it
// holds only until Shown is filled again.
const ShownText *ShownLine(const char *text)
{
    for (const ShownText &t : Shown.texts)
        if (t.text == text)
            return &t;
    return nullptr;
}

TEST_F(BarsTest, ImageInfoBoxAlignsItsValuesAndShowsEachWhole)
{
    HWND child = Open(64, 48);
    ASSERT_NE(nullptr, child);
    VirtualImage *vi = VIRecordFromWindow(child);
    // The path in the record is replaced for this test and put back before the first assertion
    // that could leave the test early.
    char keptPath[sizeof vi->vi_path];
    std::memcpy(keptPath, vi->vi_path, sizeof keptPath);
    std::snprintf(vi->vi_path, sizeof vi->vi_path, "%s", "C:\\a.tga");
    // The facts of a file as the Image Info command gathers them, shown by
    // the box the program shows at run time.
    ImageFileInfo info = {};
    ImageInfoFromRecord(&info, vi);
    // Size and date are filled in by hand, so no file of that name has to exist.
    info.fi_fileSize = 12332;
    info.fi_dateText = "12/19/2026 (17:47:33)";
    // Replaces the recorder from SetUp with the real box, since its layout is what is measured
    // here.
    MessageBoxSeam = SysMessageBox;
    Shown = ShownBox();
    // Has to be running before ShowImageInfo, which returns only when the box is closed. Without a
    // window the system picks the id, and that id is needed to stop the timer.
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, ReadInfoBox);
    ShowImageInfo(&info, child, IMGINFO_WINDOW);
    // Covers the case where the box closed without having been found, in which the timer would
    // still be running.
    KillTimer(nullptr, timer);
    std::memcpy(vi->vi_path, keptPath, sizeof keptPath);
    ASSERT_TRUE(Shown.found);

    // Every label and value a line of its own, each drawn whole inside the box.
    for (const ShownText &t : Shown.texts) {
        SCOPED_TRACE(t.text);
        EXPECT_TRUE(t.whole);
        EXPECT_GE(t.place.left, 0);
        EXPECT_LE(t.place.right, Shown.client.right);
    }
    // The values start in one column, to the right of every label.
    const char *labels[] = { "File Name:", "File Size:", "File Date/Time:", "Image Type:", "Origin:" };
    const char *values[] = { "C:\\a.tga", "12332 bytes", "12/19/2026 (17:47:33)", "True Color", "Bottom Left" };
    const ShownText *first = ShownLine(values[0]);
    ASSERT_NE(nullptr, first);
    // Each value shares its top with its label and its left edge with the first value, and the
    // label has to end before the value begins.
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(values[i]);
        const ShownText *label = ShownLine(labels[i]), *value = ShownLine(values[i]);
        ASSERT_NE(nullptr, label);
        ASSERT_NE(nullptr, value);
        EXPECT_EQ(first->place.left, value->place.left);
        EXPECT_EQ(label->place.top, value->place.top);
        EXPECT_LT(label->place.right, value->place.left);
    }
    EXPECT_GT(Shown.ok.top, ShownLine("Offset:")->place.bottom);
    EXPECT_LE(Shown.ok.bottom, Shown.client.bottom);
}

TEST_F(BarsTest, HelpGoesToTheHelpService)
{
    // The topic that command 6804 passes on as its key.
    std::snprintf(HelpTopic, sizeof HelpTopic, "%s", "Grid");
    for (int id : { 6801, 6802, 6803, 6804, 6807 })
        Send(nullptr, id);
    // The checks below go by position, so the number of calls must be right before they are read.
    ASSERT_EQ(5u, Helps.size());
    EXPECT_EQ((UINT)HELP_CONTENTS, Helps[0].command);
    EXPECT_EQ((UINT)HELP_PARTIALKEY, Helps[1].command);
    EXPECT_EQ("", Helps[1].key);
    EXPECT_EQ((UINT)HELP_HELPONHELP, Helps[2].command);
    EXPECT_EQ((UINT)HELP_KEY, Helps[3].command);
    EXPECT_EQ("Grid", Helps[3].key);
    EXPECT_EQ((UINT)HELP_CONTEXT, Helps[4].command);
    // For the context call the data is the command's own number.
    EXPECT_EQ(6807u, Helps[4].data);
}

// ---- hover tips ---------------------------------------------------------------

// A control that notes the point of each click it gets.
std::vector<POINT> Clicks;
LRESULT CALLBACK ClickTarget(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    // The casts to short keep the sign, so a point left of or above the control would be noted as
    // negative.
    if (m == WM_LBUTTONDOWN)
        Clicks.push_back({ (short)LOWORD(lp), (short)HIWORD(lp) });
    return DefWindowProcA(w, m, wp, lp);
}

int OtherHookCalls;
HHOOK OtherHook;
LRESULT CALLBACK CountingHook(int code, WPARAM wp, LPARAM lp)
{
    // Windows requires a hook to pass a negative code on without acting on it, so only the others
    // are counted.
    if (code >= 0)
        ++OtherHookCalls;
    return CallNextHookEx(OtherHook, code, wp, lp);
}

TEST_F(BarsTest, TipComesAfterTheRestAndAClickGoesThrough)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ClickTarget;
    wc.hInstance = AppInstance;
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = "PVTIPTARGET";
    RegisterClassA(&wc);
    // Control id 6001 has the tip "Open an Image File".
    HWND target = CreateWindowA("PVTIPTARGET", "", WS_CHILD | WS_VISIBLE, 300, 200, 200, 100, frame,
                                (HMENU)(UINT_PTR)6001, AppInstance, nullptr);
    ASSERT_NE(nullptr, target);
    BringWindowToTop(target);
    SetForegroundWindow(frame);
    SetFocus(frame);
    Pump();
    POINT at = { 30, 20 };
    ClientToScreen(target, &at);
    // The cursor is placed over the control before either hook is installed, so this jump is not
    // counted.
    SetCursorPos(at.x, at.y);
    Pump();

    OtherHookCalls = 0;
    // Hooks are called in the reverse order of their installation. This one goes in before the
    // tips' hook, so it counts calls only if the tips' hook passes them on.
    OtherHook = SetWindowsHookExA(WH_MOUSE, CountingHook, nullptr, GetCurrentThreadId());
    TipDelay = 2;
    TipsEnabled = 1;
    Send(nullptr, 3175);
    DWORD start = GetTickCount();
    // A real move over the control: the tips' hook sees it and passes it on.
    INPUT in[2] = {};
    // One step right and one step left produce real mouse input while the two movements cancel
    // out.
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dx = 1;
    in[1].mi.dx = -1;
    in[0].mi.dwFlags = in[1].mi.dwFlags = MOUSEEVENTF_MOVE;
    SendInput(2, in, sizeof in[0]);
    Pump();
    ASSERT_TRUE(PumpUntil([] { return TipWindow && IsWindowVisible(TipWindow); }));
    // Measured from before the move, so it cannot be less than the 2-second delay; the upper bound
    // leaves 600 ms for timers and painting.
    DWORD shown = GetTickCount() - start;
    EXPECT_GE(shown, 2000u);
    EXPECT_LE(shown, 2600u);
    // The tips' hook, installed last, is called first and passes on.
    EXPECT_GT(OtherHookCalls, 0);

    // The tip sits below the cursor and holds the mouse.
    RECT tr;
    GetWindowRect(TipWindow, &tr);
    POINT cursor;
    GetCursorPos(&cursor);
    i32 x, y;
    // The expected place is worked out from the real cursor, tip size and screen size, so the
    // check does not depend on a particular resolution.
    TipPlace(cursor.x, cursor.y, tr.right - tr.left, tr.bottom - tr.top, GetSystemMetrics(SM_CXSCREEN),
             GetSystemMetrics(SM_CYSCREEN), &x, &y);
    EXPECT_EQ(x, tr.left);
    EXPECT_EQ(y, tr.top);
    EXPECT_EQ(TipWindow, GetCapture());

    // A click arrives at the tip (it holds the capture) in its own client
    // points; it hides the tip and reaches the control at the cursor.
    POINT inTip = cursor;
    ScreenToClient(TipWindow, &inTip);
    Clicks.clear();
    SendMessageA(TipWindow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(inTip.x, inTip.y));
    EXPECT_FALSE(IsWindowVisible(TipWindow));
    EXPECT_NE(TipWindow, GetCapture());
    // The click was given in the tip's client points, so the control must receive the same screen
    // point converted to its own.
    POINT want = cursor;
    ScreenToClient(target, &want);
    ASSERT_EQ(1u, Clicks.size());
    EXPECT_EQ(want.x, Clicks[0].x);
    EXPECT_EQ(want.y, Clicks[0].y);

    TooltipsEnable(0);
    UnhookWindowsHookEx(OtherHook);
    // The window goes first, because a class cannot be unregistered while a window of it exists.
    DestroyWindow(target);
    UnregisterClassA("PVTIPTARGET", AppInstance);
}

// The clipboard's tasks refresh the toolbar buttons of the clipboard
// commands only: Paste follows its command, the zoom button is left alone.
TEST_F(BarsTest, ClipboardTasksRefreshOnlyTheClipboardButtons)
{
    Send(nullptr, CMD_SHOW_TOOLBAR);
    ASSERT_NE(nullptr, ToolbarWindow);
    HWND paste = Button(6104), zoom = Button(6200);
    ASSERT_NE(nullptr, paste);
    ASSERT_NE(nullptr, zoom);
    const bool pasteOn = CommandEnabled(nullptr, 6104) != 0, zoomOn = CommandEnabled(nullptr, 6200) != 0;
    // Both buttons are set to the opposite of their correct state. The clipboard refresh must put
    // Paste right, and the zoom button staying wrong shows that it was not touched.
    EnableWindow(paste, !pasteOn);
    EnableWindow(zoom, !zoomOn);
    ClipUpdateButtons(nullptr);
    EXPECT_EQ(pasteOn, IsWindowEnabled(paste) != FALSE);
    EXPECT_EQ(!zoomOn, IsWindowEnabled(zoom) != FALSE);
    // A full update corrects the zoom button too, and the command after it hides the toolbar
    // again.
    UpdateToolbarButtons(nullptr);
    Send(nullptr, CMD_SHOW_TOOLBAR);
}

} // namespace
