// Text Options closed by its hook: the first run's Cancel, OK taking what
// the controls were given, the queue's silent path, and the sample text
// going back to its setting.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <functional>
#include <string>
#include "objects/model/objtextglyph.h"
#include "objects/edit/objtextoptions.h"
#include "queue/queuestate.h"
#include "shell/config.h"
#include "shell/frame.h"
#include "shell/settings.h"
#include "shell/threaddata.h"
#include "shell/zidezlink.h"
#include "zidez/zidez.h"

namespace {

// What the current test does to the dialog once it opens; when empty, the dialog is left alone.
std::function<void(HWND)> Script;
// Counts the dialogs that opened, so the silent path can be told from one that closed at once.
int Opened;

void RunScript(HWND dialog)
{
    ++Opened;
    if (Script)
        Script(dialog);
}

// Lends the thread its own settings block and queue state for the test, so nothing the dialog
// stores reaches the real ones.
class TextOptionsTest : public ::testing::Test {
protected:
    ThreadData *td = nullptr;
    SettingsBlock *savedSettings = nullptr, *own = nullptr;
    QueueState *savedQueue = nullptr;
    QueueState queue = {};
    void SetUp() override
    {
        AppInstance = GetModuleHandleA(nullptr);
        ASSERT_TRUE(ZidezLoad());
        td = ThreadDataGet();
        savedSettings = td->td_settings;
        savedQueue = td->td_queue;
        own = new SettingsBlock();
        TextStyleSetDefaults(&own->sb_textStyle);
        td->td_settings = own;
        td->td_queue = &queue;
        TextOptionsInitSeam = RunScript;
        Opened = 0;
        Script = nullptr;
        // Cleared before the load, so no face or size from an earlier test remains in the working
        // style.
        std::memset(&TextWorkStyle, 0, sizeof TextWorkStyle);
        ObjTextLoadStyle();
    }
    void TearDown() override
    {
        TextOptionsInitSeam = nullptr;
        // The thread gets its own pointers back before the borrowed block is deleted.
        td->td_settings = savedSettings;
        td->td_queue = savedQueue;
        delete own;
    }
};

// Posted and not sent: the button press waits in the queue until the hook has returned and the
// dialog's message loop runs.
void Press(HWND dialog, int id) { PostMessageA(dialog, WM_COMMAND, id, 0); }

TEST_F(TextOptionsTest, FirstRunCancelTakesTimesNewRomanThenCancelTakesNothing)
{
    // On first use even Cancel returns 1 and fills in the default font, and the flag is cleared.
    // The second Cancel returns 2 and leaves the block as it was, shown by the size of 77.
    TextOptionsFirstUse = 1;
    Script = [](HWND d) { Press(d, IDCANCEL); };
    TextStyleBlock b = TextWorkStyle;
    EXPECT_EQ(1, TextOptionsDialog(nullptr, &b));
    EXPECT_EQ(1, Opened);
    EXPECT_STREQ("Times New Roman", b.tsb_font.tf_faceName);
    EXPECT_EQ(400, b.tsb_font.tf_weight);
    EXPECT_EQ(0, TextOptionsFirstUse);

    TextStyleBlock again = b;
    again.tsb_style.ts_pointSize = 77;
    EXPECT_EQ(2, TextOptionsDialog(nullptr, &again));
    EXPECT_EQ(77, again.tsb_style.ts_pointSize);
}

TEST_F(TextOptionsTest, OkTakesSizeWidthTrackingAlignmentAndTheSampleText)
{
    TextOptionsFirstUse = 0;
    std::strcpy(TextWorkStyle.tsb_font.tf_faceName, "Liberation Sans");
    TextWorkStyle.tsb_font.tf_weight = 400;
    Script = [](HWND d) {
        i32 size = 48, width = 80;
        // The value goes by address. The message is sent, so the local variable is still alive
        // when the control reads it.
        SendDlgItemMessageA(d, TO_SIZE_SPIN, ZSM_SETVALUE, 0, (LPARAM)&size);
        SendDlgItemMessageA(d, TO_WIDTH_SPIN, ZSM_SETVALUE, 0, (LPARAM)&width);
        SetDlgItemTextA(d, TO_TRACK_EDIT, "-120");
        SetDlgItemTextA(d, TO_SPACE_EDIT, "30");
        SetDlgItemTextA(d, TO_SAMPLE_EDIT, "Quartz");
        // The alignment buttons have the alignment values as their control ids.
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(TEXT_ALIGN_RIGHT, BN_CLICKED), 0);
        // The face follows the chooser when the sample is drawn.
        ShowWindow(d, SW_SHOW);
        // Paints at once, before the posted OK is handled.
        UpdateWindow(d);
        Press(d, IDOK);
    };
    // The sample text is a global, so it is put back at the end for the tests that follow.
    const std::string savedSample = FontSampleString;
    EXPECT_EQ(1, ObjTextApplyStyle(nullptr));
    const TextStyle &s = TextWorkStyle.tsb_style;
    EXPECT_EQ(48, s.ts_pointSize);
    EXPECT_EQ(80, s.ts_width);
    EXPECT_EQ(-120, s.ts_tracking);
    EXPECT_EQ(30, s.ts_spacing);
    EXPECT_EQ(TEXT_ALIGN_RIGHT, s.ts_align);
    EXPECT_STREQ("Quartz", FontSampleString);
    // The style reached the settings; the face followed the chooser's font.
    EXPECT_EQ(48, own->sb_textStyle.ts_pointSize);
    EXPECT_STREQ("Liberation Sans", TextWorkStyle.tsb_font.tf_faceName);
    EXPECT_STREQ("Liberation Sans", s.ts_face);
    std::strcpy(FontSampleString, savedSample.c_str());
}

TEST_F(TextOptionsTest, QueueWithoutDialogsTakesTheSettingsSilently)
{
    TextOptionsFirstUse = 0;
    queue.qs_flags = QF_PLAYING;
    struct Case { const char *face; u32 flags; const char *wantFace; i32 weight; u8 italic; };
    const char *longFace = "Liberation Serif With A Long Name To 39";   // 39 characters
    // The font's face field holds 31 characters and a terminator, so the last case expects this
    // name cut after "Long Na".
    const Case cases[] = {
        { "Liberation Serif", TEXT_FLAG_BOLD, "Liberation Serif", 700, 0 },
        { "(NONE)", TEXT_FLAG_ITALIC, "Kept Face", 400, 1 },
        { "", TEXT_FLAG_BOLD | TEXT_FLAG_ITALIC, "Kept Face", 700, 1 },
        { longFace, 0, "Liberation Serif With A Long Na", 400, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.face);
        // Clears the whole field, so a shorter name leaves no tail of the one before.
        std::memset(own->sb_textStyle.ts_face, 0, TEXT_FACE_CHARS);
        std::strcpy(own->sb_textStyle.ts_face, c.face);
        own->sb_textStyle.ts_flags = c.flags;
        own->sb_textStyle.ts_pointSize = 31;
        TextStyleBlock b = {};
        // A face that must survive when the settings name none, as with "(NONE)". Weight and
        // italic still follow the flags: bold gives 700, otherwise 400.
        std::strcpy(b.tsb_font.tf_faceName, "Kept Face");
        EXPECT_EQ(1, TextOptionsDialog(nullptr, &b));
        EXPECT_EQ(0, Opened);
        EXPECT_STREQ(c.wantFace, b.tsb_font.tf_faceName);
        EXPECT_EQ(c.weight, b.tsb_font.tf_weight);
        EXPECT_EQ(c.italic, b.tsb_font.tf_italic);
        EXPECT_EQ(31, b.tsb_style.ts_pointSize);
    }
    EXPECT_EQ(39u, std::strlen(longFace));
}

} // namespace
