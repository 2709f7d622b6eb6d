/* A grid saved in a storage: the row-data stream byte for byte, the top elements of a report,
 * the round trips through a report file, an own-format file, a memory image and a class
 * library, the result codes of the entries, the refresh after a load, and damaged streams. */
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <algorithm>
#include <set>
#include <string>
#include <vector>
#include "dlls/qwrfeng/wiring.h"
#include "foundation/heap.h"
#include "grid/data/data.h"
#include "grid/export/export.h"
#include "grid/export/saved/saved.h"
#include "grid/model/hooks.h"
#include "objects/libfiles.h"
#include "tests/support/guarded_page.h"
#include "tests/support/storage_stream.h"

namespace {

// The comma operator runs install_wiring() for its effect and then gives the constant its value,
// so the call happens while this file's globals are initialised, before gtest starts a test.
const bool kWiring = (qw::qwrfeng::install_wiring(), true);

/* Columns 1 to 11: a char(10) key, number, datetime, date, time, timestamp, decimal(2), real,
 * long, ulong and blob; an OLE object. */
const char kSyntax[] =
    "release 9;\r\nrowframe(units=0 processing=1)\r\n"
    "table(column=(type=char(10) name=a key=yes update=yes) column=(type=number name=n update=yes)"
    " column=(type=datetime name=dt) column=(type=date name=d) column=(type=time name=t)"
    " column=(type=timestamp name=ts) column=(type=decimal(2) name=dec) column=(type=real name=r)"
    " column=(type=long name=l update=yes) column=(type=ulong name=u) column=(type=blob name=b)"
    " update=\"t\" retrieve=\"SELECT a FROM t\")\r\n"
    "detail(height=84)\r\n"
    "column(band=detail id=1 x=\"9\" y=\"4\" height=\"76\" width=\"200\" name=a)\r\n"
    "ole(band=detail x=\"300\" y=\"4\" height=\"76\" width=\"200\" name=o)\r\n";
// Must change together with the columns of kSyntax: the column count in the stream's header, the
// offset of the row count (12 + 12 * 268 = 3228) and the loop over a row's originals are all
// worked out from it.
constexpr int kColumns = 12; /* record 0 and the eleven columns */

// Answers the used blocks counted without naming a context. The tests compare two answers, one
// from before and one from after the code under test, so everything made in between must have been
// freed by the second call.
long heapBlocks()
{
    qwstg_statistics s;
    qwstg_stat(nullptr, &s);
    return s.used_blocks;
}

// GetTempPathA ends its answer with a backslash, so the leaf can be appended as it is.
std::string tempPath(const char* leaf)
{
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    return std::string(folder) + leaf;
}

// Widens byte by byte without a code page, so it expects plain ASCII paths and names.
std::wstring wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Copies the described text into a std::string and gives the original back to the grid's pool, so
// callers have nothing to free. A null answer becomes "<null>", which lets a comparison fail with
// readable text.
std::string describe(RF_INSTANCE* grid, const char* what)
{
    char* t = rfDescribeCore(grid, what);
    std::string s = t ? t : "<null>";
    rfPoolFree(grid, t);
    return s;
}

// Replaces an element that already has this name; the damage tests rely on that when they put a
// broken stream over a saved one. A failed ASSERT leaves this helper only, and the calling test
// goes on.
void putStream(IStorage* storage, const wchar_t* name, const std::string& bytes)
{
    IStream* s = nullptr;
    ASSERT_EQ(storage->CreateStream(name, 0x1012, 0, 0, &s), S_OK);
    ULONG n = 0;
    s->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &n);
    s->Release();
}

// Lists the direct children only, without descending into sub-storages. The set makes comparisons
// independent of the order in which the storage enumerates them; a storage that cannot be
// enumerated gives an empty set.
std::set<std::wstring> elementNames(IStorage* storage)
{
    std::set<std::wstring> names;
    IEnumSTATSTG* e = nullptr;
    if (storage->EnumElements(0, nullptr, 0, &e) != S_OK)
        return names;
    STATSTG st;
    while (e->Next(1, &st, nullptr) == S_OK) {
        names.insert(st.pwcsName);
        // The enumerator allocates each name for the caller, who must free it with CoTaskMemFree;
        // the set already holds its own copy.
        CoTaskMemFree(st.pwcsName);
    }
    e->Release();
    return names;
}

// Takes the bytes as they lie in memory, which is little-endian on the x86 targets of Windows. The
// explicit length of 4 keeps zero bytes: le32(3) is 03 00 00 00.
std::string le32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// The caller owns the one reference and must release it. A failed creation is reported but still
// answers null.
IStorage* memoryStorage()
{
    IStorage* s = nullptr;
    EXPECT_EQ(rfStgCreateMemory(nullptr, 0, 0, &s), 0);
    return s;
}

/* The grid of every stored type with rows in the three buffers, kept originals (one of them a
 * null original), an argument table and an OLE object with a kept data block. */
struct Fixture {
    // With full set to false the grid is compiled but gets no rows, arguments or OLE data, which
    // is what the tests use as an empty target for a load.
    explicit Fixture(bool full = true) : grid(rfCompile(kSyntax, error, nullptr, 0))
    {
        if (!grid || !full)
            return;
        // The same moment as the text in column 6: 126 stands beside 2026 and 4 beside May, so the
        // year is counted from 1900 and the month from 0. The two values below mark the absent
        // half, PSH_TIME_NO_TIME in the hour's place and PSH_TIME_NO_DATE in the year's.
        PSH_TIME when{250000, 126, 4, 17, 13, 45, 30, 0};
        PSH_TIME day{0, 99, 11, 31, PSH_TIME_NO_TIME, 0, 0, 0};
        PSH_TIME clock{0, PSH_TIME_NO_DATE, 0, 1, 23, 59, 58, 0};
        // A magnitude of 12345 at scale 2 is 123.45. The scale has to agree with the decimal(2) of
        // column 7, because the stream's reader compares scales.
        PSH_DEC dec{};
        dec.scale = 2;
        dec.mag[0] = 12345;
        for (int r = 0; r < 3; ++r) {
            store(RF_PRIMARY, r, 1, text(r == 0 ? "abc" : r == 1 ? "row two" : "x"));
            // Row 0 gets 1.5 * 0 = 0, the zero double that BytesOfTheLayout looks for after the
            // first text.
            store(RF_PRIMARY, r, 2, val<double>(1.5 * r));
            if (r == 1)
                continue; /* row 1 keeps its other items null */
            store(RF_PRIMARY, r, 3, val(when));
            store(RF_PRIMARY, r, 4, val(day));
            store(RF_PRIMARY, r, 5, val(clock));
            store(RF_PRIMARY, r, 6, text("2026-05-17 13:45:30.250000"));
            store(RF_PRIMARY, r, 7, val(dec));
            store(RF_PRIMARY, r, 8, val<float>(2.25f));
            store(RF_PRIMARY, r, 9, val<int32_t>(-7 - r));
            // Above 2147483647, the largest signed 32-bit value, so reading the ulong column as
            // signed would change the described data.
            store(RF_PRIMARY, r, 10, val<uint32_t>(4000000000u));
            // The zero byte in the middle shows that the length comes from the count in front and
            // not from a terminator.
            store(RF_PRIMARY, r, 11, blob("\x01\x02\x00\x03", 4));
        }
        // Storing to the row just past the last one makes that row. This fourth row exists only to
        // be deleted below, which leaves three primary rows and one in the delete buffer.
        store(RF_PRIMARY, 3, 1, text("gone"));
        store(RF_FILTER, 0, 1, text("hidden"));
        store(RF_FILTER, 0, 9, val<int32_t>(99));
        /* changes keep their originals: "abc" -> "abd", a null long -> 5 (a null original) */
        rfRowSetItem(grid, 0, 1, text("abd"));
        // Row 1 skipped column 9 in the loop above, so its value is null when this set replaces
        // it. That gives a kept original that is null, a different case from having no original.
        rfRowSetItem(grid, 1, 9, val<int32_t>(5));
        rfRowDelete(grid, 3, 0);
        args();
        // kSyntax has one OLE object, but its place in object_order also counts the other objects,
        // so it is found by its kind.
        for (int i = 0; i < grid->object_count; ++i)
            if (grid->object_order[i]->kind == RF_KIND_OLE)
                static_cast<RF_GOB_OLE*>(grid->object_order[i]->part)->data = blob("ole!", 4);
    }
    ~Fixture() { rfFree(grid); }
    // The destructor frees the grid, so a copy would free the same grid a second time.
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    // Puts a value into a block of the grid's own pool. The block is as large as T, so the type
    // must be the one the column stores: double for number, float for real, int32_t for long,
    // uint32_t for ulong.
    template <class T> T* val(T v)
    {
        T* p = static_cast<T*>(qwstg_alc(grid->stg, sizeof(T), grid->stg_pool));
        *p = v;
        return p;
    }
    char* text(const char* t) { return qwstg_strdup(grid->stg, t, grid->stg_pool); }
    // Lays out a four-byte length and then the bytes: blob("ole!", 4) is 04 00 00 00 followed by
    // the four letters, 8 bytes in all. The OLE checks compare exactly these 8 bytes.
    void* blob(const char* bytes, uint32_t n)
    {
        auto* b = static_cast<char*>(qwstg_alc(grid->stg, n + 4, grid->stg_pool));
        memcpy(b, &n, 4);
        memcpy(b + 4, bytes, n);
        return b;
    }
    // Rows count from 0 and columns from 1. A failed ASSERT returns from this helper only, so the
    // fixture goes on filling the grid.
    void store(int buffer, int32_t row, int column, void* value)
    {
        ASSERT_EQ(rfBufferStoreItem(grid, buffer, row, column, value), 1);
    }
    /* two arguments: a text, and an array (written without a value) */
    void args()
    {
        // The first 2 is the bytes of the count in front of the entries, the second the number of
        // entries.
        size_t bytes = 2 + 2 * sizeof(RF_RETRIEVE_ARG);
        auto* a = static_cast<RF_RETRIEVE_ARGS*>(qwstg_alc(grid->stg, bytes, grid->stg_pool));
        memset(a, 0, bytes);
        a->count = 2;
        // The middle field is the element count, written as two bytes: 65535 goes out as FF FF for
        // the plain text and the array's 3 as 03 00.
        a->entries[0] = RF_RETRIEVE_ARG{1, 65535, text("smith")};
        a->entries[1] = RF_RETRIEVE_ARG{2, 3, nullptr};
        grid->definition->retrieve_args = a;
    }
    int32_t count(int buffer) const { return rfBufferRowCount(grid->definition, buffer); }

    // Must stay declared before grid: members are initialised in the order of their declaration,
    // and grid's initialiser has rfCompile write its message here.
    char error[RF_COMPILE_ERROR_SIZE];
    RF_INSTANCE* grid;
};

/* One buffer of a grid written into a stream of a memory storage. */
std::string writtenStream(RF_INSTANCE* grid, int buffer)
{
    IStorage* stg = memoryStorage();
    IStream* s = nullptr;
    EXPECT_EQ(stg->CreateStream(L"data", 0x1012, 0, 0, &s), S_OK);
    RF_BUFFER* buf = rfBuffer(grid, buffer);
    EXPECT_EQ(rfDataStreamWrite(s, stg, grid, buf->rows, buf->count, nullptr, buffer), 0);
    // The writer's stream is closed before stream_bytes reads the same element through the
    // storage.
    s->Release();
    std::string bytes = qwt::stream_bytes(stg, L"data");
    stg->Release();
    return bytes;
}

// Walks the layout by offsets: 12 header bytes, then twelve descriptors of 268 bytes (262 of name,
// 4 of length, 1 of type, 1 of scale), the row count, the rows, and the arguments at the end.
TEST(RowDataStream, BytesOfTheLayout)
{
    Fixture f;
    ASSERT_NE(f.grid, nullptr) << f.error;
    std::string b = writtenStream(f.grid, RF_PRIMARY);
    // The header is "DAT", a three-character version, a byte for the byte order, a byte that says
    // whether arguments follow, and the column count with record 0 included. The explicit length 8
    // keeps the embedded zero bytes.
    EXPECT_EQ(b.substr(0, 12), std::string("DAT090\0\1", 8) + le32(kColumns)) << "argument flag set";
    /* record 0's descriptor: no name, 26, type 16, scale 0; column 1 "a": 10, type 1 */
    EXPECT_EQ(b.substr(12, 262), std::string(262, '\0'));
    EXPECT_EQ(b.substr(12 + 262, 6), le32(26) + std::string("\x10\x00", 2));
    EXPECT_EQ(b.substr(12 + 268, 2), std::string("a\0", 2));
    EXPECT_EQ(b.substr(12 + 268 + 262, 6), le32(10) + std::string("\x01\x00", 2));
    // Descriptor 7 starts at 12 + 7 * 268 = 1888, because record 0 takes the first place; its
    // length, type and scale follow the 262 bytes of name.
    EXPECT_EQ(b.substr(12 + 7 * 268 + 262, 6), le32(16) + std::string("\x0A\x02", 2)) << "decimal(2)";
    size_t rows = 12 + kColumns * 268;
    EXPECT_EQ(b.substr(rows, 4), le32(3));
    /* row 0: column 0 0xFFFFFFFF, then "abd" (changed from "abc") and the number 0 */
    EXPECT_EQ(b.substr(rows + 4, 4), le32(0xFFFFFFFF));
    // A value's length counts its terminator, so "abd" has length 4.
    EXPECT_EQ(b.substr(rows + 8, 8), std::string("\x04\0\0\0abd\0", 8));
    // The number starts at rows + 16: 4 bytes of row count, 4 for column 0, 4 for the text's
    // length and 4 for the text.
    double zero = 0;
    EXPECT_EQ(b.substr(rows + 16, 12), le32(8) + std::string(reinterpret_cast<char*>(&zero), 8));
    /* the arguments end the stream: count 2; "smith"; the array with no value */
    std::string tail = std::string("\x02\x00", 2) + "\x01" + std::string("\xFF\xFF", 2) + le32(6) +
                       std::string("smith\0", 6) + "\x02" + std::string("\x03\x00", 2) + le32(0xFFFFFFFF);
    // Without this check a stream shorter than the tail would make the subtraction below wrap
    // around to a huge offset.
    ASSERT_GE(b.size(), tail.size());
    EXPECT_EQ(b.substr(b.size() - tail.size()), tail);

    // The delete buffer's stream has the argument flag clear and no descriptors, so its row count
    // stands at offset 12 and its first row at 16. The 13 bytes compared are column 0's marker,
    // the length 5 and "gone" with its terminator.
    std::string deleted = writtenStream(f.grid, RF_DELETE);
    EXPECT_EQ(deleted.substr(0, 16), std::string("DAT090\0\0", 8) + le32(kColumns) + le32(1))
        << "no descriptors: the row count follows the header";
    EXPECT_EQ(deleted.substr(16, 13), le32(0xFFFFFFFF) + le32(5) + std::string("gone\0", 5));
}

/* Rows of a two-column grid (char(5), long) as a stream of the version with descriptors of the
 * given size and scale byte. */
std::string handMadeStream(const char* version, size_t descriptor, uint8_t long_scale)
{
    // The two zero bytes are the byte order and the argument flag; the 3 counts record 0 and the
    // two columns.
    std::string s = std::string("DAT") + version + std::string("\0\0", 2) + le32(3);
    // Both descriptor sizes end in the same 6 bytes of length, type and scale; only the name's
    // room differs: 268 - 6 = 262 and 47 - 6 = 41.
    size_t name = descriptor == 268 ? 262 : 41;
    auto desc = [&](const std::string& n, uint32_t length, uint8_t type, uint8_t scale) {
        std::string d = n + std::string(name - n.size(), '\0') + le32(length);
        d += static_cast<char>(type);
        d += static_cast<char>(scale);
        return d;
    };
    s += desc("", 26, 16, 0) + desc("k", 5, 1, 0) + desc("v", 4, 12, long_scale);
    // One row: the marker for record 0, "hi" with length 3 for its terminator, and 42 with length
    // 4.
    s += le32(1) + le32(0xFFFFFFFF) + le32(3) + std::string("hi\0", 3) + le32(4) + le32(42);
    return s;
}

// Version 080 goes with descriptors of 47 bytes, while 061, 071 and 090 go with 268. A stream
// written with the other size is refused with -8, and so is the last case, whose size is right but
// whose long column declares scale 3.
TEST(RowDataStream, VersionsPickTheDescriptorSizeAndColumnsMustMatch)
{
    const char kTwo[] = "release 9;\ntable(column=(type=char(5) name=k) column=(type=long name=v))\n";
    const struct {
        const char* version;
        size_t descriptor;
        uint8_t scale;
        long result;
    } kCases[] = {{"071", 268, 0, 0}, {"080", 47, 0, 0}, {"090", 268, 0, 0}, {"061", 268, 0, 0},
                  {"071", 47, 0, -8}, {"080", 268, 0, -8}, {"090", 268, 3, -8}};
    for (const auto& c : kCases) {
        RF_INSTANCE* g = rfCompile(kTwo, nullptr, nullptr, 0);
        ASSERT_NE(g, nullptr);
        IStorage* stg = memoryStorage();
        putStream(stg, L"data", handMadeStream(c.version, c.descriptor, c.scale));
        IStream* s = nullptr;
        ASSERT_EQ(stg->OpenStream(L"data", nullptr, 0x10, 0, &s), S_OK);
        EXPECT_EQ(rfDataStreamRead(s, g, nullptr, nullptr, RF_PRIMARY), c.result) << c.version << " " << c.descriptor;
        // Rows are described only after a successful read. The text is tab-separated, so one row
        // of "hi" and 42 is "hi\t42".
        if (c.result == 0) {
            EXPECT_EQ(describe(g, "rowframe.data"), "hi\t42");
        }
        s->Release();
        stg->Release();
        rfFree(g);
    }
}

TEST(RowDataStream, TheOtherByteOrderIsSwapped)
{
    /* the column count, the descriptors' lengths and the values are swapped; the row count and
     * the value lengths are read as they stand */
    auto be32 = [](uint32_t v) {
        // Reverses the little-endian bytes, so be32(42) is 00 00 00 2A.
        std::string b = le32(v);
        return std::string(b.rbegin(), b.rend());
    };
    auto desc = [&](const std::string& n, uint32_t length, char type) {
        return n + std::string(262 - n.size(), '\0') + be32(length) + type + std::string(1, '\0');
    };
    // The seventh header byte is 1 here and 0 in the streams of the host's own order; it is what
    // makes the reader swap. The calls to le32 that remain are the row count and the value
    // lengths.
    std::string s = std::string("DAT090\1\0", 8) + be32(3) + desc("", 26, 16) + desc("k", 5, 1) + desc("v", 4, 12) +
                    le32(1) + le32(0xFFFFFFFF) + le32(3) + std::string("hi\0", 3) + le32(4) + be32(42);
    RF_INSTANCE* g = rfCompile("release 9;\ntable(column=(type=char(5) name=k) column=(type=long name=v))\n", nullptr,
                               nullptr, 0);
    ASSERT_NE(g, nullptr);
    IStorage* stg = memoryStorage();
    putStream(stg, L"data", s);
    IStream* in = nullptr;
    ASSERT_EQ(stg->OpenStream(L"data", nullptr, 0x10, 0, &in), S_OK);
    EXPECT_EQ(rfDataStreamRead(in, g, nullptr, nullptr, RF_PRIMARY), 0);
    EXPECT_EQ(describe(g, "rowframe.data"), "hi\t42");
    in->Release();
    stg->Release();
    rfFree(g);
}

/* A two-column grid's (char(5) k, long v) rows with their headers and kept originals, as the
 * "data" and "original_data" streams of a memory image hold them: the data stream's header,
 * descriptors and rows, each row's status, id, origin, change count and state slot before its
 * values; the originals stream's header, its row count and an entry per column of each row. */
struct HeadedRow {
    uint16_t status;
    uint32_t id, origin, changes;
    std::string k;      /* "" a null */
    int32_t v;
    std::string k_kept; /* "-" none, "" a null original */
    // Because 0 means no original, a row built with this struct cannot express a kept original
    // whose value is 0.
    int32_t v_kept;     /* 0 none */
};
// Builds the expected bytes independently of the writer under test, so that reading and writing
// are both checked against the layout and not merely against each other.
std::string headedRowsStream(const std::vector<HeadedRow>& rows)
{
    auto desc = [](const std::string& n, uint32_t length, uint8_t type) {
        return n + std::string(262 - n.size(), '\0') + le32(length) + static_cast<char>(type) + std::string(1, '\0');
    };
    std::string s = std::string("DAT090\0\0", 8) + le32(3) + desc("", 26, 16) + desc("k", 5, 1) + desc("v", 4, 12);
    s += le32(static_cast<uint32_t>(rows.size()));
    for (const HeadedRow& r : rows) {
        // The row's header takes 2 + 4 + 4 + 4 + 4 = 18 bytes, the state slot being 1 in each row;
        // the last le32 is record 0's marker and already belongs to the values.
        s += std::string(reinterpret_cast<const char*>(&r.status), 2) + le32(r.id) + le32(r.origin) + le32(r.changes) +
             le32(1) + le32(0xFFFFFFFF);
        // A null is the length 0xFFFFFFFF with no bytes after it; otherwise the length counts the
        // terminator, so "hi" has 3.
        s += r.k.empty() ? le32(0xFFFFFFFF) : le32(static_cast<uint32_t>(r.k.size() + 1)) + r.k + std::string(1, '\0');
        s += le32(4) + le32(static_cast<uint32_t>(r.v));
    }
    return s;
}
// Has no descriptors, so the row count follows the 12 header bytes directly. Its rows must come in
// the same order as those of the data stream, since an entry carries no row id.
std::string headedOriginalsStream(const std::vector<HeadedRow>& rows)
{
    std::string s = std::string("DAT090\0\0", 8) + le32(3) + le32(static_cast<uint32_t>(rows.size()));
    for (const HeadedRow& r : rows) {
        s += le32(0xFFFFFFFF);
        // Two markers keep two cases apart: 0xFFFFFFFF says that no original is kept, 0xFFFFFFFE
        // that one is kept and is null.
        s += r.k_kept == "-"  ? le32(0xFFFFFFFF)
             : r.k_kept.empty() ? le32(0xFFFFFFFE)
                                : le32(static_cast<uint32_t>(r.k_kept.size() + 1)) + r.k_kept + std::string(1, '\0');
        s += r.v_kept ? le32(4) + le32(static_cast<uint32_t>(r.v_kept)) : le32(0xFFFFFFFF);
    }
    return s;
}

/* Streams of rows with headers and originals, made by hand as the saved grid lays them out, read
 * into a grid: each row's status, item statuses, change count and originals are the stream's, and
 * written again they are the same bytes; after sets (a change again of a kept original, a first
 * change of a row not modified) the streams written hold the new values, marks and counts. */
TEST(RowDataStream, RowHeadersAndOriginalsOfAHandMadeStreamReadAndWriteTheSameBytes)
{
    // Row 1 is modified, with a null original for k and 7 for v. Row 2 is new, has another row's
    // number as its origin and keeps no original. Row 3 is untouched, so the later set can be its
    // first change.
    std::vector<HeadedRow> rows = {{RF_ROWF_MODIFIED, 1, 1, 4, "hi", 42, "", 7},
                                   {RF_ROWF_NEW | RF_ROWF_MODIFIED, 2, 9, 2, "", -5, "-", 0},
                                   {0, 3, 3, 2, "abc", 100, "-", 0}};
    RF_INSTANCE* g = rfCompile("release 9;\ntable(column=(type=char(5) name=k) column=(type=long name=v))\n", nullptr,
                               nullptr, 0);
    ASSERT_NE(g, nullptr);
    // Set before the first read, as the streams built above carry row headers; the writes further
    // down are made under the same flag.
    g->export_flags |= RF_EXPORTF_ROW_HEADERS;
    IStorage* stg = memoryStorage();
    // The rows are read before the originals, which hang on the headers of rows that are already
    // there.
    putStream(stg, L"data", headedRowsStream(rows));
    putStream(stg, L"original_data", headedOriginalsStream(rows));
    IStream* in = nullptr;
    ASSERT_EQ(stg->OpenStream(L"data", nullptr, 0x10, 0, &in), S_OK);
    EXPECT_EQ(rfDataStreamRead(in, g, nullptr, nullptr, RF_PRIMARY), 0);
    in->Release();
    ASSERT_EQ(stg->OpenStream(L"original_data", nullptr, 0x10, 0, &in), S_OK);
    EXPECT_EQ(rfOriginalsStreamRead(in, g, RF_PRIMARY), 0);
    in->Release();
    stg->Release();
    ASSERT_EQ(rfBufferRowCount(g->definition, RF_PRIMARY), 3);

    // Writes the primary buffer into a fresh memory storage and answers the bytes, either of the
    // originals or of the rows. The stream is released before it is read back.
    auto written = [g](bool originals) {
        IStorage* out = memoryStorage();
        IStream* s = nullptr;
        EXPECT_EQ(out->CreateStream(L"s", 0x1012, 0, 0, &s), S_OK);
        RF_BUFFER* buf = rfBuffer(g, RF_PRIMARY);
        EXPECT_EQ(originals ? rfOriginalsStreamWrite(s, g, buf->rows, buf->count)
                            : rfDataStreamWrite(s, out, g, buf->rows, buf->count, nullptr, RF_PRIMARY),
                  0);
        s->Release();
        std::string bytes = qwt::stream_bytes(out, L"s");
        out->Release();
        return bytes;
    };
    // Column 0 asks for the status of the row itself. Items 1 and 2 of row 1 answer 1, having
    // originals. Item 2 of row 2 answers 1 as well, although it keeps none: its row is new and
    // modified. Row 3 answers 0.
    const struct {
        long row;
        int column;
        long status;
    } kStatuses[] = {{1, 0, RF_DATA_MODIFIED}, {1, 1, 1}, {1, 2, 1}, {2, 0, RF_NEW_MODIFIED}, {2, 2, 1},
                     {3, 0, RF_NOT_MODIFIED},  {3, 2, 0}};
    for (const auto& c : kStatuses)
        EXPECT_EQ(rfGetItemStatusWorker(g, c.row, c.column, RF_PRIMARY), c.status) << c.row << "/" << c.column;
    // The last argument, 1, asks for the original, so the answer is the kept 7 and not the current
    // 42.
    double d = 0;
    EXPECT_EQ(rfGetItemDoubleWorker(g, 1, 2, &d, RF_PRIMARY, 1), RF_OK);
    EXPECT_EQ(d, 7);
    char text[8] = "x";
    // A null original is told by the result code RF_E_NULL.
    EXPECT_EQ(rfGetItemTextWorker(g, 1, 1, text, sizeof text, RF_PRIMARY, 1), RF_E_NULL) << "a null original";
    EXPECT_EQ(written(false), headedRowsStream(rows));
    EXPECT_EQ(written(true), headedOriginalsStream(rows));

    /* row 1 changed twice more keeps its original; row 3's first change keeps 100 */
    for (long v : {8L, 9L})
        ASSERT_EQ(rfSetItemLongWorker(g, 1, 2, &v), RF_OK);
    const long ten = 10;
    ASSERT_EQ(rfSetItemLongWorker(g, 3, 2, &ten), RF_OK);
    // The original in rows[0] stays 7, although 42 has been replaced by 8 and then by 9. Each set
    // counts as a change, so the counter goes from 4 to 6.
    rows[0].v = 9;
    rows[0].changes = 6;
    // The first change marks the row modified, raises its counter from 2 to 3 and keeps the
    // replaced 100 as the original.
    rows[2] = {RF_ROWF_MODIFIED, 3, 3, 3, "abc", 10, "-", 100};
    EXPECT_EQ(written(false), headedRowsStream(rows));
    EXPECT_EQ(written(true), headedOriginalsStream(rows));
    rfFree(g);
}

TEST(RowDataStream, ADecimalOfAnotherScaleIsRefused)
{
    Fixture f;
    std::string b = writtenStream(f.grid, RF_PRIMARY);
    // Byte 267 is the last of the descriptor and holds its scale; the rest of the stream stays
    // valid, so the scale alone decides the result.
    b[12 + 7 * 268 + 267] = 3; /* column 7 declared decimal(3) */
    Fixture into(false);
    IStorage* stg = memoryStorage();
    putStream(stg, L"data", b);
    IStream* s = nullptr;
    ASSERT_EQ(stg->OpenStream(L"data", nullptr, 0x10, 0, &s), S_OK);
    EXPECT_EQ(rfDataStreamRead(s, into.grid, nullptr, nullptr, RF_PRIMARY), -8);
    // The refusal comes before any row is stored, so the target stays empty.
    EXPECT_EQ(into.count(RF_PRIMARY), 0);
    s->Release();
    stg->Release();
}

TEST(RowDataStream, ATimestampTextThatDoesNotFitIsNotCut)
{
    Fixture f(false);
    // The timestamp itself takes 26 characters and this text has 9 more. The write as a whole has
    // to answer -8; a shortened text would have passed for a valid timestamp.
    f.store(RF_PRIMARY, 0, 6, f.text("2026-05-17 13:45:30.250000 and more"));
    IStorage* stg = memoryStorage();
    IStream* s = nullptr;
    ASSERT_EQ(stg->CreateStream(L"data", 0x1012, 0, 0, &s), S_OK);
    RF_BUFFER* buf = rfBuffer(f.grid, RF_PRIMARY);
    EXPECT_EQ(rfDataStreamWrite(s, stg, f.grid, buf->rows, buf->count, nullptr, RF_PRIMARY), -8);
    s->Release();
    stg->Release();
}

TEST(SavedGrid, TopElementsOfAReportFile)
{
    Fixture f(false);
    // One primary row, with the delete and filter buffers left empty, so the elements for those
    // buffers must be absent below.
    f.store(RF_PRIMARY, 0, 1, f.text("only"));
    std::string path = tempPath("qw_saved_top.mtr");
    IStorage* stg = nullptr;
    ASSERT_EQ(StgCreateDocfile(wide(path).c_str(), 0x1012, 0, &stg), S_OK);
    // The answer is the number of primary rows: 1 here, and 3 for the full fixture, whose deleted
    // and filtered rows do not count.
    EXPECT_EQ(rfSaveReportFile(f.grid, stg, 0), 1);
    EXPECT_EQ(elementNames(stg), (std::set<std::wstring>{L"FSInfo", L"source", L"object", L"RSM", L"olestg", L"rfstg",
                                                          L"data", L"neststg", L"original_data"}))
        << "no delete or filter elements without such rows";
    EXPECT_EQ(qwt::stream_bytes(stg, L"FSInfo"), std::string("\x44\x00\x5A\x00", 4) + std::string(64, '\0'));
    EXPECT_EQ(qwt::stream_bytes(stg, L"source"), describe(f.grid, "rowframe.syntax"));
    EXPECT_EQ(qwt::stream_bytes(stg, L"RSM").substr(0, 4), le32(1)) << "the one-entry state table";
    stg->Release();

    // rfSaveData needs a file that already exists (ResultCodes expects -8 for a missing one), so
    // an empty compound file is made over the old one first.
    ASSERT_EQ(StgCreateDocfile(wide(path).c_str(), 0x1012, 0, &stg), S_OK);
    stg->Release();
    EXPECT_EQ(rfSaveData(wide(path).c_str(), nullptr), 0);
    ASSERT_EQ(StgOpenStorage(wide(path).c_str(), nullptr, 0x20, nullptr, 0, &stg), S_OK);
    // Saved without a window, "data" is just a row count of 0, with neither header nor
    // descriptors, and the two sub-storages exist but are empty.
    EXPECT_EQ(qwt::stream_bytes(stg, L"data"), le32(0));
    for (const wchar_t* name : {L"neststg", L"olestg"}) {
        IStorage* sub = nullptr;
        ASSERT_EQ(stg->OpenStorage(name, nullptr, 0x10, nullptr, 0, &sub), S_OK) << name;
        EXPECT_TRUE(elementNames(sub).empty());
        sub->Release();
    }
    stg->Release();
    DeleteFileA(path.c_str());
}

/* The rows of a buffer as comparable text: status, ids, change counter and originals per row. */
std::string rowHeaders(RF_INSTANCE* grid, int buffer)
{
    std::string out;
    RF_BUFFER* buf = rfBuffer(grid, buffer);
    for (int32_t r = 0; r < buf->count; ++r) {
        RF_ROW_HEADER* h = rfRowHeader(buf->rows[r]);
        // Large enough for any row: four numbers of at most 11 characters and four separators come
        // to 48.
        char line[96];
        /* the origin as the stream carries it: the row's own id for rows made in this grid */
        uint32_t origin = h->state_slot == 0 ? h->row_id : h->origin_row_id;
        snprintf(line, sizeof line, "%u/%u/%u/%d:", h->status(), h->row_id, origin, h->change_count());
        out += line;
        // The originals pointer is null for a row that keeps none, and then nothing follows the
        // colon. The loop starts at 1 because entry 0 belongs to record 0.
        for (int c = 1; h->originals && c < kColumns; ++c) {
            RF_ITEM_SLOT o = h->originals[c];
            // Keeps three cases apart: "-" for no original, "null" for a null one, and otherwise a
            // value. Only column 1 is a char column whose slot can be read as text here, so the
            // other columns show just "v".
            out += o == RF_NO_ORIGINAL ? "-" : !o ? "null" : c == 1 ? reinterpret_cast<const char*>(o) : "v";
            out += ",";
        }
        out += ";";
    }
    return out;
}

// The first two routes go through a file on disk, made by StgCreateDocfile or by
// QWStgCreateDocfile, and save without row headers. The memory image saves with them, so only
// there can statuses, ids and originals be compared.
enum Route { kReportFile, kOwnFile, kMemoryImage };

/* Saves the fixture by the route and loads a new grid from it. */
RF_INSTANCE* roundTrip(Fixture& f, Route route)
{
    std::string path = tempPath(route == kReportFile ? "qw_saved_trip.mtr" : "qw_saved_trip.own");
    std::wstring w = wide(path);
    IStorage* stg = nullptr;
    // This route stays in memory: save, flatten the storage to an image, open a second storage
    // from the image and load from that. The 1 passed to both the save and the load asks for row
    // headers and must be the same in both.
    if (route == kMemoryImage) {
        stg = memoryStorage();
        EXPECT_EQ(rfSaveReportFile(f.grid, stg, 1), 3);
        unsigned long size = 0;
        void* image = rfStgMemoryImage(stg, nullptr, nullptr, &size);
        stg->Release();
        IStorage* back = nullptr;
        EXPECT_EQ(rfStgOpenMemory(image, size, 0, 0, 0, 0, &back), 0);
        // The image is freed while the storage opened from it is still to be read, so that storage
        // has to hold its own copy of the bytes.
        QwHeap_free(image);
        RF_INSTANCE* g = back ? rfLoadFileBlob(nullptr, nullptr, 0, back) : nullptr;
        // No load answers -99, so a grid that could not be loaded shows up as a failed comparison
        // without its null pointer being used.
        EXPECT_EQ(g ? rfLoadDataStorage(back, g, 1) : -99, 0);
        if (back)
            back->Release();
        return g;
    }
    if (route == kReportFile)
        EXPECT_EQ(StgCreateDocfile(w.c_str(), 0x1012, 0, &stg), S_OK);
    else
        EXPECT_EQ(QWStgCreateDocfile(w.c_str(), 0, 0, &stg), S_OK);
    if (!stg)
        return nullptr;
    EXPECT_EQ(rfSaveReportFile(f.grid, stg, 0), 3);
    // Commit and Release come before the load, which opens the file again by its name.
    EXPECT_EQ(stg->Commit(STGC_DEFAULT), S_OK);
    stg->Release();
    // Two steps: the first call makes the grid from its definition, the second fills it with the
    // rows. The caller owns the grid and must free it.
    RF_INSTANCE* g = rfLoadFile(w.c_str(), nullptr);
    EXPECT_EQ(g ? rfLoadDataProg(w.c_str(), g) : -99, 0);
    DeleteFileA(path.c_str());
    return g;
}

TEST(SavedGrid, RoundTripsGiveAnEqualGrid)
{
    for (Route route : {kReportFile, kOwnFile, kMemoryImage}) {
        Fixture f;
        ASSERT_NE(f.grid, nullptr) << f.error;
        RF_INSTANCE* g = roundTrip(f, route);
        ASSERT_NE(g, nullptr) << route;
        EXPECT_EQ(describe(g, "rowframe.syntax"), describe(f.grid, "rowframe.syntax")) << route;
        EXPECT_EQ(describe(g, "rowframe.data"), describe(f.grid, "rowframe.data")) << route;
        for (int b : {RF_PRIMARY, RF_DELETE, RF_FILTER})
            EXPECT_EQ(rfBufferRowCount(g->definition, b), f.count(b)) << route << " buffer " << b;
        auto* args = g->definition->retrieve_args;
        ASSERT_NE(args, nullptr) << route;
        ASSERT_EQ(args->count, 2);
        EXPECT_STREQ(static_cast<const char*>(args->entries[0].value), "smith");
        EXPECT_EQ(args->entries[1].elements, 3);
        EXPECT_EQ(args->entries[1].value, nullptr) << "an array comes back without a value";
        for (int i = 0; i < g->object_count; ++i)
            if (g->object_order[i]->kind == RF_KIND_OLE) {
                auto* data = static_cast<const char*>(static_cast<RF_GOB_OLE*>(g->object_order[i]->part)->data);
                ASSERT_NE(data, nullptr) << route;
                EXPECT_EQ(std::string(data, 8), le32(4) + "ole!");
            }
        if (route == kMemoryImage) {
            /* with row headers: statuses, ids, change counters and kept originals row by row */
            for (int b : {RF_PRIMARY, RF_DELETE, RF_FILTER})
                EXPECT_EQ(rowHeaders(g, b), rowHeaders(f.grid, b)) << "buffer " << b;
            // Make sure that the comparison above was not between two grids without originals:
            // "abc" is what row 0 held before its change, and the null is what row 1's long held.
            EXPECT_NE(rowHeaders(g, RF_PRIMARY).find("abc,"), std::string::npos);
            EXPECT_NE(rowHeaders(g, RF_PRIMARY).find("null,"), std::string::npos);
            // The highest id is taken over all three buffers, because a deleted or filtered row
            // can come back beside the primary ones and must not share its id with a new row.
            uint32_t top = 0;
            for (int b : {RF_PRIMARY, RF_DELETE, RF_FILTER}) {
                RF_BUFFER* buf = rfBuffer(g, b);
                for (int32_t r = 0; r < buf->count; ++r)
                    top = std::max(top, rfRowHeader(buf->rows[r])->row_id);
            }
            // The row index equals the row count, so this store appends a row, with a null first
            // item.
            ASSERT_EQ(rfRowStoreItem(g, rfBufferRowCount(g->definition, RF_PRIMARY), 1, nullptr), 1);
            RF_BUFFER* buf = rfBuffer(g, RF_PRIMARY);
            EXPECT_GT(rfRowHeader(buf->rows[buf->count - 1])->row_id, top) << "a new row takes an id no loaded row has";
        }
        rfFree(g);
    }
}

TEST(SavedGrid, ClassLibraryEntryAndLibraryList)
{
    Fixture f;
    std::string lib = tempPath("qw_saved_lib.qwl");
    DeleteFileA(lib.c_str());
    // A context of its own serves only the making of the library and ends before the grid is saved
    // into it.
    qwstg_context* stg = qwstg_begin(0);
    ASSERT_EQ(LMI_CreateLibrary(stg, lib.c_str(), "grids"), 0);
    qwstg_end(stg);
    // The entry is stored under its name with the extension and looked up below without it.
    EXPECT_EQ(rfSaveLibrary(f.grid, lib.c_str(), "d_all.rfo"), 1);
    const char* list[] = {lib.c_str()};
    RF_INSTANCE* g = rfLoadLibrary(list, 1, "d_all", nullptr);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(describe(g, "rowframe.syntax"), describe(f.grid, "rowframe.syntax"));
    EXPECT_STREQ(g->object_name, "d_all");
    EXPECT_EQ(g->library_count, 1);
    EXPECT_EQ(g->library_search, nullptr) << "a list of source libraries only is not searched";
    rfFree(g);
    // An unknown entry and an empty library list both answer null.
    EXPECT_EQ(rfLoadLibrary(list, 1, "d_none", nullptr), nullptr);
    EXPECT_EQ(rfLoadLibrary(list, 0, "d_all", nullptr), nullptr);
    DeleteFileA(lib.c_str());
}

/* A saved report in a memory storage, and the fixture's grid that saved it. */
struct SavedReport {
    // f is declared before stg and so is complete when the constructor's body saves its grid. The
    // 1 saves with row headers, and the 3 is the fixture's primary row count.
    SavedReport() : stg(memoryStorage()) { EXPECT_EQ(rfSaveReportFile(f.grid, stg, 1), 3); }
    ~SavedReport() { stg->Release(); }
    Fixture f;
    IStorage* stg;
};

TEST(SavedGrid, ADamagedObjectLoadsFromSource)
{
    SavedReport saved;
    // "object" holds the compiled form and "source" the syntax. With the compiled form unreadable
    // the grid has to be compiled from the source; once the source is broken too, nothing is left
    // to load and the answer is null.
    putStream(saved.stg, L"object", "damaged");
    RF_INSTANCE* g = rfLoadFileBlob(nullptr, nullptr, 0, saved.stg);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(describe(g, "rowframe.syntax"), describe(saved.f.grid, "rowframe.syntax"));
    rfFree(g);
    putStream(saved.stg, L"source", "release 9; not a grid (");
    EXPECT_EQ(rfLoadFileBlob(nullptr, nullptr, 0, saved.stg), nullptr);
}

// Two codes cover the data entries: -5 for an argument that is null or a window that is no grid,
// -8 for a file, storage or stream that cannot be opened or read. The calls run while the table is
// being built, in the order written, and the loop only compares their answers.
TEST(SavedGrid, ResultCodes)
{
    SavedReport saved;
    Fixture target(false);
    std::string missing = tempPath("qw_saved_missing.mtr");
    DeleteFileA(missing.c_str());
    std::string plain = tempPath("qw_saved_plain.txt");
    FILE* fp = fopen(plain.c_str(), "wb");
    fputs("just some text, no storage", fp);
    fclose(fp);
    std::wstring wm = wide(missing), wp = wide(plain);
    IStorage* nodata = memoryStorage();
    IStorage* damaged = memoryStorage();
    // Ends after 6 of the 12 header bytes.
    putStream(damaged, L"data", "DAT090");
    // A valid window handle that belongs to no grid, so the entries have to recognise a grid
    // window and cannot rely on the handle being non-null.
    HWND not_grid = GetDesktopWindow();
    const struct {
        const char* what;
        long result;
        long expected;
    } kCases[] = {
        {"rfLoadData without a file name", rfLoadData(nullptr, not_grid), -5},
        {"rfLoadData of a window that is no grid", rfLoadData(wm.c_str(), not_grid), -5},
        {"rfLoadDataProg without a grid", rfLoadDataProg(wm.c_str(), nullptr), -5},
        {"rfLoadDataProg of a missing file", rfLoadDataProg(wm.c_str(), target.grid), -8},
        {"rfLoadDataProg of a file that is no storage", rfLoadDataProg(wp.c_str(), target.grid), -8},
        {"rfLoadDataStorage without a storage", rfLoadDataStorage(nullptr, target.grid, 0), -5},
        {"rfLoadDataStorage without a grid", rfLoadDataStorage(saved.stg, nullptr, 0), -5},
        {"rfLoadDataStorage without data", rfLoadDataStorage(nodata, target.grid, 0), -8},
        {"rfLoadDataStorage of a damaged stream", rfLoadDataStorage(damaged, target.grid, 0), -8},
        {"rfLoadDataByWindow of a window that is no grid", rfLoadDataByWindow(wm.c_str(), not_grid, "data"), -5},
        {"rfLoadDataFromStream of a missing file", rfLoadDataFromStream(target.grid, wm.c_str(), "data"), -8},
        {"rfLoadDataFromStream without a stream name", rfLoadDataFromStream(target.grid, wm.c_str(), nullptr), -5},
        {"rfSaveData without a file name", rfSaveData(nullptr, nullptr), -5},
        {"rfSaveData of a window that is no grid", rfSaveData(wm.c_str(), not_grid), -5},
        {"rfSaveData of a missing file", rfSaveData(wm.c_str(), nullptr), -8},
        {"rfSaveObjects of a window that is no grid", rfSaveObjects(wm.c_str(), not_grid), -5},
        {"rfSaveOle without a file name", rfSaveOle(nullptr, not_grid), -5},
        {"rfSaveDataStorage without a storage", rfSaveDataStorage(nullptr, nullptr), -5},
        {"rfSaveDataStorage of a window that is no grid", rfSaveDataStorage(nodata, not_grid), -5},
        {"rfSaveDataCopy without a source", rfSaveDataCopy(wm.c_str(), nullptr, nullptr, nullptr), -5},
        {"rfSaveDataCopy of a missing destination", rfSaveDataCopy(wm.c_str(), wp.c_str(), target.grid->stg, nullptr), -8},
        {"rfSaveDataCopyStorage without a source", rfSaveDataCopyStorage(nodata, nullptr, nullptr, nullptr), -5},
        {"rfSaveDataToStorage without a grid", rfSaveDataToStorage(nullptr, wm.c_str(), "s"), -5},
        {"rfSaveDataToStorage of a missing file", rfSaveDataToStorage(target.grid, wm.c_str(), "s"), -8},
        {"rfSaveReportFile without a storage", rfSaveReportFile(target.grid, nullptr, 0), -1},
        {"rfLoadFile of a file that is no storage", rfLoadFile(wp.c_str(), nullptr) != nullptr, 0},
        {"rfLoadRF without a report file", rfLoadRF(target.grid, "child") != nullptr, 0},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(c.result, c.expected) << c.what;
    EXPECT_EQ(target.count(RF_PRIMARY), 0) << "nothing was loaded";
    nodata->Release();
    damaged->Release();
    DeleteFileA(plain.c_str());
}

TEST(SavedGrid, CopiesAndNamedStreams)
{
    SavedReport saved;
    std::string from = tempPath("qw_saved_from.own"), to = tempPath("qw_saved_to.own");
    // Both files must exist as storages before the copy, but only the source gets a report; the
    // destination is committed empty.
    for (const std::string& p : {from, to}) {
        IStorage* s = nullptr;
        ASSERT_EQ(QWStgCreateDocfile(wide(p).c_str(), 0, 0, &s), S_OK);
        if (p == from) {
            EXPECT_EQ(rfSaveReportFile(saved.f.grid, s, 0), 3);
        }
        s->Commit(STGC_DEFAULT);
        s->Release();
    }
    EXPECT_EQ(rfSaveDataCopy(wide(to).c_str(), wide(from).c_str(), saved.f.grid->stg, nullptr), 0);
    // Writes the rows once more under a name chosen by the caller, beside the "data" element that
    // the copy put there.
    EXPECT_EQ(rfSaveDataToStorage(saved.f.grid, wide(to).c_str(), "crossnest_1_2"), 0);
    Fixture a(false), b(false);
    EXPECT_EQ(rfLoadDataProg(wide(to).c_str(), a.grid), 0);
    EXPECT_EQ(describe(a.grid, "rowframe.data"), describe(saved.f.grid, "rowframe.data"));
    /* an older release's name lacks the underscores after the first eight characters */
    EXPECT_EQ(rfLoadDataFromStream(b.grid, wide(to).c_str(), "crossnest_1_2"), 0);
    EXPECT_EQ(b.count(RF_PRIMARY), 3);
    /* a file of an older release holds the stream under that name only */
    IStorage* s = nullptr;
    ASSERT_EQ(QWStgOpenStorage(wide(to).c_str(), nullptr, 0x20, nullptr, 0, &s), S_OK);
    std::string bytes = qwt::stream_bytes(s, L"crossnest_1_2");
    s->Release();
    // Making the file anew drops the stream saved above under the full name, so the load can
    // succeed only through the older one.
    ASSERT_EQ(QWStgCreateDocfile(wide(to).c_str(), 0, 0, &s), S_OK);
    // "crossnest_1_2" keeps its first eight characters, "crossnes", and loses the underscores of
    // the rest, "t_1_2", which gives "crossnest12".
    putStream(s, L"crossnest12", bytes);
    EXPECT_EQ(s->Commit(STGC_DEFAULT), S_OK);
    s->Release();
    Fixture c(false);
    EXPECT_EQ(rfLoadDataFromStream(c.grid, wide(to).c_str(), "crossnest_1_2"), 0) << "found under the older name";
    EXPECT_EQ(c.count(RF_PRIMARY), 3);
    DeleteFileA(from.c_str());
    DeleteFileA(to.c_str());
}

// Answers the data block of the first OLE object: a four-byte length, then the bytes. Null means
// either no such object or one without data. The pointer belongs to the grid and must not be used
// after rfFree.
const char* oleData(RF_INSTANCE* grid)
{
    for (int i = 0; i < grid->object_count; ++i)
        if (grid->object_order[i]->kind == RF_KIND_OLE)
            return static_cast<const char*>(static_cast<RF_GOB_OLE*>(grid->object_order[i]->part)->data);
    return nullptr;
}

TEST(SavedGrid, DefinitionsAndPartsThroughTheOtherEntries)
{
    SavedReport saved;
    RF_INSTANCE* grid = saved.f.grid;
    const std::string syntax = describe(grid, "rowframe.syntax");
    std::string path = tempPath("qw_saved_definition.mtr");
    std::wstring w = wide(path);
    /* "source" and "object" in a new compound file, and in an open storage */
    ASSERT_GT(rfSaveFile(w.c_str(), syntax.c_str(), grid, 0, 0), 0);
    IStorage* file = nullptr;
    ASSERT_EQ(StgOpenStorage(w.c_str(), nullptr, 0x20, nullptr, 0, &file), S_OK);
    RF_INSTANCE* g = rfLoadStorage(file, nullptr);
    // The storage is released before the grid is used, so the loaded grid must not depend on it.
    file->Release();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(describe(g, "rowframe.syntax"), syntax);
    rfFree(g);
    IStorage* mem = memoryStorage();
    ASSERT_GT(rfSaveStorage(mem, syntax.c_str(), grid, 0, 0), 0);
    g = rfLoadStorage(mem, nullptr);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(describe(g, "rowframe.syntax"), syntax);
    rfFree(g);
    mem->Release();

    /* a compiled image held in memory */
    RF_IMAGE_WRITER writer{};
    writer.stg = grid->stg;
    ASSERT_EQ(rfImageWriteDefinition(&writer, grid), 1);
    g = rfLoadMemory(rfImageBytes(&writer, nullptr));
    // Frees the image before the grid made from it is described, so the grid may keep no pointer
    // into the image's bytes.
    rfImageWriterFree(&writer);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(describe(g, "rowframe.syntax"), syntax);
    rfFree(g);

    /* the data elements copied between open storages, and the OLE data read from a file */
    IStorage* copy = memoryStorage();
    EXPECT_EQ(rfSaveDataCopyStorage(copy, saved.stg, grid->stg, nullptr), 0);
    Fixture into(false);
    // Loaded with row headers, as the copied elements were saved with them by SavedReport.
    EXPECT_EQ(rfLoadDataStorage(copy, into.grid, 1), 0);
    EXPECT_EQ(describe(into.grid, "rowframe.data"), describe(grid, "rowframe.data"));
    copy->Release();
    // Makes the file anew, this time with a whole report, so that it contains the OLE data too.
    ASSERT_EQ(StgCreateDocfile(w.c_str(), 0x1012, 0, &file), S_OK);
    ASSERT_EQ(rfSaveReportFile(grid, file, 0), 3);
    file->Commit(STGC_DEFAULT);
    file->Release();
    // Loading the rows alone leaves the OLE object empty; its data arrives only with
    // rfLoadDataOle.
    EXPECT_EQ(oleData(into.grid), nullptr);
    rfLoadDataOle(w.c_str(), into.grid);
    ASSERT_NE(oleData(into.grid), nullptr);
    EXPECT_EQ(std::string(oleData(into.grid), 8), le32(4) + "ole!");
    DeleteFileA(path.c_str());
}

/* A window of a test class whose extra word 0 holds the grid, as a grid window's does. */
struct GridWindow {
    explicit GridWindow(RF_INSTANCE* grid) : grid(grid)
    {
        // The static is initialised once, so the class is registered for the first window and
        // reused by later ones. The pointer stays valid because the name is a string literal.
        static const char* const kClass = [] {
            WNDCLASSA wc{};
            wc.lpfnWndProc = DefWindowProcA;
            // Room for one LONG at offset 0, which the constructor fills with the grid's address.
            // This needs pointers of 32 bits.
            wc.cbWndExtra = 4;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = "qwTestSavedGridWindow";
            RegisterClassA(&wc);
            return wc.lpszClassName;
        }();
        hwnd = CreateWindowA(kClass, "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        SetWindowLongA(hwnd, 0, reinterpret_cast<LONG>(grid));
        // The link goes both ways: the window's extra word leads to the grid and the grid knows
        // its window.
        grid->hwnd = hwnd;
    }
    ~GridWindow()
    {
        grid->hwnd = nullptr; /* the grid is freed as a windowless one */
        DestroyWindow(hwnd);
    }
    GridWindow(const GridWindow&) = delete;
    GridWindow& operator=(const GridWindow&) = delete;
    RF_INSTANCE* grid;
    HWND hwnd;
};

TEST(SavedGrid, EntriesAddressedByTheGridsWindow)
{
    Fixture f;
    // Declared after f and so destroyed before it, while the grid whose handle it clears still
    // exists.
    GridWindow from(f.grid);
    const std::string syntax = describe(f.grid, "rowframe.syntax");
    std::string path = tempPath("qw_saved_window.mtr");
    std::wstring w = wide(path);
    /* the definition with "olestg" first, then the rows, the OLE data and the children */
    ASSERT_GT(rfSaveFile(w.c_str(), syntax.c_str(), f.grid, 0, 0), 0);
    // Each of these calls adds its part to the file that rfSaveFile has just made, so that call
    // has to come first.
    EXPECT_EQ(rfSaveData(w.c_str(), from.hwnd), 0);
    EXPECT_EQ(rfSaveOle(w.c_str(), from.hwnd), 0);
    EXPECT_EQ(rfSaveObjects(w.c_str(), from.hwnd), 0);
    RF_INSTANCE* loaded = rfLoadFile(w.c_str(), nullptr);
    ASSERT_NE(loaded, nullptr);
    {
        // The inner block ends the window's life before rfFree(loaded), because the window's
        // destructor writes to the grid.
        GridWindow into(loaded);
        EXPECT_EQ(rfLoadData(w.c_str(), into.hwnd), 0);
        EXPECT_EQ(describe(loaded, "rowframe.data"), describe(f.grid, "rowframe.data"));
        for (int b : {RF_PRIMARY, RF_DELETE, RF_FILTER})
            EXPECT_EQ(rfBufferRowCount(loaded->definition, b), f.count(b)) << "buffer " << b;
        ASSERT_NE(oleData(loaded), nullptr);
        EXPECT_EQ(std::string(oleData(loaded), 8), le32(4) + "ole!");
    }
    rfFree(loaded);

    /* the primary buffer alone into an open storage */
    IStorage* mem = memoryStorage();
    EXPECT_EQ(rfSaveDataStorage(mem, from.hwnd), 0);
    Fixture back(false);
    // Without row headers, since an element saved by rfSaveDataStorage holds just the values. The
    // fixture's deleted row must not turn up in the target.
    EXPECT_EQ(rfLoadDataStorage(mem, back.grid, 0), 0);
    EXPECT_EQ(describe(back.grid, "rowframe.data"), describe(f.grid, "rowframe.data"));
    EXPECT_EQ(back.count(RF_DELETE), 0);
    mem->Release();

    /* a copy from a file without "neststg" copies "data" and succeeds */
    std::string lone = tempPath("qw_saved_lone.own"), copy = tempPath("qw_saved_copy.own");
    IStorage* s = nullptr;
    ASSERT_EQ(QWStgCreateDocfile(wide(lone).c_str(), 0, 0, &s), S_OK);
    // "data" is the only element of this file, so the copy finds no nested storages to take along.
    putStream(s, L"data", writtenStream(f.grid, RF_PRIMARY));
    s->Commit(STGC_DEFAULT);
    s->Release();
    ASSERT_EQ(QWStgCreateDocfile(wide(copy).c_str(), 0, 0, &s), S_OK);
    s->Commit(STGC_DEFAULT);
    s->Release();
    EXPECT_EQ(rfSaveDataCopy(wide(copy).c_str(), wide(lone).c_str(), f.grid->stg, nullptr), 0);
    Fixture copied(false);
    EXPECT_EQ(rfLoadDataProg(wide(copy).c_str(), copied.grid), 0);
    EXPECT_EQ(describe(copied.grid, "rowframe.data"), describe(f.grid, "rowframe.data"));
    for (const std::string& p : {path, lone, copy})
        DeleteFileA(p.c_str());
}

/* The refresh steps a load makes, recorded in order. */
std::vector<std::string>* g_calls;
// Each step only notes its name and does no work, so the grid is neither sorted nor filtered.
// Plain function pointers can be made only from lambdas that capture nothing, which is why the
// list is reached through the global g_calls.
RF_LOAD_REFRESH recording()
{
    RF_LOAD_REFRESH r{};
    r.sort_rows = [](RF_INSTANCE*) { g_calls->push_back("sort"); return 1; };
    r.apply_filter = [](RF_INSTANCE*) { g_calls->push_back("filter"); return 0; };
    r.group_calc = [](RF_INSTANCE*) { g_calls->push_back("groupcalc"); return 0L; };
    r.aggregates = [](RF_INSTANCE*) { g_calls->push_back("aggregates"); };
    r.regroup = [](RF_INSTANCE*) { g_calls->push_back("regroup"); };
    r.layout_pages = [](RF_INSTANCE*) { g_calls->push_back("layout"); };
    r.scroll_bars = [](RF_INSTANCE*) { g_calls->push_back("scrollbars"); };
    r.richtext_refresh = [](RF_INSTANCE*) { g_calls->push_back("richtext"); };
    r.row_positions = [](RF_INSTANCE*) { g_calls->push_back("positions"); };
    r.graph_objects = [](RF_INSTANCE*) { g_calls->push_back("graphs"); };
    r.share_changed = [](RF_INSTANCE*) { g_calls->push_back("share"); };
    r.repaint = [](RF_INSTANCE*) { g_calls->push_back("repaint"); };
    r.focus_cell = [](RF_INSTANCE*) { g_calls->push_back("focus"); };
    return r;
}

// Puts one space between names, so a whole run can be compared with a single string and a failure
// shows the complete order.
std::string joined(const std::vector<std::string>& v)
{
    std::string s;
    for (const auto& e : v)
        s += (s.empty() ? "" : " ") + e;
    return s;
}

// The plain load sorts, calculates groups and aggregates, and then refreshes the display. Row
// headers or a nested-storage record drop the sort; a filter with sort keys adds the filter,
// regroup and layout steps; rich text replaces everything after the aggregates with its own
// refresh.
TEST(SavedGrid, TheRefreshAfterALoad)
{
    const struct {
        const char* what;
        const char* tail; /* appended to the grid's table section */
        long headers;
        bool nested_record;
        const char* calls;
    } kCases[] = {
        {"plain", "", 0, false, "sort groupcalc aggregates positions scrollbars repaint focus"},
        {"with row headers", "", 1, false, "groupcalc aggregates positions scrollbars repaint focus"},
        {"with a nested-storage record", "", 0, true, "groupcalc aggregates positions scrollbars repaint focus"},
        {"with a filter and sort keys", " filter=\"l > 0\" sort=\"a A\"", 0, false,
         "sort groupcalc filter aggregates regroup layout positions scrollbars repaint focus"},
        {"rich text", "@richtext", 0, false, "sort groupcalc aggregates richtext"},
    };
    std::vector<std::string> calls;
    g_calls = &calls;
    // The earlier refresh table is kept and put back at the end, before the local list that
    // g_calls points to goes out of scope.
    RF_LOAD_REFRESH old = rfExchangeLoadRefresh(recording());
    for (const auto& c : kCases) {
        std::string syntax = kSyntax;
        // "@richtext" is a marker for this test and not syntax: it turns processing=1 into
        // processing=7. The 12 is the length of "processing=1".
        if (strcmp(c.tail, "@richtext") == 0) {
            syntax.replace(syntax.find("processing=1"), 12, "processing=7");
        } else {
            // The search text has the quoted "t" and so finds the table's own update clause,
            // passing over the update=yes of the columns; the tail lands after the last column.
            syntax.insert(syntax.find(" update=\"t\""), c.tail);
        }
        RF_INSTANCE* g = rfCompile(syntax.c_str(), nullptr, nullptr, 0);
        ASSERT_NE(g, nullptr) << c.what;
        IStorage* stg = memoryStorage();
        // The grid has no rows, so the save answers 0.
        ASSERT_EQ(rfSaveReportFile(g, stg, c.headers), 0) << c.what;
        if (c.nested_record) {
            /* a grid loaded from the saved grid keeps its nested-storage record */
            rfFree(g);
            // The storage was filled from the first grid, which is gone by now. The new grid has a
            // report_file record, and it is this record that makes the difference in the expected
            // calls.
            g = rfLoadFileBlob(nullptr, nullptr, 0, stg);
            ASSERT_NE(g, nullptr);
            ASSERT_NE(g->report_file, nullptr);
        }
        // Forgets whatever compiling, saving or loading the definition may have recorded, so only
        // the steps of the data load are compared.
        calls.clear();
        EXPECT_EQ(rfLoadDataStorage(stg, g, c.headers), 0) << c.what;
        EXPECT_EQ(joined(calls), c.calls) << c.what;
        stg->Release();
        rfFree(g);
    }
    rfExchangeLoadRefresh(old);
}

/* Every truncation, and single-byte flips, of the saved streams load with -8 or a grid. */
TEST(SavedGrid, DamagedStreamsAreRefused)
{
    // Counted before the block that holds the report and its grid; both are destroyed when the
    // block closes, so the last line compares like with like.
    long before = heapBlocks();
    {
        SavedReport saved;
        const wchar_t* kStreams[] = {L"data", L"original_data", L"RSM", L"data_deleted", L"original_data_filtered"};
        for (const wchar_t* name : kStreams) {
            std::string good = qwt::stream_bytes(saved.stg, name);
            // The stream must really exist, or the loops below would damage a stand-alone text and
            // prove nothing.
            ASSERT_NE(good, "<none>");
            std::vector<std::string> damaged;
            for (size_t n = 0; n < good.size(); ++n)
                damaged.push_back(good.substr(0, n));
            // Tries each of the first 400 bytes and then every seventh, which limits the number of
            // loads. The three masks flip the lowest bit, the highest bit and all eight.
            for (size_t at = 0; at < good.size(); at += (at < 400 ? 1 : 7))
                for (unsigned char bit : {0x01, 0x80, 0xFF}) {
                    std::string d = good;
                    d[at] = static_cast<char>(d[at] ^ bit);
                    damaged.push_back(d);
                }
            for (const std::string& d : damaged) {
                putStream(saved.stg, name, d);
                // A new empty grid for each damaged stream, so nothing left by one load can affect
                // the next.
                Fixture into(false);
                long r = rfLoadDataStorage(saved.stg, into.grid, 1);
                ASSERT_TRUE(r == 0 || r == -8) << r;
                // Even after a refused load the grid must still be able to describe its data.
                ASSERT_NE(describe(into.grid, "rowframe.data"), "<null>");
            }
            // The good bytes go back before the next stream is damaged, so that only one stream at
            // a time is bad.
            putStream(saved.stg, name, good);
        }
        /* a damaged OLE stream leaves its object without data; the grid still loads */
        IStorage* olestg = nullptr;
        ASSERT_EQ(saved.stg->OpenStorage(L"olestg", nullptr, 0x12, nullptr, 0, &olestg), S_OK);
        // The stream's name carries the object's place in object_order counted from 1, hence i +
        // 1.
        int number = 0;
        for (int i = 0; i < saved.f.grid->object_count; ++i)
            if (saved.f.grid->object_order[i]->kind == RF_KIND_OLE)
                number = i + 1;
        const std::wstring ole = L"ole_" + std::to_wstring(number);
        std::string good = qwt::stream_bytes(olestg, ole.c_str());
        ASSERT_EQ(good, le32(4) + "ole!");
        for (size_t n = 0; n < good.size(); ++n) {
            // Two variants for each position: the stream cut to n bytes, and the stream at full
            // length with byte n set to 0xFF. With 8 good bytes that makes 16 loads; for n = 3 the
            // second turns the length 4 into 0xFF000004.
            for (const std::string& d : {good.substr(0, n), good.substr(0, n) + "\xFF" + good.substr(n + 1)}) {
                putStream(olestg, ole.c_str(), d);
                RF_INSTANCE* g = rfLoadFileBlob(nullptr, nullptr, 0, saved.stg);
                ASSERT_NE(g, nullptr);
                rfFree(g);
            }
        }
        olestg->Release();
    }
    EXPECT_EQ(heapBlocks(), before);
}

/* The memory image of a saved grid, truncated at every length and with bytes flipped: each
 * answers E_FAIL, or a tree whose loads answer a grid or no grid, 0 or -8. */
TEST(SavedGrid, DamagedImagesOfASavedGrid)
{
    long before = heapBlocks();
    {
        SavedReport saved;
        unsigned long size = 0;
        void* image = rfStgMemoryImage(saved.stg, nullptr, nullptr, &size);
        ASSERT_NE(image, nullptr);
        // The image is copied and freed at once, so the inputs below are separate strings and the
        // block does not disturb the final count.
        const std::string good(static_cast<const char*>(image), size);
        QwHeap_free(image);
        // A refused image must leave the out pointer null. An accepted one must get through both
        // loads, with a null grid being a proper answer too. Everything made is released here; an
        // ASSERT leaves only the lambda.
        auto load = [](const std::string& bytes) {
            IStorage* stg = nullptr;
            if (rfStgOpenMemory(bytes.data(), static_cast<unsigned long>(bytes.size()), 0, 0, 0, 0, &stg) != S_OK) {
                ASSERT_EQ(stg, nullptr);
                return;
            }
            RF_INSTANCE* g = rfLoadFileBlob(nullptr, nullptr, 0, stg);
            if (g) {
                long r = rfLoadDataStorage(stg, g, 1);
                ASSERT_TRUE(r == 0 || r == -8) << r;
                rfFree(g);
            }
            stg->Release();
        };
        // Each length up to 4096, then every thirteenth.
        for (size_t n = 0; n < good.size(); n += (n < 4096 ? 1 : 13))
            load(good.substr(0, n));
        for (size_t at = 0; at < good.size() && at < 4096; ++at) {
            std::string d = good;
            // XOR with a value other than zero changes the byte whatever it was.
            d[at] = static_cast<char>(d[at] ^ 0x5A);
            load(d);
        }
        // A fixed seed gives the same damage in each run, so a failure can be repeated.
        srand(41);
        for (int i = 0; i < 400; ++i) {
            std::string d = good;
            // 1 + rand() % 255 lies between 1 and 255, so the mask is never 0 and the byte really
            // changes.
            d[static_cast<size_t>(rand()) % d.size()] ^= static_cast<char>(1 + rand() % 255);
            load(d);
        }
    }
    EXPECT_EQ(heapBlocks(), before);
}


/* The image entry of the shipped engine, given images placed at the very end of a committed page
 * with a no-access page behind it: the header is checked and the count bounded before any record
 * head is read, so every bad image is refused without touching the next page; a whole image in
 * the same place loads. */
TEST(SavedGrid, AMemoryImageIsCheckedBeforeItIsWalked)
{
    HMODULE engine = LoadLibraryA("qwrfeng.dll");
    ASSERT_NE(engine, nullptr);
    using LoadMemory = RF_INSTANCE*(QWAPI*)(const void*);
    using Free = void(QWAPI*)(RF_INSTANCE*);
    // The entries are taken from the loaded library itself, so the code under test is the engine's
    // and not the copy linked into the test.
    auto load = reinterpret_cast<LoadMemory>(reinterpret_cast<void*>(GetProcAddress(engine, "rfLoadMemory")));
    // A grid made by the library is given back to the library's own rfFree, as it was that module
    // that allocated it.
    auto release = reinterpret_cast<Free>(reinterpret_cast<void*>(GetProcAddress(engine, "rfFree")));
    ASSERT_TRUE(load && release);
    const qwt::GuardedPage block;
    ASSERT_TRUE(block.ok());
    const size_t page = block.size();
    // Places the bytes so that the last one is the last readable byte; reading one further faults
    // at once.
    auto at_end = [&](const std::string& bytes) { return block.at_end(bytes); };
    /* header fields and record heads, little- or big-endian */
    auto u16 = [](uint16_t v, bool big) {
        return big ? std::string{char(v >> 8), char(v)} : std::string{char(v), char(v >> 8)};
    };
    auto u32 = [&](uint32_t v, bool big) {
        return big ? u16(uint16_t(v >> 16), true) + u16(uint16_t(v), true) : u16(uint16_t(v), false) + u16(uint16_t(v >> 16), false);
    };
    // Builds 16 header bytes (3 of magic, 1 of order, two 16-bit and two 32-bit fields) and one
    // record head of 4 + 2 + 2 = 8, which makes the 24 bytes the first case speaks of.
    auto image = [&](const char* magic, char order, bool big, uint32_t count) {
        std::string h = std::string(magic, 3) + order + u16(1, big) + u16(16, big) + u32(count, big) + u32(1, big);
        return h + u32(0, big) + u16(1, big) + u16(0, big); /* one empty root record head */
    };
    // 1000 heads of 8 bytes would need 8000 bytes where only 8 are there. With 2^32-1 a 32-bit
    // product of count and head size would wrap around. In the last case the 1000, 0x000003E8,
    // reads as 0xE8030000 in the marked order. The big-endian image with the true count 1 is
    // refused as well: its only record is empty.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a count of 1000 in a 24-byte image", image("XRF", 0, false, 1000)},
        {"a count of 2^32-1", image("XRF", 0, false, 0xFFFFFFFFu)},
        {"cut inside the header", image("XRF", 0, false, 1000).substr(0, 10)},
        {"another magic", image("XRG", 0, false, 1000)},
        {"no byte order", image("XRF", 7, false, 1000)},
        {"big-endian, its count read in its own order", image("XRF", 1, true, 1)},
        {"big-endian marked, little-endian written", image("XRF", 1, false, 1000)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(load(at_end(c.bytes)), nullptr) << c.what;

    Fixture f;
    ASSERT_NE(f.grid, nullptr) << f.error;
    RF_IMAGE_WRITER writer{};
    writer.stg = f.grid->stg;
    ASSERT_EQ(rfImageWriteDefinition(&writer, f.grid), 1);
    size_t size = 0;
    const void* bytes = rfImageBytes(&writer, &size);
    // The image has to fit into the one readable page, or it could not be placed at its end.
    ASSERT_LT(size, page);
    RF_INSTANCE* g = load(at_end(std::string(static_cast<const char*>(bytes), size)));
    // The writer owns the bytes and is freed only after the load has copied them to the page and
    // read them.
    rfImageWriterFree(&writer);
    EXPECT_NE(g, nullptr) << "a whole image that ends where the readable memory ends";
    if (g)
        release(g);
}

} // namespace

/* A windowless grid prints through a copy compiled from its own syntax: a grid whose syntax does
 * not compile (here its writer cannot write the setting blocks and answers "!") prints nothing,
 * answers 0 and leaves nothing behind. */
TEST(SavedGrid, AWindowlessGridWhoseSyntaxDoesNotCompilePrintsNothing)
{
    Fixture f;
    ASSERT_NE(f.grid, nullptr) << f.error;
    // Starts from the hooks in force and replaces one member, so the others work as before.
    RF_MODEL_HOOKS rows = rfModelHooks();
    rows.write_blocks = [](RF_INSTANCE*, RF_SYNTAX_WRITER*) { return 0; };
    const RF_MODEL_HOOKS saved = rfModelExchangeHooks(rows);
    // Proves that the replaced hook takes effect: "!" is the writer's answer when it fails, and it
    // is no syntax that could be compiled.
    ASSERT_EQ(describe(f.grid, "rowframe.syntax"), "!");
    // Taken after the description above, so that only what the print itself allocates is measured.
    const long before = heapBlocks();
    EXPECT_EQ(rfPrintWindowless(f.grid, 0, 0), 0);
    EXPECT_EQ(heapBlocks(), before);
    // The hooks are shared by all grids, so the earlier ones must be put back for the tests that
    // follow.
    rfModelExchangeHooks(saved);
}
