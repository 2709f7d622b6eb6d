// Build order over a project of small libraries: which entries are compiled, in which order and
// why (stamps of ancestors against the time a class was built, references at other levels,
// stored formats, unknown ancestors, full builds, grid sources), and the class hierarchy lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dlls/qwcore/wiring.h"
#include "diagnostics/diagnostics.h"
#include "objects/libfiles.h"
#include "tests/support/qwlib/group_model.h"
#include "tests/support/qwlib/library.h"
#include "tests/support/qwlib/types_model.h"
#include "tests/support/temp_folder.h"

namespace diagtest {
namespace {

constexpr uint16_t kAncestor = qwlib::kRefClass | 0x0400;
constexpr uint16_t kClassAtLevel1 = qwlib::kRefClass | (1 << 7);

// A compiled class entry: its main class (0x8001, on a root class of its own group), a stored
// stamp, the time it was built, and its references.
qwlib::Group cls(const std::string& name, uint32_t modified, uint32_t built, std::vector<qwlib::GlbSym> refs = {},
                 uint32_t version = qwlib::kFormatVersion)
{
    qwlib::Group g(name);
    g.version = version;
    g.modified = modified;
    g.built = built;
    g.glbsyms.push_back({name, 0xFFFF, 0, 0x8001, qwlib::kDeclClass});
    for (const auto& r : refs)
        g.glbsyms.push_back(r);
    qwlib::Typedef t;
    t.cls(name + "_root", 0x8000);
    t.cls(name, 0x8001).super(0x8000);
    g.tail = qwlib::tables(qwlib::SymBlock(), t);
    return g;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

class BuildOrder : public ::testing::Test {
protected:
    void SetUp() override
    {
        qw::qwcore::install_wiring();
        folder = qwt::make_temp_folder("qwbo_");
        storage = qwstg_begin(0);
        s = ob_mgr_init(sh_dbg_init(storage), storage);
        ob_set_mode(s, OB_MODE_DEVELOPMENT);

        // n_base was compiled again (stamp 500) after n_child was built on it (200); w_main holds
        // an n_child at level 1; f_calc is stored in a format older than the current one.
        qwlib::Library app;
        app.add("w_main.win", cls("w_main", 300, 300, {{"n_child", 0xFFFF, 0, 0, kClassAtLevel1}}).serialize());
        app.add("app.apl", cls("app", 100, 100).serialize());
        app.add("n_child.udo", cls("n_child", 150, 200, {{"n_base", 0xFFFF, 0, 0, kAncestor}}).serialize());
        app.add("n_base.udo", cls("n_base", 500, 500).serialize());
        app.add("f_calc.fun", cls("f_calc", 100, 100, {}, 0x00030000).serialize());
        app.add("n_orphan.udo", cls("n_orphan", 100, 100, {{"n_missing", 0xFFFF, 0, 0, kAncestor}}).serialize());
        app.add("n_sys.udo", cls("n_sys", 100, 100, {{"nonvisualobject", 0xFFFF, 0, 0, kAncestor}}).serialize());
        app.add("d_emp.vud", qwlib::Bytes{'x'});
        app_path = write(app, "app.qwl");
        // A deployed library: never compiled, but its classes are part of the hierarchy.
        qwlib::Library deployed;
        deployed.add("n_other.udo", cls("n_other", 100, 100, {{"n_child", 0xFFFF, 0, 0, kAncestor}}).serialize());
        deployed_path = write(deployed, "done.QWD");
        const char* names[] = {app_path.c_str(), deployed_path.c_str()};
        ASSERT_EQ(ob_set_liblist(s, names, 2), 1);
        char module[MAX_PATH];
        ASSERT_NE(GetFullPathNameA("qwcore.dll", MAX_PATH, module, nullptr), 0u);
        ASSERT_EQ(ob_open_typedef_group(s, module, "_typedef.grp", 0), 1);
    }
    void TearDown() override
    {
        ob_mgr_terminate(s);
        qwstg_end(storage);
        ob_free_group_loader_mgr();
        qwt::remove_temp_folder(folder);
    }
    std::string write(const qwlib::Library& lib, const std::string& file)
    {
        const std::string path = folder + file;
        EXPECT_TRUE(lib.write_file(path));
        return path;
    }
    Pairs compile_list(long kind, unsigned long* flags)
    {
        OB_CMP_ENTRY* entries = nullptr;
        const long count = ob_build_ordered_compile_list(s, kind, &entries, flags);
        Pairs out;
        for (long i = 0; i < count; ++i)
            out.emplace_back(entries[i].library, entries[i].entry);
        ob_free_ordered_compile_list(s, entries, count);
        return out;
    }
    std::vector<std::string> entries_of(const Pairs& pairs)
    {
        std::vector<std::string> out;
        for (const auto& [library, entry] : pairs) {
            EXPECT_EQ(library, app_path) << entry;
            out.push_back(entry);
        }
        return out;
    }
    static long position(const std::vector<std::string>& list, const std::string& entry)
    {
        auto it = std::find(list.begin(), list.end(), entry);
        return it == list.end() ? -1 : static_cast<long>(it - list.begin());
    }

    std::string folder, app_path, deployed_path;
    qwstg_context* storage = nullptr;
    obthis* s = nullptr;
};

TEST_F(BuildOrder, OnlyOutOfDateEntriesAreListedAfterWhatTheyDependOn)
{
    unsigned long flags = 0xFF;
    const std::vector<std::string> list = entries_of(compile_list(0, &flags));
    std::vector<std::string> sorted = list;
    std::sort(sorted.begin(), sorted.end());
    // n_child: its ancestor is newer than its build; w_main: refers to n_child, which compiles;
    // f_calc: older format; n_orphan: ancestor neither in a library nor a system class. Up to
    // date: app, n_base, n_sys (a system ancestor). No grid source with build kind 0.
    EXPECT_EQ(sorted, (std::vector<std::string>{"f_calc.srf", "n_child.sru", "n_orphan.sru", "w_main.srw"}));
    EXPECT_LT(position(list, "n_child.sru"), position(list, "w_main.srw"));
    EXPECT_EQ(flags, OB_CMP_FLAG_VERSION | OB_CMP_FLAG_PARTIALLY_BUILT);
}

TEST_F(BuildOrder, FullBuildListsEveryClassWithGridSourcesFirst)
{
    unsigned long flags = 0;
    const std::vector<std::string> list = entries_of(compile_list(OB_CMP_FULL_BUILD, &flags));
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0], "d_emp.vud");
    std::vector<std::string> sorted = list;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"app.sra", "d_emp.vud", "f_calc.srf", "n_base.sru", "n_child.sru",
                                                "n_orphan.sru", "n_sys.sru", "w_main.srw"}));
    EXPECT_LT(position(list, "n_base.sru"), position(list, "n_child.sru")) << "an ancestor first";
    EXPECT_TRUE(flags & OB_CMP_FLAG_VERSION);

    // Any other non-zero kind lists the grid sources too, first.
    const std::vector<std::string> incremental = entries_of(compile_list(2, &flags));
    ASSERT_FALSE(incremental.empty());
    EXPECT_EQ(incremental[0], "d_emp.vud");
    EXPECT_EQ(incremental.size(), 5u);
}

TEST_F(BuildOrder, DamagedAndAncientEntriesAreCompiledAndNothingBreaks)
{
    qwlib::Library lib;
    lib.add("n_ancient.udo", cls("n_ancient", 1, 1, {}, 0x00008000).serialize());
    lib.add("n_broken.udo", qwlib::Bytes{1, 2, 3});
    lib.add("n_on_broken.udo", cls("n_on_broken", 100, 100, {{"n_broken", 0xFFFF, 0, 0, kAncestor}}).serialize());
    // A corrupt pair that inherit from each other.
    lib.add("n_loop1.udo", cls("n_loop1", 100, 100, {{"n_loop2", 0xFFFF, 0, 0, kAncestor}}).serialize());
    lib.add("n_loop2.udo", cls("n_loop2", 100, 100, {{"n_loop1", 0xFFFF, 0, 0, kAncestor}}).serialize());
    const std::string path = write(lib, "odd.qwl");
    const char* names[] = {path.c_str()};
    ASSERT_EQ(ob_set_liblist(s, names, 1), 1);
    unsigned long flags = 0;
    Pairs pairs = compile_list(0, &flags);
    std::vector<std::string> list;
    for (const auto& p : pairs)
        list.push_back(p.second);
    EXPECT_NE(position(list, "n_ancient.sru"), -1);
    EXPECT_NE(position(list, "n_broken.sru"), -1);
    EXPECT_NE(position(list, "n_on_broken.sru"), -1) << "an ancestor that compiles makes its heirs compile";
    EXPECT_TRUE(flags & OB_CMP_FLAG_VERSION);
    ob_set_liblist(s, names, 0);
    DeleteFileA(path.c_str());
}

TEST_F(BuildOrder, HierarchyListPutsAncestorsFirstAcrossLibraries)
{
    OB_HIER_ENTRY* entries = nullptr;
    const long count = ob_build_hierarchy_list(s, &entries, 16491);
    ASSERT_GT(count, 0);
    std::vector<std::string> names;
    for (long i = 0; i < count; ++i)
        names.push_back(entries[i].class_name);
    auto at = [&](const char* name) { return position(names, name); };
    ASSERT_NE(at("n_base"), -1);
    ASSERT_NE(at("n_child"), -1);
    ASSERT_NE(at("n_other"), -1) << "deployed libraries take part";
    EXPECT_EQ(at("w_main"), -1) << "only the kind asked for";
    ASSERT_NE(at("n_orphan"), -1);
    ASSERT_NE(at("n_sys"), -1);
    const OB_HIER_ENTRY& child = entries[at("n_child")];
    EXPECT_EQ(child.ancestor, at("n_base"));
    EXPECT_EQ(entries[at("n_other")].ancestor, at("n_child"));
    EXPECT_EQ(entries[at("n_base")].ancestor, OB_HIER_NO_ANCESTOR);
    EXPECT_EQ(entries[at("n_orphan")].ancestor, OB_HIER_NO_ANCESTOR);
    EXPECT_EQ(entries[at("n_sys")].ancestor, OB_HIER_NO_ANCESTOR) << "a system class is not listed";
    EXPECT_EQ(child.class_handle >> 16, 0x8001u);
    EXPECT_EQ(child.class_handle & 0xFFFF, ob_is_group_in_memory(s, app_path.c_str(), "n_child.udo"));
    for (long i = 0; i < count; ++i)
        EXPECT_TRUE(entries[i].ancestor == OB_HIER_NO_ANCESTOR || entries[i].ancestor < i) << names[i];
    ob_free_hierarchy_list(s, entries, count);

    // Kind letters: 'w' for windows.
    const long windows = ob_build_hierarchy_list(s, &entries, 16500);
    ASSERT_EQ(windows, 1);
    EXPECT_STREQ(entries[0].class_name, "w_main");
    ob_free_hierarchy_list(s, entries, windows);
}

}  // namespace
}  // namespace diagtest
