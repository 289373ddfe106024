// pv.ini: the golden file of defaults, hand-edited lines, round trips and
// safe writing.
#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "shell/config.h"
#include "imagestore/gridtypes.h"
#include "shell/errors.h"
#include "shell/report.h"
#include "shell/settings.h"
#include "platform/fileio.h"
#include "platform/sysapi.h"

namespace fs = std::filesystem;

namespace {

// Holds the texts of the message boxes since the last clear, so a test can check both how many
// reports were made and what they said. It is shared by all tests in the file, and SetUp empties
// it before each one.
std::vector<std::string> Boxes;

// Stands in for the real message box and answers OK at once, so a reported error does not stop the
// run to wait for a user. Only the text is kept.
int RecordBox(PvHandle, const char *text, const char *, u32)
{
    Boxes.push_back(text);
    return PV_IDOK;
}

std::string ReadAll(const fs::path &p)
{
    // Binary mode keeps line ends as they are on disk, which the byte-for-byte comparisons need. A
    // file that cannot be opened gives an empty string and no error.
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The value of a key as the writer writes it (quotes included).
std::string ValueOf(const char *name)
{
    const ConfigKey *k = IniFindKey(name, std::strlen(name));
    // IniFindKey ignores case and accepts a prefix, so "Grid" finds GridColor. The exact
    // comparison stops a mistyped name in a test from quietly showing another key's value.
    if (!k || std::strcmp(k->ck_name, name) != 0)
        return "<no key>";
    char line[1024];
    size_t n = IniFormatLine(k, line, sizeof line);
    std::string s(line, n);
    // The last semicolon starts the trailing comment. Searching from the end keeps a quoted value
    // that itself contains a semicolon whole.
    size_t end = s.rfind(';');
    std::string v = s.substr(CONFIG_VALUE_COLUMN, end - CONFIG_VALUE_COLUMN);
    while (!v.empty() && v.back() == ' ')
        v.pop_back();
    return v;
}

// The settings are globals and the seams are shared, so each test starts from the defaults and
// puts back what it replaced. The folder is named after the test, which keeps the pv.ini of one
// test away from another's.
class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        Boxes.clear();
        savedBox = MessageBoxSeam;
        MessageBoxSeam = RecordBox;
        IniRestoreDefaults();
        dir = fs::temp_directory_path() /
              ("pvcfg_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // An interrupted run may have left its folder behind, and an old pv.ini there would spoil
        // the tests that expect none.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The program file itself is not created; the path only makes pv.ini and pv.new land in
        // the test's folder.
        ConfigSetModulePath((dir / "pictavore.exe").string().c_str());
    }
    void TearDown() override {
        MessageBoxSeam = savedBox;
        // Runs even when an ASSERT ends the test early, so a failing writer cannot leak into the
        // next test.
        IniWriteSeam = FileWrite;
        ConfigSetModulePath(nullptr);
        IniRestoreDefaults();
        std::error_code ec;
        // The error_code form does not throw if something in the folder cannot be deleted.
        fs::remove_all(dir, ec);
    }
    MessageBoxSeamFn savedBox;
    fs::path dir;
};

TEST_F(ConfigTest, TableIsSortedIgnoringCaseForBisection)
{
    for (int i = 1; i < CONFIG_KEY_COUNT; ++i) {
        SCOPED_TRACE(ConfigKeys[i].ck_name);
        // The + 1 counts the terminating null, so the whole name is compared and not just a
        // prefix. Strictly less also rules out two names that differ only in case.
        EXPECT_LT(IniKeyCompare(ConfigKeys[i - 1].ck_name, std::strlen(ConfigKeys[i - 1].ck_name) + 1, &ConfigKeys[i]), 0);
        EXPECT_EQ(&ConfigKeys[i], IniFindKey(ConfigKeys[i].ck_name, std::strlen(ConfigKeys[i].ck_name)));
    }
}

TEST_F(ConfigTest, DefaultsWrittenByteForByte)
{
    ASSERT_EQ(PV_OK, IniWriteConfig());
    EXPECT_TRUE(Boxes.empty());
    std::string golden = ReadAll(fs::path(PV_TEST_DATA) / "pv_defaults.ini");
    // Two missing files would both read as empty and compare equal, so the golden file must have
    // content.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(golden, ReadAll(dir / "pv.ini"));
    EXPECT_FALSE(fs::exists(dir / "pv.new"));
}

TEST_F(ConfigTest, HandEditedLines)
{
    const std::string longLine = "ScrollStep,5" + std::string(2000, ' ') + "x";
    const std::string longText = "FontSampleString,\"" + std::string(300, 'a') + "\"";
    // Each text is a whole file, and key names the setting to look at, which may differ from the
    // one typed. The value is in the writer's form: strings quoted, hex in capitals. Missing parts
    // keep their defaults: "1,,;x,5" sets the first number, leaves the second at -1 and ends at
    // the semicolon, giving 1,-1,-1,-1. Hex is taken in pairs, so "ABC" changes one byte to AB and
    // drops the odd digit.
    struct Row { std::string text; const char *key; std::string value; } rows[] = {
        { "scrollstep,12", "ScrollStep", "12" },                       // case ignored, no blanks
        { "ScrollStep\t ,\t7", "ScrollStep", "7" },
        { "Grid,5", "GridColor", "5" },                                 // prefix: first match in order
        { "GridColorX,7", "GridColor", "8421504" },                     // longer than any name
        { "Gr,6\r\nKeyRepeatTimes,3", "GridColor", "6" },
        { "ScrollStep,4\r\nKeyRepeatTimes,6\n", "KeyRepeatTimes", "6" },
        { "\n\n,,,,\n;GridColor,1\n   ;ScrollStep,3\n", "GridColor", "8421504" },
        { "   ;ScrollStep,3", "ScrollStep", "8" },
        { ",,ScrollStep,9", "ScrollStep", "9" },                        // leading commas skipped
        { "ScrollStep,abc", "ScrollStep", "0" },                        // not a number: 0
        { "ScrollStep,99999999999", "ScrollStep", "0" },                // out of range: 0
        { "ScrollStep,-3;x", "ScrollStep", "-3" },
        { "ScrollStep,        ;Fraction", "ScrollStep", "8" },          // no value
        { "ScrollStep", "ScrollStep", "8" },
        { "ScrollStep;12", "ScrollStep", "8" },                         // the rest is a comment
        { longLine, "ScrollStep", "5" },
        { "GridDpi, 150", "GridDpi", "150,300" },                       // second left alone
        { "GridDpi,150 200", "GridDpi", "150,200" },
        { "MainWindowPosition,1,2,3,4", "MainWindowPosition", "1,2,3,4" },
        { "MainWindowPosition,1,,;x,5", "MainWindowPosition", "1,-1,-1,-1" },
        { "MainWindowPosition,1,zz,3,4", "MainWindowPosition", "1,0,3,4" },
        { "ImageFilePath,\"C:\\A B\\\"\nImageFilePath,\"\"", "ImageFilePath", "\"C:\\A B\\\"" },
        { "ImageFilePath,   C:\\X   ;comment", "ImageFilePath", "\"C:\\X\"" },
        { "ImageFilePath,\"C:\\open", "ImageFilePath", "\"C:\\open\"" },
        { "ImageFilePath,   ;Default image file path.", "ImageFilePath", "\"\"" },
        { longText, "FontSampleString", "\"" + std::string(255, 'a') + "\"" },
        { "CanvasColor,0102030405060708090A0B0C0D0E0F10", "CanvasColor", "0102030405060708090A0B0C0D0E0F10" },
        { "CanvasColor,0102zz", "CanvasColor", "0102000000000000FFFFFFFF00000000" },
        { "CanvasColor,abcd", "CanvasColor", "ABCD000000000000FFFFFFFF00000000" },
        { "CanvasColor,ABC", "CanvasColor", "AB00000000000000FFFFFFFF00000000" },
        { "CanvasColor,   ;none", "CanvasColor", "0000000000000000FFFFFFFF00000000" },
        { "PrimaryColor,FFFFFFFF00640000000000000000000000FF", "PrimaryColor", "FFFFFFFF006400000000000000000000" },
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text.substr(0, 60));
        // Needed before every row, because values left out are expected to show defaults:
        // "GridDpi, 150" gives 150,300 only if the second number is not left over from an earlier
        // row.
        IniRestoreDefaults();
        IniReadText(r.text.data(), r.text.size());
        EXPECT_EQ(r.value, ValueOf(r.key));
    }
}

TEST_F(ConfigTest, ChangedValuesRoundTrip)
{
    ScrollStep = 3;
    MainWindowPosition[0] = 10; MainWindowPosition[1] = -20;
    MainWindowPosition[2] = 800; MainWindowPosition[3] = 600;
    // The semicolon, backslash and comma would be special or ambiguous in an unquoted value, so
    // this checks that the quotes protect them both ways.
    std::strcpy(FontSampleString, "Quick brown fox; \\ ,x");
    std::strcpy(ImageFilePath, "C:\\Images With Blanks\\");
    u8 canvas[16];
    for (int i = 0; i < 16; ++i)
        canvas[i] = (u8)(i * 17 + 3);
    // The sixteen bytes all differ (3, 20, 37 and so on, the last wrapping from 258 to 2), so a
    // swapped or lost byte shows up in the final memcmp.
    std::memcpy(&StagingSettings.sb_canvasColor, canvas, 16);
    ASSERT_EQ(PV_OK, IniWriteConfig());
    std::string written = ReadAll(dir / "pv.ini");

    IniRestoreDefaults();
    // Proves that the changed values are gone from memory; otherwise the checks below could pass
    // without anything being read.
    ASSERT_EQ(8, ScrollStep);
    IniReadText(written.data(), written.size());
    EXPECT_EQ(3, ScrollStep);
    EXPECT_EQ(-20, MainWindowPosition[1]);
    EXPECT_EQ(600, MainWindowPosition[3]);
    EXPECT_STREQ("Quick brown fox; \\ ,x", FontSampleString);
    EXPECT_STREQ("C:\\Images With Blanks\\", ImageFilePath);
    EXPECT_EQ(0, std::memcmp(canvas, &StagingSettings.sb_canvasColor, 16));
    EXPECT_EQ(8421504u, GlobalGrid.gs_color);
}

size_t WritesLeft;
// Passes on WritesLeft calls and then reports half the count without writing anything, which the
// caller sees as a short write. Set WritesLeft before installing it.
size_t FailingWrite(PvHandle file, const void *buffer, size_t count)
{
    if (WritesLeft == 0)
        return count / 2;
    --WritesLeft;
    return FileWrite(file, buffer, count);
}

TEST_F(ConfigTest, FailedWriteLeavesOldFileIntact)
{
    ASSERT_EQ(PV_OK, IniWriteConfig());
    const std::string before = ReadAll(dir / "pv.ini");
    // Makes the new contents differ from the old, so an overwritten pv.ini cannot pass as an
    // untouched one.
    ScrollStep = 99;

    // A write that stops part-way (a full disk).
    WritesLeft = 5;
    // Five writes go through first, so the failure comes with output already begun, and the
    // partial pv.new has to be removed.
    IniWriteSeam = FailingWrite;
    EXPECT_EQ(PV_ERR_REPORTED, IniWriteConfig());
    ASSERT_EQ(1u, Boxes.size());
    EXPECT_NE(std::string::npos, Boxes[0].find("pv.ini"));
    EXPECT_EQ(before, ReadAll(dir / "pv.ini"));
    EXPECT_FALSE(fs::exists(dir / "pv.new"));
    IniWriteSeam = FileWrite;

    // A new file that cannot be created.
    Boxes.clear();
    // A directory holding the name pv.new prevents a file of that name from being created. It must
    // go again before the read-only case, which would otherwise fail for this reason.
    fs::create_directory(dir / "pv.new");
    EXPECT_EQ(PV_ERR_REPORTED, IniWriteConfig());
    EXPECT_EQ(1u, Boxes.size());
    EXPECT_EQ(before, ReadAll(dir / "pv.ini"));
    fs::remove(dir / "pv.new");

    // A read-only pv.ini is kept, with the system's access-denied text.
    Boxes.clear();
    fs::permissions(dir / "pv.ini", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(PV_ERR_REPORTED, IniWriteConfig());
    ASSERT_EQ(1u, Boxes.size());
    char denied[256] = "";
    // An empty text would be found at position 0 of any message, so the check below means
    // something only if the system gave a text.
    ASSERT_NE(0u, SysErrorText(SysAccessDeniedCode, denied, sizeof denied));
    EXPECT_EQ(0u, Boxes[0].find(denied)) << Boxes[0];
    EXPECT_NE(std::string::npos, Boxes[0].find("pv.ini"));
    EXPECT_EQ(before, ReadAll(dir / "pv.ini"));
    EXPECT_FALSE(fs::exists(dir / "pv.new"));
    // Windows refuses to delete a read-only file, so write permission is returned before TearDown
    // clears the folder.
    fs::permissions(dir / "pv.ini", fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(ConfigTest, FirstRunMakesFoldersAbsolute)
{
    // The result is 1 both here, without a file, and below, with one. The relative default folders
    // are joined to the program directory during this call.
    ASSERT_EQ(1, IniReadConfig());             // no pv.ini yet: defaults
    std::string program = ProgramDirectory;
    ASSERT_FALSE(program.empty());
    char last = program.back();
    EXPECT_TRUE(last == '\\' || last == '/');
    EXPECT_EQ(program + "COLORS\\", std::string(PaletteFilePath));
    EXPECT_EQ(program, std::string(ObjectFilePath));
    EXPECT_EQ(program + "PV.HLP", std::string(HelpFileName));
    EXPECT_EQ(8, ScrollStep);
    ASSERT_EQ(PV_OK, IniWriteConfig());

    // The next start reads the absolute path back.
    IniRestoreDefaults();
    ASSERT_EQ(1, IniReadConfig());
    EXPECT_EQ(program + "COLORS\\", std::string(PaletteFilePath));
    // The file itself is inspected because the variables alone prove little: a relative path in
    // pv.ini could be made absolute again on reading and look the same.
    std::string text = ReadAll(dir / "pv.ini");
    EXPECT_NE(std::string::npos, text.find("\"" + program + "COLORS\\\""));
}

}  // namespace
