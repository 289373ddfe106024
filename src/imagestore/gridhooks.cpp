// gridhooks.cpp - the queue hooks of VIEW:GRID and VIEW:RULERS: the
// queue's parameters write GlobalGrid and GlobalGuides between codes 2 and
// 3; the hooks carry the window's settings in and convert the units.
#include "imagestore/grid.h"
#include "imagestore/guideblock.h"
#include "imagestore/newimage.h"
#include "imagestore/rulerunits.h"
#include "queue/queuehooks.h"
#include "queue/queuestate.h"
#include "shell/settings.h"
#include "shell/threaddata.h"
#include <cstdio>

// Carries a window's grid and guides settings through a queue command. Code 2 loads the window's
// copy into the global record. Code 3 takes the resolution from the window, or from the defaults
// without one, and then recomputes the other units from the current one, so the resolution has to
// be stored before the conversion. Neither handler writes the window's own copy.
static i32 DefaultDpi(void)
{
    return DefaultResolution[0] > 0 ? DefaultResolution[0] : 300;
}

int GridSettingsCommand(PvHandle window, QueueState *, int code)
{
    VirtualImage *vi = window ? VIRecordFromWindow(window) : nullptr;
    if (code == 1 || code == 6)
        GridConvertUnits(&GlobalGrid, 0);
    if ((code == 2 || code == 6) && vi && vi->vi_gridCopy)
        GlobalGrid = *vi->vi_gridCopy;
    if (code == 3) {
        if (vi) {
            GlobalGrid.gs_dpi[0] = (i32)vi->vi_xResolution;
            GlobalGrid.gs_dpi[1] = (i32)vi->vi_yResolution;
        } else {
            i32 r = ThreadSettings() ? ThreadSettings()->sb_newImage.ni_resolution : 300;
            GlobalGrid.gs_dpi[0] = GlobalGrid.gs_dpi[1] = r;
        }
        // GRIDCONV_ALL is 61 and already holds bit 1, so the spacing and origin of both axes are
        // recomputed from the current unit.
        GridConvertUnits(&GlobalGrid, GRIDCONV_ALL | GRIDCONV_FROMCURRENT);
    }
    return 0;
}

int RulersQueueHandler(PvHandle window, QueueState *qs, int code)
{
    VirtualImage *vi = window ? VIRecordFromWindow(window) : nullptr;
    switch (code) {
    case 1:
        RulerConvertUnits(&GlobalGuides, 0);
        return 0;
    case 2:
        if (vi && vi->vi_guidesCopy)
            GlobalGuides = *vi->vi_guidesCopy;
        // Cleared before the parameters arrive, so that code 3 does not read again a file named by
        // an earlier command.
        GlobalGuides.gd_guidesFile[0] = 0;
        GlobalGuides.gd_flags &= ~(u32)RULERF_RESIZE;
        return 0;
    case 3: {
        if (GlobalGuides.gd_guidesFile[0]) {
            char path[PV_MAX_PATH];
            // The name is copied out because the block that holds it is also the one being filled.
            std::snprintf(path, sizeof path, "%s", GlobalGuides.gd_guidesFile);
            int r = GuidesReadFile(vi, &GlobalGuides, path, GUIDES_REPLACE);
            if (r) {
                if (qs)
                    qs->qs_commandFailed = (u32)r;
                // A failed read leaves before the resolution and the units are touched; its code
                // is left in qs_commandFailed.
                return 5;
            }
        }
        GlobalGuides.gd_rulerDpi[0] = vi ? (i32)vi->vi_xResolution : DefaultDpi();
        GlobalGuides.gd_rulerDpi[1] = vi ? (i32)vi->vi_yResolution : DefaultDpi();
        RulerConvertUnits(&GlobalGuides, RULERCONV_FROMCURRENT | RULERCONV_X | RULERCONV_Y);
        return 0;
    }
    case 6:
        RulerConvertUnits(&GlobalGuides, 0);
        if (vi && vi->vi_guidesCopy)
            GlobalGuides = *vi->vi_guidesCopy;
        return 0;
    }
    return 0;
}
