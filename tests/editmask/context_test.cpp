// The windowless edit-mask context: text to value per kind and mask, formatting, the creation
// record, and damaged inputs refused without a change.
#include "tests/editmask/editmask_fixture.h"

#include <cstdio>
#include <string>

#include "foundation/services.h"

using editmask_test::EditMask;

namespace {

// In a dated value a lone "-" stands for the missing half: "2001-02-03 -" has no time and "-
// 13:05:09.000000" has no date.
struct ValueCase {
    const char* mask;
    int kind;
    const char* input;
    const char* value;  // the text, or the date record as "yyyy-mm-dd hh:mm:ss.usec"; "<refused>"
};

// Among the less obvious rows, "!" turns a letter into upper case and "^" into lower case, and the
// mask \### is a literal "#" followed by two digits. Two-digit years split between 49, read as
// 2049, and 50, read as 1950. 12:10 AM is ten minutes past midnight, so its hour is 0. February 29
// passes in 2000, a leap year, and is refused in 2001.
const ValueCase kValues[] = {
    {"(###) ###-####", QWE_KIND_STRING, "5551234567", "(555) 123-4567"},
    {"(###) ###-####", QWE_KIND_STRING, "(555) 123-4567", "(555) 123-4567"},
    {"!!-###", QWE_KIND_STRING, "ab-123", "AB-123"},
    {"^^a", QWE_KIND_STRING, "XY9", "xy9"},
    {"\\###", QWE_KIND_STRING, "#12", "#12"},
    {"###", QWE_KIND_STRING, "12a", "<refused>"},
    {"###", QWE_KIND_STRING, "1234", "<refused>"},
    {"#,##0.00", QWE_KIND_NUMBER, "1234.5", "1,234.50"},
    {"#,##0.00", QWE_KIND_NUMBER, "-7", "-7.00"},
    {"0.000", QWE_KIND_DECIMAL, "-2.5", "-2.500"},
    {"#,##0", QWE_KIND_NUMBER, "abc", "<refused>"},
    {"mm/dd/yyyy", QWE_KIND_DATE, "02/03/2001", "2001-02-03 -"},
    {"dd/mm/yyyy", QWE_KIND_DATE, "03/02/2001", "2001-02-03 -"},
    {"yyyy-mm-dd", QWE_KIND_DATE, "2001-02-03", "2001-02-03 -"},
    {"mm/dd/yy", QWE_KIND_DATE, "02/03/49", "2049-02-03 -"},
    {"mm/dd/yy", QWE_KIND_DATE, "02/03/50", "1950-02-03 -"},
    {"mm/dd/yyyy", QWE_KIND_DATE, "02/29/2000", "2000-02-29 -"},
    {"mm/dd/yyyy", QWE_KIND_DATE, "02/29/2001", "<refused>"},
    {"mm/dd/yyyy", QWE_KIND_DATE, "13/01/2001", "<refused>"},
    {"hh:mm:ss", QWE_KIND_TIME, "13:05:09", "- 13:05:09.000000"},
    {"hh:mm AM/PM", QWE_KIND_TIME, "01:30 PM", "- 13:30:00.000000"},
    {"hh:mm AM/PM", QWE_KIND_TIME, "12:10 AM", "- 00:10:00.000000"},
    {"hh:mm:ss.fff", QWE_KIND_TIME, "01:02:03.456", "- 01:02:03.456000"},
    {"hh:mm", QWE_KIND_TIME, "24:00", "<refused>"},
    {"yyyy-mm-dd hh:mm", QWE_KIND_DATETIME, "2001-02-03 04:05", "2001-02-03 04:05:00.000000"},
};

// Each row gets a new context, so "<null>" after a refusal shows that the refused text left
// nothing behind.
TEST_F(EditMask, TextToValueByKindAndMask) {
    for (const ValueCase& c : kValues) {
        SCOPED_TRACE(std::string(c.mask) + " <- " + c.input);
        EMC* emc = context(c.mask, c.kind);
        ASSERT_NE(emc, nullptr);
        EXPECT_EQ(QWE_FmtGetDataType(emc), c.kind);
        int ok = QWE_FmtSetDataString(emc, c.input);
        if (std::string(c.value) == "<refused>") {
            EXPECT_EQ(ok, 0);
            EXPECT_EQ(text_of(emc), "<null>");  // nothing was set
            continue;
        }
        EXPECT_EQ(ok, 1);
        // Dated kinds are compared through their record, which shows how the text was understood;
        // the others are compared through their text.
        bool dated = c.kind == QWE_KIND_DATE || c.kind == QWE_KIND_TIME || c.kind == QWE_KIND_DATETIME;
        EXPECT_EQ(dated ? time_of(emc) : text_of(emc), c.value);
    }
}

TEST_F(EditMask, NullAndEmptyValues) {
    EMC* date = context("mm/dd/yyyy", QWE_KIND_DATE);
    EMC* number = context("#,##0.00", QWE_KIND_NUMBER);
    EMC* text = context("###-###", QWE_KIND_STRING);
    for (EMC* emc : {date, number, text}) {
        EXPECT_EQ(text_of(emc), "<null>");
        // "12" is no complete date, so the date context is still null when it is cleared, and
        // clearing answers 1 there too.
        ASSERT_EQ(QWE_FmtSetDataString(emc, "12"), emc == date ? 0 : 1);
        ASSERT_EQ(QWE_FmtSetData(emc, nullptr), 1);
        EXPECT_EQ(text_of(emc), "<null>");
    }
    // A partly filled text keeps its literals up to the last filled position.
    ASSERT_EQ(QWE_FmtSetDataString(text, "12"), 1);
    // The third place is empty and shows as a blank, the dash follows it, and the empty places
    // after the dash are dropped.
    EXPECT_EQ(text_of(text), "12 -");
}

TEST_F(EditMask, FormatsValuesOfEachKindThroughItsMask) {
    double d = 1234.5;
    // The year counts from 1900 and the month from 0, while the day is the plain day of the month:
    // 101, 1, 3 is February 3, 2001.
    PSH_TIME t{};
    t.year = 101;
    t.month = 1;
    t.day = 3;
    t.hour = 4;
    t.minute = 5;
    PSH_DEC dec;
    ASSERT_TRUE(ConvAsciiToDecimal(&dec, "-12.345"));
    EXPECT_EQ(format(context("#,##0.00", QWE_KIND_NUMBER), &d), "1,234.50");
    // The third decimal is a 5 and is rounded away from zero: -12.345 gives -12.35.
    EXPECT_EQ(format(context("0.00", QWE_KIND_DECIMAL), &dec), "-12.35");
    EXPECT_EQ(format(context("mm/dd/yyyy", QWE_KIND_DATE), &t), "02/03/2001");
    // Short forms are shown in their fixed width, as they are typed.
    EXPECT_EQ(format(context("m/d/yy h:n", QWE_KIND_DATETIME), &t), "02/03/01 04:05");
    EXPECT_EQ(format(context("(###) ###-####", QWE_KIND_STRING), "5551234567"), "(555) 123-4567");
    // A null value formats as empty text, not as a zero.
    EXPECT_EQ(format(context("#,##0.00", QWE_KIND_NUMBER), nullptr), "");
}

TEST_F(EditMask, FormatDataAnswersAHolderAndTheRecordFormatsWithoutAContext) {
    // The part after the semicolon serves negative values. It supplies its own minus sign and the
    // colour, so -3 becomes "-3.00" in red.
    EMC* emc = context("#,##0.00;[RED]-#,##0.00", QWE_KIND_NUMBER);
    double v = -3;
    auto* holder = static_cast<uint32_t*>(QWE_FmtFormatData(emc, &v));
    ASSERT_NE(holder, nullptr);
    // The holder is made of 32-bit words: the first is the address of the text, the second its
    // colour.
    auto* text = reinterpret_cast<char*>(static_cast<uintptr_t>(holder[0]));
    EXPECT_STREQ(text, "-3.00");
    EXPECT_EQ(holder[1], static_cast<uint32_t>(RGB(255, 0, 0)));
    // Text and holder are separate allocations and the caller frees both. The address was copied
    // out of the holder before, so the holder is not needed to free the text.
    qwstg_fee(storage, text);
    qwstg_fee(storage, holder);

    QWE_CREATE_RECORD r = record("mm/dd/yyyy", QWE_KIND_DATE);
    PSH_TIME t{};
    t.year = 99;
    t.month = 11;
    t.day = 31;
    // Marks the record as a date without a time of day.
    t.hour = PSH_TIME_NO_TIME;
    char* s = QWE_FmtFormatData_NoWinHandle(nullptr, &t, &r);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "12/31/1999");
    qwstg_fee(storage, s);
    // With neither a context nor a creation record there is no mask to format by, and the answer
    // is null.
    EXPECT_EQ(QWE_FmtFormatData_NoWinHandle(nullptr, &t, nullptr), nullptr);
    EXPECT_EQ(QWE_FmtFormatData(context("x", 0), &t), nullptr);  // no mask
}

TEST_F(EditMask, CreationRecordWords) {
    QWE_CREATE_RECORD r = record("mm/dd/yyyy", QWE_KIND_DATE, QWE_OPT_SPIN);
    r.initial = "02/03/2001";
    // The lowest and highest value stand in one string, parted by the two characters ~t.
    r.spin_range = "01/01/2001~t12/31/2001";
    r.spin_increment = 1;
    EMC* emc = QWE_CreateEMC_NoWinHandle(&r);
    ASSERT_NE(emc, nullptr);
    made.push_back(emc);
    EXPECT_EQ(QWE_GetStorage(emc), storage);
    // The initial text went through the mask and became a date, just as if it had been set by
    // QWE_FmtSetDataString.
    EXPECT_EQ(time_of(emc), "2001-02-03 -");
    // Word 0 empty: the context allocates in its own storage.
    QWE_CREATE_RECORD own = record("###", QWE_KIND_STRING);
    own.storage = nullptr;
    own.initial = "123";
    EMC* mine = QWE_CreateEMC_NoWinHandle(&own);
    ASSERT_NE(mine, nullptr);
    made.push_back(mine);
    EXPECT_NE(QWE_GetStorage(mine), nullptr);
    EXPECT_EQ(text_of(mine), "123");
}

TEST_F(EditMask, DamagedInputsAreRefusedAndChangeNothing) {
    // Both strings are one character over their limit, so they test the boundary itself.
    std::string long_mask(QWE_MAX_MASK + 1, '#');
    std::string long_text(QWE_MAX_TEXT + 1, '1');
    QWE_CREATE_RECORD r = record(long_mask.c_str(), QWE_KIND_STRING);
    EXPECT_EQ(QWE_CreateEMC_NoWinHandle(&r), nullptr);
    r = record("###", QWE_KIND_STRING);
    r.initial = long_text.c_str();
    EXPECT_EQ(QWE_CreateEMC_NoWinHandle(&r), nullptr);
    r = record("mmmm dd", QWE_KIND_DATE);  // names cannot be typed
    EXPECT_EQ(QWE_CreateEMC_NoWinHandle(&r), nullptr);

    // A known value is set first. Four refused calls follow, for a mask too long, an unknown kind,
    // an unknown bracket word and a text too long, and the kind and text must come out as they
    // were.
    EMC* emc = context("###", QWE_KIND_STRING);
    ASSERT_EQ(QWE_FmtSetDataString(emc, "123"), 1);
    EXPECT_EQ(QWE_FmtSetMask(emc, long_mask.c_str(), QWE_KIND_STRING), 0);
    EXPECT_EQ(QWE_FmtSetMask(emc, "##", 7), 0);
    EXPECT_EQ(QWE_FmtSetMask(emc, "[NOSUCH]", QWE_KIND_NUMBER), 0);
    EXPECT_EQ(QWE_FmtSetDataString(emc, long_text.c_str()), 0);
    EXPECT_EQ(QWE_FmtGetDataType(emc), QWE_KIND_STRING);
    EXPECT_EQ(text_of(emc), "123");
    // A value of another kind keeps its mask until it is cleared.
    EXPECT_EQ(QWE_FmtSetMask(emc, "mm/dd/yyyy", QWE_KIND_DATE), 0);
    ASSERT_EQ(QWE_FmtSetData(emc, nullptr), 1);
    EXPECT_EQ(QWE_FmtSetMask(emc, "mm/dd/yyyy", QWE_KIND_DATE), 1);
    EXPECT_EQ(QWE_FmtGetDataType(emc), QWE_KIND_DATE);

    // Neither a context nor an edit-mask window.
    int not_a_context = 0;
    EXPECT_EQ(QWE_FmtGetData(&not_a_context), nullptr);
    EXPECT_EQ(QWE_FmtGetDataType(&not_a_context), -1);
    EXPECT_EQ(QWE_FmtSetDataString(nullptr, "1"), 0);
    QWE_DestroyEMC(reinterpret_cast<EMC*>(&not_a_context));  // ignored
}

TEST_F(EditMask, SpinWidthIsTheScrollBarWidth) {
    // Without a context the width comes straight from the system metric.
    EXPECT_EQ(QWE_GetSpinWidth(nullptr), GetSystemMetrics(SM_CXVSCROLL));
}

}  // namespace

namespace {

// AutoCompleteDates is read once, at a process's first mask compile: the case runs in a child
// process of this test program, started after the key is written to the product INI file.
constexpr char kChildVariable[] = "QW_EDITMASK_AUTOCOMPLETE_CHILD";

TEST_F(EditMask, AutoCompleteDatesChild) {
    // With no buffer the call answers the size needed, or 0 when the variable is not set, so an
    // ordinary run of the whole program skips this case.
    if (GetEnvironmentVariableA(kChildVariable, nullptr, 0) == 0)
        GTEST_SKIP() << "runs in the child process of AutoCompleteDatesCompletesTheYear";
    SYSTEMTIME now;
    GetLocalTime(&now);
    char expected[32];
    EMC* emc = context("mm/dd/yyyy", QWE_KIND_DATE);
    ASSERT_EQ(QWE_FmtSetDataString(emc, "02/03/07"), 1);  // two digits of a four-digit year
    // The integer division keeps the current century: in 2031 it gives 2000, and 7 is added for
    // 2007.
    std::snprintf(expected, sizeof expected, "%04d-02-03 -", now.wYear / 100 * 100 + 7);
    EXPECT_EQ(time_of(emc), expected);
    // With the year left out altogether, the current year is taken whole.
    ASSERT_EQ(QWE_FmtSetDataString(emc, "02/03/"), 1);  // no year
    std::snprintf(expected, sizeof expected, "%04d-02-03 -", now.wYear);
    EXPECT_EQ(time_of(emc), expected);
}

// The suite has a name of its own, so the child's filter selects only the child case and this test
// does not start itself again.
TEST(EditMaskProfile, AutoCompleteDatesCompletesTheYear) {
    char ini[MAX_PATH];
    ASSERT_GT(OS_UtilGetProfFile(ini, sizeof ini), 0u);
    // Remembered so that the file is deleted at the end only if it was not there before.
    bool existed = GetFileAttributesA(ini) != INVALID_FILE_ATTRIBUTES;
    ASSERT_TRUE(WritePrivateProfileStringA("Edit Mask Behaviors", "AutoCompleteDates", "yes", ini));
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, sizeof exe);
    std::string command = std::string("\"") + exe + "\" --gtest_filter=EditMask.AutoCompleteDatesChild";
    // The child inherits the environment as it is at its creation, so the variable is set before
    // the start. It is removed right after, so that this process does not take itself for the
    // child.
    SetEnvironmentVariableA(kChildVariable, "1");
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    SetEnvironmentVariableA(kChildVariable, nullptr);
    // Stays 1 if the child never starts. A child still running after the wait reports
    // STILL_ACTIVE, which is not 0 either, so both cases fail the last check.
    DWORD code = 1;
    if (started) {
        WaitForSingleObject(pi.hProcess, 60000);
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    // A null key removes the whole section. The clean-up stands before the assertions because a
    // failed ASSERT_TRUE leaves the function at once.
    WritePrivateProfileStringA("Edit Mask Behaviors", nullptr, nullptr, ini);
    if (!existed)
        DeleteFileA(ini);
    ASSERT_TRUE(started);
    EXPECT_EQ(code, 0u);
}

}  // namespace
