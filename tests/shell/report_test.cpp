// Error reporting: texts, icons, the saved system error and the queue rules.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "shell/errors.h"
#include "shell/msgtable.h"
#include "shell/report.h"
#include "shell/threaddata.h"
#include "queue/queuestate.h"

namespace {

// Checks error reporting without opening real message boxes. The fixture swaps the message box
// hook for a recorder, which stores each text, caption and style in a shared list and returns a
// preset answer. Tests call the reporting functions and then look at the list, the returned code
// and the thread's data. The list, the answer and the hook are global, so they have to be put back
// between tests.
struct Box { std::string text, caption; u32 style; };
std::vector<Box> Boxes;
int BoxAnswer = PV_IDOK;

int RecordBox(PvHandle, const char *text, const char *caption, u32 style)
{
    Boxes.push_back({ text, caption, style });
    return BoxAnswer;
}

class ReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        Boxes.clear();
        saved = MessageBoxSeam;
        MessageBoxSeam = RecordBox;
        // Without a queue, errors go to the box; the logging test attaches its own.
        ThreadDataGet()->td_queue = nullptr;
    }
    void TearDown() override {
        MessageBoxSeam = saved;
        // The logging test leaves this pointing at a local queue state that is gone by now.
        ThreadDataGet()->td_queue = nullptr;
    }
    MessageBoxSeamFn saved;
};

TEST_F(ReportTest, SilentCodesShowNothingAndClearSavedError)
{
    for (int code : { PV_OK, PV_ERR_REPORTED }) {
        // A nonzero start value makes the clearing visible.
        ThreadDataGet()->td_savedError = 2;
        EXPECT_EQ(code, ReportError(code, "x"));
        EXPECT_EQ(0u, ThreadDataGet()->td_savedError);
    }
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(ReportTest, FixedTextsAndIcons)
{
    struct { int code; const char *text; u32 icon; } rows[] = {
        { PV_ERR_CANCELLED, "Cancelled By User", PV_MB_ICONEXCLAMATION },
        { PV_ERR_NOMEM, "Out Of Memory", PV_MB_ICONSTOP },
        { PV_ERR_DISKFULL, "Not Enough Space On Disk to Write File\nFree Up Some Space and Try Again", PV_MB_ICONSTOP },
        { PV_ERR_EOF, "Unexpected End of File", PV_MB_ICONSTOP },
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.code);
        Boxes.clear();
        EXPECT_EQ(r.code, ReportError(r.code, ""));
        ASSERT_EQ(1u, Boxes.size());
        EXPECT_EQ(r.text, Boxes[0].text);
        EXPECT_EQ("Pictavore", Boxes[0].caption);
        // The mask keeps the icon bits and drops the button bits of the style.
        EXPECT_EQ(r.icon, Boxes[0].style & 0xF0);
    }
}

TEST_F(ReportTest, QueueWithLoggingLogsInsteadOfBox)
{
    QueueState qs;
    QueueStateInitTemplate(&qs);
    qs.qs_flags = QF_PLAYING | QF_LOGGING;
    ThreadDataGet()->td_queue = &qs;
    EXPECT_EQ(PV_ERR_NOMEM, ReportError(PV_ERR_NOMEM, nullptr));
    EXPECT_TRUE(Boxes.empty());
    // The logged error also marks the queue's command as failed.
    EXPECT_EQ(1u, qs.qs_commandFailed);

    // A question is always asked.
    BoxAnswer = PV_IDNO;
    // The answer No differs from the default OK, so getting it back shows that the recorder was
    // really asked.
    EXPECT_EQ(PV_IDNO, MessageBoxF(nullptr, nullptr, PV_MB_YESNO, "Save %s?", "it"));
    ASSERT_EQ(1u, Boxes.size());
    EXPECT_EQ("Save it?", Boxes[0].text);
    BoxAnswer = PV_IDOK;

    // A single-OK box is logged and answered OK.
    EXPECT_EQ(PV_IDOK, MessageBoxF(nullptr, nullptr, PV_MB_OK, "note"));
    // The count is still 1 from the question above, so the note added no box.
    EXPECT_EQ(1u, Boxes.size());
}

TEST(MessageTable, EndsInNullAndHasNoEmptyEntries)
{
    // The table needs one slot beyond MSG_COUNT for this closing null.
    EXPECT_EQ(nullptr, MessageTable[MSG_COUNT]);
    for (int i = 0; i < MSG_COUNT; ++i)
        ASSERT_NE(nullptr, MessageTable[i]) << i;
}

} // namespace
