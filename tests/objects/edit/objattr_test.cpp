// The attribute setters' round trips, render margins of nested objects,
// and the style commands of the selection on a world of rectangles.
#include <gtest/gtest.h>
#include <cstring>
#include "common/drawimage.h"
#include "common/rgb.h"
#include "imagestore/vimage.h"
#include "objects/edit/objattr.h"
#include "objects/render/objdisp.h"
#include "objects/edit/objframe.h"
#include "objects/edit/objselect.h"
#include "objects/edit/objtool.h"
#include "objects/model/layertable.h"
#include "shell/report.h"

namespace {

// Compares the records byte for byte, so a difference in alpha counts as well as one in colour.
bool Same(const ColorRec &a, const ColorRec &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

int Renders;

class Attrs : public ::testing::Test {
protected:
    VirtualImage vi = {};
    ObjWorld *w = nullptr;
    ColorRec strip[RAMP_TABLE_SIZE] = {};
    RampDescriptor fill = {};

    void SetUp() override {
        Renders = 0;
        ObjDisplayServicesReset();
        ObjDisplay.ds_render = [](ContourList, ObjAttributes *, int, PolyRect *, int, int, VirtualImage *,
                                  ObjRecord *, int, const ObjTransform *) { Renders++; return 1; };
        ObjSelectedCount = 0;
        ObjCurrent = nullptr;
        DrawToolIdPtr = 2120;
        ASSERT_EQ(1, DrawImageOpen(&vi));
        w = vi.vi_objWorld;
        // Red is i * 10 cut to eight bits, so neighbouring entries differ and a shifted or partly
        // copied strip shows up in a comparison.
        for (int i = 0; i < RAMP_TABLE_SIZE; i++)
            strip[i] = Rgb((u8)(i * 10), (u8)(200 - i), 7);
        RampDescriptorInitMaster(&fill, nullptr, strip);
    }
    void TearDown() override {
        DrawImageClose(&vi);
        ObjSelectedCount = 0;
        ObjCurrent = nullptr;
        // Switches off a failure that is still armed, so that it cannot hit an allocation of the
        // next test.
        ObjSetAllocFailure(0);
        ObjDisplayServicesReset();
    }
    // Takes image pixels and converts them to object units. Without a list the rectangle goes on
    // top of the active layer's objects; with a composite's member list it becomes a nested
    // member.
    ObjRecord *Rect(i32 x0, i32 y0, i32 x1, i32 y1, ObjList *into = nullptr) {
        ObjRecord *o = ObjNew();
        o->or_kind = OBJ_RECT;
        o->or_layer = 1;
        ObjView v;
        ObjViewOf(&vi, &v);
        ImageToObj(&x0, &y0, &v);
        ImageToObj(&x1, &y1, &v);
        const ObjRect box = { x0, y0, x1, y1 };
        ObjSetBoxGeometry(o, &box);
        ObjComputeBounds(o, o->or_transform, &vi);
        ObjListAppend(into ? into : &w->ow_active.os_objects, o);
        return o;
    }
    // The composite starts with no members and no computed bounds. A test that needs the bounds
    // calls ObjComputeBounds after it has added the members.
    ObjRecord *Composite(ObjKind kind, ObjList *into = nullptr) {
        ObjRecord *g = ObjNew();
        g->or_kind = kind;
        g->or_layer = 1;
        ObjMembersSet(g);
        ObjListAppend(into ? into : &w->ow_active.os_objects, g);
        return g;
    }
    // Adds to the selection instead of replacing it, and the object of the last call becomes the
    // current one. The flag and the count have to move together, so call it once for each object.
    void Select(ObjRecord *o) {
        o->or_selected = 1;
        ObjSelectedCount++;
        ObjCurrent = o;
        SelectionFrameUpdate(0, &vi);
    }
};

TEST_F(Attrs, FillRoundTrips)
{
    const ColorRec corners[4] = { Rgb(1, 2, 3), Rgb(4, 5, 6), Rgb(7, 8, 9), Rgb(10, 11, 12) };
    // Two separate things make a fill translucent here: an opacity below 255, as in the 254 row,
    // or a translucent colour, as in the 5 Pt row, where the opacity is still 255.
    struct Case {
        const char *what;
        i32 type, first, last;
        bool centreColourTranslucent;
        i32 opacity;
        i32 kind;
        bool translucent;
    } cases[] = {
        { "4 Pt, opaque", RAMP_4PT, 0, 0, false, 255, OBJ_FILL_4PT, false },
        { "4 Pt, opacity 254", RAMP_4PT, 0, 0, false, 254, OBJ_FILL_4PT, true },
        { "5 Pt, a translucent centre", RAMP_5PT, 0, 0, true, 255, OBJ_FILL_5PT, true },
        { "Circle", RAMP_CIRC, 2, 9, false, 255, OBJ_FILL_CIRCULAR, false },
        { "Line", RAMP_LINE, 0, 19, false, 255, OBJ_FILL_LINEAR, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fill.rd_type = c.type;
        for (int i = 0; i < 4; i++)
            fill.rd_records[i] = corners[i];
        // Only the 5 Pt row gives the centre an alpha of 100; the other rows set it to 255.
        fill.rd_records[RAMP_CENTRE_RECORD] = Rgb(50, 60, 70, c.centreColourTranslucent ? 100 : 255);
        fill.rd_centreX = 300;
        fill.rd_centreY = 700;
        fill.rd_first = c.first;
        fill.rd_last = c.last;
        fill.rd_angle = 45;
        ObjAttributes a;
        ObjAttrInit(&a);
        // Each row passes the same 7, and the kind that ends up stored follows rd_type instead.
        ASSERT_EQ(1, ObjSetFill(&fill, &a, 7, c.opacity, nullptr));
        EXPECT_EQ(c.kind, a.oa_fillKind);
        EXPECT_EQ(c.translucent, a.oa_fillTranslucent != 0);
        // The gradient angle is stored in tenths of a degree: 45 becomes 450, and ObjGetFill gives
        // 45 again.
        EXPECT_EQ(450, a.oa_gradientAngle);
        if (c.type == RAMP_4PT || c.type == RAMP_5PT) {
            EXPECT_TRUE(Same(corners[0], a.oa_points[3].gp_colour)) << "the first corner is point 3";
        }

        // A separate, zeroed strip receives the colours, so the comparison with the fixture's
        // strip below can succeed only if ObjGetFill really copied them.
        ColorRec readStrip[RAMP_TABLE_SIZE] = {};
        RampDescriptor back = {};
        back.rd_strip = readStrip;
        ASSERT_EQ(1, ObjGetFill(&back, &a));
        EXPECT_EQ(c.type, back.rd_type);
        EXPECT_EQ(45, back.rd_angle);
        if (c.type == RAMP_4PT || c.type == RAMP_5PT) {
            for (int i = 0; i < 4; i++)
                EXPECT_TRUE(Same(corners[i], back.rd_records[i])) << i;
        }
        if (c.type == RAMP_5PT || c.type == RAMP_CIRC) {
            EXPECT_EQ(302, back.rd_centreX) << "the stored centre is the set one plus (2, 3)";
            EXPECT_EQ(703, back.rd_centreY);
        }
        if (c.type == RAMP_CIRC || c.type == RAMP_LINE) {
            EXPECT_EQ(c.first, back.rd_first);
            EXPECT_EQ(c.last, back.rd_last);
            EXPECT_EQ(0, std::memcmp(strip, readStrip, sizeof strip));
        }
        // The ramp rows leave a table allocated in these attributes, which belong to no object, so
        // the test has to free it itself.
        ObjAttrFreeBuffers(&a);
    }
}

TEST_F(Attrs, RampRangeWrapsAndTranslucentEntries)
{
    ObjAttributes a;
    ObjAttrInit(&a);
    // One translucent entry decides each case: 0..11 stops just before it, 0..12 takes it in, and
    // 13..40 starts just after it. The range 5..4 has its last index below its first and is
    // expected opaque, although going round from 5 to 4 would pass entry 12.
    strip[12].cr_alpha = 10;
    fill.rd_type = RAMP_LINE;
    struct Case { i32 first, last; bool translucent; } cases[] = {
        { 0, 11, false }, { 0, 12, true }, { 12, 12, true }, { 13, 40, false }, { 5, 4, false },
    };
    // The same attributes serve one case after another, so the flag must also be cleared: 13..40
    // is opaque and follows a translucent case.
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
        fill.rd_first = c.first;
        fill.rd_last = c.last;
        ASSERT_EQ(1, ObjSetFill(&fill, &a, 7, 255, nullptr));
        EXPECT_EQ(c.translucent, a.oa_fillTranslucent != 0);
    }
    // A stored range that runs past 255 reads back with the last index
    // 256 lower.
    a.oa_rampFirst = 250;
    // The last index is 250 + 10 - 1 = 259, and 259 - 256 = 3.
    a.oa_rampCount = 10;
    RampDescriptor back = {};
    back.rd_strip = strip;
    ObjGetFill(&back, &a);
    EXPECT_EQ(250, back.rd_first);
    EXPECT_EQ(3, back.rd_last);
    ObjAttrFreeBuffers(&a);
}

TEST_F(Attrs, SolidBitmapAndNoneKinds)
{
    ObjAttributes a;
    ObjAttrInit(&a);
    const ColorRec tool = Rgb(9, 8, 7);
    // A solid fill takes its colour from the separate argument, not from the descriptor's strip.
    ObjSetFill(&fill, &a, OBJ_FILL_SOLID, 255, &tool);
    EXPECT_EQ(OBJ_FILL_SOLID, a.oa_fillKind);
    EXPECT_TRUE(Same(tool, a.oa_points[0].gp_colour));
    // The bitmap fill comes from this global and not from the arguments of ObjSetFill, so it has
    // to be set before the call. The end of the test puts it back to no bitmap for the tests that
    // follow.
    BitmapFillCurrent.bf_index = 3;
    BitmapFillCurrent.bf_maskControl = 28205;     // alpha
    BitmapFillCurrent.bf_mergeMode = 6433;
    ObjSetFill(&fill, &a, OBJ_FILL_BITMAP, 255, nullptr);
    EXPECT_EQ(OBJ_FILL_BITMAP, a.oa_fillKind);
    EXPECT_EQ(3, a.oa_bitmapFill);
    int control = 0, merge = 0;
    // The mask word holds the control and the merge mode together; splitting it must give back the
    // two ids set above.
    MaskModeToControlIds(a.oa_maskWord, &control, &merge);
    EXPECT_EQ(28205, control);
    EXPECT_EQ(6433, merge);
    // Even without a fill, an opacity of 128 marks the attributes translucent.
    ObjSetFill(&fill, &a, OBJ_FILL_NONE, 128, nullptr);
    EXPECT_EQ(OBJ_FILL_NONE, a.oa_fillKind);
    EXPECT_EQ(1, a.oa_fillTranslucent);
    BitmapFillCurrent = { -1, 10, 10, 0, 0 };
    ObjAttrFreeBuffers(&a);
}

TEST_F(Attrs, EdgeAndShadowRoundTrips)
{
    ObjRecord *o = Rect(10, 10, 100, 100);
    struct Case { i32 shape, nib; i32 place; u8 over; } cases[] = {
        { EDGE_SHAPE_OVAL, OBJ_NIB_OVAL, EDGE_PLACE_OVER, 1 },
        { EDGE_SHAPE_RECT, OBJ_NIB_RECT, EDGE_PLACE_UNDER, 0 },
        { EDGE_SHAPE_NONE, OBJ_NIB_NONE, EDGE_PLACE_UNDER, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shape);
        // After the shape come angle 30, width 12 and height 5, then the place, opacity 200 and
        // softness 4. The values all differ, so two swapped fields would fail the round trip.
        EdgeStyle e = { c.shape, 30, 12, 5, c.place, 200, 4, Rgb(1, 2, 3) };
        const ColorRec other = Rgb(200, 0, 0);
        // With 0 as the last argument the whole style is stored and the separate colour is
        // ignored. With 1, as further down, only that separate colour is stored.
        ObjSetEdgeStyle(o, &e, &vi, &other, 0);
        EXPECT_EQ(c.nib, o->or_attr->oa_nibShape);
        EXPECT_EQ(c.over, o->or_attr->oa_edgeOverFill);
        EXPECT_TRUE(Same(e.es_colour, o->or_attr->oa_edgeColour)) << "the style's colour wins";
        EXPECT_GT(o->or_attr->oa_nibWidth, e.es_width) << "object units are finer than pixels";
        EdgeStyle back = {};
        ObjGetEdgeStyle(o, &back, &vi);
        // The width and height went to object units and back, so this also shows that the rounding
        // returns exactly 12 and 5.
        EXPECT_EQ(0, std::memcmp(&e, &back, sizeof e));
    }
    // Colour only: nothing but the colour changes.
    EdgeStyle e = { EDGE_SHAPE_RECT, 0, 99, 99, EDGE_PLACE_OVER, 1, 1, Rgb(0, 0, 0) };
    const ColorRec red = Rgb(255, 0, 0);
    ObjSetEdgeStyle(o, &e, &vi, &red, 1);
    EXPECT_TRUE(Same(red, o->or_attr->oa_edgeColour));
    // The last row of the loop left the object without a nib. A rectangular nib here would mean
    // that the colour-only call had stored the shape too.
    EXPECT_EQ(OBJ_NIB_NONE, o->or_attr->oa_nibShape);
    EXPECT_EQ(2, ObjRenderMargin(o)) << "no nib, no fill softness, no shadow";

    // The angle loses its fraction before it is stored: 45.7 becomes 45 and is kept as 450.
    // SHADOW_NONE turns the shadow off but still keeps the angle, offset, softness and opacity, so
    // they read back.
    struct Shadow { i32 mode; double angle; u8 on, back; double readAngle; } shadows[] = {
        { SHADOW_BACK, 45.7, 1, 1, 45.0 }, { SHADOW_OBJECTS, 359.0, 1, 0, 359.0 }, { SHADOW_NONE, 90.0, 0, 0, 90.0 },
    };
    for (const Shadow &c : shadows) {
        SCOPED_TRACE(c.mode);
        ShadowStyle s = { c.mode, 20, c.angle, 6, 100, Rgb(5, 5, 5), 0, 0 };
        ObjSetShadowStyle(o, &s, &vi);
        EXPECT_EQ(c.on, o->or_attr->oa_shadowOn);
        // The cast applies to the angle alone and the multiplication follows, which gives whole
        // degrees times ten.
        EXPECT_EQ((i32)c.readAngle * 10, o->or_attr->oa_shadowAngle);
        ShadowStyle back = {};
        ObjGetShadowStyle(o, &back, &vi);
        EXPECT_EQ(c.mode, back.ss_mode);
        EXPECT_DOUBLE_EQ(c.readAngle, back.ss_angle);
        EXPECT_EQ(20, back.ss_offset);
        EXPECT_EQ(6, back.ss_softness);
        EXPECT_EQ(100, back.ss_opacity);
    }
}

TEST_F(Attrs, MarginsOfNestedObjects)
{
    // The group holds the crop, and the crop holds both the joined object and inCrop. Only deep
    // lies inside the joined object.
    ObjRecord *group = Composite(OBJ_GROUP);
    ObjRecord *cropped = Composite(OBJ_CROPPED, ObjMembers(group));
    ObjRecord *joined = Composite(OBJ_JOINED, ObjMembers(cropped));
    ObjRecord *deep = Rect(10, 10, 50, 50, ObjMembers(joined));
    ObjRecord *inCrop = Rect(10, 10, 50, 50, ObjMembers(cropped));
    // Without nibs no edge adds to the margins, which leaves just the shadow and softness values
    // set below.
    for (ObjRecord *o : { group, cropped, joined, deep, inCrop })
        o->or_attr->oa_nibShape = OBJ_NIB_NONE;
    inCrop->or_attr->oa_shadowOn = 1;
    // The distance counts by its size, not its sign: 300 + 20 for the softness + the 2 that remain
    // when nothing else adds = 322.
    inCrop->or_attr->oa_shadowDistance = -300;
    inCrop->or_attr->oa_shadowSoftness = 20;
    // Far larger than the shadow's share, so the margins of the crop and the group would exceed
    // 322 if the joined object's members were counted.
    deep->or_attr->oa_fillSoftness = 900;
    EXPECT_EQ(322, ObjRenderMargin(cropped)) << "the member's shadow, not the joined member's own members";
    EXPECT_EQ(322, ObjRenderMargin(group)) << "at every depth";
    EXPECT_EQ(2, ObjRenderMargin(joined)) << "a joined object's margin is its own";
}

TEST_F(Attrs, PickedUpRampOutlivesTheObject)
{
    // Pick the ramp up from one object, delete it, apply to another: the
    // setting reads its own strip (AddressSanitizer catches a freed one).
    ObjRecord *from = Rect(10, 10, 50, 50);
    fill.rd_type = RAMP_CIRC;
    fill.rd_first = 0;
    fill.rd_last = 19;
    ASSERT_EQ(1, ObjSetFill(&fill, from->or_attr, 7, 255, nullptr));
    // Changes the object's own table and not the fixture's strip, so this colour can reach the
    // second object only by way of the pick-up.
    from->or_attr->oa_rampTable[4] = Rgb(1, 2, 3);
    // The descriptor starts with no strip, and ObjGetFill has to supply one that is not the
    // object's table.
    RampDescriptor picked = {};
    ObjGetFill(&picked, from->or_attr);
    ASSERT_NE(nullptr, picked.rd_strip);
    EXPECT_NE(from->or_attr->oa_rampTable, picked.rd_strip);
    // The record leaves the list before it is freed; otherwise the list would still link to freed
    // memory.
    ObjListUnlink(&w->ow_active.os_objects, from);
    ObjFree(from);
    ObjRecord *to = Rect(60, 60, 90, 90);
    Select(to);
    ASSERT_EQ(1, SelApplyFill(&picked, nullptr, &vi));
    EXPECT_TRUE(Same(Rgb(1, 2, 3), to->or_attr->oa_rampTable[4]));
}

TEST_F(Attrs, SelectionCommandsReachEveryMember)
{
    ObjRecord *group = Composite(OBJ_GROUP);
    ObjRecord *inner = Composite(OBJ_JOINED, ObjMembers(group));
    ObjRecord *leaf = Rect(10, 10, 50, 50, ObjMembers(inner));
    // The bounds depend on the leaf, so they are computed once it is in place.
    ObjComputeBounds(group, group->or_transform, &vi);
    ObjRecord *top = Rect(100, 100, 150, 150);
    ObjRecord *unselected = Rect(200, 200, 250, 250);
    Select(top);
    Select(group);        // the current object lies below another selected one
    ShadowStyle s = { SHADOW_OBJECTS, 10, 30.0, 2, 90, Rgb(0, 0, 0), 0, 0 };
    ASSERT_EQ(1, SelApplyShadowStyle(&s, &vi));
    // The composites carry the attributes as well as the leaf inside them, and 30 degrees is
    // stored as 300.
    for (ObjRecord *o : { group, inner, leaf, top })
        EXPECT_EQ(300, o->or_attr->oa_shadowAngle);
    EXPECT_EQ(0, unselected->or_attr->oa_shadowOn);
    s.ss_angle = 90;
    s.ss_offset = 50;
    // With this flag the new offset of 50 must be ignored, and the leaf keeps the 10 from the
    // first call.
    s.ss_flags = SHADOW_ANGLE_ONLY;
    ASSERT_EQ(1, SelApplyShadowStyle(&s, &vi));
    EXPECT_EQ(900, leaf->or_attr->oa_shadowAngle);
    ShadowStyle back = {};
    ObjGetShadowStyle(leaf, &back, &vi);
    EXPECT_EQ(10, back.ss_offset) << "only the angle changed";
    EXPECT_TRUE(w->ow_active.os_undoPresent);

    ASSERT_EQ(1, SelSetOpacity(254, &vi));
    EXPECT_EQ(1, leaf->or_attr->oa_fillTranslucent);
    // Full opacity has to clear the translucent flag that 254 has just set.
    ASSERT_EQ(1, SelSetOpacity(255, &vi));
    EXPECT_EQ(0, leaf->or_attr->oa_fillTranslucent);
    ASSERT_EQ(1, SelClearFill(&vi));
    EXPECT_EQ(OBJ_FILL_NONE, leaf->or_attr->oa_fillKind);
    const ColorRec blue = Rgb(0, 0, 255);
    // The colour is applied right after the fill was cleared, so this also turns a fill of kind
    // none into a solid one.
    ASSERT_EQ(1, SelSetFillColor(&blue, &vi));
    EXPECT_EQ(OBJ_FILL_SOLID, top->or_attr->oa_fillKind);
    EXPECT_TRUE(Same(blue, leaf->or_attr->oa_points[0].gp_colour));
}

TEST_F(Attrs, FailedCheckpointChangesNothing)
{
    ObjRecord *a = Rect(10, 10, 50, 50);
    Select(a);
    // A copy of the bytes: pointer members such as the ramp table are compared by address, not by
    // what they point to.
    ObjAttributes before = *a->or_attr;
    const EdgeStyle e = { EDGE_SHAPE_RECT, 10, 20, 20, EDGE_PLACE_OVER, 9, 9, Rgb(9, 9, 9) };
    const ShadowStyle s = { SHADOW_BACK, 10, 30.0, 2, 90, Rgb(0, 0, 0), 0, 0 };
    const ColorRec c = Rgb(1, 1, 1);
    // The commands take different parameters, so each row wraps one of them in a common signature.
    // The three pointers are the fill or edge style, the shadow style and the colour, and each row
    // casts back the ones it uses.
    struct Case { const char *what; int (*run)(VirtualImage *, const void *, const void *, const void *); } cases[] = {
        { "fill", [](VirtualImage *v, const void *f, const void *, const void *) { return SelApplyFill((const RampDescriptor *)f, nullptr, v); } },
        { "colour", [](VirtualImage *v, const void *, const void *, const void *c) { return SelSetFillColor((const ColorRec *)c, v); } },
        { "clear", [](VirtualImage *v, const void *, const void *, const void *) { return SelClearFill(v); } },
        { "bitmap", [](VirtualImage *v, const void *, const void *, const void *) { return SelSetBitmapFill(2, v, 1); } },
        { "edge", [](VirtualImage *v, const void *e, const void *, const void *c) { return SelApplyEdgeStyle((const EdgeStyle *)e, v, (const ColorRec *)c, 0); } },
        { "opacity", [](VirtualImage *v, const void *, const void *, const void *) { return SelSetOpacity(3, v); } },
        { "softness", [](VirtualImage *v, const void *, const void *, const void *) { return SelSetSoftness(30, v); } },
        { "shadow", [](VirtualImage *v, const void *, const void *s, const void *) { return SelApplyShadowStyle((const ShadowStyle *)s, v); } },
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // The edge row casts its first pointer to EdgeStyle and the fill row casts it to
        // RampDescriptor, so this choice by name has to stay in step with the table.
        const void *first = std::strcmp(k.what, "edge") == 0 ? (const void *)&e : (const void *)&fill;
        // The first allocation fails, which is the undo checkpoint's. The command must then return
        // 0 before it touches the attributes.
        ObjSetAllocFailure(1);
        EXPECT_EQ(0, k.run(&vi, first, &s, &c));
        ObjSetAllocFailure(0);
        EXPECT_EQ(0, std::memcmp(&before, a->or_attr, sizeof before));
        EXPECT_EQ(0, Renders) << "nothing redrawn";
    }
}

TEST_F(Attrs, ARampThatCannotBeAllocatedIsReportedAndTheOthersGoOn)
{
    // a is appended first and so lies at the bottom; it is the object that loses its table below.
    ObjRecord *a = Rect(10, 10, 50, 50), *b = Rect(60, 60, 90, 90);
    Select(a);
    Select(b);
    fill.rd_type = RAMP_LINE;
    fill.rd_first = 0;
    fill.rd_last = 19;
    // A static local can be used in the lambda without a capture. It keeps its value between runs,
    // hence the reset on the next line.
    static int Reports;
    Reports = 0;
    MessageBoxSeamFn saved = MessageBoxSeam;
    MessageBoxSeam = [](PvHandle, const char *, const char *, u32) -> int { Reports++; return PV_IDOK; };
    // Fail later and later allocations: the first run whose checkpoint
    // succeeds has lost the bottom object's ramp table.
    int ok = 0;
    // While nth still falls within the checkpoint, SelApplyFill returns 0 and the next round fails
    // one allocation later. The first nth beyond the checkpoint hits a's table, and the command
    // still returns 1. The limit of 100 ends the loop if the command never succeeds.
    for (int nth = 1; nth < 100 && !ok; nth++) {
        Reports = 0;                // a failed checkpoint reports its own
        ObjSetAllocFailure(nth);
        ok = SelApplyFill(&fill, nullptr, &vi);
        ObjSetAllocFailure(0);
    }
    MessageBoxSeam = saved;
    ASSERT_EQ(1, ok);
    EXPECT_EQ(1, Reports);
    EXPECT_EQ(nullptr, a->or_attr->oa_rampTable);
    // An object that got no table must not be marked linear, since that kind would have no colours
    // to draw from.
    EXPECT_NE(OBJ_FILL_LINEAR, a->or_attr->oa_fillKind);
    ASSERT_NE(nullptr, b->or_attr->oa_rampTable);
    EXPECT_EQ(OBJ_FILL_LINEAR, b->or_attr->oa_fillKind);
}

TEST_F(Attrs, UnchangedBitmapFillRedrawsNothing)
{
    ObjRecord *a = Rect(10, 10, 50, 50);
    Select(a);
    BitmapFillCurrent = { 2, 10, 10, 28204, 6430 };
    ASSERT_EQ(1, SelSetBitmapFill(2, &vi, 0));
    // The count after the first call is the reference: the second call asks for the same fill, so
    // it succeeds without adding a render.
    const int once = Renders;
    EXPECT_GT(once, 0);
    ASSERT_EQ(1, SelSetBitmapFill(2, &vi, 0));
    EXPECT_EQ(once, Renders);
    EXPECT_EQ(1u, a->or_attr->oa_maskWord & 3u) << "clear masking";
    BitmapFillCurrent = { -1, 10, 10, 0, 0 };
}

} // namespace
