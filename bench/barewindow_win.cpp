// barewindow_win.cpp - the yardstick of startup_bench: a program that only
// registers a class, creates and shows one top-level window and runs a
// message loop. The time it takes to appear and to end under Wine is what
// any windowed program pays; Pictavore's start and exit are set against
// it. With PV_STAGE_TRACE set it appends the counter at which its window
// was shown and at which its loop ended, in the same form as Pictavore.
#include <windows.h>
#include <cstdio>

static void BareStamp(const char *name)
{
    char path[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("PV_STAGE_TRACE", path, sizeof path);
    if (n == 0 || n >= sizeof path)
        return;
    LARGE_INTEGER now, freq;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&freq);
    HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    char line[160];
    int len = snprintf(line, sizeof line, "%s %lld %lld\r\n", name, (long long)now.QuadPart,
                       (long long)freq.QuadPart);
    DWORD written;
    if (len > 0 && len < (int)sizeof line)
        WriteFile(file, line, (DWORD)len, &written, nullptr);
    CloseHandle(file);
}

static LRESULT CALLBACK BareWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand)
{
    BareStamp("main");
    WNDCLASSA wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = BareWndProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_APPWORKSPACE + 1);
    wc.lpszClassName = "PvBareWindow";
    if (!RegisterClassA(&wc))
        return 1;
    HWND window = CreateWindowExA(0, wc.lpszClassName, "Bare window", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    if (!window)
        return 1;
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    BareStamp("frame-shown");
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    BareStamp("loop-end");
    return 0;
}
