// Remote objects as a script uses them: a connection object connects through the in-process pair
// or the socket driver to a listener of the same process, whose every client gets a session of
// its own (ConnectionBegin grants or refuses, ConnectionEnd runs at disconnect); remote instances
// are created, called with values of every kind (by reference too), their fields read and written,
// and destroyed; failures reach the connection's Error event or the calling script.
#include <winsock2.h>

#include "tests/ide/fixture.h"


#include <atomic>
#include <fstream>
#include <sstream>
#include <deque>
#include <iterator>
#include <tuple>
#include <string>

#include "remote/dqw.h"
#include "remote/remote.h"
#include "remote/smi_winsock.h"
#include "sessions/sessions.h"
#include "tests/foundation/child_run.h"
#include "tests/support/process_threads.h"
#include "tests/support/loopback_socket.h"

namespace {

using Routine = long(QWAPI*)(obthis*, unsigned long);
constexpr uint16_t kByRef = 1 << 1;
constexpr uint16_t kConnectionClass = 0x4000 + (16573 - 16384);
constexpr uint16_t kNonVisual = 0x4000 + (16483 - 16384);
constexpr uint16_t kStructureClass = 0x4062;

std::string g_module;
// The server sessions' library when set: the clients' own and a class they lack.
std::string g_server_library;
std::atomic<int> g_made{0}, g_destroyed{0};
// Sessions made while set collect garbage whenever their call depth comes back to 0, as a loaded
// machine's slow calls make them do (the collection is timed).
bool g_collect_at_every_return = false;

obthis* make_runtime(HINSTANCE, const char*, char** libraries, long count, qwstg_context* storage, long, obthis*,
                     long* status)
{
    obthis* s = ob_mgr_init(nullptr, storage);
    *status = s ? 1 : 0;
    if (s) {
        ++g_made;
        const char* server[] = {g_server_library.c_str()};
        if (!g_server_library.empty()) {
            libraries = const_cast<char**>(server);
            count = 1;
        }
        ob_set_liblist(s, const_cast<const char**>(libraries), count);
        if (count > 0)
            ob_set_default_appl(s, libraries[0], "app");
        s->mode = OB_MODE_RUNTIME;
        ob_open_typedef_group(s, g_module.c_str(), "_typedef.grp", 0);
        if (g_collect_at_every_return)
            s->gc_time_limit = 0;
    }
    return s;
}

class RemoteObjects : public idetest::QueryTest {
protected:
    enum : uint16_t { kServer = 0x8004, kConn = 0x8005, kConnIgnore = 0x8006, kPoint = 0x8007, kWeb = 0x8008,
                      kConnInfo = 0x8009, kCallback = 0x800A, kServerProxy = 0x800B, kGuarded = 0x800D,
                      kHidden = 0x800E };

    void customise(qwlib::Typedef& t) override
    {
        // The application: ConnectionBegin refuses the connect string "refuse", grants the plain
        // privilege to "plain" and the administrator's otherwise; ConnectionEnd fails for
        // "end-error" and counts to two million first for "slow-end".
        qwlib::ClassBuilder app(t, 0);
        app.event("connectionbegin", qwlib::kNoEvent)
            .arg("userid", qwlib::T_STRING)
            .arg("password", qwlib::T_STRING)
            .arg("connectstring", qwlib::T_STRING)
            .code(connection_begin())
            .vtable(23);
        app.slot().body.protos.back().ret_type = qwlib::T_LONG;
        app.event("connectionend", qwlib::kNoEvent)
            .arg("userid", qwlib::T_STRING)
            .arg("password", qwlib::T_STRING)
            .arg("connectstring", qwlib::T_STRING)
            .local("ll_n", qwlib::T_LONG)
            .code("SM_PUSH_LOCAL_VAR 2\n SM_PUSH_CONST_STRING string(slow-end)\n SM_EQ_STRING 0 0\n"
                  " SM_JUMPFALSE counted\n SM_PUSH_LOCAL_VAR_LV 3\n SM_PUSH_CONST_LONG 0L\n SM_ASSIGN_LONG 0\n"
                  " count:\n SM_PUSH_LOCAL_VAR 3\n SM_PUSH_CONST_LONG 2000000L\n SM_GE_LONG\n SM_JUMPTRUE counted\n"
                  " SM_PUSH_LOCAL_VAR_LV 3\n SM_INCR_LONG 0 0\n SM_JUMP count\n counted:\n"
                  " SM_PUSH_LOCAL_VAR 2\n SM_PUSH_CONST_STRING string(end-error)\n SM_EQ_STRING 0 0\n"
                  " SM_JUMPFALSE done\n SM_PUSH_CONST_DOUBLE double(1)\n SM_PUSH_CONST_DOUBLE double(0)\n"
                  " SM_DIV_DOUBLE\n SM_RETURN 1 0\n done:\n SM_RETURN 0 0")
            .vtable(24);
        auto server = t.cls("n_server", kServer)
            .super(kNonVisual)
            .field("il_count", qwlib::T_LONG)
            .field("is_name", qwlib::T_STRING)
            .function("of_add", qwlib::T_LONG).arg("a", qwlib::T_LONG).arg("b", qwlib::T_LONG)
            .code("SM_PUSH_LOCAL_VAR 0\n SM_PUSH_LOCAL_VAR 1\n SM_ADD_LONG\n SM_RETURN 1 0")
            .function("of_name", qwlib::T_STRING)
            .code("SM_PUSH_CONST_STRING string(remote object)\n SM_RETURN 1 0")
            .function("of_setref", qwlib::T_LONG).arg("a", qwlib::T_STRING, kByRef).arg("n", qwlib::T_LONG, kByRef)
            .code("SM_PUSH_LOCAL_ARGREF_RP 0\n SM_PUSH_CONST_STRING string(changed)\n SM_ASSIGN_STRING 1\n"
                  " SM_PUSH_LOCAL_ARGREF_RP 1\n SM_PUSH_CONST_LONG 5L\n SM_ASSIGN_LONG 1\n"
                  " SM_PUSH_CONST_LONG 7L\n SM_RETURN 1 0")
            .function("of_div", qwlib::T_DOUBLE).arg("a", qwlib::T_DOUBLE).arg("b", qwlib::T_DOUBLE)
            .code("SM_PUSH_LOCAL_VAR_DOUBLE 0\n SM_PUSH_LOCAL_VAR_DOUBLE 1\n SM_DIV_DOUBLE\n SM_RETURN 1 0")
            .function("of_same", qwlib::T_ANY).arg("o", qwlib::T_ANY)
            .code("SM_PUSH_LOCAL_VAR 0\n SM_RETURN 1 0")
            // Calls a routine of an object that its caller passed.
            .function("of_callback", qwlib::T_LONG).arg("ao", kCallback).arg("al", qwlib::T_LONG)
            .code("SM_PUSH_LOCAL_VAR 0\n SM_PUSH_LOCAL_VAR 1\n SM_DOTFUNCCALL call(21 c000 of_twice) 1 0\n"
                  " SM_POP_N_TIMES 2\n SM_RETURN 1 0");
        // What the class does not publish: a private, a protected and a system routine (22, 33 and
        // 44, were they served); and an event, which its callers reach (55).
        for (auto [name, access, value] : {std::tuple{"of_priv", 1, "22"}, {"of_prot", 2, "33"}, {"of_sys", 3, "44"}}) {
            server.function(name, qwlib::T_LONG)
                .code(std::string("SM_PUSH_CONST_LONG ") + value + "L\n SM_RETURN 1 0")
                .signature("L");
            server.slot().body.protos.back().flags |= static_cast<uint16_t>(access << 12);
        }
        server.event("ue_ping", qwlib::kNoEvent).code("SM_PUSH_CONST_LONG 55L\n SM_RETURN 1 0");
        server.slot().body.protos.back().ret_type = qwlib::T_LONG;
        // An object declared a nonvisualobject, of a class only the server's library has.
        server.function("of_make", kNonVisual)
            .local("lo_made", kNonVisual)
            .code("SM_PUSH_LOCAL_VAR_LV 0\n SM_PUSH_CONST_STRING string(n_hidden)\n SM_CREATE_USING 0\n"
                  " SM_ASSIGN_OBINST 0\n SM_PUSH_LOCAL_VAR 0\n SM_RETURN 1 0")
            .signature("Cnonvisualobject.");
        if (with_hidden_)
            t.cls("n_hidden", kHidden)
                .super(kNonVisual)
                .function("of_hidden", qwlib::T_LONG)
                .code("SM_PUSH_CONST_LONG 77L\n SM_RETURN 1 0");
        t.cls("n_callback", kCallback)
            .super(kNonVisual)
            .function("of_twice", qwlib::T_LONG).arg("al", qwlib::T_LONG)
            .code("SM_PUSH_LOCAL_VAR 0\n SM_PUSH_LOCAL_VAR 0\n SM_ADD_LONG\n SM_RETURN 1 0");
        // The connections' create and destroy are their own: the system class's would reach the
        // built-ins of the runtime library (another copy of this code, with a service manager of
        // its own), and the test calls those of its own copy instead.
        constexpr const char* kNothing = "SM_RETURN 0 0";
        // The client's interface class of n_server: its routines have no body of their own.
        t.cls("n_server_proxy", kServerProxy)
            .super(kNonVisual)
            .field("proxyname", qwlib::T_STRING)
            .function("of_add", qwlib::T_LONG).arg("a", qwlib::T_LONG).arg("b", qwlib::T_LONG)
            .code("SM_PUSH_CONST_LONG -1L\n SM_RETURN 1 0");
        t.cls("n_conn", kConn)
            .super(kConnectionClass)
            .event("create", qwlib::kNoEvent).code(kNothing).vtable(0)
            .event("destroy", qwlib::kNoEvent).code(kNothing).vtable(1);
        // Its Error event ignores every failure.
        t.cls("n_conn_ignore", kConnIgnore)
            .super(kConnectionClass)
            .event("create", qwlib::kNoEvent).code(kNothing).vtable(0)
            .event("destroy", qwlib::kNoEvent).code(kNothing).vtable(1)
            .event("error", qwlib::kNoEvent)
            .arg("errornumber", qwlib::T_ULONG)
            .arg("errortext", qwlib::T_STRING)
            .arg("errorwindowmenu", qwlib::T_STRING)
            .arg("errorobject", qwlib::T_STRING)
            .arg("errorscript", qwlib::T_STRING)
            .arg("errorline", qwlib::T_ULONG)
            .arg("action", qwlib::T_LONG, kByRef)
            .arg("returnvalue", qwlib::T_ANY, kByRef)
            .code("SM_PUSH_LOCAL_ARGREF_RP 6\n SM_PUSH_CONST_LONG 1L\n SM_ASSIGN_LONG 1\n SM_RETURN 0 0")
            .vtable(52);
        // What web requests call: routines that show what their arguments received.
        constexpr const char* kCount = "SM_PUSH_THIS\n SM_PUSH_CONST_LONG field(il_n 1)\n SM_DOT 0\n";
        auto web = t.cls("n_web", kWeb)
            .super(kNonVisual)
            .field("il_n", qwlib::T_LONG)
            .function("of_pair", qwlib::T_STRING).arg("as_a", qwlib::T_STRING).arg("as_b", qwlib::T_STRING)
            .code("SM_PUSH_LOCAL_VAR 0\n SM_PUSH_CONST_STRING string(,)\n SM_CAT_STRING\n SM_POP_POP\n"
                  " SM_PUSH_LOCAL_VAR 1\n SM_CAT_STRING\n SM_POP_POP\n SM_RETURN 1 0")
            .function("of_isnull", qwlib::T_STRING).arg("ai_n", qwlib::T_INT)
            .code("SM_PUSH_LOCAL_VAR 0\n SM_ISNULL\n SM_JUMPTRUE n\n SM_PUSH_CONST_STRING string(set)\n SM_RETURN 1 0\n"
                  " n:\n SM_PUSH_CONST_STRING string(null)\n SM_RETURN 1 0")
            .function("of_count", qwlib::T_STRING).arg("as_v", qwlib::T_STRING, 1)
            .code("SM_PUSH_LOCAL_VAR 0\n SM_UPPERBOUND 1\n SM_PUSH_CONST_LONG 3L\n SM_EQ_LONG\n SM_JUMPTRUE three\n"
                  " SM_PUSH_CONST_STRING string(other)\n SM_RETURN 1 0\n three:\n"
                  " SM_PUSH_CONST_STRING string(three)\n SM_RETURN 1 0")
            .function("of_long", qwlib::T_LONG)
            .code("SM_PUSH_CONST_LONG 1L\n SM_RETURN 1 0")
            .function("of_dup", qwlib::T_STRING).arg("a", qwlib::T_STRING)
            .code("SM_PUSH_LOCAL_VAR 0\n SM_RETURN 1 0")
            .function("of_dup", qwlib::T_STRING).arg("a", qwlib::T_LONG)
            .code("SM_PUSH_CONST_STRING string(long)\n SM_RETURN 1 0")
            .function("of_fail", qwlib::T_STRING)
            .code("SM_PUSH_CONST_DOUBLE double(1)\n SM_PUSH_CONST_DOUBLE double(0)\n SM_DIV_DOUBLE\n SM_POP_POP\n"
                  " SM_PUSH_CONST_STRING string(x)\n SM_RETURN 1 0")
            // Ten bytes, then four, then none: il_n counts the calls.
            .function("of_parts", qwlib::T_BLOB)
            .code(std::string(kCount) + " SM_ISNULL\n SM_JUMPFALSE counted\n"
                  " SM_PUSH_THIS\n SM_PUSH_CONST_LONG field(il_n 1)\n SM_DOT_LV 1\n SM_PUSH_CONST_LONG 0L\n"
                  " SM_ASSIGN_LONG 2\n counted:\n"
                  " SM_PUSH_THIS\n SM_PUSH_CONST_LONG field(il_n 1)\n SM_DOT_LV 1\n" + kCount +
                  " SM_PUSH_CONST_LONG 1L\n SM_ADD_LONG\n SM_ASSIGN_LONG 2\n" + kCount +
                  " SM_PUSH_CONST_LONG 1L\n SM_EQ_LONG\n SM_JUMPTRUE one\n" + kCount +
                  " SM_PUSH_CONST_LONG 2L\n SM_EQ_LONG\n SM_JUMPTRUE two\n"
                  " SM_PUSH_CONST_STRING string()\n SM_BLOB 0\n SM_RETURN 1 0\n"
                  " one:\n SM_PUSH_CONST_STRING string(0123456789)\n SM_BLOB 0\n SM_RETURN 1 0\n"
                  " two:\n SM_PUSH_CONST_STRING string(abcd)\n SM_BLOB 0\n SM_RETURN 1 0");
        // A private and a protected page: no web request reaches them.
        for (auto [name, access] : {std::pair{"of_secret", 1}, {"of_shielded", 2}}) {
            web.function(name, qwlib::T_STRING).code("SM_PUSH_CONST_STRING string(inside)\n SM_RETURN 1 0");
            web.slot().body.protos.back().flags |= static_cast<uint16_t>(access << 12);
        }
        auto info = t.cls("s_connectioninfo", kConnInfo)
                        .super(kStructureClass)
                        .field("location", qwlib::T_STRING)
                        .field("username", qwlib::T_STRING)
                        .field("clientid", qwlib::T_STRING)
                        .field("connecttime", qwlib::T_DATETIME)
                        .field("lastcalltime", qwlib::T_DATETIME)
                        .field("callcount", qwlib::T_ULONG)
                        .field("busy", qwlib::T_BOOL)
                        .field("userid", qwlib::T_STRING)
                        .field("connectstring", qwlib::T_STRING);
        info.slot().autoinstantiate = true;
        // A field of each access: public, private, protected, public with private write, public
        // with protected read.
        auto guarded = t.cls("n_guarded", kGuarded).super(kNonVisual);
        for (auto [name, access, read, write] : {std::tuple{"il_public", 0, 0, 0}, {"il_private", 1, 0, 0},
                                                 {"il_protected", 2, 0, 0}, {"il_privatewrite", 0, 0, 1},
                                                 {"il_protectedread", 0, 2, 0}}) {
            guarded.field(name, qwlib::T_LONG);
            qwlib::LookupEntry& e = guarded.slot().body.fields.entries.back();
            e.flags = static_cast<uint16_t>(e.flags | access << 14);
            e.decl = static_cast<uint16_t>(e.decl | read << 4 | write << 6);
        }
        auto point = t.cls("s_point", kPoint).super(kStructureClass).field("il_x", qwlib::T_LONG);
        point.slot().autoinstantiate = true;
    }
    virtual std::string connection_begin() const
    {
        return "SM_PUSH_LOCAL_VAR 2\n SM_PUSH_CONST_STRING string(refuse)\n SM_EQ_STRING 0 0\n SM_JUMPTRUE no\n"
               " SM_PUSH_LOCAL_VAR 2\n SM_PUSH_CONST_STRING string(plain)\n SM_EQ_STRING 0 0\n SM_JUMPTRUE one\n"
               " SM_PUSH_CONST_LONG 2L\n SM_RETURN 1 0\n one:\n SM_PUSH_CONST_LONG 1L\n SM_RETURN 1 0\n"
               " no:\n SM_PUSH_CONST_LONG 0L\n SM_RETURN 1 0";
    }
    void customise_group(qwlib::Group& g) override
    {
        for (auto [name, id] : {std::pair{"n_server", kServer}, {"n_conn", kConn}, {"n_conn_ignore", kConnIgnore},
                                {"s_point", kPoint}, {"n_web", kWeb}, {"s_connectioninfo", kConnInfo}, {"n_callback", kCallback},
                                {"n_server_proxy", kServerProxy}, {"n_guarded", kGuarded}})
            g.glbsyms.push_back({name, 0xFFFF, 0, id, qwlib::kDeclClass});
        if (with_hidden_)
            g.glbsyms.push_back({"n_hidden", 0xFFFF, 0, kHidden, qwlib::kDeclClass});
    }

    void SetUp() override
    {
        QueryTest::SetUp();
        if (HasFatalFailure())
            return;  // (no group to run in: the test is skipped and nothing below was set up)
        g_module = module_path();
        OB_WINDOW_HOOKS rows = {};
        rows.runtime_create = make_runtime;
        rows.runtime_destroy = [](obthis* s) {
            ob_mgr_terminate(s);
            ++g_destroyed;
            return 1L;
        };
        g_made = 0;
        g_destroyed = 0;
        g_collect_at_every_return = false;
        saved_ = ob_exchange_window_hooks(rows);
        hooked_ = true;
        s()->mode = OB_MODE_RUNTIME;
        s()->gc_time_limit = 0x7FFFFFFF;
        ASSERT_EQ(ob_register_session_thread(s()), 1);
        // As in a script of this library: its group is the current one (the session's first
        // group went with its first library list).
        s()->current_group = group;
        s()->current_group_id = group->id;
    }
    void TearDown() override
    {
        if (!hooked_) {
            QueryTest::TearDown();
            return;
        }
        g_server_library.clear();
        for (OB_RTINST* c : connections_)
            destroy_connection(c);
        if (listener_)
            listener_->Release();
        ob_destroy_process_mgr();
        const DWORD end = GetTickCount() + 5000;
        while (g_destroyed < g_made && static_cast<long>(end - GetTickCount()) > 0)
            Sleep(5);
        EXPECT_EQ(g_destroyed.load(), g_made.load()) << "every client's session ended";
        ob_free_process_mgr();
        ob_exchange_window_hooks(saved_);
        s()->owner_thread = OB_NO_OWNER_THREAD;
        QueryTest::TearDown();
    }
    // A fresh trace file of the temporary folder, and what a trace wrote there.
    static std::string temp_log(const char* name)
    {
        char dir[MAX_PATH];
        GetTempPathA(sizeof dir, dir);
        const std::string path = std::string(dir) + name;
        DeleteFileA(path.c_str());
        return path;
    }
    static std::string file_text(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    static std::string module_path()
    {
        char module[MAX_PATH];
        GetFullPathNameA("qwcore.dll", MAX_PATH, module, nullptr);
        return module;
    }

    // A built-in of the connection class called on the object: its return node.
    OT_DATA_NODE call(OB_RTINST* object, Routine routine, std::vector<OT_DATA_NODE> args = {})
    {
        ob_set_curr_rtinst_and_return(s(), object);
        ot_set_arglist(s(), args.data(), nullptr);
        EXPECT_EQ(routine(s(), static_cast<unsigned long>(args.size())), 1);
        ob_unset_curr_rtinst_and_return(s());
        unsigned short g;
        OT_RETURN_VAL* r = ot_take_return_val(s(), &g);
        return r ? r->node : OT_DATA_NODE{};
    }
    long number(OB_RTINST* object, Routine routine, std::vector<OT_DATA_NODE> args = {})
    {
        const OT_DATA_NODE r = call(object, routine, std::move(args));
        EXPECT_EQ(r.type, OT_TYPE_LONG);
        return static_cast<long>(r.data);
    }
    std::string text_of(OB_RTINST* object, Routine routine)
    {
        const OT_DATA_NODE r = call(object, routine);
        const char* t = static_cast<const char*>(ot_node_ptr(&r));
        return t ? t : "";
    }
    OT_DATA_NODE string(const char* text)
    {
        return {reinterpret_cast<unsigned long>(qwstg_strdup(s()->storage, text, s()->lvalue_pool)), OT_FLAGS_APART,
                OT_TYPE_STRING};
    }
    OT_DATA_NODE longv(long value) { return {static_cast<unsigned long>(value), OT_FLAGS_INLINE32, OT_TYPE_LONG}; }
    OT_DATA_NODE real(double value)
    {
        auto* block = static_cast<double*>(qwstg_alc(s()->storage, sizeof(double), s()->lvalue_pool));
        *block = value;
        return {reinterpret_cast<unsigned long>(block), OT_FLAGS_APART, OT_TYPE_DOUBLE};
    }
    OT_DATA_NODE* variable(unsigned short type, unsigned short flags)
    {
        nodes_.push_back({0, flags, type});
        return &nodes_.back();
    }
    OT_DATA_NODE by_ref(OT_DATA_NODE* node)
    {
        OT_REFPAK* pack = ot_build_simple_refpak(s(), node, group->id);
        return {reinterpret_cast<unsigned long>(pack),
                static_cast<unsigned short>(OT_FLAGS_APART | OT_PASS_BYREF | (node->flags & OT_FLAG_ARRAY)), node->type};
    }
    long pending_error_number()
    {
        RT_ERROR_STRUCT* e = rt_take_pending_error(s());
        const long n = e ? e->number : 0;
        if (e)
            rt_free_error_struct(s(), e);
        return n;
    }

    // A script connection of the class with its connect object.
    OB_RTINST* connection(uint16_t class_id)
    {
        OB_RTINST* c = nullptr;
        EXPECT_EQ(ob_create_local_object(s(), group, class_id, nullptr, &c), 0);
        if (!c)
            return nullptr;
        EXPECT_EQ(dqw_native_of(s(), c), nullptr) << "made by this copy's built-in, below";
        call(c, DQWCreateConnectObject);
        EXPECT_NE(dqw_native_of(s(), c), nullptr);
        connections_.push_back(c);
        return c;
    }
    void destroy_connection(OB_RTINST* c)
    {
        if (dqw_native_of(s(), c))
            call(c, DQWDestroyConnectObject);
        ob_destroy_obinst(s(), c);
    }
    void set(OB_RTINST* c, Routine setter, const char* text) { call(c, setter, {string(text)}); }
    // Where the clients reach the listener.
    void address(OB_RTINST* c)
    {
        if (!options_.empty())
            set(c, DQWOptionsSet, options_.c_str());
        set(c, DQWDriverNameSet, driver_.c_str());
        set(c, DQWLocationNameSet, location_.c_str());
        set(c, DQWApplicationNameSet, service_.c_str());
    }
    // "Winsock/pooled": the socket driver, its listener reading the lines through its socket pool.
    void listen(const char* name)
    {
        std::string driver = name;
        const bool pooled = driver.size() > 7 && driver.compare(driver.size() - 7, 7, "/pooled") == 0;
        if (pooled)
            driver.resize(driver.size() - 7);
        driver_ = driver;
        if (driver_ == "Winsock") {
            location_ = "127.0.0.1";
            service_ = std::to_string(20000 + (GetCurrentProcessId() * 7 + GetTickCount()) % 20000);
        } else if (driver_ == "NamedPipes") {
            service_ = "qwremote" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(GetTickCount());
        }
        listener_ = new DQW_LISTENER;
        listener_->SetProperty("__DriverName", driver_.c_str());
        if (pooled)
            listener_->SetProperty("ThreadPooling", "1");
        listener_->SetProperty("__Location", location_.empty() ? nullptr : location_.c_str());
        listener_->SetProperty("__ApplicationName", service_.empty() ? nullptr : service_.c_str());
        // A port that another program holds: the next one.
        for (int tries = 1; driver_ == "Winsock" && tries < 20 && listener_->StartListening() != 0; ++tries) {
            service_ = std::to_string(std::stoi(service_) + 1);
            listener_->SetProperty("__ApplicationName", service_.c_str());
        }
        if (!listener_->IsListening()) {
            ASSERT_EQ(listener_->StartListening(), 0) << listener_->ErrorText();
        }
    }
    // A connected client of the class, and a remote n_server made through it.
    OB_RTINST* connected(uint16_t class_id, const char* connect_string = "")
    {
        OB_RTINST* c = connection(class_id);
        address(c);
        set(c, DQWUserIDSet, "alice");
        set(c, DQWConnectStringSet, connect_string);
        EXPECT_EQ(number(c, DQWConnectToRemote), 0) << text_of(c, DQWDriverErrorStrGet);
        return c;
    }
    OB_RTINST* remote_server(OB_RTINST* c)
    {
        OT_DATA_NODE* object = variable(kServer, OT_FLAGS_NULL_APART);
        EXPECT_EQ(number(c, DQWCreateInstance, {by_ref(object)}), 0) << text_of(c, DQWDriverErrorStrGet);
        auto* proxy = static_cast<OB_RTINST*>(ot_node_ptr(object));
        EXPECT_NE(proxy, nullptr);
        EXPECT_NE(ob_as_remote_proxy(proxy), nullptr);
        return proxy;
    }
    long invoke(OB_RTINST* proxy, const char* name, std::vector<OT_DATA_NODE> args, OT_DATA_NODE* out)
    {
        *out = {};
        return proxy->invokeDynamic(nullptr, 0, name, static_cast<unsigned long>(args.size()),
                                    args.empty() ? nullptr : args.data(), out);
    }

    // The main road, over the listener's driver.
    void CallsAcrossTheLine()
    {
        OB_RTINST* c = connected(kConn);
        OB_RTINST* proxy = remote_server(c);
        ASSERT_NE(proxy, nullptr);
        OT_DATA_NODE out;
        ASSERT_EQ(invoke(proxy, "of_add", {longv(2), longv(40)}, &out), 0) << pending_error_number();
        EXPECT_EQ(out.type, OT_TYPE_LONG);
        EXPECT_EQ(static_cast<long>(out.data), 42);
        ASSERT_EQ(invoke(proxy, "of_name", {}, &out), 0);
        ASSERT_EQ(out.type, OT_TYPE_STRING);
        EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(&out)), "remote object");

        // By reference: the server's changes come back into the caller's variables.
        OT_DATA_NODE* text = variable(OT_TYPE_STRING, OT_FLAGS_APART);
        *text = string("before");
        OT_DATA_NODE* count = variable(OT_TYPE_LONG, OT_FLAGS_INLINE32);
        ASSERT_EQ(invoke(proxy, "of_setref", {by_ref(text), by_ref(count)}, &out), 0) << pending_error_number();
        EXPECT_EQ(static_cast<long>(out.data), 7);
        EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(text)), "changed");
        EXPECT_EQ(count->data, 5u);

        // A bounded array and a structure go and come back by value.
        constexpr unsigned long kLongs = (static_cast<unsigned long>(OT_TYPE_LONG) << 16) | OB_NO_GROUP;
        const OB_ARRAY_BOUND bounds[] = {{1, 2}, {1, 3}};
        OB_NARRAY* grid = ot_array_create_bounded(s(), 6, kLongs, OT_FLAGS_INLINE32, 2, bounds);
        for (unsigned long i = 0; i < 6; ++i)
            *ot_array_index(s(), grid, i) = longv(static_cast<long>(10 + i));
        OT_DATA_NODE grid_node = {reinterpret_cast<unsigned long>(grid), OT_FLAGS_ARRAY, OT_TYPE_LONG};
        ASSERT_EQ(invoke(proxy, "of_same", {grid_node}, &out), 0) << pending_error_number();
        ASSERT_TRUE(ot_node_is_array(&out));
        auto* back = static_cast<OB_NARRAY*>(ot_node_ptr(&out));
        ASSERT_NE(back, grid);
        ASSERT_EQ(ot_array_num_items(s(), back), 6u);
        EXPECT_EQ(back->bounds[1].upper, 3);
        EXPECT_EQ(ot_array_index(s(), back, 5)->data, 15u);
        ot_free_array(s(), &grid_node);

        OB_RTINST* point = nullptr;
        ASSERT_EQ(ob_create_local_object(s(), group, kPoint, nullptr, &point), 0);
        unsigned long x = 0;
        point->getFirstUserField(&x);
        OT_DATA_NODE twelve = longv(12);
        point->setField(x, &twelve);
        ASSERT_EQ(invoke(proxy, "of_same", {{reinterpret_cast<unsigned long>(point), OT_FLAGS_APART, kPoint}}, &out), 0)
            << pending_error_number() << text_of(c, DQWDriverErrorStrGet);
        auto* copy = static_cast<OB_RTINST*>(ot_node_ptr(&out));
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, point);
        OT_DATA_NODE got = {};
        copy->getField(x, &got);
        EXPECT_EQ(got.data, 12u);
        ob_destroy_obinst(s(), copy);
        ob_destroy_obinst(s(), point);
        // An enumerated value of the system types goes by its type's name and comes back.
        constexpr unsigned short kResultEnum = 16562;
        ASSERT_EQ(invoke(proxy, "of_same", {{3, OT_FLAGS_ENUM_CONST, kResultEnum}}, &out), 0) << pending_error_number();
        EXPECT_EQ(out.type, kResultEnum);
        EXPECT_NE(out.flags & OT_FLAG_ENUM, 0);
        EXPECT_EQ(out.data & 0xFFFF, 3u);

        // Fields are read and written in the server.
        unsigned long field = 0;
        ASSERT_EQ(proxy->getFirstUserField(&field), 0);
        OT_DATA_NODE eleven = longv(11);
        ASSERT_EQ(proxy->setField(field, &eleven), 0) << pending_error_number();
        ASSERT_EQ(proxy->getField(field, &got), 0) << pending_error_number();
        EXPECT_EQ(got.type, OT_TYPE_LONG);
        EXPECT_EQ(got.data, 11u);
        OT_DATA_NODE name = string("named");
        ASSERT_EQ(proxy->setField(field + 1, &name), 0);
        ASSERT_EQ(proxy->getField(field + 1, &got), 0);
        EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(&got)), "named");

        // A runtime error in the server is raised in the caller; the server goes on serving.
        EXPECT_LT(invoke(proxy, "of_div", {real(1), real(0)}, &out), 0);
        EXPECT_EQ(pending_error_number(), 1);  // divide by zero
        ASSERT_EQ(invoke(proxy, "of_add", {longv(1), longv(1)}, &out), 0);
        EXPECT_EQ(static_cast<long>(out.data), 2);

        // Destroyed in the server; a second object lives on.
        OB_RTINST* second = remote_server(c);
        ASSERT_NE(second, nullptr);
        EXPECT_NE(ob_as_remote_proxy(second)->getRemoteHandle(), ob_as_remote_proxy(proxy)->getRemoteHandle());
        ASSERT_EQ(proxy->destroy(0, 0), 0);
        ASSERT_EQ(invoke(second, "of_add", {longv(3), longv(4)}, &out), 0);
        EXPECT_EQ(static_cast<long>(out.data), 7);
        ASSERT_EQ(second->destroy(0, 0), 0);
        EXPECT_EQ(pending_error_number(), 0);

        EXPECT_EQ(number(c, DQWDisconnectRemote), 0) << text_of(c, DQWDriverErrorStrGet);
        EXPECT_EQ(number(c, DQWDisconnectRemote), 57) << "not connected any more";
    }

    DQW_LISTENER* listener_ = nullptr;
    std::string driver_, location_, service_, options_;
    bool with_hidden_ = false;  // the library being written is the servers' (n_hidden in it)

private:
    OB_WINDOW_HOOKS saved_;
    bool hooked_ = false;
    std::deque<OT_DATA_NODE> nodes_;
    std::vector<OB_RTINST*> connections_;
};

TEST_F(RemoteObjects, CallsThroughTheInProcessPair)
{
    listen("Inproc");
    CallsAcrossTheLine();
}

TEST_F(RemoteObjects, CallsOverSocketsOnLoopback)
{
    listen("Winsock");
    CallsAcrossTheLine();
}

// Every message in pieces of 16 bytes (the client's BufSize), each read back as one message.
// The listener's socket pool reads the lines; the disconnect hands its line to a reader of its own,
// which reads the client's answer to the server's disconnect.
TEST_F(RemoteObjects, CallsOverPooledSockets)
{
    listen("Winsock/pooled");
    CallsAcrossTheLine();
    std::vector<OB_RTINST*> clients;
    for (int i = 0; i < 3; ++i) {
        OB_RTINST* c = connected(kConn);
        OB_RTINST* proxy = remote_server(c);
        ASSERT_NE(proxy, nullptr);
        OT_DATA_NODE out;
        ASSERT_EQ(invoke(proxy, "of_add", {longv(i), longv(40)}, &out), 0) << pending_error_number();
        EXPECT_EQ(static_cast<long>(out.data), 40 + i);
        clients.push_back(c);
    }
    EXPECT_EQ(smi_winsock_poll_threads(), 1);
    for (OB_RTINST* c : clients)
        EXPECT_EQ(number(c, DQWDisconnectRemote), 0) << text_of(c, DQWDriverErrorStrGet);
    for (int i = 0; i < 500 && listener_->listener()->ConnectionCount() != 0; ++i)
        Sleep(10);
    EXPECT_EQ(listener_->listener()->ConnectionCount(), 0u);
}

TEST_F(RemoteObjects, CallsOverNamedPipesInSmallPieces)
{
    options_ = "BufSize=16";
    listen("NamedPipes");
    CallsAcrossTheLine();
}

TEST_F(RemoteObjects, ANamedPipeListenerThatStopsKeepsServingItsClients)
{
    listen("NamedPipes");
    OB_RTINST* c = connected(kConn);
    OB_RTINST* proxy = remote_server(c);
    ASSERT_NE(proxy, nullptr);
    // The transport stops listening; the lines it made stay.
    ASSERT_EQ(listener_->listener()->StopListening(), 0);
    OT_DATA_NODE out;
    ASSERT_EQ(invoke(proxy, "of_add", {longv(20), longv(3)}, &out), 0) << pending_error_number();
    EXPECT_EQ(static_cast<long>(out.data), 23);
    // Nobody waits on the pipe any more.
    OB_RTINST* late = connection(kConn);
    address(late);
    // The pipe is there while a client is served, without an instance free: the server is busy.
    EXPECT_EQ(number(late, DQWConnectToRemote), 62);
    EXPECT_NE(text_of(late, DQWDriverErrorStrGet).find(service_), std::string::npos)
        << text_of(late, DQWDriverErrorStrGet);
    ASSERT_EQ(proxy->destroy(0, 0), 0);
    EXPECT_EQ(number(c, DQWDisconnectRemote), 0) << text_of(c, DQWDriverErrorStrGet);
}

// An object of the client passed to the server is called back over the line, in the client's
// session, while the client waits for the server's answer.
TEST_F(RemoteObjects, TheServerCallsAnObjectOfTheClientBack)
{
    for (const char* driver : {"Inproc", "NamedPipes"}) {
        SCOPED_TRACE(driver);
        if (listener_)
            listener_->Release();
        listen(driver);
        OB_RTINST* c = connected(kConn);
        OB_RTINST* proxy = remote_server(c);
        ASSERT_NE(proxy, nullptr);
        OB_RTINST* mine = qw::remote::create_instance(s(), (static_cast<unsigned long>(kCallback) << 16) | group->id);
        ASSERT_NE(mine, nullptr);
        OT_DATA_NODE out;
        ASSERT_EQ(invoke(proxy, "of_callback", {{reinterpret_cast<unsigned long>(mine), OT_FLAGS_APART, kCallback}, longv(21)},
                         &out),
                  0)
            << pending_error_number() << text_of(c, DQWDriverErrorStrGet);
        EXPECT_EQ(out.type, OT_TYPE_LONG);
        EXPECT_EQ(static_cast<long>(out.data), 42) << "of_twice ran in this session";
        ASSERT_EQ(proxy->destroy(0, 0), 0);
        EXPECT_EQ(number(c, DQWDisconnectRemote), 0) << text_of(c, DQWDriverErrorStrGet);
        ob_destroy_obinst(s(), mine);
        EXPECT_EQ(pending_error_number(), 0);
    }
}

// An object of an interface class stands for the remote class its ProxyName names (or its own
// name): made from it, the remote object takes its place in the variables that referred to it.
TEST_F(RemoteObjects, AnInterfaceObjectIsReplacedByTheRemoteObjectItNames)
{
    listen("Inproc");
    OB_RTINST* c = connected(kConn);
    OB_RTINST* local = nullptr;
    ASSERT_EQ(ob_create_local_object(s(), group, kServerProxy, nullptr, &local), 0);
    OB_RTINST* held = local;  // a variable of the script
    ob_insert_inst_ref_dbg(s(), local, &held, "test", __LINE__);
    OB_RTINST* nameless = nullptr;
    ASSERT_EQ(ob_create_local_object(s(), group, kServerProxy, nullptr, &nameless), 0);
    OB_RTINST* other = nameless;
    ob_insert_inst_ref_dbg(s(), nameless, &other, "test", __LINE__);
    unsigned long first = 0;
    local->getFirstUserField(&first);
    OT_DATA_NODE name = string("n_server");
    ASSERT_EQ(local->setField(first, &name), 0);

    EXPECT_EQ(number(c, DQWCreateInstanceFromProxy, {{reinterpret_cast<unsigned long>(local), OT_FLAGS_APART, kServerProxy}}), 0)
        << text_of(c, DQWDriverErrorStrGet);
    ASSERT_NE(held, local);
    ASSERT_NE(ob_as_remote_proxy(held), nullptr);
    const char* declared = nullptr;
    ob_as_remote_proxy(held)->getDeclaredClassName(&declared);
    EXPECT_STREQ(declared, "n_server_proxy");
    OT_DATA_NODE out;
    ASSERT_EQ(invoke(held, "of_add", {longv(40), longv(2)}, &out), 0) << pending_error_number();
    EXPECT_EQ(static_cast<long>(out.data), 42) << "computed by the server's n_server";

    // Without a ProxyName the server makes the interface's own class (this server has it too).
    EXPECT_EQ(number(c, DQWCreateInstanceFromProxy, {{reinterpret_cast<unsigned long>(nameless), OT_FLAGS_APART, kServerProxy}}), 0)
        << text_of(c, DQWDriverErrorStrGet);
    ASSERT_NE(ob_as_remote_proxy(other), nullptr);
    ASSERT_EQ(invoke(other, "of_add", {longv(40), longv(2)}, &out), 0) << pending_error_number();
    EXPECT_EQ(static_cast<long>(out.data), -1) << "the interface's own routine, run by the server";
    // A null proxy: the null number.
    const OT_DATA_NODE none = call(c, DQWCreateInstanceFromProxy, {{0, OT_FLAGS_NULL_APART, kServerProxy}});
    EXPECT_TRUE(ot_node_is_null(&none));

    ASSERT_EQ(held->destroy(0, 0), 0);
    ASSERT_EQ(other->destroy(0, 0), 0);
    ob_destroy_obinst(s(), local);
    ob_destroy_obinst(s(), nameless);
    EXPECT_EQ(number(c, DQWDisconnectRemote), 0) << text_of(c, DQWDriverErrorStrGet);
}

TEST_F(RemoteObjects, ConnectionBeginRefusesAndConnectionEndFails)
{
    listen("Inproc");
    OB_RTINST* refused = connection(kConn);
    address(refused);
    set(refused, DQWUserIDSet, "mallory");
    set(refused, DQWConnectStringSet, "refuse");
    EXPECT_EQ(number(refused, DQWConnectToRemote), 50);
    const std::string text = text_of(refused, DQWDriverErrorStrGet);
    EXPECT_NE(text.find("E20 The connection request has been refused by the server. (user name 'mallory')."),
              std::string::npos)
        << text;
    // The connect object stays, with its properties, for another try.
    EXPECT_EQ(text_of(refused, DQWConnectStringGet), "refuse");
    set(refused, DQWConnectStringSet, "end-error");
    ASSERT_EQ(number(refused, DQWConnectToRemote), 0) << text_of(refused, DQWDriverErrorStrGet);
    // The connection end's runtime error is the disconnect's answer.
    EXPECT_EQ(number(refused, DQWDisconnectRemote), 1) << text_of(refused, DQWDriverErrorStrGet);
}

// A client reads and writes only what the class declares public, and of that only what its read
// and write access leave open.
TEST_F(RemoteObjects, OnlyPublicFieldsAreServed)
{
    listen("Inproc");
    OB_RTINST* c = connected(kConn);
    OT_DATA_NODE* object = variable(kGuarded, OT_FLAGS_NULL_APART);
    ASSERT_EQ(number(c, DQWCreateInstance, {by_ref(object), string("n_guarded")}), 0) << text_of(c, DQWDriverErrorStrGet);
    auto* proxy = static_cast<OB_RTINST*>(ot_node_ptr(object));
    ASSERT_NE(proxy, nullptr);
    ASSERT_NE(ob_as_remote_proxy(proxy), nullptr);
    unsigned long first = 0;
    ASSERT_EQ(proxy->getFirstUserField(&first), 0);
    struct Case {
        const char* what;
        bool read, write;
    } cases[] = {{"public", true, true},
                 {"private", false, false},
                 {"protected", false, false},
                 {"private write", true, false},
                 {"protected read", false, true}};
    for (unsigned long i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        OT_DATA_NODE seven = longv(7);
        EXPECT_EQ(proxy->setField(first + i, &seven) >= 0, cases[i].write);
        pending_error_number();
        OT_DATA_NODE got = {};
        EXPECT_EQ(proxy->getField(first + i, &got) >= 0, cases[i].read);
        if (cases[i].read) {
            EXPECT_EQ(got.data, cases[i].write ? 7u : 0u);
        }
        pending_error_number();
    }
    ASSERT_EQ(proxy->destroy(0, 0), 0);
    EXPECT_EQ(number(c, DQWDisconnectRemote), 0) << text_of(c, DQWDriverErrorStrGet);
}

// Routines too: what the class does not publish is not found, whether named or called by its
// vtable id (the request then carries its signature), with the error of a routine that does not
// exist; public routines and events are served.
TEST_F(RemoteObjects, OnlyPublicRoutinesAreServed)
{
    listen("Winsock");
    OB_RTINST* c = connected(kConn);
    OB_RTINST* proxy = remote_server(c);
    ASSERT_NE(proxy, nullptr);
    OT_DATA_NODE out;
    EXPECT_LT(invoke(proxy, "of_nosuch", {}, &out), 0);
    const long missing = pending_error_number();
    EXPECT_EQ(missing, 65) << "dynamic function not found";
    OB_RUNTIME_CLASS* cls = ob_get_rtinst_class_ref(proxy);
    for (const char* name : {"of_priv", "of_prot", "of_sys"}) {
        SCOPED_TRACE(name);
        EXPECT_LT(invoke(proxy, name, {}, &out), 0);
        EXPECT_EQ(pending_error_number(), missing);
        unsigned short vtable_id = OB_NO_INDEX;
        unsigned long status = 0;
        ASSERT_TRUE(rt_find_routine_by_args(s(), cls, name, 0, nullptr, nullptr, &vtable_id, &status));
        EXPECT_LT(proxy->invokeStatic(nullptr, vtable_id, 0, nullptr, &out), 0);
        EXPECT_EQ(pending_error_number(), missing);
    }
    ASSERT_EQ(invoke(proxy, "of_add", {longv(20), longv(22)}, &out), 0) << pending_error_number();
    EXPECT_EQ(static_cast<long>(out.data), 42);
    ASSERT_EQ(invoke(proxy, "ue_ping", {}, &out), 0) << pending_error_number();
    EXPECT_EQ(static_cast<long>(out.data), 55);
    ASSERT_EQ(proxy->destroy(0, 0), 0);
    EXPECT_EQ(number(c, DQWDisconnectRemote), 0) << text_of(c, DQWDriverErrorStrGet);
}

// A call by vtable id carries the routine's signature: the server finds the routine by it and
// answers with the class its return item declares, so that an object of a class the client lacks
// becomes a proxy of that declared class. Named, the call has no signature and no declared class:
// such an object has no class to be a proxy of.
TEST_F(RemoteObjects, AReturnedObjectOfAClassTheClientLacksIsAProxyOfItsDeclaredClass)
{
    with_hidden_ = true;
    g_server_library = write_library("server.qwd");
    with_hidden_ = false;
    listen("Winsock");
    OB_RTINST* c = connected(kConn);
    OB_RTINST* proxy = remote_server(c);
    ASSERT_NE(proxy, nullptr);
    unsigned short vtable_id = OB_NO_INDEX;
    unsigned long status = 0;
    ASSERT_TRUE(rt_find_routine_by_args(s(), ob_get_rtinst_class_ref(proxy), "of_make", 0, nullptr, nullptr,
                                        &vtable_id, &status));
    OT_DATA_NODE out = {};
    ASSERT_EQ(proxy->invokeStatic(nullptr, vtable_id, 0, nullptr, &out), 0) << pending_error_number();
    auto* made = static_cast<OB_RTINST*>(ot_node_ptr(&out));
    ASSERT_NE(made, nullptr);
    ASSERT_NE(ob_as_remote_proxy(made), nullptr);
    unsigned short made_group = 0, made_class = 0;
    ob_get_rtinst_class_id(s(), made, &made_group, &made_class);
    EXPECT_EQ(made_class, kNonVisual);
    // The object is the server's n_hidden all the same: its routines answer by name.
    OT_DATA_NODE hidden = {};
    ASSERT_EQ(invoke(made, "of_hidden", {}, &hidden), 0) << pending_error_number();
    EXPECT_EQ(static_cast<long>(hidden.data), 77);
    ASSERT_EQ(made->destroy(0, 0), 0);

    EXPECT_LT(invoke(proxy, "of_make", {}, &out), 0);
    EXPECT_NE(pending_error_number(), 0);
    ASSERT_EQ(proxy->destroy(0, 0), 0);
    EXPECT_EQ(number(c, DQWDisconnectRemote), 0) << text_of(c, DQWDriverErrorStrGet);
}

// Under DumpArgs both sides write a line for each property write and read, each destroy and
// release, and each routine's reply with its count of returned reference arguments.
TEST_F(RemoteObjects, DumpArgsWritesEachRequestOnBothSides)
{
    listen("Inproc");
    const std::string server_log = temp_log("qw_dqw_dump_server.log");
    const std::string client_log = temp_log("qw_dqw_dump_client.log");
    ASSERT_EQ(listener_->listener()->SetTraceOptions(("DumpArgs=1, RefCount=1, Log='" + server_log + "'").c_str()), 0);
    OB_RTINST* c = connection(kConn);
    address(c);
    set(c, DQWUserIDSet, "alice");
    set(c, DQWTraceSet, ("DumpArgs=1, RefCount=1, Log='" + client_log + "'").c_str());
    ASSERT_EQ(number(c, DQWConnectToRemote), 0) << text_of(c, DQWDriverErrorStrGet);
    OT_DATA_NODE* object = variable(kGuarded, OT_FLAGS_NULL_APART);
    ASSERT_EQ(number(c, DQWCreateInstance, {by_ref(object), string("n_guarded")}), 0) << text_of(c, DQWDriverErrorStrGet);
    auto* guarded = static_cast<OB_RTINST*>(ot_node_ptr(object));
    ASSERT_NE(guarded, nullptr);
    unsigned long first = 0;
    ASSERT_EQ(guarded->getFirstUserField(&first), 0);
    OT_DATA_NODE seven = longv(7);
    ASSERT_GE(guarded->setField(first, &seven), 0);
    OT_DATA_NODE got = {};
    ASSERT_GE(guarded->getField(first, &got), 0);
    EXPECT_EQ(got.data, 7u);
    OB_RTINST* proxy = remote_server(c);
    ASSERT_NE(proxy, nullptr);
    OT_DATA_NODE out;
    ASSERT_EQ(invoke(proxy, "of_add", {longv(1), longv(2)}, &out), 0);
    ASSERT_EQ(guarded->destroy(0, 0), 0);
    ASSERT_EQ(proxy->destroy(1, 0), 0);  // a release
    EXPECT_EQ(number(c, DQWDisconnectRemote), 0) << text_of(c, DQWDriverErrorStrGet);
    listener_->listener()->SetTraceOptions("");
    set(c, DQWTraceSet, "");
    const std::string server = file_text(server_log), client = file_text(client_log);
    const std::string fields[] = {"SetProp Request: ", "GetProp Request: "};
    for (const char* side : {"Write", "Read"}) {
        const std::string& log = std::string(side) == "Write" ? client : server;
        for (const std::string& f : fields)
            EXPECT_NE(log.find(side + (" " + f)), std::string::npos) << side << f << "\n" << log;
        EXPECT_NE(log.find(std::string(side) + " Destroy Request: "), std::string::npos) << log;
        EXPECT_NE(log.find(std::string(side) + " Release Request: "), std::string::npos) << log;
    }
    EXPECT_NE(server.find("Write Invoke Reply:\r\n"), std::string::npos) << server;
    EXPECT_NE(server.find("Write Returned Reference Args: (0)\r\n"), std::string::npos) << server;
    EXPECT_NE(client.find("Read Invoke Reply:\r\n"), std::string::npos) << client;
    EXPECT_NE(client.find("Read Returned Reference Args: (0)\r\n"), std::string::npos) << client;
    // Each request's message object counts its references on both sides, down to its end.
    for (const std::string* log : {&client, &server}) {
        EXPECT_NE(log->find("DQW   AddRef  DQW_MARSHALING("), std::string::npos) << *log;
        bool ended = false;
        std::istringstream lines(*log);
        for (std::string line; std::getline(lines, line);)
            ended = ended || (line.rfind("DQW   Release DQW_MARSHALING(", 0) == 0 &&
                              line.size() > 13 && line.compare(line.size() - 13, 13, " refCount(0)\r") == 0);
        EXPECT_TRUE(ended) << *log;
    }
    DeleteFileA(server_log.c_str());
    DeleteFileA(client_log.c_str());
}

// A served routine's runtime error is written to the server's log at any trace level, with its
// text, number, names and line, when its error reply is prepared.
TEST_F(RemoteObjects, AServedRoutinesRuntimeErrorIsInTheServersLog)
{
    listen("Inproc");
    const std::string path = temp_log("qw_dqw_runtime_error.log");
    ASSERT_EQ(listener_->listener()->SetTraceOptions(("Memory=1, Log='" + path + "'").c_str()), 0);
    OB_RTINST* c = connected(kConn);
    OB_RTINST* proxy = remote_server(c);
    ASSERT_NE(proxy, nullptr);
    OT_DATA_NODE out;
    EXPECT_LT(invoke(proxy, "of_div", {real(1), real(0)}, &out), 0);
    const long raised = pending_error_number();
    EXPECT_NE(raised, 0);
    ASSERT_EQ(proxy->destroy(0, 0), 0);
    EXPECT_EQ(number(c, DQWDisconnectRemote), 0) << text_of(c, DQWDriverErrorStrGet);
    listener_->listener()->SetTraceOptions("");
    const std::string log = file_text(path);
    const size_t at = log.find("): ******* Runtime Error *********: \r\n\t'");
    ASSERT_NE(at, std::string::npos) << log;
    const std::string block = log.substr(at, log.find(".\r\n", at) - at);
    EXPECT_NE(block.find("Divide by zero"), std::string::npos) << block;
    EXPECT_NE(block.find("'(" + std::to_string(raised) + ") \r\n\tscript("), std::string::npos) << block;
    EXPECT_NE(block.find("of_div"), std::string::npos) << block;
    EXPECT_NE(block.find(") line("), std::string::npos) << block;
    DeleteFileA(path.c_str());
}

TEST_F(RemoteObjects, TheErrorEventIgnoresAFailedCall)
{
    listen("Inproc");
    OB_RTINST* c = connected(kConnIgnore);
    OB_RTINST* proxy = remote_server(c);
    ASSERT_NE(proxy, nullptr);
    OT_DATA_NODE out;
    EXPECT_EQ(invoke(proxy, "of_div", {real(1), real(0)}, &out), 0);
    EXPECT_EQ(pending_error_number(), 0);
    EXPECT_TRUE(ot_node_is_null(&out));
    // A class the server does not have: the Error event ignores that too, and no proxy is made.
    OT_DATA_NODE* object = variable(kServer, OT_FLAGS_NULL_APART);
    OT_DATA_NODE name = string("n_nowhere");
    EXPECT_EQ(number(c, DQWCreateInstance, {by_ref(object), name}), 0);
    EXPECT_EQ(ot_node_ptr(object), nullptr);
    ASSERT_EQ(proxy->destroy(0, 0), 0);
}

// A line's session leaves nothing behind on the server once it ended, whether its client
// destroyed its remote objects or left with them: the session's object, with the storage (a heap
// of its own) the session lived in, goes. The process manager's list had kept every ended session
// until the server stopped, and the handles of the objects a client left with had kept theirs
// for ever.
TEST_F(RemoteObjects, AnEndedSessionLeavesNothingBehind)
{
    listen("Winsock");
    OB_PROCESS_MGR* manager = nullptr;
    ASSERT_EQ(ob_get_process_mgr(&manager), 0);
    const long sessions = manager->session_count();
    HANDLE heaps[1024];
    const DWORD heap_count = GetProcessHeaps(1024, heaps);
    for (bool destroys : {true, false}) {
        SCOPED_TRACE(destroys ? "the client destroys its objects" : "the client leaves with its objects");
        OB_RTINST* c = connected(kConn);
        for (int i = 0; i < 2; ++i) {
            OB_RTINST* proxy = remote_server(c);
            ASSERT_NE(proxy, nullptr);
            if (destroys) {
                ASSERT_EQ(proxy->destroy(0, 0), 0);
            }
        }
        EXPECT_EQ(manager->session_count(), sessions + 1);
        EXPECT_EQ(number(c, DQWDisconnectRemote), 0) << text_of(c, DQWDriverErrorStrGet);
        for (int i = 0; i < 500 && (manager->session_count() != sessions || GetProcessHeaps(1024, heaps) != heap_count);
             ++i)
            Sleep(10);
        EXPECT_EQ(manager->session_count(), sessions);
        EXPECT_EQ(GetProcessHeaps(1024, heaps), heap_count);
    }
}

TEST_F(RemoteObjects, TheConnectObjectBeforeItConnects)
{
    OB_RTINST* c = connection(kConn);
    // Nothing to disconnect from: 0x80042007, "not connected" (57), and its text.
    EXPECT_EQ(number(c, DQWDisconnectRemote), 57);
    EXPECT_EQ(number(c, DQWDriverErrorCodeGet), 57);
    EXPECT_EQ(text_of(c, DQWDriverErrorStrGet), "This connection object is not connected to a server.");
    OT_DATA_NODE* object = variable(kServer, OT_FLAGS_NULL_APART);
    EXPECT_EQ(number(c, DQWCreateInstance, {by_ref(object)}), 57);

    // A null text changes nothing; options replace the pairs of the earlier text.
    set(c, DQWUserIDSet, "alice");
    call(c, DQWUserIDSet, {{0, OT_FLAGS_NULL_APART, OT_TYPE_STRING}});
    EXPECT_EQ(text_of(c, DQWUserIDGet), "alice");
    set(c, DQWOptionsSet, "A=1,B=2");
    EXPECT_EQ(text_of(c, DQWOptionsGet), "A=1,B=2");
    const char* value = nullptr;
    DQW_CONNECTION_IFACE* native = dqw_native_of(s(), c);
    native->GetProperty("B", &value);
    EXPECT_STREQ(value, "2");
    set(c, DQWOptionsSet, "C=3");
    native->GetProperty("B", &value);
    EXPECT_EQ(value, nullptr);

    // Driver selection: the application server's names choose its driver (which wants a location
    // and refuses "Zorvan_DQW" when it connects), "CORBA" stays unconnected, any other name is a
    // driver of the service manager.
    struct Case {
        const char* driver;
        long number;
        const char* text;
    } cases[] = {
        {"zorvan", 92, "Location"},
        {"Zorvan_DQW", 92, "DriverName"},
        {"NoSuchDriver", 50, "E19 Unsupported driver name, 'NoSuchDriver'."},
        {"Inproc", 53, "could not be located"},  // no listener
        {"CORBA", 0, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.driver);
        set(c, DQWDriverNameSet, k.driver);
        EXPECT_EQ(number(c, DQWConnectToRemote), k.number);
        EXPECT_NE(text_of(c, DQWDriverErrorStrGet).find(k.text), std::string::npos) << text_of(c, DQWDriverErrorStrGet);
        EXPECT_EQ(dqw_native_of(s(), c), native) << "the connect object stays";
    }
    EXPECT_EQ(number(c, DQWCreateInstance, {by_ref(object)}), 57);
}

TEST_F(RemoteObjects, TheLocalDriverMakesObjectsHere)
{
    OB_RTINST* c = connection(kConn);
    set(c, DQWDriverNameSet, "local");
    ASSERT_EQ(number(c, DQWConnectToRemote), 0) << text_of(c, DQWDriverErrorStrGet);
    OT_DATA_NODE* object = variable(kServer, OT_FLAGS_NULL_APART);
    ASSERT_EQ(number(c, DQWCreateInstance, {by_ref(object)}), 0);
    auto* made = static_cast<OB_RTINST*>(ot_node_ptr(object));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(ob_as_remote_proxy(made), nullptr) << "a local object";
    EXPECT_EQ(number(c, DQWRemoteServerStopListen), 50) << "E18: not with the local driver";
    EXPECT_NE(text_of(c, DQWDriverErrorStrGet).find("E18"), std::string::npos);
    // A second connect is refused and leaves the connection as it was.
    EXPECT_EQ(number(c, DQWConnectToRemote), 50);
    EXPECT_NE(text_of(c, DQWDriverErrorStrGet).find("E03"), std::string::npos);
    EXPECT_EQ(number(c, DQWDisconnectRemote), 0);
    ob_clear_instance_ref_no_del(s(), &object->data);
    ob_destroy_obinst(s(), made);
}

// ---- the session protocol as a peer sees it: requests written by hand, answers read back

class SessionProtocol : public RemoteObjects {
protected:
    virtual const char* line_driver() const { return "Inproc"; }
    void SetUp() override
    {
        RemoteObjects::SetUp();
        if (HasFatalFailure())
            return;
        listen(line_driver());
        SMI_SERVICE_MANAGER* manager = nullptr;
        smi_get_service_manager(&manager);
        ASSERT_EQ(manager->CreateConnection(&line_), 0);
        line_->SetProperty("__DriverName", driver_.c_str());
        if (!location_.empty())
            line_->SetProperty("__Location", location_.c_str());
        if (!service_.empty())
            line_->SetProperty("__ApplicationName", service_.c_str());
        ASSERT_EQ(line_->Connect(), 0) << line_->GetErrorText();
    }
    void TearDown() override
    {
        if (line_) {
            line_->Disconnect();
            line_->NotifyServices(0);
            line_->Release();
        }
        RemoteObjects::TearDown();
    }
    // A request of the session service: header (length, name, version, kind); the body follows.
    SMI_MESSAGE* request(unsigned short length, const char* name, unsigned char version, unsigned char kind)
    {
        SMI_MESSAGE* m = nullptr;
        line_->CreateMessage(&m);
        m->InitRequest(DQW_SESSION_SERVICE_ID, 0);
        m->AddUShort(length);
        m->AddBytes(name, 8);
        m->AddByte(version);
        m->AddByte(kind);
        return m;
    }
    SMI_MESSAGE* request(unsigned char kind) { return request(DQW_HEADER_LENGTH, DQW_HEADER_NAME, 0, kind); }
    // Sends it and reads the answer's kind; the error answer's text goes to *text, the reader of
    // the rest to *rest.
    unsigned char answer(SMI_MESSAGE* m, std::string* text = nullptr, DataIter** rest = nullptr)
    {
        unsigned long sequence = 0;
        m->GetSequenceNumber(&sequence);
        EXPECT_EQ(line_->Send(m, 1), 0);
        m->Release();
        SMI_MESSAGE* reply = nullptr;
        EXPECT_EQ(line_->WaitForReply(sequence, &reply), 0);
        if (!reply)
            return 0;
        DataIter* in = nullptr;
        reply->GetBodyIterator(&in);
        unsigned char kind = 0, version = 0;
        EXPECT_EQ(dqw_read_header(in, &kind, &version), 0);
        if (kind == DQW_ANSWER_ERROR && text) {
            char* t = nullptr;
            in->GetString(nullptr, nullptr, &t);
            *text = t ? t : "";
            QwHeap_free(t);
        }
        if (rest) {
            *rest = in;
            replies_.push_back(reply);  // the reader reads the reply's bytes
        } else {
            in->Release();
            reply->Release();
        }
        return kind;
    }
    SMI_MESSAGE* create_session()
    {
        SMI_MESSAGE* m = request(DQW_CREATE_SESSION);
        for (const char* t : {kAddress, "pc", "user", "bob", "pw", ""})
            m->AddString(t);
        m->AddULong(77);
        return m;
    }
    SMI_MESSAGE* invoke(unsigned char kind, unsigned long id)
    {
        SMI_MESSAGE* m = request(kind);
        m->AddString(kAddress);
        m->AddULong(id);
        m->AddString("of_add");
        m->AddString("");
        m->AddUShort(2);
        m->AddByte(OT_TYPE_LONG);
        m->AddULong(20);
        m->AddByte(OT_TYPE_LONG);
        m->AddULong(22);
        return m;
    }
    SMI_MESSAGE* create(const char* class_name)
    {
        SMI_MESSAGE* m = request(DQW_CREATE_INSTANCE);
        m->AddString(kAddress);
        m->AddString(class_name);
        return m;
    }
    // What of_add(20, 22) on the object answers, read as a long (0 when no value came).
    unsigned long added(unsigned long id)
    {
        DataIter* rest = nullptr;
        if (answer(invoke(DQW_INVOKE, id), nullptr, &rest) != DQW_ANSWER_VALUE || !rest) {
            ADD_FAILURE() << "no value answered";
            if (rest)
                rest->Release();
            return 0;
        }
        unsigned char tag = 0;
        unsigned long sum = 0;
        EXPECT_EQ(rest->GetType(&tag), 0);
        EXPECT_EQ(tag, OT_TYPE_LONG);
        EXPECT_EQ(rest->GetULong(&sum), 0);
        rest->Release();
        return sum;
    }
    // An object of the class made in the line's session: its id (0 when none was made).
    unsigned long made(const char* class_name)
    {
        DataIter* rest = nullptr;
        EXPECT_EQ(answer(create(class_name), nullptr, &rest), DQW_ANSWER_OBJECT);
        unsigned long id = 0;
        if (rest) {
            rest->GetULong(&id);
            rest->Release();
        }
        return id;
    }
    SMI_MESSAGE* bye()
    {
        SMI_MESSAGE* m = request(DQW_DISCONNECT);
        m->AddString(kAddress);
        return m;
    }
    ~SessionProtocol() override
    {
        for (SMI_MESSAGE* r : replies_)
            r->Release();
    }

    static constexpr const char* kAddress = "{00000000-0000-0000-0000-000000000000}";
    SMI_CONNECTION* line_ = nullptr;
    std::vector<SMI_MESSAGE*> replies_;
};

TEST_F(SessionProtocol, MalformedAndOutOfOrderRequestsGetTheErrorAnswer)
{
    struct Case {
        const char* what;
        SMI_MESSAGE* message;
        const char* text;
    } cases[] = {
        {"header length 11", request(11, DQW_HEADER_NAME, 0, DQW_CREATE_SESSION), "MinorCode(80042065)"},
        {"another name", request(12, "SESNSRVX", 0, DQW_CREATE_SESSION), "MinorCode(80042066)"},
        {"stream version 1", request(12, DQW_HEADER_NAME, 1, DQW_CREATE_SESSION),
         "E09 The version of the message is not recognized (01)"},
        {"an invoke before the session", invoke(DQW_INVOKE, 1), "E15 There is no session"},
        {"a kind that is refused", request(10), "E01 An internal error"},
        {"a create session cut short", request(DQW_CREATE_SESSION), "A message was not fully transmitted."},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text;
        EXPECT_EQ(answer(c.message, &text), DQW_ANSWER_ERROR);
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
    }
    // The line still serves: a session, and its end.
    EXPECT_EQ(answer(create_session()), DQW_ANSWER_SESSION);
    EXPECT_EQ(answer(bye()), DQW_ANSWER_DONE);
}

TEST_F(SessionProtocol, OneSessionPerLineAndRequestsForItsObjects)
{
    DataIter* rest = nullptr;
    ASSERT_EQ(answer(create_session(), nullptr, &rest), DQW_ANSWER_SESSION);
    unsigned long session = 0;
    unsigned char privilege = 9;
    EXPECT_EQ(rest->GetULong(&session), 0);
    EXPECT_EQ(rest->GetByte(&privilege), 0);
    rest->Release();
    EXPECT_NE(session, 0u);
    EXPECT_EQ(privilege, DQW_ADMINISTRATOR);  // what ConnectionBegin answered
    std::string text;
    EXPECT_EQ(answer(create_session(), &text), DQW_ANSWER_ERROR);
    EXPECT_NE(text.find("E16 There is already a session"), std::string::npos) << text;

    // An object the session never exported.
    EXPECT_EQ(answer(invoke(DQW_INVOKE, 99), &text), DQW_ANSWER_ERROR);
    EXPECT_EQ(text, "Object instance does not exist");

    SMI_MESSAGE* create = request(DQW_CREATE_INSTANCE);
    create->AddString(kAddress);
    create->AddString("n_server");
    ASSERT_EQ(answer(create, nullptr, &rest), DQW_ANSWER_OBJECT);
    unsigned long id = 0;
    EXPECT_EQ(rest->GetULong(&id), 0);
    rest->Release();
    // A posted invoke is answered by nothing; the next request's answer is its own.
    SMI_MESSAGE* posted = invoke(DQW_INVOKE_ASYNC, id);
    EXPECT_EQ(line_->Send(posted, 0), 0);
    posted->Release();
    ASSERT_EQ(answer(invoke(DQW_INVOKE, id), nullptr, &rest), DQW_ANSWER_VALUE);
    unsigned char tag = 0;
    unsigned long sum = 0, returned = 9;
    EXPECT_EQ(rest->GetType(&tag), 0);
    EXPECT_EQ(tag, OT_TYPE_LONG);
    EXPECT_EQ(rest->GetULong(&sum), 0);
    EXPECT_EQ(sum, 42u);
    EXPECT_EQ(rest->GetULong(&returned), 0);
    EXPECT_EQ(returned, 0u) << "no by-reference arguments";
    rest->Release();

    EXPECT_EQ(answer(bye()), DQW_ANSWER_DONE);
}

// An object made for a client is held from the moment it is made: the collection that runs when
// the session's call depth comes back to 0 leaves it alone, and the client's calls reach it.
TEST_F(SessionProtocol, ObjectsMadeForAClientOutliveTheCollectionAfterTheirCreation)
{
    g_collect_at_every_return = true;
    ASSERT_EQ(answer(create_session()), DQW_ANSWER_SESSION);
    g_collect_at_every_return = false;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const unsigned long id = made("n_server");
        ASSERT_NE(id, 0u);
        EXPECT_EQ(added(id), 42u);
    }
    EXPECT_EQ(answer(bye()), DQW_ANSWER_DONE);
}

// Requests that the line's reader refuses (a kind the service does not take) and requests that
// fail in the session (an invoke cut short after the object's id, read there) come in turn, sent
// before any answer: each is answered, and with its own error, although the reader takes the
// next requests while the session reads the ones it queued.
TEST_F(SessionProtocol, EachErrorAnswerIsItsOwnRequests)
{
    ASSERT_EQ(answer(create_session()), DQW_ANSWER_SESSION);
    const unsigned long id = made("n_server");
    ASSERT_NE(id, 0u);
    constexpr const char* kCutShort = "A message was not fully transmitted.";
    constexpr const char* kRefused = "E01 An internal error";
    std::vector<std::pair<unsigned long, const char*>> sent;
    for (int i = 0; i < 100; ++i) {
        SMI_MESSAGE* cut = request(DQW_INVOKE);
        cut->AddString(kAddress);
        cut->AddULong(id);
        for (auto [m, expected] : {std::pair{cut, kCutShort}, {request(10), kRefused}}) {
            unsigned long sequence = 0;
            m->GetSequenceNumber(&sequence);
            EXPECT_EQ(line_->Send(m, 1), 0);
            m->Release();
            sent.push_back({sequence, expected});
        }
    }
    // An answer that never comes ends its wait after a minute (the waits end, the test fails).
    SMI_REPLY_QUEUE* replies = nullptr;
    ASSERT_EQ(line_->GetReplyQueue(&replies), 0);
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    struct Rescue {
        static DWORD WINAPI run(void* self)
        {
            auto* r = static_cast<Rescue*>(self);
            if (WaitForSingleObject(r->done, 60000) == WAIT_TIMEOUT)
                r->replies->CancelAll();
            return 0;
        }
        HANDLE done;
        SMI_REPLY_QUEUE* replies;
    } rescue = {done, replies};
    HANDLE watchdog = CreateThread(nullptr, 0, Rescue::run, &rescue, 0, nullptr);
    int missing = 0, wrong = 0;
    std::string first_wrong;
    // The line's waits are nested: the last request sent is waited for first.
    for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
        SMI_MESSAGE* reply = nullptr;
        if (line_->WaitForReply(it->first, &reply) != 0 || !reply) {
            ++missing;
            continue;
        }
        DataIter* in = nullptr;
        reply->GetBodyIterator(&in);
        unsigned char kind = 0, version = 0;
        dqw_read_header(in, &kind, &version);
        char* t = nullptr;
        if (kind == DQW_ANSWER_ERROR)
            in->GetString(nullptr, nullptr, &t);
        const std::string text = t ? t : "";
        QwHeap_free(t);
        in->Release();
        reply->Release();
        if (kind != DQW_ANSWER_ERROR || text.find(it->second) == std::string::npos) {
            if (!wrong++)
                first_wrong = std::string(it->second) + " answered with '" + text + "'";
        }
    }
    SetEvent(done);
    WaitForSingleObject(watchdog, INFINITE);
    CloseHandle(watchdog);
    CloseHandle(done);
    EXPECT_EQ(missing, 0) << "requests never answered";
    EXPECT_EQ(wrong, 0) << first_wrong;
    EXPECT_EQ(answer(bye()), DQW_ANSWER_DONE);
}

// A peer that writes its own requests reaches no field that the class keeps in.
TEST_F(SessionProtocol, AFieldThatIsNotPublicIsNoProperty)
{
    EXPECT_EQ(answer(create_session()), DQW_ANSWER_SESSION);
    const unsigned long id = made("n_guarded");
    ASSERT_NE(id, 0u);
    auto get = [&](const char* name) {
        SMI_MESSAGE* m = request(DQW_GET_PROPERTY);
        m->AddString(kAddress);
        m->AddULong(id);
        m->AddString(name);
        m->AddString("long");
        return answer(m);
    };
    auto set = [&](const char* name) {
        SMI_MESSAGE* m = request(DQW_SET_PROPERTY);
        m->AddString(kAddress);
        m->AddULong(id);
        m->AddString(name);
        m->AddString("long");
        m->AddByte(OT_TYPE_LONG);
        m->AddULong(5);
        return answer(m);
    };
    EXPECT_EQ(get("il_public"), DQW_ANSWER_VALUE);
    EXPECT_EQ(set("il_public"), DQW_ANSWER_DONE);
    for (const char* name : {"il_private", "il_protected", "il_protectedread"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(get(name), DQW_ANSWER_ERROR);
    }
    for (const char* name : {"il_private", "il_protected", "il_privatewrite"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(set(name), DQW_ANSWER_ERROR);
    }
    EXPECT_EQ(answer(bye()), DQW_ANSWER_DONE);
}

// Under ObjectCalls the server traces every request it handles, by the name of its kind.
TEST_F(SessionProtocol, EachRequestIsTracedByItsKind)
{
    const std::string path = temp_log("qw_dqw_requests.log");
    ASSERT_EQ(listener_->listener()->SetTraceOptions(("ObjectCalls=1, ObjectLife=1, Memory=1, Log='" + path + "'").c_str()), 0);
    EXPECT_EQ(answer(create_session()), DQW_ANSWER_SESSION);
    std::string text;
    EXPECT_EQ(answer(request(11), &text), DQW_ANSWER_ERROR);
    SMI_MESSAGE* create = request(DQW_CREATE_INSTANCE);
    create->AddString(kAddress);
    create->AddString("n_server");
    DataIter* rest = nullptr;
    ASSERT_EQ(answer(create, nullptr, &rest), DQW_ANSWER_OBJECT);
    unsigned long id = 0;
    rest->GetULong(&id);
    rest->Release();
    EXPECT_EQ(answer(invoke(DQW_INVOKE, id)), DQW_ANSWER_VALUE);
    SMI_MESSAGE* destroy = request(DQW_DELETE_INSTANCE);
    destroy->AddString(kAddress);
    destroy->AddULong(id);
    EXPECT_EQ(answer(destroy), DQW_ANSWER_DONE);
    listener_->listener()->SetTraceOptions("");
    const std::string log = file_text(path);
    EXPECT_NE(log.find("DQW40 SessionId (00000000): Handle Request: CREATE_SESSION(1), streamVer(0). SUCCEEDED (00000000)"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(": Handle Request: CHECK_DOWNCAST(11), streamVer(0)."), std::string::npos) << log;
    char call[96];
    snprintf(call, sizeof call, "Invoke        : instanceId(%08lX), of_add(), numArgs(2) SYNCHRONOUS\r\n", id);
    EXPECT_NE(log.find(call), std::string::npos) << log;
    // The object's end, each answer sent, and the storage after each request.
    snprintf(call, sizeof call, ": Destroy Object: instanceId(%08lX)\r\n", id);
    EXPECT_NE(log.find(call), std::string::npos) << log;
    EXPECT_NE(log.find("\r\n\t\t\tSUCCEEDED (00000000)\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("): Send Result   : SUCCEEDED (00000000)\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("DQW55 Memory Session      : ("), std::string::npos) << log;
    EXPECT_NE(log.find("DQW56 Memory Proc Common  : count("), std::string::npos) << log;
    DeleteFileA(path.c_str());
}

// The fixture's line connects and never asks for its session: the listener holds it as its one
// connection until it stops listening, which closes and releases it.
TEST_F(SessionProtocol, ALineWithoutASessionEndsWithItsListener)
{
    EXPECT_EQ(listener_->listener()->ConnectionCount(), 1u);
    ASSERT_EQ(listener_->StopListening(), 0);
    EXPECT_EQ(listener_->listener()->ConnectionCount(), 0u);
    EXPECT_FALSE(listener_->IsListening());
}

TEST_F(RemoteObjects, TheServerListsTheClientsConnection)
{
    listen("Inproc");
    OB_RTINST* c = connected(kConn, "cs1");
    void* admin = nullptr;
    ASSERT_EQ(dqw_native_of(s(), c)->QueryInterface(&IID_DQW_SERVER_ADMIN, &admin), 0);
    std::vector<DQW_CONNECTION_INFO> list;
    ASSERT_EQ(static_cast<DQW_SERVER_ADMIN*>(admin)->GetConnectionInfo(&list), 0) << text_of(c, DQWDriverErrorStrGet);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(std::string(list[0].name).rfind("Connection:", 0), 0u) << list[0].name;
    EXPECT_STREQ(list[0].user_id, "alice");
    EXPECT_STREQ(list[0].connect_string, "cs1");
    EXPECT_EQ(list[0].calls, 2u) << "the session and this request";
    EXPECT_EQ(list[0].busy, 0);
    dqw_free_connection_info(list);
    // The script's array of structures gets the record, field by field.
    const unsigned long handle = (static_cast<unsigned long>(kConnInfo) << 16) | group->id;
    OT_DATA_NODE* rows = variable(kConnInfo, OT_FLAGS_ARRAY);
    ot_node_set_ptr(rows, ot_array_create_unbounded(s(), handle, ot_get_array_item_style(s(), handle)));
    EXPECT_EQ(number(c, DQWGetConnectionInfo, {by_ref(rows)}), 1);
    auto* array = static_cast<OB_NARRAY*>(ot_node_ptr(rows));
    ASSERT_EQ(ot_array_num_items(s(), array), 1u);
    auto* row = static_cast<OB_RTINST*>(ot_node_ptr(ot_array_index(s(), array, 0)));
    ASSERT_NE(row, nullptr);
    const unsigned long f = ob_get_first_user_field(s(), row);
    auto text = [&](unsigned long i) {
        const char* t = static_cast<const char*>(ob_get_ptr_field(s(), row, f + i));
        return std::string(t ? t : "<null>");
    };
    EXPECT_EQ(text(2).rfind("Connection:", 0), 0u) << text(2);
    EXPECT_EQ(text(7), "alice");
    EXPECT_EQ(text(8), "cs1");
    EXPECT_EQ(ob_get_ulong_field(s(), row, f + 5), 3u) << "the session and two list requests";
    auto* connected_at = static_cast<const PSH_TIME*>(ob_get_ptr_field(s(), row, f + 3));
    ASSERT_NE(connected_at, nullptr);
    EXPECT_GE(connected_at->year, 126) << "a date of this century";

    // The session list: this client's session, named by the id it was given.
    ASSERT_EQ(static_cast<DQW_SERVER_ADMIN*>(admin)->GetSessionInfo(&list), 0) << text_of(c, DQWDriverErrorStrGet);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(std::string(list[0].name).rfind("Session:", 0), 0u) << list[0].name;
    EXPECT_STREQ(list[0].connect_string, "cs1");
    dqw_free_connection_info(list);
    ot_free_array(s(), rows);
    EXPECT_EQ(number(c, DQWDisconnectRemote), 0);
    // Not connected any more: no list, and the error says why.
    EXPECT_EQ(static_cast<DQW_SERVER_ADMIN*>(admin)->GetConnectionInfo(&list), SMI_E_NOT_CONNECTED);
}

// The administrator's list holds every line of the listener, however many there are (it stopped
// at 256 without a word).
TEST_F(RemoteObjects, TheAdministratorsListHoldsEveryLine)
{
    listen("Winsock");
    std::vector<SOCKET> idle;
    for (int i = 0; i < 300; ++i) {
        SOCKET s = qwt::loopback_connect(static_cast<unsigned short>(std::stoi(service_)));
        ASSERT_NE(s, INVALID_SOCKET) << i;
        idle.push_back(s);
    }
    SMI_LISTENER* lines = listener_->listener();
    for (int i = 0; i < 3000 && lines->ConnectionCount() < idle.size(); ++i)
        Sleep(10);
    ASSERT_EQ(lines->ConnectionCount(), idle.size());
    OB_RTINST* c = connected(kConn);
    void* admin = nullptr;
    ASSERT_EQ(dqw_native_of(s(), c)->QueryInterface(&IID_DQW_SERVER_ADMIN, &admin), 0);
    std::vector<DQW_CONNECTION_INFO> list;
    ASSERT_EQ(static_cast<DQW_SERVER_ADMIN*>(admin)->GetConnectionInfo(&list), 0) << text_of(c, DQWDriverErrorStrGet);
    EXPECT_EQ(list.size(), idle.size() + 1);
    dqw_free_connection_info(list);
    for (SOCKET s : idle)
        closesocket(s);
    EXPECT_EQ(number(c, DQWDisconnectRemote), 0);
}

TEST_F(RemoteObjects, AnAdministratorStopsAnotherClientsConnection)
{
    listen("Inproc");
    OB_RTINST* admin = connected(kConn);
    OB_RTINST* plain = connected(kConn, "plain");
    // A line that did not connect has no native connection, so no administration interface.
    auto admin_of = [&](OB_RTINST* c) {
        void* a = nullptr;
        if (DQW_CONNECTION_IFACE* native = dqw_native_of(s(), c))
            native->QueryInterface(&IID_DQW_SERVER_ADMIN, &a);
        return static_cast<DQW_SERVER_ADMIN*>(a);
    };
    DQW_SERVER_ADMIN* const plain_admin = admin_of(plain);
    DQW_SERVER_ADMIN* const admin_admin = admin_of(admin);
    ASSERT_NE(plain_admin, nullptr);
    ASSERT_NE(admin_admin, nullptr);
    std::vector<DQW_CONNECTION_INFO> list;
    ASSERT_EQ(plain_admin->GetConnectionInfo(&list), 0);
    ASSERT_EQ(list.size(), 1u);
    const std::string plain_name = list[0].name;
    dqw_free_connection_info(list);
    // An administrator's list holds every client of the listener, its own line first.
    ASSERT_EQ(admin_admin->GetConnectionInfo(&list), 0);
    ASSERT_EQ(list.size(), 2u);
    const std::string admin_name = list[0].name;
    EXPECT_EQ(list[1].name, plain_name);
    EXPECT_STREQ(list[1].connect_string, "plain");
    dqw_free_connection_info(list);
    ASSERT_EQ(admin_admin->GetSessionInfo(&list), 0);
    EXPECT_EQ(list.size(), 2u);
    dqw_free_connection_info(list);
    OB_RTINST* proxy = remote_server(plain);
    ASSERT_NE(proxy, nullptr);

    // Without the administrator privilege: E17, before anything is sent.
    EXPECT_EQ(number(plain, DQWRemoteServerStopUserConnection, {string(admin_name.c_str())}), 50);
    EXPECT_NE(text_of(plain, DQWDriverErrorStrGet).find("E17 Administrator authority is required"), std::string::npos);
    // A name without its number is no connection of the listener.
    EXPECT_EQ(number(admin, DQWRemoteServerStopUserConnection, {string("Connection")}), 50);
    EXPECT_NE(text_of(admin, DQWDriverErrorStrGet).find("E21 The connection 'Connection' could not be found."),
              std::string::npos)
        << text_of(admin, DQWDriverErrorStrGet);

    ASSERT_EQ(number(admin, DQWRemoteServerStopUserConnection, {string(plain_name.c_str())}), 0)
        << text_of(admin, DQWDriverErrorStrGet);
    // The stopped client's session is gone: its calls are refused.
    OT_DATA_NODE out;
    EXPECT_LT(invoke(proxy, "of_add", {longv(1), longv(2)}, &out), 0);
    EXPECT_NE(pending_error_number(), 0);
    // The administrator's own session goes on.
    OB_RTINST* mine = remote_server(admin);
    ASSERT_NE(mine, nullptr);
    ASSERT_EQ(invoke(mine, "of_add", {longv(1), longv(2)}, &out), 0);
    EXPECT_EQ(static_cast<long>(out.data), 3);
    ASSERT_EQ(mine->destroy(0, 0), 0);
    proxy->destroy(0, 1);
    EXPECT_EQ(pending_error_number(), 0);
}

TEST_F(RemoteObjects, AnAdministratorStopsTheServer)
{
    listen("Inproc");
    OB_RTINST* plain = connected(kConn, "plain");
    EXPECT_EQ(number(plain, DQWRemoteServerStopListen), 50);
    EXPECT_NE(text_of(plain, DQWDriverErrorStrGet).find("E17"), std::string::npos);
    OB_RTINST* admin = connected(kConn);
    ASSERT_EQ(number(admin, DQWRemoteServerStopListen), 0) << text_of(admin, DQWDriverErrorStrGet);
    const DWORD end = GetTickCount() + 5000;
    while (listener_->IsListening() && static_cast<long>(end - GetTickCount()) > 0)
        Sleep(5);
    EXPECT_EQ(listener_->IsListening(), 0);
    // Nobody listens any more: a new client finds no server.
    OB_RTINST* late = connection(kConn);
    address(late);
    EXPECT_EQ(number(late, DQWConnectToRemote), 53);
}

// With SmiCalls, Connection and ObjectLife on, the server's log holds each client's taking of its
// session, an administrator's stop of another client's line and of the server, and the ends of
// the lines with their connect strings.
TEST_F(RemoteObjects, TheServersLogHoldsTheSessionsAndTheAdministratorsStops)
{
    listen("Inproc");
    const std::string path = temp_log("qw_dqw_admin_trace.log");
    ASSERT_EQ(listener_->listener()->SetTraceOptions(
                  ("SmiCalls=1, Connection=1, ObjectLife=1, RefCount=1, Log='" + path + "'").c_str()),
              0);
    OB_RTINST* admin = connected(kConn);
    ASSERT_NE(connected(kConn, "plain"), nullptr);
    void* a = nullptr;
    dqw_native_of(s(), admin)->QueryInterface(&IID_DQW_SERVER_ADMIN, &a);
    std::vector<DQW_CONNECTION_INFO> list;
    ASSERT_EQ(static_cast<DQW_SERVER_ADMIN*>(a)->GetConnectionInfo(&list), 0);
    ASSERT_EQ(list.size(), 2u);
    const std::string plain_name = list[1].name;
    dqw_free_connection_info(list);
    ASSERT_EQ(number(admin, DQWRemoteServerStopUserConnection, {string(plain_name.c_str())}), 0)
        << text_of(admin, DQWDriverErrorStrGet);
    EXPECT_EQ(number(admin, DQWRemoteServerStopUserConnection, {string("Connection")}), 50);
    ASSERT_EQ(number(admin, DQWRemoteServerStopListen), 0) << text_of(admin, DQWDriverErrorStrGet);
    const DWORD end = GetTickCount() + 5000;
    while (listener_->IsListening() && static_cast<long>(end - GetTickCount()) > 0)
        Sleep(5);
    ASSERT_EQ(listener_->IsListening(), 0);
    listener_->listener()->SetTraceOptions("");
    const std::string log = file_text(path);
    auto count = [&](const std::string& what) {
        size_t n = 0;
        for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("DQW41                     : Use Session   : sessionId("), 2u) << log;
    EXPECT_EQ(count("Stop Connection : connectionId(" + plain_name + "), SUCCEEDED (00000000)\r\n"), 1u) << log;
    EXPECT_EQ(count("Stop Connection : connectionId(Connection), FAILED ("), 1u) << log;
    EXPECT_EQ(count("Stop Server     : force("), 1u) << log;
    // The stopped line's end, before and after its connection-end event.
    EXPECT_EQ(count("ClientDisconnect: userId(alice), connectString(plain), sessionId("), 2u) << log;
    // The protocol's own objects count their references with the protocol's texts.
    EXPECT_NE(log.find("DQW   AddRef  DQW_SESSION_SERVICE("), std::string::npos) << log;
    EXPECT_NE(log.find("DQW   Release DQW_SESSION_SERVICE("), std::string::npos) << log;
    EXPECT_EQ(log.find("SMI   AddRef  DQW_"), std::string::npos) << log;
    DeleteFileA(path.c_str());
}

// A stop of the listener returns once the connection ends of its lines have run in their
// sessions: a slow ConnectionEnd has written its outcome when the stop returns.
TEST_F(RemoteObjects, StopListeningReturnsAfterTheLinesConnectionEndsRan)
{
    listen("Inproc");
    const std::string path = temp_log("qw_dqw_stop_waits.log");
    ASSERT_EQ(listener_->listener()->SetTraceOptions(("Connection=1, Log='" + path + "'").c_str()), 0);
    ASSERT_NE(connected(kConn, "slow-end"), nullptr);
    ASSERT_EQ(listener_->StopListening(), 0);
    listener_->listener()->SetTraceOptions("");
    const std::string log = file_text(path);
    // The end's outcome line (the Connection category writes none before the event ran).
    const size_t at = log.find("ClientDisconnect: userId(alice), connectString(slow-end), sessionId(");
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.substr(log.find(')', log.find("sessionId(", at)), 25), "). SUCCEEDED (00000000)\r\n") << log;
    DeleteFileA(path.c_str());
}

// A password given in the options or inside a connect string reaches neither side's trace.
TEST_F(SessionProtocol, TracesWriteNoPassword)
{
    const std::string server_log = temp_log("qw_dqw_secret_server.log");
    const std::string client_log = temp_log("qw_dqw_secret_client.log");
    ASSERT_EQ(listener_->listener()->SetTraceOptions(("SmiCalls=1, SmiProperties=1, ObjectCalls=1, Log='" + server_log + "'").c_str()), 0);
    line_->Disconnect();
    line_->NotifyServices(0);
    line_->Release();
    SMI_SERVICE_MANAGER* manager = nullptr;
    smi_get_service_manager(&manager);
    ASSERT_EQ(manager->CreateConnection(&line_), 0);
    line_->SetProperty("__DriverName", "Inproc");
    line_->SetProperty("__ConnectString", "DSN=qw;UID=u;PWD=secret1");
    line_->SetPropertiesFromString("__Options", "Password=secret2,LogPass=secret6,BufSize=4096");
    line_->SetProperty("__Password", "secret3");
    line_->SetProperty("DBPasswd", "secret7");
    ASSERT_EQ(line_->SetTraceOptions(("SmiCalls=1, SmiProperties=1, Log='" + client_log + "'").c_str()), 0);
    ASSERT_EQ(line_->Connect(), 0) << line_->GetErrorText();
    SMI_MESSAGE* m = request(DQW_CREATE_SESSION);
    for (const char* t : {kAddress, "pc", "user", "bob", "secret4", "DSN=qw;UID=bob;Pwd = {secret5};X=1"})
        m->AddString(t);
    m->AddULong(77);
    EXPECT_EQ(answer(m), DQW_ANSWER_SESSION);
    EXPECT_EQ(answer(bye()), DQW_ANSWER_DONE);
    listener_->listener()->SetTraceOptions("");
    line_->SetTraceOptions("");
    const std::string server = file_text(server_log), client = file_text(client_log);
    // What is not secret is still written.
    EXPECT_NE(server.find("connectString(DSN=qw;UID=bob;Pwd = {********};X=1)"), std::string::npos) << server;
    EXPECT_NE(client.find("BufSize"), std::string::npos) << client;
    EXPECT_NE(client.find("DSN=qw;UID=u;PWD=********"), std::string::npos) << client;
    EXPECT_NE(client.find("********"), std::string::npos) << client;
    for (const char* secret : {"secret1", "secret2", "secret3", "secret4", "secret5", "secret6", "secret7"}) {
        EXPECT_EQ(server.find(secret), std::string::npos) << secret << "\n" << server;
        EXPECT_EQ(client.find(secret), std::string::npos) << secret << "\n" << client;
    }
    DeleteFileA(server_log.c_str());
    DeleteFileA(client_log.c_str());
}

// ---- web requests: a front end has a server session call a routine that returns a page or a blob

class WebRequests : public SessionProtocol {
protected:
    using Pairs = std::vector<std::pair<const char*, const char*>>;
    struct Reply {
        unsigned char kind = 0;
        std::string data;
        int success = -1;
        int more = -1;
    };
    static void add_pairs(SMI_MESSAGE* m, const Pairs& pairs)
    {
        m->AddULong(static_cast<unsigned long>(pairs.size()));
        for (auto [name, value] : pairs) {
            m->AddString(name);
            m->AddString(value);
        }
    }
    // Sends the request and reads every reply to it (a blob may come in parts).
    std::vector<Reply> web(const char* class_name, const char* routine, const Pairs& user, const Pairs& cgi)
    {
        SMI_MESSAGE* m = request(DQW_EXEC_WEB);
        m->AddString(class_name);
        m->AddString(routine);
        add_pairs(m, user);
        add_pairs(m, cgi);
        return replies_to(m);
    }
    std::vector<Reply> replies_to(SMI_MESSAGE* m)
    {
        unsigned long sequence = 0;
        m->GetSequenceNumber(&sequence);
        EXPECT_EQ(line_->Send(m, 1), 0);
        m->Release();
        std::vector<Reply> out;
        for (int more = 1; more && out.size() < 10;) {
            SMI_MESSAGE* reply = nullptr;
            if (line_->WaitForReply(sequence, &reply) != 0 || !reply)
                break;
            Reply r;
            int is_reply = 0;
            reply->GetFlags(&is_reply, &r.success, &r.more);
            more = r.more;
            DataIter* in = nullptr;
            reply->GetBodyIterator(&in);
            in->GetByte(&r.kind);
            if (r.kind == 0xF1) {
                unsigned long n = 0;
                in->GetULong(&n);
                const unsigned char* bytes = in->GetBlockPointer();
                if (n && bytes)
                    r.data.assign(reinterpret_cast<const char*>(bytes), n);
            } else {
                char* t = nullptr;
                in->GetString(nullptr, nullptr, &t);
                r.data = t ? t : "<null>";
                QwHeap_free(t);
            }
            in->Release();
            reply->Release();
            out.push_back(r);
        }
        return out;
    }
    // The one reply of a request that answers a text.
    std::string page(const char* routine, const Pairs& user, const Pairs& cgi = {})
    {
        const std::vector<Reply> r = web("n_web", routine, user, cgi);
        if (r.size() != 1)
            return "<" + std::to_string(r.size()) + " replies>";
        return (r[0].kind == 0xF0 ? "page:" : r[0].kind == 0xF2 ? "error:" : "other:") + r[0].data;
    }
};

TEST_F(WebRequests, ArgumentsComeFromTheFormAndTheCgiValuesByNameOrPosition)
{
    struct Case {
        const char* what;
        const char* routine;
        Pairs user, cgi;
        const char* expected;
    } cases[] = {
        {"both by name", "of_pair", {{"as_b", "2"}, {"as_a", "1"}}, {}, "page:1,2"},
        {"names without regard to case", "of_pair", {{"AS_A", "x"}, {"As_B", "y"}}, {}, "page:x,y"},
        {"a CGI value before a form value", "of_pair", {{"as_a", "form"}}, {{"as_a", "cgi"}, {"as_b", "b"}},
         "page:cgi,b"},
        {"an unnamed form value goes by position", "of_pair", {{"", "first"}}, {{"as_b", "cgi"}}, "page:first,cgi"},
        {"a name sent three times: the first value", "of_pair", {}, {{"as_a", "1"}, {"as_b", "b"}, {"as_a", "2"}, {"as_a", "3"}},
         "page:1,b"},
        {"... and every value for an array", "of_count", {}, {{"as_v", "1"}, {"as_v", "2"}, {"as_v", "3"}},
         "page:three"},
        {"an empty int is null", "of_isnull", {{"ai_n", ""}}, {}, "page:null"},
        {"a number is not", "of_isnull", {{"ai_n", "12"}}, {}, "page:set"},
        {"a text that is no number is refused: null", "of_isnull", {{"ai_n", "twelve"}}, {}, "page:null"},
        {"a routine declared twice", "of_dup", {{"a", "1"}}, {},
         "error:Multiple versions of remote method 'of_dup' in object 'n_web'"},
        {"a routine that returns a long is not run", "of_long", {}, {},
         "error:Quillenworks method needs to return a string or blob, method 'of_long' in object 'n_web'"},
        {"no such routine", "of_none", {}, {}, "error:Remote Quillenworks method 'of_none' not found in object 'n_web'"},
        {"a private routine is none", "of_secret", {}, {},
         "error:Remote Quillenworks method 'of_secret' not found in object 'n_web'"},
        {"nor a protected one", "of_shielded", {}, {},
         "error:Remote Quillenworks method 'of_shielded' not found in object 'n_web'"},
        {"a runtime error in the routine", "of_fail", {}, {},
         "error:Runtime error calling method 'of_fail' in object 'n_web'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(page(c.routine, c.user, c.cgi), c.expected);
    }
    // No such class; a body cut short.
    std::vector<Reply> r = web("n_nothing", "of_pair", {}, {});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].kind, 0xF2);
    EXPECT_EQ(r[0].data, "Could not create remote Quillenworks object 'n_nothing'");
    EXPECT_EQ(r[0].success, 0);
    SMI_MESSAGE* cut = request(DQW_EXEC_WEB);
    cut->AddString("n_web");
    cut->AddString("of_pair");
    cut->AddULong(2);
    cut->AddString("as_a");
    r = replies_to(cut);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].kind, 0xF2);
    EXPECT_EQ(r[0].data, "Error reading message 'A message was not fully transmitted.'");
}

// The routine's frame frees the arguments it is handed (an array of every value of a name among
// them); freed a second time after the call, the array is read where the fill switch has filled it.
TEST(WebRequestsUnderTheFillSwitch, TheArgumentsAreFreedOnce)
{
    EXPECT_EQ(qw_test::run_child("QW_HEAP_FILL", "1", "WebRequests.ArgumentsComeFromTheFormAndTheCgiValuesByNameOrPosition"),
              0u);
}

// The web trace lists the posted values, but not what a password field or a connect string holds.
TEST_F(WebRequests, TheTraceOfTheValuesMasksPasswords)
{
    const std::string path = temp_log("qw_dqw_web_values.log");
    ASSERT_EQ(listener_->listener()->SetTraceOptions(("WebQw=1, Log='" + path + "'").c_str()), 0);
    EXPECT_EQ(page("of_pair", {{"as_a", "1"}, {"as_b", "2"}, {"as_password", "hunter2"}},
                   {{"dsn", "DSN=qw;UID=u;PWD=secret1"}}),
              "page:1,2");
    listener_->listener()->SetTraceOptions("");
    const std::string log = file_text(path);
    for (const char* shown : {"as_a='1'", "as_password='********'", "dsn='DSN=qw;UID=u;PWD=********'"})
        EXPECT_NE(log.find(shown), std::string::npos) << shown << "\n" << log;
    for (const char* secret : {"hunter2", "secret1"})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    DeleteFileA(path.c_str());
}

// The object a web request makes is held from the moment it is made (see
// ObjectsMadeForAClientOutliveTheCollectionAfterTheirCreation).
TEST_F(WebRequests, TheRequestsObjectOutlivesTheCollectionAfterItsCreation)
{
    g_collect_at_every_return = true;
    EXPECT_EQ(page("of_pair", {{"as_a", "1"}, {"as_b", "2"}}), "page:1,2");
    g_collect_at_every_return = false;
    EXPECT_EQ(page("of_pair", {{"as_a", "3"}, {"as_b", "4"}}), "page:3,4");
}

TEST_F(WebRequests, ABlobRoutineIsCalledAgainWhileItHandsOutParts)
{
    const std::vector<Reply> r = web("n_web", "of_parts", {}, {});
    ASSERT_EQ(r.size(), 3u) << (r.empty() ? std::string() : r[0].data);
    for (const Reply& part : r) {
        EXPECT_EQ(part.kind, 0xF1);
        EXPECT_EQ(part.success, 1);
    }
    EXPECT_EQ(r[0].data, "0123456789");
    EXPECT_EQ(r[0].more, 1);
    EXPECT_EQ(r[1].data, "abcd");
    EXPECT_EQ(r[1].more, 1);
    EXPECT_EQ(r[2].data, "");
    EXPECT_EQ(r[2].more, 0);
    // Each request has an object of its own: the count starts again.
    EXPECT_EQ(web("n_web", "of_parts", {}, {}).size(), 3u);
}

// An application whose ConnectionBegin refuses everybody serves no web request: the front end
// is told why, and no object is made.
class RefusingWebRequests : public WebRequests {
protected:
    std::string connection_begin() const override { return "SM_PUSH_CONST_LONG 0L\n SM_RETURN 1 0"; }
};

TEST_F(RefusingWebRequests, AreAnsweredThatTheConnectWasDisallowed)
{
    EXPECT_EQ(page("of_pair", {{"as_a", "1"}, {"as_b", "2"}}),
              "error:Connect disallowed in ConnectionBegin() event. (trying to call method 'of_pair' in object 'n_web')");
    // The line still takes requests, refused in the same way.
    EXPECT_EQ(page("of_long", {}).rfind("error:Connect disallowed", 0), 0u);
}

// The same server over real transports, with raw requests: a line that no connection begin
// admitted makes no object. n_marker's constructor fails, so an object request that reached it
// would answer its runtime error instead of the refusal.
class RefusedLines : public RefusingWebRequests, public testing::WithParamInterface<const char*> {
protected:
    const char* line_driver() const override { return GetParam(); }
    void customise(qwlib::Typedef& t) override
    {
        RefusingWebRequests::customise(t);
        t.cls("n_marker", kMarker)
            .super(kNonVisual)
            .event("create", qwlib::kNoEvent)
            .code("SM_PUSH_CONST_DOUBLE double(1)\n SM_PUSH_CONST_DOUBLE double(0)\n SM_DIV_DOUBLE\n SM_POP_POP\n"
                  " SM_RETURN 0 0")
            .vtable(0);
    }
    void customise_group(qwlib::Group& g) override
    {
        RefusingWebRequests::customise_group(g);
        g.glbsyms.push_back({"n_marker", 0xFFFF, 0, kMarker, qwlib::kDeclClass});
    }
    static constexpr uint16_t kMarker = 0x800C;
    static constexpr const char* kRefusal = "E20 The connection request has been refused by the server.";
};

TEST_P(RefusedLines, AWebRequestAdmitsNoObjectRequestsAfterIt)
{
    EXPECT_EQ(page("of_pair", {{"as_a", "1"}, {"as_b", "2"}}).rfind("error:Connect disallowed", 0), 0u);
    for (const char* name : {"n_server", "n_marker"}) {
        SCOPED_TRACE(name);
        std::string text;
        EXPECT_EQ(answer(create(name), &text), DQW_ANSWER_ERROR);
        EXPECT_NE(text.find(kRefusal), std::string::npos) << text;
    }
    // Nor requests on an object id that a client might guess.
    for (unsigned char kind : {DQW_INVOKE, DQW_GET_PROPERTY}) {
        std::string text;
        EXPECT_EQ(answer(invoke(kind, 1), &text), DQW_ANSWER_ERROR);
        EXPECT_NE(text.find(kRefusal), std::string::npos) << text;
    }
    // The web requests themselves go on as before.
    EXPECT_EQ(page("of_long", {}).rfind("error:Connect disallowed", 0), 0u);
}

TEST_P(RefusedLines, RequestsSentBeforeTheRefusalRunNothing)
{
    // The create session and the creations behind it go at once, before any answer came.
    std::vector<unsigned long> sequences;
    for (SMI_MESSAGE* m : {create_session(), create("n_marker"), create("n_server")}) {
        unsigned long sequence = 0;
        m->GetSequenceNumber(&sequence);
        sequences.push_back(sequence);
        EXPECT_EQ(line_->Send(m, 1), 0);
        m->Release();
    }
    // The line's waits are nested: the last request sent is waited for first.
    std::vector<std::pair<unsigned char, std::string>> got;
    for (auto it = sequences.rbegin(); it != sequences.rend(); ++it) {
        const unsigned long sequence = *it;
        SMI_MESSAGE* reply = nullptr;
        ASSERT_EQ(line_->WaitForReply(sequence, &reply), 0);
        ASSERT_NE(reply, nullptr);
        DataIter* in = nullptr;
        reply->GetBodyIterator(&in);
        unsigned char kind = 0, version = 0;
        EXPECT_EQ(dqw_read_header(in, &kind, &version), 0);
        std::string text;
        if (kind == DQW_ANSWER_SESSION) {
            unsigned long session = 0;
            unsigned char privilege = 9;
            in->GetULong(&session);
            in->GetByte(&privilege);
            text = std::to_string(privilege);
        } else if (kind == DQW_ANSWER_ERROR) {
            char* t = nullptr;
            in->GetString(nullptr, nullptr, &t);
            text = t ? t : "";
            QwHeap_free(t);
        }
        in->Release();
        reply->Release();
        got.insert(got.begin(), {kind, text});
    }
    EXPECT_EQ(got[0], std::make_pair(static_cast<unsigned char>(DQW_ANSWER_SESSION), std::string("0")))
        << "privilege 0: refused";
    for (size_t i = 1; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].first, DQW_ANSWER_ERROR);
        // Either refused when it ran, or not taken at all once the refusal closed the line.
        EXPECT_TRUE(got[i].second.find(kRefusal) != std::string::npos ||
                    got[i].second.find("shutting down") != std::string::npos)
            << got[i].second;
    }
}

INSTANTIATE_TEST_SUITE_P(Transports, RefusedLines, testing::Values("Winsock", "Winsock/pooled", "NamedPipes"));

// Admitted, the same client makes n_server and calls it, and n_marker's constructor runs and fails.
class AdmittedLines : public RefusedLines {
protected:
    std::string connection_begin() const override { return "SM_PUSH_CONST_LONG 1L\n SM_RETURN 1 0"; }
};

TEST_P(AdmittedLines, CreateAndCallTheirObjects)
{
    EXPECT_EQ(answer(create_session()), DQW_ANSWER_SESSION);
    std::string text;
    EXPECT_EQ(answer(create("n_marker"), &text), DQW_ANSWER_ERROR);
    EXPECT_EQ(text.find(kRefusal), std::string::npos) << text;
    EXPECT_NE(text.find("ivide by zero"), std::string::npos) << text;
    const unsigned long id = made("n_server");
    ASSERT_NE(id, 0u);
    EXPECT_EQ(added(id), 42u);
    EXPECT_EQ(answer(bye()), DQW_ANSWER_DONE);
}

INSTANTIATE_TEST_SUITE_P(Transports, AdmittedLines, testing::Values("Winsock", "Winsock/pooled", "NamedPipes"));

// A heap copy, as proxies take their names over.
char* heap_name(const char* text)
{
    char* copy = static_cast<char*>(QwHeap_malloc(strlen(text) + 1));
    strcpy(copy, text);
    return copy;
}

// A server that takes every request of the session service and answers none; it keeps its
// connection until the line ends.
class SilentService final : public SMI_SERVICE {
public:
    explicit SilentService(SMI_CONNECTION* connection) : connection_(connection) { connection_->AddRef(); }
    long QueryInterface(const void*, void**) override { return SMI_E_NOINTERFACE; }
    unsigned long AddRef() override { return static_cast<unsigned long>(InterlockedIncrement(&refs_)); }
    unsigned long Release() override
    {
        const long n = InterlockedDecrement(&refs_);
        if (n == 0)
            delete this;
        return static_cast<unsigned long>(n);
    }
    long ProcessRequest(SMI_MESSAGE*) override { return 0; }
    long ConnectionLost(int) override { return Let(); }
    long Notify(long) override { return Let(); }
    int IdleExpired(long) override { return 0; }
    long SetTrace(SMI_TRACE*) override { return 0; }

private:
    long Let()
    {
        if (SMI_CONNECTION* c = static_cast<SMI_CONNECTION*>(InterlockedExchangePointer(
                reinterpret_cast<void* volatile*>(&connection_), nullptr)))
            c->Release();
        return 0;
    }
    volatile long refs_ = 1;
    SMI_CONNECTION* connection_;
};

// Registered for the session service by a test on its stack: it puts the service it replaced back
// when it goes, also when the test ends early.
class SilentFactory final : public SMI_SERVICE_FACTORY {
public:
    SilentFactory()
    {
        smi_get_service_manager(&manager_);
        manager_->GetService(DQW_SESSION_SERVICE_ID, &saved_);
        if (saved_)
            saved_->AddRef();
        manager_->SetService(DQW_SESSION_SERVICE_ID, this);
    }
    ~SilentFactory()
    {
        manager_->SetService(DQW_SESSION_SERVICE_ID, saved_);
        if (saved_)
            saved_->Release();
    }
    long QueryInterface(const void*, void**) override { return SMI_E_NOINTERFACE; }
    unsigned long AddRef() override { return 1; }
    unsigned long Release() override { return 1; }
    SMI_SERVICE* CreateInstance(SMI_CONNECTION* connection) override { return new SilentService(connection); }

private:
    SMI_SERVICE_MANAGER* manager_ = nullptr;
    SMI_SERVICE_FACTORY* saved_ = nullptr;
};

// A proxy's call waits for its reply on a thread of its own; when the line's session closes
// before the reply came, the wait is given up and its thread has ended when the close returns.
TEST_F(RemoteObjects, ClosingTheRemoteSessionEndsTheWaitsForReplies)
{
    SMI_SERVICE_MANAGER* manager = nullptr;
    smi_get_service_manager(&manager);
    SilentFactory silent;
    SMI_LISTENER* listener = nullptr;
    ASSERT_EQ(manager->CreateListener(&listener), 0);
    listener->SetProperty("__DriverName", "Inproc");
    ASSERT_EQ(listener->StartListening(0), 0);
    SMI_CONNECTION* line = nullptr;
    ASSERT_EQ(manager->CreateConnection(&line), 0);
    line->SetProperty("__DriverName", "Inproc");
    ASSERT_EQ(line->Connect(), 0) << line->GetErrorText();

    OB_SESSION_OBJECT* so = ob_get_session_object(s());
    auto* remote = new DQW_REMOTE_SESSION(line, so, 1, nullptr);
    remote->AddRef();
    OB_RTINST* proxy = nullptr;
    ASSERT_EQ(dqw_proxy_create(so, remote, 5, heap_name("n_server"), heap_name("n_server"), 1, &proxy), 0);
    ASSERT_NE(proxy, nullptr);
    OB_CALL_MESSAGE* message = dqw_marshaling_create_client(remote, so);
    ASSERT_NE(message, nullptr);
    auto* request = new OB_REMOTE_REQUEST(message, OB_CALL_INVOKE, 1);
    request->AddRef();
    message->Release();

    const std::set<DWORD> before = process_threads();
    ASSERT_EQ(request->write_invoke_by_name(proxy, "of_add", 0, nullptr, 1), 0);
    ASSERT_EQ(remote->add_request(request), 0);
    const std::set<DWORD> waits = threads_added(before, process_threads());
    ASSERT_EQ(waits.size(), 1u) << "the wait for the reply";
    HANDLE wait = OpenThread(SYNCHRONIZE, FALSE, *waits.begin());
    ASSERT_NE(wait, nullptr);
    remote->Close();
    EXPECT_EQ(WaitForSingleObject(wait, 0), WAIT_OBJECT_0) << "the wait still runs";
    CloseHandle(wait);

    request->Release();
    ob_destroy_obinst(s(), proxy);
    remote->Release();
    line->Disconnect();
    line->Release();
    listener->StopListening();
    listener->CloseAll();
    manager->RemoveListener(listener);
}

}  // namespace
