// The runtime cache of a session's libraries: one handle per library for the run, files closed
// by a work-unit stop and reopened (with a fresh directory when the file changed), libraries
// dropped from the cache by path or when they leave the library list, and the cache ended with
// the session. Also the resolution of library names.
#include "tests/libfiles/fixture.h"

#include "objects/libfiles/library.h"

namespace {

using Cache = libtest::SessionLibraryTest;

// True when another program could open the file for writing, alone.
bool file_is_free(const std::string& p)
{
    // Share mode 0 asks for the file alone, so the open fails while another handle to it is in
    // use, even one of this process. That makes it a probe for files the cache still holds. A
    // missing file also answers false, because OPEN_EXISTING creates nothing.
    HANDLE h = CreateFileA(p.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    // The probe gives its handle back at once; kept open with share mode 0, it would lock the
    // library out of its own file.
    CloseHandle(h);
    return true;
}

TEST_F(Cache, StartAndStopAnswerTheirState)
{
    EXPECT_EQ(LMI_StopRuntimeSession(s, storage), LMI_ERR_NOT_LIBRARY) << "not started";
    EXPECT_EQ(LMI_StopRuntimeWorkUnit(s, storage), LMI_ERR_NOT_LIBRARY);
    EXPECT_EQ(LMI_RefreshRuntimeLibList(s), LMI_ERR_NOT_LIBRARY);
    EXPECT_EQ(LMI_StartRuntimeSession(s, storage), LMI_OK);
    // A second start is refused with the same code as a stop without a cache, so callers cannot
    // tell the two cases apart by the code alone.
    EXPECT_EQ(LMI_StartRuntimeSession(s, storage), LMI_ERR_NOT_LIBRARY) << "already started";
    EXPECT_EQ(LMI_StopRuntimeSession(s, storage), LMI_OK);
    // The second stop fails like the one before the start: stopping returns the session to its
    // first state.
    EXPECT_EQ(LMI_StopRuntimeSession(s, storage), LMI_ERR_NOT_LIBRARY);
}

TEST_F(Cache, KeepsOneHandleOpenAcrossLoads)
{
    std::string p = make_library("app.qwl", {{"a.udo", "a"}});
    ASSERT_EQ(LMI_StartRuntimeSession(s, storage), LMI_OK);
    LMI_LIBRARY* first = LMI_OpenRuntimeLibrary(s, storage, p.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(read_entry(first, "a.udo"), "a");
    // This close ends the caller's use only. The pointer stays valid in the cache, which is why
    // the next open can hand back the very same one.
    EXPECT_EQ(LMI_CloseLibrary(first), LMI_OK);
    EXPECT_FALSE(file_is_free(p)) << "a close leaves the cached library open";
    LMI_LIBRARY* second = LMI_OpenRuntimeLibrary(s, storage, p.c_str());
    EXPECT_EQ(second, first);
    EXPECT_EQ(read_entry(second, "a.udo"), "a");
    LMI_CloseLibrary(second);
    ASSERT_EQ(LMI_StopRuntimeSession(s, storage), LMI_OK);
    EXPECT_TRUE(file_is_free(p)) << "closed for good when the cache stops";
}

// The counterpart of the test above: the same open call, but with no started cache, gives a handle
// that belongs to the caller, and its close releases the file.
TEST_F(Cache, WithoutTheCacheTheCallerClosesItsHandle)
{
    std::string p = make_library("app.qwl", {{"a.udo", "a"}});
    LMI_LIBRARY* lib = LMI_OpenRuntimeLibrary(s, storage, p.c_str());
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(read_entry(lib, "a.udo"), "a");
    LMI_CloseLibrary(lib);
    EXPECT_TRUE(file_is_free(p));
}

TEST_F(Cache, WorkUnitStopClosesTheFilesAndSeesChanges)
{
    std::string p = make_library("app.qwl", {{"a.udo", "old"}});
    ASSERT_EQ(LMI_StartRuntimeSession(s, storage), LMI_OK);
    LMI_LIBRARY* cached = LMI_OpenRuntimeLibrary(s, storage, p.c_str());
    ASSERT_NE(cached, nullptr);
    // The entry is left open on purpose, so that the work-unit stop meets a library in the middle
    // of a read.
    ASSERT_EQ(LMI_OpenEntry(cached, "a.udo", LMI_MODE_READ, nullptr), LMI_OK);
    EXPECT_FALSE(file_is_free(p));
    ASSERT_EQ(LMI_StopRuntimeWorkUnit(s, storage), LMI_OK);
    EXPECT_TRUE(file_is_free(p)) << "the file's handle is closed";
    char buffer[8];
    // The handle itself outlives the stop: it can still be passed in, and the read answers with a
    // state error because no entry is open any more.
    EXPECT_EQ(LMI_ReadEntry(cached, buffer, 8), LMI_ERR_ENTRY_STATE) << "its open entry was closed";

    // Another program changes the library meanwhile.
    LMI_LIBRARY* writer = LMI_OpenLibrary(storage, p.c_str(), LMI_MODE_WRITE, 0);
    ASSERT_NE(writer, nullptr);
    // Both kinds of change are made: an entry replaced by longer content and a new entry. A
    // directory remembered from before the stop would list only "a.udo".
    write_entry(writer, "a.udo", "new content");
    write_entry(writer, "b.udo", "added");
    LMI_CloseLibrary(writer);

    // The pointer is unchanged although the file was closed and changed in between, so code that
    // kept the handle over a work-unit stop can go on using it after this open.
    EXPECT_EQ(LMI_OpenRuntimeLibrary(s, storage, p.c_str()), cached) << "still cached";
    EXPECT_EQ(names(cached), (std::vector<std::string>{"a.udo", "b.udo"}));
    EXPECT_EQ(read_entry(cached, "a.udo"), "new content");
    EXPECT_EQ(read_entry(cached, "b.udo"), "added");
}

TEST_F(Cache, ReaderSeesAWriterThatSharesTheFile)
{
    std::string p = make_library("app.qwl", {{"a.udo", "old"}});
    LMI_LIBRARY* reader = LMI_OpenLibrary(storage, p.c_str(), LMI_MODE_READ, 0);
    ASSERT_NE(reader, nullptr);
    LMI_LIBRARY* writer = LMI_OpenLibrary(storage, p.c_str(), LMI_MODE_WRITE, 0);
    ASSERT_NE(writer, nullptr) << "a reader lets one writer in";
    EXPECT_EQ(LMI_OpenLibrary(storage, p.c_str(), LMI_MODE_WRITE, 0), nullptr) << "but not a second";
    write_entry(writer, "a.udo", libtest::pattern(700));
    // The reader was opened before the write and is not reopened. It has to notice the change by
    // itself and go from 3 bytes of content to 700, more than one block of 512.
    EXPECT_EQ(read_entry(reader, "a.udo"), libtest::pattern(700)) << "the generation told the reader";
    LMI_CloseLibrary(writer);
    LMI_CloseLibrary(reader);
}

// A cached library damaged while its file was closed does not open; the others stay in use, and
// the library opens again once its file is sound.
TEST_F(Cache, DamagedWhileClosedOpensNoMore)
{
    std::string damaged = make_library("damaged.qwl", {{"a.udo", "a"}});
    std::string other = make_library("other.qwl", {{"b.udo", "b"}});
    const libtest::Bytes sound = libtest::file_bytes(damaged);
    ASSERT_EQ(LMI_StartRuntimeSession(s, storage), LMI_OK);
    ASSERT_NE(LMI_OpenRuntimeLibrary(s, storage, damaged.c_str()), nullptr);
    LMI_LIBRARY* kept = LMI_OpenRuntimeLibrary(s, storage, other.c_str());
    ASSERT_NE(kept, nullptr);
    // The stop closes both files but keeps both libraries cached, so the bytes on disk can be
    // exchanged behind the cache's back.
    ASSERT_EQ(LMI_StopRuntimeWorkUnit(s, storage), LMI_OK);

    libtest::Bytes b = sound;
    // Offset 32 holds the block number of a directory node, and blocks are 512 bytes long. If it
    // is 2, the value 2 goes to byte 2 * 512 + 4 = 1028, and the node names itself as its
    // successor. A reader that followed the chain unchecked would never finish.
    uint32_t node = libtest::u32_at(b, 32);
    libtest::set_u32(b, node * 512 + 4, node);  // the directory chain loops
    libtest::set_u32(b, 48, libtest::u32_at(b, 48) + 1);
    libtest::put_file(damaged, b);
    EXPECT_EQ(LMI_OpenRuntimeLibrary(s, storage, damaged.c_str()), nullptr);
    EXPECT_EQ(LMI_OpenRuntimeLibrary(s, storage, other.c_str()), kept);
    EXPECT_EQ(read_entry(kept, "b.udo"), "b");

    libtest::put_file(damaged, sound);
    // Only a working handle is asked for here. Whether it equals the one from before the damage is
    // left open, so callers should take the new pointer.
    LMI_LIBRARY* again = LMI_OpenRuntimeLibrary(s, storage, damaged.c_str());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(read_entry(again, "a.udo"), "a");
}

TEST_F(Cache, RemoveDropsOneLibrary)
{
    std::string p = make_library("app.qwl", {{"a.udo", "a"}});
    EXPECT_EQ(LMI_RemoveLibraryHashEntry(s, p.c_str()), LMI_ERR_NOT_LIBRARY) << "no cache";
    ASSERT_EQ(LMI_StartRuntimeSession(s, storage), LMI_OK);
    ASSERT_NE(LMI_OpenRuntimeLibrary(s, storage, p.c_str()), nullptr);
    EXPECT_FALSE(file_is_free(p));
    EXPECT_EQ(LMI_RemoveLibraryHashEntry(s, p.c_str()), LMI_OK);
    EXPECT_TRUE(file_is_free(p));
    // The path is unknown to the cache after the first removal: the entry itself is gone, not just
    // its file closed.
    EXPECT_EQ(LMI_RemoveLibraryHashEntry(s, p.c_str()), LMI_ERR_NOT_LIBRARY);
}

TEST_F(Cache, RefreshDropsWhatLeftTheLibraryList)
{
    std::string kept = make_library("kept.qwl", {{"a.udo", "a"}});
    std::string left = make_library("left.qwl", {{"b.udo", "b"}});
    add_to_liblist(kept);
    add_to_liblist(left);
    ASSERT_EQ(LMI_StartRuntimeSession(s, storage), LMI_OK);
    LMI_LIBRARY* k = LMI_OpenRuntimeLibrary(s, storage, kept.c_str());
    ASSERT_NE(k, nullptr);
    ASSERT_NE(LMI_OpenRuntimeLibrary(s, storage, left.c_str()), nullptr);
    // The list now holds only the runtime library and "kept".
    shlist_get_last(s->liblist);
    // The removal acts on the list's current item, which the call before set to the last one.
    // "left" was added after "kept", so it is the one that goes.
    shlist_remove(s->liblist);
    ASSERT_EQ(LMI_RefreshRuntimeLibList(s), LMI_OK);
    EXPECT_TRUE(file_is_free(left));
    EXPECT_FALSE(file_is_free(kept));
    // The refresh must not disturb what is still listed: "kept" has its file open and the same
    // handle as before.
    EXPECT_EQ(LMI_OpenRuntimeLibrary(s, storage, kept.c_str()), k);
}

TEST_F(Cache, SessionTeardownEndsTheCache)
{
    std::string p = make_library("app.qwl", {{"a.udo", "a"}});
    ASSERT_EQ(LMI_StartRuntimeSession(s, storage), LMI_OK);
    ASSERT_NE(LMI_OpenRuntimeLibrary(s, storage, p.c_str()), nullptr);
    // No stop is called first; ending the session alone has to release the cached files. The old
    // session is unusable from here, so s gets a new one before anything else runs.
    ob_mgr_terminate(s);
    s = ob_mgr_init(nullptr, storage);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(file_is_free(p));
}

TEST_F(Cache, LibraryNamesResolve)
{
    char resolved[MAX_PATH];
    char own[MAX_PATH];
    GetModuleFileNameA(os_get_instance(), own, MAX_PATH);
    ASSERT_TRUE(lmi_resolve_path("QWCORE.DLL", true, resolved));
    EXPECT_STREQ(resolved, own) << "the runtime module's own file";

    // A relative name missing from the current folder is found beside the executable.
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    // The text up to and including the last backslash is kept: "C:\t\run.exe" gives
    // "C:\t\qwlib_beside_test.qwl".
    std::string beside = std::string(exe, strrchr(exe, '\\') + 1) + "qwlib_beside_test.qwl";
    DeleteFileA(beside.c_str());
    ASSERT_EQ(LMI_CreateLibrary(storage, beside.c_str(), nullptr), LMI_OK);
    char previous[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, previous);
    // The current folder belongs to the whole process, so the previous one is saved before and put
    // back at the end.
    SetCurrentDirectoryA(folder.c_str());
    ASSERT_TRUE(lmi_resolve_path("qwlib_beside_test.qwl", true, resolved));
    EXPECT_EQ(lstrcmpiA(resolved, beside.c_str()), 0);
    LMI_LIBRARY* lib = LMI_OpenLibrary(storage, "qwlib_beside_test.qwl", LMI_MODE_READ, 0);
    EXPECT_NE(lib, nullptr);
    if (lib) LMI_CloseLibrary(lib);
    EXPECT_EQ(LMI_DeleteLibrary(storage, "qwlib_beside_test.qwl"), LMI_ERR_NOT_LIBRARY)
        << "a delete takes relative names from the current folder only";
    // One in the current folder wins.
    make_library("qwlib_beside_test.qwl");
    // Both files exist now, since the delete above was refused, so this result shows the order of
    // the search and not merely which file is there.
    ASSERT_TRUE(lmi_resolve_path("qwlib_beside_test.qwl", true, resolved));
    EXPECT_EQ(lstrcmpiA(resolved, path("qwlib_beside_test.qwl").c_str()), 0);
    SetCurrentDirectoryA(previous);
    DeleteFileA(beside.c_str());
}

}  // namespace
