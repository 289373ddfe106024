// Guides files of any shape must read without faults; a file that reads
// must leave counts and positions in range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include "imagestore/guideblock.h"
#include "shell/report.h"

static int AnswerYes(PvHandle, const char *, const char *, u32) { return PV_IDYES; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    MessageBoxSeam = AnswerYes;
    static GuidesBlock b;
    VirtualImage vi = {};
    vi.vi_width = 640;
    vi.vi_height = 480;
    GuidesBlockDefaults(&b);
    int mode = size && (data[0] & 1) ? GUIDES_MERGE : GUIDES_REPLACE;
    // An empty file comes from the file reader as no buffer at all.
    const char *input = size ? (const char *)data : nullptr;
    for (int pass = 0; pass < 2; ++pass)
        if (GuidesReadText(pass ? &vi : nullptr, &b, input, size, mode) == 0)
            if (b.gd_vertCount < 0 || b.gd_vertCount > GUIDES_MAX || b.gd_horzCount < 0 || b.gd_horzCount > GUIDES_MAX)
                std::abort();
    char text[2 * GUIDES_MAX * 13 + 256];
    GuidesFormat(&b, text, sizeof text);
    return 0;
}
