// queueprogram_posix.cpp - the native build starts no programs: a program
// is found when the file exists, and its start fails.
#include "queue/queueprogram.h"
#include <cerrno>
#include <cstring>
#include <unistd.h>

static u32 FindProgram(const char *program, char *path, size_t size)
{
    if (!program || !*program || std::strlen(program) >= size || access(program, F_OK) != 0)
        return ENOENT;
    std::strcpy(path, program);
    return 0;
}

static u32 StartProgram(const ProgramStart *)
{
    return ENOSYS;
}

const ProgramLauncher ProgramDefaultLauncher = { FindProgram, StartProgram };
