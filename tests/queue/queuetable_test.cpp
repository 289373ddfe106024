// The command table, parameter lists and lookups.
#include "queuefixture.h"
#include <set>
#include "queue/queueparams.h"
#include "shell/cmdids.h"

namespace {

// A row passes only if lookup by name and lookup by id both return its own address, not merely an
// equal row. A name or id shared by two rows therefore fails, because one lookup cannot return
// both.
TEST(QueueTable, EveryRowRoundTripsByNameAndId)
{
    size_t rows = 0;
    std::set<u32> ids;
    // An empty name, not a null one, ends the table, so the loop needs no count and the closing
    // row is left out of rows.
    for (const QueueCommand *row = QueueCommandTable; *row->qc_name; ++row, ++rows) {
        SCOPED_TRACE(row->qc_name);
        EXPECT_EQ(row, QueueFindCommand(row->qc_name, 0));
        EXPECT_TRUE(ids.insert(row->qc_id).second) << "id used twice";
        EXPECT_EQ(row, QueueFindCommand(nullptr, row->qc_id));
        std::string lower = row->qc_name;
        // The cast to unsigned char matters because std::tolower is undefined for negative values
        // other than EOF.
        for (char &c : lower)
            c = (char)std::tolower((unsigned char)c);
        EXPECT_EQ(row, QueueFindCommand(lower.c_str(), 0));
        bool keyword = row->qc_name[0] == '[';
        EXPECT_EQ(keyword, (row->qc_flags & QCF_KEYWORD) != 0);
        if (keyword) {
            EXPECT_TRUE(row->qc_id >= CMD_KW_FIRST && row->qc_id <= CMD_KW_LAST);
        }
        EXPECT_EQ(0u, row->qc_reserved);
    }
    EXPECT_EQ((size_t)QUEUE_COMMAND_COUNT, rows);
}

TEST(QueueTable, ParameterListsAreWellFormed)
{
    for (const QueueCommand *row = QueueCommandTable; *row->qc_name; ++row) {
        // A null list means the command takes no parameters. A list that is present ends with an
        // empty name, like the table itself.
        if (!row->qc_params)
            continue;
        for (const QueueParam *p = row->qc_params; *p->qp_name; ++p) {
            SCOPED_TRACE(std::string(row->qc_name) + " " + p->qp_name);
            size_t n = std::strlen(p->qp_name);
            // The loop stops at an empty name, so n is at least 1 and n - 1 is a valid index.
            EXPECT_EQ('=', p->qp_name[n - 1]);
            EXPECT_LE(p->qp_count, (u32)QUEUE_VALUE_MAX);
            EXPECT_EQ(p->qp_count == 0, p->qp_values == nullptr);
            // Parameter names also match by their beginning, so getting this same entry back
            // proves that its full name can reach it.
            EXPECT_EQ(p, QueueFindParam(row, p->qp_name)) << "an earlier name hides it";
            for (u32 i = 0; i < p->qp_count; ++i) {
                const QueueValue &v = p->qp_values[i];
                EXPECT_NE(nullptr, v.qv_target);
                bool listed = v.qv_kind == QV_ENUM || v.qv_kind == QV_ENUM8 ||
                              v.qv_kind == QV_ENUM_DOUBLE || v.qv_kind == QV_FLAGPAIR;
                // The check runs both ways: the four listed kinds must have a list, and a value of
                // another kind must leave qv_list null.
                EXPECT_EQ(listed, v.qv_list != nullptr);
                if (v.qv_kind == QV_FLAGPAIR) {
                    const QueueEnumEntry *pair = (const QueueEnumEntry *)v.qv_list;
                    // The two entries must be bitwise opposites: if pair[1] holds 0x4, pair[0]
                    // must hold 0xFFFFFFFB.
                    EXPECT_EQ(~(u32)pair[1].qe_value, (u32)pair[0].qe_value) << "mask and complement";
                }
                if (v.qv_kind == QV_TEXT) {
                    EXPECT_GT(v.qv_max, 0);
                }
            }
        }
    }
}

TEST(QueueTable, UserInterfaceThreadRows)
{
    std::set<std::string> ui;
    for (const QueueCommand *row = QueueCommandTable; *row->qc_name; ++row)
        if (row->qc_flags & QCF_UI_THREAD)
            ui.insert(row->qc_name);
    // Comparing whole sets catches a flag missing from one of these five rows as well as one added
    // to another row.
    EXPECT_EQ((std::set<std::string>{ "VIEW:FULL", "VIEW:RULERS", "SHOW:STATUSBAR",
                                      "SHOW:TOOLBAR", "SHOW:COLORBAR" }), ui);
}

TEST(QueueTable, Lookups)
{
    // An expect of 0 stands for no row found. FILE:NEWX and FILE:NE show that a command name must
    // match in full, ignoring case, whereas a parameter name may be cut short.
    struct { const char *name; u32 id; u32 expect; } rows[] = {
        { "FILE:NEW", 0, CMD_FILE_NEW },
        { "file:new", 0, CMD_FILE_NEW },
        { "FILE:NEWX", 0, 0 },
        { "FILE:NE", 0, 0 },
        { "", 0, 0 },
        { nullptr, 0, 0 },
        { "[loop]", 0, CMD_KW_LOOP },
        { "VIEW:1:1", 0, CMD_VIEW_1TO1 },
        { "IMAGE:RESIZE/ROTATE", 0, CMD_IMAGE_RESIZE_ROTATE },
        { nullptr, CMD_LASSO_SAVE_SELECTED, CMD_LASSO_SAVE_SELECTED },
        { "FILE:NEW", CMD_EDIT_UNDO, CMD_EDIT_UNDO },      // an id wins over the name
        { nullptr, 12345, 0 },
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name ? r.name : "(none)");
        const QueueCommand *row = QueueFindCommand(r.name, r.id);
        EXPECT_EQ(r.expect, row ? row->qc_id : 0u);
    }
}

TEST(QueueTable, ParameterLookupByBeginning)
{
    const QueueCommand *saveAs = QueueFindCommand("FILE:SAVE-AS", 0);
    // The token may run on past the name into a value or stop inside the name, but the part they
    // share must agree. FILENAMES= fails at its ninth character, where S meets the = of FILENAME=.
    struct { const char *token; const char *expect; } rows[] = {
        { "FILENAME=x.tga", "FILENAME=" },
        { "filename=x", "FILENAME=" },
        { "FILEN", "FILENAME=" },          // shorter than the name: its beginning
        { "T", "TYPE=" },
        { "QUALITY=0x20", "QUALITY=" },
        { "WIDTH=100", nullptr },
        { "FILENAMES=", nullptr },
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.token);
        const QueueParam *p = QueueFindParam(saveAs, r.token);
        if (r.expect) {
            // The assertion ends the test on null, before the next line reads qp_name.
            ASSERT_NE(nullptr, p);
            EXPECT_STREQ(r.expect, p->qp_name);
        } else {
            EXPECT_EQ(nullptr, p);
        }
    }
}

TEST(QueueTable, RangesFilledAtRunTime)
{
    // The call comes first because the limits read below are filled in at run time.
    QueueInitRanges();
    const QueueParam *angle = QueueFindParam(QueueFindCommand("APPLY:SHADOW", 0), "ANGLE=");
    ASSERT_NE(nullptr, angle);
    EXPECT_DOUBLE_EQ(135.0, angle->qp_values[0].qv_ddefault);
    EXPECT_DOUBLE_EQ(359.9, angle->qp_values[0].qv_dmax);
    const QueueParam *percent = QueueFindParam(QueueFindCommand("FILE:PAGE-SETUP", 0), "PERCENT=");
    EXPECT_DOUBLE_EQ(0.1, percent->qp_values[0].qv_dmin);
}

TEST(QueueTable, RangeCheckReadsLimitVariables)
{
    i32 maxVar = 10;
    QueueValue v = {};
    v.qv_kind = QV_INT;
    v.qv_min = 0;
    // With this flag the upper limit is read through qv_maxVar. The plain maximum stays 0 from the
    // initialiser, so 10 would count as outside if that field were used.
    v.qv_flags = QVF_MAX_VAR;
    v.qv_maxVar = &maxVar;
    struct { i64 value; bool outside; } rows[] = {
        { 0, false }, { 10, false }, { 11, true }, { -1, true },
        { 4294967296LL + 5, true },     // never wraps into range
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.value);
        EXPECT_EQ(r.outside, QueueCheckRange(r.value, 0, &v));
    }
    // The same v is used again without being set up anew: 11 was outside while the variable held
    // 10 and is inside at 20, so the limit is read at each check.
    maxVar = 20;
    EXPECT_FALSE(QueueCheckRange(11, 0, &v));
}

} // namespace
