// absent.cpp - the entry points of absent features (see absent.h).
#include "shell/absent.h"
#include "shell/errors.h"

// Answers every call at once with a constant or nothing at all, and touches none of the arguments.
// Records passed for editing keep their contents and output pointers stay unwritten, so callers
// must go by the result.
int  AlphaMaskOptionsDialog(PvHandle, void *) { return 2; }
int  ColorPlaneDialog(PvHandle, void *) { return 2; }
int  LinkOptionsDialog(PvHandle, void *) { return 2; }
int  PageSetupDialog(PvHandle, void *) { return 2; }
int  WindowLinkSet(void *, int) { return -1; }
int  CalibBoxSample(void *, int, int, void *) { return 1; }
// The error code matters because the buffer keeps whatever it held; it is not cleared to a mask.
int  GetMaskRow(PvHandle, u8 *, u32, u32, u32, u32) { return PV_ERR_REPORTED; }

void AlphaMaskEditNotify(void *, PvHandle, int) {}
void AlphaMaskRefresh(VirtualImage *) {}
void PageSetupInit(VirtualImage *, int) {}
void PrintImage(VirtualImage *) {}
void QueueEditDialog(PvHandle, QueueState *) {}
void QueueTestLineHook(QueueState *) {}
void CalibBoxMode(PvHandle, int) {}
void CalibBoxDraw(void *, PvHandle) {}
void ModeMouseHook2700(PvHandle, u32, uintptr_t, intptr_t) {}
void ModeMouseHook30700(PvHandle, u32, uintptr_t, intptr_t) {}
void ModeMouseHook31800(PvHandle, u32, uintptr_t, intptr_t) {}
void FrameHookStartup(void *) {}
void FrameHookShutdown(void *) {}
void FrameHookMessage(void) {}
