// The compile driver's companion-entry rules (a class copied, moved or deleted with its source,
// application properties, binary data and property entry) and the paths of a compile that end
// before the compiler library is asked: a user object of a compiled library, a missing source.
#include "tests/diagnostics/build_project.h"

namespace diagtest {
namespace {

using CompileDriver = BuildProject;

// One row of the copy and move table. Each row is run on two freshly written libraries, so rows
// can be added or reordered freely.
struct TransferCase {
    const char* what;
    Strings source_entries;  // of the source library
    const char* entry;
    bool move;
    // 1 for success and 0 for failure. A 0 does not mean that nothing was transferred: some rows
    // expect 0 together with entries that did reach the target.
    long result;
    // Leaves out "other.udo", which the loop puts into every target and adds to the expectation
    // itself.
    Strings in_target;
    // Compared as it stands, without sorting, so a new row must list these names in ascending
    // order.
    Strings left_in_source;
};

TEST_F(CompileDriver, ClassesTravelWithTheirCompanionEntries)
{
    // The rows pin down which names count as companions and what a missing one does. An
    // application takes app.sra and app.pra along but leaves app.bin behind, while a user object
    // takes its n_a.bin. A copy without source stops there: n_x.udo has arrived, n_x.prp has not,
    // and the result is 0. A move without source also gives 0 but carries on, so n_z.prp still
    // travels. Without the compiled entry nothing is copied, even though n_y.sru exists. The
    // entries n_b.udo and w_k.win show that other classes stay put.
    const TransferCase cases[] = {
        {"a window without binary data",
         {"w_main.win", "w_main.srw", "w_main.prp"},
         "w_main.win",
         false,
         1,
         {"w_main.prp", "w_main.srw", "w_main.win"},
         {"w_main.prp", "w_main.srw", "w_main.win"}},
        {"a user object with binary data",
         {"n_a.udo", "n_a.sru", "n_a.bin", "n_b.udo"},
         "n_a.udo",
         false,
         1,
         {"n_a.bin", "n_a.sru", "n_a.udo"},
         {"n_a.bin", "n_a.sru", "n_a.udo", "n_b.udo"}},
        {"an application with its properties",
         {"app.apl", "app.sra", "app.pra", "app.bin"},
         "app.apl",
         false,
         1,
         {"app.apl", "app.pra", "app.sra"},
         {"app.apl", "app.bin", "app.pra", "app.sra"}},
        {"a missing source fails after the compiled entry",
         {"n_x.udo", "n_x.prp"},
         "n_x.udo",
         false,
         0,
         {"n_x.udo"},
         {"n_x.prp", "n_x.udo"}},
        {"a missing compiled entry copies nothing", {"n_y.sru"}, "n_y.udo", false, 0, {}, {"n_y.sru"}},
        {"a move takes everything along",
         {"w_m.win", "w_m.srw", "w_m.bin", "w_m.prp", "w_k.win"},
         "w_m.win",
         true,
         1,
         {"w_m.bin", "w_m.prp", "w_m.srw", "w_m.win"},
         {"w_k.win"}},
        {"a move without source still moves the property entry",
         {"n_z.udo", "n_z.prp"},
         "n_z.udo",
         true,
         0,
         {"n_z.prp", "n_z.udo"},
         {}},
    };
    // Numbers the library files, from0.qwl with to0.qwl and so on, so no row sees entries left by
    // an earlier one.
    int n = 0;
    for (const TransferCase& c : cases) {
        qwlib::Library from, to;
        // The content of an entry is just its own name, not a real compiled group, so these rows
        // pass only as long as a transfer goes by entry names and does not need to load the class.
        for (const std::string& e : c.source_entries)
            from.add(e, text_bytes(e));
        // An entry already in the target shows that a transfer adds to the library and does not
        // replace it, also in the row where nothing is copied.
        to.add("other.udo", text_bytes("other"));
        const std::string source = write(from, "from" + std::to_string(n) + ".qwl");
        const std::string target = write(to, "to" + std::to_string(n) + ".qwl");
        ++n;
        // Both calls take the compiled entry first, then source and target. The delete call in the
        // next test takes the library before the entry.
        const long result = c.move ? ob_move_class_entries(s, c.entry, source.c_str(), target.c_str())
                                   : ob_copy_class_entries(s, c.entry, source.c_str(), target.c_str());
        EXPECT_EQ(result, c.result) << c.what;
        // The resident entry has to be sorted in, because its place depends on the row:
        // "other.udo" comes before "w_main.prp" but after "n_a.udo".
        Strings expected = c.in_target;
        expected.push_back("other.udo");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(entries_of(target), expected) << c.what;
        EXPECT_EQ(entries_of(source), c.left_in_source) << c.what;
    }
}

TEST_F(CompileDriver, DeletingAClassDeletesItsCompanionsAndNothingWhenItIsMissing)
{
    // The application is deliberately incomplete: app.sra and app.pra are present without app.apl,
    // which sets up the failing delete below.
    qwlib::Library lib;
    for (const char* e :
         {"w_main.win", "w_main.srw", "w_main.bin", "w_main.prp", "w_other.win", "app.sra", "app.pra"})
        lib.add(e, text_bytes(e));
    const std::string path = write(lib, "lib.qwl");
    // Naming the compiled entry removes four of the seven entries: w_main.win, .srw, .bin and
    // .prp. The other window, w_other.win, shares only the extension and stays.
    EXPECT_EQ(ob_delete_class_entries(s, path.c_str(), "w_main.win"), 1);
    EXPECT_EQ(entries_of(path), (Strings{"app.pra", "app.sra", "w_other.win"}));
    // The compiled entry decides whether anything happens. Without app.apl the call gives 0 and
    // leaves the companions, unlike a move without source, which goes on after the gap.
    EXPECT_EQ(ob_delete_class_entries(s, path.c_str(), "app.apl"), 0) << "the compiled entry is missing";
    EXPECT_EQ(entries_of(path), (Strings{"app.pra", "app.sra", "w_other.win"})) << "nothing else is deleted";
}

TEST_F(CompileDriver, CompilesThatEndBeforeTheCompilerLeaveTheLibraryAsItWas)
{
    // The same kind of content, a compiled user object without source, gives opposite results by
    // library: 1 in done.qwd, where there is nothing to compile, and 0 in lib.qwl, where the
    // source is needed.
    qwlib::Library compiled;
    compiled.add("n_a.udo", user_object("n_a").serialize());
    const std::string qwd = write(compiled, "done.qwd");
    EXPECT_EQ(ob_compile_lib_entry(s, qwd.c_str(), "n_a.udo", 1), 1) << "a user object of a compiled library";
    EXPECT_EQ(entries_of(qwd), (Strings{"n_a.udo"}));

    qwlib::Library lib;
    lib.add("n_b.udo", user_object("n_b").serialize());
    const std::string path = write(lib, "lib.qwl");
    // The bytes are kept because the list of names alone would not show a compiled entry that was
    // rewritten or damaged by the failed compiles.
    const qwlib::Bytes before = entry_bytes(path, "n_b.udo");
    EXPECT_EQ(ob_compile_lib_entry(s, path.c_str(), "n_b.udo", 1), 0) << "no source entry";
    // The three-pass compile must fail on the missing source as well, and the two checks after it
    // cover both failed calls together.
    EXPECT_EQ(ob_compile_lib_entry_3_pass(s, path.c_str(), "n_b.udo"), 0);
    EXPECT_EQ(entries_of(path), (Strings{"n_b.udo"}));
    EXPECT_EQ(entry_bytes(path, "n_b.udo"), before);
    EXPECT_EQ(ob_compile_lib_entry(s, (folder + "absent.qwl").c_str(), "n_b.udo", 1), 0) << "no library";
}

}  // namespace
}  // namespace diagtest

namespace diagtest {
namespace {

// The interface of a remote class in its proxy form, as written into the library's proxy source
// entry and compiled into the proxy entry.
TEST_F(CompileDriver, TheProxyFormListsVariablesAndFunctionsAndConnects)
{
    // The group is built by hand, without a compiler, so the flags and array bounds of each
    // argument are exactly known.
    qwlib::Group g("n_remote");
    // The 0x8001 here has to be the number given to n_remote in the type table below. The number
    // 0x8000 belongs to its ancestor n_remote_root.
    g.glbsyms.push_back({"n_remote", 0xFFFF, 0, 0x8001, qwlib::kDeclClass});
    qwlib::Typedef t;
    t.cls("n_remote_root", 0x8000);
    // The reference is kept so that the prototype of of_get can be completed before the chain goes
    // on with of_list.
    auto& remote = t.cls("n_remote", 0x8001)
        .super(0x8000)
        .field("il_count", qwlib::T_LONG)
        .array_field("il_box", qwlib::T_LONG, qwlib::array_definition(0x1C00, {{1, 3}, {0, 4}}))
        .function("of_get", qwlib::T_LONG)
        .arg("a", qwlib::T_INT)
        .arg("span", qwlib::T_INT, 0x1);
    // Bounds are given per argument, in order: none for "a", and -2 to 1 for "span", which is
    // written as span[-2 TO 1]. This must come before of_list is added, because back() means the
    // prototype added last.
    remote.slot().body.protos.back().arg_arrays = {{}, qwlib::array_definition(0x0400, {{-2, 1}})};
    // The argument flags decide the keywords in the expected text: 0x2 gives "Ref long b", 0x6
    // gives "ReadOnly string c", and 0x4 turns "rest" into "...". A result type of 0 makes of_list
    // a subroutine, where of_get is a function returning long.
    remote.code("SM_RETURN 0 0")
        .function("of_list", 0)
        .arg("b", qwlib::T_LONG, 0x2)
        .arg("c", qwlib::T_STRING, 0x6)
        .arg("rest", qwlib::T_LONG, 0x4)
        .code("SM_RETURN 0 0");
    // Runs after the last function has been added and before the type table is put into the
    // group's tail, so the stored table includes the assigned slots.
    qwlib::assign_vtables(t);
    g.tail = qwlib::tables(qwlib::SymBlock(), t);
    qwlib::Library lib;
    lib.add("n_remote.udo", g.serialize());
    const std::string path = write(lib, "remote.qwl");
    project({path}, "n_remote");
    OB_GROUP* group = ob_loader_find_group(s, path.c_str(), "n_remote.udo", OB_LOCK_NONE, 0);
    ASSERT_NE(group, nullptr);
    const unsigned long handle = ob_class_reference(s, group->id, "n_remote");

    // Success is 0 here, whereas the compile calls answer 1. With no proxy name in the last
    // argument, ProxyName falls back to the class's own name, n_remote.
    ASSERT_EQ(ob_create_interface_class(s, handle, "n_proxy", path.c_str(), nullptr, nullptr), 0);
    EXPECT_EQ(entries_of(path), (Strings{"n_proxy.srx", "n_proxy.xxy", "n_remote.udo"}))
        << "the proxy source and the proxy compiled from it";
    const qwlib::Bytes written = entry_bytes(path, "n_proxy.srx");
    // Stops the test on an empty entry, since back() and end() - 1 below need at least one byte.
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.back(), 0) << "written with its terminating zero";
    // The last byte is left out because it is the terminating zero checked above. SetConnect is
    // not a function of n_remote: the proxy form adds its prototype and its body, while of_get and
    // of_list appear as prototypes only.
    EXPECT_EQ(std::string(written.begin(), written.end() - 1),
              "\r\nglobal type n_proxy from NonVisualObject\r\n"
              "   private string ProxyName = \"n_remote\"\r\n"
              "public:\r\n// public instance variables\r\n   long il_count\r\n   long il_box[1 TO 3, 0 TO 4]\r\n"
              "// events\r\nend type\r\n\r\n"
              "forward prototypes\r\npublic:\r\n   function long SetConnect (connection theConnection)\r\n\r\n"
              "   // public scripts from n_remote\r\n   function long of_get (integer a, integer span[-2 TO 1])\r\n"
              "   subroutine of_list (Ref long b, ReadOnly string c, ...)\r\nend prototypes\r\n\r\n"
              "public function long SetConnect (connection theConnection)\r\n"
              "   return theConnection.CreateInstanceFromProxy(this)\r\nend function\r\n");
    // The failure code has its top bit set, so it is written as unsigned and cast to the signed
    // 32-bit long that the call returns.
    EXPECT_EQ(ob_create_interface_class(s, handle, "", path.c_str(), nullptr, nullptr),
              static_cast<long>(0x80004005ul))
        << "an interface needs a name";
}

}  // namespace
}  // namespace diagtest

#include "diagnostics/build/interface_generation.h"

namespace diagtest {
namespace {

TEST(InterfaceText, StringLiteralsEscapeWithTheTilde)
{
    // In the first row a quote becomes ~" and the tilde becomes ~~, and the tab right after it
    // becomes ~t, which together read ~~~t. The tilde must be escaped like the other characters,
    // or it would run into the escape that follows. Empty text still gives a pair of quotes.
    const struct {
        const char* text;
        const char* literal;
    } cases[] = {
        {"say \"hi\"~\tnow", "\"say ~\"hi~\"~~~tnow\""},
        {"\b\n\v\f\r", "\"~b~n~v~f~r\""},
        {"", "\"\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qw::diagnostics::quoted(c.text), c.literal) << c.text;
}

}  // namespace
}  // namespace diagtest

#include "objects/objects.h"

namespace diagtest {
namespace {

// A class compiled from its source entry through the compiler library's stand-in: the group is
// saved into the library with its source and loads back as a class on its ancestor.
TEST_F(CompileDriver, AClassCompiledFromItsSourceLoadsBack)
{
    const std::string source = "global type n_new from nonvisualobject\r\nend type\r\n";
    qwlib::Library lib;
    // The extra byte takes in the string's terminating zero, so this source is stored with it. The
    // source of n_bad goes through text_bytes and is stored without one.
    lib.add("n_new.sru", qwlib::Bytes(source.c_str(), source.c_str() + source.size() + 1));
    lib.add("n_bad.sru", text_bytes("global type n_bad from n_nowhere\r\nend type\r\n"));
    const std::string path = write(lib, "new.qwl");
    project({path}, "n_new");

    // The call names the compiled entry to be made, n_new.udo, and the source is found as
    // n_new.sru. The faulty n_bad.sru in the same library does no harm, as only the named class is
    // compiled.
    ASSERT_EQ(ob_compile_lib_entry(s, path.c_str(), "n_new.udo", 1), 1);
    EXPECT_EQ(entries_of(path), (Strings{"n_bad.sru", "n_new.sru", "n_new.udo"}));
    const qwlib::Bytes saved = entry_bytes(path, "n_new.sru");
    // Both strings are built with an explicit length, so the comparison reaches past the text to
    // the terminating zero.
    EXPECT_EQ(std::string(saved.begin(), saved.end()), std::string(source.c_str(), source.size() + 1))
        << "the source is written back with the group";
    OB_GROUP* group = ob_loader_find_group(s, path.c_str(), "n_new.udo", OB_LOCK_NONE, 0);
    ASSERT_NE(group, nullptr);
    const unsigned long handle = ob_class_reference(s, group->id, "n_new");
    // The upper 16 bits of the reference hold the class number, which the ancestor lookup below
    // takes. The value 0xC000 there is treated as no class.
    ASSERT_NE(handle >> 16, 0xC000u);
    // A second pointer, because the lookup takes its address and could redirect it, while group
    // should stay as it was.
    OB_GROUP* where = group;
    EXPECT_EQ(ob_get_ancestor_system_class(s, &where, static_cast<unsigned short>(handle >> 16)), 0x4063)
        << "on nonvisualobject";

    EXPECT_EQ(ob_compile_lib_entry(s, path.c_str(), "n_bad.udo", 1), 0) << "an ancestor nobody declares";
    EXPECT_EQ(entries_of(path), (Strings{"n_bad.sru", "n_new.sru", "n_new.udo"})) << "nothing saved";
}

// The other compile entries: the type pass saves the group and leaves the source as it was, the
// script pass writes the source back with the group (with its terminating zero), and the three-pass
// compile answers what its last whole compile gives.
TEST_F(CompileDriver, TheTypeScriptAndThreePassCompiles)
{
    const std::string good = "global type n_p from nonvisualobject\r\nend type\r\n";
    qwlib::Library lib;
    lib.add("n_p.sru", text_bytes(good));
    lib.add("n_bad.sru", text_bytes("global type n_bad from n_nowhere\r\nend type\r\n"));
    const std::string path = write(lib, "passes.qwl");
    project({path}, "n_p");
    // The two byte strings differ by one trailing zero, and that alone tells whether a pass wrote
    // the source back: the library starts with the form without it.
    const qwlib::Bytes stored = text_bytes(good);
    qwlib::Bytes with_zero = stored;
    with_zero.push_back(0);

    ASSERT_EQ(ob_compile_lib_typedefs(s, path.c_str(), "n_p.udo"), 1);
    EXPECT_EQ(entries_of(path), (Strings{"n_bad.sru", "n_p.sru", "n_p.udo"}));
    EXPECT_EQ(entry_bytes(path, "n_p.sru"), stored) << "the type pass saves no source";
    // Runs after the type pass, when n_p.udo already exists, so the changed source is the visible
    // sign of this pass.
    ASSERT_EQ(ob_compile_lib_scripts(s, path.c_str(), "n_p.udo"), 1);
    EXPECT_EQ(entry_bytes(path, "n_p.sru"), with_zero) << "the script pass saves it";

    // Deletes the compiled entry, so that finding n_p.udo again afterwards proves that the
    // three-pass compile made it. The library is closed before its path is handed to that compile.
    LMI_LIBRARY* open = LMI_OpenLibrary(storage, path.c_str(), LMI_MODE_WRITE, 0);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(LMI_DeleteEntry(open, "n_p.udo"), LMI_OK);
    LMI_CloseLibrary(open);
    EXPECT_EQ(ob_compile_lib_entry_3_pass(s, path.c_str(), "n_p.udo"), 1);
    EXPECT_EQ(entries_of(path), (Strings{"n_bad.sru", "n_p.sru", "n_p.udo"}));
    EXPECT_EQ(ob_compile_lib_entry_3_pass(s, path.c_str(), "n_bad.udo"), 0) << "its type passes and its compile fail";
    EXPECT_EQ(entries_of(path), (Strings{"n_bad.sru", "n_p.sru", "n_p.udo"})) << "nothing saved";
    EXPECT_EQ(ob_compile_lib_typedefs(s, path.c_str(), "n_none.udo"), 0) << "no source entry";
    EXPECT_EQ(ob_compile_lib_scripts(s, (folder + "absent.qwl").c_str(), "n_p.udo"), 0) << "no library";
}

// The application's group, loaded from the session's application library and entry.
TEST_F(CompileDriver, TheApplicationGroupLoadsFromTheApplicationEntry)
{
    qwlib::Library lib;
    lib.add("app.apl", qwlib::application_group("app").serialize());
    const std::string path = write(lib, "appl.qwl");
    project({path}, "app");
    // The result alone could hide a group that was read and dropped, so the next check looks for
    // it among the loaded groups.
    EXPECT_EQ(ob_load_appl_group(s), 1);
    EXPECT_NE(ob_find_loaded_group(s, path.c_str(), "app.apl"), nullptr);
    // The application is named without extension, as in the project call. The path is unchanged
    // and app.apl is still loaded, so the 0 comes from the name alone and the earlier application
    // is not used in its place.
    ob_set_default_appl(s, path.c_str(), "nosuchapp");
    EXPECT_EQ(ob_load_appl_group(s), 0) << "an application entry the library does not hold";
}

}  // namespace
}  // namespace diagtest

#include "sessions/component/data_objects.h"
#include "sessions/sessions.h"

namespace diagtest {
namespace {

// A component object that gives no name: its first own operation fails.
struct Nameless {
    // The object is a hand-made COM interface, and this is its QueryInterface: it clears the
    // result and answers E_NOINTERFACE for whatever is asked.
    static long __stdcall query(void*, const void*, void** out)
    {
        *out = nullptr;
        return static_cast<long>(0x80004002ul);
    }
    // Serves as both AddRef and Release. The object lives on the test's stack, so nothing is
    // counted and nothing is freed.
    static unsigned long __stdcall count(void*) { return 1; }
    static long __stdcall name(void*, void** out)
    {
        *out = nullptr;
        return static_cast<long>(0x80004005ul);
    }
    // The order is the binary contract: QueryInterface, AddRef and Release come first in every COM
    // interface, and the first own operation is the fourth slot. The functions are __stdcall
    // because callers reach them through this table.
    const void* table[4] = {reinterpret_cast<const void*>(&query), reinterpret_cast<const void*>(&count),
                            reinterpret_cast<const void*>(&count), reinterpret_cast<const void*>(&name)};
    // The address of this member serves as the interface pointer, since a COM object begins with a
    // pointer to its table. It points into the same object, so a copy of a Nameless would still
    // use the table of the one it was copied from.
    const void* const* face = table;
};

// Interfaces of a list of classes, each in its plain form: the class's own declarations over its
// direct ancestor, written into a library of their own.
TEST_F(CompileDriver, ClassObjectsGetPlainInterfacesInALibraryOfTheirOwn)
{
    qwlib::Group g("n_remote");
    g.glbsyms.push_back({"n_remote", 0xFFFF, 0, 0x8000, qwlib::kDeclClass});
    const uint32_t text = g.constants.text("say \"hi\"~\tnow");
    // The year counts from 1900 and the month from zero, so year 104, month 1, day 1 is written as
    // Date("2004-2-1").
    PSH_TIME day = {};
    day.year = 2004 - 1900;
    day.month = 1;
    day.day = 1;
    const uint32_t date = g.constants.item(6, &day, sizeof day);
    qwlib::Typedef t;
    // The constants cover each way a value is stored. The -5 sits inline as 32 bits and must come
    // back signed, and the inline 16-bit 1 of type 7 is written as TRUE. The string and the date
    // are references into the group's constant pool, marked by kConstGroupBit.
    t.cls("n_remote", 0x8000)
        .super(0x4063)
        .field("il_count", qwlib::T_LONG)
        .constant("lc_max", qwlib::T_LONG, qwlib::kConstInline32, static_cast<uint32_t>(-5))
        .constant("lb_on", 7, qwlib::kConstInline16, 1)
        .constant("ls_say", qwlib::T_STRING, qwlib::kConstPooled, qwlib::kConstGroupBit | text)
        .constant("ld_start", 12, qwlib::kConstPooled, qwlib::kConstGroupBit | date)
        .function("of_get", qwlib::T_LONG)
        .arg("a", qwlib::T_INT)
        .code("SM_RETURN 0 0");
    // The system classes are passed in because the ancestor, 0x4063, is one of them and is not
    // declared in t.
    qwlib::assign_vtables(t, &qwlib::system_typedef());
    g.tail = qwlib::tables(qwlib::SymBlock(), t);
    qwlib::Library lib;
    lib.add("n_remote.udo", g.serialize());
    const std::string path = write(lib, "remote.qwl");
    project({path}, "n_remote");
    void* face = nullptr;
    ASSERT_EQ(ob_find_class_definition(s, "n_remote", nullptr, 0, &face), 0);
    ASSERT_NE(qw::component::adopt_definition_face(face), nullptr);
    // Holds a reference of the test's own across all the calls below. The Release on the last line
    // matches it.
    static_cast<QWIUnknown*>(face)->AddRef();

    // The target holds a stale entry: without recreate it stays, with recreate it goes.
    qwlib::Library old;
    old.add("n_stale.udo", user_object("n_stale").serialize());
    const std::string target = write(old, "iface.qwl");
    Nameless nameless;
    // The order matters: the session is taken from the first object, so the real class has to come
    // before the nameless one.
    void* objects[] = {face, &nameless.face};
    ASSERT_EQ(ob_create_interface_in_library(objects, 2, target.c_str(), "interfaces", 0), 0);
    EXPECT_EQ(entries_of(target), (Strings{"n_remote.srx", "n_remote.xxy", "n_stale.udo"}))
        << "the nameless object is skipped";
    const qwlib::Bytes written = entry_bytes(target, "n_remote.srx");
    ASSERT_FALSE(written.empty());
    // Unlike the proxy form, the plain form keeps the class's name and ancestor, writes the
    // constants with their values, and has neither ProxyName nor SetConnect.
    EXPECT_EQ(std::string(written.begin(), written.end() - 1),
              "\r\nglobal type n_remote from nonvisualobject\r\npublic:\r\n// public instance variables\r\n"
              "   long il_count\r\n   Constant long lc_max = -5\r\n   Constant boolean lb_on = TRUE\r\n"
              "   Constant string ls_say = \"say ~\"hi~\"~~~tnow\"\r\n"
              "   Constant date ld_start = Date(\"2004-2-1\")\r\n// events\r\nend type\r\n\r\nforward prototypes\r\npublic:\r\n"
              "   // public scripts from n_remote\r\n   function long of_get (integer a)\r\nend prototypes\r\n\r\n");
    unsigned long count = 0;
    // The interfaces were compiled into another library, and this checks that the target was not
    // left on the session's list. The list belongs to the caller, so it is freed from the same
    // storage, after its last use.
    char** list = ob_get_liblist(s, &count);
    ASSERT_EQ(count, 1u) << "the session's library list as it was";
    EXPECT_STREQ(list[0], path.c_str());
    qwstg_fee(storage, list);

    // The last argument asks for the library to be made anew, which is why n_stale.udo is gone
    // now. The count of 1 leaves the nameless object out.
    ASSERT_EQ(ob_create_interface_in_library(objects, 1, target.c_str(), "interfaces", 1), 0);
    EXPECT_EQ(entries_of(target), (Strings{"n_remote.srx", "n_remote.xxy"})) << "made anew";

    // No class: the library alone is prepared, with no session to do it in.
    const auto is_library = [&](const std::string& path) {
        // Whether the open succeeds is the whole test. It shows that a real library exists, which
        // an empty list of entries alone would not make plain.
        LMI_LIBRARY* lib = LMI_OpenLibrary(storage, path.c_str(), LMI_MODE_READ, 0);
        if (lib)
            LMI_CloseLibrary(lib);
        return lib != nullptr;
    };
    // With a count of 0 the array is not needed, and the calls below pass null for it.
    EXPECT_EQ(ob_create_interface_in_library(objects, 0, target.c_str(), nullptr, 0), 0);
    EXPECT_EQ(entries_of(target), (Strings{"n_remote.srx", "n_remote.xxy"})) << "an existing library is kept";
    EXPECT_EQ(ob_create_interface_in_library(nullptr, 0, target.c_str(), nullptr, 1), 0);
    EXPECT_TRUE(is_library(target));
    EXPECT_EQ(entries_of(target), Strings{}) << "made anew, empty";
    const std::string fresh = folder + "fresh.qwl";
    EXPECT_EQ(ob_create_interface_in_library(nullptr, 0, fresh.c_str(), "none yet", 0), 0);
    EXPECT_TRUE(is_library(fresh)) << "made";
    EXPECT_EQ(entries_of(fresh), Strings{});
    DeleteFileA(fresh.c_str());
    const std::string plain = folder + "plain.txt";
    // The file is opened without sharing, so it must be closed before the call, or the call could
    // not open it and would fail for the wrong reason. The 13 bytes are the text without its
    // terminating zero.
    HANDLE file = CreateFileA(plain.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written_bytes = 0;
    WriteFile(file, "not a library", 13, &written_bytes, nullptr);
    CloseHandle(file);
    EXPECT_EQ(ob_create_interface_in_library(nullptr, 0, plain.c_str(), nullptr, 0), static_cast<long>(0x80004005ul))
        << "a file that is no library";
    DeleteFileA(plain.c_str());
    EXPECT_EQ(ob_create_interface_in_library(nullptr, 0, nullptr, nullptr, 0), static_cast<long>(0x80004005ul));
    // The same two objects in reverse order. Second in the list, the nameless object was skipped;
    // first, it makes the whole call fail, and the valid class after it does not help.
    void* first_nameless[] = {&nameless.face, face};
    EXPECT_EQ(ob_create_interface_in_library(first_nameless, 2, target.c_str(), nullptr, 0),
              static_cast<long>(0x80004005ul))
        << "the first object must tell the session";
    static_cast<QWIUnknown*>(face)->Release();
}

}  // namespace
}  // namespace diagtest

namespace diagtest {
namespace {

// A class compiled again keeps the modification time of the compiled entry it replaces, unless
// that entry was stored in a format older than the one that holds the time.
TEST_F(CompileDriver, ARecompiledClassKeepsTheStoredModificationTime)
{
    // Both classes start with the same stamp and differ only in format version, so the version
    // alone decides whether the stamp survives.
    const struct {
        const char* name;
        uint32_t version;
        bool kept;
    } cases[] = {
        {"n_cur", qwlib::kFormatVersion, true},
        {"n_old", qwlib::kFormatVersion - 1, false},
    };
    qwlib::Library lib;
    for (const auto& c : cases) {
        qwlib::Group old = user_object(c.name);
        old.version = c.version;
        old.modified = 12345;
        lib.add(std::string(c.name) + ".udo", old.serialize());
        // The source is stored beside the old compiled entry, because the compile needs it to
        // replace that entry.
        lib.add(std::string(c.name) + ".sru",
                text_bytes(std::string("global type ") + c.name + " from nonvisualobject\r\nend type\r\n"));
    }
    const std::string path = write(lib, "stamps.qwl");
    project({path}, "n_cur");
    for (const auto& c : cases) {
        const std::string entry = std::string(c.name) + ".udo";
        ASSERT_EQ(ob_compile_lib_entry(s, path.c_str(), entry.c_str(), 1), 1) << c.name;
        long error = 0;
        OB_GROUP_HEADER_INFO* header = ob_read_group_header(s, path.c_str(), entry.c_str(), &error);
        ASSERT_NE(header, nullptr) << c.name;
        // Holds for n_old too: the recompiled entry is stored in the current format, whatever the
        // version of the one it replaced.
        EXPECT_EQ(header->version, qwlib::kFormatVersion) << c.name;
        // Compares two truth values, so the check works both ways: n_cur must still carry 12345,
        // and n_old must carry some other time.
        EXPECT_EQ(header->modified == 12345, c.kept) << c.name;
        // The header is handed over to the caller and has to be freed after the last read from it.
        ob_free_memory(s, header);
    }
}

}  // namespace
}  // namespace diagtest

namespace diagtest {
namespace {

// A class whose "proxyname" variable holds a name gets its interface under that name, compiled
// into the same library; the interface connects to the class by the class's own name.
TEST_F(CompileDriver, AClassNamingAProxyGetsItsInterface)
{
    qwlib::Library lib;
    lib.add("n_far.sru", text_bytes("global type n_far from nonvisualobject\r\n"
                                    "   string proxyname = \"n_farproxy\"\r\nend type\r\n"));
    lib.add("n_near.sru", text_bytes("global type n_near from nonvisualobject\r\n"
                                     "   string proxyname = \"\"\r\nend type\r\n"));
    const std::string path = write(lib, "far.qwl");
    project({path}, "n_far");
    // A single compile call makes three entries: n_far.udo, the interface source n_farproxy.srx,
    // and n_farproxy.xxy compiled from it.
    ASSERT_EQ(ob_compile_lib_entry(s, path.c_str(), "n_far.udo", 1), 1);
    EXPECT_EQ(entries_of(path), (Strings{"n_far.sru", "n_far.udo", "n_farproxy.srx", "n_farproxy.xxy", "n_near.sru"}));
    const qwlib::Bytes written = entry_bytes(path, "n_farproxy.srx");
    const std::string text(written.begin(), written.end());
    EXPECT_NE(text.find("global type n_farproxy from NonVisualObject\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("private string ProxyName = \"n_far\"\r\n"), std::string::npos) << text;

    // Only n_near.udo is added to the five entries already there. An interface would have brought
    // two more entries and made the count 8.
    ASSERT_EQ(ob_compile_lib_entry(s, path.c_str(), "n_near.udo", 1), 1);
    EXPECT_EQ(entries_of(path).size(), 6u) << "an empty proxy name makes no interface";
}

// A proxy name holding a quote, a tilde or a tab is written as an escaped literal, so the interface
// still compiles and its ProxyName reads back as the name itself.
TEST_F(CompileDriver, AProxyNameIsWrittenAsAnEscapedLiteral)
{
    qwlib::Library lib;
    lib.add("n_odd.sru", text_bytes("global type n_odd from nonvisualobject\r\nend type\r\n"));
    const std::string path = write(lib, "odd.qwl");
    project({path}, "n_odd");
    // The class is compiled first because the interface is made from the loaded group, not from
    // the source entry.
    ASSERT_EQ(ob_compile_lib_entry(s, path.c_str(), "n_odd.udo", 1), 1);
    OB_GROUP* group = ob_loader_find_group(s, path.c_str(), "n_odd.udo", OB_LOCK_NONE, 0);
    ASSERT_NE(group, nullptr);
    const unsigned long handle = ob_class_reference(s, group->id, "n_odd");

    // Written as a literal, the quote becomes ~", the tilde ~~ and the tab ~t, which gives
    // "a~"b~~c~td". Left unescaped, the quote would end the literal early and the tilde would
    // start an escape.
    const char name[] = "a\"b~c\td";
    // The last argument replaces the class's own name as the value of ProxyName, so n_odd does not
    // appear there.
    ASSERT_EQ(ob_create_interface_class(s, handle, "n_oddproxy", path.c_str(), nullptr, name), 0);
    const qwlib::Bytes written = entry_bytes(path, "n_oddproxy.srx");
    const std::string text(written.begin(), written.end());
    EXPECT_NE(text.find("   private string ProxyName = \"a~\"b~~c~td\"\r\n"), std::string::npos) << text;

    OB_GROUP* proxy = ob_loader_find_group(s, path.c_str(), "n_oddproxy.xxy", OB_LOCK_NONE, 0);
    ASSERT_NE(proxy, nullptr) << "the interface compiled";
    const unsigned short class_id = ob_type_reference(s, proxy, "n_oddproxy");
    ASSERT_NE(class_id, OB_NO_CLASS);
    unsigned long count = 0, status = 0;
    OB_FIELD_INFO* fields = ob_get_type_field_info(s, proxy, class_id, &count, &status, 0);
    // A start value that no case expects, so a missing variable shows up differently from one that
    // holds an empty string.
    std::string value = "(none)";
    // The test on fields covers a null result. Names are compared without regard to case, as the
    // source writes ProxyName and the search uses proxyname.
    for (unsigned long i = 0; fields && i < count; ++i)
        if (fields[i].name && _stricmp(fields[i].name, "proxyname") == 0) {
            // The value is read through the group the field belongs to, given by its group_id. It
            // is copied into a std::string at once, so it remains usable after the field list is
            // freed.
            OT_DATA_NODE node = {fields[i].data, fields[i].flags, fields[i].type};
            const char* p = static_cast<const char*>(ot_get_node_data(s, &node, fields[i].group_id));
            value = p ? p : "";
        }
    if (fields)
        ob_free_memory(s, fields);
    EXPECT_EQ(value, name);
}

}  // namespace
}  // namespace diagtest
