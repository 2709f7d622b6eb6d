// Result sets over a grid's rows, read through their typed getters, and grids built from them.
#include <deque>
#include <vector>

#include "grid/data/data.h"
#include "grid/data/hooks.h"
#include "grid/data/routines.h"
#include "objects/instances/local/local.h"
#include "tests/support/class_protos.h"
#include "tests/support/pcode_asm.h"
#include "tests/grid_retrieve/fixture.h"
#include "tests/grid_update/two_columns.h"
#include "tests/support/grid_host.h"
#include "values/values.h"

namespace gutest {
/* The operations of the result-set interface in slot order, as another component calls them. Not in
 * the anonymous namespace: the compiler would take a class nobody can derive from as never called. */
struct ResultSet : IUnknown {
    // A call goes by slot number, and the slots follow the order of declaration after the three of
    // IUnknown. Moving, adding or removing an operation here would make every later call land on a
    // different one.
    virtual HRESULT __stdcall GetRowCount(long* count) = 0;
    virtual HRESULT __stdcall GetColumnCount(long* count) = 0;
    // For a char column length is the width, for a decimal column the scale. The two r outputs are
    // set to zero.
    virtual HRESULT __stdcall GetColumnInfo(long column, StringValue** name, long* r1, long* type, long* length,
                                            long* r2) = 0;
    // A null item is no error: the call returns S_OK and sets the output to null. Otherwise the
    // caller gets an object that it has to release.
    virtual HRESULT __stdcall GetString(long row, long column, StringValue** out) = 0;
    virtual HRESULT __stdcall GetDateTime(long row, long column, DateTimeValue** out) = 0;
    virtual HRESULT __stdcall GetDate(long row, long column, DateTimeValue** out) = 0;
    virtual HRESULT __stdcall GetTime(long row, long column, DateTimeValue** out) = 0;
    // A double has no pointer that could be null, so nullness comes back in a flag of its own.
    virtual HRESULT __stdcall GetDouble(long row, long column, double* out, long* is_null) = 0;
    virtual HRESULT __stdcall GetDecimal(long row, long column, DecimalValue** out) = 0;
    // The 12 is the slot counted from zero: 0 to 2 belong to IUnknown and GetRowCount is 3. The
    // call answers E_NOTIMPL.
    virtual HRESULT __stdcall Reserved12(void*) = 0;
};
}  // namespace gutest

namespace {

using grtest::GridHost;
using gutest::ResultSet;

// Nine columns of nine types. Their order must match kCodes in the first test, and columns 2 and 3
// are the ones whose items are read back.
constexpr char kTypes[] =
    "release 9;\ndetail(height=20)\ntable(column=(type=long name=id dbname=\"t.id\") "
    "column=(type=char(10) name=name dbname=\"t.name\") column=(type=number name=amount dbname=\"t.amount\") "
    "column=(type=decimal(2) name=price dbname=\"t.price\") column=(type=date name=d dbname=\"t.d\") "
    "column=(type=datetime name=ts dbname=\"t.ts\") column=(type=time name=tm dbname=\"t.tm\") "
    "column=(type=real name=r dbname=\"t.r\") column=(type=ulong name=u dbname=\"t.u\") "
    "retrieve=\"SELECT id, name, amount, price, d, ts, tm, r, u FROM t\")\n";

TEST(ResultSet, TypedGettersOverTheRowsAndAGridBuiltFromThem)
{
    GridHost h(kTypes);
    RF_INSTANCE* g = h.grid;
    // Puts one null in each column that is read back: row 2 has no name and row 3 no amount. The
    // amounts are 1.5, 3.0 and null. Passing a null pointer to the setter is what stores a null
    // item.
    for (long id : {1L, 2L, 3L}) {
        long row = rfInsertRow(g, 0);
        ASSERT_EQ(rfSetItemLongWorker(g, row, 1, &id), 0);
        ASSERT_EQ(rfSetItemStringWorker(g, row, 2, id == 2 ? nullptr : (id == 1 ? "one" : "three")), 0);
        double amount = id * 1.5;
        ASSERT_EQ(rfSetItemDoubleWorker(g, row, 3, id == 3 ? nullptr : &amount), 0);
    }
    RF_RESULT_SET* made = nullptr;
    ASSERT_EQ(rfResultSetCreate(g, RF_PRIMARY, &made), 0);
    // The handle is used directly as the interface pointer; the cast changes the type and not the
    // address.
    auto* rs = reinterpret_cast<ResultSet*>(made);
    const GUID kId = {0xD8B27656, 0x393B, 0x11D2, {0x92, 0xD4, 0x08, 0x00, 0x09, 0xDC, 0x1C, 0x95}};
    void* same = nullptr;
    // A successful query adds a reference, so the Release that follows must leave 1, the reference
    // held since creation.
    ASSERT_EQ(rs->QueryInterface(kId, &same), S_OK);
    EXPECT_EQ(same, rs);
    EXPECT_EQ(rs->Release(), 1u);
    // The pointer still holds the address from the first query, so finding null afterwards proves
    // that a refused query clears its output.
    const GUID kOther = {0x1, 0x2, 0x3, {0, 0, 0, 0, 0, 0, 0, 4}};
    EXPECT_EQ(rs->QueryInterface(kOther, &same), E_NOINTERFACE);
    EXPECT_EQ(same, nullptr);
    long count = 0;
    ASSERT_EQ(rs->GetRowCount(&count), S_OK);
    EXPECT_EQ(count, 3);
    ASSERT_EQ(rs->GetColumnCount(&count), S_OK);
    ASSERT_EQ(count, 9);
    const long kCodes[] = {2, 6, 4, 5, 12, 14, 13, 3, 10};
    for (long c = 1; c <= 9; c++) {
        // The starting values are ones that no right answer has, so an output left unwritten makes
        // a check fail.
        long type = -1, length = -1, r1 = 7, r2 = 7;
        StringValue* name = nullptr;
        ASSERT_EQ(rs->GetColumnInfo(c, &name, &r1, &type, &length, &r2), S_OK);
        EXPECT_EQ(type, kCodes[c - 1]) << c;
        EXPECT_EQ(r1 + r2, 0);
        if (c == 2 || c == 4) {
            EXPECT_EQ(length, c == 2 ? 10 : 2);  // char(10), and decimal(2)'s scale
        }
        ASSERT_NE(name, nullptr);
        name->Release();
    }
    // Columns count from 1, so 0 and 10 lie just outside the nine. All outputs are null here, and
    // the range check still answers with E_INVALIDARG.
    EXPECT_EQ(rs->GetColumnInfo(0, nullptr, nullptr, nullptr, nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(rs->GetColumnInfo(10, nullptr, nullptr, nullptr, nullptr, nullptr), E_INVALIDARG);
    StringValue* text = nullptr;
    ASSERT_EQ(rs->GetString(1, 2, &text), S_OK);
    ASSERT_NE(text, nullptr);
    const char* chars = nullptr;
    text->GetText(&chars);
    EXPECT_STREQ(chars, "one");
    text->Release();
    // The variable still holds the address of the text released above, so the null below must have
    // been written by this call.
    ASSERT_EQ(rs->GetString(2, 2, &text), S_OK);
    EXPECT_EQ(text, nullptr);                             // a null item
    EXPECT_EQ(rs->GetString(1, 3, &text), E_INVALIDARG);  // not a char column
    double d = 0;
    long is_null = 7;
    // Row 2 holds 2 * 1.5 = 3.0, which binary floating point represents exactly, so plain equality
    // will do. The flag starts at 7 and must be brought to 0.
    ASSERT_EQ(rs->GetDouble(2, 3, &d, &is_null), S_OK);
    EXPECT_EQ(d, 3.0);
    EXPECT_EQ(is_null, 0);
    ASSERT_EQ(rs->GetDouble(3, 3, &d, &is_null), S_OK);
    EXPECT_EQ(is_null, 1);
    EXPECT_EQ(rs->Reserved12(nullptr), E_NOTIMPL);

    RF_INSTANCE* built = nullptr;
    // With no grid to rebuild, a new one is made and handed out through the last argument. It
    // belongs to the test, which destroys it below.
    EXPECT_GE(rfGridFromResultSet(nullptr, made, &built), 0);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(rfOpRowCount(built), 3);
    char out[16] = {};
    // The size passed is one less than the buffer, and the buffer starts zeroed, so a terminating
    // zero remains whatever the length of the text.
    EXPECT_EQ(rfGetItemTextWorker(built, 3, 2, out, sizeof out - 1, RF_PRIMARY, 0), 0);
    EXPECT_STREQ(out, "three");
    EXPECT_EQ(rfGetItemDoubleWorker(built, 1, 3, &d, RF_PRIMARY, 0), 0);
    EXPECT_EQ(d, 1.5);
    // The null name of row 2 must come through as a null, not as an empty text.
    EXPECT_EQ(rfGetItemTextWorker(built, 2, 2, out, sizeof out - 1, RF_PRIMARY, 0), RF_E_NULL);
    DS_Destroy(built);

    // the grid goes: the result set answers, but reads nothing
    DS_Destroy(h.grid);
    // The grid was destroyed by hand, so the host must not keep a pointer to it.
    h.grid = nullptr;
    // The result set lives by its own reference count and outlasts its grid. Without the grid the
    // row count fails with E_FAIL, while a getter rejects its row and column with E_INVALIDARG.
    // The final Release then reaches 0.
    EXPECT_EQ(rs->GetRowCount(&count), E_FAIL);
    EXPECT_EQ(rs->GetString(1, 2, &text), E_INVALIDARG);
    EXPECT_EQ(rs->Release(), 0u);
}

TEST(ResultSet, AGridInQueryModeGivesItsDataRows)
{
    GridHost h(kTypes);
    RF_INSTANCE* g = h.grid;
    for (long id : {1L, 2L}) {
        long row = rfInsertRow(g, 0);
        ASSERT_EQ(rfSetItemLongWorker(g, row, 1, &id), 0);
        ASSERT_EQ(rfSetItemStringWorker(g, row, 2, id == 1 ? "one" : "two"), 0);
    }
    // The answer is the error text, so null and empty both mean success. It comes from the grid's
    // pool and is given back there.
    char* answer = rfModifyCore(g, "rowframe.querymode=yes");
    EXPECT_STREQ(answer ? answer : "", "");
    rfPoolFree(g, answer);
    // Makes sure the mode is really on; otherwise the row count below would prove nothing.
    ASSERT_TRUE(g->state_flags & RF_STATE_QUERY_MODE);
    RF_RESULT_SET* made = nullptr;
    ASSERT_EQ(rfResultSetCreate(g, RF_PRIMARY, &made), 0);
    auto* rs = reinterpret_cast<ResultSet*>(made);
    long count = 0;
    ASSERT_EQ(rs->GetRowCount(&count), S_OK);
    EXPECT_EQ(count, 2) << "the data rows, not the 24 criteria rows";
    StringValue* text = nullptr;
    ASSERT_EQ(rs->GetString(2, 2, &text), S_OK);
    ASSERT_NE(text, nullptr);
    const char* chars = nullptr;
    text->GetText(&chars);
    EXPECT_STREQ(chars, "two");
    text->Release();
    // Creating and reading the result set must not disturb the grid: it is still in query mode,
    // and its primary buffer still holds the 24 criteria rows.
    EXPECT_TRUE(g->state_flags & RF_STATE_QUERY_MODE);
    EXPECT_EQ(g->definition->buffers[RF_PRIMARY].count, 24);
    EXPECT_EQ(rs->Release(), 0u);
}

TEST(ResultSet, AGridWindowTakesTheColumnsAndRowsOfAResultSet)
{
    gutest::WindowClasses classes;
    GridHost source(kTypes);
    for (long id : {4L, 5L}) {
        long row = rfInsertRow(source.grid, 0);
        ASSERT_EQ(rfSetItemLongWorker(source.grid, row, 1, &id), 0);
        ASSERT_EQ(rfSetItemStringWorker(source.grid, row, 2, id == 4 ? "four" : "five"), 0);
    }
    RF_RESULT_SET* made = nullptr;
    ASSERT_EQ(rfResultSetCreate(source.grid, RF_PRIMARY, &made), 0);
    // The inner block destroys the window, and the grid in it, before the result set is released.
    // The Release after the block must then reach 0, which shows that the rebuilt grid left no
    // reference behind.
    qwt::GridHost host;
    {
        qwt::GridWindow window(host, gutest::kTwoColumns);
        RF_INSTANCE* old = window.instance();
        ASSERT_NE(old, nullptr);
        // Gives the old grid a row of its own. If rebuilding added rows instead of replacing them,
        // the count below would be 3 and not 2.
        gutest::retrievedRow(old, 7, "gone");
        RF_INSTANCE* built = nullptr;
        EXPECT_GE(rfGridFromResultSet(old, made, &built), 0);
        // the window keeps its grid, which now has the result set's nine columns and two rows
        ASSERT_EQ(built, old);
        EXPECT_EQ(rfInstanceFromWindow(window.window()), built);
        EXPECT_EQ(built->hwnd, window.window());
        // The limit is one above the highest column number: nine columns give 10.
        EXPECT_EQ(built->definition->column_limit, 10);
        EXPECT_EQ(rfOpRowCount(built), 2);
        char out[16] = {};
        EXPECT_EQ(rfGetItemTextWorker(built, 2, 2, out, sizeof out - 1, RF_PRIMARY, 0), 0);
        EXPECT_STREQ(out, "five");
        // the window goes on working with it
        SendMessageA(window.window(), WM_SIZE, 0, MAKELPARAM(150, 80));
        UpdateWindow(window.window());
        EXPECT_TRUE(window.alive());
    }
    EXPECT_EQ(reinterpret_cast<ResultSet*>(made)->Release(), 0u);
}

/* A windowless grid rebuilt from a result set keeps what its host set on it: the notification
 * callback (it is still told of a row change), the event masks, the library list and the title. */
int g_notified = 0;
// Counts calls and ignores what they say.
void CALLBACK countNotification(HWND, UINT, WPARAM, LPARAM, void*) { ++g_notified; }

TEST(ResultSet, AWindowlessGridRebuiltKeepsItsHostsSettings)
{
    GridHost source(kTypes);
    for (long id : {4L, 5L}) {
        long row = rfInsertRow(source.grid, 0);
        ASSERT_EQ(rfSetItemLongWorker(source.grid, row, 1, &id), 0);
    }
    RF_RESULT_SET* made = nullptr;
    ASSERT_EQ(rfResultSetCreate(source.grid, RF_PRIMARY, &made), 0);
    RF_INSTANCE* old = qwt::CompileGrid(gutest::kTwoColumns);
    ASSERT_NE(old, nullptr);
    rfSetupInstance(old);
    DS_SetNotifyFunc(old, countNotification);
    // Each mask has a single bit cleared, bit 0 in the first and bit 30 in the second. They thus
    // differ from all ones and from each other, and a mask that was reset or swapped with the
    // other would be noticed.
    ASSERT_EQ(rfSetEventFlags(nullptr, 0xFFFFFFFEu, 0xBFFFFFFFu, old), 0);
    const char* libraries[] = {"first.qwd", "second"};
    ASSERT_EQ(rfSetLibrary(old, libraries, 2), 0);
    old->message_title = qwstg_strdup(old->stg, "Host title", old->stg_pool);

    RF_INSTANCE* built = nullptr;
    EXPECT_GE(rfGridFromResultSet(old, made, &built), 0);
    // The instance is rebuilt in place, so pointers the host already holds stay good, and one
    // rfFree at the end covers both names.
    ASSERT_EQ(built, old);
    EXPECT_EQ(rfOpRowCount(built), 2);
    EXPECT_EQ(built->notify_func, reinterpret_cast<void*>(countNotification));
    EXPECT_EQ(built->event_mask[0], 0xFFFFFFFEu);
    EXPECT_EQ(built->event_mask[1], 0xBFFFFFFFu);
    ASSERT_EQ(built->library_count, 2);
    auto* names = static_cast<char**>(built->library_list);
    EXPECT_STREQ(names[0], "first.qwd");
    EXPECT_STREQ(names[1], "second");
    EXPECT_EQ(built->library_search, built->library_list) << "a library file is searched";
    ASSERT_NE(built->message_title, nullptr);
    EXPECT_STREQ(built->message_title, "Host title");
    // Cleared just before the row change, so that notifications sent while the grid was being
    // rebuilt cannot satisfy the check.
    g_notified = 0;
    rfSetCurrentRow(built, 1, 0, 1);
    EXPECT_GT(g_notified, 0) << "the callback hears of the row change";
    rfFree(built);
    EXPECT_EQ(reinterpret_cast<ResultSet*>(made)->Release(), 0u);
}

/* The two script routines over a script session: a "ResultSet" class of the test group (its
 * class definition, the result set's handle and the source object) and a data store's object. */
class ResultSetRoutines : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters, since each class uses the id of an earlier one as a field type. A
        // "resultset" object has the handle as an unsigned long in field 1 and the source object
        // in field 2; the frame has a result set in its field 0.
        holder_class = declare("ds_holder", {kNullObject});
        result_set_class = declare("resultset", {kNullObject, {0, OT_FLAGS_INLINE32 | OT_FLAG_NULL, OT_TYPE_ULONG},
                                                 {0, OT_FLAGS_NULL_APART, holder_class}});
        frame_class = declare("n_frame", {{0, OT_FLAGS_NULL_APART, result_set_class}});
        object = create(holder_class);
        frame = create(frame_class);
        ASSERT_TRUE(object && frame);
        // Counted records keep both through collections.
        object->addReference(&held, 0, "test", 1);
        held = object;
        frame->addReference(&frame_held, 0, "test", 2);
        frame_held = frame;
        // The hooks stand in for the script side. They are lambdas without captures, as plain
        // function pointers require, so the class they report has to be a static that a test can
        // change. The window handle they report is null.
        RF_SCRIPT_HOOKS rows = {};
        rows.system_class = [](obthis*, OB_RTINST*) -> unsigned short { return g_class; };
        rows.grid_handle = [](obthis*, OB_RTINST*) -> HWND { return nullptr; };
        // The exchange returns the hooks that were in place, and TearDown puts them back.
        saved = rfScriptExchangeHooks(rows);
    }
    void TearDown() override
    {
        rfScriptExchangeHooks(saved);
        // Each object is destroyed only while its counted record still points to it.
        if (frame_held)
            ob_destroy_obinst(s(), frame);
        if (held)
            ob_destroy_obinst(s(), object);
    }
    // Declares a class in the session's group and gives it the listed fields, numbered from 0 in
    // the order given.
    unsigned short declare(const char* name, std::vector<OT_DATA_NODE> fields)
    {
        unsigned long status = 99;
        const unsigned short id = ob_type_declare_class(s(), g(), name, 2, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS, 0, &status);
        OB_GROUP* group = g();
        // The lookup takes the group and the id by address and may change them, so it works on
        // copies and the id returned below stays the declared one.
        unsigned short class_id = id;
        OB_CLASS_ENTRY* e = ob_get_class_entry(s(), &group, &class_id);
        if (e && e->record) {
            // The class entry keeps a bare pointer to the field list, so the list must never move.
            // Adding to the end of a deque leaves its existing elements where they are, which a
            // vector of vectors would not guarantee for the elements themselves.
            images.push_back(std::move(fields));
            e->image = reinterpret_cast<OB_IMAGE_NODE*>(images.back().data());
            e->record->image_items = static_cast<unsigned short>(images.back().size());
        }
        qwt::give_protos(s(), g(), id, {{"constructor", {}, 0, true}, {"destructor", {}, 0, true}});
        return id;
    }
    // A failed creation is recorded and null returned, because the ASSERT macros cannot be used in
    // a function that returns a value. SetUp does its own check of the objects for that reason.
    OB_RTINST* create(unsigned short id)
    {
        OB_RTINST* made = nullptr;
        EXPECT_EQ(ob_create_local_object(s(), g(), id, nullptr, &made), 0);
        return made;
    }
    // Packs arguments the way the routines receive them: filled from the front, with unused places
    // zero and the count in both fields. Pointers travel as long, which requires that a pointer be
    // no wider than a long. The calling object is the data store's object in every call.
    qw::grid::data::RoutineCall call(std::initializer_list<long> args)
    {
        qw::grid::data::RoutineCall c = {};
        c.s = s();
        c.count = static_cast<unsigned long>(args.size());
        c.given = static_cast<int>(args.size());
        int i = 0;
        for (long a : args)
            c.arg[i++] = a;
        c.object = object;
        return c;
    }
    obthis* s() { return session.get(); }
    OB_GROUP* g() { return session.group(); }

    static constexpr OT_DATA_NODE kNullObject{0, OT_FLAGS_NULL_APART, OT_TYPE_ANY};
    // Shared by all tests of the class, so a test that changes it has to set it back.
    static inline unsigned short g_class = 16499;
    std::deque<std::vector<OT_DATA_NODE>> images;  // outlives the session, which holds the entries
    qwt::TestSession session;
    unsigned short result_set_class = 0, holder_class = 0, frame_class = 0;
    OB_RTINST* object = nullptr;  // the data store's script object
    OB_RTINST* frame = nullptr;   // holds the script's ResultSet variable
    OB_RTINST* held = nullptr;
    OB_RTINST* frame_held = nullptr;
    RF_SCRIPT_HOOKS saved = {};
};

TEST_F(ResultSetRoutines, AScriptHandsRowsOnAsAResultSetAndBuildsAGridFromIt)
{
    GridHost source(kTypes);
    for (long id : {8L, 9L}) {
        long row = rfInsertRow(source.grid, 0);
        ASSERT_EQ(rfSetItemLongWorker(source.grid, row, 1, &id), 0);
        ASSERT_EQ(rfSetItemStringWorker(source.grid, row, 2, id == 8 ? "eight" : "nine"), 0);
    }
    // The script's variable of the class ResultSet.
    OT_REFPAK* pack = ot_build_field_refpak(s(), qwt::kTestGroupId, frame, 0, 0, 0);
    ASSERT_NE(pack, nullptr);
    OT_DATA_NODE variable = {reinterpret_cast<unsigned long>(pack), OT_PASS_BYREF, result_set_class};

    // The second argument is the buffer code, and 7 names no buffer.
    auto bad_buffer = call({reinterpret_cast<long>(&variable), 7});
    EXPECT_EQ(qw::grid::data::rw_generate_result_set_rs(source.grid, bad_buffer), RF_E_NO_GRID);
    OT_DATA_NODE plain = {0, OT_FLAGS_NULL_APART, result_set_class};
    auto not_by_reference = call({reinterpret_cast<long>(&plain)});
    EXPECT_EQ(qw::grid::data::rw_generate_result_set_rs(source.grid, not_by_reference), -1);

    // With the buffer left out the rows come from the primary buffer. The script routines report
    // success as 1, where the functions beneath them use 0.
    auto generate = call({reinterpret_cast<long>(&variable)});
    ASSERT_EQ(qw::grid::data::rw_generate_result_set_rs(source.grid, generate), 1);
    OB_RTINST* rs_object = ob_get_inst_field(s(), frame, 0);
    ASSERT_NE(rs_object, nullptr);
    EXPECT_STREQ(ob_rtinst_class_name(rs_object), "resultset");
    // The handle is the interface pointer itself, kept in field 1 as a plain number.
    auto* rs = reinterpret_cast<ResultSet*>(ob_get_ulong_field(s(), rs_object, 1));
    ASSERT_NE(rs, nullptr);
    long rows = 0;
    EXPECT_EQ(rs->GetRowCount(&rows), S_OK);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(ob_get_inst_field(s(), rs_object, 2), object) << "the grid's script object";

    // A data store's grid takes the result set's columns and rows.
    GridHost target(gutest::kTwoColumns);
    gutest::retrievedRow(target.grid, 7, "gone");
    // Ties the script object to the grid that is about to be rebuilt. The tie has to survive, so
    // vm_object is checked again afterwards.
    ob_set_underlying_object(s(), object, target.grid);
    auto from = call({reinterpret_cast<long>(rs_object)});
    ASSERT_EQ(qw::grid::data::rw_create_from_rs(target.grid, from), 1);
    EXPECT_EQ(target.grid->definition->column_limit, 10);
    EXPECT_EQ(rfOpRowCount(target.grid), 2);
    char out[16] = {};
    EXPECT_EQ(rfGetItemTextWorker(target.grid, 1, 2, out, sizeof out - 1, RF_PRIMARY, 0), 0);
    EXPECT_STREQ(out, "eight");
    EXPECT_NE(target.grid->object_storage, nullptr) << "dot notation reaches the new contents";
    EXPECT_EQ(target.grid->vm_object, object);

    // No result set, a result set object without a handle, or a grid control without a window.
    auto none = call({0});
    EXPECT_EQ(qw::grid::data::rw_create_from_rs(target.grid, none), -1);
    // A freshly created object has its handle field still null, which the routine must refuse just
    // like a missing argument.
    OB_RTINST* empty = create(result_set_class);
    auto no_handle = call({reinterpret_cast<long>(empty)});
    EXPECT_EQ(qw::grid::data::rw_create_from_rs(target.grid, no_handle), -1);
    ob_destroy_obinst(s(), empty);
    // With this class the routine wants a window for the grid, and the hook's window handle is
    // null, so the same result set that worked above is now refused.
    g_class = 16498;
    auto windowless_control = call({reinterpret_cast<long>(rs_object)});
    EXPECT_EQ(qw::grid::data::rw_create_from_rs(target.grid, windowless_control), -1);
    g_class = 16499;

    ot_free_refpak(s(), pack);
    // A number in a field does not release what it points to, so the test gives up the reference
    // itself.
    rfResultSetRelease(reinterpret_cast<RF_RESULT_SET*>(rs));
}

}  // namespace
