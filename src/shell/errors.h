// errors.h - the program's status codes.
//
// An operation returns 0 (or a count) for success; a failure is either a
// negative code below or a positive system error code. ReportError turns a
// code into its message.
#pragma once

enum PvStatus {
    PV_OK               = 0,
    PV_ERR_CANCELLED    = -1,   // cancelled by the user
    PV_ERR_SYSTEM       = -2,   // system call failed; see SaveLastError
    PV_ERR_NOMEM        = -3,
    PV_ERR_REPORTED     = -4,   // failure already reported: show nothing
    PV_ERR_BADTYPE      = -5,   // image type not supported or unknown
    PV_ERR_SPILLFULL    = -6,
    PV_ERR_NOVIMEM      = -7,
    PV_ERR_UNDOROW      = -8,
    PV_ERR_UNDOSPILL    = -9,
    PV_ERR_CLIPSPILL    = -10,
    PV_ERR_NOTEMPBUF    = -11,
    PV_ERR_DISKFULL     = -12,
    PV_ERR_NOFILEINFO   = -13,
    PV_ERR_OBJROW       = -14,  // object row code, after its own message
    PV_ERR_EOF          = -15,
};
