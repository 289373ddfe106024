// clipboard.h - the internal clipboard and its exchange with the Windows
// clipboard.
#pragma once

// Opens / closes the clipboard spill file; 0 on success (reported).
int  ClipSpillOpen(void);
void ClipSpillClose(void);
// Ends the Windows clipboard exchange and drops the clipboard's phantom
// window.
void ClipExchangeClose(void);
void ClipPhantomDrop(void);
