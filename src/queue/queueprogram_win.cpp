// queueprogram_win.cpp - finding and starting a program on Windows.
#include <windows.h>
#include "queue/queueprogram.h"

static u32 FindProgram(const char *program, char *path, size_t size)
{
    if (!program || !*program)
        return ERROR_FILE_NOT_FOUND;
    char *name = nullptr;
    DWORD n = SearchPathA(nullptr, program, ".exe", (DWORD)size, path, &name);
    if (n == 0)
        return GetLastError() ? GetLastError() : ERROR_FILE_NOT_FOUND;
    if (n >= size)
        return ERROR_FILENAME_EXCED_RANGE;
    return 0;
}

static u32 StartProgram(const ProgramStart *start)
{
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    DWORD flags = NORMAL_PRIORITY_CLASS | (start->ps_separateVdm ? CREATE_SEPARATE_WOW_VDM : 0);
    // A batch file is run by the command interpreter; "/s /c" with the
    // whole line in one more pair of quotes keeps the quoted program path
    // and arguments as they are.
    bool batch = ProgramIsBatch(start->ps_application) != 0;
    char shell[MAX_PATH];
    char line[2 * MAX_PATH + 40];
    const char *application = start->ps_application;
    char *commandLine = start->ps_commandLine;
    if (batch) {
        UINT n = GetSystemDirectoryA(shell, MAX_PATH - 10);
        if (!n || n >= MAX_PATH - 10)
            return GetLastError() ? GetLastError() : ERROR_FILE_NOT_FOUND;
        lstrcatA(shell, "\\cmd.exe");
        wsprintfA(line, "cmd.exe /s /c \"%s\"", start->ps_commandLine);
        application = shell;
        commandLine = line;
    }
    if (!CreateProcessA(application, commandLine, nullptr, nullptr, FALSE, flags, nullptr,
                        start->ps_folder, &si, &pi))
        return GetLastError() ? GetLastError() : ERROR_FILE_NOT_FOUND;
    if (start->ps_wait)
        WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return 0;
}

const ProgramLauncher ProgramDefaultLauncher = { FindProgram, StartProgram };
