// Shared fixture of the library-file tests: a folder of its own under the temporary folder, a
// storage context, small helpers that write and read whole entries, and raw access to the blocks
// of a library file (to check the stored bytes and to damage them).
#ifndef QW_TESTS_LIBFILES_FIXTURE_H
#define QW_TESTS_LIBFILES_FIXTURE_H

#include <stdio.h>
#include <time.h>
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dlls/qwcore/wiring.h"
#include "objects/libfiles.h"
#include "objects/objects.h"
#include "tests/support/temp_folder.h"

namespace libtest {

using Bytes = std::vector<unsigned char>;

inline std::string text_of(const Bytes& b) { return std::string(b.begin(), b.end()); }

// `n` bytes of a pattern that differs from block to block.
inline std::string pattern(size_t n, unsigned seed = 1)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + seed * 13 + i / 500) & 0xFF);
    return s;
}

inline Bytes file_bytes(const std::string& path)
{
    Bytes out;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return out;
    unsigned char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) out.insert(out.end(), buffer, buffer + n);
    fclose(f);
    return out;
}

inline void put_file(const std::string& path, const Bytes& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

inline uint32_t u32_at(const Bytes& b, size_t offset)
{
    uint32_t v = 0;
    if (offset + 4 <= b.size()) memcpy(&v, b.data() + offset, 4);
    return v;
}
inline void set_u32(Bytes& b, size_t offset, uint32_t v) { memcpy(b.data() + offset, &v, 4); }

class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        storage = qwstg_begin(0);
        ASSERT_NE(storage, nullptr);
        folder = qwt::make_temp_folder("qwlib_");
    }
    void TearDown() override
    {
        qwt::remove_temp_folder(folder);
        qwstg_end(storage);
    }

    std::string path(const char* name) const { return folder + name; }

    // A new library holding the entries given as {name, content}.
    std::string make_library(const char* name, const std::vector<std::pair<std::string, std::string>>& entries = {})
    {
        std::string p = path(name);
        EXPECT_EQ(LMI_CreateLibrary(storage, p.c_str(), nullptr), LMI_OK);
        LMI_LIBRARY* lib = LMI_OpenLibrary(storage, p.c_str(), LMI_MODE_WRITE, 0);
        EXPECT_NE(lib, nullptr);
        for (const auto& e : entries) write_entry(lib, e.first.c_str(), e.second);
        EXPECT_EQ(LMI_CloseLibrary(lib), LMI_OK);
        return p;
    }

public:
    static void write_entry(LMI_LIBRARY* lib, const char* name, const std::string& content,
                            const char* comment = nullptr)
    {
        ASSERT_EQ(LMI_OpenEntry(lib, name, LMI_MODE_WRITE, comment), LMI_OK) << name;
        ASSERT_EQ(LMI_WriteEntry(lib, content.data(), static_cast<long>(content.size())),
                  static_cast<long>(content.size()));
        ASSERT_EQ(LMI_CloseEntry(lib), LMI_OK);
    }

    // The whole entry, read in pieces of `chunk` bytes; "<error n>" when a read fails.
    static std::string read_entry(LMI_LIBRARY* lib, const char* name, long chunk = 4096)
    {
        long rc = LMI_OpenEntry(lib, name, LMI_MODE_READ, nullptr);
        if (rc != LMI_OK) return "<error " + std::to_string(rc) + ">";
        std::string out;
        std::vector<char> buffer(chunk);
        for (;;) {
            long n = LMI_ReadEntry(lib, buffer.data(), chunk);
            if (n < 0) {
                LMI_CloseEntry(lib);
                return "<error " + std::to_string(n) + ">";
            }
            if (n == 0) break;
            out.append(buffer.data(), n);
        }
        LMI_CloseEntry(lib);
        return out;
    }

protected:
    std::string read_file_entry(const std::string& library, const char* name)
    {
        LMI_LIBRARY* lib = LMI_OpenLibrary(storage, library.c_str(), LMI_MODE_READ, 0);
        if (!lib) return "<no library>";
        std::string out = read_entry(lib, name);
        LMI_CloseLibrary(lib);
        return out;
    }

    // Names in directory order, as the listing hands them out.
    static std::vector<std::string> names(LMI_LIBRARY* lib, const char* pattern = ".*")
    {
        std::vector<std::string> out;
        EXPECT_EQ(LMI_ListEntriesExtended(lib, pattern, collect, &out), LMI_OK);
        return out;
    }
    static int QWAPI collect(LMI_ENTRY_INFO* info, void* data)
    {
        static_cast<std::vector<std::string>*>(data)->push_back(info->name);
        return 1;
    }

    qwstg_context* storage = nullptr;
    std::string folder;
};

// The same with a session (the runtime cache and the object manager's listings use one), wired
// as qwcore wires it.
class SessionLibraryTest : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        qw::qwcore::install_wiring();
        s = ob_mgr_init(nullptr, storage);
        ASSERT_NE(s, nullptr);
    }
    void TearDown() override
    {
        ob_mgr_terminate(s);
        LibraryTest::TearDown();
    }

    // Appends a library to the session's library list (what ob_set_liblist keeps there).
    void add_to_liblist(const std::string& library)
    {
        auto* rec = static_cast<LibraryListEntry*>(qwstg_alc(storage, sizeof(LibraryListEntry), s->session_pool));
        memset(rec, 0, sizeof *rec);
        rec->kind = OB_LIB_APPLICATION;
        rec->name = qwstg_strdup(storage, library.c_str(), s->session_pool);
        rec->group_ids = shlist_new(storage, s->session_pool);
        shlist_insert(s->liblist, rec);
    }

    obthis* s = nullptr;
};

}  // namespace libtest

#endif
