// The library built-ins over a source and a compiled library made with the library-file calls:
// the listings, exports, creation and deletion, LibraryImport's refusals and the library list.
#include "tests/builtins_files/file_fixture.h"

#include <ctime>

#include "objects/libfiles.h"
#include "tests/support/qwlib/library.h"
#include "tests/support/qwlib/types_model.h"
#include "values/formats.h"
#include "values/values.h"

namespace qwt {
namespace {

// Exercises the library built-ins on two libraries that SetUp fills through the LMI calls: a
// source library and a compiled one, each also holding an entry of the other sort. write_entries
// adds entries, stamp rebuilds the date and time column that a listing should show, and listing
// calls a directory built-in and returns its text. The tests then cover listings, export, creation
// and deletion, import, the library list and the secured session. Those that switch the session's
// mode or security put it back at their end.
class Libraries : public FileBuiltins {
protected:
    void SetUp() override
    {
        // The base fixture comes first because folder_ and the session's storage are used right
        // below.
        FileBuiltins::SetUp();
        source_ = folder_ + "\\src.qwl";
        compiled_ = folder_ + "\\app.qwd";
        ASSERT_EQ(LMI_CreateLibrary(s()->storage, source_.c_str(), "source"), 0);
        ASSERT_EQ(LMI_CreateLibrary(s()->storage, compiled_.c_str(), "compiled"), 0);
        // The w_main.win entry is out of place in a source library on purpose: the listings must
        // leave it out.
        write_entries(source_, {{"w_main.srw", "window text", "main\twindow\r\nline"},
                                {"f_one.srf", "function text", "one"},
                                {"d_rows.vud", "grid text", ""},
                                {"w_main.win", "compiled window", "x"}});
        write_entries(compiled_, {{"w_main.win", "w", "compiled"},
                                  {"f_one.fun", "f", ""},
                                  {"p_move.srp", "p", "pipe"},
                                  {"w_main.srw", "source in a compiled library", "s"}});
    }
    struct Entry {
        const char* name;
        const char* data;
        const char* comment;
    };
    void write_entries(const std::string& library, std::vector<Entry> entries)
    {
        // Opens and closes the library on each call, so a test can add entries later and the
        // built-ins find the library closed.
        LMI_LIBRARY* lib = LMI_OpenLibrary(s()->storage, library.c_str(), LMI_MODE_WRITE, 0);
        ASSERT_NE(lib, nullptr);
        for (const Entry& e : entries) {
            ASSERT_EQ(LMI_OpenEntry(lib, e.name, LMI_MODE_WRITE, e.comment), 0) << e.name;
            // The length comes from strlen, so the terminating zero is not stored and an export
            // gives back exactly this text.
            LMI_WriteEntry(lib, e.data, static_cast<long>(strlen(e.data)));
            LMI_CloseEntry(lib);
        }
        LMI_CloseLibrary(lib);
    }
    // The date and time column of an entry, from its modification time in local time.
    std::string stamp(const std::string& library, const char* entry)
    {
        LMI_LIBRARY* lib = LMI_OpenLibrary(s()->storage, library.c_str(), LMI_MODE_READ, 0);
        LMI_ENTRY_INFO info;
        std::string name = entry;
        LMI_EntryInformation(lib, name.data(), &info);
        LMI_CloseLibrary(lib);
        const time_t modified = static_cast<time_t>(info.modified);
        // std::localtime returns a pointer to shared storage that a later call may overwrite, so
        // the result is copied.
        const std::tm local = *std::localtime(&modified);
        PSH_TIME t = {};
        // tm_year counts from 1900 and tm_mon from 0, so 99 and 0 become year 1999, month 1. The
        // time parts stay zero because the clock time is added separately by strftime.
        shdtBuildTime(&t, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, 0, 0, 0, 0);
        unsigned char mask[64] = {};
        shformatCmplDateTimeMask(mask, "[GENERAL]", sizeof mask);
        char date[64] = "";
        shformatDateTime(date, sizeof date, mask, &t, 0);
        char time_text[16];
        std::strftime(time_text, sizeof time_text, "%H:%M:%S", &local);
        return std::string(date) + " " + time_text;
    }
    std::string listing(Builtin builtin, const std::string& library, long kind)
    {
        return text(call(builtin, {string_(library), int_(kind)}));
    }
    std::string source_, compiled_;
};

TEST_F(Libraries, ListingsOfSourceAndCompiledLibraries)
{
    const std::string w = stamp(source_, "w_main.srw");
    // The tab gives one blank and the CR and LF one each, so "main\twindow\r\nline" shows two
    // blanks before "line". The plain listing leaves the last column empty, where the Ex form
    // names the kind.
    EXPECT_EQ(listing(fnLibraryDirectory, source_, 10), "w_main\t" + w + "\tmain window  line\t\n")
        << "the window once, by its source; tabs and line ends of the comment made blanks";
    EXPECT_EQ(listing(fnLibraryDirectoryEx, source_, 10), "w_main\t" + w + "\tmain window  line\tWindow\n");
    // Kind 0 asks for all kinds. The rows come back by name, d_rows, f_one, w_main, although SetUp
    // wrote w_main first.
    EXPECT_EQ(listing(fnLibraryDirectoryEx, source_, 0),
              "d_rows\t" + stamp(source_, "d_rows.vud") + "\t\tRowframe\n" + "f_one\t" + stamp(source_, "f_one.srf") +
                  "\tone\tFunction\n" + "w_main\t" + w + "\tmain window  line\tWindow\n")
        << "in the library's order, and a source library lists only its source entries";
    EXPECT_EQ(listing(fnLibraryDirectory, source_, 2), "d_rows\t" + stamp(source_, "d_rows.vud") + "\t\t\n")
        << "a grid definition by its source entry";

    const std::string cw = stamp(compiled_, "w_main.win");
    EXPECT_EQ(listing(fnLibraryDirectory, compiled_, 10), "w_main\t" + cw + "\tcompiled\t\n");
    // With kind 0 a compiled library also shows its source entries, so w_main appears twice, .srw
    // before .win. With kind 10 above, only the compiled one is listed.
    EXPECT_EQ(listing(fnLibraryDirectoryEx, compiled_, 0),
              "f_one\t" + stamp(compiled_, "f_one.fun") + "\t\tFunction\n" + "p_move\t" +
                  stamp(compiled_, "p_move.srp") + "\tpipe\tPipeline\n" + "w_main\t" + stamp(compiled_, "w_main.srw") +
                  "\ts\tWindow\n" + "w_main\t" + cw + "\tcompiled\tWindow\n");
    // A library that cannot be found gives an empty text, whereas a null argument gives a null
    // result.
    EXPECT_EQ(listing(fnLibraryDirectory, folder_ + "\\missing.qwl", 0), "");
    EXPECT_TRUE(is_null(call(fnLibraryDirectory, {string_(source_), null_of(OT_TYPE_INT)})));
}

TEST_F(Libraries, ExportCreateAndDelete)
{
    // The kind codes here are not those of the listings: a window is 9 for LibraryExport but 10
    // for LibraryDirectory, and a grid is 1 here but 2 there.
    EXPECT_EQ(text(call(fnLibraryExport, {string_(source_), string_("w_main"), int_(9)})), "window text");
    EXPECT_EQ(text(call(fnLibraryExport, {string_(source_), string_("f_one"), int_(2)})), "function text");
    EXPECT_EQ(text(call(fnLibraryExport, {string_(source_), string_("d_rows"), int_(1)})), "grid text");
    EXPECT_EQ(text(call(fnLibraryExport, {string_(source_), string_("w_main"), int_(10)})), "") << "no such code";
    EXPECT_EQ(text(call(fnLibraryExport, {string_(source_), string_("w_none"), int_(9)})), "");
    EXPECT_EQ(text(call(fnLibraryExport, {string_(folder_ + "\\missing.qwl"), string_("w_main"), int_(9)})), "");

    const std::string made = folder_ + "\\made.qwl";
    EXPECT_EQ(as_int(call(fnLibraryCreate, {string_(made), string_("a comment")})), 1);
    EXPECT_EQ(as_int(call(fnLibraryCreate, {string_(made)})), -1) << "it exists";
    EXPECT_EQ(as_int(call(fnLibraryDelete, {string_(made)})), 1);
    EXPECT_EQ(as_int(call(fnLibraryDelete, {string_(made)})), -1);

    // Adds the compiled half beside d_rows.vud, so that the deletion below has a pair to remove.
    write_entries(source_, {{"d_rows.rfo", "compiled grid", ""}});
    // Kind 9 stands for a window in LibraryExport, yet the grid d_rows is what gets deleted.
    EXPECT_EQ(as_int(call(fnLibraryDelete, {string_(source_), string_("d_rows"), int_(9)})), 1)
        << "the kind does not choose: the grid definition's pair goes";
    EXPECT_EQ(listing(fnLibraryDirectory, source_, 2), "");
    EXPECT_EQ(as_int(call(fnLibraryDelete, {string_(source_), string_("d_rows"), int_(1)})), -1) << "gone already";
}

TEST_F(Libraries, ImportRefusals)
{
    // The old text shows whether a call wrote to the variable: a refusal must replace it, even if
    // only with an empty text.
    auto errors = string_var("old");
    // The blank makes the entry name invalid, and the name's own message comes back rather than a
    // complaint about the syntax text, which is no valid definition either.
    EXPECT_EQ(as_int(call(fnLibraryImport,
                          {string_(source_), string_("bad name"), int_(0), string_("syntax"), by_ref(*errors)})),
              -1);
    EXPECT_EQ(text_of(*errors), "Invalid entry name");
    EXPECT_EQ(as_int(call(fnLibraryImport,
                          {string_(source_), string_("d_new"), int_(3), string_("syntax"), by_ref(*errors)})),
              -1);
    EXPECT_EQ(text_of(*errors), "") << "a kind it does not import";
    EXPECT_TRUE(is_null(call(fnLibraryImport,
                             {string_(source_), string_("d_new"), int_(0), null_of(OT_TYPE_STRING), by_ref(*errors)})));
}

TEST_F(Libraries, ImportCompilesTheGridAndWritesItsSourceAndCompiledEntries)
{
    const std::string syntax = "release 9;\ndetail(height=20)\ntable(column=(type=long name=a))\n"
                               "column(band=detail id=1 name=a x=1 y=1 width=50 height=18)\n";
    auto errors = string_var("old");
    EXPECT_EQ(as_int(call(fnLibraryImport, {string_(source_), string_("d_new"), int_(0), string_(syntax),
                                            by_ref(*errors), string_("imported grid")})),
              1);
    EXPECT_EQ(text_of(*errors), "");
    LMI_LIBRARY* lib = LMI_OpenLibrary(s()->storage, source_.c_str(), LMI_MODE_READ, 0);
    ASSERT_NE(lib, nullptr);
    // A std::string is used because LMI_EntryInformation is given a writable character pointer,
    // which a literal cannot supply.
    std::string name = "d_new.vud";
    LMI_ENTRY_INFO info;
    ASSERT_EQ(LMI_EntryInformation(lib, name.data(), &info), 0);
    EXPECT_STREQ(info.comment, "imported grid");
    ASSERT_EQ(LMI_OpenEntry(lib, name.data(), LMI_MODE_READ, nullptr), 0);
    // Sized from the entry's recorded length before reading; comparing the whole string with the
    // syntax then also proves that the two lengths agree.
    std::string stored(info.length, '\0');
    EXPECT_EQ(LMI_ReadEntry(lib, &stored[0], static_cast<long>(info.length)), static_cast<long>(syntax.size()));
    EXPECT_EQ(stored, syntax);
    LMI_CloseEntry(lib);
    // One import must leave two entries under the same base name: .vud with the source and .rfo
    // with the compiled form.
    name = "d_new.rfo";
    EXPECT_EQ(LMI_EntryInformation(lib, name.data(), &info), 0) << "the compiled definition";
    EXPECT_GT(info.length, 0u);
    LMI_CloseLibrary(lib);
    EXPECT_EQ(text(call(fnLibraryExport, {string_(source_), string_("d_new"), int_(1)})), syntax)
        << "the imported grid's source exports";

    // A syntax the compiler refuses: its error text, and no entry is written.
    EXPECT_EQ(as_int(call(fnLibraryImport, {string_(source_), string_("d_bad"), int_(0),
                                            string_("release 9;\ntable(column=(type=nosuchtype name=a))\n"),
                                            by_ref(*errors)})),
              -1);
    // The wording belongs to the compiler, so only the presence of a text is checked.
    EXPECT_NE(text_of(*errors), "");
    lib = LMI_OpenLibrary(s()->storage, source_.c_str(), LMI_MODE_READ, 0);
    name = "d_bad.vud";
    // Zero means that the entry was found, so a nonzero answer proves that the failed import left
    // no source behind.
    EXPECT_NE(LMI_EntryInformation(lib, name.data(), &info), 0);
    LMI_CloseLibrary(lib);
}

TEST_F(Libraries, TheLibraryListInTheRuntimeModeOnly)
{
    const long mode = ob_get_mode(s());
    // Any mode but the runtime one will do; one past it is used here.
    ob_set_mode(s(), OB_MODE_RUNTIME + 1);
    EXPECT_EQ(as_int(call(fnSetLibraryList, {string_(source_)})), -1);
    EXPECT_EQ(as_int(call(fnAddToLibraryList, {string_(source_)})), -1);
    EXPECT_EQ(text(call(fnGetLibraryList, {})), "") << "nothing changed";

    ob_set_mode(s(), OB_MODE_RUNTIME);
    EXPECT_EQ(as_int(call(fnAddToLibraryList, {string_(" , ,")})), -2) << "no names left";
    // The blanks around the first name are there to be trimmed, as the list read back below has
    // none.
    EXPECT_EQ(as_int(call(fnSetLibraryList, {string_(" " + source_ + " ," + compiled_)})), 1);
    char executable[MAX_PATH];
    GetModuleFileNameA(nullptr, executable, MAX_PATH);
    // The running executable's path stands first in the list without having been passed.
    EXPECT_EQ(text(call(fnGetLibraryList, {})), std::string(executable) + "," + source_ + "," + compiled_);

    std::string many;
    for (int i = 0; i < 500; ++i)
        many += (i ? "," : "") + source_;
    // The loop makes 500 names, and the executable's own brings them to 501, which is refused as a
    // whole and not shortened.
    EXPECT_EQ(as_int(call(fnSetLibraryList, {string_(many)})), -2) << "501 names with the executable's";
    // Here the argument alone holds 501 names: the 500 from the loop and one more.
    EXPECT_EQ(as_int(call(fnAddToLibraryList, {string_(many + "," + source_)})), -2) << "501 names";
    EXPECT_EQ(text(call(fnGetLibraryList, {})), std::string(executable) + "," + source_ + "," + compiled_)
        << "no list was cut";
    ob_set_mode(s(), mode);
}

// A library that the new list leaves out keeps its place while a class group of it has live
// instances: -2, and the list stays as it was.
TEST_F(Libraries, SetLibraryListRefusesToDropALibraryInUse)
{
    // Builds a minimal compiled group for class w_a. The symbol and the class definition must
    // share the number 0x8001, and the class names 0x8000, defined just before it, as its
    // ancestor.
    qwlib::Group group("w_a");
    group.glbsyms.push_back({"w_a", 0xFFFF, 0, 0x8001, qwlib::kDeclClass});
    qwlib::Typedef t;
    t.cls("w_a_root", 0x8000);
    t.cls("w_a", 0x8001).super(0x8000);
    group.tail = qwlib::tables(qwlib::SymBlock(), t);
    qwlib::Library lib;
    lib.add("w_a.win", group.serialize());
    const std::string in_use = folder_ + "\\in_use.qwd";
    ASSERT_TRUE(lib.write_file(in_use));

    const long mode = ob_get_mode(s());
    ob_set_mode(s(), OB_MODE_RUNTIME);
    ASSERT_EQ(as_int(call(fnSetLibraryList, {string_(in_use + "," + compiled_)})), 1);
    const std::string listed = text(call(fnGetLibraryList, {}));
    // The group is looked up for its id, under which an instance is then registered.
    OB_GROUP* g = ob_loader_find_group(s(), in_use.c_str(), "w_a.win", OB_LOCK_NONE, 0);
    ASSERT_NE(g, nullptr);
    int instance = 0;
    // Registering an instance is what puts the library in use. The address of a local int is
    // enough here, since no script code runs on it.
    ASSERT_GE(ob_add_group_instance(s(), g->id, reinterpret_cast<OB_RTINST*>(&instance)), 0);
    EXPECT_EQ(as_int(call(fnSetLibraryList, {string_(compiled_)})), -2);
    EXPECT_EQ(text(call(fnGetLibraryList, {})), listed);
    // Order does not matter to the check: a list that still contains the library is accepted
    // although it has moved from before compiled_ to after it.
    EXPECT_EQ(as_int(call(fnSetLibraryList, {string_(compiled_ + "," + in_use)})), 1) << "kept in another place";
    // Index 0 is the first instance, the only one this test added; with it gone, the call that was
    // refused above succeeds.
    ob_remove_group_instance(s(), g->id, 0);
    EXPECT_EQ(as_int(call(fnSetLibraryList, {string_(compiled_)})), 1) << "no longer in use";
    ob_set_mode(s(), mode);
}

TEST_F(Libraries, ASecuredSessionRefusesAllButGetLibraryList)
{
    const struct {
        const char* name;
        Builtin builtin;
    } cases[] = {
        {"LibraryCreate", fnLibraryCreate},       {"LibraryDelete", fnLibraryDelete},
        {"LibraryDirectory", fnLibraryDirectory}, {"LibraryDirectory", fnLibraryDirectoryEx},
        {"LibraryExport", fnLibraryExport},       {"LibraryImport", fnLibraryImport},
        {"SetLibraryList", fnSetLibraryList},     {"AddToLibraryList ", fnAddToLibraryList},
    };
    s()->security = OB_SECURE_MODE_ALL;
    for (const auto& c : cases) {
        long answer = -7;
        const OT_RETURN_VAL r = call(c.builtin, {string_(source_), string_("x"), int_(0)}, &answer);
        EXPECT_EQ(answer, 0) << c.name;
        EXPECT_EQ(take_errors(), std::vector<long>{69}) << c.name;
        // The names are those the messages use, not always those of the functions: the Ex listing
        // reports itself as LibraryDirectory, and the blank that ends "AddToLibraryList " gives
        // two blanks before "cannot".
        EXPECT_EQ(last_error_text().find(std::string("Function ") + c.name + " cannot"), 0u) << last_error_text();
        EXPECT_EQ(r.node.type, OT_TYPE_VOID) << c.name;
    }
    // The one exception: in the same secured session GetLibraryList answers 1 and raises no error.
    long answer = -7;
    call(fnGetLibraryList, {}, &answer);
    EXPECT_EQ(answer, 1);
    EXPECT_TRUE(take_errors().empty());
    s()->security = 0;
}

}  // namespace
}  // namespace qwt
