// exportjob.h - what an export hands its writer: the output path and the
// save options, owned by the TaskDesc (tk_owned) that describes the save.
#pragma once
#include "platform/pvbase.h"
#include "shell/settings.h"

struct ExportJob {
    char ej_path[PV_MAX_PATH];   // the file to write
    SaveOptions ej_options;      // format and how to write it
};

// Writes the output file beside its target: a temporary name in the same
// folder; TempFileReplace puts it in place of the target (0, or -2 with
// the system error saved). 1 with the name, 0 when none can be made.
int  TempFileBeside(const char *target, char *temp, size_t size);
int  TempFileReplace(const char *temp, const char *target);
