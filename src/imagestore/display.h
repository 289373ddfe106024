// display.h - the display: capabilities read at start-up, the screen
// DIB section, and drawing rows to the screen.
#pragma once
#include <windows.h>

struct DisplayInfo {
    int di_bitsPerPixel;
    int di_width;
    int di_height;
};
extern DisplayInfo Display;

// Reads the display capabilities; on a display the program cannot use,
// shows the reason and returns 0.
int  DisplayInit(void);
void DisplayDibInit(void);
void DisplayShutdown(void);
