// Numbered files: the lowest free number, the refusals of FileOpen, opening for reading, writing
// and appending, line and stream reads, writes, seeks, closing, and the run-end clean-up.
#include "tests/builtins_files/file_fixture.h"

#include "dlls/qwcore/wiring.h"

namespace qwt {
namespace {

using Files = FileBuiltins;

// Drives numbered files through open, read, write, seek and close, checking the answers together
// with the session's record and the bytes on disk. FileOpen's optional arguments come in the order
// mode, access, lock and writemode; kLine and kStream are modes, kRead and kWrite accesses. A
// number returned by open identifies the file in the later calls until it is closed and can be
// given out again. Files that a test leaves open are closed by the fixture's TearDown before the
// folder is deleted.
constexpr long kLine = 0, kStream = 1, kRead = 0, kWrite = 1;

TEST_F(Files, NumbersTakeTheLowestFreeOneAndTheArrayGrowsBy32)
{
    write_file("f.txt", "x");
    EXPECT_EQ(open("f.txt"), 1);
    EXPECT_EQ(as_int(call(fnFileClose, {int_(1)})), 1);
    // Lock 3 lets other handles share the file, which is what allows this test to hold f.txt open
    // many times at once.
    EXPECT_EQ(open("f.txt", {int_(kLine), int_(kRead), int_(3)}), 1) << "the freed number is taken again";
    EXPECT_EQ(open("f.txt", {int_(kLine), int_(kRead), int_(3)}), 2);
    EXPECT_EQ(open("f.txt", {int_(kLine), int_(kRead), int_(3)}), 3);
    EXPECT_EQ(as_int(call(fnFileClose, {int_(2)})), 1);
    EXPECT_EQ(open("f.txt", {int_(kLine), int_(kRead), int_(3)}), 2);
    // Three files are open, yet the array already has room for 32; number 33 below is the first to
    // need the next 32.
    EXPECT_EQ(rec()->file_numbers_length, 32);
    for (long n = 4; n <= 32; ++n)
        ASSERT_EQ(open("f.txt", {int_(kLine), int_(kRead), int_(3)}), n);
    EXPECT_EQ(open("f.txt", {int_(kLine), int_(kRead), int_(3)}), 33);
    EXPECT_EQ(rec()->file_numbers_length, 64);
    // Number 33 is the highest in use, so index 33 lies in the added half, beyond the last slot
    // taken.
    EXPECT_EQ(rec()->file_numbers[33], 0) << "the new bytes are zeroed";
    for (long n = 1; n <= 33; ++n)
        EXPECT_NE(FN_FileGetHandle(s(), n), -1) << n;
    EXPECT_EQ(as_int(call(fnFileClose, {int_(33)})), 1);
    EXPECT_EQ(FN_FileGetHandle(s(), 33), -1);
    // 99 lies beyond the array's 64 slots and must be answered like a number that is not open.
    EXPECT_EQ(FN_FileGetHandle(s(), 99), -1);
    EXPECT_EQ(as_int(call(fnFileClose, {int_(33)})), -1) << "not open";
}

TEST_F(Files, BadArgumentsAnswerMinusOneAndTakeNoNumber)
{
    write_file("f.txt", "x");
    const struct {
        const char* what;
        std::vector<OT_DATA_NODE> more;
    } cases[] = {
        {"mode 2", {int_(2)}},
        {"access 2", {int_(0), int_(2)}},
        {"lock 4", {int_(0), int_(0), int_(4)}},
        {"lock -1", {int_(0), int_(0), int_(-1)}},
        {"writemode 2", {int_(0), int_(1), int_(0), int_(2)}},
    };
    // Each row spoils one argument and keeps those before it valid, so the refusal comes from the
    // one named.
    for (const auto& c : cases)
        EXPECT_EQ(open("f.txt", c.more), -1) << c.what;
    const OT_RETURN_VAL null = call(fnFileOpen, {string_("f.txt"), null_of(OT_TYPE_INT)});
    EXPECT_TRUE(is_null(null));
    EXPECT_EQ(as_int(null), -1);
    EXPECT_EQ(rec()->open_files, nullptr);
    // Getting number 1 proves that none of the refused calls kept a number.
    EXPECT_EQ(open("f.txt"), 1) << "no number was taken";
}

TEST_F(Files, OpeningReadsWritesTruncatesAndAppends)
{
    EXPECT_EQ(open("missing.txt"), -1);
    EXPECT_EQ(rec()->open_files, nullptr) << "the entry went with the failed open";
    // Opening for writing creates a missing file, whereas the open for reading above failed.
    const long created = open("new.txt", {int_(kStream), int_(kWrite)});
    EXPECT_EQ(created, 1);
    EXPECT_EQ(as_int(call(fnFileWrite, {int_(created), string_("old")})), 3);
    EXPECT_EQ(as_int(call(fnFileClose, {int_(created)})), 1);
    EXPECT_EQ(read_file("new.txt"), "old");

    long n = open("new.txt", {int_(kStream), int_(kWrite), int_(0), int_(0)});
    EXPECT_EQ(as_int(call(fnFileWrite, {int_(n), string_("+app")})), 4);
    call(fnFileClose, {int_(n)});
    EXPECT_EQ(read_file("new.txt"), "old+app") << "writemode 0 writes after the old content";

    n = open("new.txt", {int_(kStream), int_(kWrite), int_(0), int_(1)});
    EXPECT_EQ(as_int(call(fnFileWrite, {int_(n), string_("t")})), 1);
    call(fnFileClose, {int_(n)});
    EXPECT_EQ(read_file("new.txt"), "t") << "writemode 1 truncates";

    n = open("new.txt", {int_(kStream), int_(kRead), int_(0)});
    EXPECT_EQ(n, 1);
    EXPECT_EQ(open("new.txt", {int_(kStream), int_(kRead), int_(3)}), -1) << "lock 0 shares nothing";
    call(fnFileClose, {int_(n)});
    // Succeeds once the handle with lock 0 is closed, and the failed attempt in between used up no
    // number.
    EXPECT_EQ(open("new.txt", {int_(kStream), int_(kRead), int_(3)}), 1);
}

TEST_F(Files, LineModeReadsEachKindOfLineEnd)
{
    // The ends are CR LF, LF alone and CR alone, and the last line has none; each read must still
    // give one character.
    write_file("lines.txt", "a\r\nb\nc\rd");
    const long n = open("lines.txt");
    auto line = string_var("unchanged");
    for (const char* expected : {"a", "b", "c", "d"}) {
        EXPECT_EQ(as_int(call(fnFileRead, {int_(n), by_ref(*line)})), 1) << expected;
        EXPECT_EQ(text_of(*line), expected);
    }
    EXPECT_EQ(as_int(call(fnFileRead, {int_(n), by_ref(*line)})), -100);
    EXPECT_EQ(text_of(*line), "d") << "nothing stored at the end";

    write_file("empty_line.txt", "\r\nz");
    const long m = open("empty_line.txt");
    // An empty line counts 0 characters, which sets it apart from the -100 at the end of the file.
    EXPECT_EQ(as_int(call(fnFileRead, {int_(m), by_ref(*line)})), 0);
    EXPECT_EQ(text_of(*line), "");
    EXPECT_EQ(as_int(call(fnFileRead, {int_(m), by_ref(*line)})), 1);
}

TEST_F(Files, LongLinesComeInPiecesAndACrAtAChunkEndPairsWithTheLf)
{
    write_file("long.txt", std::string(40000, 'x') + "\r\nnext\r\n" + std::string(32764, 'y') + "\r\nz");
    const long n = open("long.txt");
    auto line = string_var();
    // A read returns at most 32765 characters, so the line of 40000 comes as 32765 and 7235, and
    // its line end counts in neither piece.
    EXPECT_EQ(as_int(call(fnFileRead, {int_(n), by_ref(*line)})), 32765);
    EXPECT_EQ(text_of(*line), std::string(32765, 'x'));
    EXPECT_EQ(as_int(call(fnFileRead, {int_(n), by_ref(*line)})), 7235);
    EXPECT_EQ(as_int(call(fnFileRead, {int_(n), by_ref(*line)})), 4);
    EXPECT_EQ(text_of(*line), "next");
    // The chunk holds the 32764 characters and the CR; the LF after it ends the same line.
    EXPECT_EQ(as_int(call(fnFileRead, {int_(n), by_ref(*line)})), 32764);
    // Had the LF been left over from the read before, this would be an empty line and answer 0
    // instead of 1.
    EXPECT_EQ(as_int(call(fnFileRead, {int_(n), by_ref(*line)})), 1);
    EXPECT_EQ(text_of(*line), "z");
    EXPECT_EQ(as_int(call(fnFileRead, {int_(n), by_ref(*line)})), -100);
}

TEST_F(Files, StreamReadsComeIn32765ByteChunks)
{
    std::string bytes(70000, 'b');
    // Falls inside the first chunk, so the string read at the end of the test can show what a zero
    // byte does.
    bytes[10] = 0;
    write_file("data.bin", bytes);
    const long n = open("data.bin", {int_(kStream)});
    auto blob = blob_var();
    // The chunks add up to the file: 2 x 32765 + 4470 = 70000.
    for (long expected : {32765L, 32765L, 4470L})
        EXPECT_EQ(as_int(call(fnFileRead, {int_(n), by_ref(*blob)})), expected);
    // A read replaces the variable's content; only the last chunk is left.
    EXPECT_EQ(blob_of(*blob), std::string(4470, 'b'));
    EXPECT_EQ(as_int(call(fnFileRead, {int_(n), by_ref(*blob)})), -100);

    EXPECT_EQ(as_int(call(fnFileSeek, {int_(n), long_(0)})), 0);
    auto text = string_var();
    // The answer counts the bytes read, 32765, even though the string seen through its terminator
    // is only 10 long.
    EXPECT_EQ(as_int(call(fnFileRead, {int_(n), by_ref(*text)})), 32765);
    EXPECT_EQ(text_of(*text), std::string(10, 'b')) << "a string stops at the zero byte";
}

TEST_F(Files, WritesSeeksAndTheWrongDirection)
{
    const long w = open("out.txt", {int_(kLine), int_(kWrite)});
    EXPECT_EQ(as_int(call(fnFileWrite, {int_(w), string_("abc")})), 3);
    // The explicit length keeps the zero byte, which a plain literal would lose.
    EXPECT_EQ(as_int(call(fnFileWrite, {int_(w), blob_(std::string("\x01\x00", 2))})), 2);
    auto line = string_var("kept");
    EXPECT_EQ(as_int(call(fnFileRead, {int_(w), by_ref(*line)})), -1) << "opened for writing";
    EXPECT_EQ(text_of(*line), "kept");
    // Line mode adds CR LF after each write without counting it in the answer: 3 + 2 and 2 + 2
    // make 9 bytes.
    EXPECT_EQ(as_long(call(fnFileSeek, {int_(w), long_(0), int_(2)})), 9);
    EXPECT_EQ(as_int(call(fnFileClose, {int_(w)})), 1);
    EXPECT_EQ(read_file("out.txt"), std::string("abc\r\n\x01\x00\r\n", 9));

    const long r = open("out.txt");
    EXPECT_EQ(as_int(call(fnFileWrite, {int_(r), string_("x")})), -1) << "opened for reading";
    auto blob = blob_var();
    EXPECT_EQ(as_int(call(fnFileRead, {int_(r), by_ref(*blob)})), -1) << "line mode into a blob";
    // The origins are 0 for the start, 1 for the current position and 2 for the end. In the 9-byte
    // file the three seeks give 3, then 3 + 1 = 4, then 9 - 2 = 7.
    EXPECT_EQ(as_long(call(fnFileSeek, {int_(r), long_(3), int_(0)})), 3);
    EXPECT_EQ(as_long(call(fnFileSeek, {int_(r), long_(1), int_(1)})), 4);
    EXPECT_EQ(as_long(call(fnFileSeek, {int_(r), long_(-2), int_(2)})), 7);
    call(fnFileClose, {int_(r)});
    EXPECT_EQ(as_long(call(fnFileSeek, {int_(r), long_(0), int_(2)})), -1) << "closed";
    // The file is already closed, yet the null offset decides the answer: null, not a plain -1.
    const OT_RETURN_VAL null = call(fnFileSeek, {int_(r), null_of(OT_TYPE_LONG)});
    EXPECT_TRUE(is_null(null));
    EXPECT_EQ(as_int(call(fnFileWrite, {int_(5), string_("x")})), -1) << "never opened";
}

TEST_F(Files, TheRunEndCleanUpClosesWhatTheScriptLeftOpen)
{
    qw::qwcore::install_wiring();
    write_file("left.txt", "x");
    // Lock 0 shares nothing, so Windows refuses to delete the file while this handle is open.
    EXPECT_EQ(open("left.txt", {int_(kLine), int_(kRead), int_(0)}), 1);
    EXPECT_FALSE(DeleteFileA("left.txt")) << "held open";
    FN_AppCleanup(s());
    EXPECT_EQ(rec()->open_files, nullptr);
    EXPECT_EQ(FN_FileGetHandle(s(), 1), -1);
    // The deletion succeeds only if the system handle was really closed, not merely dropped from
    // the record.
    EXPECT_TRUE(DeleteFileA("left.txt"));
    EXPECT_EQ(open("gone.txt", {int_(kLine), int_(kWrite)}), 1) << "the number is free again";
}

}  // namespace
}  // namespace qwt
