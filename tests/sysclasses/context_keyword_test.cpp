// The context-keyword lookup of the plug-ins' group, run through the object's invoke: matches
// without regard to case and the values of every match in order.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "sysclasses/sysclasses.h"
#include "tests/interpreter/test_hooks.h"
#include "tests/support/pcode_asm.h"
#include "tests/support/box_answer.h"

namespace {

using namespace qw::sysclasses;

constexpr unsigned short kKeywords = 16614, kPluginClass = 0x8001;
constexpr unsigned long kStrings = (static_cast<unsigned long>(OT_TYPE_STRING) << 16) | 0xFFFF;

SC_MODULE g_module{{-1}, false, "plugincontextkeyword", kPluginClass};
const SC_BODY kLookup{&g_module, 0, 0, 4, 0};
long QWAPI lookup(obthis* s, unsigned long) { return sc_body_contextkeywords(s, kLookup); }

// The overridden implementation: answers what the test sets, counts its calls (a match never
// asks it).
long g_base_answer = -1;
int g_base_calls = 0;
long QWAPI base(obthis* s, unsigned long)
{
    ++g_base_calls;
    OT_DATA_NODE v{static_cast<unsigned long>(g_base_answer) & 0xFFFF, OT_FLAGS_INLINE16, OT_TYPE_INT};
    ot_set_return_val(s, &v);
    return 1;
}

class ContextKeywords : private qwt::BoxAnswer, public ::testing::Test {
protected:
    void SetUp() override
    {
        g_base_answer = -1;
        g_base_calls = 0;
        s = session.get();
        char module[MAX_PATH];
        ASSERT_NE(GetFullPathNameA("qwcore.dll", MAX_PATH, module, nullptr), 0u);
        // The group's class names the system class it overrides through the library list, where
        // the runtime library's type groups answer. Linked statically, the runtime's own name
        // would be this executable: the session names the DLL as its runtime library.
        s->runtime_library = qwstg_strdup(s->storage, module, s->session_pool);
        ASSERT_NE(s->runtime_library, nullptr);
        const char* names[] = {module};
        ASSERT_EQ(ob_set_liblist(s, names, 1), 1);
        s->mode = OB_MODE_RUNTIME;
        ASSERT_EQ(ob_open_typedef_group(s, module, "_typedef.grp", 0), 1);
        group = ob_loader_find_group(s, module, "plugincontextkeyword.udo", 0, 0);
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(ob_create_local_object(s, group, kPluginClass, nullptr, &object), 0);
        ASSERT_NE(object, nullptr);
        s->machine_code = 1;
        give(ob_get_runtime_class(s, s->system_group, kKeywords), base);
        give(ob_get_runtime_class(s, group, kPluginClass), lookup);
    }
    void TearDown() override
    {
        for (OB_RUNTIME_CLASS* c : classes) {
            c->native_table = nullptr;
            c->native_slots = 0;
        }
        s->machine_code = 0;
        if (object)
            ob_destroy_obinst(s, object);
    }
    void give(OB_RUNTIME_CLASS* cls, OB_NATIVE_ROUTINE routine)
    {
        ASSERT_NE(cls, nullptr);
        tables.emplace_back(32, nullptr);
        tables.back()[22] = reinterpret_cast<void*>(routine);
        cls->native_table = tables.back().data();
        cls->native_slots = 32;
        classes.push_back(cls);
    }
    // Field 4 or 5 := these texts.
    void fill(unsigned long field, const std::vector<const char*>& texts)
    {
        OB_NARRAY* a = ob_get_array_field(s, object, field, nullptr);
        ASSERT_NE(a, nullptr);
        for (unsigned long i = 0; i < texts.size(); ++i) {
            OT_DATA_NODE* item = ot_array_index(s, a, i);
            ASSERT_NE(item, nullptr);
            item->data = reinterpret_cast<unsigned long>(texts[i] ? ob_dup_string(s, texts[i]) : nullptr);
            item->flags = static_cast<unsigned short>(OT_FLAGS_APART | (texts[i] ? 0 : OT_FLAG_NULL));
            item->type = OT_TYPE_STRING;
        }
    }
    // Looks `key` up into a result array (bounded to `bound` items when given): the answer.
    long ask(const char* key, OB_NARRAY* results, OT_DATA_NODE* out)
    {
        OT_DATA_NODE array{reinterpret_cast<unsigned long>(results), OT_FLAGS_ARRAY, OT_TYPE_STRING};
        OT_DATA_NODE args[2] = {
            {reinterpret_cast<unsigned long>(key), static_cast<unsigned short>(OT_FLAGS_APART | OT_FLAG_BORROWED |
                                                                              (key ? 0 : OT_FLAG_NULL)),
             OT_TYPE_STRING},
            {reinterpret_cast<unsigned long>(ot_build_simple_refpak(s, &array, 0xFFFF)), OT_PASS_BYREF, OT_TYPE_STRING}};
        const long answer = ob_invoke_static(object, nullptr, 22, 2, args, out);
        ot_free_refpak(s, reinterpret_cast<OT_REFPAK*>(args[1].data));
        return answer;
    }
    std::string text(OB_NARRAY* a, unsigned long i)
    {
        OT_DATA_NODE* item = ot_array_index(s, a, i);
        return item && item->data && !ot_node_is_null(item) ? reinterpret_cast<const char*>(item->data) : "(null)";
    }

    qwt::TestSession session;
    qwt::RaisedErrors errors;
    obthis* s = nullptr;
    OB_GROUP* group = nullptr;
    OB_RTINST* object = nullptr;
    std::vector<std::vector<void*>> tables;
    std::vector<OB_RUNTIME_CLASS*> classes;
};

TEST_F(ContextKeywords, EveryMatchInOrderWithoutRegardToCase)
{
    fill(4, {"A", "b", "a"});
    fill(5, {"v1", "v2", "v3"});
    OB_NARRAY* results = ot_array_create_unbounded(s, kStrings, OT_FLAGS_NULL_APART);
    OT_DATA_NODE out{};
    ASSERT_EQ(ask("A", results, &out), 0);
    EXPECT_EQ(out.type, OT_TYPE_INT);
    EXPECT_EQ(static_cast<short>(out.data & 0xFFFF), 1);
    EXPECT_EQ(ot_array_num_items(s, results), 2u);
    EXPECT_EQ(text(results, 0), "v1");
    EXPECT_EQ(text(results, 1), "v3");
    EXPECT_EQ(g_base_calls, 0);
    EXPECT_EQ(errors.take_number(), 0);
}

TEST_F(ContextKeywords, WithoutAMatchTheOverriddenClassAnswers)
{
    // A name that matches nothing (a null one included) asks the implementation the class
    // overrides, once: its -1 or null answers -1, any other integer 1. Nothing is filled here.
    fill(4, {"A", nullptr});
    fill(5, {"v1", "v2"});
    const struct {
        const char* key;
        long base;
        short expected;
    } cases[] = {{"z", -1, -1}, {"z", 5, 1}, {"z", 0, 1}, {nullptr, -1, -1}, {nullptr, 7, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key ? c.key : "(null)") + " base " + std::to_string(c.base));
        g_base_answer = c.base;
        g_base_calls = 0;
        OB_NARRAY* results = ot_array_create_unbounded(s, kStrings, OT_FLAGS_NULL_APART);
        OT_DATA_NODE out{};
        ASSERT_EQ(ask(c.key, results, &out), 0);
        EXPECT_EQ(static_cast<short>(out.data & 0xFFFF), c.expected);
        EXPECT_EQ(ot_array_num_items(s, results), 0u);
        EXPECT_EQ(g_base_calls, 1);
        EXPECT_EQ(errors.take_number(), 0);
    }
}

TEST_F(ContextKeywords, ABoundedResultArrayEndsAtItsUpperBound)
{
    // Two matches into a one-element array: the first is stored, the second raises 20503 and
    // stores nothing past the end.
    fill(4, {"k", "K"});
    fill(5, {"first", "second"});
    const OB_ARRAY_BOUND kOneItem{1, 1};
    OB_NARRAY* results = ot_array_create_bounded(s, 1, kStrings, OT_FLAGS_NULL_APART, 1, &kOneItem);
    ASSERT_NE(results, nullptr);
    OT_DATA_NODE out{};
    ask("k", results, &out);
    EXPECT_EQ(errors.take_number(), 3);  // 20503 as shown
    EXPECT_EQ(ot_array_num_items(s, results), 1u);
    EXPECT_EQ(text(results, 0), "first");
    EXPECT_EQ(g_base_calls, 0);
}

}  // namespace
