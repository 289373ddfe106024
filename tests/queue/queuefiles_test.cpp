// File-name values: wildcards, numbering, list files and the file checks,
// over a temporary folder.
#include "queuefixture.h"
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Tests how one file-name value is read, over a real temporary folder that is built before a test
// and deleted after it. Read points the queue state at a command's parameter and a value text,
// then hands back the reader's code and the name it produced. Passes repeats Read as a loop would,
// steering it with the restart and next flags in qs_flags. The position in a wildcard search, a
// numbering or a list file is kept in the queue state between reads, so a test raises the matching
// flag before a first read. Path splitting is tested last, without the fixture.
class QueueFiles : public QueueTest {
protected:
    void SetUp() override
    {
        QueueTest::SetUp();
        char name[64];
        // The blanks in the folder name end up in the paths built by Path, and Read passes them on
        // without quotes.
        std::snprintf(name, sizeof name, "pvq files %u", (unsigned)::testing::UnitTest::GetInstance()->random_seed());
        dir = fs::temp_directory_path() / name;
        // Files left by a run that broke off under the same name would add matches to the wildcard
        // tests.
        fs::remove_all(dir);
        fs::create_directories(dir / "set#");
        fs::create_directories(dir / "folder.tga");     // a folder never matches
        // The files hold one byte, the x, which ExistenceChecks relies on when it expects a size
        // of 1. Both folders must exist before the files in them are written.
        for (const char *f : { "a.tga", "b.tga", "c.tga", "note.txt", "set#/x.tga", "set#/y.tga" })
            std::ofstream(dir / f) << "x";
    }
    void TearDown() override
    {
        // An open search or list file can keep a folder from being deleted on Windows, so the
        // handles are closed before remove_all. The base TearDown deletes qs and therefore comes
        // last.
        QueueCloseFiles(qs);
        std::error_code ec;
        fs::remove_all(dir, ec);
        QueueTest::TearDown();
    }
    std::string Path(const char *tail) const { return (dir / tail).string(); }

    // Reads `value` as the parameter `param` of `command` would.
    int Read(const char *command, const char *param, const std::string &value, std::string *out)
    {
        qs->qs_param = QueueFindParam(QueueFindCommand(command, 0), param);
        std::snprintf(text, sizeof text, "%s", value.c_str());
        qs->qs_cursor = text;
        // Copied to the caller whatever the code is, so the reader has to leave a terminated
        // string here on failure as well.
        char name[PV_MAX_PATH];
        int code = QueueReadFileName(qs, name);
        *out = name;
        return code;
    }
    // Runs a loop's passes over one value until it ends (at most 10).
    std::vector<std::string> Passes(const char *command, const char *param, const std::string &value, int *lastCode)
    {
        // Positions left by an earlier value are dropped, so the first Read begins at the first
        // match, number or list line.
        qs->qs_flags |= QF_WILD_RESTART | QF_NUM_RESTART | QF_LIST_RESTART;   // a play starts
        std::vector<std::string> names;
        // The cap stops a value that never ends. In that case lastCode is still QP_RUN, and the
        // caller's check for QP_LIST_END fails.
        for (int pass = 0; pass < 10; ++pass) {
            std::string name;
            *lastCode = Read(command, param, value, &name);
            if (*lastCode != QP_RUN)
                break;
            names.push_back(fs::path(name).filename().string());
            qs->qs_flags |= QF_WILD_NEXT | QF_NUM_NEXT | QF_LIST_NEXT;      // the loop's end
        }
        return names;
    }

    fs::path dir;
    // A member and not a local of Read, because qs_cursor points into it after Read has returned.
    // Values over 1023 characters are cut.
    char text[1024];
};

TEST_F(QueueFiles, WildcardTakesEachMatchThenEnds)
{
    int code = 0;
    std::vector<std::string> names = Passes("FILE:OPEN", "FILENAME=", Path("*.tga"), &code);
    std::sort(names.begin(), names.end());     // directory order differs between systems
    EXPECT_EQ((std::vector<std::string>{ "a.tga", "b.tga", "c.tga" }), names);
    EXPECT_EQ(QP_LIST_END, code);
    // Reaching the end arms the restart by itself, so the next read of a wildcard begins a new
    // search; the old search handle is already closed and no box was shown.
    EXPECT_TRUE(qs->qs_flags & QF_WILD_RESTART);
    EXPECT_EQ(nullptr, qs->qs_findHandle);
    EXPECT_TRUE(Boxes().empty());

    // Several lines of one pass see the same match.
    std::string first, second;
    qs->qs_flags |= QF_WILD_RESTART;
    EXPECT_EQ(QP_RUN, Read("FILE:OPEN", "FILENAME=", Path("?.tga"), &first));
    EXPECT_EQ(QP_RUN, Read("FILE:OPEN", "FILENAME=", Path("?.tga"), &second));
    EXPECT_EQ(first, second);
}

TEST_F(QueueFiles, WildcardWithNumberCharacterStillEnds)
{
    int code = 0;
    // The value holds a number character and a wildcard at once. Numbering has no end of its own,
    // so the code must still become QP_LIST_END after the two matches instead of running to the
    // cap of ten passes.
    std::vector<std::string> names = Passes("FILE:OPEN", "FILENAME=", Path("set#/*.tga"), &code);
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{ "x.tga", "y.tga" }), names);
    EXPECT_EQ(QP_LIST_END, code);
}

TEST_F(QueueFiles, WildcardWithoutMatchIsAProcessError)
{
    std::string name;
    qs->qs_flags |= QF_WILD_RESTART;
    // No match on the first read is an error with a box, unlike running out of matches after some
    // were found.
    EXPECT_EQ(QP_PROCESS_ERR, Read("FILE:OPEN", "FILENAME=", Path("*.bmp"), &name));
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ(Path("*.bmp"), Boxes()[0].caption);
}

TEST_F(QueueFiles, Numbering)
{
    // The run of # at the end of the base name or extension takes the low digits of the counter:
    // ### with 1234 gives 234, and with 7 is filled to 007. Depth -1 means no loop and counts as
    // 0, a minus sign is dropped, and the # inside A#B stays.
    struct { const char *value; int depth; i64 counter; const char *fill; const char *out; } rows[] = {
        { "IMG###.TIF", 0, 7, "0", "IMG007.TIF" },
        { "IMG###.TIF", 0, 1234, "0", "IMG234.TIF" },
        { "IMG###.TIF", -1, 0, "0", "IMG000.TIF" },
        { "A#B.TGA", 0, 7, "0", "A#B.TGA" },
        { "P##", 0, 5, "_", "P_5" },
        { "IMG.T##", 0, 3, "0", "IMG.T03" },
        { "IMG##", 0, -5, "0", "IMG05" },
        { "C:\\OUT\\F##.TGA", 0, 42, "0", "C:\\OUT\\F42.TGA" },
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(std::string(r.value) + " " + std::to_string(r.counter));
        QueueStateInitTemplate(qs);
        qs->qs_loopDepth = r.depth;
        qs->qs_loops[0].ql_counter = r.counter;
        qs->qs_fillChar[0] = r.fill[0];
        qs->qs_flags |= QF_NUM_RESTART;
        std::string name;
        // PROG= accepts names of files that do not exist, so numbering can be checked without
        // creating any.
        EXPECT_EQ(QP_RUN, Read("EXEC:USER", "PROG=", r.value, &name));
        EXPECT_EQ(r.out, name);
    }
    // Without a restart flag the number stays that of the pass.
    QueueStateInitTemplate(qs);
    InLoop(1);
    qs->qs_flags |= QF_NUM_RESTART;
    std::string name;
    Read("EXEC:USER", "PROG=", "N##", &name);
    // The counter moves on, but no restart or next flag is raised after the first Read, so the
    // result is N01 and not N02.
    qs->qs_loops[0].ql_counter = 2;
    Read("EXEC:USER", "PROG=", "N##", &name);
    EXPECT_EQ("N01", name);
}

TEST_F(QueueFiles, ListFileLines)
{
    // Binary mode keeps the line ends as written: CR LF, a blank line, plain LF, and none after
    // the last line.
    std::ofstream(dir / "list.txt", std::ios::binary)
        << "C:\\A.TGA\r\n\r\nD:\\B.TGA\n" << std::string(300, 'L') << "\nshort.tga";
    std::snprintf(qs->qs_listFileName, sizeof qs->qs_listFileName, "%s", Path("list.txt").c_str());
    qs->qs_flags |= QF_LIST_RESTART;
    // An @ takes the part of the list line that belongs in its place: drive, folder, base or
    // extension. This pattern therefore rebuilds the full C:\A.TGA, while @.BMP gives A.BMP and a
    // lone @ the base name.
    const char *all = "@:@\\@.@";
    std::string name;
    EXPECT_EQ(QP_RUN, Read("EXEC:USER", "PROG=", all, &name));
    EXPECT_EQ("C:\\A.TGA", name);
    EXPECT_EQ(QP_RUN, Read("EXEC:USER", "PROG=", "@.BMP", &name));   // same pass, same line
    EXPECT_EQ("A.BMP", name);
    qs->qs_flags |= QF_LIST_NEXT;
    EXPECT_EQ(QP_RUN, Read("EXEC:USER", "PROG=", all, &name));
    // One step moves from the first line to this one, passing over the blank line between them.
    EXPECT_EQ("D:\\B.TGA", name);
    qs->qs_flags |= QF_LIST_NEXT;
    EXPECT_EQ(QP_RUN, Read("EXEC:USER", "PROG=", "@", &name));
    EXPECT_EQ(std::string(259, 'L'), name);                   // an overlong line is cut...
    qs->qs_flags |= QF_LIST_NEXT;
    EXPECT_EQ(QP_RUN, Read("EXEC:USER", "PROG=", "@", &name));
    EXPECT_EQ("short", name);                                 // ...and its rest skipped
    qs->qs_flags |= QF_LIST_NEXT;
    EXPECT_EQ(QP_LIST_END, Read("EXEC:USER", "PROG=", all, &name));
    EXPECT_TRUE(qs->qs_flags & QF_LIST_RESTART);
    EXPECT_EQ(QP_RUN, Read("EXEC:USER", "PROG=", all, &name));   // starts again
    EXPECT_EQ("C:\\A.TGA", name);
}

TEST_F(QueueFiles, MissingListFileIsAProcessError)
{
    std::snprintf(qs->qs_listFileName, sizeof qs->qs_listFileName, "%s", Path("none.txt").c_str());
    qs->qs_flags |= QF_LIST_RESTART;
    std::string name;
    EXPECT_EQ(QP_PROCESS_ERR, Read("EXEC:USER", "PROG=", "@.TGA", &name));
    // The failed open also empties the list file name in the queue state.
    EXPECT_EQ('\0', qs->qs_listFileName[0]);
    EXPECT_EQ(1u, Boxes().size());
}

TEST_F(QueueFiles, ExistenceChecks)
{
    // The check follows the use of the parameter: a file to open must exist, while a file to save
    // needs a folder in which it can be created.
    struct { const char *command, *param; std::string value; int code; const char *boxCaption; } rows[] = {
        { "FILE:OPEN", "FILENAME=", Path("a.tga"), QP_RUN, nullptr },
        { "FILE:OPEN", "FILENAME=", Path("missing.tga"), QP_PROCESS_ERR, "missing.tga" },
        { "FILE:SAVE-AS", "FILENAME=", Path("new.tga"), QP_RUN, nullptr },
        { "FILE:SAVE-AS", "FILENAME=", Path("a.tga"), QP_RUN, nullptr },
        { "FILE:SAVE-AS", "FILENAME=", Path("no folder/new.tga"), QP_PROCESS_ERR, "new.tga" },
        { "FILE:SAVE-AS", "FILENAME=", "", QP_PROCESS_ERR, "Queue Error" },
        { "EXEC:USER", "PROG=", Path("missing.exe"), QP_RUN, nullptr },     // a path: no check
        { "HELP:FIND", "TOPIC=", "\"\"\"quoted", QP_RUN, nullptr },         // plain text
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.value);
        // SetUp clears the boxes once per test, so without this a row would count those of the
        // rows before it.
        Boxes().clear();
        std::string name;
        EXPECT_EQ(r.code, Read(r.command, r.param, r.value, &name));
        if (r.boxCaption) {
            ASSERT_EQ(1u, Boxes().size());
            EXPECT_NE(std::string::npos, Boxes()[0].caption.find(r.boxCaption)) << Boxes()[0].caption;
        } else {
            EXPECT_TRUE(Boxes().empty());
        }
    }
    EXPECT_FALSE(fs::exists(dir / "new.tga"));     // the probe leaves nothing behind
    EXPECT_EQ(1u, fs::file_size(dir / "a.tga"));   // an existing output file is kept
}

TEST_F(QueueFiles, QuotedNameWithBlanksThroughTheParser)
{
    std::string out = Path("my pics/out.tga");
    fs::create_directories(dir / "my pics");
    std::string line = "file:save-as filename=\"" + out + "\" quality=80";
    EXPECT_EQ(QP_RUN, Parse(line.c_str()));
    EXPECT_EQ(out, block->sb_imageFile);
    // Reaching QUALITY= proves that the quoted name ended at its closing quote and not at the
    // blank in "my pics".
    EXPECT_EQ(80u, block->sb_saveOptions.so_words[5]);
}

TEST(QueuePath, SplitAndJoin)
{
    // The parts keep their separators, so joining is plain concatenation: "C:" + "\IN\" + "A" +
    // ".TGA". The last dot starts the extension, which makes .hidden all extension and no base.
    struct { const char *path, *drive, *folder, *base, *ext; } rows[] = {
        { "C:\\IN\\A.TGA", "C:", "\\IN\\", "A", ".TGA" },
        { "A.B.C", "", "", "A.B", ".C" },
        { "/tmp/x", "", "/tmp/", "x", "" },
        { "C:", "C:", "", "", "" },
        { "dir\\.hidden", "", "dir\\", "", ".hidden" },
        { "", "", "", "", "" },
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.path);
        QueuePathParts p;
        QueuePathSplit(r.path, &p);
        EXPECT_STREQ(r.drive, p.pp_drive);
        EXPECT_STREQ(r.folder, p.pp_folder);
        EXPECT_STREQ(r.base, p.pp_base);
        EXPECT_STREQ(r.ext, p.pp_ext);
        char joined[PV_MAX_PATH];
        QueuePathJoin(&p, joined, sizeof joined);
        EXPECT_STREQ(r.path, joined);
    }
}

} // namespace
