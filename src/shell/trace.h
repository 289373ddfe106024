// trace.h - diagnostic trace lines to an outside debugging window of class
// "ZOL Debug Class" (its first child is a list box). Nothing is written
// when no such window runs.
#pragma once

void DebugTrace(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(gnu_printf, 1, 2)))
#endif
    ;
int  DebugWindowAttach(void);
void DebugWindowDetach(void);
