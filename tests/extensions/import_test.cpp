// The import of extension libraries into a class library: the tests' extension (qwxtest.dll)
// describes a class and a global function; what the import writes is loaded back in a session
// and called through, the way a script's calls reach it. Other descriptions, handed to the test
// library first, show the failures and the report on the standard output.
#include <gtest/gtest.h>

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "objects/instances/local/local.h"
#include "objects/libfiles.h"
#include "sessions/extensions/ext_session.h"
#include "tests/support/pcode_asm.h"

using namespace qwt;

namespace {

std::vector<std::string> g_boxes;
int QWAPI record_box(const char* text, const char* caption, unsigned int)
{
    g_boxes.push_back(std::string(caption) + "|" + text);
    return IDOK;
}

struct RaisedError {
    std::string text, routine;
};
std::vector<RaisedError> g_raised;

class Import : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_box = osSetMessageBoxHook(record_box);
        RT_HOOKS hooks = rt_hooks();
        hooks.create_error_exception = [](obthis*, RT_ERROR_STRUCT* r, const char*) -> OB_RTINST* {
            g_raised.push_back({r->text ? r->text : "", r->routine ? r->routine : ""});
            return nullptr;
        };
        saved_hooks = rt_exchange_hooks(hooks);
        g_raised.clear();
        g_boxes.clear();
        char dir[MAX_PATH];
        GetTempPathA(sizeof dir, dir);
        folder = std::string(dir) + "qwx_import_" + std::to_string(GetCurrentProcessId()) + "\\";
        CreateDirectoryA(folder.c_str(), nullptr);
        target = folder + "ext.qwd";
        HMODULE library = LoadLibraryA("qwxtest.dll");
        describe = reinterpret_cast<void(QWAPI*)(const char*)>(
            reinterpret_cast<void*>(GetProcAddress(library, "qwxtest_describe")));
        auto description = reinterpret_cast<QWX_GetDescription_fn>(
            reinterpret_cast<void*>(GetProcAddress(library, QWX_ENTRY_GET_DESCRIPTION)));
        ASSERT_TRUE(describe && description);
        default_text = description();
    }
    void TearDown() override
    {
        if (describe)
            describe(default_text);
        for (OB_RTINST* o : made)
            ob_destroy_obinst(s(), o);
        ob_ext_session_destroy(s());
        DeleteFileA(target.c_str());
        RemoveDirectoryA(folder.c_str());
        rt_exchange_hooks(saved_hooks);
        osSetMessageBoxHook(saved_box);
    }
    // Runs the import with the arguments after element 0; its answer, and what it printed.
    long import(std::vector<std::string> args, std::string* printed = nullptr)
    {
        std::vector<char*> argv = {const_cast<char*>("import")};
        for (std::string& a : args)
            argv.push_back(a.data());
        const std::string out = folder + "out.txt";
        std::fflush(stdout);
        const int saved = _dup(1);
        const int file = _open(out.c_str(), _O_CREAT | _O_TRUNC | _O_WRONLY | _O_BINARY, 0600);
        _dup2(file, 1);
        const long answer = ob_save_dll_to_qwd(static_cast<long>(argv.size()), argv.data());
        std::fflush(stdout);
        _dup2(saved, 1);
        _close(file);
        _close(saved);
        std::ifstream in(out, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        in.close();
        DeleteFileA(out.c_str());
        if (printed)
            *printed = text.str();
        return answer;
    }
    bool has_entry(const char* entry) { return LMI_FindEntry(s()->storage, entry, target.c_str()) == 0; }

    // The written library in the session (its list set once): the group of an entry.
    OB_GROUP* open(const char* entry)
    {
        if (!listed) {
            const char* names[] = {target.c_str()};
            char module[MAX_PATH];
            GetFullPathNameA("qwcore.dll", MAX_PATH, module, nullptr);
            if (ob_set_liblist(s(), names, 1) != 1 || ob_open_typedef_group(s(), module, "_typedef.grp", 0) != 1)
                return nullptr;
            listed = true;
        }
        return ob_loader_find_group(s(), target.c_str(), entry, OB_LOCK_NONE, 0);
    }
    // The vtable id of the class's own routine of that name and signature text, -1 when none.
    long method(OB_GROUP* g, unsigned short class_id, const char* name, const char* signature)
    {
        OB_GROUP* where = g;
        unsigned short id = class_id;
        OB_CLASS_ENTRY* e = ob_get_class_entry(s(), &where, &id);
        for (unsigned i = 0; e && e->protos && i < e->record->protos; ++i) {
            const OB_PROTO& p = e->protos[i];
            const char* sig = ob_conpool_text(where->typedefs->arg_pool, p.signature);
            if (ob_proto_kind(p) == OB_IMPL_NATIVE_EXT && std::string(ob_proto_name(where, p)) == name && sig &&
                std::string(sig) == signature)
                return p.vtable_id;
        }
        return -1;
    }
    static OT_DATA_NODE number(long v) { return {static_cast<unsigned long>(v), OT_FLAGS_INLINE32, OT_TYPE_LONG}; }
    obthis* s() { return session.get(); }

    OS_MESSAGEBOX_HOOK saved_box = nullptr;
    RT_HOOKS saved_hooks = {};
    TestSession session;
    std::string folder, target;
    void(QWAPI* describe)(const char*) = nullptr;
    const char* default_text = nullptr;  // the library's own description, put back after each test
    std::vector<OB_RTINST*> made;
    bool listed = false;
};

TEST_F(Import, AClassAndAGlobalFunctionAreWrittenAndRunFromTheLibrary)
{
    std::string printed;
    ASSERT_EQ(import({target, "qwxtest.dll"}, &printed), 1) << printed;
    EXPECT_EQ(printed, "Adding file: qwxtest.dll into QWD:" + target + " ... Succeeded!\n");
    EXPECT_TRUE(has_entry("n_counter.udo"));
    EXPECT_TRUE(has_entry("twice.fun"));

    OB_GROUP* g = open("n_counter.udo");
    ASSERT_NE(g, nullptr);
    const unsigned short id = ob_type_reference(s(), g, "n_counter");
    ASSERT_NE(id, OB_NO_CLASS);
    OB_RTINST* o = nullptr;
    ASSERT_EQ(ob_create_local_object(s(), g, id, nullptr, &o), 0);
    made.push_back(o);
    EXPECT_NE(ob_get_underlying_object(s(), o), nullptr) << "the constructor made the native object";

    // long add(long, long): the signature text is the return type, then each argument.
    const long add = method(g, id, "add", "LLL");
    ASSERT_GE(add, 21) << "after the rows of its ancestors";
    OT_DATA_NODE args[] = {number(5), number(7)};
    OT_DATA_NODE out = {0, OT_FLAGS_INLINE32 | OT_FLAG_NULL, OT_TYPE_ANY};
    s()->call_depth = 1;
    ob_invoke_static(o, nullptr, static_cast<unsigned short>(add), 2, args, &out);
    s()->call_depth = 0;
    EXPECT_EQ(static_cast<long>(out.data), 12);

    // The by-reference argument writes through to the caller's variable.
    const long set_ref = method(g, id, "set_ref", "LRS");
    ASSERT_GE(set_ref, 0);
    OT_DATA_NODE variable = {reinterpret_cast<unsigned long>(ob_dup_string(s(), "before")), OT_FLAGS_APART,
                             OT_TYPE_STRING};
    OT_REFPAK* pack = ot_build_simple_refpak(s(), &variable, OB_NO_GROUP);
    OT_DATA_NODE ref[] = {{reinterpret_cast<unsigned long>(pack), OT_PASS_BYREF, OT_TYPE_STRING}};
    s()->call_depth = 1;
    ob_invoke_static(o, nullptr, static_cast<unsigned short>(set_ref), 1, ref, &out);
    s()->call_depth = 0;
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(&variable)), "from native");
    ob_free_value(s(), ot_node_ptr(&variable));
    qwstg_fee(s()->storage, pack);

    // The global function: its own group, called without an object.
    OB_GROUP* f = open("twice.fun");
    ASSERT_NE(f, nullptr);
    const unsigned short fid = ob_type_reference(s(), f, "twice");
    const long twice = method(f, fid, "twice", "LL");
    ASSERT_GE(twice, 0);
    OT_DATA_NODE n[] = {number(21)};
    s()->call_depth = 1;
    const long r = rtRoutineExec(s(), (static_cast<unsigned long>(fid) << 16) | f->id, nullptr, RT_BY_CLASS, 0, n, 1,
                                 static_cast<unsigned short>(twice), 0, 1);
    const rtData* value = rtReturnValGet(s());
    s()->call_depth = 0;
    EXPECT_EQ(r, RT_RAN);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(static_cast<long>(value->data), 42);
    EXPECT_TRUE(g_raised.empty()) << g_raised.front().text;
}

TEST_F(Import, NativeCodeFindsTheImportedGroupsClassesAndEvents)
{
    ASSERT_EQ(import({target, "qwxtest.dll"}), 1);
    ASSERT_NE(open("n_counter.udo"), nullptr);
    IQW_ExtSession* x = ob_get_ext_session(s());
    // The kind names the entry's extension; names are taken in any case.
    QWX_GROUP* g = x->FindGroup("N_Counter", 6);
    ASSERT_NE(g, nullptr);
    EXPECT_NE(x->FindGroup("twice", 2), nullptr);
    EXPECT_EQ(x->FindGroup("n_counter", 2), nullptr) << "no function of that name";
    EXPECT_EQ(x->FindGroup("n_counter", 8), nullptr) << "no .grp entry";
    QWX_CLASS* cls = x->FindClass(g, "n_counter");
    ASSERT_NE(cls, nullptr);
    // Routines by their argument text: add(long, long) and set_ref(ref string) at 21 and 24, after
    // the ancestors' rows 0 to 20, in the description's order.
    struct Match {
        const char* name;
        const char* arguments;
        long id;
    } const matches[] = {
        {"ADD", "long, long", 21},       {"set_ref", " ref string ", 24}, {"fault_null", "", 22},
        {"fault_null", nullptr, 22},     {"add", "long", -1},             {"add", "no_such_type, long", -1},
        {"no_such_routine", "", -1},     {"total", "long[], long[2, 0 to 3]", 28},
        {"total", "long, long", -1},
    };
    for (const Match& m : matches)
        EXPECT_EQ(x->FindMatchingMethodId(cls, m.name, 0, m.arguments), m.id) << m.name << "(" << (m.arguments ? m.arguments : "null") << ")";
    // The system event of nonvisualobject's constructor event, at its vtable slot 19.
    EXPECT_EQ(x->GetEventIdByName(cls, "qwm_constructor"), 19);
    EXPECT_EQ(x->GetEventIdByName(cls, "QWM_DESTRUCTOR"), 20);
    EXPECT_EQ(x->GetEventIdByName(cls, "qwm_bnclicked"), -1) << "a system event the class has no event for";
    EXPECT_EQ(x->GetEventIdByName(cls, "no_such_event"), -1);
}

TEST_F(Import, PlusAppendsAndWithoutItTheTargetIsReplaced)
{
    describe("class n_first from nonvisualobject\nend class\n");
    ASSERT_EQ(import({target, "qwxtest.dll"}), 1);
    describe("class n_second from nonvisualobject\nend class\n");
    ASSERT_EQ(import({"+", target, "qwxtest.dll"}), 1);
    EXPECT_TRUE(has_entry("n_first.udo"));
    EXPECT_TRUE(has_entry("n_second.udo"));
    ASSERT_EQ(import({target, "qwxtest.dll"}), 1);
    EXPECT_FALSE(has_entry("n_first.udo")) << "a new library";
    EXPECT_TRUE(has_entry("n_second.udo"));
}

TEST_F(Import, FailuresAreReportedAndWriteNothingOfTheLibrary)
{
    struct Case {
        const char* description;
        const char* printed;
        const char* absent;
    } const cases[] = {
        {"class n_orphan from no_such_class\nend class\n", "Can not find parent class:no_such_class\n", "n_orphan.udo"},
        {"class n_typo from nonvisualobject\nfunction long f(no_such_type x)\nend class\n",
         "Undeclared type: no_such_type \nAn exception throwed during parsing descriptions or building groups. \n",
         "n_typo.udo"},
        {"class n_syntax from nonvisualobject\nfunction long f\nend class\n",
         "Command syntax error at line 2. Found '<EOL>', expected '<(>'\n", "n_syntax.udo"},
    };
    for (const Case& c : cases) {
        describe(c.description);
        std::string printed;
        EXPECT_EQ(import({target, "qwxtest.dll"}, &printed), 0) << c.description;
        EXPECT_EQ(printed, std::string(c.printed) + "Adding file: qwxtest.dll into QWD:" + target + " ... Failed!\n");
        EXPECT_FALSE(has_entry(c.absent));
    }

    std::string printed;
    EXPECT_EQ(import({target, "qwx_no_such_*.dll"}, &printed), 0);
    EXPECT_EQ(printed, "File: qwx_no_such_*.dll was not found.\n");

    const std::string nowhere = folder + "no_such_folder\\ext.qwd";
    EXPECT_EQ(import({nowhere, "qwxtest.dll"}), 0);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0], "Error|Can not create library: " + nowhere + ", press OK to exit");
}

}  // namespace
