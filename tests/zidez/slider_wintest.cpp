// Sliders: range text, value clamping, buddy edit, notifications, mouse
// and keys, track colour.
#include "zidez_testutil.h"

#include <string>

// Exercises a slider that is paired with an edit control, both children of the logging parent.
// Values go in and out as pointers to 32-bit integers, and a test checks up to three results of a
// change: the value read back, the text in the edit and the number of ZN_VALUECHANGED notes. The
// edit's own notices land in the same log, which is why SetUp clears it last and why notes are
// filtered by code.
class SliderTest : public ZidezTest {
protected:
    void SetUp() override
    {
        ZidezTest::SetUp();
        // The edit is made first so that it exists when the slider, whose text ends in its id, is
        // created.
        buddy = CreateControl("EDIT", "", parent, 28108, 10, 40, 50, 20);
        slider = CreateControl(ZCLASS_SLIDERBAR, "-250 250 1 28108", parent, 28107, 10, 10, 120, 20);
        ASSERT_NE(slider, nullptr);
        log.Clear();   // the edit's own notices
    }
    // The control answers with a pointer to its value, which is copied at once.
    int Value() { return *(const int32_t *)SendMessageA(slider, ZSM_GETVALUE, 0, 0); }
    void Set(int32_t v, WPARAM flags = 0) { SendMessageA(slider, ZSM_SETVALUE, flags, (LPARAM)&v); }
    std::string BuddyText()
    {
        char t[32];
        GetWindowTextA(buddy, t, sizeof t);
        return t;
    }
    int ValueNotes() { return log.Count(ZN_VALUECHANGED); }
    HWND buddy = nullptr, slider = nullptr;
};

TEST_F(SliderTest, SetValueClampsWritesTheBuddyAndNotifiesChanges)
{
    struct Case {
        int32_t set;
        WPARAM flags;
        int32_t expect;
        int notes;
    } cases[] = {
        { 100, 0, 100, 1 },
        { 100, 0, 100, 0 },          // no change, no notice
        { 400, 0, 250, 1 },          // clamped at the top
        { -1000, 0, -250, 1 },       // and at the bottom
        { 7, ZSV_SILENT, 7, 0 },     // silent: shown, not notified
    };
    EXPECT_EQ(Value(), -250) << "starts at the minimum";
    // The cases share one slider and depend on their order: the second 100 is silent only because
    // the first has already set it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.set);
        log.Clear();
        Set(c.set, c.flags);
        EXPECT_EQ(Value(), c.expect);
        EXPECT_EQ(BuddyText(), std::to_string(c.expect));
        int n = 0;
        for (const Note &note : log.pl_notes)
            if (note.n_code == ZN_VALUECHANGED) {
                ++n;
                EXPECT_EQ(note.n_id, 28107);
            }
        EXPECT_EQ(n, c.notes);
    }
}

TEST_F(SliderTest, BuddyShowingTheValueAlreadyIsNotRewritten)
{
    // The user typed "-0" into the edit and the dialog sets the slider to
    // it: the echo must not replace what is being typed.
    Set(5);
    SetWindowTextA(buddy, "-0");
    // "-0" already reads as 0, so the comparison has to be by number; comparing strings would put
    // "0" over it.
    Set(0, ZSV_SILENT);
    EXPECT_EQ(BuddyText(), "-0");
    EXPECT_EQ(Value(), 0);
}

TEST_F(SliderTest, RangeMessagesClampTheValue)
{
    Set(200);
    log.Clear();
    int32_t max = 100;
    SendMessageA(slider, ZSM_SETMAX, 0, (LPARAM)&max);
    EXPECT_EQ(Value(), 100);
    EXPECT_EQ(ValueNotes(), 1);
    int32_t min = 150;   // above the maximum: the range becomes 150..150
    SendMessageA(slider, ZSM_SETMIN, 0, (LPARAM)&min);
    EXPECT_EQ(Value(), 150);
    // With both ends at 150 the range holds one value, and any other is pulled to it.
    Set(-5);
    EXPECT_EQ(Value(), 150);
}

TEST_F(SliderTest, MouseSetsTheValueAlongTheTrackWithCapture)
{
    Mouse(slider, WM_LBUTTONDOWN, 0, 10);
    EXPECT_EQ(GetCapture(), slider);
    EXPECT_EQ(Value(), -250);
    Mouse(slider, WM_MOUSEMOVE, 60, 10);
    // The range of 500 over 120 pixels is about 4.2 a pixel, so the tolerance of 6 allows the
    // thumb to be off by little more than one pixel.
    EXPECT_NEAR(Value(), 0, 6);
    Mouse(slider, WM_MOUSEMOVE, 500, 10);   // far outside: clamped
    EXPECT_EQ(Value(), 250);
    int notes = ValueNotes();
    Mouse(slider, WM_MOUSEMOVE, 600, 10);
    EXPECT_EQ(ValueNotes(), notes) << "no notice without a change";
    Mouse(slider, WM_LBUTTONUP, 600, 10);
    EXPECT_NE(GetCapture(), slider);
    EXPECT_EQ(BuddyText(), "250");
}

TEST_F(SliderTest, KeysStepAndStopAtTheEnds)
{
    Set(249);
    log.Clear();
    // The first press goes from 249 to 250 and is notified; the second has nowhere to go, so the
    // count below stays at 1.
    SendMessageA(slider, WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(Value(), 250);
    SendMessageA(slider, WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(Value(), 250);
    EXPECT_EQ(ValueNotes(), 1);
    SendMessageA(slider, WM_KEYDOWN, VK_HOME, 0);
    EXPECT_EQ(Value(), -250);
}

TEST_F(SliderTest, StepOfTheTextSnapsMouseValues)
{
    HWND s = CreateControl(ZCLASS_SLIDERBAR, "0 100 10", parent, 9, 0, 60, 111, 20);
    // These points fall between steps: 20 of 111 pixels is about 18 on a range of 100, which has
    // to land on a multiple of 10.
    for (int x : { 20, 33, 47, 61, 90 }) {
        SCOPED_TRACE(x);
        Mouse(s, WM_LBUTTONDOWN, x, 5);
        Mouse(s, WM_LBUTTONUP, x, 5);
        EXPECT_EQ(*(const int32_t *)SendMessageA(s, ZSM_GETVALUE, 0, 0) % 10, 0);
    }
}

TEST_F(SliderTest, TrackIsFilledWithItsColourUpToTheThumb)
{
    // For a slider this message carries the track colour itself in lParam, not a pointer to a
    // picture record.
    SendMessageA(slider, ZPM_SETPICTURE, 0, (LPARAM)RGB(255, 0, 0));
    Set(0);
    Rendering r = Render(slider);
    // At value 0 the thumb stands near x 60, so the gap from 50 to 70 keeps it out of both counts.
    RECT left = { 0, 0, 50, 20 }, right = { 70, 0, 120, 20 };
    EXPECT_GT(r.CountColor(RGB(255, 0, 0), left), 20);
    EXPECT_EQ(r.CountColor(RGB(255, 0, 0), right), 0);
    Set(250);
    EXPECT_GT(Render(slider).CountColor(RGB(255, 0, 0), right), 20);

    // The value is still 250, so the red vanishing from the right part can only come from
    // disabling.
    SendMessageA(slider, ZSM_DISABLE, 0, 0);
    EXPECT_FALSE(IsWindowEnabled(slider));
    EXPECT_EQ(Render(slider).CountColor(RGB(255, 0, 0), right), 0) << "greyed when disabled";
    SendMessageA(slider, ZSM_ENABLE, 0, 0);
    EXPECT_TRUE(IsWindowEnabled(slider));
}

TEST_F(SliderTest, ValueTextSetsTheValue)
{
    EXPECT_EQ(SendMessageA(slider, ZCM_SETVALUETEXT, 0, (LPARAM)"42"), 1);
    EXPECT_EQ(Value(), 42);
    // The whole text has to be a number: reading just the leading 4 would change the value.
    EXPECT_EQ(SendMessageA(slider, ZCM_SETVALUETEXT, 0, (LPARAM)"4x"), 0);
    EXPECT_EQ(Value(), 42);
}
