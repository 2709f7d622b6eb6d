/* The own storage objects: the report file format byte for byte, the storage and stream
 * operations with their codes, report images in memory, the life of a tree whose elements are
 * still held, the platform's compound files beside them, and damaged or truncated input. */
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>
#include "foundation/files/files.h"
#include "foundation/heap.h"
#include "grid/export/export.h"

namespace {

/* Expected bytes, written by hand from the layout. */
struct Bytes {
    // The bytes written so far; each method appends here and returns the object, so a file reads
    // as one chain that ends in .b.
    std::string b;
    Bytes& u32(uint32_t v)
    {
        // Lowest byte first, whatever the machine's own order: u32(65) appends 41 00 00 00.
        for (int i = 0; i < 4; i++)
            b += static_cast<char>((v >> (8 * i)) & 0xFF);
        return *this;
    }
    Bytes& raw(const std::string& s)
    {
        b += s;
        return *this;
    }
    Bytes& name(const std::string& s)
    {
        // The length counts the closing NUL, so "c" gives length 2 followed by 'c' and a zero
        // byte.
        return u32(static_cast<uint32_t>(s.size() + 1)).raw(s).raw(std::string(1, '\0'));
    }
    // Unlike a name, the banner has no NUL: 65 is the exact count of its characters.
    Bytes& banner() { return u32(65).raw("Quillenworks platform-independent report file format, since 1997."); }
    Bytes& storage(uint32_t type, const std::string& n, uint32_t children)
    {
        // Writes the header only. children counts the direct child storages and leaves out the
        // streams, so a root with two streams and one child has 1 here; the caller appends the
        // streams, then the children.
        return u32(type).name(n).u32(children);
    }
    Bytes& stream(const std::string& n, const std::string& data)
    {
        // The data length is the bare byte count, with no NUL added: "xyz" gives 3, and an empty
        // stream ends right after its 0.
        return u32(2).name(n).u32(static_cast<uint32_t>(data.size())).raw(data);
    }
    // The tag holds a zero byte, so its length is passed; without it the string would stop after
    // two bytes.
    Bytes& end() { return raw(std::string("\x7E\xF1\x00\xE1", 4)); }
};

/* The tree of the format's example: root streams "a" ("xyz") and "e" (empty), child "c" with "d". */
std::string example(uint32_t root_type, const std::string& root_name)
{
    // Order alone says where a stream belongs: "a" and "e" follow the root's header, "d" follows
    // the header of "c".
    return Bytes()
        .banner()
        .storage(root_type, root_name, 1)
        .stream("a", "xyz")
        .stream("e", "")
        .storage(1, "c", 0)
        .stream("d", "q")
        .end()
        .b;
}

long heap_blocks()
{
    // Tests take this count before they build a tree and again after the last Release; a block
    // that was not given back makes the two differ.
    qwstg_statistics s;
    qwstg_stat(nullptr, &s);
    return s.used_blocks;
}

std::string temp_path(const char* leaf)
{
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    return std::string(folder) + leaf;
}

// Each char becomes one wchar_t with no code page conversion, which is right for ASCII text.
std::wstring wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

void write_file(const std::string& path, const std::string& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    // A failed ASSERT returns from this helper only, not from the test that called it, and it
    // compiles only in a function returning void. The same holds for put and build_example.
    ASSERT_TRUE(f);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

std::string read_file(const std::string& path)
{
    std::string bytes;
    FILE* f = fopen(path.c_str(), "rb");
    // The marker keeps an absent file apart from an empty one, which gives "".
    if (!f)
        return "<missing>";
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, n);
    fclose(f);
    return bytes;
}

void put(IStream* s, const std::string& data)
{
    ASSERT_EQ(S_OK, s->Write(data.data(), (ULONG)data.size(), nullptr));
}

std::string get(IStream* s, ULONG max = 1 << 16)
{
    std::string out(max, '\0');
    // Starts at a value no test expects, so a Read that left the count unset would show as a text
    // of 99 bytes.
    ULONG n = 99;
    // Reads once, from the stream's present read position, so a second get returns only what lies
    // after the first.
    EXPECT_EQ(S_OK, s->Read(&out[0], max, &n));
    out.resize(n);
    return out;
}

IStream* open_stream(IStorage* stg, const wchar_t* name)
{
    IStream* s = nullptr;
    // The helpers serve both kinds of storage, and the platform's compound files want exclusive
    // sharing for their elements. The caller owns the returned reference.
    EXPECT_EQ(S_OK, stg->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s));
    return s;
}

IStorage* open_storage(IStorage* stg, const wchar_t* name)
{
    IStorage* c = nullptr;
    EXPECT_EQ(S_OK, stg->OpenStorage(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &c));
    return c;
}

/* The stream's whole content, read through a fresh open. */
std::string stream_text(IStorage* stg, const wchar_t* name)
{
    // A fresh open reads from the first byte, even while another reference to the same stream has
    // already been read to its end.
    IStream* s = open_stream(stg, name);
    if (!s)
        return "<missing>";
    std::string text = get(s);
    s->Release();
    return text;
}

std::string image_of(IStorage* stg)
{
    unsigned long size = 7;
    void* image = rfStgMemoryImage(stg, nullptr, nullptr, &size);
    std::string bytes = image ? std::string(static_cast<char*>(image), size) : "<none>";
    QwHeap_free(image);
    return bytes;
}

/* Builds the example tree in storage (streams first, then the child, as the format orders them). */
void build_example(IStorage* stg)
{
    // The same steps fill own and compound storages, so the modes are written out in full here,
    // where tests of own storages alone pass 0.
    IStream* s = nullptr;
    ASSERT_EQ(S_OK, stg->CreateStream(L"a", STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s));
    put(s, "xyz");
    s->Release();
    ASSERT_EQ(S_OK, stg->CreateStream(L"e", STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s));
    s->Release();
    IStorage* c = nullptr;
    ASSERT_EQ(S_OK, stg->CreateStorage(L"c", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &c));
    ASSERT_EQ(S_OK, c->CreateStream(L"d", STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s));
    put(s, "q");
    s->Release();
    c->Release();
}

IStorage* memory_storage()
{
    IStorage* stg = nullptr;
    // With a null name the root appears in its image as "Temp" and with type 3, where a root
    // backed by a file is written with type 1.
    EXPECT_EQ(0, rfStgCreateMemory(nullptr, 0x1012, 0, &stg));
    return stg;
}

long open_image(const std::string& bytes, IStorage** out)
{
    return rfStgOpenMemory(bytes.data(), (unsigned long)bytes.size(), 0, 0, 0, 0, out);
}

TEST(OwnStorageFile, HandMadeFileReadsAndCommitsToTheSameBytes)
{
    long before = heap_blocks();
    std::string path = temp_path("qw_own_example.mtr");
    // The stored name differs from the path on purpose, so that the bytes after Commit show which
    // of the two was written.
    write_file(path, example(1, "stored name"));

    IStorage* root = nullptr;
    ASSERT_EQ(S_OK, QWStgOpenStorage(wide(path).c_str(), nullptr, STGM_READ, nullptr, 0, &root));
    EXPECT_TRUE(rfStgIsOwn(root));
    EXPECT_EQ("xyz", stream_text(root, L"a"));
    EXPECT_EQ("", stream_text(root, L"e"));
    IStorage* c = open_storage(root, L"c");
    ASSERT_TRUE(c);
    EXPECT_EQ("q", stream_text(c, L"d"));
    c->Release();

    // The stored root name is not kept: the root is named after its file.
    ASSERT_EQ(S_OK, root->Commit(0));
    // Only the root's name record differs from the bytes read: its length is now the path's size
    // plus 1. The STGM_READ of the open does not keep Commit from writing.
    EXPECT_EQ(example(1, path), read_file(path));
    // Zero shows that the streams and the child opened above left no reference on the root.
    EXPECT_EQ(0u, root->Release());
    EXPECT_EQ(before, heap_blocks());
    DeleteFileA(path.c_str());
}

TEST(OwnStorageFile, CommitWritesTheWholeTreeFromTheStartEachTime)
{
    std::string path = temp_path("qw_own_commit.mtr");
    IStorage* root = nullptr;
    ASSERT_EQ(S_OK, QWStgCreateDocfile(wide(path).c_str(), 0x1012, 0, &root));
    EXPECT_EQ("", read_file(path));  // created at once
    IStream* s = nullptr;
    ASSERT_EQ(S_OK, root->CreateStream(L"a", 0, 0, 0, &s));
    put(s, "1");
    s->Release();
    ASSERT_EQ(S_OK, root->Commit(0));
    ASSERT_EQ(S_OK, root->CreateStream(L"b", 0, 0, 0, &s));
    put(s, "2");
    s->Release();
    ASSERT_EQ(S_OK, root->Commit(0));
    root->Release();
    // One banner, one end tag and both streams: a second Commit that appended, or that wrote only
    // what was new, would not match.
    EXPECT_EQ(Bytes().banner().storage(1, path, 0).stream("a", "1").stream("b", "2").end().b, read_file(path));
    DeleteFileA(path.c_str());
}

TEST(OwnStorageFile, NullNameMakesATemporaryFile)
{
    IStorage* root = nullptr;
    ASSERT_EQ(S_OK, QWStgCreateDocfile(nullptr, 0, 0, &root));
    STATSTG st;
    ASSERT_EQ(S_OK, root->Stat(&st, STATFLAG_DEFAULT));
    std::wstring name = st.pwcsName;
    // Stat hands the name over to the caller, so it is copied first and then freed with the COM
    // allocator.
    CoTaskMemFree(st.pwcsName);
    std::string ansi(name.begin(), name.end());
    // The generated name carries "rfe", and the file already exists before any Commit.
    EXPECT_NE(std::string::npos, ansi.find("rfe"));
    EXPECT_NE(0, osFileExists(ansi.c_str()));
    EXPECT_EQ(S_OK, root->Commit(0));
    root->Release();
    // The file outlives the root's Release, so the test can read it here and has to delete it
    // itself.
    EXPECT_EQ(Bytes().banner().storage(1, ansi, 0).end().b, read_file(ansi));
    DeleteFileA(ansi.c_str());
}

TEST(OwnStorageFile, CompoundFilesStayThePlatforms)
{
    std::string path = temp_path("qw_compound.rpt");
    IStorage* stg = nullptr;
    // 0x1012 is STGM_CREATE (0x1000), STGM_SHARE_EXCLUSIVE (0x10) and STGM_READWRITE (2).
    ASSERT_EQ(S_OK, StgCreateDocfile(wide(path).c_str(), 0x1012, 0, &stg));
    build_example(stg);
    ASSERT_EQ(S_OK, stg->Commit(0));
    // The exclusive open has to end before the same path is opened again below.
    stg->Release();

    ASSERT_EQ(S_OK, QWStgOpenStorage(wide(path).c_str(), nullptr, 0x12, nullptr, 0, &stg));
    EXPECT_FALSE(rfStgIsOwn(stg));
    IEnumSTATSTG* elements = nullptr;
    // EnumElements tells the two kinds apart: the platform's object answers S_OK, an own storage
    // E_NOTIMPL.
    EXPECT_EQ(S_OK, stg->EnumElements(0, nullptr, 0, &elements));
    if (elements)
        elements->Release();
    EXPECT_EQ("xyz", stream_text(stg, L"a"));
    stg->Release();

    IStorage* own = memory_storage();
    EXPECT_EQ(E_NOTIMPL, own->EnumElements(0, nullptr, 0, &elements));
    own->Release();

    // A junk pointer that is not null shows that a failed open writes null to it rather than
    // leaving it alone.
    stg = reinterpret_cast<IStorage*>(1);
    EXPECT_EQ(E_FAIL, QWStgOpenStorage(L"C:\\no\\such\\file.mtr", nullptr, 0x12, nullptr, 0, &stg));
    EXPECT_EQ(nullptr, stg);
    DeleteFileA(path.c_str());
}

/* The own tree copies into a compound file with modes the platform accepts. */
TEST(OwnStorageFile, CopyToACompoundFile)
{
    std::string path = temp_path("qw_copy.rpt");
    IStorage* own = memory_storage();
    build_example(own);
    IStorage* stg = nullptr;
    ASSERT_EQ(S_OK, StgCreateDocfile(wide(path).c_str(), 0x1012, 0, &stg));
    ASSERT_EQ(S_OK, own->CopyTo(0, nullptr, nullptr, stg));
    EXPECT_EQ(E_FAIL, own->CopyTo(0, nullptr, nullptr, own));
    // The source goes away before the copy is read, so the copy must hold its own data. No Commit
    // is needed, as the reads go through the storage still open.
    own->Release();
    EXPECT_EQ("xyz", stream_text(stg, L"a"));
    IStorage* c = open_storage(stg, L"c");
    ASSERT_TRUE(c);
    EXPECT_EQ("q", stream_text(c, L"d"));
    c->Release();
    stg->Release();
    DeleteFileA(path.c_str());
}

TEST(OwnStorageImage, ImageIsTheFormatAndReopensToAnEqualTree)
{
    long before = heap_blocks();
    IStorage* stg = memory_storage();
    build_example(stg);
    std::string image = image_of(stg);
    EXPECT_EQ(example(3, "Temp"), image);
    EXPECT_EQ(image, image_of(stg));  // a second image is the same, not appended
    stg->Release();

    IStorage* back = nullptr;
    ASSERT_EQ(0, open_image(image, &back));
    // Comparing the images checks names, order, nesting and data in one step.
    EXPECT_EQ(image, image_of(back));
    EXPECT_EQ("xyz", stream_text(back, L"a"));
    back->Release();
    EXPECT_EQ(before, heap_blocks());
}

TEST(OwnStorageImage, FileBackedAndPlatformStoragesGiveNoImage)
{
    IStorage* root = nullptr;
    ASSERT_EQ(S_OK, QWStgCreateDocfile(nullptr, 0, 0, &root));
    STATSTG st;
    ASSERT_EQ(S_OK, root->Stat(&st, STATFLAG_DEFAULT));
    std::wstring name = st.pwcsName;
    CoTaskMemFree(st.pwcsName);
    EXPECT_EQ("<none>", image_of(root));
    // Starts at 5 to show that a refused image sets the size to 0.
    unsigned long size = 5;
    EXPECT_EQ(nullptr, rfStgMemoryImage(root, nullptr, nullptr, &size));
    EXPECT_EQ(0u, size);
    root->Release();
    DeleteFileW(name.c_str());

    IStorage* mem = memory_storage();
    IStorage* child = nullptr;
    ASSERT_EQ(S_OK, mem->CreateStorage(L"c", 0, 0, 0, &child));
    EXPECT_EQ("<none>", image_of(child));  // only a root has an image
    child->Release();
    mem->Release();
}

TEST(OwnStorageImage, NamedMemoryRootAndItsContextBlock)
{
    IStorage* stg = nullptr;
    ASSERT_EQ(0, rfStgCreateMemory(L"Grid", 0, 0, &stg));
    qwstg_context* context = qwstg_begin(0);
    unsigned long size = 0;
    void* image = rfStgMemoryImage(stg, context, nullptr, &size);
    ASSERT_TRUE(image);
    EXPECT_EQ(Bytes().banner().storage(3, "Grid", 0).end().b, std::string(static_cast<char*>(image), size));
    // The image was asked for with this context, so no QwHeap_free follows; the bytes have to be
    // compared before the context ends.
    qwstg_end(context);
    stg->Release();
}

TEST(OwnStorageObjects, CreatingAnExistingNameReplacesTheElement)
{
    IStorage* stg = memory_storage();
    IStream* first = nullptr;
    IStream* second = nullptr;
    ASSERT_EQ(S_OK, stg->CreateStream(L"s", 0, 0, 0, &first));
    put(first, "old");
    ASSERT_EQ(S_OK, stg->CreateStream(L"s", 0, 0, 0, &second));
    put(second, "new");
    put(first, "-unlinked");  // the replaced stream lives on, outside the tree
    IStorage* c1 = nullptr;
    IStorage* c2 = nullptr;
    ASSERT_EQ(S_OK, stg->CreateStorage(L"c", 0, 0, 0, &c1));
    ASSERT_EQ(S_OK, stg->CreateStorage(L"c", 0, 0, 0, &c2));
    // One "s" with the second stream's data and one "c", so the replaced elements take no part in
    // the image or in the child count.
    EXPECT_EQ(Bytes().banner().storage(3, "Temp", 1).stream("s", "new").storage(1, "c", 0).end().b, image_of(stg));
    // Names compare exactly: another case is another element.
    IStream* other = nullptr;
    EXPECT_EQ(STG_E_FILENOTFOUND, stg->OpenStream(L"S", nullptr, 0, 0, &other));
    second->Release();
    c2->Release();
    stg->Release();
    // The first stream holds both of its own writes and nothing of the second's, although its
    // storage has been released.
    EXPECT_EQ("old-unlinked", get(first));
    first->Release();
    c1->Release();
}

TEST(OwnStorageObjects, ReadFollowsWritesAndStopsAtTheEnd)
{
    IStorage* stg = memory_storage();
    IStream* s = nullptr;
    ASSERT_EQ(S_OK, stg->CreateStream(L"s", 0, 0, 0, &s));
    put(s, "abc");
    char buffer[8] = {};
    ULONG n = 0;
    // No Seek comes between the write and this Read: the read position is separate from the writes
    // and still stands at the first byte.
    ASSERT_EQ(S_OK, s->Read(buffer, 2, &n));
    EXPECT_EQ(2u, n);
    put(s, "de");  // written after the first Read
    // The earlier Read took "ab", so "c" is left, and "de" was added at the end although the
    // reading had stopped at 2.
    EXPECT_EQ("cde", get(s));
    // Reading at the end is no error: S_OK with a count of 0.
    EXPECT_EQ(S_OK, s->Read(buffer, 4, &n));
    EXPECT_EQ(0u, n);
    EXPECT_EQ(S_OK, s->Read(buffer, 4, nullptr));
    EXPECT_EQ(S_OK, s->Write("f", 1, nullptr));

    // SetSize keeps the content: it cuts it or extends it with zero bytes.
    ULARGE_INTEGER size;
    // The content is "abcdef" by now. Cutting to 2 leaves "ab", and growing to 4 must add zeros,
    // not bring back "cd".
    size.QuadPart = 2;
    ASSERT_EQ(S_OK, s->SetSize(size));
    size.QuadPart = 4;
    ASSERT_EQ(S_OK, s->SetSize(size));
    EXPECT_EQ(std::string("ab\0\0", 4), stream_text(stg, L"s"));

    STATSTG st;
    ASSERT_EQ(S_OK, s->Stat(&st, STATFLAG_NONAME));
    // With STATFLAG_NONAME there is no name to free; the Stat with STATFLAG_DEFAULT below gives
    // one that the caller frees.
    EXPECT_EQ(nullptr, st.pwcsName);
    EXPECT_EQ(4u, st.cbSize.QuadPart);
    EXPECT_EQ((DWORD)STGTY_STREAM, st.type);
    ASSERT_EQ(S_OK, s->Stat(&st, STATFLAG_DEFAULT));
    EXPECT_STREQ(L"s", st.pwcsName);
    CoTaskMemFree(st.pwcsName);

    // CopyTo takes at most the count and reports both counts (each pointer optional).
    IStream* t = nullptr;
    ASSERT_EQ(S_OK, stg->CreateStream(L"t", 0, 0, 0, &t));
    ULARGE_INTEGER count, read, written;
    count.QuadPart = 3;
    // CopyTo takes the source from its first byte, not from the read position, and adds to the end
    // of the target.
    ASSERT_EQ(S_OK, s->CopyTo(t, count, &read, &written));
    EXPECT_EQ(3u, read.QuadPart);
    EXPECT_EQ(3u, written.QuadPart);
    count.QuadPart = 100;
    ASSERT_EQ(S_OK, s->CopyTo(t, count, nullptr, nullptr));
    // The first copy gave "ab" and one zero byte. The count of 100 was cut to the 4 bytes there
    // are and again began at the start, which makes 3 + 4 = 7.
    EXPECT_EQ(std::string("ab\0ab\0\0", 7), stream_text(stg, L"t"));
    t->Release();
    s->Release();
    stg->Release();
}

TEST(OwnStorageObjects, OperationsAnswerTheirCodes)
{
    IStorage* stg = memory_storage();
    IStorage* child = nullptr;
    ASSERT_EQ(S_OK, stg->CreateStorage(L"c", 0, 0, 0, &child));
    IStream* s = nullptr;
    ASSERT_EQ(S_OK, stg->CreateStream(L"s", 0, 0, 0, &s));
    IStream* out_s = nullptr;
    IStorage* out_g = nullptr;
    void* out = reinterpret_cast<void*>(1);
    ULARGE_INTEGER any = {};
    LARGE_INTEGER zero = {};
    char buffer[4];
    // The calls run while the table is built, in the order of its rows; the loop below only
    // compares. A null name answers differently for the two kinds: STG_E_INVALIDPARAMETER for a
    // stream, STG_E_INVALIDNAME for a storage.
    struct {
        const char* what;
        HRESULT got;
        HRESULT want;
    } cases[] = {
        {"CreateStream null name", stg->CreateStream(nullptr, 0, 0, 0, &out_s), STG_E_INVALIDPARAMETER},
        {"CreateStream reserved", stg->CreateStream(L"x", 0, 1, 0, &out_s), STG_E_INVALIDPARAMETER},
        {"OpenStream null name", stg->OpenStream(nullptr, nullptr, 0, 0, &out_s), STG_E_INVALIDPARAMETER},
        {"OpenStream missing", stg->OpenStream(L"x", nullptr, 0, 0, &out_s), STG_E_FILENOTFOUND},
        {"CreateStorage null name", stg->CreateStorage(nullptr, 0, 0, 0, &out_g), STG_E_INVALIDNAME},
        {"OpenStorage priority", stg->OpenStorage(L"c", stg, 0, nullptr, 0, &out_g), STG_E_INVALIDPARAMETER},
        {"OpenStorage reserved", stg->OpenStorage(L"c", nullptr, 0, nullptr, 1, &out_g), STG_E_INVALIDPARAMETER},
        {"OpenStorage missing", stg->OpenStorage(L"x", nullptr, 0, nullptr, 0, &out_g), STG_E_FILENOTFOUND},
        {"CopyTo itself", stg->CopyTo(0, nullptr, nullptr, stg), E_FAIL},
        {"CopyTo into its child", stg->CopyTo(0, nullptr, nullptr, child), E_FAIL},
        {"CopyTo with exclusions", child->CopyTo(1, &IID_IStream, nullptr, stg), STG_E_INVALIDPARAMETER},
        {"Commit of a child", child->Commit(0), E_FAIL},
        {"Commit of memory", stg->Commit(0), E_NOTIMPL},
        {"MoveElementTo", stg->MoveElementTo(L"s", child, L"s", 0), E_NOTIMPL},
        {"DestroyElement", stg->DestroyElement(L"s"), E_NOTIMPL},
        {"RenameElement", stg->RenameElement(L"s", L"t"), E_NOTIMPL},
        {"SetStateBits", stg->SetStateBits(1, 1), S_OK},
        {"QueryInterface IPersist", stg->QueryInterface(IID_IPersist, &out), E_NOTIMPL},
        {"stream QueryInterface IPersist", s->QueryInterface(IID_IPersist, &out), E_NOTIMPL},
        {"Read null buffer", s->Read(nullptr, 1, nullptr), STG_E_INVALIDPOINTER},
        {"Seek", s->Seek(zero, STREAM_SEEK_SET, nullptr), E_NOTIMPL},
        {"LockRegion", s->LockRegion(any, any, 0), STG_E_INVALIDFUNCTION},
        {"UnlockRegion", s->UnlockRegion(any, any, 0), STG_E_INVALIDFUNCTION},
        {"stream Commit", s->Commit(0), E_NOTIMPL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.want, c.got) << c.what;
    // out began as 1, so a refused QueryInterface has to set it to null. The other two began as
    // null and must not have been filled by a failing call.
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(nullptr, out_s);
    EXPECT_EQ(nullptr, out_g);
    (void)buffer;

    void* same = nullptr;
    ASSERT_EQ(S_OK, stg->QueryInterface(IID_IStorage, &same));
    EXPECT_EQ(stg, same);
    // QueryInterface gave the same object one more reference, which is returned here; stg stays
    // valid until its own Release at the end.
    static_cast<IStorage*>(same)->Release();
    s->Release();
    child->Release();
    stg->Release();
}

TEST(OwnStorageObjects, ElementsHeldAfterTheRootsReleaseStayUsable)
{
    long before = heap_blocks();
    IStorage* root = memory_storage();
    IStorage* child = nullptr;
    ASSERT_EQ(S_OK, root->CreateStorage(L"c", 0, 0, 0, &child));
    IStream* s = nullptr;
    ASSERT_EQ(S_OK, child->CreateStream(L"d", 0, 0, 0, &s));
    // The root's count reaches 0 although child and s are still held: references to elements are
    // not counted on the root.
    EXPECT_EQ(0u, root->Release());

    put(s, "still here");
    EXPECT_EQ("still here", get(s));
    IStream* more = nullptr;
    // The orphaned child still takes new elements, not just reads of old ones.
    ASSERT_EQ(S_OK, child->CreateStream(L"e", 0, 0, 0, &more));
    more->Release();
    EXPECT_EQ("still here", stream_text(child, L"d"));
    child->Release();
    put(s, "!");
    s->Release();
    // The stream was the last one held, so with its Release the whole tree must be gone.
    EXPECT_EQ(before, heap_blocks());
}

/* ---- Damaged input. */

TEST(OwnStorageDamage, BannerAndStructureAreChecked)
{
    std::string good = example(1, "r");
    std::string wrong_text = good;
    // Skips the 4 length bytes and changes the case of the 11th character, 'k' to 'K': the banner
    // is compared exactly.
    wrong_text[4 + 10] ^= 0x20;
    // Most rows spoil a sound file in one point. substr(4) drops the good length so that another
    // can stand before the same text. A name length of 0 is refused since the length counts the
    // NUL, and type 3 is good for a root but not for a child.
    struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"banner length 64", Bytes().u32(64).raw(good.substr(4)).b},
        {"banner length 66", Bytes().u32(66).raw(good.substr(4)).b},
        {"banner text", wrong_text},
        {"empty", ""},
        {"end tag with a child unread", Bytes().banner().storage(1, "r", 1).stream("a", "x").end().b},
        {"end tag among the children", Bytes().banner().storage(1, "r", 2).storage(1, "c", 0).end().b},
        {"bytes after the end tag", good + "x"},
        {"no end tag", good.substr(0, good.size() - 4)},
        {"data longer than the file",
         Bytes().banner().storage(1, "r", 0).u32(2).name("a").u32(1000).raw("xy").end().b},
        {"name without its NUL", Bytes().banner().storage(1, "r", 0).u32(2).u32(1).raw("a").u32(0).end().b},
        {"empty name", Bytes().banner().storage(1, "r", 0).u32(2).u32(0).u32(0).end().b},
        {"NUL inside a name",
         Bytes().banner().storage(1, "r", 0).u32(2).u32(3).raw(std::string("a\0\0", 3)).u32(0).end().b},
        {"child of another type", Bytes().banner().storage(1, "r", 1).storage(3, "c", 0).end().b},
    };
    long before = heap_blocks();
    for (const auto& c : cases) {
        IStorage* stg = reinterpret_cast<IStorage*>(1);
        EXPECT_EQ(E_FAIL, open_image(c.bytes, &stg)) << c.what;
        EXPECT_EQ(nullptr, stg) << c.what;
    }
    // Several rows fail after part of the tree has been read, so this also checks that the part
    // already built is freed.
    EXPECT_EQ(before, heap_blocks());

    std::string path = temp_path("qw_own_banner.mtr");
    // The first row's bytes again, now through a file: they are neither the own format nor a
    // compound file, so the open fails the same way.
    write_file(path, cases[0].bytes);
    IStorage* stg = reinterpret_cast<IStorage*>(1);
    EXPECT_EQ(E_FAIL, QWStgOpenStorage(wide(path).c_str(), nullptr, 0, nullptr, 0, &stg));
    EXPECT_EQ(nullptr, stg);
    DeleteFileA(path.c_str());
}

/* A chain of storages nested depth deep below the root. */
std::string nested(int depth)
{
    Bytes b;
    b.banner().storage(1, "r", depth > 0 ? 1 : 0);
    // The innermost storage alone has no child: depth 2 gives the counts 1 for the root, then 1,
    // then 0.
    for (int i = 0; i < depth; i++)
        b.storage(1, "n", i + 1 < depth ? 1 : 0);
    return b.end().b;
}

TEST(OwnStorageDamage, NestingIsBounded)
{
    IStorage* stg = nullptr;
    // 128 levels below the root still open and 129 do not. The very long chain shows that the
    // reader gives up at the limit instead of following the input down. The root's type 1 is
    // accepted from memory too, beside the 3 that memory roots write.
    ASSERT_EQ(S_OK, open_image(nested(128), &stg));
    stg->Release();
    EXPECT_EQ(E_FAIL, open_image(nested(129), &stg));
    EXPECT_EQ(E_FAIL, open_image(nested(100000), &stg));
}

/* Every truncation and byte flip of an image opens as E_FAIL or as a tree that can be written
 * again; none crashes or leaks. */
void fuzz_one(const std::string& bytes, int* opened)
{
    IStorage* stg = nullptr;
    long rc = open_image(bytes, &stg);
    if (rc == 0) {
        ++*opened;
        // The image need not equal the input, as a flip in a data byte or a name can give a
        // different but valid tree.
        EXPECT_NE("<none>", image_of(stg));
        stg->Release();
    } else {
        EXPECT_EQ(E_FAIL, rc);
        EXPECT_EQ(nullptr, stg);
    }
}

TEST(OwnStorageDamage, TruncationsAndFlipsOfAnImage)
{
    IStorage* stg = memory_storage();
    build_example(stg);
    IStream* big = nullptr;
    ASSERT_EQ(S_OK, stg->CreateStream(L"big", 0, 0, 0, &big));
    // Makes the image larger than the 4096 bytes flipped one by one below. Streams come before
    // child storages, so "big" is written ahead of "c" and "d", and their records and the end tag
    // lie behind the filler.
    std::string filler(6000, '\0');
    for (size_t i = 0; i < filler.size(); i++)
        filler[i] = static_cast<char>(i * 7);
    put(big, filler);
    big->Release();
    std::string image = image_of(stg);
    stg->Release();
    // Guards the modulo below, which would divide by zero at exactly 4096 bytes.
    ASSERT_GT(image.size(), 4096u);

    long before = heap_blocks();
    int opened = 0;
    for (size_t n = 0; n < image.size(); n++)
        fuzz_one(image.substr(0, n), &opened);
    EXPECT_EQ(0, opened);  // every cut is short of the end tag
    for (size_t i = 0; i < 4096; i++) {
        std::string flipped = image;
        // One bit in each byte, moving along with the position: byte 9 has its bit 1 flipped.
        flipped[i] ^= static_cast<char>(1 << (i % 8));
        fuzz_one(flipped, &opened);
    }
    unsigned seed = 12345;
    for (int k = 0; k < 400; k++) {
        // A fixed seed repeats the same flips in each run, so a failure can be reproduced; the
        // unsigned product wraps by definition.
        seed = seed * 1103515245u + 12345u;
        // The first pass covered offsets 0 to 4095, so this picks from the rest. The image has
        // 6166 bytes, which gives offsets 4096 to 6165.
        size_t at = 4096 + (seed >> 8) % (image.size() - 4096);
        std::string flipped = image;
        flipped[at] ^= static_cast<char>(1u << (seed % 8));
        fuzz_one(flipped, &opened);
    }
    EXPECT_GT(opened, 0);  // flips inside data bytes still read
    EXPECT_EQ(before, heap_blocks());
}

TEST(OwnStorageDamage, TruncatedFiles)
{
    std::string bytes = example(1, "r");
    std::string path = temp_path("qw_own_cut.mtr");
    long before = heap_blocks();
    // From the empty file to one byte short of the whole. The same path is rewritten in each pass,
    // so a refused open that kept the file locked would show up in write_file.
    for (size_t n = 0; n < bytes.size(); n++) {
        write_file(path, bytes.substr(0, n));
        IStorage* stg = reinterpret_cast<IStorage*>(1);
        EXPECT_EQ(E_FAIL, QWStgOpenStorage(wide(path).c_str(), nullptr, 0, nullptr, 0, &stg)) << n;
        EXPECT_EQ(nullptr, stg) << n;
    }
    EXPECT_EQ(before, heap_blocks());
    DeleteFileA(path.c_str());
}

}  // namespace
