// objects/model/objreport.h - reporting internal and allocation failures of the object
// and rendering code as "File: '%s', Line: %d".
#pragma once

// Shows the failure with the module's source name and line; returns -4
// (already reported) for the caller to pass on.
int ObjReportSourceError(const char *file, int line);
