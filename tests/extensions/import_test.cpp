// The import of extension libraries into a class library: the tests' extension (qwxtest.dll)
// describes a class and a global function; what the import writes is loaded back in a session
// and called through, the way a script's calls reach it. Other descriptions, handed to the test
// library first, show the failures and the report on the standard output.
#include "tests/extensions/import_fixture.h"

using namespace qwxt;

namespace {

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

namespace {

// The class's own global variable, of the class's type, as native code reaches it: through the
// group's shared variables and through the globals of the library list, every time alike.
TEST_F(Import, TheClassGlobalVariableIsFoundAndHoldsAnObjectOfTheClass)
{
    ASSERT_EQ(import({target, "qwxtest.dll"}), 1);
    ASSERT_NE(open("n_counter.udo"), nullptr);
    IQW_ExtSession* x = ob_get_ext_session(s());
    QWX_GROUP* g = x->FindGroup("n_counter", 6);
    ASSERT_NE(g, nullptr);
    QWX_CLASS* cls = x->FindClass(g, "n_counter");
    ASSERT_NE(cls, nullptr);
    for (int round = 0; round < 3; ++round) {
        const long shared = x->GetSharedVarId(g, "N_Counter");
        ASSERT_GE(shared, 0) << "round " << round;
        EXPECT_EQ(x->GetSharedVarType(g, shared), cls->class_id);
        EXPECT_EQ(x->IsSharedVarObject(g, shared), 1);
        const long global = x->GetGlobalVarId("n_counter");
        ASSERT_GE(global, 0) << "round " << round;
        EXPECT_EQ(x->IsGlobalVarObject(global), 1) << "round " << round;
        short is_null = 0;
        EXPECT_EQ(x->GetObjectGlobalVar(global, &is_null), nullptr) << "round " << round;
        EXPECT_EQ(is_null, 1) << "a null object until one is stored";
        EXPECT_EQ(x->IsGlobalVarNull(global), 1);
    }
    x->PushLocalFrame();
    QWX_OBJECT* o = x->NewObject(cls);
    ASSERT_NE(o, nullptr);
    const long global = x->GetGlobalVarId("n_counter");
    EXPECT_EQ(x->SetObjectGlobalVar(global, o), QWX_OK);
    EXPECT_EQ(x->IsGlobalVarNull(global), 0);
    short is_null = 1;
    EXPECT_EQ(x->GetObjectGlobalVar(global, &is_null), o);
    EXPECT_EQ(is_null, 0);
    x->SetGlobalVarToNull(global);
    EXPECT_EQ(x->IsGlobalVarNull(global), 1);
    x->PopLocalFrame();
}

// Each group numbers its variables from 0: the globals of two classes are two variables all the same.
TEST_F(Import, GlobalsOfTwoGroupsWithTheSameIndexStayApart)
{
    describe("class n_first from nonvisualobject\nend class\nclass n_second from nonvisualobject\nend class\n");
    ASSERT_EQ(import({target, "qwxtest.dll"}), 1);
    ASSERT_NE(open("n_first.udo"), nullptr);
    ASSERT_NE(open("n_second.udo"), nullptr);
    IQW_ExtSession* x = ob_get_ext_session(s());
    const long first = x->GetGlobalVarId("n_first");
    const long second = x->GetGlobalVarId("n_second");
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(x->GetGlobalVarId("N_FIRST"), first) << "the same variable, the same id";
    QWX_CLASS* cls = x->FindClass(x->FindGroup("n_first", 6), "n_first");
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(x->GetGlobalVarType(first), cls->class_id);
    x->PushLocalFrame();
    QWX_OBJECT* o = x->NewObject(cls);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(x->SetObjectGlobalVar(first, o), QWX_OK);
    short is_null = 0;
    EXPECT_EQ(x->GetObjectGlobalVar(second, &is_null), nullptr) << "the second class's global is untouched";
    EXPECT_EQ(x->GetObjectGlobalVar(first, &is_null), o);
    EXPECT_EQ(x->IsGlobalVarObject(-1), 0);
    EXPECT_EQ(x->IsGlobalVarObject(second + 100), 0) << "an id never handed out";
    x->SetGlobalVarToNull(first);
    x->PopLocalFrame();
}

}  // namespace

namespace {

// Script p-code reaches the imported routines the way compiled scripts do, through dot calls of
// the object held in a local variable: a result, a by-reference argument written through to the
// script's variable, a read-only one refused.
TEST_F(Import, ScriptCodeCallsTheImportedRoutines)
{
    ASSERT_EQ(import({target, "qwxtest.dll"}), 1);
    OB_GROUP* g = open("n_counter.udo");
    ASSERT_NE(g, nullptr);
    const unsigned short id = ob_type_reference(s(), g, "n_counter");
    OB_RTINST* o = nullptr;
    ASSERT_EQ(ob_create_local_object(s(), g, id, nullptr, &o), 0);
    made.push_back(o);
    // The listed group is current: the routines' constants go into it (the session's first group
    // went with the library list).
    ob_push_current_group(s(), g);
    // A call descriptor among the current group's constants: the routine's vtable id and name.
    auto descriptor = [&](long routine, const char* name) {
        const unsigned short r = static_cast<unsigned short>(routine), none = OB_NO_CLASS;
        const unsigned long name_index =
            ob_set_const(s(), g, name, OB_MAP_STRING, 1, static_cast<unsigned long>(strlen(name) + 1));
        unsigned char record[8];
        memcpy(record, &r, 2);
        memcpy(record + 2, &none, 2);
        memcpy(record + 4, &name_index, 4);
        const unsigned long d = ob_set_const(s(), g, record, OB_MAP_ROUTINE_NAMED_ID, 1, sizeof record);
        return std::to_string(d & 0xFFFF) + " " + std::to_string(d >> 16);
    };
    const std::string add = descriptor(method(g, id, "add", "LLL"), "add");
    const std::string set_ref = descriptor(method(g, id, "set_ref", "LRS"), "set_ref");
    const std::string set_readonly = descriptor(method(g, id, "set_readonly", "LXS"), "set_readonly");
    Locals locals(s(), {{reinterpret_cast<unsigned long>(o), OT_FLAGS_APART, id},
                        {reinterpret_cast<unsigned long>(ob_dup_string(s(), "before")), OT_FLAGS_APART, OT_TYPE_STRING},
                        kNullLongLocal, kNullLongLocal});
    // Local 3 refers to local 1, as a routine's reference argument does when it is passed on.
    OT_REFPAK* pack = ot_build_simple_refpak(s(), &locals[1], OB_NO_GROUP);
    locals[3] = {reinterpret_cast<unsigned long>(pack), OT_PASS_BYREF, OT_TYPE_STRING};
    ++s()->call_depth;
    const RunResult sum = run(s(), "SM_PUSH_LOCAL_VAR 0\n SM_PUSH_CONST_LONG 5 0\n SM_PUSH_CONST_LONG 7 0\n"
                                   " SM_DOTFUNCCALL " + add + " 2 0\n SM_POP_N_TIMES 3\n SM_RETURN 1 0");
    const RunResult by_ref = run(s(), "SM_PUSH_LOCAL_VAR 0\n SM_PUSH_LOCAL_VAR 3\n SM_DOTFUNCCALL " + set_ref +
                                          " 1 0\n SM_POP_N_TIMES 2\n SM_RETURN 1 0");
    const RunResult read_only = run(s(), "SM_PUSH_LOCAL_VAR 0\n SM_PUSH_CONST_STRING string(kept)\n SM_DOTFUNCCALL " +
                                             set_readonly + " 1 0\n SM_POP_N_TIMES 2\n SM_RETURN 1 0");
    --s()->call_depth;
    EXPECT_EQ(sum.as_long(), 12);
    EXPECT_EQ(by_ref.as_long(), QWX_OK);
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(&locals[1])), "from native") << "written through";
    EXPECT_EQ(read_only.as_long(), -16) << "the read-only argument refuses";
    EXPECT_TRUE(g_raised.empty()) << g_raised.front().text;
    locals[3] = kNullLongLocal;
    qwstg_fee(s()->storage, pack);
    ob_pop_current_group(s(), 1);
}

}  // namespace

namespace {

// A visual class of a description: bound to a system event, sized as the import sets it, and its
// native object makes the control the window layer asks for and maps the control's EN_CHANGE, as
// the control's parent receives it, to that system event.
TEST_F(Import, AVisualClassMakesItsControlAndMapsItsNotification)
{
    describe("class u_edit from userobject\nevent changed qwm_enchange\nend class\n");
    ASSERT_EQ(import({target, "qwxtest.dll"}), 1);
    OB_GROUP* g = open("u_edit.udo");
    ASSERT_NE(g, nullptr);
    IQW_ExtSession* x = ob_get_ext_session(s());
    QWX_CLASS* cls = x->FindClass(x->FindGroup("u_edit", 6), "u_edit");
    ASSERT_NE(cls, nullptr);
    const long changed = x->FindMatchingMethodId(cls, "changed", 1, "");
    ASSERT_GE(changed, 0);
    EXPECT_EQ(x->GetEventIdByName(cls, "qwm_enchange"), changed) << "bound to the system event";

    x->PushLocalFrame();
    QWX_OBJECT* o = x->NewObject(cls);
    ASSERT_NE(o, nullptr);
    short is_null = 1;
    EXPECT_EQ(x->GetIntField(o, x->GetFieldId(cls, "width"), &is_null), 400);
    EXPECT_EQ(x->GetIntField(o, x->GetFieldId(cls, "height"), &is_null), 200);
    auto* native = static_cast<IQW_ExtVisualObject*>(ob_get_underlying_object(s(), o));
    ASSERT_NE(native, nullptr);
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    auto* edit = static_cast<HWND>(
        ob_ext_create_visual_object(native, 0, "text", 0, 1, 2, 150, 20, parent, GetModuleHandleA(nullptr)));
    ASSERT_NE(edit, nullptr);
    char name[16] = "";
    GetClassNameA(edit, name, sizeof name);
    EXPECT_EQ(_stricmp(name, "edit"), 0) << name;
    EXPECT_EQ(GetParent(edit), parent);
    char text[16] = "";
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "text");
    const LPARAM from = reinterpret_cast<LPARAM>(edit);
    // Asked with the parent that receives the notification.
    EXPECT_EQ(ob_ext_call_visual_event(native, parent, WM_COMMAND, MAKEWPARAM(7, EN_CHANGE), from), 260);
    EXPECT_EQ(ob_ext_call_visual_event(native, parent, WM_COMMAND, MAKEWPARAM(7, EN_SETFOCUS), from), 0xFFFF);
    DestroyWindow(parent);
    x->PopLocalFrame();
}

}  // namespace
