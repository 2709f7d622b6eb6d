// Entry names and the object manager's listings: the extension of each object kind, source entry
// names, lists of a library's objects and of one kind's entries, and the lookup of global
// declarations over the library list.
#include "tests/libfiles/fixture.h"

#include <algorithm>

namespace {

using Names = libtest::SessionLibraryTest;
using List = std::vector<std::string>;

// Copies the texts, so the result stays valid after the list is freed. A null list gives an empty
// result, and the order of the nodes is kept, which lets callers check the order as well.
List texts_of(shlist* list)
{
    List out;
    for (shlist_node* node = list ? list->first : nullptr; node; node = node->next)
        out.push_back(static_cast<const char*>(node->data));
    return out;
}

TEST_F(Names, QualifiedNamesByClassCode)
{
    // Two codes, 16491 and 16483, share the extension "udo". Code 0 stands for a value that is no
    // object kind in this table and gets "grp", the same as 16499.
    const struct {
        unsigned short code;
        const char* expected;
    } cases[] = {
        {16492, "x.apl"}, {16498, "x.rfo"}, {16481, "x.fun"}, {16536, "x.men"}, {16482, "x.str"},
        {16491, "x.udo"}, {16483, "x.udo"}, {16500, "x.win"}, {16499, "x.grp"}, {0, "x.grp"},
    };
    for (const auto& c : cases) {
        char* name = ob_get_qualified_name(s, "x", c.code);
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, c.expected) << c.code;
        ob_free_memory(s, name);
    }
}

// The result keeps the name up to its last dot and adds "sr" and the lower-cased first letter of
// the extension: "n_proxy.XXY" gives "n_proxy.srx", and "a.b.udo" gives "a.b.sru". With no dot, or
// nothing after it, there is no letter to take and the result is null.
TEST_F(Names, SourceEntryNames)
{
    const struct {
        const char* entry;
        const char* expected;
    } cases[] = {
        {"w_main.win", "w_main.srw"}, {"n_proxy.XXY", "n_proxy.srx"}, {"app.apl", "app.sra"},
        {"a.b.udo", "a.b.sru"},       {"noext", nullptr},             {"dot.", nullptr},
    };
    for (const auto& c : cases) {
        char* name = ob_get_source_entry_name(s, c.entry);
        if (!c.expected) {
            EXPECT_EQ(name, nullptr) << c.entry;
            // A null result is the expected outcome here and leaves nothing to compare or free.
            continue;
        }
        ASSERT_NE(name, nullptr) << c.entry;
        EXPECT_STREQ(name, c.expected);
        ob_free_memory(s, name);
    }
}

TEST_F(Names, SanitizedNamesForGeneratedCode)
{
    // The buffer is filled with 'Z' first: nothing may be written past count - 1 and the terminator.
    const struct {
        const char* name;
        // The size of the buffer including the terminator: "abcdef" with 4 gives "abc", and 1
        // leaves room for the terminator alone.
        unsigned long count;
        // Some characters have a letter of their own, such as "." to "_" and "-" to "D"; others
        // become "X" and two hex digits, so "(" gives "X28". An escape that does not fit is cut:
        // "a" and byte E9 need five bytes with the terminator, and a count of 4 yields "aX".
        const char* expected;
    } cases[] = {
        {"w.a-b", 32, "w_aDb"},      {"#$%@", 32, "NLRA"},  {"\x01", 32, "H"},      {"AbC", 32, "abc"},
        {"\xE9", 32, "XE9"},         {"a\xE9", 4, "aX"},    {"a\xE9", 5, "aXE9"},   {"a_9", 32, "a_9"},
        {"abcdef", 4, "abc"},        {"x", 1, ""},         {"(a b)", 32, "X28aX20bX29"},
    };
    for (const auto& c : cases) {
        char out[40];
        memset(out, 'Z', sizeof out);
        ob_sanitize_qw_name(s, out, c.count, c.name);
        EXPECT_STREQ(out, c.expected) << c.name << " / " << c.count;
        // Index count is the first byte past the allowed area, so a changed 'Z' reveals an overrun
        // by one. The largest count, 32, stays inside the 40 bytes of the buffer.
        EXPECT_EQ(out[c.count], 'Z') << c.name << " / " << c.count;
    }
}

class Listings : public libtest::SessionLibraryTest {
protected:
    void SetUp() override
    {
        SessionLibraryTest::SetUp();
        // The entries are empty because these listings are checked by name alone. Some are there
        // to be left out: the source entries ".srp" and ".srw", the ".grp" and ".rfo" entries, and
        // "readme", which has no extension.
        library = make_library("objects.qwl", {{"app.apl", ""}, {"f_calc.fun", ""}, {"m_main.men", ""},
                                               {"s_rec.str", ""}, {"p_pipe.srp", ""}, {"u_base.udo", ""},
                                               {"w_main.win", ""}, {"w_main.srw", ""}, {"x_proxy.xxy", ""},
                                               {"_typedef.grp", ""}, {"d_emp.rfo", ""}, {"d_note.dat", ""},
                                               {"w_other.win", ""}, {"readme", ""}});
    }
    std::string library;
};

TEST_F(Listings, ObjectListsSelectByExtension)
{
    const List always = {"f_calc.fun", "m_main.men", "s_rec.str", "u_base.udo", "w_main.win", "w_other.win",
                         "x_proxy.xxy"};
    const struct {
        long application;
        long grid;
        List extra;
    } cases[] = {
        {0, 0, {}},
        {1, 0, {"app.apl"}},
        {0, 1, {"d_note.dat"}}, // grid objects are ".rfo": the letter "d" finds no grid object
        {1, 1, {"app.apl", "d_note.dat"}},
    };
    for (const auto& c : cases) {
        shlist* list = ob_list_lib_objects(s, library.c_str(), c.application, c.grid);
        ASSERT_NE(list, nullptr);
        List expected = always;
        // Just the expected names are sorted, not the returned list. The comparison therefore also
        // requires the listing to come in name order, with "app.apl" first and "d_note.dat"
        // between it and "f_calc.fun".
        expected.insert(expected.end(), c.extra.begin(), c.extra.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(texts_of(list), expected) << c.application << c.grid;
        ob_free_lib_object_list(s, list);
    }
    EXPECT_EQ(ob_list_lib_objects(s, path("absent.qwl").c_str(), 1, 1), nullptr);
}

TEST_F(Listings, EntriesByPattern)
{
    shlist* list = shlist_new(storage, nullptr);
    // The list passed in is filled through the callback. The escaped dot and the "$" tie the match
    // to the end of the name, so "w_main.srw" stays out. The return value is 1 here and 0 for a
    // library that does not exist.
    EXPECT_EQ(ob_list_lib_entries(s, library.c_str(), list, ob_get_group_in_list, ".+\\.win$"), 1);
    EXPECT_EQ(texts_of(list), (List{"w_main.win", "w_other.win"}));
    EXPECT_EQ(ob_list_lib_entries(s, path("absent.qwl").c_str(), list, ob_get_group_in_list, ".*"), 0);
    ob_free_lib_object_list(s, list);
}

TEST_F(Listings, NamesOfOneKind)
{
    // Starts at a value that no listing can produce, so the check for 2 proves that the call has
    // set it.
    long count = -1;
    char** names = ob_get_objnames_of_class_in_lib(s, 16500, library.c_str(), &count);
    ASSERT_NE(names, nullptr);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(names[0], "w_main.win");
    EXPECT_STREQ(names[1], "w_other.win");
    // One call gives back the result; the strings in the array are not freed separately.
    ob_free_memory(s, names);
    // The count still holds 2 from the call above, so the 0 expected next shows that a failed
    // listing resets it. An empty library gives the same null and 0, which means that callers
    // cannot tell the two apart by the result.
    EXPECT_EQ(ob_get_objnames_of_class_in_lib(s, 16536, path("absent.qwl").c_str(), &count), nullptr);
    EXPECT_EQ(count, 0);
    std::string empty = make_library("empty.qwl");
    EXPECT_EQ(ob_get_objnames_of_class_in_lib(s, 16481, empty.c_str(), &count), nullptr);
    EXPECT_EQ(count, 0);
}

// A reader of global symbols as the group layer provides one: each entry's content is the list of
// names it declares ("+name") and references ("-name"), one per line.
struct FakeReader {
    // Static because the reader is installed as a pair of plain functions with no object behind
    // them. A test sets it to 0 before it counts.
    static int reads;
    static OB_GROUP* read(obthis* s, const char* library, const char* entry)
    {
        LMI_LIBRARY* lib = LMI_OpenLibrary(s->storage, library, LMI_MODE_READ, 0);
        if (!lib) return nullptr;
        std::string text = libtest::LibraryTest::read_entry(lib, entry);
        LMI_CloseLibrary(lib);
        ++reads;
        auto* g = static_cast<OB_GROUP*>(qwstg_alc(s->storage, sizeof(OB_GROUP), nullptr));
        memset(g, 0, sizeof *g);
        g->conpool = ob_init_conpool(s, OB_CONPOOL_ITEMS_GROUP, nullptr);
        g->glbsym = ob_init_glbsym(s, 10, nullptr);
        size_t at = 0;
        // Cuts the text at line ends: in "+f_calc\n-gv_shared\n" the first end is 7, and the next
        // line starts at 8. A last line without a line end runs to the end of the text. Lines
        // shorter than two characters are skipped, as they hold no name after the mark.
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(at, end - at);
            at = end + 1;
            if (line.size() < 2) continue;
            unsigned long mark = line[0] == '+' ? OB_GLBSYM_DECLARATION : OB_GLBSYM_REFERENCE;
            ob_add_glbsym_var(s, g, line.c_str() + 1, mark, 0, 0xFFFF, 0xC000, 0xFFFF);
        }
        return g;
    }
    // Both tables are reached through the group, so they go first and the group's own memory last.
    static void release(obthis* s, OB_GROUP* g)
    {
        ob_del_glbsym(s, g->glbsym);
        ob_del_conpool(s, g->conpool);
        qwstg_fee(s->storage, g);
    }
};
int FakeReader::reads = 0;

TEST_F(Names, GlobalDeclarationsOverTheLibraryList)
{
    std::string first = make_library("first.qwl", {{"f_calc.fun", "+f_calc\n-gv_shared\n"},
                                                   {"n_globals.udo", "+gv_shared\n+Both\n"},
                                                   {"d_emp.rfo", "+not_a_group\n"}});
    std::string second = make_library("second.qwl", {{"w_main.win", "+w_main\n+both\n"}, {"readme.txt", "+text\n"}});
    add_to_liblist(first);
    add_to_liblist(second);
    // The exchange takes no session, so the reader is not tied to this test's one. The previous
    // reader is kept and put back at the end, or later code would go on using the fake.
    const OB_GLBSYM_READER saved = ob_exchange_glbsym_reader({FakeReader::read, FakeReader::release});
    FakeReader::reads = 0;
    OB_GLOBDECL_LIST* list = ob_build_globdecl_hash_list(s);
    ASSERT_NE(list, nullptr);
    // The three are "f_calc.fun", "n_globals.udo" and "w_main.win". The ".rfo" and ".txt" entries
    // also contain declarations, so reading them by mistake would make their names turn up in the
    // search for absent names below.
    EXPECT_EQ(FakeReader::reads, 3) << "only entries that hold a group are read";

    const struct {
        const char* name;
        const char* entry;
        // Zero-based position of the dot in the entry name, which is also the length of the name
        // before it: 6 for "f_calc.fun", 9 for "n_globals.udo".
        long dot;
        const std::string* library;
    } found[] = {
        {"f_calc", "f_calc.fun", 6, &first},
        {"GV_SHARED", "n_globals.udo", 9, &first},
        {"both", "n_globals.udo", 9, &first}, // the first library in list order
        {"W_Main", "w_main.win", 6, &second},
    };
    // The searches differ in case from the declarations on purpose. "GV_SHARED" must lead to
    // "n_globals.udo", although "f_calc.fun" names it too, because that entry merely references
    // it.
    for (const auto& f : found) {
        OB_GLOBDECL_HIT* hit = ob_search_globdecl_hash_list(s, list, f.name);
        ASSERT_NE(hit, nullptr) << f.name;
        EXPECT_STREQ(hit->entry_name, f.entry);
        EXPECT_EQ(hit->dot_position, f.dot);
        EXPECT_STREQ(hit->library_name, f.library->c_str());
    }
    for (const char* absent : {"not_a_group", "text", "nothing"})
        EXPECT_EQ(ob_search_globdecl_hash_list(s, list, absent), nullptr) << absent;
    // Freed after the last use of a hit, and before the fake reader is taken out.
    ob_free_globdecl_hash_list(s, list);
    ob_exchange_glbsym_reader(saved);
}

}  // namespace
