// Result sets between a grid and native code through the session interface: the rows of a grid,
// held by an object of the system class "ResultSet" as a script's GenerateResultSet leaves them,
// read by native code through the accessor it is given; and a native table made a "ResultSet"
// object from which a grid takes its columns and rows. The object's destroy body gives its result
// set back.
#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "grid/data/data.h"
#include "objects/instances/local/local.h"
#include "sessions/extensions/ext_session.h"
#include "tests/grid_retrieve/fixture.h"
#include "tests/support/pcode_asm.h"
#include "values/values.h"
#include "tests/support/value_receiver.h"

namespace {

constexpr char kSyntax[] =
    "release 9;\ndetail(height=20)\ntable(column=(type=long name=id dbname=\"t.id\") "
    "column=(type=char(10) name=name dbname=\"t.name\") column=(type=decimal(2) name=price dbname=\"t.price\") "
    "column=(type=date name=d dbname=\"t.d\") retrieve=\"SELECT id, name, price, d FROM t\")\n";

// The references a COM object holds now.
unsigned long refs_of(IUnknown* u)
{
    u->AddRef();
    return u->Release();
}

std::vector<unsigned char> text_bytes(const char* t) { return {t, t + std::strlen(t) + 1}; }
template <class T>
std::vector<unsigned char> bytes_of(const T& v)
{
    const auto* p = reinterpret_cast<const unsigned char*>(&v);
    return {p, p + sizeof v};
}

// What a receiver was given.
using Recorder = qwt::ValueRecorder;

// A native table of two columns (long id, string name) and two rows, counting its references.
struct NativeTable : IQW_ExtResultSetAccessor {
    unsigned long QWAPI AddRef() override { return ++refs; }
    unsigned long QWAPI Release() override { return --refs; }
    long QWAPI GetRowCount() override { return 2; }
    long QWAPI GetColumnCount() override { return 2; }
    long QWAPI GetColumnMetaData(long column, char* name, short* type, long) override
    {
        if (name)
            std::strcpy(name, column == 1 ? "id" : "name");
        if (type)
            *type = column == 1 ? 2 : 6;
        return 0;
    }
    long QWAPI GetItemData(long row, long column, IQW_ExtValueReceiver* r) override
    {
        if (column == 1) {
            const long id = row * 10;
            r->SetData(4, &id);
        } else if (row == 1) {
            r->SetData(4, "ten");
        } else {
            r->SetNull();
        }
        return 1;
    }
    unsigned long refs = 1;
};

class GridResultSets : public ::testing::Test {
protected:
    void SetUp() override
    {
        s()->gc_time_limit = 0x7FFFFFFF;
        char module[MAX_PATH];
        ASSERT_NE(GetFullPathNameA("qwcore.dll", MAX_PATH, module, nullptr), 0u);
        ASSERT_EQ(ob_open_typedef_group(s(), module, "_typedef.grp", 0), 1);
        x = ob_get_ext_session(s());
        ASSERT_NE(x, nullptr);
        result_set_class = x->FindClass(x->GetSystemGroup(), "resultset");
        ASSERT_NE(result_set_class, nullptr);
    }
    void TearDown() override { ob_ext_session_destroy(s()); }
    obthis* s() { return session.get(); }

    qwt::TestSession session;
    IQW_ExtSession* x = nullptr;
    QWX_CLASS* result_set_class = nullptr;
};

TEST_F(GridResultSets, NativeCodeReadsTheRowsOfAGridsResultSet)
{
    grtest::GridHost host(kSyntax);
    RF_INSTANCE* g = host.grid;
    ASSERT_NE(g, nullptr);
    const long ids[] = {7, 8};
    PSH_DEC price = {};
    ConvAsciiToDecimal(&price, "-3.25");
    PSH_TIME day = {};
    day.year = 103;  // 2003-07-15
    day.month = 6;
    day.day = 15;
    for (int i = 0; i < 2; ++i) {
        const long row = rfInsertRow(g, 0);
        ASSERT_EQ(rfSetItemLongWorker(g, row, 1, &ids[i]), 0);
        ASSERT_EQ(rfSetItemStringWorker(g, row, 2, i == 0 ? "seven" : nullptr), 0);
        ASSERT_EQ(rfSetItemDecimalWorker(g, row, 3, i == 0 ? &price : nullptr), 0);
        ASSERT_EQ(rfSetItemDateTimeWorker(g, row, 4, i == 0 ? &day : nullptr), 0);
    }
    RF_RESULT_SET* made = nullptr;
    ASSERT_EQ(rfResultSetCreate(g, RF_PRIMARY, &made), 0);
    auto* set = reinterpret_cast<IUnknown*>(made);
    set->AddRef();  // the test's own, to watch the others come and go

    // The script's object holds the grid's result set in its field 1.
    x->PushLocalFrame();
    QWX_OBJECT* object = x->NewObject(result_set_class);
    ASSERT_NE(object, nullptr);
    ob_set_ulong_field(s(), object, 1, reinterpret_cast<unsigned long>(made));
    IQW_ExtResultSetAccessor* a = x->GetNativeResultSet(object);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(refs_of(set), 3u) << "the object's, the test's and the accessor's";

    EXPECT_EQ(a->GetRowCount(), 2);
    ASSERT_EQ(a->GetColumnCount(), 4);
    struct Meta {
        const char* name;
        short type;
    } const meta[] = {{"id", 2}, {"name", 6}, {"price", 5}, {"d", 12}};
    for (long c = 1; c <= 4; ++c) {
        char name[QWX_RESULTSET_NAME_SIZE] = "?";
        short type = -1;
        EXPECT_EQ(a->GetColumnMetaData(c, name, &type, 0), 0) << c;
        EXPECT_STREQ(name, meta[c - 1].name);
        EXPECT_EQ(type, meta[c - 1].type) << c;
    }
    struct Item {
        long row, column;
        std::vector<unsigned char> bytes;  // empty: SetNull
    } const items[] = {
        {1, 1, bytes_of(7L)},
        {1, 2, text_bytes("seven")},
        {1, 3, text_bytes("-3.25")},
        {1, 4, bytes_of(std::array<unsigned short, 4>{2003, 7, 15, 0})},
        {2, 1, bytes_of(8L)},
        {2, 2, {}},
        {2, 3, {}},
        {2, 4, {}},
    };
    for (const Item& item : items) {
        Recorder r;
        EXPECT_EQ(a->GetItemData(item.row, item.column, &r), 1) << item.row << "," << item.column;
        EXPECT_TRUE(r.given);
        EXPECT_EQ(r.null, item.bytes.empty()) << item.row << "," << item.column;
        EXPECT_EQ(r.data, item.bytes) << item.row << "," << item.column;
    }
    x->ReleaseNativeResultSet(a);
    EXPECT_EQ(refs_of(set), 2u);

    // The object goes with its frame: its destroy body gives its reference back, once.
    x->PopLocalFrame();
    EXPECT_EQ(refs_of(set), 1u);
    EXPECT_EQ(set->Release(), 0u);
}

TEST_F(GridResultSets, AGridIsBuiltFromANativeTableMadeAResultSet)
{
    NativeTable table;
    x->PushLocalFrame();
    QWX_OBJECT* object = x->CreateResultSet(&table);
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(ob_rtinst_class_name(object), "resultset");
    EXPECT_EQ(table.refs, 2u) << "the bridge in the object's field holds one";
    auto* made = reinterpret_cast<RF_RESULT_SET*>(ob_get_ulong_field(s(), object, 1));
    ASSERT_NE(made, nullptr);

    RF_INSTANCE* built = nullptr;
    ASSERT_GE(rfGridFromResultSet(nullptr, made, &built), 0);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->definition->column_limit, 3);
    EXPECT_EQ(rfOpRowCount(built), 2);
    double id = 0;
    EXPECT_EQ(rfGetItemDoubleWorker(built, 2, 1, &id, RF_PRIMARY, 0), 0);
    EXPECT_EQ(id, 20.0);
    char out[16] = {};
    EXPECT_EQ(rfGetItemTextWorker(built, 1, 2, out, sizeof out - 1, RF_PRIMARY, 0), 0);
    EXPECT_STREQ(out, "ten");
    EXPECT_EQ(rfGetItemTextWorker(built, 2, 2, out, sizeof out - 1, RF_PRIMARY, 0), RF_E_NULL);
    DS_Destroy(built);

    // Native code reads the object back through a second bridge over the first.
    IQW_ExtResultSetAccessor* a = x->GetNativeResultSet(object);
    ASSERT_NE(a, nullptr);
    Recorder r;
    EXPECT_EQ(a->GetItemData(1, 2, &r), 1);
    EXPECT_EQ(r.data, text_bytes("ten"));
    x->ReleaseNativeResultSet(a);
    EXPECT_EQ(x->GetNativeResultSet(nullptr), nullptr);

    x->PopLocalFrame();
    EXPECT_EQ(table.refs, 1u) << "the destroy body released the bridge, and the bridge the table";
}

}  // namespace
