// beep.h - a short tone (the speaker beep of Windows; nothing natively).
#pragma once
#include "platform/pvbase.h"

void SysBeep(u32 frequency, u32 milliseconds);
