// A small project for the build tests: a session in development mode with the runtime's own
// library, a folder of its own for the libraries the tests write (made by the test library
// builder), and helpers that read back what a build wrote.
#ifndef QW_TESTS_DIAGNOSTICS_BUILD_PROJECT_H
#define QW_TESTS_DIAGNOSTICS_BUILD_PROJECT_H

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <string>
#include <vector>

#include "dlls/qwcore/wiring.h"
#include "diagnostics/diagnostics.h"
#include "objects/libfiles.h"
#include "tests/support/qwlib/executable.h"
#include "tests/support/qwlib/group_model.h"
#include "tests/support/qwlib/library.h"
#include "tests/support/qwlib/system_types.h"
#include "tests/support/qwlib/types_model.h"
#include "tests/support/temp_folder.h"

namespace diagtest {

using Strings = std::vector<std::string>;

// A user object's compiled entry: its class on a root class of its own group (named
// "<name>_root" unless given).
inline qwlib::Group user_object(const std::string& name, std::vector<qwlib::GlbSym> refs = {},
                                const std::string& root = "")
{
    // The entry's own symbol and its type share the number 0x8001, and the type's ancestor is the
    // root at 0x8000. Change these numbers together, or the symbol no longer points at the class
    // declared in the type table.
    qwlib::Group g(name);
    g.glbsyms.push_back({name, 0xFFFF, 0, 0x8001, qwlib::kDeclClass});
    for (const auto& r : refs)
        g.glbsyms.push_back(r);
    qwlib::Typedef t;
    t.cls(root.empty() ? name + "_root" : root, 0x8000);
    t.cls(name, 0x8001).super(0x8000);
    g.tail = qwlib::tables(qwlib::SymBlock(), t);
    return g;
}

// An application that refers to the class n_used.
inline qwlib::Group application_using(const std::string& name, const std::string& used)
{
    qwlib::Group g = qwlib::application_group(name);
    // A plain class reference at level 0, without the ancestor bit, so the application uses the
    // class but does not inherit from it.
    g.glbsyms.push_back({used, 0xFFFF, 0, 0, qwlib::kRefClass});
    return g;
}

// Copies the characters alone; no terminating zero is added.
inline qwlib::Bytes text_bytes(const std::string& text) { return qwlib::Bytes(text.begin(), text.end()); }

// Filled by record_progress: start calls are only counted, and every other call adds one entry, so
// positions in the list match the indexes that cancel_at is compared with.
struct ProgressLog {
    Strings entries;
    long cancel_at = -1;  // index of the phase-1 call that cancels
    long starts = 0;
};
// The callback receives nothing but the request, so it reaches the running test's log through this
// pointer. It is set in SetUp and null again after TearDown; a build that reports progress must
// run between the two.
inline ProgressLog* g_log = nullptr;
inline long QWAPI record_progress(OB_BUILD_REQUEST* request)
{
    if (request->phase == OB_BUILD_PHASE_START) {
        ++g_log->starts;
        return 1;
    }
    // A call without an entry name is kept as an empty string, so later indexes do not shift.
    g_log->entries.push_back(request->entry ? request->entry : "");
    // The index is that of the entry just added. With cancel_at 1, the first call compares 0 and
    // answers 1, the second compares 1 and answers 0. The default -1 never matches.
    return static_cast<long>(g_log->entries.size()) - 1 == g_log->cancel_at ? 0 : 1;
}

inline int QWAPI collect_name(LMI_ENTRY_INFO* info, void* data)
{
    static_cast<Strings*>(data)->push_back(info->name);
    return 1;
}

class BuildProject : public ::testing::Test {
protected:
    void SetUp() override
    {
        qw::qwcore::install_wiring();
        folder = qwt::make_temp_folder("qwdeploy_");
        char module[MAX_PATH];
        // Makes the name absolute against the current directory; it does not check that the file
        // exists.
        GetFullPathNameA("qwcore.dll", MAX_PATH, module, nullptr);
        runtime = module;
        storage = qwstg_begin(0);
        s = ob_mgr_init(sh_dbg_init(storage), storage);
        ob_set_mode(s, OB_MODE_DEVELOPMENT);
        s->runtime_library = qwstg_strdup(storage, runtime.c_str(), nullptr);
        log = {};
        g_log = &log;
    }
    void TearDown() override
    {
        // The path was allocated from the storage context, so the field is cleared before the
        // session ends and the context itself is ended after it.
        s->runtime_library = nullptr;
        ob_mgr_terminate(s);
        qwstg_end(storage);
        ob_free_group_loader_mgr();
        qwt::remove_temp_folder(folder);
        g_log = nullptr;
    }
    std::string write(const qwlib::Library& lib, const std::string& file)
    {
        const std::string path = folder + file;
        EXPECT_TRUE(lib.write_file(path));
        return path;
    }
    // The session's project: the libraries in order, the application in the first.
    void project(const Strings& libraries, const std::string& application = "app")
    {
        // Needs at least one library, since front() is taken below. A failed assertion here leaves
        // only this helper, and the test body goes on.
        std::vector<const char*> names;
        for (const std::string& l : libraries)
            names.push_back(l.c_str());
        ASSERT_EQ(ob_set_liblist(s, names.data(), static_cast<unsigned long>(names.size())), 1);
        ASSERT_EQ(ob_open_typedef_group(s, runtime.c_str(), "_typedef.grp", 0), 1);
        ob_set_default_appl(s, libraries.front().c_str(), application.c_str());
    }
    // Sorted, so a test can compare names whatever order the library lists them in. A library that
    // cannot be opened gives an empty list, just like one without entries.
    Strings entries_of(const std::string& library)
    {
        Strings out;
        LMI_LIBRARY* lib = LMI_OpenLibrary(storage, library.c_str(), LMI_MODE_READ, 0);
        if (!lib)
            return out;
        LMI_ListEntriesExtended(lib, ".*", collect_name, &out);
        LMI_CloseLibrary(lib);
        std::sort(out.begin(), out.end());
        return out;
    }
    qwlib::Bytes entry_bytes(const std::string& library, const std::string& entry)
    {
        qwlib::Bytes bytes;
        LMI_LIBRARY* lib = LMI_OpenLibrary(storage, library.c_str(), LMI_MODE_READ, 0);
        std::string name = entry;
        LMI_ENTRY_INFO info;
        // The length must be known before the buffer is sized. If any step fails, the result stays
        // empty, as it does for an entry of length zero.
        if (lib && LMI_EntryInformation(lib, name.data(), &info) == LMI_OK &&
            LMI_OpenEntry(lib, entry.c_str(), LMI_MODE_READ, nullptr) == LMI_OK) {
            bytes.resize(info.length);
            if (info.length)
                LMI_ReadEntry(lib, bytes.data(), static_cast<long>(info.length));
            LMI_CloseEntry(lib);
        }
        if (lib)
            LMI_CloseLibrary(lib);
        return bytes;
    }
    // The request holds bare pointers into strings the fixture keeps, so it stays usable until the
    // fixture is destroyed. An empty source becomes a null pointer, not an empty string.
    OB_BUILD_REQUEST request(const std::string& target, const std::string& source = "")
    {
        OB_BUILD_REQUEST r = {};
        targets.push_back(target);
        sources.push_back(source);
        r.target = targets.back().c_str();
        r.source_library = source.empty() ? nullptr : sources.back().c_str();
        r.progress = record_progress;
        return r;
    }
    Strings build_errors()
    {
        Strings out;
        for (shlist_node* n = s->build_errors ? s->build_errors->first : nullptr; n; n = n->next)
            out.emplace_back(static_cast<const char*>(n->data));
        return out;
    }
    bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

    std::string folder, runtime;
    qwstg_context* storage = nullptr;
    obthis* s = nullptr;
    ProgressLog log;
    // Lists, because adding an element never moves the earlier ones; a vector could relocate its
    // strings and leave earlier requests with dangling pointers.
    std::list<std::string> targets, sources;
};

}  // namespace diagtest

#endif
