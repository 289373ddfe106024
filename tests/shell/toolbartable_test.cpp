// The toolbar's table and its layout text: reading, writing back, limits.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "shell/toolbartable.h"

namespace {

// Checks how a string of two-digit hexadecimal pairs becomes the toolbar's list of entries, and
// how that list goes back to text. SetLayout fills the shared ToolbarLayout buffer,
// ToolbarLayoutRead parses it into ToolbarLayoutList and returns the count, and ToolbarLayoutWrite
// replaces the text in the same buffer, so a case has to set its text before it reads. The list's
// numbers are indexes into ToolbarButtons, whose entries the last test checks.
void SetLayout(const std::string &text)
{
    std::snprintf(ToolbarLayout, sizeof ToolbarLayout, "%s", text.c_str());
}

TEST(ToolbarTable, TheDefaultLayout)
{
    SetLayout(ToolbarDefaultLayout);
    ASSERT_EQ(19, ToolbarLayoutRead());
    const int expect[] = { 0, 2, 1, 4, 0, 24, 0, 41, 42, 44, 0, 59, 58, 0, 37, 38, 0, 63, 64 };
    // These run in step with expect: entry 0 is the gap and has command 0, entry 2 sends 6001,
    // entry 1 sends 6000.
    const unsigned commands[] = { 0, 6001, 6000, 6005, 0, 6010, 0, 6102, 6103, 6104, 0,
                                  6110, 6109, 0, 6100, 6101, 0, 6200, 6201 };
    int gaps = 0, buttons = 0;
    for (int i = 0; i < 19; ++i) {
        EXPECT_EQ(expect[i], ToolbarLayoutList[i]) << i;
        const ToolbarButton &b = ToolbarButtons[ToolbarLayoutList[i]];
        EXPECT_EQ(commands[i], b.tb_commandId) << i;
        (b.tb_kind == TBK_GAP ? gaps : buttons)++;
    }
    EXPECT_EQ(-1, ToolbarLayoutList[19]);
    EXPECT_EQ(6, gaps);
    EXPECT_EQ(13, buttons);
    // Thirteen buttons of 24 and six gaps of 10 make 312 + 60 = 372.
    EXPECT_EQ(372, ToolbarLayoutWidth());
}

TEST(ToolbarTable, ReadingAndWritingBack)
{
    struct Row { const char *what; std::string text; int count; std::string back; };
    std::string many;
    for (int i = 0; i < 200; ++i)
        many += "03";
    // A pair is an index in hexadecimal: "2A2b" gives 42 and 43. B5 is 181, the highest index
    // kept; B6 and FF are skipped without ending the read. An empty list is written as "-1", and
    // 190 pairs take 380 characters.
    const Row rows[] = {
        { "empty layout", "-1", 0, "-1" },
        { "empty text", "", 0, "-1" },
        { "upper and lower case", "2A2b", 2, "2a2b" },
        { "182..255 dropped", "B5B6FF01", 2, "b501" },
        { "cut at 190 pairs", many, 190, many.substr(0, 380) },
        { "stops at a pair that is not hexadecimal", "01zz02", 1, "01" },
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        SetLayout(r.text);
        EXPECT_EQ(r.count, ToolbarLayoutRead());
        EXPECT_EQ(r.count, ToolbarLayoutCount);
        EXPECT_EQ(-1, ToolbarLayoutList[r.count]);
        ToolbarLayoutWrite();
        EXPECT_EQ(r.back, std::string(ToolbarLayout));
    }
}

TEST(ToolbarTable, EntriesAndGroups)
{
    // Every picture button is 24 x 24, names its picture, and sends its
    // control id; the macro buttons are the only group 4.
    int macros = 0;
    // Starts at 1 because entry 0 is the gap, checked after the loop.
    for (int i = 1; i < ToolbarButtonCount; ++i) {
        const ToolbarButton &b = ToolbarButtons[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(TBK_PICTURE, b.tb_kind);
        EXPECT_EQ(24, b.tb_width);
        EXPECT_EQ(24, b.tb_height);
        EXPECT_EQ(0, std::strncmp(b.tb_name, "BMP_TLBAR_", 10));
        EXPECT_EQ(b.tb_commandId, b.tb_controlId);
        EXPECT_EQ(i == 20 || i == 21, b.tb_commandHook != nullptr);
        if (b.tb_group == TOOLBAR_GROUP_MACRO) {
            ++macros;
            EXPECT_TRUE(b.tb_commandId >= 4001 && b.tb_commandId <= 4035);
        }
    }
    EXPECT_EQ(35, macros);
    EXPECT_EQ(TBK_GAP, ToolbarButtons[0].tb_kind);
    EXPECT_EQ(10, ToolbarButtons[0].tb_width);
    EXPECT_STREQ("BMP_TLBAR_MACRO_01", ToolbarButtons[130].tb_name);
    EXPECT_EQ(4021u, ToolbarButtons[153].tb_commandId);
    EXPECT_EQ(2u, ToolbarButtons[17].tb_group);
    EXPECT_EQ(0u, ToolbarButtons[118].tb_group);
    EXPECT_EQ(1u, ToolbarButtons[119].tb_group);
}

} // namespace
