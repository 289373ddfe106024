// Layer tables: sequences of additions, deletions, moves and state-column
// clicks against names, ids, flags, the active index and the notices.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "imagestore/vimage.h"
#include "objects/model/layertable.h"

namespace {

struct Notice { int id; intptr_t lParam; };
std::vector<Notice> Notices;

class Layers : public ::testing::Test {
protected:
    VirtualImage vi = {};
    void SetUp() override {
        Notices.clear();
        LayerNoticeHook = [](int n, void *p) { Notices.push_back({ n, (intptr_t)p }); };
        ASSERT_EQ(1, LayerTablesCreate(&vi, 1));
    }
    void TearDown() override {
        LayerTablesCreate(&vi, 0);
        EXPECT_EQ(nullptr, vi.vi_layerTables[0]);
        EXPECT_EQ(nullptr, vi.vi_layerTables[1]);
        LayerNoticeHook = nullptr;
    }
    LayerTable &T() { return *LayerTableOf(&vi); }
    // "number:name flags" of every line, top first.
    std::vector<std::string> Lines() {
        std::vector<std::string> v;
        for (i32 i = 0; i < T().lt_count; i++)
            v.push_back(std::to_string(T().lt_count - i) + ":" + T().lt_records[i].lr_name + " " +
                        std::to_string(T().lt_records[i].lr_flags));
        return v;
    }
    void ExpectOneActive() {
        int n = 0;
        for (i32 i = 0; i < T().lt_count; i++)
            if (T().lt_records[i].lr_flags & LAYER_ACTIVE) {
                n++;
                EXPECT_EQ(i, T().lt_active);
            }
        EXPECT_EQ(1, n);
    }
};

TEST_F(Layers, NewTablesHoldTheDefaultLayer)
{
    for (LayerTable *t : vi.vi_layerTables) {
        ASSERT_NE(nullptr, t);
        ASSERT_EQ(1, t->lt_count);
        EXPECT_EQ(1u, t->lt_records[0].lr_id);
        EXPECT_STREQ("A Layer", t->lt_records[0].lr_name);
        EXPECT_EQ(15u, t->lt_records[0].lr_flags);
        EXPECT_EQ(0, t->lt_active);
    }
    EXPECT_NE(vi.vi_layerTables[0], vi.vi_layerTables[1]);
}

TEST_F(Layers, AddDeleteAndMoveSequences)
{
    ASSERT_NE(nullptr, LayerAdd(&vi, nullptr, LAYER_ALL));
    ASSERT_NE(nullptr, LayerAdd(&vi, "", LAYER_ALL));
    EXPECT_EQ((std::vector<std::string>{ "3:C Layer 15", "2:B Layer 14", "1:A Layer 14" }), Lines());
    ExpectOneActive();
    // A layer added without the active flag leaves the active one.
    ASSERT_NE(nullptr, LayerAdd(&vi, "Sketch", LAYER_VISIBLE));
    EXPECT_EQ(1, T().lt_active);
    EXPECT_EQ(4u, T().lt_records[0].lr_id);
    ExpectOneActive();
    // Dragging the top line onto the third: it lands just above it (index 1).
    ASSERT_EQ(1, LayerTableMove(&T(), 0, 1));
    EXPECT_EQ((std::vector<std::string>{ "4:C Layer 15", "3:Sketch 4", "2:B Layer 14", "1:A Layer 14" }), Lines());
    EXPECT_EQ(0, T().lt_active);
    // The active layer stays active wherever it goes.
    ASSERT_EQ(1, LayerTableMove(&T(), 0, 3));
    EXPECT_EQ(3, T().lt_active);
    EXPECT_STREQ("C Layer", T().lt_records[3].lr_name);
    EXPECT_EQ(0, LayerTableMove(&T(), 2, 2));
    EXPECT_EQ(0, LayerTableMove(&T(), -1, 2));
    // Deleting the active bottom layer activates the new bottom one with all flags.
    ASSERT_EQ(1, LayerDelete(&vi, 3));
    EXPECT_EQ(2, T().lt_active);
    EXPECT_EQ(15u, T().lt_records[2].lr_flags);
    ExpectOneActive();
    EXPECT_EQ(0, LayerDelete(&vi, 3));
    ASSERT_EQ(1, LayerDelete(&vi, 0));
    ASSERT_EQ(1, LayerDelete(&vi, 0));
    EXPECT_EQ(0, LayerDelete(&vi, 0));        // the last layer stays
    EXPECT_EQ(1, T().lt_count);
    ExpectOneActive();
    // Ids are not reused while a larger one is held.
    ASSERT_NE(nullptr, LayerAdd(&vi, nullptr, LAYER_ALL));
    EXPECT_EQ(2, LayerIndexOf(&vi, 99) + 3);
    EXPECT_EQ(T().lt_records[1].lr_id + 1, T().lt_records[0].lr_id);
}

TEST_F(Layers, DraggedLinesLandAboveTheDropLineOrLast)
{
    LayerAdd(&vi, nullptr, LAYER_ALL);
    LayerAdd(&vi, nullptr, LAYER_ALL);
    LayerAdd(&vi, nullptr, LAYER_ALL);      // D, C, B, A
    const struct { i32 dragged, line, target; const char *order; } drops[] = {
        { 0, 2, 1, "CDBA" },                // the top line onto the third: index 1
        { 0, 4, 3, "DBAC" },                // past the last line: last
        { 3, 0, 0, "CDBA" },                // the bottom line onto the first: top
        { 1, 1, 1, "CDBA" },                // onto itself: nothing moves
        { 2, -1, -1, "CDBA" },              // on no line
    };
    for (const auto &d : drops) {
        SCOPED_TRACE(testing::Message() << d.dragged << " onto " << d.line);
        const i32 to = LayerDropTarget(d.line, T().lt_count, d.dragged);
        EXPECT_EQ(d.target, to);
        const u32 activeId = T().lt_records[T().lt_active].lr_id;
        LayerTableMove(&T(), d.dragged, to);
        std::string order;
        for (i32 i = 0; i < T().lt_count; i++)
            order += T().lt_records[i].lr_name[0];
        EXPECT_EQ(d.order, order);
        EXPECT_EQ(activeId, T().lt_records[T().lt_active].lr_id);
        ExpectOneActive();
    }
}

TEST_F(Layers, ColumnClicksAndTheirNotices)
{
    LayerAdd(&vi, nullptr, LAYER_ALL);        // B on top, active
    const struct { i32 index; i32 x; int result; u32 flags; i32 active; } clicks[] = {
        { 1, 0, 1, 15, 1 },                   // column 0 of A: active, no notice
        { 1, 16, 0, 15, 1 },                  // already active: nothing
        { 0, 17, 7325, 4, 1 },                // column 1 of B: not editable
        { 0, 17, 7325, 14, 1 },               // editable again (visible too)
        { 0, 32, 7320, 8, 1 },                // hidden: editable goes, its memory stays
        { 0, 46, 7320, 14, 1 },               // shown: editable comes back
        { 0, 17, 7325, 4, 1 },
        { 0, 40, 7320, 0, 1 },                // hidden while not editable
        { 0, 20, 7325, 14, 1 },               // making a hidden layer editable shows it
        { 0, 47, 0, 14, 1 },                  // column 3: nothing
    };
    for (const auto &c : clicks) {
        SCOPED_TRACE(testing::Message() << c.index << " at " << c.x);
        int r = LayerColumnClick(&T(), c.index, c.x);
        EXPECT_EQ(c.result, r);
        if (c.index == 0) {
            EXPECT_EQ(c.flags, T().lt_records[0].lr_flags & ~(u32)LAYER_ACTIVE);
        }
        EXPECT_EQ(c.active, T().lt_active);
        ExpectOneActive();
        if (r > 1)
            LayerNotify(&vi, r, c.index);
    }
    ASSERT_EQ(7u, Notices.size());
    EXPECT_EQ(7325, Notices[0].id);
    EXPECT_EQ((intptr_t)&T().lt_records[0], Notices[0].lParam);
}

TEST_F(Layers, NoticesCarryRecordsInsideTheTableOrIds)
{
    LayerAdd(&vi, nullptr, LAYER_ALL);
    LayerNotify(&vi, LAYER_NOTE_ADDED, 0);
    LayerNotify(&vi, LAYER_NOTE_REORDERED, 2);      // outside: not sent
    LayerNotify(&vi, LAYER_NOTE_VISIBILITY, -1);
    LayerNotify(&vi, LAYER_NOTE_DELETED, 7);
    LayerNotify(&vi, LAYER_NOTE_DELETED_KEEP, -1);  // no id: not sent
    LayerNotify(&vi, LAYER_NOTE_DELETED_KEEP, 2);
    ASSERT_EQ(3u, Notices.size());
    EXPECT_EQ(7321, Notices[0].id);
    EXPECT_EQ((intptr_t)&T().lt_records[0], Notices[0].lParam);
    EXPECT_EQ(7322, Notices[1].id);
    EXPECT_EQ(7, Notices[1].lParam);
    EXPECT_EQ(7323, Notices[2].id);
    EXPECT_EQ(2, Notices[2].lParam);
    VirtualImage none = {};
    LayerNotify(&none, LAYER_NOTE_ADDED, 0);
    EXPECT_EQ(3u, Notices.size());
    EXPECT_EQ(0, LayerIndexOf(&none, 1));
    EXPECT_EQ(-1, LayerIdAt(&none, 0));
    EXPECT_EQ(0, LayerNextId(&none));
}

TEST_F(Layers, LetterNamesAndNextIds)
{
    const struct { i32 id; const char *letters; } names[] = {
        { 1, "A" }, { 2, "B" }, { 26, "Z" }, { 27, "AA" }, { 28, "AB" }, { 52, "AZ" }, { 53, "BA" }, { 702, "ZZ" },
    };
    for (const auto &n : names) {
        EXPECT_STREQ(n.letters, LayerLetterName(n.id)) << n.id;
    }
    T().lt_records[0].lr_id = 26;
    LayerAdd(&vi, nullptr, LAYER_ALL);
    EXPECT_STREQ("AA Layer", T().lt_records[0].lr_name);
    EXPECT_EQ(28, LayerNextId(&vi));
    T().lt_records[0].lr_id = 0;
    T().lt_records[1].lr_id = 0;                    // ids below 1 count as 1
    EXPECT_EQ(2, LayerNextId(&vi));
    std::string longName(300, 'x');
    LayerRename(&vi, longName.c_str(), 1);
    EXPECT_EQ(255u, std::string(T().lt_records[1].lr_name).size());
}

} // namespace
