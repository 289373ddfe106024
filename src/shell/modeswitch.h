// modeswitch.h - the Draw and Paint mode switch of the frame.
//
// The settings' mode word holds the frame's mode (MODE_DRAW, MODE_PAINT);
// each image window carries its own Draw flag. Leaving a mode stores the
// current and previous tools and the transparency in that mode's pair,
// entering a mode restores its own; entering Draw hides the brushes
// toolbox and the Lasso box and remembers whether they were shown, and
// entering Paint shows them again.
//
//   6071  an active Draw window: the frame follows Draw mode
//   6072  an active Paint window (or a task completion): the frame follows
//         Paint mode
//   6014  the active window, or the program, goes to Draw mode
//   6015  the active window, or the program, goes to Paint mode; leaving
//         a world with unrendered changes asks first when the warning
//         option is on
#pragma once
#include <windows.h>
#include "platform/pvbase.h"

struct VirtualImage;
struct SettingsBlock;

enum {
    MODE_CMD_FOLLOW_DRAW = 6071, MODE_CMD_FOLLOW_PAINT = 6072,
    MODE_CMD_DRAW = 6014, MODE_CMD_PAINT = 6015,
};

// Whether the brushes toolbox and the Lasso box were shown when Draw
// mode hid them.
extern i32 BrushesToolboxRemembered;
extern i32 LassoBoxRemembered;

// Runs one of the four ids for the image's view (vi and view may be none)
// with the given settings block. Returns 0.
int ModeSwitchCommand(HWND view, VirtualImage *vi, SettingsBlock *s, int id);
