// Structured storage through the exports over real compound files in the temp folder: storages,
// sub-storages and streams written, sought, read, listed, renamed, saved and reopened, and the
// packed result of every failure a caller can meet.
#include <gtest/gtest.h>
#include <windows.h>

#include <string.h>

#include <string>
#include <thread>
#include <vector>

#include "ole/ole.h"

namespace {

// The detailed code goes in the high word and the script's code in the low word: Packed(-4048, -1)
// is 0xF030FFFF. The cast to unsigned short matters, because a sign-extended -1 would overwrite
// the high word with ones.
constexpr long Packed(long code, short script)
{
    return static_cast<long>((static_cast<unsigned long>(code) << 16) | static_cast<unsigned short>(script));
}

std::string TempPath(const char* leaf)
{
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    std::string path = std::string(dir) + "qwstg_" + std::to_string(GetCurrentProcessId()) + "_" + leaf;
    // Tests rely on the file being absent, for example to show that an open creates it, so a
    // leftover is removed here.
    DeleteFileA(path.c_str());
    return path;
}

// A null parent opens a file, while an open storage as parent opens a sub-storage inside it. The
// record starts zeroed and strncpy leaves the last byte alone, so the name stays terminated but a
// longer one is cut short. Cases for overlong names therefore fill the field themselves.
QWROISTORAGEOPEN OpenRecord(const std::string& name, int mode = 0, int share = 0, void* parent = nullptr)
{
    QWROISTORAGEOPEN r = {};
    strncpy(r.name, name.c_str(), sizeof r.name - 1);
    r.mode = mode;
    r.share_mode = share;
    r.parent = parent;
    return r;
}

// With create 0 and mode 0, a missing stream is made and an existing one opened. With create 1 the
// name has to be new, and a taken one fails with -4051.
QWROISTREAMOPEN StreamRecord(void* storage, const char* name, int mode = 0, int create = 0)
{
    QWROISTREAMOPEN r = {};
    r.storage = storage;
    strncpy(r.name, name, sizeof r.name - 1);
    r.mode = mode;
    r.create = create;
    return r;
}

long Write(void* stream, const char* text)
{
    // The length leaves out the terminating zero. The result is a packed code, 0 for success, and
    // not the byte count that the script method fnWrite answers.
    QWROISTREAMIO io = {static_cast<uint32_t>(strlen(text)), const_cast<char*>(text), 0};
    return QWROI_StreamWrite(stream, &io);
}

// The bytes read from the start of the stream (at most 64).
std::string ReadAll(void* stream, long* result = nullptr)
{
    // Rewinding makes the result independent of earlier reads and writes, but the call also moves
    // the stream: afterwards its position is behind the last byte read.
    QWROISTREAMSEEK start = {0, 0};
    QWROI_StreamSeek(stream, &start);
    char buffer[64] = {};
    QWROISTREAMIO io = {sizeof buffer, buffer, 99};
    const long r = QWROI_StreamRead(stream, &io);
    if (result)
        *result = r;
    return std::string(buffer, io.done);
}

// Each case runs on a thread of its own with its own OLE record, as the layer's objects belong to
// the thread that made them.
class Storages : public ::testing::Test {
protected:
    // The join makes the body finish before the test goes on, so capturing locals by reference is
    // sound and the files are deleted after QWROI_Term. A fatal assertion in the body returns from
    // the body alone, and QWROI_Term still runs.
    template <typename Body>
    void OnThread(Body body)
    {
        std::thread([&] {
            ASSERT_EQ(QWROI_Init(), 0);
            // The baseline is taken after QWROI_Init and before the body opens something, so the
            // tests compare differences and not absolute counts.
            active = QWROI_GetActiveObjectCount();
            body();
            QWROI_Term();
        }).join();
    }
    void TearDown() override
    {
        for (const std::string& f : files)
            DeleteFileA(f.c_str());
    }
    void* NewStorage()
    {
        void* s = nullptr;
        EXPECT_EQ(QWROI_StorageCreate(nullptr, &s), 0);
        return s;
    }
    void* NewStream()
    {
        void* s = nullptr;
        EXPECT_EQ(QWROI_StreamCreate(&s), 0);
        return s;
    }
    // Registers the path for deletion in TearDown. It returns a copy, because a later call can
    // make the vector move its strings.
    std::string File(const char* leaf)
    {
        files.push_back(TempPath(leaf));
        return files.back();
    }
    long active = 0;
    std::vector<std::string> files;
};

TEST_F(Storages, WriteSeekReadListRenameSaveAndReopen)
{
    OnThread([&] {
        const std::string path = File("doc.stg");
        void* root = NewStorage();
        QWROISTORAGEOPEN r = OpenRecord(path);
        ASSERT_EQ(QWROI_StorageOpen(root, &r), 0) << "a missing file is created in read-write mode";
        void* sub = NewStorage();
        QWROISTORAGEOPEN rs = OpenRecord("Pictures", 0, 0, root);
        ASSERT_EQ(QWROI_StorageOpen(sub, &rs), 0) << "a missing sub-storage is created read-write exclusive";

        void* stream = NewStream();
        QWROISTREAMOPEN so = StreamRecord(root, "CONTENTS");
        ASSERT_EQ(QWROI_StreamOpen(stream, &so), 0) << "mode 0 creates a missing stream";
        EXPECT_EQ(Write(stream, "hello world"), 0);
        // Five back from the end of the 11 bytes is position 6, the "w". The five bytes of "there"
        // replace "world" exactly, so the length stays 11.
        QWROISTREAMSEEK back = {-5, 2};
        ASSERT_EQ(QWROI_StreamSeek(stream, &back), 0);
        EXPECT_EQ(Write(stream, "there"), 0);
        EXPECT_EQ(ReadAll(stream), "hello there");
        uint32_t size = 0;
        EXPECT_EQ(QWROI_StreamLength(stream, &size), 0);
        EXPECT_EQ(size, 11u);
        char tail[8];
        // ReadAll left the position at the end. The count starts at 99, so a 0 afterwards must
        // have been set by the read.
        QWROISTREAMIO io = {sizeof tail, tail, 99};
        EXPECT_EQ(QWROI_StreamRead(stream, &io), 0) << "reading at the end is no failure";
        EXPECT_EQ(io.done, 0u);
        // The count covers open objects, here the root, the sub-storage and the stream. Objects
        // that are made but closed do not count: after the root closes, the figure is back at the
        // baseline although none of the four has been destroyed.
        EXPECT_EQ(active + 3, QWROI_GetActiveObjectCount());

        int32_t found = 0;
        EXPECT_EQ(QWROI_StorageMemberExists(root, "Contents", &found), 0);
        EXPECT_EQ(found, 1) << "names match without regard to case";
        EXPECT_EQ(QWROI_StorageMemberExists(root, "Missing", &found), 0);
        EXPECT_EQ(found, 0);

        EXPECT_EQ(QWROI_StreamClose(stream), 0);
        EXPECT_EQ(QWROI_StorageMemberRename(root, "CONTENTS", "Text"), 0);
        void* extra = NewStream();
        QWROISTREAMOPEN eo = StreamRecord(root, "Notes", 2);
        ASSERT_EQ(QWROI_StreamOpen(extra, &eo), 0) << "mode 2 creates too";

        // LBS_SORT puts the names in alphabetical order, so the comparison does not depend on the
        // order in which the storage lists its members. The window belongs to this thread, which
        // also destroys it.
        HWND list = CreateWindowA("LISTBOX", "", WS_POPUP | LBS_SORT, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                  nullptr);
        ASSERT_NE(list, nullptr);
        // Kind 0 lists streams, 1 sub-storages and 2 both, while the unknown kind 9 is treated
        // like 0. The same list box serves each round, so the exact match also shows that a call
        // clears the names of the one before: after "Notes,Text", kind 1 leaves just "Pictures".
        const struct {
            int kind;
            const char* names;
        } lists[] = {{0, "Notes,Text"}, {1, "Pictures"}, {2, "Notes,Pictures,Text"}, {9, "Notes,Text"}};
        for (const auto& l : lists) {
            QWROIMEMBERLIST ml = {list, 0, l.kind};
            EXPECT_EQ(QWROI_StorageMemberListBox(root, &ml), 0);
            std::string names;
            for (LRESULT i = 0, n = SendMessageA(list, LB_GETCOUNT, 0, 0); i < n; ++i) {
                char item[64] = {};
                SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(item));
                names += (i ? "," : "") + std::string(item);
            }
            EXPECT_EQ(names, l.names) << "kind " << l.kind;
        }
        DestroyWindow(list);

        EXPECT_EQ(QWROI_StorageClose(root), 0) << "the save closes the open stream and the child";
        // The stream was open until its root closed, so a close of its own now finds it closed
        // already.
        EXPECT_EQ(QWROI_StreamClose(extra), Packed(-4048, -1));
        EXPECT_EQ(active, QWROI_GetActiveObjectCount());

        // A closed storage object can be opened again, this time in mode 1 for reading.
        r = OpenRecord(path, 1, 3);
        ASSERT_EQ(QWROI_StorageOpen(root, &r), 0);
        so = StreamRecord(root, "Text", 1);
        ASSERT_EQ(QWROI_StreamOpen(stream, &so), 0);
        EXPECT_EQ(ReadAll(stream), "hello there");
        EXPECT_EQ(QWROI_StorageSave(root), 0) << "a read-only storage saves without committing";
        // Closing does not free the native objects, so each one still needs its destroy call. The
        // root goes last, because a storage with an open member does not end at once.
        EXPECT_EQ(QWROI_StreamDestroy(stream), 0);
        EXPECT_EQ(QWROI_StreamDestroy(extra), 0);
        EXPECT_EQ(QWROI_StorageDestroy(sub), 0);
        EXPECT_EQ(QWROI_StorageDestroy(root), 0);
        EXPECT_EQ(active, QWROI_GetActiveObjectCount());
    });
}

TEST_F(Storages, SaveAsCopiesIntoANewFileAndKeepsTheStorageOpenOnIt)
{
    OnThread([&] {
        const std::string first = File("first.stg"), second = File("second.stg");
        void* root = NewStorage();
        QWROISTORAGEOPEN r = OpenRecord(first);
        ASSERT_EQ(QWROI_StorageOpen(root, &r), 0);
        void* stream = NewStream();
        QWROISTREAMOPEN so = StreamRecord(root, "Data", 0, 1);
        ASSERT_EQ(QWROI_StreamOpen(stream, &so), 0);
        EXPECT_EQ(Write(stream, "abc"), 0);
        EXPECT_EQ(QWROI_StreamClose(stream), 0);

        // The failed call leaves the storage open and usable, as the save below succeeds on the
        // same object.
        QWROISTORAGESAVEAS as = {};
        EXPECT_EQ(QWROI_StorageSaveAs(root, &as), Packed(-4100, -2)) << "an empty name";
        strcpy(as.name, second.c_str());
        ASSERT_EQ(QWROI_StorageSaveAs(root, &as), 0);
        // "Data" was copied into the new file, so asking to create it again would fail as a name
        // already taken.
        so.create = 0;
        ASSERT_EQ(QWROI_StreamOpen(stream, &so), 0) << "the storage goes on over the new file";
        EXPECT_EQ(ReadAll(stream), "abc");
        EXPECT_EQ(QWROI_StorageClose(root), 0);

        // Closing and opening the second file afresh shows that the copy reached the disk and was
        // not just held by the open storage.
        r = OpenRecord(second, 1);
        ASSERT_EQ(QWROI_StorageOpen(root, &r), 0);
        int32_t found = 0;
        EXPECT_EQ(QWROI_StorageMemberExists(root, "data", &found), 0);
        EXPECT_EQ(found, 1);
        // Clearing a storage does not end the object: the root still takes, and needs, its destroy
        // call.
        EXPECT_EQ(QWROI_StorageClear(root), 0);
        EXPECT_EQ(QWROI_StreamDestroy(stream), 0);
        EXPECT_EQ(QWROI_StorageDestroy(root), 0);
        EXPECT_EQ(active, QWROI_GetActiveObjectCount());
    });
}

TEST_F(Storages, AStorageLivesUntilItsLastMemberLeaves)
{
    OnThread([&] {
        void* root = NewStorage();
        QWROISTORAGEOPEN r = {};
        // Kind 2 opens without a name, so no path is registered for deletion here.
        r.kind = 2;
        ASSERT_EQ(QWROI_StorageOpen(root, &r), 0) << "a temporary storage";
        void* stream = NewStream();
        QWROISTREAMOPEN so = StreamRecord(root, "Scratch");
        ASSERT_EQ(QWROI_StreamOpen(stream, &so), 0);
        // The result is 0x0001FFF7, a positive long although the script code in its low word is
        // -9. Code that tests just the sign of the whole value would take it for success.
        EXPECT_EQ(QWROI_StorageDestroy(root), Packed(1, -9)) << "one member still holds it";
        EXPECT_EQ(Write(stream, "xyz"), 0) << "the storage is still there";
        EXPECT_EQ(ReadAll(stream), "xyz");
        EXPECT_EQ(active + 2, QWROI_GetActiveObjectCount());
        // This close also ends the root, whose destroy call was put off until now, so `root` must
        // not be used after it. The stream object itself remains and is destroyed below.
        EXPECT_EQ(QWROI_StreamClose(stream), 0) << "the last member leaves: the storage ends";
        EXPECT_EQ(active, QWROI_GetActiveObjectCount());
        EXPECT_EQ(QWROI_StreamDestroy(stream), 0);
    });
}

TEST_F(Storages, FailuresAnswerTheirCodes)
{
    OnThread([&] {
        const std::string path = File("codes.stg"), plain = File("plain.txt"), missing = File("missing.stg");
        // An existing file that is no compound file gets the same answer as a missing one. The 19
        // is the length of the text without its terminating zero.
        HANDLE h = CreateFileA(plain.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written;
        WriteFile(h, "not a compound file", 19, &written, nullptr);
        CloseHandle(h);

        void* root = NewStorage();
        // This storage stays closed through the whole test, as the attempts to open it fail. The
        // cases for a closed parent and for a stream in a closed storage depend on that.
        void* other = NewStorage();
        EXPECT_EQ(QWROI_StorageClose(root), Packed(-4059, -1)) << "closing a closed storage";
        int32_t found;
        EXPECT_EQ(QWROI_StorageMemberExists(root, "x", &found), Packed(-4059, -1));
        // Each row has to fail, so that the root is still closed when the next row starts. The
        // loop copies the record because the open call takes a pointer to a record it may change.
        const struct {
            QWROISTORAGEOPEN record;
            long expected;
        } opens[] = {
            {OpenRecord(missing, 1), Packed(-4070, -1)},  // read mode does not create
            {OpenRecord(plain), Packed(-4070, -1)},
            {OpenRecord(path, 5), Packed(-4042, -9)},
            {OpenRecord(path, 0, 4), Packed(-4041, -9)},
            {OpenRecord("Sub", 0, 0, other), Packed(-4089, -2)},  // parent closed
        };
        for (const auto& o : opens) {
            QWROISTORAGEOPEN r = o.record;
            EXPECT_EQ(QWROI_StorageOpen(root, &r), o.expected) << r.name << " mode " << r.mode;
        }
        QWROISTORAGEOPEN bad_kind = OpenRecord(path);
        bad_kind.kind = 1;
        EXPECT_EQ(QWROI_StorageOpen(root, &bad_kind), Packed(-6053, -9));
        QWROISTORAGEOPEN long_name = {};
        // The whole field is filled and no terminating zero remains, so the open has to check the
        // length within the field and not by looking for the end of the text.
        memset(long_name.name, 'a', sizeof long_name.name);
        EXPECT_EQ(QWROI_StorageOpen(root, &long_name), Packed(-4136, -3)) << "a name that fills the field";
        EXPECT_EQ(GetFileAttributesA(missing.c_str()), INVALID_FILE_ATTRIBUTES);

        QWROISTORAGEOPEN r = OpenRecord(path);
        ASSERT_EQ(QWROI_StorageOpen(root, &r), 0);
        // Modes differ between the two kinds of member: mode 2 creates a missing stream but not a
        // missing sub-storage.
        QWROISTORAGEOPEN write_sub = OpenRecord("Sub", 2, 0, root);
        EXPECT_EQ(QWROI_StorageOpen(other, &write_sub), Packed(-4136, -3)) << "write mode makes no sub-storage";

        void* a = NewStream();
        void* b = NewStream();
        QWROISTREAMOPEN so = StreamRecord(root, "One", 0, 1);
        ASSERT_EQ(QWROI_StreamOpen(a, &so), 0);
        // The record also asks to create "One", which now exists, but the answer is -4053 and not
        // -4051: an open stream object is refused before the name is considered.
        EXPECT_EQ(QWROI_StreamOpen(a, &so), Packed(-4053, -3)) << "a stream opened twice";
        EXPECT_EQ(QWROI_StreamOpen(b, &so), Packed(-4051, -2)) << "creating a name that is taken";
        EXPECT_EQ(QWROI_StreamClose(a), 0);
        // All rows fail and leave `b` closed, which the closed-stream checks below need. Mode 3 is
        // refused as a mode, while 77 is accepted and behaves like reading: the name is looked up
        // and not created. The row with mode 3 uses an existing name, so its failure cannot come
        // from a missing stream.
        const struct {
            QWROISTREAMOPEN record;
            long expected;
        } streams[] = {
            {StreamRecord(root, "Absent", 77), Packed(-4052, -1)},  // 77 does not create
            {StreamRecord(root, "Absent", 1), Packed(-4052, -1)},
            {StreamRecord(root, "One", 3), Packed(-4043, -9)},
            {StreamRecord(other, "One"), Packed(-4103, -4)},
            {StreamRecord(nullptr, "One"), Packed(-4010, -9)},
        };
        for (const auto& s : streams) {
            QWROISTREAMOPEN o = s.record;
            EXPECT_EQ(QWROI_StreamOpen(b, &o), s.expected) << o.name << " mode " << o.mode;
        }
        QWROISTREAMOPEN shared = StreamRecord(root, "One");
        shared.share_mode = 1;
        EXPECT_EQ(QWROI_StreamOpen(b, &shared), Packed(-4044, -9));
        QWROISTREAMOPEN long_stream = StreamRecord(root, "");
        memset(long_stream.name, 'b', sizeof long_stream.name);
        EXPECT_EQ(QWROI_StreamOpen(b, &long_stream), Packed(-4049, -6));

        QWROISTREAMSEEK seek = {0, 0};
        uint32_t size;
        EXPECT_EQ(QWROI_StreamSeek(b, &seek), Packed(-4048, -1)) << "a closed stream";
        EXPECT_EQ(QWROI_StreamLength(b, &size), Packed(-4048, -1));
        EXPECT_EQ(Write(b, "x"), Packed(-4048, -1));
        // Null pointers have codes of their own: -4035 for a stream, -4010 for a storage and -4015
        // for the place of the answer. The script code is -9 in each case.
        EXPECT_EQ(QWROI_StreamClose(nullptr), Packed(-4035, -9));
        EXPECT_EQ(QWROI_StreamWrite(nullptr, nullptr), Packed(-4035, -9)) << "a null stream is no success";
        EXPECT_EQ(QWROI_StorageSave(nullptr), Packed(-4010, -9));
        EXPECT_EQ(QWROI_StorageHasChanged(root, nullptr), Packed(-4015, -9));

        // "Two" is created so that the rename further down meets a name already in use.
        so = StreamRecord(root, "Two", 0, 1);
        ASSERT_EQ(QWROI_StreamOpen(a, &so), 0);
        // Origins 0 and 2 are the start and the end, and 5 is outside the range. The stream is
        // open here, so the failure comes from the origin and not from a closed stream.
        seek.origin = 5;
        EXPECT_EQ(QWROI_StreamSeek(a, &seek), Packed(-4055, -9));
        EXPECT_EQ(QWROI_StreamDestroy(a), 0) << "an open stream closes on destroy";
        EXPECT_EQ(QWROI_StorageMemberRename(root, "One", "Two"), Packed(-4061, -6));
        EXPECT_EQ(QWROI_StorageMemberRename(root, "None", "Three"), Packed(-4060, -2));
        EXPECT_EQ(QWROI_StorageMemberDelete(root, "None"), Packed(-4060, -2));
        EXPECT_EQ(QWROI_StorageMemberDelete(root, "One"), 0);
        EXPECT_EQ(QWROI_StorageMemberExists(root, "One", &found), 0);
        EXPECT_EQ(found, 0);

        // `a` was destroyed above while still open, so just `b` and the two storages are left to
        // end.
        EXPECT_EQ(QWROI_StreamDestroy(b), 0);
        EXPECT_EQ(QWROI_StorageDestroy(other), 0);
        EXPECT_EQ(QWROI_StorageDestroy(root), 0);
        EXPECT_EQ(active, QWROI_GetActiveObjectCount());
    });
}

}  // namespace
