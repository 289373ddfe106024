// The real program's start-up and shut-down: the Tools toolbox is shown
// without taking the activation, the DLLs that only commands need (the
// common dialogs among them) load when a command first calls them, and a
// close ends the process cleanly and writes pv.ini.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>

namespace {

const char *const ExePath = PV_BIN_DIR "/pictavore.exe";
const char *const IniPath = PV_BIN_DIR "/pv.ini";

enum { CMD_OPEN_OBJS_NEW_WINDOW = 6008 };

struct Found {
    DWORD f_pid;
    const char *f_class;
    bool f_withCancel;      // only a window with an IDCANCEL control
    HWND f_window;
};

BOOL CALLBACK FindOfProcess(HWND w, LPARAM p)
{
    Found *f = (Found *)p;
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    char cls[64];
    if (pid == f->f_pid && IsWindowVisible(w) && GetClassNameA(w, cls, sizeof cls) &&
        lstrcmpA(cls, f->f_class) == 0 && (!f->f_withCancel || GetDlgItem(w, IDCANCEL))) {
        f->f_window = w;
        return FALSE;
    }
    return TRUE;
}

// A visible top-level window of the class in the process, waited for.
HWND WaitForWindow(DWORD pid, const char *cls, DWORD ms, bool withCancel = false)
{
    for (DWORD waited = 0; waited < ms; waited += 50) {
        Found f = { pid, cls, withCancel, nullptr };
        EnumWindows(FindOfProcess, (LPARAM)&f);
        if (f.f_window)
            return f.f_window;
        Sleep(50);
    }
    return nullptr;
}

ULONGLONG LastWrite(const char *path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data))
        return 0;
    return ((ULONGLONG)data.ftLastWriteTime.dwHighDateTime << 32) | data.ftLastWriteTime.dwLowDateTime;
}

class StartupTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (pi.hProcess) {
            if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT)
                TerminateProcess(pi.hProcess, 99);
            CloseHandle(pi.hProcess);
        }
    }
    bool Start() {
        STARTUPINFOA si = { sizeof si };
        std::string cmd = std::string("\"") + ExePath + "\"";
        if (!CreateProcessA(ExePath, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, PV_BIN_DIR, &si, &pi))
            return false;
        CloseHandle(pi.hThread);
        pi.hThread = nullptr;
        return true;
    }
    PROCESS_INFORMATION pi = {};
};

TEST_F(StartupTest, FrameKeepsActivationDialogsLoadAndCloseWritesConfig)
{
    ASSERT_EQ(nullptr, FindWindowA("FRAMECLASS", nullptr)) << "a frame is already running";
    const ULONGLONG iniBefore = LastWrite(IniPath);
    ASSERT_TRUE(Start());
    HWND frame = WaitForWindow(pi.dwProcessId, "FRAMECLASS", 20000);
    ASSERT_NE(nullptr, frame);
    WaitForInputIdle(pi.hProcess, 20000);
    // Answered once the frame's thread handles messages again.
    DWORD_PTR answer = 0;
    ASSERT_NE(0, SendMessageTimeoutA(frame, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 20000, &answer));

    // The Tools toolbox is shown, and does not hold the activation.
    HWND toolbox = WaitForWindow(pi.dwProcessId, "#32770", 20000);
    ASSERT_NE(nullptr, toolbox);
    EXPECT_EQ(frame, GetWindow(toolbox, GW_OWNER));
    GUITHREADINFO gui = { sizeof gui };
    ASSERT_TRUE(GetGUIThreadInfo(GetWindowThreadProcessId(frame, nullptr), &gui));
    EXPECT_NE(toolbox, gui.hwndActive);

    // The objects-file dialog comes from the common dialogs, which load on
    // this first call.
    PostMessageA(frame, WM_COMMAND, CMD_OPEN_OBJS_NEW_WINDOW, 0);
    HWND dialog = WaitForWindow(pi.dwProcessId, "#32770", 20000, true);
    ASSERT_NE(nullptr, dialog) << "no file dialog";
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    for (int i = 0; i < 400 && IsWindow(dialog); ++i)
        Sleep(50);
    EXPECT_FALSE(IsWindow(dialog));

    // Closing ends the process with code 0 and writes pv.ini.
    PostMessageA(frame, WM_CLOSE, 0, 0);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hProcess, 30000));
    DWORD code = 99;
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(0u, code);
    EXPECT_EQ(nullptr, FindWindowA("FRAMECLASS", nullptr));
    const ULONGLONG iniAfter = LastWrite(IniPath);
    EXPECT_NE(0u, iniAfter);
    EXPECT_NE(iniBefore, iniAfter);
}

} // namespace
