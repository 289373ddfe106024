// Resize/Rotate's compose block: the file source's import record, and
// what the execution frees when no compose task takes the block.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "imagefiles/fmtfile.h"
#include "imagefiles/fmtprocs.h"
#include "imagefiles/fmttable.h"
#include "imagestore/vitest_util.h"
#include "objects/render/importimage.h"
#include "objects/render/resample.h"
#include "rastertools/resizerot.h"
#include "shell/errors.h"

namespace {

class ResizeTest : public vitest::StoreTest {
protected:
    void SetUp() override {
        vitest::StoreTest::SetUp();
        static bool drivers = (ImageFormatsInit(), true);
        (void)drivers;
        ImportPlatformReset();
        std::memset(record, 0, sizeof record);
    }
    void TearDown() override {
        ImportPlatformReset();
        vitest::StoreTest::TearDown();
    }
    static i32 LiveImports() {
        i32 live = 0;
        ImportImageTableCounts(nullptr, nullptr, &live);
        return live;
    }
    // An uncompressed 32-bit TGA of w x h pixels.
    std::string WriteTga(const char *name, u32 w, u32 h) {
        std::vector<u8> b(18, 0);
        b[2] = 2;
        b[12] = (u8)w;
        b[14] = (u8)h;
        b[16] = 32;
        b[17] = 8;
        b.resize(18 + (size_t)w * h * 4, 0x40);
        const std::string path = folder + name;
        FILE *f = std::fopen(path.c_str(), "wb");
        EXPECT_TRUE(f);
        if (f) {
            std::fwrite(b.data(), 1, b.size(), f);
            std::fclose(f);
        }
        return path;
    }
    void Source(u32 source, const std::string &file, i32 type) {
        record[RR_SOURCE] = source;
        record[RR_TYPE] = (u32)type;
        std::snprintf((char *)&record[RR_FILE], PV_MAX_PATH, "%s", file.c_str());
    }
    u32 record[RR_WORDS];
};

}  // namespace

TEST_F(ResizeTest, AFileSourceIsAnImportRecordTheComposeTaskCanOpen)
{
    const std::string path = WriteTga("source.tga", 7, 5);
    Source(RR_FILE_SOURCE, path, FMT_TYPE_TGA);
    ComposeParams p;
    ASSERT_EQ(PV_OK, ResizeRotateParams(nullptr, record, &p));
    EXPECT_EQ(COMPOSE_SOURCE_FILE, p.cp_sourceKind);
    VirtualImage *src = p.cp_sourceRecord;
    ASSERT_NE(nullptr, src);
    EXPECT_EQ(src, ImportImageRecord((i32)src->vi_importHandle));   // freed by the task's completion
    EXPECT_STREQ(path.c_str(), src->vi_path);
    EXPECT_STREQ(path.c_str(), (const char *)&record[RR_WORK_NAME]);   // opened by the working name
    EXPECT_EQ(FMT_TYPE_TGA, (i32)src->vi_formatType);
    EXPECT_EQ(nullptr, src->vi_formatState);   // no reader left open
    EXPECT_EQ(7, p.cp_sourceWidth);             // the record gave no size: the file's
    EXPECT_EQ(5, p.cp_sourceHeight);
    // The compose task opens the file through the record for its rows.
    ASSERT_EQ(0, FmtOpenRead(src->vi_formatType, src->vi_path, src, 4, FMT_OPEN_BUFFERS | FMT_OPEN_READ_ONLY));
    ImportImageCloseReader(src);
    EXPECT_EQ(1, LiveImports());
    ResizeRotateParamsRelease(&p);
    EXPECT_EQ(0, LiveImports());

    // A size the record gives stays.
    record[RR_SOURCE_W] = 3;
    record[RR_SOURCE_H] = 2;
    ASSERT_EQ(PV_OK, ResizeRotateParams(nullptr, record, &p));
    EXPECT_EQ(3, p.cp_sourceWidth);
    EXPECT_EQ(2, p.cp_sourceHeight);
    ResizeRotateParamsRelease(&p);

    // The new-window step gives none: the execution frees the record.
    EXPECT_EQ(nullptr, ResizeRotateExec(nullptr, record));
    EXPECT_EQ(0, LiveImports());
}

TEST_F(ResizeTest, TheBlockCarriesTheOptionWordsAndBothModeWords)
{
    Source(RR_FULL, "", FMT_TYPE_UNKNOWN);
    for (u32 i = 0; i < 8; i++)
        record[RR_OPTIONS + i] = 100 + i;
    ComposeParams p;
    ASSERT_EQ(PV_OK, ResizeRotateParams(nullptr, record, &p));
    EXPECT_EQ((u32)COMPOSE_MASK_PAD, p.cp_maskMode);
    EXPECT_EQ(31206u, p.cp_modeWord2);
    for (u32 i = 0; i < 8; i++)
        EXPECT_EQ(100 + i, p.cp_options[i]) << i;
}

TEST_F(ResizeTest, SourcesThatCannotBeHadEndTheBlock)
{
    struct Case { u32 source; const char *file; } cases[] = {
        { RR_FILE_SOURCE, "none.tga" },      // missing (the locator ignores it)
        { RR_CLIPBOARD, "" },                // no internal clipboard image
        { 9, "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        Source(c.source, *c.file ? folder + c.file : "", FMT_TYPE_TGA);
        ComposeParams p;
        EXPECT_EQ(PV_ERR_REPORTED, ResizeRotateParams(nullptr, record, &p));
        EXPECT_EQ(nullptr, p.cp_sourceRecord);
        EXPECT_EQ(0, LiveImports());
    }
}
