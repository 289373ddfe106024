// Caption bars: title and menu from "CaptionBarMenus N title", rolling the
// parent up and down, the menu messages and the routing of menu commands,
// on the creating thread and on a second thread.
#include "zidez_testutil.h"

#include <string>
#include <thread>

static std::string TextOf(HWND w)
{
    char t[128];
    GetWindowTextA(w, t, sizeof t);
    return t;
}

// Runs the whole life of a Task-Manager-like window on the calling thread.
static void CaptionBarScenario()
{
    ParentLog log;
    HWND top = CreateTestParent(&log, 300, 200, WS_POPUP | WS_THICKFRAME);
    ASSERT_NE(top, nullptr);
    HWND bar = CreateControl(ZCLASS_CAPTIONBAR, "CaptionBarMenus 1 Task Manager", top, 7007, 0, 0,
                             300, 13, 0x7, Zidez().zl_res);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(TextOf(bar), "Task Manager");

    RECT wr, cr;
    GetWindowRect(top, &wr);
    int fullHeight = wr.bottom - wr.top;

    // Roll up: the parent keeps only the bar; it hears of it first.
    EXPECT_EQ(SendMessageA(bar, ZCB_ISROLLEDUP, 0, 0), 0);
    SendMessageA(bar, ZCB_ROLLUP, 0, 0);
    EXPECT_EQ(SendMessageA(bar, ZCB_ISROLLEDUP, 0, 0), 1);
    GetClientRect(top, &cr);
    EXPECT_EQ(cr.bottom, 13);
    SendMessageA(bar, ZCB_ROLLUP, 0, 0);      // already up: nothing
    SendMessageA(bar, ZCB_ROLLDOWN, 0, 0);
    EXPECT_EQ(SendMessageA(bar, ZCB_ISROLLEDUP, 0, 0), 0);
    GetWindowRect(top, &wr);
    EXPECT_EQ(wr.bottom - wr.top, fullHeight);
    ASSERT_EQ(log.pl_notes.size(), 2u);
    EXPECT_EQ(log.pl_notes[0].n_id, 7007);
    EXPECT_EQ(log.pl_notes[0].n_code, ZN_ROLLEDUP);
    EXPECT_EQ(log.pl_notes[1].n_code, ZN_ROLLEDDOWN);

    // A double click on the title rolls too.
    Mouse(bar, WM_LBUTTONDBLCLK, 150, 6);
    EXPECT_EQ(SendMessageA(bar, ZCB_ISROLLEDUP, 0, 0), 1);
    SendMessageA(bar, ZCB_ROLLDOWN, 0, 0);

    // The menu is popup 1 of the module's CAPTIONBARMENUS.
    HMENU menu = (HMENU)SendMessageA(bar, ZCB_RELEASEMENU, 0, 0);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetMenuItemCount(menu), 3);
    EXPECT_EQ(GetMenuItemID(menu, 0), (UINT)SC_MOVE);
    EXPECT_EQ(GetMenuItemID(menu, 1), 2950u);
    EXPECT_EQ(SendMessageA(bar, ZCB_RELEASEMENU, 0, 0), 0) << "given up: none left";
    SendMessageA(bar, ZCB_SETMENUBAR, 0, (LPARAM)menu);

    // Commands: system commands to the parent, others to the menu owner.
    log.Clear();
    SendMessageA(bar, WM_COMMAND, 2950, 0);
    SendMessageA(bar, WM_COMMAND, SC_CLOSE, 0);
    ASSERT_EQ(log.pl_notes.size(), 1u);
    EXPECT_EQ(log.pl_notes[0].n_id, 2950);
    EXPECT_EQ(log.pl_sysCommands, std::vector<WPARAM>({ SC_CLOSE }));

    ParentLog ownerLog;
    HWND owner = CreateTestParent(&ownerLog);
    SendMessageA(bar, ZCB_SETMENUOWNER, 0, (LPARAM)owner);
    log.Clear();
    SendMessageA(bar, WM_COMMAND, 6000, 0);
    EXPECT_TRUE(log.pl_notes.empty());
    ASSERT_EQ(ownerLog.pl_notes.size(), 1u);
    EXPECT_EQ(ownerLog.pl_notes[0].n_id, 6000);
    SendMessageA(bar, ZCB_SETMENUOWNER, 0, 0);
    SendMessageA(bar, WM_COMMAND, 6001, 0);
    ASSERT_EQ(log.pl_notes.size(), 1u);
    EXPECT_EQ(log.pl_notes[0].n_id, 6001);

    // The close box sends the parent a close command.
    log.Clear();
    Mouse(bar, WM_LBUTTONDOWN, 295, 6);
    EXPECT_EQ(log.pl_sysCommands, std::vector<WPARAM>({ SC_CLOSE }));

    DestroyWindow(owner);
    DestroyWindow(top);
}

TEST(CaptionBar, WorksOnTheCreatingThread)
{
    ASSERT_NE(Zidez().zl_dll, nullptr);
    CaptionBarScenario();
}

TEST(CaptionBar, WorksOnASecondThread)
{
    ASSERT_NE(Zidez().zl_dll, nullptr);
    std::thread worker(CaptionBarScenario);
    worker.join();
}

TEST(CaptionBar, PlainTextsAndSetText)
{
    ASSERT_NE(Zidez().zl_dll, nullptr);
    ParentLog log;
    HWND top = CreateTestParent(&log);
    struct Case {
        const char *text;
        const char *title;
        bool menu;
    } cases[] = {
        { "Layers", "Layers", false },
        { "CaptionBarMenus 0 First", "First", true },
        { "CaptionBarMenus 9 Nothing", "Nothing", false },   // no such popup
        { "CaptionBarMenus Tools", "Tools", false },          // no number
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        HWND bar = CreateControl(ZCLASS_CAPTIONBAR, c.text, top, 1, 0, 0, 100, 13, 0, Zidez().zl_res);
        EXPECT_EQ(TextOf(bar), c.title);
        EXPECT_EQ(SendMessageA(bar, ZCB_RELEASEMENU, 0, 0) != 0, c.menu);
        SendMessageA(bar, ZCB_SETTEXT, 0, (LPARAM)"(untitled)");
        EXPECT_EQ(TextOf(bar), "(untitled)");
        DestroyWindow(bar);
    }
    DestroyWindow(top);
}

TEST(CaptionBar, PaintsTitleOnCaptionColour)
{
    ASSERT_NE(Zidez().zl_dll, nullptr);
    ParentLog log;
    HWND top = CreateTestParent(&log);
    HWND bar = CreateControl(ZCLASS_CAPTIONBAR, "CaptionBarMenus 1 Tools", top, 1, 0, 0, 120, 13,
                             0, Zidez().zl_res);
    Rendering r = Render(bar);
    RECT title = { 13, 0, 120, 13 };
    COLORREF caption = GetSysColor(COLOR_ACTIVECAPTION);
    int background = r.CountColor(caption, title);
    EXPECT_GT(background, 107 * 13 / 2);
    EXPECT_LT(background, 107 * 13) << "the title is drawn";
    EXPECT_NE(r.At(6, 6), caption) << "menu box";
    DestroyWindow(top);
}

TEST(CaptionBar, MenuBoxOpensTheMenuAndTheChoiceGoesToTheOwner)
{
    ASSERT_NE(Zidez().zl_dll, nullptr);
    ParentLog log;
    HWND top = CreateTestParent(&log);
    HWND bar = CreateControl(ZCLASS_CAPTIONBAR, "CaptionBarMenus 1 Tools", top, 2199, 0, 0, 120, 13,
                             0, Zidez().zl_res);
    HMENU own = (HMENU)SendMessageA(bar, ZCB_RELEASEMENU, 0, 0);
    SendMessageA(bar, ZCB_SETMENUBAR, 0, (LPARAM)own);

    // The owner sees the popup open (and may relabel it), then the user
    // takes the second item with the keyboard.
    log.pl_onPopup = [](HWND owner, HMENU popup) {
        ModifyMenuA(popup, 2950, MF_BYCOMMAND | MF_STRING, 2950, "Roll Down");
        EXPECT_EQ(GetMenuItemCount(popup), 3);
        PostMessageA(owner, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageA(owner, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageA(owner, WM_KEYDOWN, VK_RETURN, 0);
    };
    Mouse(bar, WM_LBUTTONDOWN, 4, 6);
    ASSERT_EQ(log.pl_popups.size(), 1u);
    EXPECT_EQ(log.pl_popups[0], own) << "its own popup is shown as it is";
    char label[32] = "";
    GetMenuStringA(own, 2950, label, sizeof label, MF_BYCOMMAND);
    EXPECT_STREQ(label, "Roll Down");
    ASSERT_EQ(log.pl_notes.size(), 1u);
    EXPECT_EQ(log.pl_notes[0].n_id, 2950);

    // A menu bar is offered as a popup of its menus.
    HMENU bar2 = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, 6000, "&New");
    AppendMenuA(bar2, MF_POPUP, (UINT_PTR)file, "&File");
    AppendMenuA(bar2, MF_STRING, 6001, "&Open");
    SendMessageA(bar, ZCB_SETMENUBAR, 0, (LPARAM)bar2);
    log.Clear();
    int shownCount = 0;
    HMENU shownFirst = nullptr;
    log.pl_onPopup = [&](HWND owner, HMENU popup) {
        if (shownCount)
            return;
        shownCount = GetMenuItemCount(popup);
        shownFirst = GetSubMenu(popup, 0);
        PostMessageA(owner, WM_KEYDOWN, VK_ESCAPE, 0);
    };
    Mouse(bar, WM_RBUTTONUP, 50, 6);
    ASSERT_GE(log.pl_popups.size(), 1u);
    EXPECT_EQ(shownCount, 2);
    EXPECT_EQ(shownFirst, file);
    EXPECT_TRUE(log.pl_notes.empty());
    EXPECT_TRUE(IsMenu(file)) << "the menu bar keeps its popups";
    DestroyMenu(bar2);
    DestroyWindow(top);
}
