// The disk storage of the shipped engine's grid window meeting real failures: the temporary folder
// on a small volume that fills up while the rows are written (a tmpfs the test mounts on the build
// machine, which needs the root user the tests run as), and a disk file cut short on the host
// before the rows are read back. Either way the Modify answers the storage's error and the rows
// stay where they were, every value with them. A setter whose value the full volume cannot take
// answers its error and leaves the item as it was; so does a row copy, and a retrieve from a
// SQLite file through our ODBC driver stops with its error, keeping no row with a value missing.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/dbi/dbi.h"
#include "foundation/process.h"
#include "foundation/storage.h"
#include "grid/data/data.h"
#include "grid/export/saved/saved.h"
#include "standins/host/host_program.h"
#include "tests/database/fixture.h"
#include "tests/support/db_targets.h"
#include "tests/support/native_odbc.h"
#include "tests/support/shipped_grid.h"

namespace {

constexpr int kRows = 1000;

std::string syntax()
{
    std::string s = "release 9;\nrowframe(units=1)\ndetail(height=20)\n"
                    "table(column=(type=long name=n) column=(type=char(40) name=t) column=(type=number name=x))\n"
                    "data(";
    for (int i = 1; i <= kRows; ++i)
        s += std::to_string(i) + " \"the text of row " + std::to_string(i) + "\" " + std::to_string(i) + ".25 ";
    return s + ")\n";
}

/* The windows folder (Z: names the host's root) and the host's name of a folder of the host. */
std::string windowsPath(const std::string& host) { return "Z:" + host; }

class HostFolder {
public:
    explicit HostFolder(const char* stem) : host_("/tmp/" + std::string(stem) + std::to_string(GetCurrentProcessId()))
    {
        CreateDirectoryA(windowsPath(host_).c_str(), nullptr);
    }
    ~HostFolder()
    {
        if (mounted_ && qwt::RunHostProgram({"/usr/bin/umount", host_}) != 0)
            qwt::RunHostProgram({"/usr/bin/umount", "-l", host_});
        qwt::RunHostProgram({"/usr/bin/rm", "-rf", host_});
    }
    HostFolder(const HostFolder&) = delete;
    HostFolder& operator=(const HostFolder&) = delete;
    /* A tmpfs of that many bytes on the folder. */
    bool mountSmallVolume(const char* size)
    {
        mounted_ = qwt::RunHostProgram({"/usr/bin/mount", "-t", "tmpfs", "-o", std::string("size=") + size,
                                        "qw_small_volume", host_}) == 0;
        return mounted_;
    }
    std::string windows() const { return windowsPath(host_) + "\\"; }
    const std::string& host() const { return host_; }
    /* The disk storage files in the folder (named with the prefix's first three letters, as the
     * system names temporary files), by their host paths. */
    std::vector<std::string> storageFiles() const
    {
        std::vector<std::string> files;
        WIN32_FIND_DATAA found;
        HANDLE h = FindFirstFileA((windows() + "QWR*.tmp").c_str(), &found);
        if (h == INVALID_HANDLE_VALUE)
            return files;
        do
            files.push_back(host_ + "/" + found.cFileName);
        while (FindNextFileA(h, &found));
        FindClose(h);
        return files;
    }

private:
    std::string host_;
    bool mounted_ = false;
};

/* The temporary folder of the process (TMP) for a while. */
class TempFolder {
public:
    explicit TempFolder(const std::string& folder)
    {
        had_ = GetEnvironmentVariableA("TMP", saved_, sizeof saved_) != 0;
        SetEnvironmentVariableA("TMP", folder.c_str());
    }
    ~TempFolder() { SetEnvironmentVariableA("TMP", had_ ? saved_ : nullptr); }

private:
    char saved_[MAX_PATH] = {};
    bool had_ = false;
};

class ShippedDiskStorage : public ::testing::Test {
protected:
    void SetUp() override
    {
        grid_ = shipped::GridWindow(host_.window, syntax(), 300, 200);
        ASSERT_NE(grid_, nullptr);
        for (int i = 1; i <= kRows; ++i)
            rows_ += std::to_string(i) + "|the text of row " + std::to_string(i) + "|" + std::to_string(i) + ".25\n";
        ASSERT_EQ(Rows(), rows_);
    }
    void TearDown() override
    {
        if (grid_)
            DestroyWindow(grid_);
    }
    std::string Storage() { return shipped::Describe(grid_, "rowframe.table.data.storage"); }
    /* Every value of every row as text. */
    std::string Rows()
    {
        std::string all;
        for (long r = 1; r <= kRows; ++r)
            for (short c = 1; c <= 3; ++c) {
                char text[64] = {};
                all += rfGetItemString(grid_, r, c, text, sizeof text - 1, 0, 0) == 0 ? text : "<no value>";
                all += c == 3 ? "\n" : "|";
            }
        return all;
    }
    shipped::Host host_;
    HWND grid_ = nullptr;
    std::string rows_; /* what Rows() gives of the syntax's rows */
};

TEST_F(ShippedDiskStorage, AVolumeThatFillsUpLeavesEveryRowInMemoryAndTheModifyAnswersIt)
{
    HostFolder folder("qw_small_volume_");
    if (!folder.mountSmallVolume("16k"))
        GTEST_SKIP() << "no small volume could be mounted (the tests run as a user who may not mount)";
    {
        TempFolder temp(folder.windows());
        const std::string answer = shipped::Modify(grid_, "rowframe.table.data.storage=disk");
        EXPECT_NE(answer.find("could not be written"), std::string::npos) << answer;
        EXPECT_NE(answer.find("qw_small_volume_"), std::string::npos) << answer;
    }
    EXPECT_EQ(Storage(), "memory");
    EXPECT_EQ(Rows(), rows_);
    EXPECT_TRUE(folder.storageFiles().empty()) << "the partly written file is gone";
    /* with room the same statement moves them */
    EXPECT_EQ(shipped::Modify(grid_, "rowframe.table.data.storage=disk"), "");
    EXPECT_EQ(Storage(), "disk");
    EXPECT_EQ(Rows(), rows_);
}

TEST_F(ShippedDiskStorage, AFileCutShortLeavesTheRowsOnDiskAndTheModifyAnswersIt)
{
    HostFolder folder("qw_disk_storage_");
    {
        TempFolder temp(folder.windows());
        ASSERT_EQ(shipped::Modify(grid_, "rowframe.table.data.storage=disk"), "");
    }
    ASSERT_EQ(Rows(), rows_);
    const auto files = folder.storageFiles();
    ASSERT_EQ(files.size(), 1u);
    /* the values' records go; the signature stays */
    ASSERT_EQ(qwt::RunHostProgram({"/usr/bin/truncate", "-s", "4", files[0]}), 0);
    const std::string answer = shipped::Modify(grid_, "rowframe.table.data.storage=memory");
    EXPECT_NE(answer.find("could not be read back"), std::string::npos) << answer;
    EXPECT_EQ(Storage(), "disk");
}

TEST(ShippedDiskStorageSetItem, AValueTheFullVolumeCannotTakeIsRefusedAndTheItemStaysAsItWas)
{
    shipped::Host host;
    HostFolder folder("qw_full_volume_");
    if (!folder.mountSmallVolume("64k"))
        GTEST_SKIP() << "no small volume could be mounted (the tests run as a user who may not mount)";
    HWND grid = shipped::GridWindow(host.window,
                                    "release 9;\nrowframe(units=1)\ndetail(height=20)\n"
                                    "table(column=(type=long name=n) column=(type=char(6000) name=t))\n"
                                    "data(1 \"one\" 2 \"two\")\n",
                                    300, 100);
    ASSERT_NE(grid, nullptr);
    {
        TempFolder temp(folder.windows());
        ASSERT_EQ(shipped::Modify(grid, "rowframe.table.data.storage=disk"), "");
    }
    /* the volume filled to its last page: a text of more than a page finds no room */
    qwt::RunHostProgram({"/usr/bin/dd", "if=/dev/zero", "of=" + folder.host() + "/filler", "bs=4096"});
    const std::string text(5000, 'x');
    auto item = [&] {
        char out[6001] = {};
        return rfGetItemString(grid, 2, 2, out, sizeof out - 1, 0, 0) == 0 ? std::string(out) : "<no value>";
    };
    EXPECT_EQ(rfSetItemString(grid, 2, 2, text.c_str()), RF_E_ROW);
    EXPECT_EQ(item(), "two");
    EXPECT_EQ(rfGetItemStatus(grid, 2, 0, 0), 0) << "the row is not modified";

    ASSERT_EQ(qwt::RunHostProgram({"/usr/bin/rm", folder.host() + "/filler"}), 0);
    EXPECT_EQ(rfSetItemString(grid, 2, 2, text.c_str()), RF_OK);
    EXPECT_EQ(item(), text);
    EXPECT_EQ(rfGetItemStatus(grid, 2, 0, 0), 1) << "now modified";
    DestroyWindow(grid);
}

TEST(ShippedDiskStorageRows, ACopyOrARetrieveTheFullVolumeCannotTakeAnswersItsErrorAndLosesNoValue)
{
    const qwt::DbTarget sqlite = qwt::DbTargets("grid_disk_full")[0];
    qwt::NativeOdbc native(sqlite.connect);
    ASSERT_TRUE(native.connected()) << sqlite.connect;
    native.run("DROP TABLE IF EXISTS dk_t");
    native.run("CREATE TABLE dk_t (id integer primary key, t varchar(6000))");
    native.run("INSERT INTO dk_t VALUES (1, 'a' || replace(hex(zeroblob(2500)), '0', 'x')),"
               " (2, 'b' || replace(hex(zeroblob(2500)), '0', 'x')), (3, 'c' || replace(hex(zeroblob(2500)), '0', 'x'))");
    qwstg_context* storage = qwstg_begin(0);
    DBI_SESSION* session = nullptr;
    const std::string parm = dbtest::connect_string_parm(sqlite.connect);
    DBI_LogIn(storage, "ODBC", "", "", "", parm.c_str(), 0, &session);
    ASSERT_NE(session, nullptr);
    DBI_Connect(session, "", "", "", "");
    ASSERT_EQ(session->status, 0) << session->message;

    shipped::Host host;
    HostFolder folder("qw_full_rows_");
    if (!folder.mountSmallVolume("64k"))
        GTEST_SKIP() << "no small volume could be mounted (the tests run as a user who may not mount)";
    HWND grid = shipped::GridWindow(host.window,
                                    "release 9;\nrowframe(units=1)\ndetail(height=20)\n"
                                    "table(column=(type=long name=id dbname=\"dk_t.id\")"
                                    " column=(type=char(6000) name=t dbname=\"dk_t.t\")"
                                    " retrieve=\"SELECT id, t FROM dk_t ORDER BY id\")\n",
                                    300, 100);
    ASSERT_NE(grid, nullptr);
    /* the database error is read below, not shown */
    reinterpret_cast<RF_INSTANCE*>(GetWindowLongA(grid, 0))->view_flags2 |= RF_VIEW2_NO_DIALOGS;
    ASSERT_EQ(rfSetTrans(grid, session), 0);
    {
        TempFolder temp(folder.windows());
        ASSERT_EQ(shipped::Modify(grid, "rowframe.table.data.storage=disk"), "");
    }
    constexpr UINT kRetrieve = 0x51A, kRowCount = 0x528;
    /* every row as "id:first letter of t/length of t" */
    auto rows = [&] {
        std::string all;
        const long count = static_cast<long>(SendMessageA(grid, kRowCount, 0, 0));
        for (long r = 1; r <= count; ++r) {
            char id[16] = {}, text[6001] = {};
            const bool has_id = rfGetItemString(grid, r, 1, id, sizeof id - 1, 0, 0) == 0 && id[0];
            const bool has_text = rfGetItemString(grid, r, 2, text, sizeof text - 1, 0, 0) == 0 && text[0];
            all += (has_id ? std::string(id) : "<null>") + ":" +
                   (has_text ? text[0] + ("/" + std::to_string(strlen(text))) : std::string("<null>")) + " ";
        }
        return all;
    };
    ASSERT_EQ(SendMessageA(grid, kRetrieve, 0, 0), 3);
    const std::string three = "1:a/5001 2:b/5001 3:c/5001 ";
    ASSERT_EQ(rows(), three);

    /* the volume filled to its last page: a text of more than a page finds no room */
    qwt::RunHostProgram({"/usr/bin/dd", "if=/dev/zero", "of=" + folder.host() + "/filler", "bs=4096"});
    EXPECT_EQ(rfRowsMove(grid, 1, 2, 0, grid, 4, 0, 2), RF_E_ROW) << "the copy answers its failure";
    EXPECT_EQ(rows(), three) << "no copy with a value missing, every row as it was";

    ASSERT_EQ(qwt::RunHostProgram({"/usr/bin/rm", folder.host() + "/filler"}), 0);

    /* twenty rows of 5 KB do not fit on the volume of 64 KB */
    native.run("WITH RECURSIVE c(x) AS (SELECT 4 UNION ALL SELECT x + 1 FROM c WHERE x < 20) "
               "INSERT INTO dk_t SELECT x, 'd' || replace(hex(zeroblob(2500)), '0', 'x') FROM c");
    EXPECT_EQ(SendMessageA(grid, kRetrieve, 0, 0), -1) << "the retrieve answers its failure";
    char error[512] = {};
    rfGetDBError(grid, error, sizeof error - 1);
    EXPECT_NE(std::string(error).find("disk storage file is full"), std::string::npos) << error;
    const std::string kept = rows();
    std::string whole = three;
    for (int id = 4; id <= 20; ++id)
        whole += std::to_string(id) + ":d/5001 ";
    EXPECT_EQ(whole.compare(0, kept.size(), kept), 0) << kept << ": the rows kept are whole and in order";
    EXPECT_LT(kept.size(), whole.size());

    native.run("DELETE FROM dk_t WHERE id > 3");
    EXPECT_EQ(SendMessageA(grid, kRetrieve, 0, 0), 3);
    EXPECT_EQ(rows(), three);
    DestroyWindow(grid);
    DBI_Disconnect(session);
    qwstg_end(storage);
    native.run("DROP TABLE dk_t");
    DeleteFileA(("Z:" + qwt::SqliteTestFile("grid_disk_full")).c_str());
}

/* A grid window of four small rows on the disk storage of a 64 KB volume, filled to its last page
 * by full() and given room again by room(): then a text of more than a page finds no room. */
class ShippedFullDiskRows : public ::testing::Test {
protected:
    static constexpr const char* kSyntax = "release 9;\nrowframe(units=1)\ndetail(height=20)\n"
                                           "table(column=(type=long name=n) column=(type=char(6000) name=t))\n";
    void SetUp() override
    {
        if (!folder_.mountSmallVolume("64k"))
            GTEST_SKIP() << "no small volume could be mounted (the tests run as a user who may not mount)";
        grid_ = shipped::GridWindow(host_.window, std::string(kSyntax) + "data(1 \"one\" 2 \"two\" 3 \"three\" 4 \"four\")\n",
                                    300, 100);
        ASSERT_NE(grid_, nullptr);
        TempFolder temp(folder_.windows());
        ASSERT_EQ(shipped::Modify(grid_, "rowframe.table.data.storage=disk"), "");
    }
    void TearDown() override
    {
        if (grid_)
            DestroyWindow(grid_);
    }
    /* The disk storage file is made to end 96 bytes into a page (row 4's text set to a padding,
     * set back and its mark cleared), then the volume is filled: the rest of that page takes
     * small values, a text of more than a page finds no room. */
    void full()
    {
        const auto files = folder_.storageFiles();
        ASSERT_EQ(files.size(), 1u);
        WIN32_FILE_ATTRIBUTE_DATA file;
        ASSERT_TRUE(GetFileAttributesExA(windowsPath(files[0]).c_str(), GetFileExInfoStandard, &file));
        /* the padding's record is a length word and the text, "four"'s record 8 bytes */
        uint32_t pad = (96 + 2 * 4096 - file.nFileSizeLow % 4096 - 4 - 8) % 4096;
        if (pad < 16)
            pad += 4096;
        ASSERT_EQ(rfSetItemString(grid_, 4, 2, std::string(pad, 'p').c_str()), RF_OK);
        ASSERT_EQ(rfSetItemString(grid_, 4, 2, "four"), RF_OK);
        ASSERT_EQ(rfSetItemStatus(grid_, 4, 0, 0, RF_NOT_MODIFIED), RF_OK);
        ASSERT_TRUE(GetFileAttributesExA(windowsPath(files[0]).c_str(), GetFileExInfoStandard, &file));
        ASSERT_EQ(file.nFileSizeLow % 4096, 96u);
        qwt::RunHostProgram({"/usr/bin/dd", "if=/dev/zero", "of=" + folder_.host() + "/filler", "bs=4096"});
    }
    void room() { ASSERT_EQ(qwt::RunHostProgram({"/usr/bin/rm", folder_.host() + "/filler"}), 0); }
    RF_INSTANCE* instance(HWND w) { return reinterpret_cast<RF_INSTANCE*>(GetWindowLongA(w, 0)); }
    /* The texts of the rows, "-" for a null, with (original) after a text whose kept original
     * differs. */
    std::string texts(HWND w)
    {
        std::string all;
        const long count = static_cast<long>(SendMessageA(w, kRowCount, 0, 0));
        for (long r = 1; r <= count; ++r) {
            static char text[6001], original[6001];
            text[0] = original[0] = 0;
            rfGetItemString(w, r, 2, text, sizeof text - 1, 0, 0);
            rfGetItemString(w, r, 2, original, sizeof original - 1, 0, 1);
            const auto shown = [](const char* t) { return !t[0] ? std::string("-") : strlen(t) > 20 ? "<" + std::to_string(strlen(t)) + ">" : std::string(t); };
            all += shown(text);
            if (strcmp(text, original) != 0)
                all += "(" + shown(original) + ")";
            all += r < count ? " " : "";
        }
        return all;
    }
    static constexpr UINT kInsertRow = 0x520, kGetRow = 0x521, kRowCount = 0x528;
    shipped::Host host_;
    HostFolder folder_{"qw_full_kept_"};
    HWND grid_ = nullptr;
    const std::string big_ = std::string(5000, 'x');
};

TEST_F(ShippedFullDiskRows, AnItemMarkedModifiedKeepsAnOriginalOrAnswersThatItCannot)
{
    const std::string text(5000, 'y');
    ASSERT_EQ(rfSetItemString(grid_, 2, 2, text.c_str()), RF_OK);
    ASSERT_EQ(rfSetItemStatus(grid_, 2, 2, 0, 0), RF_OK) << "no longer modified, no original";
    full();
    /* the current value is to become the original: the volume has no room for it */
    EXPECT_EQ(rfSetItemStatus(grid_, 2, 2, 0, 1), RF_E_ROW);
    EXPECT_EQ(rfGetItemStatus(grid_, 2, 2, 0), 0) << "not marked";
    room();
    EXPECT_EQ(rfSetItemStatus(grid_, 2, 2, 0, 1), RF_OK);
    EXPECT_EQ(rfGetItemStatus(grid_, 2, 2, 0), 1);
    EXPECT_EQ(rfSetItemString(grid_, 2, 2, "two"), RF_OK);
    EXPECT_EQ(texts(grid_), "one two(<5000>) three four") << "the original is the value marked";
}

TEST_F(ShippedFullDiskRows, ChangesTheFullVolumeCannotTakeAreRefusedAndAddNoRowWithAValueMissing)
{
    /* the changes of a grid in memory of the same layout: a new row with a long text */
    HWND sender = shipped::GridWindow(host_.window, kSyntax, 300, 100);
    ASSERT_NE(sender, nullptr);
    ASSERT_EQ(SendMessageA(sender, kInsertRow, 0, 0), 1);
    ASSERT_EQ(rfSetItemString(sender, 1, 2, big_.c_str()), RF_OK);
    char* bytes = nullptr;
    long rows = 0;
    const long n = rfGetChangesBlob(sender, &bytes, nullptr, &rows);
    ASSERT_GT(n, 0);
    std::string block(reinterpret_cast<const char*>(&n), 4);
    block.append(bytes, static_cast<size_t>(n));
    rfFreeBlob(sender, bytes);
    DestroyWindow(sender);

    full();
    EXPECT_EQ(rfSetChangesBlob(grid_, block.data(), 0), -8) << "the change blob answers its failure";
    EXPECT_EQ(texts(grid_), "one two three four") << "no row with its text missing";
    room();
    EXPECT_EQ(rfSetChangesBlob(grid_, block.data(), 0), 0);
    EXPECT_EQ(texts(grid_), "one two three four <5000>");
}

/* The report file of a grid in memory whose second row holds the long text, or (edited) holds
 * "two" with the long text as its original, in a storage in memory. */
class SavedReport {
public:
    SavedReport(HWND host, const std::string& syntax, bool edited)
    {
        HWND saved = shipped::GridWindow(host, syntax, 300, 100);
        EXPECT_NE(saved, nullptr);
        if (!saved)
            return;
        if (edited) {
            EXPECT_EQ(rfSetItemString(saved, 2, 2, "two"), RF_OK);
        }
        EXPECT_EQ(CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes_), S_OK);
        EXPECT_EQ(StgCreateDocfileOnILockBytes(bytes_, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE, 0, &stg_),
                  S_OK);
        EXPECT_EQ(stg_ ? rfSaveReportFile(reinterpret_cast<RF_INSTANCE*>(GetWindowLongA(saved, 0)), stg_, 1) : -1, 2);
        DestroyWindow(saved);
    }
    ~SavedReport()
    {
        if (stg_)
            stg_->Release();
        if (bytes_)
            bytes_->Release();
    }
    SavedReport(const SavedReport&) = delete;
    SavedReport& operator=(const SavedReport&) = delete;
    long LoadInto(HWND grid) const
    {
        return stg_ ? rfLoadDataStorage(stg_, reinterpret_cast<RF_INSTANCE*>(GetWindowLongA(grid, 0)), 1) : -99;
    }

private:
    ILockBytes* bytes_ = nullptr;
    IStorage* stg_ = nullptr;
};

/* The texts of the message boxes shown while it lives (the heap's checks report a block freed
 * twice in one), answered at once. */
class Boxes {
public:
    Boxes() : saved_(osSetMessageBoxHook(record)) { shown().clear(); }
    ~Boxes() { osSetMessageBoxHook(saved_); }
    Boxes(const Boxes&) = delete;
    Boxes& operator=(const Boxes&) = delete;
    static std::string& shown()
    {
        static std::string texts;
        return texts;
    }

private:
    static int QWAPI record(const char* text, const char*, unsigned int)
    {
        shown() += std::string(text ? text : "") + "\n";
        return IDIGNORE;
    }
    OS_MESSAGEBOX_HOOK saved_;
};

TEST_F(ShippedFullDiskRows, AReportFileTheFullVolumeCannotTakeIsRefused)
{
    const Boxes boxes;
    const std::string syntax = std::string(kSyntax) + "data(1 \"one\" 2 \"" + big_ + "\")\n";
    const SavedReport long_text(host_.window, syntax, false), long_original(host_.window, syntax, true);
    full();
    EXPECT_EQ(long_text.LoadInto(grid_), RF_STG_E_STORAGE) << "the long text finds no room";
    /* the rows' values fit in the last page, the original of 5000 characters does not */
    EXPECT_EQ(long_original.LoadInto(grid_), RF_STG_E_STORAGE);
    EXPECT_EQ(texts(grid_).find("two(-)"), std::string::npos) << "no null original in its place: " << texts(grid_);
    room();
    EXPECT_EQ(long_original.LoadInto(grid_), RF_STG_OK);
    EXPECT_EQ(texts(grid_), "one two(<5000>)");
    EXPECT_EQ(Boxes::shown(), "") << "each value refused is freed once";
}

TEST_F(ShippedFullDiskRows, ACopyCutShortMovesTheCurrentRowByTheRowsThatArrived)
{
    ASSERT_EQ(rfSetItemString(grid_, 2, 2, big_.c_str()), RF_OK);
    ASSERT_EQ(rfSetCurrentRowCol(grid_, 3, 1), RF_OK);
    ASSERT_EQ(SendMessageA(grid_, kGetRow, 0, 0), 3);
    full();
    /* row 1 is copied in front of row 1, row 2's text finds no room */
    EXPECT_EQ(rfRowsMove(grid_, 1, 2, 0, grid_, 1, 0, 2), RF_E_ROW);
    EXPECT_EQ(texts(grid_), "one one <5000>(two) three four");
    EXPECT_EQ(SendMessageA(grid_, kGetRow, 0, 0), 4) << "the row that was current, \"three\"";
}

} // namespace
