// objects/model/objtextglyph_posix.cpp - the native build has no fonts: a build keeps
// the cache as it is.
#include "objects/model/objtextglyph.h"

int ObjTextBuildGlyphCache(void)
{
    GlyphCacheBuilt = 1;
    return 1;
}
