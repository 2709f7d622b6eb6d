// A builder-made application that uses the imported class of the tests' extension (qwxtest.dll),
// run end to end as a process of its own beside qwcore.dll, the imported library deployed beside
// its executable. Its create routine makes its Message object; its open event runs
//     counter = create using "n_counter"
//     sum = counter.add(5, 7)
//     text = "before"; by_ref = counter.set_ref(ref text)
//     kept = "kept"; refused = counter.set_readonly(kept)
//     destroy counter
//     file = FileOpen(commandline, line mode, write, lock, append)
//     FileWrite(file, text); FileWrite(file, kept); FileClose(file)
//     message.longparam = (sum * 100 + by_ref) * 100 + refused + 50
// so the exit code carries the three answers and the file the two texts. System functions by
// their rows: FileClose 47, FileOpen 54, FileWrite 64. The same application is run again by native
// code, through the virtual-machine object of qwcore.dll (this program's own copy of the runtime
// would find no system types in itself), and its variables are read back through the session the
// run leaves.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "tests/extensions/import_fixture.h"
#include "tests/foundation/child_run.h"
#include "tests/support/qwlib/executable.h"
#include "tests/support/qwlib/system_types.h"
#include "tests/support/file_bytes.h"

using namespace qwxt;

namespace {

// add_arguments: how many arguments the open event passes to add (it declares two).
qwlib::Library counting_application(const std::string& extension_library, int add_arguments = 2)
{
    constexpr uint16_t kAppId = 0x8000, kMessageClass = 0x8001, kCounterClass = 0x8002;
    constexpr uint16_t kLongParamField = 4;  // of the system class message
    enum : uint16_t { kSymApp, kSymAppRef, kSymMessageClassRef, kSymMessageVariable, kSymMessageRef, kSymCounterRef };
    // The shared variables.
    enum : uint16_t { kMessageVariable, kMessageReference, kSum, kText, kByRef, kKept, kRefused, kAppVariable };
    enum : uint16_t { kCommandLine, kCounter, kFile };  // the open event's locals
    const auto op = [](const char* name, int index) {
        return std::string(" ") + name + " " + std::to_string(index) + "\n";
    };
    const std::string counter = op("SM_PUSH_LOCAL_VAR", kCounter);
    const std::string file = op("SM_PUSH_LOCAL_VAR", kFile);
    // add, set_ref and set_readonly at their vtable rows, after the ancestors' 21 rows.
    std::string open = op("SM_PUSH_LOCAL_VAR_LV", kCounter) +
                       " SM_PUSH_CONST_STRING string(n_counter)\n SM_CREATE_USING 0\n SM_ASSIGN_OBINST 0\n";
    open += op("SM_PUSH_SHARED_VAR_LV", kSum) + counter + " SM_PUSH_CONST_LONG 5L\n";
    if (add_arguments > 1)
        open += " SM_PUSH_CONST_LONG 7L\n";
    open += " SM_DOTFUNCCALL call(21 c000 add) " + std::to_string(add_arguments) + " 0\n SM_POP_N_TIMES " +
            std::to_string(add_arguments + 1) + "\n SM_ASSIGN_LONG 0\n";
    open += op("SM_PUSH_SHARED_VAR_LV", kText) + " SM_PUSH_CONST_STRING string(before)\n SM_ASSIGN_STRING 0\n";
    open += op("SM_PUSH_SHARED_VAR_LV", kByRef) + counter + op("SM_PUSH_SHARED_VAR_RP", kText) +
            " SM_DOTFUNCCALL call(24 c000 set_ref) 1 0\n SM_POP_N_TIMES 2\n SM_ASSIGN_LONG 0\n";
    open += op("SM_PUSH_SHARED_VAR_LV", kKept) + " SM_PUSH_CONST_STRING string(kept)\n SM_ASSIGN_STRING 0\n";
    open += op("SM_PUSH_SHARED_VAR_LV", kRefused) + counter + op("SM_PUSH_SHARED_VAR", kKept) +
            " SM_DOTFUNCCALL call(25 c000 set_readonly) 1 0\n SM_POP_N_TIMES 2\n SM_ASSIGN_LONG 0\n";
    open += counter + " SM_DESTROY\n";
    open += op("SM_PUSH_LOCAL_VAR_LV", kFile) + op("SM_PUSH_LOCAL_VAR", kCommandLine) +
            " SM_PUSH_CONST_INT 0\n SM_PUSH_CONST_INT 1\n SM_PUSH_CONST_INT 0\n SM_PUSH_CONST_INT 0\n" +
            qwlib::system_call(54, 5) + " SM_ASSIGN_INT 0\n";
    open += file + op("SM_PUSH_SHARED_VAR", kText) + qwlib::system_call(64, 2) + " SM_POP\n";
    open += file + op("SM_PUSH_SHARED_VAR", kKept) + qwlib::system_call(64, 2) + " SM_POP\n";
    open += file + qwlib::system_call(47, 1) + " SM_POP\n";
    open += op("SM_PUSH_LOCAL_GLOBREF", kMessageReference) + " SM_PUSH_CONST_LONG field(longparam " +
            std::to_string(kLongParamField) + ")\n SM_DOT_LV 1\n";
    open += op("SM_PUSH_SHARED_VAR", kSum) + " SM_PUSH_CONST_LONG 100L\n SM_MULT_LONG\n" +
            op("SM_PUSH_SHARED_VAR", kByRef) + " SM_ADD_LONG\n SM_PUSH_CONST_LONG 100L\n SM_MULT_LONG\n" +
            op("SM_PUSH_SHARED_VAR", kRefused) + " SM_ADD_LONG\n SM_PUSH_CONST_LONG 50L\n SM_ADD_LONG\n" +
            " SM_ASSIGN_LONG 2\n SM_RETURN 0 0";

    qwlib::Typedef t;
    qwlib::ClassBuilder app = t.cls("app", kAppId);
    app.super(qwlib::kSysApplication)
        .event("create", qwlib::kNoEvent)
        .code(op("SM_PUSH_LOCAL_GLOBREF_LV", kMessageReference) +
              " SM_PUSH_CONST_STRING string(message)\n SM_CREATE_USING 0\n SM_ASSIGN_OBINST 0\n SM_RETURN 0 0")
        .vtable(0)
        .event("open", qwlib::kNoEvent)
        .arg("commandline", qwlib::T_STRING)
        .signature("QS")  // as the compiler writes it: no result, one string
        .code(open);
    const struct {
        const char* name;
        uint16_t type, flags;
    } locals[] = {{"counter", kCounterClass, 0x0D01}, {"file", qwlib::T_INT, 0x0500}};
    for (const auto& l : locals) {
        qwlib::LookupEntry e;
        e.name = l.name;
        e.type = l.type;
        e.flags = l.flags;
        app.slot().body.routines.back().locals.entries.push_back(e);
    }
    app.event("close", qwlib::kNoEvent).code("SM_RETURN 0 0");
    t.indirect("message", kMessageClass, kSymMessageClassRef);
    t.indirect("n_counter", kCounterClass, kSymCounterRef);
    qwlib::assign_vtables(t, &qwlib::system_typedef());

    qwlib::Group g("app");
    g.glbsyms.push_back({"app", 0xFFFF, 0, kAppId, qwlib::kDeclClass});
    g.glbsyms.push_back({"application", 0xFFFF, 0, 0, qwlib::kRefClass});
    g.glbsyms.push_back({"message", 0xFFFF, 0, 0, qwlib::kRefClass});
    g.glbsyms.push_back({"message", 0xFFFF, 0, kMessageVariable, qwlib::kDeclVariable});
    g.glbsyms.push_back({"message", 0xFFFF, 0, 0, qwlib::kRefVariable});
    g.glbsyms.push_back({"n_counter", 0xFFFF, 0, 0, qwlib::kRefClass});
    g.glbsyms.push_back({"app", 0xFFFF, 0, kAppVariable, qwlib::kDeclVariable});  // holds the application object
    qwlib::SymBlock shared;
    const struct {
        const char* name;
        uint16_t type, flags, data;
    } variables[] = {{"message", kMessageClass, 0x0D01, 0},      // a null object of its class
                     {"message", qwlib::T_LONG, 0, kSymMessageRef},  // no value of its own
                     {"sum", qwlib::T_LONG, 0x1D00, 0},
                     {"text", qwlib::T_STRING, 0x0D01, 0},
                     {"by_ref", qwlib::T_LONG, 0x1D00, 0},
                     {"kept", qwlib::T_STRING, 0x0D01, 0},
                     {"refused", qwlib::T_LONG, 0x1D00, 0},
                     {"app", kAppId, 0x0D01, 0}};
    for (const auto& v : variables) {
        qwlib::LookupEntry e;
        e.name = v.name;
        e.type = v.type;
        e.flags = v.flags;
        e.data = v.data;
        shared.entries.push_back(e);
    }
    g.tail = qwlib::tables(shared, t);
    qwlib::Library lib;
    lib.add("app.apl", g.serialize());
    qwlib::ObExe start("app.apl");
    start.libraries = {extension_library};
    lib.add(qwlib::kObExeEntry, start.serialize());
    return lib;
}

TEST_F(Import, AnApplicationCallsTheImportedRoutinesAndKeepsTheirResultsInItsVariables)
{
    ASSERT_EQ(import({target, "qwxtest.dll"}), 1);
    const std::string exe = "qwx_app_" + std::to_string(GetCurrentProcessId()) + ".exe";
    ASSERT_TRUE(qwlib::write_executable(exe, qwlib::read_file("qwlaunch.exe"), counting_application(target)));
    const std::string written = folder + "texts.txt";
    const qwlib::ChildRun run = qwlib::run_executable(exe, written);
    DeleteFileA(exe.c_str());
    const std::string texts = qwt::file_bytes(written);
    DeleteFileA(written.c_str());
    ASSERT_TRUE(run.finished);
    // (sum * 100 + by_ref) * 100 + refused + 50: sum 12, set_ref's answer 0, set_readonly's -16.
    EXPECT_EQ(run.exit_code, 120034u);
    EXPECT_EQ(texts, "from native\r\nkept\r\n") << "written through by reference; the read-only one kept";
}

// A shared string variable's text, "<null>" when it has none.
std::string text_of(IQW_ExtSession* x, QWX_GROUP* g, const char* name)
{
    short is_null = 1;
    QWX_HANDLE h = x->GetStringSharedVar(g, x->GetSharedVarId(g, name), &is_null);
    const char* text = h && !is_null ? x->GetString(h) : nullptr;
    return text ? text : "<null>";
}

TEST_F(Import, NativeCodeRunsTheApplicationThroughTheVirtualMachineAndReadsItsVariables)
{
    ASSERT_EQ(import({target, "qwxtest.dll"}), 1);
    const std::string app = folder + "app.qwl";
    ASSERT_TRUE(counting_application(target).write_file(app));
    HMODULE core = LoadLibraryA("qwcore.dll");
    ASSERT_NE(core, nullptr);
    auto get_vm = reinterpret_cast<long(QWAPI*)(IQW_ExtVM**)>(reinterpret_cast<void*>(GetProcAddress(core, "QW_GetVM")));
    ASSERT_NE(get_vm, nullptr);
    IQW_ExtVM* vm = nullptr;
    ASSERT_EQ(get_vm(&vm), 0);
    const std::string written = folder + "texts.txt";
    const char* libraries[] = {app.c_str(), target.c_str()};
    IQW_ExtSession* run = nullptr;
    EXPECT_EQ(vm->RunApplication("app", libraries, 2, written.c_str(), &run), QWX_OK);
    ASSERT_NE(run, nullptr);
    QWX_GROUP* g = run->FindGroup("app", 0);
    ASSERT_NE(g, nullptr);
    short is_null = 1;
    EXPECT_EQ(run->GetLongSharedVar(g, run->GetSharedVarId(g, "sum"), &is_null), 12);
    EXPECT_EQ(is_null, 0);
    EXPECT_EQ(run->GetLongSharedVar(g, run->GetSharedVarId(g, "by_ref"), &is_null), QWX_OK);
    EXPECT_EQ(run->GetLongSharedVar(g, run->GetSharedVarId(g, "refused"), &is_null), QWX_E_READ_ONLY);
    EXPECT_EQ(text_of(run, g, "text"), "from native") << "written through to the script's variable";
    EXPECT_EQ(text_of(run, g, "kept"), "kept") << "passed read-only, the variable's own text stays";
    run->Release();
    const std::string texts = qwt::file_bytes(written);
    DeleteFileA(written.c_str());
    EXPECT_EQ(texts, "from native\r\nkept\r\n");
    DeleteFileA(app.c_str());
}

// A call of an imported routine with fewer arguments than it declares fails with the runtime
// error of a wrong argument count, reported through the error box of the runtime that runs it
// (qwcore.dll's own, answered here), and the run comes back.
std::vector<std::string> g_core_boxes;
int QWAPI record_core_box(const char* text, const char* caption, unsigned int)
{
    g_core_boxes.push_back(std::string(caption ? caption : "") + "|" + (text ? text : ""));
    return IDOK;
}

TEST_F(Import, AWrongArgumentCountFailsTheCallWithItsError)
{
    // A library of its own: qwcore.dll may still hold the one an earlier run of this process used.
    target = folder + "short.qwd";
    ASSERT_EQ(import({target, "qwxtest.dll"}), 1);
    const std::string app = folder + "short.qwl";
    ASSERT_TRUE(counting_application(target, 1).write_file(app));
    HMODULE core = LoadLibraryA("qwcore.dll");
    ASSERT_NE(core, nullptr);
    auto get_vm = reinterpret_cast<long(QWAPI*)(IQW_ExtVM**)>(reinterpret_cast<void*>(GetProcAddress(core, "QW_GetVM")));
    auto set_box_hook = reinterpret_cast<OS_MESSAGEBOX_HOOK(QWAPI*)(OS_MESSAGEBOX_HOOK)>(
        reinterpret_cast<void*>(GetProcAddress(core, "osSetMessageBoxHook")));
    ASSERT_NE(get_vm, nullptr);
    ASSERT_NE(set_box_hook, nullptr);
    g_core_boxes.clear();
    const OS_MESSAGEBOX_HOOK saved = set_box_hook(record_core_box);
    IQW_ExtVM* vm = nullptr;
    ASSERT_EQ(get_vm(&vm), 0);
    const std::string written = folder + "short.txt";
    const char* libraries[] = {app.c_str(), target.c_str()};
    IQW_ExtSession* run = nullptr;
    EXPECT_EQ(vm->RunApplication("app", libraries, 2, written.c_str(), &run), QWX_OK);
    set_box_hook(saved);
    ASSERT_NE(run, nullptr);
    ASSERT_EQ(g_core_boxes.size(), 1u);
    EXPECT_NE(g_core_boxes[0].find("Wrong number of arguments"), std::string::npos) << g_core_boxes[0];
    QWX_GROUP* g = run->FindGroup("app", 0);
    ASSERT_NE(g, nullptr);
    short is_null = 1;
    EXPECT_EQ(run->GetLongSharedVar(g, run->GetSharedVarId(g, "sum"), &is_null), 0) << "the failed call assigned nothing";
    EXPECT_EQ(run->GetLongSharedVar(g, run->GetSharedVarId(g, "by_ref"), &is_null), 0) << "the run stopped there";
    run->Release();
    DeleteFileA(written.c_str());
    DeleteFileA(app.c_str());
}

// Under the heap check, the unhandled error's record is read from the exception object without
// freeing the object's own texts: the one box is the error's, none is the check's.
TEST(ImportUnderTheHeapCheck, AWrongArgumentCountFreesEachTextOnce)
{
    EXPECT_EQ(qw_test::run_child("QW_HEAP_CHECK", "1", "Import.AWrongArgumentCountFailsTheCallWithItsError"), 0u);
}

}  // namespace
