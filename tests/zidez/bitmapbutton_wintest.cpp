// Bitmap buttons: picture from the creating module, text fallback,
// latching, greying and the notifications of a press.
#include "zidez_testutil.h"

// Drives bitmap buttons by messages and mouse events, then checks the pixels they draw and the
// notices their parent gets. Button creates the control, Render returns its picture for reading
// pixels, and log gathers the notices, which Codes reduces to their codes for comparison. The log
// keeps growing within a test, so it is cleared before a new sequence is compared.
static const COLORREF Red = RGB(255, 0, 0), Blue = RGB(0, 0, 255);

class BitmapButtonTest : public ZidezTest {
protected:
    // The module becomes the control's instance, which decides where its bitmap is looked up.
    // Without one, zl_res is used, where the test bitmap is found.
    HWND Button(const char *text, DWORD style = 0, HINSTANCE module = nullptr)
    {
        return CreateControl(ZCLASS_BITMAPBUTTON, text, parent, 2101, 5, 5, 24, 24, style,
                             module ? module : Zidez().zl_res);
    }
};

TEST_F(BitmapButtonTest, ShowsTheBitmapOfTheCreatingModuleCentred)
{
    HWND b = Button("BMP_ZTEST_REDBLUE");
    ASSERT_NE(b, nullptr);
    // Centring gives a left edge of (24 - 12) / 2 = 6 and a top of (24 - 10) / 2 = 7. Red
    // therefore covers x 6 to 11 and blue x 12 to 17, on rows 7 to 16.
    Rendering r = Render(b);
    // 12 x 10 picture centred in 24 x 24: left half red, right half blue.
    EXPECT_EQ(r.At(8, 12), Red);
    EXPECT_EQ(r.At(15, 12), Blue);
    EXPECT_EQ(r.At(3, 3), GetSysColor(COLOR_BTNFACE));

    // Pressed: the picture moves down and right by one pixel.
    SendMessageA(b, ZBM_LATCH, 0, 0);
    r = Render(b);
    EXPECT_EQ(r.At(7, 8), RGB(255, 0, 0)) << "left column of the picture moved from x 6 to 7";
    EXPECT_NE(r.At(6, 12), Red);
    // The last blue column has moved from x 17 to 18, so this point was button face before the
    // latch.
    EXPECT_EQ(r.At(18, 16), Blue);

    // Greyed: the picture is no longer drawn in its colours.
    SendMessageA(b, ZBM_RELEASE, 0, 0);
    SendMessageA(b, ZBM_GREY, 0, 0);
    EXPECT_FALSE(IsWindowEnabled(b));
    r = Render(b);
    RECT all = { 0, 0, 24, 24 };
    EXPECT_EQ(r.CountColor(Red, all), 0);
    SendMessageA(b, ZBM_ENABLE, 0, 0);
    EXPECT_TRUE(IsWindowEnabled(b));
    EXPECT_EQ(Render(b).At(8, 12), Red);
}

TEST_F(BitmapButtonTest, BitmapIsLookedUpInTheCreatingModule)
{
    // Created by the test program, which has no such bitmap: no picture,
    // although another loaded module holds one of that name.
    HWND b = Button("BMP_ZTEST_REDBLUE", 0, GetModuleHandleA(nullptr));
    Rendering withText = Render(b);
    RECT all = { 0, 0, 24, 24 };
    EXPECT_EQ(withText.CountColor(Red, all), 0);
}

TEST_F(BitmapButtonTest, FallsBackToDrawingItsText)
{
    HWND b = CreateControl(ZCLASS_BITMAPBUTTON, "Cancel", parent, 2, 0, 0, 60, 20, 0,
                           Zidez().zl_res);
    Rendering r = Render(b);
    // The margin of four pixels keeps the button's outline out of the count.
    RECT middle = { 4, 4, 56, 16 };
    EXPECT_GT(r.CountColor(GetSysColor(COLOR_BTNTEXT), middle), 10);
    // The fallback follows the window's current text, so clearing it leaves nothing to draw.
    SetWindowTextA(b, "");
    EXPECT_EQ(Render(b).CountColor(GetSysColor(COLOR_BTNTEXT), middle), 0);
}

TEST_F(BitmapButtonTest, SetPictureShowsTheCallersBitmapUntilCleared)
{
    HWND b = Button("BMP_ZTEST_REDBLUE");
    HDC screen = GetDC(nullptr);
    HBITMAP green = CreateCompatibleBitmap(screen, 8, 8);
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, green);
    HBRUSH brush = CreateSolidBrush(RGB(0, 255, 0));
    RECT r8 = { 0, 0, 8, 8 };
    FillRect(mem, &r8, brush);
    // A bitmap can be selected into only one device context at a time, so it has to leave this one
    // before the button can draw it.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(brush);
    ReleaseDC(nullptr, screen);

    SendMessageA(b, ZBM_SETPICTURE, (WPARAM)green, 0);
    EXPECT_EQ(Render(b).At(12, 12), RGB(0, 255, 0));
    // A null picture brings back the one named by the button's text.
    SendMessageA(b, ZBM_SETPICTURE, 0, 0);
    EXPECT_EQ(Render(b).At(8, 12), Red);
    // The button goes first, so that it no longer refers to the bitmap when that is deleted.
    DestroyWindow(b);
    DeleteObject(green);   // the button never owned it
}

TEST_F(BitmapButtonTest, LatchReleaseAndCheckState)
{
    HWND b = Button("BMP_ZTEST_REDBLUE");
    EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    SendMessageA(b, ZBM_LATCH, 0, 0);
    EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), BST_CHECKED);
    // Latching sets the state and does not flip it, so a second latch changes nothing.
    SendMessageA(b, ZBM_LATCH, 0, 0);
    EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), BST_CHECKED);
    SendMessageA(b, ZBM_RELEASE, 0, 0);
    EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_TRUE(log.pl_notes.empty()) << "messages from the program notify nothing";
}

TEST_F(BitmapButtonTest, ClickNotifiesPressThenGroupStateThenClicked)
{
    // A click leaves a plain button's latch as it was, flips a toggle, and leaves a radio button
    // latched whatever its state before.
    struct Case {
        const char *name;
        DWORD style;
        bool latchedBefore;
        bool latchedAfter;
    } cases[] = {
        { "plain", 0, false, false },
        { "plain keeps a latch", 0, true, true },
        { "toggle on", ZBS_TOGGLE, false, true },
        { "toggle off", ZBS_TOGGLE, true, false },
        { "radio", ZBS_RADIO, false, true },
        { "radio stays", ZBS_RADIO, true, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HWND b = Button("BMP_ZTEST_REDBLUE", c.style);
        if (c.latchedBefore)
            SendMessageA(b, ZBM_LATCH, 0, 0);
        log.Clear();
        Mouse(b, WM_LBUTTONDOWN, 10, 10);
        EXPECT_EQ(GetCapture(), b);
        // Only the press is notified on the way down; the other two notices wait for the release.
        // The test stops here if that fails.
        ASSERT_EQ(Codes(log), std::vector<int>({ ZN_PRESSED }));
        Mouse(b, WM_LBUTTONUP, 10, 10);
        EXPECT_NE(GetCapture(), b);
        EXPECT_EQ(Codes(log), std::vector<int>({ ZN_PRESSED, ZN_GROUPSTATE, ZN_CLICKED }));
        for (const Note &n : log.pl_notes) {
            EXPECT_EQ(n.n_id, 2101);
            EXPECT_EQ((HWND)n.n_lParam, b);
        }
        EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0) == BST_CHECKED, c.latchedAfter);
        DestroyWindow(b);
    }
}

TEST_F(BitmapButtonTest, ClickByProgramNotifiesAsTheMouseDoes)
{
    HWND b = Button("BMP_ZTEST_REDBLUE", ZBS_RADIO);
    SendMessageA(b, BM_CLICK, 0, 0);
    EXPECT_EQ(Codes(log), std::vector<int>({ ZN_PRESSED, ZN_GROUPSTATE, ZN_CLICKED }));
    EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), BST_CHECKED);
    log.Clear();
    SendMessageA(b, ZBM_GREY, 0, 0);
    SendMessageA(b, BM_CLICK, 0, 0);
    EXPECT_TRUE(log.pl_notes.empty()) << "a greyed button does not click";
}

TEST_F(BitmapButtonTest, ReleaseOutsideIsNoClickAndDoubleClickNotifies)
{
    HWND b = Button("BMP_ZTEST_REDBLUE", ZBS_TOGGLE);
    Mouse(b, WM_LBUTTONDOWN, 10, 10);
    // The button is 24 wide, so x 40 is outside it, but the capture still brings it the mouse.
    Mouse(b, WM_MOUSEMOVE, 40, 10);
    // This is the picture's top left corner when drawn up. Drawn pressed, the picture would start
    // at (7, 8) and leave this point in the face colour.
    EXPECT_EQ(Render(b).At(6, 7), Red) << "drawn up again while the pointer is outside";
    Mouse(b, WM_LBUTTONUP, 40, 10);
    EXPECT_EQ(Codes(log), std::vector<int>({ ZN_PRESSED }));
    EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), BST_UNCHECKED);

    log.Clear();
    Mouse(b, WM_LBUTTONDOWN, 10, 10);
    Mouse(b, WM_LBUTTONUP, 10, 10);
    Mouse(b, WM_LBUTTONDBLCLK, 10, 10);
    Mouse(b, WM_LBUTTONUP, 10, 10);
    // The second press arrives as a double click and sends ZN_DBLCLK in place of ZN_PRESSED, but
    // its release still completes a click.
    EXPECT_EQ(Codes(log), std::vector<int>({ ZN_PRESSED, ZN_GROUPSTATE, ZN_CLICKED, ZN_DBLCLK,
                                              ZN_GROUPSTATE, ZN_CLICKED }));
}

TEST_F(BitmapButtonTest, ParentMayDestroyTheButtonWhileItNotifies)
{
    HWND b = Button("BMP_ZTEST_REDBLUE");
    // The window is destroyed while the button is still handling the mouse message, so after the
    // notice returns the button must not rely on its window or send anything more.
    log.pl_onNote = [&](HWND, const Note &n) {
        if (n.n_code == ZN_PRESSED)
            DestroyWindow((HWND)n.n_lParam);
    };
    Mouse(b, WM_LBUTTONDOWN, 10, 10);
    EXPECT_FALSE(IsWindow(b));
    EXPECT_EQ(Codes(log), std::vector<int>({ ZN_PRESSED }));

    // Destroyed during the click end: the clicked notice is not sent.
    b = Button("BMP_ZTEST_REDBLUE");
    log.Clear();
    log.pl_onNote = [&](HWND, const Note &n) {
        if (n.n_code == ZN_GROUPSTATE)
            DestroyWindow((HWND)n.n_lParam);
    };
    Click(b, 10, 10);
    EXPECT_FALSE(IsWindow(b));
    EXPECT_EQ(Codes(log), std::vector<int>({ ZN_PRESSED, ZN_GROUPSTATE }));
}

TEST_F(BitmapButtonTest, ValueTextIsDrawnOverThePicture)
{
    HWND b = CreateControl(ZCLASS_BITMAPBUTTON, "BMP_ZTEST_REDBLUE", parent, 2113, 0, 0, 40, 40,
                           0, Zidez().zl_res);
    // The 12 x 10 picture covers rows 15 to 24 of this 40 x 40 button, so the corner starts below
    // it. The count taken before allows for outline pixels in the text colour.
    RECT corner = { 20, 26, 38, 38 };
    int before = Render(b).CountColor(GetSysColor(COLOR_BTNTEXT), corner);
    SendMessageA(b, ZCM_SETVALUETEXT, 0, (LPARAM)"88");
    EXPECT_GT(Render(b).CountColor(GetSysColor(COLOR_BTNTEXT), corner), before + 5);
}

TEST_F(BitmapButtonTest, SystemColourChangeRepaintsEveryControlAndKeepsThePicture)
{
    // A hidden window collects no update region, so the parent has to be shown for the checks
    // below to mean anything.
    ShowWindow(parent, SW_SHOWNOACTIVATE);
    HWND b = Button("BMP_ZTEST_REDBLUE");
    HWND box = CreateControl(ZCLASS_PICTUREBOX, "", parent, 7, 40, 0, 10, 10);
    HWND plain = CreateControl("STATIC", "", parent, 8, 60, 0, 10, 10);
    UpdateWindow(parent);
    RECT r;
    // Nothing may be waiting to be painted yet, or the checks after the colour change would pass
    // without it.
    ASSERT_FALSE(GetUpdateRect(b, &r, FALSE));
    // No window is passed, so the call has to find the controls itself.
    Zidez().zl_colors();
    EXPECT_TRUE(GetUpdateRect(b, &r, FALSE));
    EXPECT_TRUE(GetUpdateRect(box, &r, FALSE));
    EXPECT_FALSE(GetUpdateRect(plain, &r, FALSE)) << "other windows are left alone";
    EXPECT_EQ(Render(b).At(8, 12), Red);
}
