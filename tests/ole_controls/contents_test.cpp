// The contents of OLE controls: an object kept in a member of a storage object (saved with it and
// moved by SaveAs), saved into a compound file and opened from it, files that are no compound
// file, an OLE 1 file or blob converted, the clipboard round trip, data read and written in a
// clipboard format, an ActiveX control's storage image and its class gone from the registry.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "objects/objects.h"
#include "ole/control.h"
#include "standins/com/registration.h"
#include "tests/builtins/builtin_call.h"
#include "tests/ole_controls/host.h"

namespace qwt {
namespace {

using Contents = OleControlTest;

// Gives the tests the control behind the host's handle, so they can read its fields
// (storage_object, opened_file, ocx_storage) and call its methods directly. The pointer belongs to
// the control and not to the object in it: DataInAClipboardFormatGoesInAndComesBack still calls
// through it after QWROI_ControlClear.
qw::ole::Control* C(Host& host) { return qw::ole::ControlOf(host.control); }

// The caller owns the reference that QWROI_StorageCreate gives and ends it with
// QWROI_StorageDestroy. The checks are EXPECT and not ASSERT because ASSERT returns without a
// value, which a function returning a pointer can't do.
void* TemporaryStorage()
{
    void* storage = nullptr;
    EXPECT_EQ(QWROI_StorageCreate(nullptr, &storage), 0);
    QWROISTORAGEOPEN open{};
    open.kind = 2;
    EXPECT_EQ(QWROI_StorageOpen(storage, &open), 0);
    return storage;
}

// The answer of the call itself is dropped. Since found starts at 0, a call that fails without
// writing it reads as "no such member".
bool HasMember(void* storage, const char* name)
{
    int32_t found = 0;
    QWROI_StorageMemberExists(storage, name, &found);
    return found != 0;
}

// With 0 as its number GetTempFileNameA creates an empty file to reserve the name, so the file is
// deleted again: some tests need a path where nothing exists, others create their own file there.
// Windows uses at most three characters of the prefix. A test that puts a file under the name
// removes it itself.
std::string TemporaryName(const char* prefix)
{
    char folder[MAX_PATH], name[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    GetTempFileNameA(folder, prefix, 0, name);
    DeleteFileA(name);
    return name;
}

// Without a probe the answer is 0, the same as RGB(0, 0, 0). The tests therefore store colours
// other than black, so that a missing object can't pass for a colour that was kept.
COLORREF ColourOf(Host& host)
{
    IQwServerProbe* probe = host.Probe();
    COLORREF colour = 0;
    if (probe) {
        probe->GetColour(&colour);
        probe->Release();
    }
    return colour;
}

void SetColour(Host& host, COLORREF colour)
{
    // Probe() hands out a reference, hence the Release below. The ASSERT leaves only this helper:
    // the calling test goes on and fails later, where it compares the colour.
    IQwServerProbe* probe = host.Probe();
    ASSERT_NE(probe, nullptr);
    probe->SetColour(colour);
    probe->Release();
}

TEST_F(Contents, AnObjectInAStorageMemberIsSavedWithTheStorageAndMovedBySaveAs)
{
    void* first = TemporaryStorage();
    void* second = TemporaryStorage();
    Host host;
    // With storage and member_name filled in, the new object is created inside that member, which
    // is why the member exists before anything has been saved.
    QWROIINSERTCLASS r{};
    strcpy(r.prog_id, QWS_PICTURE_PROGID);
    r.storage = first;
    strcpy(r.member_name, "Chart1");
    ASSERT_EQ(QWROI_ControlInsertClass(host.control, &r), 0);
    EXPECT_TRUE(HasMember(first, "Chart1"));
    SetColour(host, RGB(40, 50, 60));
    EXPECT_EQ(QWROI_StorageSave(first), 0);
    EXPECT_NE(host.ServerLog().find("Save\n"), std::string::npos) << "the storage saved its control";

    QWROISAVEAS as{};
    // With a storage given, name is the name of a member in it. The compound file test leaves
    // storage null, and there the same field holds a file path.
    as.storage = second;
    strcpy(as.name, "Moved");
    ASSERT_EQ(QWROI_ControlSaveAs(host.control, &as), 0);
    EXPECT_TRUE(HasMember(second, "Moved"));
    EXPECT_EQ(C(host)->storage_object, second);
    // the first storage is free of the control: its creator's reference is the last
    EXPECT_EQ(QWROI_StorageDestroy(first), 0);

    // a second control opens the member once the first has let it go
    QWROI_ControlClear(host.control);
    Host reader;
    QWROIOPEN open{};
    strcpy(open.name, "Moved");
    open.storage = second;
    ASSERT_EQ(QWROI_ControlOpen(reader.control, &open), 0);
    EXPECT_EQ(ColourOf(reader), RGB(40, 50, 60));
    // closing the storage clears the controls kept in it
    reader.site.log.clear();
    // The reader isn't told to clear itself: closing the storage has to reach every control kept
    // in it, raise the event and reset storage_object to null. The site's log was emptied just
    // before, so the event found below can only come from this close.
    EXPECT_EQ(QWROI_StorageClose(second), 0);
    EXPECT_TRUE(reader.site.Has("ContentsCleared"));
    // Starts at the opposite of the expected answer, so a call that leaves it unwritten fails the
    // check. The other tests choose their starting value of has in the same way.
    int has = 1;
    QWROI_ControlHasBinary(reader.control, &has);
    EXPECT_EQ(has, 0);
    EXPECT_EQ(C(reader)->storage_object, nullptr);
    EXPECT_EQ(QWROI_StorageDestroy(second), 0);
}

TEST_F(Contents, ACompoundFileKeepsTheObjectAndOtherFilesAreRefused)
{
    const std::string name = TemporaryName("QWC");
    {
        // The inner block ends the writing host before the reader opens the same file.
        Host host(QWS_PICTURE_PROGID);
        SetColour(host, RGB(1, 2, 3));
        QWROISAVEAS as{};
        strcpy(as.name, name.c_str());
        ASSERT_EQ(QWROI_ControlSaveAs(host.control, &as), 0);
    }
    Host reader;
    QWROIOPEN open{};
    strcpy(open.name, name.c_str());
    ASSERT_EQ(QWROI_ControlOpen(reader.control, &open), 0);
    EXPECT_EQ(ColourOf(reader), RGB(1, 2, 3));
    // The control remembers the path it was opened from. It is cleared before the file is deleted,
    // and the name is then used again for a plain text file, with the same open request.
    EXPECT_EQ(C(reader)->opened_file->Text(), name);
    QWROI_ControlClear(reader.control);
    DeleteFileA(name.c_str());

    // a file that is no compound file stays as it was
    FILE* text = fopen(name.c_str(), "wb");
    ASSERT_NE(text, nullptr);
    fputs("not a compound file", text);
    fclose(text);
    // The upper 16 bits, read as a signed number, are the error number quoted in these tests:
    // 0xF027 is 61479, and 61479 - 65536 = -4057. The lower 16 bits are part of the answer too, so
    // the whole value is compared.
    EXPECT_EQ(QWROI_ControlOpen(reader.control, &open), static_cast<int>(0xF027FFFFu));  // -4057
    char back[64] = {};
    text = fopen(name.c_str(), "rb");
    ASSERT_NE(text, nullptr);
    // Reading one byte less than the zeroed buffer holds keeps a terminating zero for
    // EXPECT_STREQ.
    fread(back, 1, sizeof back - 1, text);
    fclose(text);
    EXPECT_STREQ(back, "not a compound file");
    // allowed to convert, a file that is no OLE 1 file either is refused and kept
    open.convert = 1;
    // With convert set, a failed conversion has its own number, different from the plain refusal
    // above.
    EXPECT_EQ(QWROI_ControlOpen(reader.control, &open), static_cast<int>(0xF026FFF7u));  // -4058
    text = fopen(name.c_str(), "rb");
    ASSERT_NE(text, nullptr);
    // Without clearing the buffer, the text left from the first read would pass the check even if
    // the file were now empty.
    memset(back, 0, sizeof back);
    fread(back, 1, sizeof back - 1, text);
    fclose(text);
    EXPECT_STREQ(back, "not a compound file");
    DeleteFileA(name.c_str());
    // and a file that is not there at all
    open.convert = 0;
    // Without convert, a missing file and a file of the wrong kind give the same answer. With
    // convert set the two are told apart: -4126 for the missing file, -4058 for the one that can't
    // be converted.
    EXPECT_EQ(QWROI_ControlOpen(reader.control, &open), static_cast<int>(0xF027FFFFu));
    open.convert = 1;
    EXPECT_EQ(QWROI_ControlOpen(reader.control, &open), static_cast<int>(0xEFE2FFFFu));  // -4126
}

std::string ClassText(const CLSID& id)
{
    // A class id in text form takes 38 characters with its braces and hyphens, 39 with the
    // terminating zero, so 40 is enough.
    wchar_t text[40];
    StringFromGUID2(id, text, 40);
    return qw::ole::AnsiText(text);
}

// An OLE 1 stream as its documented layout has it: an embedded object's header (OLE version
// 0x0501, format id, the class name as a length-prefixed string with its terminating zero, an
// empty topic and item), the native data's size and bytes, then a header that says no
// presentation follows.
std::string Ole1Stream(uint32_t format_id, const std::string& class_name, const std::string& native)
{
    // For a class name of n characters and 31 native bytes the result is 64 + n bytes long: 12 up
    // to the name, n + 1 for the name, 12 for topic, item and size, 31 of data and 8 for the
    // closing header. The native data begins at offset 25 + n.
    std::string bytes;
    // Copies the value as it lies in memory, which on Windows is low byte first, the order the
    // format wants.
    auto word = [&bytes](uint32_t value) { bytes.append(reinterpret_cast<const char*>(&value), 4); };
    word(0x0501);
    word(format_id);
    // The length counts the terminating zero, and the append below copies that zero as well. The
    // two have to agree, or a reader takes every later field from the wrong offset.
    word(static_cast<uint32_t>(class_name.size() + 1));
    bytes.append(class_name.c_str(), class_name.size() + 1);
    // An empty string is written as a length of 0 with no bytes after it, not even a terminating
    // zero.
    word(0);  // topic
    word(0);  // item
    word(static_cast<uint32_t>(native.size()));
    bytes += native;
    word(0x0501);
    word(0);  // no presentation
    return bytes;
}

TEST_F(Contents, AnOle1FileConvertsIntoAnObjectOfItsClassHoldingItsNativeData)
{
    const std::string name = TemporaryName("QW1");
    // Opening with "wb" cuts the file to nothing first, so each call replaces the earlier
    // contents. A failed ASSERT in here leaves the lambda only, not the test.
    auto write = [&name](const std::string& bytes) {
        FILE* f = fopen(name.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    };
    // 31 is the exact length of the text, without its terminating zero. The comparisons below go
    // by byte count, so a zero added on the way would show up.
    const std::string native("native bytes of an OLE 1 object", 31);
    write(Ole1Stream(2, QWS_PICTURE_PROGID, native));
    Host reader;
    QWROIOPEN open{};
    strcpy(open.name, name.c_str());
    open.convert = 1;
    ASSERT_EQ(QWROI_ControlOpen(reader.control, &open), 0);
    EXPECT_EQ(StgIsStorageFile(qw::ole::WideText(name.c_str()).c_str()), S_OK)
        << "the file is a compound file now";
    // The class id comes from the running object, which shows that the class name in the OLE 1
    // header was turned into the registered class.
    IPersistStorage* persist = reader.Object<IPersistStorage>(IID_IPersistStorage);
    ASSERT_NE(persist, nullptr);
    CLSID id{};
    persist->GetClassID(&id);
    persist->Release();
    EXPECT_EQ(ClassText(id), ClassText(CLSID_QwsPicture));
    IQwServerProbe* probe = reader.Probe();
    ASSERT_NE(probe, nullptr);
    char data[64] = {};
    ULONG size = 0;
    probe->LastData(nullptr, data, sizeof data, &size);
    probe->Release();
    EXPECT_EQ(std::string(data, size), native);
    QWROI_ControlClear(reader.control);
    DeleteFileA(name.c_str());

    // the same bytes as a blob convert through a temporary file that goes again
    auto temporaries = [] {
        char folder[MAX_PATH];
        GetTempPathA(sizeof folder, folder);
        std::vector<std::string> names;
        WIN32_FIND_DATAA found;
        // When nothing matches, the search handle is INVALID_HANDLE_VALUE and the list stays
        // empty. Files left over from elsewhere do no harm: they are in the list taken before as
        // well as in the one taken after, and only a difference fails the test.
        HANDLE search = FindFirstFileA((std::string(folder) + "QWO*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do
                names.push_back(found.cFileName);
            while (FindNextFileA(search, &found));
            FindClose(search);
        }
        return names;
    };
    const std::vector<std::string> before = temporaries();
    const std::string stream = Ole1Stream(2, QWS_PICTURE_PROGID, native);
    // The blob is a 4-byte length followed by that many bytes, and the length doesn't count its
    // own 4 bytes. QWROI_ControlSetBinary gets only a pointer, so this number is all that tells it
    // where the data ends.
    std::vector<char> blob(4 + stream.size());
    const int32_t length = static_cast<int32_t>(stream.size());
    memcpy(blob.data(), &length, 4);
    memcpy(blob.data() + 4, stream.data(), stream.size());
    ASSERT_EQ(QWROI_ControlSetBinary(reader.control, blob.data()), 0);
    probe = reader.Probe();
    ASSERT_NE(probe, nullptr);
    // The buffer still holds the same bytes from the file conversion. Resetting size makes a call
    // that writes nothing compare as an empty string and fail.
    size = 0;
    probe->LastData(nullptr, data, sizeof data, &size);
    probe->Release();
    EXPECT_EQ(std::string(data, size), native);
    EXPECT_EQ(temporaries(), before);
    QWROI_ControlClear(reader.control);

    // bad headers: the conversion fails, the file is kept and the control stays empty
    struct Bad {
        const char* what;
        std::string bytes;
    };
    // Apart from the defect named, each stream is built like the good one. The cut at 40 falls
    // inside the native data only while the class name has fewer than 15 characters, because the
    // data begins at 25 plus the length of the name. A longer program id needs a larger number
    // here.
    const Bad bad[] = {
        {"a linked object's format id", Ole1Stream(1, QWS_PICTURE_PROGID, native)},
        {"no object at all", Ole1Stream(0, QWS_PICTURE_PROGID, native)},
        {"an unknown format id", Ole1Stream(7, QWS_PICTURE_PROGID, native)},
        {"a class that is not registered", Ole1Stream(2, "QwTest.NoSuchOle1Class", native)},
        {"a stream cut inside its native data", Ole1Stream(2, QWS_PICTURE_PROGID, native).substr(0, 40)},
    };
    for (const Bad& b : bad) {
        write(b.bytes);
        EXPECT_EQ(QWROI_ControlOpen(reader.control, &open), static_cast<int>(0xF026FFF7u)) << b.what;  // -4058
        int has = 1;
        QWROI_ControlHasBinary(reader.control, &has);
        EXPECT_EQ(has, 0) << b.what;
        // A failed conversion must not leave a half-made compound file under the user's name.
        EXPECT_NE(StgIsStorageFile(qw::ole::WideText(name.c_str()).c_str()), S_OK) << b.what;
        QWROI_ControlClear(reader.control);
        // Doubles as a check: deleting succeeds only if the file is still there and nobody holds
        // it open in a way that forbids it.
        ASSERT_TRUE(DeleteFileA(name.c_str())) << b.what;
    }
}

TEST_F(Contents, HelpNeedsAnObjectWithARegisteredLibrary)
{
    Host host;
    // An empty control answers E_FAIL, before any library is looked for.
    EXPECT_EQ(QWROI_ControlRunHelp(host.control, host.site.frame), E_FAIL);
    ASSERT_EQ(host.Insert(QWS_PICTURE_PROGID), 0);
    // Only the sign is checked, since the exact code for the missing registration isn't the point
    // here.
    EXPECT_LT(QWROI_ControlRunHelp(host.control, host.site.frame), 0) << "the stand-in registers no type library";
}

// The picture's class given a registered type library with the help file named (none: null) while
// it lives.
class HelpLibrary {
public:
    // Writes a type library file, registers it and ties it to the picture's class through the
    // TypeLib and Version keys. The serial goes into both the id and the file name (serial 1 gives
    // 0x6A1D0101 and qw_help1.tlb), so no case meets the registration or file of another. The
    // checks are EXPECT because a constructor can't return from an ASSERT.
    HelpLibrary(int serial, const wchar_t* help_file)
        : id_{0x6A1D0100u + static_cast<unsigned long>(serial), 0x4848, 0x4C50, {0x80, 0, 0, 0, 0, 0, 0, 1}}
    {
        wchar_t folder[MAX_PATH];
        GetTempPathW(MAX_PATH, folder);
        file_ = std::wstring(folder) + L"qw_help" + std::to_wstring(serial) + L".tlb";
        ICreateTypeLib2* lib = nullptr;
        EXPECT_EQ(CreateTypeLib2(SYS_WIN32, file_.c_str(), &lib), S_OK);
        lib->SetGuid(id_);
        lib->SetName(const_cast<LPOLESTR>(L"QwHelp"));
        lib->SetVersion(1, 0);
        if (help_file)
            lib->SetHelpFileName(const_cast<LPOLESTR>(help_file));
        lib->SetHelpContext(7);
        // The file is written here. The creating interface is released before the library is
        // loaded from the same path.
        EXPECT_EQ(lib->SaveAllChanges(), S_OK);
        lib->Release();
        ITypeLib* loaded = nullptr;
        // REGKIND_REGISTER writes the registry entries during loading. They outlast the loaded
        // library, so the pointer can be released at once and the destructor has to remove them.
        EXPECT_EQ(LoadTypeLibEx(file_.c_str(), REGKIND_REGISTER, &loaded), S_OK);
        if (loaded)
            loaded->Release();
        qws::com::setClassKey(key_ + "\\TypeLib", nullptr, ClassText(id_));
        // Has to agree with SetVersion(1, 0) above: the id and this version together pick the
        // registered library.
        qws::com::setClassKey(key_ + "\\Version", nullptr, "1.0");
    }
    // Undoes the constructor step by step, so that the picture's class is again without a library
    // for the tests that follow. The version and platform passed to UnRegisterTypeLib must be
    // those the library was registered with.
    ~HelpLibrary()
    {
        RegDeleteKeyA(HKEY_CLASSES_ROOT, (key_ + "\\TypeLib").c_str());
        RegDeleteKeyA(HKEY_CLASSES_ROOT, (key_ + "\\Version").c_str());
        UnRegisterTypeLib(id_, 1, 0, 0, SYS_WIN32);
        DeleteFileW(file_.c_str());
    }

private:
    GUID id_;
    std::wstring file_;
    // Initialised before the constructor's body runs, which already uses it to write the keys.
    const std::string key_ = "CLSID\\" + ClassText(CLSID_QwsPicture);
};

TEST_F(Contents, HelpIsShownOnlyForAHelpFileOfAKnownKind)
{
    struct Case {
        const wchar_t* help_file;
        long answer;
    };
    const Case cases[] = {
        {nullptr, -6141},       // the library names no help file
        {L"a.x", -6119},        // too short to name a kind
        {L"notes.txt", -6119},  // neither kind
    };
    Host host(QWS_PICTURE_PROGID);
    int serial = 0;
    for (const Case& k : cases) {
        // Lives for one turn of the loop: it is unregistered before the next case registers its
        // own. The serial is raised first, so a failure message of 1 means the first case.
        HelpLibrary library(++serial, k.help_file);
        EXPECT_EQ(QWROI_ControlRunHelp(host.control, host.site.frame), k.answer) << serial;
    }
}

TEST_F(Contents, DataInAClipboardFormatGoesInAndComesBack)
{
    Host host(QWS_PICTURE_PROGID);
    qw::ole::Control* c = C(host);
    ASSERT_EQ(c->SetDataString(CF_TEXT, "Q3 sales"), 0);
    UINT format = 0;
    ULONG size = 0;
    IQwServerProbe* probe = host.Probe();
    // A null buffer of size 0 asks for the format and size only. The size reported is 8, the
    // characters of "Q3 sales", while the block in the log has 9 bytes because of the terminating
    // zero.
    probe->LastData(&format, nullptr, 0, &size);
    probe->Release();
    EXPECT_EQ(format, static_cast<UINT>(CF_TEXT));
    EXPECT_EQ(size, 8u);
    // the text goes with its terminating zero
    EXPECT_NE(host.ServerLog().find("Block 9\nSetData 1\nUpdate\n"), std::string::npos) << host.ServerLog();

    const int32_t blob_length = 3;
    // A blob, unlike a string, is passed on without an added zero: 3 bytes in, and a block of 3 in
    // the log.
    char blob[4 + 3];
    memcpy(blob, &blob_length, 4);
    memcpy(blob + 4, "abc", 3);
    EXPECT_EQ(c->SetDataBinary(CF_TEXT, blob), 0);
    EXPECT_NE(host.ServerLog().find("Block 3\nSetData 1\n"), std::string::npos) << "a blob's bytes alone";
    EXPECT_EQ(c->SetDataString(CF_BITMAP, "x"), 0) << "the stand-in takes any format";
    QWROI_ControlClear(host.control);
    EXPECT_EQ(c->SetDataString(CF_TEXT, "x"), -6185) << "no object";
}

TEST_F(Contents, ACopyOnTheClipboardPastesIntoAnotherControl)
{
    Host source(QWS_PICTURE_PROGID);
    SetColour(source, RGB(90, 80, 70));
    ASSERT_EQ(QWROI_ControlClipboardCopy(source.control), 0);
    int can = 0;
    QWROI_ControlCanPaste(source.control, &can);
    EXPECT_EQ(can, 1);
    // The target starts with an object of another class, so the class name read below proves that
    // pasting replaced the object and didn't just recolour it.
    Host target(QWS_CHART_PROGID);
    ASSERT_EQ(QWROI_ControlClipboardPaste(target.control), 0);
    char name[64] = {};
    QWROI_ControlUserClassName(target.control, name, sizeof name);
    EXPECT_STREQ(name, QWS_PICTURE_TYPE);
    EXPECT_EQ(ColourOf(target), RGB(90, 80, 70));
    EXPECT_TRUE(target.site.Has("ContentsChanged"));

    // a cut copies and empties the source
    ASSERT_EQ(QWROI_ControlClipboardCut(source.control), 0);
    int has = 1;
    QWROI_ControlHasBinary(source.control, &has);
    EXPECT_EQ(has, 0);
    // The cut has left the source without an object, so another copy has nothing to offer.
    EXPECT_EQ(QWROI_ControlClipboardCopy(source.control), static_cast<int>(0xEFF7FFFFu)) << "-4105: nothing there";
    // The clipboard is shared by the whole session. It is emptied so that the cut object isn't
    // left for whatever runs next, and emptying it requires opening it first.
    OpenClipboard(nullptr);
    EmptyClipboard();
    CloseClipboard();
}

TEST_F(Contents, AnActiveXControlTravelsInItsOwnSubStorage)
{
    Host host(QWS_CONTROL_PROGID);
    SetColour(host, RGB(5, 6, 7));
    QWROIBINARY image{};
    ASSERT_EQ(QWROI_ControlGetBinary(host.control, &image), 0);
    ASSERT_NE(image.data, nullptr);
    // the image holds the state stream and the control's sub-storage
    ILockBytes* bytes = nullptr;
    IStorage* storage = nullptr;
    // The compound file gets a copy of the image in memory of its own. CreateILockBytesOnHGlobal
    // needs a movable block, and its TRUE hands the block over: it is freed with the last
    // reference to bytes, so there is no GlobalFree here.
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, image.size);
    memcpy(GlobalLock(copy), image.data, image.size);
    GlobalUnlock(copy);
    ASSERT_EQ(CreateILockBytesOnHGlobal(copy, TRUE, &bytes), S_OK);
    ASSERT_EQ(
        StgOpenStorageOnILockBytes(bytes, nullptr, STGM_SHARE_EXCLUSIVE | STGM_READWRITE, nullptr, 0, &storage),
        S_OK);
    IStream* stream = nullptr;
    // Elements inside a storage can only be opened with STGM_SHARE_EXCLUSIVE; with another sharing
    // mode the call fails even if the stream is there.
    EXPECT_EQ(storage->OpenStream(L"QWOCXSTREAM", nullptr, STGM_SHARE_EXCLUSIVE | STGM_READ, 0, &stream), S_OK);
    if (stream)
        stream->Release();
    IStorage* sub = nullptr;
    EXPECT_EQ(
        storage->OpenStorage(L"QWOCXSTORAGE", nullptr, STGM_SHARE_EXCLUSIVE | STGM_READWRITE, nullptr, 0, &sub),
        S_OK);
    if (sub)
        sub->Release();
    storage->Release();
    bytes->Release();

    std::vector<char> blob(4 + image.size);
    const int32_t length = static_cast<int32_t>(image.size);
    memcpy(blob.data(), &length, 4);
    memcpy(blob.data() + 4, image.data, image.size);
    // The image was allocated by the control and goes back to it. The blob holds its own copy, so
    // it can still be loaded into the second control.
    QWROI_ControlFreeBinary(host.control, &image);
    Host again;
    ASSERT_EQ(QWROI_ControlSetBinary(again.control, blob.data()), 0);
    int ocx = 0;
    QWROI_ControlGetIsOCX(again.control, &ocx);
    EXPECT_EQ(ocx, 1);
    EXPECT_EQ(ColourOf(again), RGB(5, 6, 7));
    // The matching colour alone wouldn't tell how it arrived; the log shows that the control was
    // asked to load its state.
    EXPECT_NE(again.ServerLog().find("LoadState\n"), std::string::npos) << again.ServerLog();
}

TEST_F(Contents, AnEmptyBlobLeavesTheControlEmpty)
{
    Host host(QWS_PICTURE_PROGID);
    // A length of 0 with no bytes after it is a complete blob, so a pointer to this number alone
    // is enough. It counts as success and drops the picture that was there.
    const int32_t empty = 0;
    EXPECT_EQ(QWROI_ControlSetBinary(host.control, &empty), 0);
    EXPECT_TRUE(host.site.Has("ContentsCleared"));
    int has = 1;
    QWROI_ControlHasBinary(host.control, &has);
    EXPECT_EQ(has, 0);
}

}  // namespace
}  // namespace qwt

namespace qwt {
namespace {

// The tests below rely on this id not being registered on the machine: one loads an image of it
// without its server, the other expects creating a new object of it to fail.
const CLSID kGoneClass = {0x0BADF00D, 0x7777, 0x2222, {0x33, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x77}};

// A compound-file image as a blob {length; bytes}, made by the step given.
template <class F>
std::vector<char> ImageBlob(F fill)
{
    // FALSE means that releasing bytes doesn't free the memory, so the block can still be read
    // afterwards and is freed by hand at the end.
    ILockBytes* bytes = nullptr;
    IStorage* root = nullptr;
    EXPECT_EQ(CreateILockBytesOnHGlobal(nullptr, FALSE, &bytes), S_OK);
    EXPECT_EQ(StgCreateDocfileOnILockBytes(bytes, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, &root),
              S_OK);
    // The step gets root on loan and releases only what it creates inside it. The commit and
    // release of root follow here.
    fill(root);
    root->Commit(STGC_DEFAULT);
    root->Release();
    HGLOBAL block = nullptr;
    GetHGlobalFromILockBytes(bytes, &block);
    bytes->Release();
    // GlobalSize gives the size of the allocated block, which may be larger than what was written.
    // The image may therefore carry some extra bytes at its end.
    const int32_t length = static_cast<int32_t>(GlobalSize(block));
    std::vector<char> blob(4 + static_cast<size_t>(length));
    memcpy(blob.data(), &length, 4);
    memcpy(blob.data() + 4, GlobalLock(block), static_cast<size_t>(length));
    GlobalUnlock(block);
    GlobalFree(block);
    return blob;
}

TEST_F(Contents, AControlWhoseClassIsGoneStillLoadsThroughTheDefaultHandler)
{
    // the state stream marks the image as an ActiveX control, even empty
    const std::vector<char> blob = ImageBlob([](IStorage* root) {
        IStream* stream = nullptr;
        root->CreateStream(L"QWOCXSTREAM", STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream);
        stream->Release();
        IStorage* sub = nullptr;
        root->CreateStorage(L"QWOCXSTORAGE", STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0, &sub);
        // The class id lies on the sub-storage and not on the root. It is the only mention of the
        // class in the image.
        WriteClassStg(sub, kGoneClass);
        sub->Release();
    });
    Host host;
    EXPECT_EQ(QWROI_ControlSetBinary(host.control, blob.data()), 0);
    int has = 0;
    QWROI_ControlHasBinary(host.control, &has);
    EXPECT_EQ(has, 1);
    IOleObject* object = host.Object<IOleObject>(IID_IOleObject);
    ASSERT_NE(object, nullptr);
    CLSID id{};
    // The object still answers with the id from the image, although no server for it could be
    // started.
    object->GetUserClassID(&id);
    object->Release();
    EXPECT_TRUE(IsEqualCLSID(id, kGoneClass));

    // without the control's sub-storage the class cannot be found
    const std::vector<char> bare = ImageBlob([](IStorage* root) {
        IStream* stream = nullptr;
        root->CreateStream(L"QWOCXSTREAM", STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream);
        stream->Release();
    });
    EXPECT_EQ(QWROI_ControlSetBinary(host.control, bare.data()), -6208);
}

// Combines the fixture that supplies s(), which the calls returning data need, with the start and
// end of the OLE layer. A Host is local to the test's body, so it is destroyed before TearDown
// calls QWROI_Term.
class ContentData : public BuiltinTest {
protected:
    void SetUp() override { ASSERT_EQ(QWROI_Init(), 0); }
    void TearDown() override { QWROI_Term(); }
};

TEST_F(ContentData, TheObjectsDataComesBackAsATextOrABlob)
{
    Host host(QWS_PICTURE_PROGID);
    qw::ole::Control* c = C(host);
    ASSERT_EQ(c->SetDataString(CF_TEXT, "Q3 sales"), 0);
    char* text = nullptr;
    ASSERT_EQ(c->GetDataString(s(), CF_TEXT, &text), 0);
    EXPECT_STREQ(text, "Q3 sales");
    void* blob = nullptr;
    ASSERT_EQ(c->GetDataBinary(s(), CF_TEXT, &blob), 0);
    int32_t length = 0;
    memcpy(&length, blob, 4);
    EXPECT_EQ(length, 9) << "the block with its terminating zero";
    // Nine bytes are compared, so the terminating zero at the end of the block is checked too.
    EXPECT_EQ(memcmp(static_cast<char*>(blob) + 4, "Q3 sales", 9), 0);
    // text still points at the string from the first call, so the null check below shows that a
    // failed call resets the pointer.
    EXPECT_EQ(c->GetDataString(s(), CF_BITMAP, &text), -6194) << "a format the object does not give";
    EXPECT_EQ(text, nullptr);
}

}  // namespace
}  // namespace qwt

namespace qwt {
namespace {

TEST_F(Contents, AControlChosenInTheDialogGetsItsOwnInitialisedSubStorage)
{
    Host host;
    qw::ole::InsertChoice choice;
    // The control flag takes the path for ActiveX controls, which gives the object a sub-storage
    // (ocx_storage) marked with its class. The chart further down sets create_new instead and is
    // made as an ordinary embedded object.
    choice.control = true;
    choice.id = CLSID_QwsControl;
    ASSERT_EQ(C(host)->CreateFromDialog(choice), 0);
    int ocx = 0;
    QWROI_ControlGetIsOCX(host.control, &ocx);
    EXPECT_EQ(ocx, 1);
    ASSERT_NE(C(host)->ocx_storage, nullptr);
    CLSID stored{};
    EXPECT_EQ(ReadClassStg(C(host)->ocx_storage, &stored), S_OK);
    EXPECT_TRUE(IsEqualCLSID(stored, CLSID_QwsControl));
    EXPECT_NE(host.ServerLog().find("Save\n"), std::string::npos) << "saved once into its new storage";

    // a new object of a class chosen in the dialog
    qw::ole::InsertChoice chart;
    chart.create_new = true;
    chart.id = CLSID_QwsChart;
    QWROI_ControlClear(host.control);
    ASSERT_EQ(C(host)->CreateFromDialog(chart), 0);
    char name[64] = {};
    QWROI_ControlUserClassName(host.control, name, sizeof name);
    EXPECT_STREQ(name, QWS_CHART_TYPE);
    QWROI_ControlClear(host.control);
    qw::ole::InsertChoice unknown;
    unknown.create_new = true;
    unknown.id = kGoneClass;
    // An unregistered class fails with its own number, and the control, cleared just before, must
    // stay empty.
    EXPECT_EQ(C(host)->CreateFromDialog(unknown), -6077);
    int has = 1;
    QWROI_ControlHasBinary(host.control, &has);
    EXPECT_EQ(has, 0);
}

}  // namespace
}  // namespace qwt

namespace qwt {
namespace {

TEST_F(Contents, AMissingFileInsertsNothingEmbeddedOrLinked)
{
    Host host(QWS_PICTURE_PROGID);
    QWROIINSERT r{};
    // TemporaryName has deleted the file again, so the path is well formed but leads nowhere.
    strcpy(r.file_name, TemporaryName("QWM").c_str());
    constexpr int kFileNotFound = static_cast<int>(0xF002FFFFu);  // -4094, nothing there
    EXPECT_EQ(QWROI_ControlInsert(host.control, &r), kFileNotFound);
    r.link = 1;
    // The first attempt has already emptied the control, so this one also shows that a link to a
    // missing file gets the same answer with nothing to clear.
    EXPECT_EQ(QWROI_ControlInsert(host.control, &r), kFileNotFound);
    int has = 1;
    QWROI_ControlHasBinary(host.control, &has);
    EXPECT_EQ(has, 0) << "the failed insert left the control cleared";
    EXPECT_TRUE(host.site.Has("ContentsCleared"));
}

}  // namespace
}  // namespace qwt

#include "tests/support/dialog_watchdog.h"

namespace qwt {
namespace {

TEST_F(Contents, WithoutAFileTheUserChoosesAndACancelLeavesTheControlAsItWas)
{
    Host host(QWS_PICTURE_PROGID);
    // Drops what was logged while the picture was created, so that the check for ContentsCleared
    // looks at the cancelled insert alone.
    host.site.log.clear();
    QWROIINSERT r{};
    r.owner = host.site.frame;
    {
        // Must exist before the call below: the dialog is modal, and QWROI_ControlInsert returns
        // only once someone has dismissed it.
        DialogWatchdog dog({}, IDCANCEL, 20000);
        // 1 stands for a cancel, apart from 0 for success and the negative errors. The file name
        // in r is empty, which is what brings up the dialog.
        EXPECT_EQ(QWROI_ControlInsert(host.control, &r), 1);
        ASSERT_TRUE(dog.Wait());
        EXPECT_EQ(dog.Caption(), "Insert Object");
    }
    int has = 0;
    QWROI_ControlHasBinary(host.control, &has);
    EXPECT_EQ(has, 1) << "not cleared";
    EXPECT_FALSE(host.site.Has("ContentsCleared"));

    QWROI_CONTROL_DIALOG d{};
    d.owner = host.site.frame;
    {
        DialogWatchdog dog({}, IDCANCEL, 20000);
        EXPECT_EQ(QWROI_ControlDialog(&d), 1);
        ASSERT_TRUE(dog.Wait());
    }
    // A cancelled dialog leaves no result to free. Freeing null is accepted all the same, while
    // inserting from a null result is refused with -6004 in the upper half (0xE88C is 59532, and
    // 59532 - 65536 = -6004).
    EXPECT_EQ(d.result, nullptr);
    EXPECT_EQ(QWROI_ControlFreeDialogResult(nullptr), 0);
    EXPECT_EQ(QWROI_ControlInsertFromDialogResult(host.control, nullptr, nullptr), static_cast<int>(0xE88CFFF7u));
}

}  // namespace
}  // namespace qwt

namespace qwt {
namespace {

// A compound file of the document stand-in, whose one item binds and every other is refused.
TEST_F(Contents, ALinkToAnItemTheFileDoesNotHaveIsRefused)
{
    const std::string name = TemporaryName("QWL");
    IStorage* file = nullptr;
    ASSERT_EQ(StgCreateDocfile(qw::ole::WideText(name.c_str()).c_str(),
                               STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, &file),
              S_OK);
    // The class id on the root storage tells OLE which server to start when a link to the file is
    // bound.
    WriteClassStg(file, CLSID_QwsDocument);
    IStream* contents = nullptr;
    ASSERT_EQ(file->CreateStream(L"Contents", STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_WRITE, 0, 0, &contents),
              S_OK);
    const COLORREF colour = RGB(1, 2, 3);
    contents->Write(&colour, sizeof colour, nullptr);
    contents->Release();
    // The file is committed and released before any link is tried, because it was opened for
    // exclusive use and the server couldn't open it otherwise.
    file->Commit(STGC_DEFAULT);
    file->Release();

    constexpr int kItemNotFound = static_cast<int>(0xF001FFFEu);  // -4095
    constexpr int kFileNotFound = static_cast<int>(0xF002FFFFu);  // -4094
    const std::string missing = TemporaryName("QWN");
    Host host(QWS_PICTURE_PROGID);
    // Tries one link and checks that the control holds an object exactly when the answer is 0. The
    // request is built afresh each time, so no name stays behind from an earlier try, and the
    // picture in the host is gone after the first failure.
    const auto link = [&](const std::string& file, const char* item) {
        QWROIINSERT r{};
        r.link = 1;
        strcpy(r.file_name, file.c_str());
        strcpy(r.item_name, item);
        const int answer = QWROI_ControlInsert(host.control, &r);
        int has = 1;
        QWROI_ControlHasBinary(host.control, &has);
        EXPECT_EQ(has, answer == 0 ? 1 : 0) << item << ": a failed link leaves the control cleared";
        return answer;
    };
    EXPECT_EQ(link(name, "Chapter 9"), kItemNotFound) << "the document refuses the item";
    // Both the file and the item are wrong here. The file is reported, since an item can only be
    // looked for in a file that was found.
    EXPECT_EQ(link(missing, "Chapter 9"), kFileNotFound) << "no file at all";
    // the item the document has binds: whatever else may fail, it is not the item nor the file
    const int bound = link(name, QWS_DOCUMENT_ITEM);
    // Success isn't demanded, only that neither of the two "not found" answers comes back.
    EXPECT_NE(bound, kItemNotFound);
    EXPECT_NE(bound, kFileNotFound);
    DeleteFileA(name.c_str());
}

}  // namespace
}  // namespace qwt
