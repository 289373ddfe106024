// beep_posix.cpp - the native build has no speaker tone.
#include "platform/beep.h"

void SysBeep(u32, u32) {}
