// The Edge Style and Shadow Style dialogs driven by messages (typed values,
// their limits, the previews drawn), the fill-style panel (limits, Bitmap
// without a bitmap, the outside click), and the style commands from the
// frame reaching the objects of a Draw window.
#include <gtest/gtest.h>
#include "common/rgb.h"
#include "common/viewfixture.h"
#include "common/objfixture.h"
#include <windows.h>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "objects/edit/objattr.h"
#include "imagefiles/fmtfile.h"
#include "objects/render/bitmapchoice.h"
#include "objects/render/objfills.h"
#include "objects/edit/objattrops.h"
#include "objects/render/objdisp.h"
#include "objects/edit/objframe.h"
#include "objects/edit/objrouter.h"
#include "objects/edit/objselect.h"
#include "objects/edit/objstartup.h"
#include "objects/edit/objtool.h"
#include "shell/config.h"
#include "shell/framehelp.h"
#include "shell/settings.h"
#include "shell/threaddata.h"
#include "shell/toolbox.h"
#include "shell/command.h"
#include "queue/queuehooks.h"
#include "shell/zidezlink.h"
#include "zidez/zidez.h"

namespace {

// A std::function, so that a test can pass a lambda that captures its case. The dialog seam gets
// the plain function RunScript, which forwards to it.
std::function<void(HWND)> Script;

void RunScript(HWND dialog)
{
    if (Script)
        Script(dialog);
}

// Setting the text of a single-line edit control sends its parent EN_CHANGE, so the dialog reacts
// as it does to typing.
void Type(HWND dialog, int id, const char *text) { SetDlgItemTextA(dialog, id, text); }
// An empty or unreadable field also gives 0 here, because the success flag is not asked for.
UINT Shown(HWND dialog, int id) { return GetDlgItemInt(dialog, id, nullptr, FALSE); }
// The control answers with the address of its value. A null answer, such as from a control that
// does not exist, becomes -1.
i32 ValueOf(HWND dialog, int id)
{
    const i32 *v = (const i32 *)SendDlgItemMessageA(dialog, id, ZSM_GETVALUE, 0, 0);
    return v ? *v : -1;
}
// Passes the address of the parameter, which is valid only during the call; the message therefore
// has to be sent and not posted.
void SetControl(HWND dialog, int id, i32 value) { SendDlgItemMessageA(dialog, id, ZSM_SETVALUE, 0, (LPARAM)&value); }

// A 32-bit white bitmap to draw a preview into, and the bounds of its
// pixels of one colour.
struct Canvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    // This memory belongs to the bitmap and goes away with it.
    u32 *bits = nullptr;
    int w, h;
    Canvas(int width, int height) : w(width), h(height) {
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = w;
        // A negative height makes the rows run from the top down, so pixel (x, y) is bits[y * w +
        // x].
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, (void **)&bits, nullptr, 0);
        old = SelectObject(dc, bitmap);
        for (int i = 0; i < w * h; i++)
            bits[i] = 0xFFFFFF;
    }
    ~Canvas() {
        // The old bitmap goes back into the device context first, because a bitmap that is still
        // selected cannot be deleted.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // left, top, right, bottom (inclusive) of the pixels of the colour.
    RECT Bounds(u32 colour) {
        // GDI may hold drawing calls back in a batch, so they are flushed before the memory is
        // read directly.
        GdiFlush();
        // Starts inside out, so the first matching pixel sets all four sides. Without a match
        // right stays -1, which the tests use to tell that nothing was drawn.
        RECT r = { w, h, -1, -1 };
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                if ((bits[y * w + x] & 0xFFFFFF) == colour) {
                    r.left = x < r.left ? x : r.left;
                    r.right = x > r.right ? x : r.right;
                    r.top = y < r.top ? y : r.top;
                    r.bottom = y > r.bottom ? y : r.bottom;
                }
        return r;
    }
};

// Gives the thread a settings block of its own, so that what the dialogs store does not reach the
// settings in use before. The seam hands each opened dialog to the test's Script.
class StyleDialogs : public ::testing::Test {
protected:
    ThreadData *td = nullptr;
    SettingsBlock *savedSettings = nullptr, *own = nullptr;
    void SetUp() override {
        AppInstance = GetModuleHandleA(nullptr);
        ASSERT_TRUE(ZidezLoad());
        td = ThreadDataGet();
        savedSettings = td->td_settings;
        own = new SettingsBlock();
        td->td_settings = own;
        StyleDialogInitSeam = RunScript;
        Script = nullptr;
    }
    void TearDown() override {
        StyleDialogInitSeam = nullptr;
        Script = nullptr;
        // The thread gets its former settings back before the block is deleted, so it does not
        // point to freed memory.
        td->td_settings = savedSettings;
        delete own;
    }
};

TEST_F(StyleDialogs, EdgeTypedValuesAndLimits)
{
    // The field shows transparency in percent and the record holds opacity. At 50 percent the
    // opacity is 50 * 255 / 100 = 127, at 0 percent it is 255, and a value above 100 counts as 100
    // and gives 0.
    struct Case {
        const char *what;
        int edit;
        const char *typed;
        UINT shows;
        // A pointer to member lets each row name the field it checks, both in the dialog's working
        // record and in the caller's record.
        i32 EdgeStyle::*field;
        i32 stored;
    } cases[] = {
        { "150 percent is cut to 100", EDGE_TRANS_EDIT, "150", 100, &EdgeStyle::es_opacity, 0 },
        { "0 percent is opaque", EDGE_TRANS_EDIT, "0", 0, &EdgeStyle::es_opacity, 255 },
        { "50 percent", EDGE_TRANS_EDIT, "50", 50, &EdgeStyle::es_opacity, 127 },
        { "softness 80 is cut to 50", EDGE_SOFT_EDIT, "80", 50, &EdgeStyle::es_softness, 50 },
        { "angle", EDGE_ANGLE_EDIT, "45", 45, &EdgeStyle::es_angle, 45 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EdgeStyle style = { EDGE_SHAPE_RECT, 0, 4, 4, EDGE_PLACE_UNDER, 128, 0, Rgb(1, 2, 3) };
        Script = [&](HWND d) {
            // (255 - 128) * 100 / 255 is 49.8, and the fraction is dropped.
            EXPECT_EQ(49u, Shown(d, EDGE_TRANS_EDIT)) << "opacity 128 opens at 49 percent";
            Type(d, c.edit, c.typed);
            EXPECT_EQ(c.shows, Shown(d, c.edit));
            // The working record changes as soon as the text does, before OK is pressed.
            EXPECT_EQ(c.stored, EdgeDialogStyle.*c.field);
            // Posted and not sent, so the script returns first and the dialog closes when its
            // message loop reaches the command.
            PostMessageA(d, WM_COMMAND, IDOK, 0);
        };
        ASSERT_EQ(1, EdgeStyleDialog(nullptr, &style));
        EXPECT_EQ(c.stored, style.*c.field);
    }
    // Cancel keeps the record.
    EdgeStyle style = { EDGE_SHAPE_RECT, 0, 4, 4, EDGE_PLACE_UNDER, 128, 0, Rgb(1, 2, 3) };
    Script = [](HWND d) { Type(d, EDGE_SOFT_EDIT, "9"); PostMessageA(d, WM_COMMAND, IDCANCEL, 0); };
    // The result is the button's id: IDOK is 1 and IDCANCEL is 2.
    ASSERT_EQ(2, EdgeStyleDialog(nullptr, &style));
    EXPECT_EQ(0, style.es_softness);
}

TEST_F(StyleDialogs, EdgeNoneOpensOnOvalAndTheSpinsKeepTheNibSquare)
{
    // The style has no shape, yet the dialog opens with Oval checked, and OK then stores Oval even
    // though no shape was picked.
    EdgeStyle style = { EDGE_SHAPE_NONE, 0, 4, 4, EDGE_PLACE_OVER, 255, 0, Rgb(9, 9, 9) };
    own->sb_secondColor = Rgb(0, 0, 0);
    Script = [](HWND d) {
        EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(d, EDGE_OVAL));
        EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(d, EDGE_OVER));
        RECT item;
        GetClientRect(GetDlgItem(d, EDGE_PREVIEW), &item);
        i32 box[4];
        EXPECT_EQ(1, EdgeStylePreviewBox(&item, &EdgeDialogStyle, box)) << "a visible nib";
        // A new width sets the height to the same value, while a new height leaves the width
        // alone. To get 12 by 6 the width therefore has to be set first.
        SetControl(d, EDGE_WIDTH_SPIN, 12);
        EXPECT_EQ(12, EdgeDialogStyle.es_width);
        EXPECT_EQ(12, EdgeDialogStyle.es_height);
        EXPECT_EQ(12, ValueOf(d, EDGE_HEIGHT_SPIN));
        SetControl(d, EDGE_HEIGHT_SPIN, 6);
        EXPECT_EQ(12, EdgeDialogStyle.es_width);
        EXPECT_EQ(6, EdgeDialogStyle.es_height);
        EdgeStylePreviewBox(&item, &EdgeDialogStyle, box);
        const i32 w = box[2] - box[0], h = box[3] - box[1];
        // The box is in whole pixels, so rounding may shift the ratio by a pixel or two.
        EXPECT_NEAR(w, 2 * h, 2) << "half as high as wide";
        PostMessageA(d, WM_COMMAND, IDOK, 0);
    };
    ASSERT_EQ(1, EdgeStyleDialog(nullptr, &style));
    EXPECT_EQ(EDGE_SHAPE_OVAL, style.es_shape) << "OK stores the shape shown";
    EXPECT_EQ(9, own->sb_secondColor.cr_red) << "the edge colour becomes the second colour";
}

TEST_F(StyleDialogs, EdgePreviewDrawsTheScaledNib)
{
    // The longer side of the nib is scaled to 40 pixels of the 60-pixel item and the other side
    // keeps the proportion: 10 x 5 gives 40 x 20.
    struct Case { i32 shape, angle, w, h; i32 boxW, boxH; } cases[] = {
        { EDGE_SHAPE_RECT, 0, 10, 5, 40, 20 },
        { EDGE_SHAPE_RECT, 0, 5, 10, 20, 40 },
        { EDGE_SHAPE_OVAL, 0, 10, 10, 40, 40 },
        { EDGE_SHAPE_RECT, 90, 10, 5, 20, 40 },    // a quarter turn stands the nib up
        { EDGE_SHAPE_NONE, 0, 10, 5, 0, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.shape << " " << c.angle << " " << c.w << "x" << c.h);
        Canvas canvas(60, 60);
        const RECT item = { 0, 0, 60, 60 };
        const EdgeStyle e = { c.shape, c.angle, c.w, c.h, EDGE_PLACE_UNDER, 255, 0, {} };
        // The black brush fills the nib so that Bounds(0) finds it, and the null pen keeps an
        // outline from widening it. Both are stock objects and need no deletion.
        SelectObject(canvas.dc, GetStockObject(BLACK_BRUSH));
        SelectObject(canvas.dc, GetStockObject(NULL_PEN));
        ASSERT_EQ(1, EdgeStylePreview(&item, &e, canvas.dc));
        const RECT b = canvas.Bounds(0);
        // With no shape the preview still returns 1 but leaves the canvas white.
        if (!c.boxW) {
            EXPECT_EQ(-1, b.right) << "nothing drawn";
            continue;
        }
        // Bounds are inclusive, so the size is the difference plus one.
        EXPECT_NEAR(c.boxW, b.right - b.left + 1, 2);
        EXPECT_NEAR(c.boxH, b.bottom - b.top + 1, 2);
        EXPECT_NEAR(30, (b.left + b.right) / 2, 2) << "centred";
    }
}

TEST_F(StyleDialogs, ShadowTypedValuesAndLimits)
{
    struct Case {
        const char *what;
        int edit;
        const char *typed;
        UINT shows;
        i32 ShadowStyle::*field;
        i32 stored;
    } cases[] = {
        { "100 percent", SHADOW_TRANS_EDIT, "100", 100, &ShadowStyle::ss_opacity, 0 },
        { "50 percent", SHADOW_TRANS_EDIT, "50", 50, &ShadowStyle::ss_opacity, 127 },
        { "over 100 percent", SHADOW_TRANS_EDIT, "300", 100, &ShadowStyle::ss_opacity, 0 },
        { "softness 75 is cut to 50", SHADOW_SOFT_EDIT, "75", 50, &ShadowStyle::ss_softness, 50 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The record starts with mode None and the angle-only flag set. OK must store Back and a
        // cleared flag, although the script touches neither control.
        ShadowStyle style = { SHADOW_NONE, 10, 30.0, 0, 255, Rgb(0, 0, 0), SHADOW_ANGLE_ONLY, 0 };
        Script = [&](HWND d) {
            EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(d, SHADOW_DLG_BACK)) << "None opens as Back";
            EXPECT_EQ(0u, Shown(d, SHADOW_TRANS_EDIT)) << "opacity 255 is 0 percent";
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, SHADOW_ANGLE_ONLY_CHECK))) << "no multiple selection";
            Type(d, c.edit, c.typed);
            EXPECT_EQ(c.shows, Shown(d, c.edit));
            PostMessageA(d, WM_COMMAND, IDOK, 0);
        };
        ASSERT_EQ(1, ShadowStyleDialog(nullptr, &style));
        EXPECT_EQ(c.stored, style.*c.field);
        EXPECT_EQ(SHADOW_BACK, style.ss_mode);
        EXPECT_EQ(0u, style.ss_flags & SHADOW_ANGLE_ONLY) << "the angle-only flag starts cleared";
    }
    ShadowStyle style = { SHADOW_OBJECTS, 10, 30.0, 0, 255, Rgb(0, 0, 0), 0, 0 };
    Script = [](HWND d) {
        // The percent and softness fields are cut at their limits, but this angle is taken as
        // typed, even beyond a full turn.
        Type(d, SHADOW_ANGLE_EDIT, "400");
        EXPECT_DOUBLE_EQ(400.0, ShadowDialogStyle.ss_angle) << "any unsigned angle";
        EXPECT_EQ(400u, Shown(d, SHADOW_ANGLE_EDIT));
        Type(d, SHADOW_ANGLE_EDIT, "200");
        EXPECT_EQ(200, ValueOf(d, SHADOW_ANGLE_SLIDER)) << "the slider follows angles it can show";
        // Changes the offset too, so that the Cancel below has both an angle and an offset to
        // throw away.
        SetControl(d, SHADOW_OFFSET_SPIN, 25);
        PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
    };
    ASSERT_EQ(2, ShadowStyleDialog(nullptr, &style));
    EXPECT_EQ(10, style.ss_offset) << "Cancel keeps the record";
    EXPECT_DOUBLE_EQ(30.0, style.ss_angle);
}

TEST_F(StyleDialogs, ShadowPreviewMovesTheShadowDisc)
{
    // Angles run clockwise from straight up, with y growing downwards: 0 moves the shadow by -20
    // in y, 90 by +20 in x and 180 by +20 in y.
    struct Case { double angle; int dx, dy; i32 mode; } cases[] = {
        { 90.0, 20, 0, SHADOW_BACK }, { 180.0, 0, 20, SHADOW_OBJECTS }, { 0.0, 0, -20, SHADOW_BACK },
        { 90.0, 0, 0, SHADOW_NONE },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.angle);
        Canvas canvas(140, 140);
        // Leaves a margin of 20 pixels on each side between the item and the canvas edge.
        const RECT item = { 20, 20, 120, 120 };
        const ShadowStyle s = { c.mode, 20, c.angle, 0, 255, {}, 0, 0 };
        ShadowPreviewDraw(&item, &s, canvas.dc);
        // The light disc is the object and the black one its shadow. The distance between their
        // edges on the same side is the offset.
        const RECT object = canvas.Bounds(0xF0F0F0), shadow = canvas.Bounds(0);
        if (c.mode == SHADOW_NONE) {
            EXPECT_EQ(-1, shadow.right) << "no shadow disc";
            continue;
        }
        // The black disc shows where the light one does not cover it.
        if (c.dx > 0) {
            EXPECT_NEAR(c.dx, shadow.right - object.right, 1);
        }
        if (c.dy > 0) {
            EXPECT_NEAR(c.dy, shadow.bottom - object.bottom, 1);
        }
        if (c.dy < 0) {
            EXPECT_NEAR(c.dy, shadow.top - object.top, 1);
        }
    }
}

// {==== the fill-style panel ===============================================================

std::vector<int> FrameCommands;

// Stands in for the program's frame: it keeps the id of each WM_COMMAND so that a test can check
// what the panel sent. The tool window uses the same procedure, so its commands land in the same
// list.
LRESULT CALLBACK RecordingFrame(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_COMMAND) {
        const int id = LOWORD(wp);
        FrameCommands.push_back(id);
        // As the frame does: a fill button becomes the apply mode.
        SettingsBlock *s = ThreadSettings();
        // Without this the settings would not follow the pressed button, and tests that read
        // sb_applyMode after a press would see the old mode.
        if (s && (id == 2110 || id == 2111 || id == 2125 || id == 2126))
            s->sb_applyMode = (u32)id;
        return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}

// Handles the messages waiting now and returns when the queue is empty, so it does not block when
// there are none.
void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

class FillPanel : public StyleDialogs {
protected:
    HWND frame = nullptr, owner = nullptr, savedFrame = nullptr;
    void SetUp() override {
        // The base class comes first: it sets AppInstance, used for the window class below, and
        // creates the settings block that own points to.
        StyleDialogs::SetUp();
        WNDCLASSA wc = {};
        wc.lpfnWndProc = RecordingFrame;
        wc.hInstance = AppInstance;
        wc.lpszClassName = "FILLPANELTESTFRAME";
        // The class stays registered after the first test. Later calls then fail, and
        // CreateWindowA finds the class that is already there.
        RegisterClassA(&wc);
        // Hidden: Wine without a window manager waits two seconds for each
        // visible top-level window that goes away.
        frame = CreateWindowA("FILLPANELTESTFRAME", "frame", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200,
                              nullptr, nullptr, AppInstance, nullptr);
        owner = CreateWindowA("FILLPANELTESTFRAME", "tools", WS_POPUP, 320, 100, 60, 200,
                              nullptr, nullptr, AppInstance, nullptr);
        savedFrame = FrameWindow;
        // The panel sends its commands to FrameWindow, so pointing that at the recording window is
        // what fills FrameCommands.
        FrameWindow = frame;
        FrameCommands.clear();
        // Each test starts from the same state: button 2110 applied, no transparency, no softness
        // and no bitmap chosen.
        own->sb_applyMode = 2110;
        own->sb_transparency = 0;
        own->sb_softness = 0;
        BitmapFillCurrent.bf_index = -1;
        FillPanelCreate(owner, 0);
        ASSERT_NE(nullptr, FillPanelWindow);
    }
    void TearDown() override {
        // The panel goes before its owner and the frame, and FrameWindow gets its old value back
        // before the window it named is destroyed.
        FillPanelDestroy();
        SetPopupMouseHook(1);
        FrameWindow = savedFrame;
        DestroyWindow(owner);
        DestroyWindow(frame);
        Pump();
        BitmapFillCurrent.bf_index = -1;
        ObjFillKind = OBJ_FILL_SOLID;
        StyleDialogs::TearDown();
    }
    void Show() {
        FillPanelShow(owner, 0);
        Pump();
        ASSERT_TRUE(IsWindowVisible(FillPanelWindow));
        // Drops whatever was sent while the panel opened, so a test sees only the commands its own
        // steps cause.
        FrameCommands.clear();
    }
    // The control's id goes in the low word and the notification code in the high word, as a
    // control reports a press to its parent.
    void Press(int id) { SendMessageA(FillPanelWindow, WM_COMMAND, MAKEWPARAM(id, ZN_PRESSED), 0); }
    bool Checked(int id) { return SendDlgItemMessageA(FillPanelWindow, id, BM_GETCHECK, 0, 0) != 0; }
};

TEST_F(FillPanel, TypedValuesAreLimitedAndSent)
{
    Show();
    EXPECT_EQ(1, FillPanelShown());
    EXPECT_TRUE(Checked(2110)) << "the current fill's button is pressed";
    EXPECT_FALSE(IsWindowEnabled(frame)) << "the frame waits for the panel";
    // Here the settings hold transparency and not opacity, so 100 percent is stored as 255 and 50
    // percent as 128, the complement of the 127 that the style dialogs store as opacity.
    struct Case { int edit; const char *typed; UINT shows; u32 SettingsBlock::*field; u32 stored; int sent; } cases[] = {
        { FILL_PANEL_TRANS_EDIT, "120", 100, &SettingsBlock::sb_transparency, 255, 2521 },
        { FILL_PANEL_TRANS_EDIT, "0", 0, &SettingsBlock::sb_transparency, 0, 2521 },
        { FILL_PANEL_TRANS_EDIT, "50", 50, &SettingsBlock::sb_transparency, 128, 2521 },
        { FILL_PANEL_SOFT_EDIT, "60", 50, &SettingsBlock::sb_softness, 50, 2531 },
        { FILL_PANEL_SOFT_EDIT, "7", 7, &SettingsBlock::sb_softness, 7, 2531 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        FrameCommands.clear();
        Type(FillPanelWindow, c.edit, c.typed);
        EXPECT_EQ(c.shows, Shown(FillPanelWindow, c.edit));
        EXPECT_EQ(c.stored, own->*c.field);
        // Calling back() on an empty vector is undefined, so the test has to stop here if nothing
        // was sent.
        ASSERT_FALSE(FrameCommands.empty());
        EXPECT_EQ(c.sent, FrameCommands.back());
    }
}

TEST_F(FillPanel, BitmapWithoutAFileReturnsToThePreviousButton)
{
    Show();
    // SetUp made 2110 the current button, so this press changes nothing.
    Press(2110);
    EXPECT_TRUE(FrameCommands.empty()) << "the pressed button sends nothing";
    Press(2125);
    ASSERT_EQ(std::vector<int>{ 2125 }, FrameCommands);
    EXPECT_TRUE(Checked(2125));
    // The bitmap index is still -1, so closing cannot keep 2125 and goes back to 2110, both in the
    // settings and on the buttons.
    SendMessageA(FillPanelWindow, WM_COMMAND, FILL_PANEL_CLOSE, 0);
    EXPECT_FALSE(IsWindowVisible(FillPanelWindow));
    EXPECT_EQ(2110u, own->sb_applyMode);
    EXPECT_TRUE(Checked(2110));
    EXPECT_FALSE(Checked(2125));
    EXPECT_TRUE(IsWindowEnabled(frame)) << "hiding gives the frame back";

    // With a bitmap chosen the choice stays and becomes the fill of new
    // objects.
    Show();
    // An index of 0 or more counts as a chosen bitmap, so this time the button stays when the
    // panel closes.
    BitmapFillCurrent.bf_index = 0;
    Press(2125);
    SendMessageA(FillPanelWindow, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(2125u, own->sb_applyMode);
    EXPECT_EQ(OBJ_FILL_BITMAP, ObjFillKind);
    Show();
    Press(2126);
    // IDCANCEL only closes the panel: the None choice is kept and becomes the fill of new objects.
    SendMessageA(FillPanelWindow, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(OBJ_FILL_NONE, ObjFillKind);
}

TEST_F(FillPanel, OpensBesideTheToolboxAndLeftOfItAtTheScreenEdge)
{
    Show();
    RECT o, p;
    GetWindowRect(owner, &o);
    GetWindowRect(FillPanelWindow, &p);
    // The panel's left edge touches the owner's right edge and their tops are level.
    EXPECT_EQ(o.right, p.left);
    EXPECT_EQ(o.top, p.top);
    SendMessageA(FillPanelWindow, WM_COMMAND, IDCANCEL, 0);
    const int screen = GetSystemMetrics(SM_CXSCREEN);
    // The owner is 60 pixels wide, so at 70 from the right edge only 10 pixels remain beside it
    // and the panel has to open on its left.
    SetWindowPos(owner, nullptr, screen - 70, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Show();
    GetWindowRect(owner, &o);
    GetWindowRect(FillPanelWindow, &p);
    EXPECT_EQ(o.left, p.right);
}

TEST_F(FillPanel, AClickOutsideClosesIt)
{
    Show();
    // A click on the panel itself keeps it.
    SendMessageA(FillPanelWindow, WM_LBUTTONDOWN, 0, 0);
    EXPECT_TRUE(IsWindowVisible(FillPanelWindow));
    // A visible window lower on the screen, which gives the click a target outside the panel.
    HWND other = CreateWindowA("FILLPANELTESTFRAME", "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 300, 200, 150,
                               nullptr, nullptr, AppInstance, nullptr);
    SetForegroundWindow(other);
    SetActiveWindow(other);
    Pump();
    RECT r;
    GetWindowRect(other, &r);
    // The injected events carry no position of their own and act where the cursor is, so the
    // cursor has to move first.
    SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    INPUT click[2] = {};
    click[0].type = click[1].type = INPUT_MOUSE;
    click[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    click[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, click, sizeof(INPUT));
    // The click arrives through the system and not through a direct call, so the loop handles
    // messages for up to 50 rounds of 10 ms and ends as soon as the panel is hidden.
    for (int i = 0; i < 50 && IsWindowVisible(FillPanelWindow); i++) {
        Pump();
        Sleep(10);
    }
    EXPECT_FALSE(IsWindowVisible(FillPanelWindow));
    EXPECT_EQ(0, FillPanelDropOpen);
    DestroyWindow(other);
}

// }====

// {==== the commands in a Draw window ============================================================

class StyleCommands : public ImageViewTest {
protected:
    ObjRecord *object = nullptr;
    SettingsBlock *s = nullptr;
    ModalDialogSeamFn savedSeam = nullptr;
    RampDescriptor savedRamp = {};
    ColorRec savedStrip[RAMP_TABLE_SIZE] = {};
    void SetUp() override {
        // Saved before anything else, so TearDown has the right function to put back even if SetUp
        // stops early.
        savedSeam = ModalDialogSeam;
        ObjStartup();
        Open(200, 150);
        vi->vi_windowFlags |= VIWIN_ACTIVE;
        ASSERT_EQ(1, MakeDrawWindow(vi, 1));
        object = ObjNew();
        object->or_kind = OBJ_RECT;
        // These are object units already, so no conversion from image pixels takes place.
        const ObjRect box = { 1000, 1000, 8000, 6000 };
        ObjSetBoxGeometry(object, &box);
        ObjComputeBounds(object, object->or_transform, vi);
        ObjListAppend(&vi->vi_objWorld->ow_active.os_objects, object);
        // The flag, the count and the current object describe one selection and are set together,
        // before the frame is updated from them.
        object->or_selected = 1;
        ObjSelectedCount = 1;
        ObjCurrent = object;
        SelectionFrameUpdate(0, vi);
        // The thread's own settings come first and the master settings serve when it has none.
        s = ThreadSettings() ? ThreadSettings() : MasterSettings;
        ASSERT_NE(nullptr, s);
        // Copying the descriptor copies only the pointer to its strip, so the colours are saved
        // separately.
        savedRamp = s->sb_ramp;
        if (s->sb_ramp.rd_strip)
            memcpy(savedStrip, s->sb_ramp.rd_strip, sizeof savedStrip);
        // No dialog appears; each one is answered with OK and its record left unchanged, until a
        // test installs another answer.
        ModalDialogSeam = [](HINSTANCE, int, HWND, DLGPROC, LPARAM) -> INT_PTR { return IDOK; };
    }
    void TearDown() override {
        ModalDialogSeam = savedSeam;
        if (s) {
            // The colours go back through the saved pointer, into the strip the settings used
            // before the test, and then the descriptor itself is restored.
            if (savedRamp.rd_strip)
                memcpy(savedRamp.rd_strip, savedStrip, sizeof savedStrip);
            s->sb_ramp = savedRamp;
        }
        ObjDeselectAll(vi);
        ImageViewTest::TearDown();
    }
    // Calls the frame's command handler directly, so the effect is there on return and no messages
    // need pumping.
    void Command(int id) { FrameCommand(view, WM_COMMAND, (WPARAM)id, 0); }
};

TEST_F(StyleCommands, EdgeAndShadowDialogsPickUpThenApply)
{
    // The dialog starts from the object's edge: a dialog answering OK
    // without a change leaves it as it was.
    object->or_attr->oa_nibShape = OBJ_NIB_RECT;
    EdgeStyle before = {};
    ObjGetEdgeStyle(object, &before, vi);
    // Differs from the object on purpose. If the command did not first pick up the object's edge,
    // this oval would be applied to it by the OK.
    s->sb_edgeStyle = { EDGE_SHAPE_OVAL, 10, 40, 40, EDGE_PLACE_OVER, 5, 5, {} };
    Command(2123);
    EXPECT_EQ(OBJ_NIB_RECT, object->or_attr->oa_nibShape);
    EXPECT_EQ((u32)EDGE_SHAPE_RECT, s->sb_edgeShape);
    EXPECT_EQ(before.es_width, s->sb_edgeStyle.es_width);

    // A changed record reaches the object.
    ModalDialogSeam = [](HINSTANCE, int, HWND, DLGPROC, LPARAM) -> INT_PTR {
        // One answer serves both commands: the checks after 2123 look at the edge record's values
        // and those after 2533 at the shadow's.
        EdgeDialogStyle.es_shape = EDGE_SHAPE_OVAL;
        EdgeDialogStyle.es_width = EdgeDialogStyle.es_height = 9;
        ShadowDialogStyle.ss_mode = SHADOW_OBJECTS;
        ShadowDialogStyle.ss_angle = 135;
        return IDOK;
    };
    Command(2123);
    EXPECT_EQ(OBJ_NIB_OVAL, object->or_attr->oa_nibShape);
    EdgeStyle now = {};
    ObjGetEdgeStyle(object, &now, vi);
    EXPECT_EQ(9, now.es_width);
    Command(2533);
    EXPECT_EQ(1, object->or_attr->oa_shadowOn);
    // SHADOW_OBJECTS turns the shadow on without the background flag; 135 degrees is stored as
    // 1350.
    EXPECT_EQ(0, object->or_attr->oa_shadowOnBackground);
    EXPECT_EQ(1350, object->or_attr->oa_shadowAngle);
    EXPECT_TRUE(vi->vi_objWorld->ow_active.os_undoPresent);

    // Cancel changes nothing.
    ModalDialogSeam = [](HINSTANCE, int, HWND, DLGPROC, LPARAM) -> INT_PTR {
        ShadowDialogStyle.ss_angle = 10;
        return IDCANCEL;
    };
    Command(2533);
    EXPECT_EQ(1350, object->or_attr->oa_shadowAngle);
}

TEST_F(StyleCommands, TheBitmapFillQueryTakesNoRecordFromAMessage)
{
    // A bitmap-filled object is current: the query would copy its fill
    // into whatever record it was given.
    static bool drivers = (ImageFormatsInit(), true);
    (void)drivers;
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    const std::string path = std::string(dir) + "pvquery.tga";
    // A small TGA file: an 18-byte header with type 2 for uncompressed true colour, a size of 2 x
    // 2, and 32 bits per pixel of which 8 are alpha. Four pixels of four bytes follow, 34 bytes in
    // total.
    std::string tga(18, '\0');
    tga[2] = 2;
    tga[12] = tga[14] = 2;
    tga[16] = 32;
    tga[17] = 8;
    for (int i = 0; i < 4; i++)
        tga += std::string("\x20\x40\x60\xFF", 4);
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, f);
    DWORD wrote = 0;
    WriteFile(f, tga.data(), (DWORD)tga.size(), &wrote, nullptr);
    CloseHandle(f);
    // Remembers whether the table held other bitmaps, so that the cleanup frees it only if this
    // test was the one to fill it.
    const bool tableWasEmpty = BitmapFillCount() == 0;
    const i32 index = BitmapFillLoad(path.c_str(), vi, 0, 1, -1, 0, 0);
    ASSERT_GE(index, 0);
    ObjAttributes *a = object->or_attr;
    a->oa_fillKind = OBJ_FILL_BITMAP;
    a->oa_bitmapFill = index;
    a->oa_maskWord = 3;
    BitmapFillSelection *own = BitmapFillSelectionOf(s);
    const BitmapFillSelection saved = *own;
    // A path that differs from the loaded bitmap's, so a query that copies the object's fill into
    // the settings is noticed.
    std::strcpy(own->bs_path, "C:\\chosen.tga");
    const BitmapFillSelection ownBefore = *own;
    // Memory of this process at the address another process names.
    BitmapFillSelection decoy = {};
    // Filled with recognisable values, so that any write to it shows in the comparison.
    std::strcpy(decoy.bs_path, "C:\\decoy.tga");
    decoy.bs_maskControl = 1;
    const BitmapFillSelection decoyBefore = decoy;
    // The first value points to a real record, where a write would be seen. The other two are not
    // usable addresses, so following them would crash the test.
    for (LPARAM lp : { (LPARAM)&decoy, (LPARAM)0x10, (LPARAM)-1 }) {
        PostMessageA(frame, WM_COMMAND, 2146, lp);
        Pump();
    }
    EXPECT_EQ(0, std::memcmp(&decoy, &decoyBefore, sizeof decoy)) << "nothing written where lParam points";
    EXPECT_EQ(0, std::memcmp(own, &ownBefore, sizeof *own)) << "a posted query changes no choice";
    EXPECT_EQ(OBJ_FILL_BITMAP, a->oa_fillKind);
    EXPECT_EQ(index, a->oa_bitmapFill);
    EXPECT_EQ(3u, a->oa_maskWord);
    // The router answers the query on the settings' own choice, whatever
    // lParam holds.
    EXPECT_EQ(1, ObjChildProc(view, WM_COMMAND, 2146, (LPARAM)&decoy));
    EXPECT_EQ(0, std::memcmp(&decoy, &decoyBefore, sizeof decoy));
    BitmapFillEntry e = {};
    ASSERT_EQ(1, BitmapFillEntryCopy(index, &e));
    // The direct call does fill the settings' choice: the path set above has been replaced by that
    // of the loaded file.
    EXPECT_STREQ(e.bf_path, own->bs_path);
    *own = saved;
    // The object lets go of the bitmap before the table may be freed, so it does not refer to an
    // entry that is gone.
    a->oa_fillKind = OBJ_FILL_SOLID;
    a->oa_bitmapFill = -1;
    if (tableWasEmpty)
        BitmapFillTableFree();
    DeleteFileA(path.c_str());
}

TEST_F(StyleCommands, RampPickUpAndFillButtons)
{
    // Command 2111 applies the ramp in the settings, so its type and range have to be set before
    // the button is sent.
    s->sb_ramp.rd_type = RAMP_LINE;
    s->sb_ramp.rd_first = 0;
    s->sb_ramp.rd_last = 19;
    ObjFillKind = OBJ_FILL_SOLID;
    ObjChildProc(view, WM_COMMAND, 2111, 0);
    EXPECT_EQ(OBJ_FILL_LINEAR, object->or_attr->oa_fillKind);
    ASSERT_NE(nullptr, object->or_attr->oa_rampTable);
    // Now the object's table differs from the settings' strip, and the red of 4 read further down
    // can only come from the pick-up.
    object->or_attr->oa_rampTable[3] = Rgb(4, 5, 6);
    ObjChildProc(view, WM_COMMAND, 2145, (LPARAM)&s->sb_ramp);
    EXPECT_NE(object->or_attr->oa_rampTable, s->sb_ramp.rd_strip) << "the settings keep their own strip";
    EXPECT_EQ(4, s->sb_ramp.rd_strip[3].cr_red);
    ObjChildProc(view, WM_COMMAND, 2126, 0);
    EXPECT_EQ(OBJ_FILL_NONE, object->or_attr->oa_fillKind);
    s->sb_drawTransparency = 55;
    ObjChildProc(view, WM_COMMAND, 2521, 0);
    // The settings hold transparency and the object opacity: 255 - 55 = 200.
    EXPECT_EQ(200, object->or_attr->oa_fillOpacity);
    ObjFillKind = OBJ_FILL_SOLID;
}

TEST_F(StyleCommands, QueueLinesStartFromTheCurrentObject)
{
    ShadowStyle shadow = { SHADOW_BACK, 0, 250.0, 0, 77, Rgb(1, 2, 3), 0, 0 };
    ObjSetShadowStyle(object, &shadow, vi);
    object->or_attr->oa_nibShape = OBJ_NIB_OVAL;
    // Unlike the shadow angle, the nib angle is kept in whole degrees and reads back as 33.
    object->or_attr->oa_nibAngle = 33;
    // Both records are emptied, so any value found in them later was picked up from the object.
    s->sb_shadowStyle = {};
    s->sb_edgeStyle = {};
    // The last argument is the stage of the call. Stage 1 must leave the settings alone, and stage
    // 2 copies the current object's styles into them.
    EXPECT_EQ(0, QueueApplyShadow((PvHandle)view, nullptr, 1));
    EXPECT_EQ(0, EdgeStyleQueueHook((PvHandle)view, nullptr, 1));
    EXPECT_EQ(0, s->sb_shadowStyle.ss_mode) << "only before the parameters are read";
    EXPECT_EQ(0, QueueApplyShadow((PvHandle)view, nullptr, 2));
    EXPECT_EQ(0, EdgeStyleQueueHook((PvHandle)view, nullptr, 2));
    EXPECT_EQ(SHADOW_BACK, s->sb_shadowStyle.ss_mode);
    EXPECT_DOUBLE_EQ(250.0, s->sb_shadowStyle.ss_angle);
    EXPECT_EQ(77, s->sb_shadowStyle.ss_opacity);
    EXPECT_EQ(EDGE_SHAPE_OVAL, s->sb_edgeStyle.es_shape);
    EXPECT_EQ(33, s->sb_edgeStyle.es_angle);
}

TEST_F(StyleCommands, ToolboxFollowsTheCurrentObjectWithoutWritingBack)
{
    // The test overwrites the toolbox values in the settings, so they are kept here and put back
    // at the end.
    const u32 mode = s->sb_applyMode, trans = s->sb_transparency, drawTrans = s->sb_drawTransparency;
    struct Case { i32 kind; u32 button; } cases[] = {
        { OBJ_FILL_SOLID, 2110 }, { OBJ_FILL_NONE, 2126 }, { OBJ_FILL_BITMAP, 2125 }, { OBJ_FILL_4PT, 2111 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        object->or_attr->oa_fillKind = c.kind;
        object->or_attr->oa_fillOpacity = 100;
        SyncToolboxToObject(vi);
        EXPECT_EQ(c.button, s->sb_applyMode);
        // The object's opacity of 100 shows as a transparency of 255 - 100 = 155, in both
        // settings.
        EXPECT_EQ(155u, s->sb_transparency);
        EXPECT_EQ(155u, s->sb_drawTransparency);
        // Changing the toolbox must not come back as a command on the selection, so the object
        // keeps its opacity and no undo state appears.
        EXPECT_EQ(100, object->or_attr->oa_fillOpacity);
        EXPECT_FALSE(vi->vi_objWorld->ow_active.os_undoPresent) << "nothing applied to the selection";
    }
    s->sb_applyMode = mode;
    s->sb_transparency = trans;
    s->sb_drawTransparency = drawTrans;
}

// }====

} // namespace
