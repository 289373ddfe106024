// Illustrator import: the fixtures of tools/make-ai-fixtures.py against the
// objects made (kinds, nodes, flags, colours, nibs, joins, centring near
// and far from the origin), hostile texts, number reading, allocation
// failures and the placing on the active layer.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "imagestore/vimage.h"
#include "objects/render/objdisp.h"
#include "objects/model/layertable.h"
#include "objects/edit/objai.h"
#include "objects/edit/objselect.h"
#include "shell/report.h"

namespace {

// Runs the Illustrator import without a window: texts and fixture files go through ImportAiFile,
// AiReadFile or AiReadText into a 1024 x 1024 VirtualImage whose world and layers SetUp builds.
// What the import places is read back from the world's active list as a group and its members. A
// test that imports again first frees that list, so that its head is the newest group. Message
// boxes are diverted to Box, which keeps their texts in Boxes for the checks on reported failures.
std::vector<std::string> Boxes;
// A null text or caption becomes an empty string. The text comes first, so a find result of 0
// means that the message itself starts with the words sought.
int Box(PvHandle, const char *text, const char *caption, u32)
{
    Boxes.push_back(std::string(text ? text : "") + "|" + (caption ? caption : ""));
    return PV_IDOK;
}

std::string Fixture(const char *name)
{
    return std::string(PV_TEST_DATA) + "/ai/" + name + ".ai";
}

class AiImport : public ::testing::Test {
protected:
    VirtualImage vi = {};
    ObjWorld *w = nullptr;
    MessageBoxSeamFn savedBox = nullptr;

    void SetUp() override {
        Boxes.clear();
        savedBox = MessageBoxSeam;
        MessageBoxSeam = Box;
        ObjDisplayServicesReset();
        vi.vi_width = 1024;
        vi.vi_height = 1024;
        vi.vi_zoomX = vi.vi_zoomY = { 1, 1 };
        vi.vi_viewRight = 1023;
        vi.vi_viewTop = 1023;
        vi.vi_windowFlags = VIWIN_DRAW;
        w = ObjWorldNew(0);
        vi.vi_objWorld = w;
        ObjWorldSyncView(&vi);
        ASSERT_EQ(1, LayerTablesCreate(&vi, 1));
        LayerAdd(&vi, nullptr, LAYER_ALL);      // id 2, active, on top
    }
    void TearDown() override {
        // Disarmed first, so that a failure left armed by a test that stopped early cannot strike
        // the cleanup.
        ObjSetAllocFailure(0);
        ObjWorldFree(w);
        LayerTablesCreate(&vi, 0);
        ObjDisplayServicesReset();
        MessageBoxSeam = savedBox;
    }
    ObjRecord *Group() { return w->ow_active.os_objects.ol_head; }
    int Text(const std::string &s) { return AiReadText(s.data(), s.size(), &vi); }
    // Kinds of the group's members, as digits ("" when nothing was placed).
    std::string Kinds() {
        // One digit per member works for kinds below ten. Two separate closed paths give "22",
        // while a compound counts as a single member, "5".
        std::string k;
        if (ObjRecord *g = Group())
            for (ObjRecord *m = ObjMembers(g)->ol_head; m; m = m->or_next)
                k += char('0' + m->or_kind);
        return k;
    }
    ObjRecord *First() { return Group() ? ObjMembers(Group())->ol_head : nullptr; }
};

TEST_F(AiImport, FixturesMakeTheObjectsOfTheirOperators)
{
    struct Row {
        const char *name;
        const char *kinds;      // members of the group
        i32 nodes;              // nodes of the first member (a path), or its members
        i32 nib;                // first member's nib shape
        i32 nibWidth;
        int fillGrey;           // first member's fill red byte, -1 not checked
        int edgeBlackInk;       // first member's edge black ink, -1 not checked
    } rows[] = {
        { "comments",        "",   0, 0, 0, -1, -1 },
        { "unknown",         "",   0, 0, 0, -1, -1 },
        { "twonodes-fill",   "",   0, 0, 0, -1, -1 },
        { "too-many",        "",   0, 0, 0, -1, -1 },
        { "twonodes-stroke", "3",  2, OBJ_NIB_OVAL, 1, -1, -1 },
        { "triangle-grey",   "2",  3, OBJ_NIB_NONE, 1, 63, -1 },
        { "open-cmyk",       "3",  3, OBJ_NIB_OVAL, 128, -1, 255 },
        { "fillstroke",      "2",  4, OBJ_NIB_OVAL, 64, 127, 255 },
        { "curves",          "2",  4, OBJ_NIB_NONE, 1, 51, -1 },
        { "compound",        "5",  2, OBJ_NIB_NONE, 1, 76, -1 },
        { "compound-broken", "22", 3, OBJ_NIB_NONE, 1, 76, -1 },
        { "far",             "2",  4, OBJ_NIB_NONE, 1, 102, -1 },
        { "negative",        "2",  3, OBJ_NIB_NONE, 1, 102, -1 },
        { "nodes-1100",      "2",  AI_NODE_LIMIT, OBJ_NIB_NONE, 1, 127, -1 },
    };
    ObjView view;
    ObjViewOf(&vi, &view);
    i32 cx = 0, cy = 0;
    ObjImageCentre(&cx, &cy, &view);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        ObjListFree(&w->ow_active.os_objects);
        ASSERT_EQ(1, ImportAiFile(Fixture(r.name).c_str(), &vi));
        EXPECT_EQ(r.kinds, Kinds());
        EXPECT_TRUE(Boxes.empty());
        ObjRecord *g = Group();
        // These files import with success and leave the world empty: when there is nothing to
        // place, no empty group is made.
        if (!r.kinds[0]) {
            EXPECT_EQ(nullptr, g);
            continue;
        }
        ASSERT_NE(nullptr, g);
        EXPECT_EQ(OBJ_GROUP, g->or_kind);
        EXPECT_EQ(nullptr, g->or_next);
        EXPECT_EQ(1, g->or_selected);
        EXPECT_EQ(2, g->or_layer);
        // The node points are centred on the image whatever the file's
        // coordinates are (curves may bulge beyond them).
        const ObjTransform *t = g->or_transform;
        // The translation carries the middle of the base box to the image's centre. The sum is
        // widened to i64 before it is halved, so two large edges cannot overflow; the tolerance of
        // 1 covers rounding.
        EXPECT_NEAR(cx, ((i64)g->or_baseBox[0] + g->or_baseBox[2]) / 2 + t->ot_transX, 1);
        EXPECT_NEAR(cy, ((i64)g->or_baseBox[1] + g->or_baseBox[3]) / 2 + t->ot_transY, 1);
        EXPECT_LE(g->or_displayBox[0], cx);
        EXPECT_GE(g->or_displayBox[2], cx);
        EXPECT_LE(g->or_displayBox[1], cy);
        EXPECT_GE(g->or_displayBox[3], cy);
        ObjRecord *m = First();
        EXPECT_EQ(2, m->or_layer);
        if (ObjIsComposite(m->or_kind)) {
            i32 n = 0;
            for (ObjRecord *c = ObjMembers(m)->ol_head; c; c = c->or_next, n++)
                EXPECT_EQ(OBJ_CLOSED_PATH, c->or_kind);
            EXPECT_EQ(r.nodes, n);
        } else
            EXPECT_EQ(r.nodes, ObjPathOf(m)->op_count);
        EXPECT_EQ(r.nib, m->or_attr->oa_nibShape);
        if (r.nib) {
            EXPECT_EQ(r.nibWidth, m->or_attr->oa_nibWidth);
            EXPECT_EQ(r.nibWidth, m->or_attr->oa_nibHeight);
        }
        EXPECT_EQ(OBJ_FILL_SOLID, m->or_attr->oa_fillKind);
        if (r.fillGrey >= 0) {
            const ColorRec &c = m->or_attr->oa_points[0].gp_colour;
            EXPECT_EQ(r.fillGrey, c.cr_red);
            EXPECT_EQ(r.fillGrey, c.cr_blue);
            EXPECT_EQ(255, c.cr_alpha);
        }
        if (r.edgeBlackInk >= 0) {
            // Black by grey or by the black ink: the RGB bytes agree.
            const ColorRec &c = m->or_attr->oa_edgeColour;
            EXPECT_EQ(r.edgeBlackInk, c.cr_black);
            EXPECT_EQ(0, c.cr_red);
            EXPECT_EQ(255, c.cr_alpha);
        }
    }
}

TEST_F(AiImport, PointsControlsAndLineFlagsFollowTheCurveForms)
{
    ASSERT_EQ(1, AiReadFile(Fixture("twonodes-stroke").c_str(), &vi));
    const ObjPath *p = ObjPathOf(First());
    // A point is 32 units, so 320 is 10 points. The nodes keep the file's coordinates; the
    // centring lies in the group's transform, which is why no shift appears here.
    EXPECT_EQ(320, p->op_nodes[0].on_x);
    EXPECT_EQ(640, p->op_nodes[0].on_y);
    EXPECT_EQ(960, p->op_nodes[1].on_x);
    EXPECT_EQ(1280, p->op_nodes[1].on_y);
    EXPECT_EQ(48u, p->op_nodes[0].on_flags);
    EXPECT_EQ(48u, p->op_nodes[1].on_flags);

    ObjListFree(&w->ow_active.os_objects);
    ASSERT_EQ(1, AiReadFile(Fixture("curves").c_str(), &vi));
    p = ObjPathOf(First());
    // Coordinates are in points and are multiplied by 32 below. The flags follow the controls: 16
    // where the in-control lies on the node, 32 where the out-control does. The first node has its
    // in-control on (100, 100) and its out-control at (150, 50), so it gets 16; the third has both
    // away from the node and gets 0.
    struct N { i32 x, y, inX, inY, outX, outY; u32 flags; } want[] = {
        { 100, 100, 100, 100, 150, 50, 16 },     // m, then c's first control
        { 300, 100, 250, 50, 300, 100, 32 },     // c; v keeps the out-control on the point
        { 300, 250, 350, 150, 150, 300, 0 },     // v; y sets its out-control
        { 100, 200, 100, 200, 100, 200, 48 },    // y
    };
    ASSERT_EQ(4, p->op_count);
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        const ObjNode &n = p->op_nodes[i];
        EXPECT_EQ(want[i].x * 32, n.on_x);
        EXPECT_EQ(want[i].y * 32, n.on_y);
        EXPECT_EQ(want[i].inX * 32, n.on_inX);
        EXPECT_EQ(want[i].inY * 32, n.on_inY);
        EXPECT_EQ(want[i].outX * 32, n.on_outX);
        EXPECT_EQ(want[i].outY * 32, n.on_outY);
        EXPECT_EQ(want[i].flags, n.on_flags);
    }
}

TEST_F(AiImport, HostileTextsReadWithoutFault)
{
    const std::string tri = "0 0 m\n100 0 l\n50 80 l\nf\n";
    static const char nulText[] = "0 0 m\n\0\0\n100 0 l\n5\0 80 l\n50 80 l\nf\n";
    // The length comes from sizeof, less the terminator, because a string made from the bare
    // pointer would end at the first NUL.
    const std::string nul(nulText, sizeof nulText - 1);
    // An operator short of operands adds nothing, so the short-line row is left with too few nodes
    // for a fill. The two rows of blanks pin the length of a last line that has no line end: 122
    // blanks and f make 123 characters and the path is filled; with one blank more the f is lost.
    // An unclosed u leaves its two triangles as separate paths.
    struct Row {
        const char *what;
        std::string text;
        const char *kinds;
    } rows[] = {
        { "curves before m", "1 2 3 4 5 6 c\n1 2 3 4 y\n1 2 3 4 v\n7 8 9 1 2 3 C\n0 0 m\n10 0 l\n5 5 l\nf\n", "2" },
        { "missing operands", "m\n5 l\n1 2 3 c\n1 y\nk\nw\n1 2 3 K\ng\nf\n", "" },
        { "operands of a short line", "0 0 m\n10 l\n1 2 3 4 5 c\nf\n", "" },
        { "huge values", "1e30 1e30 m\n-1e30 1e30 l\nnan 1e999 l\n1e30 w\n2 g\n-5 G\nb\n", "2" },
        { "words for numbers", "x y m\nabc 1 l\n1 def l\nnan nan l\nf\n", "2" },
        { "LF", tri, "2" },
        { "CR", "0 0 m\r100 0 l\r50 80 l\rf\r", "2" },
        { "CRLF", "0 0 m\r\n100 0 l\r\n50 80 l\r\nf\r\n", "2" },
        { "no end of line", "0 0 m\n100 0 l\n50 80 l\nf", "2" },
        { "123 characters at the end", "0 0 m\n100 0 l\n50 80 l\n" + std::string(122, ' ') + "f", "2" },
        { "124 characters at the end", "0 0 m\n100 0 l\n50 80 l\n" + std::string(123, ' ') + "f", "" },
        { "124 characters then a line", "0 0 m\n100 0 l\n" + std::string(200, '9') + " l\n50 80 l\nf\n", "2" },
        { "NUL bytes", nul, "2" },
        { "U without u", "U\nU\n" + tri + "U\n", "2" },
        { "u never closed", "u\nu\n" + tri + tri, "22" },
        { "empty", "", "" },
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        ObjListFree(&w->ow_active.os_objects);
        // Malformed text is no failure: even the empty text answers 1 and shows no box.
        EXPECT_EQ(1, Text(r.text));
        EXPECT_EQ(r.kinds, Kinds());
        EXPECT_TRUE(Boxes.empty());
    }
}

TEST_F(AiImport, ValuesAreHeldToTheirLimits)
{
    // A finite value out of range is held at the limit on its side, while nan and 1e999, which
    // overflows a double, become 0. Grey is held to 0..1, so 7 g gives a byte of 255 and -3 G
    // gives 0.
    ASSERT_EQ(1, Text("1e30 -1e30 m\n-1e30 nan l\n0 1e999 l\n1e9 w\n7 g\n-3 G\nb\n"));
    ObjRecord *m = First();
    ASSERT_NE(nullptr, m);
    const ObjPath *p = ObjPathOf(m);
    EXPECT_EQ(AI_COORD_LIMIT, p->op_nodes[0].on_x);
    EXPECT_EQ(-AI_COORD_LIMIT, p->op_nodes[0].on_y);
    EXPECT_EQ(-AI_COORD_LIMIT, p->op_nodes[1].on_x);
    EXPECT_EQ(0, p->op_nodes[1].on_y);
    EXPECT_EQ(0, p->op_nodes[2].on_y);             // 1e999 is not finite: 0
    EXPECT_EQ(AI_WIDTH_LIMIT, m->or_attr->oa_nibWidth);
    EXPECT_EQ(255, m->or_attr->oa_points[0].gp_colour.cr_red);
    EXPECT_EQ(0, m->or_attr->oa_edgeColour.cr_red);
    ObjListFree(&w->ow_active.os_objects);
    ASSERT_EQ(1, Text("0 w\n0 0 m\n5 5 l\nS\n"));
    EXPECT_EQ(1, First()->or_attr->oa_nibWidth);

    // Reading stops at the first character that does not fit: "3x" is 3, and "abc", "nan" or a
    // lone sign, with no digit before the stop, is 0.
    struct Num { const char *text; double value; } nums[] = {
        { "1.5", 1.5 }, { "-2", -2 }, { ".25", 0.25 }, { "+7.", 7 }, { "1e3", 1000 }, { "2.5E-1", 0.25 },
        { "3x", 3 }, { "abc", 0 }, { "nan", 0 }, { "inf", 0 }, { "-", 0 }, { "1e999", 0 },
        { "0.000000000000000000000000001", 1e-27 }, { "123456789012345678901234", 1.2345678901234568e23 },
    };
    for (const Num &n : nums) {
        SCOPED_TRACE(n.text);
        EXPECT_DOUBLE_EQ(n.value, AiNumber(n.text, (i32)std::strlen(n.text)));
    }
}

TEST_F(AiImport, PathsKeepTheirFirst1023Nodes)
{
    std::string text = "0 0 m\n";
    // Odd steps write a line and even ones a curve, such as "1 1 l" and "1 2 3 4 2 2 c", so both
    // forms count towards the limit. The end point's x is the step number and so tells the node's
    // index; with the m, the text holds 1500 nodes.
    for (int i = 1; i < 1500; i++)
        text += (i % 2 ? "" : "1 2 3 4 ") + std::to_string(i) + " " + std::to_string(i % 7) + (i % 2 ? " l\n" : " c\n");
    ASSERT_EQ(1, Text(text + "f\n"));
    const ObjPath *p = ObjPathOf(First());
    ASSERT_EQ(AI_NODE_LIMIT, p->op_count);
    // Node 1022 still has its own x, so later points were dropped and did not overwrite the last
    // node kept.
    EXPECT_EQ(1022 * 32, p->op_nodes[1022].on_x);
}

TEST_F(AiImport, PlacingMakesTheHiddenActiveLayerUsable)
{
    LayerTable *t = LayerTableOf(&vi);
    // Both flags are taken away so that the import has to set them again; the group would
    // otherwise land on a layer that is hidden and locked.
    t->lt_records[t->lt_active].lr_flags &= ~(u32)(LAYER_VISIBLE | LAYER_EDITABLE);
    ObjRecord *old = ObjNew();
    old->or_kind = OBJ_RECT;
    old->or_layer = 1;
    old->or_selected = 1;
    ObjListAppend(&w->ow_active.os_objects, old);
    // The selection is built by hand, so the object's flag, ObjCurrent and the count have to agree
    // before the import replaces them.
    ObjCurrent = old;
    ObjSelectedCount = 1;
    ASSERT_EQ(1, AiReadFile(Fixture("triangle-grey").c_str(), &vi));
    EXPECT_EQ(LAYER_ALL, t->lt_records[t->lt_active].lr_flags);
    EXPECT_EQ(0, old->or_selected);
    // Sorted by layer: the group on the top layer comes after the old object.
    EXPECT_EQ(old, w->ow_active.os_objects.ol_head);
    ObjRecord *g = w->ow_active.os_objects.ol_tail;
    EXPECT_EQ(OBJ_GROUP, g->or_kind);
    EXPECT_EQ(1, g->or_selected);
    // The old selection is gone; the group is the one selected object.
    EXPECT_EQ(g, ObjCurrent);
    EXPECT_EQ(1, ObjSelectedCount);
    EXPECT_NE(0u, vi.vi_windowFlags & VIWIN_OBJCHANGED);
}

TEST_F(AiImport, FailuresAreReportedAndChangeNothing)
{
    const std::string missing = std::string(PV_TEST_DATA) + "/ai/no-such-file.ai";
    EXPECT_EQ(0, ImportAiFile(missing.c_str(), &vi));
    ASSERT_EQ(1u, Boxes.size());
    EXPECT_NE(std::string::npos, Boxes[0].find("no-such-file.ai"));
    EXPECT_EQ(nullptr, Group());

    // Every allocation of a compound import failing in turn: reported with
    // the failing module's name, or the import goes on without the lost object;
    // nothing leaks (the sanitizers check).
    bool sawBuffer = false, sawPath = false;
    for (int nth = 1; nth < 40; nth++) {
        SCOPED_TRACE(nth);
        Boxes.clear();
        ObjListFree(&w->ow_active.os_objects);
        ObjSetAllocFailure(nth);
        int r = AiReadFile(Fixture("compound").c_str(), &vi);
        // Disarmed before the results are read, so that the checks and the next round's freeing
        // run with working allocation.
        ObjSetAllocFailure(0);
        for (const std::string &b : Boxes) {
            EXPECT_EQ(0u, b.find("File: '")) << b;
            sawBuffer |= b.find("1032") != std::string::npos;
            sawPath |= b.find("636") != std::string::npos || b.find("645") != std::string::npos;
        }
        // Losing the first allocation must fail the whole import. A later one may cost a single
        // object and still answer 1, so r is not checked for those rounds.
        if (nth == 1) {
            EXPECT_EQ(0, r);
        }
    }
    // Which round hits which allocation is not fixed here; it is enough that each kind of report
    // turned up at least once.
    EXPECT_TRUE(sawBuffer);
    EXPECT_TRUE(sawPath);
}

}  // namespace
