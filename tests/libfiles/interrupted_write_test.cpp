// A write session stopped after every single file operation, as a crash would stop it: each
// prefix of the writes the library made is replayed onto its file as it was before, and the
// result must open (read-write, which checks every block's owner), show every entry whole with
// its old or its new content, never lose one it showed before, and take further writes.
#include "tests/libfiles/fixture.h"

#include <algorithm>
#include <map>

#include "objects/libfiles/library.h"

namespace {

using libtest::Bytes;

// One operation that reached the file: bytes at an offset, or the file cut at an offset.
struct FileOp {
    bool cut;
    uint64_t at;
    Bytes data;
};

std::vector<FileOp>* recording = nullptr;

// The write fault: every file operation from the `fail_from`-th on (counted from 0) fails.
size_t g_operations = 0, g_fail_from = 0;
bool fail_from(const void*, uint64_t, DWORD) { return g_operations++ >= g_fail_from; }

void record(const void* data, uint64_t at, DWORD length)
{
    if (!recording) return;
    FileOp op{data == nullptr, at, {}};
    if (data) op.data.assign(static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + length);
    recording->push_back(op);
}

Bytes replay(Bytes image, const std::vector<FileOp>& ops, size_t steps)
{
    for (size_t i = 0; i < steps; ++i) {
        const FileOp& op = ops[i];
        if (op.cut) {
            image.resize(op.at);
            continue;
        }
        if (image.size() < op.at + op.data.size()) image.resize(op.at + op.data.size());
        memcpy(image.data() + op.at, op.data.data(), op.data.size());
    }
    return image;
}

// A host of 1000 bytes with the library behind it and its trailer at the end, as the appender
// writes an executable.
std::string append_to_host(const std::string& library, const std::string& host)
{
    Bytes lib = libtest::file_bytes(library);
    Bytes file(1000, 'M');
    file.insert(file.end(), lib.begin(), lib.end());
    Bytes trailer(512, 0);
    memcpy(trailer.data(), "TRL*", 4);
    libtest::set_u32(trailer, 4, 1000);
    libtest::set_u32(trailer, 8, libtest::u32_at(lib, 24));
    file.insert(file.end(), trailer.begin(), trailer.end());
    libtest::put_file(host, file);
    return host;
}

class InterruptedWrite : public libtest::LibraryTest {
protected:
    // Records one write session on the library (appended to a host or not) and replays every
    // prefix of its file operations.
    void replay_every_step(bool appended);

    void TearDown() override
    {
        lmi_write_fault = nullptr;
        lmi_write_observer = nullptr;
        recording = nullptr;
        LibraryTest::TearDown();
    }

    // What one entry may read as after a crash: its content before the session, or after it
    // (an empty string for "absent").
    struct Expect {
        const char* name;
        std::string before;
        std::string after;
    };
    static constexpr const char* kAbsent = "<error -12>";

    // Reads every expected entry of the library at `p`; fails the test when one reads as neither.
    std::map<std::string, std::string> check_state(const std::string& p, const std::vector<Expect>& expected,
                                                   size_t step)
    {
        std::map<std::string, std::string> seen;
        LMI_LIBRARY* lib = LMI_OpenLibrary(storage, p.c_str(), LMI_MODE_WRITE, 0);
        EXPECT_NE(lib, nullptr) << "step " << step << ": the library must open read-write";
        if (!lib) return seen;
        for (const Expect& e : expected) {
            std::string got = read_entry(lib, e.name);
            bool fits = got == (e.before.empty() ? kAbsent : e.before) || got == (e.after.empty() ? kAbsent : e.after);
            EXPECT_TRUE(fits) << "step " << step << ": " << e.name << " reads " << got.substr(0, 40);
            seen[e.name] = got;
        }
        // The blocks a crash left unowned are free again, never blocks still in use.
        write_entry(lib, "probe.udo", libtest::pattern(3300, 9));
        EXPECT_EQ(LMI_CloseLibrary(lib), LMI_OK) << "step " << step;
        lib = LMI_OpenLibrary(storage, p.c_str(), LMI_MODE_READ, 0);
        EXPECT_NE(lib, nullptr) << "step " << step;
        if (!lib) return seen;
        for (const auto& s : seen) EXPECT_EQ(read_entry(lib, s.first.c_str()), s.second) << "step " << step << ": " << s.first;
        EXPECT_EQ(read_entry(lib, "probe.udo"), libtest::pattern(3300, 9)) << "step " << step;
        LMI_CloseLibrary(lib);
        return seen;
    }

    // The session's batch of writes on the library at `p`; the statuses of the calls that failed.
    std::vector<long> run_batch(const std::string& p, const std::vector<Expect>& expected)
    {
        std::vector<long> failed;
        auto note = [&](long rc) {
            if (rc < 0) failed.push_back(rc);
            return rc;
        };
        LMI_LIBRARY* lib = LMI_OpenLibrary(storage, p.c_str(), LMI_MODE_WRITE, 0);
        if (!lib) return {LMI_ERR_IO};
        auto put = [&](const Expect& e) {
            if (note(LMI_OpenEntry(lib, e.name, LMI_MODE_WRITE, nullptr)) != LMI_OK) return;
            const long n = LMI_WriteEntry(lib, e.after.data(), static_cast<long>(e.after.size()));
            if (n != static_cast<long>(e.after.size())) note(n < 0 ? n : LMI_ERR_IO);
            note(LMI_CloseEntry(lib));
        };
        put(expected[3]);
        put(expected[1]);
        put(expected[4]);
        note(LMI_DeleteEntry(lib, "gone.udo"));
        put(expected[5]);
        put(expected[6]);
        note(LMI_CloseLibrary(lib));
        return failed;
    }
};

void InterruptedWrite::replay_every_step(bool appended)
{
    const std::string keep = libtest::pattern(1300, 1), old = "old content", gone = libtest::pattern(600, 2);
    std::string p = make_library("crash.qwl", {{"keep.udo", keep}, {"old.udo", old}, {"gone.udo", gone}});
    if (appended) p = append_to_host(p, path("crash.exe"));
    const std::vector<Expect> expected = {
        {"keep.udo", keep, keep},
        {"old.udo", old, libtest::pattern(900, 6)},
        {"gone.udo", gone, ""},
        {"first.udo", "", libtest::pattern(2100, 5)},
        {"second.udo", "", libtest::pattern(40, 7)},
        {"third.udo", "", libtest::pattern(5000, 8)},
        {"again.udo", "", "written after a replacement"},
    };
    const Bytes before = libtest::file_bytes(p);

    std::vector<FileOp> ops;
    recording = &ops;
    lmi_write_observer = record;
    ASSERT_EQ(run_batch(p, expected), std::vector<long>{}) << "nothing failed";
    lmi_write_observer = nullptr;
    recording = nullptr;

    ASSERT_EQ(replay(before, ops, ops.size()), libtest::file_bytes(p)) << "every write was recorded";
    ASSERT_GT(ops.size(), 6u);

    // A write that fails ends its call with the I/O status, each later call fails or goes on, and
    // the file holds what a stop at that step leaves.
    std::string faulty = path(appended ? "faulty.exe" : "faulty.qwl");
    for (size_t step = 0; step < ops.size(); ++step) {
        libtest::put_file(faulty, before);
        g_operations = 0;
        g_fail_from = step;
        lmi_write_fault = fail_from;
        const std::vector<long> failures = run_batch(faulty, expected);
        lmi_write_fault = nullptr;
        EXPECT_FALSE(failures.empty()) << "step " << step;
        EXPECT_NE(std::find(failures.begin(), failures.end(), LMI_ERR_IO), failures.end()) << "step " << step;
        check_state(faulty, expected, step);
        if (HasFailure()) return;
    }

    std::string copy = path(appended ? "replayed.exe" : "replayed.qwl");
    std::map<std::string, std::string> last;
    for (size_t step = 0; step <= ops.size(); ++step) {
        libtest::put_file(copy, replay(before, ops, step));
        std::map<std::string, std::string> seen = check_state(copy, expected, step);
        // Nothing shown once goes back: an entry's new content, once there, stays.
        for (const Expect& e : expected) {
            std::string before = e.before.empty() ? kAbsent : e.before;
            std::string after = e.after.empty() ? kAbsent : e.after;
            if (last.count(e.name) && last[e.name] == after) {
                EXPECT_EQ(seen[e.name], after) << "step " << step << ": " << e.name;
            }
            if (step == 0) {
                EXPECT_EQ(seen[e.name], before) << e.name;
            }
            if (step == ops.size()) {
                EXPECT_EQ(seen[e.name], after) << e.name;
            }
        }
        last = seen;
        if (HasFailure()) break;
    }
}

TEST_F(InterruptedWrite, EveryStepLeavesOldOrNewContentsWhole) { replay_every_step(false); }

// The same on a library appended to an executable: its trailer ends the file at every step, so
// the executable still finds its library whatever write it stopped after.
TEST_F(InterruptedWrite, EveryStepLeavesAnAppendedLibraryReadable) { replay_every_step(true); }

// New entries reach the file's directory in one flush, and a reader of the same file in this
// process gets that flush when it reads the directory.
TEST_F(InterruptedWrite, NewEntriesWaitForOneFlushThatAReaderCausesToo)
{
    std::string p = make_library("batch.qwl", {{"a.udo", "a"}});
    LMI_LIBRARY* writer = LMI_OpenLibrary(storage, p.c_str(), LMI_MODE_WRITE, 0);
    ASSERT_NE(writer, nullptr);
    uint32_t generation = libtest::u32_at(libtest::file_bytes(p), 48);
    for (int i = 0; i < 20; ++i) write_entry(writer, ("n" + std::to_string(i) + ".udo").c_str(), libtest::pattern(700, i));
    EXPECT_EQ(libtest::u32_at(libtest::file_bytes(p), 48), generation) << "no header written per entry";

    LMI_LIBRARY* reader = LMI_OpenLibrary(storage, p.c_str(), LMI_MODE_READ, 0);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(libtest::u32_at(libtest::file_bytes(p), 48), generation + 1) << "one flush for all twenty";
    EXPECT_EQ(read_entry(reader, "n7.udo"), libtest::pattern(700, 7));
    write_entry(writer, "late.udo", "late");
    EXPECT_EQ(read_entry(reader, "late.udo"), "late") << "a refresh flushes the writer as well";
    EXPECT_EQ(names(reader).size(), 22u);
    LMI_CloseLibrary(reader);
    ASSERT_EQ(LMI_CloseLibrary(writer), LMI_OK);
    EXPECT_EQ(read_file_entry(p, "n19.udo"), libtest::pattern(700, 19));
}

}  // namespace
