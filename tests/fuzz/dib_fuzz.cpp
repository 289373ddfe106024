// libFuzzer target: the bitmap file reader on any bytes; the packed form
// it builds must match the sizes it reported.
#include <vector>
#include "shell/dibfile.h"

extern "C" int LLVMFuzzerTestOneInput(const u8 *data, size_t size)
{
    ImgIo io;
    ImgIoFromMemory(&io, data, size);
    DibFileInfo info;
    if (DibReadHeader(&io, 0, &info) != DIB_FILE_OK)
        return 0;
    if (info.di_colors > DIB_MAX_COLORS || info.di_rowBytes > DIB_MAX_ROW_BYTES_TOTAL ||
        info.di_header.dh_sizeImage != info.di_rowBytes)
        __builtin_trap();
    std::vector<u8> block((size_t)DibPackedSize(&info));
    if (DibReadPacked(&io, &info, block.data(), block.size()) != DIB_FILE_OK)
        __builtin_trap();
    return 0;
}
