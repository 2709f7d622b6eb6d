// Catalog extras: the edit-style records built from the catalog hash and the choice lists.
#include "database/sql/sql.h"
#include "tests/database/fixture.h"

using dbtest::DbiTest;

namespace {

// The hash gets an entry's key through this callback, so an entry must have its name before it is
// inserted.
const char* QWAPI entry_name(void* entry, void*)
{
    return static_cast<DBI_CATALOG_ENTRY*>(entry)->name;
}

// Gives each test a logged-in session whose edit-style hash starts empty, so the styles that
// info() can find are just those the test has put there with add().
class EditStyleTest : public DbiTest {
protected:
    void SetUp() override
    {
        DbiTest::SetUp();
        s = login();
        // The hash is made by hand in the fixture's storage and hung on the session, where
        // DBI_EditStyleInfo looks for it.
        s->editstyle_hash = shhash_new(17, entry_name, 0, SHHASH_MODE_TEXT, storage, nullptr);
    }
    void TearDown() override
    {
        // The session goes before the base class ends the storage, because the hash and its
        // entries were allocated from that storage.
        DBI_Disconnect(s);  // frees the hash with its entries
        DbiTest::TearDown();
    }
    // Adds one catalog entry. A style made of several parts takes several calls with the same
    // name, and the order of the calls is the order in which the parts are read. A null value or
    // option stays null in the entry.
    void add(const char* name, int type, int flags, const char* value, const char* option)
    {
        auto* e = static_cast<DBI_CATALOG_ENTRY*>(qwstg_alc(storage, sizeof(DBI_CATALOG_ENTRY), nullptr));
        // Clears the fields that are not set below, so that the lookup reads zero there and not
        // leftover memory.
        memset(e, 0, sizeof *e);
        e->name = qwstg_strdup(storage, name, nullptr);
        e->value = value ? qwstg_strdup(storage, value, nullptr) : nullptr;
        e->option = option ? qwstg_strdup(storage, option, nullptr) : nullptr;
        e->type = type;
        e->flags = flags;
        shhash_insert(s->editstyle_hash, e);
    }
    // Calls DBI_EditStyleInfo with a raw 40-byte record: the storage context goes in at offset 4
    // and the style pointer comes back at offset 36. The pointers are copied as four bytes, so
    // this holds for a 32-bit build only.
    DBI_EDIT_STYLE* info(const char* name)
    {
        unsigned char record[40] = {};
        memcpy(record + 4, &storage, 4);
        DBI_EditStyleInfo(s, record, name);
        DBI_EDIT_STYLE* style;
        // The record started zeroed, so a lookup that stores no style reads back as null here.
        memcpy(&style, record + 36, 4);
        return style;
    }
    DBI_SESSION* s = nullptr;
};

TEST_F(EditStyleTest, MaskKindsFromTheOptionText)
{
    // The first character of the option selects the mask kind, the second digit becomes
    // second_format and the third character flag_char. "31x" gives kind 5, second 1 and 'x'; "40y"
    // gives kind 3, second 0 and 'y'. An unknown digit such as "7", or no option at all, gives
    // kind 0.
    struct Case {
        const char* option;
        int kind;
        int second;
        char flag;
    } cases[] = {{"0", 1, 0, 0}, {"1", 2, 0, 0}, {"2", 4, 0, 0}, {"31x", 5, 1, 'x'}, {"40y", 3, 0, 'y'}, {"7", 0, 0, 0},
                 {nullptr, 0, 0, 0}};
    int n = 0;
    for (const Case& c : cases) {
        // Each case needs a name of its own, mask0, mask1 and so on, because entries that share a
        // name count as parts of one style.
        std::string name = "mask" + std::to_string(n++);
        add(name.c_str(), 90, 0, "###-##", c.option);
        DBI_EDIT_STYLE* style = info(name.c_str());
        ASSERT_NE(style, nullptr) << name;
        EXPECT_EQ(style->mask_kind, c.kind) << (c.option ? c.option : "(none)");
        EXPECT_EQ(style->second_format, c.second);
        EXPECT_EQ(style->flag_char, c.flag);
        EXPECT_STREQ(style->format, "###-##");
        EXPECT_STREQ(style->name, name.c_str());
    }
}

TEST_F(EditStyleTest, CheckBoxNeedsItsEntries)
{
    // The first entry is the text beside the box and the following ones are its data values. The
    // text is repeated for each value, so "Paid", "Y", "N" becomes the pairs Paid/Y and Paid/N,
    // with a tab inside a pair and a slash between pairs.
    add("yesno", 85, 0, "Paid", nullptr);
    add("yesno", 85, 0, "Y", nullptr);
    add("yesno", 85, 0, "N", nullptr);
    DBI_EDIT_STYLE* style = info("yesno");
    ASSERT_NE(style, nullptr);
    EXPECT_STREQ(style->code_table, "Paid\tY/Paid\tN");

    for (const char* v : {"Paid/due", "Y", "N"})
        add("three", 85, 0x40000000, v, nullptr);
    EXPECT_EQ(info("three"), nullptr);  // the third state's entry is missing
    // The style is built from the hash at each call, so adding the fourth entry is enough to turn
    // the null result above into a style.
    add("three", 85, 0x40000000, "?", nullptr);
    style = info("three");
    ASSERT_NE(style, nullptr);
    EXPECT_STREQ(style->code_table, "Paid/due\tY/Paid//due\tN/Paid/due\t?");
    EXPECT_EQ(info("none"), nullptr);
}

TEST_F(EditStyleTest, CodeTablesAlternateDisplayAndData)
{
    // The first entry carries a number and is not part of a pair; the entries after it alternate
    // between display text and data value.
    add("radio", 86, 0, "2", nullptr);
    for (const char* v : {"Red", "R", "Blue/Green", "B"})
        add("radio", 86, 0, v, nullptr);
    DBI_EDIT_STYLE* style = info("radio");
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->limit, 2);
    // A slash ends each pair, so a slash inside a display text is doubled: "Blue/Green" is stored
    // as "Blue//Green".
    EXPECT_STREQ(style->code_table, "Red\tR/Blue//Green\tB/");
    // These entries use both texts. The first gives the grid's name and the limit 12, the second
    // the display column and the flag character, the third the data column and two numbers split
    // at the comma: "3,40" becomes 3 and 40.
    add("grid", 88, 0, "d_dept", "12");
    add("grid", 88, 0, "dept_name", "Y");
    add("grid", 88, 0, "dept_id", "3,40");
    style = info("grid");
    ASSERT_NE(style, nullptr);
    EXPECT_STREQ(style->grid_name, "d_dept");
    EXPECT_EQ(style->limit, 12);
    EXPECT_STREQ(style->display_column, "dept_name");
    EXPECT_EQ(style->flag_char, 'Y');
    EXPECT_STREQ(style->data_column, "dept_id");
    EXPECT_EQ(style->number_63, 3);
    EXPECT_EQ(style->number_70, 40);
}

// The choice lists are found by a number alone, so no session or storage is needed and the plain
// TEST is enough.
TEST(ChoiceLists, ListTextsAndComboBoxes)
{
    struct Case {
        long key;
        const char* text;
    } cases[] = {{113, "Count=6\tItems=CheckBox|DropDownRF|DropDownListBox|Edit|EditMask|RadioButtons"},
                 {6902, "Count=5\tItems=string|number|date|time|datetime"},
                 {6110, "Count=3\tItems=left|right|center"},
                 {6639, "Count=2\tItems=Yes|No"}};
    for (const Case& c : cases) {
        char* text = nullptr;
        EXPECT_EQ(DBI_DataTypeListString(c.key, &text), S_OK);
        EXPECT_STREQ(text, c.text);
        // The text comes from the QwHeap heap and belongs to the caller, unlike the results
        // elsewhere that live in a storage context.
        QwHeap_free(text);
    }
    // Starting from a non-null pointer shows that the call itself writes the null. A key without a
    // list is still S_OK, while a null result pointer is E_FAIL.
    char* text = reinterpret_cast<char*>(1);
    EXPECT_EQ(DBI_DataTypeListString(1, &text), S_OK);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(DBI_DataTypeListString(113, nullptr), E_FAIL);

    HWND dialog = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // For a child window the menu argument is the control id. The combo box gets 6113 because the
    // calls below receive only the dialog and that number, which names the control and its choice
    // list alike.
    HWND combo = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 100, 100, dialog,
                                 reinterpret_cast<HMENU>(6113), nullptr, nullptr);
    ASSERT_NE(combo, nullptr);
    DBI_ComboList(6113, dialog);
    EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 3);
    // 27 is the id of a choice and not its position: the item with that id sits at index 1, and
    // DBI_MatchCombo turns the selection back into 27.
    DBI_FindComboString(6113, 27, dialog);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
    long id = -1;
    DBI_MatchCombo(6113, dialog, &id);
    EXPECT_EQ(id, 27);
    // An id that no item has clears the selection, and a combo box without a selection matches as
    // id 0.
    DBI_FindComboString(6113, 99, dialog);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    DBI_MatchCombo(6113, dialog, &id);
    EXPECT_EQ(id, 0);
    // Destroying the parent destroys the combo box with it.
    DestroyWindow(dialog);

    // Looks up an id by its text without a window. The comparison is case-sensitive, so "time"
    // gives 83 but "Time" gives 0, the value for no match.
    DBI_MatchString(6902, "time", &id);
    EXPECT_EQ(id, 83);
    DBI_MatchString(6902, "Time", &id);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(DBI_FindComboListString(6902, 84, &text), S_OK);
    EXPECT_STREQ(text, "datetime");
    QwHeap_free(text);
    // An unknown list is an error here, whereas DBI_DataTypeListString answers S_OK with a null
    // text.
    EXPECT_EQ(DBI_FindComboListString(5, 84, &text), E_FAIL);
}

}  // namespace

namespace {

const char* QWAPI catalog_name(void* entry, void*)
{
    return static_cast<DBI_CATALOG_ENTRY*>(entry)->name;
}

// Plays the driver for a table request by answering a list with one record named after the
// request's text. The list and its record are allocated in the session's storage because the
// caller reads them after the handler has returned; the address travels as an integer in answer.
void QWAPI answer_table(DBI_SESSION* b)
{
    shlist* list = shlist_new(b->storage, nullptr);
    auto* t = static_cast<DBI_TABLE*>(qwstg_alc(b->storage, sizeof(DBI_TABLE), nullptr));
    memset(t, 0, sizeof *t);
    strcpy(t->name, b->arg_text);  // the FROM entry opens with the table name
    shlist_insert(list, t);
    b->answer = reinterpret_cast<uintptr_t>(list);
}

// Answers a format hash that holds the single name "money", so a column that names another format
// finds nothing.
void QWAPI answer_formats(DBI_SESSION* b)
{
    shhash* hash = shhash_new(7, catalog_name, 0, SHHASH_MODE_TEXT, b->storage, nullptr);
    auto* e = static_cast<DBI_CATALOG_ENTRY*>(qwstg_alc(b->storage, sizeof(DBI_CATALOG_ENTRY), nullptr));
    memset(e, 0, sizeof *e);
    e->name = qwstg_strdup(b->storage, "money", nullptr);
    e->value = qwstg_strdup(b->storage, "$#,##0.00", nullptr);
    shhash_insert(hash, e);
    b->answer = reinterpret_cast<uintptr_t>(hash);
}

// Answers one column request. arg_ptr is the address of the caller's own column record, and its
// name decides what is sent back.
void QWAPI answer_column(DBI_SESSION* b)
{
    auto* record = reinterpret_cast<DBI_COLUMN*>(b->arg_ptr);
    shlist* list = shlist_new(b->storage, nullptr);
    auto* c = static_cast<DBI_COLUMN*>(qwstg_alc(b->storage, sizeof(DBI_COLUMN), nullptr));
    memset(c, 0, sizeof *c);
    // This name and the length 999 differ from what the caller's record holds, so the test would
    // notice if either were copied over it.
    c->name = qwstg_strdup(b->storage, "CATALOG_NAME", nullptr);
    c->length = 999;
    c->type = strcmp(record->name, "emp_id") == 0 ? 5 : 1;
    c->text_44 = qwstg_strdup(b->storage, strcmp(record->name, "emp_id") == 0 ? "Employee" : "Name", nullptr);
    // "money" is in the hash of answer_formats and "nosuch" is not, which covers a format that
    // resolves and one that doesn't.
    c->format = qwstg_strdup(b->storage, strcmp(record->name, "emp_id") == 0 ? "money" : "nosuch", nullptr);
    shlist_insert(list, c);
    b->answer = reinterpret_cast<uintptr_t>(list);
}

TEST_F(DbiTest, DescribeExtraCompletesColumnsFromTheCatalog)
{
    DBI_SESSION* s = login();
    DBI_Connect(s, "db", "user", "", "");
    // A copy of the session without a column list provokes the error while s stays usable; the
    // status and the message land in the copy.
    DBI_SESSION none_yet = *s;
    none_yet.columns = nullptr;
    shlist* out = reinterpret_cast<shlist*>(1);
    DBI_DescribeExtra(&none_yet, "select a from t", &out);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(none_yet.status, 999);
    EXPECT_STREQ(none_yet.message, "Where is my column list?!");

    s->columns = shlist_new(storage, nullptr);
    for (const char* name : {"emp_id", "emp_name"}) {
        auto* c = static_cast<DBI_COLUMN*>(qwstg_alc(storage, sizeof(DBI_COLUMN), nullptr));
        memset(c, 0, sizeof *c);
        c->name = qwstg_strdup(storage, name, nullptr);
        c->length = 44;
        shlist_insert(s->columns, c);
    }
    // Drops the records of the login and the connection, so the checks below see only what
    // DBI_DescribeExtra sends.
    tst.reset();
    tst.handler(DBIREQ_TABLE_INFO, answer_table);
    tst.handler(DBIREQ_FORMAT_HASH, answer_formats);
    tst.handler(DBIREQ_COLUMN_INFO, answer_column);
    // The FROM clause leads to the table record, each column is completed from its catalog answer,
    // and the format name is replaced by the text found in the format hash: "money" becomes
    // "$#,##0.00".
    DBI_DescribeExtra(s, "select employee.emp_id, emp_name from employee", &out);
    ASSERT_EQ(out, s->columns);
    EXPECT_EQ(s->status, 0);
    auto* id = static_cast<DBI_COLUMN*>(out->first->data);
    auto* name = static_cast<DBI_COLUMN*>(out->last->data);
    EXPECT_STREQ(id->name, "emp_id");  // the record keeps its own name
    EXPECT_EQ(id->length, 44);         // and its buffer length
    EXPECT_EQ(id->type, 5);
    EXPECT_STREQ(id->text_44, "Employee");
    EXPECT_STREQ(id->format, "$#,##0.00");
    ASSERT_NE(id->table_record, nullptr);
    EXPECT_STREQ(id->table_record->name, "employee");
    EXPECT_EQ(name->table_record, id->table_record);  // one shared table record
    EXPECT_EQ(name->format, nullptr);                 // no format of that name
    // The statement names no owner, and the owner sent is the "user" given to DBI_Connect.
    EXPECT_STREQ(tst.last(DBIREQ_TABLE_INFO)->text[TST_ARG_OWNER], "user");
    EXPECT_STREQ(tst.last(DBIREQ_COLUMN_INFO)->text[TST_ARG_TEXT], "employee");
    DBI_CleanUpColumnList(s);
    EXPECT_EQ(s->columns, nullptr);
    DBI_Disconnect(s);
}

// The driver's catalog statements for a list of changed styles: two statements.
void QWAPI answer_update_statements(DBI_SESSION* b)
{
    // The lines gather in the session's syntax_lines, from where DBI_EditUpdate takes them and
    // executes them one by one.
    DBI_AddSyntaxLine(b, "update qwcat_style set x = 1");
    DBI_AddSyntaxLine(b, "update qwcat_style set y = 2");
}

// A handler receives nothing but the session, so the test steers run_statement through these two
// globals and has to set both before a run.
bool g_fail_second;
long g_executed;
void QWAPI run_statement(DBI_SESSION* b)
{
    // Only the second statement can fail, so one has already succeeded when the error comes and
    // the rollback has something to undo.
    if (++g_executed == 2 && g_fail_second) {
        b->status = -1;
        strcpy(b->message, "constraint violated");
    }
}

TEST_F(EditStyleTest, EditUpdateRunsTheStatementsInOneTransaction)
{
    tst.reset();
    tst.handler(DBIREQ_EDIT_UPDATE, answer_update_statements);
    tst.handler(DBIREQ_EXECUTE_IMMEDIATE, run_statement);
    // The changed style (kind 89, an edit), one entry.
    DBI_CATALOG_ENTRY changed{};
    // These texts are literals behind a cast and the entry itself is a local variable, so the hash
    // must hold copies of its own; the pointer comparisons below check that.
    changed.name = const_cast<char*>("amount");
    changed.value = const_cast<char*>("1");
    changed.option = const_cast<char*>("x");
    changed.type = 89;
    shlist* styles = shlist_new(storage, nullptr);
    shlist_insert(styles, &changed);

    // The count goes back to zero before each run, because the handler picks the failing statement
    // by its number.
    g_executed = 0;
    g_fail_second = false;
    DBI_EditUpdate(s, styles, 3);
    EXPECT_EQ(tst.last(DBIREQ_EDIT_UPDATE)->block.arg_int, 3);
    EXPECT_EQ(tst.last(DBIREQ_EDIT_UPDATE)->block.arg_ptr, reinterpret_cast<uintptr_t>(styles));
    EXPECT_EQ(tst.texts(DBIREQ_EXECUTE_IMMEDIATE),
              (std::vector<std::string>{"update qwcat_style set x = 1", "update qwcat_style set y = 2"}));
    EXPECT_EQ(tst.times(DBIREQ_START_TRAN), 1);
    EXPECT_EQ(tst.times(DBIREQ_COMMIT), 1);
    EXPECT_EQ(tst.times(DBIREQ_ROLLBACK), 0);
    // The statement lines are gone after the run, in the failing case below as well.
    EXPECT_EQ(s->syntax_lines, nullptr);
    // A copy of the entry joined the loaded hash.
    auto* copy = static_cast<DBI_CATALOG_ENTRY*>(shhash_search(s->editstyle_hash, "amount"));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &changed);
    EXPECT_STREQ(copy->value, "1");
    EXPECT_NE(copy->value, changed.value);

    // A failing statement: everything is rolled back, its message stands, no copy is added.
    tst.reset();
    tst.handler(DBIREQ_EDIT_UPDATE, answer_update_statements);
    tst.handler(DBIREQ_EXECUTE_IMMEDIATE, run_statement);
    g_executed = 0;
    g_fail_second = true;
    // Renaming the same entry lets the search for "price" tell whether the failed update left a
    // copy behind.
    changed.name = const_cast<char*>("price");
    DBI_EditUpdate(s, styles, 0);
    EXPECT_EQ(tst.times(DBIREQ_ROLLBACK), 1);
    EXPECT_EQ(tst.times(DBIREQ_COMMIT), 0);
    EXPECT_EQ(s->status, -1);
    EXPECT_STREQ(s->message, "constraint violated");
    EXPECT_EQ(shhash_search(s->editstyle_hash, "price"), nullptr);
    EXPECT_EQ(s->syntax_lines, nullptr);

    // A first style of kind 1 reloads the hash from the catalog instead.
    tst.reset();
    tst.handler(DBIREQ_EDIT_UPDATE, answer_update_statements);
    g_fail_second = false;
    changed.type = 1;
    DBI_EditUpdate(s, styles, 0);
    EXPECT_EQ(tst.times(DBIREQ_EDITSTYLE_HASH), 1);
    shlist_delete(styles);
}

}  // namespace
