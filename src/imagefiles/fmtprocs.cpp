// fmtprocs.cpp - the format operation table and its default slots.
#include "imagefiles/fmtprocs.h"
#include "shell/errors.h"

// {==== defaults: the opens refuse, everything else does nothing

static int DefOpenRead(const char *, VirtualImage *, u32, u32) { return PV_ERR_BADTYPE; }
// A type without a driver is refused at the open, before any of the do-nothing slots below matter.
static int DefOpenWrite(const char *, VirtualImage *, u32) { return PV_ERR_BADTYPE; }
static int DefImage(VirtualImage *) { return PV_OK; }
// Leaves *row as it was, so PV_OK from a slot without a driver does not mean that a row was
// delivered; callers should set the pointer beforehand.
static int DefRow(VirtualImage *, u8 **) { return PV_OK; }
static int DefSegment(VirtualImage *, u8 *, u32, u32, u32) { return PV_OK; }

// The wrappers below call slots without a null check, so every slot must be filled here. A new
// operation needs a line here and a PV_SET line in FmtInstallDriver.
static constexpr void FillDefaults(ImageFormatProcsTable &t, int type)
{
    t.fp_openRead[type] = DefOpenRead;
    t.fp_reopen[type] = DefImage;
    t.fp_closeRead[type] = DefImage;
    t.fp_startRead[type] = DefImage;
    t.fp_readNextRow[type] = DefRow;
    t.fp_openWrite[type] = DefOpenWrite;
    t.fp_startWrite[type] = DefRow;
    t.fp_writeNextRow[type] = DefRow;
    t.fp_closeWrite[type] = DefImage;
    t.fp_readSegment[type] = DefSegment;
    t.fp_writeSegment[type] = DefSegment;
    t.fp_rewind[type] = DefImage;
    t.fp_readRow[type] = DefRow;
}

static constexpr ImageFormatProcsTable DefaultProcs()
{
    // The braces zero the table first; before C++20 a constexpr function may not declare an
    // uninitialised variable.
    ImageFormatProcsTable t{};
    for (int type = 0; type < FMT_TYPE_SLOTS; type++)
        FillDefaults(t, type);
    return t;
}

// }==== defaults

// Constant-initialised, so that it is complete before any constructor runs.
ImageFormatProcsTable ImageFormatProcs = DefaultProcs();

void FmtResetDriver(int type)
{
    // Puts back all slots of the type, including those a later FmtInstallDriver would leave alone;
    // a type out of range is ignored.
    if (type >= 0 && type < FMT_TYPE_SLOTS)
        FillDefaults(ImageFormatProcs, type);
}

int FmtInstallDriver(int type, const FmtDriver *d)
{
    if (type < 0 || type >= FMT_TYPE_SLOTS || !d)
        return 0;
    ImageFormatProcsTable &t = ImageFormatProcs;
// A null member keeps what the slot holds, which is the default only if no earlier driver filled
// it. Replacing one driver by another that has fewer operations therefore needs FmtResetDriver
// first, or the two would be mixed.
#define PV_SET(slot, member) if (d->member) t.slot[type] = d->member
    PV_SET(fp_openRead, fd_openRead);
    PV_SET(fp_reopen, fd_reopen);
    PV_SET(fp_closeRead, fd_closeRead);
    PV_SET(fp_startRead, fd_startRead);
    PV_SET(fp_readNextRow, fd_readNextRow);
    PV_SET(fp_openWrite, fd_openWrite);
    PV_SET(fp_startWrite, fd_startWrite);
    PV_SET(fp_writeNextRow, fd_writeNextRow);
    PV_SET(fp_closeWrite, fd_closeWrite);
    PV_SET(fp_readSegment, fd_readSegment);
    PV_SET(fp_writeSegment, fd_writeSegment);
    PV_SET(fp_rewind, fd_rewind);
    PV_SET(fp_readRow, fd_readRow);
#undef PV_SET
    return 1;
}

// Guards the table index in each wrapper below. Out of range they answer as the default slots do:
// the two opens refuse and the others return PV_OK.
static bool InRange(int type) { return type >= 0 && type < FMT_TYPE_SLOTS; }

int FmtOpenRead(int type, const char *path, VirtualImage *image, u32 wanted, u32 flags)
{
    // A driver's own code comes back unchanged, so PV_ERR_BADTYPE may mean a bad type number, a
    // type without a driver or the driver's own refusal.
    return InRange(type) ? ImageFormatProcs.fp_openRead[type](path, image, wanted, flags) : PV_ERR_BADTYPE;
}
int FmtReopen(int type, VirtualImage *image)
{
    return InRange(type) ? ImageFormatProcs.fp_reopen[type](image) : PV_OK;
}
int FmtCloseRead(int type, VirtualImage *image)
{
    return InRange(type) ? ImageFormatProcs.fp_closeRead[type](image) : PV_OK;
}
int FmtStartRead(int type, VirtualImage *image)
{
    return InRange(type) ? ImageFormatProcs.fp_startRead[type](image) : PV_OK;
}
int FmtReadNextRow(int type, VirtualImage *image, u8 **row)
{
    return InRange(type) ? ImageFormatProcs.fp_readNextRow[type](image, row) : PV_OK;
}
int FmtOpenWrite(int type, const char *path, VirtualImage *image, u32 supplied)
{
    return InRange(type) ? ImageFormatProcs.fp_openWrite[type](path, image, supplied) : PV_ERR_BADTYPE;
}
int FmtStartWrite(int type, VirtualImage *image, u8 **buffer)
{
    // For a type out of range *buffer is not set although the result is PV_OK.
    return InRange(type) ? ImageFormatProcs.fp_startWrite[type](image, buffer) : PV_OK;
}
int FmtWriteNextRow(int type, VirtualImage *image, u8 **buffer)
{
    return InRange(type) ? ImageFormatProcs.fp_writeNextRow[type](image, buffer) : PV_OK;
}
int FmtCloseWrite(int type, VirtualImage *image)
{
    return InRange(type) ? ImageFormatProcs.fp_closeWrite[type](image) : PV_OK;
}
int FmtReadSegment(int type, VirtualImage *image, u8 *buffer, u32 x0, u32 x1, u32 y)
{
    // The columns and the row are passed on unchecked; bounds are left to the driver, for instance
    // through FmtSpanOk.
    return InRange(type) ? ImageFormatProcs.fp_readSegment[type](image, buffer, x0, x1, y) : PV_OK;
}
int FmtWriteSegment(int type, VirtualImage *image, u8 *row, u32 x0, u32 x1, u32 y)
{
    return InRange(type) ? ImageFormatProcs.fp_writeSegment[type](image, row, x0, x1, y) : PV_OK;
}
int FmtRewind(int type, VirtualImage *image)
{
    return InRange(type) ? ImageFormatProcs.fp_rewind[type](image) : PV_OK;
}
int FmtReadRow(int type, VirtualImage *image, u8 **row)
{
    // As with FmtReadNextRow, a type out of range gives PV_OK and leaves *row untouched.
    return InRange(type) ? ImageFormatProcs.fp_readRow[type](image, row) : PV_OK;
}
