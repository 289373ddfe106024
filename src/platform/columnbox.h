// columnbox.h - a message box for texts of label and value lines (each a
// label, a run of tabs and a value, ended by a line break): the labels in
// one column, the values aligned in a second, every line shown whole in
// the box's font. SysMessageBox shows single-OK texts with tabs in it.
#pragma once
#include "platform/pvbase.h"

// Shows the box (owner, text, caption, message-box icon style) until it is
// closed; returns IDOK (0 when it could not be shown).
int SysColumnBox(PvHandle owner, const char *text, const char *caption, u32 style);
