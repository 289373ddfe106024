// absent.h - entry points of features this program does not have: the
// brushes toolbox, window links, page set-up and printing, colour planes,
// alpha-mask options and edits, queue storage and the queue editor, the
// CMYK calibration target box, three view sub-modes and the mask plane of
// row merges. Each is called where the feature would act and does
// nothing; where a caller tests the result, the answer sends it down its
// "not done" path.
#pragma once
#include "platform/pvbase.h"

struct QueueState;
struct VirtualImage;

// {==== results the callers test ====
int  AlphaMaskOptionsDialog(PvHandle window, void *maskWords);  // 1 confirmed: answers 2 (cancel)
int  ColorPlaneDialog(PvHandle window, void *colorPlane);       // answers 2
int  LinkOptionsDialog(PvHandle window, void *link);            // answers 2
int  PageSetupDialog(PvHandle window, void *pageSetup);         // answers 2
int  WindowLinkSet(void *link, int on);                         // 0 linked: answers -1
int  CalibBoxSample(void *box, int x, int y, void *out);        // 0 sampled: answers 1
// The mask row of a row merge (GetVIRow's arguments): none is delivered.
int  GetMaskRow(PvHandle window, u8 *buffer, u32 x0, u32 x1, u32 y, u32 flags);

// The queue store (QueueLoadFile, QueueStoreLine, QueueFreeLines) is in
// queue/queuestore.h.

// {==== no result ====
void AlphaMaskEditNotify(void *maskEdit, PvHandle window, int code);
void AlphaMaskRefresh(VirtualImage *vi);
void PageSetupInit(VirtualImage *vi, int on);
void PrintImage(VirtualImage *vi);
void QueueEditDialog(PvHandle window, QueueState *qs);
void QueueTestLineHook(QueueState *qs);
void CalibBoxMode(PvHandle window, int on);
void CalibBoxDraw(void *box, PvHandle dc);
void ModeMouseHook2700(PvHandle view, u32 message, uintptr_t wParam, intptr_t lParam);
void ModeMouseHook30700(PvHandle view, u32 message, uintptr_t wParam, intptr_t lParam);
void ModeMouseHook31800(PvHandle view, u32 message, uintptr_t wParam, intptr_t lParam);
// Hooks of the frame: at start-up with its static record, at shut-down
// with none, and for the frame's message 0x7FF6.
void FrameHookStartup(void *record);
void FrameHookShutdown(void *none);
void FrameHookMessage(void);
enum { FRAME_HOOK_MESSAGE = 0x7FF6 };
