// A Draw window of the program with objects built here: XOR outlines in
// outline view (drawn twice they restore the view; a repaint shows them),
// and the Layers toolbox over the window's layer table.
#include <gtest/gtest.h>
#include "common/viewfixture.h"
#include "common/objfixture.h"
#include <windows.h>
#include <string>
#include <vector>
#include "objects/render/objdisp.h"
#include "objects/render/objxor.h"
#include "objects/edit/layers.h"
#include "objects/edit/objquery.h"
#include "shell/command.h"
#include "objects/model/layertable.h"
#include "shell/config.h"
#include "shell/framehelp.h"
#include "shell/zidezlink.h"
#include "zidez/zidez.h"

namespace {

class DrawViewTest : public ImageViewTest {
protected:
    // Makes the open window a Draw window with an outline-view world.
    void MakeDraw() {
        ASSERT_EQ(1, MakeDrawWindow(vi, 1));
    }
    // An object of image pixels (x0, y0)-(x1, y1), on the active layer.
    ObjRecord *Add(u8 kind, i32 x0, i32 y0, i32 x1, i32 y1) {
        ObjView v;
        ObjViewOf(vi, &v);
        ImageToObj(&x0, &y0, &v);
        ImageToObj(&x1, &y1, &v);
        ObjRecord *o = ObjNew();
        o->or_kind = kind;
        const ObjRect box = { x0, y0, x1, y1 };
        ObjSetBoxGeometry(o, &box);
        const LayerTable *t = LayerTableOf(vi);
        o->or_layer = (i32)t->lt_records[t->lt_active].lr_id;
        ObjListAppend(&vi->vi_objWorld->ow_active.os_objects, o);
        return o;
    }
};

int Differences(const std::vector<u32> &a, const std::vector<u32> &b)
{
    int n = 0;
    for (size_t i = 0; i < a.size(); i++)
        n += a[i] != b[i];
    return n;
}

TEST_F(DrawViewTest, OutlinesDrawnTwiceRestoreTheViewAndRepaintsShowThem)
{
    Open(200, 150);
    Write(3);
    MakeDraw();
    Repaint();
    int w, h;
    const std::vector<u32> before = Capture(&w, &h);
    Add(OBJ_RECT, 20, 30, 120, 100);
    Add(OBJ_OVAL, 60, 10, 180, 70);
    ObjRecord *curve = ObjNew();
    curve->or_kind = OBJ_OPEN_PATH;
    const ObjNode nodes[3] = { { 2000, 2000, 2000, 2000, 9000, 2000, 0 },
                               { 12000, 12000, 9000, 12000, 15000, 12000, 0 },
                               { 20000, 3000, 20000, 3000, 20000, 3000, 0 } };
    ObjPathSet(curve, nodes, 3);
    const ObjRect unit = { 0, 0, 1000, 1000 };
    XformInit(curve->or_transform, &unit);
    curve->or_layer = 1;
    ObjListAppend(&vi->vi_objWorld->ow_active.os_objects, curve);

    ASSERT_EQ(1, ObjDisplayAll(vi, 1));
    const std::vector<u32> drawn = Capture(&w, &h);
    const int changed = Differences(before, drawn);
    EXPECT_GT(changed, 2 * (100 + 70) + 200);       // the rectangle's edges and more
    // The rectangle's left edge: client x of image column 20, rows 30..100.
    PvPoint top = { 20, 60 }, client;
    ImageToWindowPointYUp(vi, &top, &client);
    EXPECT_NE(before[(size_t)client.y * w + client.x], drawn[(size_t)client.y * w + client.x]);
    ASSERT_EQ(1, ObjDisplayAll(vi, 1));
    EXPECT_EQ(0, Differences(before, Capture(&w, &h)));

    // A repaint of the view draws the image and the outlines over it.
    Repaint();
    EXPECT_EQ(0, Differences(drawn, Capture(&w, &h)));
    // Hidden layers show nothing.
    LayerTableOf(vi)->lt_records[0].lr_flags &= ~(u32)LAYER_VISIBLE;
    Repaint();
    EXPECT_EQ(0, Differences(before, Capture(&w, &h)));
}

// An ordinary image window gets its world while it is a Paint window; the
// Draw and Paint commands turn that world's kind with the window, so that
// a Draw window made from an image shows and counts its objects as a new
// Draw world would.
TEST_F(DrawViewTest, AWorldMadeInPaintModeTurnsWithItsWindow)
{
    Open(64, 48);
    ASSERT_NE(nullptr, vi->vi_objWorld);
    ObjWorld *w = vi->vi_objWorld;
    EXPECT_EQ(1, w->ow_lasso);
    EXPECT_EQ(1, w->ow_outlineView);
    const i32 savedMode = ObjectEditMode;
    ObjectEditMode = 1;                         // full view for Draw worlds
    ASSERT_EQ(0, FrameCommand(view, WM_COMMAND, 6014, 0));
    Pump();
    ASSERT_NE(0u, vi->vi_windowFlags & VIWIN_DRAW);
    EXPECT_EQ(w, vi->vi_objWorld);
    EXPECT_EQ(0, w->ow_lasso);
    EXPECT_EQ(0, w->ow_outlineView);
    Add(OBJ_RECT, 4, 4, 30, 20);
    EXPECT_EQ(1, ObjWorldHasContent(vi));
    ASSERT_EQ(0, FrameCommand(view, WM_COMMAND, 6015, 0));
    Pump();
    EXPECT_EQ(0u, vi->vi_windowFlags & VIWIN_DRAW);
    EXPECT_EQ(1, w->ow_lasso);
    EXPECT_EQ(1, w->ow_outlineView);
    EXPECT_EQ(0, ObjWorldHasContent(vi));
    ObjectEditMode = savedMode;
}

// Commands the frame receives from the toolbox.
std::vector<std::pair<int, LPARAM>> FrameNotices;
WNDPROC FrameProc;

LRESULT CALLBACK RecordingFrame(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_COMMAND && LOWORD(wp) >= 7320 && LOWORD(wp) <= 7325) {
        FrameNotices.push_back({ LOWORD(wp), lp });
        return 0;
    }
    return CallWindowProcA(FrameProc, w, m, wp, lp);
}

TEST_F(DrawViewTest, ToolboxListsTheLayersAndAClickSendsItsNotice)
{
    ASSERT_TRUE(ZidezLoad());                   // the toolbox's controls
    Open(64, 64);
    MakeDraw();
    ASSERT_NE(nullptr, LayerAdd(vi, nullptr, LAYER_ALL));
    ASSERT_NE(nullptr, LayerAdd(vi, nullptr, LAYER_ALL));
    FrameNotices.clear();
    FrameProc = (WNDPROC)SetWindowLongPtrA(frame, GWLP_WNDPROC, (LONG_PTR)RecordingFrame);
    const i32 savedShown = LayersShown, savedOption = LayersDeleteOption;
    LayersShown = 1;
    ASSERT_EQ(1, LayersToolboxShow());
    HWND box = LayersToolboxWindow;
    ASSERT_NE(nullptr, box);
    Pump();
    EXPECT_TRUE(IsWindowVisible(box));
    HWND list = GetDlgItem(box, IDC_LAYERS_LIST);
    ASSERT_EQ(3, SendMessageA(list, LB_GETCOUNT, 0, 0));
    const char *lines[3] = { "3:C Layer", "2:B Layer", "1:A Layer" };
    const LayerTable *t = LayerTableOf(vi);
    for (int i = 0; i < 3; i++) {
        char text[300];
        LayerLineText(t, i, text, sizeof text);
        EXPECT_STREQ(lines[i], text);
        EXPECT_EQ((LPARAM)(3 - i), SendMessageA(list, LB_GETITEMDATA, (WPARAM)i, 0));
    }
    EXPECT_EQ(0, SendMessageA(list, LB_GETCURSEL, 0, 0));
    char name[64];
    GetDlgItemTextA(box, IDC_LAYERS_NAME, name, sizeof name);
    EXPECT_STREQ("C Layer", name);
    EXPECT_EQ(LAYER_LINE_HEIGHT, SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));

    // A click on the editable column of line 1 (B Layer).
    POINT p = { 2 + 15 + 5, LAYER_LINE_HEIGHT + LAYER_LINE_HEIGHT / 2 };
    POINT screen = p;
    ClientToScreen(list, &screen);
    SetCursorPos(screen.x, screen.y);
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    SendMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    Pump();
    EXPECT_EQ(1, SendMessageA(list, LB_GETCURSEL, 0, 0));
    EXPECT_EQ((u32)LAYER_VISIBLE, t->lt_records[1].lr_flags);
    ASSERT_EQ(1u, FrameNotices.size());
    EXPECT_EQ(LAYER_NOTE_EDITABLE, FrameNotices[0].first);
    EXPECT_EQ((LPARAM)&t->lt_records[1], FrameNotices[0].second);

    // The add button puts D on top; with "always move objects" the delete
    // button deletes the selected layer without asking.
    SendMessageA(box, WM_COMMAND, MAKEWPARAM(IDC_LAYERS_ADD, ZN_PRESSED), (LPARAM)GetDlgItem(box, IDC_LAYERS_ADD));
    ASSERT_EQ(4, SendMessageA(list, LB_GETCOUNT, 0, 0));
    EXPECT_STREQ("D Layer", LayerTableOf(vi)->lt_records[0].lr_name);
    LayersDeleteOption = IDC_LAYERS_MOVE;
    SendMessageA(list, LB_SETCURSEL, 2, 0);
    SendMessageA(box, WM_COMMAND, MAKEWPARAM(IDC_LAYERS_DEL, ZN_PRESSED), (LPARAM)GetDlgItem(box, IDC_LAYERS_DEL));
    EXPECT_EQ(3, SendMessageA(list, LB_GETCOUNT, 0, 0));
    EXPECT_EQ(3, LayerTableOf(vi)->lt_count);
    ASSERT_EQ(3u, FrameNotices.size());
    EXPECT_EQ(LAYER_NOTE_ADDED, FrameNotices[1].first);
    EXPECT_EQ(LAYER_NOTE_DELETED_KEEP, FrameNotices[2].first);
    EXPECT_EQ(2, FrameNotices[2].second);                // B Layer's id
    EXPECT_TRUE(Boxes.empty());

    // A drag with the mouse: the top line dropped on the third line lands
    // at index 1 and the frame hears of the new order.
    {
        SetWindowPos(box, HWND_TOP, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
        Pump();
        auto at = [&](int line) {
            POINT q = { 70, line * LAYER_LINE_HEIGHT + LAYER_LINE_HEIGHT / 2 };
            ClientToScreen(list, &q);
            return q;
        };
        auto input = [&](POINT q, DWORD flags) {
            SetCursorPos(q.x, q.y);
            mouse_event(flags, 0, 0, 0, 0);
            for (int i = 0; i < 20; i++) {
                Pump();
                Sleep(5);
            }
        };
        const std::string before = LayerTableOf(vi)->lt_records[0].lr_name;
        input(at(0), MOUSEEVENTF_LEFTDOWN);
        EXPECT_EQ(0, LayerDragIndex);
        input(at(1), MOUSEEVENTF_MOVE);
        input(at(2), MOUSEEVENTF_MOVE);
        input(at(2), MOUSEEVENTF_LEFTUP);
        EXPECT_EQ(-1, LayerDragIndex);
        EXPECT_EQ(before, LayerTableOf(vi)->lt_records[1].lr_name);
        ASSERT_EQ(4u, FrameNotices.size());
        EXPECT_EQ(LAYER_NOTE_REORDERED, FrameNotices[3].first);
    }

    LayersToolboxHide();
    EXPECT_FALSE(IsWindowVisible(box));
    EXPECT_EQ(0, LayersShown);
    LayersToolboxDestroy();
    EXPECT_EQ(nullptr, LayersToolboxWindow);
    SetWindowLongPtrA(frame, GWLP_WNDPROC, (LONG_PTR)FrameProc);
    ZidezFree();
    LayersShown = savedShown;
    LayersDeleteOption = savedOption;
}

// Layers Options runs for real; the script picks a button and ends it.
DLGPROC OptionsProc;
int OptionsAnswer;
INT_PTR CALLBACK ScriptedOptions(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    INT_PTR r = OptionsProc(dlg, msg, wp, lp);
    if (msg == WM_INITDIALOG) {
        EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(dlg, IDC_LAYERS_ASK));
        SendDlgItemMessageA(dlg, IDC_LAYERS_DELETE, BM_CLICK, 0, 0);
        PostMessageA(dlg, WM_COMMAND, (WPARAM)OptionsAnswer, 0);
    }
    return r;
}

INT_PTR RunOptions(HINSTANCE instance, int templateId, HWND parent, DLGPROC proc, LPARAM param)
{
    EXPECT_EQ(IDD_LAYERS_OPTIONS, templateId);
    OptionsProc = proc;
    return DialogBoxParamA(instance, MAKEINTRESOURCEA(templateId), parent, ScriptedOptions, param);
}

TEST_F(DrawViewTest, LayersOptionsCopiesTheChoiceBackOnlyOnOk)
{
    ModalDialogSeamFn saved = ModalDialogSeam;
    ModalDialogSeam = RunOptions;
    for (int answer : { IDCANCEL, IDOK }) {
        i32 option = IDC_LAYERS_ASK;
        OptionsAnswer = answer;
        EXPECT_EQ(answer, LayersOptionsDialog(frame, &option));
        EXPECT_EQ(answer == IDOK ? IDC_LAYERS_DELETE : IDC_LAYERS_ASK, option);
    }
    ModalDialogSeam = saved;
}

} // namespace
