// The Arrange commands on lists of labelled rectangles: restacking with the
// layer rules, group and ungroup, join and union dissolving groups and
// texts, crop and drill member order, breaking apart, the crop predicate,
// and nothing changed when the checkpoint or an allocation fails.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "common/drawimage.h"
#include "imagestore/vimage.h"
#include "objects/render/objdisp.h"
#include "objects/edit/objframe.h"
#include "objects/edit/objquery.h"
#include "objects/edit/objselect.h"
#include "objects/render/objxor.h"
#include "objects/model/layertable.h"
#include "objects/edit/objarrng.h"
#include "labelled.h"
#include "shell/config.h"
#include "shell/report.h"

namespace {

// These counters sit outside the fixture because the hooks that raise them are plain functions,
// and a lambda that captured the fixture could not be stored there. SetUp zeroes them, and some
// tests zero them again just before the step they measure.
int Reports;
int RowsBegun;
// Holds the message box hook found by SetUp until TearDown puts it back, so the counting one does
// not outlive the test.
MessageBoxSeamFn SavedSeam;

// Gives each test an image with three layers and a world whose objects carry a one-letter label in
// or_glyphChar. A test builds its list with Make, Add, Compound or Text, picks objects with
// Select, runs a command, and reads the result back as strings through Order, Layers and
// SelectedLabels. The list runs from back to front: the head is the lowest object and the tail the
// topmost. The selection count and the current object are globals, so both SetUp and TearDown
// clear them.
class Arrange : public ::testing::Test {
protected:
    VirtualImage vi = {};
    ObjWorld *w = nullptr;

    void SetUp() override {
        Reports = RowsBegun = 0;
        // The reset comes first, because it would wipe out the services set on the lines after it.
        ObjDisplayServicesReset();
        ObjDisplay.ds_frameFeedback = FrameFeedback;
        ObjDisplay.ds_render = RenderNothing;
        // Counts each start of painting, which lets a test tell whether a command redrew the image
        // without looking at pixels.
        ObjDisplay.ds_rowsBegin = [](VirtualImage *, const PolyRect *) { RowsBegun++; return 1; };
        SavedSeam = MessageBoxSeam;
        // Counts the box and answers OK at once, where a real one would wait for a user and hang
        // the run.
        MessageBoxSeam = [](PvHandle, const char *, const char *, u32) { Reports++; return (int)PV_IDOK; };
        // Swallows the selection frame's lines, as there is no window to draw them in.
        XorLineTestHook = [](i32, i32, i32, i32) {};
        ObjectMinFindRadius = 5;
        ObjectNodeMarkerRadius = 3;
        DrawToolIdPtr = 2120;
        ObjDragMode = 0;
        ObjSelectedCount = 0;
        ObjCurrent = nullptr;
        ASSERT_EQ(1, DrawImageOpen(&vi));
        w = vi.vi_objWorld;
        LayerAdd(&vi, nullptr, LAYER_ALL);      // id 2 above id 1
        LayerAdd(&vi, nullptr, LAYER_ALL);      // id 3 on top, active
    }
    void TearDown() override {
        // Disarms any allocation failure still pending before the image is closed, so that it
        // cannot strike during cleanup or in the next test.
        ObjSetAllocFailure(0);
        DrawImageClose(&vi);
        ObjSelectedCount = 0;
        ObjCurrent = nullptr;
        XorLineTestHook = nullptr;
        MessageBoxSeam = SavedSeam;
        ObjDisplayServicesReset();
    }

    ObjList &List() { return w->ow_active.os_objects; }
    // The looked-up index is used unchecked, so the id must be one of the layers made in SetUp: 1,
    // 2 or 3.
    LayerRecord &LayerOf(i32 id) { return LayerTableOf(&vi)->lt_records[LayerIndexOf(&vi, id)]; }

    // A measured rectangle of image pixels, labelled, not linked anywhere.
    ObjRecord *Loose(char label, i32 x0, i32 y0, i32 x1, i32 y1, i32 layer = 3) {
        // The corners arrive in image pixels and are converted in place to object units, so from
        // here on x0 to y1 no longer hold the caller's numbers.
        ObjView v;
        ObjViewOf(&vi, &v);
        ImageToObj(&x0, &y0, &v);
        ImageToObj(&x1, &y1, &v);
        ObjRecord *o = ObjNew();
        o->or_kind = OBJ_RECT;
        o->or_layer = layer;
        o->or_glyphChar = (u8)label;
        const ObjRect box = { x0, y0, x1, y1 };
        ObjSetBoxGeometry(o, &box);
        // The bounds are computed last, from the geometry and transform just set. Compound and
        // Text read the resulting or_displayBox, so a shape without it would spoil their union.
        ObjComputeBounds(o, o->or_transform, &vi);
        return o;
    }
    ObjRecord *Add(ObjRecord *o) { ObjListAppend(&List(), o); return o; }
    // The list "ABCDE" as rectangles side by side, with the layers given
    // per object ("11233"; none: all on 3).
    std::vector<ObjRecord *> Make(const std::string &labels, const std::string &layers = "") {
        // The layers string, when given, needs a digit for each label. Shapes are 40 pixels wide
        // with gaps of 20, so A covers x 20 to 60, B 80 to 120 and C 140 to 180, and none overlap.
        // Each call starts again at x 20 and appends on top of what the list already holds.
        std::vector<ObjRecord *> out;
        for (size_t i = 0; i < labels.size(); i++) {
            const i32 x = 20 + 60 * (i32)i;
            out.push_back(Add(Loose(labels[i], x, 20, x + 40, 60, layers.empty() ? 3 : layers[i] - '0')));
        }
        return out;
    }
    // A compound of the given members (taken out of the world when there).
    ObjRecord *Compound(u8 kind, char label, std::vector<ObjRecord *> members, u32 sub = 0) {
        // The member list must not be empty, since the compound takes its layer from the first
        // one. The result is not linked into the world; callers pass it to Add or use it as a
        // member of another compound.
        ObjRecord *c = ObjNew();
        c->or_kind = kind;
        c->or_subFlags = sub;
        c->or_glyphChar = (u8)label;
        c->or_layer = members[0]->or_layer;
        ObjMembersSet(c);
        // The unset mark in the first slot stands for an empty box, so that the zeros after it are
        // not taken as a point to be included in the union.
        i32 box[4] = { OBJ_BOX_UNSET, 0, 0, 0 };
        for (ObjRecord *m : members) {
            // An object can be in only one list, so a member still in the world is unlinked first.
            // Null links alone do not prove it is loose: the sole object of the world has none
            // either, hence the comparison with the head.
            if (m->or_prev || m->or_next || List().ol_head == m)
                ObjListUnlink(&List(), m);
            ObjRectUnion(box, box, m->or_displayBox);
            ObjListAppend(ObjMembers(c), m);
        }
        const ObjRect r = { box[0], box[1], box[2], box[3] };
        // The transform is set up from the union of the members, and only then can the bounds be
        // computed through it.
        XformInit(c->or_transform, &r);
        ObjComputeBounds(c, c->or_transform, &vi);
        return c;
    }
    // A text of one line, one glyph rectangle per character.
    ObjRecord *Text(char label, const std::string &chars) {
        // Glyphs go into the text's single line and not into the world. A space becomes a
        // rectangle like the others and differs only in its label, which lets the tests check that
        // spaces are dropped. With an empty string the box would stay unset, so the tests pass at
        // least one character.
        ObjRecord *t = ObjNew();
        t->or_kind = OBJ_TEXT;
        t->or_layer = 3;
        t->or_glyphChar = (u8)label;
        ObjTextRecord *tr = (ObjTextRecord *)ObjAlloc(sizeof(ObjTextRecord));
        tr->tr_lineCount = 1;
        tr->tr_lines = (ObjTextLine *)ObjAlloc(sizeof(ObjTextLine));
        t->or_geometry = tr;
        i32 box[4] = { OBJ_BOX_UNSET, 0, 0, 0 };
        for (size_t i = 0; i < chars.size(); i++) {
            // Glyphs stand 30 pixels apart and are 20 wide: for "a b" they start at x 300, 330 and
            // 360.
            const i32 x = 300 + 30 * (i32)i;
            ObjRecord *g = Loose(chars[i], x, 200, x + 20, 230);
            ObjRectUnion(box, box, g->or_displayBox);
            ObjListAppend(&tr->tr_lines[0].tl_glyphs, g);
        }
        const ObjRect r = { box[0], box[1], box[2], box[3] };
        XformInit(t->or_transform, &r);
        ObjComputeBounds(t, t->or_transform, &vi);
        return t;
    }
    // Selects the objects by label; the last one named is current.
    void Select(const std::string &labels) {
        // Everything is deselected first, as several tests call this repeatedly on the same list
        // and an old flag would add to the new selection.
        ObjSelectedCount = 0;
        ObjCurrent = nullptr;
        for (ObjRecord *o = List().ol_head; o; o = o->or_next)
            o->or_selected = 0;
        SelectLabelled(List(), labels);
        // The frame is brought up to date after the flags, the count and the current object are
        // final, since the commands start from this state.
        SelectionFrameUpdate(0, &vi);
    }
    // Reads from back to front, so in "AGE" the E lies on top. It takes any list, and so serves
    // for the members of a compound too.
    static std::string Labels(const ObjList &l) {
        std::string s;
        for (const ObjRecord *o = l.ol_head; o; o = o->or_next)
            s += (char)o->or_glyphChar;
        return s;
    }
    std::string Order() { return Labels(List()); }
    // Writes one digit per object in list order, to be read side by side with Order: "ACDB" with
    // "1233" puts A on layer 1, C on 2, and D and B on 3.
    std::string Layers() {
        std::string s;
        for (const ObjRecord *o = List().ol_head; o; o = o->or_next)
            s += (char)('0' + o->or_layer);
        return s;
    }
    std::string SelectedLabels() {
        std::string s;
        for (const ObjRecord *o = List().ol_head; o; o = o->or_next)
            if (o->or_selected)
                s += (char)o->or_glyphChar;
        return s;
    }
    // The list is linked both ways and ends where its tail says.
    bool Linked() {
        // Each back link must name the object visited just before. After the loop prev is the last
        // object, or null for an empty list, and the tail must equal it in both cases.
        const ObjRecord *prev = nullptr;
        for (const ObjRecord *o = List().ol_head; o; prev = o, o = o->or_next)
            if (o->or_prev != prev)
                return false;
        return List().ol_tail == prev;
    }
    // Searches only the top level of the world, so a member of a group or text is not found until
    // it has been broken out. With equal labels the lowest object wins.
    ObjRecord *Find(char label) {
        for (ObjRecord *o = List().ol_head; o; o = o->or_next)
            if (o->or_glyphChar == (u8)label)
                return o;
        return nullptr;
    }
};

// {==== restacking ========================================================================

TEST_F(Arrange, RestackingFollowsTheLayerRules)
{
    struct Case {
        const char *what;
        int id;
        const char *list, *layers, *selected;
        u32 hide, lock;              // layer ids (as bits) hidden or locked
        const char *order, *layersAfter;
    };
    // Commands 6600 to 6603 are front, back, pull and push. A moved object can change layer:
    // pulling B in "ABCD" on "1123" with layer 2 hidden skips C, passes D and lands on layer 3,
    // giving "ACDB" and "1233". Selected neighbours move together while there is room, so B and C
    // go above D. At the end of the list the outermost one cannot move and the other passes it, so
    // "ABC" becomes "ACB".
    const Case cases[] = {
        { "front B, D", 6600, "ABCDE", "", "BD", 0, 0, "ACEBD", "33333" },
        { "back B, D onto the bottom layer", 6601, "ABCDE", "", "BD", 0, 0, "BDACE", "11333" },
        { "pull B", 6602, "ABC", "", "B", 0, 0, "ACB", "333" },
        { "pull B, C under D", 6602, "ABCD", "", "BC", 0, 0, "ADBC", "3333" },
        { "pull B, C at the top", 6602, "ABC", "", "BC", 0, 0, "ACB", "333" },
        { "push C", 6603, "ABCD", "", "C", 0, 0, "ACBD", "3333" },
        { "push B, C", 6603, "ABCD", "", "BC", 0, 0, "BCAD", "3333" },
        { "push A, B at the bottom", 6603, "ABC", "", "AB", 0, 0, "BAC", "333" },
        { "pull past a hidden layer", 6602, "ABCD", "1123", "B", 1u << 2, 0, "ACDB", "1233" },
        { "pull past a locked layer", 6602, "ABCD", "1123", "B", 0, 1u << 2, "ACDB", "1233" },
        { "pull with only hidden above", 6602, "ABC", "112", "B", 1u << 2, 0, "ABC", "112" },
        { "push past a hidden layer", 6603, "ABC", "123", "C", 1u << 2, 0, "CAB", "112" },
        { "front onto the top usable layer", 6600, "ABCD", "1123", "B", 1u << 3, 0, "ACDB", "1232" },
        { "back onto the bottom usable layer", 6601, "ABCD", "1233", "D", 1u << 1, 0, "DABC", "2123" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ObjListFree(&List());
        for (i32 id = 1; id <= 3; id++) {
            // Turns back on what an earlier case hid or locked. The active bit is left out,
            // because setting it here would mark all three layers as active.
            LayerOf(id).lr_flags |= LAYER_ALL & ~(u32)LAYER_ACTIVE;
            if (c.hide & (1u << id))
                LayerOf(id).lr_flags &= ~(u32)LAYER_VISIBLE;
            if (c.lock & (1u << id))
                LayerOf(id).lr_flags &= ~(u32)LAYER_EDITABLE;
        }
        Make(c.list, c.layers);
        Select(c.selected);
        // Restacking may move the current object but must not replace it, so the pointer itself is
        // compared afterwards.
        ObjRecord *current = ObjCurrent;
        ObjArrangeCommand(c.id, &vi);
        EXPECT_EQ(c.order, Order());
        EXPECT_EQ(c.layersAfter, Layers());
        EXPECT_TRUE(Linked());
        EXPECT_EQ(std::string(c.selected).size(), (size_t)ObjSelectedCount);
        EXPECT_EQ(current, ObjCurrent);
        // Holds for every case, including the one with only a hidden layer above, where the order
        // stays as it was.
        EXPECT_TRUE(w->ow_active.os_undoPresent);
    }
}

// }====

// {==== compounds ==========================================================================

TEST_F(Arrange, GroupThenUngroupRestoresTheOrder)
{
    Make("ABCDE");
    ObjRecord *b = Find('B');
    // The box is copied because the record itself lives on inside the group and is changed by the
    // move below.
    const i32 boxB[4] = { b->or_displayBox[0], b->or_displayBox[1], b->or_displayBox[2], b->or_displayBox[3] };
    Select("DBC");                               // C current
    EXPECT_EQ(1, ObjGroup(&vi));
    ASSERT_EQ(3u, Order().size());
    ObjRecord *g = List().ol_head->or_next;
    EXPECT_EQ(OBJ_GROUP, g->or_kind);
    // The members keep their order in the list, not the order D, B, C in which they were selected.
    EXPECT_EQ("BCD", Labels(*ObjMembers(g)));
    EXPECT_EQ(1, ObjSelectedCount);
    EXPECT_EQ(g, ObjCurrent);
    for (ObjRecord *m = ObjMembers(g)->ol_head; m; m = m->or_next)
        EXPECT_EQ(0, m->or_selected);
    EXPECT_GT(RowsBegun, 0);
    g->or_glyphChar = 'G';
    EXPECT_EQ("AGE", Order());

    // Moved as a whole, then ungrouped: the members keep the move.
    g->or_transform->ot_transX += 1000;
    // Forgets the painting done by grouping, so that the check below sees ungrouping alone.
    RowsBegun = 0;
    EXPECT_EQ(1, ObjBreakCompound(OBJ_GROUP, &vi));
    EXPECT_EQ("ABCDE", Order());
    EXPECT_TRUE(Linked());
    EXPECT_EQ("BCD", SelectedLabels());
    EXPECT_EQ(3, ObjSelectedCount);
    // After a break the topmost member becomes current, although C was current before the
    // grouping.
    EXPECT_EQ(Find('D'), ObjCurrent);
    EXPECT_EQ(0, RowsBegun) << "a group's members look as the group did";
    // Even indices are the x edges, which moved by 1000; odd ones are the y edges, which stay. One
    // unit of rounding is allowed.
    for (int i = 0; i < 4; i++)
        EXPECT_NEAR(boxB[i] + (i % 2 ? 0 : 1000), b->or_displayBox[i], 1) << i;

    // Undo puts the group back.
    ObjUndoSwap(&vi);
    EXPECT_EQ("AGE", Order());
}

TEST_F(Arrange, JoinDissolvesGroupsAndTextsAndDropsSpaces)
{
    // Runs the same steps as a join (0) and as a union (1); only the sub flag of the result should
    // differ.
    for (int unite = 0; unite <= 1; unite++) {
        SCOPED_TRACE(unite);
        ObjListFree(&List());
        Make("A");
        Add(Compound(OBJ_GROUP, 'G', { Loose('r', 100, 100, 140, 140), Loose('s', 150, 100, 190, 140) }));
        ObjRecord *text = Add(Text('T', "a b"));
        // T is named last in the selection and so is current. Its opacity is a mark that shows
        // whose attributes the compound takes.
        text->or_attr->oa_fillOpacity = 77;
        Make("Z");
        Select("GT");
        EXPECT_EQ(1, ObjJoinUnion(unite, &vi));
        EXPECT_EQ(3u, Order().size());
        ObjRecord *j = List().ol_head->or_next;
        EXPECT_EQ(OBJ_JOINED, j->or_kind);
        EXPECT_EQ(unite ? (u32)OBJ_SUB_UNION : 0u, j->or_subFlags);
        EXPECT_EQ("rsab", Labels(*ObjMembers(j)));
        EXPECT_EQ(77, j->or_attr->oa_fillOpacity) << "the current object's attributes";
        // Compares kinds by their numeric order: everything up to OBJ_OPEN_PATH counts as a plain
        // shape, so neither the group nor the text may have survived as a member.
        for (ObjRecord *m = ObjMembers(j)->ol_head; m; m = m->or_next)
            EXPECT_LE(m->or_kind, (u8)OBJ_OPEN_PATH);
        EXPECT_EQ(j, ObjCurrent);
        EXPECT_EQ(1, ObjSelectedCount);
        EXPECT_EQ('Z', List().ol_tail->or_glyphChar);

        // Break Apart: every member on its own, selected, with the join's
        // attributes.
        EXPECT_EQ(1, ObjBreakCompound(OBJ_JOINED, &vi));
        EXPECT_EQ("ArsabZ", Order());
        EXPECT_EQ("rsab", SelectedLabels());
        EXPECT_EQ(Find('b'), ObjCurrent);
        for (char c : std::string("rsab"))
            EXPECT_EQ(77, Find(c)->or_attr->oa_fillOpacity) << c;
    }
}

TEST_F(Arrange, BreakApartTextKeepsVisibleGlyphs)
{
    Make("A");
    ObjRecord *t = Add(Text('T', "a b"));
    // An empty join among the glyphs goes like a space.
    ObjRecord *empty = ObjNew();
    // The member list is set up but left empty, so this glyph has nothing to show even though its
    // label is not a space.
    empty->or_kind = OBJ_JOINED;
    empty->or_glyphChar = 'e';
    ObjMembersSet(empty);
    ObjListAppend(&ObjTextOf(t)->tr_lines[0].tl_glyphs, empty);
    t->or_attr->oa_edgeOpacity = 12;
    Make("Z");
    Select("T");
    EXPECT_EQ(1, ObjBreakApartText(&vi));
    EXPECT_EQ("AabZ", Order());
    EXPECT_EQ("ab", SelectedLabels());
    EXPECT_EQ(2, ObjSelectedCount);
    EXPECT_EQ(Find('b'), ObjCurrent);
    EXPECT_EQ(12, Find('a')->or_attr->oa_edgeOpacity);

    // The text entry's form selects nothing and leaves no current object.
    ObjListFree(&List());
    // A text made only of spaces leaves no glyph behind, so the world ends up empty.
    Add(Text('T', "  "));
    Select("T");
    EXPECT_EQ(1, ObjBreakText(1, &vi));
    EXPECT_EQ("", Order());
    EXPECT_EQ(nullptr, ObjCurrent);
    EXPECT_EQ(0, ObjSelectedCount);
}

TEST_F(Arrange, CropAndDrillCutTheLowerObject)
{
    // Commands 6609 and 6611 are crop and drill. Each runs with both selection orders to show that
    // stacking, not the order of selection, decides which object is cut.
    struct Case { int id; const char *selected; u32 sub; } cases[] = {
        { 6609, "AB", 0 }, { 6609, "BA", 0 }, { 6611, "AB", OBJ_SUB_DRILL }, { 6611, "BA", OBJ_SUB_DRILL },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + c.selected);
        ObjListFree(&List());
        Make("XAB");
        Find('A')->or_attr->oa_fillOpacity = 10;
        Find('B')->or_attr->oa_fillOpacity = 20;
        Select(c.selected);
        // The value depends on the selection order: "AB" makes B current and gives 20, "BA" makes
        // A current and gives 10. The compound must carry the same one.
        const i32 opacity = ObjCurrent->or_attr->oa_fillOpacity;
        ObjArrangeCommand(c.id, &vi);
        // X stays below, so the new compound is the tail of the list.
        ObjRecord *k = List().ol_tail;
        ASSERT_EQ(OBJ_CROPPED, k->or_kind);
        EXPECT_EQ(c.sub, k->or_subFlags);
        EXPECT_EQ("AB", Labels(*ObjMembers(k))) << "cut object first, cutting shape second";
        EXPECT_EQ(opacity, k->or_attr->oa_fillOpacity);
        k->or_glyphChar = 'K';
        RowsBegun = 0;
        ObjArrangeCommand(6610, &vi);
        EXPECT_EQ("XAB", Order());
        EXPECT_EQ("AB", SelectedLabels());
        // Unlike the members of a plain group, these look different once released, so the image
        // has to be painted again.
        EXPECT_GT(RowsBegun, 0);
    }
}

TEST_F(Arrange, GroupsLandOnAUsableLayer)
{
    // The top layer holding objects is hidden: the group goes to the top
    // layer of its own members instead.
    Make("ABC", "123");
    LayerOf(3).lr_flags &= ~(u32)LAYER_VISIBLE;
    Select("AB");
    EXPECT_EQ(1, ObjGroup(&vi));
    // Sorting puts the list in layer order before it is read: the group on layer 2, then C on
    // layer 3.
    ObjSortByLayer(&vi);
    EXPECT_EQ("23", Layers());
    EXPECT_EQ(2, List().ol_head->or_layer);
    // A came from layer 1, so this shows that the members are moved to the group's layer as well.
    EXPECT_EQ(2, ObjMembers(List().ol_head)->ol_head->or_layer);
    // All usable: the top used layer.
    LayerOf(3).lr_flags |= LAYER_VISIBLE;
    ObjListFree(&List());
    Make("ABC", "123");
    Select("AB");
    EXPECT_EQ(1, ObjGroup(&vi));
    EXPECT_EQ("33", Layers());
}

TEST_F(Arrange, CropNeedsTwoObjectsWithoutCrops)
{
    // A compound counts as one object, so a shape with a join is allowed. A crop is refused even
    // when it is buried in a group, which means the check has to look inside compounds.
    struct Case { const char *what; const char *selected; bool can; } cases[] = {
        { "two shapes", "AB", true }, { "one", "A", false }, { "three", "ABJ", false },
        { "a shape and a join", "AJ", true }, { "a crop", "AK", false }, { "a group holding a crop", "AG", false },
    };
    Make("AB");
    Add(Compound(OBJ_JOINED, 'J', { Loose('j', 10, 100, 30, 120), Loose('k', 40, 100, 60, 120) }));
    Add(Compound(OBJ_CROPPED, 'K', { Loose('m', 10, 200, 30, 220), Loose('n', 20, 200, 40, 220) }));
    // The inner crop goes straight into the group below without being added to the world, so the
    // case "AG" can only fail because of what the group holds.
    ObjRecord *inner = Compound(OBJ_CROPPED, 'k', { Loose('p', 10, 300, 30, 320), Loose('q', 20, 300, 40, 320) });
    Add(Compound(OBJ_GROUP, 'G', { inner, Loose('o', 50, 300, 60, 320) }));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Select(c.selected);
        EXPECT_EQ(c.can ? 1 : 0, ObjCanCrop(&vi));
    }
}

// }====

// {==== failures ===========================================================================

TEST_F(Arrange, NothingChangesWhenTheCheckpointFails)
{
    Make("AB");
    Add(Compound(OBJ_GROUP, 'G', { Loose('g', 10, 100, 30, 120), Loose('h', 40, 100, 60, 120) }));
    Add(Compound(OBJ_JOINED, 'J', { Loose('j', 10, 150, 30, 170), Loose('k', 40, 150, 60, 170) }));
    Add(Compound(OBJ_CROPPED, 'K', { Loose('m', 10, 200, 30, 220), Loose('n', 20, 200, 40, 220) }));
    Add(Text('T', "ab"));
    Make("C");
    // Each command gets a selection on which it has work to do: A has objects above it to be
    // pulled past, C lies on top and can be pushed, and the break commands get the matching
    // compound. Otherwise an unchanged list would prove nothing.
    struct Case { int id; const char *selected; } cases[] = {
        { 6600, "A" }, { 6601, "C" }, { 6602, "A" }, { 6603, "C" }, { 6604, "AB" }, { 6605, "G" },
        { 6606, "AB" }, { 6607, "J" }, { 6607, "T" }, { 6608, "AB" }, { 6609, "AB" }, { 6610, "K" },
        { 6611, "AB" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + c.selected);
        Select(c.selected);
        // Cleared so that the check below can tell whether this command stored an undo state;
        // Arrange commands of earlier cases do not count.
        w->ow_active.os_undoPresent = 0;
        const std::string before = Order();
        // Fails the first allocation the command makes, which falls in the checkpoint. It is
        // disarmed straight after the command, so that the next Select runs normally.
        ObjSetAllocFailure(1);
        ObjArrangeCommand(c.id, &vi);
        ObjSetAllocFailure(0);
        EXPECT_EQ(before, Order());
        EXPECT_EQ(c.selected, SelectedLabels());
        EXPECT_EQ(std::string(c.selected).back(), (char)ObjCurrent->or_glyphChar);
        EXPECT_EQ(0, w->ow_active.os_undoPresent);
        // A failed checkpoint shows no message from here, unlike a failure while the compound is
        // being built.
        EXPECT_EQ(0, Reports);
    }
}

TEST_F(Arrange, FailedCompoundLeavesTheListWhole)
{
    // Every allocation in turn fails until the group is made: before that
    // the list and the selection stay as they were.
    for (int nth = 1; nth < 200; nth++) {
        SCOPED_TRACE(nth);
        ObjListFree(&List());
        Make("ABC");
        Select("AB");
        Reports = 0;
        ObjSetAllocFailure(nth);
        const int r = ObjMakeCompound(&vi, OBJ_GROUP, 0);
        ObjSetAllocFailure(0);
        // A changed order means the group exists, and two objects must remain: the group and C.
        if (Order() != "ABC") {
            EXPECT_EQ(1, r);
            EXPECT_EQ(2u, Order().size());
            return;
        }
        EXPECT_EQ("AB", SelectedLabels());
        EXPECT_TRUE(Linked());
        // Only a result of 0 needs a report. A result of 1 with the list unchanged is let through,
        // as that is how a failed checkpoint returns.
        if (r == 0) {
            EXPECT_GT(Reports, 0) << "a failure is reported";
        }
    }
    FAIL() << "the group was never made";
}

TEST_F(Arrange, FailedAttributeCopyKeepsTheRestInOrder)
{
    // Ramp fills make each attribute copy allocate.
    for (int nth = 1; nth < 200; nth++) {
        SCOPED_TRACE(nth);
        ObjListFree(&List());
        Make("A");
        ObjRecord *j = Add(Compound(OBJ_JOINED, 'J', { Loose('p', 10, 100, 30, 120), Loose('q', 40, 100, 60, 120),
                                                       Loose('r', 70, 100, 90, 120) }));
        j->or_attr->oa_fillKind = OBJ_FILL_LINEAR;
        // The table is allocated before the failure is armed, so it does not use up any of the
        // counted allocations.
        j->or_attr->oa_rampTable = (ColorRec *)ObjAlloc(sizeof(ColorRec) * OBJ_RAMP_ENTRIES);
        Make("Z");
        Select("J");
        ObjSetAllocFailure(nth);
        const int r = ObjBreakCompound(OBJ_JOINED, &vi);
        ObjSetAllocFailure(0);
        EXPECT_TRUE(Linked());
        const std::string order = Order();
        // Complete success: all three members are out, and each must have a ramp table of its own.
        // This ends the search through the failure points.
        if (r == 1 && order == "ApqrZ") {
            for (char c : std::string("pqr"))
                EXPECT_NE(nullptr, Find(c)->or_attr->oa_rampTable) << c;
            return;
        }
        if (r == 1) {
            EXPECT_EQ("AJZ", order) << "the checkpoint failed: nothing changed";
            continue;
        }
        // Handled members, then the join with the rest, then what lay above.
        ObjRecord *rest = Find('J');
        ASSERT_NE(nullptr, rest);
        std::string leaves;
        for (char c : order)
            leaves += c == 'J' ? Labels(*ObjMembers(rest)) : std::string(1, c);
        EXPECT_EQ("ApqrZ", leaves);
        EXPECT_EQ('Z', order.back());
        // The global count must agree with the flags in the list even after a partial break, since
        // later commands rely on both.
        EXPECT_EQ((i32)SelectedLabels().size(), ObjSelectedCount);
    }
    FAIL() << "the break never finished";
}

// }====

}  // namespace
