// beep_win.cpp - the speaker tone through Beep.
#include "platform/beep.h"
#include <windows.h>

void SysBeep(u32 frequency, u32 milliseconds)
{
    Beep(frequency, milliseconds);
}
