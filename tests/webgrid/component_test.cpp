// The web grid component as a page drives it, all through IDispatch: created by its class factory
// (and by CoCreateInstance once registered), given a grid by syntax, retrieved from a SQLite file
// through our ODBC driver, read and changed by row and column, sorted, filtered, updated, turned
// into a page, and given a browser's post-back.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <string>
#include <vector>

#include "tests/support/qwlib/group_model.h"
#include "tests/support/qwlib/library.h"
#include "tests/support/qwlib/system_types.h"
#include "tests/support/qwlib/vtable.h"
#include "tests/webgrid/component_fixture.h"

// The transaction server's object control, IObjectControl as the server calls it. Outside the
// unnamed namespace: there the compiler would take a class that nothing in this file derives from
// for one that no object can have, and drop its calls.
struct ObjectControl : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Activate() = 0;
    virtual void STDMETHODCALLTYPE Deactivate() = 0;
    virtual BOOL STDMETHODCALLTYPE CanBePooled() = 0;
};

namespace {

using namespace qwt::webgrid;

TEST_F(Component, EscapesQuotesWithTildes)
{
    Answer a = call("of_escapequotes", {Arg("a'b\"c~d")});
    ASSERT_EQ(a.hr, S_OK);
    EXPECT_EQ(a.text(), "a~'b~\"c~~d");
}

TEST_F(Component, RetrievesReadsAndSetsItems)
{
    retrieved();
    EXPECT_EQ(call("rowcount").number(), 3);
    EXPECT_EQ(call("getitemstring", {Arg(1L), Arg("name")}).text(), "one");
    EXPECT_EQ(call("getitemstringbycolnum", {Arg(3L), Arg(2)}).text(), "three");
    EXPECT_DOUBLE_EQ(call("getitemnumber", {Arg(2L), Arg("price")}).real(), 2.5);
    EXPECT_EQ(call("setitemstring", {Arg(2L), Arg("name"), Arg("deux")}).number(), 1);
    EXPECT_EQ(call("getitemstring", {Arg(2L), Arg("name")}).text(), "deux");
    EXPECT_EQ(call("getitemstatus", {Arg(2L), Arg("name"), Arg("primary!")}).text(), "DataModified!");
    EXPECT_EQ(call("getitemstatus", {Arg(1L), Arg("name"), Arg("PRIMARY")}).text(), "NotModified!");
    EXPECT_EQ(call("modifiedcount").number(), 1);
}

TEST_F(Component, SortsFiltersAndUpdates)
{
    retrieved();
    EXPECT_EQ(call("setsort", {Arg("name A")}).number(), 1);
    EXPECT_EQ(call("sort").number(), 1);
    EXPECT_EQ(call("getitemstring", {Arg(1L), Arg("name")}).text(), "one");
    EXPECT_EQ(call("getitemstring", {Arg(2L), Arg("name")}).text(), "three");
    EXPECT_EQ(call("setfilter", {Arg("price > 2")}).number(), 1);
    EXPECT_EQ(call("filter").number(), 1);
    EXPECT_EQ(call("rowcount").number(), 2);
    EXPECT_EQ(call("filteredcount").number(), 1);
    EXPECT_EQ(call("setitemstring", {Arg(1L), Arg("name"), Arg("trois")}).number(), 1);
    EXPECT_EQ(call("update").number(), 1);
    EXPECT_EQ(stored_names(database), "one;two;trois;");
}

TEST_F(Component, AppliesABrowsersPostBackAndAsksForThePage)
{
    retrieved();
    // The browser sorted by name, descending: two, three, one.
    EXPECT_EQ(call("setaction", {Arg("SORT"), Arg("(htmlrf 0)(1 )((sortString 'name D'))")}).number(), 1);
    EXPECT_EQ(call("getitemstring", {Arg(1L), Arg("name")}).text(), "two");
    EXPECT_EQ(call("getitemstring", {Arg(3L), Arg("name")}).text(), "one");
    // ... then, on the page that offers it (the client's scriptable methods), deleted the row its
    // context names (page row 1 counts from 0: three).
    EXPECT_EQ(call("setweight", {Arg(true), Arg(false), Arg(false), Arg(true), Arg(false)}).text(), "");
    const std::string context = qwt::PageContext(call("generate").text());
    EXPECT_EQ(call("setaction", {Arg("DELETEROW"), Arg("(htmlrf 0)(1 )((row 1))")}).number(), -5)
        << "a context the page did not write";
    EXPECT_EQ(call("setaction", {Arg("DELETEROW"), Arg((context + "((row 1))").c_str())}).number(), 1);
    EXPECT_EQ(call("rowcount").number(), 2);
    EXPECT_EQ(call("deletedcount").number(), 1);
    // A context that names a row by a key that widens the match is refused, the rows unchanged.
    EXPECT_EQ(call("setaction", {Arg(""), Arg((context + "((DeleteRow ((1 0 '1 or 1=1'))))").c_str())}).number(),
              -5);
    EXPECT_EQ(call("rowcount").number(), 2);
    EXPECT_EQ(call("getitemstring", {Arg(2L), Arg("name")}).text(), "one");
    // The page's input controls hold the rows left: two and one.
    Answer page = call("generate");
    ASSERT_EQ(page.hr, S_OK);
    const std::string html = page.text();
    EXPECT_NE(html.find("NAME=\"name_0\" VALUE=\"two\""), std::string::npos) << html.substr(0, 300);
    EXPECT_NE(html.find("NAME=\"name_1\" VALUE=\"one\""), std::string::npos);
    EXPECT_EQ(html.find("VALUE=\"three\""), std::string::npos);
}

// What a page's request gives the setters (a browser's name, a link, an object name) is text: a TAB
// or a line break in it, which would start an attribute's expression, is put out as a blank.
TEST_F(Component, PageValuesGivenToTheSettersNeverBecomeExpressions)
{
    retrieved();
    EXPECT_EQ(call("setbrowser", {Arg("Mozilla/4.0\tif(1=1, 'Gecko', 'x')")}).text(), "");
    EXPECT_EQ(call("describe", {Arg("rowframe.htmlgen.browser")}).text(), "Mozilla/4.0 if(1=1, 'Gecko', 'x')");
    EXPECT_EQ(call("setselflink", {Arg("page.asp\r\nif(1=1, 'evil.asp', 'x')"), Arg("a='1'\tb")}).text(), "");
    EXPECT_EQ(call("describe", {Arg("rowframe.htmlgen.selflink")}).text(), "page.asp  if(1=1, 'evil.asp', 'x')");
    EXPECT_EQ(call("describe", {Arg("rowframe.htmlgen.selflinkargs")}).text(), "a='1' b");
    EXPECT_EQ(call("setcolumnlink", {Arg("name"), Arg("a.asp\tif(1=1, 'evil.asp', 'x')"), Arg(""), Arg("_top\tx")})
                  .text(),
              "");
    EXPECT_EQ(call("describe", {Arg("name.html.link")}).text(), "a.asp if(1=1, 'evil.asp', 'x')");
    EXPECT_EQ(call("describe", {Arg("name.html.linktarget")}).text(), "_top x");
    EXPECT_EQ(call("sethtmlobjectname", {Arg("rf\tx")}).text(), "");
    EXPECT_EQ(call("describe", {Arg("rowframe.htmlgen.objectname")}).text(), "rf x");
    // A name that is no script identifier would be code in the page: the page keeps its own name.
    const std::string page = call("generate").text();
    EXPECT_NE(page.find("htmlrf = new HTRF_RowframeClass(\"htmlrf\""), std::string::npos) << page.substr(0, 600);
}

TEST_F(Component, RetrievesWithArgumentsReadByTheirDeclaredTypes)
{
    // Without its argument the grid cannot retrieve (and asks no one).
    const std::string syntax = std::string(kSyntax).replace(
        std::string(kSyntax).find("ORDER BY id\""), std::string("ORDER BY id\"").size(),
        "WHERE id >= :low ORDER BY id\" arguments=((\"low\", number))");
    retrieved(syntax.c_str(), -1);
    EXPECT_EQ(call("retrieveex", {Arg("2")}).number(), 2);
    EXPECT_EQ(call("getitemstring", {Arg(1L), Arg("name")}).text(), "two");
    // More values than the grid can take: nothing is retrieved.
    std::string many;
    for (int i = 0; i < 17; ++i)
        many += i ? "\n1" : "1";
    EXPECT_EQ(call("retrieveex", {Arg(many.c_str())}).number(), -1);
    EXPECT_EQ(call("rowcount").number(), 2);
    // A list where the grid declares one number is a list all the same, which the grid refuses.
    EXPECT_EQ(call("retrieveex", {Arg("1\t2")}).number(), -1);
}

TEST_F(Component, AColumnLinkNamesOneColumnOnly)
{
    retrieved();
    EXPECT_EQ(call("setcolumnlink", {Arg("name"), Arg("page.asp"), Arg("id='id'"), Arg("_top")}).text(), "");
    // A column text that would carry a statement of its own is refused and changes nothing.
    const std::string select = call("describe", {Arg("rowframe.table.select")}).text();
    EXPECT_NE(call("setcolumnlink", {Arg("name.HTML.Link='x' rowframe.table.select='DELETE FROM wg_t' name"),
                                     Arg("page.asp"), Arg(""), Arg("")})
                  .text()
                  .find("is not a column name"),
              std::string::npos);
    EXPECT_EQ(call("describe", {Arg("rowframe.table.select")}).text(), select);
    // A null column name sets nothing.
    EXPECT_EQ(call("setcolumnlink", {Arg(static_cast<const char*>(nullptr)), Arg("a"), Arg("b"), Arg("c")}).hr,
              static_cast<HRESULT>(-8403));
}

TEST_F(Component, OneTripRetrievesAppliesThePostBackAndGivesThePage)
{
    retrieved();
    const std::string page = call("onetrip", {Arg("rf1"), Arg("Mozilla/4.0"), Arg("page.asp"), Arg("x=1"),
                                              Arg("SORT"), Arg("(htmlrf 0)(1 )((sortString 'name D'))")})
                                 .text();
    EXPECT_NE(page.find("NAME=\"name_0\" VALUE=\"two\""), std::string::npos) << page.substr(0, 300);
    EXPECT_EQ(call("rowcount").number(), 3);
    // onetripex puts the text of a failed step before the page: a grid without its connection.
    Answer failed = call("create", {Arg(kSyntax)});
    EXPECT_EQ(failed.text(), "");
    const std::string ex = call("onetripex", {Arg("rf1"), Arg(""), Arg("Mozilla/4.0"), Arg("page.asp"), Arg(""),
                                              Arg(""), Arg("")})
                               .text();
    EXPECT_EQ(ex.find("Database transaction information not available."), 0u) << ex.substr(0, 200);
    EXPECT_NE(ex.find("<"), std::string::npos);
}

TEST_F(Component, PageSettingsBecomeTheGridsWebGenerationSettings)
{
    retrieved();
    // Each is one Modify the grid takes (an empty answer); texts with quotes arrive escaped.
    EXPECT_EQ(call("setbrowser", {Arg("Mozilla/4.0")}).text(), "");
    EXPECT_EQ(call("sethtmlobjectname", {Arg("rf'1")}).text(), "");
    EXPECT_EQ(call("setselflink", {Arg("it's.asp"), Arg("a=\"1\"")}).text(), "");
    EXPECT_EQ(call("setweight", {Arg(true), Arg(false), Arg(true), Arg(true), Arg(false)}).text(), "");
    EXPECT_EQ(call("setpagesize", {Arg(2L)}).text(), "");
    EXPECT_EQ(call("describe", {Arg("rowframe.htmlgen.browser")}).text(), "Mozilla/4.0");
    EXPECT_EQ(call("describe", {Arg("rowframe.htmlgen.objectname")}).text(), "rf'1");
    EXPECT_EQ(call("describe", {Arg("rowframe.htmlgen.selflinkargs")}).text(), "a=\"1\"");
    EXPECT_EQ(call("describe", {Arg("rowframe.htmlgen.pagesize")}).text(), "2");
    // A page size of 2 shows two of the three rows.
    const std::string page = call("generate").text();
    EXPECT_NE(page.find("NAME=\"name_1\""), std::string::npos);
    EXPECT_EQ(page.find("NAME=\"name_2\""), std::string::npos);
}

TEST_F(Component, RetrievesWithAListOfNumbers)
{
    const std::string syntax = std::string(kSyntax).replace(
        std::string(kSyntax).find("ORDER BY id\""), std::string("ORDER BY id\"").size(),
        "WHERE id IN (:ids) ORDER BY id\" arguments=((\"ids\", numberlist))");
    retrieved(syntax.c_str(), -1);
    EXPECT_EQ(call("retrieveex", {Arg("3\t1")}).number(), 2);
    EXPECT_EQ(call("getitemstring", {Arg(1L), Arg("name")}).text(), "one");
    EXPECT_EQ(call("getitemstring", {Arg(2L), Arg("name")}).text(), "three");
    EXPECT_EQ(call("retrieveex", {Arg("2")}).number(), 1);  // a list of one
}

TEST_F(Component, LoadsAGridFromItsSourceFileAndRefusesUnknownKinds)
{
    const std::string source = temp_file("qws") + ".srg";
    FILE* f = fopen(source.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs(kSyntax, f);
    fclose(f);
    EXPECT_EQ(call("setrfobject", {Arg(source.c_str()), Arg("")}).number(), 1);
    EXPECT_NE(call("describe", {Arg("rowframe.table.select")}).text().find("FROM wg_t"), std::string::npos);
    // The extension is read in any case, three letters after the last dot.
    const std::string upper = source.substr(0, source.size() - 4) + ".SRGX";
    CopyFileA(source.c_str(), upper.c_str(), FALSE);
    EXPECT_EQ(call("setrfobject", {Arg(upper.c_str()), Arg("")}).number(), 1);
    EXPECT_EQ(call("setrfobject", {Arg("grid.txt"), Arg("g")}).number(), -1);
    EXPECT_EQ(call("setrfobject", {Arg("noextension"), Arg("g")}).number(), -1);
    EXPECT_EQ(call("setrfobject", {Arg("missing.qwl"), Arg("g")}).number(), -1);
    DeleteFileA(source.c_str());
    DeleteFileA(upper.c_str());
}

TEST_F(Component, ConvertsTheTextsOfBuffersStatesAndDates)
{
    EXPECT_EQ(call("create", {Arg("release 9;\ndetail(height=20)\ntable(column=(type=date name=d) "
                                  "column=(type=datetime name=dt) column=(type=time name=t))\n")})
                  .text(),
              "");
    ASSERT_EQ(call("insertrow", {Arg(0L)}).number(), 1);
    EXPECT_EQ(call("setitemdate", {Arg(1L), Arg("d"), Arg("2001-02-03")}).number(), 1);
    EXPECT_EQ(call("getitemdate", {Arg(1L), Arg("d")}).text(), "February 3, 2001");
    EXPECT_EQ(call("setitemtime", {Arg(1L), Arg("t"), Arg("13:04:05")}).number(), 1);
    EXPECT_EQ(call("getitemtimebycolnum", {Arg(1L), Arg(3)}).text(), "13:04:05");
    // The split between date and time never falls inside a number; a date alone is midnight.
    EXPECT_EQ(call("setitemdatetime", {Arg(1L), Arg("dt"), Arg("2001-02-03 10:20:30")}).number(), 1);
    EXPECT_EQ(call("getitemdatetime", {Arg(1L), Arg("dt")}).text(), "February 3, 2001 10:20:30");
    EXPECT_EQ(call("setitemdatetimebycolnum", {Arg(1L), Arg(2), Arg("2001-12-31")}).number(), 1);
    EXPECT_EQ(call("getitemdatetimeex", {Arg(1L), Arg("dt"), Arg("primary"), Arg(false)}).text(),
              "December 31, 2001 00:00:00");
    EXPECT_EQ(call("getitemstatus", {Arg(1L), Arg("d"), Arg("Primary!")}).text(), "DataModified!");
    // A text that names no buffer is a null buffer, which the grid refuses.
    Answer none = call("getitemstatus", {Arg(1L), Arg("d"), Arg("nosuch")});
    EXPECT_EQ(none.hr, S_OK);
    EXPECT_EQ(none.text(), "");
}

// A library of one service class whose retrievestart event answers 1: do not retrieve.
std::string service_library()
{
    constexpr uint16_t kClass = 0x8000;
    qwlib::Typedef t;
    t.cls("svc_refuse", kClass)
        .super(qwlib::kSysNonVisual)
        .event("retrievestart", qwlib::kNoEvent)
        .arg("ads", qwlib::T_ANY)
        .code("SM_PUSH_CONST_LONG 1L\n SM_RETURN 1 0");
    qwlib::assign_vtables(t, &qwlib::system_typedef());
    qwlib::Group g("svc_refuse");
    g.glbsyms.push_back({"svc_refuse", 0xFFFF, 0, kClass, qwlib::kDeclClass});
    g.tail = qwlib::tables(qwlib::SymBlock(), t);
    qwlib::Library lib;
    lib.add("svc_refuse.udo", g.serialize());
    char path[MAX_PATH];
    GetFullPathNameA(("qwsvc_" + std::to_string(GetCurrentProcessId()) + ".qwd").c_str(), MAX_PATH, path, nullptr);
    return lib.write_file(path) ? path : "";
}

TEST_F(Component, ServiceObjectsTakeTheGridsEvents)
{
    const std::string library = service_library();
    ASSERT_FALSE(library.empty());
    // The library joins the list though it holds no grid of that name.
    EXPECT_EQ(call("setrfobject", {Arg(library.c_str()), Arg("nogrid")}).number(), -1);
    retrieved();
    EXPECT_EQ(call("setserverserviceclasses", {Arg(" svc_refuse ;; ")}).number(), 1);
    EXPECT_EQ(call("retrieve").number(), -1);  // the service refused
    // A name that is no class changes nothing.
    EXPECT_EQ(call("setserverserviceclasses", {Arg("nosuch;svc_refuse")}).number(), -1);
    EXPECT_EQ(call("retrieve").number(), -1);
    // An empty list removes the services.
    EXPECT_EQ(call("setserverserviceclasses", {Arg("")}).number(), 1);
    EXPECT_EQ(call("retrieve").number(), 3);
    DeleteFileA(library.c_str());
}

// A component whose properties freeze its grid definition.
class Fixed : public Component {
protected:
    void SetUp() override
    {
        SetEnvironmentVariableA("com.corvane.Rowframe.fixed", "Yes");
        Component::SetUp();
    }
    void TearDown() override
    {
        Component::TearDown();
        SetEnvironmentVariableA("com.corvane.Rowframe.fixed", nullptr);
    }
};

TEST_F(Fixed, RefusesToChangeItsDefinition)
{
    EXPECT_EQ(call("create", {Arg(kSyntax)}).text(), "Component has been marked as fixed.  Cannot call Create()");
    EXPECT_EQ(call("modify", {Arg("rowframe.color=0")}).text(),
              "Component has been marked as fixed.  Cannot call Modify()");
    EXPECT_EQ(call("settrans", {Arg("ODBC"), Arg(""), Arg(""), Arg(""), Arg(""), Arg(""), Arg("")}).number(), -1);
    EXPECT_EQ(call("setrfobjectex", {Arg("grid")}).number(), -1);
}

// ---- the dual interface, the sessions of the component objects, registration

// The script instance behind a component object, and the session it lives in.
QWISession* session_of(IDispatch* grid)
{
    const IID instance_id = {0x3D326056, 0x5AB3, 0x11D1, {0x92, 0x81, 0x00, 0xA0, 0x24, 0x77, 0x12, 0xF1}};
    QWIInstance* instance = nullptr;
    if (FAILED(grid->QueryInterface(instance_id, reinterpret_cast<void**>(&instance))) || !instance)
        return nullptr;
    QWISession* session = nullptr;
    instance->GetSession(&session);
    instance->Release();
    if (session)
        session->Release();  // the objects keep it alive; the test compares pointers only
    return session;
}

IDispatch* create_on_this_thread(GetClassObjectFn get)
{
    IClassFactory* factory = nullptr;
    IDispatch* grid = nullptr;
    if (get(kClsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)) == S_OK) {
        factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&grid));
        factory->Release();
    }
    return grid;
}

TEST_F(Component, ObjectsOfOneThreadShareASessionAndAnotherThreadHasItsOwn)
{
    auto get = reinterpret_cast<GetClassObjectFn>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    IDispatch* second = create_on_this_thread(get);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(session_of(grid), session_of(second));
    struct Other {
        GetClassObjectFn get;
        QWISession* session = nullptr;
        static DWORD WINAPI run(void* p)
        {
            auto* o = static_cast<Other*>(p);
            CoInitialize(nullptr);
            if (IDispatch* g = create_on_this_thread(o->get)) {
                o->session = session_of(g);
                g->Release();
            }
            CoUninitialize();
            return 0;
        }
    } other{get};
    HANDLE thread = CreateThread(nullptr, 0, &Other::run, &other, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 30000), WAIT_OBJECT_0);
    CloseHandle(thread);
    ASSERT_NE(other.session, nullptr);
    EXPECT_NE(other.session, session_of(grid));
    second->Release();
}

// The last reference of an object dropped on a thread of its own.
DWORD WINAPI release_it(void* object)
{
    static_cast<IUnknown*>(object)->Release();
    return 0;
}
void release_on_another_thread(IUnknown* object)
{
    HANDLE thread = CreateThread(nullptr, 0, &release_it, object, 0, nullptr);
    WaitForSingleObject(thread, 30000);
    CloseHandle(thread);
}

TEST_F(Component, AnObjectReleasedOnAnotherThreadGivesUpTheUseOfItsOwnThread)
{
    auto get = reinterpret_cast<GetClassObjectFn>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    IDispatch* second = create_on_this_thread(get);
    ASSERT_NE(second, nullptr);
    QWISession* shared = session_of(grid);
    release_on_another_thread(second);
    // The fixture's object is this thread's one object now: the next one shares its session ...
    IDispatch* third = create_on_this_thread(get);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(session_of(third), shared);
    third->Release();
    // ... and once it is gone too, the next object starts a session of its own that works.
    grid->Release();
    grid = create_on_this_thread(get);
    ASSERT_NE(grid, nullptr);
    retrieved();
    EXPECT_EQ(call("rowcount").number(), 3);
    EXPECT_EQ(call("getitemstring", {Arg(2L), Arg("name")}).text(), "two");
}

// The method with dispatch id n is slot 6 + n of the interface table.
template <class F>
F method(IDispatch* grid, long dispid)
{
    void** table = *reinterpret_cast<void***>(grid);
    return reinterpret_cast<F>(table[6 + dispid]);
}

TEST_F(Component, TheDualInterfaceRunsTheSameRoutinesAndRefusesANullText)
{
    typedef HRESULT(STDMETHODCALLTYPE * TextToText)(IDispatch*, BSTR, BSTR*);
    typedef HRESULT(STDMETHODCALLTYPE * FlagToText)(IDispatch*, VARIANT_BOOL, BSTR*);
    auto escape = method<TextToText>(grid, 4);  // of_escapequotes
    BSTR in = SysAllocString(L"it's");
    BSTR out = nullptr;
    ASSERT_EQ(escape(grid, in, &out), S_OK);
    EXPECT_EQ(narrow(out), "it~'s");
    SysFreeString(out);
    SysFreeString(in);
    // A null text never reaches the routine; the result is left as it was.
    out = reinterpret_cast<BSTR>(1);
    EXPECT_EQ(escape(grid, nullptr, &out), static_cast<HRESULT>(-8403));
    EXPECT_EQ(out, reinterpret_cast<BSTR>(1));
    Answer a = call("of_escapequotes", {Arg(static_cast<const char*>(nullptr))});
    EXPECT_EQ(a.hr, static_cast<HRESULT>(-8403));
    // A flag of any non-zero number is true.
    auto serverside = method<FlagToText>(grid, 9);  // setserversidestate
    out = nullptr;
    EXPECT_EQ(serverside(grid, 5, &out), S_OK);
    EXPECT_EQ(narrow(out), "");
    SysFreeString(out);
    // Without a place for its result the routine runs and the method fails.
    typedef HRESULT(STDMETHODCALLTYPE * ToLong)(IDispatch*, long*);
    EXPECT_EQ(method<ToLong>(grid, 29)(grid, nullptr), static_cast<HRESULT>(-8320));  // rowcount
    // A live object keeps the module loaded.
    auto can_unload = reinterpret_cast<HRESULT(WINAPI*)()>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
    EXPECT_EQ(can_unload(), S_FALSE);
    // Names the interface lacks, and calls with the wrong number of arguments.
    EXPECT_EQ(call("nosuchmethod").hr, DISP_E_UNKNOWNNAME);
    EXPECT_EQ(call("rowcount", {Arg(1L)}).hr, DISP_E_BADPARAMCOUNT);
}

TEST_F(Component, DescribesItsInterfaceByTypeInformation)
{
    UINT count = 0;
    EXPECT_EQ(grid->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    ITypeInfo* info = nullptr;
    EXPECT_EQ(grid->GetTypeInfo(1, 0, &info), DISP_E_BADINDEX);
    ASSERT_EQ(grid->GetTypeInfo(0, 0, &info), S_OK);
    ASSERT_NE(info, nullptr);
    struct Name {
        const wchar_t* name;
        MEMBERID id;
    } names[] = {{L"settrans", 1},
                 {L"generate", 3},
                 {L"setvalue", 60},
                 {L"filter", 61},
                 {L"getitemunformattedstringex", 110}};
    for (const Name& n : names) {
        LPOLESTR text = const_cast<LPOLESTR>(n.name);
        MEMBERID id = 0;
        EXPECT_EQ(info->GetIDsOfNames(&text, 1, &id), S_OK) << narrow(n.name);
        EXPECT_EQ(id, n.id) << narrow(n.name);
    }
    // The result of every method is its last parameter, FuncRetVal.
    BSTR parts[4] = {};
    UINT got = 0;
    EXPECT_EQ(info->GetNames(3, parts, 4, &got), S_OK);
    ASSERT_EQ(got, 2u);
    EXPECT_EQ(narrow(parts[0]), "generate");
    EXPECT_EQ(narrow(parts[1]), "FuncRetVal");
    for (UINT i = 0; i < got; ++i)
        SysFreeString(parts[i]);
    info->Release();
}

TEST_F(Component, RegisteredTheClassIsMadeByItsProgId)
{
    auto reg = reinterpret_cast<HRESULT(WINAPI*)()>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllRegisterServer")));
    auto unreg = reinterpret_cast<HRESULT(WINAPI*)()>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllUnregisterServer")));
    ASSERT_EQ(reg(), S_OK);
    CLSID clsid = {};
    ASSERT_EQ(CLSIDFromProgID(L"Quillenworks.HTMLRowframe", &clsid), S_OK);
    EXPECT_TRUE(IsEqualCLSID(clsid, kClsid));
    IDispatch* made = nullptr;
    ASSERT_EQ(
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&made)),
        S_OK);
    BSTR name = SysAllocString(L"of_escapequotes");
    DISPID id = 0;
    EXPECT_EQ(made->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id), S_OK);
    EXPECT_EQ(id, 4);
    SysFreeString(name);
    made->Release();
    EXPECT_EQ(unreg(), S_OK);
}

TEST_F(Traced, ConstructionTracesTheConfigurationWithoutThePassword)
{
    EXPECT_TRUE(has("HTMLRF: Remote Rowframe Component logging enabled")) << all();
    EXPECT_TRUE(has("HTMLRF:     trans.logpass = '********'")) << all();
    // The connect string's password is masked to its real closing brace, an unquoted one to the end
    // of its entry; the rest of the DBParm is written as it is.
    EXPECT_TRUE(has("HTMLRF:     trans.dbparm = 'ConnectString='DSN=qw;UID=u;PWD={***}',LogPass = '***',Other=1;"
                    "Password=***'"))
        << all();
    for (const char* secret : {"s3cret", "hqx", "tvz", "pw2", "zq9"})
        EXPECT_EQ(all().find(secret), std::string::npos) << secret;
}

TEST_F(Traced, EveryCallTracesItsEntryAndExitAndVotes)
{
    recorded().lines.clear();
    call("setitemstringbycolnum", {Arg(2L), Arg(3), Arg("x")});
    const std::vector<std::string> expected = {"HTMLRF: Entering SetItemStringByColNum(2, '3', 'x')",
                                               "HTMLRF: Exiting SetItemStringByColNum()", "HTMLRF: EnableCommit()",
                                               "vote EnableCommit"};
    EXPECT_EQ(recorded().lines, expected);
    // A failed update withholds the commit, and the page that follows aborts the transaction.
    recorded().lines.clear();
    call("setaction", {Arg("Update"), Arg("(htmlrf")});
    EXPECT_TRUE(has("vote DisableCommit")) << all();
    recorded().lines.clear();
    call("generate");
    EXPECT_TRUE(has("vote SetAbort")) << all();
    EXPECT_FALSE(has("vote SetComplete"));
    // A call nested in another is traced one level deeper.
    recorded().lines.clear();
    call("setrfobjectex", {Arg("nosuch")});
    EXPECT_NE(all().find("HTMLRF:    SetRFObjectEx: ERROR - Could not find rowframe 'nosuch' in library list '"),
              std::string::npos)
        << all();
    EXPECT_TRUE(has("HTMLRF: Exiting SetRFObjectEx() = -1")) << all();
}

const IID kObjectControlId = {0x51372AEC, 0xCAE7, 0x11CF, {0xBE, 0x81, 0x00, 0xAA, 0x00, 0xA2, 0xFA, 0x25}};

TEST_F(Traced, ObjectControlFiresTheActivationEventsOfTheScript)
{
    retrieved();
    ObjectControl* control = nullptr;
    ASSERT_EQ(grid->QueryInterface(kObjectControlId, reinterpret_cast<void**>(&control)), S_OK);
    ObjectControl* again = nullptr;
    ASSERT_EQ(grid->QueryInterface(kObjectControlId, reinterpret_cast<void**>(&again)), S_OK);
    EXPECT_EQ(again, control);
    again->Release();
    // The control shares its owner's identity.
    IUnknown* a = nullptr;
    IUnknown* b = nullptr;
    control->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
    grid->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b));
    EXPECT_EQ(a, b);
    a->Release();
    b->Release();

    recorded().lines.clear();
    control->Deactivate();  // the rows go, the definition stays
    EXPECT_TRUE(has("HTMLRF: Entering Deactivate()")) << all();
    EXPECT_TRUE(has("HTMLRF:    resetting state")) << all();
    EXPECT_EQ(call("rowcount").number(), 0);
    recorded().lines.clear();
    EXPECT_EQ(control->Activate(), S_OK);
    EXPECT_TRUE(has("HTMLRF: Activate()")) << all();
    EXPECT_EQ(call("retrieve").number(), 3);
    // The class has no pooling event: the object cannot be pooled.
    EXPECT_EQ(control->CanBePooled(), FALSE);
    control->Release();
}

}  // namespace
