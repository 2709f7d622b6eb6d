// The script classes OLEStorage and OLEStream: their built-ins called the way the interpreter
// calls them, on instances whose field 1 holds the native handle the create routine answered,
// over a compound file in the temp folder.
#include "tests/builtins/builtin_call.h"
#include "tests/support/test_instance.h"

#include <windows.h>

#include "objects/instances/local/local.h"
#include "ole/ole.h"

namespace {

// The tests call the built-ins directly, so no script constructor runs: SetUp plays that part and
// leaves both instances with a native object that is made but not yet opened. A test then opens
// the storage on `path` and the stream inside the storage.
class StorageClasses : public qwt::BuiltinTest {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QWROI_Init(), 0);
        char dir[MAX_PATH];
        GetTempPathA(MAX_PATH, dir);
        // The process id keeps two runs at the same time on separate files, and the delete below
        // removes a file left by a run that broke off.
        path = std::string(dir) + "qwstgclass_" + std::to_string(GetCurrentProcessId()) + ".stg";
        DeleteFileA(path.c_str());
        construct(fnstgCreate, storage);
        construct(fnstmCreate, stream);
    }
    void TearDown() override
    {
        // The stream ends before the storage, because a storage with an open member outlives its
        // own destroy call. The file is deleted after both, as an open handle on it can make
        // DeleteFileA fail.
        on(stream, fnstmDestroy, {});
        on(storage, fnstgDestroy, {});
        DeleteFileA(path.c_str());
        QWROI_Term();
    }
    // What the generated constructor does: the create routine's answer into field 1.
    void construct(qwt::Builtin create, qwt::TestInstance& o)
    {
        const long handle = as_long(on(o, create, {}));
        // A fatal assertion leaves just this helper, not SetUp. The test body is still skipped,
        // since gtest checks for fatal failures once SetUp has returned.
        ASSERT_NE(handle, 0);
        o.fields[1] = OT_DATA_NODE{static_cast<unsigned long>(handle), OT_FLAGS_INLINE32, OT_TYPE_LONG};
    }
    OT_RETURN_VAL on(qwt::TestInstance& o, qwt::Builtin b, std::vector<OT_DATA_NODE> args)
    {
        return qwt::call_builtin(s(), b, std::move(args), &o);
    }
    OT_DATA_NODE object_(qwt::TestInstance& o, unsigned short cls) const
    {
        // The cast to the base comes first, so that the integer is the address of the OB_RTINST
        // part, which is what the callee reads. The address has to fit an unsigned long, which has
        // 32 bits on Windows.
        return {reinterpret_cast<unsigned long>(static_cast<OB_RTINST*>(&o)), OT_FLAGS_APART, cls};
    }
    // A script variable passed by reference: the built-in writes its result into `node` by way of
    // `pack`. The test owns the pack and has to hand it to ot_free_refpak.
    struct Variable {
        OT_DATA_NODE node;
        OT_REFPAK* pack;
    };
    Variable variable(OT_DATA_NODE value) { return {value, nullptr}; }
    // The pack is built over the address of v.node, so the Variable must stay in place while it is
    // in use. A second call for the same Variable would overwrite `pack` and lose the first one
    // before it is freed.
    OT_DATA_NODE by_ref(Variable& v)
    {
        v.pack = ot_build_simple_refpak(s(), &v.node, OB_NO_GROUP);
        return {reinterpret_cast<unsigned long>(v.pack),
                static_cast<unsigned short>(OT_FLAGS_APART | OT_PASS_BYREF), v.node.type};
    }

    // Wraps the variable's node as a return value, because the text and blob helpers read return
    // values.
    static OT_RETURN_VAL held(const Variable& v)
    {
        OT_RETURN_VAL r = {};
        r.node = v.node;
        return r;
    }

    std::string path;
    qwt::TestInstance storage{nullptr, 2};
    qwt::TestInstance stream{nullptr, 3};
};

TEST_F(StorageClasses, WriteReadAndListThroughTheScriptMethods)
{
    ASSERT_EQ(as_int(on(storage, fnOpenStg, {string_(path)})), 0) << "a name alone creates read-write";
    EXPECT_EQ(text(on(storage, QWROI_StoragesysGetDocName, {})), path);
    ASSERT_EQ(as_int(on(stream, fnOpenStm, {object_(storage, 16513), string_("Body")})), 0);
    EXPECT_EQ(text(on(stream, QWROI_StreamsysGetName, {})), "Body");

    // The starting text shows that a read which finds nothing leaves the caller's variable alone
    // instead of emptying it.
    Variable empty = variable(string_("unchanged"));
    EXPECT_EQ(as_int(on(stream, fnRead, {by_ref(empty)})), -100) << "an empty stream";
    EXPECT_EQ(text(held(empty)), "unchanged");

    EXPECT_EQ(as_long(on(stream, fnWrite, {string_("abcd")})), 4) << "no terminating zero";
    // After the write the position is 4, the end of the stream, so the read needs this rewind.
    // With the offset alone, the seek counts from the start.
    EXPECT_EQ(as_int(on(stream, fnSeek, {long_(0)})), 0);
    Variable text_var = variable(string_(""));
    // Asking for 10 bytes of a 4-byte stream is no failure: the answer is the number of bytes
    // read.
    EXPECT_EQ(as_int(on(stream, fnRead, {by_ref(text_var), int_(10)})), 4);
    EXPECT_EQ(text(held(text_var)), "abcd");
    // Origin 2 counts from the end: 4 - 3 = 1, so the next read starts at "b" and gets the last 3
    // bytes. The blob variable receives them as a blob, where the string variable above received
    // text.
    EXPECT_EQ(as_int(on(stream, fnSeek, {long_(-3), int_(2)})), 0);
    Variable blob_var = variable(blob_(""));
    EXPECT_EQ(as_int(on(stream, fnRead, {by_ref(blob_var)})), 3);
    EXPECT_EQ(blob(held(blob_var)), "bcd");
    Variable length = variable(long_(0));
    EXPECT_EQ(as_int(on(stream, fnLength, {by_ref(length)})), 0);
    EXPECT_EQ(static_cast<long>(length.node.data), 4);

    Variable found = variable(bool_(false));
    EXPECT_EQ(as_int(on(storage, fnMemberExists, {string_("BODY"), by_ref(found)})), 0);
    EXPECT_EQ(found.node.data, 1u);
    EXPECT_EQ(as_int(on(stream, fnCloseStm, {})), 0);
    // The low word carries the script code, 0xFFFF being -1 as a short. The next check shows that
    // the whole long is negative too, so a script can simply test for less than 0.
    EXPECT_EQ(as_long(on(stream, fnWrite, {string_("x")})) & 0xFFFF, 0xFFFF) << "a closed stream: script code -1";
    EXPECT_LT(as_long(on(stream, fnWrite, {string_("x")})), 0);
    EXPECT_EQ(as_int(on(storage, fnMemberRename, {string_("Body"), string_("Text")})), 0);
    // The old name is gone after the rename, so deleting it answers -2.
    EXPECT_EQ(as_int(on(storage, fnMemberDelete, {string_("Body")})), -2);
    EXPECT_EQ(as_int(on(storage, fnCloseStg, {})), 0);
    EXPECT_EQ(as_int(on(storage, fnCloseStg, {})), -1) << "closing a closed storage";
    EXPECT_EQ(text(on(storage, QWROI_StoragesysGetDocName, {})), "");

    ASSERT_EQ(as_int(on(storage, fnOpenStg, {string_(path), int_(1)})), 0);
    ASSERT_EQ(as_int(on(stream, fnOpenStm, {object_(storage, 16513), string_("Text"), int_(1)})), 0);
    Variable again = variable(string_(""));
    EXPECT_EQ(as_int(on(stream, fnRead, {by_ref(again)})), 4);
    EXPECT_EQ(text(held(again)), "abcd");
    EXPECT_EQ(as_int(on(stream, fnCloseStm, {})), 0);
    // Each variable that went through by_ref has to be listed here, or its pack is not freed.
    for (Variable* v : {&empty, &text_var, &blob_var, &length, &found, &again})
        ot_free_refpak(s(), v->pack);
}

TEST_F(StorageClasses, NullArgumentsClearAndTheSecuredSession)
{
    EXPECT_TRUE(is_null(on(storage, fnOpenStg, {null_of(OT_TYPE_STRING)})));
    // The stream has not been opened, yet the answer is null and not the closed-stream code: the
    // null argument is looked at first.
    EXPECT_TRUE(is_null(on(stream, fnWrite, {null_of(OT_TYPE_STRING)})));
    EXPECT_EQ(as_int(on(stream, fnOpenStm, {object_(storage, 16513), string_("S")})), -4) << "storage not open";
    ASSERT_EQ(as_int(on(storage, fnOpenStg, {string_(path)})), 0);
    EXPECT_EQ(as_int(on(storage, fnOpenStg, {string_(std::string(129, 'n'))})), -3) << "a name too long";

    s()->security = 1;
    // Starts at 1, so that the 0 expected below must have been written by the call.
    long answer = 1;
    qwt::call_builtin(s(), fnSTGSaveAs, {string_(path + ".copy")}, &storage, &answer);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(take_errors(), std::vector<long>{69}) << "20569 as scripts see it";
    // The refusal comes before a target file is created.
    EXPECT_EQ(GetFileAttributesA((path + ".copy").c_str()), INVALID_FILE_ATTRIBUTES);
    s()->security = 0;

    ASSERT_EQ(as_int(on(storage, fnOpenStg, {string_(path)})), 0);
    EXPECT_EQ(as_int(on(storage, fnSTGClear, {})), 0);
    EXPECT_EQ(storage.fields[1].data, 0u) << "the instance lets its native object go";
    // With field 1 at 0 there is no native object to work on, and the instance answers -99 from
    // here on, even to an open.
    EXPECT_EQ(as_int(on(storage, fnOpenStg, {string_(path)})), -99);
    EXPECT_EQ(as_int(on(storage, fnSTGSave, {})), -99);
}

}  // namespace

namespace {

// The classes as the interpreter reaches them: the system type group in qwcore.dll binds the
// routine rows of the storage and stream classes to qwcore's exports, the script classes inherit
// them, and their constructors and destructors make and end the native objects.
class StorageClassRows : public qwt::BuiltinTest {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QWROI_Init(), 0);
        char full[MAX_PATH];
        // GetFullPathNameA resolves against the current directory and does not check that the file
        // exists. A test started in the wrong folder therefore fails at the next assertion, not
        // here.
        ASSERT_NE(GetFullPathNameA("qwcore.dll", MAX_PATH, full, nullptr), 0u);
        ASSERT_EQ(ob_open_typedef_group(s(), full, "_typedef.grp", 0), 1);
    }
    void TearDown() override { QWROI_Term(); }
    long run(OB_RTINST* o, unsigned long routine, std::vector<rtData> args)
    {
        // The instance selects the class, so the class handle stays 0. The check is an EXPECT
        // because gtest's ASSERT macros cannot be used in a function that returns a value.
        EXPECT_EQ(rtRoutineExec(s(), 0, o, RT_BY_INSTANCE, 0, args.data(), static_cast<unsigned long>(args.size()),
                                routine, 0, 1),
                  RT_RAN)
            << routine;
        const OT_DATA_NODE* r = rtReturnValGet(s());
        // An int answer sits in the low 16 bits, so 0x0000FFFF must be narrowed to short to read
        // as -1. The value -12345 marks a missing return value and matches no result the tests
        // expect.
        return r ? (r->type == OT_TYPE_INT ? static_cast<short>(r->data) : static_cast<long>(r->data)) : -12345;
    }
};

TEST_F(StorageClassRows, TheRowsNameTheExports)
{
    // Routine numbers count within a class: 23 appears for both classes and names a different
    // export in each.
    const struct {
        unsigned short cls;
        unsigned long routine;
        const char* entry;
    } rows[] = {{16513, 21, "fnstgCreate"},
                {16513, 23, "QWROI_StoragesysGetDocName"},
                {16513, 25, "fnCloseStg"},
                {16513, 32, "fnOpenStg"},
                {16513, 35, "fnSTGSaveAs"},
                {16514, 22, "fnstmDestroy"},
                {16514, 26, "fnOpenStm"},
                {16514, 34, "fnRead"},
                {16514, 36, "fnSeek"},
                {16514, 39, "fnWrite"},
                {16514, 23, "QWROI_StreamsysGetName"}};
    // The flag maps the DLL without running its DllMain or loading its imports, which is enough
    // for looking up export names.
    HMODULE core = LoadLibraryExA("qwcore.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(core, nullptr);
    for (const auto& r : rows) {
        RT_ROUTINE_INFO info = {};
        // A class handle has the class number in the high word and the group id in the low word:
        // 16513 is 0x4081, giving 0x4081 followed by the four digits of the group.
        const unsigned long handle = (static_cast<unsigned long>(r.cls) << 16) | s()->system_group_id;
        ASSERT_EQ(rtRoutineInfo(s(), handle, nullptr, RT_BY_CLASS, 0, r.routine, &info), 1) << r.routine;
        // The alias, where there is one, is the exported name, and the routine's own name stands
        // in otherwise. With neither, the empty text fails the comparison.
        const std::string entry = info.alias && *info.alias ? info.alias : info.name ? info.name : "";
        EXPECT_EQ(entry, r.entry) << r.cls << " " << r.routine;
        EXPECT_NE(GetProcAddress(core, r.entry), nullptr) << r.entry;
        rt_free_call_info_values(s(), &info);
    }
    FreeLibrary(core);
}

// The routines run in qwcore.dll, whose OLE records are its own: the effects are checked on the
// file and on the instances.
TEST_F(StorageClassRows, OpenAndCloseThroughTheRoutineRows)
{
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    const std::string path = std::string(dir) + "qwstgrows_" + std::to_string(GetCurrentProcessId()) + ".stg";
    DeleteFileA(path.c_str());
    OB_RTINST* storage = nullptr;
    ASSERT_GE(ob_instantiate_system_object(s(), 16513, &storage), 0);
    ASSERT_NE(ob_get_field_data(s(), storage, 1)->data, 0u) << "the constructor made the native storage";
    EXPECT_EQ(run(storage, 29, {string_(path)}), 0);
    EXPECT_EQ(run(storage, 25, {}), 0);
    EXPECT_EQ(run(storage, 25, {}), -1) << "closed already";
    // The instance is destroyed before the file is looked at and deleted, so that its destructor
    // has ended the native storage first.
    ob_destroy_obinst(s(), storage);
    EXPECT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
    DeleteFileA(path.c_str());
}

}  // namespace
