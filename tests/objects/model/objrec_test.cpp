// Object records: creation defaults, deep copies of every kind (with a
// failure injected at each allocation in turn), freeing, the lists, the
// world and the tool node buffer.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "objects/model/objrec.h"
#include "shell/config.h"
#include "shell/report.h"

namespace {

// While an instance lives, message boxes go to Box, which stores the text and answers PV_IDOK so
// no test waits on a dialog. The seam is a plain function pointer and cannot carry an object, so
// the texts are static. The constructor clears them, so one test never sees another's reports, and
// the destructor puts the earlier seam back even when an ASSERT leaves the test early.
struct Reports {
    MessageBoxSeamFn saved;
    static std::vector<std::string> Texts;
    // A null text is stored as an empty string, because building a std::string from null is
    // undefined.
    static int Box(PvHandle, const char *text, const char *, u32) { Texts.push_back(text ? text : ""); return PV_IDOK; }
    Reports() : saved(MessageBoxSeam) { MessageBoxSeam = Box; Texts.clear(); }
    ~Reports() { MessageBoxSeam = saved; }
};
std::vector<std::string> Reports::Texts;

ObjRecord *Box(u8 kind, i32 l, i32 t, i32 r, i32 b, i32 layer)
{
    ObjRecord *o = ObjNew();
    o->or_kind = kind;
    o->or_layer = layer;
    const ObjRect box = { l, t, r, b };
    // A failed EXPECT in a helper marks the running test as failed but still returns the record,
    // so the caller carries on.
    EXPECT_EQ(1, ObjSetBoxGeometry(o, &box));
    return o;
}

// Builds a path whose nodes all differ, so a swapped or missing node shows up in a comparison.
// With seed 40, node 1 is { 140, -10, 133, 40, 149, 43, 1 }, and the last field cycles through 0
// to 3. The vector dies on return, so the record depends on ObjPathSet taking its own copy of the
// nodes.
ObjRecord *Path(u8 kind, i32 n, i32 seed, i32 layer)
{
    std::vector<ObjNode> nodes;
    for (i32 i = 0; i < n; i++)
        nodes.push_back({ seed + i * 100, seed - i * 50, seed + i * 100 - 7, seed, seed + i * 100 + 9, seed + 3,
                          (u32)(i & 3) });
    ObjRecord *o = ObjNew();
    o->or_kind = kind;
    o->or_layer = layer;
    EXPECT_EQ(1, ObjPathSet(o, nodes.data(), n));
    return o;
}

// The members are linked in the order given and belong to the composite from then on; callers free
// only the outermost record.
ObjRecord *Composite(u8 kind, std::vector<ObjRecord *> members, u32 sub, i32 layer)
{
    ObjRecord *o = ObjNew();
    o->or_kind = kind;
    o->or_subFlags = sub;
    o->or_layer = layer;
    EXPECT_EQ(1, ObjMembersSet(o));
    for (ObjRecord *m : members)
        ObjListAppend(ObjMembers(o), m);
    return o;
}

// Makes two lines of glyphs, "a b" with three and "hi" with two. Each glyph is itself a closed
// path seeded with its character code, so the glyphs differ from each other: 'h' is 104 and gets
// 312 in or_glyphBox[2].
ObjRecord *Text(i32 layer)
{
    ObjRecord *o = ObjNew();
    o->or_kind = OBJ_TEXT;
    o->or_layer = layer;
    ObjTextRecord *t = (ObjTextRecord *)ObjAlloc(sizeof(ObjTextRecord));
    t->tr_lineCount = 2;
    // Nothing here clears the lines before glyphs are appended, so their lists start empty only if
    // ObjAlloc hands out zeroed memory.
    t->tr_lines = (ObjTextLine *)ObjAlloc(sizeof(ObjTextLine) * 2);
    for (i32 i = 0; i < 2; i++) {
        t->tr_lines[i].tl_words[0] = 10 + i;
        for (char c : std::string(i ? "hi" : "a b")) {
            ObjRecord *g = Path(OBJ_CLOSED_PATH, 3, c, 9);
            g->or_glyphChar = (u8)c;
            g->or_glyphBox[2] = c * 3;
            ObjListAppend(&t->tr_lines[i].tl_glyphs, g);
        }
    }
    // Marks one word at the start of the style block and one far into it, so a copy that stops
    // short is noticed.
    t->tr_style.tsb_words[0] = 17;
    t->tr_style.tsb_words[103] = 99;
    o->or_geometry = t;
    return o;
}

// One object of every kind, with attributes and boxes that differ.
std::vector<ObjRecord *> Fixtures()
{
    // The order matters: MembersTakeTheCompositesLayer picks the nested group as v[6], and the
    // loop below gives the ramp table to v[2]. Add new kinds at the end.
    std::vector<ObjRecord *> v;
    v.push_back(Box(OBJ_RECT, -500, -300, 700, 900, 1));
    v.push_back(Box(OBJ_OVAL, 0, 0, 3, 5, 2));
    v.push_back(Path(OBJ_CLOSED_PATH, 5, 40, 1));
    v.push_back(Path(OBJ_OPEN_PATH, 2, -40, 3));
    v.push_back(Text(2));
    v.push_back(Composite(OBJ_JOINED, { Path(OBJ_CLOSED_PATH, 3, 1, 1), Path(OBJ_OPEN_PATH, 4, 2, 1) }, OBJ_SUB_UNION, 1));
    // The outer group is on layer 4, while everything inside uses 5 to 8, so a layer passed down
    // to the members can be told from one left alone.
    v.push_back(Composite(OBJ_GROUP,
                          { Box(OBJ_RECT, 1, 2, 3, 4, 5),
                            Composite(OBJ_GROUP, { Box(OBJ_OVAL, 5, 6, 70, 80, 6), Path(OBJ_OPEN_PATH, 3, 5, 7) }, 0, 8) },
                          0, 4));
    v.push_back(Composite(OBJ_CROPPED, { Box(OBJ_RECT, 0, 0, 10, 10, 1), Box(OBJ_OVAL, 2, 2, 8, 8, 1) }, OBJ_SUB_DRILL, 1));
    for (size_t i = 0; i < v.size(); i++) {
        ObjRecord *o = v[i];
        o->or_glyphBox[0] = (i32)i;
        o->or_glyphBox[3] = -(i32)i;
        o->or_displayBox[0] = (i32)i * 3;
        o->or_baseBox[1] = (i32)i * 5;
        o->or_transform->ot_angle = (i32)i * 100;
        o->or_attr->oa_nibWidth = (i32)i + 2;
        o->or_attr->oa_edgePaint[7] = (i32)i;
        // One fixture carries a ramp table, so the copy tests also cover memory owned by the
        // attributes and the extra allocation it takes.
        if (i == 2) {
            o->or_attr->oa_fillKind = OBJ_FILL_LINEAR;
            o->or_attr->oa_rampTable = (ColorRec *)ObjAlloc(sizeof(ColorRec) * OBJ_RAMP_ENTRIES);
            o->or_attr->oa_rampTable[19].cr_red = 77;
        }
        o->or_transient0[0] = 5;    // not copied
    }
    return v;
}

// Declared early because the two comparisons call each other: a list compares its records, and a
// composite or text record compares its lists.
void ExpectSame(const ObjRecord *a, const ObjRecord *b, const std::string &where);

// Walks both lists in step and stops at the shorter one. Both cursors must then be null, which is
// how a difference in length is found without counting.
void ExpectSameList(const ObjList *a, const ObjList *b, const std::string &where)
{
    const ObjRecord *x = a->ol_head, *y = b->ol_head;
    int i = 0;
    for (; x && y; x = x->or_next, y = y->or_next, i++)
        ExpectSame(x, y, where + "/" + std::to_string(i));
    EXPECT_TRUE(!x && !y) << where << ": member counts differ";
    if (b->ol_head) {
        EXPECT_EQ(nullptr, b->ol_head->or_prev) << where;
    }
}

// The arguments are not interchangeable: b must be a fresh duplicate, since selection, polygons
// and transient state are expected to be reset in it, while a may be any record. An ASSERT here
// leaves only this call, so an outer comparison continues after a nested one fails.
void ExpectSame(const ObjRecord *a, const ObjRecord *b, const std::string &where)
{
    SCOPED_TRACE(where);
    ASSERT_NE(a, b);
    EXPECT_EQ(a->or_kind, b->or_kind);
    EXPECT_EQ(a->or_glyphChar, b->or_glyphChar);
    EXPECT_EQ(0, std::memcmp(a->or_glyphBox, b->or_glyphBox, sizeof a->or_glyphBox));
    EXPECT_EQ(0, std::memcmp(a->or_displayBox, b->or_displayBox, sizeof a->or_displayBox));
    EXPECT_EQ(0, std::memcmp(a->or_baseBox, b->or_baseBox, sizeof a->or_baseBox));
    EXPECT_EQ(a->or_subFlags, b->or_subFlags);
    EXPECT_EQ(a->or_layer, b->or_layer);
    EXPECT_EQ(0, std::memcmp(a->or_transform, b->or_transform, sizeof(ObjTransform)));
    EXPECT_NE(a->or_transform, b->or_transform);
    // Attributes: everything but the owned pointers is copied as it is.
    ObjAttributes x = *a->or_attr, y = *b->or_attr;
    EXPECT_NE(a->or_attr, b->or_attr);
    // A table on one side only is a failure. When both have one, the pointers must differ and the
    // contents match, which is what makes the copy deep.
    if (x.oa_rampTable || y.oa_rampTable) {
        ASSERT_TRUE(x.oa_rampTable && y.oa_rampTable);
        EXPECT_NE(x.oa_rampTable, y.oa_rampTable);
        EXPECT_EQ(0, std::memcmp(x.oa_rampTable, y.oa_rampTable, sizeof(ColorRec) * OBJ_RAMP_ENTRIES));
    }
    // x and y are local copies, so clearing the owned pointers does not touch the records. It lets
    // one memcmp cover the remaining attributes, which would otherwise fail on pointers that are
    // meant to differ.
    x.oa_rampTable = y.oa_rampTable = nullptr;
    x.oa_mesh = y.oa_mesh = nullptr;
    EXPECT_EQ(0, std::memcmp(&x, &y, sizeof x));
    EXPECT_EQ(0, b->or_selected);
    EXPECT_EQ(1, b->or_reflatten);
    EXPECT_EQ(nullptr, b->or_polygons);
    EXPECT_EQ(0, b->or_transient0[0]);
    // Either both records have geometry or neither does; after this, checking a alone is enough.
    ASSERT_EQ(a->or_geometry == nullptr, b->or_geometry == nullptr);
    if (!a->or_geometry)
        return;
    EXPECT_NE(a->or_geometry, b->or_geometry);
    switch (a->or_kind) {
    case OBJ_RECT:
    case OBJ_OVAL:
        EXPECT_EQ(0, std::memcmp(a->or_geometry, b->or_geometry, sizeof(i32) * 4));
        break;
    case OBJ_CLOSED_PATH:
    case OBJ_OPEN_PATH: {
        const ObjPath *p = (const ObjPath *)a->or_geometry, *q = (const ObjPath *)b->or_geometry;
        ASSERT_EQ(p->op_count, q->op_count);
        EXPECT_NE(p->op_nodes, q->op_nodes);
        EXPECT_EQ(0, std::memcmp(p->op_nodes, q->op_nodes, sizeof(ObjNode) * (size_t)p->op_count));
        break;
    }
    case OBJ_TEXT: {
        const ObjTextRecord *p = (const ObjTextRecord *)a->or_geometry, *q = (const ObjTextRecord *)b->or_geometry;
        ASSERT_EQ(p->tr_lineCount, q->tr_lineCount);
        EXPECT_EQ(0, std::memcmp(&p->tr_style, &q->tr_style, sizeof p->tr_style));
        for (i32 i = 0; i < p->tr_lineCount; i++) {
            EXPECT_EQ(0, std::memcmp(p->tr_lines[i].tl_words, q->tr_lines[i].tl_words, sizeof p->tr_lines[i].tl_words));
            ExpectSameList(&p->tr_lines[i].tl_glyphs, &q->tr_lines[i].tl_glyphs, where + " line " + std::to_string(i));
        }
        break;
    }
    // The remaining kinds, joined, group and cropped, hold a member list as their geometry, so the
    // comparison recurses through nested composites.
    default:
        ExpectSameList((const ObjList *)a->or_geometry, (const ObjList *)b->or_geometry, where);
    }
}

TEST(ObjNew, ZeroFilledWithDefaultAttributes)
{
    ObjRecord *o = ObjNew();
    ASSERT_NE(nullptr, o);
    EXPECT_EQ(1, o->or_reflatten);
    // The display box starts at a marker value rather than zero, so an unset box can be told from
    // one at the origin.
    EXPECT_EQ(OBJ_BOX_UNSET, o->or_displayBox[0]);
    EXPECT_EQ(nullptr, o->or_geometry);
    EXPECT_EQ(0, o->or_layer);
    EXPECT_EQ(0, o->or_glyphBox[0]);
    const ObjAttributes &a = *o->or_attr;
    EXPECT_EQ(1, a.oa_edgeOverFill);
    EXPECT_EQ(1, a.oa_shadowOnBackground);
    EXPECT_EQ(5, a.oa_shadowDistance);
    EXPECT_EQ(450, a.oa_shadowAngle);
    EXPECT_EQ(3, a.oa_shadowSoftness);
    EXPECT_EQ(255, a.oa_shadowOpacity);
    EXPECT_EQ(255, a.oa_shadowColour.cr_alpha);
    EXPECT_EQ(0, a.oa_shadowColour.cr_red);
    EXPECT_EQ(255, a.oa_shadowColour.cr_black);   // models filled from RGB
    EXPECT_EQ(OBJ_NIB_OVAL, a.oa_nibShape);
    EXPECT_EQ(1, a.oa_nibWidth);
    EXPECT_EQ(255, a.oa_edgeColour.cr_red);
    EXPECT_EQ(255, a.oa_edgeColour.cr_light);
    EXPECT_EQ(1, a.oa_edgePaintKind);
    EXPECT_EQ(-1, a.oa_edgePaint[52]);
    EXPECT_EQ(0, a.oa_edgePaint[51]);
    EXPECT_EQ(255, a.oa_fillOpacity);
    EXPECT_EQ(OBJ_FILL_SOLID, a.oa_fillKind);
    EXPECT_EQ(128, a.oa_points[0].gp_colour.cr_green);
    EXPECT_EQ(0, a.oa_points[1].gp_colour.cr_alpha);
    EXPECT_EQ(-1, a.oa_bitmapFill);
    ObjFree(o);
}

TEST(ObjDuplicate, EveryKindCopiedDeepAndSurvivesTheSource)
{
    for (ObjRecord *src : Fixtures()) {
        std::string where = "kind " + std::to_string(src->or_kind);
        // The second copy stands in for the source once that is freed. If the first copy still
        // pointed into the source's memory, the later comparison would read freed data.
        ObjRecord *copy = ObjDuplicate(src), *second = ObjDuplicate(src);
        ASSERT_NE(nullptr, copy) << where;
        ExpectSame(src, copy, where);
        ObjFree(src);
        ExpectSame(second, copy, where + " after the source went");
        ObjFree(copy);
        ObjFree(second);
    }
}

// Layer 4 of the outer group must reach every depth: the inner group goes from 8 to 4 and its
// members from 6 and 7 to 4. Because the source is changed as well, ExpectSame can compare member
// layers in the other tests.
TEST(ObjDuplicate, MembersTakeTheCompositesLayer)
{
    std::vector<ObjRecord *> v = Fixtures();
    ObjRecord *group = v[6];
    ObjRecord *copy = ObjDuplicate(group);
    ObjRecord *inner = ObjMembers(copy)->ol_tail;
    EXPECT_EQ(4, ObjMembers(copy)->ol_head->or_layer);
    EXPECT_EQ(4, inner->or_layer);
    EXPECT_EQ(4, ObjMembers(inner)->ol_head->or_layer);
    EXPECT_EQ(4, ObjMembers(inner)->ol_tail->or_layer);
    // The source's members were given the layer before they were copied.
    EXPECT_EQ(4, ObjMembers(ObjMembers(group)->ol_tail)->ol_head->or_layer);
    ObjFree(copy);
    for (ObjRecord *o : v)
        ObjFree(o);
}

TEST(ObjDuplicate, FailureAtEachAllocationLeavesTheSourceAndNoLeak)
{
    Reports reports;
    for (ObjRecord *src : Fixtures()) {
        std::string where = "kind " + std::to_string(src->or_kind);
        // Taken before any failure is armed, this records what the source looked like, so each
        // failed attempt can be checked for having altered it.
        ObjRecord *reference = ObjDuplicate(src);
        ObjRecord *copy = nullptr;
        int n = 1;
        // Fails allocation 1, then 2, and so on until a duplicate succeeds because n lies beyond
        // its last allocation. For a record needing three, attempts 1 to 3 fail, 4 succeeds, and
        // the final increment leaves n at 5. The limit of 500 ends the loop if duplication never
        // succeeds.
        for (; n < 500 && !copy; n++) {
            Reports::Texts.clear();
            ObjSetAllocFailure(n);
            copy = ObjDuplicate(src);
            // Disarmed at once, since a failure not yet used up would otherwise hit a later,
            // unrelated allocation.
            ObjSetAllocFailure(0);
            if (!copy) {
                // The texts are cleared before each attempt, so this demands exactly one report
                // per failure, not one from every level that unwinds.
                ASSERT_EQ(1u, Reports::Texts.size()) << where << " allocation " << n;
                EXPECT_EQ(0u, Reports::Texts[0].find("File: 'object', Line: ")) << Reports::Texts[0];
                ExpectSame(src, reference, where + " after failure " + std::to_string(n));
            }
        }
        ASSERT_NE(nullptr, copy) << where;
        EXPECT_GT(n, 3) << where;       // the record, its transform and attributes at least
        ExpectSame(src, copy, where);
        ObjFree(copy);
        ObjFree(reference);
        ObjFree(src);
    }
}

TEST(ObjAttrCopy, RampTableOnlyForRampKindsThatHaveOne)
{
    ObjAttributes a, b;
    ObjAttrInit(&a);
    a.oa_fillKind = OBJ_FILL_CIRCULAR;              // kind 5 without a table
    // b is deliberately not initialised: the copy has to set every field read afterwards,
    // including the null table pointer.
    ASSERT_EQ(1, ObjAttrCopy(&b, &a));
    EXPECT_EQ(nullptr, b.oa_rampTable);
    // The table lives on the stack, so neither attribute block may be handed to code that frees
    // it.
    ColorRec table[OBJ_RAMP_ENTRIES] = {};
    a.oa_fillKind = OBJ_FILL_4PT;                   // not a ramp kind: the pointer is not copied
    a.oa_rampTable = table;
    ASSERT_EQ(1, ObjAttrCopy(&b, &a));
    EXPECT_EQ(nullptr, b.oa_rampTable);
}

// The geometry is always the same square from -10000 to 10000, and the transform carries the real
// size and place. Here the width is 300 + 101 = 401, the height 61 - 20 = 41, and the centre is
// (-101 + 300) >> 1 = 99 and (20 + 61) >> 1 = 40.
TEST(ObjSetBoxGeometry, FixedSquareSizedAndPlacedOnTheBox)
{
    ObjRecord *o = Box(OBJ_OVAL, -101, 20, 300, 61, 1);
    const i32 *g = ObjBoxGeometry(o);
    EXPECT_EQ(-10000, g[0]);
    EXPECT_EQ(10000, g[3]);
    const ObjTransform &t = *o->or_transform;
    EXPECT_EQ(20000, t.ot_width0);
    EXPECT_EQ(401, t.ot_width);
    EXPECT_EQ(41, t.ot_height);
    EXPECT_EQ(199 >> 1, t.ot_transX);
    EXPECT_EQ(40, t.ot_transY);
    const ObjRect odd = { -3, -3, 0, 0 };
    ObjSetBoxGeometry(o, &odd);
    // The shift rounds towards minus infinity; dividing -3 by 2 would give -1 instead.
    EXPECT_EQ(-2, o->or_transform->ot_transX);     // arithmetic shift of -3
    ObjFree(o);
}

TEST(ObjList, AppendUnlinkAndFree)
{
    ObjList l = {};
    ObjRecord *a = ObjNew(), *b = ObjNew(), *c = ObjNew();
    ObjListAppend(&l, a);
    // Removing the only record must clear both head and tail, or the next append would link to a
    // record no longer in the list.
    ObjListUnlink(&l, a);
    EXPECT_EQ(nullptr, l.ol_head);
    EXPECT_EQ(nullptr, l.ol_tail);
    ObjListAppend(&l, a);
    ObjListAppend(&l, b);
    ObjListAppend(&l, c);
    ObjListUnlink(&l, b);
    EXPECT_EQ(c, a->or_next);
    EXPECT_EQ(a, c->or_prev);
    EXPECT_EQ(nullptr, b->or_next);
    ObjListUnlink(&l, c);
    EXPECT_EQ(a, l.ol_tail);
    // Unlinked records still belong to the test. Putting b and c back lets ObjListFree release all
    // three.
    ObjListAppend(&l, b);
    ObjListAppend(&l, c);
    ObjListFree(&l);
    EXPECT_EQ(nullptr, l.ol_head);
    EXPECT_EQ(nullptr, l.ol_tail);
}

TEST(ObjWorldNew, OutlineViewByKindAndEditMode)
{
    // The edit mode is a global, so it is put back at the end for the tests that follow.
    const i32 saved = ObjectEditMode;
    const struct { i32 mode; u32 lasso; i32 outline; } cases[] = {
        { 1, 0, 0 }, { 0, 0, 1 }, { 1, 1, 1 }, { 0, 1, 1 },
    };
    for (const auto &c : cases) {
        ObjectEditMode = c.mode;
        ObjWorld *w = ObjWorldNew(c.lasso);
        ASSERT_NE(nullptr, w);
        EXPECT_EQ(c.outline, w->ow_outlineView) << c.mode << " " << c.lasso;
        EXPECT_EQ((i32)c.lasso, w->ow_lasso);
        EXPECT_EQ(nullptr, w->ow_active.os_objects.ol_head);
        EXPECT_EQ(0, w->ow_fileName[0]);
        // A world frees what it holds.
        ObjListAppend(&w->ow_active.os_objects, Path(OBJ_OPEN_PATH, 3, 0, 1));
        // The records go into three separate lists of the world and are not freed here, so
        // ObjWorldFree has to reach each list.
        ObjListAppend(&w->ow_parkedLasso.os_undo, Box(OBJ_RECT, 0, 0, 1, 1, 1));
        ObjListAppend(&w->ow_removedLassos[1], Box(OBJ_OVAL, 0, 0, 1, 1, 1));
        ObjWorldFree(w);
    }
    ObjectEditMode = saved;
}

TEST(ObjToolNodesReserve, GrowsInWholeStepsAndNeverShrinks)
{
    Reports reports;
    // Capacity is rounded up to a multiple of 256: 257 gives 512 and 1025 gives 1280, while asking
    // for 100 keeps 512. The steps build on each other, and the first expects a capacity of 0, so
    // nothing may have grown the shared buffer earlier in the process.
    const struct { i32 ask; int ok; i32 capacity; } steps[] = {
        { 0, 1, 0 }, { 1, 1, 256 }, { 256, 1, 256 }, { 257, 1, 512 }, { 100, 1, 512 }, { 1025, 1, 1280 },
    };
    for (const auto &s : steps) {
        EXPECT_EQ(s.ok, ObjToolNodesReserve(s.ask)) << s.ask;
        EXPECT_EQ(s.capacity, ObjToolNodeCapacity) << s.ask;
    }
    // Marks the last node of the 1280, so the check after the next growth shows that the copy
    // reached the end of the old buffer.
    ObjToolNodes[1279].on_x = 42;
    ObjNode *before = ObjToolNodes;
    ObjSetAllocFailure(1);
    // A failed growth must leave the old buffer and its capacity in place, so the nodes already
    // there stay usable.
    EXPECT_EQ(0, ObjToolNodesReserve(2000));
    ObjSetAllocFailure(0);
    EXPECT_EQ(before, ObjToolNodes);
    EXPECT_EQ(1280, ObjToolNodeCapacity);
    ASSERT_EQ(1u, Reports::Texts.size());
    // The report text includes a fixed line number, so this expectation must change together with
    // the number the reserve function reports.
    EXPECT_NE(std::string::npos, Reports::Texts[0].find("Line: 240"));
    ASSERT_EQ(1, ObjToolNodesReserve(1300));
    EXPECT_EQ(42, ObjToolNodes[1279].on_x);        // the old nodes are copied
}

} // namespace
