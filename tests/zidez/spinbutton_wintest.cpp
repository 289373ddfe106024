// Spin buttons: range text, own edit and buddy, integer and decimal modes,
// arrows clamping at the range ends, typing, notifications.
#include "zidez_testutil.h"

#include <string>

// Exercises spin buttons in integer and decimal mode, with an edit of their own or a buddy edit
// elsewhere in the parent. Each test creates its control from a range text, changes the value by
// message, arrow click, key or typed text, then checks the value, the edit's text and the parent's
// log. The mode decides what the value pointers point to, so a test has to use the helper for
// int32_t or for double that matches the mode the control is in at that moment.
class SpinTest : public ZidezTest {
protected:
    HWND Spin(const char *text, int id = 28102)
    {
        return CreateControl(ZCLASS_SPINBUTTON, text, parent, id, 10, 10, 80, 20);
    }
    // The own edit is the first child window; the result is null when a buddy is used.
    static HWND Edit(HWND spin) { return GetWindow(spin, GW_CHILD); }
    static std::string Text(HWND w)
    {
        char t[64];
        GetWindowTextA(w, t, sizeof t);
        return t;
    }
    // Must be called only in integer mode: in decimal mode the same message answers with a pointer
    // to a double.
    static int IntValue(HWND s) { return *(const int32_t *)SendMessageA(s, ZSM_GETVALUE, 0, 0); }
    static double DoubleValue(HWND s) { return *(const double *)SendMessageA(s, ZSM_GETVALUE, 0, 0); }
    // The address of the parameter is enough, because SendMessageA returns only after the control
    // has handled it.
    static void SetInt(HWND s, UINT msg, int32_t v, WPARAM wp = 0) { SendMessageA(s, msg, wp, (LPARAM)&v); }
    static void SetDouble(HWND s, UINT msg, double v, WPARAM wp = 0) { SendMessageA(s, msg, wp, (LPARAM)&v); }
    // A press and release on the upper (direction 1) or lower arrow.
    static void Arrow(HWND s, int direction)
    {
        RECT rc;
        GetClientRect(s, &rc);
        // In an 80 by 20 box the click lands at (78, 2) or (78, 18), just inside the corner of the
        // arrow meant.
        int y = direction > 0 ? 2 : rc.bottom - 2;
        Mouse(s, WM_LBUTTONDOWN, rc.right - 2, y);
        Mouse(s, WM_LBUTTONUP, rc.right - 2, y);
    }
};

TEST_F(SpinTest, IntegerModeClampsAtTheRangeEnds)
{
    HWND s = Spin("1 999 1");
    ASSERT_NE(Edit(s), nullptr) << "no buddy: an edit of its own";
    EXPECT_EQ(IntValue(s), 1);
    EXPECT_EQ(Text(Edit(s)), "1");
    log.Clear();

    struct Case {
        int32_t set;
        int32_t expect;
        int notes;
    } cases[] = { { 5, 5, 1 }, { 2000, 999, 1 }, { 999, 999, 0 }, { -3, 1, 1 } };
    // Order matters: 2000 is cut to 999, so setting 999 next is no change and gives no note.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.set);
        log.Clear();
        SetInt(s, ZSM_SETVALUE, c.set);
        EXPECT_EQ(IntValue(s), c.expect);
        EXPECT_EQ(Text(Edit(s)), std::to_string(c.expect));
        EXPECT_EQ(log.Count(ZN_VALUECHANGED), c.notes);
    }
    // The control's own text reads as its value.
    EXPECT_EQ(GetDlgItemInt(parent, 28102, nullptr, TRUE), 1u);

    // Arrows: at the minimum the down arrow changes nothing and says nothing.
    log.Clear();
    Arrow(s, -1);
    EXPECT_TRUE(log.pl_notes.empty());
    Arrow(s, 1);
    EXPECT_EQ(IntValue(s), 2);
    // A click that moves the value gives two notes in this order; one stopped at an end of the
    // range gives neither.
    EXPECT_EQ(Codes(log), std::vector<int>({ ZN_VALUECHANGED, ZN_GROUPSTATE }));
    SetInt(s, ZSM_SETVALUE, 999, ZSV_SILENT);
    log.Clear();
    Arrow(s, 1);
    EXPECT_EQ(IntValue(s), 999);
    EXPECT_TRUE(log.pl_notes.empty());
    EXPECT_EQ(Text(Edit(s)), "999");
}

TEST_F(SpinTest, RangeMessagesTakeIntegersAndKeepTheValueInside)
{
    HWND s = Spin("0 100 1");
    SetInt(s, ZSM_SETVALUE, 80);
    log.Clear();
    SetInt(s, ZSM_SETMAX, 20);
    EXPECT_EQ(IntValue(s), 20);
    EXPECT_EQ(log.Count(ZN_VALUECHANGED), 1);
    SetInt(s, ZSM_SETMIN, -9999);
    SetInt(s, ZSM_SETVALUE, -9999);
    EXPECT_EQ(Text(Edit(s)), "-9999");
    int32_t step = 5;
    SendMessageA(s, ZSM_SETSTEP, 1, (LPARAM)&step);
    Arrow(s, 1);
    // One step of 5 up from the new minimum, -9999 + 5.
    EXPECT_EQ(IntValue(s), -9994);
    EXPECT_EQ(SendMessageA(s, ZSM_SETVALUE, 0, 0), 0) << "no pointer: refused";
}

TEST_F(SpinTest, DecimalModeUsesDoublesDecimalsAndStep)
{
    HWND s = Spin("0 10 1");
    // The mode is switched before any double is sent, because in integer mode the range messages
    // take int32_t.
    SendMessageA(s, ZSM_DECIMALMODE, 1, 0);
    SendMessageA(s, ZSM_SETDECIMALS, 1, 2);
    SetDouble(s, ZSM_SETSTEP, 0.25, 1);
    SetDouble(s, ZSM_SETMIN, -1.0);
    SetDouble(s, ZSM_SETMAX, 1.0);
    SetDouble(s, ZSM_SETVALUE, 0.9);
    EXPECT_DOUBLE_EQ(DoubleValue(s), 0.9);
    EXPECT_EQ(Text(Edit(s)), "0.90");

    log.Clear();
    Arrow(s, 1);    // 1.15 is beyond the maximum
    EXPECT_DOUBLE_EQ(DoubleValue(s), 1.0);
    EXPECT_EQ(Text(Edit(s)), "1.00");
    EXPECT_EQ(log.Count(ZN_VALUECHANGED), 1);
    log.Clear();
    Arrow(s, 1);
    EXPECT_TRUE(log.pl_notes.empty());

    // Eight steps of 0.25 lead from 1.0 to -1.0; the other four presses must leave it at the
    // minimum.
    for (int i = 0; i < 12; ++i)
        Arrow(s, -1);
    EXPECT_DOUBLE_EQ(DoubleValue(s), -1.0);

    // A hundredths step lands on exact hundredths.
    SetDouble(s, ZSM_SETSTEP, 0.01, 1);
    SetDouble(s, ZSM_SETVALUE, 0.0);
    // 0.01 has no exact binary form, and rounding errors must not build up over the presses.
    for (int i = 0; i < 7; ++i)
        Arrow(s, 1);
    EXPECT_DOUBLE_EQ(DoubleValue(s), 0.07);

    // Back to integers: the value is rounded.
    SetDouble(s, ZSM_SETVALUE, 0.6);
    SendMessageA(s, ZSM_INTMODE, 1, 0);
    // 0.6 has to round to 1; cutting off the fraction would give 0.
    EXPECT_EQ(IntValue(s), 1);
    EXPECT_EQ(Text(Edit(s)), "1");
}

TEST_F(SpinTest, DecimalPointInTheTextStartsDecimalMode)
{
    HWND s = Spin("0.5 2.5 0.25");
    EXPECT_DOUBLE_EQ(DoubleValue(s), 0.5);
    // Two decimals are shown although the minimum is written with one, as the step of 0.25 needs
    // them.
    EXPECT_EQ(Text(Edit(s)), "0.50");
    Arrow(s, 1);
    EXPECT_DOUBLE_EQ(DoubleValue(s), 0.75);
}

TEST_F(SpinTest, TypingSetsTheValueAndLeavingTheEditClampsIt)
{
    HWND s = Spin("1 999 1");
    log.Clear();
    // Setting the text of a single-line edit sends EN_CHANGE to its parent, here the spin button,
    // just as typing does.
    SetWindowTextA(Edit(s), "42");
    EXPECT_EQ(IntValue(s), 42);
    EXPECT_EQ(log.Count(ZN_VALUECHANGED), 1);

    log.Clear();
    SetWindowTextA(Edit(s), "0");      // below the range: may still grow into it, waits
    EXPECT_EQ(IntValue(s), 42);
    EXPECT_TRUE(log.pl_notes.empty());
    SetWindowTextA(Edit(s), "5000");   // above it: the top at once, the text kept
    EXPECT_EQ(IntValue(s), 999);
    EXPECT_EQ(log.Count(ZN_VALUECHANGED), 1);
    EXPECT_EQ(Text(Edit(s)), "5000");
    // The notice for losing the focus is sent by hand, so the test needs no real focus change.
    // Only at this point is the typed text replaced by the clamped value.
    SendMessageA(s, WM_COMMAND, MAKEWPARAM(1, EN_KILLFOCUS), (LPARAM)Edit(s));
    EXPECT_EQ(IntValue(s), 999);
    EXPECT_EQ(Text(Edit(s)), "999");

    SetWindowTextA(Edit(s), "abc");
    SendMessageA(s, WM_COMMAND, MAKEWPARAM(1, EN_KILLFOCUS), (LPARAM)Edit(s));
    EXPECT_EQ(IntValue(s), 999);
    EXPECT_EQ(Text(Edit(s)), "999") << "unreadable text is replaced by the value";

    // The key goes to the edit, not the spin button, and still has to step the value.
    SendMessageA(Edit(s), WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(IntValue(s), 998);
}

TEST_F(SpinTest, BuddyEditShowsTheValue)
{
    HWND buddy = CreateControl("EDIT", "", parent, 7001, 10, 40, 50, 20);
    HWND s = Spin("0 10 2 7001");
    EXPECT_EQ(Edit(s), nullptr) << "the buddy replaces the own edit";
    // 3 is no multiple of the step of 2 and is kept as set; the arrow then adds to it, giving 5.
    SetInt(s, ZSM_SETVALUE, 3);
    EXPECT_EQ(Text(buddy), "3");
    Arrow(s, 1);
    EXPECT_EQ(Text(buddy), "5");
}

TEST_F(SpinTest, GreyAndEnable)
{
    HWND s = Spin("1 9 1");
    SendMessageA(s, ZSM_DISABLE, 0, 0);
    EXPECT_FALSE(IsWindowEnabled(s));
    EXPECT_FALSE(IsWindowEnabled(Edit(s)));
    // The button message for enabling also undoes ZSM_DISABLE, for the box and its edit alike.
    SendMessageA(s, ZBM_ENABLE, 0, 0);
    EXPECT_TRUE(IsWindowEnabled(s));
    EXPECT_TRUE(IsWindowEnabled(Edit(s)));
}

TEST_F(SpinTest, DialogTabKeyMovesThroughTheOwnEdit)
{
    HWND before = CreateControl("EDIT", "", parent, 7010, 10, 40, 50, 20, WS_TABSTOP);
    HWND s = CreateControl(ZCLASS_SPINBUTTON, "1 9 1", parent, 7011, 10, 70, 80, 20, WS_TABSTOP);
    HWND after = CreateControl("EDIT", "", parent, 7012, 10, 100, 50, 20, WS_TABSTOP);
    // GetNextDlgTabItem looks inside a child window only if that has WS_EX_CONTROLPARENT.
    // CreateControl passes no extended style, so the spin button must give itself one.
    EXPECT_EQ(GetNextDlgTabItem(parent, before, FALSE), Edit(s));
    EXPECT_EQ(GetNextDlgTabItem(parent, Edit(s), FALSE), after);
    SetFocus(s);
    EXPECT_EQ(GetFocus(), Edit(s)) << "focus given to the box goes to its edit";
}
