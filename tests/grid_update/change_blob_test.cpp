// The change blob byte for byte, its application to another grid, the refusals (other layouts,
// three participants, every truncation) and the text form of blobs in strings.
#include <string.h>
#include "grid/data/data.h"
#include "grid/data/update.h"
#include "grid/view/view.h"
#include "tests/grid_retrieve/fixture.h"
#include "tests/grid_update/two_columns.h"
#include "tests/support/grid_host.h"

namespace {

using grtest::GridHost;
using gutest::retrievedRow;
using gutest::WindowClasses;
constexpr const char* kSyntax = gutest::kTwoColumns;

/* Big-endian pieces of an expected blob. */
struct Bytes {
    std::string s;
    Bytes& u32(uint32_t v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            s += static_cast<char>(v >> shift);
        return *this;
    }
    Bytes& u16(uint16_t v)
    {
        s += static_cast<char>(v >> 8);
        s += static_cast<char>(v);
        return *this;
    }
    Bytes& byte(uint8_t v)
    {
        s += static_cast<char>(v);
        return *this;
    }
    Bytes& text(const char* t)
    {
        u32(static_cast<uint32_t>(strlen(t) + 1));
        s.append(t, strlen(t) + 1);
        return *this;
    }
    Bytes& raw(const char* hex)
    {
        for (const char* p = hex; p[0] && p[1]; p += 2)
            s += static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16));
        return *this;
    }
};

/* The block the reader takes: the length in machine order, then the bytes. */
std::string block(const std::string& bytes)
{
    uint32_t n = static_cast<uint32_t>(bytes.size());
    return std::string(reinterpret_cast<const char*>(&n), 4) + bytes;
}

/* The reader on a block the caller holds whole. */
long setChanges(RF_INSTANCE* grid, const std::string& held)
{
    return rfSetChangesBlobWorker(grid, held.data(), held.size(), 0);
}

/* The changes of a grid with the retrieved row (7, 'a') whose name became 'b'. */
std::string changesOfOneEdit()
{
    GridHost sender(kSyntax);
    retrievedRow(sender.grid, 7, "a");
    EXPECT_EQ(rfSetItemStringWorker(sender.grid, 1, 2, "b"), 0);
    char* bytes = nullptr;
    long rows = 0;
    long n = rfGetChangesBlobWorker(sender.grid, &bytes, nullptr, &rows);
    EXPECT_GT(n, 0);
    std::string out = n > 0 ? std::string(bytes, static_cast<size_t>(n)) : std::string();
    rfFreeBlobWorker(sender.grid, bytes);
    return out;
}

TEST(ChangeBlob, WritesTheChangedRowWithItsOriginalByteForByte)
{
    WindowClasses classes;
    qwt::GridHost host;
    qwt::GridWindow grid(host, kSyntax);
    RF_INSTANCE* g = grid.instance();
    ASSERT_NE(g, nullptr);
    retrievedRow(g, 7, "a");
    ASSERT_EQ(rfSetItemStringWorker(g, 1, 2, "b"), 0);
    char* bytes = nullptr;
    long rows = 0;
    long n = rfGetChangesBlob(grid.window(), &bytes, nullptr, &rows);
    ASSERT_GT(n, 0);
    EXPECT_EQ(rows, 1);
    std::string actual(bytes, static_cast<size_t>(n));
    EXPECT_EQ(rfFreeBlob(grid.window(), bytes), 0);
    constexpr size_t kParticipantAt = 68;
    ASSERT_GT(actual.size(), kParticipantAt + 4);
    uint32_t participant = 0;
    for (size_t i = 0; i < 4; i++)
        participant = participant << 8 | static_cast<uint8_t>(actual[kParticipantAt + i]);
    EXPECT_NE(participant, 0u);
    EXPECT_NE(participant, reinterpret_cast<uintptr_t>(g));  // no address leaves the process
    Bytes expected;
    expected.text("Quillenworks ChangeBlob").text("Version 9.0");
    expected.u32(3).u32(16).u32(4).u32(2).u32(1);
    expected.u32(1).u32(participant).u32(0).u32(0);
    expected.text("DATA").u32(1);
    expected.u16(0x4000).u32(1).u32(1).u32(3).u32(0);
    expected.byte(0).raw("401C000000000000").byte(4);
    expected.byte(0).text("b").byte(2).text("a");
    expected.text("DELETE").u32(0).text("FILTER").u32(0);
    EXPECT_EQ(actual, expected.s);
    // a window that is no grid
    EXPECT_EQ(rfGetChangesBlob(host.window(), &bytes, nullptr, &rows), RF_E_NO_GRID);
    EXPECT_EQ(rfFreeBlob(host.window(), nullptr), RF_E_NO_GRID);
}

TEST(ChangeBlob, NothingChangedGivesNothing)
{
    GridHost h(kSyntax);
    retrievedRow(h.grid, 7, "a");
    char* bytes = reinterpret_cast<char*>(1);
    long rows = 9;
    EXPECT_EQ(rfGetChangesBlobWorker(h.grid, &bytes, nullptr, &rows), -1);
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(rows, 0);
}

TEST(ChangeBlob, AppliedToAnEmptyGridTheRowKeepsItsStatusAndOriginal)
{
    std::string blob = block(changesOfOneEdit());
    GridHost receiver(kSyntax);
    ASSERT_EQ(setChanges(receiver.grid, blob), 0);
    ASSERT_EQ(receiver.rows(), 1);
    EXPECT_EQ(rfRowStatus(receiver.grid, RF_PRIMARY, 0), RF_DATA_MODIFIED);
    EXPECT_EQ(receiver.text(1, 2), "b");
    char original[16] = {};
    EXPECT_EQ(rfGetItemTextWorker(receiver.grid, 1, 2, original, sizeof original - 1, RF_PRIMARY, 1), 0);
    EXPECT_STREQ(original, "a");
    EXPECT_EQ(rfItemStatus(receiver.grid, RF_PRIMARY, 0, 1), 0);
    // the stores of that exchange are not handed on yet: the next blob is refused, unchanged
    EXPECT_EQ(setChanges(receiver.grid, blob), -2);
    EXPECT_EQ(receiver.rows(), 1);
    // once the receiver handed out its changes it takes the sender's blob again: the row is found
    char* bytes = nullptr;
    long rows = 0;
    ASSERT_GT(rfGetChangesBlobWorker(receiver.grid, &bytes, nullptr, &rows), 0);
    rfFreeBlobWorker(receiver.grid, bytes);
    EXPECT_EQ(setChanges(receiver.grid, blob), 0);
    EXPECT_EQ(receiver.rows(), 1);
}

/* A grid whose sets of its id had become quiet (the retrieved row set three times) and that then
 * begins to exchange changes counts every later set as a store no exchange took yet: after it
 * handed out its changes, one more set of the id makes it refuse the sender's blob again. */
TEST(ChangeBlob, SetsOfAGridThatBeganToExchangeAreStoresNotHandedOnYet)
{
    std::string blob = block(changesOfOneEdit());
    GridHost receiver(kSyntax);
    retrievedRow(receiver.grid, 1, "x");
    for (const double id : {2.0, 3.0, 4.0})
        ASSERT_EQ(rfSetItemDoubleWorker(receiver.grid, 1, 1, &id), 0);
    ASSERT_EQ(setChanges(receiver.grid, blob), 0);
    char* bytes = nullptr;
    long rows = 0;
    ASSERT_GT(rfGetChangesBlobWorker(receiver.grid, &bytes, nullptr, &rows), 0);
    rfFreeBlobWorker(receiver.grid, bytes);
    const double five = 5;
    ASSERT_EQ(rfSetItemDoubleWorker(receiver.grid, 1, 1, &five), 0);
    EXPECT_EQ(setChanges(receiver.grid, blob), -2);
    double d = 0;
    EXPECT_EQ(rfGetItemDoubleWorker(receiver.grid, 1, 1, &d, RF_PRIMARY, 0), 0);
    EXPECT_EQ(d, 5);
}

TEST(ChangeBlob, RefusesOtherLayoutsThirdParticipantsAndTakesALowerCaseHeader)
{
    const std::string bytes = changesOfOneEdit();
    {
        std::string lower = bytes;
        const char header[] = "Quillenworks ChangeBlob";
        size_t at = lower.find(header);
        ASSERT_NE(at, std::string::npos);
        lower.replace(at, strlen(header), "quillenworks changeblob");
        GridHost h(kSyntax);
        EXPECT_EQ(setChanges(h.grid, block(lower)), 0);
        EXPECT_EQ(h.rows(), 1);
    }
    {
        GridHost h("release 9;\ndetail(height=20)\ntable(column=(type=char(10) name=id dbname=\"t.id\" key=yes) "
                   "column=(type=number name=name dbname=\"t.name\") retrieve=\"SELECT id, name FROM t\")\n");
        EXPECT_EQ(setChanges(h.grid, block(bytes)), -3);
        EXPECT_EQ(h.rows(), 0);
    }
    {
        // three entries in the state table
        std::string three = bytes;
        constexpr size_t kCountAt = 64;
        three[kCountAt + 3] = 3;
        three.insert(kCountAt + 16, Bytes().u32(5).u32(0).u32(0).u32(6).u32(0).u32(0).s);
        GridHost h(kSyntax);
        EXPECT_EQ(setChanges(h.grid, block(three)), -2);
        EXPECT_EQ(h.rows(), 0);
    }
    {
        // a row whose state slot names no entry of the blob's table
        std::string slot = bytes;
        size_t data = slot.find("DATA");
        ASSERT_NE(data, std::string::npos);
        slot[data + 5 + 4 + 2 + 12 + 3] = 1;
        GridHost h(kSyntax);
        EXPECT_EQ(setChanges(h.grid, block(slot)), -1);
        EXPECT_EQ(h.rows(), 0);
    }
    GridHost h(kSyntax);
    EXPECT_EQ(setChanges(h.grid, block("")), -1);
    EXPECT_EQ(setChanges(h.grid, block("not a change blob at all")), -1);
}

TEST(ChangeBlob, EveryTruncationIsRefusedAndChangesNothing)
{
    const std::string bytes = changesOfOneEdit();
    GridHost h(kSyntax);
    for (size_t n = 1; n < bytes.size(); n++) {
        SCOPED_TRACE(n);
        EXPECT_EQ(setChanges(h.grid, block(bytes.substr(0, n))), -1);
    }
    EXPECT_EQ(h.rows(), 0);
    EXPECT_FALSE(rfStateTableKept(h.grid));
}

TEST(ChangeBlob, LengthsThatSayMoreThanTheBlobHoldsAreRefused)
{
    const std::string bytes = changesOfOneEdit();
    struct Case {
        const char* what;
        size_t at;  // where a big-endian word of the blob is replaced
        uint32_t value;
    } cases[] = {{"header text length", 0, 0xFFFFFF00u},
                 {"version text length", 28, 0x7FFFFFFFu},
                 {"row count of DATA", bytes.find("DATA") + 5, 0x10000000u}};
    GridHost h(kSyntax);
    retrievedRow(h.grid, 7, "kept");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string damaged = bytes;
        damaged.replace(c.at, 4, Bytes().u32(c.value).s);
        EXPECT_EQ(setChanges(h.grid, block(damaged)), -1);
    }
    // the block's own length word one byte beyond what the caller holds
    std::string held = block(bytes);
    const uint32_t beyond = static_cast<uint32_t>(bytes.size() + 1);
    memcpy(held.data(), &beyond, sizeof beyond);
    EXPECT_EQ(setChanges(h.grid, held), -1);
    EXPECT_EQ(h.rows(), 1);
    EXPECT_EQ(h.text(1, 2), "kept");
    EXPECT_FALSE(rfStateTableKept(h.grid));
}

/* The window entry takes no size: the block sits at the end of the memory the process can read,
 * so a length word that runs past it would fault. */
TEST(ChangeBlob, TheWindowEntryRefusesALengthWordPastTheCallersMemory)
{
    WindowClasses classes;
    qwt::GridHost host;
    qwt::GridWindow grid(host, kSyntax);
    RF_INSTANCE* g = grid.instance();
    ASSERT_NE(g, nullptr);
    retrievedRow(g, 7, "kept");
    const std::string bytes = changesOfOneEdit();
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    const size_t page = system.dwPageSize;
    auto* pages = static_cast<unsigned char*>(VirtualAlloc(nullptr, 2 * page, MEM_RESERVE, PAGE_NOACCESS));
    ASSERT_NE(pages, nullptr);
    ASSERT_NE(VirtualAlloc(pages, page, MEM_COMMIT, PAGE_READWRITE), nullptr);
    const std::string held = block(bytes);
    ASSERT_LT(held.size(), page);
    unsigned char* at = pages + page - held.size();
    memcpy(at, held.data(), held.size());
    const uint32_t truth = static_cast<uint32_t>(bytes.size());
    struct Case {
        const char* what;
        uint32_t length;
        long result;
    } cases[] = {{"one byte past the page", truth + 1, -1},
                 {"all ones", 0xFFFFFFFFu, -1},
                 {"short of the blob's end", truth - 10, -1},
                 {"its true length", truth, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        memcpy(at, &c.length, sizeof c.length);
        EXPECT_EQ(rfSetChangesBlob(grid.window(), at, 0), c.result);
        EXPECT_EQ(rfOpRowCount(g), c.result == 0 ? 2 : 1);
        EXPECT_EQ(rfStateTableKept(g), c.result == 0);
    }
    // the grid's own row stays; only the true length brought the blob's row
    char name[16] = {};
    EXPECT_EQ(rfGetItemTextWorker(g, 1, 2, name, sizeof name - 1, RF_PRIMARY, 0), 0);
    EXPECT_STREQ(name, "kept");
    EXPECT_EQ(rfGetItemTextWorker(g, 2, 2, name, sizeof name - 1, RF_PRIMARY, 0), 0);
    EXPECT_STREQ(name, "b");
    EXPECT_EQ(rfSetChangesBlob(grid.window(), nullptr, 0), -1);
    VirtualFree(pages, 0, MEM_RELEASE);
}

TEST(ChangeBlob, DeletedAndNewRowsReachTheirBuffers)
{
    GridHost sender(kSyntax);
    retrievedRow(sender.grid, 7, "a");
    retrievedRow(sender.grid, 8, "b");
    ASSERT_EQ(rfOpDeleteRow(sender.grid, 1), 1);
    ASSERT_EQ(rfInsertRow(sender.grid, 0), 2);
    ASSERT_EQ(rfSetItemStringWorker(sender.grid, 2, 2, "new"), 0);
    char* bytes = nullptr;
    long rows = 0;
    long n = rfGetChangesBlobWorker(sender.grid, &bytes, nullptr, &rows);
    ASSERT_GT(n, 0);
    EXPECT_EQ(rows, 2);  // the deleted row and the new row; row 8 has no status
    std::string blob = block(std::string(bytes, static_cast<size_t>(n)));
    rfFreeBlobWorker(sender.grid, bytes);
    GridHost receiver(kSyntax);
    ASSERT_EQ(setChanges(receiver.grid, blob), 0);
    EXPECT_EQ(rfOpRowCount(receiver.grid), 1);
    EXPECT_EQ(rfOpDeletedCount(receiver.grid), 1);
    EXPECT_EQ(rfRowStatus(receiver.grid, RF_PRIMARY, 0), RF_NEW_MODIFIED);
    EXPECT_EQ(receiver.text(1, 2), "new");
}

TEST(ChangeBlob, RowsArrivingInTheDeleteBufferComeInReverseOrder)
{
    GridHost sender(kSyntax);
    retrievedRow(sender.grid, 7, "a");
    retrievedRow(sender.grid, 8, "b");
    retrievedRow(sender.grid, 9, "c");
    for (int i = 0; i < 3; i++)
        ASSERT_EQ(rfOpDeleteRow(sender.grid, 1), 1);  // deleted as 7, 8, 9
    char* bytes = nullptr;
    long rows = 0;
    long n = rfGetChangesBlobWorker(sender.grid, &bytes, nullptr, &rows);
    ASSERT_GT(n, 0);
    std::string blob = block(std::string(bytes, static_cast<size_t>(n)));
    rfFreeBlobWorker(sender.grid, bytes);
    GridHost receiver(kSyntax);
    retrievedRow(receiver.grid, 1, "kept");
    ASSERT_EQ(rfOpDeleteRow(receiver.grid, 1), 1);  // a deleted row of its own stays first
    ASSERT_EQ(setChanges(receiver.grid, blob), 0);
    ASSERT_EQ(rfOpDeletedCount(receiver.grid), 4);
    std::vector<double> ids;
    for (long r = 1; r <= 4; r++) {
        double id = 0;
        EXPECT_EQ(rfGetItemDoubleWorker(receiver.grid, r, 1, &id, RF_DELETE, 0), 0);
        ids.push_back(id);
    }
    EXPECT_EQ(ids, (std::vector<double>{1, 9, 8, 7}));
}

TEST(BlobText, HexDigitsAfterThePrefix)
{
    qwstg_context* stg = qwstg_begin(0);
    const unsigned char two[] = {0x0A, 0xFF};
    char* text = nullptr;
    ASSERT_EQ(rfBlobToText(stg, nullptr, two, 2, &text), 0);
    EXPECT_STREQ(text, "QWBLOB0AFF");
    struct Case {
        const char* text;
        long result;
    } cases[] = {{"QWBLOB0AFF", 0},        {"QWBLOB0aff", 0},          {"QWBLOB0A0", RF_E_NO_GRID},
                 {"QWBLOB", RF_E_NO_GRID}, {"QWBLOB0G", RF_E_NO_GRID}, {"XXBLOB0AFF", RF_E_NO_GRID}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        void* blob = nullptr;
        EXPECT_EQ(rfTextToBlob(stg, nullptr, c.text, &blob), c.result);
        if (c.result == 0) {
            ASSERT_NE(blob, nullptr);
            EXPECT_EQ(std::string(static_cast<const char*>(blob), 6), std::string("\x02\x00\x00\x00\x0A\xFF", 6));
        } else {
            EXPECT_EQ(blob, nullptr);
        }
    }
    qwstg_end(stg);
}

}  // namespace

namespace {

TEST(ChangeBlob, AResetKeepsOnlyTheWrittenDeletedRowsOfAnExchangingGrid)
{
    GridHost h(kSyntax);
    retrievedRow(h.grid, 7, "a");
    retrievedRow(h.grid, 8, "b");
    retrievedRow(h.grid, 9, "c");
    ASSERT_EQ(rfSetItemStringWorker(h.grid, 3, 2, "z"), 0);
    char* bytes = nullptr;
    long rows = 0;
    ASSERT_GT(rfGetChangesBlobWorker(h.grid, &bytes, nullptr, &rows), 0);  // the grid keeps a state table now
    rfFreeBlobWorker(h.grid, bytes);
    ASSERT_EQ(rfOpDeleteRow(h.grid, 1), 1);
    ASSERT_EQ(rfOpDeleteRow(h.grid, 1), 1);
    RF_BUFFER& deleted = h.grid->definition->buffers[RF_DELETE];
    ASSERT_EQ(deleted.count, 2);
    rfRowHeader(deleted.rows[1])->status() |= RF_ROWF_WRITTEN;
    EXPECT_EQ(rfResetUpdateFlags(h.grid), 0);
    // the unwritten row went and left no freed pointer behind; the written one stays for the peer
    ASSERT_EQ(deleted.count, 1);
    EXPECT_EQ(rfRowHeader(deleted.rows[0])->status() & RF_ROWF_WRITTEN, RF_ROWF_WRITTEN);
    EXPECT_EQ(deleted.rows[1], nullptr);
    EXPECT_EQ(rfOpModifiedCount(h.grid), 0);
}

}  // namespace
