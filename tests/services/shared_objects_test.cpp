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
        constexpr uint16_t kByRef = 1 << 1;
        qwlib::Typedef t;
        t.cls("n_shared", 0x8000)
            .super(0x4063)
            .field("il_count", qwlib::T_LONG)
            .function("of_add", qwlib::T_LONG).arg("a", qwlib::T_LONG).arg("b", qwlib::T_LONG)
            .code("SM_PUSH_LOCAL_VAR 0\n SM_PUSH_LOCAL_VAR 1\n SM_ADD_LONG\n SM_RETURN 1 0")
            .function("of_is", qwlib::T_BOOL).arg("a", qwlib::T_STRING)
            .code("SM_PUSH_LOCAL_VAR 0\n SM_PUSH_CONST_STRING string(across sessions)\n SM_EQ_STRING 0 0\n SM_RETURN 1 0")
            .function("of_name", qwlib::T_STRING)
            .code("SM_PUSH_CONST_STRING string(shared object)\n SM_RETURN 1 0")
            .function("of_setref", qwlib::T_LONG).arg("a", qwlib::T_STRING, kByRef)
            .code("SM_PUSH_LOCAL_ARGREF_RP 0\n SM_PUSH_CONST_STRING string(changed)\n SM_ASSIGN_STRING 1\n"
                  " SM_PUSH_CONST_LONG 7L\n SM_RETURN 1 0")
            .function("of_div", qwlib::T_DOUBLE).arg("a", qwlib::T_DOUBLE).arg("b", qwlib::T_DOUBLE)
            .code("SM_PUSH_LOCAL_VAR_DOUBLE 0\n SM_PUSH_LOCAL_VAR_DOUBLE 1\n SM_DIV_DOUBLE\n SM_RETURN 1 0")
            .function("of_same", qwlib::T_ANY).arg("o", qwlib::T_ANY)
            .code("SM_PUSH_LOCAL_VAR 0\n SM_RETURN 1 0")
            .function("of_copy", qwlib::T_ANY).arg("o", qwlib::T_ANY)
            .code("SM_PUSH_LOCAL_VAR_ANY 0\n SM_RETURN 1 0");
        qwlib::assign_vtables(t, &qwlib::system_typedef());
        qwlib::Group g("n_shared");
        g.glbsyms.push_back({"n_shared", 0xFFFF, 0, 0x8000, qwlib::kDeclClass});
        g.tail = qwlib::tables(qwlib::SymBlock(), t);
        entries.push_back({"n_shared.udo", g.serialize()});
        // An autoinstantiated structure with one field.
        qwlib::Typedef p;
        p.cls("s_point", 0x8000).super(kStructureClass).field("il_x", qwlib::T_LONG);
        p.slots[0].autoinstantiate = true;
        qwlib::assign_vtables(p, &qwlib::system_typedef());
        qwlib::Group pg("s_point");
        pg.glbsyms.push_back({"s_point", 0xFFFF, 0, 0x8000, qwlib::kDeclClass});
        pg.tail = qwlib::tables(qwlib::SymBlock(), p);
        entries.push_back({"s_point.str", pg.serialize()});
        // A visual class: a menu of the library's own.
        qwlib::Typedef v;
        v.cls("m_visual", 0x8000).super(kMenuClass);
        qwlib::assign_vtables(v, &qwlib::system_typedef());
        qwlib::Group vg("m_visual");
        vg.glbsyms.push_back({"m_visual", 0xFFFF, 0, 0x8000, qwlib::kDeclClass});
        vg.tail = qwlib::tables(qwlib::SymBlock(), v);
        entries.push_back({"m_visual.udo", vg.serialize()});
    }
    static constexpr uint16_t kStructureClass = 0x4062;
    static constexpr uint16_t kMenuClass = 0x4060 + (16536 - 16480);  // the system type "menu"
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
    const OB_SHARED_HOOKS wired = ob_exchange_shared_object_hooks(OB_SHARED_HOOKS{});
    EXPECT_EQ(call(ob_SharedObjectGet, {string("counter"), by_ref(object)}), 22);
    EXPECT_EQ(call(ob_SharedObjectGet, {string("nobody"), by_ref(object)}), 19);
    ob_exchange_shared_object_hooks(wired);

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

// ---- calls through the proxy: the shared object lives in its own session on its own thread

class SharedCalls : public SharedObjects {
protected:
    void SetUp() override
    {
        SharedObjects::SetUp();
        // The test holds its proxies and objects where no collection looks (no script variable).
        s()->gc_time_limit = 0x7FFFFFFF;
        ASSERT_EQ(do_register("n_shared", "counter"), 1);
        OT_DATA_NODE* object = variable(16480, OT_FLAGS_NULL_APART);
        ASSERT_EQ(call(ob_SharedObjectGet, {string("counter"), by_ref(object)}), 1);
        proxy_ = static_cast<OB_RTINST*>(ot_node_ptr(object));
        ASSERT_NE(proxy_, nullptr);
    }
    void TearDown() override
    {
        if (proxy_)
            ob_destroy_obinst(s(), proxy_);
        SharedObjects::TearDown();
    }
    // A routine of the shared object by name; out is the result in the caller's session.
    long invoke(const char* name, std::vector<OT_DATA_NODE> args, OT_DATA_NODE* out)
    {
        *out = {};
        return proxy_->invokeDynamic(nullptr, 0, name, static_cast<unsigned long>(args.size()),
                                     args.empty() ? nullptr : args.data(), out);
    }
    OT_DATA_NODE number(long value) { return {static_cast<unsigned long>(value), OT_FLAGS_INLINE32, OT_TYPE_LONG}; }
    OT_DATA_NODE real(double value)
    {
        auto* block = static_cast<double*>(qwstg_alc(s()->storage, sizeof(double), s()->lvalue_pool));
        *block = value;
        return {reinterpret_cast<unsigned long>(block), OT_FLAGS_APART, OT_TYPE_DOUBLE};
    }
    // The number of the error left pending in the caller, 0 for none.
    long pending_error_number()
    {
        RT_ERROR_STRUCT* e = rt_take_pending_error(s());
        const long number = e ? e->number : 0;
        if (e)
            rt_free_error_struct(s(), e);
        return number;
    }
    OB_RTINST* proxy_ = nullptr;
};

TEST_F(SharedCalls, ArgumentsAndResultsCrossBothWays)
{
    EXPECT_NE(ob_as_remote_proxy(proxy_), nullptr);
    OT_DATA_NODE out;
    ASSERT_EQ(invoke("of_add", {number(2), number(40)}, &out), 0);
    EXPECT_EQ(out.type, OT_TYPE_LONG);
    EXPECT_EQ(static_cast<long>(out.data), 42);

    ASSERT_EQ(invoke("of_is", {string("across sessions")}, &out), 0);
    EXPECT_EQ(out.type, OT_TYPE_BOOL);
    EXPECT_EQ(out.data & 0xFFFF, 1u);
    ASSERT_EQ(invoke("of_is", {string("elsewhere")}, &out), 0);
    EXPECT_EQ(out.data & 0xFFFF, 0u);
    ASSERT_EQ(invoke("of_name", {}, &out), 0);
    ASSERT_EQ(out.type, OT_TYPE_STRING);
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(&out)), "shared object");

    // A by-reference string changed by the target is seen changed here.
    OT_DATA_NODE* text = variable(OT_TYPE_STRING, OT_FLAGS_APART);
    *text = string("before");
    ASSERT_EQ(invoke("of_setref", {by_ref(text)}, &out), 0);
    EXPECT_EQ(static_cast<long>(out.data), 7);
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(text)), "changed");
    EXPECT_EQ(pending_error_number(), 0);
}

TEST_F(SharedCalls, FieldsAreReadAndWrittenInTheTarget)
{
    unsigned long field = 0;  // il_count, after the fields of the system ancestor
    ASSERT_EQ(proxy_->getFirstUserField(&field), 0);
    ASSERT_GT(field, 0u);
    OT_DATA_NODE value = number(11);
    ASSERT_EQ(proxy_->setField(field, &value), 0);
    OT_DATA_NODE got = {};
    ASSERT_EQ(proxy_->getField(field, &got), 0);
    EXPECT_EQ(got.type, OT_TYPE_LONG);
    EXPECT_EQ(static_cast<long>(got.data), 11);
    // A second proxy of the same name reaches the same object.
    OT_DATA_NODE* other = variable(16480, OT_FLAGS_NULL_APART);
    ASSERT_EQ(call(ob_SharedObjectGet, {string("counter"), by_ref(other)}), 1);
    auto* second = static_cast<OB_RTINST*>(ot_node_ptr(other));
    ASSERT_NE(second, proxy_);
    ASSERT_EQ(second->getField(field, &got), 0);
    EXPECT_EQ(static_cast<long>(got.data), 11);
    // A field index the object does not have: the property's error, raised when the value is read.
    EXPECT_LT(second->getField(1000, &got), 0);
    EXPECT_EQ(pending_error_number(), 39);
    ob_destroy_obinst(s(), second);
}

TEST_F(SharedCalls, AnObjectOfTheCallerComesBackAsItself)
{
    unsigned short group_id = 0;
    OB_RTINST* mine = ob_create_obinst(s(), ob_global_reference(s(), "n_shared", &group_id));
    ASSERT_NE(mine, nullptr);
    // By the routine's index, as compiled calls reach it (found here with a value of a simple type).
    OT_DATA_NODE probe = number(0);
    unsigned short routine = 0xFFFF;
    ASSERT_EQ(rtRoutineSearch(s(), ob_get_obinst_class_hndl(s(), mine), mine, RT_BY_INSTANCE, 0, "of_same", &probe, 1,
                              0, &routine),
              1);
    OT_DATA_NODE arg = {reinterpret_cast<unsigned long>(mine), OT_FLAGS_APART, 0x8000};
    OT_DATA_NODE out = {};
    ASSERT_EQ(proxy_->invokeStatic(nullptr, routine, 1, &arg, &out), 0) << pending_error_number();
    EXPECT_EQ(ot_node_ptr(&out), mine);
    EXPECT_EQ(pending_error_number(), 0);
    ob_destroy_obinst(s(), mine);
}

TEST_F(SharedCalls, AnErrorInTheTargetIsRaisedInTheCaller)
{
    OT_DATA_NODE out;
    EXPECT_LT(invoke("of_div", {real(1), real(0)}, &out), 0);
    EXPECT_EQ(pending_error_number(), 1);  // divide by zero
    // The target goes on serving calls.
    ASSERT_EQ(invoke("of_add", {number(1), number(1)}, &out), 0);
    EXPECT_EQ(static_cast<long>(out.data), 2);
    // A routine the object does not have: the call's own error.
    EXPECT_LT(invoke("of_nothing", {}, &out), 0);
    EXPECT_NE(pending_error_number(), 0);
}

// Arrays cross by value and come back as arrays of their own: a bounded two-dimensional one with
// its bounds and items in order, and a dynamic one with its item count.
TEST_F(SharedCalls, BoundedAndDynamicArraysCrossAndComeBack)
{
    constexpr unsigned long kLongs = (static_cast<unsigned long>(OT_TYPE_LONG) << 16) | OB_NO_GROUP;
    const OB_ARRAY_BOUND grid_bounds[] = {{1, 2}, {1, 3}};
    OB_NARRAY* grid = ot_array_create_bounded(s(), 6, kLongs, OT_FLAGS_INLINE32, 2, grid_bounds);
    ASSERT_NE(grid, nullptr);
    for (unsigned long i = 0; i < 6; ++i)
        *ot_array_index(s(), grid, i) = {10 + i, OT_FLAGS_INLINE32, OT_TYPE_LONG};
    OB_NARRAY* list = ot_array_create_unbounded(s(), kLongs, OT_FLAGS_INLINE32);
    ASSERT_NE(list, nullptr);
    for (unsigned long i = 1; i <= 3; ++i)
        *ob_array_index(s(), list, i, nullptr) = {100 * i, OT_FLAGS_INLINE32, OT_TYPE_LONG};

    struct Case {
        OB_NARRAY* array;
        bool bounded;
        unsigned short dimensions;
        unsigned long count;
        unsigned long first, step;
    } cases[] = {{grid, true, 2, 6, 10, 1}, {list, false, 1, 3, 100, 100}};
    // of_copy answers its argument through the push of an any variable, of_same through the plain
    // push, which leaves the argument's own node (and its array) on the stack.
    for (const char* routine : {"of_copy", "of_same"})
        for (const Case& c : cases) {
            SCOPED_TRACE(routine);
            OT_DATA_NODE arg = {reinterpret_cast<unsigned long>(c.array), OT_FLAGS_ARRAY, OT_TYPE_LONG};
            OT_DATA_NODE out;
            ASSERT_EQ(invoke(routine, {arg}, &out), 0) << pending_error_number();
            ASSERT_TRUE(ot_node_is_array(&out));
            auto* back = static_cast<OB_NARRAY*>(ot_node_ptr(&out));
            ASSERT_NE(back, nullptr);
            EXPECT_NE(back, c.array) << "a copy of the caller's own";
            EXPECT_EQ(ot_is_array_unbounded(s(), back) == 0, c.bounded);
            EXPECT_EQ(ot_array_num_dimensions(s(), back), c.dimensions);
            ASSERT_EQ(ot_array_num_items(s(), back), c.count);
            if (c.bounded)
                for (int d = 0; d < 2; ++d) {
                    EXPECT_EQ(back->bounds[d].lower, grid_bounds[d].lower);
                    EXPECT_EQ(back->bounds[d].upper, grid_bounds[d].upper);
                }
            for (unsigned long i = 0; i < c.count; ++i) {
                OT_DATA_NODE* item = ot_array_index(s(), back, i);
                ASSERT_NE(item, nullptr);
                EXPECT_EQ(item->type, OT_TYPE_LONG);
                EXPECT_EQ(item->data, c.first + c.step * i) << i;
            }
        }
    EXPECT_EQ(pending_error_number(), 0);
    OT_DATA_NODE grid_node = {reinterpret_cast<unsigned long>(grid), OT_FLAGS_ARRAY, OT_TYPE_LONG};
    OT_DATA_NODE list_node = {reinterpret_cast<unsigned long>(list), OT_FLAGS_ARRAY, OT_TYPE_LONG};
    ot_free_array(s(), &grid_node);
    ot_free_array(s(), &list_node);
}

// An autoinstantiated structure crosses by value: what comes back is an instance of its own with
// the field's value, and the caller's stays as it was.
TEST_F(SharedCalls, AnAutoinstantiatedStructureCrossesByValue)
{
    unsigned short group_id = 0;
    OB_RTINST* mine = ob_create_obinst(s(), ob_global_reference(s(), "s_point", &group_id));
    ASSERT_NE(mine, nullptr);
    unsigned long field = 0;
    ASSERT_EQ(mine->getFirstUserField(&field), 0);
    OT_DATA_NODE x = number(12);
    ASSERT_GE(mine->setField(field, &x), 0);
    OT_DATA_NODE arg = {reinterpret_cast<unsigned long>(mine), OT_FLAGS_APART,
                        static_cast<unsigned short>(ob_get_obinst_class_hndl(s(), mine) >> 16)};
    OT_DATA_NODE out;
    ASSERT_EQ(invoke("of_same", {arg}, &out), 0) << pending_error_number();
    auto* back = static_cast<OB_RTINST*>(ot_node_ptr(&out));
    ASSERT_NE(back, nullptr);
    EXPECT_NE(back, mine);
    OT_DATA_NODE got = {};
    ASSERT_GE(back->getField(field, &got), 0);
    EXPECT_EQ(static_cast<long>(got.data), 12);
    ASSERT_GE(mine->getField(field, &got), 0);
    EXPECT_EQ(static_cast<long>(got.data), 12);
    EXPECT_EQ(pending_error_number(), 0);
    ob_destroy_obinst(s(), back);
    ob_destroy_obinst(s(), mine);
}

// Only non-visual objects cross to another session: a visual one (a menu) is refused with 20577
// before anything is sent, and the target goes on serving.
TEST_F(SharedCalls, AVisualObjectArgumentIsRefused)
{
    unsigned short group_id = 0;
    OB_RTINST* menu = ob_create_obinst(s(), ob_global_reference(s(), "m_visual", &group_id));
    ASSERT_NE(menu, nullptr);
    OT_DATA_NODE arg = {reinterpret_cast<unsigned long>(menu), OT_FLAGS_APART,
                        static_cast<unsigned short>(ob_get_obinst_class_hndl(s(), menu) >> 16)};
    OT_DATA_NODE out;
    EXPECT_LT(invoke("of_add", {arg, number(1)}, &out), 0);
    EXPECT_EQ(pending_error_number(), 77);
    ASSERT_EQ(invoke("of_add", {number(1), number(2)}, &out), 0);
    EXPECT_EQ(static_cast<long>(out.data), 3);
    ob_destroy_obinst(s(), menu);
}

TEST_F(SharedCalls, APostedCallTakesNoReferenceArgumentsAndWaitsForNothing)
{
    OT_DATA_NODE* text = variable(OT_TYPE_STRING, OT_FLAGS_APART);
    *text = string("before");
    OT_DATA_NODE by_reference = by_ref(text);
    EXPECT_LT(proxy_->invokeDynamicAsync(nullptr, reinterpret_cast<unsigned long>("of_setref"),
                                         reinterpret_cast<unsigned long>(&by_reference), 1, 0),
              0);
    EXPECT_EQ(pending_error_number(), 73);  // reference parameters to an asynchronous method
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(text)), "before");
    // By value it is posted, and the caller goes on at once; the target still answers afterwards.
    OT_DATA_NODE args[] = {number(1), number(2)};
    EXPECT_EQ(proxy_->invokeDynamicAsync(nullptr, reinterpret_cast<unsigned long>("of_add"),
                                         reinterpret_cast<unsigned long>(args), 2, 0),
              0);
    EXPECT_EQ(pending_error_number(), 0);
    OT_DATA_NODE out;
    ASSERT_EQ(invoke("of_add", {number(20), number(22)}, &out), 0);
    EXPECT_EQ(static_cast<long>(out.data), 42);
}

TEST_F(SharedCalls, AnEntryWhoseObjectWasDestroyedIsNoneAndLeavesTheDirectory)
{
    ASSERT_EQ(do_register("n_shared", "other"), 1);
    // Destroyed in its own session through the proxy: the entry stays, dead.
    ASSERT_EQ(proxy_->destroy(0, 1), 0);
    proxy_ = nullptr;
    OT_DATA_NODE* object = variable(16480, OT_FLAGS_NULL_APART);
    EXPECT_EQ(call(ob_SharedObjectGet, {string("counter"), by_ref(object)}), 19);
    EXPECT_EQ(do_register("n_shared", "counter"), 1) << "the name is free again";
    // The directory leaves a dead entry out and drops it.
    ASSERT_EQ(call(ob_SharedObjectGet, {string("other"), by_ref(object)}), 1);
    ASSERT_EQ(static_cast<OB_RTINST*>(ot_node_ptr(object))->destroy(0, 1), 0);
    EXPECT_EQ(directory(), std::vector<std::string>{"counter"});
    EXPECT_EQ(call(ob_SharedObjectUnregister, {string("other")}), 19);
}

TEST_F(SharedCalls, ACallAfterTheTargetSessionWentFailsAtOnce)
{
    ob_destroy_process_mgr();  // ends the shared session
    const DWORD end = GetTickCount() + 5000;
    while (g_destroyed < g_made && static_cast<long>(end - GetTickCount()) > 0)
        Sleep(5);
    OT_DATA_NODE out;
    EXPECT_LT(invoke("of_add", {number(1), number(2)}, &out), 0);
    EXPECT_EQ(pending_error_number(), 35);  // error calling external object function
    OT_DATA_NODE value = number(3);
    EXPECT_LT(proxy_->setField(1, &value), 0);
}

}  // namespace
