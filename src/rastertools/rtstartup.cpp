// rtstartup.cpp - raster tools start-up and shut-down.
#include "rastertools/rtstartup.h"
#include "shell/errors.h"
#include "shell/settings.h"

// Copies the default palette into a settings block, then sets up the block's ramp descriptor
// against that copy.
int  BrushToolOp(void *, int) { return 0; }

void PaletteSettingsInit(SettingsBlock *block)
{
    if (!block)
        return;
    block->sb_palette = DefaultPalette;
    RampDescriptorInitMaster(&block->sb_ramp, &block->sb_palette, DefaultRampStrip);
}
