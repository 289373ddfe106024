// objects/model/objreport.cpp - the report of internal and allocation failures of the
// object and rendering code: a stop box with the message table's text
// naming the module and line.
#include "objects/model/objreport.h"
#include "shell/errors.h"
#include "shell/msgtable.h"
#include "shell/report.h"

int ObjReportSourceError(const char *file, int line)
{
    MessageBoxF(MessageBoxOwner, Msg(MSG_PRODUCT_NAME), PV_MB_OK | PV_MB_ICONSTOP,
                Msg(MSG_OBJ_SOURCE_ERROR), file, line);
    return PV_ERR_REPORTED;
}
