// vistartup.cpp - image memory start-up.
#include "imagestore/vistartup.h"

// Start-up calls with fixed results: creation reports success and the budget is 64 MiB.
u64 StartMemoryBudget;

void VILockCreate(void) {}
void VILockDelete(void) {}
u64  InitVIMemoryBudget(void) { return (u64)64 << 20; }
int  SpillFileCreate(void) { return 0; }
void SpillFileDelete(void) {}
void SplashStatus(const char *) {}
