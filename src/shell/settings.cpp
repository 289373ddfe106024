// settings.cpp - settings blocks: the master, task copies, the staging
// twins and the locks that guard them.
#include "shell/settings.h"
#include "shell/mem.h"
#include "shell/threaddata.h"
#include "queue/queuestate.h"
#include <cstring>
#include <mutex>

// Holds the master settings, gives each task thread a private copy and exchanges values with the
// staging twins. Blocks are copied as raw bytes, so SettingsRepoint follows each copy to aim the
// inner pointers at the new block's own members. SettingsBlocksInit(1) must run before task
// threads call ThreadSettingsCreate, or their blocks start out zeroed. At shut-down
// SettingsBlocksInit(0) saves the calling thread's values to staging before it frees the master.
// SettingsSyncGlobals takes no lock itself, so callers hold SettingsLock while other threads may
// use the same data.
SettingsBlock *MasterSettings;
QueueState *MasterQueueState;
SettingsBlock StagingSettings;
QueueState QueueWork;

// Critical sections are re-entrant; so are these.
static std::recursive_mutex SettingsMutex;
static std::recursive_mutex DialogMutex;

// The mutexes are static objects that exist for the whole run, so there is nothing to create or
// delete.
void SettingsLocksCreate(void) {}
void SettingsLocksDelete(void) {}
void SettingsLockEnter(void) { SettingsMutex.lock(); }
void SettingsLockLeave(void) { SettingsMutex.unlock(); }
void DialogLockEnter(void) { DialogMutex.lock(); }
void DialogLockLeave(void) { DialogMutex.unlock(); }

void SettingsRepoint(SettingsBlock *block, const SettingsBlock *source)
{
    block->sb_posterize.po_palette = &block->sb_palette;
    block->sb_ramp.rd_palette = &block->sb_palette;
    block->sb_filters[FILTER_CUSTOM].fr_custom = block->sb_customFilter;

    // The current filter: the copy's record with the same command id as the
    // record the copied pointer designates; the tenth record when none.
    FilterRecord *current = &block->sb_filters[FILTER_NONE];
    const FilterRecord *was = block->sb_currentFilter;
    const FilterRecord *first = source->sb_filters;
    // A null pointer, as in a zeroed block, fails this test and leaves the tenth record. A pointer
    // to the source's second record, id 6321, leads to the copy's second record; were an id to
    // occur twice, the first match would win.
    if (was >= first && was < first + FILTER_RECORD_COUNT) {
        for (int i = 0; i < FILTER_RECORD_COUNT; ++i) {
            if (block->sb_filters[i].fr_commandId == was->fr_commandId) {
                current = &block->sb_filters[i];
                break;
            }
        }
    }
    block->sb_currentFilter = current;
}

static void SettingsCopy(SettingsBlock *to, const SettingsBlock *from)
{
    std::memcpy(to, from, sizeof *to);
    SettingsRepoint(to, from);
}

// Filter command ids in record order; the tenth record has none.
static const u32 FilterCommandIds[FILTER_RECORD_COUNT] = {
    6320, 6321, 6323, 6324, 6325, 6326, 6327, 6322, 6328, 0 };

// Sets only some fields; the others keep the zeros of static storage.
static void SettingsSetDefaults(SettingsBlock *block)
{
    for (int i = 0; i < FILTER_RECORD_COUNT; ++i)
        block->sb_filters[i].fr_commandId = FilterCommandIds[i];
    NewImageParams &ni = block->sb_newImage;
    ni.ni_aspect = 0;
    ni.ni_orientation = 1971;
    ni.ni_preset = 1981;
    ni.ni_width = 1024;
    ni.ni_height = 768;
    ni.ni_resolution = 300;
    ni.ni_unit = 1972;
    ni.ni_pixelAspect = 100;
    ni.ni_pixelAspectDen = 100;
    ni.ni_unused11[0] = ni.ni_unused11[1] = 300;
    ni.ni_bitsPerPixel = 32;
    ni.ni_bytesPerPixel = 4;
    ni.ni_colorModel = COLOR_MODEL_RGB;
    TextStyleSetDefaults(&block->sb_textStyle);
}

// The staging set starts with the program's defaults, before the
// configuration file is read into it.
static const bool StagingDefaultsSet = (SettingsSetDefaults(&StagingSettings), true);

u32 SettingsToolOpacity(const SettingsBlock *s)
{
    // The clamp matters because the subtraction is unsigned: 101 would wrap to a huge value. A
    // transparency of 25 gives 75 * 255 / 100 = 191, 0 gives 255, and 100 or more gives 0.
    const u32 t = s->sb_transparency > 100 ? 100 : s->sb_transparency;
    return (100 - t) * 255 / 100;
}

int SettingsBlocksInit(int on)
{
    ThreadData *td = ThreadDataGet();
    if (on) {
        SettingsBlock *block = (SettingsBlock *)MemCalloc(1, sizeof(SettingsBlock));
        QueueState *qs = (QueueState *)MemCalloc(1, sizeof(QueueState));
        // Nothing has been published yet, so a failure leaves the thread data and the globals as
        // they were.
        if (!block || !qs) {
            MemFree(block);
            MemFree(qs);
            return 0;
        }
        QueueStateInitTemplate(&QueueWork);
        // SettingsSyncGlobals finds its targets through the thread data, so both pointers must be
        // set before it is called.
        td->td_settings = block;
        td->td_queue = qs;
        MasterSettings = block;
        MasterQueueState = qs;
        (void)StagingDefaultsSet;
        StagingSettings.sb_filters[FILTER_CUSTOM].fr_custom = StagingSettings.sb_customFilter;
        // The sync below translates the source's current filter, so staging needs a valid one
        // first; without it the copy would get the tenth record.
        StagingSettings.sb_currentFilter = &StagingSettings.sb_filters[FILTER_BLUR];
        SettingsSyncGlobals(1);
        block->sb_ramp.rd_palette = &block->sb_palette;
        block->sb_posterize.po_palette = &block->sb_palette;
        block->sb_currentFilter = &block->sb_filters[FILTER_BLUR];
        block->sb_filters[FILTER_CUSTOM].fr_custom = block->sb_customFilter;
        return 1;
    }
    // Saves the values to staging, where they outlive the blocks freed below.
    if (td->td_settings)
        SettingsSyncGlobals(0);
    StagingSettings.sb_ramp.rd_palette = &StagingSettings.sb_palette;
    StagingSettings.sb_posterize.po_palette = &StagingSettings.sb_palette;
    // The comparison must come before the free; a queue state other than the master's is left in
    // place.
    if (td->td_queue == MasterQueueState)
        td->td_queue = nullptr;
    MemFree(MasterSettings);
    MemFree(MasterQueueState);
    td->td_settings = nullptr;
    MasterSettings = nullptr;
    MasterQueueState = nullptr;
    return 1;
}

int ThreadSettingsCreate(int on)
{
    ThreadData *td = ThreadDataGet();
    if (on) {
        SettingsBlock *block = (SettingsBlock *)MemCalloc(1, sizeof(SettingsBlock));
        if (!block)
            return 0;
        SettingsLockEnter();
        if (MasterSettings)
            std::memcpy(block, MasterSettings, sizeof *block);
        // The queue state is shared, not copied, which is why the release branch below frees only
        // the settings block.
        td->td_queue = MasterQueueState;
        if (MasterQueueState)
            MasterQueueState->qs_flags &= ~(u32)QF_PLAYING;
        SettingsLockLeave();
        // The copied filter pointer still designates a record of the master, so the master is the
        // source. Without a master the zeroed block serves as its own source and gets the tenth
        // filter.
        SettingsRepoint(block, MasterSettings ? MasterSettings : block);
        td->td_settings = block;
        return 1;
    }
    MemFree(td->td_settings);
    td->td_settings = nullptr;
    return 1;
}

// Replaces the whole master, so changes made there since this block was copied are lost. Passing
// the master itself does nothing.
void SettingsCommitToMaster(SettingsBlock *block)
{
    if (!block || block == MasterSettings || !MasterSettings)
        return;
    SettingsLockEnter();
    SettingsCopy(MasterSettings, block);
    SettingsLockLeave();
}

// The reverse of SettingsCommitToMaster: edits in the block that were not committed are lost.
void SettingsRefreshFromMaster(SettingsBlock *block)
{
    if (!block || block == MasterSettings || !MasterSettings)
        return;
    SettingsLockEnter();
    std::memcpy(block, MasterSettings, sizeof *block);
    SettingsLockLeave();
    SettingsRepoint(block, MasterSettings);
}

// Copies a queue state whole, keeping the cursor and end-of-line pointers
// at their distance from the start of the copy's own line buffer.
static void QueueStateCopyRebased(QueueState *to, const QueueState *from)
{
    std::memcpy(to, from, sizeof *to);
    const char *base = from->qs_lineBuffer;
    const char *end = base + sizeof from->qs_lineBuffer;
    // A cursor 12 bytes into the source's buffer ends up 12 bytes into the copy's. The position
    // just past the end counts as inside; a pointer from elsewhere is kept as copied.
    if (from->qs_cursor >= base && from->qs_cursor <= end)
        to->qs_cursor = to->qs_lineBuffer + (from->qs_cursor - base);
    if (from->qs_lineEnd >= base && from->qs_lineEnd <= end)
        to->qs_lineEnd = to->qs_lineBuffer + (from->qs_lineEnd - base);
}

// Direction 1 copies staging into the calling thread's data; any other value copies the other way.
// A thread without a settings block or queue state skips that half.
void SettingsSyncGlobals(int direction)
{
    ThreadData *td = ThreadDataGet();
    SettingsBlock *block = td->td_settings;
    if (block) {
        if (direction == 1)
            SettingsCopy(block, &StagingSettings);
        else
            SettingsCopy(&StagingSettings, block);
    }
    if (td->td_queue) {
        if (direction == 1)
            QueueStateCopyRebased(td->td_queue, &QueueWork);
        else
            QueueStateCopyRebased(&QueueWork, td->td_queue);
    }
}
