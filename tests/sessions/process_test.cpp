// The process manager and session objects: registration, sessions made through the window
// layer's runtime creation (a row the test fills), closing states, instance handles, links to
// peers and the manager's shutdown.
#include "tests/sessions/fixture.h"
#include "tests/support/test_instance.h"

#include <string.h>

#include <atomic>

namespace {

using namespace sesstest;

// Runtime creation and teardown as the window layer does them, recorded.
struct Runtime {
    // Puts the recording rows in place and resets the shared record, so a test must create this
    // before it makes a session object. The wiring is installed first because installing it later
    // would overwrite these rows. The statics are shared, so two of these must not live at the
    // same time.
    Runtime()
    {
        install_wiring_once();
        OB_WINDOW_HOOKS rows = {};
        // The rows are plain function pointers, so the lambdas can't capture anything; this is why
        // what they record is kept in static members.
        rows.runtime_create = [](HINSTANCE, const char* name, char** libraries, long count, qwstg_context* storage,
                                 long machine_code, obthis* share, long* status) -> obthis* {
            last_name = name ? name : "(null)";
            // The strings are copied, so a test can compare them after the caller's array has
            // gone. A null array with count 0 gives an empty list.
            last_libraries.assign(libraries, libraries + count);
            last_machine_code = machine_code;
            last_share = share;
            obthis* s = fail ? nullptr : ob_mgr_init(nullptr, storage);
            *status = s ? 1 : 0;
            return s;
        };
        rows.runtime_create_child = [](obthis* parent, qwstg_context* storage, obthis** child) {
            *child = fail ? nullptr : ob_mgr_init_child(parent, storage);
            return *child ? 0L : OB_E_FAIL;
        };
        // The event is set last. A thread that has waited for it therefore finds the count and the
        // thread id written and the session already ended.
        rows.runtime_destroy = [](obthis* s) {
            ++destroyed;
            destroyed_on = GetCurrentThreadId();
            ob_mgr_terminate(s);
            SetEvent(destroyed_event);
            return 1L;
        };
        saved = ob_exchange_window_hooks(rows);
        last_name.clear();
        last_libraries.clear();
        last_share = nullptr;
        fail = false;
        destroyed = 0;
        // An auto-reset event: one successful wait uses up the signal. It has to exist before the
        // first session ends, since the destroy row sets it.
        destroyed_event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    }
    ~Runtime()
    {
        // The manager goes while the recording rows are still installed, so a session that ends
        // with it would still reach them. The event is closed last because the destroy row sets
        // it.
        ob_free_process_mgr();
        ob_exchange_window_hooks(saved);
        CloseHandle(destroyed_event);
    }
    OB_WINDOW_HOOKS saved;
    static inline std::string last_name;
    static inline std::vector<std::string> last_libraries;
    static inline long last_machine_code = 0;
    static inline obthis* last_share = nullptr;
    static inline bool fail = false;
    // Atomic because the destroy row runs on the session's own thread once the object has been
    // activated.
    static inline std::atomic<int> destroyed = 0;
    static inline volatile DWORD destroyed_on = 0;
    static inline HANDLE destroyed_event = nullptr;
};

// Creation goes through the runtime_create row, so a Runtime must be alive. The caller gets one
// reference, or null when the creation fails.
OB_SESSION_OBJECT* new_object(const char* name = "app")
{
    char lib[] = "app.lib";
    char* libraries[] = {lib};
    OB_SESSION_OBJECT* object = nullptr;
    EXPECT_EQ(ob_session_object_create(nullptr, name, libraries, 1, 0, nullptr, &object), 0);
    return object;
}

// Puts an application library in front of the session's list, as setting the list does.
void give_library(obthis* s, const char* name)
{
    // The entry and its name both come from the session's own pool, so nothing here frees them.
    // The memset gives the fields not set below a value of zero.
    auto* entry = static_cast<LibraryListEntry*>(qwstg_alc(s->storage, sizeof(LibraryListEntry), s->session_pool));
    memset(entry, 0, sizeof *entry);
    entry->kind = OB_LIB_APPLICATION;
    entry->name = qwstg_strdup(s->storage, name, s->session_pool);
    // Called for its effect on the list, not for its result: the entry is then inserted before the
    // first one.
    shlist_get_first(s->liblist);
    shlist_addbefore(s->liblist, entry);
}

TEST(ProcessMgr, OneManagerForEveryThread)
{
    Runtime runtime;
    OB_PROCESS_MGR* seen[8] = {};
    {
        std::vector<std::unique_ptr<Thread>> threads;
        // The reference names the array element itself, so each thread writes to a slot of its own
        // and no lock is needed. All threads are started before the first join, which lets their
        // calls overlap.
        for (auto& slot : seen)
            threads.push_back(std::make_unique<Thread>([&slot] { ob_get_process_mgr(&slot); }));
        for (auto& t : threads)
            ASSERT_TRUE(t->join());
    }
    OB_PROCESS_MGR* mine = nullptr;
    ASSERT_EQ(ob_get_process_mgr(&mine), 0);
    for (OB_PROCESS_MGR* m : seen)
        EXPECT_EQ(m, mine);
}

TEST(ProcessMgr, SecondApplicationSessionIsRefused)
{
    Runtime runtime;
    // These sessions are made without the rows, so their end does not count in
    // `Runtime::destroyed`. Being declared after `runtime`, they end before it puts the old rows
    // back.
    OwnSession first, second;
    // The name has two dots to show that just the last extension is dropped: "shop.v2.qwl" becomes
    // "shop.v2", not "shop".
    first.s->default_appl_library = qwstg_strdup(first.storage, "shop.v2.qwl", first.s->session_pool);
    first.s->machine_code = 1;
    give_library(first.s, "shop.qwl");
    // This function answers 1 for registered and 0 for refused, while the manager's own
    // register_session reports a refusal as OB_E_FAIL.
    EXPECT_EQ(ob_register_session_thread(first.s), 1);
    EXPECT_EQ(first.s->owner_thread, static_cast<long>(GetCurrentThreadId()));
    EXPECT_EQ(ob_register_session_thread(second.s), 0);
    OB_PROCESS_MGR* manager = nullptr;
    ob_get_process_mgr(&manager);
    EXPECT_EQ(manager->registered(), ob_get_session_object(first.s));
    EXPECT_EQ(manager->register_session(ob_get_session_object(second.s)), OB_E_FAIL);

    // A session of the registered application: its name without the extension, its library
    // list and machine-code flag, sharing its type group.
    OB_SESSION_OBJECT* made = nullptr;
    ASSERT_EQ(manager->create_session(&made), 0);
    EXPECT_EQ(Runtime::last_name, "shop.v2");
    EXPECT_EQ(Runtime::last_libraries, (std::vector<std::string>{"shop.qwl"}));
    EXPECT_EQ(Runtime::last_machine_code, 1);
    EXPECT_EQ(Runtime::last_share, first.s);
    // The registered session is not part of this count; the 1 is the session just made.
    EXPECT_EQ(manager->session_count(), 1);

    // A session like another: the same application, library list and flag.
    made->session()->default_appl_library = qwstg_strdup(made->session()->storage, "tools.qwl", nullptr);
    give_library(made->session(), "tools.qwl");
    OB_SESSION_OBJECT* like = nullptr;
    ASSERT_EQ(ob_session_object_create_like(made, &like), 0);
    EXPECT_EQ(Runtime::last_name, "tools");
    EXPECT_EQ(Runtime::last_libraries, (std::vector<std::string>{"tools.qwl"}));
    EXPECT_EQ(Runtime::last_share, made->session());
    like->Release();
    made->Release();
    // Takes the manager down while `first` and `second` still live. Runtime's destructor calls
    // this again, so a call without a manager has to be harmless.
    ob_free_process_mgr();
}

TEST(SessionObject, InterfacesAndFailedCreation)
{
    Runtime runtime;
    OB_SESSION_OBJECT* object = new_object();
    ASSERT_NE(object, nullptr);
    void* face = nullptr;
    EXPECT_EQ(object->QueryInterface(IID_OB_SESSION_OBJECT, &face), 0);
    EXPECT_EQ(face, object);
    // Gives back the reference that QueryInterface added. Without it the release further down
    // would not be the last one and the session would not end.
    object->Release();
    // The call factory is the object's own, one per object, and counts its holders.
    void* factory = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_OB_INPROC_CALL_FACTORY, &factory), 0);
    ASSERT_NE(factory, nullptr);
    EXPECT_NE(factory, static_cast<void*>(object));
    void* again = nullptr;
    EXPECT_EQ(object->QueryInterface(IID_OB_INPROC_CALL_FACTORY, &again), 0);
    EXPECT_EQ(again, factory);
    // Three references exist here: the object's own and one from each query. The two releases
    // therefore answer 2 and then 1, and the one left belongs to the object.
    EXPECT_EQ(static_cast<IUnknown*>(again)->Release(), 2u);
    EXPECT_EQ(static_cast<IUnknown*>(factory)->Release(), 1u);
    EXPECT_EQ(object->QueryInterface(IID_IDispatch, &face), OB_E_NOINTERFACE);
    EXPECT_EQ(face, nullptr);
    EXPECT_EQ(ob_get_session_object(object->session()), object);
    object->Release();
    // The object was not activated, so its session ends inside the Release on this thread and the
    // count can be read without a wait.
    EXPECT_EQ(Runtime::destroyed, 1) << "the last release ends the owned session";

    Runtime::fail = true;
    OB_SESSION_OBJECT* none = reinterpret_cast<OB_SESSION_OBJECT*>(1);
    EXPECT_EQ(ob_session_object_create(nullptr, "app", nullptr, 0, 0, nullptr, &none), OB_E_FAIL);
    EXPECT_EQ(none, nullptr);
    OB_WINDOW_HOOKS empty = {};
    // The exchange returns the recording rows, which are put back below. With the empty set
    // installed there is no creation function to call, and the result must still be a plain
    // failure.
    OB_WINDOW_HOOKS rows = ob_exchange_window_hooks(empty);
    EXPECT_EQ(ob_session_object_create(nullptr, "app", nullptr, 0, 0, nullptr, &none), OB_E_FAIL)
        << "without the window layer no session is made";
    ob_exchange_window_hooks(rows);
}

TEST(SessionObject, ChildSessionOfAnotherObjectsSession)
{
    Runtime runtime;
    OB_SESSION_OBJECT* parent = new_object("parent");
    OB_SESSION_OBJECT* child = nullptr;
    ASSERT_EQ(ob_session_object_create_child(parent, &child), 0);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->session()->parent, parent->session());
    EXPECT_EQ(ob_get_session_object(child->session()), child);
    child->Release();
    // Just the child's session has ended. The parent is still held and is used again for the
    // failed creation below.
    EXPECT_EQ(Runtime::destroyed, 1);
    Runtime::fail = true;
    // `child` still holds the address of the released object, so the null check proves that a
    // failure overwrites the old pointer.
    EXPECT_EQ(ob_session_object_create_child(parent, &child), OB_E_FAIL);
    EXPECT_EQ(child, nullptr);
    parent->Release();
}

TEST(SessionObject, ReleasingAnActivatedSessionEndsItOnItsThread)
{
    Runtime runtime;
    OB_SESSION_OBJECT* object = new_object();
    ASSERT_EQ(object->activate(), 0);
    object->Release();
    // The session ends on its own thread, so Release may return first. The wait has to come before
    // the record is read, and its bound turns a session that does not end into a failed check.
    ASSERT_EQ(WaitForSingleObject(Runtime::destroyed_event, kBound), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_NE(Runtime::destroyed_on, GetCurrentThreadId());
    EXPECT_EQ(Runtime::destroyed, 1);
}

TEST(SessionObject, SessionGoneWhileHeldLeavesClosingStateTwo)
{
    Runtime runtime;
    OB_SESSION_OBJECT* object = new_object();
    object->AddRef();  // another session's hold
    obthis* s = object->session();
    // Ends the session directly, not through the destroy row, which is why the count is still 0 at
    // the end. The object outlives it because two references are held.
    ob_mgr_terminate(s);
    EXPECT_EQ(object->closing_state(), OB_SESSION_GONE);
    EXPECT_EQ(object->session(), nullptr);
    Log log;
    Held late(log, "late", Kind::LocalAsync);
    EXPECT_EQ(object->add_request(late.get()), OB_E_FAIL);
    object->Release();
    EXPECT_EQ(object->closing_state(), OB_SESSION_GONE) << "still held";
    object->Release();  // the last one deletes it
    EXPECT_EQ(Runtime::destroyed, 0) << "the session was gone already";
}

// Requests added from another thread while the session ends: each add either reaches the queue
// or fails, and none touches the session after its record and queue are gone.
TEST(SessionObject, RequestsAddedWhileTheSessionEndsNeverReachAGoneSession)
{
    Runtime runtime;
    Log log;
    for (int round = 0; round < 100; ++round) {
        OB_SESSION_OBJECT* object = new_object();
        ASSERT_NE(object, nullptr);
        object->AddRef();  // the adder's hold
        // Fetched before the end begins, since the object answers null for its session once that
        // has gone.
        obthis* s = object->session();
        HANDLE started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        // Needs no lock: the adder writes it, and this thread reads it after the join.
        long refused = 0;
        Thread adder([&] {
            SetEvent(started);
            for (int n = 0; n < 100000; ++n) {
                TestRequest* r = new TestRequest(log, "r", Kind::RemoteAsync);
                // The adder's own hold keeps the request valid until its Release below, whatever
                // the queue does with it in the meantime.
                r->AddRef();
                const long result = object->add_request(r);
                r->Release();
                // The first refusal ends the thread. If all 100000 adds succeeded, `refused` would
                // stay 0 and the check after the join would fail.
                if (result < 0) {
                    refused = result;
                    return;
                }
            }
        });
        ASSERT_EQ(WaitForSingleObject(started, kBound), static_cast<DWORD>(WAIT_OBJECT_0));
        ob_mgr_terminate(s);
        ASSERT_TRUE(adder.join());
        EXPECT_EQ(refused, OB_E_FAIL) << "round " << round;
        EXPECT_EQ(object->add_request(nullptr), OB_E_FAIL);
        // Two references are given back, the adder's and the one from new_object. This must wait
        // for the join, because the adder calls the object until then.
        object->Release();
        object->Release();
        CloseHandle(started);
    }
}

// An add that has taken the session holds the session's end until it has queued its request: the
// end is seen waiting while the add is stopped inside its window, and the add then succeeds.
TEST(SessionObject, TheEndWaitsForAnAddUnderWay)
{
    Runtime runtime;
    Log log;
    OB_SESSION_OBJECT* object = new_object();
    ASSERT_NE(object, nullptr);
    object->AddRef();  // the adder's hold
    obthis* s = object->session();
    // Static so that the observers, which are plain functions without captures, can reach them.
    static HANDLE in_add, go_on, end_waits;
    in_add = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    go_on = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    end_waits = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE ended = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Runs inside add_request and stops it there until `go_on` is set, or for kBound at most, so a
    // failing test does not hang.
    OB_SESSION_OBJECT::adding_observer = [](OB_SESSION_OBJECT*) {
        SetEvent(in_add);
        WaitForSingleObject(go_on, kBound);
    };
    OB_SESSION_OBJECT::end_waiting_observer = [](OB_SESSION_OBJECT*) { SetEvent(end_waits); };

    // Starts at 1 so that the 0 expected later must come from add_request.
    long added = 1;
    Thread adder([&] {
        TestRequest* r = new TestRequest(log, "r", Kind::RemoteAsync);
        r->AddRef();
        added = object->add_request(r);
        r->Release();
    });
    // The ender must not start until the add has taken the session; otherwise the end could win
    // and the add would be refused.
    ASSERT_EQ(WaitForSingleObject(in_add, kBound), static_cast<DWORD>(WAIT_OBJECT_0));
    Thread ender([&] {
        ob_mgr_terminate(s);
        SetEvent(ended);
    });
    // The wait returns the lowest index that is signalled. `end_waits` at index 0 gives
    // WAIT_OBJECT_0, while an end that did not wait for the add gives WAIT_OBJECT_0 + 1 and fails
    // the check.
    HANDLE first[] = {end_waits, ended};
    EXPECT_EQ(WaitForMultipleObjects(2, first, FALSE, kBound), static_cast<DWORD>(WAIT_OBJECT_0))
        << "the end went on while an add had the session";
    // Set after the end has been seen waiting. The adder can now finish, and its finishing is what
    // lets the ender go on.
    SetEvent(go_on);
    ASSERT_TRUE(adder.join());
    ASSERT_TRUE(ender.join());
    // The observers are static and would stay for later tests, where they would use handles that
    // are closed below.
    OB_SESSION_OBJECT::adding_observer = nullptr;
    OB_SESSION_OBJECT::end_waiting_observer = nullptr;
    EXPECT_EQ(added, 0) << "the add reached the queue";
    EXPECT_EQ(object->add_request(nullptr), OB_E_FAIL) << "refused once the session ended";
    object->Release();
    object->Release();
    for (HANDLE h : {in_add, go_on, end_waits, ended})
        CloseHandle(h);
}

TEST(SessionObject, OneInstanceHandlePerInstance)
{
    Runtime runtime;
    OB_SESSION_OBJECT* object = new_object();
    qwt::TestInstance instance_a, instance_b;
    OB_RTINST* a = &instance_a;
    OB_INSTANCE_HANDLE *h1 = nullptr, *h2 = nullptr, *other = nullptr, *found = nullptr;
    ASSERT_EQ(object->instance_handle_for(a, &h1), 0);
    ASSERT_EQ(object->instance_handle_for(a, &h2), 0);
    ASSERT_EQ(object->instance_handle_for(&instance_b, &other), 0);
    EXPECT_EQ(h1, h2);
    EXPECT_NE(h1, other);
    EXPECT_EQ(h1->get_instance(), a);
    // Two lookups returned the same handle, and the instance was counted once for it, not once per
    // lookup.
    EXPECT_EQ(instance_a.counted_count, 1u) << "one handle, one counted reference";
    ASSERT_EQ(object->instance_handle_by_id(h1->get_id(), &found), 0);
    EXPECT_EQ(found, h1);
    void* face = reinterpret_cast<void*>(1);
    EXPECT_EQ(h1->QueryInterface(IID_IUnknown, &face), OB_E_NOINTERFACE);
    EXPECT_EQ(face, nullptr);
    // Read while the handle is still held, because the releases below delete it.
    long id = h1->get_id();
    // The three names point to one handle with three references, so the last turn of the loop is
    // the one that removes it from the object's list.
    for (OB_INSTANCE_HANDLE* h : {found, h2, h1})
        h->Release();
    EXPECT_EQ(object->instance_handle_by_id(id, &found), OB_E_NO_INSTANCE_HANDLE) << "the last release removed it";
    EXPECT_EQ(found, nullptr);
    other->Release();
    object->Release();
}

// A handle whose last reference goes on one thread while another looks it up (by id, as the lines
// of remote sessions check the objects that requests name, or by its instance) is not handed out
// again: the releasing thread takes it out of the list and deletes it. A handle revived from 0
// would be released twice, and the session object with it.
TEST(SessionObject, AHandleOnItsWayOutIsNotFoundAgain)
{
    Runtime runtime;
    OB_SESSION_OBJECT* object = new_object();
    // The count after this hold is kept for the end: with the creation's reference it is 2, so a
    // later AddRef must answer 3. A handle released twice would leave it lower, one not released
    // higher.
    const ULONG held = object->AddRef();
    std::atomic<long> published{0};
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    Thread looker([&] {
        // Even turns look up by id and odd turns by instance, so both ways of finding a handle
        // race with the release.
        for (unsigned long turn = 0; !done; ++turn) {
            const long id = published;
            OB_INSTANCE_HANDLE* found = nullptr;
            // Handles without an instance: the one of this test, or one of this thread's own.
            const long rc = turn % 2 ? object->instance_handle_for(nullptr, &found)
                                     : object->instance_handle_by_id(id, &found);
            if (rc == 0 && found) {
                // Checked for lookups by id alone: a lookup by instance may rightly return a
                // handle with another id.
                if (turn % 2 == 0 && found->get_id() != id)
                    ++wrong;
                found->Release();
            }
        }
    });
    for (int i = 0; i < 20000; ++i) {
        OB_INSTANCE_HANDLE* handle = nullptr;
        ASSERT_EQ(object->instance_handle_for(nullptr, &handle), 0);
        // Published while the handle is still held, so the other thread can look for it when it is
        // alive, on its way out or gone.
        published = handle->get_id();
        handle->Release();
    }
    done = true;
    // The looker must have stopped before the checks below, since a handle it still held would be
    // found in the list and would keep a reference on the object.
    ASSERT_TRUE(looker.join());
    EXPECT_EQ(wrong, 0);
    // Without a place for the result the call answers OB_E_FAIL, not the code for an id that is
    // not found.
    EXPECT_EQ(object->instance_handle_by_id(published, nullptr), OB_E_FAIL);
    OB_INSTANCE_HANDLE* left = nullptr;
    EXPECT_EQ(object->instance_handle_by_id(published, &left), OB_E_NO_INSTANCE_HANDLE) << "every handle went";
    EXPECT_EQ(object->AddRef(), held + 1) << "each handle released its session object once";
    // Three releases for three references: the AddRef in the check above, the one behind `held`,
    // and the creation.
    object->Release();
    object->Release();
    object->Release();
}


// Something that is no session object.
struct Stranger : IUnknown {
    HRESULT __stdcall QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Both counts are constant because the object lives on the test's stack and must not be
    // deleted by a release.
    ULONG __stdcall AddRef() override { return 1; }
    ULONG __stdcall Release() override { return 1; }
};

// A listener of a link: it answers the listener id and records what it is told.
struct Listener : OB_SESSION_LISTENER {
    HRESULT __stdcall QueryInterface(REFIID id, void** out) override
    {
        *out = IsEqualGUID(id, IID_OB_SESSION_LISTENER) ? this : nullptr;
        if (!*out)
            return E_NOINTERFACE;
        AddRef();
        return 0;
    }
    // `refs` starts at 1 for the test itself. Release just counts down and deletes nothing, so the
    // count can still be read after the link has let go.
    ULONG __stdcall AddRef() override { return ++refs; }
    ULONG __stdcall Release() override { return --refs; }
    long __stdcall reserved() override { return 0; }
    long __stdcall session_gone(long a, long b) override
    {
        told.push_back(std::to_string(a) + "," + std::to_string(b));
        return 0;
    }
    ULONG refs = 1;
    std::vector<std::string> told;
};

TEST(SessionObject, LinkListenersHearThatTheSessionGoes)
{
    Runtime runtime;
    OB_SESSION_OBJECT* owner = new_object("owner");
    OB_SESSION_OBJECT* peer = new_object("peer");
    OB_SESSION_LINK* link = nullptr;
    ASSERT_EQ(owner->link_to(peer, &link), 0);
    Listener listener;
    Stranger stranger;
    EXPECT_EQ(link->add_listener(&listener), 0);
    // A listener is accepted by the interface it answers to, not by its pointer, so an object that
    // refuses the listener id is turned away.
    EXPECT_EQ(link->add_listener(&stranger), OB_E_NOINTERFACE);
    // The listeners are told before this returns. The link object stays usable afterwards because
    // the test holds a reference on it.
    owner->close_links();
    EXPECT_EQ(listener.told, (std::vector<std::string>{"1,1"}));
    EXPECT_EQ(link->remove_listener(&listener), 0);
    EXPECT_EQ(listener.refs, 1u) << "the link let go of the listener";
    link->Release();
    owner->Release();
    peer->Release();
}

TEST(SessionObject, LinkAndUnlinkRunInThePeersSession)
{
    Runtime runtime;
    OB_SESSION_OBJECT* owner = new_object("owner");
    OB_SESSION_OBJECT* peer = new_object("peer");
    obthis* peer_session = peer->session();
    OB_SESSION_LINK *link = nullptr, *again = nullptr;
    ASSERT_EQ(owner->link_to(peer, &link), 0);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->peer(), peer);
    EXPECT_EQ(peer->linked_peer_count(), 0) << "the link request waits in the peer's queue";
    EXPECT_EQ(peer_session->request_queue->has_requests(OB_QUEUE_ALL), 1);
    // Runs the peer's waiting request on this thread. Linking takes effect here and not in
    // link_to, which just queues it.
    ob_run_dispatch_loop(peer_session, 0, 1);
    EXPECT_EQ(peer->linked_peer_count(), 1);
    ASSERT_EQ(owner->link_to(peer, &again), 0);
    EXPECT_EQ(again, link) << "one link per peer";
    // The second link_to returned the same link with one more reference. It has to be given back,
    // or the release below would not be the last and nothing would be unlinked.
    again->Release();

    Stranger stranger;
    OB_SESSION_LINK* none = reinterpret_cast<OB_SESSION_LINK*>(1);
    // A target that is no session object is not an error: the call succeeds and hands back null,
    // so a caller must check the link as well as the result.
    EXPECT_EQ(owner->link_to(&stranger, &none), 0);
    EXPECT_EQ(none, nullptr);

    link->Release();  // the last reference unlinks
    // Unlinking is queued in the peer's session as well, so the peer's count falls only once its
    // loop has run.
    ob_run_dispatch_loop(peer_session, 0, 1);
    EXPECT_EQ(peer->linked_peer_count(), 0);
    owner->Release();
    peer->Release();
}

TEST(ProcessMgr, ShutdownClosesEverySessionItMade)
{
    Runtime runtime;
    OB_PROCESS_MGR* manager = nullptr;
    ASSERT_EQ(ob_get_process_mgr(&manager), 0);
    char lib[] = "a.qwl";
    char* libraries[] = {lib};
    OB_SESSION_OBJECT *a = nullptr, *b = nullptr;
    // This call takes the name and the libraries directly, so no application session has to be
    // registered first.
    ASSERT_EQ(manager->create_session_for("a", libraries, 1, 0, &a), 0);
    ASSERT_EQ(manager->create_session_for("b", libraries, 1, 0, &b), 0);
    EXPECT_EQ(manager->session_count(), 2);
    // Ends both sessions although the test still holds their objects. The objects stay valid
    // without a session, so the releases below remain necessary.
    EXPECT_EQ(ob_destroy_process_mgr(), 0);
    EXPECT_EQ(manager->session_count(), 0);
    EXPECT_EQ(Runtime::destroyed, 2);
    EXPECT_EQ(a->closing_state(), OB_SESSION_GONE) << "we still hold it";
    a->Release();
    b->Release();
}

}  // namespace
