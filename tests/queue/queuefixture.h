// queuefixture.h - a thread with its own settings block and queue state,
// boxes and tones caught, for the queue language tests.
#pragma once
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "queue/queuefiles.h"
#include "queue/queueparse.h"
#include "queue/queuestate.h"
#include "queue/queuetable.h"
#include "shell/report.h"
#include "shell/settings.h"
#include "shell/threaddata.h"

// Gives a queue test fresh settings and a fresh queue state on the current thread, and puts the
// thread's former ones back afterwards. SetUp redirects message boxes into a list and silences
// beeps before it installs the new objects; TearDown closes the queue's files, restores the thread
// data and then deletes the objects. Parse and Dump run one line against that state.
struct CaughtBox { std::string text, caption; u32 style; };

class QueueTest : public ::testing::Test {
protected:
    // A static list, because CatchBox is called through a plain function pointer and has no
    // fixture object. It outlives a test, hence the clear in SetUp.
    static std::vector<CaughtBox> &Boxes() { static std::vector<CaughtBox> b; return b; }
    static int CatchBox(PvHandle, const char *text, const char *caption, u32 style)
    {
        Boxes().push_back({ text, caption, style });
        return PV_IDOK;
    }
    static void NoBeep(u32, u32) {}

    void SetUp() override
    {
        Boxes().clear();
        savedBox = MessageBoxSeam;
        MessageBoxSeam = CatchBox;
        savedBeep = QueueBeepSeam;
        QueueBeepSeam = NoBeep;
        block = new SettingsBlock();
        qs = new QueueState();
        QueueStateInitTemplate(qs);
        ThreadData *td = ThreadDataGet();
        savedSettings = td->td_settings;
        savedQueue = td->td_queue;
        td->td_settings = block;
        td->td_queue = qs;
    }
    void TearDown() override
    {
        // Needs the state, so it comes before the delete.
        QueueCloseFiles(qs);
        ThreadData *td = ThreadDataGet();
        td->td_settings = savedSettings;
        td->td_queue = savedQueue;
        delete block;
        delete qs;
        MessageBoxSeam = savedBox;
        QueueBeepSeam = savedBeep;
    }

    int Parse(const char *line)
    {
        QueueSetLine(qs, line);
        return QueueParseLine(nullptr, qs);
    }
    std::string Dump(const char *line)
    {
        char out[4096];
        QueueDumpParse(nullptr, qs, line, out, sizeof out);
        return out;
    }
    // Opens one loop around the next lines with the given counter.
    void InLoop(i64 counter)
    {
        // The depth is the index of the innermost open loop: 0 means one loop, -1 none.
        qs->qs_loopDepth = 0;
        qs->qs_loops[0].ql_counter = counter;
    }

    SettingsBlock *block = nullptr;
    QueueState *qs = nullptr;
    SettingsBlock *savedSettings = nullptr;
    QueueState *savedQueue = nullptr;
    MessageBoxSeamFn savedBox = nullptr;
    void (*savedBeep)(u32, u32) = nullptr;
};
