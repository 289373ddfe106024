// Hand-edited pv.ini text of any shape must read without faults.
#include <cstddef>
#include <cstdint>
#include "shell/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    IniRestoreDefaults();
    IniReadText((const char *)data, size);
    char line[1024];
    for (const ConfigKey &k : ConfigKeys)
        IniFormatLine(&k, line, sizeof line);
    return 0;
}
