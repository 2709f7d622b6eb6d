/* The child grids of a saved grid: one definition per child name with its lookup entry and OLE
 * data, a child's definition read back lazily from the report file, the rows of drop-down and
 * nested children, and the element-name limits of the two kinds of storage. */
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>
#include <set>
#include <string>
#include "dlls/qwrfeng/wiring.h"
#include "grid/data/data.h"
#include "grid/export/export.h"
#include "tests/support/storage_stream.h"

namespace {

// The comma expression runs install_wiring while the program's globals are initialized, before any
// test starts; the variable exists only to carry that call.
const bool kWiring = (qw::qwrfeng::install_wiring(), true);

// The child of both drop-downs. Its column names id and label must match ddrf.datacolumn and
// ddrf.displaycolumn in parentSyntax, and Family stores rows by column number: id is 1, label is
// 2. The ole object gives each child binary data to be saved.
const char kChild[] =
    "release 9;\r\nrowframe(units=0 processing=1)\r\n"
    "table(column=(type=long name=id) column=(type=char(20) name=label))\r\n"
    "detail(height=84)\r\n"
    "column(band=detail id=2 x=\"9\" y=\"4\" height=\"76\" width=\"200\" name=label)\r\n"
    "ole(band=detail x=\"300\" y=\"4\" height=\"76\" width=\"200\" name=pic)\r\n";

/* Two drop-down grid columns of one child name, or of the given names. */
std::string parentSyntax(const std::string& first, const std::string& second)
{
    return "release 9;\r\nrowframe(units=0 processing=1)\r\n"
           "table(column=(type=long name=a) column=(type=long name=b))\r\n"
           "detail(height=84)\r\n"
           "column(band=detail id=1 x=\"9\" y=\"4\" height=\"76\" width=\"200\" name=a ddrf.name=\"" +
           first + "\" ddrf.displaycolumn=label ddrf.datacolumn=id)\r\n"
                   "column(band=detail id=2 x=\"220\" y=\"4\" height=\"76\" width=\"200\" name=b ddrf.name=\"" +
           second + "\" ddrf.displaycolumn=label ddrf.datacolumn=id)\r\n";
}

// The text comes from the grid's pool, so it is copied into the result before rfPoolFree gives it
// back.
std::string describe(RF_INSTANCE* grid, const char* what)
{
    char* t = rfDescribeCore(grid, what);
    std::string s = t ? t : "<null>";
    rfPoolFree(grid, t);
    return s;
}

// Copies the value as it lies in memory, which on the little-endian platform gives 1 as the bytes
// 01 00 00 00.
std::string le32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// Names of the elements in the sub-storage sub, as a set, so the order of enumeration does not
// matter. A sub-storage that cannot be opened gives the same empty set as one without elements.
std::set<std::wstring> elementNames(IStorage* storage, const wchar_t* sub)
{
    std::set<std::wstring> names;
    IStorage* s = nullptr;
    if (storage->OpenStorage(sub, nullptr, 0x10, nullptr, 0, &s) != S_OK)
        return names;
    IEnumSTATSTG* e = nullptr;
    if (s->EnumElements(0, nullptr, 0, &e) == S_OK) {
        STATSTG st;
        // Next allocates each name for the caller, who must free it with CoTaskMemFree once it is
        // copied.
        while (e->Next(1, &st, nullptr) == S_OK) {
            names.insert(st.pwcsName);
            CoTaskMemFree(st.pwcsName);
        }
        e->Release();
    }
    s->Release();
    return names;
}

// The number counts from 1, as in the ole_ element names, and 0 means there is no such object.
// Code that indexes object_order with it has to subtract 1.
int oleNumber(RF_INSTANCE* grid)
{
    for (int i = 0; i < grid->object_count; ++i)
        if (grid->object_order[i]->kind == RF_KIND_OLE)
            return i + 1;
    return 0;
}

/* A parent grid whose two drop-down columns keep compiled children (as the presentation keeps
 * them in its edit-style table), each child with rows and an OLE object's data. */
struct Family {
    Family(const std::string& first = "d_child", const std::string& second = "d_child")
        : parent(rfCompile(parentSyntax(first, second).c_str(), error, nullptr, 0))
    {
        // When the syntax does not compile, error holds the message and the children stay null;
        // tests check parent before using the rest.
        if (!parent)
            return;
        // One entry is added to the size of the table for a count of 2, so the table's struct must
        // itself supply the other. The block comes from the parent's pool and is cleared, since
        // only dropdown_grid is filled in below.
        const size_t size = sizeof(RF_EDIT_STYLE_TABLE) + sizeof(RF_EDIT_STYLE);
        auto* styles = static_cast<RF_EDIT_STYLE_TABLE*>(qwstg_alc(parent->stg, size, parent->stg_pool));
        memset(styles, 0, size);
        styles->count = 2;
        RF_EDIT_STYLE* table = styles->entries;
        parent->edit_styles = styles;
        int index = 0;
        // index counts the column objects, not all objects. children and the table have two places
        // each, so the parent syntax must not place more than two columns.
        for (int i = 0; i < parent->object_count; ++i) {
            RF_GOB* o = parent->object_order[i];
            if (o->kind != RF_KIND_COLUMN)
                continue;
            children[index] = rfCompile(kChild, nullptr, nullptr, 0);
            RF_INSTANCE* c = children[index];
            table[index].dropdown_grid = c;
            // Links the column to its child: edit_style_index selects the table entry, whose
            // dropdown_grid is the compiled grid.
            static_cast<RF_GOB_COLUMN*>(o->part)->edit_style_index = static_cast<int16_t>(index);
            for (int r = 0; r < 2; ++r) {
                // The ids differ between the children, 0 and 1 in the first, 10 and 11 in the
                // second, so rows loaded into the wrong child would show.
                rfRowStoreItem(c, r, 1, value<int32_t>(c, 10 * index + r));
                rfRowStoreItem(c, r, 2, qwstg_strdup(c->stg, r ? "second" : "first", c->stg_pool));
            }
            auto* data = static_cast<char*>(qwstg_alc(c->stg, 7, c->stg_pool));
            // Copied by length because the data contain zero bytes, at which a string copy would
            // stop. The 7 leaves out the literal's own terminator.
            memcpy(data, "\x03\0\0\0pic", 7);
            static_cast<RF_GOB_OLE*>(c->object_order[oleNumber(c) - 1]->part)->data = data;
            ++index;
        }
        rfRowStoreItem(parent, 0, 1, value<int32_t>(parent, 1));
    }
    ~Family()
    {
        // The table is detached first so that freeing the parent cannot reach the children through
        // it; they are freed separately just below.
        if (parent)
            parent->edit_styles = nullptr;
        rfFree(parent);
        for (RF_INSTANCE* c : children)
            rfFree(c);
    }
    Family(const Family&) = delete;
    Family& operator=(const Family&) = delete;
    // Puts v into memory of the pool of g, in the form rfRowStoreItem takes. g must be the grid
    // whose row receives the item.
    template <class T> static T* value(RF_INSTANCE* g, T v)
    {
        T* p = static_cast<T*>(qwstg_alc(g->stg, sizeof(T), g->stg_pool));
        *p = v;
        return p;
    }
    char error[RF_COMPILE_ERROR_SIZE];
    RF_INSTANCE* parent;
    RF_INSTANCE* children[2] = {};
};

// The caller owns the storage and releases it. EXPECT is used because an ASSERT cannot return from
// a function that has a result.
IStorage* memoryStorage()
{
    IStorage* s = nullptr;
    EXPECT_EQ(rfStgCreateMemory(nullptr, 0, 0, &s), 0);
    return s;
}

/* A compound file in the temporary folder, whose elements the platform lists. */
struct Compound {
    explicit Compound(const char* leaf)
    {
        char folder[MAX_PATH];
        GetTempPathA(sizeof folder, folder);
        path = std::string(folder) + leaf;
        std::wstring w(path.begin(), path.end());
        EXPECT_EQ(StgCreateDocfile(w.c_str(), 0x1012, 0, &stg), S_OK);
    }
    // The storage is released before the deletion, since the file cannot be removed while it is
    // held open.
    ~Compound()
    {
        if (stg)
            stg->Release();
        DeleteFileA(path.c_str());
    }
    std::string path;
    IStorage* stg = nullptr;
};

std::string tempPath(const char* leaf)
{
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    return std::string(folder) + leaf;
}

std::wstring wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

TEST(ChildGrids, OneDefinitionPerChildName)
{
    Family f;
    ASSERT_NE(f.parent, nullptr) << f.error;
    Compound file("qw_children_one.mtr");
    IStorage* stg = file.stg;
    ASSERT_EQ(rfSaveReportFile(f.parent, stg, 0), 1);
    // Both columns name d_child, so there is one source_1 although the family has two child grids.
    EXPECT_EQ(elementNames(stg, L"rfstg"), (std::set<std::wstring>{L"rflookup", L"source_1", L"object_1"}));
    IStorage* rfstg = nullptr;
    ASSERT_EQ(stg->OpenStorage(L"rfstg", nullptr, 0x10, nullptr, 0, &rfstg), S_OK);
    // The name field is 42 bytes: the 7 characters of d_child and 35 zeros. Two more bytes make
    // the entry 44 long, and with the 4-byte count in front the stream has 48.
    std::string entry = std::string("d_child") + std::string(42 - 7, '\0') + std::string("\x01\x00", 2);
    EXPECT_EQ(qwt::stream_bytes(rfstg, L"rflookup"), le32(1) + entry);
    EXPECT_EQ(qwt::stream_bytes(rfstg, L"source_1"), describe(f.children[0], "rowframe.syntax"));
    rfstg->Release();
    /* the child's OLE data travel as ole_<object>_<child number> */
    std::wstring ole = L"ole_" + std::to_wstring(oleNumber(f.children[0])) + L"_1";
    EXPECT_EQ(elementNames(stg, L"olestg"), (std::set<std::wstring>{ole}));
    IStorage* olestg = nullptr;
    ASSERT_EQ(stg->OpenStorage(L"olestg", nullptr, 0x10, nullptr, 0, &olestg), S_OK);
    EXPECT_EQ(qwt::stream_bytes(olestg, ole.c_str()), std::string("\x03\0\0\0pic", 7));
    olestg->Release();
}

TEST(ChildGrids, AChildDefinitionLoadsFromTheReportFile)
{
    std::string path = tempPath("qw_children.mtr");
    {
        // The block ends the family and releases the storage before the file is loaded, so the
        // child found afterwards can come only from the file.
        Family f("d_child", "d_other_child");
        IStorage* stg = nullptr;
        ASSERT_EQ(StgCreateDocfile(wide(path).c_str(), 0x1012, 0, &stg), S_OK);
        ASSERT_EQ(rfSaveReportFile(f.parent, stg, 0), 1);
        stg->Commit(STGC_DEFAULT);
        stg->Release();
    }
    RF_INSTANCE* parent = rfLoadFile(wide(path).c_str(), nullptr);
    ASSERT_NE(parent, nullptr);
    RF_INSTANCE* child = rfLoadRF(parent, "d_other_child");
    ASSERT_NE(child, nullptr);
    // The same source compiled afresh serves as the reference. Comparing two described syntaxes
    // avoids depending on how the engine lays out the text compared with kChild.
    RF_INSTANCE* reference = rfCompile(kChild, nullptr, nullptr, 0);
    EXPECT_EQ(describe(child, "rowframe.syntax"), describe(reference, "rowframe.syntax"));
    auto* data = static_cast<const char*>(static_cast<RF_GOB_OLE*>(child->object_order[oleNumber(child) - 1]->part)->data);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(data, 7), std::string("\x03\0\0\0pic", 7));
    EXPECT_EQ(rfLoadRF(parent, "d_not_saved"), nullptr) << "the caller falls back to the library list";
    rfFree(child);
    rfFree(reference);
    rfFree(parent);
    DeleteFileA(path.c_str());
}

TEST(ChildGrids, ANameThatDoesNotFitItsEntryIsNotEntered)
{
    // 42 characters would fill the whole name field of a lookup entry and leave no byte for a
    // terminating zero.
    const std::string long_name(42, 'n');
    Family f(long_name, long_name);
    ASSERT_NE(f.parent, nullptr) << f.error;
    Compound file("qw_children_long_name.mtr");
    ASSERT_EQ(rfSaveReportFile(f.parent, file.stg, 0), 1);
    // The save still reports success, but neither a definition nor an object stream is written for
    // the child.
    EXPECT_EQ(elementNames(file.stg, L"rfstg"), (std::set<std::wstring>{L"rflookup"}));
    IStorage* stg = memoryStorage();
    ASSERT_EQ(rfSaveReportFile(f.parent, stg, 0), 1);
    RF_INSTANCE* parent = rfLoadFileBlob(nullptr, nullptr, 0, stg);
    ASSERT_NE(parent, nullptr);
    // The parent and its rows load normally from the memory storage; only the search for the child
    // by name comes back empty.
    ASSERT_EQ(rfLoadDataStorage(stg, parent, 0), 0);
    EXPECT_EQ(rfLoadRF(parent, long_name.c_str()), nullptr);
    rfFree(parent);
    stg->Release();
}

TEST(ChildGrids, DropDownChildrenKeepTheirRows)
{
    Family saved;
    Compound file("qw_children_rows.mtr");
    IStorage* stg = file.stg;
    ASSERT_EQ(rfSaveReportFile(saved.parent, stg, 0), 1);
    // Rows are kept per column, unlike the definition: two children of one name share a source but
    // have a stream each.
    EXPECT_EQ(elementNames(stg, L"neststg"), (std::set<std::wstring>{L"dataddrf_0_1_0", L"dataddrf_0_2_0"}));
    Family loaded;
    // A new family starts with the very rows the saved one has, so they must be cleared or the
    // comparison would pass without anything being loaded.
    for (RF_INSTANCE* c : loaded.children)
        rfResetData(c);
    ASSERT_EQ(rfLoadDataStorage(stg, loaded.parent, 0), 0);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(describe(loaded.children[i], "rowframe.data"), describe(saved.children[i], "rowframe.data"));
}

TEST(ChildGrids, NestedChildRowsAlsoUnderTheOlderName)
{
    Family f;
    RF_INSTANCE* child = f.children[0];
    IStorage* stg = memoryStorage();
    // The 2 passed here becomes part of the element name, datanest_1_2_d_n_1. That is why the load
    // with 3 further down finds nothing and returns -8.
    ASSERT_EQ(rfSaveNestedChild(stg, child, "d_n_1", nullptr, 2, 0), 0);
    std::string bytes = qwt::stream_bytes(stg, L"datanest_1_2_d_n_1");
    ASSERT_NE(bytes, "<none>");
    RF_INSTANCE* into = rfCompile(kChild, nullptr, nullptr, 0);
    EXPECT_EQ(rfLoadNestedData(stg, into, "d_n_1", nullptr, 2, 0), 0);
    EXPECT_EQ(describe(into, "rowframe.data"), describe(child, "rowframe.data"));
    EXPECT_EQ(rfLoadNestedData(stg, into, "d_n_1", nullptr, 3, 0), -8) << "another object's rows are not there";

    /* an older release wrote the name without the underscores after its first eight characters */
    IStorage* older = memoryStorage();
    IStream* old = nullptr;
    // The name is derived from datanest_1_2_d_n_1: the first eight characters, datanest, stay, and
    // _1_2_d_n_1 without underscores is 12dn1. This storage has no element of the newer name, so
    // the load must find the rows under this one.
    ASSERT_EQ(older->CreateStream(L"datanest12dn1", 0x1012, 0, 0, &old), S_OK);
    old->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr);
    old->Release();
    // Clears the rows of the first load, which would otherwise satisfy the comparison below.
    rfResetData(into);
    EXPECT_EQ(rfLoadNestedData(older, into, "d_n_1", nullptr, 2, 0), 0);
    EXPECT_EQ(describe(into, "rowframe.data"), describe(child, "rowframe.data"));
    older->Release();
    rfFree(into);
    stg->Release();
}

TEST(ChildGrids, ElementNamesOverThirtyOneCharacters)
{
    Family f;
    // The name alone has 34 characters, so the element name is over 31 before its datanest part is
    // even added.
    const char* nested = "d_nested_report_with_a_long_name_1";
    IStorage* own = memoryStorage();
    EXPECT_EQ(rfSaveNestedChild(own, f.children[0], nested, nullptr, 1, 0), 0) << "the own storage takes any length";
    own->Release();
    std::string path = tempPath("qw_children_long.mtr");
    IStorage* compound = nullptr;
    ASSERT_EQ(StgCreateDocfile(wide(path).c_str(), 0x1012, 0, &compound), S_OK);
    // The same call as above except for the storage, so the different result is due to the kind of
    // storage alone.
    EXPECT_EQ(rfSaveNestedChild(compound, f.children[0], nested, nullptr, 1, 0), -8) << "the platform's limit";
    compound->Release();
    DeleteFileA(path.c_str());
}

} // namespace
