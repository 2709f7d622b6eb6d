// Libraries appended to other files: found through the TRL* trailer in the last 512 bytes,
// written in place with the trailer rewritten, and executables made from a launcher template
// with the application's library appended at close.
#include "tests/libfiles/fixture.h"

namespace {

using libtest::Bytes;
using libtest::u32_at;
using Appended = libtest::LibraryTest;

// 25 bytes long, so a library appended to it does not begin on a multiple of 512.
const std::string kTemplate = "MZ test launcher template";   // RCDATA 1000 of the test program
const std::string kSecondTemplate = "MZ second template";    // RCDATA 1002

// The trailer is one block: the mark at 0, the offset where the library begins at 4, and its block
// count at 8. The rest stays zero.
Bytes trailer(uint32_t base, uint32_t count)
{
    Bytes t(512, 0);
    memcpy(t.data(), "TRL*", 4);
    libtest::set_u32(t, 4, base);
    libtest::set_u32(t, 8, count);
    return t;
}

// A host of 1000 bytes with the library behind it and the trailer at the end.
std::string append_to_host(const std::string& library, const std::string& host)
{
    Bytes lib = libtest::file_bytes(library);
    // 1000 is no multiple of 512, so block numbers lead to the right place only when the base is
    // added: block 1 begins at 1000 + 512 = 1512.
    Bytes file(1000, 'M');
    file.insert(file.end(), lib.begin(), lib.end());
    // The count is copied from the library's own header, because the open compares the two.
    Bytes t = trailer(1000, u32_at(lib, 24));
    file.insert(file.end(), t.begin(), t.end());
    libtest::put_file(host, file);
    return host;
}

TEST_F(Appended, OpensThroughTheTrailer)
{
    std::string host = append_to_host(make_library("inner.qwl", {{"ob.exe", "start"}, {"a.win", libtest::pattern(900)}}),
                                      path("host.dll"));
    LMI_LIBRARY* lib = LMI_OpenLibrary(storage, host.c_str(), LMI_MODE_READ, 0);
    ASSERT_NE(lib, nullptr);
    // The names come in directory order, although "ob.exe" was given first.
    EXPECT_EQ(names(lib), (std::vector<std::string>{"a.win", "ob.exe"}));
    EXPECT_EQ(read_entry(lib, "a.win"), libtest::pattern(900));
    LMI_CloseLibrary(lib);
    EXPECT_EQ(LMI_FindEntry(storage, "ob.exe", host.c_str()), LMI_OK);
}

TEST_F(Appended, WritingRewritesTheTrailer)
{
    std::string host = append_to_host(make_library("inner.qwl", {{"ob.exe", "start"}}), path("host.exe"));
    LMI_LIBRARY* lib = LMI_OpenLibrary(storage, host.c_str(), LMI_MODE_WRITE, 0);
    ASSERT_NE(lib, nullptr);
    // 3000 bytes need six data blocks, so the library grows over the place where the old trailer
    // was, and a new one has to follow it.
    write_entry(lib, "big.udo", libtest::pattern(3000));
    ASSERT_EQ(LMI_CloseLibrary(lib), LMI_OK);

    Bytes b = libtest::file_bytes(host);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 1000), Bytes(1000, 'M')) << "the host is untouched";
    uint32_t count = u32_at(b, 1000 + 24);
    // Host, library and trailer with nothing between or after them. With a count of 10 that is
    // 1000 + 5120 + 512 = 6632 bytes. The offsets below count back from the end and depend on
    // this.
    ASSERT_EQ(b.size(), 1000u + 512u * count + 512u);
    EXPECT_EQ(std::string(b.end() - 512, b.end() - 508), "TRL*");
    // 508 bytes before the end is offset 4 of the trailer, and 504 before the end is offset 8.
    EXPECT_EQ(u32_at(b, b.size() - 508), 1000u) << "the base";
    EXPECT_EQ(u32_at(b, b.size() - 504), count) << "the block count";
    EXPECT_EQ(read_file_entry(host, "big.udo"), libtest::pattern(3000));
    EXPECT_EQ(read_file_entry(host, "ob.exe"), "start");
}

TEST_F(Appended, TrailerThatDisagreesIsDamage)
{
    std::string host = append_to_host(make_library("inner.qwl", {{"ob.exe", "start"}}), path("host.exe"));
    Bytes b = libtest::file_bytes(host);
    // Only the trailer's count is raised by one; the library in front of it is unchanged, so the
    // disagreement alone causes the refusal.
    libtest::set_u32(b, b.size() - 504, u32_at(b, b.size() - 504) + 1);
    libtest::put_file(host, b);
    EXPECT_EQ(LMI_OpenLibrary(storage, host.c_str(), LMI_MODE_READ, 0), nullptr);
}

TEST_F(Appended, ExecutableIsTheTemplateWithTheLibraryAppended)
{
    std::string target = path("app.exe");
    // The second field selects the launcher template: 0 takes resource 1000 and 2 takes 1002.
    LMI_BUILD_REQUEST_HEAD request = {0, 0, target.c_str(), "source.qwl"};
    LMI_LIBRARY* exe = LMI_CreateExecutable(storage, &request, 0);
    ASSERT_NE(exe, nullptr);
    EXPECT_NE(GetFileAttributesA((target + ".tmp").c_str()), INVALID_FILE_ATTRIBUTES) << "writes go to the .tmp";
    // Until the close the target holds the bare template, and the entries written below are not in
    // it yet.
    EXPECT_EQ(libtest::text_of(libtest::file_bytes(target)), kTemplate);
    // The literal is split because the "a" after it is a hexadecimal digit and would otherwise be
    // taken into the \x escape.
    write_entry(exe, "ob.exe", "\x01" "app.apl");
    write_entry(exe, "app.apl", libtest::pattern(1500));
    ASSERT_EQ(LMI_CloseExecutable(exe), LMI_OK);

    EXPECT_EQ(GetFileAttributesA((target + ".tmp").c_str()), INVALID_FILE_ATTRIBUTES) << "temporary file deleted";
    Bytes b = libtest::file_bytes(target);
    size_t base = kTemplate.size();
    // Room for at least a header block and the trailer, which the offsets below take for granted.
    ASSERT_GT(b.size(), base + 1024);
    EXPECT_EQ(std::string(b.begin(), b.begin() + base), kTemplate);
    EXPECT_EQ(std::string(b.begin() + base, b.begin() + base + 4), "HDR*");
    // The header's count at offset 24 is byte 25 + 24 = 49 of the executable.
    uint32_t count = u32_at(b, base + 24);
    EXPECT_EQ(b.size(), base + 512u * count + 512u);
    EXPECT_EQ(std::string(b.end() - 512, b.end() - 508), "TRL*");
    EXPECT_EQ(u32_at(b, b.size() - 508), base);
    EXPECT_EQ(u32_at(b, b.size() - 504), count);

    EXPECT_EQ(read_file_entry(target, "ob.exe"), "\x01" "app.apl");
    EXPECT_EQ(read_file_entry(target, "app.apl"), libtest::pattern(1500));
    // A failed build deletes its target this way: it opens as a library now.
    EXPECT_EQ(LMI_DeleteLibrary(storage, target.c_str()), LMI_OK);
    EXPECT_EQ(GetFileAttributesA(target.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Appended, TemplateSelectorAndClosingThroughCloseLibrary)
{
    std::string target = path("second.exe");
    // The source library may be null.
    LMI_BUILD_REQUEST_HEAD request = {0, 2, target.c_str(), nullptr};
    LMI_LIBRARY* exe = LMI_CreateExecutable(storage, &request, 0);
    ASSERT_NE(exe, nullptr);
    write_entry(exe, "ob.exe", "x");
    ASSERT_EQ(LMI_CloseLibrary(exe), LMI_OK) << "an executable handle closes as LMI_CloseExecutable";
    Bytes b = libtest::file_bytes(target);
    EXPECT_EQ(std::string(b.begin(), b.begin() + kSecondTemplate.size()), kSecondTemplate);
    EXPECT_EQ(read_file_entry(target, "ob.exe"), "x");

    std::string missing = path("none.exe");
    // The test program has no template for selector 1, so the creation fails. Neither the target
    // nor its .tmp may exist afterwards.
    LMI_BUILD_REQUEST_HEAD no_template = {0, 1, missing.c_str(), nullptr};
    EXPECT_EQ(LMI_CreateExecutable(storage, &no_template, 0), nullptr);
    EXPECT_EQ(GetFileAttributesA(missing.c_str()), INVALID_FILE_ATTRIBUTES) << "nothing left behind";
    EXPECT_EQ(GetFileAttributesA((missing + ".tmp").c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
