// The real program under Xvfb: the frame, its menu, a second start and a
// clean close.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>

namespace {

// Drives the built program from outside, as a separate process, through window messages, menu
// resources and exit codes. A test starts the program, polls until its window appears, acts on it
// and waits for the process to end. The fixture owns the process handle and ends a process that a
// failed test left running. The frame tests first require that no frame exists, because a second
// start exits at once and the searches cover the whole desktop.
const char *const ExePath = PV_BIN_DIR "/pictavore.exe";
const char *const Title = "Pictavore for Windows NT";

// Returns the process handle, which the caller must close, or null on failure. The thread handle
// is not needed and is closed here.
HANDLE StartProgram(void)
{
    STARTUPINFOA si = { sizeof si };
    PROCESS_INFORMATION pi = {};
    // The quotes keep a path with spaces in one piece, and the string is a local because
    // CreateProcess takes a writable command line.
    std::string cmd = std::string("\"") + ExePath + "\"";
    if (!CreateProcessA(ExePath, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, PV_BIN_DIR, &si, &pi))
        return nullptr;
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

// Polls every 50 ms, so 20000 allows 400 tries, and returns null when time runs out. Class and
// title must both match.
HWND WaitForFrame(DWORD ms)
{
    for (DWORD waited = 0; waited < ms; waited += 50) {
        HWND w = FindWindowA("FRAMECLASS", Title);
        if (w)
            return w;
        Sleep(50);
    }
    return nullptr;
}

// Counts top-level windows by class alone, whatever their title or process.
int CountFrames(void)
{
    int count = 0;
    // A lambda can only serve as a Windows callback if it captures nothing, so the counter travels
    // through the LPARAM.
    EnumWindows([](HWND w, LPARAM p) -> BOOL {
        char cls[64];
        if (GetClassNameA(w, cls, sizeof cls) && lstrcmpA(cls, "FRAMECLASS") == 0)
            ++*(int *)p;
        return TRUE;
    }, (LPARAM)&count);
    return count;
}

// Looks up by position, since submenus have no command id to search for. A failed lookup gives an
// empty string.
std::string MenuText(HMENU menu, UINT pos)
{
    char text[128] = {};
    GetMenuStringA(menu, pos, text, sizeof text, MF_BYPOSITION);
    return text;
}

struct Item { int id; const char *text; };   // id 0: separator, -1: submenu

// Compares one popup with a table, entry by entry. A failed ASSERT leaves only this helper, so the
// caller still checks the remaining popups.
void ExpectPopup(HMENU bar, int pos, const char *title, const std::vector<Item> &items)
{
    SCOPED_TRACE(title);
    EXPECT_EQ(title, MenuText(bar, pos));
    HMENU popup = GetSubMenu(bar, pos);
    ASSERT_NE(nullptr, popup);
    ASSERT_EQ((int)items.size(), GetMenuItemCount(popup));
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        MENUITEMINFOA mi = { sizeof mi };
        mi.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU;
        ASSERT_TRUE(GetMenuItemInfoA(popup, (UINT)i, TRUE, &mi));
        // Separators have neither id nor text to compare, so the rest is skipped.
        if (items[i].id == 0) {
            EXPECT_TRUE(mi.fType & MFT_SEPARATOR);
            continue;
        }
        // A submenu is only checked for being there; its title is compared below but its entries
        // are not.
        if (items[i].id == -1)
            EXPECT_NE(nullptr, mi.hSubMenu);
        else
            EXPECT_EQ((UINT)items[i].id, mi.wID);
        EXPECT_EQ(items[i].text, MenuText(popup, (UINT)i));
    }
}

class SpineTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (process) {
            // A zero timeout just asks whether the process still runs. Leaving it alive would make
            // the next test stop at its check for an existing frame.
            if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT)
                TerminateProcess(process, 99);
            CloseHandle(process);
        }
    }
    HANDLE process = nullptr;
};

TEST_F(SpineTest, FrameMenuSecondStartAndClose)
{
    ASSERT_EQ(nullptr, FindWindowA("FRAMECLASS", nullptr)) << "a frame is already running";
    process = StartProgram();
    ASSERT_NE(nullptr, process);
    HWND frame = WaitForFrame(20000);
    ASSERT_NE(nullptr, frame);

    char cls[64], text[128];
    GetClassNameA(frame, cls, sizeof cls);
    GetWindowTextA(frame, text, sizeof text);
    EXPECT_STREQ("FRAMECLASS", cls);
    EXPECT_STREQ(Title, text);
    EXPECT_TRUE(GetWindowLongA(frame, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);

    // Menus are local to a process under Wine: check that the frame has a
    // menu bar, then read the bar the program loads from its own module.
    ASSERT_NE(nullptr, GetMenu(frame));
    // Loading as a data file gives access to the resources without running the program's code in
    // this process.
    HMODULE module = LoadLibraryExA(ExePath, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, module);
    HMENU bar = LoadMenuA(module, "DRAWMENU");
    ASSERT_NE(nullptr, bar);
    HACCEL accel = LoadAcceleratorsA(module, "ZMBWIN_ACCELERATORS");
    ASSERT_NE(nullptr, accel);
    // With a null destination the call returns the number of entries and copies nothing.
    EXPECT_EQ(42, CopyAcceleratorTableA(accel, nullptr, 0));
    ASSERT_EQ(6, GetMenuItemCount(bar));
    ExpectPopup(bar, 0, "&File", {
        {6000, "New Edit &Window...\tCtrl+W"}, {6008, "Open Objects &into New Window"}, {0, ""},
        {6049, "&New Objects"}, {6002, "&Open Objects...\tCtrl+O"}, {6048, "Mer&ge Objects..."}, {0, ""},
        {6016, "&Save Objects\tCtrl+S"}, {6017, "Save Objects &As..."}, {6046, "Save Se&lected As..."}, {0, ""},
        {6006, "&Export Image to File..."}, {6009, "&Export Image to Clipboard...\tCtrl+K"}, {0, ""},
        {6027, "&Preferences..."}, {0, ""}, {6013, "E&xit"} });
    ExpectPopup(bar, 1, "&Edit", {
        {6100, "&Undo\tCtrl+Z"}, {0, ""}, {6102, "Cu&t\tCtrl+X"}, {6103, "&Copy\tCtrl+C"},
        {6104, "&Paste\tCtrl+V"}, {6105, "&Dupe\tCtrl+D"}, {6106, "C&lear\tDEL"}, {0, ""},
        {6111, "Select &All\tCtrl+A"}, {6112, "D&eselect All\tCtrl+E"}, {6113, "Select &Next\tCtrl+N"},
        {6114, "Select P&rev\tCtrl+P"}, {0, ""}, {6115, "Edit Te&xt\tCtrl+T"} });
    ExpectPopup(bar, 2, "&View", {
        {6200, "&Page\tCtrl+0"}, {6201, "&1:1\tCtrl+1"}, {-1, "&Select"}, {0, ""},
        {6235, "Zoom &In\tF8"}, {6236, "Zoom &Out\tF7"}, {0, ""}, {6238, "&Grid..."}, {0, ""},
        {6701, "Out&line\tCtrl+L"}, {0, ""}, {6702, "&Anti-alias"} });
    ExpectPopup(bar, 3, "&Arrange", {
        {6600, "To &Front\tCtrl+F"}, {6601, "To &Back\tCtrl+B"}, {0, ""}, {6602, "&Pull One\tF2"},
        {6603, "Pu&sh One\tF3"}, {0, ""}, {6604, "&Group\tCtrl+G"}, {6605, "&Un-Group\tCtrl+U"}, {0, ""},
        {6606, "&Join"}, {6608, "Uni&on"}, {6607, "Brea&k Apart"}, {0, ""}, {6609, "&Crop"},
        {6611, "&Drill"}, {6610, "Unc&rop"} });
    ExpectPopup(bar, 4, "&Window", {
        {6516, "&Restore"}, {6160, "Re&fresh\tF5"}, {6505, "Close &All"}, {0, ""},
        {6507, "Show &Color Bar\tCtrl+3"}, {6512, "Show &Status Bar\tCtrl+6"},
        {6511, "Show Toolbo&x\tCtrl+9"} });
    ExpectPopup(bar, 5, "&Help", {
        {6801, "&Contents\tF1"}, {6802, "&Search for Help On..."}, {6803, "&How to Use Help"} });
    // A menu that is attached to no window is not freed by the system.
    DestroyMenu(bar);
    FreeLibrary(module);

    // A second start ends at once and leaves one frame.
    HANDLE second = StartProgram();
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(second, 20000));
    // Starts at 99 so that a failed query cannot pass for exit code 0.
    DWORD code = 99;
    GetExitCodeProcess(second, &code);
    CloseHandle(second);
    EXPECT_EQ(0u, code);
    EXPECT_EQ(1, CountFrames());

    // Closing the frame ends the program cleanly.
    PostMessageA(frame, WM_CLOSE, 0, 0);
    // Must stop on failure: the exit code of a running process is STILL_ACTIVE, not a result.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process, 20000));
    GetExitCodeProcess(process, &code);
    EXPECT_EQ(0u, code);
    EXPECT_EQ(nullptr, FindWindowA("FRAMECLASS", nullptr));
}

TEST_F(SpineTest, ForgedPostsFromAnotherProcessLeaveItRunning)
{
    ASSERT_EQ(nullptr, FindWindowA("FRAMECLASS", nullptr)) << "a frame is already running";
    process = StartProgram();
    ASSERT_NE(nullptr, process);
    HWND frame = WaitForFrame(20000);
    ASSERT_NE(nullptr, frame);
    // Values the program never handed out: small numbers, a handle-like
    // number, and addresses that are heap blocks in this process (the two
    // processes lay out their heaps alike).
    void *block = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, 256);
    HGLOBAL global = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 256);
    const uintptr_t forged[] = { 1, 0x10, 0x12345678, (uintptr_t)block, (uintptr_t)global,
                                 (uintptr_t)GetProcessHeap() };
    for (uintptr_t v : forged) {
        // The first message carries the value in lParam, while WM_DROPFILES carries its drop
        // handle in wParam.
        PostMessageA(frame, WM_USER + 504, 0, (LPARAM)v);
        PostMessageA(frame, WM_DROPFILES, (WPARAM)v, 0);
    }
    // Answered after the posts: the frame has handled them all.
    DWORD_PTR answer = 0;
    EXPECT_NE(0, SendMessageTimeoutA(frame, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 20000, &answer));
    // A timeout is the wanted result here, as it means that the process is still running.
    EXPECT_EQ((DWORD)WAIT_TIMEOUT, WaitForSingleObject(process, 0));
    EXPECT_TRUE(IsWindow(frame));
    HeapFree(GetProcessHeap(), 0, block);
    GlobalFree(global);

    PostMessageA(frame, WM_CLOSE, 0, 0);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process, 20000));
    DWORD code = 99;
    GetExitCodeProcess(process, &code);
    EXPECT_EQ(0u, code);
}

TEST_F(SpineTest, ReportsAMissingControlLibrary)
{
    // A copy of the program in a folder without ZIDEZ.DLL shows the
    // "Unable to Locate Required File" box and ends.
    char dir[MAX_PATH], exe[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    // GetTempPath ends its result with a backslash, so the name can be appended directly.
    lstrcatA(dir, "pvnozidez");
    // The result is not checked because the folder may exist from an earlier run; the copies below
    // overwrite what is in it.
    CreateDirectoryA(dir, nullptr);
    wsprintfA(exe, "%s\\pictavore.exe", dir);
    ASSERT_TRUE(CopyFileA(ExePath, exe, FALSE));
    // The image-format library is imported at load time: it goes along.
    const char *lib = PV_BIN_DIR "/accuimr5.dll";
    char libCopy[MAX_PATH];
    wsprintfA(libCopy, "%s\\accuimr5.dll", dir);
    ASSERT_TRUE(CopyFileA(lib, libCopy, FALSE));
    STARTUPINFOA si = { sizeof si };
    PROCESS_INFORMATION pi = {};
    // The current directory is set to the new folder too, because Windows also searches it for
    // DLLs.
    ASSERT_TRUE(CreateProcessA(exe, nullptr, nullptr, nullptr, FALSE, 0, nullptr, dir, &si, &pi));
    CloseHandle(pi.hThread);
    // Handing the handle to the fixture gets the process ended and closed even if a check below
    // fails.
    process = pi.hProcess;
    HWND box = nullptr;
    for (int i = 0; i < 400 && !box; ++i) {
        Sleep(50);
        // #32770 is the system's dialog class, which message boxes use. 400 rounds of 50 ms give
        // it 20 seconds.
        box = FindWindowA("#32770", "Pictavore");
    }
    ASSERT_NE(nullptr, box);
    char text[256] = {};
    // 0xFFFF is the control id of a message box's text. Without that control the text stays empty
    // and the comparison fails.
    HWND label = GetDlgItem(box, 0xFFFF);
    if (label)
        GetWindowTextA(label, text, sizeof text);
    EXPECT_STREQ("Unable to Locate Required File 'ZIDEZ.DLL'", text);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    // The program has to be gone before its file can be deleted.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process, 20000));
    DeleteFileA(exe);
    DeleteFileA(libCopy);
    RemoveDirectoryA(dir);
}

} // namespace
