// unixjudge.h - runs an outside judge (Ghostscript, ImageMagick) of the
// host system from a Windows test under Wine. Wine starts a Unix program
// but does not wait for it, so the shell line writes its answer beside
// the name and renames it when done; the test waits for the name. On a
// Windows machine without the host's programs, UnixJudgeAvailable says no.
#pragma once
#include <windows.h>
#include <string>

// The host's program at its Unix path can be started.
inline bool UnixJudgeAvailable(const char *unixPath)
{
    std::string p = std::string("Z:") + unixPath;
    for (char &c : p)
        if (c == '/')
            c = '\\';
    return GetFileAttributesA(p.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The Windows name of a Unix path (Wine's Z: drive).
inline std::string UnixToWindows(const std::string &unixPath)
{
    std::string p = "Z:" + unixPath;
    for (char &c : p)
        if (c == '/')
            c = '\\';
    return p;
}

// Runs `line` (a shell line writing its result to `done`.tmp) and waits
// up to a minute for `done` (Unix path); true when it appeared.
inline bool RunUnixJudge(const std::string &line, const std::string &done)
{
    const std::string doneWin = UnixToWindows(done);
    DeleteFileA(doneWin.c_str());
    std::string cmd = "Z:\\bin\\sh -c \"" + line + "; mv " + done + ".tmp " + done + "\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    for (int waited = 0; waited < 600; waited++) {
        if (GetFileAttributesA(doneWin.c_str()) != INVALID_FILE_ATTRIBUTES)
            return true;
        Sleep(100);
    }
    return false;
}
