/* Importing rows into a grid: tab- and comma-separated text from a string, a file and the
 * clipboard through the grid's import operation, with the rows and columns ranges, the target
 * column, conversion failures and the file choice by extension. */
#include <gtest/gtest.h>
#include <windows.h>
#include <string.h>
#include <string>
#include <vector>

#include "dlls/qwrfeng/wiring.h"
#include "foundation/files/dialogs.h"
#include "foundation/process.h"
#include "grid/data/data.h"
#include "grid/export/export.h"

namespace {

// Tests the grid's import operation and its data-block loader from the outside. Each test compiles
// a small grid from syntax text, hands it text, a file, the clipboard, a dBase table or arrays of
// pointers, and then compares the returned code and the rows in the primary buffer. A positive
// result is the number of rows taken, a negative one tells why the input was refused. The fixtures
// free their grid and put back hooks, files and settings when they go out of scope. Initializing
// this constant installs the wiring before main runs, so before the first grid is compiled.
const bool kWiring = (qw::qwrfeng::install_wiring(), true);

/* A grid of n (long), t (char(10)) and u (char(10), initially "i"); no boxes, no dialogs. */
struct ImportGrid {
    // The optional data clause goes at the end of the syntax and gives the grid rows of its own
    // before an import.
    explicit ImportGrid(const char* data = "")
    {
        std::string syntax =
            "release 9;\nrowframe(units=1)\ndetail(height=20)\n"
            "table(column=(type=long name=n dbname=\"n\") column=(type=char(10) name=t dbname=\"t\") "
            "column=(type=char(10) name=u dbname=\"u\" initial=\"i\"))\n"
            "column(band=detail id=1 name=n x=1 y=1 width=50 height=18 tabsequence=10)\n"
            "column(band=detail id=2 name=t x=60 y=1 width=50 height=18 tabsequence=20)\n"
            "column(band=detail id=3 name=u x=120 y=1 width=50 height=18 tabsequence=30)\n";
        syntax += data;
        char error[RF_COMPILE_ERROR_SIZE] = {};
        grid = rfCompile(syntax.c_str(), error, nullptr, 0);
        EXPECT_TRUE(grid) << error;
        // The expectation above does not leave the constructor, and gtest's fatal assertions
        // cannot be used in one, so a failed compile has to be kept from the member accesses here.
        if (grid) {
            rfSetupInstance(grid);
            // With this bit set an invalid field ends the import with -4 at once.
            // TheBoxAfterAnInvalidFieldGoesOnOrStops clears it again to get the question.
            grid->view_flags2 |= RF_VIEW2_NO_DIALOGS;
        }
    }
    ~ImportGrid() { rfFree(grid); }

    // The defaults take all records and fields and start at the grid's first column. Rows, fields
    // and the target count from 1; a last row of -1 or 0 means up to the end.
    long import(uint16_t kind, const char* source, int32_t first_row = 1, int32_t last_row = -1,
                int16_t first_column = -1, int16_t last_column = -1, int16_t target = -1)
    {
        RF_IMPORT_REQUEST r = {source, kind, first_row, last_row, first_column, last_column, target};
        return rfOpImport(grid, 0, &r);
    }

    /* "n:t:u;" for each primary row. */
    std::string rows() const
    {
        std::string out;
        const RF_BUFFER& b = grid->definition->buffers[RF_PRIMARY];
        for (int32_t r = 0; r < b.count; ++r) {
            for (int c = 1; c <= 3; ++c) {
                // The buffer is zeroed and the getter is told one byte less than its size, so the
                // text stays terminated, and an item for which nothing is written shows as empty.
                char text[64] = {};
                // The item getters count rows and columns from 1, while the loop, like
                // rfRowStatus, counts rows from 0.
                rfGetItemTextWorker(grid, r + 1, c, text, sizeof text - 1, RF_PRIMARY, 0);
                out += std::string(text) + (c < 3 ? ":" : ";");
            }
        }
        return out;
    }
    RF_INSTANCE* grid = nullptr;
};

// A request's kind joins a format bit with a source bit. The table below also leaves the format
// out, which reads as tab-separated.
constexpr uint16_t kTabString = RF_IMPORT_TEXT | RF_IMPORT_STRING;
constexpr uint16_t kCsvString = RF_IMPORT_CSV | RF_IMPORT_STRING;

// One import with its whole request, the code it must return and the grid's rows afterwards in the
// form ImportGrid::rows() writes.
struct TextCase {
    const char* name;
    uint16_t kind;
    const char* text;
    int32_t first_row, last_row;
    int16_t first_column, last_column, target;
    long result;
    const char* rows;
};

// In the quoted csv case the text is 1,"x,""y""",z: the comma inside the quotes stays, each
// doubled quote becomes one, and the row is 1, x,"y" and z. A start row past the text gives -1,
// ranges or formats that make no sense give -3, and a failed conversion gives -4. After -4 the row
// begun for the bad record remains, with only its initial value: "::i;". With target 2 the fields
// q, r, s fill t and u, and s finds no column.
const TextCase kTextCases[] = {
    {"tab CR LF", kTabString, "1\ta\r\n2\tb\r\n", 1, -1, -1, -1, -1, 2, "1:a:i;2:b:i;"},
    {"LF and lone CR each end a record", kTabString, "1\ta\n2\tb\r3\tc", 1, -1, -1, -1, -1, 3, "1:a:i;2:b:i;3:c:i;"},
    {"csv quoted comma and doubled quote", kCsvString, "1,\"x,\"\"y\"\"\",z\n", 1, -1, -1, -1, -1, 1, "1:x,\"y\":z;"},
    {"quoted field keeps its line break", kCsvString, "1,\"a\r\nb\"\n2,c", 1, -1, -1, -1, -1, 2, "1:a\r\nb:i;2:c:i;"},
    {"text after the closing quote is dropped", kCsvString, "1,\"a\"bc,d", 1, -1, -1, -1, -1, 1, "1:a:d;"},
    {"quotes in tab-separated text", kTabString, "1\t\"a\tb\"\tc", 1, -1, -1, -1, -1, 1, "1:a\tb:c;"},
    {"blanks are kept", kCsvString, "1, a ,b", 1, -1, -1, -1, -1, 1, "1: a :b;"},
    {"an empty field keeps the item", kTabString, "1\t\tz", 1, -1, -1, -1, -1, 1, "1::z;"},
    {"an empty field keeps the initial value", kTabString, "1\ta\t\n", 1, -1, -1, -1, -1, 1, "1:a:i;"},
    {"fewer fields than columns", kTabString, "5", 1, -1, -1, -1, -1, 1, "5::i;"},
    {"more fields than columns", kTabString, "1\ta\tb\tc\td", 1, -1, -1, -1, -1, 1, "1:a:b;"},
    {"rows 2 to 2", kTabString, "1\ta\n2\tb\n3\tc", 2, 2, -1, -1, -1, 1, "2:b:i;"},
    {"from row 2 to the end", kTabString, "1\ta\n2\tb\n3\tc\n", 2, 0, -1, -1, -1, 2, "2:b:i;3:c:i;"},
    {"start row past the last line", kTabString, "1\ta\n2\tb\n", 3, -1, -1, -1, -1, -1, ""},
    {"an empty string", kTabString, "", 1, -1, -1, -1, -1, -1, ""},
    {"start row after end row", kTabString, "1\ta", 3, 2, -1, -1, -1, -3, ""},
    {"from the second field", kTabString, "x\t7\tq", 1, -1, 2, -1, -1, 1, "7:q:i;"},
    {"fields 1 to 2 only", kTabString, "7\tq\tr", 1, -1, 1, 2, -1, 1, "7:q:i;"},
    {"start column after end column", kTabString, "7\tq", 1, -1, 3, 2, -1, -3, ""},
    {"into the second grid column", kTabString, "q\tr\ts", 1, -1, -1, -1, 2, 1, ":q:r;"},
    {"a target past the importable columns", kTabString, "q", 1, -1, -1, -1, 5, -3, ""},
    {"a text that is no number stops the import", kTabString, "1\ta\nx\tb\n3\tc", 1, -1, -1, -1, -1, -4,
     "1:a:i;::i;"},
    {"untyped string is tab-separated", RF_IMPORT_STRING, "1\ta,b", 1, -1, -1, -1, -1, 1, "1:a,b:i;"},
    {"an unknown format", RF_IMPORT_STRING | 0x40, "1", 1, -1, -1, -1, -1, -3, ""},
};

TEST(ImportText, RecordsFieldsAndRanges)
{
    for (const TextCase& c : kTextCases) {
        // Imports append, so each case needs a new grid to compare against its own rows alone.
        ImportGrid g;
        EXPECT_EQ(g.import(c.kind, c.text, c.first_row, c.last_row, c.first_column, c.last_column, c.target), c.result)
            << c.name;
        EXPECT_EQ(g.rows(), c.rows) << c.name;
    }
}

/* A line break inside a quoted field belongs to the field also where the field is not read: in the
 * fields past the grid's columns and in the records before the start row. */
TEST(ImportText, QuotedLineBreaksOutsideTheReadFieldsEndNoRecord)
{
    // In the doubled quote case the fourth field opens, holds a quote, a line break and another
    // quote, and closes before ",z"; the record therefore ends only at the second break, and "2"
    // is row two. In the last case the open quote swallows the second line too, so there is no row
    // 2 to start from and the result is -1.
    const TextCase cases[] = {
        {"a quoted break in a field past the columns", kCsvString, "1,a,b,\"x\r\ny\"\r\n2,c", 1, -1, -1, -1, -1, 2,
         "1:a:b;2:c:i;"},
        {"the same in tab-separated text", kTabString, "1\ta\tb\t\"p\nq\"\n2\tc", 1, -1, -1, -1, -1, 2,
         "1:a:b;2:c:i;"},
        {"a doubled quote and a break past the columns", kCsvString, "1,a,b,\"\"\"\n\"\"\",z\n2", 1, -1, -1, -1, -1, 2,
         "1:a:b;2::i;"},
        {"fields past the last column asked for", kCsvString, "1,\"a\nb\"\n2,c", 1, -1, 1, 1, -1, 2, "1::i;2::i;"},
        {"a quoted break in a row before the start row", kCsvString, "\"head\nline\",t\n5,e", 2, -1, -1, -1, -1, 1,
         "5:e:i;"},
        {"a quote inside a field opens nothing", kCsvString, "1,a,b,x\"y\n2,c", 1, -1, -1, -1, -1, 2, "1:a:b;2:c:i;"},
        {"an unterminated quote runs to the end", kCsvString, "1,a,b,\"open\n2,c", 1, -1, -1, -1, -1, 1, "1:a:b;"},
        {"an unterminated quote in a skipped row", kCsvString, "\"open\n2,c", 2, -1, -1, -1, -1, -1, ""},
    };
    for (const TextCase& c : cases) {
        ImportGrid g;
        EXPECT_EQ(g.import(c.kind, c.text, c.first_row, c.last_row, c.first_column, c.last_column, c.target), c.result)
            << c.name;
        EXPECT_EQ(g.rows(), c.rows) << c.name;
    }
}

TEST(ImportText, RowsAreAppendedAfterTheGridsOwnAsNewAndModified)
{
    ImportGrid g("data(9 \"old\" \"o\")\n");
    EXPECT_EQ(g.import(kTabString, "1\ta\n2\tb"), 2);
    EXPECT_EQ(g.rows(), "9:old:o;1:a:i;2:b:i;");
    // Row 0 here is the grid's own row, which must not be marked as changed by the rows appended
    // behind it.
    EXPECT_EQ(rfRowStatus(g.grid, RF_PRIMARY, 0), RF_NOT_MODIFIED);
    EXPECT_EQ(rfRowStatus(g.grid, RF_PRIMARY, 1), RF_NEW_MODIFIED);
    EXPECT_EQ(rfRowStatus(g.grid, RF_PRIMARY, 2), RF_NEW_MODIFIED);
}

/* Blob, computed and destroyed columns between imported columns take no field: each field goes to
 * the next real column, and the computed column keeps its expression. */
TEST(ImportText, BlobComputedAndDestroyedColumnsTakeNoField)
{
    char error[RF_COMPILE_ERROR_SIZE] = {};
    RF_INSTANCE* grid = rfCompile(
        "release 9;\nrowframe(units=1)\ndetail(height=20)\n"
        "table(column=(type=long name=n dbname=\"n\") column=(type=blob name=b dbname=\"b\") "
        "column=(type=long name=twice compute=\"n * 2\") column=(type=char(10) name=gone dbname=\"gone\") "
        "column=(type=char(10) name=t dbname=\"t\"))\n"
        "column(band=detail id=1 name=n x=1 y=1 width=50 height=18 tabsequence=10)\n"
        "column(band=detail id=5 name=t x=60 y=1 width=50 height=18 tabsequence=20)\n",
        error, nullptr, 0);
    ASSERT_TRUE(grid) << error;
    rfSetupInstance(grid);
    grid->view_flags2 |= RF_VIEW2_NO_DIALOGS;
    // The returned text is empty or null on success and belongs to the grid's pool, so it is given
    // back through rfPoolFree and not with free or delete.
    char* modified = rfModifyCore(grid, "destroy column gone");
    EXPECT_STREQ(modified ? modified : "", "");
    rfPoolFree(grid, modified);
    // "4" goes to n, "four" passes over columns 2 to 4 and lands in t, and "extra" has no column
    // left and is dropped.
    RF_IMPORT_REQUEST r = {"4\tfour\textra", kTabString, 1, -1, -1, -1, -1};
    EXPECT_EQ(rfOpImport(grid, 0, &r), 1);
    // The destroyed column still holds its number, so t is read as column 5. The computed column
    // gives no text here, not "8".
    const char* expected[] = {"4", "", "", "", "four"};
    for (int c = 1; c <= 5; ++c) {
        char text[32] = {};
        rfGetItemTextWorker(grid, 1, c, text, sizeof text - 1, RF_PRIMARY, 0);
        EXPECT_STREQ(text, expected[c - 1]) << "column " << c;
    }
    // The columns array is indexed by the column number itself: entry 3 is the third column,
    // twice.
    EXPECT_NE(grid->definition->columns[3].compute, nullptr) << "the computed column keeps its expression";
    rfFree(grid);
}

/* Answers the import's box after an invalid field with one answer, and counts the boxes. */
struct ImportBox {
    // Installing the hook returns the one before it, which the destructor puts back. The reply and
    // the count are reset for each box, as they are shared by all instances.
    explicit ImportBox(int reply) : saved(osSetMessageBoxHook(answer))
    {
        answer_with = reply;
        asked = 0;
    }
    ~ImportBox() { osSetMessageBoxHook(saved); }
    // The hook is a plain function pointer with no room for an object, so the answer and what was
    // asked pass through static members. Only one ImportBox can therefore be in use at a time.
    static int QWAPI answer(const char*, const char*, unsigned int type)
    {
        ++asked;
        last_type = type;
        return answer_with;
    }
    OS_MESSAGEBOX_HOOK saved;
    static inline int answer_with = IDOK;
    static inline int asked = 0;
    static inline unsigned int last_type = 0;
};

/* A field that is no number for the long column asks whether to go on: Yes drops the field and
 * imports the rest, No stops the import with -4 after the rows before it. */
TEST(ImportText, TheBoxAfterAnInvalidFieldGoesOnOrStops)
{
    // Both cases read three records, the second starting with "x". After Yes its row keeps "b" and
    // an empty n, and the third record follows. After No the row is left as it was begun, without
    // "b", and the third record is not read.
    const struct {
        int reply;
        long result;
        const char* rows;
    } cases[] = {{IDYES, 3, "1:a:i;:b:i;3:c:i;"}, {IDNO, -4, "1:a:i;::i;"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        // Declared before the grid so that it is destroyed after it: the hook still answers while
        // the grid is being freed.
        ImportBox box(c.reply);
        ImportGrid g;
        g.grid->view_flags2 &= ~RF_VIEW2_NO_DIALOGS; /* it shows its messages (the hook answers them) */
        EXPECT_EQ(g.import(kTabString, "1\ta\nx\tb\n3\tc"), c.result);
        EXPECT_EQ(g.rows(), c.rows);
        // the item's own error message first, then the question
        EXPECT_EQ(ImportBox::asked, 2);
        // The mask takes out the icon and default-button bits and leaves only the set of buttons.
        EXPECT_EQ(ImportBox::last_type & MB_TYPEMASK, static_cast<unsigned>(MB_YESNO));
    }
}

/* A file in the temporary folder, removed afterwards. */
struct TempFile {
    // The process id in the name keeps test runs going on at the same time apart. GetTempPathA
    // ends the folder with a backslash, so none is added.
    TempFile(const char* name, const std::string& bytes)
    {
        char folder[MAX_PATH] = {};
        GetTempPathA(sizeof folder, folder);
        path = std::string(folder) + "qw_import_" + std::to_string(GetCurrentProcessId()) + "_" + name;
        HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD put = 0;
        // Without bytes the file is still created, with length zero, which is what the empty-file
        // case needs.
        if (!bytes.empty())
            WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
        CloseHandle(f);
    }
    ~TempFile() { DeleteFileA(path.c_str()); }
    std::string path;
};

TEST(ImportFile, TheExtensionChoosesTheFormat)
{
    // The upper-case extension shows that case does not matter. Each file also holds the other
    // format's separator, which must stay inside the field: "a,b" in the text file, "a<tab>b" in
    // the csv file.
    TempFile txt("rows.TXT", "1\ta,b\r\n2\tc\r\n");
    TempFile csv("rows.csv", "1,\"a\tb\"\r\n");
    struct {
        // Held by reference, as a copy of a TempFile would delete the file as soon as the copy is
        // destroyed.
        const TempFile& file;
        long result;
        const char* rows;
    } cases[] = {{txt, 2, "1:a,b:i;2:c:i;"}, {csv, 1, "1:a\tb:i;"}};
    for (const auto& c : cases) {
        ImportGrid g;
        EXPECT_EQ(g.import(RF_IMPORT_FILE_UNTYPED, c.file.path.c_str()), c.result) << c.file.path;
        EXPECT_EQ(g.rows(), c.rows) << c.file.path;
    }
    // Split at the comma this gives 1 and "2<tab>3". Split at the tab, as the extension would have
    // it, the first field would be "1,2".
    TempFile mixed("mixed.txt", "1,2\t3\n");
    ImportGrid typed;
    EXPECT_EQ(typed.import(RF_IMPORT_CSV | RF_IMPORT_FILE, mixed.path.c_str()), 1); /* the flags win over the name */
    EXPECT_EQ(typed.rows(), "1:2\t3:i;");
}

TEST(ImportFile, FilesThatAreNotReadAnswerTheirCodes)
{
    TempFile empty("empty.txt", "");
    // The length is given because the bytes contain NULs. The literal is in two parts so that the
    // "1" is not read as part of the hex escape before it; 2 bytes of byte order mark and 6 of
    // text make 8.
    TempFile utf16("wide.txt", std::string("\xFF\xFE" "1\0\t\0a\0", 8));
    TempFile other("rows.dat", "1\ta");
    TempFile bare("rows", "1\ta");
    // It ends in .txt so that the untyped import accepts the extension and gets as far as opening
    // the file: -5, not -8.
    const std::string missing = empty.path + ".gone.txt";
    struct {
        // The codes tell the causes apart: -2 for an empty file, -5 for one that cannot be opened,
        // -7 for content that is not plain text, -8 for an extension that names no format.
        uint16_t kind;
        const char* path;
        long result;
    } cases[] = {
        {RF_IMPORT_FILE_UNTYPED, empty.path.c_str(), -2}, {RF_IMPORT_FILE_UNTYPED, utf16.path.c_str(), -7},
        {RF_IMPORT_FILE_UNTYPED, missing.c_str(), -5},    {RF_IMPORT_FILE_UNTYPED, other.path.c_str(), -8},
        {RF_IMPORT_FILE_UNTYPED, bare.path.c_str(), -8},  {RF_IMPORT_TEXT | RF_IMPORT_FILE, missing.c_str(), -5},
    };
    for (const auto& c : cases) {
        ImportGrid g;
        EXPECT_EQ(g.import(c.kind, c.path), c.result) << c.path;
        EXPECT_EQ(g.rows(), "") << c.path;
    }
}

/* A NUL would end the text where it stands: a file with more after one is refused and the grid
 * keeps its rows; NULs that only pad the file's end are its end. */
TEST(ImportFile, ANulBeforeTheEndIsRefusedAndPaddingNulsAreTheEnd)
{
    // The explicit lengths carry the NULs into the strings: 4 + 3 + 1 + 1 + 4 = 13 bytes here,
    // with the NUL before the third record, and 4 + 4 + 3 = 11 in the padded file, where only NULs
    // follow the last line.
    TempFile inside("nul.txt", std::string("1\ta\n2\tb\0\n3\tc\n", 13));
    TempFile padded("padded.txt", std::string("1\ta\n2\tb\n\0\0\0", 11));
    // Two literals, since "\01" in one would be read as a single octal escape.
    TempFile first("first.csv", std::string("\0" "1,a\n", 5));
    struct {
        const TempFile& file;
        long result;
        const char* rows;
    } cases[] = {{inside, -7, "9:old:o;"}, {padded, 2, "9:old:o;1:a:i;2:b:i;"}, {first, -7, "9:old:o;"}};
    for (const auto& c : cases) {
        // The grid starts with a row so that a refusal can be seen to leave it alone, and a
        // success to append after it.
        ImportGrid g("data(9 \"old\" \"o\")\n");
        EXPECT_EQ(g.import(RF_IMPORT_FILE_UNTYPED, c.file.path.c_str()), c.result) << c.file.path;
        EXPECT_EQ(g.rows(), c.rows) << c.file.path;
    }
}

/* The wait cursor of an import and of a SaveAs that fail on a file that cannot be read or written:
 * afterwards the cursor set before and the cursor's display count are as they were. */
TEST(ImportFile, FailedImportsAndSavesPutTheCursorBack)
{
    const HCURSOR cross = LoadCursorA(nullptr, IDC_CROSS);
    SetCursor(cross);
    // ShowCursor can only report the display count by changing it. From 0 the first call returns
    // 1, the second brings it back to 0, and the result is 1 - 1 = 0.
    auto shown = [] {
        const int count = ShowCursor(TRUE);
        ShowCursor(FALSE);
        return count - 1;
    };
    const int before = shown();
    ImportGrid g("data(1 \"a\" \"b\")\n");
    // The folder is missing as well as the file, so that the same path fails for reading and for
    // creating.
    const char missing[] = "Z:\\qw_no_such_folder\\rows.txt";
    EXPECT_EQ(g.import(RF_IMPORT_TEXT | RF_IMPORT_FILE, missing), -5);
    EXPECT_EQ(GetCursor(), cross);
    EXPECT_EQ(shown(), before);
    EXPECT_LT(rfOpSaveAs(g.grid, 2, missing), 0);
    EXPECT_EQ(GetCursor(), cross);
    EXPECT_EQ(shown(), before);
}

TEST(ImportFile, AGridWithoutDialogsNeverAsksForAFile)
{
    ImportGrid g;
    // A null request means that the user is to choose the file. With dialogs off that ends like a
    // cancelled choice: 0 and no rows.
    EXPECT_EQ(rfOpImport(g.grid, 0, nullptr), 0);
    EXPECT_EQ(g.rows(), "");
}

/* The open-file dialog of an import without a request, answered by the file-dialog hook: its
 * flags get the Help button when the grid has a help file; the hook's grid is the import's. */
OPENFILENAMEA g_dialog{};
// Stands in for the dialog and returns 0 for an open, which the import takes as cancelled.
int QWAPI cancelDialog(OPENFILENAMEA* ofn, int save)
{
    // The structure is the caller's, so it is copied for the test to look at later. Pointers
    // inside the copy may be stale by then; they are compared but not followed.
    g_dialog = *ofn;
    return save ? 1 : 0;
}

TEST(ImportFile, TheFileDialogOffersHelpWhenTheGridHasHelp)
{
    const OS_FILEDIALOG_HOOK saved = osSetFileDialogHook(cancelDialog);
    const struct {
        const char* rowframe;
        DWORD flags;
    } cases[] = {
        {"rowframe(units=1 help.file=\"h.hlp\")",
         OFN_FILEMUSTEXIST | OFN_EXTENSIONDIFFERENT | OFN_ENABLEHOOK | OFN_SHOWHELP},
        {"rowframe(units=1)", OFN_FILEMUSTEXIST | OFN_EXTENSIONDIFFERENT | OFN_ENABLEHOOK},
    };
    for (const auto& c : cases) {
        char error[RF_COMPILE_ERROR_SIZE] = {};
        const std::string syntax = std::string("release 9;\n") + c.rowframe +
                                   "\ntable(column=(type=long name=n))\n";
        RF_INSTANCE* grid = rfCompile(syntax.c_str(), error, nullptr, 0);
        ASSERT_TRUE(grid) << error;
        rfSetupInstance(grid);
        grid->view_flags2 &= ~RF_VIEW2_NO_DIALOGS;
        // Cleared for each case, so that values left from the one before cannot pass when the hook
        // is not called.
        g_dialog = OPENFILENAMEA{};
        EXPECT_EQ(rfOpImport(grid, 0, nullptr), 0) << "cancelled";
        EXPECT_EQ(g_dialog.Flags, c.flags) << c.rowframe;
        // The grid travels in lCustData, the field through which Windows hands a dialog hook its
        // caller's own data.
        EXPECT_EQ(g_dialog.lCustData, reinterpret_cast<LPARAM>(grid));
        EXPECT_EQ(g_dialog.lpfnHook, reinterpret_cast<LPOFNHOOKPROC>(RF_ImportDlgProc));
        rfFree(grid);
    }
    osSetFileDialogHook(saved);
}

// Puts the text on the clipboard as CF_TEXT; null leaves the clipboard empty, with no format at
// all.
void setClipboard(const char* text)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    if (text) {
        // The clipboard takes only movable global memory, and CF_TEXT ends at a NUL, hence the
        // extra byte.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, strlen(text) + 1);
        strcpy(static_cast<char*>(GlobalLock(block)), text);
        GlobalUnlock(block);
        // From here the system owns the block, so it is not freed.
        SetClipboardData(CF_TEXT, block);
    }
    CloseClipboard();
}

TEST(ImportClipboard, TakesTheClipboardsTextAndLeavesItThere)
{
    setClipboard("1\ta\r\n2\tb\r\n");
    ImportGrid g;
    EXPECT_EQ(g.import(RF_IMPORT_TEXT | RF_IMPORT_CLIPBOARD, nullptr, 2), 1);
    EXPECT_EQ(g.rows(), "2:b:i;");
    ImportGrid again;
    // The second import finds the text the first one read. Without a format bit it is taken as
    // tab-separated, and with the default range both records arrive.
    EXPECT_EQ(again.import(RF_IMPORT_CLIPBOARD, nullptr), 2);

    setClipboard(nullptr);
    ImportGrid none;
    EXPECT_EQ(none.import(RF_IMPORT_TEXT | RF_IMPORT_CLIPBOARD, nullptr), -2);
    EXPECT_EQ(none.rows(), "");
}

} // namespace

namespace {

/* A dBase III table of a C field (4), an N field (6, 2 decimals) and a D field (8), built byte by
 * byte; each record is its deletion flag and the three fields. */
std::string dbase3(const std::vector<std::string>& records, uint8_t version = 3, int record_length = 19)
{
    auto le16 = [](int v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; };
    std::string b(1, static_cast<char>(version));
    b += std::string("\x7E\x01\x01", 3);                          /* last update */
    // Only the lowest byte of the count is filled, which is enough for fewer than 256 records.
    b += std::string{static_cast<char>(records.size()), 0, 0, 0}; /* record count */
    // The header length is 32 bytes of fixed part, three descriptors of 32 and the closing 0x0D:
    // 129. The 20 zero bytes bring the fixed part to its 32.
    b += le16(32 + 3 * 32 + 1) + le16(record_length) + std::string(20, '\0');
    // A descriptor has the zero-padded name at its start, the type at offset 11, the length at 16
    // and the decimals at 17, so a name must stay under 11 characters.
    auto field = [](const char* name, char type, int length, int decimals) {
        std::string d(32, '\0');
        memcpy(&d[0], name, strlen(name));
        d[11] = type;
        d[16] = static_cast<char>(length);
        d[17] = static_cast<char>(decimals);
        return d;
    };
    b += field("NAME", 'C', 4, 0) + field("AMOUNT", 'N', 6, 2) + field("DAY", 'D', 8, 0) + "\x0D";
    for (const std::string& r : records)
        b += r;
    // 0x1A is the end-of-file mark after the last record.
    return b + "\x1A";
}

/* The WIN.INI date order for a test, put back afterwards. */
struct DateOrder {
    explicit DateOrder(const char* order)
    {
        // The old value has to be read before the next line overwrites it.
        GetProfileStringA("intl", "iDate", "", saved, sizeof saved);
        WriteProfileStringA("intl", "iDate", order);
    }
    // If there was no value before, null removes the entry again instead of leaving an empty one.
    ~DateOrder() { WriteProfileStringA("intl", "iDate", *saved ? saved : nullptr); }
    char saved[16] = {};
};

} // namespace

TEST(ImportDbase, RecordsNotDeletedWithTrimmedFieldsAndDatesInTheDateOrder)
{
    // The first record is a blank flag, "7   ", " 12.50" and "20010331": the trailing blanks go,
    // the leading one of the number stays. The "*" record is deleted and gives no row. The date
    // without a year is dropped, so u keeps its "i", and the one without a day becomes the first
    // of February.
    TempFile file("table.dbf", dbase3({" 7    12.5020010331", "*9     1.0019990101", " 8     3.00    0101",
                                       " 6     0.00200102  "}));
    struct {
        const char* order;
        const char* rows;
    } cases[] = {
        {"0", "7: 12.50:03/31/2001;8:  3.00:i;6:  0.00:02/01/2001;"},
        {"1", "7: 12.50:31/03/2001;8:  3.00:i;6:  0.00:01/02/2001;"},
        {"2", "7: 12.50:2001/03/31;8:  3.00:i;6:  0.00:2001/02/01;"},
    };
    for (const auto& c : cases) {
        DateOrder order(c.order);
        ImportGrid g;
        /* the N field goes to the char column t, where its leading blanks show */
        EXPECT_EQ(g.import(RF_IMPORT_FILE_UNTYPED, file.path.c_str()), 3) << c.order;
        EXPECT_EQ(g.rows(), c.rows) << c.order;
    }
    DateOrder order("0");
    ImportGrid from_second;
    // Only records that are not deleted are counted, so row 2 is the one with 8, not the deleted
    // 9. Fields 1 to 2 leave the date out.
    EXPECT_EQ(from_second.import(RF_IMPORT_DBASE | RF_IMPORT_FILE, file.path.c_str(), 2, 2, 1, 2), 1);
    EXPECT_EQ(from_second.rows(), "8:  3.00:i;");
}

TEST(ImportDbase, ForeignAndDamagedFilesAreRefused)
{
    const std::string record = " 7    12.5020010331";
    TempFile foxpro("fox.dbf", dbase3({record}, 0x30));
    TempFile narrow("narrow.dbf", dbase3({record}, 3, 12)); /* fields wider than the record */
    // 40 bytes end inside the first field descriptor, well before the 129 bytes the header claims.
    TempFile cut("cut.dbf", dbase3({record}).substr(0, 40));
    TempFile empty("empty.dbf", dbase3({}));
    // The header is whole, but only 10 of the record's 19 bytes follow.
    TempFile short_record("short.dbf", dbase3({record}).substr(0, 129 + 10));
    struct {
        const TempFile& file;
        long result;
    } cases[] = {{foxpro, -10}, {narrow, -7}, {cut, -7}, {empty, -1}, {short_record, -7}};
    for (const auto& c : cases) {
        ImportGrid g;
        EXPECT_EQ(g.import(RF_IMPORT_FILE_UNTYPED, c.file.path.c_str()), c.result) << c.file.path;
        EXPECT_EQ(g.rows(), "") << c.file.path;
    }
    ImportGrid string_source;
    // A dBase table is taken from a file only; as a string source the request itself is refused
    // with -3.
    EXPECT_EQ(string_source.import(RF_IMPORT_DBASE | RF_IMPORT_STRING, record.c_str()), -3);
}

namespace {

/* A grid of a char(4), a real, a long and a date column. */
struct BlockGrid {
    explicit BlockGrid(const char* data = "")
    {
        std::string syntax = "release 9;\nrowframe(units=1)\ndetail(height=20)\n"
                             "table(column=(type=char(4) name=c dbname=\"c\") column=(type=real name=r dbname=\"r\") "
                             "column=(type=long name=l dbname=\"l\") column=(type=date name=d dbname=\"d\"))\n";
        syntax += data;
        char error[RF_COMPILE_ERROR_SIZE] = {};
        grid = rfCompile(syntax.c_str(), error, nullptr, 0);
        EXPECT_TRUE(grid) << error;
        if (grid) {
            rfSetupInstance(grid);
            grid->view_flags2 |= RF_VIEW2_NO_DIALOGS;
        }
    }
    ~BlockGrid() { rfFree(grid); }
    int32_t count() const { return grid->definition->buffers[RF_PRIMARY].count; }
    RF_INSTANCE* grid = nullptr;
};

// Builds a block column of which only the kind matters. In the tests below kind 1 goes with texts
// and kind 4 with the 11-byte date-time.
RF_DATA_BLOCK_COLUMN kindOf(uint8_t kind) { return RF_DATA_BLOCK_COLUMN{{}, kind, 0}; }

} // namespace

TEST(DataBlock, TextsAreConvertedByTheColumnsType)
{
    BlockGrid g("data(\"old\" 1 2 1999-01-01)\n");
    const RF_DATA_BLOCK_COLUMN kinds[] = {kindOf(1), kindOf(1), kindOf(1), kindOf(1)};
    // One pointer per column, in column order. The casts only take away the const that the block's
    // pointer type does not carry.
    void* row1[] = {(void*)"abcdef", (void*)"1.5", (void*)"1.5", (void*)"2001-03-31"};
    void* row2[] = {nullptr, (void*)"-2", (void*)"7", (void*)"2002-12-01"};
    void* const* rows[] = {row1, row2};
    // Four columns and two rows; without flags the rows are appended.
    RF_DATA_BLOCK block = {4, 2, rows, kinds, 0};
    EXPECT_EQ(rfSetDataBlock(&block, g.grid), 0);
    ASSERT_EQ(g.count(), 3); /* appended after the grid's own row */
    char text[32] = {};
    rfGetItemTextWorker(g.grid, 2, 1, text, sizeof text - 1, RF_PRIMARY, 0);
    EXPECT_STREQ(text, "abcd"); /* cut to the column's length */
    double number = 0;
    EXPECT_EQ(rfGetItemDoubleWorker(g.grid, 2, 2, &number, RF_PRIMARY, 0), RF_OK);
    EXPECT_EQ(number, 1.5);
    EXPECT_EQ(rfGetItemDoubleWorker(g.grid, 2, 3, &number, RF_PRIMARY, 0), RF_OK);
    EXPECT_EQ(number, 1.0); /* a long takes the integer part */
    PSH_TIME date{};
    EXPECT_EQ(rfGetItemDateTimeWorker(g.grid, 2, 4, &date, RF_PRIMARY, 0), RF_OK);
    // The year is stored less 1900 and the month from 0, so 2001-03-31 reads as 101, 2 and 31.
    EXPECT_EQ(date.year, 101);
    EXPECT_EQ(date.month, 2);
    EXPECT_EQ(date.day, 31);
    // The null pointer in row2 made a null item, which the getter reports with its own code and
    // not as an empty text.
    EXPECT_EQ(rfGetItemTextWorker(g.grid, 3, 1, text, sizeof text - 1, RF_PRIMARY, 0), RF_E_NULL);

    // Starting at rows + 1 makes row2 the block's only row. Replacing has to drop all three rows
    // of the grid, so one row is left and its long is 7.
    RF_DATA_BLOCK replace = {4, 1, rows + 1, kinds, RF_BLOCK_REPLACE | RF_BLOCK_REFRESH};
    int handled = 0;
    // The same loader is reached here through the grid's message dispatch, with the block's
    // address as the last parameter.
    EXPECT_EQ(rfGridDispatch(g.grid, g.grid->hwnd, 0x54F, 0, reinterpret_cast<LPARAM>(&replace), &handled), 0);
    ASSERT_EQ(g.count(), 1);
    EXPECT_EQ(rfGetItemDoubleWorker(g.grid, 1, 3, &number, RF_PRIMARY, 0), RF_OK);
    EXPECT_EQ(number, 7.0);
}

TEST(DataBlock, TypedValuesAndRefusedBlocks)
{
    BlockGrid g;
    /* the 11-byte date-time: microseconds, year as stored, month 1 to 12, day, h, m, s */
    const uint8_t when[11] = {0, 0, 0, 0, 101, 0, 3, 31, 0, 0, 0};
    const RF_DATA_BLOCK_COLUMN typed[] = {kindOf(1), kindOf(1), kindOf(1), kindOf(4)};
    void* row[] = {(void*)"x", (void*)"2", (void*)"3", (void*)when};
    void* const* rows[] = {row};
    RF_DATA_BLOCK block = {4, 1, rows, typed, 0};
    EXPECT_EQ(rfSetDataBlock(&block, g.grid), 0);
    PSH_TIME date{};
    EXPECT_EQ(rfGetItemDateTimeWorker(g.grid, 1, 4, &date, RF_PRIMARY, 0), RF_OK);
    EXPECT_EQ(date.year, 101);
    EXPECT_EQ(date.month, 2); /* made 0-based */
    EXPECT_EQ(date.day, 31);

    // Each of these arrays has a single kind that does not suit its column: a number for the char
    // column, an unknown kind, and a time for the date column.
    const RF_DATA_BLOCK_COLUMN number_for_char[] = {kindOf(2), kindOf(1), kindOf(1), kindOf(1)};
    const RF_DATA_BLOCK_COLUMN unknown_kind[] = {kindOf(1), kindOf(1), kindOf(1), kindOf(9)};
    const RF_DATA_BLOCK_COLUMN time_for_date[] = {kindOf(1), kindOf(1), kindOf(1), kindOf(5)};
    struct {
        RF_DATA_BLOCK block;
        long result;
    } refused[] = {
        {{3, 1, rows, typed, 0}, -11},
        {{4, 1, rows, number_for_char, 0}, -10},
        {{4, 1, rows, unknown_kind, 0}, -10},
        {{4, 1, rows, time_for_date, 0}, -10},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(rfSetDataBlock(&c.block, g.grid), c.result);
        EXPECT_EQ(g.count(), 1); /* nothing loaded */
    }

    /* a date that does not parse stops the load; the rows before it stay */
    const RF_DATA_BLOCK_COLUMN texts[] = {kindOf(1), kindOf(1), kindOf(1), kindOf(1)};
    void* good[] = {(void*)"a", (void*)"1", (void*)"1", (void*)"2001-01-01"};
    void* bad[] = {(void*)"b", (void*)"1", (void*)"1", (void*)"not a date"};
    // The third row is valid but stands after the bad one, so it must not arrive: 1 row from
    // before and the first "good" make 2.
    void* const* mixed[] = {good, bad, good};
    RF_DATA_BLOCK stops = {4, 3, mixed, texts, 0};
    EXPECT_EQ(rfSetDataBlock(&stops, g.grid), -12);
    ASSERT_EQ(g.count(), 2); /* the half-loaded row is not kept */
    char text[8] = {};
    rfGetItemTextWorker(g.grid, 2, 1, text, sizeof text - 1, RF_PRIMARY, 0);
    EXPECT_STREQ(text, "a");
}
