// prefs.cpp - the Preferences dialog's working record.
#include "shell/prefs.h"
#include "shell/config.h"

namespace {
// Ties a record word to the variable behind it. Loading and saving both walk this one table, so a
// row added here works in both directions.
struct WordVar { int word; i32 *variable; };
const WordVar WordVars[] = {
    { PW_NODE_MARKER, &ObjectNodeMarkerRadius }, { PW_FIND_DISTANCE, &ObjectMinFindRadius },
    { PW_NODE_DISTANCE, &ObjectMinNodeDistance }, { PW_DRAG_ECHO, &ObjectDragDisplay },
    { PW_DUPE_X, &ObjectDupeOffsetX }, { PW_DUPE_Y, &ObjectDupeOffsetY },
    { PW_PENCIL_STYLE, &ObjectDrawMode }, { PW_SAVE_BITMAPS, &SaveBitmapsWithObjects },
};
}

void PrefsFromSettings(PrefsRecord *r)
{
    for (const WordVar &w : WordVars)
        r->pr_words[w.word] = *w.variable;
    // These two words have no variable: they start from fixed values at each load, and
    // PrefsToSettings does not store them.
    r->pr_words[PW_PENCIL_CURSOR] = 0;
    r->pr_words[PW_OBJECT_VIEW] = 1;
    // The record holds a button id, not the depth: 3 becomes 8002 and any other value 8001.
    r->pr_words[PW_CLIP_DEPTH] = SystemClipboardDepth == 3 ? PREFS_DEPTH_24 : PREFS_DEPTH_32;
}

void PrefsToSettings(const PrefsRecord *r)
{
    // Values are stored unchecked; the dialog clamps spin values before they get here.
    for (const WordVar &w : WordVars)
        *w.variable = r->pr_words[w.word];
    // The reverse mapping yields only 3 or 4, so a variable that held another depth comes back as
    // 4.
    SystemClipboardDepth = r->pr_words[PW_CLIP_DEPTH] == PREFS_DEPTH_24 ? 3 : 4;
}

int PrefsWordRange(int word, i32 *min, i32 *max)
{
    // Both limits are inclusive. For other words min and max stay untouched, so callers preset
    // them.
    switch (word) {
    case PW_NODE_MARKER: case PW_FIND_DISTANCE: *min = 0; *max = 20; return 1;
    case PW_NODE_DISTANCE: *min = 0; *max = 100; return 1;
    case PW_DUPE_X: case PW_DUPE_Y: *min = -9999; *max = 9999; return 1;
    }
    return 0;
}
