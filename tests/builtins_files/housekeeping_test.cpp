// FileCopy, FileMove, FileDelete, FileExists, FileLength and the directory built-ins, and the
// refusal of every built-in of the family in a secured runtime session.
#include "tests/builtins_files/file_fixture.h"

namespace qwt {
namespace {

using Housekeeping = FileBuiltins;

// Runs the file and directory built-ins against real files in the fixture's folder, first in an
// ordinary session and then in a secured one. The first two tests are chains in which a step
// relies on the files and current folder left by the steps before it: the content "12345" travels
// from a.txt to b.txt by a copy and on to c.txt by a move, and the later checks follow it there.
// The last test walks a table of built-ins and expects the same refusal from each, differing only
// in the name in the message.
TEST_F(Housekeeping, CopyMoveDeleteExistsAndLength)
{
    write_file("a.txt", "12345");
    write_file("b.txt", "b");
    EXPECT_EQ(as_int(call(fnFileCopy, {string_("a.txt"), string_("b.txt")})), -2) << "an existing target is kept";
    EXPECT_EQ(read_file("b.txt"), "b");
    EXPECT_EQ(as_int(call(fnFileCopy, {string_("a.txt"), string_("b.txt"), bool_(true)})), 1);
    EXPECT_EQ(read_file("b.txt"), "12345");
    EXPECT_EQ(as_int(call(fnFileCopy, {string_("missing.txt"), string_("c.txt")})), -1);
    EXPECT_EQ(as_int(call(fnFileMove, {string_("missing.txt"), string_("c.txt")})), -1);
    EXPECT_EQ(as_int(call(fnFileMove, {string_("b.txt"), string_("a.txt")})), -2) << "the target exists";
    EXPECT_EQ(as_int(call(fnFileMove, {string_("b.txt"), string_("c.txt")})), 1);
    EXPECT_EQ(read_file("c.txt"), "12345");

    EXPECT_EQ(as_long(call(fnFileLength, {string_("c.txt")})), 5);
    EXPECT_EQ(as_long(call(fnFileLength, {string_("b.txt")})), -1);
    EXPECT_EQ(as_int(call(fnFileExists, {string_("c.txt")})), 1);
    EXPECT_EQ(as_int(call(fnFileExists, {string_("b.txt")})), 0);
    EXPECT_EQ(as_int(call(fnFileDelete, {string_("c.txt")})), 1);
    EXPECT_EQ(as_int(call(fnFileExists, {string_("c.txt")})), 0);
    EXPECT_EQ(as_int(call(fnFileDelete, {string_("c.txt")})), 0);
    EXPECT_TRUE(is_null(call(fnFileExists, {null_of(OT_TYPE_STRING)})));
    EXPECT_TRUE(is_null(call(fnFileCopy, {string_("a.txt"), null_of(OT_TYPE_STRING)})));

    // Held open by another handle that shares nothing: still there, and still measured.
    HANDLE held = CreateFileA("a.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(as_int(call(fnFileExists, {string_("a.txt")})), 1);
    CloseHandle(held);
}

TEST_F(Housekeeping, Directories)
{
    EXPECT_EQ(text(call(fnGetCurrentDirectory, {})), folder_);
    EXPECT_EQ(as_int(call(fnDirectoryExists, {string_("sub")})), 0);
    EXPECT_EQ(as_int(call(fnCreateDirectory, {string_("sub")})), 1);
    EXPECT_EQ(as_int(call(fnCreateDirectory, {string_("sub")})), -1);
    EXPECT_EQ(as_int(call(fnDirectoryExists, {string_("sub")})), 1);
    write_file("plain.txt", "x");
    EXPECT_EQ(as_int(call(fnDirectoryExists, {string_("plain.txt")})), 0) << "a file is no directory";
    EXPECT_EQ(as_int(call(fnChangeDirectory, {string_("sub")})), 1);
    // The change of folder is the process's own, so the ".." below is needed before "sub" can be
    // named relative to folder_ and removed.
    EXPECT_EQ(text(call(fnGetCurrentDirectory, {})), folder_ + "\\sub");
    EXPECT_EQ(as_int(call(fnChangeDirectory, {string_("..")})), 1);
    EXPECT_EQ(as_int(call(fnChangeDirectory, {string_("nowhere")})), -1);
    EXPECT_EQ(as_int(call(fnRemoveDirectory, {string_("sub")})), 1);
    EXPECT_EQ(as_int(call(fnRemoveDirectory, {string_("sub")})), -1);
    const OT_RETURN_VAL null = call(fnCreateDirectory, {null_of(OT_TYPE_STRING)});
    EXPECT_TRUE(is_null(null));
    // The null flag and the value are separate: a null argument gives a result marked null that
    // still holds -1.
    EXPECT_EQ(as_int(null), -1);
}

TEST_F(Housekeeping, ASecuredSessionRefusesEveryBuiltinWithItsName)
{
    const struct {
        const char* name;
        Builtin builtin;
    } cases[] = {
        {"GetCurrentDirectory", fnGetCurrentDirectory}, {"DirectoryExists", fnDirectoryExists},
        {"ChangeDirectory", fnChangeDirectory},         {"CreateDirectory", fnCreateDirectory},
        {"RemoveDirectory", fnRemoveDirectory},         {"FileCopy", fnFileCopy},
        {"FileMove", fnFileMove},                       {"GetFolder", fnGetFolder},
        {"GetFileOpenName", fnGetFileOpenName},         {"GetFileSaveName", fnGetFileSaveName},
        {"FileOpen", fnFileOpen},                       {"FileRead", fnFileRead},
        {"FileWrite", fnFileWrite},                     {"FileSeek", fnFileSeek},
        {"FileClose", fnFileClose},                     {"FileDelete", fnFileDelete},
        {"FileExists", fnFileExists},                   {"FileLength", fnFileLength},
    };
    // With x.txt present and y.txt absent, FileCopy and FileMove would succeed if they ran, so the
    // refusal cannot be mistaken for an ordinary failure.
    write_file("x.txt", "x");
    s()->security = OB_SECURE_MODE_ALL;
    for (const auto& c : cases) {
        // Starts at a value the call is not expected to give, so the 0 checked below must have
        // been written by the call.
        long answer = -7;
        const OT_RETURN_VAL r = call(c.builtin, {string_("x.txt"), string_("y.txt")}, &answer);
        EXPECT_EQ(answer, 0) << c.name;
        // The errors are taken on each pass, so the list must hold exactly this built-in's one
        // error and none from an earlier row.
        EXPECT_EQ(take_errors(), std::vector<long>{69}) << c.name << ": 20569 as scripts see it";
        // Position 0 means the message begins with this text; what follows it is left open.
        EXPECT_EQ(last_error_text().find(std::string("Function ") + c.name + " cannot be called from a secured runtime session"),
                  0u)
            << last_error_text();
        EXPECT_EQ(r.node.type, OT_TYPE_VOID) << c.name << ": no result";
    }
    s()->security = 0;
    // x.txt holds "x", so a copy or move that had run would have left "x" here.
    EXPECT_EQ(read_file("y.txt"), "") << "nothing was copied";
}

}  // namespace
}  // namespace qwt
