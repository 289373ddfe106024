// config_posix.cpp - the program's module file in the native build: the
// running executable.
#include "shell/config.h"
#include <unistd.h>

int ConfigSystemModulePath(char *out, size_t outSize)
{
    ssize_t n = readlink("/proc/self/exe", out, outSize - 1);
    if (n <= 0) {
        out[0] = 0;
        return 0;
    }
    out[n] = 0;
    return 1;
}
