// filenames.cpp - the file dialogs' name checks: default extensions and the
// format an open or save name picks.
#include "imagefiles/filenames.h"
#include "imagefiles/fmtprocs.h"
#include "imagefiles/fmttable.h"
#include "imagefiles/msg_imagefiles.h"
#include "imagestore/vimage.h"
#include "rastertools/colorrec.h"
#include "shell/errors.h"
#include "shell/msgtable.h"
#include "shell/report.h"
#include <cctype>
#include <cstdio>
#include <cstring>

// The extension of the file name of path (after its last "."), or null.
static const char *ExtOf(const char *path)
{
    // The search for the dot starts after the last separator, so "C:\a.b\pic" has no extension. A
    // name that ends in a dot has an empty one, which is not null.
    const char *name = path;
    for (const char *p = path; *p; p++)
        if (*p == '\\' || *p == '/' || *p == ':')
            name = p + 1;
    const char *dot = std::strrchr(name, '.');
    return dot ? dot + 1 : nullptr;
}

// Compares without regard to case; a null extension gives false.
static bool IsBak(const char *ext)
{
    return ext && std::strlen(ext) == 3 && std::toupper((unsigned char)ext[0]) == 'B'
        && std::toupper((unsigned char)ext[1]) == 'A' && std::toupper((unsigned char)ext[2]) == 'K';
}

// With index 1 or more, filter is a list of description and pattern pairs; below 1 it is read as a
// bare pattern. What follows the first dot is copied whole: "*.tga;*.vda" gives "tga;*.vda". out
// stays empty if the list ends before index.
char *FilterExtList(const char *filter, int index, char *out, size_t size)
{
    out[0] = 0;
    if (!filter || !*filter)
        return out;
    const char *p = filter;
    if (index >= 1) {
        for (int i = 1; i < index; i++) {       // description and pattern of earlier filters
            p += std::strlen(p) + 1;
            if (!*p)
                return out;
            p += std::strlen(p) + 1;
            if (!*p)
                return out;
        }
        p += std::strlen(p) + 1;                // this filter's description
        if (!*p)
            return out;
    }
    const char *dot = std::strchr(p, '.');
    if (dot)
        std::snprintf(out, size, "%s", dot + 1);
    return out;
}

// Takes the first extension of the chosen filter, so "tga;*.vda" is cut to "tga". A name that
// already has a dot is left alone, even if nothing follows the dot.
void AddDefaultExtensionTo(char *path, size_t size, const char *filter, int index)
{
    if (!path || !*path || ExtOf(path))
        return;
    char ext[PV_MAX_PATH];
    FilterExtList(filter, index, ext, sizeof ext);
    if (char *semi = std::strchr(ext, ';'))
        *semi = 0;
    if (!ext[0])
        return;
    size_t n = std::strlen(path);
    // Counts the dot, and "<" leaves room for the closing zero: "shot" and "tga" need 8 characters
    // and so a buffer of at least 9. A name that would not fit stays unchanged.
    if (n + 1 + std::strlen(ext) < size)
        std::snprintf(path + n, size - n, ".%s", ext);
}

// format takes arg as its only argument. The finished text is shown through "%s", so percent signs
// in it are not read as formats.
static void Exclaim(const char *title, const char *format, const char *arg, const char *line2 = nullptr)
{
    char text[PV_MAX_PATH * 2];
    std::snprintf(text, sizeof text, format, arg);
    if (line2) {
        size_t n = std::strlen(text);
        std::snprintf(text + n, sizeof text - n, "\n%s", line2);
    }
    MessageBoxF(nullptr, title, PV_MB_OK | PV_MB_ICONEXCLAMATION, "%s", text);
}

// True when the filter names one format. With 5 listed formats that is 1 to 5; other indexes leave
// the choice to the extension.
static bool ListedFilter(const NameCheck *c)
{
    return c->nc_filterIndex >= 1 && (u32)c->nc_filterIndex <= c->nc_listedCount;
}

// One bit shared with nc_requireMask is enough. Otherwise the user is told, and -1 refuses the
// name.
static int AllowedFor(int index, const NameCheck *c)
{
    const ImageFormatEntry &e = ImageFormatTable[index];
    if (e.fe_flags & c->nc_requireMask)
        return index;
    MessageBoxF(nullptr, nullptr, PV_MB_OK | PV_MB_ICONEXCLAMATION, Msg(MSG_FMT_NOT_FOR_OP), e.fe_description);
    return -1;
}

// A filter for one format outranks the extension: "pic.dat" under filter 3 opens as nc_listed[2].
// Only the other filters look the extension up, and fail if it is missing or unknown.
int CheckOpenNameOf(const char *path, const NameCheck *c)
{
    const char *ext = ExtOf(path);
    if (IsBak(ext)) {
        Exclaim(c->nc_title, Msg(MSG_DLG_BAK), ext, Msg(MSG_DLG_BAK_OPEN));
        return -1;
    }
    int index;
    if (ListedFilter(c))
        index = (int)c->nc_listed[c->nc_filterIndex - 1];
    else {
        index = ext ? FormatIndexByExt(ext) : -1;
        if (index < 0) {
            ReportError(PV_ERR_BADTYPE, path);
            return -1;
        }
    }
    return AllowedFor(index, c);
}

// Returns the table index or -1. An extension of "*", which AddDefaultExtensionTo can add from a
// "*.*" pattern, counts as none.
int CheckSaveNameOf(const char *path, const NameCheck *c)
{
    const char *ext = ExtOf(path);
    if (IsBak(ext)) {
        Exclaim(c->nc_title, Msg(MSG_DLG_BAK), ext);
        return -1;
    }
    // The extension, not the filter, decides the format of a save.
    int index = ext && *ext && std::strcmp(ext, "*") != 0 ? FormatIndexByExt(ext) : -1;
    if (!ListedFilter(c)) {
        if (index < 0) {
            ReportError(PV_ERR_BADTYPE, path);
            return -1;
        }
        if (AllowedFor(index, c) < 0)
            return -1;
    } else if (index < 0)
        return -1;
    // Without an image there are no colours to compare with the format.
    if (!c->nc_image)
        return index;
    const VirtualImage *vi = c->nc_image;
    // Either mark makes the image CMYK, and the format must then carry FMTF_CMYK.
    bool cmyk = vi->vi_colorModel == COLOR_MODEL_CMYK || (vi->vi_typeFlags & IMGF_CMYK);
    if (cmyk && !(ImageFormatTable[index].fe_flags & FMTF_CMYK)) {
        MessageBoxF(nullptr, c->nc_title, PV_MB_OK | PV_MB_ICONEXCLAMATION, "%s", Msg(MSG_DLG_NO_CMYK));
        return -1;
    }
    return index;
}
