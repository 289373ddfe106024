// sysapi.h - the few operating-system services the portable cores use,
// implemented by sysapi_win.cpp (Windows) and sysapi_posix.cpp (native
// build).
#pragma once
#include "platform/pvbase.h"

// The calling thread's last system error code (GetLastError).
u32 SysLastError(void);

// The system's code for "access denied" (what refusing a read-only file
// reports).
extern const u32 SysAccessDeniedCode;

// The system's text for a system error code, without a trailing line
// break; returns its length, 0 when the system has no text for it.
size_t SysErrorText(u32 code, char *out, size_t outSize);

// Shows a message box and returns the button code (IDOK, IDYES...).
int SysMessageBox(PvHandle owner, const char *text, const char *caption, u32 style);

// Milliseconds since the system started.
u32 SysTickCount(void);
