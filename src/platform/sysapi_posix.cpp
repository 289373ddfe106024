// sysapi_posix.cpp - native stand-ins of the system services of sysapi.h:
// errno for the last error, strerror for its text, and message boxes
// written to standard error (answered OK).
#include "platform/sysapi.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

const u32 SysAccessDeniedCode = EACCES;

u32 SysLastError(void)
{
    return (u32)errno;
}

size_t SysErrorText(u32 code, char *out, size_t outSize)
{
    if (!outSize)
        return 0;
    std::snprintf(out, outSize, "%s", std::strerror((int)code));
    return std::strlen(out);
}

int SysMessageBox(PvHandle, const char *text, const char *caption, u32)
{
    std::fprintf(stderr, "[%s] %s\n", caption ? caption : "", text ? text : "");
    return 1;   // IDOK
}

u32 SysTickCount(void)
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (u32)(ts.tv_sec * 1000u + ts.tv_nsec / 1000000u);
}
