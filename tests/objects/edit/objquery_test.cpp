// What commands ask of a window's objects (closed objects at any depth,
// crop availability) and the object preferences applied to a Draw world.
#include <gtest/gtest.h>
#include "imagestore/vimage.h"
#include "objects/render/objcurve.h"
#include "objects/render/objdisp.h"
#include "objects/edit/objprefs.h"
#include "objects/edit/objquery.h"
#include "objects/edit/objselect.h"
#include "shell/config.h"

namespace {

class Query : public ::testing::Test {
protected:
    VirtualImage vi = {};
    ObjWorld *w = nullptr;
    void SetUp() override
    {
        ObjDisplayServicesReset();
        vi.vi_width = vi.vi_height = 32;
        vi.vi_zoomX = vi.vi_zoomY = { 1, 1 };
        vi.vi_viewRight = vi.vi_viewTop = 31;
        vi.vi_windowFlags = VIWIN_DRAW;
        vi.vi_bytesPerPixel = 4;
        w = ObjWorldNew(0);
        vi.vi_objWorld = w;
    }
    void TearDown() override
    {
        // Count and current object are globals that outlive the world, so they are cleared before
        // the objects they refer to are freed.
        ObjSelectedCount = 0;
        ObjCurrent = nullptr;
        ObjWorldFree(w);
        ObjDisplayServicesReset();
    }
    ObjRecord *Add(ObjList *list, u8 kind, bool selected = false)
    {
        ObjRecord *o = ObjNew();
        o->or_kind = kind;
        // A composite needs its member list before ObjMembers can be used to hang objects below
        // it.
        if (ObjIsComposite(kind)) ObjMembersSet(o);
        o->or_selected = selected;
        // Selecting adds to the count and makes the newest object current, but deselects nothing.
        if (selected) { ObjSelectedCount++; ObjCurrent = o; }
        ObjListAppend(list, o);
        return o;
    }
    ObjList *Top() { return &w->ow_active.os_objects; }
};

// Paste asks the object clipboard of the window's kind.
TEST_F(Query, TheClipboardOfTheWindowsKindDecidesPaste)
{
    ObjRecord *o = Add(&ObjLassoClipboard.oc_objects, OBJ_RECT);
    // World and window disagree on purpose: the answer has to follow the window's flag.
    w->ow_lasso = 1;                            // made in Paint mode, now a Draw window
    EXPECT_EQ(0, ObjClipboardFull(&vi));        // the Draw clipboard is empty
    vi.vi_windowFlags &= ~(u32)VIWIN_DRAW;
    EXPECT_EQ(1, ObjClipboardFull(&vi));
    ObjListUnlink(&ObjLassoClipboard.oc_objects, o);
    ObjListAppend(&ObjDrawClipboard.oc_objects, o);
    EXPECT_EQ(0, ObjClipboardFull(&vi));
    vi.vi_windowFlags |= VIWIN_DRAW;
    EXPECT_EQ(1, ObjClipboardFull(&vi));
    // The clipboards are globals outside the world, so TearDown does not empty them.
    ObjListFree(&ObjDrawClipboard.oc_objects);
}

// Lassos are selections: a window of lassos claims content only through
// its world's content flag word, whatever the world holds or was made as.
TEST_F(Query, AWindowOfLassosHasContentOnlyByItsFlag)
{
    EXPECT_EQ(0, ObjWorldHasContent(nullptr));
    EXPECT_EQ(0, ObjWorldHasContent(&vi));
    Add(Top(), OBJ_RECT);
    EXPECT_EQ(1, ObjWorldHasContent(&vi));
    w->ow_lasso = 1;                            // made in Paint mode, now a Draw window
    EXPECT_EQ(1, ObjWorldHasContent(&vi));
    vi.vi_windowFlags &= ~(u32)VIWIN_DRAW;
    EXPECT_EQ(0, ObjWorldHasContent(&vi));
    w->ow_lassoContent = 1;
    EXPECT_EQ(1, ObjWorldHasContent(&vi));
    ObjListFree(Top());
    // The list is empty by now, so the flag word alone gives the answer.
    EXPECT_EQ(1, ObjWorldHasContent(&vi));
}

TEST_F(Query, ClosedObjectsAreFoundAtAnyDepthWithoutASelection)
{
    EXPECT_EQ(0, ObjHasClosedObject(&vi));
    Add(Top(), OBJ_OPEN_PATH);
    ObjRecord *g = Add(Top(), OBJ_GROUP);
    // Three levels: a group in the world, a joined object in it, a path in that. Nothing in this
    // test is selected, so a search limited to the selection would miss the oval added later.
    ObjRecord *j = Add(ObjMembers(g), OBJ_JOINED);
    Add(ObjMembers(j), OBJ_OPEN_PATH);
    EXPECT_EQ(0, ObjHasClosedObject(&vi));
    Add(ObjMembers(j), OBJ_OVAL);
    EXPECT_EQ(1, ObjHasClosedObject(&vi));
    EXPECT_EQ(0, ObjHasClosedObject(nullptr));
}

TEST_F(Query, CropNeedsTwoSelectedObjectsHoldingNoCrop)
{
    struct Case { const char *what; int groupHoldsCrop; int selected; int can; } cases[] = {
        { "two plain objects", 0, 2, 1 },
        { "a group holding a cropped object", 1, 2, 0 },
        { "three selected", 0, 3, 0 },
        { "one selected", 0, 1, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The world is reused, so the objects of the previous case go and the count starts again
        // from 0.
        ObjListFree(Top());
        ObjSelectedCount = 0;
        // The thresholds select the first so many of the three top objects: with 2, the group and
        // the first rectangle. The crop hides inside the group, so looking at the top kinds alone
        // would allow it.
        ObjRecord *g = Add(Top(), OBJ_GROUP, c.selected >= 1);
        Add(ObjMembers(g), c.groupHoldsCrop ? OBJ_CROPPED : OBJ_RECT);
        Add(Top(), OBJ_RECT, c.selected >= 2);
        Add(Top(), OBJ_RECT, c.selected >= 3);
        EXPECT_EQ(c.can, ObjCanCrop(&vi));
    }
}

int Invalidations;

TEST_F(Query, PreferencesSwitchOutlinesHoldRangesAndSetTheCurveQuality)
{
    Invalidations = 0;
    // A lambda converts to a plain function pointer only without captures, hence the global
    // counter.
    ObjDisplay.ds_invalidate = [](VirtualImage *, const PolyRect *) { Invalidations++; };
    // The fixture does not restore the preferences. The test uses EXPECT throughout, so a failed
    // check still reaches the lines that put them back.
    const i32 savedEdit = ObjectEditMode, savedRadius = ObjectNodeMarkerRadius, savedDupe = ObjectDupeOffsetX;
    const i32 savedQuality = ObjPrefCurveQuality, savedCurve = ObjCurveQuality;
    w->ow_outlineView = 0;
    ObjectEditMode = 0;
    ObjectNodeMarkerRadius = 500;
    ObjectDupeOffsetX = -70000;
    ObjPrefCurveQuality = 4;
    ObjApplyPrefs(0, &vi);
    // Edit mode 0 means outline view on, mode 1 off.
    EXPECT_EQ(1, w->ow_outlineView);
    EXPECT_GE(Invalidations, 1);
    // Values out of range are moved to the nearest limit, not refused: 500 becomes 100, and -70000
    // becomes the smallest signed 16-bit number.
    EXPECT_EQ(100, ObjectNodeMarkerRadius);
    EXPECT_EQ(-32768, ObjectDupeOffsetX);
    EXPECT_EQ(4, ObjCurveQuality);
    // Back to full attributes; at start-up no window is touched.
    ObjectEditMode = 1;
    ObjApplyPrefs(0, &vi);
    EXPECT_EQ(0, w->ow_outlineView);
    ObjectEditMode = 0;
    // The first argument marks start-up. Mode 0 would switch outlines on, yet the view stays as it
    // was.
    ObjApplyPrefs(1, &vi);
    EXPECT_EQ(0, w->ow_outlineView);
    ObjectEditMode = savedEdit;
    ObjectNodeMarkerRadius = savedRadius;
    ObjectDupeOffsetX = savedDupe;
    ObjPrefCurveQuality = savedQuality;
    ObjCurveQuality = savedCurve;
}

} // namespace
