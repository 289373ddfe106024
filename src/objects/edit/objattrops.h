// objects/edit/objattrops.h - the Windows side of the attribute setters: the router's
// style and pick-up slots, the Edge Style and Shadow Style dialogs and the
// fill-style panel.
//
// Usage:
//   1. ObjStartup installs the slots (ObjAttrOpsInstall): the selection's
//      fill, edge, softness, opacity and shadow commands and the pick-ups
//      2143, 2145 and 2150 into the calling thread's settings.
//   2. FrameCommand asks the router to pick the current object's value up,
//      runs EdgeStyleDialog or ShadowStyleDialog on the settings' record,
//      and on OK hands the command on to the router, which applies it.
//   3. The fill-style panel is created at start-up (FillPanelCreate),
//      shown beside the Tools toolbox (FillPanelShow), hidden after a
//      choice or an outside click, destroyed with the frame.
#pragma once
#include <windows.h>
#include "platform/pvbase.h"
#include "shell/settings.h"

// Word of the settings' bitmap-fill record whose bit 0 asks for a reload.
enum { BITMAP_FILL_FLAGS_WORD = 4 };

void ObjAttrOpsInstall(void);
// Shows the current object's fill kind and transparency in the fill
// controls without writing them back to the selection.
struct VirtualImage;
void SyncToolboxToObject(VirtualImage *vi);

// ---- shared by the style dialogs and the fill-style panel ----------------------
// Sets a slider's range and its value (without a notification).
void StyleSetRange(HWND dialog, int id, i32 low, i32 high, i32 value);
// The number typed into an edit, cut to the limit (and written back when
// it was more); 0 when the edit holds no number.
i32  StyleLimitedEdit(HWND dialog, int id, i32 limit);

// ---- Edge Style (dialog 28000) -------------------------------------------------
enum EdgeDialogId {
    EDGE_DLG = 28000, EDGE_OVAL = 28001, EDGE_RECT = 28002, EDGE_NONE = 28003,
    EDGE_ANGLE_SLIDER = 28004, EDGE_ANGLE_EDIT = 28005, EDGE_WIDTH_SPIN = 28006, EDGE_HEIGHT_SPIN = 28007,
    EDGE_UNDER = 28008, EDGE_OVER = 28009, EDGE_TRANS_SLIDER = 28010, EDGE_TRANS_EDIT = 28011,
    EDGE_PREVIEW = 28012, EDGE_COLOUR = 28013, EDGE_SOFT_SLIDER = 28014, EDGE_SOFT_EDIT = 28015,
    EDGE_HELP = 6820,
};
// 1 OK (the record and the settings' second colour take the dialog's
// values), 2 Cancel.
INT_PTR EdgeStyleDialog(HWND owner, EdgeStyle *style);
INT_PTR CALLBACK EdgeStyleDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Draws the nib of the record in the rectangle; 1, or 0 without memory.
int  EdgeStylePreview(const RECT *item, const EdgeStyle *style, HDC dc);
void EdgeStyleRedrawPreview(HWND dialog);
// The box the preview fills before rotation (left, top, right, bottom);
// 0 for shape none.
int  EdgeStylePreviewBox(const RECT *item, const EdgeStyle *style, i32 box[4]);
// The dialog's working copy, for tests while the dialog runs.
extern EdgeStyle EdgeDialogStyle;
// Called at the end of the style dialogs' and the panel's initialisation
// (tests drive the dialogs from there).
extern void (*StyleDialogInitSeam)(HWND dialog);

// ---- Shadow Style (dialog 7700) ------------------------------------------------
enum ShadowDialogId {
    SHADOW_DLG = 7700, SHADOW_DLG_NONE = 7702, SHADOW_DLG_BACK = 7703, SHADOW_DLG_OBJECTS = 7704,
    SHADOW_OFFSET_SPIN = 7705, SHADOW_ANGLE_SLIDER = 7706, SHADOW_ANGLE_EDIT = 7707,
    SHADOW_SOFT_SLIDER = 7708, SHADOW_SOFT_EDIT = 7709, SHADOW_TRANS_SLIDER = 7710,
    SHADOW_TRANS_EDIT = 7711, SHADOW_COLOUR = 7712, SHADOW_ANGLE_ONLY_CHECK = 7713,
    SHADOW_PREVIEW = 7714, SHADOW_HELP = 6820,
};
// Runs the dialog over the main frame for the window's selection; 1 OK.
INT_PTR ShadowStyleDialog(HWND window, ShadowStyle *style);
INT_PTR CALLBACK ShadowStyleDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The preview's discs: the object disc and the shadow disc (drawn unless
// the mode is none) as ellipse bounds (left, top, right, bottom).
void ShadowPreviewDiscs(const RECT *item, const ShadowStyle *style, i32 object[4], i32 shadow[4]);
void ShadowPreviewDraw(const RECT *item, const ShadowStyle *style, HDC dc);
extern ShadowStyle ShadowDialogStyle;

// ---- the fill-style panel (dialog 2530) ----------------------------------------
enum FillPanelId {
    FILL_PANEL_DLG = 2530, FILL_PANEL_SOLID = 2110, FILL_PANEL_RAMP = 2111, FILL_PANEL_BITMAP = 2125,
    FILL_PANEL_NONE = 2126, FILL_PANEL_SOFT_SLIDER = 2531, FILL_PANEL_SOFT_EDIT = 2532,
    FILL_PANEL_TRANS_SLIDER = 2521, FILL_PANEL_TRANS_EDIT = 2522, FILL_PANEL_CLOSE = 2525,
};
void FillPanelShow(HWND owner, int parameter);
void FillPanelHide(HWND panel);
INT_PTR CALLBACK FillPanelDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The panel's shown flag (its keep-open flag is FillPanelDropOpen).
int  FillPanelShown(void);
