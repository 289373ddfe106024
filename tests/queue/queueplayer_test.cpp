// The queue player's line loop through its host seam: loops, keywords,
// error classes, the error program; the queue log's lines; the option
// letters and command line of outside programs through a launcher seam.
#include "queuefixture.h"
#include "queue/queuelist.h"
#include "queue/queuelog.h"
#include "queue/queueplayer.h"
#include "queue/queueprogram.h"
#include "queue/queuestore.h"
#include "shell/errors.h"
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// What the host saw: one entry per command run ("id" or "id:file" for the
// save commands, "ui:id" for rows run on the user-interface thread),
// "status:text", "suspend", "sleep:ms", "commit".
std::vector<std::string> Seen;
u32 FailingId;          // the command that reports a failure while it runs
bool EscapeAfterFirst;  // a released Escape key after the first command

// The key counts as released once Seen holds an entry, so the player always gets to record
// something before it is stopped.
int HostEscape(QueueState *) { return EscapeAfterFirst && !Seen.empty(); }
void HostBind(QueueState *, int) {}
void HostRun(QueueState *, u32 id, int ui)
{
    std::string entry = (ui ? "ui:" : "") + std::to_string(id);
    // The file name is read from the settings while the command runs, which shows what each turn
    // of a loop put there. Only the last path part is kept, so the expected texts do not depend on
    // the test's folder.
    if (id == 6006)
        entry += std::string(":") + fs::path(ThreadSettings()->sb_imageFile).filename().string();
    // The entry is kept before the failure is reported, so a failing command still shows in Seen.
    // A FailingId of 0 matches none of the commands the tests play.
    Seen.push_back(entry);
    if (id == FailingId)
        ReportError(PV_ERR_NOMEM, "test");
}
void HostStatus(QueueState *, const char *text) { Seen.push_back(std::string("status:") + text); }
// Clearing the flag here plays the part of an immediate resume: the same thread goes on with the
// next line, with nobody else to wake it.
void HostSuspend(QueueState *qs)
{
    Seen.push_back("suspend");
    qs->qs_flags &= ~(u32)QF_SUSPENDED;
}
void HostCommit(QueueState *) { Seen.push_back("commit"); }
void HostSleep(u32 ms) { Seen.push_back("sleep:" + std::to_string(ms)); }
// The initializer goes by position. HostSuspend and HostCommit have the same signature, so the
// compiler would not notice if they changed places.
const QueuePlayerHost TestHost = { HostEscape, HostBind, HostRun, HostStatus, HostSuspend, HostCommit, HostSleep };

// Programs "found" and "started".
std::vector<ProgramStart> Started;
// Grows together with Started: the same index in both is the same start.
std::vector<std::string> StartedLines;
u32 StartError;
// Answers 0 when found, and nonzero for "missing" without touching path. A name without a dot gets
// ".exe": "tool" becomes C:\Program Files\tool.exe, while "job.cmd" keeps its ending. The blank in
// the folder makes the tests see whether the path is quoted.
u32 FindTest(const char *program, char *path, size_t size)
{
    if (!std::strcmp(program, "missing"))
        return 2;
    std::snprintf(path, size, std::strchr(program, '.') ? "C:\\Program Files\\%s" : "C:\\Program Files\\%s.exe",
                  program);
    return 0;
}
// Records the start before it answers, so a start that fails through StartError is in Started as
// well.
u32 StartTest(const ProgramStart *s)
{
    Started.push_back(*s);
    StartedLines.push_back(s->ps_commandLine);
    return StartError;
}
const ProgramLauncher TestLauncher = { FindTest, StartTest };

// Cancels only boxes that offer Cancel; others are answered with OK. Nothing is added to Boxes(),
// so tests that count boxes do not see those shown while this seam is set.
int AnswerCancel(PvHandle, const char *text, const char *caption, u32 style)
{
    CaughtBox b = { text, caption, style };
    (void)b;
    return (style & PV_MB_TYPEMASK) == PV_MB_OKCANCEL ? PV_IDCANCEL : PV_IDOK;
}

class QueuePlayer : public QueueTest {
protected:
    void SetUp() override
    {
        QueueTest::SetUp();
        // Tests of one run can get the same folder name, so whatever an earlier one left there is
        // removed before the folder is made again.
        dir = fs::temp_directory_path() / ("pvq_player_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        Seen.clear();
        Started.clear();
        StartedLines.clear();
        FailingId = 0;
        StartError = 0;
        EscapeAfterFirst = false;
        // The seams are globals: the former values are kept here and put back in TearDown, or
        // later tests would run against this host and launcher.
        savedHost = QueuePlayerHostSeam;
        QueuePlayerHostSeam = &TestHost;
        savedLauncher = ProgramLauncherSeam;
        ProgramLauncherSeam = &TestLauncher;
    }
    void TearDown() override
    {
        QueuePlayerHostSeam = savedHost;
        ProgramLauncherSeam = savedLauncher;
        // The lines belong to this fixture's vectors, not to a queue store, so the state lets go
        // of them before the base class tears down.
        qs->qs_lines = nullptr;
        // With an error code the removal does not throw when a file cannot be deleted, and the
        // base class's teardown still runs.
        std::error_code ec;
        fs::remove_all(dir, ec);
        QueueTest::TearDown();
    }
    std::string Path(const std::string &tail) const { return (dir / tail).string(); }

    // Plays the lines ("$/" stands for the test's folder).
    void Play(std::vector<std::string> lines)
    {
        // The lines are kept in a member because qs_lines goes on pointing into them after Play
        // returns.
        text = std::move(lines);
        const std::string folder = dir.string() + (char)fs::path::preferred_separator;
        for (std::string &l : text) {
            size_t at;
            while ((at = l.find("$/")) != std::string::npos)
                l.replace(at, 2, folder);
        }
        // Pointers are taken only after the replacements, since a string that grows may move its
        // characters. In the same way, data() is read only after the last push_back.
        pointers.clear();
        for (std::string &l : text)
            pointers.push_back(&l[0]);
        qs->qs_lines = pointers.data();
        qs->qs_lineCount = (i32)pointers.size();
        // Plays on the calling thread without a window, so everything has happened when Play
        // returns. Seen, Started and Boxes() are not cleared here: a test that plays twice sees
        // both plays unless it clears them itself.
        QueuePlayerReset(qs);
        QueuePlayerRun(nullptr, qs);
        QueuePlayerFinish(qs);
    }
    // Entries are joined by single blanks and may hold blanks themselves: "status:100% done
    // status:" is two entries, the second with an empty text.
    std::string SeenText() const
    {
        std::string all;
        for (const std::string &s : Seen)
            all += (all.empty() ? "" : " ") + s;
        return all;
    }
    std::string BoxText() const
    {
        std::string all;
        for (const CaughtBox &b : Boxes())
            all += (all.empty() ? "" : "|") + b.text;
        return all;
    }

    fs::path dir;
    std::vector<std::string> text;
    std::vector<char *> pointers;
    const QueuePlayerHost *savedHost = nullptr;
    const ProgramLauncher *savedLauncher = nullptr;
};

// The loop counter starts at START, or 0 without it, and moves by INCR, or 1 without it; "##" in a
// file name takes it as two digits. START=10 INCR=-2 TIMES=3 therefore saves IMG10, IMG08 and
// IMG06.
TEST_F(QueuePlayer, LinesLoopsAndKeywordsRunAsTheTableSays)
{
    // "seen" must match completely, but "boxes" only has to be the start of the box texts, so a
    // long message can be given by its first words. An empty "boxes" means that no box may appear.
    struct Case {
        std::vector<std::string> lines;
        const char *seen;
        const char *boxes;
    } cases[] = {
        { { "[LOOP] TIMES=3", "FILE:SAVE-AS FILENAME=$/IMG##.TGA", "[LOOPEND]" },
          "6006:IMG00.TGA 6006:IMG01.TGA 6006:IMG02.TGA", "" },
        { { "[LOOP] START=10 INCR=-2 TIMES=3", "FILE:SAVE-AS FILENAME=$/IMG##.TGA", "[LOOPEND]" },
          "6006:IMG10.TGA 6006:IMG08.TGA 6006:IMG06.TGA", "" },
        // The test comes at the loop end: no repetitions still run once.
        { { "[LOOP] TIMES=0", "FILE:CLOSE", "[LOOPEND]", "WINDOW:REFRESH" }, "6003 6160", "" },
        // A loop open at the end of the queue repeats as if closed there.
        { { "WINDOW:REFRESH", "[LOOP] TIMES=2", "FILE:CLOSE" }, "6160 6003 6003", "" },
        // Loops nest; the inner one runs fully each time round.
        { { "[LOOP] TIMES=2", "[LOOP] TIMES=2", "FILE:CLOSE", "[LOOPEND]", "WINDOW:REFRESH", "[LOOPEND]" },
          "6003 6003 6160 6003 6003 6160", "" },
        { { "[REM] FILE:CLOSE", "[ECHO] 100% done", "[QUIT]", "FILE:CLOSE" },
          "status:100% done status:", "" },
        // A user-interface row is sent through the frame.
        { { "VIEW:FULL" }, "ui:6237", "" },
        { { "[UPDATE]", "[SUSPEND] TIME=250", "[SUSPEND]", "FILE:CLOSE" }, "commit sleep:250 suspend 6003", "" },
        { { "[DIALOG]", "FILE:CLOSE" },
          "",
          "Syntax Error in Queue:\n\"Command Must Be On Same Line as [DIALOG] Keyword\"\nQueue Line:\n[DIALOG]" },
        // [DIALOG] runs its command; the flag it leaves set (no dialog was
        // confirmed) ends the queue quietly.
        { { "[DIALOG] FILE:CLOSE", "WINDOW:REFRESH" }, "6003 status:", "" },
        { { "BOGUS:WORD X=1", "FILE:CLOSE" }, "", "Unknown Command in Queue:\n\"BOGUS:WORD\"" },
        { { "[ERROR] COMMAND=NO", "BOGUS:WORD", "FILE:CLOSE" }, "6003", "Unknown Command in Queue:\n\"BOGUS:WORD\"" },
        { { "[LOOP] TIMES=5000000000", "FILE:CLOSE" },
          "", "Out-of-Range Value in Queue:\n\"TIMES=5000000000\"\nQueue Line:\n[LOOP] TIMES=5000000000" },
        { { "[ERROR] RANGE=NO", "[LOOP] TIMES=5000000000", "FILE:CLOSE" },
          "6003", "Out-of-Range Value in Queue:\n\"TIMES=5000000000\"\nQueue Line:\n[LOOP] TIMES=5000000000" },
        { { "[ERROR] SYNTAX=NO", "FILE:NEW PIXELS=", "FILE:CLOSE" },
          "6003", "Argument Value Blank or Missing:" },
    };
    for (const Case &c : cases) {
        Seen.clear();
        Boxes().clear();
        // Starting from the template keeps what one case set in the state, such as an [ERROR]
        // class switched off, out of the next case.
        QueueStateInitTemplate(qs);
        Play(c.lines);
        EXPECT_EQ(c.seen, SeenText()) << c.lines[0];
        std::string boxes = BoxText();
        EXPECT_EQ(0u, boxes.find(c.boxes)) << c.lines[0] << "\n" << boxes;
        // An empty text is found at position 0 of anything, so the check above cannot fail for
        // these cases; this one demands that there was no box.
        if (!*c.boxes) {
            EXPECT_EQ("", boxes) << c.lines[0];
        }
        // Checked for stopped queues as well as completed ones: however a queue ends, these flags
        // must be down once Play returns, also after the [DIALOG] line that leaves its flag set
        // while playing.
        EXPECT_EQ(0u, qs->qs_flags & (QF_PLAYING | QF_LOGGING | QF_DIALOG)) << c.lines[0];
    }
}

TEST_F(QueuePlayer, ElevenNestedLoopsStopTheQueue)
{
    // The loops are opened and never closed, so all eleven would be open at once. FILE:CLOSE would
    // show in Seen if the player accepted them.
    std::vector<std::string> lines(11, "[LOOP] TIMES=1");
    lines.push_back("FILE:CLOSE");
    Play(lines);
    EXPECT_EQ("", SeenText());
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ("Too Many Nested Loops in Queue.\nQueue Line:\n[LOOP] TIMES=1", Boxes()[0].text);
    EXPECT_EQ("Queue Error", Boxes()[0].caption);
    EXPECT_EQ((u32)(PV_MB_OK | PV_MB_ICONEXCLAMATION), Boxes()[0].style);
}

TEST_F(QueuePlayer, PauseShowsItsLinesAndCancelEndsTheQueueQuietly)
{
    MessageBoxSeam = AnswerCancel;
    // The doubled backslash puts a backslash and an "n" into the queue line; the player turns the
    // pair into a real line break for the box.
    Play({ "[PAUSE] Insert disk\\nthen continue", "FILE:CLOSE" });
    EXPECT_EQ("status:", SeenText());
    MessageBoxSeam = CatchBox;
    Play({ "[PAUSE] Insert disk\\nthen continue", "FILE:CLOSE" });
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ("Insert disk\nthen continue", Boxes()[0].text);
    EXPECT_EQ("ZOL Queue", Boxes()[0].caption);
    // Seen was not cleared between the plays: "status:" comes from the cancelled one and 6003 from
    // the one that was answered with OK.
    EXPECT_EQ("status: 6003", SeenText());
}

TEST_F(QueuePlayer, ProcessErrorsStopUnlessTheirClassIsOff)
{
    FailingId = 6003;
    Play({ "FILE:CLOSE", "WINDOW:REFRESH" });
    EXPECT_EQ("6003", SeenText());
    Seen.clear();
    // The same failure with its class switched off: the queue goes on to WINDOW:REFRESH, which is
    // 6160.
    Play({ "[ERROR] PROCESS=NO", "FILE:CLOSE", "WINDOW:REFRESH" });
    EXPECT_EQ("6003 6160", SeenText());
    // A released Escape key ends the queue before the next line.
    FailingId = 0;
    Seen.clear();
    EscapeAfterFirst = true;
    Play({ "FILE:CLOSE", "WINDOW:REFRESH" });
    EXPECT_EQ("6003", SeenText());
}

TEST_F(QueuePlayer, ListFileWithoutLinesSkipsItsLineOutsideALoop)
{
    // Two blank lines, so the file exists and can be read but offers no name for the "@" in the
    // next line.
    std::ofstream(dir / "empty.lst") << "\n\n";
    Play({ "[LIST] FILENAME=$/empty.lst", "FILE:SAVE-AS FILENAME=@", "WINDOW:REFRESH" });
    EXPECT_EQ("6160", SeenText());
}

TEST_F(QueuePlayer, LogKeepsLinesAndMessagesAndOnlyLogsErrors)
{
    Play({ "[LOG] FILENAME=$/q.log LOGLINES=YES", "BOGUS:WORD", "WINDOW:REFRESH" });
    std::ifstream in(dir / "q.log");
    std::stringstream log;
    log << in.rdbuf();
    // Lines are numbered from 0, and the [LOG] line itself appears with only its file name. In the
    // last entry the message and the box's caption are joined by a blank, and the line break
    // inside the message has become a blank too.
    EXPECT_EQ("(0) \"" + Path("q.log") + "\"\n"
              "(1) \"BOGUS:WORD\"\n"
              "(1) \"Unknown Command in Queue: \"BOGUS:WORD\" Queue Error\"\n",
              log.str());
    // With logging on, the error box is left out.
    EXPECT_TRUE(Boxes().empty());
    // Logging replaces the box only. The unknown command still stops the queue, so WINDOW:REFRESH
    // does not run.
    EXPECT_EQ("", SeenText());
}

TEST_F(QueuePlayer, LogThatCannotBeCreatedIsAProcessError)
{
    // A folder that already has the log's name makes creating the file fail without any need to
    // change access rights.
    fs::create_directories(dir / "taken.log");
    Play({ "[ERROR] PROCESS=NO", "[LOG] FILENAME=$/taken.log", "FILE:CLOSE" });
    EXPECT_EQ("6003", SeenText());
    // An ASSERT, because the next check reads the first box and must not run when there is none.
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Path("taken.log"), Boxes()[0].caption);
    EXPECT_EQ(0u, qs->qs_flags & QF_LOGGING);
}

TEST_F(QueuePlayer, ErrorProgramGetsTheErrorAsOneQuotedArgument)
{
    Play({ "[ONERROR] PROG=handler", "[ERROR] COMMAND=NO", "BOGUS&X", "FILE:CLOSE" });
    ASSERT_EQ(1u, StartedLines.size());
    // The leading (2) is the number of the failing line, counted from 0. The double quotes of the
    // message become single ones, so that the outer pair encloses the whole text as one argument
    // and the "&" stays inside it.
    EXPECT_EQ("\"C:\\Program Files\\handler.exe\" "
              "\"(2) 'Unknown Command in Queue: 'BOGUS&X' Queue Error'\"",
              StartedLines[0]);
    // ARGS= goes as it is written.
    Play({ "[ONERROR] PROG=handler ARGS=\"-x %1\" FLAGS=W", "BOGUS" });
    // The starts of both plays are counted, so index 1 is the second play's.
    ASSERT_EQ(2u, StartedLines.size());
    EXPECT_EQ("\"C:\\Program Files\\handler.exe\" -x %1", StartedLines[1]);
    EXPECT_TRUE(Started[1].ps_wait);
    // [ONERROR] without a program is a syntax error.
    Boxes().clear();
    Play({ "[ONERROR]", "FILE:CLOSE" });
    EXPECT_EQ(0u, BoxText().find("Syntax Error in Queue:\n\"Program Name Missing\""));
}

// ---- log lines ---------------------------------------------------------------

const char *FixedClock() { return "Sat Dec 19 05:00:00 2026\n"; }

TEST_F(QueuePlayer, LogLinesJoinTextsOnOneLine)
{
    QueueLogClockFn savedClock = QueueLogClockSeam;
    // The seam is put back only at the end of the test. The checks in between are EXPECTs, which
    // carry on after a failure; an ASSERT would leave the test early and keep the fixed clock for
    // later tests.
    QueueLogClockSeam = FixedClock;
    // Too long to fit on a line after "abc". The last case shows that the line ends at the first
    // text that does not fit: "def" is dropped too, although it would have had room.
    std::string big(1020, 'x');
    struct Case {
        u32 flags;
        std::vector<const char *> texts;
        const char *line;
    } cases[] = {
        { 0, { "abc", "def" }, "(3) \"abc def\"\n" },
        { 0, { "two\nlines", "Caption" }, "(3) \"two lines Caption\"\n" },
        { QF_TIMESTAMP, { "abc" }, "(3) Sat Dec 19 05:00:00 2026 : \"abc\"\n" },
        { 0, { "abc", big.c_str(), "def" }, "(3) \"abc\"\n" },
    };
    qs->qs_currentLine = 3;
    std::string file = Path("lines.log");
    std::snprintf(qs->qs_logFileName, sizeof qs->qs_logFileName, "%s", file.c_str());
    std::string expected;
    for (const Case &c : cases) {
        // QF_LOGGING is not set in these cases, yet the lines are written: QueueLog goes by the
        // file name in the state. Each call adds to the same file, which is why the expected text
        // grows from case to case.
        qs->qs_flags = c.flags;
        // The count must equal the number of texts that follow it, and a vector cannot be spread
        // over such arguments, so each length has its own call.
        int r = c.texts.size() == 1 ? QueueLog(qs, 1, c.texts[0])
                : c.texts.size() == 2 ? QueueLog(qs, 2, c.texts[0], c.texts[1])
                                      : QueueLog(qs, 3, c.texts[0], c.texts[1], c.texts[2]);
        EXPECT_EQ(0, r);
        EXPECT_STREQ(c.line, QueueErrorText(qs));
        expected += c.line;
    }
    std::ifstream in(file);
    std::stringstream log;
    log << in.rdbuf();
    EXPECT_EQ(expected, log.str());
    // Texts of 1024 characters together: those that fit, then the end.
    std::string k(1015, 'k');
    // The opening takes 5 characters, k 1015 and the closing quote with the line break 2, together
    // 1022. A blank and "more" would make 1027, so "more" is left out and the line is still closed
    // properly.
    EXPECT_EQ(0, QueueLog(qs, 2, k.c_str(), "more"));
    EXPECT_EQ("(3) \"" + k + "\"\n", std::string(QueueErrorText(qs)));
    // A file that cannot be written turns logging off.
    fs::create_directories(dir / "dir.log");
    std::snprintf(qs->qs_logFileName, sizeof qs->qs_logFileName, "%s", Path("dir.log").c_str());
    qs->qs_flags = QF_LOGGING | QF_LOG_LINES;
    EXPECT_EQ(QP_PROCESS_ERR, QueueLog(qs, 1, "x"));
    // With the name and both flags cleared, later lines do not try the same file again.
    EXPECT_EQ('\0', qs->qs_logFileName[0]);
    EXPECT_EQ(0u, qs->qs_flags & (QF_LOGGING | QF_LOG_LINES));
    QueueLogClockSeam = savedClock;
}

// ---- outside programs -----------------------------------------------------------

TEST_F(QueuePlayer, ProgramOptionsAndCommandLine)
{
    // Only capital letters count as options: "QW" asks first and waits, while "w q v" changes
    // nothing. With empty arguments the blank after the quoted path remains, as the second case's
    // line shows.
    struct Case {
        const char *program, *arguments, *folder, *options;
        bool started, asked, wait, vdm;
        const char *line;
    } cases[] = {
        { "tool", "a b", "", "", true, false, false, false, "\"C:\\Program Files\\tool.exe\" a b" },
        { "tool", "", "C:\\work", "QW", true, true, true, false, "\"C:\\Program Files\\tool.exe\" " },
        { "tool", "x", "", "w q v", true, false, false, false, "\"C:\\Program Files\\tool.exe\" x" },
        { "tool", "x", "", "V", true, false, false, true, "\"C:\\Program Files\\tool.exe\" x" },
        { "missing", "x", "", "", false, false, false, false, nullptr },
        // The command interpreter would replace %NAME% in a batch
        // program's arguments: refused; a program gets them as written.
        { "tool", "%PATH% 5%", "", "", true, false, false, false, "\"C:\\Program Files\\tool.exe\" %PATH% 5%" },
        { "job.cmd", "a b", "", "", true, false, false, false, "\"C:\\Program Files\\job.cmd\" a b" },
        { "job.CMD", "%PATH%", "", "", false, false, false, false, nullptr },
        { "job.bat", "\"5%\"", "", "", false, false, false, false, nullptr },
    };
    for (const Case &c : cases) {
        Started.clear();
        Boxes().clear();
        QueueRunRecord r = {};
        std::snprintf(r.rr_program, sizeof r.rr_program, "%s", c.program);
        std::snprintf(r.rr_arguments, sizeof r.rr_arguments, "%s", c.arguments);
        std::snprintf(r.rr_folder, sizeof r.rr_folder, "%s", c.folder);
        std::snprintf(r.rr_options, sizeof r.rr_options, "%s", c.options);
        EXPECT_EQ(c.started, RunProgram(nullptr, &r) != 0) << c.options;
        bool asked = !Boxes().empty() && Boxes()[0].text == "Run This Program?";
        EXPECT_EQ(c.asked, asked) << c.options;
        if (!c.started) {
            ASSERT_EQ(1u, Boxes().size()) << BoxText();
            EXPECT_EQ("EXEC:USER", Boxes()[0].caption);
            // The two sides must agree: a refusal caused by '%' has to name it, and the refusal of
            // the missing program must not.
            EXPECT_EQ(std::strchr(c.arguments, '%') != nullptr,
                      Boxes()[0].text.find("Cannot Hold '%'") != std::string::npos) << Boxes()[0].text;
            EXPECT_TRUE(Started.empty());
            continue;
        }
        ASSERT_EQ(1u, Started.size());
        EXPECT_STREQ(c.line, Started[0].ps_commandLine);
        EXPECT_EQ(c.wait, Started[0].ps_wait);
        EXPECT_EQ(c.vdm, Started[0].ps_separateVdm);
        // An empty folder must reach the launcher as a null pointer, not as an empty text.
        if (*c.folder) {
            EXPECT_STREQ(c.folder, Started[0].ps_folder);
        } else {
            EXPECT_EQ(nullptr, Started[0].ps_folder);
        }
    }
    // Cancel at the question: nothing runs.
    MessageBoxSeam = AnswerCancel;
    Started.clear();
    QueueRunRecord r = {};
    std::strcpy(r.rr_program, "tool");
    std::strcpy(r.rr_options, "Q");
    EXPECT_EQ(0, RunProgram(nullptr, &r));
    EXPECT_TRUE(Started.empty());
    // A start that fails is reported and answers 0.
    MessageBoxSeam = CatchBox;
    Boxes().clear();
    StartError = 5;
    // Without the "Q" option there is no question box, so the single box counted below is the
    // report of the failed start.
    std::strcpy(r.rr_options, "");
    EXPECT_EQ(0, RunProgram(nullptr, &r));
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ("EXEC:USER", Boxes()[0].caption);
}

TEST_F(QueuePlayer, MemoryOptionAndQuotedArguments)
{
    EXPECT_EQ(2048u, ParseProgramOptions("M2048").po_freeKilobytes);
    // "M" counts only as a capital followed by digits. The digits may stand between other letters,
    // as in "QM16W", which gives 16.
    EXPECT_EQ(0u, ParseProgramOptions("MX").po_freeKilobytes);
    EXPECT_EQ(0u, ParseProgramOptions("m2048").po_freeKilobytes);
    EXPECT_EQ(16u, ParseProgramOptions("QM16W").po_freeKilobytes);
    // A number too large for the field must not wrap round to 0, which would read as no memory
    // option at all.
    EXPECT_GT(ParseProgramOptions("M99999999999999999999999").po_freeKilobytes, 0u);
    // One quoted argument: read back by the system's command-line rules
    // (a program) or as written (a batch program).
    struct Case { const char *text; int batch; const char *quoted; } cases[] = {
        { "a \"b\"\tc\nd", 0, "\"a 'b' c d\"" },
        { "0123456789abcdefgh", 0, "\"0123456789abc\"" },          // cut to fit
        { "", 0, "\"\"" },
        { "C:\\out\\", 0, "\"C:\\out\\\\\"" },                    // the closing quote stays
        { "C:\\out\\", 1, "\"C:\\out\\\"" },
        { "a\\\\b\\c", 0, "\"a\\\\b\\c\"" },                     // inner backslashes as they are
        { "0123456789ab\\", 0, "\"0123456789ab\"" },             // no room for the double: cut before
        { "0123456789ab\\", 1, "\"0123456789ab\\\"" },
        { "0123456789\\\\\\", 0, "\"0123456789\\\\\"" },      // one of three fits, doubled
        { "01234\\\\\\", 0, "\"01234\\\\\\\\\\\\\"" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Room for 15 characters and the end mark, so 13 between the quotes. "0123456789ab\" needs
        // 14 once its backslash is doubled and loses it; for a batch program the backslash stays
        // single and all 13 fit. A final backslash that is kept is always kept with its double, or
        // it would escape the closing quote.
        char out[16];
        EXPECT_STREQ(c.quoted, QueueQuoteArgument(c.text, c.batch, out, sizeof out));
    }
    EXPECT_EQ(1, ProgramIsBatch("C:\\x\\Report.CMD"));
    EXPECT_EQ(1, ProgramIsBatch("run.bat"));
    EXPECT_EQ(0, ProgramIsBatch("run.exe"));
    // The ending decides, in either case of letters; a bare "cmd" has none and is no batch
    // program.
    EXPECT_EQ(0, ProgramIsBatch("cmd"));
}

// ---- the running-queue list -------------------------------------------------------

TEST(QueueList, AddRemoveGrowAndLatest)
{
    QueueList list = { nullptr, sizeof(QueueState *), 0, 0 };
    // Sized once and never grown, because the list holds the addresses of its elements.
    std::vector<QueueState> states(40);
    EXPECT_EQ(0, QueueListAddRemove(&list, &states[0], 2));   // empty: nothing to remove
    for (QueueState &q : states)
        ASSERT_EQ(1, QueueListAddRemove(&list, &q, 1));
    EXPECT_EQ(40, list.ql_count);
    EXPECT_EQ(64, list.ql_capacity);                            // grown 32 at a time
    states[5].qs_flags = QF_SUSPENDED;
    states[30].qs_flags = QF_SUSPENDED;
    // With no flags asked for, every state matches and the one added last is the answer.
    EXPECT_EQ(&states[39], QueueLatestWithFlags(&list, 0));
    EXPECT_EQ(&states[30], QueueLatestWithFlags(&list, QF_SUSPENDED));
    EXPECT_EQ(1, QueueListAddRemove(&list, &states[30], 2));
    EXPECT_EQ(&states[5], QueueLatestWithFlags(&list, QF_SUSPENDED));
    EXPECT_EQ(39, list.ql_count);
    EXPECT_EQ(&states[31], list.ql_items[30]);                  // later items moved down
    QueueState stranger;
    // Removing a state that is not in a filled list answers 1 and changes nothing, whereas the
    // empty list above answered 0. The result therefore does not tell whether something was
    // removed.
    EXPECT_EQ(1, QueueListAddRemove(&list, &stranger, 2));
    EXPECT_EQ(39, list.ql_count);
    EXPECT_TRUE(QueueListHas(&list, &states[0]));
    EXPECT_FALSE(QueueListHas(&list, &stranger));
    // Mode 0 takes no state: it drops the whole array, after which lookups must cope with the null
    // pointer.
    EXPECT_EQ(1, QueueListAddRemove(&list, nullptr, 0));
    EXPECT_EQ(nullptr, list.ql_items);
    EXPECT_EQ(0, list.ql_count);
    EXPECT_EQ(nullptr, QueueLatestWithFlags(&list, 0));
}

} // namespace
