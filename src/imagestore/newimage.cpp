// newimage.cpp - presets, aspects and checks of a new canvas.
#include "imagestore/newimage.h"
#include "queue/queuehooks.h"
#include "queue/queuestate.h"
#include "shell/threaddata.h"

// Works out the size, orientation and pixel depth of a new canvas from presets and aspect ratios.
// A preset list is built first from the current screen, image and clipboard sizes; NewImagePrepare
// then looks up the stored preset in it and writes the resulting size into the parameter block.
// The remaining functions work on that same block, and the queue hook clears part of the thread's
// copy. Ratios are short side over long side in 2048ths, so 1536 is 0.75.
const NewImageAspect NewImageAspects[4] = {
    { "Default", 0 }, { "35mm", 1366 }, { "4x5", 1536 }, { "Square", 2048 },
};

// Pixels has no fixed count per inch, so its 0.0 is not a usable conversion factor.
const NewImageUnit NewImageUnits[4] = {
    { "Pixels", 0.0, NI_UNIT_PIXELS }, { "Inches", 1.0, NI_UNIT_INCHES },
    { "Millimeters", 25.4, NI_UNIT_MM }, { "Points", 72.0, NI_UNIT_POINTS },
};

// The null name ends the loop in NewImageBuildPresets. Rows give height before width, which
// matters once an entry is not square.
static const NewImagePreset NewImageFixedPresets[] = {
    { "2k", 2048, 2048, NI_PRESET_2K }, { "4k", 4096, 4096, NI_PRESET_4K },
    { "8k", 8192, 8192, NI_PRESET_8K }, { "16k", 16384, 16384, NI_PRESET_16K },
    { nullptr, 0, 0, 0 },
};

// Width first, then height.
i32 NewImageDefaultSize[2] = { 1024, 768 };
i32 DefaultResolution[2] = { 300, 300 };

static void PresetAdd(NewImagePresetList *list, const char *name, i32 w, i32 h, i32 id)
{
    // Entries beyond the array's capacity are dropped silently. The arguments come as width,
    // height, but the struct stores height first, hence the swapped initializer.
    if (list->pl_count < NEWIMAGE_PRESETS_MAX)
        list->pl_items[list->pl_count++] = { name, h, w, id };
}

void NewImageBuildPresets(NewImagePresetList *list, const NewImageSources *src)
{
    list->pl_count = 0;
    // Must stay at index 0, because NewImagePresetIndex returns 0 for an unknown id and
    // NewImagePrepare reads 0 as no preset.
    PresetAdd(list, "None", 0, 0, NI_PRESET_NONE);
    PresetAdd(list, "Default", NewImageDefaultSize[0], NewImageDefaultSize[1], NI_PRESET_DEFAULT);
    PresetAdd(list, "Screen", src->ns_screenWidth, src->ns_screenHeight, NI_PRESET_SCREEN);
    if (src->ns_imageWidth > 0 && src->ns_imageHeight > 0)
        PresetAdd(list, "Image", src->ns_imageWidth, src->ns_imageHeight, NI_PRESET_IMAGE);
    if (src->ns_clipWidth > 0 && src->ns_clipHeight > 0) {
        PresetAdd(list, "ZOL Clipboard", src->ns_clipWidth, src->ns_clipHeight, NI_PRESET_CLIP);
        PresetAdd(list, "Copy ZOL Clipbd", src->ns_clipWidth, src->ns_clipHeight, NI_PRESET_CLIPCOPY);
    }
    if (src->ns_sysClipWidth > 0 && src->ns_sysClipHeight > 0) {
        PresetAdd(list, "System Clipboard", src->ns_sysClipWidth, src->ns_sysClipHeight, NI_PRESET_SYSCLIP);
        PresetAdd(list, "Copy System Clipbd", src->ns_sysClipWidth, src->ns_sysClipHeight, NI_PRESET_SYSCLIPCOPY);
    }
    // Marks where the fixed sizes begin. With no image and both clipboards empty it is 3, and "2k"
    // sits at index 3.
    list->pl_adjustable = list->pl_count;
    for (const NewImagePreset *p = NewImageFixedPresets; p->np_name; ++p)
        PresetAdd(list, p->np_name, p->np_width, p->np_height, p->np_id);
}

// A result of 0 means either "None" or an id that is not in the list.
int NewImagePresetIndex(const NewImagePresetList *list, i32 presetId)
{
    for (int i = 0; i < list->pl_count; ++i)
        if (list->pl_items[i].np_id == presetId)
            return i;
    return 0;
}

int NewImageUnitIndex(i32 unitId)
{
    for (int i = 0; i < (int)PV_COUNTOF(NewImageUnits); ++i)
        if (NewImageUnits[i].nu_id == unitId)
            return i;
    // An unknown unit falls back to Pixels.
    return 0;
}

void NewImageApplyAspect(NewImageParams *p, int index)
{
    // Index 0, "Default", leaves the size as it is, as does an index out of range.
    if (index <= 0 || index >= (int)PV_COUNTOF(NewImageAspects))
        return;
    i64 r = NewImageAspects[index].na_ratio;
    if (r == 2048) {
        // Square grows the shorter side to the longer one, whatever the orientation.
        i32 side = p->ni_width > p->ni_height ? p->ni_width : p->ni_height;
        p->ni_width = p->ni_height = side;
    } else if (p->ni_orientation == NI_LANDSCAPE) {
        // The long side is kept and the short one derived, rounding down: 3000 wide at 1366 gives
        // 3000 * 1366 / 2048 = 2000 high. Any orientation other than landscape takes the portrait
        // branch below.
        p->ni_height = (i32)((i64)p->ni_width * r / 2048);
    } else {
        p->ni_width = (i32)((i64)p->ni_height * r / 2048);
    }
}

void NewImagePrepare(NewImageParams *p, const NewImagePresetList *list)
{
    // Zero counts as not set.
    if (p->ni_resolution == 0)
        p->ni_resolution = DefaultResolution[0];
    int index = NewImagePresetIndex(list, p->ni_preset);
    if (index > 0) {
        const NewImagePreset &preset = list->pl_items[index];
        p->ni_width = preset.np_width;
        p->ni_height = preset.np_height;
        // Presets ahead of the fixed ones keep their exact size, since aspect 0 makes
        // NewImageApplyAspect return at once. A fixed preset without an aspect gets 4x5, so "4k"
        // in landscape becomes 4096 x 3072.
        if (index < list->pl_adjustable)
            p->ni_aspect = 0;
        else if (p->ni_aspect == 0)
            p->ni_aspect = 2;
        NewImageApplyAspect(p, p->ni_aspect);
    } else {
        // The stored preset may be absent from this list, such as a clipboard preset when the
        // clipboard has no image; the size already in the block is then kept.
        p->ni_preset = NI_PRESET_NONE;
    }
}

void NewImageOrient(NewImageParams *p)
{
    // A square canvas counts as portrait.
    p->ni_orientation = p->ni_width > p->ni_height ? NI_LANDSCAPE : NI_PORTRAIT;
}

u32 NewImageSizeK(const NewImageParams *p)
{
    // The first cast makes the whole product 64-bit. 1024 x 768 at 4 bytes gives 3072, and
    // anything under 1024 bytes gives 0. ni_bytesPerPixel must be set beforehand, as
    // NewImageSetDepth does.
    u64 bytes = (u64)(u32)p->ni_width * (u32)p->ni_bytesPerPixel * (u32)p->ni_height;
    return (u32)(bytes >> 10);
}

int NewImageCheckSize(const NewImageParams *p)
{
    // The one limit applies to height as well as width.
    i32 max = (i32)MaxImageWidth;
    if (p->ni_width < 1 || p->ni_width > max)
        return 1;
    if (p->ni_height < 1 || p->ni_height > max)
        return 2;
    return 0;
}

void NewImageSetDepth(NewImageParams *p)
{
    // Any model other than RGB gets 5 bytes, thus 40 bits.
    p->ni_bytesPerPixel = p->ni_colorModel == COLOR_MODEL_RGB ? 4 : 5;
    p->ni_bitsPerPixel = 8 * p->ni_bytesPerPixel;
}

// "FILE:NEW": before a line's parameters are read (code 2) the preset and
// the size of the thread's block are cleared, so a preset stored by an
// earlier line or the dialog does not override this line's PIXELS= (the
// command takes the size from a preset whenever one is set).
int QueueFileNewHook(PvHandle, QueueState *, int code)
{
    if (code != QH_RESET)
        return QP_RUN;
    if (SettingsBlock *s = ThreadSettings()) {
        // 0 matches none of the preset ids, not even NI_PRESET_NONE, so a lookup falls back to
        // index 0. Resolution, colour model and the other fields keep their values.
        s->sb_newImage.ni_preset = 0;
        s->sb_newImage.ni_width = 0;
        s->sb_newImage.ni_height = 0;
    }
    return QP_RUN;
}
