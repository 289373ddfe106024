// Node editing on node arrays: the table of rectangles, ovals and joined
// curves, handle coupling, the node commands as nodes in and out, the
// hit test and band, XOR drawing balanced, and allocation failures that
// leave every object whole.
#include <gtest/gtest.h>
#include <map>
#include <tuple>
#include <vector>
#include "imagestore/vimage.h"
#include "objects/render/objdisp.h"
#include "objects/edit/objnodes.h"
#include "objects/render/objxor.h"
#include "shell/config.h"
#include "shell/mem.h"
#include "shell/report.h"

namespace {

// Count of message boxes since it was last set to 0. The commands report failure through the box,
// so a value above 0 after a command means that it gave up.
int Reports;
int Answer(PvHandle, const char *, const char *, u32) { Reports++; return 1; }

// Keyed by the exact end points in drawing order: the same line drawn from its other end is
// another key and does not cancel here.
std::map<std::tuple<i32, i32, i32, i32>, int> Lines;
void LineSeen(i32 x0, i32 y0, i32 x1, i32 y1) { Lines[{ x0, y0, x1, y1 }]++; }

using N = std::vector<ObjNode>;

// The usual path through the fixture: Curve or Box makes an object, Add puts it in the world and
// makes it current, Band builds the node table and marks nodes, a command runs, and Of reads back
// what it wrote to the object.
class Nodes : public ::testing::Test {
protected:
    VirtualImage vi = {};
    ObjWorld *w = nullptr;
    MessageBoxSeamFn savedBox = nullptr;

    void SetUp() override {
        Reports = 0;
        savedBox = MessageBoxSeam;
        MessageBoxSeam = Answer;
        ObjDisplayServicesReset();
        NodeHostReset();
        vi.vi_width = 1024;
        vi.vi_height = 1024;
        vi.vi_zoomX = vi.vi_zoomY = { 1, 1 };
        vi.vi_viewRight = 1023;
        vi.vi_viewTop = 1023;
        vi.vi_windowFlags = VIWIN_DRAW;
        w = ObjWorldNew(0);
        vi.vi_objWorld = w;
        // The world has to be attached and its outline flag set by now, since ObjWorldSyncView is
        // given the image alone.
        w->ow_outlineView = 1;
        ObjWorldSyncView(&vi);
        Lines.clear();
        XorLineTestHook = LineSeen;
    }
    // Order matters: the line hook goes first so that cleanup is not counted, and the node table
    // and current object go before the world whose objects they refer to. The last call disarms an
    // allocation failure that an early return from a test may have left armed.
    void TearDown() override {
        XorLineTestHook = nullptr;
        NodeTableFree();
        NodeHost.nh_setCurrent(nullptr, 0);
        ObjWorldFree(w);
        ObjDisplayServicesReset();
        MessageBoxSeam = savedBox;
        ObjSetAllocFailure(0);
    }

    // From here on the world's list holds the object. The selected count is set to 1 whatever was
    // added before, so a test with several rounds unlinks the previous object first.
    ObjRecord *Add(ObjRecord *o) {
        ObjListAppend(&w->ow_active.os_objects, o);
        o->or_selected = 1;
        NodeHost.nh_setCurrent(o, 1);
        return o;
    }
    // The identity transform makes stored node coordinates equal to object space, so the numbers
    // passed in can be compared directly with those read back. The curve is in no list yet: the
    // caller has to Add it or append it to a joined object's members.
    ObjRecord *Curve(const N &n, bool open) {
        ObjRecord *o = ObjNew();
        o->or_kind = open ? OBJ_OPEN_PATH : OBJ_CLOSED_PATH;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and compiles only in
        // functions returning void.
        EXPECT_EQ(1, ObjPathSet(o, n.data(), (i32)n.size()));
        const ObjRect unit = { 0, 0, 1000, 1000 };
        XformInit(o->or_transform, &unit);     // the identity
        ObjComputeBounds(o, o->or_transform, &vi);
        return o;
    }
    ObjRecord *Box(ObjKind kind, const ObjRect &r) {
        ObjRecord *o = ObjNew();
        o->or_kind = kind;
        EXPECT_EQ(1, ObjSetBoxGeometry(o, &r));
        return o;
    }
    // Bands the nodes (entry, index) and sets the count.
    void Band(std::vector<std::pair<i32, i32>> which) {
        // A failure here leaves Band alone, not the calling test.
        ASSERT_EQ(1, NodeTableBuild());
        for (auto [p, i] : which) {
            // Flag and count have to change together, as this goes round the code that otherwise
            // keeps them in step. { 0, 1 } and { 0, 3 } mark two nodes of entry 0 and add 2; an
            // index listed twice would be counted twice.
            NodeEditTable[p].np_nodes[i].on_flags |= NODE_BANDED;
            NodeBandedCount++;
        }
    }
    // Returns a copy, so the result stays valid after the object is freed. The object must be a
    // single open or closed path, not a joined one. Selection bits are dropped, leaving position,
    // handles and shape flags to compare.
    static N Of(ObjRecord *o) {
        ObjPath *p = ObjPathOf(o);
        N n(p->op_nodes, p->op_nodes + p->op_count);
        for (ObjNode &x : n)
            x.on_flags &= ~(u32)(NODE_PICKED | NODE_BANDED);
        return n;
    }
    // XOR drawing undoes itself on the second pass, so even counts mean an unchanged view. An
    // empty map passes too, which is why a caller first checks that something was drawn.
    bool Balanced() const {
        for (auto &[k, c] : Lines)
            if (c % 2)
                return false;
        return true;
    }
};

// Both handles lie on the node, which makes a straight segment when the neighbour's handle does
// the same.
ObjNode P(i32 x, i32 y, u32 f = 0) { return { x, y, x, y, x, y, f }; }
// Arguments run node, incoming handle, outgoing handle, flags.
ObjNode C(i32 x, i32 y, i32 ix, i32 iy, i32 ox, i32 oy, u32 f) { return { x, y, ix, iy, ox, oy, f }; }

void ExpectNodes(const N &want, const N &got, const char *what)
{
    // The size check has to end the function, or the loop would index past the shorter list.
    ASSERT_EQ(want.size(), got.size()) << what;
    for (size_t i = 0; i < want.size(); i++) {
        const ObjNode &a = want[i], &b = got[i];
        EXPECT_TRUE(a.on_x == b.on_x && a.on_y == b.on_y && a.on_inX == b.on_inX && a.on_inY == b.on_inY &&
                    a.on_outX == b.on_outX && a.on_outY == b.on_outY && a.on_flags == b.on_flags)
            << what << " node " << i << ": got (" << b.on_x << "," << b.on_y << " in " << b.on_inX << ","
            << b.on_inY << " out " << b.on_outX << "," << b.on_outY << " f " << b.on_flags << ")";
    }
}

TEST_F(Nodes, RectanglesAndOvalsGiveTheirNodesInObjectSpace)
{
    ObjRecord *r = Add(Box(OBJ_RECT, { -2000, -1000, 6000, 3000 }));
    ASSERT_EQ(1, NodeTableBuild());
    // The order starts at the corner with the larger x and y, then y falls, x falls and y rises
    // again. Flag value 60 is 12 for a cusp plus 48 for straight lines on both sides.
    ASSERT_EQ(1, NodeEditCount);
    ExpectNodes({ P(6000, 3000, 60), P(6000, -1000, 60), P(-2000, -1000, 60), P(-2000, 3000, 60) },
                N(NodeEditTable[0].np_nodes, NodeEditTable[0].np_nodes + 4), "rectangle");
    (void)r;
    i32 count = 0;
    const i32 box[4] = { -10000, -10000, 10000, 10000 };
    // Handles sit 0.55 of the radius from their node, the usual cubic approximation of a quarter
    // circle: 10000 * 0.55 = 5500, so node 0 at (0, 10000) leaves towards (5500, 10000) and node 1
    // is entered from (10000, 5500).
    ObjNode *o = OvalToNodes(box, &count);
    ExpectNodes({ C(0, 10000, -5500, 10000, 5500, 10000, 0), C(10000, 0, 10000, 5500, 10000, -5500, 0),
                  C(0, -10000, 5500, -10000, -5500, -10000, 0), C(-10000, 0, -10000, -5500, -10000, 5500, 0) },
                N(o, o + count), "oval");
    // The node array belongs to the caller.
    MemFree(o);
}

TEST_F(Nodes, TextGroupsAndSeveralSelectedGetNoTable)
{
    ObjRecord *g = ObjNew();
    g->or_kind = OBJ_GROUP;
    ObjMembersSet(g);
    Add(g);
    // Success with a null table: an object without editable nodes is not an error.
    EXPECT_EQ(1, NodeTableBuild());
    EXPECT_EQ(nullptr, NodeEditTable);
    NodeHost.nh_setCurrent(g, 2);
    // The record still holds a member list and only claims to be a path, so the count of 2 alone
    // has to turn it away; reading its geometry as nodes would go wrong.
    g->or_kind = OBJ_OPEN_PATH;
    EXPECT_EQ(1, NodeTableBuild());
    EXPECT_EQ(nullptr, NodeEditTable);
    // The true kind has to be back before TearDown, since freeing the object depends on what its
    // geometry holds.
    g->or_kind = OBJ_GROUP;
}

TEST_F(Nodes, JoinedCurvesGiveOneEntryPerMember)
{
    ObjRecord *j = ObjNew();
    j->or_kind = OBJ_JOINED;
    ObjMembersSet(j);
    // Members hang on the joined object only. Put in the world's list as well they would have two
    // owners.
    ObjListAppend(ObjMembers(j), Curve({ P(0, 0), P(100, 0) }, true));
    ObjListAppend(ObjMembers(j), Curve({ P(0, 500), P(100, 500), P(100, 900) }, true));
    const ObjRect unit = { 0, 0, 1000, 1000 };
    XformInit(j->or_transform, &unit);
    j->or_transform->ot_transX = 7;
    Add(j);
    ASSERT_EQ(1, NodeTableBuild());
    ASSERT_EQ(2, NodeEditCount);
    EXPECT_EQ(3, NodeEditTable[1].np_count);
    // The table holds nodes after the joined object's own transform: the member's x of 100 plus
    // the shift of 7.
    EXPECT_EQ(107, NodeEditTable[1].np_nodes[1].on_x);
}

TEST(NodeMoveBy, CouplesTheOtherHandleByTheFlags)
{
    // Mode 11 moves the node with both handles, 12 the incoming handle, 13 the outgoing one, and
    // 14 changes nothing. In the smooth row the incoming handle goes to (-30, -40), 50 long, so
    // the outgoing one turns opposite and keeps its length of 50 at (30, 40). With bit 8 it is
    // mirrored outright: (-30, 30) gives (30, -30). Once the incoming handle lies on the node
    // there is no direction to follow, and the other handle stays where it was.
    struct Case { ObjNode in; i32 mode, dx, dy; ObjNode out; } cases[] = {
        { C(0, 0, -30, 0, 30, 0, 0), 12, 10, 0, C(0, 0, -20, 0, 20, 0, 0) },             // symmetrical
        { C(0, 0, -30, 0, 50, 0, 8), 12, 0, 30, C(0, 0, -30, 30, 30, -30, 8) },          // bit 8 alone mirrors
        { C(0, 0, -30, 0, 50, 0, 4), 12, 0, -40, C(0, 0, -30, -40, 30, 40, 4) },         // smooth: keeps 50
        { C(0, 0, -30, 0, 50, 0, 4), 12, 30, 0, C(0, 0, 0, 0, 50, 0, 4) },               // on the node
        { C(0, 0, -30, 0, 50, 0, 12), 13, 5, 5, C(0, 0, -30, 0, 55, 5, 12) },            // cusp
        { C(1, 2, 3, 4, 5, 6, 0), 11, 10, 20, C(11, 22, 13, 24, 15, 26, 0) },
        { C(1, 2, 3, 4, 5, 6, 0), 14, 10, 20, C(1, 2, 3, 4, 5, 6, 0) },
    };
    for (const Case &c : cases) {
        ObjNode n = c.in;
        NodeMoveBy(&n, c.mode, c.dx, c.dy);
        ExpectNodes({ c.out }, { n }, "move");
    }
}

// One command on one curve: nodes in, the selected indices, nodes out.
struct CmdCase {
    const char *what;
    bool open;
    N in;
    // Indices into the only table entry, since the input is a single curve.
    std::vector<i32> selected;
    int id;
    N out;
    // Kept apart from open because joining the two ends of one curve closes it.
    bool outOpen;
};

// For the shape commands, "sym 30/50" starts with an incoming handle 30 long and an outgoing one
// at (100, 50). The outgoing one leads: symmetrical mirrors it to (100, -50), flat turns the
// incoming one to the same direction but keeps its length, (100, -30). Handles already in line, as
// in "asym", stay and only the flags change. A node with lines on both sides keeps its line bits,
// hence 48 after "sym on lines".
TEST_F(Nodes, CommandsChangeTheNodesAsTheTableSays)
{
    // The plain numbers in the rows combine these bits: 28 is NODE_LINE_IN with 12, 44 is
    // NODE_LINE_OUT with 12. A segment is described by two nodes, the outgoing side of its first
    // and the incoming side of its last, so making it a line or a curve changes both.
    const u32 F = 12, L = NODE_LINE_IN | NODE_LINE_OUT | F;
    // Adding splits the segment that ends at the selected node by repeated halving, each half
    // rounded down. Between (-1, -1) and (-4, -8) the middle is (-3, -5), the handles (-2, -3) and
    // (-4, -7), and their middle (-3, -5) is the new node. Rounding towards zero would give other
    // numbers. Node 0 of a closed curve ends the closing segment; on an open one no segment ends
    // there, so a node is put on the same spot. A curve cut down to one node gets it twice, as a
    // path keeps at least two.
    const CmdCase cases[] = {
        { "cusp on lines", false, { P(0, 0, L), P(100, 0, L), P(100, 100, L) }, { 1 }, 28306,
          { P(0, 0, L), P(100, 0, L), P(100, 100, L) }, false },
        { "sym on lines", false, { P(0, 0, L), P(100, 0, L), P(100, 100, L) }, { 1 }, 28309,
          { P(0, 0, L), P(100, 0, 48), P(100, 100, L) }, false },
        { "sym 30/50", true, { P(0, 0), C(100, 0, 70, 0, 100, 50, 4), P(200, 0) }, { 1 }, 28309,
          { P(0, 0), C(100, 0, 100, -50, 100, 50, 0), P(200, 0) }, true },
        { "flat keeps 30", true, { P(0, 0), C(100, 0, 70, 0, 100, 50, 12), P(200, 0) }, { 1 }, 28307,
          { P(0, 0), C(100, 0, 100, -30, 100, 50, 4), P(200, 0) }, true },
        { "asym", true, { P(0, 0), C(100, 0, 70, 0, 130, 0, 0), P(200, 0) }, { 1 }, 28308,
          { P(0, 0), C(100, 0, 70, 0, 130, 0, 4), P(200, 0) }, true },
        { "lines on open node 0", true, { C(0, 0, -9, 0, 9, 9, 0), C(100, 0, 90, 0, 110, 0, 0) }, { 0 }, 28310,
          { C(0, 0, 0, 0, 9, 9, 28), C(100, 0, 90, 0, 110, 0, 0) }, true },
        { "lines on closed node 0", false, { C(0, 0, -9, 0, 9, 9, 0), C(100, 0, 90, 0, 110, 5, 0) }, { 0 }, 28310,
          { C(0, 0, 0, 0, 9, 9, 28), C(100, 0, 90, 0, 100, 0, 44) }, false },
        { "curves", false, { P(0, 0, L), P(100, 0, L) }, { 1 }, 28311,
          { P(0, 0, NODE_LINE_IN | F), P(100, 0, NODE_LINE_OUT | F) }, false },
        { "add on a straight segment", true, { P(-1, -1), P(-4, -8) }, { 1 }, 28303,
          { P(-1, -1), C(-3, -5, -2, -3, -4, -7, 12), P(-4, -8) }, true },
        { "add on open node 0", true, { C(0, 0, -5, 0, 5, 0, 0), P(100, 0) }, { 0 }, 28303,
          { P(0, 0, 12), C(0, 0, 0, 0, 5, 0, 0), P(100, 0) }, true },
        { "add on closed node 0", false, { P(0, 0), P(100, 0), P(100, 100) }, { 0 }, 28303,
          { C(50, 50, 75, 75, 25, 25, 12), P(0, 0), C(100, 0, 100, 0, 100, 0, 0), C(100, 100, 100, 100, 100, 100, 0) }, false },
        { "delete to one", false, { P(0, 0), C(100, 0, 90, 0, 110, 0, 4), P(100, 100) }, { 0, 2 }, 28302,
          { P(100, 0, 4), P(100, 0, 4) }, false },
        { "delete one", true, { P(0, 0), P(100, 0), P(100, 100) }, { 1 }, 28302,
          { P(0, 0), P(100, 100) }, true },
        { "join ends of one", true, { C(0, 0, -5, 0, 5, 0, 0), C(100, 0, 90, 0, 110, 0, 0) }, { 0, 1 }, 28305,
          { C(0, 0, 0, 0, 5, 0, 0), C(100, 0, 90, 0, 100, 0, 0) }, false },
    };
    for (const CmdCase &c : cases) {
        ObjRecord *o = Add(Curve(c.in, c.open));
        std::vector<std::pair<i32, i32>> sel;
        for (i32 i : c.selected)
            sel.push_back({ 0, i });
        Band(sel);
        NodeCommand(c.id, &vi);
        // The command has to keep the same record. The cleanup at the end of the round relies on
        // it, as it unlinks and frees o.
        ASSERT_EQ(o, NodeHost.nh_current()) << c.what;
        ExpectNodes(c.out, Of(o), c.what);
        EXPECT_EQ(c.outOpen ? OBJ_OPEN_PATH : OBJ_CLOSED_PATH, o->or_kind) << c.what;
        EXPECT_EQ(0, o->or_transform->ot_angle);
        // Nodes are written back in object space, so the transform must be left without rotation
        // or scaling; otherwise it would be applied to them a second time.
        EXPECT_EQ(o->or_transform->ot_width0, o->or_transform->ot_width) << c.what;
        EXPECT_EQ(0, Reports) << c.what;
        // The table describes o, so it goes first; then o leaves the list before it is freed, so
        // the list never points at a freed record.
        NodeTableFree();
        ObjListUnlink(&w->ow_active.os_objects, o);
        ObjFree(o);
    }
}

TEST_F(Nodes, DeleteOfEveryNodeRemovesTheObjectAndItsTable)
{
    // Once the delete has run, o counts as gone and is not read again; the remaining checks look
    // at the host and the list.
    ObjRecord *o = Add(Curve({ P(0, 0), P(100, 0) }, true));
    Band({ { 0, 0 }, { 0, 1 } });
    NodeDelete(&vi);
    EXPECT_EQ(nullptr, NodeHost.nh_current());
    EXPECT_EQ(0, NodeHost.nh_selectedCount());
    EXPECT_EQ(nullptr, NodeEditTable);
    EXPECT_EQ(nullptr, w->ow_active.os_objects.ol_head);
    (void)o;
}

TEST_F(Nodes, DeleteOnATableWithoutEntriesKeepsTheObject)
{
    // A join without members (only a damaged file holds one) gives a table
    // of no entries: nothing is deleted, nothing is freed.
    ObjRecord *j = ObjNew();
    j->or_kind = OBJ_JOINED;
    ObjMembersSet(j);
    Add(j);
    ASSERT_EQ(1, NodeTableBuild());
    // An empty table differs from no table. Comparing banded nodes with all nodes would find 0 and
    // 0 equal here and take the object for fully selected, so the delete needs to treat this case
    // apart.
    ASSERT_NE(nullptr, NodeEditTable);
    ASSERT_EQ(0, NodeEditCount);
    NodeDelete(&vi);
    EXPECT_EQ(j, NodeHost.nh_current());
    EXPECT_EQ(1, NodeHost.nh_selectedCount());
    EXPECT_EQ(j, w->ow_active.os_objects.ol_head);
    EXPECT_EQ(OBJ_JOINED, j->or_kind);
}

TEST_F(Nodes, JoinOrdersAndDeleteOfAMemberOfTwo)
{
    // The two chosen ends have to become neighbours, with all four nodes kept. The first curve
    // keeps its direction in each row and the second is put behind or before it, reversed where
    // needed: for { 1, 1 } the nodes 50, 60 become 60, 50 so that 10 meets 60; for { 0, 0 } they
    // come reversed in front so that 50 meets 0.
    struct Case { i32 a, b; N out; } cases[] = {
        { 1, 0, { P(0, 0), P(10, 0), P(50, 0), P(60, 0) } },       // a last, b first
        { 0, 1, { P(50, 0), P(60, 0), P(0, 0), P(10, 0) } },       // a first, b last
        { 1, 1, { P(0, 0), P(10, 0), P(60, 0), P(50, 0) } },       // a last, b last
        { 0, 0, { P(60, 0), P(50, 0), P(0, 0), P(10, 0) } },       // a first, b first
    };
    for (const Case &c : cases) {
        ObjRecord *j = ObjNew();
        j->or_kind = OBJ_JOINED;
        ObjMembersSet(j);
        ObjListAppend(ObjMembers(j), Curve({ P(0, 0), P(10, 0) }, true));
        ObjListAppend(ObjMembers(j), Curve({ P(50, 0), P(60, 0) }, true));
        const ObjRect unit = { 0, 0, 1000, 1000 };
        XformInit(j->or_transform, &unit);
        Add(j);
        Band({ { 0, c.a }, { 1, c.b } });
        EXPECT_EQ(1, NodeCanJoin());
        NodeJoin(&vi);
        // The joined record may be replaced, so the result is asked from the host and j is not
        // used again.
        ObjRecord *now = NodeHost.nh_current();
        ASSERT_NE(nullptr, now);
        ASSERT_EQ(OBJ_OPEN_PATH, now->or_kind) << "the one member left takes the joined object's place";
        EXPECT_EQ(now, w->ow_active.os_objects.ol_head);
        ExpectNodes(c.out, Of(now), "join");
        NodeTableFree();
        ObjListUnlink(&w->ow_active.os_objects, now);
        ObjFree(now);
    }
    ObjRecord *j = ObjNew();
    j->or_kind = OBJ_JOINED;
    ObjMembersSet(j);
    ObjListAppend(ObjMembers(j), Curve({ P(0, 0), P(10, 0) }, true));
    ObjListAppend(ObjMembers(j), Curve({ P(50, 0), P(60, 0) }, true));
    Add(j);
    // Both nodes of the first member: the member goes, and a join with a single member left turns
    // into that plain curve.
    Band({ { 0, 0 }, { 0, 1 } });
    NodeDelete(&vi);
    ObjRecord *now = NodeHost.nh_current();
    ASSERT_NE(nullptr, now);
    EXPECT_EQ(OBJ_OPEN_PATH, now->or_kind);
    EXPECT_EQ(1, now->or_selected);
    // Head and tail both have to name the replacement. A stale tail would send the next append to
    // a record no longer in the list.
    EXPECT_EQ(now, w->ow_active.os_objects.ol_head);
    EXPECT_EQ(now, w->ow_active.os_objects.ol_tail);
    ExpectNodes({ P(50, 0), P(60, 0) }, Of(now), "member left");
}

TEST_F(Nodes, BreakCounts)
{
    // A closed curve at one node: an open curve with one node more.
    ObjRecord *o = Add(Curve({ P(0, 0), P(100, 0), P(100, 100) }, false));
    Band({ { 0, 1 } });
    EXPECT_EQ(1, NodeCanBreak());
    BreakAtNodes(&vi);
    EXPECT_EQ(OBJ_OPEN_PATH, o->or_kind);
    // The path starts at the broken node, runs round past the old start and ends on a copy of that
    // node: 3 nodes become 4, beginning and ending at (100, 0).
    ExpectNodes({ P(100, 0), P(100, 100), P(0, 0), P(100, 0) }, Of(o), "opened");
    NodeTableFree();
    ObjListUnlink(&w->ow_active.os_objects, o);
    ObjFree(o);
    // An open curve at two inner nodes: a joined object of three curves.
    o = Add(Curve({ P(0, 0), P(10, 0), P(20, 0), P(30, 0), P(40, 0) }, true));
    // Each break point is needed by the curves on both sides, so 5 nodes and 2 breaks give 7
    // nodes, shared out as 2, 2 and 3.
    Band({ { 0, 1 }, { 0, 3 } });
    BreakAtNodes(&vi);
    ObjRecord *j = NodeHost.nh_current();
    ASSERT_EQ(OBJ_JOINED, j->or_kind);
    EXPECT_EQ(j, w->ow_active.os_objects.ol_head);
    std::vector<N> pieces;
    for (ObjRecord *m = ObjMembers(j)->ol_head; m; m = m->or_next)
        pieces.push_back(Of(m));
    // Has to stop the test, as the lines below index three pieces.
    ASSERT_EQ(3u, pieces.size());
    // The stretch after the last break comes first among the members; the cut pieces follow in
    // path order.
    ExpectNodes({ P(30, 0), P(40, 0) }, pieces[0], "kept");
    ExpectNodes({ P(0, 0), P(10, 0) }, pieces[1], "first cut");
    ExpectNodes({ P(10, 0), P(20, 0), P(30, 0) }, pieces[2], "second cut");
}

TEST_F(Nodes, FailureAtEachAllocationLeavesEveryObjectWhole)
{
    const N in = { P(0, 0), C(100, 0, 70, 0, 100, 50, 4), P(200, 0), P(300, 50) };
    // Covers the ids of the command table and also 28304, which has no row there.
    for (int id = 28302; id <= 28311; id++) {
        // Each round lets a later allocation fail, until a round reports nothing. The limit of 40
        // only keeps a command that goes on failing from looping for ever.
        for (int nth = 1; nth < 40; nth++) {
            // Object and table are made before the failure is armed, so that nth counts the
            // command's own allocations.
            ObjRecord *o = Add(Curve(in, true));
            Band({ { 0, 1 }, { 0, 2 } });
            Reports = 0;
            ObjSetAllocFailure(nth);
            NodeCommand(id, &vi);
            // Disarmed at once, otherwise the checks and the next round's setup could be hit.
            ObjSetAllocFailure(0);
            ObjRecord *now = NodeHost.nh_current();
            (void)o;
            if (Reports) {
                ASSERT_NE(nullptr, now) << id << " at " << nth;
                // Even a failed command may have changed a plain curve into a joined one, so the
                // members are checked along with the object itself.
                std::vector<ObjRecord *> all = { now };
                if (now->or_kind == OBJ_JOINED)
                    for (ObjRecord *m = ObjMembers(now)->ol_head; m; m = m->or_next)
                        all.push_back(m);
                for (ObjRecord *x : all) {
                    if (x->or_kind == OBJ_JOINED)
                        continue;
                    ASSERT_TRUE(x->or_kind == OBJ_OPEN_PATH || x->or_kind == OBJ_CLOSED_PATH) << id << " at " << nth;
                    ASSERT_NE(nullptr, x->or_geometry) << id << " at " << nth;
                    // Two nodes is the least a path may have; fewer would mean that the command
                    // stopped halfway through its edit.
                    EXPECT_GE(ObjPathOf(x)->op_count, 2) << id << " at " << nth;
                }
            }
            NodeTableFree();
            if (now) {
                ObjListUnlink(&w->ow_active.os_objects, now);
                ObjFree(now);
            }
            NodeHost.nh_setCurrent(nullptr, 0);
            // No report means that the command got past its nth allocation request or made fewer,
            // so higher values would repeat the same run.
            if (!Reports)
                break;
        }
    }
}

// NodeHitTest answers with the part that was hit, in the numbers NodeMoveBy takes as its mode: 11
// for a node, 12 for its incoming handle, 0 for nothing.
TEST_F(Nodes, HitTestToleranceTiesAndBand)
{
    ObjectMinFindRadius = 5;
    ObjView v;
    ObjViewOf(&vi, &v);
    i32 rx = 8, ry = 8;
    // Eight window pixels become object units here, so that nodes 0 and 1 lie exactly that far
    // apart and a press on node 1 is a borderline hit on node 0.
    ViewLengthToObj(&rx, &ry, &v);
    Add(Curve({ P(4096, 4096, NODE_LINE_OUT | NODE_LINE_IN | 12), P(4096 + rx, 4096), P(8192, 8192) }, true));
    ASSERT_EQ(1, NodeTableBuild());
    i32 wx = 4096 + rx, wy = 4096;
    ObjToWindow(&wx, &wy, &v);
    // On node 1, exactly rx from node 0: node 0, earlier in the path, wins.
    EXPECT_EQ(11, NodeHitTest(wx, wy, &vi));
    EXPECT_EQ(0, NodeCurrentIndex);
    EXPECT_EQ(1, NodePickedCount);
    // The line handles of node 0 are never grabbed: a press there picks it again.
    EXPECT_EQ(11, NodeHitTest(wx, wy, &vi));
    // A node whose handles lie on it and whose segments are curves: the
    // second press grabs its incoming handle.
    i32 x2 = 8192, y2 = 8192;
    ObjToWindow(&x2, &y2, &v);
    EXPECT_EQ(11, NodeHitTest(x2, y2, &vi));
    EXPECT_EQ(2, NodeCurrentIndex);
    // Same point, other answer: handles can be grabbed only on a node already picked, and the
    // press before has just picked node 2.
    EXPECT_EQ(12, NodeHitTest(x2, y2, &vi));
    // A miss leaves the pick alone, as the count of 1 after the empty band below shows.
    EXPECT_EQ(0, NodeHitTest(x2 + 40, y2 + 40, &vi));
    // A band holding nothing keeps the selection; one over nodes 0 and 1
    // bands them and ends the pick.
    const i32 none[4] = { 20000, 20000, 21000, 21000 };
    NodeBandSelect(none, &vi);
    EXPECT_EQ(1, NodePickedCount);
    // A band without height still holds nodes lying on its edges: node 0 has its y and node 1 sits
    // exactly on the right end.
    const i32 two[4] = { 4000, 4096, 4096 + rx, 4096 };
    NodeBandSelect(two, &vi);
    EXPECT_EQ(0, NodePickedCount);
    // Picked and banded exclude each other, so the two counts are checked together.
    EXPECT_EQ(2, NodeBandedCount);
}

int Checkpoints;
// Returns 1, a checkpoint that worked, so that the edit goes ahead.
int CountCheckpoint(const i32 *, VirtualImage *) { Checkpoints++; return 1; }
// Rounds to the nearest 1000 for the positive coordinates used here: 4100 + 500 = 4600, divided
// and multiplied back gives 4000. The result tells whether the point moved, which is why it is
// worked out before the new values are stored.
int Grid(i32 *x, i32 *y, VirtualImage *)
{
    const i32 nx = (*x + 500) / 1000 * 1000, ny = (*y + 500) / 1000 * 1000;
    const int moved = nx != *x || ny != *y;
    *x = nx;
    *y = ny;
    return moved;
}

// The host functions set here are not put back at the end; NodeHostReset in the next SetUp does
// that.
TEST_F(Nodes, ClicksAndDragsWriteTheNodesBack)
{
    NodeHost.nh_checkpoint = CountCheckpoint;
    Checkpoints = 0;
    ObjView v;
    ObjViewOf(&vi, &v);
    ObjRecord *o = Add(Curve({ P(4100, 4100), P(9000, 9000) }, true));
    ASSERT_EQ(1, NodeTableBuild());
    i32 x = 4100, y = 4100;
    ObjToWindow(&x, &y, &v);
    // Without a grid a click changes nothing and takes no checkpoint.
    ASSERT_EQ(11, NodeHitTest(x, y, &vi));
    EXPECT_EQ(1, NodeDragApply(4100, 4100, 4100, 4100, &vi));
    // A checkpoint for a click without effect would replace the user's last undo state with an
    // identical one.
    EXPECT_EQ(0, Checkpoints);
    EXPECT_EQ(4100, ObjPathOf(o)->op_nodes[0].on_x);
    // On a grid the click applies the snapped point, and the node stays picked.
    NodeHost.nh_snap = Grid;
    NodeDeselectAll(&vi);       // else the press grabs the handle lying on the node
    ASSERT_EQ(11, NodeHitTest(x, y, &vi));
    *NodeHost.nh_dragMode = 11;
    EXPECT_EQ(1, NodeDragApply(4100, 4100, 4100, 4100, &vi));
    EXPECT_EQ(1, Checkpoints);
    // Press and release are the same point, but snapping turns 4100 into 4000, so the click
    // becomes a move by -100 and needs its checkpoint.
    EXPECT_EQ(4000, ObjPathOf(o)->op_nodes[0].on_x);
    EXPECT_EQ(1, NodePickedCount);
    ASSERT_NE(nullptr, NodeEditTable);
    EXPECT_TRUE(NodeEditTable[0].np_nodes[0].on_flags & NODE_PICKED);
    // Snapping is off again so that the drag of 100 below arrives unrounded.
    NodeHost.nh_snap = [](i32 *, i32 *, VirtualImage *) { return 0; };
    NodeTableFree();
    ObjListUnlink(&w->ow_active.os_objects, o);
    ObjFree(o);

    // A rotated rectangle dragged by a node becomes a closed curve with an
    // identity transform holding the rotated corners.
    o = Add(Box(OBJ_RECT, { 2000, 2000, 6000, 4000 }));
    // Tenths of a degree, a quarter turn. It has to be set before the table is built, because the
    // table takes its nodes through the transform.
    o->or_transform->ot_angle = 900;
    ASSERT_EQ(1, NodeTableBuild());
    // Copied, because the write-back below may free or rebuild the table.
    const N corners(NodeEditTable[0].np_nodes, NodeEditTable[0].np_nodes + 4);
    // Nodes 0 and 1 end the right edge, 2000 high before the turn; afterwards the same 2000 lies
    // in x. One unit is allowed for rounding.
    EXPECT_NEAR(2000, corners[0].on_x - corners[1].on_x, 1) << "turned: the right edge lies across";
    x = corners[2].on_x;
    y = corners[2].on_y;
    ObjToWindow(&x, &y, &v);
    ASSERT_EQ(11, NodeHitTest(x, y, &vi));
    *NodeHost.nh_dragMode = 11;
    NodeHost.nh_dragDelta[0] = 100;
    NodeHost.nh_dragDelta[1] = 0;
    // A failure at each allocation of the write-back leaves the rectangle whole.
    for (int nth = 1;; nth++) {
        Reports = 0;
        ObjSetAllocFailure(nth);
        const int r = NodeDragApply(0, 0, 100, 0, &vi);
        ObjSetAllocFailure(0);
        if (r)
            break;
        EXPECT_GT(Reports, 0);
        // The rectangle may become a curve only when everything needed has been allocated, so
        // after a failure it is still of its old kind.
        ASSERT_EQ(OBJ_RECT, o->or_kind) << nth;
        ASSERT_NE(nullptr, o->or_geometry);
        // The loop has no condition of its own; this bound ends it if the call goes on failing.
        ASSERT_LT(nth, 30);
        // Pick and drag mode are set anew, so that each try starts from the same press whatever
        // the failed one left behind.
        NodeCurrentPath = 0;
        NodeCurrentIndex = 2;
        NodePickedCount = 1;
        *NodeHost.nh_dragMode = 11;
    }
    ASSERT_EQ(OBJ_CLOSED_PATH, o->or_kind);
    EXPECT_EQ(0, o->or_transform->ot_angle);
    N got = Of(o);
    ASSERT_EQ(4u, got.size());
    for (int i = 0; i < 4; i++) {
        // Only the dragged corner, index 2, moves by 100; the others must equal the rotated
        // corners exactly, without a second rounding.
        EXPECT_EQ(corners[i].on_x + (i == 2 ? 100 : 0), got[i].on_x) << i;
        EXPECT_EQ(corners[i].on_y, got[i].on_y) << i;
    }
    *NodeHost.nh_dragMode = 0;
    NodeHost.nh_dragDelta[0] = 0;
}

TEST_F(Nodes, MarkersDrawnTwiceLeaveTheViewAsItWas)
{
    Add(Box(OBJ_OVAL, { 1000, 1000, 9000, 9000 }));
    // Draws without a NodeTableBuild before it: the call makes the table that is read further
    // down.
    NodeDrawAll(1, &vi);
    // Without this the balance check would also pass if nothing had been drawn.
    EXPECT_FALSE(Lines.empty());
    NodeDrawAll(1, &vi);
    EXPECT_TRUE(Balanced());
    ObjView v;
    ObjViewOf(&vi, &v);
    const ObjNode n0 = NodeEditTable[0].np_nodes[0];
    i32 x = n0.on_x, y = n0.on_y;
    ObjToWindow(&x, &y, &v);
    Lines.clear();
    NodeDrawAll(1, &vi);
    // Picking changes how the node is marked, so the hit test has to bring the drawn markers in
    // line with the new state, or the last draw would leave lines behind.
    ASSERT_EQ(11, NodeHitTest(x, y, &vi));
    *NodeHost.nh_dragMode = 11;
    NodeDragFeedback(&vi);          // erase at the press
    // The offset may change only between an erase and the next draw. An erase with another offset
    // than the draw before it would miss the old lines and add new ones.
    NodeHost.nh_dragDelta[0] = 300;
    NodeDragFeedback(&vi);          // draw moved
    NodeDragFeedback(&vi);          // erase moved
    NodeHost.nh_dragDelta[0] = 0;
    NodeDragFeedback(&vi);          // back at the press
    NodeDrawAll(1, &vi);            // the picked table removes it all
    EXPECT_TRUE(Balanced());
    *NodeHost.nh_dragMode = 0;
}

}  // namespace
