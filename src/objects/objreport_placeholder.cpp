// objreport_placeholder.cpp - stand-in body of ObjReportSourceError until
// the object helpers module provides it: a stop box with the message
// table's text.
#include "objects/objreport.h"
#include "shell/errors.h"
#include "shell/msgtable.h"
#include "shell/report.h"

int ObjReportSourceError(const char *file, int line)
{
    MessageBoxF(MessageBoxOwner, Msg(MSG_PRODUCT_NAME), PV_MB_OK | PV_MB_ICONSTOP,
                Msg(MSG_OBJ_SOURCE_ERROR), file, line);
    return PV_ERR_REPORTED;
}
