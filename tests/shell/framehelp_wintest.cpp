// Frame helpers: modal dialogs with their help context, the F1 hook,
// dropped files, the saved frame rectangle, string lists and the
// full-screen view's toolbox sets.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <cstring>
#include <string>
#include <vector>
#include "wintest_env.h"
#include "shell/config.h"
#include "shell/errors.h"
#include "shell/frame.h"
#include "shell/framehelp.h"
#include "shell/settings.h"
#include "shell/threaddata.h"
#include "shell/toolbox.h"

namespace {

struct HelpCall { UINT command; ULONG_PTR data; };
std::vector<HelpCall> HelpCalls;
int RecordHelp(HWND, const char *, UINT command, ULONG_PTR data)
{
    HelpCalls.push_back({ command, data });
    return 1;
}

// Filled while the dialog is open, because the help context and the toolbox state are back to
// their old values once ModalDialogParam returns.
struct DialogSeen { int helpContext; BOOL toolboxEnabled; } InDialog;
INT_PTR FakeDialog(HINSTANCE, int templateId, HWND, DLGPROC, LPARAM param)
{
    InDialog.helpContext = HelpContextId;
    InDialog.toolboxEnabled = IsWindowEnabled(ToolboxWindow);
    // With -1 the topic comes from the current HelpContextId, which is why the test finds 2305 in
    // the recorded call.
    ShowHelpTopic(-1);              // the dialog's Help button
    // Mixes both arguments into the result, so one comparison (2305 + 5 = 2310) shows that the
    // template, the parameter and the return value all got through.
    return templateId + (INT_PTR)param;
}

class FrameHelpTest : public ::testing::Test {
protected:
    void SetUp() override {
        HelpCalls.clear();
        savedHelp = HelpSeam;
        savedDialog = ModalDialogSeam;
        HelpSeam = RecordHelp;
        ModalDialogSeam = FakeDialog;
    }
    void TearDown() override {
        HelpSeam = savedHelp;
        ModalDialogSeam = savedDialog;
    }
    HelpSeamFn savedHelp;
    ModalDialogSeamFn savedDialog;
};

TEST_F(FrameHelpTest, ModalDialogSetsHelpContextAndDisablesToolboxes)
{
    ToolboxWindow = CreateWindowExA(0, "STATIC", "toolbox", WS_POPUP, 0, 0, 10, 10, FrameWindow,
                                    nullptr, nullptr, nullptr);
    // Any value other than the template id will do: it has to be told apart from 2305 to show that
    // the old context comes back.
    HelpContextId = 6801;
    EXPECT_EQ(2305 + 5, ModalDialogParam(AppInstance, 2305, FrameWindow, nullptr, 5));
    EXPECT_EQ(2305, InDialog.helpContext);
    EXPECT_FALSE(InDialog.toolboxEnabled);
    EXPECT_TRUE(IsWindowEnabled(ToolboxWindow));
    EXPECT_EQ(6801, HelpContextId);
    ASSERT_EQ(1u, HelpCalls.size());
    EXPECT_EQ((UINT)HELP_CONTEXT, HelpCalls[0].command);
    EXPECT_EQ(2305u, HelpCalls[0].data);
    DestroyWindow(ToolboxWindow);
    ToolboxWindow = nullptr;
}

TEST_F(FrameHelpTest, F1InMenuOrDialogAsksForContents)
{
    ASSERT_EQ(1, HelpHookInstall(1));
    // Only a key press of F1 in a dialog or a menu is consumed. Each of the last three rows
    // changes one thing: the message, the key or the place.
    struct { int code; UINT message; WPARAM key; BOOL consumed; } rows[] = {
        { MSGF_DIALOGBOX, WM_KEYDOWN, VK_F1, TRUE },
        { MSGF_MENU,      WM_KEYDOWN, VK_F1, TRUE },
        { MSGF_DIALOGBOX, WM_KEYUP,   VK_F1, FALSE },
        { MSGF_DIALOGBOX, WM_KEYDOWN, VK_F2, FALSE },
        { MSGF_SCROLLBAR, WM_KEYDOWN, VK_F1, FALSE },
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.code * 1000 + (int)r.key);
        // Empties the queue before the count is cleared, so a request left by an earlier row is
        // not counted for this one.
        PumpPending();
        FrameCounts.helpContents = 0;
        MSG m = {};
        m.hwnd = FrameWindow;
        m.message = r.message;
        m.wParam = r.key;
        // CallMsgFilterA hands the message to the installed filter hooks as a dialog or menu loop
        // would, so no real dialog has to be open. It returns nonzero when a hook consumes the
        // message.
        EXPECT_EQ(r.consumed, CallMsgFilterA(&m, r.code));
        PumpPending();
        EXPECT_EQ(r.consumed ? 1 : 0, FrameCounts.helpContents);
        if (r.consumed) {
            EXPECT_EQ((WPARAM)r.code, FrameCounts.lastHelpCode);
        }
    }
    EXPECT_EQ(1, HelpHookInstall(0));
    MSG m = {};
    m.message = WM_KEYDOWN;
    m.wParam = VK_F1;
    EXPECT_FALSE(CallMsgFilterA(&m, MSGF_DIALOGBOX));
    EXPECT_TRUE(HelpCalls.empty());       // never the real help service
}

std::vector<std::string> Opened;
int RecordOpen(HWND, UINT message, WPARAM id, LPARAM)
{
    // Joins the command id and the file name the settings hold at the moment of the call, so one
    // string shows that the name was set before the command ran. A message other than WM_COMMAND
    // is noted as -1.
    Opened.push_back(std::to_string(message == WM_COMMAND ? (int)id : -1) + " " +
                     ThreadSettings()->sb_imageFile);
    return 0;
}

HDROP MakeDrop(const std::vector<std::string> &files)
{
    // The extra byte is the empty string that ends the list. Each name adds its length and its own
    // terminator, so a name of 8 characters takes 9 bytes, and GMEM_ZEROINIT supplies the last
    // zero.
    size_t bytes = sizeof(DROPFILES) + 1;
    for (const auto &f : files)
        bytes += f.size() + 1;
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    DROPFILES *d = (DROPFILES *)GlobalLock(g);
    d->pFiles = sizeof(DROPFILES);
    d->fWide = FALSE;
    char *p = (char *)d + sizeof(DROPFILES);
    for (const auto &f : files) {
        std::memcpy(p, f.c_str(), f.size() + 1);
        p += f.size() + 1;
    }
    GlobalUnlock(g);
    return (HDROP)g;
}

TEST_F(FrameHelpTest, DroppedFilesOpenOneAfterAnother)
{
    DropCommandFn saved = DropFilesCommand;
    DropFilesCommand = RecordOpen;
    Opened.clear();
    // 3 + 300 + 4 = 307 characters, longer than MAX_PATH. This name is skipped without ending the
    // drop, as c.bmp after it still opens.
    std::string tooLong = "C:\\" + std::string(300, 'x') + ".tga";
    DropFiles(MakeDrop({ "C:\\a.tga", "D:\\pics\\b.tif", tooLong, "c.bmp" }));
    std::vector<std::string> expected = { "6080 C:\\a.tga", "6080 D:\\pics\\b.tif", "6080 c.bmp" };
    EXPECT_EQ(expected, Opened);

    // Any program can post WM_DROPFILES with any handle: blocks that fail
    // the check open nothing and are not freed (the heap block below is
    // freed here afterwards, which a second free would break).
    Opened.clear();
    void *junk = HeapAlloc(GetProcessHeap(), 0, 64);
    std::memset(junk, 0xAB, 64);
    // The offset set next lies far beyond this small block, which holds just the header and one
    // short name.
    HDROP pastEnd = MakeDrop({ "C:\a.tga" });
    ((DROPFILES *)GlobalLock(pastEnd))->pFiles = 4000;
    GlobalUnlock(pastEnd);
    // Offset 4 would have the header's own fields read as file names.
    HDROP intoHeader = MakeDrop({ "C:\a.tga" });
    ((DROPFILES *)GlobalLock(intoHeader))->pFiles = 4;
    GlobalUnlock(intoHeader);
    // Every byte after the header is an x, so neither a name nor the list has an end inside the
    // block. GMEM_FIXED makes the handle the address itself, so it can be filled without a lock.
    HDROP unended = (HDROP)GlobalAlloc(GMEM_FIXED, sizeof(DROPFILES) + 8);
    std::memset((void *)unended, 'x', sizeof(DROPFILES) + 8);
    ((DROPFILES *)unended)->pFiles = sizeof(DROPFILES);
    ((DROPFILES *)unended)->fWide = FALSE;
    HDROP wideUnended = MakeDrop({ "C:\a.tga" });
    ((DROPFILES *)GlobalLock(wideUnended))->fWide = TRUE;   // "C:\a.tga" read as wide has no end
    GlobalUnlock(wideUnended);
    struct { const char *name; HDROP drop; } forged[] = {
        { "1", (HDROP)1 }, { "a number", (HDROP)(uintptr_t)0x12345678 }, { "a heap block", (HDROP)junk },
        { "list past the end", pastEnd }, { "list inside the header", intoHeader },
        { "unended list", unended }, { "unended wide list", wideUnended },
    };
    for (const auto &f : forged) {
        SCOPED_TRACE(f.name);
        DropFiles(f.drop);
        EXPECT_TRUE(Opened.empty());
    }
    HeapFree(GetProcessHeap(), 0, junk);
    // GlobalFree returns null on success, which shows that the blocks were still allocated after
    // DropFiles turned them down.
    for (HDROP d : { pastEnd, intoHeader, unended, wideUnended })
        EXPECT_EQ(nullptr, GlobalFree((HGLOBAL)d));
    DropFilesCommand = saved;
}

TEST_F(FrameHelpTest, SavedFrameRectUsedOnlyWhenOnScreen)
{
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // The screen edges themselves are allowed: a right edge of sw is used, sw + 1 is not.
    struct { int saved[4]; bool used; } rows[] = {
        { { 10, 20, 500, 400 }, true },
        { { 0, 0, sw, sh }, true },
        { { -1, -1, -1, -1 }, false },            // never saved
        { { -5, 20, 500, 400 }, false },
        { { 10, 20, sw + 1, 400 }, false },
        { { 10, 20, 500, sh + 1 }, false },
        { { 500, 20, 500, 400 }, false },          // empty
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.saved[0] * 10000 + r.saved[2]);
        // A recognisable start value: a saved rectangle that is turned down has to leave it
        // exactly as it is.
        RECT frame = { 1, 2, 3, 4 };
        UseSavedWindowRect(r.saved, &frame);
        RECT want = r.used ? RECT{ r.saved[0], r.saved[1], r.saved[2], r.saved[3] } : RECT{ 1, 2, 3, 4 };
        EXPECT_TRUE(EqualRect(&want, &frame));
    }
}

TEST(StringListTest, GrowsBy256AndFreesAll)
{
    char **list = nullptr;
    int capacity = 0;
    EXPECT_EQ(PV_OK, StringListSet(&list, "zero", 0, &capacity));
    EXPECT_EQ(256, capacity);
    // Capacity goes up to the next multiple of 256 that holds the index: 600 / 256 is 2, so three
    // blocks are needed, 768 entries.
    EXPECT_EQ(PV_OK, StringListSet(&list, "far", 600, &capacity));
    EXPECT_EQ(768, capacity);
    // Setting a used slot replaces its text, and the entry at 600 stays as it was.
    EXPECT_EQ(PV_OK, StringListSet(&list, "again", 0, &capacity));
    EXPECT_STREQ("again", list[0]);
    EXPECT_STREQ("far", list[600]);
    EXPECT_EQ(nullptr, list[1]);
    // A null string with index -1 clears the whole list, and both the pointer and the capacity are
    // reset so the list could be started again.
    EXPECT_EQ(PV_OK, StringListSet(&list, nullptr, -1, &capacity));
    EXPECT_EQ(nullptr, list);
    EXPECT_EQ(0, capacity);
}

TEST_F(FrameHelpTest, FullScreenShowsToolboxOnlyAndRestores)
{
    MasterSettings->sb_mode = MODE_DRAW;
    StatusWindowVisible = 1;
    PaletteWindowVisible = 1;
    ToolboxVisible = 1;
    const i32 layers = LayersShown;
    LayersShown = 0;                            // the Layers bit is LayersShown's in Draw mode
    // The frame has to start out unmaximized, or the last IsZoomed check would say nothing about
    // what the toggle restores.
    ShowWindow(FrameWindow, SW_SHOWNORMAL);
    LONG_PTR style = GetWindowLongPtrA(FrameWindow, GWL_STYLE);
    ASSERT_TRUE(style & WS_CAPTION);

    FullScreenToggle(nullptr);
    EXPECT_EQ(1, FullScreenView);
    EXPECT_FALSE(GetWindowLongPtrA(FrameWindow, GWL_STYLE) & WS_CAPTION);
    EXPECT_EQ(0, StatusWindowVisible);
    EXPECT_EQ(0, PaletteWindowVisible);
    EXPECT_EQ(1, ToolboxVisible);
    EXPECT_TRUE(IsZoomed(FrameWindow));

    FullScreenToggle(nullptr);
    EXPECT_EQ(0, FullScreenView);
    EXPECT_TRUE(GetWindowLongPtrA(FrameWindow, GWL_STYLE) & WS_CAPTION);
    EXPECT_EQ(1, StatusWindowVisible);
    EXPECT_EQ(1, PaletteWindowVisible);
    EXPECT_FALSE(IsZoomed(FrameWindow));       // it was not maximized before
    // The set used in the full-screen view is still held after leaving it, apart from the windows
    // restored for the normal view.
    EXPECT_EQ(TBS_TOOLBOX, FullScreenToolboxSet);
    LayersShown = layers;
}

}  // namespace
