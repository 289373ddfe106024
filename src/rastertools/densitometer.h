// densitometer.h - the densitometer toolbox: settings, sampling under the
// mouse, the show and options commands.
//
// The window (layout 2900) and its options dialog (2930) have no layout
// in the resources, so neither opens: showing the densitometer leaves
// nothing on screen. The densitometer still counts as shown while
// DensitometerVisible is set (SHOW:DENSITOMETER, 6508): mouse moves over
// an image view then sample under the pointer into DensitometerLast, as
// the readouts would show them.
#pragma once
#include <windows.h>
#include "rastertools/densreadout.h"

struct QueueState;

extern HWND DensitometerWindow;   // or 0
// The process-wide settings (taken from the configuration values
// DensitometerRadius, DensitometerDisplayTop/Bottom/Coords and
// DensitometerMethod) with the sample buffer.
extern DensitometerSettings DensitometerSet;

// The last sample under the mouse.
struct DensitometerLastSample {
    u32 dl_count;          // samples taken so far
    ColorRec dl_color;
    PvPoint dl_point;      // image point, rows from the bottom
    i32 dl_yShown;         // the y the readout shows
    DensitometerReadout dl_readout;
};
extern DensitometerLastSample DensitometerLast;

// Takes the configuration values into DensitometerSet, the radius
// limited to 0..255 (and written back limited).
void DensitometerSettingsRefresh(void);

// Shows, creates or hides the densitometer by DensitometerVisible.
void ShowDensitometer(void);
int  DensitometerShow(void);
HWND DensitometerCreate(void);
void DensitometerHide(void);
void DensitometerDestroy(void);

// Mouse movement over an image view (client point packed x low, y high).
void DensitometerUpdate(VirtualImage *vi, DensitometerSettings *settings, LPARAM point);
// Writes the readouts of a sample.
void DensitometerFormat(VirtualImage *vi, DensitometerSettings *settings, const ColorRec *color,
                        const PvPoint *imagePoint);

// The options dialog on the settings; its end code (2 at once while it
// runs already, -1 as its layout is absent).
INT_PTR DensitometerOptionsDialog(HWND owner, DensitometerSettings *settings);

// Commands 6508 (show or hide) and 2926 (options); 0.
int DensitometerCommand(HWND view, int commandId, QueueState *qs);
