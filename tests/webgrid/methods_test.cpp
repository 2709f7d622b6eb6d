// The component's methods as a page calls them through IDispatch, a table of calls per group of
// methods over the fixture's three rows (ids 1, 2, 3, names "one", "two", "three", prices 1.25,
// 2.5, 30): each call with its arguments and the answer worked out by hand from those rows.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <fstream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "tests/support/qwlib/executable.h"
#include "tests/support/qwlib/group_model.h"
#include "tests/support/qwlib/library.h"
#include "tests/support/qwlib/system_types.h"
#include "tests/support/qwlib/vtable.h"
#include "tests/webgrid/component_fixture.h"

namespace {

using namespace qwt::webgrid;

// The fixture's grid with a control for the price column as well.
const std::string kPriced = std::string(kSyntax) +
                            "column(band=detail id=3 name=price x=\"140\" y=\"0\" width=\"60\" height=\"16\" "
                            "tabsequence=30)\n";

// One argument of a call: a text, a number (long or short, as the method takes it), a real or a
// flag.
using In = std::variant<const char*, long, double, bool>;

// What a call answers: a text, a number or a real.
struct Expect {
    enum Kind { kText, kNumber, kReal } kind;
    std::string text;
    long number = 0;
    double real = 0;
    Expect(const char* t) : kind(kText), text(t) {}
    Expect(long n) : kind(kNumber), number(n) {}
    Expect(int n) : kind(kNumber), number(n) {}
    Expect(double d) : kind(kReal), real(d) {}
};

struct Step {
    const char* method;
    std::vector<In> args;
    Expect answer;
};

class Methods : public Component {
protected:
    // Makes each call in order and compares its answer.
    void run(const std::vector<Step>& steps)
    {
        for (size_t i = 0; i < steps.size(); ++i) {
            const Step& s = steps[i];
            std::vector<Arg> args;
            for (const In& in : s.args)
                std::visit([&](auto v) { args.push_back(Arg(v)); }, in);
            const Answer a = call(s.method, std::move(args));
            const std::string where = "step " + std::to_string(i + 1) + ": " + s.method;
            ASSERT_EQ(a.hr, S_OK) << where;
            switch (s.answer.kind) {
            case Expect::kText:
                EXPECT_EQ(a.text(), s.answer.text) << where;
                break;
            case Expect::kNumber:
                EXPECT_EQ(a.number(), s.answer.number) << where;
                break;
            case Expect::kReal:
                EXPECT_DOUBLE_EQ(a.real(), s.answer.real) << where;
                break;
            }
        }
    }
};

TEST_F(Methods, CurrentRowAndColumnFindAndRowsOfTheBuffers)
{
    retrieved(kPriced.c_str());
    run({
        {"setrow", {2L}, 1},
        {"getrow", {}, 2},
        {"setrow", {9L}, -1},  // beyond the rows: the current row stays
        {"getrow", {}, 2},
        {"setcolumn", {"name"}, 1},
        {"getcolumn", {}, 2},
        {"getcolumnname", {}, "name"},
        {"setcolumnbycolnum", {3L}, 1},
        {"getcolumn", {}, 3},
        {"getcolumnname", {}, "price"},
        {"find", {"price > 2", 1L, 3L}, 2},
        {"find", {"name = 'three'", 1L, 3L}, 3},
        {"find", {"price > 2", 3L, 1L}, 3},  // searching back from the last row
        {"find", {"price > 100", 1L, 3L}, 0},
        {"groupcalc", {}, 1},
        {"setdetailheight", {1L, 3L, 30L}, 1},
        {"setposition", {"name", "detail", true}, 1},
        {"setposition", {"nosuch", "detail", false}, -1},
        {"deleterow", {1L}, 1},
        {"deleterow", {9L}, -1},
        {"rowcount", {}, 2},
        {"deletedcount", {}, 1},
        {"getitemstring", {1L, "name"}, "two"},
        {"getitemstringex", {1L, "name", "delete!", false}, "one"},
        {"rowsdiscard", {1L, 1L, "delete!"}, 1},
        {"deletedcount", {}, 0},
        {"rowsdiscard", {1L, 2L, "primary!"}, 1},
        {"rowcount", {}, 0},
        {"retrieve", {}, 3},
        {"rowsdiscard", {1L, 2L, "primary!"}, 1},
        {"rowcount", {}, 1},
        {"getitemstring", {1L, "name"}, "three"},
        {"reset", {}, 1},
        {"rowcount", {}, 0},
    });
}

TEST_F(Methods, GroupChangesFollowTheGroupColumn)
{
    retrieved((std::string(kSyntax) + "group(level=1 header.height=10 trailer.height=10 by=(\"name\"))\n").c_str());
    run({
        {"findgroupchange", {1L, 1L}, 1},
        {"findgroupchange", {2L, 1L}, 2},
        // Row 2 named as row 1: one group of two rows, then "three".
        {"setitemstring", {2L, "name", "one"}, 1},
        {"groupcalc", {}, 1},
        {"findgroupchange", {2L, 1L}, 3},
        {"findgroupchange", {4L, 1L}, 0},
    });
}

TEST_F(Methods, ColumnFormatsRulesAndValueLists)
{
    retrieved(kPriced.c_str());
    run({
        {"setformat", {"price", "#,##0.00"}, 1},
        {"getformat", {"price"}, "#,##0.00"},
        {"getformatbycolnum", {3L}, "#,##0.00"},
        {"setformatbycolnum", {3L, "0.0"}, 1},
        {"getformat", {"price"}, "0.0"},
        {"setvalidate", {"price", "price > 0"}, 1},
        {"getvalidate", {"price"}, "price > 0"},
        {"getvalidatebycolnum", {3L}, "price > 0"},
        {"setvalidatebycolnum", {2L, "len(name) > 1"}, 1},
        {"getvalidate", {"name"}, "len(name) > 1"},
        {"setvalue", {"name", 1L, "Eins\tone"}, 1},
        {"getvalue", {"name", 1L}, "Eins\tone"},
        {"setvaluebycolnum", {2L, 2L, "Zwei\ttwo"}, 1},
        {"getvaluebycolnum", {2L, 2L}, "Zwei\ttwo"},
        {"getvalue", {"name", 3L}, ""},
        {"clearvalues", {"name"}, 1},
        {"getvalue", {"name", 1L}, ""},
        {"setvaluebycolnum", {3L, 1L, "Low\t1.25"}, 1},
        {"getvaluebycolnum", {3L, 1L}, "Low\t1.25"},
        {"clearvaluesbycolnum", {3L}, 1},
        {"getvaluebycolnum", {3L, 1L}, ""},
    });
}

TEST_F(Methods, ItemNumbersTextsAndStatesByNameNumberAndBuffer)
{
    retrieved(kPriced.c_str());
    run({
        {"getitemnumberbycolnum", {2L, 3L}, 2.5},
        {"getitemnumberex", {2L, "price", "primary!", false}, 2.5},
        {"setitemnumber", {2L, "price", 7.5}, 1},
        {"getitemnumber", {2L, "price"}, 7.5},
        {"getitemnumberex", {2L, "price", "primary!", true}, 2.5},  // the value retrieved
        {"setitemnumberbycolnum", {1L, 3L, 8.25}, 1},
        {"getitemnumberbycolnumex", {1L, 3L, "primary!", false}, 8.25},
        {"getitemnumberbycolnumex", {1L, 3L, "primary!", true}, 1.25},
        {"setitemstring", {1L, "name", "uno"}, 1},
        {"getitemstringex", {1L, "name", "primary!", true}, "one"},
        {"getitemstringbycolnumex", {1L, 2L, "primary!", false}, "uno"},
        {"getitemstatusbycolnum", {1L, 2L, "primary"}, "DataModified!"},
        {"setitemstatusbycolnum", {1L, 2L, "primary!", "NotModified!"}, 1},
        {"getitemstatus", {1L, "name", "primary!"}, "NotModified!"},
        {"setitemstatus", {3L, "name", "primary!", "DataModified!"}, 1},
        {"getitemstatusbycolnum", {3L, 2L, "primary"}, "DataModified!"},
    });
}

// The grid formats texts only (a number column is refused with a runtime error, see the failures
// below): a mask of the name column puts a dash after the first letter.
TEST_F(Methods, FormattedAndUnformattedItemTexts)
{
    retrieved(kPriced.c_str());
    run({
        {"setformat", {"name", "@-@@"}, 1},
        {"getitemformattedstring", {1L, "name"}, "o-ne"},
        {"getitemformattedstringbycolnum", {2L, 2L}, "t-wo"},
        {"getitemformattedstringex", {2L, "name", "primary!", false}, "t-wo"},
        {"setitemstring", {2L, "name", "dos"}, 1},
        {"getitemformattedstringbycolnumex", {2L, 2L, "primary!", false}, "d-os"},
        {"getitemformattedstringbycolnumex", {2L, 2L, "primary!", true}, "t-wo"},
        {"getitemunformattedstring", {1L, "name"}, "one"},
        {"getitemunformattedstringbycolnum", {2L, 2L}, "dos"},
        {"getitemunformattedstringex", {2L, "name", "primary!", false}, "dos"},
        {"getitemunformattedstringbycolnumex", {2L, 2L, "primary!", true}, "two"},
    });
}

TEST_F(Methods, DatesAndTimesByColumnNumberAndBuffer)
{
    ASSERT_EQ(call("create", {Arg("release 9;\ndetail(height=20)\ntable(column=(type=date name=d) "
                                  "column=(type=datetime name=dt) column=(type=time name=t))\n")})
                  .text(),
              "");
    run({
        {"insertrow", {0L}, 1},
        {"setitemdatebycolnum", {1L, 1L, "2001-02-03"}, 1},
        {"getitemdatebycolnum", {1L, 1L}, "February 3, 2001"},
        {"getitemdatebycolnumex", {1L, 1L, "primary!", false}, "February 3, 2001"},
        {"getitemdateex", {1L, "d", "primary!", false}, "February 3, 2001"},
        {"getitemdateex", {1L, "d", "primary!", true}, "February 3, 2001"},  // a new row keeps no original
        {"setitemtimebycolnum", {1L, 3L, "13:04:05"}, 1},
        {"getitemtime", {1L, "t"}, "13:04:05"},
        {"getitemtimebycolnumex", {1L, 3L, "primary!", false}, "13:04:05"},
        {"getitemtimeex", {1L, "t", "primary!", false}, "13:04:05"},
        {"setitemdatetime", {1L, "dt", "2001-02-03 10:20:30"}, 1},
        {"getitemdatetimebycolnum", {1L, 2L}, "February 3, 2001 10:20:30"},
        {"getitemdatetimebycolnumex", {1L, 2L, "primary!", false}, "February 3, 2001 10:20:30"},
    });
}

TEST_F(Methods, UpdatesReselectsAndSelectsAgainstTheDatabase)
{
    retrieved(kPriced.c_str());
    run({
        {"setitemstring", {1L, "name", "uno"}, 1},
        {"updateex", {true, false}, 1},
        {"modifiedcount", {}, 1},  // the flags were kept
        {"resetupdate", {}, 1},
        {"modifiedcount", {}, 0},
        {"setitemstring", {2L, "name", "dos"}, 1},
        {"updateex", {true, true}, 1},
        {"modifiedcount", {}, 0},
    });
    EXPECT_EQ(stored_names(database), "uno;dos;three;");
    // A row changed behind the grid's back is read again.
    ASSERT_TRUE(run_sql(database, {"UPDATE wg_t SET name = 'tres' WHERE id = 3"}));
    run({
        {"getitemstring", {3L, "name"}, "three"},
        {"reselectrow", {3L}, 1},
        {"getitemstring", {3L, "name"}, "tres"},
        {"getitemstatus", {3L, "name", "primary!"}, "NotModified!"},
        {"reselectrow", {9L}, -1},
        {"setsqlselect", {"SELECT id, name, price FROM wg_t WHERE id >= 2 ORDER BY id"}, 1},
        {"retrieve", {}, 2},
        {"getitemstring", {1L, "name"}, "dos"},
        {"getitemstring", {2L, "name"}, "tres"},
    });
}

TEST_F(Methods, ImportsRowsFromText)
{
    retrieved(kPriced.c_str());
    run({
        {"importstring", {"4\tfour\t4"}, 1},
        {"rowcount", {}, 4},
        {"getitemstring", {4L, "name"}, "four"},
        {"getitemnumber", {4L, "price"}, 4.0},
        // Of two CSV lines the second only, into all three columns.
        {"importstringex", {"CSV!", "5,five,5\r\n6,six,6", 2L, 2L, 1L, 3L, 1L}, 1},
        {"rowcount", {}, 5},
        {"getitemstring", {5L, "name"}, "six"},
        {"getitemnumber", {5L, "price"}, 6.0},
    });
}

std::string file_text(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(Methods, SavesTheRowsAsFiles)
{
    retrieved(kPriced.c_str());
    const std::string csv = temp_file("qwc") + ".csv";
    run({{"saveas", {csv.c_str(), "CSV!", true}, 1}});
    EXPECT_EQ(file_text(csv), "id,name,price\r\n1,one,1.25\r\n2,two,2.5\r\n3,three,30\r\n");
    const std::string text = temp_file("qwt") + ".txt";
    run({{"saveas", {text.c_str(), "Text!", false}, 1}});
    EXPECT_EQ(file_text(text), "1\tone\t1.25\r\n2\ttwo\t2.5\r\n3\tthree\t30\r\n");
    // A type text that names no type is a null type, which the grid refuses: a null result (the
    // call shape's 32767) and no file.
    const std::string none = temp_file("qwn") + ".out";
    run({{"saveas", {none.c_str(), "nosuch", true}, 32767}});
    EXPECT_EQ(GetFileAttributesA(none.c_str()), INVALID_FILE_ATTRIBUTES);
    DeleteFileA(csv.c_str());
    DeleteFileA(text.c_str());
    // The forms the outside readers take (webgrid_saveas_readers reads them after this test).
    CreateDirectoryA("webgrid_saveas", nullptr);
    run({
        {"saveas", {"webgrid_saveas\\rows.csv", "CSV!", true}, 1},
        {"saveas", {"webgrid_saveas\\rows.xml", "XML!", true}, 1},
        {"saveas", {"webgrid_saveas\\rows.html", "HTMLTable!", true}, 1},
    });
}

TEST_F(Methods, TheLastErrorIsTheGridsOwn)
{
    // A grid without a transaction cannot retrieve, and says why.
    ASSERT_EQ(call("create", {Arg(kPriced.c_str())}).text(), "");
    run({
        {"retrieve", {}, -1},
        {"getlasterrorstring", {}, "Database transaction information not available.\r\n\r\nCall SetTrans or SetTransObject function."},
        {"getlasterror", {}, -1},
    });
}

// With the server-side state kept, the page leaves the transaction open for the next request
// (EnableCommit) instead of completing it.
TEST_F(Traced, TheServerSideStateKeepsThePageFromCompletingTheTransaction)
{
    EXPECT_EQ(call("setserversidestate", {Arg(true)}).text(), "");
    recorded().lines.clear();
    call("generate");
    EXPECT_TRUE(has("vote EnableCommit")) << all();
    EXPECT_FALSE(has("vote SetComplete")) << all();
    EXPECT_EQ(call("setserversidestate", {Arg(false)}).text(), "");
    recorded().lines.clear();
    call("generate");
    EXPECT_TRUE(has("vote SetComplete")) << all();
}

// The description of the thread's COM error information, "" when there is none.
std::string error_description()
{
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || !info)
        return "";
    BSTR text = nullptr;
    info->GetDescription(&text);
    info->Release();
    const std::string d = narrow(text);
    SysFreeString(text);
    return d;
}

constexpr HRESULT kInvokeFailed = -8319;

// A runtime error the grid raises ends the routine: the call fails with the invocation's status
// and leaves the error's text in the thread's COM error information.
TEST_F(Methods, ARuntimeErrorOfTheGridFailsTheCallWithItsText)
{
    retrieved(kPriced.c_str());
    struct Case {
        const char* method;
        std::vector<In> args;
        const char* error;
    } cases[] = {
        {"setformat", {"nosuch", "0"}, "Invalid Rowframe row/column specified"},
        {"getitemnumber", {9L, "price"}, "Invalid Rowframe row/column specified"},
        {"getitemstring", {4L, "name"}, "Invalid Rowframe row/column specified"},
        // The grid formats texts only.
        {"getitemformattedstring", {1L, "price"}, "Rowframe column type does not match GetItem type"},
        {"getitemunformattedstringbycolnum", {1L, 3L}, "Rowframe column type does not match GetItem type"},
    };
    for (const Case& k : cases) {
        std::vector<Arg> args;
        for (const In& in : k.args)
            std::visit([&](auto v) { args.push_back(Arg(v)); }, in);
        SetErrorInfo(0, nullptr);
        EXPECT_EQ(call(k.method, std::move(args)).hr, kInvokeFailed) << k.method;
        EXPECT_EQ(error_description().rfind(k.error, 0), 0u) << k.method << ": " << error_description();
    }
    // The grid is still there.
    run({{"getitemstring", {3L, "name"}, "three"}});
}

// A copy of qwrfweb.dll whose appended library's nv_remote_rowframe has one routine only,
// rowcount answering 7: the names of the interface are all there, the routines behind them not.
class CutLibrary : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CoInitialize(nullptr); }
    static void TearDownTestSuite() { CoUninitialize(); }
    void SetUp() override
    {
        char here[MAX_PATH];
        GetModuleFileNameA(GetModuleHandleA(nullptr), here, MAX_PATH);
        std::string folder = here;
        folder.resize(folder.find_last_of('\\') + 1);
        path = folder + "qwrfweb_cut" + std::to_string(GetCurrentProcessId()) + ".dll";
        qwlib::Typedef t;
        t.cls("nv_remote_rowframe", 0x8000)
            .super(qwlib::kSysNonVisual)
            .function("rowcount", qwlib::T_LONG)
            .code("SM_PUSH_CONST_LONG 7L\n SM_RETURN 1 0");
        qwlib::assign_vtables(t, &qwlib::system_typedef());
        qwlib::Group g("nv_remote_rowframe");
        g.glbsyms.push_back({"nv_remote_rowframe", 0xFFFF, 0, 0x8000, qwlib::kDeclClass});
        g.tail = qwlib::tables(qwlib::SymBlock(), t);
        qwlib::Library lib;
        lib.add("remote_rowframe_appl.apl", qwlib::application_group("remote_rowframe_appl").serialize());
        lib.add("nv_remote_rowframe.udo", g.serialize());
        ASSERT_TRUE(qwlib::write_bytes(path, qwlib::with_library(qwlib::read_file(folder + "qwrfweb.dll"), lib)));
        module = LoadLibraryA(path.c_str());
        ASSERT_NE(module, nullptr);
        auto get = reinterpret_cast<GetClassObjectFn>(
            reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
        IClassFactory* factory = nullptr;
        ASSERT_EQ(get(kClsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&grid)), S_OK);
        factory->Release();
    }
    void TearDown() override
    {
        if (grid)
            grid->Release();
        FreeLibrary(module);
        DeleteFileA(path.c_str());
    }
    HRESULT invoke(const wchar_t* name, VARIANT* result)
    {
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        DISPID id = 0;
        const HRESULT hr = grid->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
        if (FAILED(hr))
            return hr;
        DISPPARAMS none = {nullptr, nullptr, 0, 0};
        return grid->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, result, nullptr, nullptr);
    }
    std::string path;
    HMODULE module = nullptr;
    IDispatch* grid = nullptr;
};

TEST_F(CutLibrary, ANameTheScriptClassLacksFailsTheInvocation)
{
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(invoke(L"rowcount", &result), S_OK);
    EXPECT_EQ(V_VT(&result), VT_I4);
    EXPECT_EQ(V_I4(&result), 7);
    V_VT(&result) = VT_I4;
    V_I4(&result) = 55;
    for (const wchar_t* lacking : {L"deletedcount", L"generate"})
        EXPECT_EQ(invoke(lacking, &result), kInvokeFailed);
    EXPECT_EQ(V_I4(&result), 55);  // the result is left as it was
    ASSERT_EQ(invoke(L"rowcount", &result), S_OK);
}

// A component object without a script instance: creation never hands one out (it fails with
// -8305 when the instance cannot be made), so an object record of zeros carrying the component's
// interface table stands in for one. Every method answers -8302 and leaves its result alone.
TEST_F(Methods, AnObjectWithoutItsScriptInstanceAnswersNoInstance)
{
    struct Record {
        const void* table;
        unsigned char rest[60];
    } record = {*reinterpret_cast<const void* const*>(grid), {}};
    auto* hollow = reinterpret_cast<IDispatch*>(&record);
    void* const* table = *reinterpret_cast<void* const* const*>(grid);
    constexpr HRESULT kNoInstance = -8302;
    // The method with dispatch id n is slot 6 + n.
    long count = 55;
    EXPECT_EQ(reinterpret_cast<HRESULT(STDMETHODCALLTYPE*)(IDispatch*, long*)>(table[6 + 29])(hollow, &count),
              kNoInstance);  // rowcount
    EXPECT_EQ(count, 55);
    double number = 5.5;
    EXPECT_EQ(reinterpret_cast<HRESULT(STDMETHODCALLTYPE*)(IDispatch*, long, BSTR, double*)>(table[6 + 39])(
                  hollow, 1, nullptr, &number),
              kNoInstance);  // getitemnumber, before its text is looked at
    EXPECT_EQ(number, 5.5);
    short status = 5;
    EXPECT_EQ(reinterpret_cast<HRESULT(STDMETHODCALLTYPE*)(IDispatch*, long, short*)>(table[6 + 54])(hollow, 1, &status),
              kNoInstance);  // setrow
    EXPECT_EQ(status, 5);
    // The same through IDispatch.
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(hollow->Invoke(3, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, &result, nullptr, nullptr),
              kNoInstance);  // generate
    EXPECT_EQ(V_VT(&result), VT_EMPTY);
}

}  // namespace
