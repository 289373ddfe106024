// The object and lasso file at byte level: a world of every kind written
// and read back, record sizes, an independent reader (objfile.py) on what
// we write, old versions made by that script with their conversions, and
// damaged files (every prefix, a table of faults, embedded names).
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "objects/model/objio.h"
#include "objects/model/layertable.h"
#include "shell/report.h"
#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

// Swaps the message box function for one that answers PV_IDOK at once, so a read that reports a
// fault cannot stop the run waiting for a click. The destructor puts the former function back even
// when an ASSERT leaves the test early; each test here holds one for its whole body.
struct Quiet {
    MessageBoxSeamFn saved;
    static int Box(PvHandle, const char *, const char *, u32) { return PV_IDOK; }
    Quiet() : saved(MessageBoxSeam) { MessageBoxSeam = Box; }
    ~Quiet() { MessageBoxSeam = saved; }
};

// Builds an opaque colour whose other colour models are derived from red, green and blue. The sync
// has to come after the channels are set, since it computes from them.
ColorRec Rgb(u8 r, u8 g, u8 b)
{
    ColorRec c = {};
    c.cr_red = r;
    c.cr_green = g;
    c.cr_blue = b;
    c.cr_alpha = 255;
    ColorRecSyncModels(&c, COLOR_SYNC_FROM_RGB);
    return c;
}

// One id ties three things together: Dress puts objects on it, World gives it to the active layer
// record, and Sink names it as the layer the reader assigns to what it reads.
const i32 ActiveLayer = 7;

// Fills every stored attribute with a value of its own.
void Dress(ObjRecord *o, i32 seed, i32 fillKind)
{
    ObjAttributes *a = o->or_attr;
    a->oa_edgeOverFill = 0;
    a->oa_fillColoursTranslucent = 1;
    a->oa_fillTranslucent = 1;
    a->oa_outlineOnly = (u8)(seed & 1);
    // The reserved fields get values too. Left at zero, a writer or reader that dropped them would
    // still produce equal bytes in the round trip and the loss would go unseen.
    a->oa_reserved0 = (u8)seed;
    a->oa_reservedColour = Rgb(9, (u8)seed, 3);
    a->oa_reserved1[0] = seed;
    a->oa_reserved1[2] = -seed;
    a->oa_shadowOn = 1;
    a->oa_shadowOnBackground = 0;
    a->oa_shadowDistance = 40 + seed;
    a->oa_shadowAngle = 1200;
    a->oa_shadowSoftness = 6;
    a->oa_shadowOpacity = 128;
    a->oa_shadowColour = Rgb(1, 2, (u8)seed);
    a->oa_edgeOpacity = 99;
    a->oa_nibShape = OBJ_NIB_RECT;
    a->oa_nibWidth = 12 + seed;
    a->oa_nibHeight = 8;
    a->oa_nibAngle = 45;
    a->oa_edgeSoftness = 5;
    a->oa_edgeColour = Rgb(200, 100, (u8)seed);
    a->oa_fillSoftness = 3;
    a->oa_fillOpacity = 77;
    a->oa_fillKind = fillKind;
    a->oa_gradientAngle = 300 + seed;
    a->oa_gradientCentreX = 250;
    a->oa_gradientCentreY = 750;
    a->oa_rampFirst = 2;
    a->oa_rampCount = 11;
    // Only these two fill kinds get a ramp table. It shows in the record size: their attributes
    // take 558 bytes in the file against 298 for a solid fill.
    if (fillKind == OBJ_FILL_CIRCULAR || fillKind == OBJ_FILL_LINEAR) {
        a->oa_rampTable = (ColorRec *)ObjAlloc(sizeof(ColorRec) * OBJ_RAMP_ENTRIES);
        for (int i = 0; i < OBJ_RAMP_ENTRIES; i++)
            a->oa_rampTable[i] = Rgb((u8)(i * 12), (u8)seed, (u8)(255 - i));
    }
    for (int i = 0; i < OBJ_GRADIENT_POINTS; i++) {
        a->oa_points[i].gp_x = i * 1000 - seed;
        a->oa_points[i].gp_y = -i * 77;
        a->oa_points[i].gp_colour = Rgb((u8)(i * 30), (u8)(seed * 3), 60);
    }
    // The seed picks the entry of FillPaths: seed 3 gives entry 1, seeds 4 and 10 give entry 0.
    // Tests that expect fills in a certain order depend on these seeds.
    if (fillKind == OBJ_FILL_BITMAP) {
        a->oa_bitmapFill = seed % 2;
        a->oa_maskWord = 0x41;
    }
    o->or_subFlags = (u32)seed & 3;
    o->or_glyphChar = (u8)('a' + seed);
    for (int i = 0; i < 4; i++) {
        // The boxes differ from each other and from one corner to the next, so swapped fields
        // show. Seed 3 gives 30 to 33 for the display box, -30 to -33 for the base box and 3, 6,
        // 9, 12 for the glyph box.
        o->or_displayBox[i] = seed * 10 + i;
        o->or_baseBox[i] = -seed * 10 - i;
        o->or_glyphBox[i] = seed + i * 3;
    }
    *o->or_transform = { seed, -seed, 5, 100, 200, 300, -400, 1800, 11, -12 };
    o->or_layer = ActiveLayer;
}

// Makes one object of the given kind with matching geometry, then dresses it. The comparisons rely
// on the order of the kind constants: rectangle and oval first, then the two path kinds, then
// text, with the composites above. Composites start with no members and the caller appends them.
// The same seed gives the same object again.
ObjRecord *Make(u8 kind, i32 seed, i32 fillKind)
{
    ObjRecord *o = ObjNew();
    o->or_kind = kind;
    if (kind <= OBJ_OVAL) {
        // Four 32-bit words, two opposite corners: these are the 16 geometry bytes counted in the
        // record size test.
        i32 *g = (i32 *)ObjAlloc(16);
        g[0] = g[1] = -10000;
        g[2] = g[3] = 10000;
        o->or_geometry = g;
    } else if (kind <= OBJ_OPEN_PATH) {
        std::vector<ObjNode> nodes;
        // A path has 3 to 5 nodes, which the expected listings show: seed 3 gives 3, seed 4 gives
        // 4, seed 5 gives 5. The last value of a node, i & 0x3C, is nonzero only for i = 4, so
        // only five-node paths carry it.
        for (i32 i = 0; i < 3 + seed % 3; i++)
            nodes.push_back({ i * 9, seed, i - 1, i + 1, i * 2, -i, (u32)(i & 0x3C) });
        ObjPathSet(o, nodes.data(), (i32)nodes.size());
    } else if (kind == OBJ_TEXT) {
        ObjTextRecord *t = (ObjTextRecord *)ObjAlloc(sizeof(ObjTextRecord));
        o->or_geometry = t;
        // The style is filled as raw bytes at fixed offsets, because the tests look at it the same
        // way. The later blocks join without a gap: seven words at 328 end at 356, five words
        // there end at 376, eight bytes end at 384, where the second name starts.
        u8 *s = (u8 *)&t->tr_style;
        std::memcpy(s, "Face", 4);
        const i32 words[5] = { 36, 90, 28105, -20, 15 };
        std::memcpy(s + 44, words, sizeof words);
        std::strcpy((char *)s + 68, "Glyph Face Bold");
        const i32 place[7] = { 123, -456, -10, -20, 300, 400, 1 };
        std::memcpy(s + 328, place, sizeof place);
        // The fifth word lands at 356 + 16 = 372, the offset at which the test of old versions
        // looks for the weight 700.
        const i32 font[5] = { -120, 0, 0, 0, 700 };
        std::memcpy(s + 356, font, sizeof font);
        const u8 fontBytes[8] = { 1, 0, 1, 0, 3, 2, 4, 34 };
        std::memcpy(s + 376, fontBytes, 8);
        std::strcpy((char *)s + 384, "Glyph Face Bold");
        t->tr_lineCount = 2;
        t->tr_lines = (ObjTextLine *)ObjAlloc(sizeof(ObjTextLine) * 2);
        for (int l = 0; l < 2; l++) {
            t->tr_lines[l].tl_words[1] = 100 * l;
            // This word is the glyph count and has to equal the number of glyphs appended below.
            // The reader corrects a count that differs, and then the round trip would no longer
            // give the same bytes.
            t->tr_lines[l].tl_words[2] = 2;
            // Glyphs are complete objects, so Make calls itself here. It goes one level deep,
            // since a closed path holds no other objects.
            for (int g = 0; g < 2; g++)
                ObjListAppend(&t->tr_lines[l].tl_glyphs, Make(OBJ_CLOSED_PATH, seed + l + g, OBJ_FILL_SOLID));
        }
    } else {
        ObjMembersSet(o);
    }
    Dress(o, seed, fillKind);
    return o;
}

// A drawing with every kind of object, nested up to three levels below the top. Tests reach
// objects by position (rectangle first, text fifth, crop last), so a new object in between shifts
// them and the expected listings. The layer table points at the records inside the same World, so
// a copied World would still refer to the records of the one it came from.
struct World {
    ObjList list = {};
    LayerTable layers = {};
    LayerRecord records[2] = {};
    World()
    {
        records[0] = { ActiveLayer, "Top", LAYER_ACTIVE | LAYER_VISIBLE | LAYER_EDITABLE };
        records[1] = { 3, "Under", LAYER_VISIBLE };
        layers = { 2, 0, records };
        ObjListAppend(&list, Make(OBJ_RECT, 1, OBJ_FILL_SOLID));
        ObjListAppend(&list, Make(OBJ_OVAL, 2, OBJ_FILL_CIRCULAR));
        ObjListAppend(&list, Make(OBJ_CLOSED_PATH, 3, OBJ_FILL_BITMAP));
        ObjListAppend(&list, Make(OBJ_OPEN_PATH, 4, OBJ_FILL_BITMAP));
        ObjListAppend(&list, Make(OBJ_TEXT, 5, OBJ_FILL_4PT));
        // The nesting is built from the inside out: the join goes into the inner group, and that
        // into the outer one. The join's own members thus lie at depth 3.
        ObjRecord *join = Make(OBJ_JOINED, 6, OBJ_FILL_LINEAR);
        ObjListAppend(ObjMembers(join), Make(OBJ_RECT, 7, OBJ_FILL_5PT));
        ObjListAppend(ObjMembers(join), Make(OBJ_OVAL, 8, OBJ_FILL_NONE));
        ObjRecord *inner = Make(OBJ_GROUP, 9, OBJ_FILL_SOLID);
        ObjListAppend(ObjMembers(inner), join);
        ObjListAppend(ObjMembers(inner), Make(OBJ_CLOSED_PATH, 10, OBJ_FILL_BITMAP));
        ObjRecord *group = Make(OBJ_GROUP, 11, OBJ_FILL_SOLID);
        ObjListAppend(ObjMembers(group), inner);
        ObjListAppend(&list, group);
        ObjRecord *crop = Make(OBJ_CROPPED, 12, OBJ_FILL_SOLID);
        // Replaces what Dress stored: for seed 12 that was 12 & 3 = 0, which would leave the crop
        // without a flag to carry through the file.
        crop->or_subFlags = OBJ_SUB_DRILL;
        ObjListAppend(ObjMembers(crop), Make(OBJ_RECT, 13, OBJ_FILL_SOLID));
        ObjListAppend(ObjMembers(crop), Make(OBJ_OVAL, 14, OBJ_FILL_SOLID));
        ObjListAppend(&list, crop);
    }
    ~World() { ObjListFree(&list); }
};

// The last components differ only in case, so a comparison that ignored case would take them for
// one file. Both paths are 17 characters long, which is the 17 after each name in the listing of
// embedded files.
const char *FillPaths[2] = { "c:\\fills\\wood.tga", "d:/other/Wood.TGA" };

// Stands in for the program's table of fills. The two numbers depend on the index, so entry 1
// yields 101 and 201, and a test can tell from them which entry reached the file.
int FillEntry(void *, i32 index, char *path, i32 *p1, i32 *p2)
{
    if (index < 0 || index > 1)
        return 0;
    std::strcpy(path, FillPaths[index]);
    *p1 = 100 + index;
    *p2 = 200 + index;
    return 1;
}

// The content of a file is its own path, so no disk is needed and an extracted file shows which
// path its bytes came from.
int FileBytes(void *, const char *path, ObjBytes *out)
{
    ObjBytesAppend(out, path, std::strlen(path));
    return 1;
}

// Runs the writer over a list and returns the bytes. Without embedding the result is an 'o' file,
// with it a 'b' file that has the embedded files after the header. A null layer table gives a
// layer count of 0.
std::vector<u8> Write(const ObjList *list, int embed, const LayerTable *layers, int selectedOnly = 0)
{
    ObjWriteSource src = {};
    src.ws_objects = list;
    src.ws_selectedOnly = selectedOnly;
    src.ws_layers = layers;
    src.ws_width = 640;
    src.ws_height = 480;
    src.ws_canvas = Rgb(10, 20, 30);
    src.ws_embed = embed;
    src.ws_fillEntry = FillEntry;
    src.ws_fileBytes = FileBytes;
    ObjBytes b = {};
    // EXPECT, not ASSERT: an ASSERT returns without a value, which a function returning a vector
    // cannot do.
    EXPECT_EQ(1, ObjWriteBytes(&src, &b));
    std::vector<u8> v(b.bf_data, b.bf_data + b.bf_size);
    ObjBytesFree(&b);
    return v;
}

// What the reader hands out, recorded.
struct Sink {
    std::vector<std::string> extracted;
    std::vector<std::string> fills;
    i32 nextFill = 0;
    ObjReadSink rs = {};
    Sink()
    {
        rs.rs_layer = ActiveLayer;
        // The callbacks are plain function pointers and find their Sink through this pointer. A
        // Sink must therefore stay where it was built; a copy would record into the first one.
        rs.rs_ctx = this;
        rs.rs_extract = [](void *c, const char *name, const u8 *bytes, size_t length) {
            ((Sink *)c)->extracted.push_back(std::string(name) + "=" + std::string((const char *)bytes, length));
            return 1;
        };
        rs.rs_fillLoad = [](void *c, const char *path, int embedded, i32 p1, i32 p2) {
            Sink *s = (Sink *)c;
            // One line per load request, such as "d:/other/Wood.TGA e 101 201": the stored path, e
            // for embedded or - for not, then the two numbers from the table of fills.
            s->fills.push_back(std::string(path) + (embedded ? " e " : " - ") + std::to_string(p1) + " " +
                               std::to_string(p2));
            // The same entries as the writer's table: a round trip keeps indexes.
            return std::strcmp(path, FillPaths[1]) == 0 ? 1 : (std::strcmp(path, FillPaths[0]) == 0 ? 0 : s->nextFill);
        };
    }
};

// The independent reader runs natively (the Windows build of these tests
// runs under Wine, without the Python interpreter).
#ifndef _WIN32
std::string Temp(const std::string &name)
{
    // An unset or empty TMPDIR falls back to /tmp. The process id in the name keeps test runs
    // going on at the same time from writing over each other's files.
    const char *dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/pv_objio_" + std::to_string(getpid()) + "_" + name;
}

// Returns what the command printed on its standard output. A nonzero exit status, or a pipe that
// could not be opened, puts "failed: " in front, and callers look for that word or compare with
// the exact output.
std::string Shell(const std::string &cmd)
{
    std::string out;
    FILE *p = popen(cmd.c_str(), "r");
    char buf[512];
    while (p && fgets(buf, sizeof buf, p))
        out += buf;
    int rc = p ? pclose(p) : -1;
    return rc == 0 ? out : "failed: " + out;
}

const std::string Script = std::string("/usr/bin/python3 ") + PV_TEST_DATA + "/../objects/model/objfile.py ";

// Gives the bytes to the independent reader by way of a temporary file and returns its listing, or
// text starting with "failed: " if it refuses them.
std::string PyParse(const std::vector<u8> &bytes, const std::string &name)
{
    std::string path = Temp(name);
    // The stream is a temporary and is destroyed at the end of this statement, which flushes and
    // closes the file before the script opens it.
    std::ofstream(path, std::ios::binary).write((const char *)bytes.data(), (std::streamsize)bytes.size());
    std::string out = Shell(Script + "parse " + path);
    std::remove(path.c_str());
    return out;
}

#endif

TEST(ObjFile, EveryKindRoundTripsInEveryStoredField)
{
    Quiet q;
    World w;
    for (int embed = 0; embed <= 1; embed++) {
        std::vector<u8> bytes = Write(&w.list, embed, &w.layers);
        Sink sink;
        ObjReadResult r;
        ASSERT_EQ(1, ObjReadBytes(bytes.data(), bytes.size(), &sink.rs, &r));
        EXPECT_EQ(640, r.rr_header.fh_width);
        EXPECT_EQ(480, r.rr_header.fh_height);
        EXPECT_EQ(10, r.rr_header.fh_canvas.cr_red);
        EXPECT_EQ(30, r.rr_header.fh_canvas.cr_blue);
        // Writing what was read gives the same bytes: every stored field came back.
        EXPECT_EQ(bytes, Write(&r.rr_objects, embed, &w.layers));
        // Embedded once each, the open path's fill not embedded; names are the last components.
        if (embed) {
            // The closed path with seed 3 comes first and uses entry 1, then the path in the inner
            // group with seed 10 uses entry 0; hence Wood.TGA before wood.tga.
            EXPECT_EQ((std::vector<std::string>{ "Wood.TGA=d:/other/Wood.TGA", "wood.tga=c:\\fills\\wood.tga" }),
                      sink.extracted);
            EXPECT_EQ("d:/other/Wood.TGA e 101 201", sink.fills.at(0));
        } else {
            EXPECT_TRUE(sink.extracted.empty());
            EXPECT_EQ("d:/other/Wood.TGA - 101 201", sink.fills.at(0));
        }
        ObjRecord *rect = r.rr_objects.ol_head;
        EXPECT_EQ(200, rect->or_attr->oa_edgeColour.cr_red);
        EXPECT_EQ(255, rect->or_attr->oa_shadowColour.cr_alpha);
        // The text is the fifth object of the world, four steps after the rectangle.
        ObjRecord *text = rect->or_next->or_next->or_next->or_next;
        ASSERT_EQ(OBJ_TEXT, text->or_kind);
        const u8 *s = (const u8 *)&ObjTextOf(text)->tr_style;
        EXPECT_STREQ("Glyph Face Bold", (const char *)s + 384);
        EXPECT_EQ(2, ObjTextOf(text)->tr_lines[1].tl_words[2]);
        ObjListFree(&r.rr_objects);
    }
}

TEST(ObjFile, ObjectsOnOtherLayersJoinTheActiveOneAndSelectionIsKept)
{
    Quiet q;
    World w;
    // The rectangle moves to the second layer and the crop is selected. Reading is then expected
    // to put every top-level object on the sink's layer.
    w.list.ol_head->or_layer = 3;
    w.list.ol_tail->or_selected = 1;
    std::vector<u8> all = Write(&w.list, 0, &w.layers);
    std::vector<u8> selected = Write(&w.list, 0, &w.layers, 1);
    Sink sink;
    ObjReadResult r;
    ASSERT_EQ(1, ObjReadBytes(all.data(), all.size(), &sink.rs, &r));
    for (ObjRecord *o = r.rr_objects.ol_head; o; o = o->or_next)
        EXPECT_EQ(ActiveLayer, o->or_layer);
    // The crop was selected when written but comes back unselected. The selection matters only to
    // a write with ws_selectedOnly, which picks the objects.
    EXPECT_EQ(0, r.rr_objects.ol_tail->or_selected);
    ObjListFree(&r.rr_objects);
    // Only the selected crop, with its members whole.
#ifndef _WIN32
    EXPECT_EQ("canvas 640 480\nlayers 2\n0 7 298 1\n1 0 298 1\n1 1 298 1\nend\n", PyParse(selected, "sel.skt"));
#endif
}

TEST(ObjFile, RecordSizesAndTheIndependentReader)
{
    Quiet q;
    World w;
    // Empty world: header, count 0 of a 'b' file, layer table, end word.
    ObjList none = {};
    std::vector<u8> empty = Write(&none, 1, &w.layers);
    // Header 25, embedded count 4, layer count 4, two layer records of 260 and the end word 4: 557
    // bytes.
    EXPECT_EQ(25u + 4 + 4 + 2 * 260 + 4, empty.size());
#ifndef _WIN32
    EXPECT_EQ("canvas 640 480\nembedded \nlayers 2\nend\n", PyParse(empty, "empty.skt"));
#endif
    // One rectangle per fill kind: 58 fixed bytes, the attributes, 40 transform, 16 geometry.
    const std::pair<i32, size_t> sizes[] = { { OBJ_FILL_SOLID, 298 }, { OBJ_FILL_CIRCULAR, 558 },
                                             { OBJ_FILL_LINEAR, 558 }, { OBJ_FILL_BITMAP, 570 } };
    for (auto [kind, attr] : sizes) {
        ObjList one = {};
        ObjListAppend(&one, Make(OBJ_RECT, 0, kind));
        // For the solid fill this is 25 + 4 + 520 + 4 + 58 + 298 + 40 + 16 + 4 = 969 bytes. The 4
        // before the record is the word 1 that announces an object, and the last 4 is the word 0
        // that ends the list.
        EXPECT_EQ(25u + 4 + 2 * 260 + 4 + 58 + attr + 40 + 16 + 4, Write(&one, 0, &w.layers).size()) << kind;
        ObjListFree(&one);
    }
#ifndef _WIN32
    // Members first: the bitmap of the path inside the groups comes second.
    std::string expect = "canvas 640 480\nembedded d:/other/Wood.TGA 17 c:\\fills\\wood.tga 17\nlayers 2\n"
                         "0 0 298 1\n0 1 558 5\n0 2 570 6 3\n0 3 570 6 4\n0 4 298 2 2\n"
                         "1 2 298 1 5\n1 2 298 1 3\n1 2 298 1 3\n1 2 298 1 4\n"
                         "0 6 298 1\n1 6 298 1\n2 5 558 7\n3 0 298 3\n3 1 298 0\n2 2 570 6 4\n"
                         "0 7 298 1\n1 0 298 1\n1 1 298 1\nend\n";
    // Each object line holds depth, kind, attribute size and fill kind, then the node count of a
    // path or the line count of a text. "0 3 570 6 4" is the open path at the top level with a
    // bitmap fill and 4 nodes.
    EXPECT_EQ(expect, PyParse(Write(&w.list, 1, &w.layers), "all.skt"));
#endif
}

#ifndef _WIN32
// A file that cannot be opened gives an empty vector, which is why callers check for empty before
// they parse.
std::vector<u8> ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<u8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The script writes one drawing in each version from 1 to 9, and the reader has to bring all of
// them to the current form. The conditions on v mark the version from which a value is stored;
// below it the test expects a default or a converted value.
TEST(ObjFile, OldVersionsConvert)
{
    Quiet q;
    std::string dir = Temp("old");
    ASSERT_EQ("", Shell(Script + "make " + dir));
    for (int v = 1; v <= 9; v++) {
        SCOPED_TRACE(v);
        std::vector<u8> bytes = ReadFile(dir + "/old.v" + std::to_string(v) + ".skt");
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(std::string::npos, PyParse(bytes, "old.skt").find("failed"));
        Sink sink;
        sink.nextFill = 4;
        ObjReadResult r;
        ASSERT_EQ(1, ObjReadBytes(bytes.data(), bytes.size(), &sink.rs, &r));
        EXPECT_EQ(1024, r.rr_header.fh_width);
        EXPECT_EQ(768, r.rr_header.fh_height);
        EXPECT_EQ(255, r.rr_header.fh_canvas.cr_green);
        EXPECT_EQ(255, r.rr_header.fh_canvas.cr_cmykAlpha);
        ObjRecord *rect = r.rr_objects.ol_head;
        const ObjAttributes *a = rect->or_attr;
        EXPECT_EQ(10, a->oa_edgeColour.cr_red);
        EXPECT_EQ(30, a->oa_edgeColour.cr_blue);
        EXPECT_EQ(255, a->oa_edgeColour.cr_alpha);
        EXPECT_EQ(255, a->oa_edgeColour.cr_hlsAlpha);
        EXPECT_EQ(103, a->oa_points[3].gp_colour.cr_red);
        EXPECT_EQ(15, a->oa_points[3].gp_colour.cr_blue);
        EXPECT_EQ(255, a->oa_points[3].gp_colour.cr_cmykAlpha);
        EXPECT_EQ(30, a->oa_points[3].gp_x);
        // Version 1 leaves the glyph box at zero; from version 2 on the stored value arrives.
        EXPECT_EQ(v >= 2 ? -1 : 0, rect->or_glyphBox[0]);
        if (v >= 8) {
            EXPECT_EQ(44, a->oa_shadowDistance);
            EXPECT_EQ(900, a->oa_shadowAngle);
            EXPECT_EQ(0, a->oa_shadowOnBackground);
        } else if (v == 7) {
            // Shadow values are replaced; whether it is on stays.
            EXPECT_EQ(1, a->oa_shadowOn);
            EXPECT_EQ(5, a->oa_shadowDistance);
            EXPECT_EQ(0, a->oa_shadowAngle);
            EXPECT_EQ(3, a->oa_shadowSoftness);
            EXPECT_EQ(255, a->oa_shadowOpacity);
            EXPECT_EQ(1, a->oa_shadowOnBackground);
        } else {
            EXPECT_EQ(0, a->oa_shadowOn);
            EXPECT_EQ(450, a->oa_shadowAngle);      // the defaults
        }
        EXPECT_EQ(v >= 7 ? 6 : 0, a->oa_edgeSoftness);
        // The ramp: start 3, count 25, 256 colours before version 9.
        const ObjAttributes *ramp = rect->or_next->or_attr;
        ASSERT_NE(nullptr, ramp->oa_rampTable);
        EXPECT_EQ(v <= 8 ? 0 : 3, ramp->oa_rampFirst);
        EXPECT_EQ(v <= 8 ? 20 : 25, ramp->oa_rampCount);
        // The older table is cut down to 20 entries beginning at its start colour. With start 3,
        // entry 0 has red 3 and entry 18 has red 21, while entry 19 is the last colour with red
        // 255. Start and count then become 0 and 20, since the cut is already made.
        if (v <= 8) {
            for (int i = 0; i < 19; i++)
                EXPECT_EQ(3 + i, ramp->oa_rampTable[i].cr_red) << i;
            EXPECT_EQ(255, ramp->oa_rampTable[19].cr_red);
        } else {
            EXPECT_EQ(19, ramp->oa_rampTable[19].cr_red);
        }
        EXPECT_EQ(255 - ramp->oa_rampTable[19].cr_red, ramp->oa_rampTable[19].cr_green);
        EXPECT_EQ(v <= 4 ? 500 : 58, ramp->oa_gradientCentreX);
        EXPECT_EQ(v <= 4 ? -1000 : -116, ramp->oa_gradientCentreY);
        // The text: version 1 has only its lines.
        ObjRecord *text = rect->or_next->or_next;
        ASSERT_EQ(OBJ_TEXT, text->or_kind);
        const ObjTextRecord *t = ObjTextOf(text);
        const u8 *s = (const u8 *)&t->tr_style;
        ASSERT_EQ(2, t->tr_lineCount);
        EXPECT_EQ(200, t->tr_lines[1].tl_words[1]);
        EXPECT_EQ('x', t->tr_lines[0].tl_glyphs.ol_head->or_glyphChar);
        EXPECT_EQ(nullptr, t->tr_lines[1].tl_glyphs.ol_head);
        EXPECT_STREQ(v >= 2 ? "Glyph Face" : "", (const char *)s + 68);
        EXPECT_STREQ(v >= 5 ? "Glyph Face" : "", (const char *)s + 384);
        i32 weight;
        // Copied out because the style is read as bytes. Offset 372 is the fifth word of the font
        // block at 356, which stays zero before version 5.
        std::memcpy(&weight, s + 372, 4);
        EXPECT_EQ(v >= 5 ? 700 : 0, weight);
        // The bitmap fill inside the group.
        ObjRecord *path = ObjMembers(text->or_next)->ol_tail;
        EXPECT_EQ(OBJ_FILL_BITMAP, path->or_attr->oa_fillKind);
        EXPECT_EQ(0, path->or_attr->oa_bitmapFill);
        EXPECT_EQ(v >= 3 ? 0x21u : 0u, path->or_attr->oa_maskWord);
        EXPECT_EQ(std::string("c:\\fills\\wood.tga - ") + (v >= 8 ? "17 23" : "-1 0"), sink.fills.at(0));
        ObjListFree(&r.rr_objects);
        // The directory can be removed after the loop only once it is empty, so each file goes as
        // soon as it has been checked.
        std::remove((dir + "/old.v" + std::to_string(v) + ".skt").c_str());
    }
    std::remove(dir.c_str());
}

// Every glyph count is its list's length, every fill kind one of the table.
void ExpectRepaired(const ObjList *list, const std::string &name)
{
    for (ObjRecord *o = list->ol_head; o; o = o->or_next) {
        const i32 k = o->or_attr->oa_fillKind;
        // The accepted kinds are 0 to 7 without 4, so a simple range check would let an unknown
        // kind through.
        EXPECT_TRUE(k == 0 || k == 1 || k == 2 || k == 3 || k == 5 || k == 6 || k == 7) << name;
        if (o->or_kind == OBJ_TEXT) {
            const ObjTextRecord *t = ObjTextOf(o);
            EXPECT_LE(t->tr_lineCount, 256) << name;
            for (i32 i = 0; i < t->tr_lineCount; i++) {
                i32 n = 0;
                for (ObjRecord *g = t->tr_lines[i].tl_glyphs.ol_head; g; g = g->or_next)
                    n++;
                EXPECT_EQ(n, t->tr_lines[i].tl_words[2]) << name << " line " << i;
                // Glyphs carry attributes of their own, so their fill kinds need the same check,
                // as do the members of composites below.
                ExpectRepaired(&t->tr_lines[i].tl_glyphs, name);
            }
        } else if (ObjIsComposite(o->or_kind)) {
            ExpectRepaired(ObjMembers(o), name);
        }
    }
}

// Files the layout allows but the program cannot take as they stand, made
// by the independent maker, which says of each whether it reads: texts of
// too many lines, crops and joins short of members and device or stream
// names of embedded files are refused; glyph counts other than the list's
// and unknown fill kinds are repaired, and what was read writes back as
// the independent reader reads it.
TEST(ObjFile, WhatTheProgramCannotHoldIsRefusedOrRepaired)
{
    Quiet q;
    std::string dir = Temp("bad");
    ASSERT_EQ("", Shell(Script + "bad " + dir));
    // If the listing fails, the text starts with "failed: ", which has neither of the two allowed
    // prefixes, so the ASSERT on the name stops the test.
    std::istringstream names(Shell("ls " + dir));
    int files = 0;
    for (std::string name; std::getline(names, name);) {
        SCOPED_TRACE(name);
        files++;
        const bool reads = name.rfind("read.", 0) == 0;
        ASSERT_TRUE(reads || name.rfind("refused.", 0) == 0);
        std::vector<u8> bytes = ReadFile(dir + "/" + name);
        ASSERT_FALSE(bytes.empty());
        // The independent reader has to agree with the file's name, so a wrong expectation in the
        // maker shows up here and not as a fault of the program's reader.
        EXPECT_EQ(reads, PyParse(bytes, "bad.skt").find("failed") == std::string::npos);
        Sink sink;
        ObjReadResult r;
        ASSERT_EQ(reads ? 1 : 0, ObjReadBytes(bytes.data(), bytes.size(), &sink.rs, &r));
        if (!reads) {
            EXPECT_EQ(nullptr, r.rr_objects.ol_head);
            EXPECT_TRUE(sink.extracted.empty()) << "refused before anything is extracted";
        } else {
            ExpectRepaired(&r.rr_objects, name);
            if (name.rfind("read.fill-", 0) == 0) {
                EXPECT_EQ(OBJ_FILL_NONE, r.rr_objects.ol_head->or_attr->oa_fillKind);
            }
            // Written back, it reads again; from the second writing on the
            // bytes stay (the first may still add the colour models of an
            // old file).
            std::vector<u8> again = Write(&r.rr_objects, 0, nullptr);
            EXPECT_EQ(std::string::npos, PyParse(again, "again.skt").find("failed"));
            ObjReadResult r2, r3;
            ASSERT_EQ(1, ObjReadBytes(again.data(), again.size(), &sink.rs, &r2));
            std::vector<u8> twice = Write(&r2.rr_objects, 0, nullptr);
            ASSERT_EQ(1, ObjReadBytes(twice.data(), twice.size(), &sink.rs, &r3));
            // Compares the second and third writings: by then any repair or conversion has been
            // done, and reading and writing again must change nothing.
            EXPECT_EQ(twice, Write(&r3.rr_objects, 0, nullptr));
            ObjListFree(&r2.rr_objects);
            ObjListFree(&r3.rr_objects);
        }
        ObjListFree(&r.rr_objects);
        std::remove((dir + "/" + name).c_str());
    }
    // Keeps the test from passing without checking anything when the directory is empty or nearly
    // so.
    EXPECT_GT(files, 20);
    std::remove(dir.c_str());
}

#endif

TEST(ObjFile, BitmapFillFailuresClearTheFill)
{
    Quiet q;
    World w;
    std::vector<u8> bytes = Write(&w.list, 0, &w.layers);
    // -1: that fill goes; below -1: every later fill of the file goes untried.
    for (i32 result : { -1, -2 }) {
        Sink sink;
        // This callback returns nextFill for every path, so each attempt fails with the result
        // under test, and the length of fills counts the attempts.
        sink.rs.rs_fillLoad = [](void *c, const char *, int, i32, i32) {
            Sink *s = (Sink *)c;
            s->fills.push_back("");
            return s->nextFill;
        };
        sink.nextFill = result;
        ObjReadResult r;
        ASSERT_EQ(1, ObjReadBytes(bytes.data(), bytes.size(), &sink.rs, &r));
        // The world has three bitmap fills, on the closed path, the open path and the path in the
        // inner group. With -1 all three are tried; with -2 the first failure ends the attempts.
        // The file as a whole still reads.
        EXPECT_EQ(result == -1 ? 3u : 1u, sink.fills.size());
        EXPECT_EQ(result < -1, r.rr_fillFailed);
        ObjRecord *path = r.rr_objects.ol_head->or_next->or_next;
        EXPECT_EQ(OBJ_FILL_NONE, path->or_attr->oa_fillKind);
        EXPECT_EQ(-1, path->or_attr->oa_bitmapFill);
        ObjListFree(&r.rr_objects);
    }
}

// Overwrites four bytes in place, through memcpy because file offsets need not be aligned. The
// caller must keep at + 4 within the vector.
void Patch(std::vector<u8> &b, size_t at, i32 v)
{
    std::memcpy(&b[at], &v, 4);
}

// The least header that reads: version 10, width and height 256 with the low byte first (0, 1, 0,
// 0), and 13 zero bytes to fill up to 25. Kind 'o' has no embedded files; 'b' expects their count
// next.
std::vector<u8> Header(u8 kind = 'o')
{
    std::vector<u8> b = { 'z', 'o', kind, 10, 0, 1, 0, 0, 0, 1, 0, 0 };
    b.resize(25, 0);
    return b;
}

void Word(std::vector<u8> &b, i32 v)
{
    b.resize(b.size() + 4);
    Patch(b, b.size() - 4, v);
}

TEST(ObjFile, DamagedFilesAreRefusedWholly)
{
    Quiet q;
    World w;
    std::vector<u8> good = Write(&w.list, 1, &w.layers);
    Sink sink;
    ObjReadResult r;
    // Cuts the file at every length short of the whole. Even the longest prefix, which lacks a
    // single byte of the end word, must be refused and leave no objects behind.
    for (size_t n = 0; n < good.size(); n++) {
        ASSERT_EQ(0, ObjReadBytes(good.data(), n, &sink.rs, &r)) << n;
        ASSERT_EQ(nullptr, r.rr_objects.ol_head);
    }
    ObjList one = {};
    ObjListAppend(&one, Make(OBJ_CLOSED_PATH, 0, OBJ_FILL_SOLID));
    std::vector<u8> path = Write(&one, 0, nullptr);
    ObjListFree(&one);
    // Header 25, layer count 4 (no layers follow), the word announcing the object 4, then 58 fixed
    // bytes, 298 of attributes and 40 of transform: the node count is at 429.
    const size_t nodeCount = 25 + 4 + 4 + 58 + 298 + 40;
    std::vector<std::pair<const char *, std::vector<u8>>> cases;
    auto add = [&](const char *name, std::vector<u8> b) { cases.push_back({ name, b }); };
    std::vector<u8> b;
    b = good; b[1] = 'x'; add("magic", b);
    b = good; b[2] = 'c'; add("kind byte", b);
    b = good; b[3] = 11; add("version 11", b);
    b = good; b[3] = 0; add("version 0", b);
    b = good; Patch(b, 4, 0); add("width 0", b);
    b = good; Patch(b, 8, -5); add("height below 1", b);
    b = good; Patch(b, 25, 0x7FFFFFFF); add("embedded count", b);
    // The length of the first embedded file follows the count and a path field of 260 bytes, at 25
    // + 4 + 260 = 289.
    b = good; Patch(b, 25 + 4 + 260, 0x7FFFFFF0); add("embedded length", b);
    b = good; Patch(b, 25 + 4 + 260, -1); add("negative length", b);
    // Byte 33 is the first of the object record and holds its kind. The kinds run from 0 to 7, so
    // 8 is the first one past the end.
    b = path; b[25 + 4 + 4] = 8; add("kind 8", b);
    b = path; Patch(b, nodeCount, 1); add("one-node path", b);
    b = path; Patch(b, nodeCount, 0x10000000); add("huge node count", b);
    // 0x01000000 layers of 260 bytes are 4362076160 bytes, more than 32 bits hold; a size computed
    // in 32 bits would wrap to a much smaller one.
    b = path; Patch(b, 25, 0x01000000); add("huge layer count", b);
    // One byte is added and five are taken off, which leaves the file four bytes shorter: exactly
    // the end word is gone.
    b = path; b.push_back(0); b.resize(b.size() - 5); add("no end word", b);
    // Groups nested deeper than the bound.
    b = Header();
    Word(b, 0);
    ObjList deep = {};
    ObjListAppend(&deep, Make(OBJ_GROUP, 0, OBJ_FILL_SOLID));
    std::vector<u8> g = Write(&deep, 0, nullptr);
    ObjListFree(&deep);
    // The record starts after header, layer count and announcing word, 25 + 4 + 4 = 33. The 8
    // bytes left off are the word that ends its empty member list and the one that ends the file.
    std::vector<u8> record(g.begin() + 33, g.end() - 8);   // the group record without its empty member list
    for (int i = 0; i <= OBJFILE_MAX_DEPTH + 1; i++) {
        Word(b, 1);
        b.insert(b.end(), record.begin(), record.end());
    }
    // Every open list needs its closing 0: one for each of the OBJFILE_MAX_DEPTH + 2 groups and
    // one for the top level. The file is thus well formed and only its depth can be the reason for
    // refusal.
    for (int i = 0; i <= OBJFILE_MAX_DEPTH + 2; i++)
        Word(b, 0);
    add("deep nesting", b);
    // A huge line count of a text.
    ObjList text = {};
    ObjListAppend(&text, Make(OBJ_TEXT, 0, OBJ_FILL_SOLID));
    b = Write(&text, 0, nullptr);
    ObjListFree(&text);
    Patch(b, 25 + 4 + 4 + 58 + 298 + 40, 0x40000000);
    add("huge line count", b);
    for (auto &[name, bytes] : cases) {
        Sink s;
        EXPECT_EQ(0, ObjReadBytes(bytes.data(), bytes.size(), &s.rs, &r)) << name;
        EXPECT_EQ(nullptr, r.rr_objects.ol_head) << name;
    }
    // The nesting bound itself reads.
    b = Header();
    Word(b, 0);
    // Exactly OBJFILE_MAX_DEPTH groups, closed by one more 0 than there are groups. Together with
    // the refused case this holds the bound from both sides.
    for (int i = 0; i < OBJFILE_MAX_DEPTH; i++) {
        Word(b, 1);
        b.insert(b.end(), record.begin(), record.end());
    }
    for (int i = 0; i <= OBJFILE_MAX_DEPTH; i++)
        Word(b, 0);
    ASSERT_EQ(1, ObjReadBytes(b.data(), b.size(), &sink.rs, &r));
    ObjListFree(&r.rr_objects);
}

TEST(ObjFile, EmbeddedNamesStayInTheExtractionFolder)
{
    Quiet q;
    // Each pair is a stored path and the name expected from it, null meaning refused. Only the
    // part after the last slash, backslash or drive colon counts, so "a/../../b" gives "b".
    // "COM10" and "lpt0" pass because device names take a single digit from 1 to 9.
    const std::pair<const char *, const char *> names[] = {
        { "c:\\fills\\wood.tga", "wood.tga" }, { "..\\x", "x" }, { "a/../../b", "b" }, { "c:x", "x" },
        { "plain", "plain" }, { "", nullptr }, { ".", nullptr }, { "..", nullptr }, { "a/..", nullptr },
        { "c:", nullptr }, { "dir\\", nullptr }, { "x/.", nullptr },
        // Device names open the device instead of a file in the folder,
        // whatever follows the name; a colon past the drive names a stream.
        { "AUX", nullptr }, { "c:\\fills\\nul.tga", nullptr }, { "Con . .", nullptr }, { "com9.bmp", nullptr },
        { "LPT1", nullptr }, { "prn.", nullptr }, { "d:/x/CONIN$", nullptr }, { "lpt3 .x.y", nullptr },
        { "COM\xb2", nullptr }, { "a.tga:s", nullptr }, { "c:\\a\\b.tga:x:$DATA", nullptr }, { "c:b:c", nullptr },
        { "COM10", "COM10" }, { "lpt0", "lpt0" }, { "console.tga", "console.tga" }, { "nul0", "nul0" },
        { "c:wood.tga", "wood.tga" }, { " nul", " nul" },
    };
    for (auto [stored, expected] : names) {
        char name[OBJFILE_PATH_FIELD] = "unchanged";
        EXPECT_EQ(expected != nullptr, ObjEmbeddedName(stored, name, sizeof name)) << stored;
        if (expected) {
            EXPECT_STREQ(expected, name);
        }
        // In a file: a refused name refuses the file.
        std::vector<u8> b = Header('b');
        // Two embedded files, each a zero-filled path field, the length 1 and the byte Q. The
        // tested name comes second, so a refusal has to hold even after an acceptable first entry.
        Word(b, 2);
        for (const char *p : { "first.tga", stored }) {
            std::vector<u8> field(OBJFILE_PATH_FIELD, 0);
            std::memcpy(field.data(), p, std::strlen(p));
            b.insert(b.end(), field.begin(), field.end());
            Word(b, 1);
            b.push_back('Q');
        }
        // The layer count and the end word, both 0: the file has no layers and no objects, so the
        // embedded name alone decides the result.
        Word(b, 0);
        Word(b, 0);
        Sink s;
        ObjReadResult r;
        // A sink without callbacks: the name must be judged even when nothing is going to be
        // extracted.
        ObjReadSink dry = { ActiveLayer, nullptr, nullptr, nullptr };
        EXPECT_EQ(expected != nullptr, ObjReadBytes(b.data(), b.size(), &dry, &r)) << stored;
        if (expected) {
            EXPECT_EQ(1, ObjReadBytes(b.data(), b.size(), &s.rs, &r));
            EXPECT_EQ(std::string(expected) + "=Q", s.extracted.at(1));
        }
    }
}

}  // namespace
