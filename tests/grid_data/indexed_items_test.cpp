/* The dot notation's <column>[row] over a grid window with rows: the items read as script values
 * of their columns' types and written from script values, through the object storage routines the
 * way a script's indexed access reaches them, with the runtime errors raised. Also the rows as a
 * table, data[row, column], and the buffers and versions of both forms. */
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>
#include "dlls/qwrfeng/wiring.h"
#include "grid/data/data.h"
#include "grid/model/hooks.h"
#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "tests/grid_data/grid_test_window.h"
#include "tests/support/pcode_asm.h"
#include "tests/support/test_instance.h"

namespace {

// Calls the object storage's indexed get and set routines directly, with a sub-object as the
// current instance and the name, subscripts and value as an argument list, then checks the stored
// items through the grid's own string getter. A raised error does not stop a test: a hook appends
// it to two file-level vectors, and takeError reads and empties the numbers between accesses.
// IndexedItems holds the session, the grid and the storage records; DataTable adds a changed row,
// a filtered row and records for the buffers. The comma expression installs the wiring during
// static initialisation, ahead of the tests.
const bool kWiring = (qw::qwrfeng::install_wiring(), true);

// The order of the table's columns gives the numbers the tests use: 1 emp_name, 2 emp_id, 3
// salary, 4 hired, 5 rate, 6 photo. The data section holds five values a row, none for the blob,
// so its ten values make two rows.
const char kSyntax[] =
    "release 9;\ndetail(height=80)\n"
    "table(column=(type=char(10) name=emp_name) column=(type=long name=emp_id)"
    " column=(type=number name=salary) column=(type=date name=hired) column=(type=real name=rate)"
    " column=(type=blob name=photo))\n"
    "column(band=detail id=1 name=emp_name x=1 y=1 width=50 height=20)\n"
    "column(band=detail id=2 name=emp_id x=60 y=1 width=50 height=20)\n"
    "column(band=detail id=3 name=salary x=120 y=1 width=50 height=20)\n"
    "column(band=detail id=4 name=hired x=180 y=1 width=50 height=20)\n"
    "column(band=detail id=5 name=rate x=240 y=1 width=50 height=20)\n"
    "column(band=detail id=6 name=photo x=300 y=1 width=50 height=20)\n"
    "text(band=header name=emp_name_t text=\"Name\" x=1 y=1 width=50 height=20)\n"
    "data(\"Smith\" 1 1500.5 2024-01-02 0.25 \"Baker\" -2 20 1999-12-31 1.5)\n";

// At file level because the error hook is a plain function with no context argument. Numbers and
// texts are pushed together, but takeError clears only the numbers, so the last text can still be
// read after it.
std::vector<long> g_errors;
std::vector<std::string> g_texts;

// Returns null, so no exception object is made for the error; a record without a text is stored as
// an empty string to keep both vectors in step.
OB_RTINST* recordError(obthis*, RT_ERROR_STRUCT* record, const char*)
{
    g_errors.push_back(record->number);
    g_texts.push_back(record->text ? record->text : "");
    return nullptr;
}

// The member order matters: the session is built first and destroyed last, and the grid outlives
// the two instances that hold records on it. root stands for the grid itself, objects for its
// object collection.
struct IndexedItems : ::testing::Test {
    void SetUp() override
    {
        obthis* s = session;
        s->flags |= OB_FLAG_RAW_ERRORS;
        // Starts from a copy of the hooks in force and replaces one entry, so the others keep
        // working; the exchange hands back the former table for TearDown.
        RT_HOOKS h = rt_hooks();
        h.create_error_exception = recordError;
        saved_ = rt_exchange_hooks(h);
        g_errors.clear();
        g_texts.clear();
        root_record = rfCreateObjectStorage(grid.w, &root, s);
        ASSERT_NE(root_record, nullptr);
        hold(&root, root_record);
        hold(&objects, rfNewObjectStorage(grid.inst, RF_OSK_OBJECTS, nullptr, "object"));
    }
    void TearDown() override
    {
        // The records are destroyed here, while the session and the grid window still exist, and
        // the hooks are put back last, so an error raised by the destroy still goes to
        // recordError.
        call(&root, rfDestroyObjectStorage, {});
        call(&objects, rfDestroyObjectStorage, {});
        rt_exchange_hooks(saved_);
    }
    /* A record in its sub-object's field, as the grid's class layer puts it there. */
    void hold(OB_RTINST* o, const void* record)
    {
        // The record's address travels as an unsigned long, which is 32 bits on Windows, so this
        // needs a 32-bit build.
        ob_set_ulong_field(session, o, 1, reinterpret_cast<unsigned long>(record));
    }
    // Plays the interpreter's part in a call: makes self current, sets the argument list, passes
    // the argument count and takes the answer from the return slot. The order is fixed, since the
    // slot comes from making self current.
    OT_DATA_NODE call(OB_RTINST* self, long(QWAPI* routine)(obthis*, long), std::vector<OT_DATA_NODE> args)
    {
        obthis* s = session;
        OT_RETURN_VAL* slot = ob_set_curr_rtinst_and_return(s, self);
        // Cleared first, so a routine that raises without answering leaves a zero node, not the
        // value of an earlier call.
        slot->node = {};
        ot_set_arglist(s, args.empty() ? nullptr : args.data(), nullptr);
        routine(s, static_cast<long>(args.size()));
        // Copied out before the instance is unset, while the slot still belongs to this call.
        OT_DATA_NODE answer = slot->node;
        ob_unset_curr_rtinst_and_return(s);
        return answer;
    }
    OT_DATA_NODE text(const char* t) { return {reinterpret_cast<unsigned long>(ob_dup_string(session, t)), OT_FLAGS_APART, OT_TYPE_STRING}; }
    static OT_DATA_NODE number(long n) { return {static_cast<unsigned long>(n), OT_FLAGS_INLINE32, OT_TYPE_LONG}; }
    // Subscripts are unsigned, so a row such as 0x80000000 reaches the routine as given.
    static OT_DATA_NODE index(unsigned long n) { return {n, OT_FLAGS_INLINE32, OT_TYPE_ULONG}; }
    OT_DATA_NODE get(const char* name, unsigned long row, OB_RTINST* self = nullptr)
    {
        return call(self ? self : &root, rfGetPropertyItem, {text(name), index(row)});
    }
    void set(const char* name, unsigned long row, OT_DATA_NODE value, OB_RTINST* self = nullptr)
    {
        call(self ? self : &root, rfSetPropertyItem, {text(name), index(row), value});
    }
    // Reads through the window's string getter and not through the storage routines, so a write is
    // checked by another road. One byte of the zeroed buffer is held back as terminator. A failure
    // shows as its code, so a null item reads as "<-6>".
    std::string item(long row, short column)
    {
        char out[64] = {};
        long r = rfGetItemStringLong(grid.w, row, column, out, sizeof out - 1, 0, 0);
        return r == 0 ? out : "<" + std::to_string(r) + ">";
    }
    // Answers the latest error since the last call, or 0, and forgets them all; an earlier one of
    // several is lost, so call it after each access whose error matters.
    long takeError()
    {
        long e = g_errors.empty() ? 0 : g_errors.back();
        g_errors.clear();
        return e;
    }

    qwt::TestSession session;
    qwt::CompiledGridWindow grid{kSyntax};
    qwt::TestInstance root{nullptr, 2};
    qwt::TestInstance objects{nullptr, 2};
    void* root_record = nullptr;
    RT_HOOKS saved_{};
};

TEST_F(IndexedItems, ItemsReadAsValuesOfTheirColumnsType)
{
    OT_DATA_NODE n = get("emp_name", 2);
    ASSERT_EQ(n.type, OT_TYPE_STRING);
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(&n)), "Baker");
    n = get("emp_id", 2);
    EXPECT_EQ(n.type, OT_TYPE_LONG);
    // The node's data is unsigned; the cast brings back the sign of row 2's -2.
    EXPECT_EQ(static_cast<long>(n.data), -2);
    obthis* s = session;
    n = get("salary", 1);
    ASSERT_EQ(n.type, OT_TYPE_DOUBLE);
    // 1500.5 and the 0.25 below are exact in binary, so they can be compared for equality.
    EXPECT_EQ(ot_get_double_value(s, &n), 1500.5);
    n = get("rate", 1);
    ASSERT_EQ(n.type, OT_TYPE_REAL);
    EXPECT_EQ(ot_get_float_value(s, &n), 0.25f);
    n = get("hired", 2);
    ASSERT_EQ(n.type, OT_TYPE_DATE);
    const auto* t = static_cast<const PSH_TIME*>(ot_node_ptr(&n));
    // The year counts from 1900 and the month from 0, so 1999-12-31 is 99, 11, 31.
    EXPECT_EQ(t->year, 99);
    EXPECT_EQ(t->month, 11);
    EXPECT_EQ(t->day, 31);
    /* the object collection leads to the same items */
    n = get("emp_name", 1, &objects);
    ASSERT_EQ(n.type, OT_TYPE_STRING);
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(&n)), "Smith");
    EXPECT_EQ(takeError(), 0);
}

TEST_F(IndexedItems, ItemsWrittenFromValuesTheColumnTakes)
{
    set("emp_name", 2, text("Jones"));
    set("emp_id", 1, number(7));
    set("salary", 2, number(30)); /* a long into a number column converts */
    EXPECT_EQ(takeError(), 0);
    EXPECT_EQ(item(2, 1), "Jones");
    EXPECT_EQ(item(1, 2), "7");
    EXPECT_EQ(item(2, 3), "30");
    /* a null value makes the item null, and it reads back as a null of the column's type */
    set("emp_id", 2, {0, OT_FLAGS_INLINE32 | OT_FLAG_NULL, OT_TYPE_LONG});
    EXPECT_EQ(takeError(), 0);
    OT_DATA_NODE n = get("emp_id", 2);
    // Null is carried by the node's flag, not by its data; the type stays that of the column.
    EXPECT_TRUE(ot_node_is_null(&n));
    EXPECT_EQ(n.type, OT_TYPE_LONG);
    EXPECT_EQ(takeError(), 0);
}

TEST_F(IndexedItems, BadRowsTypesAndNamesRaiseAndChangeNothing)
{
    struct Case {
        const char* name;
        unsigned long row;
        long error;
    } cases[] = {
        {"emp_id", 1, 20537},   /* a string into a long column */
        {"emp_name", 0, 20539}, /* rows count from 1: 0 is not the current row here */
        {"emp_name", 3, 20539}, /* past the last row */
        {"emp_name", 0x80000000ul, 20539},
    };
    // Each place is written, then read. The read raises only for a bad row: emp_id[1] refuses the
    // string with 20537 but still reads without error, while emp_name[3] fails both ways with
    // 20539.
    for (const Case& c : cases) {
        set(c.name, c.row, text("zz"));
        EXPECT_EQ(takeError(), c.error) << c.name << "[" << c.row << "]";
        get(c.name, c.row);
        EXPECT_EQ(takeError(), c.row >= 1 && c.row <= 2 ? 0 : 20539) << c.name << "[" << c.row << "]";
    }
    EXPECT_EQ(item(1, 1), "Smith");
    EXPECT_EQ(item(1, 2), "1");
    /* a blob column has no script value here */
    get("photo", 1);
    EXPECT_NE(takeError(), 0);

    /* without the rows' item row the access fails where the script sees it */
    RF_MODEL_HOOKS rows = rfModelHooks();
    // Both entries are cleared in a copy and swapped in for the whole process, so the saved table
    // must go back before other code reads items.
    rows.get_item = nullptr;
    rows.set_item = nullptr;
    RF_MODEL_HOOKS saved = rfModelExchangeHooks(rows);
    get("emp_name", 1);
    EXPECT_EQ(takeError(), 20539);
    // takeError above left the texts alone, so the last one belongs to this read.
    EXPECT_EQ(g_texts.back(), "Error accessing external object property emp_name");
    set("emp_name", 1, text("x"));
    EXPECT_EQ(takeError(), 20539);
    rfModelExchangeHooks(saved);
    EXPECT_EQ(item(1, 1), "Smith");
}

/* The data table and the buffers: records as a script reaches them through data, data.<buffer>
 * and <column>.<buffer>; row 1 changed (its original kept), row 2 filtered out. */
struct DataTable : IndexedItems {
    // The steps build on each other: the base fixture makes root, the write through root makes row
    // 1's original, and the filter then moves row 2 away.
    void SetUp() override
    {
        IndexedItems::SetUp();
        RF_GOB* column = nullptr;
        for (int32_t i = 0; i < grid.inst->object_count; i++)
            if (RF_GOB* o = grid.inst->object_order[i]; o->name && strcmp(o->name, "emp_name") == 0)
                column = o;
        ASSERT_NE(column, nullptr);
        // A null column makes a record for the whole table, addressed by row and column; the
        // records made with the column take a row alone.
        hold(&data, rfNewObjectStorage(grid.inst, RF_OSK_DATA, nullptr, "data"));
        hold(&primary, rfNewObjectStorage(grid.inst, RF_OSK_DATA, nullptr, "data.primary"));
        hold(&column_object, rfNewObjectStorage(grid.inst, RF_OSK_OBJECT, column, "emp_name"));
        hold(&column_primary, rfNewObjectStorage(grid.inst, RF_OSK_DATA, column, "emp_name.primary"));
        hold(&column_filter, rfNewObjectStorage(grid.inst, RF_OSK_DATA, column, "emp_name.filter"));
        // Sets data[1, 1] to "Jones", which keeps "Smith" as the item's original.
        call(&root, rfSetPropertyItem, {text("data"), index(1), index(1), text("Jones")});
        ASSERT_EQ(takeError(), 0);
        // Row 1 has emp_id 1 and stays; row 2 has -2 and goes to the filter buffer, where it
        // becomes row 1.
        ASSERT_EQ(rfOpSetFilter(grid.inst, "emp_id > 0"), 0);
        ASSERT_GE(rfOpFilter(grid.inst), 0);
        ASSERT_EQ(rfOpFilteredCount(grid.inst), 1);
    }
    void TearDown() override
    {
        // These go before the base's TearDown, which restores the error hook.
        for (OB_RTINST* o : {&data, &primary, &column_object, &column_primary, &column_filter})
            call(o, rfDestroyObjectStorage, {});
        IndexedItems::TearDown();
    }
    /* The text of a read, "<error>" when it raised, "null" for a null. */
    std::string read(OB_RTINST* self, const char* name, std::vector<unsigned long> at)
    {
        std::vector<OT_DATA_NODE> args{text(name)};
        for (unsigned long i : at)
            args.push_back(index(i));
        OT_DATA_NODE n = call(self, rfGetPropertyItem, args);
        // The error is looked at first, since a read that raised has no value to show.
        if (long e = takeError())
            return "<" + std::to_string(e) + ">";
        if (ot_node_is_null(&n))
            return "null";
        if (n.type == OT_TYPE_STRING)
            return static_cast<const char*>(ot_node_ptr(&n));
        // Prints the node's data as a long, so use read only on string and long columns.
        return std::to_string(static_cast<long>(n.data));
    }
    long write(OB_RTINST* self, const char* name, std::vector<unsigned long> at, OT_DATA_NODE value)
    {
        std::vector<OT_DATA_NODE> args{text(name)};
        for (unsigned long i : at)
            args.push_back(index(i));
        // The value comes after the subscripts, so the routine can tell their number from the
        // argument count.
        args.push_back(value);
        call(self, rfSetPropertyItem, args);
        return takeError();
    }
    qwt::TestInstance data{nullptr, 2};
    qwt::TestInstance primary{nullptr, 2};
    qwt::TestInstance column_object{nullptr, 2};
    qwt::TestInstance column_primary{nullptr, 2};
    qwt::TestInstance column_filter{nullptr, 2};
};

TEST_F(DataTable, ItemsOfEveryBufferAndVersionByRowAndColumn)
{
    struct Case {
        OB_RTINST* self;
        const char* where; /* the script's form */
        const char* name;
        std::vector<unsigned long> at;
        const char* value;
    } cases[] = {
        {&root, "data[1, 1]", "data", {1, 1}, "Jones"},
        {&objects, "object.data[1, 2]", "data", {1, 2}, "1"},
        {&data, "data.primary[1, 1]", "primary", {1, 1}, "Jones"},
        {&primary, "data.primary.current[1, 1]", "current", {1, 1}, "Jones"},
        {&primary, "data.primary.original[1, 1]", "original", {1, 1}, "Smith"},
        {&data, "data.filter[1, 1]", "filter", {1, 1}, "Baker"},
        {&data, "data.filter[1, 2]", "filter", {1, 2}, "-2"},
        {&data, "data.delete[1, 1]", "delete", {1, 1}, "<20539>"}, /* no row there */
        {&column_object, "emp_name.primary[1]", "primary", {1}, "Jones"},
        {&column_primary, "emp_name.primary.original[1]", "original", {1}, "Smith"},
        {&column_object, "emp_name.filter[1]", "filter", {1}, "Baker"},
        {&column_filter, "emp_name.filter.current[1]", "current", {1}, "Baker"},
    };
    // Row 1 answers differently by place: "Jones" is its current value, "Smith" its original, and
    // "Baker" is the filter buffer's own row 1.
    for (const Case& c : cases)
        EXPECT_EQ(read(c.self, c.name, c.at), c.value) << c.where;
}

TEST_F(DataTable, OnlyThePrimaryCurrentValuesAreWritten)
{
    EXPECT_EQ(write(&data, "primary", {1, 2}, number(42)), 0);
    EXPECT_EQ(item(1, 2), "42");
    EXPECT_EQ(write(&column_object, "primary", {1}, text("Lee")), 0);
    EXPECT_EQ(item(1, 1), "Lee");
    // Item 1 went from Smith to Jones to Lee; only the first change set the original.
    EXPECT_EQ(read(&primary, "original", {1, 1}), "Smith") << "the first original stays";
    struct Case {
        OB_RTINST* self;
        const char* where;
        const char* name;
        std::vector<unsigned long> at;
        long error;
    } cases[] = {
        {&primary, "data.primary.original[1, 1]", "original", {1, 1}, 20539},
        {&data, "data.filter[1, 1]", "filter", {1, 1}, 20539},
        {&column_primary, "emp_name.primary.original[1]", "original", {1}, 20539},
        {&root, "data[1, 2] (a long column)", "data", {1, 2}, 20537},
    };
    // The same string goes to each place. The first three are refused for where they are, with
    // 20539; data[1, 2] can be written but is a long column, so the type fails with 20537.
    for (const Case& c : cases)
        EXPECT_EQ(write(c.self, c.name, c.at, text("zz")), c.error) << c.where;
    EXPECT_EQ(item(1, 1), "Lee");
    EXPECT_EQ(item(1, 2), "42");
}

TEST_F(DataTable, WrongSubscriptsAndPlacesRaise)
{
    // Two errors are told apart: 20538 for too many subscripts, 20539 for a place that has no item
    // to give. A single subscript on data.primary counts as the second kind.
    struct Case {
        OB_RTINST* self;
        const char* where;
        const char* name;
        std::vector<unsigned long> at;
        const char* answer;
    } cases[] = {
        {&root, "data[1, 1, 1]", "data", {1, 1, 1}, "<20538>"},
        {&root, "emp_name[1, 1]", "emp_name", {1, 1}, "<20538>"},
        {&column_object, "emp_name.primary[1, 1]", "primary", {1, 1}, "<20538>"},
        {&root, "data[0, 1]", "data", {0, 1}, "<20539>"},
        {&root, "data[1, 0]", "data", {1, 0}, "<20539>"},
        {&root, "data[1, 99]", "data", {1, 99}, "<20539>"},
        {&root, "data[2, 1] (row 2 was filtered out)", "data", {2, 1}, "<20539>"},
        {&root, "data[1, 6] (a blob)", "data", {1, 6}, "<20539>"},
        {&data, "data.current[1, 1]", "current", {1, 1}, "<20539>"},
        {&data, "data.primary[1] (a whole row)", "primary", {1}, "<20539>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(read(c.self, c.name, c.at), c.answer) << c.where;
    // A write counts its subscripts without the value: three are too many here too, and the item
    // stays as it was.
    EXPECT_EQ(write(&root, "data", {1, 1, 1}, text("zz")), 20538);
    EXPECT_EQ(item(1, 1), "Jones");
}

} // namespace
