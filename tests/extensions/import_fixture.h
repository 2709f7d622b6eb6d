// The fixture of the tests that import the tests' extension (qwxtest.dll) into a new class library
// and load what was written in a session: the import run as from a command line with its printed
// report, the written groups opened, routines found by name and signature text, message boxes and
// raised runtime errors recorded.
#ifndef QW_TESTS_EXTENSIONS_IMPORT_FIXTURE_H
#define QW_TESTS_EXTENSIONS_IMPORT_FIXTURE_H

#include <gtest/gtest.h>

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <vector>

#include "objects/instances/local/local.h"
#include "objects/libfiles.h"
#include "sessions/extensions/ext_session.h"
#include "tests/support/pcode_asm.h"
#include "tests/support/file_bytes.h"

namespace qwxt {

using namespace qwt;

inline std::vector<std::string> g_boxes;
inline int QWAPI record_box(const char* text, const char* caption, unsigned int)
{
    g_boxes.push_back(std::string(caption) + "|" + text);
    return IDOK;
}

struct RaisedError {
    std::string text, routine;
};
inline std::vector<RaisedError> g_raised;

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
        const std::string text = qwt::file_bytes(out);
        DeleteFileA(out.c_str());
        if (printed)
            *printed = text;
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

}  // namespace qwxt

#endif
