// The Arrange menu of a Draw window of the program: the menu pass offers
// the commands the selection allows, and the commands sent to the frame
// restack, group, crop and break the window's objects, with undo.
#include <gtest/gtest.h>
#include "common/viewfixture.h"
#include "common/objfixture.h"
#include <windows.h>
#include <string>
#include "objects/render/objdisp.h"
#include "objects/edit/objframe.h"
#include "objects/edit/objselect.h"
#include "objects/edit/objstartup.h"
#include "objects/model/layertable.h"
#include "labelled.h"
#include "shell/settings.h"

namespace {

// GetSubMenu counts from zero, so this is the fourth popup of the menu bar. Offered() also passes
// it as lParam, where WM_INITMENUPOPUP carries the popup's position.
enum { ARRANGE_MENU_POS = 3 };

class ArrangeWin : public ImageViewTest {
protected:
    u32 savedMode = 0;

    void SetUp() override {
        ObjStartup();    // as the program starts: the object commands' operations
        // MasterSettings outlives the test, so its mode is kept here and put back in TearDown.
        savedMode = MasterSettings->sb_mode;
        MasterSettings->sb_mode = MODE_DRAW;
        Open(400, 300);
        ASSERT_EQ(1, MakeDrawWindow(vi, 0));
        DrawToolIdPtr = 2120;
    }
    void TearDown() override {
        ObjDeselectAll(vi);
        MasterSettings->sb_mode = savedMode;
        ImageViewTest::TearDown();
    }
    ObjList &List() { return vi->vi_objWorld->ow_active.os_objects; }

    // A measured rectangle of image pixels on the active layer, labelled.
    ObjRecord *Add(char label, i32 x0, i32 y0, i32 x1, i32 y1) {
        // ImageToObj converts each corner in place, from image pixels to object units, so the box
        // below is built from converted values. The geometry has to be set before the bounds are
        // computed from it.
        ObjView v;
        ObjViewOf(vi, &v);
        ImageToObj(&x0, &y0, &v);
        ImageToObj(&x1, &y1, &v);
        ObjRecord *o = ObjNew();
        o->or_kind = OBJ_RECT;
        o->or_glyphChar = (u8)label;
        const ObjRect box = { x0, y0, x1, y1 };
        ObjSetBoxGeometry(o, &box);
        o->or_layer = ObjActiveLayerId(vi);
        ObjComputeBounds(o, o->or_transform, vi);
        ObjListAppend(&List(), o);
        return o;
    }
    void Select(const std::string &labels) {
        ObjDeselectAll(vi);
        SelectLabelled(List(), labels);
        SelectionFrameUpdate(0, vi);
        FrameFeedback(vi);
    }
    std::string Order() {
        std::string s;
        // Walks the list from bottom to top, so the last letter is the frontmost object. Objects
        // without a label, such as a new group or crop, show as '*'.
        for (const ObjRecord *o = List().ol_head; o; o = o->or_next)
            s += o->or_glyphChar ? (char)o->or_glyphChar : '*';
        return s;
    }
    // Which of the Arrange items the menu pass leaves enabled.
    std::string Offered() {
        HMENU arrange = GetSubMenu(DrawModeMenu, ARRANGE_MENU_POS);
        // SendMessageA returns only after the frame has handled the message, so the states read
        // below are those of the current selection.
        SendMessageA(frame, WM_INITMENUPOPUP, (WPARAM)arrange, ARRANGE_MENU_POS);
        std::string s;
        // Builds one character for each id, twelve in all. GetMenuState gives -1 for an id the
        // menu lacks, which has the grayed bit set and so also reads as '-'.
        for (int id = 6600; id <= 6611; id++)
            s += GetMenuState(arrange, (UINT)id, MF_BYCOMMAND) & MF_GRAYED ? '-' : 'x';
        return s;
    }
    void Send(int id) {
        SendMessageA(frame, WM_COMMAND, (WPARAM)id, 0);
        Pump();
    }
};

TEST_F(ArrangeWin, MenuOffersWhatTheSelectionAllows)
{
    Add('A', 20, 20, 80, 80);
    Add('B', 60, 60, 140, 140);
    Add('C', 200, 50, 260, 110);
    //                                  6600 ......... 6611
    Select("");
    EXPECT_EQ("------------", Offered());
    Select("B");
    EXPECT_EQ("xxxx--------", Offered());
    Select("AB");
    EXPECT_EQ("xxxxx-x-xx-x", Offered());
    Select("ABC");
    EXPECT_EQ("xxxxx-x-x---", Offered());
}

TEST_F(ArrangeWin, CommandsChangeTheObjects)
{
    Add('A', 20, 20, 80, 80);
    Add('B', 60, 60, 140, 140);
    Add('C', 200, 50, 260, 110);
    Select("A");
    Send(6600);                                  // To Front
    EXPECT_EQ("BCA", Order());
    // A moves down past one neighbour only: BCA becomes BAC.
    Send(6603);                                  // Push One
    EXPECT_EQ("BAC", Order());

    Select("AC");
    Send(6604);                                  // Group
    // A and C leave the top-level list and the unlabelled group stands for them above B.
    ASSERT_EQ("B*", Order());
    ObjRecord *g = List().ol_tail;
    EXPECT_EQ(OBJ_GROUP, g->or_kind);
    EXPECT_EQ(g, ObjCurrent);
    EXPECT_EQ("xxxx-x------", Offered()) << "Un-Group is offered for the group";
    Send(6605);                                  // Un-Group
    // The members return in their old order and stay selected, which gives the Crop below its two
    // objects.
    EXPECT_EQ("BAC", Order());
    EXPECT_EQ(2, ObjSelectedCount);

    Send(6609);                                  // Crop
    ASSERT_EQ("B*", Order());
    EXPECT_EQ(OBJ_CROPPED, List().ol_tail->or_kind);
    EXPECT_EQ("xxxx------x-", Offered()) << "Uncrop is offered for the crop";
    Send(6100);                                  // Undo
    EXPECT_EQ("BAC", Order());
    EXPECT_TRUE(Boxes.empty());
}

} // namespace
