// What a class offers to scripts, read from a type library made here with ICreateTypeLib2 and
// saved to a file: a coclass with a main dispinterface (a method with an out parameter, a property
// get and put pair, an indexed property, a hidden and an excluded method, an enumeration-typed
// variable and a hidden one), its default event interface and a second, non-default source
// interface. The syntax lines, counts and event declarations of each kind; the class's library
// found through the registry ("TypeLib" and "Version" keys); reserved names renamed; the Browse
// Control sheet's list receiver.
#include <gtest/gtest.h>
#include <windows.h>
#include <oaidl.h>

#include <algorithm>
#include <commctrl.h>
#include <cstring>
#include <string>
#include <vector>

#include "objects/types/routine_search.h"
#include "objects/types/types.h"
#include "controls/controls.h"
#include "ole/ole.h"
#include "ole/type_enumeration.h"
#include "ole/utility.h"
#include "standins/com/registration.h"
#include "tests/ole/browser_tree.h"
#include "tests/support/class_protos.h"
#include "tests/support/dialog_watchdog.h"
#include "tests/support/pcode_asm.h"

using namespace qw::ole;

namespace {

// {6A1B0000-...}: the library, its coclass and interfaces.
const GUID kLibrary = {0x6a1b0000, 0x1111, 0x4a4a, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};
const GUID kClass = {0x6a1b0001, 0x1111, 0x4a4a, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};
const GUID kMain = {0x6a1b0002, 0x1111, 0x4a4a, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};
const GUID kEvents = {0x6a1b0003, 0x1111, 0x4a4a, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};
const GUID kNotify = {0x6a1b0004, 0x1111, 0x4a4a, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};
const GUID kColors = {0x6a1b0005, 0x1111, 0x4a4a, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};
constexpr wchar_t kFile[] = L"qw_enum_probe.tlb";
constexpr wchar_t kFileOne[] = L"qw_enum_probe1.tlb";  // version 1.0
// Classes registered for the registry lookups (text forms of ids of our own).
constexpr char kRegisteredClass[] = "{6A1B0001-1111-4A4A-8000-000000000001}";
constexpr char kNoTypeLibClass[] = "{6A1B0011-1111-4A4A-8000-000000000001}";
constexpr char kNoVersionClass[] = "{6A1B0012-1111-4A4A-8000-000000000001}";
constexpr char kWrongVersionClass[] = "{6A1B0013-1111-4A4A-8000-000000000001}";
constexpr char kLibraryText[] = "{6A1B0000-1111-4A4A-8000-000000000001}";

struct Param {
    const wchar_t* name;
    VARTYPE vt;
    USHORT flags = PARAMFLAG_FIN;
    bool pointer = false;  // an out pointer to vt
};

// Adds a dispatch function; names are the member's and its parameters'.
void AddFunction(ICreateTypeInfo* info, UINT index, MEMBERID id, INVOKEKIND kind, VARTYPE result,
                 const wchar_t* name, std::vector<Param> params, WORD flags = 0)
{
    std::vector<TYPEDESC> pointed(params.size());
    std::vector<ELEMDESC> e(params.size());
    std::vector<LPOLESTR> names{const_cast<LPOLESTR>(name)};
    for (size_t i = 0; i < params.size(); ++i) {
        if (params[i].pointer) {
            pointed[i].vt = params[i].vt;
            e[i].tdesc.vt = VT_PTR;
            e[i].tdesc.lptdesc = &pointed[i];
        } else {
            e[i].tdesc.vt = params[i].vt;
        }
        e[i].paramdesc.wParamFlags = params[i].flags;
        if (params[i].name)
            names.push_back(const_cast<LPOLESTR>(params[i].name));
    }
    FUNCDESC f = {};
    f.memid = id;
    f.funckind = FUNC_DISPATCH;
    f.invkind = kind;
    f.callconv = CC_STDCALL;
    f.cParams = static_cast<SHORT>(params.size());
    f.lprgelemdescParam = e.data();
    f.elemdescFunc.tdesc.vt = result;
    f.wFuncFlags = flags;
    ASSERT_EQ(info->AddFuncDesc(index, &f), S_OK) << index;
    ASSERT_EQ(info->SetFuncAndParamNames(index, names.data(), static_cast<UINT>(names.size())), S_OK) << index;
}

ICreateTypeInfo* Dispinterface(ICreateTypeLib2* library, const wchar_t* name, const GUID& id, ITypeInfo* dispatch)
{
    ICreateTypeInfo* info = nullptr;
    EXPECT_EQ(library->CreateTypeInfo(const_cast<LPOLESTR>(name), TKIND_DISPATCH, &info), S_OK);
    info->SetGuid(id);
    HREFTYPE base = 0;
    EXPECT_EQ(info->AddRefTypeInfo(dispatch, &base), S_OK);
    EXPECT_EQ(info->AddImplType(0, base), S_OK);
    return info;
}

ITypeInfo* AsInfo(ICreateTypeInfo* create)
{
    ITypeInfo* info = nullptr;
    create->QueryInterface(IID_ITypeInfo, reinterpret_cast<void**>(&info));
    return info;
}

// Writes the probe library of that version to the file.
void MakeLibrary(const wchar_t* file, WORD major, WORD minor)
{
    ITypeLib* stdole = nullptr;
    ASSERT_EQ(LoadTypeLib(L"stdole2.tlb", &stdole), S_OK);
    ITypeInfo* dispatch = nullptr;
    ASSERT_EQ(stdole->GetTypeInfoOfGuid(IID_IDispatch, &dispatch), S_OK);

    ICreateTypeLib2* library = nullptr;
    ASSERT_EQ(CreateTypeLib2(SYS_WIN32, file, &library), S_OK);
    library->SetGuid(kLibrary);
    library->SetVersion(major, minor);
    library->SetName(const_cast<LPOLESTR>(L"QwEnumProbe"));

    ICreateTypeInfo* colors = nullptr;
    ASSERT_EQ(library->CreateTypeInfo(const_cast<LPOLESTR>(L"Colors"), TKIND_ENUM, &colors), S_OK);
    colors->SetGuid(kColors);
    const wchar_t* constants[] = {L"Red", L"Green"};
    for (UINT i = 0; i < 2; ++i) {
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_I4;
        value.lVal = static_cast<LONG>(i);
        VARDESC v = {};
        v.memid = static_cast<MEMBERID>(0x40000000 + i);
        v.varkind = VAR_CONST;
        v.lpvarValue = &value;
        v.elemdescVar.tdesc.vt = VT_I4;
        ASSERT_EQ(colors->AddVarDesc(i, &v), S_OK);
        ASSERT_EQ(colors->SetVarName(i, const_cast<LPOLESTR>(constants[i])), S_OK);
    }

    ICreateTypeInfo* main = Dispinterface(library, L"IProbe", kMain, dispatch);
    AddFunction(main, 0, 1, INVOKE_FUNC, VT_I4, L"Add", {{L"a", VT_I4}, {L"b", VT_BSTR, PARAMFLAG_FOUT, true}});
    AddFunction(main, 1, 2, INVOKE_PROPERTYGET, VT_BSTR, L"Caption", {});
    AddFunction(main, 2, 2, INVOKE_PROPERTYPUT, VT_VOID, L"Caption", {{nullptr, VT_BSTR}});
    AddFunction(main, 3, 3, INVOKE_FUNC, VT_VOID, L"Hidden", {}, FUNCFLAG_FHIDDEN);
    AddFunction(main, 4, 4, INVOKE_FUNC, VT_VOID, L"Skipped", {});
    AddFunction(main, 5, 7, INVOKE_PROPERTYGET, VT_VARIANT, L"Item", {{L"index", VT_I4}});
    ITypeInfo* colors_info = AsInfo(colors);
    HREFTYPE colors_ref = 0;
    ASSERT_EQ(main->AddRefTypeInfo(colors_info, &colors_ref), S_OK);
    const wchar_t* variables[] = {L"Color", L"_secret", L"Shy"};
    for (UINT i = 0; i < 3; ++i) {
        VARDESC v = {};
        v.memid = static_cast<MEMBERID>(5 + i * 100);
        v.varkind = VAR_DISPATCH;
        v.elemdescVar.tdesc.vt = i == 0 ? VT_USERDEFINED : VT_I4;
        v.elemdescVar.tdesc.hreftype = colors_ref;
        v.wVarFlags = i == 2 ? VARFLAG_FHIDDEN : 0;
        ASSERT_EQ(main->AddVarDesc(i, &v), S_OK);
        ASSERT_EQ(main->SetVarName(i, const_cast<LPOLESTR>(variables[i])), S_OK);
    }

    ICreateTypeInfo* events = Dispinterface(library, L"DProbeEvents", kEvents, dispatch);
    AddFunction(events, 0, 1, INVOKE_FUNC, VT_VOID, L"clicked", {{L"x", VT_I4}});
    AddFunction(events, 1, 2, INVOKE_FUNC, VT_VOID, L"Width", {});
    AddFunction(events, 2, 3, INVOKE_FUNC, VT_VOID, L"Changed",
                {{L"code", VT_I4, PARAMFLAG_FOUT, true}, {L"if", VT_BSTR}});

    ICreateTypeInfo* notify = Dispinterface(library, L"DProbeNotify", kNotify, dispatch);
    AddFunction(notify, 0, 1, INVOKE_FUNC, VT_VOID, L"Notified", {{L"n", VT_I4}});

    ICreateTypeInfo* coclass = nullptr;
    ASSERT_EQ(library->CreateTypeInfo(const_cast<LPOLESTR>(L"Probe"), TKIND_COCLASS, &coclass), S_OK);
    coclass->SetGuid(kClass);
    const struct {
        ICreateTypeInfo* info;
        INT flags;
    } implemented[] = {{main, IMPLTYPEFLAG_FDEFAULT},
                       {events, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE},
                       {notify, IMPLTYPEFLAG_FSOURCE}};
    UINT i = 0;
    for (const auto& impl : implemented) {
        ITypeInfo* as_info = AsInfo(impl.info);
        HREFTYPE ref = 0;
        ASSERT_EQ(coclass->AddRefTypeInfo(as_info, &ref), S_OK);
        ASSERT_EQ(coclass->AddImplType(i, ref), S_OK);
        ASSERT_EQ(coclass->SetImplTypeFlags(i, impl.flags), S_OK);
        as_info->Release();
        ++i;
    }
    ASSERT_EQ(library->SaveAllChanges(), S_OK);
    colors_info->Release();
    for (ICreateTypeInfo* c : {colors, main, events, notify, coclass})
        c->Release();
    library->Release();
    dispatch->Release();
    stdole->Release();
}

void SetKey(const std::string& path, const char* value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), static_cast<DWORD>(strlen(value) + 1));
    RegCloseKey(key);
}

std::string FullPath(const wchar_t* file)
{
    wchar_t path[MAX_PATH];
    GetFullPathNameW(file, MAX_PATH, path, nullptr);
    return AnsiText(path);
}

class TypeEnumeration : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        CoInitialize(nullptr);
        MakeLibrary(kFile, 2, 5);
        MakeLibrary(kFileOne, 1, 0);
        // The library registered for the neutral locale, and four classes pointing at it.
        SetKey(std::string("TypeLib\\") + kLibraryText + "\\2.5\\0\\win32", FullPath(kFile).c_str());
        SetKey(std::string("CLSID\\") + kRegisteredClass + "\\TypeLib", kLibraryText);
        SetKey(std::string("CLSID\\") + kRegisteredClass + "\\Version", "2.5");
        SetKey(std::string("CLSID\\") + kNoTypeLibClass + "\\InprocServer32", "nowhere.dll");
        SetKey(std::string("CLSID\\") + kNoVersionClass + "\\TypeLib", kLibraryText);
        SetKey(std::string("CLSID\\") + kWrongVersionClass + "\\TypeLib", kLibraryText);
        SetKey(std::string("CLSID\\") + kWrongVersionClass + "\\Version", "7.0");
    }
    static void TearDownTestSuite()
    {
        for (const char* c : {kRegisteredClass, kNoTypeLibClass, kNoVersionClass, kWrongVersionClass})
            qws::com::deleteKeyTree(HKEY_CLASSES_ROOT, (std::string("CLSID\\") + c).c_str());
        qws::com::deleteKeyTree(HKEY_CLASSES_ROOT, (std::string("TypeLib\\") + kLibraryText).c_str());
        DeleteFileW(kFile);
        DeleteFileW(kFileOne);
        CoUninitialize();
    }
    void SetUp() override
    {
        ASSERT_EQ(LoadTypeLibEx(kFile, REGKIND_NONE, &library_), S_OK);
        ASSERT_EQ(library_->GetTypeInfoOfGuid(kClass, &coclass_), S_OK);
    }
    void TearDown() override
    {
        if (coclass_)
            coclass_->Release();
        if (library_)
            library_->Release();
    }

    static long Collect(const char* text, void* value)
    {
        static_cast<std::vector<std::string>*>(value)->push_back(text ? text : "<null>");
        return 0;
    }
    std::vector<std::string> Lines(int kind, String* const* exclusions = nullptr)
    {
        std::vector<std::string> lines;
        EnumRequest request;
        request.kind = kind;
        request.receiver = Collect;
        request.value = &lines;
        request.exclusions = exclusions;
        EXPECT_EQ(EnumImplementedTypes(coclass_, &request), 0);
        return lines;
    }
    static long Counter(const char* text, void* value)
    {
        EnumRequest* request = static_cast<EnumRequest*>(value);
        if (!text)
            static_cast<std::vector<long>*>(request->nesting->current_parent)->push_back(request->count);
        return 0;
    }
    std::vector<long> Counts(int kind)
    {
        std::vector<long> counts;
        EnumNesting carrier;
        carrier.current_parent = &counts;
        EnumRequest request;
        request.kind = kind;
        request.receiver = Counter;
        request.nesting = &carrier;
        EXPECT_EQ(EnumImplementedTypes(coclass_, &request), 0);
        return counts;
    }

    ITypeLib* library_ = nullptr;
    ITypeInfo* coclass_ = nullptr;
};

// Functions: every interface but the default event one (the second source interface is there),
// hidden and excluded members skipped, an out pointer read "REF", a put accessor without return
// type; events: only the default source interface; properties: the parameterless get, then the
// variables (hidden and "_" names skipped), an enumeration's constants after its variable.
TEST_F(TypeEnumeration, SyntaxLinesByKind)
{
    qwstg_context* storage = qwstg_begin(0);
    String* skipped = Create<String>(storage, nullptr);
    skipped->Assign("Skipped");
    String* const exclusions[] = {skipped, nullptr};
    EXPECT_EQ(Lines(kEnumFunctions, exclusions),
              (std::vector<std::string>{"long Add(long a, REF string b)", "Caption(string )", "any Item(long index)",
                                        "Notified(long n)"}));
    EXPECT_EQ(Lines(kEnumFunctions).size(), 5u) << "without the list, Skipped is listed";
    skipped->Assign("skipped");
    EXPECT_EQ(Lines(kEnumFunctions, exclusions).size(), 5u) << "the exclusion list is case-sensitive";
    EXPECT_EQ(Lines(kEnumEvents), (std::vector<std::string>{"clicked(long x)", "Width()", "Changed(REF long code, string if)"}));
    EXPECT_EQ(Lines(kEnumProperties),
              (std::vector<std::string>{"string Caption", "int Color", "enum 0 -- Red", "enum 1 -- Green"}));
    skipped->Destroy();
    qwstg_end(storage);
}

// Counts go to the receiver once per selected interface (main, events, notify in that order).
TEST_F(TypeEnumeration, CountsPerInterface)
{
    EXPECT_EQ(Counts(kCountFunctions), (std::vector<long>{6, 3, 1}));
    EXPECT_EQ(Counts(kCountEvents), (std::vector<long>{3}));
    EXPECT_EQ(Counts(kCountProperties), (std::vector<long>{3 + 2, 0, 0})) << "variables plus property gets";
}

// A negative answer stops the walk at once; a tree receiver's parent is the property line while
// its enumerators are reported, and is given back afterwards.
TEST_F(TypeEnumeration, ReceiverStopsAndNests)
{
    struct Tree {
        EnumNesting nesting;
        std::vector<std::pair<std::string, void*>> items;
        long stop_after = 1000;
    };
    EnumReceiver insert = [](const char* text, void* value) -> long {
        Tree* tree = static_cast<Tree*>(value);
        tree->items.push_back({text, tree->nesting.current_parent});
        tree->nesting.last_item = reinterpret_cast<void*>(tree->items.size());
        return static_cast<long>(tree->items.size()) >= tree->stop_after ? -5 : 0;
    };
    Tree tree;
    tree.nesting.current_parent = reinterpret_cast<void*>(100);
    EnumRequest request;
    request.kind = kEnumProperties;
    request.receiver = insert;
    request.value = &tree;
    request.nesting = &tree.nesting;
    ASSERT_EQ(EnumImplementedTypes(coclass_, &request), 0);
    ASSERT_EQ(tree.items.size(), 4u);
    EXPECT_EQ(tree.items[1].second, reinterpret_cast<void*>(100));
    EXPECT_EQ(tree.items[2].second, reinterpret_cast<void*>(2)) << "under the Color line";
    EXPECT_EQ(tree.items[3].second, reinterpret_cast<void*>(2));
    EXPECT_EQ(tree.nesting.current_parent, reinterpret_cast<void*>(100));

    Tree stopping;
    stopping.stop_after = 2;
    request.value = &stopping;
    request.nesting = &stopping.nesting;
    request.kind = kEnumFunctions;
    EXPECT_EQ(EnumImplementedTypes(coclass_, &request), -5);
    EXPECT_EQ(stopping.items.size(), 2u);
}

// The class's library through the registry: its version key, 1.0 without one, a version not
// registered, no TypeLib key; the walk from a class id text; a request without a receiver.
TEST_F(TypeEnumeration, ClassLibraryFromRegistry)
{
    ITypeLib* found = nullptr;
    ASSERT_EQ(LoadClassTypeLib(kRegisteredClass, &found), 0);
    TLIBATTR* attributes = nullptr;
    ASSERT_EQ(found->GetLibAttr(&attributes), S_OK);
    EXPECT_EQ(attributes->wMajorVerNum, 2);
    EXPECT_EQ(attributes->wMinorVerNum, 5);
    found->ReleaseTLibAttr(attributes);
    found->Release();
    EXPECT_EQ(LoadRegTypeLibFromCLSID(kClass, nullptr), 0);

    EXPECT_EQ(LoadClassTypeLib(kNoTypeLibClass, nullptr), -4150);
    EXPECT_EQ(LoadClassTypeLib("{00000000-0000-0000-0000-00000000ABCD}", nullptr), -4150) << "no class key";
    EXPECT_EQ(LoadClassTypeLib(kWrongVersionClass, nullptr), -4151);
    // Without a Version key the library is looked for as 1.0, which is not registered here.
    EXPECT_EQ(LoadClassTypeLib(kNoVersionClass, nullptr), -4151);
    SetKey(std::string("TypeLib\\") + kLibraryText + "\\1.0\\0\\win32", FullPath(kFileOne).c_str());
    EXPECT_EQ(LoadClassTypeLib(kNoVersionClass, nullptr), 0) << "once 1.0 is registered";

    std::vector<std::string> lines;
    EnumRequest request;
    request.kind = kEnumEvents;
    request.receiver = Collect;
    request.value = &lines;
    EXPECT_EQ(EnumClassTypeInfo(kRegisteredClass, &request), 0);
    EXPECT_EQ(lines.size(), 3u);
    EXPECT_EQ(EnumClassTypeInfo(kNoVersionClass, &request), 0) << "no coclass of that id in the library";
    EXPECT_EQ(lines.size(), 3u);
    EXPECT_EQ(EnumClassTypeInfo(kNoTypeLibClass, &request), -4150);
    request.receiver = nullptr;
    EXPECT_EQ(EnumClassTypeInfo(kRegisteredClass, &request), -1);
}

long QWAPI ReservedLoop(void* context, const char* name) { return context && std::string(name) == "loop"; }
void* QWAPI OneContext() { return reinterpret_cast<void*>(1); }

// Names that clash: the control's own properties, position and events (any case) and, through
// the compiler library, the language's reserved words.
TEST(ConvertIfKeyWord, RenamesClashingNames)
{
    const ReservedWordTest reserved = ReservedLoop;
    const CurrentCompilerContext current = OneContext;
    const struct {
        const char* name;
        const char* renamed;
    } cases[] = {{"clicked", "OCX_clicked"}, {"WIDTH", "OCX_WIDTH"},   {"BorderStyle", "OCX_BorderStyle"},
                 {"DataChange", "OCX_DataChange"}, {"loop", "OCX_loop"}, {"Changed", "Changed"},
                 {"Widths", "Widths"}};
    for (const auto& c : cases)
        EXPECT_EQ(ConvertIfKeyWord(c.name, reserved, current), c.renamed) << c.name;
    EXPECT_EQ(ConvertIfKeyWord("loop", nullptr, nullptr), "loop") << "without the compiler library";

    qwstg_context* storage = qwstg_begin(0);
    String* text = Create<String>(storage, nullptr);
    text->Assign("Visible");
    ConvertIfKeyWord(text, nullptr, nullptr);
    EXPECT_STREQ(text->Text(), "OCX_Visible");
    text->Destroy();
    qwstg_end(storage);
}

TEST(EventWorkMemory, GrowsToTheNextMultipleOf25)
{
    EventWorkMemory memory;
    EXPECT_EQ(memory.Capacity(), 25);
    memory.type_names[3] = "long";
    EXPECT_EQ(memory.Grow(25), 50);
    EXPECT_EQ(memory.Grow(74), 75);
    EXPECT_EQ(memory.type_names[3], "long") << "entries are kept";
    EXPECT_EQ(memory.type_names.size(), 75u);
}

// The default event interface's methods declared on a script class: renamed names, a by-reference
// long from an out pointer, the stand-in compiler library's reserved "if".
TEST_F(TypeEnumeration, DeclaresControlEvents)
{
    qwt::TestSession session;
    obthis* s = session.get();
    OB_GROUP* system = ob_create_group_structure(session, "_typedef");
    ASSERT_NE(system, nullptr);
    OB_GROUP* saved_system = s->system_group;
    s->system_group = system;
    unsigned long status = 0;
    const unsigned short root = ob_type_declare_class(s, system, "powerobject", 1, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS, 0, &status);
    const unsigned short control = ob_type_declare_class(s, session.group(), "u_probe", 2, OB_SLOT_CLASS, root, OB_NO_CLASS, 0, &status);
    qwt::give_protos(s, session.group(), control, {});
    OB_TYPES_EVENT_ROWS rows = {};
    rows.sys_event_search = [](const char*) -> long { return -1; };
    const OB_TYPES_EVENT_ROWS saved_rows = ob_exchange_types_event_rows(rows);

    EventTarget target{s, (static_cast<unsigned long>(control) << 16) | qwt::kTestGroupId};
    EnumRequest request;
    request.kind = kDeclareEvents;
    request.value = &target;
    const long answer = EnumImplementedTypes(coclass_, &request);

    // The class had no routines: the three events take slots 0 to 2, in interface order.
    ASSERT_EQ(answer, 2) << "the last declaration's slot";
    std::vector<std::string> names;
    for (unsigned short slot = 0; slot < 3; ++slot) {
        OB_GROUP* group = session.group();
        unsigned short cls = control;
        OB_PROTO_ROW* event = ob_get_prototype(s, &group, &cls, slot);
        names.push_back(event && ob_proto_is_event(*event->proto) ? ob_proto_name(group, *event->proto) : "<none>");
    }
    EXPECT_EQ(names, (std::vector<std::string>{"+ocx_clicked", "+ocx_width", "+changed"}));
    const unsigned short slot = 2;
    OB_GROUP* where = session.group();
    unsigned short id = control;
    OB_PROTO_ROW* row = ob_get_prototype(s, &where, &id, slot);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(ob_proto_arg_count(*row->proto), 2u);
    const OB_PROTO_ARG* a = ob_proto_args(where, *row->proto);
    EXPECT_EQ(a[0].type, 2) << "long";
    EXPECT_EQ(ob_arg_pass_mode(a[0]), static_cast<unsigned>(OB_PASS_REFERENCE));
    EXPECT_EQ(a[1].type, 6) << "string";
    EXPECT_EQ(ob_arg_pass_mode(a[1]), static_cast<unsigned>(OB_PASS_VALUE));
    EXPECT_STREQ(ob_conpool_text(where->typedefs->conpool, a[1].name), "ocx_if") << "reserved by the compiler library";

    ob_exchange_types_event_rows(saved_rows);
    s->system_group = saved_system;
    ob_del_group_structure(session, system);
}

// The sheet's list receiver: a text already there (by prefix) is not added again, and the
// horizontal extent grows to the widest text.
TEST(BrowseControl, ListReceiverAddsNewTextsAndWidens)
{
    HWND list = CreateWindowA("LISTBOX", "", WS_POPUP | LBS_HASSTRINGS, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ListReceiver("long Add(long a)", list), 0);
    const LRESULT first = SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0);
    EXPECT_GT(first, 0);
    ListReceiver("long", list);  // the start of an existing text
    ListReceiver("string Caption, a much longer line than the first one", list);
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 2);
    EXPECT_GT(SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0), first);
    DestroyWindow(list);

    HWND combo = CreateWindowA("COMBOBOX", "", WS_POPUP | CBS_DROPDOWNLIST | CBS_HASSTRINGS, 0, 0, 100, 100, nullptr,
                               nullptr, nullptr, nullptr);
    ListReceiver("int Color", combo);
    ListReceiver("int Color", combo);
    EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 1);
    DestroyWindow(combo);
}

} // namespace

namespace {

BOOL CALLBACK CountFunctions(HWND child, LPARAM out)
{
    if (GetDlgCtrlID(child) == 3101)
        *reinterpret_cast<LRESULT*>(out) = SendMessageA(child, LB_GETCOUNT, 0, 0);
    return TRUE;
}

// The sheet of a registered class: its caption, the Functions page filled from the type library
// (the page shown first), the Events page's result answered.
TEST_F(TypeEnumeration, BrowseControlSheetFillsItsPages)
{
    LRESULT functions = -1;
    qwt::DialogWatchdog dog({}, IDOK, [&functions](HWND sheet) {
        EnumChildWindows(sheet, CountFunctions, reinterpret_cast<LPARAM>(&functions));
    });
    EXPECT_EQ(BrowseControl(nullptr, kRegisteredClass), 0);
    ASSERT_TRUE(dog.Wait());
    EXPECT_EQ(dog.Caption(), "Browse Control");
    EXPECT_EQ(functions, 5) << "Add, Caption, Item, Skipped, Notified";
}

} // namespace

// ---- the class browser over the registered class, shown alone (single-class mode)

namespace {

using oletest::ItemText;
using oletest::Next;
HWND MakeTree() { return oletest::MakeBrowserTree(); }

std::vector<std::string> Children(HWND tree, HTREEITEM item)
{
    std::vector<std::string> texts;
    for (HTREEITEM c = Next(tree, item, TVGN_CHILD); c; c = Next(tree, c, TVGN_NEXT))
        texts.push_back(ItemText(tree, c));
    return texts;
}

HTREEITEM ChildNamed(HWND tree, HTREEITEM item, const std::string& text)
{
    for (HTREEITEM c = Next(tree, item, TVGN_CHILD); c; c = Next(tree, c, TVGN_NEXT))
        if (ItemText(tree, c) == text)
            return c;
    return nullptr;
}

std::string PasteOf(HWND tree, HTREEITEM item)
{
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    const char* text = QWROI_TreeViewGetPasteText(tree, 0);
    return text ? text : "(null)";
}

// The class and its four categories, filled at once: members sorted by name, the seven plumbing
// names left out; Class Information lists the class id and its registry subkeys. The paste texts
// of a category, a method and an event.
TEST_F(TypeEnumeration, TheBrowserShowsAClassAlone)
{
    ASSERT_EQ(QWROI_Init(), 0);  // the browser would make the thread's record and keep it
    HWND tree = MakeTree();
    QWROI_BROWSE_REQUEST request = {};
    request.flags = 0x202;
    strcpy(request.class_id, kRegisteredClass);
    ASSERT_EQ(QWROI_FindListLoadTree(tree, nullptr, 0, &request), 0);
    HTREEITEM root = Next(tree, nullptr, TVGN_ROOT);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Children(tree, root), (std::vector<std::string>{"Functions", "Events", "Properties", "Class Information"}));
    HTREEITEM functions = ChildNamed(tree, root, "Functions");
    EXPECT_EQ(Children(tree, functions),
              (std::vector<std::string>{"long Add(long a, REF string b)", "Caption(string )", "any Item(long index)",
                                        "Notified(long n)", "Skipped()"}));
    HTREEITEM events = ChildNamed(tree, root, "Events");
    EXPECT_EQ(Children(tree, events),
              (std::vector<std::string>{"Changed(REF long code, string if)", "clicked(long x)", "Width()"}));
    const std::vector<std::string> information = Children(tree, ChildNamed(tree, root, "Class Information"));
    ASSERT_FALSE(information.empty());
    EXPECT_EQ(information[0], std::string("GUID = ") + kRegisteredClass);
    EXPECT_NE(std::find(information.begin(), information.end(), std::string("TypeLib - GUID = ") + kLibraryText),
              information.end());

    EXPECT_EQ(PasteOf(tree, events), "OLECustomControl");
    EXPECT_EQ(PasteOf(tree, functions), "OLECustomControl.object");
    EXPECT_EQ(PasteOf(tree, Next(tree, functions, TVGN_CHILD)), "OLECustomControl.object.Add(long a, REF string b)");
    EXPECT_EQ(PasteOf(tree, ChildNamed(tree, events, "Width()")), "OLECustomControl.Width()");
    QWROI_TreeViewCleanup(tree, 0);
    EXPECT_EQ(QWROI_TreeViewGetPasteText(tree, 0), nullptr) << "nothing after the cleanup";
    DestroyWindow(tree);
    EXPECT_EQ(QWROI_FindListLoadTree(nullptr, nullptr, 1, nullptr), static_cast<long>((-4011L << 16) | 0xFF9D));
    QWROI_Term();
}

} // namespace
