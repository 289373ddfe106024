// accuimr_win.cpp - accuimr5.dll: the calls of the image-format library.
//
// A file is read whole into memory and decoded into a LibPicture: PCX and
// BMP by the library's own code, every other format through the Windows
// Imaging Component (pages are frames), with the resolution the file
// stores read from its bytes. Palette pictures keep their indices and
// colour table; every other picture arrives as 24 bits, or 32 when it has
// alpha. Writing pulls every row from the caller's callback into a picture
// and encodes it: TIFF, BMP, PCX and TGA by the library's own code (see
// libcodecs.h) and JPEG (jpegenc.h), GIF through the Imaging Component.
//
// The program serialises its calls on one mutex; the library still keeps
// its few settings and its image table under a lock of its own.
#include "accuimr/accuimr.h"
#include "imagefiles/jpegenc.h"
#include "imagefiles/libcodecs.h"
#include <wincodec.h>
#include <cstring>
#include <new>
#include <vector>

// {==== library state

namespace {

// One entry of the image table; its index is the handle callers hold. Entries are marked unused
// and refilled, never erased, so the handles of other images stay valid.
struct LibImage {
    bool li_used = false;
    LibPicture li_pic;
    // Owned by the entry but not freed by a destructor: AccuLibFreeImage and the process detach
    // call GlobalFree on it themselves.
    HGLOBAL li_dib = nullptr;
};

// Guards the settings below and the table. It is taken for short copies and table changes, not
// while a file is read, decoded or encoded.
CRITICAL_SECTION LibLock;
// Both positive or both 0. 0 keeps the page's own size. Only the calls that load a library image
// apply it; AccuLibReadFile does not.
int LoadWidth, LoadHeight;                 // AccuLibSetLoadSize
int JpegQuality = 75;                      // AccuLibSetJpegQuality
// Its number argument is the count of steps, not a running index: a picture of 100 rows gives
// seven calls, each with 7. A negative return cancels the load.
AccuLibProgressFn Progress;             // AccuLibSetProgress
void *ProgressUser;
// A pointer, so that DllMain decides when the table is made and destroyed, inside the lifetime of
// LibLock.
std::vector<LibImage> *Images;

// Holds LibLock until the end of the enclosing block, so early returns and exceptions release it
// too.
struct Locked {
    Locked() { EnterCriticalSection(&LibLock); }
    ~Locked() { LeaveCriticalSection(&LibLock); }
};

// COM for the calling thread for the time of one call.
struct ComScope {
    // Kept because only a successful CoInitializeEx may be balanced. S_FALSE (already initialised)
    // counts as success; on a thread that already runs multithreaded COM the call fails and must
    // not be undone.
    HRESULT cs_hr;
    ComScope() : cs_hr(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComScope() { if (SUCCEEDED(cs_hr)) CoUninitialize(); }
};

// Owns one reference and releases it at scope end. Copying adds no reference, so pass it on as a
// plain pointer. operator& hands out the slot without releasing what it holds, so fill each one
// once.
template <class T> struct ComPtr {
    T *p = nullptr;
    ~ComPtr() { if (p) p->Release(); }
    T **operator&() { return &p; }
    T *operator->() const { return p; }
    operator T *() const { return p; }
};

// Also keeps every file length within the DWORD that InitializeFromMemory takes.
enum { LIB_MAX_FILE = 512 * 1024 * 1024 };

} // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        InitializeCriticalSection(&LibLock);
        // Without nothrow a failed allocation would throw out of DllMain; this way it becomes
        // FALSE and the DLL does not load.
        Images = new (std::nothrow) std::vector<LibImage>;
        if (!Images)
            return FALSE;
    } else if (reason == DLL_PROCESS_DETACH) {
        // Images the program never freed still own their DIBs, and deleting the vector alone would
        // not release them.
        for (LibImage &im : *Images)
            if (im.li_dib)
                GlobalFree(im.li_dib);
        delete Images;
        Images = nullptr;
        DeleteCriticalSection(&LibLock);
    }
    return TRUE;
}

// }==== library state
// {==== reading files

static int ReadWhole(HANDLE file, std::vector<u8> *bytes)
{
    // Both values are tested because Windows calls report a missing handle as either null or
    // INVALID_HANDLE_VALUE.
    if (!file || file == INVALID_HANDLE_VALUE)
        return ACCU_ERR_HANDLE;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size))
        return ACCU_ERR_HANDLE;
    if (size.QuadPart > LIB_MAX_FILE)
        return ACCU_ERR_MEMORY;
    LARGE_INTEGER zero = {};
    // The caller's handle may stand anywhere, and the read starts at the beginning of the file.
    // The position is not put back afterwards.
    if (!SetFilePointerEx(file, zero, nullptr, FILE_BEGIN))
        return ACCU_ERR_READ;
    try {
        bytes->resize((size_t)size.QuadPart);
    } catch (const std::bad_alloc &) {
        return ACCU_ERR_MEMORY;
    }
    size_t got = 0;
    while (got < bytes->size()) {
        // At most 16 MB a call: a file of 40,000,000 bytes takes two reads of 16,777,216 and one
        // of 6,445,568.
        DWORD n = 0, want = (DWORD)(bytes->size() - got > (1u << 24) ? (1u << 24) : bytes->size() - got);
        if (!ReadFile(file, bytes->data() + got, want, &n, nullptr))
            return ACCU_ERR_READ;
        // A successful read of no bytes is the end of the file, which comes early if the file
        // shrank after its size was taken. Without the break the loop would not end.
        if (!n)
            break;
        got += n;
    }
    // Cuts the buffer to what really arrived, so the decoders do not take the zero filling for
    // file data.
    bytes->resize(got);
    return ACCU_OK;
}

static int ReadPath(const char *path, std::vector<u8> *bytes)
{
    if (!path || !*path)
        return ACCU_ERR_NOFILE;
    // Other readers may have the file open, but a program holding it open for writing makes this
    // fail. Any failure to open is reported as file not found.
    HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return ACCU_ERR_NOFILE;
    int e = ReadWhole(f, bytes);
    CloseHandle(f);
    return e;
}

// }==== reading files
// {==== decoding

struct IndexedFormat { const GUID *if_guid; u32 if_bits; };

// The palette depths that keep their indices. A 2-bit palette file is listed under the opaque
// formats instead and comes out as 24 bits.
static const IndexedFormat IndexedFormats[] = {
    { &GUID_WICPixelFormat1bppIndexed, 1 },
    { &GUID_WICPixelFormat4bppIndexed, 4 },
    { &GUID_WICPixelFormat8bppIndexed, 8 },
};

// Formats without alpha: decoded to 24 bits.
static const GUID *const OpaqueFormats[] = {
    &GUID_WICPixelFormat24bppBGR, &GUID_WICPixelFormat24bppRGB, &GUID_WICPixelFormat32bppBGR,
    &GUID_WICPixelFormat16bppBGR555, &GUID_WICPixelFormat16bppBGR565, &GUID_WICPixelFormat48bppRGB,
    &GUID_WICPixelFormat8bppGray, &GUID_WICPixelFormat4bppGray, &GUID_WICPixelFormat2bppGray,
    &GUID_WICPixelFormatBlackWhite, &GUID_WICPixelFormat16bppGray, &GUID_WICPixelFormat2bppIndexed,
    &GUID_WICPixelFormat32bppCMYK,
};

static bool SameGuid(const GUID &a, const GUID &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Fills an even grey ramp from black to white. bits must be at least 1, as one colour would divide
// by zero below.
static int GreyPicture(LibPicture *pic, u32 bits)
{
    pic->lp_colors = 1u << bits;
    for (u32 i = 0; i < pic->lp_colors; i++) {
        // With 8 bits the divisor is 255 and each entry equals its index; with 1 bit the two
        // entries are 0 and 255.
        u8 v = (u8)(i * 255 / (pic->lp_colors - 1));
        pic->lp_palette[i * 4] = pic->lp_palette[i * 4 + 1] = pic->lp_palette[i * 4 + 2] = v;
    }
    return ACCU_OK;
}

// Decodes one frame through the Imaging Component. pages receives the
// frame count. Without wantPixels only size, depth, palette and resolution
// are filled (the pixel block stays empty).
static int WicDecode(const std::vector<u8> &bytes, int page, LibPicture *pic, int *pages, bool wantPixels)
{
    // Must stay the first local: destructors run in reverse order, so every interface below is
    // released before COM is closed for the thread.
    ComScope com;
    ComPtr<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IWICImagingFactory, (void **)&factory)))
        return ACCU_ERR_FORMAT;
    ComPtr<IWICStream> stream;
    // The stream reads straight from the vector without copying it, so bytes must outlive the
    // decoder and stay unchanged meanwhile.
    if (FAILED(factory->CreateStream(&stream))
        || FAILED(stream->InitializeFromMemory((BYTE *)bytes.data(), (DWORD)bytes.size())))
        return ACCU_ERR_MEMORY;
    ComPtr<IWICBitmapDecoder> decoder;
    if (FAILED(factory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnDemand, &decoder)))
        return ACCU_ERR_FORMAT;
    UINT frames = 0;
    if (FAILED(decoder->GetFrameCount(&frames)) || frames == 0)
        return ACCU_ERR_CORRUPT;
    // Set before the page is checked, so the caller learns the count even when the result is
    // ACCU_ERR_PAGE.
    if (pages)
        *pages = (int)frames;
    if (page < 0 || (UINT)page >= frames)
        return ACCU_ERR_PAGE;
    ComPtr<IWICBitmapFrameDecode> frame;
    if (FAILED(decoder->GetFrame((UINT)page, &frame)))
        return ACCU_ERR_CORRUPT;
    UINT w = 0, h = 0;
    WICPixelFormatGUID fmt;
    if (FAILED(frame->GetSize(&w, &h)) || FAILED(frame->GetPixelFormat(&fmt)) || !w || !h)
        return ACCU_ERR_CORRUPT;
    // Multiplied in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass the limit.
    if ((u64)w * h > LIB_MAX_PIXELS)
        return ACCU_ERR_MEMORY;
    // The resolution the file stores, read from its bytes: the Imaging
    // Component makes up 96 dpi for a file that stores none (GIF, ICO, a
    // JPEG without density), where the program takes its own default.
    LibStoredResolution(bytes.data(), bytes.size(), page, &pic->lp_xDpm, &pic->lp_yDpm);

    u32 bits = 0;
    for (const IndexedFormat &f : IndexedFormats)
        if (SameGuid(fmt, *f.if_guid))
            bits = f.if_bits;
    bool grey8 = SameGuid(fmt, GUID_WICPixelFormat8bppGray), bw = SameGuid(fmt, GUID_WICPixelFormatBlackWhite);
    if (grey8) bits = 8;
    if (bw) bits = 1;
    // Neither palette nor grey: a format missing from the opaque list is taken to have alpha and
    // gets 32 bits, so an unforeseen format keeps its alpha rather than losing it.
    if (!bits) {
        bits = 32;
        for (const GUID *g : OpaqueFormats)
            if (SameGuid(fmt, *g))
                bits = 24;
    }
    pic->lp_width = w;
    pic->lp_height = h;
    pic->lp_bits = bits;
    pic->lp_stride = LibStride(w, bits);
    if (grey8 || bw)
        GreyPicture(pic, bits);
    else if (bits <= 8) {
        ComPtr<IWICPalette> palette;
        WICColor colors[256];
        UINT n = 0;
        if (FAILED(factory->CreatePalette(&palette)) || FAILED(frame->CopyPalette(palette))
            || FAILED(palette->GetColors(256, colors, &n)))
            return ACCU_ERR_CORRUPT;
        // A palette may hold more entries than the depth can index; a 4-bit frame keeps at most
        // 16.
        if (n > (1u << bits))
            n = 1u << bits;
        pic->lp_colors = n;
        for (UINT i = 0; i < n; i++) {
            // A WICColor is 0xAARRGGBB and the table is blue, green, red: 0xFF102030 is stored as
            // 30 20 10 (hex). The alpha is dropped.
            pic->lp_palette[i * 4] = (u8)colors[i];
            pic->lp_palette[i * 4 + 1] = (u8)(colors[i] >> 8);
            pic->lp_palette[i * 4 + 2] = (u8)(colors[i] >> 16);
        }
    }
    // lp_pixels stays empty here, which AccuLibReadFile takes as the sign that it must decode
    // again for the rows.
    if (!wantPixels)
        return ACCU_OK;

    int e = LibPictureAlloc(pic, w, h, bits);
    if (e)
        return e;
    // The Imaging Component delivers rows from the top down, so they land here first and are
    // turned over in the loop below.
    std::vector<u8> top;
    try {
        top.resize((size_t)(bits <= 8 ? pic->lp_stride : w * 4) * h);
    } catch (const std::bad_alloc &) {
        return ACCU_ERR_MEMORY;
    }
    // Palette rows already use the picture's own stride and can be copied whole; colour rows
    // arrive as 4 bytes a pixel even when the picture has 24 bits.
    UINT srcStride = bits <= 8 ? pic->lp_stride : w * 4;
    if (bits <= 8) {
        if (FAILED(frame->CopyPixels(nullptr, srcStride, (UINT)top.size(), top.data())))
            return ACCU_ERR_CORRUPT;
    } else {
        ComPtr<IWICFormatConverter> conv;
        if (FAILED(factory->CreateFormatConverter(&conv))
            || FAILED(conv->Initialize(frame, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                       nullptr, 0.0, WICBitmapPaletteTypeCustom))
            || FAILED(conv->CopyPixels(nullptr, srcStride, (UINT)top.size(), top.data())))
            return ACCU_ERR_DEPTH;
    }
    for (u32 y = 0; y < h; y++) {
        const u8 *src = top.data() + (size_t)y * srcStride;
        // Row 0 of a LibPicture is the bottom one: with h = 3, the first row decoded goes to row
        // 2.
        u8 *dst = LibRow(pic, h - 1 - y);
        // Keeps blue, green and red of each 4-byte pixel and leaves out the alpha byte.
        if (bits == 24)
            for (u32 x = 0; x < w; x++)
                std::memcpy(dst + x * 3, src + x * 4, 3);
        else
            std::memcpy(dst, src, bits <= 8 ? pic->lp_stride : (size_t)w * 4);
    }
    return ACCU_OK;
}

// The picture of one page of a file's bytes. PCX and BMP are the
// library's own: a BMP never reaches the Imaging Component, whose decoder
// faults on some valid ones (32-bit BI_BITFIELDS under Wine).
static int DecodeBytes(const std::vector<u8> &bytes, int page, LibPicture *pic, int *pages, bool wantPixels)
{
    const bool pcx = PcxProbe(bytes.data(), bytes.size()), bmp = !pcx && BmpProbe(bytes.data(), bytes.size());
    if (pcx || bmp) {
        if (pages)
            *pages = 1;
        // These formats hold a single page. As above, the count is set before this check.
        if (page != 0)
            return ACCU_ERR_PAGE;
        // wantPixels is not passed on, so a request for the facts alone runs the same PCX decode
        // as a full one.
        if (pcx)
            return PcxDecode(bytes.data(), bytes.size(), pic);
        return wantPixels ? BmpDecode(bytes.data(), bytes.size(), pic) : BmpReadFacts(bytes.data(), bytes.size(), pic);
    }
    return WicDecode(bytes, page, pic, pages, wantPixels);
}

// 4 bytes per pixel of a palette picture, for scaling.
static void PixelAt(const LibPicture &pic, u32 x, u32 y, u8 out[4])
{
    // y counts from the bottom row, as in LibRow.
    const u8 *row = LibRow(&pic, y);
    if (pic.lp_bits <= 8) {
        u32 i = LibIndexAt(row, x, pic.lp_bits);
        // An index past the end of the colour table becomes black instead of reading an entry that
        // was never set.
        if (i < pic.lp_colors)
            std::memcpy(out, pic.lp_palette + i * 4, 3);
        else
            out[0] = out[1] = out[2] = 0;
        out[3] = 255;
    } else {
        u32 bpp = pic.lp_bits / 8;
        std::memcpy(out, row + (size_t)x * bpp, bpp);
        if (bpp == 3)
            out[3] = 255;
    }
}

// Nearest-neighbour scaling to the load size; palettes become true colour.
static int ScalePicture(LibPicture *pic, u32 w, u32 h)
{
    // The same size returns early, so the picture keeps its palette; any other size turns it into
    // 24 or 32 bits.
    if (w == pic->lp_width && h == pic->lp_height)
        return ACCU_OK;
    LibPicture out;
    u32 bits = pic->lp_bits == 32 ? 32 : 24;
    int e = LibPictureAlloc(&out, w, h, bits);
    if (e)
        return e;
    out.lp_xDpm = pic->lp_xDpm;
    out.lp_yDpm = pic->lp_yDpm;
    for (u32 y = 0; y < h; y++) {
        // Rounds down, so the result stays below the source height: scaling 100 rows to 40, the
        // last row 39 reads row 97. The 64-bit product keeps large sizes from overflowing.
        u32 sy = (u32)((u64)y * pic->lp_height / h);
        u8 *dst = LibRow(&out, y);
        for (u32 x = 0; x < w; x++) {
            u8 px[4];
            PixelAt(*pic, (u32)((u64)x * pic->lp_width / w), sy, px);
            std::memcpy(dst + (size_t)x * (bits / 8), px, bits / 8);
        }
    }
    *pic = std::move(out);
    return ACCU_OK;
}

// }==== decoding
// {==== images and DIBs

// A packed DIB of the picture: header, colour table (colours used), rows.
static HGLOBAL MakeDib(const LibPicture &pic)
{
    // 0 for 24 and 32 bits, which leaves out the colour table and sets biClrUsed to 0.
    u32 colors = pic.lp_bits <= 8 ? pic.lp_colors : 0;
    size_t pixels = (size_t)pic.lp_stride * pic.lp_height;
    // For 8 bits with 256 colours, a stride of 12 and 2 rows: 40 + 1024 + 24 = 1088 bytes. The
    // block is moveable, so whoever gets the handle must lock it to reach the data.
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, sizeof(BITMAPINFOHEADER) + (size_t)colors * 4 + pixels);
    if (!g)
        return nullptr;
    u8 *p = (u8 *)GlobalLock(g);
    BITMAPINFOHEADER bh = {};
    bh.biSize = sizeof bh;
    bh.biWidth = (LONG)pic.lp_width;
    // A positive height marks the DIB as bottom-up, the order of lp_pixels, so the rows can be
    // copied in one block.
    bh.biHeight = (LONG)pic.lp_height;
    bh.biPlanes = 1;
    bh.biBitCount = (WORD)pic.lp_bits;
    bh.biCompression = BI_RGB;
    bh.biSizeImage = (DWORD)pixels;
    bh.biXPelsPerMeter = (LONG)pic.lp_xDpm;
    bh.biYPelsPerMeter = (LONG)pic.lp_yDpm;
    bh.biClrUsed = colors;
    std::memcpy(p, &bh, sizeof bh);
    std::memcpy(p + sizeof bh, pic.lp_palette, (size_t)colors * 4);
    std::memcpy(p + sizeof bh + (size_t)colors * 4, pic.lp_pixels.data(), pixels);
    GlobalUnlock(g);
    return g;
}

// Loads a page into a new library image: the handle, or a negative result.
static INT_PTR LoadLibImage(const std::vector<u8> &bytes, int page)
{
    LibPicture pic;
    int e = DecodeBytes(bytes, page, &pic, nullptr, true);
    AccuLibProgressFn cb;
    void *user;
    int lw, lh;
    {
        // Takes one consistent set of settings and lets go of the lock, so scaling and the
        // caller's progress callback do not hold up other threads.
        Locked lock;
        cb = Progress;
        user = ProgressUser;
        lw = LoadWidth;
        lh = LoadHeight;
    }
    if (!e && lw > 0 && lh > 0)
        e = ScalePicture(&pic, (u32)lw, (u32)lh);
    if (e)
        return e;
    // Progress over the rows of the picture handed back.
    if (cb)
        for (u32 y = 0; y < pic.lp_height; y += 16)
            if (cb(user, (int)((pic.lp_height + 15) / 16)) < 0)
                return ACCU_ERR_CANCEL;
    // Made before the lock is taken again. Until it is stored in the table nothing owns it, so a
    // failure after this point has to free it by hand.
    HGLOBAL dib = MakeDib(pic);
    if (!dib)
        return ACCU_ERR_MEMORY;
    Locked lock;
    size_t slot = 0;
    // Takes the lowest free entry: with 0 and 2 in use the new handle is 1. Handle 0 is valid.
    while (slot < Images->size() && (*Images)[slot].li_used)
        slot++;
    try {
        if (slot == Images->size())
            Images->emplace_back();
    } catch (const std::bad_alloc &) {
        GlobalFree(dib);
        return ACCU_ERR_MEMORY;
    }
    // Taken only after emplace_back, which can move the whole table and leave earlier references
    // dangling.
    LibImage &im = (*Images)[slot];
    im.li_used = true;
    im.li_pic = std::move(pic);
    im.li_dib = dib;
    return (INT_PTR)slot;
}

ACCUAPI INT_PTR __stdcall AccuLibFreeImage(INT_PTR image)
{
    Locked lock;
    // The sign is tested before the cast, so a negative result passed in as a handle is refused.
    // Freeing the same handle twice fails on li_used, unless the entry has been given out again
    // meanwhile.
    if (image < 0 || (size_t)image >= Images->size() || !(*Images)[image].li_used)
        return ACCU_ERR_HANDLE;
    LibImage &im = (*Images)[image];
    if (im.li_dib)
        GlobalFree(im.li_dib);
    // Drops the pixels and clears li_used, leaving the entry for the next load. A DIB handle
    // fetched earlier for this image is dead from here on.
    im = LibImage();
    return ACCU_OK;
}

ACCUAPI INT_PTR __stdcall AccuLibLoadFile(const char *path)
{
    std::vector<u8> bytes;
    int e = ReadPath(path, &bytes);
    return e ? e : LoadLibImage(bytes, 0);
}

ACCUAPI HGLOBAL __stdcall AccuLibGetDIB(INT_PTR image, int *width, int *height, int *bits)
{
    Locked lock;
    if (image < 0 || (size_t)image >= Images->size() || !(*Images)[image].li_used)
        return nullptr;
    const LibImage &im = (*Images)[image];
    // Each output may be null. The sizes are those after scaling to the load size, and they stay
    // untouched when the handle is bad.
    if (width) *width = (int)im.li_pic.lp_width;
    if (height) *height = (int)im.li_pic.lp_height;
    if (bits) *bits = (int)im.li_pic.lp_bits;
    return im.li_dib;
}

ACCUAPI INT_PTR __stdcall AccuLibLoadPage(HANDLE file, INT_PTR, int page)
{
    std::vector<u8> bytes;
    int e = ReadWhole(file, &bytes);
    return e ? e : LoadLibImage(bytes, page);
}

// }==== images and DIBs
// {==== header and row reads

ACCUAPI int __stdcall AccuLibReadFile(HANDLE file, INT_PTR, int page, AccuLibRowFn rows, void *user,
                                      AccuLibHeaderFn header)
{
    std::vector<u8> bytes;
    int e = ReadWhole(file, &bytes);
    if (e)
        return e;
    LibPicture pic;
    // Facts first, so that the header callback can turn the file down before the pixels of most
    // formats are decoded.
    e = DecodeBytes(bytes, page, &pic, nullptr, false);
    if (e)
        return e;
    // BITMAPINFO declares a single colour; this struct has room for 256 right behind the header
    // and is passed on by a cast.
    struct { BITMAPINFOHEADER h; RGBQUAD colors[256]; } info = {};
    info.h.biSize = sizeof info.h;
    info.h.biWidth = (LONG)pic.lp_width;
    info.h.biHeight = (LONG)pic.lp_height;
    info.h.biPlanes = 1;
    info.h.biBitCount = (WORD)pic.lp_bits;
    info.h.biCompression = pic.lp_compression;     // the file's: RLE rows are compressed
    info.h.biXPelsPerMeter = (LONG)pic.lp_xDpm;
    info.h.biYPelsPerMeter = (LONG)pic.lp_yDpm;
    info.h.biClrUsed = pic.lp_bits <= 8 ? pic.lp_colors : 0;
    std::memcpy(info.colors, pic.lp_palette, (size_t)info.h.biClrUsed * 4);
    if (header) {
        int r = header((const BITMAPINFO *)&info, user);
        if (r == ACCU_ERR_CANCEL)
            return ACCU_ERR_CANCEL;
        // Other negative results go back unchanged; 0 or more lets the read go on.
        if (r < 0)
            return r;
    }
    // Without a row callback the call is a pure header read.
    if (!rows)
        return ACCU_OK;
    if (pic.lp_pixels.empty()) {
        e = DecodeBytes(bytes, page, &pic, nullptr, true);
        if (e)
            return e;
    }
    // The callback gets a writable pointer, so each row is copied here and changes made to it do
    // not reach the picture.
    std::vector<u8> row(pic.lp_stride);
    // Bytes that hold pixels, without the padding of the stride: 10 pixels of 1 bit give 2, 5
    // pixels of 24 bits give 15.
    int packed = (int)(((u64)pic.lp_bits * pic.lp_width + 7) / 8);
    for (u32 i = 0; i < pic.lp_height; i++) {
        // The picture is stored bottom row first, while the callback counts from the top, so index
        // 0 reads the last row.
        std::memcpy(row.data(), LibRow(&pic, pic.lp_height - 1 - i), pic.lp_stride);
        if (rows(row.data(), user, (int)i, packed) < 0)
            return ACCU_ERR_CANCEL;
    }
    return ACCU_OK;
}

// The facts of a file's first page (no pixels) and its page count; 0 or
// an ACCU_ERR code.
static int ReadFirstPageFacts(const char *path, LibPicture *pic, int *pages)
{
    std::vector<u8> bytes;
    int e = ReadPath(path, &bytes);
    return e ? e : DecodeBytes(bytes, 0, pic, pages, false);
}

ACCUAPI int __stdcall AccuLibPageCount(const char *path)
{
    LibPicture pic;
    int pages = 0;
    int e = ReadFirstPageFacts(path, &pic, &pages);
    // The count and the error codes share the result; a negative value is an error.
    return e ? e : pages;
}

ACCUAPI int __stdcall AccuLibFileInfo(const char *path, i32 *info)
{
    if (!info)
        return ACCU_ERR_HANDLE;
    LibPicture pic;
    int pages = 0;
    int e = ReadFirstPageFacts(path, &pic, &pages);
    if (e)
        return e;
    // Clears all 16 words, so the caller's array must be that long. On an error it is left as it
    // was.
    std::memset(info, 0, ACCU_INFO_WORDS * sizeof *info);
    info[1] = (i32)pic.lp_width;
    info[2] = (i32)pic.lp_height;
    info[3] = (i32)pic.lp_bits;
    info[4] = pages;
    info[6] = (i32)pic.lp_xDpm;
    info[7] = (i32)pic.lp_yDpm;
    return ACCU_OK;
}

// }==== header and row reads
// {==== settings

ACCUAPI int __stdcall AccuLibSetJpegQuality(int quality)
{
    Locked lock;
    // Held between 1 and 100: 0 becomes 1 and 250 becomes 100.
    JpegQuality = quality < 1 ? 1 : quality > 100 ? 100 : quality;
    return ACCU_OK;
}

ACCUAPI int __stdcall AccuLibSetProgress(void *user, AccuLibProgressFn callback, int install)
{
    Locked lock;
    // With install 0 both are cleared whatever is passed, so no pointer of the caller is kept
    // after the load.
    Progress = install ? callback : nullptr;
    ProgressUser = install ? user : nullptr;
    return ACCU_OK;
}

ACCUAPI int __stdcall AccuLibSetLoadSize(int width, int height)
{
    Locked lock;
    // One size without the other clears both: (640, 0) is stored as (0, 0). The setting holds for
    // all later loads until it is changed.
    LoadWidth = width > 0 && height > 0 ? width : 0;
    LoadHeight = width > 0 && height > 0 ? height : 0;
    return ACCU_OK;
}

// }==== settings
// {==== writing

// A GIF or JPEG through the Imaging Component encoders.
static int WicEncode(const LibPicture &pic, bool gif, int quality, std::vector<u8> *out)
{
    if (gif && pic.lp_bits > 8)
        return ACCU_ERR_DEPTH;
    ComScope com;
    ComPtr<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IWICImagingFactory, (void **)&factory)))
        return ACCU_ERR_FORMAT;
    ComPtr<IStream> stream;
    // TRUE ties the memory to the stream, so the last Release frees it.
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)))
        return ACCU_ERR_MEMORY;
    ComPtr<IWICBitmapEncoder> encoder;
    if (FAILED(factory->CreateEncoder(gif ? GUID_ContainerFormatGif : GUID_ContainerFormatJpeg, nullptr, &encoder))
        || FAILED(encoder->Initialize(stream, WICBitmapEncoderNoCache)))
        return ACCU_ERR_FORMAT;
    ComPtr<IWICBitmapFrameEncode> frame;
    ComPtr<IPropertyBag2> props;
    if (FAILED(encoder->CreateNewFrame(&frame, &props)))
        return ACCU_ERR_FORMAT;
    if (!gif && props) {
        // Asked for; an encoder that ignores it writes its own quality.
        PROPBAG2 opt = {};
        opt.pstrName = (LPOLESTR)L"ImageQuality";
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_R4;
        v.fltVal = (float)quality / 100.0f;
        // The options have to be written before frame->Initialize, which reads them. A quality of
        // 75 is passed as 0.75.
        props->Write(1, &opt, &v);
    }
    if (FAILED(frame->Initialize(props)))
        return ACCU_ERR_FORMAT;
    u32 w = pic.lp_width, h = pic.lp_height;
    frame->SetSize(w, h);
    // Whole dots per inch, rounded (the encoder truncates what it is given).
    frame->SetResolution(pic.lp_xDpm ? (double)LibDpmToDpi(pic.lp_xDpm) : 72.0,
                         pic.lp_yDpm ? (double)LibDpmToDpi(pic.lp_yDpm) : 72.0);
    WICPixelFormatGUID fmt = gif ? GUID_WICPixelFormat8bppIndexed : GUID_WICPixelFormat24bppBGR;
    if (FAILED(frame->SetPixelFormat(&fmt)))
        return ACCU_ERR_FORMAT;
    // Rows are padded to a multiple of 4: a width of 5 gives 8 bytes for indices and 16 for 24-bit
    // pixels.
    u32 stride = gif ? (w + 3) & ~3u : (w * 3 + 3) & ~3u;
    std::vector<u8> top;
    try {
        top.assign((size_t)stride * h, 0);
    } catch (const std::bad_alloc &) {
        return ACCU_ERR_MEMORY;
    }
    if (gif) {
        // An explicit palette of every entry, so that indices go through unchanged.
        WICColor colors[256];
        u32 n = 1u << pic.lp_bits;
        for (u32 i = 0; i < n; i++) {
            const u8 *c = pic.lp_palette + i * 4;
            // Turns blue, green, red bytes into an opaque WICColor: 30 20 10 (hex) becomes
            // 0xFF102030.
            colors[i] = 0xFF000000u | (u32)c[2] << 16 | (u32)c[1] << 8 | c[0];
        }
        ComPtr<IWICPalette> palette;
        if (FAILED(factory->CreatePalette(&palette)) || FAILED(palette->InitializeCustom(colors, n)))
            return ACCU_ERR_MEMORY;
        encoder->SetPalette(palette);
        if (FAILED(frame->SetPalette(palette)))
            return ACCU_ERR_FORMAT;
    }
    for (u32 y = 0; y < h; y++) {
        const u8 *src = LibRow(&pic, h - 1 - y);
        u8 *dst = top.data() + (size_t)y * stride;
        for (u32 x = 0; x < w; x++) {
            // Indices of 1 or 4 bits are spread to one byte each, as the frame is declared 8-bit
            // indexed.
            if (gif)
                dst[x] = (u8)LibIndexAt(src, x, pic.lp_bits);
            else {
                u8 px[4];
                PixelAt(pic, x, h - 1 - y, px);
                std::memcpy(dst + x * 3, px, 3);
            }
        }
    }
    // The order matters: pixels, then the frame, then the encoder. The stream holds a complete
    // file only after the last Commit.
    if (FAILED(frame->WritePixels(h, stride, (UINT)top.size(), top.data())) || FAILED(frame->Commit())
        || FAILED(encoder->Commit()))
        return ACCU_ERR_FORMAT;
    STATSTG st = {};
    LARGE_INTEGER zero = {};
    // The size comes from Stat, and the stream must be wound back before reading because encoding
    // leaves its position elsewhere.
    if (FAILED(stream->Stat(&st, STATFLAG_NONAME)) || FAILED(stream->Seek(zero, STREAM_SEEK_SET, nullptr)))
        return ACCU_ERR_MEMORY;
    try {
        out->resize((size_t)st.cbSize.QuadPart);
    } catch (const std::bad_alloc &) {
        return ACCU_ERR_MEMORY;
    }
    ULONG got = 0;
    if (FAILED(stream->Read(out->data(), (ULONG)out->size(), &got)) || got != out->size())
        return ACCU_ERR_MEMORY;
    return ACCU_OK;
}

// Guards the switch in AccuLibWriteFile, whose default case writes a JPEG: an id added here
// without a case there would come out as one.
static bool KnownFormat(int id)
{
    switch (id) {
    case ACCU_TIF: case ACCU_TIF_LZW: case ACCU_BMP: case ACCU_BMP_RLE: case ACCU_PCX:
    case ACCU_TGA: case ACCU_GIF: case ACCU_JPG:
        return true;
    }
    return false;
}

ACCUAPI int __stdcall AccuLibWriteFile(HANDLE file, const BITMAPINFO *info, int formatId, AccuLibRowFn rows,
                                       void *user)
{
    if (!file || file == INVALID_HANDLE_VALUE)
        return ACCU_ERR_HANDLE;
    if (!KnownFormat(formatId))
        return ACCU_ERR_FORMAT;
    // Only uncompressed bottom-up rows are accepted, as the rows are pulled in that order. For
    // ACCU_BMP_RLE the encoder does the compressing.
    if (!info || !rows || info->bmiHeader.biWidth <= 0 || info->bmiHeader.biHeight <= 0
        || info->bmiHeader.biCompression != BI_RGB)
        return ACCU_ERR_DEPTH;
    u32 bits = info->bmiHeader.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return ACCU_ERR_DEPTH;
    if (formatId == ACCU_GIF && bits > 8)
        return ACCU_ERR_DEPTH;
    LibPicture pic;
    int e = LibPictureAlloc(&pic, (u32)info->bmiHeader.biWidth, (u32)info->bmiHeader.biHeight, bits);
    if (e)
        return e;
    pic.lp_xDpm = (u32)info->bmiHeader.biXPelsPerMeter;
    pic.lp_yDpm = (u32)info->bmiHeader.biYPelsPerMeter;
    if (bits <= 8) {
        u32 n = 1u << bits, used = info->bmiHeader.biClrUsed;
        // By the DIB convention 0 means a full table. A larger number is cut so that the copy
        // stays within the entries of this depth.
        if (!used || used > n)
            used = n;
        std::memcpy(pic.lp_palette, info->bmiColors, (size_t)used * 4);
        // The full count even if fewer were given: 200 colours at 8 bits copy 800 bytes and still
        // count 256, so every index a row can hold is inside the table.
        pic.lp_colors = n;
    }
    int packed = (int)(((u64)bits * pic.lp_width + 7) / 8);
    std::vector<u8> row;
    try {
        // Some bytes longer than a row and shared by all rows: bytes the callback leaves alone
        // keep their value from the row before.
        row.assign(pic.lp_stride + 16, 0);
    } catch (const std::bad_alloc &) {
        return ACCU_ERR_MEMORY;
    }
    for (u32 y = 0; y < pic.lp_height; y++) {
        // Any result but 0 cancels, unlike the reading side, where only a negative one does.
        // Nothing has been written to the file yet.
        if (rows(row.data(), user, (int)y, packed) != 0)
            return ACCU_ERR_CANCEL;
        std::memcpy(LibRow(&pic, y), row.data(), (size_t)packed);
    }
    int quality;
    {
        Locked lock;
        // Copied out, so that the encoding runs without the lock.
        quality = JpegQuality;
    }
    // The whole file is built in memory first, so an encoder that fails leaves the caller's file
    // untouched.
    std::vector<u8> bytes;
    switch (formatId) {
    case ACCU_TIF: e = TiffLibEncode(pic, false, &bytes); break;
    case ACCU_TIF_LZW: e = TiffLibEncode(pic, true, &bytes); break;
    case ACCU_BMP: e = BmpEncode(pic, false, &bytes); break;
    case ACCU_BMP_RLE: e = BmpEncode(pic, true, &bytes); break;
    case ACCU_PCX: e = PcxEncode(pic, &bytes); break;
    case ACCU_TGA: e = TgaMappedEncode(pic, &bytes); break;
    case ACCU_GIF: e = WicEncode(pic, true, quality, &bytes); break;
    // JPEG by our own encoder (jpegenc.h): the Imaging Component's ignores
    // the quality under Wine and scales its tables its own way on Windows.
    default: e = JpegEncode(pic, quality, &bytes); break;
    }
    if (e)
        return e;
    size_t done = 0;
    // Writes from the handle's current position, without seeking first, in pieces of at most 16
    // MB.
    while (done < bytes.size()) {
        DWORD n = 0, want = (DWORD)(bytes.size() - done > (1u << 24) ? (1u << 24) : bytes.size() - done);
        // A write that succeeds with 0 bytes counts as a failure too, or the loop would never end.
        // A failure other than a full disk is reported as unable to create; what was written so
        // far stays in the file.
        if (!WriteFile(file, bytes.data() + done, want, &n, nullptr) || !n)
            return GetLastError() == ERROR_DISK_FULL || GetLastError() == ERROR_HANDLE_DISK_FULL
                ? ACCU_ERR_DISKFULL : ACCU_ERR_CREATE;
        done += n;
    }
    return ACCU_OK;
}

// }==== writing
