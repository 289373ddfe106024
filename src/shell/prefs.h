// prefs.h - the working record of the Preferences dialog: the draw-mode
// settings it edits, taken from and given back to their variables.
#pragma once
#include "platform/pvbase.h"

enum PrefsWord {
    PW_NODE_MARKER, PW_FIND_DISTANCE, PW_NODE_DISTANCE, PW_DRAG_ECHO, PW_DUPE_X, PW_DUPE_Y,
    PW_PENCIL_STYLE, PW_SAVE_BITMAPS, PW_PENCIL_CURSOR, PW_OBJECT_VIEW, PW_CLIP_DEPTH,
    PW_COUNT
};

// Clipboard depth buttons.
enum { PREFS_DEPTH_32 = 8001, PREFS_DEPTH_24 = 8002 };

struct PrefsRecord { i32 pr_words[PW_COUNT]; };

// Fills the record from the variables (pencil cursor 0, object view 1).
void PrefsFromSettings(PrefsRecord *r);
// Gives words 0..7 and the clipboard depth back to their variables.
void PrefsToSettings(const PrefsRecord *r);
// Range of a word that a spin button edits; 0 for other words.
int  PrefsWordRange(int word, i32 *min, i32 *max);
