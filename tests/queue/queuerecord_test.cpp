// The recorder: switching, lines built from the settings by the value
// records (and by the hooks for "PLUGIN="), the store's answer, and every
// command line it builds parsing back to the same settings.
#include "queuefixture.h"
#include "queue/queuerecord.h"
#include "queue/queuerun.h"
#include "queue/queuestore.h"
#include "imagefiles/fmttable.h"
#include "shell/cmdids.h"
#include <filesystem>
#include <cstring>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// A store that keeps the lines it is given.
std::vector<std::string> Kept;
int KeepLoad(QueueState *, const char *, int) { return -1; }
int KeepStore(QueueState *, const char *line, int index, int length)
{
    if (index != (int)Kept.size())
        return 1;
    Kept.emplace_back(line, (size_t)length);
    return 0;
}
void KeepFree(QueueState *) { Kept.clear(); }
const QueueStoreOps KeepingStore = { KeepLoad, KeepStore, KeepFree };

// A value text that the record accepts.
std::string ValueFor(const QueueValue &v)
{
    char text[64];
    i32 lo = (v.qv_flags & QVF_MIN_VAR) && v.qv_minVar ? *v.qv_minVar : v.qv_min;
    i32 hi = (v.qv_flags & QVF_MAX_VAR) && v.qv_maxVar ? *v.qv_maxVar : v.qv_max;
    switch (v.qv_kind) {
    case QV_TEXT:
    case QV_TEXT_PTR:
        return "\"rt.txt\"";
    case QV_FLOAT:
    case QV_DOUBLE:
        std::snprintf(text, sizeof text, "%.2f", v.qv_dmin > 1 ? v.qv_dmin : v.qv_dmax < 1 ? v.qv_dmax : 1.0);
        return text;
    case QV_ENUM: case QV_ENUM8: case QV_ENUM_DOUBLE: case QV_FLAGPAIR:
        return ((const QueueEnumEntry *)v.qv_list)[v.qv_kind == QV_FLAGPAIR ? 1 : lo].qe_name;
    case QV_LOOKUP:
        return std::to_string(lo);
    case QV_HEX:
        return "0x1f";
    default: {
        i64 n = 1;
        if (n < lo) n = lo;
        if (n > hi) n = hi;
        return std::to_string(n);
    }
    }
}

// A line of the row with a value for every value record.
std::string LineFor(const QueueCommand *row)
{
    std::string line = row->qc_name;
    for (const QueueParam *p = row->qc_params; *p->qp_name; ++p) {
        if (!p->qp_count || (p->qp_flags & QPF_HOOK_READS))
            continue;
        line += std::string(" ") + p->qp_name;
        for (u32 i = 0; i < p->qp_count; ++i)
            line += (i ? "," : "") + ValueFor(p->qp_values[i]);
    }
    return line;
}

class QueueRecorder : public QueueTest {
protected:
    void SetUp() override
    {
        QueueTest::SetUp();
        Kept.clear();
        QueueInitRanges();
    }
    void TearDown() override
    {
        QueueStoreSeam = &QueueEmptyStore;
        QueueTest::TearDown();
    }
    std::string Built(const char *command)
    {
        qs->qs_command = QueueFindCommand(command, 0);
        EXPECT_EQ(0, QueueBuildLine(nullptr, qs)) << command;
        return qs->qs_lineBuffer;
    }
};

TEST_F(QueueRecorder, EveryBuiltLineParsesBackToItsSettings)
{
    fs::path dir = fs::temp_directory_path() / "pvq_record";
    fs::create_directories(dir);
    fs::current_path(dir);
    std::ofstream("rt.txt") << "x";
    int rows = 0;
    for (const QueueCommand *row = QueueCommandTable; *row->qc_name; ++row) {
        if ((row->qc_flags & QCF_KEYWORD) || !row->qc_params)
            continue;
        // These hooks load the file the line names (calibration tables, a
        // guides file), which a one-byte file is not; their own modules'
        // tests read their lines back.
        if (!strcmp(row->qc_name, "PREFERENCES:CALIB") || !strcmp(row->qc_name, "PREFERENCES:CMYK") ||
            !strcmp(row->qc_name, "VIEW:RULERS"))
            continue;
        bool values = false;
        for (const QueueParam *p = row->qc_params; *p->qp_name; ++p)
            values = values || p->qp_count;
        if (!values)
            continue;
        ++rows;
        // A line naming a value for each record is parsed first; the line
        // built from the settings then parses to the same settings.
        std::string first = LineFor(row);
        int code = Parse(first.c_str());
        std::string second = Built(row->qc_name);
        int again = Parse(second.c_str());
        std::string third = Built(row->qc_name);
        EXPECT_EQ(0, again) << second << " (" << code << ")";
        EXPECT_EQ(second, third);
    }
    EXPECT_GT(rows, 80);
    fs::current_path(fs::temp_directory_path());
}

TEST_F(QueueRecorder, ValuesAreWrittenByTheirKinds)
{
    block->sb_toolColor = ColorRec{};
    block->sb_toolColor.cr_red = 255;
    block->sb_toolColor.cr_cyan = 1;
    block->sb_toolColor.cr_magenta = 2;
    block->sb_toolColor.cr_yellow = 3;
    block->sb_toolColor.cr_black = 4;
    EXPECT_EQ("COLOR:PRIMARY RGB=255,0,0 CMYK=1,2,3,4", Built("COLOR:PRIMARY"));
    // A flag pair by its bit; an enumeration value that no word stores
    // leaves the name alone.
    block->sb_openFlags = 0;
    EXPECT_NE(std::string::npos, Built("FILE:OPEN").find(" READONLY=NO "));
    block->sb_saveOptions.so_words[1] = 0;
    block->sb_saveOptions.so_words[2] = 7;
    block->sb_saveOptions.so_words[3] = 1;
    block->sb_saveOptions.so_words[5] = 50;
    std::snprintf(block->sb_imageFile, sizeof block->sb_imageFile, "%s", "OUT.TGA");
    EXPECT_EQ("FILE:SAVE-AS FILENAME=\"OUT.TGA\" TYPE=TGA BITS= COMPRESS=NO DITHER=NO COLOR=YES QUALITY=50",
              Built("FILE:SAVE-AS"));
    // The merge mode 6430 has two words: the first is written.
    block->sb_paste[2] = 6430;
    EXPECT_NE(std::string::npos, Built("EDIT:PASTE").find(" CALC=NORMAL "));
}

TEST_F(QueueRecorder, PluginFormatsAreWrittenAndReadByDescription)
{
    int slot = FormatIndexByType(FMT_TYPE_PLUGIN);
    ASSERT_GE(slot, 0);
    const char *savedDescription = ImageFormatTable[slot].fe_description;
    ImageFormatTable[slot].fe_description = "Test Plugin (*.TPX)";
    block->sb_fileType = FMT_TYPE_PLUGIN;
    std::string line = Built("FILE:OPEN");
    EXPECT_NE(std::string::npos, line.find(" PLUGIN=\"Test Plugin (*.TPX)\"")) << line;
    // A native type writes no plug-in text.
    block->sb_fileType = FMT_TYPE_TGA;
    EXPECT_EQ(std::string::npos, Built("FILE:OPEN").find("PLUGIN="));
    // Read back: the type comes from the description; SAVE-AS starts from
    // "any type" (-1) and takes the entry's plug-in word too.
    EXPECT_EQ(0, Parse("FILE:OPEN PLUGIN=\"Test Plugin (*.TPX)\""));
    EXPECT_EQ((u32)FMT_TYPE_PLUGIN, block->sb_fileType);
    EXPECT_EQ(0, Parse("FILE:SAVE-AS FILENAME=OUT.TGA"));
    EXPECT_EQ((u32)-1, block->sb_saveOptions.so_words[1]);
    EXPECT_EQ(0, Parse("FILE:SAVE-AS FILENAME=OUT.TGA PLUGIN=\"Targa (*.TGA)\""));
    EXPECT_EQ((u32)FMT_TYPE_TGA, block->sb_saveOptions.so_words[1]);
    EXPECT_EQ(QP_UNKNOWN_CMD, Parse("FILE:OPEN PLUGIN=\"No Such Format\""));
    EXPECT_STREQ("No Such Format", QueueErrorText(qs));
    EXPECT_EQ(QP_UNKNOWN_CMD, Parse("FILE:OPEN PLUGIN=\"\""));
    ImageFormatTable[slot].fe_description = savedDescription;
}

TEST_F(QueueRecorder, RecordingSwitchesAndStoresLines)
{
    qs->qs_flags = QF_PLAYING;
    EXPECT_EQ(0, QueueRecord(nullptr, qs, nullptr, 0, QR_TOGGLE));
    EXPECT_EQ((u32)QF_RECORDING, qs->qs_flags);
    QueueRecord(nullptr, qs, nullptr, 0, QR_TOGGLE);
    EXPECT_EQ(0u, qs->qs_flags);
    QueueRecord(nullptr, qs, nullptr, 0, QR_START);
    EXPECT_EQ((u32)QF_RECORDING, qs->qs_flags);
    // The empty store keeps no line: each recorded command reports it.
    QueueRecord(nullptr, qs, nullptr, CMD_WINDOW_REFRESH, QR_COMMAND);
    QueueRecord(nullptr, qs, (void *)"FILE:CLOSE", 0, QR_COMMAND);
    EXPECT_EQ(0, qs->qs_lineCount);
    ASSERT_EQ(2u, Boxes().size());
    EXPECT_EQ("Error Recording Queue", Boxes()[1].caption);
    // A store that keeps lines gets them in order; an id without a row
    // records nothing.
    QueueStoreSeam = &KeepingStore;
    Boxes().clear();
    QueueRecord(nullptr, qs, nullptr, CMD_WINDOW_REFRESH, QR_COMMAND);
    QueueRecord(nullptr, qs, nullptr, 2660, QR_COMMAND);
    QueueRecord(nullptr, qs, (void *)"FILE:CLOSE", 0, QR_COMMAND);
    EXPECT_EQ(2, qs->qs_lineCount);
    EXPECT_EQ((std::vector<std::string>{ "WINDOW:REFRESH", "FILE:CLOSE" }), Kept);
    EXPECT_TRUE(Boxes().empty());
    QueueRecord(nullptr, qs, nullptr, 0, QR_STOP);
    EXPECT_EQ(0u, qs->qs_flags & QF_RECORDING);
}

} // namespace
