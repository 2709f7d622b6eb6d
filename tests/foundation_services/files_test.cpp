// Files through their entries: the open-file record, buffered files, text encodings, existence,
// stream transfer and the file dialogs (through their hook), in a folder of the test's own.
#include "foundation/foundation.h"
#include "foundation/services.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <set>
#include <string>

namespace {

class Files : public ::testing::Test {
protected:
    void SetUp() override
    {
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        // The process id keeps two runs at the same time out of each other's folder. GetTempPathA
        // already ends its result with a backslash.
        dir = std::string(temp) + "qwsvc_files_" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(dir.c_str(), nullptr);
        ctx = qwstg_begin(0);
    }
    void TearDown() override
    {
        qwstg_end(ctx);
        // A test that writes under a new name must add it here, because RemoveDirectoryA fails on
        // a folder that is not empty. Names a test never created just make DeleteFileA fail, which
        // is ignored.
        for (const char* name : {"a.txt", "b.txt", "c.dat", "new.bin", "text.txt"})
            DeleteFileA(path(name).c_str());
        RemoveDirectoryA(dir.c_str());
    }
    std::string path(const char* name) const { return dir + "\\" + name; }
    void write(const char* name, const std::string& bytes) const
    {
        // CREATE_ALWAYS empties an existing file, so a shorter text written later leaves no tail
        // of the longer one before it.
        HANDLE h = CreateFileA(path(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD done;
        WriteFile(h, bytes.data(), (DWORD)bytes.size(), &done, nullptr);
        CloseHandle(h);
    }

    std::string dir;
    qwstg_context* ctx = nullptr;
};

TEST_F(Files, OpenFileRecordOfExistParseAndFailures)
{
    OS_OPENFILE_RECORD rec;
    std::string long_name(300, 'x');
    EXPECT_EQ(osOpenFile(long_name.c_str(), &rec, OS_OF_EXIST), -1);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&rec);
    // The record is read as raw bytes, which pins its layout as well as its values: 268 must be
    // stored low byte first, as 12 and then 1 (12 + 256).
    EXPECT_EQ(bytes[0] | (bytes[1] << 8), 268);
    EXPECT_EQ(bytes[2] | (bytes[3] << 8), 111);

    EXPECT_EQ(osOpenFile("kernel32.dll", &rec, OS_OF_EXIST), 1);
    EXPECT_EQ(rec.error, 0);
    // The path text starts at offset 8 of the record; bytes still points at rec, so it shows what
    // the latest call stored.
    std::string found(reinterpret_cast<const char*>(bytes) + 8);
    EXPECT_EQ(found[1], ':') << found;
    // The last 13 characters are the backslash and the 12 of the name. Case is ignored because the
    // system decides how the folder and file are spelled.
    EXPECT_EQ(lstrcmpiA(found.substr(found.size() - 13).c_str(), "\\kernel32.dll"), 0) << found;

    EXPECT_EQ(osOpenFile(path("missing.txt").c_str(), &rec, OS_OF_EXIST), -1);
    // The same record held 0 after the success above, so a failure has to overwrite the error
    // field.
    EXPECT_EQ(rec.error, ERROR_FILE_NOT_FOUND);

    char cwd[MAX_PATH];
    GetCurrentDirectoryA(sizeof cwd, cwd);
    EXPECT_EQ(osOpenFile("rel.txt", &rec, OS_OF_PARSE), 1);
    EXPECT_EQ(std::string(rec.path), std::string(cwd) + (cwd[strlen(cwd) - 1] == '\\' ? "" : "\\") + "rel.txt");
    EXPECT_EQ(osOpenFile(nullptr, &rec, OS_OF_EXIST), -1);
    EXPECT_EQ(osOpenFile("x", nullptr, OS_OF_EXIST), -1);
}

TEST_F(Files, OpenFileCreatesSharesAndDeletes)
{
    OS_OPENFILE_RECORD rec;
    std::string name = path("new.bin");
    long h = osOpenFile(name.c_str(), &rec, OS_OF_CREATE);
    ASSERT_NE(h, -1);
    // 1 is what the exist, parse and delete requests return for success; anything other than it
    // and -1 is taken as a handle here.
    ASSERT_NE(h, 1);
    DWORD done = 0;
    EXPECT_TRUE(WriteFile((HANDLE)(INT_PTR)h, "abc", 3, &done, nullptr));  // create adds write access
    // The writing handle must go first, since an exclusive open fails while another handle has the
    // file open.
    CloseHandle((HANDLE)(INT_PTR)h);

    long exclusive = osOpenFile(name.c_str(), &rec, OS_OF_READ | OS_OF_SHARE_EXCLUSIVE);
    ASSERT_NE(exclusive, -1);
    EXPECT_EQ(osOpenFile(name.c_str(), &rec, OS_OF_READ), -1);
    EXPECT_EQ(rec.error, ERROR_SHARING_VIOLATION);  // what callers read as "exists"
    CloseHandle((HANDLE)(INT_PTR)exclusive);

    long reader = osOpenFile(name.c_str(), &rec, OS_OF_READ | OS_OF_SHARE_DENY_WRITE);
    ASSERT_NE(reader, -1);
    EXPECT_EQ(osOpenFile(name.c_str(), &rec, OS_OF_WRITE), -1);  // reading is shared, writing not
    // Sharing is checked in both directions: the first reader admits further readers, and the
    // second one's own mode admits the reader already there.
    long second = osOpenFile(name.c_str(), &rec, OS_OF_READ | OS_OF_SHARE_DENY_NONE);
    EXPECT_NE(second, -1);
    CloseHandle((HANDLE)(INT_PTR)second);
    CloseHandle((HANDLE)(INT_PTR)reader);

    // Both readers are closed by now. The second delete then fails with "not found", which shows
    // that the first really removed the file.
    EXPECT_EQ(osOpenFile(name.c_str(), &rec, OS_OF_DELETE), 1);
    EXPECT_FALSE(osFileExists(name.c_str()));
    EXPECT_EQ(osOpenFile(name.c_str(), &rec, OS_OF_DELETE), -1);
    EXPECT_EQ(rec.error, ERROR_FILE_NOT_FOUND);
}

TEST_F(Files, BufferedWriteAndRead)
{
    OS_FILE f;
    std::string name = path("new.bin");
    // With a buffer of 16 bytes, the writes of 10, 10 and 100 bytes take different ways: the first
    // fits, the second passes the limit at 20, the third is larger than the buffer.
    ASSERT_EQ(osFileOpenNew(ctx, nullptr, &f, name.c_str(), 16), 1);
    EXPECT_EQ(osFileSize(&f), 0u);
    std::string data;
    for (int i = 0; i < 120; ++i)
        data += (char)('A' + i % 26);
    EXPECT_EQ(osFileWrite(&f, data.data(), 10), 10);
    EXPECT_EQ(osFileWrite(&f, data.data() + 10, 10), 10);   // fills a buffer, which goes out
    EXPECT_EQ(osFileWrite(&f, data.data() + 20, 100), 100); // larger than the buffer
    // Null with length 0 answers 1, a success value and not a byte count. Callers cannot treat
    // every result as the number of bytes taken.
    EXPECT_EQ(osFileWrite(&f, nullptr, 0), 1);
    EXPECT_EQ(osFileRead(&f, nullptr, 0), -1);               // not open for reading
    EXPECT_EQ(osFileClose(&f, 1), 1);
    EXPECT_EQ(osFileClose(&f, 1), 0);                        // closed already

    ASSERT_EQ(osFileOpenRead(ctx, nullptr, &f, name.c_str(), 0), 1);
    EXPECT_EQ(osFileSize(&f), 120u);
    char got[200];
    EXPECT_EQ(osFileRead(&f, got, 7), 7);
    // More is asked for than the file holds: 120 - 7 leaves 113, and the short count is no error.
    // The read after it gives 0, not -1, and must leave got alone, because the whole text is
    // compared from there next.
    EXPECT_EQ(osFileRead(&f, got + 7, 200), 113);
    EXPECT_EQ(osFileRead(&f, got, 10), 0);
    EXPECT_EQ(std::string(got, 120), data);
    EXPECT_EQ(osFileWrite(&f, "x", 1), -1);
    EXPECT_EQ(osFileClose(&f, 0), 0);

    // Closing without the flag drops what is buffered; the file stays.
    ASSERT_EQ(osFileOpenNew(ctx, nullptr, &f, name.c_str(), 0), 1);
    // The write reports 5 although nothing need have reached the disk. The size is 0 afterwards
    // because opening as new had already emptied the 120-byte file.
    EXPECT_EQ(osFileWrite(&f, "12345", 5), 5);
    EXPECT_EQ(osFileClose(&f, 0), 0);
    ASSERT_EQ(osFileOpenRead(ctx, nullptr, &f, name.c_str(), 0), 1);
    EXPECT_EQ(osFileSize(&f), 0u);
    osFileClose(&f, 0);

    EXPECT_EQ(osFileOpenRead(ctx, nullptr, &f, path("missing.bin").c_str(), 0), 0);
}

TEST_F(Files, TextFilesAreReadInTheAnsiCodePage)
{
    // size is the room offered to the reader, including the closing zero; the length of text is
    // also the expected return value.
    struct Case {
        std::string bytes;
        unsigned long size;
        const char* text;
        int encoding;
    };
    // The leading mark selects the encoding and is not part of the text. The literals are split
    // after \xBF because the letters of "caf" would otherwise be read as more hex digits. The
    // UTF-16 case gives its length, 8, since it contains zero bytes. With size 4, three characters
    // and the zero fit, so "caf" remains. Expecting \xE9 assumes an ANSI code page that has the
    // accented letter there, such as 1252.
    const Case cases[] = {
        {"plain text", 64, "plain text", OS_TEXT_ANSI},
        {"\xEF\xBB\xBF" "caf\xC3\xA9", 64, "caf\xE9", OS_TEXT_UTF8},
        {std::string("\xFF\xFEh\0\xE9\0!\0", 8), 64, "h\xE9!", OS_TEXT_UTF16LE},
        {"\xEF\xBB\xBF" "caf\xC3\xA9", 4, "caf", OS_TEXT_UTF8},
        {"", 64, "", OS_TEXT_ANSI},
    };
    for (const Case& c : cases) {
        write("text.txt", c.bytes);
        // Opened without sharing, so it must be closed at the end of the round or the next write
        // to the same name would fail.
        HANDLE h = CreateFileA(path("text.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        char buffer[64];
        int encoding = -1;
        EXPECT_EQ(osTextFileRead(ctx, nullptr, h, buffer, c.size, &encoding), (long)strlen(c.text)) << c.text;
        EXPECT_STREQ(buffer, c.text);
        EXPECT_EQ(encoding, c.encoding);
        CloseHandle(h);
    }
    char buffer[8];
    EXPECT_EQ(osTextFileRead(ctx, nullptr, INVALID_HANDLE_VALUE, buffer, sizeof buffer, nullptr), -1);
}

TEST_F(Files, ExistenceOfFilesAndLibraries)
{
    write("a.txt", "x");
    EXPECT_TRUE(osFileExists(path("a.txt").c_str()));
    // A folder exists but does not count as a file.
    EXPECT_FALSE(osFileExists(dir.c_str()));
    EXPECT_FALSE(osFileExists(path("missing").c_str()));
    EXPECT_FALSE(osFileExists(nullptr));
    EXPECT_TRUE(osLibraryExists("kernel32.dll"));
    EXPECT_TRUE(osLibraryExists("kernel32"));
    EXPECT_FALSE(osLibraryExists("qwsvc_no_such_library"));
}

// A stream whose writes fail, to see the writer refuse a full block.
class FailingStream : public IStream {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // The object lives on the test's stack, so references are not counted and Release must not
    // delete it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE Read(void*, ULONG, ULONG*) override { return E_FAIL; }
    // The count of written bytes is left unset; only the HRESULT tells the caller about the
    // failure.
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return STG_E_MEDIUMFULL; }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }
};

TEST(StreamTransfer, WritesFullBlocksAndReadsThemBack)
{
    IStream* stream = nullptr;
    // TRUE makes the stream free its own memory on the last Release.
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    HGLOBAL global = GlobalAlloc(GMEM_MOVEABLE, 16);
    auto* block = static_cast<unsigned char*>(GlobalLock(global));
    // The final 16 must agree with the size allocated for block, which has to stay locked while a
    // transfer uses it.
    OS_STG_TRANSFER t = {block, stream, 0, 0, 16};
    EXPECT_EQ(osStgFileWrite(&t, "0123456789", 10), 10u);
    EXPECT_EQ(osStgFileWrite(&t, "abcdefghij", 10), 10u);  // 16 go out, 4 wait
    STATSTG st;
    stream->Stat(&st, STATFLAG_NONAME);
    EXPECT_EQ(st.cbSize.QuadPart, 16u);
    // A write of nothing sends out the 4 waiting bytes, taking the stream from 16 to 20. Without
    // this call they would stay in the block.
    EXPECT_EQ(osStgFileWrite(&t, nullptr, 0), 1u);
    stream->Stat(&st, STATFLAG_NONAME);
    EXPECT_EQ(st.cbSize.QuadPart, 20u);

    LARGE_INTEGER zero = {};
    // Writing left the position at the end, where a read would find nothing.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    OS_STG_TRANSFER r = {block, stream, 0, 0, 16};
    char got[32] = {};
    EXPECT_EQ(osStgFileRead(&r, got, 7), 7u);
    // 20 - 7 = 13 bytes are left, and fetching them crosses the 16-byte block boundary.
    EXPECT_EQ(osStgFileRead(&r, got + 7, 30), 13u);
    EXPECT_EQ(osStgFileRead(&r, got, 5), 0u);
    EXPECT_EQ(std::string(got, 20), "0123456789abcdefghij");

    FailingStream failing;
    OS_STG_TRANSFER w = {block, &failing, 0, 0, 16};
    EXPECT_EQ(osStgFileWrite(&w, "0123456789", 10), 10u);  // still buffered
    // 10 + 10 passes 16, so the full block goes to the stream, which refuses it; the writer
    // answers 0.
    EXPECT_EQ(osStgFileWrite(&w, "0123456789", 10), 0u);
    EXPECT_EQ(osStgFileWrite(&w, nullptr, 0), 1u);         // nothing waits any more
    EXPECT_EQ(osStgFileWrite(&w, "x", 1), 1u);
    // The single byte was accepted into the block, so its failure only appears at this flush.
    EXPECT_EQ(osStgFileWrite(&w, nullptr, 0), 0u);

    GlobalUnlock(global);
    GlobalFree(global);
    stream->Release();
}

// The dialog hook stands in for the user.
const char* g_answer = nullptr;
// Counts the closing zero of the answer too, so that the hook copies it.
size_t g_answer_size = 0;
DWORD g_seen_flags = 0;
int QWAPI answer_dialog(OPENFILENAMEA* ofn, int)
{
    g_seen_flags = ofn->Flags;
    if (!g_answer)
        return 0;
    // Filling with X first means that every zero found behind the answer was written by the code
    // under test.
    memset(ofn->lpstrFile, 'X', ofn->nMaxFile);
    memcpy(ofn->lpstrFile, g_answer, g_answer_size);
    // Index 7 is the first character after C:\dir and its separator, in both answers used below.
    ofn->nFileOffset = 7;
    return 1;
}

TEST(FileDialogs, ExplorerStyleAndMultiSelectionFixUp)
{
    OS_FILEDIALOG_HOOK previous = osSetFileDialogHook(answer_dialog);
    int shell = osNewShell;
    char file[64];
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = OS_OPENFILENAME_SIZE;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;

    // Explorer style, one file chosen: the path alone gets the closing empty name.
    osNewShell = 1;
    // The Explorer flag is not set here, yet the hook sees it: the call adds it when osNewShell is
    // set.
    ofn.Flags = OFN_ALLOWMULTISELECT;
    g_answer = "C:\\dir\\one.txt";
    g_answer_size = strlen(g_answer) + 1;
    EXPECT_NE(osFileGetOpenFileName(&ofn), 0);
    EXPECT_TRUE(g_seen_flags & OFN_EXPLORER);
    // The explicit lengths carry the comparison past the first zero: 14 characters of path and two
    // zeros.
    EXPECT_EQ(std::string(file, g_answer_size + 1), std::string("C:\\dir\\one.txt\0\0", g_answer_size + 1));

    // The old dialog's blank-separated names become the zero-separated list.
    osNewShell = 0;
    // Set afresh, so that nothing the first call may have left in the flags reaches this one.
    ofn.Flags = OFN_ALLOWMULTISELECT;
    g_answer = "C:\\dir a.txt b.txt";
    g_answer_size = strlen(g_answer) + 1;
    EXPECT_NE(osFileGetSaveFileName(&ofn), 0);
    EXPECT_FALSE(g_seen_flags & OFN_EXPLORER);
    // 20 covers 6 + 1 for the folder, 5 + 1 for each of the two names, and the zero that ends the
    // list.
    EXPECT_EQ(std::string(file, 20), std::string("C:\\dir\0a.txt\0b.txt\0\0", 20));

    g_answer = nullptr;  // cancelled
    EXPECT_EQ(osFileGetOpenFileName(&ofn), 0);
    EXPECT_EQ(osFileGetOpenFileName(nullptr), 0);
    osNewShell = shell;
    osSetFileDialogHook(previous);
}

TEST_F(Files, DirectoryListsFillListAndComboBoxes)
{
    write("a.txt", "1");
    write("b.txt", "2");
    write("c.dat", "3");
    char cwd[MAX_PATH];
    // Remembered because listing a folder may make it the current one, and Windows does not remove
    // a folder that is some process's current directory.
    GetCurrentDirectoryA(sizeof cwd, cwd);
    HWND parent = CreateWindowA("STATIC", "", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    HWND list = CreateWindowA("LISTBOX", "", WS_CHILD, 0, 0, 50, 50, parent, (HMENU)100, nullptr, nullptr);
    CreateWindowA("STATIC", "", WS_CHILD, 0, 0, 50, 10, parent, (HMENU)101, nullptr, nullptr);
    HWND combo = CreateWindowA("COMBOBOX", "", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 50, 50, parent, (HMENU)102,
                               nullptr, nullptr);
    // Returns a set, so the order in the control does not matter. List and combo boxes need
    // different messages for the same questions.
    auto items = [](HWND box, bool is_combo) {
        std::set<std::string> out;
        int n = (int)SendMessageA(box, is_combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
        for (int i = 0; i < n; ++i) {
            char text[MAX_PATH];
            SendMessageA(box, is_combo ? CB_GETLBTEXT : LB_GETTEXT, i, (LPARAM)text);
            out.insert(text);
        }
        return out;
    };

    char buffer[MAX_PATH];
    // The buffer is both input and output: the folder is cut off and only the pattern stays, so a
    // literal could not be passed.
    strcpy(buffer, (dir + "\\*.txt").c_str());
    EXPECT_NE(osDlgDirList(parent, buffer, 100, 101, 0), 0);
    EXPECT_STREQ(buffer, "*.txt");
    char shown[MAX_PATH];
    GetDlgItemTextA(parent, 101, shown, sizeof shown);
    EXPECT_EQ(lstrcmpiA(shown, dir.c_str()), 0) << shown;
    EXPECT_EQ(items(list, false), (std::set<std::string>{"a.txt", "b.txt"}));

    strcpy(buffer, dir.c_str());  // a folder alone lists everything
    // The 0 in place of a control id means that no folder text is shown this time.
    EXPECT_NE(osDlgDirListComboBox(parent, buffer, 102, 0, 0), 0);
    EXPECT_STREQ(buffer, "*.*");
    EXPECT_EQ(items(combo, true), (std::set<std::string>{"a.txt", "b.txt", "c.dat"}));

    strcpy(buffer, path("missing\\*.txt").c_str());
    EXPECT_EQ(osDlgDirList(parent, buffer, 100, 101, 0), 0);

    SetCurrentDirectoryA(cwd);
    // Destroying the parent destroys its child controls too.
    DestroyWindow(parent);
}

}  // namespace
