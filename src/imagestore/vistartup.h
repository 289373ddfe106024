// vistartup.h - start-up and shut-down of the image memory.
#pragma once
#include "platform/pvbase.h"

void VILockCreate(void);
void VILockDelete(void);
// The image-memory budget in bytes; 0 when there is no memory.
u64  InitVIMemoryBudget(void);
extern u64 StartMemoryBudget;
// Creates / deletes the image spill file; 0 on success (reported).
int  SpillFileCreate(void);
void SpillFileDelete(void);
// Start-up status lines.
void SplashStatus(const char *text);
