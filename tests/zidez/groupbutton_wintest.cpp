// EnableGroupButton over a dialog made from an in-memory template, and
// CrackCCMessage.
#include "zidez_testutil.h"

#include <string>

// Dialog order of the test template's bitmap buttons.
static const int DialogOrder[] = { 2101, 2103, 2121, 2120, 2106, 2122, 2108, 2109, 2151, 6014, 6015 };
static const int ButtonCount = sizeof DialogOrder / sizeof DialogOrder[0];
static const int EditId = 2105;   // an edit among them, with an id inside a range

// Builds a DLGTEMPLATE with the buttons (and one edit) in dialog order.
static std::vector<WORD> GroupTemplate()
{
    std::vector<WORD> t;
    auto dword = [&](DWORD v) { t.push_back(LOWORD(v)); t.push_back(HIWORD(v)); };
    auto text = [&](const char *s) { for (; *s; ++s) t.push_back((WORD)*s); t.push_back(0); };
    auto align = [&] { if (t.size() % 2) t.push_back(0); };
    dword(WS_POPUP | DS_SETFONT);
    dword(0);
    t.push_back((WORD)(ButtonCount + 1));
    t.push_back(0); t.push_back(0); t.push_back(200); t.push_back(100);
    t.push_back(0);            // no menu
    t.push_back(0);            // standard class
    text("Group");
    t.push_back(8);
    text("MS Shell Dlg");
    for (int i = 0; i <= ButtonCount; ++i) {
        align();
        bool edit = i == 2;
        int id = edit ? EditId : DialogOrder[i < 2 ? i : i - 1];
        dword(WS_CHILD | WS_VISIBLE);
        dword(0);
        t.push_back((WORD)(i * 14)); t.push_back(0); t.push_back(12); t.push_back(12);
        t.push_back((WORD)id);
        text(edit ? "EDIT" : ZCLASS_BITMAPBUTTON);
        text(edit ? "" : "B");
        t.push_back(0);        // no creation data
    }
    return t;
}

static INT_PTR CALLBACK GroupDlgProc(HWND, UINT msg, WPARAM, LPARAM)
{
    return msg == WM_INITDIALOG;
}

TEST(EnableGroupButton, LatchesTheChosenAndReleasesTheRestOfTheRun)
{
    ASSERT_NE(Zidez().zl_group, nullptr);
    std::vector<WORD> tpl = GroupTemplate();
    HWND dlg = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), (LPCDLGTEMPLATEA)tpl.data(),
                                          nullptr, GroupDlgProc, 0);
    ASSERT_NE(dlg, nullptr);
    for (int id : DialogOrder)
        ASSERT_NE(GetDlgItem(dlg, id), nullptr) << id;

    // Every case starts with all buttons latched; the expected states are
    // given in dialog order (1 latched).
    struct Case {
        const char *name;
        int first, last, chosen;
        const char *states;
    } cases[] = {
        { "tool group", 2101, 2109, 2120, "00010000111" },
        { "ids above the last lie inside in dialog order", 2101, 2109, 2121, "00100000111" },
        { "first id above last, chosen first", 6015, 6014, 6014, "11111111110" },
        { "first id above last, chosen last", 6015, 6014, 6015, "11111111101" },
        { "chosen outside and absent", 2101, 2109, 2125, "00000000111" },
        { "chosen outside the run", 2101, 2103, 2151, "00111111111" },
        { "run of one", 2151, 2151, 2151, "11111111111" },
        { "missing end: numeric range", 2100, 2104, 2103, "01111111111" },
        { "both ends missing, none inside", 2110, 2112, 2125, "11111111111" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (int id : DialogOrder)
            SendDlgItemMessageA(dlg, id, ZBM_LATCH, 0, 0);
        Zidez().zl_group(dlg, c.first, c.last, c.chosen);
        std::string states;
        for (int id : DialogOrder)
            states += SendDlgItemMessageA(dlg, id, BM_GETCHECK, 0, 0) == BST_CHECKED ? '1' : '0';
        EXPECT_EQ(states, c.states);
    }
    // Not a dialog, or not a button: nothing happens.
    Zidez().zl_group(nullptr, 2101, 2109, 2101);
    Zidez().zl_group(dlg, EditId, EditId, EditId);
    DestroyWindow(dlg);
}

TEST(CrackCCMessage, LeavesWin32MessagesAsTheyAre)
{
    ASSERT_NE(Zidez().zl_crack, nullptr);
    UINT msg = WM_COMMAND;
    WPARAM wp = MAKEWPARAM(2101, ZN_PRESSED);
    LPARAM lp = 1234;
    EXPECT_TRUE(Zidez().zl_crack(nullptr, &msg, &wp, &lp));
    EXPECT_EQ(msg, (UINT)WM_COMMAND);
    EXPECT_EQ(wp, (WPARAM)MAKEWPARAM(2101, ZN_PRESSED));
    EXPECT_EQ(lp, 1234);
    EXPECT_FALSE(Zidez().zl_crack(nullptr, nullptr, &wp, &lp));
}
