// objects/edit/objtextevent.h - what the Draw-mode router hands the text objects: the
// text tool's messages, the text commands by id, and Text Options.
#pragma once
#include <windows.h>

struct VirtualImage;

// A press starts new text (ending the one entered), keys and characters
// go to the entry; Escape ends it.
void ObjTextEvent(HWND view, UINT message, WPARAM wParam, LPARAM lParam);
// WM_PAINT redraws the entry inside the repainted part; other ids are the
// text commands (objtextedit.h).
void ObjTextRouterCommand(int id, VirtualImage *vi);
// Text Options; 1 when confirmed (the style is in the settings and the
// glyph cache).
int  ObjTextStyleDialog(HWND owner);
// Puts the text operations into the router's slots and loads the working
// style from the settings (start-up).
void ObjTextOpsInstall(void);
