// Linked into every test program: a message box must never wait for a
// person, so the box seam starts as one that prints the box and answers
// OK. Tests that look at boxes install their own seam.
#include <cstdio>
#include "shell/report.h"

static int PrintBox(PvHandle, const char *text, const char *caption, u32 style)
{
    std::fprintf(stderr, "[box %s, style %#x] %s\n", caption ? caption : "", (unsigned)style, text ? text : "");
    return PV_IDOK;
}

static const bool NoBoxesInstalled = (MessageBoxSeam = PrintBox, true);
