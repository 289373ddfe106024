// The Preferences working record: taken from the settings, given back.
#include <gtest/gtest.h>
#include "shell/config.h"
#include "shell/prefs.h"

namespace {

// Copies the settings globals into a PrefsRecord with PrefsFromSettings, writes them back with
// PrefsToSettings and checks both directions. The globals are shared by the whole process, so this
// test sets the defaults at its start and again at its end. The second test asks PrefsWordRange
// which words have limits and what they are.
TEST(PrefsRecord, TakesAndGivesBackTheDrawSettings)
{
    IniRestoreDefaults();
    struct Case { i32 depth; i32 button; i32 back; };
    const Case cases[] = {
        { 3, PREFS_DEPTH_24, 3 },
        { 4, PREFS_DEPTH_32, 4 },
        { 7, PREFS_DEPTH_32, 4 },   // anything but 3 is shown as 32 bits
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.depth);
        // The trip can change the value: 7 is shown as the 32-bit button and comes back as 4.
        SystemClipboardDepth = c.depth;
        PrefsRecord r;
        PrefsFromSettings(&r);
        EXPECT_EQ(c.button, r.pr_words[PW_CLIP_DEPTH]);
        EXPECT_EQ(0, r.pr_words[PW_PENCIL_CURSOR]);
        EXPECT_EQ(1, r.pr_words[PW_OBJECT_VIEW]);
        PrefsToSettings(&r);
        EXPECT_EQ(c.back, SystemClipboardDepth);
    }

    PrefsRecord r;
    PrefsFromSettings(&r);
    EXPECT_EQ(ObjectNodeMarkerRadius, r.pr_words[PW_NODE_MARKER]);
    EXPECT_EQ(ObjectDupeOffsetY, r.pr_words[PW_DUPE_Y]);
    // Listed in the order of the record's first eight words; the checks below show which setting
    // each one reaches.
    const i32 values[] = { 4, 6, 30, 0, -12, 9999, 0, 1 };
    for (int w = 0; w < 8; ++w)
        r.pr_words[w] = values[w];
    r.pr_words[PW_PENCIL_CURSOR] = 3;   // never given back
    PrefsToSettings(&r);
    EXPECT_EQ(4, ObjectNodeMarkerRadius);
    EXPECT_EQ(6, ObjectMinFindRadius);
    EXPECT_EQ(30, ObjectMinNodeDistance);
    EXPECT_EQ(0, ObjectDragDisplay);
    EXPECT_EQ(-12, ObjectDupeOffsetX);
    EXPECT_EQ(9999, ObjectDupeOffsetY);
    EXPECT_EQ(0, ObjectDrawMode);
    EXPECT_EQ(1, SaveBitmapsWithObjects);
    IniRestoreDefaults();
}

TEST(PrefsRecord, SpinRanges)
{
    struct Case { int word; int has; i32 min, max; };
    const Case cases[] = {
        { PW_NODE_MARKER, 1, 0, 20 }, { PW_FIND_DISTANCE, 1, 0, 20 }, { PW_NODE_DISTANCE, 1, 0, 100 },
        { PW_DUPE_X, 1, -9999, 9999 }, { PW_DUPE_Y, 1, -9999, 9999 }, { PW_DRAG_ECHO, 0, 0, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        i32 min = 0, max = 0;
        // A word without a range gives 0, and both limits then stay at the zeros they started
        // with.
        EXPECT_EQ(c.has, PrefsWordRange(c.word, &min, &max));
        EXPECT_EQ(c.min, min);
        EXPECT_EQ(c.max, max);
    }
}

}  // namespace
