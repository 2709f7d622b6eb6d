// Shared objects on sessions of the process manager, each on its own session thread: register,
// get (through the remote layer's row), unregister, the directory and the table's end.
#include "tests/ide/fixture.h"

#include <atomic>
#include <deque>
#include <string>

#include "interpreter/interpreter.h"
#include "sessions/sessions.h"

namespace {

using Routine = long(QWAPI*)(obthis*, unsigned long);

constexpr unsigned short kResultEnum = 16562;

std::string g_module;
std::atomic<int> g_made{0}, g_destroyed{0};

// The sessions the process manager makes: a runtime over the given library list with the
// runtime's system type group, as the window layer's creation gives one.
obthis* make_runtime(HINSTANCE, const char*, char** libraries, long count, qwstg_context* storage, long,
                           obthis*, long* status)
{
    obthis* s = ob_mgr_init(nullptr, storage);
    *status = s ? 1 : 0;
    if (s) {
        ++g_made;
        ob_set_liblist(s, const_cast<const char**>(libraries), count);
        s->mode = OB_MODE_RUNTIME;
        ob_open_typedef_group(s, g_module.c_str(), "_typedef.grp", 0);
    }
    return s;
}

OB_RTINST* g_proxy = nullptr;
std::string g_proxy_class;

class SharedObjects : public idetest::QueryTest {
protected:
    void more_entries(std::vector<std::pair<std::string, qwlib::Bytes>>& entries) override
    {
        qwlib::Typedef t;
        t.cls("n_shared", 0x8000).super(0x4063);
        qwlib::assign_vtables(t, &qwlib::system_typedef());
        qwlib::Group g("n_shared");
        g.glbsyms.push_back({"n_shared", 0xFFFF, 0, 0x8000, qwlib::kDeclClass});
        g.tail = qwlib::tables(qwlib::SymBlock(), t);
        entries.push_back({"n_shared.udo", g.serialize()});
    }
    void SetUp() override
    {
        QueryTest::SetUp();
        char module[MAX_PATH];
        ASSERT_NE(GetFullPathNameA("qwcore.dll", MAX_PATH, module, nullptr), 0u);
        g_module = module;
        OB_WINDOW_HOOKS rows = {};
        rows.runtime_create = make_runtime;
        rows.runtime_destroy = [](obthis* s) {
            ob_mgr_terminate(s);
            ++g_destroyed;
            return 1L;
        };
        g_made = 0;
        g_destroyed = 0;
        saved_ = ob_exchange_window_hooks(rows);
        s()->mode = OB_MODE_RUNTIME;
        ASSERT_EQ(ob_register_session_thread(s()), 1);
    }
    void TearDown() override
    {
        ob_SharedObjectTableDestroy(s());
        EXPECT_EQ(directory(), std::vector<std::string>{});
        // The shared sessions end with the manager's shutdown, on their own threads: the rows stay
        // the test's until every one has gone.
        ob_destroy_process_mgr();
        const DWORD end = GetTickCount() + 5000;
        while (g_destroyed < g_made && static_cast<long>(end - GetTickCount()) > 0)
            Sleep(5);
        EXPECT_EQ(g_destroyed.load(), g_made.load());
        ob_free_process_mgr();
        ob_exchange_window_hooks(saved_);
        s()->owner_thread = OB_NO_OWNER_THREAD;
        QueryTest::TearDown();
    }

    long call(Routine routine, std::vector<OT_DATA_NODE> args)
    {
        ob_set_curr_rtinst_and_return(s(), nullptr);
        ot_set_arglist(s(), args.data(), nullptr);
        EXPECT_EQ(routine(s(), static_cast<unsigned long>(args.size())), 1);
        ob_unset_curr_rtinst_and_return(s());
        unsigned short g;
        const OT_RETURN_VAL r = *ot_take_return_val(s(), &g);
        EXPECT_EQ(r.node.type, kResultEnum);
        EXPECT_EQ(r.node.flags, OT_FLAGS_ENUM_CONST);
        return static_cast<long>(r.node.data);
    }
    OT_DATA_NODE string(const char* text)
    {
        return {reinterpret_cast<unsigned long>(qwstg_strdup(s()->storage, text, s()->lvalue_pool)), OT_FLAGS_APART,
                OT_TYPE_STRING};
    }
    OT_DATA_NODE* variable(unsigned short type, unsigned short flags)
    {
        nodes_.push_back({0, flags, type});
        return &nodes_.back();
    }
    OT_DATA_NODE by_ref(OT_DATA_NODE* node)
    {
        OT_REFPAK* pack = ot_build_simple_refpak(s(), node, OB_NO_GROUP);
        return {reinterpret_cast<unsigned long>(pack),
                static_cast<unsigned short>(OT_FLAGS_APART | OT_PASS_BYREF | (node->flags & OT_FLAG_ARRAY)), node->type};
    }
    long do_register(const char* class_name, const char* name)
    {
        return call(ob_SharedObjectRegister, {string(class_name), string(name)});
    }
    // The directory: names, and the class names when asked.
    std::vector<std::string> directory(std::vector<std::string>* classes = nullptr)
    {
        const unsigned short flags = OT_FLAGS_NULL_APART | OT_FLAG_ARRAY;
        OT_DATA_NODE* names = variable(OT_TYPE_STRING, flags);
        OT_DATA_NODE* class_names = variable(OT_TYPE_STRING, flags);
        std::vector<OT_DATA_NODE> args = {by_ref(names)};
        if (classes)
            args.push_back(by_ref(class_names));
        EXPECT_EQ(call(ob_SharedObjectDirectory, args), 1);
        if (classes)
            *classes = texts(class_names);
        return texts(names);
    }
    std::vector<std::string> texts(OT_DATA_NODE* node)
    {
        std::vector<std::string> out;
        auto* array = static_cast<OB_NARRAY*>(ot_node_ptr(node));
        const unsigned long n = array ? ot_array_num_items(s(), array) : 0;
        for (unsigned long i = 0; i < n; ++i)
            out.push_back(static_cast<const char*>(ot_node_ptr(ot_array_index(s(), array, i))));
        return out;
    }

private:
    OB_WINDOW_HOOKS saved_;
    std::deque<OT_DATA_NODE> nodes_;
};

TEST_F(SharedObjects, RegisterListAndUnregister)
{
    EXPECT_EQ(do_register("n_shared", "counter"), 1);
    EXPECT_EQ(do_register("n_shared", "counter"), 20);  // the first stays
    EXPECT_EQ(do_register("n_shared", "Counter"), 1);   // names compare exactly
    EXPECT_EQ(do_register("", "empty"), 22);
    EXPECT_EQ(do_register("n_shared", ""), 22);
    EXPECT_EQ(do_register("n_nosuchclass", "nothing"), 22);
    std::vector<std::string> classes;
    EXPECT_EQ(directory(&classes), (std::vector<std::string>{"counter", "Counter"}));
    EXPECT_EQ(classes, (std::vector<std::string>{"n_shared", "n_shared"}));
    EXPECT_EQ(directory(), (std::vector<std::string>{"counter", "Counter"}));

    EXPECT_EQ(call(ob_SharedObjectUnregister, {string("counter")}), 1);
    EXPECT_EQ(call(ob_SharedObjectUnregister, {string("counter")}), 19);
    EXPECT_EQ(directory(), (std::vector<std::string>{"Counter"}));
}

TEST_F(SharedObjects, GetHandsOutTheRemoteLayersProxy)
{
    ASSERT_EQ(do_register("n_shared", "counter"), 1);
    OT_DATA_NODE* object = variable(16480, OT_FLAGS_NULL_APART);
    // Without the remote layer's row no proxy can be made.
    EXPECT_EQ(call(ob_SharedObjectGet, {string("counter"), by_ref(object)}), 22);
    EXPECT_EQ(call(ob_SharedObjectGet, {string("nobody"), by_ref(object)}), 19);

    OB_SHARED_HOOKS rows = {};
    rows.create_remote_object = [](OB_SESSION_OBJECT*, OB_SESSION_LINK* link, long id, const char* class_name) {
        g_proxy_class = class_name;
        return id && link ? g_proxy : nullptr;
    };
    const OB_SHARED_HOOKS saved = ob_exchange_shared_object_hooks(rows);
    unsigned short group_id = 0;
    g_proxy = ob_create_obinst(s(), ob_global_reference(s(), "n_shared", &group_id));
    ASSERT_NE(g_proxy, nullptr);
    EXPECT_EQ(call(ob_SharedObjectGet, {string("counter"), by_ref(object)}), 1);
    EXPECT_EQ(g_proxy_class, "n_shared");
    EXPECT_EQ(ot_node_ptr(object), g_proxy);
    ob_clear_instance_ref_no_del(s(), &object->data);
    ob_destroy_obinst(s(), g_proxy);
    ob_exchange_shared_object_hooks(saved);
}

}  // namespace
