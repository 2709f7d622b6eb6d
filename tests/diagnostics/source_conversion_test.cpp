// Stored formats seen from the development tools: the current-format test of compiled entries and
// the conversion of old function sources to the form with a prototype block, checked against the
// bytes written back.
#include <gtest/gtest.h>

#include <string>

#include "dlls/qwcore/wiring.h"
#include "diagnostics/diagnostics.h"
#include "objects/libfiles.h"
#include "tests/support/qwlib/group_model.h"
#include "tests/support/qwlib/library.h"

namespace diagtest {
namespace {

// Sets just the name, format version and flags, which is what the cases below vary; the group gets
// no classes or code.
qwlib::Group stored(const std::string& name, uint32_t version, uint16_t flags = 0)
{
    qwlib::Group g(name);
    g.version = version;
    g.flags = flags;
    return g;
}

qwlib::Bytes text(const std::string& t) { return qwlib::Bytes(t.begin(), t.end()); }

// The function's declaration and its first statement share a line, divided by ';'. The conversion
// has to cut there to get a prototype.
constexpr char kOldSource[] = "$QW$\r\nglobal type f_calc from function_object\r\nend type\r\n\r\n"
                              "global function long f_calc (long a);return a\r\nend function\r\n";

// SetUp writes a library file with one entry, or an entry and its source, for each case; the
// session then works on that file by path. Results are checked by reading the file again, not
// through the session.
class StoredFormats : public ::testing::Test {
protected:
    void SetUp() override
    {
        qw::qwcore::install_wiring();
        char dir[MAX_PATH];
        GetTempPathA(sizeof dir, dir);
        // The process id keeps test processes running side by side from sharing a file.
        path = std::string(dir) + "qwsc_" + std::to_string(GetCurrentProcessId()) + ".qwl";
        qwlib::Library lib;
        lib.add("f_calc.fun", stored("f_calc", 5).serialize());
        lib.add("f_calc.srf", text(kOldSource));
        // Same source text as f_calc but version 6, so the version alone decides that nothing is
        // converted. w_old below keeps version 5 and differs in its kind.
        lib.add("f_new.fun", stored("f_new", 6).serialize());
        lib.add("f_new.srf", text(kOldSource));
        lib.add("w_old.win", stored("w_old", 5).serialize());
        lib.add("w_old.srw", text(kOldSource));
        lib.add("f_bad.fun", stored("f_bad", 5).serialize());
        lib.add("f_bad.srf", text("global type f_bad from function_object\r\n"));
        lib.add("f_nosrc.fun", stored("f_nosrc", 5).serialize());
        // Three neighbouring versions, one below and one above 0x000300C1, followed by the middle
        // version again with a flag bit set.
        lib.add("n_current.udo", stored("n_current", 0x000300C1).serialize());
        lib.add("n_older.udo", stored("n_older", 0x000300C0).serialize());
        lib.add("n_newer.udo", stored("n_newer", 0x000300C2).serialize());
        lib.add("n_partial.udo", stored("n_partial", 0x000300C1, 0x0004).serialize());
        ASSERT_TRUE(lib.write_file(path));
        storage = qwstg_begin(0);
        s = ob_mgr_init(sh_dbg_init(storage), storage);
    }
    void TearDown() override
    {
        ob_mgr_terminate(s);
        qwstg_end(storage);
        DeleteFileA(path.c_str());
    }
    // Reads the file afresh on every call, so a comparison sees what was written to disk. An
    // unreadable library or a missing entry gives "<absent>", which shows up as a plain text
    // mismatch.
    std::string entry(const std::string& name)
    {
        qwlib::BlockFileReader reader(qwlib::read_file(path));
        const qwlib::Entry* e = reader.ok() ? reader.find(name) : nullptr;
        return e ? std::string(e->bytes.begin(), e->bytes.end()) : std::string("<absent>");
    }

    std::string path;
    qwstg_context* storage = nullptr;
    obthis* s = nullptr;
};

TEST_F(StoredFormats, CurrentFormatTestAnswersWhyNot)
{
    // The result alone does not settle the answer: n_newer returns 1 like n_current, but with
    // found 0 and status 5. n_older and n_none both return 0 and differ in found and status.
    const struct {
        const char* entry;
        long result, found;
        unsigned long status;
    } cases[] = {
        {"n_current.udo", 1, 1, 0}, {"n_older.udo", 0, 1, 5}, {"n_newer.udo", 1, 0, 5},
        {"n_partial.udo", 0, 1, 7}, {"n_none.udo", 0, 0, 0},
    };
    for (const auto& c : cases) {
        long found = -1;
        // Neither 99 nor the -1 in found is an expected value, so a call that leaves one of them
        // unwritten fails. The reset also keeps the status of the previous case from passing for
        // this one.
        s->status = 99;
        EXPECT_EQ(ob_is_vers2_obj(s, path.c_str(), c.entry, &found), c.result) << c.entry;
        EXPECT_EQ(found, c.found) << c.entry;
        EXPECT_EQ(s->status, c.status) << c.entry;
    }
}

TEST_F(StoredFormats, OldFunctionSourceGetsItsPrototypeBlock)
{
    // The call names the compiled entry, and the source rewritten is the .srf entry of the same
    // base name.
    ASSERT_EQ(ob_convert_to_ver2_source(s, path.c_str(), "f_calc.fun"), 1);
    // The new block goes in right after the "end type" line, ahead of the blank line. Its
    // prototype is the declaration up to the ';', so "return a" stays out, and the function itself
    // is unchanged.
    EXPECT_EQ(entry("f_calc.srf"), "$QW$\r\nglobal type f_calc from function_object\r\nend type\r\n"
                                   "forward prototypes\r\nglobal function long f_calc (long a)\r\nend prototypes\r\n"
                                   "\r\nglobal function long f_calc (long a);return a\r\nend function\r\n");
}

TEST_F(StoredFormats, NothingToConvertOrNothingToConvertFrom)
{
    // Newer functions and other kinds: nothing to do, nothing written.
    EXPECT_EQ(ob_convert_to_ver2_source(s, path.c_str(), "f_new.fun"), 1);
    // A return of 1 also covers "nothing to do", so the stored bytes are what proves that no
    // conversion took place.
    EXPECT_EQ(entry("f_new.srf"), kOldSource);
    EXPECT_EQ(ob_convert_to_ver2_source(s, path.c_str(), "w_old.win"), 1);
    EXPECT_EQ(entry("w_old.srw"), kOldSource);
    // A source without its end type, a missing source, a missing entry: failure, the source kept.
    EXPECT_EQ(ob_convert_to_ver2_source(s, path.c_str(), "f_bad.fun"), 0);
    EXPECT_EQ(entry("f_bad.srf"), "global type f_bad from function_object\r\n");
    EXPECT_EQ(ob_convert_to_ver2_source(s, path.c_str(), "f_nosrc.fun"), 0);
    EXPECT_EQ(ob_convert_to_ver2_source(s, path.c_str(), "f_none.fun"), 0);
}

}  // namespace
}  // namespace diagtest
