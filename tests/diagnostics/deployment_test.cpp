// Deployment of a small project: compiled libraries (no sources, duplicates kept and reported,
// progress and cancel), consolidated libraries (own ".qwd" files, everything, or what the
// application uses), and executables: the start entry "ob.exe" as the runtime reads it back, the
// groups and what stays out, failures that leave no target, and a built executable that starts
// under the launcher and runs its application's events.
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <string>
#include <vector>

#include "tests/diagnostics/build_project.h"
#include "tests/support/file_bytes.h"

namespace diagtest {
namespace {

using Deployment = BuildProject;

// A window class on the system window.
qwlib::Group window_group(const std::string& name)
{
    qwlib::Typedef t;
    t.cls(name, 0x8000).super(qwlib::kSysWindow);
    // The superclass lives in the system typedef and not in t, so that typedef is passed in here.
    // The tables must be assigned before tables() packs t into the group's tail.
    qwlib::assign_vtables(t, &qwlib::system_typedef());
    qwlib::Group window(name);
    // The symbol carries the same 0x8000 that cls() gave the class above, so the two have to
    // change together.
    window.glbsyms.push_back({name, 0xFFFF, 0, 0x8000, qwlib::kDeclClass});
    window.glbsyms.push_back({"window", 0xFFFF, 0, 0, qwlib::kRefClass | 0x0400});
    window.tail = qwlib::tables(qwlib::SymBlock(), t);
    return window;
}

TEST_F(Deployment, ACompiledLibraryTakesCompiledEntriesAndPipelineSourcesAndKeepsWhatTheTargetHeld)
{
    // Of these six entries two are copied. The .sru, .prp and .pra entries stay behind, n_a.udo
    // meets an entry of that name in the target, and p_copy.srp goes along although it is source
    // text like the .sru.
    qwlib::Library source;
    source.add("n_a.udo", user_object("n_a").serialize());
    source.add("n_a.sru", text_bytes("source of n_a"));
    source.add("n_a.prp", text_bytes("properties"));
    source.add("app.pra", text_bytes("application properties"));
    source.add("p_copy.srp", text_bytes("pipeline source"));
    source.add("d_emp.rfo", text_bytes("grid object"));
    const std::string from = write(source, "src.qwl");
    // The target exists before the build and already holds n_a.udo, so the build has to add to it.
    // A target started afresh would lose the older bytes compared below.
    qwlib::Library existing;
    existing.add("n_a.udo", text_bytes("older n_a"));
    const std::string to = write(existing, "src.qwd");

    OB_BUILD_REQUEST r = request(to, from);
    ASSERT_EQ(ob_create_library(s, &r), 1);
    EXPECT_EQ(entries_of(to), (Strings{"d_emp.rfo", "n_a.udo", "p_copy.srp"}));
    EXPECT_EQ(entry_bytes(to, "n_a.udo"), text_bytes("older n_a")) << "an entry the target holds is not replaced";
    // The start is reported once for the whole build, not once for each entry.
    EXPECT_EQ(log.starts, 1);
    // The copies follow the entry names: d_emp.rfo is announced before p_copy.srp, although
    // p_copy.srp was added to the source first.
    EXPECT_EQ(log.entries, (Strings{"d_emp.rfo", "p_copy.srp"})) << "each copy is announced, duplicates are not";
}

TEST_F(Deployment, ACancelledCopyFailsTheLibraryBuild)
{
    qwlib::Library source;
    source.add("n_a.udo", user_object("n_a").serialize());
    source.add("n_b.udo", user_object("n_b").serialize());
    const std::string from = write(source, "src.qwl");
    OB_BUILD_REQUEST r = request(folder + "out.qwd", from);
    // Entries count from zero here: 1 lets n_a.udo through and stops the build at n_b.udo.
    log.cancel_at = 1;
    EXPECT_EQ(ob_create_library(s, &r), 0);
    // A cancelled library build keeps what it had copied, unlike a cancelled executable build,
    // which removes its target.
    EXPECT_EQ(entries_of(folder + "out.qwd"), (Strings{"n_a.udo"}));

    OB_BUILD_REQUEST missing = request(folder + "none.qwd", folder + "absent.qwl");
    EXPECT_EQ(ob_create_library(s, &missing), 0) << "a source library that does not open";
    EXPECT_FALSE(exists(folder + "none.qwd"));
}

TEST_F(Deployment, ConsolidatedLibrariesOfOwnFilesOnlyMakeNoTarget)
{
    qwlib::Library a, b;
    a.add("n_a.udo", user_object("n_a").serialize());
    a.add("n_a.sru", text_bytes("source"));
    b.add("n_b.udo", user_object("n_b").serialize());
    // The two extensions differ on purpose: whatever the source is called, its extension gives way
    // to .qwd, so second.pbl is compiled to second.qwd.
    const std::string first = write(a, "first.qwl"), second = write(b, "second.pbl");
    const char* libraries[] = {first.c_str(), second.c_str()};
    // Kind 0 compiles a library into a file of its own. With both at 0 nothing is left to gather,
    // which is why all.qwd must not appear although it is named as the target.
    const long kinds[] = {0, 0};
    char** compiled = nullptr;
    long count = 0;
    char* warning = nullptr;
    ASSERT_EQ(ob_create_consolidated_library(s, (folder + "all.qwd").c_str(), 2, libraries, kinds, 0, nullptr,
                                             nullptr, &compiled, &count, &warning),
              1);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(std::string(compiled[0]), folder + "first.qwd");
    EXPECT_EQ(std::string(compiled[1]), folder + "second.qwd");
    EXPECT_FALSE(exists(folder + "all.qwd"));
    EXPECT_EQ(warning, nullptr);
    EXPECT_EQ(entries_of(folder + "first.qwd"), (Strings{"n_a.udo"}));
    EXPECT_EQ(entries_of(folder + "second.qwd"), (Strings{"n_b.udo"}));
    // The returned names and the array holding them belong to the caller. The names are freed
    // first because they can only be reached through the array.
    for (long i = 0; i < count; ++i)
        qwstg_fee(storage, compiled[i]);
    qwstg_fee(storage, compiled);
}

TEST_F(Deployment, GatheringEveryEntryReportsDuplicatesByLibrary)
{
    qwlib::Library a, b;
    a.add("n_a.udo", user_object("n_a").serialize());
    a.add("n_same.udo", user_object("n_same").serialize());
    b.add("n_same.udo", text_bytes("the second n_same"));
    b.add("n_b.udo", user_object("n_b").serialize());
    const std::string first = write(a, "first.qwl"), second = write(b, "second.qwl");
    // The order of this list decides between duplicates: first.qwl comes first, so its n_same.udo
    // is kept and the one in second.qwl is reported.
    const char* libraries[] = {first.c_str(), second.c_str()};
    const long kinds[] = {3, 3};
    char* warning = nullptr;
    const std::string target = folder + "all.qwd";
    // Both libraries are gathered into the target, so the list of separately compiled files and
    // its count are not asked for and null is passed for them.
    ASSERT_EQ(ob_create_consolidated_library(s, target.c_str(), 2, libraries, kinds, 0, nullptr, nullptr, nullptr,
                                             nullptr, &warning),
              1);
    EXPECT_EQ(entries_of(target), (Strings{"n_a.udo", "n_b.udo", "n_same.udo"}));
    EXPECT_NE(entry_bytes(target, "n_same.udo"), text_bytes("the second n_same")) << "the first library's stays";
    ASSERT_NE(warning, nullptr);
    // The path in brackets is that of the library whose copy was left out, here the second one,
    // and not that of the library whose copy was kept.
    EXPECT_EQ(std::string(warning),
              "Warning Message : Following Duplicate Objects have been found and not included in "
              "the generated QWD:\r\nn_same.udo (" +
                  second + ")\r\n");
    qwstg_fee(storage, warning);
}

TEST_F(Deployment, GatheringWhatTheApplicationUsesLeavesTheRestOut)
{
    qwlib::Library app, lib;
    app.add("app.apl", application_using("app", "n_used").serialize());
    app.add("app.sra", text_bytes("source"));
    lib.add("n_used.udo", user_object("n_used").serialize());
    lib.add("n_unused.udo", user_object("n_unused").serialize());
    lib.add("d_any.rfo", text_bytes("grid"));
    const std::string first = write(app, "app.qwl"), second = write(lib, "lib.qwl");
    // What is used can only be told from an application, so the project has to be set up before
    // this build. The tests with kinds 0 and 3 need no project.
    project({first, second});
    const char* libraries[] = {first.c_str(), second.c_str()};
    const long kinds[] = {1, 2};
    const std::string target = folder + "app.qwd";
    ASSERT_EQ(ob_create_consolidated_library(s, target.c_str(), 2, libraries, kinds, 0, nullptr, nullptr, nullptr,
                                             nullptr, nullptr),
              1)
        << (build_errors().empty() ? "" : build_errors().front());
    // n_unused.udo is dropped because nothing refers to it, yet d_any.rfo is taken although the
    // test names only n_used as used. A grid object in the library is thus not held back for want
    // of a class reference.
    EXPECT_EQ(entries_of(target), (Strings{"app.apl", "d_any.rfo", "n_used.udo"}));
}

TEST_F(Deployment, AnExecutableCarriesItsStartEntryAndTheGroupsItsApplicationReaches)
{
    qwlib::Library app, shared;
    app.add("app.apl", application_using("app", "n_used").serialize());
    app.add("app.sra", text_bytes("source"));
    app.add("n_inside.udo", user_object("n_inside").serialize());
    // The references cross the libraries twice: app in app.qwl uses n_used in shared.qwl, which in
    // turn uses n_inside back in app.qwl. The build must follow a group it does not store in order
    // to find one it does.
    shared.add("n_used.udo", user_object("n_used", {{"n_inside", 0xFFFF, 0, 0, qwlib::kRefClass}}).serialize());
    const std::string first = write(app, "app.qwl"), second = write(shared, "shared.qwl");
    project({first, second});
    const std::string exe = folder + "app.exe";
    OB_BUILD_REQUEST r = request(exe, first);
    shlist* list = shlist_new(storage, nullptr);
    // The leading number tells how a library is deployed: 0 gathers its groups into the
    // executable, 1 leaves it as a library of its own beside it.
    OB_BUILD_LIBRARY items[] = {{0, first.c_str(), {0, 0}}, {1, second.c_str(), {0, 0}}};
    for (auto& item : items)
        shlist_insert(list, &item);
    // The request only points to the list, so the list is deleted after the build has returned.
    r.libraries = list;
    ASSERT_EQ(ob_create_executable(s, &r, 0), 1) << (build_errors().empty() ? "" : build_errors().front());
    shlist_delete(list);
    EXPECT_EQ(s->mode, OB_MODE_DEVELOPMENT) << "the mode is restored";

    // What the runtime reads back: open mode, application, the library deployed by itself as the
    // started application finds it, and the group table in the build's order.
    qwlib::ObExe expected("app.apl");
    // The library is recorded by its compiled name without a folder: shared.qwl in the test's
    // folder becomes plain shared.qwd.
    expected.libraries = {"shared.qwd"};
    // The table names every group that was linked, not just those stored in the executable.
    // n_used.udo has its place here although its entry stays in shared.qwd, and it precedes
    // n_inside.udo because that one is reached through it.
    expected.groups = {"_typedef.grp", "app.apl", "n_used.udo", "n_inside.udo"};
    EXPECT_EQ(entry_bytes(exe, "ob.exe"), expected.serialize());
    // n_used stays in its own library; n_inside, reached through it, is gathered.
    EXPECT_EQ(entries_of(exe), (Strings{"app.apl", "n_inside.udo", "ob.exe"}));
    // Only the groups are announced as progress; the start entry ob.exe is written without a call
    // to the log.
    EXPECT_EQ(log.entries, (Strings{"app.apl", "n_inside.udo"}));
}

// A group loaded and locked before the build is linked and written from what its library holds
// when the build runs, and the build leaves the loader with the system type group and the
// application's group alone.
TEST_F(Deployment, AnExecutableTakesWhatItsLibraryHoldsNotAGroupLoadedBefore)
{
    qwlib::Library app;
    app.add("app.apl", application_using("app", "n_used").serialize());
    app.add("n_used.udo", user_object("n_used").serialize());
    const std::string first = write(app, "app.qwl");
    project({first});
    // This puts version 1 into the loader under a read lock. Without it the build would have no
    // older copy to pick up by mistake, and the test would prove nothing.
    ASSERT_NE(ob_loader_find_group(s, first.c_str(), "n_used.udo", OB_LOCK_READ, 0), nullptr);

    // Version 2 of n_used, on a root class of another name, written through the library layer.
    qwlib::Group two("n_used");
    // n_used is now 0x8001 because its new root class takes 0x8000. The symbol has to name the
    // same number as the cls() call for n_used below.
    two.glbsyms.push_back({"n_used", 0xFFFF, 0, 0x8001, qwlib::kDeclClass});
    qwlib::Typedef types;
    types.cls("n_used_two", 0x8000);
    types.cls("n_used", 0x8001).super(0x8000);
    two.tail = qwlib::tables(qwlib::SymBlock(), types);
    const qwlib::Bytes bytes = two.serialize();
    LMI_LIBRARY* lib = LMI_OpenLibrary(storage, first.c_str(), LMI_MODE_READ_WRITE, 0);
    ASSERT_NE(lib, nullptr);
    ASSERT_EQ(LMI_OpenEntry(lib, "n_used.udo", LMI_MODE_WRITE, nullptr), LMI_OK);
    ASSERT_EQ(LMI_WriteEntry(lib, bytes.data(), static_cast<long>(bytes.size())), static_cast<long>(bytes.size()));
    ASSERT_EQ(LMI_CloseEntry(lib), LMI_OK);
    // Entry and library are closed before the build starts, so that it opens a finished file
    // holding version 2.
    LMI_CloseLibrary(lib);

    const std::string exe = folder + "app.exe";
    OB_BUILD_REQUEST r = request(exe, first);
    shlist* list = shlist_new(storage, nullptr);
    OB_BUILD_LIBRARY item = {0, first.c_str(), {0, 0}};
    shlist_insert(list, &item);
    r.libraries = list;
    ASSERT_EQ(ob_create_executable(s, &r, 0), 1) << (build_errors().empty() ? "" : build_errors().front());
    shlist_delete(list);
    const qwlib::Bytes written = entry_bytes(exe, "n_used.udo");
    // Built from a range and not from a C string, so zero bytes inside the entry do not cut the
    // text short before the class names are searched for.
    const std::string text(written.begin(), written.end());
    EXPECT_NE(text.find("n_used_two"), std::string::npos) << "version 2";
    EXPECT_EQ(text.find("n_used_root"), std::string::npos) << "not the copy loaded before the build";

    // The low 16 bits of the class id are the index of its group: an appl_class of 0x80010003
    // would give group 3.
    const unsigned short application = static_cast<unsigned short>(s->appl_class & 0xFFFF);
    Strings left;
    // Slots without an entry name hold no group and are passed over. Whatever else remains besides
    // the two permitted groups is collected by name, so a failure shows which groups were left
    // loaded.
    for (unsigned long id = 0; id < s->group_count; ++id)
        if (s->group_table[id].entry_name && id != s->system_group_id && id != application)
            left.push_back(s->group_table[id].entry_name);
    EXPECT_EQ(left, Strings{});
    // The next line indexes the table with this number, so a value out of range has to end the
    // test here.
    ASSERT_LT(application, s->group_count);
    EXPECT_STREQ(s->group_table[application].entry_name, "app.apl");
}

TEST_F(Deployment, ASecuredSessionBuildsAnExecutableThatStartsSecured)
{
    qwlib::Library app;
    app.add("app.apl", qwlib::application_group("app").serialize());
    const std::string first = write(app, "app.qwl");
    project({first});
    // The setting belongs to the session and not to the request, so it must be in place before the
    // build, which carries it into the first byte of ob.exe.
    s->security = OB_SECURE_MODE_ALL;
    const std::string exe = folder + "secured.exe";
    OB_BUILD_REQUEST r = request(exe, first);
    ASSERT_EQ(ob_create_executable(s, &r, 0), 1);
    const qwlib::Bytes start = entry_bytes(exe, "ob.exe");
    // An assertion that ends the test, because start[0] on an empty entry would be undefined.
    ASSERT_FALSE(start.empty());
    EXPECT_EQ(start[0], 0) << "open mode 0";
}

TEST_F(Deployment, FailedExecutableBuildsLeaveNoTargetAndSayWhy)
{
    qwlib::Library app;
    app.add("app.apl", qwlib::application_group("app").serialize());
    app.add("n_a.udo", user_object("n_a").serialize());
    const std::string first = write(app, "app.qwl");

    project({first}, "nosuchapp");
    OB_BUILD_REQUEST missing = request(folder + "missing.exe", first);
    EXPECT_EQ(ob_create_executable(s, &missing, 0), 0);
    EXPECT_FALSE(exists(folder + "missing.exe"));
    EXPECT_EQ(build_errors(), (Strings{"Missing application object"}));

    // The same session goes on with an application that exists, so the second build gets past the
    // lookup that failed the first and reaches the writing stage.
    ob_set_default_appl(s, first.c_str(), "app");
    OB_BUILD_REQUEST cancelled = request(folder + "cancelled.exe", first);
    // 0 refuses the very first entry announced.
    log.cancel_at = 0;
    EXPECT_EQ(ob_create_executable(s, &cancelled, 0), 0);
    EXPECT_FALSE(exists(folder + "cancelled.exe")) << "a cancelled write-out";
    EXPECT_FALSE(exists(folder + "cancelled.exe.tmp"));
    ASSERT_FALSE(build_errors().empty());
    // Only the last message is compared, since the test does not clear the list between the two
    // builds.
    EXPECT_EQ(build_errors().back(), "Error writing object information");
}

TEST_F(Deployment, ALauncherTakesItsListedObjectsAndFailsOnAMissingGridObject)
{
    qwlib::Library app;
    app.add("app.apl", qwlib::application_group("app").serialize());
    app.add("d_list.rfo", text_bytes("grid object"));
    app.add("w_extra.win", window_group("w_extra").serialize());
    app.add("w_extra.bin", text_bytes("binary data"));
    const std::string first = write(app, "app.qwl");
    project({first});
    // An item gives a bare name, and its kind leads to the entry: d_list with 16498 ends up as
    // d_list.rfo, w_extra with 16500 as w_extra.win.
    OB_REPORT_ITEM grid = {first.c_str(), const_cast<char*>("d_list"), nullptr, 16498, 0};
    OB_REPORT_ITEM window = {first.c_str(), const_cast<char*>("w_extra"), nullptr, 16500, 0};
    shlist* objects = shlist_new(storage, nullptr);
    shlist_insert(objects, &grid);
    shlist_insert(objects, &window);
    const std::string exe = folder + "launcher.exe";
    OB_BUILD_REQUEST r = request(exe, first);
    ASSERT_EQ(ob_create_launcher(s, &r, objects), 1) << (build_errors().empty() ? "" : build_errors().front());
    EXPECT_EQ(entries_of(exe), (Strings{"app.apl", "d_list.rfo", "ob.exe", "w_extra.bin", "w_extra.win"}))
        << "the listed grid object and window go along, the window with its binary data";

    OB_REPORT_ITEM missing = {first.c_str(), const_cast<char*>("d_none"), nullptr, 16498, 0};
    // The list still holds the two items that were found before. One missing object is enough to
    // fail the whole build.
    shlist_insert(objects, &missing);
    const std::string second = folder + "second.exe";
    OB_BUILD_REQUEST again = request(second, first);
    EXPECT_EQ(ob_create_launcher(s, &again, objects), 0);
    EXPECT_FALSE(exists(second));
    ASSERT_FALSE(build_errors().empty());
    EXPECT_EQ(build_errors().back(), "Unresolved Rowframe 'd_none'");
    shlist_delete(objects);
}

// The compiler library's stand-in has no code generator: a machine-code build reports the message
// the request carries and leaves no target.
TEST_F(Deployment, MachineCodeWithoutACodeGeneratorFailsWithTheRequestsMessage)
{
    qwlib::Library app;
    app.add("app.apl", qwlib::application_group("app").serialize());
    const std::string first = write(app, "app.qwl");
    project({first});
    // Libraries and executables are built through different calls, and both have to fail in the
    // same way and give the mode back.
    for (const bool executable : {false, true}) {
        const std::string target = folder + (executable ? "native.exe" : "native.dll");
        OB_BUILD_REQUEST r = request(target, first);
        r.machine_code = 1;
        r.message_number = 25902;
        // The argument is placed between the quotes of the numbered message, which yields the text
        // looked for below.
        r.message_argument = "code generator";
        EXPECT_EQ(executable ? ob_create_executable(s, &r, 0) : ob_create_library(s, &r), 0);
        EXPECT_FALSE(exists(target));
        const Strings errors = build_errors();
        EXPECT_NE(std::find(errors.begin(), errors.end(), "Unresolved resource 'code generator'"), errors.end());
        EXPECT_EQ(s->mode, OB_MODE_DEVELOPMENT);
    }
}

// References that no library of the list declares: each is reported once, with the referencing
// object's name, and the build leaves no executable.
TEST_F(Deployment, UnresolvedExternalReferencesAreReportedAndBuildNoTarget)
{
    const struct {
        uint16_t kind;
        const char* name;
        const char* error;
    } cases[] = {
        {qwlib::kRefClass, "n_gone", "Unresolved external class 'n_gone' referenced from object 'app'"},
        {qwlib::kRefFunction, "f_gone", "Unresolved external function 'f_gone' referenced from object 'app'"},
        {qwlib::kRefVariable, "gv_gone", "Unresolved external variable 'gv_gone' referenced from object 'app'"},
    };
    // Each pass gets its own file names, app1.qwl with unresolved1.exe and so on, so nothing
    // written in one pass can be taken for the result of the next.
    int n = 0;
    for (const auto& c : cases) {
        qwlib::Group g = qwlib::application_group("app");
        g.glbsyms.push_back({c.name, 0xFFFF, 0, 0, c.kind});
        qwlib::Library app;
        app.add("app.apl", g.serialize());
        const std::string first = write(app, "app" + std::to_string(++n) + ".qwl");
        project({first});
        // Emptied before each build because the whole list is compared below. That comparison also
        // proves that the reference is reported once and nothing else is.
        s->build_errors = nullptr;
        s->build_error = 0;
        const std::string exe = folder + "unresolved" + std::to_string(n) + ".exe";
        OB_BUILD_REQUEST r = request(exe, first);
        EXPECT_EQ(ob_create_executable(s, &r, 0), 0) << c.name;
        EXPECT_FALSE(exists(exe)) << c.name;
        EXPECT_FALSE(exists(exe + ".tmp")) << c.name;
        EXPECT_EQ(build_errors(), (Strings{c.error}));
    }
}

// A window the application uses: its control record is walked for resources (its defaults are
// stock names, looked up nowhere), and its binary data follows it into the executable.
TEST_F(Deployment, AnExecutableTakesTheBinaryDataOfItsWindows)
{
    const qwlib::Group window = window_group("w_main");
    qwlib::Library app;
    app.add("app.apl", application_using("app", "w_main").serialize());
    app.add("w_main.win", window.serialize());
    app.add("w_main.bin", text_bytes("binary data of w_main"));
    // The source entry shares the window's name just as the .bin entry does, which shows that the
    // name alone does not bring an entry along.
    app.add("w_main.srw", text_bytes("source"));
    const std::string first = write(app, "app.qwl");
    project({first});
    const std::string exe = folder + "windowed.exe";
    OB_BUILD_REQUEST r = request(exe, first);
    ASSERT_EQ(ob_create_executable(s, &r, 0), 1) << (build_errors().empty() ? "" : build_errors().front());
    EXPECT_EQ(entries_of(exe), (Strings{"app.apl", "ob.exe", "w_main.bin", "w_main.win"}));
    EXPECT_EQ(entry_bytes(exe, "w_main.bin"), text_bytes("binary data of w_main"));
}

// The tree of an item as "name(kind)[children]".
std::string tree(const OB_REPORT_ITEM* item)
{
    std::string out = std::string(item->name) + "(" + std::to_string(item->kind) + ")";
    // An item with no list and one with an empty list both print without brackets, so a leaf reads
    // "n_used(16491)".
    if (item->children && item->children->count) {
        out += "[";
        for (shlist_node* n = item->children->first; n; n = n->next)
            out += tree(static_cast<const OB_REPORT_ITEM*>(n->data)) + (n->next ? " " : "");
        out += "]";
    }
    return out;
}

TEST_F(Deployment, ReportsListWhatAnApplicationAndAnObjectUse)
{
    qwlib::Library app;
    qwlib::Group application = application_using("app", "n_used");
    application.glbsyms.push_back({"n_missing", 0xFFFF, 0, 0, qwlib::kRefClass});
    app.add("app.apl", application.serialize());
    app.add("n_used.udo", user_object("n_used", {{"n_inside", 0xFFFF, 0, 0, qwlib::kRefClass}}).serialize());
    // n_used and n_inside refer to each other. A report that opened a group each time it met it
    // would never end.
    app.add("n_inside.udo", user_object("n_inside", {{"n_used", 0xFFFF, 0, 0, qwlib::kRefClass}}).serialize());
    const std::string first = write(app, "app.qwl");
    project({first});

    OB_REPORT_ITEM* root = ob_create_appl_report(s);
    ASSERT_NE(root, nullptr);
    // The walk opens n_used, then n_inside, and meets n_used again, which is listed but not opened
    // a second time. n_missing is in no library and is still listed, with kind 49152.
    EXPECT_EQ(tree(root), "app(16492)[n_used(16491)[n_inside(16491)[n_used(16491)]] n_missing(49152)]")
        << "system classes are left out, each group is walked once";
    ASSERT_NE(root->library, nullptr);
    EXPECT_EQ(std::string(root->library), first);
    // The name and library of the root are read before this point because the report is released
    // here.
    ob_free_appl_report(s, root);

    OB_REPORT_ITEM* object = ob_create_object_report(s, first.c_str(), "n_used", 16491);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(tree(object), "n_used(16491)[n_inside(16491)]") << "direct references only";
    ob_free_appl_report(s, object);
    EXPECT_EQ(s->mode, OB_MODE_DEVELOPMENT);
}

TEST_F(Deployment, ABuiltExecutableStartsAndRunsItsApplication)
{
    qwlib::Library app;
    app.add("app.apl", qwlib::application_group("app").serialize());
    const std::string first = write(app, "app.qwl");
    project({first});
    // Beside qwcore.dll, where the launcher finds the runtime.
    const std::string exe = "deploy_" + std::to_string(GetCurrentProcessId()) + ".exe";
    // Dropping three characters keeps the dot, so deploy_42.exe gives deploy_42.dbg. The process
    // id in the name keeps test processes running at the same time apart.
    const std::string dbg = exe.substr(0, exe.size() - 3) + "dbg";
    OB_BUILD_REQUEST r = request(exe, first);
    ASSERT_EQ(ob_create_executable(s, &r, 0), 1);
    const qwlib::ChildRun run = qwlib::run_executable(exe, "/QWDEBUG", 60000);
    const std::string trace = qwt::file_bytes(dbg);
    // Both files lie outside the test's folder, so they are deleted by hand, after the trace has
    // been read and before the first assertion that could end the test.
    DeleteFileA(exe.c_str());
    DeleteFileA(dbg.c_str());
    // The exit code and the trace only mean something once the child has ended by itself.
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exit_code, 0u);
    EXPECT_NE(trace.find("Executing event OPEN for class APP"), std::string::npos) << trace;
    EXPECT_NE(trace.find("Executing event CLOSE for class APP"), std::string::npos) << trace;
}

}  // namespace
}  // namespace diagtest
