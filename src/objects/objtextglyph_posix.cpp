// objtextglyph_posix.cpp - the native build has no fonts: the glyph cache
// is built by a test's builder, or stays as it is.
#include "objects/objtextglyph.h"

int (*GlyphCacheTestBuilder)(void);

int ObjTextBuildGlyphCache(void)
{
    if (GlyphCacheTestBuilder)
        return GlyphCacheTestBuilder();
    GlyphCacheBuilt = 1;
    return 1;
}
