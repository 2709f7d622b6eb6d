// The file built-in tests' fixture.
#include "tests/builtins_files/file_fixture.h"
#include "tests/support/file_bytes.h"

#include <windows.h>

#include <fstream>

namespace qwt {

namespace {

// Gives each file built-in test a new folder as its current directory, and builds and reads the
// variables that the built-ins take by reference. SetUp starts the function runtime, remembers the
// current folder and moves into the new one, so relative names in a test resolve inside folder_;
// TearDown leaves and deletes it. The builders pair a node with a reference pack aimed at it,
// by_ref wraps that pack as an argument, and text_of, blob_of and items_of read the node after the
// call. remove_tree works depth first, since RemoveDirectoryA takes only an empty folder.
void remove_tree(const std::string& folder)
{
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            // The listing includes the folder itself and its parent; following them would recurse
            // without end or climb out of the tree.
            if (name == "." || name == "..")
                continue;
            const std::string path = folder + "\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                remove_tree(path);
            else
                DeleteFileA(path.c_str());
        } while (FindNextFileA(find, &found));
        FindClose(find);
    }
    RemoveDirectoryA(folder.c_str());
}

}  // namespace

void FileBuiltins::SetUp()
{
    ASSERT_NE(FN_Init(s(), s()->storage, GetModuleHandleA(nullptr), 1), nullptr);
    char current[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, current);
    previous_folder_ = current;
    // The process id and test name keep parallel runs and different tests apart, as in
    // "qwfiles1234_Directories" for process 1234.
    folder_ = parent_folder() + "qwfiles" + std::to_string(GetCurrentProcessId()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Process ids are reused, so a folder of this name may remain from an interrupted run and
    // would make CreateDirectoryA fail.
    remove_tree(folder_);
    ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr));
    ASSERT_TRUE(SetCurrentDirectoryA(folder_.c_str()));
}

std::string FileBuiltins::parent_folder() const
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    return temp;
}

void FileBuiltins::TearDown()
{
    FN_FileCloseAll(s());
    FN_Uninit(s());
    // Windows does not remove a folder that is a process's current directory, so the test moves
    // out first.
    SetCurrentDirectoryA(previous_folder_.c_str());
    remove_tree(folder_);
}

std::unique_ptr<Variable> FileBuiltins::string_var(const std::string& text)
{
    // The pack keeps the address of v->node, so the Variable lives on the heap, where handing over
    // the unique_ptr does not move it.
    auto v = std::make_unique<Variable>();
    v->node = string_(text);
    v->pack = ot_build_simple_refpak(s(), &v->node, OB_NO_GROUP);
    return v;
}

std::unique_ptr<Variable> FileBuiltins::blob_var()
{
    auto v = std::make_unique<Variable>();
    v->node = blob_("");
    v->pack = ot_build_simple_refpak(s(), &v->node, OB_NO_GROUP);
    return v;
}

std::unique_ptr<Variable> FileBuiltins::array_var()
{
    auto v = std::make_unique<Variable>();
    // The handle carries the item type in its high 16 bits and the group number in the low 16.
    const unsigned long handle = static_cast<unsigned long>(OT_TYPE_STRING) << 16 | OB_NO_GROUP;
    OB_NARRAY* a = ot_array_create_unbounded(s(), handle, ot_get_array_item_style(s(), handle));
    v->node = {reinterpret_cast<unsigned long>(a), static_cast<unsigned short>(OT_FLAGS_APART | OT_FLAG_ARRAY),
               OT_TYPE_STRING};
    v->pack = ot_build_simple_refpak(s(), &v->node, OB_NO_GROUP);
    return v;
}

OT_DATA_NODE FileBuiltins::by_ref(const Variable& v) const
{
    return {reinterpret_cast<unsigned long>(v.pack),
            static_cast<unsigned short>(OT_FLAGS_APART | OT_PASS_BYREF | (v.node.flags & OT_FLAG_ARRAY)), v.node.type};
}

std::string FileBuiltins::text_of(const Variable& v)
{
    EXPECT_EQ(v.node.type, OT_TYPE_STRING);
    const char* p = reinterpret_cast<const char*>(v.node.data);
    return p ? p : "";
}

std::string FileBuiltins::blob_of(const Variable& v)
{
    EXPECT_EQ(v.node.type, OT_TYPE_BLOB);
    const qw::builtins::BlobView view = qw::builtins::blob_view(reinterpret_cast<const void*>(v.node.data));
    // The view's size, not a terminator, sets the length, so zero bytes inside the blob survive.
    return view.bytes ? std::string(reinterpret_cast<const char*>(view.bytes), view.size) : std::string();
}

std::vector<std::string> FileBuiltins::items_of(const Variable& v) const
{
    std::vector<std::string> items;
    auto* a = reinterpret_cast<OB_NARRAY*>(v.node.data);
    const unsigned long n = a ? ot_array_num_items(s(), a) : 0;
    for (unsigned long i = 0; i < n; ++i) {
        const OT_DATA_NODE* item = ot_array_index(s(), a, i);
        items.push_back(item && item->data ? reinterpret_cast<const char*>(item->data) : "");
    }
    return items;
}

void FileBuiltins::write_file(const std::string& name, const std::string& bytes)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string FileBuiltins::read_file(const std::string& name) { return qwt::file_bytes(name); }

long FileBuiltins::open(const std::string& name, std::vector<OT_DATA_NODE> more)
{
    std::vector<OT_DATA_NODE> args = {string_(name)};
    args.insert(args.end(), more.begin(), more.end());
    const OT_RETURN_VAL r = call(fnFileOpen, args);
    EXPECT_FALSE(is_null(r));
    return as_int(r);
}

}  // namespace qwt
