// The OLE runtime's pieces: the pointer table and string of the layer, the per-thread records
// with their reference counts and the thread table's growth, the error texts and the OLE error
// box (answered by the box hook), and the message filter's answers to a busy server and to
// messages that arrive while a call waits.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "foundation/foundation.h"
#include "ole/messages.h"
#include "ole/ole.h"
#include "ole/runtime.h"
#include "ole/utility.h"

using namespace qw::ole;

namespace {

class Storage : public ::testing::Test {
protected:
    void TearDown() override { qwstg_end(context); }
    qwstg_context* context = qwstg_begin(0);
};

using RefTables = Storage;

TEST_F(RefTables, SetInsertRemoveAndGrowthInStepsOf25)
{
    RefTable* t = Create<RefTable>(context, nullptr);
    ASSERT_NE(t, nullptr);
    int a, b, c, d;
    EXPECT_EQ(t->Set(0, &a), 0) << "positions start at 1";
    EXPECT_EQ(t->Count(), 0);
    EXPECT_EQ(t->Set(26, &a), 26);
    EXPECT_EQ(t->Capacity(), 50);
    EXPECT_EQ(t->Count(), 26);
    for (long p = 1; p <= 25; ++p)
        EXPECT_EQ(t->Get(p), nullptr) << p;
    t->Clear();
    EXPECT_EQ(t->Count(), 0);
    EXPECT_EQ(t->Capacity(), 0);

    t->Insert(&a, 0);
    t->Insert(&b, 0);
    t->Insert(&c, 0);
    EXPECT_EQ(t->Insert(&d, 0), 4) << "position 0 appends";
    int e;
    EXPECT_EQ(t->Insert(&e, 2), 2);
    const void* expected[] = {&a, &e, &b, &c, &d};
    for (long p = 1; p <= 5; ++p)
        EXPECT_EQ(t->Get(p), expected[p - 1]) << p;
    EXPECT_EQ(t->Remove(0), -1);
    EXPECT_EQ(t->Remove(6), -1);
    EXPECT_EQ(t->Count(), 5);
    EXPECT_EQ(t->Remove(1), 0);
    EXPECT_EQ(t->Get(1), &e);
    EXPECT_EQ(t->Get(5), nullptr) << "the last slot is cleared";
    EXPECT_EQ(t->Count(), 4);
    t->Destroy(1);
}

// An object whose class derives from an interface before the storage base (as the automation
// objects do): the base lies inside the block, and Destroy gives back the block, not the base.
struct AnInterface {
    virtual long __stdcall Member() = 0;
};
class Interfaced final : public AnInterface, public StorageObject {
public:
    long __stdcall Member() override { return 1; }
};

using StorageObjects = Storage;

TEST_F(StorageObjects, DestroyGivesTheWholeBlockBack)
{
    qwstg_statistics before{}, made{}, after{};
    qwstg_stat(context, &before);
    Interfaced* object = Create<Interfaced>(context, nullptr);
    String* plain = Create<String>(context, nullptr);
    ASSERT_NE(object, nullptr);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(static_cast<void*>(static_cast<StorageObject*>(object)), static_cast<void*>(object));
    qwstg_stat(context, &made);
    EXPECT_EQ(made.used_blocks, before.used_blocks + 2);
    object->Destroy(1);
    plain->Destroy(1);
    qwstg_stat(context, &after);
    EXPECT_EQ(after.used_blocks, before.used_blocks);
    EXPECT_EQ(after.bytes_in_use, before.bytes_in_use);
}

using Strings = Storage;

TEST_F(Strings, AppendAssignAndWideCopies)
{
    String* s = Create<String>(context, nullptr);
    ASSERT_NE(s, nullptr);
    s->Append("abc");
    EXPECT_EQ(s->Length(), 3u);
    s->Append(nullptr);
    s->Append("");
    EXPECT_STREQ(s->Text(), "abc");
    s->Assign(s->Text());
    EXPECT_STREQ(s->Text(), "abc") << "assigning the own text changes nothing";
    s->AppendWide(L"d\u00e9f");
    EXPECT_STREQ(s->Text(), "abcd\xe9" "f");
    EXPECT_EQ(s->Length(), 6u);
    EXPECT_STREQ(s->Wide(), L"abcd\u00e9f");
    s->AssignWide(L"12345");
    EXPECT_STREQ(s->Text(), "12345");
    String* other = Create<String>(context, nullptr);
    other->Assign("12345");
    EXPECT_TRUE(String::Equal(s, other));
    other->Assign("1234");
    EXPECT_FALSE(String::Equal(s, other));
    other->Assign(nullptr);
    String* empty = Create<String>(context, nullptr);
    EXPECT_TRUE(String::Equal(other, empty)) << "two empty strings";
    EXPECT_FALSE(String::Equal(s, empty));
    for (String* x : {s, other, empty})
        x->Destroy(1);
}

TEST(ThreadRecords, ReferencesAreCountedAndTheLastTermEndsTheRecord)
{
    std::thread([] {
        EXPECT_EQ(QWROI_Term(), 0) << "no record: nothing to end";
        EXPECT_EQ(CurrentApplication(), nullptr);
        ASSERT_EQ(QWROI_Init(), 0);
        Application* record = CurrentApplication();
        ASSERT_NE(record, nullptr);
        ASSERT_NE(record->data, nullptr);
        EXPECT_EQ(record->data->call_timeout, 300000);
        EXPECT_EQ(QWROI_Init(), 0);
        EXPECT_EQ(CurrentApplication(), record) << "one record per thread";
        EXPECT_EQ(QWROI_Term(), (1 << 16) | 0x0063);
        EXPECT_EQ(CurrentApplication(), record);
        EXPECT_EQ(QWROI_Term(), 0);
        EXPECT_EQ(CurrentApplication(), nullptr);
    }).join();
}

TEST(ThreadRecords, ApplicationDataRegistersFormatsAndKeepsTheTimeout)
{
    std::thread([] {
        ASSERT_EQ(QWROI_Init(), 0);
        ApplicationData* data = CurrentApplicationData();
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->embed_source, RegisterClipboardFormatA("Embed Source"));
        EXPECT_EQ(data->link_source_descriptor, RegisterClipboardFormatA("Link Source Descriptor"));
        EXPECT_EQ(data->object_format_count, 5);
        EXPECT_EQ(data->object_formats[3].cfFormat, CF_METAFILEPICT);
        EXPECT_EQ(data->object_formats[0].tymed, static_cast<DWORD>(TYMED_ISTORAGE));
        data->SetCallTimeout(1234);
        EXPECT_EQ(data->call_timeout, 1234);
        data->SetCallTimeout(0);
        EXPECT_EQ(data->call_timeout, 300000) << "0 or less restores the default";
        EXPECT_TRUE(data->Idle());
        EXPECT_EQ(ServerLock(true), 0);
        EXPECT_FALSE(data->Idle()) << "a server lock keeps the library";
        EXPECT_EQ(ServerLock(false), 0);
        EXPECT_EQ(ServerLock(false), 0);
        EXPECT_EQ(data->server_locks, 0) << "never below 0";
        EXPECT_EQ(ObjectCount(true), 0);
        EXPECT_EQ(data->objects, 1);
        EXPECT_EQ(ObjectCount(false), 0);
        EXPECT_TRUE(data->Idle());
        Application* record = CurrentApplication();
        obthis* master = nullptr;
        EXPECT_EQ(record->GetMasterRuntime(2, &master), -4161);
        EXPECT_EQ(record->AddDocWindow(reinterpret_cast<HWND>(0x1234)), 1);
        EXPECT_EQ(record->AddDocWindow(reinterpret_cast<HWND>(0x5678)), 2);
        EXPECT_EQ(record->AddDocWindow(reinterpret_cast<HWND>(0x1234)), 1) << "one entry per window";
        EXPECT_EQ(record->FindDocWindow(reinterpret_cast<HWND>(0x9999)), -4158);
        DocWindow* doc = record->DocWindowAt(1);
        int a, b;
        EXPECT_EQ(doc->ControlCount(), 0);
        EXPECT_EQ(doc->AddControl(&a), 0);
        EXPECT_EQ(doc->AddControl(&b), 0);
        EXPECT_EQ(doc->AddControl(&a), 0);
        EXPECT_EQ(doc->ControlCount(), 2) << "a control is there once";
        EXPECT_EQ(doc->FindControl(&b), 2);
        EXPECT_EQ(doc->RemoveControl(&a), 0);
        EXPECT_EQ(doc->FindControl(&a), -4155);
        EXPECT_EQ(doc->ControlAt(1), &b);
        EXPECT_EQ(record->RemoveDocWindow(reinterpret_cast<HWND>(0x1234)), 0);
        EXPECT_EQ(record->FindDocWindow(reinterpret_cast<HWND>(0x5678)), 1);
        EXPECT_EQ(QWROI_Term(), 0);
    }).join();
}

// More threads than the table's first 50 rows hold records at once; rows given back are taken
// again.
TEST(ThreadRecords, TheTableGrowsBeyondFiftyThreads)
{
    constexpr int kThreads = 60;
    HANDLE all_in = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    LONG registered = 0;
    std::vector<std::thread> threads;
    std::vector<int> results(kThreads, -1);
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            results[i] = QWROI_Init() == 0 && CurrentApplication() ? 1 : 0;
            if (InterlockedIncrement(&registered) == kThreads)
                SetEvent(all_in);
            WaitForSingleObject(all_in, 20000);
            QWROI_Term();
        });
    for (std::thread& t : threads)
        t.join();
    CloseHandle(all_in);
    for (int i = 0; i < kThreads; ++i)
        EXPECT_EQ(results[i], 1) << i;
    std::thread([] {
        EXPECT_EQ(QWROI_Init(), 0);
        EXPECT_NE(CurrentApplication(), nullptr);
        QWROI_Term();
    }).join();
}

TEST(ErrorTexts, BothFamiliesByCodeAndCodesWithoutText)
{
    const struct {
        long code;
        const char* text;
    } rows[] = {
        {-4001, "Initialization failed"},
        {-4072, "Null QWROIDISPATCHER pointer"},
        {-4162, "QWROIAPPLICATION::GetMasterRuntime begin_stg failed"},
        {-6101, "OLEDISPATCHER No dispatchable object here"},
        {-6247, "QWOLE_CoerceVTypeToQWType Cant convert variant to QW type"},
        {-6280, "QWOLE_LoadRegTypeLibFromCLSID StringFromCLSID failed"},
        {6001, "QWROICONTROL::DoDragDrop Cancel"},
        {6002, "QWROICONTROL::DoDragDrop Cut"},
        {6003, "QWROI_FireQWExternalExceptionEvent Script not implemented"},
    };
    for (const auto& r : rows)
        EXPECT_STREQ(ErrorText(r.code), r.text) << r.code;
    for (long code : {-4163L, -4185L, -5999L, 0L, -4000L})
        EXPECT_EQ(ErrorText(code), nullptr) << code;
}

struct Box {
    HWND owner;
    std::string text, caption;
    unsigned type;
};
std::vector<Box> g_boxes;

int QWAPI record_box(HWND owner, const char* text, const char* caption, unsigned type)
{
    g_boxes.push_back({owner, text, caption, type});
    return IDOK;
}

TEST(ErrorBox, PackedAndPlainValuesShowTheirCodeTextAndUserNumber)
{
    g_boxes.clear();
    const OS_MESSAGEBOX_OWNER_HOOK saved = osSetMessageBoxOwnerHook(record_box);
    const HWND owner = reinterpret_cast<HWND>(0x4242);
    EXPECT_EQ(QWROI_ErrorMessage(owner, static_cast<long>((static_cast<unsigned long>(-4072) << 16) | 0xFF9D)), 1);
    EXPECT_EQ(QWROI_ErrorMessage(nullptr, -4004), 1);
    EXPECT_EQ(QWROI_ErrorMessage(nullptr, 0), 0);
    EXPECT_EQ(QWROI_ErrorMessage(nullptr, static_cast<long>((static_cast<unsigned long>(-6101) << 16) | 0xFF9D)), 1)
        << "the OLE-object family is never shown";
    osSetMessageBoxOwnerHook(saved);
    ASSERT_EQ(g_boxes.size(), 2u);
    EXPECT_EQ(g_boxes[0].owner, owner);
    EXPECT_EQ(g_boxes[0].text, "Facility Error:\n 4072 - Null QWROIDISPATCHER pointer!\n\nUser Error:\n-99");
    EXPECT_EQ(g_boxes[0].caption, "QW Remote Object");
    EXPECT_EQ(g_boxes[0].type, static_cast<unsigned>(MB_OK));
    EXPECT_EQ(g_boxes[1].text, "Facility Error:\n 4004 - Task not initialized!\n\nUser Error:\n0");
}

// The filter's answers, asked directly as COM asks them.
TEST(MessageFilter, BusyServerRetriesThenCancelsAndTopLevelCallsTimeOut)
{
    std::thread([] {
        ASSERT_EQ(QWROI_Init(), 0);
        ApplicationData* data = CurrentApplicationData();
        ASSERT_NE(data->filter, nullptr);
        MessageFilter* f = data->filter;
        data->SetCallTimeout(5000);
        EXPECT_EQ(f->RetryRejectedCall(nullptr, 0, SERVERCALL_RETRYLATER), 0u);
        EXPECT_EQ(f->RetryRejectedCall(nullptr, 300, SERVERCALL_RETRYLATER), 0u);
        EXPECT_EQ(f->RetryRejectedCall(nullptr, 301, SERVERCALL_RETRYLATER), 300u);
        EXPECT_EQ(f->RetryRejectedCall(nullptr, 5000, SERVERCALL_RETRYLATER), 300u);
        EXPECT_EQ(f->RetryRejectedCall(nullptr, 5001, SERVERCALL_RETRYLATER), static_cast<DWORD>(-1));
        f->previous = nullptr;  // a filter of the thread from before would answer instead
        EXPECT_EQ(f->MessagePending(nullptr, 5001, PENDINGTYPE_TOPLEVEL), static_cast<DWORD>(PENDINGMSG_CANCELCALL));
        EXPECT_EQ(f->MessagePending(nullptr, 5001, PENDINGTYPE_NESTED), static_cast<DWORD>(PENDINGMSG_WAITNOPROCESS));
        EXPECT_EQ(f->MessagePending(nullptr, 10, PENDINGTYPE_TOPLEVEL), static_cast<DWORD>(PENDINGMSG_WAITNOPROCESS));
        QWROI_Term();
    }).join();
}

// Input queued more than 3 s into a call is thrown away (an auto-repeat key alone is not input);
// paint messages are dispatched.
TEST(MessageFilter, LateInputIsDiscardedAndPaintingGoesOn)
{
    std::thread([] {
        ASSERT_EQ(QWROI_Init(), 0);
        MessageFilter* f = CurrentApplicationData()->filter;
        f->previous = nullptr;
        HWND w = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            ;
        PostMessageA(w, WM_KEYDOWN, 'A', 1 << 30);
        f->MessagePending(nullptr, 4000, PENDINGTYPE_TOPLEVEL);
        EXPECT_TRUE(PeekMessageA(&m, w, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE)) << "an auto-repeat alone stays";
        PostMessageA(w, WM_LBUTTONDOWN, 0, 0);
        PostMessageA(w, WM_MOUSEMOVE, 0, 0);
        f->MessagePending(nullptr, 2000, PENDINGTYPE_TOPLEVEL);
        EXPECT_TRUE(PeekMessageA(&m, w, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_NOREMOVE)) << "within 3 s nothing goes";
        EXPECT_EQ(f->MessagePending(nullptr, 4000, PENDINGTYPE_TOPLEVEL), static_cast<DWORD>(PENDINGMSG_WAITNOPROCESS));
        EXPECT_FALSE(PeekMessageA(&m, w, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE));
        EXPECT_FALSE(PeekMessageA(&m, w, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE));
        DestroyWindow(w);
        QWROI_Term();
    }).join();
}

// A filter of the thread from before the OLE layer's, counting its references.
class HostFilter : public IMessageFilter {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    DWORD STDMETHODCALLTYPE HandleInComingCall(DWORD, HTASK, DWORD, LPINTERFACEINFO) override { return 0; }
    DWORD STDMETHODCALLTYPE RetryRejectedCall(HTASK, DWORD, DWORD) override { return static_cast<DWORD>(-1); }
    DWORD STDMETHODCALLTYPE MessagePending(HTASK, DWORD, DWORD) override { return PENDINGMSG_WAITDEFPROCESS; }
    long references = 0;
};

// The thread's current filter, put straight back; only compared, never called (it may belong to
// unloaded code).
IMessageFilter* CurrentFilter(HostFilter& host)
{
    IMessageFilter* current = nullptr;
    CoRegisterMessageFilter(nullptr, &current);
    IMessageFilter* none = nullptr;
    CoRegisterMessageFilter(current, &none);
    if (current == &host)
        host.Release();
    return current;
}

TEST(MessageFilter, TheThreadGetsItsOwnFilterBackWhenItsOleUseEnds)
{
    std::thread([] {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        HostFilter host;
        ASSERT_EQ(CoRegisterMessageFilter(&host, nullptr), S_OK);
        ASSERT_EQ(QWROI_Init(), 0);
        EXPECT_EQ(CurrentFilter(host), static_cast<IMessageFilter*>(CurrentApplicationData()->filter));
        EXPECT_EQ(QWROI_Term(), 0);
        EXPECT_EQ(CurrentFilter(host), &host);
        EXPECT_EQ(host.references, 1) << "the layer gave back the reference it held";
        CoRegisterMessageFilter(nullptr, nullptr);
        CoUninitialize();
    }).join();
}

// Two filters of the layer, the second registered over the first, and the first going first: the
// second stays the thread's filter and at its own end puts back the thread's filter from before
// both, never the first (freed by then, its memory later anything).
TEST(MessageFilter, AFilterThatGoesBeforeTheOneOverItIsNotPutBack)
{
    std::thread([] {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        HostFilter host;
        ASSERT_EQ(CoRegisterMessageFilter(&host, nullptr), S_OK);
        auto* first = new MessageFilter(nullptr);
        auto* second = new MessageFilter(nullptr);
        ASSERT_EQ(second->replaced, static_cast<IMessageFilter*>(first));
        delete first;
        EXPECT_EQ(CurrentFilter(host), static_cast<IMessageFilter*>(second));
        EXPECT_EQ(second->replaced, &host);
        EXPECT_EQ(second->previous, &host) << "pending messages go to the host's filter, not the freed one";
        delete second;
        EXPECT_EQ(CurrentFilter(host), &host);
        EXPECT_EQ(host.references, 1) << "the reference the first held was handed on and given back once";
        CoRegisterMessageFilter(nullptr, nullptr);
        CoUninitialize();
    }).join();
}

// qwcore.dll loaded afresh, with its OLE record made for the calling thread; null when it was
// loaded already (its unload could not be watched) or the record could not be made.
HMODULE LoadCoreWithRecord()
{
    if (GetModuleHandleA("qwcore.dll"))
        return nullptr;
    HMODULE core = LoadLibraryA("qwcore.dll");
    using Init = long(WINAPI*)();
    auto init = core ? reinterpret_cast<Init>(GetProcAddress(core, "QWROI_Init")) : nullptr;
    if (!init || init() != 0) {
        if (core)
            FreeLibrary(core);
        return nullptr;
    }
    return core;
}

// qwcore.dll unloaded while a thread's OLE record lives: the thread's filter must not stay the
// unloaded library's.
TEST(MessageFilter, UnloadingTheCoreGivesTheDetachingThreadItsFilterBack)
{
    std::thread([] {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        HostFilter host;
        ASSERT_EQ(CoRegisterMessageFilter(&host, nullptr), S_OK);
        HMODULE core = LoadCoreWithRecord();
        ASSERT_NE(core, nullptr);
        EXPECT_NE(CurrentFilter(host), &host);
        ASSERT_TRUE(FreeLibrary(core));
        ASSERT_EQ(GetModuleHandleA("qwcore.dll"), nullptr);
        EXPECT_EQ(CurrentFilter(host), &host);
        CoRegisterMessageFilter(nullptr, nullptr);
        CoUninitialize();
    }).join();
}

// The layer's own filter registered over the filter of a qwcore.dll that is unloaded since: the
// pending messages are no longer handed to the unloaded filter, and the end of the record does not
// put it back.
TEST(MessageFilter, AFilterOfAnUnloadedLibraryIsNeitherAskedNorPutBack)
{
    std::thread([] {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        HMODULE core = LoadCoreWithRecord();
        ASSERT_NE(core, nullptr);
        ASSERT_EQ(QWROI_Init(), 0);
        MessageFilter* mine = CurrentApplicationData()->filter;
        ASSERT_NE(mine->previous, nullptr) << "the library's filter was there before";
        ASSERT_TRUE(FreeLibrary(core));
        ASSERT_EQ(GetModuleHandleA("qwcore.dll"), nullptr);
        EXPECT_EQ(mine->MessagePending(nullptr, 10, PENDINGTYPE_TOPLEVEL),
                  static_cast<DWORD>(PENDINGMSG_WAITNOPROCESS));
        EXPECT_EQ(QWROI_Term(), 0);
        HostFilter none;
        EXPECT_EQ(CurrentFilter(none), nullptr);
        CoUninitialize();
    }).join();
}

// The memory of a filter gone, taken for something else: its table's AddRef slot is null. Such a
// filter's code is not there and it is not asked (an address of null is no module's).
DWORD STDMETHODCALLTYPE PendingOfAFilterGone(void*, HTASK, DWORD, DWORD) { return 77; }

TEST(MessageFilter, AFilterWhoseTableHoldsNoAddRefIsNotAsked)
{
    std::thread([] {
        ASSERT_EQ(QWROI_Init(), 0);
        MessageFilter* f = CurrentApplicationData()->filter;
        void* table[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, reinterpret_cast<void*>(PendingOfAFilterGone)};
        void* gone[1] = {table};
        f->previous = reinterpret_cast<IMessageFilter*>(gone);
        EXPECT_EQ(f->MessagePending(nullptr, 10, PENDINGTYPE_TOPLEVEL), static_cast<DWORD>(PENDINGMSG_WAITNOPROCESS));
        f->previous = nullptr;
        QWROI_Term();
    }).join();
}

// A host's filter with answers of its own, to tell who answered.
class MarkedHostFilter : public HostFilter {
public:
    DWORD STDMETHODCALLTYPE HandleInComingCall(DWORD, HTASK, DWORD, LPINTERFACEINFO) override { return SERVERCALL_RETRYLATER; }
    DWORD STDMETHODCALLTYPE RetryRejectedCall(HTASK, DWORD, DWORD) override { return 1234; }
};

// The filter of another copy of the layer (a qwcore.dll loaded afresh) registered over this one's,
// and this one's record ending first: the other copy cannot know that this one went, and at its own
// end puts it back. What it puts back must still be there, answer as the host's filter it had
// replaced, and give that one back when COM lets it go.
TEST(MessageFilter, AFilterPutBackByAnotherCopyAfterItWentAnswersAsTheOneItReplaced)
{
    std::thread([] {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        MarkedHostFilter host;
        ASSERT_EQ(CoRegisterMessageFilter(&host, nullptr), S_OK);
        ASSERT_EQ(QWROI_Init(), 0);
        IMessageFilter* mine = CurrentApplicationData()->filter;
        HMODULE core = LoadCoreWithRecord();
        ASSERT_NE(core, nullptr);
        using Term = long(WINAPI*)();
        auto core_term = reinterpret_cast<Term>(GetProcAddress(core, "QWROI_Term"));
        ASSERT_NE(core_term, nullptr);
        EXPECT_EQ(QWROI_Term(), 0);
        EXPECT_EQ(core_term(), 0);
        IMessageFilter* current = nullptr;
        ASSERT_EQ(CoRegisterMessageFilter(nullptr, &current), S_OK);  // taken, with COM's reference
        ASSERT_EQ(current, mine) << "the other copy put back the filter it had replaced";
        EXPECT_EQ(current->RetryRejectedCall(nullptr, 5000, SERVERCALL_RETRYLATER), 1234u);
        EXPECT_EQ(current->HandleInComingCall(CALLTYPE_TOPLEVEL, nullptr, 0, nullptr),
                  static_cast<DWORD>(SERVERCALL_RETRYLATER));
        current->Release();
        EXPECT_EQ(host.references, 0) << "the host's filter was given back once";
        FreeLibrary(core);
        CoUninitialize();
    }).join();
}

} // namespace
