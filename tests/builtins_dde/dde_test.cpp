// The DDE built-ins and handlers on windows of a builder-made executable's session, against the
// DDE peer on its own thread: the client built-ins (the peer serving), the server side (the test
// posting a client's requests with the peer's window as the sender, the peer recording the
// answers), the events the handlers fire, whose routines run what the test asks, a second
// session serving this one's client from a thread of its own, and servers in processes of their
// own: the peer program and a builder-made application whose scripts serve the pair.
#include <gtest/gtest.h>
#include <windows.h>
#include <dde.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "builtins/dde/dde_builtins.h"
#include "dlls/qwcore/wiring.h"
#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "tests/builtins/builtin_call.h"
#include "tests/support/dde_peer.h"
#include "tests/support/qwlib/executable.h"
#include "tests/support/qwlib/system_types.h"
#include "tests/windows/executable_session.h"
#include "windows/records/layer_state.h"
#include "tests/support/box_answer.h"

namespace {

using qwt::DdePeer;

// Declared id of the class w_dde. It registers the class in SetUp, types the window object passed
// as an argument, and forms the high word of a class handle when a test creates such an object
// itself.
constexpr unsigned short kWindowClassId = 0x8001;
constexpr char kApp[] = "QwDdeApp", kTopic[] = "QwDdeTopic";

// Names of the events that have fired, in the order their routines ran. It sits outside the
// fixture because the exported routines are plain C functions with no fixture pointer, so SetUp
// has to empty it between tests.
std::vector<std::string>& events()
{
    static std::vector<std::string> names;
    return names;
}
// What an event routine does beyond being recorded. Tests store lambdas that capture their locals
// by reference, so TearDown clears it before destroying windows: an event fired by that
// destruction would otherwise run a lambda whose locals are gone.
std::function<void(obthis*, const std::string&)>& on_event()
{
    static std::function<void(obthis*, const std::string&)> handler;
    return handler;
}

// Shared body of the exported event routines. It first takes the event's arguments off the
// evaluated list, then records the name, then runs the test's handler, so built-ins called by the
// handler start with those arguments already consumed.
long dde_event(obthis* s, unsigned long count, const char* name)
{
    for (unsigned long i = 0; i < count; ++i)
        ot_get_next_evaled_arg_no_convert(s);
    events().push_back(name);
    if (on_event())
        on_event()(s, name);
    // The event returns the integer 0, held inline in the node. It is set after the handler, whose
    // own built-in calls produce return values too.
    OT_DATA_NODE result = {0, OT_FLAGS_INLINE32, OT_TYPE_LONG};
    ot_set_return_val(s, &result);
    return 1;
}

// A script string variable that a built-in can fill by reference. The pack is built on the address
// of node, so the object must stay where it is; var() therefore hands it out through a unique_ptr.
struct StringVar {
    OT_DATA_NODE node;
    OT_REFPAK* pack;
    // A variable whose node holds no data reads as an empty string, so comparing text() is valid
    // even after a call cleared the value.
    std::string text() const { return node.data ? reinterpret_cast<const char*>(node.data) : ""; }
};

class Dde : public ::testing::Test {
protected:
    // Builds a small application in memory, with w_dde descending from the system window class and
    // carrying the six DDE events, then starts a session on it and opens one window. If an ASSERT
    // fails here the test body is skipped, but TearDown still runs.
    void SetUp() override
    {
        events().clear();
        on_event() = nullptr;
        qw::qwcore::install_wiring();
        char module[MAX_PATH];
        // The test executable itself is named as the DLL that holds the event routines, so the
        // session calls back into this process, where events() and on_event() live.
        GetModuleFileNameA(nullptr, module, MAX_PATH);
        qwlib::Typedef t;
        t.cls("wapp", 0x8000).super(qwlib::kSysApplication);
        qwlib::ClassBuilder cls = t.cls("w_dde", kWindowClassId).super(qwlib::kSysWindow);
        for (const char* e : {"ddeadvise", "ddeunadvise", "ddedata", "ddeexecute", "ddepoke", "dderequest"}) {
            const std::string event = std::string("qwm_") + e;
            // The event's id is looked up by its system name. For "ddepoke" the search is for
            // "qwm_ddepoke" and the routine bound to it is "dev_ddepoke@8".
            cls.event(e, static_cast<uint16_t>(FN_SysEvtSrch(event.c_str())));
            cls.sysdll(module, (std::string("dev_") + e + "@8").c_str());
        }
        // Virtual table slots are assigned once the classes have their events and before the
        // tables are written into the group's tail below; an event added later would have no slot.
        qwlib::assign_vtables(t, &qwlib::system_typedef());
        qwlib::Group g("wapp");
        // The group declares its two classes and refers to the two system classes they descend
        // from. The declared ids have to agree with those given to the type definition above.
        g.glbsyms.push_back({"wapp", 0xFFFF, 0, 0x8000, qwlib::kDeclClass});
        g.glbsyms.push_back({"w_dde", 0xFFFF, 0, kWindowClassId, qwlib::kDeclClass});
        g.glbsyms.push_back({"application", 0xFFFF, 0, 0, qwlib::kRefClass});
        g.glbsyms.push_back({"window", 0xFFFF, 0, 0, qwlib::kRefClass});
        g.tail = qwlib::tables(qwlib::SymBlock(), t);
        qwlib::Library& lib = library_;
        lib.add("wapp.apl", g.serialize());
        lib.add(qwlib::kObExeEntry, qwlib::ObExe("wapp.apl").serialize());
        ASSERT_TRUE(session_.start(lib, "ddetest"));
        s = session_.s;
        rec = session_.rec;
        // The recorder is created after the session has started and released in TearDown before
        // the session stops, so its lifetime lies inside the session's.
        errors_ = std::make_unique<qwt::ErrorRecorder>();
        rec->dde_timeout = 400;  // a silent partner costs little
        window = open_window();
        ASSERT_NE(window, nullptr);
        // Built-ins called without a window object work on this current window. Tests switch it to
        // make another window the server or client, or clear it to have none.
        rec->event_window = window;
    }
    void TearDown() override
    {
        // The handler goes first, then the windows, whose destruction can still fire events and
        // end conversations, then the recorder and last the session they depend on.
        on_event() = nullptr;
        session_.destroy_windows();
        errors_.reset();
        session_.stop();
        MSG msg;
        // The tests share one thread and so one message queue. Late DDE messages or a WM_QUIT are
        // removed undispatched here, or the next test's waits would pick them up.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    HWND open_window() { return session_.open_window(kWindowClassId); }

    // The characters are copied into the session's own pool, so the node stays valid after the
    // std::string argument is gone.
    OT_DATA_NODE text(const std::string& t) const
    {
        return {reinterpret_cast<unsigned long>(qwstg_strdup(s->storage, t.c_str(), s->lvalue_pool)), OT_FLAGS_APART,
                OT_TYPE_STRING};
    }
    static OT_DATA_NODE number(long v) { return {static_cast<unsigned long>(v), OT_FLAGS_INLINE32, OT_TYPE_LONG}; }
    // A channel number is the partner's window handle carried as a long, which lets tests address
    // a peer directly without OpenChannel.
    static OT_DATA_NODE handle(HWND w) { return number(reinterpret_cast<long>(w)); }
    static OT_DATA_NODE flag(bool v) { return {v ? 1ul : 0ul, OT_FLAGS_INLINE16, OT_TYPE_BOOL}; }
    // The default text is a marker: a test that still reads "unchanged" after a call knows the
    // built-in did not write to the variable.
    std::unique_ptr<StringVar> var(const std::string& t = "unchanged")
    {
        auto v = std::make_unique<StringVar>();
        v->node = text(t);
        v->pack = ot_build_simple_refpak(s, &v->node, OB_NO_GROUP);
        return v;
    }
    // Passes the reference pack rather than the string, flagged as by-reference, so the built-in
    // writes through to the node in the StringVar. The StringVar must outlive the call.
    static OT_DATA_NODE ref(const StringVar& v)
    {
        return {reinterpret_cast<unsigned long>(v.pack), static_cast<unsigned short>(OT_FLAGS_APART | OT_PASS_BYREF),
                OT_TYPE_STRING};
    }
    // The built-in's integer answer (its result is checked to be an integer, not null).
    long call(qwt::Builtin b, std::vector<OT_DATA_NODE> args)
    {
        const OT_RETURN_VAL r = qwt::call_builtin(s, b, std::move(args));
        EXPECT_FALSE(r.node.flags & OT_FLAG_NULL);
        // Results come back as a 32-bit long or a 16-bit integer. The latter is cut to its low
        // word and sign-extended, so data 0xFFFE reads as -2 and not as 65534.
        return r.node.type == OT_TYPE_LONG ? static_cast<long>(r.node.data) : static_cast<short>(r.node.data & 0xFFFF);
    }
    // A peer that answers initiates for the tests' pair. The other answers keep the script's
    // defaults, and a test overrides just the one it is about.
    static DdePeer::Script serving()
    {
        DdePeer::Script script;
        script.application = kApp;
        script.topic = kTopic;
        return script;
    }
    CTLDATA* record() const { return FN_CtlFromHwnd(window); }

    // The server side: the peer's conversation with the window, as its client.
    void connect(const DdePeer& peer)
    {
        // The initiate is sent and not posted, so the window's acknowledgement has reached the
        // peer when this returns and callers can read the records without pumping. The client owns
        // the atoms of its initiate, so they are deleted here once the send is over.
        const ATOM app = GlobalAddAtomA(kApp), topic = GlobalAddAtomA(kTopic);
        SendMessageA(window, WM_DDE_INITIATE, reinterpret_cast<WPARAM>(peer.window()), MAKELPARAM(app, topic));
        GlobalDeleteAtom(app);
        GlobalDeleteAtom(topic);
    }
    void request(const DdePeer& peer, const char* item, UINT format = CF_TEXT)
    {
        // A request carries format and item directly in the two halves of lParam, with no packing.
        // The item atom travels with the message, so this helper does not delete it.
        PostMessageA(window, WM_DDE_REQUEST, reinterpret_cast<WPARAM>(peer.window()),
                     MAKELPARAM(format, GlobalAddAtomA(item)));
    }
    void advise(const DdePeer& peer, const char* item)
    {
        // Six zeroed bytes, of which the first two words are filled: 0x8000 asks for an
        // acknowledgement of updates and the second word is the clipboard format.
        HGLOBAL options = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, 6);
        auto* words = static_cast<WORD*>(GlobalLock(options));
        words[0] = 0x8000;
        words[1] = CF_TEXT;
        GlobalUnlock(options);
        // Unlike a request, an advise carries a memory handle and an atom, which do not fit side
        // by side in lParam, so they have to be packed.
        PostMessageA(window, WM_DDE_ADVISE, reinterpret_cast<WPARAM>(peer.window()),
                     PackDDElParam(WM_DDE_ADVISE, reinterpret_cast<UINT_PTR>(options), GlobalAddAtomA(item)));
    }
    // Pumps until the peer recorded `n` messages, then a little more for any that should not come.
    bool answered(const DdePeer& peer, size_t n)
    {
        // The window belongs to this thread, so posted messages reach it only while something
        // pumps. The result tells whether `n` records came; surplus ones arriving in the second
        // wait show up in the count, which callers compare for equality.
        const bool got = qwt::pump_until([&] { return peer.count() >= n; });
        qwt::pump_until([] { return false; }, 50);
        return got;
    }
    std::vector<long> take_errors() { return errors_->take_errors(); }

    // Kept as a member because the two-thread test writes the same library to disk for its second
    // session.
    qwlib::Library library_;  // the application's library
    windowstest::ExecutableSession session_;
    // This pointer and the next are borrowed from session_, which owns what they point to; they
    // are valid from a successful start until TearDown stops the session.
    obthis* s = nullptr;
    FN_RUNTIME_REC* rec = nullptr;
    HWND window = nullptr;

private:
    std::unique_ptr<qwt::ErrorRecorder> errors_;
    qwt::BoxAnswer boxes_;  // message boxes answered while the fixture lives
};

// ---- the client side

TEST_F(Dde, OpenChannelFindsTheServingPeerAndLeavesNoAtomBehind)
{
    // With no server the answer is -1. The atom lookups that follow return 0 only when no
    // reference is left, so a single undeleted reference to either name would fail the test.
    EXPECT_EQ(call(fnOpenChannel, {text("QwNobodyServes"), text("QwNoTopic")}), -1);
    EXPECT_EQ(GlobalFindAtomA("QwNobodyServes"), 0);
    EXPECT_EQ(GlobalFindAtomA("QwNoTopic"), 0);

    DdePeer peer(serving());
    // Called directly because call() keeps just the number, and the flags of the result matter
    // here.
    const OT_RETURN_VAL r = qwt::call_builtin(s, fnOpenChannel, {text(kApp), text(kTopic)});
    EXPECT_EQ(r.node.flags, 0x1D00);
    // The channel OpenChannel returns is the server's window handle itself.
    EXPECT_EQ(reinterpret_cast<HWND>(r.node.data), peer.window());
    EXPECT_EQ(GlobalFindAtomA(kApp), 0) << "the acknowledgement's atoms are deleted";
    // A null argument: a null result holding -9.
    const OT_RETURN_VAL n = qwt::call_builtin(s, fnOpenChannel, {text(kApp), {0, OT_FLAGS_APART | OT_FLAG_NULL, OT_TYPE_STRING}});
    EXPECT_TRUE(n.node.flags & OT_FLAG_NULL);
    EXPECT_EQ(static_cast<long>(n.node.data), -9);
}

TEST_F(Dde, ExecRemoteInAOneShotConversation)
{
    // Each row gives the peer's behaviour and the expected result. A positive answer with the
    // closing terminate left unanswered yields -3, although the command was run; busy and negative
    // answers both yield -2, and the conversation is still terminated.
    const struct {
        DdePeer::Answer execute;
        bool answer_terminate;
        long result;
        std::vector<std::string> seen;  // after the initiate
    } cases[] = {
        {DdePeer::Answer::Positive, true, 1, {"EXECUTE", "TERMINATE"}},
        {DdePeer::Answer::Positive, false, -3, {"EXECUTE", "TERMINATE"}},
        {DdePeer::Answer::Terminate, true, 1, {"EXECUTE", "TERMINATE"}},  // the terminate answered
        {DdePeer::Answer::Busy, true, -2, {"EXECUTE", "TERMINATE"}},  // busy did nothing
        {DdePeer::Answer::Negative, true, -2, {"EXECUTE", "TERMINATE"}},
    };
    for (const auto& c : cases) {
        DdePeer::Script script = serving();
        script.execute = c.execute;
        script.answer_terminate = c.answer_terminate;
        DdePeer peer(script);
        EXPECT_EQ(call(fnExecRemote, {text("[Run(1)]"), text(kApp), text(kTopic)}), c.result);
        // Gives the peer, on its own thread, time to record everything, including messages that
        // should not have come.
        qwt::pump_until([] { return false; }, 50);
        std::vector<std::string> names = peer.names();
        ASSERT_FALSE(names.empty());
        EXPECT_EQ(names.front(), "INITIATE");
        // The initiate is checked and then dropped so that the rest can be compared with the row.
        // In the full records it is still at index 0, which puts the execute at index 1.
        names.erase(names.begin());
        EXPECT_EQ(names, c.seen) << c.result;
        EXPECT_EQ(peer.records()[1].text, "[Run(1)]");
    }
}

TEST_F(Dde, ExecRemoteOnAChannelTimesOutAndAQuitEndsTheWait)
{
    DdePeer::Script script = serving();
    script.execute = DdePeer::Answer::Silent;
    DdePeer peer(script);
    // Long enough to tell a real timeout from a wait cut short: the first call must last the full
    // 1000 ms, the second must return in under 900 ms.
    rec->dde_timeout = 1000;
    // The elapsed time is an unsigned difference, so it stays right even if the tick count wraps
    // between the two readings.
    DWORD start = GetTickCount();
    EXPECT_EQ(call(fnExecRemote, {text("cmd"), handle(peer.window())}), -2);
    EXPECT_GE(GetTickCount() - start, 1000u);
    EXPECT_EQ(peer.names(), std::vector<std::string>{"EXECUTE"}) << "a channel is not terminated";

    // The quit is pending before the call starts, so the wait meets it while the peer stays
    // silent. The built-in gives up with -2, as on a timeout.
    PostQuitMessage(7);
    start = GetTickCount();
    EXPECT_EQ(call(fnExecRemote, {text("cmd"), handle(peer.window())}), -2);
    EXPECT_LT(GetTickCount() - start, 900u);
    MSG msg;
    // The quit must still be in the queue afterwards, since an application's own message loop
    // relies on it to end. Removing it here also keeps it from the later tests.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 7u) << "the quit keeps its exit code";
}

TEST_F(Dde, GetRemoteTakesTheDataAndAcknowledgesOnlyWhenAsked)
{
    // The two flag words differ in the bit 0x8000, which asks for an acknowledgement: 0x3000 |
    // 0x8000 = 0xB000. Only the second must make the client send a second message.
    const struct {
        WORD flags;
        bool acknowledged;
    } cases[] = {{0x3000, false}, {0xB000, true}};
    for (const auto& c : cases) {
        DdePeer::Script script = serving();
        script.data = "Hello";
        script.data_flags = c.flags;
        DdePeer peer(script);
        auto target = var();
        EXPECT_EQ(call(fnGetRemote, {text("Greeting"), ref(*target), handle(peer.window())}), 1);
        EXPECT_EQ(target->text(), "Hello");
        qwt::pump_until([] { return false; }, 50);
        const auto records = peer.records();
        ASSERT_GE(records.size(), 1u);
        EXPECT_EQ(records[0].item, "Greeting");
        EXPECT_EQ(records[0].format, CF_TEXT);
        ASSERT_EQ(records.size(), c.acknowledged ? 2u : 1u);
        if (c.acknowledged) {
            EXPECT_EQ(records[1].status, 0x8000);
            EXPECT_EQ(records[1].item, "Greeting");
        }
    }
    DdePeer::Script script = serving();
    // The refused request goes through the application and topic form, so the failure is also seen
    // in a one-shot conversation. The target must keep its marker text.
    script.request = DdePeer::Answer::Negative;
    DdePeer peer(script);
    auto target = var();
    EXPECT_EQ(call(fnGetRemote, {text("Greeting"), ref(*target), text(kApp), text(kTopic)}), -2);
    EXPECT_EQ(target->text(), "unchanged");
}

TEST_F(Dde, SetRemotePokesAReleasedTextBlock)
{
    DdePeer peer(serving());
    EXPECT_EQ(call(fnSetRemote, {text("Cell"), text("42"), handle(peer.window())}), 1);
    const auto records = peer.records();
    // Exactly one record: on an open channel a poke is neither preceded by an initiate nor
    // followed by a terminate.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, static_cast<UINT>(WM_DDE_POKE));
    EXPECT_EQ(records[0].item, "Cell");
    // 0x2000 is the release bit, which leaves freeing the block to the receiver.
    EXPECT_EQ(records[0].flags, 0x2000);
    EXPECT_EQ(records[0].format, CF_TEXT);
    EXPECT_EQ(records[0].text, "42");
    peer.clear();
    DdePeer::Script refusing = serving();
    refusing.poke = DdePeer::Answer::Negative;
    // The script is swapped on the living peer, so its window handle, used as the channel, stays
    // the same.
    peer.set_script(refusing);
    EXPECT_EQ(call(fnSetRemote, {text("Cell"), text("42"), handle(peer.window())}), -2);
}

TEST_F(Dde, HotLinksAreKeptPerItemAndTheLastOneEndsTheConversation)
{
    DdePeer peer(serving());
    EXPECT_EQ(call(fnStartHotLink, {text("Price"), text(kApp), text(kTopic)}), 1);
    // Item names are compared without regard to case, so "price" is the link already held and the
    // answer is -1, with no message sent to the peer.
    EXPECT_EQ(call(fnStartHotLink, {text("price"), text(kApp), text(kTopic)}), -1);
    EXPECT_EQ(call(fnStartHotLink, {text("Volume"), text(kApp), text(kTopic)}), 1);
    // The second item goes over the conversation the first one opened, so there is one INITIATE
    // for two ADVISEs, and the list below holds one conversation.
    EXPECT_EQ(peer.names(), (std::vector<std::string>{"INITIATE", "ADVISE", "ADVISE"}));
    EXPECT_EQ(peer.records()[1].flags, 0x8000) << "fAckReq, no fDeferUpd";
    EXPECT_EQ(peer.records()[1].format, CF_TEXT);
    ASSERT_NE(record()->dde_conversations, nullptr);
    EXPECT_EQ(shlist_get_count(record()->dde_conversations), 1);

    peer.clear();
    EXPECT_EQ(call(fnStopHotLink, {text("Price"), text(kApp), text(kTopic)}), 1);
    // No terminate yet, because "Volume" is still linked over the same conversation. The repeated
    // stop below finds no such item and answers -1.
    EXPECT_EQ(peer.names(), std::vector<std::string>{"UNADVISE"});
    EXPECT_EQ(call(fnStopHotLink, {text("Price"), text(kApp), text(kTopic)}), -1);
    peer.clear();
    EXPECT_EQ(call(fnStopHotLink, {text("Volume"), text(kApp), text(kTopic)}), 1);
    EXPECT_EQ(peer.names(), (std::vector<std::string>{"UNADVISE", "TERMINATE"}));
    EXPECT_EQ(peer.records()[0].item, "Volume");
    // When the last conversation goes, the list itself goes too: the field is null again, not an
    // empty list.
    EXPECT_EQ(record()->dde_conversations, nullptr);

    // A refused advise ends the conversation it opened.
    DdePeer::Script refusing = serving();
    refusing.advise = DdePeer::Answer::Negative;
    peer.set_script(refusing);
    peer.clear();
    EXPECT_EQ(call(fnStartHotLink, {text("Price"), text(kApp), text(kTopic)}), -2);
    EXPECT_EQ(peer.names(), (std::vector<std::string>{"INITIATE", "ADVISE", "TERMINATE"}));
    EXPECT_EQ(record()->dde_conversations, nullptr);

    // Without a control record for the current window: 20502 and -10.
    rec->event_window = nullptr;
    EXPECT_EQ(call(fnStartHotLink, {text("Price"), text(kApp), text(kTopic)}), -10);
    // Scripts see the runtime's error numbers less 20500, so 20502 is recorded as 2.
    EXPECT_EQ(take_errors(), std::vector<long>{2});  // 20502 as scripts see it
}

// ---- the server side

TEST_F(Dde, AServerServesOnePairPerWindowAndPerSession)
{
    EXPECT_EQ(call(fnStartServerDDE, {text(kApp), text(kTopic)}), 1);
    // Refused because this window already serves a pair, even though the new pair is free. The
    // refusal leaves nothing behind, since the second window can take the same pair below.
    EXPECT_EQ(call(fnStartServerDDE, {text("Other"), text("Pair")}), -1) << "one pair per window";
    HWND second = open_window();
    ASSERT_NE(second, nullptr);
    rec->event_window = second;
    // The second window has no entry of its own yet, so this refusal comes from the pair being
    // taken elsewhere in the session.
    EXPECT_EQ(call(fnStartServerDDE, {text(kApp), text(kTopic)}), -1) << "one window per pair";
    EXPECT_EQ(call(fnStartServerDDE, {text("Other"), text("Pair")}), 1);
    // The broadcast of this process finds the first window.
    EXPECT_EQ(call(fnOpenChannel, {text(kApp), text(kTopic)}), reinterpret_cast<long>(window));
}

TEST_F(Dde, RequestsAreCheckedAgainstTheItemsAndTheFormat)
{
    // Naming items restricts the server to them. A server started with the pair alone, as in the
    // next test, accepts any item the tests ask for.
    EXPECT_EQ(call(fnStartServerDDE, {text(kApp), text(kTopic), text("a"), text("b")}), 1);
    on_event() = [this](obthis*, const std::string& e) {
        if (e == "dderequest") {
            // With a single argument SetDataDDE answers the request whose event is running, which
            // is why it succeeds here and fails at the end of the test.
            EXPECT_EQ(call(fnSetDataDDE, {text("value of it")}), 1);
        }
    };
    // This peer is given no pair to serve: it acts as the client whose window receives the
    // answers.
    DdePeer peer({});
    connect(peer);
    ASSERT_EQ(peer.names(), std::vector<std::string>{"ACK"});
    EXPECT_EQ(FN_CtlFromHwnd(window)->dde_conversations->count, 1);

    // "B" matches the registered "b" whatever the case. An unknown item and a format other than
    // text are refused before the script is asked, so those rows expect no event.
    const struct {
        const char* item;
        UINT format;
        bool served;
    } cases[] = {{"a", CF_TEXT, true}, {"B", CF_TEXT, true}, {"c", CF_TEXT, false}, {"a", CF_BITMAP, false}};
    for (const auto& c : cases) {
        peer.clear();
        events().clear();
        request(peer, c.item, c.format);
        ASSERT_TRUE(answered(peer, 1)) << c.item;
        const auto records = peer.records();
        ASSERT_EQ(records.size(), 1u);
        if (c.served) {
            EXPECT_EQ(events(), std::vector<std::string>{"dderequest"});
            EXPECT_EQ(records[0].message, static_cast<UINT>(WM_DDE_DATA));
            EXPECT_EQ(records[0].flags, 0x3000) << "fResponse and fRelease";
            EXPECT_EQ(records[0].text, "value of it");
            // Atoms ignore case and keep the spelling that was added first, so the item can come
            // back as "b" for a request of "B".
            EXPECT_EQ(_stricmp(records[0].item.c_str(), c.item), 0);
        } else {
            EXPECT_TRUE(events().empty()) << c.item;
            EXPECT_EQ(records[0].message, static_cast<UINT>(WM_DDE_ACK));
            EXPECT_EQ(records[0].status, 0);
        }
    }
    // Outside an event the exchange fields name no message.
    EXPECT_EQ(call(fnSetDataDDE, {text("x")}), -1);
    auto target = var();
    EXPECT_EQ(call(fnGetDataDDE, {ref(*target)}), -1);
    EXPECT_EQ(call(fnRespondRemote, {flag(true)}), -1);
}

TEST_F(Dde, AdvisesAnsweredByTheEventAndUpdatesToTheLinkedItems)
{
    EXPECT_EQ(call(fnStartServerDDE, {text(kApp), text(kTopic)}), 1);
    // Captured by reference so that the same handler refuses the first advise and lets the later
    // ones through.
    bool refuse = true;
    on_event() = [&](obthis*, const std::string& e) {
        if (e == "ddeadvise" && refuse) {
            EXPECT_EQ(call(fnRespondRemote, {flag(false)}), 1);
        }
    };
    DdePeer peer({});
    connect(peer);
    peer.clear();
    advise(peer, "a");
    ASSERT_TRUE(answered(peer, 1));
    EXPECT_EQ(peer.records()[0].status, 0) << "RespondRemote(false) answers negatively";
    // The conversation survives the refused advise, so this pointer is taken once and read again
    // after each later step.
    const auto* c = static_cast<FN_DDE_CONVERSATION*>(record()->dde_conversations->first->data);
    EXPECT_EQ(c->items, nullptr);
    EXPECT_EQ(call(fnSetDataDDE, {text("1"), text(kApp), text(kTopic), text("a")}), -1) << "nobody advised";

    refuse = false;
    peer.clear();
    advise(peer, "a");
    advise(peer, "b");
    ASSERT_TRUE(answered(peer, 2));
    // The event made no RespondRemote call this time, and the answer is positive: acceptance is
    // the default and refusal has to be stated.
    EXPECT_EQ(peer.records()[0].status, 0x8000);
    ASSERT_NE(c->items, nullptr);
    EXPECT_EQ(shlist_get_count(c->items), 2);

    peer.clear();
    // Outside an event the pair and item select the links to update. "A" finds the link made for
    // "a", and the single linked peer gets one data message.
    EXPECT_EQ(call(fnSetDataDDE, {text("17"), text(kApp), text(kTopic), text("A")}), 1);
    ASSERT_TRUE(answered(peer, 1));
    EXPECT_EQ(peer.records()[0].message, static_cast<UINT>(WM_DDE_DATA));
    // The answer to a request carries 0x3000, while an unasked update lacks the response bit
    // 0x1000 and carries 0x2000.
    EXPECT_EQ(peer.records()[0].flags, 0x2000) << "fRelease only";
    EXPECT_EQ(peer.records()[0].text, "17");

    // An unadvise of item atom 0 removes every item.
    peer.clear();
    PostMessageA(window, WM_DDE_UNADVISE, reinterpret_cast<WPARAM>(peer.window()), MAKELPARAM(0, 0));
    ASSERT_TRUE(answered(peer, 1));
    EXPECT_EQ(peer.records()[0].status, 0x8000);
    EXPECT_EQ(c->items, nullptr);
}

TEST_F(Dde, ExecutesAndPokesAreReadInTheirEvents)
{
    EXPECT_EQ(call(fnStartServerDDE, {text(kApp), text(kTopic)}), 1);
    std::vector<std::string> read;
    on_event() = [&](obthis*, const std::string& e) {
        // Made afresh for each event and gone when it returns, so the texts are copied into
        // `read`, which the test checks after pumping.
        auto target = var(), app = var(), topic = var(), item = var();
        if (e == "ddeexecute") {
            EXPECT_EQ(call(fnGetCommandDDE, {ref(*target)}), 1);
            EXPECT_EQ(call(fnGetCommandDDEOrigin, {ref(*app)}), 1);
            EXPECT_EQ(call(fnGetDataDDE, {ref(*item)}), -1) << "an execute carries no data";
            read = {target->text(), app->text()};
        } else if (e == "ddepoke") {
            EXPECT_EQ(call(fnGetDataDDE, {ref(*target)}), 1);
            EXPECT_EQ(call(fnGetDataDDEOrigin, {ref(*app), ref(*topic), ref(*item)}), 1);
            read = {target->text(), app->text(), topic->text(), item->text()};
        }
    };
    DdePeer peer({});
    connect(peer);
    peer.clear();
    // Eight bytes hold the six characters of "[Quit]" and their terminator.
    HGLOBAL command = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, 8);
    std::strcpy(static_cast<char*>(GlobalLock(command)), "[Quit]");
    GlobalUnlock(command);
    // An execute passes the command's handle as the whole lParam, unpacked. The message is posted
    // to this thread's own window with the peer's window named as sender, so the answer goes to
    // the peer.
    PostMessageA(window, WM_DDE_EXECUTE, reinterpret_cast<WPARAM>(peer.window()), reinterpret_cast<LPARAM>(command));
    ASSERT_TRUE(answered(peer, 1));
    EXPECT_EQ(read, (std::vector<std::string>{"[Quit]", kApp}));
    EXPECT_EQ(peer.records()[0].status, 0x8000);
    // The peer records the handle from the acknowledgement as a decimal number. A client keeps
    // ownership of its command block, so the server must return it unfreed, and the test frees it
    // next.
    EXPECT_EQ(peer.records()[0].text, std::to_string(reinterpret_cast<UINT_PTR>(command))) << "the block goes back";
    GlobalFree(command);

    peer.clear();
    // Four bytes of header and five characters make nine; the tenth byte stays zero and ends the
    // string, since memcpy copies no terminator.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, 10);
    auto* p = static_cast<unsigned char*>(GlobalLock(block));
    // With the release bit set the receiver frees the block once it accepts it, so the test does
    // not free this one.
    reinterpret_cast<WORD*>(p)[0] = 0x2000;
    reinterpret_cast<WORD*>(p)[1] = CF_TEXT;
    std::memcpy(p + 4, "poked", 5);
    GlobalUnlock(block);
    PostMessageA(window, WM_DDE_POKE, reinterpret_cast<WPARAM>(peer.window()),
                 PackDDElParam(WM_DDE_POKE, reinterpret_cast<UINT_PTR>(block), GlobalAddAtomA("Cell")));
    ASSERT_TRUE(answered(peer, 1));
    EXPECT_EQ(read, (std::vector<std::string>{"poked", kApp, kTopic, "Cell"}));
    EXPECT_EQ(peer.records()[0].status, 0x8000);

    // A poke block too small for its header is refused without an event.
    read.clear();
    peer.clear();
    HGLOBAL tiny = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 2);
    // The system may give a block more room than was asked for. If it reached the four header
    // bytes, the refusal below would not be tested at all.
    ASSERT_LT(GlobalSize(tiny), 4u);
    // Handed to the handler as the window procedure does (the platform may not post such a block).
    FN_DDEOnPoke(window, WM_DDE_POKE, peer.window(),
                 PackDDElParam(WM_DDE_POKE, reinterpret_cast<UINT_PTR>(tiny), GlobalAddAtomA("Cell")));
    ASSERT_TRUE(answered(peer, 1));
    EXPECT_EQ(peer.records()[0].status, 0);
    EXPECT_TRUE(read.empty());
    // A refused block still belongs to the sender, so the test frees it.
    GlobalFree(tiny);
}

TEST_F(Dde, TerminatesAndStoppingTheServer)
{
    EXPECT_EQ(call(fnStartServerDDE, {text(kApp), text(kTopic)}), 1);
    DdePeer stranger({});
    PostMessageA(window, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(stranger.window()), 0);
    // The expected result is a wait that runs out: a terminate from a window with no conversation
    // is ignored, not answered.
    EXPECT_FALSE(answered(stranger, 1)) << "no conversation: no answer";

    DdePeer peer({});
    connect(peer);
    EXPECT_NE(record()->dde_conversations, nullptr);
    // Another pair: the entry goes, the peer's conversation stays.
    peer.clear();
    // The call answers 1 for a pair that is not the one served, yet the window's server entry is
    // removed. Just the conversations, which belong to the other pair, are spared.
    EXPECT_EQ(call(fnStopServerDDE, {text("Other"), text("Pair")}), 1);
    EXPECT_EQ(record()->dde_servers, nullptr);
    EXPECT_EQ(peer.count(), 0u);
    EXPECT_NE(record()->dde_conversations, nullptr);
    EXPECT_EQ(call(fnStopServerDDE, {text(kApp), text(kTopic)}), -1) << "nothing served";

    // The peer ends its conversation: answered and removed.
    PostMessageA(window, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(peer.window()), 0);
    ASSERT_TRUE(answered(peer, 1));
    EXPECT_EQ(peer.names(), std::vector<std::string>{"TERMINATE"});
    EXPECT_EQ(record()->dde_conversations, nullptr);

    // StopServerDDE of the served pair ends its conversations.
    EXPECT_EQ(call(fnStartServerDDE, {text(kApp), text(kTopic)}), 1);
    connect(peer);
    peer.clear();
    EXPECT_EQ(call(fnStopServerDDE, {text(kApp), text(kTopic)}), 1);
    // Read without pumping first, so the terminate must have reached the peer by the time
    // StopServerDDE returns.
    EXPECT_EQ(peer.names(), std::vector<std::string>{"TERMINATE"});
    EXPECT_EQ(record()->dde_conversations, nullptr);
}

TEST_F(Dde, AnInitiateIsAcceptedByTheSheetOrChildThatServesThePair)
{
    // A class handle has the window class in its high word and the application class in its low
    // word: with 0x8001 and 0x8000 it would be 0x80018000.
    OB_RTINST* child = ob_create_obinst(s, (static_cast<unsigned long>(kWindowClassId) << 16) | (session_.app_class & 0xFFFF));
    ASSERT_NE(child, nullptr);
    // The fields are set on the object before it is opened, because opening creates the window
    // from them.
    qw::windows::set_object_long_field(child, 2, 1);
    qw::windows::set_object_long_field(child, 6, 50);
    qw::windows::set_object_long_field(child, 7, 50);
    qw::windows::set_object_long_field(child, 20, 1);  // a child window
    ASSERT_EQ(FN_WndOpen(s, child, window), 1);
    // Once the object is open, its field 0 holds the window handle.
    HWND child_window = reinterpret_cast<HWND>(qw::windows::object_long_field(child, 0));
    rec->event_window = child_window;
    EXPECT_EQ(call(fnStartServerDDE, {text(kApp), text(kTopic)}), 1);
    DdePeer peer({});
    // The initiate goes to the parent window, which serves nothing. The acknowledgement must name
    // the child as sender, and the conversation must be kept in the child's record and not the
    // parent's.
    connect(peer);
    const auto records = peer.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].sender, child_window);
    EXPECT_EQ(records[0].item, kApp);
    EXPECT_NE(FN_CtlFromHwnd(child_window)->dde_conversations, nullptr);
    EXPECT_EQ(record()->dde_conversations, nullptr);
}

// A window that goes ends its conversations: its partners get a terminate each.
TEST_F(Dde, ADestroyedWindowTerminatesItsConversations)
{
    DdePeer peer(serving());
    EXPECT_EQ(call(fnStartHotLink, {text("Price"), text(kApp), text(kTopic)}), 1);
    peer.clear();
    // The window is destroyed directly and not through a built-in, so ending the conversations is
    // up to its destruction alone.
    DestroyWindow(window);
    EXPECT_TRUE(answered(peer, 1));
    EXPECT_EQ(peer.names(), std::vector<std::string>{"TERMINATE"});
    // The current window has just been destroyed, so its stale handle is cleared before TearDown.
    rec->event_window = nullptr;
}

// The window forms make the object's window the current one for the call, and only for it.
TEST_F(Dde, TheWindowFormsWorkOnTheObjectsWindow)
{
    HWND second = open_window();
    ASSERT_NE(second, nullptr);
    OB_RTINST* object = FN_CtlFromHwnd(second)->object;
    // The object is passed beside the arguments, as for a call on a window. The pair must be
    // registered on the second window while the first stays current.
    const OT_RETURN_VAL r = qwt::call_builtin(s, fnwStartServerDDE, {text(kApp), text(kTopic)}, object);
    EXPECT_EQ(static_cast<short>(r.node.data & 0xFFFF), 1);
    EXPECT_EQ(rec->event_window, window) << "put back";
    EXPECT_EQ(record()->dde_servers, nullptr);
    EXPECT_NE(FN_CtlFromHwnd(second)->dde_servers, nullptr);
    // The global form with the window object first serves on that window too.
    const OT_DATA_NODE window_object = {reinterpret_cast<unsigned long>(FN_CtlFromHwnd(window)->object), OT_FLAGS_APART,
                                        kWindowClassId};
    EXPECT_EQ(call(fnStartServerDDE, {window_object, text("Other"), text("Pair"), text("x")}), 1);
    ASSERT_NE(record()->dde_servers, nullptr);
    const auto* e = static_cast<FN_DDE_SERVER*>(record()->dde_servers->first->data);
    EXPECT_STREQ(e->application, "Other");
    // One item, "x", shows that the window, the application and the topic were taken off the front
    // before the item list was read.
    EXPECT_EQ(shlist_get_count(e->items), 1);
}

// The conversation-existed mark of an earlier initiate accepted here does not keep a later
// one-shot conversation with another server open.
TEST_F(Dde, AOneShotConversationEndsAfterAnEarlierKnownPartner)
{
    EXPECT_EQ(call(fnStartServerDDE, {text(kApp), text(kTopic)}), 1);
    DdePeer client({});
    connect(client);
    // The repeated initiate leaves the session with the mark that the partner was already known.
    // The ExecRemote below goes to a different server, so it must still send its closing
    // terminate.
    connect(client);  // the window knows this partner already
    DdePeer::Script other;
    other.application = "QwOtherServer";
    other.topic = kTopic;
    DdePeer server(other);
    EXPECT_EQ(call(fnExecRemote, {text("cmd"), text("QwOtherServer"), text(kTopic)}), 1);
    EXPECT_EQ(server.names(), (std::vector<std::string>{"INITIATE", "EXECUTE", "TERMINATE"}));
}

TEST_F(Dde, ASecuredSessionRefusesTheFunctionsThatCheck)
{
    const struct {
        qwt::Builtin builtin;
        const char* name;
    } refused[] = {
        {fnExecRemote, "ExecRemote"},         {fnCloseChannel, "CloseChannel"}, {fnGetRemote, "GetRemote"},
        {fnSetRemote, "SetRemote"},           {fnStartHotLink, "StartHotLink"}, {fnStartServerDDE, "StartServerDDE"},
        {fnStopServerDDE, "StopServerDDE"},   {fnGetDataDDE, "GetDataDDE"},     {fnGetDataDDEOrigin, "GetDataDDEOrigin"},
        {fnSetDataDDE, "SetDataDDE"},
    };
    // Turns the session into a secured one for the calls below. It is set back at the end so that
    // teardown runs unsecured.
    s->security = 1;
    for (const auto& r : refused) {
        // Starts at -1 so that the expected 0 can only have been written by the call.
        long answer = -1;
        // The same three strings go to every entry, though CloseChannel, for one, takes a number
        // elsewhere: the refusal is what counts here, not the arguments.
        qwt::call_builtin(s, r.builtin, {text("x"), text("y"), text("z")}, nullptr, &answer);
        EXPECT_EQ(answer, 0) << r.name;
        EXPECT_EQ(take_errors(), std::vector<long>{69}) << r.name;  // 20569 as scripts see it
    }
    // The others make no such test.
    EXPECT_EQ(call(fnRespondRemote, {flag(true)}), -1);
    EXPECT_TRUE(take_errors().empty());
    s->security = 0;
}

}  // namespace

// The native routines behind the window class's DDE events.
#define QW_DDE_EVENT(name)                                                                     \
    extern "C" __declspec(dllexport) long __stdcall dev_##name(obthis* s, unsigned long count) \
    {                                                                                          \
        return dde_event(s, count, #name);                                                     \
    }
// The names here must match the list in SetUp, which binds each as "dev_<name>@8": the suffix is
// the stdcall argument size, two parameters of four bytes. The macro also turns the name into the
// string that events() receives. They stand outside the unnamed namespace because an exported
// function needs external linkage.
QW_DDE_EVENT(ddeadvise)
QW_DDE_EVENT(ddeunadvise)
QW_DDE_EVENT(ddedata)
QW_DDE_EVENT(ddeexecute)
QW_DDE_EVENT(ddepoke)
QW_DDE_EVENT(dderequest)

namespace {

// Across two processes: the peer program serves a pair; this session's window, as client, gets
// an item and sends the command that ends it, and the program's exit code is the command's length.
TEST_F(Dde, AnExchangeWithAPeerProgram)
{
    // DDE names are visible to the whole desktop, so the process id keeps simultaneous test runs
    // from reaching one another's servers.
    const std::string app = "QwDdePeer" + std::to_string(GetCurrentProcessId());
    std::string command_line = "qwddepeer.exe " + app + " " + kTopic;
    STARTUPINFOA start = {};
    start.cb = sizeof start;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start,
                               &process));
    // The program's window comes up in its own time: ask until it answers.
    long server = -1;
    // Up to 100 attempts with 50 ms between them, so about five seconds plus the time the
    // initiates take.
    for (int k = 0; k < 100 && server == -1; ++k) {
        server = call(fnOpenChannel, {text(app), text(kTopic)});
        if (server == -1)
            Sleep(50);
    }
    ASSERT_NE(server, -1);
    // The probing conversation is closed, because the calls below open one-shot conversations of
    // their own.
    EXPECT_EQ(call(fnCloseChannel, {number(server)}), 1);
    // The fixture's 400 is meant for a peer in this process; a separate process gets more time to
    // answer.
    rec->dde_timeout = 3000;
    auto target = var();
    EXPECT_EQ(call(fnGetRemote, {text("Greeting"), ref(*target), text(app), text(kTopic)}), 1);
    EXPECT_EQ(target->text(), "Hello");
    EXPECT_EQ(call(fnExecRemote, {text("[Quit]"), text(app), text(kTopic)}), 1);
    ASSERT_EQ(WaitForSingleObject(process.hProcess, 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    // "[Quit]" is six characters long, so the code shows that the whole command arrived.
    EXPECT_EQ(code, 6u);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

// The serving application of the exchange below, as the builder writes it: the application's
// create routine makes its Message object (its global variable "message"); its open event opens
// w_srv (Open, through the window variable's global reference); the window's open event serves
// the pair with the item "Greeting" (StartServerDDE on the window); a request is answered with
// "Hello" (SetDataDDE), and an execute leaves the length of its command (GetCommandDDE into a
// local, Len) in the Message object's long parameter, the exit code, and closes the window, which
// ends the application. System functions by their rows: Open 166, StartServerDDE 305, SetDataDDE
// 282, GetCommandDDE 71, Len 121, Close 18.
qwlib::Library serving_application(const std::string& application)
{
    constexpr uint16_t kAppId = 0x8000, kServerWindow = 0x8001, kMessageClass = 0x8002;
    constexpr uint16_t kLongParamField = 4;  // of the system class message
    // Global symbols, in this order; the shared lookup holds the two variables and a global
    // reference to each.
    enum : uint16_t {
        // The values are positions in g.glbsyms and must follow the order of the push_back calls
        // below: kSymWindowRef is 4 because its symbol is the fifth one pushed.
        kSymApp, kSymAppRef, kSymWindowClass, kSymWindowVariable, kSymWindowRef,
        kSymMessageClassRef, kSymMessageVariable, kSymMessageRef
    };
    // Positions in the shared lookup, where each add_global_object call below adds a variable and
    // then its reference: 0 and 1 for the window, 2 and 3 for the message.
    enum : uint16_t { kWindowVariable, kWindowReference, kMessageVariable, kMessageReference };
    const auto text = [](const std::string& t) { return " SM_PUSH_CONST_STRING string(" + t + ")\n"; };
    // Ends a routine whose last system call left a result on the stack: the result is dropped
    // before returning.
    const std::string pop_return = " SM_POP\n SM_RETURN 0 0";

    qwlib::Typedef t;
    // The create routine has to fill the global "message" before any window opens, since the
    // window's execute event later stores the exit code through that variable.
    t.cls("ddeapp", kAppId)
        .super(qwlib::kSysApplication)
        .event("create", qwlib::kNoEvent)
        .code("SM_PUSH_LOCAL_GLOBREF_LV " + std::to_string(kMessageReference) + "\n" + text("message") +
              " SM_CREATE_USING 0\n SM_ASSIGN_OBINST 0\n SM_RETURN 0 0")
        .vtable(0)
        .event("open", qwlib::kNoEvent)
        .arg("commandline", qwlib::T_STRING)
        .code("SM_PUSH_LOCAL_GLOBREF_RP " + std::to_string(kWindowReference) + "\n" + qwlib::system_call(166, 1) +
              pop_return)
        .event("close", qwlib::kNoEvent)
        .code("SM_RETURN 0 0");
    qwlib::ClassBuilder window = t.cls("w_srv", kServerWindow).super(qwlib::kSysWindow);
    window.event("open", static_cast<uint16_t>(qwlib::sysevent_id("qwm_open")))
        .code(" SM_PUSH_THIS\n" + text(application) + text(kTopic) + text("Greeting") +
              qwlib::system_call(305, 4) + pop_return);
    window.event("dderequest", static_cast<uint16_t>(qwlib::sysevent_id("qwm_dderequest")))
        .code(text("Hello") + qwlib::system_call(282, 1) + pop_return);
    // Takes the command into local 0, stores its length in the message object and then closes the
    // window. The store must come first, because the close ends the application, which then exits
    // with that value.
    window.event("ddeexecute", static_cast<uint16_t>(qwlib::sysevent_id("qwm_ddeexecute")))
        .code(" SM_PUSH_LOCAL_VAR_RP 0\n" + qwlib::system_call(71, 1) + " SM_POP\n SM_PUSH_LOCAL_GLOBREF " +
              std::to_string(kMessageReference) + "\n SM_PUSH_CONST_LONG field(longparam " +
              std::to_string(kLongParamField) + ")\n SM_DOT_LV 1\n SM_PUSH_LOCAL_VAR 0\n" +
              qwlib::system_call(121, 1) + " SM_ASSIGN_LONG 2\n SM_PUSH_THIS\n" + qwlib::system_call(18, 1) +
              pop_return);
    // The local is appended to the routine added last, so this block must directly follow the
    // ddeexecute event; another event put in between would receive the local instead, and local 0
    // above would be missing.
    qwlib::LookupEntry command;  // the execute event's local string
    command.name = "command";
    command.type = qwlib::T_STRING;
    command.flags = 0x0D01;
    window.slot().body.routines.back().locals.entries.push_back(command);
    t.indirect("message", kMessageClass, kSymMessageClassRef);
    // Done after all routines and locals are in place and before the tables are built, as in the
    // fixture.
    qwlib::assign_vtables(t, &qwlib::system_typedef());
    // A visible, enabled window (the fields' defaults, as the compiler writes them).
    qwlib::TypeSlot& slot = window.slot();
    struct Default {
        uint16_t index, value, type;
    };
    // Each entry gives a field's index, value and type. The index is checked against the image, so
    // a field the class does not have is skipped.
    for (const Default& d : {Default{2, 1, qwlib::T_BOOL}, Default{4, 100, qwlib::T_INT}, Default{5, 100, qwlib::T_INT},
                             Default{6, 800, qwlib::T_INT}, Default{7, 400, qwlib::T_INT}, Default{8, 1, qwlib::T_BOOL},
                             Default{9, 1, qwlib::T_BOOL}}) {
        if (d.index < slot.body.image.size())
            slot.body.image[d.index] = {d.value, 0, 0x0500, d.type};
    }

    qwlib::Group g("ddeapp");
    // This order is what the symbol enumeration above describes; inserting or moving a line here
    // means changing it as well.
    g.glbsyms.push_back({"ddeapp", 0xFFFF, 0, kAppId, qwlib::kDeclClass});
    g.glbsyms.push_back({"application", 0xFFFF, 0, 0, qwlib::kRefClass});
    g.glbsyms.push_back({"w_srv", 0xFFFF, 0, kServerWindow, qwlib::kDeclClass});
    g.glbsyms.push_back({"w_srv", 0xFFFF, 0, kWindowVariable, qwlib::kDeclVariable});
    g.glbsyms.push_back({"w_srv", 0xFFFF, 0, 0, qwlib::kRefVariable});
    g.glbsyms.push_back({"message", 0xFFFF, 0, 0, qwlib::kRefClass});
    g.glbsyms.push_back({"message", 0xFFFF, 0, kMessageVariable, qwlib::kDeclVariable});
    g.glbsyms.push_back({"message", 0xFFFF, 0, 0, qwlib::kRefVariable});
    qwlib::SymBlock shared;
    // The window goes first and the message second, since the scripts address the shared lookup by
    // the fixed positions 0 to 3.
    qwlib::add_global_object(shared, "w_srv", kServerWindow, kSymWindowRef);
    qwlib::add_global_object(shared, "message", kMessageClass, kSymMessageRef);
    g.tail = qwlib::tables(shared, t);
    qwlib::Library lib;
    lib.add("ddeapp.apl", g.serialize());
    lib.add(qwlib::kObExeEntry, qwlib::ObExe("ddeapp.apl").serialize());
    return lib;
}

// Across two processes, the server a builder-made application: this session's client gets the
// item from its request event and sends a command to its execute event, which closes the window:
// the application ends with the command's length as its exit code.
TEST_F(Dde, AnExchangeWithABuilderMadeApplication)
{
    const std::string app = "QwDdeServed" + std::to_string(GetCurrentProcessId());
    const std::string exe = "ddeapp_" + std::to_string(GetCurrentProcessId()) + ".exe";
    // The launcher is read from the current directory and the application's library is attached to
    // it, giving a runnable file of its own for this process id.
    ASSERT_TRUE(qwlib::write_executable(exe, qwlib::read_file("qwlaunch.exe"), serving_application(app)));
    std::string command_line = "\"" + exe + "\"";
    STARTUPINFOA start = {};
    start.cb = sizeof start;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start,
                               &process));
    long server = -1;
    // The wait on the process doubles as the 50 ms pause between attempts and ends the loop early
    // if the application has already exited.
    for (int k = 0; k < 200 && server == -1; ++k) {
        server = call(fnOpenChannel, {text(app), text(kTopic)});
        if (server == -1 && WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0)
            break;
    }
    // Not an ASSERT, because the process still has to be waited for, its handles closed and its
    // file deleted further down.
    EXPECT_NE(server, -1) << "the application serves the pair";
    if (server != -1) {
        EXPECT_EQ(call(fnCloseChannel, {number(server)}), 1);
        rec->dde_timeout = 3000;
        auto target = var();
        EXPECT_EQ(call(fnGetRemote, {text("Greeting"), ref(*target), text(app), text(kTopic)}), 1);
        EXPECT_EQ(target->text(), "Hello");
        EXPECT_EQ(call(fnExecRemote, {text("[Quit]"), text(app), text(kTopic)}), 1);
    }
    // A hanging application is killed with 99, which makes the exit code check below fail instead
    // of leaving a process behind that keeps the file in use.
    if (WaitForSingleObject(process.hProcess, 20000) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 99);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    EXPECT_EQ(code, 6u) << "the length of the command the execute event read";
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    DeleteFileA(exe.c_str());
}

// Two threads of one process: a second session, made from the application's library on a thread
// of its own beside this one (FN_RuntimeCreate), serves the pair from a window of its thread;
// this session's client built-ins get an item from it and send it a command. Each side's events
// run on the side's own thread.
class DdeServerThread {
public:
    // The runtime of the library's application, made on the thread beside the host session.
    DdeServerThread(const std::string& library, obthis* host) : library_(library), host_(host)
    {
        // The event exists before the thread starts, since run() signals it. Starting the thread
        // in the constructor's body also means the members declared after thread_ are already
        // initialised when run() uses them.
        ready_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        thread_ = std::thread([this] { run(); });
        // Once this wait is satisfied, the session, window and serving flag have been set by the
        // thread, so the constructor's caller can read them.
        WaitForSingleObject(ready_, 20000);
    }
    ~DdeServerThread()
    {
        // The flag is set before the wake-up message: the loop sleeps in GetMessage and looks at
        // the flag only after a message returns. The join then comes before the handle is closed.
        stop_ = true;
        if (thread_id_)
            PostThreadMessageA(thread_id_, WM_NULL, 0, 0);
        thread_.join();
        CloseHandle(ready_);
    }
    bool serving() const { return serving_; }
    DWORD thread_id() const { return thread_id_; }
    obthis* session() const { return s_; }
    // Written by the test's handler while it runs on the server's thread and compared with
    // thread_id() from the test's thread.
    std::atomic<DWORD> event_thread{0};
    std::string command;  // of the execute event

private:
    void run()
    {
        thread_id_ = GetCurrentThreadId();
        storage_ = qwstg_begin(0);
        char* list[1] = {library_.data()};
        long status = 0;
        // Makes a second runtime beside the host session from the library's file path. Its storage
        // is opened on this thread and handed over here, so it must outlast the runtime.
        s_ = FN_RuntimeCreate(GetModuleHandleA(nullptr), "wapp", list, 1, storage_, 0, host_, &status);
        FN_RUNTIME_REC* rec = s_ ? qw::windows::record_of(s_) : nullptr;
        if (rec) {
            const unsigned long app = rec->application_class;
            OB_RTINST* w = ob_create_obinst(s_,
                                            (static_cast<unsigned long>(kWindowClassId) << 16) | (app & 0xFFFF));
            if (w) {
                qw::windows::set_object_long_field(w, 2, 1);
                qw::windows::set_object_long_field(w, 6, 200);
                qw::windows::set_object_long_field(w, 7, 100);
                qw::windows::set_object_long_field(w, 8, 1);
            }
            if (w && FN_WndOpen(s_, w, nullptr) == 1) {
                window_ = reinterpret_cast<HWND>(qw::windows::object_long_field(w, 0));
                rec->event_window = window_;
                const OT_RETURN_VAL r = qwt::call_builtin(s_, fnStartServerDDE, {text(kApp), text(kTopic)});
                serving_ = static_cast<short>(r.node.data & 0xFFFF) == 1;
            }
        }
        // Signalled on failure too, with serving_ still false; otherwise the constructor would sit
        // out its full 20 seconds.
        SetEvent(ready_);
        // A window's messages go to the thread that created it, so this loop is what runs the
        // server's event routines. GetMessage returns 0 for a quit and -1 for an error, and both
        // end the loop.
        while (!stop_) {
            MSG msg;
            if (GetMessageA(&msg, nullptr, 0, 0) <= 0)
                break;
            DispatchMessageA(&msg);
        }
        // A window can be destroyed only by the thread that created it, so this happens here and
        // not in the destructor. The order is window, runtime, storage, each depending on the
        // next.
        if (window_ && IsWindow(window_))
            DestroyWindow(window_);
        if (s_)
            FN_RuntimeDestroy(s_);
        qwstg_end(storage_);
    }
    // Allocates from the second session's pool; the fixture's helper of the same name would use
    // the host session's.
    OT_DATA_NODE text(const char* t) const
    {
        return {reinterpret_cast<unsigned long>(qwstg_strdup(s_->storage, t, s_->lvalue_pool)), OT_FLAGS_APART,
                OT_TYPE_STRING};
    }

    std::string library_;
    // Not owned: the host session must outlive this object, which the test ensures by scoping it
    // inside its body.
    obthis* host_;
    std::thread thread_;
    HANDLE ready_ = nullptr;
    std::atomic<bool> stop_{false};
    std::atomic<DWORD> thread_id_{0};
    bool serving_ = false;
    qwstg_context* storage_ = nullptr;
    obthis* s_ = nullptr;
    HWND window_ = nullptr;
};

TEST_F(Dde, ASecondSessionOnItsOwnThreadServesThisSessionsClient)
{
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    const std::string file = std::string(folder) + "qwdde_" + std::to_string(GetCurrentProcessId()) + ".pbl";
    // The second runtime takes its library by path, so the in-memory library is written to a
    // temporary file first.
    ASSERT_TRUE(library_.write_file(file));
    {
        // The inner block ends the server thread and its runtime before the file is deleted and
        // the atoms are checked.
        DdeServerThread server(file, s);
        ASSERT_TRUE(server.serving());
        // Both sessions use the same exported routines and so share this handler, which is why it
        // compares the session first.
        on_event() = [&](obthis* session, const std::string& e) {
            if (session != server.session())
                return;  // this session's own events
            server.event_thread = GetCurrentThreadId();
            if (e == "dderequest") {
                // The value comes from the pool of the session running the event, not from the
                // fixture's, because the built-in is called on that session.
                OT_DATA_NODE value = {
                    reinterpret_cast<unsigned long>(qwstg_strdup(session->storage, "Hello", session->lvalue_pool)),
                    OT_FLAGS_APART, OT_TYPE_STRING};
                qwt::call_builtin(session, fnSetDataDDE, {value});
            } else if (e == "ddeexecute") {
                OT_DATA_NODE target = {
                    reinterpret_cast<unsigned long>(qwstg_strdup(session->storage, "", session->lvalue_pool)),
                    OT_FLAGS_APART, OT_TYPE_STRING};
                // The pack refers to the local node above it, which lives until the handler
                // returns and is read right after the call.
                OT_REFPAK* pack = ot_build_simple_refpak(session, &target, OB_NO_GROUP);
                qwt::call_builtin(
                    session, fnGetCommandDDE,
                    {OT_DATA_NODE{reinterpret_cast<unsigned long>(pack),
                                  static_cast<unsigned short>(OT_FLAGS_APART | OT_PASS_BYREF), OT_TYPE_STRING}});
                server.command = target.data ? reinterpret_cast<const char*>(target.data) : "";
            }
        };
        rec->dde_timeout = 3000;
        auto target = var();
        EXPECT_EQ(call(fnGetRemote, {text("QwThreadItem"), ref(*target), text(kApp), text(kTopic)}), 1);
        EXPECT_EQ(target->text(), "Hello");
        // The client waits on the test's thread, so a matching id shows that the event was run by
        // the server's own loop.
        EXPECT_EQ(server.event_thread, server.thread_id()) << "the server's request event ran on its thread";
        EXPECT_EQ(call(fnExecRemote, {text("[Quit]"), text(kApp), text(kTopic)}), 1);
        EXPECT_EQ(server.command, "[Quit]");
        // Cleared while the server still exists, because the lambda refers to it and closing its
        // window could fire more events.
        on_event() = nullptr;
    }
    DeleteFileA(file.c_str());
    EXPECT_EQ(GlobalFindAtomA("QwThreadItem"), 0) << "the item's atoms of the request and the data are deleted";
}

}  // namespace
