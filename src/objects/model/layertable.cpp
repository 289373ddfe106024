// objects/model/layertable.cpp - layer tables: creation, additions, deletions, moves,
// renames, state-column clicks and the notices.
#include "objects/model/layertable.h"
#include <cstdio>
#include <cstring>
#include "objects/model/objrec.h"
#include "shell/errors.h"
#include "shell/mem.h"
#include "shell/report.h"

// Keeps an image's stack of layers in one heap array, top layer at index 0, and edits it by
// shifting records or replacing the array. LayerAdd, LayerDelete and LayerRename work on slot 0
// through LayerTableOf and refresh the list hook; the calls that take a LayerTable leave the
// refresh to the caller. LayerAdd, LayerDelete and LayerTableMove shift indexes, so they put
// lt_active right before they return success. Notices are a separate step, through LayerNotify.
LayerNoticeFn LayerNoticeHook;
LayerListFn LayerListHook;

static const LayerRecord DefaultLayer = { 1, "A Layer", LAYER_ALL };

static void ListRefresh(VirtualImage *vi, i32 selection)
{
    if (LayerListHook)
        LayerListHook(vi, selection);
}

LayerTable *LayerTableNew(void)
{
    // LayerTableAppend reads lt_count and lt_records right away, so the new block has to start
    // zeroed: no records and no array to free.
    LayerTable *t = (LayerTable *)ObjAlloc(sizeof(LayerTable));
    if (t && !LayerTableAppend(t, &DefaultLayer)) {
        MemFree(t);
        return nullptr;
    }
    // Only a failed allocation of the table itself gets here as null; a failed append has already
    // reported and returned.
    if (!t)
        ReportError(PV_ERR_NOMEM, nullptr);
    return t;
}

void LayerTableFree(LayerTable *t)
{
    if (!t)
        return;
    MemFree(t->lt_records);
    MemFree(t);
}

int LayerTableCreate(VirtualImage *vi, int on)
{
    if (!vi)
        return 0;
    LayerTableFree(vi->vi_layerTables[0]);
    vi->vi_layerTables[0] = nullptr;
    if (!on)
        return 1;
    vi->vi_layerTables[0] = LayerTableNew();
    return vi->vi_layerTables[0] != nullptr;
}

int LayerTablesCreate(VirtualImage *vi, int on)
{
    if (!vi)
        return 0;
    for (LayerTable *&t : vi->vi_layerTables) {
        LayerTableFree(t);
        t = nullptr;
    }
    if (!on)
        return 1;
    vi->vi_layerTables[0] = LayerTableNew();
    vi->vi_layerTables[1] = vi->vi_layerTables[0] ? LayerTableNew() : nullptr;
    if (!vi->vi_layerTables[1]) {
        // Drops a first table that was made without a second, so the record ends with both or
        // neither.
        LayerTablesCreate(vi, 0);
        return 0;
    }
    return 1;
}

LayerRecord *LayerTableAppend(LayerTable *t, const LayerRecord *record)
{
    // Builds a separate array one record larger, so that a failure leaves the table as it was. Old
    // records shift to index + 1, but lt_active is not touched here; LayerAdd corrects it.
    LayerRecord *n = (LayerRecord *)ObjAlloc(sizeof(LayerRecord) * ((size_t)t->lt_count + 1));
    if (!n) {
        ReportError(PV_ERR_NOMEM, nullptr);
        return nullptr;
    }
    if (t->lt_count > 0)
        std::memcpy(n + 1, t->lt_records, sizeof(LayerRecord) * (size_t)t->lt_count);
    MemFree(t->lt_records);
    // The old array is already freed at this point, so record must not point into the table's own
    // records.
    n[0] = *record;
    t->lt_records = n;
    t->lt_count++;
    return n;
}

const char *LayerLetterName(i32 id)
{
    static char letters[8];
    // Counts from zero: id 28 gives n = 27, so the last letter is 'B' (27 % 26 = 1) and q = 1 puts
    // 'A' before it. Ids below 1 are treated as 1.
    i32 n = id - 1;
    if (n < 0)
        n = 0;
    char last = (char)('A' + n % 26);
    i32 q = n / 26;
    if (q != 0)
        std::snprintf(letters, sizeof letters, "%c%c", (char)(64 + (q > 63 ? 63 : q)), last);
    else
        std::snprintf(letters, sizeof letters, "%c", last);
    return letters;
}

i32 LayerNextId(const VirtualImage *vi)
{
    const LayerTable *t = LayerTableOf(vi);
    if (!t)
        return 0;
    if (t->lt_count < 1)
        return 2;
    // The result is one above the highest id, not the first gap: ids 1, 5 and 3 give 6.
    u32 top = 1;
    for (i32 i = 0; i < t->lt_count; i++)
        if (t->lt_records[i].lr_id > top)
            top = t->lt_records[i].lr_id;
    return (i32)(top + 1);
}

// Makes the record at index the only active one.
static void MakeActive(LayerTable *t, i32 index)
{
    for (i32 i = 0; i < t->lt_count; i++)
        t->lt_records[i].lr_flags &= ~(u32)LAYER_ACTIVE;
    t->lt_records[index].lr_flags |= LAYER_ACTIVE;
    t->lt_active = index;
}

// The active index from the flags: the first record with LAYER_ACTIVE.
static void FindActive(LayerTable *t)
{
    for (i32 i = 0; i < t->lt_count; i++)
        if (t->lt_records[i].lr_flags & LAYER_ACTIVE) {
            t->lt_active = i;
            return;
        }
}

LayerRecord *LayerAdd(VirtualImage *vi, const char *name, u32 flags)
{
    LayerTable *t = LayerTableOf(vi);
    if (!t)
        return nullptr;
    LayerRecord r = DefaultLayer;
    r.lr_id = (u32)LayerNextId(vi);
    if (name && name[0])
        std::snprintf(r.lr_name, sizeof r.lr_name, "%s", name);
    else
        std::snprintf(r.lr_name, sizeof r.lr_name, "%s Layer", LayerLetterName((i32)r.lr_id));
    r.lr_flags = flags;
    // The old active record moves to index + 1 with the others.
    i32 oldActive = t->lt_active;
    LayerRecord *records = LayerTableAppend(t, &r);
    if (!records)
        return nullptr;
    t->lt_active = oldActive + 1;
    // The new record already carries LAYER_ACTIVE here, so the old active record must lose it or
    // two would have it.
    if (flags & LAYER_ACTIVE)
        MakeActive(t, 0);
    ListRefresh(vi, 0);
    return records;
}

int LayerDelete(VirtualImage *vi, i32 index)
{
    LayerTable *t = LayerTableOf(vi);
    if (!t || index < 0 || index >= t->lt_count || t->lt_count < 2)
        return 0;
    bool wasActive = (t->lt_records[index].lr_flags & LAYER_ACTIVE) != 0;
    std::memmove(t->lt_records + index, t->lt_records + index + 1,
                 sizeof(LayerRecord) * (size_t)(t->lt_count - index - 1));
    t->lt_count--;
    // The line to select is the record that moved into the gap, or the new last one: deleting
    // index 2 of 3 gives 1.
    i32 s = index < t->lt_count ? index : t->lt_count - 1;
    if (wasActive) {
        // The neighbour takes over with all flags, so the layer that new objects join is also
        // visible and editable.
        t->lt_records[s].lr_flags |= LAYER_ALL;
        t->lt_active = s;
    }
    // Also needed when an inactive layer above the active one went, since the active record then
    // sits one index lower.
    FindActive(t);
    ListRefresh(vi, s);
    return 1;
}

int LayerTableMove(LayerTable *t, i32 from, i32 to)
{
    if (!t || from < 0 || to < 0 || from == to || from >= t->lt_count || to >= t->lt_count)
        return 0;
    // The record is held aside while the ones between close up: moving 0 to 2 in A, B, C gives B,
    // C, A.
    LayerRecord held = t->lt_records[from];
    if (from < to)
        std::memmove(t->lt_records + from, t->lt_records + from + 1, sizeof(LayerRecord) * (size_t)(to - from));
    else
        std::memmove(t->lt_records + to + 1, t->lt_records + to, sizeof(LayerRecord) * (size_t)(from - to));
    t->lt_records[to] = held;
    FindActive(t);
    return 1;
}

i32 LayerDropTarget(i32 line, i32 count, i32 dragged)
{
    if (line < 0 || line > count)
        return -1;
    if (line == count)
        return count - 1;
    return line > dragged ? line - 1 : line;
}

void LayerRename(VirtualImage *vi, const char *name, i32 index)
{
    LayerTable *t = LayerTableOf(vi);
    if (!t || index < 0 || index >= t->lt_count)
        return;
    std::snprintf(t->lt_records[index].lr_name, LAYER_NAME_MAX, "%s", name ? name : "");
    ListRefresh(vi, index);
}

int LayerColumnClick(LayerTable *t, i32 index, i32 x)
{
    if (!t || index < 0 || index >= t->lt_count)
        return 0;
    u32 &f = t->lt_records[index].lr_flags;
    // A click at x = 20 gives 18 / 15 = 1, the editable column.
    switch ((x - 2) / 15) {
    case 0:
        if (f & LAYER_ACTIVE)
            return 0;
        MakeActive(t, index);
        return 1;
    case 1:
        // Switching editing on also shows the layer; switching it off clears the remembered state
        // too, so showing the layer later does not bring editing back.
        if (f & LAYER_EDITABLE)
            f &= ~(u32)(LAYER_EDITABLE | LAYER_EDIT_WHEN_SHOWN);
        else
            f |= LAYER_EDITABLE | LAYER_VISIBLE | LAYER_EDIT_WHEN_SHOWN;
        return LAYER_NOTE_EDITABLE;
    case 2:
        if (!(f & LAYER_VISIBLE)) {
            f |= LAYER_VISIBLE;
            if (f & LAYER_EDIT_WHEN_SHOWN)
                f |= LAYER_EDITABLE;
        } else {
            // LAYER_EDIT_WHEN_SHOWN is left alone, and the branch above restores editing from it.
            f &= ~(u32)(LAYER_VISIBLE | LAYER_EDITABLE);
        }
        return LAYER_NOTE_VISIBILITY;
    default:
        return 0;
    }
}

void LayerLineText(const LayerTable *t, i32 index, char *out, size_t size)
{
    std::snprintf(out, size, "%d:%s", t->lt_count - index, t->lt_records[index].lr_name);
}

i32 LayerIdAt(const VirtualImage *vi, i32 index)
{
    const LayerTable *t = LayerTableOf(vi);
    if (!t || index < 0 || index >= t->lt_count)
        return -1;
    return (i32)t->lt_records[index].lr_id;
}

i32 LayerIndexOf(const VirtualImage *vi, i32 id)
{
    const LayerTable *t = LayerTableOf(vi);
    // No table gives index 0, whereas an id that is not in the table gives -1.
    if (!t)
        return 0;
    for (i32 i = 0; i < t->lt_count; i++)
        if ((i32)t->lt_records[i].lr_id == id)
            return i;
    return -1;
}

void LayerNotify(VirtualImage *vi, int notice, i64 argument)
{
    LayerTable *t = LayerTableOf(vi);
    if (!t || !LayerNoticeHook)
        return;
    // These two carry the id itself in the pointer argument; -1 is what LayerIdAt returns for no
    // layer.
    if (notice == LAYER_NOTE_DELETED || notice == LAYER_NOTE_DELETED_KEEP) {
        if (argument != -1)
            LayerNoticeHook(notice, (void *)(intptr_t)argument);
        return;
    }
    // The pointer leads into the live array, so it holds only until records are next added,
    // deleted or moved.
    if (argument >= 0 && argument < t->lt_count)
        LayerNoticeHook(notice, &t->lt_records[argument]);
}
