// objtextentry.h - what the rest of the program hands to the interactive
// text entry of a text object.
#pragma once
#include "platform/pvbase.h"

// One character message for the active text entry (flag ignored): -83
// deletes forward, 8 is Backspace, 13 Enter, any other code in the font's
// range adds a glyph. Characters arrive unsigned (0..255).
int ObjTextEntryChar(int character, int flag, PvHandle window);
