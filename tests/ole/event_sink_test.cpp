// The event sink of ActiveX controls: a type library made here with ICreateTypeLib2 gives a control
// class whose default source interface has Click(), Change(long), Resize(long* width) and
// Mismatch(long); a builder-made class below the language's ActiveX control declares the script
// events click, ocx_change(long), resize(ref long) and mismatch(string). A small object answering
// IProvideClassInfo stands for the control while the map is built; the events then arrive through
// the control object's event interface as a control would fire them.
#include "tests/builtins/builtin_call.h"
#include "tests/ide/fixture.h"

#include <windows.h>
#include <oaidl.h>
#include <olectl.h>

#include "ole/control.h"
#include "ole/ole.h"

namespace {

const GUID kLibrary = {0x6a1e0000, 0x4444, 0x4d4d, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};
const GUID kClass = {0x6a1e0001, 0x4444, 0x4d4d, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};
const GUID kEvents = {0x6a1e0002, 0x4444, 0x4d4d, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};
const GUID kOther = {0x6a1e0003, 0x4444, 0x4d4d, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};
constexpr wchar_t kFile[] = L"qw_event_sink.tlb";
constexpr char kControlClass[] = "u_events";
constexpr uint16_t kByRef = 1 << 1;
// AddEvent writes these ids into the type library and Fire passes them to Invoke, so a test and
// the map mean the same event by the same number.
constexpr DISPID kClick = 1, kChange = 2, kResize = 3, kMismatch = 4;

// The scripts raise these counters through their addresses, which are written into the script code
// as numbers. They therefore have to be objects of static lifetime, and since all tests share them
// SetUp sets them back to 0.
OT_DATA_NODE g_clicks = {0, OT_FLAGS_INLINE32, OT_TYPE_LONG};
OT_DATA_NODE g_changed = {0, OT_FLAGS_INLINE32, OT_TYPE_LONG};

// Adds one method to a dispinterface under construction. With pointer_first the first parameter
// becomes a pointer to its type, so {VT_I4} turns into long*. ASSERT_EQ leaves only this function:
// a failure marks the test failed, but MakeLibrary carries on.
void AddEvent(ICreateTypeInfo* info, UINT index, MEMBERID id, const wchar_t* name, std::vector<VARTYPE> params,
              bool pointer_first = false)
{
    // Sized once and not grown afterwards, because the pointer parameter's lptdesc holds the
    // address of an element until AddFuncDesc has read it.
    std::vector<TYPEDESC> pointed(params.size());
    std::vector<ELEMDESC> e(params.size());
    // The method's own name comes first and the parameters follow, so the count passed below is
    // one more than cParams: Change(long) gives {"Change", "a"}, which is 2.
    std::vector<LPOLESTR> names{const_cast<LPOLESTR>(name)};
    // Names for at most three parameters; an event with more needs more entries here.
    static const wchar_t* kNames[] = {L"a", L"b", L"c"};
    for (size_t i = 0; i < params.size(); ++i) {
        if (pointer_first && i == 0) {
            pointed[i].vt = params[i];
            e[i].tdesc.vt = VT_PTR;
            e[i].tdesc.lptdesc = &pointed[i];
            e[i].paramdesc.wParamFlags = PARAMFLAG_FIN | PARAMFLAG_FOUT;
        } else {
            e[i].tdesc.vt = params[i];
            e[i].paramdesc.wParamFlags = PARAMFLAG_FIN;
        }
        names.push_back(const_cast<LPOLESTR>(kNames[i]));
    }
    FUNCDESC f = {};
    f.memid = id;
    f.funckind = FUNC_DISPATCH;
    f.invkind = INVOKE_FUNC;
    f.callconv = CC_STDCALL;
    f.cParams = static_cast<SHORT>(params.size());
    f.lprgelemdescParam = e.data();
    f.elemdescFunc.tdesc.vt = VT_VOID;
    ASSERT_EQ(info->AddFuncDesc(index, &f), S_OK);
    ASSERT_EQ(info->SetFuncAndParamNames(index, names.data(), static_cast<UINT>(names.size())), S_OK);
}

// The library: the events dispinterface, another source interface that is not the default, and
// the coclass.
ITypeLib* MakeLibrary()
{
    ICreateTypeLib2* lib = nullptr;
    if (FAILED(CreateTypeLib2(SYS_WIN32, kFile, &lib)))
        return nullptr;
    lib->SetGuid(kLibrary);
    lib->SetName(const_cast<LPOLESTR>(L"QwEventSink"));
    ITypeLib* std_lib = nullptr;
    // The standard OLE library supplies the type information of IDispatch, which the
    // dispinterfaces take as their base. If it can't be loaded, the pointers stay null and the
    // base is left out.
    LoadRegTypeLib(IID_StdOle, 2, 0, 0, &std_lib);
    ITypeInfo* dispatch_info = nullptr;
    if (std_lib)
        std_lib->GetTypeInfoOfGuid(IID_IDispatch, &dispatch_info);
    auto make_events = [&](const wchar_t* name, const GUID& guid, bool full) -> ICreateTypeInfo* {
        ICreateTypeInfo* events = nullptr;
        lib->CreateTypeInfo(const_cast<LPOLESTR>(name), TKIND_DISPATCH, &events);
        events->SetGuid(guid);
        HREFTYPE base = 0;
        if (dispatch_info && SUCCEEDED(events->AddRefTypeInfo(dispatch_info, &base)))
            events->AddImplType(0, base);
        if (full) {
            // The second argument is the position in the interface and counts from 0; the third is
            // the dispatch id and counts from 1 here.
            AddEvent(events, 0, kClick, L"Click", {});
            AddEvent(events, 1, kChange, L"Change", {VT_I4});
            AddEvent(events, 2, kResize, L"Resize", {VT_I4}, true);
            AddEvent(events, 3, kMismatch, L"Mismatch", {VT_I4});
        } else {
            // Id 7 is none of the ids of the default interface.
            AddEvent(events, 0, 7, L"Other", {});
        }
        return events;
    };
    ICreateTypeInfo* events = make_events(L"QwEvents", kEvents, true);
    ICreateTypeInfo* other = make_events(L"QwOtherEvents", kOther, false);
    ICreateTypeInfo* cls = nullptr;
    lib->CreateTypeInfo(const_cast<LPOLESTR>(L"QwEventControl"), TKIND_COCLASS, &cls);
    cls->SetGuid(kClass);
    ITypeInfo* as_info = nullptr;
    HREFTYPE ref = 0;
    // AddRefTypeInfo takes an ITypeInfo, so each dispinterface is asked for that side of itself.
    // The reference it gives is what AddImplType then needs.
    other->QueryInterface(IID_ITypeInfo, reinterpret_cast<void**>(&as_info));
    cls->AddRefTypeInfo(as_info, &ref);
    // The source interface that is not the default goes in first, at index 0. Code that simply
    // took the first source interface would bind QwOtherEvents, and the map test would notice.
    cls->AddImplType(0, ref);
    cls->SetImplTypeFlags(0, IMPLTYPEFLAG_FSOURCE);
    as_info->Release();
    events->QueryInterface(IID_ITypeInfo, reinterpret_cast<void**>(&as_info));
    cls->AddRefTypeInfo(as_info, &ref);
    cls->AddImplType(1, ref);
    cls->SetImplTypeFlags(1, IMPLTYPEFLAG_FSOURCE | IMPLTYPEFLAG_FDEFAULT);
    as_info->Release();
    cls->Release();
    events->Release();
    other->Release();
    if (dispatch_info)
        dispatch_info->Release();
    if (std_lib)
        std_lib->Release();
    // The library is written out and the builder released before it is read back as an ITypeLib.
    // REGKIND_NONE loads it without registering it, so the file is the only trace to remove, which
    // TearDown does.
    const HRESULT saved = lib->SaveAllChanges();
    lib->Release();
    ITypeLib* loaded = nullptr;
    if (FAILED(saved) || FAILED(LoadTypeLibEx(kFile, REGKIND_NONE, &loaded)))
        return nullptr;
    return loaded;
}

// The control as the sink sees it while the map is built: its class information only.
class ClassInfoOnly final : public IProvideClassInfo {
public:
    // The pointer is borrowed without AddRef; the fixture's class_info_ keeps it alive for longer
    // than this object.
    explicit ClassInfoOnly(ITypeInfo* info) : info_(info) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        // No reference is counted here because the object lives on BuildMap's stack: AddRef and
        // Release answer fixed numbers and nothing is ever deleted.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IProvideClassInfo)) {
            *out = static_cast<IProvideClassInfo*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** out) override
    {
        // The caller gets a reference of its own to release, as COM requires of an out parameter.
        info_->AddRef();
        *out = info_;
        return S_OK;
    }

private:
    ITypeInfo* info_;
};

// SetUp leaves a control without an object and without an event map. A test calls BuildMap to get
// the map and then Fire to send events; the tests also set freeze_count and design_mode directly
// on control_.
class EventSink : public idetest::QueryTest {
protected:
    void more_entries(std::vector<std::pair<std::string, qwlib::Bytes>>& entries) override
    {
        // Makes a script that adds one to the counter. The address goes in as a long literal,
        // which works only while a pointer fits in an unsigned long, as in a 32-bit build.
        auto increment = [](OT_DATA_NODE* counter) {
            return "SM_PUSH_CONST_REF " + std::to_string(reinterpret_cast<unsigned long>(counter)) +
                   "L\n SM_INCR_LONG 0 0\n SM_RETURN 0 0";
        };
        qwlib::Typedef t;
        t.cls(kControlClass, 0x8000)
            .super(16544)
            .event("click", qwlib::kNoEvent).code(increment(&g_clicks))
            .event("ocx_change", qwlib::kNoEvent).arg("value", qwlib::T_LONG).code(increment(&g_changed))
            .event("resize", qwlib::kNoEvent).arg("width", qwlib::T_LONG, kByRef)
            .code("SM_PUSH_LOCAL_ARGREF_RP 0\n SM_PUSH_CONST_LONG 99L\n SM_ASSIGN_LONG 1\n SM_RETURN 0 0")
            .event("mismatch", qwlib::kNoEvent).arg("text", qwlib::T_STRING).code(increment(&g_changed));
        qwlib::assign_vtables(t, &qwlib::system_typedef());
        // One name serves the class, the group, its global symbol, the entry and SetUp's lookup,
        // and the symbol carries the same 0x8000 as the class.
        qwlib::Group g(kControlClass);
        g.glbsyms.push_back({kControlClass, 0xFFFF, 0, 0x8000, qwlib::kDeclClass});
        g.tail = qwlib::tables(qwlib::SymBlock(), t);
        entries.push_back({std::string(kControlClass) + ".udo", g.serialize()});
    }
    void SetUp() override
    {
        QueryTest::SetUp();
        ASSERT_EQ(QWROI_Init(), 0);
        library_ = MakeLibrary();
        ASSERT_NE(library_, nullptr);
        ASSERT_EQ(library_->GetTypeInfoOfGuid(kClass, &class_info_), S_OK);
        unsigned short group_id = 0;
        instance_ = ob_create_obinst(s(), ob_global_reference(s(), kControlClass, &group_id));
        ASSERT_NE(instance_, nullptr);
        QWROIINITINFO info{};
        info.session = s();
        info.instance = reinterpret_cast<void**>(&instance_);
        ASSERT_EQ(QWROI_ControlCreate(&info, &handle_), 0);
        control_ = qw::ole::ControlOf(handle_);
        ASSERT_NE(control_, nullptr);
        // In design mode events answer S_OK without running a script, so the tests start outside
        // it.
        control_->design_mode = 0;
        g_clicks.data = g_changed.data = 0;
    }
    // Runs even when an ASSERT in SetUp failed, hence the null checks. Things go in the reverse
    // order of their making: the control before its instance, the type information before its
    // library, and the file last, once the library loaded from it is released.
    void TearDown() override
    {
        if (handle_)
            QWROI_ControlDestroy(handle_);
        if (instance_)
            ob_destroy_obinst(s(), instance_);
        if (class_info_)
            class_info_->Release();
        if (library_)
            library_->Release();
        QWROI_Term();
        DeleteFileW(kFile);
        QueryTest::TearDown();
    }
    long BuildMap()
    {
        ClassInfoOnly stand_in(class_info_);
        control_->object = reinterpret_cast<IOleObject*>(static_cast<IUnknown*>(&stand_in));
        const long answer = control_->SetUpEvents();
        control_->object = nullptr;
        return answer;
    }
    // Calls the sink as a control would. COM passes arguments last to first; the events here take
    // at most one, so a test with more would have to reverse its list.
    HRESULT Fire(DISPID id, std::vector<VARIANT> args = {}, EXCEPINFO* exception = nullptr, WORD flags = DISPATCH_METHOD)
    {
        DISPPARAMS params = {args.empty() ? nullptr : args.data(), nullptr, static_cast<UINT>(args.size()), 0};
        return control_->event_dispatch.Invoke(id, IID_NULL, 0, flags, &params, nullptr, exception, nullptr);
    }

    ITypeLib* library_ = nullptr;
    ITypeInfo* class_info_ = nullptr;
    OB_RTINST* instance_ = nullptr;
    void* handle_ = nullptr;
    // Belongs to handle_ and is not released separately; it must not be used after
    // QWROI_ControlDestroy.
    qw::ole::Control* control_ = nullptr;
};

// VT_I4 is the type the library declares for the parameters of Change and Mismatch.
VARIANT Long(long v)
{
    VARIANT a;
    VariantInit(&a);
    a.vt = VT_I4;
    a.lVal = v;
    return a;
}

// The map binds the default source interface's events by name and argument types: Click to
// click, Change to ocx_change (no "change" event), Resize to resize(ref long); Mismatch stays
// unbound (its script event takes a string). The interface id is the default source's, not the
// other source interface's.
TEST_F(EventSink, TheMapBindsEventsByNameAndArgumentTypes)
{
    ASSERT_EQ(BuildMap(), 0);
    EXPECT_TRUE(IsEqualIID(control_->event_dispatch.events, kEvents));
    EXPECT_NE(control_->EventRoutine(kClick), qw::ole::kNoEvent);
    EXPECT_NE(control_->EventRoutine(kChange), qw::ole::kNoEvent);
    EXPECT_NE(control_->EventRoutine(kResize), qw::ole::kNoEvent);
    EXPECT_EQ(control_->EventRoutine(kMismatch), qw::ole::kNoEvent);
    // The sink answers for the event interface as for IDispatch.
    void* out = nullptr;
    EXPECT_EQ(control_->event_dispatch.QueryInterface(kEvents, &out), S_OK);
    // A source interface of the class that is not its default is refused.
    EXPECT_EQ(control_->event_dispatch.QueryInterface(kOther, &out), E_NOINTERFACE);
}

// Events run their scripts; an unbound event and a property put are not members; a by-reference
// argument comes back with the script's value.
TEST_F(EventSink, EventsRunTheirScripts)
{
    ASSERT_EQ(BuildMap(), 0);
    EXPECT_EQ(Fire(kClick), S_OK);
    EXPECT_EQ(Fire(kClick), S_OK);
    EXPECT_EQ(g_clicks.data, 2u);
    EXPECT_EQ(Fire(kChange, {Long(5)}), S_OK);
    EXPECT_EQ(g_changed.data, 1u);
    EXPECT_EQ(Fire(kMismatch, {Long(5)}), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(Fire(kClick, {}, nullptr, DISPATCH_PROPERTYPUT), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(g_clicks.data, 2u);

    LONG width = 10;
    VARIANT ref;
    VariantInit(&ref);
    // The variant only points at width, so the 99 the script assigns is looked for in the variable
    // itself.
    ref.vt = VT_BYREF | VT_I4;
    ref.plVal = &width;
    EXPECT_EQ(Fire(kResize, {ref}), S_OK);
    EXPECT_EQ(width, 99);
}

// Frozen events and design mode run nothing and answer S_OK; the count back at 0 lets events through.
TEST_F(EventSink, FrozenEventsAreSwallowed)
{
    ASSERT_EQ(BuildMap(), 0);
    // Each switch is tried alone: first a freeze outside design mode, then design mode with the
    // count at 0.
    control_->freeze_count = 1;
    EXPECT_EQ(Fire(kClick), S_OK);
    EXPECT_EQ(g_clicks.data, 0u);
    control_->freeze_count = 0;
    control_->design_mode = 1;
    EXPECT_EQ(Fire(kClick), S_OK);
    EXPECT_EQ(g_clicks.data, 0u);
    control_->design_mode = 0;
    EXPECT_EQ(Fire(kClick), S_OK);
    // A count of 1, not 3, shows that the two swallowed clicks were dropped and not kept for
    // later.
    EXPECT_EQ(g_clicks.data, 1u);
    VARIANT result;
    // Unlike Fire, this call passes no parameters, asks for a result and names the event interface
    // where IID_NULL is usual; the check covers that combination.
    EXPECT_EQ(control_->event_dispatch.Invoke(kClick, kEvents, 0, DISPATCH_METHOD, nullptr, &result, nullptr, nullptr),
              E_INVALIDARG);
}

// Without class information there is no map and no event interface; events are not members.
TEST_F(EventSink, AControlWithoutClassInformationHasNoMap)
{
    // SetUp gave the control no object, which has its own answer, different from that for an
    // object lacking class information.
    EXPECT_EQ(control_->SetUpEvents(), qw::ole::kCtlNoObject);
    IUnknown* plain = nullptr;
    // A memory stream serves as a real COM object that does not offer IProvideClassInfo.
    CreateStreamOnHGlobal(nullptr, TRUE, reinterpret_cast<IStream**>(&plain));
    control_->object = reinterpret_cast<IOleObject*>(plain);
    EXPECT_EQ(control_->SetUpEvents(), -6152);
    // Cleared before the stream is released, so that the control is not left with a pointer to a
    // freed object.
    control_->object = nullptr;
    plain->Release();
    EXPECT_TRUE(IsEqualIID(control_->event_dispatch.events, IID_NULL));
    EXPECT_EQ(Fire(kClick), DISP_E_MEMBERNOTFOUND);
    // Starts at 5 so that the 0 checked below must have been written by the call, even though it
    // answers E_NOTIMPL.
    DISPID id = 5;
    LPOLESTR name = const_cast<LPOLESTR>(L"Click");
    EXPECT_EQ(control_->event_dispatch.GetIDsOfNames(IID_NULL, &name, 1, 0, &id), E_NOTIMPL);
    EXPECT_EQ(id, 0);
}

} // namespace
