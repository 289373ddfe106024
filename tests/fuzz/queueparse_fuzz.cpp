// Fuzz target of the queue line parser: any bytes as one queue line, in
// test mode, on a thread with its own settings and queue state. Runs in a
// private temporary folder so that the file checks of output names touch
// nothing else; boxes and tones are swallowed.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>
#include "queue/queuefiles.h"
#include "queue/queueparse.h"
#include "queue/queuestate.h"
#include "queue/queuetable.h"
#include "shell/report.h"
#include "shell/settings.h"
#include "shell/threaddata.h"

static int NoBox(PvHandle, const char *, const char *, u32) { return PV_IDOK; }
static void NoBeep(u32, u32) {}

static SettingsBlock *Block;
static QueueState *State;

// The private folder, removed with whatever the lines made in it when the
// run ends.
static std::string Folder;

static void RemoveFolder(void)
{
    if (Folder.empty() || chdir("/") != 0)
        return;
    std::error_code ec;
    std::filesystem::remove_all(Folder, ec);
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/pvqfuzzXXXXXX";
    std::vector<char> folder(pattern.begin(), pattern.end());
    folder.push_back(0);
    if (!mkdtemp(folder.data()) || chdir(folder.data()) != 0)
        std::abort();
    Folder = folder.data();
    std::atexit(RemoveFolder);
    MessageBoxSeam = NoBox;
    QueueBeepSeam = NoBeep;
    Block = new SettingsBlock();
    State = new QueueState();
    QueueInitRanges();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first byte picks the loop depth and file flags, the rest is the line.
    u8 mode = size ? data[0] : 0;
    std::string line(size ? (const char *)data + 1 : "", size ? size - 1 : 0);
    line = line.substr(0, line.find('\0'));

    QueueStateInitTemplate(State);
    State->qs_flags = QF_TEST_MODE | ((mode & 1) ? QF_WILD_RESTART | QF_NUM_RESTART : 0);
    State->qs_loopDepth = (mode >> 1) % 12 - 2;          // -2 .. 9
    for (int i = 0; i < QUEUE_LOOP_DEPTH; ++i)
        State->qs_loops[i].ql_counter = (i64)mode * 1000003 - 7;
    ThreadData *td = ThreadDataGet();
    td->td_settings = Block;
    td->td_queue = State;

    QueueSetLine(State, line.c_str());
    int code = QueueParseLine(nullptr, State);
    if (code < 0 || code > 100)
        std::abort();
    if (std::strlen(QueueErrorText(State)) >= QUEUE_ERROR_MAX)
        std::abort();
    char dump[4096];
    QueueDumpParse(nullptr, State, line.c_str(), dump, sizeof dump);
    QueueCloseFiles(State);
    return 0;
}
