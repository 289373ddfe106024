// config_win.cpp - the program's module file on Windows.
#include "shell/config.h"
#include <windows.h>

int ConfigSystemModulePath(char *out, size_t outSize)
{
    DWORD n = GetModuleFileNameA(nullptr, out, (DWORD)outSize);
    if (n == 0 || n >= outSize) {
        out[0] = 0;
        return 0;
    }
    return 1;
}
