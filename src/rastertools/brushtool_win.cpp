// brushtool_win.cpp - the brush tool's message handler, which the view's
// tool dispatch and the frame's stroke finish call, and the state word of
// the alpha-mask edit record that command enabling reads.
#include "rastertools/rtcmds.h"
#include "shell/settings.h"
#include "shell/threaddata.h"

// The brush tool paints nothing: every message is left to the view.
LRESULT BrushToolProc(HWND, UINT, WPARAM, LPARAM)
{
    return 1;
}

// The first word of the calling thread's alpha-mask edit record.
u32 AlphaMaskEditState(void)
{
    const SettingsBlock *s = ThreadSettings() ? ThreadSettings() : MasterSettings;
    return s ? s->sb_alphaMask[0] : 0;
}
